// Kernel constructions: curves from poles and knots, polylines, interpolation, and the ruled,
// revolved, tabulated, general, bilinear and four-sided surfaces.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <BSplCLib.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomConvert.hxx>
#include <GeomFill_BSplineCurves.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Precision.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfVec.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColStd_HArray1OfBoolean.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <gp_Ax1.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include "platform/nurbs/nlib_records.h"

namespace {

// Highest degree the kernel builds.
constexpr int kMaxDegree = 25;
// Sides of a four-sided surface whose ends miss each other by at most this share of the
// boundary's size are joined at the mean corner; larger gaps are refused.
constexpr double kCornerGapShare = 1e-4;
// Least degree of the sides of a four-sided surface.
constexpr int kCoonsDegree = 3;
// Slack of the parameter range of a general curve or surface, relative to its size.
constexpr double kRangeSlack = 1e-12;

gp_Pnt pnt(const NkPoint &p) { return gp_Pnt(p.x, p.y, p.z); }

bool finitePoint(const NkPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A curve from poles, weights (empty: non-rational) and a flat knot vector. NK_BAD_ARGS when the
// counts disagree or a value is not usable.
int buildCurve(const std::vector<gp_Pnt> &poles, const std::vector<double> &weights, const double *flat,
               int knotCount, int degree, Handle(Geom_BSplineCurve) *out) {
  // A curve of n poles and degree d needs n + d + 1 flat knots, repeats counted: 4 poles of degree
  // 3 go with exactly 8. This count is tested before anything reads the knots or sizes an array. A
  // non-empty weight list must be at least as long as the pole list.
  const int n = static_cast<int>(poles.size());
  if (degree < 1 || degree > kMaxDegree || n < degree + 1 || knotCount != n + degree + 1) return NK_BAD_ARGS;
  TColStd_Array1OfReal knots;
  TColStd_Array1OfInteger mults;
  // The kernel wants each distinct knot once with its multiplicity, not the flat list, so
  // 0,0,1,2,2 becomes the knots 0,1,2 with multiplicities 2,1,2.
  if (!nk::knotArrays(flat, knotCount, &knots, &mults)) return NK_BAD_ARGS;
  TColgp_Array1OfPnt p(1, n);
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(poles[i].X()) || !std::isfinite(poles[i].Y()) || !std::isfinite(poles[i].Z()))
      return NK_BAD_ARGS;
    p.SetValue(i + 1, poles[i]);
  }
  // One weight other than 1 is enough to make the curve rational; with all weights exactly 1 the
  // simpler polynomial form is built. Equal weights of another value, say all 2, still give a
  // rational curve.
  bool rational = false;
  TColStd_Array1OfReal w(1, n);
  for (int i = 0; i < n; ++i) {
    const double wi = weights.empty() ? 1.0 : weights[i];
    // Zero and negative weights are refused because the curve divides by the weighted sum of its
    // basis functions, which could then vanish.
    if (!std::isfinite(wi) || wi <= 0.0) return NK_BAD_ARGS;
    if (wi != 1.0) rational = true;
    w.SetValue(i + 1, wi);
  }
  *out = rational ? new Geom_BSplineCurve(p, w, knots, mults, degree) : new Geom_BSplineCurve(p, knots, mults, degree);
  return NK_OK;
}

// Keeps [t0, t1] of the curve when that is less than all of it.
int keepRange(double t0, double t1, Handle(Geom_BSplineCurve) *curve) {
  // An empty or reversed range is refused, so the cut below always has a positive length.
  if (!std::isfinite(t0) || !std::isfinite(t1) || t1 <= t0) return NK_BAD_ARGS;
  const double first = (*curve)->FirstParameter(), last = (*curve)->LastParameter();
  // The slack grows with the parameter range but never falls below 1e-12: a range of 0 to 10
  // allows 1e-11. Limits that miss the curve's ends by rounding alone thus count as the ends
  // themselves.
  const double slack = kRangeSlack * std::max(1.0, last - first);
  if (t0 < first - slack || t1 > last + slack) return NK_BAD_ARGS;
  // Cutting is skipped when both limits match the ends within the slack, which leaves poles and
  // knots as given. Otherwise the limits are clamped first, since one may lie outside by up to the
  // slack. The curve is cut in place.
  if (t0 > first + slack || t1 < last - slack) (*curve)->Segment(std::max(t0, first), std::min(t1, last));
  return NK_OK;
}

// The curve reparametrised to [0, 1], not periodic.
Handle(Geom_BSplineCurve) unitCopy(const Handle(Geom_BSplineCurve) &curve) {
  // The later steps change degree, knots and poles in place, so they work on a copy and the input
  // curve keeps its shape and parameters.
  Handle(Geom_BSplineCurve) c = Handle(Geom_BSplineCurve)::DownCast(nk::unperiodic(curve)->Copy());
  TColStd_Array1OfReal knots(1, c->NbKnots());
  c->Knots(knots);
  // The knots are mapped linearly and the poles stay, so the shape is unchanged: knots 2, 3, 6
  // become 0, 0.25, 1.
  BSplCLib::Reparametrize(0.0, 1.0, knots);
  c->SetKnots(knots);
  return c;
}

// Gives two curves on [0, 1] the same degree and knots.
void makeCompatible(const Handle(Geom_BSplineCurve) &a, const Handle(Geom_BSplineCurve) &b) {
  // Degrees are raised before the knots are merged, because raising a degree also raises the
  // multiplicity of every knot; merging first would leave the multiplicities unequal again. Both
  // curves are changed in place through their handles.
  const int degree = std::max(a->Degree(), b->Degree());
  a->IncreaseDegree(degree);
  b->IncreaseDegree(degree);
  // The first pass gives the second curve the knots of the first, the second pass does the
  // reverse. With inner knots 0.5 and 0.25, both curves end up with 0.25 and 0.5.
  for (int pass = 0; pass < 2; ++pass) {
    const Handle(Geom_BSplineCurve) &from = pass == 0 ? a : b;
    const Handle(Geom_BSplineCurve) &to = pass == 0 ? b : a;
    TColStd_Array1OfReal knots(1, from->NbKnots());
    TColStd_Array1OfInteger mults(1, from->NbKnots());
    from->Knots(knots);
    from->Multiplicities(mults);
    // The last argument makes the given multiplicities targets rather than amounts to add, so a
    // knot both curves share, such as the ends 0 and 1, isn't repeated beyond its limit.
    to->InsertKnots(knots, mults, Precision::PConfusion(), false);
  }
}

// The surface as a B-spline.
Handle(Geom_BSplineSurface) toBSpline(const Handle(Geom_Surface) &surface) {
  // The conversion needs a surface bounded in both directions; an unlimited one, such as an
  // extrusion, has to be trimmed first.
  return GeomConvert::SurfaceToBSplineSurface(surface);
}

double distance(const gp_Pnt &a, const gp_Pnt &b) { return a.Distance(b); }

// Turns the surface (exchange of u and v, reversal of either) so that its corners (u0, v0),
// (u1, v0) and (u0, v1) come nearest to the wanted ones.
Handle(Geom_BSplineSurface) orientCorners(const Handle(Geom_BSplineSurface) &surface, const gp_Pnt &p00,
                                          const gp_Pnt &p10, const gp_Pnt &p01) {
  Handle(Geom_BSplineSurface) best;
  double bestMiss = Precision::Infinite();
  // The three bits of the variant cover all eight ways to lay u and v on a four-sided patch.
  // Variant 5, for example, exchanges u and v and then reverses the new v. Each trial starts from
  // a fresh copy, so the changes don't pile up.
  for (int variant = 0; variant < 8; ++variant) {
    Handle(Geom_BSplineSurface) s = Handle(Geom_BSplineSurface)::DownCast(surface->Copy());
    if (variant & 1) s->ExchangeUV();
    if (variant & 2) s->UReverse();
    if (variant & 4) s->VReverse();
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    s->Bounds(u0, u1, v0, v1);
    // Three corners are enough: once they are placed, the fourth can only be in the remaining
    // position. The misses are summed, not tested against a tolerance, so the nearest variant is
    // returned even when none fits exactly.
    const double miss =
        distance(s->Value(u0, v0), p00) + distance(s->Value(u1, v0), p10) + distance(s->Value(u0, v1), p01);
    // The strict comparison lets the lowest variant win a tie, so an already well-placed surface
    // is returned unturned.
    if (miss < bestMiss) {
      bestMiss = miss;
      best = s;
    }
  }
  return best;
}

gp_Pnt startOf(const Handle(Geom_BSplineCurve) &c) { return c->Value(c->FirstParameter()); }
gp_Pnt endOf(const Handle(Geom_BSplineCurve) &c) { return c->Value(c->LastParameter()); }

// Moves a clamped curve's end pole (first or last) onto the point.
void moveEnd(const Handle(Geom_BSplineCurve) &c, bool first, const gp_Pnt &p) {
  // Kernel knots and poles count from 1. The knot index refers to distinct knots, so the
  // multiplicity of the end knot tells whether the curve starts or ends on its pole.
  const int knot = first ? 1 : c->NbKnots();
  if (c->Multiplicity(knot) != c->Degree() + 1) return;   // not clamped: its end is no pole
  c->SetPole(first ? 1 : c->NbPoles(), p);
}

}  // namespace

// Each pole takes four doubles: x, y, z and weight. The coordinates are used as they are, not
// divided by the weight, unlike in U_makcu3.
int U_curspu(NkCurve *curve, int poleCount, const double *poles, int knotCount, const double *knots) {
  if (curve == nullptr || poles == nullptr || knots == nullptr || poleCount < 2) return NK_BAD_ARGS;
  return nk::guarded([&] {
    std::vector<gp_Pnt> p(static_cast<size_t>(poleCount));
    std::vector<double> w(static_cast<size_t>(poleCount));
    for (int i = 0; i < poleCount; ++i) {
      p[i] = gp_Pnt(poles[4 * i], poles[4 * i + 1], poles[4 * i + 2]);
      w[i] = poles[4 * i + 3];
    }
    Handle(Geom_BSplineCurve) c;
    // The degree isn't passed in but follows from the counts: 8 knots and 4 poles give 8 - 4 - 1 =
    // 3. A count that gives a degree out of range is refused by buildCurve.
    const int code = buildCurve(p, w, knots, knotCount, knotCount - poleCount - 1, &c);
    // The result is stored only on success, so a failed call leaves the curve's earlier geometry
    // in place.
    if (code == NK_OK) curve->geom = c;
    return code;
  });
}

// The first argument is the index of the last pole, not the count: a value of 3 means 4 poles, and
// with degree 3 the knot array must hold 3 + 3 + 2 = 8 values.
int U_makcu2(int lastPole, const NkPoint *poles, int degree, const double *knots, NkCurve *curve) {
  if (curve == nullptr || poles == nullptr || knots == nullptr || lastPole < 1) return NK_BAD_ARGS;
  return nk::guarded([&] {
    std::vector<gp_Pnt> p;
    for (int i = 0; i <= lastPole; ++i) p.push_back(pnt(poles[i]));
    Handle(Geom_BSplineCurve) c;
    const int code = buildCurve(p, {}, knots, lastPole + degree + 2, degree, &c);
    if (code == NK_OK) curve->geom = c;
    return code;
  });
}

int U_makcu3(int lastPole, const double *xw, const double *yw, const double *zw, const double *w, int degree,
             const double *knots, NkCurve *curve) {
  if (curve == nullptr || xw == nullptr || yw == nullptr || zw == nullptr || w == nullptr || knots == nullptr ||
      lastPole < 1)
    return NK_BAD_ARGS;
  return nk::guarded([&] {
    std::vector<gp_Pnt> p;
    std::vector<double> weights;
    for (int i = 0; i <= lastPole; ++i) {
      // The weight is tested before the division below, which would otherwise give infinite or
      // undefined coordinates.
      if (!std::isfinite(w[i]) || w[i] <= 0.0) return int(NK_BAD_ARGS);
      // The input coordinates are already multiplied by the weight, while the kernel takes plain
      // poles and separate weights: 6 with weight 2 becomes 3.
      p.emplace_back(xw[i] / w[i], yw[i] / w[i], zw[i] / w[i]);
      weights.push_back(w[i]);
    }
    Handle(Geom_BSplineCurve) c;
    const int code = buildCurve(p, weights, knots, lastPole + degree + 2, degree, &c);
    if (code == NK_OK) curve->geom = c;
    return code;
  });
}

int N_igs106(int lastPoint, const NkPoint *points, NkCurve *curve) {
  if (curve == nullptr || points == nullptr || lastPoint < 1) return NK_BAD_ARGS;
  return nk::guarded([&] {
    std::vector<gp_Pnt> p;
    // The first and last parameters are doubled to clamp the degree 1 curve, so it passes through
    // every point, point i at parameter i. Three points give the knots 0,0,1,2,2, which is 3 + 1 +
    // 1 = 5 values.
    std::vector<double> knots{0.0};
    for (int i = 0; i <= lastPoint; ++i) {
      p.push_back(pnt(points[i]));
      knots.push_back(i);
    }
    knots.push_back(lastPoint);
    Handle(Geom_BSplineCurve) c;
    const int code = buildCurve(p, {}, knots.data(), static_cast<int>(knots.size()), 1, &c);
    if (code == NK_OK) curve->geom = c;
    return code;
  });
}

int N_igs126(int lastPole, int degree, const double *knots, const double *weights, const NkPoint *poles, double t0,
             double t1, NkCurve *curve) {
  if (curve == nullptr || knots == nullptr || poles == nullptr || lastPole < 1) return NK_BAD_ARGS;
  return nk::guarded([&] {
    std::vector<gp_Pnt> p;
    std::vector<double> w;
    for (int i = 0; i <= lastPole; ++i) {
      p.push_back(pnt(poles[i]));
      // Without weights the list stays empty, which buildCurve takes as all ones.
      if (weights != nullptr) w.push_back(weights[i]);
    }
    Handle(Geom_BSplineCurve) c;
    int code = buildCurve(p, w, knots, lastPole + degree + 2, degree, &c);
    // The range is cut on the local curve before it is handed over, so a bad range also leaves the
    // output untouched.
    if (code == NK_OK) code = keepRange(t0, t1, &c);
    if (code == NK_OK) curve->geom = c;
    return code;
  });
}

int N_igs128(int lastU, int lastV, int degreeU, int degreeV, const double *uKnots, const double *vKnots,
             const double *weights, const NkPoint *poles, double u0, double u1, double v0, double v1,
             NkSurface *surface) {
  // The last indices must reach the degrees, which guarantees at least degree + 1 poles in each
  // direction before the knot counts are derived from them.
  if (surface == nullptr || uKnots == nullptr || vKnots == nullptr || poles == nullptr || lastU < 1 || lastV < 1 ||
      degreeU < 1 || degreeV < 1 || degreeU > kMaxDegree || degreeV > kMaxDegree || lastU < degreeU ||
      lastV < degreeV)
    return NK_BAD_ARGS;
  return nk::guarded([&] {
    TColStd_Array1OfReal uk, vk;
    TColStd_Array1OfInteger um, vm;
    if (!nk::knotArrays(uKnots, lastU + degreeU + 2, &uk, &um) ||
        !nk::knotArrays(vKnots, lastV + degreeV + 2, &vk, &vm))
      return int(NK_BAD_ARGS);
    TColgp_Array2OfPnt p(1, lastU + 1, 1, lastV + 1);
    TColStd_Array2OfReal w(1, lastU + 1, 1, lastV + 1);
    bool rational = false;
    for (int j = 0; j <= lastV; ++j) {
      for (int i = 0; i <= lastU; ++i) {
        // The poles and weights are stored with u running fastest: with 4 poles in u, the pole at
        // i = 1, j = 2 is entry 1 + 4 * 2 = 9.
        const int k = i + (lastU + 1) * j;
        const double wk = weights == nullptr ? 1.0 : weights[k];
        if (!finitePoint(poles[k]) || !std::isfinite(wk) || wk <= 0.0) return int(NK_BAD_ARGS);
        if (wk != 1.0) rational = true;
        p.SetValue(i + 1, j + 1, pnt(poles[k]));
        w.SetValue(i + 1, j + 1, wk);
      }
    }
    Handle(Geom_BSplineSurface) s = rational ? new Geom_BSplineSurface(p, w, uk, vk, um, vm, degreeU, degreeV)
                                             : new Geom_BSplineSurface(p, uk, vk, um, vm, degreeU, degreeV);
    double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    s->Bounds(a0, a1, b0, b1);
    const double su = kRangeSlack * std::max(1.0, a1 - a0), sv = kRangeSlack * std::max(1.0, b1 - b0);
    // The negated comparisons also refuse a limit that isn't a number, for which every comparison
    // is false.
    if (!(u0 < u1) || !(v0 < v1) || u0 < a0 - su || u1 > a1 + su || v0 < b0 - sv || v1 > b1 + sv)
      return int(NK_BAD_ARGS);
    // As in keepRange, the surface is cut only if one of the four limits lies inside the bounds by
    // more than the slack; the clamping keeps rounding from asking for more than the surface has.
    if (u0 > a0 + su || u1 < a1 - su || v0 > b0 + sv || v1 < b1 - sv)
      s->Segment(std::max(u0, a0), std::min(u1, a1), std::max(v0, b0), std::min(v1, b1));
    surface->geom = s;
    return int(NK_OK);
  });
}

int N_igs118(const NkCurve *a, const NkCurve *b, NkSurface *surface) {
  if (a == nullptr || b == nullptr || surface == nullptr) return NK_BAD_ARGS;
  if (a->geom.IsNull() || b->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    // Both curves are brought to [0, 1], so the rulings join points at equal shares of the
    // parameter ranges, not at equal arc lengths.
    Handle(Geom_BSplineCurve) ca = unitCopy(a->geom), cb = unitCopy(b->geom);
    makeCompatible(ca, cb);
    // Knots that nearly coincide can still merge differently in the two curves; without equal
    // counts the poles can't be paired row by row.
    if (ca->NbPoles() != cb->NbPoles() || ca->NbKnots() != cb->NbKnots()) return int(NK_NOT_DONE);
    const int n = ca->NbPoles();
    TColgp_Array2OfPnt p(1, n, 1, 2);
    TColStd_Array2OfReal w(1, n, 1, 2);
    bool rational = false;
    for (int i = 1; i <= n; ++i) {
      p.SetValue(i, 1, ca->Pole(i));
      p.SetValue(i, 2, cb->Pole(i));
      w.SetValue(i, 1, ca->Weight(i));
      w.SetValue(i, 2, cb->Weight(i));
      // A weight other than 1 on either curve makes the whole surface rational; a non-rational
      // curve reports 1 for each pole.
      rational = rational || ca->Weight(i) != 1.0 || cb->Weight(i) != 1.0;
    }
    TColStd_Array1OfReal uk(1, ca->NbKnots()), vk(1, 2);
    TColStd_Array1OfInteger um(1, ca->NbKnots()), vm(1, 2);
    ca->Knots(uk);
    ca->Multiplicities(um);
    vk.SetValue(1, 0.0);
    vk.SetValue(2, 1.0);
    // Multiplicity 2 at both ends clamps the degree 1 direction, so the surface starts on the
    // first curve at v = 0 and ends on the second at v = 1.
    vm.Init(2);
    const int degree = ca->Degree();
    surface->geom = rational ? new Geom_BSplineSurface(p, w, uk, vk, um, vm, degree, 1)
                             : new Geom_BSplineSurface(p, uk, vk, um, vm, degree, 1);
    return int(NK_OK);
  });
}

int N_igs120(NkPoint axisStart, NkPoint axisEnd, const NkCurve *profile, double startAngle, double endAngle,
             NkSurface *surface) {
  if (profile == nullptr || surface == nullptr || !finitePoint(axisStart) || !finitePoint(axisEnd) ||
      !std::isfinite(startAngle) || !std::isfinite(endAngle))
    return NK_BAD_ARGS;
  if (profile->geom.IsNull()) return NK_INVALID;
  const double sweep = endAngle - startAngle;
  const double fullTurn = 2.0 * std::numbers::pi;
  // Angles are in radians. The end must exceed the start, and the sweep may pass a full turn only
  // by the angular tolerance.
  if (!(sweep > Precision::Angular()) || sweep > fullTurn + Precision::Angular()) return NK_BAD_ARGS;
  const gp_Vec axis(pnt(axisStart), pnt(axisEnd));
  // A direction can't be made from a vector of no length, so coinciding axis points are refused
  // before gp_Dir is built.
  if (axis.Magnitude() <= Precision::Confusion()) return NK_BAD_ARGS;
  return nk::guarded([&] {
    Handle(Geom_SurfaceOfRevolution) turned =
        new Geom_SurfaceOfRevolution(nk::unperiodic(profile->geom), gp_Ax1(pnt(axisStart), gp_Dir(axis)));
    Handle(Geom_Surface) kept = turned;
    // A full turn starting at 0 is the whole surface and needs no trimming. A full turn from
    // another angle is still trimmed, so that its seam lies at the start angle: from pi the range
    // is pi to 3 pi.
    if (std::fabs(sweep - fullTurn) > Precision::Angular() || startAngle != 0.0)
      kept = new Geom_RectangularTrimmedSurface(turned, startAngle, startAngle + std::min(sweep, fullTurn), true);
    Handle(Geom_BSplineSurface) s = toBSpline(kept);
    if (s.IsNull()) return int(NK_NOT_DONE);
    surface->geom = s;
    return int(NK_OK);
  });
}

int N_igs122(const NkCurve *directrix, NkPoint end, NkSurface *surface) {
  if (directrix == nullptr || surface == nullptr || !finitePoint(end)) return NK_BAD_ARGS;
  if (directrix->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    const Handle(Geom_BSplineCurve) c = nk::unperiodic(directrix->geom);
    // The sweep vector runs from the directrix's start to the given point, so that point is where
    // the start of the directrix ends up.
    const gp_Vec along(startOf(c), pnt(end));
    const double length = along.Magnitude();
    if (length <= Precision::Confusion()) return int(NK_BAD_ARGS);
    Handle(Geom_SurfaceOfLinearExtrusion) swept = new Geom_SurfaceOfLinearExtrusion(c, gp_Dir(along));
    // The extrusion is endless along v, so it is limited before conversion. Its direction has unit
    // length, which makes v a true distance: a vector (0, 0, 5) gives the range 0 to 5. The last
    // argument selects v for trimming.
    Handle(Geom_Surface) kept = new Geom_RectangularTrimmedSurface(swept, 0.0, length, false);
    Handle(Geom_BSplineSurface) s = toBSpline(kept);
    if (s.IsNull()) return int(NK_NOT_DONE);
    surface->geom = s;
    return int(NK_OK);
  });
}

// The corners are ordered (u0, v0), (u1, v0), (u0, v1), (u1, v1), row by row and not round the
// boundary; swapping the last two would twist the surface.
int N_cmsbil(const NkPoint corners[4], NkSurface *surface) {
  if (corners == nullptr || surface == nullptr) return NK_BAD_ARGS;
  for (int i = 0; i < 4; ++i)
    if (!finitePoint(corners[i])) return NK_BAD_ARGS;
  return nk::guarded([&] {
    TColgp_Array2OfPnt p(1, 2, 1, 2);
    p.SetValue(1, 1, pnt(corners[0]));
    p.SetValue(2, 1, pnt(corners[1]));
    p.SetValue(1, 2, pnt(corners[2]));
    p.SetValue(2, 2, pnt(corners[3]));
    TColStd_Array1OfReal k(1, 2);
    TColStd_Array1OfInteger m(1, 2);
    k.SetValue(1, 0.0);
    k.SetValue(2, 1.0);
    m.Init(2);
    // With degree 1 and two poles in each direction, both directions share the same clamped knots
    // 0 and 1.
    surface->geom = new Geom_BSplineSurface(p, k, k, m, m, 1, 1);
    return int(NK_OK);
  });
}

// The first two curves run along u, at the start and the end of v; the other two run along v, at
// the start and the end of u. Opposite sides must point the same way, or their ends won't meet at
// the corners paired below.
int N_ascblc(const NkCurve *u0, const NkCurve *u1, const NkCurve *v0, const NkCurve *v1, NkSurface *surface) {
  if (u0 == nullptr || u1 == nullptr || v0 == nullptr || v1 == nullptr || surface == nullptr) return NK_BAD_ARGS;
  if (u0->geom.IsNull() || u1->geom.IsNull() || v0->geom.IsNull() || v1->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    Handle(Geom_BSplineCurve) a = unitCopy(u0->geom), n = unitCopy(u1->geom);
    Handle(Geom_BSplineCurve) w = unitCopy(v0->geom), e = unitCopy(v1->geom);
    // The corners where the sides meet, each the mean of its two side ends.
    struct Corner {
      gp_Pnt p, q;
    };
    // The corners are listed in the same order as in N_cmsbil, each with the end of a u side and
    // the end of a v side.
    const std::array<Corner, 4> meet{{{startOf(a), startOf(w)}, {endOf(a), startOf(e)},
                                      {startOf(n), endOf(w)}, {endOf(n), endOf(e)}}};
    // The size is the largest distance from the first corner to another one, which sets the scale
    // for the permitted gap.
    double size = 0.0;
    for (const Corner &c : meet) size = std::max(size, c.p.Distance(meet[0].p));
    std::array<gp_Pnt, 4> corner;
    for (size_t i = 0; i < 4; ++i) {
      // The size counts as at least 1, so small patches keep a gap of 1e-4, while a size of 50
      // allows 0.005.
      if (meet[i].p.Distance(meet[i].q) > kCornerGapShare * std::max(1.0, size)) return int(NK_BAD_ARGS);
      corner[i] = gp_Pnt((meet[i].p.XYZ() + meet[i].q.XYZ()) / 2.0);
    }
    // Both sides at a corner get the same end pole, because the filling needs curves that meet
    // within the kernel's own, much finer tolerance. It must happen before the sides are reversed,
    // while first and last still match the corner table.
    moveEnd(a, true, corner[0]);
    moveEnd(w, true, corner[0]);
    moveEnd(a, false, corner[1]);
    moveEnd(e, true, corner[1]);
    moveEnd(n, true, corner[2]);
    moveEnd(w, false, corner[2]);
    moveEnd(n, false, corner[3]);
    moveEnd(e, false, corner[3]);
    // The Coons filling wants four poles a side at least: cubic sides (raising a degree keeps the
    // curve).
    for (const Handle(Geom_BSplineCurve) &side : {a, n, w, e})
      if (side->Degree() < kCoonsDegree) side->IncreaseDegree(kCoonsDegree);
    // Round the boundary: a, then e, then n and w backwards.
    Handle(Geom_BSplineCurve) nBack = Handle(Geom_BSplineCurve)::DownCast(n->Reversed());
    // Two sides are reversed so that each curve starts where the one before it ends and the four
    // form a closed loop.
    Handle(Geom_BSplineCurve) wBack = Handle(Geom_BSplineCurve)::DownCast(w->Reversed());
    GeomFill_BSplineCurves fill(a, e, nBack, wBack, GeomFill_CoonsStyle);
    Handle(Geom_BSplineSurface) s = fill.Surface();
    if (s.IsNull()) return int(NK_NOT_DONE);
    // The filling chooses its own u and v along the loop, so the result is turned until its
    // corners match the sides as they were passed in.
    surface->geom = orientCorners(s, corner[0], corner[1], corner[2]);
    return int(NK_OK);
  });
}

int N_fitgcd(const NkPoint *points, int lastPoint, int degree, NkPoint startTangent, NkPoint endTangent,
             NkCurve *curve) {
  if (points == nullptr || curve == nullptr || lastPoint < 1 || degree < 1 || degree > kMaxDegree ||
      !finitePoint(startTangent) || !finitePoint(endTangent))
    return NK_BAD_ARGS;
  for (int i = 0; i <= lastPoint; ++i)
    if (!finitePoint(points[i])) return NK_BAD_ARGS;
  // A degree 1 curve is a polyline, fixed by its points alone, so the tangents are not used.
  if (degree == 1) return N_igs106(lastPoint, points, curve);
  return nk::guarded([&] {
    Handle(TColgp_HArray1OfPnt) p = new TColgp_HArray1OfPnt(1, lastPoint + 1);
    for (int i = 0; i <= lastPoint; ++i) p->SetValue(i + 1, pnt(points[i]));
    // The curve is not periodic, and the tolerance is the least distance the kernel accepts
    // between neighbouring points.
    GeomAPI_Interpolate fit(p, false, Precision::Confusion());
    const gp_Vec t0(startTangent.x, startTangent.y, startTangent.z);
    const gp_Vec t1(endTangent.x, endTangent.y, endTangent.z);
    // A tangent of practically no length means that this end is left free.
    const bool hasStart = t0.Magnitude() > Precision::Confusion(), hasEnd = t1.Magnitude() > Precision::Confusion();
    if (hasStart && hasEnd) {
      // The last argument lets the kernel scale the tangents to its own parameters, so the
      // direction counts and not the length passed in.
      fit.Load(t0, t1, true);
    } else if (hasStart || hasEnd) {
      // With a tangent at one end only, the kernel takes one vector per point and a flag telling
      // which vectors hold. The inner flags stay false, so the zero vectors there are ignored.
      TColgp_Array1OfVec tangents(1, lastPoint + 1);
      Handle(TColStd_HArray1OfBoolean) given = new TColStd_HArray1OfBoolean(1, lastPoint + 1, false);
      tangents.Init(gp_Vec());
      tangents.SetValue(1, t0);
      tangents.SetValue(lastPoint + 1, t1);
      given->SetValue(1, hasStart);
      given->SetValue(lastPoint + 1, hasEnd);
      fit.Load(tangents, given, true);
    }
    fit.Perform();
    if (!fit.IsDone()) return int(NK_NOT_DONE);
    Handle(Geom_BSplineCurve) c = fit.Curve();
    // The interpolation picks its own degree, at most 3. A higher requested degree is reached by
    // raising, which keeps the shape; a lower one isn't forced, so asking for 2 may return a
    // cubic.
    if (c->Degree() < degree) c->IncreaseDegree(degree);
    curve->geom = c;
    return int(NK_OK);
  });
}
