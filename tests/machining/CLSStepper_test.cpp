/*
 * Builds small CLS lists and checks the positions that the stepper hands out for them, one call at
 * a time. The walk helper creates a stepper, drains it until Next returns 0 and frees it, so most
 * checks work on a plain vector of points. Straight moves must come back as given, arcs as the
 * points of their division and drilling cycles as the single moves of each hole.
 */
#include "machining/CLSStepper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "machining/cls.h"
#include "support/cls_build.h"

namespace {

using testsupport::OwnedCls;

std::vector<Point3> walk(ClsList *list) {
  ClsStepper *stepper = nullptr;
  EXPECT_EQ(CLSStepperCreate(list, &stepper), ST_OK);
  std::vector<Point3> out;
  Point3 p{};
  // Starts at a value other than 0, so the check in the loop proves that Next writes the flag.
  int flag = 7;
  while (CLSStepperNext(stepper, &p, &flag)) {
    EXPECT_EQ(flag, 0);
    out.push_back(p);
  }
  CLSStepperFree(&stepper);
  EXPECT_EQ(stepper, nullptr);
  return out;
}

// The tests compare this with exactly 0 where a position must be reproduced without rounding.
double dist(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

TEST(CLSStepper, ArcComesAtItsChordSteps) {
  OwnedCls c;
  // A half circle from (10,0,0) over the top to (-10,0,0), then a line down to (-10,-5,0). The arc
  // record holds no end points of its own: they are the positions before and after it.
  c.start().move(FEED_CUT, 10, 0, 0).arc({0, 0, 0}, {0, 0, 1}, 10).at(-10, 0, 0).at(-10, -5, 0);
  const std::vector<Point3> steps = walk(c.get());
  double tolerance = 0;
  bsGetTolerance(7, &tolerance);
  ASSERT_GE(steps.size(), 5u);
  EXPECT_EQ(dist(steps.front(), {10, 0, 0}), 0);
  EXPECT_EQ(dist(steps.back(), {-10, -5, 0}), 0);
  EXPECT_EQ(dist(steps[steps.size() - 2], {-10, 0, 0}), 0);
  // Between the arc's ends: every position on the circle, counter-clockwise, each chord's
  // sagitta within twice the machining tolerance, no position repeated.
  double previousAngle = 0;
  // Leaves out the last step, which ends the straight line and is not on the circle.
  for (size_t i = 1; i + 1 < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Point3 &p = steps[i];
    EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-9);
    const double angle = std::atan2(p.y, p.x);  // in (0, pi] along this half circle
    if (i > 1) {
      EXPECT_GT(angle, previousAngle);
    }
    previousAngle = angle;
    const double chord = dist(steps[i - 1], p);
    EXPECT_GT(chord, 0);
    // The sagitta is r - sqrt(r² - (chord/2)²): with radius 10, a chord of 2 gives 10 - sqrt(99),
    // about 0.05.
    EXPECT_LE(10 - std::sqrt(100 - chord * chord / 4), 2 * tolerance + 1e-12);
  }
  ElemArray *division = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(Point3)), 8, 8, &division), ST_OK);
  const ClsCircle arc{{0, 0, 0}, {0, 0, 1}, 10, 0};
  const Point3 s{10, 0, 0}, e{-10, 0, 0};
  // Divides the same arc directly at twice the tolerance, to show that the stepper adds and drops
  // no points.
  ASSERT_EQ(clsDivideArc(2 * tolerance, &arc, &s, &e, division), ST_OK);
  EXPECT_EQ(int(steps.size()), division->count + 1);   // the division's points and the last move
  arrayFree(division);
}

TEST(CLSStepper, LongListComesInOrder) {
  OwnedCls c;
  c.start().motion(MOTION_CUT);
  constexpr int kMoves = 100000;
  // Gives each move its own x, so a lost, doubled or swapped one shows up: move 3 must come back
  // with x 3 and y 21 % 13 = 8. The motion record before them yields no position.
  for (int i = 0; i < kMoves; ++i) c.at(i, (i * 7) % 13, -(i % 5));
  const std::vector<Point3> steps = walk(c.get());
  ASSERT_EQ(int(steps.size()), kMoves);
  for (int i = 0; i < kMoves; ++i) {
    ASSERT_EQ(steps[size_t(i)].x, i);
    ASSERT_EQ(steps[size_t(i)].y, (i * 7) % 13);
  }
}

// The first hole is entered at the height of the move before it, 50, then goes to 2, down to -10
// and back to 2. The second is approached at 2 already, so (2,2,2) comes twice in a row. After
// CYCLE/OFF a point is a plain move again.
TEST(CLSStepper, CycleHolesAreExpanded) {
  OwnedCls c;
  c.start().move(FEED_CUT, 0, 0, 50);
  ASSERT_EQ(clsAddCycle(1, 0, 0, 10, 0, 0, 2, 0, 0, 0, c.get()), ST_OK);
  c.at(1, 1, 0).at(2, 2, 0).post("CYCLE", "OFF").at(3, 3, 50);
  const std::vector<Point3> steps = walk(c.get());
  const std::vector<Point3> want = {{0, 0, 50}, {1, 1, 50}, {1, 1, 2},   {1, 1, -10}, {1, 1, 2},
                                    {2, 2, 2},  {2, 2, 2},  {2, 2, -10}, {2, 2, 2},   {3, 3, 50}};
  ASSERT_EQ(steps.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(dist(steps[i], want[i]), 0) << i;
}

// A failed create leaves the pointer null, and both Next and Free accept that null, so a caller
// needs no check of its own before draining or freeing.
TEST(CLSStepper, EdgesOfUse) {
  ClsStepper *stepper = nullptr;
  EXPECT_EQ(CLSStepperCreate(nullptr, &stepper), ST_BAD_ARGS);
  EXPECT_EQ(stepper, nullptr);
  Point3 p{};
  int flag = 0;
  EXPECT_EQ(CLSStepperNext(nullptr, &p, &flag), 0);
  CLSStepperFree(nullptr);
  CLSStepperFree(&stepper);
  OwnedCls empty;
  EXPECT_TRUE(walk(empty.get()).empty());
  // An arc with no point after it is passed over instead of holding the walk.
  OwnedCls open;
  open.start().at(1, 0, 0).arc({0, 0, 0}, {0, 0, 1}, 1);
  EXPECT_EQ(walk(open.get()).size(), 1u);
}

}  // namespace
