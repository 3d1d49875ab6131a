#pragma once
// Steps of the IGES and STEP import that follow the reading of a file.

#include "core/ring.h"
#include "core/stack.h"
#include "trace/trace.h"

struct CurveSet;
struct NkCurve;
struct GeomSet;
struct NkSurface;
struct NlibSurface;
struct NurbsSurface;

// Strokes every kernel curve of the set (NLIBStroke.h; closed when the curve's ends meet; a node
// without a curve of its own gives its pieces joined end to end) at the chordal tolerance (0: the
// machining tolerance) and adds one trace per node, inside the busy state with the progress bar
// "Faceting Curves" stepped once per node. 0 (also for a set without kernel curves, which touches
// nothing); -9 for a null set; -20 when the user aborts (traces added so far stay); otherwise the
// first failing status of a stroke.
int HWInterfaceFacetCurves(double tolerance, CurveSet *set);

// ---- Rebuilding trimmed surfaces -------------------------------------------------------------
//
// Trim loops read from a file come as kernel curves in the surface's parameter plane or in model
// space, often open at their joints. A rebuild turns them into clean closed parameter loops and
// replaces the surface by one NurbsSurface per outer loop carrying that loop and its holes as
// polyline trim curves (NlibInterfaceBuildTrimmedPieces), which faceting meshes with the trimmed
// quadtree.

// Rebuilds every surface of the set with trimsResolved 0 and trim loops, each in turn: its pieces
// take its place at the end of the surface ring and it is freed. A surface that cannot be rebuilt
// stays in the set as it was (faceting's fallbacks still mesh it) and a log line says so. Surfaces
// with trimsResolved 1, without trim loops or listed among a body's faces are kept as they are.
// The order of the surfaces is kept. `tolerance` is the chordal tolerance, `fileTolerance` the
// file's own closing tolerance. -9 for a null set or a set without kernel context; otherwise 0.
int HWInterfaceRebuildTrimmedSurfaces(double tolerance, double fileTolerance, GeomSet *set);
// The pieces of one surface in a new Ring of NurbsSurface pointers in *out (the surface itself is
// not changed; the first piece shares its kernel surface, further pieces hold copies made in the
// context; each piece has the surface's material). The loops' traces are split at their own and
// each other's crossings and chained; open ones are joined and closed with a gap that starts at the
// file tolerance (at least 1e-7) and grows tenfold up to the parameter diagonal; then degenerate
// traces and zero-length segments are dropped, the traces simplified (HWInterfaceSimplifyTest) and
// loops of no area (open ones too) dropped. -9 for a missing surface, -2 for a null output or
// context or a tolerance that is not a positive number, -1 when no loop is left; a callee's
// status. Nothing stored on failure.
int HWInterfaceRebuildTrimmedSurface(double tolerance, double fileTolerance, stacks *context,
                                     NurbsSurface *surface, Ring **out);
// One parameter trace per trim segment of the loops (a Ring of TrimLoop pointers), in order, in a
// new list in *out (null when none): a parameter-space curve node stroked on the surface and
// clamped into its range (each piece of a composite node its own trace), a model-space curve
// projected through the surface's quadtree, built at the tolerance on the first such segment.
// -9 for a missing surface, -2 for a null output; a stroke's or projection's status (nothing
// stored).
int HWInterfaceTrimSegmentsToTraces(double tolerance, stacks *context, double parameterTolerance, Ring *trimLoops,
                                    const NlibSurface *surface, TraceList *out);

// Context of HWInterfaceSimplifyTest.
struct HWInterfaceSimplifyContext {
  const NkSurface *surface;
  double halfTolerance;   // half the chordal tolerance
};
// Veto of the simplification of parameter traces (TraceSimplifyTest): evaluated on the surface
// (clamped into the range on failure), a point stays (0) when its chord's ends lie at least half
// the tolerance apart and it lies farther than that from the line through them; otherwise it may
// go (1). A point whose surface point cannot be found stays.
int HWInterfaceSimplifyTest(void *context, const TracePoint *point, const TracePoint *chordStart,
                            const TracePoint *chordEnd);

// ---- Attribute records of translated objects ------------------------------------------------

struct PtrArray;

// What the translator reports of one object's attributes.
struct HWInterfaceKitAttributes {
  int32_t hasColour;       // 1 when the object has a colour attribute
  int32_t colour[3];       // red, green, blue from 0 to 100
  const int32_t *levels;   // level values; the first one counts; null or none: level 0
  int32_t levelCount;
  const char *name;        // null without a name attribute
};

// Appends `pieces` equal ImportedObjectAttributes records (one per object added to a set; a
// composite curve that became several curves gives one per piece) built from the kit's attributes
// (null: none): colour (c x 255) / 100, layer index the first level (0 without one), the name; an
// object without a name is named "Region" and *regionCounter, which then rises by one (points and
// curves), or gets an empty name when regionCounter is null (surfaces). Layer name empty, colour by
// layer 0. Nothing for a null array (0). 0; -2 for a negative piece count; -7 without memory
// (records appended so far stay with the array).
int HWInterfaceAppendAttributes(const HWInterfaceKitAttributes *kit, int pieces, int *regionCounter,
                                PtrArray *attributes);

// A new degree-1 curve in the context tracing the surface's parameter rectangle: (umin, vmin),
// (umax, vmin), (umax, vmax), (umin, vmax), (umin, vmin), z 0, weights 1, knots 0, 0, 0.25, 0.5,
// 0.75, 1, 1 - the trim loop of a trimmed surface read without loops. 0; -2 for a null argument;
// -7 without memory; the kernel's status (nothing stored).
int HWInterfaceMakeRectangleCurve(const NkSurface *surface, stacks *context, NkCurve **out);

// ---- Conversion of the translator's objects (platform/translator/translator.h) ---------------
//
// Every object added to a set gets one attribute record (HWInterfaceAppendAttributes) in the
// order of addition; a composite curve that becomes several kernel curves gets one per piece.
// Kernel objects are made in the set's own context; the set's NURBS-curve or surface ring is made
// when missing. Kit codes are the translator's (HW_OK success).

#include "platform/translator/translator.h"

// Points as one-point traces of the set, then curves as NurbsCurveNodes of its NURBS ring: lines,
// circles, conics and reparameterised curves one node each, NURBS and composite curves one node
// per kernel curve; other types, and curves the kit cannot make, are skipped without a record.
// Unnamed points and curves are named "Region<n>", n counting from 0 in each call. 0 for a null
// set (nothing done); -7; a callee's status.
int HWInterfaceConvertPointsAndCurves(double tolerance, const HwPointVector &points, const HwCurveVector &curves,
                                      CurveSet *set, PtrArray *attributes);
// One NurbsSurface per surface (trimsResolved 1, default material in the attribute colour). The
// first kit code other than HW_OK ends the loop and is returned; -9 for a null set; -7.
int HWInterfaceConvertSurfaces(double tolerance, const HwSurfaceVector &surfaces, GeomSet *set,
                               PtrArray *attributes);
// One NurbsSurface per trimmed surface (trimsResolved 0): its basis made at the file tolerance, its
// loops' parameter-space curves (else their model-space curves) as trim segments, the parameter
// rectangle (HWInterfaceMakeRectangleCurve) when it has no loops; trim parameters corrected
// (HWInterfaceCorrectTrimParameters) when the basis asks for it. A basis the kit gives
// HW_NO_NURBS_FORM is skipped; any other kit code ends the loop and is returned; -18 for a
// surface whose loops have neither kind of curve; HW_FAILURE for a loop the kit cannot make;
// -9 for a null set; -7. Nothing of a failed surface stays in the set.
int HWInterfaceConvertTrimmedSurfaces(double tolerance, double fileTolerance, const HwTrimmedSurfaceVector &surfaces,
                                      GeomSet *set, PtrArray *attributes);
// Gives trimmed surfaces that have model-space loops and no parameter-space ones parameter-space
// loops projected by the kit, in place and in order; a surface the kit cannot project stays as it
// was. Always 0.
int HWInterfaceRepairTrimLoops(stacks *context, double fileTolerance, HwTrimmedSurfaceVector *surfaces);
// Moves the poles of every parameter-space trim segment of the surface into the NURBS
// parameterisation of the kit surface. When the kit fails on a pole, trimming is given up: the
// loops and their curves are freed, trimLoops nulled and trimsResolved set to 1. 0; -9 for a
// missing surface; -7.
int HWInterfaceCorrectTrimParameters(const HwNlibSurface *kitSurface, stacks *context, NurbsSurface *surface);
