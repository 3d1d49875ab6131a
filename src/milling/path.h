#pragma once
// Services that the milling drivers share (clearance height, stepover, the module's work arrays),
// the projection of flat passes onto the part, and the parallel finishing driver.

#include "core/ring.h"
#include "trace/trace.h"

struct ClearancePlane;
struct CurveSet;
struct GeomSet;
struct ProjPoint;
struct Stock;
struct TraceProjector;

enum : int { PATH_ST_BAD_CLEARANCE = -60 };   // "Invalid clearance control parameters!"
enum : int { PATH_ST_BAD_STEPOVER = -61 };    // the stepover mode has no usable value
enum : int { PATH_ST_NO_MOVES = -19 };        // "Could not find valid data.  Internal algorithm failure."

struct ClsList;
struct ElemArray;
struct MillEngRetParams;
struct Proj;
struct SegmentProjector;

struct MillCutParams;
struct MillTool;

// The clearance height by the record's mode, from the union of the boxes of `part` and `curves`
// (each when given): 0 the largest z (the stock's box taken in when a stock is given) plus
// `distance`; 1 the largest z plus the part distance; 2 the stock's top when a stock with a set
// box is given, else the largest z, plus the stock distance; 3 the absolute height. -60 for
// another mode, and when modes 0 to 2 find no box at all (nothing to measure from); -2 for a
// null record or output.
int pathGetClearancePlane(const Stock *stock, const GeomSet *part, double distance, const CurveSet *curves,
                          const ClearancePlane *clearance, double *out);

// The stepover of a milling operation by the mode at offset 64 of the cut block, with r the
// tool's radius less the allowance it was enlarged by: 0 a number of passes n (offset 96) over
// the box's y extent (box: minX, minY, minZ, maxX, maxY, maxZ) plus 2r, n - 1 steps (halved for
// one pass); 1 the distance at 72; 2 the percentage at 80 of 2r; 3 the tool's cutting width at
// the scallop height at 88 (MTOOLGetCutWidthTol when `ballFlag` is set, else MTOOLGetCutWidth).
// -61 when the mode's value is not above 1e-14 (n below 1), the width call fails, mode 0 has no
// box, or the mode is unknown; -2 for a null block, tool or output.
int pathGetStepover(const MillCutParams *params, const MillTool *tool, const double *box, int ballFlag, double *out);

// A new trace through the tool tips of the trace projected by the projector (its source and
// consumer are set to the trace's points and the ring), gaps bridged (pathFillProjectionGaps).
// `points` (a ring of ProjPoint records) is the work ring: released
// first, left holding the projected points. *out is null when no point found the part. -2 for a
// null trace, projector, ring or out; -20 when the user aborts.
int pathProjectTraces(const Trace *trace, TraceProjector *projector, Ring *points, Trace **out);
// Runs of points without contact between two points with contact get their own XY, a height and
// a normal interpolated by XY path length between the two, and the contact flag; points without
// contact before the first and after the last contact are released.
int pathFillProjectionGaps(Ring *points);
// A new trace whose points are the tool tips of the ring's points in order.
int pathTracePointsToTrace(const Ring *points, Trace **out);

// ---------------------------------------------------------------------------------------------
// The module's work arrays (pass points, link points, point ring, Z levels) live from first use
// to pathFreeGlobals, which frees them, pass output's work arrays too, and leaves them unset.
void pathFreeGlobals();
// The point ring of projected runs: created (500 records) when missing. -7 without memory.
int pathGetPointRing(Ring **out);
void pathFreePointRing();
// The pass-points (0, ProjPoint), link-points (1, ProjPoint) or Z-levels (2, double) array,
// created on first use and emptied. -7 without memory.
int pathGetWorkArray(int which, ElemArray **out);

// Fields of the milling cut block that the drivers read.
struct PathCutFields {
  double intol, outol, allowance;
  int cutMethod;        // 0 climb, 1 conventional (one-way), 2 zigzag
  int patternSide;      // 0 or 1
  double angle;         // degrees
  int bottomLimit;      // 1: no point below bottomZ
  double bottomZ;
  int arcFitPlanes;
  double arcFitTolerance;
};
void pathReadCutFields(const MillCutParams *params, PathCutFields *out);

// ---------------------------------------------------------------------------------------------
// Projection of flat passes onto the part.

// Every pass of the groups of every node of the nest tree (each node's groups before its
// children) dropped onto the part; the valid runs, simplified within a tenth of the mean
// tolerance and kept above bottomZ when bottomLimit is 1, are written as passes linked at the
// clearance height. *lastPoint and *gapState are kept for the caller. -2 for a missing
// projection or list, -20 on abort, -7.
int pathProjectNestPasses(int bottomLimit, double bottomZ, Proj *proj, double clearanceZ,
                          const ClearancePlane *clearance, BsList nest, ProjPoint *lastPoint, int *gapState,
                          ClsList *list);
// One trace projected with its gaps bridged, thinned within a tenth of the mean tolerance and
// written linked from *lastPoint. `ring` is the work ring. -2, -20.
int pathProjectPassTrace(const Trace *trace, TraceProjector *projector, double clearanceZ, ProjPoint *lastPoint,
                         int *gapState, Point3 *direction, Ring *ring, ClsList *list);
// pathProjectPassTrace for every trace of the list, in order.
int pathProjectTraceList(Proj *proj, double clearanceZ, const ClearancePlane *clearance, TraceList traces,
                         ProjPoint *lastPoint, int *gapState, ClsList *list);
// Every pass of the groups of a nest tree, node by node (a node's groups before its children),
// through pathProjectPassTrace with gaps bridged; arcs are stroked at the machining tolerance.
// The point ring is the module's work ring (made when missing). -2, -20.
int pathProjectPassTree(BsList nest, TraceProjector *projector, double clearanceZ, ProjPoint *lastPoint,
                        int *gapState, Point3 *direction, ClsList *list);
// Every trace of every group of a list of offset groups (TraceGroup records), in order. -2, -20.
int pathProjectOffsetList(Proj *proj, double clearanceZ, BsList groups, ClsList *list);
// The moves of a whole CL list, stepped as one path, projected and written into `target`: gaps
// bridged, thinned at 0.1 of the mean tolerance. -2 for a missing list or projection object, -7,
// -20.
int pathProjectClsList(ClsList *source, Proj *proj, double clearanceZ, const ClearancePlane *clearance,
                       ProjPoint *lastPoint, int *gapState, ClsList *target);
// Drops the points of a ring of projected points that thinning leaves out: for rings of three
// points or more, with K the current kept point and P, F the next two, P goes when it lies within
// the tolerance of K, F within it of P, or every point between K and F within it of K-F.
int pathThinProjectedRing(double tolerance, Ring *points);

// ---------------------------------------------------------------------------------------------
// Parallel finishing (MopType 10).

// Start case (0 to 3) and one-way flag of a pattern side and cut method; -2 for a side other
// than 0 or 1.
int pathPassDirection(int patternSide, int cutMethod, int *startCase, int *oneWay);
// Parallel passes over the whole part, or over the regions when the list is not empty; written
// with leads and links into the list. Statuses as the frame: -2, -33, -60, -61, -20, -19
// (no pass touched the part); on failure the list is emptied.
int pathParallelFinishing(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                          const ClearancePlane *clearance, TraceList regions, ClsList *list);
int pathParallelPasses(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                       const ClearancePlane *clearance, ClsList *list);
// Pass ends of an array of projected points (ProjPoint): silhouette trimming and refinement
// within `tolerance` on the projector's current segment.
int pathTrimPassEnds(double tolerance, SegmentProjector *projector, ElemArray *points);
// Inserts the crossings of bottomZ and raises every point below it.
int pathClampPassZ(double bottomZ, ElemArray *points);
// Drops the points within `tolerance` of the chord over them (ProjPoint arrays).
int pathThinPoints(double tolerance, ElemArray *points);

// ---------------------------------------------------------------------------------------------
// 3-axis pocketing (MopType 30): inside the regions with line (pattern 0), offset (1) or 3D
// pocket passes (3) that follow the part; another pattern makes no passes. `scanStep` is the
// sampling distance of the 3D pocket passes. -2 for missing inputs or no region, -33, -20, -19
// when no pass was made; the list is emptied on failure.
int path3AxisPocketing(const Stock *stock, Proj *proj, double scanStep, const MillCutParams *cut,
                       MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions, ClsList *list);

// Plunge roughing (MopType 3) and re-roughing (46): plunges at every stepover along parallel
// passes over the regions, from the engage height above the stock (its projection object:
// for re-roughing what the previous tool left) down to the part; a missed stock sample gives no
// plunge, a part sample above the stock none, a missed part sample a plunge of the tool's flute
// length below the stock surface, never below the stock's bottom. Leaves the block's engage and
// retract modes at 1. -2, -33, -20, -19; the list is emptied on failure.
int pathPlungeRoughing(const Stock *stock, Proj *stockProj, Proj *partProj, const MillCutParams *cut,
                       MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions, ClsList *list);

// ---------------------------------------------------------------------------------------------
// Table rotation: one absolute rotary-table record through `centre` (null: the origin) with the
// operation's direction and angle; `frameFlag` (whether the document's frame is not the identity)
// goes to the record's axis word. -2 for a null rotation record or list; the list is
// emptied on failure. The busy state of the caller is left alone.
struct RotateTableParams;
int pathRotateTable(int frameFlag, const Point3 *centre, const RotateTableParams *params, ClsList *list);

// Level machining: horizontal roughing (MopType 1, re-roughing 45), horizontal finishing (11)
// and horizontal finishing of the steep areas (23). The Z levels come from the stock's box
// (roughing) or the part's box, or from a user list (roughing); each level is handed to the level
// scans, and every level's passes are written after a Z-level record.

struct SBuff;

enum : int { PATH_ST_NO_LEVEL_REGION = -6 };   // "No valid solution could be found!"
enum : int { PATH_ST_BAD_LEVELS = -23 };       // "Invalid Z levels settings!  Please correct before proceeding."

// Which driver a level list is for.
enum : int { PATH_LEVELS_ROUGHING = 0, PATH_LEVELS_FINISHING = 1, PATH_LEVELS_HILL = 2 };

// The Z levels of a level driver, from the top down, into `heights` (doubles, emptied first), and
// the level spacing. Range: the stock's box (its top raised by a positive allowance) for
// roughing, the part's box otherwise; the top and bottom flags of the cut block replace them
// (not for hill). Roughing with a non-empty user list takes that list (every level at or below
// the top). Else the count by the level mode, the flat-area heights taken in when flat levels
// are asked for (not for hill); with a count of 0 and flat levels only the flat heights, and
// none (status 0, no heights) when the part has no flat area. -23 for a top below the bottom or
// a user level above the top; -2 for unusable level settings (a count of zero without flat
// levels, a negative count, a step not above 1e-14, an unknown mode, more than 100000 levels),
// a missing block or projection object, or roughing without stock; -20 on abort.
int pathLevelHeights(int driver, const Stock *stock, Proj *proj, const MillCutParams *cut,
                     const ElemArray *userLevels, ElemArray *heights, double *spacing);

// Marks removed (newColumn PATH_LEVEL_REMOVED) every entry after `index` of an order array
// (LevelOrderEntry) whose region lies inside the region of the entry at `index` (box inside the
// box grown by 0.001 in XY, an interior point inside). -2 for a bad array or index.
enum : int { PATH_LEVEL_REMOVED = -1 };
int pathRemoveCoveredLevels(int index, ElemArray *order);

// Horizontal roughing: the regions between the material (the stock, or what the previous tool
// left: the first-stage projection object, required) and the part, level by level, cut with
// parallel lines (pattern 0), offsets (1) or part offsets (2). The user level list (doubles,
// highest first, may be null) is read, never changed. The engage/retract block gets the plain
// link settings written back (modes 1) when the ramp kind or the retract kind is 1. -2, -6 (no
// level keeps a region), -7, -20, -23, -33 (mean tolerance of the projection below 1e-6), -60,
// -61, and the statuses of the scans and pattern builders; on failure the list is emptied.
int pathHorizontalRoughing(int reroughing, const Stock *stock, double step, Proj *proj, SBuff *buffer, Proj *first,
                           SBuff *firstBuffer, const MillCutParams *cut, MillEngRetParams *engRet,
                           const ClearancePlane *clearance, TraceList regions, const ElemArray *userLevels,
                           ClsList *list);
// Horizontal finishing: the part's sections at every level (in each region, or over the whole
// part). -2, -20, -23, -33, -60, -61 and the statuses of the level finishing core.
int pathHorizontalFinishing(const Stock *stock, Proj *proj, double step, SBuff *buffer, const MillCutParams *cut,
                            const MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions,
                            ClsList *list);
// Horizontal finishing of the areas steeper than the slope limit (cut block, degrees, clamped to
// 1..89). With a real tool the projection object in the slot is rebuilt for it after the slope
// scan. Statuses as finishing.
int pathHorizontalHill(const Stock *stock, Proj **projSlot, double step, SBuff *buffer, MillTool *realTool,
                       const MillCutParams *cut, const MillEngRetParams *engRet, const ClearancePlane *clearance,
                       TraceList regions, ClsList *list);

// ---------------------------------------------------------------------------------------------
// Pencil tracing (MopType 2) and valley remachining (22).

// Passes along the part's creases (the contact scan over each region, or the whole part), split
// into steep and shallow passes when the block asks for multiple passes, oriented and written
// linked at the clearance height. -2, -33, -60, -20, -19 (no crease found) and the scan's
// statuses; the list is emptied on failure.
int pathPencilTracing(const Stock *stock, double step, SBuff *buffer, Proj *proj, TraceList regions,
                      const MillCutParams *cut, const MillEngRetParams *engRet, const ClearancePlane *clearance,
                      ClsList *list);
// Passes across the creases that the reference tool of *slot leaves, at the block's stepover
// (distance or percent of the operation tool's diameter), cut with the operation's tool: the
// projection object in the slot is rebuilt for it. -2 for another stepover mode or a stepover or
// scan step at or below 1e-14; otherwise as pencil tracing.
int pathValleyRemachining(const Stock *stock, double step, SBuff *buffer, MillTool *tool, TraceList regions,
                          const MillCutParams *cut, const MillEngRetParams *engRet, const ClearancePlane *clearance,
                          Proj **slot, ClsList *list);

// ---------------------------------------------------------------------------------------------
// Plateau machining (MopType 20) and parallel finishing of the steep areas (21). Both take the
// projection object's slot: with a real tool (the operation's, when the object was built with a
// substitute) it is rebuilt for that tool after the slope scans.

// Line (pattern 0) or offset (pattern 1) passes over the areas flatter than the block's limit
// (clamped to 1..89 degrees); another pattern makes none (-19). -2, -33, -60, -61, -20, -19 and the
// scan's statuses; the list is emptied on failure.
int pathPlateauMachining(const Stock *stock, double step, SBuff *buffer, MillTool *realTool, const MillCutParams *cut,
                         const MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions,
                         Proj **slot, ClsList *list);
// Line passes over the areas steeper than the block's limit, by the scan directions (0 walls
// along the pattern angle, 1 across it, 2 both: first at the angle + 90, then at the angle). A
// floor under the part is added for the scans and removed again on every path. Statuses as
// plateau machining.
int pathParallelSteep(const Stock *stock, double step, SBuff *buffer, MillTool *realTool, const MillCutParams *cut,
                      const MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions, Proj **slot,
                      ClsList *list);
// Finishing along the pattern of the picked curves: radial spokes (MopType 31), a spiral (32),
// the curves themselves, strokes across them or their offsets (33), and passes between two
// curves (37), dropped onto the part and linked. Radial and spiral machining without regions make
// no moves (0); curve machining without regions gives -63, between 2 curves without exactly two
// curves -64. A stepover that would not advance (not above 1e-14, a pass count below 1) or an
// unknown stepover mode gives -2; -33, -60, -61 (no usable scallop width), -20, -19 when nothing
// reached the part; the list is emptied on failure.
enum : int { PATH_ST_BAD_REGION_COUNT = -63 };   // "Invalid number of regions selected!  Please try again."
int pathRadialMachining(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                        const ClearancePlane *clearance, TraceList regions, ClsList *list);
int pathSpiralMachining(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                        const ClearancePlane *clearance, TraceList regions, ClsList *list);
int pathCurveMachining(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                       const ClearancePlane *clearance, TraceList regions, ClsList *list);
int pathBetweenCurves(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                      const ClearancePlane *clearance, TraceList regions, ClsList *list);

// Reverse post (MopType 80): the moves of `source` (read from an NC or CL file) dropped onto the
// part as one path and written into `target` with the engage, retract and links of the block.
// Nothing to do (0) without a target. -2 for a missing source, projection object (or its tool or
// part), block or clearance; -33, -60, -20, -19 when no move reached the part; the target is
// emptied on failure.
int pathReversePost(ClsList *source, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                    const ClearancePlane *clearance, TraceList regions, ClsList *target);
// The toolpath file of a reverse post read into a new list: a name ending in ".cls" or ".apt"
// (any case) as CL text, any other as G-code (RPM spindle words, absolute arc centres, comments
// from "("), with the operation's header records. -2 for a missing path or output; -45 when the
// file gives no list (missing, unreadable or damaged); -7.
enum : int { PATH_ST_NO_TOOLPATH = -45 };
struct Matrix3;
struct ToolRef;
int pathReadToolpathFile(const char *path, int metric, const char *operationName, const char *toolName,
                         const ToolRef *tool, const Point3 *origin, const Matrix3 *matrix, ClsList **out);
