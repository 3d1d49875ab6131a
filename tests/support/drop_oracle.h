#pragma once
// An independent judge of tool drops on a vertical axis: the cutter as the lower envelope of its
// solid (height above the tip of the lowest tool point at each distance from the axis), the
// highest tip at which the tool touches a vertex, a segment or a triangle found by dense search
// with local refinement, and the deepest penetration of triangles into a placed tool. It shares
// no code with the positioning routines.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "core/bs.h"
#include "machining/MTOOL.h"

namespace testsupport {

struct CutterEnvelope {
  int kind = 0;
  double R = 0, c = 0, Rt = 0, Rb = 0, hb = 0, L = 0, Rtop = 0, tanA = 0;

  static CutterEnvelope of(const MillTool &t) {
    CutterEnvelope e;
    e.kind = t.kind;
    e.R = t.radius;
    e.c = t.cornerRadius;
    e.Rb = t.radius;
    e.hb = t.cornerJoinHeight;
    e.L = t.taperHeight;
    e.Rtop = t.topRadius;
    e.tanA = t.taperTan;
    e.Rt = t.kind == MTOOL_TAPER_FLAT ? t.radius : t.cornerJoinRadius;
    return e;
  }

  // Distances a rounding step beyond a radius still reach it.
  static constexpr double kSlack = 1e-12;
  static double disc(double d, double rho) { return d <= rho + kSlack ? 0.0 : kNone; }
  static double ball(double d, double rho) {
    return d <= rho + kSlack ? rho - std::sqrt(std::max(rho * rho - d * d, 0.0)) : kNone;
  }
  static double torus(double d, double rho, double cr) {
    if (d > rho + kSlack) return kNone;
    if (d <= rho - cr) return 0.0;
    const double q = d - (rho - cr);
    return cr - std::sqrt(std::max(cr * cr - q * q, 0.0));
  }
  double flank(double d) const {
    if (!(tanA > 0.0) || d > Rtop + kSlack) return kNone;
    if (d <= Rb) return hb;   // the flank's bottom face
    return hb + (d - Rb) / tanA;
  }

  // Height above the tip of the lowest tool point at distance d from the axis; kNone beyond reach.
  double height(double d) const {
    switch (kind) {
      case 1: return disc(d, R);
      case 2: return ball(d, R);
      case 3: return torus(d, R, c);
      case 5: return std::min(disc(d, Rt), flank(d));
      case 6: return std::min(ball(d, Rt), flank(d));
      case 7: return std::min(torus(d, Rt, c), flank(d));
      default: return kNone;
    }
  }
  double reach() const { return kind >= 5 && kind <= 7 && tanA > 0.0 ? std::max(Rt, Rtop) : R; }

  static constexpr double kNone = std::numeric_limits<double>::infinity();
};

inline constexpr double kNoTip = -std::numeric_limits<double>::infinity();

// Tip height that just touches the point p with the tool on the axis through (qx, qy).
inline double tipAt(const CutterEnvelope &k, double qx, double qy, const Point3 &p) {
  const double h = k.height(std::hypot(p.x - qx, p.y - qy));
  return h == CutterEnvelope::kNone ? kNoTip : p.z - h;
}

inline Point3 lerp3(const Point3 &a, const Point3 &b, double t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// Highest touching tip over the segment A-B: dense samples, then a golden-section refinement
// around each sample that beats its neighbours.
inline double segmentTip(const CutterEnvelope &k, double qx, double qy, const Point3 &A, const Point3 &B,
                         int samples = 4000) {
  auto g = [&](double t) { return tipAt(k, qx, qy, lerp3(A, B, t)); };
  std::vector<double> v(samples + 1);
  double best = kNoTip;
  for (int i = 0; i <= samples; ++i) {
    v[i] = g(static_cast<double>(i) / samples);
    best = std::max(best, v[i]);
  }
  for (int i = 0; i <= samples; ++i) {
    const double left = i > 0 ? v[i - 1] : kNoTip, right = i < samples ? v[i + 1] : kNoTip;
    if (v[i] == kNoTip || v[i] < left || v[i] < right) continue;
    double a = std::max(0.0, (i - 1.0) / samples), b = std::min(1.0, (i + 1.0) / samples);
    const double phi = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int it = 0; it < 200 && b - a > 1e-15; ++it) {
      const double x1 = b - phi * (b - a), x2 = a + phi * (b - a);
      if (g(x1) < g(x2)) a = x1;
      else b = x2;
    }
    best = std::max({best, g(a), g(b)});
  }
  return best;
}

// Highest touching tip over the triangle: its sides, and rays out from the axis across its
// inside (each ray clipped to the triangle in XY and searched as a segment), the ray angle refined
// by golden section around the best samples. Vertical triangles: the sides only.
inline double triangleTip(const CutterEnvelope &k, double qx, double qy, const Point3 t[3], int rays = 72) {
  double best = std::max({segmentTip(k, qx, qy, t[0], t[1], 400), segmentTip(k, qx, qy, t[1], t[2], 400),
                          segmentTip(k, qx, qy, t[2], t[0], 400)});
  const double ux = t[1].x - t[0].x, uy = t[1].y - t[0].y, vx = t[2].x - t[0].x, vy = t[2].y - t[0].y;
  const double det = ux * vy - uy * vx;
  if (std::fabs(det) < 1e-12) return best;
  const double reach = k.reach() + 1e-9;
  // The ray at angle a clipped to the triangle: barycentric coordinates are affine in the distance.
  auto rayTip = [&](double a) {
    const double cx = std::cos(a), cy = std::sin(a);
    double lo = 0.0, hi = reach;
    auto bary = [&](double d, double *u, double *w) {
      const double px = qx + d * cx - t[0].x, py = qy + d * cy - t[0].y;
      *u = (px * vy - py * vx) / det;
      *w = (ux * py - uy * px) / det;
    };
    double u0, w0, u1, w1;
    bary(0.0, &u0, &w0);
    bary(1.0, &u1, &w1);
    const double du = u1 - u0, dw = w1 - w0;
    const double f0[3] = {u0, w0, 1.0 - u0 - w0}, df[3] = {du, dw, -du - dw};
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(df[i]) < 1e-300) {
        if (f0[i] < 0.0) return kNoTip;
        continue;
      }
      const double r = -f0[i] / df[i];
      if (df[i] > 0.0) lo = std::max(lo, r);
      else hi = std::min(hi, r);
    }
    if (!(hi > lo)) return kNoTip;
    auto point = [&](double d) {
      double u, w;
      bary(d, &u, &w);
      const double s = 1.0 - u - w;
      return Point3{qx + d * cx, qy + d * cy, s * t[0].z + u * t[1].z + w * t[2].z};
    };
    return segmentTip(k, qx, qy, point(lo), point(hi), 60);
  };
  const double twoPi = 2.0 * std::acos(-1.0);
  std::vector<double> v(rays);
  for (int i = 0; i < rays; ++i) v[i] = rayTip(twoPi * i / rays);
  for (int i = 0; i < rays; ++i) {
    const double left = v[(i + rays - 1) % rays], right = v[(i + 1) % rays];
    best = std::max(best, v[i]);
    if (v[i] == kNoTip || v[i] < left || v[i] < right) continue;
    double a = twoPi * (i - 1.0) / rays, b = twoPi * (i + 1.0) / rays;
    const double phi = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int it = 0; it < 60 && b - a > 1e-13; ++it) {
      const double x1 = b - phi * (b - a), x2 = a + phi * (b - a);
      if (rayTip(x1) < rayTip(x2)) a = x1;
      else b = x2;
    }
    best = std::max({best, rayTip(a), rayTip(b)});
  }
  return best;
}

// Exact distance from p to the triangle (closest point by regions).
inline double pointTriangleDistance(const Point3 &p, const Point3 &a, const Point3 &b, const Point3 &c) {
  auto sub = [](const Point3 &u, const Point3 &v) { return Point3{u.x - v.x, u.y - v.y, u.z - v.z}; };
  auto dot = [](const Point3 &u, const Point3 &v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
  auto add = [](const Point3 &u, const Point3 &v, double s) { return Point3{u.x + s * v.x, u.y + s * v.y, u.z + s * v.z}; };
  const Point3 ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  Point3 q;
  if (d1 <= 0 && d2 <= 0) {
    q = a;
  } else {
    const Point3 bp = sub(p, b);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    const Point3 cp = sub(p, c);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
    if (d3 >= 0 && d4 <= d3) q = b;
    else if (vc <= 0 && d1 >= 0 && d3 <= 0) q = add(a, ab, d1 / (d1 - d3));
    else if (d6 >= 0 && d5 <= d6) q = c;
    else if (vb <= 0 && d2 >= 0 && d6 <= 0) q = add(a, ac, d2 / (d2 - d6));
    else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) q = add(b, sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    else {
      const double denom = 1.0 / (va + vb + vc);
      q = add(add(a, ab, vb * denom), ac, vc * denom);
    }
  }
  const Point3 d = sub(p, q);
  return std::sqrt(dot(d, d));
}

}  // namespace testsupport
