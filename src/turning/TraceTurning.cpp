// Turning profiles: the part profile cut back to the first quadrant and closed along the axes,
// the stock profile and the stock region, the limit of the cut, the direction test, the clearance
// level and the gouge test.

#include "turning/TraceTurning.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/array.h"
#include "core/bslist.h"
#include "core/status.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "trace/trace_arc.h"
#include "trace/trace_distance.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"
#include "turning/TPath.h"

namespace {

TracePoint *rec(RingNode *node) { return static_cast<TracePoint *>(node->data); }
RingNode *firstNode(const Trace *t) { return t ? static_cast<RingNode *>(t->used) : nullptr; }

bool endsOf(const Trace *t, Point3 *start, Point3 *end) {
  // The ring is circular, so the last point is the one before the first.
  RingNode *first = firstNode(t);
  if (!first) return false;
  const TracePoint *s = rec(first), *e = rec(first->prev);
  if (start) *start = {s->x, s->y, s->z};
  if (end) *end = {e->x, e->y, e->z};
  return true;
}

Point3 midPoint(const Trace *t) {
  Point3 p{}, tangent{};
  // The status is dropped. If the call writes nothing the point stays at the origin, which
  // inFirstQuadrant rejects.
  traceGetEndFrame(2, t, &p, &tangent);
  return p;
}

// Points on an axis do not count as inside, so a piece that runs along an axis is dropped by the
// callers that filter with this test.
bool inFirstQuadrant(const Point3 &p) { return p.x > 1e-14 && p.y > 1e-14; }

// Takes the trace of a node and frees the node.
Trace *takeTrace(TraceListNode *node) {
  Trace *t = node->trace;
  node->trace = nullptr;
  std::free(node);
  return t;
}

int newTrace(Trace **out) { return ringCreate(int(sizeof(TracePoint)), out); }

int addPoint(Trace *t, double x, double y, double z, bool front) {
  // The record starts zeroed, so its flags are 0 and the added point is a plain one, not an arc
  // point.
  TracePoint p{};
  p.x = x;
  p.y = y;
  p.z = z;
  return front ? ringPrepend(t, &p) : ringAppend(t, &p);
}

int countTraces(TraceList list) {
  int n = 0;
  if (!list) return 0;
  auto *head = static_cast<TraceListNode *>(list);
  TraceListNode *node = head;
  do {
    // Nodes without a trace are left out, which is how this count differs from bslistCount.
    if (node->trace) ++n;
    node = node->next;
  } while (node != head);
  return n;
}

// The first node that holds a trace, or null.
TraceListNode *firstWithTrace(TraceList list) {
  if (!list) return nullptr;
  auto *head = static_cast<TraceListNode *>(list);
  TraceListNode *node = head;
  do {
    if (node->trace) return node;
    node = node->next;
  } while (node != head);
  return nullptr;
}

// Takes the one trace of the list out and frees the list. `error` when the list holds no trace
// or more than one (nothing is handed out then).
int takeSingleTrace(TraceList *list, int error, Trace **out) {
  *out = nullptr;
  if (countTraces(*list) != 1) {
    traceFreeList(list);
    return STATUS_ERR(error);
  }
  TraceListNode *node = firstWithTrace(*list);
  *out = node->trace;
  // Clearing the pointer keeps the trace alive when the list is freed on the next line; the caller
  // owns it from here.
  node->trace = nullptr;
  traceFreeList(list);
  return ST_OK;
}

int readTolerance(int index, double *value) {
  *value = 0.0;
  bsGetTolerance(index, value);
  // Written as a negation so that a NaN is rejected too. Since the value was set to 0 first, a
  // lookup that sets nothing also fails here.
  if (!(*value >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  return ST_OK;
}

int createIntersections(ElemArray **array) {
  return arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, array);
}

// Splits the trace at the places of the array (all of it when none) and keeps the pieces whose
// middle passes the test; they are appended to *kept.
template <typename Keep>
int keepPieces(const ElemArray *array, const Trace *trace, Keep keep, TraceList *kept) {
  // The middle of a piece is what the callers test, since its ends lie on the cutting lines and
  // would say nothing about the side. The input trace still belongs to the caller afterwards.
  TraceList pieces = nullptr;
  int status = traceSplitAtIntersections(array, const_cast<Trace *>(trace), &pieces);
  if (status != ST_OK) {
    traceFreeList(&pieces);
    return status;
  }
  // A popped node either moves to the kept list or is freed, so the pieces list is empty when the
  // loop ends.
  for (TraceListNode *node; (node = bslistPop<TraceListNode>(&pieces)) != nullptr;) {
    if (node->trace && keep(node->trace))
      bslistAppend(node, kept);
    else
      traceFreeListNode(&node);
  }
  return ST_OK;
}

// Shoelace orientation of the polygon of the trace's points (closed implicitly).
int pointOrientation(const Trace *t) {
  RingNode *first = firstNode(t);
  if (!first) return 0;
  double sum = 0.0;
  RingNode *n = first;
  do {
    const TracePoint *a = rec(n), *b = rec(n->next);
    // The sum is twice the signed area. For (0,0), (2,0), (2,1) the terms are 0, 2 and 0, so the
    // result is 1, counterclockwise. Arcs enter through their stored points, as if these were
    // joined by chords.
    sum += a->x * b->y - b->x * a->y;
    n = n->next;
  } while (n != first);
  if (std::fabs(sum) < 1e-12) return 0;
  return sum > 0.0 ? 1 : -1;
}

// Splits, cleans, chains and takes the largest closed trace of the list (which it consumes).
int largestLoop(double chainTolerance, TraceList *list, Trace **out) {
  int status = ST_OK;
  // A lone trace is not split. On a failure the list is freed here, so a caller must not use it
  // again whatever the result.
  if (*list && bslistCount(*list) > 1) status = traceListSplitAtIntersections(list);
  if (status == ST_OK) status = traceListRemoveDegenerate(list);
  if (status == ST_OK) status = tracegraphChainList(chainTolerance, 1, list);
  if (status != ST_OK) {
    traceFreeList(list);
    return status;
  }
  if (!*list) return STATUS_ERR(ST_FAILURE);
  return traceListTakeLargest(list, out);
}

}  // namespace

int TraceTurningPreparePart(Trace **profile) {
  if (!profile || !*profile) return STATUS_ERR(ST_NULL_REF);
  Trace *part = *profile;
  BBox box;
  bsInitBox(&box);
  traceGetBBox(part, &box);
  if (!bsIsBoxSet(&box)) return STATUS_ERR(TURN_ERR_BAD_PART_REGION);

  Trace *axis = nullptr;
  int status = newTrace(&axis);
  // The three points form an L along the positive axes, twice as long as the part reaches. A part
  // up to x 50 and y 20 gets (0, 40), (0, 0), (100, 0), so a crossing at its outermost point does
  // not fall on the end of a line.
  if (status == ST_OK) status = addPoint(axis, 0.0, 2.0 * box.maxY, 0.0, false);
  if (status == ST_OK) status = addPoint(axis, 0.0, 0.0, 0.0, false);
  if (status == ST_OK) status = addPoint(axis, 2.0 * box.maxX, 0.0, 0.0, false);
  ElemArray *crossings = nullptr;
  if (status == ST_OK) status = createIntersections(&crossings);
  if (status == ST_OK) status = traceIntersect(part, axis, crossings);
  if (status != ST_OK) {
    arrayFree(crossings);
    ringFree(&axis);
    return status;
  }
  // Without a crossing the part lies wholly on one side of the L, so a single point decides. The
  // profile then stays as it is.
  if (arrayCountElem(crossings) == 0) {
    arrayFree(crossings);
    ringFree(&axis);
    if (!inFirstQuadrant(midPoint(part))) return STATUS_ERR(TURN_ERR_BAD_PART_REGION);
    return ST_OK;
  }
  TraceList kept = nullptr;
  status = keepPieces(crossings, part, [](const Trace *t) { return inFirstQuadrant(midPoint(t)); }, &kept);
  arrayFree(crossings);
  ringFree(&axis);
  if (status != ST_OK) {
    traceFreeList(&kept);
    return status;
  }
  // Exactly one piece may remain. None, or several from a part that crosses an axis repeatedly, is
  // an error, and the caller's profile is untouched because it is replaced further down.
  if (bslistCount(kept) != 1) {
    traceFreeList(&kept);
    return STATUS_ERR(TURN_ERR_BAD_PART_REGION);
  }
  Trace *piece = takeTrace(bslistPop<TraceListNode>(&kept));
  ringFree(profile);
  *profile = piece;
  return ST_OK;
}

int TraceTurningCloseProfile(Trace *profile) {
  if (!profile) return STATUS_ERR(ST_NULL_REF);
  Point3 s{}, e{};
  // The profile is extended in place, so its ends are read before anything is appended.
  if (!endsOf(profile, &s, &e)) return STATUS_ERR(ST_BAD_ARGS);
  if (traceIsClosed(profile)) return ST_OK;
  auto zero = [](double v) { return std::fabs(v) <= 1e-14; };
  bool throughOrigin = false;
  // Ends on different axes need the origin as a corner. A profile from (0, 20) to (50, 0) gets (0,
  // 0) appended and is then closed back to (0, 20). Ends on the same axis are joined straight
  // along it, and other positions are refused.
  if ((zero(s.x) && zero(e.y)) || (zero(s.y) && zero(e.x)))
    throughOrigin = true;
  else if (!(zero(s.x) && zero(e.x)) && !(zero(s.y) && zero(e.y)))
    return STATUS_ERR(ST_BAD_ARGS);
  // An end already at the origin needs no extra corner point.
  if (throughOrigin && !(zero(e.x) && zero(e.y)) && !(zero(s.x) && zero(s.y))) {
    const int status = addPoint(profile, 0.0, 0.0, 0.0, false);
    if (status != ST_OK) return status;
  }
  // DBL_MAX as the limit accepts a gap of whatever size, since the tests above have already
  // settled that the closing line runs along an axis.
  traceCloseWithin(DBL_MAX, profile);
  if (!traceIsClosed(profile)) {
    // Ends that meet in XY but differ in z: repeat the first point exactly.
    const TracePoint first = *rec(firstNode(profile));
    TracePoint p = first;
    // The first point may be an arc point. Its copy must not be one, as it merely ends the closing
    // segment.
    p.flags = 0;
    const int status = ringAppend(profile, &p);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

int TraceTurningTrimProfile(TraceList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!*list) return ST_OK;
  BBox box;
  bsInitBox(&box);
  int status = traceListGetBBox(*list, &box);
  if (status != ST_OK) return status;
  // The two lines from the origin reach ten times the longer side of the box, so a list 50 by 20
  // in size is cut with lines of length 500.
  const double d = 10.0 * std::max(box.maxX - box.minX, box.maxY - box.minY);
  const Point3 origin{0.0, 0.0, 0.0}, alongX{d, 0.0, 0.0}, alongY{0.0, d, 0.0};
  TraceList lineX = nullptr, lineY = nullptr;
  status = traceListCreateLine(&origin, &alongX, &lineX, nullptr);
  if (status == ST_OK) status = traceListCreateLine(&origin, &alongY, &lineY, nullptr);
  ElemArray *crossings = nullptr;
  if (status == ST_OK) status = createIntersections(&crossings);
  // The input stays whole until every trace is done, so that a failure can hand it back.
  TraceList result = nullptr;
  if (status == ST_OK) {
    auto *head = static_cast<TraceListNode *>(*list);
    TraceListNode *node = head;
    do {
      if (node->trace) {
        // The array holds the crossings of one trace at a time. Leftovers from the trace before
        // would split this one in the wrong places.
        arrayClearElem(crossings);
        // The crossings with both lines are gathered in the same array first, so the trace is
        // split once and a piece does not have to be cut again for the second axis.
        status = traceIntersect(node->trace, static_cast<TraceListNode *>(lineX)->trace, crossings);
        if (status == ST_OK)
          status = traceIntersect(node->trace, static_cast<TraceListNode *>(lineY)->trace, crossings);
        if (status == ST_OK)
          status = keepPieces(crossings, node->trace, [](const Trace *t) { return inFirstQuadrant(midPoint(t)); },
                              &result);
      }
      node = node->next;
    } while (status == ST_OK && node != head);
  }
  arrayFree(crossings);
  traceFreeList(&lineX);
  traceFreeList(&lineY);
  if (status != ST_OK) {
    traceFreeList(&result);
    return status;
  }
  // When nothing lies in the quadrant, the list becomes null and the status is still ST_OK, so
  // callers have to test for an empty list.
  traceFreeList(list);
  *list = result;
  return ST_OK;
}

int TraceTurningCreateProfile(const Trace *curve, Trace **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!curve) return STATUS_ERR(ST_BAD_ARGS);
  TraceList list = nullptr;
  // Trimming replaces the list it is given, so it works on a copy and the caller's curve is left
  // alone.
  int status = traceListAppendCopy(curve, &list);
  if (status == ST_OK) status = TraceTurningTrimProfile(&list);
  if (status != ST_OK) {
    traceFreeList(&list);
    return status;
  }
  Trace *piece = nullptr;
  status = takeSingleTrace(&list, ST_FAILURE, &piece);
  if (status != ST_OK) return status;
  // A closed piece has no ends that could be led to the axes, so it is refused.
  if (traceIsClosed(piece)) {
    ringFree(&piece);
    return STATUS_ERR(ST_BAD_ARGS);
  }
  Point3 s{}, e{};
  endsOf(piece, &s, &e);
  auto zero = [](double v) { return std::fabs(v) <= 1e-14; };
  // The ends already lie on the two axes and the piece is handed out without extra points.
  if ((zero(s.x) && zero(e.y)) || (zero(s.y) && zero(e.x))) {
    *out = piece;
    return ST_OK;
  }
  // The end with the smaller x is led level to x = 0 and the other one straight down to y = 0. A
  // piece from (5, 20) to (50, 10) becomes (0, 20), (5, 20), ..., (50, 10), (50, 0). In the other
  // branch the roles of start and end swap, so the direction of the curve is kept.
  if (s.x < e.x) {
    status = addPoint(piece, 0.0, s.y, s.z, true);
    if (status == ST_OK) status = addPoint(piece, e.x, 0.0, e.z, false);
  } else {
    status = addPoint(piece, 0.0, e.y, e.z, false);
    if (status == ST_OK) status = addPoint(piece, s.x, 0.0, s.z, true);
  }
  if (status != ST_OK) {
    ringFree(&piece);
    return status;
  }
  *out = piece;
  return ST_OK;
}

int TraceTurningClipToBox(const BBox *box, Trace **profile) {
  if (!box || !profile || !*profile) return STATUS_ERR(ST_NULL_REF);
  Trace *part = *profile;
  BBox own;
  bsInitBox(&own);
  traceGetBBox(part, &own);
  int overlap = 0;
  bsBoxesOverlap(&own, box, &overlap);
  // A profile that does not overlap the box is left whole and reported as a success.
  if (!overlap) return ST_OK;

  const Point3 c0{box->minX, box->minY, 0.0}, c1{box->maxX, box->minY, 0.0}, c2{box->maxX, box->maxY, 0.0},
      c3{box->minX, box->maxY, 0.0};
  TraceList rectangle = nullptr;
  int status = traceListCreateQuad(&c0, &c1, &c2, &c3, &rectangle, nullptr);
  ElemArray *crossings = nullptr;
  if (status == ST_OK) status = createIntersections(&crossings);
  Trace *frame = rectangle ? static_cast<TraceListNode *>(rectangle)->trace : nullptr;
  if (status == ST_OK) status = traceIntersect(part, frame, crossings);
  if (status != ST_OK) {
    arrayFree(crossings);
    traceFreeList(&rectangle);
    return status;
  }
  // Without crossings the profile is wholly inside or wholly outside the box, so one point settles
  // it.
  if (arrayCountElem(crossings) == 0) {
    arrayFree(crossings);
    traceFreeList(&rectangle);
    const Point3 m = midPoint(part);
    int inside = 0;
    bsBoxContainsPointXY(&m, box, &inside);
    return inside ? ST_OK : STATUS_ERR(TURN_ERR_BAD_PART_REGION);
  }
  TraceList kept = nullptr;
  status = keepPieces(
      crossings, part,
      [&](const Trace *t) {
        const Point3 m = midPoint(t);
        int inside = 0;
        bsBoxContainsPointXY(&m, box, &inside);
        if (!inside) return false;
        // A piece whose middle lies within 1e-6 of the frame runs along the box edge and is
        // dropped, although the box test may count it as inside. Keeping it could leave more than
        // one piece after the join.
        double distance = 1e10;
        traceGetClosestPointXY(&m, frame, nullptr, &distance, nullptr, nullptr, nullptr, nullptr, nullptr);
        return distance > 1e-6;
      },
      &kept);
  arrayFree(crossings);
  traceFreeList(&rectangle);
  // Several pieces are acceptable as long as they join into one trace; the call below refuses
  // whatever is still in parts.
  if (status == ST_OK && bslistCount(kept) > 1) {
    double tol = 0.0;
    bsGetTolerance(7, &tol);
    status = traceListJoin(tol, &kept);
  }
  if (status != ST_OK) {
    traceFreeList(&kept);
    return status;
  }
  Trace *piece = nullptr;
  status = takeSingleTrace(&kept, TURN_ERR_BAD_PART_REGION, &piece);
  if (status != ST_OK) return status;
  // The old profile is released once its replacement is certain, so an error further up leaves the
  // caller's trace valid.
  ringFree(profile);
  *profile = piece;
  return ST_OK;
}

int TraceTurningCheckDirection(const Trace *profile, int *flag) {
  if (!profile || !flag) return STATUS_ERR(ST_NULL_REF);
  *flag = 0;
  // For a closed profile the sense of rotation decides: orientation 1 gives flag 0 and other
  // values give 1. The tolerance is needed for open profiles alone, so a missing one does not
  // matter here.
  if (traceIsClosed(profile)) {
    int orientation = 0;
    const int status = traceGetOrientation(profile, &orientation);
    if (status != ST_OK) return status;
    *flag = orientation == 1 ? 0 : 1;
    return ST_OK;
  }
  double tol = 0.0;
  int status = readTolerance(7, &tol);
  if (status != ST_OK) return status;
  Trace *chords = nullptr;
  const Trace *walk = profile;
  if (traceHasArcs(profile)) {
    if ((status = traceLinearize(tol, profile, &chords)) != ST_OK) return status;
    // The walk runs over the chord copy when there are arcs and over the profile itself otherwise.
    // The chords pointer stays null in the second case, so the free at the end cannot touch the
    // caller's trace.
    walk = chords;
  }
  bool found = false;
  double topY = -DBL_MAX;
  Point3 direction{};
  RingNode *first = firstNode(walk);
  if (first) {
    // The loop stops before the step from the last point to the first, because an open profile has
    // no segment there.
    for (RingNode *n = first; n->next != first; n = n->next) {
      const TracePoint *s = rec(n), *e = rec(n->next);
      // The difference is start minus end, so u points backwards along the segment.
      const double dx = s->x - e->x, dy = s->y - e->y, dz = s->z - e->z;
      const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (!(len > 1e-14)) continue;
      const Point3 u{dx / len, dy / len, dz / len};
      // As u points backwards, this skips a segment that runs exactly straight down.
      if (u.x == 0.0 && u.y == 1.0 && u.z == 0.0) continue;
      // The segment with the highest start point decides. The comparison is strict, so the first
      // one wins among equal heights.
      if (!found || s->y > topY) {
        found = true;
        topY = s->y;
        direction = u;
      }
    }
  }
  ringFree(&chords);
  // A segment from (10, 20) to (4, 20) has u.x = 1 and gives 0; one that runs towards +x gives 1.
  // When no segment qualified the flag keeps its 0.
  if (found) *flag = direction.x > 0.0 ? 0 : 1;
  return ST_OK;
}

int TraceTurningGetMinRadius(const Trace *trace, double *value) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  double least = DBL_MAX;
  RingNode *first = firstNode(trace);
  if (first) {
    RingNode *n = first;
    do {
      const double y = rec(n)->y;
      // Points exactly on the axis are passed over, otherwise the corners that close a profile
      // would make the result 0. If no other point exists the value stays DBL_MAX, which callers
      // have to expect. Only stored points are looked at, not the course of an arc between them.
      if (y != 0.0 && y < least) least = y;
      n = n->next;
    } while (n != first);
  }
  if (value) *value = least;
  return ST_OK;
}

int TraceTurningPrepareStock(const TurnCutParams *cut, TraceList stockList, Trace **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  // Having no stock is a valid case: the output is null and the status ST_OK.
  if (!stockList) return ST_OK;
  if (!cut) return STATUS_ERR(ST_NULL_REF);
  double tol = 0.0;
  int status = readTolerance(1, &tol);
  if (status != ST_OK) return status;

  TraceList loops = nullptr;
  status = traceListCopy(stockList, &loops);
  if (status == ST_OK) status = tracegraphExtractLoops(1e-6, &loops);
  // If the fine tolerance leaves two or more loops, a coarser pass is made over the result, so
  // that small gaps do not keep an outline in parts.
  if (status == ST_OK && bslistCount(loops) >= 2) status = tracegraphExtractLoops(1e-4, &loops);
  if (status != ST_OK) {
    traceFreeList(&loops);
    return status;
  }
  if (loops) {
    auto *head = static_cast<TraceListNode *>(loops);
    TraceListNode *node = head;
    do {
      int orientation = 0;
      // Loops that run clockwise are turned round, so the chaining later meets outlines of one
      // common sense.
      if (node->trace && traceGetOrientation(node->trace, &orientation) == ST_OK && orientation == -1)
        ringReverse(node->trace);
      node = node->next;
    } while (node != head);
  }
  BBox box;
  bsInitBox(&box);
  if (!loops || traceListGetBBox(loops, &box) != ST_OK || !bsIsBoxSet(&box)) {
    traceFreeList(&loops);
    return STATUS_ERR(ST_FAILURE);
  }
  // The box is shrunk by the tolerance so that its rectangle cuts through the outline instead of
  // lying on top of it. A top at y 20 with tolerance 0.01 moves to 19.99.
  const Point3 shrink{-tol, -tol, 0.0};
  bsExpandBox(&box, &shrink);
  // The lower side is put at y = 0 instead of at the box's own lower edge, so the rectangle
  // reaches down to the axis.
  const Point3 c0{box.minX, 0.0, 0.0}, c1{box.maxX, 0.0, 0.0}, c2{box.maxX, box.maxY, 0.0},
      c3{box.minX, box.maxY, 0.0};
  TraceList rectangle = nullptr;
  status = traceListCreateQuad(&c0, &c1, &c2, &c3, &rectangle, nullptr);
  if (status == ST_OK) {
    // The rectangle's nodes pass into loops here; from now on freeing loops releases them too.
    bslistAppendList(rectangle, &loops);
    status = traceListSplitAtIntersections(&loops);
  }
  if (status != ST_OK) {
    traceFreeList(&loops);
    return status;
  }
  BBox keepBox = box;
  // Sides of the rectangle lie exactly on the shrunk box. The extra 1e-6 keeps them inside the
  // test despite rounding, while the stock outline that sticks out by the tolerance is dropped.
  const Point3 grow{1e-6, 1e-6, 0.0};
  bsExpandBox(&keepBox, &grow);
  keepBox.minX = 0.0;
  keepBox.minY = 0.0;
  TraceList kept = nullptr;
  for (TraceListNode *node; (node = bslistPop<TraceListNode>(&loops)) != nullptr;) {
    Point3 m{};
    // A piece whose middle cannot be found keeps inside at 0 and is freed.
    int inside = 0;
    if (node->trace && traceGetMiddlePoint(node->trace, &m) == ST_OK) bsBoxContainsPoint(&m, &keepBox, &inside);
    if (inside)
      bslistAppend(node, &kept);
    else
      traceFreeListNode(&node);
  }
  status = traceListRemoveDegenerate(&kept);
  if (status == ST_OK) status = tracegraphChainList(tol, 1, &kept);
  if (status != ST_OK) {
    traceFreeList(&kept);
    return status;
  }
  Trace *stock = nullptr;
  // With nothing kept there is no list left to free.
  if (!kept) return STATUS_ERR(ST_FAILURE);
  if ((status = traceListTakeLargest(&kept, &stock)) != ST_OK) return status;
  if ((status = traceRemoveZeroSegments(&stock)) != ST_OK || !stock) {
    ringFree(&stock);
    return status != ST_OK ? status : STATUS_ERR(ST_FAILURE);
  }
  // In mode 1 the whole stock is the result. In the other modes a line at topOfCut cuts it
  // further.
  if (cut->topOfCutMode == 1) {
    *out = stock;
    return ST_OK;
  }

  BBox b;
  bsInitBox(&b);
  traceGetBBox(stock, &b);
  Point3 from{}, to{};
  // The line overshoots the box by 1e-6 at both ends so that it truly crosses the outline. It runs
  // the way a counterclockwise boundary of the remaining material would: towards -x along the top
  // for the outer diameter, towards +x along the bottom for the inner one, and towards +y for the
  // face.
  switch (cut->approachType) {
    case TURN_APPROACH_OUTER:
      from = {b.maxX + 1e-6, cut->topOfCut, 0.0};
      to = {b.minX - 1e-6, cut->topOfCut, 0.0};
      break;
    case TURN_APPROACH_INNER:
      from = {b.minX - 1e-6, cut->topOfCut, 0.0};
      to = {b.maxX + 1e-6, cut->topOfCut, 0.0};
      break;
    case TURN_APPROACH_FACE:
      from = {cut->topOfCut, b.minY - 1e-6, 0.0};
      to = {cut->topOfCut, b.maxY + 1e-6, 0.0};
      break;
    default:
      // No limit for an approach without a top of cut.
      *out = stock;
      return ST_OK;
  }
  Trace *line = nullptr;
  status = traceCreateLineIfApart(&from, &to, &line);
  TraceList parts = nullptr;
  if (status == ST_OK) status = traceListAppendCopy(stock, &parts);
  if (status == ST_OK && line) status = traceListAppendTrace(line, &parts);
  else if (line) ringFree(&line);
  // The list holds its own copy, so the old stock can go; the pointer is filled again from the
  // largest loop.
  ringFree(&stock);
  if (status != ST_OK) {
    traceFreeList(&parts);
    return status;
  }
  // With a stock from radius 0 to 30 and topOfCut 25, the line separates a strip 5 high from a
  // body 25 high, and the larger loop, the body, is kept.
  if ((status = largestLoop(1e-6, &parts, &stock)) != ST_OK) return status;
  if ((status = traceRemoveZeroSegments(&stock)) != ST_OK || !stock) {
    ringFree(&stock);
    return status != ST_OK ? status : STATUS_ERR(ST_FAILURE);
  }
  *out = stock;
  return ST_OK;
}

int TraceTurningBuildStockRegion(double tolerance, const Trace *stock, double noseRadius, double depth,
                                 TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!stock) return STATUS_ERR(ST_BAD_ARGS);
  // The stock grows by the part of the nose radius that the depth does not cover. Radius 0.8 with
  // depth 0.5 gives 0.3; radius 0.4 with depth 0.5 is negative, and the stock is copied unchanged.
  const double d = noseRadius - depth;
  Trace *region = nullptr;
  int status = ST_OK;
  if (!(d > 1e-6)) {
    if ((status = traceCopy(stock, &region)) != ST_OK) return status;
  } else {
    int side = 0;
    // The direction of the stock outline selects the side to offset to, so this must run before
    // the offset.
    if ((status = TraceTurningCheckDirection(stock, &side)) != ST_OK) return status;
    const Point3 direction{1.0, 0.0, 0.0};
    TraceList loops = nullptr;
    status = TraceTurningOffsetRegion(side, 0, d, d, &direction, tolerance, nullptr, stock, &loops);
    if (status != ST_OK) {
      traceFreeList(&loops);
      return status;
    }
    if (!loops || !static_cast<TraceListNode *>(loops)->trace) {
      traceFreeList(&loops);
      return STATUS_ERR(ST_FAILURE);
    }
    const Trace *loop = static_cast<TraceListNode *>(loops)->trace;
    BBox lb;
    bsInitBox(&lb);
    traceGetBBox(loop, &lb);
    if (traceIsClosed(loop) && lb.minX > 1e-14 && lb.minY > 1e-14) {
      // A grown loop that stays clear of both axes (a tube) is the region itself.
      status = traceCopy(loop, &region);
    } else {
      // A loop that touches or crosses an axis is cut back to the first quadrant and led to the
      // axes. What comes out is normally open and is closed through the origin by the call below.
      status = TraceTurningCreateProfile(loop, &region);
      if (status == ST_OK && !region) status = STATUS_ERR(ST_FAILURE);
      if (status == ST_OK && !traceIsClosedXY(region)) status = TraceTurningBuildStockOutline(1, 1, &region);
    }
    traceFreeList(&loops);
    if (status != ST_OK) {
      ringFree(&region);
      return status;
    }
  }
  TraceList list = nullptr;
  // The region goes into the list, which the caller then has to free. The output is written on
  // success alone.
  if ((status = traceListAppendTrace(region, &list)) != ST_OK) return status;
  *out = list;
  return ST_OK;
}

int TraceTurningBuildStockOutline(int firstLine, int secondLine, Trace **profile) {
  if (!profile || !*profile) return STATUS_ERR(ST_NULL_REF);
  Point3 s{}, e{};
  if (!endsOf(*profile, &s, &e)) return STATUS_ERR(ST_FAILURE);
  const Point3 origin{0.0, 0.0, 0.0};
  // In both senses the added lines run from the end to the origin and from the origin to the
  // start; the sense decides which of them is the first. For (0,20), (50,20), (50,0), which is
  // clockwise, the first is the line from the origin to (0,20). Reversed, the first runs from
  // (0,20) to the origin, so firstLine still refers to the same side of the shape.
  const int orientation = pointOrientation(*profile);
  Point3 a1 = origin, b1 = origin, a2 = origin, b2 = origin;
  if (orientation == -1) {
    b1 = s;
    a2 = e;
  } else if (orientation == 1) {
    a1 = e;
    a2 = origin;
    b2 = s;
  }
  TraceList list = nullptr;
  // The work is done on a copy, so a failed join leaves the caller's profile as it was.
  int status = traceListAppendCopy(*profile, &list);
  auto addLine = [&](const Point3 &a, const Point3 &b) {
    Trace *line = nullptr;
    int st = newTrace(&line);
    if (st == ST_OK) st = addPoint(line, a.x, a.y, a.z, false);
    if (st == ST_OK) st = addPoint(line, b.x, b.y, b.z, false);
    if (st != ST_OK) {
      ringFree(&line);
      return st;
    }
    return traceListAppendTrace(line, &list);
  };
  if (status == ST_OK && firstLine) status = addLine(a1, b1);
  if (status == ST_OK && secondLine) status = addLine(a2, b2);
  if (status == ST_OK) status = traceListJoin(0.001, &list);
  // An orientation of 0 leaves the four line ends at the origin, so the added lines have no
  // length. They are cleared out here, as are other zero segments.
  if (status == ST_OK) status = traceListRemoveZeroSegments(&list);
  if (status != ST_OK) {
    traceFreeList(&list);
    return status;
  }
  Trace *joined = nullptr;
  status = takeSingleTrace(&list, ST_FAILURE, &joined);
  if (status != ST_OK) return status;
  ringFree(profile);
  *profile = joined;
  return ST_OK;
}

int TraceTurningBuildCutRegion(double tolerance, const TurnCutParams *cut, const Trace *part, const Trace *stock,
                               Trace **limit) {
  (void)tolerance;
  if (!limit || !cut) return STATUS_ERR(ST_BAD_ARGS);
  // Without a part or a stock the call succeeds and does not write the limit, so the caller should
  // set it beforehand.
  if (!part || !stock) return ST_OK;
  if (cut->totalDepthMode == 1 &&
      (cut->approachType == TURN_APPROACH_OUTER || cut->approachType == TURN_APPROACH_INNER ||
       cut->approachType == TURN_APPROACH_FACE))
    return traceCopy(part, limit);
  BBox b;
  bsInitBox(&b);
  traceGetBBox(stock, &b);
  Point3 from{}, to{};
  // The limit is a straight line at totalDepth from the side the tool comes from. With depth 5, an
  // outer stock up to radius 30 gives y = 25, a bore starting at radius 10 gives y = 15, and a
  // face at x 50 gives x = 45.
  switch (cut->approachType) {
    case TURN_APPROACH_OUTER:
      from = {b.minX, b.maxY - cut->totalDepth, 0.0};
      to = {b.maxX, b.maxY - cut->totalDepth, 0.0};
      break;
    case TURN_APPROACH_INNER:
      from = {b.minX, b.minY + cut->totalDepth, 0.0};
      to = {b.maxX, b.minY + cut->totalDepth, 0.0};
      break;
    case TURN_APPROACH_FACE:
      from = {b.maxX - cut->totalDepth, b.minY, 0.0};
      to = {b.maxX - cut->totalDepth, b.maxY, 0.0};
      break;
    default:
      *limit = nullptr;
      return ST_OK;
  }
  Trace *line = nullptr;
  // A stock box with almost no extent along the line yields no line; the limit is then null and
  // the status still ST_OK.
  const int status = traceCreateLineIfApart(&from, &to, &line);
  if (status != ST_OK) return status;
  *limit = line;
  return ST_OK;
}

int TraceTurningComputeClearance(const TurnCutParams *cut, const TurnEngRetParams *engRet,
                                 const ClearancePlane *odClearance, const ClearancePlane *idClearance,
                                 const ClearancePlane *faceClearance, const Stock *stock, TraceList partList,
                                 TraceList stockList, double margin, double *level) {
  (void)engRet;
  if (!cut || !level) return STATUS_ERR(ST_NULL_REF);
  // Without part traces the level is left as the caller set it and the status is ST_OK.
  if (!partList) return ST_OK;
  BBox u;
  bsInitBox(&u);
  int status = traceListGetBBox(partList, &u);
  if (status != ST_OK) return status;

  const ClearancePlane *record = nullptr;
  // DBL_MAX marks a radius that was not found; mode 2 below tests for it before it uses the
  // stock's value.
  double rPart = DBL_MAX, rStock = DBL_MAX;
  switch (cut->approachType) {
    case TURN_APPROACH_OUTER:
      record = odClearance;
      break;
    case TURN_APPROACH_INNER: {
      record = idClearance;
      const TraceListNode *first = firstWithTrace(partList);
      // The radii are worked out before the mode is known, so a failure here ends the call even in
      // a mode that does not use them. Only the first trace of the part list is measured.
      if (first) status = TraceTurningGetMinRadius(first->trace, &rPart);
      // The stock's radius comes from the stock list whenever there is one, with or without a
      // Stock record.
      if (status == ST_OK && stockList) {
        Trace *prepared = nullptr;
        status = TraceTurningPrepareStock(cut, stockList, &prepared);
        // The prepared stock is null or already trimmed to the top of cut, so rStock is the
        // smallest radius of the material that remains to be cut.
        if (status == ST_OK && prepared) status = TraceTurningGetMinRadius(prepared, &rStock);
        ringFree(&prepared);
      }
      if (status != ST_OK) return status;
      break;
    }
    case TURN_APPROACH_FACE:
      record = faceClearance;
      break;
    default:
      return STATUS_ERR(ST_BAD_ARGS);
  }
  if (!record) return STATUS_ERR(ST_NULL_REF);

  double value = 0.0;
  switch (record->mode) {
    case 0: {
      if (stock) {
        BBox sb;
        bsInitBox(&sb);
        if (stockGetBox(stock, &sb) == ST_OK && bsIsBoxSet(&sb)) bsUnionBoxes(&u, &sb, &u);
      }
      // A stock list without a Stock record still bounds the material: the level clears it too.
      BBox lb;
      bsInitBox(&lb);
      if (stockList && traceListGetBBox(stockList, &lb) == ST_OK && bsIsBoxSet(&lb)) bsUnionBoxes(&u, &lb, &u);
      // With a part up to radius 20, a stock up to 25 and a margin of 3, the outer level is 28.
      // For the inner diameter the boxes play no role: the level is the margin itself, measured
      // from the axis.
      value = cut->approachType == TURN_APPROACH_OUTER   ? u.maxY + margin
              : cut->approachType == TURN_APPROACH_INNER ? margin
                                                         : u.maxX + margin;
      break;
    }
    case 1:
      // The bore is cleared towards the axis, so the distance is subtracted: a smallest radius of
      // 15 and a distance of 2 give 13. The other two approaches move away from the part's largest
      // extent.
      value = cut->approachType == TURN_APPROACH_OUTER   ? u.maxY + record->partDistance
              : cut->approachType == TURN_APPROACH_INNER ? rPart - record->partDistance
                                                         : u.maxX + record->partDistance;
      break;
    case 2: {
      BBox s;
      bsInitBox(&s);
      bool present = false;
      if (stockList && traceListGetBBox(stockList, &s) == ST_OK && bsIsBoxSet(&s)) present = true;
      // Without a usable stock the part takes its place, so the stock distance is then measured
      // from the part.
      if (cut->approachType == TURN_APPROACH_OUTER)
        value = (present ? s.maxY : u.maxY) + record->stockDistance;
      else if (cut->approachType == TURN_APPROACH_INNER)
        value = (present && rStock < DBL_MAX ? rStock : rPart) - record->stockDistance;
      else
        value = (present ? s.maxX : u.maxX) + record->stockDistance;
      break;
    }
    case 3:
      value = record->absolute;
      break;
    default:
      return STATUS_ERR(-60);
  }
  // A level below 0 becomes 0. For a bore of radius 2 and a distance of 5 the result is -3, which
  // would lie beyond the spindle axis.
  if (value < 1e-14) value = 0.0;
  *level = value;
  return ST_OK;
}

int TraceTurningCheckGouge(const Trace *limit, const Trace *region, int *flag) {
  if (!limit || !region || !flag) return STATUS_ERR(ST_NULL_REF);
  *flag = 0;
  Trace *a = nullptr, *b = nullptr;
  // Intersecting and splitting are done on copies, so the two arguments, which are const, are not
  // altered.
  int status = traceCopy(limit, &a);
  if (status == ST_OK) status = traceCopy(region, &b);
  ElemArray *crossings = nullptr;
  if (status == ST_OK) status = createIntersections(&crossings);
  if (status == ST_OK) status = traceIntersect(a, b, crossings);
  TraceList pieces = nullptr, chain = nullptr;
  // The exits from here on go through this function, so the arrays, lists and copies are freed
  // whichever step fails. It captures by reference and so sees what was allocated later.
  auto finish = [&](int st) {
    arrayFree(crossings);
    traceFreeList(&pieces);
    traceFreeList(&chain);
    ringFree(&a);
    ringFree(&b);
    return st;
  };
  if (status != ST_OK) return finish(status);
  // Curves that do not meet leave the flag at 0 without the inside test.
  if (arrayCountElem(crossings) == 0) return finish(ST_OK);
  status = traceSplitAtIntersections(crossings, b, &pieces);
  // A degenerate piece sits right at a crossing, so its middle would lie on the limit and tell
  // nothing about the side.
  if (status == ST_OK) status = traceListRemoveDegenerate(&pieces);
  if (status != ST_OK) return finish(status);

  Point3 s{}, e{};
  endsOf(a, &s, &e);
  const Point3 origin{0.0, 0.0, 0.0};
  const bool closed = traceIsClosed(a) != 0;
  if ((status = traceListAppendCopy(a, &chain)) != ST_OK) return finish(status);
  if (!closed) {
    // Both orders close the limit through the origin; lines shorter than 1e-6 are left out.
    Trace *l1 = nullptr, *l2 = nullptr;
    // An open limit from (0, 20) to (50, 0) gets the lines (50, 0) to the origin and the origin to
    // (0, 20). Only a closed loop has an inside that the pieces can be tested against.
    status = traceCreateLineIfApart(&e, &origin, &l1);
    if (status == ST_OK && l1) status = traceListAppendTrace(l1, &chain);
    if (status == ST_OK) status = traceCreateLineIfApart(&origin, &s, &l2);
    if (status == ST_OK && l2) status = traceListAppendTrace(l2, &chain);
    if (status != ST_OK) return finish(status);
  }
  if ((status = tracegraphChainList(1e-6, 0, &chain)) != ST_OK) return finish(status);
  // More than one chain, or none, means the limit did not close into a single loop, and no answer
  // can be given.
  if (countTraces(chain) != 1) return finish(STATUS_ERR(ST_FAILURE));
  const Trace *loop = firstWithTrace(chain)->trace;
  if (pieces) {
    auto *head = static_cast<TraceListNode *>(pieces);
    TraceListNode *node = head;
    do {
      if (node->trace) {
        const Point3 m = midPoint(node->trace);
        int inside = 0;
        // One piece of the region with its middle inside the loop is enough, so the search stops
        // there. A piece for which the test fails, or gives a value other than 1, does not count
        // as a gouge.
        if (traceIsPointInside(&m, loop, &inside) == ST_OK && inside == 1) {
          *flag = 1;
          break;
        }
      }
      node = node->next;
    } while (node != head);
  }
  return finish(ST_OK);
}
