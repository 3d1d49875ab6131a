#pragma once
// Pass output: turns passes into ClsList records (moves, arcs, motion-type records, the cutter
// compensation words of passes) and links consecutive passes by retract, transfer and engage
// at the clearance height.
//
// A pass is a trace in a TraceListNode: its motionType word is the motion code mapped by
// clsMotionTypeFromPointCode, its compensation word the pass code (203 .. 209). The "last
// position" of a list is the end point and direction of its last move (clsGetEndDirection).

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct ClsList;
struct ProjPoint;

// The module's work arrays: created on first use, emptied on every later call. -7 without memory.
int pathoutputInitWorkArrays();
void pathoutputFreeWorkArrays();

// Nothing when the two points are not more than 1e-6 apart in XY; otherwise RETRACT up to the
// clearance height, TRANSFER over the to point, ENGAGE down to it.
int pathoutputAddLinkMove(const Point3 *from, const Point3 *to, double clearanceZ, ClsList *list);
// The moves of one trace; its end point and end direction (either may be null). -34 for a null
// trace.
int pathoutputWriteTrace(const Trace *trace, Point3 *endPoint, Point3 *endDirection, ClsList *list);
// One pass linked from the list's last position.
int pathoutputWritePass(double clearanceZ, const Trace *trace, ClsList *list);
// Every trace of the list as a pass, with its node's motion code.
int pathoutputWriteTraceList(double clearanceZ, TraceList traces, ClsList *list);
// The passes of a list of TraceGroup records (zero-length segments of the passes are removed in
// place); motionType -1 writes no leading motion record. *passCount (may be null) grows by one
// per pass written.
int pathoutputWriteGroups(int motionType, double clearanceZ, BsList groups, int *passCount, ClsList *list);
// The groups of every node of a nest tree, parents before children.
int pathoutputWriteNestGroups(int motionType, BsList nest, double clearanceZ, ClsList *list);
// Nest trees whose nodes carry a level loop and pass groups.
int pathoutputWriteNestList(double clearanceZ, BsList nest, ClsList *list);
int pathoutputWriteNestTopDown(double clearanceZ, TraceNest *node, ClsList *list);
int pathoutputWriteNestBottomUp(double clearanceZ, TraceNest *node, ClsList *list);
int pathoutputWriteNestGroupsOnly(double clearanceZ, TraceNest *node, ClsList *list);
int pathoutputWriteNestLoop(double clearanceZ, TraceNest *node, ClsList *list);

// Projected points (ProjPoint). The caller keeps the last written point and the gap state
// between calls (set the state to 1 at the start of a pass); *direction (may be null) gets the
// direction of the last step written.
int pathoutputWriteProjectedPass(double clearanceZ, ProjPoint *lastPoint, int *gapState, Point3 *direction,
                                 const ElemArray *points, ClsList *list);
int pathoutputWriteProjectedRing(double clearanceZ, ProjPoint *lastPoint, int *gapState, Point3 *direction,
                                 const Ring *points, ClsList *list);
