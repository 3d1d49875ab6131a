// The camera: standard views, window arithmetic, fitting, pan and rotations judged by what must
// hold (a model point's window position, orthonormal frames), and the view section's bytes.
#include "app/vwport.h"

#include "core/fileio.h"
#include "core/status.h"
#include "support/tmpfile.h"

#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Exercises the camera in three ways: what a standard view, zoom, fit or rotation must leave true,
// how window, pixel and model coordinates convert into each other, and how the camera survives
// being written and read as bytes. The small helpers repeat the vector arithmetic here, so the
// frame checks do not lean on the camera's own maths. View coordinates u and v are measured from
// the eye, which is why many cases end by checking that the window is centred on it. The section
// tests write a camera to a byte string, patch or cut it at fixed offsets, and read it back into a
// fresh camera.
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double dist(const Point3 &a, const Point3 &b) {
  const Point3 d{a.x - b.x, a.y - b.y, a.z - b.z};
  return std::sqrt(dot(d, d));
}
// The rows of the frame are the view's x, y and z axes in model coordinates, so row 2 is the
// direction towards the viewer.
Point3 row(const Matrix3 &m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

// Independent check of the frame invariant.
void expectOrthonormal(const CViewPort &vp, const std::string &name) {
  // All nine row products are tested: 1 on the diagonal means unit length, 0 elsewhere means right
  // angles. Together they make the transpose of the frame its inverse, which is what the next
  // check relies on.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(dot(row(vp.frame, i), row(vp.frame, j)), i == j ? 1.0 : 0.0, 1e-12) << name;
      // The inverse is stored beside the frame, so code that changes one must change the other; a
      // stale inverse shows up here.
      EXPECT_DOUBLE_EQ(vp.inverse.m[i][j], vp.frame.m[j][i]) << name;
    }
  // The view z axis points from the target to the eye.
  const Point3 d{vp.eye.x - vp.target.x, vp.eye.y - vp.target.y, vp.eye.z - vp.target.z};
  // Only the sign is tested, since the distance from target to eye is not 1. Orthonormal rows
  // alone would also accept a frame that looks the opposite way.
  EXPECT_GT(dot(d, row(vp.frame, 2)), 0) << name;
}

// The eye sits at u = 0, v = 0, so a window centred on it has limits that cancel, such as -10 and
// 10.
void expectCentredOnEye(const CViewPort &vp, const std::string &name) {
  EXPECT_NEAR(vp.xMin + vp.xMax, 0, 1e-9) << name;
  EXPECT_NEAR(vp.yMin + vp.yMax, 0, 1e-9) << name;
}

// Gives the stored form of a camera, which lets two cameras be compared over all the written
// fields at once.
std::string sectionOf(const CViewPort &vp) {
  return testsupport::bytesOf([&](FILE *f) {
    SafeWriter w{};
    w.file = f;
    EXPECT_EQ(vp.Write(&w), ST_OK);
  });
}

// The reader is told the length of the string, so a shortened string reaches its end inside a
// field. The status is handed back because some callers expect success and others a refusal.
int readSection(const std::string &bytes, CViewPort *vp) {
  return testsupport::readFrom(bytes, [&](FILE *f) {
    BinReader r{};
    binReaderInit(&r, f, bytes.size());
    return vp->Read(&r);
  });
}

// Overwrites eight bytes in place, lowest byte first whatever the byte order of the host. For 1.0,
// whose bits are 0x3FF0000000000000, offset + 6 receives F0 and offset + 7 receives 3F. The offset
// must leave eight bytes in the string.
void putDouble(std::string *bytes, size_t offset, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  for (int i = 0; i < 8; ++i) (*bytes)[offset + i] = char((bits >> (8 * i)) & 0xFF);
}
// The value is made unsigned before shifting, so negative numbers keep their two's complement
// bytes: -480 is 0xFFFFFE20 and is stored as 20 FE FF FF.
void putInt(std::string *bytes, size_t offset, int32_t v) {
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}
// Each byte goes through uint8_t before it is widened. Where char is signed, a byte such as 0xF0
// would otherwise spread its sign over all the higher bits.
double getDouble(const std::string &bytes, size_t offset) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(uint8_t(bytes[offset + i])) << (8 * i);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

TEST(ViewPortCamera, StandardViewsLookAtTheOriginWithAFreshWindow) {
  struct Case {
    const char *name;
    int type, width, height;
    Point3 eye;
    Point3 viewZ;
    double xMin, xMax, yMin, yMax;
  };
  // The shorter side of a fresh window spans 10 units and the longer one follows the aspect: 800
  // by 400 gives a height of 10 and a width of 10 * 800 / 400 = 20, hence -10..10 by -5..5.
  const Case cases[] = {
      {"top wide", VIEWPORT_TOP, 800, 400, {0, 10, 0}, {0, 1, 0}, -10, 10, -5, 5},
      {"top square", VIEWPORT_TOP, 500, 500, {0, 10, 0}, {0, 1, 0}, -5, 5, -5, 5},
      {"top tall", VIEWPORT_TOP, 400, 800, {0, 10, 0}, {0, 1, 0}, -5, 5, -10, 10},
      {"bottom", VIEWPORT_BOTTOM, 500, 500, {0, -10, 0}, {0, -1, 0}, -5, 5, -5, 5},
      {"left looks from -Z", VIEWPORT_LEFT, 500, 500, {0, 0, -10}, {0, 0, -1}, -5, 5, -5, 5},
      {"right", VIEWPORT_RIGHT, 500, 500, {0, 0, 10}, {0, 0, 1}, -5, 5, -5, 5},
      {"front", VIEWPORT_FRONT, 500, 500, {0, 0, 10}, {0, 0, 1}, -5, 5, -5, 5},
      {"back", VIEWPORT_BACK, 500, 500, {0, 0, -10}, {0, 0, -1}, -5, 5, -5, 5},
      {"iso", VIEWPORT_ISO, 500, 500, {10, 10, 10}, {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)},
       -5, 5, -5, 5},
  };
  for (const Case &c : cases) {
    CViewPort vp;
    vp.Init(c.type, c.width, c.height);
    // Eye and target are whole numbers set directly, so they must match exactly; the direction is
    // normalised and gets a small tolerance.
    EXPECT_EQ(dist(vp.eye, c.eye), 0) << c.name;
    EXPECT_EQ(dist(vp.target, {0, 0, 0}), 0) << c.name;
    EXPECT_NEAR(dist(vp.GetViewDirection(), c.viewZ), 0, 1e-12) << c.name;
    expectOrthonormal(vp, c.name);
    EXPECT_DOUBLE_EQ(vp.xMin, c.xMin) << c.name;
    EXPECT_DOUBLE_EQ(vp.xMax, c.xMax) << c.name;
    EXPECT_DOUBLE_EQ(vp.yMin, c.yMin) << c.name;
    EXPECT_DOUBLE_EQ(vp.yMax, c.yMax) << c.name;
    EXPECT_EQ(vp.zoom, 1.0) << c.name;
    EXPECT_EQ(vp.initialised, 1) << c.name;
    EXPECT_EQ(vp.sceneRadius, 100.0) << c.name;
    EXPECT_EQ(vp.param3, 256) << c.name;
    EXPECT_GT(vp.fitUMin, vp.fitUMax) << c.name;   // empty fitted rectangle
  }
  // Top view shows Z to the right and X up.
  CViewPort top;
  top.Init(VIEWPORT_TOP, 500, 500);
  // Z to the right and X up agree with the view z axis in the table, because Z cross X is Y.
  // Swapping the two would mirror the picture.
  EXPECT_NEAR(dist(top.GetViewXAxis(), {0, 0, 1}), 0, 1e-12);
  EXPECT_NEAR(dist(top.GetViewYAxis(), {1, 0, 0}), 0, 1e-12);
  // Front and right give one camera, field for field.
  CViewPort front, right;
  front.Init(VIEWPORT_FRONT, 640, 480);
  right.Init(VIEWPORT_RIGHT, 640, 480);
  // Comparing bytes is stricter than comparing values, as it also tells 0 from -0.
  EXPECT_EQ(std::memcmp(&front.frame, &right.frame, sizeof front.frame), 0);
  EXPECT_EQ(sectionOf(front), sectionOf(right));
}

TEST(ViewPortCamera, UnknownTypeKeepsTheCamera) {
  CViewPort vp;
  vp.Init(VIEWPORT_ISO, 300, 200);
  const Point3 eye = vp.eye;
  // Iso is set first because its eye (10, 10, 10) differs from those of the other standard views,
  // so falling back to one of them would be noticed.
  vp.Init(99, 300, 200);
  EXPECT_EQ(dist(vp.eye, eye), 0);
}

TEST(ViewPortWindow, ResizeZoomAndRectKeepPixelsAndCentres) {
  struct Case {
    const char *name;
    int w0, h0, w, h;
  };
  const Case cases[] = {{"same size", 800, 600, 800, 600},
                        {"wider", 800, 600, 1200, 600},
                        {"smaller", 800, 600, 400, 300},
                        {"taller", 300, 300, 300, 900}};
  for (const Case &c : cases) {
    CViewPort vp;
    vp.Init(VIEWPORT_ISO, c.w0, c.h0);
    // Zooming first makes the window differ from a fresh one. A Resize that merely rebuilt the
    // window would double the pixel size and fail below.
    vp.Zoom(2.0);
    // For 800 by 600 the fresh height is 10, halved to 5 by the zoom, so a pixel is 5 / 600 =
    // 1/120 unit. Widening to 1200 pixels must then give a window 10 units wide.
    const double pixel = (vp.xMax - vp.xMin) / vp.width;
    const CViewPort before = vp;
    vp.Resize(c.w, c.h);
    EXPECT_NEAR((vp.xMax - vp.xMin) / vp.width, pixel, 1e-12) << c.name;
    EXPECT_NEAR((vp.yMax - vp.yMin) / vp.height, pixel, 1e-12) << c.name;
    expectCentredOnEye(vp, c.name);
    // An unchanged size must leave the limits exactly equal, so repeated size events cannot make
    // the window drift.
    if (c.w == c.w0 && c.h == c.h0) {
      EXPECT_EQ(vp.xMin, before.xMin) << c.name;
      EXPECT_EQ(vp.yMax, before.yMax) << c.name;
    }
  }
  CViewPort vp;
  vp.Init(VIEWPORT_TOP, 800, 600);
  const CViewPort same = vp;
  vp.Zoom(1.0);
  EXPECT_EQ(vp.xMin, same.xMin);
  EXPECT_EQ(vp.yMax, same.yMax);
  vp.Zoom(4.0);
  // Zooming in shrinks the window by the factor while the zoom field grows by it: 13.33 units
  // across become 3.33.
  EXPECT_DOUBLE_EQ(vp.xMax - vp.xMin, (same.xMax - same.xMin) / 4);
  EXPECT_DOUBLE_EQ(vp.zoom, 4.0);
}

TEST(ViewPortWindow, ResizeWithoutAnOldSizeBuildsAFreshWindow) {
  // A size event before the camera was set up: the old size is 0.
  CViewPort vp;
  vp.Resize(800, 400);
  EXPECT_EQ(vp.width, 800);
  // Scaling the old window by new size over old size would divide by 0 here and leave infinities
  // or NaN in the limits.
  EXPECT_TRUE(std::isfinite(vp.xMin) && std::isfinite(vp.yMax));
  EXPECT_DOUBLE_EQ(vp.yMax - vp.yMin, 10.0);
  EXPECT_DOUBLE_EQ(vp.xMax - vp.xMin, 20.0);
  // A size that is not positive changes nothing.
  const CViewPort before = vp;
  // One bad dimension is enough to refuse the whole size; the good 300 must not be taken over on
  // its own.
  vp.Resize(0, 300);
  vp.Resize(300, -1);
  EXPECT_EQ(vp.width, before.width);
  EXPECT_EQ(vp.xMin, before.xMin);
}

TEST(ViewPortWindow, ZoomToRectShowsTheWholeRectangle) {
  struct Case {
    const char *name;
    double ua, va, ub, vb;
    bool changes;
  };
  // The last two rectangles are degenerate in one direction only, 1e-7 wide and 0 high, while the
  // other side is a usable 3 or more units or close to it. Zooming to them would need an enormous
  // magnification, so the camera has to stay put.
  const Case cases[] = {{"wide box", -3, -1, 5, 1, true},
                        {"tall box", 1, -4, 2, 6, true},
                        {"reversed corners", 2, 3, -2, -3, true},
                        {"too narrow", 1, 0, 1 + 1e-7, 3, false},
                        {"too low", 0, 2, 3, 2, false}};
  for (const Case &c : cases) {
    CViewPort vp;
    vp.Init(VIEWPORT_ISO, 800, 600);
    const CViewPort before = vp;
    // The corners are turned into model points before zooming. ZoomToRect moves the eye, and the
    // same u and v would then name other points.
    const Point3 a = vp.ViewToWorld(c.ua, c.va), b = vp.ViewToWorld(c.ub, c.vb);
    vp.ZoomToRect(c.ua, c.va, c.ub, c.vb);
    if (!c.changes) {
      EXPECT_EQ(dist(vp.eye, before.eye), 0) << c.name;
      EXPECT_EQ(vp.xMin, before.xMin) << c.name;
      continue;
    }
    expectCentredOnEye(vp, c.name);
    // Both corners visible, and the rectangle touches the window on one pair of sides.
    double u1, v1, u2, v2;
    vp.WorldToView(a, &u1, &v1);
    vp.WorldToView(b, &u2, &v2);
    for (double u : {u1, u2}) EXPECT_TRUE(u >= vp.xMin - 1e-9 && u <= vp.xMax + 1e-9) << c.name;
    for (double v : {v1, v2}) EXPECT_TRUE(v >= vp.yMin - 1e-9 && v <= vp.yMax + 1e-9) << c.name;
    // Which side is filled depends on the shape. The wide box is 8 by 2, flatter than 800 by 600,
    // so it fills the width and the height becomes 8 * 600 / 800 = 6. The tall box is 1 by 10 and
    // fills the height.
    const bool fillsWidth = std::fabs(std::fabs(u1 - u2) - (vp.xMax - vp.xMin)) < 1e-9;
    const bool fillsHeight = std::fabs(std::fabs(v1 - v2) - (vp.yMax - vp.yMin)) < 1e-9;
    EXPECT_TRUE(fillsWidth || fillsHeight) << c.name;
    // The aspect ratio stays the window's.
    EXPECT_NEAR((vp.xMax - vp.xMin) / (vp.yMax - vp.yMin), 800.0 / 600.0, 1e-12) << c.name;
  }
}

TEST(ViewPortWindow, FitSceneShowsTheSphereOrTheIntegerSquare) {
  struct Case {
    const char *name;
    int w, h;
    Point3 centre;
    double radius;
    double u0, u1, v0, v1;   // expected window when radius is 0
  };
  const Case cases[] = {
      {"empty 800x600", 800, 600, {0, 0, 0}, 0, -10, 10, -7, 7},   // 10*600/800 truncated to 7
      {"empty square", 500, 500, {0, 0, 0}, 0, -10, 10, -10, 10},
      {"empty tall", 300, 900, {0, 0, 0}, 0, -10, 10, -30, 30},
      {"sphere", 800, 600, {3, -2, 7}, 4, 0, 0, 0, 0},
      {"tiny sphere", 640, 480, {1, 1, 1}, 1e-3, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    CViewPort vp;
    vp.Init(VIEWPORT_ISO, c.w, c.h);
    // Init has set a scene radius of 100, so centre and radius are replaced before the fit; radius
    // 0 selects the branch for an empty scene.
    vp.sceneCentre = c.centre;
    vp.sceneRadius = c.radius;
    vp.FitScene();
    expectCentredOnEye(vp, c.name);
    if (c.radius == 0) {
      // The window shows the square u -10..10, v -k..k, widened to the window's aspect.
      const double W = vp.xMax - vp.xMin, H = vp.yMax - vp.yMin;
      // One side equals the square's and the other may grow. For 800 by 600 the square is 20 by
      // 14, a little flatter than the window, so the width stays 20 and the height becomes 15.
      EXPECT_TRUE(std::fabs(W - (c.u1 - c.u0)) < 1e-9 || std::fabs(H - (c.v1 - c.v0)) < 1e-9) << c.name;
      EXPECT_GE(W, c.u1 - c.u0 - 1e-9) << c.name;
      EXPECT_GE(H, c.v1 - c.v0 - 1e-9) << c.name;
      // With nothing to show, the fitted rectangle stays inverted, minimum above maximum.
      EXPECT_GT(vp.fitUMin, vp.fitUMax) << c.name;
      continue;
    }
    // Every point of the sphere's silhouette lies in the window; the sphere touches it.
    double cu, cv;
    vp.WorldToView(c.centre, &cu, &cv);
    EXPECT_NEAR(cu, 0, 1e-9) << c.name;
    EXPECT_NEAR(cv, 0, 1e-9) << c.name;
    // The shorter half side equals the radius. For radius 4 in an 800 by 600 window yMax is 4, and
    // xMax is free to be larger.
    EXPECT_NEAR(std::min(vp.xMax, vp.yMax), c.radius, 1e-9) << c.name;
    EXPECT_NEAR(vp.fitUMax - vp.fitUMin, 2 * c.radius, 1e-9) << c.name;
  }
}

TEST(ViewPortWindow, FitSceneWithoutASizeDividesByNothing) {
  CViewPort vp;   // never sized
  vp.sceneRadius = 0;
  vp.FitScene();
  // Either outcome is accepted for a camera without a size; what matters is that the limits below
  // are finite and span a positive width.
  EXPECT_TRUE(vp.IsUsable() || vp.width == 0);
  for (double d : {vp.xMin, vp.xMax, vp.yMin, vp.yMax}) EXPECT_TRUE(std::isfinite(d));
  EXPECT_GT(vp.xMax - vp.xMin, 0);
}

TEST(ViewPortConversions, ScreenAndWorldRoundTripWithTruncation) {
  CViewPort vp;
  vp.Init(VIEWPORT_ISO, 800, 600);
  // A factor of 1.7 makes the pixel size an uneven fraction, so the round trip has to cope with
  // rounding.
  vp.Zoom(1.7);
  struct Case {
    const char *name;
    int px, py;
  };
  const Case cases[] = {{"corner", 0, 0}, {"middle", 400, 300}, {"far corner", 799, 599}, {"off to the right", 900, 50}};
  for (const Case &c : cases) {
    // A pixel centre round-trips to its pixel.
    const Point3 p = vp.ScreenToWorld(c.px + 0.5, c.py + 0.5);
    int x, y;
    vp.WorldToScreen(p, &x, &y);
    EXPECT_EQ(x, c.px) << c.name;
    EXPECT_EQ(y, c.py) << c.name;
    // The world point lies in the eye plane.
    const Point3 d{p.x - vp.eye.x, p.y - vp.eye.y, p.z - vp.eye.z};
    EXPECT_NEAR(dot(d, vp.GetViewNormal()), 0, 1e-9) << c.name;
  }
  // Left of the window by less than a pixel truncates towards zero.
  int x, y;
  const double pixel = (vp.xMax - vp.xMin) / vp.width;
  // The positions are -0.7 and -1.5 pixels, which truncate to 0 and -1; rounding down would give
  // -1 and -2. Row 0 is at yMin, so y grows with v.
  vp.ViewToScreen(vp.xMin - 0.7 * pixel, vp.yMin - 1.5 * (vp.yMax - vp.yMin) / vp.height, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -1);
  // The tolerance is a fixed share of the window height, so it stays the same in pixels at any
  // zoom: 0.0075 * 600 = 4.5 pixels here.
  EXPECT_DOUBLE_EQ(vp.GetPickTolerance(), 0.0075 * (vp.yMax - vp.yMin));
}

TEST(ViewPortCamera, PanZoomAboutAndRotationsKeepTheirPoints) {
  CViewPort vp;
  vp.Init(VIEWPORT_ISO, 800, 600);
  // Zoom about a point: it keeps its window position.
  const Point3 p = vp.ScreenToWorld(123, 456);
  vp.ZoomAbout(p, 2.5);
  double u, v;
  vp.WorldToView(p, &u, &v);
  int x, y;
  vp.ViewToScreen(u, v, &x, &y);
  // One pixel of slack is needed because the point was taken on a pixel edge, where truncation may
  // land on either neighbour.
  EXPECT_NEAR(x, 123, 1);
  EXPECT_NEAR(y, 456, 1);
  expectCentredOnEye(vp, "zoom about");
  // Pan moves the model point under the first pixel to the second, as a drag does.
  const Point3 a = vp.ScreenToWorld(100, 100), b = vp.ScreenToWorld(300, 250);
  vp.Pan(a, b);
  vp.WorldToScreen(a, &x, &y);
  EXPECT_NEAR(x, 300, 1);
  EXPECT_NEAR(y, 250, 1);

  struct Rot {
    const char *name;
    double dx, dy, degrees;
  };
  const Rot rots[] = {{"right drag", 10, 0, 30}, {"up drag", 0, -5, 45}, {"diagonal", 3, 4, -70}, {"none", 0, 0, 90}};
  for (const Rot &r : rots) {
    CViewPort cam;
    cam.Init(VIEWPORT_ISO, 800, 600);
    const Point3 centre{1, 2, 3};
    // The rotation is built from the camera's current frame, so it has to be asked for before that
    // camera is turned.
    const Matrix3 m = cam.DragRotation(r.dx, r.dy, r.degrees);
    // A rotation: orthonormal with determinant 1.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(dot(row(m, i), row(m, j)), i == j ? 1 : 0, 1e-12) << r.name;
    // A rotation about a point keeps distances to it. The centre (1, 2, 3) is neither the eye nor
    // the target, so both have to move, each on its own sphere.
    const double before = dist(cam.eye, centre);
    const double targetBefore = dist(cam.target, centre);
    const Point3 xBefore = cam.GetViewXAxis(), yBefore = cam.GetViewYAxis();
    cam.RotateAbout(centre, m);
    EXPECT_NEAR(dist(cam.eye, centre), before, 1e-9) << r.name;
    EXPECT_NEAR(dist(cam.target, centre), targetBefore, 1e-9) << r.name;
    expectOrthonormal(cam, r.name);
    // Without a drag there is no direction to build an axis from, so the camera stays as it was
    // although 90 degrees were given.
    if (r.dx == 0 && r.dy == 0) {
      EXPECT_NEAR(dist(cam.GetViewXAxis(), xBefore), 0, 1e-12) << r.name;
      continue;
    }
    // The rotation axis lies across the drag in the view plane: the angle between the old and
    // new view normals is the drag's angle.
    CViewPort old;
    old.Init(VIEWPORT_ISO, 800, 600);
    // Rounding can push the product slightly above 1, where acos returns NaN; the clamp prevents
    // that. acos gives no sign, so -70 degrees is compared as 1.2217 radians.
    const double turned = std::acos(std::clamp(dot(old.GetViewNormal(), cam.GetViewNormal()), -1.0, 1.0));
    EXPECT_NEAR(turned, std::fabs(r.degrees) * std::numbers::pi / 180, 1e-9) << r.name;
    (void)yBefore;
  }
  // A quarter turn about Z maps the eye (10, 10, 10) to (-10, 10, 10).
  CViewPort z;
  z.Init(VIEWPORT_ISO, 800, 600);
  // This angle is in radians, unlike the degrees of DragRotation. A positive quarter turn takes
  // (x, y) to (-y, x) and leaves z alone.
  z.RotateAboutZ({0, 0, 0}, std::numbers::pi / 2);
  EXPECT_NEAR(dist(z.eye, {-10, 10, 10}), 0, 1e-9);
  // A point at the centre stays where it is.
  CViewPort c;
  c.Init(VIEWPORT_TOP, 800, 600);
  c.RotateAboutZ(c.target, 1.0);
  EXPECT_EQ(dist(c.target, {0, 0, 0}), 0);
}

TEST(ViewSection, RoundTripIsBitForBitAtTheFieldOffsets) {
  CViewPort vp;
  // Odd sizes and fractions such as 17/3 and 1/3 fill the low bits of the numbers, so storing them
  // at lower precision would be noticed. The reserved fields get values too, because they must
  // survive the trip as well.
  vp.Init(VIEWPORT_ISO, 813, 477);
  vp.sceneCentre = {1.25, -3.5, 0.1};
  vp.sceneRadius = 17.0 / 3.0;
  vp.FitScene();
  vp.RotateAboutZ({0.3, 0.2, 0.1}, 0.7);
  vp.Zoom(1.0 / 3.0);
  vp.reserved1 = 7;
  vp.reserved4 = -2.5;
  const std::string bytes = sectionOf(vp);
  // The test stops here on a wrong length, since the lines below index into the string by fixed
  // offsets.
  ASSERT_EQ(bytes.size(), size_t(kViewSectionBytes));
  // A few fields at their offsets, little-endian.
  EXPECT_EQ(uint8_t(bytes[12]), 813 & 0xFF);
  EXPECT_EQ(uint8_t(bytes[13]), 813 >> 8);
  EXPECT_EQ(getDouble(bytes, 84), vp.eye.x);
  EXPECT_EQ(getDouble(bytes, 156), vp.zoom);
  EXPECT_EQ(getDouble(bytes, 172), -2.5);
  // Matrices are stored row by row, so element [1][2] is number 1 * 3 + 2 = 5 and lies at 180 + 40
  // = 220. An element off the diagonal is used because it would differ if the matrix were written
  // transposed.
  EXPECT_EQ(getDouble(bytes, 180 + 8 * 5), vp.frame.m[1][2]);
  EXPECT_EQ(getDouble(bytes, 252 + 8 * 5), vp.inverse.m[1][2]);
  EXPECT_EQ(getDouble(bytes, 348), vp.sceneRadius);
  EXPECT_EQ(uint8_t(bytes[372]), 0);   // 256 low byte
  EXPECT_EQ(uint8_t(bytes[373]), 1);
  EXPECT_EQ(getDouble(bytes, 392), 100.0);
  EXPECT_EQ(uint8_t(bytes[400]), 1);
  CViewPort back;
  ASSERT_EQ(readSection(bytes, &back), ST_OK);
  // Writing the camera again compares every stored field in one step.
  EXPECT_EQ(sectionOf(back), bytes);
  EXPECT_EQ(std::memcmp(&back.eye, &vp.eye, sizeof vp.eye), 0);
  EXPECT_EQ(back.xMin, vp.xMin);
}

TEST(ViewSection, TheTrailingFlagOverwritesTheFirst) {
  CViewPort vp;
  vp.Init(VIEWPORT_TOP, 100, 100);
  std::string bytes = sectionOf(vp);
  // The same field is stored at both ends of the section. With 0 in front and 1 at the end, the
  // result shows which one was read last.
  putInt(&bytes, 0, 0);
  putInt(&bytes, 400, 1);
  CViewPort back;
  ASSERT_EQ(readSection(bytes, &back), ST_OK);
  EXPECT_EQ(back.initialised, 1);
}

TEST(ViewSection, DamagedSectionsAreRefused) {
  CViewPort good;
  good.Init(VIEWPORT_ISO, 640, 480);
  good.sceneRadius = 5;
  good.FitScene();
  const std::string base = sectionOf(good);
  struct Case {
    const char *name;
    size_t truncateTo;       // 0: keep the length
    size_t offset;           // where to patch
    int kind;                // 0 none, 1 double, 2 int
    double value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each row damages one thing in an otherwise valid section, so a refusal can be traced to that
  // row. NaN compares false with everything, so a plain xMax <= xMin test would let it pass; that
  // is why NaN and infinity have rows of their own.
  const Case cases[] = {
      {"empty", 1, 0, 0, 0},
      {"cut inside the first point", 90, 0, 0, 0},
      {"cut before the trailing flag", 402, 0, 0, 0},
      {"zero width", 0, 12, 2, 0},
      {"negative height", 0, 16, 2, -480},
      {"not a number in the window", 0, 20, 1, nan},
      {"infinite eye", 0, 84, 1, inf},
      {"empty model window", 0, 28, 1, -1e300},   // xMax below xMin
      {"frame not unit", 0, 180, 1, 2.0},
      {"frame rows not orthogonal", 0, 188, 1, 0.5},
      {"inverse not the transpose", 0, 252 + 8, 1, 0.9},
      {"not a number in the scene radius", 0, 348, 1, nan},
  };
  for (const Case &c : cases) {
    std::string bytes = base;
    // The table holds the wanted length plus one, because 0 means no cut: 1 leaves an empty
    // string, and 90 leaves 89 bytes, five of them belonging to eye.x at offset 84.
    if (c.truncateTo) bytes.resize(c.truncateTo - 1);
    if (c.kind == 1) putDouble(&bytes, c.offset, c.value);
    if (c.kind == 2) putInt(&bytes, c.offset, int32_t(c.value));
    CViewPort back;
    EXPECT_EQ(readSection(bytes, &back), ST_READ_FAILED) << c.name;
  }
  // A frame off by less than the tolerance is taken.
  std::string close = base;
  // The shift disturbs both the length of the first row and its match with the stored inverse by
  // about 1e-9, so both checks in Read have to allow for rounding.
  putDouble(&close, 180, getDouble(base, 180) + 1e-9);
  CViewPort back;
  EXPECT_EQ(readSection(close, &back), ST_OK);
}

}  // namespace
