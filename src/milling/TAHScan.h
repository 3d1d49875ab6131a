#pragma once
// Splitting loops of the level scans by the side their points lie on.

#include "trace/trace.h"

// Splits the trace into runs of consecutive points of one side (side 1: TRACE_POINT_WALL set,
// side 2: clear), each run a new trace in a new node appended to *out whose motionType word holds
// the side. A last run of the first run's side is merged into the first. A trace whose points
// are all of one side gives no runs. *hasSide1 and *hasSide2 tell which sides occur.
// -2 for null arguments, -7 without memory.
int TAHScanSplitBySide(const Trace *trace, TraceList *out, int *hasSide1, int *hasSide2);
