#include "core/cv.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/status.h"

namespace {

void expectPoint(const Point3 &p, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

TEST(CvProject, Line2DKeepsZOfAAndMeasuresInXY) {
  const Point3 a{0, 0, 5}, b{2, 0, 9}, q{3, 4, -7};
  Point3 p;
  double t, d;
  ASSERT_EQ(cvProjectOnLine2D(&q, &a, &b, &p, &t, &d), ST_OK);
  expectPoint(p, 3, 0, 5);
  EXPECT_DOUBLE_EQ(t, 1.5);  // not clamped
  EXPECT_DOUBLE_EQ(d, 4.0);
  // The distance may be left out.
  ASSERT_EQ(cvProjectOnLine2D(&q, &a, &b, &p, &t, nullptr), ST_OK);
}

TEST(CvProject, Line3DUsesAllCoordinates) {
  const Point3 a{0, 0, 0}, b{0, 0, 4}, q{3, 0, 2};
  Point3 p;
  double t, d;
  ASSERT_EQ(cvProjectOnLine(&q, &a, &b, &p, &t, &d), ST_OK);
  expectPoint(p, 0, 0, 2);
  EXPECT_DOUBLE_EQ(t, 0.5);
  EXPECT_DOUBLE_EQ(d, 3.0);
}

TEST(CvProject, NullLineGivesMidpointAndZeroParameter) {
  // XY length 0 (the 2D form ignores the Z difference).
  const Point3 a{1, 1, 0}, b{1, 1, 2}, q{4, 5, 0};
  Point3 p;
  double t = 9, d;
  ASSERT_EQ(cvProjectOnLine2D(&q, &a, &b, &p, &t, &d), ST_OK);
  expectPoint(p, 1, 1, 1);
  EXPECT_EQ(t, 0.0);
  EXPECT_DOUBLE_EQ(d, 5.0);
  const Point3 c{1, 1, 2 + 1e-15};
  ASSERT_EQ(cvProjectOnLine(&q, &b, &c, &p, &t, &d), ST_OK);
  EXPECT_EQ(t, 0.0);
}

struct ClosestCase {
  const char *name;
  Point3 q, a, b;
  Point3 point;
  double t;
};

class CvClosestPointOnSegment : public ::testing::TestWithParam<ClosestCase> {};

TEST_P(CvClosestPointOnSegment, In3DAnd2D) {
  const ClosestCase &c = GetParam();
  Point3 p;
  double t, d;
  ASSERT_EQ(cvClosestPointOnSegment(&c.q, &c.a, &c.b, &p, &t, &d), ST_OK);
  expectPoint(p, c.point.x, c.point.y, c.point.z);
  EXPECT_DOUBLE_EQ(t, c.t);
  EXPECT_NEAR(d,
              std::sqrt((c.q.x - p.x) * (c.q.x - p.x) + (c.q.y - p.y) * (c.q.y - p.y) + (c.q.z - p.z) * (c.q.z - p.z)),
              1e-12);
  // All cases lie in z = 0, so the 2D form agrees.
  ASSERT_EQ(cvClosestPointOnSegment2D(&c.q, &c.a, &c.b, &p, &t, &d), ST_OK);
  expectPoint(p, c.point.x, c.point.y, c.point.z);
  EXPECT_DOUBLE_EQ(t, c.t);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CvClosestPointOnSegment,
    ::testing::Values(ClosestCase{"BeyondEnd", {5, 1, 0}, {0, 0, 0}, {2, 0, 0}, {2, 0, 0}, 1.0},
                      ClosestCase{"BeforeStart", {-3, 1, 0}, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, 0.0},
                      ClosestCase{"OppositeMiddle", {1, 3, 0}, {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, 0.5},
                      ClosestCase{"NullSegment", {4, 4, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, 0.0},
                      // Within 1e-14 past an end the parameter is left as it is.
                      ClosestCase{
                          "JustPastEnd", {1.0 + 4e-15, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1.0 + 4e-15, 0, 0}, 1.0 + 4e-15}),
    [](const ::testing::TestParamInfo<ClosestCase> &param) { return std::string(param.param.name); });

TEST(CvClosestPointOnSegment2D, IgnoresZInDistanceAndClampsToWholeEnd) {
  const Point3 a{0, 0, 1}, b{2, 0, 3}, q{5, 4, -10};
  Point3 p;
  double t, d;
  ASSERT_EQ(cvClosestPointOnSegment2D(&q, &a, &b, &p, &t, &d), ST_OK);
  expectPoint(p, 2, 0, 3);
  EXPECT_DOUBLE_EQ(d, 5.0);
}

struct SegmentDistanceCase {
  const char *name;
  Point3 a0, a1, b0, b1;
  double distance, paramA, paramB;
  Point3 onA, onB;
};

class CvSegmentDistance : public ::testing::TestWithParam<SegmentDistanceCase> {};

TEST_P(CvSegmentDistance, NearestPoints) {
  const SegmentDistanceCase &c = GetParam();
  double d, pa, pb;
  Point3 onA, onB;
  cvSegmentDistance(&c.a0, &c.a1, &c.b0, &c.b1, &d, &pa, &onA, &pb, &onB);
  EXPECT_NEAR(d, c.distance, 1e-12);
  EXPECT_NEAR(pa, c.paramA, 1e-12);
  EXPECT_NEAR(pb, c.paramB, 1e-12);
  expectPoint(onA, c.onA.x, c.onA.y, c.onA.z);
  expectPoint(onB, c.onB.x, c.onB.y, c.onB.z);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CvSegmentDistance,
    ::testing::Values(
        // b0 is nearest to the inside of A.
        SegmentDistanceCase{
            "EndToInside", {0, 0, 0}, {4, 0, 0}, {1, 2, 0}, {1, 5, 0}, 2.0, 0.25, 0.0, {1, 0, 0}, {1, 2, 0}},
        // a1 is nearest to B.
        SegmentDistanceCase{"EndOfA", {0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, 2.0, 1.0, 0.5, {1, 0, 0}, {3, 0, 0}},
        // Parallel at 1: a0 against B comes first and wins the tie.
        SegmentDistanceCase{
            "ParallelTie", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, 1.0, 0.0, 0.0, {0, 0, 0}, {0, 1, 0}},
        // Crossing segments meet at their crossing, Z taken along each segment.
        SegmentDistanceCase{
            "Crossing", {0, 0, 0}, {4, 4, 4}, {0, 4, 2}, {4, 0, 6}, 0.0, 0.5, 0.5, {2, 2, 2}, {2, 2, 4}},
        SegmentDistanceCase{
            "CrossingOffCentre", {0, 0, 0}, {10, 0, 0}, {2, -1, 0}, {2, 3, 0}, 0.0, 0.2, 0.25, {2, 0, 0}, {2, 0, 0}},
        // Touching at an end is found by the end tests.
        SegmentDistanceCase{
            "TJunction", {0, 0, 0}, {4, 0, 0}, {1, 0, 0}, {1, 3, 0}, 0.0, 0.25, 0.0, {1, 0, 0}, {1, 0, 0}}),
    [](const ::testing::TestParamInfo<SegmentDistanceCase> &param) { return std::string(param.param.name); });

struct OrientationCase {
  Point3 a, b, q;
  int side;
};

TEST(CvOrientation2D, SideOfPoint) {
  const OrientationCase cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, 1},     {{0, 0, 0}, {1, 0, 0}, {0.5, -1, 0}, -1},
      {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, 0},        // on the line
      {{0, 0, 0}, {1, 0, 0}, {0.5, 1e-15, 0}, 0},  // within the zero
      {{0, 0, 0}, {1e-8, 0, 0}, {0, 1, 0}, 0},     // squared length of b - a not above 1e-14
      {{0, 0, 0}, {1, 0, 0}, {0, 1e-8, 0}, 0},     // q at a
      {{0, 0, 0}, {1, 0, 5}, {0.5, 1, -5}, 1},     // Z ignored
  };
  for (const OrientationCase &c : cases) {
    int side = 7;
    ASSERT_EQ(cvOrientation2D(&c.a, &c.b, &c.q, &side), ST_OK);
    EXPECT_EQ(side, c.side) << c.q.x << "," << c.q.y;
  }
}

TEST(CvOrientation2DTol, OneToleranceForLengthsAndSine) {
  struct Case {
    double tol;
    Point3 q;
    int side;
  };
  const Point3 a{0, 0, 0}, b{1, 0, 0};
  const Case cases[] = {
      {0.01, {1, 1, 0}, 1},         {0.01, {1, -1, 0}, -1}, {0.01, {1, 0.005, 0}, 0},  // sine 0.005 below the tolerance
      {0.01, {1, 0.0101, 0}, 1},                                                       // sine just above
      {0.01, {0.001, 0.005, 0}, 0},                                                    // q within the tolerance of a
      {2.0, {1, 1, 0}, 0},  // b - a not longer than the tolerance
  };
  for (const Case &c : cases) {
    int side = 7;
    ASSERT_EQ(cvOrientation2DTol(c.tol, &a, &b, &c.q, &side), ST_OK);
    EXPECT_EQ(side, c.side) << c.tol << " " << c.q.x << "," << c.q.y;
  }
}

TEST(CvBoxOfSegment, PerAxisMinimumAndMaximum) {
  const Point3 p{3, -1, 2}, q{-4, 5, 2};
  BBox box;
  ASSERT_EQ(cvBoxOfSegment(&p, &q, &box), ST_OK);
  EXPECT_EQ(box.minX, -4);
  EXPECT_EQ(box.minY, -1);
  EXPECT_EQ(box.minZ, 2);
  EXPECT_EQ(box.maxX, 3);
  EXPECT_EQ(box.maxY, 5);
  EXPECT_EQ(box.maxZ, 2);
}

TEST(CvArguments, NullArgumentsAreRefused) {
  const Point3 a{0, 0, 0}, b{1, 0, 0};
  Point3 p;
  double t;
  int side;
  EXPECT_EQ(cvProjectOnLine2D(nullptr, &a, &b, &p, &t, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(cvClosestPointOnSegment(&a, &a, &b, nullptr, &t, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(cvOrientation2D(&a, &b, &a, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(cvOrientation2DTol(0.1, &a, nullptr, &a, &side), ST_BAD_ARGS);
  EXPECT_EQ(cvBoxOfSegment(&a, &b, nullptr), ST_BAD_ARGS);
}

}  // namespace
