#pragma once
// Planes: construction, distance of a point, intersection with a line and with another plane.
// Geometric zero is 1e-14.

#include "core/bs.h"

// A plane as a normal and an offset. The constructors differ in the sign of d:
// plnFromPointNormal gives normal . x + d = 0, plnFrom3Points gives normal . x = d.
struct PlaneEquation {
  Point3 normal;
  double d;
};

// The line through p0 and p1 against the plane through planePoint with the given normal.
// found = 0 when abs((p1 - p0) . normal) <= 1e-14 (point and t are then left alone); otherwise the
// crossing p0 + t (p1 - p0) with t not clamped (0 at p0, 1 at p1) and found = 1. Returns 0.
int plnIntersectLine(const Point3 *p0, const Point3 *p1, const Point3 *planePoint, const Point3 *planeNormal,
                     Point3 *point, double *t, int *found);

// Unit normal unit(p1 - origin) x unit(p2 - origin) and d = normal . origin. -3 when a point
// coincides with the origin or the three points are collinear; in the last case the normal holds
// the unnormalised product and d is not set.
int plnFrom3Points(const Point3 *origin, const Point3 *p1, const Point3 *p2, PlaneEquation *plane);

// The normal as given (not normalised) and d = -(normal . point).
void plnFromPointNormal(const Point3 *point, const Point3 *normal, PlaneEquation *plane);

// abs((point - planePoint) . unitNormal); 0 when the point lies within 1e-14 of planePoint. Returns 0.
int plnPointDistance(const Point3 *planePoint, const Point3 *unitNormal, const Point3 *point, double *distance);

// The common line of two planes: its point nearest the world origin and its direction nA x nB
// (not normalised). found = 0 when the planes are parallel (|nA x nB|^2 <= 1e-14); point and
// direction are then left alone. Returns 0.
int plnIntersectPlanes(const Point3 *pointA, const Point3 *normalA, const Point3 *pointB, const Point3 *normalB,
                       Point3 *point, Point3 *direction, int *found);
