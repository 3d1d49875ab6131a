#pragma once
// Turning profiles in the lathe plane (x along the spindle axis, y the radius, z = 0): preparing
// the part and stock profiles, the clearance level, offsets of profiles and regions for the tool,
// the adjustment of the part profile for the approach side and the insert, and region clipping
// and profile measures. Every function returns 0 or a negative status and frees what it made on
// every path; a function that replaces a caller's trace frees the trace it replaces.
//
// Side flag of the offsets: 0 reverses a closed loop before offsetting and the results after,
// 1 offsets it as it runs (the wrong-way flag of TraceTurningCheckDirection). Cut type: 0 plain,
// 1 corner loops kept, 2 corners extended (open profiles only).

#include <cstdint>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct ClearancePlane;
struct Stock;
struct TurnCutParams;
struct TurnEngRetParams;
struct TurnTool;

// A position on a trace: the trace, the start node of the segment that holds it, the point and
// the parameter on that segment.
struct PathPosition {
  Trace *trace;
  RingNode *segment;
  Point3 point;
  double parameter;
};

// ---- Profiles

// Cuts the part profile back to the first quadrant: the one piece whose middle lies there
// replaces it. -707 when no piece or several remain; -9 for a null address or trace.
int TraceTurningPreparePart(Trace **profile);
// Closes an open profile along the axes (through the origin when its ends lie on different
// axes). -2 when an end lies on no axis; -9 for null.
int TraceTurningCloseProfile(Trace *profile);
// Replaces the list by the pieces of its traces that lie in the first quadrant. -9 for null.
int TraceTurningTrimProfile(TraceList *list);
// A new open profile from axis to axis made from the curve's one piece in the first quadrant.
// -1 when not exactly one piece remains; -2 for a null curve or a closed piece; -7.
int TraceTurningCreateProfile(const Trace *curve, Trace **out);
// Replaces the profile by its one piece inside the box (unchanged when the boxes do not meet).
// -707; -9 for null.
int TraceTurningClipToBox(const BBox *box, Trace **profile);
// flag 1 when the profile runs the wrong way for turning. -9; -33.
int TraceTurningCheckDirection(const Trace *profile, int *flag);
// Smallest y over the points, points at y = 0 ignored (the largest double when every point lies
// on the axis). -9 for null; the value may be null.
int TraceTurningGetMinRadius(const Trace *trace, double *value);
// The stock profile: the largest loop of the stock list clipped to the first quadrant, limited
// at the top of cut unless cut->topOfCutMode is 1. A null list gives 0 and no profile. -33; -1.
int TraceTurningPrepareStock(const TurnCutParams *cut, TraceList stockList, Trace **out);
// The stock grown for the tool by (nose radius - depth) when that is above 1e-6, else a copy;
// a new one-entry list. -2 for a null stock; -1; -7.
int TraceTurningBuildStockRegion(double tolerance, const Trace *stock, double noseRadius, double depth,
                                 TraceList *out);
// Closes an open profile through the origin with the chosen lines. -1; -9.
int TraceTurningBuildStockOutline(int firstLine, int secondLine, Trace **profile);
// The limit down to which roughing cuts (a copy of the part, or a line at the total depth); a
// null part or stock leaves *limit as it was. `tolerance` is not read.
int TraceTurningBuildCutRegion(double tolerance, const TurnCutParams *cut, const Trace *part, const Trace *stock,
                               Trace **limit);
// The clearance level of the approach direction by the mode of its record. A null part list
// leaves *level as it was. -60 for a mode outside 0..3; statuses of the stock preparation.
int TraceTurningComputeClearance(const TurnCutParams *cut, const TurnEngRetParams *engRet,
                                 const ClearancePlane *odClearance, const ClearancePlane *idClearance,
                                 const ClearancePlane *faceClearance, const Stock *stock, TraceList partList,
                                 TraceList stockList, double margin, double *level);
// flag 1 when a piece of the region lies inside the part side of the limit (closed through the
// origin when open), else 0 (also when a test is undecided). -1; -9.
int TraceTurningCheckGouge(const Trace *limit, const Trace *region, int *flag);

// ---- Offsets

// Offset loops of a closed trace (with retries on coarser copies) or offset curves of an open
// one; the list may come back empty. -33.
int TraceTurningOffsetRegion(int side, int cutType, double d1, double d2, const Point3 *direction, double t,
                             const double *s, const Trace *trace, TraceList *out);
// Offset curves of an open profile on its own side. -2 for a closed trace; -33; -7.
int TraceTurningOffsetSteps(int side, int cutType, double d1, double d2, const Point3 *direction, double t,
                            const double *s, const Trace *trace, TraceList *out);
// One raw offset of a closed trace by the variant (0 region loop, 1 doubled-back profile) and
// cut type, cut at its crossings and chained into closed loops. `s` is not read. -2 for an open
// trace; -33.
int TraceTurningOffsetByType(int variant, int cutType, double d1, double d2, const Point3 *direction, double t,
                             const double *s, const Trace *trace, TraceList *out);
// The loop on which the nose centre may travel: the closed profile offset by allowance + nose
// radius - t on each axis. `orientation` is not read. -1; -2 for a null profile.
int TraceTurningBuildCutBoundary(const Trace *profile, int orientation, int side, double t, const TurnTool *tool,
                                 double radialAllowance, double axialAllowance, const Point3 *direction,
                                 Trace **out);
// The roughing loops of all region nodes (TraceNest list), offset by d1 and d2 when the nose
// radius is above 1e-6, appended in region order to *out. Arguments marked not read are kept for
// the callers. -1; -2 for an empty node list; -7.
int TraceTurningRoughRegions(const Trace *part, int approachType, int operationType, int cutType, int orientation,
                             int side, int useContainment, double containZ1, double containX1, double containZ2,
                             double containX2, double t, const TurnTool *tool, double d1, double d2,
                             const Point3 *direction, BsList regions, TraceList *out);
// The first finishing offsets of every region node: its sub-tree and its trace list receive them.
// -1; -2 for an empty node list; -7.
int TraceTurningFinishOffsets(const Trace *part, int approachType, int operationType, int orientation, int cutType,
                              int side, double t, const TurnTool *tool, double noseRadius, double radialAllowance,
                              double axialAllowance, const Point3 *direction, BsList regions);
// Further finishing levels below the node, one step apart, as a chain of children until the
// level count is reached. -1 when a level would cross another region's pass; -2; -7.
int TraceTurningFinishLevels(int approachType, double t, const TurnTool *tool, double step, int depth,
                             int levelCount, BsList regions, TraceNest *node);
// Moves the traces of the node's tree, children first, as passes (motion 101) into the last
// group of *groups. -7.
int TraceTurningCollectNodes(TraceNest *node, BsList *groups);
// The passes of the region's sub-tree, gathered into the region's group list.
int TraceTurningCollectRegion(TraceNest *region);

// ---- Adjustment of the part profile for the approach and the insert
// Each adjusting operation replaces *profile on success by a closed trace of the same orientation
// (unchanged on failure; a null *profile returns 0).

int TraceTurningAdjustForOD(Trace **profile);
int TraceTurningAdjustForFace(Trace **profile);
int TraceTurningAdjustForID(const BBox *box, Trace **profile);
int TraceTurningAdjustGrooveForID(const BBox *box, Trace **profile);
// -2 for a null tool or address.
int TraceTurningAdjustForInsert(const TurnTool *tool, Trace **profile);
int TraceTurningAdjustForInsertSide(int side, int start, double insertAngle, Trace **profile);

// Cut-and-close steps: read the profile, store a new closed trace in *result (null first).
// -9 for a null profile; -33; -1 when no closed loop results.
int TraceTurningSplitAtTurns(int side, int start, const Trace *profile, Trace **result);
int TraceTurningMakeMonotone(int side, int start, const Trace *profile, Trace **result);
int TraceTurningRaiseAtTurns(const BBox *box, int start, const Trace *profile, Trace **result);
int TraceTurningSteepCutCW(double insertAngle, int start, Point3 *lastCut, int *cutFlag, const Trace *profile,
                           Trace **result);
int TraceTurningSteepCutCCW(double insertAngle, int start, Point3 *lastCut, int *cutFlag, const Trace *profile,
                            Trace **result);
// Splits the traces of *list at the closed boundary and frees the pieces inside it (or on it).
// 0 and nothing changed for a null boundary or list address; -7.
int TraceTurningRemoveInside(const Trace *boundary, TraceList *list);

// ---- Region clipping and profile measures

// Roughing's regions to machine: the counter-clockwise loops of the stock region less the part
// side of the roughing profile. Stock points carry flag 2, profile points flag 1. -9; -48 when
// they do not cross; -7.
int TraceTurningCombineRegions(const Trace *stockRegion, const Trace *roughRegion, TraceList *regions);
// Replaces the region list by its loops cut down to the containment (containment points flag 2).
// -9 for a null list address; -7.
int TraceTurningClipToContainment(const Trace *containment, TraceList *regions);
// Projects position->point onto the profile: fills the position, the distance and the length
// along the profile up to the projected point. -2 for a null profile or position.
int TraceTurningLocatePoint(const Trace *profile, PathPosition *position, double *distance, double *length);
// The pieces of the pass outside the boundary (the whole pass when they do not cross); a new
// list, null for a null boundary or pass. -7.
int TraceTurningClipFinishPass(const Trace *boundary, const Trace *pass, TraceList *pieces);
// The radius at which parting off starts: the highest crossing of the profile with three lines
// at partOffX, + w/4 and + w/2 (w the tool's blade width); 0 when none. -2 for a null profile.
int TraceTurningPartOffPoint(const TurnTool *tool, const Trace *profile, double partOffX, double *startRadius);
