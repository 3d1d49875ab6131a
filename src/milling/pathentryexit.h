#pragma once
// Entry and exit moves of the passes of a 2½-axis level: an engage (a ramp down into the
// material or a straight or arc lead-in), an approach in front of it, a retract (straight or arc
// lead-out) and a departure behind the pass. Every move is a pass of its own in the pass group,
// with the motion code that pass output turns into its MotionType.

#include <cstdint>

#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct MillEngRetParams;

// The moves' parameters of one operation; angles in degrees.
struct EntryExitParams {
  int32_t engageKind;       // 0 none, 2 ramp along the pass, 3 linear ramp, 4 helix, 5 straight, 6 arc lead-in
  double legLength;         // each leg of kind 3
  double rampAngle;         // kinds 2 to 4
  double rampHeight;        // the height the ramps climb above the level
  double helixRadius;       // kind 4
  double arcLeadRadius;     // kind 6
  double leadLength;        // kind 5
  double leadAngle;         // kind 5
  int32_t approachKind;     // 0 none, 1 vertical, 2 angled
  double approachDistance;  // kind 1
  double approachAngle;     // kind 2
  double approachLength;    // kind 2
  int32_t retractKind;      // 0 none, 2 straight, 3 arc
  double retractLength;
  double retractAngle;
  double retractRadius;
  int32_t departureKind;    // 0 none, 2 angled
  double departureAngle;
  double departureLength;
};

// Motion codes of the moves.
enum : int32_t {
  ENTRYEXIT_LINK = 102,
  ENTRYEXIT_ANGLED_APPROACH = 104,
  ENTRYEXIT_VERTICAL_APPROACH = 105,
  ENTRYEXIT_PATH_RAMP = 107,
  ENTRYEXIT_LINEAR_RAMP = 108,
  ENTRYEXIT_HELIX_RAMP = 109,
  ENTRYEXIT_LINE_LEAD_IN = 111,
  ENTRYEXIT_ARC_LEAD_IN = 112,
  ENTRYEXIT_LINE_LEAD_OUT = 114,
  ENTRYEXIT_ARC_LEAD_OUT = 115,
  ENTRYEXIT_DEPARTURE = 116,
};

// Fills the record from the operation's block for MopType 34 (pocketing), 35 (profiling), 36
// (facing, re-machining) and 40 (engraving); other types leave it as it was. Facing stores 1
// as the block's departure kind. -9 for a null block or record.
int pathentryexitGetParams(int mopType, MillEngRetParams *engRet, EntryExitParams *params);
// Copies of every loop of the tree are appended to *loops (the loops the leads must keep clear
// of), then pathentryexitAddToNode runs for every node of the tree, children included. The
// first failure ends the walk.
int pathentryexitAddToTree(int mopType, int cutDirection, int startPoint, int compensation, double clearanceZ,
                           EntryExitParams *params, TraceList *loops, double leadClearance, BsList nest);
// Engage, approach, retract and departure of every pass group of the node. `startPoint` is the
// profiling side for MopType 35. A move that comes closer than the lead clearance to a loop of
// *loops is left out; for pocketing also one that leaves the node's region.
int pathentryexitAddToNode(int firstMove, int mopType, int cutDirection, int startPoint, int compensation,
                           double clearanceZ, EntryExitParams *params, TraceList *loops, double leadClearance,
                           TraceNest *node);
// Point, XY tangent, side normal and binormal at the start (endFlag 1) of the group's first pass
// or the end (endFlag 0) of its last, the end tangent pointing back into the pass. The side
// normal is the tangent turned left, inverted at the start for cut direction 1 and at the end
// for cut direction 0. A tangent shorter than 1e-6 in XY leaves normal and binormal zero. -9
// without a group or pass.
int pathentryexitGetPassFrame(int endFlag, int cutDirection, const TraceGroup *group, const Trace *loop,
                              TraceList loops, Point3 *point, Point3 *tangent, Point3 *sideNormal, Point3 *binormal);
