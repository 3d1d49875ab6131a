/*
 * Builds plane equations and intersects planes with lines and with each other. Parallel cases are
 * ordinary results: the intersections return ST_OK with found 0 and leave the other outputs
 * untouched, so callers must test found before using them.
 */
#include "core/pln.h"

#include <cmath>

#include "core/status.h"

namespace {

constexpr double kZero = 1e-14;

Point3 minus(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

int plnIntersectLine(const Point3 *p0, const Point3 *p1, const Point3 *planePoint, const Point3 *planeNormal,
                     Point3 *point, double *t, int *found) {
  const Point3 dir = minus(*p1, *p0);
  const double denominator = dot(dir, *planeNormal);
  // The direction is not normalised: this is a test on the product, not on the angle.
  if (!(std::fabs(denominator) > kZero)) {
    *found = 0;
    return ST_OK;
  }
  // For p0 at z 0, p1 at z 10 and the plane z = 4, s is 40 / 100 x 10 / 4 = 0.4 in effect: the
  // fraction of the way from p0 to p1. Values outside 0 to 1 lie on the line beyond the segment.
  const double s = dot(minus(*planePoint, *p0), *planeNormal) / denominator;
  *point = {p0->x + s * dir.x, p0->y + s * dir.y, p0->z + s * dir.z};
  *t = s;
  *found = 1;
  return ST_OK;
}

int plnFrom3Points(const Point3 *origin, const Point3 *p1, const Point3 *p2, PlaneEquation *plane) {
  Point3 u = minus(*p1, *origin);
  Point3 v = minus(*p2, *origin);
  // With both edges at unit length, the cross product below depends on their angle alone, not on
  // how far apart the points are.
  int status = bsNormalize(&u);
  if (status != ST_OK) return STATUS_ERR(status);
  status = bsNormalize(&v);
  if (status != ST_OK) return STATUS_ERR(status);
  plane->normal = cross(u, v);
  status = bsNormalize(&plane->normal);
  if (status != ST_OK) return STATUS_ERR(status);
  // Points p on this plane satisfy dot(normal, p) = d.
  plane->d = dot(plane->normal, *origin);
  return ST_OK;
}

// Here points p on the plane satisfy dot(normal, p) + d = 0, the sign plnIntersectPlanes relies
// on.
void plnFromPointNormal(const Point3 *point, const Point3 *normal, PlaneEquation *plane) {
  plane->normal = *normal;
  plane->d = -dot(*normal, *point);
}

// The distance is unsigned and is scaled by the normal's length, hence the unit normal.
int plnPointDistance(const Point3 *planePoint, const Point3 *unitNormal, const Point3 *point, double *distance) {
  const Point3 offset = minus(*point, *planePoint);
  if (std::sqrt(dot(offset, offset)) <= kZero) {
    *distance = 0.0;
    return ST_OK;
  }
  *distance = std::fabs(dot(offset, *unitNormal));
  return ST_OK;
}

int plnIntersectPlanes(const Point3 *pointA, const Point3 *normalA, const Point3 *pointB, const Point3 *normalB,
                       Point3 *point, Point3 *direction, int *found) {
  PlaneEquation a, b;
  plnFromPointNormal(pointA, normalA, &a);
  plnFromPointNormal(pointB, normalB, &b);
  const Point3 u = cross(a.normal, b.normal);
  const double uu = dot(u, u);
  if (!(uu > kZero)) {
    *found = 0;
    return ST_OK;
  }
  // The point is cross(u, w) / uu, the point of the line nearest the origin. For z = 2 and x = 3,
  // u is (0, 1, 0), w is (-2, 0, 3) and the point is (3, 0, 2).
  const Point3 w = {a.d * b.normal.x - b.d * a.normal.x, a.d * b.normal.y - b.d * a.normal.y,
                    a.d * b.normal.z - b.d * a.normal.z};
  *point = {(u.y * w.z - u.z * w.y) / uu, (u.z * w.x - u.x * w.z) / uu, (u.x * w.y - u.y * w.x) / uu};
  *direction = u;
  *found = 1;
  return ST_OK;
}
