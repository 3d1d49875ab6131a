#pragma once
// Intersections of the XY projections of segments, circles and circular arcs. Z only rides
// along. Every function returns 0 or the failure of an arc construction and reports what it
// found through a kind or count out-parameter.
// Line parameter s of P on A->B: P = A + s (B - A); t likewise on Q->R. Circle parameter: the
// polar angle about the centre as a fraction of a full turn in [0, 1). Arc parameter: the
// fraction of the angle within the arc's range, 1 minus it for a clockwise arc.

#include "core/bs.h"

struct Arc;

// kind -1 parallel, 0 crossing within both segments, 1 the lines cross outside a segment.
int cvXIntersectSegments2D(Point3 A, Point3 B, Point3 Q, Point3 R, double point[2], double *s, double *t, int *kind);

// kind -1 point segments apart, 0 crossing within both, 1 crossing outside a segment,
// 2 parallel without a shared stretch (P1 holds a shared end), 3 collinear overlap P1..P2.
int cvXIntersectLines(Point3 A, Point3 B, Point3 Q, Point3 R, Point3 *P1, double *s1, double *t1, Point3 *P2,
                      double *s2, double *t2, int *kind);

// count 0, 1 or 2; u is the circle (or arc) parameter.
int cvXIntersectLineCircle(Point3 A, Point3 B, Point3 centre, double radius, Point3 *P1, double *s1, double *u1,
                           Point3 *P2, double *s2, double *u2, int *count);
int cvXIntersectLineArc(Point3 A, Point3 B, Point3 centre, double radius, double startAngle, double endAngle,
                        int clockwise, Point3 *P1, double *s1, double *u1, Point3 *P2, double *s2, double *u2,
                        int *count);
// The arc from p1 through p2 to p3; -12 for collinear points.
int cvXIntersectLineArc3P(Point3 A, Point3 B, Point3 p1, Point3 p2, Point3 p3, Point3 *P1, double *s1, double *u1,
                          Point3 *P2, double *s2, double *u2, int *count);
// The full circle through p1, p2, p3; u measured from the direction of p1 in the arc's sense.
int cvXIntersectLineCircle3P(Point3 A, Point3 B, Point3 p1, Point3 p2, Point3 p3, Point3 *P1, double *s1, double *u1,
                             Point3 *P2, double *s2, double *u2, int *count);
// The full-turn parameter of p on the arc's circle, from the arc's first point in its direction
// of travel, in [0, 1): the u that cvXIntersectLineCircle3P gives for a hit at p.
int cvXFullTurnParam(const Arc *arc, const Point3 *p, double *u);

// count 0, 1, 2, or 3 when the circles coincide (arcs: lie on one circle and overlap, P1..P2
// the overlap's ends); u on the first, w on the second.
int cvXIntersectCircles(Point3 C1, double r1, Point3 C2, double r2, Point3 *P1, double *u1, double *w1, Point3 *P2,
                        double *u2, double *w2, int *count);
int cvXIntersectArcs(Point3 C1, double r1, double start1, double end1, int cw1, Point3 C2, double r2, double start2,
                     double end2, int cw2, Point3 *P1, double *u1, double *w1, Point3 *P2, double *u2, double *w2,
                     int *count);
int cvXIntersectCircles3P(Point3 p1, Point3 p2, Point3 p3, Point3 q1, Point3 q2, Point3 q3, Point3 *P1, double *u1,
                          double *w1, Point3 *P2, double *u2, double *w2, int *count);

// inside 1 when the angle lies in the counter-clockwise range start..end (within 1e-14).
int cvXAngleInArc(double startAngle, double endAngle, double angle, int *inside);
