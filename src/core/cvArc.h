#pragma once
// Circular arcs and circles: construction from three points, from a centre and two ends or from
// a diameter; evaluation, parameters and angles; closest points and distances; lengths, boxes
// and stroking into point chains. A trace arc is given by three points (start, a point on the
// arc, end); the functions with the suffix 3P take such triples. Angles are radians in the arc's
// plane from its X axis; a 3D arc is an Arc in the coordinates of a PlaneFrame (centre Z 0).

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"

// An arc or full circle. The angular range always runs counter-clockwise from startAngle to
// endAngle; endAngle may be below startAngle (the range passes angle 0) or, for circles, above
// 2 pi. A full circle has endAngle = startAngle + 2 pi.
struct Arc {
  Point3 centre;
  double unused[6];  // not read or written by the arc functions
  double startAngle;
  double endAngle;
  double radius;
  int32_t clockwise;  // 1: travelled clockwise, parameter 0 at endAngle
};

// Shared point array of the stroking functions (Point3 elements), created on first use and never
// freed; null when it could not be created. Its contents are valid until the next user refills it.
ElemArray *cvArcGetScratchPoints();

// Construction.
int cvArcFromCenterAndEnds2D(const Point3 *centre, const Point3 *start, const Point3 *end, double radius, int clockwise,
                             Arc *arc);
int cvArcFrom3Points2D(const Point3 *p0, const Point3 *p1, const Point3 *p2, Arc *arc);
int cvCircleFrom3Points2D(const Point3 *p0, const Point3 *p1, const Point3 *p2, Arc *arc);
int cvArcFrom3Points(const Point3 *p0, const Point3 *p1, const Point3 *p2, Arc *arc, PlaneFrame *frame);
int cvCircleFrom3Points(const Point3 *p0, const Point3 *p1, const Point3 *p2, Arc *arc, PlaneFrame *frame);
// The shorter arc from start to end about the centre (half circles give -12). On success the Z of
// the three given points is set to 0.
int cvArcFromCenterAndEnds(int clockwise, Point3 *centre, Point3 *start, Point3 *end, Arc *arc, PlaneFrame *frame);
int cvArcCircleFromDiameter(const Point3 *p1, const Point3 *p2, const PlaneFrame *frame, Arc *arc,
                            PlaneFrame *outFrame);
int cvArcIsClockwiseFromAbove(const Arc *arc, const PlaneFrame *frame, int *flag);

// Evaluation, parameters and angles. Parameters are not clamped.
int cvArcAngleToParam(double startAngle, double endAngle, double angle, double *param);
int cvArcAngleFraction(double startAngle, double endAngle, double angle, double *param);
int cvArcParamOfPoint(const Point3 *centre, double startAngle, double endAngle, int clockwise, const Point3 *point,
                      double *param);
int cvArcParamAt(const Point3 *centre, double startAngle, double endAngle, int clockwise, const Point3 *point,
                 double *param);
int cvArcEvaluate(const Point3 *centre, double radius, double startAngle, double endAngle, int clockwise, double t,
                  Point3 *point, Point3 *tangent, double *angle);
int cvArcPointAt(const Point3 *centre, double radius, double startAngle, double endAngle, int clockwise, double t,
                 Point3 *point);
int cvArcEvaluate3P(int isArc, const Point3 *p0, const Point3 *p1, const Point3 *p2, double t, Point3 *point,
                    Point3 *tangent);
int cvArcEvaluate3PNormal(int isArc, const Point3 *p0, const Point3 *p1, const Point3 *p2, double t, Point3 *point,
                          Point3 *tangent, Point3 *normal);

// Closest points and distances. A null distance is allowed where the name says "or null".
int cvArcProjectPoint(const Point3 *point, const Point3 *centre, double radius, double startAngle, double endAngle,
                      int clockwise, Point3 *out, double *param, double *distance);
// Writes X and Y of the output point only.
int cvArcClosestPoint(const Point3 *point, const Point3 *centre, double radius, double startAngle, double endAngle,
                      int clockwise, Point3 *out, double *param, double *distance);
int cvArcClosestPointRec(const Point3 *point, const Arc *arc, Point3 *out, double *param, double *distance);
int cvArcDistance3P(int isArc, const Point3 *point, const Point3 *p0, const Point3 *p1, const Point3 *p2, Point3 *out,
                    double *param, double *distance);
int cvArcClosestPoint3P(int isArc, const Point3 *point, const Point3 *p0, const Point3 *p1, const Point3 *p2,
                        Point3 *out, double *param, double *distance);
int cvArcProjectOnCircle3P(const Point3 *point, const Point3 *p0, const Point3 *p1, const Point3 *p2, double *distance,
                           Point3 *out);
int cvArcSegmentCircleClosest(const Point3 *s0, const Point3 *s1, const Point3 *c0, const Point3 *c1, const Point3 *c2,
                              double *distance, double *segmentParam, Point3 *segmentPoint, double *circleParam,
                              Point3 *circlePoint);
int cvArcIntersect3P(const Point3 *a0, const Point3 *a1, const Point3 *a2, const Point3 *b0, const Point3 *b1,
                     const Point3 *b2, double *distance, double *paramA, Point3 *pointA, double *paramB,
                     Point3 *pointB);
void cvArcClosestEndpoints(const Point3 *a0, const Point3 *a1, const Point3 *b0, const Point3 *b1, double *distance,
                           Point3 *pointA, Point3 *pointB);

// Lengths and boxes.
int cvArcLength(const Arc *arc, double *length);
int cvArcLength3P(int isArc, const Point3 *p0, const Point3 *p1, const Point3 *p2, double *length);
int cvArcBox3P(int isArc, const Point3 *p0, const Point3 *p1, const Point3 *p2, BBox *box);

// Stroking into Point3 arrays (cleared first). The chord count follows from the tolerance so
// that every chord stays within it: -33 for a tolerance that is not above 0, -2 for a negative
// radius or a count above 1,000,000.
int cvArcCircleToPoints(double tol, double radius, const Point3 *centre, ElemArray *points);
int cvArcCircleToPointsN(double tol, double radius, const Point3 *centre, int n, ElemArray *points);
int cvArcCircleToPoints3D(double tol, const Arc *arc, const PlaneFrame *frame, ElemArray *points);
int cvArcToPoints(double tol, const Point3 *centre, double radius, double startAngle, double sweep, ElemArray *points);
int cvArcToPoints3D(double tol, const Arc *arc, const PlaneFrame *frame, ElemArray *points);
int cvArc3PointsToPoints(double tol, const Point3 *p0, const Point3 *p1, const Point3 *p2, ElemArray *points);
int cvCircle3PointsToPoints(double tol, const Point3 *p0, const Point3 *p1, const Point3 *p2, ElemArray *points);
