#pragma once
// Nesting trees of closed loops: which loop contains which. The top-level list holds the
// outermost loops (level 0), their children the islands in them (level 1), the islands'
// children boundaries again (level 2), and so on: even levels bound regions, odd levels are
// islands in them. A tree is a BsList of top-level TraceNest nodes; every node's `children` is
// again such a list. Nodes are allocated zero-filled and linked to themselves.
//
// Containment relation of loop A to loop B: 1 when A lies inside B, 0 when outside, -1 when no
// point of A decides it.

#include <cstddef>
#include <cstdint>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "trace/trace.h"

struct TraceNest {
  TraceNest *next;
  TraceNest *prev;
  BsList children;       // TraceNest nodes of the loops directly inside this one
  int32_t word1;         // belongs to the users of the tree
  Trace *trace;          // the loop; not owned
  TraceList traces;      // owned (filled by the pass builders)
  BsList groups;         // TraceGroup records, owned (filled by the pass builders)
  BsList subTree;        // a tree whose nodes own their traces; freed with traceFreeTree
  TraceList restLoops;   // rest passes of the region or pass; not freed with the tree
  int32_t word2;         // belongs to the users of the tree
};
static_assert(offsetof(TraceNest, next) == offsetof(BsNode, next) &&
                  offsetof(TraceNest, prev) == offsetof(BsNode, prev),
              "TraceNest begins with the links of a BsNode");

// Building. On a failure the tree stays usable but incomplete: nodes not yet placed stay on its
// top level.
// One new node per trace of *list, in order, pointing to the list's trace, appended to *nest.
// -9 for a null list address, -7 when a node cannot be allocated (the nodes made so far stay).
int tracenestCreateNodes(const TraceList *list, BsList *nest);
// Turns a flat list of nodes into a nesting tree in place. -9 for a null address.
int tracenestBuild(BsList *nest);
// Inserts the node at its place in the tree and nulls *node. -9 for a null address or node.
int tracenestInsert(TraceNest **node, BsList *tree);
// As tracenestBuild for lists that mix closed loops and open traces: the closed ones are built
// by containment, then the open ones inserted with box containment (mode 0). -9 for null.
int tracenestBuildMixed(BsList *nest);
// tracenestInsert where mode 0 decides whether a top-level node lies inside the inserted one
// from their XY boxes, and mode 1 by containment. -9 for a null node or tree address.
int tracenestInsertByMode(int mode, TraceNest *node, BsList *tree);
// Containment relation of A to B. -9 for a null trace, else the failure of the point test.
int tracenestCompareTraces(const Trace *a, const Trace *b, int *relation);
// The same with the XY boxes of A and B given (traceGetBBox), for callers that compare one
// trace with many.
int tracenestCompareTracesInBoxes(const Trace *a, const BBox *boxA, const Trace *b, const BBox *boxB, int *relation);
int tracenestCompareNodes(const TraceNest *a, const TraceNest *b, int *relation);

// Queries.
// 1 when the point lies inside the node's loop and inside none of the given children (a list,
// may be empty), 0 when outside the loop or inside a child, -1 when a test ends on a boundary.
// -9 for a null node, -2 for a null point or result.
int tracenestIsPointInside(const Point3 *point, const TraceNest *node, BsList children, int *result);
// Depth-first search for the region that holds the point. *result must be 0 on entry and becomes
// 1 (inside a region) or -1 (on a boundary), or stays 0; a result already 1 or -1 returns at once.
int tracenestLocatePoint(const Point3 *point, BsList nest, int *result);
// The XY closest point on the node's trace, then on the trace of every node of `others` (not
// recursively); a later node wins only when strictly nearer. Every output but `distance` may be
// null. -9 for a null node, -2 for a null point or distance.
int tracenestGetClosestPoint(const Point3 *point, const TraceNest *node, BsList others, const TraceNest **nearest,
                             Point3 *closest, double *distance, TracePoint **record0, TracePoint **record1,
                             RingNode **startNode, RingNode **nextNode, double *param);
// Box of the node's trace and of all its descendants. -9 for null.
int tracenestGetBBox(const TraceNest *node, BBox *box);
// Box of the top-level nodes' traces only. -9 for an empty list.
int tracenestListGetBBox(BsList nest, BBox *box);
// Grows the box by the traces of every node of the list and all their descendants. -9 for an
// empty list.
int tracenestListAddBBox(BsList nest, BBox *box);

// Changing and converting.
// Even levels counter-clockwise, odd levels clockwise; degenerate loops are reversed. Returns
// the first failure of the orientation test.
int tracenestOrient(BsList nest);
// Reverses every trace of the tree.
int tracenestReverse(BsList nest);
// Appends a copy of every trace of the tree, in pre-order, in new nodes with stamp 0. -7 when
// a node cannot be allocated.
int tracenestToTraceList(BsList nest, TraceList *out);
// Moves every node of the tree to the end of *list in pre-order; the tree and every children
// list become empty.
void tracenestMoveAll(BsList *tree, BsList *list);
// Moves the top-level nodes to *list, each keeping its direct children; every deeper level is
// lifted, its nodes following their ancestor, flattened the same way. -9 for a null address.
int tracenestFlatten(BsList *tree, BsList *list);
// tracenestFlatten in place. -9 for null.
int tracenestFlattenTree(BsList *tree);
// The same grouping in breadth order: the children's children lists go to the end of the list
// and are handled in their turn. -9 for null.
int tracenestSplitLevels(BsList *tree);
// A trace list of the loops of a tree whose levels alternate in orientation. The tree is
// consumed and its traces handed over: those collected go to new nodes (stamp 0) on *out, the
// others are freed. -9 for null, -7 when a node cannot be allocated.
int tracenestCollectByOrientation(BsList *tree, TraceList *out);

// Freeing.
// Frees every node with its children, `traces`, `groups` and `subTree`; the traces the nodes
// point to and the rest-loop lists are not freed. Returns the first failure, else 0.
int traceFreeNestTree(BsList *tree);
// Frees a tree whose nodes own their traces: every node with its children, its trace and the
// lists it owns (`traces`, `groups`, `subTree`); rest-loop lists are not freed.
int traceFreeTree(BsList *tree);
