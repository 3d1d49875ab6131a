#pragma once
// Rest material of region passes. Rest loops: the region (boundary less islands) offset inward
// by a distance; each loop becomes a rest pass (motion code 201) on the region's or its nearest
// island's rest-loop list, either the loop itself or, when it fits in a circle of that distance,
// one plunge point at the circle's centre. Rest regions of re-machining: the area a larger tool
// could not reach and the area the smaller tool's centre must travel over. Rest passes are later
// spliced into the nearest pass as detours. Also the small pass editors of the 2.5-axis drivers:
// lead-ins of passes tagged 202, the compensation mark before them and the entry loop of a
// region. Operations that need the machining tolerance (tolerance entry 7) fail with -33 when it
// is below 1e-6.

#include <cstdint>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "trace/trace.h"
#include "trace/trace_join.h"
#include "trace/tracenest.h"

struct MillTool;

// Motion and compensation codes written and read here.
enum : int32_t {
  TRACE_UNCUT_REST_PASS = 201,       // motion code of a rest pass
  TRACE_UNCUT_LEAD_TAG = 202,        // ring tag of passes that get lead-ins and compensation
  TRACE_UNCUT_COMP_LEFT = 203,       // compensation code, side 0
  TRACE_UNCUT_COMP_RIGHT = 204,      // compensation code, side 1
  TRACE_UNCUT_ATTACH_REST = 1,       // attachment kind of a rest-pass list
};

// Rest passes attached to a pass trace: a kind-1 record on the trace's attachment list whose
// data is the head of the list. The attachment owns the list: freeing the trace frees it.
int TraceUncutAttachRestPasses(TraceList list, Trace *trace);
// The list of the trace's first attachment when that is of kind 1, else null.
TraceList TraceUncutGetRestPasses(const Trace *trace);
// Frees the kind-1 attachments of the trace with their lists; other attachments stay.
void TraceUncutReleaseRestPasses(Trace *trace);

// Rest regions.
// Loops of the region (outer trace less the islands) offset inward by the distance, appended to
// *out. The traces are reversed for the offset when needed and restored afterwards. 0 for a null
// outer trace.
int TraceUncutOffsetRegion(double distance, const double *limit, Trace *outer, TraceList islands, TraceList *out);
// The loop less the offset islands: pieces at crossings cleaned into loops, or the loop with
// bridges into the islands inside it. keep: the offset side of the region (1 keeps
// counter-clockwise loops). -9 for a null loop.
int TraceUncutSubtractIslands(int keep, const double *limit, Trace *loop, TraceList islands, TraceList *out);
// *relation 0: the loop lies inside a trace of the list; 1: a trace of the list lies inside the
// loop; 2: neither.
int TraceUncutClassifyLoop(const Trace *loop, TraceList list, int *relation);
// Chains the pieces of *list (consumed) into loops, simplifies them with *limit (when not 0),
// drops small ones and keeps one orientation: keep 0 keeps the clockwise loops (reversed when
// `reverse` is set), keep 1 the counter-clockwise ones. Kept loops are appended to *out. -9 for a
// null list address.
int TraceUncutCleanLoops(int keep, int reverse, const double *limit, TraceList *list, TraceList *out);
// Splices the closed loop into the trace at parameter `param` of the segment that starts at
// `segmentNode` (its point `point`): the trace runs to that point, to the loop's place, once round
// the loop, and back. The loop's start moves to its place. -9 for a null trace.
int TraceUncutSpliceAt(double param, RingNode *segmentNode, const Point3 *point, TracePlace *loopPlace, Trace *loop,
                       Trace *trace);
// The splice itself behind the trace's node: from that node's point to the loop's place, once
// round the loop and back to the node's point. -9 for a null trace.
int TraceUncutSpliceLoop(RingNode *node, TracePlace *loopPlace, Trace *loop, Trace *trace);
// A circle that holds every point of the closed trace (z of the centre 0). Fewer than three
// points: the outputs stay as they are. -9 for null, -26 for an open trace of three or more points.
int TraceUncutEnclosingCircle(const Trace *trace, double *radius, Point3 *centre);
// Makes a rest pass of the loop on the region's rest-loop list (or the nearest island's with the
// flag): the loop itself when its enclosing circle is larger than the radius (*loop is then taken
// over and nulled), one point at the circle's centre when it is smaller, nothing when equal. A
// loop of fewer than three points is left alone. -9 for a null region node.
int TraceUncutAddRestPass(int nearestIsland, double radius, Trace **loop, TraceNest *region);
// Rest passes for every region of the tree that has islands, recursively. -9 for a null list.
int TraceUncutFindRestLoops(int nearestIsland, double distance, const double *limit, BsList regions);
// The area between the region boundary (*regions, points flagged 0x01) and the covered area
// (*covered, flagged 0x02), and from it the area the smaller tool's centre travels over, offset
// by the centre distance; loops appended to *out at the level. Both input lists are consumed.
int TraceUncutRestFromCoverage(double level, int side, double unused, double centreDistance, const double *limit,
                               TraceList *regions, TraceList *covered, TraceList *out);
// Re-machining areas of the regions of the tree for a smaller tool after a larger tool of the
// given radius. -9 for a null list.
int TraceUncutRemachineRegions(const MillTool *tool, double level, double allowance, int unused, int side,
                               double largerRadius, const double *limit, BsList regions, TraceList *out);
// The same for regions with islands. boundary: the node's own boundary takes part. -9 for a
// null list.
int TraceUncutRemachinePasses(const MillTool *tool, double level, double allowance, int boundary,
                              double largerRadius, const double *limit, BsList regions, TraceList *out);

// Rest detours and pass editors.
// Splices the rest area into the pass: its innermost offsets at the distance, or the rest trace
// itself when nothing is left inside. -9 for a null trace, -1 when the rest area lies farther
// than max(distance, step-over) from the pass (nothing spliced).
int TraceUncutAddDetour(double distance, double stepOver, Trace *rest, Trace *pass);
// Detours of the rest passes of every record of the tree into its own trace. An unreachable
// rest area is left out and the walk goes on; the first other failure ends the walk.
int TraceUncutAddDetours(double distance, double stepOver, BsList list);
// TraceUncutAddDetours on the pass tree of every region of the tree.
int TraceUncutWalkRegionTree(double distance, double stepOver, BsList list);
// Detours of the rest passes attached (kind 1) to the cut passes of the groups; spliced rest
// passes get motion code 0. Failures as TraceUncutAddDetours.
int TraceUncutAddPassDetours(double distance, double stepOver, BsList groups);
// A straight lead-in (motion 102) at the head of every group whose last pass is tagged 202,
// half the distance to the boundaries long, on the side that keeps it clear of them. -9 for a
// null list.
int TraceUncutAddLeadIns(TraceList boundaries, BsList list);
// Gives the connecting move before the first pass tagged 202 of every group compensation 203
// (side 0) or 204 (side 1). -9 for a null list.
int TraceUncutMarkCompensation(int side, BsList list);
// The inward offset loop of the closed trace nearest the point, starting at its point nearest
// the point; stored through *out (a trace held there before is not touched). -9 for a null
// address.
int TraceUncutOffsetForEntry(double distance, const Point3 *point, const Trace *trace, Trace **out);
