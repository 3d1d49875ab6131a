#pragma once
// Curve sets: the program curves of one source with the NURBS curves they were stroked from, the
// kernel memory holding those, the box of all curves and a change stamp. Only the record, its
// lifecycle, adding a curve and the box exist so far.

#include <cstdint>

#include "core/bs.h"
#include "core/ring.h"
#include "trace/trace.h"

struct CurveSet {
  int32_t state;
  char name[256];
  int32_t kind;            // 7 curves of a 3DM file, else 0
  int32_t units;           // 0 inch, 1 millimetre
  TraceList traces;        // owned; null when none
  Ring *nurbsCurves;       // records hold a kernel-curve node; owned; null when none
  void *kernelContext;     // the NURBS kernel's memory; null until opened
  BBox box;                // box of all traces, arcs included
  int32_t stamp;
};

// A new set with the empty box and a new stamp; -7 (nothing stored).
int cvgeomCreate(int units, int kind, CurveSet **out);
// Frees the set with its traces; nulls the pointer. Nothing for null.
void cvgeomFree(CurveSet **set);
// Copies the box; -2 for a null set or output.
int cvgeomGetBox(const CurveSet *set, BBox *out);
// Appends the trace in a new node (the set takes it) and widens the box; -2 for a null set,
// 0 and no change for a null trace, -7 (the trace stays the caller's).
int cvgeomAddTrace(Trace *trace, CurveSet *set);
