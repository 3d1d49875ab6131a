#pragma once
// Chaining of traced pieces: open traces whose ends lie close together are joined end to end
// (reversing where needed) and traces whose ends come back near their start are closed.

#include "trace/trace.h"

// Joins the traces of the list end to end within the tolerance (nearest ends first; of two
// candidates within 1e-6 of each other the one with fewer points first); traces closed within the
// tolerance are closed. The list is replaced by the result. -2 for a null list; 0 for an empty one.
int SBUFFScanChainTraces(double tolerance, TraceList *list);
// Closes the traces of more than two points whose end points lie within three cells (by their
// edge indices) when the ends meet within 1e-6 or the start tangent points away from the end.
// -2 for a null (empty) list.
int SBUFFScanCloseNearLoops(TraceList list);
// 1 when the trace has more than two points, its ends lie within the tolerance in XY and it is
// longer than the tolerance; else 0.
int SBUFFScanIsClosedWithin(double tolerance, const Trace *trace);
// The smallest XY distance between an end of a and an end of b; kind gets bit 1 (a's last to b's
// first), 2 (last to last), 4 (first to first), 8 (first to last) for every pair strictly nearer
// than those before it, so its highest bit names the nearest pair. -2 for null arguments or an
// empty trace.
int SBUFFScanEndDistance(const Trace *a, const Trace *b, double *distance, int *kind);
