/*
 * Finds where segments, circles and arcs meet in the XY plane and gives each meeting point with
 * its parameter on both curves. The arc functions run the full-circle ones first, drop hits whose
 * angle cvXAngleInArc puts outside the range, and turn the rest into arc parameters. Between these
 * layers a circle hit travels as a fraction of a full turn from the X axis, so multiplying by 2 pi
 * gives back its angle. The 3P functions build an Arc from three points and pass it down. Callers
 * must check the status first, then the count or kind, because outputs without a hit can stay
 * unwritten.
 */
#include "core/cvX.h"

#include <cmath>
#include <utility>

#include "core/cv.h"
#include "core/cvArc.h"
#include "core/status.h"

namespace {

constexpr double kZero = 1e-14;                      // lengths, cross products, distances
// Twice kZero, so a value that passes a kZero test is also within snapping range.
constexpr double kSnap = 2e-14;                      // exact hits and parameter snapping
// The square of kZero, because cvXClassifyPoint compares squared lengths and takes no roots.
constexpr double kSquareZero = 1e-28;                // squared lengths of the point classification
constexpr double kEndMatch = 9.999999999999999e-10;  // end points of line/circle hits
constexpr double kTwoPi = 6.283185307179586;

bool onSegmentParam(double s) { return s >= -kZero && s <= 1.0 + kZero; }
// Leaves out the two limits themselves; cvXIntersectLineCircle asks this of both secant hits
// before it reports two.
bool strictlyOnSegmentParam(double s) { return s > -kZero && s < 1.0 + kZero; }

double distXY(const Point3 &p, const Point3 &q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Z counts here, so the end matching in cvXIntersectLineCircle works only when the segment end
// lies at the Z of the centre, which the computed points carry.
double dist3(const Point3 &p, const Point3 &q) {
  const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Point3 onCircle(const Point3 &centre, double radius, double angle) {
  return Point3{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), 0.0};
}

// Polar angle of p about the centre as a fraction of a full turn.
int circleParam(const Point3 &centre, const Point3 &p, double *u) {
  // The range is a whole turn from angle 0, counter-clockwise, whatever the direction of the arc
  // the circle belongs to.
  return cvArcParamAt(&centre, 0.0, kTwoPi, 0, &p, u);
}

// Arc parameter of an angle: its fraction of the range, flipped for a clockwise arc.
int arcParamOfAngle(double start, double end, int clockwise, double angle, double *u) {
  double fraction;
  // The fraction is counted from the start angle, while a clockwise arc has parameter 0 at its end
  // angle. An angle a quarter of the way up the range thus gives 0.25, or 0.75 when clockwise.
  const int status = cvArcAngleFraction(start, end, angle, &fraction);
  if (status != ST_OK) return status;
  *u = clockwise ? 1.0 - fraction : fraction;
  return ST_OK;
}

// Fraction of a full turn from the arc's first point in its direction of travel, in [0, 1).
int fullTurnParam(const Arc &arc, const Point3 &p, double *u) { return cvXFullTurnParam(&arc, &p, u); }

bool sameAngle(double a, double b) {
  // The remainder takes the difference to the nearest full turn, so 0 and 2 pi compare as equal.
  const double d = std::fabs(std::remainder(a - b, kTwoPi));
  return d <= 2.0 * kZero;
}

// Side and place of P against the segment A->B. Side -1: right of the line or before A;
// +1: left of it or beyond B; 0 on the segment. Place 1 inside, 2 at A, 3 at B, 0 off it.
void cvXClassifyPoint(const Point3 &A, const Point3 &B, const Point3 &P, int *side, int *place) {
  const double dx = B.x - A.x, dy = B.y - A.y;
  const double ex = P.x - A.x, ey = P.y - A.y;
  *side = 0;
  *place = 0;
  // These cross products are not divided by the segment length, so the same offset from the line
  // weighs more on a long segment.
  if (ex * dy - ey * dx > kZero) {
    *side = -1;
    return;
  }
  if (ey * dx - ex * dy > kZero) {
    *side = 1;
    return;
  }
  // P is on the line from here on. A negative product on either axis means that P lies behind A.
  if (ex * dx < -kSquareZero || ey * dy < -kSquareZero) {
    *side = -1;
    return;
  }
  // Only distances from A are left to compare. With A (0,0) and B (4,0), P (6,0) has ee 36 against
  // dd 16 and lies beyond B, while P (2,0) has ee 4 and lies inside.
  const double dd = dx * dx + dy * dy, ee = ex * ex + ey * ey;
  // A segment without length gives side 0 and place 0.
  if (dd <= kSquareZero) return;
  if (ee <= kSquareZero)
    *place = 2;
  else if (dd - ee > kSquareZero)
    *place = 1;
  else if (ee - dd <= kSquareZero)
    *place = 3;
  else
    *side = 1;
}

// Parameter of P on S0->S1, from x unless the segment is nearly vertical.
double paramOn(const Point3 &P, const Point3 &S0, const Point3 &S1) {
  // The segment must have a length, or both divisions fail; cvXIntersectLines deals with point
  // segments before it gets here. The result is not clamped to 0..1.
  if (std::fabs(S1.x - S0.x) > kZero) return (P.x - S0.x) / (S1.x - S0.x);
  return (P.y - S0.y) / (S1.y - S0.y);
}

// One end of an overlap: p is a segment end copied whole with its Z, s its parameter on A->B and t
// its parameter on Q->R.
struct LineHit {
  Point3 p;
  double s, t;
};

// Overlap of two collinear segments from the places of their ends against each other.
int cvXOverlapLines(const Point3 &A, const Point3 &B, const Point3 &Q, const Point3 &R, int placeA, int placeB,
                    int placeQ, int placeR, LineHit hits[2]) {
  // Each end lying on the other segment bounds the overlap. For A (0,0), B (4,0), Q (2,0), R
  // (6,0), B gives s 1, t 0.5 and Q gives s 0.5, t 0; after sorting, Q comes first.
  int n = 0;
  bool skipQ = false, skipR = false;
  if (placeA != 0) {
    hits[n++] = LineHit{A, 0.0, paramOn(A, Q, R)};
    // Place 2 means that A coincides with Q and place 3 that it coincides with R. That end is then
    // already recorded and must not be added again as a second hit.
    skipQ = skipQ || placeA == 2;
    skipR = skipR || placeA == 3;
  }
  if (placeB != 0) {
    hits[n++] = LineHit{B, 1.0, paramOn(B, Q, R)};
    skipQ = skipQ || placeB == 2;
    skipR = skipR || placeB == 3;
  }
  // The test on n keeps the writes within the two entries of hits.
  if (n < 2 && placeQ != 0 && !skipQ) hits[n++] = LineHit{Q, paramOn(Q, A, B), 0.0};
  if (n < 2 && placeR != 0 && !skipR) hits[n++] = LineHit{R, paramOn(R, A, B), 1.0};
  // Callers get the hits in the order of travel from A to B.
  if (n == 2 && hits[1].s < hits[0].s) std::swap(hits[0], hits[1]);
  return n;
}

struct CircleHit {
  Point3 p;
  double s;
  double u;
  bool isEnd;  // an end of the segment copied whole
};

}  // namespace

// Meets the two lines and sets kind to -1 when they are parallel, 0 when the point lies on both
// segments and 1 when it lies outside at least one. For kind -1 the point, s and t are left
// unwritten.
int cvXIntersectSegments2D(Point3 A, Point3 B, Point3 Q, Point3 R, double point[2], double *s, double *t, int *kind) {
  if (!point || !s || !t || !kind) return STATUS_ERR(ST_BAD_ARGS);
  *kind = -1;
  const double d1x = B.x - A.x, d1y = B.y - A.y;
  const double d2x = R.x - Q.x, d2y = R.y - Q.y;
  // For A (0,0), B (4,0), Q (1,-1), R (1,3) den is -16 and ns and nt are both -4, so s and t are
  // 0.25 and the point is (1,0).
  const double den = d2x * d1y - d1x * d2y;
  if (std::fabs(den) <= kZero) return ST_OK;
  *kind = 1;
  const double ex = Q.x - A.x, ey = Q.y - A.y;
  const double ns = d2x * ey - d2y * ex;
  const double nt = d1x * ey - d1y * ex;
  // A numerator within tolerance becomes an exact 0, so a hit at the first end of a segment
  // carries no rounding error.
  const double sv = std::fabs(ns) <= kZero ? 0.0 : ns / den;
  const double tv = std::fabs(nt) <= kZero ? 0.0 : nt / den;
  *s = sv;
  *t = tv;
  point[0] = A.x + sv * d1x;
  point[1] = A.y + sv * d1y;
  if (onSegmentParam(sv) && onSegmentParam(tv)) *kind = 0;
  return ST_OK;
}

// The kind is -1 for point segments that do not meet, 0 for a meeting on both segments, 1 for
// lines that cross outside at least one of them, 2 for parallel segments with at most one common
// point and 3 for an overlap with two ends. P2, s2 and t2 are written only for parallel segments
// that touch or overlap.
int cvXIntersectLines(Point3 A, Point3 B, Point3 Q, Point3 R, Point3 *P1, double *s1, double *t1, Point3 *P2,
                      double *s2, double *t2, int *kind) {
  if (!P1 || !s1 || !t1 || !P2 || !s2 || !t2 || !kind) return STATUS_ERR(ST_BAD_ARGS);
  *kind = -1;
  const double d1x = B.x - A.x, d1y = B.y - A.y;
  const double d2x = R.x - Q.x, d2y = R.y - Q.y;
  const double len1 = std::hypot(d1x, d1y), len2 = std::hypot(d2x, d2y);

  // Point segments.
  if (len1 <= kZero) {
    // Two point segments give kind -1 even when they coincide.
    if (len2 <= kZero) return ST_OK;
    const Point3 mid{(A.x + B.x) * 0.5, (A.y + B.y) * 0.5, (A.z + B.z) * 0.5};
    double dist;
    // The projection writes straight into P1 and t1, so these can change even when the kind stays
    // -1.
    cvProjectOnLine2D(&mid, &Q, &R, P1, t1, &dist);
    if (*t1 >= -kSnap && *t1 <= 1.0 + kSnap && dist < kZero) {
      *s1 = 0.0;
      *kind = 0;
    }
    return ST_OK;
  }
  if (len2 <= kZero) {
    const Point3 mid{(Q.x + R.x) * 0.5, (Q.y + R.y) * 0.5, (Q.z + R.z) * 0.5};
    double dist;
    cvProjectOnLine2D(&mid, &A, &B, P1, s1, &dist);
    if (*s1 >= -kSnap && *s1 <= 1.0 + kSnap && dist < kZero) {
      *t1 = 0.0;
      *kind = 0;
    }
    return ST_OK;
  }

  // Parallel.
  const double u1x = d1x / len1, u1y = d1y / len1, u2x = d2x / len2, u2y = d2y / len2;
  // Both directions have unit length, so this is the sine of the angle between them and the test
  // does not depend on the segment lengths.
  if (std::fabs(u2x * u1y - u2y * u1x) <= kZero) {
    int sideQ, placeQ, sideR, placeR, sideA, placeA, sideB, placeB;
    cvXClassifyPoint(A, B, Q, &sideQ, &placeQ);
    cvXClassifyPoint(A, B, R, &sideR, &placeR);
    cvXClassifyPoint(Q, R, A, &sideA, &placeA);
    cvXClassifyPoint(Q, R, B, &sideB, &placeB);
    *kind = 2;
    // A product of 1 means that both ends lie on the same side, which covers parallel lines apart
    // as well as collinear segments where one lies wholly before or beyond the other. Any other
    // product lets the overlap be worked out.
    if (sideQ * sideR < 1 && sideA * sideB < 1) {
      LineHit hits[2];
      const int n = cvXOverlapLines(A, B, Q, R, placeA, placeB, placeQ, placeR, hits);
      if (n >= 1) {
        *P1 = hits[0].p;
        *s1 = hits[0].s;
        *t1 = hits[0].t;
      }
      if (n == 2) {
        *P2 = hits[1].p;
        *s2 = hits[1].s;
        *t2 = hits[1].t;
        *kind = 3;
      } else if (n == 1) {
        *P2 = *P1;
        *s2 = 0.0;
        *t2 = 0.0;
      }
    }
    return ST_OK;
  }

  // Exact hits of an end on an axis-parallel segment; later hits win.
  bool hit = false;
  Point3 p{};
  double s = 0.0, t = 0.0;
  // A matching end is copied whole, which keeps its coordinates and Z exact, whereas a computed
  // point has Z 0. The other parameter is not limited to 0..1, so such a hit can still end as kind
  // 1.
  if (std::fabs(d1y) <= kZero && std::fabs(d1x) > kZero) {
    if (std::fabs(Q.y - A.y) <= kSnap) p = Q, t = 0.0, s = (Q.x - A.x) / (B.x - A.x), hit = true;
    if (std::fabs(R.y - A.y) <= kSnap) p = R, t = 1.0, s = (R.x - A.x) / (B.x - A.x), hit = true;
  }
  // Point segments have already returned, so with d1x about 0 the division by B.y - A.y is
  // possible.
  if (std::fabs(d1x) <= kZero) {
    if (std::fabs(Q.x - A.x) <= kSnap) p = Q, t = 0.0, s = (Q.y - A.y) / (B.y - A.y), hit = true;
    if (std::fabs(R.x - A.x) <= kSnap) p = R, t = 1.0, s = (R.y - A.y) / (B.y - A.y), hit = true;
  }
  if (std::fabs(d2x) <= kZero) {
    if (std::fabs(A.x - Q.x) <= kSnap) p = A, s = 0.0, t = (A.y - Q.y) / (R.y - Q.y), hit = true;
    if (std::fabs(B.x - Q.x) <= kSnap) p = B, s = 1.0, t = (B.y - Q.y) / (R.y - Q.y), hit = true;
  }
  if (std::fabs(d2y) <= kZero) {
    if (std::fabs(A.y - Q.y) <= kSnap) p = A, s = 0.0, t = (A.x - Q.x) / (R.x - Q.x), hit = true;
    if (std::fabs(B.y - Q.y) <= kSnap) p = B, s = 1.0, t = (B.x - Q.x) / (R.x - Q.x), hit = true;
  }

  if (!hit) {
    const double ex = Q.x - A.x, ey = Q.y - A.y;
    // Cannot be 0 here, since parallel and point segments have returned above.
    const double den = d2x * d1y - d2y * d1x;
    s = (ey * d2x - ex * d2y) / den;
    t = (ey * d1x - ex * d1y) / den;
    // Snapping comes before the point is computed, so that the point and the parameters agree.
    if (std::fabs(s) <= kSnap) s = 0.0;
    if (std::fabs(s - 1.0) <= kSnap) s = 1.0;
    if (std::fabs(t) <= kSnap) t = 0.0;
    if (std::fabs(t - 1.0) <= kSnap) t = 1.0;
    p = Point3{A.x + s * d1x, A.y + s * d1y, 0.0};
    // On an exactly vertical or horizontal segment the shared coordinate is known; taking it over
    // removes the rounding of A + s * d.
    if (A.x == B.x) p.x = A.x;
    if (A.y == B.y) p.y = A.y;
    if (Q.x == R.x) p.x = Q.x;
    if (Q.y == R.y) p.y = Q.y;
  }
  *P1 = p;
  *s1 = s;
  *t1 = t;
  *kind = onSegmentParam(s) && onSegmentParam(t) ? 0 : 1;
  return ST_OK;
}

// Reports up to two hits on the segment itself, ordered from A to B, with u1 and u2 as fractions
// of a full turn from the X axis. Hits on the line beyond the ends are dropped, and P2, s2 and u2
// are written only when count is 2.
int cvXIntersectLineCircle(Point3 A, Point3 B, Point3 centre, double radius, Point3 *P1, double *s1, double *u1,
                           Point3 *P2, double *s2, double *u2, int *count) {
  if (!P1 || !s1 || !u1 || !P2 || !s2 || !u2 || !count) return STATUS_ERR(ST_BAD_ARGS);
  *count = 0;
  const double dx = B.x - A.x, dy = B.y - A.y;
  const double len = std::hypot(dx, dy);
  if (!(len > kZero)) return ST_OK;  // a null segment meets nothing
  // Parameter of the foot of the perpendicular from the centre. For a circle of radius 5 about
  // (0,0) and the segment (-10,3) to (10,3) it is 0.5, the foot is (0,3), h below is 4, and the
  // hits (-4,3) and (4,3) have s 0.3 and 0.7.
  double u0 = ((centre.x - A.x) * dx + (centre.y - A.y) * dy) / (len * len);
  // Makes the foot coincide exactly with A in X and Y when it is nearly there.
  if (std::fabs(u0) <= 1e-13) u0 = 0.0;
  const Point3 foot{A.x + u0 * dx, A.y + u0 * dy, centre.z};
  const double dist = distXY(foot, centre);

  if (dist - radius > kZero) return ST_OK;

  CircleHit hits[2];
  int n = 0;
  if (std::fabs(dist - radius) <= kZero) {
    // Tangent.
    double s = u0;
    bool counts = onSegmentParam(s);
    // On a very short segment a tiny distance is a large step in s, so a foot just off an end is
    // matched by distance instead. Only the parameter is snapped; the point stays the foot.
    if (!counts && dist3(foot, A) <= kEndMatch) s = 0.0, counts = true;
    if (!counts && dist3(foot, B) <= kEndMatch) s = 1.0, counts = true;
    if (!counts) return ST_OK;
    hits[n++] = CircleHit{foot, s, 0.0, false};
  } else {
    // Secant: the point towards A first, then the one towards B.
    const double h = std::sqrt(radius * radius - dist * dist);
    const double ex = dx / len, ey = dy / len;
    auto computed = [&](double sign) {
      CircleHit c{Point3{foot.x + sign * h * ex, foot.y + sign * h * ey, centre.z}, 0.0, 0.0, false};
      // Divides by the larger component, which is not 0 because the segment has a length.
      c.s = std::fabs(dx) <= std::fabs(dy) ? (c.p.y - A.y) / dy : (c.p.x - A.x) / dx;
      if (!onSegmentParam(c.s)) {
        if (dist3(c.p, A) <= kEndMatch)
          c.s = 0.0;
        else if (dist3(c.p, B) <= kEndMatch)
          c.s = 1.0;
      }
      return c;
    };
    // An end on the circle replaces the computed hit, which gives an exact point and an exact
    // parameter of 0 or 1.
    const CircleHit towardsA =
        std::fabs(distXY(A, centre) - radius) <= kZero ? CircleHit{A, 0.0, 0.0, true} : computed(-1.0);
    const CircleHit towardsB =
        std::fabs(distXY(B, centre) - radius) <= kZero ? CircleHit{B, 1.0, 0.0, true} : computed(1.0);
    if (strictlyOnSegmentParam(towardsA.s) && strictlyOnSegmentParam(towardsB.s)) {
      hits[0] = towardsA;
      hits[1] = towardsB;
      n = 2;
      if (hits[1].s < hits[0].s) std::swap(hits[0], hits[1]);
      // One point found twice.
      if (std::fabs(hits[0].s - hits[1].s) <= kZero || distXY(hits[0].p, hits[1].p) <= kZero) {
        // The copied end is preferred to the computed point because it is exact.
        if (hits[1].isEnd && !hits[0].isEnd) hits[0] = hits[1];
        n = 1;
      }
    } else if (onSegmentParam(towardsA.s)) {
      hits[n++] = towardsA;
    } else if (onSegmentParam(towardsB.s)) {
      hits[n++] = towardsB;
    }
  }

  for (int i = 0; i < n; ++i) {
    // Done last, when it is settled which hits remain.
    const int status = circleParam(centre, hits[i].p, &hits[i].u);
    if (status != ST_OK) return status;
  }
  if (n >= 1) *P1 = hits[0].p, *s1 = hits[0].s, *u1 = hits[0].u;
  if (n == 2) *P2 = hits[1].p, *s2 = hits[1].s, *u2 = hits[1].u;
  *count = n;
  return ST_OK;
}

// Filters the hits of the full circle by the angular range; those that remain stay ordered along
// the segment. The outputs u1 and u2 are arc parameters, 0 at the end where travel starts.
int cvXIntersectLineArc(Point3 A, Point3 B, Point3 centre, double radius, double startAngle, double endAngle,
                        int clockwise, Point3 *P1, double *s1, double *u1, Point3 *P2, double *s2, double *u2,
                        int *count) {
  if (!P1 || !s1 || !u1 || !P2 || !s2 || !u2 || !count) return STATUS_ERR(ST_BAD_ARGS);
  Point3 q[2];
  double s[2], u[2];
  int n;
  int status = cvXIntersectLineCircle(A, B, centre, radius, &q[0], &s[0], &u[0], &q[1], &s[1], &u[1], &n);
  if (status != ST_OK) return status;

  bool inside[2] = {false, false};
  for (int i = 0; i < n; ++i) {
    int in;
    cvXAngleInArc(startAngle, endAngle, u[i] * kTwoPi, &in);
    inside[i] = in != 0;
  }
  int kept = 0;
  if (n >= 1 && inside[0]) kept = 1;
  if (n == 2 && inside[1]) {
    if (kept == 0) {
      // The second point takes the first place: x, y and s.
      q[0].x = q[1].x;
      q[0].y = q[1].y;
      s[0] = s[1];
      u[0] = u[1];
      kept = 1;
    } else {
      kept = 2;
    }
  }
  for (int i = 0; i < kept; ++i) {
    // Must follow the filtering, which needs u as a fraction of a full turn. For an arc from 0 to
    // pi, a hit at pi / 2 changes from 0.25 to 0.5.
    status = arcParamOfAngle(startAngle, endAngle, clockwise, u[i] * kTwoPi, &u[i]);
    if (status != ST_OK) return status;
  }
  if (kept >= 1) *P1 = q[0], *s1 = s[0], *u1 = u[0];
  if (kept == 2) *P2 = q[1], *s2 = s[1], *u2 = u[1];
  *count = kept;
  return ST_OK;
}

int cvXIntersectLineArc3P(Point3 A, Point3 B, Point3 p1, Point3 p2, Point3 p3, Point3 *P1, double *s1, double *u1,
                          Point3 *P2, double *s2, double *u2, int *count) {
  if (!count) return STATUS_ERR(ST_BAD_ARGS);
  Arc arc{};
  const int status = cvArcFrom3Points2D(&p1, &p2, &p3, &arc);
  // When the three points give no arc, count is left as the caller had it.
  if (status != ST_OK) return status;
  return cvXIntersectLineArc(A, B, arc.centre, arc.radius, arc.startAngle, arc.endAngle, arc.clockwise, P1, s1, u1, P2,
                             s2, u2, count);
}

int cvXIntersectLineCircle3P(Point3 A, Point3 B, Point3 p1, Point3 p2, Point3 p3, Point3 *P1, double *s1, double *u1,
                             Point3 *P2, double *s2, double *u2, int *count) {
  if (!P1 || !u1 || !P2 || !u2 || !count) return STATUS_ERR(ST_BAD_ARGS);
  Arc arc{};
  int status = cvArcFrom3Points2D(&p1, &p2, &p3, &arc);
  if (status != ST_OK) return status;
  // The range of a full turn replaces the arc's own angles, so its ends do not limit the hits. The
  // parameters from this call count from the X axis and are replaced below by ones that count from
  // p1.
  status = cvXIntersectLineArc(A, B, arc.centre, arc.radius, 0.0, kTwoPi, arc.clockwise, P1, s1, u1, P2, s2, u2, count);
  if (status != ST_OK) return status;
  if (*count >= 1 && (status = fullTurnParam(arc, *P1, u1)) != ST_OK) return status;
  if (*count == 2 && (status = fullTurnParam(arc, *P2, u2)) != ST_OK) return status;
  return ST_OK;
}

// Reports up to two points with Z 0, ordered by u on the first circle, w being the parameter on
// the second. A count of 3 means that both are the same circle; no point or parameter is written
// then.
int cvXIntersectCircles(Point3 C1, double r1, Point3 C2, double r2, Point3 *P1, double *u1, double *w1, Point3 *P2,
                        double *u2, double *w2, int *count) {
  if (!P1 || !u1 || !w1 || !P2 || !u2 || !w2 || !count) return STATUS_ERR(ST_BAD_ARGS);
  *count = 0;
  const double dx = C2.x - C1.x, dy = C2.y - C1.y;
  const double dist = std::hypot(dx, dy);
  if (dist <= kZero) {
    if (std::fabs(r1 - r2) <= kZero) *count = 3;
    return ST_OK;
  }
  if (dist - r1 - r2 > kZero) return ST_OK;

  const double ux = dx / dist, uy = dy / dist;
  Point3 pts[2];
  int n = 0;
  // The circles touch from outside, at the point of the first one that faces C2.
  if (std::fabs(dist - (r1 + r2)) <= kZero) {
    pts[n++] = Point3{C1.x + r1 * ux, C1.y + r1 * uy, 0.0};
  } else if (r1 - (dist + r2) > kZero || r2 - (dist + r1) > kZero) {
    return ST_OK;
  } else if (std::fabs(r1 - (dist + r2)) <= kZero) {
    pts[n++] = Point3{C1.x + r1 * ux, C1.y + r1 * uy, 0.0};
  } else if (std::fabs(r2 - (dist + r1)) <= kZero) {
    pts[n++] = Point3{C1.x - r1 * ux, C1.y - r1 * uy, 0.0};
  } else {
    // Distance from C1 along the centre line to the common chord. With r1 13, r2 15 and dist 14 it
    // is 5, and half the chord is 12.
    const double x = (dist * dist + r1 * r1 - r2 * r2) / (2.0 * dist);
    const Point3 mid{C1.x + x * ux, C1.y + x * uy, 0.0};
    const bool centreInside = dist - r1 <= kZero || dist - r2 <= kZero;
    // Both formulas give the same value in exact arithmetic and differ only in rounding. When one
    // centre lies inside the other circle, the smaller circle is used.
    const double h2 = centreInside && r1 <= r2 ? r1 * r1 - x * x : r2 * r2 - (dist - x) * (dist - x);
    // Rounding near a contact can push the square below 0; the circles then count as touching in
    // one point.
    if (h2 < 0.0) {
      pts[n++] = mid;
    } else {
      const double h = std::sqrt(h2);
      pts[n++] = Point3{mid.x - h * uy, mid.y + h * ux, 0.0};
      pts[n++] = Point3{mid.x + h * uy, mid.y - h * ux, 0.0};
    }
  }

  double u[2], w[2];
  for (int i = 0; i < n; ++i) {
    int status = circleParam(C1, pts[i], &u[i]);
    if (status == ST_OK) status = circleParam(C2, pts[i], &w[i]);
    if (status != ST_OK) return status;
  }
  // u and w belong to the same point, so they must be swapped together with it.
  if (n == 2 && u[1] < u[0]) {
    std::swap(pts[0], pts[1]);
    std::swap(u[0], u[1]);
    std::swap(w[0], w[1]);
  }
  *P1 = pts[0], *u1 = u[0], *w1 = w[0];
  if (n == 2) *P2 = pts[1], *u2 = u[1], *w2 = w[1];
  *count = n;
  return ST_OK;
}

// Keeps the common points that lie on both arcs. Arcs on the same circle are handled by their ends
// instead, and count becomes 3 when two such ends are found. The outputs u and w are arc
// parameters that follow each arc's own direction.
int cvXIntersectArcs(Point3 C1, double r1, double start1, double end1, int cw1, Point3 C2, double r2, double start2,
                     double end2, int cw2, Point3 *P1, double *u1, double *w1, Point3 *P2, double *u2, double *w2,
                     int *count) {
  if (!P1 || !u1 || !w1 || !P2 || !u2 || !w2 || !count) return STATUS_ERR(ST_BAD_ARGS);
  Point3 p[2];
  double u[2], w[2];
  int n;
  int status = cvXIntersectCircles(C1, r1, C2, r2, &p[0], &u[0], &w[0], &p[1], &u[1], &w[1], &n);
  if (status != ST_OK) return status;

  if (n == 1 || n == 2) {
    int kept = 0;
    for (int i = 0; i < n; ++i) {
      const double a1 = u[i] * kTwoPi, a2 = w[i] * kTwoPi;
      int in1, in2;
      cvXAngleInArc(start1, end1, a1, &in1);
      cvXAngleInArc(start2, end2, a2, &in2);
      if (!in1 || !in2) continue;
      // The arrays are compacted in place. As kept is never above i, no entry is overwritten
      // before it has been read.
      Point3 q = p[i];
      double uu, ww;
      if ((status = arcParamOfAngle(start1, end1, cw1, a1, &uu)) != ST_OK) return status;
      if ((status = arcParamOfAngle(start2, end2, cw2, a2, &ww)) != ST_OK) return status;
      p[kept] = q, u[kept] = uu, w[kept] = ww;
      ++kept;
    }
    n = kept;
  } else if (n == 3) {
    // One circle: collect the ends of the overlap. An end of the first arc that meets an end
    // already collected adds nothing.
    struct End {
      double angle;
      int ofArc;  // 2: an end of the second arc, 1: of the first
    };
    End ends[2];
    int m = 0;
    auto take = [&](double angle, int ofArc, double uu, double ww) {
      if (m == 2) return;
      // Only ends of different arcs are compared. The two ends of a full circle share one angle
      // and must both stay, or two equal full circles would not give two ends.
      for (int i = 0; i < m; ++i)
        if (ends[i].ofArc != ofArc && sameAngle(ends[i].angle, angle)) return;
      ends[m] = End{angle, ofArc};
      p[m] = onCircle(C1, r1, angle);
      u[m] = uu, w[m] = ww;
      ++m;
    };
    int in;
    double param;
    // With arc 1 from 0 to pi and arc 2 from pi / 2 to 3 pi / 2, the start of arc 2 gives u 0.5, w
    // 0 and the end of arc 1 gives u 1, w 0.5. If arc 2 began at pi and ended at 3 pi / 2, both
    // ends would fall on pi and count would be 1.
    cvXAngleInArc(start1, end1, start2, &in);
    if (in) {
      if ((status = arcParamOfAngle(start1, end1, cw1, start2, &param)) != ST_OK) return status;
      // The parameter of an arc's own end is known without computing: the start angle is 0, or 1
      // for a clockwise arc.
      take(start2, 2, param, cw2 ? 1.0 : 0.0);
    }
    cvXAngleInArc(start1, end1, end2, &in);
    if (in) {
      if ((status = arcParamOfAngle(start1, end1, cw1, end2, &param)) != ST_OK) return status;
      take(end2, 2, param, cw2 ? 0.0 : 1.0);
    }
    cvXAngleInArc(start2, end2, start1, &in);
    if (in && m < 2) {
      if ((status = arcParamOfAngle(start2, end2, cw2, start1, &param)) != ST_OK) return status;
      take(start1, 1, cw1 ? 1.0 : 0.0, param);
    }
    cvXAngleInArc(start2, end2, end1, &in);
    if (in && m < 2) {
      if ((status = arcParamOfAngle(start2, end2, cw2, end1, &param)) != ST_OK) return status;
      take(end1, 1, cw1 ? 0.0 : 1.0, param);
    }
    // Two ends give the overlap; a single one is where the arcs meet.
    n = m == 2 ? 3 : m;
  }

  // The order by full-turn fraction no longer holds once the arc is clockwise or its range passes
  // angle 0, so the points are sorted again by u.
  if ((n == 2 || n == 3) && u[1] < u[0]) {
    std::swap(p[0], p[1]);
    std::swap(u[0], u[1]);
    std::swap(w[0], w[1]);
  }
  if (n >= 1) *P1 = p[0], *u1 = u[0], *w1 = w[0];
  if (n >= 2) *P2 = p[1], *u2 = u[1], *w2 = w[1];
  *count = n;
  return ST_OK;
}

int cvXIntersectCircles3P(Point3 p1, Point3 p2, Point3 p3, Point3 q1, Point3 q2, Point3 q3, Point3 *P1, double *u1,
                          double *w1, Point3 *P2, double *u2, double *w2, int *count) {
  if (!P1 || !u1 || !w1 || !P2 || !u2 || !w2 || !count) return STATUS_ERR(ST_BAD_ARGS);
  Arc a{}, b{};
  int status = cvArcFrom3Points2D(&p1, &p2, &p3, &a);
  if (status != ST_OK) return status;
  if ((status = cvArcFrom3Points2D(&q1, &q2, &q3, &b)) != ST_OK) return status;
  // Both circles are passed as full turns from the X axis; the first hit is then measured again
  // from p1 and q1 in each arc's direction of travel.
  status = cvXIntersectArcs(a.centre, a.radius, 0.0, kTwoPi, a.clockwise, b.centre, b.radius, 0.0, kTwoPi, b.clockwise,
                            P1, u1, w1, P2, u2, w2, count);
  if (status != ST_OK) return status;
  if (*count >= 1) {
    if ((status = fullTurnParam(a, *P1, u1)) != ST_OK) return status;
    if ((status = fullTurnParam(b, *P1, w1)) != ST_OK) return status;
  }
  if (*count == 2) {
    if ((status = fullTurnParam(a, *P2, u2)) != ST_OK) return status;
    if ((status = fullTurnParam(b, *P2, w2)) != ST_OK) return status;
  }
  return ST_OK;
}

// The angle is compared as given, without adding or removing full turns, so the caller must supply
// it in the same turn as the range.
int cvXAngleInArc(double startAngle, double endAngle, double angle, int *inside) {
  if (!inside) return STATUS_ERR(ST_BAD_ARGS);
  auto near = [](double a, double b) { return std::fabs(a - b) <= kZero; };
  // Angles 0 and 2 pi are the same direction, so an angle at one also matches a range end at the
  // other.
  bool in = near(angle, startAngle) || near(angle, endAngle) ||
            (near(angle, 0.0) && (near(startAngle, kTwoPi) || near(endAngle, kTwoPi))) ||
            (near(angle, kTwoPi) && (near(startAngle, 0.0) || near(endAngle, 0.0)));
  if (!in) {
    // Otherwise the range passes angle 0. From 3 pi / 2 to pi / 2, 6.0 and 1.0 are inside and 3.0
    // is outside. Equal ends also go that way and accept every angle.
    if (startAngle < endAngle)
      in = startAngle - kZero <= angle && angle <= endAngle + kZero;
    else
      in = angle >= startAngle - kZero || angle <= endAngle + kZero;
  }
  *inside = in ? 1 : 0;
  return ST_OK;
}

int cvXFullTurnParam(const Arc *arc, const Point3 *p, double *u) {
  if (!arc || !p || !u) return STATUS_ERR(ST_BAD_ARGS);
  // A clockwise arc is travelled from endAngle downwards, so the turn measured is the one that
  // ends there.
  const double start = arc->clockwise ? arc->endAngle - kTwoPi : arc->startAngle;
  double value = 0.0;
  // Measured counter-clockwise in both cases and flipped at the end. For a clockwise arc, a point
  // a quarter turn after its first point gives 0.75 here and 0.25 as the result.
  const int status = cvArcParamOfPoint(&arc->centre, start, start + kTwoPi, 0, p, &value);
  if (status != ST_OK) return status;
  // Brings the value back by one turn. Values within kZero of the limits stay, so a rounding error
  // below 0 does not jump to nearly 1.
  if (value <= -kZero)
    value += 1.0;
  else if (value >= 1.0 + kZero)
    value -= 1.0;
  *u = arc->clockwise ? 1.0 - value : value;
  return ST_OK;
}
