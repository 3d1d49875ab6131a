// Cutter contact with a vertex and with the plane of a triangle; the contact normal of a placed tool.

#include <cfloat>
#include <cmath>

#include "core/status.h"
#include "machining/MTOOL.h"
#include "milling/TPOS.h"
#include "milling/TPOS_cutter.h"

namespace tpos {

// The ball of radius c and the shoulder corner circle touch on the line through their centres,
// which stand R - shoulderCorner apart sideways and c - shoulderCorner apart along that line. With
// R = 5, c = 10 and shoulderCorner = 2 the joint lies at 3 * 10 / 8 = 3.75 from the axis. Nearly
// equal radii would divide by zero, so R is returned.
double Cutter::shoulderRadius() const {
  const double d = c - shoulderCorner;
  return std::fabs(d) > kTiny ? (R - shoulderCorner) * c / d : R;
}

double Cutter::effectiveRadius() const { return tapered() && tanA > 0.0 ? Rtop : R; }

Cutter cutterOf(const MillTool *tool) {
  Cutter k;
  k.kind = tool->kind;
  k.R = tool->radius;
  k.c = tool->cornerRadius;
  k.Rb = tool->radius;
  k.hb = tool->cornerJoinHeight;
  k.L = tool->taperHeight;
  k.Rtop = tool->topRadius;
  k.tanA = tool->taperTan;
  k.sinA = tool->taperSin;
  k.allowance = tool->offsetAllowance;
  k.Rt = tool->kind == MTOOL_TAPER_FLAT ? tool->radius : tool->cornerJoinRadius;
  // Kinds without a taper collapse the tip and top radii to R, so code reading Rt or Rtop needs no
  // test of the kind.
  if (!k.tapered()) {
    k.Rt = k.R;
    k.Rtop = k.R;
  }
  return k;
}

namespace {

double xyDistance(double qx, double qy, const Point3 &p) { return std::hypot(p.x - qx, p.y - qy); }

// Height of the plane through p0 with normal n (n.z not zero) above (x, y).
double planeHeight(const Point3 &p0, const Point3 &n, double x, double y) {
  // Solves n . (p - p0) = 0 for z; the callers turn away planes with n.z near zero before dividing
  // here.
  return p0.z + ((p0.y - y) * n.y + (p0.x - x) * n.x) / n.z;
}

Contact at(double tip, const Point3 &point) {
  Contact c;
  c.found = true;
  c.tip = tip;
  c.point = point;
  return c;
}

}  // namespace

Contact vertexFlat(double qx, double qy, double rho, const Point3 &v) {
  if (rho + kTiny >= xyDistance(qx, qy, v)) return at(v.z, v);
  return {};
}

Contact vertexBall(double qx, double qy, double rho, const Point3 &v) {
  const double d = xyDistance(qx, qy, v);
  // A vertex beyond the ball's reach has no contact, whatever the caller filed.
  if (d > rho + kTiny) return {};
  // b is the squared height of the ball's centre above the vertex. With rho = 5 and d = 3 the root
  // is 4, so the tip stands 1 below the vertex. At the rim, b may be slightly negative because of
  // the reach tolerance, so no root is taken there.
  const double b = rho * rho - d * d;
  if (b > kTinySq) return at(v.z - (rho - std::sqrt(b)), v);
  return at(v.z - rho, v);
}

Contact vertexTorus(double qx, double qy, double rho, double c, const Point3 &v) {
  const double dx = v.x - qx, dy = v.y - qy;
  const double d2 = dx * dx + dy * dy;
  if (d2 > rho * rho + kTiny) return {};
  const double d = std::sqrt(d2);
  if (d < rho - c + kTiny) return at(v.z, v);
  if (std::fabs(d - rho) <= kTiny) return at(v.z - c, v);
  // q is the distance outwards from the circle of corner centres. With rho = 5, c = 2 and d = 4, q
  // is 1 and the root is 1.732, which puts the tip 0.268 below the vertex.
  const double q = d - (rho - c);
  double radicand = c * c - q * q;
  // A radicand near zero is used as it stands and a negative one is clamped, so rounding at the
  // rim cannot produce a NaN.
  const double root = std::fabs(radicand) <= kTiny ? radicand : std::sqrt(std::fmax(radicand, 0.0));
  return at(v.z - c + root, v);
}

Contact vertexFlank(double qx, double qy, const Cutter &k, const Point3 &v) {
  const double d = xyDistance(qx, qy, v);
  if (std::fabs(d - k.Rtop) <= kTiny) return at(v.z - k.hb - k.L, v);
  if (std::fabs(d - k.Rb) <= kTiny) return at(v.z - k.hb, v);
  if (d > k.Rtop) return {};
  // Inside the flank's base the bottom of the flank touches.
  if (d < k.Rb) return at(v.z - k.hb, v);
  // Finds the height t above the flank's lower rim where its radius Rb + t * tanA equals d, by
  // squaring both sides. With Rb = 3, tanA = 0.5 and d = 4 the discriminant is 16 and the roots
  // are -14 and 2; only 2 lies on the flank, giving a tip at v.z - 2 - hb.
  const double a = k.tanA * k.tanA;
  if (std::fabs(a) <= kTiny) return {};
  const double b = 2.0 * k.Rb * k.tanA;
  const double cc = k.Rb * k.Rb - d * d;
  const double disc = b * b - 4.0 * a * cc;
  double roots[2];
  int count = 0;
  if (std::fabs(disc) <= kTinySq) {
    if (std::fabs(b) <= kTiny) return {};
    roots[count++] = -b / (2.0 * a);
  } else if (disc < 0.0) {
    return {};
  } else {
    const double s = std::sqrt(disc);
    roots[count++] = (-b - s) / (2.0 * a);
    roots[count++] = (-b + s) / (2.0 * a);
  }
  bool any = false;
  double best = 0.0;
  for (int i = 0; i < count; ++i) {
    if (roots[i] < 0.0 || roots[i] > k.L) continue;
    // The smallest valid height gives the highest tip, which is the one that keeps the tool clear
    // of the vertex.
    if (!any || roots[i] < best) best = roots[i];
    any = true;
  }
  if (!any) return {};
  return at(v.z - best - k.hb, v);
}

Contact planeBall(double qx, double qy, double rho, const Point3 &p0, const Point3 &n) {
  if (std::fabs(n.z) <= kTiny) return {};
  // The contact lies rho against the normal from the ball's centre, so its XY is known before its
  // height. With rho = 5, n = (0.6, 0, 0.8) and a plane through the origin under the axis, the
  // contact is x = -3, z = 2.25 and the tip 1.25.
  Point3 p{qx - rho * n.x, qy - rho * n.y, 0.0};
  p.z = planeHeight(p0, n, p.x, p.y);
  return at(p.z + rho * (n.z - 1.0), p);
}

Contact planeFlat(double qx, double qy, double rho, const Point3 &p0, const Point3 &n) {
  if (std::fabs(n.z) <= kFlatNormal) return {};
  const double h = std::hypot(n.x, n.y);
  if (h > kTiny) {
    // The normal leans downhill, so the rim point on the opposite, uphill side touches first. A
    // level plane has no such direction and is met on the axis instead.
    Point3 p{qx - rho * n.x / h, qy - rho * n.y / h, 0.0};
    p.z = planeHeight(p0, n, p.x, p.y);
    return at(p.z, p);
  }
  return at(p0.z, {qx, qy, p0.z});
}

Contact planeTorus(double qx, double qy, double rho, double c, const Point3 &p0, const Point3 &n) {
  if (std::fabs(n.z) <= kFlatNormal) return {};
  const double h = std::hypot(n.x, n.y);
  if (std::fabs(n.z - 1.0) > kFlatNormal && h > 0.0) {
    // The contact goes uphill by the flat part, rho - c, and then by the corner's share c * n.
    // With c = 0 this is the flat cutter's rule, with c = rho the ball's.
    Point3 p{qx - (rho - c) * n.x / h - c * n.x, qy - (rho - c) * n.y / h - c * n.y, 0.0};
    p.z = planeHeight(p0, n, p.x, p.y);
    return at(p.z + c * (n.z - 1.0), p);
  }
  return at(p0.z, {qx, qy, p0.z});
}

Contact planeFlank(double qx, double qy, const Cutter &k, const Point3 &p0, const Point3 &n) {
  if (std::fabs(n.z) <= kFlatNormal) return {};
  if (std::fabs(n.z - 1.0) <= kFlatNormal) return at(p0.z - k.hb, {qx, qy, p0.z});
  // A plane steeper than the flank meets the top rim, others the lower rim. For tanA = 0.75 the
  // limit is 0.6: n.z = 0.5 takes Rtop and height hb + L, n.z = 0.8 takes Rb and height hb.
  const double sinA = k.tanA / std::sqrt(k.tanA * k.tanA + 1.0);
  if (n.z < sinA - kFlatNormal) return lowered(planeFlat(qx, qy, k.Rtop, p0, n), k.hb + k.L);
  return lowered(planeFlat(qx, qy, k.Rb, p0, n), k.hb);
}

}  // namespace tpos

using namespace tpos;

namespace {

// Kind 4 on a face or an edge: the ball of the corner radius stands within the shoulder radius;
// otherwise the disc (no shoulder corner) or the shoulder torus, lowered by the shoulder drop.
template <typename Ball, typename Outer>
Contact shoulderRule(const Cutter &k, double qx, double qy, Ball ball, Outer outer) {
  // The outer shape is evaluated only when the ball has no contact or touches beyond the joint,
  // where the ball surface is no longer part of the cutter.
  const Contact b = ball();
  if (b.found && std::hypot(b.point.x - qx, b.point.y - qy) <= k.shoulderRadius()) return b;
  return lowered(outer(), k.shoulderDrop);
}

Contact vertexContact(double qx, double qy, const Cutter &k, const Point3 &v) {
  switch (k.kind) {
    case 1: return vertexFlat(qx, qy, k.R, v);
    case 2: return vertexBall(qx, qy, k.R, v);
    case 3: return vertexTorus(qx, qy, k.R, k.c, v);
    case 4: {
      const Contact b = vertexBall(qx, qy, k.c, v);
      if (k.shoulderCorner > 0.0 && std::hypot(v.x - qx, v.y - qy) > k.shoulderRadius())
        return lowered(vertexTorus(qx, qy, k.R, k.shoulderCorner, v), k.shoulderDrop);
      return b;
    }
    case 5: return higher(vertexFlat(qx, qy, k.Rt, v), vertexFlank(qx, qy, k, v));
    case 6: return higher(vertexBall(qx, qy, k.Rt, v), vertexFlank(qx, qy, k, v));
    case 7: return higher(vertexTorus(qx, qy, k.Rt, k.c, v), vertexFlank(qx, qy, k, v));
    default: return {};
  }
}

Contact planeContact(double qx, double qy, const Cutter &k, const Point3 &p0, const Point3 &n) {
  switch (k.kind) {
    case 1: return planeFlat(qx, qy, k.R, p0, n);
    case 2: return planeBall(qx, qy, k.R, p0, n);
    case 3: return planeTorus(qx, qy, k.R, k.c, p0, n);
    case 4:
      return shoulderRule(
          k, qx, qy, [&] { return planeBall(qx, qy, k.c, p0, n); },
          [&] {
            return k.shoulderCorner <= 0.0 ? planeFlat(qx, qy, k.R, p0, n)
                                           : planeTorus(qx, qy, k.R, k.shoulderCorner, p0, n);
          });
    case 5: case 6: case 7: {
      const Contact tip = k.kind == 5   ? planeFlat(qx, qy, k.Rt, p0, n)
                          : k.kind == 6 ? planeBall(qx, qy, k.Rt, p0, n)
                                        : planeTorus(qx, qy, k.Rt, k.c, p0, n);
      const Contact flank = planeFlank(qx, qy, k, p0, n);
      // On equal heights the tip shape's contact is kept; the flank wins only when strictly higher
      // or when the tip shape found nothing.
      if (!tip.found || (flank.found && flank.tip > tip.tip)) return flank;
      return tip;
    }
    default: return {};
  }
}

Point3 unit(const Point3 &v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector becomes straight up, which avoids a division by zero.
  return len > 0.0 ? Point3{v.x / len, v.y / len, v.z / len} : Point3{0.0, 0.0, 1.0};
}

// Outward normal at a contact on the circle of the corner: from the contact to the corner centre.
Point3 cornerNormal(const Point3 &T, const Point3 &P, double radius, double c, double ux, double uy) {
  // The corner centre lies radius - c from the axis on the contact's side, c above the tip. With
  // the tip at the origin, radius 5, c = 2 and a contact at (4, 0, 0.268), the centre is (3, 0, 2)
  // and the normal (-0.5, 0, 0.866).
  const Point3 centre{T.x - (radius - c) * ux, T.y - (radius - c) * uy, T.z + c};
  return unit({centre.x - P.x, centre.y - P.y, centre.z - P.z});
}

}  // namespace

int TPOSVRTDropOnVertex(const Point3 *axis, const MillTool *tool, const Point3 *vertex, Point3 *toolPosition,
                        int *flag) {
  toolPosition->x = axis->x;
  toolPosition->y = axis->y;
  // The lowest double loses every comparison for the highest tip, so an unreachable vertex needs
  // no special case. toolPosition must not be the vertex record, whose z would be lost here before
  // it is read.
  toolPosition->z = -DBL_MAX;
  *flag = 1;
  const Contact c = vertexContact(axis->x, axis->y, cutterOf(tool), *vertex);
  if (c.found) toolPosition->z = c.tip;
  return ST_OK;
}

int TPOSPLNDropOnPlane(const Point3 *axis, const MillTool *tool, const Point3 *planePoint, Point3 *normal,
                       Point3 *contact, Point3 *toolPosition, int *flag) {
  *flag = -1;
  // The plane rules compare n.z with 1 and with the taper's sine, which works only for an upward
  // normal. The caller's normal stays flipped.
  if (normal->z < 0.0) *normal = {-normal->x, -normal->y, -normal->z};
  const Contact c = planeContact(axis->x, axis->y, cutterOf(tool), *planePoint, *normal);
  toolPosition->x = axis->x;
  toolPosition->y = axis->y;
  if (!c.found) {
    toolPosition->z = axis->z;
    *flag = 0;
    return ST_OK;
  }
  toolPosition->z = c.tip;
  *contact = c.point;
  *flag = 1;
  return ST_OK;
}

int TPOSGetContactNormal(const MillTool *tool, const Point3 *tip, const Point3 *contact, Point3 *normal) {
  const Cutter k = cutterOf(tool);
  const Point3 T = *tip, P = *contact;
  const double e = std::hypot(T.x - P.x, T.y - P.y);
  // The unit direction from the contact towards the axis; it is zero for a contact on the axis
  // itself.
  const double ux = e > 0.0 ? (T.x - P.x) / e : 0.0, uy = e > 0.0 ? (T.y - P.y) / e : 0.0;
  const Point3 up{0.0, 0.0, 1.0}, side{ux, uy, 0.0};
  // Perpendicular to a flank that widens by tanA per unit of height: tanA = 0.75 gives 0.8 towards
  // the axis and 0.6 up.
  const Point3 flank = unit({ux, uy, k.tanA});
  // Contacts within 1e-6 of either rim count as flank contacts, so a rim gets the flank's normal
  // and not the tip shape's.
  const bool bottom = std::fabs(e - k.Rb) > 1e-6 && std::fabs(e - k.Rtop) > 1e-6 && e <= k.Rb;
  switch (k.kind) {
    case 1: *normal = std::fabs(e - k.R) <= 1e-5 ? side : up; break;
    case 2: *normal = unit({T.x - P.x, T.y - P.y, T.z + k.R - P.z}); break;
    case 3:
      // The outer radius is tested first, giving a level normal there; further in come the rounded
      // corner and then the flat bottom.
      if (std::fabs(e - k.R) <= 1e-6) *normal = side;
      else if (e > k.R - k.c + kTiny) *normal = cornerNormal(T, P, k.R, k.c, ux, uy);
      else *normal = up;
      break;
    case 5: *normal = bottom ? up : flank; break;
    case 6: {
      if (!bottom) {
        *normal = flank;
        break;
      }
      const Point3 v{T.x - P.x, T.y - P.y, T.z + k.c - P.z};
      *normal = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) <= 1e-6 ? up : unit(v);
      break;
    }
    case 7:
      if (!bottom) *normal = flank;
      else if (e < k.Rt - k.c) *normal = up;
      else *normal = cornerNormal(T, P, k.Rt, k.c, ux, uy);
      break;
    default: break;
  }
  return ST_OK;
}

int TPOSCONTSetContactNormal(const MillTool *tool, const Point3 *tip, const Point3 *contact, Point3 *normal) {
  return TPOSGetContactNormal(tool, tip, contact, normal);
}
