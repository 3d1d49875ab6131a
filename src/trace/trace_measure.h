#pragma once
// Measures of traces: boxes, lengths, frames at the ends and at a node, the middle and
// halfway points, walking a distance, planes and straightness, resampling, a Z ramp, area,
// centroid and extremes; and the small clean-ups that drop degenerate traces and zero-length
// segments and set values on every point. Arcs and full circles are measured as the true
// circles through their three points unless a function says otherwise.

#include <cstdint>

#include "core/bs.h"
#include "core/ring.h"
#include "trace/trace.h"

// The most inner points traceResample makes; a finer spacing is refused with -2.
constexpr int32_t TRACE_RESAMPLE_MAX_POINTS = 1000000;

// Boxes. An empty trace leaves the box empty; arc boxes carry the stroking margin of
// cvArcBox3P. A null trace leaves the box untouched.
int traceGetBBox(const Trace *trace, BBox *box);
int traceListGetBBox(TraceList list, BBox *box);                  // -9 for an empty list
// The box in the local coordinates of `frame` (the trace's own box when frame is null). Arcs
// are replaced by chords at the machining tolerance; an unusable tolerance leaves the box empty.
void traceGetBBoxTransformed(const PlaneFrame *frame, const Trace *trace, BBox *box);

// Degenerate traces and zero-length segments.
int traceIsDegenerate(const Trace *trace);                  // at most one point or length ~ 0
int traceListRemoveDegenerate(TraceList *list);
int traceListRemoveShorterThan(double length, TraceList *list);   // removes length <= given
int traceListRemoveZeroSegments(TraceList *list);
// Moves the traces not longer than 1e-14 to the end of *degenerate; order kept in both lists.
int traceListSeparateDegenerate(TraceList *list, TraceList *degenerate);
// Removes and frees the node after `node`. -9 for a null node or trace.
int traceRemoveNode(RingNode *node, Trace **trace);
// Removes zero-length lines, arcs and circles in place; a trace left with one point is freed
// and *trace nulled.
int traceRemoveZeroSegments(Trace **trace);

// Values on every point; a null trace does nothing. Always 0.
int traceAddZ(double dz, Trace *trace);
int traceSetZ(double z, Trace *trace);
int traceSetPointFlags(int32_t flags, Trace *trace);       // keeps each point's TRACE_POINT_ARC
int traceRoundToSingle(Trace *trace);                      // x, y, z through float
int traceListRoundToSingle(TraceList list);
int tracePointGetSide(const TracePoint *point);            // 1 for 0x40, else 2 for 0x02, else 1
int traceHasArcs(const Trace *trace);                      // 1 when a segment is an arc or circle

// Lengths; -9 for a null trace.
int traceGetLength(const Trace *trace, double *length);
int traceGetLength2D(const Trace *trace, double *length);   // lines in XY, arcs in 3D
// From the segment that starts at `from` (the first when null) up to the segment that ends at
// `to` (or the end when `to` is never reached).
int traceGetLengthBetween(const Trace *trace, RingNode *from, RingNode *to, double *length);

// Frames and points along the trace.
// type 0: first point and start tangent; 1: last point and end tangent; 2: halfway point by
// length and the tangent there. Both outputs are zeroed first. Always 0.
int traceGetEndFrame(int type, const Trace *trace, Point3 *point, Point3 *tangent);
// Tangent and normal at `param` on the first line longer than 1e-14 or the first arc from the
// segment that starts at `node` (the first when null). A line's normal is its right-hand XY
// normal. Always 0.
int traceGetFrameAtNode(double param, RingNode *node, const Trace *trace, Point3 *tangent, Point3 *normal);
// Middle of the step that ends at point n/2 (or the first longer step after it). -2 for a null
// or empty trace.
int traceGetMiddlePoint(const Trace *trace, Point3 *point);
// The point halfway along the trace from `from` (position `fromPoint`) to `to`, its tangent and
// the start node of its segment. Outputs may be null. -9 for a null trace.
int traceGetMidPointBetween(const Trace *trace, RingNode *from, const Point3 *fromPoint, RingNode *to,
                            RingNode **outNode, Point3 *point, Point3 *tangent);
// Walks `distance` along the chords from *node at the position held in *point (from the first
// point when *node is null). Sets x, y, z of *point and the chord's start node; returns 1 when
// a point was placed, 0 when nothing could be walked.
int traceWalkDistance(const Trace *trace, double distance, RingNode **node, TracePoint *point);

// Planes and shape.
// planar = 1 with the unit normal when all points lie in one plane within `tolerance` (a
// parallelism tolerance on unit normals). -2 null; -3 fewer than two points or no two
// independent directions; -12 for a two-point trace that fixes no plane.
int traceGetPlaneNormal(double tolerance, const Trace *trace, int *planar, Point3 *normal);
// flag = 1 with the normal when the two traces lie in planes of one normal. -2 for a null trace.
int traceGetCommonPlane(double tolerance, const Trace *a, const Trace *b, int *flag, Point3 *normal);
// flag = 1 when every point lies within `tolerance` of the line through the first and last
// point. -2 null; -3 (flag 0) for fewer than two points or a trace shorter than the tolerance.
int traceIsStraight(double tolerance, const Trace *trace, int *flag);
// Extremes of the points (arc bulges not included); every output may be null. -9 for null.
int traceGetExtremes(const Trace *trace, double *minX, double *maxX, double *minY, double *maxY, double *minZ,
                     double *maxZ);

// Derived traces and values.
// Equally spaced points along the trace: with a step, floor(L / step) inner points; with a count
// (when no step is given), count - 1 inner points. -9 null; -2 for a negative count, a step not
// above 1e-14, neither given, or more than TRACE_RESAMPLE_MAX_POINTS inner points.
int traceResample(const Trace *trace, const double *step, const int *count, Trace **out);
// z rises linearly with the XY distance travelled, from zStart at the first point to zEnd at the
// last. -3 (trace unchanged) when the trace has no XY length.
int traceRampZ(double zStart, double zEnd, Trace *trace);
// Enclosed area of a trace closed in XY; -2 (area 0) when it is not closed.
int traceGetArea(const Trace *trace, double *area);
// Area centroid (z 0) of a closed trace; the point of a one-point trace; the halfway point of an
// open trace or of a closed one without area. -2 for a null or empty trace.
int traceGetCentroid(const Trace *trace, Point3 *point);
