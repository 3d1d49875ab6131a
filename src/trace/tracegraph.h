#pragma once
// End-point graph of a trace list: every trace is an edge, every place where trace ends meet is
// a vertex. Walks over the graph join loose pieces into directed chains (choosing at forks by
// turning angle), rebuild a list as the loops and open chains through vertices where the way on
// is unique, or find the one chain through a given trace. The graph never owns the traces: its
// edges point to traces of the caller's list.

#include <cstddef>
#include <cstdint>

#include "core/GRID.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"

struct TraceGraphEdge;

// A place where trace ends meet. The graph's list owns its vertices; each vertex owns the edge
// records on its two lists.
struct TraceGraphVertex {
  TraceGraphVertex *next;
  TraceGraphVertex *prev;
  double x, y, z;     // position
  BsList incoming;    // TraceGraphEdge records whose `to` is this vertex
  BsList outgoing;    // TraceGraphEdge records whose `from` is this vertex
  int16_t mark;       // 1 once merged into another vertex by tracegraphMergeVertices
};
static_assert(offsetof(TraceGraphVertex, next) == offsetof(BsNode, next) &&
                  offsetof(TraceGraphVertex, prev) == offsetof(BsNode, prev),
              "TraceGraphVertex begins with the links of a BsNode");

// One record of an edge pair. A trace from A to B gives two records with the same `from` (the
// vertex of A), `to` (the vertex of B) and `trace`: the first on A's outgoing list, its twin on
// B's incoming list. Walking an edge marks both records used.
struct TraceGraphEdge {
  TraceGraphEdge *next;
  TraceGraphEdge *prev;
  TraceGraphEdge *twin;     // the other record of the pair
  TraceGraphVertex *to;
  TraceGraphVertex *from;
  Trace *trace;             // not owned; null once the trace has been taken over
  int32_t kind;             // 0 on the chaining graphs; cut sets: 0 cut, 1 boundary link
  int16_t used;             // 1 once walked
  int16_t reversed;         // 1 when the walk runs against the trace's direction
};
static_assert(offsetof(TraceGraphEdge, next) == offsetof(BsNode, next) &&
                  offsetof(TraceGraphEdge, prev) == offsetof(BsNode, prev),
              "TraceGraphEdge begins with the links of a BsNode");

// The graph: a BsList of TraceGraphVertex records (pointer to the head, null = empty).
typedef BsList TraceGraph;

// Buckets of the vertex hash of tracegraphBuild.
constexpr int TRACEGRAPH_HASH_BUCKETS = 81397;

// All functions return 0 on success, -7 without memory, -2 for null arguments, or the failure
// of a called function unchanged, unless said otherwise.

// Bucket of a point: coordinates through single precision, rounded to the decimal places of the
// tolerance when it is below 1. 0 for a null point or no buckets.
unsigned tracegraphHashPoint(const Point3 *point, double tolerance, unsigned bucketCount);
// The vertex of a point: the first vertex of the point's bucket within the tolerance (3D), else
// a new vertex at the point appended to the bucket and to the end of *vertices. Tolerances not
// above 1e-6 hash the unrounded point and match within 1e-6.
int tracegraphFindVertex(int bucketCount, double tolerance, Grid *hash, const Point3 *point, TraceGraphVertex **out,
                         TraceGraph *vertices);
// Hashed graph of a list: one vertex per place where trace ends meet within the tolerance, one
// edge pair per trace, in list order. A vertex carries the position of the last end attached.
int tracegraphBuild(double tolerance, TraceList list, TraceGraph *out);
// Unmerged graph of a list: two new vertices (start, end) and one edge pair per trace.
int tracegraphBuildPairs(TraceList list, TraceGraph *out);
// Merges every vertex into the earliest unmerged vertex within the tolerance in XY; the merged
// vertices' edges move over to it and the merged vertices are freed. Order of the rest kept.
int tracegraphMergeVertices(double tolerance, TraceGraph *graph);
// Frees every vertex and both edge lists of each; traces untouched; *graph nulled.
int tracegraphFreeVertices(TraceGraph *graph);

// Replaces the list by its directed chains, each trace followed in its own direction; at a fork
// flag 1 takes the left-most continuation (largest turning angle), flag 0 the right-most.
// 0 and no change for an empty list.
int tracegraphChainList(double tolerance, int flag, TraceList *list);
// Replaces the list by the loops and open chains through vertices where the way on is unique,
// reversing traces where needed; degenerate traces come back unchanged at the end. 0 and no
// change for an empty list.
int tracegraphExtractLoops(double tolerance, TraceList *list);
// Appends to *chain one new node with a copy of the chain that contains the start trace, and to
// *used one node per trace of the chain that refers to (does not own) the trace of the list.
// The traces of the list are not changed; its degenerate traces move to its end. 0 and nothing
// made when the start trace is not in the list (or is degenerate).
int tracegraphChainFrom(double tolerance, Trace *start, TraceList *list, TraceList *chain, TraceList *used);
// Turning angle in degrees, in (-180, 180], from the end tangent of a's trace to the start
// tangent of b's trace; positive is a left turn.
int tracegraphTurnAngle(const TraceGraphEdge *a, const TraceGraphEdge *b, double *angle);

// Steps of the walks.
// Start edge of a directed chain, or null when every outgoing edge has been walked.
TraceGraphEdge *tracegraphChainStart(TraceGraph graph);
// Continuation of a directed chain after `current` by the flag's turning rule, or null.
TraceGraphEdge *tracegraphChainNext(int flag, TraceGraphEdge *current);
// Which of two continuations leaving a vertex tangentially wins: the one that lies to the left
// with flag 1, to the right with flag 0. Returns `current` or `candidate`.
TraceGraphEdge *tracegraphBreakTie(int flag, TraceGraphEdge *current, TraceGraphEdge *candidate);
// Start edge of a loop walk, or null; *reversed is 1 when the edge must be walked reversed.
TraceGraphEdge *tracegraphLoopStart(TraceGraph graph, int *reversed);
// Continuation of a loop walk after `current`, or null; *reversed as above.
TraceGraphEdge *tracegraphLoopNext(TraceGraphEdge *current, int *reversed);
// Turns a walked edge pair around: e is marked reversed and moved from its `to` vertex's incoming
// list to that vertex's outgoing list, its twin the other way round; both swap from and to.
int tracegraphReverseEdge(TraceGraphEdge *edge);
// The outgoing edge that stands for the trace, or null.
TraceGraphEdge *tracegraphFindTraceEdge(TraceGraph graph, const Trace *trace);

// ---------------------------------------------------------------------------------------------
// Cut sets: straight cuts clipped to a region with islands, then linked into passes.
// Region: a TraceNest node whose trace is the boundary and whose children are the islands.
// Piece arrays: PtrArrays whose entries are TraceList heads, created here and owned by the
// caller afterwards. Result groups: TraceGroup records whose nodes carry motion type 101 for a
// cut and 103 for a move along the boundary. The linkers move the points of every trace they
// emit into a new trace; the emptied rings stay in the arrays. The new trace takes over the
// attachment list (`extra`) of the trace it is built from.

#include "core/array.h"
#include "trace/tracenest.h"

// Clips the cuts (consumed; *cuts ends null) to the region: one list of joined inside pieces per
// cut that keeps any, and the boundary and each island split at all crossings. -2 for a null
// region, array or cut list.
int tracegraphBuildCutSet(TraceNest *region, ElemArray *intersections, TraceList **cuts, PtrArray **boundaryPieces,
                          PtrArray **cutPieces);
// 1 when the piece's middle point lies inside the region or on its boundary, else 0.
int tracegraphIsPieceInside(TraceNest *region, Trace *piece);
// Graph of the cut lists (edge kind 0) and the boundary lists (kind 1), ends merged within 1e-6.
int tracegraphBuildFromArrays(PtrArray *cutPieces, PtrArray *boundaryPieces, TraceGraph *out);
// Zigzag passes: every second cut list reversed, cuts linked along the boundary. -2 for a null
// array.
int tracegraphConnectArrays(PtrArray *cutPieces, PtrArray *boundaryPieces, BsList *groups);
// One-way passes; flag 1 reverses every cut first. -2 for a null array.
int tracegraphReverseAndConnect(int flag, PtrArray *cutPieces, PtrArray *boundaryPieces, BsList *groups);
// 1 when two boundary links join the ends of cut b to the ends of cut a; 0 when b is a link.
int tracegraphCutsLinked(TraceGraphEdge *a, TraceGraphEdge *b);
