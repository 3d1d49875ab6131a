// Turning offsets: closed loops and open profiles offset with retries on coarser copies, the cut
// boundary of the nose centre, roughing regions, finishing offsets and levels, and the collection
// of a region's offsets into pass groups.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/array.h"
#include "core/bslist.h"
#include "core/status.h"
#include "machining/ttool.h"
#include "trace/TraceOffset.h"
#include "trace/TraceOffset_corner.h"
#include "trace/TraceOffset_segment.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"
#include "turning/TPath.h"
#include "turning/TraceTurning.h"
#include "turning/TraceTurning_nest.h"

namespace {

// The flags tell which half of a doubled-back loop an offset point came from. This code sets only
// the first; the second is just tested here, when TraceTurningOffsetSteps picks the points to
// keep.
constexpr int32_t kBackFlag = TRACE_POINT_CORNER_CONDITION;   // 0x200: the doubled-back half
constexpr int32_t kTurnFlag = TRACE_POINT_CORNER2;            // 0x100: the fans where it turns back

TracePoint *rec(RingNode *node) { return static_cast<TracePoint *>(node->data); }
RingNode *firstNode(const Trace *t) { return t ? static_cast<RingNode *>(t->used) : nullptr; }

// A failed measurement counts as area 0, so the callers that compare against a minimum area take
// the trace for a too small one instead of stopping with an error.
double areaOf(const Trace *t) {
  double area = 0.0;
  if (traceGetArea(t, &area) != ST_OK) return 0.0;
  return area;
}

// The status is dropped and 0 stands for an unknown orientation. TraceTurningOffsetRegion tests
// for -1, so 0 is handled there like 1.
int orientationOf(const Trace *t) {
  int o = 0;
  traceGetOrientation(t, &o);
  return o;
}

int readTolerance(int index, double *value) {
  *value = 0.0;
  bsGetTolerance(index, value);
  // The negated comparison also rejects NaN, which a plain `*value < 1e-6` would let through.
  if (!(*value >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  return ST_OK;
}

// A copy of the trace, simplified at `simplify` (when above 0) and freed of self-intersections,
// reversed when asked.
int workCopy(const Trace *trace, double simplify, bool reverse, Trace **out) {
  *out = nullptr;
  Trace *copy = nullptr;
  int status = traceCopy(trace, &copy);
  if (status != ST_OK) return status;
  // Simplifying can make the trace cross itself, so the crossings are removed after it and not
  // before. Without simplification the copy keeps the shape of the input.
  if (simplify > 0.0) {
    status = traceSimplify(simplify, nullptr, nullptr, copy);
    if (status == ST_OK) status = traceRemoveSelfIntersections(&copy);
  }
  // The removal takes the address of the copy and may leave it null. That is turned into an error
  // here, so that ST_OK promises the callers a trace.
  if (status == ST_OK && !copy) status = STATUS_ERR(ST_FAILURE);
  if (status != ST_OK) {
    ringFree(&copy);
    return status;
  }
  if (reverse) ringReverse(copy);
  *out = copy;
  return ST_OK;
}

// Simplifies every trace at 1e-6 and removes its zero-length segments; traces that vanish go.
int cleanLoops(TraceList *list) {
  TraceList kept = nullptr;
  int status = ST_OK;
  // The loop drains the list even after an error: the remaining nodes move over untouched, so the
  // caller still gets one complete list to free.
  for (TraceListNode *node; (node = bslistPop<TraceListNode>(list)) != nullptr;) {
    if (status == ST_OK && node->trace) {
      status = traceSimplify(1e-6, nullptr, nullptr, node->trace);
      if (status == ST_OK) status = traceRemoveZeroSegments(&node->trace);
    }
    if (node->trace)
      bslistAppend(node, &kept);
    else
      traceFreeListNode(&node);
  }
  *list = kept;
  return status;
}

TraceNest *nestHead(BsList list) { return static_cast<TraceNest *>(list); }

}  // namespace

int TraceTurningAdoptAsNodes(TraceList *list, BsList *nest) {
  BsList fresh = nullptr;
  int status = tracenestCreateNodes(list, &fresh);
  if (status != ST_OK) {
    traceFreeNestTree(&fresh);   // the nodes do not own the traces yet
    return status;
  }
  // The nest nodes own the traces by now. Each trace is unhooked before its list node goes, and
  // the bare node is released with free.
  for (TraceListNode *node; (node = bslistPop<TraceListNode>(list)) != nullptr;) {
    node->trace = nullptr;
    std::free(node);
  }
  bslistAppendList(fresh, nest);
  return ST_OK;
}

int TraceTurningOffsetByType(int variant, int cutType, double d1, double d2, const Point3 *direction, double t,
                             const double *s, const Trace *trace, TraceList *out) {
  (void)s;
  // The output is cleared before the other checks, so on every later error return it is null and
  // the caller has nothing to free.
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!trace) return ST_OK;
  double tol1 = 0.0;
  int status = readTolerance(1, &tol1);
  if (status != ST_OK) return status;
  // Smallest loop area worth keeping, tied to the machining tolerance: with a tolerance of 0.001
  // it is 0.01.
  const double minArea = 10.0 * tol1;
  if (ringCount(trace) < 2) return ST_OK;
  double area = 0.0;
  // The area itself is not used further on. The call serves as a check that the trace can be
  // measured at all.
  if (traceGetArea(trace, &area) != ST_OK) return STATUS_ERR(ST_BAD_ARGS);

  // Without a direction the spindle axis, +x, is used.
  const Point3 along = direction ? *direction : Point3{1.0, 0.0, 0.0};
  TraceList raw = nullptr;
  if (variant == 0)
    status = traceOffsetOpen(d1, t, trace, &raw);
  else if (cutType == 0)
    status = traceOffsetClosed(d1, t, trace, &raw);
  else if (cutType == 1)
    status = traceOffsetCornerLoops(t, d1, d2, &along, trace, &raw);
  else if (cutType == 2)
    status = traceOffsetCornerExtend(t, d1, d2, &along, trace, &raw);
  if (status != ST_OK) {
    traceFreeList(&raw);
    return status;
  }
  // Counted before the loop below empties the list. The count decides later whether different
  // curves must be cut against one another.
  const int curves = bslistCount(raw);
  TraceList pieces = nullptr;
  for (TraceListNode *node; status == ST_OK && (node = bslistPop<TraceListNode>(&raw)) != nullptr;) {
    if (!node->trace) {
      traceFreeListNode(&node);
      continue;
    }
    // A curve that crosses itself is replaced by its pieces. When no piece survives the removal of
    // degenerate ones, the split list is null and the uncut curve is kept instead.
    int crosses = 0;
    status = traceHasSelfIntersection(node->trace, &crosses);
    if (status == ST_OK && crosses) {
      TraceList split = nullptr;
      status = traceSplitAtSelfIntersections(node->trace, &split);
      if (status == ST_OK) status = traceListRemoveDegenerate(&split);
      if (status == ST_OK && split) {
        bslistAppendList(split, &pieces);
        traceFreeListNode(&node);
        continue;
      }
      traceFreeList(&split);
    }
    if (status == ST_OK)
      bslistAppend(node, &pieces);
    else
      traceFreeListNode(&node);
  }
  // The crossings within one curve are already cut above, so this step is needed only when there
  // were several curves, which may cross one another.
  if (status == ST_OK && curves > 1 && bslistCount(pieces) > 1) {
    status = traceListSplitAtIntersections(&pieces);
    if (status == ST_OK) status = traceListRemoveDegenerate(&pieces);
  }
  // The cuts leave open pieces. They must be chained and closed before the area filter, which
  // judges whole loops.
  if (status == ST_OK) status = tracegraphChainList(1e-12, 1, &pieces);
  if (status == ST_OK) {
    traceListCloseWithin(1e-12, pieces);
    // With t = 0.5 and a tolerance of 0.001 the limit is max(0.25, 0.01) = 0.25; with t = 0.05 it
    // is max(0.0025, 0.01) = 0.01.
    status = traceListRemoveSmallAreas(std::max(t * t, minArea), nullptr, &pieces);
  }
  // After an error in the loop above this list still holds the curves not yet popped.
  traceFreeList(&raw);
  if (status != ST_OK) {
    traceFreeList(&pieces);
    return status;
  }
  *out = pieces;
  return ST_OK;
}

// Offsets a closed trace by t and tries again on ever coarser copies while nothing comes out. Open
// traces go to TraceTurningOffsetSteps, and loops of tiny area to TraceOffsetTraceClean. ST_OK
// with a null list means that no offset was found, so callers that need one must test the list as
// well.
int TraceTurningOffsetRegion(int side, int cutType, double d1, double d2, const Point3 *direction, double t,
                             const double *s, const Trace *trace, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!trace) return ST_OK;
  double tol1 = 0.0;
  int status = readTolerance(1, &tol1);
  if (status != ST_OK) return status;
  const double minArea = 10.0 * tol1;
  if (!traceIsClosedXY(trace)) return TraceTurningOffsetSteps(side, cutType, d1, d2, direction, t, s, trace, out);
  if (areaOf(trace) < minArea) return TraceOffsetTraceClean(side, d1, t, s, trace, out);

  // *s can lower the simplification and the area limit but not the offset distance, which stays t.
  const double r = s ? std::min(t, *s) : t;
  const double keepArea = std::max(r * r, minArea);
  Trace *work = nullptr;
  if ((status = workCopy(trace, s ? r : 0.0, side == 0, &work)) != ST_OK) return status;
  // Taken from the first copy and kept for the retries, so the choice of loop filter below cannot
  // change between attempts.
  const int orientation = orientationOf(work);

  TraceList loops = nullptr;
  // The attempts simplify at 0 (or r when s is given), 3r, 9r and 27r. With t = 0.4 and no s that
  // is 0, 1.2, 3.6 and 10.8.
  double k = 3.0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) {
      ringFree(&work);
      status = workCopy(trace, k * r, side == 0, &work);
      k *= 3.0;
      if (status != ST_OK) return status;
    }
    // A copy that has shrunk below the area limit ends the attempts; a still coarser one is not
    // tried. The result is then null with ST_OK.
    if (areaOf(work) < keepArea) break;
    status = TraceTurningOffsetByType(0, cutType, d1, d2, direction, t, nullptr, work, &loops);
    if (status == ST_OK) status = traceListRemoveSmallAreas(keepArea, nullptr, &loops);
    if (status == ST_OK)
      status = orientation == -1 ? TraceOffsetFilterLoops(d1, t, work, &loops)
                                 : TraceOffsetFilterInnerLoops(d1, t, work, &loops);
    if (status != ST_OK) {
      traceFreeList(&loops);
      ringFree(&work);
      return status;
    }
    if (loops) break;
  }
  ringFree(&work);
  // For side 0 the working copy was reversed, so the loops are turned back to the direction of the
  // input.
  if (side == 0 && loops) traceListReverse(loops);
  *out = loops;
  return ST_OK;
}

// Offsets an open profile by making a closed loop of it: out along the profile and back along a
// reversed copy. After the offset, the points that stem from the way back or from the turns are
// dropped, and the remaining runs are joined into open traces. A closed trace is refused;
// TraceTurningOffsetRegion uses the same closedness test, so its calls do not end in that error.
int TraceTurningOffsetSteps(int side, int cutType, double d1, double d2, const Point3 *direction, double t,
                            const double *s, const Trace *trace, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!trace) return ST_OK;
  double tol1 = 0.0, tol7 = 0.0;
  int status = readTolerance(1, &tol1);
  if (status == ST_OK) status = readTolerance(7, &tol7);
  if (status != ST_OK) return status;
  const double minArea = 10.0 * tol1;
  if (traceIsClosedXY(trace)) return STATUS_ERR(ST_BAD_ARGS);

  const double r = s ? std::min(t, *s) : t;
  const double keepArea = std::max(r * r, minArea);
  TraceList loops = nullptr;
  double k = 3.0;
  for (int attempt = 0; attempt < 4 && !loops; ++attempt) {
    Trace *loop = nullptr;
    // Same sequence as in TraceTurningOffsetRegion: 0 (or r when s is given), then 3r, 9r and 27r.
    // The loop is built anew from the input for each attempt, so the errors of simplifying do not
    // add up.
    const double simplify = attempt == 0 ? (s ? r : 0.0) : k * r;
    if (attempt > 0) k *= 3.0;
    if ((status = workCopy(trace, simplify, false, &loop)) != ST_OK) return status;
    // Out along the profile and back along its reversed copy, the way back flagged. The turning
    // point is not repeated (the corner offsets refuse zero-length segments); it carries the flag
    // of the segment it starts in walking order: the way back, or, once the loop is reversed for
    // side 0, the way out.
    traceSetPointFlags(0, loop);
    Trace *back = nullptr;
    status = traceCopy(loop, &back);
    if (status == ST_OK) {
      ringReverse(back);
      traceSetPointFlags(kBackFlag, back);
      RingNode *turn = firstNode(back);
      ringReleaseFoundNode(turn, back);
      // For a profile A, B, C the loop is A, B, C, B, A. With side 1 the flag sits on C and the
      // last two points. With side 0 C stays unflagged: after the reversal the walk is A, B (both
      // flagged), C, B, A, and the segment starting at C belongs to the way out.
      if (side != 0) rec(firstNode(loop)->prev)->flags |= kBackFlag;
      status = ringMergeInto(&back, &loop);
    }
    if (status != ST_OK) {
      ringFree(&back);
      ringFree(&loop);
      return status;
    }
    if (side == 0) ringReverse(loop);
    status = TraceTurningOffsetByType(1, cutType, d1, d2, direction, t, nullptr, loop, &loops);
    if (status == ST_OK) status = traceListRemoveSmallAreas(keepArea, nullptr, &loops);
    // The filter needs the loop that was offset, so the loop is freed only after this call.
    if (status == ST_OK) status = TraceOffsetFilterLoops(d1, t, loop, &loops);
    ringFree(&loop);
    if (status != ST_OK) {
      traceFreeList(&loops);
      return status;
    }
  }
  if (!loops) return ST_OK;
  // Done before the runs are cut out, so that they follow the direction of the input profile.
  if (side == 0) traceListReverse(loops);

  // The runs of points that belong to neither the way back nor the turns are the offset.
  TraceList runs = nullptr;
  Trace *run = nullptr;
  // Ends the current run and hands it to the list. A run of a single point has no segment and is
  // dropped; without an open run the call does nothing.
  auto closeRun = [&]() {
    int st = ST_OK;
    if (run) {
      if (ringCount(run) >= 2)
        st = traceListAppendTrace(run, &runs);
      else
        ringFree(&run);
      run = nullptr;
    }
    return st;
  };
  for (TraceListNode *node = static_cast<TraceListNode *>(loops); status == ST_OK && node;) {
    RingNode *first = firstNode(node->trace);
    if (first) {
      // The walk starts at the ring's first node and closes the run at the last one. A run that
      // passes over this place therefore comes out in two pieces, which the join below can put
      // together.
      RingNode *n = first;
      do {
        // A copy of the point, so clearing the arc flag for the start of a run leaves the loop as
        // it is.
        TracePoint p = *rec(n);
        if (p.flags & (kBackFlag | kTurnFlag)) {
          status = closeRun();
        } else {
          if (!run) status = ringCreate(int(sizeof(TracePoint)), &run);
          // A run never starts inside an arc.
          if (status == ST_OK && ringCount(run) == 0) p.flags &= ~TRACE_POINT_ARC;
          if (status == ST_OK) status = ringAppend(run, &p);
        }
        n = n->next;
      } while (status == ST_OK && n != first);
      if (status == ST_OK) status = closeRun();
    }
    node = node->next == loops ? nullptr : node->next;
  }
  // A run is still open here only after an error inside the walk.
  if (run) ringFree(&run);
  traceFreeList(&loops);
  // A run cannot end inside an arc either.
  if (status == ST_OK && runs) {
    auto *head = static_cast<TraceListNode *>(runs);
    TraceListNode *node = head;
    do {
      RingNode *last = firstNode(node->trace)->prev;
      rec(last)->flags &= ~TRACE_POINT_ARC;
      node = node->next;
    } while (node != head);
  }
  // Joining uses tolerance 7, whereas the area limit above comes from tolerance 1. A single run
  // has nothing to be joined to.
  if (status == ST_OK && bslistCount(runs) > 1) status = traceListJoin(tol7, &runs);
  if (status == ST_OK && runs) status = traceListRemoveZeroSegments(&runs);
  if (status != ST_OK) {
    traceFreeList(&runs);
    return status;
  }
  // Joining may leave nodes without a trace.
  TraceList result = nullptr;
  for (TraceListNode *node; (node = bslistPop<TraceListNode>(&runs)) != nullptr;) {
    if (node->trace)
      bslistAppend(node, &result);
    else
      traceFreeListNode(&node);
  }
  *out = result;
  return ST_OK;
}

// Trims and closes the profile, offsets it by t and returns a copy of the largest closed loop,
// owned by the caller. Finding no closed loop is an error here, unlike in
// TraceTurningOffsetRegion.
int TraceTurningBuildCutBoundary(const Trace *profile, int orientation, int side, double t, const TurnTool *tool,
                                 double radialAllowance, double axialAllowance, const Point3 *direction,
                                 Trace **out) {
  (void)orientation;
  if (!profile || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  const double nose = tool ? tool->tipRadius : 0.0;
  Trace *work = nullptr;
  int status = TraceOffsetTrimSelfLoops(profile, &work);
  if (status == ST_OK && !work) status = STATUS_ERR(ST_FAILURE);
  if (status == ST_OK && !traceIsClosed(work)) status = TraceTurningCloseProfile(work);
  if (status != ST_OK) {
    ringFree(&work);
    return status;
  }
  // What nose radius and allowance ask for beyond t, never below 0. With a nose of 0.4 and t =
  // 0.5, a radial allowance of 0.2 gives 0.1, while an axial allowance of 0.05 would give -0.05
  // and becomes 0.
  const double d1 = std::max(0.0, radialAllowance + nose - t);
  const double d2 = std::max(0.0, axialAllowance + nose - t);
  TraceList loops = nullptr;
  status = TraceTurningOffsetRegion(side, 0, d1, d2, direction, t, nullptr, work, &loops);
  ringFree(&work);
  if (status == ST_OK) status = cleanLoops(&loops);
  if (status != ST_OK) {
    traceFreeList(&loops);
    return status;
  }
  const Trace *best = nullptr;
  // Starting below 0 lets a closed loop of area 0 still be chosen when there is nothing larger.
  double bestArea = -1.0;
  if (loops) {
    auto *head = static_cast<TraceListNode *>(loops);
    TraceListNode *node = head;
    do {
      const double area = areaOf(node->trace);
      if (node->trace && traceIsClosedXY(node->trace) && area > bestArea) {
        best = node->trace;
        bestArea = area;
      }
      node = node->next;
    } while (node != head);
  }
  if (!best) {
    traceFreeList(&loops);
    return STATUS_ERR(ST_FAILURE);
  }
  // The chosen loop belongs to the list freed next, hence the copy.
  status = traceCopy(best, out);
  traceFreeList(&loops);
  return status;
}

// Collects the roughing boundaries of the regions in ring order: the trimmed trace offset by t, or
// the trimmed trace itself for a tool without a nose radius. The regions are only read. A region
// whose trace is null or vanishes in trimming adds nothing.
int TraceTurningRoughRegions(const Trace *part, int approachType, int operationType, int cutType, int orientation,
                             int side, int useContainment, double containZ1, double containX1, double containZ2,
                             double containX2, double t, const TurnTool *tool, double d1, double d2,
                             const Point3 *direction, BsList regions, TraceList *out) {
  (void)part;
  (void)approachType;
  (void)operationType;
  (void)orientation;
  (void)useContainment;
  (void)containZ1;
  (void)containX1;
  (void)containZ2;
  (void)containX2;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!regions) return STATUS_ERR(ST_BAD_ARGS);
  const double nose = tool ? tool->tipRadius : 0.0;
  TraceList result = nullptr;
  int status = ST_OK;
  TraceNest *head = nestHead(regions), *region = head;
  do {
    Trace *trimmed = nullptr;
    if (region->trace) status = TraceOffsetTrimSelfLoops(region->trace, &trimmed);
    if (status == ST_OK && trimmed) {
      if (nose > 1e-6) {
        TraceList loops = nullptr;
        status = TraceTurningOffsetRegion(side, cutType, d1, d2, direction, t, nullptr, trimmed, &loops);
        ringFree(&trimmed);
        // An offset that comes out empty fails the whole call, so a region is not silently left
        // out of roughing.
        if (status == ST_OK && !loops) status = STATUS_ERR(ST_FAILURE);
        if (status == ST_OK) status = cleanLoops(&loops);
        if (status == ST_OK)
          bslistAppendList(loops, &result);
        else
          traceFreeList(&loops);
      } else {
        status = traceListAppendTrace(trimmed, &result);
      }
    }
    region = region->next;
  } while (status == ST_OK && region != head);
  if (status != ST_OK) {
    traceFreeList(&result);
    return status;
  }
  // The results reach *out only after every region has succeeded; on an error the caller's list is
  // as it was before.
  bslistAppendList(result, out);
  return ST_OK;
}

// Gives every region its finishing offsets twice: as nodes in its sub-tree, the start for
// TraceTurningFinishLevels, and as copies in its trace list. After an error the regions already
// done keep their results.
int TraceTurningFinishOffsets(const Trace *part, int approachType, int operationType, int orientation, int cutType,
                              int side, double t, const TurnTool *tool, double noseRadius, double radialAllowance,
                              double axialAllowance, const Point3 *direction, BsList regions) {
  (void)part;
  (void)approachType;
  (void)operationType;
  (void)orientation;
  (void)tool;
  if (!regions) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  TraceNest *head = nestHead(regions), *region = head;
  do {
    Trace *trimmed = nullptr;
    TraceList loops = nullptr;
    if (region->trace) status = TraceOffsetTrimSelfLoops(region->trace, &trimmed);
    if (status == ST_OK && trimmed) {
      if (noseRadius > 1e-6) {
        // Nose radius and allowance are added per axis: a nose of 0.4 with a radial allowance of
        // 0.2 gives 0.6.
        status = TraceTurningOffsetRegion(side, cutType, noseRadius + radialAllowance, noseRadius + axialAllowance,
                                          direction, t, nullptr, trimmed, &loops);
        ringFree(&trimmed);
        if (status == ST_OK && !loops) status = STATUS_ERR(ST_FAILURE);
        if (status == ST_OK) status = cleanLoops(&loops);
      } else {
        status = traceListAppendTrace(trimmed, &loops);
      }
    }
    TraceList copies = nullptr;
    // The copies must be made first, because adopting the traces empties the list.
    if (status == ST_OK && loops) status = traceListCopy(loops, &copies);
    if (status == ST_OK && loops) status = TraceTurningAdoptAsNodes(&loops, &region->subTree);
    if (status == ST_OK)
      bslistAppendList(copies, &region->traces);
    else
      traceFreeList(&copies);
    // Empty after a successful adoption; after an error it still owns its traces.
    traceFreeList(&loops);
    region = region->next;
  } while (status == ST_OK && region != head);
  return status;
}

// Adds further finishing levels below `node`, each offset by `step` from its parent and stored
// among the parent's children. A branch ends at the level count or where the offset yields
// nothing. Levels added before an error stay in the tree.
int TraceTurningFinishLevels(int approachType, double t, const TurnTool *tool, double step, int depth,
                             int levelCount, BsList regions, TraceNest *node) {
  (void)tool;
  if (!node) return STATUS_ERR(ST_BAD_ARGS);
  // Work list of (node, depth) in place of a call per level; children are done in order.
  struct Item {
    TraceNest *node;
    int depth;
  };
  std::vector<Item> stack;
  ElemArray *crossings = nullptr;
  int status = ST_OK;
  try {
    stack.push_back({node, depth});
  } catch (...) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  while (status == ST_OK && !stack.empty()) {
    // Copied, not referenced: the pushes further down may move the stack's storage.
    const Item item = stack.back();
    stack.pop_back();
    // With a level count of 3 and a start depth of 0, children are made at depths 1 and 2, and the
    // nodes at depth 2 end here.
    if (item.depth + 1 >= levelCount) continue;
    if (!item.node->trace) continue;
    Trace *work = nullptr;
    if ((status = TraceOffsetTrimSelfLoops(item.node->trace, &work)) != ST_OK) break;
    if (!work) continue;
    const TracePoint *s = rec(firstNode(work)), *e = rec(firstNode(work)->prev);
    // The side follows the direction of travel from the first to the last point. For the outer
    // diameter a trace from x = 0 to x = 50 gives 1 and the reverse gives 0; the inner diameter
    // tests for falling x, the face for falling y.
    int side = 0;
    if (approachType == TURN_APPROACH_OUTER)
      side = s->x < e->x ? 1 : 0;
    else if (approachType == TURN_APPROACH_INNER)
      side = s->x > e->x ? 1 : 0;
    else if (approachType == TURN_APPROACH_FACE)
      side = s->y > e->y ? 1 : 0;
    TraceList results = nullptr;
    // Without a usable step the trimmed trace itself becomes the next level. The list owns it
    // then, so it is freed only in the other branch.
    if (step > 1e-6) {
      status = TraceOffsetTrace(side, step, t, &t, work, &results);
      ringFree(&work);
    } else {
      status = traceListAppendTrace(work, &results);
    }
    if (status != ST_OK || !results) {
      traceFreeList(&results);
      if (status != ST_OK) break;
      continue;   // nothing further in below this node
    }
    // A further level must not cross another region's first finishing pass.
    if (!crossings && (status = arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &crossings)) != ST_OK) {
      traceFreeList(&results);
      break;
    }
    bool crosses = false;
    auto *rhead = static_cast<TraceListNode *>(results);
    TraceListNode *res = rhead;
    do {
      // The walk goes through the top nodes of all regions and makes no exception for the region
      // that `node` belongs to. A null ring means there is nothing to check against.
      TraceNest *rh = nestHead(regions), *region = rh;
      if (rh) do {
          TraceNest *th = nestHead(region->subTree), *top = th;
          if (th) do {
              if (top->trace && res->trace) {
                arrayClearElem(crossings);
                // The break leaves the innermost loop only; the two outer loops stop because their
                // conditions test the status too.
                if ((status = traceIntersect(res->trace, top->trace, crossings)) != ST_OK) break;
                if (arrayCountElem(crossings) > 0) crosses = true;
              }
              top = top->next;
            } while (!crosses && top != th);
          region = region->next;
        } while (status == ST_OK && !crosses && region != rh);
      res = res->next;
    } while (status == ST_OK && !crosses && res != rhead);
    // One crossing fails the whole call. The offending offsets are freed before they reach the
    // tree.
    if (status == ST_OK && crosses) status = STATUS_ERR(ST_FAILURE);
    if (status != ST_OK) {
      traceFreeList(&results);
      break;
    }
    TraceNest *before = nestHead(item.node->children);
    // New nodes are appended behind the existing children, so the old count tells them apart: with
    // 2 children before and 3 adopted, indices 2 to 4 are new.
    const int had = bslistCount(before);
    if ((status = TraceTurningAdoptAsNodes(&results, &item.node->children)) != ST_OK) {
      traceFreeList(&results);
      break;
    }
    // Push the new children in reverse so the first is handled first.
    std::vector<TraceNest *> fresh;
    try {
      TraceNest *ch = nestHead(item.node->children), *c = ch;
      int index = 0;
      do {
        if (index++ >= had) fresh.push_back(c);
        c = c->next;
      } while (c != ch);
      for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) stack.push_back({*it, item.depth + 1});
    } catch (...) {
      // The new nodes already belong to the tree, so running out of memory here leaks nothing.
      status = STATUS_ERR(ST_NO_MEMORY);
    }
  }
  arrayFree(crossings);
  return status;
}

// Moves the traces of the tree into the last pass group, innermost levels first. For a node A with
// children B and C, where B has a child D, the order is D, B, C, A. Passes moved before an error
// stay in the groups.
int TraceTurningCollectNodes(TraceNest *node, BsList *groups) {
  if (!node) return ST_OK;
  if (!groups) return STATUS_ERR(ST_BAD_ARGS);
  // Children first, in order, then the node: an explicit post-order walk.
  struct Item {
    TraceNest *node;
    bool expanded;
  };
  std::vector<Item> stack;
  try {
    stack.push_back({node, false});
    while (!stack.empty()) {
      // This reference dies with the first push below. The node pointer is therefore copied and
      // the flag set beforehand.
      Item &top = stack.back();
      if (!top.expanded) {
        top.expanded = true;
        TraceNest *nodeAt = top.node;
        std::vector<TraceNest *> kids;
        TraceNest *ch = nestHead(nodeAt->children), *c = ch;
        if (ch) do {
            kids.push_back(c);
            c = c->next;
          } while (c != ch);
        // Pushed in reverse, so that the first child lies on top and is handled first.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, false});
        continue;
      }
      TraceNest *done = top.node;
      stack.pop_back();
      // A node without a trace gives no pass, but its children have been collected by now.
      if (!done->trace) continue;
      TraceListNode *pass = nullptr;
      int status = traceListCreateNode(done->trace, &pass);
      if (status != ST_OK) return status;
      // The pass holds the trace from here on; clearing the pointer keeps the tree from freeing it
      // a second time.
      done->trace = nullptr;
      pass->motionType = 101;
      if ((status = traceAppendToLastGroup(&pass, groups)) != ST_OK) {
        // The pass did not get into a group, so the trace goes back to its node and only the empty
        // list node is freed.
        done->trace = pass->trace;
        std::free(pass);
        return status;
      }
    }
  } catch (...) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

// Works in two steps: every top node first gathers its passes in its own groups, then those groups
// move to the region in ring order. Collecting straight into the region would put the passes of
// later top nodes into the last group of the earlier ones.
int TraceTurningCollectRegion(TraceNest *region) {
  if (!region) return ST_OK;
  TraceNest *head = nestHead(region->subTree), *top = head;
  int status = ST_OK;
  if (head) do {
      status = TraceTurningCollectNodes(top, &top->groups);
      top = top->next;
    } while (status == ST_OK && top != head);
  // Runs after an error as well, so whatever was collected ends up with the region while the
  // status is still returned.
  if (head) {
    top = head;
    do {
      BsList groups = top->groups;
      // Cleared before the append, so that the groups have one owner.
      top->groups = nullptr;
      bslistAppendList(groups, &region->groups);
      top = top->next;
    } while (top != head);
  }
  return status;
}
