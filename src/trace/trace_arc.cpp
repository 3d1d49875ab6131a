/*
 * Builds arc, circle and line traces, evaluates single arc segments, turns arcs into chains of
 * straight segments, and orders, measures and picks traces in lists. The constructors work out
 * their points and pass them to one builder, which creates the ring and sets the flags. The area,
 * orientation and centroid terms share one stroking step, whose result lies in a scratch array
 * that the next stroke overwrites. List functions walk circular lists from the head until they
 * meet it again. Sorting keeps its current reference point in a global that the compare function
 * reads, so that point must be set before each sort of the work array.
 */
#include "trace/trace_arc.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/array.h"
#include "core/cvArc.h"
#include "core/status.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

// Reference point of compareByEndDistance, global because the compare callback receives just the
// two elements. traceListSort rewrites it as nodes are placed, so one sort has to finish before
// another begins.
Point3 g_traceSortPoint = {0.0, 0.0, 0.0};

namespace {

// kZero is the slack on an arc parameter and the shortest vector that still gets normalised. kNull
// is the distance below which the constructors take two points as one.
constexpr double kZero = 1e-14;
constexpr double kNull = 1e-6;

inline Point3 position(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }
inline TraceListNode *listHead(TraceList list) { return static_cast<TraceListNode *>(list); }

inline Point3 add(const Point3 &a, const Point3 &b) { return Point3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3 sub(const Point3 &a, const Point3 &b) { return Point3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3 scaled(const Point3 &a, double f) { return Point3{a.x * f, a.y * f, a.z * f}; }
inline double length(const Point3 &a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
inline double distance2(const Point3 &a, const Point3 &b) {
  const Point3 d = sub(a, b);
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Frame coordinates to world.
Point3 toWorld(const PlaneFrame &f, const Point3 &p) {
  // Treats p as weights on the frame's axes and adds the origin: with origin (1, 0, 0) and axes
  // parallel to the world's, (2, 3, 0) becomes (3, 3, 0).
  return add(f.origin, add(scaled(f.xAxis, p.x), add(scaled(f.yAxis, p.y), scaled(f.zAxis, p.z))));
}

// The frame matrices hold their axes in rows: row 0 is X and row 1 is Y for the constructors
// below.
Point3 rowOf(const Matrix3 &m, int row) { return Point3{m.m[row][0], m.m[row][1], m.m[row][2]}; }

// centre + r (cos a X + sin a Y)
Point3 onCircle(const Point3 &centre, double r, const Point3 &x, const Point3 &y, double a) {
  return add(centre, scaled(add(scaled(x, std::cos(a)), scaled(y, std::sin(a))), r));
}

// Input record of buildTrace, which stores the flags unchecked. The caller keeps the rule that the
// first and last point are plain and that at most two arc points follow each other.
struct NewPoint {
  Point3 at;
  int32_t flags;
};

// A new trace of zero-filled records with only flags and x, y, z set; nothing is stored on failure.
int buildTrace(const NewPoint *points, int n, Trace **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  if (status != ST_OK) return status;
  for (int i = 0; i < n; ++i) {
    TracePoint p{};
    p.flags = points[i].flags;
    p.x = points[i].at.x;
    p.y = points[i].at.y;
    p.z = points[i].at.z;
    status = ringAppend(trace, &p);
    if (status != ST_OK) {
      ringFree(&trace);
      return status;
    }
  }
  *out = trace;
  return ST_OK;
}

// First and last point of a trace; false for a null or empty trace.
bool endPoints(const Trace *trace, Point3 *first, Point3 *last) {
  if (!trace || !trace->used) return false;
  // The ring is circular, so the node before the head holds the last point. With a single point
  // both results are the same.
  const auto *head = static_cast<const RingNode *>(trace->used);
  *first = position(static_cast<const TracePoint *>(head->data));
  *last = position(static_cast<const TracePoint *>(head->prev->data));
  return true;
}

// The node starts linked to itself, a valid list of one, with a null trace and zero words. Null
// means out of memory.
TraceListNode *newListNode() {
  auto *node = static_cast<TraceListNode *>(std::calloc(1, sizeof(TraceListNode)));
  if (node) node->next = node->prev = node;
  return node;
}

// Copies what describes the move but neither the links nor the trace. A field added to
// TraceListNode has to be added here too, or the linearised and translated copies lose it.
void copyWords(const TraceListNode *from, TraceListNode *to) {
  to->stamp = from->stamp;
  for (int i = 0; i < 5; ++i) to->userWords[i] = from->userWords[i];
  to->motionType = from->motionType;
  to->compensation = from->compensation;
}

// Frees the node together with its trace. The links of neighbours are not repaired, so the node
// must already be off its list.
void freeListNode(TraceListNode *node) {
  ringFree(&node->trace);
  std::free(node);
}

// Strokes an arc (kind 3) or circle (kind 4) at the machining tolerance into the shared array.
// On success `points` and `count` describe the stroke, or the chord p0-p2 when the arc cannot
// be built.
int strokeForTerms(int kind, const Point3 *p0, const Point3 *p1, const Point3 *p2, const Point3 **points,
                   int *count, Point3 chord[2]) {
  if (kind != TRACE_SEG_ARC && kind != TRACE_SEG_CIRCLE) return STATUS_ERR(ST_BAD_ARGS);
  if (!p0 || !p1 || !p2) return STATUS_ERR(ST_NULL_REF);
  double tol = 0.0;
  // Written as a negated comparison so that a NaN tolerance is refused along with values below
  // 1e-6.
  if (bsGetTolerance(7, &tol) != ST_OK || !(tol >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  ElemArray *scratch = cvArcGetScratchPoints();
  if (!scratch) return STATUS_ERR(ST_FAILURE);
  const int status = kind == TRACE_SEG_ARC ? cvArc3PointsToPoints(tol, p0, p1, p2, scratch)
                                           : cvCircle3PointsToPoints(tol, p0, p1, p2, scratch);
  // Running out of memory is the one stroking failure passed on, since replacing the arc by its
  // chord would then hide a wrong sum.
  if (status == ST_NO_MEMORY) return status;
  if (status != ST_OK) {  // collinear or degenerate: the chord stands for the arc
    chord[0] = *p0;
    chord[1] = *p2;
    *points = chord;
    *count = 2;
    return ST_OK;
  }
  // The result points into the shared scratch array, so it has to be used up before anything
  // strokes another arc there.
  if (scratch->count < 1) return STATUS_ERR(ST_FAILURE);
  *points = static_cast<const Point3 *>(scratch->data);
  *count = scratch->count;
  return ST_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Constructors

int traceCreateArc3Points(const Point3 *start, const Point3 *middle, const Point3 *end, Trace **out) {
  // The points are stored as given, with no test that they span an arc. Collinear points still
  // make a trace, which later functions treat as a straight chord or skip.
  if (!start || !middle || !end || !out) return STATUS_ERR(ST_BAD_ARGS);
  const NewPoint points[3] = {{*start, 0}, {*middle, TRACE_POINT_ARC}, {*end, 0}};
  return buildTrace(points, 3, out);
}

// The start is stored again as fourth point, which closes the trace; the two flagged points
// between mark it as a full circle. Collinearity is not tested here, that is left to
// traceCreateCircleThrough3Points.
int traceCreateCircle3Points(const Point3 *p, const Point3 *q, const Point3 *r, Trace **out) {
  if (!p || !q || !r || !out) return STATUS_ERR(ST_BAD_ARGS);
  const NewPoint points[4] = {{*p, 0}, {*q, TRACE_POINT_ARC}, {*r, TRACE_POINT_ARC}, {*p, 0}};
  return buildTrace(points, 4, out);
}

int traceCreateCircleThrough3Points(const Point3 *p, const Point3 *q, const Point3 *r, Trace **out) {
  if (!p || !q || !r || !out) return STATUS_ERR(ST_BAD_ARGS);
  // The arc construction may change the points it is given: hand it copies.
  Point3 a = *p, b = *q, c = *r;
  // The arc and frame serve as a test that a circle exists. The trace itself is made from the
  // caller's own points, so no rounding from the construction gets into it.
  Arc arc{};
  PlaneFrame frame{};
  const int status = cvArcFrom3Points(&a, &b, &c, &arc, &frame);
  // Coincident points are as degenerate as collinear ones: neither gives a circle.
  if (status == ST_COLLINEAR || status == ST_DEGENERATE) return STATUS_ERR(ST_COLLINEAR);
  if (status != ST_OK) return status;
  return traceCreateCircle3Points(p, q, r, out);
}

// Finds radius and sweep from the centre and the two ends, then places three new points on that
// circle. The stored end is computed from the angle at radius r rather than copied, so it can
// differ from `end` when that lies at another distance from the centre.
int traceCreateArcCenterStartEnd(const Point3 *centre, const Point3 *start, const Point3 *end, Trace **out) {
  if (!centre || !start || !end || !out) return STATUS_ERR(ST_BAD_ARGS);
  // The arc construction flattens the points it is given: hand it copies.
  Point3 c = *centre, s = *start, e = *end;
  Arc arc{};
  PlaneFrame frame{};
  const int status = cvArcFromCenterAndEnds(0, &c, &s, &e, &arc, &frame);
  if (status != ST_OK) return status;
  const double r = arc.radius;
  // Angles are counted from the frame's X axis, which stands for the start, so just the difference
  // matters. A sweep of pi/2 puts the arc point at pi/4 and the end at pi/2.
  const double sweep = arc.endAngle - arc.startAngle;
  const NewPoint points[3] = {
      {onCircle(*centre, r, frame.xAxis, frame.yAxis, 0.0), 0},
      {onCircle(*centre, r, frame.xAxis, frame.yAxis, sweep / 2.0), TRACE_POINT_ARC},
      {onCircle(*centre, r, frame.xAxis, frame.yAxis, sweep), 0}};
  return buildTrace(points, 3, out);
}

int traceCreateArcBySweep(const Point3 *centre, const Point3 *start, double sweepDegrees, Trace **out) {
  if (!centre || !start || !out) return STATUS_ERR(ST_BAD_ARGS);
  // A full turn would bring the end back onto the start, and three such points no longer define an
  // arc. The negated test also refuses NaN.
  if (!(std::fabs(sweepDegrees) < 360.0)) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 v = sub(*start, *centre);
  const double r = length(v);
  // A start on the centre gives no direction for the X axis.
  if (r < kNull) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 z{0.0, 0.0, 1.0};
  Matrix3 m{};
  // The start must lie at the centre's height: the arc turns about the vertical through the centre.
  const int status = bsFrameFromXZ(&v, &z, &m);
  if (status != ST_OK) return status;
  const Point3 x = rowOf(m, 0), y = rowOf(m, 1);
  // Degrees to radians: 90 becomes about 1.5708, with the arc point half way at 45 degrees. A
  // negative sweep turns the other way, from X away from Y.
  const double s = sweepDegrees * 0.017453292519943295;
  const NewPoint points[3] = {{onCircle(*centre, r, x, y, 0.0), 0},
                              {onCircle(*centre, r, x, y, s / 2.0), TRACE_POINT_ARC},
                              {onCircle(*centre, r, x, y, s), 0}};
  return buildTrace(points, 3, out);
}

int traceCreateCircle(const Point3 *centre, double radius, const Point3 *xDirection, const Point3 *normal,
                      Trace **out) {
  if (!centre || !xDirection || !normal || !out) return STATUS_ERR(ST_BAD_ARGS);
  Matrix3 m{};
  const int status = bsFrameFromXZ(xDirection, normal, &m);
  if (status != ST_OK) return status;  // null or not perpendicular: no plane for the circle
  const Point3 x = rowOf(m, 0), y = rowOf(m, 1);
  // The arc points sit at 120 and 240 degrees, so the three distinct points are evenly spread and
  // fix the circle well. Radius 10 about the origin with axes X and Y gives (10, 0), (-5, 8.66),
  // (-5, -8.66) and (10, 0) again.
  const NewPoint points[4] = {{onCircle(*centre, radius, x, y, 0.0), 0},
                              {onCircle(*centre, radius, x, y, 2.0943951023931953), TRACE_POINT_ARC},
                              {onCircle(*centre, radius, x, y, 4.1887902047863905), TRACE_POINT_ARC},
                              {onCircle(*centre, radius, x, y, 0.0), 0}};
  return buildTrace(points, 4, out);
}

// Points closer than 1e-6 give ST_OK with `out` untouched. A caller has to set `*out` to null
// beforehand to tell that case from a created line.
int traceCreateLineIfApart(const Point3 *a, const Point3 *b, Trace **out) {
  if (!a || !b || !out) return STATUS_ERR(ST_BAD_ARGS);
  if (length(sub(*b, *a)) < kNull) return ST_OK;
  const NewPoint points[2] = {{*a, 0}, {*b, 0}};
  return buildTrace(points, 2, out);
}

// ---------------------------------------------------------------------------------------------
// One arc segment

int traceGetArcCenter(const TracePoint *p0, const TracePoint *p1, const TracePoint *p2, Point3 *out) {
  if (!p0 || !p1 || !p2 || !out) return STATUS_ERR(ST_NULL_REF);
  const Point3 a = position(p0), b = position(p1), c = position(p2);
  Arc arc{};
  PlaneFrame frame{};
  const int status = cvArcFrom3Points(&a, &b, &c, &arc, &frame);
  // Collinear points have no centre: the call succeeds but `out` keeps its old value, so the
  // caller should preset it.
  if (status == ST_COLLINEAR) return ST_OK;
  if (status != ST_OK) return status;
  *out = toWorld(frame, arc.centre);
  return ST_OK;
}

int traceArcPointsGetMidPoint(const TracePoint *p0, const TracePoint *p1, const TracePoint *p2, Point3 *out) {
  if (!p0 || !p1 || !p2 || !out) return STATUS_ERR(ST_NULL_REF);
  if (!(p1->flags & TRACE_POINT_ARC)) return STATUS_ERR(ST_FAILURE);
  const Point3 a = position(p0), b = position(p1), c = position(p2);
  // The flag on the third point tells the two cases apart: plain means it ends an arc, flagged
  // means it is the second arc point of a full circle. The point is then taken at parameter 0.5.
  const int isArc = (p2->flags & TRACE_POINT_ARC) ? 0 : 1;
  Point3 tangent{};
  return cvArcEvaluate3P(isArc, &a, &b, &c, 0.5, out, &tangent);
}

// Collects the points where the arc crosses the axis directions of its own plane frame, which need
// not be the world axes. They come in order of frame angle, not along the arc, and collinear input
// succeeds with a count of 0.
int traceArcGetQuadrantPoints(const TracePoint *p0, const TracePoint *p1, const TracePoint *p2, Point3 points[4],
                              int *count) {
  if (!count) return STATUS_ERR(ST_BAD_ARGS);
  *count = 0;
  if (!p0 || !p1 || !p2 || !points) return STATUS_ERR(ST_NULL_REF);
  if (!(p1->flags & TRACE_POINT_ARC)) return STATUS_ERR(ST_FAILURE);
  const bool circle = (p2->flags & TRACE_POINT_ARC) != 0;
  const Point3 a = position(p0), b = position(p1), c = position(p2);
  Arc arc{};
  PlaneFrame frame{};
  int status = cvArcFrom3Points(&a, &b, &c, &arc, &frame);
  if (status == ST_COLLINEAR) return ST_OK;
  if (status != ST_OK) return status;
  // Steps by quarter turns from the frame's X axis. An unclockwise arc with frame angles 0 to pi
  // keeps k = 0, 1 and 2 and drops k = 3; a circle skips the test and keeps all four.
  for (int k = 0; k < 4; ++k) {
    const double angle = k * 1.5707963267948966;
    const Point3 local{arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle),
                       arc.centre.z};
    if (!circle) {
      double t = 0.0;
      status = cvArcParamOfPoint(&arc.centre, arc.startAngle, arc.endAngle, arc.clockwise, &local, &t);
      if (status != ST_OK) return status;
      // The parameter runs from 0 to 1 along the arc. The slack keeps a quadrant point that
      // coincides with an end despite rounding.
      if (!(t > -kZero && t < 1.0 + kZero)) continue;
    }
    points[(*count)++] = toWorld(frame, local);
  }
  return ST_OK;
}

// Gives other code the same stroke as the sums below. `chord` is the caller's storage and `points`
// may refer to it, so it has to live as long as `points` is used.
int traceArcTermStroke(int kind, const Point3 *p0, const Point3 *p1, const Point3 *p2, const Point3 **points,
                       int *count, Point3 chord[2]) {
  if (!points || !count || !chord) return STATUS_ERR(ST_BAD_ARGS);
  return strokeForTerms(kind, p0, p1, p2, points, count, chord);
}

// Adds the integral of x dy along the stroke to `sum`, without resetting it. The caller zeroes it
// and adds the line segments itself; over a closed counterclockwise curve the total is the
// positive area. An edge from (2, 0) to (2, 3) adds 3 * 4 / 2 = 6.
int traceArcAreaTerm(int kind, const Point3 *p0, const Point3 *p1, const Point3 *p2, double *sum) {
  if (!sum) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 *pts = nullptr;
  int n = 0;
  Point3 chord[2];
  const int status = strokeForTerms(kind, p0, p1, p2, &pts, &n, chord);
  if (status != ST_OK) return status;
  for (int i = 0; i + 1 < n; ++i) {
    const Point3 &P = pts[i], &Q = pts[i + 1];
    *sum += (Q.y - P.y) * (P.x + Q.x) / 2.0;
  }
  return ST_OK;
}

// Adds the cross product of consecutive points, seen from the origin. Over a closed curve this
// totals twice the signed area, so the sign gives the direction: the edge from (1, 0) to (0, 1)
// adds +1, counterclockwise.
int traceArcOrientationTerm(int kind, const Point3 *p0, const Point3 *p1, const Point3 *p2, double *sum) {
  if (!sum) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 *pts = nullptr;
  int n = 0;
  Point3 chord[2];
  const int status = strokeForTerms(kind, p0, p1, p2, &pts, &n, chord);
  if (status != ST_OK) return status;
  for (int i = 0; i + 1 < n; ++i) {
    const Point3 &P = pts[i], &Q = pts[i + 1];
    *sum += Q.y * P.x - P.y * Q.x;
  }
  return ST_OK;
}

// Accumulates over triangles from `reference` to each stroke edge, so all terms of one curve must
// use the same reference. The centroid is sumX / (3 * areaSum), and likewise for Y.
int traceArcCentroidTerm(int kind, const Point3 *p0, const Point3 *p1, const Point3 *p2, const Point3 *reference,
                         double *areaSum, double *sumX, double *sumY) {
  if (!reference || !areaSum || !sumX || !sumY) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 *pts = nullptr;
  int n = 0;
  Point3 chord[2];
  const int status = strokeForTerms(kind, p0, p1, p2, &pts, &n, chord);
  if (status != ST_OK) return status;
  const Point3 &R = *reference;
  for (int i = 0; i + 1 < n; ++i) {
    const Point3 &P = pts[i], &Q = pts[i + 1];
    // Twice the signed area of triangle R, P, Q. With R (0, 0), P (3, 0) and Q (0, 3) it is 9 and
    // sumX gains 27, which gives 27 / (3 * 9) = 1, the triangle's centroid.
    const double h = (P.x - R.x) * (Q.y - R.y) - (P.y - R.y) * (Q.x - R.x);
    *sumX += (R.x + P.x + Q.x) * h;
    *sumY += (R.y + P.y + Q.y) * h;
    *areaSum += h;
  }
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Linearisation

int traceLinearizeInPlace(double tolerance, Trace *trace) {
  // Replaces arc points by stroke points while the walk is under way. The start and end nodes of a
  // segment stay in the ring; just the nodes between them change. After a failure the arcs already
  // passed stay replaced.
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  ElemArray *stroke = nullptr;
  int status = arrayCreateElem(int(sizeof(Point3)), 25, 25, &stroke);
  if (status != ST_OK) return status;

  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg)) {
    if (seg.kind != TRACE_SEG_ARC && seg.kind != TRACE_SEG_CIRCLE) continue;
    const bool circle = seg.kind == TRACE_SEG_CIRCLE;
    const Point3 p0 = position(seg.p0), p1 = position(seg.p1), p2 = position(seg.p2);
    arrayClearElem(stroke);

    Arc arc{};
    PlaneFrame frame{};
    status = circle ? cvCircleFrom3Points(&p0, &p1, &p2, &arc, &frame) : cvArcFrom3Points(&p0, &p1, &p2, &arc, &frame);
    Point3 centre{};
    if (status == ST_OK) {
      // Kept in world coordinates because the normals of the inserted points are measured from it.
      centre = toWorld(frame, arc.centre);
      status = circle ? cvCircle3PointsToPoints(tolerance, &p0, &p1, &p2, stroke)
                      : cvArc3PointsToPoints(tolerance, &p0, &p1, &p2, stroke);
      if (status != ST_OK) break;
    } else if (status == ST_COLLINEAR) {
      status = ST_OK;  // no circle through the points: the chord stands for the arc
    } else {
      break;
    }

    // The arc points leave the trace; the stroke's inner points take their place.
    const TracePoint startRecord = *seg.p0;
    RingNode *startNode = seg.startNode;
    // The node after the start is released once for an arc and twice for a circle, which removes
    // exactly the flagged points.
    for (int i = 0; i < (circle ? 2 : 1) && status == ST_OK; ++i) status = ringReleaseNode(startNode->next, trace);
    const auto *pts = static_cast<const Point3 *>(stroke->data);
    // Each insertion goes directly behind the start node, so the loop runs backwards to leave the
    // points in curve order: for a stroke of 5, points 3, 2, 1 are inserted and end up as 1, 2, 3.
    // The first and last are skipped because their nodes are still there, and an empty stroke
    // inserts nothing.
    for (int i = stroke->count - 2; i >= 1 && status == ST_OK; --i) {
      // New points inherit value, contacts and flags from the segment's start, which is a plain
      // point, so none of them counts as an arc point.
      TracePoint p = startRecord;
      p.x = pts[i].x;
      p.y = pts[i].y;
      p.z = pts[i].z;
      // The normal points from the centre outwards, with unit length unless the point practically
      // lies on the centre.
      Point3 radial = sub(pts[i], centre);
      const double len = length(radial);
      if (len >= kZero) radial = scaled(radial, 1.0 / len);
      p.normal = radial;
      status = ringInsertAfter(startNode, trace, &p);
    }
    if (status != ST_OK) break;
  }
  arrayFree(stroke);
  return status;
}

// Leaves the source list alone and builds nodes with the same words and linearised traces. `*out`
// is cleared first, so a list it still holds must be freed by the caller beforehand.
int traceListLinearizeCopy(double tolerance, TraceList list, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  const TraceListNode *first = listHead(list);
  const TraceListNode *from = first;
  do {
    TraceListNode *node = newListNode();
    if (!node) {
      traceFreeList(out);
      return STATUS_ERR(ST_NO_MEMORY);
    }
    copyWords(from, node);
    const int status = traceLinearize(tolerance, from->trace, &node->trace);
    if (status != ST_OK) {
      freeListNode(node);
      traceFreeList(out);  // nothing half-built is handed out
      return status;
    }
    bslistAppend(node, out);
    from = from->next;
  } while (from != first);
  return ST_OK;
}

// Swaps traces inside the existing nodes, so node pointers held elsewhere stay valid while
// pointers to replaced traces do not. Traces without arcs are not touched.
int traceListLinearize(double tolerance, TraceList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  if (!*list) return ST_OK;
  TraceListNode *node = listHead(*list);
  TraceListNode *last = node->prev;
  for (;;) {
    TraceListNode *next = node->next;
    if (traceHasArcs(node->trace)) {
      Trace *linear = nullptr;
      const int status = traceLinearize(tolerance, node->trace, &linear);
      // A failed copy leaves the node with its own trace: the curve is never lost.
      if (status != ST_OK) return status;
      ringFree(&node->trace);
      node->trace = linear;
    }
    if (node == last) break;
    node = next;
  }
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Lists and group lists

int traceListGetClosest(const Point3 *point, TraceList list, TraceListNode **out, int *atStart) {
  if (!point || !out || !atStart) return STATUS_ERR(ST_BAD_ARGS);
  if (!list) return STATUS_ERR(ST_NULL_REF);
  *out = nullptr;
  *atStart = 0;
  // Starting from the largest double lets the first trace with points win. Nodes without points
  // are passed over, and if none has any, the call returns ST_OK with a null `out`.
  double best = DBL_MAX;
  TraceListNode *first = listHead(list);
  TraceListNode *node = first;
  do {
    Point3 s, e;
    if (endPoints(node->trace, &s, &e)) {
      const double ds = std::sqrt(distance2(*point, s));
      const double de = std::sqrt(distance2(*point, e));
      const double d = ds < de ? ds : de;
      if (d < best) {
        // Equal distances keep the earlier node, and within one trace a tie reports the end. A
        // start 5 away and an end 3 away give best = 3 and atStart = 0.
        best = d;
        *out = node;
        *atStart = ds < de ? 1 : 0;
      }
    }
    node = node->next;
  } while (node != first);
  return ST_OK;
}

int traceGroupListGetBBox(BsList groups, BBox *box) {
  if (!box) return STATUS_ERR(ST_BAD_ARGS);
  if (!groups) return STATUS_ERR(ST_NULL_REF);
  bsInitBox(box);
  const auto *first = static_cast<const TraceGroup *>(groups);
  const TraceGroup *group = first;
  do {
    BBox b;
    bsInitBox(&b);
    // Groups without traces, or whose box cannot be found, add nothing. If no group contributes,
    // the box stays as bsInitBox left it.
    if (group->traces && traceListGetBBox(group->traces, &b) == ST_OK) bsUnionBoxes(box, &b, box);
    group = group->next;
  } while (group != first);
  return ST_OK;
}

// Appends the copies to whatever `out` already holds. On a failure the copies appended so far
// remain there, and the caller still owns them.
int traceGroupListTranslateInto(const Point3 *vector, BsList groups, TraceList *out) {
  if (!groups || !out) return ST_OK;
  if (!vector) return STATUS_ERR(ST_BAD_ARGS);
  const auto *firstGroup = static_cast<const TraceGroup *>(groups);
  const TraceGroup *group = firstGroup;
  do {
    if (group->traces) {
      // The move is applied to the groups' own traces before they are copied, so the groups end up
      // translated as well, and a second call shifts them again.
      traceListTranslate(group->traces, vector);
      const TraceListNode *first = listHead(group->traces);
      const TraceListNode *from = first;
      do {
        TraceListNode *node = newListNode();
        if (!node) return STATUS_ERR(ST_NO_MEMORY);
        copyWords(from, node);
        if (from->trace) {
          const int status = traceCopy(from->trace, &node->trace);
          if (status != ST_OK) {
            std::free(node);
            return status;
          }
        }
        bslistAppend(node, out);
        from = from->next;
      } while (from != first);
    }
    group = group->next;
  } while (group != firstGroup);
  return ST_OK;
}

int traceListSetTraceTag(int value, TraceList list) {
  if (!list) return ST_OK;
  TraceListNode *first = listHead(list);
  TraceListNode *node = first;
  do {
    if (node->trace) node->trace->tag = value;
    node = node->next;
  } while (node != first);
  return ST_OK;
}

// Picks the trace whose box reaches the smallest X, the earlier one on a tie. The node stays in
// the list, and `endPoint` receives the trace's last point, the place from which traceListSort
// goes on.
int traceListGetLeftmost(TraceList list, TraceListNode **out, Point3 *endPoint) {
  if (!out || !endPoint) return STATUS_ERR(ST_BAD_ARGS);
  TraceListNode *best = nullptr;
  double bestX = DBL_MAX;
  if (list) {
    TraceListNode *first = listHead(list);
    TraceListNode *node = first;
    do {
      if (node->trace) {
        BBox box;
        bsInitBox(&box);
        traceGetBBox(node->trace, &box);
        if (!best || box.minX < bestX) {
          best = node;
          bestX = box.minX;
        }
      }
      node = node->next;
    } while (node != first);
  }
  if (!best) return STATUS_ERR(ST_FAILURE);
  *out = best;
  Point3 start;
  endPoints(best->trace, &start, endPoint);
  return ST_OK;
}

namespace {

// Distance to the trace's last point, left squared because the order is the same without the root.
// A node without points counts as 0 and therefore sorts to the front.
double squaredEndDistance(const TraceListNode *node) {
  Point3 s, e;
  if (!node || !endPoints(node->trace, &s, &e)) return 0.0;
  return distance2(g_traceSortPoint, e);
}

// The array elements are node pointers, so the arguments are pointers to those pointers.
int compareByEndDistance(const void *a, const void *b) {
  const auto *na = *static_cast<TraceListNode *const *>(a);
  const auto *nb = *static_cast<TraceListNode *const *>(b);
  if (!na || !nb) return 0;
  const double da = squaredEndDistance(na), db = squaredEndDistance(nb);
  return da < db ? -1 : (da > db ? 1 : 0);
}

}  // namespace

// Greedy chaining: starts with the leftmost trace, then repeatedly takes the one whose last point
// is nearest to the last point of the trace just placed. From (5, 0, 0), ends at (9, 0, 0) and (6,
// 0, 0) score 16 and 1, so the second goes next. Nodes are relinked, with no trace copied or
// reversed.
int traceListSort(TraceList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  if (!*list) return ST_OK;
  const int n = bslistCount(*list);
  PtrArray *work = nullptr;
  int status = arrayCreatePtr(n, n, &work);
  if (status != ST_OK) return status;

  TraceList result = nullptr;
  TraceListNode *node = nullptr;
  // Fails when no node has a trace; the loop is then skipped and the list comes back in its old
  // order.
  status = traceListGetLeftmost(*list, &node, &g_traceSortPoint);
  if (status == ST_OK) {
    bslistUnlink(node, list);
    bslistAppend(node, &result);
  }
  while (status == ST_OK && *list) {
    TraceListNode *first = listHead(*list);
    if (first->next == first) {
      bslistUnlink(first, list);
      bslistAppend(first, &result);
      break;
    }
    // Refilled in each round because the last pick has left the list and the reference point has
    // moved, which makes the previous order useless.
    arrayClearPtr(work);
    TraceListNode *at = first;
    do {
      status = arrayAppendPtr(at, work);
      at = at->next;
    } while (status == ST_OK && at != first);
    if (status != ST_OK) break;
    arraySortPtr(work, compareByEndDistance);
    TraceListNode *nearest = static_cast<TraceListNode *>(work->data[0]);
    bslistUnlink(nearest, list);
    bslistAppend(nearest, &result);
    Point3 start;
    // A trace without points leaves the reference where it was, so the next round measures from
    // the same place.
    endPoints(nearest->trace, &start, &g_traceSortPoint);
  }
  arrayFree(work);
  // On a failure the nodes still waiting follow the sorted ones, so nothing is lost.
  if (*list) bslistAppendList(*list, &result);
  *list = result;
  return status;
}

// The caller keeps the source trace; the new node owns the copy and has zero stamp, words, motion
// type and compensation.
int traceListAppendCopy(const Trace *trace, TraceList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  Trace *copy = nullptr;
  int status = traceCopy(trace, &copy);
  if (status != ST_OK) return status;
  TraceListNode *node = newListNode();
  if (!node) {
    ringFree(&copy);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  node->trace = copy;
  bslistAppend(node, list);
  return ST_OK;
}

// Uses up the whole list: the closed trace with the largest area goes to the caller, the others
// are freed. Once popping starts the list ends up empty, even when no closed trace is found and
// ST_FAILURE is returned.
int traceListTakeLargest(TraceList *list, Trace **out) {
  if (!list) return ST_OK;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!*list) return STATUS_ERR(ST_FAILURE);
  TraceListNode *best = nullptr;
  double bestArea = -DBL_MAX;
  void *item = nullptr;
  while (*list && bslistPopHead(list, &item) == ST_OK && item) {
    auto *node = static_cast<TraceListNode *>(item);
    double area = 0.0;
    if (node->trace && traceIsClosedXY(node->trace) && traceGetArea(node->trace, &area) == ST_OK &&
        area > bestArea) {
      // At most one candidate is held at a time; the previous best is freed when a larger one
      // replaces it. On equal areas the earlier trace is kept.
      if (best) freeListNode(best);
      best = node;
      bestArea = area;
    } else {
      freeListNode(node);
    }
  }
  *list = nullptr;
  if (!best) return STATUS_ERR(ST_FAILURE);
  *out = best->trace;
  // Frees just the node, as its trace now belongs to the caller.
  std::free(best);
  return ST_OK;
}
