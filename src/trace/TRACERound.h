#pragma once
// Corner rounding of passes: fillets at the corners of polyline passes, half-circle links
// between successive passes in place of straight side steps, and the rounding of whole loops
// by offsetting them out and back by the radius.

#include <cstdint>

#include "core/array.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

// Rounding settings of a facing operation.
struct CornerRoundParams {
  int32_t enabled;   // 0: no rounding
  double radius;     // fillet radius
  double minRadius;  // smallest radius accepted when the radius does not fit a corner
  double minAngle;   // corners whose angle (radians) is below this stay sharp
  double maxAngle;   // corners whose angle is above this stay sharp
};

// Fillets the corners of a polyline trace in place. A corner's angle is the angle between the
// reversed incoming and the outgoing direction (pi straight on). Arc points and the first and last
// point are left alone. minRadius null: a fillet of the full radius that does not fit is made
// anyway; given: the radius shrinks to fit the shorter segment, and the corner stays sharp when it
// would not exceed *minRadius. 0 for null or at most two points, else the first insertion failure.
int TRACERoundTrace(double radius, const double *minRadius, double minAngle, double maxAngle, Trace *trace);
// Copy of a two-point link between two passes; when its length is at most the width it becomes
// one half circle (passes in opposite directions) or two (passes the same way). 0 and *out
// unwritten for a null argument or a link without exactly two points.
int TRACERoundCorner(double maxWidth, Trace *before, Trace *after, Trace *link, Trace **out);
// Rounds the corners that turn away from the left side: offsets left by the radius and the results
// back to the right, keeping the pieces that stay clear of the left offsets. *out receives the
// list (null when nothing is left). -9 for a null trace.
int TRACERoundLeftRight(double tolerance, double radius, Trace *trace, ElemArray *intersections, TraceList *out);
// Offsets the loops of *loops right and back left; *loops is taken over and receives the single
// resulting loop, or stays null. The trace is only tested for null (-9).
int TRACERoundRightLeft(double tolerance, double radius, Trace *trace, ElemArray *intersections, TraceList *loops);
// Rounds every trace of the list in place; a trace is replaced only when its rounding ends in
// exactly one trace. `unused` is not read. 0 or the first failure.
int TRACERoundList(double tolerance, double radius, double unused, ElemArray *intersections, TraceList list);
// Fillets every cut (motion type 101) of every group of the node. 0 when the parameters are
// missing or disabled; -20 when the user aborts (polled after each group).
int TRACERoundFacingPasses(double lowerBound, const CornerRoundParams *params, TraceNest *node);
// Rounds every link (motion type 102) of every group of the node unless the rounded link would
// cross a loop of the region. kind 0: the node's and its children's loops, 1: their level loops,
// 2: the node's trace list. -7 without memory, -20 when the user aborts.
int TRACERoundRegion(int kind, double stepOver, TraceNest *node);
