#pragma once
// Material left under the non-cutting centre of a milling tool with inserts: only a band as wide
// as the inserts cuts, the disc of radius core = radius - insert width at the centre does not.
// Short moves can leave material under that disc; these functions find it along a pass tree.

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct MillTool;

// Sets *out empty, then fills it with the uncut pieces (closed clockwise traces) of the first
// leaf chain of the tree that leaves material. 0 at once for no tool or a tool without inserts.
int TraceUncutFindCoreMaterial(BsList tree, const MillTool *tool, TraceList *out);
// Appends the leaves of the tree to the array, depth first.
int TraceUncutCollectLeaves(BsList tree, PtrArray *leaves);
// The first record, depth first, whose children list begins with `record`; *parent is left as it
// is when already set.
void TraceUncutFindParent(BsList tree, const TraceNest *record, TraceNest **parent);
// Appends to *out what the core disc leaves along the pass and the whole tool does not sweep.
int TraceUncutPassCoreMaterial(const Trace *pass, double radius, double core, TraceList *out);
// Removes from *uncut what the tool sweeps along every segment of the pass.
int TraceUncutSubtractSweep(double radius, double core, ElemArray *points, const Trace *pass, TraceList *uncut);
// The area within the radius of both A and B, clockwise; *out null when they lie farther apart
// than twice the radius.
int TraceUncutCoreLens(const Point3 *a, const Point3 *b, double radius, ElemArray *points, Trace **out);
// The area the tool sweeps from A to B (counter-clockwise), then the core lens of the segment
// when it has one. Nothing for A and B within 1e-6.
int TraceUncutSegmentSweep(const Point3 *a, const Point3 *b, double radius, double lensRadius, ElemArray *points,
                           TraceList *out);
// What is left of the piece outside the swept shapes (inside the lens when there is one).
int TraceUncutCutPiece(const TraceListNode *piece, TraceList shapes, TraceList *out);
// Merges overlapping pieces into their outermost outlines.
int TraceUncutMergePieces(TraceList *pieces);
// *covered 1 when the point lies inside the first shape and outside the second (when given).
int TraceUncutIsPointCovered(const Point3 *point, TraceList shapes, int *covered);
