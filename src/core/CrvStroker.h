#pragma once
// Stroking of parametric curves: a sorted list of parameters whose chords stay within a
// tolerance of the curve. The curve is opaque; the caller hands in a point evaluator and a
// function that gives the first split of the parameter range.

#include <cstdint>

#include "core/bs.h"

// Point of the curve at t; non-zero is a failure.
typedef int (*StrokeEvalFn)(void *curve, double t, Point3 *out);
// A new heap array (malloc) of the first parameters of [t0, t1], holding t0 as its smallest and
// t1 as its largest value, and their number; non-zero is a failure.
typedef int (*StrokeInitFn)(void *curve, double t0, double t1, double **params, int *count);

// Argument record of CrvStrokerStrokeCurve, passed by value.
struct StrokeRequest {
  void *curve;              // handed unchanged to both functions
  double tolerance;         // largest curve-to-chord distance; 0: the machining tolerance (entry 7)
  double t0;                // first parameter
  double t1;                // last parameter; t0 <= t1
  double **params;          // out: sorted parameters (malloc, the caller's to free); an array it
                            // points to on entry is freed first
  int *count;               // out: number of parameters
  StrokeEvalFn evaluate;
  StrokeInitFn initialParams;
};

// Elliptical arc for CrvStrokerEllipsePoint.
struct EllipseArc {
  Point3 centre;
  Point3 normal;            // unit normal of the plane (frame Z)
  Point3 majorAxis;         // unit direction of the major axis (frame X), perpendicular to normal
  double startAngle;        // radians
  double endAngle;          // radians
  double minorRadius;       // semi-axis along Y = Z x X
  double majorRadius;       // semi-axis along X
  double reserved;          // set by the builders, not read here
  int32_t tag;              // set by the builders (-1), not read here
};

// Strokes request.curve over [t0, t1]. Pieces are halved until each is flat: its chord is
// shorter than the tolerance, or the curve at its quarter points stays within the tolerance of
// the chord. Halving stops 24 levels below each initial piece (a 2^-24 share of it), so curves
// with cusps or jumps still end. On success *params holds the sorted distinct parameters (null
// and count 0 when t0 = t1). Failures leave *params null and *count 0:
// -9 a null curve, function or out-pointer; -33 a negative or not-a-number tolerance (or a
// non-positive table entry); -2 t0 > t1 or a bound that is not finite, or initial parameters that
// are not finite or do not run from t0 to t1; -7 out of memory; a failure of either function or
// of the tolerance lookup is returned unchanged.
int CrvStrokerStrokeCurve(StrokeRequest request);

// StrokeEvalFn of an EllipseArc (passed as curve): centre + cos(angle) majorRadius X +
// sin(angle) minorRadius Y in the frame of majorAxis and normal. -9 for a null argument; -3 when
// the axes are null or not perpendicular. Stroke from startAngle to endAngle.
int CrvStrokerEllipsePoint(void *ellipse, double angle, Point3 *out);

// StrokeInitFn giving {t0, t1} and count 2; -7 and count 0 without memory, -9 for null outputs.
int CrvStrokerInitialParams(void *curve, double t0, double t1, double **params, int *count);
