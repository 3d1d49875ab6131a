/*
 * Checks the stroker, which turns a curve into a rising list of parameters whose chords stay
 * within a tolerance of it. The stroker knows a curve only through two callbacks, one giving the
 * first parameters and one a point, so the tests pass simple functions that can also be told to
 * fail. The helper stroke() runs a request, copies the result into a vector and frees the raw
 * array. The later tests cover refused requests, failing callbacks, lack of memory, and the
 * ellipse evaluator and default first split on their own.
 */
#include "core/CrvStroker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "support/alloc_limit.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A test curve: a point function, optional first parameters, optional failures.
struct Curve {
  Point3 (*point)(double t) = nullptr;
  std::vector<double> initial;   // empty: {t0, t1}
  int initStatus = ST_OK;
  int failOnCall = -1;           // evaluation call (0-based) that fails; -1 never
  int failStatus = ST_DEGENERATE;
  // Counts over the whole life of the object and is not reset, so each failing case needs a new
  // Curve.
  int calls = 0;
};

int evalCurve(void *curve, double t, Point3 *out) {
  auto *c = static_cast<Curve *>(curve);
  if (c->calls++ == c->failOnCall) return c->failStatus;
  *out = c->point(t);
  return ST_OK;
}

// Allocates with malloc because the array changes owner and blocks in this interface are released
// with std::free. The list goes out as written, unsorted, with duplicates or lacking an end, so
// the stroker has to cope with it.
int initCurve(void *curve, double t0, double t1, double **params, int *count) {
  auto *c = static_cast<Curve *>(curve);
  if (c->initStatus != ST_OK) return c->initStatus;
  if (c->initial.empty()) return CrvStrokerInitialParams(curve, t0, t1, params, count);
  *params = static_cast<double *>(std::malloc(c->initial.size() * sizeof(double)));
  if (!*params) return ST_NO_MEMORY;
  for (size_t i = 0; i < c->initial.size(); ++i) (*params)[i] = c->initial[i];
  *count = static_cast<int>(c->initial.size());
  return ST_OK;
}

int initNothing(void *, double, double, double **params, int *count) {
  *params = nullptr;
  *count = 0;
  return ST_OK;
}

Point3 straight(double t) { return {1 + 3 * t, 2 - t, 0.5 * t}; }
Point3 unitCircle(double t) { return {std::cos(t), std::sin(t), 0.0}; }
Point3 bigCircle(double t) { return {1000 * std::cos(t), 1000 * std::sin(t), 0.0}; }
// A loop in the first half whose chord is tiny, then a straight run.
Point3 shortChordLoop(double t) {
  // At t = 0.5 the loop is back at about (0.001, 0), so its chord is 0.001 long although the curve
  // climbs to y = 100 at t = 0.25.
  if (t <= 0.5) return {t * 0.002, 100 * std::sin(2 * kPi * t), 0.0};
  return {0.001 + (t - 0.5) * 10, 0.0, 0.0};
}
// Jumps at t = 1/3 with a steep bend on both sides: no long chord across it is ever flat.
Point3 jump(double t) { return {t < 1.0 / 3.0 ? 0.0 : 1.0, std::sqrt(std::fabs(t - 1.0 / 3.0)), 0.0}; }

struct Stroke {
  int status = 0;
  bool isNull = false;
  int count = -1;
  std::vector<double> params;
};

Stroke stroke(void *curve, double tolerance, double t0, double t1, StrokeEvalFn evaluate = evalCurve,
              StrokeInitFn init = initCurve) {
  Stroke s;
  double *params = nullptr;
  // Starts at -1, so a failing call that leaves the count unwritten does not pass for one that set
  // it to 0.
  int count = -1;
  s.status = CrvStrokerStrokeCurve({curve, tolerance, t0, t1, &params, &count, evaluate, init});
  s.isNull = params == nullptr;
  s.count = count;
  if (params) s.params.assign(params, params + count);
  std::free(params);
  return s;
}

void expectFailedCleanly(const Stroke &s, int status) {
  EXPECT_EQ(s.status, status);
  EXPECT_TRUE(s.isNull);
  EXPECT_EQ(s.count, 0);
}

void expectStrictlyAscending(const std::vector<double> &params) {
  for (size_t i = 1; i < params.size(); ++i) ASSERT_LT(params[i - 1], params[i]) << "at " << i;
}

// Largest distance between the curve and its chords, sampled densely inside every piece.
double worstChordError(Point3 (*point)(double), const std::vector<double> &params) {
  double worst = 0.0;
  for (size_t i = 1; i < params.size(); ++i) {
    const Point3 p = point(params[i - 1]), q = point(params[i]);
    const Point3 d = {q.x - p.x, q.y - p.y, q.z - p.z};
    const double len2 = d.x * d.x + d.y * d.y + d.z * d.z;
    for (int k = 1; k < 32; ++k) {
      const Point3 x = point(params[i - 1] + (params[i] - params[i - 1]) * k / 32.0);
      const Point3 v = {x.x - p.x, x.y - p.y, x.z - p.z};
      // Position of the sample's foot point along the chord, from 0 to 1 between its ends. A chord
      // of zero length has no direction, so the plain distance from its start is used.
      const double s = len2 > 0 ? (v.x * d.x + v.y * d.y + v.z * d.z) / len2 : 0.0;
      const Point3 e = {v.x - s * d.x, v.y - s * d.y, v.z - s * d.z};
      worst = std::max(worst, std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z));
    }
  }
  return worst;
}

// ---- Results

TEST(CrvStrokerStrokeCurve, StraightPieceKeepsItsInitialParameters) {
  Curve line;
  line.point = straight;
  Stroke s = stroke(&line, 0.01, 0.0, 10.0);
  ASSERT_EQ(s.status, ST_OK);
  EXPECT_EQ(s.params, (std::vector<double>{0.0, 10.0}));
  EXPECT_EQ(s.count, 2);

  // Initial parameters come back sorted, each once.
  line.initial = {10.0, 0.0, 2.5, 2.5};
  s = stroke(&line, 0.01, 0.0, 10.0);
  ASSERT_EQ(s.status, ST_OK);
  EXPECT_EQ(s.params, (std::vector<double>{0.0, 2.5, 10.0}));
}

TEST(CrvStrokerStrokeCurve, FullEllipseIsSplitInTheMiddleAndMeetsTheTolerance) {
  EllipseArc ellipse = {{1, 2, 3}, {0, 0, 1}, {1, 0, 0}, 0.0, 2 * kPi, 2.0, 3.0, 0.0, -1};
  Stroke s = stroke(&ellipse, 0.01, 0.0, 2 * kPi, CrvStrokerEllipsePoint, CrvStrokerInitialParams);
  ASSERT_EQ(s.status, ST_OK);
  ASSERT_GE(s.params.size(), 3u);
  EXPECT_EQ(s.params.front(), 0.0);
  EXPECT_EQ(s.params.back(), 2 * kPi);
  // Both ends of a full ellipse coincide, so its single chord has practically no length and says
  // nothing about the curve. Finding pi, the middle of 0 and 2 * pi, proves that the range was
  // split all the same.
  EXPECT_NE(std::find(s.params.begin(), s.params.end(), kPi), s.params.end());
  expectStrictlyAscending(s.params);

  // worstChordError takes a plain function pointer, so the lambda must not capture; a static local
  // is usable without capture.
  static EllipseArc sampled;
  sampled = ellipse;
  const auto point = [](double t) {
    Point3 p = {};
    CrvStrokerEllipsePoint(&sampled, t, &p);
    return p;
  };
  EXPECT_LE(worstChordError(point, s.params), 0.01 * 1.05);
}

TEST(CrvStrokerStrokeCurve, ShortChordIsNeverSplit) {
  Curve loop;
  loop.point = shortChordLoop;
  loop.initial = {0.0, 0.5, 1.0};
  const Stroke s = stroke(&loop, 0.01, 0.0, 1.0);
  ASSERT_EQ(s.status, ST_OK);
  // The first piece stays whole because its chord is only a tenth of the tolerance, whatever the
  // curve does in between; the second is straight.
  EXPECT_EQ(s.params, (std::vector<double>{0.0, 0.5, 1.0}));
}

TEST(CrvStrokerStrokeCurve, ZeroToleranceUsesTheMachiningTolerance) {
  double saved = 0.0;
  ASSERT_EQ(bsGetTolerance(7, &saved), ST_OK);
  Curve circle;
  circle.point = unitCircle;

  const Stroke table = stroke(&circle, 0.0, 0.0, 2 * kPi);
  const Stroke given = stroke(&circle, saved, 0.0, 2 * kPi);
  ASSERT_EQ(table.status, ST_OK);
  EXPECT_EQ(table.params, given.params);

  // The tolerance table is shared, so the old value goes back before the coarse result is checked:
  // a failed ASSERT would leave the test with 0.1 still in force for later ones.
  ASSERT_EQ(bsSetTolerance(7, 0.1), ST_OK);
  const Stroke coarse = stroke(&circle, 0.0, 0.0, 2 * kPi);
  ASSERT_EQ(bsSetTolerance(7, saved), ST_OK);
  ASSERT_EQ(coarse.status, ST_OK);
  EXPECT_EQ(coarse.params, stroke(&circle, 0.1, 0.0, 2 * kPi).params);
  EXPECT_LT(coarse.params.size(), table.params.size());
}

TEST(CrvStrokerStrokeCurve, ManyParametersComeFast) {
  // 2^17 pieces: with one reallocation per insertion this would take minutes.
  Curve circle;
  circle.point = bigCircle;
  const Stroke s = stroke(&circle, 1e-6, 0.0, 2 * kPi);
  ASSERT_EQ(s.status, ST_OK);
  // A piece of angle a on radius 1000 bulges from its chord by about 1000 * a^2 / 8. With 2^16
  // equal pieces that is 1.15e-6, just above the tolerance; with 2^17 it is 2.9e-7. Halving
  // therefore ends at 131072 pieces, which have one more parameter than pieces.
  EXPECT_EQ(s.params.size(), (1u << 17) + 1);
  expectStrictlyAscending(s.params);
  EXPECT_LE(worstChordError(bigCircle, s.params), 1e-6 * 1.01);
}

TEST(CrvStrokerStrokeCurve, HalvingStopsAtItsDepthLimit) {
  Curve curve;
  curve.point = jump;
  const Stroke s = stroke(&curve, 1e-6, 0.0, 1.0);
  ASSERT_EQ(s.status, ST_OK);
  EXPECT_LT(s.params.size(), 100000u);
  expectStrictlyAscending(s.params);
  double smallest = 1.0;
  for (size_t i = 1; i < s.params.size(); ++i) smallest = std::min(smallest, s.params[i] - s.params[i - 1]);
  // Halving never lands on 1/3, so one piece contains the jump at every level and is split down to
  // the limit, 24 halvings of [0, 1]. The parameters are exact binary fractions, so the difference
  // can be compared without a tolerance.
  EXPECT_EQ(smallest, std::ldexp(1.0, -24));
}

TEST(CrvStrokerStrokeCurve, EqualEndsGiveNoParameters) {
  Curve line;
  line.point = straight;
  const Stroke s = stroke(&line, 0.01, 3.0, 3.0);
  EXPECT_EQ(s.status, ST_OK);
  EXPECT_TRUE(s.isNull);
  EXPECT_EQ(s.count, 0);
}

TEST(CrvStrokerStrokeCurve, ArrayGivenOnEntryIsFreed) {
  Curve line;
  line.point = straight;
  for (const double t1 : {3.0, 1.0}) {   // nothing to do, then a failure (t0 > t1)
    // Must come from malloc, since the stroker frees it, in the refused run as well as in the
    // successful one.
    double *params = static_cast<double *>(std::malloc(4 * sizeof(double)));
    int count = 4;
    const int status = CrvStrokerStrokeCurve({&line, 0.01, 3.0, t1, &params, &count, evalCurve, initCurve});
    EXPECT_EQ(status, t1 == 3.0 ? ST_OK : ST_BAD_ARGS);
    EXPECT_EQ(params, nullptr);   // the leak checker catches a block that was not freed
    EXPECT_EQ(count, 0);
  }
}

// ---- Failures

TEST(CrvStrokerStrokeCurve, MissingPiecesFailWithNothingStored) {
  Curve line;
  line.point = straight;
  double keep = 7.0;
  double *params = &keep;   // not freed: the request is refused first
  int count = 5;
  const StrokeRequest good = {&line, 0.01, 0.0, 1.0, &params, &count, evalCurve, initCurve};
  StrokeRequest cases[5] = {good, good, good, good, good};
  cases[0].curve = nullptr;
  cases[1].evaluate = nullptr;
  cases[2].initialParams = nullptr;
  cases[3].count = nullptr;
  cases[4].params = nullptr;
  for (const StrokeRequest &request : cases) {
    EXPECT_EQ(CrvStrokerStrokeCurve(request), ST_NULL_REF);
    // A request with a missing piece leaves both outputs untouched, whereas a bad tolerance or
    // range resets them to null and 0.
    EXPECT_EQ(params, &keep);
    EXPECT_EQ(count, 5);
  }
}

TEST(CrvStrokerStrokeCurve, BadToleranceOrRangeIsRefused) {
  Curve line;
  line.point = straight;
  const struct {
    double tolerance, t0, t1;
    // Zero is absent from the tolerances below because it selects the table value. NaN needs its
    // own cases: ordered comparisons with it are false, so a check such as t0 > t1 alone would let
    // it through.
    int status;
  } cases[] = {
      {-0.01, 0.0, 1.0, ST_BAD_TOLERANCE}, {kNaN, 0.0, 1.0, ST_BAD_TOLERANCE}, {-kInf, 0.0, 1.0, ST_BAD_TOLERANCE},
      {0.01, 1.0, 0.0, ST_BAD_ARGS},       {0.01, kNaN, 1.0, ST_BAD_ARGS},      {0.01, 0.0, kInf, ST_BAD_ARGS},
      {0.01, -kInf, 0.0, ST_BAD_ARGS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.tolerance << " " << c.t0 << " " << c.t1);
    expectFailedCleanly(stroke(&line, c.tolerance, c.t0, c.t1), c.status);
  }
}

TEST(CrvStrokerStrokeCurve, InitialParametersMustSpanTheRange) {
  const std::vector<double> lists[] = {
      {0.0, 0.5},        // t1 missing: the walk must not run past the list
      {0.5, 1.0},        // t0 missing
      {0.0, 2.0, 1.0},   // outside the range
      {0.0, kNaN, 1.0},
      {0.0},
  };
  for (const auto &list : lists) {
    Curve line;
    line.point = straight;
    line.initial = list;
    expectFailedCleanly(stroke(&line, 0.01, 0.0, 1.0), ST_BAD_ARGS);
  }
  Curve line;
  line.point = straight;
  expectFailedCleanly(stroke(&line, 0.01, 0.0, 1.0, evalCurve, initNothing), ST_BAD_ARGS);
}

TEST(CrvStrokerStrokeCurve, FailuresOfTheCurveFunctionsArePassedUp) {
  Curve failingInit;
  failingInit.point = straight;
  failingInit.initStatus = -42;
  expectFailedCleanly(stroke(&failingInit, 0.01, 0.0, 1.0), -42);

  // At the ends, and deep inside the subdivision with parameters already collected.
  for (const int call : {0, 1, 40}) {
    Curve circle;
    circle.point = unitCircle;
    // Calls 0 and 1 are the two ends. At tolerance 0.001 the unit circle needs 128 pieces, as 64
    // still leave an error of 0.0012, so call 40 is surely reached.
    circle.failOnCall = call;
    circle.failStatus = -42;
    expectFailedCleanly(stroke(&circle, 0.001, 0.0, 2 * kPi), -42);
  }

  // The axis (1, 0, 1) is not perpendicular to the normal (0, 0, 1), so the evaluator fails and
  // the stroker returns its status.
  EllipseArc skew = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, 0.0, kPi, 1.0, 2.0, 0.0, -1};
  expectFailedCleanly(stroke(&skew, 0.01, 0.0, kPi, CrvStrokerEllipsePoint, CrvStrokerInitialParams),
                      ST_DEGENERATE);
}

#ifdef SPINDARA_ALLOC_LIMIT
TEST(CrvStrokerStrokeCurve, OutOfMemoryFailsCleanly) {
  // The 2^17 + 1 parameters of the big circle need a block of more than 1 MiB.
  expectUnderAllocationLimit([] {
    Curve circle;
    circle.point = bigCircle;
    const Stroke s = stroke(&circle, 1e-6, 0.0, 2 * kPi);
    // The full list takes (2^17 + 1) * 8 = 1048584 bytes, 8 more than 1 MiB. Zero is returned only
    // if status, null array and count are all as expected.
    return s.status == ST_NO_MEMORY && s.isNull && s.count == 0 ? 0 : 1;
  });
}
#endif

// ---- Ellipse evaluator and default first split

TEST(CrvStrokerEllipsePoint, PointsInTheFrameOfTheAxes) {
  // Major axis along +Y, normal +X, so the minor axis runs along Z x X = +Z.
  EllipseArc e = {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, 0.0, kPi, 2.0, 5.0, 0.0, -1};
  const struct {
    double angle;
    Point3 point;
  } cases[] = {
      {0.0, {1, 7, 3}}, {kPi / 2, {1, 2, 5}}, {kPi, {1, -3, 3}}, {-kPi / 2, {1, 2, 1}},
      {kPi / 4, {1, 2 + 5 * M_SQRT1_2, 3 + 2 * M_SQRT1_2}},
  };
  // The expected point is the centre plus 5 * cos(angle) along Y and 2 * sin(angle) along Z, so pi
  // / 4 gives (1, 5.536, 4.414). The angle -pi / 2 lies outside the arc's range of 0 to pi and is
  // evaluated all the same.
  for (const auto &c : cases) {
    Point3 p = {};
    ASSERT_EQ(CrvStrokerEllipsePoint(&e, c.angle, &p), ST_OK);
    EXPECT_NEAR(p.x, c.point.x, 1e-12) << c.angle;
    EXPECT_NEAR(p.y, c.point.y, 1e-12) << c.angle;
    EXPECT_NEAR(p.z, c.point.z, 1e-12) << c.angle;
  }
}

TEST(CrvStrokerEllipsePoint, BadAxesOrArgumentsFail) {
  EllipseArc skew = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0.5}, 0.0, kPi, 1.0, 2.0, 0.0, -1};
  EllipseArc nullAxis = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 0.0, kPi, 1.0, 2.0, 0.0, -1};
  Point3 p = {};
  EXPECT_EQ(CrvStrokerEllipsePoint(&skew, 0.0, &p), ST_DEGENERATE);
  EXPECT_EQ(CrvStrokerEllipsePoint(&nullAxis, 0.0, &p), ST_DEGENERATE);
  EXPECT_EQ(CrvStrokerEllipsePoint(nullptr, 0.0, &p), ST_NULL_REF);
  // The missing output is noticed before the axes: with a valid pointer the same ellipse gives
  // ST_DEGENERATE.
  EXPECT_EQ(CrvStrokerEllipsePoint(&skew, 0.0, nullptr), ST_NULL_REF);
}

TEST(CrvStrokerInitialParams, GivesBothEnds) {
  double *params = nullptr;
  int count = 0;
  // The curve may be null, since this split uses only t0 and t1. The caller owns the returned
  // array.
  ASSERT_EQ(CrvStrokerInitialParams(nullptr, -1.5, 4.0, &params, &count), ST_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(params[0], -1.5);
  EXPECT_EQ(params[1], 4.0);
  std::free(params);
  EXPECT_EQ(CrvStrokerInitialParams(nullptr, 0.0, 1.0, nullptr, &count), ST_NULL_REF);
}

}  // namespace
