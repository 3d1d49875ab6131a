/*
 * Checks on small hand-computed shapes how the areas a tool leaves uncut are found and then
 * machined. Between them the tests cover a chain: loops are cleaned, cut by islands and offset,
 * what is left becomes a rest pass stored on a region or island, and rest passes are spliced into
 * a cutting pass as detours, followed by lead-ins, compensation marks and entry loops. Inputs are
 * built as Node records or as owned traces and lists that free themselves at scope end. Several
 * calls take over their input, and a pointer set to null afterwards is how the tests see that. The
 * tolerances are shared state, so the fixture resets them around each test.
 */
#include "trace/TraceUncut_rest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "trace/trace_distance.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"
#include "support/trace_build.h"

namespace {

using testsupport::areaOf;
using testsupport::orientationOf;
using testsupport::OwnedList;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::rectOf;
using testsupport::reversedOf;
using testsupport::traceOf;
using testsupport::tracesOf;

// Flags a point that an arc passes through rather than an end point: {5,0}, {0,5,0,A}, {-5,0} is
// the half circle over (0,5).
constexpr int A = TRACE_POINT_ARC;

// The vector holds pointers only; the nodes still belong to the list, so they must not be used
// after it is freed.
std::vector<TraceListNode *> nodesOf(TraceList list) { return bslistRecords<TraceListNode>(list); }

// A nest node over a trace it owns; frees its rest passes and groups with it.
struct Node {
  TraceNest *n;
  explicit Node(Trace *t) {
    // Zeroed memory leaves every list and link of the record null, so a test fills in just what it
    // needs. The record then becomes a ring of one, ready to be linked into a list.
    n = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
    n->next = n->prev = n;
    n->trace = t;
  }
  explicit Node(const std::vector<P> &points) : Node(traceOf(points)) {}
  // Children and subTree are not visited here: those records belong to their own Node and would
  // otherwise be freed twice.
  ~Node() {
    traceFreeList(&n->restLoops);
    // Rest passes attached to a trace are reached through the group's nodes, so they must be
    // released before the group list is freed.
    for (TraceGroup *g : bslistRecords<TraceGroup>(n->groups))
      for (TraceListNode *x : nodesOf(g->traces)) TraceUncutReleaseRestPasses(x->trace);
    traceFreeNestList(&n->groups);
    traceFreeList(&n->traces);
    ringFree(&n->trace);
    std::free(n);
  }
  // Makes `child` a child of this node (the child keeps its own record).
  void adopt(Node &child) { bslistAppend(child.n, &n->children); }
  // A copy would hold the same record and free it a second time.
  Node(const Node &) = delete;
  Node &operator=(const Node &) = delete;
};

class TraceUncutRestTest : public ::testing::Test {
protected:
  // Some tests change tolerance 7 and leave it changed. Resetting both before and after keeps that
  // from reaching the next test, whatever order they run in.
  void SetUp() override { bsInitTolerances(0); }
  void TearDown() override { bsInitTolerances(0); }
};

// ---- Enclosing circle and rest passes

TEST_F(TraceUncutRestTest, EnclosingCircleHoldsEveryPoint) {
  struct Case {
    const char *what;
    std::vector<P> loop;
    double cx, cy, r;
  };
  const Case cases[] = {
      // The y pair (0,0)-(4,2) lies farther apart than the x pair; its circle holds every point.
      {"rectangle", {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, 2, 1, std::sqrt(5.0)},
      // The x pair gives centre (2,0) radius 2; (2,3) at 3 widens it to 2.5 and draws the centre
      // to (2, 0.5), where the circle just reaches the point.
      {"apex widens it", {{0, 0}, {4, 0}, {2, 3}, {0, 0}}, 2, 0.5, 2.5},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    OwnedTrace t(k.loop);
    double r = 0;
    // Starts away from zero so that the check on c.z proves the call wrote it.
    Point3 c{9, 9, 9};
    ASSERT_EQ(TraceUncutEnclosingCircle(t.t, &r, &c), ST_OK);
    EXPECT_NEAR(c.x, k.cx, 1e-12);
    EXPECT_NEAR(c.y, k.cy, 1e-12);
    EXPECT_NEAR(r, k.r, 1e-12);
    EXPECT_EQ(c.z, 0.0);
    // Tests the defining property on the points themselves, independently of the expected centre
    // and radius.
    for (const P &p : pointsOf(t.t)) EXPECT_LE(std::hypot(p.x - c.x, p.y - c.y), r + 1e-12);
  }
}

TEST_F(TraceUncutRestTest, EnclosingCircleErrors) {
  double r = 7;
  Point3 c{1, 2, 3};
  OwnedTrace two({{0, 0}, {5, 5}});
  EXPECT_EQ(TraceUncutEnclosingCircle(two.t, &r, &c), ST_OK);   // outputs left alone
  EXPECT_EQ(r, 7);
  EXPECT_EQ(c.x, 1);
  // Closed loops in these tests repeat their first point at the end; this one stops at (5,5) and
  // counts as open. The two-point trace above is not closed either, yet gives ST_OK, so the point
  // count is judged before closure.
  OwnedTrace open({{0, 0}, {5, 0}, {5, 5}});
  EXPECT_EQ(TraceUncutEnclosingCircle(open.t, &r, &c), ST_OPEN_LOOPS);
  EXPECT_EQ(TraceUncutEnclosingCircle(nullptr, &r, &c), ST_NULL_REF);
}

TEST_F(TraceUncutRestTest, RestPassIsTheLoopAPointOrNothingByTheEnclosingRadius) {
  // A 2 x 2 square at z 3: its enclosing circle has centre (11,11) and radius sqrt(2), about
  // 1.414. The calls below pass a radius equal to that, then just above and just below it, to pin
  // down the three outcomes.
  const std::vector<P> loop = rectOf(10, 10, 12, 12, 3.0);
  double r = 0;
  Point3 c{};
  {
    OwnedTrace t(loop);
    ASSERT_EQ(TraceUncutEnclosingCircle(t.t, &r, &c), ST_OK);
  }
  {
    Node region(rectOf(0, 0, 30, 30));
    Trace *t = traceOf(loop);
    ASSERT_EQ(TraceUncutAddRestPass(0, r, &t, region.n), ST_OK);   // equal: nothing
    EXPECT_EQ(region.n->restLoops, nullptr);
    // The caller keeps the loop when nothing or only a point is added, so the same t can be used
    // for the next call. Once the loop itself becomes the rest pass, the region owns it and t is
    // set to null.
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(TraceUncutAddRestPass(0, r + 1e-9, &t, region.n), ST_OK);   // fits: one point
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(TraceUncutAddRestPass(0, r - 1e-9, &t, region.n), ST_OK);   // larger: the loop itself
    EXPECT_EQ(t, nullptr);
    const auto rest = nodesOf(region.n->restLoops);
    ASSERT_EQ(rest.size(), 2u);
    for (TraceListNode *n : rest) EXPECT_EQ(n->motionType, TRACE_UNCUT_REST_PASS);
    // Rest passes are appended, so the point from the second call comes first. It sits at the
    // circle's centre but takes its height from the loop, 3.0.
    testsupport::expectPoints(rest[0]->trace, {{c.x, c.y, 3.0}});
    EXPECT_EQ(pointsOf(rest[1]->trace), loop);
  }
}

TEST_F(TraceUncutRestTest, RestLoopOfFewerThanThreePointsIsSkipped) {
  Node region(rectOf(0, 0, 30, 30));
  for (const std::vector<P> &pts : {std::vector<P>{{5, 5}}, std::vector<P>{{5, 5}, {6, 5}}}) {
    Trace *t = traceOf(pts);
    EXPECT_EQ(TraceUncutAddRestPass(0, 1.0, &t, region.n), ST_OK);
    // A skipped trace is not taken over, although the status is ST_OK, so it has to be freed here.
    EXPECT_NE(t, nullptr);
    ringFree(&t);
  }
  EXPECT_EQ(region.n->restLoops, nullptr);
  Trace *t = traceOf(rectOf(1, 1, 2, 2));
  EXPECT_EQ(TraceUncutAddRestPass(0, 1.0, &t, nullptr), ST_NULL_REF);
  ringFree(&t);
}

TEST_F(TraceUncutRestTest, NearestIslandTakesTheRestPass) {
  Node region(rectOf(0, 0, 40, 40));
  Node near(reversedOf(rectOf(20, 20, 25, 25)));
  Node far(reversedOf(rectOf(2, 30, 5, 35)));
  // The far island is linked first, so the near one cannot win the first loop merely by its place
  // in the list.
  region.adopt(far);
  region.adopt(near);
  // Corner (26,26) is about 1.4 from the near island and 21 from the far one. The enclosing
  // radius, about 2.8, exceeds 0.5, so the loop itself moves to the island and is not freed here.
  Trace *loop = traceOf(rectOf(26, 26, 30, 30));
  ASSERT_EQ(TraceUncutAddRestPass(1, 0.5, &loop, region.n), ST_OK);
  // This square is 2 below the far island and about 16 from the near one. Its enclosing radius,
  // about 0.71, is under 5, so only its centre is stored and the trace stays with the test.
  Trace *point = traceOf(rectOf(3, 27, 4, 28));
  ASSERT_EQ(TraceUncutAddRestPass(1, 5.0, &point, region.n), ST_OK);
  ringFree(&point);
  EXPECT_EQ(region.n->restLoops, nullptr);
  EXPECT_EQ(nodesOf(near.n->restLoops).size(), 1u);
  ASSERT_EQ(nodesOf(far.n->restLoops).size(), 1u);
  EXPECT_EQ(pointsOf(nodesOf(far.n->restLoops)[0]->trace).size(), 1u);
  // Locals are destroyed in reverse order, islands before region; clearing the pointer keeps
  // region from referring to freed records.
  region.n->children = nullptr;
}

// ---- Region offsets and loop cleaning

TEST_F(TraceUncutRestTest, ClassifyLoop) {
  OwnedList list({rectOf(10, 10, 20, 20)});
  int relation = -1;
  // The codes describe the loop relative to the list: 0 when it lies inside a listed loop, 1 when
  // it encloses one, 2 when the two are apart. Against the square from 10 to 20, the loop from 12
  // to 14 therefore gives 0.
  OwnedTrace inside(rectOf(12, 12, 14, 14)), around(rectOf(0, 0, 30, 30)), apart(rectOf(40, 0, 50, 10));
  ASSERT_EQ(TraceUncutClassifyLoop(inside.t, list.list, &relation), ST_OK);
  EXPECT_EQ(relation, 0);
  ASSERT_EQ(TraceUncutClassifyLoop(around.t, list.list, &relation), ST_OK);
  EXPECT_EQ(relation, 1);
  ASSERT_EQ(TraceUncutClassifyLoop(apart.t, list.list, &relation), ST_OK);
  EXPECT_EQ(relation, 2);
}

TEST_F(TraceUncutRestTest, CleanLoopsChainsPiecesAndKeepsOneOrientation) {
  // The four edges of a 10 x 10 square as separate two-point traces; they form a loop only once
  // their ends have been joined.
  const std::vector<std::vector<P>> ccwPieces = {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}},
                                                 {{0, 10}, {0, 0}}};
  // With keep 1 counterclockwise loops survive, with keep 0 clockwise ones; the rest are dropped
  // without an error. Reverse is applied to a loop that was kept: {0, 1, clockwise} passes the
  // filter as clockwise and comes out with orientation 1.
  for (const auto &[keep, reverse, cw, kept, expectOrientation] :
       {std::tuple{1, 0, false, true, 1}, std::tuple{0, 0, false, false, 0}, std::tuple{0, 1, true, true, 1},
        std::tuple{0, 0, true, true, -1}, std::tuple{1, 0, true, false, 0}}) {
    SCOPED_TRACE(testing::Message() << keep << reverse << cw);
    std::vector<std::vector<P>> pieces = ccwPieces;
    if (cw) {
      pieces.clear();
      // Both the order of the pieces and the direction of each are reversed, so they still run end
      // to start, now clockwise.
      for (auto it = ccwPieces.rbegin(); it != ccwPieces.rend(); ++it) pieces.push_back(reversedOf(*it));
    }
    TraceList list = testsupport::listOf(pieces);
    OwnedList out;
    ASSERT_EQ(TraceUncutCleanLoops(keep, reverse, nullptr, &list, &out.list), ST_OK);
    // The input list is used up whether or not a loop is kept, so there is nothing left to free.
    EXPECT_EQ(list, nullptr);
    ASSERT_EQ(nodesOf(out.list).size(), kept ? 1u : 0u);
    if (kept) {
      EXPECT_EQ(orientationOf(out.trace()), expectOrientation);
      EXPECT_NEAR(std::fabs(areaOf(out.trace())), 100.0, 1e-9);
    }
  }
  OwnedList out;
  EXPECT_EQ(TraceUncutCleanLoops(1, 0, nullptr, nullptr, &out.list), ST_NULL_REF);
}

TEST_F(TraceUncutRestTest, IslandCrossingTheLoopIsCutAway) {
  OwnedTrace loop(rectOf(0, 0, 10, 10));
  OwnedList islands({reversedOf(rectOf(8, 8, 12, 12))});
  OwnedList out;
  ASSERT_EQ(TraceUncutSubtractIslands(1, nullptr, loop.t, islands.list, &out.list), ST_OK);
  ASSERT_EQ(nodesOf(out.list).size(), 1u);
  // The island overlaps the loop only from 8 to 10 in x and y, so 2 x 2 = 4 is taken from 100.
  EXPECT_NEAR(areaOf(out.trace()), 96.0, 1e-6);
  EXPECT_EQ(orientationOf(out.trace()), 1);
  EXPECT_EQ(TraceUncutSubtractIslands(1, nullptr, nullptr, islands.list, &out.list), ST_NULL_REF);
}

TEST_F(TraceUncutRestTest, IslandInsideTheLoopIsBridgedIn) {
  OwnedTrace loop(rectOf(0, 0, 30, 30));
  OwnedList islands({reversedOf(rectOf(10, 10, 20, 20))});
  OwnedList out;
  ASSERT_EQ(TraceUncutSubtractIslands(1, nullptr, loop.t, islands.list, &out.list), ST_OK);
  ASSERT_EQ(nodesOf(out.list).size(), 1u);
  // One loop: round the outside, over the bridge, round the island and back.
  EXPECT_NEAR(areaOf(out.trace()), 900.0 - 100.0, 1e-6);
  // Five points of the outer square, five of the island and two more for the bridge. The bridge is
  // run out and back, so it adds no area.
  EXPECT_EQ(pointsOf(out.trace()).size(), 5u + 2u + 5u);
  // Without islands: kept (keep 1) or not (keep 0).
  OwnedList plain;
  ASSERT_EQ(TraceUncutSubtractIslands(0, nullptr, loop.t, nullptr, &plain.list), ST_OK);
  EXPECT_EQ(plain.list, nullptr);
  ASSERT_EQ(TraceUncutSubtractIslands(1, nullptr, loop.t, nullptr, &plain.list), ST_OK);
  EXPECT_EQ(nodesOf(plain.list).size(), 1u);
}

TEST_F(TraceUncutRestTest, OffsetRegionShrinksTheBoundaryAndGrowsTheIslands) {
  Trace *outer = traceOf(reversedOf(rectOf(0, 0, 30, 30)));   // clockwise: turned for the call only
  OwnedTrace keepOuter(outer);
  // The points are copied first because the call turns the clockwise boundary for its own use;
  // comparing afterwards shows that direction and start were restored.
  const std::vector<P> before = pointsOf(outer);
  OwnedList islands({rectOf(10, 10, 20, 20)});
  OwnedList out;
  ASSERT_EQ(TraceUncutOffsetRegion(2.0, nullptr, outer, islands.list, &out.list), ST_OK);
  EXPECT_EQ(pointsOf(outer), before);
  EXPECT_EQ(pointsOf(islands.trace()), rectOf(10, 10, 20, 20));
  ASSERT_EQ(nodesOf(out.list).size(), 1u);
  // Area between the boundary shrunk by 2 (26 x 26) and the island grown by 2 (14 x 14 with
  // round corners).
  const double grown = 14.0 * 14.0 - (4.0 - std::acos(-1.0)) * 4.0;
  EXPECT_NEAR(areaOf(out.trace()), 26.0 * 26.0 - grown, 0.05);
  // Bad machining tolerance.
  ASSERT_EQ(bsSetTolerance(7, 1e-7), ST_OK);
  EXPECT_EQ(TraceUncutOffsetRegion(2.0, nullptr, outer, islands.list, &out.list), ST_BAD_TOLERANCE);
}

TEST_F(TraceUncutRestTest, FindRestLoopsOnlyForRegionsWithIslands) {
  Node region(rectOf(0, 0, 30, 30));
  Node island(reversedOf(rectOf(10, 10, 20, 20)));
  Node lonely(rectOf(50, 0, 60, 10));
  region.adopt(island);
  BsList list = nullptr;
  // Appending links the records through their own next and prev, so region and lonely now form one
  // ring.
  bslistAppend(region.n, &list);
  bslistAppend(lonely.n, &list);
  ASSERT_EQ(TraceUncutFindRestLoops(0, 2.0, nullptr, list), ST_OK);
  const auto rest = nodesOf(region.n->restLoops);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0]->motionType, TRACE_UNCUT_REST_PASS);
  // More than three points means that a loop was stored, not just a centre point.
  EXPECT_GT(pointsOf(rest[0]->trace).size(), 3u);
  EXPECT_EQ(lonely.n->restLoops, nullptr);
  EXPECT_EQ(island.n->restLoops, nullptr);
  EXPECT_EQ(TraceUncutFindRestLoops(0, 2.0, nullptr, nullptr), ST_NULL_REF);
  region.n->children = nullptr;
  // Makes each record a ring of its own again, so that neither points at the other once one of
  // them is freed.
  region.n->next = region.n->prev = region.n;
  lonely.n->next = lonely.n->prev = lonely.n;
}

// ---- Re-machining areas

TEST_F(TraceUncutRestTest, SmallerToolRemachinesTheCornersTheLargerToolLeft) {
  // The boundary lies at z 5 while the call is given 0.0, so the z check below shows that areas
  // are placed at the requested level and not at the boundary's.
  Node region(rectOf(0, 0, 40, 40, 5.0));
  MillTool small{};
  small.kind = 1;
  small.radius = 1.0;
  const double limit = 0.001;
  OwnedList out;
  // The larger tool (radius 5) runs inside (side 1) and leaves the four corners.
  ASSERT_EQ(TraceUncutRemachineRegions(&small, 0.0, 0.0, 0, 1, 5.0, &limit, region.n, &out.list), ST_OK);
  const auto areas = tracesOf(out.list);
  // A circle of radius 5 touching both walls of a corner has its centre 5 from each and cannot
  // reach the corner itself. Along the straight walls nothing is left, which makes one area per
  // corner.
  ASSERT_EQ(areas.size(), 4u);
  for (Trace *t : areas) {
    for (const P &p : pointsOf(t)) {
      EXPECT_EQ(p.z, 0.0);   // at the level
      // Near a corner and at least the small radius inside the walls.
      EXPECT_LT(std::min(p.x, 40 - p.x), 5.0);
      EXPECT_LT(std::min(p.y, 40 - p.y), 5.0);
      // The smallest distance to any wall must be at least the small tool's radius of 1, less 0.01
      // for deviation; a point at (1,1) just meets it.
      EXPECT_GT(std::min({p.x, 40 - p.x, p.y, 40 - p.y}), 1.0 - 0.01);
    }
  }
  EXPECT_EQ(TraceUncutRemachineRegions(&small, 0, 0, 0, 1, 5.0, &limit, nullptr, &out.list), ST_NULL_REF);
  EXPECT_EQ(TraceUncutRemachinePasses(&small, 0, 0, 1, 5.0, &limit, nullptr, &out.list), ST_NULL_REF);
}

TEST_F(TraceUncutRestTest, NoRemachiningWhereTheLargerToolCannotEnterOrLeftNothing) {
  MillTool small{};
  small.kind = 1;
  small.radius = 1.0;
  const double limit = 0.001;
  // Too narrow for the larger tool: no covered area at all.
  Node narrow(rectOf(0, 0, 8, 8));
  // A circle the larger tool clears completely: the rest loop is bounded by one side only.
  Node round(std::vector<P>{{20, 0}, {0, 20, 0, A}, {-20, 0, 0, A}, {20, 0}});
  // A radius of 5 needs a width of 10 and the narrow region is 8 across; the round one has radius
  // 20 and no corners. Both are normal results: ST_OK with the output list still null.
  for (Node *n : {&narrow, &round}) {
    OwnedList out;
    ASSERT_EQ(TraceUncutRemachineRegions(&small, 0.0, 0.0, 0, 1, 5.0, &limit, n->n, &out.list), ST_OK);
    EXPECT_EQ(out.list, nullptr);
  }
}

TEST_F(TraceUncutRestTest, RemachinePassesAroundAnIsland) {
  Node region(rectOf(0, 0, 40, 40));
  Node island(rectOf(15, 15, 25, 25));
  region.adopt(island);
  MillTool small{};
  small.kind = 1;
  small.radius = 1.0;
  const double limit = 0.001;
  OwnedList out;
  ASSERT_EQ(TraceUncutRemachinePasses(&small, 0.0, 0.0, 1, 5.0, &limit, region.n, &out.list), ST_OK);
  // The four corners of the boundary; the tool rolls round the island's convex corners.
  const auto areas = tracesOf(out.list);
  ASSERT_EQ(areas.size(), 4u);
  // Adds the distances to the nearest wall in x and in y. At the island's corner (15,15) the sum
  // is 30, so a limit of 10 also rules out areas left around the island.
  for (Trace *t : areas)
    for (const P &p : pointsOf(t)) EXPECT_LT(std::min(p.x, 40 - p.x) + std::min(p.y, 40 - p.y), 10.0);
  region.n->children = nullptr;
}

TEST_F(TraceUncutRestTest, RestFromCoverageConsumesItsInputs) {
  TraceList regions = nullptr;
  TraceList covered = testsupport::listOf({rectOf(0, 0, 1, 1)});
  OwnedList out;
  // The covered list is taken over even when there are no regions to compare it with, so the test
  // does not free it.
  ASSERT_EQ(TraceUncutRestFromCoverage(0, 1, 0, 1, nullptr, &regions, &covered, &out.list), ST_OK);
  EXPECT_EQ(covered, nullptr);
  EXPECT_EQ(out.list, nullptr);
}

// ---- Splicing

TEST_F(TraceUncutRestTest, SpliceOnALineInsertsThePointAndTheLoop) {
  OwnedTrace pass({{0, 0, 0, 0x01}, {10, 0, 0, 0x01}});
  OwnedTrace loop(rectOf(4, 2, 6, 4));
  // Says where the loop is entered: halfway along its first edge from (4,2) to (6,2), which is
  // (5,2) and not one of its corners.
  TracePlace place{loop.t, testsupport::nodeAt(loop.t, 0), {5, 2, 0}, 0.5, 0};
  const Point3 p{5, 0, 0};
  ASSERT_EQ(TraceUncutSpliceAt(0.5, testsupport::nodeAt(pass.t, 0), &p, &place, loop.t, pass.t), ST_OK);
  // The pass runs to the split point (5,0), crosses to (5,2), goes once round the loop back to
  // (5,2), returns to (5,0) and carries on. Since the entry is inside an edge, (5,2) is added at
  // both ends of the loop. Every point, the loop's included, carries the pass's flag 1.
  testsupport::expectPoints(pass.t, {{0, 0, 0, 1},
                                     {5, 0, 0, 1},
                                     {5, 2, 0, 1},
                                     {6, 2, 0, 1},
                                     {6, 4, 0, 1},
                                     {4, 4, 0, 1},
                                     {4, 2, 0, 1},
                                     {5, 2, 0, 1},
                                     {5, 0, 0, 1},
                                     {10, 0, 0, 1}});
  EXPECT_EQ(TraceUncutSpliceAt(0.5, nullptr, &p, &place, loop.t, nullptr), ST_NULL_REF);
}

TEST_F(TraceUncutRestTest, SpliceOnAnArcSplitsItIntoTwoArcs) {
  // Half circle of radius 5 about the origin from (5,0) over (0,5) to (-5,0).
  OwnedTrace pass({{5, 0}, {0, 5, 0, A}, {-5, 0}});
  OwnedTrace dot({{0, 7}});
  const Point3 p{0, 5, 0};
  // A rest pass of a single point needs no place to enter it, so that argument may be null.
  ASSERT_EQ(TraceUncutSpliceAt(0.5, testsupport::nodeAt(pass.t, 0), &p, nullptr, dot.t, pass.t), ST_OK);
  const auto pts = pointsOf(pass.t);
  ASSERT_EQ(pts.size(), 7u);
  // Each half needs a middle point of its own, at 45 degrees: 5 * sqrt(0.5), about 3.54. The
  // former middle point (0,5) becomes a plain end point shared by both arcs, with the spur to
  // (0,7) between them.
  const double s = 5.0 * std::sqrt(0.5);
  testsupport::expectPoints(pass.t, {{5, 0}, {s, s, 0, A}, {0, 5}, {0, 7}, {0, 5}, {-s, s, 0, A}, {-5, 0}}, 1e-9);
}

// ---- Detours

TEST_F(TraceUncutRestTest, RestPointBecomesASpurOrIsOutOfReach) {
  {
    OwnedTrace pass({{0, 0}, {10, 0}});
    OwnedTrace rest({{4, 1}});
    // The nearest point of the pass, (4,0), is inserted, and the tool goes from there to (4,1) and
    // back before continuing, which adds three points.
    ASSERT_EQ(TraceUncutAddDetour(1.0, 1.5, rest.t, pass.t), ST_OK);
    testsupport::expectPoints(pass.t, {{0, 0}, {4, 0}, {4, 1}, {4, 0}, {10, 0}});
  }
  {
    // At a vertex: the spur hangs there, no new vertex.
    OwnedTrace pass({{0, 0}, {10, 0}, {10, 10}});
    OwnedTrace rest({{11, 0}});
    ASSERT_EQ(TraceUncutAddDetour(1.0, 0.5, rest.t, pass.t), ST_OK);
    testsupport::expectPoints(pass.t, {{0, 0}, {10, 0}, {11, 0}, {10, 0}, {10, 10}});
  }
  {
    OwnedTrace pass({{0, 0}, {10, 0}});
    OwnedTrace rest({{4, 3}});
    // Out of reach is reported as ST_FAILURE and leaves the pass as it was. The walks over whole
    // lists, tested below, step over this status.
    EXPECT_EQ(TraceUncutAddDetour(1.0, 1.5, rest.t, pass.t), ST_FAILURE);
    EXPECT_EQ(pointsOf(pass.t).size(), 2u);
  }
  OwnedTrace pass({{0, 0}, {10, 0}});
  EXPECT_EQ(TraceUncutAddDetour(1.0, 1.5, nullptr, pass.t), ST_NULL_REF);
  ASSERT_EQ(bsSetTolerance(7, 1e-7), ST_OK);
  OwnedTrace rest({{4, 1}});
  EXPECT_EQ(TraceUncutAddDetour(1.0, 1.5, rest.t, pass.t), ST_BAD_TOLERANCE);
}

TEST_F(TraceUncutRestTest, RestLoopIsReplacedByItsInnermostRemainders) {
  // A 2 x 2 loop vanishes at an inward offset of 1.5: spliced as it is.
  {
    OwnedTrace pass({{0, 0}, {10, 0}});
    OwnedTrace rest(rectOf(4, 1, 6, 3));
    ASSERT_EQ(TraceUncutAddDetour(1.5, 1.5, rest.t, pass.t), ST_OK);
    // Two points of the pass, the split point before and after, and the loop's own five: it is
    // entered at a corner, so no entry point is added.
    EXPECT_EQ(pointsOf(pass.t).size(), 2u + 1u + 5u + 1u);
  }
  // A 6 x 6 loop still has a 3 x 3 loop inside at 1.5, which vanishes next: that one is spliced.
  {
    OwnedTrace pass({{0, 0}, {10, 0}});
    // Offsetting by 1.5 gives the square from (3.5, 2) to (6.5, 5), and a second offset of 1.5
    // shrinks its side of 3 to nothing. The first remainder is thus the innermost, with its top at
    // 6.5 - 1.5 = 5.
    OwnedTrace rest(rectOf(2, 0.5, 8, 6.5));
    ASSERT_EQ(TraceUncutAddDetour(1.5, 3.0, rest.t, pass.t), ST_OK);   // reach 3: the inner loop is 2 away
    const auto pts = pointsOf(pass.t);
    ASSERT_GT(pts.size(), 4u);
    double maxY = 0;
    for (const P &p : pts) maxY = std::max(maxY, p.y);
    EXPECT_NEAR(maxY, 5.0, 1e-3);   // the inner loop's top, not the rest loop's 6.5
  }
}

TEST_F(TraceUncutRestTest, DetourWalksSkipUnreachableAreasAndReportHardFailures) {
  Node pass(std::vector<P>{{0, 0}, {10, 0}});
  pass.n->restLoops = testsupport::listOf({{{2, 5}}, {{6, 1}}});
  for (TraceListNode *n : nodesOf(pass.n->restLoops)) n->motionType = TRACE_UNCUT_REST_PASS;
  // The first is out of reach, the last spliced: the walk succeeds.
  ASSERT_EQ(TraceUncutAddDetours(1.0, 1.0, pass.n), ST_OK);
  testsupport::expectPoints(pass.n->trace, {{0, 0}, {6, 0}, {6, 1}, {6, 0}, {10, 0}});
  // An earlier hard failure is reported although the last attempt succeeds.
  Node other(std::vector<P>{{0, 0}, {10, 0}});
  // A ring without points makes the attempt fail with ST_NULL_REF rather than with the
  // out-of-reach status. The reachable point appended after it shows that a later success does not
  // hide the error.
  Trace *empty = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(TracePoint)), &empty), ST_OK);
  TraceListNode *bad = nullptr;
  ASSERT_EQ(traceListCreateNode(empty, &bad), ST_OK);
  bslistAppend(bad, &other.n->restLoops);
  bslistAppend(testsupport::listOf({{{6, 1}}}), &other.n->restLoops);
  EXPECT_EQ(TraceUncutAddDetours(1.0, 1.0, other.n), ST_NULL_REF);
  // The region walk goes through the pass tree hung on each region.
  Node region(rectOf(-5, -5, 15, 15));
  Node tree(std::vector<P>{{0, 0}, {10, 0}});
  tree.n->restLoops = testsupport::listOf({{{3, -1}}});
  // The rest pass hangs on the tree's record and not on the region, so the detour must appear in
  // the tree's trace: two points become five.
  region.n->subTree = tree.n;
  ASSERT_EQ(TraceUncutWalkRegionTree(1.0, 1.0, region.n), ST_OK);
  EXPECT_EQ(pointsOf(tree.n->trace).size(), 5u);
  region.n->subTree = nullptr;
}

TEST_F(TraceUncutRestTest, PassDetoursSpliceAttachedRestPasses) {
  Node region(rectOf(-5, -5, 15, 15));
  // Once appended, the group belongs to region, whose destructor frees it along with its traces
  // and attached rest passes.
  auto *g = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  g->next = g->prev = g;
  bslistAppend(g, &region.n->groups);
  g->traces = testsupport::listOf({{{0, 0}, {10, 0}}});
  TraceListNode *cut = static_cast<TraceListNode *>(g->traces);
  cut->motionType = 101;
  TraceList rest = testsupport::listOf({{{5, 1}}, {{5, 9}}});
  for (TraceListNode *n : nodesOf(rest)) n->motionType = TRACE_UNCUT_REST_PASS;
  ASSERT_EQ(TraceUncutAttachRestPasses(rest, cut->trace), ST_OK);
  // The attached list is handed back as the same pointer, so the nodes examined below are the very
  // ones the detour call works on.
  EXPECT_EQ(TraceUncutGetRestPasses(cut->trace), rest);
  ASSERT_EQ(TraceUncutAddPassDetours(1.0, 1.0, region.n->groups), ST_OK);
  const auto r = nodesOf(rest);
  // A spliced rest pass stays in the list and is recognised by its motion type being cleared to 0;
  // one that was not reached keeps its type and can still be found.
  EXPECT_EQ(r[0]->motionType, 0);                        // spliced
  EXPECT_EQ(r[1]->motionType, TRACE_UNCUT_REST_PASS);    // out of reach, left
  EXPECT_EQ(pointsOf(cut->trace).size(), 5u);
}

// ---- Lead-ins, compensation, entry loops

struct GroupFixture {
  Node record{rectOf(0, 0, 1, 1)};
  TraceGroup *group;
  GroupFixture() {
    group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    group->next = group->prev = group;
    bslistAppend(group, &record.n->groups);
  }
  // Motion is stored on the node and the tag on its trace. The returned node belongs to the group
  // and is valid only as long as the fixture.
  TraceListNode *add(const std::vector<P> &points, int32_t motion, int32_t tag) {
    TraceList l = testsupport::listOf({points});
    auto *n = static_cast<TraceListNode *>(l);
    n->motionType = motion;
    n->trace->tag = tag;
    bslistAppend(n, &group->traces);
    return n;
  }
};

TEST_F(TraceUncutRestTest, LeadInsOfTaggedPassesKeepClearOfTheBoundaries) {
  // Boundary 4 below the pass start: the lead-in of length 2 comes from the left (above).
  {
    GroupFixture f;
    f.add({{0, 0}, {10, 0}}, 101, TRACE_UNCUT_LEAD_TAG);
    OwnedList boundaries({{{-20, -4}, {20, -4}}});
    ASSERT_EQ(TraceUncutAddLeadIns(boundaries.list, f.record.n), ST_OK);
    const auto nodes = nodesOf(f.group->traces);
    // The lead-in is a node of its own placed before the pass. It ends at the pass's first point
    // and meets it at a right angle.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->motionType, 102);
    testsupport::expectPoints(nodes[0]->trace, {{0, 2}, {0, 0}});
  }
  // Boundary above: the other side.
  {
    GroupFixture f;
    f.add({{0, 0}, {10, 0}}, 101, TRACE_UNCUT_LEAD_TAG);
    OwnedList boundaries({{{-20, 4}, {20, 4}}});
    ASSERT_EQ(TraceUncutAddLeadIns(boundaries.list, f.record.n), ST_OK);
    testsupport::expectPoints(nodesOf(f.group->traces)[0]->trace, {{0, -2}, {0, 0}});
  }
  // Untagged: nothing. No boundaries: a lead-in of length 0.
  {
    GroupFixture f;
    f.add({{0, 0}, {10, 0}}, 101, 0);
    ASSERT_EQ(TraceUncutAddLeadIns(nullptr, f.record.n), ST_OK);
    EXPECT_EQ(nodesOf(f.group->traces).size(), 1u);
    GroupFixture g;
    g.add({{0, 0}, {10, 0}}, 101, TRACE_UNCUT_LEAD_TAG);
    ASSERT_EQ(TraceUncutAddLeadIns(nullptr, g.record.n), ST_OK);
    // A tagged pass gets its lead-in node even without boundaries, here with both points equal, so
    // the node count grows all the same.
    testsupport::expectPoints(nodesOf(g.group->traces)[0]->trace, {{0, 0}, {0, 0}});
  }
  EXPECT_EQ(TraceUncutAddLeadIns(nullptr, nullptr), ST_NULL_REF);
}

TEST_F(TraceUncutRestTest, CompensationMarksOneConnectingMovePerGroup) {
  // Side 0 gives code 203 and side 1 gives 204, while side 2 leaves the moves unmarked. Only the
  // first node with motion 102 takes the code; the second stays 0 although it also leads to a
  // tagged pass.
  for (const auto &[side, code] : {std::pair{0, 203}, std::pair{1, 204}, std::pair{2, 0}}) {
    GroupFixture f;
    TraceListNode *link1 = f.add({{0, 0}, {1, 0}}, 102, 0);
    f.add({{1, 0}, {5, 0}}, 101, TRACE_UNCUT_LEAD_TAG);
    TraceListNode *link2 = f.add({{5, 0}, {5, 1}}, 102, 0);
    f.add({{5, 1}, {0, 1}}, 101, TRACE_UNCUT_LEAD_TAG);
    ASSERT_EQ(TraceUncutMarkCompensation(side, f.record.n), ST_OK);
    EXPECT_EQ(link1->compensation, code);
    EXPECT_EQ(link2->compensation, 0);
  }
  EXPECT_EQ(TraceUncutMarkCompensation(0, nullptr), ST_NULL_REF);
}

TEST_F(TraceUncutRestTest, EntryLoopStartsNearestThePoint) {
  OwnedTrace region(rectOf(0, 0, 10, 10));
  // The output pointer is preset to a trace that the test still owns. The call must replace the
  // pointer without freeing or changing that trace, which the checks on held confirm.
  Trace *held = traceOf({{99, 99}});
  OwnedTrace keep(held);
  Trace *out = held;
  // Offset inward by 1, the region runs from (1,1) to (9,9). The point of it nearest to (5,-3) is
  // (5,1), in the middle of an edge, so the loop has to start at a point that was no corner and
  // still close there.
  const Point3 point{5, -3, 0};
  ASSERT_EQ(TraceUncutOffsetForEntry(1.0, &point, region.t, &out), ST_OK);
  ASSERT_NE(out, held);
  OwnedTrace loop(out);
  const auto pts = pointsOf(out);
  EXPECT_NEAR(pts.front().x, 5.0, 1e-9);
  EXPECT_NEAR(pts.front().y, 1.0, 1e-9);
  EXPECT_TRUE(traceIsClosed(out));
  EXPECT_EQ(pointsOf(held).size(), 1u);
  EXPECT_EQ(TraceUncutOffsetForEntry(1.0, &point, region.t, nullptr), ST_NULL_REF);
}

}  // namespace
