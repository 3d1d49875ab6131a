#include "trace/TraceOffset.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/array.h"
#include "core/bslist.h"
#include "core/cv.h"
#include "core/cvArc.h"
#include "core/mallocvec.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/TraceOffset_corner.h"
#include "trace/TraceOffset_local.h"
#include "trace/trace_arc.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"
#include "trace/tracenest.h"
#include "trace/voronoi/VRONIInterface.h"

namespace {

// Working arrays over malloc (see core/mallocvec.h).
template <class T>
using Array = MallocVec<T>;

Point3 pos(const TracePoint *p) { return {p->x, p->y, p->z}; }
TracePoint *rec(RingNode *n) { return static_cast<TracePoint *>(n->data); }
RingNode *firstNode(const Trace *t) { return t ? static_cast<RingNode *>(t->used) : nullptr; }

// Entry 1 (and entry 7 when asked) of the tolerance table must be usable for offsetting.
int checkTolerances(bool machining, double *minArea) {
  double e1 = 0.0, e7 = 0.0;
  bsGetTolerance(1, &e1);
  bsGetTolerance(7, &e7);
  if (!(e1 >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  if (machining && !(e7 >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  if (minArea) *minArea = 10.0 * e1;
  return ST_OK;
}

double traceArea(const Trace *t) {
  double a = 0.0;
  if (traceGetArea(t, &a) != ST_OK) return 0.0;
  return a;
}

int orientationOf(const Trace *t) {
  int o = 0;
  traceGetOrientation(t, &o);
  return o;
}

// orientationOf(t) and traceArea(t) from one walk of the records: both sums are taken as
// traceGetOrientation and traceGetArea take them. A loop with an arc either fails to measure
// is left to those two.
void orientationAndArea(const Trace *t, int *orientation, double *area) {
  double turn = 0.0, sum = 0.0;
  const int status = traceWalkRecordSegments(
      t,
      [&](const TracePoint *p0, const TracePoint *p1) {
        turn += p0->x * p1->y - p0->y * p1->x;
        sum += (p1->y - p0->y) * (p0->x + p1->x) * 0.5;
      },
      [&](int kind, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2) {
        const Point3 a = pos(p0), b = pos(p1), c = pos(p2);
        const int s = traceArcOrientationTerm(kind, &a, &b, &c, &turn);
        return s != ST_OK ? s : traceArcAreaTerm(kind, &a, &b, &c, &sum);
      });
  if (!t || status != ST_OK) {
    *orientation = orientationOf(t);
    *area = traceArea(t);
    return;
  }
  *orientation = std::fabs(turn) < 1e-12 ? 0 : (turn > 0.0 ? 1 : -1);
  *area = traceIsClosedXY(t) ? std::fabs(sum) : 0.0;
}

// The loops TraceOffsetTraceOneSide keeps are closed and of an area above this.
double oneSideKeepArea(double tol, double minArea) { return std::max(tol * tol, minArea); }

// Drops the loops of area up to keepArea from loops TraceOffsetTraceOneSide gave (offset at
// `tol`, with the minimum area `minArea`); below its own bound there is nothing to drop.
int removeSmallLoops(double keepArea, double tol, double minArea, TraceList *loops) {
  if (keepArea <= oneSideKeepArea(tol, minArea)) return ST_OK;
  return traceListRemoveSmallAreas(keepArea, nullptr, loops);
}

// A counter-clockwise loop with an inside: its mean width (twice the area over the length)
// exceeds the coincidence tolerance. A there-and-back loop has none; the sign of its area sum
// is rounding noise of the stroked arcs, and its offset to the left is the band around it.
bool runsInward(const Trace *t) {
  if (orientationOf(t) != 1) return false;
  double e1 = 0.0, length = 0.0;
  bsGetTolerance(1, &e1);
  if (traceGetLength2D(t, &length) != ST_OK || !(length > 0.0)) return false;
  return 2.0 * traceArea(t) / length > e1;
}

// Removing the self-intersections of a simplified copy can leave an open chain: closed within the
// chaining gap it can be offset; a copy that stays open gives its attempt nothing to offset.
bool closedCopy(Trace *t) {
  if (!traceIsClosedXY(t)) traceCloseWithin(1e-7, t);
  return traceIsClosedXY(t);
}

// A copy of the input simplified at `step` without self-intersections; reversed when asked.
int preparedCopy(const Trace *trace, double step, bool reverse, Trace **out) {
  Trace *copy = nullptr;
  int status = ringCopy(trace, &copy);
  if (status != ST_OK) return status;
  if ((status = traceSimplify(step, nullptr, nullptr, copy)) != ST_OK ||
      (status = traceRemoveSelfIntersections(&copy)) != ST_OK) {
    if (copy) ringFree(&copy);
    return status;
  }
  if (!copy) return STATUS_ERR(ST_FAILURE);
  if (reverse) ringReverse(copy);
  *out = copy;
  return ST_OK;
}

// Whether some point of the trace is an arc point.
bool hasArcPoint(const Trace *t) {
  RingNode *first = firstNode(t), *n = first;
  if (!first) return false;
  do {
    if (rec(n)->flags & TRACE_POINT_ARC) return true;
    n = n->next;
  } while (n != first);
  return false;
}

int filterInnerLoops(double distance, double tol, const Trace *input, double inputArea, TraceList *loops);

// Shared body of the open-trace offsets; `withEnds` keeps the end caps.
int offsetOpenSide(bool withEnds, int side, double distance, double tol, const double *limit, const Trace *trace,
                   TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!trace) return ST_OK;
  double minArea = 0.0;
  int status = checkTolerances(true, &minArea);
  if (status != ST_OK) return status;
  if (traceIsClosedXY(trace)) return STATUS_ERR(ST_BAD_ARGS);
  double e7 = 0.0;
  bsGetTolerance(7, &e7);
  const double q = limit ? std::min(tol, *limit) : tol;
  const double keepArea = std::max(q * q, minArea);

  TraceList loops = nullptr;
  Trace *band = nullptr;
  double m = 1.0;
  for (int attempt = 0; attempt < 5; ++attempt, m *= 3.0) {
    if (attempt == 0 && !limit)
      status = ringCopy(trace, &band);
    else
      status = preparedCopy(trace, m * q, false, &band);
    if (status != ST_OK) return status;
    traceSetPointFlags(0, band);
    Trace *back = nullptr;
    if ((status = ringCopy(band, &back)) != ST_OK) {
      ringFree(&band);
      return status;
    }
    ringReverse(back);
    traceSetPointFlags(TRACE_POINT_CORNER_CONDITION, back);
    if ((status = ringMergeInto(&back, &band)) != ST_OK) {
      ringFree(&back);
      ringFree(&band);
      return status;
    }
    if (side == 0) ringReverse(band);
    status = TraceOffsetTraceOneSide(1, distance, tol, nullptr, band, &loops);
    if (status == ST_OK) status = removeSmallLoops(keepArea, tol, minArea, &loops);
    if (status == ST_OK) status = TraceOffsetFilterLoops(distance, tol, band, &loops);
    ringFree(&band);
    if (status != ST_OK) {
      traceFreeList(&loops);
      return status;
    }
    if (loops) break;
  }
  if (side == 0 && loops) traceListReverse(loops);

  // Cut every loop into the runs of points that belong to this side.
  TraceList pieces = nullptr;
  for (TraceListNode *node; (node = bslistPop<TraceListNode>(&loops)) != nullptr;) {
    Trace *run = nullptr;
    auto flush = [&]() -> int {
      if (!run) return ST_OK;
      int s = ST_OK;
      if (ringCount(run) >= 2) {
        TraceListNode *made = nullptr;
        s = traceListCreateNode(run, &made);
        if (s == ST_OK) {
          bslistAppend(made, &pieces);
          run = nullptr;
        }
      }
      if (run) ringFree(&run);
      return s;
    };
    RingNode *first = firstNode(node->trace), *n = first;
    if (first) {
      do {
        TracePoint *p = rec(n);
        const bool keep = withEnds ? !((p->flags & TRACE_POINT_CORNER_CONDITION) && !(p->flags & TRACE_POINT_CORNER2))
                                   : !(p->flags & (TRACE_POINT_CORNER_CONDITION | TRACE_POINT_CORNER2));
        if (keep) {
          if (!run && (status = ringCreate(int(sizeof(TracePoint)), &run)) != ST_OK) break;
          TracePoint copy = *p;
          // A run never starts or ends inside an arc.
          if (!run->used) copy.flags &= ~TRACE_POINT_ARC;
          if ((status = ringAppend(run, &copy)) != ST_OK) break;
        } else if ((status = flush()) != ST_OK) {
          break;
        }
        n = n->next;
      } while (n != first);
    }
    if (status == ST_OK) status = flush();
    if (run) ringFree(&run);
    traceFreeListNode(&node);
    if (status != ST_OK) {
      traceFreeList(&loops);
      traceFreeList(&pieces);
      return status;
    }
  }
  // The last point of every run must be an ordinary point.
  for (TraceListNode *node = static_cast<TraceListNode *>(pieces); node;) {
    rec(firstNode(node->trace)->prev)->flags &= ~TRACE_POINT_ARC;
    node = node->next == pieces ? nullptr : node->next;
  }
  if (pieces) {
    if ((status = traceListJoin(e7, &pieces)) == ST_OK && !withEnds) status = traceListRemoveZeroSegments(&pieces);
    // Joining may leave nodes without a trace.
    TraceList kept = nullptr;
    for (TraceListNode *node; (node = bslistPop<TraceListNode>(&pieces)) != nullptr;) {
      if (node->trace)
        bslistAppend(node, &kept);
      else
        traceFreeListNode(&node);
    }
    pieces = kept;
    if (status != ST_OK) {
      traceFreeList(&pieces);
      return status;
    }
  }
  *out = pieces;
  return ST_OK;
}

// Least distance from a point to one segment; false for a segment that has none.
bool segmentDistance(const TraceSegment &seg, const Point3 &q, double *distance, Point3 *closest) {
  const Point3 a = pos(seg.p0);
  if (seg.kind == TRACE_SEG_LINE) {
    const Point3 b = pos(seg.p1);
    double t = 0.0;
    return cvClosestPointOnSegment2D(&q, &a, &b, closest, &t, distance) == ST_OK;
  }
  if (seg.kind == TRACE_SEG_ARC || seg.kind == TRACE_SEG_CIRCLE) {
    const Point3 b = pos(seg.p1), c = pos(seg.p2);
    double t = 0.0;
    return cvArcClosestPoint3P(seg.kind == TRACE_SEG_ARC, &q, &a, &b, &c, closest, &t, distance) == ST_OK;
  }
  if (seg.kind == TRACE_SEG_POINT) {
    *closest = a;
    *distance = std::hypot(q.x - a.x, q.y - a.y);
    return true;
  }
  return false;
}

// Squared XY distance from q to the chords of the polyline; false when it has no point.
bool chordDistance2(const Trace *polyline, const Point3 &q, double *best) {
  RingNode *first = firstNode(polyline);
  if (!first) return false;
  double d2 = DBL_MAX;
  RingNode *n = first;
  if (first->next == first) {
    const Point3 a = pos(rec(first));
    d2 = (q.x - a.x) * (q.x - a.x) + (q.y - a.y) * (q.y - a.y);
  }
  for (; n->next != first; n = n->next) {
    const Point3 a = pos(rec(n)), b = pos(rec(n->next));
    Point3 c{};
    double t = 0.0, d = 0.0;
    cvClosestPointOnSegment2D(&q, &a, &b, &c, &t, &d);
    d2 = std::min(d2, (q.x - c.x) * (q.x - c.x) + (q.y - c.y) * (q.y - c.y));
  }
  *best = d2;
  return true;
}

}  // namespace

int TraceOffsetTraceOneSide(int closed, double distance, double tol, const double *limit, const Trace *trace,
                            TraceList *out) {
  (void)limit;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!trace) return ST_OK;
  double minArea = 0.0;
  int status = checkTolerances(false, &minArea);
  if (status != ST_OK) return status;
  const int n = ringCount(trace) / 2;
  if (n == 0) return ST_OK;
  // The input must have an area; only its arcs can fail to give one once it is closed.
  if (!traceIsClosedXY(trace) || hasArcPoint(trace)) {
    double area = 0.0;
    if ((status = traceGetArea(trace, &area)) != ST_OK) return status;
  }
  ElemArray *crossings = nullptr;  // made for the first piece that crosses itself
  TraceList list = nullptr;
  status = closed ? traceOffsetClosed(distance, tol, trace, &list) : traceOffsetOpen(distance, tol, trace, &list);
  // Pieces that only cross their neighbours give their loop straight away.
  Trace *loop = nullptr;
  if (status == ST_OK && !closed && list && traceOffsetLocalCuts()) {
    TraceListNode *node = nullptr;
    status = traceOffsetLocalLoop(list, &loop);
    if (status == ST_OK && loop && (status = traceListCreateNode(loop, &node)) != ST_OK) ringFree(&loop);
    if (node) {
      traceFreeList(&list);
      bslistAppend(node, &list);
    }
  }
  const int pieces = loop ? 0 : bslistCount(list);
  // Cut the pieces that cross themselves.
  for (int i = 0; status == ST_OK && i < pieces; ++i) {
    TraceListNode *node = bslistPop<TraceListNode>(&list);
    if (!node) break;
    int flag = 0;
    if (node->trace && (status = traceHasSelfIntersection(node->trace, &flag)) != ST_OK) {
      traceFreeListNode(&node);
      break;
    }
    if (!flag) {
      bslistAppend(node, &list);
      continue;
    }
    if (!crossings && (status = arrayCreateElem(int(sizeof(TraceIntersection)), n, n, &crossings)) != ST_OK) {
      traceFreeListNode(&node);
      break;
    }
    arrayTruncateElem(crossings, 0);
    TraceList parts = nullptr;
    status = traceFindSelfIntersections(node->trace, crossings);
    if (status == ST_OK) status = traceSplitAtIntersections(crossings, node->trace, &parts);
    if (status == ST_OK) status = traceListRemoveDegenerate(&parts);
    traceFreeListNode(&node);
    if (parts) bslistAppendList(parts, &list);
  }
  if (status == ST_OK && pieces > 1 && list) {
    status = traceListSplitAtIntersections(&list);
    if (status == ST_OK) status = traceListRemoveDegenerate(&list);
  }
  arrayFree(crossings);
  if (status == ST_OK && list && !loop) status = tracegraphChainList(1e-11, 1, &list);
  if (status != ST_OK) {
    traceFreeList(&list);
    return status;
  }
  // Closed loops of enough area are kept unless they cross the input; the input's segments are
  // sorted once for all of them.
  const double keepArea = oneSideKeepArea(tol, minArea);
  Array<Trace *> candidates;
  Array<int> meets;
  try {
    if (list) {
      auto *head = static_cast<TraceListNode *>(list);
      TraceListNode *node = head;
      do {
        Trace *t = node->trace;
        if (t) {
          if (!traceIsClosedXY(t)) traceCloseWithin(1e-7, t);
          candidates.push_back(traceIsClosedXY(t) && traceArea(t) > keepArea ? t : nullptr);
        } else {
          candidates.push_back(nullptr);
        }
        node = node->next;
      } while (node != head);
    }
    meets.assign(candidates.size(), 1);
  } catch (const std::bad_alloc &) {
    traceFreeList(&list);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  if (traceIntersectsEach(const_cast<Trace *>(trace), int(candidates.size()), candidates.data(), meets.data()) !=
      ST_OK)
    std::fill(meets.begin(), meets.end(), 1);
  TraceList kept = nullptr;
  size_t k = 0;
  for (TraceListNode *node; (node = bslistPop<TraceListNode>(&list)) != nullptr; ++k) {
    if (candidates[k] && !meets[k])
      bslistAppend(node, &kept);
    else
      traceFreeListNode(&node);
  }
  *out = kept;
  return ST_OK;
}

int TraceOffsetTrace(int side, double distance, double tol, const double *limit, const Trace *trace, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!trace) return ST_OK;
  double minArea = 0.0;
  int status = checkTolerances(false, &minArea);
  if (status != ST_OK) return status;
  if (!traceIsClosedXY(trace)) return TraceOffsetOpenSide(side, distance, tol, limit, trace, out);
  int inputOrientation = 0;
  double inputArea = 0.0;
  orientationAndArea(trace, &inputOrientation, &inputArea);
  if (inputArea < minArea) return TraceOffsetTraceClean(side, distance, tol, limit, trace, out);

  double q = tol;
  // The first attempt offsets the input itself when it needs neither simplifying nor turning;
  // `owned` is the copy an attempt works on otherwise.
  Trace *owned = nullptr;
  if (limit) {
    q = std::min(tol, *limit);
    status = preparedCopy(trace, q, side == 0, &owned);
  } else if (side == 0) {
    status = ringCopy(trace, &owned);
    if (status == ST_OK) ringReverse(owned);
  }
  if (status != ST_OK) return status;
  const Trace *work = owned ? owned : trace;
  const int orientation = owned ? orientationOf(owned) : inputOrientation;
  const double keepArea = std::max(q * q, minArea);

  TraceList result = nullptr;
  bool belowMinimum = false;
  double m = 3.0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) {
      if (owned) ringFree(&owned);
      if ((status = preparedCopy(trace, m * q, side == 0, &owned)) != ST_OK) return status;
      work = owned;
      m *= 3.0;
    }
    // The input is closed: only a copy can need closing.
    if (owned && !closedCopy(owned)) continue;
    const double workArea = owned ? traceArea(owned) : inputArea;
    if (workArea < keepArea) {
      belowMinimum = true;
      break;
    }
    status = TraceOffsetTraceOneSide(0, distance, tol, nullptr, work, &result);
    if (status == ST_OK) status = removeSmallLoops(keepArea, tol, minArea, &result);
    if (status == ST_OK)
      status = orientation == -1 ? TraceOffsetFilterLoops(distance, tol, work, &result)
                                 : filterInnerLoops(distance, tol, work, workArea, &result);
    if (status != ST_OK) {
      traceFreeList(&result);
      if (owned) ringFree(&owned);
      return status;
    }
    if (result) break;
  }
  if (owned) ringFree(&owned);
  if (result && traceListCheckClosed(result) != ST_OK) traceFreeList(&result);
  if (!result && !belowMinimum) {
    status = VRONIInterfaceOffsetRegion(side, distance, tol, q, trace, &result);
    if (status != ST_OK) {
      traceFreeList(&result);
      return status;
    }
    // Right-side loops of the fall-back run against the input; the reversal below turns them.
  }
  if (side == 0 && result) traceListReverse(result);
  *out = result;
  return ST_OK;
}

int TraceOffsetOpenSide(int side, double distance, double tol, const double *limit, const Trace *trace,
                        TraceList *out) {
  return offsetOpenSide(false, side, distance, tol, limit, trace, out);
}

int TraceOffsetOpenSideWithEnds(int side, double distance, double tol, const double *limit, const Trace *trace,
                                TraceList *out) {
  return offsetOpenSide(true, side, distance, tol, limit, trace, out);
}

int TraceOffsetTraceClean(int side, double distance, double tol, const double *limit, const Trace *trace,
                          TraceList *out) {
  (void)limit;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!trace) return ST_OK;
  double minArea = 0.0;
  int status = checkTolerances(true, &minArea);
  if (status != ST_OK) return status;
  if (!traceIsClosedXY(trace)) return STATUS_ERR(ST_BAD_ARGS);
  const double keepArea = std::max(tol * tol, minArea);
  TraceList result = nullptr;
  double m = 3.0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    Trace *work = nullptr;
    if (attempt == 0) {
      status = ringCopy(trace, &work);
      if (status == ST_OK && side == 0) ringReverse(work);
    } else {
      status = preparedCopy(trace, m * tol, side == 0, &work);
      m *= 3.0;
    }
    if (status != ST_OK) return status;
    traceFreeList(&result);
    if (!closedCopy(work)) {
      ringFree(&work);
      continue;
    }
    status = TraceOffsetTraceOneSide(1, distance, tol, nullptr, work, &result);
    if (status == ST_OK) status = removeSmallLoops(keepArea, tol, minArea, &result);
    // An inward offset (counter-clockwise copy with an inside) is checked by the inward filter:
    // the outward one keeps every counter-clockwise loop, also the inverted remains of an inward
    // offset.
    if (status == ST_OK)
      status = runsInward(work) ? TraceOffsetFilterInnerLoops(distance, tol, work, &result)
                                : TraceOffsetFilterLoops(distance, tol, work, &result);
    ringFree(&work);
    if (status != ST_OK) {
      traceFreeList(&result);
      return status;
    }
    if (result) break;
  }
  if (side == 0 && result) traceListReverse(result);
  *out = result;
  return ST_OK;
}

int TraceOffsetClosedOutward(double distance, double tol, const double *limit, Trace *trace, Trace **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!trace || !traceIsClosedXY(trace)) return STATUS_ERR(ST_BAD_ARGS);
  const bool reversed = orientationOf(trace) == 1;
  if (reversed) ringReverse(trace);
  TraceList result = nullptr;
  const int status = TraceOffsetTrace(1, distance, tol, limit, trace, &result);
  if (reversed) ringReverse(trace);
  if (status != ST_OK) {
    traceFreeList(&result);
    return status;
  }
  if (result) {
    auto *head = static_cast<TraceListNode *>(result);
    Trace *loop = head->trace;
    head->trace = nullptr;
    if (loop && reversed) ringReverse(loop);
    *out = loop;
  }
  traceFreeList(&result);
  return ST_OK;
}

int TraceOffsetList(int side, double distance, double tol, const double *limit, TraceList list, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!list) return ST_OK;
  auto *head = static_cast<TraceListNode *>(list);
  TraceListNode *node = head;
  do {
    if (node->trace) {
      TraceList loops = nullptr;
      const int status = TraceOffsetTrace(side, distance, tol, limit, node->trace, &loops);
      if (status != ST_OK) {
        traceFreeList(&loops);
        return status;
      }
      if (loops) bslistAppendList(loops, out);
    }
    node = node->next;
  } while (node != head);
  return ST_OK;
}

int TraceOffsetTrimSelfLoops(const Trace *trace, Trace **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!trace) return STATUS_ERR(ST_BAD_ARGS);
  Trace *input = const_cast<Trace *>(trace);
  if (!trace->used) return ringCopy(trace, out);
  ElemArray *crossings = nullptr;
  int status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &crossings);
  if (status != ST_OK) return status;
  status = traceFindSelfIntersections(input, crossings);
  if (status != ST_OK || crossings->count == 0) {
    arrayFree(crossings);
    return status != ST_OK ? status : ringCopy(trace, out);
  }
  TraceList parts = nullptr;
  status = traceSplitAtIntersections(crossings, input, &parts);
  arrayFree(crossings);
  if (status == ST_OK && parts) status = tracegraphChainList(1e-6, 1, &parts);
  if (status != ST_OK) {
    traceFreeList(&parts);
    return status;
  }
  Trace *best = nullptr;
  double bestLength = -1.0;
  for (TraceListNode *node; (node = bslistPop<TraceListNode>(&parts)) != nullptr;) {
    double length = 0.0;
    if (node->trace && traceGetLength(node->trace, &length) == ST_OK && length > bestLength) {
      if (best) ringFree(&best);
      best = node->trace;
      node->trace = nullptr;
      bestLength = length;
    }
    traceFreeListNode(&node);
  }
  if (!best) return ringCopy(trace, out);
  if (!traceIsClosedXY(best)) traceCloseWithin(1e-6, best);
  if (traceIsClosedXY(best)) {
    const TracePoint *a = rec(firstNode(best)), *b = rec(firstNode(trace));
    if (std::hypot(a->x - b->x, a->y - b->y) > 0.001) traceSetStartNearestTo(trace, best);
  }
  *out = best;
  return ST_OK;
}

namespace {

// Segments of a trace in a tree of XY boxes, for nearest-segment searches whose cost does not
// depend on how the segments crowd. The segments of a trace join end to end, so runs of them in
// their order make compact boxes: the tree pairs runs bottom-up. Boxes with a NaN (no order of
// their own) are halved at the median of the longer side instead.
struct SegmentTree {
  struct Seg {
    TraceSegment seg;
    BBox box;
  };
  struct Node {
    double minX, minY, maxX, maxY;
    int begin, end;      // range of `order` below the node
    int left, right;     // children, -1 for a leaf
  };
  // Leaves of up to 8 segments: a leaf's segments are screened by their plain distance, which
  // costs less than the box tests of further levels.
  static constexpr int kLeaf = 8;
  Array<Seg> segs;
  Array<int> order;
  Array<Node> nodes;
  Array<double> centres;   // while the tree is built
  int root = 0;
  double slack = 0.0;    // allowance for rounding when a box distance prunes a search

  // The straight chords between consecutive points of a trace (arcs not evaluated).
  void buildChords(const Trace *trace) {
    RingNode *first = firstNode(trace);
    if (first) {
      int index = 0;
      for (RingNode *n = first; n->next != first; n = n->next) {
        TraceSegment seg{};
        seg.kind = TRACE_SEG_LINE;
        seg.index = index++;
        seg.p0 = rec(n);
        seg.p1 = rec(n->next);
        const TracePoint *a = seg.p0, *b = seg.p1;
        segs.push_back({seg, {std::min(a->x, b->x), std::min(a->y, b->y), 0.0, std::max(a->x, b->x),
                              std::max(a->y, b->y), 0.0}});
      }
    }
    finish();
  }

  // The segments as traceNextSegment gives them; lines are read from the records directly.
  void build(const Trace *trace) {
    // Arrays kept from an earlier tree grow as they need to.
    if (segs.capacity() == 0) segs.reserve(size_t(ringCount(trace)));
    RingNode *first = firstNode(trace);
    auto push = [this](const TraceSegment &seg, const TracePoint *a, const TracePoint *b) {
      segs.push_back({seg, {std::min(a->x, b->x), std::min(a->y, b->y), 0.0, std::max(a->x, b->x),
                            std::max(a->y, b->y), 0.0}});
    };
    if (first && first->next == first) {
      TraceSegment seg{};
      seg.kind = TRACE_SEG_POINT;
      seg.startNode = seg.endNode = first;
      seg.p0 = seg.p1 = rec(first);
      push(seg, seg.p0, seg.p0);
    } else if (first) {
      RingNode *const last = first->prev;
      int index = 0;
      for (RingNode *start = first; start != last; ++index) {
        RingNode *n = start->next;
        if (!(rec(n)->flags & TRACE_POINT_ARC)) {
          TraceSegment seg{};
          seg.kind = TRACE_SEG_LINE;
          seg.index = index;
          seg.startNode = start;
          seg.endNode = n;
          seg.p0 = rec(start);
          seg.p1 = rec(n);
          push(seg, seg.p0, seg.p1);
          start = n;
          continue;
        }
        RingNode *cursor = start;
        TraceSegment seg{};
        seg.index = index - 1;
        if (!traceNextSegment(trace, &cursor, &seg)) break;
        start = cursor;
        Seg s{seg, {}};
        bsInitBox(&s.box);
        // An arc without a box has no closest point either.
        if (traceSegmentGetBBox(&seg, &s.box) == ST_OK && bsIsBoxSet(&s.box)) segs.push_back(s);
      }
    }
    finish();
  }

  void finish() {
    double scale = 0.0;
    for (const Seg &s : segs)
      scale = std::max(std::max(std::max(std::max(scale, std::fabs(s.box.minX)), std::fabs(s.box.minY)),
                                std::fabs(s.box.maxX)),
                       std::fabs(s.box.maxY));
    slack = 1e-9 * (1.0 + (std::isfinite(scale) ? scale : 0.0));
    order.resize(segs.size());
    for (size_t i = 0; i < segs.size(); ++i) order[i] = int(i);
    root = 0;
    if (segs.empty()) return;
    bool ordered = true;
    for (const Seg &s : segs)
      if (std::isnan(s.box.minX) || std::isnan(s.box.minY) || std::isnan(s.box.maxX) || std::isnan(s.box.maxY)) {
        ordered = false;
        break;
      }
    if (ordered) {
      pairRuns();
      return;
    }
    // The boxes' centres (doubled) along each axis, a NaN as HUGE_VAL to keep the order strict.
    centres.resize(2 * segs.size());
    for (size_t i = 0; i < segs.size(); ++i) {
      const BBox &b = segs[i].box;
      const double cx = b.minX + b.maxX, cy = b.minY + b.maxY;
      centres[2 * i] = std::isnan(cx) ? HUGE_VAL : cx;
      centres[2 * i + 1] = std::isnan(cy) ? HUGE_VAL : cy;
    }
    nodes.reserve(4 * segs.size() / kLeaf + 1);   // leaves hold kLeaf / 2 to kLeaf segments
    split(0, int(segs.size()));
    centres.clear();
    centres.shrink_to_fit();
  }

  // Leaves of kLeaf segments in their order, then parents of neighbouring nodes up to the root.
  void pairRuns() {
    const int count = int(segs.size());
    nodes.reserve(size_t(2 * (count / kLeaf + 1)));
    Array<int> level, above;
    for (int begin = 0; begin < count; begin += kLeaf) {
      const int end = std::min(begin + kLeaf, count);
      Node node{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, begin, end, -1, -1};
      for (int k = begin; k < end; ++k) {
        const BBox &b = segs[size_t(k)].box;
        node.minX = std::min(node.minX, b.minX);
        node.minY = std::min(node.minY, b.minY);
        node.maxX = std::max(node.maxX, b.maxX);
        node.maxY = std::max(node.maxY, b.maxY);
      }
      level.push_back(int(nodes.size()));
      nodes.push_back(node);
    }
    while (level.size() > 1) {
      above.clear();
      for (size_t i = 0; i + 1 < level.size(); i += 2) {
        const Node &l = nodes[size_t(level[i])], &r = nodes[size_t(level[i + 1])];
        const Node node{std::min(l.minX, r.minX), std::min(l.minY, r.minY), std::max(l.maxX, r.maxX),
                        std::max(l.maxY, r.maxY), l.begin, r.end, level[i], level[i + 1]};
        above.push_back(int(nodes.size()));
        nodes.push_back(node);
      }
      if (level.size() % 2) above.push_back(level.back());
      std::swap(level, above);
    }
    root = level[0];
  }

  int split(int begin, int end) {
    const int index = int(nodes.size());
    Node node{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, begin, end, -1, -1};
    for (int k = begin; k < end; ++k) {
      const BBox &b = segs[size_t(order[size_t(k)])].box;
      node.minX = std::min(node.minX, b.minX);
      node.minY = std::min(node.minY, b.minY);
      node.maxX = std::max(node.maxX, b.maxX);
      node.maxY = std::max(node.maxY, b.maxY);
    }
    nodes.push_back(node);
    if (end - begin <= kLeaf) return index;
    const bool alongX = !(node.maxY - node.minY > node.maxX - node.minX);
    const double *centre = centres.data() + (alongX ? 0 : 1);
    const int mid = begin + (end - begin) / 2;
    std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end, [centre](int a, int b) {
      const double ca = centre[2 * size_t(a)], cb = centre[2 * size_t(b)];
      return ca < cb || (ca == cb && a < b);
    });
    const int left = split(begin, mid);
    const int right = split(mid, end);
    nodes[size_t(index)].left = left;
    nodes[size_t(index)].right = right;
    return index;
  }

  // Squared XY distance from q to the closed segment of a line.
  static double plainDistance2(const TraceSegment &seg, const Point3 &q) {
    const double ax = seg.p0->x, ay = seg.p0->y, dx = seg.p1->x - ax, dy = seg.p1->y - ay;
    const double qx = q.x - ax, qy = q.y - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? (qx * dx + qy * dy) / len2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    const double ex = qx - t * dx, ey = qy - t * dy;
    return ex * ex + ey * ey;
  }

  // Squared XY distance from q to a node's box, 0 inside.
  static double boxDistance2(const Node &n, const Point3 &q) {
    const double dx = std::max(std::max(n.minX - q.x, 0.0), q.x - n.maxX);
    const double dy = std::max(std::max(n.minY - q.y, 0.0), q.y - n.maxY);
    return dx * dx + dy * dy;
  }

  struct Visit {
    int node;
    double distance2;   // squared box distance
  };

  // Nearest segment to q within `reach` (ties: the earliest segment). False when none is nearer.
  bool nearest(const Point3 &q, double reach, double *best, Point3 *closest, Array<Visit> *stack) const {
    if (nodes.empty()) return false;
    double bestHere = DBL_MAX;
    int bestIndex = -1;
    // Box and plain distances are exact up to rounding; the slack keeps ties and near ties in
    // reach of the exact measure.
    auto outside = [&](double distance2) {
      const double bound = std::min(bestHere, reach);
      return bound < DBL_MAX && distance2 > (bound + slack) * (bound + slack);
    };
    stack->clear();
    stack->push_back({root, boxDistance2(nodes[size_t(root)], q)});
    while (!stack->empty()) {
      const Visit visit = stack->back();
      stack->pop_back();
      if (outside(visit.distance2)) continue;
      const Node &n = nodes[size_t(visit.node)];
      if (n.left < 0) {
        for (int k = n.begin; k < n.end; ++k) {
          const Seg &s = segs[size_t(order[size_t(k)])];
          // A line lies at least its plain XY distance from q; only lines that may come within
          // the bound are measured the exact way.
          if (s.seg.kind == TRACE_SEG_LINE && outside(plainDistance2(s.seg, q))) continue;
          double d = 0.0;
          Point3 c{};
          if (!segmentDistance(s.seg, q, &d, &c)) continue;
          if (d < bestHere || (d == bestHere && s.seg.index < bestIndex)) {
            bestHere = d;
            bestIndex = s.seg.index;
            *closest = c;
          }
        }
        continue;
      }
      // The nearer child is searched first.
      const double dl = boxDistance2(nodes[size_t(n.left)], q), dr = boxDistance2(nodes[size_t(n.right)], q);
      if (dl <= dr) {
        stack->push_back({n.right, dr});
        stack->push_back({n.left, dl});
      } else {
        stack->push_back({n.left, dl});
        stack->push_back({n.right, dr});
      }
    }
    if (bestIndex < 0) return false;
    *best = bestHere;
    return true;
  }

  // Calls leaf(i) for the segments (positions in `segs`) in every leaf whose box lies within
  // the squared distance bound2 of q, until leaf returns true; true then.
  template <class Leaf>
  bool visitWithin(const Point3 &q, double bound2, Array<Visit> *stack, Leaf leaf) const {
    if (nodes.empty()) return false;
    stack->clear();
    stack->push_back({root, boxDistance2(nodes[size_t(root)], q)});
    while (!stack->empty()) {
      const Visit visit = stack->back();
      stack->pop_back();
      if (visit.distance2 > bound2) continue;
      const Node &n = nodes[size_t(visit.node)];
      if (n.left < 0) {
        for (int k = n.begin; k < n.end; ++k)
          if (leaf(order[size_t(k)])) return true;
        continue;
      }
      stack->push_back({n.left, boxDistance2(nodes[size_t(n.left)], q)});
      stack->push_back({n.right, boxDistance2(nodes[size_t(n.right)], q)});
    }
    return false;
  }

  // True when some segment lies at a distance d from q (as segmentDistance measures it) for
  // which `hit(d)` holds; only segments within `reach` (plus the slack) are measured, so `hit`
  // must fail beyond it. The segments are tried in no particular order.
  template <class Hit>
  bool anyWithin(const Point3 &q, double reach, Hit hit, Array<Visit> *stack) const {
    const double bound2 = (reach + slack) * (reach + slack);
    return visitWithin(q, bound2, stack, [&](int i) { return hits(segs[size_t(i)], q, bound2, hit); });
  }

  // Whether one segment is measured by anyWithin at a distance d with hit(d).
  template <class Hit>
  static bool hits(const Seg &s, const Point3 &q, double bound2, Hit hit) {
    if (s.seg.kind == TRACE_SEG_LINE && plainDistance2(s.seg, q) > bound2) return false;
    return measures(s, q, hit);
  }

  // Whether the segment's distance d from q, as segmentDistance measures it, has hit(d).
  template <class Hit>
  static bool measures(const Seg &s, const Point3 &q, Hit hit) {
    double d = 0.0;
    Point3 c{};
    return segmentDistance(s.seg, q, &d, &c) && hit(d);
  }

  // A lower bound of the squared XY distance from q to a segment: the distance to its box.
  static double lowerBound2(const Seg &s, const Point3 &q) {
    const double dx = std::max(std::max(s.box.minX - q.x, 0.0), q.x - s.box.maxX);
    const double dy = std::max(std::max(s.box.minY - q.y, 0.0), q.y - s.box.maxY);
    return dx * dx + dy * dy;
  }

  // The segments (positions in `segs`) whose lower bound from q is within `reach` plus the
  // slack, in *out; false when there are more than `most`, *out then incomplete.
  bool collectWithin(const Point3 &q, double reach, size_t most, Array<int> *out, Array<Visit> *stack) const {
    out->clear();
    const double bound2 = (reach + slack) * (reach + slack);
    return !visitWithin(q, bound2, stack, [&](int i) {
      if (lowerBound2(segs[size_t(i)], q) > bound2) return false;
      if (out->size() >= most) return true;
      out->push_back(i);
      return false;
    });
  }

  // True when some chord comes nearer to q than `limit` (> 0), measured as the clearance tests
  // measure: the squared XY distance to the chord's closest point.
  bool anyCloser(const Point3 &q, double limit, Array<Visit> *stack) const {
    const double reach2 = (limit + slack) * (limit + slack);
    return visitWithin(q, reach2, stack, [&](int i) {
      const TraceSegment &seg = segs[size_t(i)].seg;
      if (plainDistance2(seg, q) > reach2) return false;
      const Point3 a = pos(seg.p0), b = pos(seg.p1);
      Point3 c{};
      double t = 0.0, d = 0.0;
      cvClosestPointOnSegment2D(&q, &a, &b, &c, &t, &d);
      return std::sqrt((q.x - c.x) * (q.x - c.x) + (q.y - c.y) * (q.y - c.y)) < limit;
    });
  }
};

// The clearance flag of the query points against the chords of the polyline when the chord tree
// can answer it the same way the plain scan does (finite, moderate coordinates, enough work to be
// worth a tree); false leaves the answer to the scan. The flag is 1 unless some point comes
// nearer to a chord than `limit`.
bool clearanceByTree(const Trace *polyline, const Array<Point3> &points, double limit, int *flag) {
  const int chords = ringCount(polyline) - 1;
  if (chords < 1 || points.empty() || !std::isfinite(limit)) return false;
  if (double(chords) * double(points.size()) < 4096.0) return false;
  auto moderate = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e100; };
  for (const Point3 &q : points)
    if (!moderate(q.x) || !moderate(q.y)) return false;
  RingNode *first = firstNode(polyline), *n = first;
  do {
    if (!moderate(rec(n)->x) || !moderate(rec(n)->y)) return false;
    n = n->next;
  } while (n != first);
  if (limit <= 0.0) {
    *flag = 1;
    return true;
  }
  try {
    SegmentTree tree;
    tree.buildChords(polyline);
    Array<SegmentTree::Visit> stack;
    *flag = 1;
    for (const Point3 &q : points)
      if (tree.anyCloser(q, limit, &stack)) {
        *flag = 0;
        break;
      }
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}


// The least distance from the segments in `tree` to the points of b (ties to the earliest point
// and segment), as TraceOffsetMinDistance gives it.
void minDistanceTo(const SegmentTree &tree, const Trace *b, double *distance, Point3 *pointA, Point3 *pointB) {
  *distance = DBL_MAX;
  RingNode *first = firstNode(b);
  if (!first) return;
  Array<SegmentTree::Visit> stack;
  RingNode *n = first;
  Point3 previous{};
  bool havePrevious = false;
  do {
    const Point3 q = pos(rec(n));
    n = n->next;
    // A point repeated (as at the seams of joined pieces) cannot come nearer than it did.
    if (havePrevious && q.x == previous.x && q.y == previous.y && q.z == previous.z) continue;
    previous = q;
    havePrevious = true;
    double d = 0.0;
    Point3 c{};
    if (tree.nearest(q, *distance, &d, &c, &stack) && d < *distance) {
      *distance = d;
      if (pointA) *pointA = c;
      if (pointB) *pointB = q;
    }
  } while (n != first);
}

// Set once a thread's spare arrays of the at-distance tests are gone.
thread_local bool t_spareArraysEnded = false;

// The at-distance test of many loops against one input, whose segment tree is built once.
class AtDistanceTest {
public:
  AtDistanceTest(double distance, double tol, const Trace *input) : distance_(distance), tol_(tol), input_(input) {
    if (t_spareArraysEnded) return;
    Arrays &spare = spareArrays();
    if (spare.lent) return;
    spare.lent = lent_ = true;
    swapArrays(spare);
  }
  ~AtDistanceTest() {
    if (!lent_) return;
    Arrays &spare = spareArrays();
    spare.lent = false;
    if (keptBytes() > kSpareBytes) return;
    tree_.segs.clear();
    tree_.order.clear();
    tree_.nodes.clear();
    stack_.clear();
    near_.clear();
    candidates_.clear();
    frames_.clear();
    swapArrays(spare);
  }
  AtDistanceTest(const AtDistanceTest &) = delete;
  AtDistanceTest &operator=(const AtDistanceTest &) = delete;
  int test(const Trace *loop, int *flag) {
    if (!flag) return STATUS_ERR(ST_BAD_ARGS);
    *flag = 0;
    if (!loop || !input_) return STATUS_ERR(ST_BAD_ARGS);
    try {
      if (!built_) {
        tree_.build(input_);
        built_ = true;
      }
      if (!(std::isfinite(distance_) && std::isfinite(tol_) && std::fabs(distance_) < 1e100 &&
            std::fabs(tol_) < 1e100)) {
        double best = DBL_MAX;
        minDistanceTo(tree_, loop, &best, nullptr, nullptr);
        if (best < DBL_MAX && std::fabs(best - distance_) <= tol_) *flag = 1;
      } else {
        *flag = nearestAtDistance(loop) ? 1 : 0;
      }
    } catch (const std::bad_alloc &) {
      return STATUS_ERR(ST_NO_MEMORY);
    }
    return ST_OK;
  }

private:
  // Whether the least distance m from the tree's segments to the loop's points meets
  // |m - distance| <= tol, without finding m. Below the distance that test grows with d, above
  // it falls, so m fails it when some d below the distance fails it, and meets it otherwise
  // exactly when some d meets it.
  bool nearestAtDistance(const Trace *loop) {
    auto meets = [this](double d) { return std::fabs(d - distance_) <= tol_; };
    RingNode *first = firstNode(loop);
    if (!first) return false;
    const double low = distance_ - tol_;
    if (low + tree_.slack > 0.0 && anyPointWithin(loop, low, [&](double d) { return d < distance_ && !meets(d); }))
      return false;
    const double high = distance_ + tol_;
    if (!(high + tree_.slack >= 0.0)) return false;
    RingNode *n = first;
    do {
      if (tree_.anyWithin(pos(rec(n)), high, meets, &stack_)) return true;
      n = n->next;
    } while (n != first);
    return false;
  }

  // Whether some point of the loop has a segment that anyWithin(point, reach, hit) finds, where
  // hit fails beyond `reach`. The points are taken in order: the segments that may come in reach
  // over the next stretch of path are gathered once around its first point, and each is
  // measured again only when the path walked since could have brought it in reach. A point q
  // walked w from a measure at p is at least |p - s| - w from segment s. The stretch follows
  // how many segments a gathering finds.
  template <class Hit>
  bool anyPointWithin(const Trace *loop, double reach, Hit hit) {
    RingNode *first = firstNode(loop), *n = first;
    if (!first) return false;
    const double bound2 = (reach + tree_.slack) * (reach + tree_.slack);
    const double base = std::max(reach, 0.0);
    double stretch = kStretch * base, next = stretch;
    // Allowance for the rounding of the bounds and of the path's sum.
    const double guard = tree_.slack + 1e-10 * (std::fabs(reach) + kMostStretch * base);
    // A line whose frame puts it farther than this from a point is not measured there.
    const double farther = reach + 2.0 * guard, farther2 = farther * farther;
    Point3 previous{};
    double walked = 0.0;   // path since the first point of the stretch
    int steps = 0;
    bool started = false, crowded = false;
    do {
      const Point3 q = pos(rec(n));
      n = n->next;
      // A point repeated (as at the seams of joined pieces) is as far from every segment.
      if (started && q.x == previous.x && q.y == previous.y && q.z == previous.z) continue;
      if (started) {
        const double dx = q.x - previous.x, dy = q.y - previous.y;
        walked += std::sqrt(dx * dx + dy * dy);
        ++steps;
      }
      previous = q;
      if (!started || !(walked <= stretch) || steps > kStretchSteps) {
        started = true;
        walked = 0.0;
        steps = 0;
        stretch = next;
        crowded = !tree_.collectWithin(q, reach + stretch + 2.0 * guard, kCandidates, &near_, &stack_);
        // Dense segments are gathered over shorter stretches, sparse ones over longer.
        if ((crowded || near_.size() > kBusy) && next > kLeastStretch * base)
          next *= 0.5;
        else if (near_.size() < kQuiet && next < kMostStretch * base)
          next *= 2.0;
        candidates_.clear();
        if (!crowded)
          for (int s : near_) candidates_.push_back(candidateOf(s));
      }
      if (crowded) {
        if (tree_.anyWithin(q, reach, hit, &stack_)) return true;
        continue;
      }
      for (Candidate &c : candidates_) {
        if (c.due > walked) continue;   // a NaN is measured
        // A line's distance from its frame: across its carrier and along it beyond its ends.
        // Beyond the reach, less the path walked since, it bounds the distance as the box's does.
        const double rx = q.x - c.ax, ry = q.y - c.ay;
        const double across = c.nx * rx + c.ny * ry, along = c.ny * rx - c.nx * ry;
        const double past = along < 0.0 ? -along : (along > c.length ? along - c.length : 0.0);
        const double apart2 = across * across + past * past;
        if (apart2 > farther2) {
          c.due = walked + (std::sqrt(apart2) - farther);
          continue;
        }
        const SegmentTree::Seg &s = tree_.segs[size_t(c.segment)];
        double bound = SegmentTree::lowerBound2(s, q);
        if (!(bound > bound2)) {
          // A line's plain distance is the nearer bound and hits() would take it anyway.
          if (s.seg.kind == TRACE_SEG_LINE) {
            const double plain = SegmentTree::plainDistance2(s.seg, q);
            if (!(plain > bound2) && SegmentTree::measures(s, q, hit)) return true;
            bound = std::max(bound, plain);
          } else if (SegmentTree::hits(s, q, bound2, hit)) {
            return true;
          }
        }
        c.due = walked + (std::sqrt(bound) - reach - 2.0 * guard);
      }
    } while (n != first);
    return false;
  }

  struct Candidate {
    int segment;
    double due;       // path since the stretch's first point at which it is measured again
    double nx, ny;    // unit normal of a line (0 for other segments)
    double ax, ay;    // the line's first point
    double length;    // the line's (HUGE_VAL for other segments: no bound along them)
  };

  // A fresh candidate: measured at the next point, with the frame of a line of some length.
  // The frames are worked out once for each segment of the tree.
  Candidate candidateOf(int segment) {
    if (frames_.empty()) frames_.resize(tree_.segs.size(), Candidate{-1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    Candidate &c = frames_[size_t(segment)];
    if (c.segment < 0) {
      c = Candidate{segment, -1.0, 0.0, 0.0, 0.0, 0.0, HUGE_VAL};
      const TraceSegment &seg = tree_.segs[size_t(segment)].seg;
      if (seg.kind == TRACE_SEG_LINE) {
        const double dx = seg.p1->x - seg.p0->x, dy = seg.p1->y - seg.p0->y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0 && std::isfinite(length)) {
          c.nx = -dy / length;
          c.ny = dx / length;
          c.ax = seg.p0->x;
          c.ay = seg.p0->y;
          c.length = length;
        }
      }
    }
    return c;
  }
  static constexpr double kStretch = 1.0;        // stretch of path per gathering, over the reach
  static constexpr double kLeastStretch = 0.125;  // the stretch halves and doubles between these
  static constexpr double kMostStretch = 4.0;
  static constexpr size_t kBusy = 32;             // segments of a gathering to halve the stretch
  static constexpr size_t kQuiet = 8;             // and to double it
  static constexpr int kStretchSteps = 4096;      // points per gathering at most
  static constexpr size_t kCandidates = 256;      // more go back to a tree search per point

  // The working arrays, which keep their room for the thread's next test (a filter tests the
  // loops of every attempt and every call against inputs of much the same size). One test at a
  // time borrows them; beyond kSpareBytes they go back to the heap.
  struct Arrays {
    Array<SegmentTree::Seg> segs;
    Array<int> order;
    Array<SegmentTree::Node> nodes;
    Array<SegmentTree::Visit> stack;
    Array<int> near;
    Array<Candidate> candidates, frames;
    bool lent = false;
    ~Arrays() { t_spareArraysEnded = true; }
  };
  static constexpr size_t kSpareBytes = size_t(4) << 20;
  static Arrays &spareArrays() {
    thread_local Arrays spare;
    return spare;
  }
  void swapArrays(Arrays &other) {
    tree_.segs.swap(other.segs);
    tree_.order.swap(other.order);
    tree_.nodes.swap(other.nodes);
    stack_.swap(other.stack);
    near_.swap(other.near);
    candidates_.swap(other.candidates);
    frames_.swap(other.frames);
  }
  size_t keptBytes() const {
    return tree_.segs.capacity() * sizeof(SegmentTree::Seg) + tree_.order.capacity() * sizeof(int) +
           tree_.nodes.capacity() * sizeof(SegmentTree::Node) + stack_.capacity() * sizeof(SegmentTree::Visit) +
           near_.capacity() * sizeof(int) + (candidates_.capacity() + frames_.capacity()) * sizeof(Candidate);
  }

  double distance_, tol_;
  const Trace *input_;
  bool lent_ = false;
  Array<SegmentTree::Visit> stack_;
  Array<int> near_;
  Array<Candidate> candidates_;
  Array<Candidate> frames_;   // by segment; segment -1 until worked out
  SegmentTree tree_;
  bool built_ = false;
};

// The boxes of the input and the loops of a filter, each taken once when first asked for: a
// long profile gives many loops, and each is compared with the input and with the others.
class LoopBoxes {
public:
  BBox of(const Trace *t) {
    const auto found = boxes_.find(t);
    if (found != boxes_.end()) return found->second;
    BBox box;
    bsInitBox(&box);
    traceGetBBox(t, &box);
    try {
      boxes_.emplace(t, box);
    } catch (...) {
    }
    return box;
  }
  void forget(const Trace *t) { boxes_.erase(t); }

  // The relation of a to b as tracenestCompareTraces gives it, -1 when it fails. Where b's box
  // is not taken yet and b's first point lies in a's box, that point's box stands in for it:
  // either box is set and overlaps a's, which is all the comparison asks of it.
  int relation(const Trace *a, const Trace *b) {
    if (!a || !b) return -1;
    const BBox boxA = of(a);
    BBox boxB;
    if (boxes_.find(b) != boxes_.end() || !firstPointBox(b, boxA, &boxB)) boxB = of(b);
    int relation = 0;
    if (tracenestCompareTracesInBoxes(a, &boxA, b, &boxB, &relation) != ST_OK) return -1;
    return relation;
  }

private:
  // The box of t's first point, when the point is finite (every box of t then holds it) and in
  // the XY extent of a set box `other`.
  static bool firstPointBox(const Trace *t, const BBox &other, BBox *box) {
    RingNode *first = firstNode(t);
    if (!first || !bsIsBoxSet(&other)) return false;
    const TracePoint *p = rec(first);
    auto finite = [](double v) { return std::fabs(v) < DBL_MAX; };
    if (!finite(p->x) || !finite(p->y) || !finite(p->z)) return false;
    if (!(other.minX <= p->x && p->x <= other.maxX && other.minY <= p->y && p->y <= other.maxY)) return false;
    *box = {p->x, p->y, p->z, p->x, p->y, p->z};
    return true;
  }

  std::unordered_map<const Trace *, BBox> boxes_;
};

}  // namespace

int TraceOffsetFilterLoops(double distance, double tol, const Trace *input, TraceList *loops) {
  if (!loops || !input) return STATUS_ERR(ST_BAD_ARGS);
  AtDistanceTest atDistance(distance, tol, input);
  LoopBoxes boxes;
  // Orientations likewise: each loop's is asked once for every other loop.
  std::unordered_map<const Trace *, int> orientations;
  auto orientationOfLoop = [&orientations](const Trace *t) {
    const auto found = orientations.find(t);
    if (found != orientations.end()) return found->second;
    const int o = orientationOf(t);
    try {
      orientations.emplace(t, o);
    } catch (...) {
    }
    return o;
  };
  auto relationOf = [&boxes](const Trace *a, const Trace *b) { return boxes.relation(a, b); };
  const int count = bslistCount(*loops);
  for (int i = 0; i < count; ++i) {
    TraceListNode *l = bslistPop<TraceListNode>(loops);
    if (!l) break;
    bool keep = true;
    if (orientationOfLoop(l->trace) != 1) {
      if (relationOf(input, l->trace) == 0) {
        keep = false;
      } else if (*loops) {
        auto *head = static_cast<TraceListNode *>(*loops);
        TraceListNode *s = head;
        do {
          const int r = relationOf(l->trace, s->trace);
          if (r == 1 || (r == -1 && relationOf(s->trace, l->trace) != 1)) {
            keep = false;
            break;
          }
          s = s->next;
        } while (s != head);
      }
    }
    if (keep) {
      bslistAppend(l, loops);
    } else {
      boxes.forget(l->trace);
      orientations.erase(l->trace);
      traceFreeListNode(&l);
    }
  }
  const int remaining = bslistCount(*loops);
  if (remaining < 2) return ST_OK;
  for (int i = 0; i < remaining; ++i) {
    TraceListNode *l = bslistPop<TraceListNode>(loops);
    if (!l) break;
    const int lo = orientationOfLoop(l->trace);
    bool keep = true;
    if (lo != -1) {
      bool container = false;
      bool drop = false;
      if (*loops) {
        auto *head = static_cast<TraceListNode *>(*loops);
        TraceListNode *s = head;
        do {
          const int so = orientationOfLoop(s->trace);
          if (so == lo && relationOf(s->trace, l->trace) == 1) {
            drop = true;
            break;
          }
          if (so != lo && relationOf(l->trace, s->trace) == 1) {
            container = true;
            break;
          }
          s = s->next;
        } while (s != head);
      }
      if (drop || !container) {
        keep = false;
      } else {
        int flag = 0;
        const int status = atDistance.test(l->trace, &flag);
        if (status != ST_OK) {
          bslistAppend(l, loops);
          return status;
        }
        keep = flag != 0;
      }
    }
    if (keep) {
      bslistAppend(l, loops);
    } else {
      boxes.forget(l->trace);
      orientations.erase(l->trace);
      traceFreeListNode(&l);
    }
  }
  return ST_OK;
}

namespace {

// The inward filter of loops offset from `input`, whose area is given.
int filterInnerLoops(double distance, double tol, const Trace *input, double inputArea, TraceList *loops) {
  if (!loops || !input) return STATUS_ERR(ST_BAD_ARGS);
  if (!*loops) return ST_OK;
  int status = TraceOffsetKeepAtDistance(distance, tol, input, loops);
  if (status != ST_OK) return status;
  const int count = bslistCount(*loops);
  for (int i = 0; i < count; ++i) {
    TraceListNode *l = bslistPop<TraceListNode>(loops);
    if (!l) break;
    int orientation = 0;
    double area = 0.0;
    orientationAndArea(l->trace, &orientation, &area);
    if (orientation == -1 || area >= inputArea)
      traceFreeListNode(&l);
    else
      bslistAppend(l, loops);
  }
  const int remaining = bslistCount(*loops);
  if (remaining < 2) return ST_OK;
  LoopBoxes boxes;
  auto relationOf = [&boxes](const Trace *a, const Trace *b) { return boxes.relation(a, b); };
  for (int i = 0; i < remaining; ++i) {
    TraceListNode *l = bslistPop<TraceListNode>(loops);
    if (!l) break;
    bool keep = true;
    if (*loops) {
      auto *head = static_cast<TraceListNode *>(*loops);
      TraceListNode *s = head;
      do {
        const int r = relationOf(s->trace, l->trace);
        if (r == 1 || (r == -1 && relationOf(l->trace, s->trace) != 1)) {
          keep = false;
          break;
        }
        s = s->next;
      } while (s != head);
    }
    if (keep) keep = relationOf(l->trace, input) == 1;
    if (keep) {
      bslistAppend(l, loops);
    } else {
      boxes.forget(l->trace);
      traceFreeListNode(&l);
    }
  }
  return ST_OK;
}

}  // namespace

int TraceOffsetFilterInnerLoops(double distance, double tol, const Trace *input, TraceList *loops) {
  if (!loops || !input) return STATUS_ERR(ST_BAD_ARGS);
  if (!*loops) return ST_OK;
  return filterInnerLoops(distance, tol, input, traceArea(input), loops);
}

int TraceOffsetKeepAtDistance(double distance, double tol, const Trace *input, TraceList *loops) {
  if (!loops || !input) return STATUS_ERR(ST_BAD_ARGS);
  AtDistanceTest atDistance(distance, tol, input);
  const int count = bslistCount(*loops);
  for (int i = 0; i < count; ++i) {
    TraceListNode *l = bslistPop<TraceListNode>(loops);
    if (!l) break;
    int flag = 0;
    if (l->trace && traceIsClosedXY(l->trace)) {
      const int status = atDistance.test(l->trace, &flag);
      if (status != ST_OK) {
        bslistAppend(l, loops);
        return status;
      }
    }
    if (flag)
      bslistAppend(l, loops);
    else
      traceFreeListNode(&l);
  }
  return ST_OK;
}

int TraceOffsetIsAtDistance(double distance, double tol, const Trace *input, const Trace *loop, int *flag) {
  if (!flag) return STATUS_ERR(ST_BAD_ARGS);
  *flag = 0;
  double best = DBL_MAX;
  Point3 a{}, b{};
  const int status = TraceOffsetMinDistance(input, loop, &best, &a, &b);
  if (status != ST_OK) return status;
  if (best < DBL_MAX && std::fabs(best - distance) <= tol) *flag = 1;
  return ST_OK;
}


int TraceOffsetMinDistance(const Trace *a, const Trace *b, double *distance, Point3 *pointA, Point3 *pointB) {
  if (!a || !b || !distance) return STATUS_ERR(ST_BAD_ARGS);
  *distance = DBL_MAX;
  if (!firstNode(b)) return ST_OK;
  try {
    SegmentTree tree;
    tree.build(a);
    minDistanceTo(tree, b, distance, pointA, pointB);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

int TraceOffsetClearsPolyline(double distance, double tol, const Trace *polyline, const Trace *pass, int *flag) {
  if (!flag) return STATUS_ERR(ST_BAD_ARGS);
  *flag = 0;
  if (!polyline || !pass || !firstNode(pass) || !firstNode(polyline)) return ST_OK;
  RingNode *first = firstNode(pass), *n = first;
  try {
    Array<Point3> points;
    do {
      points.push_back(pos(rec(n)));
      n = n->next;
    } while (n != first);
    if (clearanceByTree(polyline, points, distance - tol, flag)) return ST_OK;
  } catch (const std::bad_alloc &) {
  }
  double best = DBL_MAX;
  n = first;
  do {
    double d2 = DBL_MAX;
    if (chordDistance2(polyline, pos(rec(n)), &d2)) best = std::min(best, d2);
    n = n->next;
  } while (n != first);
  if (best < DBL_MAX) *flag = std::sqrt(best) >= distance - tol ? 1 : 0;
  return ST_OK;
}

int TraceOffsetClearsPolylineMid(double distance, double tol, const Trace *polyline, const Trace *pass, int *flag) {
  if (!flag) return STATUS_ERR(ST_BAD_ARGS);
  *flag = 0;
  if (!pass || ringCount(pass) < 2) return ST_OK;
  double best = DBL_MAX;
  bool measured = false;
  RingNode *first = firstNode(pass);
  if (ringCount(pass) == 2) {
    const Point3 a = pos(rec(first)), b = pos(rec(first->next));
    const Point3 mid = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    measured = chordDistance2(polyline, mid, &best);
  } else {
    RingNode *n = first;
    if (polyline && firstNode(polyline)) {
      try {
        Array<Point3> points;
        do {
          if (!(rec(n)->flags & TRACE_POINT_PIECE_START)) points.push_back(pos(rec(n)));
          n = n->next;
        } while (n != first);
        if (clearanceByTree(polyline, points, distance - tol, flag)) return ST_OK;
      } catch (const std::bad_alloc &) {
      }
    }
    n = first;
    do {
      if (!(rec(n)->flags & TRACE_POINT_PIECE_START)) {
        double d2 = DBL_MAX;
        if (chordDistance2(polyline, pos(rec(n)), &d2)) {
          measured = true;
          best = std::min(best, d2);
        }
      }
      n = n->next;
    } while (n != first);
  }
  if (!measured) {
    *flag = 1;
    return ST_OK;
  }
  *flag = std::sqrt(best) >= distance - tol ? 1 : 0;
  return ST_OK;
}

void TraceOffsetOrientTree(int type, int depth, BsList nest) {
  if (!nest) return;
  auto *head = static_cast<TraceNest *>(nest);
  TraceNest *node = head;
  do {
    if (node->trace && (type == 1 || (type == 2 && depth % 2 != 0))) ringReverse(node->trace);
    TraceOffsetOrientTree(type, depth + 1, node->children);
    node = node->next;
  } while (node != head);
}

void TraceOffsetOrientTreeByDepth(int type, int depth, BsList nest) {
  if (!nest) return;
  auto *head = static_cast<TraceNest *>(nest);
  TraceNest *node = head;
  do {
    if (node->trace) {
      const int o = orientationOf(node->trace);
      if ((type == 0 && o == 1) || (type == 1 && o == -1) || (type == 2 && depth % 2 != 0)) ringReverse(node->trace);
    }
    TraceOffsetOrientTreeByDepth(type, depth + 1, node->children);
    node = node->next;
  } while (node != head);
}
