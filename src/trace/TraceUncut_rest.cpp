/*
 * Finds the areas that a clearing pass or a larger tool leaves uncut in nested regions and turns
 * them into passes or detours. The searches offset contours, split them where they cross, chain
 * the pieces and keep loops by orientation. One route stores the loops on the region nodes, from
 * where the detour functions splice them into a pass at its closest point, out and back; the other
 * appends finished loops at a level to an output list. Helpers for lead-in moves, compensation
 * marks and entry loops follow. Many functions edit traces in place or consume their input lists,
 * so ownership matters at every call.
 */
#include "trace/TraceUncut_rest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/cvArc.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "milling/TAHScan.h"
#include "trace/TraceOffset.h"
#include "trace/TraceProfile.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_distance.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"
#include "trace/tracenest.h"

namespace {

// Threshold for coincidence: two positions or a parameter and a segment end closer than this count
// as the same.
constexpr double kZero = 1e-14;
// Working length threshold: the gap bridged when pieces are chained, the longest line still too
// short to splice into, the margin added to reaches and covered areas, and the smallest machining
// tolerance accepted where it is checked.
constexpr double kTiny = 1e-6;

// Read from the table at each call, so a changed setting takes effect at once and no copy can go
// stale.
double machiningTolerance() { return g_toleranceTable.values[7]; }

TracePoint *rec(RingNode *node) { return static_cast<TracePoint *>(node->data); }
RingNode *firstNode(const Trace *t) { return t ? static_cast<RingNode *>(t->used) : nullptr; }
Point3 pos(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }

// Offsets append their loops to *out (the offset routines fill a list of their own).
int offsetInto(int side, double distance, double tol, const double *limit, const Trace *trace, TraceList *out) {
  // The offset goes into a local list first, so a failure can discard a partial result while the
  // loops already in *out stay as they were.
  TraceList made = nullptr;
  const int status = TraceOffsetTrace(side, distance, tol, limit, trace, &made);
  if (status != ST_OK) {
    traceFreeList(&made);
    return status;
  }
  bslistAppendList(made, out);
  return ST_OK;
}

// Counterpart of offsetInto for runs with two ends. It keeps the same promise: *out grows only on
// success.
int openOffsetInto(int side, double distance, double tol, const double *limit, const Trace *trace, TraceList *out) {
  TraceList made = nullptr;
  const int status = TraceOffsetOpenSideWithEnds(side, distance, tol, limit, trace, &made);
  if (status != ST_OK) {
    traceFreeList(&made);
    return status;
  }
  bslistAppendList(made, out);
  return ST_OK;
}

int pointCount(const Trace *t) { return t ? ringCount(t) : 0; }

// The trace followed there and back as one loop (the turning point once).
int thereAndBack(const Trace *trace, Trace **out) {
  *out = nullptr;
  // For points A B C, the reversed copy is C B A. Dropping its first node leaves B A, and the
  // merge gives A B C B A, which ends where it began and so can be offset as a closed loop.
  Trace *a = nullptr, *b = nullptr;
  int status = traceCopy(trace, &a);
  if (status == ST_OK) status = traceCopy(trace, &b);
  if (status != ST_OK) {
    ringFree(&a);
    return status;
  }
  ringReverse(b);
  // A one-point trace keeps its point here, because removing it would leave an empty ring to
  // merge.
  if (pointCount(b) > 1) {
    RingNode *turn = firstNode(b);
    ringDetachNode(turn, &b->used);
    ringFreeNode(&turn);
  }
  status = ringMergeInto(&b, &a);
  if (status != ST_OK) {
    ringFree(&a);
    ringFree(&b);
    return status;
  }
  *out = a;
  return ST_OK;
}

// The status is ignored on purpose of the default: if no orientation is written the result stays
// 0, which the callers treat as neither direction.
int orientationOf(const Trace *t) {
  int o = 0;
  traceGetOrientation(t, &o);
  return o;
}

// Sets the flags of every point to `flags`, keeping the arc bit.
void setFlags(int32_t flags, TraceList list) {
  bslistForEach<TraceListNode>(list, [&](TraceListNode *n) { traceSetPointFlags(flags, n->trace); });
}

void reverseAll(TraceList list) {
  bslistForEach<TraceListNode>(list, [](TraceListNode *n) {
    if (n->trace) ringReverse(n->trace);
  });
}

// Passes without an explicit limit fall back to the machining tolerance, so a null limit is valid
// for the callers of this helper.
double offsetTolerance(const double *limit) { return limit ? *limit : machiningTolerance(); }

// The segment of the trace that starts at `node`, or 0.
int segmentStartingAt(const Trace *trace, RingNode *node, TraceSegment *seg) {
  // A segment can span several nodes when it holds arc points, so the trace is walked segment by
  // segment and compared by start node. An arc's middle node is therefore not found and gives 0.
  RingNode *cursor = nullptr;
  while (traceNextSegment(trace, &cursor, seg))
    if (seg->startNode == node) return 1;
  return 0;
}

// Hands back the new node through `made`, so a chain of insertions can advance with it. On failure
// `made` keeps its old value.
int insertRecord(RingNode *after, Trace *trace, const TracePoint &r, RingNode **made) {
  const int status = ringInsertAfter(after, trace, &r);
  if (status == ST_OK) *made = after->next;
  return status;
}

// The fields other than position and flags come from `base`, so inserted points carry the
// attributes of the pass they join and not those of the loop they came from.
TracePoint withPosition(const TracePoint &base, const Point3 &p, int32_t flags) {
  TracePoint r = base;
  r.x = p.x;
  r.y = p.y;
  r.z = p.z;
  r.flags = flags;
  return r;
}

}  // namespace

// ---- Attachments

int TraceUncutAttachRestPasses(TraceList list, Trace *trace) {
  // The release callback travels with the attachment, so the list belongs to the trace from here
  // on and the caller must not free it after success.
  return traceAttach(trace, TRACE_UNCUT_ATTACH_REST, list, traceReleaseAttachedList);
}

// The returned list is borrowed; it still belongs to the attachment. The first attachment decides:
// if it is of another kind the result is null.
TraceList TraceUncutGetRestPasses(const Trace *trace) {
  if (!trace || !trace->extra) return nullptr;
  const auto *a = static_cast<const TraceAttachment *>(trace->extra);
  return a->kind == TRACE_UNCUT_ATTACH_REST ? static_cast<TraceList>(a->data) : nullptr;
}

// Empties the attachment list completely and rebuilds it from the records of other kinds, in their
// old order. Rest lists are freed together with their records, so pointers obtained from
// TraceUncutGetRestPasses are dead afterwards.
void TraceUncutReleaseRestPasses(Trace *trace) {
  if (!trace) return;
  BsList kept = nullptr;
  void *item = nullptr;
  while (trace->extra && bslistPopHead(&trace->extra, &item) == ST_OK && item) {
    auto *a = static_cast<TraceAttachment *>(item);
    if (a->kind == TRACE_UNCUT_ATTACH_REST) {
      TraceList list = a->data;
      traceFreeList(&list);
      std::free(a);
    } else {
      bslistAppend(a, &kept);
    }
  }
  trace->extra = kept;
}

// ---- Rest regions

int TraceUncutClassifyLoop(const Trace *loop, TraceList list, int *relation) {
  // Result 0 means the loop lies inside a trace of the list, 1 that it contains one, and 2
  // neither. Being inside is tested first and wins when both hold. An empty list gives 2.
  if (!loop || !relation) return STATUS_ERR(ST_NULL_REF);
  *relation = 2;
  int status = ST_OK;
  bool inside = false, contains = false;
  bslistForEach<TraceListNode>(list, [&](TraceListNode *n) {
    if (status != ST_OK || inside || !n->trace) return;
    int r = 0;
    status = tracenestCompareTraces(loop, n->trace, &r);
    if (r == 1) inside = true;
  });
  if (status != ST_OK) return status;
  if (inside) {
    *relation = 0;
    return ST_OK;
  }
  // The same comparison with the arguments swapped: a result of 1 means that the first trace lies
  // inside the second, so here the list's trace is tested against the loop.
  bslistForEach<TraceListNode>(list, [&](TraceListNode *n) {
    if (status != ST_OK || contains || !n->trace) return;
    int r = 0;
    status = tracenestCompareTraces(n->trace, loop, &r);
    if (r == 1) contains = true;
  });
  if (status != ST_OK) return status;
  if (contains) *relation = 1;
  return ST_OK;
}

// Takes over *list: whatever the outcome, its loops end up in *out or are freed. The pieces must
// be chained before the area and orientation steps, since those need whole loops. `keep` selects
// the orientation that survives and `reverse` matters only when `keep` is 0.
int TraceUncutCleanLoops(int keep, int reverse, const double *limit, TraceList *list, TraceList *out) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!out) {
    traceFreeList(list);
    return STATUS_ERR(ST_BAD_ARGS);
  }
  int status = tracegraphChainList(kTiny, 0, list);
  if (status == ST_OK && limit && *limit != 0.0) status = traceListSimplify(*limit, nullptr, nullptr, list);
  if (status == ST_OK && machiningTolerance() < kTiny) status = STATUS_ERR(ST_BAD_TOLERANCE);
  if (status != ST_OK) {
    traceFreeList(list);
    return status;
  }
  const double tol = machiningTolerance();
  // The area floor is the squared tolerance but at least 1e-6. A tolerance of 0.01 gives 0.0001,
  // while 0.0005 would give 0.00000025 and is raised to 0.000001.
  traceListRemoveSmallAreas(std::max(tol * tol, 1e-6), nullptr, list);
  void *item = nullptr;
  while (*list && bslistPopHead(list, &item) == ST_OK && item) {
    auto *node = static_cast<TraceListNode *>(item);
    const int o = node->trace ? orientationOf(node->trace) : 0;
    bool kept;
    // Loops whose orientation is 0 survive in both modes, because each mode rejects just one
    // direction. With `reverse` set, the kept loops of this mode are turned round, so loops of
    // orientation -1 leave with the opposite direction.
    if (keep == 0) {
      kept = node->trace && o != 1;
      if (kept && reverse) ringReverse(node->trace);
    } else {
      kept = node->trace && o != -1;
    }
    if (kept) {
      // The list node itself moves to *out, so its motion type and other fields are preserved and
      // no trace is copied.
      bslistAppend(node, out);
    } else {
      ringFree(&node->trace);
      std::free(node);
    }
  }
  *list = nullptr;
  return ST_OK;
}

// Inserts the whole loop behind `node` and then a copy of the node's own position. A pass ... N, X
// ... with a loop P Q R P becomes N P Q R P N X, so the pass leaves N, follows the loop and
// resumes where it stopped. The loop is read, not consumed, although a place adds a point to it. A
// failed insertion leaves the points already added.
int TraceUncutSpliceLoop(RingNode *node, TracePlace *loopPlace, Trace *loop, Trace *trace) {
  if (!trace || !node || !loop || !loop->used) return STATUS_ERR(ST_NULL_REF);
  // This has to come before the walk reads the loop's first node, because the place determines
  // where the loop is entered.
  if (loopPlace) {
    const int status = traceInsertPointAt(loopPlace, loop);
    if (status != ST_OK) return status;
  }
  // Copied by value, since it is needed for every insertion and again for the return point. The
  // arc bit is removed because both the entry and the return are plain points even if the node's
  // record had it set.
  const TracePoint base = *rec(node);
  const int32_t plain = base.flags & ~TRACE_POINT_ARC;
  RingNode *after = node;
  RingNode *first = firstNode(loop);
  RingNode *at = first;
  do {
    const TracePoint *q = rec(at);
    const TracePoint *last = rec(after);
    // Drops a plain point that repeats the one just inserted, which would make a segment of no
    // length. Arc points are kept because their neighbours need them to define the curve, and the
    // first loop point is kept even if it falls on `node`.
    const bool repeated = !(q->flags & TRACE_POINT_ARC) && after != node && std::fabs(q->x - last->x) <= kZero &&
                          std::fabs(q->y - last->y) <= kZero && std::fabs(q->z - last->z) <= kZero;
    if (!repeated) {
      const int32_t flags = (q->flags & TRACE_POINT_ARC) ? (plain | TRACE_POINT_ARC) : plain;
      const int status = insertRecord(after, trace, withPosition(base, pos(q), flags), &after);
      if (status != ST_OK) return status;
    }
    at = at->next;
  } while (at != first);
  // The return point takes over as the start of the segment that used to begin at `node`. If an
  // arc follows, it therefore still starts from the same position.
  TracePoint back = base;
  back.flags = plain;
  return insertRecord(after, trace, back, &after);
}

// Splits the segment at `param` and splices the loop there. The segment must start at
// `segmentNode`, otherwise ST_BAD_ARGS is returned. A line of at most 1e-6 and an unknown segment
// kind return success without any change, so a caller that needs to know must compare the point
// count.
int TraceUncutSpliceAt(double param, RingNode *segmentNode, const Point3 *point, TracePlace *loopPlace, Trace *loop,
                       Trace *trace) {
  if (!trace || !loop || !segmentNode) return STATUS_ERR(ST_NULL_REF);
  TraceSegment seg{};
  if (!segmentStartingAt(trace, segmentNode, &seg)) return STATUS_ERR(ST_BAD_ARGS);
  double t = param;
  // Parameters within 1e-14 of an end snap to it, and the existing node is used. Without this a
  // near-zero parameter would create a second point practically on top of the first.
  if (t < kZero) t = 0.0;
  if (t > 0.99999999999999) t = 1.0;
  if (t == 0.0) return TraceUncutSpliceLoop(seg.startNode, loopPlace, loop, trace);
  if (t == 1.0) return TraceUncutSpliceLoop(seg.endNode, loopPlace, loop, trace);
  const TracePoint base = *seg.p0;
  const int32_t plain = base.flags & ~TRACE_POINT_ARC;
  RingNode *at = nullptr;
  if (seg.kind == TRACE_SEG_LINE) {
    double length = 0.0;
    traceSegmentLength(&seg, &length);
    if (length <= kTiny) return ST_OK;
    Point3 p{seg.p0->x + t * (seg.p1->x - seg.p0->x), seg.p0->y + t * (seg.p1->y - seg.p0->y),
             seg.p0->z + t * (seg.p1->z - seg.p0->z)};
    // The caller's point replaces the interpolated one when both agree in XY, which also takes
    // over its z.
    if (point && std::fabs(point->x - p.x) + std::fabs(point->y - p.y) <= kZero) p = *point;
    const int status = insertRecord(seg.startNode, trace, withPosition(base, p, plain), &at);
    if (status != ST_OK) return status;
    return TraceUncutSpliceLoop(at, loopPlace, loop, trace);
  }
  if (seg.kind != TRACE_SEG_ARC && seg.kind != TRACE_SEG_CIRCLE) return ST_OK;
  const int isArc = seg.kind == TRACE_SEG_ARC;
  const Point3 p0 = pos(seg.p0), p1 = pos(seg.p1), p2 = pos(seg.p2);
  Point3 a1{}, a2{}, p{}, tangent{};
  // An arc is stored as start, a point on the arc, and end, so each half needs its own point in
  // between. For t = 0.4 the halves are 0 to 0.4 and 0.4 to 1, with their points at 0.2 and 0.7.
  // All three evaluations come before any node is released, so a failure here leaves the trace
  // untouched.
  int status = cvArcEvaluate3P(isArc, &p0, &p1, &p2, t / 2.0, &a1, &tangent);
  if (status == ST_OK) status = cvArcEvaluate3P(isArc, &p0, &p1, &p2, (t + 1.0) / 2.0, &a2, &tangent);
  if (status == ST_OK) status = cvArcEvaluate3P(isArc, &p0, &p1, &p2, t, &p, &tangent);
  if (status != ST_OK) return status;
  // The old arc point(s) go; two arcs through the new ones take their place.
  RingNode *start = seg.startNode;
  // An arc holds one point between its ends and a full circle two. Each release brings the next
  // one to start->next, so the loop always removes the same neighbour.
  const int oldPoints = isArc ? 1 : 2;
  for (int i = 0; i < oldPoints; ++i) ringReleaseNode(start->next, trace);
  RingNode *arc1 = nullptr, *mid = nullptr, *arc2 = nullptr;
  status = insertRecord(start, trace, withPosition(base, a1, plain | TRACE_POINT_ARC), &arc1);
  if (status == ST_OK) status = insertRecord(arc1, trace, withPosition(base, p, plain), &mid);
  if (status == ST_OK) status = insertRecord(mid, trace, withPosition(base, a2, plain | TRACE_POINT_ARC), &arc2);
  if (status != ST_OK) return status;
  return TraceUncutSpliceLoop(mid, loopPlace, loop, trace);
}

// Ritter's method: start with a circle over the farther apart of the two extreme pairs, then grow
// it over each point left outside. The result covers the stored points but can be somewhat larger
// than the smallest such circle. Fewer than three points return success with the outputs
// unwritten, so callers have to test the count themselves.
int TraceUncutEnclosingCircle(const Trace *trace, double *radius, Point3 *centre) {
  if (!trace || !radius || !centre) return STATUS_ERR(ST_NULL_REF);
  const int n = pointCount(trace);
  if (n < 3) return ST_OK;
  if (!traceIsClosed(trace)) return STATUS_ERR(ST_OPEN_LOOPS);
  RingNode *first = firstNode(trace);
  const TracePoint *minX = rec(first), *maxX = minX, *minY = minX, *maxY = minX;
  RingNode *at = first;
  do {
    const TracePoint *p = rec(at);
    if (p->x < minX->x) minX = p;
    if (p->x > maxX->x) maxX = p;
    if (p->y < minY->y) minY = p;
    if (p->y > maxY->y) maxY = p;
    at = at->next;
  } while (at != first);
  // This is the true distance between the two extreme points and not the width of the box, so that
  // they can serve directly as a diameter.
  const double dx = std::hypot(maxX->x - minX->x, maxX->y - minX->y);
  const double dy = std::hypot(maxY->x - minY->x, maxY->y - minY->y);
  const TracePoint *a = dx >= dy ? minX : minY;
  const TracePoint *b = dx >= dy ? maxX : maxY;
  double cx = (a->x + b->x) / 2.0, cy = (a->y + b->y) / 2.0;
  double r = std::max(dx, dy) / 2.0;
  at = first;
  do {
    const TracePoint *p = rec(at);
    const double d = std::hypot(p->x - cx, p->y - cy);
    // The new circle touches the outside point and the far side of the old circle. With centre 0,
    // radius 5 and a point at 9, the radius becomes 7 and the centre (0 * 7 + 9 * 2) / 9 = 2,
    // which spans -5 to 9. `d` exceeds `r` here, so the division is never by zero.
    if (d > r) {
      const double nr = (r + d) / 2.0;
      cx = (cx * nr + p->x * (d - nr)) / d;
      cy = (cy * nr + p->y * (d - nr)) / d;
      r = nr;
    }
    at = at->next;
  } while (at != first);
  *radius = r;
  *centre = Point3{cx, cy, 0.0};
  return ST_OK;
}

// Stores one rest loop on the region or, with `nearestIsland`, on its closest island. *loop is set
// to null when the loop itself was taken over; otherwise it stays with the caller, who still has
// to free it.
int TraceUncutAddRestPass(int nearestIsland, double radius, Trace **loop, TraceNest *region) {
  if (!region || !loop || !*loop) return STATUS_ERR(ST_NULL_REF);
  // A loop of fewer than three points has no enclosing circle: there is nothing to add.
  if (pointCount(*loop) < 3) return ST_OK;
  double r = 0.0;
  Point3 m{};
  int status = TraceUncutEnclosingCircle(*loop, &r, &m);
  if (status != ST_OK) return status;
  if (r == radius) return ST_OK;
  Trace *restTrace = nullptr;
  // A loop whose enclosing circle is smaller than `radius` is reduced to a single point at the
  // circle's centre. With a radius of 5, a loop of circle radius 3 becomes one point, and one of
  // radius 8 is kept as it is. The point takes its z from the loop's first point, since the centre
  // has none.
  const bool onePoint = r < radius;
  if (onePoint) {
    TracePoint p{};
    p.x = m.x;
    p.y = m.y;
    p.z = rec(firstNode(*loop))->z;
    if ((status = ringCreate(int(sizeof(TracePoint)), &restTrace)) != ST_OK) return status;
    if ((status = ringAppend(restTrace, &p)) != ST_OK) {
      ringFree(&restTrace);
      return status;
    }
  } else {
    restTrace = *loop;
  }
  TraceListNode *node = nullptr;
  status = traceListCreateNode(restTrace, &node);
  if (status != ST_OK) {
    if (onePoint) ringFree(&restTrace);
    return status;
  }
  // Ownership moves only after the node exists, so the failure above leaves the loop with the
  // caller.
  if (!onePoint) *loop = nullptr;
  node->motionType = TRACE_UNCUT_REST_PASS;
  TraceNest *target = region;
  if (nearestIsland && region->children) {
    double best = 0.0;
    bool found = false;
    for (TraceNest *island : bslistRecords<TraceNest>(region->children)) {
      if (!island->trace) continue;
      // The large start value stands in when the measurement writes nothing. `found` makes the
      // first island with a trace a candidate regardless of its distance.
      double d = 1e300;
      if (onePoint) {
        traceGetClosestPointXY(&m, island->trace, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr);
      } else {
        traceGetMinDistance(restTrace, island->trace, &d, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      }
      if (!found || d < best) {
        best = d;
        target = island;
        found = true;
      }
    }
  }
  bslistAppend(node, &target->restLoops);
  return ST_OK;
}

// Appends to *out what remains of the loop outside the islands, and leaves both inputs unconsumed.
// Crossing islands are cut out by splitting and chaining; islands wholly inside are joined to the
// loop by bridges; a loop inside an island yields nothing. Without islands a copy is appended if
// `keep` is set.
int TraceUncutSubtractIslands(int keep, const double *limit, Trace *loop, TraceList islands, TraceList *out) {
  if (!loop) return STATUS_ERR(ST_NULL_REF);
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!islands) {
    if (!keep) return ST_OK;
    Trace *copy = nullptr;
    const int status = traceCopy(loop, &copy);
    return status == ST_OK ? traceListAppendTrace(copy, out) : status;
  }
  bool crosses = false;
  int status = ST_OK;
  bslistForEach<TraceListNode>(islands, [&](TraceListNode *n) {
    if (crosses || status != ST_OK || !n->trace) return;
    int flag = 0;
    status = traceIntersects(kZero, loop, n->trace, &flag);
    if (flag) crosses = true;
  });
  if (status != ST_OK) return status;  // a failed test is no answer
  if (crosses) {
    TraceList copies = nullptr, pieces = nullptr;
    ElemArray *array = nullptr;
    status = traceListCopy(islands, &copies);
    // Islands may overlap one another as well, so they are first split among themselves; otherwise
    // chaining could not change from one island to the next at their crossing.
    if (status == ST_OK && bslistCount(copies) > 1) status = traceListSplitAtIntersections(&copies);
    if (status == ST_OK) status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &array);
    if (status == ST_OK) status = traceIntersectList(loop, copies, array);
    // The loop and the islands are split with the same intersection array, so their pieces meet at
    // common points and can be chained into new loops.
    if (status == ST_OK) status = traceSplitAtIntersections(array, loop, &pieces);
    if (status == ST_OK)
      bslistForEach<TraceListNode>(copies, [&](TraceListNode *n) {
        if (status == ST_OK) status = traceSplitAtIntersections(array, n->trace, &pieces);
      });
    arrayFree(array);
    traceFreeList(&copies);
    if (status != ST_OK) {
      traceFreeList(&pieces);
      return status;
    }
    return TraceUncutCleanLoops(keep, 1, limit, &pieces, out);
  }
  int relation = 2;
  if ((status = TraceUncutClassifyLoop(loop, islands, &relation)) != ST_OK) return status;
  // The loop is clear of all islands and passes through as a copy, provided its orientation is 1.
  if (relation == 2) {
    if (orientationOf(loop) != 1) return ST_OK;
    Trace *copy = nullptr;
    status = traceCopy(loop, &copy);
    return status == ST_OK ? traceListAppendTrace(copy, out) : status;
  }
  if (relation != 1) return ST_OK;
  Trace *bridged = nullptr;
  if ((status = traceCopy(loop, &bridged)) != ST_OK) return status;
  bool spliced = false;
  // Each island inside the loop is spliced into the growing copy at the closest pair of points.
  // The distance is measured against `bridged`, so a later island can connect to one that is
  // already joined. Two islands thus give one continuous loop with two bridges, each travelled in
  // both directions.
  bslistForEach<TraceListNode>(islands, [&](TraceListNode *n) {
    if (status != ST_OK || !n->trace) return;
    int r = 0;
    if (tracenestCompareTraces(n->trace, loop, &r) != ST_OK || r != 1) return;
    Trace *island = nullptr;
    if ((status = traceCopy(n->trace, &island)) != ST_OK) return;
    double d = 0.0, ta = 0.0, tb = 0.0;
    Point3 pa{}, pb{};
    RingNode *aNode = nullptr, *bNode = nullptr;
    traceGetMinDistance(bridged, island, &d, &ta, &pa, nullptr, nullptr, &aNode, nullptr, &tb, &pb, nullptr, nullptr,
                        &bNode, nullptr);
    if (aNode && bNode) {
      TracePlace place{island, bNode, pb, tb, 0};
      // The splice can succeed without inserting anything, so the point count and not the status
      // shows whether a bridge was made.
      const int before = pointCount(bridged);
      status = TraceUncutSpliceAt(ta, aNode, &pa, &place, island, bridged);
      if (pointCount(bridged) != before) spliced = true;
    }
    ringFree(&island);
  });
  if (status != ST_OK || !spliced) {
    ringFree(&bridged);
    return status;
  }
  if (orientationOf(bridged) == -1) ringReverse(bridged);
  return traceListAppendTrace(bridged, out);
}

// Offsets the outer contour and the islands by the same distance, then subtracts the island
// offsets from each outer offset. The inputs may be reversed for a moment but have their direction
// back on return. A null outer contour is an empty region and returns success.
int TraceUncutOffsetRegion(double distance, const double *limit, Trace *outer, TraceList islands, TraceList *out) {
  const double tol = machiningTolerance();
  if (tol < kTiny) return STATUS_ERR(ST_BAD_TOLERANCE);
  if (!outer) return ST_OK;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // The side turns to 0 if the outer contour lies inside one of the islands. It steers the offsets
  // and, further down, serves as the `keep` argument of the subtraction.
  int side = 1;
  bslistForEach<TraceListNode>(islands, [&](TraceListNode *n) {
    int r = 0;
    if (side == 1 && n->trace && tracenestCompareTraces(outer, n->trace, &r) == ST_OK && r == 1) side = 0;
  });
  TraceList outerOffsets = nullptr, islandOffsets = nullptr;
  int status = ST_OK;
  if (traceIsClosed(outer)) {
    // The offset side is relative to the direction of travel, so the contour is brought to a
    // common direction first. The second reversal also runs after a failed offset, because the
    // trace belongs to the caller.
    const bool flip = orientationOf(outer) == -1;
    if (flip) ringReverse(outer);
    status = offsetInto(side, distance, tol, &tol, outer, &outerOffsets);
    if (flip) ringReverse(outer);
  } else {
    Trace *loop = nullptr;
    status = thereAndBack(outer, &loop);
    // An open contour has no interior. The doubled path is offset on side 0, and this choice then
    // applies to the islands and the subtraction as well.
    side = 0;
    if (status == ST_OK) status = offsetInto(side, distance, tol, &tol, loop, &outerOffsets);
    ringFree(&loop);
  }
  bslistForEach<TraceListNode>(islands, [&](TraceListNode *n) {
    if (status != ST_OK || !n->trace) return;
    Trace *island = n->trace;
    if (traceIsClosed(island)) {
      // Islands are offset in the opposite direction to the outer contour, so that the same side
      // value points away from the island's interior where it points into the outer contour's.
      const bool flip = orientationOf(island) == 1;
      if (flip) ringReverse(island);
      status = offsetInto(side, distance, tol, &tol, island, &islandOffsets);
      if (flip) ringReverse(island);
    } else {
      Trace *loop = nullptr;
      status = thereAndBack(island, &loop);
      side = 0;
      if (status == ST_OK) status = offsetInto(side, distance, tol, &tol, loop, &islandOffsets);
      ringFree(&loop);
    }
  });
  bslistForEach<TraceListNode>(outerOffsets, [&](TraceListNode *n) {
    if (status == ST_OK && n->trace) status = TraceUncutSubtractIslands(side, limit, n->trace, islandOffsets, out);
  });
  traceFreeList(&outerOffsets);
  traceFreeList(&islandOffsets);
  return status;
}

// Handles all regions of this level before going down to their children. Each region's child
// traces act as its islands and are copied, so the nest keeps its own. Nodes without children are
// skipped, as recursion on a null list would return an error.
int TraceUncutFindRestLoops(int nearestIsland, double distance, const double *limit, BsList regions) {
  if (!regions) return STATUS_ERR(ST_NULL_REF);
  for (TraceNest *node : bslistRecords<TraceNest>(regions)) {
    if (!node->children || !node->trace) continue;
    TraceList islands = nullptr, loops = nullptr;
    int status = ST_OK;
    for (TraceNest *island : bslistRecords<TraceNest>(node->children))
      if (status == ST_OK && island->trace) status = traceListAppendCopy(island->trace, &islands);
    if (status == ST_OK) status = TraceUncutOffsetRegion(distance, limit, node->trace, islands, &loops);
    bslistForEach<TraceListNode>(loops, [&](TraceListNode *n) {
      // The trace is passed by address because the rest pass may take it over and leave null
      // behind. What it does not take is freed with the list below.
      if (status == ST_OK && n->trace) status = TraceUncutAddRestPass(nearestIsland, distance, &n->trace, node);
    });
    traceFreeList(&loops);
    traceFreeList(&islands);
    if (status != ST_OK) return status;
  }
  for (TraceNest *node : bslistRecords<TraceNest>(regions)) {
    if (!node->children) continue;
    const int status = TraceUncutFindRestLoops(nearestIsland, distance, limit, node->children);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// Turns a region boundary and the boundary of the covered area into closed loops for the tool
// centre. Both lists are consumed on every path, including errors. The leftover loops are cut into
// runs by origin, and each run is offset by `centreDistance` to the side its origin calls for,
// before the offsets are joined again.
int TraceUncutRestFromCoverage(double level, int side, double unused, double centreDistance, const double *limit,
                               TraceList *regions, TraceList *covered, TraceList *out) {
  (void)unused;
  auto freeInputs = [&]() {
    if (regions) traceFreeList(regions);
    if (covered) traceFreeList(covered);
  };
  if (!regions || !*regions) {
    freeInputs();
    return ST_OK;
  }
  if (!out) {
    freeInputs();
    return STATUS_ERR(ST_BAD_ARGS);
  }
  int status = ST_OK;
  if (covered && *covered) {
    // After the split the pieces of both lists go into one, so that chaining can follow the region
    // boundary and switch to the covered boundary where they cross.
    status = traceListSplitAtListIntersections(regions, covered);
    if (status != ST_OK) {
      freeInputs();
      return status;
    }
    bslistAppendList(*covered, regions);
    *covered = nullptr;
  }
  TraceList rest = nullptr;
  status = TraceUncutCleanLoops(side, 0, limit, regions, &rest);
  freeInputs();
  if (status != ST_OK) {
    traceFreeList(&rest);
    return status;
  }
  // One side flag per point: 0x01 region boundary, 0x02 covered boundary; besides it only the arc
  // flag stays, so that the split by kind sees the sides as such.
  bslistForEach<TraceListNode>(rest, [](TraceListNode *n) {
    RingNode *first = firstNode(n->trace);
    if (!first) return;
    RingNode *at = first;
    do {
      TracePoint *p = rec(at);
      const int s = tracePointGetSide(p);
      p->flags = (p->flags & TRACE_POINT_ARC) | (s == 2 ? TRACE_POINT_OPEN_EDGE : TRACE_POINT_WALL);
      at = at->next;
    } while (at != first);
  });
  const double tol = offsetTolerance(limit);
  TraceList made = nullptr;
  bslistForEach<TraceListNode>(rest, [&](TraceListNode *loop) {
    if (status != ST_OK) return;
    TraceList runs = nullptr, offsets = nullptr;
    int has1 = 0, has2 = 0;
    status = TAHScanSplitByKind(loop->trace, &runs, &has1, &has2);
    bslistForEach<TraceListNode>(runs, [&](TraceListNode *run) {
      // Only open runs have the two ends that this offset works from; closed ones are passed over.
      if (status != ST_OK || !run->trace || traceIsClosed(run->trace)) return;
      const bool boundary = run->motionType == 1;
      TraceList pieces = nullptr;
      // Runs on the region boundary are offset to `side` and runs on the covered boundary to the
      // other one. With side 1, a boundary run uses 1 and a covered run 0.
      status = openOffsetInto(boundary ? side : 1 - side, centreDistance, tol, limit, run->trace, &pieces);
      setFlags(boundary ? TRACE_POINT_WALL : TRACE_POINT_OPEN_EDGE, pieces);
      bslistAppendList(pieces, &offsets);
    });
    traceFreeList(&runs);
    // Neighbouring offsets can overlap where their runs met, so they are split at their crossings
    // and the cleaning step keeps the loops of the wanted orientation.
    if (status == ST_OK && offsets && bslistCount(offsets) > 1) status = traceListSplitAtIntersections(&offsets);
    if (status == ST_OK && offsets) status = TraceUncutCleanLoops(side, 1, limit, &offsets, &made);
    traceFreeList(&offsets);
  });
  traceFreeList(&rest);
  // The level is set last, on finished loops. Those made before a failure are also passed on, so
  // the caller owns the contents of *out whatever the status.
  bslistForEach<TraceListNode>(made, [&](TraceListNode *n) { traceSetZ(level, n->trace); });
  bslistAppendList(made, out);
  return status;
}

namespace {

// Cutting radius of the tool at the height of the trace's start above the level.
int radiusAtTrace(const MillTool *tool, const Trace *trace, double level, double *radius) {
  *radius = 0.0;
  // An empty trace leaves the radius at 0 and is no error. The height comes from the first point
  // alone, so the trace is taken to lie at one z.
  const RingNode *first = firstNode(trace);
  if (!first) return ST_OK;
  return MTOOLGetProfileAtHeight(tool, static_cast<const TracePoint *>(first->data)->z - level, radius);
}

// Offsets every loop of `centre` (there and back when open) on the side into *covered.
int coveredArea(int side, double distance, double tol, const double *limit, TraceList centre, TraceList *covered) {
  // An open centre path covers both of its sides, so it is doubled into a loop first. Its offset
  // then runs around the whole path.
  int status = ST_OK;
  bslistForEach<TraceListNode>(centre, [&](TraceListNode *n) {
    if (status != ST_OK || !n->trace) return;
    if (traceIsClosed(n->trace)) {
      status = offsetInto(side, distance, tol, limit, n->trace, covered);
    } else {
      Trace *loop = nullptr;
      status = thereAndBack(n->trace, &loop);
      if (status == ST_OK) status = offsetInto(side, distance, tol, limit, loop, covered);
      ringFree(&loop);
    }
  });
  return status;
}

// A trace of orientation 0 is left alone, since reversing it would not give it the wanted
// direction.
int makeOrientation(int wanted, Trace *t) {
  const int o = orientationOf(t);
  if (o != 0 && o != wanted) ringReverse(t);
  return ST_OK;
}

}  // namespace

// For each region, the larger tool's centre paths are an offset by its radius, and offsetting
// those back gives the area it covers. What lies between region and covered area becomes passes
// for `tool`. With a larger radius of 5, a corner that its circle cannot enter stays in the
// remainder. The nest is read through copies, and children are treated as regions with the same
// side.
int TraceUncutRemachineRegions(const MillTool *tool, double level, double allowance, int unused, int side,
                               double largerRadius, const double *limit, BsList regions, TraceList *out) {
  if (!regions) return STATUS_ERR(ST_NULL_REF);
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  const double tol = offsetTolerance(limit);
  for (TraceNest *node : bslistRecords<TraceNest>(regions)) {
    if (!node->trace) continue;
    double small = 0.0;
    int status = radiusAtTrace(tool, node->trace, level, &small);
    if (status != ST_OK) return status;
    Trace *copy = nullptr;
    if ((status = traceCopy(node->trace, &copy)) != ST_OK) return status;
    TraceList centre = nullptr, region = nullptr, covered = nullptr;
    status = offsetInto(side, largerRadius, tol, limit, copy, &centre);
    // The copy is flagged after it has been offset, so the marks identify the region boundary only
    // in the later split.
    traceSetPointFlags(TRACE_POINT_WALL, copy);
    // The copy joins `region` even if the offset failed, so that the cleanup below frees it. The
    // earlier status still takes precedence.
    const int appended = traceListAppendTrace(copy, &region);
    if (status == ST_OK) status = appended;
    // The extra 1e-6 pushes the covered edge just past the boundary wherever the larger tool
    // touches it. With radius 5 it lies at 5.000001 from the centre path, which gives real
    // crossings instead of two coincident edges.
    if (status == ST_OK) status = coveredArea(1 - side, largerRadius + kTiny, tol, limit, centre, &covered);
    traceFreeList(&centre);
    if (status != ST_OK) {
      traceFreeList(&region);
      traceFreeList(&covered);
      return status;
    }
    if (covered) {
      setFlags(TRACE_POINT_OPEN_EDGE, covered);
      // The covered loops run against the region boundary, so that chaining treats them as area
      // taken away.
      reverseAll(covered);
      // The centre line keeps the tool's radius plus the allowance from the edges: a radius of 2
      // and an allowance of 0.1 give 2.1. Both lists are consumed by this call and need no freeing
      // afterwards.
      status = TraceUncutRestFromCoverage(level, side, largerRadius, small + allowance, limit, &region, &covered, out);
    } else {
      traceFreeList(&region);
    }
    if (status == ST_OK && node->children)
      status = TraceUncutRemachineRegions(tool, level, allowance, unused, side, largerRadius, limit, node->children, out);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// Works on a region together with its islands, where TraceUncutRemachineRegions takes every
// contour for itself. With `boundary` clear, the region's own contour is left out and only the
// islands are followed.
int TraceUncutRemachinePasses(const MillTool *tool, double level, double allowance, int boundary,
                              double largerRadius, const double *limit, BsList regions, TraceList *out) {
  if (!regions) return STATUS_ERR(ST_NULL_REF);
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  const double tol = offsetTolerance(limit);
  for (TraceNest *node : bslistRecords<TraceNest>(regions)) {
    double small = 0.0;
    int status = node->trace ? radiusAtTrace(tool, node->trace, level, &small) : ST_OK;
    if (status != ST_OK) return status;
    TraceList centre = nullptr, region = nullptr, covered = nullptr;
    // Collects a contour in `region` and its centre path in `centre`. The outer contour gets
    // orientation 1 and islands -1, so side 1 leads into the area between them for both.
    auto addLoop = [&](const Trace *source, int orientation) {
      Trace *copy = nullptr;
      if (status != ST_OK || !source) return;
      if ((status = traceCopy(source, &copy)) != ST_OK) return;
      makeOrientation(orientation, copy);
      status = offsetInto(1, largerRadius, tol, limit, copy, &centre);
      const int appended = traceListAppendTrace(copy, &region);
      if (status == ST_OK) status = appended;
    };
    if (boundary) addLoop(node->trace, 1);
    for (TraceNest *island : bslistRecords<TraceNest>(node->children)) addLoop(island->trace, -1);
    // Centre paths around different contours can cross, so they are split and chained into
    // combined loops before the covered area is derived from them.
    if (status == ST_OK && bslistCount(centre) > 1) status = traceListSplitAtIntersections(&centre);
    if (status == ST_OK && centre) status = tracegraphChainList(kTiny, 0, &centre);
    if (status == ST_OK) status = coveredArea(0, largerRadius + kTiny, tol, limit, centre, &covered);
    if (status == ST_OK && bslistCount(region) > 1) status = traceListSplitAtIntersections(&region);
    if (status == ST_OK && region) status = tracegraphChainList(kTiny, 0, &region);
    traceFreeList(&centre);
    if (status != ST_OK) {
      traceFreeList(&region);
      traceFreeList(&covered);
      return status;
    }
    setFlags(TRACE_POINT_WALL, region);
    setFlags(TRACE_POINT_OPEN_EDGE, covered);
    reverseAll(covered);
    status = TraceUncutRestFromCoverage(level, 1, largerRadius, small + allowance, limit, &region, &covered, out);
    if (status != ST_OK) return status;
    // The children of an island are regions again, so the recursion skips one level of the nest.
    // It passes 1 for `boundary`, which means that only the outermost call can leave out region
    // contours.
    for (TraceNest *island : bslistRecords<TraceNest>(node->children)) {
      if (!island->children) continue;
      status = TraceUncutRemachinePasses(tool, level, allowance, 1, largerRadius, limit, island->children, out);
      if (status != ST_OK) return status;
    }
  }
  return ST_OK;
}

// ---- Rest detours

namespace {

// A failure that ends a walk: anything but success and an unreachable rest area.
bool isHardFailure(int status) { return status != ST_OK && status != ST_FAILURE; }

}  // namespace

// Shrinks the rest loop by `distance` until nothing remains, then splices the last loops into the
// pass. The intermediate loops are not inserted. ST_FAILURE means that the remainder was out of
// reach and the pass was left unchanged for it.
int TraceUncutAddDetour(double distance, double stepOver, Trace *rest, Trace *pass) {
  const double tol = machiningTolerance();
  if (tol < kTiny) return STATUS_ERR(ST_BAD_TOLERANCE);
  if (!rest || !pass || !rest->used || !pass->used) return STATUS_ERR(ST_NULL_REF);
  TraceList inner = nullptr;
  int status = ST_OK;
  if (pointCount(rest) > 1) status = offsetInto(1, distance, tol, &tol, rest, &inner);
  if (status != ST_OK) {
    traceFreeList(&inner);
    return status;
  }
  if (inner) {
    // Only the innermost remainders are spliced; an unreachable one does not stop the others.
    int result = ST_OK;
    bslistForEach<TraceListNode>(inner, [&](TraceListNode *n) {
      if (isHardFailure(result) || !n->trace) return;
      const int s = TraceUncutAddDetour(distance, stepOver, n->trace, pass);
      // A hard error replaces a remembered ST_FAILURE, but not the reverse. If the second of three
      // remainders is out of reach, the first and third are still spliced and the result is
      // ST_FAILURE.
      if (s != ST_OK && (result == ST_OK || isHardFailure(s))) result = s;
    });
    traceFreeList(&inner);
    return result;
  }
  // The larger of the two distances limits the connecting move. A distance of 3 and a step-over of
  // 4 allow up to 4.000001; the margin keeps rounding from rejecting a loop exactly one step away.
  const double reach = std::max(distance, stepOver) + kTiny;
  // A single point has no segments to measure between, so the closest point on the pass is
  // searched directly. The detour is then a move to the point and back.
  if (pointCount(rest) == 1) {
    const Point3 q = pos(rec(firstNode(rest)));
    Point3 closest{};
    double d = 0.0, t = 0.0;
    RingNode *startNode = nullptr;
    status = traceGetClosestPointXY(&q, pass, &closest, &d, &t, nullptr, nullptr, &startNode, nullptr);
    if (status != ST_OK) return status;
    if (!startNode || d > reach) return ST_FAILURE;
    return TraceUncutSpliceAt(t, startNode, &closest, nullptr, rest, pass);
  }
  double d = 0.0, ta = 0.0, tb = 0.0;
  Point3 pa{}, pb{};
  RingNode *aNode = nullptr, *bNode = nullptr;
  traceGetMinDistance(pass, rest, &d, &ta, &pa, nullptr, nullptr, &aNode, nullptr, &tb, &pb, nullptr, nullptr, &bNode,
                      nullptr);
  if (!aNode || !bNode || d > reach) return ST_FAILURE;
  // The place makes the detour enter the loop at its point nearest to the pass. It adds that point
  // to `rest`, so the rest loop is changed as well.
  TracePlace place{rest, bNode, pb, tb, 0};
  return TraceUncutSpliceAt(ta, aNode, &pa, &place, rest, pass);
}

// Splices the rest loops stored on each record into that record's own trace, then does the same
// for the children. The trace grows with every splice, so a later loop can connect to an earlier
// detour. Unreachable loops are skipped and not reported.
int TraceUncutAddDetours(double distance, double stepOver, BsList list) {
  for (TraceNest *record : bslistRecords<TraceNest>(list)) {
    if (record->trace && record->restLoops) {
      int status = ST_OK;
      bslistForEach<TraceListNode>(record->restLoops, [&](TraceListNode *n) {
        if (isHardFailure(status) || !n->trace) return;
        status = TraceUncutAddDetour(distance, stepOver, n->trace, record->trace);
      });
      if (isHardFailure(status)) return status;
    }
    if (record->children) {
      const int status = TraceUncutAddDetours(distance, stepOver, record->children);
      if (status != ST_OK) return status;
    }
  }
  return ST_OK;
}

// The records of a region's `subTree` hold the passes and rest loops that get the detours;
// `children` leads on to further regions.
int TraceUncutWalkRegionTree(double distance, double stepOver, BsList list) {
  for (TraceNest *record : bslistRecords<TraceNest>(list)) {
    int status = TraceUncutAddDetours(distance, stepOver, record->subTree);
    if (status == ST_OK && record->children) status = TraceUncutWalkRegionTree(distance, stepOver, record->children);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// Uses the rest lists attached to the passes instead of those stored on nest records. Only traces
// of motion type 101 receive detours.
int TraceUncutAddPassDetours(double distance, double stepOver, BsList groups) {
  for (TraceGroup *group : bslistRecords<TraceGroup>(groups)) {
    int status = ST_OK;
    bslistForEach<TraceListNode>(group->traces, [&](TraceListNode *n) {
      if (isHardFailure(status) || n->motionType != 101 || !n->trace) return;
      bslistForEach<TraceListNode>(TraceUncutGetRestPasses(n->trace), [&](TraceListNode *r) {
        if (isHardFailure(status) || r->motionType != TRACE_UNCUT_REST_PASS || !r->trace) return;
        status = TraceUncutAddDetour(distance, stepOver, r->trace, n->trace);
        // Clearing the motion type marks the rest pass as used, so a second run does not splice it
        // again. One that was out of reach keeps its mark.
        if (status == ST_OK) r->motionType = 0;
      });
    });
    if (isHardFailure(status)) return status;
  }
  return ST_OK;
}

// ---- Lead-ins, compensation and entry loops

namespace {

bool tooCloseToAny(double distance, const Trace *move, TraceList boundaries) {
  bool close = false;
  bslistForEach<TraceListNode>(boundaries, [&](TraceListNode *b) {
    if (!close && b->trace && TraceProfileIsTooClose(distance, move, b->trace)) close = true;
  });
  return close;
}

// The z component is dropped before the length is taken. A vector no longer than 1e-6 is left
// unscaled, which avoids dividing by almost zero.
void normalizeXY(Point3 *v) {
  v->z = 0.0;
  const double l = std::hypot(v->x, v->y);
  if (l > kTiny) {
    v->x /= l;
    v->y /= l;
  }
}

}  // namespace

// Adds a short sideways move that ends at the start of the tagged trace, if the last trace of a
// group carries the lead tag. The move goes to the head of the group. If both sides are too close
// to a boundary, the group stays without one.
int TraceUncutAddLeadIns(TraceList boundaries, BsList list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  for (TraceNest *record : bslistRecords<TraceNest>(list)) {
    for (TraceGroup *group : bslistRecords<TraceGroup>(record->groups)) {
      if (!group->traces) continue;
      // The list is circular, so the node before the head is the last one.
      TraceListNode *last = static_cast<TraceListNode *>(group->traces)->prev;
      if (!last->trace || last->trace->tag != TRACE_UNCUT_LEAD_TAG) continue;
      Point3 s{}, t{};
      traceGetEndFrame(0, last->trace, &s, &t);
      double nearest = 0.0;
      bool found = false;
      bslistForEach<TraceListNode>(boundaries, [&](TraceListNode *b) {
        double d = 1e10;
        if (b->trace && b->trace->used &&
            traceGetClosestPointXY(&s, b->trace, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr) == ST_OK &&
            (!found || d < nearest)) {
          nearest = d;
          found = true;
        }
      });
      // Half the distance to the nearest boundary keeps the start of the move away from it. With a
      // distance of 4 and a tangent of (1, 0), the start is tried at (0, 2) from the trace's start
      // and then at (0, -2).
      const double length = found ? nearest / 2.0 : 0.0;
      normalizeXY(&t);
      Point3 n{-t.y, t.x, 0.0};
      normalizeXY(&n);
      for (const double sign : {1.0, -1.0}) {
        const Point3 a{s.x + sign * length * n.x, s.y + sign * length * n.y, s.z};
        TraceList lead = nullptr;
        int status = traceListCreateLine(&a, &s, &lead, nullptr);
        if (status != ST_OK) return status;
        // The clearance test runs on a reversed copy, which starts at the trace and leads away
        // from it; the move that is inserted keeps its direction towards the trace.
        Trace *reversed = nullptr;
        if ((status = traceCopy(static_cast<TraceListNode *>(lead)->trace, &reversed)) != ST_OK) {
          traceFreeList(&lead);
          return status;
        }
        ringReverse(reversed);
        const bool close = tooCloseToAny(nearest, reversed, boundaries);
        ringFree(&reversed);
        if (close) {
          traceFreeList(&lead);
          continue;
        }
        auto *node = static_cast<TraceListNode *>(lead);
        node->motionType = 102;
        // The node now belongs to the group, so `lead` must not be freed after this line.
        bslistInsertHead(node, &group->traces);
        break;
      }
    }
  }
  return ST_OK;
}

// Marks the move of type 102 directly before a tagged trace, such as one inserted by
// TraceUncutAddLeadIns, which therefore has to run first. At most one move per group is marked. A
// side other than 0 or 1 leaves the compensation as it is.
int TraceUncutMarkCompensation(int side, BsList list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  for (TraceNest *record : bslistRecords<TraceNest>(list)) {
    for (TraceGroup *group : bslistRecords<TraceGroup>(record->groups)) {
      TraceListNode *previous = nullptr;
      bool done = false;
      bslistForEach<TraceListNode>(group->traces, [&](TraceListNode *n) {
        if (done || !n->trace) return;
        if (n->trace->tag == TRACE_UNCUT_LEAD_TAG && previous && previous->motionType == 102) {
          if (side == 0) previous->compensation = TRACE_UNCUT_COMP_LEFT;
          if (side == 1) previous->compensation = TRACE_UNCUT_COMP_RIGHT;
          done = true;
          return;
        }
        // Nodes without a trace return earlier and do not count, so the move and the tagged trace
        // are still neighbours when such a node lies between them.
        previous = n;
      });
    }
  }
  return ST_OK;
}

// Offsets the trace and returns the loop nearest to `point`, with a point inserted at the closest
// position. If the offset leaves no loop, the status is success and *out is not written, so the
// caller should set it to null beforehand.
int TraceUncutOffsetForEntry(double distance, const Point3 *point, const Trace *trace, Trace **out) {
  if (!out || !trace) return STATUS_ERR(ST_NULL_REF);
  if (!point) return STATUS_ERR(ST_BAD_ARGS);
  const double tol = machiningTolerance();
  if (tol < kTiny) return STATUS_ERR(ST_BAD_TOLERANCE);
  TraceList loops = nullptr;
  int status = offsetInto(1, distance, tol, &tol, trace, &loops);
  if (status != ST_OK) {
    traceFreeList(&loops);
    return status;
  }
  TraceListNode *best = nullptr;
  double bestDistance = 0.0, bestParam = 0.0;
  Point3 bestPoint{};
  RingNode *bestNode = nullptr;
  bslistForEach<TraceListNode>(loops, [&](TraceListNode *n) {
    if (!n->trace) return;
    Point3 c{};
    double d = 1e10, t = 0.0;
    RingNode *node = nullptr;
    if (traceGetClosestPointXY(point, n->trace, &c, &d, &t, nullptr, nullptr, &node, nullptr) != ST_OK || !node)
      return;
    if (!best || d < bestDistance) {
      best = n;
      bestDistance = d;
      bestParam = t;
      bestPoint = c;
      bestNode = node;
    }
  });
  if (best) {
    // The node and parameter found in the search are still valid here, since no loop has been
    // changed since then.
    TracePlace place{best->trace, bestNode, bestPoint, bestParam, 0};
    status = traceInsertPointAt(&place, best->trace);
    if (status == ST_OK) {
      *out = best->trace;
      // Taking the trace out of its node keeps the list cleanup from freeing the loop that was
      // just handed to the caller.
      best->trace = nullptr;
    }
  }
  traceFreeList(&loops);
  return status;
}
