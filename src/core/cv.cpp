/*
 * Measures points and segments, mostly in the XY plane: projection onto lines, closest points, the
 * gap between two segments, the side of a line and bounding boxes. The segment functions build on
 * the line functions, clamping the projection to the ends, and cvSegmentDistance combines four
 * such closest-point queries with an intersection test. Parameters run from 0 at the first end to
 * 1 at the second. There is no shared state, and results go to the caller's pointers.
 */
#include "core/cv.h"

#include <cfloat>
#include <cmath>

#include "core/cvX.h"
#include "core/status.h"

namespace {

constexpr double kZero = 1e-14;

double distXY(const Point3 &p, const Point3 &q) { return std::hypot(p.x - q.x, p.y - q.y); }

double dist3(const Point3 &p, const Point3 &q) {
  const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Point3 midpoint(const Point3 &a, const Point3 &b) {
  return Point3{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
}

// Clamps the projection parameter onto the segment a-b as the closest-point functions do.
void clampToSegment(const Point3 &a, const Point3 &b, Point3 *point, double *t) {
  // A parameter beyond an end by less than 1e-14 is left alone, so results may lie outside 0 to 1
  // by that much.
  if (*t >= 1.0 + kZero) {
    *point = b;
    *t = 1.0;
  } else if (*t <= -kZero) {
    *point = a;
    *t = 0.0;
  }
}

}  // namespace

int cvProjectOnLine2D(const Point3 *q, const Point3 *a, const Point3 *b, Point3 *point, double *t, double *distance) {
  if (!q || !a || !b || !point || !t) return STATUS_ERR(ST_BAD_ARGS);
  const double dx = b->x - a->x, dy = b->y - a->y;
  const double len = std::hypot(dx, dy);
  Point3 p;
  double param = 0.0;
  // For a = (0,0), b = (4,0) and q = (3,5), s is 3, the foot is (3,0), the parameter 0.75 and the
  // distance 5. The foot takes its Z from a. When a and b coincide in XY there is no direction to
  // divide by, so the midpoint is used with parameter 0.
  if (len > kZero) {
    const double ux = dx / len, uy = dy / len;
    const double s = (q->x - a->x) * ux + (q->y - a->y) * uy;
    p = Point3{a->x + s * ux, a->y + s * uy, a->z};
    param = s / len;
  } else {
    p = midpoint(*a, *b);
  }
  *point = p;
  *t = param;
  if (distance) *distance = distXY(*q, p);
  return ST_OK;
}

int cvProjectOnLine(const Point3 *q, const Point3 *a, const Point3 *b, Point3 *point, double *t, double *distance) {
  if (!q || !a || !b || !point || !t) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 d{b->x - a->x, b->y - a->y, b->z - a->z};
  const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  Point3 p;
  double param = 0.0;
  // Same steps as the XY version, but Z counts in the length and the projection, so a vertical
  // segment is an ordinary case here.
  if (len > kZero) {
    const Point3 u{d.x / len, d.y / len, d.z / len};
    const double s = (q->x - a->x) * u.x + (q->y - a->y) * u.y + (q->z - a->z) * u.z;
    p = Point3{a->x + s * u.x, a->y + s * u.y, a->z + s * u.z};
    param = s / len;
  } else {
    p = midpoint(*a, *b);
  }
  *point = p;
  *t = param;
  if (distance) *distance = dist3(*q, p);
  return ST_OK;
}

int cvClosestPointOnSegment2D(const Point3 *q, const Point3 *a, const Point3 *b, Point3 *point, double *t,
                              double *distance) {
  if (!point || !t) return STATUS_ERR(ST_BAD_ARGS);
  Point3 p;
  double param;
  // No distance is requested, because clamping may still move the foot; it is measured afterwards.
  // Working in locals leaves the outputs untouched if the projection refuses its arguments.
  const int status = cvProjectOnLine2D(q, a, b, &p, &param, nullptr);
  if (status != ST_OK) return status;
  clampToSegment(*a, *b, &p, &param);
  *point = p;
  *t = param;
  if (distance) *distance = distXY(*q, p);
  return ST_OK;
}

int cvClosestPointOnSegment(const Point3 *q, const Point3 *a, const Point3 *b, Point3 *point, double *t,
                            double *distance) {
  if (!point || !t) return STATUS_ERR(ST_BAD_ARGS);
  Point3 p;
  double param;
  const int status = cvProjectOnLine(q, a, b, &p, &param, nullptr);
  if (status != ST_OK) return status;
  clampToSegment(*a, *b, &p, &param);
  *point = p;
  *t = param;
  if (distance) *distance = dist3(*q, p);
  return ST_OK;
}

void cvSegmentDistance(const Point3 *a0, const Point3 *a1, const Point3 *b0, const Point3 *b1, double *distance,
                       double *paramA, Point3 *pointA, double *paramB, Point3 *pointB) {
  if (!a0 || !a1 || !b0 || !b1 || !distance || !paramA || !pointA || !paramB || !pointB) {
    STATUS_ERR(ST_BAD_ARGS);
    return;
  }
  // In the plane, the shortest gap between two segments that do not cross always involves an end
  // of one of them, so four end cases are enough. On bad arguments the outputs stay unwritten.
  double best = DBL_MAX, bestA = 0.0, bestB = 0.0;
  Point3 onA = *a0, onB = *b0;
  // An end of one segment against the other segment.
  struct EndCase {
    const Point3 *end;
    double endParam;
    bool endOnA;
  };
  const EndCase cases[4] = {{a0, 0.0, true}, {a1, 1.0, true}, {b0, 0.0, false}, {b1, 1.0, false}};
  for (const EndCase &c : cases) {
    Point3 foot;
    double t, d;
    if (c.endOnA) {
      cvClosestPointOnSegment2D(c.end, b0, b1, &foot, &t, &d);
    } else {
      cvClosestPointOnSegment2D(c.end, a0, a1, &foot, &t, &d);
    }
    // Strictly less keeps the earliest case on a tie, as with parallel segments, where the ends of
    // the first segment are tried before those of the second.
    if (d < best) {
      best = d;
      if (c.endOnA) {
        bestA = c.endParam, onA = *c.end, bestB = t, onB = foot;
      } else {
        bestB = c.endParam, onB = *c.end, bestA = t, onA = foot;
      }
    }
  }
  // An end that touches the other segment already gives zero, so the crossing test is needed only
  // for a positive gap. Diagonals of a square show why: every end is away from the other diagonal,
  // yet they meet in the middle.
  if (best > 0.0) {
    // Segments that cross meet at their crossing.
    double cross[2], s, t;
    int kind;
    cvXIntersectSegments2D(*a0, *a1, *b0, *b1, cross, &s, &t, &kind);
    if (kind == 0) {
      best = 0.0;
      bestA = s, bestB = t;
      // Each point takes its height from its own segment at its own parameter, so the two can
      // differ in Z although the XY distance is zero.
      onA = Point3{cross[0], cross[1], a0->z + s * (a1->z - a0->z)};
      onB = Point3{cross[0], cross[1], b0->z + t * (b1->z - b0->z)};
    }
  }
  *distance = best;
  *paramA = bestA;
  *pointA = onA;
  *paramB = bestB;
  *pointB = onB;
}

int cvOrientation2D(const Point3 *a, const Point3 *b, const Point3 *q, int *side) {
  if (!a || !b || !q || !side) return STATUS_ERR(ST_BAD_ARGS);
  const double ux = b->x - a->x, uy = b->y - a->y;
  const double vx = q->x - a->x, vy = q->y - a->y;
  int result = 0;
  if (ux * ux + uy * uy > kZero && vx * vx + vy * vy > kZero) {
    // The cross product is not normalised, so it grows with the lengths: a = (0,0), b = (2,0), q =
    // (1,3) gives 2 * 3 - 0 * 1 = 6, side 1 for left. Because squared lengths are compared with
    // 1e-14, vectors up to 1e-7 long count as null and give 0.
    const double c = ux * vy - uy * vx;
    if (c > kZero)
      result = 1;
    else if (c < -kZero)
      result = -1;
  }
  *side = result;
  return ST_OK;
}

int cvOrientation2DTol(double tol, const Point3 *a, const Point3 *b, const Point3 *q, int *side) {
  if (!a || !b || !q || !side) return STATUS_ERR(ST_BAD_ARGS);
  const double ux = b->x - a->x, uy = b->y - a->y;
  const double vx = q->x - a->x, vy = q->y - a->y;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  int result = 0;
  // The tests against zero protect the divisions below when tol is zero or negative.
  if (lu > tol && lv > tol && lu > 0.0 && lv > 0.0) {
    // This is the sine of the angle, so tol acts as an angular limit regardless of distance. With
    // tol 0.01, b = (1,0) and q = (100,0.5) seen from the origin give about 0.005, hence 0, where
    // cvOrientation2D reports 1.
    const double s = (ux / lu) * (vy / lv) - (uy / lu) * (vx / lv);
    if (s >= tol)
      result = 1;
    else if (s <= -tol)
      result = -1;
  }
  *side = result;
  return ST_OK;
}

int cvBoxOfSegment(const Point3 *p, const Point3 *q, BBox *box) {
  if (!p || !q || !box) return STATUS_ERR(ST_BAD_ARGS);
  // The ends may come in any order. A segment parallel to an axis gives a box of zero thickness,
  // which still counts as set.
  box->minX = std::fmin(p->x, q->x);
  box->minY = std::fmin(p->y, q->y);
  box->minZ = std::fmin(p->z, q->z);
  box->maxX = std::fmax(p->x, q->x);
  box->maxY = std::fmax(p->y, q->y);
  box->maxZ = std::fmax(p->z, q->z);
  return ST_OK;
}
