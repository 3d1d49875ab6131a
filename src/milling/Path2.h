#pragma once
// The frame of the 2½-axis region drivers: inputs checked, regions prepared, clearance height,
// areas (an outer loop with its islands), depth levels per area, the passes of every level by
// the driver's level builder, output of all levels in level-first or depth-first order, arc
// fitting, lead-in and lead-out of the toolpath, clean-up. And the shared level builders of
// pocketing and profiling.

#include <cstdint>

#include "core/array.h"
#include "core/bslist.h"
#include "milling/pathentryexit.h"
#include "trace/trace.h"

struct ClearancePlane;
struct ClsList;
struct CurveSet;
struct GeomSet;
struct MillCutParams;
struct MillEngRetParams;
struct MillTool;
struct PassRecord;
struct Proj;
struct Stock;

// Fields of the cut block the 2½-axis drivers read.
struct Path2CutFields {
  double tolerance;           // roughing tolerance
  double finishTolerance;
  double stock;
  int32_t cutDirection;       // 0 climb, 1 conventional, 2 mixed
  int32_t compensation;
  int32_t finishStepType;     // 1 distance, 2 percent
  int32_t startPoint;
  int32_t finishPassCount;
  double cutAngle;            // degrees
  int32_t finishFinalLevelOnly;
  int32_t finishAfterRoughing;
  double finishStepPercent;
  double finishStepDistance;
  double finishStock;
  int32_t cutPattern;
  double totalDepth;
  double roughDepthPerCut;
  double finishDepthPerCut;
  int32_t depthFirst;
  int32_t useTopZ;
  double topZ;
  int32_t clearIslandTops;
  int32_t cleanupPass;
  int32_t cutRounding;
  double roundingRadius;
  int32_t arcFitPlanes;
  double arcFitTolerance;
  int32_t smoothConnections;
  int32_t detectDepthFromModel;
  double finishDepth;
  double roughDepth;
  int32_t sideFromModel;      // profiling: the side is found on the part
  double roughWidth;          // advanced profiling: the two wall bands
  double roughStep;
  double finishWidth;
  double finishStep;
  double totalCutWidth;       // profiling: wall width and step
  double stepPerCut;
  double referenceToolDiameter;  // re-machining: the larger tool
};
void Path2ReadCutFields(const MillCutParams *cut, Path2CutFields *out);

// The finishing stepover: the finish step distance (type 1) or the finish step percent of the
// tool's cutting diameter (type 2). -61 for another type or a step not above 1e-14.
int Path2GetFinishStepover(const MillCutParams *cut, const MillTool *tool, double *out);

// What a level builder gets besides its level.
struct Path2LevelJob {
  int32_t mopType;
  int32_t entryKind;          // 0, 2 (path), 7 (linear) or 8 (helix)
  double tolerance;           // roughing tolerance
  double passTolerance;       // half of it
  double toolReach;
  double stepover;
  double clearanceZ;
  double cutAngle;            // radians
  int32_t lastLevel;          // 1 for the lowest level of its area
  const Path2CutFields *fields;
  const MillCutParams *cut;
  MillEngRetParams *engRet;
  const ClearancePlane *clearance;
  MillTool *tool;
  EntryExitParams *entryExit;
};
// Fills the level's nest list (its loops already nested) with pass groups; *loops is a copy of
// the level's loops that the frame frees after the call (the builder may add to it).
typedef int (*Path2LevelBuilder)(const Path2LevelJob *job, TraceList *loops, PassRecord *level, void *data);

struct Path2Driver {
  int32_t mopType;            // of the output order (60 and 61 write their finishing per level)
  int32_t entryMopType;       // 34, 35 or 36: the entry/exit translation
  int32_t prepareFlags;       // traceListPrepareRegions flags
  int32_t usesStepover;
  int32_t finishingOn;
  int32_t finishingDeferred;
  int32_t keepDuplicateModes; // no clsRemoveDuplicateModes at the end
  int32_t checkFinishTolerance;  // the finishing tolerance must be at least 1e-6 too
  int32_t clearLeadModes;     // the block's engage and retract modes become 0 before lead-in and lead-out
  int32_t perCurveAreas;      // every prepared curve is an area of its own, its loops not nested
  int32_t reverseRegions;     // the prepared curves are reversed before the areas are made
  int32_t orientByModel;      // the prepared curves are turned by probing the part (material on
                              // their right, the tool on their left) instead of reverseRegions;
                              // without a projection object reverseRegions holds
  const char *cutDirWord;     // minor word of a CUTDIR post word put in front of MOTION/START; or null
  int32_t noLeadModes;        // lead-in and lead-out without engage and retract (modes restored after)
  double modelProbe;          // per-curve areas: probe half-width of depth levels from the part
  int32_t meanTolerance;      // the mean of the roughing and finishing tolerance is the tolerance
  const char *startLine;
  const char *endLine;
  Path2LevelBuilder buildLevel;
  void *data;
};

struct Path2Inputs {
  const Stock *stock;
  const GeomSet *part;
  const CurveSet *curves;
  MillTool *tool;
  const MillCutParams *cut;
  MillEngRetParams *engRet;
  const ClearancePlane *clearance;
  Proj **proj;                // freed and nulled by the frame; may be null
  TraceList regions;
  ClsList *list;
};

// Runs the frame. -2 for missing inputs or no region, -33 for a roughing tolerance below 1e-6,
// -20 when the user aborts, else the failure of a step; on failure the list is emptied.
int Path2RunFrame(const Path2Driver *driver, const Path2Inputs *in);

// One pocketing level: the level's loops become their offsets by the tool, and the nest list
// gets the passes of the cut pattern (0 linear, 1 offset, 2 spiral, 3 radial; others build
// nothing) with
// their entry and exit moves, kept clear of *loops (the level's loops before the offset, to
// which the offset loops are added). *offsetDistance receives the offset of the boundary.
int Path2PocketLevel(int entryKind, double passTolerance, double levelZ, double toolReach, double stepover,
                     double clearanceZ, double cutAngle, double stock, const MillCutParams *cut,
                     const MillEngRetParams *engRet, const ClearancePlane *clearance, const MillTool *tool,
                     EntryExitParams *entryExit, TraceList *loops, double *offsetDistance, PassRecord *level);
// One profiling level into the nest list (or the second nest list): passes round every loop,
// rough and finish steps out into the stock, ordered and linked, with entry and exit moves.
int Path2ProfileLevel(int mopType, int useSecondNest, int profileFlag, int cutDirection, int side, int compensation,
                      double passTolerance, double toolReach, double roughStep, int roughCount, double finishStep,
                      int finishCount, double stock, ElemArray *work, const MillCutParams *cut, const MillTool *tool,
                      EntryExitParams *entryExit, TraceList *loops, double *startValue, PassRecord *level);
// Writes every level of every area (levels: heads of the areas' PassRecord lists, highest level
// first) and frees them. Level first: the area whose next level is highest goes next, on equal
// heights the area cut last; depth first: area by area. Finishing passes (second nest lists)
// follow their level, or with `finishingDeferred` all levels (level first) or the area's levels
// (depth first). -9 without a level array.
int Path2WriteLevels(int mopType, int depthFirst, int finishingOn, int finishingDeferred, double clearanceZ,
                     PtrArray *levels, ClsList *list);

// The pocketing drivers (MopType 34 and 60). Advanced pocketing cuts the walls of every level (or
// of the lowest) again from the finishing stock out to the roughing stock, writes the pass count
// into the cut block and sets the block's engage and retract modes to 0. `proj` is freed and
// nulled. -2, -33, -61 (finishing step), -20, or the failure of a step; the list is emptied on
// failure.
int Path2Pocketing(const Stock *stock, const GeomSet *part, const CurveSet *curves, MillTool *tool,
                   MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance, Proj **proj,
                   TraceList regions, ClsList *list);
int Path2AdvancedPocketing(const Stock *stock, const GeomSet *part, const CurveSet *curves, MillTool *tool,
                           MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance, Proj **proj,
                           TraceList regions, ClsList *list);

// A new root nest node for the profiling drivers: one pass group per region trace when
// perRegion is 1 (the list nodes give up their traces), else one group that takes the whole list
// (*regions becomes null). -9 for no list, -7 without memory (nothing is handed out).
int Path2BuildRegionGroups(int perRegion, TraceList *regions, BsList *root);
// Pass counts and steps of the two wall bands of advanced profiling at one level. Each band has
// ceil(width / step) steps of width / count; above the last level with finishing only at the
// last, one rough band covers both widths at about the rough step and there is no finishing
// band. When any band has passes, a band with a step gets one more pass (the pass at offset 0).
// Negative widths count as 0; steps at or below 1e-14 make no band. -2 for a missing output or
// a band of more than a million passes (all outputs 0).
int Path2GetWallPassCounts(int finishFinalOnly, int lastLevel, double roughWidth, double roughStep,
                           double finishWidth, double finishStep, int *roughCount, double *roughStepOut,
                           int *finishCount, double *finishStepOut);

// ---------------------------------------------------------------------------------------------
// Engraving (MopType 40). Cut control 0 runs the tool centre along the curves level by level,
// every level the other way round; cut control 1 cuts the areas the curves enclose with the tool's
// width (offsets of the areas by the tool through the Voronoi diagram, with the medial axis when
// V-cutting is on), the passes dropped onto a flat model of the areas. -2 for missing inputs, no
// region or a tool that is neither a milling nor a drilling tool; -33 for a machining tolerance
// below 1e-6; -20 on abort; else the failure of a step; the list is emptied on failure.
struct ToolRef;
struct ProjPoint;
struct Ring;
int Path2Engraving(const Stock *stock, const GeomSet *part, const CurveSet *curves, const ToolRef *tool,
                   MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions,
                   ClsList *list);
// The flat model of the areas at the top height (with side 1 inside a frame of twice the tool's
// reach round the regions' box) as meshes of *model (created when null) and its projection
// object. The regions are not changed. -2 for missing inputs or a tool that is neither a milling
// nor a drilling tool.
int Path2BuildEngraveModel(int side, double tolerance, double tolerance2, const Stock *stock, double topZ,
                           const ToolRef *tool, TraceList regions, GeomSet **model, Proj **proj);
// Consumer of a trace projector: the point appended to the ring (a Ring of ProjPoint).
int Path2AddProjectedPoint(void *ring, const ProjPoint *point);

// The profiling drivers (MopType 35 and 61): every region curve, open or closed, is its own area
// and is cut on the chosen side (0 right, 1 left of its direction) with wall passes stepping in
// towards it; a CUTDIR post word goes in front of the list's MOTION/START. Profiling writes its
// wall pass count into the cut block (a negative total width counts as 0); advanced profiling
// has a roughing and a finishing band, the finishing one possibly only at the lowest level or
// after all roughing. `modelProbe` is the probe half-width of depth levels taken from the part.
// `proj` is freed and nulled. -2, -33, -20, or the failure of a step; the list is emptied on
// failure and the block's engage and retract modes are kept.
int Path2Profiling(double modelProbe, const Stock *stock, const GeomSet *part, const CurveSet *curves,
                   MillTool *tool, MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance,
                   Proj **proj, TraceList regions, ClsList *list);
int Path2AdvancedProfiling(double modelProbe, const Stock *stock, const GeomSet *part, const CurveSet *curves,
                           MillTool *tool, MillCutParams *cut, MillEngRetParams *engRet,
                           const ClearancePlane *clearance, Proj **proj, TraceList regions, ClsList *list);

// The facing driver (MopType 36): closed regions (each flattened to its highest point; an open
// one is refused by the preparation) cut flat level by level with linear cuts (0) or island
// offset cuts (1, 2) that run over the region boundary; pattern 3 builds nothing. `proj` is
// freed and nulled. -2, -33, -20, or the failure of a step; the list is emptied on failure.
int Path2Facing(const Stock *stock, const GeomSet *part, const CurveSet *curves, MillTool *tool, MillCutParams *cut,
                MillEngRetParams *engRet, const ClearancePlane *clearance, Proj **proj, TraceList regions,
                ClsList *list);

// The re-machining driver (MopType 38): at every level the rest regions that a larger tool of the
// reference operation (0 facing, 1 pocketing, 2 profiling on the block's side) left are cleared
// with island offset passes of the current tool; a level without rest regions gets no passes.
// Works at the mean of the roughing and finishing tolerance. `proj` is freed and nulled. -2, -33,
// -20, or the failure of a step; the list is emptied on failure.
int Path2Remachining(const Stock *stock, const GeomSet *part, const CurveSet *curves, MillTool *tool,
                     MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance, Proj **proj,
                     TraceList regions, ClsList *list);

// A level's loops replaced by `loops` (taken over; each tagged as a lead-in loop when asked),
// its nest rebuilt from them. Statuses of the nesting.
int Path2SetLevelLoops(bool leadInTags, TraceList loops, PassRecord *level);

// Statuses of the hole drivers.
enum : int {
  PATH2_ST_TOOL_TOO_LARGE = -36,  // the tool leaves nothing to clear, or no thread path
  PATH2_ST_BAD_DEPTH = -37,       // hole depth or thread length at or below 0
  PATH2_ST_BAD_HELIX = -38,       // helix angle outside (0, 90] degrees, or no pitch height
};

// The hole pocketing driver (MopType 50): every hole curve (its centroid when closed, else its
// start is the centre) is opened by a helix from the approach height above its top and cleared
// level by level with a spiral out to the hole wall and a full circle along it; levels are
// joined at the previous height, the tool returns to the centre at the bottom. Helices and
// spirals are framed by HELIX/SPIRAL post words unless cut rounding is on. -2 (also for a
// level count, step-down distance or percent at or below 0), -33, -36, -37 (a depth at or below
// 1e-14), -38, -61 (a stepover value of 0), -20, -7; the list is emptied on failure.
int Path2HolePocketing(const Stock *stock, const GeomSet *part, const CurveSet *curves, MillTool *tool,
                       MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance,
                       TraceList holes, ClsList *list);

// The thread-milling driver (MopType 51): round every hole curve (its centroid when closed, else
// its start is the axis) the tool follows a helix of the thread's lead (length / leads) from the
// curve's height down the thread length, at the tool-centre radius D/2 - r (internal) or D/2 + r
// (external), r the tool radius; with multiple steps further helices lie up to the total width
// short of it, cut first. Right-hand helices turn clockwise down, reversed as climb or
// conventional cutting needs; radial entries and exits come from the edge clearance. Writes
// back the approach and departure angles (linear approach) and the engage and retract radii.
// -2 (also for a cut count or "% Total Width" at or below 0), -33, -36 (no path diameter, fewer
// than one lead, an internal total width beyond the path diameter), -37 (a length at or below
// 1e-14), -20, -7; the list is emptied on failure.
int Path2ThreadMilling(const Stock *stock, const GeomSet *part, const CurveSet *curves, MillTool *tool,
                       MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance,
                       TraceList holes, ClsList *list);
