#pragma once
// Bridge to the NURBS kernel: the kernel memory contexts and the records in which curve sets and
// geometry sets hold kernel geometry, their frees, the stroking of a curve set's kernel curves and
// the faceting of a set's NURBS surfaces.
//
// This build carries no kernel: a context is a plain `stacks` record whose free lists hold heap
// blocks (malloc), chained through their first word; no kernel curve or surface is ever made, so
// stroking and faceting have nothing to do for a set without kernel geometry and refuse a set
// that holds some.
// Planar trimmed regions need no kernel curve or surface: they are split by the program's own
// ear clipping (tess.h).

#include <cstdint>

#include "core/bslist.h"
#include "core/ring.h"
#include "core/stack.h"
#include "trace/trace.h"

struct BBox;
struct CurveSet;
struct GeomSet;
struct Mesh;

// A kernel curve held by the program: a simple curve, or a composite whose pieces are the child
// nodes. Zero-filled heap record (calloc); freed with NlibInterfaceFreeCurveTree.
struct NurbsCurveNode {
  int32_t closed;      // 1 for a closed curve, when the reader knows it
  void *curve;         // kernel curve; its memory belongs to the owner's kernel context
  Ring *children;      // records hold NurbsCurveNode *; null or empty for a simple curve
  Trace *trace;        // parameter-space trace once made, else null; not owned by the node
};

// The topology of one imported solid: each field a Ring of pointer records, the items in the
// source's own order. Zero-filled heap record (calloc); freed with NlibInterfaceFreeBody.
struct NurbsBody {
  Ring *surfaces;      // kernel surface holders
  Ring *vertices;
  Ring *curves3d;      // NurbsCurveNode *
  Ring *curves2d;      // NurbsCurveNode *
  Ring *trims;
  Ring *edges;
  Ring *loops;
  Ring *faces;         // the body's NURBS surface records (also handed to the geometry set)
};

// A new zero-filled context stored in *out. -2 for a null address; -7 (nothing stored) without
// memory.
int NlibInterfaceCreateStacks(stacks **out);
// Releases all kernel memory of the context (the blocks on its free lists) and empties it; the
// record itself stays for its owner to free. Nothing for null.
void NlibInterfaceEndStacks(stacks *context);
// Appends the source's free lists to the target's, so that the target releases both; nothing
// when either is null. The source record stays for its owner to free.
void NlibInterfaceMergeStacks(stacks *source, stacks *target);
// Frees the node and, depth first, every node of its ring of children, then the ring. The
// kernel curve and the trace are left alone. Nothing for null.
void NlibInterfaceFreeCurveTree(NurbsCurveNode *node);
// Frees the body record with its rings: the curve nodes of curves3d and curves2d through
// NlibInterfaceFreeCurveTree, the items of the other rings as plain heap records. 0; nothing for
// null.
int NlibInterfaceFreeBody(NurbsBody *body);
// Strokes the kernel-curve nodes of the set's nurbsCurves ring, in order, at the chordal
// tolerance and adds each result to the set as one trace (cvgeomAddTrace): a node's own kernel
// curve, else the strokes of its child nodes in order joined end to end; nodes that give no
// points add nothing. 0 (also for a set without kernel curves); -2 for a null set, or a tolerance
// that is not a positive number when a kernel curve is met; otherwise the first failing status,
// after freeing the trace being built (traces added before stay). -1 for a kernel curve (no
// kernel in this build).
int NlibInterfaceStrokeCurves(double tolerance, CurveSet *set);
// Facets every NURBS surface of the set's surface ring into a mesh of the set. 0 for a null set
// or a set without surfaces; -1 for a set with surfaces (no kernel in this build).
int NlibInterfaceMeshSurfaces(double tolerance, GeomSet *set);
// Facets the planar region bounded by the loops of a nesting tree (a BsList of TraceNest nodes)
// into one mesh named "TestMesh" in the horizontal plane at the box's top height, triangles facing
// (0, 0, 1): each top-level loop an outer boundary, its children's loops holes in it, and deeper
// levels alternating the same way (an island inside a hole is material again). Arcs are stroked
// at the chordal tolerance; degenerate loops (fewer than three distinct points or no area) add
// nothing. 0 with the mesh in *out; -2 for a null box or address, an empty tree or a tolerance
// that is not a positive number; -7 without memory; -1 when a hole cannot be joined to its
// boundary (loops that touch or cross) or no triangle results; nothing stored on failure.
int NlibInterfaceMeshPlanarRegion(double tolerance, BsList regions, const BBox *box, Mesh **out);
