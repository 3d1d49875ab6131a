/*
 * Checks the rounded corners that offsetting puts between two sides, first on a single corner fan
 * and then through whole open and closed offsets. The fan tests pass two side normals, a radius
 * and a sagitta tolerance, and count the points that come back. The later tests build small
 * traces, offset them and look at the number of pieces, their ends, lengths and area. A positive
 * distance lies to the left of the direction of travel, so the winding of the input decides
 * whether a corner opens into a fan or splits the result into pieces.
 */
#include "trace/TraceOffset_corner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/status.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "support/trace_build.h"

namespace {

using testsupport::OwnedList;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::tracesOf;

// Closed 10 by 10 square with the first point repeated at the end. Counter-clockwise puts the left
// side inside, so a positive distance shrinks it; clockwise makes the same distance grow it.
std::vector<P> square(bool ccw) {
  if (ccw) return {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  return {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
}

TEST(TraceOffsetCorner, FanStepsAtTheSagitta) {
  TracePoint corner{};
  const Point3 tangent{1, 0, 0}, n1{0, 1, 0}, n2{1, 0, 0};
  int32_t flags = 0x20;
  Trace *fan = nullptr;
  ASSERT_EQ(traceOffsetCornerFan(0, &corner, &tangent, &n1, nullptr, &n2, nullptr, 1.0, 0.001, &flags, &fan), ST_OK);
  OwnedTrace owned(fan);
  std::vector<P> pts = pointsOf(fan);
  // A sagitta of 0.001 at radius 1 allows a step of 2*acos(0.999), about 0.0895 rad. The quarter
  // turn of 1.5708 holds 17 whole steps, and one more point gives 18.
  EXPECT_EQ(pts.size(), 18u);
  for (const P &p : pts) {
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
    // The fan adds bit 0x80 to the 0x20 passed in.
    EXPECT_EQ(p.flags, 0xA0);
  }
  // Collinear: nothing.
  Trace *none = nullptr;
  ASSERT_EQ(traceOffsetCornerFan(0, &corner, &tangent, &n1, nullptr, &n1, nullptr, 1.0, 0.001, &flags, &none), ST_OK);
  EXPECT_EQ(none, nullptr);
  double dot = 0;
  // The test is strict: perpendicular vectors have a dot product of exactly 0 and count as not
  // positive.
  EXPECT_EQ(traceDotPositive(&n1, &tangent, &dot), 0);
  EXPECT_EQ(traceDotPositive(&n1, &n1, &dot), 1);
}

TEST(TraceOffsetCorner, FanPointsAppearOnceTheTurnReachesTheStep) {
  // Turns just either side of the step (and of the least angle of 1e-6), normals of any length.
  struct Case {
    // The turn is given as a multiple of the step, so 0.99 and 1.01 straddle the threshold
    // whatever the radius and tolerance. The scales stretch the normals, which must not change the
    // count.
    double radius, tolerance, turnInSteps, scale1, scale2;
    size_t points;
  } cases[] = {
      {1.0, 0.001, 0.3, 1, 1, 0},    {1.0, 0.001, 0.99, 1, 1, 0},  {1.0, 0.001, 1.01, 1, 1, 2},
      {1.0, 0.001, 1.01, 3, 0.2, 2}, {1.0, 0.001, 0.99, 0.2, 3, 0}, {1.0, 0.001, 2.01, 1, 1, 3},
      {1.0, 0.3, 0.99, 1, 1, 0},     {1.0, 0.3, 1.01, 1, 1, 2},     {1.0, 1.0, 0.98, 1, 1, 0},
      {1.0, 1e-14, 0.9, 1, 1, 0},    {1.0, 1e-14, 1.1, 1, 1, 4},    {1.0, 2.0, 1.5, 1, 1, 0},
  };
  for (const Case &c : cases) {
    double step = 0.0;
    // The tolerance is capped at the radius, where the step is already half a circle. With
    // tolerance 2.0, 1.5 steps make 270 degrees, which leaves the normals only 90 degrees apart,
    // hence no points.
    ASSERT_EQ(bsArcAngleFromSagitta(c.radius, std::fmin(c.tolerance, c.radius), &step), ST_OK);
    // A step below the least angle: the turn counts in millionths of a radian.
    const double turn = c.tolerance < 1e-10 ? c.turnInSteps * 1e-6 : c.turnInSteps * step;
    TracePoint corner{};
    corner.x = 2.0;
    // n2 is n1's direction turned counter-clockwise. For tolerance 1e-14 the step is about 2.8e-7,
    // so a turn of 1.1e-6 holds three whole steps and gives 4 points, while 0.9e-6 stays under the
    // least angle and gives none.
    const Point3 tangent{1, 0, 0}, n1{0, c.scale1, 0}, n2{-std::sin(turn) * c.scale2, std::cos(turn) * c.scale2, 0};
    int32_t flags = 0x20;
    Trace *fan = nullptr;
    SCOPED_TRACE(c.turnInSteps);
    ASSERT_EQ(traceOffsetCornerFan(0, &corner, &tangent, &n1, nullptr, &n2, nullptr, c.radius, c.tolerance, &flags,
                                   &fan),
              ST_OK);
    OwnedTrace owned(fan);
    EXPECT_EQ(pointsOf(fan).size(), c.points);
    EXPECT_EQ(flags, c.points ? 0xA0 : 0x20);
  }
  // The same turns at a corner of an open offset: the fan lies between the two sides.
  for (const auto &[turnInSteps, points] : {std::pair{0.99, 4u}, std::pair{1.01, 6u}}) {
    double step = 0.0;
    ASSERT_EQ(bsArcAngleFromSagitta(1.0, 0.001, &step), ST_OK);
    const double turn = turnInSteps * step;
    // The second side bends right, away from the offset on the left. Two offset sides have 4
    // points between them, and a turn of 1.01 steps adds the fan's 2.
    OwnedTrace t(std::vector<P>{{0, 0}, {10, 0}, {10 + 10 * std::cos(turn), -10 * std::sin(turn)}});
    OwnedList out;
    ASSERT_EQ(traceOffsetOpen(1.0, 0.001, t.t, &out.list), ST_OK);
    ASSERT_EQ(bslistCount(out.list), 1);
    EXPECT_EQ(pointsOf(out.trace()).size(), points);
  }
}

std::vector<std::vector<P>> openOffset(const std::vector<P> &in, double distance) {
  OwnedTrace t(in);
  OwnedList out;
  // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function with a result
  // can't do.
  EXPECT_EQ(traceOffsetOpen(distance, 0.001, t.t, &out.list), ST_OK);
  std::vector<std::vector<P>> pieces;
  for (Trace *piece : tracesOf(out.list)) pieces.push_back(pointsOf(piece));
  return pieces;
}

TEST(TraceOffsetCorner, ArcPointsLeftOpenAtTheEndAreNoSegments) {
  constexpr int A = TRACE_POINT_ARC;
  const std::vector<P> lines = {{0, 0}, {4, 0}, {4, 3}, {9, 5}};
  // A flagged point lies on the arc between its neighbours, so (4,0), (6,2), (8,0) form one arc.
  // It needs the unflagged point after it as its end.
  const std::vector<P> arc = {{0, 0}, {4, 0}, {6, 2, 0, A}, {8, 0}, {9, -3}};
  for (double distance : {0.5, -0.5}) {
    SCOPED_TRACE(distance);
    const auto plain = openOffset(lines, distance);
    ASSERT_FALSE(plain.empty());
    std::vector<P> one = lines, two = lines;
    one.push_back({10, 6, 0, A});
    two.push_back({10, 6, 0, A});
    two.push_back({11, 6, 0, A});
    EXPECT_EQ(openOffset(one, distance), plain);
    EXPECT_EQ(openOffset(two, distance), plain);
    // An arc inside the trace is offset as an arc, and one left open after it changes nothing.
    const auto withArc = openOffset(arc, distance);
    size_t arcPoints = 0;
    for (const auto &piece : withArc)
      for (const P &p : piece) arcPoints += (p.flags & A) != 0;
    EXPECT_EQ(arcPoints, 1u);
    std::vector<P> arcOpen = arc;
    arcOpen.push_back({10, -4, 0, A});
    EXPECT_EQ(openOffset(arcOpen, distance), withArc);
  }
  // A lone point has no segment: the call still succeeds, with an empty list.
  EXPECT_TRUE(openOffset({{1, 1}}, 0.5).empty());
}

TEST(TraceOffsetCorner, OpenOffsetOfInnerSquareGivesFourSides) {
  OwnedTrace sq(square(true));
  OwnedList out;
  ASSERT_EQ(traceOffsetOpen(1.0, 0.001, sq.t, &out.list), ST_OK);
  // Each corner turns towards the offset side, so no fan joins the sides and they stay separate at
  // their full length of 10.
  ASSERT_EQ(bslistCount(out.list), 4);
  for (Trace *t : tracesOf(out.list)) {
    double length = 0;
    traceGetLength(t, &length);
    EXPECT_NEAR(length, 10.0, 1e-12);
  }
}

TEST(TraceOffsetCorner, ClosedOffsetsOfSquare) {
  OwnedTrace inner(square(true));
  OwnedList a;
  ASSERT_EQ(traceOffsetClosed(1.0, 0.001, inner.t, &a.list), ST_OK);
  ASSERT_EQ(bslistCount(a.list), 1);
  EXPECT_TRUE(traceIsClosedXY(a.trace()));

  OwnedTrace outer(square(false));
  OwnedList b;
  ASSERT_EQ(traceOffsetClosed(1.0, 0.001, outer.t, &b.list), ST_OK);
  ASSERT_EQ(bslistCount(b.list), 1);
  EXPECT_TRUE(traceIsClosedXY(b.trace()));
  double area = 0;
  traceGetArea(b.trace(), &area);
  // The grown square is 100, plus four 10 by 1 strips, plus four quarter circles of radius 1 that
  // add up to pi. The slack covers the fans' chords, which cut slightly inside the true arcs.
  EXPECT_NEAR(area, 100 + 40 + std::acos(-1.0), 0.01);

  OwnedList c;
  ASSERT_EQ(traceOffsetOpen(1.0, 0.001, outer.t, &c.list), ST_OK);
  // Even the open offset comes back closed here, because the fans join all sides, including across
  // the seam.
  ASSERT_EQ(bslistCount(c.list), 1);
  EXPECT_TRUE(traceIsClosedXY(c.trace()));
}

TEST(TraceOffsetCorner, OpenPolylineGetsNoClosingFan) {
  OwnedTrace t(std::vector<P>{{0, 0}, {0, 10}, {10, 10}});
  OwnedList out;
  ASSERT_EQ(traceOffsetOpen(1.0, 0.001, t.t, &out.list), ST_OK);
  ASSERT_EQ(bslistCount(out.list), 1);
  std::vector<P> pts = pointsOf(out.trace());
  // The ends are just the side ends moved by 1: (0,0) goes left to x = -1, and (10,10) goes up to
  // y = 11. A fan at either end would shift these points.
  EXPECT_DOUBLE_EQ(pts.front().x, -1.0);
  EXPECT_DOUBLE_EQ(pts.back().x, 10.0);
  EXPECT_DOUBLE_EQ(pts.back().y, 11.0);
}

}  // namespace
