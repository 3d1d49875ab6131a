#pragma once
// Kernel surfaces of known shape for the meshing tests and benchmarks, made in a kernel context
// the caller owns: a plane, quarter cylinder, sphere and torus patches (rational), and a wavy
// bicubic with interior knots.

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/nurbs/nlib.h"

namespace testsupport {

struct ArcPoles {
  NkPoint p[3];   // x, y of a unit circular arc from angle 0 (z unused)
  double w[3];
};

// The rational quadratic arc of the unit circle from angle 0 to `sweep` (< pi).
inline ArcPoles unitArc(double sweep) {
  const double h = sweep / 2.0;
  return ArcPoles{{{1, 0, 0}, {1, std::tan(h), 0}, {std::cos(sweep), std::sin(sweep), 0}}, {1, std::cos(h), 1}};
}

inline NkSurface *makeSurface(NkContext *context, int lastU, int lastV, int degreeU, int degreeV,
                              const std::vector<double> &uKnots, const std::vector<double> &vKnots,
                              const std::vector<double> &weights, const std::vector<NkPoint> &poles) {
  NkSurface *s = S_getsus(context);
  if (s == nullptr) return nullptr;
  U_inisur(s);
  const double u0 = uKnots[degreeU], u1 = uKnots[uKnots.size() - 1 - degreeU];
  const double v0 = vKnots[degreeV], v1 = vKnots[vKnots.size() - 1 - degreeV];
  if (N_igs128(lastU, lastV, degreeU, degreeV, uKnots.data(), vKnots.data(), weights.empty() ? nullptr : weights.data(),
               poles.data(), u0, u1, v0, v1, s) != 0)
    return nullptr;
  return s;
}

// Bilinear patch over four coplanar corners (10 x 5 in z = 1).
inline NkSurface *planePatch(NkContext *context) {
  return makeSurface(context, 1, 1, 1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}, {},
                     {{0, 0, 1}, {10, 0, 1}, {0, 5, 1}, {10, 5, 1}});
}

// A surface of revolution about z: the u arc (sweep su) turns the profile arc, given as radius and
// height poles with their weights.
inline NkSurface *revolved(NkContext *context, double su, const NkPoint profile[3], const double profileW[3]) {
  const ArcPoles a = unitArc(su);
  std::vector<NkPoint> poles;
  std::vector<double> weights;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      poles.push_back({profile[j].x * a.p[i].x, profile[j].x * a.p[i].y, profile[j].y});
      weights.push_back(a.w[i] * profileW[j]);
    }
  return makeSurface(context, 2, 2, 2, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, weights, poles);
}

// Quarter cylinder of radius 5 about z, height 10 (rational in u, linear in v).
inline NkSurface *quarterCylinder(NkContext *context) {
  const ArcPoles a = unitArc(std::numbers::pi / 2);
  std::vector<NkPoint> poles;
  std::vector<double> weights;
  for (double z : {0.0, 10.0})
    for (int i = 0; i < 3; ++i) {
      poles.push_back({5 * a.p[i].x, 5 * a.p[i].y, z});
      weights.push_back(a.w[i]);
    }
  return makeSurface(context, 2, 1, 2, 1, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1}, weights, poles);
}

// Sphere of radius 4 about the origin: a quarter turn of the arc from the equator to 60 degrees.
inline NkSurface *spherePatch(NkContext *context) {
  const ArcPoles p = unitArc(std::numbers::pi / 3);
  const NkPoint profile[3] = {{4 * p.p[0].x, 4 * p.p[0].y, 0}, {4 * p.p[1].x, 4 * p.p[1].y, 0},
                              {4 * p.p[2].x, 4 * p.p[2].y, 0}};
  return revolved(context, std::numbers::pi / 2, profile, p.w);
}

// Torus of radii 6 and 2 about z: a third of a turn of the upper outer quarter of its tube.
inline NkSurface *torusPatch(NkContext *context) {
  const ArcPoles p = unitArc(std::numbers::pi / 2);
  const NkPoint profile[3] = {{6 + 2 * p.p[0].x, 2 * p.p[0].y, 0}, {6 + 2 * p.p[1].x, 2 * p.p[1].y, 0},
                              {6 + 2 * p.p[2].x, 2 * p.p[2].y, 0}};
  return revolved(context, 2 * std::numbers::pi / 3, profile, p.w);
}

// Bicubic over [0, 1]^2 with interior knots (a double one in v) and a wavy height.
inline NkSurface *wavyBicubic(NkContext *context) {
  const int n = 6;
  std::vector<NkPoint> poles;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) poles.push_back({2.0 * i, 2.0 * j, ((i + j) % 2 == 0 ? 1.5 : -1.5) + 0.2 * i});
  return makeSurface(context, n - 1, n - 1, 3, 3, {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1},
                     {0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1}, {}, poles);
}

}  // namespace testsupport
