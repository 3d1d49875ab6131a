#pragma once
// Radial passes of regions: straight lines fanning out from the middle of each region, cut
// against its loop and islands and joined into passes through the crossing graph of vcut.

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

// For every region of the tree (a node, then the regions inside its islands): its pass groups
// are replaced by its radial passes. walkMode 0 links the pieces along the loops, else each
// piece is its own group; direction 0 runs the lines inward; order 1 takes them in reverse
// angular order. The angular step is *angularStep, or *linearStep over the region's radius.
int tarRadialPasses(double outerZ, int walkMode, int direction, int order, const double *angularStep,
                    const double *linearStep, BsList tree);
// Centre (area centroid of the node's loop), radius (largest XY distance of its points from the
// centre) and angular step. -9 for a null node or one without a loop, -2 for a loop without
// points or no step to go by.
int tarCentreAndRadius(const double *angularStep, const double *linearStep, const TraceNest *node, Point3 *centre,
                       double *step, double *radius);
// The radial passes of one region into *groups. -9 for a null node or one without a loop.
int tarRadialNode(double outerZ, int walkMode, int direction, int order, double step, const Point3 *centre,
                  double radius, TraceNest *node, BsList children, BsList *groups);
// n = 1 + floor(2 pi / step) lines at angles i 2 pi / n, each between the centre and a point
// radius + 1 from it at outerZ; inward ones run from that point to the centre. Appended to *out.
// -2 for a step that is not positive or would give more than 1e6 lines.
int tarRadialLines(double outerZ, int inward, const Point3 *centre, double radius, double step, TraceList *out);
// 1 when the centre lies inside the node's loop and in none of its islands.
int tarCentreInMaterial(const Point3 *centre, const TraceNest *node, BsList children, int *inside);
// A one-point trace at the centre.
int tarCentreTrace(const Point3 *centre, Trace **out);
// A crossing at the centre end of every line (at the end of an inward line's list, at the head of
// an outward one's), numbered in order along its line; on the centre trace at parameter i / n
// for the i-th line. -9 for missing lines or centre trace.
int tarAddCentreCrossings(TraceList lineTraces, ElemArray *lines, Trace *centreTrace, int inward);
// Links the centre crossings in line order into one circular loop, recorded in the loop array.
int tarLinkCentreCrossings(ElemArray *lines, int inward, ElemArray *loops);
