// Cut sets: clipping straight cuts to a region and linking the pieces into passes.

#include <cstdlib>
#include <initializer_list>

#include "core/bslist.h"
#include "core/status.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"

namespace {

constexpr int32_t kMotionCut = 101;
constexpr int32_t kMotionBoundary = 103;
constexpr int32_t kEdgeCut = 0;
constexpr int32_t kEdgeLink = 1;
constexpr double kMergeTol = 1e-6;

// The pieces of one cut that lie in the region and are longer than the tolerance.
int keepInsidePieces(TraceNest *region, double tolerance, TraceList *pieces, TraceList *kept) {
  while (TraceListNode *node = bslistPop<TraceListNode>(pieces)) {
    double length = 0.0;
    if (node->trace && tracegraphIsPieceInside(region, node->trace) && traceGetLength(node->trace, &length) == ST_OK &&
        length > tolerance) {
      bslistAppend(node, kept);
    } else {
      traceFreeListNode(&node);
    }
  }
  return ST_OK;
}

// Splits a loop at its places in the array and appends the list of pieces to the array of lists.
int appendLoopPieces(const ElemArray *intersections, Trace *loop, PtrArray *out) {
  if (!loop) return ST_OK;
  TraceList pieces = nullptr;
  int status = traceSplitAtIntersections(intersections, loop, &pieces);
  if (status == ST_OK && pieces) status = arrayAppendPtr(pieces, out);
  if (status != ST_OK) traceFreeList(&pieces);
  return status;
}

TraceGraphEdge *firstUnused(BsList edges, int32_t kind) {
  if (!edges) return nullptr;
  auto *head = static_cast<TraceGraphEdge *>(edges);
  TraceGraphEdge *e = head;
  do {
    if (!e->used && e->kind == kind) return e;
    e = e->next;
  } while (e != head);
  return nullptr;
}

void markUsed(TraceGraphEdge *edge) {
  edge->used = 1;
  if (edge->twin) edge->twin->used = 1;
}

// The first unused cut leaving any vertex, in vertex order.
TraceGraphEdge *linkStart(TraceGraph graph) {
  if (!graph) return nullptr;
  auto *head = static_cast<TraceGraphVertex *>(graph);
  TraceGraphVertex *v = head;
  do {
    if (TraceGraphEdge *e = firstUnused(v->outgoing, kEdgeCut)) return e;
    v = v->next;
  } while (v != head);
  return nullptr;
}

// Moves the points of the edge's trace into a new trace on a new node of the list. The new trace
// takes over the attachment list too (rest passes hung on the piece), so that it has exactly one
// owner: the emitted trace, never the emptied ring left in the array. Nothing moves when a record
// cannot be made.
int emitEdge(TraceGraphEdge *edge, int reverse, TraceList *list) {
  markUsed(edge);
  if (!edge->trace) return ST_OK;
  Trace *moved = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &moved);
  if (status != ST_OK) return status;
  TraceListNode *node = nullptr;
  if ((status = traceListCreateNode(moved, &node)) != ST_OK) {
    ringFree(&moved);
    return status;
  }
  if (reverse) status = ringReverse(edge->trace);
  if (status == ST_OK) status = ringTransfer(edge->trace, moved);
  if (status != ST_OK) {
    ringFree(&node->trace);
    std::free(node);
    return status;
  }
  traceMoveAttachments(edge->trace, moved);
  node->motionType = edge->kind == kEdgeCut ? kMotionCut : kMotionBoundary;
  bslistAppend(node, list);
  return ST_OK;
}

// Appends a group that holds passes to the output; frees an empty one.
void closeGroup(TraceGroup *group, BsList *groups) {
  if (group->traces)
    bslistAppend(group, groups);
  else
    std::free(group);
}

// Zigzag continuation after `current`, or null at the end of the group.
TraceGraphEdge *zigzagNext(TraceGraphEdge *current, int *reverse) {
  if (current->kind != kEdgeCut) {
    TraceGraphVertex *v = *reverse ? current->from : current->to;
    *reverse = 0;
    return firstUnused(v->outgoing, kEdgeCut);
  }
  TraceGraphVertex *v = current->to;
  TraceGraphEdge *f = firstUnused(v->outgoing, kEdgeLink);
  TraceGraphEdge *b = firstUnused(v->incoming, kEdgeLink);
  if (f && firstUnused(f->to->outgoing, kEdgeCut)) {
    *reverse = 0;
    return f;
  }
  if (b && firstUnused(b->from->outgoing, kEdgeCut)) {
    *reverse = 1;
    return b;
  }
  return nullptr;
}

// One zigzag group. *done is set when no cut was left to start one.
int linkZigzag(TraceGraph graph, BsList *groups, int *done) {
  TraceGraphEdge *current = linkStart(graph);
  if (!current) {
    *done = 1;
    return ST_OK;
  }
  // The group is made before anything is emitted, so that emitted traces always reach the
  // output (with what they carry) and are never freed here.
  TraceGroup *group = bslistNewRecord<TraceGroup>();
  if (!group) return STATUS_ERR(ST_NO_MEMORY);
  markUsed(current);
  int reverse = 0;
  TraceGraphEdge *previousCut = nullptr;
  int status = ST_OK;
  while (current && (status = emitEdge(current, reverse, &group->traces)) == ST_OK) {
    TraceGraphEdge *next = zigzagNext(current, &reverse);
    if (next && next->kind == kEdgeCut) {
      if (previousCut && !tracegraphCutsLinked(previousCut, next))
        next = nullptr;
      else
        previousCut = next;
    }
    current = next;
  }
  closeGroup(group, groups);
  return status;
}

// Next cut of a one-way pass, reached over the boundary at the current cut's start.
TraceGraphEdge *oneWayNext(TraceGraphEdge *current) {
  TraceGraphVertex *v = current->from;
  TraceGraphEdge *f = firstUnused(v->outgoing, kEdgeLink);
  TraceGraphEdge *b = firstUnused(v->incoming, kEdgeLink);
  TraceGraphEdge *next = f ? firstUnused(f->to->outgoing, kEdgeCut) : nullptr;
  if (!next && b) next = firstUnused(b->from->outgoing, kEdgeCut);
  return next;
}

int linkOneWay(TraceGraph graph, BsList *groups, int *done) {
  TraceGraphEdge *current = linkStart(graph);
  if (!current) {
    *done = 1;
    return ST_OK;
  }
  TraceGroup *group = bslistNewRecord<TraceGroup>();
  if (!group) return STATUS_ERR(ST_NO_MEMORY);
  int status = ST_OK;
  while (current && (status = emitEdge(current, 0, &group->traces)) == ST_OK) {
    TraceGraphEdge *next = oneWayNext(current);
    current = next && tracegraphCutsLinked(current, next) ? next : nullptr;
  }
  closeGroup(group, groups);
  return status;
}

template <typename Walk>
int linkGraph(PtrArray *cutPieces, PtrArray *boundaryPieces, BsList *groups, Walk walk) {
  TraceGraph graph = nullptr;
  int status = tracegraphBuildFromArrays(cutPieces, boundaryPieces, &graph);
  int done = 0;
  while (status == ST_OK && !done) status = walk(graph, groups, &done);
  tracegraphFreeVertices(&graph);
  return status;
}

}  // namespace

int tracegraphIsPieceInside(TraceNest *region, Trace *piece) {
  if (!region || !piece) return 0;
  double length = 0.0;
  if (traceGetLength(piece, &length) != ST_OK || length < 1e-6) return 0;
  Point3 mid{};
  if (traceGetMidPointBetween(piece, nullptr, nullptr, nullptr, nullptr, &mid, nullptr) != ST_OK) return 0;
  int result = 0;
  if (tracenestIsPointInside(&mid, region, region->children, &result) != ST_OK) return 0;
  return result != 0 ? 1 : 0;
}

int tracegraphBuildCutSet(TraceNest *region, ElemArray *intersections, TraceList **cuts, PtrArray **boundaryPieces,
                          PtrArray **cutPieces) {
  if (!region || !region->trace || !intersections || !cuts || !*cuts || !**cuts || !boundaryPieces || !cutPieces)
    return STATUS_ERR(ST_BAD_ARGS);
  if (intersections->elemSize != int(sizeof(TraceIntersection))) return STATUS_ERR(ST_BAD_ARGS);
  double tolerance = 0.0;
  bsGetTolerance(7, &tolerance);
  const int cutCount = bslistCount(**cuts);
  int status = arrayCreatePtr(cutCount, 5, cutPieces);
  if (status != ST_OK) return status;
  arrayClearElem(intersections);

  void *item = nullptr;
  while (status == ST_OK && **cuts && bslistPopHead(*cuts, &item) == ST_OK && item) {
    auto *node = static_cast<TraceListNode *>(item);
    Trace *cut = node->trace;
    TraceList pieces = nullptr, kept = nullptr;
    if (cut) {
      status = traceIntersect(cut, region->trace, intersections);
      bslistForEach<TraceNest>(region->children, [&](TraceNest *island) {
        if (status == ST_OK) status = traceIntersect(cut, island->trace, intersections);
      });
      // A cut that crosses nothing comes back whole and is judged as one piece.
      if (status == ST_OK) status = traceSplitAtIntersections(intersections, cut, &pieces);
      if (status == ST_OK) status = keepInsidePieces(region, tolerance, &pieces, &kept);
      traceFreeList(&pieces);
    }
    ringFree(&node->trace);
    std::free(node);
    if (status == ST_OK && kept) status = traceListJoinNearest(kMergeTol, &kept);
    if (status == ST_OK && kept) status = arrayAppendPtr(kept, *cutPieces);
    if (status != ST_OK) traceFreeList(&kept);
  }
  if (status != ST_OK) return status;

  const int room = 2 * cutCount;
  if ((status = arrayCreatePtr(room, room, boundaryPieces)) != ST_OK) return status;
  if (arrayCountElem(intersections) == 0) return ST_OK;
  status = appendLoopPieces(intersections, region->trace, *boundaryPieces);
  bslistForEach<TraceNest>(region->children, [&](TraceNest *island) {
    if (status == ST_OK) status = appendLoopPieces(intersections, island->trace, *boundaryPieces);
  });
  return status;
}

int tracegraphBuildFromArrays(PtrArray *cutPieces, PtrArray *boundaryPieces, TraceGraph *out) {
  if (!cutPieces || !boundaryPieces || !out) return STATUS_ERR(ST_BAD_ARGS);
  TraceGraph graph = nullptr;
  int status = ST_OK;
  for (PtrArray *array : {cutPieces, boundaryPieces}) {
    const int32_t kind = array == cutPieces ? kEdgeCut : kEdgeLink;
    for (int i = 0; i < array->count && status == ST_OK; ++i) {
      TraceGraph part = nullptr;
      status = tracegraphBuildPairs(static_cast<TraceList>(array->data[i]), &part);
      if (status != ST_OK || !part) continue;
      auto *head = static_cast<TraceGraphVertex *>(part);
      TraceGraphVertex *v = head;
      do {
        auto *firstEdge = static_cast<TraceGraphEdge *>(v->outgoing);
        for (TraceGraphEdge *e = firstEdge; e;) {
          e->kind = kind;
          if (e->twin) e->twin->kind = kind;
          e = e->next != firstEdge ? e->next : nullptr;
        }
        v = v->next;
      } while (v != head);
      bslistAppendList(part, &graph);
    }
  }
  if (status == ST_OK) status = tracegraphMergeVertices(kMergeTol, &graph);
  if (status != ST_OK) {
    tracegraphFreeVertices(&graph);
    return status;
  }
  *out = graph;
  return ST_OK;
}

int tracegraphConnectArrays(PtrArray *cutPieces, PtrArray *boundaryPieces, BsList *groups) {
  if (!cutPieces || !boundaryPieces || !groups) return STATUS_ERR(ST_BAD_ARGS);
  for (int i = 1; i < cutPieces->count; i += 2) {
    if (!cutPieces->data[i]) continue;
    const int status = traceListReverse(static_cast<TraceList>(cutPieces->data[i]));
    if (status != ST_OK) return status;
  }
  return linkGraph(cutPieces, boundaryPieces, groups, linkZigzag);
}

int tracegraphReverseAndConnect(int flag, PtrArray *cutPieces, PtrArray *boundaryPieces, BsList *groups) {
  if (!cutPieces || !boundaryPieces || !groups) return STATUS_ERR(ST_BAD_ARGS);
  if (flag == 1) {
    for (int i = 0; i < cutPieces->count; ++i) {
      if (!cutPieces->data[i]) continue;
      const int status = traceListReverse(static_cast<TraceList>(cutPieces->data[i]));
      if (status != ST_OK) return status;
    }
  }
  return linkGraph(cutPieces, boundaryPieces, groups, linkOneWay);
}

int tracegraphCutsLinked(TraceGraphEdge *a, TraceGraphEdge *b) {
  if (!a || !b || b->kind != kEdgeCut) return 0;
  // Two distinct edge pairs are enough; a pair is met through either of its records.
  const TraceGraphEdge *found[2] = {nullptr, nullptr};
  int foundCount = 0;
  auto isEndOfA = [a](const TraceGraphVertex *v) { return v == a->from || v == a->to; };
  auto count = [&](const TraceGraphEdge *e) {
    for (int k = 0; k < foundCount; ++k)
      if (found[k] == e || found[k] == e->twin) return;
    if (foundCount < 2) found[foundCount++] = e;
  };
  for (TraceGraphVertex *v : {b->from, b->to}) {
    for (BsList list : {v->incoming, v->outgoing}) {
      if (!list) continue;
      auto *head = static_cast<TraceGraphEdge *>(list);
      TraceGraphEdge *e = head;
      do {
        if (e->kind == kEdgeLink) {
          const bool incoming = list == v->incoming;
          if (isEndOfA(incoming ? e->from : e->to)) count(e);
        }
        e = e->next;
      } while (e != head);
    }
    if (b->from == b->to) break;
  }
  return foundCount >= 2 ? 1 : 0;
}
