// Level sections of simple solids judged against their analytic tool-centre offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "core/status.h"
#include "machining/MTOOL.h"
#include "milling/SBuff.h"
#include "milling/TAHScan.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "support/drop_oracle.h"
#include "support/proj_part.h"
#include "support/trace_build.h"
#include "trace/trace_join.h"

namespace {

using testsupport::addRectangle;
using testsupport::boxTriangles;
using testsupport::meshPart;
using testsupport::orientationOf;
using testsupport::PartPtr;
using testsupport::pointsOf;
using testsupport::tracesOf;
using testsupport::Triangle3;

// Deleter for ToolPtr. MTOOLFree takes the address of a pointer, so it gets the address of this
// parameter copy and unique_ptr's own member stays untouched.
struct ToolFree {
  void operator()(MillTool *t) const { MTOOLFree(&t); }
};
using ToolPtr = std::unique_ptr<MillTool, ToolFree>;
using ProjPtr = std::unique_ptr<Proj, testsupport::ProjFree>;

// Scan passes this value twice to projBuild and the checks below scale their limits from it,
// mostly as 2 * kTol = 0.02. Changing it therefore moves both the accuracy of the computed
// sections and what the tests accept.
constexpr double kTol = 0.01;   // inner and outer tolerance of the projection object

// The status is checked with EXPECT because ASSERT needs a function returning void. A failed
// creation is reported and the test runs on with whatever t holds, null unless the call wrote to
// it.
ToolPtr millTool(double diameter, double corner) {
  MillTool *t = nullptr;
  EXPECT_EQ(MTOOLCreate("t", 0, diameter, corner, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY, diameter,
                        0.0, nullptr, &t),
            ST_OK);
  return ToolPtr(t);
}

using Polygon = std::vector<std::array<double, 2>>;

// Vertices lie on the circle counter-clockwise, and the first is not repeated at the end, so users
// wrap the index. The edges cut inside the circle: with r = 10 and n = 96 their middles are about
// 0.005 nearer the centre. That is why sections are compared with the polygon and not with the
// circle.
Polygon regularPolygon(double cx, double cy, double r, int n) {
  Polygon p;
  for (int i = 0; i < n; ++i)
    p.push_back({cx + r * std::cos(2.0 * M_PI * i / n), cy + r * std::sin(2.0 * M_PI * i / n)});
  return p;
}
Polygon rectPolygon(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// XY distance from the point to the polygon's boundary and whether it lies inside.
double polygonDistance(const Polygon &poly, double x, double y, bool *inside) {
  double best = INFINITY;
  bool in = false;
  // j trails i by one and starts on the last vertex, so the first pass handles the closing edge
  // from the last vertex to the first.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const auto &a = poly[j], &b = poly[i];
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    // Clamping the projection parameter to [0, 1] measures to the segment and not to its infinite
    // line. Two equal consecutive vertices would make the divisor zero, so a polygon passed here
    // must not repeat a vertex.
    const double t = std::clamp(((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(x - a[0] - t * dx, y - a[1] - t * dy));
    // Even-odd rule: each edge crossed by the ray running from the point towards +X toggles the
    // result. Comparing with > on both ends counts a vertex at exactly height y for one consistent
    // side, and it also skips horizontal edges, so dy is never zero in the division.
    if ((a[1] > y) != (b[1] > y) && x < a[0] + (y - a[1]) * dx / dy) in = !in;
  }
  if (inside) *inside = in;
  return best;
}

// Vertical walls along the polygon from z0 to z1 (outward for a counter-clockwise polygon).
void addWalls(std::vector<Triangle3> &out, const Polygon &poly, double z0, double z1) {
  for (size_t i = 0; i < poly.size(); ++i) {
    const auto &a = poly[i], &b = poly[(i + 1) % poly.size()];
    // Each edge gives one rectangle split along the diagonal from a at z0 to b at z1. Both
    // triangles keep the same winding, so for the edge (0,0) to (1,0) of a counter-clockwise
    // polygon both normals point to -Y, away from the inside.
    out.push_back({Point3{a[0], a[1], z0}, Point3{b[0], b[1], z0}, Point3{b[0], b[1], z1}});
    out.push_back({Point3{a[0], a[1], z0}, Point3{b[0], b[1], z1}, Point3{a[0], a[1], z1}});
  }
}
// The fan is centred on the origin whatever the polygon is, so the polygon has to surround (0, 0)
// and be visible from there. The callers pass regular polygons centred on the origin.
void addFan(std::vector<Triangle3> &out, const Polygon &poly, double z) {
  for (size_t i = 0; i < poly.size(); ++i) {
    const auto &a = poly[i], &b = poly[(i + 1) % poly.size()];
    out.push_back({Point3{0, 0, z}, Point3{a[0], a[1], z}, Point3{b[0], b[1], z}});
  }
}

// A round boss of radius r and height h on a plate.
std::vector<Triangle3> roundBoss(double r, double h, int n) {
  std::vector<Triangle3> t;
  addRectangle(t, -30, -30, 30, 30, 0.0);
  const Polygon poly = regularPolygon(0, 0, r, n);
  addWalls(t, poly, 0.0, h);
  addFan(t, poly, h);
  return t;
}

// A plate of height h round a round pocket of radius r (floor at 0), the plate's rim at radius 30.
std::vector<Triangle3> roundPocket(double r, double h, int n) {
  std::vector<Triangle3> t;
  const Polygon in = regularPolygon(0, 0, r, n), out = regularPolygon(0, 0, 30, n);
  // Inner and outer polygons have the same number of vertices at the same angles, so sector i is
  // the quadrilateral a, c, d, b. It is split along a-d into two triangles, and the modulo joins
  // the last sector to the first.
  for (int i = 0; i < n; ++i) {
    const auto &a = in[size_t(i)], &b = in[size_t((i + 1) % n)], &c = out[size_t(i)], &d = out[size_t((i + 1) % n)];
    t.push_back({Point3{a[0], a[1], h}, Point3{c[0], c[1], h}, Point3{d[0], d[1], h}});
    t.push_back({Point3{a[0], a[1], h}, Point3{d[0], d[1], h}, Point3{b[0], b[1], h}});
  }
  addWalls(t, in, 0.0, h);
  addFan(t, in, 0.0);
  return t;
}

// A plate of height h round a square pocket [-a, a]^2 (floor at 0).
std::vector<Triangle3> squarePocket(double a, double h) {
  std::vector<Triangle3> t;
  // The rim is two strips over the full width, above and below the pocket, and two short pieces
  // beside it. Together they tile the frame without overlap and leave the square open for the
  // floor.
  addRectangle(t, -30, a, 30, 30, h);
  addRectangle(t, -30, -30, 30, -a, h);
  addRectangle(t, -30, -a, -a, a, h);
  addRectangle(t, a, -a, 30, a, h);
  addWalls(t, rectPolygon(-a, -a, a, a), 0.0, h);
  addRectangle(t, -a, -a, a, a, 0.0);
  return t;
}

std::vector<Triangle3> onPlate(std::vector<Triangle3> solid, double x0, double y0, double x1, double y1) {
  addRectangle(solid, x0, y0, x1, y1, 0.0);
  return solid;
}

// Levels, a buffer and a projection object over one part and tool.
struct Scan {
  // The projection object is built from raw pointers to the tool and the part, so the order of
  // these members matters: destruction runs in reverse, which releases proj before tool and part.
  // The destructor body, which frees the levels and the buffer, runs before all three.
  PartPtr part;
  ToolPtr tool;
  ProjPtr proj;
  // The buffer starts zeroed, with no rings or sizes set, and SBuffFree releases it in the
  // destructor. The same buffer serves repeated runs on one Scan.
  SBuff *buffer = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  BsList levels = nullptr;
  LevelScanData data{1, nullptr};
  Scan(const std::vector<Triangle3> &triangles, double diameter, double corner, const std::vector<double> &zs)
      : part(meshPart(triangles)), tool(millTool(diameter, corner)) {
    // A constructor cannot use ASSERT, so a failed build is reported by EXPECT and p keeps its
    // null unless the call set it.
    Proj *p = nullptr;
    EXPECT_EQ(projBuild(PROJ_MODE_VERTICAL, kTol, kTol, 0.0, tool.get(), part.get(), &p), ST_OK);
    proj.reset(p);
    // Records are appended in the order of zs, so records()[0] is the first level a test names.
    // The tests with several levels list them from the highest down.
    for (double z : zs) {
      auto *record = bslistNewRecord<PassRecord>();
      record->z = z;
      bslistAppend(record, &levels);
    }
  }
  ~Scan() {
    taftraceFreePassList(&levels);
    SBuffFree(&buffer);
  }
  int run(double step, const BBox &box) {
    return TAHScanLevelSections(step, 1.0, &box, proj.get(), buffer, &data, levels);
  }
  std::vector<PassRecord *> records() const { return bslistRecords<PassRecord>(levels); }
};

// A segment projector on the scan's projection object with its output.
struct Probe {
  // The output array has to exist before the projector, which is created with a pointer to it, and
  // the destructor releases them the other way round. The projector also refers to the Proj, so a
  // Probe must be declared after its Scan to be destroyed first.
  ElemArray *out = nullptr;
  SegmentProjector *p = nullptr;
  explicit Probe(Proj *proj) {
    EXPECT_EQ(arrayCreateElem(sizeof(ProjPoint), 500, 500, &out), ST_OK);
    EXPECT_EQ(projCreateSegmentProjector(proj, out, nullptr, nullptr, &p), ST_OK);
  }
  ~Probe() {
    projFreeSegmentProjector(&p);
    arrayFree(out);
  }
};

BBox boxOf(double x0, double y0, double x1, double y1) { return BBox{x0, y0, 0.0, x1, y1, 0.0}; }

// Closure is tested by exact equality of the end points, not within a tolerance. At least four
// points are required: a triangle plus its repeated first point.
bool closedXY(const std::vector<testsupport::P> &pts) {
  return pts.size() > 3 && pts.front().x == pts.back().x && pts.front().y == pts.back().y;
}

// Every section point lies at the tool radius from the solid's outline (outside a boss, inside a
// pocket), the loop is closed, and its material lies on its right.
TEST(TAHScanLevelSections, SectionsOfRoundBossAndPocketLieAtTheToolRadiusWithTheMaterialOnTheRight) {
  const double r = 10.0, h = 10.0;
  const int facets = 96;
  const struct {
    const char *name;
    bool pocket;
    double diameter, corner;
  } cases[] = {
      {"boss, flat", false, 6.0, 0.0},  {"boss, ball", false, 6.0, 3.0},  {"boss, bull-nose", false, 6.0, 1.0},
      {"pocket, flat", true, 6.0, 0.0}, {"pocket, ball", true, 6.0, 3.0}, {"pocket, bull-nose", true, 6.0, 1.0},
  };
  const Polygon outline = regularPolygon(0, 0, r, facets);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const double R = c.diameter / 2;
    // The three tool shapes share one expected offset because the wall rises well past the tool's
    // widest part. For the ball of radius 3 with its tip at level 5 the full width is reached at
    // height 8, below the wall's top at 10, so it touches the wall at distance 3 just as the flat
    // tool does.
    Scan scan(c.pocket ? roundPocket(r, h, facets) : roundBoss(r, h, facets), c.diameter, c.corner, {5.0, 2.0});
    // The boxes are wide enough for the whole section: the pocket's lies about 10 - 3 = 7 from the
    // axis and the boss's about 13. Their limits are not symmetric about the origin, so the grid
    // is not centred on the solid.
    ASSERT_EQ(scan.run(0.3, c.pocket ? boxOf(-12.4, -12.3, 12.6, 12.5) : boxOf(-15.4, -15.3, 15.6, 15.5)), ST_OK);
    Probe probe(scan.proj.get());
    for (PassRecord *level : scan.records()) {
      SCOPED_TRACE(level->z);
      ASSERT_EQ(bslistCount(level->loops), 1);
      ASSERT_EQ(TAHScanOrientLoops(0, 0.5, probe.out, probe.p, level->loops), ST_OK);
      Trace *loop = tracesOf(level->loops)[0];
      const auto pts = pointsOf(loop);
      EXPECT_TRUE(closedXY(pts));
      double worst = 0.0;
      for (const auto &p : pts) {
        bool inside = false;
        worst = std::max(worst, std::fabs(polygonDistance(outline, p.x, p.y, &inside) - R));
        EXPECT_EQ(inside, c.pocket) << p;
        EXPECT_DOUBLE_EQ(p.z, level->z);
      }
      EXPECT_LE(worst, 2 * kTol);
      // Material right: a boss is circled clockwise, a pocket counter-clockwise.
      EXPECT_EQ(orientationOf(loop), c.pocket ? 1 : -1);
      // The opposite side is requested on the same loops. The variable loop was fetched before
      // this call and is read again after it, so the check counts on the trace being turned in
      // place and not replaced.
      ASSERT_EQ(TAHScanOrientLoops(1, 0.5, probe.out, probe.p, level->loops), ST_OK);
      EXPECT_EQ(orientationOf(loop), c.pocket ? -1 : 1);
    }
  }
}

// A box longer than one tile: its section crosses the tile border twice and must come back as one
// closed loop with no point doubled at the seams.
TEST(TAHScanLevelSections, ABoxWiderThanOneTileGivesOneLoopWithoutDoubledSeamPoints) {
  const Polygon top = rectPolygon(0, 0, 60, 2);
  Scan scan(onPlate(boxTriangles(0, 0, 0, 60, 2, 5), -10, -10, 70, 12), 2.0, 0.0, {2.0});
  ASSERT_EQ(scan.run(0.06, boxOf(-2.5, -2.5, 62.5, 4.5)), ST_OK);   // 1083 steps along X: two tiles
  PassRecord *level = scan.records()[0];
  ASSERT_EQ(bslistCount(level->loops), 1);
  Trace *loop = tracesOf(level->loops)[0];
  const auto pts = pointsOf(loop);
  EXPECT_TRUE(closedXY(pts));
  // Compares consecutive points only. The first and last points coincide by design in a closed
  // loop and are never compared with each other here.
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    EXPECT_GT(std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y), 1e-9) << "doubled at " << pts[i];
  double worst = 0.0;
  for (const auto &p : pts) worst = std::max(worst, std::fabs(polygonDistance(top, p.x, p.y, nullptr) - 1.0));
  EXPECT_LE(worst, 2 * kTol);
  // Starts at the wrong answer, so a call that returned ST_OK without writing its result would
  // still fail the test.
  int found = 1;
  ASSERT_EQ(TAHScanSelfIntersects(loop, &found), ST_OK);
  EXPECT_EQ(found, 0);
}

// A square pocket's section has sharp corners that the grid cuts off; restoration puts them back.
// A square boss's section has round corners (the tool's radius) that restoration must not sharpen.
TEST(TAHScanRestoreCorners, SharpensPocketCornersAndLeavesRoundBossCornersAlone) {
  const double step = 0.25, R = 2.0;
  const struct {
    const char *name;
    bool pocket;
  } cases[] = {{"square pocket", true}, {"square boss", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Polygon outline = rectPolygon(-10, -10, 10, 10);
    Scan scan(c.pocket ? squarePocket(10, 10) : onPlate(boxTriangles(-10, -10, 0, 10, 10, 10), -30, -30, 30, 30),
              2 * R, 0.0, {5.0});
    // 100 steps over the box; the corners of the section fall inside grid cells.
    const BBox box = c.pocket ? boxOf(-12.4, -12.4, 12.6, 12.6) : boxOf(-14.4, -14.4, 10.6, 10.6);
    // For the pocket the corner at -8 falls (-8 + 12.4) / 0.25 = 17.6 steps into the box and the
    // one at 8 falls at 81.6, so neither is on a grid line. The boss box ends at 10.6, before the
    // far sides of the section at 12, so the round corner near (-10, -10) is the one it covers
    // whole.
    ASSERT_EQ(scan.run(step, box), ST_OK);
    PassRecord *level = scan.records()[0];
    ASSERT_EQ(bslistCount(level->loops), 1);
    Probe probe(scan.proj.get());
    ASSERT_EQ(TAHScanOrientLoops(0, 0.5, probe.out, probe.p, level->loops), ST_OK);
    const double corner = 10.0 - R;   // the pocket section's corners at (+-8, +-8)
    // For each of the four expected corners this takes the distance to the closest loop point,
    // then returns the largest of the four. One corner left cut off is thus enough to fail,
    // however well the other three were restored.
    auto nearestToCorners = [&](Trace *loop) {
      double worst = 0.0;
      for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0}) {
          double best = INFINITY;
          for (const auto &p : pointsOf(loop)) best = std::min(best, std::hypot(p.x - sx * corner, p.y - sy * corner));
          worst = std::max(worst, best);
        }
      return worst;
    };
    if (c.pocket) {
      // Confirms that the corners are missing beforehand. Without this the later check could pass
      // on a section that never needed restoring.
      EXPECT_GT(nearestToCorners(tracesOf(level->loops)[0]), 2 * kTol);   // chamfered by the grid
    }
    const size_t before = pointsOf(tracesOf(level->loops)[0]).size();
    ASSERT_EQ(TAHScanRestoreCorners(step, probe.out, probe.p, level->loops), ST_OK);
    Trace *loop = tracesOf(level->loops)[0];
    const auto pts = pointsOf(loop);
    for (const auto &p : pts) {
      bool inside = false;
      // This also catches a corner extended too far. The exact pocket corner (8, 8) is 2 from the
      // outline, but (8.1, 8.1) would be only 1.9 away, far outside the allowed 0.02.
      EXPECT_NEAR(polygonDistance(outline, p.x, p.y, &inside), R, 2 * kTol) << p;
      EXPECT_EQ(inside, c.pocket);
    }
    if (c.pocket) {
      EXPECT_LE(nearestToCorners(loop), 2 * kTol);
    } else {
      // The boss must come back with the same number of points, so even an added point that
      // happens to lie at the right distance is noticed.
      EXPECT_EQ(pts.size(), before);
    }
  }
  EXPECT_EQ(TAHScanRestoreCorners(step, nullptr, nullptr, nullptr), ST_BAD_ARGS);
}

// A sphere whose vertices were jittered: every level still gives one closed loop at the radius
// where a ball touches the sphere with its tip at that level.
TEST(TAHScanLevelSections, SectionsOfANoisySphereClose) {
  const double radius = 10.0, R = 2.0, jitter = 0.03;
  const int lat = 24, lon = 48;
  // The seed is fixed so that repeated runs work on the same mesh and a failure can be reproduced.
  std::mt19937 random(54321);
  std::uniform_real_distribution<double> noise(-jitter, jitter);
  std::vector<std::vector<Point3>> v(lat + 1, std::vector<Point3>(lon));
  for (int i = 0; i <= lat; ++i)
    for (int j = 0; j < lon; ++j) {
      const double phi = M_PI * i / lat - M_PI / 2, theta = 2 * M_PI * j / lon;
      // The poles get no noise because every longitude has its own copy of the pole vertex.
      // Separate random radii would pull those copies apart and open the mesh there.
      const double rr = radius + ((i == 0 || i == lat) ? 0.0 : noise(random));
      v[size_t(i)][size_t(j)] = Point3{rr * std::cos(phi) * std::cos(theta), rr * std::cos(phi) * std::sin(theta),
                                       rr * std::sin(phi)};
    }
  std::vector<Triangle3> triangles;
  for (int i = 0; i < lat; ++i)
    for (int j = 0; j < lon; ++j) {
      const Point3 a = v[size_t(i)][size_t(j)], b = v[size_t(i)][size_t((j + 1) % lon)];
      const Point3 c = v[size_t(i + 1)][size_t((j + 1) % lon)], d = v[size_t(i + 1)][size_t(j)];
      // In the first row a and b are both the lower pole, and in the last row c and d are both the
      // upper one. The triangle using both copies would have no area, so each pole row gets only
      // one triangle per cell.
      if (i > 0) triangles.push_back({a, b, c});
      if (i + 1 < lat) triangles.push_back({a, c, d});
    }
  Scan scan(triangles, 2 * R, R, {9.0, 6.0, 2.0});
  ASSERT_EQ(scan.run(0.26, boxOf(-13, -13, 13, 13)), ST_OK);
  for (PassRecord *level : scan.records()) {
    SCOPED_TRACE(level->z);
    ASSERT_EQ(bslistCount(level->loops), 1);
    const auto pts = pointsOf(tracesOf(level->loops)[0]);
    EXPECT_TRUE(closedXY(pts));
    // The ball's centre is radius + R from the sphere's centre, R above the tip.
    const double expected = std::sqrt(std::pow(radius + R, 2) - std::pow(level->z + R, 2));
    // The limit is loose because radial errors grow near the top. At level 9 the expected radius
    // is sqrt(12^2 - 11^2) = 4.80, so a shift of 0.03 along the line between the centres moves the
    // section by 0.03 * 12 / 4.80 = 0.075, and the flat facets add to that.
    for (const auto &p : pts) EXPECT_NEAR(std::hypot(p.x, p.y), expected, 0.2) << p;
    // On the envelope of the tool positions: the ball with its tip at the level touches the mesh.
    double worst = 0.0;
    // The strict check uses the jittered mesh itself: the ball's centre must be R from the nearest
    // triangle. A smaller distance means the ball cuts into the mesh and a larger one that it
    // floats clear of it, and fabs rejects both.
    for (const auto &p : pts) {
      const Point3 centre{p.x, p.y, level->z + R};
      double nearest = INFINITY;
      for (const Triangle3 &t : triangles)
        nearest = std::min(nearest, testsupport::pointTriangleDistance(centre, t[0], t[1], t[2]));
      worst = std::max(worst, std::fabs(nearest - R));
    }
    EXPECT_LE(worst, 2 * kTol);
  }
}

// What the fill hands its call-backs: nodes without contact at Z 0, edges in ring order, and no
// row edge when the box is narrower than half a step (its one column is still scanned).
struct FillRecord {
  std::vector<ProjPoint> nodes;
  int emitted = 0;
};
// Both nodes are recorded before the decision, so nodes of edges that are not boundaries are seen
// too, and a node shared by several edges can appear more than once. The edge is a boundary when
// exactly one of its ends has contact, which the exclusive or picks out.
int recordPredicate(ProjPoint *a, ProjPoint *b, void *data) {
  auto *r = static_cast<FillRecord *>(data);
  r->nodes.push_back(*a);
  r->nodes.push_back(*b);
  return ((a->flags ^ b->flags) & PROJ_POINT_CONTACT) != 0;
}
// Writes one record per position and tags each with the column and row of the edge, which the
// ordering check reads back. A failed append is returned at once so that the fill can report it.
int recordEmitter(int column, int row, ElemArray *positions, void *data, Ring *ring) {
  auto *r = static_cast<FillRecord *>(data);
  ++r->emitted;
  const auto *p = static_cast<const ProjPoint *>(positions->data);
  for (int k = 0; k < positions->count; ++k) {
    TracePoint point{};
    point.x = p[k].query.x;
    point.y = p[k].query.y;
    SBuffSetPointIndices(&point, column, row);
    if (int st = ringAppend(ring, &point); st != ST_OK) return st;
  }
  return ST_OK;
}

TEST(SBuffFillByProjection, HandsOverNodesAndEdgesInGridOrder) {
  std::vector<Triangle3> boss;   // a round boss alone: the tool misses everything round it
  const Polygon poly = regularPolygon(0, 0, 5, 24);
  addWalls(boss, poly, 0.0, 4.0);
  addFan(boss, poly, 4.0);
  Scan scan(boss, 2.0, 1.0, {1.0});
  const BBox box = boxOf(-8.1, -8.2, 7.9, 7.8);
  ASSERT_EQ(SBuffReset(0, scan.proj.get(), 0.4, &box, scan.buffer), ST_OK);
  FillRecord record;
  ASSERT_EQ(SBuffFillByProjection(scan.proj.get(), scan.buffer, recordPredicate, &record, recordEmitter, &record),
            ST_OK);
  EXPECT_GT(record.emitted, 0);
  for (const ProjPoint &n : record.nodes)
    if (!(n.flags & PROJ_POINT_CONTACT)) {
      EXPECT_EQ(n.tip.z, 0.0);
    }
  // Checks one family of rings: along a row the column index and X may not decrease, along a
  // column the row index and Y may not. Equal neighbours are allowed because one edge can emit
  // several points. The last check ties each record to the ring it was found in.
  auto ordered = [&](PtrArray *rings, int count, bool rows) {
    for (int line = 0; line < count; ++line) {
      const auto records = testsupport::recordsOf(static_cast<Ring *>(rings->data[line]));
      for (size_t k = 1; k < records.size(); ++k) {
        int c0, r0, c1, r1;
        SBuffGetPointIndices(&records[k - 1], &c0, &r0);
        SBuffGetPointIndices(&records[k], &c1, &r1);
        EXPECT_LE(rows ? c0 : r0, rows ? c1 : r1);
        EXPECT_LE(rows ? records[k - 1].x : records[k - 1].y, rows ? records[k].x : records[k].y);
        EXPECT_EQ(rows ? r1 : c1, line);
      }
    }
  };
  ordered(scan.buffer->rowRings, scan.buffer->rows, true);
  ordered(scan.buffer->columnRings, scan.buffer->columns, false);

  // The single column still crosses the boss's reach. The ball of radius 1 touches the boss up to
  // about 6 from the axis, so a column at x = -5.1 gains and loses contact near y = -3.2 and y =
  // 3.2, which gives its ring points.
  const BBox narrow = boxOf(-5.1, -8, -4.95, 8);   // X extent below half a step: one column
  ASSERT_EQ(SBuffReset(0, scan.proj.get(), 0.4, &narrow, scan.buffer), ST_OK);
  EXPECT_EQ(scan.buffer->columns, 1);
  FillRecord none;
  ASSERT_EQ(SBuffFillByProjection(scan.proj.get(), scan.buffer, recordPredicate, &none, recordEmitter, &none), ST_OK);
  EXPECT_GT(none.emitted, 0);
  for (int j = 0; j < scan.buffer->rows; ++j) EXPECT_EQ(ringCount(static_cast<Ring *>(scan.buffer->rowRings->data[j])), 0);
  EXPECT_GT(ringCount(static_cast<Ring *>(scan.buffer->columnRings->data[0])), 0);
}

TEST(TAHScanLevelSections, RefusesStepsThatCannotBeScannedAndEndsOnEmptyBoxes) {
  Scan scan(roundBoss(10, 10, 32), 6.0, 0.0, {5.0});
  const BBox box = boxOf(-15, -15, 15, 15);
  // NaN and infinity need their own cases: every ordered comparison with NaN is false, so a test
  // for step <= 0 alone would let it through, and infinity is a positive number.
  for (double step : {0.0, -0.5, std::nan(""), double(INFINITY)}) {
    SCOPED_TRACE(step);
    EXPECT_EQ(scan.run(step, box), ST_BAD_ARGS);
  }
  EXPECT_EQ(scan.run(0.3, boxOf(1, 1, -1, -1)), ST_BAD_ARGS);
  // A box of no size: the one-hundredth rule gives a zero step; the tolerance takes its place.
  EXPECT_EQ(scan.run(0.3, boxOf(20, 20, 20, 20)), ST_OK);
  EXPECT_EQ(scan.records()[0]->loops, nullptr);
  // A missing projection object or buffer is reported as ST_NULL_REF, distinct from the
  // ST_BAD_ARGS given above for values that are present but unusable.
  EXPECT_EQ(TAHScanLevelSections(0.3, 1.0, &box, nullptr, scan.buffer, &scan.data, scan.levels), ST_NULL_REF);
  EXPECT_EQ(TAHScanLevelSections(0.3, 1.0, &box, scan.proj.get(), nullptr, &scan.data, scan.levels), ST_NULL_REF);
}

ProjPoint node(bool contact, double z) {
  ProjPoint p{};
  p.flags = contact ? PROJ_POINT_CONTACT : 0;
  p.tip.z = z;
  return p;
}

TEST(TAHScanLevelBetween, ReportsALevelBetweenTwoNodes) {
  BsList levels = nullptr;
  for (double z : {5.0, 2.0}) {
    auto *record = bslistNewRecord<PassRecord>();
    record->z = z;
    bslistAppend(record, &levels);
  }
  LevelScanData data{1, levels};
  // The rows fit one rule: a level separates two nodes when one is above it and the other is not,
  // with a node off the part counting as below every level. So 2 and 4 are separated by level 2,
  // as a node exactly on a level is not above it, while 2 and 2 are not.
  const struct {
    const char *name;
    ProjPoint a, b;
    int boundary;
  } cases[] = {
      {"off the part next to a node above a level", node(false, 0), node(true, 3), 1},
      {"on the part above a level next to off", node(true, 2.5), node(false, 0), 1},
      {"off the part next to a node below every level", node(false, 0), node(true, 1), 0},
      {"both off the part", node(false, 0), node(false, 0), 0},
      {"a level between", node(true, 1), node(true, 3), 1},
      {"no level between", node(true, 2.5), node(true, 4), 0},
      {"both on a level", node(true, 2), node(true, 2), 0},
      {"one on a level", node(true, 2), node(true, 4), 1},
  };
  // The call takes pointers to non-const nodes and the table is const, hence the copies. Only zero
  // against non-zero is compared, so the exact value returned for a boundary does not matter.
  for (const auto &c : cases) {
    ProjPoint a = c.a, b = c.b;
    EXPECT_EQ(TAHScanLevelBetween(&a, &b, &data) != 0, c.boundary != 0) << c.name;
  }
  taftraceFreePassList(&levels);
}

TEST(TAHScanEmitBoundary, RenamesASharedNodeAndPutsMissesBelowTheLowestLevel) {
  BsList levels = nullptr;
  for (double z : {5.0, 2.0}) {
    auto *record = bslistNewRecord<PassRecord>();
    record->z = z;
    bslistAppend(record, &levels);
  }
  LevelScanData data{2, levels};
  ElemArray *positions = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(ProjPoint), 8, 8, &positions), ST_OK);
  ProjPoint a = node(true, 3), b = node(false, 0);
  a.query = a.tip = Point3{1, 0, 3};
  a.contact = Point3{1.5, 0, 2};
  b.query = Point3{2, 0, 0};
  ASSERT_EQ(arrayAppendElem(&a, positions), ST_OK);
  ASSERT_EQ(arrayAppendElem(&b, positions), ST_OK);
  Trace *ring = nullptr;
  ASSERT_EQ(ringCreate(sizeof(TracePoint), &ring), ST_OK);
  // The first edge runs from a contact node to a miss and stores both. The second starts on that
  // same miss, so its first position must reuse the stored record: two edges with two positions
  // each leave three records, not four.
  ASSERT_EQ(TAHScanEmitBoundary(0, 4, positions, &data, ring), ST_OK);
  // The next edge starts on the node where the last one ended.
  ProjPoint c = node(true, 6);
  c.query = c.tip = c.contact = Point3{3, 0, 6};
  ASSERT_EQ(arrayTruncateElem(positions, 0), ST_OK);
  ASSERT_EQ(arrayAppendElem(&b, positions), ST_OK);
  ASSERT_EQ(arrayAppendElem(&c, positions), ST_OK);
  ASSERT_EQ(TAHScanEmitBoundary(1, 4, positions, &data, ring), ST_OK);
  const auto records = testsupport::recordsOf(ring);
  ASSERT_EQ(records.size(), 3u);
  // The miss carried Z 0, but its record gets a height derived from the levels: 2 - 1 = 1. This
  // keeps it below every level whatever Z the node held.
  EXPECT_EQ(records[1].z, 1.0);   // lowest level 2, less one
  EXPECT_EQ(records[1].contact1.z, 1.0);
  EXPECT_EQ(records[0].contact1.x, 1.5);
  int column = 0, row = 0;
  SBuffGetPointIndices(&records[1], &column, &row);
  EXPECT_EQ(column, 1);   // renamed to the second edge
  EXPECT_EQ(row, 4);
  // The 2 comes from the first field of data, which ends up as the flags of each emitted point.
  for (const TracePoint &p : records) EXPECT_EQ(p.flags, 2);
  ringFree(&ring);
  arrayFree(positions);
  taftraceFreePassList(&levels);
}

TEST(TAHScanSplitSelfIntersecting, SplitsAtTheCrossingAndDropsSmallLoops) {
  using testsupport::OwnedList;
  // A bow-tie: lobes of area 2/3 and 8/3 meeting at (4/3, 2/3).
  const std::vector<testsupport::P> bowTie = {{0, 0}, {4, 2}, {4, 0}, {0, 1}, {0, 0}};
  // The lines y = x / 2 and y = 1 - x / 4 meet at x = 4/3. The left lobe has base 1 and height
  // 4/3, so area 2/3; the right one has base 2 and height 8/3, so area 8/3. A limit of 1.0 lies
  // between them and drops only the left lobe.
  const struct {
    const char *name;
    double areaLimit;
    std::vector<double> areas;
  } cases[] = {{"both lobes kept", 0.1, {2.0 / 3.0, 8.0 / 3.0}}, {"small lobe dropped", 1.0, {8.0 / 3.0}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedList list({bowTie});
    int split = 0;
    ASSERT_EQ(TAHScanSplitSelfIntersecting(0.01, c.areaLimit, &list.list, &split), ST_OK);
    EXPECT_EQ(split, 1);
    std::vector<double> areas;
    for (Trace *t : tracesOf(list.list)) {
      int found = 1;
      ASSERT_EQ(TAHScanSelfIntersects(t, &found), ST_OK);
      EXPECT_EQ(found, 0);
      EXPECT_EQ(traceIsClosedXY(t), 1);
      // The two lobes of a bow-tie run in opposite senses, so their signed areas differ in sign
      // and only the size is compared. The sort below then makes the check independent of the
      // order in which the lobes are returned.
      areas.push_back(std::fabs(testsupport::areaOf(t)));
    }
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(areas.size(), c.areas.size());
    for (size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(areas[i], c.areas[i], 1e-9);
  }
  OwnedList square({testsupport::rectOf(0, 0, 1, 1)});
  int split = 1;
  ASSERT_EQ(TAHScanSplitSelfIntersecting(0.01, 0.01, &square.list, &split), ST_OK);
  EXPECT_EQ(split, 0);
  EXPECT_EQ(bslistCount(square.list), 1);
  EXPECT_EQ(TAHScanSplitSelfIntersecting(0.01, 0.01, nullptr, &split), ST_BAD_ARGS);
}

TEST(TAHScanSelfIntersects, FindsCrossingsOfSegmentsThatAreNotNeighbours) {
  // Segments that share a vertex do not count, including the first and last of a closed loop, so
  // the square gives 0. In the open curl the last segment, down x = 1 from 1 to -1, crosses the
  // first at (1, 0).
  const struct {
    const char *name;
    std::vector<testsupport::P> points;
    int found;
  } cases[] = {
      {"square", testsupport::rectOf(0, 0, 2, 2), 0},
      {"bow-tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}, 1},
      {"open zigzag", {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, 0},
      {"open curl", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, -1}}, 1},
      {"two points", {{0, 0}, {1, 0}}, 0},
  };
  for (const auto &c : cases) {
    testsupport::OwnedTrace t(c.points);
    int found = -1;
    ASSERT_EQ(TAHScanSelfIntersects(t.t, &found), ST_OK);
    EXPECT_EQ(found, c.found) << c.name;
  }
}

TEST(TAHScanSnapOpenEnds, MovesOpenEndsOntoNearbySectionsOnly) {
  using testsupport::OwnedList;
  // The first trace ends at (2, 0.1), 0.1 from the start of the second and so within the limit of
  // 0.15, and must move to (2, 0). The third starts only 0.05 from the line y = 2 of the second,
  // so nothing but its being closed keeps it in place.
  OwnedList list({{{0, 0}, {1, 0}, {2, 0.1}},
                  {{2, 0}, {2, 2}, {4, 2}},
                  {{2.05, 2.05}, {3, 3}, {2.1, 2.1}, {2.05, 2.05}}});   // closed: stays
  ASSERT_EQ(TAHScanSnapOpenEnds(0.15, list.list), ST_OK);
  const auto traces = tracesOf(list.list);
  ASSERT_EQ(traces.size(), 3u);
  EXPECT_EQ(pointsOf(traces[0]).back(), (testsupport::P{2, 0}));
  EXPECT_EQ(pointsOf(traces[0]).front(), (testsupport::P{0, 0}));   // nothing near
  EXPECT_EQ(pointsOf(traces[2]).front(), (testsupport::P{2.05, 2.05}));
  EXPECT_EQ(TAHScanSnapOpenEnds(0.15, nullptr), ST_BAD_ARGS);
}

}  // namespace

namespace {

// Collector of the line fill: a boundary point where the contact begins or ends along the line.
struct LineCollector {
  SegmentProjector *projector;
};
// Reads the projected line from the projector's output and adds a point wherever contact changes
// between neighbours. For contact off, on, on, off it adds the second and third points. Fewer than
// two output points add nothing.
int collectContactEnds(void *data, ElemArray *points) {
  const ElemArray *out = static_cast<LineCollector *>(data)->projector->output;
  const auto *p = static_cast<const ProjPoint *>(out->data);
  for (int k = 1; k < out->count; ++k) {
    const bool before = p[k - 1].flags & PROJ_POINT_CONTACT, now = p[k].flags & PROJ_POINT_CONTACT;
    if (before == now) continue;
    // Of the two neighbours the one with contact is kept, since its tip height comes from touching
    // the part.
    const ProjPoint &hit = now ? p[k] : p[k - 1];
    TracePoint point{};
    point.x = hit.query.x;
    point.y = hit.query.y;
    point.z = hit.tip.z;
    if (int st = arrayAppendElem(&point, points); st != ST_OK) return st;
  }
  return ST_OK;
}

TEST(SBuffFillByLines, KeepsTheCollectedPointsOnTheirGridLinesWithTheirEdges) {
  std::vector<Triangle3> boss;
  const Polygon poly = regularPolygon(0, 0, 5, 48);
  addWalls(boss, poly, 0.0, 4.0);
  addFan(boss, poly, 4.0);
  Scan scan(boss, 2.0, 0.0, {1.0});
  const BBox box = boxOf(-8.1, -8.2, 7.9, 7.8);
  const double step = 0.4;
  ASSERT_EQ(SBuffReset(0, scan.proj.get(), step, &box, scan.buffer), ST_OK);
  Probe probe(scan.proj.get());
  ElemArray *points = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(TracePoint), 16, 16, &points), ST_OK);
  LineCollector collector{probe.p};
  ASSERT_EQ(SBuffFillByLines(probe.p, points, scan.buffer, collectContactEnds, &collector), ST_OK);
  int total = 0;
  auto check = [&](PtrArray *rings, int count, bool rows) {
    for (int line = 0; line < count; ++line)
      for (const TracePoint &p : testsupport::recordsOf(static_cast<Ring *>(rings->data[line]))) {
        ++total;
        int c = 0, r = 0;
        SBuffGetPointIndices(&p, &c, &r);
        EXPECT_EQ(rows ? r : c, line);
        // The index along the line is the cell the point falls in, rounded down. A row point at x
        // = -5.9 gives (-5.9 + 8.1) / 0.4 = 5.5, so it belongs to the edge that starts at column
        // 5.
        EXPECT_EQ(rows ? c : r, int(rows ? (p.x - box.minX) / step : (p.y - box.minY) / step));
        EXPECT_NEAR(rows ? p.y : p.x, (rows ? box.minY : box.minX) + line * step, 1e-9);
        EXPECT_NEAR(polygonDistance(poly, p.x, p.y, nullptr), 1.0, 2 * kTol) << p.x << ", " << p.y;
      }
  };
  check(scan.buffer->rowRings, scan.buffer->rows, true);
  check(scan.buffer->columnRings, scan.buffer->columns, false);
  // The loops above pass on empty rings, so a minimum is needed. The contact area is about 12
  // across, or some 30 rows and 30 columns at step 0.4 with two ends each, which puts the expected
  // total near 120 and well above this floor.
  EXPECT_GT(total, 40);
  EXPECT_EQ(SBuffFillByLines(probe.p, nullptr, scan.buffer, collectContactEnds, &collector), ST_BAD_ARGS);
  arrayFree(points);
}

}  // namespace
