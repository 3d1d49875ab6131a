#pragma once
// Crossings of traces in XY and cutting traces into pieces at them. Two segments cross when the
// parameters of the crossing on both lie strictly between -1e-14 and 1 + 1e-14; the searches
// over whole traces accept parameters strictly between -1e-6 and 1 + 1e-6 and try only pairs of
// segments at least 1e-14 long whose XY boxes overlap within 1e-6. z rides along.
//
// Piece flags: TRACE_POINT_PIECE_START (0x40) marks the end points of a piece cut at a place;
// TRACE_POINT_ARC marks the arc points that cutting an arc inserts.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "core/ring.h"
#include "trace/trace.h"
#include "trace/trace_join.h"

// One crossing of two traces; kept by value in an ElemArray of sizeof(TraceIntersection). Both
// places carry the crossing point; a self-intersection names the same trace twice.
struct TraceIntersection {
  int32_t kind;       // always 1
  TracePlace first;   // place on the first trace
  TracePlace second;  // place on the second trace
};

// Segment level.
// Box of a segment: the empty box for a point segment; arcs and circles by cvArcBox3P. Returns
// 0, or the failure of the arc box (the box stays empty).
int traceSegmentGetBBox(const TraceSegment *segment, BBox *box);
// Up to two crossings of two segments in XY, each with its parameter on A and on B; a single
// crossing is reported first. The first point carries the z of A's first point, the second that
// of B's. Collinear overlaps give their two ends. Parameters of points not found are -1.
// Returns 0.
int traceSegmentIntersect(const TraceSegment *a, const TraceSegment *b, Point3 *point1, double *param1A,
                          double *param1B, Point3 *point2, double *param2A, double *param2B, int *count);
// Appends a record built unchanged from the arguments. -9 for a null trace or node, -2 for a
// null point or array, else the status of the append.
int traceAddIntersectionPoint(const Point3 *point1, Trace *trace1, RingNode *node1, double param1, int segmentIndex1,
                              const Point3 *point2, Trace *trace2, RingNode *node2, double param2, int segmentIndex2,
                              ElemArray *array);
// Appends a record for a crossing found while iterating two traces (the cursors as the segment
// iterator left them). A place at parameter 1 (within 1e-14) moves to parameter 0 of the next
// segment; at the end of the last segment it names the end node with the next index. -9 for a
// null trace, segment or cursor, -2 for a null point or array.
int traceAddIntersectionRecord(const Point3 *point, Trace *traceA, const TraceSegment *segmentA, RingNode *cursorA,
                               double paramA, Trace *traceB, const TraceSegment *segmentB, RingNode *cursorB,
                               double paramB, ElemArray *array);
// Order of TracePlace records for arraySortElem: by segment index, then by parameter.
int traceComparePlaces(const void *a, const void *b);

// Trace level. Records are appended to the caller's array in the order of A's segments, then
// B's.
int traceIntersect(Trace *a, Trace *b, ElemArray *array);                    // 0 for a null trace
int traceIntersects(double tolerance, Trace *a, Trace *b, int *flag);         // tolerance not used
// flags[k] as traceIntersects gives it for traces[k] (as A) and B, for every k below count; B's
// segments are sorted once. A null trace gets 0. -2 for a null array when count > 0, -7
// without memory.
int traceIntersectsEach(Trace *b, int count, Trace *const *traces, int *flags);
int traceIntersectsList(Trace *trace, TraceList list);                        // 1 when it crosses one
// Flag 1 when A and B cross at a place that is not within t of the start or end of either trace
// (t as a parameter on their first and last segments at least t long). -2 when either trace
// has no such segment.
int traceIntersectsAwayFromEnds(double t, Trace *a, Trace *b, int *flag);
// Places where a trace crosses or touches itself; neighbouring segments and the seam of a closed
// trace do not count. Parameters are stored as found. -9 for null.
int traceFindSelfIntersections(Trace *trace, ElemArray *array);
int traceHasSelfIntersection(Trace *trace, int *flag);                        // -9 for null
// Empties the array, then appends the crossings with every other trace of the list; a record
// within 1e-7 of an earlier one of the same pair is dropped. -2 for a null trace or array or an
// empty list.
int traceIntersectList(Trace *trace, TraceList list, ElemArray *array);

// Splitting. Pieces are new traces appended to the caller's list, on new nodes unless said
// otherwise; on a failure (-7 without memory) nothing is appended and the input traces keep
// their points.
// Cuts the trace at every place of the array that names it (the 0x40 flag of its copied points
// is cleared in the trace as well). The piece through the seam of a closed trace is joined into
// one. 0 for a null trace, -2 for a null list address or a place whose node is not in the trace.
int traceSplitAtIntersections(const ElemArray *array, Trace *trace, TraceList *out);
// Splits the trace at its self-intersections; nothing is appended when there are none. -2 for
// null.
int traceSplitAtSelfIntersections(Trace *trace, TraceList *out);
// The list is replaced by the pieces of its traces cut at their crossings with each other; the
// pieces take over the traces' nodes (0x40 cleared), the rest of each trace is freed. -2 for a
// null address or an empty list. On failure the list is left as it was, flags too.
int traceListSplitAtIntersections(TraceList *list);
// Cuts the traces of both lists at the crossings between the lists; each list is replaced by its
// pieces in order. -2 when either list is missing or empty.
int traceListSplitAtListIntersections(TraceList *listA, TraceList *listB);
// Cuts only the traces of *list at their crossings with the cutting traces.
int traceSplitAtListIntersections(TraceList cutting, TraceList *list);
// Splits a trace in two at a point of the segment that starts at `node` and appends both parts.
// -2 for a null trace, node, point or list address, or a node that starts no segment; -7
// without memory.
int traceSplitAtPoint(Trace *trace, RingNode *node, const Point3 *point, double param, TraceList *out);
// A new trace holding the part between two places: direction 1 from `from` forwards to `to`,
// any other direction from `from` backwards to `to`. -2 for a null trace, place or output, or a
// place whose node is not in the trace.
int traceExtractBetween(int direction, Trace *trace, const TracePlace *from, const TracePlace *to, Trace **out);
