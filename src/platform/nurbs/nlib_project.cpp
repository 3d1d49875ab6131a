// Point curves and the images of model-space curves in a surface's parameter plane.

#include <Geom2dConvert.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <ShapeConstruct_ProjectCurveOnSurface.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gp_Vec.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec2d.hxx>

#include <algorithm>
#include <cmath>

#include "platform/nurbs/nlib_records.h"

namespace {

// On a flat patch whose parameters map affinely onto it (a bilinear patch over a parallelogram)
// the image of a curve is the curve with its poles mapped into the parameter plane: exact, where a
// general projection only approximates. Null for any other surface.
Handle(Geom2d_BSplineCurve) affineImage(const Handle(Geom_BSplineCurve) &curve, const Handle(Geom_BSplineSurface) &s) {
  if (s->UDegree() != 1 || s->VDegree() != 1 || s->NbUPoles() != 2 || s->NbVPoles() != 2 || s->IsURational() ||
      s->IsVRational())
    return nullptr;
  const gp_Pnt p00 = s->Pole(1, 1), p10 = s->Pole(2, 1), p01 = s->Pole(1, 2), p11 = s->Pole(2, 2);
  const gp_Vec a(p00, p10), b(p00, p01);
  const double aa = a.Dot(a), ab = a.Dot(b), bb = b.Dot(b), det = aa * bb - ab * ab;
  const double size = std::max(aa, bb);
  if (!(det > 1e-18 * size * size) || p11.Distance(p10.Translated(b)) > 1e-12 * std::sqrt(size)) return nullptr;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  s->Bounds(u0, u1, v0, v1);
  Handle(Geom_BSplineCurve) c = Handle(Geom_BSplineCurve)::DownCast(curve->Copy());
  if (c->IsPeriodic()) c->SetNotPeriodic();
  TColgp_Array1OfPnt2d poles(1, c->NbPoles());
  for (int i = 1; i <= c->NbPoles(); ++i) {
    const gp_Vec d(p00, c->Pole(i));
    const double da = d.Dot(a), db = d.Dot(b);
    const double alpha = (da * bb - db * ab) / det, beta = (db * aa - da * ab) / det;
    poles.SetValue(i, gp_Pnt2d(u0 + alpha * (u1 - u0), v0 + beta * (v1 - v0)));
  }
  TColStd_Array1OfReal knots(1, c->NbKnots());
  TColStd_Array1OfInteger mults(1, c->NbKnots());
  c->Knots(knots);
  c->Multiplicities(mults);
  if (c->IsRational()) {
    TColStd_Array1OfReal weights(1, c->NbPoles());
    c->Weights(weights);
    return new Geom2d_BSplineCurve(poles, weights, knots, mults, c->Degree());
  }
  return new Geom2d_BSplineCurve(poles, knots, mults, c->Degree());
}

}  // namespace

int N_curpoi(double x, double y, double z, int dimension, int order, NkCurve *curve) {
  if (curve == nullptr || dimension != 2 || order != 2 || !std::isfinite(x) || !std::isfinite(y) ||
      !std::isfinite(z))
    return NK_BAD_ARGS;
  return nk::guarded([&] {
    TColgp_Array1OfPnt poles(1, 2);
    poles.SetValue(1, gp_Pnt(x, y, z));
    poles.SetValue(2, gp_Pnt(x, y, z));
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0.0);
    knots.SetValue(2, 1.0);
    TColStd_Array1OfInteger mults(1, 2);
    mults.SetValue(1, 2);
    mults.SetValue(2, 2);
    curve->geom = new Geom_BSplineCurve(poles, knots, mults, 1);
    return int(NK_OK);
  });
}

int N_prjcur(const NkCurve *curve, const NkSurface *surface, double tolerance, int reversed, const NkPoint *startNear,
             NkCurve *out) {
  if (curve == nullptr || surface == nullptr || out == nullptr || curve->geom.IsNull() || surface->geom.IsNull() ||
      !(tolerance > 0.0))
    return NK_BAD_ARGS;
  return nk::guarded([&] {
    Handle(Geom2d_BSplineCurve) b = affineImage(curve->geom, surface->geom);
    if (b.IsNull()) {
      Handle(Geom_Curve) c3d = Handle(Geom_Curve)::DownCast(curve->geom->Copy());
      const double first = c3d->FirstParameter(), last = c3d->LastParameter();
      ShapeConstruct_ProjectCurveOnSurface projector;
      projector.Init(new ShapeAnalysis_Surface(surface->geom), tolerance);
      Handle(Geom2d_Curve) c2d;
      if (!projector.Perform(c3d, first, last, c2d) || c2d.IsNull()) return int(NK_INVALID);
      b = Handle(Geom2d_BSplineCurve)::DownCast(c2d);
      if (b.IsNull() || std::fabs(b->FirstParameter() - first) > 1e-12 || std::fabs(b->LastParameter() - last) > 1e-12)
        b = Geom2dConvert::CurveToBSplineCurve(new Geom2d_TrimmedCurve(c2d, first, last));
      if (b.IsNull()) return int(NK_INVALID);
      b = Handle(Geom2d_BSplineCurve)::DownCast(b->Copy());
    }
    if (reversed != 0) b->Reverse();
    if (startNear != nullptr) {
      // A seam lies on both sides of a closed surface: take the side the loop arrives at.
      double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
      surface->geom->Bounds(u0, u1, v0, v1);
      const gp_Pnt2d start = b->StartPoint();
      gp_Vec2d shift(0, 0);
      if (surface->geom->IsUClosed()) {
        const double period = u1 - u0;
        for (double k : {-1.0, 1.0})
          if (std::fabs(start.X() + k * period - startNear->x) < std::fabs(start.X() + shift.X() - startNear->x))
            shift.SetX(k * period);
      }
      if (surface->geom->IsVClosed()) {
        const double period = v1 - v0;
        for (double k : {-1.0, 1.0})
          if (std::fabs(start.Y() + k * period - startNear->y) < std::fabs(start.Y() + shift.Y() - startNear->y))
            shift.SetY(k * period);
      }
      if (shift.Magnitude() > 0) b->Translate(shift);
    }
    TColgp_Array1OfPnt poles(1, b->NbPoles());
    for (int i = 1; i <= b->NbPoles(); ++i) poles.SetValue(i, gp_Pnt(b->Pole(i).X(), b->Pole(i).Y(), 0.0));
    TColStd_Array1OfReal knots(1, b->NbKnots());
    TColStd_Array1OfInteger mults(1, b->NbKnots());
    b->Knots(knots);
    b->Multiplicities(mults);
    if (b->IsRational()) {
      TColStd_Array1OfReal weights(1, b->NbPoles());
      b->Weights(weights);
      out->geom = new Geom_BSplineCurve(poles, weights, knots, mults, b->Degree(), b->IsPeriodic());
    } else {
      out->geom = new Geom_BSplineCurve(poles, knots, mults, b->Degree(), b->IsPeriodic());
    }
    if (out->geom->IsPeriodic()) out->geom->SetNotPeriodic();
    return int(NK_OK);
  });
}
