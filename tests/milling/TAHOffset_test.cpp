/*
 * Checks the circle points and the entry ramps that lead a milling tool down to the start of a
 * pass. The linear, helix and path ramps are first built one at a time inside small square
 * regions, with expected points worked out by hand. TAHOffsetAddRampEntries is then run on whole
 * regions, where it puts at most one ramp in front of a group's passes and falls back to a path
 * ramp when the requested kind does not fit. Ramp points run from the top down and end at the pass
 * start at height 0. A ramp that cannot be built is reported as ST_OK with a null trace, so the
 * tests check status and pointer separately.
 */
#include "milling/TAHOffset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bslist.h"
#include "core/status.h"
#include "support/alloc_limit.h"
#include "support/region_shape.h"
#include "support/trace_build.h"
#include "trace/trace_distance.h"
#include "trace/trace_measure.h"

using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::traceOf;

namespace {

constexpr double kPi = 3.14159265358979323846;
const double kTenDegrees = 10.0 * kPi / 180.0;

std::vector<P> square(double x0, double y0, double x1, double y1, bool clockwise = false) {
  // Islands are passed in clockwise and boundaries counter-clockwise; both close by repeating the
  // first point.
  if (clockwise) return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// A region of a boundary and islands with pass groups; the fixture owns all of it.
struct Region : testsupport::OwnedRegion {
  using OwnedRegion::OwnedRegion;
  TraceGroup *addGroup(const std::vector<std::vector<P>> &passes, int32_t code = 101) {
    auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    // A record linked to itself is a ring of one, the state it needs before it is appended to the
    // region's groups. The zeroed memory leaves its own trace list empty.
    group->next = group->prev = group;
    for (const auto &p : passes) {
      TraceListNode *n = nullptr;
      // EXPECT is used because ASSERT returns without a value, which does not compile in a
      // function that returns a pointer.
      EXPECT_EQ(traceListCreateNode(traceOf(p), &n), ST_OK);
      n->motionType = code;
      bslistAppend(n, &group->traces);
    }
    bslistAppend(group, &node.groups);
    return group;
  }
};

std::vector<TraceListNode *> nodesOf(TraceGroup *group) { return bslistRecords<TraceListNode>(group->traces); }

// Runs towards +x, so ahead of the start is +x, behind it is -x and its left side is +y. The
// obstacles in the ramp tests are placed by these directions.
const std::vector<P> kPass = {{50, 50}, {80, 50}};

}  // namespace

TEST(TAHOffsetCirclePoints, CountClosureAndReuse) {
  ElemArray *points = nullptr;
  const Point3 c{1, 2, 3};
  ASSERT_EQ(TAHOffsetCirclePoints(&c, 1.0, 0.001, &points), ST_OK);
  ASSERT_EQ(points->count, 211);  // floor(4.712... * sqrt(2000)) = 210
  const auto *p = static_cast<const Point3 *>(points->data);
  for (int i = 0; i < points->count; ++i) {
    EXPECT_NEAR(std::hypot(p[i].x - 1, p[i].y - 2), 1.0, 1e-9);
    EXPECT_EQ(p[i].z, 3.0);
  }
  EXPECT_EQ(p[0].x, 2.0);
  EXPECT_EQ(p[0].y, 2.0);
  // The closing point must repeat the first one exactly, not just within rounding, and it is
  // included in the count: 210 steps give 211 points.
  EXPECT_EQ(p[210].x, p[0].x);
  EXPECT_EQ(p[210].y, p[0].y);
  EXPECT_GT(p[1].y, 2.0);  // counter-clockwise
  // A small circle still gets 16 points; the array is emptied and reused.
  ASSERT_EQ(TAHOffsetCirclePoints(&c, 1e-6, 0.001, &points), ST_OK);
  // The same formula gives 4.712 * sqrt(0.002) = 0.21 here, which rounds down to 0, so the count
  // comes from the minimum.
  EXPECT_EQ(points->count, 16);
  EXPECT_EQ(TAHOffsetCirclePoints(&c, 0.0, 0.001, &points), ST_BAD_ARGS);
  arrayFree(points);
}

#ifdef SPINDARA_ALLOC_LIMIT
TEST(TAHOffsetCirclePoints, ReportsMemoryExhaustion) {
  expectUnderAllocationLimit([] {
    // 210,000 points do not fit in the limited allocator.
    ElemArray *points = nullptr;
    const Point3 c{0, 0, 0};
    const int status = TAHOffsetCirclePoints(&c, 1e6, 0.001, &points);
    arrayFree(points);
    return status == ST_NO_MEMORY ? 0 : 1;
  });
}
#endif

TEST(TAHOffsetLinearRamp, LegsClimbToTheTopAndEndAtThePassStart) {
  Region region(square(0, 0, 100, 100));
  OwnedTrace pass(kPass);
  Trace *ramp = nullptr;
  ASSERT_EQ(TAHOffsetLinearRamp(&region.node, 2.0, pass.t, 2.0, 5.0, kTenDegrees, &ramp), ST_OK);
  OwnedTrace owned(ramp);
  // Each full leg covers 5 in XY and rises 5 * sin(10 degrees), not 5 * tan.
  const double h = 5.0 * std::sin(kTenDegrees);  // 0.868
  // Two full legs climb 1.736, which leaves 0.264 of the depth of 2. The top leg is shortened in
  // proportion, 0.264 * 5 / 0.868 = 1.52, so the ramp starts at x = 51.52.
  const double last = (2.0 - 2 * h) * 5.0 / h;
  testsupport::expectPoints(ramp, {{50 + last, 50, 2.0}, {50, 50, 2 * h}, {55, 50, h}, {50, 50, 0}}, 1e-9);
}

TEST(TAHOffsetLinearRamp, RampsThatDoNotFit) {
  OwnedTrace pass(kPass);
  // From the start at x = 50 a leg reaches 55 ahead or 45 behind. The first square covers x from
  // 52 to 54 and the second from 46 to 48, so each blocks one direction.
  const std::vector<P> ahead = square(52, 48, 54, 52, true), behind = square(46, 48, 48, 52, true);
  {
    // An island ahead: the ramp runs backwards along the tangent.
    Region region(square(0, 0, 100, 100), {ahead});
    Trace *ramp = nullptr;
    ASSERT_EQ(TAHOffsetLinearRamp(&region.node, 10.0, pass.t, 2.0, 5.0, kTenDegrees, &ramp), ST_OK);
    OwnedTrace owned(ramp);
    ASSERT_NE(ramp, nullptr);
    const auto pts = pointsOf(ramp);
    // The last point is the pass start, so the one before it is the far end of the lowest leg: 50
    // - 5 = 45.
    EXPECT_NEAR(pts[pts.size() - 2].x, 45.0, 1e-9);
  }
  {
    Region region(square(0, 0, 100, 100), {ahead, behind});
    // Starts out non-null so that the null check below proves the function cleared the output
    // itself.
    Trace *ramp = pass.t;
    ASSERT_EQ(TAHOffsetLinearRamp(&region.node, 10.0, pass.t, 2.0, 5.0, kTenDegrees, &ramp), ST_OK);
    EXPECT_EQ(ramp, nullptr);
  }
  {
    // Too close to the boundary on both sides, and a rise per leg above the depth.
    Region tight(square(47, 40, 53, 60));
    Region wide(square(0, 0, 100, 100));
    Trace *ramp = pass.t;
    // Both leg ends, x = 45 and x = 55, lie outside the region's 47 to 53.
    ASSERT_EQ(TAHOffsetLinearRamp(&tight.node, 10.0, pass.t, 2.0, 5.0, kTenDegrees, &ramp), ST_OK);
    EXPECT_EQ(ramp, nullptr);
    // One leg would rise 0.868, more than the depth of 0.5.
    ASSERT_EQ(TAHOffsetLinearRamp(&wide.node, 10.0, pass.t, 0.5, 5.0, kTenDegrees, &ramp), ST_OK);
    EXPECT_EQ(ramp, nullptr);
  }
  Trace *ramp = nullptr;
  EXPECT_EQ(TAHOffsetLinearRamp(nullptr, 10.0, nullptr, 2.0, 5.0, kTenDegrees, &ramp), ST_BAD_ARGS);
}

// The helix has radius 2 and touches the pass start, so its centre lies 2 to the left (y = 52) or
// to the right (y = 48). The left circle spans y from 50 to 54 and meets the island at 53 to 55;
// the right one spans 46 to 50 and meets the island at 45 to 47. The left side is preferred when
// both are free.
TEST(TAHOffsetHelixRamp, HelixBesideThePassStartOnTheSideThatFits) {
  struct Case {
    const char *name;
    std::vector<std::vector<P>> islands;
    double centreY;  // 0: no ramp
  } cases[] = {
      {"left side free", {}, 52.0},
      {"island on the left", {square(49, 53, 51, 55, true)}, 48.0},
      {"islands on both sides", {square(49, 53, 51, 55, true), square(49, 45, 51, 47, true)}, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Region region(square(0, 0, 100, 100), c.islands);
    OwnedTrace pass(kPass);
    Trace *ramp = nullptr;
    ASSERT_EQ(TAHOffsetHelixRamp(&region.node, 1.0, pass.t, 3.0, kTenDegrees, 2.0, &ramp), ST_OK);
    OwnedTrace owned(ramp);
    if (c.centreY == 0.0) {
      EXPECT_EQ(ramp, nullptr);
      continue;
    }
    ASSERT_NE(ramp, nullptr);
    const auto pts = pointsOf(ramp);
    for (const P &p : pts) EXPECT_NEAR(std::hypot(p.x - 50, p.y - c.centreY), 2.0, 2e-4);
    EXPECT_NEAR(pts.front().z, 1.0, 1e-9);  // clipped at the top
    EXPECT_NEAR(pts.back().x, 50, 1e-9);
    EXPECT_NEAR(pts.back().y, 50, 1e-9);
    EXPECT_NEAR(pts.back().z, 0, 1e-9);
    // Level stretches are allowed, but the tool must not climb on its way down; the slack only
    // absorbs rounding.
    for (size_t i = 1; i < pts.size(); ++i) EXPECT_LE(pts[i].z, pts[i - 1].z + 1e-12);
  }
  Region region(square(0, 0, 100, 100));
  OwnedTrace pass(kPass);
  Trace *ramp = pass.t;
  // A zero angle can never gain height, and this too is a plain "no ramp" and not an error.
  ASSERT_EQ(TAHOffsetHelixRamp(&region.node, 1.0, pass.t, 3.0, 0.0, 2.0, &ramp), ST_OK);
  EXPECT_EQ(ramp, nullptr);
}

TEST(TAHOffsetPathRamp, RampAlongTheLoop) {
  Region region(square(0, 0, 100, 100));
  OwnedTrace loop(square(40, 40, 60, 60));
  Trace *ramp = nullptr;
  const double angle = kTenDegrees;
  ASSERT_EQ(TAHOffsetPathRamp(&region.node, 100.0, 1.0, loop.t, 30.0, angle, &ramp), ST_OK);
  OwnedTrace owned(ramp);
  // Against the loop's direction from (40, 40): up the left side, then along the top.
  const double run = 30.0 * std::cos(angle);
  testsupport::expectPoints(ramp,
                            {{40 + (run - 20), 60, 30.0 * std::sin(angle)},
                             {40, 60, 20 * std::tan(angle)},
                             {40, 40, 0}},
                            1e-9);
}

TEST(TAHOffsetPathRamp, ShortLoopRampsAlongItsOffsetWhenThereIsRoom) {
  Region region(square(0, 0, 100, 100));
  OwnedTrace loop(square(49, 49, 51, 51));
  Trace *ramp = nullptr;
  ASSERT_EQ(TAHOffsetPathRamp(&region.node, 100.0, 1.0, loop.t, 20.0, kTenDegrees, &ramp), ST_OK);
  OwnedTrace owned(ramp);
  ASSERT_NE(ramp, nullptr);
  const auto pts = pointsOf(ramp);
  // The loop's perimeter is 8, shorter than the ramp of 20, so the ramp moves to an offset at
  // distance 1. The last point is left out because it is back on the loop, at the pass start.
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const Point3 at{pts[i].x, pts[i].y, 0};
    double d = 0.0;
    ASSERT_EQ(traceGetClosestPointXY(&at, loop.t, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr), ST_OK);
    EXPECT_NEAR(d, 1.0, 1e-3) << i;
  }
  EXPECT_NEAR(pts.back().x, 49, 1e-9);
  EXPECT_NEAR(pts.back().y, 49, 1e-9);

  // No room for the offset: the ramp stays on the loop.
  Region tight(square(48.5, 48.5, 51.5, 51.5));
  // The region leaves only 0.5 around this loop, less than the offset distance of 1.
  OwnedTrace loop2(square(49, 49, 51, 51));
  Trace *onLoop = nullptr;
  ASSERT_EQ(TAHOffsetPathRamp(&tight.node, 100.0, 1.0, loop2.t, 20.0, kTenDegrees, &onLoop), ST_OK);
  OwnedTrace owned2(onLoop);
  ASSERT_NE(onLoop, nullptr);
  for (const P &p : pointsOf(onLoop)) {
    const Point3 at{p.x, p.y, 0};
    // Starts at a value the check below would reject, so a distance that was not written cannot
    // pass.
    double d = 1.0;
    ASSERT_EQ(traceGetClosestPointXY(&at, loop2.t, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr), ST_OK);
    EXPECT_NEAR(d, 0.0, 1e-9);
  }
  Trace *none = loop2.t;
  EXPECT_EQ(TAHOffsetPathRamp(&tight.node, 100.0, 1.0, nullptr, 20.0, kTenDegrees, &none), ST_BAD_ARGS);
  // The output is cleared even when the arguments are rejected.
  EXPECT_EQ(none, nullptr);
}

TEST(TAHOffsetAddRampEntries, RampsInFrontOfTheFirstPassOfEachGroup) {
  Region region(square(0, 0, 100, 100));
  TraceGroup *g1 = region.addGroup({kPass, {{80, 50}, {80, 60}}});
  TraceGroup *g2 = region.addGroup({{{80, 50}, {80, 20}}});        // goes on where g1's first pass ended
  // A group whose first node has motion type 102 gets no ramp.
  TraceGroup *g3 = region.addGroup({{{20, 20}, {20, 40}}}, 102);   // begins with a link
  TraceGroup *g4 = region.addGroup({{{20, 80}, {40, 80}}});
  ASSERT_EQ(TAHOffsetAddRampEntries(2.0, 1.0, 7, 5.0, kTenDegrees, 2.0, 2.0, &region.node), ST_OK);
  const auto n1 = nodesOf(g1);
  // One ramp plus the two original passes: the second pass gets no ramp of its own.
  ASSERT_EQ(n1.size(), 3u);
  EXPECT_EQ(n1[0]->motionType, 108);
  EXPECT_EQ(pointsOf(n1[0]->trace).back(), (P{50, 50, 0}));
  EXPECT_EQ(nodesOf(g2).size(), 1u);
  EXPECT_EQ(nodesOf(g3).size(), 1u);
  ASSERT_EQ(nodesOf(g4).size(), 2u);
  EXPECT_EQ(nodesOf(g4)[0]->motionType, 108);
}

TEST(TAHOffsetAddRampEntries, FallsBackToThePathRamp) {
  // The rise per leg exceeds the depth, so no linear ramp; the loop is shorter than the ramp, so
  // the ramp runs on its offset and comes back to the pass start, which needs no link.
  Region region(square(0, 0, 100, 100));
  TraceGroup *g = region.addGroup({square(49, 49, 51, 51)});
  // A leg of 50 would rise 8.68 against a depth of 3. The path ramp needs 3 / sin(10 degrees) =
  // 17.3 of length, while the loop has only 8.
  ASSERT_EQ(TAHOffsetAddRampEntries(100.0, 1.0, 7, 50.0, kTenDegrees, 3.0, 2.0, &region.node), ST_OK);
  const auto nodes = nodesOf(g);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0]->motionType, 107);
  const auto ramp = pointsOf(nodes[0]->trace);
  EXPECT_NEAR(ramp.front().z, 3.0, 1e-9);
  testsupport::expectXYZ(ramp.back(), 49, 49, 0);
  // The corner lies at distance 1 on the diagonal, so each coordinate moves out by sqrt(0.5) =
  // 0.707.
  EXPECT_NEAR(ramp[ramp.size() - 2].x, 49 - std::sqrt(0.5), 1e-3);  // the offset's corner

  // Angles whose sine is at most 0.001 give no ramps at all.
  Region flat(square(0, 0, 100, 100));
  TraceGroup *f = flat.addGroup({kPass});
  ASSERT_EQ(TAHOffsetAddRampEntries(2.0, 1.0, 8, 5.0, 0.0009, 2.0, 2.0, &flat.node), ST_OK);
  EXPECT_EQ(nodesOf(f).size(), 1u);
  // A null region is accepted as nothing to do, unlike the null arguments given to the single ramp
  // functions above.
  EXPECT_EQ(TAHOffsetAddRampEntries(2.0, 1.0, 8, 5.0, 0.2, 2.0, 2.0, nullptr), ST_OK);
}

TEST(TAHOffsetAddRampEntries, RampsStayInsideTheRegionAndFallBackInTurn) {
  // A 100 x 60 pocket with two square islands; the ramps are judged against the walls alone.
  testsupport::Shape shape;
  shape.outer = testsupport::flatRectOf(0, 0, 100, 60);
  shape.boxes = {testsupport::flatRectOf(20, 22, 36, 38), testsupport::flatRectOf(60, 22, 76, 38)};
  const std::vector<std::vector<P>> islands = {square(20, 22, 36, 38, true), square(60, 22, 76, 38, true)};
  const struct Case {
    const char *name;
    // 8 asks for a helix (motion type 109) and 7 for a linear ramp (108); 0 goes straight to the
    // path ramp (107), which is also the fallback for the other two.
    int kind;
    double helixRadius, legLength;
    // The obstacles follow from the start point. With radius 7 at (10, 30) the left circle reaches
    // x = -4 and the right one x = 24, inside the island that begins at 20. With legs of 15 from
    // (48, 30) the ends are x = 63 and x = 33, each inside an island.
    std::vector<P> pass;
    int32_t code;
  } cases[] = {
      {"helix blocked by the wall on the left, built on the right", 8, 5, 10, {{5, 20}, {5, 40}}, 109},
      {"helix blocked on both sides: ramp along the pass", 8, 7, 10, {{10, 30}, {10, 50}}, 107},
      {"linear ramp fits ahead", 7, 5, 15, {{40, 5}, {50, 5}}, 108},
      {"linear ramp blocked both ways: ramp along the pass", 7, 5, 15, {{48, 30}, {55, 30}}, 107},
      {"short loop: ramp along its offset", 0, 5, 10, square(45, 45, 48, 48), 107},
      {"loop round an island", 0, 5, 10, square(58, 20, 78, 40, true), 107},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, since the call inserts ramps into the region's groups.
    Region region(square(0, 0, 100, 60), islands);
    TraceGroup *g = region.addGroup({c.pass});
    ASSERT_EQ(TAHOffsetAddRampEntries(3.0, 1.0, c.kind, c.legLength, kTenDegrees, 3.0, c.helixRadius, &region.node),
              ST_OK);
    const auto nodes = nodesOf(g);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->motionType, c.code);
    const auto ramp = pointsOf(nodes[0]->trace);
    ASSERT_GE(ramp.size(), 2u);
    EXPECT_NEAR(ramp.front().z, 3.0, 1e-9);
    testsupport::expectXYZ(ramp.back(), c.pass[0].x, c.pass[0].y, 0.0, 1e-9);
    for (size_t i = 0; i + 1 < ramp.size(); ++i) {
      EXPECT_LE(ramp[i + 1].z, ramp[i].z + 1e-12);
      // Samples along each segment, because both ends can lie inside the region while the line
      // between them cuts an island's corner.
      for (int k = 0; k <= 20; ++k) {
        const double x = ramp[i].x + (ramp[i + 1].x - ramp[i].x) * k / 20.0;
        const double y = ramp[i].y + (ramp[i + 1].y - ramp[i].y) * k / 20.0;
        EXPECT_TRUE(shape.inMaterial(x, y) || shape.wallDistance(x, y) <= 1e-6) << i << ": " << x << ", " << y;
      }
    }
  }
}
