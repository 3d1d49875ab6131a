#include "trace/trace_join.h"

#include <cmath>

#include "core/status.h"

namespace {

constexpr double kZero = 1e-14;

// First and last point of a trace; false for a null or empty trace.
bool endPoints(const Trace *trace, const TracePoint **first, const TracePoint **last) {
  if (!trace || !trace->used) return false;
  const auto *head = static_cast<const RingNode *>(trace->used);
  *first = static_cast<const TracePoint *>(head->data);
  *last = static_cast<const TracePoint *>(head->prev->data);
  return true;
}

}  // namespace

int traceIsClosedXY(const Trace *trace) {
  const TracePoint *a, *b;
  if (!endPoints(trace, &a, &b)) return 0;
  return std::hypot(b->x - a->x, b->y - a->y) <= kZero ? 1 : 0;
}

int traceIsClosed(const Trace *trace) {
  const TracePoint *a, *b;
  if (!endPoints(trace, &a, &b)) return 0;
  const double dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) <= kZero ? 1 : 0;
}

int traceClose(Trace *trace) {
  if (!trace) return STATUS_ERR(ST_BAD_ARGS);
  const TracePoint *a, *b;
  if (!endPoints(trace, &a, &b)) return ST_OK;
  if (std::hypot(b->x - a->x, b->y - a->y) <= kZero) return ST_OK;
  const TracePoint copy = *a;
  return ringAppend(trace, &copy);
}
