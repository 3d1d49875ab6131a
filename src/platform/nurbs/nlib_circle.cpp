// Recognition of circles and arcs among kernel curves.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include "platform/nurbs/nlib_records.h"

namespace {

// Samples a knot span; enough that a chord of a polyline shows its sagitta at its middle.
constexpr int kSamplesPerSpan = 8;
constexpr int kMinSamples = 64;
constexpr int kMaxSamples = 4096;

NkPoint pointOf(const gp_XYZ &p) { return NkPoint{p.X(), p.Y(), p.Z()}; }

// Points of the curve at the starts and inner points of its knot spans, and its end.
std::vector<gp_Pnt> samples(const Handle(Geom_BSplineCurve) &c) {
  const double t0 = c->FirstParameter(), t1 = c->LastParameter();
  std::vector<double> breaks{t0};
  for (int i = 1; i <= c->NbKnots(); ++i) {
    const double k = c->Knot(i);
    if (k > breaks.back() && k < t1) breaks.push_back(k);
  }
  breaks.push_back(t1);
  const int spans = static_cast<int>(breaks.size()) - 1;
  const int perSpan =
      std::clamp(std::max(kSamplesPerSpan, kMinSamples / std::max(spans, 1)), 2, std::max(2, kMaxSamples / spans));
  std::vector<gp_Pnt> points;
  for (int s = 0; s < spans; ++s)
    for (int k = 0; k < perSpan; ++k) points.push_back(c->Value(breaks[s] + (breaks[s + 1] - breaks[s]) * k / perSpan));
  points.push_back(c->Value(t1));
  return points;
}

// Centre of the circle through three points; false when they are (nearly) on one line.
bool centreOf(const gp_Pnt &a, const gp_Pnt &b, const gp_Pnt &c, gp_Pnt *centre, gp_Vec *normal) {
  const gp_Vec ab(a, b), ac(a, c);
  const gp_Vec n = ab.Crossed(ac);
  const double n2 = n.SquareMagnitude();
  if (n2 <= 1e-24 * ab.SquareMagnitude() * ac.SquareMagnitude() || n2 == 0.0) return false;
  // Circumcentre: a + ((|ac|^2 (n x ab)) + (|ab|^2 (ac x n))) / (2 |n|^2).
  const gp_Vec offset =
      (n.Crossed(ab) * ac.SquareMagnitude() + ac.Crossed(n) * ab.SquareMagnitude()) / (2.0 * n2);
  *centre = a.Translated(offset);
  *normal = n / std::sqrt(n2);
  return true;
}

}  // namespace

int N_curtyp(const NkCurve *curve, double tolerance, int *type, NkCircle *circle) {
  if (curve == nullptr || type == nullptr || circle == nullptr || !std::isfinite(tolerance) || tolerance <= 0.0)
    return NK_BAD_ARGS;
  if (curve->geom.IsNull()) return NK_INVALID;
  return nk::guarded([&] {
    const std::vector<gp_Pnt> pts = samples(curve->geom);
    const size_t n = pts.size();
    const bool closed = pts.front().Distance(pts.back()) <= tolerance;
    const gp_Pnt &a = pts.front();
    const gp_Pnt &b = closed ? pts[n / 3] : pts[n / 2];
    const gp_Pnt &c = closed ? pts[2 * n / 3] : pts.back();
    gp_Pnt centre;
    gp_Vec normal;
    *type = NK_CURVE_OTHER;
    if (!centreOf(a, b, c, &centre, &normal)) return int(NK_OK);
    const double radius = centre.Distance(a);
    if (radius <= tolerance) return int(NK_OK);
    // Every sample on the circle, and the curve turning one way round it.
    double turned = 0.0;
    gp_Vec previous(centre, a);
    for (const gp_Pnt &p : pts) {
      const gp_Vec r(centre, p);
      if (std::fabs(r.Dot(normal)) > tolerance || std::fabs(r.Magnitude() - radius) > tolerance) return int(NK_OK);
      const double step = std::atan2(previous.Crossed(r).Dot(normal), previous.Dot(r));
      if (step < -tolerance / radius) return int(NK_OK);
      turned += step;
      previous = r;
    }
    const double fullTurn = 2.0 * std::numbers::pi;
    const double slack = tolerance / radius;
    if (closed ? std::fabs(turned - fullTurn) > slack : turned >= fullTurn - slack) return int(NK_OK);
    const gp_Vec x = gp_Vec(centre, a).Normalized();
    const gp_Vec y = normal.Crossed(x);
    NkCircle found{};
    found.centre = pointOf(centre.XYZ());
    found.start = pointOf(a.XYZ());
    found.end = pointOf(pts.back().XYZ());
    found.xDir = pointOf(x.XYZ());
    found.yDir = pointOf(y.XYZ());
    found.radius = radius;
    found.sweep = closed ? 360.0 : turned * 180.0 / std::numbers::pi;
    *circle = found;
    *type = NK_CURVE_CIRCLE;
    return int(NK_OK);
  });
}
