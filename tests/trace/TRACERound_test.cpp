/*
 * Checks the rounding of toolpath corners: fillets on single polylines, half-circle links between
 * passes, rounding of closed loops by offsets, and the drivers that apply these to the pass groups
 * of a region. Point tables become ring traces, the routine under test changes them in place or
 * returns a new trace, and the result is read back and compared point by point or by area and
 * distance. An arc appears in the tables as three points, the middle one flagged 16. The abort
 * tests share the host's busy state, which has to be reset before another test runs.
 */
#include "trace/TRACERound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/status.h"
#include "host/host.h"
#include "support/trace_build.h"
#include "trace/trace_distance.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"

using testsupport::expectPoints;
using testsupport::areaOf;
using testsupport::distanceTo;
using testsupport::orientationOf;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::traceOf;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kS = 0.70710678118654752;  // sqrt(1/2)

// A trace list node with a motion type.
TraceListNode *passNode(const std::vector<P> &points, int32_t motionType) {
  TraceListNode *node = nullptr;
  // The new node takes over the trace. Once addGroup or a list append has linked the node, the
  // region's destructor releases both.
  EXPECT_EQ(traceListCreateNode(traceOf(points), &node), ST_OK);
  node->motionType = motionType;
  return node;
}

// A region node whose loop and groups the fixture owns.
struct Region {
  TraceNest node{};
  // Second pointer to the trace in node.trace. The destructor frees the loop through this one
  // alone, so it is released once.
  Trace *loop = nullptr;
  explicit Region(const std::vector<P> &boundary) {
    // A ring of one: a walk along next comes straight back to this node, so a driver that visits
    // siblings finds just this region.
    node.next = node.prev = &node;
    loop = traceOf(boundary);
    node.trace = loop;
  }
  ~Region() {
    traceFreeNestList(&node.groups);
    traceFreeList(&node.traces);
    ringFree(&loop);
  }
  Region(const Region &) = delete;
  Region &operator=(const Region &) = delete;
  // Appends a group holding the passes in the order given, the order passAt counts in. The region
  // keeps ownership; the returned pointer is valid as long as the region lives.
  TraceGroup *addGroup(const std::vector<TraceListNode *> &passes) {
    // Zeroed memory leaves group->traces null, which is the empty list that bslistAppend starts
    // from.
    auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    group->next = group->prev = group;
    for (TraceListNode *n : passes) bslistAppend(n, &group->traces);
    bslistAppend(group, &node.groups);
    return group;
  }
};

// The group must hold at least one pass. The list is circular, so an index past the end wraps
// round to the first passes instead of failing.
Trace *passAt(TraceGroup *group, int index) {
  auto *n = static_cast<TraceListNode *>(group->traces);
  for (int i = 0; i < index; ++i) n = n->next;
  return n->trace;
}

// Abort flag cleared again whatever the test does.
struct AbortGuard {
  // A destructor also runs when a failed ASSERT returns early from the test; an abort left set
  // could end a later driver call with ST_ABORTED.
  ~AbortGuard() { EndBusy(); }
};

const std::vector<P> kCorner = {{-10, 0}, {0, 0}, {0, 10}};
// Radius 1 at a right angle puts the tangent points 1 back along both legs, at (-1, 0) and (0, 1),
// with the centre at (-1, 1). The arc's middle lies from there along (kS, -kS), at about (-0.293,
// 0.293). One corner point becomes three, so 3 points grow to 5.
const std::vector<P> kCornerFilleted = {{-10, 0}, {-1, 0}, {-1 + kS, 1 - kS, 0, 16}, {0, 1}, {0, 10}};

}  // namespace

// ----- Fillets of polyline corners -----

TEST(TRACERoundTrace, FilletsARightAngleWithTheFullRadius) {
  OwnedTrace t(kCorner);
  ASSERT_EQ(TRACERoundTrace(1.0, nullptr, 0.0, kPi, t.t), ST_OK);
  expectPoints(t.t, kCornerFilleted);
}

TEST(TRACERoundTrace, DuplicatePointsAtTheCornerAreReleased) {
  // The corner is stored twice. The result must equal that of the plain corner, with no leftover
  // point and no zero-length segment.
  OwnedTrace t({{-10, 0}, {0, 0}, {0, 0}, {0, 10}});
  ASSERT_EQ(TRACERoundTrace(1.0, nullptr, 0.0, kPi, t.t), ST_OK);
  expectPoints(t.t, kCornerFilleted);
}

TEST(TRACERoundTrace, ShrinksTheRadiusToTheShorterSegmentAboveTheMinimum) {
  // At a right angle the tangent length equals the radius, so legs of 0.5 allow at most 0.5 of the
  // requested 1.0. That is above the minimum of 0.2, and the corner is still rounded. The tangent
  // points fall on the end points, which is why both ends appear twice below.
  OwnedTrace t({{-0.5, 0}, {0, 0}, {0, 0.5}});
  const double minRadius = 0.2;
  ASSERT_EQ(TRACERoundTrace(1.0, &minRadius, 0.0, kPi, t.t), ST_OK);
  // Centre (-0.5, 0.5), radius 0.5: the fillet runs from end to end.
  expectPoints(t.t, {{-0.5, 0}, {-0.5, 0}, {-0.5 + 0.5 * kS, 0.5 - 0.5 * kS, 0, 16}, {0, 0.5}, {0, 0.5}});

  OwnedTrace sharp({{-0.5, 0}, {0, 0}, {0, 0.5}});
  // The legs allow 0.5, below this minimum, so the corner stays sharp and the call still returns
  // ST_OK.
  const double tooLarge = 0.6;
  ASSERT_EQ(TRACERoundTrace(1.0, &tooLarge, 0.0, kPi, sharp.t), ST_OK);
  expectPoints(sharp.t, {{-0.5, 0}, {0, 0}, {0, 0.5}});
}

TEST(TRACERoundTrace, CornersThatMustStaySharp) {
  // The limits apply to the angle between the legs, not to the change of heading. The second leg
  // of the first case heads 10 degrees off the first, which makes an angle of 170 degrees, above
  // the limit of 150. A right angle is 1.571 and falls below the minimum of 2.0 in the second
  // case. The straight case has a maximum of 4.0, above pi, so the angle limits alone would not
  // exclude it.
  const double a170 = 170.0 * kPi / 180.0;
  struct Case {
    const char *name;
    std::vector<P> points;
    double minAngle, maxAngle;
  } cases[] = {
      {"angle above the maximum", {{-10, 0}, {0, 0}, {10 * std::cos(kPi - a170), 10 * std::sin(kPi - a170)}}, 0.0,
       150.0 * kPi / 180.0},
      {"angle below the minimum", kCorner, 2.0, kPi},
      {"corner not about Z", {{-10, 0, 0}, {0, 0, 0}, {0, 0, 10}}, 0.0, kPi},
      {"straight continuation", {{-10, 0}, {0, 0}, {10, 0}}, 0.0, 4.0},
      {"arc point 0x10 as corner", {{-10, 0}, {0, 0, 0, 0x10}, {0, 10}}, 0.0, kPi},
      {"offset arc point 0x30", {{-5, 0}, {0, 0}, {1, 1, 0, 0x30}, {2, 0}, {2, -5}}, 0.0, kPi},
      {"arc point with a wall bit 0x11", {{-5, 0}, {0, 0}, {1, 1, 0, 0x11}, {2, 0}, {2, -5}}, 0.0, kPi},
      {"two points", {{0, 0}, {10, 0}}, 0.0, kPi},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace t(c.points);
    ASSERT_EQ(TRACERoundTrace(1.0, nullptr, c.minAngle, c.maxAngle, t.t), ST_OK);
    expectPoints(t.t, c.points);
  }
  // A null trace counts as nothing to do here, whereas TRACERoundLeftRight and TRACERoundRightLeft
  // answer it with ST_NULL_REF.
  EXPECT_EQ(TRACERoundTrace(1.0, nullptr, 0.0, kPi, nullptr), ST_OK);
}

TEST(TRACERoundTrace, ClosedSquareKeepsItsSeamCorner) {
  // The seam is stored as the first and the last point, so neither copy has a neighbour on both
  // sides and (0, 0) stays sharp. The three inner corners become three points each: 5 - 3 + 9 =
  // 11.
  OwnedTrace t({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  ASSERT_EQ(TRACERoundTrace(1.0, nullptr, 0.0, kPi, t.t), ST_OK);
  expectPoints(t.t, {{0, 0},
                     {9, 0},
                     {9 + kS, 1 - kS, 0, 16},
                     {10, 1},
                     {10, 9},
                     {9 + kS, 9 + kS, 0, 16},
                     {9, 10},
                     {1, 10},
                     {1 - kS, 9 + kS, 0, 16},
                     {0, 9},
                     {0, 0}});
}

// ----- Half-circle links -----

TEST(TRACERoundCorner, LinkBetweenOpposedPassesBecomesOneHalfCircle) {
  // The passes run in opposite directions 4 apart, so one half circle of radius 2 about (10, 2)
  // joins them. It bulges to x = 12, the way the first pass was heading, so the direction does not
  // jump at either end.
  OwnedTrace before({{0, 0}, {10, 0}}), after({{10, 4}, {0, 4}}), link({{10, 0}, {10, 4}});
  Trace *out = nullptr;
  ASSERT_EQ(TRACERoundCorner(6.0, before.t, after.t, link.t, &out), ST_OK);
  OwnedTrace owned(out);
  expectPoints(out, {{10, 0}, {12, 2, 0, 16}, {10, 4}});

  // The link is 4 long, between the limits 6 and 3, so the second call keeps it straight. The
  // result is still a new trace, separate from link, and needs its own owner.
  Trace *straight = nullptr;
  ASSERT_EQ(TRACERoundCorner(3.0, before.t, after.t, link.t, &straight), ST_OK);
  OwnedTrace ownedStraight(straight);
  expectPoints(straight, {{10, 0}, {10, 4}});
}

TEST(TRACERoundCorner, SideStepBetweenPassesRunningTheSameWayBecomesAnS) {
  // Both passes head along +Y, which a single half circle would reverse. Two of radius 1 are used:
  // about (1, 0) over the top to (2, 0), then about (3, 0) underneath to (4, 0), arriving along +Y
  // again.
  OwnedTrace before({{0, -10}, {0, 0}}), after({{4, 0}, {4, 10}}), link({{0, 0}, {4, 0}});
  Trace *out = nullptr;
  ASSERT_EQ(TRACERoundCorner(6.0, before.t, after.t, link.t, &out), ST_OK);
  OwnedTrace owned(out);
  expectPoints(out, {{0, 0}, {1, 1, 0, 16}, {2, 0}, {3, -1, 0, 16}, {4, 0}});
}

TEST(TRACERoundCorner, LinksThatAreNotTwoPointsAreLeftAlone) {
  OwnedTrace before({{0, 0}, {10, 0}}), after({{10, 4}, {0, 4}}), link({{10, 0}, {10, 2}, {10, 4}});
  // Starts as a non-null pointer so that a write of null would be noticed as well. It is borrowed
  // from before, which remains the owner.
  Trace *out = before.t;  // must stay unwritten
  Trace *const marker = out;
  EXPECT_EQ(TRACERoundCorner(6.0, before.t, after.t, link.t, &out), ST_OK);
  EXPECT_EQ(out, marker);
  EXPECT_EQ(TRACERoundCorner(6.0, nullptr, after.t, link.t, &out), ST_OK);
  EXPECT_EQ(out, marker);
}

// ----- Rounding by offsets -----

TEST(TRACERoundList, RoundsTheCornersOfASquare) {
  testsupport::OwnedList list({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
  ElemArray *array = nullptr;
  // Working storage for the intersections, sized by their record type. It belongs to the caller
  // and is freed before the checks, so the rounded trace must not depend on it.
  ASSERT_EQ(arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &array), ST_OK);
  ASSERT_EQ(TRACERoundList(0.001, 2.0, 135.0, array, list.list), ST_OK);
  arrayFree(array);
  // The list went in by value, so the rounded loop has to be reachable from the same head node,
  // which the fixture later frees.
  ASSERT_EQ(bslistCount(list.list), 1);
  Trace *rounded = list.trace();
  EXPECT_TRUE(traceIsClosedXY(rounded));
  double area = 0.0;
  ASSERT_EQ(traceGetArea(rounded, &area), ST_OK);
  // A right-angle corner of radius 2 loses 2 * 2 - pi, about 0.858. Four of them leave about 96.57
  // of 100. The absolute value keeps the orientation out of this check.
  EXPECT_NEAR(std::fabs(area), 100.0 - 4.0 * (4.0 - kPi), 0.05);
  // Each corner is cut back to the arc of radius 2; the sides stay where they were.
  for (const Point3 &corner : {Point3{0, 0, 0}, Point3{10, 0, 0}, Point3{10, 10, 0}, Point3{0, 10, 0}}) {
    double distance = 0.0;
    ASSERT_EQ(traceGetClosestPointXY(&corner, rounded, nullptr, &distance, nullptr, nullptr, nullptr, nullptr, nullptr),
              ST_OK);
    // The arc's centre is 2 in from both sides, so the corner is 2 * sqrt(2), about 2.828, from it
    // and 0.828 from the arc.
    EXPECT_NEAR(distance, 2.0 * std::sqrt(2.0) - 2.0, 0.01);
  }
  const Point3 side{5, 0, 0};
  // Starts away from the expected 0, so a query that wrote nothing would fail the check.
  double distance = 1.0;
  ASSERT_EQ(traceGetClosestPointXY(&side, rounded, nullptr, &distance, nullptr, nullptr, nullptr, nullptr, nullptr),
            ST_OK);
  EXPECT_NEAR(distance, 0.0, 1e-6);

  // Without a caller's array the rounding uses its own.
  testsupport::OwnedList other({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
  ASSERT_EQ(TRACERoundList(0.001, 2.0, 135.0, nullptr, other.list), ST_OK);
  EXPECT_EQ(pointsOf(other.trace()).size(), pointsOf(rounded).size());
}

TEST(TRACERoundLeftRight, NullTraceIsRefused) {
  TraceList out = nullptr;
  EXPECT_EQ(TRACERoundLeftRight(0.001, 1.0, nullptr, nullptr, &out), ST_NULL_REF);
  EXPECT_EQ(TRACERoundRightLeft(0.001, 1.0, nullptr, nullptr, &out), ST_NULL_REF);
}

namespace {

// A pocket wall merged with a round and a square island, offset by a tool and a stock: its
// inward offset by 2 splits into the main loop and a sliver in the notch at the top left that
// touches it at (12, 49), so the two offsets back out overlap and touch at (12, 47).
const std::vector<P> kPocketLoop = {
    {51, 51, 0, 0x61}, {9, 51, 0, 0x61}, {9, 51, 0, 0x61}, {9, 46.733200530681515, 0, 0x61},
    {9, 46.733200530681515, 0, 0x61}, {22.908712114635719, 43.038404810405311, 0, 0x31},
    {29, 29.999999999999996, 0, 0x21}, {22.908712114635716, 16.961595189594707, 0, 0x31},
    {9, 13.266799469318478, 0, 0x61}, {9, 13.266799469318478, 0, 0x61}, {9, 9, 0, 0x61}, {9, 9, 0, 0x61},
    {91, 9, 0, 0x61}, {91, 9, 0, 0x61}, {91, 51, 0, 0x61}, {91, 51, 0, 0x61}, {85, 51, 0, 0x61}, {85, 51, 0, 0x61},
    {85, 46, 0, 0x21}, {84.993707260071261, 45.775718211051263, 0, 0x21},
    {84.962268309537478, 45.215895830534727, 0, 0x21}, {84.912045123539158, 44.770152726264484, 0, 0x21},
    {84.818123634982058, 44.217370436999445, 0, 0x21}, {84.718308848689503, 43.780053284519013, 0, 0x21},
    {84.563085939322235, 43.241262644524753, 0, 0x21}, {84.414934781586979, 42.817870960763798, 0, 0x21},
    {84.200362469557234, 42.299847574951841, 0, 0x21}, {84.005738027147132, 41.895705755991301, 0, 0x21},
    {83.734514683776467, 41.404964069002411, 0, 0x21}, {83.49586447197845, 41.025154432704063, 0, 0x21},
    {83.171400888177175, 40.567865805987083, 0, 0x21}, {82.891726071872824, 40.217164678898328, 0, 0x21},
    {82.518102565465412, 39.799079782259255, 0, 0x21}, {82.200920217740745, 39.481897434534595, 0, 0x21},
    {81.782835321101672, 39.108273928127183, 0, 0x21}, {81.432134194012889, 38.828599111822811, 0, 0x21},
    {80.974845567295901, 38.504135528021536, 0, 0x21}, {80.595035930997639, 38.265485316223561, 0, 0x21},
    {80.104294244008756, 37.99426197285289, 0, 0x21}, {79.700152425048159, 37.799637530442759, 0, 0x21},
    {79.182129039236202, 37.585065218413014, 0, 0x21}, {78.758737355475205, 37.436914060677751, 0, 0x21},
    {78.219946715480944, 37.281691151310476, 0, 0x21}, {77.782629563000555, 37.181876365017942, 0, 0x21},
    {77.229847273735516, 37.087954876460842, 0, 0x21}, {76.78410416946528, 37.037731690462515, 0, 0x21},
    {76.224281788948744, 37.006292739928732, 0, 0x21}, {76, 37, 0, 0x21}, {60, 37, 0, 0x21},
    {59.775718211051213, 37.006292739928739, 0, 0x21}, {59.215895830534677, 37.037731690462522, 0, 0x21},
    {58.770152726264534, 37.087954876460842, 0, 0x21}, {58.217370436999495, 37.181876365017935, 0, 0x21},
    {57.780053284519013, 37.28169115131049, 0, 0x21}, {57.241262644524753, 37.436914060677772, 0, 0x21},
    {56.817870960763841, 37.585065218413007, 0, 0x21}, {56.299847574951883, 37.799637530442745, 0, 0x21},
    {55.895705755991223, 37.994261972852904, 0, 0x21}, {55.404964069002332, 38.265485316223582, 0, 0x21},
    {55.025154432704092, 38.504135528021543, 0, 0x21}, {54.567865805987111, 38.828599111822811, 0, 0x21},
    {54.217164678898328, 39.108273928127183, 0, 0x21}, {53.799079782259255, 39.481897434534595, 0, 0x21},
    {53.481897434534595, 39.799079782259255, 0, 0x21}, {53.108273928127183, 40.217164678898328, 0, 0x21},
    {52.828599111822832, 40.567865805987083, 0, 0x21}, {52.504135528021557, 41.025154432704063, 0, 0x21},
    {52.265485316223554, 41.404964069002368, 0, 0x21}, {51.994261972852883, 41.895705755991258, 0, 0x21},
    {51.799637530442759, 42.299847574951841, 0, 0x21}, {51.585065218413014, 42.817870960763798, 0, 0x21},
    {51.436914060677751, 43.241262644524795, 0, 0x21}, {51.281691151310476, 43.780053284519056, 0, 0x21},
    {51.181876365017949, 44.217370436999438, 0, 0x21}, {51.087954876460849, 44.77015272626447, 0, 0x21},
    {51.037731690462515, 45.21589583053472, 0, 0x21}, {51.006292739928732, 45.775718211051263, 0, 0x21},
    {51, 46, 0, 0x21}, {51, 51, 0, 0x61},
};

}  // namespace

TEST(TRACERoundList, LoopWhoseInwardOffsetSplitsAtATouchStaysOneClosedLoop) {
  testsupport::OwnedList list({kPocketLoop});
  // Taken before the call, because the rounding replaces the loop in this list.
  const double inputArea = areaOf(list.trace());
  ASSERT_EQ(TRACERoundList(0.01, 2.0, 135.0, nullptr, list.list), ST_OK);
  ASSERT_EQ(bslistCount(list.list), 1);
  Trace *rounded = list.trace();
  ASSERT_TRUE(traceIsClosedXY(rounded));
  EXPECT_EQ(orientationOf(rounded), 1);
  // Starts at 1 so that an output left unwritten does not pass as free of crossings.
  int crosses = 1;
  ASSERT_EQ(traceHasSelfIntersection(rounded, &crosses), ST_OK);
  EXPECT_EQ(crosses, 0);
  // Six right-angle corners lose 4 - pi each; the two sharp corners at the round island a little more.
  const double lost = inputArea - areaOf(rounded);
  // Six corners at about 0.858 make 5.15 the least that can be lost. The upper bound leaves room
  // for the two sharp corners and rules out a result that dropped a larger piece of the pocket.
  EXPECT_GT(lost, 6.0 * (4.0 - kPi));
  EXPECT_LT(lost, 10.0);
  // Right-angle corners, the seam's among them, are cut back to the arc of radius 2.
  for (const P &corner : std::vector<P>{{51, 51}, {9, 51}, {9, 9}, {91, 9}, {91, 51}, {85, 51}}) {
    SCOPED_TRACE(testing::PrintToString(corner));
    EXPECT_NEAR(distanceTo(corner, rounded), 2.0 * std::sqrt(2.0) - 2.0, 0.01);
  }
  // The walls and the islands' sides stay where they were; the notch stays, its wall reached where
  // the arc of its corner ends.
  for (const P &onWall : std::vector<P>{{30, 51}, {50, 9}, {91, 30}, {29, 30}, {68, 37}, {9, 49}}) {
    SCOPED_TRACE(testing::PrintToString(onWall));
    EXPECT_NEAR(distanceTo(onWall, rounded), 0.0, 1e-3);
  }
}

// ----- Drivers over a region's pass groups -----

TEST(TRACERoundFacingPasses, FilletsCutsOnlyWithTheChosenMinimumRadius) {
  const std::vector<P> shortCorner = {{-0.5, 0}, {0, 0}, {0, 0.5}};
  // Rounding on, radius 1.0, minimum radius 0.6, then the smallest and largest angle. The blocks
  // below change this one record, so a value set in one carries over into the next.
  CornerRoundParams params{1, 1.0, 0.6, 0.0, kPi};
  {
    Region region({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}});
    // Motion type 101 is a cut and 102 a link. The first two passes have the same points, so the
    // type alone decides between them.
    TraceGroup *g = region.addGroup({passNode(kCorner, 101), passNode(kCorner, 102), passNode(shortCorner, 101)});
    ASSERT_EQ(TRACERoundFacingPasses(0.1, &params, &region.node), ST_OK);
    expectPoints(passAt(g, 0), kCornerFilleted);
    expectPoints(passAt(g, 1), kCorner);       // a link is no cut
    expectPoints(passAt(g, 2), shortCorner);   // 0.5 does not exceed 0.6
  }
  {
    // A minimum radius equal to the radius is replaced by a fifth of it.
    params.minRadius = 1.0;
    Region region({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}});
    TraceGroup *g = region.addGroup({passNode(shortCorner, 101)});
    ASSERT_EQ(TRACERoundFacingPasses(0.1, &params, &region.node), ST_OK);
    // With the minimum of 1.0 taken as 0.2, the 0.5 that the short legs allow is enough, and the
    // corner's 3 points become 5.
    EXPECT_EQ(pointsOf(passAt(g, 0)).size(), 5u);
  }
  {
    params.enabled = 0;
    Region region({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}});
    TraceGroup *g = region.addGroup({passNode(kCorner, 101)});
    ASSERT_EQ(TRACERoundFacingPasses(0.1, &params, &region.node), ST_OK);
    expectPoints(passAt(g, 0), kCorner);
    // Missing parameters act like disabled ones: the call succeeds without rounding.
    EXPECT_EQ(TRACERoundFacingPasses(0.1, nullptr, &region.node), ST_OK);
  }
}

TEST(TRACERoundFacingPasses, AbortEndsAfterTheFirstGroup) {
  // Declared before the region, so it is destroyed last.
  AbortGuard guard;
  CornerRoundParams params{1, 1.0, 0.5, 0.0, kPi};
  Region region({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}});
  TraceGroup *g1 = region.addGroup({passNode(kCorner, 101)});
  TraceGroup *g2 = region.addGroup({passNode(kCorner, 101)});
  BeginBusy();
  SetUserAbort();
  // The abort is already set on entry, yet the first group comes out rounded: the poll follows the
  // work on a group, and the second group is left as it was.
  EXPECT_EQ(TRACERoundFacingPasses(0.1, &params, &region.node), ST_ABORTED);
  expectPoints(passAt(g1, 0), kCornerFilleted);
  expectPoints(passAt(g2, 0), kCorner);
}

TEST(TRACERoundRegion, RoundsLinksThatStayInsideTheRegion) {
  // Kind 0 tests the node's own loop, kind 2 the loops of its trace list.
  struct Case {
    int kind;
    double maxX;
    // The link from (18, 2) to (18, 4) becomes a half circle of radius 1 that reaches x = 19. A
    // wall at 20 leaves room for it; a wall at 18.5 would be crossed, so the link stays straight.
    bool rounded;
  } cases[] = {{0, 20.0, true}, {0, 18.5, false}, {2, 20.0, true}, {2, 18.5, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.maxX);
    SCOPED_TRACE(c.kind);
    const std::vector<P> loop = {{0, 0}, {c.maxX, 0}, {c.maxX, 10}, {0, 10}, {0, 0}};
    // For kind 2 the node's own loop is widened to 30, where the arc would fit in both cases. The
    // outcome then depends on the loop in the trace list alone.
    Region region(c.kind == 0 ? loop : std::vector<P>{{0, 0}, {30, 0}, {30, 10}, {0, 10}, {0, 0}});
    if (c.kind == 2) bslistAppend(passNode(loop, 0), &region.node.traces);
    // The link stands between two cuts because its rounding depends on the directions of the
    // passes before and after it.
    TraceGroup *g = region.addGroup(
        {passNode({{2, 2}, {18, 2}}, 101), passNode({{18, 2}, {18, 4}}, 102), passNode({{18, 4}, {2, 4}}, 101)});
    ASSERT_EQ(TRACERoundRegion(c.kind, 2.0, &region.node), ST_OK);
    if (c.rounded)
      expectPoints(passAt(g, 1), {{18, 2}, {19, 3, 0, 16}, {18, 4}});
    else
      expectPoints(passAt(g, 1), {{18, 2}, {18, 4}});
  }
}

TEST(TRACERoundRegion, AbortReturnsMinus20) {
  AbortGuard guard;
  Region region({{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}});
  TraceGroup *g = region.addGroup(
      {passNode({{2, 2}, {18, 2}}, 101), passNode({{18, 2}, {18, 4}}, 102), passNode({{18, 4}, {2, 4}}, 101)});
  BeginBusy();
  SetUserAbort();
  // The region has a single group, so the abort is reported even when no work remains after the
  // poll.
  EXPECT_EQ(TRACERoundRegion(0, 2.0, &region.node), ST_ABORTED);
  EXPECT_EQ(pointsOf(passAt(g, 1)).size(), 3u);  // the group before the poll is done
}
