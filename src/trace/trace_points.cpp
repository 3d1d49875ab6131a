/*
 * Copies four corners into a ring of points and hands it back as a one-trace list.
 */
#include "trace/trace_points.h"

#include "core/status.h"

int traceListCreateFromPoints(const Point3 corners[4], int /*option*/, TraceList *out, TraceList *second) {
  if (second != nullptr) *second = TraceList{};
  if (corners == nullptr || out == nullptr) return ST_BAD_ARGS;
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != ST_OK) return ST_NO_MEMORY;
  // At i = 4 the index wraps to corner 0, so the last point repeats the first exactly.
  for (int i = 0; i <= 4; ++i) {
    TracePoint point{};
    point.x = corners[i % 4].x;
    point.y = corners[i % 4].y;
    point.z = corners[i % 4].z;
    if (ringAppend(trace, &point) != ST_OK) {
      ringFree(&trace);
      return ST_NO_MEMORY;
    }
  }
  // Filled locally so a failed append leaves *out untouched; success overwrites its old value
  // without freeing it.
  TraceList list{};
  if (traceListAppendTrace(trace, &list) != ST_OK) return ST_NO_MEMORY;   // the trace went with it
  *out = list;
  return ST_OK;
}
