// Turn finishing and turn follow curve: passes along the part profile (or a picked curve) at
// the stock allowance, one or several depth steps apart, optionally between a start and an end
// point on the profile.

#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/ttool.h"
#include "milling/taftrace.h"
#include "milling/tahnest.h"
#include "trace/TraceOffset.h"
#include "trace/trace_arc.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"
#include "turning/TPath.h"
#include "turning/TURNCutPattern.h"
#include "turning/TraceTurning.h"
#include "turning/TraceTurning_nest.h"
#include "turning/Tpathentryexit.h"
#include "turning/Tpathoutput.h"

namespace {

// Geometric zero of the depth checks: a step at or below it gives no finite pass count.
constexpr double kZeroDepth = 1e-14;
// A point further than this from the profile is moved onto it and written back.
constexpr double kOffProfile = 1e-14;

// A TraceList is an opaque handle to its head node, hence the cast. An empty list gives null,
// which the callers use as their test for nothing to cut.
Trace *firstTrace(TraceList list) { return list ? static_cast<TraceListNode *>(list)->trace : nullptr; }

// Frees a pass record with everything it owns.
void freeRecord(PassRecord **record) {
  // Accepts a record that was never made or is already freed, so destructors and error paths can
  // call it without a test of their own.
  if (!*record) return;
  BsList ring = *record;
  taftraceFreePassList(&ring);
  *record = nullptr;
}

// The record starts zeroed and linked to itself, because the record type is handled as a ring: a
// lone element must point to itself in both directions. The caller owns it and releases it with
// freeRecord.
int newRecord(PassRecord **out) {
  auto *record = static_cast<PassRecord *>(std::calloc(1, sizeof(PassRecord)));
  if (!record) return STATUS_ERR(ST_NO_MEMORY);
  record->next = record->prev = record;
  *out = record;
  return ST_OK;
}

}  // namespace

// Cuts the profile down to the stretch between the two containment points and puts that piece in
// its place. The result runs from the first point to the second, or, with forwardOnly, always
// along the profile's own direction. backwards reports that the second point does not lie further
// along the profile than the first; first and second, where given, receive the ends in the order
// the piece runs.
int TPathTakeContainedPiece(bool forwardOnly, TurnCutParams *cut, Trace **profile, bool *backwards, Point3 *first,
                            Point3 *second) {
  PathPosition start{}, end{};
  // Trace coordinates are the machine's Z in x and its X in y, so the pairs are written Z first
  // here and in the write-back.
  start.point = {cut->containZ1, cut->containX1, 0.0};
  end.point = {cut->containZ2, cut->containX2, 0.0};
  double startOff = 0.0, endOff = 0.0, startAlong = 0.0, endAlong = 0.0;
  int status = TraceTurningLocatePoint(*profile, &start, &startOff, &startAlong);
  if (status == ST_OK) status = TraceTurningLocatePoint(*profile, &end, &endOff, &endAlong);
  if (status != ST_OK) return status;
  // A start point already on the profile keeps the caller's exact numbers. The write-back happens
  // before the piece is extracted, so cut may be changed even when this function then fails.
  if (startOff > kOffProfile) {
    cut->containZ1 = start.point.x;
    cut->containX1 = start.point.y;
  }
  if (endOff > kOffProfile) {
    cut->snapEndZ = end.point.x;
    cut->snapEndX = end.point.y;
  }
  const TracePlace from{*profile, start.segment, start.point, start.parameter, 0};
  const TracePlace to{*profile, end.segment, end.point, end.parameter, 0};
  *backwards = !(startAlong < endAlong);
  // Example: the start lies 30 along the profile and the end 10, so backwards is set. Without
  // forwardOnly the extraction goes from start to end in direction -1; with it, from end to start
  // in direction 1, and the two reported points change places to match. Equal positions count as
  // backwards too.
  const bool swapped = forwardOnly && *backwards;
  Trace *piece = nullptr;
  status = swapped ? traceExtractBetween(1, *profile, &to, &from, &piece)
                   : traceExtractBetween(*backwards ? -1 : 1, *profile, &from, &to, &piece);
  if (status != ST_OK) return status;
  double length = 0.0;
  if (piece) traceGetLength(piece, &length);
  // Two containment points that fall together leave nothing usable to machine. The length test is
  // negated so that a NaN length is refused as well.
  if (!piece || ringCount(piece) < 2 || !(length > kZeroDepth)) {
    ringFree(&piece);
    return STATUS_ERR(ST_FAILURE);
  }
  // The old profile is given up only once the piece has passed the checks, so after a failure the
  // caller still holds its own profile.
  ringFree(profile);
  *profile = piece;
  if (first != nullptr) *first = swapped ? end.point : start.point;
  if (second != nullptr) *second = swapped ? start.point : end.point;
  return ST_OK;
}

namespace {

// Replaces every first finishing pass of the region by its pieces outside the cut boundary.
int clipRegionPasses(const Trace *boundary, TraceNest *region) {
  // The count is taken before the loop because the pieces go back into the very list that is being
  // emptied. It relies on new pieces being added behind the waiting entries; testing for an empty
  // list instead would clip the pieces again and again.
  const int count = bslistCount(region->subTree);
  for (int i = 0; i < count; ++i) {
    void *item = nullptr;
    bslistPopHead(&region->subTree, &item);
    auto *entry = static_cast<TraceNest *>(item);
    TraceList pieces = nullptr;
    int status = TraceTurningClipFinishPass(boundary, entry->trace, &pieces);
    // The popped entry no longer belongs to the region, so it is freed here whether or not the
    // clipping worked, and before the status is looked at.
    BsList single = entry;
    traceFreeTree(&single);
    if (status == ST_OK) status = TraceTurningAdoptAsNodes(&pieces, &region->subTree);
    traceFreeList(&pieces);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// Everything the finishing driver makes; freed on every path.
struct FinishWork {
  TraceList part = nullptr;      // prepared part profile (first entry) until the record takes it
  Trace *boundary = nullptr;     // the loop the nose centre may travel on
  PassRecord *record = nullptr;

  ~FinishWork() {
    freeRecord(&record);
    traceFreeList(&part);
    ringFree(&boundary);
  }
};

// Refuses bad input before any work starts. The pointers come first because the later tests read
// through them.
int finishingChecks(const TurnTool *tool, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                    const MopFeeds *feeds, const ClearancePlane *od, const ClearancePlane *id,
                    const ClearancePlane *face, TraceList partRegions, const ClsList *cls) {
  if (!cut || !engRet || !feeds || !od || !id || !face) return STATUS_ERR(ST_NULL_REF);
  if (!tool || !cls) return STATUS_ERR(ST_NULL_REF);
  if (!firstTrace(partRegions)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  // Written as "not at least zero" so that NaN is refused as well.
  if (!(cut->tolerance >= 0.0) || !(cut->finishTotalDepth >= 0.0) || !(cut->finishDepthPerCut >= 0.0))
    return STATUS_ERR(TURN_ERR_BAD_INPUTS);
  if (!(cut->stockAllowance >= 0.0) || !(cut->stockAllowance2 >= 0.0)) return STATUS_ERR(TURN_ERR_BAD_STOCK_VALUES);
  // Several passes need a positive step no larger than the total depth: 0.3 per cut in a total of
  // 0.2 is refused. With a single pass the two depths only have to be not negative.
  if (cut->multiplePasses &&
      (cut->finishDepthPerCut > cut->finishTotalDepth || !(cut->finishDepthPerCut > kZeroDepth)))
    return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);
  const int status = TPathCheckEntryExitParams(cut->approachType, engRet);
  if (status != ST_OK) return status;
  if (!ToolTurnToolSuitsDirection(cut->approachType, tool)) return STATUS_ERR(TURN_ERR_BAD_APPROACH);
  return ST_OK;
}

// Runs the finishing steps in a fixed order: prepare the part, build the cut boundary, fit the
// profile to approach, insert and limits, offset it into passes, add the depth levels, then entry
// and exit moves, and finally the output. The profile is changed in place through part, and an
// early return leaves the clean-up to FinishWork.
int finishingWork(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                  const MopFeeds *feeds, const ClearancePlane *od, const ClearancePlane *id, const ClearancePlane *face,
                  TraceList partRegions, TraceList stockProfiles, ClsList *cls) {
  FinishWork work;
  const double tolerance = cut->tolerance;
  const double simplify = tolerance / 4.0;
  int status = traceListPrepareRegions(TRACE_REGION_OPEN_ALLOWED, &simplify, partRegions, &work.part);
  if (status != ST_OK) return status;
  if (!firstTrace(work.part)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  // Points into the list node, so every step that replaces the trace also updates the list that is
  // later used for the clearance and handed to the record.
  Trace **part = &static_cast<TraceListNode *>(work.part)->trace;

  status = TraceTurningPreparePart(part);
  BBox box;
  bsInitBox(&box);
  if (status == ST_OK) {
    // The box is measured before the profile is closed and serves the adjustment for an inner
    // approach further down, when the profile itself has already changed.
    traceGetBBox(*part, &box);
    status = TraceTurningCloseProfile(*part);
  }
  int orientation = 0, wrongWay = 0;
  if (status == ST_OK) status = traceGetOrientation(*part, &orientation);
  if (status == ST_OK) status = TraceTurningCheckDirection(*part, &wrongWay);
  const Point3 direction{1, 0, 0};
  if (status == ST_OK)
    status = TraceTurningBuildCutBoundary(*part, orientation, wrongWay, tolerance, tool, cut->stockAllowance,
                                          cut->stockAllowance, &direction, &work.boundary);
  if (status != ST_OK) return status;
  // The boundary above was built from the closed profile, so these adjustments must stay after it.
  // A face approach gets the outer adjustment first and then its own.
  switch (cut->approachType) {
    case TURN_APPROACH_OUTER: status = TraceTurningAdjustForOD(part); break;
    case TURN_APPROACH_FACE:
      status = TraceTurningAdjustForOD(part);
      if (status == ST_OK) status = TraceTurningAdjustForFace(part);
      break;
    case TURN_APPROACH_INNER: status = TraceTurningAdjustForID(&box, part); break;
    default: break;
  }
  if (status == ST_OK) status = TraceTurningAdjustForInsert(tool, part);
  if (status == ST_OK) status = TraceTurningPreparePart(part);
  if (status != ST_OK) return status;

  // The limits of the cut.
  if (cut->useContainment) {
    bool backwards = false;
    status = TPathTakeContainedPiece(false, cut, part, &backwards, nullptr, nullptr);
    if (status != ST_OK) return status;
    // The piece now runs against the direction in which orientation and wrongWay were measured, so
    // both are turned over. Otherwise the offset step below would be told a direction the piece no
    // longer has.
    if (backwards) {
      orientation = orientation == -1 ? 1 : -1;
      wrongWay = wrongWay ? 0 : 1;
    }
  } else if (cut->approachType == TURN_APPROACH_OUTER || cut->approachType == TURN_APPROACH_INNER) {
    BBox limit;
    bsInitBox(&limit);
    traceGetBBox(*part, &limit);
    // Pieces on the frame of the box are dropped: an outer profile keeps its largest radius, a
    // bore its mouth and its smallest radius, which lies on the frame too.
    if (cut->approachType == TURN_APPROACH_OUTER) {
      // Example: with a largest radius of 25 the limit moves to 25.001, so a cylinder at 25 is no
      // longer on the frame and stays, while pieces on the other three sides still are and go.
      limit.maxY += 0.001;
    } else {
      // For a bore two sides are moved out, the largest Z and the smallest radius. Pieces on the
      // smallest Z and on the largest radius are still dropped.
      limit.maxX += 0.001;
      limit.minY -= 0.001;
    }
    status = TraceTurningClipToBox(&limit, part);
  } else if (cut->approachType == TURN_APPROACH_FACE) {
    status = TraceTurningPreparePart(part);
  }
  if (status != ST_OK) return status;

  int passCount = 1;
  double step = 0.0;
  status = TPathFinishPassCount(cut, tolerance, &passCount, &step);
  if (status != ST_OK) return status;
  cut->passCount = passCount;

  // Example for an outer approach: allowance 0.5, three passes with step 0.2 and tip radius 0.4
  // give 0.5 + 0.6 + 0.8 = 1.9. An inner approach leaves the allowance out and gets 1.4. For a
  // single pass the step is 0, so the middle term vanishes.
  const double margin = (cut->approachType == TURN_APPROACH_INNER ? 0.0 : cut->stockAllowance) + passCount * step +
                        2.0 * tool->tipRadius;
  double clearance = 0.0;
  status = TraceTurningComputeClearance(cut, engRet, od, id, face, stock, work.part, stockProfiles, margin, &clearance);
  if (status != ST_OK) return status;

  status = newRecord(&work.record);
  if (status != ST_OK) return status;
  work.record->loops = work.part;   // the record owns the prepared profile from here
  // Without this reset the destructor would free the profile twice, once through the record and
  // once as part. The clearance above still reads the list through part, so the handover has to
  // come after it.
  work.part = nullptr;
  status = tahnestLinkLoops(work.record);
  if (status != ST_OK) return status;

  status = TraceTurningFinishOffsets(firstTrace(partRegions), cut->approachType, TPATH_DRIVER_FINISHING, orientation,
                                     0, wrongWay, tolerance, tool, tool->tipRadius, cut->stockAllowance,
                                     cut->stockAllowance, &direction, work.record->nest);
  if (status != ST_OK) return status;

  // The regions form a ring. The loops below run their body before testing for the end, so they
  // need a head that is not null.
  auto *head = static_cast<TraceNest *>(work.record->nest);
  TraceNest *node = head;
  do {
    if (node->subTree) {
      status = clipRegionPasses(work.boundary, node);
      if (status != ST_OK) return status;
    }
    // Read again after the clipping, which swaps the entries for new ones and may leave none.
    auto *entries = static_cast<TraceNest *>(node->subTree);
    if (entries) {
      TraceNest *entry = entries;
      do {
        status = TraceTurningFinishLevels(cut->approachType, tolerance, tool, step, 0, passCount, work.record->nest,
                                          entry);
        if (status != ST_OK) return status;
        entry = entry->next;
      } while (entry != entries);
    }
    // Asked once per region, so a stop takes effect after the levels of the current region are
    // made. Nothing has been written to cls by this function at that point, and the work record is
    // freed on return.
    if (PollUserAbort()) return ST_ABORTED;   // no error trace for the user's own stop
    TraceOffsetOrientTree(cut->zigZag ? 2 : 0, 0, node->subTree);
    status = TraceTurningCollectRegion(node);
    // The extension grows with the depth step, for example 0.4 for a step of 0.2, and is zero for
    // a single pass.
    if (status == ST_OK) status = TraceTurningExtendPasses(work.boundary, 2.0 * step, &node->groups);
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != head);

  // Entry and exit moves get a loop of their own, so they are added only when every region has its
  // passes collected and extended to their final ends.
  node = head;
  do {
    status = TpathentryexitAddAll(TPATH_DRIVER_FINISHING, cut->approachType, engRet, node);
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != head);

  status = TpathoutputWriteTree(work.record->loops, cut, engRet, feeds, 0, MOTION_ZLEVEL, TPATH_DRIVER_FINISHING, head,
                                clearance, nullptr, nullptr, nullptr, cls);
  if (status != ST_OK) return status;
  // The start and end output needs only the parameters and the clearance, so the passes can go
  // now. freeRecord clears the pointer, which makes the later call in the destructor harmless.
  freeRecord(&work.record);
  status = TpathoutputWriteStart(cut, tolerance, clearance, cls);
  if (status == ST_OK) status = TpathoutputWriteEnd(cut, tolerance, clearance, cls);
  return status;
}

}  // namespace

// Gives the number of passes, counting the one on the profile itself, and the distance between
// them. Total 0.2, per cut 0.05 and tolerance 0.001 give 0.199 / 0.05 = 3.98, rounded up to 4
// steps, so 5 passes. The step is never shrunk to fit: a total of 0.22 gives 5 steps, and the
// farthest pass lies at 0.25.
int TPathDividePasses(bool multiplePasses, double total, double perCut, double tolerance, int *passCount,
                      double *step) {
  if (!passCount || !step) return STATUS_ERR(ST_BAD_ARGS);
  *passCount = 1;
  *step = 0.0;
  if (!multiplePasses) return ST_OK;
  // Also protects the division below from zero, negative and NaN values, as this function can be
  // called without the checks of the drivers.
  if (!(perCut > kZeroDepth)) return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);
  // A rest within the tolerance is no further step: 0.2 / 0.05 is 4 steps, never 5 by rounding.
  const double steps = std::ceil((total - std::fabs(tolerance)) / perCut);
  // Converting a double beyond the range of int is undefined, so a count that large is refused
  // first, leaving room for the extra pass. The negated test catches NaN as well. A total smaller
  // than the tolerance gives zero or negative steps, which are raised to 0 and leave one pass.
  if (!(steps < double(INT_MAX - 1))) return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);
  *passCount = int(std::fmax(steps, 0.0)) + 1;
  *step = perCut;
  return ST_OK;
}

int TPathFinishPassCount(const TurnCutParams *cut, double tolerance, int *passCount, double *step) {
  if (!cut) return STATUS_ERR(ST_BAD_ARGS);
  return TPathDividePasses(cut->multiplePasses, cut->finishTotalDepth, cut->finishDepthPerCut, tolerance, passCount,
                           step);
}

// Every call of TPathBeginDriver is matched by TPathEndDriver, also after failed checks, and the
// value returned is the one the latter makes of the status. Work begins only when the checks have
// passed.
int TPathTurnFinishing(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                       const MopFeeds *feeds, const ClearancePlane *odClearance, const ClearancePlane *idClearance,
                       const ClearancePlane *faceClearance, TraceList partRegions, TraceList stockProfiles,
                       ClsList *cls) {
  TPathBeginDriver(TPATH_DRIVER_FINISHING);
  int status = finishingChecks(tool, cut, engRet, feeds, odClearance, idClearance, faceClearance, partRegions, cls);
  if (status == ST_OK) {
    BeginBusy();
    // The checks let any tolerance from zero upward through; this stricter limit stops 0 or 1e-7
    // with an error code of its own.
    if (!(cut->tolerance >= 1e-6))
      status = STATUS_ERR(ST_BAD_TOLERANCE);
    else
      status = finishingWork(stock, tool, cut, engRet, feeds, odClearance, idClearance, faceClearance, partRegions,
                             stockProfiles, cls);
  }
  return TPathEndDriver(TPATH_DRIVER_FINISHING, status, cls);
}

// ---------------------------------------------------------------------------------------------
// Follow curve

namespace {

// The direction away from the material side of the approach type.
Point3 awayDirection(int approachType) {
  // TPathFollowCurvePasses subtracts this vector, so its stepped copies lie on the opposite side:
  // towards larger y for an outer approach, smaller y for an inner one and larger x for a face.
  switch (approachType) {
    case TURN_APPROACH_INNER: return {0, 1, 0};
    case TURN_APPROACH_FACE: return {-1, 0, 0};
    default: return {0, -1, 0};
  }
}

// Unlike finishingChecks, this does not test the tolerance or the allowances; followCurveWork
// takes its tolerance from bsGetTolerance instead of from cut.
int followCurveChecks(const TurnTool *tool, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                      const MopFeeds *feeds, const ClearancePlane *od, const ClearancePlane *id,
                      const ClearancePlane *face, TraceList partRegions, const ClsList *cls) {
  if (!cut || !engRet || !feeds || !od || !id || !face) return STATUS_ERR(ST_NULL_REF);
  if (!tool || !cls) return STATUS_ERR(ST_NULL_REF);
  if (!firstTrace(partRegions)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  if (cut->multiplePasses &&
      (cut->finishDepthPerCut > cut->finishTotalDepth || !(cut->finishDepthPerCut > kZeroDepth)))
    return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);
  const int status = TPathCheckEntryExitParams(cut->approachType, engRet);
  if (status != ST_OK) return status;
  if (!ToolTurnToolSuitsDirection(cut->approachType, tool)) return STATUS_ERR(TURN_ERR_BAD_APPROACH);
  return ST_OK;
}

// The piece of the curve from the start point to the end point (moved onto the curve and written
// back as finishing does), always running from the start point.
int followCurvePiece(TurnCutParams *cut, Trace **curve) {
  // The direction flag is dropped because the follow curve keeps no orientation that would have to
  // be turned over; the order of the two points alone decides which way the tool runs.
  bool backwards = false;
  return TPathTakeContainedPiece(false, cut, curve, &backwards, nullptr, nullptr);
}

// Here the curves stay with this struct for the whole run. The record holds only copies of them,
// so both are freed independently, with no handover as in FinishWork.
struct FollowWork {
  TraceList curves = nullptr;
  PassRecord *record = nullptr;
  ~FollowWork() {
    freeRecord(&record);
    traceFreeList(&curves);
  }
};

int followCurveWork(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                    const MopFeeds *feeds, const ClearancePlane *od, const ClearancePlane *id,
                    const ClearancePlane *face, TraceList partRegions, TraceList stockProfiles, ClsList *cls) {
  FollowWork work;
  double t = 0.0;
  bsGetTolerance(7, &t);
  int status = traceListPrepareRegions(TRACE_REGION_OPEN_ALLOWED | TRACE_REGION_NO_SELF_CHECK | TRACE_REGION_KEEP_Z |
                                           TRACE_REGION_KEEP_ZERO_SEGMENTS,
                                       nullptr, partRegions, &work.curves);
  if (status != ST_OK) return status;
  if (!firstTrace(work.curves)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  if (cut->useContainment) {
    status = followCurvePiece(cut, &static_cast<TraceListNode *>(work.curves)->trace);
    if (status != ST_OK) return status;
  }
  // The count is needed here for the clearance margin. TPathFollowCurvePasses works it out again
  // from the same depths and the same tolerance, and the two must stay in step, or the clearance
  // would be figured for a different number of passes.
  int passCount = 1;
  double step = 0.0;
  status = TPathFinishPassCount(cut, t, &passCount, &step);
  if (status != ST_OK) return status;
  cut->passCount = passCount;
  double clearance = 0.0;
  status = TraceTurningComputeClearance(cut, engRet, od, id, face, stock, work.curves, stockProfiles,
                                        passCount * step + 2.0 * tool->tipRadius, &clearance);
  if (status == ST_OK) status = TPathFollowCurvePasses(work.curves, tool, cut, &work.record);
  if (status != ST_OK) return status;

  // The record built above has exactly one node with one group, so the entry and exit calls
  // address that group directly instead of walking a ring.
  auto *node = static_cast<TraceNest *>(work.record->nest);
  auto *group = static_cast<TraceGroup *>(node->groups);
  if (group && group->traces) {
    status = TpathentryexitAddEngage(TPATH_DRIVER_FOLLOW_CURVE, cut->approachType, engRet, group);
    if (status == ST_OK) status = TpathentryexitAddApproach(TPATH_DRIVER_FOLLOW_CURVE, cut->approachType, engRet, group);
    if (status == ST_OK) status = TpathentryexitAddRetract(TPATH_DRIVER_FOLLOW_CURVE, cut->approachType, engRet, group);
    if (status == ST_OK) status = TpathentryexitAddDepart(TPATH_DRIVER_FOLLOW_CURVE, cut->approachType, engRet, group);
    if (status != ST_OK) return status;
  }
  status = TpathoutputWriteTree(work.curves, cut, engRet, feeds, 0, MOTION_ZLEVEL, TPATH_DRIVER_GROOVE_FINISHING, node,
                                clearance, nullptr, nullptr, nullptr, cls);
  if (status != ST_OK) return status;
  freeRecord(&work.record);
  status = TpathoutputWriteStart(cut, t, clearance, cls);
  if (status == ST_OK) status = TpathoutputWriteEnd(cut, t, clearance, cls);
  return status;
}

}  // namespace

// Builds a record with one node and one group whose traces are the passes, farthest copy first.
// The curves are only read and stay with the caller, who also owns the record in out. On a failure
// past the argument checks out is null and everything made here is freed.
int TPathFollowCurvePasses(TraceList curves, const TurnTool *tool, TurnCutParams *cut, PassRecord **out) {
  if (!cut || !tool) return STATUS_ERR(ST_NULL_REF);
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  const Trace *curve = firstTrace(curves);
  if (!curve) return STATUS_ERR(ST_NOTHING_TO_CUT);
  double t = 0.0;
  bsGetTolerance(7, &t);
  int passCount = 1;
  double step = 0.0;
  int status = TPathFinishPassCount(cut, t, &passCount, &step);
  if (status != ST_OK) return status;
  cut->passCount = passCount;

  PassRecord *record = nullptr;
  if ((status = newRecord(&record)) != ST_OK) return status;
  auto *node = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  // Both allocations are tested together; std::free accepts null, so it does not matter which of
  // them failed.
  if (!node || !group) {
    std::free(node);
    std::free(group);
    freeRecord(&record);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  // Both are rings of one, like the record. Once they are attached, freeRecord releases them too,
  // while the passes remain a separate list until the group takes them near the end.
  node->next = node->prev = node;
  group->next = group->prev = group;
  node->groups = group;
  record->nest = node;

  TraceList passes = nullptr;
  if (!cut->multiplePasses) {
    status = traceListAppendCopy(curve, &passes);
  } else {
    const Point3 away = awayDirection(cut->approachType);
    Trace *joined = nullptr;
    // Counts down so that the farthest copy is cut first and the last one, i = 0, lies on the
    // curve itself. Three passes with step 0.1 lie at 0.2, 0.1 and 0.
    for (int i = passCount - 1; status == ST_OK && i >= 0; --i) {
      Trace *copy = nullptr;
      status = traceCopy(curve, &copy);
      if (status != ST_OK) break;
      // Example for an outer approach, where away is (0, -1): i = 2 and step 0.1 give a shift of
      // (0, 0.2).
      const Point3 shift{-i * step * away.x, -i * step * away.y, 0.0};
      traceTranslate(copy, &shift);
      if (!cut->zigZag) {
        status = traceListAppendTrace(copy, &passes);   // frees the copy on a failure
        continue;
      }
      // Zig-zag: the farthest copy keeps the curve's direction, every second one runs back.
      if ((passCount - i) % 2 == 0) ringReverse(copy);
      // The first copy becomes the start of one continuous trace and must not be freed here. Later
      // copies are joined to it, and whatever is left of them is released whether or not the join
      // worked.
      if (!joined) {
        joined = copy;
      } else {
        status = traceJoin(&copy, &joined);
        ringFree(&copy);
      }
    }
    if (status == ST_OK && joined) {
      status = traceListAppendTrace(joined, &passes);   // frees the trace on a failure
      // The list call has taken the trace over in either case, so the pointer is cleared to keep
      // the ringFree below from freeing it a second time. That call is meant for a chain left half
      // built when a copy or join fails.
      joined = nullptr;
    }
    ringFree(&joined);
  }
  if (status != ST_OK) {
    traceFreeList(&passes);
    freeRecord(&record);
    return status;
  }
  // The list is circular, so the walk ends when the next node is the head again; an empty list
  // skips the loop.
  for (auto *pass = static_cast<TraceListNode *>(passes); pass;) {
    pass->motionType = TPATH_CODE_CUT;
    pass = pass->next == passes ? nullptr : pass->next;
  }
  group->traces = passes;
  *out = record;
  return ST_OK;
}

// Same frame as TPathTurnFinishing, but without the lower limit on cut->tolerance, which the
// follow curve does not use for its own passes.
int TPathTurnFollowCurve(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                         const MopFeeds *feeds, const ClearancePlane *odClearance, const ClearancePlane *idClearance,
                         const ClearancePlane *faceClearance, TraceList partRegions, TraceList stockProfiles,
                         ClsList *cls) {
  TPathBeginDriver(TPATH_DRIVER_FOLLOW_CURVE);
  int status =
      followCurveChecks(tool, cut, engRet, feeds, odClearance, idClearance, faceClearance, partRegions, cls);
  if (status == ST_OK) {
    BeginBusy();
    status = followCurveWork(stock, tool, cut, engRet, feeds, odClearance, idClearance, faceClearance, partRegions,
                             stockProfiles, cls);
  }
  return TPathEndDriver(TPATH_DRIVER_FOLLOW_CURVE, status, cls);
}
