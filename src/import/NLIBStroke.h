#pragma once
// Kernel curves into traces and kernel surfaces into meshes without the kernel's tessellator.
//
// Curves: a polyline whose chords keep within the tolerance of the curve (for a parameter-space
// curve, of its image on the surface), or the exact arc or full circle when the kernel recognises
// a circle. The curve is cut at its breaks (knots of full multiplicity) and each span halved until
// it is flat: its quarter points lie within the tolerance of the chord.
//
// Surfaces: the parameter rectangle is divided into a quadtree (QTREE.h): first at the knots and
// the initial divisions, then by halving until every cell is flat within the tolerance in both
// directions. The tolerance is never taken below 1e-7 of the surface's size and halving stops ten
// levels below the knot spans, so a zero or tiny tolerance ends. The balanced tree's leaf corners
// become mesh vertices on the surface and its leaves triangles.
//
// Statuses: 0, -1 unusable knot vector, -2 bad argument, -3 degenerate circle plane, -7 out of
// memory, -9 missing curve, surface or output, -53 kernel evaluation failure, -100 trim loops and
// cells that do not meet consistently.

#include <cstdint>

#include "core/array.h"
#include "import/NlibInterface.h"
#include "import/QTREE.h"
#include "platform/nurbs/nlib.h"
#include "trace/trace.h"

struct Mesh;

struct NLIBStrokeCurveArgs {
  int32_t closed;       // 1: the curve closes on itself
  double tolerance;     // chordal; 0 means the machining tolerance
  NkCurve *curve;
  Trace *out;           // the new trace, the caller's
};

struct NLIBStrokeParameterCurveArgs {
  int32_t closed;
  double tolerance;     // on the surface images; 0 means the machining tolerance
  NkCurve *curve;       // x = u, y = v
  NkSurface *surface;
  Trace *out;           // the parameter-space trace (x = u, y = v), the caller's
};

// ---- Curves ----------------------------------------------------------------------------------

// -9 for a missing argument record, curve; -2 for a negative or non-finite tolerance; -1, -3, -7,
// -53. Nothing stored on failure.
int NLIBStrokeStrokeCurve(NLIBStrokeCurveArgs *args);
// The same for a curve in the surface's parameter plane, without the circle shortcut; -9 also for
// a missing surface.
int NLIBStrokeStrokeParameterCurve(NLIBStrokeParameterCurveArgs *args);
// The parameters at which the curve must be cut: every interior knot of a degree-1 curve; for a
// higher degree the knots repeated more than the degree (the first and last run already at the
// degree). A new array of doubles. -9 for a null curve, -2 for a null output, -1 for degree
// below 1, fewer than four knots or fewer than two breaks, -7.
int NLIBStrokeBreakParameters(const NkCurve *curve, ElemArray **out);

// ---- Surfaces --------------------------------------------------------------------------------

// The quadtree of the surface at the chordal tolerance. -9 for a missing holder, surface or
// output, -1 for an unusable knot vector, -7. Nothing stored on failure.
int NLIBStrokeBuildSurfaceQuadtree(double tolerance, const NlibSurface *surface, QuadtreeNode **out);
// The same with the trimmed rule for the initial divisions (a degree-1 direction gets three), then
// refined round the trim loops (closed parameter traces, the first the outer loop).
int NLIBStrokeBuildTrimmedQuadtree(double tolerance, const NlibSurface *surface, TraceList trims,
                                   QuadtreeNode **out);
// 1 when the cell [ua, ub] x [va, vb] must be halved in the direction (0 u, 1 v) to keep within
// the tolerance: its edges in that direction are longer than the tolerance and a quarter point of
// the bottom, middle or top line (left, middle, right for v) strays from its chord; else 0.
int NLIBStrokeCellNeedsSplit(int direction, double ua, double ub, double va, double vb, double tolerance,
                             const NkSurface *surface);
// The mesh of the balanced tree (the tree is balanced and numbered here), vertices on the surface.
// -2 for a missing input, -53 for a vertex the kernel cannot evaluate, -7.
int NLIBStrokeMeshQuadtree(const char *name, const NlibSurface *surface, QuadtreeNode *root, Mesh **out);
// The mesh of the tree within the trim loops (closed parameter traces; a point is inside when it
// lies inside an odd number of loops, so separate outer loops, holes and islands in holes all
// count). Leaves that no loop crosses are meshed whole when their centre is inside, else not at
// all; leaves that loops cross are cut along them and the pieces inside ear-clipped; the cut points
// on a side two leaves share are shared, so the mesh has no cracks. A loop that lies wholly inside
// one leaf without crossing its sides adds its area when it bounds material there and is passed
// over as a hole. -2 for a missing input, -9 for a missing list, -100 when the loops and a leaf do
// not meet consistently (loops that cross each other), -53, -7.
int NLIBStrokeMeshTrimmedQuadtree(const char *name, const NlibSurface *surface, TraceList trims, QuadtreeNode *root,
                                  Mesh **out);
