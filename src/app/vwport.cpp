/*
 * Keeps the state of a parallel-projection view: an eye and target, an orthonormal frame built
 * from them, and a window in view units that is mapped onto a pixel size. Points go from world
 * through the frame to view coordinates, then through the window to pixels, and back the other
 * way. Zooming changes the window, panning moves eye and target together, and rotation rebuilds
 * the frame through SetFrame. The conversions rely on the frame, window and pixel size agreeing,
 * so Read ends by checking them with IsUsable.
 */
#include "app/vwport.h"

#include <algorithm>
#include <cmath>

#include "core/fileio.h"
#include "core/status.h"

namespace {

// The shorter side of a fresh window spans this many model units.
constexpr double kFreshHalfSide = 5.0;
// A fit without a scene shows this half-width.
constexpr int kEmptyFitHalf = 10;
// Lengths below this count as zero, both for a point on the rotation centre and for the scene
// radius.
constexpr double kTiny = 1e-14;
// Smallest rectangle side, in view units, that ZoomToRect accepts; it keeps the zoom factor from
// blowing up.
constexpr double kMinRect = 1e-6;
// Slack for rounding when a loaded frame is tested for being orthonormal.
constexpr double kFrameTolerance = 1e-6;

Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 mul(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back unchanged instead of turning into NaN, so callers can get a result that
// is not of unit length.
Point3 unit(const Point3 &a) {
  const double n = std::sqrt(dot(a, a));
  return n > 0 ? mul(a, 1.0 / n) : a;
}
Point3 apply(const Matrix3 &m, const Point3 &p) {
  return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z, m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z,
          m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z};
}

// Rodrigues' rotation about a unit axis, acting on column vectors.
Matrix3 rotation(const Point3 &k, double radians) {
  // For the axis (0,0,1) and 90 degrees, c is 0 and s is 1, which sends (1,0,0) to (0,1,0). An
  // angle of 0 gives the identity.
  const double c = std::cos(radians), s = std::sin(radians), t = 1 - c;
  Matrix3 r{};
  r.m[0][0] = t * k.x * k.x + c;
  r.m[0][1] = t * k.x * k.y - s * k.z;
  r.m[0][2] = t * k.x * k.z + s * k.y;
  r.m[1][0] = t * k.x * k.y + s * k.z;
  r.m[1][1] = t * k.y * k.y + c;
  r.m[1][2] = t * k.y * k.z - s * k.x;
  r.m[2][0] = t * k.x * k.z - s * k.y;
  r.m[2][1] = t * k.y * k.z + s * k.x;
  r.m[2][2] = t * k.z * k.z + c;
  return r;
}

Point3 rotateAround(const Point3 &c, const Matrix3 &r, const Point3 &p) {
  const Point3 d = sub(p, c);
  if (std::sqrt(dot(d, d)) < kTiny) return p;
  return add(c, apply(r, d));
}

bool finite(const Point3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

int writePoint(SafeWriter *w, const Point3 &p) {
  return binWriteDouble(w, p.x) == 0 && binWriteDouble(w, p.y) == 0 && binWriteDouble(w, p.z) == 0 ? 0 : -1;
}

}  // namespace

// An unknown type returns false and leaves *eye alone. With the target at the origin only the
// direction shapes the picture, as the projection ignores distance.
bool viewportStandardEye(int type, Point3 *eye) {
  switch (type) {
    case VIEWPORT_TOP: *eye = {0, 10, 0}; return true;
    case VIEWPORT_BOTTOM: *eye = {0, -10, 0}; return true;
    case VIEWPORT_LEFT: *eye = {0, 0, -10}; return true;
    case VIEWPORT_RIGHT: *eye = {0, 0, 10}; return true;
    case VIEWPORT_FRONT: *eye = {0, 0, 10}; return true;
    case VIEWPORT_BACK: *eye = {0, 0, -10}; return true;
    case VIEWPORT_ISO: *eye = {10, 10, 10}; return true;
    default: return false;
  }
}

void CViewPort::FreshWindow(bool wide) {
  // Without a pixel size there is no aspect ratio to follow, so the window becomes a 10 by 10
  // square.
  if (width <= 0 || height <= 0) {
    xMin = yMin = -kFreshHalfSide;
    xMax = yMax = kFreshHalfSide;
    return;
  }
  const double w = width, h = height;
  // The longer side is stretched by the aspect ratio so that units stay square on screen: 800 by
  // 400 pixels gives x from -10 to 10 and y from -5 to 5.
  if (wide) {
    yMin = -kFreshHalfSide;
    yMax = kFreshHalfSide;
    xMin = -kFreshHalfSide * w / h;
    xMax = kFreshHalfSide * w / h;
  } else {
    xMin = -kFreshHalfSide;
    xMax = kFreshHalfSide;
    yMin = -kFreshHalfSide * h / w;
    yMax = kFreshHalfSide * h / w;
  }
}

void CViewPort::SetUpDefaults() {
  // A minimum above its maximum marks fit bounds that hold nothing yet.
  fitUMin = 1e10;
  fitUMax = -1e10;
  fitVMin = 1e10;
  fitVMax = -1e10;
  param1 = 0.4;
  param2 = 0.6;
  param3 = 256;
  param4[0] = param4[1] = param4[2] = 100.0;
  zoom = 1.0;
  initialised = 1;
}

void CViewPort::Init(int type, int w, int h) {
  Point3 e{};
  // The up hint (1,0,0) is not parallel to any standard eye direction, so the cross products in
  // SetFrame never vanish here. An unknown type keeps the camera it had, while everything below is
  // still reset.
  if (viewportStandardEye(type, &e)) SetFrame(e, {0, 0, 0}, {1, 0, 0});
  width = w;
  height = h;
  FreshWindow(height < width);
  SetUpDefaults();
  sceneCentre = {0, 0, 0};
  sceneRadius = 100.0;
}

// Resets window and zoom for the current pixel size but, unlike Init, keeps the scene centre and
// radius.
void CViewPort::SetCamera(const Point3 &e, const Point3 &t, const Point3 &u) {
  SetFrame(e, t, u);
  FreshWindow(width > height);
  SetUpDefaults();
}

// Needs e different from t and u not parallel to the line between them; otherwise some axes come
// out as zero and IsUsable rejects the frame.
void CViewPort::SetFrame(const Point3 &e, const Point3 &t, const Point3 &u) {
  eye = e;
  target = t;
  const Point3 z = unit(sub(e, t));
  const Point3 x = unit(cross(u, z));
  const Point3 y = unit(cross(z, x));
  // The stored up is made perpendicular to the view direction, so GetCamera may return another
  // vector than the one passed in.
  up = y;
  const Point3 rows[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    frame.m[i][0] = rows[i].x;
    frame.m[i][1] = rows[i].y;
    frame.m[i][2] = rows[i].z;
  }
  // The rows are orthonormal, so the transpose is the inverse.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inverse.m[i][j] = frame.m[j][i];
}

void CViewPort::GetCamera(Point3 *e, Point3 *t, Point3 *u) const {
  if (e) *e = eye;
  if (t) *t = target;
  if (u) *u = up;
}

void CViewPort::GetWindowExtents(double *xmin, double *ymin, double *xmax, double *ymax) const {
  *xmin = xMin;
  *ymin = yMin;
  *xmax = xMax;
  *ymax = yMax;
}

// Tied to the window, so it shrinks as the user zooms in: a shorter side of 10 units gives 0.075.
double CViewPort::GetPickTolerance() const {
  return 0.0075 * std::min(std::fabs(xMax - xMin), std::fabs(yMax - yMin));
}

void CViewPort::Resize(int w, int h) {
  if (w <= 0 || h <= 0 || (w == width && h == height)) return;
  // The first real size has no earlier scale to preserve, so it starts a fresh window.
  if (width <= 0 || height <= 0) {
    width = w;
    height = h;
    FreshWindow(width > height);
    return;
  }
  // Keeps the centre and the units per pixel, so content does not change size: going from 400 to
  // 800 pixels wide turns x from -5..5 into -10..10.
  const double cx = (xMin + xMax) / 2, cy = (yMin + yMax) / 2;
  const double hw = (xMax - xMin) / 2 * double(w) / double(width);
  const double hh = (yMax - yMin) / 2 * double(h) / double(height);
  xMin = cx - hw;
  xMax = cx + hw;
  yMin = cy - hh;
  yMax = cy + hh;
  width = w;
  height = h;
}

void CViewPort::ResetFit() {
  fitUMin = 1e10;
  fitUMax = -1e10;
  fitVMin = 1e10;
  fitVMax = -1e10;
  sceneCentre = {0, 0, 0};
  sceneRadius = 100.0;
}

void CViewPort::FitScene() {
  // In a parallel projection the scene sphere covers a square of side 2r around its projected
  // centre. Radius 3 in a 20 by 10 window zooms by 10/6 and leaves a 12 by 6 window.
  if (sceneRadius >= kTiny) {
    double cu = 0, cv = 0;
    WorldToView(sceneCentre, &cu, &cv);
    const double r = sceneRadius;
    fitUMin = cu - r;
    fitUMax = cu + r;
    fitVMin = cv - r;
    fitVMax = cv + r;
    ZoomToRect(cu - r, cv - r, cu + r, cv + r);
  } else if (width <= 0 || height <= 0) {
    FreshWindow(false);
    ZoomToRect(-kEmptyFitHalf, -kEmptyFitHalf, kEmptyFitHalf, kEmptyFitHalf);
  } else {
    // Integer division drops the fraction: 800 by 600 pixels gives k = 7. The rectangle is centred
    // on the view origin, so the eye stays where it is.
    const int k = kEmptyFitHalf * height / width;
    ZoomToRect(-kEmptyFitHalf, -k, kEmptyFitHalf, k);
  }
  initialised = 1;
}

// Scales the window around its own centre: f = 2 turns -5..5 into -2.5..2.5. f must be positive,
// as a negative one would swap minimum and maximum. The zoom field gathers the product of all
// factors since the last reset.
void CViewPort::Zoom(double f) {
  const double cx = (xMin + xMax) / 2, cy = (yMin + yMax) / 2;
  const double hw = (xMax - xMin) / 2 / f, hh = (yMax - yMin) / 2 / f;
  xMin = cx - hw;
  xMax = cx + hw;
  yMin = cy - hh;
  yMax = cy + hh;
  zoom *= f;
}

void CViewPort::ZoomToRect(double ua, double va, double ub, double vb) {
  const double bw = std::fabs(ua - ub), bh = std::fabs(va - vb);
  // Corners may come in either order. The negated tests also turn away NaN sides, which a plain
  // less-than would let through.
  if (!(bw >= kMinRect) || !(bh >= kMinRect)) return;
  MoveEyeTo(ViewToWorld((ua + ub) / 2, (va + vb) / 2));
  const double W = xMax - xMin, H = yMax - yMin;
  // Picks the smaller of W/bw and H/bh so the whole rectangle fits. A 5 by 5 rectangle in a 20 by
  // 10 window gives f = 2 and a 10 by 5 window.
  const double f = (W * bh / H >= bw) ? H / bh : W / bw;
  Zoom(f);
}

void CViewPort::ZoomToWorldRect(const Point3 &a, const Point3 &b) {
  double ua = 0, va = 0, ub = 0, vb = 0;
  WorldToView(a, &ua, &va);
  WorldToView(b, &ub, &vb);
  ZoomToRect(ua, va, ub, vb);
}

void CViewPort::ZoomAbout(const Point3 &p, double f) {
  // The offset must be taken before the eye moves. Dividing it by f matches the shrunken window,
  // so p keeps its place on screen when the window is centred on the view origin.
  const Point3 d = sub(eye, p);
  MoveEyeTo(p);
  Zoom(f);
  MoveEyeTo(add(p, mul(d, 1.0 / f)));
}

// Target shifts by the same offset as the eye, so the view direction and the frame stay valid
// without a call to SetFrame.
void CViewPort::MoveEyeTo(const Point3 &p) {
  target = add(target, sub(p, eye));
  eye = p;
}

void CViewPort::Pan(const Point3 &from, const Point3 &to) {
  // Moving the camera by from minus to makes the point that was at from show up where to was.
  const Point3 d = sub(from, to);
  eye = add(eye, d);
  target = add(target, d);
}

Matrix3 CViewPort::DragRotation(double dx, double dy, double degrees) const {
  if (dx == 0 && dy == 0) return rotation({0, 0, 1}, 0);
  const double n = std::sqrt(dx * dx + dy * dy);
  const double ux = dx / n, uy = dy / n;
  // The columns of the inverse are the view axes in world coordinates. A horizontal drag turns
  // about the view's Y axis, a vertical one about its X axis; the drag length has no effect, only
  // degrees does.
  const Point3 X{inverse.m[0][0], inverse.m[1][0], inverse.m[2][0]};
  const Point3 Y{inverse.m[0][1], inverse.m[1][1], inverse.m[2][1]};
  const Point3 axis = unit(add(mul(Y, ux), mul(X, uy)));
  return rotation(axis, degrees * std::acos(-1.0) / 180.0);
}

void CViewPort::RotateAbout(const Point3 &c, const Matrix3 &r) {
  const Point3 e = rotateAround(c, r, eye);
  const Point3 t = rotateAround(c, r, target);
  // Up is a direction, so it is turned without the centre. SetFrame then makes the axes
  // orthonormal again, which stops rounding errors from piling up over many small rotations.
  const Point3 u = apply(r, up);
  SetFrame(e, t, u);
}

// The angle is in radians, unlike DragRotation, and the axis is parallel to world z through c.
void CViewPort::RotateAboutZ(const Point3 &c, double a) {
  Matrix3 r{};
  r.m[0][0] = std::cos(a);
  r.m[0][1] = -std::sin(a);
  r.m[1][0] = std::sin(a);
  r.m[1][1] = std::cos(a);
  r.m[2][2] = 1;
  RotateAbout(c, r);
}

// Depth along the view direction is dropped, so ViewToWorld returns the point's projection onto
// the plane through the eye, not the point itself.
void CViewPort::WorldToView(const Point3 &p, double *u, double *v) const {
  const Point3 d = sub(p, eye);
  *u = dot(d, row(0));
  *v = dot(d, row(1));
}

Point3 CViewPort::ViewToWorld(double u, double v) const { return add(eye, add(mul(row(0), u), mul(row(1), v))); }

// Pixel row 0 maps to yMin, so py grows with v. In an 800 pixel wide window from -10 to 10, px =
// 600 gives u = 5. A missing size yields the minimum edge.
void CViewPort::ScreenToView(double px, double py, double *u, double *v) const {
  *u = width > 0 ? xMin + (xMax - xMin) * px / width : xMin;
  *v = height > 0 ? yMin + (yMax - yMin) * py / height : yMin;
}

void CViewPort::ViewToScreen(double u, double v, int *px, int *py) const {
  const double w = xMax - xMin, h = yMax - yMin;
  const double x = w != 0 ? (u - xMin) * width / w : 0;
  const double y = h != 0 ? (v - yMin) * height / h : 0;
  // Truncated towards zero; far points stay inside the int range.
  *px = int(std::trunc(std::fmax(-2e9, std::fmin(2e9, std::isfinite(x) ? x : 0))));
  *py = int(std::trunc(std::fmax(-2e9, std::fmin(2e9, std::isfinite(y) ? y : 0))));
}

Point3 CViewPort::ScreenToWorld(double px, double py) const {
  double u = 0, v = 0;
  ScreenToView(px, py, &u, &v);
  return ViewToWorld(u, v);
}

void CViewPort::WorldToScreen(const Point3 &p, int *px, int *py) const {
  double u = 0, v = 0;
  WorldToView(p, &u, &v);
  ViewToScreen(u, v, px, py);
}

// Inverted fit bounds pass, since they are the normal empty state, but the window must have a
// positive extent because the conversions and ZoomToRect divide by it.
bool CViewPort::IsUsable() const {
  if (width <= 0 || height <= 0) return false;
  const double numbers[] = {xMin, xMax, yMin, yMax, fitUMin, fitUMax, fitVMin, fitVMax, zoom, reserved3,
                            reserved4, sceneRadius, param1, param2, param4[0], param4[1], param4[2]};
  for (double d : numbers)
    if (!std::isfinite(d)) return false;
  if (!finite(eye) || !finite(target) || !finite(up) || !finite(sceneCentre)) return false;
  if (!(xMax - xMin > 0) || !(yMax - yMin > 0)) return false;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (!std::isfinite(frame.m[i][j]) || !std::isfinite(inverse.m[i][j])) return false;
      // Dot products of rows must be 1 with themselves and 0 with each other, which tests unit
      // length and right angles together.
      const double d = dot(row(i), row(j));
      if (std::fabs(d - (i == j ? 1.0 : 0.0)) > kFrameTolerance) return false;
      if (std::fabs(inverse.m[i][j] - frame.m[j][i]) > kFrameTolerance) return false;
    }
  }
  return true;
}

// The field order is the stored format, and Read must follow it exactly. After the first failure
// ok stays false and short-circuiting skips the remaining writes.
int CViewPort::Write(SafeWriter *w) const {
  bool ok = binWriteInt32(w, initialised) == 0 && binWriteInt32(w, reserved1) == 0 &&
            binWriteInt32(w, reserved2) == 0 && binWriteInt32(w, width) == 0 && binWriteInt32(w, height) == 0;
  for (double d : {xMin, xMax, yMin, yMax, fitUMin, fitUMax, fitVMin, fitVMax})
    ok = ok && binWriteDouble(w, d) == 0;
  ok = ok && writePoint(w, eye) == 0 && writePoint(w, target) == 0 && writePoint(w, up) == 0;
  for (double d : {zoom, reserved3, reserved4}) ok = ok && binWriteDouble(w, d) == 0;
  for (const Matrix3 *m : {&frame, &inverse})
    for (int i = 0; i < 9; ++i) ok = ok && binWriteDouble(w, m->m[i / 3][i % 3]) == 0;
  ok = ok && writePoint(w, sceneCentre) == 0;
  for (double d : {sceneRadius, param1, param2}) ok = ok && binWriteDouble(w, d) == 0;
  ok = ok && binWriteInt32(w, param3) == 0;
  for (double d : param4) ok = ok && binWriteDouble(w, d) == 0;
  ok = ok && binWriteInt32(w, initialised) == 0;
  return ok ? ST_OK : STATUS_ERR(ST_WRITE_FAILED);
}

// Fields are filled in place, so after a failure the earlier ones already hold new values. Data
// that reads completely but fails IsUsable gives the same error as a short read.
int CViewPort::Read(BinReader *r) {
  const auto fail = [] { return STATUS_ERR(ST_READ_FAILED); };
  const auto point = [r](Point3 *p) {
    // One point is one 24-byte field: a short point leaves the old one.
    if (binCheckCount(r, 1, 24) != 0) return false;
    Point3 v{};
    if (binReadDouble(r, &v.x) != 0 || binReadDouble(r, &v.y) != 0 || binReadDouble(r, &v.z) != 0) return false;
    *p = v;
    return true;
  };
  for (int32_t *f : {&initialised, &reserved1, &reserved2, &width, &height})
    if (binReadInt32(r, f) != 0) return fail();
  for (double *d : {&xMin, &xMax, &yMin, &yMax, &fitUMin, &fitUMax, &fitVMin, &fitVMax})
    if (binReadDouble(r, d) != 0) return fail();
  for (Point3 *p : {&eye, &target, &up})
    if (!point(p)) return fail();
  for (double *d : {&zoom, &reserved3, &reserved4})
    if (binReadDouble(r, d) != 0) return fail();
  for (Matrix3 *m : {&frame, &inverse})
    for (int i = 0; i < 9; ++i)
      if (binReadDouble(r, &m->m[i / 3][i % 3]) != 0) return fail();
  if (!point(&sceneCentre)) return fail();
  for (double *d : {&sceneRadius, &param1, &param2})
    if (binReadDouble(r, d) != 0) return fail();
  if (binReadInt32(r, &param3) != 0) return fail();
  for (double &d : param4)
    if (binReadDouble(r, &d) != 0) return fail();
  // The flag is stored at both ends of the record, and this later copy is the one that stays.
  if (binReadInt32(r, &initialised) != 0) return fail();
  return IsUsable() ? ST_OK : fail();
}
