/*
 * Checks the plane routines on small cases whose answers can be worked out by hand: line and plane
 * crossings, planes built from points or a normal, point distances and the line shared by two
 * planes. Geometry that has no answer is reported in two ways: the intersections return ST_OK with
 * found set to 0, while plnFrom3Points returns ST_DEGENERATE. Several tests fill the outputs with
 * odd values first, to see which ones a call without a result leaves alone.
 */
#include "core/pln.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/status.h"

namespace {

// Passing a tolerance of 0.0 makes this an exact comparison, used where outputs must not have been
// written.
void expectPointNear(const Point3 &p, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// ---- plnIntersectLine

struct LineCase {
  const char *name;
  Point3 p0, p1, planePoint, normal;
  int found;
  Point3 point;
  // Position along the line as a fraction of p0 to p1: from x = 1 to x = 2, a plane at x = 4 gives
  // t = 3.
  double t;
};

TEST(PlnIntersectLine, CrossingsAndParallels) {
  const LineCase cases[] = {
      {"through z=0", {0, 0, -1}, {0, 0, 1}, {5, 5, 0}, {0, 0, 1}, 1, {0, 0, 0}, 0.5},
      {"not clamped behind p0", {0, 0, 1}, {0, 0, 2}, {0, 0, 0}, {0, 0, 1}, 1, {0, 0, 0}, -1.0},
      {"not clamped beyond p1", {1, 0, 0}, {2, 0, 0}, {4, 0, 0}, {1, 0, 0}, 1, {4, 0, 0}, 3.0},
      {"unnormalised normal", {0, 0, 0}, {2, 2, 2}, {0, 0, 1}, {0, 0, 7}, 1, {1, 1, 1}, 0.5},
      {"in a parallel plane", {0, 0, 1}, {3, 4, 1}, {0, 0, 0}, {0, 0, 1}, 0, {}, 0.0},
      {"in the plane itself", {0, 0, 0}, {3, 4, 0}, {0, 0, 0}, {0, 0, 1}, 0, {}, 0.0},
      // The test is on the product: a very short segment counts as parallel.
      {"product below 1e-14", {0, 0, 0}, {0, 0, 1e-15}, {0, 0, 1}, {0, 0, 1}, 0, {}, 0.0},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.name);
    Point3 point = {-9, -9, -9};
    double t = -9;
    int found = -1;
    // The status is ST_OK for parallel lines too, so only found tells whether point and t hold a
    // result.
    EXPECT_EQ(plnIntersectLine(&c.p0, &c.p1, &c.planePoint, &c.normal, &point, &t, &found), ST_OK);
    EXPECT_EQ(found, c.found);
    if (c.found) {
      expectPointNear(point, c.point.x, c.point.y, c.point.z);
      EXPECT_NEAR(t, c.t, 1e-12);
    } else {
      expectPointNear(point, -9, -9, -9, 0.0);
      EXPECT_EQ(t, -9);
    }
  }
}

// ---- plnFrom3Points and plnFromPointNormal

TEST(PlnFrom3Points, UnitNormalFromTheTurnAndDFromTheOrigin) {
  // The edges from origin are (3, 0, 0) and (0, 0.5, 0). Their cross product points along +z, and
  // the normal must come out with length 1 although the edges do not have it.
  const Point3 origin = {1, 2, 5}, p1 = {4, 2, 5}, p2 = {1, 2.5, 5};
  PlaneEquation plane = {};
  ASSERT_EQ(plnFrom3Points(&origin, &p1, &p2, &plane), ST_OK);
  expectPointNear(plane.normal, 0, 0, 1);
  // Points of the plane satisfy normal . x = d.
  EXPECT_NEAR(plane.d, 5.0, 1e-12);
  const Point3 other = {-7, 3, 5};
  EXPECT_NEAR(dot(plane.normal, other), plane.d, 1e-12);

  // Exchanging the points turns the normal over.
  ASSERT_EQ(plnFrom3Points(&origin, &p2, &p1, &plane), ST_OK);
  expectPointNear(plane.normal, 0, 0, -1);
  EXPECT_NEAR(plane.d, -5.0, 1e-12);
}

TEST(PlnFrom3Points, DegenerateInputFails) {
  const Point3 origin = {1, 1, 1};
  const Point3 apart = {2, 1, 1};
  // The sevens reveal whether a failing call has written d.
  PlaneEquation plane = {{7, 7, 7}, 7};
  EXPECT_EQ(plnFrom3Points(&origin, &origin, &apart, &plane), ST_DEGENERATE);
  EXPECT_EQ(plnFrom3Points(&origin, &apart, &origin, &plane), ST_DEGENERATE);
  EXPECT_EQ(plane.d, 7);

  // Collinear: the normal keeps the unnormalised (null) product, d stays.
  const Point3 further = {5, 1, 1};
  // Both edges run along x, so their product is null. Unlike d, the normal is overwritten here, so
  // a caller cannot count on its old plane after ST_DEGENERATE.
  EXPECT_EQ(plnFrom3Points(&origin, &apart, &further, &plane), ST_DEGENERATE);
  expectPointNear(plane.normal, 0, 0, 0, 1e-15);
  EXPECT_EQ(plane.d, 7);
}

TEST(PlnFromPointNormal, KeepsTheNormalAndNegatesD) {
  const Point3 point = {1, 2, 3}, normal = {0, 0, 2};
  PlaneEquation plane = {};
  plnFromPointNormal(&point, &normal, &plane);
  expectPointNear(plane.normal, 0, 0, 2, 0.0);
  // The sign is opposite to that of plnFrom3Points: d is -(normal . point) = -(2 * 3) = -6, and
  // the normal keeps its length of 2. Code that mixes planes from both routines has to allow for
  // this.
  EXPECT_EQ(plane.d, -6.0);
  // Points of the plane satisfy normal . x + d = 0.
  const Point3 other = {-4, 9, 3};
  EXPECT_EQ(dot(plane.normal, other) + plane.d, 0.0);
}

// ---- plnPointDistance

TEST(PlnPointDistance, UnsignedDistanceAlongTheNormal) {
  const Point3 origin = {0, 0, 0}, up = {0, 0, 1};
  const struct {
    Point3 point;
    double distance;
  } cases[] = {
      {{0, 0, 5}, 5.0}, {{0, 0, -5}, 5.0}, {{3, -4, 2}, 2.0}, {{3, 4, 0}, 0.0}, {{0, 0, 0}, 0.0}, {{0, 0, 5e-15}, 0.0},
  };
  for (const auto &c : cases) {
    double distance = -1;
    EXPECT_EQ(plnPointDistance(&origin, &up, &c.point, &distance), ST_OK);
    // The tolerance is tighter than the last case's offset of 5e-15, so that distance has to be
    // returned as zero and not merely as something small.
    EXPECT_NEAR(distance, c.distance, 1e-15) << c.point.x << " " << c.point.y << " " << c.point.z;
  }
}

// ---- plnIntersectPlanes

TEST(PlnIntersectPlanes, LineOfTwoPlanes) {
  // The planes are z = 2 and x = 1. They share the line through (1, 0, 2) along y, and (0, 0, 1) x
  // (1, 0, 0) gives the direction (0, 1, 0).
  const Point3 a = {0, 0, 2}, na = {0, 0, 1}, b = {1, 0, 0}, nb = {1, 0, 0};
  Point3 point = {}, direction = {};
  int found = 0;
  EXPECT_EQ(plnIntersectPlanes(&a, &na, &b, &nb, &point, &direction, &found), ST_OK);
  EXPECT_EQ(found, 1);
  expectPointNear(point, 1, 0, 2);
  expectPointNear(direction, 0, 1, 0);
}

TEST(PlnIntersectPlanes, TiltedPlanesGiveTheLinePointNearestTheOrigin) {
  const Point3 a = {3, -1, 2}, na = {1, 2, 2};   // not unit
  const Point3 b = {0, 4, -1}, nb = {0.0, 0.6, -0.8};
  Point3 point = {}, direction = {};
  int found = 0;
  ASSERT_EQ(plnIntersectPlanes(&a, &na, &b, &nb, &point, &direction, &found), ST_OK);
  ASSERT_EQ(found, 1);
  // On both planes, nearest the origin (perpendicular to the line), direction unnormalised nA x nB.
  const Point3 da = {point.x - a.x, point.y - a.y, point.z - a.z};
  const Point3 db = {point.x - b.x, point.y - b.y, point.z - b.z};
  EXPECT_NEAR(dot(da, na), 0.0, 1e-12);
  EXPECT_NEAR(dot(db, nb), 0.0, 1e-12);
  // Lying on both planes leaves the point free to slide along the line; this third condition fixes
  // it.
  EXPECT_NEAR(dot(point, direction), 0.0, 1e-12);
  // The cross product written out, (-2.8, 0.8, 0.6), which is not of unit length.
  expectPointNear(direction, 2 * -0.8 - 2 * 0.6, 2 * 0.0 - 1 * -0.8, 1 * 0.6 - 2 * 0.0);
}

TEST(PlnIntersectPlanes, ParallelPlanesFindNothing) {
  const Point3 a = {0, 0, 0}, b = {0, 0, 3};
  // Equal normals, opposite ones of different length, and a pair tilted by only 1e-8, which still
  // counts as parallel.
  const Point3 normals[][2] = {{{0, 0, 1}, {0, 0, 1}}, {{0, 0, 1}, {0, 0, -4}}, {{0, 0, 1}, {1e-8, 0, 1}}};
  for (const auto &n : normals) {
    Point3 point = {-9, -9, -9}, direction = {-9, -9, -9};
    int found = -1;
    EXPECT_EQ(plnIntersectPlanes(&a, &n[0], &b, &n[1], &point, &direction, &found), ST_OK);
    EXPECT_EQ(found, 0);
    // Neither output is written when nothing is found, so a caller has to test found before using
    // them.
    expectPointNear(point, -9, -9, -9, 0.0);
    expectPointNear(direction, -9, -9, -9, 0.0);
  }
}

}  // namespace
