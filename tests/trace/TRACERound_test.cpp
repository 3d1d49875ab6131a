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
  EXPECT_EQ(traceListCreateNode(traceOf(points), &node), ST_OK);
  node->motionType = motionType;
  return node;
}

// A region node whose loop and groups the fixture owns.
struct Region {
  TraceNest node{};
  Trace *loop = nullptr;
  explicit Region(const std::vector<P> &boundary) {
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
  TraceGroup *addGroup(const std::vector<TraceListNode *> &passes) {
    auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    group->next = group->prev = group;
    for (TraceListNode *n : passes) bslistAppend(n, &group->traces);
    bslistAppend(group, &node.groups);
    return group;
  }
};

Trace *passAt(TraceGroup *group, int index) {
  auto *n = static_cast<TraceListNode *>(group->traces);
  for (int i = 0; i < index; ++i) n = n->next;
  return n->trace;
}

// Abort flag cleared again whatever the test does.
struct AbortGuard {
  ~AbortGuard() { EndBusy(); }
};

const std::vector<P> kCorner = {{-10, 0}, {0, 0}, {0, 10}};
const std::vector<P> kCornerFilleted = {{-10, 0}, {-1, 0}, {-1 + kS, 1 - kS, 0, 16}, {0, 1}, {0, 10}};

}  // namespace

// ----- Fillets of polyline corners -----

TEST(TRACERoundTrace, FilletsARightAngleWithTheFullRadius) {
  OwnedTrace t(kCorner);
  ASSERT_EQ(TRACERoundTrace(1.0, nullptr, 0.0, kPi, t.t), ST_OK);
  expectPoints(t.t, kCornerFilleted);
}

TEST(TRACERoundTrace, DuplicatePointsAtTheCornerAreReleased) {
  OwnedTrace t({{-10, 0}, {0, 0}, {0, 0}, {0, 10}});
  ASSERT_EQ(TRACERoundTrace(1.0, nullptr, 0.0, kPi, t.t), ST_OK);
  expectPoints(t.t, kCornerFilleted);
}

TEST(TRACERoundTrace, ShrinksTheRadiusToTheShorterSegmentAboveTheMinimum) {
  OwnedTrace t({{-0.5, 0}, {0, 0}, {0, 0.5}});
  const double minRadius = 0.2;
  ASSERT_EQ(TRACERoundTrace(1.0, &minRadius, 0.0, kPi, t.t), ST_OK);
  // Centre (-0.5, 0.5), radius 0.5: the fillet runs from end to end.
  expectPoints(t.t, {{-0.5, 0}, {-0.5, 0}, {-0.5 + 0.5 * kS, 0.5 - 0.5 * kS, 0, 16}, {0, 0.5}, {0, 0.5}});

  OwnedTrace sharp({{-0.5, 0}, {0, 0}, {0, 0.5}});
  const double tooLarge = 0.6;
  ASSERT_EQ(TRACERoundTrace(1.0, &tooLarge, 0.0, kPi, sharp.t), ST_OK);
  expectPoints(sharp.t, {{-0.5, 0}, {0, 0}, {0, 0.5}});
}

TEST(TRACERoundTrace, CornersThatMustStaySharp) {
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
  EXPECT_EQ(TRACERoundTrace(1.0, nullptr, 0.0, kPi, nullptr), ST_OK);
}

TEST(TRACERoundTrace, ClosedSquareKeepsItsSeamCorner) {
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
  OwnedTrace before({{0, 0}, {10, 0}}), after({{10, 4}, {0, 4}}), link({{10, 0}, {10, 4}});
  Trace *out = nullptr;
  ASSERT_EQ(TRACERoundCorner(6.0, before.t, after.t, link.t, &out), ST_OK);
  OwnedTrace owned(out);
  expectPoints(out, {{10, 0}, {12, 2, 0, 16}, {10, 4}});

  Trace *straight = nullptr;
  ASSERT_EQ(TRACERoundCorner(3.0, before.t, after.t, link.t, &straight), ST_OK);
  OwnedTrace ownedStraight(straight);
  expectPoints(straight, {{10, 0}, {10, 4}});
}

TEST(TRACERoundCorner, SideStepBetweenPassesRunningTheSameWayBecomesAnS) {
  OwnedTrace before({{0, -10}, {0, 0}}), after({{4, 0}, {4, 10}}), link({{0, 0}, {4, 0}});
  Trace *out = nullptr;
  ASSERT_EQ(TRACERoundCorner(6.0, before.t, after.t, link.t, &out), ST_OK);
  OwnedTrace owned(out);
  expectPoints(out, {{0, 0}, {1, 1, 0, 16}, {2, 0}, {3, -1, 0, 16}, {4, 0}});
}

TEST(TRACERoundCorner, LinksThatAreNotTwoPointsAreLeftAlone) {
  OwnedTrace before({{0, 0}, {10, 0}}), after({{10, 4}, {0, 4}}), link({{10, 0}, {10, 2}, {10, 4}});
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
  ASSERT_EQ(arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &array), ST_OK);
  ASSERT_EQ(TRACERoundList(0.001, 2.0, 135.0, array, list.list), ST_OK);
  arrayFree(array);
  ASSERT_EQ(bslistCount(list.list), 1);
  Trace *rounded = list.trace();
  EXPECT_TRUE(traceIsClosedXY(rounded));
  double area = 0.0;
  ASSERT_EQ(traceGetArea(rounded, &area), ST_OK);
  EXPECT_NEAR(std::fabs(area), 100.0 - 4.0 * (4.0 - kPi), 0.05);
  // Each corner is cut back to the arc of radius 2; the sides stay where they were.
  for (const Point3 &corner : {Point3{0, 0, 0}, Point3{10, 0, 0}, Point3{10, 10, 0}, Point3{0, 10, 0}}) {
    double distance = 0.0;
    ASSERT_EQ(traceGetClosestPointXY(&corner, rounded, nullptr, &distance, nullptr, nullptr, nullptr, nullptr, nullptr),
              ST_OK);
    EXPECT_NEAR(distance, 2.0 * std::sqrt(2.0) - 2.0, 0.01);
  }
  const Point3 side{5, 0, 0};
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

// ----- Drivers over a region's pass groups -----

TEST(TRACERoundFacingPasses, FilletsCutsOnlyWithTheChosenMinimumRadius) {
  const std::vector<P> shortCorner = {{-0.5, 0}, {0, 0}, {0, 0.5}};
  CornerRoundParams params{1, 1.0, 0.6, 0.0, kPi};
  {
    Region region({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}});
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
    EXPECT_EQ(pointsOf(passAt(g, 0)).size(), 5u);
  }
  {
    params.enabled = 0;
    Region region({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}});
    TraceGroup *g = region.addGroup({passNode(kCorner, 101)});
    ASSERT_EQ(TRACERoundFacingPasses(0.1, &params, &region.node), ST_OK);
    expectPoints(passAt(g, 0), kCorner);
    EXPECT_EQ(TRACERoundFacingPasses(0.1, nullptr, &region.node), ST_OK);
  }
}

TEST(TRACERoundFacingPasses, AbortEndsAfterTheFirstGroup) {
  AbortGuard guard;
  CornerRoundParams params{1, 1.0, 0.5, 0.0, kPi};
  Region region({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}});
  TraceGroup *g1 = region.addGroup({passNode(kCorner, 101)});
  TraceGroup *g2 = region.addGroup({passNode(kCorner, 101)});
  BeginBusy();
  SetUserAbort();
  EXPECT_EQ(TRACERoundFacingPasses(0.1, &params, &region.node), ST_ABORTED);
  expectPoints(passAt(g1, 0), kCornerFilleted);
  expectPoints(passAt(g2, 0), kCorner);
}

TEST(TRACERoundRegion, RoundsLinksThatStayInsideTheRegion) {
  // Kind 0 tests the node's own loop, kind 2 the loops of its trace list.
  struct Case {
    int kind;
    double maxX;
    bool rounded;
  } cases[] = {{0, 20.0, true}, {0, 18.5, false}, {2, 20.0, true}, {2, 18.5, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.maxX);
    SCOPED_TRACE(c.kind);
    const std::vector<P> loop = {{0, 0}, {c.maxX, 0}, {c.maxX, 10}, {0, 10}, {0, 0}};
    Region region(c.kind == 0 ? loop : std::vector<P>{{0, 0}, {30, 0}, {30, 10}, {0, 10}, {0, 0}});
    if (c.kind == 2) bslistAppend(passNode(loop, 0), &region.node.traces);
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
  EXPECT_EQ(TRACERoundRegion(0, 2.0, &region.node), ST_ABORTED);
  EXPECT_EQ(pointsOf(passAt(g, 1)).size(), 3u);  // the group before the poll is done
}
