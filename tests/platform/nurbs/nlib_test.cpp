/*
 * Checks the NURBS kernel's C-style calls against results known in closed form: knots and poles
 * read back, points on circles, areas of meshes and counts of live records. Most tests open a
 * Context, build curves and surfaces in it with polyline, circleArc or the kernel's own
 * constructors, and sample them through at and range. Records belong to the context they were made
 * in, so a test frees them by ending that context, and pointers into it are good only until then.
 * Failures come back as NK codes, which the tests compare like any other result.
 */
#include "platform/nurbs/nlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// A context released when the test ends.
struct Context {
  NkContext *context = nullptr;
  Context() { EXPECT_EQ(N_inurbs(&context), NK_OK); }
  // Ends the context together with the curves, surfaces and query arrays made in it, so none of
  // their pointers may be used after this object leaves scope.
  ~Context() { EXPECT_EQ(N_enurbs(&context), NK_OK); }
  // Lets a Context be passed directly where a kernel call expects an NkContext pointer.
  operator NkContext *() const { return context; }
};

double dist(const NkPoint &a, const NkPoint &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Asks for derivative order 0, so one element is enough room; order 2 on a curve fills three. A
// failed evaluation is recorded with its parameter but does not stop the test.
NkPoint at(const NkCurve *c, double t) {
  NkPoint p[1] = {};
  EXPECT_EQ(N_curevn(c, t, 0, p), NK_OK) << t;
  return p[0];
}

// As for curves, order 0 writes the position alone. Order 1 on a surface needs three elements: the
// point, then the u and v derivatives.
NkPoint at(const NkSurface *s, double u, double v) {
  NkPoint p[1] = {};
  EXPECT_EQ(N_surevn(s, u, v, 0, p), NK_OK) << u << ' ' << v;
  return p[0];
}

// Gives n + 1 evenly spaced parameters with both ends included: n = 4 on [0, 2] gives 0, 0.5, 1,
// 1.5, 2. n must be at least 1, since 0 would divide by zero.
std::vector<double> range(const NkCurve *c, int n) {
  double t0 = 0, t1 = 0;
  EXPECT_EQ(U_curpar(c, &t0, &t1), NK_OK);
  std::vector<double> t;
  for (int i = 0; i <= n; ++i) t.push_back(t0 + (t1 - t0) * i / n);
  return t;
}

// A polyline kernel curve through the points.
NkCurve *polyline(NkContext *context, const std::vector<NkPoint> &points) {
  NkCurve *c = S_getcus(context);
  // The kernel takes the index of the last point, not the number of points: three points pass 2.
  EXPECT_EQ(N_igs106(int(points.size()) - 1, points.data(), c), NK_OK);
  return c;
}

// The standard rational quadratic circle pieces: `quarters` quarter arcs of radius r about the
// origin in XY, from (r, 0) counter-clockwise.
NkCurve *circleArc(NkContext *context, int quarters, double r, double middleWeight = std::sqrt(0.5)) {
  // Builds one quadratic piece per quarter from an axis point, a corner and the next axis point.
  // The default middle weight, cos 45° = sqrt(0.5), is what makes each piece an exact circle arc;
  // another weight bends it into a different conic. quarters must lie in 1 to 4.
  std::vector<NkPoint> poles;
  std::vector<double> w, knots{0, 0, 0};
  const NkPoint corner[4] = {{r, r, 0}, {-r, r, 0}, {-r, -r, 0}, {r, -r, 0}};
  // The fifth entry repeats the first, so that four quarters end exactly on their starting point.
  const NkPoint axis[5] = {{r, 0, 0}, {0, r, 0}, {-r, 0, 0}, {0, -r, 0}, {r, 0, 0}};
  for (int q = 0; q < quarters; ++q) {
    poles.push_back(axis[q]);
    w.push_back(1.0);
    poles.push_back(corner[q]);
    w.push_back(middleWeight);
    // Neighbouring quarters share an axis pole, and a double knot marks the join. Two quarters
    // give the knots 0 0 0 1 1 2 2 2 for five poles, which fits poles + degree + 1 = 8.
    if (q > 0) {
      knots.push_back(q);
      knots.push_back(q);
    }
  }
  poles.push_back(axis[quarters]);
  w.push_back(1.0);
  for (int k = 0; k < 3; ++k) knots.push_back(quarters);
  // U_makcu3 wants coordinates already multiplied by their weight: with r = 2 the first corner
  // goes in as about (1.414, 1.414, 0) with weight 0.707.
  std::vector<double> xw, yw, zw;
  for (size_t i = 0; i < poles.size(); ++i) {
    xw.push_back(poles[i].x * w[i]);
    yw.push_back(poles[i].y * w[i]);
    zw.push_back(poles[i].z * w[i]);
  }
  NkCurve *c = S_getcus(context);
  EXPECT_EQ(U_makcu3(int(poles.size()) - 1, xw.data(), yw.data(), zw.data(), w.data(), 2, knots.data(), c), NK_OK);
  return c;
}

// ---- Knot vectors, poles and evaluation ------------------------------------------------------------

TEST(NlibCurves, FlatKnotsAndPolesRoundTrip) {
  const struct {
    const char *name;
    int degree;
    std::vector<double> knots;
    std::vector<double> weights;   // empty: non-rational
  } cases[] = {
      {"line", 1, {0, 0, 1, 1}, {}},
      {"polyline, uneven spans", 1, {0, 0, 0.1, 0.7, 2, 2}, {}},
      {"cubic Bezier", 3, {0, 0, 0, 0, 1, 1, 1, 1}, {}},
      {"cubic, double inner knot", 3, {0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1}, {}},
      {"quadratic, negative range", 2, {-3, -3, -3, -1, 4, 4, 4}, {}},
      {"rational quadratic", 2, {0, 0, 0, 1, 1, 1}, {1, 0.5, 2}},
      {"rational cubic", 3, {0, 0, 0, 0, 0.25, 1, 1, 1, 1}, {1, 3, 0.2, 1, 1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Context context;
    // A flat knot vector has poles + degree + 1 entries, so the double inner knot case with 10
    // knots and degree 3 has 6 poles.
    const int poleCount = int(c.knots.size()) - c.degree - 1;
    std::vector<NkPoint> poles;
    for (int i = 0; i < poleCount; ++i) poles.push_back({double(i), std::sin(i), 0.5 * i * i});
    NkCurve *curve = S_getcus(context);
    if (c.weights.empty()) {
      ASSERT_EQ(U_makcu2(poleCount - 1, poles.data(), c.degree, c.knots.data(), curve), NK_OK);
    } else {
      std::vector<double> xw, yw, zw;
      for (int i = 0; i < poleCount; ++i) {
        xw.push_back(poles[i].x * c.weights[i]);
        yw.push_back(poles[i].y * c.weights[i]);
        zw.push_back(poles[i].z * c.weights[i]);
      }
      ASSERT_EQ(U_makcu3(poleCount - 1, xw.data(), yw.data(), zw.data(), c.weights.data(), c.degree, c.knots.data(),
                         curve),
                NK_OK);
    }
    EXPECT_EQ(E_curdef(curve, "test"), NK_OK);
    int degree = 0, lastKnot = 0, lastPole = 0;
    double *knots = nullptr, *pw = nullptr;
    ASSERT_EQ(U_curdeg(curve, &degree), NK_OK);
    ASSERT_EQ(U_curknt(curve, context, &lastKnot, &knots), NK_OK);
    ASSERT_EQ(U_curpwu(curve, context, &lastPole, &pw), NK_OK);
    EXPECT_EQ(degree, c.degree);
    // Compared exactly, without a tolerance: knots must come back bit for bit, repeated ones
    // included. lastKnot is an index, hence the + 1.
    EXPECT_EQ(std::vector<double>(knots, knots + lastKnot + 1), c.knots);
    ASSERT_EQ(lastPole, poleCount - 1);
    // U_curpwu hands back four doubles per pole, x y z w, with the weight divided out again. In
    // the rational quadratic the last pole has x = 2 and weight 2: it goes in as 4 and must read
    // out as 2.
    for (int i = 0; i < poleCount; ++i) {
      EXPECT_NEAR(pw[4 * i], poles[i].x, 1e-12);
      EXPECT_NEAR(pw[4 * i + 1], poles[i].y, 1e-12);
      EXPECT_NEAR(pw[4 * i + 2], poles[i].z, 1e-12);
      EXPECT_DOUBLE_EQ(pw[4 * i + 3], c.weights.empty() ? 1.0 : c.weights[i]);
    }
    // The ends of a clamped curve are its end poles.
    EXPECT_LT(dist(at(curve, c.knots.front()), poles.front()), 1e-12);
    EXPECT_LT(dist(at(curve, c.knots.back()), poles.back()), 1e-12);
    // The same data through the general constructor gives the same curve.
    NkCurve *general = S_getcus(context);
    // Unlike U_makcu3, this constructor takes plain poles with the weights beside them, and a null
    // weight array stands for a non-rational curve.
    ASSERT_EQ(N_igs126(poleCount - 1, c.degree, c.knots.data(), c.weights.empty() ? nullptr : c.weights.data(),
                       poles.data(), c.knots.front(), c.knots.back(), general),
              NK_OK);
    for (double t : range(curve, 16)) EXPECT_LT(dist(at(curve, t), at(general, t)), 1e-12);
  }
}

TEST(NlibCurves, SurfaceKnotsRoundTrip) {
  Context context;
  // The knot counts follow from the pole counts: 5 + 2 + 1 = 8 in u and 3 + 1 + 1 = 5 in v. The
  // two ranges differ, so swapped directions would show.
  const std::vector<double> u{0, 0, 0, 0.3, 0.3, 1, 1, 1}, v{2, 2, 3, 5, 5};
  const int lastU = 4, lastV = 2;   // quadratic in u, linear in v
  std::vector<NkPoint> poles;
  std::vector<double> weights;
  // The u index must run fastest, because the pole (i, j) is expected at i + 5 j. The product i *
  // j in z keeps the net from being symmetric in a way that could hide a wrong order.
  for (int j = 0; j <= lastV; ++j)
    for (int i = 0; i <= lastU; ++i) {
      poles.push_back({double(i), double(j), double(i * j)});
      weights.push_back(1.0 + 0.1 * i);
    }
  NkSurface *s = S_getsus(context);
  ASSERT_EQ(N_igs128(lastU, lastV, 2, 1, u.data(), v.data(), weights.data(), poles.data(), 0, 1, 2, 5, s), NK_OK);
  int nu = 0, nv = 0, du = 0, dv = 0, pu = 0, pv = 0;
  double *uk = nullptr, *vk = nullptr;
  ASSERT_EQ(U_surknt(s, context, &nu, &uk, &nv, &vk), NK_OK);
  ASSERT_EQ(U_surdeg(s, &du, &dv), NK_OK);
  ASSERT_EQ(U_surpku(s, &pu, &pv), NK_OK);
  EXPECT_EQ(std::vector<double>(uk, uk + nu + 1), u);
  EXPECT_EQ(std::vector<double>(vk, vk + nv + 1), v);
  EXPECT_EQ(du, 2);
  EXPECT_EQ(dv, 1);
  EXPECT_EQ(pu, lastU);
  EXPECT_EQ(pv, lastV);
  // Corners of a clamped surface are its corner poles (pole index i + 5 j).
  EXPECT_LT(dist(at(s, 0, 2), poles[0]), 1e-12);
  EXPECT_LT(dist(at(s, 1, 2), poles[4]), 1e-12);
  EXPECT_LT(dist(at(s, 0, 5), poles[10]), 1e-12);
  EXPECT_LT(dist(at(s, 1, 5), poles[14]), 1e-12);
}

TEST(NlibCurves, RationalQuarterCircleLiesOnTheCircle) {
  Context context;
  NkCurve *arc = circleArc(context, 1, 2.5);
  // The distance from the origin shows that the points lie on the circle, and the signs of x and y
  // that they stay in the first quarter.
  for (double t : range(arc, 200)) {
    const NkPoint p = at(arc, t);
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.5, 1e-12) << t;
    EXPECT_GE(p.x, -1e-12);
    EXPECT_GE(p.y, -1e-12);
  }
  NkPoint d[3] = {};
  ASSERT_EQ(N_curevn(arc, 0.0, 2, d), NK_OK);
  EXPECT_NEAR(d[1].x, 0.0, 1e-12);   // leaves (r, 0) upwards
  EXPECT_GT(d[1].y, 0.0);
}

TEST(NlibCurves, BadDataIsRefusedWithACode) {
  Context context;
  const NkPoint p[4] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}};
  const double decreasing[] = {0, 0, 2, 1, 3, 3};
  // 0.5 stands three times, more than degree 2 allows, though the length 4 + 2 + 1 = 7 is right.
  // So the case gets past the argument checks and fails with NK_FAILURE instead of NK_BAD_ARGS.
  const double tooManyInner[] = {0, 0, 0.5, 0.5, 0.5, 1, 1};   // inner multiplicity above the degree
  // A NaN compares false with everything, so a test for a decreasing pair alone would let it
  // through.
  const double nan[] = {0, 0, NAN, 1, 1, 1};
  const struct {
    const char *name;
    int lastPole, degree;
    const double *knots;
    int code;
  } cases[] = {
      {"decreasing knots", 3, 1, decreasing, NK_BAD_ARGS},
      {"not-a-number knot", 3, 1, nan, NK_BAD_ARGS},
      {"degree 0", 3, 0, decreasing, NK_BAD_ARGS},
      {"fewer poles than the degree needs", 1, 3, tooManyInner, NK_BAD_ARGS},
      {"multiplicity the kernel refuses", 3, 2, tooManyInner, NK_FAILURE},
  };
  // Besides the code, the record must still count as undefined after a refusal, so that a later
  // call cannot take it for a usable curve.
  for (const auto &c : cases) {
    NkCurve *curve = S_getcus(context);
    EXPECT_EQ(U_makcu2(c.lastPole, p, c.degree, c.knots, curve), c.code) << c.name;
    EXPECT_EQ(E_curdef(curve, "test"), NK_INVALID) << c.name;
  }
  // A record fresh from S_getcus has no geometry until a constructor fills it. Queries report
  // NK_INVALID, while the closed test simply answers 0.
  NkCurve *empty = S_getcus(context);
  int degree = 0;
  EXPECT_EQ(U_curdeg(empty, &degree), NK_INVALID);
  NkPoint out[1];
  EXPECT_EQ(N_curevn(empty, 0.0, 0, out), NK_INVALID);
  EXPECT_EQ(U_iscurc(empty), 0);
}

TEST(NlibCurves, EvaluationOutsideTheRange) {
  Context context;
  NkCurve *line = polyline(context, {{0, 0, 0}, {1, 0, 0}});
  // Filled with 7 beforehand, so that a refused evaluation that still wrote something would be
  // noticed.
  NkPoint out[1] = {{7, 7, 7}};
  EXPECT_EQ(N_curevn(line, 1.5, 0, out), NK_OUTSIDE);
  EXPECT_EQ(N_curevn(line, -1e-6, 0, out), NK_OUTSIDE);
  EXPECT_EQ(out[0].x, 7.0);   // untouched
  EXPECT_EQ(N_curevn(line, 1.0, 0, out), NK_OK);
  EXPECT_EQ(N_curevn(line, 0.5, 3, out), NK_BAD_ARGS);
  // The corners go in with u running first: the second one lies at u = 1, v = 0 and the third at u
  // = 0, v = 1. The derivatives checked below depend on this order.
  const NkPoint corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  NkSurface *patch = S_getsus(context);
  ASSERT_EQ(N_cmsbil(corners, patch), NK_OK);
  EXPECT_EQ(N_surevn(patch, 0.5, 1.01, 0, out), NK_OUTSIDE);
  EXPECT_EQ(N_surevn(patch, -0.01, 0.5, 0, out), NK_OUTSIDE);
  NkPoint d[3] = {};
  ASSERT_EQ(N_surevn(patch, 0.25, 0.75, 1, d), NK_OK);
  EXPECT_LT(dist(d[0], {0.25, 0.75, 0}), 1e-12);
  EXPECT_LT(dist(d[1], {1, 0, 0}), 1e-12);
  EXPECT_LT(dist(d[2], {0, 1, 0}), 1e-12);
  double x = 0, y = 0, z = 0;
  A_extpoc(&d[0], &x, &y, &z);
  EXPECT_EQ(x, 0.25);
  EXPECT_EQ(y, 0.75);
}

TEST(NlibCurves, CopyScaleAndBox) {
  Context context;
  NkCurve *arc = circleArc(context, 3, 1.0);
  NkCurve *copy = S_getcus(context);
  ASSERT_EQ(U_curcop(arc, copy, context), NK_OK);
  ASSERT_EQ(N_cursca(copy, 2, 3, 4), NK_OK);
  // Scaling moves the points but not the parameters, so both curves can be sampled at the same t.
  // That p still follows the unscaled arc also shows that the copy shares no poles with it.
  for (double t : range(arc, 50)) {
    const NkPoint p = at(arc, t), q = at(copy, t);
    EXPECT_LT(dist(q, {2 * p.x, 3 * p.y, 4 * p.z}), 1e-12) << t;
  }
  NkBox box{};
  ASSERT_EQ(N_curbox(copy, &box), NK_OK);
  NkPoint lo{}, hi{};
  G_boxbre(&box, &lo, &hi);
  // The control points of three quarters reach the corners of the square round the circle.
  EXPECT_LT(dist(lo, {-2, -3, 0}), 1e-12);
  EXPECT_LT(dist(hi, {2, 3, 0}), 1e-12);
  // With positive weights a curve stays within the hull of its control points, so no sample may
  // leave the box, and the comparison allows no slack.
  for (double t : range(copy, 50)) {
    const NkPoint p = at(copy, t);
    EXPECT_TRUE(p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y) << t;
  }
}

// ---- Circles ---------------------------------------------------------------------------------------

TEST(NlibCircles, ArcsFullCirclesAndNearArcs) {
  Context context;
  // Makes a polyline of n chords round (3, -1, 2). wobble pushes the middle point alone outwards,
  // to test that a single stray point is enough to reject the circle.
  auto ring = [&](int n, double r, double sweep, double wobble) {
    std::vector<NkPoint> p;
    for (int i = 0; i <= n; ++i) {
      const double a = sweep * i / n;
      const double rr = r + (i == n / 2 ? wobble : 0.0);
      p.push_back({3 + rr * std::cos(a), -1 + rr * std::sin(a), 2});
    }
    // Rounding leaves cos and sin of a full turn slightly off their values at 0; copying the first
    // point closes the loop exactly.
    if (std::fabs(sweep - 2 * kPi) < 1e-12) p.back() = p.front();
    return polyline(context, p);
  };
  // Whether a polyline passes depends on how far its chords dip inside the circle, r (1 -
  // cos(sweep / 2n)). For radius 5 over a half turn, 2000 chords dip about 1.5e-6, well under
  // 1e-4, while 12 chords dip about 0.043. The wobble of 1e-3 is ten times the tolerance.
  const struct {
    const char *name;
    NkCurve *curve;
    double tolerance;
    int type;
    double radius, sweep;
    NkPoint centre;
  } cases[] = {
      {"rational quarter", circleArc(context, 1, 2), 1e-6, NK_CURVE_CIRCLE, 2, 90, {0, 0, 0}},
      {"rational three quarters", circleArc(context, 3, 2), 1e-6, NK_CURVE_CIRCLE, 2, 270, {0, 0, 0}},
      {"rational full circle", circleArc(context, 4, 2), 1e-6, NK_CURVE_CIRCLE, 2, 360, {0, 0, 0}},
      {"fine polyline half circle", ring(2000, 5, kPi, 0), 1e-4, NK_CURVE_CIRCLE, 5, 180, {3, -1, 2}},
      {"fine polyline full circle", ring(2000, 5, 2 * kPi, 0), 1e-4, NK_CURVE_CIRCLE, 5, 360, {3, -1, 2}},
      {"coarse polyline: chords leave the circle", ring(12, 5, kPi, 0), 1e-4, NK_CURVE_OTHER, 0, 0, {}},
      {"one point off the circle", ring(2000, 5, kPi, 1e-3), 1e-4, NK_CURVE_OTHER, 0, 0, {}},
      {"wrong middle weight: an ellipse arc", circleArc(context, 1, 2, 0.8), 1e-6, NK_CURVE_OTHER, 0, 0, {}},
      {"straight line", polyline(context, {{0, 0, 0}, {4, 1, 0}}), 1e-6, NK_CURVE_OTHER, 0, 0, {}},
      {"arc and back", polyline(context, {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}}), 1e-6, NK_CURVE_OTHER, 0, 0, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int type = -1;
    NkCircle circle{};
    ASSERT_EQ(N_curtyp(c.curve, c.tolerance, &type, &circle), NK_OK);
    EXPECT_EQ(type, c.type);
    // The circle's values are checked only when the type says there is one.
    if (type != NK_CURVE_CIRCLE) continue;
    EXPECT_NEAR(circle.radius, c.radius, c.tolerance);
    EXPECT_NEAR(circle.sweep, c.sweep, 1e-3);
    EXPECT_LT(dist(circle.centre, c.centre), c.tolerance);
    // The arc's own description reproduces its end points.
    const double a = circle.sweep * kPi / 180;
    // The end is centre + r (cos a xDir + sin a yDir), with the sweep turned from degrees to
    // radians first. This also ties the two axes to the curve's direction of travel, which radius
    // and centre alone would not.
    const NkPoint end{circle.centre.x + c.radius * (std::cos(a) * circle.xDir.x + std::sin(a) * circle.yDir.x),
                      circle.centre.y + c.radius * (std::cos(a) * circle.xDir.y + std::sin(a) * circle.yDir.y),
                      circle.centre.z + c.radius * (std::cos(a) * circle.xDir.z + std::sin(a) * circle.yDir.z)};
    double t0 = 0, t1 = 0;
    ASSERT_EQ(U_curpar(c.curve, &t0, &t1), NK_OK);
    EXPECT_LT(dist(end, at(c.curve, t1)), 10 * c.tolerance);
    EXPECT_LT(dist(circle.start, at(c.curve, t0)), 1e-12);
  }
  int type = 0;
  NkCircle circle{};
  EXPECT_EQ(N_curtyp(cases[0].curve, 0.0, &type, &circle), NK_BAD_ARGS);
}

// ---- Surfaces: closed and periodic -----------------------------------------------------------------

TEST(NlibSurfaces, ClosedAndPeriodicQueries) {
  Context context;
  NkCurve *open = polyline(context, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  NkCurve *square = polyline(context, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
  EXPECT_EQ(U_iscurc(open), 0);
  EXPECT_EQ(U_iscurc(square), 1);
  // Closed and periodic are separate: a polyline whose ends meet is closed, but it is not
  // periodic.
  EXPECT_EQ(U_iscurp(square), 0);
  NkCurve *profile = polyline(context, {{4, 0, 0}, {4, 0, 3}});
  // A full turn comes out periodic round the axis; its knots still read out flat and clamped.
  const struct {
    const char *name;
    double sweep;
    int closed, periodic;
  } cases[] = {{"full turn", 2 * kPi, 1, 1}, {"half turn", kPi, 0, 0}};
  for (const auto &c : cases) {
    NkSurface *s = S_getsus(context);
    ASSERT_EQ(N_igs120({0, 0, 0}, {0, 0, 1}, profile, 0, c.sweep, s), NK_OK) << c.name;
    EXPECT_EQ(U_issurc(s), c.closed) << c.name;
    EXPECT_EQ(U_issurp(s), c.periodic) << c.name;
    int nu = 0, nv = 0, du = 0, dv = 0, pu = 0, pv = 0;
    double *uk = nullptr, *vk = nullptr;
    ASSERT_EQ(U_surknt(s, context, &nu, &uk, &nv, &vk), NK_OK);
    ASSERT_EQ(U_surdeg(s, &du, &dv), NK_OK);
    ASSERT_EQ(U_surpku(s, &pu, &pv), NK_OK);
    // All these are last indices, not counts. With lastKnot = knots - 1 and lastPole = poles - 1,
    // the rule knots = poles + degree + 1 becomes nu = pu + du + 1.
    EXPECT_EQ(nu, pu + du + 1) << c.name;
    EXPECT_EQ(nv, pv + dv + 1) << c.name;
    // A clamped end repeats its knot degree + 1 times. The periodic full turn has to meet this as
    // well as the open half turn.
    EXPECT_EQ(std::count(uk, uk + nu + 1, uk[0]), du + 1) << c.name;
    EXPECT_EQ(std::count(uk, uk + nu + 1, uk[nu]), du + 1) << c.name;
  }
  // A tube swept from a full circle: closed round, open along.
  NkCurve *hoop = circleArc(context, 4, 1.0);
  EXPECT_EQ(U_iscurc(hoop), 1);
  NkSurface *tube = S_getsus(context);
  ASSERT_EQ(N_igs122(hoop, {1, 0, 5}, tube), NK_OK);
  EXPECT_EQ(U_issurc(tube), 1);
}

// ---- Tessellation ----------------------------------------------------------------------------------

struct MeshFacts {
  double area = 0;
  int triangles = 0;
  // Triangles whose centroid falls inside the hole.
  int inHole = 0;
  // Triangles whose normal does not point to +z; one with no area counts too.
  int facingDown = 0;
  // Boundary edges whose midpoint lies on neither rim.
  int boundaryOff = 0;
};

// The comparisons are strict, so a point exactly on the rim is not inside.
bool insideOpen(double x, double y, double lo, double hi) { return x > lo && x < hi && y > lo && y < hi; }

// The square [0, 10]^2 in the plane z = 1 over the parameter square [0, 1]^2, with a hole
// [0.3, 0.7]^2 cut by its trim loops; the outer loop is given clockwise and the hole
// counter-clockwise, against the usual orientation.
MeshFacts tessellateSquareWithHole(bool withHole) {
  Context context;
  const NkPoint corners[4] = {{0, 0, 1}, {10, 0, 1}, {0, 10, 1}, {10, 10, 1}};
  NkSurface *plane = S_getsus(context);
  EXPECT_EQ(N_cmsbil(corners, plane), NK_OK);
  std::vector<NkCurve *> curves{polyline(context, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}})};
  // One entry per loop, telling how many of the curves in sequence make it up. With the hole this
  // is {1, 2}: the first curve is the outer loop and the next two form the hole.
  std::vector<int> counts{1};
  if (withHole) {
    // The hole in two pieces that join end to end.
    curves.push_back(polyline(context, {{0.3, 0.3, 0}, {0.7, 0.3, 0}, {0.7, 0.7, 0}}));
    curves.push_back(polyline(context, {{0.7, 0.7, 0}, {0.3, 0.7, 0}, {0.3, 0.3, 0}}));
    counts.push_back(2);
  }
  NkTess *tess = nullptr;
  EXPECT_EQ(N_tessur(context, plane, int(counts.size()), counts.data(), curves.data(), 0.01, 0.5, 1e-7, &tess),
            NK_OK);
  MeshFacts f;
  // Returns zero counts instead of reading a missing mesh; the callers' check for more than 0
  // triangles then fails.
  if (tess == nullptr) return f;
  int n = 0, triangles = 0, edges = 0;
  const NkPoint *points = nullptr, *uv = nullptr;
  const int *corner = nullptr, *ends = nullptr;
  EXPECT_EQ(N_tesbat(tess, &n, &points, &uv, &triangles, &corner), NK_OK);
  EXPECT_EQ(N_tesbae(tess, &edges, &ends), NK_OK);
  f.triangles = triangles;
  for (int t = 0; t < triangles; ++t) {
    const NkPoint &a = points[corner[3 * t]], &b = points[corner[3 * t + 1]], &c = points[corner[3 * t + 2]];
    // Twice the signed area seen from +z; x and y are enough because the whole mesh lies in z = 1.
    // The area sums absolute values, so overlapping triangles make the total too large instead of
    // cancelling out.
    const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    f.area += std::fabs(cross) / 2;
    if (cross <= 0) ++f.facingDown;
    const double cx = (a.x + b.x + c.x) / 3, cy = (a.y + b.y + c.y) / 3;
    if (insideOpen(cx, cy, 3, 7)) ++f.inHole;
    for (const NkPoint *p : {&a, &b, &c}) EXPECT_NEAR(p->z, 1.0, 1e-12);
  }
  // Every boundary edge lies on the square's rim or the hole's: corners stay sharp.
  auto onRim = [](const NkPoint &p, double lo, double hi) {
    // A point is on the rim if one coordinate matches a side and the other lies within the
    // square's extent. Without the second condition, points on the extended side lines would pass.
    const double e = 1e-9;
    const bool inX = p.x > lo - e && p.x < hi + e, inY = p.y > lo - e && p.y < hi + e;
    return (inY && (std::fabs(p.x - lo) < e || std::fabs(p.x - hi) < e)) ||
           (inX && (std::fabs(p.y - lo) < e || std::fabs(p.y - hi) < e));
  };
  for (int e = 0; e < edges; ++e) {
    const NkPoint &a = points[ends[2 * e]], &b = points[ends[2 * e + 1]];
    // The midpoint is tested because both ends can lie on the rim while the edge cuts a corner:
    // from (0, 9) to (1, 10) the midpoint (0.5, 9.5) is off it.
    const NkPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2, 1};
    if (!onRim(mid, 0, 10) && !(withHole && onRim(mid, 3, 7))) ++f.boundaryOff;
  }
  // The parameters belong to the points.
  for (int i = 0; i < n; ++i) {
    // The bilinear patch maps the unit parameter square evenly onto the 10 by 10 square, so a
    // point is just ten times its parameters.
    EXPECT_NEAR(points[i].x, 10 * uv[i].x, 1e-9);
    EXPECT_NEAR(points[i].y, 10 * uv[i].y, 1e-9);
  }
  return f;
}

TEST(NlibTessellation, SquareWithAHoleHasNoTriangleInTheHole) {
  const MeshFacts whole = tessellateSquareWithHole(false);
  EXPECT_GT(whole.triangles, 0);
  EXPECT_NEAR(whole.area, 100.0, 1e-9);
  EXPECT_EQ(whole.facingDown, 0);
  EXPECT_EQ(whole.boundaryOff, 0);

  const MeshFacts holed = tessellateSquareWithHole(true);
  EXPECT_GT(holed.triangles, 0);
  EXPECT_EQ(holed.inHole, 0);
  // The hole [0.3, 0.7]^2 in parameters is 4 by 4 in the plane, so 84 of the 100 must remain.
  EXPECT_NEAR(holed.area, 100.0 - 16.0, 1e-9);
  EXPECT_EQ(holed.facingDown, 0);
  EXPECT_EQ(holed.boundaryOff, 0);
}

TEST(NlibTessellation, WholeCurvedSurfaceAndBadArguments) {
  Context context;
  NkCurve *profile = polyline(context, {{4, 0, 0}, {4, 0, 3}});
  NkSurface *cylinder = S_getsus(context);
  ASSERT_EQ(N_igs120({0, 0, 0}, {0, 0, 1}, profile, 0, kPi, cylinder), NK_OK);
  NkTess *tess = nullptr;
  // Zero loops with null arrays mesh the surface over its whole parameter range.
  ASSERT_EQ(N_tessur(context, cylinder, 0, nullptr, nullptr, 0.01, 0.5, 1e-7, &tess), NK_OK);
  int n = 0, triangles = 0;
  const NkPoint *points = nullptr, *uv = nullptr;
  const int *corner = nullptr;
  ASSERT_EQ(N_tesbat(tess, &n, &points, &uv, &triangles, &corner), NK_OK);
  EXPECT_GT(triangles, 10);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(std::hypot(points[i].x, points[i].y), 4.0, 1e-9);   // nodes on the surface
    EXPECT_GE(points[i].y, -1e-9);                                  // on the half turn
  }
  // Outward normals of a cylinder turned anticlockwise.
  double area = 0;
  for (int t = 0; t < triangles; ++t) {
    const NkPoint &a = points[corner[3 * t]], &b = points[corner[3 * t + 1]], &c = points[corner[3 * t + 2]];
    const double nx = (b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y);
    const double ny = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
    const double nz = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    area += std::hypot(nx, ny, nz) / 2;
    const double cx = (a.x + b.x + c.x) / 3, cy = (a.y + b.y + c.y) / 3;
    // For a cylinder round the z axis, the centroid's x and y point away from the axis, so a
    // positive product means that the normal points outwards.
    EXPECT_GT(nx * cx + ny * cy, 0.0) << t;
  }
  // Flat triangles only approximate the curved side, hence the loose tolerance round 12 pi, about
  // 37.7.
  EXPECT_NEAR(area, kPi * 4 * 3, 0.05);   // half the side of a cylinder of radius 4, height 3

  const int one = 1;
  NkCurve *curves[1] = {profile};
  EXPECT_EQ(N_tessur(context, cylinder, 0, nullptr, nullptr, 0.0, 0.5, 1e-7, &tess), NK_BAD_ARGS);
  EXPECT_EQ(N_tessur(context, cylinder, 1, nullptr, curves, 0.01, 0.5, 1e-7, &tess), NK_BAD_ARGS);
  EXPECT_EQ(N_tessur(context, cylinder, 1, &one, nullptr, 0.01, 0.5, 1e-7, &tess), NK_BAD_ARGS);
  // An open trim loop gives no face: a code, never a throw.
  NkTess *none = nullptr;
  const int code = N_tessur(context, cylinder, 1, &one, curves, 0.01, 0.5, 1e-7, &none);
  // Only the low 16 bits are compared, so a code that differs from NK_OK in its upper bits alone
  // would not count as a failure here.
  EXPECT_NE(code & 0xFFFF, NK_OK);
  EXPECT_EQ(none, nullptr);
}

// ---- Contexts --------------------------------------------------------------------------------------

TEST(NlibContexts, ReleasedContextsLeaveNothingBehind) {
  // The count is compared with this starting value rather than 0, so records held elsewhere do not
  // disturb the test.
  const long before = N_livcnt();
  NkContext *a = nullptr, *b = nullptr;
  ASSERT_EQ(N_inurbs(&a), NK_OK);
  ASSERT_EQ(N_inurbs(&b), NK_OK);
  // Curves, surfaces, query arrays and a tessellation in both contexts.
  for (NkContext *c : {a, b}) {
    NkCurve *line = polyline(c, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    NkCurve *arc = circleArc(c, 2, 1.0);
    NkSurface *ruled = S_getsus(c);
    ASSERT_EQ(N_igs118(line, arc, ruled), NK_OK);
    int last = 0;
    double *knots = nullptr;
    ASSERT_EQ(U_curknt(arc, c, &last, &knots), NK_OK);
    ASSERT_NE(S_getr1d(c, 100), nullptr);
    ASSERT_NE(S_getp1d(c, 10), nullptr);
    NkTess *tess = nullptr;
    ASSERT_EQ(N_tessur(c, ruled, 0, nullptr, nullptr, 0.05, 0.5, 1e-7, &tess), NK_OK);
    U_kilcur(line);   // a killed record still goes with its context
  }
  EXPECT_GT(N_livcnt(), before);
  const int inA = N_ctxcnt(a), inB = N_ctxcnt(b);
  // Counts the line, the arc, the ruled surface, the knot array from U_curknt, the two scratch
  // arrays and the tessellation. The killed line is still among them, as it stays with its context
  // until that ends.
  EXPECT_EQ(inA, 7);
  // Moves the records of a into b, so b then holds 14. The emptied a remains a live context and
  // must still be ended itself.
  ASSERT_EQ(N_mgnurbs(a, b), NK_OK);
  EXPECT_EQ(N_ctxcnt(a), 0);
  EXPECT_EQ(N_ctxcnt(b), inA + inB);
  ASSERT_EQ(N_enurbs(&a), NK_OK);
  ASSERT_EQ(N_enurbs(&b), NK_OK);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(N_livcnt(), before);   // the leak checker sees the kernel's own memory at exit
  EXPECT_EQ(N_enurbs(nullptr), NK_BAD_ARGS);
  EXPECT_EQ(N_inurbs(nullptr), NK_BAD_ARGS);
  EXPECT_EQ(S_getcus(nullptr), nullptr);
  EXPECT_EQ(S_getr1d(nullptr, 3), nullptr);
}

}  // namespace

// ---- Point curves and parameter-space images ---------------------------------------------------

namespace {

TEST(NlibProjection, ImageOfACircleOnAPlaneMapsBackOntoTheCircle) {
  Context context;
  NkSurface *plane = S_getsus(context);
  // The plane spans -2 to 2 while its parameters run from 0 to 1, so the image differs from the
  // circle: (1, 0, 0) lies at u = 0.75, v = 0.5. Mapping it back through the plane is therefore a
  // real check.
  const NkPoint corners[4] = {{-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}, {2, 2, 0}};
  ASSERT_EQ(N_cmsbil(corners, plane), NK_OK);
  NkCurve *circle = circleArc(context, 4, 1.0);
  for (int reversed : {0, 1}) {
    SCOPED_TRACE(reversed);
    NkCurve *image = S_getcus(context);
    ASSERT_EQ(N_prjcur(circle, plane, 1e-7, reversed, nullptr, image), NK_OK);
    for (double t : range(image, 32)) {
      const NkPoint uv = at(image, t);
      EXPECT_EQ(uv.z, 0.0);
      const NkPoint p = at(plane, uv.x, uv.y);
      EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-6);
    }
    // Both run from (1, 0, 0); the reversed image turns clockwise.
    const std::vector<double> t = range(image, 8);
    // A closed image starts at the same point in either direction, so the start cannot tell them
    // apart. The next sample can: it has y above 0 going anticlockwise and below 0 going
    // clockwise.
    const NkPoint start = at(image, t[0]), next = at(image, t[1]);
    const NkPoint p0 = at(plane, start.x, start.y), p1 = at(plane, next.x, next.y);
    EXPECT_LT(dist(p0, {1, 0, 0}), 1e-6);
    EXPECT_EQ(p1.y > 0, reversed == 0);
  }
  NkCurve *image = S_getcus(context);
  EXPECT_EQ(N_prjcur(circle, plane, 0.0, 0, nullptr, image), NK_BAD_ARGS);
  EXPECT_EQ(N_prjcur(S_getcus(context), plane, 1e-7, 0, nullptr, image), NK_BAD_ARGS);
}

TEST(NlibProjection, PointCurveStandsForItsPointAlone) {
  Context context;
  NkCurve *point = S_getcus(context);
  ASSERT_EQ(N_curpoi(1, 2, 3, 2, 2, point), NK_OK);
  EXPECT_EQ(E_curdef(point, "test"), NK_OK);
  // The curve has a normal parameter range, but every parameter in it gives the same point.
  for (double t : range(point, 4)) EXPECT_LT(dist(at(point, t), {1, 2, 3}), 1e-15);
  // Changes one of the two accepted values at a time, so each is shown to be checked by itself,
  // and a refused record must stay undefined.
  for (const auto &[dimension, order] : {std::pair{3, 2}, std::pair{2, 3}}) {
    NkCurve *other = S_getcus(context);
    EXPECT_EQ(N_curpoi(1, 2, 3, dimension, order, other), NK_BAD_ARGS);
    EXPECT_EQ(E_curdef(other, "test"), NK_INVALID);
  }
  EXPECT_EQ(N_curpoi(NAN, 2, 3, 2, 2, point), NK_BAD_ARGS);
}

}  // namespace
