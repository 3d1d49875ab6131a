#include "core/NlibInterface.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/status.h"

namespace {

// The record a ring node of pointer records holds.
void *pointerOf(const RingNode *node) {
  void *p = nullptr;
  if (node != nullptr && node->data != nullptr) std::memcpy(&p, node->data, sizeof p);
  return p;
}

// Calls f(pointer) for every record of a ring of pointer records, in order.
template <class F>
void forEachPointer(const Ring *ring, F f) {
  if (ring == nullptr || ring->used == nullptr) return;
  const RingNode *first = static_cast<const RingNode *>(ring->used);
  const RingNode *node = first;
  do {
    f(pointerOf(node));
    node = node->next;
  } while (node != first);
}

// Frees the curve nodes of a ring and then the ring.
void freeCurveRing(Ring **ring) {
  forEachPointer(*ring, [](void *p) { NlibInterfaceFreeCurveTree(static_cast<NurbsCurveNode *>(p)); });
  ringFree(ring);
}

// Frees the items of a ring as plain heap records and then the ring.
void freeItemRing(Ring **ring) {
  forEachPointer(*ring, [](void *p) { std::free(p); });
  ringFree(ring);
}

// Strokes one kernel curve into a new trace. There is no kernel in this build, so no kernel curve
// can be stroked.
int strokeKernelCurve(double tolerance, void *curve, Trace **out) {
  (void)tolerance;
  (void)curve;
  *out = nullptr;
  return STATUS_ERR(ST_FAILURE);
}

// Appends *piece to *trace end to end (*trace takes it when empty); *piece is used up either way.
int appendPiece(Trace **piece, Trace **trace) {
  if (*piece == nullptr || (*piece)->used == nullptr) {
    ringFree(piece);
    return ST_OK;
  }
  if (*trace == nullptr) {
    *trace = *piece;
    *piece = nullptr;
    return ST_OK;
  }
  const int status = traceJoin(piece, trace);
  ringFree(piece);
  return status;
}

// Strokes a node onto the end of *trace: its own kernel curve, else its children in order.
int strokeNode(double tolerance, const NurbsCurveNode *node, Trace **trace) {
  if (node == nullptr) return ST_OK;
  if (node->curve != nullptr) {
    if (!std::isfinite(tolerance) || tolerance <= 0.0) return STATUS_ERR(ST_BAD_ARGS);
    Trace *piece = nullptr;
    const int status = strokeKernelCurve(tolerance, node->curve, &piece);
    if (status != ST_OK) {
      ringFree(&piece);
      return status;
    }
    return appendPiece(&piece, trace);
  }
  if (node->children == nullptr || node->children->used == nullptr) return ST_OK;
  const RingNode *first = static_cast<const RingNode *>(node->children->used);
  const RingNode *child = first;
  do {
    const int status = strokeNode(tolerance, static_cast<const NurbsCurveNode *>(pointerOf(child)), trace);
    if (status != ST_OK) return status;
    child = child->next;
  } while (child != first);
  return ST_OK;
}

}  // namespace

int NlibInterfaceCreateStacks(stacks **out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  auto *context = static_cast<stacks *>(std::calloc(1, sizeof(stacks)));
  if (context == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  *out = context;
  return ST_OK;
}

void NlibInterfaceEndStacks(stacks *context) {
  if (context == nullptr) return;
  for (void *&head : context->heads) {
    while (head != nullptr) {
      void *next = nullptr;
      std::memcpy(&next, head, sizeof next);
      std::free(head);
      head = next;
    }
  }
  context->kernel = nullptr;
}

void NlibInterfaceMergeStacks(stacks *source, stacks *target) {
  if (source == nullptr || target == nullptr) return;
  stackMergeNurbsStacks(source, target);
}

void NlibInterfaceFreeCurveTree(NurbsCurveNode *node) {
  if (node == nullptr) return;
  freeCurveRing(&node->children);
  std::free(node);
}

int NlibInterfaceFreeBody(NurbsBody *body) {
  if (body == nullptr) return ST_OK;
  freeItemRing(&body->surfaces);
  freeItemRing(&body->vertices);
  freeCurveRing(&body->curves3d);
  freeCurveRing(&body->curves2d);
  freeItemRing(&body->trims);
  freeItemRing(&body->edges);
  freeItemRing(&body->loops);
  freeItemRing(&body->faces);
  std::free(body);
  return ST_OK;
}

int NlibInterfaceStrokeCurves(double tolerance, CurveSet *set) {
  if (set == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (set->nurbsCurves == nullptr || set->nurbsCurves->used == nullptr) return ST_OK;
  const RingNode *first = static_cast<const RingNode *>(set->nurbsCurves->used);
  const RingNode *record = first;
  do {
    Trace *trace = nullptr;
    int status = strokeNode(tolerance, static_cast<const NurbsCurveNode *>(pointerOf(record)), &trace);
    if (status == ST_OK && trace != nullptr && trace->used != nullptr) {
      status = cvgeomAddTrace(trace, set);
      if (status == ST_OK) trace = nullptr;
    }
    ringFree(&trace);
    if (status != ST_OK) return status;
    record = record->next;
  } while (record != first);
  return ST_OK;
}

int NlibInterfaceMeshSurfaces(double tolerance, GeomSet *set) {
  (void)tolerance;
  if (set == nullptr || ringCount(set->surfaces) == 0) return ST_OK;
  return STATUS_ERR(ST_FAILURE);
}
