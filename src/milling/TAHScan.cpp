#include "milling/TAHScan.h"

#include <cstdlib>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "trace/trace.h"

namespace {

int sideOf(const TracePoint *point) { return (point->flags & TRACE_POINT_WALL) ? 1 : 2; }

// A trace of the given points; the end points lose the arc flag.
int makeRun(const std::vector<const TracePoint *> &points, Trace **out) {
  int status = ringCreate(int(sizeof(TracePoint)), out);
  for (size_t i = 0; status == ST_OK && i < points.size(); ++i) {
    TracePoint point = *points[i];
    if (i == 0 || i + 1 == points.size()) point.flags &= ~TRACE_POINT_ARC;
    status = ringAppend(*out, &point);
  }
  if (status != ST_OK) ringFree(out);
  return status;
}

}  // namespace

int TAHScanSplitBySide(const Trace *trace, TraceList *out, int *hasSide1, int *hasSide2) {
  if (!trace || !out || !hasSide1 || !hasSide2) return STATUS_ERR(ST_BAD_ARGS);
  *hasSide1 = 0;
  *hasSide2 = 0;
  std::vector<const TracePoint *> points;
  if (const RingNode *first = static_cast<const RingNode *>(trace->used)) {
    const RingNode *node = first;
    do {
      points.push_back(static_cast<const TracePoint *>(node->data));
      node = node->next;
    } while (node != first);
  }
  for (const TracePoint *point : points) (sideOf(point) == 1 ? *hasSide1 : *hasSide2) = 1;
  if (!*hasSide1 || !*hasSide2) return ST_OK;

  // Runs as [begin, end) index ranges of one side.
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < points.size();) {
    size_t j = i + 1;
    while (j < points.size() && sideOf(points[j]) == sideOf(points[i])) ++j;
    runs.emplace_back(i, j);
    i = j;
  }
  std::vector<std::vector<const TracePoint *>> pieces;
  for (const auto &[begin, end] : runs) pieces.emplace_back(points.begin() + long(begin), points.begin() + long(end));
  std::vector<int> sides;
  for (const auto &run : runs) sides.push_back(sideOf(points[run.first]));
  if (pieces.size() > 1 && sides.back() == sides.front()) {
    // The last run goes round the seam into the first; a repeated seam point is kept once.
    std::vector<const TracePoint *> merged = pieces.back();
    const TracePoint *last = merged.back();
    const TracePoint *start = pieces.front().front();
    const bool repeated = last->x == start->x && last->y == start->y && last->z == start->z;
    merged.insert(merged.end(), pieces.front().begin() + (repeated ? 1 : 0), pieces.front().end());
    pieces.front() = std::move(merged);
    pieces.pop_back();
    sides.pop_back();
  }

  TraceList made = nullptr;
  for (size_t i = 0; i < pieces.size(); ++i) {
    Trace *run = nullptr;
    int status = makeRun(pieces[i], &run);
    TraceListNode *node = nullptr;
    if (status == ST_OK) status = traceListCreateNode(run, &node);
    if (status != ST_OK) {
      ringFree(&run);
      traceFreeList(&made);
      return status;
    }
    node->motionType = sides[i];
    bslistAppend(node, &made);
  }
  if (made) return bslistAppendList(made, out);
  return ST_OK;
}
