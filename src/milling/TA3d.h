#pragma once
// 3-axis pocket passes that lie on the part: each region's boundary dropped onto the part, then
// offset inwards again and again by the stepover measured along the tool-tip surface. The loops
// become a tree under the region node's sub-tree: a root node holding the dropped boundary with
// the offsets as its descendants.

#include "core/array.h"
#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct Proj;
struct SegmentProjector;

// TA3dPocketNode for every node of the list, into each node's sub-tree. Nothing (0) for a
// stepover below 1e-6 or an empty list; stops at the first failure.
int TA3dPocketNodes(Proj *proj, double sampling, int cutDirection, double stepover, double tolerance, BsList nest);
// The pass tree of one node (its loop dropped and offset); -2 for a null node, projection object
// or output, -20 on abort. A clockwise loop is offset as if counter-clockwise and keeps its own
// direction.
int TA3dPocketNode(Proj *proj, double sampling, int cutDirection, double stepover, double tolerance, TraceNest *node,
                   BsList *subTree);
// The inward offsets of one loop (closed and open pieces), reduced and simplified, appended to
// *out. Offsets that are clockwise or not smaller than the loop are dropped.
int TA3dOffsetStep(double stepover, double sampling, double tolerance, SegmentProjector *projector,
                   ElemArray *points, const Trace *loop, TraceList *out);
// The raw offset: both ends of every segment longer than 1e-6 in XY walked `stepover` along the
// part to the segment's left; a closed loop's first offset point repeated at the end.
int TA3dOffsetLoop(double stepover, double sampling, SegmentProjector *projector, ElemArray *points,
                   const Trace *loop, Trace **out);
// The point `length` away from `start` along the part in the XY direction (3D distance over the
// tool tips); the straight end point when the walk ends first or the projection fails.
int TA3dWalkOnPart(const Point3 *start, const Point3 *direction, double length, SegmentProjector *projector,
                   ElemArray *points, Point3 *out);
// Drops candidates that are clockwise, not smaller than the parent, contain another candidate
// or lie outside the parent.
int TA3dFilterOffsets(const Trace *parent, TraceList *candidates);
// 0 when the normals are nearly parallel (dot above 0.99) or the pair does not face each other;
// else 1.
int TA3dIsConcavePair(const Point3 *p1, const Point3 *n1, const Point3 *p2, const Point3 *n2);
