#pragma once
// Pass output: turns passes into ClsList records (moves, arcs, motion-type records, the cutter
// compensation words of passes) and links consecutive passes by retract, transfer and engage
// at the clearance height.
//
// A pass is a trace in a TraceListNode: its motionType word is the motion code mapped by
// clsMotionTypeFromPointCode, its compensation word the pass code (203 .. 209). The "last
// position" of a list is the end point and direction of its last move (clsGetEndDirection).

#include <functional>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct ClsList;
struct ProjPoint;

// The module's work arrays: created on first use, emptied on every later call. -7 without memory.
int pathoutputInitWorkArrays();
void pathoutputFreeWorkArrays();

// A driver's log lines and busy bracket: the start line at once; on leaving, the busy state
// ended when beginBusy was called, the list emptied when `status` is not ST_OK, the end line.
struct PathDriverFrame {
  const char *endLine;
  ClsList *list;
  int status = 0;
  bool busy = false;
  PathDriverFrame(const char *startLine, const char *end, ClsList *l);
  ~PathDriverFrame();
  PathDriverFrame(const PathDriverFrame &) = delete;
  PathDriverFrame &operator=(const PathDriverFrame &) = delete;
  void beginBusy();
};

// The frame of a pass-record driver: the start log line; -2 when the inputs are not all there;
// else busy while `build` runs on a new empty pass record (a ring of one, freed with its passes
// afterwards; -7 when it cannot be made); the work arrays freed, the list emptied on failure, the
// end log line.
struct PassRecord;
int pathoutputRunPassDriver(const char *startLine, const char *endLine, bool inputsPresent, ClsList *list,
                            const std::function<int(PassRecord *)> &build);

// Nothing when the two points are not more than 1e-6 apart in XY; otherwise RETRACT up to the
// clearance height, TRANSFER over the to point, ENGAGE down to it.
int pathoutputAddLinkMove(const Point3 *from, const Point3 *to, double clearanceZ, ClsList *list);
// The moves of one trace; its end point and end direction (either may be null). -34 for a null
// trace.
int pathoutputWriteTrace(const Trace *trace, Point3 *endPoint, Point3 *endDirection, ClsList *list);
// One pass linked from the list's last position.
int pathoutputWritePass(double clearanceZ, const Trace *trace, ClsList *list);
// Every trace of the list as a pass, with its node's motion code.
int pathoutputWriteTraceList(double clearanceZ, TraceList traces, ClsList *list);
// The passes of a list of TraceGroup records (zero-length segments of the passes are removed in
// place); motionType -1 writes no leading motion record. *passCount (may be null) grows by one
// per pass written.
int pathoutputWriteGroups(int motionType, double clearanceZ, BsList groups, int *passCount, ClsList *list);
// The groups of every node of a nest tree, parents before children.
int pathoutputWriteNestGroups(int motionType, BsList nest, double clearanceZ, ClsList *list);
// Nest trees whose nodes carry a level loop and pass groups.
int pathoutputWriteNestList(double clearanceZ, BsList nest, ClsList *list);
int pathoutputWriteNestTopDown(double clearanceZ, TraceNest *node, ClsList *list);
int pathoutputWriteNestBottomUp(double clearanceZ, TraceNest *node, ClsList *list);
int pathoutputWriteNestGroupsOnly(double clearanceZ, TraceNest *node, ClsList *list);
int pathoutputWriteNestLoop(double clearanceZ, TraceNest *node, ClsList *list);

// Projected points (ProjPoint). The caller keeps the last written point and the gap state
// between calls (set the state to 1 at the start of a pass); *direction (may be null) gets the
// direction of the last step written.
int pathoutputWriteProjectedPass(double clearanceZ, ProjPoint *lastPoint, int *gapState, Point3 *direction,
                                 const ElemArray *points, ClsList *list);
int pathoutputWriteProjectedRing(double clearanceZ, ProjPoint *lastPoint, int *gapState, Point3 *direction,
                                 const Ring *points, ClsList *list);

// ---------------------------------------------------------------------------------------------
// Engage, retract and links over the part. A query is a SegmentProjector over the projection
// object whose output is an array of ProjPoint records; without one no gouge test is made and
// links stay at the clearance height.

struct ClsSelection;
struct MillEngRetParams;
struct Proj;
struct SegmentProjector;
struct Stock;

// The last output step of the 3-axis drivers: every plain link replaced, lead-in and lead-out
// added. -2 for a missing or empty list or a missing projection object; -19 when the list holds
// no move.
int pathoutputFinishLinks(const Stock *stock, Proj *proj, const MillEngRetParams *engRet, double clearanceZ,
                          ClsList *list);
// Replaces every retract-transfer-engage link between two passes by the retract, transfer and
// engage of the parameters; low links run at the highest part height under the link plus the
// link tolerance. `leadTolerance` is the gouge margin and the chord error of arc leads.
int pathoutputProcessLinks(double leadTolerance, SegmentProjector *query, const MillEngRetParams *engRet,
                           double clearanceZ, ClsList *list);
// The engage before the first move (after the MOTION/START word) and the retract after the last.
// `sideFlag` (may be null): 0 left, 1 right for side leads when there is no query. -2 for a
// missing list or one without records; -19 when it holds no move.
int pathoutputAddLeadIn(double leadTolerance, SegmentProjector *query, const int *sideFlag,
                        const MillEngRetParams *engRet, double clearanceZ, ClsList *list);
int pathoutputAddLeadOut(double leadTolerance, SegmentProjector *query, const int *sideFlag,
                         const MillEngRetParams *engRet, double clearanceZ, ClsList *list);
// *gouges 1 when the part under the lead (an array of Point3) reaches above it by more than the
// lead tolerance of the query's projection object; with skipStart the points within that
// tolerance (XY) of the lead's first point are not tested. `work` takes the projected points.
int pathoutputLeadGouges(int skipStart, const ElemArray *lead, SegmentProjector *query, ElemArray *work,
                         int *gouges);
// The highest valid tool height along the segment, -DBL_MAX when nothing is hit.
int pathoutputLinkMaxHeight(const Point3 *a, const Point3 *b, SegmentProjector *query, double *height);
// The side of a side lead at the point for the direction of travel: *side 0 left, 1 right (the
// lower side, or by the side flag without a query). -2 for null arguments.
int pathoutputChooseLeadSide(const Point3 *point, const Point3 *direction, SegmentProjector *query,
                             const int *sideFlag, int *side);
// Gouge tests of traces (arcs linearized within the lead tolerance); `whichEnd` 0 ignores the
// points near the trace's end, 1 those near its start.
int pathoutputTraceGouges(const Trace *trace, SegmentProjector *query, int *gouges);
int pathoutputTraceGougesAway(int whichEnd, const Trace *trace, SegmentProjector *query, int *gouges);
// The toolpath editor's cut: the records between each pair of the selection are removed and the
// tool leaves the cut's start by a vertical retract of the retract height and comes back at its
// end by a vertical engage of the engage height (none at the list's first or last move).
// *changed (may be null) is 1 when anything was removed. -2 for a missing or empty list.
int pathoutputWriteSelection(Proj *proj, const MillEngRetParams *engRet, double clearanceZ, Ring *selection,
                             ClsList *list, int *changed);
