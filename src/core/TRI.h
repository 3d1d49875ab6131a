#pragma once
// Tests of points and planes against single triangles, and the global change counter.
//
// Change counter: every record that can go out of date carries the stamp of its last change;
// a record whose stamp is below another's is older. Valid stamps lie in 0 .. 2^30: part-file
// readers refuse anything else as damaged, and the counter never hands out more than 2^30.
// Once it reaches 2^30 it stays there and every further stamp is 2^30 (it never wraps to small
// or negative values, which would make new records look older than old ones).

#include "core/bs.h"

// The next stamp to hand out; 0 when the program starts. Change it only through the functions
// below.
extern int g_changeCounter;

// Flag 1 when the point lies strictly inside the triangle a, b, c in XY (corners[0..2]); points on
// a side or within a tiny margin of it, and triangles of area 1e-14 or less give 0. Returns 0.
int TRIPointInTriangleXY(const Point3 *point, const Point3 *corners, int *flag);

// The point of the plane vertically above or below the XY position of `point`: (x, y, z) with z
// snapped to 0 when within 1e-6 of it, found = 1. A plane whose normal has abs(z) < 1e-6 gives
// found = 0 and z = -DBL_MAX. Returns 0.
int TRIVerticalLinePlane(const Point3 *point, const Point3 *planePoint, const Point3 *planeNormal, Point3 *out,
                         int *found);

// The point of the triangle (corners[0..2], unit normal) nearest to `point` and its distance.
// Returns 0, or -3 when the normal is null.
int TRIClosestPoint(const Point3 *corners, const Point3 *unitNormal, const Point3 *point, double *distance,
                    Point3 *out);

// Returns the counter and advances it; the first stamp after start is 0. At 2^30 it stays.
int TRINextStamp();

// Sets the counter to n, so the next stamp is n (after opening a part of our own format, with its
// latest stamp); it may lower the counter. -2 for n outside 0 .. 2^30, counter unchanged.
int TRISetStampCounter(int n);

// Raises the counter to n when it is below n; returns the counter after the call. -2 for n outside
// 0 .. 2^30 (a damaged file), counter unchanged. Part-file readers call it with every stamp read.
int TRIRaiseStampCounter(int n);

// Tests against the triangles of a mesh (see core/mesh.h).
struct MeshEdge;
struct MeshTriangle;

// Area test in XY of a point against a live mesh triangle: flag 1 when the point lies inside or on
// the boundary. When the running area sum over the sides e0, e1, e2 stays at or below 1e-14 after
// a side, the point lies on that side's line: that side is written to `side` (may be null) and the
// flag is 1. Otherwise `side` is not written. Returns the failure of meshGetTriangleVertices
// (-9 for null; -2 for a triangle without three distinct vertices), else 0.
int TRIPointInTriangle(const Point3 *point, const MeshTriangle *tri, MeshEdge **side, int *flag);

// 1 when the plane through planePoint with planeNormal cuts or touches the triangle, else 0 (also
// for a null triangle, one whose corners cannot be found, or one parallel to the plane).
int TRIIsTriangleCut(const MeshTriangle *tri, const Point3 *planePoint, const Point3 *planeNormal);

// Up to two distinct points where the triangle's sides (in the order e0, e1, e2) cross the plane,
// with the sides they lie on; count 0, 1 or 2. A triangle parallel to the plane gives count 0.
// -9 for a null triangle; failures of meshGetTriangleCorners pass up.
int TRIIntersectTrianglePlane(const MeshTriangle *tri, const Point3 *planePoint, const Point3 *planeNormal,
                              Point3 *point1, MeshEdge **side1, Point3 *point2, MeshEdge **side2, int *count);

// Both of the above at once: cut = TRIIsTriangleCut, and for a cut triangle the crossings of
// TRIIntersectTrianglePlane (count 0 for one not cut). Returns 0.
int TRICutTrianglePlane(const MeshTriangle *tri, const Point3 *planePoint, const Point3 *planeNormal, int *cut,
                        Point3 *point1, MeshEdge **side1, Point3 *point2, MeshEdge **side2, int *count);
