#pragma once
// Whether a point lies inside a closed trace (crossing parity along a ray in XY), whether a
// whole trace lies inside another in a frame, and a point that lies inside a closed trace.
//
// Inside results: 1 inside, 0 outside, -1 on the boundary (or still undecided after every ray).
// The rays start at the point, leave at 11 degrees to the X axis and turn by a further 11
// degrees whenever one passes a vertex, touches a circle or runs parallel to a line; at most 36
// rays are tried.

#include "core/bs.h"
#include "trace/trace.h"

// Crossing-parity test of the point against the trace in XY: result 1 inside, 0 outside, -1 on
// the trace or undecided. A point outside the trace's XY box grown by 1e-14 is outside (0), as a
// point in the box but off the loop is; an empty trace gives 0. -9 for a null trace, -2 for a
// null point or result.
int traceIsPointInside(const Point3 *point, const Trace *trace, int *result);

// A closed trace prepared for many inside tests: its box, the circles of its arcs, an index of
// its segments across the first ray and a grid of cells with known answers (for a closed chain
// of lines and arcs) are built once. The prepared test answers as
// traceIsPointInside does for the trace as it was when prepared; it keeps its own copy of the
// points, so the trace may change or go afterwards.
struct TraceInsideTest;
// -9 for a null trace, -2 for a null output, -7 without memory.
int traceCreateInsideTest(const Trace *trace, TraceInsideTest **out);
void traceFreeInsideTest(TraceInsideTest **test);
// traceIsPointInside against a prepared trace. -9 for a null test, -2 for a null point or result.
int traceIsPointInsidePrepared(const Point3 *point, const TraceInsideTest *test, int *result);

// flag 1 when every point of B (arcs stroked at the machining tolerance) lies inside closed
// trace A or on its boundary, both taken in the frame's coordinates (world when the frame is
// null). Neither trace is changed. -9 for a null trace, -2 for a null flag, -33 when the
// machining tolerance is below 1e-6, -7 without memory.
int traceIsInsideInFrame(const PlaneFrame *frame, const Trace *a, const Trace *b, int *flag);

// A point inside the closed trace, halfway between the trace and the next crossing along a ray
// from a point of the trace, and farther than `separation` from the trace along that ray. found
// is 0 for fewer than three points or when no ray gives such a point. -9 for a null trace, -2 for
// a null output, -7 without memory.
int traceGetInteriorPoint(double separation, const Trace *trace, Point3 *point, int *found);
