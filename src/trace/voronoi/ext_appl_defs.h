#pragma once
// Traces as sites of the Voronoi kit, and the conversion of the kit's normalised coordinates
// back to world coordinates.

#include "trace/trace.h"

// Adds the segments of the trace that are at least 1e-6 long: lines as segment sites, arcs and
// circles as arc sites of at most 90 degrees each (XY only). -9 for a null trace; the status of
// an arc that cannot be built or evaluated; -2 for coordinates that are not finite; -7 without
// memory.
int ext_appl_defsAddTrace(const Trace *trace);

// World coordinates of a point given in the kit's normalised coordinates.
void ext_appl_defsToWorld(double x, double y, double *worldX, double *worldY);
