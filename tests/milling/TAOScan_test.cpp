#include "milling/TAOScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "core/status.h"
#include "milling/TAHSortLevels.h"
#include "machining/MTOOL.h"
#include "milling/SBuff.h"
#include "milling/TPOS.h"
#include "milling/proj.h"
#include "support/proj_part.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/trace_inside.h"
#include "trace/tracenest.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Unit normal tilted `tilt` degrees from +Z, its horizontal part pointing `azimuth` degrees from +X.
Point3 tiltedNormal(double tilt, double azimuth) {
  const double h = std::sin(tilt * kDeg);
  return {h * std::cos(azimuth * kDeg), h * std::sin(azimuth * kDeg), std::cos(tilt * kDeg)};
}

ProjPoint position(const Point3 &normal, bool contact, double tipZ = 0.0) {
  ProjPoint p{};
  p.normal = normal;
  p.tip = {0.0, 0.0, tipZ};
  p.flags = contact ? PROJ_POINT_CONTACT : 0;
  p.state = 1;
  return p;
}

SlopeScanContext context(int mode, double angleDeg) {
  SlopeScanContext c{};
  const Point3 reference{1.0, 0.0, 0.0};
  EXPECT_EQ(TAOScanSetSlope(mode, angleDeg * kDeg, &reference, &c), ST_OK);
  return c;
}

TEST(SlopeClass, ModesAgainstTiltAndWallDirection) {
  // Slope angle 45 degrees, reference direction +X. A wall "across" the reference has its
  // horizontal normal more than 45 degrees away from it.
  struct Case {
    int mode;
    double tilt, azimuth;
    bool contact;
    int expected;
  } cases[] = {
      {0, 0, 0, true, 0},     {0, 30, 0, true, 0},    {0, 60, 90, true, 1},  {0, 90, 0, true, 1},
      {0, 0, 0, false, 1},    {256, 0, 0, true, 0},   {256, 80, 0, true, 1},
      {1, 0, 0, true, 1},     {1, 30, 0, true, 1},    {1, 90, 90, true, 1},  {1, 90, 0, true, 0},
      {1, 90, 50, true, 1},   {1, 90, 40, true, 0},   {1, 60, 180, true, 0}, {1, 60, 270, true, 1},
      {16, 0, 0, true, 1},    {16, 90, 90, true, 0},  {16, 90, 0, true, 1},  {16, 90, 40, true, 1},
      {16, 90, 50, true, 0},  {16, 90, 0, false, 1},
      {17, 90, 0, true, 0},   {17, 90, 90, true, 0},  {17, 10, 0, true, 1},
      {2, 90, 90, true, 0},   {2, 10, 0, true, 1},
  };
  for (const Case &c : cases) {
    const SlopeScanContext ctx = context(c.mode, 45.0);
    const ProjPoint p = position(tiltedNormal(c.tilt, c.azimuth), c.contact);
    EXPECT_EQ(TAHSortLevelsClassifyPosition(&ctx, &p), c.expected)
        << "mode " << c.mode << " tilt " << c.tilt << " azimuth " << c.azimuth << " contact " << c.contact;
  }
}

TEST(SlopeClass, ContextStoresHorizontalModeAsPlateauAndFlatterModeIsKept) {
  EXPECT_EQ(context(256, 30).mode, 0);
  EXPECT_NEAR(context(256, 60).cosine, 0.5, 1e-12);
  // A record set up directly in mode 0x100 (not through the scan) classes flatter normals 1.
  SlopeScanContext c = context(0, 45);
  c.mode = 0x100;
  const Point3 flat{0, 0, 1}, wall{1, 0, 0};
  EXPECT_EQ(TAHSortLevelsClassifyNormal(&c, &flat), 1);
  EXPECT_EQ(TAHSortLevelsClassifyNormal(&c, &wall), 0);
  EXPECT_EQ(TAOScanSetSlope(0, 0.5, nullptr, nullptr), ST_BAD_ARGS);
}

TEST(SlopeGrid, StepRule) {
  struct Case {
    double step, cutWidth, tolerance, side;
    int status;
    double expected;
  } cases[] = {
      {1.0, 2.0, 0.01, 500.0, ST_OK, 1.0},      // the step itself
      {1.0, 0.5, 0.01, 500.0, ST_OK, 0.5},      // limited by the tool's cut width
      {0.001, 2.0, 0.01, 500.0, ST_OK, 0.01},   // never finer than the tolerance
      {1.0, 2.0, 0.01, 50.0, ST_OK, 0.5},       // a small box gets 100 steps
      {1.0, 2.0, 0.01, 0.0, ST_BAD_ARGS, 0.0},  // zero-sized box
      {0.0, 2.0, 0.0, 10.0, ST_BAD_ARGS, 0.0},  // zero step and tolerance
      {-1.0, 2.0, -0.1, 10.0, ST_BAD_ARGS, 0.0},
      {1.0, NAN, 0.01, 10.0, ST_BAD_ARGS, 0.0},
  };
  for (const Case &c : cases) {
    double s = -7.0;
    ASSERT_EQ(TAOScanGridStep(c.step, c.cutWidth, c.tolerance, c.side, &s), c.status)
        << c.step << " " << c.cutWidth << " " << c.tolerance << " " << c.side;
    if (c.status == ST_OK) {
      EXPECT_NEAR(s, c.expected, 1e-12);
      EXPECT_GE(c.side / s, 100.0 - 1e-9);
    }
  }
  EXPECT_EQ(TAOScanGridStep(1, 1, 0.1, 10, nullptr), ST_BAD_ARGS);
}

TEST(SlopeGrid, TilesCoverTheAxisWithAtMost750Cells) {
  struct Case {
    double extent, step;
    int tiles;
  } cases[] = {{0.0, 1.0, 1}, {750.0, 1.0, 1}, {751.0, 1.0, 2}, {1600.0, 1.0, 3}, {160.0, 0.1, 3}, {2250.5, 1.0, 4}};
  for (const Case &c : cases) {
    int tiles = 0;
    double width = 0.0;
    ASSERT_EQ(TAOScanTiles(c.extent, c.step, &tiles, &width), ST_OK) << c.extent;
    EXPECT_EQ(tiles, c.tiles) << c.extent;
    EXPECT_GE(tiles * width, c.extent - 1e-9) << c.extent;
    EXPECT_LE(width / c.step, double(SLOPE_TILE_CELLS) + 1e-9) << c.extent;
    EXPECT_NEAR(std::remainder(width, c.step), 0.0, 1e-9) << c.extent;
  }
  int tiles = 0;
  double width = 0.0;
  EXPECT_EQ(TAOScanTiles(10.0, 0.0, &tiles, &width), ST_BAD_ARGS);
  EXPECT_EQ(TAOScanTiles(-1.0, 1.0, &tiles, &width), ST_BAD_ARGS);
  EXPECT_EQ(TAOScanTiles(1e300, 1e-300, &tiles, &width), ST_BAD_ARGS);
}

TEST(SlopeBoundary, SampleChosenByModeAndContact) {
  const Point3 flat{0, 0, 1}, wallAlong{1, 0, 0}, wallAcross{0, 1, 0};
  const ProjPoint acrossHit = position(wallAcross, true, 2.0);
  const ProjPoint flatHit = position(flat, true, 5.0);
  const ProjPoint wallHit = position(wallAlong, true, 2.0);
  const ProjPoint miss = position(flat, false);
  struct Case {
    int mode;
    const ProjPoint *a, *b;
    int expected;
  } cases[] = {
      {0, &flatHit, &wallHit, 0},  // plateau: the class-0 (flat) sample
      {0, &wallHit, &flatHit, 1},
      {0, &flatHit, &miss, 0},
      {256, &miss, &flatHit, 1},
      {0, &flatHit, &flatHit, -1},
      {16, &acrossHit, &flatHit, 1},  // steep modes: the class-1 sample when it has a contact
      {1, &flatHit, &wallHit, 0},
      {1, &miss, &wallHit, 1},      // ... else the other one
      {1, &wallHit, &miss, 0},
      {1, &miss, &flatHit, -1},
  };
  for (const Case &c : cases) {
    const SlopeScanContext ctx = context(c.mode, 45.0);
    EXPECT_EQ(TAOScanBoundarySample(&ctx, c.a, c.b), c.expected) << "mode " << c.mode;
  }
}

TEST(SlopeBoundary, SideDecision) {
  EXPECT_EQ(TAOScanSideDecision(0, 1), 1);
  EXPECT_EQ(TAOScanSideDecision(1, 0), -1);
  EXPECT_EQ(TAOScanSideDecision(0, 0), 0);
  EXPECT_EQ(TAOScanSideDecision(1, 1), 0);
}

// Area loops over a part: the part's triangles, a ball tool, a projection object and a buffer.
struct AreaScan {
  struct ToolFree {
    void operator()(MillTool *t) const { MTOOLFree(&t); }
  };
  testsupport::PartPtr part;
  std::unique_ptr<MillTool, ToolFree> tool;
  std::unique_ptr<Proj, testsupport::ProjFree> proj;
  SBuff *buffer = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  TraceList loops = nullptr;
  explicit AreaScan(const std::vector<testsupport::Triangle3> &triangles, double diameter)
      : part(testsupport::meshPart(triangles)) {
    MillTool *t = nullptr;
    EXPECT_EQ(MTOOLCreate("t", 0, diameter, diameter / 2, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY,
                          diameter, 0.0, nullptr, &t),
              ST_OK);
    tool.reset(t);
    Proj *p = nullptr;
    EXPECT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, tool.get(), part.get(), &p), ST_OK);
    proj.reset(p);
  }
  ~AreaScan() {
    traceFreeList(&loops);
    SBuffFree(&buffer);
  }
};

// Distance in XY from a point to the rectangle [x0, x1] x [y0, y1] (0 inside).
double outsideDistance(double x, double y, double x0, double y0, double x1, double y1) {
  const double dx = std::max({x0 - x, 0.0, x - x1}), dy = std::max({y0 - y, 0.0, y - y1});
  return std::hypot(dx, dy);
}

// A ball of radius R over the top edge of a box boss: the contact normal tilts from vertical to
// horizontal as the tool moves out from the edge, then the tool drops to the floor at distance R.
// With a 45-degree slope the steep band lies between R sin 45 and R from the boss's top outline.
TEST(SlopeAreaLoops, PlateauBoundariesOfABossLieWhereTheToolCrossesTheSlopeAngle) {
  const double R = 3.0;
  std::vector<testsupport::Triangle3> boss = testsupport::boxTriangles(0, 0, 0, 10, 10, 5);
  testsupport::addRectangle(boss, -10, -10, 20, 20, 0.0);
  AreaScan scan(boss, 2 * R);
  SlopeScanContext ctx = context(0, 45.0);
  const BBox box{-6, -6, 0, 16, 16, 5};
  ASSERT_EQ(TAOScanAreaLoops(0.2, &box, scan.proj.get(), scan.buffer, &ctx, &scan.loops), ST_OK);
  ASSERT_GE(bslistCount(scan.loops), 2);
  int inner = 0, outer = 0;
  for (Trace *loop : testsupport::tracesOf(scan.loops)) {
    for (const auto &p : testsupport::pointsOf(loop)) {
      const double d = outsideDistance(p.x, p.y, 0, 0, 10, 10);
      const bool atInner = std::fabs(d - R * std::sqrt(0.5)) <= 0.25, atOuter = std::fabs(d - R) <= 0.25;
      EXPECT_TRUE(atInner || atOuter) << p << " at " << d;
      inner += atInner;
      outer += atOuter;
    }
  }
  EXPECT_GT(inner, 40);
  EXPECT_GT(outer, 40);

  // The same scan of a flat plate has no class change at all.
  std::vector<testsupport::Triangle3> plate;
  testsupport::addRectangle(plate, -10, -10, 20, 20, 0.0);
  AreaScan flat(plate, 2 * R);
  ASSERT_EQ(TAOScanAreaLoops(0.2, &box, flat.proj.get(), flat.buffer, &ctx, &flat.loops), ST_OK);
  EXPECT_EQ(bslistCount(flat.loops), 0);
}

TEST(SlopeAreaLoops, RefusesMissingInputsAndBoxesWithoutSize) {
  std::vector<testsupport::Triangle3> plate;
  testsupport::addRectangle(plate, -10, -10, 20, 20, 0.0);
  AreaScan scan(plate, 6.0);
  SlopeScanContext ctx = context(0, 45.0);
  const BBox box{0, 0, 0, 10, 10, 0}, point{1, 1, 0, 1, 1, 0};
  EXPECT_EQ(TAOScanAreaLoops(0.2, &box, nullptr, scan.buffer, &ctx, &scan.loops), ST_NULL_REF);
  EXPECT_EQ(TAOScanAreaLoops(0.2, &box, scan.proj.get(), nullptr, &ctx, &scan.loops), ST_NULL_REF);
  EXPECT_EQ(TAOScanAreaLoops(0.2, nullptr, scan.proj.get(), scan.buffer, &ctx, &scan.loops), ST_BAD_ARGS);
  EXPECT_EQ(TAOScanAreaLoops(0.2, &point, scan.proj.get(), scan.buffer, &ctx, &scan.loops), ST_BAD_ARGS);
  EXPECT_EQ(scan.loops, nullptr);
}

// The boss's two boundaries oriented with the steep band on their left: the inner one (round the
// boss top) runs clockwise, the outer one counter-clockwise. A loop drawn on the flat floor has
// class 0 on both sides everywhere and is dropped.
TEST(SlopeAreaLoops, OrientationPutsTheSteepBandOnTheLeftAndDropsUndecidedLoops) {
  const double R = 3.0;
  std::vector<testsupport::Triangle3> boss = testsupport::boxTriangles(0, 0, 0, 10, 10, 5);
  testsupport::addRectangle(boss, -10, -10, 20, 20, 0.0);
  AreaScan scan(boss, 2 * R);
  SlopeScanContext ctx = context(0, 45.0);
  const BBox box{-6, -6, 0, 16, 16, 5};
  ASSERT_EQ(TAOScanAreaLoops(0.2, &box, scan.proj.get(), scan.buffer, &ctx, &scan.loops), ST_OK);
  const int found = bslistCount(scan.loops);
  ASSERT_GE(found, 2);
  TraceList floorLoop = testsupport::listOf({testsupport::rectOf(-9, -9, -7, -7)});
  bslistAppendList(floorLoop, &scan.loops);

  ElemArray *samples = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(ProjPoint), 500, 500, &samples), ST_OK);
  ASSERT_EQ(projCreateSegmentProjector(scan.proj.get(), samples, nullptr, nullptr, &ctx.projector), ST_OK);
  EXPECT_EQ(TAOScanOrientLoops(0.1, &ctx, &scan.loops), ST_OK);
  projFreeSegmentProjector(&ctx.projector);
  arrayFree(samples);

  ASSERT_EQ(bslistCount(scan.loops), found);
  for (Trace *loop : testsupport::tracesOf(scan.loops)) {
    const auto pts = testsupport::pointsOf(loop);
    double sum = 0.0;
    for (const auto &p : pts) sum += outsideDistance(p.x, p.y, 0, 0, 10, 10);
    const bool inner = sum / double(pts.size()) < 0.5 * (R + R * std::sqrt(0.5));
    EXPECT_EQ(testsupport::orientationOf(loop), inner ? -1 : 1) << "mean distance " << sum / double(pts.size());
  }
}

// The clipped area is the intersection of the area loop and the boundary; every kept point lies
// in both squares and the loops close.
TEST(SlopeClip, KeepsTheAreaInsideTheBoundary) {
  struct Case {
    const char *name;
    double x0, y0, x1, y1;  // boundary square; the area loop is [0, 10]^2
    int loops;
    double area;
  } cases[] = {
      {"overlapping corner", 5, -5, 15, 5, 1, 25.0},
      {"strip across", 2, -5, 4, 15, 1, 20.0},
      {"boundary round the area", -5, -5, 15, 15, 1, 100.0},
      {"boundary inside the area", 2, 2, 6, 6, 1, 16.0},
      {"apart", 20, 20, 30, 30, 0, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TraceList loops = testsupport::listOf({testsupport::rectOf(0, 0, 10, 10)});
    TraceList boundaryLoops = testsupport::listOf({testsupport::rectOf(c.x0, c.y0, c.x1, c.y1)});
    BsList boundary = nullptr;
    ASSERT_EQ(tracenestCreateNodes(&boundaryLoops, &boundary), ST_OK);
    ASSERT_EQ(tracenestBuild(&boundary), ST_OK);
    ASSERT_EQ(TAOScanClipToBoundary(boundary, &loops), ST_OK);
    ASSERT_EQ(bslistCount(loops), c.loops);
    for (Trace *loop : testsupport::tracesOf(loops)) {
      EXPECT_NEAR(std::fabs(testsupport::areaOf(loop)), c.area, 1e-9);
      const auto pts = testsupport::pointsOf(loop);
      EXPECT_NEAR(pts.front().x, pts.back().x, 1e-6);
      EXPECT_NEAR(pts.front().y, pts.back().y, 1e-6);
      for (const auto &p : pts) {
        EXPECT_TRUE(p.x >= -1e-9 && p.x <= 10 + 1e-9 && p.y >= -1e-9 && p.y <= 10 + 1e-9) << p;
        EXPECT_TRUE(p.x >= c.x0 - 1e-9 && p.x <= c.x1 + 1e-9 && p.y >= c.y0 - 1e-9 && p.y <= c.y1 + 1e-9) << p;
      }
    }
    // The boundary tree is untouched.
    EXPECT_NEAR(std::fabs(testsupport::areaOf(testsupport::tracesOf(boundaryLoops)[0])),
                (c.x1 - c.x0) * (c.y1 - c.y0), 1e-9);
    traceFreeList(&loops);
    traceFreeNestTree(&boundary);
    traceFreeList(&boundaryLoops);
  }
}

// The whole scan over a boss on a plate: closed loops at Z 0 with flags 1 round the steep band;
// for level finishing of steep areas the part box (grown by the radius) comes as one more loop.
TEST(SlopeAreas, PlateauAndHorizontalModesOverABoss) {
  const double R = 3.0;
  std::vector<testsupport::Triangle3> boss = testsupport::boxTriangles(0, 0, 0, 10, 10, 5);
  testsupport::addRectangle(boss, -10, -10, 20, 20, 0.0);
  const Point3 reference{1, 0, 0};
  struct Case {
    int mode;
    bool partBox;
  } cases[] = {{0, false}, {256, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    AreaScan scan(boss, 2 * R);
    ASSERT_EQ(TAOScanSlopeAreas(c.mode, 45 * kDeg, &reference, scan.proj.get(), 0.2, scan.buffer, nullptr,
                                &scan.loops),
              ST_OK);
    ASSERT_GE(bslistCount(scan.loops), 2);
    int boxes = 0;
    for (Trace *loop : testsupport::tracesOf(scan.loops)) {
      const auto pts = testsupport::pointsOf(loop);
      ASSERT_GE(pts.size(), 4u);
      EXPECT_EQ(pts.front().x, pts.back().x);
      EXPECT_EQ(pts.front().y, pts.back().y);
      for (const auto &p : pts) {
        EXPECT_EQ(p.z, 0.0);
        // Offsets of the horizontal mode add their own bits.
        EXPECT_EQ(c.mode == 0 ? p.flags : p.flags & 1, 1);
      }
      boxes += std::fabs(std::fabs(testsupport::areaOf(loop)) - 36.0 * 36.0) < 1e-6;
    }
    EXPECT_EQ(boxes, c.partBox ? 1 : 0);
  }
  AreaScan scan(boss, 2 * R);
  EXPECT_EQ(TAOScanSlopeAreas(0, 0.5, &reference, nullptr, 0.2, scan.buffer, nullptr, &scan.loops), ST_NULL_REF);
  EXPECT_EQ(TAOScanSlopeAreas(0, 0.5, &reference, scan.proj.get(), 0.2, nullptr, nullptr, &scan.loops), ST_NULL_REF);
}


// A round boss of radius rho and height h (n facets) on a plate [-12, 12]^2.
std::vector<testsupport::Triangle3> roundBoss(double rho, double h, int n) {
  std::vector<testsupport::Triangle3> out;
  testsupport::addRectangle(out, -12, -12, 12, 12, 0.0);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n, b = 2 * std::numbers::pi * (i + 1) / n;
    const Point3 p{rho * std::cos(a), rho * std::sin(a), 0}, q{rho * std::cos(b), rho * std::sin(b), 0};
    out.push_back({Point3{0, 0, h}, Point3{p.x, p.y, h}, Point3{q.x, q.y, h}});
    out.push_back({p, q, Point3{q.x, q.y, h}});
    out.push_back({p, Point3{q.x, q.y, h}, Point3{p.x, p.y, h}});
  }
  return out;
}

// Smallest and largest distance from the origin along every segment of the loop (sampled).
std::pair<double, double> radialRange(const Trace *loop) {
  const auto pts = testsupport::pointsOf(loop);
  double lo = 1e300, hi = 0.0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    for (int k = 0; k <= 50; ++k) {
      const double f = k / 50.0;
      const double r = std::hypot(pts[i].x + f * (pts[i + 1].x - pts[i].x), pts[i].y + f * (pts[i + 1].y - pts[i].y));
      lo = std::min(lo, r), hi = std::max(hi, r);
    }
  }
  return {lo, hi};
}

// A ball of radius R rides over the top edge of a round boss of radius rho: with a slope limit of
// 45 degrees the steep band runs from rho + R sin 45 (where the contact normal tilts past the limit)
// out to rho + R (where the ball drops to the plate). A coarse twelve-sided loop round either edge
// is refined where its segments cut across the edge: afterwards no part of it lies farther than
// the tolerance on the wrong side of the edge, and the points it gained lie on the edge. A loop
// whose segments keep to one side is left as it is.
TEST(SlopeRefinement, CoarseLoopsFollowTheClassBoundary) {
  const double rho = 4.0, R = 3.0, inner = rho + R * std::sqrt(0.5), outer = rho + R;
  const double scale = 0.005, tol = 0.02;
  struct Case {
    const char *name;
    double cornerRadius;  // the twelve corners on this circle
    double edge;          // the class boundary the loop should follow
    bool refined;
  } cases[] = {
      {"plate side of the band's outer edge", outer + 0.02, outer, true},
      {"band side of the top's edge", inner + 0.03, inner, true},
      {"well inside the top", inner - 0.2, inner, false},
  };
  AreaScan scan(roundBoss(rho, 5.0, 256), 2 * R);
  SlopeScanContext ctx = context(0, 45.0);
  ElemArray *samples = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(ProjPoint), 100, 100, &samples), ST_OK);
  ASSERT_EQ(projCreateSegmentProjector(scan.proj.get(), samples, nullptr, nullptr, &ctx.projector), ST_OK);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<testsupport::P> corners;
    for (int i = 0; i <= 12; ++i) {
      const double a = 2 * std::numbers::pi * (i % 12) / 12 + 0.1;
      corners.push_back({c.cornerRadius * std::cos(a), c.cornerRadius * std::sin(a), 0.0});
    }
    Trace *loop = testsupport::traceOf(corners);
    const auto before = radialRange(loop);
    ASSERT_EQ(TAOScanRefineLoop(&ctx, scale, 0.5, loop), ST_OK);
    const auto after = radialRange(loop);
    const auto pts = testsupport::pointsOf(loop);
    if (!c.refined) {
      EXPECT_EQ(pts.size(), corners.size());
    } else {
      EXPECT_GT(pts.size(), corners.size() + 12);
      // The coarse loop cut deep inside the edge; the refined one keeps outside it.
      EXPECT_LT(before.first, c.edge - 0.1);
      EXPECT_GE(after.first, c.edge - tol);
      // The points it gained lie on the edge.
      for (const auto &p : pts) {
        const double r = std::hypot(p.x, p.y);
        if (std::fabs(r - c.cornerRadius) >= 1e-9) {
          EXPECT_NEAR(r, c.edge, tol) << p;
        }
      }
      for (const TracePoint &p : testsupport::recordsOf(loop)) {
        if (std::fabs(std::hypot(p.x, p.y) - c.cornerRadius) >= 1e-9) {
          EXPECT_EQ(p.flags, 1);
        }
      }
    }
    ringFree(&loop);
  }
  projFreeSegmentProjector(&ctx.projector);
  arrayFree(samples);
}

// The whole scan of the round boss: one loop on each edge of the steep band, the outer one within
// the tolerance of the circle rho + R everywhere along it, the inner one never out in the band.
TEST(SlopeRefinement, SlopeAreasOfARoundBossLieOnTheAnalyticEdges) {
  const double rho = 4.0, R = 3.0, inner = rho + R * std::sqrt(0.5), outer = rho + R, tol = 0.03;
  AreaScan scan(roundBoss(rho, 5.0, 256), 2 * R);
  const Point3 reference{1, 0, 0};
  ASSERT_EQ(TAOScanSlopeAreas(0, 45 * kDeg, &reference, scan.proj.get(), 0.2, scan.buffer, nullptr, &scan.loops),
            ST_OK);
  int inners = 0, outers = 0;
  for (Trace *loop : testsupport::tracesOf(scan.loops)) {
    const auto [lo, hi] = radialRange(loop);
    if (lo > 10) continue;  // round the plate's edge, where the tool leaves the part
    if (std::fabs(lo - outer) <= tol && std::fabs(hi - outer) <= tol) {
      ++outers;
    } else {
      // The top's edge: inside the circle rho + R sin 45, at most a grid step off it.
      EXPECT_LE(hi, inner + tol);
      EXPECT_GE(lo, inner - 0.3);
      ++inners;
    }
  }
  EXPECT_EQ(outers, 1);
  EXPECT_EQ(inners, 1);
}

// A stepped part (the tier [0, 12]^2 up to 3, the tier [3, 9]^2 up to 6, on a plate) divided by
// slope with a ball in the horizontal mode (the areas come inside the part's box loop): the steep
// area holds the wall bands, where the ball rests on a top edge steeper than the limit, and none
// of the tops or the plate.
TEST(SlopeAreas, StepsOfAPartAreItsTopsAndItsWalls) {
  const double R = 1.5;
  std::vector<testsupport::Triangle3> part = testsupport::boxTriangles(0, 0, 0, 12, 12, 3);
  const auto upper = testsupport::boxTriangles(3, 3, 3, 9, 9, 6);
  part.insert(part.end(), upper.begin(), upper.end());
  testsupport::addRectangle(part, -10, -10, 22, 22, 0.0);
  const Point3 reference{1, 0, 0};
  // Points on the tops and the plate far from any edge; points in the steep band beside each top
  // edge (the ball's contact on the edge is steeper than 45 degrees beyond R sin 45).
  const std::vector<Point3> tops = {{6, 6, 0}, {1.5, 6, 0}, {10.5, 10.5, 0}, {-6, 6, 0}, {18, 1, 0}};
  const double band = R * (0.5 + 0.5 * std::sqrt(0.5));
  const std::vector<Point3> walls = {{9 + band, 6, 0}, {6, 3 - band, 0}, {12 + band, 6, 0}, {6, -band, 0}};
  {
    AreaScan scan(part, 2 * R);
    ASSERT_EQ(TAOScanSlopeAreas(SLOPE_MODE_HORIZONTAL, 45 * kDeg, &reference, scan.proj.get(), 0.2, scan.buffer, nullptr,
                                &scan.loops),
              ST_OK);
    // The class-1 area by winding: loops run with it on their left, so a point inside it lies
    // inside one more counter-clockwise loop than clockwise ones.
    auto steep = [&](const Point3 &p) {
      int winding = 0;
      for (Trace *loop : testsupport::tracesOf(scan.loops)) {
        int inside = 0;
        EXPECT_EQ(traceIsPointInside(&p, loop, &inside), ST_OK);
        if (inside == 1) winding += testsupport::orientationOf(loop);
      }
      return winding > 0;
    };
    for (const Point3 &p : tops) EXPECT_FALSE(steep(p)) << "top " << p.x << " " << p.y;
    for (const Point3 &p : walls) EXPECT_TRUE(steep(p)) << "wall " << p.x << " " << p.y;
  }
}

}  // namespace
