#pragma once
// Corner-joined raw offsets of whole traces: the circular corner fan, the turn test, the open
// offset (pieces broken at inner corners) and the closed offset (one loop that may cross itself).

#include <cstdint>

#include "core/bs.h"
#include "trace/trace.h"

// Points on the circle of radius r about the corner turning from n1 to n2, ends omitted. The
// output is written only when a fan is made.
int traceOffsetCornerFan(int selector, const TracePoint *corner, const Point3 *prevTangent, const Point3 *n1,
                         const Point3 *prevEnd, const Point3 *n2, const Point3 *nextStart, double radius,
                         double tolerance, int32_t *flags, Trace **out);
// *dot = u . v; 1 when it exceeds 1e-6.
int traceDotPositive(const Point3 *u, const Point3 *v, double *dot);
// Appends the offset pieces to the list.
int traceOffsetOpen(double distance, double tolerance, const Trace *trace, TraceList *list);
// Sets the list to one node holding the whole offset loop.
int traceOffsetClosed(double distance, double tolerance, const Trace *trace, TraceList *list);
