/*
 * Builds, copies, walks and frees traces, which are rings of point records, and the circular lists
 * that hold them. Points flagged as arc points lie inside a segment, so the segment walkers look
 * at the flags of the next one or two nodes to tell lines, arcs and full circles apart. The cursor
 * handed from call to call is the node where the last segment ended, and lengths, midpoints and
 * frames are then computed from the filled segment. List nodes are recycled through a per-thread
 * spare list, so a freed node may come back as a new one. Extra data hangs on a trace as
 * attachment records that carry their own release function.
 */
#include "trace/trace.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/cvArc.h"
#include "core/spares.h"
#include "core/status.h"
#include "trace/trace_arc.h"
#include "trace/trace_measure.h"

namespace {

// Plan lengths up to this count as zero, because dividing by them would give no usable direction.
constexpr double kZero = 1e-14;

inline TracePoint *record(const RingNode *node) { return static_cast<TracePoint *>(node->data); }
// An arc point only shapes the segment around it and is not a segment end: one between two plain
// points makes an arc, two in a row make a full circle.
inline bool isArcPoint(const RingNode *node) { return (record(node)->flags & TRACE_POINT_ARC) != 0; }
inline Point3 position(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }
inline RingNode *firstNode(const Trace *trace) { return static_cast<RingNode *>(trace->used); }
inline TraceListNode *listHead(TraceList list) { return static_cast<TraceListNode *>(list); }

// Both ends refer to the same record, so code that takes p1 minus p0 gets a zero vector without a
// special case.
void fillPoint(TraceSegment *s, RingNode *node) {
  s->kind = TRACE_SEG_POINT;
  s->p0 = s->p1 = record(node);
}

void fillLine(TraceSegment *s, RingNode *a, RingNode *b) {
  s->kind = TRACE_SEG_LINE;
  s->p0 = record(a);
  s->p1 = record(b);
}

// p1 is the point on the way and p2 the end of the arc; for a full circle the end is p3 instead.
void fillArc(TraceSegment *s, RingNode *a, RingNode *b, RingNode *c) {
  s->kind = TRACE_SEG_ARC;
  s->p0 = record(a);
  s->p1 = record(b);
  s->p2 = record(c);
}

void fillCircle(TraceSegment *s, RingNode *a, RingNode *b, RingNode *c, RingNode *d) {
  s->kind = TRACE_SEG_CIRCLE;
  s->p0 = record(a);
  s->p1 = record(b);
  s->p2 = record(c);
  s->p3 = record(d);
}

// A zero-filled, self-linked list node; null without memory.
TraceListNode *newListNode() {
  // The node is linked to itself because the lists are circular: a single node is already a
  // complete list of one.
  auto *node = static_cast<TraceListNode *>(std::calloc(1, sizeof(TraceListNode)));
  if (node) node->next = node->prev = node;
  return node;
}

// Freed list nodes (heap blocks, whoever allocated them) wait on the thread's spare list,
// linked through `next`, for its next nodes.
using ListNodeSpares = ThreadSpares<TraceListNode, &TraceListNode::next>;

// A zero-filled, self-linked list node, a spare one when there is one; null without memory.
inline TraceListNode *takeListNode() {
  TraceListNode *node = ListNodeSpares::take();
  if (!node) return newListNode();
  *node = TraceListNode{};
  node->next = node->prev = node;
  return node;
}

inline void giveListNode(TraceListNode *node) { ListNodeSpares::give(node); }

// Copies the node's words (stamp and the seven further words) onto a fresh node.
void copyWords(const TraceListNode *from, TraceListNode *to) {
  to->stamp = from->stamp;
  std::memcpy(to->userWords, from->userWords, sizeof(to->userWords));
  to->motionType = from->motionType;
  to->compensation = from->compensation;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation, copying and freeing

int traceCopy(const Trace *source, Trace **out) {
  // Only the point records are copied, not the attachments of the source. The output stays null
  // until the whole copy has succeeded, and a half-built ring is freed here. An empty source gives
  // an empty trace.
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!source) return STATUS_ERR(ST_BAD_ARGS);
  Trace *copy = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &copy);
  if (status != ST_OK) return status;
  if (const RingNode *first = firstNode(source)) {
    const RingNode *node = first;
    do {
      status = ringAppend(copy, node->data);
      if (status != ST_OK) {
        ringFree(&copy);
        return status;
      }
      node = node->next;
    } while (node != first);
  }
  *out = copy;
  return ST_OK;
}

int traceListCopy(TraceList source, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!source) return STATUS_ERR(ST_BAD_ARGS);
  const TraceListNode *first = listHead(source);
  const TraceListNode *from = first;
  do {
    // Each copied node gets its own trace, so the two lists can be freed independently. A node
    // without a trace is copied with its words only.
    TraceListNode *node = newListNode();
    if (!node) return STATUS_ERR(ST_NO_MEMORY);
    copyWords(from, node);
    if (from->trace) {
      int status = traceCopy(from->trace, &node->trace);
      if (status != ST_OK) {
        std::free(node);
        return status;
      }
    }
    bslistAppend(node, out);
    from = from->next;
  } while (from != first);
  return ST_OK;
}

// On success the node holds the trace itself, not a copy. On failure the trace is left with the
// caller, unlike in traceListAppendTrace, which frees it.
int traceListCreateNode(Trace *trace, TraceListNode **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  TraceListNode *node = takeListNode();
  if (!node) return STATUS_ERR(ST_NO_MEMORY);
  node->trace = trace;
  *out = node;
  return ST_OK;
}

int traceFreeList(TraceList *list) {
  if (!list || !*list) return ST_OK;
  TraceListNode *node = listHead(*list);
  // Cutting the ring at its tail gives the loop below a null to stop at.
  node->prev->next = nullptr;
  *list = nullptr;
  while (node) {
    // The successor must be read before the node is given away, since the spare list links nodes
    // through the same `next` field.
    TraceListNode *next = node->next;
    ringFree(&node->trace);
    giveListNode(node);
    node = next;
  }
  return ST_OK;
}

int traceFreeRegionRecord(TraceGroup **group) {
  if (!group || !*group) return ST_OK;
  traceFreeList(&(*group)->traces);
  std::free(*group);
  *group = nullptr;
  return ST_OK;
}

int traceFreeNestList(BsList *groups) {
  if (!groups) return ST_OK;
  void *item = nullptr;
  // The list nodes are the group records themselves, so each is popped off before it is freed and
  // the list head does not point at freed memory.
  while (*groups && bslistPopHead(groups, &item) == ST_OK && item) {
    auto *group = static_cast<TraceGroup *>(item);
    traceFreeRegionRecord(&group);
  }
  *groups = nullptr;
  return ST_OK;
}

int traceJoin(Trace **source, Trace **destination) {
  if (!source || !destination || !*source || !*destination) return STATUS_ERR(ST_BAD_ARGS);
  int status = ringMergeInto(source, destination);
  if (status != ST_OK) return status;
  // If one trace ends where the other begins, the joint holds the same place twice, which would
  // remain as a segment of no length.
  return traceRemoveZeroSegments(destination);
}

// ---------------------------------------------------------------------------------------------
// Segment iteration

int traceNextSegment(const Trace *trace, RingNode **cursor, TraceSegment *segment) {
  // A null cursor starts at the first point. For points P, arc point A, Q and R the calls return
  // the arc P-A-Q with index 0, the line Q-R with index 1, then 0. The link from the last node
  // back to the first is not a segment, so a closed trace must repeat its start point at the end.
  if (!trace || !cursor || !segment) return 0;
  RingNode *first = firstNode(trace);
  if (!first) return 0;
  RingNode *last = first->prev;
  if (*cursor == last) return 0;

  RingNode *start = *cursor ? *cursor : first;
  RingNode *n = start->next;
  RingNode *end;
  // Starting from the caller's segment means fields not used by the new kind keep their old
  // values: after an arc, a line still carries the arc's p2. Check the kind before reading p2 or
  // p3.
  TraceSegment s = *segment;
  // A ring of one point yields a point segment once; the cursor then rests on the last node, which
  // ends the next call.
  if (n == start) {
    fillPoint(&s, start);
    end = start;
  } else if (!isArcPoint(n)) {
    fillLine(&s, start, n);
    end = n;
  } else {
    if (n == last) return 0;  // a dangling arc at the end is not returned
    RingNode *m = n->next;
    if (!isArcPoint(m)) {
      fillArc(&s, start, n, m);
      end = m;
    } else {
      if (m == last) return 0;
      end = m->next;
      fillCircle(&s, start, n, m, end);
    }
  }
  s.index = *cursor ? segment->index + 1 : 0;
  s.startNode = start;
  s.endNode = end;
  *segment = s;
  *cursor = end;
  return 1;
}

// Mirror of traceNextSegment: a null cursor starts at the last point and the cursor moves to the
// start of each returned segment. The points within a segment keep their forward order, so p0 is
// still its start.
int tracePrevSegment(const Trace *trace, RingNode **cursor, TraceSegment *segment) {
  if (!trace || !cursor || !segment) return 0;
  RingNode *first = firstNode(trace);
  if (!first) return 0;
  if (*cursor == first) return 0;

  RingNode *end = *cursor ? *cursor : first->prev;
  RingNode *b = end->prev;
  RingNode *start;
  TraceSegment s = *segment;
  if (b == end) {
    fillPoint(&s, end);
    start = end;
  } else if (!isArcPoint(b)) {
    fillLine(&s, b, end);
    start = b;
  } else {
    if (b == first) return 0;  // the first point may not be an arc point
    RingNode *a = b->prev;
    if (!isArcPoint(a)) {
      fillArc(&s, a, b, end);
      start = a;
    } else {
      if (a == first) return 0;
      start = a->prev;
      fillCircle(&s, start, a, b, end);
    }
  }
  // The first step back counts the whole trace to find the last index, later steps just subtract
  // one. With four segments the indices run 3, 2, 1, 0.
  s.index = *cursor ? segment->index - 1 : traceCountSegments(trace) - 1;
  s.startNode = start;
  s.endNode = end;
  *segment = s;
  *cursor = start;
  return 1;
}

int traceCountSegments(const Trace *trace) {
  if (!trace) return 0;
  RingNode *cursor = nullptr;
  TraceSegment s{};
  int count = 0;
  while (traceNextSegment(trace, &cursor, &s)) ++count;
  return count;
}

int traceSegmentsEqual(const TraceSegment *a, const TraceSegment *b) {
  if (!a || !b) return 0;
  // Identity is by node, not by coordinates: two segments at the same place in different traces
  // are not equal.
  return a->kind == b->kind && a->startNode == b->startNode && a->endNode == b->endNode;
}

int traceGetFirstSegment(double minLength, const Trace *trace, TraceSegment *segment) {
  if (!segment) return STATUS_ERR(ST_BAD_ARGS);
  RingNode *cursor = nullptr;
  TraceSegment s{};
  // A null or empty trace yields no segment and so ends in the same error as a trace whose
  // segments are all too short. Point segments have length 0 and match only when the minimum is 0
  // or less.
  while (traceNextSegment(trace, &cursor, &s)) {
    double length = 0.0;
    traceSegmentLength(&s, &length);
    if (length >= minLength) {
      *segment = s;
      return ST_OK;
    }
  }
  return STATUS_ERR(ST_BAD_ARGS);
}

int traceGetLastSegment(double minLength, const Trace *trace, TraceSegment *segment) {
  if (!segment) return STATUS_ERR(ST_BAD_ARGS);
  RingNode *cursor = nullptr;
  TraceSegment s{};
  while (tracePrevSegment(trace, &cursor, &s)) {
    double length = 0.0;
    traceSegmentLength(&s, &length);
    if (length >= minLength) {
      *segment = s;
      return ST_OK;
    }
  }
  return STATUS_ERR(ST_BAD_ARGS);
}

int traceIsNextLongSegment(double minLength, const Trace *trace, const TraceSegment *after,
                           const TraceSegment *candidate) {
  // Tells whether the candidate is the first segment after `after` that reaches the minimum
  // length. Shorter ones between them are skipped, and the search stops at the end of the trace
  // without wrapping round to its start.
  if (!trace || !after || !candidate || !after->endNode) return 0;
  RingNode *cursor = after->endNode;
  TraceSegment s = *after;
  while (traceNextSegment(trace, &cursor, &s)) {
    double length = 0.0;
    traceSegmentLength(&s, &length);
    if (length >= minLength) return traceSegmentsEqual(&s, candidate);
  }
  return 0;
}

// Finds the segment from any of its nodes except its end: an arc point leads back to the start,
// while a plain node is taken as the start of the segment that follows. The end node is returned
// through the cursor; the index and endNode of the segment are not written.
int traceGetSegmentAtNode(RingNode **cursor, TraceSegment *segment) {
  if (!cursor || !*cursor || !segment) return STATUS_ERR(ST_BAD_ARGS);
  RingNode *node = *cursor;
  RingNode *end;
  // For a single point the cursor stays where it is, so a loop over this call has to test for that
  // itself.
  if (node->next == node) {
    fillPoint(segment, node);
    segment->startNode = node;
    return ST_OK;
  }
  if (isArcPoint(node)) {
    // Two arc points in a row mark a circle, so the previous node decides whether the start lies
    // two nodes back or one.
    if (isArcPoint(node->prev)) {  // second arc point of a full circle
      segment->kind = TRACE_SEG_CIRCLE;
      segment->startNode = node->prev->prev;
      segment->p0 = record(node->prev->prev);
      segment->p1 = record(node->prev);
      segment->p2 = record(node);
      end = node->next;
    } else if (isArcPoint(node->next)) {  // first arc point of a full circle
      segment->kind = TRACE_SEG_CIRCLE;
      segment->startNode = node->prev;
      segment->p0 = record(node->prev);
      segment->p1 = record(node);
      segment->p2 = record(node->next);
      end = node->next->next;
    } else {
      fillArc(segment, node->prev, node, node->next);
      segment->startNode = node->prev;
      end = node->next;
    }
  } else if (isArcPoint(node->next)) {
    RingNode *a = node->next;
    if (isArcPoint(a->next)) {
      segment->kind = TRACE_SEG_CIRCLE;
      segment->p0 = record(node);
      segment->p1 = record(a);
      segment->p2 = record(a->next);
      end = a->next->next;
    } else {
      fillArc(segment, node, a, a->next);
      end = a->next;
    }
    segment->startNode = node;
  } else {
    fillLine(segment, node, node->next);
    segment->startNode = node;
    end = node->next;
  }
  *cursor = end;
  return ST_OK;
}

int traceSegmentLength(const TraceSegment *segment, double *length) {
  if (!length) return STATUS_ERR(ST_BAD_ARGS);
  *length = 0.0;
  if (!segment) return ST_OK;
  switch (segment->kind) {
    case TRACE_SEG_LINE: {
      const TracePoint *a = segment->p0, *b = segment->p1;
      *length = std::sqrt((b->x - a->x) * (b->x - a->x) + (b->y - a->y) * (b->y - a->y) +
                          (b->z - a->z) * (b->z - a->z));
      break;
    }
    case TRACE_SEG_ARC:
    case TRACE_SEG_CIRCLE: {
      const Point3 p0 = position(segment->p0), p1 = position(segment->p1), p2 = position(segment->p2);
      // The first argument separates the part of the circle from p0 through p1 to p2 (1) from the
      // whole circumference (0).
      cvArcLength3P(segment->kind == TRACE_SEG_ARC ? 1 : 0, &p0, &p1, &p2, length);
      break;
    }
    default:
      break;
  }
  return ST_OK;
}

int traceSegmentGetMidPoint(const TraceSegment *segment, Point3 *out) {
  if (!segment || !out) return STATUS_ERR(ST_BAD_ARGS);
  switch (segment->kind) {
    case TRACE_SEG_LINE:
      *out = Point3{(segment->p0->x + segment->p1->x) * 0.5, (segment->p0->y + segment->p1->y) * 0.5,
                    (segment->p0->z + segment->p1->z) * 0.5};
      return ST_OK;
    case TRACE_SEG_ARC:
    case TRACE_SEG_CIRCLE:
      return traceArcPointsGetMidPoint(segment->p0, segment->p1, segment->p2, out);
    default:
      // For a point segment the output is left as it was although the status is good.
      return ST_OK;
  }
}

int traceSegmentIsPointOnArc(const TraceSegment *segment, const Point3 * /*point*/, int *count) {
  if (!segment || !count) return STATUS_ERR(ST_BAD_ARGS);
  *count = 0;
  if (segment->kind != TRACE_SEG_ARC && segment->kind != TRACE_SEG_CIRCLE) return ST_OK;
  Point3 quadrants[4];
  return traceArcGetQuadrantPoints(segment->p0, segment->p1, segment->p2, quadrants, count);
}

// Directions are taken in plan, with z 0. Normals point to the left of travel for lines and arcs
// alike, so offsets to one side keep the same sign along a mixed trace.
int traceSegmentGetFrames(const TraceSegment *segment, Point3 *startNormal, Point3 *endNormal,
                          Point3 *startTangent, Point3 *endTangent) {
  if (!startNormal || !endNormal || !startTangent || !endTangent) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 zero{0.0, 0.0, 0.0};
  *startNormal = *endNormal = *startTangent = *endTangent = zero;
  if (!segment) return ST_OK;

  if (segment->kind == TRACE_SEG_POINT || segment->kind == TRACE_SEG_LINE) {
    Point3 t{segment->p1->x - segment->p0->x, segment->p1->y - segment->p0->y, 0.0};
    const double len = std::hypot(t.x, t.y);
    if (len > kZero) {
      t.x /= len;
      t.y /= len;
      // A quarter turn counter-clockwise: the tangent (1, 0) gives the normal (0, 1), to the left.
      const Point3 n{-t.y, t.x, 0.0};
      *startTangent = *endTangent = t;
      *startNormal = *endNormal = n;
    } else {
      *startTangent = t;
    }
    return ST_OK;
  }
  if (segment->kind != TRACE_SEG_ARC && segment->kind != TRACE_SEG_CIRCLE) return ST_OK;

  const Point3 p0 = position(segment->p0), p1 = position(segment->p1), p2 = position(segment->p2);
  Arc arc{};
  PlaneFrame frame{};
  // Three points that define no arc leave all four vectors zero with a good status, so callers
  // must be ready for zero vectors.
  if (cvArcFrom3Points(&p0, &p1, &p2, &arc, &frame) != ST_OK) return ST_OK;
  int clockwise = 0;
  cvArcIsClockwiseFromAbove(&arc, &frame, &clockwise);
  const Point3 &c = arc.centre;
  // The centre comes in the coordinates of the arc's own frame and is turned back into those of
  // the points. With origin (10, 0, 0), unturned axes and centre (1, 2, 0) this gives (11, 2, 0).
  const Point3 q{frame.origin.x + c.x * frame.xAxis.x + c.y * frame.yAxis.x + c.z * frame.zAxis.x,
                 frame.origin.y + c.x * frame.xAxis.y + c.y * frame.yAxis.y + c.z * frame.zAxis.y,
                 frame.origin.z + c.x * frame.xAxis.z + c.y * frame.yAxis.z + c.z * frame.zAxis.z};
  // The left of a counter-clockwise arc is towards its centre, that of a clockwise one away from
  // it. Starting at (1, 0) round (0, 0), counter-clockwise gives normal (-1, 0) and tangent (0,
  // 1); clockwise gives (1, 0) and (0, -1).
  const double sign = clockwise ? -1.0 : 1.0;

  const double d0 = std::hypot(q.x - p0.x, q.y - p0.y);
  if (d0 <= kZero) return ST_OK;
  const Point3 n0{sign * (q.x - p0.x) / d0, sign * (q.y - p0.y) / d0, 0.0};
  const double d2 = std::hypot(q.x - p2.x, q.y - p2.y);
  if (d2 <= kZero) return ST_OK;
  // In a circle p2 is only a point on the way, and the end coincides with the start, so the start
  // normal serves for both.
  const Point3 n2 = segment->kind == TRACE_SEG_CIRCLE
                        ? n0
                        : Point3{sign * (q.x - p2.x) / d2, sign * (q.y - p2.y) / d2, 0.0};
  *startNormal = n0;
  *endNormal = n2;
  *startTangent = Point3{n0.y, -n0.x, 0.0};
  *endTangent = Point3{n2.y, -n2.x, 0.0};
  return ST_OK;
}

// Adds every point of the segment, its start included, so appending neighbouring segments one
// after another puts their shared point in twice. The output trace is created on first use.
void traceAppendSegmentPoints(const TraceSegment *segment, const Point3 *startVector,
                              const Point3 *endVector, Trace **out) {
  if (!out || !segment) return;
  TracePoint *points[4] = {segment->p0, nullptr, nullptr, nullptr};
  int n = 1;
  switch (segment->kind) {
    case TRACE_SEG_POINT:
      break;
    case TRACE_SEG_LINE:
      points[n++] = segment->p1;
      break;
    case TRACE_SEG_ARC:
      points[n++] = segment->p1;
      points[n++] = segment->p2;
      break;
    case TRACE_SEG_CIRCLE:
      points[n++] = segment->p1;
      points[n++] = segment->p2;
      points[n++] = segment->p3;
      break;
    default:
      return;
  }
  if (!points[0] || !points[n - 1]) return;
  if (!*out && ringCreate(int(sizeof(TracePoint)), out) != ST_OK) return;
  // The normals are written into the segment's own records before these are appended, so the trace
  // the segment came from changes too. For a point segment both vectors go to the same record and
  // the end vector wins.
  if (startVector) points[0]->normal = *startVector;
  if (endVector) points[n - 1]->normal = *endVector;
  for (int i = 0; i < n; ++i) {
    if (ringAppend(*out, points[i]) != ST_OK) return;
  }
}

// ---------------------------------------------------------------------------------------------
// Point iteration

int traceIterNextPoint(TracePointIter *iter, Point3 *point, int *flag) {
  // The return value tells whether more points follow, not whether one was delivered: three points
  // give 1, 1, 0, and the call returning 0 has still filled in the last point. Use the point
  // before testing the result; a further call starts again at the first.
  if (!iter || !iter->trace || !iter->next || !iter->trace->used) return 0;
  RingNode *node = iter->next;
  const TracePoint *p = record(node);
  if (point) *point = position(p);
  if (flag) *flag = (p->flags & TRACE_POINT_MARK) ? 1 : 0;
  iter->last = node;
  iter->next = node->next;
  return iter->next != firstNode(iter->trace) ? 1 : 0;
}

int traceIterNextPointClosed(TracePointIter *iter, Point3 *point) {
  if (!iter || !iter->trace || !iter->next || !iter->trace->used) return 0;
  RingNode *first = firstNode(iter->trace);
  // Here 0 means that no point was delivered, so three points give 1, 1, 1, 0. The end is
  // recognised by `last` being the tail while `next` is back at the head, so a new iterator must
  // not start with `last` on the tail.
  if (iter->last == first->prev && iter->next == first) return 0;
  RingNode *node = iter->next;
  if (point) *point = position(record(node));
  iter->last = node;
  iter->next = node->next;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Lists

int traceListGetNewestStamp(TraceList list) {
  if (!list) return -1;
  const TraceListNode *first = listHead(list);
  const TraceListNode *node = first;
  // Starting from the first stamp rather than a constant keeps the result right when all stamps
  // are negative; -1 is returned for a null list.
  int newest = first->stamp;
  do {
    if (node->stamp > newest) newest = node->stamp;
    node = node->next;
  } while (node != first);
  return newest;
}

// Takes over the trace in every case: if no node can be made or there is no list address, the
// trace is freed, and the caller must not use it after an error.
int traceListAppendTrace(Trace *trace, TraceList *list) {
  if (!list) {
    ringFree(&trace);
    return STATUS_ERR(ST_BAD_ARGS);
  }
  TraceListNode *node = nullptr;
  const int status = traceListCreateNode(trace, &node);
  if (status != ST_OK) {
    ringFree(&trace);
    return status;
  }
  return bslistAppend(node, list);
}

// The node is not unlinked here. Take it out of its list first, or the neighbours keep pointing at
// a node that may be reused.
void traceFreeListNode(TraceListNode **node) {
  if (!node || !*node) return;
  ringFree(&(*node)->trace);
  giveListNode(*node);
  *node = nullptr;
}

int traceAttach(Trace *trace, int32_t kind, void *data, void (*release)(void *data)) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  auto *a = static_cast<TraceAttachment *>(std::calloc(1, sizeof(TraceAttachment)));
  // On failure the data is not released and stays with the caller.
  if (!a) return STATUS_ERR(ST_NO_MEMORY);
  a->next = a->prev = a;
  a->data = data;
  a->kind = kind;
  a->release = release;
  // The trace carries the function that frees its attachments, so generic ring code needs no
  // knowledge of these records.
  trace->freeExtra = traceFreeAttachments;
  return bslistAppend(a, &trace->extra);
}

void traceFreeAttachments(BsList *attachments) {
  void *item = nullptr;
  while (attachments && *attachments && bslistPopHead(attachments, &item) == ST_OK && item) {
    auto *a = static_cast<TraceAttachment *>(item);
    // The data is released before its record goes, and a null release function means that the
    // attachment does not own its data.
    if (a->release) a->release(a->data);
    std::free(a);
  }
}

void traceReleaseAttachedList(void *list) {
  // Has the signature of a release function for traceAttach. The local copy is needed because
  // traceFreeList clears the variable it is given.
  TraceList owned = list;
  traceFreeList(&owned);
}

void traceMoveAttachments(Trace *from, Trace *to) {
  if (!from || !to || from == to) return;
  to->extra = from->extra;
  to->freeExtra = from->freeExtra;
  // Clearing the source leaves the records with one owner; otherwise freeing both traces would
  // release them twice.
  from->extra = nullptr;
}
