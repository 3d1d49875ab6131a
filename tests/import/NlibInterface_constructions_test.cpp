// The bridge's kernel contexts, parameter-space functions and constructions, judged by
// evaluating what the kernel built against the input it was built from.

#include "import/NlibInterface.h"

#include "core/bs.h"
#include "core/geom.h"
#include "core/ring.h"
#include "core/stack.h"
#include "core/status.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// The caller owns the ring that comes back. A failed create or append is recorded by EXPECT
// without stopping the helper. An empty list gives a ring without points, which the tests use as
// bad input.
Trace *makeTrace(const std::vector<Point3> &points) {
  Trace *trace = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &trace), ST_OK);
  for (const Point3 &q : points) {
    TracePoint p{};
    p.x = q.x;
    p.y = q.y;
    p.z = q.z;
    EXPECT_EQ(ringAppend(trace, &p), ST_OK);
  }
  return trace;
}

// A trace freed when the test ends.
struct OwnedTrace {
  // One OwnedTrace holds one ring. The destructor frees it, so a copied struct would free the same
  // ring twice.
  Trace *trace;
  explicit OwnedTrace(const std::vector<Point3> &points) : trace(makeTrace(points)) {}
  ~OwnedTrace() { ringFree(&trace); }
};

// A bridge context released when the test ends.
struct OwnedStacks {
  stacks *context = nullptr;
  OwnedStacks() { EXPECT_EQ(NlibInterfaceCreateStacks(&context), ST_OK); }
  // Release takes two steps in this order: the bridge ends the context while the record can still
  // be read, and free then returns the record itself.
  ~OwnedStacks() {
    NlibInterfaceEndStacks(context);
    std::free(context);
  }
  NkContext *kernel() const { return static_cast<NkContext *>(context->kernel); }
};

double dist(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }
Point3 p3(const NkPoint &p) { return Point3{p.x, p.y, p.z}; }

// Derivative order 0 writes a single point, so an array of one is enough. Order 1 needs two, as in
// the tangent check of the fitted curve. The parameter goes into the failure message.
Point3 at(const NkCurve *c, double t) {
  NkPoint p[1] = {};
  EXPECT_EQ(N_curevn(c, t, 0, p), NK_OK) << t;
  return p3(p[0]);
}

Point3 at(const NkSurface *s, double u, double v) {
  NkPoint p[1] = {};
  EXPECT_EQ(N_surevn(s, u, v, 0, p), NK_OK) << u << ' ' << v;
  return p3(p[0]);
}

// Parameter rectangle of a surface. The tests sample between these ends instead of assuming 0 to
// 1, so they hold for whatever knot range a construction picks.
struct Range {
  double u0, u1, v0, v1;
};
Range rangeOf(const NkSurface *s) {
  Range r{};
  EXPECT_EQ(U_surpar(s, &r.u0, &r.u1, &r.v0, &r.v1), NK_OK);
  return r;
}

// The least distance from p to the path f(t), t in [t0, t1]: dense samples, then a golden-section
// search round the best one.
double distanceToPath(const std::function<Point3(double)> &f, double t0, double t1, const Point3 &p) {
  // 2000 steps make 2001 samples, both ends included. The search after them refines around the
  // best sample alone, so the steps must be fine enough to land in the right valley of the
  // distance.
  const int n = 2000;
  int best = 0;
  double bestD = 1e300;
  for (int i = 0; i <= n; ++i) {
    const double d = dist(f(t0 + (t1 - t0) * i / n), p);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  // The bracket is one step either side of the best sample, cut off at the ends of the path. Over
  // [0, 1] with best = 500 it is [0.2495, 0.2505]; with best = 0 it is [0, 0.0005].
  double a = t0 + (t1 - t0) * std::max(best - 1, 0) / n, b = t0 + (t1 - t0) * std::min(best + 1, n) / n;
  const double g = (std::sqrt(5.0) - 1) / 2;
  // Each round keeps about 0.618 of the bracket, so 100 rounds shrink it by a factor near 1e-21,
  // past what a double can resolve.
  for (int k = 0; k < 100; ++k) {
    const double c = b - g * (b - a), d = a + g * (b - a);
    if (dist(f(c), p) < dist(f(d), p)) {
      b = d;
    } else {
      a = c;
    }
  }
  // The best sample stays a candidate because the search only closes in on an end of the bracket.
  // A point lying exactly at t0 is met by sample 0, not by the midpoint left at the end.
  return std::min(bestD, dist(f((a + b) / 2), p));
}

// The whole parameter range is searched, so a caller can test a point without knowing the
// parameter at which the curve passes it.
double distanceToCurve(const NkCurve *c, const Point3 &p) {
  double t0 = 0, t1 = 0;
  EXPECT_EQ(U_curpar(c, &t0, &t1), NK_OK);
  return distanceToPath([c](double t) { return at(c, t); }, t0, t1, p);
}

// Distance from p to the polyline through the points.
double distanceToPolyline(const std::vector<Point3> &line, const Point3 &p) {
  // A line of fewer than two points has no segment and leaves this huge value, which fails the
  // callers' upper limits.
  double best = 1e300;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const Point3 &a = line[i], &b = line[i + 1];
    const Point3 ab{b.x - a.x, b.y - a.y, b.z - a.z};
    const double len2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    // Projection of p on the segment as a fraction of its length, held to [0, 1] on the next line.
    // For a = (0, 0, 0), b = (4, 0, 0) and p = (6, 1, 0) it is 24 / 16 = 1.5, held to 1, so the
    // distance is taken to b. Two equal points have len2 = 0 and take a itself instead of dividing
    // by zero.
    double t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y + (p.z - a.z) * ab.z) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, dist(p, Point3{a.x + t * ab.x, a.y + t * ab.y, a.z + t * ab.z}));
  }
  return best;
}

// ---- Curves ----------------------------------------------------------------------------------------

TEST(NlibInterfaceCurves, PolylineRunsThroughTheTracePoints) {
  // The last case repeats (4, 0, 0), so a constructor that dropped equal neighbours would fail the
  // knot count and the parameters checked below.
  const std::vector<std::vector<Point3>> cases = {
      {{0, 0, 0}, {3, 4, 0}},
      {{0, 0, 0}, {1, 0, 0}, {1, 2, 3}},
      {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 0}, {4, 0, 0}, {6, 6, 6}},
  };
  OwnedStacks stacksOf;
  for (const auto &points : cases) {
    SCOPED_TRACE(points.size());
    OwnedTrace trace(points);
    NkCurve *curve = nullptr;
    ASSERT_EQ(NlibInterfaceMakePolylineCurve(trace.trace, &curve, stacksOf.context), ST_OK);
    const int n = int(points.size());
    int last = 0, degree = 0;
    double *knots = nullptr;
    ASSERT_EQ(U_curknt(curve, stacksOf.kernel(), &last, &knots), NK_OK);
    ASSERT_EQ(U_curdeg(curve, &degree), NK_OK);
    EXPECT_EQ(degree, 1);
    // A degree-1 curve of n poles has n + 2 knots, so the last index is n + 1. Three points give
    // the knots 0, 0, 0.5, 1, 1.
    ASSERT_EQ(last, n + 1);
    EXPECT_EQ(knots[0], 0.0);
    for (int i = 0; i < n; ++i) {
      // Parameters are spaced by point index and not by chord length: with 7 points, point 3 sits
      // at 0.5 however far apart its neighbours are.
      EXPECT_NEAR(knots[i + 1], double(i) / (n - 1), 1e-15);
      EXPECT_LT(dist(at(curve, double(i) / (n - 1)), points[i]), 1e-12) << i;
    }
    EXPECT_EQ(knots[n + 1], 1.0);
  }
  // Fewer than two points is a bad argument, and so is a missing context, while a missing trace
  // has a status of its own. One pointer serves the four refusals, and the null check at the end
  // shows that none of them wrote to it.
  OwnedTrace one({{1, 1, 1}}), none({});
  NkCurve *curve = nullptr;
  EXPECT_EQ(NlibInterfaceMakePolylineCurve(one.trace, &curve, stacksOf.context), ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceMakePolylineCurve(none.trace, &curve, stacksOf.context), ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceMakePolylineCurve(nullptr, &curve, stacksOf.context), ST_NULL_REF);
  OwnedTrace two({{0, 0, 0}, {1, 0, 0}});
  EXPECT_EQ(NlibInterfaceMakePolylineCurve(two.trace, &curve, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(curve, nullptr);
}

TEST(NlibInterfaceCurves, CurveFromKnotsPolesAndWeights) {
  OwnedStacks s;
  // Three poles at degree 2 need 3 + 2 + 1 = 6 knots. The triple ends make the curve start and
  // finish on its outer poles.
  const double knots[] = {0, 0, 0, 1, 1, 1};
  const Point3 poles[] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // The middle weight is the cosine of half the 90 degree arc, which turns the quadratic into an
  // exact quarter of the unit circle. That is why the radius below can be held to 1e-12 between
  // the poles too.
  const double weights[] = {1, std::sqrt(0.5), 1};
  NkCurve *quarter = nullptr;
  ASSERT_EQ(NlibInterfaceMakeCurve(s.context, 2, 6, knots, 3, poles, weights, &quarter), ST_OK);
  for (int i = 0; i <= 50; ++i) {
    const Point3 p = at(quarter, i / 50.0);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12) << i;
  }
  NkCurve *parabola = nullptr;
  ASSERT_EQ(NlibInterfaceMakeCurve(s.context, 2, 6, knots, 3, poles, nullptr, &parabola), ST_OK);
  // Without weights the middle is P0 / 4 + P1 / 2 + P2 / 4, which gives x = 0.25 + 0.5 and y = 0.5
  // + 0.25.
  EXPECT_LT(dist(at(parabola, 0.5), Point3{0.75, 0.75, 0}), 1e-12);   // the Bezier middle point

  const double zeroWeight[] = {1, 0, 1};
  NkCurve *bad = nullptr;
  // A knot count that does not match poles and degree (5 instead of 6) and a zero weight come back
  // as kernel failures, whereas a missing context is reported as a bad argument.
  EXPECT_EQ(NlibInterfaceMakeCurve(s.context, 2, 5, knots, 3, poles, nullptr, &bad), ST_KERNEL_FAILURE);
  EXPECT_EQ(NlibInterfaceMakeCurve(s.context, 2, 6, knots, 3, poles, zeroWeight, &bad), ST_KERNEL_FAILURE);
  EXPECT_EQ(NlibInterfaceMakeCurve(nullptr, 2, 6, knots, 3, poles, nullptr, &bad), ST_BAD_ARGS);
  EXPECT_EQ(bad, nullptr);
}

TEST(NlibInterfaceCurves, FittedCurveRunsThroughItsPointsWithItsEndTangents) {
  std::vector<Point3> points;
  for (int i = 0; i <= 8; ++i) points.push_back({double(i), std::sin(i * 0.7), 0.1 * i * i});
  // A zero vector for start or end asks for no tangent there, so the cases cover none, one and
  // both ends fixed, and degrees below and above 3.
  const struct {
    const char *name;
    int degree;
    Point3 start, end;
  } cases[] = {
      {"free ends", 3, {0, 0, 0}, {0, 0, 0}},
      {"both tangents", 3, {1, -1, 0}, {0, 1, 1}},
      {"start tangent only", 3, {0, 1, 0}, {0, 0, 0}},
      {"raised degree", 5, {1, 0, 0}, {1, 0, 0}},
      {"degree 1", 1, {0, 0, 0}, {0, 0, 0}},
  };
  OwnedStacks s;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    NkCurve *curve = nullptr;
    ASSERT_EQ(NlibInterfaceFitCurve(s.context, c.degree, int(points.size()), points.data(), c.start, c.end, &curve),
              ST_OK);
    int degree = 0;
    ASSERT_EQ(U_curdeg(curve, &degree), NK_OK);
    EXPECT_EQ(degree, c.degree);
    // The fit chooses its own parameters for the points, so they are looked for along the whole
    // curve. The limit is looser than the one for the ends, which are evaluated directly.
    for (const Point3 &p : points) EXPECT_LT(distanceToCurve(curve, p), 1e-7);
    double t0 = 0, t1 = 0;
    ASSERT_EQ(U_curpar(curve, &t0, &t1), NK_OK);
    EXPECT_LT(dist(at(curve, t0), points.front()), 1e-9);
    EXPECT_LT(dist(at(curve, t1), points.back()), 1e-9);
    for (const auto &[t, tangent] : {std::pair{t0, c.start}, std::pair{t1, c.end}}) {
      // A free end has no direction to compare, and its zero length would be the divisor below.
      if (dist(tangent, Point3{}) == 0.0) continue;
      // Order 1 fills two entries: the point in d[0] and the first derivative in d[1].
      NkPoint d[2] = {};
      ASSERT_EQ(N_curevn(curve, t, 1, d), NK_OK);
      const Point3 g = p3(d[1]);
      const Point3 cross{g.y * tangent.z - g.z * tangent.y, g.z * tangent.x - g.x * tangent.z,
                         g.x * tangent.y - g.y * tangent.x};
      const double lengths = dist(g, Point3{}) * dist(tangent, Point3{});
      // The cross product over both lengths is the sine of the angle between derivative and
      // tangent. This compares directions and leaves the speed along the curve open.
      EXPECT_LT(dist(cross, Point3{}) / lengths, 1e-9) << t;
      // A derivative pointing backwards also has a zero cross product; the sign of the dot product
      // tells the two apart.
      EXPECT_GT(g.x * tangent.x + g.y * tangent.y + g.z * tangent.z, 0.0) << t;
    }
  }
  // The second and third points coincide. That is refused as a kernel failure, while a count of 1
  // is a bad argument.
  const Point3 twice[] = {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}};
  NkCurve *bad = nullptr;
  EXPECT_EQ(NlibInterfaceFitCurve(s.context, 3, 4, twice, Point3{}, Point3{}, &bad), ST_KERNEL_FAILURE);
  EXPECT_EQ(NlibInterfaceFitCurve(s.context, 3, 1, twice, Point3{}, Point3{}, &bad), ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceFitCurve(nullptr, 3, 4, twice, Point3{}, Point3{}, &bad), ST_BAD_ARGS);
  EXPECT_EQ(bad, nullptr);
}

// ---- Surfaces --------------------------------------------------------------------------------------

// A curve node holding the polyline of the points, made by the profile construction.
struct Profile {
  // Kept beside the node so that a test can measure the built surface against the points
  // themselves and not against the kernel's curve.
  std::vector<Point3> points;
  NurbsCurveNode node{};
  explicit Profile(std::vector<Point3> p) : points(std::move(p)) {
    // The trace exists for the length of the constructor; the tests use the node and the points
    // afterwards.
    OwnedTrace trace(points);
    EXPECT_EQ(NlibInterfaceMakeProfileCurve(trace.trace, 0.001, &node), ST_OK);
  }
};

TEST(NlibInterfaceSurfaces, RevolvedSurfaceKeepsTheProfileRadius) {
  // The profile in the plane y = 2 beside the axis x = 1, y = 2 (along z).
  const std::vector<Point3> rz = {{3, 0, 0}, {3, 0, 4}, {1.5, 0, 6}, {0.5, 0, 6}};
  std::vector<Point3> profilePoints;
  // In rz, x is the distance from the axis and z the height. Adding the axis position (1, 2) puts
  // the profile into the model, so (3, 0, 4) becomes (4, 2, 4).
  for (const Point3 &q : rz) profilePoints.push_back({1 + q.x, 2, q.z});
  Profile profile(profilePoints);
  // The angles cover a start at zero, a start elsewhere, a range across zero and a full turn. The
  // profile lies on the positive x side of the axis, which is angle 0 for atan2 below.
  const struct {
    double start, end;
    int closed;
  } cases[] = {{0, kPi / 2, 0}, {kPi / 4, kPi, 0}, {-kPi / 3, kPi / 3, 0}, {0, 2 * kPi, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.end);
    NlibSurface holder{};
    ASSERT_EQ(NlibInterfaceMakeRevolvedSurface(&profile.node, c.start, c.end, {1, 2, -1}, {1, 2, 7}, &holder), ST_OK);
    const Range r = rangeOf(holder.surface);
    double lowest = 1e9, highest = -1e9;
    for (int i = 0; i <= 24; ++i) {
      for (int j = 0; j <= 24; ++j) {
        const Point3 p = at(holder.surface, r.u0 + (r.u1 - r.u0) * i / 24, r.v0 + (r.v1 - r.v0) * j / 24);
        const double radius = std::hypot(p.x - 1, p.y - 2);
        // Turning the point back into the profile's half plane as (radius, 0, z) lets one polyline
        // test cover the whole sweep, whatever the angle of the sample.
        EXPECT_LT(distanceToPolyline(rz, Point3{radius, 0, p.z}), 1e-9);
        // atan2 answers within -pi to pi, so the angle is raised by whole turns until it reaches
        // the start. For the range pi / 4 to pi, a point found at -pi becomes pi. The slack of
        // 1e-9 keeps a point on the start, rounded slightly below it, from being sent round a full
        // turn.
        double angle = std::atan2(p.y - 2, p.x - 1);
        while (angle < c.start - 1e-9) angle += 2 * kPi;
        lowest = std::min(lowest, angle);
        highest = std::max(highest, angle);
      }
    }
    EXPECT_NEAR(lowest, c.start, 1e-9);
    // On a full turn the last column falls back on angle 0, so the highest angle seen stays below
    // 2 pi. Closure is judged by the flag below instead.
    if (c.closed == 0) {
      EXPECT_NEAR(highest, c.end, 1e-9);
    }
    // Bit 0 of the result is compared alone; it must be set for the full turn and clear for the
    // partial ones.
    EXPECT_EQ(U_issurc(holder.surface) & 1, c.closed);
  }
  NlibSurface holder{};
  // A zeroed node holds no curve and is refused like a missing node.
  NurbsCurveNode bare{};
  EXPECT_EQ(NlibInterfaceMakeRevolvedSurface(nullptr, 0, 1, {0, 0, 0}, {0, 0, 1}, &holder), ST_NULL_REF);
  EXPECT_EQ(NlibInterfaceMakeRevolvedSurface(&bare, 0, 1, {0, 0, 0}, {0, 0, 1}, &holder), ST_NULL_REF);
  // Two equal axis points give no direction, and equal angles give no sweep. Both are kernel
  // failures, and the holder must still be empty after the four refusals.
  EXPECT_EQ(NlibInterfaceMakeRevolvedSurface(&profile.node, 0, 1, {1, 2, 0}, {1, 2, 0}, &holder), ST_KERNEL_FAILURE);
  EXPECT_EQ(NlibInterfaceMakeRevolvedSurface(&profile.node, 1, 1, {1, 2, 0}, {1, 2, 1}, &holder), ST_KERNEL_FAILURE);
  EXPECT_EQ(holder.surface, nullptr);
}

TEST(NlibInterfaceSurfaces, ExtrudedSurfaceSweepsTheProfileToTheEnd) {
  Profile profile({{0, 0, 0}, {2, 1, 0}, {4, 0, 1}, {5, 2, 1}});
  const Point3 end{1, 1, 5};
  // The profile starts at (0, 0, 0), so the vector from its first point to the end equals the end.
  const Point3 d{end.x - 0, end.y - 0, end.z - 0};
  NlibSurface holder{};
  ASSERT_EQ(NlibInterfaceMakeExtrudedSurface(&profile.node, end, &holder), ST_OK);
  const Range r = rangeOf(holder.surface);
  for (int i = 0; i <= 30; ++i) {
    const double u = r.u0 + (r.u1 - r.u0) * i / 30;
    const Point3 base = at(holder.surface, u, r.v0), top = at(holder.surface, u, r.v1);
    EXPECT_LT(distanceToPolyline(profile.points, base), 1e-9);
    // The same vector must join the two rims at each u sampled, so the profile is moved without
    // being turned or scaled.
    EXPECT_LT(dist(Point3{top.x - base.x, top.y - base.y, top.z - base.z}, d), 1e-9);
    // Points between the rims must lie on the straight segment from base to top. The rim checks
    // alone would accept a surface that bulges in between.
    for (int j = 1; j < 5; ++j) {
      const Point3 p = at(holder.surface, u, r.v0 + (r.v1 - r.v0) * j / 5);
      EXPECT_LT(distanceToPolyline({base, top}, p), 1e-9);
    }
  }
  NurbsCurveNode bare{};
  EXPECT_EQ(NlibInterfaceMakeExtrudedSurface(&bare, end, &holder), ST_NULL_REF);
  EXPECT_EQ(NlibInterfaceMakeExtrudedSurface(&profile.node, end, nullptr), ST_NULL_REF);
  NlibSurface none{};
  // An end at the profile's own start leaves nothing to sweep. A separate holder is used because
  // the first one already has a surface.
  EXPECT_EQ(NlibInterfaceMakeExtrudedSurface(&profile.node, Point3{0, 0, 0}, &none), ST_KERNEL_FAILURE);
  EXPECT_EQ(none.surface, nullptr);
}

TEST(NlibInterfaceSurfaces, BilinearPatchHasItsCornersInOrderAround) {
  // The corners are not in one plane, so a swapped pair cannot pass unnoticed. They run round the
  // patch: (u0, v0), (u1, v0), (u1, v1), (u0, v1).
  const Point3 p[4] = {{0, 0, 0}, {4, 0, 1}, {5, 3, -1}, {-1, 2, 2}};
  NlibSurface holder{};
  ASSERT_EQ(NlibInterfaceMakeBilinearSurface(p[0], p[1], p[2], p[3], &holder), ST_OK);
  const Range r = rangeOf(holder.surface);
  EXPECT_LT(dist(at(holder.surface, r.u0, r.v0), p[0]), 1e-12);
  EXPECT_LT(dist(at(holder.surface, r.u1, r.v0), p[1]), 1e-12);
  EXPECT_LT(dist(at(holder.surface, r.u1, r.v1), p[2]), 1e-12);
  EXPECT_LT(dist(at(holder.surface, r.u0, r.v1), p[3]), 1e-12);
  // At the middle of a bilinear patch each corner counts for a quarter, here (2, 1.25, 0.5).
  const Point3 mean{(p[0].x + p[1].x + p[2].x + p[3].x) / 4, (p[0].y + p[1].y + p[2].y + p[3].y) / 4,
                    (p[0].z + p[1].z + p[2].z + p[3].z) / 4};
  EXPECT_LT(dist(at(holder.surface, (r.u0 + r.u1) / 2, (r.v0 + r.v1) / 2), mean), 1e-12);
  EXPECT_EQ(NlibInterfaceMakeBilinearSurface(p[0], p[1], p[2], p[3], nullptr), ST_NULL_REF);
}

TEST(NlibInterfaceSurfaces, RuledSurfaceLinesRunFromTraceToTrace) {
  // The traces have 3 and 5 points on purpose, so the two rims do not share their breakpoints.
  const std::vector<Point3> a = {{0, 0, 0}, {3, 1, 0}, {6, 0, 0}};
  const std::vector<Point3> b = {{0, 5, 2}, {1, 5, 3}, {2, 6, 2}, {4, 5, 4}, {6, 5, 2}};
  OwnedTrace ta(a), tb(b);
  NlibSurface holder{};
  ASSERT_EQ(NlibInterfaceMakeRuledSurface(ta.trace, tb.trace, &holder), ST_OK);
  const Range r = rangeOf(holder.surface);
  // These two corners fix the orientation: u runs along the traces from their first points, and v
  // from the first trace to the second.
  EXPECT_LT(dist(at(holder.surface, r.u0, r.v0), a.front()), 1e-12);
  EXPECT_LT(dist(at(holder.surface, r.u1, r.v1), b.back()), 1e-12);
  for (int i = 0; i <= 40; ++i) {
    const double u = r.u0 + (r.u1 - r.u0) * i / 40;
    const Point3 from = at(holder.surface, u, r.v0), to = at(holder.surface, u, r.v1);
    EXPECT_LT(distanceToPolyline(a, from), 1e-9);
    EXPECT_LT(distanceToPolyline(b, to), 1e-9);
    for (int j = 1; j < 4; ++j)
      EXPECT_LT(distanceToPolyline({from, to}, at(holder.surface, u, r.v0 + (r.v1 - r.v0) * j / 4)), 1e-9);
  }
  EXPECT_EQ(NlibInterfaceMakeRuledSurface(nullptr, tb.trace, &holder), ST_NULL_REF);
  EXPECT_EQ(NlibInterfaceMakeRuledSurface(ta.trace, nullptr, &holder), ST_NULL_REF);
  OwnedTrace dot({{1, 1, 1}});
  NlibSurface none{};
  EXPECT_EQ(NlibInterfaceMakeRuledSurface(ta.trace, dot.trace, &none), ST_BAD_ARGS);
  EXPECT_EQ(none.surface, nullptr);
}

TEST(NlibInterfaceSurfaces, FourSidedSurfaceSpansItsFourSides) {
  // Sides of a warped quadrilateral: A (0,0)-(10,0), E (10,0)-(10,8), N (0,8)-(10,8), W (0,0)-(0,8),
  // handed over in a shuffled order, some of them backwards.
  const std::vector<Point3> A = {{0, 0, 0}, {5, 0, 1}, {10, 0, 0}};
  const std::vector<Point3> E = {{10, 0, 0}, {10, 3, -1}, {10, 6, 0.5}, {10, 8, 0}};
  const std::vector<Point3> N = {{0, 8, 0}, {5, 8, 2}, {10, 8, 0}};
  const std::vector<Point3> W = {{0, 0, 0}, {0, 8, 0}};
  // Takes the side by value, so the named sides stay as they are for the next order.
  auto backwards = [](std::vector<Point3> v) {
    std::reverse(v.begin(), v.end());
    return v;
  };
  const std::vector<std::vector<Point3>> orders[] = {
      {A, E, N, W},
      {A, backwards(N), W, backwards(E)},
      {backwards(W), A, backwards(E), N},
  };
  for (const auto &sides : orders) {
    TraceList list = nullptr;
    for (const auto &side : sides) {
      TraceListNode *node = nullptr;
      // The new ring is held by the list node alone; traceFreeList at the end of the round is what
      // releases it.
      ASSERT_EQ(traceListCreateNode(makeTrace(side), &node), ST_OK);
      ASSERT_EQ(bslistAppend(node, &list), ST_OK);
    }
    NlibSurface holder{};
    ASSERT_EQ(NlibInterfaceMakeCoonsSurface(list, &holder), ST_OK);
    const NkSurface *s = holder.surface;
    const Range r = rangeOf(s);
    // The four rims as paths, so that distanceToPath can search them: v fixed at its start and
    // end, then u fixed at its start and end. rimRange gives the range of the parameter left free,
    // in the same order.
    const std::function<Point3(double)> rim[4] = {
        [&](double u) { return at(s, u, r.v0); }, [&](double u) { return at(s, u, r.v1); },
        [&](double v) { return at(s, r.u0, v); }, [&](double v) { return at(s, r.u1, v); }};
    const double rimRange[4][2] = {{r.u0, r.u1}, {r.u0, r.u1}, {r.v0, r.v1}, {r.v0, r.v1}};
    // Each side lies on one side of the surface, all its points on it, and no two on the same.
    int taken = 0;
    for (const auto &side : sides) {
      int found = -1;
      for (int k = 0; k < 4 && found < 0; ++k) {
        bool all = true;
        // This direction shows that the rim reaches the side's points, and the samples below show
        // that the rim does not stray between them. Either check alone would pass a rim that
        // bulges or one that covers just part of the side.
        for (const Point3 &p : side) all = all && distanceToPath(rim[k], rimRange[k][0], rimRange[k][1], p) < 1e-7;
        // ... and the rim keeps to the side between its points.
        for (int i = 0; all && i <= 20; ++i) {
          const double t = rimRange[k][0] + (rimRange[k][1] - rimRange[k][0]) * i / 20;
          const Point3 q = rim[k](t);
          if (distanceToPolyline(side, q) > 1e-7) all = false;
        }
        if (all) found = k;
      }
      ASSERT_GE(found, 0);
      // Each rim has one bit, so rim 2 is 4. Four sides that each find a bit not yet set have used
      // up all four rims.
      EXPECT_EQ(taken & (1 << found), 0);
      taken |= 1 << found;
    }
    traceFreeList(&list);
  }
  // Three sides are not enough.
  TraceList three = nullptr;
  for (const auto &side : {A, E, N}) {
    TraceListNode *node = nullptr;
    ASSERT_EQ(traceListCreateNode(makeTrace(side), &node), ST_OK);
    ASSERT_EQ(bslistAppend(node, &three), ST_OK);
  }
  NlibSurface none{};
  // After a refusal the list still belongs to the caller, which is why it can be passed again and
  // is freed at the end of the test.
  EXPECT_EQ(NlibInterfaceMakeCoonsSurface(three, &none), ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceMakeCoonsSurface(nullptr, &none), ST_NULL_REF);
  EXPECT_EQ(NlibInterfaceMakeCoonsSurface(three, nullptr), ST_NULL_REF);
  EXPECT_EQ(none.surface, nullptr);
  traceFreeList(&three);
}

// ---- Parameter space -------------------------------------------------------------------------------

// A degree-1 surface over a grid of poles spanning `size` in x and y (all poles at one point for
// size 0), with the u knots given and v knots 0, 0, 1, 1.
NkSurface *gridSurface(NkContext *context, const std::vector<double> &uKnots, double size) {
  // At degree 1 there are two more knots than poles, so the last pole index is the knot count less
  // 3. Knots 0, 0, 1, 1 give index 1, which is two poles.
  const int lastU = int(uKnots.size()) - 3;
  std::vector<NkPoint> poles;
  // The poles run along u first and then along v, in two rows at y = 0 and y = size.
  for (int j = 0; j <= 1; ++j)
    for (int i = 0; i <= lastU; ++i) poles.push_back({size * i / lastU, size * j, 0});
  const double v[] = {0, 0, 1, 1};
  NkSurface *s = S_getsus(context);
  EXPECT_EQ(N_igs128(lastU, 1, 1, 1, uKnots.data(), v, nullptr, poles.data(), uKnots.front(), uKnots.back(), 0, 1, s),
            NK_OK);
  return s;
}

TEST(NlibInterfaceParameterSpace, ToleranceFromKnotSpansAndBox) {
  EXPECT_EQ(NlibInterfaceGetResolution(), 1e-7);
  OwnedStacks s;
  // The figures fit the resolution 1e-7 over the extent, times half the number of u knots rounded
  // down. For an extent of 10 that is 1e-8 times 2, 3 and 2 for 4, 6 and 5 knots. An extent of 1e6
  // would give 2e-13 and is lifted to 1e-12.
  const struct {
    const char *name;
    std::vector<double> u;
    double size;
    double tolerance;
  } cases[] = {
      {"two spans over an extent of 10", {0, 0, 1, 1}, 10, 2e-8},
      {"a span of 1e-13 is not looked at", {0, 0, 0.5, 0.5 + 1e-13, 1, 1}, 10, 3e-8},
      {"a span of 1e-9 cuts it to a tenth of the span", {0, 0, 0.5, 0.5 + 1e-9, 1, 1}, 10, 1e-10},
      {"no extent takes the floor", {0, 0, 1, 1}, 0, 1e-12},
      {"a huge extent stops at the floor", {0, 0, 1, 1}, 1e6, 1e-12},
      {"an odd span count is halved downwards", {0, 0, 0.5, 1, 1}, 10, 2e-8},
  };
  for (const auto &c : cases) {
    double t = 0;
    ASSERT_EQ(NlibInterfaceGetParameterTolerance(gridSurface(s.kernel(), c.u, c.size), &t), ST_OK) << c.name;
    EXPECT_NEAR(t, c.tolerance, c.tolerance * 1e-6) << c.name;   // 0.5 + 1e-9 is not exact
  }
  double t = 0;
  EXPECT_EQ(NlibInterfaceGetParameterTolerance(nullptr, &t), ST_NULL_REF);
  EXPECT_EQ(NlibInterfaceGetParameterTolerance(gridSurface(s.kernel(), {0, 0, 1, 1}, 1), nullptr), ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceGetParameterTolerance(S_getsus(s.kernel()), &t), ST_KERNEL_FAILURE);   // no geometry
}

TEST(NlibInterfaceParameterSpace, ClampAndDiagonal) {
  OwnedStacks s;
  NkSurface *surface = gridSurface(s.kernel(), {2, 2, 5, 5}, 10);   // u in [2, 5], v in [0, 1]
  double t = 0;
  // The tolerance is read first so that the cases can be placed just inside and just outside it,
  // at t / 2 and 2 t.
  ASSERT_EQ(NlibInterfaceGetParameterTolerance(surface, &t), ST_OK);
  const struct {
    double u, v, clampedU, clampedV;
  } cases[] = {
      {2 - 5, 0.5, 2, 0.5},               // before the start
      {5 - t / 2, 0.5, 5, 0.5},           // within the tolerance of the end
      {3, 1 + 3, 3, 1},                   // beyond the end in v
      {2 + t / 2, -t / 2, 2, 0},          // both, near the starts
      {2 + 2 * t, 2 * t, 2 + 2 * t, 2 * t},   // inside by more than the tolerance: kept
      {3.5, 0.5, 3.5, 0.5},
  };
  for (const auto &c : cases) {
    // The parameters are passed in and changed in place, so each case works on copies. The results
    // are compared exactly, since a clamped value must be the end itself.
    double u = c.u, v = c.v;
    ASSERT_EQ(NlibInterfaceClampParameter(surface, &u, &v), ST_OK);
    EXPECT_EQ(u, c.clampedU) << c.u;
    EXPECT_EQ(v, c.clampedV) << c.v;
  }
  double u = 0, v = 0, diagonal = 0;
  EXPECT_EQ(NlibInterfaceClampParameter(nullptr, &u, &v), ST_NULL_REF);
  EXPECT_EQ(NlibInterfaceClampParameter(surface, nullptr, &v), ST_BAD_ARGS);
  ASSERT_EQ(NlibInterfaceGetParameterDiagonal(surface, &diagonal), ST_OK);
  // The diagonal belongs to the parameter rectangle of 3 by 1, not to the model box: 9 + 1 = 10.
  EXPECT_DOUBLE_EQ(diagonal, std::sqrt(10.0));
  EXPECT_EQ(NlibInterfaceGetParameterDiagonal(nullptr, &diagonal), ST_NULL_REF);
}

// ---- Records and their release ---------------------------------------------------------------------

TEST(NlibInterfaceRecords, SurfaceMaterial) {
  NurbsSurface *surface = nullptr;
  ASSERT_EQ(NlibInterfaceCreateSurface(&surface), ST_OK);
  EXPECT_EQ(surface->trimsResolved, 0);
  EXPECT_EQ(surface->surface, nullptr);
  EXPECT_EQ(surface->trimLoops, nullptr);
  EXPECT_EQ(surface->mesh, nullptr);
  // A reference, so the checks after the colour is set read the changed material.
  const NurbsMaterial &m = surface->material;
  EXPECT_EQ(m.colour.r, 255);
  EXPECT_EQ(m.colour.g, 0);
  EXPECT_EQ(m.colour.b, 0);
  for (const ColorRGBA &c : m.shades) {
    EXPECT_EQ(c.r, 1.0);
    EXPECT_EQ(c.g, 1.0);
    EXPECT_EQ(c.b, 1.0);
    EXPECT_EQ(c.a, 1.0);
  }
  EXPECT_EQ(m.shininess, 128);
  EXPECT_EQ(m.factor, 1.0);
  // Red is the lowest byte, then green, then blue: 0x56, 0x34, 0x12. The top byte 0x7F shows up in
  // none of the three.
  NlibInterfaceSetMaterialColour(0x7F123456, &surface->material);
  EXPECT_EQ(m.colour.r, 0x56);
  EXPECT_EQ(m.colour.g, 0x34);
  EXPECT_EQ(m.colour.b, 0x12);
  EXPECT_EQ(NlibInterfaceCreateSurface(nullptr), ST_BAD_ARGS);
  NlibInterfaceFreeSurface(&surface);
  EXPECT_EQ(surface, nullptr);
}

// Each element is the pointer itself, so the address of the pointer is what gets appended. An
// empty list gives an empty ring, as the merge test needs for its bodies.
template <class T>
Ring *ringOf(std::vector<T *> items) {
  Ring *ring = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(void *)), &ring), ST_OK);
  for (T *item : items) EXPECT_EQ(ringAppend(ring, &item), ST_OK);
  return ring;
}

// Zeroed memory gives null links and cleared flags, so the records below set just the fields a
// case needs.
template <class T>
T *zeroed() {
  return static_cast<T *>(std::calloc(1, sizeof(T)));
}

// A trimmed surface of the set: a kernel patch made in the set's context, an outer loop of two
// parameter-space segments (the curve nodes hold traces) and a hole with a model-space segment
// whose curve is a composite.
NurbsSurface *trimmedSurface(GeomSet *set) {
  NkContext *kernel = static_cast<NkContext *>(set->kernelContext->kernel);
  NurbsSurface *surface = nullptr;
  EXPECT_EQ(NlibInterfaceCreateSurface(&surface), ST_OK);
  surface->surface = zeroed<NlibSurface>();
  surface->surface->surface = S_getsus(kernel);
  // The kernel takes these corners row by row, u running fastest, unlike the bridge's bilinear
  // call, which goes round the patch. Parameters (1, 1) are therefore the fourth corner.
  const NkPoint corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  EXPECT_EQ(N_cmsbil(corners, surface->surface->surface), NK_OK);
  auto node = [&](std::vector<Point3> points, bool withTrace) {
    auto *n = zeroed<NurbsCurveNode>();
    OwnedTrace trace(points);
    EXPECT_EQ(NlibInterfaceMakePolylineCurve(trace.trace, &n->curve, set->kernelContext), ST_OK);
    if (withTrace) {
      // The node gets a copy because the lambda's own trace is freed when it returns.
      EXPECT_EQ(traceCopy(trace.trace, &n->trace), ST_OK);
    }
    return n;
  };
  auto *outer = zeroed<TrimLoop>();
  // A loop standing alone is its own neighbour both ways, which is a ring of one. The hole is
  // linked the same way.
  outer->next = outer->prev = outer;
  std::vector<TrimSegment *> outerSegments;
  for (int k = 0; k < 2; ++k) {
    auto *segment = zeroed<TrimSegment>();
    segment->parameterSpace = 1;
    // The first segment runs along the bottom and up the right side, the second along the top and
    // down the left, so together they close the unit square.
    segment->curve = node(k == 0 ? std::vector<Point3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}
                                 : std::vector<Point3>{{1, 1, 0}, {0, 1, 0}, {0, 0, 0}},
                          true);
    outerSegments.push_back(segment);
  }
  outer->segments = ringOf(outerSegments);
  auto *hole = zeroed<TrimLoop>();
  hole->next = hole->prev = hole;
  auto *modelSegment = zeroed<TrimSegment>();
  modelSegment->modelCurve = zeroed<ModelTrimCurve>();
  NurbsCurveNode *composite = zeroed<NurbsCurveNode>();
  // One child carries a trace and the other does not, so releasing the composite meets both kinds
  // of node.
  composite->children = ringOf(std::vector<NurbsCurveNode *>{node({{0.4, 0.4, 0}, {0.6, 0.4, 0}}, true),
                                                             node({{0.6, 0.4, 0}, {0.4, 0.4, 0}}, false)});
  modelSegment->modelCurve->curve = composite;
  hole->segments = ringOf(std::vector<TrimSegment *>{modelSegment});
  surface->trimLoops = ringOf(std::vector<TrimLoop *>{outer, hole});
  return surface;
}

TEST(NlibInterfaceRecords, FreeingASetReleasesSurfacesTrimsAndKernelGeometry) {
  // The live count is compared with its value before the set existed, so geometry held elsewhere
  // in the process does not matter.
  const long before = N_livcnt();
  GeomSet *set = nullptr;
  ASSERT_EQ(geomCreate(1, 0, &set), ST_OK);
  ASSERT_EQ(geomCreateNurbsContext(set), ST_OK);
  // Two trimmed surfaces of the set, and a body whose face is also in the set's surface ring.
  NurbsSurface *face = nullptr;
  ASSERT_EQ(NlibInterfaceCreateSurface(&face), ST_OK);
  auto *body = zeroed<NurbsBody>();
  // The face is reached twice, through the body and through the set's surface ring, and must be
  // released once.
  body->faces = ringOf(std::vector<NurbsSurface *>{face});
  ASSERT_EQ(geomAddNurbsSurfaces(ringOf(std::vector<NurbsBody *>{body}),
                                 ringOf(std::vector<NurbsSurface *>{trimmedSurface(set), face, trimmedSurface(set)}),
                                 set),
            ST_OK);
  // Without this check the test would also pass if nothing had been created in the kernel.
  EXPECT_GT(N_livcnt(), before);
  geomFree(&set);   // the leak checker sees any record, ring or trace left; a double free aborts
  EXPECT_EQ(set, nullptr);
  EXPECT_EQ(N_livcnt(), before);
}

TEST(NlibInterfaceRecords, MergedSetsReleaseBothKernels) {
  const long before = N_livcnt();
  GeomSet *a = nullptr, *b = nullptr, *empty = nullptr;
  for (GeomSet **set : {&a, &b, &empty}) {
    ASSERT_EQ(geomCreate(1, 0, set), ST_OK);
    ASSERT_EQ(geomCreateNurbsContext(*set), ST_OK);
  }
  ASSERT_EQ(geomAddNurbsSurfaces(ringOf(std::vector<NurbsBody *>{}),
                                 ringOf(std::vector<NurbsSurface *>{trimmedSurface(a)}), a),
            ST_OK);
  ASSERT_EQ(geomAddNurbsSurfaces(ringOf(std::vector<NurbsBody *>{}),
                                 ringOf(std::vector<NurbsSurface *>{trimmedSurface(b), trimmedSurface(b)}), b),
            ST_OK);
  // Counted before the merge, which gives up the first set together with its context.
  const int inA = N_ctxcnt(static_cast<NkContext *>(a->kernelContext->kernel));
  const int inB = N_ctxcnt(static_cast<NkContext *>(b->kernelContext->kernel));
  ASSERT_EQ(geomMerge(&a, &b), ST_OK);
  // An empty set merged in must add nothing, so the count below is still the sum of the two filled
  // sets.
  ASSERT_EQ(geomMerge(&empty, &b), ST_OK);
  EXPECT_EQ(N_ctxcnt(static_cast<NkContext *>(b->kernelContext->kernel)), inA + inB);
  EXPECT_EQ(ringCount(b->surfaces), 3);
  // The surfaces made in the merged-away context still evaluate.
  const NurbsSurface *first = *static_cast<NurbsSurface **>(static_cast<RingNode *>(b->surfaces->used)->data);
  EXPECT_LT(dist(at(first->surface->surface, 1, 1), Point3{1, 1, 0}), 1e-12);
  geomFree(&b);
  EXPECT_EQ(N_livcnt(), before);
}

TEST(NlibInterfaceRecords, ProcessContextOpensOnce) {
  ASSERT_EQ(NlibInterfaceInit(), ST_OK);
  stacks *context = NlibInterfaceProcessStacks();
  ASSERT_NE(context, nullptr);
  // A second call must succeed and leave the context in place, which the comparison of pointers
  // shows.
  ASSERT_EQ(NlibInterfaceInit(), ST_OK);
  EXPECT_EQ(NlibInterfaceProcessStacks(), context);
  NlibInterfaceCheckStacks(context);
}

}  // namespace
