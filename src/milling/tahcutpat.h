#pragma once
// Cut patterns of region nest trees: walkers that visit every node of a nest tree (node = region,
// its children = islands) and build its passes. A node is processed first, then, for each child
// that has children of its own, the walk is applied to that child's children list; then the next
// node. An empty tree builds nothing; the first failing node stops the walk.

#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct MillTool;

// TraceOffsetPocketPasses for every region of the tree, arguments in its order with the tree in
// place of the region and its islands; regions inside islands get firstLevel 0 and no extra
// allowance.
int tahcutpatOffsetPassesTree(int firstLevel, double levelZ, double tolerance, double unused, double simplifyTol,
                              double allowance, const double *extra, const MillTool *tool, BsList tree,
                              double *used, TraceList *out);
// TracePocketingBuildPasses for every region into the node's sub-tree list. A stepover below
// 1e-6 (or not finite) builds nothing.
int tahcutpatPocketPassesTree(int reverse, int rest, double restDistance, int islandPasses, int orientType,
                              double stepover, double tolerance, const double *simplifyLimit,
                              const double *cornerRadius, BsList tree);
// TraceFacingBuildPasses for every region with {no tool, link e, order a, cleanup b, cleanup
// distance c, direction f, stepover, tolerance h, simplify p, rounding m, node, children, no
// uncut list}; d is not read. A stepover below 1e-6 (or not finite) builds nothing.
int tahcutpatFacePasses(int a, int b, int c, int d, int e, int f, double stepover, double h, const double *p,
                        const double *m, BsList tree);
// Parallel lines for every region: the node's groups are freed and replaced by those of
// vcutParallelPattern.
int tahcutpatCutPatternTree(int oneWay, int startCorner, int unused3, int unused4, int boundaryPasses,
                            int cutDirection, double angle, double stepover, double further, int unused10,
                            int unused11, BsList tree);
// tahcutpatCutPatternTree with the start corner and connection from the side (0 or 1) and the cut
// direction: side 0: direction 0 corner 0 one-way, 1 corner 1 one-way, 2 or more corner 1 zigzag;
// side 1: corners 2, 3, 3 likewise. Another side is the start corner as it is, with the caller's
// one-way flag.
int tahcutpatCutPattern(int oneWay, int side, int unused3, int unused4, int boundaryPasses, int cutDirection,
                        double angle, double stepover, double further, int unused10, int unused11, BsList tree);
// The same mapping for one node alone (another side becomes the start corner, one-way).
int tahcutpatCutPatternNode(int unused1, int unused2, int boundaryPasses, int side, int cutDirection, double angle,
                            double stepover, double further, int unused9, int unused10, TraceNest *node);

// Ramp entries of region passes. A ramp is built from the pass start upward and stored running
// downward so that it ends at the pass start. Angles in radians, heights absolute Z.

// One step of a ramp along a loop: the new point has the XY of `next` and the height of
// `previous` lifted along `lift` by slope times the XY distance; it is a copy of `next`'s record
// with the new position. The running 3D length grows by the step; a step that would pass
// maxLength is shortened to end exactly there. -3 (nothing appended) for a step not longer than
// 1e-6.
int tahcutpatRampStep(const TracePoint *previous, const TracePoint *next, double slope, const Point3 *lift,
                      double maxLength, double *running, TracePoint *out, Trace *ring);
// A ramp climbing from the loop point nearest the start at the angle for maxLength (3D), walked
// against the direction of a closed loop, back and forth along an open one, then turned round to
// end at the start. The ring is emptied first and stays empty when no ramp can be built. -2 for
// a null loop or ring.
int tahcutpatBuildRamp(const Point3 *start, const Trace *loop, double maxLength, double angle, Trace *ring);
// tahcutpatBuildRamp clipped at topZ: the top end is cut exactly at topZ, a ramp wholly above it
// is dropped. *out is set to null first; no ramp (status 0) when not enabled, for maxLength <= 0
// or angle <= 0.
int tahcutpatRampAlongLoop(double topZ, double startX, double startY, double startZ, const Trace *loop, int enabled,
                           double maxLength, double angle, Trace **out);
