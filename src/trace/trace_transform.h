#pragma once
// Construction of simple traces and trace lists, shape operations (linearisation, orientation,
// corner cutting, removal of the closing point) and in-place transforms of traces and lists.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "trace/trace.h"

// Construction. Each new list is one zero-filled node (stamp 0) holding the new trace. The
// output is set to empty first and stays so on failure; `flag` (may be null) is set to 0.
int traceListCreatePoint(const Point3 *point, TraceList *out, int *flag);
int traceListCreateLine(const Point3 *a, const Point3 *b, TraceList *out, int *flag);
// The four corners in order and the first again.
int traceListCreateQuad(const Point3 *p0, const Point3 *p1, const Point3 *p2, const Point3 *p3, TraceList *out,
                        int *flag);
// Counter-clockwise XY outline of the box at its middle height.
int traceListCreateBoxOutline(const BBox *box, TraceList *out);
// Rectangle with quarter-arc corners; the radius is clamped to half the shorter side.
int traceListCreateRoundedQuad(const Point3 *p0, const Point3 *p1, const Point3 *p2, const Point3 *p3,
                               double radius, TraceList *out);
// The closed XY rectangle of a box given as six doubles (xmin, ymin, zmin, xmax, ymax, zmax):
// (xmin, ymin), (xmax, ymin), (xmax, ymax), (xmin, ymax) and the first again, every point at
// the middle height. -2 for a null box or a coordinate that is not finite.
int traceListCreateBoxRectangle(const double *box, TraceList *out);
// The closed rectangle through the four corners, each rounded by a tangent arc of the radius
// (limited to half the shorter of the first two sides); a radius below 1e-6 gives the plain
// rectangle. -2 for null corners, a corner that is not finite or a NaN radius.
int traceListCreateRoundedRectangle(const Point3 *corners, double radius, TraceList *out);
// One point per Point3 element; z (may be null) replaces every point's z; `close` appends the
// first point again when the ends lie more than 1e-14 apart in XY.
int traceListCreateFromArray(int close, const double *z, const ElemArray *points, TraceList *out, int *flag);

// Shape operations.
// A copy with every arc and circle replaced by chords within `tolerance`. -9 for null.
int traceLinearize(double tolerance, const Trace *trace, Trace **out);
// 1 counter-clockwise, -1 clockwise, 0 when the signed double area is below 1e-12. -2 null.
int traceGetOrientation(const Trace *trace, int *orientation);
// Cuts every corner at the midpoints of its edges; fewer than four points give a plain copy.
int traceReduceCopy(const Trace *trace, Trace **out);
int traceReduce(Trace **trace);                            // traceReduceCopy twice, in place
// Takes off the last point when it meets the first in XY. -2 for null.
int traceRemoveClosingPoint(Trace *trace);

// Transforms of one trace; a null trace does nothing.
void traceTranslate(Trace *trace, const Point3 *vector);
void traceRotate(Trace *trace, const Point3 *centre, const Point3 *unitAxis, double angle);
// type 0 mirrors z about point.z, 1 y, 2 x; other types do nothing.
void traceMirror(Trace *trace, int type, const Point3 *point);
void traceScale(Trace *trace, double factor);
void traceScaleXYZ(Trace *trace, double fx, double fy, double fz);
// direction != 0: frame coordinates to world; 0: world to frame coordinates.
void traceTransform(int direction, const PlaneFrame *frame, Trace *trace);
// World to the frame of origin and the X and Y directions; unchanged when they give no frame.
void traceTransformToFrame(Trace *trace, const Point3 *origin, const Point3 *xDirection, const Point3 *yDirection);

// List forms; an empty list does nothing. All but traceListTransform give the head node a new
// stamp.
void traceListTransform(int direction, const PlaneFrame *frame, TraceList list);
void traceListTranslate(TraceList list, const Point3 *vector);
void traceListRotate(TraceList list, const Point3 *centre, const Point3 *unitAxis, double angle);
void traceListMirror(TraceList list, int type, const Point3 *point);
void traceListScale(TraceList list, double factor);
void traceListTransformToFrame(TraceList list, const Point3 *origin, const Point3 *xDirection,
                               const Point3 *yDirection);
int traceListReverse(TraceList list);                      // -2 for an empty list; no new stamp
