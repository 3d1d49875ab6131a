/*
 * Joins open traces end to end into longer chains and closes those whose ends come together.
 * Chaining grows one trace at a time: it measures both its ends against the remaining open traces,
 * absorbs the best match and repeats until the chain is closed or nothing lies within tolerance. A
 * separate pass closes loops whose ends are only a few cells apart by repeating the start point.
 * Traces are rings, so the first node's prev is the last point and both ends are reached without a
 * walk.
 */
#include "milling/SBUFFScan.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/status.h"
#include "milling/SBuff.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"

namespace {

constexpr double kClosed = 1e-6;
constexpr double kTie = 1e-6;
constexpr double kFar = 1e21;
constexpr int kCloseCells = 3;

const TracePoint *firstOf(const Trace *t) { return static_cast<const TracePoint *>(static_cast<RingNode *>(t->used)->data); }
const TracePoint *lastOf(const Trace *t) {
  return static_cast<const TracePoint *>(static_cast<RingNode *>(t->used)->prev->data);
}
double distXY(const TracePoint *a, const TracePoint *b) { return std::hypot(a->x - b->x, a->y - b->y); }
// Pair bits are set in ascending order and only on an improvement, so the highest bit names the
// nearest pair.
int highestBit(int kind) {
  for (int bit = 8; bit > 0; bit >>= 1)
    if (kind & bit) return bit;
  return 0;
}

// Appends b's points to a and frees b.
int appendInto(Trace *a, Trace **b) {
  int status = ringTransfer(*b, a);
  if (status == ST_OK) ringFree(b);
  return status;
}

}  // namespace

int SBUFFScanIsClosedWithin(double tolerance, const Trace *trace) {
  if (trace == nullptr || trace->used == nullptr) return 0;
  const auto *first = static_cast<const RingNode *>(trace->used);
  if (first->next == first || first->next->next == first) return 0;   // two points at most
  // The gap is measured in XY only, so a difference in Z between the ends does not keep a trace
  // open.
  if (distXY(firstOf(trace), lastOf(trace)) > tolerance) return 0;
  // The chords are never longer than the trace: once they pass the tolerance the answer is known
  // without measuring the rest (chaining asks this of every candidate).
  double chords = 0.0;
  for (const RingNode *n = first->next; n != first; n = n->next) {
    const auto *a = static_cast<const TracePoint *>(n->prev->data), *b = static_cast<const TracePoint *>(n->data);
    chords += std::sqrt((b->x - a->x) * (b->x - a->x) + (b->y - a->y) * (b->y - a->y) + (b->z - a->z) * (b->z - a->z));
    if (chords > tolerance) return 1;
  }
  double length = 0.0;
  traceGetLength(trace, &length);
  // A trace no longer than the tolerance has its ends close together merely because it is tiny, so
  // it does not count as a loop.
  return length > tolerance ? 1 : 0;
}

int SBUFFScanEndDistance(const Trace *a, const Trace *b, double *distance, int *kind) {
  if (a == nullptr || b == nullptr || distance == nullptr || kind == nullptr || a->used == nullptr ||
      b->used == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  const double d[4] = {distXY(lastOf(a), firstOf(b)), distXY(lastOf(a), lastOf(b)), distXY(firstOf(a), firstOf(b)),
                       distXY(firstOf(a), lastOf(b))};
  *kind = 0;
  *distance = INFINITY;
  // Bits 1, 2, 4 and 8 stand for last-first, last-last, first-first and first-last. Distances 5,
  // 3, 4, 1 set bits 1, 2 and 8, so kind is 11 and its highest bit, 8, is the true nearest pair.
  // Equal distances keep the earlier pair.
  for (int k = 0; k < 4; ++k)
    if (d[k] < *distance) {
      *distance = d[k];
      *kind |= 1 << k;
    }
  return ST_OK;
}

// Works greedily and consumes the list: each trace is popped as a chain start or unlinked when
// absorbed. On a failure inside the loop the traces already taken are freed and *list keeps the
// rest.
int SBUFFScanChainTraces(double tolerance, TraceList *list) {
  if (list == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (*list == nullptr) return ST_OK;
  // Empty traces take no part; they stay at the end.
  TraceList output = nullptr, empty = nullptr;
  TraceListNode *current = nullptr;
  int status = ST_OK;
  auto finish = [&](TraceListNode **node) {
    bslistAppend(*node, &output);
    *node = nullptr;
  };
  while (status == ST_OK && (*list != nullptr || current != nullptr)) {
    if (current == nullptr) {
      current = bslistPop<TraceListNode>(list);
      if (current->trace == nullptr || current->trace->used == nullptr) {
        bslistAppend(current, &empty);
        current = nullptr;
        continue;
      }
    }
    if (SBUFFScanIsClosedWithin(kClosed, current->trace)) {
      finish(&current);
      continue;
    }
    TraceListNode *best = nullptr;
    double bestDistance = kFar;
    int bestKind = 0, bestCount = 0;
    bslistForEach<TraceListNode>(*list, [&](TraceListNode *candidate) {
      const Trace *t = candidate->trace;
      if (t == nullptr || t->used == nullptr || SBUFFScanIsClosedWithin(kClosed, t)) return;
      double d = 0.0;
      int kind = 0;
      SBUFFScanEndDistance(current->trace, t, &d, &kind);
      if (!(d <= tolerance) || !(d < bestDistance + kTie)) return;
      const int count = ringCount(t);
      // Distances within kTie count as equal, and then the trace with fewer points wins. After a
      // best of 0.010 with 40 points, 0.0100005 with 12 points replaces it.
      if (d < bestDistance - kTie || (best != nullptr && count < bestCount)) {
        best = candidate;
        bestDistance = d;
        bestKind = kind;
        bestCount = count;
      }
    });
    if (best == nullptr) {
      finish(&current);
      continue;
    }
    bslistUnlink(best, list);
    Trace *candidate = best->trace;
    // Detaches the trace so that freeing the node does not free the points about to be joined.
    best->trace = nullptr;
    traceFreeListNode(&best);
    const int pair = highestBit(bestKind);
    // The match lies at the start of the chain, so the chain is appended to the candidate, which
    // then becomes the chain. Pair 4 has both starts together, so the candidate is reversed first
    // to end there.
    if (pair == 8 || pair == 4) {
      if (pair == 4) ringReverse(candidate);
      status = appendInto(candidate, &current->trace);
      if (status == ST_OK) current->trace = candidate;
      else ringFree(&candidate);
    } else {
      if (pair == 2) ringReverse(candidate);
      status = appendInto(current->trace, &candidate);
      if (status != ST_OK) ringFree(&candidate);
      if (status == ST_OK && SBUFFScanIsClosedWithin(tolerance, current->trace)) {
        status = traceClose(current->trace);
        finish(&current);
      }
    }
  }
  // After a failure the unfinished chain joins the output, so it is freed with it.
  if (current) bslistAppend(current, &output);
  if (status != ST_OK) {
    traceFreeList(&output);
    traceFreeList(&empty);
    return status;
  }
  bslistForEach<TraceListNode>(output, [&](TraceListNode *node) {
    if (status == ST_OK && SBUFFScanIsClosedWithin(tolerance, node->trace)) status = traceClose(node->trace);
  });
  if (empty) bslistAppendList(empty, &output);
  if (output) bslistAppendList(output, list);
  return status;
}

int SBUFFScanCloseNearLoops(TraceList list) {
  if (list == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  bslistForEach<TraceListNode>(list, [&](TraceListNode *node) {
    Trace *t = node->trace;
    if (status != ST_OK || t == nullptr || ringCount(t) <= 2) return;
    const TracePoint *F = firstOf(t), *L = lastOf(t);
    const double gap = std::sqrt((L->x - F->x) * (L->x - F->x) + (L->y - F->y) * (L->y - F->y) +
                                 (L->z - F->z) * (L->z - F->z));
    if (gap <= 1e-14) return;
    int fc, fr, lc, lr;
    SBuffGetPointIndices(F, &fc, &fr);
    SBuffGetPointIndices(L, &lc, &lr);
    // Row and column steps are added: 2 columns and 1 row make 3 and pass, 2 and 2 make 4 and
    // leave the trace open.
    if (std::abs(lc - fc) + std::abs(lr - fr) > kCloseCells) return;
    Point3 start{}, tangent{};
    traceGetEndFrame(0, t, &start, &tangent);
    const double dot = (tangent.x * (L->x - F->x) + tangent.y * (L->y - F->y) + tangent.z * (L->z - F->z)) / gap;
    // A negative dot puts the end behind the start, so the closing segment runs on in the
    // direction of travel. Gaps up to kClosed are closed whatever the direction.
    if (gap <= kClosed || dot < 0.0) {
      TracePoint copy = *F;
      status = ringAppend(t, &copy);
    }
  });
  return status;
}
