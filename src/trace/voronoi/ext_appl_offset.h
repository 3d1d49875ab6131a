#pragma once
// The Voronoi kit's offset curves as traces: straight pieces as plain points, circular pieces as
// start, a middle point flagged TRACE_POINT_ARC and end; z is 0 throughout.

#include "core/bs.h"
#include "trace/trace.h"

// Appends one trace per offset curve of the kit, in the kit's order, each closing on its start.
// A trace or node that cannot be allocated ends the collection with -7; the list keeps the
// curves gathered so far. -2 for a null output.
int ext_appl_offsetCollectTraces(TraceList *out);

// Appends the point (x, y, 0) to the trace. With an arc pending (*arcPending non-zero) the arc
// from *arcStart about *arcCentre (orientation 1 counter-clockwise, else clockwise) to the point
// is completed first by its middle point, and the pending flag is cleared; an arc too small to
// give a direction becomes a straight piece. -2 for a null argument, -7 without memory.
int ext_appl_offsetAddElement(double x, double y, int orientation, Point3 *arcStart, Point3 *arcCentre,
                              int *arcPending, Trace *trace);
