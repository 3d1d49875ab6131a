#pragma once
// Fourth-axis milling: the part turns on a rotary axis parallel to X (A axis) or to Y (B axis)
// and the tool axis always points at the rotary axis. Parallel finishing lays rings around the
// axis or lines along it and drops them radially onto the part; engraving cuts picked curves
// radially into it. Passes are linked by rotary moves at a clearance radius.

#include "core/array.h"
#include "core/bs.h"
#include "trace/trace.h"

struct ClearancePlane;
struct ClsList;
struct CurveSet;
struct GeomSet;
struct MillCutParams;
struct MillEngRetParams;
struct Proj;
struct ProjPoint;
struct Stock;
struct ToolRef;

enum : int {
  PATH4_ST_BAD_ANGLES = -450,   // "Invalid start or end angle parameters!"
  PATH4_ST_BAD_SWEEP = -451,    // "Invalid sweep angle parameter!"
};

// The most passes or radial levels a driver makes; more is refused as an unusable step (-61 for
// passes, -2 for levels).
constexpr int PATH4_MAX_PASSES = 100000;

// Parallel finishing (MopType 102) with a mode-1 projection object. axisFlag 0: rotary axis
// (1, 0, 0), else (0, 1, 0); `centre` lies on it. Cut block: intol 8, outol 16, allowance 24,
// pass direction 56 (0 zigzag, 1 one-way, other one-way passes with zigzag level order), axial
// direction 60 (0 from the low end, 1 from the high end), stepover 64/72/80/96, pass pattern 280
// (1 rings around the axis, else lines along it), radial step mode 300 (1 distance 304, 2
// percent 312), multiple radial cuts 328 with the start radius 336, minimum radius 344 with its
// value 352, axial range 736 .. 744 (-DBL_MAX and DBL_MAX: the part's ends), angles 752 .. 760
// (degrees). -2 for a missing argument, tool or part, or an unusable radial step; -33, -450 for a
// start angle not below the end angle, -451 for a sweep over a full turn, -61 for an unusable
// stepover or an empty axial range, -60, -20; the list is emptied on failure. `regions` is not
// read.
int Path4ParallelFinishing(const Stock *stock, Proj *proj, int axisFlag, const Point3 *centre,
                           const MillCutParams *cut, const MillEngRetParams *engRet, const ClearancePlane *clearance,
                           TraceList regions, ClsList *list);

// Engraving (MopType 103): every curve cut at the depths of two series (on 328 with its count 320
// and step 304; on 344 with its count 96 and step 72), each pass one step deeper and run back
// from where the previous one ended, or once at depth 0 when both are off; the curves are first
// wrapped onto the part (dropped radially and split where the part is missed) when `proj` is
// given and the flag at 452 is set. -2 for a missing argument, no curves or a second pass count
// below 1 (whether that series is on or not); the list is emptied on failure. `part` and `stock`
// (may be null) measure the clearance radius of modes 1 and 2, `curves` is not read.
int Path4Engraving(const Stock *stock, const GeomSet *part, const CurveSet *curves, Proj *proj, const ToolRef *tool,
                   int axisFlag, const Point3 *centre, const MillCutParams *cut, const MillEngRetParams *engRet,
                   const ClearancePlane *clearance, TraceList regions, ClsList *list);

// The axis direction of an axis flag.
Point3 Path4AxisDirection(int axisFlag);
// Stepover: mode 0 (n >= 1 passes) (axial extent of the box + 2r) / 2 for one pass, else over
// n - 1; mode 1 the distance, mode 2 the percent of 2r; -61 for a value not above 1e-14 or
// another mode.
int Path4GetStepover(const MillCutParams *cut, int axisFlag, double r, const BBox *box, double *out);
// Radius of a cylinder about the axis that holds the box: the distance of the box centre from
// the rotary centre across the axis plus 1.42 x the larger half extent across it.
int Path4GetPartRadius(int axisFlag, const Point3 *centre, const BBox *box, double *out);
// Smallest distance of the contacted tips of a pass (ProjPoint) from the axis, DBL_MAX for none.
int Path4GetRadiusRange(const Point3 *centre, const Point3 *axis, const ElemArray *pass, double *minimum);
// Contacted tips inside the radius are pushed out to it (not those within 1e-6 of the axis);
// points without contact are put on the radius along their radial direction and get contact.
int Path4ApplyMinimumRadius(const Point3 *centre, const Point3 *axis, double radius, ElemArray *pass);
// Removes uncontacted points from both ends; a pass left with 2 points or fewer is emptied.
int Path4TrimUncontacted(ElemArray *pass);
// The pass cut at the cylinder of the level radius: tips inside it move out to it, pieces
// crossing it are split at the crossing. `out` is emptied first.
int Path4ClipPassToRadius(double tolerance, const Point3 *centre, const Point3 *axis, double level,
                          const ElemArray *pass, ElemArray *out);
// Writes the contacted points of a pass as moves with their radial tool axes. *breakFlag 1: the
// next contacted point is reached by a rotary link from *last (when that has contact) and starts
// a cutting motion; a point without contact sets it.
int Path4WritePass(const Point3 *centre, const Point3 *axis, double clearanceRadius, ProjPoint *last, int *breakFlag,
                   const ElemArray *pass, ClsList *list);
// Retract to the clearance radius, eight turned positions around the axis, engage to the target.
int Path4AddRotaryLink(const Point3 *centre, const Point3 *axis, double clearanceRadius, const Point3 *from,
                       const Point3 *to, ClsList *list);
// Engage from the clearance radius in front of the first move; retract to it after the last.
int Path4AddApproach(const Point3 *centre, const Point3 *axis, double clearanceRadius, ClsList *list);
int Path4AddDeparture(const Point3 *centre, const Point3 *axis, double clearanceRadius, ClsList *list);
int Path4AppendPoint(ElemArray *output, const ProjPoint *point);

// Engraving services: the trace's points offset radially by `depth` (negative toward the axis);
// a trace wrapped onto the part; the runs of contacted points as traces of their tips.
int Path4OffsetTraceRadially(const Trace *trace, const Point3 *centre, const Point3 *axis, double depth,
                             ElemArray *out);
int Path4WrapTrace(const Point3 *centre, const Point3 *axis, Proj *proj, const Trace *trace, ElemArray **out);
int Path4SplitAtGaps(const ElemArray *points, TraceList *out);
