#pragma once
// Hole making on the spindle axis of the lathe: drilling, tapping, boring and reverse boring as
// one canned cycle at one hole position. Coordinates are those of the machining frame: Z the
// spindle axis, X the radius, the turning plane Y = 0.

#include "trace/trace.h"

struct ClearancePlane;
struct ClsList;
struct CurveSet;
struct DrillTool;
struct GeomSet;
struct HoleCycleParams;
struct HoleEngRetParams;
struct MopFeeds;

// Writes into `cls` a transfer to the clearance level above the hole, the cycle record of
// cycleKind 111 to 114 (none for another kind), the hole's GOTO, CYCLE/OFF and the retract. The
// hole is the first trace of `geometry`: a point as it is, else a turning profile (first quadrant
// of the XZ plane) whose end with the larger Z is the hole. A dwell by revolutions without a
// spindle speed (magnitude not above 1e-6) is no dwell. 0; -2 for missing arguments (null cycle,
// clearance, list or geometry, no trace, neither part nor curves, no tool), -39 when the depth
// is not above 0, -707 for a profile outside the quadrant, -60 for a bad clearance mode, or the
// failure of a step. On any failure the list is emptied; `part` and `curves` only give the
// clearance level. `feeds` and `engRet` are not tested.
int TDPathTurnDrilling(const GeomSet *part, const CurveSet *curves, const DrillTool *tool, const MopFeeds *feeds,
                       const TraceList *geometry, const HoleCycleParams *cycle, const HoleEngRetParams *engRet,
                       const ClearancePlane *clearance, ClsList *cls);
