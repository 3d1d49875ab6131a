#pragma once
// Offsets of traces at a distance to one side: the loops beside a closed trace, the pieces beside
// an open one, the filters that keep the valid loops, distance and clearance checks, and the
// orientation of nesting trees before passes are built from them. Side 1 is the left of travel
// (the inside of a counter-clockwise loop), side 0 the right. An offset that vanishes gives
// status 0 and an empty list. -33 when tolerance entry 1 (or, for open traces, entry 7) is
// below 1e-6.

#include <cstdint>

#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"

// Main entry: offset loops of a closed trace or offset pieces of an open one. `limit` (may be
// null) simplifies the input first at min(tol, *limit).
int TraceOffsetTrace(int side, double distance, double tol, const double *limit, const Trace *trace, TraceList *out);
// One pass of offset, cut, chain and coarse filtering of a closed trace to its left; `closed`
// 0 builds the raw offset in pieces, 1 as one loop. `limit` is not read.
int TraceOffsetTraceOneSide(int closed, double distance, double tol, const double *limit, const Trace *trace,
                            TraceList *out);
// Offsets of an open trace on one side, without and with the end caps.
int TraceOffsetOpenSide(int side, double distance, double tol, const double *limit, const Trace *trace,
                        TraceList *out);
int TraceOffsetOpenSideWithEnds(int side, double distance, double tol, const double *limit, const Trace *trace,
                                TraceList *out);
// The closed-trace path for traces below the minimum area.
int TraceOffsetTraceClean(int side, double distance, double tol, const double *limit, const Trace *trace,
                          TraceList *out);
// One outward loop of a closed trace, oriented like it. -2 for an open trace.
int TraceOffsetClosedOutward(double distance, double tol, const double *limit, Trace *trace, Trace **out);
// TraceOffsetTrace for every trace of a list; loops appended to *out.
int TraceOffsetList(int side, double distance, double tol, const double *limit, TraceList list, TraceList *out);
// A copy of the trace without its self-intersection loops (the longest chain).
int TraceOffsetTrimSelfLoops(const Trace *trace, Trace **out);

// Filters; they work on the list in place.
int TraceOffsetFilterLoops(double distance, double tol, const Trace *input, TraceList *loops);
int TraceOffsetFilterInnerLoops(double distance, double tol, const Trace *input, TraceList *loops);
int TraceOffsetKeepAtDistance(double distance, double tol, const Trace *input, TraceList *loops);

// Distances and clearances.
int TraceOffsetIsAtDistance(double distance, double tol, const Trace *input, const Trace *loop, int *flag);
// Least distance from the points of B to the segments of A (DBL_MAX when there is none).
int TraceOffsetMinDistance(const Trace *a, const Trace *b, double *distance, Point3 *pointA, Point3 *pointB);
int TraceOffsetClearsPolyline(double distance, double tol, const Trace *polyline, const Trace *pass, int *flag);
int TraceOffsetClearsPolylineMid(double distance, double tol, const Trace *polyline, const Trace *pass, int *flag);

// Nesting trees (lists of TraceNest).
void TraceOffsetOrientTree(int type, int depth, BsList nest);
void TraceOffsetOrientTreeByDepth(int type, int depth, BsList nest);
