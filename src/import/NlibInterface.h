#pragma once
// Bridge to the NURBS kernel (platform/nurbs/nlib.h): the kernel memory contexts, the records in
// which curve sets and geometry sets hold kernel curves and surfaces with their trim loops, the
// constructions of kernel curves and surfaces for the geometry commands and the importers, the
// parameter-space functions that faceting, stroking and the trim-loop code share, the stroking
// of a curve set's kernel curves and the faceting of a set's NURBS surfaces.
//
// A context (`stacks`) holds the kernel's free lists (heap blocks chained through their first
// word) and the kernel's own context, which owns every kernel curve and surface made in it: they
// are never freed one by one, only with the whole context (NlibInterfaceEndStacks). Each curve
// set and geometry set owns one context. The constructions that take no context make their
// geometry in scratch contexts of their own, kept on one process-wide list and released when the
// process ends, so what they return stays valid as long as the program runs.
//
// Kernel curves are stroked and kernel surfaces meshed by NLIBStroke.h; faceting (below) chooses
// between the trimmed quadtree, the kernel's tessellator and the whole surface. Every mesh made
// by faceting is named "TestMesh".
//
// Statuses: 0, -2 bad argument or missing context, -7 out of memory, -9 missing trace, surface or
// list, -53 the kernel failed to build or validate, or a callee's status.

#include <cstdint>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/stack.h"
#include "platform/nurbs/nlib.h"
#include "trace/trace.h"

struct CurveSet;
struct GeomSet;
struct Mesh;
struct QuadtreeNode;

// A kernel curve held by the program: a simple curve, or a composite whose pieces are the child
// nodes. Zero-filled heap record (calloc); freed with NlibInterfaceFreeCurveTree.
struct NurbsCurveNode {
  int32_t closed;      // 1 for a closed curve, when the reader knows it
  NkCurve *curve;      // kernel curve; it belongs to a kernel context
  Ring *children;      // records hold NurbsCurveNode *; null or empty for a simple curve
  Trace *trace;        // parameter-space trace once made, else null; freed with the set's records
};

// Holder of one kernel surface.
struct NlibSurface {
  NkSurface *surface;  // belongs to a kernel context
};

// Display material of a NURBS surface.
struct NurbsMaterial {
  ColorRGB colour;        // default 255, 0, 0
  ColorRGBA shades[4];    // default 1, 1, 1, 1 each
  int32_t shininess;      // default 128
  double factor;          // default 1
};

// One NURBS surface of a geometry set. Zero-filled heap record; freed with
// NlibInterfaceFreeSurface unless a body owns it (its `faces`).
struct NurbsSurface {
  int32_t trimsResolved;  // 1 when meshed whole; 0 while its trim loops are still to be applied
  NlibSurface *surface;   // owned by the record (a body's face: by the body)
  Ring *trimLoops;        // records hold TrimLoop *; null when none
  NurbsMaterial material;
  Mesh *mesh;             // faceted from it (held by the set's mesh ring); null before faceting
};

// A closed loop of trim segments; a new loop links to itself.
struct TrimLoop {
  TrimLoop *next;
  TrimLoop *prev;
  Ring *segments;         // records hold TrimSegment * in loop order (a body's loop: BodyTrim *)
  Ring *edges;            // a body's loop: its BodyEdge * in loop order, each once in a row; else null
};

struct ModelTrimCurve {
  NurbsCurveNode *curve;
};

struct TrimSegment {
  int32_t parameterSpace;    // 1: `curve` lies in the surface's parameter plane; 0: model space
  NurbsCurveNode *curve;     // parameter-space curve
  ModelTrimCurve *modelCurve;
};

struct BodyVertex {
  double x, y, z;
};

struct BodyTrim;

struct BodyEdge {
  NurbsCurveNode *curve;  // a node of the body's curves3d
  BodyVertex *start;
  BodyVertex *end;
  Ring *trims;            // records hold BodyTrim *, in the body's order; owned by the edge
};

// A trim of a body's loop. Its parameter-space curve lies where a TrimSegment keeps its curve, so
// that the readers of trim loops take either.
struct BodyTrim {
  int32_t trimType;       // 0 unknown, 1 boundary, 2 mated, 3 seam, 4 singular, 5 curve on surface,
                          // 6 point on surface, 7 slit
  int32_t reversed;       // 1: runs against its edge's curve
  NurbsCurveNode *curve;  // a node of the body's curves2d
  BodyEdge *edge;
  BodyVertex *start;
  BodyVertex *end;
  TrimLoop *loop;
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

// ---- Contexts --------------------------------------------------------------------------------

// Opens the process-wide context on the first call only; later calls return 0 and change
// nothing. -7 without memory.
int NlibInterfaceInit();
// The process-wide context; null before NlibInterfaceInit.
stacks *NlibInterfaceProcessStacks();
// A new context (empty free lists, an open kernel context) stored in *out. -2 for a null address;
// -7 (nothing stored) without memory.
int NlibInterfaceCreateStacks(stacks **out);
// Releases all memory of the context (the blocks on its free lists and everything the kernel made
// in it) and empties it; the record itself stays for its owner to free. The kernel's code; 0 for
// null.
int NlibInterfaceEndStacks(stacks *context);
// Appends the source's free lists to the target's and moves the source's kernel geometry into the
// target, so that the target releases both; nothing when either is null or both are one. When the
// kernel runs out of memory the source's geometry joins the scratch contexts instead. The source
// record stays for its owner to free.
void NlibInterfaceMergeStacks(stacks *source, stacks *target);
// Walks every free list; no result.
void NlibInterfaceCheckStacks(stacks *context);

// ---- Records ---------------------------------------------------------------------------------

// A zero-filled surface with the default material. -2 for a null address; -7 without memory.
int NlibInterfaceCreateSurface(NurbsSurface **out);
// Stores the default material. Nothing for null.
void NlibInterfaceInitMaterial(NurbsMaterial *material);
// red = bits 0-7, green = bits 8-15, blue = bits 16-23 of rgb. Nothing for null.
void NlibInterfaceSetMaterialColour(int rgb, NurbsMaterial *material);
// Frees the node and, depth first, every node of its ring of children, then the ring. The
// kernel curve and the trace are left alone. Nothing for null.
void NlibInterfaceFreeCurveTree(NurbsCurveNode *node);
// Frees the ring of curve nodes: each node's tree with the trace of every node in it, then the
// ring; nulls the pointer. Kernel curves stay with their context. Nothing for null.
void NlibInterfaceFreeCurveRing(Ring **ring);
// Frees a surface record that no body owns: its trim loops with their segments, the segments'
// curve nodes (with their traces) and model-space trim curves, its kernel-surface holder and the
// record; nulls the pointer. The kernel surface stays with its context, the mesh with the set.
void NlibInterfaceFreeSurface(NurbsSurface **surface);
// Frees the body record with its rings: the curve nodes of curves3d and curves2d through
// NlibInterfaceFreeCurveTree, the items of the other rings as plain heap records, together with
// the rings an edge (its trims), a loop (its segments and edges) and a face (its trim loops) hold.
// 0; nothing for null.
int NlibInterfaceFreeBody(NurbsBody *body);

// ---- Parameter space -------------------------------------------------------------------------

// The bridge's geometric resolution, 1e-7.
double NlibInterfaceGetResolution();
// The surface's parameter tolerance: the resolution times half the number of knot spans in u and
// v together, over the largest extent of the surface's box; reduced to a tenth of any shorter knot
// span longer than 1e-12; never below 1e-12. -9 for a null surface, -2 for a null output, -53
// when the kernel cannot answer.
int NlibInterfaceGetParameterTolerance(const NkSurface *surface, double *out);
// Moves u (and likewise v) onto the end of the parameter range it lies within the parameter
// tolerance of, or beyond; a parameter strictly inside keeps its value. -9 for a null surface,
// -2 for null parameters, -53 when the kernel cannot answer.
int NlibInterfaceClampParameter(const NkSurface *surface, double *u, double *v);
// The length of the diagonal of the parameter range. -9 for a null surface, -2 for a null output.
int NlibInterfaceGetParameterDiagonal(const NkSurface *surface, double *out);

// ---- Constructions ---------------------------------------------------------------------------

// Degree-1 curve in the context through the trace's n points in ring order: weights 1, knots 0,
// 0, 1/(n - 1), 2/(n - 1), ..., 1, 1. -9 for a null trace, -2 for a null output or context or a
// trace of fewer than two points, -7, -53.
int NlibInterfaceMakePolylineCurve(const Trace *trace, NkCurve **out, stacks *context);
// Gives the node the polyline curve of the trace linearised at the tolerance, made in a scratch
// context. 0 for a null trace (nothing changed); -2 for a null node; otherwise the linearisation's
// or the polyline's status.
int NlibInterfaceMakeProfileCurve(const Trace *trace, double tolerance, NurbsCurveNode *out);
// A curve of the degree in the context from the knots (knotCount = poleCount + degree + 1) and
// poles; rational with the weights, else weights 1. -2 for a null context, output or array, -7,
// -53 when the kernel refuses the data.
int NlibInterfaceMakeCurve(stacks *context, int degree, int knotCount, const double *knots, int poleCount,
                           const Point3 *poles, const double *weights, NkCurve **out);
// Curve in the context through the points (degree 1: the polyline; otherwise the kernel's cubic
// interpolant raised to the degree when higher) with the end tangents (a zero tangent leaves its
// end free). -2 without a context, for a null array or output or fewer than two points, -7, -53.
int NlibInterfaceFitCurve(stacks *context, int degree, int count, const Point3 *points, Point3 startTangent,
                          Point3 endTangent, NkCurve **out);
// The surfaces below are made in scratch contexts and stored in the holder.
// The profile's kernel curve swept from its start point towards `end`. -9 for a null profile,
// curve or holder, -7, -53.
int NlibInterfaceMakeExtrudedSurface(const NurbsCurveNode *profile, Point3 end, NlibSurface *surface);
// The profile's kernel curve turned about the axis from the start to the end angle (radians).
// -9 for a null profile, curve or holder, -7, -53.
int NlibInterfaceMakeRevolvedSurface(const NurbsCurveNode *profile, double startAngle, double endAngle,
                                     Point3 axisStart, Point3 axisEnd, NlibSurface *surface);
// The bilinear patch over four corners in order around it. -9 for a null holder, -7, -53.
int NlibInterfaceMakeBilinearSurface(Point3 p1, Point3 p2, Point3 p3, Point3 p4, NlibSurface *surface);
// The ruled surface between the two traces, each linearised at the machining tolerance. -9 for
// a null trace or holder, -2 for a trace of fewer than two points, -7, -53.
int NlibInterfaceMakeRuledSurface(const Trace *a, const Trace *b, NlibSurface *surface);
// The four-sided surface bounded by the four traces of the list, taken in any order and
// direction: the first trace is one side, the others are arranged end to end round it. -9 for a
// null list or holder, -2 unless the list holds exactly four traces of two points or more, -7,
// -53.
int NlibInterfaceMakeCoonsSurface(TraceList four, NlibSurface *surface);

// ---- Stroking and faceting -------------------------------------------------------------------

// Strokes the node's kernel curve (closed as the node says) at the chordal tolerance (0: the
// machining tolerance) into a new trace in *out. -9 for a null node or curve, -2 for a null
// output or a negative tolerance; the stroke's status (NLIBStroke.h).
int NlibInterfaceStrokeCurve(double tolerance, const NurbsCurveNode *node, Trace **out);
// Strokes the kernel-curve nodes of the set's nurbsCurves ring, in order, at the chordal
// tolerance (0: the machining tolerance) and adds each result to the set as one trace
// (cvgeomAddTrace): a node's own kernel curve, else the strokes of its child nodes in order
// joined end to end; nodes that give no points add nothing. 0 (also for a set without kernel
// curves); -2 for a null set, or a negative tolerance when a kernel curve is met; otherwise the
// first failing status, after freeing the trace being built (traces added before stay).
int NlibInterfaceStrokeCurves(double tolerance, CurveSet *set);
// The mesh of the whole surface (trim loops ignored) at the chordal tolerance, in *out; added to
// the set when one is given; surface and mesh point at each other. Neither the busy state nor the
// progress bar is touched. 0 for a null surface (nothing made); -9 for a surface without kernel
// surface, -2 for a null output; the quadtree's status.
int NlibInterfaceMeshSurface(double tolerance, NurbsSurface *surface, Mesh **out, GeomSet *set);
// Facets every NURBS surface of the set's surface ring, in order, into a mesh of the set linked to
// its surface: a surface with trimsResolved 1 whole; otherwise its trim loops become parameter
// traces (loops of area at most the squared parameter tolerance dropped; none left: whole), the
// trimmed quadtree is built (its failure ends the faceting) and meshed; when that fails the
// kernel's tessellation is tried, and when that fails too the surface is meshed whole and its
// trimsResolved set to 1. Runs in a busy state (a caller's busy state is used as it is and left
// on) with the progress bar "Faceting Faces" stepped once per surface when no bar is shown yet (a caller's bar is left alone); the bar is
// removed only when made here. 0 for a null set or a set without surfaces (nothing touched); -20
// when the user aborts; otherwise the first failure. Meshes added before a failure stay.
int NlibInterfaceMeshSurfaces(double tolerance, GeomSet *set);
// The kernel's tessellation of the surface within its trim loops (the first loop bounds it, the
// others are holes; a segment gives its node's kernel curve or its children's), with t as chordal
// and angular tolerance and a kernel tolerance of 1e-9 raised tenfold for each of four tries. A try
// that changed the surface puts back a copy saved before it and counts as failed (-53; -1 when the
// copy cannot be put back). 0 with a new mesh in *out; -9 for a missing surface, -2 for a null
// output or a tolerance that is not a positive number; -7; the last try's failure.
int NlibInterfaceTessellateTrimmedSurface(double tolerance, NurbsSurface *surface, Mesh **out);
// The mesh "TestMesh" of tessellation arrays: points, edges as index pairs, triangles as index
// triples. Each vertex's edges lie in one slice of the slot pool; a vertex without edges, a
// triangle whose side is no edge, a third triangle on an edge and a triangle without normal are
// flagged deleted, and so is an edge that no live triangle uses. -2 for a bad count, a null array
// or an index out of range; -7; meshUpdateBoxAndNormals' status.
int NlibInterfaceMeshFromTessellation(int pointCount, const Point3 *points, int edgeCount, const int *edgeEnds,
                                      int triangleCount, const int *corners, Mesh **out);
// The parameter traces of the surface's trim loops, one per loop: each segment's node (or its
// children, depth first) through NlibInterfaceTrimCurveToTrace, the pieces appended in order, then
// zero-length segments removed; a closed loop whose area is at most the squared parameter
// tolerance is dropped. A new TraceList in *out (null when no loop is left). -9 for a missing
// surface, -2 for a null output; a stroke's status (nothing stored).
int NlibInterfaceTrimLoopsToTraces(double tolerance, const NurbsSurface *surface, TraceList *out);
// Appends the node's parameter trace to *loop (taking it over when *loop is null): a copy of the
// trace it holds, else its kernel curve stroked in parameter space (closed when the curve's ends
// meet) and clamped to the surface. -9 for a missing surface, node or curve, -2 for a null loop.
int NlibInterfaceTrimCurveToTrace(double tolerance, const NkSurface *surface, const NurbsCurveNode *node,
                                  Trace **loop);
// Clamps every point of the parameter trace into the surface's range, narrowed to the curve's box
// where they overlap (per direction). -9 for a null surface or trace, -53.
int NlibInterfaceClampTraceToSurface(const NkSurface *surface, const NkCurve *curve, Trace *trace);
// For tests: faceting stages (NLIB_FACET_STAGE_* bits) that fail as if their meshers had failed.
enum : int { NLIB_FACET_STAGE_QUADTREE = 1, NLIB_FACET_STAGE_KERNEL = 2 };
void NlibInterfaceSetFailedFacetStages(int stages);
// Facets the planar region bounded by the loops of a nesting tree (a BsList of TraceNest nodes)
// into one mesh named "TestMesh" in the horizontal plane at the box's top height, triangles facing
// (0, 0, 1): each top-level loop an outer boundary, its children's loops holes in it, and deeper
// levels alternating the same way (an island inside a hole is material again). The loops (arcs
// stroked at the tolerance) become trim loops of a flat patch over the box's XY, which is faceted
// as a trimmed surface (NlibInterfaceMeshSurfaces' fallbacks). Loops without area add nothing.
// 0 with the mesh in *out; -2 for a null box or address, an empty tree, a box without width or
// height or a tolerance that is not a positive number; -7 without memory; -53; -1 when no loop
// has area or no triangle results; nothing stored on failure.
int NlibInterfaceMeshPlanarRegion(double tolerance, BsList regions, const BBox *box, Mesh **out);

// ---- Trim loops of imported surfaces ---------------------------------------------------------

// Status of the projection of a model-space trim curve: a refinement ran more than 50 steps deep
// or a projected midpoint lay more than ten tolerances from its chord. The projection handles it
// itself (the span keeps its end point only); it is never returned.
enum : int { NLIB_ST_PROJECTION_REFINE = -6 };

// Projects the segment's model-space trim curve (its ModelTrimCurve's kernel curve, stroked at the
// tolerance, closed when its ends meet) onto the surface and appends the parameter trace (x = u,
// y = v, z = 0) to *list. Each stroked point goes to its nearest surface point (searched over the
// triangles of the leaves, then polished on the surface); between two points, chord midpoints that
// lie a tolerance or more off the surface add the parameters of their surface points, at most 50
// refinement steps a span. `leaves` are the root's leaves (QTREECollectLeaves; null: collected
// here). The context is not used. -9 for a missing surface, segment or model curve, -2 for a null
// list, a null root or a tolerance that is not a positive number; -53 when the surface cannot be
// evaluated; the stroke's status. Nothing appended on failure.
int NlibInterfaceProjectModelTrimCurve(double tolerance, stacks *context, const NlibSurface *surface,
                                       QuadtreeNode *root, BsList leaves, const TrimSegment *segment,
                                       TraceList *list);
// Moves every loop nested inside a hole (a child of a top-level loop) to the top level, with its
// own children, so that every top-level node is an outer loop and its children are its holes.
// -9 for a null address.
int NlibInterfaceLiftNestedIslands(BsList *nest);
// For every top-level loop and each of its holes in turn: when a point of the loop and a point of
// the hole coincide (within 1e-14; the first such pair in ring order), the hole's points are
// spliced into the loop after that point, each of the two copies of the touching point is
// replaced by two points half the parameter tolerance from it towards its two neighbours, and the
// hole leaves the tree (its node is freed). The loop then loses its zero-length segments. The
// traces are changed in place. -9 for a null address, -7.
int NlibInterfaceMergeTouchingHoles(double parameterTolerance, BsList *nest);
// One new NurbsSurface (trimsResolved 0, default material) per outer loop of the closed parameter
// traces: the traces are nested, islands in holes lifted to the top level, outer loops turned
// counter-clockwise and holes clockwise (in place), touching holes merged; the piece's trim loops
// are its outer loop and then its holes, each one TrimLoop of one parameter-space TrimSegment whose
// curve node (closed 1) holds a copy of the trace and its polyline kernel curve made in the
// context. The first piece holds the given kernel surface, every further one a copy made in the
// context. The pieces in a new Ring of NurbsSurface pointers in *out. -9 for a null list or
// surface, -2 for a null output or context, -1 when no outer loop is found, -53 when a copy
// fails, -7; nothing stored on failure.
int NlibInterfaceBuildTrimmedPieces(double parameterTolerance, TraceList *traces, NkSurface *surface, Ring **out,
                                    stacks *context);
