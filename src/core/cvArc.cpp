/*
 * Builds circular arcs and circles from points, evaluates and measures them, finds nearest points
 * on them and strokes them into point chains. Both planar and spatial forms end in one planar
 * record: spatial input is first turned into a plane frame, worked on in that frame's X and Y, and
 * mapped back to world coordinates. In the records built by the planar constructors, startAngle to
 * endAngle runs counter-clockwise, and a set clockwise flag only reverses the direction of travel,
 * so parameters become 1 - u. Many three-point queries fall back to the chord p0-p2 when no arc
 * can be built. Tolerances come from the shared table g_toleranceTable, and the box function
 * strokes into one shared scratch array.
 */
#include "core/cvArc.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/cv.h"
#include "core/cvX.h"
#include "core/status.h"

namespace {

constexpr double kZero = 1e-14;
// Serves both as a shortest usable length and, for cross products of unit vectors, as the smallest
// sine of the angle between them.
constexpr double kNullLength = 1e-6;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kTwoPiAndZero = 6.283185307179596;  // 2 pi + 1e-14
constexpr double kThird = 0.3333333333333333;
constexpr double kMaxChords = 1000000.0;  // sanity limit of stroking
constexpr int64_t kReseedEvery = 64;      // exact sine and cosine every this many points

// Read from the table at each call, so a change of the table takes effect at once.
double coincidenceTol() { return g_toleranceTable.values[1]; }

Point3 sub(const Point3 &a, const Point3 &b) { return Point3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 add(const Point3 &a, const Point3 &b) { return Point3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 scaled(const Point3 &a, double k) { return Point3{a.x * k, a.y * k, a.z * k}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double len3(const Point3 &a) { return std::sqrt(dot(a, a)); }
double distXY(const Point3 &p, const Point3 &q) { return std::hypot(p.x - q.x, p.y - q.y); }
double dist3(const Point3 &p, const Point3 &q) { return len3(sub(p, q)); }
Point3 cross(const Point3 &a, const Point3 &b) {
  return Point3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// atan2 of the XY offset moved into [0, 2 pi).
double polarAngle(const Point3 &centre, const Point3 &p) {
  double a = std::atan2(p.y - centre.y, p.x - centre.x);
  if (a < 0.0) a += kTwoPi;
  // A tiny negative angle such as -1e-17 rounds to exactly 2 pi after the addition above; this
  // brings it back to 0 and keeps the upper bound open.
  if (a >= kTwoPi) a -= kTwoPi;
  return a;
}

// Dot products with the axes undo toWorld only while the axes are unit length and perpendicular to
// each other.
Point3 toFrame(const PlaneFrame &f, const Point3 &p) {
  const Point3 d = sub(p, f.origin);
  return Point3{dot(d, f.xAxis), dot(d, f.yAxis), dot(d, f.zAxis)};
}

// For directions such as tangents: the origin is not added. Positions go through toWorld.
Point3 vectorToWorld(const PlaneFrame &f, const Point3 &v) {
  return add(add(scaled(f.xAxis, v.x), scaled(f.yAxis, v.y)), scaled(f.zAxis, v.z));
}

Point3 toWorld(const PlaneFrame &f, const Point3 &p) { return add(f.origin, vectorToWorld(f, p)); }

// The rows of the matrix are the axes, in the order X, Y, Z.
PlaneFrame frameFromMatrix(const Point3 &origin, const Matrix3 &m) {
  return PlaneFrame{origin, Point3{m.m[0][0], m.m[0][1], m.m[0][2]}, Point3{m.m[1][0], m.m[1][1], m.m[1][2]},
                    Point3{m.m[2][0], m.m[2][1], m.m[2][2]}};
}

// centre + radius x unit(p - centre); the offset stays unnormalised when not above minLength.
Point3 radialPoint(const Point3 &centre, double radius, const Point3 &p, double minLength) {
  Point3 v = sub(p, centre);
  const double l = len3(v);
  if (l > minLength) v = scaled(v, 1.0 / l);
  return add(centre, scaled(v, radius));
}

// Parameter of a point on the full circle of the record, from its first point in its direction
// of travel, in [0, 1).
int fullCircleParam(const Arc &arc, const Point3 &p, double *param) {
  // The record is widened to a whole turn that begins where travel begins: at startAngle, or for a
  // clockwise record one turn below endAngle. With clockwise set and endAngle = pi/2, start
  // becomes -3pi/2; a point at angle 0 gives u = 0.75, and the reversal at the end makes it 0.25,
  // a quarter turn clockwise from pi/2.
  double start = arc.startAngle, end = arc.endAngle;
  if (arc.clockwise)
    start = end - kTwoPi;
  else
    end = start + kTwoPi;
  double u;
  // The flag is passed as 0 because the whole turn must be removed from u before the direction is
  // reversed.
  const int status = cvArcParamOfPoint(&arc.centre, start, end, 0, &p, &u);
  if (status != ST_OK) return status;
  if (u <= -kZero)
    u += 1.0;
  else if (u >= 1.0 + kZero)
    u -= 1.0;
  *param = arc.clockwise ? 1.0 - u : u;
  return ST_OK;
}

// Chord counts; checked in double before the cast.
int chordCount(double tol, double radius, double factor, int minimum, int *n) {
  // The negated comparisons here and below also reject NaN, which a plain tol <= 0.0 would let
  // through.
  if (!(tol > 0.0)) return STATUS_ERR(ST_BAD_TOLERANCE);
  if (!(radius >= 0.0)) return STATUS_ERR(ST_BAD_ARGS);
  // With both factors amounting to 0.75 per radian, the gap between a chord and the arc is about
  // tol / 9 when the division is fine. A circle with tol 0.01 and radius 1 gives sqrt(200) * 4.712
  // = 66.6, cut to 66 chords.
  const double chords = std::sqrt(radius / (tol / 2.0)) * factor;
  if (!(chords <= kMaxChords)) return STATUS_ERR(ST_BAD_ARGS);
  // The limit checked above keeps the value within int; casting a double outside that range is
  // undefined behaviour.
  const int count = static_cast<int>(chords);
  *n = count < minimum ? minimum : count;
  return ST_OK;
}

// The factor is 2 pi * 0.75, so a circle is divided as finely as an arc with a sweep of 2 pi in
// arcChordCount; only the minimum differs, 5 against 15.
int circleChordCount(double tol, double radius, int *n) { return chordCount(tol, radius, 4.71238898038469, 5, n); }

// The sweep may be negative, for a chain running clockwise; only its size matters for the count.
// The minimum of 15 also keeps callers from dividing the sweep by zero.
int arcChordCount(double tol, double radius, double sweep, int *n) {
  return chordCount(tol, radius, std::fabs(sweep) * 0.75, 15, n);
}

// Appends n + 1 points from angle a0 in steps of d by the Chebyshev recurrence, taking exact
// values now and then so that long chains do not drift.
int appendArcPoints(const Point3 &centre, double radius, double a0, double d, int64_t n, ElemArray *points) {
  // The recurrence cos(a + d) = 2 cos(d) cos(a) - cos(a - d), and the same for the sine, needs the
  // two preceding values, so the point one step before a0 is prepared as well.
  double prevX = radius * std::cos(a0 - d), prevY = radius * std::sin(a0 - d);
  double curX = radius * std::cos(a0), curY = radius * std::sin(a0);
  const double c2 = 2.0 * std::cos(d);
  // Room for the whole chain at once; when that fails the appends report it.
  if (n < INT32_MAX && points->count + n + 1 <= INT32_MAX)
    arrayReserveElem(points, static_cast<int>(points->count + n + 1));
  for (int64_t i = 0; i <= n; ++i) {
    // Both values of the recurrence are renewed together; an exact current value with a drifted
    // previous one would bring the error straight back. The angle is a0 + i * d rather than a
    // running sum, which would gather rounding errors.
    if (i > 0 && i % kReseedEvery == 0) {
      const double a = a0 + static_cast<double>(i) * d;
      prevX = radius * std::cos(a - d), prevY = radius * std::sin(a - d);
      curX = radius * std::cos(a), curY = radius * std::sin(a);
    }
    const Point3 p{centre.x + curX, centre.y + curY, centre.z};
    // On failure the points appended so far stay in the array, and callers may still use them.
    const int status = arrayAppendElem(&p, points);
    if (status != ST_OK) return status;
    const double nextX = c2 * curX - prevX, nextY = c2 * curY - prevY;
    prevX = curX, prevY = curY;
    curX = nextX, curY = nextY;
  }
  return ST_OK;
}

// Maps every point in the array in place, so the array must hold nothing but points in frame
// coordinates. Calling it twice, or on points already in world coordinates, would displace them.
void mapPointsToWorld(const PlaneFrame &frame, ElemArray *points) {
  Point3 *p = static_cast<Point3 *>(points->data);
  for (int i = 0; i < points->count; ++i) p[i] = toWorld(frame, p[i]);
}

// Builds the 3D arc or circle through three points.
int arcOrCircle3D(int isArc, const Point3 *p0, const Point3 *p1, const Point3 *p2, Arc *arc, PlaneFrame *frame) {
  return isArc ? cvArcFrom3Points(p0, p1, p2, arc, frame) : cvCircleFrom3Points(p0, p1, p2, arc, frame);
}

int arcOrCircle2D(int isArc, const Point3 *p0, const Point3 *p1, const Point3 *p2, Arc *arc) {
  return isArc ? cvArcFrom3Points2D(p0, p1, p2, arc) : cvCircleFrom3Points2D(p0, p1, p2, arc);
}

// Strokes the arc from p0 through p1 to p2; collinear points leave p0 and p2 and give -12.
int strokeArc3P(double tol, const Point3 *p0, const Point3 *p1, const Point3 *p2, ElemArray *points) {
  if (!points) return STATUS_ERR(ST_BAD_ARGS);
  Arc arc{};
  PlaneFrame frame{};
  int status = cvArcFrom3Points(p0, p1, p2, &arc, &frame);
  if (status == ST_COLLINEAR) {
    // The two ends are world points already and are not mapped. ST_COLLINEAR is still returned
    // after a successful append so that callers can tell this chain from a real arc; an append
    // error takes precedence.
    arrayClearElem(points);
    int appended = arrayAppendElem(p0, points);
    if (appended == ST_OK) appended = arrayAppendElem(p2, points);
    return appended == ST_OK ? ST_COLLINEAR : appended;
  }
  if (status != ST_OK) return status;
  return cvArcToPoints3D(tol, &arc, &frame, points);
}

}  // namespace

// The array is created at the first call and then shared by all callers, so its contents last only
// until the next user clears it. After a failed creation the result is null and the next call
// tries again.
ElemArray *cvArcGetScratchPoints() {
  static ElemArray *scratch = nullptr;
  if (!scratch) {
    ElemArray *created = nullptr;
    if (arrayCreateElem(static_cast<int>(sizeof(Point3)), 100, 100, &created) == ST_OK) scratch = created;
  }
  return scratch;
}

// ---- Construction

int cvArcFromCenterAndEnds2D(const Point3 *centre, const Point3 *start, const Point3 *end, double radius, int clockwise,
                             Arc *arc) {
  if (!centre || !start || !end || !arc) return STATUS_ERR(ST_BAD_ARGS);
  const double tol = coincidenceTol();
  // Equal ends do not tell an empty arc from a full turn, so they are refused; the circle
  // functions widen a finished arc instead.
  if (distXY(*start, *end) <= tol) return STATUS_ERR(ST_DEGENERATE);
  // The radius must agree with both ends, since the record stores only angles and the ends are
  // later recomputed from them.
  if (std::fabs(distXY(*start, *centre) - radius) > tol || std::fabs(distXY(*end, *centre) - radius) > tol)
    return STATUS_ERR(ST_BAD_ARGS);
  const double a0 = polarAngle(*centre, *start), a1 = polarAngle(*centre, *end);
  arc->centre = *centre;
  arc->radius = radius;
  arc->clockwise = clockwise;
  // Swapping the ends keeps the stored range counter-clockwise. From (1,0) to (0,1) about the
  // origin, the counter-clockwise arc stores 0 and pi/2. The clockwise one stores pi/2 and 0, a
  // range of three quarters of a turn that passes through angle 0, so endAngle may be smaller than
  // startAngle.
  arc->startAngle = clockwise ? a1 : a0;
  arc->endAngle = clockwise ? a0 : a1;
  return ST_OK;
}

// The middle point fixes the centre and the direction of travel but is not stored. Because the
// last step refuses coincident ends, p0 and p2 must be distinct for circles too.
int cvArcFrom3Points2D(const Point3 *p0, const Point3 *p1, const Point3 *p2, Arc *arc) {
  if (!p0 || !p1 || !p2 || !arc) return STATUS_ERR(ST_BAD_ARGS);
  int collinear;
  int status = bsArePointsCollinear(p0, p1, p2, &collinear);
  if (status != ST_OK) return status;
  if (collinear) return STATUS_ERR(ST_COLLINEAR);
  Point3 d1{p1->x - p0->x, p1->y - p0->y, 0.0};
  Point3 d2{p2->x - p1->x, p2->y - p1->y, 0.0};
  if ((status = bsNormalize(&d1)) != ST_OK) return status;
  if ((status = bsNormalize(&d2)) != ST_OK) return status;
  // Sine of the turn at p1: positive for a left turn, meaning counter-clockwise travel. For (1,0),
  // (0,1), (-1,0) it is 1, and the arc runs from angle 0 to pi.
  const double turn = d1.x * d2.y - d1.y * d2.x;

  // The perpendicular bisectors of p0-p1 and p1-p2 meet at the centre.
  const Point3 m1{(p0->x + p1->x) * 0.5, (p0->y + p1->y) * 0.5, 0.0};
  const Point3 m2{(p1->x + p2->x) * 0.5, (p1->y + p2->y) * 0.5, 0.0};
  // A second point on the bisector: the direction of the chord turned by a right angle and scaled
  // by the turn. In the example above m1 is (0.5, 0.5) and e1 about (1.21, 1.21), so the line
  // passes through the centre (0,0).
  const Point3 e1{m1.x + turn * d1.y, m1.y - turn * d1.x, 0.0};
  const Point3 e2{m2.x + turn * d2.y, m2.y - turn * d2.x, 0.0};
  Point3 centre, other;
  double s1, t1, s2, t2;
  int kind;
  cvXIntersectLines(m1, e1, m2, e2, &centre, &s1, &t1, &other, &s2, &t2, &kind);
  if (kind != 0 && kind != 1) return STATUS_ERR(ST_BAD_ARGS);
  centre.z = (p0->z + p1->z + p2->z) * kThird;
  // Measured from p0 only; whether p2 fits this radius is checked by the call below.
  const double radius = distXY(*p0, centre);
  return cvArcFromCenterAndEnds2D(&centre, p0, p2, radius, turn < 0.0 ? 1 : 0, arc);
}

int cvCircleFrom3Points2D(const Point3 *p0, const Point3 *p1, const Point3 *p2, Arc *arc) {
  const int status = cvArcFrom3Points2D(p0, p1, p2, arc);
  if (status != ST_OK) return status;
  // The end may now exceed 2 pi. cvArcClosestPoint allows for this, and angle differences still
  // give exactly one turn.
  arc->endAngle = arc->startAngle + kTwoPi;
  return ST_OK;
}

// The plane is taken through p1 with Z along the normal of the two chords, and the planar
// construction runs inside it. The arc is therefore in frame coordinates and means nothing without
// the frame returned with it. Both outputs are written only after every step has succeeded.
int cvArcFrom3Points(const Point3 *p0, const Point3 *p1, const Point3 *p2, Arc *arc, PlaneFrame *frame) {
  if (!p0 || !p1 || !p2 || !arc || !frame) return STATUS_ERR(ST_BAD_ARGS);
  Point3 d1 = sub(*p1, *p0), d2 = sub(*p2, *p1);
  int status = bsNormalize(&d1);
  if (status != ST_OK) return status;
  if ((status = bsNormalize(&d2)) != ST_OK) return status;
  Point3 n = cross(d1, d2);
  const double nl = len3(n);
  // The directions are unit vectors, so nl is the sine of the turn, whatever the distances between
  // the points.
  if (nl < kNullLength) return STATUS_ERR(ST_COLLINEAR);
  n = scaled(n, 1.0 / nl);
  Matrix3 axes;
  if ((status = bsFrameFromZAxis(&n, &axes)) != ST_OK) return status;
  const PlaneFrame f = frameFromMatrix(*p1, axes);
  Point3 q0 = toFrame(f, *p0), q1 = toFrame(f, *p1), q2 = toFrame(f, *p2);
  // The three points lie in the frame's plane by construction; this removes the rounding left in
  // Z.
  q0.z = q1.z = q2.z = 0.0;
  Arc a{};
  if ((status = cvArcFrom3Points2D(&q0, &q1, &q2, &a)) != ST_OK) return status;
  a.centre.z = 0.0;
  arc->centre = a.centre;
  arc->startAngle = a.startAngle;
  arc->endAngle = a.endAngle;
  arc->radius = a.radius;
  arc->clockwise = a.clockwise;
  *frame = f;
  return ST_OK;
}

int cvCircleFrom3Points(const Point3 *p0, const Point3 *p1, const Point3 *p2, Arc *arc, PlaneFrame *frame) {
  const int status = cvArcFrom3Points(p0, p1, p2, arc, frame);
  if (status != ST_OK) return status;
  arc->endAngle = arc->startAngle + kTwoPi;
  return ST_OK;
}

// X of the frame points from the centre to the start and Z along the cross product of the two
// directions, so the start lies at angle 0. Directions that are parallel or opposite define no
// plane and give ST_COLLINEAR.
int cvArcFromCenterAndEnds(int clockwise, Point3 *centre, Point3 *start, Point3 *end, Arc *arc, PlaneFrame *frame) {
  if (!centre || !start || !end || !arc || !frame) return STATUS_ERR(ST_BAD_ARGS);
  Point3 d1 = sub(*start, *centre), d2 = sub(*end, *centre);
  int status = bsNormalize(&d1);
  if (status != ST_OK) return status;
  if ((status = bsNormalize(&d2)) != ST_OK) return status;
  const Point3 n = cross(d1, d2);
  if (len3(n) < kNullLength) return STATUS_ERR(ST_COLLINEAR);
  Matrix3 axes;
  if ((status = bsFrameFromXZ(&d1, &n, &axes)) != ST_OK) return status;
  const PlaneFrame f = frameFromMatrix(*centre, axes);
  const Point3 e = toFrame(f, *end);
  arc->centre = Point3{0.0, 0.0, 0.0};
  arc->radius = dist3(*centre, *start);
  arc->startAngle = 0.0;
  arc->endAngle = std::atan2(e.y, e.x);
  arc->clockwise = clockwise;
  *frame = f;
  // The points are outputs too: their Z is cleared, and this must stay after the frame and the
  // radius have been taken from them.
  centre->z = start->z = end->z = 0.0;
  return ST_OK;
}

int cvArcCircleFromDiameter(const Point3 *p1, const Point3 *p2, const PlaneFrame *frame, Arc *arc,
                            PlaneFrame *outFrame) {
  if (!p1 || !p2 || !frame || !arc || !outFrame) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 q1 = toFrame(*frame, *p1), q2 = toFrame(*frame, *p2);
  const double d = dist3(q1, q2);
  if (d <= kZero) return STATUS_ERR(ST_DEGENERATE);
  arc->centre = scaled(add(q1, q2), 0.5);
  arc->radius = d * 0.5;
  // Parameter 0 lies on the X axis of the given frame, not at p1.
  arc->startAngle = 0.0;
  arc->endAngle = kTwoPi;
  arc->clockwise = 0;
  *outFrame = *frame;
  return ST_OK;
}

// Decided by the sign of the frame's Z axis alone; the flag in the record is not read. A null arc
// or frame gives 0 rather than an error.
int cvArcIsClockwiseFromAbove(const Arc *arc, const PlaneFrame *frame, int *flag) {
  if (!flag) return STATUS_ERR(ST_BAD_ARGS);
  *flag = arc && frame && frame->zAxis.z < 0.0 ? 1 : 0;
  return ST_OK;
}

// ---- Evaluation, parameters and angles

int cvArcAngleToParam(double startAngle, double endAngle, double angle, double *param) {
  // NaN must be caught here: all comparisons below would be false for it, and a NaN parameter
  // would be returned with ST_OK.
  if (!param || std::isnan(startAngle) || std::isnan(endAngle) || std::isnan(angle)) return STATUS_ERR(ST_BAD_ARGS);
  const double e = g_toleranceTable.values[6];
  const double s = startAngle, f = endAngle, a = angle;
  if (std::fabs(s - f) <= e) return STATUS_ERR(ST_DEGENERATE);
  // Angles within the tolerance of an end snap to exactly 0 or 1, with 0 and 2 pi treated as the
  // same angle. The start is tested first, so at the joint of a full circle from 0 to 2 pi the
  // result is 0. Other angles are not clamped: for the range 1 to 2, angle 3 gives 2, and
  // fullCircleParam relies on such values.
  if (std::fabs(s - a) <= e || (std::fabs(s) <= e && std::fabs(a - kTwoPi) <= e) ||
      (std::fabs(a) <= e && std::fabs(s - kTwoPi) <= e)) {
    *param = 0.0;
  } else if (std::fabs(f - a) <= e || (std::fabs(f) <= e && std::fabs(a - kTwoPi) <= e) ||
             (std::fabs(a) <= e && std::fabs(f - kTwoPi) <= e)) {
    *param = 1.0;
  } else if (s < f) {
    *param = (a - s) / (f - s);
  } else {
    // The range passes through angle 0. From 3pi/2 to pi/2 it is pi wide, and angle 0 gives (0 + 2
    // pi - 3pi/2) / pi = 0.5. An angle in the gap comes out negative, such as -0.5 for pi. The
    // width is zero when the range goes from 2 pi to 0, and is then taken as a full turn to avoid
    // dividing by zero.
    double range = f + kTwoPi - s;
    if (std::fabs(range) <= e) range = kTwoPi;
    *param = a < f ? (a + kTwoPi - s) / range : (a - s) / range;
  }
  return ST_OK;
}

int cvArcAngleFraction(double startAngle, double endAngle, double angle, double *param) {
  return cvArcAngleToParam(startAngle, endAngle, angle, param);
}

// Only the direction from the centre counts; the point need not lie on the arc. The result can
// fall outside 0 to 1 when that direction misses the arc.
int cvArcParamOfPoint(const Point3 *centre, double startAngle, double endAngle, int clockwise, const Point3 *point,
                      double *param) {
  if (!centre || !point || !param) return STATUS_ERR(ST_BAD_ARGS);
  if (std::fabs(startAngle - endAngle) <= coincidenceTol()) return STATUS_ERR(ST_DEGENERATE);
  double u;
  const int status = cvArcAngleToParam(startAngle, endAngle, polarAngle(*centre, *point), &u);
  if (status != ST_OK) return status;
  *param = clockwise ? 1.0 - u : u;
  return ST_OK;
}

int cvArcParamAt(const Point3 *centre, double startAngle, double endAngle, int clockwise, const Point3 *point,
                 double *param) {
  return cvArcParamOfPoint(centre, startAngle, endAngle, clockwise, point, param);
}

namespace {

// Inverse of cvArcAngleToParam with the direction of travel included. For a range from 3pi/2 to
// pi/2, t = 0.75 gives 2.25 pi, reduced to 0.25 pi. A range with start below end is not reduced,
// so a circle starting at pi can return angles up to 3 pi.
double angleAtParam(double startAngle, double endAngle, int clockwise, double t) {
  const double u = clockwise ? 1.0 - t : t;
  if (startAngle < endAngle) return startAngle + u * (endAngle - startAngle);
  double a = startAngle + u * (endAngle + kTwoPi - startAngle);
  if (a > kTwoPi) a -= kTwoPi;
  return a;
}

}  // namespace

// Each output may be null. The tangent has unit length and points along the travel, hence the sign
// change for clockwise arcs. The point gets Z = 0, as suits frame coordinates, whereas
// cvArcPointAt keeps the Z of the centre.
int cvArcEvaluate(const Point3 *centre, double radius, double startAngle, double endAngle, int clockwise, double t,
                  Point3 *point, Point3 *tangent, double *angle) {
  if (!centre) return STATUS_ERR(ST_BAD_ARGS);
  if (std::fabs(startAngle - endAngle) <= coincidenceTol()) return STATUS_ERR(ST_DEGENERATE);
  const double a = angleAtParam(startAngle, endAngle, clockwise, t);
  const double c = std::cos(a), s = std::sin(a);
  if (point) *point = Point3{centre->x + radius * c, centre->y + radius * s, 0.0};
  if (tangent) *tangent = clockwise ? Point3{s, -c, 0.0} : Point3{-s, c, 0.0};
  if (angle) *angle = a;
  return ST_OK;
}

int cvArcPointAt(const Point3 *centre, double radius, double startAngle, double endAngle, int clockwise, double t,
                 Point3 *point) {
  if (!centre || !point) return STATUS_ERR(ST_BAD_ARGS);
  const double tol = coincidenceTol();
  if (std::fabs(startAngle - endAngle) <= tol || std::fabs(radius) <= tol) return STATUS_ERR(ST_DEGENERATE);
  const double a = angleAtParam(startAngle, endAngle, clockwise, t);
  *point = Point3{centre->x + radius * std::cos(a), centre->y + radius * std::sin(a), centre->z};
  return ST_OK;
}

int cvArcEvaluate3P(int isArc, const Point3 *p0, const Point3 *p1, const Point3 *p2, double t, Point3 *point,
                    Point3 *tangent) {
  return cvArcEvaluate3PNormal(isArc, p0, p1, p2, t, point, tangent, nullptr);
}

// When no arc can be built, the chord p0-p2 answers with ST_OK, and the normal is left unwritten.
// Callers who need the normal should set it beforehand.
int cvArcEvaluate3PNormal(int isArc, const Point3 *p0, const Point3 *p1, const Point3 *p2, double t, Point3 *point,
                          Point3 *tangent, Point3 *normal) {
  if (!p0 || !p1 || !p2 || !point || !tangent) return STATUS_ERR(ST_BAD_ARGS);
  Arc arc{};
  PlaneFrame frame{};
  if (arcOrCircle3D(isArc, p0, p1, p2, &arc, &frame) != ST_OK) {
    // On the chord p0-p2.
    Point3 d = sub(*p2, *p0);
    *point = add(*p0, scaled(d, t));
    const double l = len3(d);
    if (l > kZero) d = scaled(d, 1.0 / l);
    *tangent = d;
    return ST_OK;
  }
  Point3 p, tan;
  const int status =
      cvArcEvaluate(&arc.centre, arc.radius, arc.startAngle, arc.endAngle, arc.clockwise, t, &p, &tan, nullptr);
  if (status != ST_OK) return status;
  *point = toWorld(frame, p);
  *tangent = vectorToWorld(frame, tan);
  if (normal) *normal = arc.clockwise ? Point3{-tan.y, tan.x, 0.0} : Point3{tan.y, -tan.x, 0.0};
  return ST_OK;
}

// ---- Closest points and distances

int cvArcProjectPoint(const Point3 *point, const Point3 *centre, double radius, double startAngle, double endAngle,
                      int clockwise, Point3 *out, double *param, double *distance) {
  if (!point || !centre || !out || !param) return STATUS_ERR(ST_BAD_ARGS);
  Point3 v = sub(*point, *centre);
  const double l = len3(v);
  if (l >= kZero) v = scaled(v, 1.0 / l);
  const Point3 p = add(*centre, scaled(v, radius));
  double u;
  const int status = cvArcParamOfPoint(centre, startAngle, endAngle, clockwise, &p, &u);
  if (status != ST_OK) return status;
  *out = p;
  *param = u;
  if (distance) *distance = dist3(*point, p);
  return ST_OK;
}

int cvArcClosestPoint(const Point3 *point, const Point3 *centre, double radius, double startAngle, double endAngle,
                      int clockwise, Point3 *out, double *param, double *distance) {
  if (!point || !centre || !out || !param) return STATUS_ERR(ST_BAD_ARGS);
  double h = std::atan2(point->y - centre->y, point->x - centre->x);
  if (std::fabs(h) <= kZero)
    h = 0.0;
  else if (h < -kZero)
    h += kTwoPi;
  const double start = startAngle;
  // A circle from pi to 3 pi would have equal ends after this reduction, which is why the test for
  // a full circle uses the original endAngle.
  const double end = endAngle > kTwoPiAndZero ? endAngle - kTwoPi : endAngle;
  // A full circle: every angle lies on it and parameters run once round from its start.
  const bool fullCircle = endAngle - startAngle >= kTwoPi - g_toleranceTable.values[6];

  bool inArc;
  if (fullCircle)
    inArc = true;
  else if (end > start + kZero)
    inArc = start <= h && h <= end;
  else
    inArc = h >= start || h <= end;

  double angle = h;
  double x = centre->x + radius * std::cos(h), y = centre->y + radius * std::sin(h);
  if (!inArc) {
    const double sx = centre->x + radius * std::cos(start), sy = centre->y + radius * std::sin(start);
    const double ex = centre->x + radius * std::cos(end), ey = centre->y + radius * std::sin(end);
    // The nearest point of an arc that misses the direction of the query is one of its ends. On a
    // tie the start is taken.
    if (std::hypot(point->x - ex, point->y - ey) < std::hypot(point->x - sx, point->y - sy)) {
      x = ex, y = ey, angle = end;
    } else {
      x = sx, y = sy, angle = start;
    }
  }

  double u;
  int status;
  if (fullCircle) {
    // The unreduced turn is used because start and end may now coincide. For a circle from pi to 3
    // pi, angle 0 gives -0.5, and adding 1 yields 0.5, half way round.
    status = cvArcAngleToParam(start, start + kTwoPi, angle, &u);
    if (status == ST_OK && u <= -kZero)
      u += 1.0;
    else if (status == ST_OK && u >= 1.0 + kZero)
      u -= 1.0;
  } else {
    status = cvArcAngleToParam(start, end, angle, &u);
  }
  if (status != ST_OK) return status;

  // Z of the output is not written; cvArcClosestPoint3P presets it for this reason.
  out->x = x;
  out->y = y;
  *param = clockwise ? 1.0 - u : u;
  if (distance) {
    const double dx = point->x - x, dy = point->y - y;
    const double d2 = dx * dx + dy * dy;
    *distance = d2 <= coincidenceTol() ? 0.0 : std::sqrt(d2);
  }
  return ST_OK;
}

int cvArcClosestPointRec(const Point3 *point, const Arc *arc, Point3 *out, double *param, double *distance) {
  if (!arc) return STATUS_ERR(ST_BAD_ARGS);
  return cvArcClosestPoint(point, &arc->centre, arc->radius, arc->startAngle, arc->endAngle, arc->clockwise, out, param,
                           distance);
}

// Works in XY, falling back to the segment p0-p2 whenever the construction fails, not only for
// collinear points. cvArcClosestPoint3P is the spatial counterpart.
int cvArcDistance3P(int isArc, const Point3 *point, const Point3 *p0, const Point3 *p1, const Point3 *p2, Point3 *out,
                    double *param, double *distance) {
  if (!point || !p0 || !p1 || !p2 || !out || !param || !distance) return STATUS_ERR(ST_BAD_ARGS);
  Arc arc{};
  if (arcOrCircle2D(isArc, p0, p1, p2, &arc) != ST_OK) {
    cvClosestPointOnSegment2D(point, p0, p2, out, param, distance);
    return ST_OK;
  }
  return cvArcClosestPointRec(point, &arc, out, param, distance);
}

int cvArcClosestPoint3P(int isArc, const Point3 *point, const Point3 *p0, const Point3 *p1, const Point3 *p2,
                        Point3 *out, double *param, double *distance) {
  if (!point || !p0 || !p1 || !p2 || !out || !param || !distance) return STATUS_ERR(ST_BAD_ARGS);
  Arc arc{};
  PlaneFrame frame{};
  if (arcOrCircle3D(isArc, p0, p1, p2, &arc, &frame) != ST_OK) {
    cvClosestPointOnSegment(point, p0, p2, out, param, distance);
    return ST_OK;
  }
  const Point3 local = toFrame(frame, *point);
  Point3 found{0.0, 0.0, 0.0};
  double u;
  // The search ignores the height above the plane, which does not change which arc point is
  // nearest. The distance is therefore not requested here but measured in space below.
  const int status = cvArcClosestPointRec(&local, &arc, &found, &u, nullptr);
  if (status != ST_OK) return status;
  found.z = 0.0;
  const Point3 world = toWorld(frame, found);
  *out = world;
  *param = u;
  *distance = dist3(*point, world);
  return ST_OK;
}

int cvArcProjectOnCircle3P(const Point3 *point, const Point3 *p0, const Point3 *p1, const Point3 *p2, double *distance,
                           Point3 *out) {
  if (!point || !p0 || !p1 || !p2 || !distance || !out) return STATUS_ERR(ST_BAD_ARGS);
  Arc arc{};
  const int status = cvCircleFrom3Points2D(p0, p1, p2, &arc);
  if (status != ST_OK) return status;
  if (dist3(*point, arc.centre) > kNullLength) {
    const Point3 p = radialPoint(arc.centre, arc.radius, *point, 0.0);
    *out = p;
    *distance = distXY(*point, p);
  } else {
    *out = *p0;
    *distance = arc.radius;
  }
  return ST_OK;
}

int cvArcSegmentCircleClosest(const Point3 *s0, const Point3 *s1, const Point3 *c0, const Point3 *c1, const Point3 *c2,
                              double *distance, double *segmentParam, Point3 *segmentPoint, double *circleParam,
                              Point3 *circlePoint) {
  if (!s0 || !s1 || !c0 || !c1 || !c2 || !distance || !segmentParam || !segmentPoint || !circleParam || !circlePoint)
    return STATUS_ERR(ST_BAD_ARGS);
  Arc circle{};
  int status = cvCircleFrom3Points2D(c0, c1, c2, &circle);
  if (status != ST_OK) return status;
  const Point3 &centre = circle.centre;
  const double r = circle.radius;
  Point3 onSegment, onCircle;
  double t, d;
  // Until one of the branches below replaces it, d is the distance from the centre to the segment,
  // not to the circle.
  if ((status = cvClosestPointOnSegment2D(&centre, s0, s1, &onSegment, &t, &d)) != ST_OK) return status;

  Point3 hit[2];
  double hs[2], hu[2];
  int count = 0;
  if ((status = cvXIntersectLineCircle(*s0, *s1, centre, r, &hit[0], &hs[0], &hu[0], &hit[1], &hs[1], &hu[1],
                                       &count)) != ST_OK)
    return status;
  const double d0 = distXY(*s0, centre), d1 = distXY(*s1, centre);
  if (count >= 1) {
    // The segment crosses or touches the circle: the first crossing along it.
    t = hs[0];
    onSegment = Point3{hit[0].x, hit[0].y, s0->z + t * (s1->z - s0->z)};
    onCircle = Point3{hit[0].x, hit[0].y, centre.z};
    d = 0.0;
  } else if (d0 < r && d1 < r) {
    // Inside the circle: the end farther from the centre is the nearest to the circle.
    const bool first = d0 >= d1;
    onSegment = first ? *s0 : *s1;
    t = first ? 0.0 : 1.0;
    const double de = first ? d0 : d1;
    if (de > kNullLength) {
      onCircle = radialPoint(centre, r, onSegment, kNullLength);
      d = r - de;
    } else {
      onCircle = *c0;
      d = r;
    }
  } else if (d > kNullLength) {
    onCircle = radialPoint(centre, r, onSegment, kNullLength);
    d = std::fabs(d - r);
  } else {
    // The segment passes through the centre without a reported crossing, so there is no direction
    // to follow; the first circle point stands in.
    onCircle = *c0;
    d = r;
  }
  double u;
  if ((status = fullCircleParam(circle, onCircle, &u)) != ST_OK) return status;
  *distance = d;
  *segmentParam = t;
  *segmentPoint = onSegment;
  *circleParam = u;
  *circlePoint = onCircle;
  return ST_OK;
}

// Treats both arcs as the full circles they lie on, so the points found and their parameters may
// lie outside the given arcs. Parameters run from each arc's first point in its direction of
// travel. The outputs are written only at the end, after both parameters are known.
int cvArcIntersect3P(const Point3 *a0, const Point3 *a1, const Point3 *a2, const Point3 *b0, const Point3 *b1,
                     const Point3 *b2, double *distance, double *paramA, Point3 *pointA, double *paramB,
                     Point3 *pointB) {
  if (!a0 || !a1 || !a2 || !b0 || !b1 || !b2 || !distance || !paramA || !pointA || !paramB || !pointB)
    return STATUS_ERR(ST_BAD_ARGS);
  Arc a{}, b{};
  int status = cvArcFrom3Points2D(a0, a1, a2, &a);
  if (status != ST_OK) return status;
  if ((status = cvArcFrom3Points2D(b0, b1, b2, &b)) != ST_OK) return status;
  const Point3 &ca = a.centre, &cb = b.centre;
  const double ra = a.radius, rb = b.radius;
  const double D = dist3(ca, cb);
  Point3 pa, pb;
  double d;
  if (D < kNullLength) {
    // Concentric.
    if (ra <= rb) {
      // Any direction is equally near, so the first point of the smaller circle is kept and the
      // other point lies on the same ray.
      pa = *a0;
      pb = radialPoint(ca, rb, *a0, kNullLength);
    } else {
      pb = *b0;
      pa = radialPoint(cb, ra, *b0, kNullLength);
    }
    d = std::fabs(rb - ra);
  } else if (D >= ra + rb + kNullLength) {
    // Apart.
    const Point3 u = scaled(sub(cb, ca), 1.0 / D);
    pa = add(ca, scaled(u, ra));
    pb = sub(cb, scaled(u, rb));
    d = distXY(pa, pb);
  } else {
    Point3 p[2];
    double u[2], w[2];
    int count;
    status = cvXIntersectCircles3P(*a0, *a1, *a2, *b0, *b1, *b2, &p[0], &u[0], &w[0], &p[1], &u[1], &w[1], &count);
    if (status != ST_OK) return status;
    if (count >= 1) {
      pa = pb = p[0];
      d = 0.0;
    } else {
      // No common point: one circle inside the other, or apart by less than the coincidence
      // distance. The nearest points lie on the line of the centres.
      const double dxy = distXY(ca, cb);
      Point3 dir{0.0, 0.0, 0.0};
      if (dxy > 0.0) dir = Point3{(cb.x - ca.x) / dxy, (cb.y - ca.y) / dxy, 0.0};
      // Circle a lies inside b, and the gap is narrowest on the side of a away from the centre of
      // b. With ra = 1 at x = 0 and rb = 5 at x = 1, the points are x = -1 and x = -4, at distance
      // 3; on the other side the gap would be 5.
      if (rb - ra - dxy >= 0.0) {
        pa = sub(ca, scaled(dir, ra));
        pb = sub(cb, scaled(dir, rb));
      } else if (ra - rb - dxy >= 0.0) {
        pa = add(ca, scaled(dir, ra));
        pb = add(cb, scaled(dir, rb));
      } else {
        pa = add(ca, scaled(dir, ra));
        pb = sub(cb, scaled(dir, rb));
      }
      d = distXY(pa, pb);
    }
  }
  double ua, ub;
  // The parameters from the intersection call are not used: computing them here gives every branch
  // the same convention.
  if ((status = fullCircleParam(a, pa, &ua)) != ST_OK) return status;
  if ((status = fullCircleParam(b, pb, &ub)) != ST_OK) return status;
  *distance = d;
  *paramA = ua;
  *pointA = pa;
  *paramB = ub;
  *pointB = pb;
  return ST_OK;
}

// Compares the four pairs of ends by XY distance and copies the chosen points with their own Z.
// The first pair wins a tie. With a null argument the outputs stay untouched and, as nothing is
// returned, the caller cannot see this from the call.
void cvArcClosestEndpoints(const Point3 *a0, const Point3 *a1, const Point3 *b0, const Point3 *b1, double *distance,
                           Point3 *pointA, Point3 *pointB) {
  if (!a0 || !a1 || !b0 || !b1 || !distance || !pointA || !pointB) {
    STATUS_ERR(ST_BAD_ARGS);
    return;
  }
  const Point3 *pairs[4][2] = {{a0, b0}, {a0, b1}, {a1, b0}, {a1, b1}};
  double best = DBL_MAX;
  // Preset so that the pointers are valid even if no distance is below DBL_MAX, as with NaN
  // coordinates.
  const Point3 *bestA = a0, *bestB = b0;
  for (const auto &pair : pairs) {
    const double d = distXY(*pair[0], *pair[1]);
    if (d < best) best = d, bestA = pair[0], bestB = pair[1];
  }
  *distance = best;
  *pointA = *bestA;
  *pointB = *bestB;
}

// ---- Lengths and boxes

int cvArcLength(const Arc *arc, double *length) {
  if (!arc || !length) return STATUS_ERR(ST_BAD_ARGS);
  double sweep = arc->endAngle - arc->startAngle;
  // Covers ranges passing through angle 0: from 3pi/2 to pi/2 the difference -pi becomes pi. Equal
  // angles count as a full turn.
  if (sweep <= 0.0) sweep += kTwoPi;
  *length = std::fabs(arc->radius * sweep);
  return ST_OK;
}

int cvArcLength3P(int isArc, const Point3 *p0, const Point3 *p1, const Point3 *p2, double *length) {
  if (!p0 || !p1 || !p2 || !length) return STATUS_ERR(ST_BAD_ARGS);
  Arc arc{};
  PlaneFrame frame{};
  if (arcOrCircle3D(isArc, p0, p1, p2, &arc, &frame) != ST_OK) {
    *length = dist3(*p0, *p2);
    return ST_OK;
  }
  return cvArcLength(&arc, length);
}

// Takes the box of a stroked chain, so its accuracy depends on the stroking tolerance. It
// overwrites the shared scratch array, whose earlier contents are lost.
int cvArcBox3P(int isArc, const Point3 *p0, const Point3 *p1, const Point3 *p2, BBox *box) {
  if (!p0 || !p1 || !p2 || !box) return STATUS_ERR(ST_BAD_ARGS);
  ElemArray *points = cvArcGetScratchPoints();
  if (!points) return STATUS_ERR(ST_FAILURE);
  const double tol = g_toleranceTable.values[7];
  // cvArc3PointsToPoints would turn ST_COLLINEAR into ST_OK and leave out p1, which can lie beyond
  // the ends. For x = 0, 5, 2 the box must reach 5, not 2.
  const int status = isArc ? strokeArc3P(tol, p0, p1, p2, points) : cvCircle3PointsToPoints(tol, p0, p1, p2, points);
  if (status == ST_COLLINEAR || status == ST_DEGENERATE) {
    // No arc through the points: the box of the three.
    BBox b;
    cvBoxOfSegment(p0, p2, &b);
    const BBox third{p1->x, p1->y, p1->z, p1->x, p1->y, p1->z};
    bsUnionBoxes(&b, &third, box);
    return ST_OK;
  }
  // Running out of memory may leave a partial chain; its box is still delivered, with the error
  // status returned beside it.
  if (status != ST_OK && status != ST_NO_MEMORY) return status;
  if (points->count == 0) return status != ST_OK ? status : STATUS_ERR(ST_FAILURE);
  BBox b;
  bsInitBox(&b);
  const Point3 *p = static_cast<const Point3 *>(points->data);
  for (int i = 0; i < points->count; ++i) {
    b.minX = std::fmin(b.minX, p[i].x), b.maxX = std::fmax(b.maxX, p[i].x);
    b.minY = std::fmin(b.minY, p[i].y), b.maxY = std::fmax(b.maxY, p[i].y);
    b.minZ = std::fmin(b.minZ, p[i].z), b.maxZ = std::fmax(b.maxZ, p[i].z);
  }
  // The chords cut inside the curve, so each extent is widened by the tolerance. Flat directions
  // are left alone, so an arc in a level plane keeps a box without height.
  if (b.maxX - b.minX > kZero) b.minX -= tol, b.maxX += tol;
  if (b.maxY - b.minY > kZero) b.minY -= tol, b.maxY += tol;
  if (b.maxZ - b.minZ > kZero) b.minZ -= tol, b.maxZ += tol;
  *box = b;
  return status;
}

// ---- Stroking

int cvArcCircleToPoints(double tol, double radius, const Point3 *centre, ElemArray *points) {
  if (!centre || !points) return STATUS_ERR(ST_BAD_ARGS);
  int n;
  const int status = circleChordCount(tol, radius, &n);
  if (status != ST_OK) return status;
  return cvArcCircleToPointsN(tol, radius, centre, n, points);
}

// Writes n + 1 points, the last repeating the first up to rounding, which closes the chain. A
// count of 0 gives the single point at angle 0, and a negative count just empties the array.
int cvArcCircleToPointsN(double /*tol*/, double radius, const Point3 *centre, int n, ElemArray *points) {
  if (!centre || !points) return STATUS_ERR(ST_BAD_ARGS);
  arrayClearElem(points);
  if (n < 0) return ST_OK;
  return appendArcPoints(*centre, radius, 0.0, n > 0 ? kTwoPi / n : 0.0, n, points);
}

int cvArcCircleToPoints3D(double tol, const Arc *arc, const PlaneFrame *frame, ElemArray *points) {
  if (!arc || !frame || !points) return STATUS_ERR(ST_BAD_ARGS);
  int n;
  int status = circleChordCount(tol, arc->radius, &n);
  if (status != ST_OK) return status;
  status = cvArcCircleToPointsN(tol, arc->radius, &arc->centre, n, points);
  // Runs after a failed append too, so that a partial chain is also in world coordinates.
  mapPointsToWorld(*frame, points);
  return status;
}

// The sign of the sweep sets the direction of the chain: negative runs clockwise from startAngle.
// Both ends are included, giving n + 1 points.
int cvArcToPoints(double tol, const Point3 *centre, double radius, double startAngle, double sweep, ElemArray *points) {
  if (!centre || !points) return STATUS_ERR(ST_BAD_ARGS);
  int n;
  const int status = arcChordCount(tol, radius, sweep, &n);
  if (status != ST_OK) return status;
  arrayClearElem(points);
  return appendArcPoints(*centre, radius, startAngle, sweep / n, n, points);
}

// The chain runs counter-clockwise from startAngle whatever the flag says, so for a clockwise
// record it begins at the end of the travel.
int cvArcToPoints3D(double tol, const Arc *arc, const PlaneFrame *frame, ElemArray *points) {
  if (!arc || !frame || !points) return STATUS_ERR(ST_BAD_ARGS);
  double sweep = arc->endAngle - arc->startAngle;
  if (!(sweep > 0.0)) sweep = arc->endAngle + kTwoPi - arc->startAngle;
  int n;
  // The count is not used; the call makes a bad tolerance or radius return here. cvArcToPoints
  // would fail before clearing the array, and the mapping below would then displace points left
  // from earlier use.
  int status = arcChordCount(tol, arc->radius, sweep, &n);
  if (status != ST_OK) return status;
  status = cvArcToPoints(tol, &arc->centre, arc->radius, arc->startAngle, sweep, points);
  mapPointsToWorld(*frame, points);
  return status;
}

// Collinear points count as success and give the two-point chain p0, p2.
int cvArc3PointsToPoints(double tol, const Point3 *p0, const Point3 *p1, const Point3 *p2, ElemArray *points) {
  if (!p0 || !p1 || !p2 || !points) return STATUS_ERR(ST_BAD_ARGS);
  const int status = strokeArc3P(tol, p0, p1, p2, points);
  return status == ST_COLLINEAR ? ST_OK : status;
}

int cvCircle3PointsToPoints(double tol, const Point3 *p0, const Point3 *p1, const Point3 *p2, ElemArray *points) {
  if (!p0 || !p1 || !p2 || !points) return STATUS_ERR(ST_BAD_ARGS);
  Arc arc{};
  PlaneFrame frame{};
  int status = cvCircleFrom3Points(p0, p1, p2, &arc, &frame);
  if (status != ST_OK) return status;
  int n;
  // As in cvArcToPoints3D, this check must come before the mapping. It uses the arc count, so the
  // circle gets at least 15 chords, and its chain begins at startAngle rather than at angle 0.
  if ((status = arcChordCount(tol, arc.radius, kTwoPi, &n)) != ST_OK) return status;
  status = cvArcToPoints(tol, &arc.centre, arc.radius, arc.startAngle, kTwoPi, points);
  mapPointsToWorld(frame, points);
  return status;
}
