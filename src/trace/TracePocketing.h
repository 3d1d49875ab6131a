#pragma once
// Contour-parallel pocketing of a region with islands: the boundary is offset inward by the
// step-over again and again, islands are merged into the loops they cross, and the loops form a
// tree whose children are the next loops inward. The tree is then re-seamed so that each link
// from a loop to the next is short, and linked into pass groups (101 loop, 102 link move); a new
// group means the tool leaves the material between two passes.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

// Motion codes written into TraceListNode::motionType by the pass builders.
enum : int32_t {
  POCKET_MOTION_CUT = 101,    // a loop
  POCKET_MOTION_LINK = 102,   // a link move between loops
  POCKET_LEAD_IN_TAG = 202,   // trace tag of the passes the drivers lead in
};

// Builds the loop tree of the region into *out (callers pass the region's sub-tree list).
// Island traces are left clockwise; the region trace keeps its orientation. `simplifyLimit` and
// `cornerRadius` may be null. -2 for a null region or output.
int TracePocketingBuildPasses(int reverse, int rest, double restDistance, int islandPasses, int orientType,
                              double stepOver, double tolerance, const double *simplifyLimit,
                              const double *cornerRadius, TraceNest *region, BsList islands, BsList *out);
// The levels below every node of the list (depth first, without recursion). `islandCopies` is
// the shared list of clockwise island copies that merging changes.
int TracePocketingBuildLevel(int reverse, int rest, double restDistance, double stepOver, double tolerance,
                             const double *simplifyLimit, const double *cornerRadius, ElemArray *intersections,
                             TraceList *islandCopies, BsList nodes);

// Re-seams parent loops at their point nearest the start of their first (first = 1) or last
// (first = 0) child, innermost loops first. `parent` may be null.
int TracePocketingOrderNode(int first, TraceNest *parent, TraceNest *node);
int TracePocketingOrderRegion(int first, TraceNest *region);
int TracePocketingOrderRegions(int first, BsList regions);

// Moves the loops of a region's sub-tree into its group list, outside-in or inside-out, with
// link moves no longer than sqrt(2) x step-over (+1e-6).
int TracePocketingLinkRegion(int parentLinks, double stepOver, int outsideIn, TraceNest *region);
int TracePocketingLinkRegions(int parentLinks, double stepOver, int outsideIn, BsList regions);
// state: 1 start a new group, -1 append to the current group, 0 link from *position.
int TracePocketingLinkNode(int parentLinks, TraceNest *node, Trace *parentTrace, double stepOver, Point3 *position,
                           int *state, BsList *groups);
int TracePocketingLinkNodeInsideOut(int parentLinks, TraceNest *node, double stepOver, Point3 *position, int *state,
                                    BsList *groups);
// Appends the trace as one pass with the motion type (to a new group when the list is empty or
// newGroup is set) and writes its end point. The group takes the trace over.
int TracePocketingAddLink(int newGroup, int motionType, Trace *trace, Point3 *endPoint, BsList *groups);
