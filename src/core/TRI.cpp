/*
 * Answers point and plane questions about one triangle at a time, given as bare corners or as a
 * mesh record, and keeps the global change counter. The nearest-point search lays the triangle
 * flat, reuses the strict XY inside test and falls back to the three sides. The plane tests share
 * two helpers: one decides from the corners whether the plane meets the triangle, the other walks
 * the sides for crossings. The combined test runs both on a single corner lookup.
 */
#include "core/TRI.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/cv.h"
#include "core/mesh.h"
#include "core/pln.h"
#include "core/status.h"

int g_changeCounter = 0;

namespace {

constexpr double kZero = 1e-14;
constexpr double kNull = 1e-6;
// Largest stamp; part-file readers accept 0 .. kMaxStamp.
constexpr int kMaxStamp = 1 << 30;

Point3 minus(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// XY cross product of b - a and c - a.
double cross2D(const Point3 &a, const Point3 &b, const Point3 &c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}
Point3 toFrame(const Matrix3 &frame, const Point3 &v) {
  return {frame.m[0][0] * v.x + frame.m[0][1] * v.y + frame.m[0][2] * v.z,
          frame.m[1][0] * v.x + frame.m[1][1] * v.y + frame.m[1][2] * v.z, 0.0};
}

}  // namespace

// Each cross product tells on which side of one triangle side the point lies. Only equal signs
// matter, so either winding works. For corners (0,0), (1,0), (0,1) and point (0.25,0.25) they are
// 0.25, 0.5 and 0.25; both products are 0.125, so the flag is 1.
int TRIPointInTriangleXY(const Point3 *point, const Point3 *corners, int *flag) {
  *flag = 0;
  const Point3 &a = corners[0], &b = corners[1], &c = corners[2];
  const Point3 &p = *point;
  if (p.x < std::min({a.x, b.x, c.x}) - kNull || p.x > std::max({a.x, b.x, c.x}) + kNull) return ST_OK;
  if (p.y < std::min({a.y, b.y, c.y}) - kNull || p.y > std::max({a.y, b.y, c.y}) + kNull) return ST_OK;
  // Written as a negated comparison so that a NaN area is turned away too.
  if (!(std::fabs(cross2D(a, b, c)) > kZero)) return ST_OK;
  const double sAB = cross2D(a, b, p);
  const double sBC = cross2D(b, c, p);
  const double sCA = cross2D(c, a, p);
  if (sAB * sBC > kZero && sBC * sCA > kZero) *flag = 1;
  return ST_OK;
}

int TRIVerticalLinePlane(const Point3 *point, const Point3 *planePoint, const Point3 *planeNormal, Point3 *out,
                         int *found) {
  const Point3 &n = *planeNormal;
  const Point3 &p = *planePoint;
  if (!(std::fabs(n.z) >= kNull)) {
    *out = {point->x, point->y, -DBL_MAX};
    *found = 0;
    return ST_OK;
  }
  // Solves n . (p - (x, y, z)) = 0 for z; the height of `point` plays no part. With n = (0, 0.6,
  // 0.8), p = (0, 0, 1) and y = 4, q is -2.4 + 0.8 = -1.6 and z is -2.
  const double q = n.x * (p.x - point->x) + n.y * (p.y - point->y) + n.z * p.z;
  double z = q / n.z;
  // Snap the height itself: the numerator alone says nothing about it when n.z is small.
  if (std::fabs(z) < kNull) z = 0.0;
  *out = {point->x, point->y, z};
  *found = 1;
  return ST_OK;
}

int TRIClosestPoint(const Point3 *corners, const Point3 *unitNormal, const Point3 *point, double *distance,
                    Point3 *out) {
  *distance = DBL_MAX;
  const Point3 &a = corners[0], &b = corners[1], &c = corners[2];
  const Point3 &n = *unitNormal;
  const Point3 &q = *point;
  // m is the signed distance from q to the plane along n. It is a true length only for a unit
  // normal, and `foot` lands on the plane only then.
  const double m = dot(minus(a, q), n);
  const Point3 foot = {q.x + m * n.x, q.y + m * n.y, q.z + m * n.z};

  Matrix3 frame;
  const int status = bsFrameFromZAxis(&n, &frame);
  if (status != ST_OK) return STATUS_ERR(status);
  // Corner a becomes the origin. Corners and foot share one plane, so their height in this frame
  // carries nothing and toFrame drops it.
  const Point3 flat[3] = {{0.0, 0.0, 0.0}, toFrame(frame, minus(b, a)), toFrame(frame, minus(c, a))};
  const Point3 flatFoot = toFrame(frame, minus(foot, a));
  int inside = 0;
  TRIPointInTriangleXY(&flatFoot, flat, &inside);
  if (inside) {
    *distance = std::fabs(m);
    *out = foot;
    return ST_OK;
  }

  // Reached when the foot is outside, on or very near a side, or when the triangle is too thin for
  // the inside test; the nearest point is then sought on the sides.
  const Point3 *sides[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
  for (const auto &side : sides) {
    Point3 candidate;
    double t = 0.0, d = 0.0;
    cvClosestPointOnSegment(&q, side[0], side[1], &candidate, &t, &d);
    // The strict comparison keeps the earlier side on a tie, as when the nearest point is a corner
    // shared by two sides.
    if (d < *distance) {
      *distance = d;
      *out = candidate;
    }
  }
  return ST_OK;
}

int TRINextStamp() {
  const int stamp = g_changeCounter;
  if (g_changeCounter < kMaxStamp) ++g_changeCounter;
  return stamp;
}

int TRISetStampCounter(int n) {
  if (n < 0 || n > kMaxStamp) return STATUS_ERR(ST_BAD_ARGS);
  g_changeCounter = n;
  return ST_OK;
}

// With the counter at 7, n = 12 raises it to 12, and a later n = 5 leaves it at 12. A valid
// counter is never negative, so callers can tell it from an error code.
int TRIRaiseStampCounter(int n) {
  if (n < 0 || n > kMaxStamp) return STATUS_ERR(ST_BAD_ARGS);
  if (g_changeCounter < n) g_changeCounter = n;
  return g_changeCounter;
}

// ---- Mesh triangles

namespace {

// Twice the XY area of the triangle a, b, c.
double area2D(const Point3 &a, const Point3 &b, const Point3 &c) { return std::fabs(cross2D(a, b, c)); }

}  // namespace

// Compares the areas spanned by the point and each side with the triangle's own. For corners
// (0,0), (1,0), (0,1) the total is 1: point (0.25,0.25) sums to 1 and is inside, while (1,1)
// reaches 2 after two sides and is outside.
int TRIPointInTriangle(const Point3 *point, const MeshTriangle *tri, MeshEdge **side, int *flag) {
  *flag = 0;
  MeshVertex *vertices[6];
  int count = 0;
  int status = meshGetTriangleVertices(tri, vertices, &count);
  if (status != ST_OK) return STATUS_ERR(status);
  if (count != 3) return STATUS_ERR(ST_BAD_ARGS);
  const double total = area2D(vertices[0]->position, vertices[1]->position, vertices[2]->position);
  MeshEdge *sides[3] = {tri->e0, tri->e1, tri->e2};
  double sum = 0.0;
  for (MeshEdge *e : sides) {
    sum += area2D(e->from->position, e->to->position, *point);
    // This looks at the running sum, not at one side's share: once e0 has added more than 1e-14,
    // no later side is reported.
    if (sum <= kZero) {
      if (side != nullptr) *side = e;
      *flag = 1;
      return ST_OK;
    }
    if (sum > total + kNull) return ST_OK;
  }
  *flag = 1;
  return ST_OK;
}

namespace {

// Whether the plane cuts or touches the triangle of these corners (not parallel to it, corners
// not all on one side).
bool cornersCut(MeshVertex *const corners[3], const MeshTriangle *tri, const Point3 *planePoint,
                const Point3 *planeNormal) {
  Point3 linePoint, direction;
  int found = 0;
  plnIntersectPlanes(&corners[0]->position, &tri->normal, planePoint, planeNormal, &linePoint, &direction, &found);
  if (!found) return false;
  int above = 0, below = 0;
  for (int k = 0; k < 3; ++k) {
    Point3 v = minus(corners[k]->position, *planePoint);
    const double tol = g_toleranceTable.values[1];
    // Scaling to unit length makes s depend on direction rather than distance, so kZero suits
    // corners near and far. A corner almost at planePoint has no dependable direction and keeps
    // its raw, tiny vector.
    if (!(std::fabs(v.x) <= tol && std::fabs(v.y) <= tol && std::fabs(v.z) <= tol)) bsNormalize(&v);
    const double s = dot(v, *planeNormal);
    if (s > kZero) ++above;
    if (s < -kZero) ++below;
  }
  // Corners on the plane count for neither side, so a plane that only touches a corner (above = 2,
  // below = 0) still passes.
  return above != 3 && below != 3;
}

// Up to two distinct crossings of the sides e0, e1, e2 with the plane.
void sideCrossings(const MeshTriangle *tri, const Point3 *planePoint, const Point3 *planeNormal, Point3 *point1,
                   MeshEdge **side1, Point3 *point2, MeshEdge **side2, int *count) {
  MeshEdge *sides[3] = {tri->e0, tri->e1, tri->e2};
  for (MeshEdge *e : sides) {
    Point3 p;
    double t = 0.0;
    int hit = 0;
    plnIntersectLine(&e->from->position, &e->to->position, planePoint, planeNormal, &p, &t, &hit);
    // The margin at both ends keeps crossings at corners, which may therefore turn up on two
    // sides.
    if (!hit || !(t > -kZero && t < 1.0 + kZero)) continue;
    if (*count == 0) {
      *point1 = p;
      *side1 = e;
      *count = 1;
      continue;
    }
    *point2 = p;
    // Drops the second sighting of a shared corner. point2 is already overwritten by then, so it
    // means something only when count is 2.
    const Point3 d = minus(p, *point1);
    if (std::sqrt(dot(d, d)) > kZero) {
      *side2 = e;
      *count = 2;
      break;
    }
  }
}

}  // namespace

int TRIIsTriangleCut(const MeshTriangle *tri, const Point3 *planePoint, const Point3 *planeNormal) {
  if (tri == nullptr) return 0;
  MeshVertex *corners[3];
  if (meshGetTriangleCorners(tri, corners) != ST_OK) return 0;
  return cornersCut(corners, tri, planePoint, planeNormal) ? 1 : 0;
}

int TRIIntersectTrianglePlane(const MeshTriangle *tri, const Point3 *planePoint, const Point3 *planeNormal,
                              Point3 *point1, MeshEdge **side1, Point3 *point2, MeshEdge **side2, int *count) {
  *count = 0;
  if (tri == nullptr) return STATUS_ERR(ST_NULL_REF);
  MeshVertex *corners[3];
  int status = meshGetTriangleCorners(tri, corners);
  if (status != ST_OK) return STATUS_ERR(status);
  Point3 linePoint, direction;
  int found = 0;
  status = plnIntersectPlanes(&corners[0]->position, &tri->normal, planePoint, planeNormal, &linePoint, &direction,
                              &found);
  if (status != ST_OK) return STATUS_ERR(status);
  // No corner test is made here: a plane that misses the triangle leaves count at 0 because no
  // side yields a crossing within its ends.
  if (!found) return ST_OK;
  sideCrossings(tri, planePoint, planeNormal, point1, side1, point2, side2, count);
  return ST_OK;
}

int TRICutTrianglePlane(const MeshTriangle *tri, const Point3 *planePoint, const Point3 *planeNormal, int *cut,
                        Point3 *point1, MeshEdge **side1, Point3 *point2, MeshEdge **side2, int *count) {
  *cut = 0;
  *count = 0;
  if (tri == nullptr) return ST_OK;
  MeshVertex *corners[3];
  // Unlike TRIIntersectTrianglePlane, a failed corner lookup is reported as "not cut" and not as
  // an error.
  if (meshGetTriangleCorners(tri, corners) != ST_OK || !cornersCut(corners, tri, planePoint, planeNormal))
    return ST_OK;
  *cut = 1;
  sideCrossings(tri, planePoint, planeNormal, point1, side1, point2, side2, count);
  return ST_OK;
}
