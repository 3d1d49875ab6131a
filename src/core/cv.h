#pragma once
// Primitives on straight segments: projections onto lines, closest points of segments,
// segment distance, the side of a point against a directed segment and segment boxes.
// Functions whose names end in 2D use X and Y only. Geometric zero is 1e-14.

#include "core/bs.h"

// Projection of q onto the line a->b. t = s / L with s the signed distance along the line and
// L its length (not clamped); a line shorter than 1e-14 gives the midpoint of a and b and t = 0.
// The 2D form keeps a's Z in the point. The distance may be null.
int cvProjectOnLine2D(const Point3 *q, const Point3 *a, const Point3 *b, Point3 *point, double *t, double *distance);
int cvProjectOnLine(const Point3 *q, const Point3 *a, const Point3 *b, Point3 *point, double *t, double *distance);

// Closest point of the segment a-b: the projection, replaced by b (t = 1) when t >= 1 + 1e-14
// and by a (t = 0) when t <= -1e-14. The distance may be null.
int cvClosestPointOnSegment2D(const Point3 *q, const Point3 *a, const Point3 *b, Point3 *point, double *t,
                              double *distance);
int cvClosestPointOnSegment(const Point3 *q, const Point3 *a, const Point3 *b, Point3 *point, double *t,
                            double *distance);

// Nearest points of the segments a0-a1 and b0-b1 in XY; crossing segments are at distance 0 at
// their crossing.
void cvSegmentDistance(const Point3 *a0, const Point3 *a1, const Point3 *b0, const Point3 *b1, double *distance,
                       double *paramA, Point3 *pointA, double *paramB, Point3 *pointB);

// Side of q against a->b in XY: +1 left, -1 right, 0 on the line or for null lengths.
int cvOrientation2D(const Point3 *a, const Point3 *b, const Point3 *q, int *side);
// The same with one tolerance for both XY lengths and the sine of the turn.
int cvOrientation2DTol(double tol, const Point3 *a, const Point3 *b, const Point3 *q, int *side);

int cvBoxOfSegment(const Point3 *p, const Point3 *q, BBox *box);
