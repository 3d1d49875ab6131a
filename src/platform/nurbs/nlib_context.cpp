// Kernel contexts, records, queries, evaluation, boxes and scaling.

#include <algorithm>
#include <atomic>
#include <cmath>

#include <Precision.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include "platform/nurbs/nlib_records.h"

namespace {

std::atomic<long> liveCount{0};

// A parameter counts as inside the range with this slack, relative to the range's size.
constexpr double kRangeSlack = 1e-12;

bool outside(double t, double first, double last) {
  const double slack = kRangeSlack * std::max(1.0, last - first);
  return !(t >= first - slack && t <= last + slack);
}

// Keeps a new record in the context; null without memory.
template <class T>
T *keep(std::vector<std::unique_ptr<T>> *list) {
  try {
    list->push_back(std::make_unique<T>());
    return list->back().get();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

template <class T>
void moveAll(std::vector<std::unique_ptr<T>> *from, std::vector<std::unique_ptr<T>> *to) {
  for (auto &p : *from) to->push_back(std::move(p));
  from->clear();
}

NkPoint pointOf(const gp_XYZ &p) { return NkPoint{p.X(), p.Y(), p.Z()}; }

void widen(NkBox *box, const gp_Pnt &p) {
  box->xmin = std::min(box->xmin, p.X());
  box->xmax = std::max(box->xmax, p.X());
  box->ymin = std::min(box->ymin, p.Y());
  box->ymax = std::max(box->ymax, p.Y());
  box->zmin = std::min(box->zmin, p.Z());
  box->zmax = std::max(box->zmax, p.Z());
}

NkBox emptyBox() {
  const double big = Precision::Infinite();
  return NkBox{big, -big, big, -big, big, -big};
}

gp_Pnt scaled(const gp_Pnt &p, double sx, double sy, double sz) { return gp_Pnt(p.X() * sx, p.Y() * sy, p.Z() * sz); }

bool finiteScale(double sx, double sy, double sz) {
  return std::isfinite(sx) && std::isfinite(sy) && std::isfinite(sz);
}

}  // namespace

NkCounted::NkCounted() { ++liveCount; }
NkCounted::~NkCounted() { --liveCount; }

namespace nk {

double *contextArray(NkContext *context, size_t n) {
  if (context == nullptr) return nullptr;
  try {
    auto array = std::make_unique<NkArray>();
    array->values.assign(std::max<size_t>(n, 1), 0.0);
    context->arrays.push_back(std::move(array));
    return context->arrays.back()->values.data();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

bool splitKnots(const double *flat, int count, std::vector<double> *knots, std::vector<int> *mults) {
  knots->clear();
  mults->clear();
  if (flat == nullptr || count < 2) return false;
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(flat[i])) return false;
    if (!knots->empty() && flat[i] < knots->back()) return false;
    if (!knots->empty() && flat[i] == knots->back()) {
      ++mults->back();
    } else {
      knots->push_back(flat[i]);
      mults->push_back(1);
    }
  }
  return knots->size() >= 2;
}

bool knotArrays(const double *flat, int count, TColStd_Array1OfReal *knots, TColStd_Array1OfInteger *mults) {
  std::vector<double> k;
  std::vector<int> m;
  if (!splitKnots(flat, count, &k, &m)) return false;
  knots->Resize(1, static_cast<int>(k.size()), false);
  mults->Resize(1, static_cast<int>(m.size()), false);
  for (size_t i = 0; i < k.size(); ++i) {
    knots->SetValue(static_cast<int>(i) + 1, k[i]);
    mults->SetValue(static_cast<int>(i) + 1, m[i]);
  }
  return true;
}

Handle(Geom_BSplineCurve) unperiodic(const Handle(Geom_BSplineCurve) &curve) {
  if (!curve->IsPeriodic()) return curve;
  Handle(Geom_BSplineCurve) copy = Handle(Geom_BSplineCurve)::DownCast(curve->Copy());
  const double t0 = copy->FirstParameter(), t1 = copy->LastParameter();
  copy->SetNotPeriodic();
  copy->Segment(t0, t1);   // clamped ends
  return copy;
}

Handle(Geom_BSplineSurface) unperiodic(const Handle(Geom_BSplineSurface) &surface) {
  if (!surface->IsUPeriodic() && !surface->IsVPeriodic()) return surface;
  Handle(Geom_BSplineSurface) copy = Handle(Geom_BSplineSurface)::DownCast(surface->Copy());
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  copy->Bounds(u0, u1, v0, v1);
  if (copy->IsUPeriodic()) copy->SetUNotPeriodic();
  if (copy->IsVPeriodic()) copy->SetVNotPeriodic();
  copy->Segment(u0, u1, v0, v1);   // clamped ends
  return copy;
}

bool finite(const Handle(Geom_BSplineCurve) &curve) {
  for (int i = 1; i <= curve->NbPoles(); ++i) {
    const gp_Pnt p = curve->Pole(i);
    if (!std::isfinite(p.X()) || !std::isfinite(p.Y()) || !std::isfinite(p.Z())) return false;
    if (!std::isfinite(curve->Weight(i)) || curve->Weight(i) <= 0.0) return false;
  }
  return true;
}

bool finite(const Handle(Geom_BSplineSurface) &surface) {
  for (int i = 1; i <= surface->NbUPoles(); ++i) {
    for (int j = 1; j <= surface->NbVPoles(); ++j) {
      const gp_Pnt p = surface->Pole(i, j);
      if (!std::isfinite(p.X()) || !std::isfinite(p.Y()) || !std::isfinite(p.Z())) return false;
      if (!std::isfinite(surface->Weight(i, j)) || surface->Weight(i, j) <= 0.0) return false;
    }
  }
  return true;
}

}  // namespace nk

// ---- Contexts and records ------------------------------------------------------------------------

int N_inurbs(NkContext **out) {
  if (out == nullptr) return NK_BAD_ARGS;
  NkContext *context = new (std::nothrow) NkContext();
  if (context == nullptr) return NK_NO_MEMORY;
  *out = context;
  return NK_OK;
}

int N_enurbs(NkContext **context) {
  if (context == nullptr) return NK_BAD_ARGS;
  delete *context;
  *context = nullptr;
  return NK_OK;
}

int N_mgnurbs(NkContext *source, NkContext *target) {
  if (source == nullptr || target == nullptr) return NK_BAD_ARGS;
  if (source == target) return NK_OK;
  return nk::guarded([&] {
    // Room first, so that either everything moves or nothing does.
    target->curves.reserve(target->curves.size() + source->curves.size());
    target->surfaces.reserve(target->surfaces.size() + source->surfaces.size());
    target->tessellations.reserve(target->tessellations.size() + source->tessellations.size());
    target->arrays.reserve(target->arrays.size() + source->arrays.size());
    moveAll(&source->curves, &target->curves);
    moveAll(&source->surfaces, &target->surfaces);
    moveAll(&source->tessellations, &target->tessellations);
    moveAll(&source->arrays, &target->arrays);
    return NK_OK;
  });
}

int N_ctxcnt(const NkContext *context) {
  if (context == nullptr) return 0;
  return static_cast<int>(context->curves.size() + context->surfaces.size() + context->tessellations.size() +
                          context->arrays.size());
}

long N_livcnt() { return liveCount.load(); }

NkCurve *S_getcus(NkContext *context) { return context == nullptr ? nullptr : keep(&context->curves); }
NkSurface *S_getsus(NkContext *context) { return context == nullptr ? nullptr : keep(&context->surfaces); }

double *S_getr1d(NkContext *context, int last) {
  if (last < 0) return nullptr;
  return nk::contextArray(context, static_cast<size_t>(last) + 1);
}

NkPoint *S_getp1d(NkContext *context, int last) {
  if (last < 0) return nullptr;
  static_assert(sizeof(NkPoint) == 3 * sizeof(double));
  return reinterpret_cast<NkPoint *>(nk::contextArray(context, 3 * (static_cast<size_t>(last) + 1)));
}

void U_inicur(NkCurve *curve) {
  if (curve != nullptr) curve->geom.Nullify();
}
void U_inisur(NkSurface *surface) {
  if (surface != nullptr) surface->geom.Nullify();
}
void U_kilcur(NkCurve *curve) { U_inicur(curve); }
void U_kilsur(NkSurface *surface) { U_inisur(surface); }

int U_curcop(const NkCurve *source, NkCurve *target, NkContext *context) {
  if (source == nullptr || target == nullptr || context == nullptr) return NK_BAD_ARGS;
  if (source->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    target->geom = Handle(Geom_BSplineCurve)::DownCast(source->geom->Copy());
    return NK_OK;
  });
}

int U_surcop(const NkSurface *source, NkSurface *target, NkContext *context) {
  if (source == nullptr || target == nullptr || context == nullptr) return NK_BAD_ARGS;
  if (source->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    target->geom = Handle(Geom_BSplineSurface)::DownCast(source->geom->Copy());
    return NK_OK;
  });
}

int E_curdef(const NkCurve *curve, const char *caller) {
  (void)caller;
  if (curve == nullptr || curve->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] { return nk::finite(curve->geom) ? NK_OK : NK_INVALID; });
}

int E_surdef(const NkSurface *surface, const char *caller) {
  (void)caller;
  if (surface == nullptr || surface->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] { return nk::finite(surface->geom) ? NK_OK : NK_INVALID; });
}

// ---- Queries -------------------------------------------------------------------------------------

int U_curdeg(const NkCurve *curve, int *degree) {
  if (curve == nullptr || degree == nullptr) return NK_BAD_ARGS;
  if (curve->geom.IsNull()) return NK_INVALID;
  *degree = curve->geom->Degree();
  return NK_OK;
}

int U_curind(const NkCurve *curve, int *lastPole) {
  if (curve == nullptr || lastPole == nullptr) return NK_BAD_ARGS;
  if (curve->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    *lastPole = nk::unperiodic(curve->geom)->NbPoles() - 1;
    return NK_OK;
  });
}

int U_curknt(const NkCurve *curve, NkContext *context, int *lastKnot, double **knots) {
  if (curve == nullptr || context == nullptr || lastKnot == nullptr || knots == nullptr) return NK_BAD_ARGS;
  if (curve->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    const Handle(Geom_BSplineCurve) c = nk::unperiodic(curve->geom);
    const TColStd_Array1OfReal &flat = c->KnotSequence();
    double *out = nk::contextArray(context, static_cast<size_t>(flat.Length()));
    if (out == nullptr) return NK_NO_MEMORY;
    for (int i = flat.Lower(); i <= flat.Upper(); ++i) out[i - flat.Lower()] = flat(i);
    *lastKnot = flat.Length() - 1;
    *knots = out;
    return NK_OK;
  });
}

int U_curpwu(const NkCurve *curve, NkContext *context, int *lastPole, double **poles) {
  if (curve == nullptr || context == nullptr || lastPole == nullptr || poles == nullptr) return NK_BAD_ARGS;
  if (curve->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    const Handle(Geom_BSplineCurve) c = nk::unperiodic(curve->geom);
    const int n = c->NbPoles();
    double *out = nk::contextArray(context, 4 * static_cast<size_t>(n));
    if (out == nullptr) return NK_NO_MEMORY;
    for (int i = 1; i <= n; ++i) {
      const gp_Pnt p = c->Pole(i);
      double *q = out + 4 * (i - 1);
      q[0] = p.X();
      q[1] = p.Y();
      q[2] = p.Z();
      q[3] = c->Weight(i);
    }
    *lastPole = n - 1;
    *poles = out;
    return NK_OK;
  });
}

int U_curpar(const NkCurve *curve, double *t0, double *t1) {
  if (curve == nullptr || t0 == nullptr || t1 == nullptr) return NK_BAD_ARGS;
  if (curve->geom.IsNull()) return NK_INVALID;
  *t0 = curve->geom->FirstParameter();
  *t1 = curve->geom->LastParameter();
  return NK_OK;
}

int U_surdeg(const NkSurface *surface, int *degreeU, int *degreeV) {
  if (surface == nullptr || degreeU == nullptr || degreeV == nullptr) return NK_BAD_ARGS;
  if (surface->geom.IsNull()) return NK_INVALID;
  *degreeU = surface->geom->UDegree();
  *degreeV = surface->geom->VDegree();
  return NK_OK;
}

int U_surknt(const NkSurface *surface, NkContext *context, int *lastU, double **uKnots, int *lastV,
             double **vKnots) {
  if (surface == nullptr || context == nullptr || lastU == nullptr || uKnots == nullptr || lastV == nullptr ||
      vKnots == nullptr)
    return NK_BAD_ARGS;
  if (surface->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    const Handle(Geom_BSplineSurface) s = nk::unperiodic(surface->geom);
    const TColStd_Array1OfReal &u = s->UKnotSequence();
    const TColStd_Array1OfReal &v = s->VKnotSequence();
    double *uOut = nk::contextArray(context, static_cast<size_t>(u.Length()));
    double *vOut = nk::contextArray(context, static_cast<size_t>(v.Length()));
    if (uOut == nullptr || vOut == nullptr) return NK_NO_MEMORY;
    for (int i = u.Lower(); i <= u.Upper(); ++i) uOut[i - u.Lower()] = u(i);
    for (int i = v.Lower(); i <= v.Upper(); ++i) vOut[i - v.Lower()] = v(i);
    *lastU = u.Length() - 1;
    *lastV = v.Length() - 1;
    *uKnots = uOut;
    *vKnots = vOut;
    return NK_OK;
  });
}

int U_surpku(const NkSurface *surface, int *lastPoleU, int *lastPoleV) {
  if (surface == nullptr || lastPoleU == nullptr || lastPoleV == nullptr) return NK_BAD_ARGS;
  if (surface->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    const Handle(Geom_BSplineSurface) s = nk::unperiodic(surface->geom);
    *lastPoleU = s->NbUPoles() - 1;
    *lastPoleV = s->NbVPoles() - 1;
    return NK_OK;
  });
}

int U_surpar(const NkSurface *surface, double *u0, double *u1, double *v0, double *v1) {
  if (surface == nullptr || u0 == nullptr || u1 == nullptr || v0 == nullptr || v1 == nullptr) return NK_BAD_ARGS;
  if (surface->geom.IsNull()) return NK_INVALID;
  surface->geom->Bounds(*u0, *u1, *v0, *v1);
  return NK_OK;
}

int U_iscurc(const NkCurve *curve) {
  if (curve == nullptr || curve->geom.IsNull()) return 0;
  return curve->geom->IsClosed() ? 1 : 0;
}

int U_iscurp(const NkCurve *curve) {
  if (curve == nullptr || curve->geom.IsNull()) return 0;
  return curve->geom->IsPeriodic() ? 1 : 0;
}

int U_issurc(const NkSurface *surface) {
  if (surface == nullptr || surface->geom.IsNull()) return 0;
  return (surface->geom->IsUClosed() ? 1 : 0) | (surface->geom->IsVClosed() ? 2 : 0);
}

int U_issurp(const NkSurface *surface) {
  if (surface == nullptr || surface->geom.IsNull()) return 0;
  return (surface->geom->IsUPeriodic() ? 1 : 0) | (surface->geom->IsVPeriodic() ? 2 : 0);
}

// ---- Evaluation, boxes, scaling ------------------------------------------------------------------

int N_curevn(const NkCurve *curve, double t, int derivatives, NkPoint *out) {
  if (curve == nullptr || out == nullptr || derivatives < 0 || derivatives > 2 || !std::isfinite(t))
    return NK_BAD_ARGS;
  if (curve->geom.IsNull()) return NK_INVALID;
  const Handle(Geom_BSplineCurve) &c = curve->geom;
  if (!c->IsPeriodic() && outside(t, c->FirstParameter(), c->LastParameter())) return NK_OUTSIDE;
  return nk::guarded([&] {
    gp_Pnt p;
    gp_Vec d1, d2;
    if (derivatives == 0) {
      c->D0(t, p);
    } else if (derivatives == 1) {
      c->D1(t, p, d1);
    } else {
      c->D2(t, p, d1, d2);
    }
    out[0] = pointOf(p.XYZ());
    if (derivatives >= 1) out[1] = pointOf(d1.XYZ());
    if (derivatives >= 2) out[2] = pointOf(d2.XYZ());
    return NK_OK;
  });
}

int N_surevn(const NkSurface *surface, double u, double v, int derivatives, NkPoint *out) {
  if (surface == nullptr || out == nullptr || derivatives < 0 || derivatives > 1 || !std::isfinite(u) ||
      !std::isfinite(v))
    return NK_BAD_ARGS;
  if (surface->geom.IsNull()) return NK_INVALID;
  const Handle(Geom_BSplineSurface) &s = surface->geom;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  s->Bounds(u0, u1, v0, v1);
  if ((!s->IsUPeriodic() && outside(u, u0, u1)) || (!s->IsVPeriodic() && outside(v, v0, v1))) return NK_OUTSIDE;
  return nk::guarded([&] {
    gp_Pnt p;
    gp_Vec du, dv;
    if (derivatives == 0) {
      s->D0(u, v, p);
    } else {
      s->D1(u, v, p, du, dv);
    }
    out[0] = pointOf(p.XYZ());
    if (derivatives == 1) {
      out[1] = pointOf(du.XYZ());
      out[2] = pointOf(dv.XYZ());
    }
    return NK_OK;
  });
}

void A_extpoc(const NkPoint *record, double *x, double *y, double *z) {
  if (record == nullptr) return;
  if (x != nullptr) *x = record->x;
  if (y != nullptr) *y = record->y;
  if (z != nullptr) *z = record->z;
}

int N_curbox(const NkCurve *curve, NkBox *box) {
  if (curve == nullptr || box == nullptr) return NK_BAD_ARGS;
  if (curve->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    NkBox b = emptyBox();
    for (int i = 1; i <= curve->geom->NbPoles(); ++i) widen(&b, curve->geom->Pole(i));
    *box = b;
    return NK_OK;
  });
}

int N_surbox(const NkSurface *surface, NkBox *box) {
  if (surface == nullptr || box == nullptr) return NK_BAD_ARGS;
  if (surface->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    NkBox b = emptyBox();
    const Handle(Geom_BSplineSurface) &s = surface->geom;
    for (int i = 1; i <= s->NbUPoles(); ++i)
      for (int j = 1; j <= s->NbVPoles(); ++j) widen(&b, s->Pole(i, j));
    *box = b;
    return NK_OK;
  });
}

void G_boxbre(const NkBox *box, NkPoint *minimum, NkPoint *maximum) {
  if (box == nullptr) return;
  if (minimum != nullptr) *minimum = NkPoint{box->xmin, box->ymin, box->zmin};
  if (maximum != nullptr) *maximum = NkPoint{box->xmax, box->ymax, box->zmax};
}

int N_cursca(NkCurve *curve, double sx, double sy, double sz) {
  if (curve == nullptr || !finiteScale(sx, sy, sz)) return NK_BAD_ARGS;
  if (curve->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    Handle(Geom_BSplineCurve) c = Handle(Geom_BSplineCurve)::DownCast(curve->geom->Copy());
    for (int i = 1; i <= c->NbPoles(); ++i) c->SetPole(i, scaled(c->Pole(i), sx, sy, sz));
    curve->geom = c;
    return NK_OK;
  });
}

int N_sursca(NkSurface *surface, double sx, double sy, double sz) {
  if (surface == nullptr || !finiteScale(sx, sy, sz)) return NK_BAD_ARGS;
  if (surface->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    Handle(Geom_BSplineSurface) s = Handle(Geom_BSplineSurface)::DownCast(surface->geom->Copy());
    for (int i = 1; i <= s->NbUPoles(); ++i)
      for (int j = 1; j <= s->NbVPoles(); ++j) s->SetPole(i, j, scaled(s->Pole(i, j), sx, sy, sz));
    surface->geom = s;
    return NK_OK;
  });
}
