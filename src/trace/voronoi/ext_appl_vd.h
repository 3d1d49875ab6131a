#pragma once
// The Voronoi kit's diagram edges as medial-axis traces.

#include "trace/trace.h"

// Appends the kept edges of the current diagram as traces: straight edges as a trace of their
// two nodes, edges between a point and a segment as parabola pieces. Sets the kit's comparison
// scale from the input's box first. -2 for a null output, -7 without memory (the list keeps what
// was gathered).
int ext_appl_vdCollectEdges(double threshold, double step, TraceList *out);

// 1 to keep the edge of that index in the medial axis, 0 to drop it (also for an index out of
// range). threshold is the clearance threshold in world units.
int ext_appl_vdKeepEdge(double threshold, int edge);

// Traces an edge between a point site and a segment site: straight when the point ends the
// segment, else the parabola of points at equal distance from both, in steps of `step` in
// clearance (normalised units), split at its apex when it passes it. Clearances and node
// positions are normalised. A step that is not above 0 gives the edge's chord; steps finer than a
// millionth of a branch are widened to that. -2 for a bad edge or null output, -7 without memory.
int ext_appl_vdTraceEdge(double step, int edge, double startClearance, double endClearance, double x0, double y0,
                         double x1, double y1, TraceList *out);

// Appends both points (normalised), converted to world coordinates, with flags 0. -2 for a null
// trace, -7 without memory.
int ext_appl_vdAddEdgePoints(double x0, double y0, double x1, double y1, Trace *trace);
