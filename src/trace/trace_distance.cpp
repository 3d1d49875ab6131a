/*
 * Measures how near points, segments and whole traces lie to one another, and on which side of a
 * trace a point falls. The closest-point and minimum-distance searches walk the traces with
 * traceNextSegment and keep the smallest distance; the side test builds on the XY closest-point
 * search. For a pair of segments, a routine chosen by kind gathers candidates in a Nearest, and
 * curve parameters are measured afterwards from the winning points. Nothing is kept between calls.
 * A search that finds nothing still returns ST_OK with its starting distance, so callers must
 * check that value.
 */
#include "trace/trace_distance.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

#include "core/cv.h"
#include "core/cvArc.h"
#include "core/status.h"
#include "trace/trace_intersect.h"

namespace {

constexpr double kZero = 1e-14;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kMinSegment = 1e-6;   // shorter segments take no part in the minimum distance
constexpr double kEndSearch = 1e10;    // squared reach of the end-gap search (1e5)
// A plain distance, unlike kEndSearch, which has the same value but is compared with squared
// distances.
constexpr double kClosestStart = 1e10;

inline Point3 pos(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }
inline bool isCurved(int kind) { return kind == TRACE_SEG_ARC || kind == TRACE_SEG_CIRCLE; }
// Tells the three-point helpers whether the points bound an arc (1) or stand for the full circle
// (0).
inline int arcFlag(int kind) { return kind == TRACE_SEG_ARC ? 1 : 0; }
// Null for an empty trace, so callers test `used` before they follow the node. The nodes form a
// ring, which makes the first node's `prev` the last node.
inline RingNode *firstNode(const Trace *trace) { return static_cast<RingNode *>(trace->used); }
inline double distXY(const Point3 &p, const Point3 &q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Parameter of a point on the segment's XY arc, or for a full circle the fraction of a turn
// from its start in its direction of travel, in [0, 1).
int curveParam(const TraceSegment &s, const Point3 &p, double *u) {
  const Point3 a = pos(s.p0), b = pos(s.p1), c = pos(s.p2);
  Arc arc{};
  int status = cvArcFrom3Points2D(&a, &b, &c, &arc);
  if (status != ST_OK) return status;
  if (s.kind == TRACE_SEG_ARC)
    return cvArcParamOfPoint(&arc.centre, arc.startAngle, arc.endAngle, arc.clockwise, &p, u);
  // A circle is always measured counter-clockwise over one full turn, with the clockwise flag
  // passed as 0, and mirrored at the end for a clockwise one: v = 0.25 then becomes 0.75 of a turn
  // in the direction of travel.
  const double start = arc.clockwise ? arc.endAngle - kTwoPi : arc.startAngle;
  double v = 0.0;
  status = cvArcParamOfPoint(&arc.centre, start, start + kTwoPi, 0, &p, &v);
  if (status != ST_OK) return status;
  if (v <= -kZero)
    v += 1.0;
  else if (v >= 1.0 + kZero)
    v -= 1.0;
  *u = arc.clockwise ? 1.0 - v : v;
  return ST_OK;
}

// The margin keeps an arc's own ends on the arc when rounding pushes their parameter slightly past
// 0 or 1.
inline bool outsideArc(double u) { return u >= 1.0 + kZero || u <= -kZero; }

// The nearest pair found so far by the distance search of two segments.
struct Nearest {
  double distance = DBL_MAX;
  Point3 onA{0.0, 0.0, 0.0};
  Point3 onB{0.0, 0.0, 0.0};
  double paramA = 0.0;  // kept for the line side; curved sides are measured again at the end
  double paramB = 0.0;
  void offer(double d, const Point3 &a, const Point3 &b, double ua, double ub) {
    // The strict comparison keeps the earlier candidate on a tie, so the order of the offers
    // decides which pair is reported.
    if (d < distance) distance = d, onA = a, onB = b, paramA = ua, paramB = ub;
  }
};

// First crossing of the two segments, as the intersection search finds it.
bool firstCrossing(const TraceSegment &a, const TraceSegment &b, Point3 *point, double *ua, double *ub) {
  Point3 p1{}, p2{};
  double u1 = -1.0, w1 = -1.0, u2 = -1.0, w2 = -1.0;
  int count = 0;
  // Only the count decides whether there is a crossing; the second point and its parameters are
  // needed by the call but dropped.
  traceSegmentIntersect(&a, &b, &p1, &u1, &w1, &p2, &u2, &w2, &count);
  if (count < 1) return false;
  *point = p1;
  *ua = u1;
  *ub = w1;
  return true;
}

// Line L against curve C; parameters and points in the order (line, curve).
int lineCurveDistance(const TraceSegment &line, const TraceSegment &curve, Nearest *best) {
  const Point3 l0 = pos(line.p0), l1 = pos(line.p1);
  const Point3 c0 = pos(curve.p0), c1 = pos(curve.p1), c2 = pos(curve.p2);
  double d = 0.0, tl = 0.0, uc = 0.0;
  Point3 pl{}, pc{};
  // This treats the curve as its whole circle. For a circle segment the answer is final; for an
  // arc it holds only if the point found lies within the arc's sweep, which is tested next.
  int status = cvArcSegmentCircleClosest(&l0, &l1, &c0, &c1, &c2, &d, &tl, &pl, &uc, &pc);
  if (status != ST_OK) return status;
  if (curve.kind == TRACE_SEG_CIRCLE) {
    best->offer(d, pl, pc, tl, 0.0);
    return ST_OK;
  }
  double u = 0.0;
  if ((status = curveParam(curve, pc, &u)) != ST_OK) return status;
  if (!outsideArc(u)) {
    best->offer(d, pl, pc, tl, 0.0);
    return ST_OK;
  }
  // The nearest point of the circle lies off the arc: a crossing elsewhere on the arc, else an
  // end of one segment against the other.
  Point3 cross{};
  double s = 0.0, w = 0.0;
  // A line may cut the circle twice, and the point found above may be the cut the arc does not
  // cover. Looking for a crossing first matters, because the end tests below would report a
  // positive distance for segments that actually meet.
  if (firstCrossing(line, curve, &cross, &s, &w)) {
    best->offer(0.0, cross, cross, s, 0.0);
    return ST_OK;
  }
  const Point3 arcEnds[2] = {c0, c2};
  for (const Point3 &end : arcEnds) {
    Point3 q{};
    double t = 0.0, dd = 0.0;
    // A failure here only drops this candidate, whereas a failure in the line-end loop below ends
    // the whole search.
    if (cvClosestPointOnSegment2D(&end, &l0, &l1, &q, &t, &dd) == ST_OK) best->offer(dd, q, end, t, 0.0);
  }
  const Point3 lineEnds[2] = {l0, l1};
  for (int i = 0; i < 2; ++i) {
    Point3 q{0.0, 0.0, c0.z};
    double t = 0.0, dd = 0.0;
    if ((status = cvArcDistance3P(1, &lineEnds[i], &c0, &c1, &c2, &q, &t, &dd)) != ST_OK) return status;
    // The loop index doubles as the line parameter: 0 at l0 and 1 at l1. The curve's parameter is
    // a placeholder that traceSegmentDistance replaces.
    best->offer(dd, lineEnds[i], q, double(i), 0.0);
  }
  return ST_OK;
}

// Curve against curve.
int curveCurveDistance(const TraceSegment &a, const TraceSegment &b, Nearest *best) {
  const Point3 a0 = pos(a.p0), a1 = pos(a.p1), a2 = pos(a.p2);
  const Point3 b0 = pos(b.p0), b1 = pos(b.p1), b2 = pos(b.p2);
  double d = 0.0, ua = 0.0, ub = 0.0;
  Point3 pa{}, pb{};
  int status = cvArcIntersect3P(&a0, &a1, &a2, &b0, &b1, &b2, &d, &ua, &pa, &ub, &pb);
  if (status != ST_OK) return status;
  // These stay true for full circles, which have no off-curve part. Two circles therefore always
  // finish at the first offer, and the code beyond it runs only when at least one side is an arc.
  bool insideA = true, insideB = true;
  if (a.kind == TRACE_SEG_ARC) {
    if ((status = curveParam(a, pa, &ua)) != ST_OK) return status;
    insideA = !outsideArc(ua);
  }
  if (b.kind == TRACE_SEG_ARC) {
    if ((status = curveParam(b, pb, &ub)) != ST_OK) return status;
    insideB = !outsideArc(ub);
  }
  if (insideA && insideB) {
    best->offer(d, pa, pb, 0.0, 0.0);
    return ST_OK;
  }
  Point3 cross{};
  double s = 0.0, w = 0.0;
  if (firstCrossing(a, b, &cross, &s, &w)) {
    best->offer(0.0, cross, cross, 0.0, 0.0);
    return ST_OK;
  }
  // Off the arcs: an end of an arc against the other curve.
  if (a.kind == TRACE_SEG_ARC) {
    for (const Point3 &end : {a0, a2}) {
      Point3 q{0.0, 0.0, b0.z};
      double t = 0.0, dd = 0.0;
      if ((status = cvArcDistance3P(arcFlag(b.kind), &end, &b0, &b1, &b2, &q, &t, &dd)) != ST_OK) return status;
      best->offer(dd, end, q, 0.0, 0.0);
    }
  }
  if (b.kind == TRACE_SEG_ARC) {
    for (const Point3 &end : {b0, b2}) {
      Point3 q{0.0, 0.0, a0.z};
      double t = 0.0, dd = 0.0;
      if ((status = cvArcDistance3P(arcFlag(a.kind), &end, &a0, &a1, &a2, &q, &t, &dd)) != ST_OK) return status;
      // The roles are reversed in this loop: q lies on curve a and the end belongs to b, so q goes
      // first to keep the (a, b) order of Nearest.
      best->offer(dd, q, end, 0.0, 0.0);
    }
  }
  return ST_OK;
}

// A point segment reads as a line of no length.
TraceSegment asLine(const TraceSegment &s) {
  TraceSegment line = s;
  if (line.kind == TRACE_SEG_POINT) {
    line.kind = TRACE_SEG_LINE;
    line.p1 = line.p0;
  }
  return line;
}

// Closest point search shared by the XY and the 3D form.
template <typename LineFn, typename ArcFn>
int closestPoint(const Point3 *point, const Trace *trace, Point3 *closest, double *distance, double *param,
                 TracePoint **record0, TracePoint **record1, RingNode **startNode, RingNode **nextNode,
                 LineFn lineClosest, ArcFn arcClosest) {
  if (!point || !distance) return STATUS_ERR(ST_BAD_ARGS);
  double best = kClosestStart;
  bool found = false;
  Point3 bestPoint{};
  double bestParam = 0.0;
  TraceSegment bestSeg{};
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg)) {
    Point3 q{0.0, 0.0, seg.p0->z};
    double t = 0.0, d = 0.0;
    int status;
    if (isCurved(seg.kind)) {
      const Point3 p0 = pos(seg.p0), p1 = pos(seg.p1), p2 = pos(seg.p2);
      status = arcClosest(arcFlag(seg.kind), point, &p0, &p1, &p2, &q, &t, &d);
    } else {
      const Point3 p0 = pos(seg.p0), p1 = pos(seg.p1);
      status = lineClosest(point, &p0, &p1, &q, &t, &d);
    }
    // One segment that cannot be measured fails the whole search, before any output is written.
    if (status != ST_OK) return status;
    if (d < best) {
      best = d;
      found = true;
      bestPoint = q;
      bestParam = t;
      bestSeg = seg;
    }
  }
  *distance = best;
  if (!found) return ST_OK;
  if (closest) *closest = bestPoint;
  if (param) *param = bestParam;
  if (record0) *record0 = bestSeg.p0;
  // For an arc this is the arc point, not the end of the segment; traceGetMinDistance reports the
  // end record instead.
  if (record1) *record1 = bestSeg.p1;
  if (startNode) *startNode = bestSeg.startNode;
  if (nextNode) *nextNode = bestSeg.startNode->next;
  return ST_OK;
}

}  // namespace

int traceGetEndGap(const Trace *a, const Trace *b, int *which, double *gap) {
  if (!which || !gap) return STATUS_ERR(ST_BAD_ARGS);
  // With a missing or empty trace the call succeeds but leaves *which and *gap untouched, so
  // callers should set them beforehand.
  if (!a || !b || !a->used || !b->used) return ST_OK;
  const TracePoint *firstA = static_cast<const TracePoint *>(firstNode(a)->data);
  const TracePoint *lastA = static_cast<const TracePoint *>(firstNode(a)->prev->data);
  const TracePoint *firstB = static_cast<const TracePoint *>(firstNode(b)->data);
  const TracePoint *lastB = static_cast<const TracePoint *>(firstNode(b)->prev->data);
  // The index into this table is the value given back in *which: 0 is the end of a to the start of
  // b, 1 end to end, 2 start to start, 3 start of a to end of b. On equal gaps the lowest index
  // wins.
  const TracePoint *pairs[4][2] = {{lastA, firstB}, {lastA, lastB}, {firstA, firstB}, {firstA, lastB}};
  double best = kEndSearch;
  for (int k = 0; k < 4; ++k) {
    const double dx = pairs[k][1]->x - pairs[k][0]->x, dy = pairs[k][1]->y - pairs[k][0]->y,
                 dz = pairs[k][1]->z - pairs[k][0]->z;
    // Squares are compared and the root is taken once at the end: an offset of (3, 4, 0) gives 25
    // here and a gap of 5. If no pair is closer than 1e5, *gap is 1e5 and *which is not written.
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < best) {
      best = d2;
      *which = k;
    }
  }
  *gap = std::sqrt(best);
  return ST_OK;
}

int traceGetClosestPointXY(const Point3 *point, const Trace *trace, Point3 *closest, double *distance, double *param,
                           TracePoint **record0, TracePoint **record1, RingNode **startNode, RingNode **nextNode) {
  return closestPoint(point, trace, closest, distance, param, record0, record1, startNode, nextNode,
                      cvClosestPointOnSegment2D, cvArcDistance3P);
}

int traceGetClosestPoint3D(const Point3 *point, const Trace *trace, Point3 *closest, double *distance, double *param,
                           TracePoint **record0, TracePoint **record1, RingNode **startNode, RingNode **nextNode) {
  return closestPoint(point, trace, closest, distance, param, record0, record1, startNode, nextNode,
                      cvClosestPointOnSegment, cvArcClosestPoint3P);
}

// Returns 1 when the point lies left of the direction of travel in XY, -1 when it lies right, and
// 0 when the side cannot be told: no trace, a point on the trace, a failed helper or no usable
// direction.
int traceGetPointSide(const Point3 *point, const Trace *trace) {
  if (!point || !trace || !trace->used) return 0;
  Point3 closest{};
  double distance = kClosestStart, param = 0.0;
  RingNode *start = nullptr;
  if (traceGetClosestPointXY(point, trace, &closest, &distance, &param, nullptr, nullptr, &start, nullptr) != ST_OK ||
      !start || distance <= kZero)
    return 0;

  RingNode *last = firstNode(trace)->prev;
  RingNode *cursor = start;
  TraceSegment seg{};
  if (traceGetSegmentAtNode(&cursor, &seg) != ST_OK) return 0;
  double dx = 0.0, dy = 0.0;
  if (isCurved(seg.kind)) {
    const Point3 p0 = pos(seg.p0), p1 = pos(seg.p1), p2 = pos(seg.p2);
    Arc arc{};
    if (cvArcFrom3Points2D(&p0, &p1, &p2, &arc) != ST_OK) return 0;
    const double rx = closest.x - arc.centre.x, ry = closest.y - arc.centre.y;
    const double rl = std::hypot(rx, ry);
    if (rl <= kZero) return 0;
    // The tangent is the unit radius turned a quarter turn in the direction of travel. At radius
    // (1, 0) a counter-clockwise arc heads along (0, 1) and a clockwise one along (0, -1).
    dx = arc.clockwise ? ry / rl : -ry / rl;
    dy = arc.clockwise ? -rx / rl : rx / rl;
  } else {
    // A line too short for a direction borrows the chord of the segments that follow.
    const TracePoint *a = seg.p0, *b = seg.kind == TRACE_SEG_POINT ? seg.p0 : seg.p1;
    double len = std::hypot(b->x - a->x, b->y - a->y);
    while (len <= kZero) {
      RingNode *from = seg.kind == TRACE_SEG_POINT ? seg.startNode : cursor;
      // The search for a direction stops at the last node instead of wrapping round to the start
      // of the ring.
      if (from == last || seg.kind == TRACE_SEG_POINT) return 0;
      if (traceGetSegmentAtNode(&cursor, &seg) != ST_OK) return 0;
      a = seg.p0;
      b = seg.p1;
      len = std::hypot(b->x - a->x, b->y - a->y);
    }
    dx = (b->x - a->x) / len;
    dy = (b->y - a->y) / len;
  }
  const double vx0 = point->x - closest.x, vy0 = point->y - closest.y;
  const double vl = std::hypot(vx0, vy0);
  if (vl <= kZero) return 0;
  const double vx = vx0 / vl, vy = vy0 / vl;
  // This is the cross product of direction and offset with its sign reversed. Heading (1, 0) with
  // the point above at (0, 1) gives c = -1, so the result is 1. A point straight beyond the end of
  // a line gives c = 0 and has no side.
  const double c = dy * vx - vy * dx;
  if (std::fabs(c) <= kZero) return 0;
  return c < 0.0 ? 1 : -1;
}

int traceSegmentDistance(const TraceSegment *a, const TraceSegment *b, double *distance, Point3 *pointA,
                         Point3 *pointB, double *paramA, double *paramB) {
  if (!a || !b) return STATUS_ERR(ST_NULL_REF);
  if (!distance || !pointA || !pointB || !paramA || !paramB) return STATUS_ERR(ST_BAD_ARGS);
  const TraceSegment sa = asLine(*a), sb = asLine(*b);
  const bool curvedA = isCurved(sa.kind), curvedB = isCurved(sb.kind);
  // Other segment kinds are refused before anything is measured; point segments have already
  // become lines.
  if (sa.kind != TRACE_SEG_LINE && !curvedA) return STATUS_ERR(ST_BAD_ARGS);
  if (sb.kind != TRACE_SEG_LINE && !curvedB) return STATUS_ERR(ST_BAD_ARGS);

  Nearest best;
  int status = ST_OK;
  if (!curvedA && !curvedB) {
    const Point3 a0 = pos(sa.p0), a1 = pos(sa.p1), b0 = pos(sb.p0), b1 = pos(sb.p1);
    double d = 0.0, ua = 0.0, ub = 0.0;
    Point3 pa{}, pb{};
    cvSegmentDistance(&a0, &a1, &b0, &b1, &d, &ua, &pa, &ub, &pb);
    best.offer(d, pa, pb, ua, ub);
  } else if (!curvedA) {
    status = lineCurveDistance(sa, sb, &best);
  } else if (!curvedB) {
    Nearest swapped;
    status = lineCurveDistance(sb, sa, &swapped);
    // lineCurveDistance answers in the order (line, curve), but here a is the curve, so points and
    // parameters are swapped back. The 0.0 for a is filled in below.
    best.offer(swapped.distance, swapped.onB, swapped.onA, 0.0, swapped.paramA);
  } else {
    status = curveCurveDistance(sa, sb, &best);
  }
  if (status != ST_OK) return status;
  // Curve parameters are taken from the final points, whichever candidate won. If one cannot be
  // computed the whole call fails and no output is written, even though the distance is known.
  if (curvedA && (status = curveParam(sa, best.onA, &best.paramA)) != ST_OK) return status;
  if (curvedB && (status = curveParam(sb, best.onB, &best.paramB)) != ST_OK) return status;
  *distance = best.distance;
  *pointA = best.onA;
  *pointB = best.onB;
  *paramA = best.paramA;
  *paramB = best.paramB;
  return ST_OK;
}

int traceGetMinDistance(const Trace *a, const Trace *b, double *distance, double *paramA, Point3 *pointA,
                        TracePoint **aStart, TracePoint **aEnd, RingNode **aStartNode, RingNode **aEndNode,
                        double *paramB, Point3 *pointB, TracePoint **bStart, TracePoint **bEnd,
                        RingNode **bStartNode, RingNode **bEndNode) {
  if (!distance) return STATUS_ERR(ST_BAD_ARGS);
  *distance = DBL_MAX;
  if (paramA) *paramA = DBL_MAX;
  if (paramB) *paramB = DBL_MAX;
  if (!a || !b) return ST_OK;

  auto longEnough = [](const TraceSegment &s) {
    double len = 0.0;
    traceSegmentLength(&s, &len);
    return len >= kMinSegment;
  };
  // The record that closes a segment depends on its kind: p3 for a circle, p2 for an arc, p1
  // otherwise.
  auto endRecord = [](const TraceSegment &s) {
    return s.kind == TRACE_SEG_CIRCLE ? s.p3 : s.kind == TRACE_SEG_ARC ? s.p2 : s.p1;
  };

  // The segments of b are collected once, already filtered by length, because they are gone
  // through again for each segment of a. They hold pointers to the trace's own records and nodes,
  // so the results handed back point into a and b.
  std::vector<TraceSegment> segmentsB;
  try {
    RingNode *cursor = nullptr;
    TraceSegment s{};
    while (traceNextSegment(b, &cursor, &s))
      if (longEnough(s)) segmentsB.push_back(s);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }

  double best = DBL_MAX;
  bool found = false;
  TraceSegment bestA{}, bestB{};
  Point3 onA{}, onB{};
  double ua = 0.0, ub = 0.0;
  RingNode *cursor = nullptr;
  TraceSegment sa{};
  while (traceNextSegment(a, &cursor, &sa)) {
    if (!longEnough(sa)) continue;
    for (const TraceSegment &sb : segmentsB) {
      double d = 0.0, pa = 0.0, pb = 0.0;
      Point3 qa{}, qb{};
      // A pair that cannot be measured is passed over rather than ending the search, so ST_OK does
      // not mean that each pair took part.
      if (traceSegmentDistance(&sa, &sb, &d, &qa, &qb, &pa, &pb) != ST_OK) continue;
      if (d < best) {
        best = d;
        found = true;
        bestA = sa;
        bestB = sb;
        onA = qa;
        onB = qb;
        ua = pa;
        ub = pb;
      }
    }
  }
  if (!found) return ST_OK;
  *distance = best;
  if (paramA) *paramA = ua;
  if (pointA) *pointA = onA;
  if (aStart) *aStart = bestA.p0;
  if (aEnd) *aEnd = endRecord(bestA);
  if (aStartNode) *aStartNode = bestA.startNode;
  if (aEndNode) *aEndNode = bestA.endNode;
  if (paramB) *paramB = ub;
  if (pointB) *pointB = onB;
  if (bStart) *bStart = bestB.p0;
  if (bEnd) *bEnd = endRecord(bestB);
  if (bStartNode) *bStartNode = bestB.startNode;
  if (bEndNode) *bEndNode = bestB.endNode;
  return ST_OK;
}
