#pragma once
// Entry points of the Voronoi kit for the rest of the system: the diagram of closed traces, its
// offsets at a distance on one side (also at a milling tool's radius at a depth) and its medial
// axis, and the whole offset of one closed region. The kit holds one diagram at a time; the
// offset and medial-axis requests use the diagram of the last VRONIInterfaceComputeVD.
//
// Offset curves keep the input on their right: offsets on the left (side 1) run with the input,
// offsets on the right against it. Results are appended to the output list; on a failure the
// list is left as it was.

#include "machining/MTOOL.h"
#include "trace/trace.h"

// Resets the kit's input, adds every trace as sites and computes the diagram. 0 for a null list;
// the first failure to add a trace is returned before anything is computed; -7 when the diagram
// cannot be had for memory, -25 when the input crosses itself in a way the kit cannot mend, -1
// when the diagram builder fails. After a failure there is no diagram.
int VRONIInterfaceComputeVD(TraceList list);
// Frees all the kit's data. Always 0.
int VRONIInterfaceReset();
// The offset curves at the distance on the left (side 1) or the right (any other side) of the
// current diagram's input; `tolerance` is not used. Nothing for a distance not above 1e-6 or
// without a diagram. -2 for a null output; -7 when memory runs out (nothing is appended then).
int VRONIInterfaceComputeOffset(double tolerance, int side, double distance, TraceList *out);
// The medial axis of the current diagram: the kept edges (clearance threshold in world units,
// parabola step in normalised units), simplified at 1e-6 and without zero-length segments.
int VRONIInterfaceGetMedialAxis(double threshold, double step, TraceList *out);
// Offset curves at the tool's radius at (height - depth) plus the allowance, simplified at a
// tenth of the tolerance, without zero-length segments and without loops of area 1e-6 or less.
// A radius not above 1e-6 gives nothing. The status of the radius query is returned.
int VRONIInterfaceOffsetForTool(double tolerance, const MillTool *tool, double depth, double height, int side,
                                double allowance, TraceList *out);
// The offset of one closed trace on its own: diagram, offset (when the distance is above 1e-6),
// each curve simplified at a tenth of the step and without zero-length segments, at the z of the
// trace's first point. The kit's data are freed on every path. 0 for a null trace; an offset the
// kit cannot produce gives nothing and 0; -7 without memory.
int VRONIInterfaceOffsetRegion(int side, double distance, double tolerance, double step, const Trace *trace,
                               TraceList *out);
