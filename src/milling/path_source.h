#pragma once
// Internal to the milling path modules: the point source over a trace, the ring collector of
// projected points, and the walk over the passes of a nest tree.

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/proj.h"
#include "trace/trace.h"
#include "trace/trace_transform.h"
#include "trace/trace_measure.h"
#include "trace/tracenest.h"

// The points a pass is projected through: the trace itself, or its chords at the machining
// tolerance when it has arcs (*owned is then set to the chord copy, the caller's to free).
inline int pathPassPoints(const Trace *trace, const Trace **points, Trace **owned) {
  *owned = nullptr;
  *points = trace;
  if (!traceHasArcs(trace)) return ST_OK;
  double tolerance = 0.0;
  int status = bsGetTolerance(7, &tolerance);
  if (status == ST_OK) status = traceLinearize(tolerance, trace, owned);
  if (status == ST_OK) *points = *owned;
  return status;
}

// Point source over the points of a trace, in order.
struct PathTraceWalk {
  const RingNode *first;
  const RingNode *node;
};

inline PathTraceWalk pathTraceWalkOf(const Trace *trace) {
  const auto *first = static_cast<const RingNode *>(trace->used);
  return PathTraceWalk{first, first};
}

inline int pathNextTracePoint(void *data, Point3 *point, int *flag) {
  auto *walk = static_cast<PathTraceWalk *>(data);
  if (walk->node == nullptr) return 0;
  const auto *p = static_cast<const TracePoint *>(walk->node->data);
  *point = Point3{p->x, p->y, p->z};
  *flag = 0;
  walk->node = walk->node->next == walk->first ? nullptr : walk->node->next;
  return 1;
}

inline int pathAppendProjPoint(void *ring, const ProjPoint *point) {
  return ringAppend(static_cast<Ring *>(ring), point);
}

// Calls pass(trace) for every trace of the groups of a nest tree, node by node, a node's groups
// before its children; stops at the first status other than ST_OK and returns it.
template <typename Pass>
int pathForEachNestPass(BsList nest, Pass &&pass) {
  auto *head = static_cast<TraceNest *>(nest);
  if (!head) return ST_OK;
  TraceNest *node = head;
  do {
    if (auto *firstGroup = static_cast<TraceGroup *>(node->groups)) {
      TraceGroup *group = firstGroup;
      do {
        if (auto *firstPass = static_cast<TraceListNode *>(group->traces)) {
          TraceListNode *item = firstPass;
          do {
            const int status = pass(item->trace);
            if (status != ST_OK) return status;
            item = item->next;
          } while (item != firstPass);
        }
        group = group->next;
      } while (group != firstGroup);
    }
    const int status = pathForEachNestPass(node->children, pass);
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != head);
  return ST_OK;
}
