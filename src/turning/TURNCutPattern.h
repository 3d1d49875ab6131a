#pragma once
// Roughing passes of turning regions: linear cuts through the milling cut-pattern generator,
// offset cuts through the facing-pass generator, and the joining of consecutive passes where the
// tool can go straight from one to the next outside the cut boundary.
//
// A region node is a TraceNest whose trace is the region loop; the generators give it a list of
// TraceGroup records, each holding a TraceList of passes. The step (depth of cut) is depthPerCut
// with depthPerCutMode 1, else the region's extent (box height for the outer and inner diameter,
// box length for the face) divided by numberOfPasses.

#include "trace/trace.h"
#include "trace/tracenest.h"

struct TurnCutParams;
struct TurnTool;

// The linear cut pattern of one node: the code is mapped with the flag (code 0: 0 or 1 with the
// flag set; code 1: 2 or 3) and handed with every other argument to the cut-pattern generator.
// 0 for a null node; the generator's status.
int TURNCutPatternBuild(int oneWay, int code, int unused3, int unused4, int option, int flag, double angle,
                        double step, double further, int unused10, int unused11, TraceNest *node);

// The step of a region for the cut parameters; -703 for a step that is not above 0, -9 for null.
int TraceTurningGetRoughStep(const TurnCutParams *cut, const Trace *region, double *step);

// Linear roughing passes of the region node by the approach type and cut direction. `part` is not
// read. 0 for a null node.
int TraceTurningRoughPassesLinear(const TurnCutParams *cut, const Trace *part, TraceNest *node);
// Offset roughing passes of the region node. `part` is not read. 0 for a null node.
int TraceTurningRoughPassesOffset(double tolerance, const Trace *part, const TurnCutParams *cut, TraceNest *node);
// The same for the tool: where the stock ends between two levels the levels between them are close
// enough that the nose (radius below one depth of cut) never takes more than a depth of cut; the
// plain form assumes a nose of at most half a depth. A null tool is the plain form.
int TraceTurningRoughPassesOffsetForTool(double tolerance, const Trace *part, const TurnCutParams *cut,
                                         const TurnTool *tool, TraceNest *node);

// 1 when the next pass may follow the previous one in one pass: its start lies within `gap` in XY
// of the previous end, the line between them does not cross the boundary and the start lies
// outside the boundary; else 0 (also for a null pass or boundary).
int TraceTurningJoinPasses(const Trace *boundary, double gap, const Trace *previous, const Trace *next);
// Joins the passes within each group (never across groups: each group is one level or pass set).
// -9 for a null address.
int TraceTurningExtendPasses(const Trace *boundary, double gap, BsList *groups);
// The same, and a join whose straight move sinks towards the part (against the approach
// direction) deeper than TraceTurningSinkLimit is refused: the passes are linked instead. A null
// tool gives the plain rule. -9 for a null address.
int TraceTurningExtendPassesForInsert(const TurnTool *tool, int approachType, double depth, const Trace *boundary,
                                      double gap, BsList *groups);

// The unit directions from the nose along the two edges of a general insert (diamond, triangle,
// trigon, square, rectangle, parallelogram) as it is placed in the turning plane for the approach
// type: 1; 0 for other inserts or null arguments.
int TraceTurningInsertEdges(const TurnTool *tool, int approachType, Point3 *first, Point3 *second);
// How deep a straight move at cutting feed may sink towards the part into a flat floor so that
// neither edge takes more than `depth` of material: depth x the sine of the flatter edge's angle
// to the floor; `depth` itself for an insert without edges; 0 for a depth not above 0.
double TraceTurningSinkLimit(const TurnTool *tool, int approachType, double depth);
// Whether the insert takes a cut of `depth` along the floor in both directions (along the axis
// for approach types 0 and 1, along the radius for type 2), as zig-zag passes need: in each
// direction the edge that leads (the one lying ahead of the nose, flattest to the floor) must
// stand at least 30 degrees off the floor (a flatter one rubs, and turning round onto the next
// level plunges it) and rise one depth above the nose's lowest point within the insert's side,
// or the holder behind it meets the material. A one-handed insert (an 80-degree diamond on a
// 95-degree holder: its trailing edge lies 5 degrees off the floor) cuts one way only. 1 for an
// insert without edges.
int TraceTurningCutsBothWays(const TurnTool *tool, int approachType, double depth);
// Cuts the passes (code 101) of every group where a straight segment sinks towards the part
// deeper than TraceTurningSinkLimit and steeper than the insert's flatter edge (a step down at the
// end of a zig-zag level, say): the segment is left out and the rest becomes the next pass, so
// that the output links the two instead of feeding an edge into the floor. Arcs are kept. Nothing
// changes for an insert without edges. -7.
int TraceTurningSplitSinkingPasses(const TurnTool *tool, int approachType, double depth, BsList groups);
