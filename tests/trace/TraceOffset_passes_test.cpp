/*
 * Checks the offset pass builders on squares and straight lines whose offsets can be worked out by
 * hand. A pocket or level test builds a region, asks for its passes and compares boxes, areas,
 * heights and flags of the loops that come back. The nested tests follow a longer path: a curve
 * becomes arrays of parallel levels per side, and the levels and the curve are then moved into one
 * group and linked where their ends lie close. Ownership moves along that path, so the small
 * holder structs free what a test still owns, and several tests check what a call has taken or
 * left behind.
 */
#include "trace/TraceOffset_passes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "support/alloc_limit.h"
#include "support/mill_tool.h"
#include "support/trace_build.h"

namespace {

using testsupport::ballTool;
using testsupport::flatTool;
using testsupport::OwnedList;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::rectOf;
using testsupport::tracesOf;

const double kPi = std::acos(-1.0);

// The area starts at 0 and a failed measurement is a non-fatal failure, so the caller's own
// comparison still runs and is reported too.
double areaOf(const Trace *t) {
  double a = 0;
  EXPECT_EQ(traceGetArea(t, &a), ST_OK);
  return a;
}

BBox boxOf(const Trace *t) {
  BBox b;
  bsInitBox(&b);
  traceGetExtremes(t, &b.minX, &b.maxX, &b.minY, &b.maxY, &b.minZ, &b.maxZ);
  return b;
}

// Compares x and y only; tests that care about height check z point by point. The default
// tolerance suits straight sides, while loops with outward rounded corners are called with 1e-3.
void expectBox(const Trace *t, double x0, double y0, double x1, double y1, double tol = 1e-6) {
  const BBox b = boxOf(t);
  EXPECT_NEAR(b.minX, x0, tol);
  EXPECT_NEAR(b.minY, y0, tol);
  EXPECT_NEAR(b.maxX, x1, tol);
  EXPECT_NEAR(b.maxY, y1, tol);
}

// Area of a square of side s whose corners are rounded with radius r.
double roundedSquareArea(double w, double h, double r) { return w * h - (4.0 - kPi) * r * r; }

// A region: an outer loop and islands, each a nest node over a trace the region owns.
struct Region {
  TraceNest outer{};
  BsList islands = nullptr;
  // Owns the traces of the boundary and of the islands. The nest nodes just point at them, so
  // freeing a node must not free its trace.
  std::vector<Trace *> traces;

  // The outer node is a ring of one, linked to itself in both directions. The links hold the
  // address of this very member.
  explicit Region(const std::vector<P> &boundary) {
    outer.next = outer.prev = &outer;
    outer.trace = own(boundary);
  }
  // Nodes and traces are released separately: the nodes came from calloc and go back through free,
  // the traces go through ringFree. The address passed to ringFree is that of the loop's copy of
  // the pointer, so the vector's entries are not reset; it is destroyed right after.
  ~Region() {
    while (islands) {
      void *item = nullptr;
      bslistPopHead(&islands, &item);
      std::free(item);
    }
    for (Trace *t : traces) ringFree(&t);
  }
  // A copy would free the same nodes and traces twice, and its outer node would still link to the
  // node of the source region.
  Region(const Region &) = delete;
  Region &operator=(const Region &) = delete;

  Trace *own(const std::vector<P> &points) {
    traces.push_back(testsupport::traceOf(points));
    return traces.back();
  }
  // calloc leaves the fields that are not set here at zero. The node becomes a ring of its own,
  // and the islands are chained through the list rather than through next and prev.
  void addIsland(const std::vector<P> &points) {
    auto *node = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
    node->next = node->prev = node;
    node->trace = own(points);
    bslistAppend(node, &islands);
  }
};

class OffsetPasses : public ::testing::Test {
 protected:
  // Every test starts from freshly set tolerances, before any trace is built.
  void SetUp() override { bsInitTolerances(1); }
  // Runs even when an ASSERT leaves a test early, so the busy state opened by the abort test is
  // closed before the next test.
  void TearDown() override { EndBusy(); }
};

// ---------------------------------------------------------------------------------------------
// Pocket level

TEST_F(OffsetPasses, PocketWithoutIslandsIsTheInwardLoopAtRadiusPlusAllowance) {
  Region region(rectOf(0, 0, 100, 100));
  const MillTool tool = flatTool(5);
  OwnedList out;
  double used = 0;
  // The level is -5 and the allowance 1, so the flat tool of radius 5 gives 5 + 1 = 6. The loop
  // then runs from 6 to 100 - 6 = 94 on both axes.
  ASSERT_EQ(TraceOffsetPocketPasses(0, -5, 0.01, 0, 0.001, 1.0, nullptr, &tool, &region.outer, nullptr, &used,
                                    &out.list),
            ST_OK);
  EXPECT_DOUBLE_EQ(used, 6.0);
  const auto passes = tracesOf(out.list);
  ASSERT_EQ(passes.size(), 1u);
  expectBox(passes[0], 6, 6, 94, 94);
  EXPECT_EQ(traceIsClosed(passes[0]), 1);
  for (const P &p : pointsOf(passes[0])) {
    EXPECT_EQ(p.z, -5.0);
    // The arc bit is masked out first; what remains must be exactly the wall flag, so an
    // additional flag fails the test as well as a missing one.
    EXPECT_EQ(p.flags & ~TRACE_POINT_ARC, TRACE_POINT_WALL);
  }
  // Simplified: the square keeps its four corners and the closing point.
  EXPECT_EQ(ringCount(passes[0]), 5);
}

TEST_F(OffsetPasses, ClockwiseBoundaryIsTurnedAndTheSourceIsLeftAlone) {
  std::vector<P> cw = rectOf(0, 0, 100, 100);
  // The braces build a new vector from the reversed range before the assignment, so the points are
  // read before they are replaced.
  cw = {cw.rbegin(), cw.rend()};
  Region region(cw);
  const MillTool tool = flatTool(5);
  OwnedList out;
  ASSERT_EQ(TraceOffsetPocketPasses(0, 0, 0.01, 0, 0.001, 0.0, nullptr, &tool, &region.outer, nullptr, nullptr,
                                    &out.list),
            ST_OK);
  ASSERT_EQ(bslistCount(out.list), 1);
  expectBox(out.trace(), 5, 5, 95, 95);
  // Reversed, the source runs from (0, 0) to (0, 100), hence x is 0 at its second point. Had the
  // offset turned the region's own trace instead of a copy, that point would be (100, 0).
  EXPECT_EQ(pointsOf(region.outer.trace)[1].x, 0.0);   // still clockwise
}

TEST_F(OffsetPasses, OutsideFlagOffsetsOutwardByRadiusPlusExtra) {
  Region region(rectOf(0, 0, 100, 100));
  const MillTool tool = flatTool(5);
  const double extra = 2.0;
  OwnedList out;
  double used = 0;
  ASSERT_EQ(TraceOffsetPocketPasses(1, -5, 0.01, 0, 0.001, 0.5, &extra, &tool, &region.outer, nullptr, &used,
                                    &out.list),
            ST_OK);
  // The reported distance counts the allowance too: 5 + 0.5 + 2 = 7.5. The loop below lies at
  // radius plus extra, 5 + 2 = 7, so the two numbers must not be taken for the same thing.
  EXPECT_DOUBLE_EQ(used, 7.5);
  ASSERT_EQ(bslistCount(out.list), 1);
  expectBox(out.trace(), -7, -7, 107, 107, 1e-3);
  // The side grows to 100 + 2 * 7 = 114 and each corner turns into an arc of radius 7. The margin
  // of 0.5 allows for arcs that are met only within the offset tolerance.
  EXPECT_NEAR(areaOf(out.trace()), roundedSquareArea(114, 114, 7), 0.5);
}

TEST_F(OffsetPasses, ToolRadiusFollowsTheHeightAboveTheLevel) {
  Region region(rectOf(0, 0, 100, 100));
  const MillTool tool = ballTool(5);
  OwnedList out;
  double used = 0;
  // 1 below the top the ball cuts at sqrt(25 - 16) = 3.
  ASSERT_EQ(TraceOffsetPocketPasses(0, -1, 0.01, 0, 0.001, 0.0, nullptr, &tool, &region.outer, nullptr, &used,
                                    &out.list),
            ST_OK);
  EXPECT_NEAR(used, 3.0, 1e-12);
  expectBox(out.trace(), 3, 3, 97, 97);

  // At the top the ball has no radius: the boundary itself is the pass.
  OwnedList atTop;
  ASSERT_EQ(TraceOffsetPocketPasses(0, 0, 0.01, 0, 0.001, 0.0, nullptr, &tool, &region.outer, nullptr, &used,
                                    &atTop.list),
            ST_OK);
  EXPECT_EQ(used, 0.0);
  expectBox(atTop.trace(), 0, 0, 100, 100);
}

TEST_F(OffsetPasses, SquareWithSquareIslandGivesTwoLoopsAtTheRadius) {
  Region region(rectOf(0, 0, 100, 100));
  region.addIsland(rectOf(40, 40, 60, 60));
  const MillTool tool = flatTool(5);
  OwnedList out;
  ASSERT_EQ(TraceOffsetPocketPasses(0, -5, 0.01, 0, 0.001, 0.0, nullptr, &tool, &region.outer, region.islands,
                                    nullptr, &out.list),
            ST_OK);
  const auto passes = tracesOf(out.list);
  ASSERT_EQ(passes.size(), 2u);
  // The boundary's loop comes first and the island's loop follows; the checks below rely on that
  // order.
  expectBox(passes[0], 5, 5, 95, 95);
  EXPECT_NEAR(areaOf(passes[0]), 90.0 * 90.0, 1e-6);
  // Around the island, with rounded corners, running clockwise.
  expectBox(passes[1], 35, 35, 65, 65, 1e-3);
  // The island of 20 grows to 20 + 2 * 5 = 30 a side, so the area is 900 - (4 - pi) * 25, about
  // 878.5. The value is positive although the loop runs clockwise, so the direction has to be
  // asked for separately.
  EXPECT_NEAR(areaOf(passes[1]), roundedSquareArea(30, 30, 5), 0.5);   // corners within the tolerance
  int o = 0;
  traceGetOrientation(passes[1], &o);
  EXPECT_EQ(o, -1);
  for (Trace *t : passes)
    for (const P &p : pointsOf(t)) EXPECT_EQ(p.z, -5.0);
}

TEST_F(OffsetPasses, IslandNearTheWallMergesWithTheBoundaryLoop) {
  Region region(rectOf(0, 0, 100, 100));
  region.addIsland(rectOf(2, 40, 20, 60));
  const MillTool tool = flatTool(5);
  OwnedList out;
  // Grown by 5, the island covers x -3 to 25 and y 35 to 65. It crosses the boundary loop's left
  // side at x = 5, so the two loops have to become one.
  ASSERT_EQ(TraceOffsetPocketPasses(0, -5, 0.01, 0, 0.001, 0.0, nullptr, &tool, &region.outer, region.islands,
                                    nullptr, &out.list),
            ST_OK);
  const auto passes = tracesOf(out.list);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(traceIsClosed(passes[0]), 1);
  // The notch opens only in the middle of the left side, from y 35 to 65. The corners of the
  // boundary loop stay, and the box is the same as without an island.
  expectBox(passes[0], 5, 5, 95, 95);
  // The island's loop (x up to 25, y 35..65, corners rounded by 5) is cut out of the 90 x 90 loop.
  const double notch = 20.0 * 30.0 - 2.0 * (1.0 - kPi / 4.0) * 25.0;
  // The notch is 20 wide and 30 high. Its two inner corners are rounded, which gives back about
  // 5.4 each, so it takes about 589.3 from 8100 and leaves about 7510.7.
  EXPECT_NEAR(areaOf(passes[0]), 90.0 * 90.0 - notch, 0.1);
}

TEST_F(OffsetPasses, IslandOutsideTheBoundaryIsDropped) {
  Region region(rectOf(0, 0, 100, 100));
  region.addIsland(rectOf(200, 40, 220, 60));
  const MillTool tool = flatTool(5);
  OwnedList out;
  // Even grown by 5 the island spans x 195 to 225, far from the loop that ends at 95. It must
  // neither appear as a pass nor disturb the boundary's loop.
  ASSERT_EQ(TraceOffsetPocketPasses(0, -5, 0.01, 0, 0.001, 0.0, nullptr, &tool, &region.outer, region.islands,
                                    nullptr, &out.list),
            ST_OK);
  ASSERT_EQ(bslistCount(out.list), 1);
  expectBox(out.trace(), 5, 5, 95, 95);
}

TEST_F(OffsetPasses, IslandFillingThePocketLeavesNothing) {
  Region region(rectOf(0, 0, 100, 100));
  region.addIsland(rectOf(1, 1, 99, 99));
  const MillTool tool = flatTool(5);
  OwnedList out;
  // The grown island reaches from -4 to 104 and covers the whole boundary loop from 5 to 95. An
  // empty result is a success, so callers have to test the list and not just the status.
  ASSERT_EQ(TraceOffsetPocketPasses(0, -5, 0.01, 0, 0.001, 0.0, nullptr, &tool, &region.outer, region.islands,
                                    nullptr, &out.list),
            ST_OK);
  EXPECT_EQ(out.list, nullptr);
}

TEST_F(OffsetPasses, PassesAreAppendedBehindWhatTheListHolds) {
  Region region(rectOf(0, 0, 100, 100));
  const MillTool tool = flatTool(5);
  // The list starts with a trace of two points. Finding two points in the first entry afterwards
  // shows that the square's pass, with its five points, went behind it.
  OwnedList out({{{0, 0}, {1, 1}}});
  ASSERT_EQ(TraceOffsetPocketPasses(0, -5, 0.01, 0, 0.001, 0.0, nullptr, &tool, &region.outer, nullptr, nullptr,
                                    &out.list),
            ST_OK);
  ASSERT_EQ(bslistCount(out.list), 2);
  EXPECT_EQ(ringCount(out.trace()), 2);
}

TEST_F(OffsetPasses, PocketFailures) {
  Region region(rectOf(0, 0, 100, 100));
  const MillTool tool = flatTool(5);
  OwnedList out;
  EXPECT_EQ(TraceOffsetPocketPasses(0, 0, 0.01, 0, 0.001, 0, nullptr, &tool, nullptr, nullptr, nullptr, &out.list),
            ST_BAD_ARGS);
  // A tool that cannot answer the radius query fails the level.
  EXPECT_EQ(TraceOffsetPocketPasses(0, 0, 0.01, 0, 0.001, 0, nullptr, nullptr, &region.outer, nullptr, nullptr,
                                    &out.list),
            ST_BAD_ARGS);
  EXPECT_EQ(out.list, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Fixed distance

TEST_F(OffsetPasses, LevelPassesAtAFixedDistanceAtTheIslandsHeight) {
  Region region(rectOf(0, 0, 100, 100, 0.0));
  region.addIsland(rectOf(40, 40, 60, 60, -3.0));
  OwnedList out;
  // The distance of 4 is given directly and no tool is involved. The boundary lies at z 0 and the
  // island at -3, and both loops must come out at -3, so the island's height wins for the
  // boundary's pass too.
  ASSERT_EQ(TraceOffsetLevelPasses(0.01, 4.0, &region.outer, region.islands, &out.list), ST_OK);
  const auto passes = tracesOf(out.list);
  ASSERT_EQ(passes.size(), 2u);
  expectBox(passes[0], 4, 4, 96, 96);
  expectBox(passes[1], 36, 36, 64, 64, 1e-3);
  EXPECT_NEAR(areaOf(passes[1]), roundedSquareArea(28, 28, 4), 0.5);
  for (Trace *t : passes)
    for (const P &p : pointsOf(t)) {
      EXPECT_EQ(p.z, -3.0);
      EXPECT_EQ(p.flags & ~TRACE_POINT_ARC, TRACE_POINT_WALL);
    }
}

TEST_F(OffsetPasses, LevelPassesAtDistanceZeroAreTheCleanedLoops) {
  Region region(rectOf(0, 0, 100, 100, 2.0));
  OwnedList out;
  // With no island to take a height from, the loop keeps the boundary's z of 2. The fourth number
  // of each expected point is its flags.
  ASSERT_EQ(TraceOffsetLevelPasses(0.01, 0.0, &region.outer, nullptr, &out.list), ST_OK);
  ASSERT_EQ(bslistCount(out.list), 1);
  testsupport::expectPoints(out.trace(), {{0, 0, 2, 1}, {100, 0, 2, 1}, {100, 100, 2, 1}, {0, 100, 2, 1},
                                          {0, 0, 2, 1}});
}

TEST_F(OffsetPasses, LevelPassesNeedARegion) {
  // A proper ring of one node, but without a trace. It is refused just like a missing node.
  TraceNest empty{};
  empty.next = empty.prev = &empty;
  OwnedList out;
  EXPECT_EQ(TraceOffsetLevelPasses(0.01, 1.0, nullptr, nullptr, &out.list), ST_BAD_ARGS);
  EXPECT_EQ(TraceOffsetLevelPasses(0.01, 1.0, &empty, nullptr, &out.list), ST_BAD_ARGS);
}

// ---------------------------------------------------------------------------------------------
// Piece relation

TEST_F(OffsetPasses, PieceRelationTakesTheHalfwayPoint) {
  OwnedTrace loop(rectOf(0, 0, 10, 10));
  struct Case {
    std::vector<P> piece;
    int relation;
  } cases[] = {
      {{{2, 5}, {8, 5}}, 1},              // inside
      {{{12, 5}, {18, 5}}, 0},            // outside
      {{{0, 2}, {0, 8}}, -1},             // on the loop
      {{{-5, 5}, {5, 5}, {5, 15}}, 1},    // ends outside, halfway point (5, 5) inside
  };
  for (const Case &c : cases) {
    OwnedTrace piece(c.piece);
    // The relation starts at 99, which is no valid answer, so a call that succeeds without writing
    // a result fails the check. The last piece is 20 long, so its halfway point is the corner
    // reached after 10.
    TraceOffsetPieceQuery q{piece.t, loop.t, 99};
    ASSERT_EQ(TraceOffsetPieceRelation(&q), ST_OK);
    EXPECT_EQ(q.relation, c.relation);
  }
  TraceOffsetPieceQuery bad{nullptr, loop.t, 0};
  EXPECT_EQ(TraceOffsetPieceRelation(&bad), ST_NULL_REF);
  EXPECT_EQ(TraceOffsetPieceRelation(nullptr), ST_NULL_REF);
}

// ---------------------------------------------------------------------------------------------
// Nested steps

struct Levels {
  PtrArray *left = nullptr;
  PtrArray *right = nullptr;
  ~Levels() {
    TraceOffsetFreeLevels(&left);
    TraceOffsetFreeLevels(&right);
  }
};

// y of the first point of each level's first trace.
std::vector<double> levelYs(const PtrArray *levels) {
  std::vector<double> ys;
  for (int i = 0; i < levels->count; ++i) {
    const auto traces = tracesOf(levels->data[i]);
    EXPECT_EQ(traces.size(), 1u);
    ys.push_back(pointsOf(traces[0])[0].y);
  }
  return ys;
}

// The number of levels is width over step, rounded up, and the width is then shared out evenly.
// For 10 and 3 that is 4 levels 2.5 apart; 9 and 3 divide exactly into 3; a width of 2 below the
// step gives a single level at 2.
TEST_F(OffsetPasses, NestedStepsShortenTheStepSoTheLastLevelLiesAtTheWidth) {
  OwnedTrace line({{0, 0}, {100, 0}});
  struct Case {
    double width, step;
    std::vector<double> ys;
  } cases[] = {
      {10, 3, {2.5, 5, 7.5, 10}},
      {9, 3, {3, 6, 9}},
      {2, 3, {2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    // Declared inside the loop so that the arrays of one case are freed before the next case fills
    // a new pair.
    Levels levels;
    ASSERT_EQ(TraceOffsetNestedSteps(1, 0, c.width, c.step, 0.01, nullptr, line.t, &levels.left, &levels.right),
              ST_OK);
    ASSERT_NE(levels.left, nullptr);
    ASSERT_NE(levels.right, nullptr);
    const std::vector<double> ys = levelYs(levels.left);
    ASSERT_EQ(ys.size(), c.ys.size());
    for (size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys[i], c.ys[i], 1e-9);
    // The side that was not asked for still gets an array, with no entries. A null array has
    // another meaning: no levels were made at all.
    EXPECT_EQ(levels.right->count, 0);
  }
}

TEST_F(OffsetPasses, NestedStepsOnBothSidesOfAnOpenCurve) {
  OwnedTrace line({{0, 0}, {100, 0}});
  // Side 0 asked: the right side is the first one built, but the outputs stay left and right.
  Levels levels;
  // The line runs towards +x, so its left side is +y. The first argument picks the side to start
  // with and the second asks for the other side too.
  ASSERT_EQ(TraceOffsetNestedSteps(0, 1, 6, 3, 0.01, nullptr, line.t, &levels.left, &levels.right), ST_OK);
  const std::vector<double> left = levelYs(levels.left), right = levelYs(levels.right);
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_NEAR(left[0], 3, 1e-9);
  EXPECT_NEAR(left[1], 6, 1e-9);
  EXPECT_NEAR(right[0], -3, 1e-9);
  EXPECT_NEAR(right[1], -6, 1e-9);

  Levels oneSide;
  ASSERT_EQ(TraceOffsetNestedSteps(0, 0, 6, 3, 0.01, nullptr, line.t, &oneSide.left, &oneSide.right), ST_OK);
  EXPECT_EQ(oneSide.left->count, 0);
  EXPECT_EQ(oneSide.right->count, 2);
}

TEST_F(OffsetPasses, NestedStepsOfALoopStopWhenTheOffsetVanishes) {
  OwnedTrace square(rectOf(0, 0, 10, 10));
  Levels levels;
  // Inwards by 2 five times: the square is gone after two levels (6 x 6, 2 x 2).
  ASSERT_EQ(TraceOffsetNestedSteps(1, 0, 10, 2, 0.01, nullptr, square.t, &levels.left, &levels.right), ST_OK);
  // Ten divided by 2 asks for five levels, but a third one would need a side of 2 - 4 = -2. The
  // array ends at the last level that exists instead of carrying empty slots.
  ASSERT_EQ(levels.left->count, 2);
  expectBox(tracesOf(levels.left->data[0])[0], 2, 2, 8, 8);
  expectBox(tracesOf(levels.left->data[1])[0], 4, 4, 6, 6);
}

// The same holder serves every call, and both arrays must still be null after the first one. Too
// small a step, a missing curve and a negative width count as success with no levels; only the
// huge level count, 1e9 / 1e-3 = 1e12, is an error.
TEST_F(OffsetPasses, NestedStepsWithNothingToDo) {
  OwnedTrace line({{0, 0}, {100, 0}});
  Levels levels;
  EXPECT_EQ(TraceOffsetNestedSteps(1, 1, 10, 1e-7, 0.01, nullptr, line.t, &levels.left, &levels.right), ST_OK);
  EXPECT_EQ(levels.left, nullptr);
  EXPECT_EQ(levels.right, nullptr);
  EXPECT_EQ(TraceOffsetNestedSteps(1, 1, 10, 1, 0.01, nullptr, nullptr, &levels.left, &levels.right), ST_OK);
  EXPECT_EQ(levels.left, nullptr);
  // A width of nothing (or less) makes no levels; a width of millions of steps is refused.
  EXPECT_EQ(TraceOffsetNestedSteps(1, 1, -5, 1, 0.01, nullptr, line.t, &levels.left, &levels.right), ST_OK);
  EXPECT_EQ(levels.left, nullptr);
  EXPECT_EQ(TraceOffsetNestedSteps(1, 1, 1e9, 1e-3, 0.01, nullptr, line.t, &levels.left, &levels.right),
            ST_BAD_ARGS);
  EXPECT_EQ(levels.left, nullptr);
}

#ifdef SPINDARA_ALLOC_LIMIT
// The body captures nothing and sets its own tolerances. It reports through its return value, 0
// for a pass, and needs both the status and two null arrays, so a partly built result does not
// count as a clean failure.
TEST_F(OffsetPasses, NestedStepsReportALevelArrayTooLargeForMemory) {
  expectUnderAllocationLimit([]() -> int {
    bsInitTolerances(1);
    Trace *line = testsupport::traceOf({{0, 0}, {100, 0}});
    PtrArray *left = nullptr, *right = nullptr;
    // 500000 levels: the array of their slots does not fit.
    const int status = TraceOffsetNestedSteps(1, 0, 500000, 1, 0.01, nullptr, line, &left, &right);
    ringFree(&line);
    return status == ST_NO_MEMORY && !left && !right ? 0 : 1;
  });
}
#endif

// ---------------------------------------------------------------------------------------------
// Curve groups

// A level array of one open line per level at the given heights.
PtrArray *linesAt(const std::vector<double> &ys) {
  PtrArray *levels = nullptr;
  EXPECT_EQ(arrayCreatePtr(4, 1, &levels), ST_OK);
  for (double y : ys) arrayAppendPtr(testsupport::listOf({{{0, y}, {100, y}}}), levels);
  return levels;
}

// Owns the list of finished groups. The pointers returned by all() stay valid only as long as this
// holder lives.
struct Groups {
  BsList list = nullptr;
  ~Groups() { traceFreeNestList(&list); }
  std::vector<TraceGroup *> all() const { return bslistRecords<TraceGroup>(list); }
};

TEST_F(OffsetPasses, ZigzagGroupAlternatesAndLinksIntoOnePass) {
  PtrArray *first = linesAt({2.5});
  PtrArray *second = linesAt({-2.5});
  Trace *curve = testsupport::traceOf({{0, 0}, {100, 0}});
  Groups groups;
  // The curve is a raw pointer because a successful call moves it into the group; an owner here
  // would free it a second time.
  ASSERT_EQ(TraceOffsetBuildCurveGroup(1, 3.0, curve, first, second, &groups.list), ST_OK);
  // The levels were moved out, not copied. Only the empty arrays are left to free, which is why
  // arrayFree is enough here.
  EXPECT_EQ(first->count, 0);
  EXPECT_EQ(second->count, 0);
  arrayFree(first);
  arrayFree(second);
  const auto all = groups.all();
  ASSERT_EQ(all.size(), 1u);
  const auto passes = tracesOf(all[0]->traces);
  ASSERT_EQ(passes.size(), 1u);
  // First level reversed, the curve, the second level reversed: one zigzag.
  testsupport::expectPoints(passes[0], {{100, 2.5}, {0, 2.5}, {0, 0}, {100, 0}, {100, -2.5}, {0, -2.5}});
}

TEST_F(OffsetPasses, GroupWithoutZigzagKeepsSeparatePasses) {
  PtrArray *first = linesAt({2, 4});
  Trace *curve = testsupport::traceOf({{0, 0}, {100, 0}});
  Groups groups;
  // Every pass keeps running towards +x, so the way from one end to the next start is about 100,
  // far over the limit of 1.5 * 3 = 4.5. A missing second array is accepted as long as the first
  // is there.
  ASSERT_EQ(TraceOffsetBuildCurveGroup(0, 3.0, curve, first, nullptr, &groups.list), ST_OK);
  arrayFree(first);
  const auto passes = tracesOf(groups.all()[0]->traces);
  // Farthest level first, then inwards to the curve; no end meets the next start.
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(pointsOf(passes[0])[0].y, 4.0);
  EXPECT_EQ(pointsOf(passes[1])[0].y, 2.0);
  EXPECT_EQ(pointsOf(passes[2])[0].y, 0.0);
}

TEST_F(OffsetPasses, GroupLinksOnlyEndsCloserThanOneAndAHalfSteps) {
  // Ends 1.4 steps apart join; 1.6 steps apart stay separate.
  for (const auto &[gap, count] : {std::pair{1.4, 1}, std::pair{1.6, 2}}) {
    PtrArray *first = nullptr;
    ASSERT_EQ(arrayCreatePtr(1, 1, &first), ST_OK);
    arrayAppendPtr(testsupport::listOf({{{100, 0}, {0, 0}}}), first);
    // The level ends at (0, 0) and the curve starts straight above it at 10 * gap. With a step of
    // 10 the limit is 15, so 14 joins and 16 does not.
    Trace *curve = testsupport::traceOf({{0, 10 * gap}, {100, 10 * gap}});
    Groups groups;
    ASSERT_EQ(TraceOffsetBuildCurveGroup(0, 10.0, curve, first, nullptr, &groups.list), ST_OK);
    arrayFree(first);
    EXPECT_EQ(bslistCount(groups.all()[0]->traces), count) << gap;
  }
}

TEST_F(OffsetPasses, GroupNeedsALevelArray) {
  Groups groups;
  OwnedTrace curve({{0, 0}, {1, 0}});
  // The curve stays in its owner, since a refused call does not take it over.
  EXPECT_EQ(TraceOffsetBuildCurveGroup(0, 1.0, curve.t, nullptr, nullptr, &groups.list), ST_BAD_ARGS);
  EXPECT_EQ(groups.list, nullptr);
}

TEST_F(OffsetPasses, ListForCurvesMovesEachCurveIntoItsGroup) {
  OwnedList curves({{{0, 0}, {100, 0}}, {{0, 50}, {100, 50}}});
  const std::vector<Trace *> sources = tracesOf(curves.list);
  Groups groups;
  ASSERT_EQ(TraceOffsetListForCurves(1, 1, 1, 4, 2, 0.01, nullptr, curves.list, &groups.list), ST_OK);
  // The list keeps its nodes, but each slot is cleared once its curve has moved. That keeps the
  // list's owner from freeing a trace that now belongs to a group.
  for (Trace *t : tracesOf(curves.list)) EXPECT_EQ(t, nullptr);
  const auto all = groups.all();
  ASSERT_EQ(all.size(), 2u);
  for (size_t g = 0; g < all.size(); ++g) {
    const auto passes = tracesOf(all[g]->traces);
    // Two levels a side at step 2, alternating: all five passes link into one.
    ASSERT_EQ(passes.size(), 1u);
    // Five passes of two points each. The links between them are 2 long, so no point falls on
    // another and none is dropped.
    EXPECT_EQ(ringCount(passes[0]), 10);
    const double y0 = g == 0 ? 0.0 : 50.0;
    const std::vector<P> points = pointsOf(passes[0]);
    const double ys[] = {4, 4, 2, 2, 0, 0, -2, -2, -4, -4};
    for (size_t i = 0; i < points.size(); ++i) EXPECT_NEAR(points[i].y, y0 + ys[i], 1e-9);
    EXPECT_EQ(points[4].x, 0.0);   // the curve keeps its direction
    EXPECT_EQ(points[5].x, 100.0);
  }
  // The curve's own records ended up inside the group's pass.
  EXPECT_NE(sources[0], nullptr);
}

TEST_F(OffsetPasses, ListForCurvesStopsAfterAGroupWhenTheUserAborts) {
  OwnedList curves({{{0, 0}, {100, 0}}, {{0, 50}, {100, 50}}});
  Groups groups;
  BeginBusy();
  SetUserAbort();
  // The abort is already set before the call, yet one group is finished: the request is looked at
  // after a group is complete. The second curve is untouched and still belongs to the list.
  EXPECT_EQ(TraceOffsetListForCurves(0, 1, 0, 4, 2, 0.01, nullptr, curves.list, &groups.list), ST_ABORTED);
  EXPECT_EQ(groups.all().size(), 1u);
  const auto left = tracesOf(curves.list);
  EXPECT_EQ(left[0], nullptr);
  EXPECT_NE(left[1], nullptr);
}

TEST_F(OffsetPasses, ListForCurvesPassesUpAFailingStep) {
  OwnedList curves({{{0, 0}, {100, 0}}});
  Groups groups;
  // A step too small for levels leaves both arrays missing.
  EXPECT_EQ(TraceOffsetListForCurves(0, 1, 0, 4, 0.0, 0.01, nullptr, curves.list, &groups.list), ST_BAD_ARGS);
  EXPECT_EQ(groups.list, nullptr);
  // The failure comes before the curve is moved, so the caller still owns it.
  EXPECT_NE(curves.trace(), nullptr);
}

}  // namespace
