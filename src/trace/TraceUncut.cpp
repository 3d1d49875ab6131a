/*
 * Computes cross products of a triangle's edges from its first corner, in XY for an area measure
 * and in space for a unit normal, with a null point giving 0 in both.
 */
#include "trace/TraceUncut.h"

#include <cmath>

double TraceUncutCrossLength2D(const Point3 *a, const Point3 *b, const Point3 *c) {
  if (!a || !b || !c) return 0.0;
  const double ux = b->x - a->x, uy = b->y - a->y;
  const double vx = c->x - a->x, vy = c->y - a->y;
  return std::fabs(ux * vy - uy * vx);
}

int TraceUncutTriangleNormal(const Point3 *a, const Point3 *b, const Point3 *c, Point3 *out) {
  if (!a || !b || !c || !out) return 0;
  Point3 u{b->x - a->x, b->y - a->y, b->z - a->z};
  Point3 v{c->x - a->x, c->y - a->y, c->z - a->z};
  const double lu = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  if (lu > 1e-14) {
    const double k = 1.0 / lu;
    u = {u.x * k, u.y * k, u.z * k};
    v = {v.x * k, v.y * k, v.z * k};
  }
  const Point3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double ln = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // Collinear corners end here: (0, 0, 0), (1, 0, 0), (2, 0, 0) have a zero product and so no
  // direction.
  if (ln <= 1e-14) {
    *out = n;
    return 0;
  }
  *out = {n.x / ln, n.y / ln, n.z / ln};
  return 1;
}
