#pragma once
// Archimedean spirals and helices about the middle of a region: the spiral passes of the regions
// of a nest tree, and helix and spiral curves sized from a region. Every turn starts at angle 0
// (+X from the centre); its point count follows the chord tolerance at the turn's start radius.

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct SpiralParams {
  double tolerance;       // chord tolerance
  double z;               // height of the passes
  int inward;             // non-zero: from the outside in
  int counterClockwise;   // non-zero: the angle grows
  const int *turnCount;   // null: the turns follow from the pitch
  double pitch;           // radial distance between turns; replaced when a turn count is given
  BsList tree;            // nest tree of regions
};

// Centre (area centroid of the loop) and radius (largest XY distance of the loop's points from
// it). -9 for a null node or a node without a loop, -2 for a loop without points.
int tasGetMaxRadius(const TraceNest *node, Point3 *centre, double *radius);
// Turns and pitch of a spiral over the region: with a count, turns = max(count, 1) and
// pitch = radius / turns; without, turns = 1 + radius / pitch truncated. The radius becomes
// turns x pitch. -9 and -2 as tasGetMaxRadius; -2 also for a pitch that is not above 1e-14 or
// finite, or a turn count an int cannot hold.
int tasGetTurns(const TraceNest *node, const int *count, int *turns, double *radius, double *pitch, Point3 *centre);
// A helix of the radius about the centre rising `pitch` per turn from the centre's Z, counter-
// clockwise when direction is non-zero. The node must hold a loop (-9); it does not shape the
// curve. The ignored words are not read.
int tasCreateHelixTrace(double tolerance, int turns, double pitch, double radius, int ignored1, int ignored2,
                        const Point3 *centre, int ignored3, int ignored4, int ignored5, int direction,
                        const TraceNest *node, int ignored6, int ignored7, Trace **out);
// A flat spiral at z from startRadius inward by `pitch` per turn.
int tasCreateSpiralTrace(double tolerance, int turns, double startRadius, double pitch, const Point3 *centre,
                         double z, int ignored1, int direction, const TraceNest *node, int ignored2, int ignored3,
                         Trace **out);
// The spiral passes (motion code 102) of every region of the tree into its group list (freed
// first); regions inside islands follow their region. -2 for a null tree.
int tasSpiralPasses(SpiralParams params);
// The spiral turns of one region cut against its loop and the islands (`children`), the pieces
// in the material joined along a loop where the previous pass ended near the same loop; one
// group appended to *groups. -9 for a null node or a node without a loop.
int tasSpiralNode(double tolerance, int turns, double radius, double pitch, const Point3 *centre, double z,
                  int inward, int counterClockwise, TraceNest *node, BsList children, BsList *groups);
// The crossings of the trace with the node's loop, then with every island (array of
// TraceIntersection, emptied first). -2 for a null trace, node or array.
int tasIntersectRegion(Trace *trace, const TraceNest *node, BsList children, ElemArray *array);
