/*
 * Checks the triangle helpers against small hand-computed cases, mostly tables of named inputs
 * with expected flags, points and distances. The first group works on plain corner arrays:
 * containment in XY, the height of a plane over a position, and the closest point. The change
 * counter is global to the process, so its tests run under a fixture that restores it afterwards.
 * The last group needs real mesh triangles with sides, so a small owner builds a mesh for each and
 * frees it at scope end. There the plane tests build on each other: the combined cut test is
 * compared with the two separate functions tested before it.
 */
#include "core/TRI.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include "core/mesh.h"
#include "core/status.h"

namespace {

// Read before any test runs: the counter the program starts with.
const int kStartCounter = g_changeCounter;
// Largest stamp the counter accepts. It lies well below INT_MAX, so kMaxStamp + 1 is still a valid
// int for the refusal test.
constexpr int kMaxStamp = 1 << 30;

// EXPECT_NEAR accepts a difference equal to the tolerance, so passing 0.0 demands exact equality
// and shows that a point was not touched.
void expectPointNear(const Point3 &p, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

// ---- TRIPointInTriangleXY

TEST(TRIPointInTriangleXY, StrictlyInsideOnly) {
  const Point3 ccw[3] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
  // The same triangle as ccw with the order reversed. The differing heights 5, -5 and 1 must have
  // no influence on the XY test.
  const Point3 cw[3] = {{0, 0, 5}, {0, 3, -5}, {3, 0, 1}};
  // All three corners lie on the X axis, so the area is zero and even a point between them counts
  // as outside.
  const Point3 sliver[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const struct {
    const char *name;
    const Point3 *corners;
    Point3 point;
    int flag;
  } cases[] = {
      {"centroid", ccw, {1, 1, 0}, 1},
      {"centroid, Z ignored", ccw, {1, 1, 100}, 1},
      {"centroid of a clockwise triangle", cw, {1, 1, 0}, 1},
      {"near a side, inside", ccw, {1, 1e-3, 0}, 1},
      {"corner", ccw, {0, 0, 0}, 0},
      {"far corner", ccw, {3, 0, 0}, 0},
      {"on a side", ccw, {1.5, 0, 0}, 0},
      {"on the slanted side", ccw, {1.5, 1.5, 0}, 0},
      {"within the margin of a side", ccw, {1.5, 1e-16, 0}, 0},
      {"outside, inside the box", ccw, {2, 2, 0}, 0},
      {"outside the box", ccw, {-1, 1, 0}, 0},
      {"degenerate triangle", sliver, {1, 0, 0}, 0},
  };
  for (const auto &c : cases) {
    // Neither valid answer, so a call that leaves the flag unwritten fails the comparison.
    int flag = -1;
    EXPECT_EQ(TRIPointInTriangleXY(&c.point, c.corners, &flag), ST_OK);
    EXPECT_EQ(flag, c.flag) << c.name;
  }
}

// ---- TRIVerticalLinePlane

TEST(TRIVerticalLinePlane, HeightOfThePlaneAboveThePosition) {
  const double kSteepZ = 1e-5;
  // Chosen so that the normal has unit length. The steep case then expects about 1e-7 / 1e-5 =
  // 0.01, although the numerator itself is below 1e-6.
  const double kSteepX = std::sqrt(1.0 - kSteepZ * kSteepZ);
  const struct {
    const char *name;
    Point3 point, planePoint, normal;
    // Expected height, from setting normal · (p - planePoint) to zero. For the unnormalised case,
    // 2 * (1 - 0) + 2 * (z - 1) = 0 gives z = 0.
    double z;
  } cases[] = {
      {"z = 3 at the origin", {0, 0, -50}, {0, 0, 3}, {0, 0, 1}, 3.0},
      {"z = 3 anywhere", {-17.5, 250, 0}, {4, 4, 3}, {0, 0, 1}, 3.0},
      {"tilted", {2, 7, 0}, {0, 0, 0}, {-M_SQRT1_2, 0, M_SQRT1_2}, 2.0},
      {"unnormalised normal", {1, 1, 0}, {0, 0, 1}, {0, 2, 2}, 0.0},
      {"height below 1e-6 snaps", {3, 3, 0}, {0, 0, 5e-7}, {0, 0, 1}, 0.0},
      // Small numerator over a small normal.z: the height itself is large and kept.
      {"steep plane, small numerator", {-1e-7, 0, 0}, {0, 0, 0}, {kSteepX, 0, kSteepZ}, 1e-7 * kSteepX / kSteepZ},
      {"small numerator, unnormalised", {0, 0, 0}, {0, 0, 0.05}, {0, 0, 1e-5}, 0.05},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Point3 out = {};
    int found = -1;
    EXPECT_EQ(TRIVerticalLinePlane(&c.point, &c.planePoint, &c.normal, &out, &found), ST_OK);
    EXPECT_EQ(found, 1);
    // Compared exactly, not within a tolerance: the position must come back unchanged and only the
    // height is computed.
    EXPECT_EQ(out.x, c.point.x);
    EXPECT_EQ(out.y, c.point.y);
    EXPECT_NEAR(out.z, c.z, 1e-12);
  }
}

// A normal.z of 9e-7 in either direction already counts as vertical, while the 1e-5 used in the
// test above still gives a height. This is an ordinary result, so the status stays ST_OK and found
// tells the caller; the height is then -DBL_MAX.
TEST(TRIVerticalLinePlane, VerticalPlaneFindsNothing) {
  const Point3 point = {1, 2, 3}, planePoint = {0, 0, 0};
  const Point3 normals[] = {{1, 0, 0}, {0, 1, 9e-7}, {0, -1, -9e-7}};
  for (const Point3 &n : normals) {
    Point3 out = {};
    int found = -1;
    EXPECT_EQ(TRIVerticalLinePlane(&point, &planePoint, &n, &out, &found), ST_OK);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(out.z, -DBL_MAX);
  }
}

// ---- TRIClosestPoint

TEST(TRIClosestPoint, InsideGivesTheFootOtherwiseTheBoundary) {
  // The slanted side lies on x + y = 4, so (3, 3, 0) projects onto (2, 2, 0).
  const Point3 flat[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  const Point3 up = {0, 0, 1};
  // The same triangle stood up in the plane x = 2 (normal +X).
  const Point3 wall[3] = {{2, 0, 0}, {2, 4, 0}, {2, 0, 4}};
  const Point3 east = {1, 0, 0};
  const struct {
    const char *name;
    const Point3 *corners;
    const Point3 *normal;
    Point3 point;
    Point3 closest;
    // Unsigned: a point 2 below the plane gives 2.0, not -2.0. From (6, -1, 3) to the corner (4,
    // 0, 0) the offsets are 2, -1 and 3, so the distance is sqrt(4 + 1 + 9) = sqrt(14).
    double distance;
  } cases[] = {
      {"above the inside", flat, &up, {1, 1, 5}, {1, 1, 0}, 5.0},
      {"below the inside", flat, &up, {1, 2, -2}, {1, 2, 0}, 2.0},
      {"in the triangle", flat, &up, {1, 1, 0}, {1, 1, 0}, 0.0},
      {"beyond a corner", flat, &up, {-1, -1, 0}, {0, 0, 0}, std::sqrt(2.0)},
      {"beyond the far corner", flat, &up, {6, -1, 3}, {4, 0, 0}, std::sqrt(14.0)},
      {"beyond a side", flat, &up, {2, -3, 1}, {2, 0, 0}, std::sqrt(10.0)},
      {"beyond the slanted side", flat, &up, {3, 3, 0}, {2, 2, 0}, std::sqrt(2.0)},
      {"above a side", flat, &up, {2, 0, 1}, {2, 0, 0}, 1.0},
      {"wall, in front of the inside", wall, &east, {-1, 1, 1}, {2, 1, 1}, 3.0},
      {"wall, beyond a corner", wall, &east, {2, -2, -1}, {2, 0, 0}, std::sqrt(5.0)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Point3 out = {};
    double distance = -1;
    EXPECT_EQ(TRIClosestPoint(c.corners, c.normal, &c.point, &distance, &out), ST_OK);
    EXPECT_NEAR(distance, c.distance, 1e-12);
    expectPointNear(out, c.closest.x, c.closest.y, c.closest.z);
  }
}

TEST(TRIClosestPoint, NullNormalFails) {
  const Point3 corners[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  const Point3 null = {0, 0, 0}, point = {1, 1, 1};
  // A marker value: the failed call must leave the output point exactly as it was.
  Point3 out = {-9, -9, -9};
  double distance = 0;
  EXPECT_EQ(TRIClosestPoint(corners, &null, &point, &distance, &out), ST_DEGENERATE);
  expectPointNear(out, -9, -9, -9, 0.0);
}

// ---- Change counter

// Puts the counter back as it was, so other tests in this process see no change.
class TRIStamps : public ::testing::Test {
protected:
  // Runs even when an ASSERT ends the test body early, so a failed test does not leave its counter
  // value to the next one.
  void TearDown() override { TRISetStampCounter(saved_); }

private:
  // Read while the fixture is constructed, which gtest does anew for each test and before its body
  // can move the counter.
  int saved_ = g_changeCounter;
};

TEST_F(TRIStamps, StartsAtZeroAndCountsUp) {
  EXPECT_EQ(kStartCounter, 0);
  ASSERT_EQ(TRISetStampCounter(0), ST_OK);
  // The current value is handed out first and the counter advances afterwards, so a counter set to
  // 0 gives 0 as its first stamp.
  EXPECT_EQ(TRINextStamp(), 0);
  EXPECT_EQ(TRINextStamp(), 1);
  EXPECT_EQ(TRINextStamp(), 2);
}

TEST_F(TRIStamps, SetMovesTheCounterEitherWay) {
  ASSERT_EQ(TRISetStampCounter(500), ST_OK);
  EXPECT_EQ(TRINextStamp(), 500);
  ASSERT_EQ(TRISetStampCounter(7), ST_OK);
  EXPECT_EQ(TRINextStamp(), 7);
  // The upper limit is itself a valid stamp, both to set and to hand out.
  ASSERT_EQ(TRISetStampCounter(kMaxStamp), ST_OK);
  EXPECT_EQ(TRINextStamp(), kMaxStamp);
}

// The return value is the counter after the call, not the argument. Raising 10 to 100 returns 100;
// handing out 100 moves the counter to 101, which is what a request for 50 then returns.
TEST_F(TRIStamps, RaiseOnlyRaises) {
  ASSERT_EQ(TRISetStampCounter(10), ST_OK);
  EXPECT_EQ(TRIRaiseStampCounter(100), 100);
  EXPECT_EQ(TRINextStamp(), 100);
  // Below or at the counter: nothing changes, the counter is returned.
  EXPECT_EQ(TRIRaiseStampCounter(50), 101);
  EXPECT_EQ(TRIRaiseStampCounter(101), 101);
  EXPECT_EQ(TRINextStamp(), 101);
  EXPECT_EQ(TRIRaiseStampCounter(kMaxStamp), kMaxStamp);
}

TEST_F(TRIStamps, StampsOutsideTheValidRangeAreRefused) {
  ASSERT_EQ(TRISetStampCounter(42), ST_OK);
  for (const int n : {-1, INT_MIN, kMaxStamp + 1, INT_MAX}) {
    // The raise function returns either the counter or a status through the same int, so a refusal
    // shows up as ST_BAD_ARGS in place of a counter value.
    EXPECT_EQ(TRIRaiseStampCounter(n), ST_BAD_ARGS) << n;
    EXPECT_EQ(TRISetStampCounter(n), ST_BAD_ARGS) << n;
  }
  // Still 42 after the eight refused calls, so a refusal changes nothing.
  EXPECT_EQ(TRINextStamp(), 42);
}

// Once the limit is reached the same stamp is repeated, so stamps are distinct only below it.
TEST_F(TRIStamps, CounterStopsAtTheLargestStampInsteadOfWrapping) {
  ASSERT_EQ(TRISetStampCounter(kMaxStamp - 1), ST_OK);
  EXPECT_EQ(TRINextStamp(), kMaxStamp - 1);
  EXPECT_EQ(TRINextStamp(), kMaxStamp);
  EXPECT_EQ(TRINextStamp(), kMaxStamp);
  EXPECT_EQ(TRINextStamp(), kMaxStamp);
  // A stamp handed out is always one that the readers accept again.
  EXPECT_EQ(TRIRaiseStampCounter(TRINextStamp()), kMaxStamp);
}

}  // namespace

namespace {

// ---- Tests against mesh triangles

// A finished one-triangle mesh with the corners in this order.
struct OneTriangle {
  // Owned by this object: the triangle and sides reached through it are valid only while the
  // object lives.
  Mesh *mesh = nullptr;
  // Uses EXPECT because gtest's ASSERT macros return from the function, which a constructor does
  // not allow. The array reference makes the compiler insist on exactly three corners.
  explicit OneTriangle(const Point3 (&corners)[3]) {
    int capacity = 1;
    EXPECT_EQ(meshCreate("t", &capacity, &mesh), ST_OK);
    EXPECT_EQ(meshAddTriangle(corners, nullptr, mesh), ST_OK);
    EXPECT_EQ(meshBuildTopology(mesh), ST_OK);
  }
  ~OneTriangle() { meshFree(&mesh); }
  MeshTriangle *tri() const { return mesh->triangles; }
};

// Heights play no part: a point at z = 50 is still inside. A hit on the line of e0 also reports
// that side, whereas (0, 2, 0) on the third side counts as inside with no side reported.
TEST(TRIPointInTriangle, AreaTestInXY) {
  const Point3 corners[3] = {{0, 0, 0}, {4, 0, 1}, {0, 4, 2}};
  OneTriangle t(corners);
  const struct {
    const char *name;
    Point3 point;
    int flag;
    int side;   // 0, 1, 2 for e0, e1, e2; -1 when not written
  } cases[] = {
      {"inside", {1, 1, 50}, 1, -1},
      {"on the line of e0", {2, 0, 0}, 1, 0},
      {"beyond e0 on its line", {9, 0, 0}, 1, 0},   // the first side's line, as the test reads it
      {"on the third side", {0, 2, 0}, 1, -1},
      {"outside", {3, 3, 0}, 0, -1},
      {"far outside", {-5, -5, 0}, 0, -1},
  };
  // The edges exist only once the mesh is built, so the table names sides by index and this array
  // turns the index into a pointer.
  MeshEdge *const sides[3] = {t.tri()->e0, t.tri()->e1, t.tri()->e2};
  for (const auto &c : cases) {
    MeshEdge *side = nullptr;
    int flag = -1;
    ASSERT_EQ(TRIPointInTriangle(&c.point, t.tri(), &side, &flag), ST_OK) << c.name;
    EXPECT_EQ(flag, c.flag) << c.name;
    EXPECT_EQ(side, c.side < 0 ? nullptr : sides[c.side]) << c.name;
  }
  int flag = -1;
  EXPECT_EQ(TRIPointInTriangle(&corners[0], nullptr, nullptr, &flag), ST_NULL_REF);
  // The flag is cleared even though the call fails, so the result reads as not inside.
  EXPECT_EQ(flag, 0);
}

// The corners have heights 0, 1 and 2. A plane at 1.5 separates them, one at 0 merely touches the
// lowest corner and still counts, and -1 and 2.5 miss.
TEST(TRIIsTriangleCut, CutsAndTouchesCount) {
  const Point3 corners[3] = {{0, 0, 0}, {2, 0, 1}, {0, 2, 2}};
  OneTriangle t(corners);
  const Point3 up = {0, 0, 1};
  const struct {
    const char *name;
    Point3 planePoint;
    Point3 normal;
    int cut;
  } cases[] = {
      {"crossing", {0, 0, 1.5}, up, 1},
      {"through the lowest corner only", {0, 0, 0}, up, 1},
      {"below", {0, 0, -1}, up, 0},
      {"above", {0, 0, 2.5}, up, 0},
      {"plane x = 1", {1, 0, 0}, {1, 0, 0}, 1},
  };
  for (const auto &c : cases) EXPECT_EQ(TRIIsTriangleCut(t.tri(), &c.planePoint, &c.normal), c.cut) << c.name;
  // The return value is the cut flag itself, not a status, so a null triangle simply reads as not
  // cut.
  EXPECT_EQ(TRIIsTriangleCut(nullptr, &corners[0], &up), 0);

  const Point3 flat[3] = {{0, 0, 3}, {1, 0, 3}, {0, 1, 3}};
  OneTriangle level(flat);
  const Point3 p = {0, 0, 3};
  EXPECT_EQ(TRIIsTriangleCut(level.tri(), &p, &up), 0);   // parallel: in the plane or not
}

TEST(TRIIntersectTrianglePlane, PointsOnTheSides) {
  // With heights 0, 2 and -2, e0 rises from 0 to 2 and e1 falls from 2 to -2.
  const Point3 corners[3] = {{0, 0, 0}, {2, 0, 2}, {0, 2, -2}};
  OneTriangle t(corners);
  MeshTriangle *tri = t.tri();
  const Point3 up = {0, 0, 1};
  Point3 p1 = {}, p2 = {};
  MeshEdge *s1 = nullptr, *s2 = nullptr;
  int count = -1;

  // z = 0 passes through the first corner and crosses the opposite side e1 at its middle.
  const Point3 origin = {0, 0, 0};
  ASSERT_EQ(TRIIntersectTrianglePlane(tri, &origin, &up, &p1, &s1, &p2, &s2, &count), ST_OK);
  ASSERT_EQ(count, 2);
  // The first corner also ends the third side, but it is reported once, under e0.
  EXPECT_EQ(s1, tri->e0);
  expectPointNear(p1, 0, 0, 0);
  EXPECT_EQ(s2, tri->e1);
  expectPointNear(p2, 1, 1, 0);

  // z = 1 crosses e0 and e1.
  const Point3 one = {0, 0, 1};
  ASSERT_EQ(TRIIntersectTrianglePlane(tri, &one, &up, &p1, &s1, &p2, &s2, &count), ST_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(s1, tri->e0);
  expectPointNear(p1, 1, 0, 1);
  EXPECT_EQ(s2, tri->e1);
  // Height 1 is a quarter of the way down e1 from 2 to -2, so the point is (2, 0, 2) + 0.25 * (-2,
  // 2, -4) = (1.5, 0.5, 1).
  expectPointNear(p2, 1.5, 0.5, 1);

  // z = 2 only touches the second corner: found on e0 and again on e1 at the same place.
  const Point3 two = {0, 0, 2};
  // The previous call left e1 here. Clearing it lets the check below show that the duplicate hit
  // on e1 is not reported as a second side.
  s2 = nullptr;
  ASSERT_EQ(TRIIntersectTrianglePlane(tri, &two, &up, &p1, &s1, &p2, &s2, &count), ST_OK);
  EXPECT_EQ(count, 1);
  expectPointNear(p1, 2, 0, 2);
  EXPECT_EQ(s2, nullptr);

  const Point3 high = {0, 0, 5};
  ASSERT_EQ(TRIIntersectTrianglePlane(tri, &high, &up, &p1, &s1, &p2, &s2, &count), ST_OK);
  // Missing the triangle is a success with count 0; a null triangle is an error here, unlike in
  // the cut test.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(TRIIntersectTrianglePlane(nullptr, &high, &up, &p1, &s1, &p2, &s2, &count), ST_NULL_REF);

  const Point3 flat[3] = {{0, 0, 3}, {1, 0, 3}, {0, 1, 3}};
  OneTriangle level(flat);
  const Point3 p = {0, 0, 3};
  ASSERT_EQ(TRIIntersectTrianglePlane(level.tri(), &p, &up, &p1, &s1, &p2, &s2, &count), ST_OK);
  EXPECT_EQ(count, 0);
}

TEST(TRICutTrianglePlane, AgreesWithTheTwoSeparateTests) {
  // Bit for bit the cut flag of TRIIsTriangleCut and, for cut triangles, the crossings of
  // TRIIntersectTrianglePlane; triangles not cut give count 0 even where a side crosses.
  const Point3 corners[3] = {{0, 0, 0}, {2, 0, 2}, {0, 2, -2}};
  const Point3 flat[3] = {{0, 0, 3}, {1, 0, 3}, {0, 1, 3}};
  OneTriangle t(corners), level(flat);
  const Point3 up = {0, 0, 1};
  const struct {
    const char *name;
    MeshTriangle *tri;
    // For the slanted plane the corners give normal · (corner - planePoint) = -0.1, 2.9 and -5.1,
    // so the sign changes along e0 and along e1.
    Point3 planePoint;
    Point3 normal;
  } cases[] = {
      {"through a corner", t.tri(), {0, 0, 0}, up},       {"crossing two sides", t.tri(), {0, 0, 1}, up},
      {"touching a corner", t.tri(), {0, 0, 2}, up},      {"above", t.tri(), {0, 0, 5}, up},
      {"slanted", t.tri(), {0.3, 0.1, 0}, {1, -2, 0.5}}, {"parallel", level.tri(), {0, 0, 3}, up},
      {"null triangle", nullptr, {0, 0, 0}, up},
  };
  for (const auto &c : cases) {
    Point3 p1 = {}, p2 = {}, q1 = {}, q2 = {};
    MeshEdge *s1 = nullptr, *s2 = nullptr, *r1 = nullptr, *r2 = nullptr;
    // Stays 0 unless the triangle is cut, which is the count required for uncut triangles.
    int cut = -1, count = -1, expected = 0;
    ASSERT_EQ(TRICutTrianglePlane(c.tri, &c.planePoint, &c.normal, &cut, &p1, &s1, &p2, &s2, &count), ST_OK);
    EXPECT_EQ(cut, TRIIsTriangleCut(c.tri, &c.planePoint, &c.normal)) << c.name;
    // Guarded by the cut flag, so the null triangle does not reach this function, which would
    // answer ST_NULL_REF where the combined test returns ST_OK.
    if (cut) TRIIntersectTrianglePlane(c.tri, &c.planePoint, &c.normal, &q1, &r1, &q2, &r2, &expected);
    ASSERT_EQ(count, expected) << c.name;
    // Points and sides are compared only as far as the count says they were found, and with == so
    // that rounding differences show.
    if (count >= 1) {
      EXPECT_TRUE(p1.x == q1.x && p1.y == q1.y && p1.z == q1.z && s1 == r1) << c.name;
    }
    if (count == 2) {
      EXPECT_TRUE(p2.x == q2.x && p2.y == q2.y && p2.z == q2.z && s2 == r2) << c.name;
    }
  }
}

}  // namespace
