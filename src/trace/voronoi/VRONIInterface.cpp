/*
 * Turns traces into Voronoi offsets and medial axes by driving the kit in a fixed order: reset the
 * input, set the bound, add the sites, compute the diagram, then query it. The diagram lives in
 * the kit, not in an object here, so VRONIInterfaceOffsetRegion replaces and then frees whatever
 * diagram was current. Results are gathered in a local list and joined to the caller's list as the
 * last step, which is what leaves that list untouched on failure.
 */
#include "trace/voronoi/VRONIInterface.h"

#include <cstdlib>

#include "core/bslist.h"
#include "core/status.h"
#include "platform/voronoi/vkit.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/voronoi/ext_appl_defs.h"
#include "trace/voronoi/ext_appl_offset.h"
#include "trace/voronoi/ext_appl_vd.h"

namespace {

constexpr double kMinDistance = 1e-6;

// Computes the diagram of the input added since the reset, again while the kit asks for it.
int computeDiagram() {
  int restart = 0, status;
  // A failing status ends the loop whatever restart says; a request to go again counts only after
  // a successful pass.
  do {
    status = vkitComputeDiagram(&restart);
  } while (status == ST_OK && restart);
  return status;
}

// Simplifies every trace of the list and clears it of zero-length segments; traces that vanish
// go with their nodes. The first failure is returned.
int cleanTraces(double tolerance, TraceList *list) {
  TraceList done = nullptr;
  int status = ST_OK;
  void *item = nullptr;
  while (status == ST_OK && *list && bslistPopHead(list, &item) == ST_OK && item) {
    auto *node = static_cast<TraceListNode *>(item);
    status = traceSimplify(tolerance > 0.0 ? tolerance : 0.0, nullptr, nullptr, node->trace);
    if (status == ST_OK && node->trace) status = traceRemoveZeroSegments(&node->trace);
    // A node that still has its trace is kept even when its own step failed. With the unprocessed
    // rest joined below, the caller gets the remaining traces back and can free them with one
    // traceFreeList.
    if (node->trace) {
      bslistAppend(node, &done);
    } else {
      std::free(node);
    }
  }
  if (*list) bslistAppendList(*list, &done);
  *list = done;
  return status;
}

// Moves the nodes to `out` and nulls the source, so that the source no longer refers to nodes the
// other list owns.
void appendList(TraceList *list, TraceList *out) {
  if (*list) bslistAppendList(*list, out);
  *list = nullptr;
}

}  // namespace

int VRONIInterfaceComputeVD(TraceList list) {
  if (!list) return ST_OK;
  vkitResetInput();
  vkitSetBound();
  auto *head = static_cast<TraceListNode *>(list);
  TraceListNode *node = head;
  // The walk ends at a null link as well as on returning to the head, so circular and open lists
  // both work.
  do {
    const int status = ext_appl_defsAddTrace(node->trace);
    if (status != ST_OK) return status;
    node = node->next;
  } while (node && node != head);
  return computeDiagram();
}

int VRONIInterfaceReset() {
  vkitFreeAll();
  return ST_OK;
}

int VRONIInterfaceComputeOffset(double tolerance, int side, double distance, TraceList *out) {
  (void)tolerance;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // The negated comparison also turns away a distance that is not a number.
  if (!(distance > kMinDistance)) return ST_OK;
  vkitPrepareOffset();
  int status = vkitComputeOffsets(distance, side == 1 ? 1 : 0, side == 1 ? 0 : 1);
  if (status != ST_OK) return status;
  TraceList curves = nullptr;
  status = ext_appl_offsetCollectTraces(&curves);
  // Runs before the status is looked at, so a failed collection passes through it as well.
  vkitPrepareOffset();
  if (status != ST_OK) {
    traceFreeList(&curves);
    return status;
  }
  appendList(&curves, out);
  return ST_OK;
}

int VRONIInterfaceGetMedialAxis(double threshold, double step, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  TraceList axis = nullptr;
  int status = ext_appl_vdCollectEdges(threshold, step, &axis);
  if (status == ST_OK && axis) status = traceListSimplify(1e-6, nullptr, nullptr, &axis);
  if (status == ST_OK && axis) status = traceListRemoveZeroSegments(&axis);
  if (status != ST_OK) {
    traceFreeList(&axis);
    return status;
  }
  appendList(&axis, out);
  return ST_OK;
}

int VRONIInterfaceOffsetForTool(double tolerance, const MillTool *tool, double depth, double height, int side,
                                double allowance, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  double radius = 0.0;
  int status = MTOOLGetProfileAtHeight(tool, height - depth, &radius);
  if (status != ST_OK) return status;
  // Only the bare radius is tested here; the sum with the allowance is tested in
  // VRONIInterfaceComputeOffset. Radius 3 with allowance -3 passes this line but yields no curves,
  // because distance 0 is not above 1e-6.
  if (!(radius > kMinDistance)) return ST_OK;
  TraceList curves = nullptr;
  status = VRONIInterfaceComputeOffset(tolerance, side, radius + allowance, &curves);
  if (status == ST_OK) status = cleanTraces(0.1 * tolerance, &curves);
  if (status == ST_OK) status = traceListRemoveSmallAreas(1e-6, nullptr, &curves);
  if (status != ST_OK) {
    traceFreeList(&curves);
    return status;
  }
  appendList(&curves, out);
  return ST_OK;
}

int VRONIInterfaceOffsetRegion(int side, double distance, double tolerance, double step, const Trace *trace,
                               TraceList *out) {
  if (!trace) return ST_OK;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  vkitResetInput();
  vkitSetBound();
  int status = ext_appl_defsAddTrace(trace);
  if (status == ST_OK) {
    status = computeDiagram();
    // A diagram the kit cannot build means no offset, except when memory ran out.
    if (status != ST_OK && status != ST_NO_MEMORY) {
      VRONIInterfaceReset();
      return ST_OK;
    }
  }
  TraceList curves = nullptr;
  if (status == ST_OK && distance > kMinDistance) {
    status = VRONIInterfaceComputeOffset(tolerance, side, distance, &curves);
    if (status == ST_OK) status = cleanTraces(0.1 * step, &curves);
    if (status == ST_OK && curves) {
      // Collected curves lie at z 0 and have to be lifted to the height of the input.
      const RingNode *first = static_cast<const RingNode *>(trace->used);
      const double z = first ? static_cast<const TracePoint *>(first->data)->z : 0.0;
      traceListSetZ(z, curves);
    }
  }
  // The curves are rings of their own, so they outlive the kit's data. A trace that could not be
  // added also comes through here before its status is returned.
  VRONIInterfaceReset();
  if (status != ST_OK) {
    traceFreeList(&curves);
    return status;
  }
  appendList(&curves, out);
  return ST_OK;
}
