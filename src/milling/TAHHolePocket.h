#pragma once
// Passes of round holes: a helix down from above, a spiral out to the hole wall, a full circle
// and straight joins. Each builder adds one pass node (its motion code: 118 helix, 119 spiral,
// 0 otherwise) to the first pass group of the record's first nest node, creating both when
// missing. -7 when memory runs out; nothing is added when the pass would be empty.

#include "core/geom.h"
#include "milling/taftrace.h"

enum : int32_t { HOLE_POCKET_HELIX = 118, HOLE_POCKET_SPIRAL = 119 };

// A helix of the radius around start (its height is where the helix begins) down to levelZ,
// starting at the start angle (degrees) and turning clockwise when reverse is 1. Pitch mode 0:
// the helix descends at the angle (degrees; none at or below 1e-14 rad); else by the pitch
// height per turn. *helixStart and *helixEnd (may be null) receive its ends.
int TAHHolePocketHelix(double tolerance, double levelZ, int reverse, double startAngle, const Point3 *start,
                       int pitchMode, double radius, double pitch, double angle, Point3 *helixStart,
                       Point3 *helixEnd, PassRecord *record);
// A spiral around the centre at levelZ from the start point out to half the clearing diameter,
// one stepover per turn (clockwise when reverse is 1); nothing when that radius is within the
// stepover. *end (may be null) receives the last point; it stays untouched without a spiral.
int TAHHolePocketSpiral(double tolerance, double levelZ, double stepover, int reverse, const Point3 *centre,
                        const Point3 *start, double clearingDiameter, Point3 *end, PassRecord *record);
// A full circle around the centre through the start point (clockwise when reverse is 1);
// nothing below a radius of 1e-6.
int TAHHolePocketCircle(int reverse, const Point3 *centre, const Point3 *start, PassRecord *record);
// A straight pass between two points (nothing when they meet).
int TAHHolePocketLine(const Point3 *from, const Point3 *to, int reverse, PassRecord *record);
