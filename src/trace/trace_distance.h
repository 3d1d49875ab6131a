#pragma once
// Distances on traces: the nearest pair of ends of two traces, the closest point of a trace to a
// point (in XY and in 3D), the side of a trace a point lies on, and the minimum distance between
// two segments and between two traces. Arcs and full circles are measured on the true circle
// through their three points, with parameter 0 at the start and 1 at the end of an arc. Searches
// replace their best candidate only when a later one is strictly better, so the earliest
// candidate wins ties.

#include "core/bs.h"
#include "core/ring.h"
#include "trace/trace.h"

// The nearest pair of ends of A and B by 3D distance, tried in the order end A - start B
// (which 0), end A - end B (1), start A - start B (2), start A - end B (3). Pairs 1e5 or more
// apart never count: then `which` keeps the caller's value and the gap is 1e5. A null or empty
// trace writes nothing. Returns 0 (-2 for a null output).
int traceGetEndGap(const Trace *a, const Trace *b, int *which, double *gap);

// The point of the trace closest to `point`, measured in XY. The distance starts at 1e10; when
// no segment is nearer (also for a null or empty trace) only the distance is written. Besides
// the point, distance and parameter: the segment's first two records (p0 and p1; for an arc its
// start and its arc point), its start node and the node that follows that. Every output but
// `distance` may be null. -2 for a null point or distance; failures of the arc operations are
// passed up.
int traceGetClosestPointXY(const Point3 *point, const Trace *trace, Point3 *closest, double *distance, double *param,
                           TracePoint **record0, TracePoint **record1, RingNode **startNode, RingNode **nextNode);
// The same in 3D.
int traceGetClosestPoint3D(const Point3 *point, const Trace *trace, Point3 *closest, double *distance, double *param,
                           TracePoint **record0, TracePoint **record1, RingNode **startNode, RingNode **nextNode);

// 1 when the point lies left of the trace's direction of travel in XY, -1 when right, 0 when it
// lies on the trace (within 1e-14), when the side cannot be decided, or for a null trace.
int traceGetPointSide(const Point3 *point, const Trace *trace);

// The smallest traceSegmentDistance over all pairs of segments of A (outer loop) and B (inner
// loop); segments shorter than 1e-6 are skipped. The distance and both parameters start at the
// largest double; the first of equally near pairs wins, and a pair whose computation fails is
// passed over. Each side reports the parameter, the point, the segment's start and end records
// (p1 of a line, p2 of an arc, p3 of a full circle) and its start and end nodes. Every output
// but `distance` may be null. Traces that cross are at distance 0. Returns 0 (-2 for a null
// distance).
int traceGetMinDistance(const Trace *a, const Trace *b, double *distance, double *paramA, Point3 *pointA,
                        TracePoint **aStart, TracePoint **aEnd, RingNode **aStartNode, RingNode **aEndNode,
                        double *paramB, Point3 *pointB, TracePoint **bStart, TracePoint **bEnd,
                        RingNode **bStartNode, RingNode **bEndNode);

// Minimum XY distance between two segments, with the nearest points and their parameters (arc
// parameters on the segment's own arc; full circles from their start in the direction of
// travel). Segments that cross or touch are at distance 0 at their first crossing. -9 for a null
// segment, -2 for a null output; failures of the arc operations are passed up.
int traceSegmentDistance(const TraceSegment *a, const TraceSegment *b, double *distance, Point3 *pointA,
                         Point3 *pointB, double *paramA, double *paramB);
