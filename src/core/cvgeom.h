#pragma once
// Curve sets: the program curves of one source with the NURBS curves they were stroked from, the
// kernel memory holding those, the box of all curves and a change stamp.
//
// All functions return a status (0, -2 invalid argument, -7 out of memory, or a callee's status
// passed up unchanged) unless they say otherwise. Every function that changes the traces leaves
// `box` covering all of them.

#include <cstdint>

#include "core/bs.h"
#include "core/ring.h"
#include "core/stack.h"
#include "trace/trace.h"

struct CurveSet {
  int32_t state;           // the owner's; not used here
  char name[256];          // the owner's; not used here
  int32_t kind;            // 7 curves of a 3DM file, else 0 (also for copies)
  int32_t units;           // 0 inch, 1 millimetre
  TraceList traces;        // owned; null when none
  Ring *nurbsCurves;       // records hold NurbsCurveNode *; owned; null when none
  stacks *kernelContext;   // the NURBS kernel's memory; null until opened; owned
  BBox box;                // box of all traces, arcs included
  int32_t stamp;           // change stamp
};

// A new set with the units and kind, the empty box and a fresh stamp. -2 for a null address;
// -7 (nothing stored).
int cvgeomCreate(int units, int kind, CurveSet **out);
// Frees the traces, the kernel-curve trees (with the traces their nodes hold) and their ring, the
// kernel context with all kernel geometry made in it, and the set; nulls the pointer. Nothing for a null pointer or a pointer to null.
void cvgeomFree(CurveSet **set);
// Opens a kernel memory context for the set; 0 and nothing new when it has one. -2 for null.
int cvgeomCreateNurbsContext(CurveSet *set);
// Number of traces; 0 for a null set or no traces.
int cvgeomCountTraces(const CurveSet *set);
// The set takes the list as its traces and recomputes the box; the stamp stays. A null list
// changes nothing. A different list the set held before is freed. -2 for null.
int cvgeomSetTraces(CurveSet *set, TraceList list);
// box = union of the traces' boxes (the empty box when there are none); nothing for null.
void cvgeomUpdateBox(CurveSet *set);
// Copies the box; -2 for a null set or output.
int cvgeomGetBox(const CurveSet *set, BBox *out);
// Widens the box by the trace's, then appends the trace (the set owns it from then on) in a new
// node with a fresh stamp; the set's stamp stays. -2 for a null set; 0 and no change for a null
// trace; on a failure (-7) the trace stays the caller's.
int cvgeomAddTrace(Trace *trace, CurveSet *set);
// Strokes every kernel curve of the set at the chordal tolerance into traces of the set.
// -2 for a null set.
int cvgeomStrokeNurbsCurves(double tolerance, CurveSet *set);

// Moves or copies the traces of `list` (which may be the set's own traces). count 0: moves them
// in place (cvgeomTranslateTraces); count > 0: adds count copies, the k-th shifted by k times the
// offset. -2 for a null set, list or offset, or a negative count. A failing copy or add ends the
// run with its status; the copies added before stay.
int cvgeomTranslate(int count, CurveSet *set, const Point3 *offset, TraceList list);
// Moves `list` in place, recomputes the box, fresh stamp; nothing when the set has no traces or
// an argument is null.
void cvgeomTranslateTraces(CurveSet *set, const Point3 *offset, TraceList list);
// As cvgeomTranslate, rotating by the angle (radians) about the line through the centre (null:
// the origin) along the unit axis; the k-th copy is turned by k times the angle. -2 also for a
// null axis.
int cvgeomRotate(int count, CurveSet *set, const Point3 *centre, const Point3 *axis, double angle, TraceList list);
// Rotates `list` in place, recomputes the box, fresh stamp; nothing when the set has no traces,
// the list or the axis is null.
void cvgeomRotateTraces(CurveSet *set, const Point3 *centre, const Point3 *axis, double angle, TraceList list);
// cvgeomMirrorTraces on the set's own traces; 0 when the set has none. -2 for a null set.
int cvgeomMirror(int copy, CurveSet *set, int plane, const Point3 *point);
// Mirrors about the plane through the point: plane 0 mirrors z, 1 y, 2 x. copy 0: mirrors `list`
// in place; otherwise adds a mirrored copy of each of its traces. Then recomputes the box and
// gives the set a fresh stamp. 0 and nothing when the set has no traces or the list is null;
// -2 for a null set or point, or a plane outside 0 .. 2.
int cvgeomMirrorTraces(int copy, CurveSet *set, int plane, const Point3 *point, TraceList list);
// Scales the traces about the origin, recomputes the box, fresh stamp; nothing for a null set, a
// set without traces or a factor of 1 (within 1e-14).
void cvgeomScale(CurveSet *set, double factor);
// Maps every trace out of the frame (inverse != 0: frame coordinates to world) or into it (0),
// renews the first node's stamp, rebuilds the box and gives the set a fresh stamp (also when it
// has no traces). Nothing for a null set or frame.
void cvgeomTransform(int inverse, CurveSet *set, const PlaneFrame *frame);
// Rebuilds the traces as the loops and chains of their end-point graph (ends within 1e-6); the
// box and stamp stay. 0 for a null set or no traces.
int cvgeomBuildLoops(CurveSet *set);
