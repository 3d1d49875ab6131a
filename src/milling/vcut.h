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
