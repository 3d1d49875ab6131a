#pragma once
// Ramp entries of level passes: a zigzag ramp along the start tangent, a helix on a circle
// tangent to the pass start, or a ramp that climbs along the loop or an offset of it. Ramps are
// built from the pass start upward and stored running downward to end at the pass start. A
// ramp that does not fit the region (boundary and islands) is no failure: status 0 and a null
// ramp.

#include "core/array.h"
#include "core/bs.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

// n + 1 points of a counter-clockwise circle around the centre in its Z plane, from angle 0 to
// 2 pi, n = max(15, floor(3 pi / 2 * sqrt(radius / (tolerance / 2)))). *points is created (elements
// of Point3) or emptied.
int TAHOffsetCirclePoints(const Point3 *centre, double radius, double tolerance, ElemArray **points);
// Helix on a circle of the given radius tangent to the loop start, left side first. -2 for a null
// loop.
int TAHOffsetHelixRamp(TraceNest *region, double topZ, Trace *loop, double depth, double angle, double radius,
                       Trace **ramp);
// Zigzag ramp over one leg along the start tangent (or against it). -2 for a null loop.
int TAHOffsetLinearRamp(TraceNest *region, double topZ, Trace *loop, double depth, double legLength, double angle,
                        Trace **ramp);
// Ramp along the loop, or along its offset when the loop is shorter than the ramp. -2 for a null
// loop.
int TAHOffsetPathRamp(TraceNest *region, double topZ, double offsetDistance, Trace *loop, double length,
                      double angle, Trace **ramp);
// Puts a ramp (and a link when needed) in front of the first pass of every pass group of the
// region. Ramp kind 7 linear, 8 helix, other values along the loop. 0 for a null region.
int TAHOffsetAddRampEntries(double topZ, double offsetDistance, int rampKind, double legLength, double angle,
                            double depth, double helixRadius, TraceNest *region);
