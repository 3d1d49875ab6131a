#include "trace/TraceUncut.h"

#include <gtest/gtest.h>

namespace {

TEST(TraceUncutCrossLength2D, IsTwiceTheXYAreaWhateverTheTurn) {
  const Point3 a{1, 1, 0}, b{4, 1, 7}, c{1, 3, -2};
  EXPECT_DOUBLE_EQ(TraceUncutCrossLength2D(&a, &b, &c), 6.0);
  EXPECT_DOUBLE_EQ(TraceUncutCrossLength2D(&a, &c, &b), 6.0);   // clockwise: still positive
  const Point3 d{7, 1, 5};
  EXPECT_DOUBLE_EQ(TraceUncutCrossLength2D(&a, &b, &d), 0.0);   // collinear in XY
  const Point3 up{1, 1, 9};
  EXPECT_DOUBLE_EQ(TraceUncutCrossLength2D(&a, &up, &c), 0.0);  // vertical edge has no XY extent
  EXPECT_DOUBLE_EQ(TraceUncutCrossLength2D(nullptr, &b, &c), 0.0);
}

struct NormalCase {
  Point3 a, b, c;
  int result;
  Point3 normal;
};

class TriangleNormal : public ::testing::TestWithParam<NormalCase> {};

TEST_P(TriangleNormal, GivesUnitRightHandNormalOrDegenerate) {
  const NormalCase &k = GetParam();
  Point3 n{9, 9, 9};
  EXPECT_EQ(TraceUncutTriangleNormal(&k.a, &k.b, &k.c, &n), k.result);
  EXPECT_NEAR(n.x, k.normal.x, 1e-15);
  EXPECT_NEAR(n.y, k.normal.y, 1e-15);
  EXPECT_NEAR(n.z, k.normal.z, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriangleNormal,
    ::testing::Values(
        NormalCase{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, {0, 0, 1}},
        NormalCase{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1, {0, 0, -1}},
        NormalCase{{5, 5, 5}, {5, 5, 7}, {8, 5, 5}, 1, {0, 1, 0}},
        // A tiny triangle far from the origin is still resolved: the edges are scaled by 1/|b - a|.
        NormalCase{{1e6, 1e6, 0}, {1e6 + 1e-9, 1e6, 0}, {1e6, 1e6 + 1e-9, 0}, 1, {0, 0, 1}},
        // Collinear: the raw (zero) product is stored and the result is 0.
        NormalCase{{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, 0, {0, 0, 0}},
        // All three points equal.
        NormalCase{{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, 0, {0, 0, 0}}));

TEST(TriangleNormalErrors, DegenerateStoresTheUnnormalisedProductAndNullStoresNothing) {
  // Sliver whose scaled cross product is 1e-15: degenerate, and the product itself is stored.
  const Point3 a{0, 0, 0}, b{1, 0, 0}, c{0.5, 1e-15, 0};
  Point3 n{9, 9, 9};
  EXPECT_EQ(TraceUncutTriangleNormal(&a, &b, &c, &n), 0);
  EXPECT_DOUBLE_EQ(n.z, 1e-15);
  n = {9, 9, 9};
  EXPECT_EQ(TraceUncutTriangleNormal(&a, nullptr, &c, &n), 0);
  EXPECT_EQ(n.x, 9);
  EXPECT_EQ(TraceUncutTriangleNormal(&a, &b, &c, nullptr), 0);
}

}  // namespace
