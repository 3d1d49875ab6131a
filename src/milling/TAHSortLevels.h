#pragma once
// Machining order of the regions of a list of Z levels (pass records from the top down): level
// by level, or depth first, where the tool goes on down into the region below the one it cleared
// as long as nothing above still covers it. The regions are moved out of their levels' nest
// lists into one list in machining order; the order array says for each whether it starts a new
// column (retract and move at clearance before it) or continues below the previous one.

#include <cstdint>

#include "core/array.h"
#include "core/bslist.h"
#include "trace/tracenest.h"

struct PassRecord;

// One element of the order array.
struct LevelOrderEntry {
  TraceNest *region;
  int32_t newColumn;  // 1: first region of a new column; 0: continues
};

// Every region of every level (flag 0), each followed by the regions inside its islands. The
// regions are appended to *regions. A null level list returns 0.
int TAHSortLevelsByLevel(BsList levels, BsList *regions, ElemArray *order);
// Columns of regions, each going down level by level into a region inside the one above it. -9
// for a null level list.
int TAHSortLevelsDepthFirst(BsList levels, BsList *regions, ElemArray *order);
// The nest lists of all levels built and appended, level by level, to *regions; the levels'
// nest lists end empty. -9 for a null list.
int TAHSortLevelsCollect(BsList levels, BsList *regions);
// An entry {node, 0} for every node of the list, each followed by the entries of the child lists
// of its children (islands get none).
int TAHSortLevelsFlatten(BsList list, ElemArray *order);
// Pops the first region of the highest level that still has one, with the level record after
// that level; both null when no region is left.
int TAHSortLevelsTakeFirst(BsList levels, PassRecord **below, TraceNest **region);
// *inside nonzero when a lies inside b: a's box within b's grown by 0.001 and a point inside a
// inside b; -1 (undecided) counts as inside. Returns 0.
int TAHSortLevelsInside(const TraceNest *a, const TraceNest *b, int *inside);
// *clear 0 when a remaining region of a level above `level` holds `lower` but not `upper`.
int TAHSortLevelsClearAbove(BsList levels, const PassRecord *level, const TraceNest *upper, const TraceNest *lower,
                            int *clear);
// Takes, level by level from `level` down, the first region inside the one taken before (upper
// first) that nothing above still covers; stops at a level without one or at the last level.
int TAHSortLevelsDescend(BsList levels, PassRecord *level, TraceNest *upper, ElemArray *order, BsList *regions);

struct Point3;
struct ProjPoint;
struct SlopeScanContext;

// Slope class of a contact normal under the context's mode, threshold (cosine) and reference
// direction: mode 0 gives 1 when steeper than the threshold, every other mode 1 when flatter;
// a steeper normal gives 1 in mode 1 when its wall runs across the reference direction
// (|cos| <= 0.707 in XY), in mode 16 when it does not, 0 in any other mode.
int TAHSortLevelsClassifyNormal(const SlopeScanContext *test, const Point3 *normal);
// As above for a tool position; a position without contact is class 1.
int TAHSortLevelsClassifyPosition(const SlopeScanContext *test, const ProjPoint *position);
