/*
 * Produces the lathe's turn roughing toolpath and supplies the messages, log lines and begin/end
 * frame used by a driver run. Control runs from TPathTurnRoughing through the argument checks into
 * roughingWork, which turns the part profile into a boundary for the nose centre, intersects what
 * may be cut with the stock, and then builds and writes the passes region by region. Intermediate
 * geometry lives in one RoughingWork object, so an early return releases it through the
 * destructor. Statuses are passed up unchanged to TPathEndDriver, which empties the output list on
 * failure. The geometry uses x for the spindle axis and y for the radius.
 */
#include "turning/TPath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/ttool.h"
#include "milling/taftrace.h"
#include "milling/tahnest.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"
#include "turning/TURNCutPattern.h"
#include "turning/TraceTurning.h"
#include "turning/Tpathentryexit.h"
#include "turning/Tpathoutput.h"

namespace {

struct TurnMessage {
  int status;
  const char *text;
};

// Not every number in the code range has an entry: -710 has none and gets the general text of
// TPathGetErrorMessage. A new status needs a line here to be shown with its own words.
const TurnMessage kMessages[] = {
    {TURN_ERR_POINT_NOT_ON_TRACE, "Start and/or end point does not lie on the trace."},
    {TURN_ERR_BAD_INPUTS, "Invalid inputs. Please check parameters for zero and negative values."},
    {TURN_ERR_BAD_CUT_DEPTH,
     "Bad Cutting Depth Specifications!  Possible causes are zero/negative Depth Of Cut specified or Depth per Cut "
     "is greater than the total Cut-Depth."},
    {TURN_ERR_SAME_POINTS, "Please select distinct start and end points."},
    {TURN_ERR_BAD_TOP_OF_CUT, "Invalid top of cut."},
    {TURN_ERR_FINISH_STOCK, "Finishing stock should be smaller than the roughing stock."},
    {TURN_ERR_BAD_PART_REGION,
     "Invalid Part Region. Region should lie in the first quadrant of the XZ plane and intersect the X and Z axes."},
    {TURN_ERR_NO_STOCK, "No active stock! Please load stock before proceeding."},
    {TURN_ERR_BAD_APPROACH, "Tool cannot be used with selected Approach direction!  Please change tool to continue."},
    {TURN_ERR_BAD_CONTAINMENT, "Invalid containment definition!  Make the containment bigger and try again."},
    {TURN_ERR_BAD_PARTOFF_POINT, "Invalid part-off point."},
    {TURN_ERR_BAD_THREAD_LENGTH, "Invalid thread length!  Please check parameters and try again."},
};

struct DriverLog {
  int type;
  const char *first;
  const char *last;
};

const DriverLog kLogLines[] = {
    {TPATH_DRIVER_ROUGHING, "Starting Turn Rough Machining    ***********************************",
     "Ending Turn Rough Machining    ***********************************"},
    {TPATH_DRIVER_FINISHING, "Starting Turn Finish Machining    ***********************************",
     "Ending Turn Finish Machining    ***********************************"},
    {TPATH_DRIVER_GROOVE_ROUGHING, "Starting Turn Groove Rough Machining    ***********************************",
     "Ending Turn Groove Rough Machining    ***********************************"},
    {TPATH_DRIVER_GROOVE_FINISHING, "Starting Turn Groove Finish Machining    ***********************************",
     "Ending Turn Groove Finish Machining    ***********************************"},
    {TPATH_DRIVER_THREADING, "Starting Turn Threading    ***********************************",
     "Ending Turn Threading    ***********************************"},
    {TPATH_DRIVER_PARTING_OFF, "Starting Turn Part Off Machining        ***********************************",
     "Ending Turn Part Off Machining        ***********************************"},
    {TPATH_DRIVER_FOLLOW_CURVE, "Starting Turn Follow Curve Machining    ***********************************",
     "Ending Turn Follow Curve Machining    ***********************************"},
};

}  // namespace

const char *TPathGetErrorMessage(int status) {
  // The codes are negative, so the lowest one is the lower bound. For example -47 lies outside and
  // gives null, -708 gives the stock message, and -710 lies inside without an entry and gives the
  // general text at the end.
  if (status < TURN_ERR_BAD_THREAD_LENGTH || status > TURN_ERR_POINT_NOT_ON_TRACE) return nullptr;
  for (const TurnMessage &m : kMessages)
    if (m.status == status) return m.text;
  return "Unknown internal error!";
}

// Only the move block of the given approach type is examined, so a bad length in another block
// does not stop the operation. The kind and angle of the moves are not tested here.
int TPathCheckEntryExitParams(int approachType, const TurnEngRetParams *engRet) {
  if (!engRet) return STATUS_ERR(TURN_ERR_BAD_INPUTS);
  const EntryExitMoves *moves = nullptr;
  switch (approachType) {
    case TURN_APPROACH_OUTER: moves = &engRet->outerMoves; break;
    case TURN_APPROACH_INNER: moves = &engRet->innerMoves; break;
    case TURN_APPROACH_FACE: moves = &engRet->faceMoves; break;
    default: return STATUS_ERR(TURN_ERR_BAD_INPUTS);
  }
  // Written as "not below zero" so that a NaN length is refused as well.
  const double lengths[4] = {moves->approach.length, moves->engage.length, moves->retract.length,
                             moves->depart.length};
  for (double length : lengths)
    if (!(length >= 0.0)) return STATUS_ERR(TURN_ERR_BAD_INPUTS);
  // The skim clearance matters only when the transfer mode is 1; with another mode even a negative
  // value passes.
  if (engRet->cutTransfer == 1 && !(engRet->skimClearance >= 0.0)) return STATUS_ERR(TURN_ERR_BAD_INPUTS);
  return ST_OK;
}

// The result is never null, so callers can look at its first character to tell whether there is
// anything to log.
const char *TPathGetLogLine(int driverType, int last) {
  for (const DriverLog &d : kLogLines)
    if (d.type == driverType) return last ? d.last : d.first;
  return "";
}

void TPathBeginDriver(int driverType) {
  const char *line = TPathGetLogLine(driverType, 0);
  if (line[0]) WriteLogLine(line);
}

// The list may be null because this also runs after the argument checks have refused a null list.
// Clearing on failure means passes written before the error do not stay behind as a partial
// toolpath.
int TPathEndDriver(int driverType, int status, ClsList *cls) {
  if (status != ST_OK && cls) clsClear(cls);
  EndBusy();
  const char *line = TPathGetLogLine(driverType, 1);
  if (line[0]) WriteLogLine(line);
  return status;
}

int TPathCheckMotionStart(const ClsList *cls) {
  if (!cls || !clsFindMotionStart(cls)) return STATUS_ERR(ST_BAD_ARGS);
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Turn roughing

namespace {

// Gives null both for an empty list and for a head node without a trace, so one test by the caller
// covers both cases.
Trace *firstTrace(TraceList list) { return list ? static_cast<TraceListNode *>(list)->trace : nullptr; }

// Everything the roughing driver makes; freed on every path.
struct RoughingWork {
  TraceList part = nullptr;          // prepared part profile (first entry)
  TraceList containment = nullptr;
  Trace *boundary = nullptr;         // cut boundary of the nose centre
  PassRecord *record = nullptr;
  Trace *stock = nullptr;            // prepared stock profile
  TraceList stockRegion = nullptr;
  TraceList cutLimit = nullptr;      // the link boundary of the output
  TraceList roughRegions = nullptr;
  TraceList regions = nullptr;
  bool movesLogged = false;          // the shortened entry and exit moves were reported

  ~RoughingWork() {
    // The record goes first because its loops may still be the cutLimit list. Without the reset
    // that list would be freed here with the record and again by traceFreeList below. Once the
    // regions have replaced it as loops, the record owns them and frees them itself.
    if (record) {
      // The limit list is the driver's; the record only borrowed it.
      if (record->loops == cutLimit) record->loops = nullptr;
      BsList ring = record;
      taftraceFreePassList(&ring);
    }
    traceFreeList(&part);
    traceFreeList(&containment);
    ringFree(&boundary);
    ringFree(&stock);
    traceFreeList(&stockRegion);
    traceFreeList(&cutLimit);
    traceFreeList(&roughRegions);
    traceFreeList(&regions);
  }
};

// The order decides which status is reported when several inputs are bad: null arguments come
// first, then missing geometry, then values, then the tool, and the entry and exit moves last. The
// later tests dereference pointers that the first two lines have checked.
int roughingChecks(const TurnTool *tool, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                   const MopFeeds *feeds, const ClearancePlane *od, const ClearancePlane *id, const ClearancePlane *face,
                   TraceList partRegions, TraceList stockProfiles, const ClsList *cls) {
  if (!cut || !engRet || !feeds || !od || !id || !face) return STATUS_ERR(ST_NULL_REF);
  if (!tool || !cls) return STATUS_ERR(ST_NULL_REF);
  if (!firstTrace(partRegions)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  if (!firstTrace(stockProfiles)) return STATUS_ERR(TURN_ERR_NO_STOCK);
  // Refuses only negative tolerances; zero and NaN pass here and are caught by the stricter test
  // in TPathTurnRoughing.
  if (cut->tolerance < 0.0) return STATUS_ERR(ST_BAD_TOLERANCE);
  if (!(cut->stockAllowance >= 0.0) || !(cut->stockAllowance2 >= 0.0)) return STATUS_ERR(TURN_ERR_BAD_STOCK_VALUES);
  // Each value is tested only when its mode uses it. With depthPerCutMode 0 the pass count must be
  // at least 1 and depthPerCut may be anything; with another mode depthPerCut must be above zero
  // and the count is ignored.
  if ((cut->topOfCutMode == 0 && !(cut->topOfCut > 0.0)) || (cut->totalDepthMode == 0 && !(cut->totalDepth > 0.0)) ||
      (cut->depthPerCutMode != 0 && !(cut->depthPerCut > 0.0)) ||
      (cut->depthPerCutMode == 0 && cut->numberOfPasses < 1))
    return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);
  if (!ToolTurnToolSuitsDirection(cut->approachType, tool)) return STATUS_ERR(TURN_ERR_BAD_APPROACH);
  return TPathCheckEntryExitParams(cut->approachType, engRet);
}

// The passes of one region node, joined, with their moves, written into the list.
int roughRegion(const TurnTool *tool, const TurnCutParams *cut, const TurnEngRetParams *engRet, const MopFeeds *feeds,
                double clearance, RoughingWork &work, TraceNest *node, ClsList *cls) {
  // Twice the distance from the part to the nose centre: an allowance of 0.5 and a tip radius of
  // 0.8 give 2.6.
  const double gap = 2.0 * (cut->stockAllowance + tool->tipRadius);
  double depth = 0.0;
  int status = TraceTurningGetRoughStep(cut, node->trace, &depth);
  // The step downs of linear zig-zag levels; offset levels carry their steps on the stock edge.
  if (status == ST_OK && cut->cutPattern == 0)
    status = TraceTurningSplitSinkingPasses(tool, cut->approachType, depth, node->groups);
  if (status == ST_OK)
    status = TraceTurningExtendPassesForInsert(tool, cut->approachType, depth, work.boundary, gap, &node->groups);
  // The moves have to be attached before the next steps, which examine and alter the moves already
  // on the passes: first against the part boundary, then against the stock.
  if (status == ST_OK) status = TpathentryexitAddAll(TPATH_DRIVER_ROUGHING, cut->approachType, engRet, node);
  int changed = 0, added = 0;
  if (status == ST_OK) status = TpathentryexitKeepOutOfPart(work.boundary, cut->tolerance, node, &changed);
  if (status == ST_OK)
    status = TpathentryexitEngageFromOutside(work.stock, work.boundary, tool->tipRadius, depth, cut->tolerance, node,
                                             &added);
  // A pass still starting in the material is reached down a ramp along the insert's flatter edge.
  const double flattest = TraceTurningSinkLimit(tool, cut->approachType, 1.0);
  if (status == ST_OK)
    status = TpathentryexitRampOntoPasses(work.stock, work.boundary, cut->approachType, tool->tipRadius, depth,
                                          std::asin(std::fmin(1.0, std::fmax(0.0, flattest))), cut->tolerance, node,
                                          &added);
  // Several regions can have shortened moves, but the flag in the work object limits the log to
  // one line per run.
  if (status == ST_OK && changed > 0 && !work.movesLogged) {
    WriteLogLine("Turn Rough Machining: entry or exit moves reached into the part; they were shortened or left out");
    work.movesLogged = true;
  }
  if (status == ST_OK)
    status = TpathoutputWriteTree(work.cutLimit, cut, engRet, feeds, 0, MOTION_ZLEVEL, TPATH_DRIVER_ROUGHING, node,
                                  clearance, nullptr, nullptr, nullptr, cls);
  return status;
}

// A region whose passes could not be built: freed, logged and reported to the user.
void dropRegion(TraceNest *node, int status) {
  BsList single = node;
  traceFreeNestTree(&single);
  char line[160];
  std::snprintf(line, sizeof line, "Turn Rough Machining: a region was left out, its passes could not be built (%d)",
                status);
  WriteLogLine(line);
  ShowUserMessage(HOST_MESSAGE_WARNING,
                  "Turn Rough Machining: a region could not be roughed and was left out of the toolpath.");
}

// The nose never runs past the stock's end on the chuck side: where the regions reach it, they are
// cut back so that the nose centre stays one nose radius inside that end.
int stopAtChuckEnd(const TurnTool *tool, RoughingWork &work, TraceList *regions) {
  BBox stockBox, regionBox;
  bsInitBox(&stockBox);
  bsInitBox(&regionBox);
  traceGetBBox(work.stock, &stockBox);
  traceListGetBBox(*regions, &regionBox);
  // With the stock ending at x = -50 and a tip radius of 0.8 the limit is -49.2. Regions that stay
  // at or right of it, within 1e-6, are left untouched and nothing is logged.
  const double limit = stockBox.minX + tool->tipRadius;
  if (!(regionBox.minX < limit - 1e-6)) return ST_OK;
  // The clipping frame overhangs the regions on the other three sides, so only its left edge at
  // the limit cuts. For regions spanning x -50..0 and y 0..20 the margin is 1 + 50 + 20 = 71.
  const double margin = 1.0 + regionBox.maxX - regionBox.minX + regionBox.maxY - regionBox.minY;
  const Point3 c0{limit, regionBox.minY - margin, 0}, c1{regionBox.maxX + margin, regionBox.minY - margin, 0};
  const Point3 c2{regionBox.maxX + margin, regionBox.maxY + margin, 0}, c3{limit, regionBox.maxY + margin, 0};
  TraceList frame = nullptr;
  int status = traceListCreateQuad(&c0, &c1, &c2, &c3, &frame, nullptr);
  if (status == ST_OK) status = TraceTurningClipToContainment(firstTrace(frame), regions);
  traceFreeList(&frame);
  if (status != ST_OK) return status;
  WriteLogLine("Turn Rough Machining: the part reaches the stock's end on the chuck side; the passes stop the "
               "nose there");
  // Clipping can remove everything, for instance when the regions lie wholly behind the limit;
  // that is reported as nothing to cut and not as an empty success.
  return *regions ? ST_OK : STATUS_ERR(ST_NOTHING_TO_CUT);
}

// The insert's steep cut closes a descent it cannot follow by a line at its angle down to the
// axis, which for a part's free end runs on far past the end of the part and the stock. The line
// stops at the free end of the work (the stock's or the part's end, whichever lies further out)
// and drops to the axis there: the stock under it stays, as the insert cannot reach it, and the
// profile no longer reaches past the work. Only a single corner beyond that end, between two
// straight lines, is cut back; *left reports whether stock lies under the line.
int stopSteepCutAtFreeEnd(double xEnd, double tolerance, Trace *profile, bool *left) {
  *left = false;
  RingNode *first = profile ? static_cast<RingNode *>(profile->used) : nullptr;
  if (!first) return ST_OK;
  auto pt = [](RingNode *n) { return static_cast<TracePoint *>(n->data); };
  RingNode *beyond = nullptr;
  int count = 0;
  RingNode *n = first;
  do {
    if (pt(n)->x > xEnd + 1e-6) beyond = n, ++count;
    n = n->next;
  } while (n != first);
  // The corner must have a neighbour on each side within the run from the first to the last point;
  // at either end of that run one neighbour would be reached across the closing of the ring.
  if (count != 1 || beyond == first || beyond == first->prev) return ST_OK;
  RingNode *before = beyond->prev, *after = beyond->next;
  const TracePoint *a = pt(before), *b = pt(after);
  TracePoint *e = pt(beyond);
  if ((e->flags | a->flags | b->flags) & TRACE_POINT_ARC) return ST_OK;
  if (!(a->x <= xEnd + 1e-6 && b->x <= xEnd + 1e-6)) return ST_OK;
  // Heights where the two sides cross xEnd. With xEnd 100, a at (90, 10), the corner at (130, 0)
  // and b at (0, 0), yIn is 10 + 10 * (-10) / 40 = 7.5 and yOut is 0. The divisors cannot be zero,
  // because the corner lies beyond the limit that both neighbours respect. Here a is on the line,
  // and as it starts 10 short of the end, stock is left.
  const double yIn = a->y + (xEnd - a->x) * (e->y - a->y) / (e->x - a->x);
  const double yOut = b->y + (xEnd - b->x) * (e->y - b->y) / (e->x - b->x);
  // Stock is left when the line (the neighbour whose side ends higher at the end) starts short of it.
  const TracePoint *onLine = std::fabs(yIn) >= std::fabs(yOut) ? a : b;
  *left = xEnd - onLine->x > tolerance && std::fabs(yIn - yOut) > tolerance;
  // Copied before the corner is moved, so the new point inherits its other fields. The corner
  // becomes the end of the incoming side and the new point the start of the outgoing one; in the
  // example the order is (90, 10), (100, 7.5), (100, 0), (0, 0). Swapping the two heights would
  // make the outline cross itself.
  TracePoint drop = *e;
  drop.x = xEnd;
  drop.y = yOut;
  e->x = xEnd;
  e->y = yIn;
  return ringInsertAfter(beyond, profile, &drop);
}

// A boring bar reaches a start inside the bore and leaves an end inside it along the spindle axis,
// at the radius of its first and last move, from and to `outX` beyond the face of the part and the
// stock: the moves before and after the operation then never cross the wall of the bore.
int axialBoreMoves(double faceX, double outX, double tolerance, ClsList *cls) {
  ClsRecord *start = clsFindMotionStart(cls);
  ClsRecord *cur = start ? start->next : nullptr;
  int status = ST_OK;
  // Inserts only where a transfer is directly followed by a GOTO; otherwise the start is left as
  // it is. The comparison with start covers a start word that is its own successor because no
  // other record exists.
  if (cur && cur != start && cur->type == CLS_MOTION && cur->motion == MOTION_TRANSFER &&
      cur->next->type == CLS_GOTO) {
    const auto *first = static_cast<const ClsGoto *>(cur->next->payload);
    if (first->x < faceX - tolerance) {
      const Point3 in{outX, first->y, 0.0};
      status = clsInsertPoint(&in, cls, &cur);
    }
  }
  Point3 last{}, direction{};
  if (status == ST_OK) status = clsGetEndDirection(cls, nullptr, &last, &direction);
  // A path that already ends at or outside the face needs no extra move out.
  if (status == ST_OK && last.x < faceX - tolerance) {
    const Point3 out{outX, last.y, 0.0};
    status = clsAddPoint(&out, cls);
  }
  return status;
}

// Works in three stages: shape the part profile for approach and insert, derive the region to cut
// from profile, stock and limits, then build and write the passes per region. The arguments must
// have passed roughingChecks, as pointers are used without further tests.
int roughingWork(const Stock *stock, const TurnTool *tool, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                 const MopFeeds *feeds, const ClearancePlane *od, const ClearancePlane *id, const ClearancePlane *face,
                 TraceList partRegions, TraceList stockProfiles, ClsList *cls) {
  RoughingWork work;
  const double tolerance = cut->tolerance;
  const double simplify = tolerance / 4.0;
  int status = traceListPrepareRegions(TRACE_REGION_OPEN_ALLOWED, &simplify, partRegions, &work.part);
  if (status != ST_OK) return status;
  if (!firstTrace(work.part)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  // Points at the trace slot inside the list node, so when a step below replaces the profile the
  // list holds the new one and frees it at the end.
  Trace **part = &static_cast<TraceListNode *>(work.part)->trace;

  // Measured before the profile is reshaped. The free end and the bore's face are later taken from
  // these boxes, and the insert adjustment can push the profile far beyond the real end of the
  // part.
  BBox partBox, stockBox;
  bsInitBox(&partBox);
  bsInitBox(&stockBox);
  traceGetBBox(*part, &partBox);
  traceGetBBox(firstTrace(stockProfiles), &stockBox);

  status = TraceTurningPreparePart(part);
  if (status == ST_OK) status = TraceTurningCloseProfile(*part);
  if (status != ST_OK) return status;
  switch (cut->approachType) {
    case TURN_APPROACH_OUTER: status = TraceTurningAdjustForOD(part); break;
    case TURN_APPROACH_FACE:
      status = TraceTurningAdjustForOD(part);
      if (status == ST_OK) status = TraceTurningAdjustForFace(part);
      break;
    case TURN_APPROACH_INNER: {
      // The box covers stock and part and is raised by 0.001 so that its top lies strictly above
      // both: tops of 30 and 25 give 30.001.
      BBox box;
      bsUnionBoxes(&stockBox, &partBox, &box);
      box.maxY += 0.001;
      status = TraceTurningAdjustForID(&box, part);
      break;
    }
    // Other approach types do not get this far, because the entry and exit check refuses them.
    default: break;
  }
  if (status == ST_OK) status = TraceTurningAdjustForInsert(tool, part);
  if (status != ST_OK) return status;
  bool unreachable = false;
  status = stopSteepCutAtFreeEnd(std::fmax(partBox.maxX, stockBox.maxX), tolerance, *part, &unreachable);
  if (status != ST_OK) return status;
  if (unreachable)
    WriteLogLine("Turn Rough Machining: the insert cannot follow the part's free end; the stock beyond it that the "
                 "insert cannot reach is left");

  if (cut->useContainment == 1) {
    if (cut->containZ1 == cut->containZ2 && cut->containX1 == cut->containX2)
      return STATUS_ERR(TURN_ERR_BAD_CONTAINMENT);
    // Z values become x and X values become y. Z from -40 to 0 with X from 5 to 20 gives the
    // corners (-40, 5), (0, 5), (0, 20) and (-40, 20).
    const Point3 c0{cut->containZ1, cut->containX1, 0}, c1{cut->containZ2, cut->containX1, 0};
    const Point3 c2{cut->containZ2, cut->containX2, 0}, c3{cut->containZ1, cut->containX2, 0};
    status = traceListCreateQuad(&c0, &c1, &c2, &c3, &work.containment, nullptr);
    if (status != ST_OK) return status;
  }

  // Both are determined on the fully adjusted profile and used again for the rough regions, so
  // boundary and regions agree on which side the material lies.
  int orientation = 0, wrongWay = 0;
  status = traceGetOrientation(*part, &orientation);
  if (status == ST_OK) status = TraceTurningCheckDirection(*part, &wrongWay);
  Point3 direction{0, 1, 0};
  if (status == ST_OK)
    status = TraceTurningBuildCutBoundary(*part, orientation, wrongWay, tolerance, tool, cut->stockAllowance,
                                          cut->stockAllowance, &direction, &work.boundary);
  double clearance = 0.0;
  if (status == ST_OK)
    status = TraceTurningComputeClearance(cut, engRet, od, id, face, stock, work.part, stockProfiles,
                                          cut->stockAllowance + 2.0 * tool->tipRadius, &clearance);
  if (status != ST_OK) return status;

  work.record = static_cast<PassRecord *>(std::calloc(1, sizeof(PassRecord)));
  if (!work.record) return STATUS_ERR(ST_NO_MEMORY);
  // A single record must be a ring of one at once, since the destructor passes it to the pass list
  // cleanup on any later return.
  work.record->next = work.record->prev = work.record;

  status = TraceTurningPrepareStock(cut, stockProfiles, &work.stock);
  if (status == ST_OK)
    status =
        TraceTurningBuildStockRegion(tolerance, work.stock, tool->tipRadius, cut->depthPerCut, &work.stockRegion);
  // Until a list node holds it this ring belongs to nobody in the work object, so each failure up
  // to that point has to free it by hand. After the append cutLimit owns it, and the plain pointer
  // stays usable for the gouge check.
  Trace *limit = nullptr;
  if (status == ST_OK) status = TraceTurningBuildCutRegion(tolerance, cut, *part, work.stock, &limit);
  if (status != ST_OK) {
    ringFree(&limit);
    return status;
  }
  if (!limit) return STATUS_ERR(ST_FAILURE);
  TraceListNode *limitNode = nullptr;
  status = traceListCreateNode(limit, &limitNode);
  if (status != ST_OK) {
    ringFree(&limit);
    return status;
  }
  bslistAppend(limitNode, &work.cutLimit);
  // Borrowed only: cutLimit stays the owner, and the destructor relies on the two pointers being
  // equal to recognise this state.
  work.record->loops = work.cutLimit;
  status = tahnestLinkLoops(work.record);
  if (status != ST_OK) return status;

  // Distance from the part to the nose centre, for example 0.5 + 0.8 = 1.3. The regions are built
  // from the caller's part profile and not from the adjusted one.
  const double reach = cut->stockAllowance + tool->tipRadius;
  status = TraceTurningRoughRegions(firstTrace(partRegions), cut->approachType, TPATH_DRIVER_ROUGHING, 0, orientation,
                                    wrongWay, cut->useContainment, cut->containZ1, cut->containX1, cut->containZ2,
                                    cut->containX2, tolerance, tool, reach, reach, &direction, work.record->nest,
                                    &work.roughRegions);
  if (status != ST_OK) return status;
  if (!firstTrace(work.roughRegions)) return STATUS_ERR(ST_FAILURE);
  int gouge = 0;
  status = TraceTurningCheckGouge(limit, firstTrace(work.roughRegions), &gouge);
  if (status != ST_OK) return status;
  if (gouge) return STATUS_ERR(TURN_ERR_GOUGE);
  status = TraceTurningCombineRegions(firstTrace(work.stockRegion), firstTrace(work.roughRegions), &work.regions);
  if (status != ST_OK) return status;
  if (!work.regions) return STATUS_ERR(ST_FAILURE);
  // The chuck limit applies even without a containment; a containment can then only reduce the
  // regions further.
  status = stopAtChuckEnd(tool, work, &work.regions);
  if (status != ST_OK) return status;
  if (cut->useContainment == 1) {
    status = TraceTurningClipToContainment(firstTrace(work.containment), &work.regions);
    if (status != ST_OK) return status;
    if (!work.regions) return STATUS_ERR(ST_NOTHING_TO_CUT);
  }

  // The regions to machine become the record's loops and their nesting tree.
  work.record->loops = nullptr;
  status = traceFreeNestTree(&work.record->nest);
  if (status != ST_OK) return status;
  work.record->loops = work.regions;
  work.regions = nullptr;
  status = tahnestLinkLoops(work.record);
  if (status == ST_OK) status = tracenestBuild(&work.record->nest);
  if (status != ST_OK) return status;

  // Zig-zag passes cut back the other way: an insert that cannot take a cut that way (its
  // trailing edge would lead, the holder behind it meets the material) cuts them one way.
  TurnCutParams passCut = *cut;
  bool oneWayLogged = false;
  // Taken before the loop because the nest changes during it: each node is popped from the head
  // and kept ones return at the tail. With A, B, C and B dropped, the list goes B C A, then C A,
  // then A C, so the order survives and no node is visited twice.
  const int count = bslistCount(work.record->nest);
  for (int i = 0; i < count; ++i) {
    void *item = nullptr;
    bslistPopHead(&work.record->nest, &item);
    auto *node = static_cast<TraceNest *>(item);
    passCut.zigZag = cut->zigZag;
    double step = 0.0;
    // If the step cannot be determined zig-zag stays on for now; roughRegion asks for the step
    // itself and returns its failure.
    if (cut->zigZag && TraceTurningGetRoughStep(cut, node->trace, &step) == ST_OK &&
        !TraceTurningCutsBothWays(tool, cut->approachType, step)) {
      passCut.zigZag = 0;
      if (!oneWayLogged)
        WriteLogLine("Turn Rough Machining: the insert cuts one way only; the zig-zag passes are cut one way and "
                     "linked");
      oneWayLogged = true;
    }
    int built = ST_OK;
    if (cut->cutPattern == 0)
      built = TraceTurningRoughPassesLinear(&passCut, *part, node);
    else if (cut->cutPattern == 1)
      built = TraceTurningRoughPassesOffsetForTool(tolerance, *part, &passCut, tool, node);
    // A failure to build passes costs only this region, whereas a failure in roughRegion ends the
    // whole run.
    if (built != ST_OK) {
      dropRegion(node, built);
      continue;
    }
    status = roughRegion(tool, cut, engRet, feeds, clearance, work, node, cls);
    // Put back before the status is tested, so that on failure the node belongs to the record
    // again and is freed with it.
    bslistAppend(node, &work.record->nest);
    if (status != ST_OK) return status;
  }

  status = TpathoutputWriteStart(cut, tolerance, clearance, cls);
  if (status == ST_OK) status = TpathoutputWriteEnd(cut, tolerance, clearance, cls);
  if (status == ST_OK && cut->approachType == TURN_APPROACH_INNER) {
    const double faceX = std::fmax(partBox.maxX, stockBox.maxX);
    // The bar comes out by the allowance plus the nose diameter: a face at 100, an allowance of
    // 0.5 and a tip radius of 0.8 give 102.1.
    status = axialBoreMoves(faceX, faceX + cut->stockAllowance + 2.0 * tool->tipRadius, tolerance, cls);
  }
  return status;
}

}  // namespace

int TPathTurnRoughing(const Stock *stock, const TurnTool *tool, const TurnCutParams *cut,
                      const TurnEngRetParams *engRet, const MopFeeds *feeds, const ClearancePlane *odClearance,
                      const ClearancePlane *idClearance, const ClearancePlane *faceClearance, TraceList partRegions,
                      TraceList stockProfiles, ClsList *cls) {
  TPathBeginDriver(TPATH_DRIVER_ROUGHING);
  int status = roughingChecks(tool, cut, engRet, feeds, odClearance, idClearance, faceClearance, partRegions,
                              stockProfiles, cls);
  if (status == ST_OK) {
    BeginBusy();
    // Demands a usable positive tolerance, since a quarter of it serves for simplifying the
    // profile. A tolerance of 0 passes roughingChecks and is refused here with the same status as
    // a negative one.
    if (!(cut->tolerance >= 1e-6))   // NaN as well
      status = STATUS_ERR(ST_BAD_TOLERANCE);
    else
      status = roughingWork(stock, tool, cut, engRet, feeds, odClearance, idClearance, faceClearance, partRegions,
                            stockProfiles, cls);
  }
  return TPathEndDriver(TPATH_DRIVER_ROUGHING, status, cls);
}
