#pragma once
// Writing turning passes into an operation's cutter-location list: the moves of every pass with
// their motion types, the links between consecutive passes at a clearance or skim level, pecked
// plunges, dwells, and the moves from the start position to the first pass and back out after the
// last one. Points are written as the trace points' (x, y, z) in the turning plane (x the spindle
// axis, y the radius).
//
// Pass lists: a node's `groups` hold TraceGroup records whose TraceLists are the passes in cutting
// order; each entry's motionType word holds its move code (101 cut, 300 to 303 entry and exit
// moves, 305 and 306 the pecks of parting off); a code without a mapping is written as a cut.
//
// Link boundary: a TraceList whose first trace is the curve the links must clear. Clearance level:
// a radius (y) for the outer and inner diameter, an axial position (x) for the face.
//
// Every function adds records only at the tail of the list, except TpathoutputWriteStart.

#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"
#include "turning/TPath.h"

struct ClsList;
struct MopFeeds;

// The dwell of an operation in seconds: dwellMode 1 dwellTime, 2 dwellRevolutions x 60 / the
// spindle speed of `feeds` (0 when its magnitude is not above 1e-6), any other mode 0.
double TpathoutputGetDwell(const TurnCutParams *cut, const MopFeeds *feeds);

// Writes a CLS_MOTION record with `motionType` unless it is -1, then for each node of the list
// starting at `nodes` its passes, then recursively the regions inside each of its children. The
// three work pointers are not read.
int TpathoutputWriteTree(TraceList boundary, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                         const MopFeeds *feeds, int plungeFlag, int motionType, int operationType, TraceNest *nodes,
                         double clearance, void *work1, void *work2, void *work3, ClsList *cls);

// The passes of a group list, linked to the end of the list and to each other. *passCount (may be
// null) grows by one per written pass. Passes are cleaned of zero-length segments in place.
int TpathoutputWritePasses(TraceList boundary, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                           const MopFeeds *feeds, int plungeFlag, int motionType, int operationType, double clearance,
                           BsList groups, int *passCount, ClsList *cls);

// Parting-off passes: every point a CLS_GOTO, a dwell (none of 0 seconds) and a retract motion
// between a peck in (305) and the peck out (306) that follows it.
int TpathoutputWritePartOffPasses(TraceList boundary, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                                  const MopFeeds *feeds, int motionType, double clearance, BsList groups,
                                  ClsList *cls);

// The link from P (end of a pass) to Q (start of the next): out to the clearance level with
// cutTransfer 0, out to the skim level above the boundary with cutTransfer 1, across, and in to Q.
// The tangents are not read. Nothing for P and Q within 1e-6 in XY. -9 for a null cut, engRet or
// boundary, -33 when the machining tolerance is below 1e-6.
int TpathoutputWriteLink(TraceList boundary, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                         const Point3 *p, const Point3 *pTangent, const Point3 *q, const Point3 *qTangent,
                         double clearance, ClsList *cls);

// The level a link from P to Q keeps to clear the boundary (null: none; without arcs) between
// them: the greatest y (type 0), smallest y (type 1) or greatest x (type 2) of P, Q and the
// boundary's points between them.
int TpathoutputGetLinkLevel(int approachType, const Point3 *p, const Point3 *q, const Trace *boundary, double *level);

// A pecked plunge from `start` along the unit `direction` over `length`: pecks of `firstDepth`,
// then `nextDepth` more each, a dwell of `dwellSeconds` after each peck when `dwellFlag` is not
// 0, a retract to the retract point (retractMode 0) or by `retractDistance` back from the depth,
// and a transfer back to the retract point. -703 when the length is 1e-6 or more and the first
// depth, or the next depth where pecks follow, is not above 1e-6, or when more than 100,000
// pecks would follow.
int TpathoutputMakeLinkMoves(const Point3 *start, const Point3 *direction, const Point3 *retract,
                             double approachDistance, double length, double firstDepth, double nextDepth,
                             double dwellFlag, double dwellSeconds, int retractMode, double retractDistance,
                             ClsList *cls);

// Inserts after the MOTION/START post word a TRANSFER to the first point moved out to the
// clearance level and a PLUNGE to the first point. -2 for a null list, a list without records or
// without the MOTION/START word, -19 when it holds fewer than two distinct points.
int TpathoutputWriteStart(const TurnCutParams *cut, double tolerance, double clearance, ClsList *cls);
// Appends a TRANSFER from the last point out to the clearance level. -2 and -19 as above.
int TpathoutputWriteEnd(const TurnCutParams *cut, double tolerance, double clearance, ClsList *cls);
