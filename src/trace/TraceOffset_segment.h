#pragma once
// Offsets of single segments to their left, the elliptic corner arc between offset ends at
// different distances from a corner, the corner join that chooses between that arc and a
// circular fan, and the two axis-dependent whole-trace offsets of the turning cut types.

#include <cstdint>

#include "core/bs.h"
#include "trace/trace.h"

// Ends of a segment offset. Normals point to the left of travel (the offset side); tangents
// are the direction of travel.
struct TraceOffsetEnds {
  Point3 start;
  Point3 end;
  Point3 startNormal;
  Point3 endNormal;
  Point3 startTangent;
  Point3 endTangent;
};

// Segment offsets. The trace output is set to a new trace, or null when there is none.
// -3 when the XY length of the line is at most 1e-6.
int traceOffsetLineSegment(double distance, const TracePoint *p0, const TracePoint *p1, TraceOffsetEnds *ends,
                           Trace **out);
// The ends of traceOffsetLineSegment alone, not written on a failure.
int traceOffsetLineEnds(double distance, const TracePoint *p0, const TracePoint *p1, TraceOffsetEnds *ends);
// The two records traceOffsetLineSegment puts on its trace, written to records[0] and [1], with
// the same ends; nothing is written on a failure.
int traceOffsetLineRecords(double distance, const TracePoint *p0, const TracePoint *p1, TraceOffsetEnds *ends,
                           TracePoint *records);
// p0, p1, p2 of an arc (p1 flagged) or the first three records of a full circle (p1 and p2
// flagged). No trace when a counter-clockwise arc collapses.
int traceOffsetArcSegment(double distance, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                          TraceOffsetEnds *ends, Trace **out);
// The arc's offset as an elliptic transition from `start` to `end`. When no such transition
// exists the outputs are not written and the result is 0.
int traceOffsetArcSegmentBetween(double tolerance, double distance, const Point3 *start, const Point3 *end,
                                 const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                                 TraceOffsetEnds *ends, Trace **out);

// Corners.
// Elliptic arc from A to B the short way around O, its radius blended from |A - O| to |B - O|.
// -1 when A and B lie at the same angle or at the same distance from O (no arc is needed).
int traceCreateEllipticArc(double tolerance, int tag, const Point3 *centre, const Point3 *a, const Point3 *b,
                           Trace **out);
// The join at one corner: nothing on an inner turn, else an elliptic arc or a circular fan.
int traceOffsetCornerJoin(double tolerance, int32_t prevStartFlags, const TraceSegment *segment,
                          const TracePoint *corner, const Point3 *prevTangent, const Point3 *prevNormal,
                          const Point3 *prevEnd, const Point3 *tangent, const Point3 *normal, const Point3 *start,
                          double distance, int32_t *flags, Trace **out);
// Translates the trace by `minus` or `plus` by the side na (or nb when na is across the axis)
// faces along the axis. Returns 0.
int traceShiftBySide(const Point3 *axis, const Point3 *na, const Point3 *nb, const Point3 *plus, const Point3 *minus,
                     Trace *trace);
// Cuts the trace at half its length and moves the halves by u and w (order by the side n faces).
int traceShiftHalves(const Point3 *axis, const Point3 *n, const Point3 *unused, const Point3 *u, const Point3 *w,
                     Trace **trace);

// Whole-trace offsets of the turning cut types; *out is set to one new node holding the offset.
int traceOffsetCornerLoops(double tolerance, double d1, double d2, const Point3 *axis, const Trace *trace,
                           TraceList *out);
int traceOffsetCornerExtend(double tolerance, double distance, double shift, const Point3 *axis, const Trace *trace,
                            TraceList *out);
