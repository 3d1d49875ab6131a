#pragma once
// Walks over loops for the pencil scans: each segment (or corner) that the test call-back picks
// is probed sideways and, when the probe finds something, handed to the action call-back, which
// may change the loop.

#include "core/bs.h"
#include "trace/trace.h"

// The probe between two points on either side of a segment; non-zero when it finds something.
typedef int (*GbufftraceProbe)(void *context, const Point3 *right, const Point3 *left, const Point3 *reference);
// The corner test of the loop walk: *flag non-zero to probe the corner; a negative result ends
// the walk with it.
typedef int (*GbufftraceCornerTest)(void *data, const TracePoint *previous, const TracePoint *next,
                                    const TracePoint *current, int *flag);
// The segment test of the segment walk, likewise.
typedef int (*GbufftraceSegmentTest)(void *data, const TracePoint *start, const TracePoint *end, int *flag);
// The action on the loop at `node` (the previous or start point); 0 goes on, anything else ends
// the walk with it.
typedef int (*GbufftraceAction)(void *data, Trace *loop, const Point3 *reference, RingNode *node);

// The probe across the segment s-e at its midpoint, `distance` to its right (d_y, -d_x, 0) and
// to its left; 0 without calling the probe for a segment shorter than 1e-14 or without XY length.
int gbufftraceProbeSegment(double distance, const Point3 *s, const Point3 *e, void *context, GbufftraceProbe probe,
                           const Point3 *reference);
// Walks the closed loop by corners (previous, current, next). An action that returns 0 and leaves
// the successor of the previous point as it was moves the walk on; one that changed it has the
// same previous point tested again. Returns the last test status, an error or the action's
// non-zero result. -2 for null call-backs or loop.
int gbufftraceCheckLoops(double distance, void *probeContext, GbufftraceProbe probe, void *actionData,
                         GbufftraceAction action, void *testData, GbufftraceCornerTest test, const Point3 *reference,
                         Trace *loop);
// Walks the loop's segments (those at least 0.01 step long in x or y), likewise.
int gbufftraceCheckSegments(double step, double distance, void *probeContext, GbufftraceProbe probe,
                            void *actionData, GbufftraceAction action, void *testData, GbufftraceSegmentTest test,
                            const Point3 *reference, Trace *loop);
