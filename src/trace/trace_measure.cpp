/*
 * Measures traces and lists of traces, removes their degenerate parts and derives new values from
 * them. A trace is a ring of point records whose arc flags decide how the records group: two
 * records make a line, three an arc, four a circle. Most functions walk these groups with
 * traceNextSegment from a null cursor, which means the first point, and add up segLength or hand
 * the points to the cvArc routines; some fast paths read the records directly and must group them
 * in the same way. The list functions walk a ring of list nodes that own their traces, so dropping
 * a node also frees its trace. Functions that return a status leave it to the caller to check it
 * before using the outputs, while the setters accept a null or empty trace and do nothing.
 */
#include "trace/trace_measure.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/bslist.h"
#include "core/cv.h"
#include "core/cvArc.h"
#include "core/pln.h"
#include "core/status.h"
#include "trace/TraceUncut.h"
#include "trace/trace_arc.h"
#include "trace/trace_join.h"
#include "trace/trace_transform.h"

namespace {

// Lengths up to this count as zero. It equals the gap within which a trace counts as closed, so a
// step that closes a trace is also a zero-length step here.
constexpr double kZero = 1e-14;

inline Point3 pos(const TracePoint *p) { return {p->x, p->y, p->z}; }
inline TracePoint *rec(const RingNode *node) { return static_cast<TracePoint *>(node->data); }
// trace->used points to the first node, and the ring makes first->prev the last one. Both helpers
// need a trace that is not empty, so callers test trace->used or the point count beforehand.
inline RingNode *firstNode(const Trace *trace) { return static_cast<RingNode *>(trace->used); }
inline RingNode *lastNode(const Trace *trace) { return firstNode(trace)->prev; }

inline Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double norm(const Point3 &a) { return std::sqrt(dot(a, a)); }
inline Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Point3 scaled(const Point3 &a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dist(const TracePoint *a, const TracePoint *b) { return norm(sub(pos(b), pos(a))); }
inline double dist2D(const TracePoint *a, const TracePoint *b) { return std::hypot(b->x - a->x, b->y - a->y); }

inline bool isCurved(int kind) { return kind == TRACE_SEG_ARC || kind == TRACE_SEG_CIRCLE; }
// The cvArc routines take the same three points for both curved kinds; this flag makes them an arc
// (1) or a circle (0).
inline int arcFlag(int kind) { return kind == TRACE_SEG_ARC ? 1 : 0; }

int countPoints(const Trace *trace) { return trace ? ringCount(trace) : 0; }

// std::fmin and std::fmax, inline where the answer is plain: the library decides only between
// zeros of either sign and NaNs.
inline double minOf(double x, double y) {
  if (x < y) return x;
  if (y < x || std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y)) return y;
  return std::fmin(x, y);
}
inline double maxOf(double x, double y) {
  if (x > y) return x;
  if (y > x || std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y)) return y;
  return std::fmax(x, y);
}

// Box of one segment; a failing arc box falls back to the box of its three points.
void growBySegment(const TraceSegment &seg, BBox *box) {
  // The segment gets its own box first and joins *box at the end, so a failed arc box can be
  // replaced without having touched what was gathered before.
  BBox part;
  bsInitBox(&part);
  const Point3 a = pos(seg.p0);
  switch (seg.kind) {
    case TRACE_SEG_POINT:
      cvBoxOfSegment(&a, &a, &part);
      break;
    case TRACE_SEG_LINE: {
      const Point3 b = pos(seg.p1);
      cvBoxOfSegment(&a, &b, &part);
      break;
    }
    default: {
      const Point3 b = pos(seg.p1), c = pos(seg.p2);
      if (cvArcBox3P(arcFlag(seg.kind), &a, &b, &c, &part) != ST_OK || !bsIsBoxSet(&part)) {
        BBox tail;
        cvBoxOfSegment(&a, &b, &part);
        cvBoxOfSegment(&b, &c, &tail);
        bsUnionBoxes(&part, &tail, &part);
      }
      break;
    }
  }
  bsUnionBoxes(box, &part, box);
}

// The node must already be off its list, since its neighbours are not relinked here. The trace
// goes first because the node holds the pointer to it.
void freeListNode(TraceListNode *node) {
  ringFree(&node->trace);
  std::free(node);
}

// Puts the kept nodes back ahead of the untouched rest of the list.
void restoreList(TraceList kept, TraceList *list) {
  if (!kept) return;
  // The rest is hung behind the kept nodes, which restores the original order. With nothing kept,
  // *list is already right and stays as it is.
  bslistAppendList(*list, &kept);
  *list = kept;
}

// Pops every node, keeps those `keep` accepts (1) on a new list in order, frees those it drops
// (0). A failure (< 0) leaves the kept nodes and the rest on the list, so nothing is lost.
template <typename Keep>
int filterList(TraceList *list, Keep keep) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  TraceList kept = nullptr;
  while (*list) {
    void *raw = nullptr;
    bslistPopHead(list, &raw);
    auto *node = static_cast<TraceListNode *>(raw);
    const int verdict = keep(node);
    if (verdict < 0) {
      // The failing node was popped, so it goes back to the head of the rest before the kept nodes
      // are put in front. For A B C with a failure at B, the list is A B C again, or B C if A was
      // dropped.
      bslistInsertHead(node, list);
      restoreList(kept, list);
      return verdict;
    }
    if (verdict == 0)
      freeListNode(node);
    else
      bslistAppend(node, &kept);
  }
  *list = kept;
  return ST_OK;
}

// Tangent of a segment at parameter 0 (atEnd false) or 1.
void segmentTangent(const TraceSegment &seg, bool atEnd, Point3 *tangent) {
  // A point segment leaves *tangent untouched, so the caller must preset it. For a line both ends
  // share one direction and atEnd has no effect.
  if (seg.kind == TRACE_SEG_LINE) {
    const Point3 d = sub(pos(seg.p1), pos(seg.p0));
    const double len = norm(d);
    *tangent = len > kZero ? scaled(d, 1.0 / len) : Point3{0, 0, 0};
  } else if (isCurved(seg.kind)) {
    const Point3 a = pos(seg.p0), b = pos(seg.p1), c = pos(seg.p2);
    Point3 point;
    cvArcEvaluate3P(arcFlag(seg.kind), &a, &b, &c, atEnd ? 1.0 : 0.0, &point, tangent);
  }
}

double segLength(const TraceSegment &seg) {
  double len = 0.0;
  traceSegmentLength(&seg, &len);
  return len;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Boxes

namespace {

// The box of the lines from `first` on to `last` (first != last) or to the first arc of the
// way, when none of their points has a NaN or a negative zero: the plain compares then agree with
// minOf and maxOf, as values tie only with the same bits. The node it stops at (`last` or the
// start of the arc), null otherwise, *box then not to be used. The sum of the coordinates tells a
// NaN (also an overflow, which the other way takes as well).
RingNode *plainBoxOfLines(RingNode *first, RingNode *last, BBox *box) {
  constexpr uint64_t kNegativeZero = uint64_t(1) << 63;
  // Negative zero equals zero in a compare, so its bits are tested instead. The non-short-circuit
  // | keeps the test free of branches inside the loop.
  auto negativeZero = [](const TracePoint *p) {
    return (std::bit_cast<uint64_t>(p->x) == kNegativeZero) | (std::bit_cast<uint64_t>(p->y) == kNegativeZero) |
           (std::bit_cast<uint64_t>(p->z) == kNegativeZero);
  };
  const TracePoint *a = rec(first);
  double minX = a->x, minY = a->y, minZ = a->z, maxX = a->x, maxY = a->y, maxZ = a->z;
  double check = (a->x + a->y) + a->z;
  bool negative = negativeZero(a);
  RingNode *n = first;
  while (n != last) {
    const TracePoint *b = rec(n->next);
    // Stopping before the flagged record leaves n on the arc's start point. That point is already
    // in the box, and the caller can resume the segment walk from n without splitting the arc.
    if (b->flags & TRACE_POINT_ARC) break;
    n = n->next;
    minX = b->x < minX ? b->x : minX;
    minY = b->y < minY ? b->y : minY;
    minZ = b->z < minZ ? b->z : minZ;
    maxX = b->x > maxX ? b->x : maxX;
    maxY = b->y > maxY ? b->y : maxY;
    maxZ = b->z > maxZ ? b->z : maxZ;
    check += (b->x + b->y) + b->z;
    negative |= negativeZero(b);
  }
  if (!std::isfinite(check) || negative) return nullptr;
  *box = {minX, minY, minZ, maxX, maxY, maxZ};
  return n;
}

}  // namespace

int traceGetBBox(const Trace *trace, BBox *box) {
  if (!trace || !box) return ST_OK;
  bsInitBox(box);
  if (!trace->used) return ST_OK;   // an empty trace has an empty box
  RingNode *const first = firstNode(trace), *const last = first->prev;
  // The fast pass returns one of three results: the last node when the whole trace was plain
  // lines, the start of the first arc with the box filled up to there, or null when the box must
  // be built from the first point.
  RingNode *from = first != last ? plainBoxOfLines(first, last, box) : nullptr;
  if (from == last) return ST_OK;
  if (!from) {
    const Point3 start = pos(rec(first));
    cvBoxOfSegment(&start, &start, box);
    from = first;
  }
  // In a one-point ring the first node is also the last, so the loop below would never run. The
  // segment walk handles this case instead.
  if (first == last) {
    RingNode *cursor = nullptr;
    TraceSegment seg{};
    while (traceNextSegment(trace, &cursor, &seg)) growBySegment(seg, box);
    return ST_OK;
  }
  // The segments as traceNextSegment gives them; a line grows the box as growBySegment would,
  // read from the records directly.
  for (RingNode *n = from; n != last;) {
    RingNode *next = n->next;
    const TracePoint *a = rec(n), *b = rec(next);
    // The flag sits on the segment's second record: unflagged means a line from a to b, flagged
    // means that b is an inner point of an arc or circle.
    if (!(b->flags & TRACE_POINT_ARC)) {
      box->minX = minOf(box->minX, minOf(a->x, b->x));
      box->minY = minOf(box->minY, minOf(a->y, b->y));
      box->minZ = minOf(box->minZ, minOf(a->z, b->z));
      box->maxX = maxOf(box->maxX, maxOf(a->x, b->x));
      box->maxY = maxOf(box->maxY, maxOf(a->y, b->y));
      box->maxZ = maxOf(box->maxZ, maxOf(a->z, b->z));
      n = next;
      continue;
    }
    // The cursor enters at the arc's start and comes back at its end node, so the loop skips the
    // inner points. When no full segment is left, the walk ends with the box gathered so far.
    RingNode *cursor = n;
    TraceSegment seg{};
    if (!traceNextSegment(trace, &cursor, &seg)) break;
    growBySegment(seg, box);
    n = cursor;
  }
  return ST_OK;
}

int traceListGetBBox(TraceList list, BBox *box) {
  if (!list || !box) return STATUS_ERR(ST_NULL_REF);
  bsInitBox(box);
  auto *first = static_cast<TraceListNode *>(list);
  const TraceListNode *node = first;
  do {
    // Null and empty traces are skipped so that their unset boxes do not enter the union. When no
    // trace has points, *box stays as bsInitBox left it.
    if (node->trace && node->trace->used) {
      BBox one;
      traceGetBBox(node->trace, &one);
      bsUnionBoxes(box, &one, box);
    }
    node = node->next;
  } while (node != first);
  return ST_OK;
}

void traceGetBBoxTransformed(const PlaneFrame *frame, const Trace *trace, BBox *box) {
  if (!box) return;
  bsInitBox(box);
  if (!trace) return;
  Trace *local = nullptr;
  if (frame) {
    // With a frame the work is done on a local trace, because traceTransform changes its argument
    // in place. Arcs become chords first, so the result is then the box of the chords and not of
    // the exact curves. A failure on the way returns with the box still unset.
    if (traceHasArcs(trace)) {
      double tol = 0.0;
      if (bsGetTolerance(7, &tol) != ST_OK || tol < 1e-6) return;
      if (traceLinearize(tol, trace, &local) != ST_OK) return;
    } else if (traceCopy(trace, &local) != ST_OK) {
      return;
    }
    traceTransform(0, frame, local);
    trace = local;
  }
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg)) growBySegment(seg, box);
  if (local) ringFree(&local);
}

// ---------------------------------------------------------------------------------------------
// Degenerate traces and zero-length segments

int traceIsDegenerate(const Trace *trace) {
  // Null, empty and one-point traces count as degenerate, and so does a trace whose length cannot
  // be measured.
  if (countPoints(trace) <= 1) return 1;
  double len = 0.0;
  if (traceGetLength(trace, &len) != ST_OK) return 1;
  return bsEqual(len, 0.0) ? 1 : 0;
}

int traceListRemoveDegenerate(TraceList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  if (!*list) return ST_OK;
  // The length sums segment lengths that are never negative, so a first segment that is a line
  // longer than kZero decides; other traces take the full test.
  auto degenerate = [](const Trace *trace) {
    if (trace && trace->used) {
      const RingNode *first = firstNode(trace), *second = first->next;
      if (second != first && (rec(second)->flags & TRACE_POINT_ARC) == 0 && dist(rec(first), rec(second)) > kZero)
        return false;
    }
    return traceIsDegenerate(trace) != 0;
  };
  // Once around the list in order, up to the node that was last; a dropped node is unlinked
  // before the walk goes on.
  auto *node = static_cast<TraceListNode *>(*list);
  // The end is fixed by node and not by the list head, because the head changes when the first
  // node is dropped. If the last node itself is dropped, atLast was read before it was freed and
  // still ends the loop.
  const TraceListNode *const last = node->prev;
  for (;;) {
    TraceListNode *next = node->next;
    const bool atLast = node == last;
    if (degenerate(node->trace)) {
      bslistUnlink(node, list);
      freeListNode(node);
    }
    if (atLast) break;
    node = next;
  }
  return ST_OK;
}

// Keeps traces strictly longer than the limit. With a limit of 5, a trace of length 5 is dropped
// and one of 5.1 stays. Null traces and those that cannot be measured are dropped too.
int traceListRemoveShorterThan(double length, TraceList *list) {
  return filterList(list, [length](TraceListNode *node) {
    double len = 0.0;
    if (!node->trace || traceGetLength(node->trace, &len) != ST_OK) return 0;
    return len > length ? 1 : 0;
  });
}

int traceListRemoveZeroSegments(TraceList *list) {
  return filterList(list, [](TraceListNode *node) {
    if (!node->trace) return 0;
    // A trace that collapses to one point is freed by this call and comes back null, so its node
    // is dropped below. An error goes out through filterList, which puts the nodes back.
    const int status = traceRemoveZeroSegments(&node->trace);
    if (status != ST_OK) return status;
    return node->trace ? 1 : 0;
  });
}

int traceListSeparateDegenerate(TraceList *list, TraceList *degenerate) {
  if (!list || !degenerate) return STATUS_ERR(ST_BAD_ARGS);
  if (!*list) return ST_OK;
  // Walk once around the list; a node that moves is unlinked before the walk goes on.
  auto *node = static_cast<TraceListNode *>(*list);
  // The count is taken before the walk because moved nodes leave the ring, so the head is no
  // reliable end mark. Nothing is freed: short and null traces change owner to *degenerate, and
  // both lists keep their order.
  int n = bslistCount(*list);
  for (int i = 0; i < n; ++i) {
    TraceListNode *next = node->next;
    double len = 0.0;
    const bool shortTrace = !node->trace || traceGetLength(node->trace, &len) != ST_OK || len <= kZero;
    if (shortTrace) {
      int status = bslistUnlink(node, list);
      if (status == ST_OK) status = bslistAppend(node, degenerate);
      if (status != ST_OK) return status;
    }
    node = next;
  }
  return ST_OK;
}

// Removes the node after the given one, not the given one itself, so a caller can keep its node
// and drop several followers in a row. Since the ring wraps, passing the last node removes the
// first point.
int traceRemoveNode(RingNode *node, Trace **trace) {
  if (!node || !trace || !*trace) return STATUS_ERR(ST_NULL_REF);
  RingNode *victim = node->next;
  int status = ringUnlink(victim, &(*trace)->used);
  if (status != ST_OK) return status;
  ringFreeNode(&victim);
  return ST_OK;
}

int traceRemoveZeroSegments(Trace **trace) {
  if (!trace || !*trace) return STATUS_ERR(ST_NULL_REF);
  Trace *t = *trace;
  // The segments as traceNextSegment reads them, straight from the records. A zero-length
  // segment loses the records after its start, and the walk goes on from that start, so that a
  // run of coincident points collapses to its first.
  RingNode *const first = t->used ? firstNode(t) : nullptr;
  auto arcPoint = [](const RingNode *n) { return (rec(n)->flags & TRACE_POINT_ARC) != 0; };
  // first->prev is read again on each turn because the last record may itself be dropped. The
  // first record never is, as just the records after a segment's start go. For points A A A B, two
  // drops at the first A leave A B.
  for (RingNode *start = first; start && start != first->prev;) {
    RingNode *const n = start->next;
    int drop = 0;
    RingNode *end = n;
    if (!arcPoint(n)) {
      drop = dist(rec(start), rec(n)) <= kZero ? 1 : 0;
    } else {
      if (n == first->prev) break;   // a dangling arc at the end is no segment
      RingNode *const m = n->next;
      TraceSegment seg{};
      seg.p0 = rec(start);
      seg.p1 = rec(n);
      seg.p2 = rec(m);
      // One flagged record followed by a plain one is an arc ending at m. Two flagged records in a
      // row are a circle, which ends one record later and needs that record to exist.
      if (!arcPoint(m)) {
        seg.kind = TRACE_SEG_ARC;
        end = m;
        drop = bsEqual(segLength(seg), 0.0) ? 2 : 0;
      } else {
        if (m == first->prev) break;
        end = m->next;
        seg.kind = TRACE_SEG_CIRCLE;
        seg.p3 = rec(end);
        drop = bsEqual(segLength(seg), 0.0) ? 3 : 0;
      }
    }
    if (!drop) {
      start = end;
      continue;
    }
    // The start stays and its followers go: one for a line, two for an arc, three for a circle.
    // Since start is not advanced, the next turn measures the step from it to the record that has
    // moved up.
    for (int i = 0; i < drop; ++i) {
      const int status = traceRemoveNode(start, trace);
      if (status != ST_OK) return status;
    }
  }
  // One record left is no trace any more, so the whole ring is freed; callers must expect *trace
  // to be null after success. A trace that was empty from the beginning is left alone.
  if (t->used && firstNode(t)->next == firstNode(t)) ringFree(trace);
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Values on every point

namespace {
// Visits each record once, starting at the first. The next pointer is read after fn has run, so fn
// may change the record but must not unlink or free its node.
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
}  // namespace

int traceAddZ(double dz, Trace *trace) {
  forEachPoint(trace, [dz](TracePoint *p) { p->z += dz; });
  return ST_OK;
}

int traceSetZ(double z, Trace *trace) {
  forEachPoint(trace, [z](TracePoint *p) { p->z = z; });
  return ST_OK;
}

int traceSetPointFlags(int32_t flags, Trace *trace) {
  forEachPoint(trace, [flags](TracePoint *p) {
    // The arc flag comes from the record, not from the argument. Setting or clearing it would
    // regroup the points and turn lines into arcs or arcs into lines.
    p->flags = (flags & ~int32_t(TRACE_POINT_ARC)) | (p->flags & TRACE_POINT_ARC);
  });
  return ST_OK;
}

// Through a float in memory: g++ 12's SLP vectorizer drops adjacent double->float->double
// round trips as if they were no-ops.
namespace {
double roundedToSingle(double v) {
  volatile float f = static_cast<float>(v);
  return f;
}
}  // namespace

// Rounds each coordinate to the nearest single-precision value, so 0.1 becomes about 0.1000000015.
// Identical coordinates round alike, so a trace closed by an exact copy of its first point stays
// closed.
int traceRoundToSingle(Trace *trace) {
  forEachPoint(trace, [](TracePoint *p) {
    p->x = roundedToSingle(p->x);
    p->y = roundedToSingle(p->y);
    p->z = roundedToSingle(p->z);
  });
  return ST_OK;
}

int traceListRoundToSingle(TraceList list) {
  if (!list) return ST_OK;
  auto *first = static_cast<TraceListNode *>(list);
  TraceListNode *node = first;
  do {
    traceRoundToSingle(node->trace);
    node = node->next;
  } while (node != first);
  return ST_OK;
}

int tracePointGetSide(const TracePoint *point) {
  if (!point) return 1;
  // The piece-start flag is tested first and wins: a point with both flags is on side 1. Side 2
  // needs the open-edge flag alone.
  if (point->flags & TRACE_POINT_PIECE_START) return 1;
  if (point->flags & TRACE_POINT_OPEN_EDGE) return 2;
  return 1;
}

int traceHasArcs(const Trace *trace) {
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg))
    if (isCurved(seg.kind)) return 1;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Lengths

int traceGetLength(const Trace *trace, double *length) {
  if (!trace || !length) return STATUS_ERR(ST_NULL_REF);
  double sum = 0.0;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg)) sum += segLength(seg);
  *length = sum;
  return ST_OK;
}

// Lines are measured in XY, while arcs and circles keep the length segLength gives. A line from
// (0,0,0) to (3,4,12) counts 5 here and 13 in traceGetLength.
int traceGetLength2D(const Trace *trace, double *length) {
  if (!trace || !length) return STATUS_ERR(ST_NULL_REF);
  double sum = 0.0;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg))
    sum += seg.kind == TRACE_SEG_LINE ? dist2D(seg.p0, seg.p1) : segLength(seg);
  *length = sum;
  return ST_OK;
}

int traceGetLengthBetween(const Trace *trace, RingNode *from, RingNode *to, double *length) {
  if (!trace || !length) return STATUS_ERR(ST_NULL_REF);
  double sum = 0.0;
  RingNode *cursor = from;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg)) {
    sum += segLength(seg);
    // The test comes after the segment is added and compares end nodes. A null `to`, or one that
    // is an inner point of an arc, therefore lets the walk run to the end of the trace.
    if (to && seg.endNode == to) break;
  }
  *length = sum;
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Frames and points along the trace

namespace {

// traceGetEndFrame by the segment walk; kept out of line so that the straight ends take no
// stack frame.
[[gnu::noinline]] int endFrameByWalk(int type, const Trace *trace, Point3 *point, Point3 *tangent) {
  *point = {0, 0, 0};
  *tangent = {0, 0, 0};
  if (!trace->used) return ST_OK;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  switch (type) {
    case 0:
      *point = pos(rec(firstNode(trace)));
      while (traceNextSegment(trace, &cursor, &seg)) {
        // Segments shorter than kZero have no usable direction, so the walk passes over them. The
        // point still comes from the very end of the trace; if no segment is long enough, the
        // tangent stays zero.
        if (segLength(seg) >= kZero) {
          segmentTangent(seg, false, tangent);
          break;
        }
      }
      break;
    case 1:
      *point = pos(rec(lastNode(trace)));
      while (tracePrevSegment(trace, &cursor, &seg)) {
        if (segLength(seg) >= kZero) {
          segmentTangent(seg, true, tangent);
          break;
        }
      }
      break;
    case 2: {
      const Point3 start = pos(rec(firstNode(trace)));
      RingNode *node = nullptr;
      traceGetMidPointBetween(trace, firstNode(trace), &start, lastNode(trace), &node, point, tangent);
      break;
    }
    default:
      break;
  }
  return ST_OK;
}

}  // namespace

// Type 0 gives the start, type 1 the end and type 2 the middle by length; other types give zeros.
// At both ends the tangent follows the trace's own direction, so at the start it points into the
// trace and at the end out of it.
int traceGetEndFrame(int type, const Trace *trace, Point3 *point, Point3 *tangent) {
  if (!trace || !point || !tangent) return ST_OK;
  // An end that is a straight step of at least kZero: the walk would stop at that step, so the
  // tangent comes from its two points.
  if ((type == 0 || type == 1) && trace->used) {
    const RingNode *first = firstNode(trace);
    const RingNode *from = type == 0 ? first : first->prev->prev;
    const RingNode *to = from->next;
    // A one-point ring gives from == to and goes to the walk. For the start the second record's
    // flag tells an arc, for the end the last but one, since the inner point of a closing arc sits
    // there.
    if (from != to && (rec(type == 0 ? to : from)->flags & TRACE_POINT_ARC) == 0) {
      const Point3 d = sub(pos(rec(to)), pos(rec(from)));
      const double len = norm(d);
      if (len >= kZero) {
        *point = pos(rec(type == 0 ? from : to));
        *tangent = len > kZero ? scaled(d, 1.0 / len) : Point3{0, 0, 0};
        return ST_OK;
      }
    }
  }
  return endFrameByWalk(type, trace, point, tangent);
}

// Uses the first segment from the node that has a direction, skipping zero-length lines. The
// parameter matters for curves alone. When no such segment follows, the tangent is zero and
// *normal is not written.
int traceGetFrameAtNode(double param, RingNode *node, const Trace *trace, Point3 *tangent, Point3 *normal) {
  if (!trace || !tangent) return ST_OK;
  *tangent = {0, 0, 0};
  RingNode *cursor = node;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg)) {
    if (seg.kind == TRACE_SEG_LINE) {
      const Point3 d = sub(pos(seg.p1), pos(seg.p0));
      const double len = norm(d);
      if (len <= kZero) continue;
      *tangent = scaled(d, 1.0 / len);
      // The tangent turned a quarter clockwise in XY: (1,0,0) gives (0,-1,0). With a rising
      // tangent the normal is shorter than 1, for example (0.6,0,0.8) gives (0,-0.6,0).
      if (normal) *normal = {tangent->y, -tangent->x, 0.0};
      return ST_OK;
    }
    if (isCurved(seg.kind)) {
      const Point3 a = pos(seg.p0), b = pos(seg.p1), c = pos(seg.p2);
      Point3 point, n{0, 0, 0};
      cvArcEvaluate3PNormal(arcFlag(seg.kind), &a, &b, &c, param, &point, tangent, normal ? normal : &n);
      return ST_OK;
    }
  }
  return ST_OK;
}

// Takes the middle by point count, not by length; traceGetMidPointBetween halves the length. With
// 4 points it uses the step from the second to the third, and moves on to later steps while they
// have no length. If none has, ST_OK returns and *point is not written.
int traceGetMiddlePoint(const Trace *trace, Point3 *point) {
  if (!trace || !trace->used || !point) return STATUS_ERR(ST_BAD_ARGS);
  const int n = ringCount(trace);
  RingNode *first = firstNode(trace);
  RingNode *node = first;
  for (int i = 0; i < n; ++i, node = node->next) {
    if (i < n / 2) continue;
    RingNode *prev = node->prev;
    const TracePoint *p = rec(prev), *q = rec(node);
    if (dist(p, q) <= kZero) continue;
    // A flagged q is the inner point of an arc that starts at p. If p is flagged instead, the step
    // is the second half of an arc that starts one record earlier. Either way the point lies on
    // the curve.
    if (q->flags & TRACE_POINT_ARC) return traceArcPointsGetMidPoint(p, q, rec(node->next), point);
    if (p->flags & TRACE_POINT_ARC) return traceArcPointsGetMidPoint(rec(prev->prev), p, q, point);
    *point = {(p->x + q->x) * 0.5, (p->y + q->y) * 0.5, (p->z + q->z) * 0.5};
    return ST_OK;
  }
  return ST_OK;
}

int traceGetMidPointBetween(const Trace *trace, RingNode *from, const Point3 *fromPoint, RingNode *to,
                            RingNode **outNode, Point3 *point, Point3 *tangent) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  double total = 0.0;
  int status = traceGetLengthBetween(trace, from, to, &total);
  if (status != ST_OK) return status;
  // Without length there is nothing to halve, so the point falls back to the given start point,
  // then to the start node, then to the first point. fromPoint is used just here; the normal case
  // measures from the node.
  if (total == 0.0) {
    if (point) {
      if (fromPoint) *point = *fromPoint;
      else if (from) *point = pos(rec(from));
      else if (trace->used) *point = pos(rec(firstNode(trace)));
    }
    if (tangent) *tangent = {0, 0, 0};
    if (outNode) *outNode = from;
    return ST_OK;
  }
  const double half = total * 0.5;
  double walked = 0.0;
  RingNode *cursor = from;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg)) {
    const double len = segLength(seg);
    // The first segment that reaches half the total holds the middle. For lengths 3 and 5 the half
    // is 4: the first reaches 3, and the point lies 1 into the second.
    if (walked + len >= half) {
      Point3 pt{0, 0, 0}, tan{0, 0, 0};
      if (isCurved(seg.kind)) {
        const Point3 a = pos(seg.p0), b = pos(seg.p1), c = pos(seg.p2);
        // The arc routine wants a fraction from 0 to 1 and not a length, so the remaining way is
        // divided by the arc's length. The line branch below steps along a unit direction and uses
        // the length itself.
        cvArcEvaluate3P(arcFlag(seg.kind), &a, &b, &c, len > 0.0 ? (half - walked) / len : 0.0, &pt, &tan);
      } else {
        const Point3 a = pos(seg.p0);
        Point3 d = sub(pos(seg.p1), a);
        if (len > kZero) d = scaled(d, 1.0 / len);
        const double s = half - walked;
        pt = {a.x + s * d.x, a.y + s * d.y, a.z + s * d.z};
        tan = d;
      }
      if (point) *point = pt;
      if (tangent) *tangent = tan;
      if (outNode) *outNode = seg.startNode;
      return ST_OK;
    }
    walked += len;
    if (to && seg.endNode == to) break;
  }
  return ST_OK;
}

// Steps along straight chords between records, without regard to arc flags. A null *node starts at
// the first point; otherwise the walk resumes from *point on the segment after *node, so repeated
// calls march along the trace. On a line of length 10, steps of 4 give 4, 8 and 10, and the fourth
// call returns 0.
int traceWalkDistance(const Trace *trace, double distance, RingNode **node, TracePoint *point) {
  if (!trace || !trace->used || !node || !point) return 0;
  RingNode *last = lastNode(trace);
  RingNode *at = *node ? *node : firstNode(trace);
  Point3 here = *node ? Point3{point->x, point->y, point->z} : pos(rec(at));
  double walked = 0.0, chord = 0.0;
  while (at != last) {
    const Point3 to = pos(rec(at->next));
    const Point3 d = sub(to, here);
    chord = norm(d);
    if (chord + walked >= distance) {
      const double s = distance - walked;
      const Point3 u = chord > 0.0 ? scaled(d, 1.0 / chord) : Point3{0, 0, 0};
      point->x = here.x + s * u.x;
      point->y = here.y + s * u.y;
      point->z = here.z + s * u.z;
      *node = at;
      return 1;
    }
    walked += chord;
    here = to;
    at = at->next;
  }
  // No distance was left ahead, so the walk already stood at the end and reports 0. A walk that
  // ran out part way falls through, is set to the last point and returns 1.
  if (walked == 0.0 && chord == 0.0) return 0;
  *node = last;
  point->x = here.x;
  point->y = here.y;
  point->z = here.z;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Planes and shape

int traceGetPlaneNormal(double tolerance, const Trace *trace, int *planar, Point3 *normal) {
  if (!trace || !planar || !normal) return STATUS_ERR(ST_BAD_ARGS);
  *planar = 0;
  const int n = ringCount(trace);
  if (n < 2) return STATUS_ERR(ST_DEGENERATE);
  RingNode *first = firstNode(trace);
  // Two points fix a plane just when exactly one of z or y is constant and the other two
  // coordinates differ: (0,0,5) to (3,4,5) gives (0,0,1). Other directions return ST_COLLINEAR.
  if (n == 2) {
    const TracePoint *a = rec(first), *b = rec(first->next);
    const Point3 d = sub(pos(b), pos(a));
    if (norm(d) <= kZero) return STATUS_ERR(ST_COLLINEAR);
    const bool sameX = bsEqual(a->x, b->x), sameY = bsEqual(a->y, b->y), sameZ = bsEqual(a->z, b->z);
    if (sameZ && !sameX && !sameY) {
      *normal = {0, 0, 1};
    } else if (sameY && !sameX && !sameZ) {
      *normal = {0, 1, 0};
    } else {
      return STATUS_ERR(ST_COLLINEAR);
    }
    *planar = 1;
    return ST_OK;
  }
  const Point3 f = pos(rec(first));
  RingNode *sNode = first->next;
  while (sNode != first && norm(sub(pos(rec(sNode)), f)) <= kZero) sNode = sNode->next;
  if (sNode == first) return STATUS_ERR(ST_DEGENERATE);
  const Point3 s = pos(rec(sNode));
  const Point3 u1 = scaled(sub(s, f), 1.0 / norm(sub(s, f)));
  Point3 plane{0, 0, 0};
  bool found = false;
  // The normal comes from the first point q that is off the line from f through s. Its sign
  // follows the turn there: (0,0), (1,0), (1,1) in XY gives +Z.
  for (RingNode *q = sNode->next; q != first; q = q->next) {
    const Point3 d = sub(pos(rec(q)), s);
    const double len = norm(d);
    if (len <= kZero) continue;
    const Point3 m = cross(u1, scaled(d, 1.0 / len));
    const double ml = norm(m);
    if (ml >= kZero) {
      plane = scaled(m, 1.0 / ml);
      found = true;
      break;
    }
  }
  if (!found) return STATUS_ERR(ST_DEGENERATE);
  for (RingNode *q = sNode->next; q != first; q = q->next) {
    const Point3 d = sub(pos(rec(q)), s);
    const double len = norm(d);
    if (len <= kZero) continue;
    const Point3 m = cross(u1, scaled(d, 1.0 / len));
    const double ml = norm(m);
    if (ml <= kZero) continue;
    // Compares directions by cosine and ignores the sign, since a turn the other way flips the
    // cross product. A tolerance of 1e-6 allows about 0.08 degrees. Returning ST_OK with *planar
    // still 0 means measured and not flat, which traceGetCommonPlane tells apart from an error.
    if (std::fabs(1.0 - std::fabs(dot(plane, m) / ml)) > tolerance) return ST_OK;
  }
  *normal = plane;
  *planar = 1;
  return ST_OK;
}

namespace {

// 1 when every point of `trace` lies within `tolerance` of the plane through `origin`.
bool pointsOnPlane(const Trace *trace, const Point3 &origin, const Point3 &normal, double tolerance) {
  bool on = true;
  // The cast only satisfies forEachPoint, which hands out writable records; the lambda just reads
  // them. An empty trace passes.
  forEachPoint(const_cast<Trace *>(trace), [&](TracePoint *p) {
    const Point3 q = pos(p);
    double d = 0.0;
    plnPointDistance(&origin, &normal, &q, &d);
    if (d > tolerance) on = false;
  });
  return on;
}

}  // namespace

int traceGetCommonPlane(double tolerance, const Trace *a, const Trace *b, int *flag, Point3 *normal) {
  if (!a || !b || !flag || !normal) return STATUS_ERR(ST_BAD_ARGS);
  *flag = 0;
  int planarA = 0, planarB = 0;
  Point3 na{0, 0, 0}, nb{0, 0, 0};
  const int statusA = traceGetPlaneNormal(tolerance, a, &planarA, &na);
  const int statusB = traceGetPlaneNormal(tolerance, b, &planarB, &nb);
  // A trace that was measured and found to bend out of every plane shares no plane.
  if ((statusA == ST_OK && !planarA) || (statusB == ST_OK && !planarB)) return ST_OK;
  if (planarA && planarB) {
    if (std::fabs(std::fabs(dot(na, nb)) - 1.0) <= tolerance) {
      *normal = na;
      *flag = 1;
    }
    return ST_OK;
  }
  if (planarA || planarB) {
    const Trace *flat = planarA ? a : b;
    const Trace *other = planarA ? b : a;
    const Point3 n = planarA ? na : nb;
    // The trace without a plane must be a point or a single step here. Its middle has to lie in
    // the flat trace's plane within kZero, and its points within the tolerance.
    if (countPoints(other) > 2 || !flat->used) return ST_OK;
    const Point3 origin = pos(rec(firstNode(flat)));
    Point3 mid, tangent;
    traceGetEndFrame(2, other, &mid, &tangent);
    double d = 0.0;
    plnPointDistance(&origin, &n, &mid, &d);
    if (d > kZero || !pointsOnPlane(other, origin, n, tolerance)) return ST_OK;
    *normal = n;
    *flag = 1;
    return ST_OK;
  }
  // Neither has a plane of its own (points or straight lines).
  if (!a->used || !b->used) return ST_OK;
  const Point3 a0 = pos(rec(firstNode(a))), a1 = pos(rec(lastNode(a)));
  const Point3 b0 = pos(rec(firstNode(b))), b1 = pos(rec(lastNode(b)));
  Point3 n{0, 0, 0};
  // The first triangle has no area when a0 lies on the line of b, so the other end of a is tried.
  // With a from (0,0,0) to (1,0,0) and b from (0,0,0) to (0,1,0), a0 equals b0 and a1 gives the XY
  // plane.
  if (!TraceUncutTriangleNormal(&a0, &b0, &b1, &n) && !TraceUncutTriangleNormal(&a1, &b0, &b1, &n)) return ST_OK;
  // Skew lines span no plane: every point of both must lie in the one found.
  if (!pointsOnPlane(a, b0, n, tolerance) || !pointsOnPlane(b, b0, n, tolerance)) return ST_OK;
  *normal = n;
  *flag = 1;
  return ST_OK;
}

int traceIsStraight(double tolerance, const Trace *trace, int *flag) {
  if (!trace || !flag) return STATUS_ERR(ST_BAD_ARGS);
  *flag = 0;
  const int n = ringCount(trace);
  if (n < 2) return STATUS_ERR(ST_DEGENERATE);
  double len = 0.0;
  traceGetLength(trace, &len);
  // A trace shorter than the tolerance would pass as straight whatever its shape, so it is refused
  // first. After that two points are straight without a test.
  if (len < tolerance) return STATUS_ERR(ST_DEGENERATE);
  if (n == 2) {
    *flag = 1;
    return ST_OK;
  }
  const Point3 a = pos(rec(firstNode(trace))), b = pos(rec(lastNode(trace)));
  bool straight = true;
  // Measures each record against the line from the first to the last point. Inner points of arcs
  // are records too, so an arc fails once one of them lies off by more than the tolerance.
  forEachPoint(const_cast<Trace *>(trace), [&](TracePoint *p) {
    if (!straight) return;
    const Point3 q = pos(p);
    Point3 foot;
    double t = 0.0, d = 0.0;
    cvProjectOnLine(&q, &a, &b, &foot, &t, &d);
    if (d > tolerance) straight = false;
  });
  *flag = straight ? 1 : 0;
  return ST_OK;
}

// Takes the records alone, so an arc bulging beyond its points is not covered, unlike in
// traceGetBBox. Null outputs are skipped, and std::fmin and std::fmax pass over a NaN coordinate
// when the other value is a number.
int traceGetExtremes(const Trace *trace, double *minX, double *maxX, double *minY, double *maxY, double *minZ,
                     double *maxZ) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  BBox box;
  bsInitBox(&box);
  forEachPoint(const_cast<Trace *>(trace), [&box](TracePoint *p) {
    box.minX = std::fmin(box.minX, p->x);
    box.maxX = std::fmax(box.maxX, p->x);
    box.minY = std::fmin(box.minY, p->y);
    box.maxY = std::fmax(box.maxY, p->y);
    box.minZ = std::fmin(box.minZ, p->z);
    box.maxZ = std::fmax(box.maxZ, p->z);
  });
  if (minX) *minX = box.minX;
  if (maxX) *maxX = box.maxX;
  if (minY) *minY = box.minY;
  if (maxY) *maxY = box.maxY;
  if (minZ) *minZ = box.minZ;
  if (maxZ) *maxZ = box.maxZ;
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Derived traces and values

namespace {

// Appends a copy of `templ` placed at `at`.
int appendAt(Trace *out, const TracePoint *templ, const Point3 &at) {
  TracePoint p = *templ;
  p.x = at.x;
  p.y = at.y;
  p.z = at.z;
  return ringAppend(out, &p);
}

// The resampled points of the chord polygon `src` (no arcs) with `inner` points at `spacing`.
int resampleChords(const Trace *src, int inner, double spacing, Trace *out) {
  RingNode *first = firstNode(src);
  RingNode *last = lastNode(src);
  int status = ringAppend(out, rec(first));
  if (status != ST_OK) return status;
  if (first != last) {
    // New points take their other record fields from the second record, while the two ends keep
    // their own. As the source has no arcs, no arc flag is copied along.
    const TracePoint *templ = rec(first->next);
    RingNode *at = first;       // the chord runs from `here` to the point of at->next
    Point3 here = pos(rec(first));
    double acc = 0.0;
    int placed = 0;
    while (placed < inner && at != last) {
      const Point3 to = pos(rec(at->next));
      const Point3 d = sub(to, here);
      const double c = norm(d);
      if (c <= kZero) {
        here = to;
        at = at->next;
        continue;
      }
      // A target this close to a corner is put on the corner itself. Otherwise a sliver of chord
      // would remain and the next point would start from it.
      if (std::fabs(acc + c - spacing) <= 1e-6) {
        if ((status = appendAt(out, templ, to)) != ST_OK) return status;
        ++placed;
        acc = 0.0;
        here = to;
        at = at->next;
      } else if (acc + c > spacing) {
        const double s = spacing - acc;
        here = {here.x + d.x * (s / c), here.y + d.y * (s / c), here.z + d.z * (s / c)};
        if ((status = appendAt(out, templ, here)) != ST_OK) return status;
        ++placed;
        acc = 0.0;
      } else {
        // The corner is passed without being written, so the result cuts corners that fall between
        // two spacings. acc carries the way already covered into the next chord.
        acc += c;
        here = to;
        at = at->next;
      }
    }
    status = ringAppend(out, rec(last));
  }
  return status;
}

}  // namespace

int traceResample(const Trace *trace, const double *step, const int *count, Trace **out) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  if (!out || (!step && !count)) return STATUS_ERR(ST_BAD_ARGS);
  // Written as a negated compare so that a NaN step is refused along with zero and negative ones.
  // When both step and count are given, both are checked and the step is used.
  if ((step && !(*step > kZero)) || (count && *count < 0)) return STATUS_ERR(ST_BAD_ARGS);

  Trace *chords = nullptr;
  const Trace *src = trace;
  int status = ST_OK;
  if (traceHasArcs(trace)) {
    double tol = 0.0;
    if ((status = bsGetTolerance(7, &tol)) != ST_OK) return status;
    if ((status = traceLinearize(tol, trace, &chords)) != ST_OK) return status;
    src = chords;
  }
  double total = 0.0;
  traceGetLength(src, &total);

  int inner = 0;
  double spacing = 0.0;
  if (step) {
    // The spacing is stretched or shrunk to fit evenly and is never above the step. A length of 10
    // with step 3 gives k = 3 and spacing 2.5, so the points lie at 0, 2.5, 5, 7.5 and 10. A count
    // of 4 gives the same points.
    const double k = total < *step ? 0.0 : std::floor(total / *step);
    if (k > double(TRACE_RESAMPLE_MAX_POINTS)) status = STATUS_ERR(ST_BAD_ARGS);
    inner = int(k);
    spacing = total / (k + 1.0);
  } else if (*count > 1) {
    if (*count - 1 > TRACE_RESAMPLE_MAX_POINTS) status = STATUS_ERR(ST_BAD_ARGS);
    inner = *count - 1;
    spacing = total / *count;
  }
  if (total <= kZero) inner = 0;

  Trace *result = nullptr;
  if (status == ST_OK) status = ringCreate(int(sizeof(TracePoint)), &result);
  if (status == ST_OK && src->used) status = resampleChords(src, inner, spacing, result);
  // Errors since the chords were made are held in status instead of being returned at once, so
  // that the chords are freed on each of those paths. *out is written on success alone.
  if (chords) ringFree(&chords);
  if (status != ST_OK) {
    if (result) ringFree(&result);
    return status;
  }
  *out = result;
  return ST_OK;
}

int traceRampZ(double zStart, double zEnd, Trace *trace) {
  double total = 0.0;
  const int status = traceGetLength2D(trace, &total);
  if (status != ST_OK) return status;
  // Without XY extent there is no distance to ramp along.
  if (total <= kZero) return STATUS_ERR(ST_DEGENERATE);
  RingNode *first = firstNode(trace);
  RingNode *last = lastNode(trace);
  rec(first)->z = zStart;
  double walked = 0.0;
  for (RingNode *node = first->next; node != first; node = node->next) {
    TracePoint *p = rec(node);
    walked += dist2D(rec(node->prev), p);
    // The last point gets zEnd itself, free of rounding. For (0,0), (3,0), (3,1) ramped from 0 to
    // 8, the total is 4 and the middle point gets 8 * 3/4 = 6. Old heights do not matter, as the
    // distances are taken in XY.
    p->z = node == last ? zEnd : zStart + (zEnd - zStart) * (walked / total);
  }
  return ST_OK;
}

int traceGetArea(const Trace *trace, double *area) {
  if (area) *area = 0.0;
  if (!trace || !area || !traceIsClosedXY(trace)) return STATUS_ERR(ST_BAD_ARGS);
  double sum = 0.0;
  // Each line adds the signed trapezoid between itself and the Y axis, and each curve its own term
  // to the same sum. For the square (0,0), (2,0), (2,2), (0,2) the right side adds 2 * 2 = 4 and
  // the others 0. The sign depends on the direction of travel and is dropped at the end.
  const int status = traceWalkRecordSegments(
      trace, [&sum](const TracePoint *p0, const TracePoint *p1) { sum += (p1->y - p0->y) * (p0->x + p1->x) * 0.5; },
      [&sum](int kind, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2) {
        const Point3 a = pos(p0), b = pos(p1), c = pos(p2);
        return traceArcAreaTerm(kind, &a, &b, &c, &sum);
      });
  if (status != ST_OK) return status;
  *area = std::fabs(sum);
  return ST_OK;
}

int traceGetCentroid(const Trace *trace, Point3 *point) {
  if (!trace || !trace->used || !point) return STATUS_ERR(ST_BAD_ARGS);
  RingNode *first = firstNode(trace);
  if (first->next == first) {
    *point = pos(rec(first));
    return ST_OK;
  }
  if (traceIsClosedXY(trace)) {
    // Triangles are spanned from the first point rather than the origin, which keeps the products
    // small for a trace far from the origin.
    const Point3 r = pos(rec(first));
    double cx = 0.0, cy = 0.0, twiceArea = 0.0;
    RingNode *cursor = nullptr;
    TraceSegment seg{};
    while (traceNextSegment(trace, &cursor, &seg)) {
      if (seg.kind == TRACE_SEG_LINE) {
        const TracePoint *p = seg.p0, *q = seg.p1;
        // h is twice the signed area of the triangle r, p, q, and the corner sum is three times
        // its centroid, hence the division by 3 * twiceArea. For (0,0), (3,0), (0,3) h is 9, cx is
        // 27 and x becomes 27 / 27 = 1.
        const double h = (p->x - r.x) * (q->y - r.y) - (p->y - r.y) * (q->x - r.x);
        cx += (p->x + r.x + q->x) * h;
        cy += (p->y + r.y + q->y) * h;
        twiceArea += h;
      } else if (isCurved(seg.kind)) {
        const Point3 a = pos(seg.p0), b = pos(seg.p1), c = pos(seg.p2);
        const int status = traceArcCentroidTerm(seg.kind, &a, &b, &c, &r, &twiceArea, &cx, &cy);
        if (status != ST_OK) return status;
      }
    }
    // The sign of the area cancels in the quotient, so both directions of travel give the same
    // point. The centroid is an XY value with z set to 0.
    if (std::fabs(twiceArea) > kZero) {
      *point = {cx / (3.0 * twiceArea), cy / (3.0 * twiceArea), 0.0};
      return ST_OK;
    }
    // A closed trace without area (a line there and back) has no area centroid.
  }
  Point3 tangent;
  // Open traces and closed ones without area take the middle by length, which keeps its z. The
  // tangent is needed for the call and then discarded.
  return traceGetEndFrame(2, trace, point, &tangent);
}
