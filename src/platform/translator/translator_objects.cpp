// The translator's objects turned into kernel curves and surfaces.

#include <cmath>
#include <new>

#include "platform/translator/translator.h"

namespace {

// The kernel curve of one B-spline in the context.
int makeCurve(const HwNurbsData &data, NkContext *context, NkCurve **out) {
  const size_t poleCount = data.poles.size() / 4;
  if (context == nullptr || out == nullptr || data.degree < 1 || poleCount < 2 || data.poles.size() % 4 != 0 ||
      data.knots.size() != poleCount + static_cast<size_t>(data.degree) + 1)
    return HW_FAILURE;
  NkCurve *curve = S_getcus(context);
  if (curve == nullptr) return HW_FAILURE;
  U_inicur(curve);
  if ((U_curspu(curve, static_cast<int>(poleCount), data.poles.data(), static_cast<int>(data.knots.size()),
                data.knots.data()) &
       0xFFFF) != 0)
    return HW_FAILURE;
  *out = curve;
  return HW_OK;
}

// End points of a B-spline (clamped, so its end poles).
bool endsOf(const HwNurbsData &data, NkPoint *start, NkPoint *end) {
  const size_t n = data.poles.size() / 4;
  if (n < 2) return false;
  *start = {data.poles[0], data.poles[1], data.poles[2]};
  *end = {data.poles[4 * (n - 1)], data.poles[4 * (n - 1) + 1], data.poles[4 * (n - 1) + 2]};
  return true;
}

double distance(const NkPoint &a, const NkPoint &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

}  // namespace

int HwNlibCurve::MakeSingleNurbs(NkContext *context, int, double, NkCurve **out) const {
  if (pieces.size() != 1) return HW_FAILURE;
  return makeCurve(pieces.front(), context, out);
}

int HwNlibCurve::MakeNurbs(NkContext *context, int, double, std::vector<NkCurve *> *out) const {
  if (out == nullptr || pieces.empty()) return HW_FAILURE;
  std::vector<NkCurve *> made;
  try {
    for (const HwNurbsData &piece : pieces) {
      NkCurve *curve = nullptr;
      const int code = makeCurve(piece, context, &curve);
      if (code != HW_OK) return code;
      made.push_back(curve);
    }
    out->insert(out->end(), made.begin(), made.end());
  } catch (const std::bad_alloc &) {
    return HW_FAILURE;
  }
  return HW_OK;
}

int HwNlibSurface::MakeNurbs(NkContext *context, double, NkSurface **out) const {
  const size_t count = static_cast<size_t>(poleCountU) * static_cast<size_t>(poleCountV);
  if (poleCountU < 2 || poleCountV < 2 || degreeU < 1 || degreeV < 1 || poles.size() != 4 * count)
    return HW_NO_NURBS_FORM;
  if (context == nullptr || out == nullptr ||
      knotsU.size() != static_cast<size_t>(poleCountU + degreeU + 1) ||
      knotsV.size() != static_cast<size_t>(poleCountV + degreeV + 1))
    return HW_FAILURE;
  std::vector<NkPoint> points;
  std::vector<double> weights;
  try {
    points.resize(count);
    weights.resize(count);
  } catch (const std::bad_alloc &) {
    return HW_FAILURE;
  }
  for (size_t i = 0; i < count; ++i) {
    points[i] = {poles[4 * i], poles[4 * i + 1], poles[4 * i + 2]};
    weights[i] = poles[4 * i + 3];
  }
  NkSurface *surface = S_getsus(context);
  if (surface == nullptr) return HW_FAILURE;
  U_inisur(surface);
  const double u0 = knotsU[static_cast<size_t>(degreeU)], u1 = knotsU[static_cast<size_t>(poleCountU)];
  const double v0 = knotsV[static_cast<size_t>(degreeV)], v1 = knotsV[static_cast<size_t>(poleCountV)];
  if ((N_igs128(poleCountU - 1, poleCountV - 1, degreeU, degreeV, knotsU.data(), knotsV.data(), weights.data(),
                points.data(), u0, u1, v0, v1, surface) &
       0xFFFF) != 0)
    return HW_FAILURE;
  *out = surface;
  return HW_OK;
}

int HwNlibSurface::CorrectForNurbsParameterization(double *u, double *v) const {
  return u != nullptr && v != nullptr ? HW_OK : HW_FAILURE;
}

bool HwNlibTrimLoop::DoesParameterSpaceLoopLookOkay(double tolerance) const {
  if (parameterCurve == nullptr || parameterCurve->pieces.empty()) return false;
  NkPoint first{}, previous{};
  for (size_t i = 0; i < parameterCurve->pieces.size(); ++i) {
    NkPoint start{}, end{};
    if (!endsOf(parameterCurve->pieces[i], &start, &end)) return false;
    if (i == 0)
      first = start;
    else if (distance(start, previous) > tolerance)
      return false;
    previous = end;
  }
  return distance(first, previous) <= tolerance;
}

bool HwNlibTrimmedSurface::HasParameterSpaceLoops() const {
  for (const auto &loop : loops)
    if (loop != nullptr && loop->parameterCurve != nullptr) return true;
  return false;
}

bool HwNlibTrimmedSurface::HasModelSpaceLoops() const {
  for (const auto &loop : loops)
    if (loop != nullptr && loop->modelCurve != nullptr) return true;
  return false;
}
