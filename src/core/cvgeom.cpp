/*
 * Creates, edits and frees a curve set: a circular ring of traces with a bounding box and a change
 * stamp. Moving, scaling or mirroring in place ends in touch(), which rebuilds the box and renews
 * the stamp. Copying goes through addCopies, where each copy joins the set by cvgeomAddTrace and
 * widens the box as it enters. Walks over the ring stop on returning to the first node, so an
 * empty list has to be ruled out first.
 */
#include "core/cvgeom.h"

#include <cstdlib>
#include <cstring>

#include "import/NlibInterface.h"
#include "core/TRI.h"
#include "core/bslist.h"
#include "core/status.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"

namespace {

// An absolute distance in the set's own coordinates; set->units is not consulted, so inch and
// millimetre sets get the same figure.
constexpr double kLoopTolerance = 1e-6;

// Widens the box by the trace's box; a trace without points has no extent.
void widenByTrace(BBox *box, const Trace *trace) {
  if (trace == nullptr || trace->used == nullptr) return;
  BBox one;
  traceGetBBox(trace, &one);
  bsUnionBoxes(box, &one, box);
}

// Adds `count` copies of the first n traces of `list`: before repetition k, step() advances the
// running transform; move(copy) applies it. Copies are only ever appended after the first n
// nodes, so a list that is the set's own traces is safe to walk.
template <class Step, class Move>
int addCopies(int count, CurveSet *set, TraceList list, Step step, Move move) {
  // Counted once, up front: when `list` is the set's own ring, each added copy lengthens it and a
  // fresh count would copy the copies. With 2 traces and count 3 the ring grows from 2 to 8 nodes,
  // yet each round walks the original 2.
  const int n = bslistCount(list);
  for (int k = 1; k <= count; ++k) {
    step();
    // Each round restarts from the originals, so step() has to accumulate the transform instead of
    // holding a single increment.
    auto *node = static_cast<TraceListNode *>(list);
    for (int i = 0; i < n; ++i, node = node->next) {
      if (!node->trace) continue;
      Trace *copy = nullptr;
      int status = traceCopy(node->trace, &copy);
      if (status != ST_OK) return status;
      move(copy);
      status = cvgeomAddTrace(copy, set);
      if (status != ST_OK) {
        // cvgeomAddTrace takes ownership only when it succeeds, so the copy must still be freed
        // here.
        ringFree(&copy);
        return status;
      }
    }
  }
  return ST_OK;
}

// The box covers the traces again and the set is newer.
void touch(CurveSet *set) {
  // Recomputed from scratch, because a union can only grow and would still cover the place the
  // traces have left.
  cvgeomUpdateBox(set);
  set->stamp = TRINextStamp();
}

}  // namespace

int cvgeomCreate(int units, int kind, CurveSet **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // Zeroed memory leaves traces, nurbsCurves and kernelContext null, which the other functions
  // read as empty or not yet opened.
  auto *set = static_cast<CurveSet *>(std::calloc(1, sizeof(CurveSet)));
  if (!set) return STATUS_ERR(ST_NO_MEMORY);
  set->units = units;
  set->kind = kind;
  bsInitBox(&set->box);
  set->stamp = TRINextStamp();
  *out = set;
  return ST_OK;
}

void cvgeomFree(CurveSet **set) {
  if (!set || !*set) return;
  CurveSet *s = *set;
  traceFreeList(&s->traces);
  // The curve ring goes while the kernel context still exists, since the kernel geometry behind
  // its records lives in that context's memory.
  NlibInterfaceFreeCurveRing(&s->nurbsCurves);
  if (s->kernelContext) {
    NlibInterfaceEndStacks(s->kernelContext);
    std::free(s->kernelContext);
    s->kernelContext = nullptr;
  }
  std::free(s);
  *set = nullptr;
}

int cvgeomCreateNurbsContext(CurveSet *set) {
  if (!set) return STATUS_ERR(ST_BAD_ARGS);
  if (set->kernelContext) return ST_OK;
  return NlibInterfaceCreateStacks(&set->kernelContext);
}

int cvgeomCountTraces(const CurveSet *set) { return set ? bslistCount(set->traces) : 0; }

int cvgeomSetTraces(CurveSet *set, TraceList list) {
  if (!set) return STATUS_ERR(ST_BAD_ARGS);
  if (!list) return ST_OK;
  // Handing back the ring the set already holds must not free it, or set->traces would point at
  // released nodes.
  if (set->traces != list) traceFreeList(&set->traces);  // the set owns the list it held
  set->traces = list;
  cvgeomUpdateBox(set);
  return ST_OK;
}

void cvgeomUpdateBox(CurveSet *set) {
  if (!set) return;
  bsInitBox(&set->box);
  auto *first = static_cast<TraceListNode *>(set->traces);
  if (!first) return;
  const TraceListNode *node = first;
  do {
    widenByTrace(&set->box, node->trace);
    node = node->next;
  } while (node != first);
}

int cvgeomGetBox(const CurveSet *set, BBox *out) {
  if (!set || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = set->box;
  return ST_OK;
}

int cvgeomAddTrace(Trace *trace, CurveSet *set) {
  if (!set) return STATUS_ERR(ST_BAD_ARGS);
  if (!trace) return ST_OK;
  widenByTrace(&set->box, trace);
  TraceListNode *node = nullptr;
  int status = traceListCreateNode(trace, &node);
  if (status != ST_OK) return status;
  node->stamp = TRINextStamp();
  status = bslistAppend(node, &set->traces);
  if (status != ST_OK) std::free(node);  // the trace stays the caller's
  return status;
}

int cvgeomStrokeNurbsCurves(double tolerance, CurveSet *set) {
  if (!set) return STATUS_ERR(ST_BAD_ARGS);
  return NlibInterfaceStrokeCurves(tolerance, set);
}

int cvgeomTranslate(int count, CurveSet *set, const Point3 *offset, TraceList list) {
  if (!list || count < 0 || !set || !offset) return STATUS_ERR(ST_BAD_ARGS);
  if (count == 0) {
    cvgeomTranslateTraces(set, offset, list);
    return ST_OK;
  }
  // Running total applied to copies of the originals: offset (2, 0, 0) with count 3 puts copies at
  // x + 2, x + 4 and x + 6.
  Point3 shift{0, 0, 0};
  return addCopies(
      count, set, list, [&] { shift = Point3{shift.x + offset->x, shift.y + offset->y, shift.z + offset->z}; },
      [&](Trace *copy) { traceTranslate(copy, &shift); });
}

void cvgeomTranslateTraces(CurveSet *set, const Point3 *offset, TraceList list) {
  if (!set || !set->traces || !list || !offset) return;
  traceListTranslate(list, offset);
  touch(set);
}

int cvgeomRotate(int count, CurveSet *set, const Point3 *centre, const Point3 *axis, double angle, TraceList list) {
  if (!list || count < 0 || !set || !axis) return STATUS_ERR(ST_BAD_ARGS);
  if (count == 0) {
    cvgeomRotateTraces(set, centre, axis, angle, list);
    return ST_OK;
  }
  // Shared by both lambdas by reference, so each copy sees the angle just advanced: 0.5 with count
  // 3 gives turns of 0.5, 1.0 and 1.5.
  double turn = 0.0;
  return addCopies(
      count, set, list, [&] { turn += angle; }, [&](Trace *copy) { traceRotate(copy, centre, axis, turn); });
}

void cvgeomRotateTraces(CurveSet *set, const Point3 *centre, const Point3 *axis, double angle, TraceList list) {
  if (!set || !set->traces || !list || !axis) return;
  traceListRotate(list, centre, axis, angle);
  touch(set);
}

int cvgeomMirror(int copy, CurveSet *set, int plane, const Point3 *point) {
  if (!set) return STATUS_ERR(ST_BAD_ARGS);
  // Tested before point and plane, so a set without traces returns 0 even for a plane that
  // cvgeomMirrorTraces would refuse.
  if (!set->traces) return ST_OK;
  return cvgeomMirrorTraces(copy, set, plane, point, set->traces);
}

int cvgeomMirrorTraces(int copy, CurveSet *set, int plane, const Point3 *point, TraceList list) {
  if (!set || !point || plane < 0 || plane > 2) return STATUS_ERR(ST_BAD_ARGS);
  if (!set->traces || !list) return ST_OK;
  if (copy) {
    // One round with an empty step: a reflection has nothing to accumulate.
    const int status = addCopies(
        1, set, list, [] {}, [&](Trace *t) { traceMirror(t, plane, point); });
    if (status != ST_OK) return status;
  } else {
    traceListMirror(list, plane, point);
  }
  touch(set);
  return ST_OK;
}

void cvgeomScale(CurveSet *set, double factor) {
  // Leaving early for a factor of 1 also keeps the old stamp, so an unchanged set does not look
  // newer.
  if (!set || !set->traces || bsEqual(factor, 1.0)) return;
  traceListScale(set->traces, factor);
  touch(set);
}

void cvgeomTransform(int inverse, CurveSet *set, const PlaneFrame *frame) {
  if (!set || !frame) return;
  if (auto *first = static_cast<TraceListNode *>(set->traces)) {
    TraceListNode *node = first;
    do {
      traceTransform(inverse, frame, node->trace);
      node = node->next;
    } while (node != first);
    first->stamp = TRINextStamp();
  }
  touch(set);
}

int cvgeomBuildLoops(CurveSet *set) {
  if (!set || !set->traces) return ST_OK;
  // Passed by address because the extraction rebuilds the list and may leave the set with a
  // different head.
  return tracegraphExtractLoops(kLoopTolerance, &set->traces);
}
