#pragma once
// Ear-clipping triangulation of planar polygons.
//
// tessTriangulate splits a polygon given as points and vertex indexes; it works in the
// polygon's own plane frame and keeps a reusable work record. tessTriangulateTrace splits a
// closed planar trace. Both give triangles as triples of ints in an ElemArray.
//
// Corner classes: 2 convex, -1 reflex, 0 straight or undecided (traces also 1 straight). 2D
// differences, cross and dot products within 1e-14 of 0 count as 0.

#include <cstdint>

#include "core/array.h"
#include "core/ring.h"
#include "trace/trace.h"

struct TessVertex {
  double u;               // plane coordinates
  double v;
  int32_t index;          // index into the caller's point list
  int32_t cornerClass;    // 2 convex, -1 reflex, 0 straight or undecided
};

struct TessWork {
  char reversed;          // 1 when the polygon runs clockwise in its frame: corner tests negated
  int32_t count;          // vertices still on the ring
  int32_t removed;        // triangles appended for removed degenerate corners
  Ring *ring;             // TessVertex records of the remaining corners, in order
  ElemArray *indices;     // output: three vertex indexes per triangle
  TessVertex *buffer;     // scratch for building the ring (malloc), bufferCapacity records
  int32_t bufferCapacity;
};

// Triangulates the polygon points[indexes[0]], points[indexes[1]], ... (points hold Point3,
// indexes hold int) into (*work)->indices, creating the work record when *work is null. From the
// front: the ear triangles, the last clipped first; then one degenerate triangle per removed
// duplicate, collinear or straight corner (`removed` of them). -2 for null arguments, an empty
// point list, element sizes that do not match or an index out of range; -7 without memory; -1
// when no plane is found, every corner is straight or a lap clips no ear (self-intersecting or
// degenerate input; the triangles emitted so far stay).
int tessTriangulate(ElemArray *points, ElemArray *indexes, TessWork **work);
// Creates the work record when *work is null (-7 without memory, nothing stored), else empties
// its triangles and ring and zeroes reversed, removed and count. -2 for a null address.
int tessReset(TessWork **work);
// Frees the record with its buffer, ring and index array and nulls *work. Nothing for null.
void tessFreeWork(TessWork **work);

// Triangulates a closed planar trace (planar within 1e-6): *triangles becomes a new int array of
// triples of point positions in the given trace (0, 1, 2, ...). A trace of fewer than 3 points,
// or fewer than 3 after dropping zero-length segments, gives 0 and no array. -2 for a null trace
// or address or a trace not planar; the plane test's failure; -7 without memory; -1 when a lap
// clips no ear, with the array of what was emitted stored all the same.
int tessTriangulateTrace(Trace *trace, ElemArray **triangles);
// Ear clipping of a trace ring already in its plane frame (XY), counter-clockwise, whose points
// carry their position numbers in `value`: appends (Q, next of Q, previous of Q) for each clipped
// corner Q and removes Q from the ring; a closing point that repeats the first in XY is dropped.
// Each lap takes the first turning corner that is an ear, else the first straight one. A ring
// whose parts run along each other (holes joined by two-way cuts) is split correctly. 0 when at
// most 2 points remain or what remains has no area; -1 when a lap clips no ear; -2 for null
// arguments; a failing append passes up.
int tessClipTraceEars(Trace *ring, ElemArray *triangles);
