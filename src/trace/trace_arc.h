#pragma once
// Arcs and circles as traces: constructors, the geometry of one arc segment (centre, middle,
// quadrant points and the stroked terms of area, orientation and centroid), replacing arcs by
// chords, and small utilities on trace lists and group lists.

#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"

// Reference point of traceListSort from one step to the next; read by its comparator.
extern Point3 g_traceSortPoint;

// Constructors; the new trace is stored through `out` only on success.
int traceCreateArc3Points(const Point3 *start, const Point3 *middle, const Point3 *end, Trace **out);
int traceCreateCircle3Points(const Point3 *p, const Point3 *q, const Point3 *r, Trace **out);
// The closed circle p, q (arc), r (arc), p through three points; -12 when they are collinear or
// two of them coincide (no circle passes through them).
int traceCreateCircleThrough3Points(const Point3 *p, const Point3 *q, const Point3 *r, Trace **out);
int traceCreateArcCenterStartEnd(const Point3 *centre, const Point3 *start, const Point3 *end,
                                 Trace **out);
// Positive sweeps (degrees) turn counter-clockwise seen from +Z.
int traceCreateArcBySweep(const Point3 *centre, const Point3 *start, double sweepDegrees, Trace **out);
// Full circle from angle 0 along xDirection, in the plane whose normal is `normal` (the frame's
// Z axis); the two directions must be perpendicular and non-null, else -3.
int traceCreateCircle(const Point3 *centre, double radius, const Point3 *xDirection, const Point3 *normal,
                      Trace **out);
int traceCreateLineIfApart(const Point3 *a, const Point3 *b, Trace **out);

// One arc segment p0, p1 (arc point), p2.
int traceGetArcCenter(const TracePoint *p0, const TracePoint *p1, const TracePoint *p2, Point3 *out);
int traceArcPointsGetMidPoint(const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                              Point3 *out);
int traceArcGetQuadrantPoints(const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                              Point3 points[4], int *count);

// Terms of an arc (kind TRACE_SEG_ARC) or full circle (TRACE_SEG_CIRCLE) added to running
// sums, stroked at the machining tolerance.
int traceArcAreaTerm(int kind, const Point3 *p0, const Point3 *p1, const Point3 *p2, double *sum);
// The stroke those terms are taken over, in order: the scratch points of the arc module (valid
// until its next stroke), or the chord p0, p2 in `chord` when no arc can be built.
int traceArcTermStroke(int kind, const Point3 *p0, const Point3 *p1, const Point3 *p2, const Point3 **points,
                       int *count, Point3 chord[2]);
int traceArcOrientationTerm(int kind, const Point3 *p0, const Point3 *p1, const Point3 *p2, double *sum);
int traceArcCentroidTerm(int kind, const Point3 *p0, const Point3 *p1, const Point3 *p2,
                         const Point3 *reference, double *areaSum, double *sumX, double *sumY);

// Linearisation.
int traceLinearizeInPlace(double tolerance, Trace *trace);
// A new list of chorded copies; on a failure *out is null. -2 for a null list, -7 without memory.
int traceListLinearizeCopy(double tolerance, TraceList list, TraceList *out);
// Replaces every trace holding arcs by its chorded copy. The first failure ends the walk: the
// traces replaced so far stay replaced, the rest (the failing one too) keep their own traces.
int traceListLinearize(double tolerance, TraceList *list);

// Lists and group lists.
int traceListGetClosest(const Point3 *point, TraceList list, TraceListNode **out, int *atStart);
int traceGroupListGetBBox(BsList groups, BBox *box);
int traceGroupListTranslateInto(const Point3 *vector, BsList groups, TraceList *out);
int traceListSetTraceTag(int value, TraceList list);
int traceListSort(TraceList *list);
int traceListGetLeftmost(TraceList list, TraceListNode **out, Point3 *endPoint);
int traceListAppendCopy(const Trace *trace, TraceList *list);
int traceListTakeLargest(TraceList *list, Trace **out);
