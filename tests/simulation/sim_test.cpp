/*
 * Checks how a stepper turns a list of tool motions into single positions: plain points, chords of
 * an arc, and the moves of a drilling cycle. The tests build a small list, wrap it in a ring of
 * operations, create a stepper on that ring and compare the positions it yields with hand-worked
 * ones. Creating the stepper already enters the first operation, so walking can start at once;
 * simNextOperation is called only after the end flag, to move on to the next one.
 */
#include "simulation/sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "support/cls_build.h"

namespace {

using testsupport::OwnedCls;

// A ring of operations over the given lists (the lists stay the caller's).
struct OwnedOps {
  // The ring's elements are pointers to operations, not the operations themselves, which is why
  // ringAppend is given the address of op. The destructor therefore has to free the operations
  // separately, through mops.
  Ring *ring = nullptr;
  std::vector<Mop *> mops;
  explicit OwnedOps(std::initializer_list<ClsList *> lists) {
    EXPECT_EQ(ringCreate(int(sizeof(Mop *)), &ring), ST_OK);
    for (ClsList *list : lists) {
      Mop *op = static_cast<Mop *>(std::calloc(1, sizeof(Mop)));
      op->cls = list;
      mops.push_back(op);
      EXPECT_EQ(ringAppend(ring, &op), ST_OK);
    }
  }
  ~OwnedOps() {
    ringFree(&ring);
    for (Mop *op : mops) std::free(op);
  }
};

// Declared after the OwnedOps in the tests, so it is destroyed first, while the ring and lists it
// steps through still exist. It also frees the stepper when an ASSERT leaves the test early.
struct OwnedStepper {
  SimStepper *s = nullptr;
  ~OwnedStepper() { simFreeStepper(&s); }
};

// A copy of the stepper's current fields, needed because the next simNextPosition overwrites them.
struct Step {
  Point3 point, axis;
  int feedKind, moveCount;
};

// Every position of the current operation until the end flag.
std::vector<Step> walkOperation(SimStepper *s) {
  std::vector<Step> out;
  // The bound keeps a stepper that never raises the end flag from hanging the test; the size
  // checks in the callers then fail instead.
  for (int guard = 0; guard < 100000; ++guard) {
    int end = 0;
    EXPECT_EQ(simNextPosition(s, &end), ST_OK);
    if (end) break;
    out.push_back({s->currentPoint, s->currentAxis, s->feedKind, s->moveCount});
  }
  return out;
}

double dist(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Divides the arc with clsDivideArc itself, so a test using this checks where the chords come in
// the sequence, not how finely the arc is split. The first and last points are dropped because the
// list's own points already supply the arc's ends.
std::vector<Point3> chordPoints(const ClsCircle &arc, Point3 from, Point3 to) {
  double tolerance = 0;
  bsGetTolerance(7, &tolerance);
  ElemArray *points = nullptr;
  EXPECT_EQ(arrayCreateElem(int(sizeof(Point3)), 8, 8, &points), ST_OK);
  EXPECT_EQ(clsDivideArc(2 * tolerance, &arc, &from, &to, points), ST_OK);
  const auto *p = static_cast<const Point3 *>(points->data);
  std::vector<Point3> inner(p + 1, p + points->count - 1);
  arrayFree(points);
  return inner;
}

TEST(SimStepper, PointsAxisArcAndCycleStepInOrder) {
  OwnedCls c;
  c.start().at(0, 0, 50);
  const Point3 axisPoint{10, 0, 50}, axis{0, 0.6, 0.8};
  ASSERT_EQ(clsAddPointWithAxis(&axisPoint, &axis, c.get()), ST_OK);
  c.motion(MOTION_PLUNGE).at(10, 0, 5).arc({0, 0, 5}, {0, 0, 1}, 10).at(0, 10, 5);
  // The 10 and the 2 show up as depth below and clearance above the hole's point: a hole at z 0
  // gives 2, -10, 2 and the one at z -1 gives 1, -11, 1. The spindle statement between the holes
  // must neither add a position nor end the cycle.
  ASSERT_EQ(clsAddCycle(1, 0, 0, 10, 0, 0, 2, 0, 0, 0, c.get()), ST_OK);
  c.at(20, 20, 0).post("SPINDL", "ON").at(30, 20, -1).post("CYCLE", "OFF").motion(MOTION_TRANSFER).at(30, 20, 50);

  std::vector<Point3> want = {{0, 0, 50}, {10, 0, 50}, {10, 0, 5}};
  const std::vector<Point3> chords = chordPoints({{0, 0, 5}, {0, 0, 1}, 10, 0}, {10, 0, 5}, {0, 10, 5});
  ASSERT_GE(chords.size(), 1u);
  want.insert(want.end(), chords.begin(), chords.end());
  // The cycle enters at the arc's end height; each hole: over it, clearance, bottom, clearance.
  const std::vector<Point3> cycle = {{0, 10, 5},  {20, 20, 5},  {20, 20, 2}, {20, 20, -10}, {20, 20, 2},
                                     {30, 20, 2}, {30, 20, 1},  {30, 20, -11}, {30, 20, 1}, {30, 20, 50}};
  want.insert(want.end(), cycle.begin(), cycle.end());

  OwnedOps ops({c.get()});
  OwnedStepper st;
  ASSERT_EQ(simCreateStepper(ops.ring, nullptr, 0, &st.s), ST_OK);
  // The stepper was created with 0 here, which it must turn into 1.
  EXPECT_EQ(st.s->redrawEvery, 1);
  const std::vector<Step> steps = walkOperation(st.s);
  ASSERT_EQ(steps.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(dist(steps[i].point, want[i]), 1e-12);
    // The count starts at 1 and includes chord points and cycle moves, not just points written in
    // the list.
    EXPECT_EQ(steps[i].moveCount, int(i) + 1);
    // The axis comes with the point that carries one and stays for the plain points after it.
    const Point3 wantAxis = i == 0 ? Point3{0, 0, 0} : axis;
    EXPECT_EQ(dist(steps[i].axis, wantAxis), 0);
    // The two points before the plunge motion are cuts; the plunge feed then holds through the arc
    // and the whole cycle until the transfer motion changes it for the last point.
    const int wantFeed = i == want.size() - 1 ? FEED_TRANSFER : i >= 2 ? FEED_PLUNGE : FEED_CUT;
    EXPECT_EQ(steps[i].feedKind, wantFeed);
  }
  EXPECT_EQ(st.s->operationActive, 0);
  EXPECT_EQ(simNextOperation(st.s), 0) << "one operation: the ring is done";
}

TEST(SimStepper, OnePointAndSeveralOperations) {
  OwnedCls one, none, two;
  one.start().at(1, 2, 3);
  none.start();
  two.start().at(4, 5, 6).at(7, 8, 9);
  OwnedOps ops({one.get(), none.get(), two.get()});
  OwnedStepper st;
  ASSERT_EQ(simCreateStepper(ops.ring, nullptr, 3, &st.s), ST_OK);
  std::vector<Step> steps = walkOperation(st.s);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].moveCount, 1);
  EXPECT_EQ(dist(steps[0].point, {1, 2, 3}), 0);
  // With a single point there is nothing before it, so the previous point equals the current one.
  EXPECT_EQ(dist(st.s->previousPoint, {1, 2, 3}), 0);
  // The operation without points is passed over.
  ASSERT_EQ(simNextOperation(st.s), 1);
  steps = walkOperation(st.s);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(dist(steps[1].point, {7, 8, 9}), 0);
  // The previous point trails by one position, and the call that reports the end does not move it.
  EXPECT_EQ(dist(st.s->previousPoint, {4, 5, 6}), 0);
  EXPECT_EQ(simNextOperation(st.s), 0);
}

TEST(SimStepper, ZLevelSkipWaitsForTheEndOfAnArc) {
  OwnedCls c;
  c.start().at(10, 0, 0).arc({0, 0, 0}, {0, 0, 1}, 10).at(-10, 0, 0).motion(MOTION_ZLEVEL).at(-10, 0, -1);
  OwnedOps ops({c.get()});
  OwnedStepper st;
  ASSERT_EQ(simCreateStepper(ops.ring, nullptr, 1, &st.s), ST_OK);
  // Starting found at 7 shows that the skip really writes 0 rather than leaving the variable
  // alone.
  int end = 0, found = 7;
  ASSERT_EQ(simNextPosition(st.s, &end), ST_OK);   // the first point
  ASSERT_EQ(simNextPosition(st.s, &end), ST_OK);   // the first chord point
  EXPECT_EQ(simSkipToNextZLevel(st.s, &found), nullptr);
  EXPECT_EQ(found, 0) << "mid-arc reports nothing";
  // Through the chords to the arc's end point.
  while (std::fabs(st.s->currentPoint.x + 10) > 1e-12 || std::fabs(st.s->currentPoint.y) > 1e-12) {
    ASSERT_EQ(simNextPosition(st.s, &end), ST_OK);
    // Stops the loop if the list runs out before the arc's end point is met.
    ASSERT_EQ(end, 0);
  }
  ClsRecord *level = simSkipToNextZLevel(st.s, &found);
  EXPECT_EQ(found, 1);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->motion, MOTION_ZLEVEL);
  // The skip moves the stepper itself onto the level's motion record, so the next position is the
  // point after it, at z -1.
  EXPECT_EQ(st.s->currentRecord, level);
  ASSERT_EQ(simNextPosition(st.s, &end), ST_OK);
  EXPECT_EQ(dist(st.s->currentPoint, {-10, 0, -1}), 0);
  EXPECT_EQ(simSkipToNextZLevel(nullptr, &found), nullptr);
  EXPECT_EQ(found, 0);
}

// Emptying the positions used to leave currentPosition on a recycled record.
TEST(SimStepper, EmptiedPositionsForgetThePositionReached) {
  OwnedCls c;
  c.start().at(0, 0, 5);
  ASSERT_EQ(clsAddCycle(1, 0, 0, 1, 0, 0, 1, 0, 0, 0, c.get()), ST_OK);
  c.post("CYCLE", "OFF");   // a cycle without holes ends the list
  OwnedOps ops({c.get()});
  OwnedStepper st;
  ASSERT_EQ(simCreateStepper(ops.ring, nullptr, 1, &st.s), ST_OK);
  // Only the start point comes out, as the cycle has no hole to make moves for.
  EXPECT_EQ(walkOperation(st.s).size(), 1u);
  EXPECT_EQ(st.s->currentPosition, nullptr);
  int found = 7;
  EXPECT_EQ(simSkipToNextZLevel(st.s, &found), nullptr);
  EXPECT_EQ(found, 0);
}

TEST(SimStepper, CycleWithoutOffStepsItsHolesAndEnds) {
  OwnedCls c;
  c.start().at(0, 0, 20);
  ASSERT_EQ(clsAddCycle(1, 0, 0, 5, 0, 0, 1, 0, 0, 0, c.get()), ST_OK);
  c.at(1, 1, 0).at(2, 1, 0);
  OwnedOps ops({c.get()});
  OwnedStepper st;
  ASSERT_EQ(simCreateStepper(ops.ring, nullptr, 1, &st.s), ST_OK);
  const std::vector<Step> steps = walkOperation(st.s);
  // Nine positions: the start, then four for each of the two holes. The first hole is entered at
  // the start height of 20, the second at the clearance height 1 where the first one ended, so its
  // entry and clearance coincide and (2, 1, 1) is expected twice in a row.
  const std::vector<Point3> want = {{0, 0, 20}, {1, 1, 20}, {1, 1, 1}, {1, 1, -5}, {1, 1, 1},
                                    {2, 1, 1},  {2, 1, 1},  {2, 1, -5}, {2, 1, 1}};
  ASSERT_EQ(steps.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(dist(steps[i].point, want[i]), 0) << i;
  EXPECT_EQ(st.s->operationActive, 0);
}

}  // namespace
