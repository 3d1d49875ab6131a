#pragma once
// Engraving passes along the medial axis of regions, and the small triangle helpers that
// meshes, triangle tests and trace measures share.

#include "core/bs.h"

// Twice the XY area of the triangle a, b, c: |u.x v.y - u.y v.x| with u = b - a, v = c - a.
// 0 when a point is null.
double TraceUncutCrossLength2D(const Point3 *a, const Point3 *b, const Point3 *c);

// Unit normal (b - a) x (c - a) of the triangle a, b, c. Both edges are first scaled by
// 1 / |b - a| (when that length exceeds 1e-14) so that the test below does not depend on
// the triangle's size along its first edge. Returns 1 with the unit normal; 0 when the cross
// product is not longer than 1e-14 (the unnormalised product is stored) or a pointer is null
// (nothing stored).
int TraceUncutTriangleNormal(const Point3 *a, const Point3 *b, const Point3 *c, Point3 *out);
