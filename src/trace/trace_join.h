#pragma once
// Closed traces and joining: a trace is closed when its last point repeats its first point
// (within 1e-14). Tests and closing of traces and lists, chaining of loose pieces into longer
// traces, and moving the start (the seam) of a closed trace to a chosen place.

#include <cstdint>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "trace/trace.h"

// A place on a trace.
struct TracePlace {
  Trace *trace;          // the trace the place lies on
  RingNode *node;        // start node of the segment that holds the place
  Point3 point;          // the point itself
  double param;          // on that segment: 0 at its start, 1 at its end
  int32_t segmentIndex;  // index of that segment in forward iteration
};

// Closed tests and closing.
int traceIsClosedXY(const Trace *trace);   // 1 when first and last point meet in XY
int traceIsClosed(const Trace *trace);     // 1 when they meet in 3D
// Appends a copy of the first point's record when the XY gap exceeds 1e-14.
int traceClose(Trace *trace);
// Appends a copy of the first point's record when the XY gap is above 1e-14 and at most the
// tolerance. A null or empty trace is left alone.
void traceCloseWithin(double tolerance, Trace *trace);
void traceListCloseWithin(double tolerance, TraceList list);
// Appends a copy of the first point's record when the 3D gap is above 1e-14 and at most the
// tolerance, the trace is not straight and it is longer than twice the tolerance.
void traceCloseNear(double tolerance, Trace *trace);
void traceListCloseNear(double tolerance, TraceList list);
// Moves the traces that traceCloseNear's rules could close (3D gap at most the tolerance) to the
// end of *closed and closes them by moving their last point onto the first (no point is added);
// the others keep their order on *list. -2 for a null address.
int traceListCloseNearInto(double tolerance, TraceList *list, TraceList *closed);
// 0 when every trace is closed in XY; -1 at the first one that is not; -9 for an empty list.
int traceListCheckClosed(TraceList list);

// Joining.
// Joins open traces whose ends meet closer than the tolerance, reversing where needed; a trace
// is open when its ends lie more than the tolerance apart. Each trace is matched with the nearest
// open trace after it in the list (traceGetEndGap; ends 1e5 or more apart never join). A joined
// trace left with one point is freed and its node keeps a null trace. -2 for a null address or
// an empty list.
int traceListJoin(double tolerance, TraceList *list);
// Appends to each trace open in XY the trace whose start lies nearest (in XY) to its end, while
// that is closer than the tolerance; never reverses. -2 for a null address or an empty list.
int traceListJoinNearest(double tolerance, TraceList *list);
// Attaches the trace of a detached node to the traces of a list at either or both of its ends
// (within the tolerance). When it matches, the node is freed and *node nulled; 0 and *node
// unchanged when nothing matches. -2 for a null node, a null list address or an empty list.
int traceListMatchEnds(double tolerance, TraceListNode **node, TraceList *list);
// Appends the node to the trace list of the last group, creating the first group when there is
// none, and nulls *node. -2 for null arguments, -7 when the group cannot be allocated.
int traceAppendToLastGroup(TraceListNode **node, BsList *groups);

// Seam.
// Moves the start of a closed trace to the place, inserting the place's point where needed;
// both halves of a split arc stay arcs. 0 and nothing changed when the trace is not closed in XY
// or the place already is its start (or its end). -2 for a null trace or place, or a place
// whose node is not a segment start of the trace. The place's node is left at the segment
// start it named, or, where that record left the trace, set to the new start (parameter 0).
int traceInsertPointAt(TracePlace *place, Trace *trace);
// Moves the start of closed trace B to its point nearest (3D) to the first point of A. -9 for a
// null or empty trace; 0 and nothing changed when B is not closed in 3D.
int traceSetStartNearestTo(const Trace *a, Trace *b);
// Moves the start of a closed trace to its point nearest (3D) to the given point. -9 for a null
// trace, -2 for a null point; 0 and nothing changed when the trace is not closed in 3D.
int traceSetStartAtPoint(const Point3 *point, Trace *trace);
