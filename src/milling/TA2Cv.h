#pragma once
// Passes between two guide curves: straight rungs that join matching points of the two curves.
// The longer curve is resampled at the step; every resampled point is matched with the closest
// point of the other curve, and where neighbouring matches lie farther apart than the tolerance
// the rings are refined with midpoints.

#include "core/ring.h"
#include "trace/trace.h"

enum : int {
  TA2CV_ST_NOT_TWO_CURVES = -64,   // "Two and only two regions need to be selected!  Please try again."
  TA2CV_ST_OPEN_CLOSED = -76,      // "Open and Closed regions cannot be mixed together!  "
  TA2CV_ST_CURVES_CROSS = -77,     // "Regions cannot intersect!  "
  TA2CV_ST_NOT_NESTED = -78,       // "Regions have to be nested!"
};

// The most points the refinement lets the matched rings grow to; more is refused with -2.
constexpr int TA2CV_MAX_MATCHED_POINTS = 1000000;

// The rungs between the two curves of `curves`, appended to *out (one line pass each; zigzag
// adds a connecting line pass before every rung after the first). oneWay 1: every rung runs from
// the first curve to the second; 0: even rungs from the first, odd ones back. Only pattern 2
// (rungs) is built; the pattern is accepted as given. -2 for no curve list, no output, a
// tolerance or step not above 1e-14, or a refinement past TA2CV_MAX_MATCHED_POINTS; -64, -76,
// -77, -78 as above; -7 without memory. On failure *out is left as it was.
int TA2CvBetweenCurves(double tolerance, int oneWay, int pattern, double step, TraceList curves, TraceList *out);

// Rings of TracePoint: the points of `resampled` and, for each, the closest point of `other`
// (3D). -9 for a null trace, -2 for a null output, -7 without memory (nothing written).
int TA2CvMatchPoints(const Trace *resampled, const Trace *other, Ring **resampledRing, Ring **matchedRing);

// Inserts midpoints into both rings wherever consecutive points of `matched` lie farther apart
// than the tolerance, until none do. Rings of unequal length are left as they are (0). -9 for
// null rings, -2 for a tolerance not above 1e-14 or more than TA2CV_MAX_MATCHED_POINTS points.
int TA2CvRefineMatch(double tolerance, Ring *resampled, Ring *matched);

// One line pass per matched pair from `first` to `second` (see TA2CvBetweenCurves for oneWay),
// appended to *out. -9 for null rings, -2 for rings of unequal length.
int TA2CvRungs(int oneWay, const Ring *first, const Ring *second, TraceList *out);

struct Proj;

// Projects every pass of *passes onto the part (tool tips of the points in contact) and hands the
// results to *groups as TraceGroup records: passes that follow each other share a group, a pass
// left with fewer than two points is dropped and ends its group. *passes is emptied. -2 for null
// arguments; -20 on abort; the projection's failures (then *groups keeps what it had before).
int TA2CvProjectPasses(Proj *proj, TraceList *passes, BsList *groups);

// Replaces each group of projected rungs by passes along the curves: with L the group's longest
// rung and n = trunc(L / step), every rung is cut into n equal parts and its point j goes to
// pass j; a group with n below 1 is dropped. Zigzag (oneWay 0) drops empty passes and reverses
// every second one. Consecutive passes of a group closer in XY than the projection's mean
// tolerance are joined, those at least two steps apart stay apart, and the gaps in between are
// bridged over the part. Passes are simplified at a tenth of the mean tolerance. -61 for a step
// not above 1e-14; -2 for null arguments; -20 on abort; -7; the projection's failures.
int TA2CvAlongPassesOnPart(int oneWay, double step, Proj *proj, BsList *groups);
