// Region clipping and profile measures: roughing's regions from the stock region and the part
// side, their clipping to the containment, points located on the profile, finishing passes
// clipped by the cut boundary and the radius where parting off starts.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/array.h"
#include "core/bslist.h"
#include "core/status.h"
#include "machining/ttool.h"
#include "trace/trace_arc.h"
#include "trace/trace_distance.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"
#include "turning/TraceTurning.h"

namespace {

// A ring node's data is read as a TracePoint without a check, so pass in only nodes of a trace's
// ring.
TracePoint *rec(RingNode *node) { return static_cast<TracePoint *>(node->data); }
// The ring's entry node, or null for a null trace; callers here test the trace first and then use
// the node directly.
RingNode *firstNode(const Trace *t) { return t ? static_cast<RingNode *>(t->used) : nullptr; }

// The status is dropped on purpose of the zero start: if no orientation is written the result is
// 0, which matches neither the -1 nor the 1 the callers test for, so nothing is reversed or freed.
int orientationOf(const Trace *t) {
  int o = 0;
  traceGetOrientation(t, &o);
  return o;
}

// The point halfway along the trace.
int halfway(const Trace *t, Point3 *p) {
  Point3 tangent{};
  return traceGetEndFrame(2, t, p, &tangent);
}

// Chains the pieces at 1e-6 (leftmost continuation), drops what is not a loop above the least
// area and frees the clockwise loops; order kept.
int chainRegions(TraceList *list) {
  // The squared tolerance serves as the least area: a tolerance of 0.01 would drop loops below
  // 0.0001.
  double tol7 = 0.0;
  bsGetTolerance(7, &tol7);
  int status = traceListRemoveDegenerate(list);
  if (status == ST_OK) status = tracegraphChainList(1e-6, 1, list);
  if (status == ST_OK) status = traceListRemoveSmallAreas(tol7 * tol7, nullptr, list);
  if (status != ST_OK) return status;
  const int count = bslistCount(*list);
  // The count is taken before the loop because kept nodes go back onto the same list. One round
  // over A, B, C with B clockwise pops all three, frees B and leaves A, C in their old order.
  for (int i = 0; i < count; ++i) {
    TraceListNode *node = bslistPop<TraceListNode>(list);
    if (!node) break;
    if (!node->trace || orientationOf(node->trace) == -1)
      traceFreeListNode(&node);
    else
      bslistAppend(node, list);
  }
  return ST_OK;
}

}  // namespace

// Builds the regions between stock and part side by giving the two loops opposite directions,
// splitting them where they cross and chaining the pieces again. Works on copies, and writes the
// caller's list only on success.
int TraceTurningCombineRegions(const Trace *stockRegion, const Trace *roughRegion, TraceList *regions) {
  if (!stockRegion || !roughRegion || !regions) return STATUS_ERR(ST_NULL_REF);
  Trace *s = nullptr, *p = nullptr;
  int status = traceCopy(stockRegion, &s);
  if (status == ST_OK) status = TraceTurningCreateProfile(roughRegion, &p);
  // A profile that is still open is replaced by an outline built from it, since the orientation
  // and chaining steps below work on loops.
  if (status == ST_OK && !traceIsClosedXY(p)) status = TraceTurningBuildStockOutline(1, 1, &p);
  ElemArray *crossings = nullptr;
  if (status == ST_OK) {
    traceSetPointFlags(2, s);
    traceSetPointFlags(1, p);
    status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &crossings);
  }
  if (status == ST_OK) status = traceIntersect(s, p, crossings);
  // Loops that never cross are reported as nothing to cut, even when one lies inside the other.
  if (status == ST_OK && arrayCountElem(crossings) == 0) status = STATUS_ERR(ST_NOTHING_TO_CUT);
  arrayFree(crossings);
  if (status != ST_OK) {
    ringFree(&s);
    ringFree(&p);
    return status;
  }
  // The stock must run counter-clockwise and the part side clockwise. Chained pieces then enclose
  // material between them counter-clockwise, while the unwanted loops come out clockwise and are
  // freed by chainRegions.
  if (orientationOf(s) == -1) ringReverse(s);
  if (orientationOf(p) == 1) ringReverse(p);
  TraceList list = nullptr;
  status = traceListAppendTrace(s, &list);
  // The else belongs to the first append: if that failed, p was not handed to the list and is
  // freed here. Afterwards the list is what gets freed.
  if (status == ST_OK) status = traceListAppendTrace(p, &list);
  else ringFree(&p);
  if (status == ST_OK) status = traceListSplitAtIntersections(&list);
  if (status == ST_OK) status = chainRegions(&list);
  if (status != ST_OK) {
    traceFreeList(&list);
    return status;
  }
  *regions = list;
  return ST_OK;
}

// Intersects the regions with the containment: the outline of the result consists of containment
// pieces inside a region and region pieces inside the containment. With a region from x 0 to 10
// and a containment from 5 to 15, the containment gives the edge at 5 and the region gives the
// rest up to 10. No containment or no regions is a success that changes nothing.
int TraceTurningClipToContainment(const Trace *containment, TraceList *regions) {
  if (!regions) return STATUS_ERR(ST_NULL_REF);
  if (!containment || !*regions) return ST_OK;
  Trace *k = nullptr;
  int status = traceCopy(containment, &k);
  if (status != ST_OK) return status;
  traceSetPointFlags(2, k);
  // The containment has to run counter-clockwise like the regions, or its pieces would not chain
  // with theirs into loops that chainRegions keeps.
  if (orientationOf(k) == -1) ringReverse(k);
  TraceList frame = nullptr, copy = nullptr;
  if ((status = traceListAppendTrace(k, &frame)) != ST_OK) return status;
  // Only a copy is split. The caller's regions stay whole for the inside tests below and survive a
  // failure.
  status = traceListCopy(*regions, &copy);
  if (status == ST_OK) status = traceListSplitAtListIntersections(&copy, &frame);
  if (status != ST_OK) {
    traceFreeList(&frame);
    traceFreeList(&copy);
    return status;
  }
  // Pieces of the containment inside some region, and pieces of the regions inside the
  // containment.
  // A failed mid point or inside test is no answer: the clip fails and the regions stay.
  TraceList kept = nullptr;
  // The status is tested before the pop, so after a failure the remaining nodes are still in their
  // list and get freed below.
  for (TraceListNode *node; status == ST_OK && (node = bslistPop<TraceListNode>(&frame)) != nullptr;) {
    bool keep = false;
    if (node->trace) {
      RingNode *first = firstNode(node->trace);
      const Point3 from{rec(first)->x, rec(first)->y, rec(first)->z};
      Point3 m{};
      // Measured from the piece's first point to first->prev, which is its last point because the
      // ring is circular.
      status = traceGetMidPointBetween(node->trace, first, &from, first->prev, nullptr, &m, nullptr);
      // The list is circular too, so the walk ends on reaching its head again; the early return
      // for an empty list guarantees there is a head. One region containing the point is enough.
      auto *head = static_cast<TraceListNode *>(*regions);
      TraceListNode *r = head;
      do {
        int inside = 0;
        if (status == ST_OK && r->trace) status = traceIsPointInside(&m, r->trace, &inside);
        if (status == ST_OK && inside != 0) {
          keep = true;
          break;
        }
        r = r->next;
      } while (status == ST_OK && r != head);
    }
    if (keep)
      bslistAppend(node, &kept);
    else
      traceFreeListNode(&node);
  }
  TraceList pieces = nullptr;
  for (TraceListNode *node; status == ST_OK && (node = bslistPop<TraceListNode>(&copy)) != nullptr;) {
    int inside = 0;
    if (node->trace) {
      Point3 m{};
      status = halfway(node->trace, &m);
      // Tested against the caller's containment, since the copy k was split into pieces above and
      // is no longer a loop.
      if (status == ST_OK) status = traceIsPointInside(&m, containment, &inside);
    }
    if (inside != 0)
      bslistAppend(node, &pieces);
    else
      traceFreeListNode(&node);
  }
  // Joined before the status is looked at, so that freeing pieces also releases what was kept so
  // far.
  bslistAppendList(kept, &pieces);
  if (status != ST_OK) {
    traceFreeList(&frame);
    traceFreeList(&copy);
  }
  if (status != ST_OK || (status = chainRegions(&pieces)) != ST_OK) {
    traceFreeList(&pieces);
    return status;
  }
  // The old regions go only now, when their replacement is complete.
  traceFreeList(regions);
  *regions = pieces;
  return ST_OK;
}

// Finds the profile's closest point to the position in XY and overwrites the position with it; the
// incoming z is ignored. Distance and length are optional outputs.
int TraceTurningLocatePoint(const Trace *profile, PathPosition *position, double *distance, double *length) {
  if (!profile || !position) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 p{position->point.x, position->point.y, 0.0};
  Point3 q{};
  double d = 1e10, param = 0.0;
  RingNode *segment = nullptr;
  const int status = traceGetClosestPointXY(&p, profile, &q, &d, &param, nullptr, nullptr, &segment, nullptr);
  if (status != ST_OK) return status;
  // The length is measured before anything is stored: a failure leaves the outputs alone.
  double along = 0.0;
  if (length) {
    RingNode *first = firstNode(profile);
    // On the first segment there is nothing before it to add, so the length starts at 0.
    if (segment && segment != first) {
      const int measured = traceGetLengthBetween(profile, first, segment, &along);
      if (measured != ST_OK) return measured;
    }
    if (segment) {
      const TracePoint *s = rec(segment);
      // Adds the straight distance from the segment's start to the found point: offsets of 3 in x
      // and 4 in y add 5.
      along += std::sqrt((q.x - s->x) * (q.x - s->x) + (q.y - s->y) * (q.y - s->y) + (q.z - s->z) * (q.z - s->z));
    }
  }
  if (distance) *distance = d;
  // The position refers to the caller's profile itself and not to a copy, so the profile must
  // outlive it.
  position->trace = const_cast<Trace *>(profile);
  position->segment = segment;
  position->point = q;
  position->parameter = param;
  if (length) *length = along;
  return ST_OK;
}

// Keeps the parts of the pass outside the boundary: split at the crossings, test the middle of
// each piece, join what is left. The output is emptied first, so a failure hands back no pieces,
// and a missing boundary or pass gives an empty list with success.
int TraceTurningClipFinishPass(const Trace *boundary, const Trace *pass, TraceList *pieces) {
  if (!pieces) return STATUS_ERR(ST_BAD_ARGS);
  *pieces = nullptr;
  if (!boundary || !pass) return ST_OK;
  int crosses = 0;
  int status = traceIntersects(1e-6, const_cast<Trace *>(pass), const_cast<Trace *>(boundary), &crosses);
  if (status != ST_OK) return status;
  if (!crosses) {
    TraceList one = nullptr;
    if ((status = traceListAppendCopy(pass, &one)) != ST_OK) return status;
    *pieces = one;
    return ST_OK;
  }
  ElemArray *crossings = nullptr;
  status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &crossings);
  if (status == ST_OK) status = traceIntersect(const_cast<Trace *>(pass), const_cast<Trace *>(boundary), crossings);
  TraceList split = nullptr;
  if (status == ST_OK) status = traceSplitAtIntersections(crossings, const_cast<Trace *>(pass), &split);
  arrayFree(crossings);
  if (status != ST_OK) {
    traceFreeList(&split);
    return status;
  }
  TraceList kept = nullptr;
  for (TraceListNode *node; status == ST_OK && (node = bslistPop<TraceListNode>(&split)) != nullptr;) {
    // Starts as inside so that a node without a trace is freed and not kept.
    int inside = 1;
    if (node->trace) {
      Point3 m{};
      status = halfway(node->trace, &m);
      if (status == ST_OK) status = traceIsPointInside(&m, boundary, &inside);
    }
    if (status == ST_OK && inside == 0)
      bslistAppend(node, &kept);
    else
      traceFreeListNode(&node);
  }
  if (status != ST_OK) {  // a failed test is no answer
    traceFreeList(&split);
    traceFreeList(&kept);
    return status;
  }
  if (bslistCount(kept) > 1) {
    double tol7 = 0.0;
    bsGetTolerance(7, &tol7);
    if ((status = traceListJoin(tol7, &kept)) != ST_OK) {
      traceFreeList(&kept);
      return status;
    }
    // Joined-away entries keep no trace.
    TraceList result = nullptr;
    for (TraceListNode *node; (node = bslistPop<TraceListNode>(&kept)) != nullptr;) {
      if (node->trace)
        bslistAppend(node, &result);
      else
        traceFreeListNode(&node);
    }
    kept = result;
  }
  *pieces = kept;
  return ST_OK;
}

// Takes the highest profile crossing of three vertical lines at partOffX and 0.25 and 0.5 of the
// tool width beyond it. With a width of 4 they stand at partOffX, +1 and +2. If nothing is crossed
// the radius is 0.
int TraceTurningPartOffPoint(const TurnTool *tool, const Trace *profile, double partOffX, double *startRadius) {
  if (!profile) return STATUS_ERR(ST_BAD_ARGS);
  if (!startRadius) return STATUS_ERR(ST_BAD_ARGS);
  BBox box;
  bsInitBox(&box);
  traceGetBBox(profile, &box);
  double w = 0.0;
  // The whole || test picks the branch: a parting tool, or one with practically no tip width, uses
  // its width, the others their tip width. Without a tool the width is 0 and the three lines
  // coincide.
  if (tool) w = ttoolIsParting(tool) || !(tool->tipWidth > 1e-14) ? tool->width : tool->tipWidth;
  const double step = 0.25 * w;
  double highest = -DBL_MAX;
  ElemArray *crossings = nullptr;
  int status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &crossings);
  for (int k = 0; status == ST_OK && k < 3; ++k) {
    const double x = partOffX + k * step;
    // Ending 1 above the profile's box makes the line pass its highest point.
    const Point3 a{x, 0.0, 0.0}, b{x, box.maxY + 1.0, 0.0};
    Trace *line = nullptr;
    status = traceCreateLineIfApart(&a, &b, &line);
    // No line is made when the end points coincide, which skips this position; a bad status ends
    // the loop through its condition.
    if (status != ST_OK || !line) continue;
    arrayClearElem(crossings);
    status = traceIntersect(line, const_cast<Trace *>(profile), crossings);
    if (status == ST_OK) {
      const auto *records = static_cast<const TraceIntersection *>(crossings->data);
      for (int i = 0; i < crossings->count; ++i) highest = std::max(highest, records[i].first.point.y);
    }
    ringFree(&line);
  }
  arrayFree(crossings);
  if (status != ST_OK) return status;
  *startRadius = highest < 0.0 ? 0.0 : highest;
  return ST_OK;
}
