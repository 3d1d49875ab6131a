/*
 * Offsets traces segment by segment at a signed distance, positive to the left of travel, and sews
 * the pieces into new traces. A line or arc yields a piece plus its ends with normals and
 * tangents, and those ends decide how the corner to the next piece is made: by an arc of changing
 * radius or by a fan. Two drivers walk a trace this way: traceOffsetCornerLoops gives lines
 * parallel to an axis their own distance, while traceOffsetCornerExtend keeps one distance and
 * pushes pieces along the axis by the side they face. Both carry the previous piece's ends forward
 * and keep the first start for closing a closed path.
 */
#include "trace/TraceOffset_segment.h"

#include <cmath>
#include <cstdlib>
#include <vector>
#include <new>

#include "core/CrvStroker.h"
#include "core/bs.h"
#include "core/cv.h"
#include "core/cvArc.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/TraceOffset_corner.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"

namespace {

Point3 pos(const TracePoint *p) { return {p->x, p->y, p->z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 scaled(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(const Point3 &a) { return std::sqrt(dot(a, a)); }
// The normal turned clockwise by 90 degrees: the tangent of travel for a left normal.
Point3 tangentOf(const Point3 &n) { return {n.y, -n.x, 0.0}; }

int newTrace(Trace **out) { return ringCreate(int(sizeof(TracePoint)), out); }

// Starts from a copy of the base record so that fields other than position and flags carry over
// from the source point.
TracePoint pointRecord(const TracePoint *base, const Point3 &p, int32_t flags) {
  TracePoint r = *base;
  r.x = p.x;
  r.y = p.y;
  r.z = p.z;
  r.flags = flags;
  return r;
}

// Takes over *piece: the first one becomes the result itself, later ones are merged behind it, and
// a piece left by a failed merge is freed. A null piece is normal, since a collapsed arc or a
// corner without a join produces none.
int appendPiece(Trace **piece, Trace **dest) {
  if (!*piece) return ST_OK;
  if (!*dest) {
    *dest = *piece;
    *piece = nullptr;
    return ST_OK;
  }
  // Zero-length seams are removed once at the end (finishResult).
  const int status = ringMergeInto(piece, dest);
  if (status != ST_OK && *piece) ringFree(piece);
  return status;
}

// Centre, radius and sense of the arc through p0, p1, p2 (a circle when p2 is an arc point).
int arcGeometry(const TracePoint *p0, const TracePoint *p1, const TracePoint *p2, Point3 *centre, double *radius,
                int *clockwise) {
  const Point3 a = pos(p0), b = pos(p1), c = pos(p2);
  Arc arc{};
  PlaneFrame frame{};
  // A full circle is stored as a start point followed by two arc points, so the arc flag on the
  // third point tells it from an arc, whose third point is its plain end.
  const bool circle = (p2->flags & TRACE_POINT_ARC) != 0;
  int status = circle ? cvCircleFrom3Points(&a, &b, &c, &arc, &frame) : cvArcFrom3Points(&a, &b, &c, &arc, &frame);
  // The fit gives the centre in the coordinates of its plane frame; the sum below turns it into
  // world coordinates, which the radial vectors need.
  if (status != ST_OK) return status;
  *centre = add(frame.origin, add(add(scaled(frame.xAxis, arc.centre.x), scaled(frame.yAxis, arc.centre.y)),
                                  scaled(frame.zAxis, arc.centre.z)));
  *radius = arc.radius;
  int cw = 0;
  if ((status = cvArcIsClockwiseFromAbove(&arc, &frame, &cw)) != ST_OK) return status;
  *clockwise = cw;
  return ST_OK;
}

// Unit vector from p to the centre. A point within 1e-14 of the centre gets the near-zero
// difference back, which avoids a division by zero and leaves that point practically unmoved.
Point3 radialTowards(const Point3 &centre, const Point3 &p) {
  const Point3 u = sub(centre, p);
  const double len = norm(u);
  return len > 1e-14 ? scaled(u, 1.0 / len) : u;
}

// The blended elliptic arc: radius runs from majorRadius (start) to minorRadius (end).
int blendPoint(void *curve, double angle, Point3 *out) {
  const auto *e = static_cast<const EllipseArc *>(curve);
  const double span = e->endAngle - e->startAngle;
  // An arc without span counts as its start, which avoids 0/0.
  const double f = span != 0.0 ? (angle - e->startAngle) / span : 0.0;
  // The radius is linear in the angle: from 2 to 3 over a quarter turn, 45 degrees gives 2.5.
  const double r = e->majorRadius + (e->minorRadius - e->majorRadius) * f;
  out->x = r * std::cos(angle);
  out->y = r * std::sin(angle);
  out->z = e->centre.z + (e->reserved - e->centre.z) * f;   // z blended between the ends
  return ST_OK;
}

Point3 rowOf(const Matrix3 &m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }
// The rows of the matrix are the frame's axes, so the dot products give the coordinates along
// them.
Point3 toLocal(const Matrix3 &m, const Point3 &v) { return {dot(rowOf(m, 0), v), dot(rowOf(m, 1), v), dot(rowOf(m, 2), v)}; }

bool isCurved(int kind) { return kind == TRACE_SEG_ARC || kind == TRACE_SEG_CIRCLE; }

// Needs a trace with at least one record; callers get here after walking a segment of the trace or
// testing `used`.
const TracePoint *firstRecord(const Trace *t) { return static_cast<const TracePoint *>(static_cast<RingNode *>(t->used)->data); }

}  // namespace

// Moves both ends along the left normal in xy and keeps their z. From (0,0) to (10,0) with
// distance 2 the normal is (0,1), giving (0,2) and (10,2); a negative distance goes to the right.
// On an error *ends keeps its old contents.
int traceOffsetLineEnds(double distance, const TracePoint *p0, const TracePoint *p1, TraceOffsetEnds *ends) {
  if (!p0 || !p1 || !ends) return STATUS_ERR(ST_BAD_ARGS);
  const double dx = p1->x - p0->x, dy = p1->y - p0->y;
  const double len = std::hypot(dx, dy);
  // The length is measured in xy, so a vertical line has no normal and is refused whatever its
  // height.
  if (len <= 1e-6) return STATUS_ERR(ST_DEGENERATE);
  // Scaled by the xy length: the xy part is a unit vector, while z holds the slope, so a sloping
  // line's tangent is longer than 1.
  const Point3 t = {dx / len, dy / len, (p1->z - p0->z) / len};
  const Point3 n = {-t.y, t.x, 0.0};
  ends->start = {p0->x + distance * n.x, p0->y + distance * n.y, p0->z};
  ends->end = {p1->x + distance * n.x, p1->y + distance * n.y, p1->z};
  ends->startNormal = ends->endNormal = n;
  ends->startTangent = ends->endTangent = t;
  return ST_OK;
}

int traceOffsetLineRecords(double distance, const TracePoint *p0, const TracePoint *p1, TraceOffsetEnds *ends,
                           TracePoint *records) {
  if (!p0 || !p1 || !ends || !records) return STATUS_ERR(ST_BAD_ARGS);
  TraceOffsetEnds found{};
  const int status = traceOffsetLineEnds(distance, p0, p1, &found);
  if (status != ST_OK) return status;
  *ends = found;
  // Both records take the flags of the line's start point; without clearing the arc bit, a line
  // that starts at an arc point would be read as part of an arc.
  const int32_t flags = (p0->flags & ~TRACE_POINT_ARC) | TRACE_POINT_OFFSET;
  TracePoint a{}, b{};
  a.flags = b.flags = flags;
  a.x = found.start.x;
  a.y = found.start.y;
  a.z = found.start.z;
  b.x = found.end.x;
  b.y = found.end.y;
  b.z = found.end.z;
  records[0] = a;
  records[1] = b;
  return ST_OK;
}

// Builds the two-record trace and writes *ends and *out once both appends have succeeded; on
// failure *out is null and *ends is untouched.
int traceOffsetLineSegment(double distance, const TracePoint *p0, const TracePoint *p1, TraceOffsetEnds *ends,
                           Trace **out) {
  if (!p0 || !p1 || !ends || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  TraceOffsetEnds found{};
  TracePoint records[2];
  int status = traceOffsetLineRecords(distance, p0, p1, &found, records);
  if (status != ST_OK) return status;
  Trace *trace = nullptr;
  if ((status = newTrace(&trace)) != ST_OK) return status;
  if ((status = ringAppend(trace, &records[0])) != ST_OK || (status = ringAppend(trace, &records[1])) != ST_OK) {
    ringFree(&trace);
    return status;
  }
  *ends = found;
  *out = trace;
  return ST_OK;
}

// Moves the three defining points radially, which keeps the result an arc of the same centre. Left
// of travel is towards the centre on a counterclockwise arc and away from it on a clockwise one:
// radius 5 at distance 2 becomes 3 or 7.
int traceOffsetArcSegment(double distance, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                          TraceOffsetEnds *ends, Trace **out) {
  if (!p0 || !p1 || !p2 || !ends || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  Point3 centre{};
  double radius = 0.0;
  int clockwise = 0;
  int status = arcGeometry(p0, p1, p2, &centre, &radius, &clockwise);
  if (status != ST_OK) return status;
  const bool circle = (p2->flags & TRACE_POINT_ARC) != 0;
  const TracePoint *endRecord = p2;

  // A counterclockwise arc whose radius is used up by the distance has no offset curve. The call
  // still succeeds, with *out null and both ends at one point, so callers must accept a missing
  // piece while the normals and tangents still serve the corner joins.
  if (!clockwise && distance + 1e-14 >= radius) {
    const Point3 u0 = radialTowards(centre, pos(p0));
    const Point3 u2 = radialTowards(centre, pos(circle ? p0 : p2));
    ends->start = ends->end = add(pos(p0), scaled(u0, distance));
    ends->startNormal = u0;
    ends->endNormal = u2;
    ends->startTangent = tangentOf(u0);
    ends->endTangent = tangentOf(u2);
    return ST_OK;
  }
  // The radial vector points at the centre; flipping it for clockwise arcs makes it the left
  // normal, so the distance has one meaning for lines and arcs.
  const double sense = clockwise ? -1.0 : 1.0;
  auto offsetOf = [&](const TracePoint *p, Point3 *u) {
    *u = scaled(radialTowards(centre, pos(p)), sense);
    return add(pos(p), scaled(*u, distance));
  };
  Point3 u0{}, u1{}, u2{};
  const TracePoint r0 = pointRecord(p0, offsetOf(p0, &u0), p0->flags | TRACE_POINT_OFFSET);
  const TracePoint r1 = pointRecord(p1, offsetOf(p1, &u1), p1->flags | TRACE_POINT_OFFSET_ARC);
  const TracePoint r2 = pointRecord(p2, offsetOf(p2, &u2),
                                    p2->flags | (circle ? TRACE_POINT_OFFSET_ARC : TRACE_POINT_OFFSET));
  Trace *trace = nullptr;
  if ((status = newTrace(&trace)) != ST_OK) return status;
  // A circle repeats its start record as a fourth one, which closes it; for this reason its end
  // and end normal are those of the start.
  if ((status = ringAppend(trace, &r0)) != ST_OK || (status = ringAppend(trace, &r1)) != ST_OK ||
      (status = ringAppend(trace, &r2)) != ST_OK || (circle && (status = ringAppend(trace, &r0)) != ST_OK)) {
    ringFree(&trace);
    return status;
  }
  (void)endRecord;
  ends->start = pos(&r0);
  ends->end = circle ? pos(&r0) : pos(&r2);
  ends->startNormal = u0;
  ends->endNormal = circle ? u0 : u2;
  ends->startTangent = tangentOf(ends->startNormal);
  ends->endTangent = tangentOf(ends->endNormal);
  *out = trace;
  return ST_OK;
}

// Joins two given ends that may lie at different distances from the arc's centre. If no such arc
// can be made it returns ST_OK with *out null and *ends unwritten; a caller has to preset *ends to
// recognise this, as placeArcs does.
int traceOffsetArcSegmentBetween(double tolerance, double distance, const Point3 *start, const Point3 *end,
                                 const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                                 TraceOffsetEnds *ends, Trace **out) {
  if (!start || !end || !p0 || !p1 || !p2 || !ends || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  Point3 centre{};
  double radius = 0.0;
  int clockwise = 0;
  int status = arcGeometry(p0, p1, p2, &centre, &radius, &clockwise);
  if (status != ST_OK) return status;
  // A collapsed arc has nothing to blend; this path does write *ends, though *out stays null.
  if (!clockwise && distance + 1e-14 >= radius) return traceOffsetArcSegment(distance, p0, p1, p2, ends, out);
  Trace *arc = nullptr;
  status = traceCreateEllipticArc(tolerance, -1, &centre, start, end, &arc);
  if (status == ST_FAILURE) return ST_OK;
  if (status != ST_OK) return status;
  // The created arc consists of plain stroked points, so the arc bit must not be passed on to
  // them.
  if (arc) traceSetPointFlags((p0->flags & ~TRACE_POINT_ARC) | TRACE_POINT_OFFSET, arc);
  const double sense = clockwise ? -1.0 : 1.0;
  ends->start = *start;
  ends->end = *end;
  ends->startNormal = scaled(radialTowards(centre, *start), sense);
  ends->endNormal = scaled(radialTowards(centre, *end), sense);
  ends->startTangent = tangentOf(ends->startNormal);
  ends->endTangent = tangentOf(ends->endNormal);
  *out = arc;
  return ST_OK;
}

// Strokes an arc around the centre whose radius and z run linearly from those of a to those of b.
// ST_FAILURE means that the ends do not suit such an arc, and callers treat it as a cue to do
// something else rather than as an error.
int traceCreateEllipticArc(double tolerance, int tag, const Point3 *centre, const Point3 *a, const Point3 *b,
                           Trace **out) {
  if (!centre || !a || !b || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  const Point3 zAxis = {0.0, 0.0, -1.0};
  Point3 va = sub(*a, *centre), vb = sub(*b, *centre);
  bool swapped = false;
  Matrix3 frame{};
  auto build = [&](const Point3 &from, const Point3 &to, double *angA, double *angB, double *rA, double *rB,
                   Point3 *la, Point3 *lb) {
    // The frame is built on the first vector flattened to xy, so height differences do not tilt it
    // and stay in the local z.
    const Point3 flat = {from.x, from.y, 0.0};
    if (bsFrameFromXZ(&flat, &zAxis, &frame) != ST_OK) return false;
    *la = toLocal(frame, from);
    *lb = toLocal(frame, to);
    *angA = std::atan2(la->y, la->x);
    *angB = std::atan2(lb->y, lb->x);
    *rA = std::hypot(la->x, la->y);
    *rB = std::hypot(lb->x, lb->y);
    return true;
  };
  double angA = 0, angB = 0, rA = 0, rB = 0;
  Point3 la{}, lb{};
  if (!build(va, vb, &angA, &angB, &rA, &rB, &la, &lb)) return STATUS_ERR(ST_FAILURE);
  // Stroking needs rising angles. When b lies at a negative angle from a, the ends change places
  // and the frame is rebuilt on b, so -90 degrees becomes +90; the trace is turned round again at
  // the end.
  if (angB < angA) {
    swapped = true;
    if (!build(vb, va, &angA, &angB, &rA, &rB, &la, &lb)) return STATUS_ERR(ST_FAILURE);
  }
  // Ends at the same angle have no sweep, and equal radii need no blend: ends at 2 and 2 are
  // refused, ends at 2 and 3 are not. This refusal sends a corner between equal distances to the
  // fan.
  if (std::fabs(angA - angB) <= 1e-6 || std::fabs(rA - rB) <= 1e-6) return STATUS_ERR(ST_FAILURE);

  EllipseArc ellipse{};
  ellipse.centre = {0.0, 0.0, la.z};
  ellipse.normal = {0.0, 0.0, 1.0};
  ellipse.majorAxis = {1.0, 0.0, 0.0};
  ellipse.startAngle = angA;
  ellipse.endAngle = angB;
  // The ellipse fields are used in blendPoint's sense: majorRadius is the start radius,
  // minorRadius the end radius, centre.z the start height and reserved the end height.
  ellipse.majorRadius = rA;
  ellipse.minorRadius = rB;
  ellipse.reserved = lb.z;
  ellipse.tag = tag;
  double *params = nullptr;
  int count = 0;
  StrokeRequest request{};
  request.curve = &ellipse;
  request.tolerance = tolerance;
  request.t0 = angA;
  request.t1 = angB;
  request.params = &params;
  request.count = &count;
  request.evaluate = blendPoint;
  request.initialParams = CrvStrokerInitialParams;
  int status = CrvStrokerStrokeCurve(request);
  if (status != ST_OK) return status;
  Trace *trace = nullptr;
  if ((status = newTrace(&trace)) != ST_OK) {
    std::free(params);
    return status;
  }
  // The stroker delivers parameters, not points, so each is evaluated again here. The records
  // start with zero flags, and callers set the flags afterwards.
  for (int i = 0; i < count; ++i) {
    Point3 p{};
    blendPoint(&ellipse, params[i], &p);
    TracePoint r{};
    r.x = p.x;
    r.y = p.y;
    r.z = p.z;
    if ((status = ringAppend(trace, &r)) != ST_OK) {
      std::free(params);
      ringFree(&trace);
      return status;
    }
  }
  std::free(params);
  // The points are still relative to the centre in the local frame; this frame carries them back
  // to world coordinates.
  PlaneFrame pf{};
  pf.origin = *centre;
  pf.xAxis = rowOf(frame, 0);
  pf.yAxis = rowOf(frame, 1);
  pf.zAxis = rowOf(frame, 2);
  traceTransform(1, &pf, trace);
  // Restores the direction from a to b after the ends were exchanged.
  if (swapped) ringReverse(trace);
  *out = trace;
  return ST_OK;
}

namespace {

// The corner join with the mark chosen by the caller.
int joinCorner(double tolerance, int32_t mark, const TracePoint *corner, const Point3 *prevTangent,
               const Point3 *prevNormal, const Point3 *prevEnd, const Point3 *normal, const Point3 *start,
               double distance, int32_t *flags, Trace **out) {
  *flags = corner->flags & ~TRACE_POINT_ARC;
  Trace *arc = nullptr;
  const Point3 c = pos(corner);
  int status = traceCreateEllipticArc(tolerance, -1, &c, prevEnd, start, &arc);
  if (status == ST_OK) {
    *flags |= mark;
    if (arc) traceSetPointFlags(*flags, arc);
    *out = arc;
    return ST_OK;
  }
  // ST_FAILURE means that the ends do not suit a blended arc, so the fan takes over; other errors
  // are passed on.
  if (status != ST_FAILURE) return status;
  return traceOffsetCornerFan(mark == TRACE_POINT_CORNER2, corner, prevTangent, prevNormal, prevEnd, normal, start,
                              distance, tolerance, flags, out);
}

}  // namespace

// Joins the previous piece's end to the next piece's start around the corner point. *flags and
// *out are left untouched when no join is needed, so callers initialise both.
int traceOffsetCornerJoin(double tolerance, int32_t prevStartFlags, const TraceSegment *segment,
                          const TracePoint *corner, const Point3 *prevTangent, const Point3 *prevNormal,
                          const Point3 *prevEnd, const Point3 *tangent, const Point3 *normal, const Point3 *start,
                          double distance, int32_t *flags, Trace **out) {
  (void)segment;
  if (!corner || !prevTangent || !prevNormal || !prevEnd || !tangent || !normal || !start || !flags || !out)
    return STATUS_ERR(ST_BAD_ARGS);
  // A positive product means that the path turns towards its left normal, where the offsets meet
  // or cross without a join. Travelling along +x the normal is (0,1): a turn to (0,1) gives 1 and
  // no join, a turn to (0,-1) gives -1 and a join.
  if (traceDotPositive(prevNormal, tangent, nullptr)) return ST_OK;
  // True when exactly one of the corner and the previous segment's start carries the condition
  // flag.
  const bool one = ((corner->flags & TRACE_POINT_CORNER_CONDITION) != 0) !=
                   ((prevStartFlags & TRACE_POINT_CORNER_CONDITION) != 0);
  return joinCorner(tolerance, one ? TRACE_POINT_CORNER2 : TRACE_POINT_CORNER, corner, prevTangent, prevNormal,
                    prevEnd, normal, start, distance, flags, out);
}

// Moves the trace by `plus` or `minus` according to the side of the axis that na faces. With axis
// (0,1,0), a normal (0,-1,0) selects `minus`. A null trace is accepted, because a collapsed arc
// has none.
int traceShiftBySide(const Point3 *axis, const Point3 *na, const Point3 *nb, const Point3 *plus, const Point3 *minus,
                     Trace *trace) {
  if (!trace || !axis || !na || !plus || !minus) return ST_OK;
  double side = dot(*na, *axis);
  // A normal square to the axis does not decide the side, so the neighbour's does; if that gives
  // exactly zero as well, the trace stays where it is.
  if (std::fabs(side) <= 1e-14 && nb) side = dot(*nb, *axis);
  if (side < 0.0)
    traceTranslate(trace, minus);
  else if (side > 0.0)
    traceTranslate(trace, plus);
  return ST_OK;
}

// Splits the trace at half its length and moves the halves by different vectors, so that each half
// of a corner follows the piece it touches. *trace is replaced only after the halves are joined;
// on an error the caller still owns the old one.
int traceShiftHalves(const Point3 *axis, const Point3 *n, const Point3 *unused, const Point3 *u, const Point3 *w,
                     Trace **trace) {
  (void)unused;
  if (!trace || !*trace || !(*trace)->used || !axis || !n || !u || !w) return ST_OK;
  Trace *t = *trace;
  double total = 0.0;
  int status = traceGetLength(t, &total);
  if (status != ST_OK) return status;
  // Find the segment holding the halfway point and the parameter there.
  const double half = total * 0.5;
  double walked = 0.0;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  RingNode *node = nullptr;
  Point3 point{};
  double param = 0.0;
  while (traceNextSegment(t, &cursor, &seg)) {
    double len = 0.0;
    traceSegmentLength(&seg, &len);
    if (seg.kind != TRACE_SEG_POINT && walked + len >= half && len > 0.0) {
      // Fraction of this segment at which the half length falls: with segments of 4 and 6, half is
      // 5, so the second is split at (5 - 4) / 6 = 1/6.
      param = (half - walked) / len;
      node = seg.startNode;
      const Point3 a = pos(seg.p0), b = pos(seg.p1);
      if (isCurved(seg.kind)) {
        const Point3 c = pos(seg.p2);
        Point3 tan{};
        cvArcEvaluate3P(seg.kind == TRACE_SEG_ARC, &a, &b, &c, param, &point, &tan);
      } else {
        point = add(a, scaled(sub(b, a), param));
      }
      break;
    }
    walked += len;
  }
  // With n on the axis side, or square to it, the first half takes w and the second u; otherwise
  // the reverse. The caller's order of u and w therefore tells whether n belongs to the piece
  // after the corner or the one before it.
  const bool forward = dot(*n, *axis) >= 0.0;
  const Point3 *firstMove = forward ? w : u;
  const Point3 *secondMove = forward ? u : w;
  // No segment has any length to split, so the trace moves as a whole.
  if (!node) {
    traceTranslate(t, firstMove);
    return ST_OK;
  }
  TraceList parts = nullptr;
  if ((status = traceSplitAtPoint(t, node, &point, param, &parts)) != ST_OK) return status;
  auto *a = static_cast<TraceListNode *>(parts);
  auto *b = a ? a->next : nullptr;
  // The list is circular, so a single part is its own successor. Without two parts the unsplit
  // trace is moved as a whole.
  if (!a || b == a || !b) {
    traceFreeList(&parts);
    traceTranslate(t, firstMove);
    return ST_OK;
  }
  traceTranslate(a->trace, firstMove);
  traceTranslate(b->trace, secondMove);
  Trace *first = a->trace, *second = b->trace;
  // Detaches the halves first, otherwise freeing the list would free them too.
  a->trace = b->trace = nullptr;
  traceFreeList(&parts);
  if ((status = traceJoin(&second, &first)) != ST_OK) {
    if (second) ringFree(&second);
    if (first) ringFree(&first);
    return status;
  }
  ringFree(trace);
  *trace = first;
  return ST_OK;
}

namespace {

// What traceOffsetCornerLoops carries from piece to piece. `result` is owned here until
// finishResult takes it; `prev` feeds the next corner, and the first* fields feed the corner that
// closes the path.
struct LoopsState {
  double tolerance = 0.0;
  double d1 = 0.0;
  Trace *result = nullptr;
  bool havePrev = false;
  TraceOffsetEnds prev{};
  // Distance at which the previous piece ended; an arc after a line at d2 has to start from there.
  double prevDistance = 0.0;
  int32_t prevStartFlags = 0;
  bool haveFirst = false;
  Point3 firstStart{}, firstNormal{}, firstTangent{};
};

// Appends the corner in front of a piece (when there is a previous one) and the piece itself.
int placePiece(LoopsState *s, const TraceSegment &seg, const TraceOffsetEnds &ends, Trace **piece, double dist) {
  int status = ST_OK;
  // The corner goes in before the piece, since merging appends at the end and the result must stay
  // in travel order. The piece is consumed on failure too, so callers must not free it after this
  // call.
  if (s->havePrev) {
    Trace *corner = nullptr;
    int32_t word = 0;
    status = traceOffsetCornerJoin(s->tolerance, s->prevStartFlags, &seg, seg.p0, &s->prev.endTangent,
                                   &s->prev.endNormal, &s->prev.end, &ends.startTangent, &ends.startNormal,
                                   &ends.start, s->d1, &word, &corner);
    if (status == ST_OK) status = appendPiece(&corner, &s->result);
    if (status != ST_OK) {
      if (*piece) ringFree(piece);
      return status;
    }
  } else if (!s->haveFirst) {
    s->haveFirst = true;
    s->firstStart = ends.start;
    s->firstNormal = ends.startNormal;
    s->firstTangent = ends.startTangent;
  }
  if ((status = appendPiece(piece, &s->result)) != ST_OK) return status;
  s->havePrev = true;
  s->prev = ends;
  s->prevDistance = dist;
  s->prevStartFlags = seg.p0->flags;
  return ST_OK;
}

// Places a run of arcs; the last one ends at `nextStart` (at distance nextDistance) when given.
int placeArcs(LoopsState *s, const std::vector<TraceSegment> &arcs, const Point3 *nextStart, double nextDistance) {
  for (size_t i = 0; i < arcs.size(); ++i) {
    const TraceSegment &arc = arcs[i];
    const bool last = i + 1 == arcs.size();
    // Distance to be reached at the arc's end. Inside a run and at the end of the trace this is
    // d1, so just the last arc before a line can run into that line's distance.
    const double after = last && nextStart ? nextDistance : s->d1;
    // Distance the path comes from; d1 when nothing was placed before.
    const double before = s->havePrev ? s->prevDistance : s->d1;
    TraceOffsetEnds own{}, ends{};
    Trace *piece = nullptr;
    int status = traceOffsetArcSegment(s->d1, arc.p0, arc.p1, arc.p2, &own, &piece);
    if (status != ST_OK) return status;
    ends = own;
    // Blends when the distances differ. With d1 = 2 and d2 = 5, an arc after a line at 5 and
    // before a line at 2 runs from the first line's offset end to the second's offset start.
    if (std::fabs(before - after) > 1e-6 && arc.kind == TRACE_SEG_ARC) {
      const Point3 from = s->havePrev ? s->prev.end : own.start;
      const Point3 to = last && nextStart ? *nextStart : own.end;
      TraceOffsetEnds between{};
      // Marker for "no blend possible": the call then succeeds without writing the ends, the NaN
      // survives, and the plain offset arc is kept.
      between.start.x = NAN;
      Trace *blend = nullptr;
      status = traceOffsetArcSegmentBetween(s->tolerance, s->d1, &from, &to, arc.p0, arc.p1, arc.p2, &between, &blend);
      if (status != ST_OK) {
        if (piece) ringFree(&piece);
        return status;
      }
      if (!std::isnan(between.start.x)) {
        if (piece) ringFree(&piece);
        // The blend may be null here when the arc has collapsed; the ends are valid and the corner
        // joins continue from them.
        piece = blend;
        ends = between;
      }
    }
    if ((status = placePiece(s, arc, ends, &piece, after)) != ST_OK) return status;
  }
  return ST_OK;
}

// Turns the sewn trace into a one-node list and simplifies it. *result is cleared as soon as the
// node owns the trace, so that the caller's cleanup does not free it a second time.
int finishResult(Trace **result, TraceList *out) {
  int status = *result ? traceRemoveZeroSegments(result) : ST_OK;
  if (status != ST_OK) return status;
  // A path that left nothing still gets an empty trace, so there is a node to put in the list.
  if (!*result && (status = newTrace(result)) != ST_OK) return status;
  TraceListNode *node = nullptr;
  if (traceListCreateNode(*result, &node) != ST_OK) {
    ringFree(result);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  *result = nullptr;
  TraceList list = nullptr;
  bslistAppend(node, &list);
  status = traceListSimplify(1e-8, nullptr, nullptr, &list);
  if (status != ST_OK) {
    traceFreeList(&list);
    return status;
  }
  *out = list;
  return ST_OK;
}

// The product is not normalised, so the limit is practically exact parallelism: a line of length
// 100 tilted by 1e-10 from a unit axis gives 1e-8 and does not count.
bool parallelTo(const TraceSegment &seg, const Point3 &axis) {
  return norm(cross(sub(pos(seg.p1), pos(seg.p0)), axis)) < 1e-14;
}

}  // namespace

// Offsets lines parallel to the axis by d2 and other lines by d1, with arcs blending between the
// two. A null trace gives ST_OK and leaves *out untouched.
int traceOffsetCornerLoops(double tolerance, double d1, double d2, const Point3 *axis, const Trace *trace,
                           TraceList *out) {
  if (!trace) return ST_OK;
  if (!axis || !out) return STATUS_ERR(ST_BAD_ARGS);
  LoopsState s;
  s.tolerance = tolerance;
  s.d1 = d1;
  auto fail = [&](int status) {
    if (s.result) ringFree(&s.result);
    return status;
  };
  try {
    // Arcs wait here until the next line is known, because the last one may have to end at that
    // line's offset start.
    std::vector<TraceSegment> pending;
    RingNode *cursor = nullptr;
    TraceSegment seg{};
    while (traceNextSegment(trace, &cursor, &seg)) {
      if (isCurved(seg.kind)) {
        pending.push_back(seg);
        continue;
      }
      if (seg.kind != TRACE_SEG_LINE) continue;
      const double d = parallelTo(seg, *axis) ? d2 : d1;
      TraceOffsetEnds ends{};
      Trace *piece = nullptr;
      int status = traceOffsetLineSegment(d, seg.p0, seg.p1, &ends, &piece);
      if (status != ST_OK) return fail(status);
      // The line is offset first, as its start is the target of the waiting arcs, but it is placed
      // after them. Until placePiece takes it, it must be freed here on failure.
      if (!pending.empty()) {
        if ((status = placeArcs(&s, pending, &ends.start, d)) != ST_OK) {
          ringFree(&piece);
          return fail(status);
        }
        pending.clear();
      }
      if ((status = placePiece(&s, seg, ends, &piece, d)) != ST_OK) return fail(status);
    }
    // Arcs at the end of the trace have no line to run into and end at d1.
    if (!pending.empty()) {
      const int status = placeArcs(&s, pending, nullptr, d1);
      if (status != ST_OK) return fail(status);
    }
  } catch (const std::bad_alloc &) {
    return fail(STATUS_ERR(ST_NO_MEMORY));
  }

  // The closing corner could not be made at the start, when the last piece's end was unknown; it
  // now leads back to the saved first start.
  if (s.havePrev && traceIsClosedXY(trace)) {
    const TracePoint *first = firstRecord(trace);
    Trace *corner = nullptr;
    int32_t word = first->flags & ~TRACE_POINT_ARC;
    int status = ST_OK;
    // Ends at different distances meet on an elliptic arc when the path turns away.
    if (!traceDotPositive(&s.prev.endNormal, &s.firstTangent, nullptr))
      status = joinCorner(tolerance, TRACE_POINT_CORNER2, first, &s.prev.endTangent, &s.prev.endNormal, &s.prev.end,
                          &s.firstNormal, &s.firstStart, d1, &word, &corner);
    else
      status = traceOffsetCornerFan(1, first, &s.prev.endTangent, &s.prev.endNormal, &s.prev.end, &s.firstNormal,
                                    &s.firstStart, d1, tolerance, &word, &corner);
    if (status == ST_OK) status = appendPiece(&corner, &s.result);
    if (status != ST_OK) return fail(status);
    // Repeats the first offset position as the last record, so the closed result ends exactly
    // where it began.
    TracePoint p = *first;
    p.flags = (first->flags & ~TRACE_POINT_ARC) | TRACE_POINT_OFFSET;
    p.x = s.firstStart.x;
    p.y = s.firstStart.y;
    p.z = s.firstStart.z;
    if (!s.result && (status = newTrace(&s.result)) != ST_OK) return fail(status);
    if ((status = ringAppend(s.result, &p)) != ST_OK) return fail(status);
  }
  const int status = finishResult(&s.result, out);
  return status != ST_OK ? fail(status) : ST_OK;
}

// Offsets by one distance and then shifts pieces by `shift` along the axis, to the side they face.
// With axis (1,0,0) and shift 3, a line travelling along -y has the left normal (1,0,0) and moves
// by +3 in x, while a line along x stays.
int traceOffsetCornerExtend(double tolerance, double distance, double shift, const Point3 *axis, const Trace *trace,
                            TraceList *out) {
  if (!trace) return ST_OK;
  if (!axis || !out) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 plus = scaled(*axis, shift), minus = scaled(*axis, -shift);
  Trace *result = nullptr;
  auto fail = [&](int status) {
    if (result) ringFree(&result);
    return status;
  };
  bool first = true, lastShifted = false;
  TraceOffsetEnds prev{};
  Point3 prevFacing{}, firstStart{}, firstNormal{};
  int32_t prevStartFlags = 0;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg)) {
    TraceOffsetEnds ends{};
    Trace *piece = nullptr;
    Point3 facing{};
    bool shifted = false;
    int status = ST_OK;
    if (isCurved(seg.kind)) {
      if ((status = traceOffsetArcSegment(distance, seg.p0, seg.p1, seg.p2, &ends, &piece)) != ST_OK)
        return fail(status);
      // An arc's normal turns along the way, so the bisector of its end normals stands for the
      // side it faces; the end normal serves when there is none.
      if (bsBisectVectors(&ends.startNormal, &ends.endNormal, &facing) != ST_OK) facing = ends.endNormal;
      // Moves the piece but not `ends`. Corners are therefore built between the unshifted ends,
      // where they are still centred on the corner point, and are shifted afterwards themselves.
      traceShiftBySide(axis, &facing, first ? nullptr : &prevFacing, &plus, &minus, piece);
      shifted = true;
    } else if (seg.kind == TRACE_SEG_LINE) {
      if ((status = traceOffsetLineSegment(distance, seg.p0, seg.p1, &ends, &piece)) != ST_OK) return fail(status);
      facing = ends.startNormal;
      // Sliding a line along its own direction would not change its distance, so it stays in
      // place.
      if (!parallelTo(seg, *axis)) {
        traceShiftBySide(axis, &facing, first ? nullptr : &prevFacing, &plus, &minus, piece);
        shifted = true;
      }
    } else {
      continue;
    }
    if (first) {
      first = false;
      firstStart = ends.start;
      firstNormal = ends.startNormal;
    } else if (!traceDotPositive(&prev.endNormal, &ends.startTangent, nullptr)) {
      // When exactly one of the two start points carries the condition flag, the fan is split and
      // each half moves its own way; otherwise it moves as a whole with the piece that follows.
      const bool selector = ((seg.p0->flags & TRACE_POINT_CORNER_CONDITION) != 0) !=
                            ((prevStartFlags & TRACE_POINT_CORNER_CONDITION) != 0);
      int32_t word = seg.p0->flags & ~TRACE_POINT_ARC;
      Trace *corner = nullptr;
      status = traceOffsetCornerFan(selector ? 1 : 0, seg.p0, &prev.endTangent, &prev.endNormal, &prev.end,
                                    &ends.startNormal, &ends.start, distance, tolerance, &word, &corner);
      if (status == ST_OK && corner) {
        if (!selector)
          traceShiftBySide(axis, &facing, &prevFacing, &plus, &minus, corner);
        else if (shifted)
          status = traceShiftHalves(axis, &facing, nullptr, &plus, &minus, &corner);
      }
      if (status == ST_OK) status = appendPiece(&corner, &result);
      if (status != ST_OK) {
        if (corner) ringFree(&corner);
        if (piece) ringFree(&piece);
        return fail(status);
      }
    }
    if ((status = appendPiece(&piece, &result)) != ST_OK) return fail(status);
    // Kept unshifted on purpose, for the next corner.
    prev = ends;
    prevFacing = facing;
    prevStartFlags = seg.p0->flags;
    lastShifted = shifted;
  }
  // As at the other corners, the closing fan is built between unshifted ends before it is moved.
  if (!first && traceIsClosedXY(trace)) {
    const TracePoint *firstPoint = firstRecord(trace);
    int32_t word = firstPoint->flags & ~TRACE_POINT_ARC;
    Trace *corner = nullptr;
    int status = traceOffsetCornerFan(1, firstPoint, &prev.endTangent, &prev.endNormal, &prev.end, &firstNormal,
                                      &firstStart, distance, tolerance, &word, &corner);
    // Here the normal belongs to the piece before the corner, so `minus` and `plus` change places
    // compared with the call in the loop: the first half moves with the last piece, the second the
    // opposite way.
    if (status == ST_OK && corner && lastShifted)
      status = traceShiftHalves(axis, &prevFacing, nullptr, &minus, &plus, &corner);
    if (status == ST_OK) status = appendPiece(&corner, &result);
    if (status != ST_OK) {
      if (corner) ringFree(&corner);
      return fail(status);
    }
    if (result && result->used) {
      // Closes with the first record of the result rather than with firstStart, since the record
      // has the shift applied.
      TracePoint p = *firstRecord(result);
      p.flags &= ~TRACE_POINT_ARC;
      if ((status = ringAppend(result, &p)) != ST_OK) return fail(status);
    }
  }
  const int status = finishResult(&result, out);
  return status != ST_OK ? fail(status) : ST_OK;
}
