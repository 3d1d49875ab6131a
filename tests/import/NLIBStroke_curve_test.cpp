/*
 * Strokes kernel curves into traces and measures them against the exact curve as the kernel
 * evaluates it. The single-curve tests build their input in a context that lives as long as the
 * test, flatten the returned ring into a vector and compare dense samples with the polyline; for a
 * parameter curve both sides are first mapped through the surface. The later tests stroke whole
 * curve sets, which carry their own kernel context, and follow progress and aborts through a
 * substitute host. A trace returned by a single stroke is freed by the test, whereas the curve-set
 * tests free only the set.
 */
#include "import/NLIBStroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/cvgeom.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "import/HWInterface.h"
#include "import/NlibInterface.h"
#include "trace/trace.h"

namespace {

// A bridge context for the test's kernel curves and surfaces.
class Kernel {
 public:
  Kernel() { EXPECT_EQ(NlibInterfaceCreateStacks(&context_), ST_OK); }
  // The stacks are ended while the context struct still exists; freeing it first would leave that
  // call with a dangling pointer.
  ~Kernel() {
    NlibInterfaceEndStacks(context_);
    std::free(context_);
  }
  Kernel(const Kernel &) = delete;
  Kernel &operator=(const Kernel &) = delete;

  // Empty weights are passed as null, which asks for a non-rational curve. The caller must keep
  // the knot count at poles + degree + 1: a cubic with 4 poles needs 8 knots.
  NkCurve *curve(int degree, std::vector<double> knots, std::vector<Point3> poles, std::vector<double> weights = {}) {
    NkCurve *c = nullptr;
    EXPECT_EQ(NlibInterfaceMakeCurve(context_, degree, int(knots.size()), knots.data(), int(poles.size()),
                                     poles.data(), weights.empty() ? nullptr : weights.data(), &c),
              ST_OK);
    return c;
  }
  // A quarter cylinder of radius 5 round z: u round the axis from x to y, v up to height 10.
  NkSurface *quarterCylinder() {
    // The weight sqrt(0.5), the cosine of half the 90 degree sweep, makes the rational quadratic
    // an exact circular arc. With weight 1 it would be a parabola.
    const double w = std::sqrt(0.5);
    const double knotsU[] = {0, 0, 0, 1, 1, 1}, knotsV[] = {0, 0, 1, 1};
    // The u index runs fastest: three poles at z = 0, then three at z = 10. The weights follow the
    // same order.
    const NkPoint poles[] = {{5, 0, 0}, {5, 5, 0}, {0, 5, 0}, {5, 0, 10}, {5, 5, 10}, {0, 5, 10}};
    const double weights[] = {1, w, 1, 1, w, 1};
    NkSurface *s = S_getsus(static_cast<NkContext *>(context_->kernel));
    U_inisur(s);
    EXPECT_EQ(N_igs128(2, 1, 2, 1, knotsU, knotsV, weights, poles, 0, 1, 0, 1, s), 0);
    return s;
  }

 private:
  stacks *context_ = nullptr;
};

// Copies the ring's points in order, so the result outlives the trace. A null or empty trace gives
// an empty vector.
std::vector<TracePoint> pointsOf(const Trace *t) {
  std::vector<TracePoint> out;
  if (t == nullptr || t->used == nullptr) return out;
  const RingNode *first = static_cast<const RingNode *>(t->used);
  const RingNode *n = first;
  // The ring is circular and has no null end. The test comes after the step because n equals first
  // at the start too.
  do {
    out.push_back(*static_cast<const TracePoint *>(n->data));
    n = n->next;
  } while (n != first);
  return out;
}

double segmentDistance(const NkPoint &q, const TracePoint &a, const TracePoint &b) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double l2 = dx * dx + dy * dy + dz * dz;
  // This is the position of the foot of the perpendicular along the segment, 0 at a and 1 at b. A
  // segment of zero length takes 0, which avoids a division by zero and measures to a.
  double s = l2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy + (q.z - a.z) * dz) / l2 : 0.0;
  // Clamping makes points beyond an end measure to that end: on a segment from x = 0 to 2, a point
  // at x = 3 gives s = 1.5, held to 1.
  s = std::fmax(0.0, std::fmin(1.0, s));
  const double ex = a.x + s * dx - q.x, ey = a.y + s * dy - q.y, ez = a.z + s * dz - q.z;
  return std::sqrt(ex * ex + ey * ey + ez * ez);
}

double polylineDistance(const NkPoint &q, const std::vector<TracePoint> &points) {
  // With fewer than two points the loop does not run and this huge value is returned, so a missing
  // polyline fails a tolerance check instead of passing it.
  double best = 1e300;
  for (size_t i = 0; i + 1 < points.size(); ++i) best = std::fmin(best, segmentDistance(q, points[i], points[i + 1]));
  return best;
}

// Every point of the true curve (dense samples) lies within the tolerance of the polyline, which
// starts and ends at the curve's ends.
void expectWithin(const NkCurve *curve, const std::vector<TracePoint> &points, double tolerance) {
  double t0 = 0, t1 = 0;
  ASSERT_EQ(U_curpar(curve, &t0, &t1), 0);
  ASSERT_GE(points.size(), 2u);
  NkPoint r[3];
  ASSERT_EQ(N_curevn(curve, t0, 0, r), 0);
  EXPECT_NEAR(points.front().x, r[0].x, 1e-12);
  EXPECT_NEAR(points.front().y, r[0].y, 1e-12);
  ASSERT_EQ(N_curevn(curve, t1, 0, r), 0);
  EXPECT_NEAR(points.back().x, r[0].x, 1e-12);
  EXPECT_NEAR(points.back().y, r[0].y, 1e-12);
  const int samples = 4000;
  double worst = 0;
  for (int i = 0; i <= samples; ++i) {
    ASSERT_EQ(N_curevn(curve, t0 + (t1 - t0) * i / samples, 0, r), 0);
    worst = std::fmax(worst, polylineDistance(r[0], points));
  }
  // The relative slack covers rounding only: at a tolerance of 0.01 it adds 1e-11.
  EXPECT_LE(worst, tolerance * (1 + 1e-9));
}

// Without a status pointer the helper itself expects success; with one, the caller judges the
// code, as the refusal test does. The caller owns the returned trace.
Trace *stroke(NkCurve *curve, double tolerance, int closed = 0, int *status = nullptr) {
  NLIBStrokeCurveArgs args{closed, tolerance, curve, nullptr};
  const int s = NLIBStrokeStrokeCurve(&args);
  if (status != nullptr) *status = s;
  else
    EXPECT_EQ(s, ST_OK);
  return args.out;
}

TEST(StrokeCurve, PolylinesKeepWithinTheTolerance) {
  Kernel k;
  // Degree 1 curves have exact point counts, one for each distinct pole in a row. For the curved
  // cases the bounds are wide: the lower one catches a collapsed curve, the upper one runaway
  // subdivision.
  const struct {
    const char *name;
    NkCurve *curve;
    int closed;
    double tolerance;
    size_t minPoints, maxPoints;
  } cases[] = {
      {"straight line", k.curve(1, {0, 0, 1, 1}, {{0, 0, 0}, {3, 4, 0}}), 0, 0.01, 2, 2},
      {"polyline", k.curve(1, {0, 0, 1, 2, 3, 3}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 1}}), 0, 0.01, 4, 4},
      {"repeated pole gives one point", k.curve(1, {0, 0, 1, 2, 3, 3}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 0,
       0.01, 3, 3},
      {"clamped cubic", k.curve(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 3, 0}, {2, -3, 1}, {3, 0, 0}}), 0, 0.01, 5,
       400},
      {"cubic with interior knots",
       k.curve(3, {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1},
               {{0, 0, 0}, {1, 2, 0}, {2, -2, 0}, {3, 2, 0}, {4, -2, 0}, {5, 0, 0}}),
       0, 0.001, 5, 2000},
      {"cubic with a double knot",
       k.curve(3, {0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1},
               {{0, 0, 0}, {1, 2, 0}, {2, -2, 0}, {3, 2, 0}, {4, -2, 0}, {5, 0, 0}}),
       0, 0.001, 5, 2000},
      {"closed cubic", k.curve(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {4, 4, 0}, {-4, 4, 0}, {0, 0, 0}}), 1, 0.01, 3,
       400},
      // The chord of a loop has no length; its quarter points are tested against the end.
      {"loop flagged open is not a point",
       k.curve(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {4, 4, 0}, {-4, 4, 0}, {0, 0, 0}}), 0, 0.01, 3, 400},
      // A parabola-like rational quadratic (not a circle) takes the polyline path.
      {"rational non-circle", k.curve(2, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, {1, 3, 1}), 0, 0.005, 5,
       2000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Trace *t = stroke(c.curve, c.tolerance, c.closed);
    const std::vector<TracePoint> points = pointsOf(t);
    EXPECT_GE(points.size(), c.minPoints);
    EXPECT_LE(points.size(), c.maxPoints);
    for (const TracePoint &p : points) EXPECT_EQ(p.flags, 0);
    // Only neighbours in the vector are compared, not the last point with the first, so a closed
    // curve may end where it began.
    for (size_t i = 0; i + 1 < points.size(); ++i)
      EXPECT_FALSE(points[i].x == points[i + 1].x && points[i].y == points[i + 1].y && points[i].z == points[i + 1].z);
    expectWithin(c.curve, points, c.tolerance);
    ringFree(&t);
  }
}

TEST(StrokeCurve, CirclesBecomeArcsOrFullCircles) {
  Kernel k;
  const double w = std::sqrt(0.5);
  // Half circle of radius 2 about (1, 1, 3) in a tilted plane, and a full circle.
  NkCurve *half = k.curve(2, {0, 0, 0, 0.5, 0.5, 1, 1, 1},
                          {{3, 1, 3}, {3, 3, 3}, {1, 3, 3}, {-1, 3, 3}, {-1, 1, 3}}, {1, w, 1, w, 1});
  NkCurve *full = k.curve(2, {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1},
                          {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {-2, 2, 0}, {-2, 0, 0}, {-2, -2, 0}, {0, -2, 0}, {2, -2, 0},
                           {2, 0, 0}},
                          {1, w, 1, w, 1, w, 1, w, 1});
  Trace *t = stroke(half, 0.01);
  std::vector<TracePoint> p = pointsOf(t);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].flags, 0);
  // An arc takes three points, and the flagged one in the middle lies on the arc: here (1, 3),
  // straight above the centre (1, 1) by the radius 2.
  EXPECT_EQ(p[1].flags, TRACE_POINT_ARC);
  EXPECT_EQ(p[2].flags, 0);
  EXPECT_NEAR(p[0].x, 3, 1e-9);
  EXPECT_NEAR(p[1].x, 1, 1e-9);
  EXPECT_NEAR(p[1].y, 3, 1e-9);
  EXPECT_NEAR(p[2].x, -1, 1e-9);
  for (const TracePoint &q : p) EXPECT_NEAR(q.z, 3, 1e-9);
  ringFree(&t);

  t = stroke(full, 0.01);
  p = pointsOf(t);
  ASSERT_GE(p.size(), 3u);
  // The ends of a full circle coincide, so they cannot define it alone; the flagged points between
  // them carry the shape. The exact number of points is left open.
  EXPECT_NEAR(p.front().x, p.back().x, 1e-9);
  EXPECT_NEAR(p.front().y, p.back().y, 1e-9);
  bool anyArc = false;
  for (const TracePoint &q : p) {
    EXPECT_NEAR(std::hypot(q.x, q.y), 2.0, 1e-9);
    anyArc = anyArc || (q.flags & TRACE_POINT_ARC) != 0;
  }
  EXPECT_TRUE(anyArc);
  ringFree(&t);
}

TEST(StrokeCurve, ZeroToleranceIsTheMachiningTolerance) {
  Kernel k;
  NkCurve *cubic = k.curve(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 3, 0}, {2, -3, 1}, {3, 0, 0}});
  ASSERT_EQ(bsSetTolerance(7, 0.002), ST_OK);
  Trace *byZero = stroke(cubic, 0.0);
  Trace *byValue = stroke(cubic, 0.002);
  Trace *coarse = stroke(cubic, 0.05);
  EXPECT_EQ(ringCount(byZero), ringCount(byValue));
  // A tolerance 25 times as large must give fewer points. Without this check, equal counts above
  // could also come from a stroke that ignores its tolerance.
  EXPECT_GT(ringCount(byZero), ringCount(coarse));
  expectWithin(cubic, pointsOf(byZero), 0.002);
  ringFree(&byZero);
  ringFree(&byValue);
  ringFree(&coarse);
}

TEST(StrokeCurve, RefusedArguments) {
  Kernel k;
  NkCurve *line = k.curve(1, {0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}});
  NLIBStrokeCurveArgs none{0, 0.01, nullptr, nullptr};
  EXPECT_EQ(NLIBStrokeStrokeCurve(nullptr), ST_NULL_REF);
  EXPECT_EQ(NLIBStrokeStrokeCurve(&none), ST_NULL_REF);
  // Negative, NaN and infinite tolerances are refused. Zero is absent because it is a valid
  // request for the default.
  for (double bad : {-0.1, std::nan(""), HUGE_VAL}) {
    int status = 0;
    Trace *t = stroke(line, bad, 0, &status);
    EXPECT_EQ(status, ST_BAD_ARGS) << bad;
    EXPECT_EQ(t, nullptr);
  }
  NLIBStrokeParameterCurveArgs noSurface{0, 0.01, line, nullptr, nullptr};
  EXPECT_EQ(NLIBStrokeStrokeParameterCurve(&noSurface), ST_NULL_REF);
  ElemArray *breaks = nullptr;
  EXPECT_EQ(NLIBStrokeBreakParameters(nullptr, &breaks), ST_NULL_REF);
  ASSERT_EQ(NLIBStrokeBreakParameters(line, &breaks), ST_OK);
  // The knots 0, 0, 1, 1 hold two distinct values, and repeated knots count once.
  EXPECT_EQ(breaks->count, 2);
  arrayFree(breaks);
}

// A diagonal across the quarter cylinder's parameter square: its image on the surface keeps
// within the tolerance of the images of the stroked points.
TEST(StrokeCurve, ParameterCurveImagesKeepWithinTheTolerance) {
  Kernel k;
  NkSurface *cylinder = k.quarterCylinder();
  // The poles are (u, v) pairs with z unused, and both coordinates stay within the surface's range
  // of 0 to 1.
  NkCurve *diagonal = k.curve(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {0.4, 0.1, 0}, {0.6, 0.9, 0}, {1, 1, 0}});
  const double tolerance = 0.002;
  NLIBStrokeParameterCurveArgs args{0, tolerance, diagonal, cylinder, nullptr};
  ASSERT_EQ(NLIBStrokeStrokeParameterCurve(&args), ST_OK);
  std::vector<TracePoint> images;
  // Each point is taken by value and overwritten with its image in space, which leaves the trace
  // itself in (u, v).
  for (TracePoint p : pointsOf(args.out)) {
    EXPECT_GE(p.x, -1e-12);
    EXPECT_LE(p.x, 1 + 1e-12);
    NkPoint r[3];
    ASSERT_EQ(N_surevn(cylinder, p.x, p.y, 0, r), 0);
    p.x = r[0].x;
    p.y = r[0].y;
    p.z = r[0].z;
    images.push_back(p);
  }
  EXPECT_GT(images.size(), 4u);
  double worst = 0;
  for (int i = 0; i <= 4000; ++i) {
    NkPoint c[3], s[3];
    ASSERT_EQ(N_curevn(diagonal, i / 4000.0, 0, c), 0);
    // The error is measured on the surface, not in the parameter square, because scales differ: a
    // step of 0.1 in v is 1 unit of height.
    ASSERT_EQ(N_surevn(cylinder, c[0].x, c[0].y, 0, s), 0);
    worst = std::fmax(worst, polylineDistance(s[0], images));
  }
  EXPECT_LE(worst, tolerance * (1 + 1e-9));
  ringFree(&args.out);
}

NurbsCurveNode *node(NkCurve *curve, std::vector<NurbsCurveNode *> children = {}) {
  // Zeroed memory matters here: a leaf keeps null children and a composite a null curve. The
  // ring's elements are pointers, so the address of each child pointer is appended.
  auto *n = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
  n->curve = curve;
  if (!children.empty()) {
    EXPECT_EQ(ringCreate(int(sizeof(void *)), &n->children), ST_OK);
    for (NurbsCurveNode *child : children) EXPECT_EQ(ringAppend(n->children, &child), ST_OK);
  }
  return n;
}

// A curve set: a composite of a cubic and a line that continues it, then a closed cubic.
CurveSet *curveSet(int extra) {
  CurveSet *set = nullptr;
  EXPECT_EQ(cvgeomCreate(1, 0, &set), ST_OK);
  EXPECT_EQ(cvgeomCreateNurbsContext(set), ST_OK);
  EXPECT_EQ(ringCreate(int(sizeof(void *)), &set->nurbsCurves), ST_OK);
  // Curves for a set must come from the set's own kernel context, so that context is created
  // before the first call.
  auto make = [&](int degree, std::vector<double> knots, std::vector<Point3> poles) {
    NkCurve *c = nullptr;
    EXPECT_EQ(NlibInterfaceMakeCurve(set->kernelContext, degree, int(knots.size()), knots.data(), int(poles.size()),
                                     poles.data(), nullptr, &c),
              ST_OK);
    return c;
  };
  NkCurve *cubic = make(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 3, 0}, {2, -3, 0}, {3, 0, 0}});
  NkCurve *line = make(1, {0, 0, 1, 1}, {{3, 0, 0}, {6, 0, 0}});
  NurbsCurveNode *composite = node(nullptr, {node(cubic), node(line)});
  EXPECT_EQ(ringAppend(set->nurbsCurves, &composite), ST_OK);
  // The counter is a double because it goes into braced point initialisers, where an int variable
  // would be a narrowing conversion. It also sets each loop's height, so the loops lie in separate
  // planes.
  for (double i = 0; i < extra; ++i) {
    NurbsCurveNode *loop = node(make(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, i}, {4, 4, i}, {-4, 4, i}, {0, 0, i}}));
    EXPECT_EQ(ringAppend(set->nurbsCurves, &loop), ST_OK);
  }
  return set;
}

TEST(StrokeCurve, CurveSetCompositesJoinIntoOneTrace) {
  CurveSet *set = curveSet(1);
  ASSERT_EQ(NlibInterfaceStrokeCurves(0.01, set), ST_OK);
  ASSERT_EQ(cvgeomCountTraces(set), 2);
  const std::vector<TracePoint> joined = pointsOf(static_cast<TraceListNode *>(set->traces)->trace);
  EXPECT_NEAR(joined.front().x, 0, 1e-12);
  EXPECT_NEAR(joined.back().x, 6, 1e-12);
  // The cubic's x is 3t and the line runs on from 3 to 6, so x should rise throughout. A line
  // joined backwards would step from 6 to 3 and fail.
  for (size_t i = 0; i + 1 < joined.size(); ++i) EXPECT_LE(joined[i].x, joined[i + 1].x + 0.5);
  cvgeomFree(&set);
}

// A host that asks to abort at its n-th event pump and records the progress bar.
class AbortingHost : public HostServices {
 public:
  // The constructor installs this host and keeps the one it replaces, which the destructor puts
  // back, so hosts must be destroyed in reverse order of creation.
  explicit AbortingHost(int abortAt) : abortAt_(abortAt), previous_(hostInstall(this)) {}
  ~AbortingHost() override { hostInstall(previous_); }
  AbortingHost(const AbortingHost &) = delete;
  AbortingHost &operator=(const AbortingHost &) = delete;
  void pumpEvents() override {
    // Pumps are counted from 1, so an abortAt of 0 never aborts.
    if (++pumps == abortAt_) SetUserAbort();
  }
  void progressCreate(const char *, int, int upperBound, int, int) override {
    created = true;
    bound = upperBound;
  }
  void progressDestroy() override { destroyed = true; }
  void progressSetRange(int lower, int upper, int) override { range = {lower, upper}; }
  int progressSetText(const char *t) override {
    text = t;
    return 0;
  }
  void progressStepIt() override { ++steps; }

  int pumps = 0, steps = 0, bound = 0;
  bool created = false, destroyed = false;
  std::pair<int, int> range{-1, -1};
  std::string text;

 private:
  int abortAt_;
  HostServices *previous_;
};

TEST(StrokeCurve, ImportStrokingShowsProgressAndStopsOnAbort) {
  // The set has four top-level entries, the composite and three loops. An abort at pump 1 leaves
  // no trace and one at pump 3 leaves two: finished traces are kept and the entry at hand is not
  // stroked.
  const struct {
    int abortAt;
    int status;
    int traces;
  } cases[] = {{0, ST_OK, 4}, {1, ST_ABORTED, 0}, {3, ST_ABORTED, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.abortAt);
    CurveSet *set = curveSet(3);
    {
      AbortingHost host(c.abortAt);
      EXPECT_EQ(HWInterfaceFacetCurves(0.01, set), c.status);
      EXPECT_EQ(cvgeomCountTraces(set), c.traces);
      EXPECT_TRUE(host.created);
      EXPECT_TRUE(host.destroyed);
      EXPECT_EQ(host.bound, 5000);
      // The range counts top-level entries, not curves: the composite's two curves make one step,
      // so five curves give 4.
      EXPECT_EQ(host.range, std::make_pair(0, 4));
      EXPECT_EQ(host.text, "Faceting Curves");
      // The busy state must be cleared on the abort paths as well as on success.
      EXPECT_EQ(IsBusy(), 0);
    }
    cvgeomFree(&set);
  }
  // Nothing to stroke: the busy state and the bar stay untouched.
  CurveSet *empty = nullptr;
  ASSERT_EQ(cvgeomCreate(1, 0, &empty), ST_OK);
  {
    AbortingHost host(0);
    EXPECT_EQ(HWInterfaceFacetCurves(0.01, empty), ST_OK);
    EXPECT_FALSE(host.created);
  }
  EXPECT_EQ(HWInterfaceFacetCurves(0.01, nullptr), ST_NULL_REF);
  cvgeomFree(&empty);
}

}  // namespace
