#pragma once
// Groove roughing and groove finishing: a groove of the part profile, picked between the start
// and end points (containZ1/X1 and containZ2/X2), cut with a grooving insert.

#include "turning/TPath.h"

// Passes of a multi-pass groove finish: the groove width over the step, counted as turn
// finishing counts its depth steps (a rest within `tolerance` adds no pass), plus the pass on the
// groove; 1 pass and step 0 without multiple passes. -703 for a step not above 1e-14 or a count
// that does not fit an int; -2 for null arguments.
int TPathGrooveFinishPassCount(const TurnCutParams *cut, double tolerance, int *passCount, double *step);

// Groove Roughing (operation type 106): plunges of the insert side by side across the groove,
// in depth levels of grooveFirstPlunge and then grooveNextPlunge, each plunge followed by its
// return. Writes back the start point moved onto the profile and snapEndZ/snapEndX; `engRet` is
// the same after the call on every path. 0; -9 for a null argument (`stock` may be null); -48
// (no part profile, no groove pass); -702, -49, -703, -709, -33 from the checks; -61 for a bad
// stepover; -703 for a first or next plunge not above 1e-6; -1 when nothing lies between the
// start and end points; -48 without containment (the whole profile is no groove); -7.
int TPathTurnGrooveRoughing(const Stock *stock, const TurnTool *tool, TurnCutParams *cut,
                            const TurnEngRetParams *engRet, const MopFeeds *feeds, const ClearancePlane *odClearance,
                            const ClearancePlane *idClearance, const ClearancePlane *faceClearance,
                            TraceList partRegions, TraceList stockProfiles, ClsList *cls);

// Groove Finishing (operation type 109): passes along the groove's walls and bottom, with
// multiple passes grooveStepPerCut apart over grooveTotalWidth, optionally zig-zag. Writes back
// the start point, snapEndZ/snapEndX and passCount. Statuses as groove roughing, and -20 when the
// user aborts.
int TPathTurnGrooveFinishing(const Stock *stock, const TurnTool *tool, TurnCutParams *cut,
                             const TurnEngRetParams *engRet, const MopFeeds *feeds, const ClearancePlane *odClearance,
                             const ClearancePlane *idClearance, const ClearancePlane *faceClearance,
                             TraceList partRegions, TraceList stockProfiles, ClsList *cls);
