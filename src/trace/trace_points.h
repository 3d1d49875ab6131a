#pragma once
// Traces made from given corner points.

#include "core/bs.h"
#include "trace/trace.h"

// A new list of one closed trace through the four corners in order and back to the first (five
// points, flags 0). The option is not read; *second (may be null) is cleared. 0; -2 for a null
// corner array or output; -7 (nothing stored).
int traceListCreateFromPoints(const Point3 corners[4], int option, TraceList *out, TraceList *second);
