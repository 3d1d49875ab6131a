/*
 * Checks the geometry helpers for boxes, tolerances, rounding, vectors, angles, frames and
 * colours, largely through tables of inputs and expected results. Outputs are often preset to
 * values such as -1, 7 or 9, so a test can tell whether a call wrote to them. Failure behaviour
 * differs between functions: some leave the output as it was, others set it to zero, and the tests
 * pin down which. The tolerance table and the unit flag are globals, so tests that change them use
 * the BsTolerances fixture, which restores the inch values that other tests depend on.
 */
#include "core/bs.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "core/status.h"
#include "host/host.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Captured before any test runs: the table and flag the program starts with.
const ToleranceTable kStartTolerances = g_toleranceTable;
const int kStartMetric = g_metricUnits;

// Passing 0 as tol demands exact equality, which tests use to show that an output was left
// untouched or is exactly zero.
void expectPointNear(const Point3 &p, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

void expectRow(const Matrix3 &m, int row, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(m.m[row][0], x, tol) << "row " << row;
  EXPECT_NEAR(m.m[row][1], y, tol) << "row " << row;
  EXPECT_NEAR(m.m[row][2], z, tol) << "row " << row;
}

// Rows unit length, pairwise perpendicular and right-handed (row 0 x row 1 = row 2).
void expectRightHandedOrthonormal(const Matrix3 &m) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // The diagonal products check unit length, the others perpendicularity.
      const double d = m.m[i][0] * m.m[j][0] + m.m[i][1] * m.m[j][1] + m.m[i][2] * m.m[j][2];
      EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
    }
  }
  // A mirrored frame passes the dot product checks as well; only the cross product of the first
  // two rows tells right-handed from left-handed.
  const double *x = m.m[0], *y = m.m[1], *z = m.m[2];
  EXPECT_NEAR(x[1] * y[2] - x[2] * y[1], z[0], 1e-12);
  EXPECT_NEAR(x[2] * y[0] - x[0] * y[2], z[1], 1e-12);
  EXPECT_NEAR(x[0] * y[1] - x[1] * y[0], z[2], 1e-12);
}

// Gives matrices a recognisable content, so a failed call that still writes to its output is
// noticed.
Matrix3 filledMatrix(double v) {
  Matrix3 m;
  for (auto &row : m.m)
    for (double &e : row) e = v;
  return m;
}

BBox box(double x0, double y0, double z0, double x1, double y1, double z1) { return {x0, y0, z0, x1, y1, z1}; }

// Tests that change the global tolerance table put the inch table back.
class BsTolerances : public ::testing::Test {
protected:
  // Runs before and after each test because the table outlives the test: entry 1 decides which
  // vectors count as too short elsewhere.
  void SetUp() override { bsInitTolerances(0); }
  void TearDown() override { bsInitTolerances(0); }
};

// Records the statuses handed to the error-trace hook.
class TraceRecorder : public HostServices {
public:
  // Only records. Installing and removing the hook is left to the test, which must do it while the
  // recorder is alive.
  void traceError(int status, const char * /*file*/, int /*line*/) override { statuses.push_back(status); }
  std::vector<int> statuses;
};

// ---- Boxes

TEST(BsBox, EmptyUntilEveryCoordinateIsSet) {
  BBox b;
  EXPECT_EQ(bsInitBox(&b), &b);
  // Minima start at the largest double and maxima at the most negative, so a union with a real box
  // simply takes over its coordinates: min(DBL_MAX, 1) is 1.
  EXPECT_EQ(b.minX, DBL_MAX);
  EXPECT_EQ(b.maxZ, -DBL_MAX);
  EXPECT_EQ(bsIsBoxSet(&b), 0);

  BBox partial = b;
  partial.minX = partial.minY = partial.minZ = 0.0;
  EXPECT_EQ(bsIsBoxSet(&partial), 0);  // maxima still empty
  partial.maxX = partial.maxY = 1.0;
  EXPECT_EQ(bsIsBoxSet(&partial), 0);  // maxZ still empty

  // A box of zero size is a point and counts as set; emptiness is about unset coordinates, not
  // about volume.
  const BBox point = box(1, 2, 3, 1, 2, 3);
  bsUnionBoxes(&b, &point, &b);  // output may be an input
  EXPECT_EQ(bsIsBoxSet(&b), 1);
  EXPECT_EQ(b.minX, 1.0);
  EXPECT_EQ(b.maxZ, 3.0);
}

TEST(BsBox, UnionCopyAndExpand) {
  const BBox a = box(0, 5, -1, 2, 6, 1);
  const BBox b = box(-3, 6, 0, 1, 9, 4);
  BBox u;
  // Each bound is chosen on its own: minX comes from b, minY from a, maxX from a and maxY from b.
  bsUnionBoxes(&a, &b, &u);
  EXPECT_EQ(u.minX, -3.0);
  EXPECT_EQ(u.minY, 5.0);
  EXPECT_EQ(u.minZ, -1.0);
  EXPECT_EQ(u.maxX, 2.0);
  EXPECT_EQ(u.maxY, 9.0);
  EXPECT_EQ(u.maxZ, 4.0);

  BBox c;
  bsCopyBox(&a, &c);
  EXPECT_EQ(c.minY, 5.0);
  EXPECT_EQ(c.maxZ, 1.0);

  const Point3 margins = {1, 2, 3};
  // Margins apply on both sides of an axis: X runs from 0 - 1 = -1 to 2 + 1 = 3.
  bsExpandBox(&c, &margins);
  EXPECT_EQ(c.minX, -1.0);
  EXPECT_EQ(c.minY, 3.0);
  EXPECT_EQ(c.minZ, -4.0);
  EXPECT_EQ(c.maxX, 3.0);
  EXPECT_EQ(c.maxY, 8.0);
  EXPECT_EQ(c.maxZ, 4.0);

  // A negative margin shrinks the box: minX goes from -1 to -0.5 and maxZ from 4 to 3.5.
  bsExpandBoxBy(&c, -0.5);
  EXPECT_EQ(c.minX, -0.5);
  EXPECT_EQ(c.maxZ, 3.5);
}

TEST(BsBox, OverlapIsClosedAndAxisByAxis) {
  struct Case {
    BBox b;
    int overlap;
    int overlapXY;
  } cases[] = {
      {box(0.5, 0.5, 0.5, 2, 2, 2), 1, 1},    // partial overlap
      {box(1, 0, 0, 2, 1, 1), 1, 1},          // shares the face x = 1
      {box(1, 1, 1, 2, 2, 2), 1, 1},          // shares one corner
      {box(0, 0, 1.5, 1, 1, 2), 0, 1},        // apart in Z only
      {box(1.001, 0, 0, 2, 1, 1), 0, 0},      // apart in X
      {box(0, -2, 0, 1, -0.001, 1), 0, 0},    // apart in Y
      {box(-1, -1, -1, 3, 3, 3), 1, 1},       // contains a
  };
  const BBox a = box(0, 0, 0, 1, 1, 1);
  for (const Case &c : cases) {
    // Starts at neither 0 nor 1, so a call that fails to write the flag is caught.
    int flag = -1;
    bsBoxesOverlap(&a, &c.b, &flag);
    EXPECT_EQ(flag, c.overlap) << c.b.minX << " " << c.b.minY << " " << c.b.minZ;
    // Overlap must not depend on the order of the two boxes.
    bsBoxesOverlap(&c.b, &a, &flag);
    EXPECT_EQ(flag, c.overlap);
    bsBoxesOverlapXY(&a, &c.b, &flag);
    EXPECT_EQ(flag, c.overlapXY);
  }
}

TEST(BsBox, ContainsPointOnClosedBounds) {
  const BBox b = box(0, 0, 0, 2, 2, 2);
  // The bounds belong to the box, but no tolerance widens them: -1e-9 is already outside.
  struct Case {
    Point3 p;
    int inside;
    int insideXY;
  } cases[] = {
      {{1, 1, 1}, 1, 1},
      {{0, 2, 2}, 1, 1},   // on the bounds
      {{1, 1, 2.5}, 0, 1},  // above in Z
      {{-1e-9, 1, 1}, 0, 0},
      {{1, 2.1, 1}, 0, 0},
  };
  for (const Case &c : cases) {
    int flag = -1;
    bsBoxContainsPoint(&c.p, &b, &flag);
    EXPECT_EQ(flag, c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
    bsBoxContainsPointXY(&c.p, &b, &flag);
    EXPECT_EQ(flag, c.insideXY);
  }
}

TEST(BsBox, ContainsBoxXY) {
  const BBox outer = box(0, 0, 0, 10, 10, 1);
  struct Case {
    BBox inner;
    int inside;
  } cases[] = {
      {box(2, 2, -50, 8, 8, 50), 1},   // Z is not looked at
      {box(0, 0, 0, 10, 10, 1), 1},    // the same box
      {box(2, 2, 0, 10.5, 8, 1), 0},   // sticks out on the right
      {box(-1, 2, 0, 3, 8, 1), 0},     // sticks out on the left
      {box(2, 2, 0, 8, 11, 1), 0},     // sticks out at the top
  };
  for (const Case &c : cases) {
    int flag = -1;
    bsBoxContainsBoxXY(&c.inner, &outer, &flag);
    EXPECT_EQ(flag, c.inside) << c.inner.minX << " " << c.inner.maxX << " " << c.inner.maxY;
  }
  // An empty box needs care: comparing its bounds directly would accept it, since DBL_MAX >= 0 and
  // -DBL_MAX <= 10, but the expected answer is 0.
  BBox empty;
  bsInitBox(&empty);
  int flag = -1;
  bsBoxContainsBoxXY(&empty, &outer, &flag);
  EXPECT_EQ(flag, 0);
}

// ---- Tolerances and units

TEST(BsTolerancesAtStart, InchValuesAndInchFlag) {
  // Compared with the copies taken at start-up, because the globals may have been rewritten by
  // tests that ran earlier.
  const double inch[8] = {1e-14, 1e-6, 1e-12, 5e-7, 5e-7, 1e-8, 1e-9, 0.001};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kStartTolerances.values[i], inch[i]) << i;
  EXPECT_EQ(kStartMetric, 0);
}

TEST_F(BsTolerances, InitFillsTheTableForTheUnits) {
  const double inch[8] = {1e-14, 1e-6, 1e-12, 5e-7, 5e-7, 1e-8, 1e-9, 0.001};
  // Metric differs from inch at indexes 1, 2 and 7 only: 1e-5, 1e-10 and 0.01.
  const double metric[8] = {1e-14, 1e-5, 1e-10, 5e-7, 5e-7, 1e-8, 1e-9, 0.01};
  // Changing an entry first proves that initialising overwrites custom values.
  ASSERT_EQ(bsSetTolerance(7, 0.2), 0);

  bsInitTolerances(1);
  EXPECT_EQ(bsIsMetric(), 1);
  EXPECT_EQ(g_metricUnits, 1);
  for (int i = 0; i < 8; ++i) {
    double v = -1;
    ASSERT_EQ(bsGetTolerance(i, &v), 0);
    EXPECT_EQ(v, metric[i]) << i;
  }

  bsInitTolerances(0);
  EXPECT_EQ(bsIsMetric(), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_toleranceTable.values[i], inch[i]) << i;

  bsInitTolerances(2);  // any non-zero mode is metric
  EXPECT_EQ(bsIsMetric(), 1);
  EXPECT_EQ(g_toleranceTable.values[7], 0.01);
}

TEST_F(BsTolerances, SetThenGet) {
  ASSERT_EQ(bsSetTolerance(7, 0.005), 0);
  double v = 0;
  ASSERT_EQ(bsGetTolerance(7, &v), 0);
  EXPECT_EQ(v, 0.005);
  ASSERT_EQ(bsSetTolerance(0, 1e-13), 0);
  EXPECT_EQ(g_toleranceTable.values[0], 1e-13);
}

TEST_F(BsTolerances, IndexOutsideTheTableFails) {
  // Index 8 is the first one past the table. A failed read must leave v at 42.
  for (int index : {-1, 8, INT_MIN, INT_MAX}) {
    double v = 42.0;
    EXPECT_EQ(bsGetTolerance(index, &v), -2) << index;
    EXPECT_EQ(v, 42.0);
    EXPECT_EQ(bsSetTolerance(index, 0.5), -2) << index;
  }
  // The last valid entry sits next to the refused index 8 and must not have changed.
  EXPECT_EQ(g_toleranceTable.values[7], 0.001);
}

TEST_F(BsTolerances, ValuesThatAreNoToleranceAreRefused) {
  // Zero is refused along with negative values. NaN needs its own attention because comparisons
  // such as v <= 0 are false for it and would let it pass.
  for (double bad : {0.0, -0.0, -0.001, kNaN, kInf, -kInf}) {
    EXPECT_EQ(bsSetTolerance(7, bad), -2) << bad;
    EXPECT_EQ(bsSetTolerance(1, bad), -2) << bad;
  }
  EXPECT_EQ(g_toleranceTable.values[7], 0.001);
  EXPECT_EQ(g_toleranceTable.values[1], 1e-6);
}

TEST_F(BsTolerances, ErrorsReachTheTraceHook) {
  TraceRecorder recorder;
  // Between this line and the restoring call there is no fatal assertion, since an early return
  // would leave the hook pointing at a destroyed recorder.
  HostServices *previous = hostInstall(&recorder);
  double v = 0;
  bsGetTolerance(8, &v);
  bsSetTolerance(7, -1.0);
  Point3 zero = {0, 0, 0};
  bsNormalize(&zero);
  hostInstall(previous);
  // Order matters: a bad index, a bad value, then a vector without direction, each traced once.
  EXPECT_EQ(recorder.statuses, (std::vector<int>{ST_BAD_ARGS, ST_BAD_ARGS, ST_DEGENERATE}));
}

TEST_F(BsTolerances, NormalizeUsesTheCoincidenceEntry) {
  // The same component size passes with the inch table and fails with the metric one, so the limit
  // must be read from the table at call time.
  Point3 v = {5e-6, 0, 0};
  ASSERT_EQ(bsNormalize(&v), 0);  // inch: above 1e-6
  expectPointNear(v, 1, 0, 0, 0);

  bsInitTolerances(1);
  // The length is about 1.22e-5, above the metric limit, yet the vector is refused. The test is
  // therefore made per component, and a component equal to the limit still counts as zero.
  v = {5e-6, -5e-6, 1e-5};
  EXPECT_EQ(bsNormalize(&v), -3);  // metric: every component within 1e-5
  EXPECT_EQ(v.x, 5e-6);
  EXPECT_EQ(v.y, -5e-6);
  EXPECT_EQ(v.z, 1e-5);
}

// ---- Numbers and names

TEST(BsNumbers, Comparisons) {
  // The built-in tolerance lies between the two differences: 5e-15 is equal, 1e-13 is not.
  EXPECT_EQ(bsEqual(1.0, 1.0 + 5e-15), 1);
  EXPECT_EQ(bsEqual(1.0, 1.0 + 1e-13), 0);
  EXPECT_EQ(bsEqual(kNaN, kNaN), 0);
  // A difference equal to the tolerance still counts as equal; 0.25 is exact in binary, so
  // rounding does not blur the boundary.
  EXPECT_EQ(bsEqualTol(1.0, 1.25, 0.25), 1);
  EXPECT_EQ(bsEqualTol(1.0, 1.2500001, 0.25), 0);

  const Point3 p = {1, 2, 3};
  Point3 q = {1.0005, 1.9995, 3};
  EXPECT_EQ(bsPointsEqualTol(&p, &q, 1e-3), 1);
  // One coordinate out of tolerance is enough: z differs by 0.002 against a limit of 0.001.
  q.z = 3.002;
  EXPECT_EQ(bsPointsEqualTol(&p, &q, 1e-3), 0);

  // The limit for a zero component is 1e-14 inclusive, so -1e-14 passes and 2e-14 does not.
  const Point3 tiny = {1e-15, -1e-14, 0};
  const Point3 small = {0, 0, 2e-14};
  EXPECT_EQ(bsIsZeroVector(&tiny), 1);
  EXPECT_EQ(bsIsZeroVector(&small), 0);
}

TEST(BsNumbers, RoundNearest) {
  // Halves go towards minus infinity, unlike std::round, which moves them away from zero: 2.5
  // gives 2 here, not 3. The entry 1e300 shows that the result is not limited to the range of an
  // integer type.
  struct Case {
    double x, expected;
  } cases[] = {
      {2.5, 2.0},  // exact halves go down
      {-2.5, -3.0},
      {-0.5, -1.0},
      {0.5, 0.0},
      {2.5000001, 3.0},
      {2.4999999, 2.0},
      {2.999999999999999, 3.0},   // within 1e-14 below an integer
      {3.000000000000001, 3.0},   // within 1e-14 above
      {3.0, 3.0},
      {-1.2, -1.0},
      {-1.7, -2.0},
      {1e300, 1e300},
  };
  for (const Case &c : cases) EXPECT_EQ(bsRoundNearest(c.x), c.expected) << c.x;
}

TEST(BsNumbers, RoundDigits) {
  // Expected values are written as products because the comparison is exact: 123 * 0.1 * 0.1 need
  // not have the same last bits as the literal 1.23. For x = -1.25 and one digit, -12.5 rounds
  // down to -13.
  struct Case {
    double x;
    int n;
    double expected;
  } cases[] = {
      {1.23456, 2, 123 * 0.1 * 0.1},  // scaled back by repeated multiplications
      {0.3, 1, 3 * 0.1},              // 0.30000000000000004, not 0.3
      {1.25, 1, 12 * 0.1},            // exact half goes down
      {-1.25, 1, -13 * 0.1},
      {2.5, 0, 2.0},
      {2.7, -3, 3.0},  // n <= 0 rounds to an integer
      {0.0, 5, 0.0},
  };
  for (const Case &c : cases) EXPECT_EQ(bsRoundDigits(c.x, c.n), c.expected) << c.x << " " << c.n;
  EXPECT_NEAR(bsRoundDigits(1.23456, 2), 1.23, 1e-15);
}

TEST(BsNumbers, RoundDigitsPastTheDoubleRangeKeepsTheValue) {
  EXPECT_EQ(bsRoundDigits(1.23456, 400), 1.23456);  // 10^400 would overflow
  EXPECT_EQ(bsRoundDigits(-7.5, INT_MAX), -7.5);
  EXPECT_EQ(bsRoundDigits(0.0, INT_MAX), 0.0);
  // Infinity and NaN come back as they are. NaN needs isnan, since it never compares equal to
  // itself.
  EXPECT_EQ(bsRoundDigits(kInf, 3), kInf);
  EXPECT_TRUE(std::isnan(bsRoundDigits(kNaN, 3)));
}

TEST(BsNumbers, FileNameOffset) {
  // Slash and backslash both separate, and the last of either kind wins, so "a/b\\c" gives 4. A
  // trailing separator yields the string's length, meaning an empty name.
  struct Case {
    const char *path;
    int offset;
  } cases[] = {
      {"C:\\parts\\shaft.prt", 9},
      {"/home/user/shaft.prt", 11},
      {"a/b\\c", 4},
      {"shaft.prt", 0},
      {"dir/", 4},
      {"", 0},
      {nullptr, 0},
  };
  // The conditional keeps a null pointer out of the stream, where printing it as a string is
  // undefined.
  for (const Case &c : cases) EXPECT_EQ(bsFileNameOffset(c.path), c.offset) << (c.path ? c.path : "(null)");
}

// ---- Vectors and points

TEST(BsVectors, Normalize) {
  Point3 v = {3, 0, -4};
  ASSERT_EQ(bsNormalize(&v), 0);
  expectPointNear(v, 0.6, 0, -0.8, 1e-15);

  // A vector without direction is refused and left unchanged.
  Point3 zero = {0, 0, 0};
  EXPECT_EQ(bsNormalize(&zero), -3);
  expectPointNear(zero, 0, 0, 0, 0);
}

TEST(BsVectors, CollinearPoints) {
  // Direction along the line does not matter, so turning back is still collinear. A sideways step
  // of 1e-6 over a unit leg is already enough to break it.
  struct Case {
    Point3 p0, p1, p2;
    int collinear;
  } cases[] = {
      {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, 1},
      {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, 1},  // turning back on the line
      {{0, 0, 0}, {1, 0, 0}, {2, 1e-6, 0}, 0},
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, 0},
  };
  for (const Case &c : cases) {
    int flag = -1;
    EXPECT_EQ(bsArePointsCollinear(&c.p0, &c.p1, &c.p2, &flag), 0);
    EXPECT_EQ(flag, c.collinear) << c.p2.x << " " << c.p2.y << " " << c.p2.z;
  }
  const Point3 a = {1, 1, 0}, b = {5, 1, 0};
  int flag = -1;
  // Coincident points return -3 and still set the flag to 1, so the flag alone does not tell this
  // case from a real line.
  EXPECT_EQ(bsArePointsCollinear(&a, &a, &b, &flag), -3);  // coincident points
  EXPECT_EQ(flag, 1);
}

TEST(BsVectors, TurnDirection) {
  // 1 is a left turn seen from +Z, -1 a right turn, 0 neither. In the last case the legs are (0,
  // 1, -9) and (-1, 0, 3); the Z part of their cross product is 0 * 0 - 1 * (-1) = 1, a left turn.
  struct Case {
    Point3 p0, p1, p2;
    int turn;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 1},
      {{0, 0, 0}, {1, 0, 0}, {1, -1, 0}, -1},
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0},
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 5}, 0},    // turn out of the XY plane only
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 2}, 0},    // first leg along Z
      {{5, 5, 9}, {5, 6, 0}, {4, 6, 3}, 1},    // legs taken in 3D, the turn read in XY
  };
  for (const Case &c : cases) {
    int turn = 7;
    EXPECT_EQ(bsTurnDirection2D(&c.p0, &c.p1, &c.p2, &turn), 0);
    EXPECT_EQ(turn, c.turn) << c.p2.x << " " << c.p2.y << " " << c.p2.z;
  }
  const Point3 a = {0, 0, 0}, b = {1, 2, 0};
  int turn = 7;
  // A second leg of zero length is an error, and the preset 7 is replaced by 0.
  EXPECT_EQ(bsTurnDirection2D(&a, &b, &b, &turn), -3);
  EXPECT_EQ(turn, 0);
}

TEST(BsVectors, PlaneNormalFrom3Points) {
  const Point3 o = {0, 0, 0}, x = {10, 0, 0}, xy = {10, 0.001, 0}, far = {20, 0, 0};
  Point3 n = {9, 9, 9};
  // The offset of 0.001 gives a tiny cross product, but the result is scaled to unit length. Its
  // direction follows the point order, so the reversed call points the other way.
  bsPlaneNormalFrom3Points(&o, &x, &xy, &n);
  expectPointNear(n, 0, 0, 1);
  bsPlaneNormalFrom3Points(&xy, &x, &o, &n);
  expectPointNear(n, 0, 0, -1);

  // Refilled before each degenerate call, so the zeros checked below must have been written by
  // that call.
  n = {9, 9, 9};
  bsPlaneNormalFrom3Points(&o, &x, &far, &n);  // collinear
  expectPointNear(n, 0, 0, 0, 0);
  n = {9, 9, 9};
  bsPlaneNormalFrom3Points(&o, &o, &x, &n);  // coincident
  expectPointNear(n, 0, 0, 0, 0);
}

TEST(BsVectors, NonConvexPair) {
  const double r = std::sqrt(0.5);
  const Point3 pa = {0, 0, 0}, pb = {2, 0, 0};
  // What counts is how the normals lean along the chord from pa to pb, here +X. upLeft at pa and
  // upRight at pb lean away from each other, which is convex; a normal leaning towards the other
  // point makes the pair non-convex.
  const Point3 up = {0, 0, 1}, upLeft = {-r, r, 0}, upRight = {r, r, 0};
  EXPECT_EQ(bsIsNonConvexPair(&pa, &up, &pb, &up), 0);            // parallel normals
  EXPECT_EQ(bsIsNonConvexPair(&pa, &upLeft, &pa, &upRight), 0);   // same point
  EXPECT_EQ(bsIsNonConvexPair(&pa, &upLeft, &pb, &upRight), 0);   // normals open away: convex
  EXPECT_EQ(bsIsNonConvexPair(&pa, &upRight, &pb, &upLeft), 1);   // normals face each other
  EXPECT_EQ(bsIsNonConvexPair(&pa, &up, &pb, &upRight), 1);       // na perpendicular to the chord
}

// ---- Angles

TEST(BsAngles, AngleBetweenVectors) {
  const Point3 x = {1, 0, 0}, y = {0, 1, 0}, z = {0, 0, 1}, negZ = {0, 0, -1};
  const Point3 longY = {0, 7, 0}, negX = {-2, 0, 0}, diag = {1, -1, 0};
  // Turned by 5e-7 from X. Measured about negZ that would be almost a full turn, 2 pi - 5e-7, so
  // the result is snapped to 0.
  const Point3 nearlyX = {1, 5e-7, 0};
  // With a normal the angle runs over the full circle: X to Y has its cross product along +Z, so
  // about negZ the answer is 2 pi - pi / 2. Without a normal the smaller angle is returned.
  struct Case {
    const Point3 *u, *v, *normal;
    double angle;
  } cases[] = {
      {&x, &y, nullptr, kPi / 2},
      {&y, &x, nullptr, kPi / 2},  // no normal: [0, pi]
      {&x, &y, &z, kPi / 2},
      {&x, &y, &negZ, 3 * kPi / 2},
      {&y, &x, &z, 3 * kPi / 2},
      {&x, &longY, &x, kPi / 2},    // cross product perpendicular to the normal keeps the sign
      {&x, &diag, &z, 7 * kPi / 4},
      {&x, &negX, nullptr, kPi},
      {&x, &negX, &z, kPi},
      {&x, &x, nullptr, 0.0},
      {&x, &nearlyX, &negZ, 0.0},   // within 1e-6 of 0
  };
  for (const Case &c : cases) {
    double a = -1;
    ASSERT_EQ(bsAngleBetweenVectors(c.u, c.v, c.normal, &a), 0);
    EXPECT_NEAR(a, c.angle, 1e-14) << c.u->x << "," << c.u->y << " -> " << c.v->x << "," << c.v->y;
    EXPECT_GE(a, 0.0);
    // The upper bound is open: a full turn must be reported as 0.
    EXPECT_LT(a, 2 * kPi);
  }
  double a = -1;
  ASSERT_EQ(bsAngleBetweenVectors(&x, &x, nullptr, &a), 0);
  EXPECT_EQ(a, 0.0);

  // shortV is exactly as long as the inch limit of 1e-6 and is refused. Unlike bsNormalize, this
  // function overwrites its output on failure, with 0.
  const Point3 zero = {0, 0, 0}, shortV = {1e-6, 0, 0};
  a = 5;
  EXPECT_EQ(bsAngleBetweenVectors(&x, &zero, nullptr, &a), -3);
  EXPECT_EQ(a, 0.0);
  a = 5;
  EXPECT_EQ(bsAngleBetweenVectors(&shortV, &y, &z, &a), -3);
  EXPECT_EQ(a, 0.0);
}

TEST(BsAngles, AngleBetweenVectors2D) {
  // Degrees run counterclockwise from u to v, from 0 up to 360. A vector without an XY part still
  // succeeds, but gives sine and cosine both 0, a pair no real angle has.
  struct Case {
    Point3 u, v;
    double sine, cosine, degrees;
  } cases[] = {
      {{1, 0, 0}, {0, -1, 0}, -1, 0, 270},
      {{1, 0, 0}, {0, 3, 0}, 1, 0, 90},
      {{1, 0, 0}, {-1, 0, 0}, 0, -1, 180},
      {{1, 0, 5}, {2, 0, -3}, 0, 1, 0},          // Z is ignored
      {{0, 0, 1}, {1, 0, 0}, 0, 0, 0},           // no XY part
      {{1, 1, 0}, {-1, 0, 0}, std::sqrt(0.5), -std::sqrt(0.5), 135},
      {{1, 0, 0}, {1, -1, 0}, -std::sqrt(0.5), std::sqrt(0.5), 315},
  };
  for (const Case &c : cases) {
    double s = 9, co = 9, d = 9;
    ASSERT_EQ(bsAngleBetweenVectors2D(&c.u, &c.v, &s, &co, &d), 0);
    EXPECT_NEAR(s, c.sine, 1e-15) << c.v.x << "," << c.v.y;
    EXPECT_NEAR(co, c.cosine, 1e-15) << c.v.x << "," << c.v.y;
    EXPECT_NEAR(d, c.degrees, 1e-12) << c.v.x << "," << c.v.y;
  }
  // Snapped values are exact, and every output may be left out.
  const Point3 x = {1, 0, 0}, negY = {0, -1, 0};
  double s = 9, co = 9, d = 9;
  ASSERT_EQ(bsAngleBetweenVectors2D(&x, &negY, &s, &co, &d), 0);
  EXPECT_EQ(s, -1.0);
  EXPECT_EQ(co, 0.0);
  EXPECT_EQ(d, 270.0);
  EXPECT_EQ(bsAngleBetweenVectors2D(&x, &negY, nullptr, nullptr, &d), 0);
  EXPECT_EQ(bsAngleBetweenVectors2D(&x, &negY, nullptr, nullptr, nullptr), 0);
}

TEST(BsAngles, ArcAngleFromSagitta) {
  // With height = radius * (1 - cos(angle / 2)), the angle is 2 * acos(1 - height / radius).
  // Radius 2 and height 2 - sqrt(3) give acos(sqrt(3) / 2) = pi / 6, doubled to pi / 3.
  struct Case {
    double radius, height, angle;
  } cases[] = {
      {1, 1, kPi},                        // half circle
      {2, 2 - std::sqrt(3.0), kPi / 3},
      {5, 0, 0},
      {1, 1 - std::sqrt(0.5), kPi / 2},
  };
  for (const Case &c : cases) {
    double a = -1;
    ASSERT_EQ(bsArcAngleFromSagitta(c.radius, c.height, &a), 0);
    EXPECT_NEAR(a, c.angle, 1e-14) << c.radius << " " << c.height;
  }
  // Heights above the radius are refused, so arcs end at the half circle. The pair {-1, -2} has
  // the same ratio as {1, 2}, which means a test of the ratio alone cannot see the negative
  // radius.
  struct Bad {
    double radius, height;
  } bad[] = {{1, 2}, {1, -0.5}, {-1, -2}, {kNaN, 0.5}, {1, kNaN}, {kInf, 1}};
  for (const Bad &b : bad) {
    double a = 9;
    EXPECT_EQ(bsArcAngleFromSagitta(b.radius, b.height, &a), -2) << b.radius << " " << b.height;
    EXPECT_EQ(a, 0.0);
  }
}

// ---- Frames and rotations

TEST(BsFrames, FrameFromZAxis) {
  Matrix3 m;
  const Point3 z = {0, 0, 1};
  ASSERT_EQ(bsFrameFromZAxis(&z, &m), 0);
  expectRow(m, 0, 1, 0, 0);
  expectRow(m, 1, 0, 1, 0);
  expectRow(m, 2, 0, 0, 1);

  // The length of the axis does not matter. Row 1 follows from the other two as Z x X = (0, 1, 0)
  // x (0, 0, -1) = (-1, 0, 0).
  const Point3 y = {0, 5, 0};
  ASSERT_EQ(bsFrameFromZAxis(&y, &m), 0);
  expectRow(m, 0, 0, 0, -1);
  expectRow(m, 2, 0, 1, 0);
  expectRightHandedOrthonormal(m);

  // Only row 2 is fixed by the input here. For the other rows the test asks no more than a
  // right-handed orthonormal frame.
  const Point3 any = {1, -2, 3};
  ASSERT_EQ(bsFrameFromZAxis(&any, &m), 0);
  const double len = std::sqrt(14.0);
  expectRow(m, 2, 1 / len, -2 / len, 3 / len);
  expectRightHandedOrthonormal(m);

  // A failed call must not write a partial frame, so the matrix has to keep its sevens.
  Matrix3 untouched = filledMatrix(7);
  const Point3 shortV = {1e-6, 0, 0};
  EXPECT_EQ(bsFrameFromZAxis(&shortV, &untouched), -3);
  EXPECT_EQ(untouched.m[1][1], 7.0);
}

TEST(BsFrames, FrameFromXZ) {
  Matrix3 m;
  const Point3 x = {0, 2, 0}, z = {0, 0, 3};
  ASSERT_EQ(bsFrameFromXZ(&x, &z, &m), 0);
  expectRow(m, 0, 0, 1, 0);
  expectRow(m, 1, -1, 0, 0);  // Y = Z x X
  expectRow(m, 2, 0, 0, 1);
  expectRightHandedOrthonormal(m);

  // The dot product of xAxis and tilted is about 0.01; inputs that far from perpendicular are
  // refused instead of being straightened.
  const Point3 xAxis = {1, 0, 0}, tilted = {0.01, 0, 1}, zero = {0, 0, 0};
  Matrix3 untouched = filledMatrix(7);
  EXPECT_EQ(bsFrameFromXZ(&xAxis, &tilted, &untouched), -3);  // not perpendicular
  EXPECT_EQ(bsFrameFromXZ(&zero, &z, &untouched), -3);
  EXPECT_EQ(bsFrameFromXZ(&xAxis, &zero, &untouched), -3);
  EXPECT_EQ(untouched.m[0][0], 7.0);
}

TEST(BsFrames, FrameFromXY) {
  Matrix3 m;
  const Point3 x = {0, 0, 1}, y = {1, 0, 0};  // the lathe frame
  ASSERT_EQ(bsFrameFromXY(&x, &y, &m), 0);
  expectRow(m, 0, 0, 0, 1);
  expectRow(m, 1, 1, 0, 0);
  expectRow(m, 2, 0, 1, 0);  // Z = X x Y

  // skew is off perpendicular by about 0.01, and shortV lies below the inch limit of 1e-6, so both
  // fail without touching the matrix.
  const Point3 skew = {1, 0, 0.01}, shortV = {0, 0, 5e-7};
  Matrix3 untouched = filledMatrix(7);
  EXPECT_EQ(bsFrameFromXY(&x, &skew, &untouched), -3);
  EXPECT_EQ(bsFrameFromXY(&shortV, &y, &untouched), -3);
  EXPECT_EQ(untouched.m[2][2], 7.0);
}

TEST(BsFrames, RotationMatrixAndRotatePoint) {
  Matrix3 m;
  const Point3 z = {0, 0, 1};
  // The first two arguments are the cosine and the sine, in that order, not an angle. The columns
  // are the images of the axes: X goes to (0, 1, 0).
  bsRotationMatrix(0, 1, &z, &m);  // a quarter turn about Z
  expectRow(m, 0, 0, -1, 0, 0);
  expectRow(m, 1, 1, 0, 0, 0);
  expectRow(m, 2, 0, 0, 1, 0);

  const Point3 x = {1, 0, 0};
  Point3 p;
  bsRotatePoint(&x, &z, kPi / 2, &p);
  expectPointNear(p, 0, 1, 0, 1e-15);

  // A third of a turn about the diagonal carries X to Y, Y to Z.
  const double r = 1 / std::sqrt(3.0);
  const Point3 diagonal = {r, r, r};
  bsRotatePoint(&x, &diagonal, 2 * kPi / 3, &p);
  expectPointNear(p, 0, 1, 0);
  Point3 q = {0, 1, 0};
  // With input and output being the same point, a coordinate written too early would spoil the
  // ones computed after it.
  bsRotatePoint(&q, &diagonal, 2 * kPi / 3, &q);  // in place
  expectPointNear(q, 0, 0, 1);

  bsRotationMatrix(std::cos(0.7), std::sin(0.7), &diagonal, &m);
  // Rotation matrices are orthonormal and right-handed.
  expectRightHandedOrthonormal(m);
}

TEST(BsFrames, MultiplyMatricesAllowsAliasing) {
  const Matrix3 a = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}};
  // The factors do not commute: row 0 of b times a would be (4, 5, 6) instead of (-2, 1, 6), so a
  // swapped order is detected.
  const Matrix3 b = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 2}}};
  const Matrix3 ab = {{{-2, 1, 6}, {-5, 4, 12}, {-8, 7, 20}}};
  Matrix3 out;
  bsMultiplyMatrices(&a, &b, &out);
  for (int i = 0; i < 3; ++i) expectRow(out, i, ab.m[i][0], ab.m[i][1], ab.m[i][2], 0);

  Matrix3 left = a;
  // The output overlaps the left factor here and the right one below, since each overlap would
  // spoil different inputs if results were stored while still computing.
  bsMultiplyMatrices(&left, &b, &left);
  for (int i = 0; i < 3; ++i) expectRow(left, i, ab.m[i][0], ab.m[i][1], ab.m[i][2], 0);
  Matrix3 right = b;
  bsMultiplyMatrices(&a, &right, &right);
  for (int i = 0; i < 3; ++i) expectRow(right, i, ab.m[i][0], ab.m[i][1], ab.m[i][2], 0);
}

TEST(BsFrames, BisectVectors) {
  const double h = std::sqrt(0.5);
  // Half of 135 degrees is 67.5 degrees, or 3 pi / 8. For the last case that angle is measured
  // from Z towards Y, so the sine lands in y and the cosine in z.
  const double c67 = std::cos(3 * kPi / 8), s67 = std::sin(3 * kPi / 8);
  struct Case {
    Point3 u, v, expected;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {h, h, 0}},
      {{0, 1, 0}, {1, 0, 0}, {h, h, 0}},         // symmetric
      {{3, 0, 0}, {0, 0, 5}, {h, 0, h}},         // lengths do not matter
      {{1, 0, 0}, {-1, 1, 0}, {c67, s67, 0}},    // obtuse: 135 degrees
      {{0, 0, 2}, {0, 1, -1}, {0, std::sin(3 * kPi / 8), std::cos(3 * kPi / 8)}},
  };
  for (const Case &c : cases) {
    Point3 out = {9, 9, 9};
    ASSERT_EQ(bsBisectVectors(&c.u, &c.v, &out), 0);
    expectPointNear(out, c.expected.x, c.expected.y, c.expected.z);
  }
}

TEST(BsFrames, BisectVectorsWithoutACommonPlaneFails) {
  const Point3 x = {1, 0, 0};
  // Parallel, opposite, nearly parallel and zero vectors span no plane with X. The output keeps
  // its nines, so on failure a caller still has whatever it put there.
  const Point3 failing[] = {{2, 0, 0}, {-1, 0, 0}, {1, 1e-7, 0}, {0, 0, 0}};
  for (const Point3 &v : failing) {
    Point3 out = {9, 9, 9};
    EXPECT_EQ(bsBisectVectors(&x, &v, &out), -3) << v.x << " " << v.y;
    expectPointNear(out, 9, 9, 9, 0);
  }
}

// ---- Colours

TEST(BsColors, SetRGBAndRGBA) {
  ColorRGB c;
  bsSetRGB(10, 200, 255, &c);
  EXPECT_EQ(c.r, 10);
  EXPECT_EQ(c.g, 200);
  EXPECT_EQ(c.b, 255);

  ColorRGBA a;
  // Components are clamped to the range 0 to 1: 1.5 becomes 1 and -0.2 becomes 0.
  bsSetRGBA(1.5, -0.2, 0.5, 1.0, &a);
  EXPECT_EQ(a.r, 1.0);
  EXPECT_EQ(a.g, 0.0);
  EXPECT_EQ(a.b, 0.5);
  EXPECT_EQ(a.a, 1.0);
  // NaN must become 0. It fails every ordering comparison, so a clamp made of two plain
  // comparisons would pass it through.
  bsSetRGBA(kNaN, kInf, -kInf, 0.0, &a);
  EXPECT_EQ(a.r, 0.0);
  EXPECT_EQ(a.g, 1.0);
  EXPECT_EQ(a.b, 0.0);
  EXPECT_EQ(a.a, 0.0);
}

TEST(BsColors, RGBFromColorRef) {
  ColorRGB c;
  // Red sits in the lowest byte, then green, then blue, so 0xFFC08040 splits into 0x40, 0x80 and
  // 0xC0. The function returns its first argument.
  EXPECT_EQ(bsRGBFromColorRef(&c, 0xFFC08040u), &c);  // the top byte is not a colour
  EXPECT_EQ(c.r, 0x40);
  EXPECT_EQ(c.g, 0x80);
  EXPECT_EQ(c.b, 0xC0);
}

TEST(BsColors, BasicPalette) {
  // Indexes outside the palette, from -1 to the extreme ints, give white instead of an error, the
  // same colour as entry 47.
  struct Case {
    int index;
    int r, g, b;
  } cases[] = {
      {0, 255, 128, 128}, {7, 255, 128, 255},  {8, 255, 0, 0},    {13, 0, 128, 192}, {17, 255, 128, 64},
      {22, 128, 0, 64},   {29, 0, 0, 160},     {31, 128, 0, 255}, {33, 128, 64, 0},  {38, 64, 0, 64},
      {39, 64, 0, 128},   {40, 0, 0, 0},       {42, 128, 128, 64}, {45, 192, 192, 192},
      {46, 64, 0, 64},  // repeats 38
      {47, 255, 255, 255}, {-1, 255, 255, 255}, {48, 255, 255, 255}, {INT_MIN, 255, 255, 255},
      {INT_MAX, 255, 255, 255},
  };
  for (const Case &c : cases) {
    ColorRGB rgb;
    bsRGBFromColorRef(&rgb, bsGetBasicColor(c.index));
    EXPECT_EQ(rgb.r, c.r) << c.index;
    EXPECT_EQ(rgb.g, c.g) << c.index;
    EXPECT_EQ(rgb.b, c.b) << c.index;
  }
  // The loop unpacks colours with bsRGBFromColorRef, so a byte order mistake shared by both
  // functions would cancel out there. Comparing the packed values directly rules that out.
  EXPECT_EQ(bsGetBasicColor(8), 0x0000FFu);  // red in the lowest byte
  EXPECT_EQ(bsGetBasicColor(28), 0xFF0000u);
}

}  // namespace
