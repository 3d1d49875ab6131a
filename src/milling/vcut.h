#pragma once
// The parallel-line cut pattern of a region: straight lines at an angle across the region, cut
// against its boundary and islands and connected one-way or zigzag, with optional passes along
// the boundary and the islands.
//
// Start corners: 0 first line at (u max, v min), lines run along -d, later lines step along +n;
// 1 (u min, v min), +d, +n; 2 (u min, v max), +d, -n; 3 (u max, v max), -d, -n; with
// d = (cos a, sin a, 0) and n = (-sin a, cos a, 0) for the pattern angle a (radians).

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/trace_join.h"
#include "trace/tracenest.h"

// The groups of passes (TraceGroup records) of the node's region with its children as islands,
// in *groups (set to null first). Cut direction 1 reverses the boundary passes. A null node, a
// stepover below 1e-6 or an angle or stepover that is not finite give 0 and no groups. -2 for a
// start corner outside 0-3 and as vcutParallelLines.
int vcutParallelPattern(int oneWay, int startCorner, int boundaryPasses, int cutDirection, double angle,
                        double stepover, double unused, TraceNest *node, void *unusedPointer, BsList *groups);
// The lines over the box of the node's outer loop, the first 1e-6 inside the starting edge and the
// last 2e-6 inside the far one; lines ahead of the first that crosses the outer loop are dropped.
// Appended to *lines. A stepover below 1e-6 or an angle or stepover that is not finite gives no
// lines; -2 for a box that is not finite or would take more than 1e6 lines.
int vcutParallelLines(int startCorner, const BBox *box, double angle, double stepover, TraceNest *node,
                      TraceList *lines);
// Boundary passes of the node's outer loop, then of each island of the list (the loop whole, or its
// pieces between flagged points, motion code 101), one new group per loop appended to *groups;
// reversed for cut direction 1. -2 when node and children are both null or groups is null.
int vcutBoundaryPasses(int cutDirection, TraceNest *node, BsList children, BsList *groups);
// Frees every trace list held by the array, then the array; *array ends null.
void vcutFreeListArray(PtrArray **array);

// The crossing graph of radial lines with the loops of a region: every point where a line meets
// a loop is a CutCrossing, listed along its line and linked along its loop; walks over the graph
// give chains of steps that become the passes.

struct CutCrossing {
  CutCrossing *next;       // along the same line
  CutCrossing *prev;
  CutCrossing *loopNext;   // along the loop, circular
  CutCrossing *loopPrev;
  TracePlace line;         // place on the line (as traceIntersect found it)
  int32_t lineIndex;       // number of the line in the line array
  TracePlace loop;         // place on the loop
  int32_t loopIndex;       // 0 the region's loop, 1... its islands, -1 the centre
  int32_t position;        // 0-based place along the line after cleaning
  CutCrossing *back;
  int32_t visited;         // removed or visited
};

// An entry of a crossing array: kind 1 a line's crossing list (a BsList), kind 2 the first
// crossing of a loop.
struct CrossingListEntry {
  int32_t kind;
  int32_t index;
  void *list;
};

struct CutStep {
  CutStep *next;
  CutStep *prev;
  CutCrossing *crossing;
  int32_t kind;        // 1 line piece to the next step's crossing, 2 along the loop to it
  int32_t direction;   // 0 forward along the loop, 1 backward
};

// Crossings of every line of the list (in order) with the node's loop and then each island;
// *lines is a new array of CrossingListEntry with one kind-1 entry per line, crossing or not.
// -2 for missing arguments, a loop of 100000 segments or more.
int vcutLineCrossings(TraceList lines, TraceNest *node, BsList children, ElemArray **out);
// The crossings of one line by line segment, then by parameter.
int vcutSortCrossings(BsList *crossings);
int vcutSortAllCrossings(ElemArray *lines);
// Removes the crossings where a line only touches a loop and the duplicates at loop vertices,
// resolves odd counts by testing the pieces against the region, and numbers the rest along
// their line.
int vcutCleanCrossings(ElemArray *lines, TraceNest *node, BsList children);
// Links the crossings of the region's loop, then of each island, along that loop; a new array
// (*loops) with one kind-2 entry per loop that has crossings.
int vcutLoopCrossings(ElemArray *lines, TraceNest *node, BsList children, ElemArray **loops);
// Chains (BsLists of CutStep in a PtrArray) of the linked walk: in along one line, along the
// loop, back along the next.
int vcutWalkLinked(ElemArray *lines, PtrArray *chains);
// Chains of the separate walk: every line piece a chain of its own.
int vcutWalkSeparate(ElemArray *lines, PtrArray *chains);
// One pass group per chain (line pieces 101, moves along a loop 103) appended to *groups.
int vcutChainsToPasses(PtrArray *chains, BsList *groups);
// Frees the crossing lists of a line array (and so every crossing), then the array.
void vcutFreeCrossingArray(ElemArray **array);
// Frees the chains and the array.
void vcutFreeChains(PtrArray **chains);
