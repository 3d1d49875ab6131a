/*
 * Builds small traces from points, boxes and arrays, reshapes existing traces, and moves them in
 * place. A trace is a ring of TracePoint records entered at `used`, and a list is a ring of nodes
 * that each hold one trace, so both are walked from the head until the head comes round again.
 * Constructors fill a fresh trace and then hand it to a single-node list, freeing it themselves if
 * a step fails. Operations that can fail build their result aside and give it out only when it is
 * complete, while the transforms overwrite the points directly. List forms apply the single-trace
 * form to each node, and most of them then stamp the head node as changed.
 */
#include "trace/trace_transform.h"

#include <cmath>
#include <cstdlib>

#include "core/TRI.h"
#include "core/cvArc.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace_arc.h"
#include "trace/trace_join.h"

namespace {

// Serves as the limit for "same place" in this code. It is absolute, not relative to the
// coordinates, so in practice only points that are equal or differ by rounding near zero pass it.
constexpr double kZero = 1e-14;

inline TracePoint *rec(const RingNode *node) { return static_cast<TracePoint *>(node->data); }
inline RingNode *firstNode(const Trace *trace) { return static_cast<RingNode *>(trace->used); }

inline Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3 scaled(const Point3 &a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double norm(const Point3 &a) { return std::sqrt(dot(a, a)); }
// A zero vector comes back unchanged instead of being divided by its zero length, so callers get
// zeros and not NaN.
inline Point3 unit(const Point3 &a) {
  const double len = norm(a);
  return len > 0.0 ? scaled(a, 1.0 / len) : a;
}

// Visits the points in ring order, starting at `used`. The empty ring must be turned away first
// because the do-while reads a node before it tests anything. The next link is read after the
// callback, so the callback may change the record but must not free or unlink the node.
template <typename Fn>
void forEachPoint(Trace *trace, Fn fn) {
  if (!trace || !trace->used) return;
  RingNode *first = firstNode(trace);
  RingNode *node = first;
  do {
    fn(rec(node));
    node = node->next;
  } while (node != first);
}

// Same walk over the nodes of a list. The callback receives node->trace as it is, possibly null,
// so it has to cope with that itself.
template <typename Fn>
void forEachTrace(TraceList list, Fn fn) {
  if (!list) return;
  auto *first = static_cast<TraceListNode *>(list);
  TraceListNode *node = first;
  do {
    fn(node->trace);
    node = node->next;
  } while (node != first);
}

// Only the head node gets the new stamp, so one call after the whole walk is enough, however many
// traces were changed.
void restamp(TraceList list) {
  if (list) static_cast<TraceListNode *>(list)->stamp = TRINextStamp();
}

// A new point record with only the flags and the position set.
TracePoint pointAt(const Point3 &p, int32_t flags = 0) {
  // Value initialisation zeroes the contacts, normals and other fields, so no constructor passes
  // on stray data.
  TracePoint rec{};
  rec.flags = flags;
  rec.x = p.x;
  rec.y = p.y;
  rec.z = p.z;
  return rec;
}

// Wraps a finished trace in a new list; frees the trace when that fails.
int wrapInList(Trace *trace, TraceList *out) {
  // The trace belongs to this function from the call on: it ends up in the list or is freed here.
  // Callers must therefore not free it after a failure.
  TraceListNode *node = nullptr;
  const int status = traceListCreateNode(trace, &node);
  if (status != ST_OK) {
    ringFree(&trace);
    return status;
  }
  *out = node;
  return ST_OK;
}

// A new list holding a trace of the given points (flags from `flags`, 0 when null).
int listOfPoints(const Point3 *points, const int32_t *flags, int n, TraceList *out) {
  // Until wrapInList is reached the new trace is owned here, which is why a failed append frees it
  // before returning. `out` is written only on full success.
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  if (status != ST_OK) return status;
  for (int i = 0; i < n; ++i) {
    const TracePoint p = pointAt(points[i], flags ? flags[i] : 0);
    if ((status = ringAppend(trace, &p)) != ST_OK) {
      ringFree(&trace);
      return status;
    }
  }
  return wrapInList(trace, out);
}

// The same point p transformed as a position by the 3x3 map `m` (rows) after subtracting `o`.
inline Point3 toFrame(const Point3 &p, const Point3 &o, const Matrix3 &m) {
  // The rows of `m` act as the axes: each result coordinate is the product of one row with the
  // offset from `o`, so the point `o` itself maps to zero.
  const Point3 d = sub(p, o);
  return {m.m[0][0] * d.x + m.m[0][1] * d.y + m.m[0][2] * d.z, m.m[1][0] * d.x + m.m[1][1] * d.y + m.m[1][2] * d.z,
          m.m[2][0] * d.x + m.m[2][1] * d.y + m.m[2][2] * d.z};
}

inline void setPos(TracePoint *p, const Point3 &q) {
  p->x = q.x;
  p->y = q.y;
  p->z = q.z;
}
inline Point3 pos(const TracePoint *p) { return {p->x, p->y, p->z}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

int traceListCreatePoint(const Point3 *point, TraceList *out, int *flag) {
  // The output is emptied before the other arguments are checked, so a caller that passed a bad
  // point still finds an empty list and not an old pointer. The other constructors keep the same
  // order.
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (flag) *flag = 0;
  if (!point) return STATUS_ERR(ST_BAD_ARGS);
  return listOfPoints(point, nullptr, 1, out);
}

int traceListCreateLine(const Point3 *a, const Point3 *b, TraceList *out, int *flag) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (flag) *flag = 0;
  if (!a || !b) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 points[2] = {*a, *b};
  return listOfPoints(points, nullptr, 2, out);
}

int traceListCreateQuad(const Point3 *p0, const Point3 *p1, const Point3 *p2, const Point3 *p3, TraceList *out,
                        int *flag) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (flag) *flag = 0;
  if (!p0 || !p1 || !p2 || !p3) return STATUS_ERR(ST_BAD_ARGS);
  // Repeating the first corner makes the outline closed by an actual point, giving five points for
  // four sides.
  const Point3 points[5] = {*p0, *p1, *p2, *p3, *p0};
  return listOfPoints(points, nullptr, 5, out);
}

int traceListCreateBoxOutline(const BBox *box, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!box) return STATUS_ERR(ST_BAD_ARGS);
  // A box from z 0 to z 10 gives an outline at z 5. The corners run min-min, max-min, max-max,
  // min-max, which is counter-clockwise as long as each minimum is below its maximum.
  const double z = (box->minZ + box->maxZ) / 2.0;
  const Point3 p0{box->minX, box->minY, z}, p1{box->maxX, box->minY, z};
  const Point3 p2{box->maxX, box->maxY, z}, p3{box->minX, box->maxY, z};
  return traceListCreateQuad(&p0, &p1, &p2, &p3, out, nullptr);
}

int traceListCreateRoundedQuad(const Point3 *p0, const Point3 *p1, const Point3 *p2, const Point3 *p3,
                               double radius, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!p0 || !p1 || !p2 || !p3) return STATUS_ERR(ST_BAD_ARGS);
  // Only the first two sides are measured. The other two are taken as their opposites further
  // down, so the corners must form a rectangle for the arcs to meet the sides.
  const Point3 e1 = sub(*p1, *p0), e2 = sub(*p2, *p1);
  // Half the shorter side is the most that two corners can share. On a 10 by 4 rectangle a radius
  // of 3 is cut to 2, and the two arcs then meet in the middle of each short side.
  const double r = std::fmin(radius, 0.5 * std::fmin(norm(e1), norm(e2)));
  // Written as a negated comparison so that a NaN result also takes the plain outline, along with
  // zero, negative and tiny radii.
  if (!(r >= 1e-6)) return traceListCreateQuad(p0, p1, p2, p3, out, nullptr);
  const Point3 u1 = unit(e1), u2 = unit(e2);

  // Thirteen is the exact maximum: the start point plus, for each of the four corners, the end of
  // the incoming side, the arc middle and the start of the outgoing side. A 2 by 2 square with
  // radius 1 drops the four side ends and uses nine.
  Point3 points[13];
  int32_t flags[13];
  int n = 0;
  auto put = [&](const Point3 &p, int32_t f) {
    points[n] = p;
    flags[n++] = f;
  };
  // Straight points that fall onto the point before them (a side used up by the corners) are
  // left out.
  auto putStraight = [&](const Point3 &p) {
    if (n > 0 && std::fabs(points[n - 1].x - p.x) <= kZero && std::fabs(points[n - 1].y - p.y) <= kZero) return;
    put(p, 0);
  };
  // Middle of the quarter arc from a (end of the incoming side) to b (start of the outgoing
  // side, whose unit direction is `out`).
  auto putCorner = [&](const Point3 &a, const Point3 &b, const Point3 &outDir) {
    // The centre lies one radius from `a` along the outgoing side, and the arc point is found by
    // going one radius from there through the chord's middle. For a corner at (10, 0) with sides
    // along +x then +y and r = 2: a = (8, 0), b = (10, 2), centre (8, 2), chord middle (9, 1), arc
    // point about (9.414, 0.586). This relies on a right angle between the sides.
    const Point3 centre = add(a, scaled(outDir, r));
    const Point3 mid = scaled(add(a, b), 0.5);
    put(add(centre, scaled(unit(sub(mid, centre)), r)), TRACE_POINT_ARC);
  };
  const Point3 nu1 = scaled(u1, -1.0), nu2 = scaled(u2, -1.0);
  // For corner i, `ai` is where the incoming side stops and `bi` where the outgoing side begins,
  // both one radius from the corner.
  const Point3 a1 = add(*p1, scaled(u1, -r)), b1 = add(*p1, scaled(u2, r));
  const Point3 a2 = add(*p2, scaled(u2, -r)), b2 = add(*p2, scaled(u1, -r));
  const Point3 a3 = add(*p3, scaled(u1, r)), b3 = add(*p3, scaled(u2, -r));
  const Point3 a0 = add(*p0, scaled(u2, r)), b0 = add(*p0, scaled(u1, r));
  // The outline starts after the first corner's arc, not at the corner, and ends on the same b0,
  // so the last arc closes it exactly.
  put(b0, 0);
  putStraight(a1);
  putCorner(a1, b1, u2);
  put(b1, 0);
  putStraight(a2);
  putCorner(a2, b2, nu1);
  put(b2, 0);
  putStraight(a3);
  putCorner(a3, b3, nu2);
  put(b3, 0);
  putStraight(a0);
  putCorner(a0, b0, u1);
  put(b0, 0);
  return listOfPoints(points, flags, n, out);
}

int traceListCreateBoxRectangle(const double *box, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!box) return STATUS_ERR(ST_BAD_ARGS);
  for (int i = 0; i < 6; ++i) {
    if (!std::isfinite(box[i])) return STATUS_ERR(ST_BAD_ARGS);
  }
  const BBox b{box[0], box[1], box[2], box[3], box[4], box[5]};
  return traceListCreateBoxOutline(&b, out);
}

int traceListCreateRoundedRectangle(const Point3 *corners, double radius, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  // NaN has to be refused here because fmin ignores a NaN operand and would silently choose the
  // largest possible radius. An infinite radius is accepted and simply clamped.
  if (!corners || std::isnan(radius)) return STATUS_ERR(ST_BAD_ARGS);
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y) || !std::isfinite(corners[i].z)) {
      return STATUS_ERR(ST_BAD_ARGS);
    }
  }
  return traceListCreateRoundedQuad(&corners[0], &corners[1], &corners[2], &corners[3], radius, out);
}

int traceListCreateFromArray(int close, const double *z, const ElemArray *points, TraceList *out, int *flag) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (flag) *flag = 0;
  // The element size is checked because the data is about to be read as Point3; an array of any
  // other element would be misread.
  if (!points || points->elemSize != int32_t(sizeof(Point3)) || points->count < 0) return STATUS_ERR(ST_BAD_ARGS);
  const auto *p = static_cast<const Point3 *>(points->data);
  const int n = points->count;
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  if (status != ST_OK) return status;
  auto append = [&](const Point3 &q) {
    TracePoint rec = pointAt(q);
    if (z) rec.z = *z;
    return ringAppend(trace, &rec);
  };
  for (int i = 0; i < n && status == ST_OK; ++i) status = append(p[i]);
  // The ends are compared in XY with their original z. Points (0,0), (4,0), (4,3) get (0,0)
  // appended, while a last point straight above the first adds nothing. A single point has
  // distance zero to itself and is not doubled.
  if (status == ST_OK && close && n > 0 && std::hypot(p[n - 1].x - p[0].x, p[n - 1].y - p[0].y) > kZero)
    status = append(p[0]);
  if (status != ST_OK) {
    ringFree(&trace);
    return status;
  }
  return wrapInList(trace, out);
}

// ---------------------------------------------------------------------------------------------
// Shape operations

int traceLinearize(double tolerance, const Trace *trace, Trace **out) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  ElemArray *work = nullptr;
  int status = arrayCreateElem(int(sizeof(Point3)), 25, 25, &work);
  if (status != ST_OK) return status;
  Trace *result = nullptr;
  status = ringCreate(int(sizeof(TracePoint)), &result);

  RingNode *cursor = nullptr;
  TraceSegment seg{};
  bool firstSegment = true;
  // A null cursor starts the walk and traceNextSegment advances it. The work array is cleared for
  // each segment, so it holds the points of one segment at a time.
  while (status == ST_OK && traceNextSegment(trace, &cursor, &seg)) {
    arrayClearElem(work);
    const Point3 a = pos(seg.p0);
    if (seg.kind == TRACE_SEG_POINT) {
      status = arrayAppendElem(&a, work);   // a lone point stays one point
    } else if (seg.kind == TRACE_SEG_LINE) {
      const Point3 b = pos(seg.p1);
      status = arrayAppendElem(&a, work);
      if (status == ST_OK) status = arrayAppendElem(&b, work);
    } else {
      const Point3 b = pos(seg.p1), c = pos(seg.p2);
      status = seg.kind == TRACE_SEG_ARC ? cvArc3PointsToPoints(tolerance, &a, &b, &c, work)
                                         : cvCircle3PointsToPoints(tolerance, &a, &b, &c, work);
    }
    if (status != ST_OK) break;
    // Every produced point carries the fields of the segment's start point.
    TracePoint templ = *seg.p0;
    const auto *pts = static_cast<const Point3 *>(work->data);
    // Each segment's first point is the end of the one before, so it is skipped except in the
    // first segment. For an arc A-B-C followed by a line C-D, the arc adds A through C and the
    // line adds only D.
    for (int i = firstSegment ? 0 : 1; i < work->count && status == ST_OK; ++i) {
      setPos(&templ, pts[i]);
      status = ringAppend(result, &templ);
    }
    firstSegment = false;
  }
  // Reached on success and failure alike, so the work array is freed once here; the result is
  // freed below only if something failed.
  arrayFree(work);
  if (status == ST_OK && ringCount(trace) > 1 && traceIsClosed(trace)) status = traceClose(result);
  if (status != ST_OK) {
    if (result) ringFree(&result);
    return status;
  }
  *out = result;
  return ST_OK;
}

int traceGetOrientation(const Trace *trace, int *orientation) {
  if (!trace || !orientation) return STATUS_ERR(ST_BAD_ARGS);
  // Sums the cross products of consecutive points, which gives twice the signed area, and lets
  // arcs add their own term. The unit square (0,0), (1,0), (1,1), (0,1), (0,0) adds 0, 1, 1 and 0,
  // so the sum is 2 and the orientation 1.
  double sum = 0.0;
  const int status = traceWalkRecordSegments(
      trace, [&sum](const TracePoint *p0, const TracePoint *p1) { sum += p0->x * p1->y - p0->y * p1->x; },
      [&sum](int kind, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2) {
        const Point3 a = pos(p0), b = pos(p1), c = pos(p2);
        return traceArcOrientationTerm(kind, &a, &b, &c, &sum);
      });
  if (status != ST_OK) return status;
  *orientation = std::fabs(sum) < 1e-12 ? 0 : (sum > 0.0 ? 1 : -1);
  return ST_OK;
}

int traceReduceCopy(const Trace *trace, Trace **out) {
  // Null arguments count as success here and leave `out` unwritten, so a caller must not rely on
  // the status alone to know it has a copy.
  if (!trace || !out) return ST_OK;
  if (ringCount(trace) < 4) return traceCopy(trace, out);
  Trace *result = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &result);
  if (status != ST_OK) return status;
  // Keeps both end points and replaces the rest by edge midpoints, so n points become n + 1
  // despite the name. (0,0), (4,0), (4,4), (0,4) become (0,0), (2,0), (4,2), (2,4), (0,4).
  RingNode *first = firstNode(trace);
  status = ringAppend(result, rec(first));
  for (RingNode *node = first->next; node != first && status == ST_OK; node = node->next) {
    // The midpoint is a full copy of the edge's later point with only its position replaced, so
    // flags and other fields come from that point. Neighbours are read from the source ring, which
    // stays unchanged, so the averages do not build on each other.
    TracePoint p = *rec(node);
    const TracePoint *before = rec(node->prev);
    setPos(&p, {(before->x + p.x) * 0.5, (before->y + p.y) * 0.5, (before->z + p.z) * 0.5});
    status = ringAppend(result, &p);
  }
  if (status == ST_OK) status = ringAppend(result, rec(first->prev));
  if (status != ST_OK) {
    ringFree(&result);
    return status;
  }
  *out = result;
  return ST_OK;
}

int traceReduce(Trace **trace) {
  if (!trace || !*trace) return STATUS_ERR(ST_BAD_ARGS);
  if (ringCount(*trace) <= 3) return ST_OK;
  // Both passes work on copies, and the original is freed only after the second has succeeded.
  // Four points become five and then six.
  Trace *once = nullptr, *twice = nullptr;
  int status = traceReduceCopy(*trace, &once);
  if (status == ST_OK) status = traceReduceCopy(once, &twice);
  if (once) ringFree(&once);
  if (status != ST_OK) return status;   // the trace is left as it was
  ringFree(trace);
  *trace = twice;
  return ST_OK;
}

int traceRemoveClosingPoint(Trace *trace) {
  if (!trace) return STATUS_ERR(ST_BAD_ARGS);
  if (!trace->used) return ST_OK;
  RingNode *first = firstNode(trace);
  RingNode *last = first->prev;
  // The last point is the one before the head of the ring. With a single point that is the head
  // itself, which would match itself and be removed, leaving an empty trace.
  if (last == first) return ST_OK;
  const TracePoint *a = rec(first), *b = rec(last);
  if (std::hypot(b->x - a->x, b->y - a->y) > kZero) return ST_OK;
  // Unlinking comes before freeing so that the ring and `used` no longer refer to the node. At
  // most one point is taken off per call.
  const int status = ringUnlink(last, &trace->used);
  if (status != ST_OK) return status;
  ringFreeNode(&last);
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Transforms of one trace

void traceTranslate(Trace *trace, const Point3 *vector) {
  if (!vector) return;
  // Copied first, so the vector may point into the trace being moved without changing halfway
  // through the walk.
  const Point3 v = *vector;
  forEachPoint(trace, [&v](TracePoint *p) {
    p->x += v.x;
    p->y += v.y;
    p->z += v.z;
    p->contact1 = add(p->contact1, v);
    p->contact2 = add(p->contact2, v);
  });
}

void traceRotate(Trace *trace, const Point3 *centre, const Point3 *unitAxis, double angle) {
  if (!trace || !unitAxis || angle == 0.0) return;
  // A null centre means the origin. The copy also keeps the centre fixed while the points are
  // shifted.
  const Point3 c = centre ? *centre : Point3{0, 0, 0};
  const bool shifted = norm(c) > kZero;
  // The rotation matrix turns about the origin, so the centre is moved there first and back
  // afterwards. Half a turn about z with centre (1, 0, 0) takes x = 3 to 2, then -2, then -1. A
  // centre at the origin skips both shifts.
  if (shifted) {
    const Point3 back = scaled(c, -1.0);
    traceTranslate(trace, &back);
  }
  Matrix3 r;
  bsRotationMatrix(std::cos(angle), std::sin(angle), unitAxis, &r);
  const auto &m = r.m;
  auto turn = [&m](const Point3 &v) {
    return Point3{m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                  m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  };
  forEachPoint(trace, [&turn](TracePoint *p) {
    setPos(p, turn(pos(p)));
    p->contact1 = turn(p->contact1);
    p->contact2 = turn(p->contact2);
  });
  if (shifted) traceTranslate(trace, &c);
}

void traceMirror(Trace *trace, int type, const Point3 *point) {
  if (!point || type < 0 || type > 2) return;
  const Point3 o = *point;
  forEachPoint(trace, [type, &o](TracePoint *p) {
    // Reflection as 2c - v: with the mirror plane at 5, a coordinate of 3 becomes 7 and one at 5
    // stays.
    if (type == 0) p->z = 2.0 * o.z - p->z;
    else if (type == 1) p->y = 2.0 * o.y - p->y;
    else p->x = 2.0 * o.x - p->x;
  });
}

void traceScale(Trace *trace, double factor) { traceScaleXYZ(trace, factor, factor, factor); }

void traceScaleXYZ(Trace *trace, double fx, double fy, double fz) {
  // Scaling is about the world origin, so a trace away from it also moves. To hold another point
  // fixed, translate it to the origin before and back after.
  auto s = [fx, fy, fz](const Point3 &v) { return Point3{v.x * fx, v.y * fy, v.z * fz}; };
  forEachPoint(trace, [&s](TracePoint *p) {
    setPos(p, s(pos(p)));
    p->contact1 = s(p->contact1);
    p->contact2 = s(p->contact2);
    p->normal = s(p->normal);
    p->normal2 = s(p->normal2);
  });
}

void traceTransform(int direction, const PlaneFrame *frame, Trace *trace) {
  if (!frame) return;
  const PlaneFrame f = *frame;
  if (direction != 0) {
    // Directions are combined from the axes without the origin; only positions get it added. With
    // origin (10, 0, 0) and x axis (0, 1, 0), the frame point (2, 0, 0) becomes (10, 2, 0).
    auto dir = [&f](const Point3 &v) {
      return add(add(scaled(f.xAxis, v.x), scaled(f.yAxis, v.y)), scaled(f.zAxis, v.z));
    };
    forEachPoint(trace, [&](TracePoint *p) {
      setPos(p, add(f.origin, dir(pos(p))));
      p->normal = dir(p->normal);
    });
  } else {
    // Dot products undo the other branch only if the axes are perpendicular unit vectors; nothing
    // here normalises them.
    auto dir = [&f](const Point3 &v) { return Point3{dot(v, f.xAxis), dot(v, f.yAxis), dot(v, f.zAxis)}; };
    forEachPoint(trace, [&](TracePoint *p) {
      setPos(p, dir(sub(pos(p), f.origin)));
      p->normal = dir(p->normal);
    });
  }
}

void traceTransformToFrame(Trace *trace, const Point3 *origin, const Point3 *xDirection, const Point3 *yDirection) {
  if (!trace || !origin || !xDirection || !yDirection) return;
  Matrix3 m;
  // The frame is built before any point is touched, so directions that give none leave the trace
  // exactly as it was.
  if (bsFrameFromXY(xDirection, yDirection, &m) != ST_OK) return;
  const Point3 o = *origin;
  forEachPoint(trace, [&](TracePoint *p) {
    setPos(p, toFrame(pos(p), o, m));
    p->contact1 = toFrame(p->contact1, o, m);
    p->contact2 = toFrame(p->contact2, o, m);
    p->normal = toFrame(p->normal, o, m);
    p->normal2 = toFrame(p->normal2, o, m);
  });
}

// ---------------------------------------------------------------------------------------------
// List forms

void traceListTransform(int direction, const PlaneFrame *frame, TraceList list) {
  forEachTrace(list, [&](Trace *t) { traceTransform(direction, frame, t); });
}

void traceListTranslate(TraceList list, const Point3 *vector) {
  forEachTrace(list, [&](Trace *t) { traceTranslate(t, vector); });
  restamp(list);
}

void traceListRotate(TraceList list, const Point3 *centre, const Point3 *unitAxis, double angle) {
  forEachTrace(list, [&](Trace *t) { traceRotate(t, centre, unitAxis, angle); });
  restamp(list);
}

void traceListMirror(TraceList list, int type, const Point3 *point) {
  forEachTrace(list, [&](Trace *t) { traceMirror(t, type, point); });
  restamp(list);
}

void traceListScale(TraceList list, double factor) {
  forEachTrace(list, [&](Trace *t) { traceScale(t, factor); });
  restamp(list);
}

void traceListTransformToFrame(TraceList list, const Point3 *origin, const Point3 *xDirection,
                               const Point3 *yDirection) {
  forEachTrace(list, [&](Trace *t) { traceTransformToFrame(t, origin, xDirection, yDirection); });
  restamp(list);
}

int traceListReverse(TraceList list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  // After the first failure the walk goes on but reverses nothing more, so traces before the
  // failing one stay reversed and later ones keep their order. Null traces are passed over.
  forEachTrace(list, [&status](Trace *t) {
    if (t && status == ST_OK) status = ringReverse(t);
  });
  return status;
}
