#include <cmath>

#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/TAFScan.h"
#include "milling/taftrace.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"

namespace {

// Copies the points from `first` to `last` (inclusive) into a new pass on *list.
int copyRange(RingNode *first, RingNode *last, TraceList *list) {
  Trace *piece = nullptr;
  int status = ringCreate(sizeof(TracePoint), &piece);
  if (status != ST_OK) return status;
  for (RingNode *n = first;; n = n->next) {
    status = ringAppend(piece, n->data);
    if (status != ST_OK) {
      ringFree(&piece);
      return status;
    }
    if (n == last) break;
  }
  return traceListAppendTrace(piece, list);
}

TracePoint *pointAt(RingNode *n) { return static_cast<TracePoint *>(n->data); }

void reverseAll(TraceList list) {
  bslistForEach<TraceListNode>(list, [](TraceListNode *n) {
    if (n->trace) ringReverse(n->trace);
  });
}

}  // namespace

int taftraceSplitBySlope(double limitDeg, TraceListNode *node, TraceList *steep, TraceList *shallow) {
  if (!node || !steep || !shallow) return STATUS_ERR(ST_BAD_ARGS);
  if (!node->trace) return ST_OK;
  if (ringCount(node->trace) <= 1) {
    ringFree(&node->trace);
    return ST_OK;
  }
  enum { NONE, STEEP, SHALLOW } run = NONE;
  RingNode *runStart = nullptr;
  double runDz = 0.0;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(node->trace, &cursor, &seg)) {
    if (seg.kind != TRACE_SEG_LINE) continue;
    const double dx = seg.p1->x - seg.p0->x, dy = seg.p1->y - seg.p0->y, dz = seg.p1->z - seg.p0->z;
    const double xy = std::hypot(dx, dy);
    if (std::hypot(xy, dz) <= 1e-14) continue;
    const double slope = xy > 1e-14 ? std::atan2(std::fabs(dz), xy) * 180.0 / M_PI : 90.0;
    const bool isSteep = slope >= limitDeg;
    int status = ST_OK;
    if (isSteep) {
      if (run == STEEP && runDz * dz >= 0.0) continue;
      if (run != NONE) status = copyRange(runStart, seg.startNode, run == STEEP ? steep : shallow);
      run = STEEP;
      runStart = seg.startNode;
      runDz = dz;
    } else {
      if (run == SHALLOW) continue;
      if (run == STEEP) status = copyRange(runStart, seg.startNode, steep);
      run = SHALLOW;
      runStart = seg.startNode;
    }
    if (status != ST_OK) return status;
  }
  if (run == NONE) return ST_OK;
  RingNode *last = static_cast<RingNode *>(node->trace->used)->prev;
  return copyRange(runStart, last, run == STEEP ? steep : shallow);
}

int taftraceDropSteep(double limitDeg, TraceList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  TraceList kept = nullptr;
  int status = ST_OK;
  while (*list) {
    TraceListNode *node = nullptr;
    bslistPopHead(list, reinterpret_cast<void **>(&node));
    TraceList steep = nullptr;
    if (status == ST_OK) status = taftraceSplitBySlope(limitDeg, node, &steep, &kept);
    traceFreeList(&steep);
    traceFreeListNode(&node);
  }
  *list = kept;
  return status;
}

int taftraceOrientPasses(int, int, int climb, int reverse, TraceList steep, TraceList shallow, TraceList leftover) {
  bslistForEach<TraceListNode>(steep, [climb](TraceListNode *n) {
    if (!n->trace || !n->trace->used) return;
    auto *head = static_cast<RingNode *>(n->trace->used);
    const double rise = pointAt(head->prev)->z - pointAt(head)->z;
    if ((climb == 0 && rise < -1e-6) || (climb == 1 && rise > 1e-6)) ringReverse(n->trace);
  });
  for (TraceList list : {shallow, leftover}) {
    TAFScanOrientTraces(list);
    if (reverse == 1) reverseAll(list);
  }
  return ST_OK;
}

namespace {

double lengthOf(const Trace *t) {
  double l = 0.0;
  traceGetLength(t, &l);
  return l;
}

// Moves the pieces of *from that are long enough (at least minLength) or at most 5u long to
// *main, the others to *shortPieces.
void sortByLength(double u, double minLength, TraceList *from, TraceList *main, TraceList *shortPieces) {
  while (*from) {
    TraceListNode *node = nullptr;
    bslistPopHead(from, reinterpret_cast<void **>(&node));
    const double l = lengthOf(node->trace);
    bslistAppend(node, l >= minLength || l <= 5.0 * u ? main : shortPieces);
  }
}

// Offers every short piece to the passes of `into`: a piece whose end meets an end of a pass is
// joined into it; the others stay on *pieces.
int offerPieces(TraceList *pieces, TraceList *into) {
  TraceList kept = nullptr;
  int status = ST_OK;
  while (*pieces) {
    TraceListNode *node = nullptr;
    bslistPopHead(pieces, reinterpret_cast<void **>(&node));
    if (status == ST_OK && *into) status = traceListMatchEnds(1e-6, &node, into);
    if (node) bslistAppend(node, &kept);
  }
  *pieces = kept;
  return status;
}

}  // namespace

int taftracePencilPasses(double u, double slopeDeg, double minSteep, double minShallow, TraceList *input,
                         TraceList *steep, TraceList *shallow, TraceList *leftover) {
  if (!input || !steep || !shallow || !leftover) return STATUS_ERR(ST_BAD_ARGS);
  TraceList steepPieces = nullptr, shallowPieces = nullptr;
  int status = ST_OK;
  while (*input) {
    TraceListNode *node = nullptr;
    bslistPopHead(input, reinterpret_cast<void **>(&node));
    if (status == ST_OK) status = taftraceSplitBySlope(slopeDeg, node, &steepPieces, &shallowPieces);
    traceFreeListNode(&node);
  }
  TraceList shortSteep = nullptr, shortShallow = nullptr;
  sortByLength(u, minSteep, &steepPieces, steep, &shortSteep);
  sortByLength(u, minShallow, &shallowPieces, shallow, &shortShallow);
  if (status == ST_OK) status = offerPieces(&shortSteep, shallow);
  if (status == ST_OK) status = offerPieces(&shortShallow, steep);
  if (shortSteep) bslistAppendList(shortSteep, leftover);
  if (shortShallow) bslistAppendList(shortShallow, leftover);
  if (status == ST_OK && *leftover) status = traceListJoinNearest(1e-6, leftover);
  return status;
}
