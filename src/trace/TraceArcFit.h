#pragma once
// Arc fitting: runs of consecutive trace points that lie on one circle become one arc (start,
// arc point, end) or, when the run closes on itself, a full circle (start, two arc points, end).
// Fitting works in place, keeps the direction of travel and never runs across a point that
// already is an arc point. Also the debug drawing of traces, segments and passes through the
// host's feedback hooks.

#include "core/ring.h"
#include "trace/trace.h"

// Fits arcs along the trace within `tolerance`; arcs shorter than `minArcLength` stay as
// points. A trace of fewer than four points is left as it is. 0, -2 for a null trace, or the
// failure of a ring operation.
int TraceArcFitTrace(double tolerance, double minArcLength, Trace *trace);
// TraceArcFitTrace for every trace of the list in order; the first failure stops. 0 for null.
int TraceArcFitList(double tolerance, double minArcLength, TraceList list);
// The same as TraceArcFitList.
int TraceArcFitTraceList(double tolerance, double minArcLength, TraceList list);

// Debug drawing. Colour indexes as the feedback hooks take them.
// A marker at the first point, then every segment: lines, arcs and full circles. Returns 0.
int TraceArcFitDrawTrace(int colour, const Trace *trace);
// One segment as above, without the marker. Returns 0.
int TraceArcFitDrawSegment(int colour, const TraceSegment *segment);
int TraceArcFitDrawTraceDefault(const Trace *trace);            // colour 7
int TraceArcFitDrawList(TraceList list);                        // colour 7
int TraceArcFitDrawListColour(int colour, TraceList list);
// Lines joining the contact1 positions of consecutive points, and those of contact2. Returns the
// last node (null for a null or empty trace).
RingNode *TraceArcFitDrawLinks(const Trace *trace);
// A pass: red where a point of a step lies on a wall (0x01), yellow elsewhere. Returns 0.
int TraceArcFitDrawPass(const Trace *trace);
int TraceArcFitDrawPassList(TraceList list);
