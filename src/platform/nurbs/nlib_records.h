#pragma once
// The kernel's records over Open CASCADE. Only the kernel's own sources include this header.

#include <memory>
#include <new>
#include <vector>

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>

#include "platform/nurbs/nlib.h"

// Every record, array and tessellation counts itself while it lives.
struct NkCounted {
  NkCounted();
  NkCounted(const NkCounted &) = delete;
  NkCounted &operator=(const NkCounted &) = delete;
  ~NkCounted();
};

struct NkCurve : NkCounted {
  Handle(Geom_BSplineCurve) geom;
};

struct NkSurface : NkCounted {
  Handle(Geom_BSplineSurface) geom;
};

struct NkTess : NkCounted {
  std::vector<NkPoint> points;
  std::vector<NkPoint> uv;
  std::vector<int> corners;   // three a triangle
  std::vector<int> ends;      // two a boundary edge
};

struct NkArray : NkCounted {
  std::vector<double> values;
};

struct NkContext : NkCounted {
  std::vector<std::unique_ptr<NkCurve>> curves;
  std::vector<std::unique_ptr<NkSurface>> surfaces;
  std::vector<std::unique_ptr<NkTess>> tessellations;
  std::vector<std::unique_ptr<NkArray>> arrays;
};

namespace nk {

// Runs f (returning a code) and turns whatever the kernel throws into a code.
template <class F>
int guarded(F f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc &) {
    return NK_NO_MEMORY;
  } catch (const Standard_Failure &) {
    return NK_FAILURE;
  } catch (...) {
    return NK_FAILURE;
  }
}

// A new zeroed array of n doubles held by the context; null without memory.
double *contextArray(NkContext *context, size_t n);

// Flat knots to distinct knots and multiplicities. false unless the values are finite and do not
// decrease.
bool splitKnots(const double *flat, int count, std::vector<double> *knots, std::vector<int> *mults);
// A flat knot vector to OCCT arrays (1-based).
bool knotArrays(const double *flat, int count, TColStd_Array1OfReal *knots, TColStd_Array1OfInteger *mults);

// The curve or surface as a non-periodic B-spline (the same handle when it is not periodic).
Handle(Geom_BSplineCurve) unperiodic(const Handle(Geom_BSplineCurve) &curve);
Handle(Geom_BSplineSurface) unperiodic(const Handle(Geom_BSplineSurface) &surface);

// True when every pole and weight is finite.
bool finite(const Handle(Geom_BSplineCurve) &curve);
bool finite(const Handle(Geom_BSplineSurface) &surface);

}  // namespace nk
