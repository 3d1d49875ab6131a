// Cutter contact with a straight edge of the part mesh.

#include <cfloat>
#include <cmath>
#include <numbers>

#include "core/status.h"
#include "machining/MTOOL.h"
#include "milling/TPOS.h"
#include "milling/TPOS_cutter.h"

namespace tpos {

namespace {

constexpr double kSearchConverged = 1e-6;   // torus search: heights and radii agreeing this closely
constexpr int kSearchSamples = 1000;        // torus search: samples before the interval is halved
constexpr double kCramerFloor = 1e-6;       // cone contact: 2x2 determinants skipped below this

// Foot of the perpendicular from p on the line A-B, in XY or 3D.
struct Foot {
  Point3 point;
  // Not clamped: a foot beyond A gives a value below 0 and one beyond B a value above 1, which is
  // how callers tell whether it lies on the segment.
  double t;
  double distance;
  double lengthSq;
};

Foot footOnLine(const Point3 &p, const Point3 &A, const Point3 &B, bool xyOnly) {
  const double dx = B.x - A.x, dy = B.y - A.y, dz = xyOnly ? 0.0 : B.z - A.z;
  const double len2 = dx * dx + dy * dy + dz * dz;
  // Without a direction there is nothing to project on, so B comes back with distance 0, which is
  // not the real distance from p. Callers have to look at lengthSq before they use the distance.
  if (len2 < kTinySq) return {B, 0.0, 0.0, 0.0};
  const double t = ((p.x - A.x) * dx + (p.y - A.y) * dy + (xyOnly ? 0.0 : (p.z - A.z) * dz)) / len2;
  const Point3 f{A.x + t * dx, A.y + t * dy, A.z + t * (B.z - A.z)};
  const double ex = p.x - f.x, ey = p.y - f.y, ez = xyOnly ? 0.0 : p.z - f.z;
  return {f, t, std::sqrt(ex * ex + ey * ey + ez * ez), len2};
}

Point3 along(const Point3 &A, const Point3 &B, double t) {
  return {A.x + t * (B.x - A.x), A.y + t * (B.y - A.y), A.z + t * (B.z - A.z)};
}

double xyDist(double qx, double qy, const Point3 &p) { return std::hypot(p.x - qx, p.y - qy); }
double xyDistSq(double qx, double qy, const Point3 &p) {
  return (p.x - qx) * (p.x - qx) + (p.y - qy) * (p.y - qy);
}

Contact withKind(Contact c, int kind) {
  if (c.found) c.kind = kind;
  return c;
}

Contact at(double tip, const Point3 &point, int kind) {
  Contact c;
  c.found = true;
  c.tip = tip;
  c.point = point;
  c.kind = kind;
  return c;
}

// The vertex contact of the higher end point (the second only when strictly higher).
template <typename VertexContact>
Contact higherEnd(const Point3 &A, const Point3 &B, VertexContact vertex) {
  return B.z > A.z ? withKind(vertex(B), 2) : withKind(vertex(A), 1);
}

// Highest point of the line A-B at XY distance rho from the axis; false when the line misses the circle.
bool lineAtRadius(double qx, double qy, const Point3 &A, const Point3 &B, double rho, double *t, Point3 *p) {
  const double dx = B.x - A.x, dy = B.y - A.y;
  const double a = dx * dx + dy * dy;
  if (a < kTinySq) return false;
  const double ax = A.x - qx, ay = A.y - qy;
  const double b = 2.0 * (dx * ax + dy * ay);
  const double c = ax * ax + ay * ay - rho * rho;
  const double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return false;
  const double s = std::sqrt(disc);
  // These parameters are not limited to the segment, so callers check t themselves. With the axis
  // at the origin, rho 5, A (-5, 3, 0) and B (5, 3, 10), a = 100, b = -100 and c = 9 give t = 0.1
  // and 0.9; the second is kept, its z being 9 against 1.
  const double t0 = (-b - s) / (2.0 * a), t1 = (-b + s) / (2.0 * a);
  const Point3 p0 = along(A, B, t0), p1 = along(A, B, t1);
  if (p1.z > p0.z) {
    *t = t1;
    *p = p1;
  } else {
    *t = t0;
    *p = p0;
  }
  return true;
}

// Height of the torus underside above the tip at radius rho: zero under the flat, then up the
// corner arc. With rho0 = 3 and c = 5, radius 6 gives q = 3 and a height of 5 - 4 = 1, and radius
// 8 gives the full 5.
double torusDrop(double rho, double rho0, double c) {
  const double q = rho - rho0;
  if (q <= kTiny) return 0.0;
  return c - std::sqrt(std::fmax(c * c - q * q, 0.0));
}

// Torus against the line through a sloped edge: the contact radius between the flat radius and
// the outer radius that gives the highest tip.
Contact torusSearch(double qx, double qy, double R, double c, const Point3 &A, const Point3 &B, double dPerp) {
  // The search variable is the radius, not the position on the edge: each radius picks one point
  // of the infinite line, and only the final winner is tested against the segment's ends.
  const double rho0 = R - c;
  double t;
  Point3 p;
  if (!lineAtRadius(qx, qy, A, B, R, &t, &p)) return {};
  // Start just outside the flat. A line that never comes that near the axis has no point there, so
  // the start moves to just beyond its closest distance.
  double lo = rho0 + 1e-6;
  if (!lineAtRadius(qx, qy, A, B, lo, &t, &p)) {
    lo = dPerp + 1e-6;
    if (!lineAtRadius(qx, qy, A, B, lo, &t, &p)) return {};
  }
  const double hi = R;
  // Tip height at which the torus touches the line's point at this radius. The line's rise and the
  // negated drop are both concave in rho, so there is a single peak, which is what allows the
  // interval to be narrowed around the best sample.
  auto height = [&](double rho, double *tt, Point3 *pp) {
    if (!lineAtRadius(qx, qy, A, B, rho, tt, pp)) return -DBL_MAX;
    return pp->z - torusDrop(rho, rho0, c);
  };
  double a = lo, b = hi;
  double previous = -DBL_MAX;
  double bestRho = lo, bestHeight = -DBL_MAX, bestT = 0.0;
  Point3 bestPoint{};
  int samples = 0;
  bool converged = false;
  while (samples < kSearchSamples) {
    // Samples sit at 0, 20, 40, 60 and 80 percent of the interval, and the next interval spans one
    // step either side of the best. From 3 to 8 the radii are 3, 4, 5, 6 and 7; if 6 wins, the
    // next sweep covers 5 to 7.
    const double step = (b - a) * 0.2;
    double sweepBest = -DBL_MAX, sweepRho = a, sweepT = 0.0;
    Point3 sweepPoint{};
    for (int k = 0; k < 5; ++k) {
      const double rho = std::fmin(std::fmax(a + k * step, lo), hi);
      double tt;
      Point3 pp;
      const double h = height(rho, &tt, &pp);
      ++samples;
      if (h > sweepBest) {
        sweepBest = h;
        sweepRho = rho;
        sweepT = tt;
        sweepPoint = pp;
      }
    }
    if (sweepBest == -DBL_MAX) return {};
    bestRho = sweepRho;
    bestHeight = sweepBest;
    bestT = sweepT;
    bestPoint = sweepPoint;
    // The first sweep can't pass, as previous starts at -DBL_MAX. The break comes before a and b
    // are narrowed, and the golden section below takes its width from them.
    if (std::fabs(sweepBest - previous) <= kSearchConverged) {
      converged = true;
      break;
    }
    previous = sweepBest;
    a = std::fmax(bestRho - step, lo);
    b = std::fmin(bestRho + step, hi);
  }
  if (!converged) {
    // Halve the interval towards the higher end until radii and heights agree.
    double ta, tb;
    Point3 pa, pb;
    double ha = height(a, &ta, &pa), hb = height(b, &tb, &pb);
    while (!(std::fabs(b - a) <= kSearchConverged && std::fabs(hb - ha) <= kSearchConverged)) {
      const double mid = 0.5 * (a + b);
      double tm;
      Point3 pm;
      const double hm = height(mid, &tm, &pm);
      if (hb > ha) {
        a = mid, ha = hm, ta = tm, pa = pm;
      } else {
        b = mid, hb = hm, tb = tm, pb = pm;
      }
      // The heights may still differ by more than the tolerance when the interval can shrink no
      // further; this exit keeps the loop finite.
      if (std::fabs(b - a) <= DBL_EPSILON * std::fmax(1.0, std::fabs(b))) break;
    }
    const bool upper = hb > ha;
    bestT = upper ? tb : ta;
    bestPoint = upper ? pb : pa;
    bestHeight = 0.5 * (ha + hb);
  }
  if (converged) {
    // Two sweeps may agree because one sample won both while the top lies between samples:
    // close in on it by golden section over the last interval.
    double ra = std::fmax(bestRho - (b - a), lo), rb = std::fmin(bestRho + (b - a), hi);
    const double phi = 0.5 * (std::sqrt(5.0) - 1.0);
    double tt;
    Point3 pp;
    for (int it = 0; it < 200 && rb - ra > 1e-13; ++it) {
      const double x1 = rb - phi * (rb - ra), x2 = ra + phi * (rb - ra);
      if (height(x1, &tt, &pp) < height(x2, &tt, &pp)) ra = x1;
      else rb = x2;
    }
    const double rho = 0.5 * (ra + rb);
    const double h = height(rho, &tt, &pp);
    if (h > bestHeight) {
      bestHeight = h;
      bestT = tt;
      bestPoint = pp;
    }
  }
  // A peak beyond an end is reported as none instead of being moved to that end, because edgeTorus
  // handles the end points as candidates of their own.
  if (bestT < -kTiny || bestT > 1.0 + kTiny) return {};
  return at(bestHeight, bestPoint, 3);
}

}  // namespace

// The disc stops on the highest part of the edge within radius rho. That is either the higher
// crossing of the line with the circle or an end point inside it, so the crossing is solved first
// and an end is the fallback.
Contact edgeFlat(double qx, double qy, double rho, const Point3 &A, const Point3 &B) {
  const Point3 q{qx, qy, 0.0};
  const Foot line = footOnLine(q, A, B, true);
  if (std::sqrt(line.lengthSq) < kTiny) {
    if (xyDistSq(qx, qy, A) > rho * rho) return {};
    return B.z > A.z ? at(B.z, B, 2) : at(A.z, A, 1);
  }
  // Clamping gives the nearest point of the segment, so an edge whose extension alone crosses the
  // disc is rejected.
  const double tc = std::fmin(std::fmax(line.t, 0.0), 1.0);
  const Point3 closest = along(A, B, tc);
  const double f = xyDist(qx, qy, closest);
  if (f >= rho + kTiny) return {};
  if (std::fabs(f - rho) <= kTiny) return at(closest.z, closest, 2);
  const double dA = xyDist(qx, qy, A), dB = xyDist(qx, qy, B);
  if (std::fabs(dA - rho) <= kTiny && !(B.z > A.z + kTiny)) return at(A.z, A, 1);
  if (std::fabs(dB - rho) <= kTiny && !(A.z > B.z + kTiny)) return at(B.z, B, 2);
  const double dx = B.x - A.x, dy = B.y - A.y;
  const double a = dx * dx + dy * dy;
  if (std::fabs(a) <= kTiny) return {};
  const double ax = A.x - qx, ay = A.y - qy;
  const double b = 2.0 * (dx * ax + dy * ay);
  const double c = ax * ax + ay * ay - rho * rho;
  const double disc = b * b - 4.0 * a * c;
  double root;
  if (std::fabs(disc) <= kTiny) {
    if (!(std::fabs(b) > kTiny)) return {};
    root = -b / (2.0 * a);
  } else if (disc < 0.0) {
    return {};
  } else {
    const double s = std::sqrt(disc);
    const double r0 = (-b - s) / (2.0 * a), r1 = (-b + s) / (2.0 * a);
    root = along(A, B, r1).z > along(A, B, r0).z ? r1 : r0;
  }
  if (root >= -kTiny && root <= 1.0 + kTiny) {
    const Point3 p = along(A, B, root);
    return at(p.z, p, 3);
  }
  // On a sloped edge this means it ends inside the disc while still rising. With the axis at the
  // origin, rho 5, A (-10, 0, 0) and B (2, 0, 12), the roots are 0.417 and 1.25; the second is
  // higher but past B, B is 2 from the axis, and the tip lands at 12.
  if (root > 1.0) return dB < rho ? at(B.z, B, 2) : Contact{};
  return dA < rho ? at(A.z, A, 1) : Contact{};
}

// The ball is first rested on the infinite line. If it touches between the ends, that is the
// contact; otherwise the end on that side takes over as a vertex contact.
Contact edgeBall(double qx, double qy, double rho, const Point3 &A, const Point3 &B) {
  auto vertex = [&](const Point3 &v) { return vertexBall(qx, qy, rho, v); };
  const double dx = B.x - A.x, dy = B.y - A.y, dz = B.z - A.z;
  const double xy2 = dx * dx + dy * dy;
  if (xy2 < kTiny) {
    if (xyDistSq(qx, qy, A) > rho * rho) return {};
    return higherEnd(A, B, vertex);
  }
  const Point3 q{qx, qy, 0.0};
  const Foot line = footOnLine(q, A, B, true);
  const double tc = std::fmin(std::fmax(line.t, 0.0), 1.0);
  const Point3 closest = along(A, B, tc);
  const double u = xyDistSq(qx, qy, closest);
  if (u >= rho * rho + kTinySq) return {};
  if (std::fabs(u - rho * rho) <= kTiny) return at(closest.z - rho, closest, 2);
  // Centre height s on the axis at distance rho from the line: -4 (xy2 s^2 + 2 b s + c) = 0.
  const double len2 = xy2 + dz * dz;
  const double wx = qx - A.x, wy = qy - A.y, wz = -A.z;
  const double w2 = wx * wx + wy * wy + wz * wz;
  const double wd = wx * dx + wy * dy + wz * dz;
  const double qa = -4.0 * xy2;
  const double qb = -8.0 * (len2 * wz - wd * dz);
  const double qc = -4.0 * (len2 * w2 - wd * wd - rho * rho * len2);
  const double disc = qb * qb - 4.0 * qa * qc;
  if (disc < -kTiny) return {};
  if (std::fabs(disc) <= kTiny && std::fabs(qb) <= kTiny && std::fabs(qa) <= kTiny) return {};
  if (disc > kTiny && std::fabs(qa) <= kTiny) return {};
  const double s = std::sqrt(std::fmax(disc, 0.0));
  const double z0 = (-qb + s) / (2.0 * qa), z1 = (-qb - s) / (2.0 * qa);
  // The two roots put the ball below and above the line, and a tool coming down rests in the upper
  // one. For a level edge at z = 0, 3 from the axis, and rho 5, the roots are -4 and 4, so the tip
  // is at -1.
  const double zc = std::fmax(z0, z1);
  const Point3 centre{qx, qy, zc};
  // This foot is taken in 3D, since on a sloped edge the ball does not touch at the point nearest
  // to the axis in plan.
  const Foot perp = footOnLine(centre, A, B, false);
  if (perp.t > -kTiny && perp.t < 1.0 + kTiny) return at(zc - rho, perp.point, 3);
  if (perp.t > 1.0) return withKind(vertex(B), 2);
  return withKind(vertex(A), 1);
}

// Cases are sorted by where the edge passes under the tool: ends under the flat, a line wholly
// outside the flat, a level line under it, then the general crossing. Their order matters, as each
// case counts on the earlier ones having returned.
Contact edgeTorus(double qx, double qy, double R, double c, const Point3 &A, const Point3 &B) {
  const double rho0 = R - c;
  const Point3 q{qx, qy, 0.0};
  const Foot line = footOnLine(q, A, B, true);
  // A vertical edge touches with its higher end, as for the disc and the ball.
  if (line.lengthSq < kTinySq)
    return higherEnd(A, B, [&](const Point3 &v) { return vertexTorus(qx, qy, R, c, v); });
  const double dPerp = line.distance;
  Contact result;
  // A line grazing the outer rim touches c above the tip. The result is a fallback that later
  // cases replace when they find a contact.
  if (std::fabs(dPerp - R) <= kTiny) result = lowered(edgeFlat(qx, qy, R, A, B), c);
  else if (dPerp > R + kTiny) return {};
  const double dA2 = xyDistSq(qx, qy, A), dB2 = xyDistSq(qx, qy, B);
  const double dA = std::sqrt(dA2), dB = std::sqrt(dB2);
  const bool tInside = line.t >= -kTiny && line.t <= 1.0 + kTiny;
  if (dA > R - kTiny && dB > R - kTiny && !tInside) return result;
  auto flatVertex = [&](const Point3 &v) { return vertexFlat(qx, qy, rho0, v); };
  auto torusVertex = [&](const Point3 &v) { return vertexTorus(qx, qy, R, c, v); };
  const double n0 = (rho0 + kTiny) * (rho0 + kTiny);
  const bool aFlat = dA2 <= n0, bFlat = dB2 <= n0;
  if (aFlat && bFlat) return A.z > B.z ? withKind(flatVertex(A), 1) : withKind(flatVertex(B), 2);
  // An end under the flat that is no lower than the other end is the highest point of the edge,
  // and no part of the tool lies below the flat, so nothing else can stop it sooner.
  if (aFlat && !(A.z < B.z)) return withKind(flatVertex(A), 1);
  if (bFlat && !(B.z < A.z)) return withKind(flatVertex(B), 2);
  const bool horizontal = std::fabs(A.z - B.z) <= kTiny;
  const bool tOpen = line.t > -kTiny && line.t < 1.0 + kTiny;
  const bool aReach = dA < R - kTiny, bReach = dB < R - kTiny;
  auto endPoints = [&](bool firstOnTie) -> Contact {
    if (aReach && bReach) {
      if (firstOnTie) return withKind(torusVertex(A), 1);
      return higher(withKind(torusVertex(A), 1), withKind(torusVertex(B), 2));
    }
    if (aReach) return withKind(torusVertex(A), 1);
    if (bReach) return withKind(torusVertex(B), 2);
    return {};
  };
  auto keep = [&](const Contact &c2) {
    if (c2.found) result = c2;
    return result;
  };
  if (rho0 + kTiny <= dPerp) {
    if (!horizontal) {
      const Contact found = torusSearch(qx, qy, R, c, A, B, dPerp);
      // The peak over the whole line is, within the search's precision, no lower than a contact at
      // either end, so the ends matter only when no peak lies on the segment.
      if (found.found) return found;
      return keep(endPoints(false));
    }
    if (tOpen) {
      // The torus rises away from the axis, so a level edge is met first at its closest point. The
      // ends may differ by up to kTiny, hence the mean height.
      const Point3 foot{line.point.x, line.point.y, 0.5 * (A.z + B.z)};
      return keep(withKind(torusVertex(foot), 3));
    }
    return keep(endPoints(true));
  }
  if (horizontal && tOpen) {
    const double z = 0.5 * (A.z + B.z);
    return at(z, {line.point.x, line.point.y, z}, 3);
  }
  Contact best;
  auto consider = [&](const Contact &c2) {
    if (c2.found && (!best.found || c2.tip > best.tip)) best = c2;
  };
  // The line now crosses the flat's circle, so the touch may be at an end, on the flat's rim or on
  // the corner. Coming from above, the tool stops at the highest of these.
  if (aReach) consider(withKind(torusVertex(A), 1));
  if (bReach) consider(withKind(torusVertex(B), 2));
  consider(withKind(edgeFlat(qx, qy, rho0, A, B), 3));
  consider(torusSearch(qx, qy, R, c, A, B, dPerp));
  return keep(best);
}

Contact edgeFlank(double qx, double qy, const Cutter &k, const Point3 &A, const Point3 &B) {
  const Point3 q{qx, qy, 0.0};
  const Foot line = footOnLine(q, A, B, true);
  if (line.lengthSq < kTinySq)
    return higherEnd(A, B, [&](const Point3 &v) { return vertexFlank(qx, qy, k, v); });
  const double dPerp = line.distance;
  // The top rim sits hb + L above the tip, so a disc contact at the rim is lowered by that much.
  if (std::fabs(dPerp - k.Rtop) <= kTiny) return lowered(edgeFlat(qx, qy, k.Rtop, A, B), k.hb + k.L);
  if (dPerp >= k.Rtop) return {};
  const double dA2 = xyDistSq(qx, qy, A), dB2 = xyDistSq(qx, qy, B);
  const bool tInside = line.t >= -kTiny && line.t <= 1.0 + kTiny;
  const double rimIn = k.Rtop - kTiny;
  if (dA2 > rimIn * rimIn && dB2 > rimIn * rimIn && !tInside) return {};

  // Cone contact along the generators where the edge lies in the cone's tangent plane.
  Contact cone;
  const double ex = B.x - A.x, ey = B.y - A.y, ez = B.z - A.z;
  const double len = std::sqrt(ex * ex + ey * ey + ez * ez);
  if (len >= kTiny) {
    const double wx = ex / len, wy = ey / len, wz = ez / len;
    const double wxy = std::hypot(wx, wy);
    const double phi = std::atan2(wy, wx);
    // The cone's normal at angle theta is square to the edge when cos(theta - phi) equals this
    // value. With tanA 0.5, an edge rising 1 per unit of plan length gives 0.5 and a delta of 60
    // degrees; one rising 3 gives 1.5, steeper than the cone's side, and no generator fits.
    double cosDelta = k.tanA * wz / wxy;
    bool usable = true;
    double delta = 0.0;
    if (std::fabs(wz) > kTiny && (std::fabs(wx) <= kTiny || std::fabs(wy) <= kTiny) &&
        (std::fabs(k.tanA - std::fabs(wx / wz)) <= kTiny || std::fabs(k.tanA - std::fabs(wy / wz)) <= kTiny)) {
      delta = std::numbers::pi / 2.0 - std::atan(k.tanA);
    } else {
      if (std::fabs(cosDelta - 1.0) <= kTiny) cosDelta = 1.0;
      else if (std::fabs(cosDelta + 1.0) <= kTiny) cosDelta = -1.0;
      if (cosDelta > 1.0 || cosDelta < -1.0) usable = false;
      else delta = std::acos(cosDelta);
    }
    const double abXY2 = ex * ex + ey * ey;
    for (int side = 0; usable && side < 2; ++side) {
      const double theta = phi + (side == 0 ? delta : -delta);
      const double gx = std::cos(theta), gy = std::sin(theta);
      // A + s (ex, ey) / |exy| = Q + r (gx, gy): distance s along the edge (XY), radius r.
      const double exy = std::sqrt(abXY2);
      const double ux = ex / exy, uy = ey / exy;
      // The determinant is minus the sine of theta - phi, so the two sides give r opposite signs,
      // and with a positive Rb only the generator pointing towards the edge can pass the height
      // test.
      const double det = ux * (-gy) - uy * (-gx);
      if (std::fabs(det) < kCramerFloor) continue;
      const double rx = qx - A.x, ry = qy - A.y;
      const double s = (rx * (-gy) - ry * (-gx)) / det;
      const double r = (ux * ry - uy * rx) / det;
      // The radius grows by tanA per unit of height: with Rb 2 and tanA 0.5, r = 4 lies 4 above
      // the flank base, and the tip is at p.z - 4 - hb.
      const double height = (r - k.Rb) / k.tanA;
      if (!(s >= 0.0) || !(height >= 0.0 && height <= k.L) || s > exy) continue;
      const Point3 p = along(A, B, s / exy);
      const Contact c2 = at(p.z - height - k.hb, p, 3);
      if (!cone.found || c2.tip < cone.tip) cone = c2;
    }
  }
  // Every candidate is a placement at which the flank touches the edge without reaching into it,
  // so the highest one is the contact: the cone, the end points on the flank, and both rims (the
  // lower rim closes the flank's bottom, which reaches past the tip shape of the taper ball).
  Contact best = cone;
  auto consider = [&](const Contact &c2) {
    if (c2.found && (!best.found || c2.tip > best.tip)) best = c2;
  };
  const double rb2 = k.Rb * k.Rb;
  // End points count only where the flank is, from the base radius to just inside the top rim.
  if (dB2 >= rb2 && dB2 <= rimIn * rimIn) consider(withKind(vertexFlank(qx, qy, k, B), 2));
  if (dA2 >= rb2 && dA2 <= rimIn * rimIn) consider(withKind(vertexFlank(qx, qy, k, A), 1));
  consider(lowered(edgeFlat(qx, qy, k.Rb, A, B), k.hb));
  consider(lowered(edgeFlat(qx, qy, k.Rtop, A, B), k.hb + k.L));
  return best;
}

}  // namespace tpos

using namespace tpos;

// Callers have to look at kind, not at the status: without a contact, or with a cutter kind not
// listed here, the result is ST_OK with kind 0, and contact and toolPosition are left as they
// were.
int TPOSLINDropOnEdge(const Point3 *axis, const MillTool *tool, const Point3 *first, const Point3 *second,
                      Point3 *contact, Point3 *toolPosition, int *kind) {
  const Cutter k = cutterOf(tool);
  const double qx = axis->x, qy = axis->y;
  const Point3 &A = *first, &B = *second;
  Contact c;
  switch (k.kind) {
    case 1: c = edgeFlat(qx, qy, k.R, A, B); break;
    case 2: c = edgeBall(qx, qy, k.R, A, B); break;
    case 3: c = edgeTorus(qx, qy, k.R, k.c, A, B); break;
    case 4: {
      const Contact ball = edgeBall(qx, qy, k.c, A, B);
      // The ball counts only while it touches within the shoulder radius. Further out, or when it
      // misses, the shoulder shape decides, computed as a cutter of its own and then lowered to
      // this tool's tip.
      if (ball.found && std::hypot(ball.point.x - qx, ball.point.y - qy) <= k.shoulderRadius()) {
        c = ball;
      } else {
        c = lowered(k.shoulderCorner <= 0.0 ? edgeFlat(qx, qy, k.R, A, B)
                                            : edgeTorus(qx, qy, k.R, k.shoulderCorner, A, B),
                    k.shoulderDrop);
      }
      break;
    }
    case 5: case 6: case 7: {
      const Contact tip = k.kind == 5   ? edgeFlat(qx, qy, k.Rt, A, B)
                          : k.kind == 6 ? edgeBall(qx, qy, k.Rt, A, B)
                                        : edgeTorus(qx, qy, k.Rt, k.c, A, B);
      const Contact flank = edgeFlank(qx, qy, k, A, B);
      // The tip shape wins a tie; the flank's result, found or not, is used whenever the tip shape
      // misses.
      c = !tip.found || (flank.found && flank.tip > tip.tip) ? flank : tip;
      break;
    }
    default: break;
  }
  *kind = 0;
  if (!c.found) return ST_OK;
  *contact = c.point;
  *toolPosition = {qx, qy, c.tip};
  *kind = c.kind;
  return ST_OK;
}
