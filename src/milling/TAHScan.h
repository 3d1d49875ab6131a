#pragma once
// Level scans: splitting loops by side, the level sections of the part and their clean-up.

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "milling/SBuff.h"
#include "milling/proj.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

// The corner search found no usable corner: "No valid solution could be found!"
enum : int { TAHSCAN_ST_NO_SOLUTION = -6 };
// The machining region lies outside the stock: "Error creating toolpath!  Please check settings
// and input parameters."
enum : int { TAHSCAN_ST_REGION_OUTSIDE = -34 };

// Splits a loop into runs by the origin of its points (kind 1: flag bit 0x01 set, the part side;
// kind 2: clear, the stock side), each run a new trace in a new node appended to *out whose
// motionType word holds the kind. A last run of the first run's kind is merged into the first.
// No runs when the loop holds points flagged exactly 1 but none flagged exactly 2 and no piece
// start (*hasKind1 = 1), or none flagged exactly 1 and no piece start (*hasKind2 tells whether
// one is flagged exactly 2). -2 for null arguments, -7 without memory.
int TAHScanSplitByKind(const Trace *trace, TraceList *out, int *hasKind1, int *hasKind2);

// ---------------------------------------------------------------------------------------------
// Level sections: the outlines that the tool tip traces at given heights, sampled over a grid of
// tool positions (scan-line buffer), traced, chained and cleaned; and the clean-up tools of the
// level pass builders (material side, sharp corners, self-intersections).


// Handed to both call-backs of the buffer fill. mode goes into the flags of every boundary point
// (1 the current tool's sections, 2 the previous tool's); levels is a ring of PassRecords sorted
// from the top down whose loop lists receive the sections.
struct LevelScanData {
  int32_t mode;
  BsList levels;
};

// Appends the sections of every level of the ring to the level's loops. The grid step is the
// smaller of step and the ball cut width at the mean tolerance t times factor, at least 100 steps
// along the longer side of the box and never below t; the box is scanned in tiles of at most 1000
// steps a side. -9 without projection object or buffer; -2 for a step that is not positive and
// finite, a box that is null or not finite, or no data; -20 on abort; the statuses of the
// buffer, tracing and chaining unchanged (sections already appended stay).
int TAHScanLevelSections(double step, double factor, const BBox *box, Proj *projection, SBuff *buffer,
                         LevelScanData *data, BsList levels);
// The buffer predicate: nonzero when a level of the data's list lies between the tips of the two
// nodes (a node without contact counts as below every level).
int TAHScanLevelBetween(ProjPoint *a, ProjPoint *b, void *data);
// The buffer emitter: one boundary point per position (the tip and the contact; without contact
// the query 1 below the lowest level); a first position on the ring's last point only renames it.
int TAHScanEmitBoundary(int column, int row, ElemArray *positions, void *data, Ring *ring);
// Fills the crossing rings for one level from the boundary rings. -2 for a buffer without
// crossing rings; -7.
int TAHScanLevelCrossings(double z, SBuff *buffer);
// Moves every trace not longer than 1e-6 to the end of *shortList. -2 for null addresses.
int TAHScanSetAsideShort(TraceList *list, TraceList *shortList);

// Side of the material of a loop: 1 right of its direction, -1 left, 0 undecided, probed across
// its segments (from the longest on) with the projector at the given width (at least five
// machining tolerances). -2 for null arguments.
int TAHScanMaterialSide(double width, SegmentProjector *projector, ElemArray *positions, Trace *loop, int *side);
// Reverses the loops whose material lies to their left; with mode 1 every loop is then reversed
// (material to the left). -2 without projector.
int TAHScanOrientLoops(int mode, double width, ElemArray *positions, SegmentProjector *projector, TraceList list);
// Puts back the sharp corners that the grid cut off with a short chamfer, where a probe confirms
// the section reaches the corner within the tolerance sum. -2 when the list or projector is missing.
int TAHScanRestoreCorners(double step, ElemArray *positions, SegmentProjector *projector, TraceList list);

struct TAHScanProbeData {
  double levelZ;
  ElemArray *positions;
  SegmentProjector *projector;
};
// Where the section of the level crosses the segment from..to (nearest the middle): 1 with the
// point (z the level, contact as second point), 0 when projecting fails.
typedef int (*TAHScanProbe)(void *data, const Point3 *from, const Point3 *to, TracePoint *out);
int TAHScanProbeCorner(void *data, const Point3 *from, const Point3 *to, TracePoint *out);
// The corner where the edge coming along a into P meets the edge leaving N backwards along d,
// confirmed by the probe: found 1 with the corner (z of P); found 0 when the probe misses it by
// the miss limit or more. -6 for every geometric failure, -2 for null arguments.
int TAHScanCornerPoint(double missLimit, double step, const Point3 *P, const Point3 *a, const Point3 *N,
                       const Point3 *d, void *probeData, TAHScanProbe probe, int *found, Point3 *corner);

// Moves the end points of open sections onto the nearest point of another section within the
// distance; closed sections stay. No trace is added or removed. -2 for a null list.
int TAHScanSnapOpenEnds(double distance, TraceList list);
// found 1 when two segments that are not neighbours cross in XY. -2 for null arguments.
int TAHScanSelfIntersects(const Trace *trace, int *found);
// Splits the self-intersecting traces at their crossings (split 1), chains all pieces, and when
// more than one trace results removes open pieces up to the length limit and closed ones up to the
// area limit. -2 for a null list.
int TAHScanSplitSelfIntersecting(double lengthLimit, double areaLimit, TraceList *list, int *split);

// ---------------------------------------------------------------------------------------------
// Roughing regions: for every level the closed regions between where material begins (the
// sections of the first projection object, point flags 2: the stock, or what a previous larger
// tool left) and where the current tool must stop (its sections, flags 1), bounded by the
// machining region.

struct Stock;

// Fills the loop lists of the levels (a ring of PassRecords from the top down) with the regions
// to clear. The two buffers may be one. A level without part sections keeps the material
// sections; with the region outside the part's box only the material sections are used. -9 for
// a missing projection object, tool, part or buffer (the first projection object is checked when
// given; without it the projector fails with -2); -2 without stock; -34 when the region lies
// outside the stock box; -20 on abort; the statuses of the scans and curve functions unchanged.
// The first stage's sections wait in the levels' extra loops; levels keep what was stored.
int TAHScanRoughingSections(int reroughing, const Stock *stock, int unused, double step, double factor,
                            Proj *current, SBuff *buffer, Proj *first, SBuff *firstBuffer, BsList region,
                            BsList levels);
// Cuts both lists at their mutual crossings and keeps the material pieces outside every part
// loop and the part pieces inside a material loop. Nothing when either list is missing or empty.
int TAHScanClipAgainst(TraceList *current, TraceList *first);
// Replaces every node's trace (node, then its children) by a copy, each copy also appended to
// *out in a new node. -2 for a null output, -7 without memory.
int TAHScanCopyNestTraces(BsList nest, TraceList *out);
// Clips every level's loops to the region (outer loops with islands) and closes them along the
// region's boundary (flags 1, the level's height). Nothing without a region.
int TAHScanBoundByRegion(BsList region, BsList levels);
// The loop with its stock-side runs (kind 2) offset by the distance to their right, part-side
// runs kept; a loop of kind 2 only offset whole. *offset null when the loop is wholly on the part
// side or an offset does not come out as one piece. -2 for null arguments.
int TAHScanOffsetSection(double tolerance, double distance, Trace *loop, Trace **offset);
// Replaces every level loop by its stock-side offset unless the offset crosses another loop of
// the level, changes which loop holds which, or gouges the part.
int TAHScanOffsetSections(double tolerance, double distance, Proj *projection, BsList levels);

// ---------------------------------------------------------------------------------------------
// Horizontal finishing: the level sections chained into trees that run down a wall from level to
// level (a node's children continue its loop on the next level), open sections in groups between
// the trees, links over the part where passes meet within two tool radii, flat areas cleared
// with projected pocketing passes, leads where the tool arrives at or leaves a loop.

struct ClsList;
struct MillCutParams;
struct MillEngRetParams;
struct TraceProjector;

// What finishing reads of the two parameter blocks.
struct TAHScanFinishSettings {
  int32_t cutDirection;      // 1 reverses every loop, 2 the loops at odd depth
  int32_t flatAreas;         // 1 clears the flat areas
  int32_t entryKind;         // 4 line lead, 5 arc lead
  int32_t exitKind;
  double leadInDistance;     // the engage length (line) or radius (arc)
  double leadOutDistance;    // the retract length (line) or radius (arc)
  int32_t rampKind;          // 2 along the loop, 7 zigzag, 8 helix
  double rampDepth, rampLegLength, rampAngle, rampHelixRadius;   // angle in degrees
  int32_t retractEachLevel;  // 1: no links, every loop gets both leads
};
TAHScanFinishSettings TAHScanReadFinishSettings(const MillCutParams *cut, const MillEngRetParams *engRet);

// The finishing passes of the levels (a ring of PassRecords from the top down) written into the
// list; with a region node (boundary with islands) the passes are clipped to it. The first
// argument is not read. -9 for a missing projection object, tool, part or buffer; -2 for a
// missing level list, parameter block or list; -20 on abort; the statuses of the scans, curve
// functions and pass output unchanged. Levels keep their closed sections.
int TAHScanFinishingPasses(int unused, const MillCutParams *cut, const MillEngRetParams *engRet, double clearanceZ,
                           double spacing, Proj *projection, double step, SBuff *buffer, TraceNest *region,
                           BsList levels, ClsList *cl);
// The clean-up of every level's sections: small ones dropped, thinned, material to the right,
// corners restored, chained, clipped to the region node (when given; `crossings` holds
// TraceIntersection records), zero segments removed.
int TAHScanCleanLevels(double radius, double tolerance, double step, ElemArray *crossings, const TraceNest *region,
                       ElemArray *positions, SegmentProjector *projector, BsList levels);
// Ramp entries (half the spacing as the offset of ramps along the loop) in front of the pass
// groups of every node that has some, depth first.
int TAHScanAddRampsTree(double topZ, double spacing, int rampKind, double legLength, double angle, double depth,
                        double helixRadius, BsList trees);
// Trees of the levels' closed sections (nodes point to the levels' traces) and open nodes, which
// take the open sections out of the levels (in their `traces` list). -2 for null outputs, -7.
int TAHScanBuildTrees(BsList levels, BsList *trees, BsList *open);
// Attaches each node of this level to the previous level's node that continues it: the smallest
// loop around it or the largest loop inside it, the one closer in area when both exist. A
// parent's child closest to it in area goes first. -9 for a null list address.
int TAHScanRelateLevels(BsList *thisLevel, BsList *previous);
// Comparators for bslistSort (ascending): a's loop encloses more area than b's; tree a is cut
// after tree b.
int TAHScanCompareArea(void *a, void *b);
int TAHScanCompareTrees(void *a, void *b);
// Re-seams the loops of every tree near the start of the loop that follows them.
int TAHScanOrderTrees(BsList trees);
// Reverses open nodes by the cut direction, the depth growing with each change of height.
void TAHScanOrientOpen(int cutDirection, BsList open);
// Flat-area passes of every tree node: the region inside the node's loop without the loops of its
// own and the neighbouring levels inside it, pocketed at the stepover and projected onto the part.
int TAHScanFlatAreas(double tolerance, double stepOver, BsList levels, Proj *projection, BsList trees);
int TAHScanFlatAreaPasses(double tolerance, double stepOver, BsList levels, TraceProjector *projector, Ring *points,
                          TraceNest *node);
int TAHScanLinkFlatPasses(double stepOver, TraceNest *region, TraceNest *node);
// A ProjConsumer appending the point to the ring given as data.
int TAHScanAppendPoint(void *data, const ProjPoint *point);
// Open nodes that start above a tree go before it, gathered into group holders (nodes without a
// trace whose first group holds the sections); the trees and open lists end empty. -20 on abort.
int TAHScanMergeTrees(BsList *trees, BsList *open, BsList *merged);
int TAHScanTreeHeights(const TraceNest *tree, double *lowest, double *highest);
// A link from E to S: straight below the gap g, over the part up to the reach, none beyond
// (*link null); reversed when E lies below S.
int TAHScanLinkSegment(double g, double reach, const Point3 *E, const Point3 *S, ElemArray *positions,
                       SegmentProjector *projector, Trace **link);
// Links (pass code 102) from each loop's end to its first child's start, in a new group of the
// node; and between consecutive open sections of a group.
int TAHScanLinkTrees(ElemArray *positions, SegmentProjector *projector, BsList list);
int TAHScanLinkOpenSections(ElemArray *positions, SegmentProjector *projector, BsList list);
// Writing: every node of the merged list, trees top-down (bottom-up when the first child starts
// higher), each loop after a Z-level record, with leads (bit 0 in, bit 1 out) where the tool
// arrives or leaves.
int TAHScanWritePasses(const TAHScanFinishSettings *settings, double topZ, SegmentProjector *projector,
                       ElemArray *positions, BsList merged, ClsList *cl);
int TAHScanWriteTreeDown(const TAHScanFinishSettings *settings, double topZ, SegmentProjector *projector,
                         ElemArray *positions, const TraceNest *parent, const TraceNest *node, ClsList *cl);
int TAHScanWriteTreeUp(const TAHScanFinishSettings *settings, double topZ, SegmentProjector *projector,
                       ElemArray *positions, const TraceNest *parent, const TraceNest *node, ClsList *cl);
int TAHScanWriteLoop(int leadFlags, const TAHScanFinishSettings *settings, double topZ, SegmentProjector *projector,
                     ElemArray *positions, const TraceNest *node, ClsList *cl);
int TAHScanWriteOpenGroup(const TraceNest *node, double topZ, ClsList *cl);
