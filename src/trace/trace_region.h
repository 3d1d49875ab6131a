#pragma once
// Region-level services: preparing picked curves into machining regions, thinning traces to a
// tolerance, removing self-intersections and small traces, clipping traces by a nesting node,
// and a few whole-list operations.

#include <cstdint>

#include "core/array.h"
#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

// Flags of traceListPrepareRegions.
enum : int {
  TRACE_REGION_OPEN_ALLOWED = 1,    // open curves come back open (closed only within 1e-6)
  TRACE_REGION_NO_SELF_CHECK = 2,   // no self-intersection check
  TRACE_REGION_KEEP_Z = 4,          // curves are not flattened
  TRACE_REGION_KEEP_ZERO_SEGMENTS = 8,
};

// Veto of a removal from a straight run: called with the point to remove and the ends of the
// chord that would replace it; a non-zero answer allows the removal.
typedef int (*TraceSimplifyTest)(void *context, const TracePoint *point, const TracePoint *chordStart,
                                 const TracePoint *chordEnd);

// Simplification.
// Removes the points whose removal moves the trace by no more than the tolerance and turns flat
// arcs into lines; the first and the last point stay. The test (may be null) can veto removals
// from straight runs. -2 for a null trace; nothing changes with fewer than three points.
int traceSimplify(double tolerance, void *context, TraceSimplifyTest test, Trace *trace);
// traceSimplify on every trace; traces left without points are freed with their nodes. On a
// failure the nodes already done are freed and the rest stay on the list. -2 for a null address.
int traceListSimplify(double tolerance, void *context, TraceSimplifyTest test, TraceList *list);

// Region preparation and cleaning.
// Copies of the picked curves, rounded to single precision, flattened to their highest z (unless
// TRACE_REGION_KEEP_Z), without zero-length segments (unless TRACE_REGION_KEEP_ZERO_SEGMENTS),
// simplified within *tolerance when given, chained and closed into regions. -2 for an empty
// source list or a null output, -25 when a curve crosses itself (unless
// TRACE_REGION_NO_SELF_CHECK), -26 when a curve cannot be closed (unless
// TRACE_REGION_OPEN_ALLOWED), -7 without memory. The source is not changed; on a failure the
// output is not written.
int traceListPrepareRegions(int flags, const double *tolerance, TraceList source, TraceList *out);
// Replaces a self-crossing trace by the longest chain of its pieces. -2 for a null trace.
int traceRemoveSelfIntersections(Trace **trace);
// traceRemoveSelfIntersections on every trace that crosses itself; order kept. -2 for a null
// address.
int traceListRemoveSelfIntersections(TraceList *list);
// Frees every trace whose area cannot be taken (not closed in XY), is at most the minimum, or
// exceeds *maxArea when given; order kept. Returns 0.
int traceListRemoveSmallAreas(double minArea, const double *maxArea, TraceList *list);
// Keeps the traces open in XY that are longer than the minimum length and the closed ones whose
// area exceeds the minimum area; frees the others; order kept. Returns 0.
int traceListRemoveSmall(double minLength, double minArea, TraceList *list);

// Clipping by the region of a nesting node: inside its loop and outside its children's.
// Empties the array, then records the crossings of the node's trace with the nest node's trace
// and with each child's in list order. -2 for a null node, nest node or array.
int traceIntersectNest(const TraceListNode *node, const TraceNest *nest, BsList children, ElemArray *array);
// Appends to *out the pieces of the node's trace that lie in the nest node's region (a copy of
// the node when the trace crosses no loop); `unused` is not read. The array (TraceIntersection
// elements) is work space; a null array gets a private one. The node is not changed and must not
// sit on a list. -2 for a null node, nest node or output.
int traceClipByNest(const TraceListNode *node, const TraceNest *nest, int unused, ElemArray *array, TraceList *out);
// Replaces every trace of the list, as many as it had at the start, by its pieces in the nest
// node's region, appended at the end. The first failure ends the walk and is returned; the
// trace that failed stays at the head. 0 for a null nest node, -2 for a null list address.
int traceListClipByNest(ElemArray *array, const TraceNest *nest, TraceList *list);

// Whole-list operations.
int traceListSetZ(double z, TraceList list);   // traceSetZ on every trace; 0
// Lifts every point below the level onto it, first inserting a point at the level where a step
// crosses it (arc flags are not looked at). 0 for null; -7 without memory.
int traceRaiseToLevel(double level, Trace *trace);
int traceListRaiseToLevel(double level, TraceList list);   // the first failure is returned
// 1 when a trace of the list has the same number of points with exactly equal x, y and z.
int traceListHasSamePoints(const Trace *trace, TraceList list);
