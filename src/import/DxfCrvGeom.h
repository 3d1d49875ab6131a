#pragma once
// Stroking callbacks for the quadratic pieces of glyph outlines (CrvStrokerStrokeCurve).

#include "core/bs.h"

// A quadratic Bezier segment: start, control point, end.
struct QuadBezierSegment {
  Point3 p0, p1, p2;
};

// StrokeEvalFn of a QuadBezierSegment: (1 - t)^2 P0 + 2 t (1 - t) P1 + t^2 P2. ST_NULL_REF for a
// null argument; ST_BAD_ARGS when t lies outside [0, 1].
int DxfCrvGeomQuadBezierPoint(void *segment, double t, Point3 *out);

// StrokeInitFn: a new malloc'd array {t0, t1} and count 2. ST_NULL_REF for null outputs,
// ST_NO_MEMORY (count 0) without memory.
int DxfCrvGeomAllocInterval(void *segment, double t0, double t1, double **params, int *count);
