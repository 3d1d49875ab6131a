#pragma once
// Facing: clears the whole area of one machining region at one depth with passes that follow its
// shape. Regions bounded by one closed wall, and open regions without islands, are pocketed;
// any other region (islands inside an open boundary, wall chains mixed with open edges) is
// cleared by rings grown outward from the islands and walls, cut off at the boundary and linked
// into zigzag or one-way passes. Ramp entries can then be put at the start of the pass groups.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct MillTool;

// Motion codes of the facing passes besides the cut (101) and link (102) of the pocketing.
enum : int32_t {
  FACING_MOTION_CONNECT = 102,
  FACING_MOTION_PATH_RAMP = 107,
  FACING_MOTION_LINEAR_RAMP = 108,
  FACING_MOTION_HELIX_RAMP = 109,
  FACING_MOTION_REST_PASS = 201,
};

struct FacingParams {
  const MillTool *tool;          // may be null: no check of the non-cutting centre
  int32_t linkFlag;              // island construction: link the closed loops
  int32_t orderFlag;             // reverse / ordering / outside-in flag of the pocketing
  int32_t cleanupFlag;           // rest areas between the passes, added as detours
  double cleanupDistance;
  int32_t direction;             // 0 one way, 1 one way reversed, 2 zigzag
  double stepOver;
  double offsetTolerance;
  const double *simplifyParams;  // may be null; [0] the simplification tolerance
  const double *roundParams;     // may be null; [0] the corner radius
  TraceNest *region;             // boundary trace; receives the pass groups
  BsList islands;                // the region node's children
  TraceList *uncutOut;           // may be null; receives uncut core material
};

// Passes of one region appended to the region node's group list. -2 for a null region node,
// -33 when tolerance entry 1 is below 1e-6 (island construction).
int TraceFacingBuildPasses(FacingParams params);
// Ramp entries (107 path, 108 linear, 109 helix) at the head of the region's pass groups that
// start in the material. Entry type 7 linear, 8 helix, else along the path.
int TraceFacingAddRampEntries(double clearance, double halfStepOver, int entryType, double linearLength,
                              double angle, double rampHeight, double helixRadius, TraceNest *region);

// Steps of the island construction.
// Grows the rings of the list outward by the step-over, generation after generation; each
// generation hangs as the children of the first record of the one before.
int TraceFacingOffsetIslands(double stepOver, double offsetTolerance, const double *simplifyLimit,
                             const double *roundParams, ElemArray *intersections, TraceNest *region, BsList islands,
                             BsList *rings);
// Rebuilds a list of two or more loops through a nesting tree (levels alternating orientation).
int TraceFacingNestLoops(BsList reference, TraceList *loops);
// Lifts every branching of the ring trees to the top level: every entry becomes a chain of single
// children.
int TraceFacingSplitBranches(BsList *rings);
// Rings that cross the boundary go as groups to *crossing, rings inside as records to *inside;
// the others are freed.
int TraceFacingSortChains(TraceNest *region, BsList *rings, BsList *crossing, BsList *inside);
// Cuts the rings of a group at the region boundary: the inside pieces go to *ringPieces (one list
// per ring), the boundary pieces to *boundaryPieces. The group's list is consumed.
int TraceFacingClipGroup(TraceNest *region, ElemArray *intersections, TraceList *group, PtrArray **boundaryPieces,
                         PtrArray **ringPieces);
// *inside 1 when the middle of the trace lies inside the region node.
int TraceFacingIsInside(const Trace *trace, const TraceNest *region, BsList islands, int *inside);
// Orients, orders and links the inside loops, then connects them to the passes.
int TraceFacingFinishLoops(int linkFlag, int direction, double stepOver, BsList *groups, BsList inside);
int TraceFacingOrderLoops(BsList inside);
int TraceFacingLinkLoops(int linkFlag, double stepOver, BsList inside);
// A connecting move (102) from the nearest pass to the start of every inside loop's first group.
int TraceFacingLinkInsideLoops(int linkFlag, double stepOver, BsList groups, BsList inside);
