/*
 * Checks the plane intersections of segments, circles and arcs in X and Y, plus the angle-in-arc
 * test they rely on for meaning. Calls return a status, while the geometric answer comes back
 * through pointers: a `kind` or `count`, points, and a pair of parameters per point, one for each
 * curve. A miss is therefore ST_OK with a code of its own, and ST_COLLINEAR is expected where
 * three points define no circle. Tables of cases drive the parameterized tests; the fixture tests
 * cover exact ends, snapping, ordering and degenerate input. Comparisons with EXPECT_EQ on doubles
 * are deliberate: they demand copied or snapped values, not close ones.
 */
#include "core/cvX.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/status.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Angles are in radians. On a whole circle a parameter is the angle divided by this full turn, and
// an arc from 0 to kTwoPi stands for the complete circle.
constexpr double kTwoPi = 6.283185307179586;

// Z is not compared, because which curve supplies it differs between the functions; tests that
// depend on Z check it separately.
void expectXY(const Point3 &p, double x, double y, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

// The arc parameters read the tolerance table.
class CvX : public ::testing::Test {
 protected:
  // Initialized both before and after each fixture test, so a test starts from the same table
  // whatever ran earlier.
  void SetUp() override { bsInitTolerances(0); }
  void TearDown() override { bsInitTolerances(0); }
};

// ---- Segments and lines

struct CrossCase {
  // `s` runs from A (0) to B (1) and `t` from Q (0) to R (1). Values outside 0..1 put the crossing
  // on the extension of a segment, which is kind 1; kind 0 needs both within range.
  const char *name;
  Point3 A, B, Q, R;
  int kind;
  double s, t, x, y;
};

class CvXCrossing : public ::testing::TestWithParam<CrossCase> {};

// Feeds the same input to both functions and expects the same kind, parameters and point. P2, s2
// and t2 are not read, since a proper crossing has a single point.
TEST_P(CvXCrossing, BothLineFunctionsAgree) {
  const CrossCase &c = GetParam();
  double pt[2], s, t;
  int kind;
  ASSERT_EQ(cvXIntersectSegments2D(c.A, c.B, c.Q, c.R, pt, &s, &t, &kind), ST_OK);
  EXPECT_EQ(kind, c.kind);
  EXPECT_NEAR(s, c.s, 1e-12);
  EXPECT_NEAR(t, c.t, 1e-12);
  EXPECT_NEAR(pt[0], c.x, 1e-12);
  EXPECT_NEAR(pt[1], c.y, 1e-12);

  Point3 P1, P2;
  double s1, t1, s2, t2;
  ASSERT_EQ(cvXIntersectLines(c.A, c.B, c.Q, c.R, &P1, &s1, &t1, &P2, &s2, &t2, &kind), ST_OK);
  EXPECT_EQ(kind, c.kind);
  EXPECT_NEAR(s1, c.s, 1e-12);
  EXPECT_NEAR(t1, c.t, 1e-12);
  expectXY(P1, c.x, c.y);
}

// For Skew, A->B reaches x = 2 halfway, so s = 0.5 and y = 1.5; on Q->R that height is 1.5 / 4 =
// 0.375. For BeforeStart, 2.5 + 0.5 * s = 2 gives s = -1. The names become test name suffixes, so
// they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CvXCrossing,
    ::testing::Values(CrossCase{"Interior", {0, 0, 0}, {4, 4, 0}, {0, 4, 0}, {4, 0, 0}, 0, 0.5, 0.5, 2, 2},
                      CrossCase{"Skew", {1, 1, 0}, {3, 2, 0}, {2, 0, 0}, {2, 4, 0}, 0, 0.5, 0.375, 2, 1.5},
                      // The same lines crossing beyond an end.
                      CrossCase{"BeyondEnd", {0, 0, 0}, {1, 1, 0}, {0, 4, 0}, {1, 3, 0}, 1, 2.0, 2.0, 2, 2},
                      CrossCase{"BeforeStart", {2.5, 2.5, 0}, {3, 3, 0}, {0, 4, 0}, {4, 0, 0}, 1, -1.0, 0.5, 2, 2}),
    [](const ::testing::TestParamInfo<CrossCase> &param) { return std::string(param.param.name); });

// The outputs start with marker values: on parallel input the function must write `kind` and leave
// the point and parameters as they were, so callers have to look at `kind` first.
TEST_F(CvX, Segments2DParallelLeavesOutputs) {
  double pt[2] = {7, 7}, s = 7, t = 7;
  int kind = 9;
  ASSERT_EQ(cvXIntersectSegments2D({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 1, 0}, pt, &s, &t, &kind), ST_OK);
  EXPECT_EQ(kind, -1);
  EXPECT_EQ(s, 7);
  EXPECT_EQ(pt[0], 7);
}

// An end lying on the other segment must be returned bit for bit, so that neighbouring geometry
// still joins without a gap. Recomputing it from s or t could change the last digits.
TEST_F(CvX, EndOnAxisParallelSegmentIsExact) {
  Point3 P1, P2;
  double s1, t1, s2, t2;
  int kind;
  // B ends on the vertical segment x = 0.7.
  const Point3 A{0.1, 0.3, 0.25}, B{0.7, 0.9000000000000001, 0.5};
  ASSERT_EQ(cvXIntersectLines(A, B, {0.7, 0.1, 0}, {0.7, 1.3, 0}, &P1, &s1, &t1, &P2, &s2, &t2, &kind), ST_OK);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(P1.x, B.x);
  EXPECT_EQ(P1.y, B.y);
  // Z comes from B (0.5), not from the other segment, whose Z is 0.
  EXPECT_EQ(P1.z, B.z);  // copied whole
  EXPECT_EQ(s1, 1.0);
  // A starts on the horizontal segment y = 0.3.
  ASSERT_EQ(cvXIntersectLines(A, B, {-0.3, 0.3, 0}, {0.9, 0.3, 0}, &P1, &s1, &t1, &P2, &s2, &t2, &kind), ST_OK);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(P1.x, A.x);
  EXPECT_EQ(P1.y, A.y);
  EXPECT_EQ(s1, 0.0);
  // Q->R runs from x = -0.3 to 0.9, so A at x = 0.1 lies at 0.4 / 1.2 = 1/3.
  EXPECT_NEAR(t1, 1.0 / 3.0, 1e-15);
}

TEST_F(CvX, AxisParallelCrossingCopiesCoordinates) {
  Point3 P1, P2;
  double s1, t1, s2, t2;
  int kind;
  ASSERT_EQ(cvXIntersectLines({0.1, 0.3, 0}, {0.1, 2.3, 0}, {-1.7, 0.2, 0}, {2.9, 1.9, 0}, &P1, &s1, &t1, &P2, &s2, &t2,
                              &kind),
            ST_OK);
  EXPECT_EQ(kind, 0);
  // The first segment is vertical, so its x is taken over unchanged; evaluating the slanted
  // segment at t could miss 0.1 by a rounding error.
  EXPECT_EQ(P1.x, 0.1);
  EXPECT_EQ(P1.z, 0.0);
}

TEST_F(CvX, CollinearSegments) {
  Point3 P1, P2;
  double s1, t1, s2, t2;
  int kind;
  // Meeting at one end: kind 2 with the shared end.
  const Point3 A{0, 0, 0}, B{1, 1, 0}, E{3, 3, 0};
  ASSERT_EQ(cvXIntersectLines(A, B, B, E, &P1, &s1, &t1, &P2, &s2, &t2, &kind), ST_OK);
  // Kind 2 does not by itself promise a common point: the cases at the end of this test return it
  // for segments that never meet. Here the shared end is also written to P1.
  EXPECT_EQ(kind, 2);
  expectXY(P1, 1, 1);
  EXPECT_EQ(s1, 1.0);
  EXPECT_EQ(t1, 0.0);

  // Overlapping: the stretch's ends ordered along A->B.
  ASSERT_EQ(cvXIntersectLines({0, 0, 0}, {4, 0, 0}, {6, 0, 0}, {2, 0, 0}, &P1, &s1, &t1, &P2, &s2, &t2, &kind), ST_OK);
  EXPECT_EQ(kind, 3);
  expectXY(P1, 2, 0);
  // x = 2 is halfway along 0..4, and it is the far end of the second segment, which runs from 6
  // down to 2. At x = 4 the values are s = 1 and t = 2 / 4 = 0.5, so t falls while s rises.
  EXPECT_DOUBLE_EQ(s1, 0.5);
  EXPECT_DOUBLE_EQ(t1, 1.0);
  expectXY(P2, 4, 0);
  EXPECT_DOUBLE_EQ(s2, 1.0);
  EXPECT_DOUBLE_EQ(t2, 0.5);

  // One inside the other.
  ASSERT_EQ(cvXIntersectLines({1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {4, 0, 0}, &P1, &s1, &t1, &P2, &s2, &t2, &kind), ST_OK);
  EXPECT_EQ(kind, 3);
  expectXY(P1, 1, 0);
  expectXY(P2, 2, 0);

  // Apart on one line, and distinct parallel lines.
  ASSERT_EQ(cvXIntersectLines({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, &P1, &s1, &t1, &P2, &s2, &t2, &kind), ST_OK);
  EXPECT_EQ(kind, 2);
  ASSERT_EQ(cvXIntersectLines({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 1, 0}, &P1, &s1, &t1, &P2, &s2, &t2, &kind), ST_OK);
  // cvXIntersectSegments2D reports -1 for these same four points, so the codes of the two
  // functions are not interchangeable for parallel input.
  EXPECT_EQ(kind, 2);
}

TEST_F(CvX, PointSegments) {
  Point3 P1, P2;
  double s1 = 9, t1 = 9, s2, t2;
  int kind;
  // A point segment on the other.
  ASSERT_EQ(cvXIntersectLines({1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {4, 4, 0}, &P1, &s1, &t1, &P2, &s2, &t2, &kind), ST_OK);
  EXPECT_EQ(kind, 0);
  // A segment without length has no direction to measure along, so its own parameter is set to 0;
  // the other one is real: 1 / 4 = 0.25.
  EXPECT_EQ(s1, 0.0);
  EXPECT_DOUBLE_EQ(t1, 0.25);
  expectXY(P1, 1, 1);
  // The second one a point on the first.
  ASSERT_EQ(cvXIntersectLines({0, 0, 0}, {4, 0, 0}, {3, 0, 0}, {3, 0, 0}, &P1, &s1, &t1, &P2, &s2, &t2, &kind), ST_OK);
  EXPECT_EQ(kind, 0);
  EXPECT_DOUBLE_EQ(s1, 0.75);
  EXPECT_EQ(t1, 0.0);
  // Off the other segment.
  ASSERT_EQ(cvXIntersectLines({1, 2, 0}, {1, 2, 0}, {0, 0, 0}, {4, 4, 0}, &P1, &s1, &t1, &P2, &s2, &t2, &kind), ST_OK);
  EXPECT_EQ(kind, -1);
  // Both points.
  ASSERT_EQ(cvXIntersectLines({1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, &P1, &s1, &t1, &P2, &s2, &t2, &kind), ST_OK);
  // Two point segments give -1 even though they coincide here; a hit needs at least one segment
  // with length.
  EXPECT_EQ(kind, -1);
}

TEST_F(CvX, ParametersSnapToSegmentEnds) {
  Point3 P1, P2;
  double s1, t1, s2, t2;
  int kind;
  // The crossing lies 1e-14 past B: s snaps to exactly 1.
  ASSERT_EQ(cvXIntersectLines({0, 0, 0}, {1, 1, 0}, {1 + 1e-14, -1, 0}, {1 + 1e-14, 3, 0}, &P1, &s1, &t1, &P2, &s2, &t2,
                              &kind),
            ST_OK);
  // Without the snap, s would be about 1 + 1e-14, just outside the segment, and the result would
  // be kind 1.
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(s1, 1.0);
}

// ---- Lines and circles

TEST_F(CvX, LineCircleSecantTangentMiss) {
  const Point3 c{0, 0, 3};
  Point3 P1, P2;
  double s1, u1, s2, u2;
  int count;
  ASSERT_EQ(cvXIntersectLineCircle({-2, 0, 0}, {2, 0, 0}, c, 1, &P1, &s1, &u1, &P2, &s2, &u2, &count), ST_OK);
  ASSERT_EQ(count, 2);
  expectXY(P1, -1, 0);
  EXPECT_EQ(P1.z, 3.0);  // computed points take the centre's Z
  EXPECT_DOUBLE_EQ(s1, 0.25);
  // u is measured counter-clockwise from the +X direction: (-1, 0) is at half a turn. The point
  // (1, 0) below gets 0, not 1, although both name the same place on the circle.
  EXPECT_DOUBLE_EQ(u1, 0.5);
  expectXY(P2, 1, 0);
  EXPECT_DOUBLE_EQ(s2, 0.75);
  EXPECT_EQ(u2, 0.0);

  // Reversed segment: still ordered by s.
  ASSERT_EQ(cvXIntersectLineCircle({2, 0, 0}, {-2, 0, 0}, c, 1, &P1, &s1, &u1, &P2, &s2, &u2, &count), ST_OK);
  ASSERT_EQ(count, 2);
  expectXY(P1, 1, 0);
  EXPECT_DOUBLE_EQ(s1, 0.25);

  // Tangent.
  ASSERT_EQ(cvXIntersectLineCircle({-2, 1, 0}, {2, 1, 0}, c, 1, &P1, &s1, &u1, &P2, &s2, &u2, &count), ST_OK);
  ASSERT_EQ(count, 1);
  expectXY(P1, 0, 1);
  // The double root of a tangent is reported as one point. (0, 1) is a quarter turn from +X.
  EXPECT_DOUBLE_EQ(u1, 0.25);

  // Miss, and a segment inside the circle.
  ASSERT_EQ(cvXIntersectLineCircle({-2, 2, 0}, {2, 2, 0}, c, 1, &P1, &s1, &u1, &P2, &s2, &u2, &count), ST_OK);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(cvXIntersectLineCircle({-0.5, 0, 0}, {0.5, 0, 0}, c, 1, &P1, &s1, &u1, &P2, &s2, &u2, &count), ST_OK);
  // The extended line crosses at x = -1 and x = 1, which are s = -0.5 and s = 1.5, so neither
  // belongs to the segment.
  EXPECT_EQ(count, 0);

  // One crossing: the other point lies beyond B.
  ASSERT_EQ(cvXIntersectLineCircle({0, 0, 0}, {2, 0, 0}, c, 1, &P1, &s1, &u1, &P2, &s2, &u2, &count), ST_OK);
  ASSERT_EQ(count, 1);
  expectXY(P1, 1, 0);
  // The extended line meets the circle at x = -1 (s = -0.5) and x = 1 (s = 0.5); the first is
  // dropped and the second is stored in P1.
  EXPECT_DOUBLE_EQ(s1, 0.5);
}

TEST_F(CvX, LineCircleEndOnCircleIsExact) {
  Point3 P1, P2;
  double s1, u1, s2, u2;
  int count;
  const double r = 1.3;
  // cos and sin are rounded, so B may miss the circle by a tiny amount. It must still count as
  // lying on it and be returned unchanged, including its Z of 5 in place of the centre's 0. A lies
  // inside the circle, hence a single crossing.
  const Point3 B{r * std::cos(0.7), r * std::sin(0.7), 5};
  ASSERT_EQ(cvXIntersectLineCircle({0.1, 0.2, 0}, B, {0, 0, 0}, r, &P1, &s1, &u1, &P2, &s2, &u2, &count), ST_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(P1.x, B.x);
  EXPECT_EQ(P1.y, B.y);
  EXPECT_EQ(P1.z, B.z);
  EXPECT_EQ(s1, 1.0);
  EXPECT_NEAR(u1, 0.7 / kTwoPi, 1e-12);
}

TEST_F(CvX, LineCircleNullSegmentMeetsNothing) {
  Point3 P1, P2;
  double s1, u1, s2, u2;
  int count = 9;
  // A point segment on the circle.
  ASSERT_EQ(cvXIntersectLineCircle({1, 0, 0}, {1, 0, 0}, {0, 0, 0}, 1, &P1, &s1, &u1, &P2, &s2, &u2, &count), ST_OK);
  // A point segment is rejected even when it touches the circle, unlike cvXIntersectLines, which
  // accepts a point lying on the other segment. The 9 shows that `count` is really written.
  EXPECT_EQ(count, 0);
}

TEST_F(CvX, LineCircleSamePointTwiceCountsOnce) {
  // A tiny circle and a line just inside its top: both crossings lie within 1e-9 of A and snap
  // to s = 0, which is one point.
  const double r = 1e-6, y = r - 1e-13;
  Point3 P1, P2;
  double s1, u1, s2, u2;
  int count;
  ASSERT_EQ(cvXIntersectLineCircle({5e-10, y, 0}, {1, y, 0}, {0, 0, 0}, r, &P1, &s1, &u1, &P2, &s2, &u2, &count),
            ST_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(s1, 0.0);
}

// An arc is given by centre, radius, start angle, end angle and a clockwise flag. It covers the
// angles counter-clockwise from start to end either way; the flag reverses the direction in which
// u runs from 0 to 1.
TEST_F(CvX, LineArcKeepsPointsOnTheArc) {
  Point3 P1, P2;
  double s1, u1, s2, u2;
  int count;
  // Upper half circle: the horizontal line y = 0.5 crosses it twice.
  ASSERT_EQ(
      cvXIntersectLineArc({-2, 0.5, 0}, {2, 0.5, 0}, {0, 0, 0}, 1, 0, kPi, 0, &P1, &s1, &u1, &P2, &s2, &u2, &count),
      ST_OK);
  ASSERT_EQ(count, 2);
  expectXY(P1, -std::sqrt(0.75), 0.5);
  EXPECT_NEAR(u1, 5.0 / 6.0, 1e-12);  // angle 150 degrees of 180
  EXPECT_NEAR(u2, 1.0 / 6.0, 1e-12);

  // Clockwise: parameters flip.
  ASSERT_EQ(
      cvXIntersectLineArc({-2, 0.5, 0}, {2, 0.5, 0}, {0, 0, 0}, 1, 0, kPi, 1, &P1, &s1, &u1, &P2, &s2, &u2, &count),
      ST_OK);
  ASSERT_EQ(count, 2);
  // The same point as before, now measured from the other end: 1 - 5/6 = 1/6.
  EXPECT_NEAR(u1, 1.0 / 6.0, 1e-12);

  // Only the right point lies on the arc from -60 to 60 degrees: it moves into the first place.
  ASSERT_EQ(cvXIntersectLineArc({-2, 0.5, 0}, {2, 0.5, 0}, {0, 0, 0}, 1, 5 * kPi / 3, kPi / 3, 0, &P1, &s1, &u1, &P2,
                                &s2, &u2, &count),
            ST_OK);
  ASSERT_EQ(count, 1);
  expectXY(P1, std::sqrt(0.75), 0.5);
  EXPECT_NEAR(s1, (2 + std::sqrt(0.75)) / 4, 1e-12);
  // The arc starts at 300 degrees and sweeps 120 through zero. The point at 30 degrees is 90 past
  // the start, and 90 / 120 = 0.75.
  EXPECT_NEAR(u1, 0.75, 1e-12);

  // Neither on the lower half.
  ASSERT_EQ(cvXIntersectLineArc({-2, 0.5, 0}, {2, 0.5, 0}, {0, 0, 0}, 1, kPi, kTwoPi, 0, &P1, &s1, &u1, &P2, &s2, &u2,
                                &count),
            ST_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(CvX, LineArc3PAndCircle3P) {
  Point3 P1, P2;
  double s1, u1, s2, u2;
  int count;
  // The arc from (1,0) through (0,1) to (-1,0).
  ASSERT_EQ(cvXIntersectLineArc3P({0, -2, 0}, {0, 2, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, &P1, &s1, &u1, &P2, &s2, &u2,
                                  &count),
            ST_OK);
  // The line also meets the full circle at (0, -1), but that point is not on the half travelled
  // from the first point through the second to the third.
  ASSERT_EQ(count, 1);
  expectXY(P1, 0, 1);
  EXPECT_NEAR(u1, 0.5, 1e-12);

  // The full circle through the same points, measured from (1,0) counter-clockwise.
  ASSERT_EQ(cvXIntersectLineCircle3P({0, -2, 0}, {0, 2, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, &P1, &s1, &u1, &P2, &s2,
                                     &u2, &count),
            ST_OK);
  ASSERT_EQ(count, 2);
  // The order follows s along the line, so the lower point comes first although its u of 0.75 is
  // larger than the 0.25 of the second.
  expectXY(P1, 0, -1);
  EXPECT_NEAR(u1, 0.75, 1e-12);
  EXPECT_NEAR(u2, 0.25, 1e-12);

  // Travelled clockwise from (0,1): measured from p1 in the direction of travel.
  ASSERT_EQ(cvXIntersectLineCircle3P({-2, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, &P1, &s1, &u1, &P2, &s2,
                                     &u2, &count),
            ST_OK);
  ASSERT_EQ(count, 2);
  expectXY(P1, -1, 0);
  // Going clockwise from (0, 1), (1, 0) is a quarter turn away and (-1, 0) three quarters.
  // Measured counter-clockwise the two values would be swapped.
  EXPECT_NEAR(u1, 0.75, 1e-12);
  expectXY(P2, 1, 0);
  EXPECT_NEAR(u2, 0.25, 1e-12);

  // Collinear points build no arc.
  EXPECT_EQ(cvXIntersectLineArc3P({0, -2, 0}, {0, 2, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, &P1, &s1, &u1, &P2, &s2, &u2,
                                  &count),
            ST_COLLINEAR);
  EXPECT_EQ(cvXIntersectLineCircle3P({0, -2, 0}, {0, 2, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, &P1, &s1, &u1, &P2, &s2,
                                     &u2, &count),
            ST_COLLINEAR);
}

// ---- Circles and arcs

struct CirclesCase {
  const char *name;
  Point3 C1;
  double r1;
  Point3 C2;
  double r2;
  // 0, 1 and 2 are numbers of points, but 3 is a code for coinciding circles. P1 is compared for a
  // count of 1 alone, so other cases leave it empty.
  int count;
  Point3 P1;
};

class CvXCircles : public ::testing::TestWithParam<CirclesCase> {};

TEST_P(CvXCircles, Count) {
  const CirclesCase &c = GetParam();
  Point3 P1, P2;
  double u1, w1, u2, w2;
  int count;
  ASSERT_EQ(cvXIntersectCircles(c.C1, c.r1, c.C2, c.r2, &P1, &u1, &w1, &P2, &u2, &w2, &count), ST_OK);
  EXPECT_EQ(count, c.count);
  if (count == 1) expectXY(P1, c.P1.x, c.P1.y);
}

// TouchOutside has centres 5 apart, equal to 1 + 4, and the contact is one radius along (3/5, 4/5)
// from the first centre: (1.6, 1.8). The inner contacts have distance 1 = 3 - 2 and are tried with
// the bigger circle in either place, since the direction to the contact depends on which one it
// is.
INSTANTIATE_TEST_SUITE_P(
    Cases, CvXCircles,
    ::testing::Values(CirclesCase{"TouchOutside", {1, 1, 0}, 1, {4, 5, 0}, 4, 1, {1.6, 1.8, 0}},
                      CirclesCase{"Equal", {1, 1, 0}, 2, {1, 1, 0}, 2, 3, {}},
                      CirclesCase{"Concentric", {1, 1, 0}, 2, {1, 1, 0}, 3, 0, {}},
                      CirclesCase{"Apart", {0, 0, 0}, 1, {3, 0, 0}, 1, 0, {}},
                      CirclesCase{"Inside", {0, 0, 0}, 5, {1, 0, 0}, 1, 0, {}},
                      CirclesCase{"TouchInsideFirstBigger", {0, 0, 0}, 3, {1, 0, 0}, 2, 1, {3, 0, 0}},
                      CirclesCase{"TouchInsideSecondBigger", {1, 0, 0}, 2, {0, 0, 0}, 3, 1, {3, 0, 0}},
                      CirclesCase{"Crossing", {0, 0, 0}, 1, {1, 0, 0}, 1, 2, {}}),
    [](const ::testing::TestParamInfo<CirclesCase> &param) { return std::string(param.param.name); });

TEST_F(CvX, CrossingCirclesOrderedByFirstParameter) {
  Point3 P1, P2;
  double u1, w1, u2, w2;
  int count;
  ASSERT_EQ(cvXIntersectCircles({0, 0, 4}, 1, {1, 0, 4}, 1, &P1, &u1, &w1, &P2, &u2, &w2, &count), ST_OK);
  ASSERT_EQ(count, 2);
  const double h = std::sqrt(0.75);
  expectXY(P1, 0.5, h);
  // Both centres have Z 4, yet the result has 0; line and circle crossings take the centre's Z
  // instead.
  EXPECT_EQ(P1.z, 0.0);
  EXPECT_NEAR(u1, 1.0 / 6.0, 1e-12);
  // Each parameter uses its own centre: P1 is at 60 degrees seen from the first and at 120 from
  // the second, giving 1/6 and 1/3.
  EXPECT_NEAR(w1, 1.0 / 3.0, 1e-12);
  expectXY(P2, 0.5, -h);
  EXPECT_NEAR(u2, 5.0 / 6.0, 1e-12);
  EXPECT_NEAR(w2, 2.0 / 3.0, 1e-12);

  // A centre inside the other circle: the smaller circle gives the half chord.
  ASSERT_EQ(cvXIntersectCircles({0, 0, 0}, 1, {0.5, 0, 0}, 2, &P1, &u1, &w1, &P2, &u2, &w2, &count), ST_OK);
  // The distance 0.5 is less than 2 - 1, so the first circle lies wholly inside the second.
  EXPECT_EQ(count, 0);
  ASSERT_EQ(cvXIntersectCircles({0, 0, 0}, 2, {1, 0, 0}, 1.5, &P1, &u1, &w1, &P2, &u2, &w2, &count), ST_OK);
  ASSERT_EQ(count, 2);
  // Checks that the point is at the right distance from both centres, which holds for a crossing
  // without working out its coordinates.
  EXPECT_NEAR(std::hypot(P1.x, P1.y), 2, 1e-12);
  EXPECT_NEAR(std::hypot(P1.x - 1, P1.y), 1.5, 1e-12);
  EXPECT_LT(u1, u2);
}

TEST_F(CvX, ArcsKeepCommonPoints) {
  Point3 P1, P2;
  double u1, w1, u2, w2;
  int count;
  // Upper half of the unit circle against the circle about (1,0): only (0.5, +h) lies on it.
  ASSERT_EQ(cvXIntersectArcs({0, 0, 0}, 1, 0, kPi, 0, {1, 0, 0}, 1, 0, kTwoPi, 0, &P1, &u1, &w1, &P2, &u2, &w2, &count),
            ST_OK);
  ASSERT_EQ(count, 1);
  expectXY(P1, 0.5, std::sqrt(0.75));
  // On the half circle 60 of 180 degrees gives 1/3; on the second arc, a full turn, 120 of 360
  // gives the same number.
  EXPECT_NEAR(u1, 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(w1, 1.0 / 3.0, 1e-12);

  // Lower half: the second point replaces the first.
  ASSERT_EQ(
      cvXIntersectArcs({0, 0, 0}, 1, kPi, kTwoPi, 1, {1, 0, 0}, 1, 0, kTwoPi, 0, &P1, &u1, &w1, &P2, &u2, &w2, &count),
      ST_OK);
  ASSERT_EQ(count, 1);
  expectXY(P1, 0.5, -std::sqrt(0.75));
  EXPECT_NEAR(u1, 1.0 / 3.0, 1e-12);  // clockwise: 1 - 2/3

  // Off both.
  ASSERT_EQ(cvXIntersectArcs({0, 0, 0}, 1, 2, 4, 0, {1, 0, 0}, 1, 0, kTwoPi, 0, &P1, &u1, &w1, &P2, &u2, &w2, &count),
            ST_OK);
  // The crossings are at about 1.05 and 5.24 radians on the first circle, both outside its range
  // of 2 to 4.
  EXPECT_EQ(count, 0);
}

// Both arcs lie on one circle of radius 2, so they may share a stretch instead of separate points.
// Count 3 means a stretch with ends P1 and P2, 1 a single shared end, and 0 nothing in common. The
// angles and parameters are placeholders where the count makes them irrelevant.
struct SameCircleCase {
  const char *name;
  double start1, end1;
  int cw1;
  double start2, end2;
  int cw2;
  int count;
  double angle1, angle2;  // expected angles of P1 and P2
  double u1, w1;
};

class CvXArcsOnOneCircle : public ::testing::TestWithParam<SameCircleCase> {};

TEST_P(CvXArcsOnOneCircle, OverlapEnds) {
  const SameCircleCase &c = GetParam();
  // This class does not derive from CvX, so the tolerance table the arcs read is initialized here.
  bsInitTolerances(0);
  Point3 P1, P2;
  double u1, w1, u2, w2;
  int count;
  ASSERT_EQ(cvXIntersectArcs({0, 0, 0}, 2, c.start1, c.end1, c.cw1, {0, 0, 0}, 2, c.start2, c.end2, c.cw2, &P1, &u1,
                             &w1, &P2, &u2, &w2, &count),
            ST_OK);
  ASSERT_EQ(count, c.count);
  if (count >= 1) {
    expectXY(P1, 2 * std::cos(c.angle1), 2 * std::sin(c.angle1));
    EXPECT_NEAR(u1, c.u1, 1e-12);
    EXPECT_NEAR(w1, c.w1, 1e-12);
  }
  // P2 is the far end of the shared stretch in arc 1's direction of travel, and is compared just
  // when there is a stretch.
  if (count == 3) expectXY(P2, 2 * std::cos(c.angle2), 2 * std::sin(c.angle2));
}

// In OverlapClockwise arc 1 runs from 2 down to 0 and arc 2 from 3 down to 1, so the shared
// stretch begins at angle 2, with u = 0 and w = 1 / 2. MeetAcrossZero needs 2 * kPi and 0 to be
// recognized as the same angle: the end of arc 1 (u = 1) meets the start of arc 2 (w = 0).
INSTANTIATE_TEST_SUITE_P(Cases, CvXArcsOnOneCircle,
                         ::testing::Values(SameCircleCase{"Apart", 0, 1, 0, 2, 3, 0, 0, 0, 0, 0, 0},
                                           // Overlap from angle 1 to 2.
                                           SameCircleCase{"Overlap", 0, 2, 0, 1, 3, 0, 3, 1, 2, 0.5, 0},
                                           // Travelled clockwise the overlap starts at angle 2.
                                           SameCircleCase{"OverlapClockwise", 0, 2, 1, 1, 3, 1, 3, 2, 1, 0.0, 0.5},
                                           // Arc 2 inside arc 1.
                                           SameCircleCase{"Contained", 0, 3, 0, 1, 2, 0, 3, 1, 2, 1.0 / 3.0, 0},
                                           // Both start at 0: one shared end and arc 1's end inside arc 2.
                                           SameCircleCase{"SharedStart", 0, 1, 0, 0, 2, 0, 3, 0, 1, 0, 0},
                                           // Meeting only at angle 2: one point.
                                           SameCircleCase{"MeetAtOneEnd", 0, 2, 0, 2, 3, 0, 1, 2, 0, 1, 0},
                                           SameCircleCase{"MeetAcrossZero", 5, 2 * kPi, 0, 0, 1, 0, 1, 0, 0, 1, 0}),
                         [](const ::testing::TestParamInfo<SameCircleCase> &param) {
                           return std::string(param.param.name);
                         });

TEST_F(CvX, Circles3PMeasuresFromFirstPoints) {
  Point3 P1, P2;
  double u1, w1, u2, w2;
  int count;
  // Unit circle from (0,1) counter-clockwise; circle about (1,0) from (2,0) counter-clockwise.
  ASSERT_EQ(cvXIntersectCircles3P({0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {2, 0, 0}, {1, 1, 0}, {0, 0, 0}, &P1, &u1, &w1,
                                  &P2, &u2, &w2, &count),
            ST_OK);
  ASSERT_EQ(count, 2);
  expectXY(P1, 0.5, std::sqrt(0.75));
  EXPECT_NEAR(u1, 11.0 / 12.0, 1e-12);  // 60 degrees is 330 past 90
  EXPECT_NEAR(w1, 1.0 / 3.0, 1e-12);
  expectXY(P2, 0.5, -std::sqrt(0.75));
  // (0.5, -h) is at 300 degrees, 210 past the first point, so u2 = 210 / 360. P1 stays first
  // although its 11/12 is larger: the order here follows the angle from +X, not the parameter
  // measured from the first point.
  EXPECT_NEAR(u2, 7.0 / 12.0, 1e-12);
  EXPECT_NEAR(w2, 2.0 / 3.0, 1e-12);

  // The same circle twice.
  ASSERT_EQ(cvXIntersectCircles3P({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, &P1, &u1, &w1,
                                  &P2, &u2, &w2, &count),
            ST_OK);
  // The triples start at different points, so coincidence must be found from centre and radius,
  // not by comparing the input points.
  EXPECT_EQ(count, 3);

  // One collinear triple is enough to fail the call, even though the second triple is a valid
  // circle.
  EXPECT_EQ(cvXIntersectCircles3P({0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {2, 0, 0}, {1, 1, 0}, {0, 0, 0}, &P1, &u1, &w1, &P2,
                                  &u2, &w2, &count),
            ST_COLLINEAR);
}

TEST_F(CvX, AngleInArc) {
  struct Case {
    double start, end, angle;
    int inside;
  };
  // A start greater than the end, as in 5 to 1, means the arc passes through zero: 6 and 0.5 are
  // inside, 3 is not. 0 and kTwoPi count as the same angle at either end. The slack at the ends is
  // tight: 1e-15 before the start is accepted, 2e-14 past the end is not.
  const Case cases[] = {
      {5, 1, 6, 1},      {5, 1, 0.5, 1},       {5, 1, 3, 0},         {0, kTwoPi, 0, 1}, {1, kTwoPi, 0, 1},
      {0, 1, kTwoPi, 1}, {1, 2, 1 - 1e-15, 1}, {1, 2, 2 + 2e-14, 0}, {1, 2, 0.5, 0},    {1, 2, 1.5, 1},
  };
  for (const Case &c : cases) {
    int inside = 9;
    ASSERT_EQ(cvXAngleInArc(c.start, c.end, c.angle, &inside), ST_OK);
    EXPECT_EQ(inside, c.inside) << c.start << " " << c.end << " " << c.angle;
  }
}

}  // namespace
