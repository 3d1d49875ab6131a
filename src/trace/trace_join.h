#pragma once
// Closed traces: a trace is closed when its last point repeats its first point (within 1e-14).

#include "trace/trace.h"

int traceIsClosedXY(const Trace *trace);   // 1 when first and last point meet in XY
int traceIsClosed(const Trace *trace);     // 1 when they meet in 3D
// Appends a copy of the first point's record when the XY gap exceeds 1e-14.
int traceClose(Trace *trace);
