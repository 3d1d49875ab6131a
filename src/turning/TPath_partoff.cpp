// Turn parting off: one radial cut at the part-off position from the top of the part profile
// down to the stub radius, in one plunge or in pecks.

#include <cmath>
#include <cstdlib>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/cls.h"
#include "machining/ttool.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"
#include "turning/TPath.h"
#include "turning/TraceTurning.h"
#include "turning/Tpathentryexit.h"
#include "turning/Tpathoutput.h"

namespace {

// A peck distance or retract at or below this is no distance.
constexpr double kMinPeck = 1e-6;

// Null for an empty list and also for a first entry without a trace, which lets the callers test
// both at once.
Trace *firstTrace(TraceList list) { return list ? static_cast<TraceListNode *>(list)->trace : nullptr; }

// Appends the line a -> b with its move code to the move list.
int addLine(const Point3 &a, const Point3 &b, int32_t code, TraceList *moves) {
  // The line is built apart and given its code before it joins the list, so a failed creation
  // leaves `moves` unchanged.
  TraceList line = nullptr;
  const int status = traceListCreateLine(&a, &b, &line, nullptr);
  if (status != ST_OK) return status;
  static_cast<TraceListNode *>(line)->motionType = code;
  bslistAppendList(line, moves);
  return ST_OK;
}

// The moves from the top of the cut Q down to its bottom B: one plunge and the return, or pecks
// of `peck` each with a retract of `retract` after each, counted so that a rest within `t` goes
// with the last peck, which ends on B.
int buildMoves(const Point3 &q, const Point3 &b, bool pecking, double peck, double retract, double t,
               TraceList *moves) {
  // Without pecking `peck` and `retract` are not read, so they may hold anything, zero included.
  if (!pecking) {
    int status = addLine(q, b, TPATH_CODE_PECK_IN, moves);
    if (status == ST_OK) status = addLine(b, q, TPATH_CODE_PECK_OUT, moves);
    return status;
  }
  const double length = q.y - b.y;
  const double r = std::fmin(retract, length);
  // With a top at 10, a bottom at 4, pecks of 2 and t of 0.001 this is ceil(5.999 / 2) = 3. A
  // length of 6.0005 still gives 3, and the last peck is then 2.0005 long. At least one peck is
  // made.
  const double count = std::fmax(1.0, std::ceil((length - t) / peck));
  // `p` is where the next plunge starts and `e` how deep it goes. Depth is counted from `e` alone,
  // so retracts do not shorten the pecks: with a retract of 1 the plunges run 10 to 8, 9 to 6 and
  // 7 to 4.
  Point3 p = q, e = q;
  for (int i = 1; i <= int(count); ++i) {
    e.y -= peck;
    // The bottom is assigned, not reached by subtraction, so rounding cannot leave the cut short
    // or too deep. This also makes the exact comparison that ends the loop dependable.
    if (i == int(count) || e.y < b.y + t) e = b;
    int status = addLine(p, e, TPATH_CODE_PECK_IN, moves);
    if (status != ST_OK) return status;
    // Above the bottom the tool backs off by the retract only; from the bottom it returns all the
    // way to the top of the cut.
    if (std::fabs(e.y - b.y) > t) {
      const Point3 back{e.x, e.y + r, e.z};
      status = addLine(e, back, TPATH_CODE_PECK_OUT, moves);
      p = back;
    } else {
      status = addLine(b, q, TPATH_CODE_PECK_OUT, moves);
    }
    if (status != ST_OK) return status;
    if (e.y == b.y) break;
  }
  return ST_OK;
}

// Changes `cut` as well as checking it, so it has to run before the work function reads the peck
// values.
int partingOffChecks(const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet, const MopFeeds *feeds,
                     const ClearancePlane *od, const ClearancePlane *id, const ClearancePlane *face,
                     TraceList partRegions, const ClsList *cls) {
  if (!cut || !engRet || !feeds || !od || !id || !face) return STATUS_ERR(ST_NULL_REF);
  if (!tool || !cls) return STATUS_ERR(ST_NULL_REF);
  if (!firstTrace(partRegions)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  // Written as "not at least" / "not above" so that NaN is refused as well.
  if (!(cut->stubRadius >= 0.0) || (cut->dwellMode == 2 && !(cut->dwellRevolutions > 0.0)) ||
      (cut->dwellMode == 1 && !(cut->dwellTime > 0.0)) || (cut->depthPerCutMode && !(cut->depthPerCut > 0.0)))
    return STATUS_ERR(TURN_ERR_BAD_INPUTS);
  if (cut->depthPerCutMode) {
    // A positive depth too small to count, such as 5e-7, passes the test above and turns pecking
    // off instead of failing. A missing retract becomes one full peck, so a peck from 8 to 6 backs
    // off to 8.
    if (!(cut->depthPerCut > kMinPeck)) cut->depthPerCutMode = 0;
    if (!(cut->peckRetract > kMinPeck)) cut->peckRetract = cut->depthPerCut;
  }
  return TPathCheckEntryExitParams(cut->approachType, engRet);
}

int partingOffWork(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                   const MopFeeds *feeds, const ClearancePlane *od, const ClearancePlane *id,
                   const ClearancePlane *face, TraceList partRegions, TraceList stockProfiles, ClsList *cls) {
  double t = 0.0;
  bsGetTolerance(1, &t);
  if (!(t >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  // Overwrites the caller's value, so the clearance and the output below work on the outer side.
  cut->approachType = TURN_APPROACH_OUTER;

  // Frees on every return what has not been handed on; the moves change owner once they hang in
  // the group.
  struct Work {
    TraceList part = nullptr;
    BsList node = nullptr;
    TraceList moves = nullptr;
    ~Work() {
      traceFreeNestTree(&node);
      traceFreeList(&moves);
      traceFreeList(&part);
    }
  } work;
  const double simplify = t / 4.0;
  int status = traceListPrepareRegions(TRACE_REGION_OPEN_ALLOWED, &simplify, partRegions, &work.part);
  if (status != ST_OK) return status;
  if (!firstTrace(work.part)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  Trace **part = &static_cast<TraceListNode *>(work.part)->trace;
  status = TraceTurningPreparePart(part);
  double clearance = 0.0;
  if (status == ST_OK)
    status = TraceTurningComputeClearance(cut, engRet, od, id, face, stock, work.part, stockProfiles, tool->tipRadius,
                                          &clearance);
  if (status != ST_OK) return status;
  // A stub radius at or beyond the clearance leaves no room for a cut that starts inside the
  // clearance.
  if (!(cut->stubRadius < clearance)) return STATUS_ERR(TURN_ERR_BAD_PARTOFF_POINT);
  double startRadius = 0.0;
  status = TraceTurningPartOffPoint(tool, *part, cut->partOffZ, &startRadius);
  if (status != ST_OK) return status;
  // The profile must be higher than the stub at this position. Past this test the cut has a
  // positive length, which buildMoves needs.
  if (!(cut->stubRadius < startRadius)) return STATUS_ERR(ST_NOTHING_TO_CUT);

  const Point3 top{cut->partOffZ, startRadius, 0.0}, bottom{cut->partOffZ, cut->stubRadius, 0.0};
  // A peck no larger than the tolerance is cut as one plunge.
  const bool pecking = cut->depthPerCutMode && cut->depthPerCut > t;
  status = buildMoves(top, bottom, pecking, cut->depthPerCut, cut->peckRetract, t, &work.moves);
  if (status != ST_OK) return status;

  auto *node = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  // Freeing null is harmless, so one branch covers either failure; the moves still belong to
  // `work` here.
  if (!node || !group) {
    std::free(node);
    std::free(group);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  // Each is made a ring of one, the form in which these lists are walked.
  node->next = node->prev = node;
  group->next = group->prev = group;
  group->traces = work.moves;
  // Cleared so that the moves are freed once, through the node's tree.
  work.moves = nullptr;
  node->groups = group;
  work.node = node;

  status = TpathoutputWritePartOffPasses(work.part, cut, engRet, feeds, -1, clearance, node->groups, cls);
  if (status == ST_OK) status = TpathoutputWriteStart(cut, t, clearance, cls);
  if (status == ST_OK) status = TpathoutputWriteEnd(cut, t, clearance, cls);
  return status;
}

}  // namespace

int TPathTurnPartingOff(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                        const MopFeeds *feeds, const ClearancePlane *odClearance, const ClearancePlane *idClearance,
                        const ClearancePlane *faceClearance, TraceList partRegions, TraceList stockProfiles,
                        ClsList *cls) {
  // Begin and end must stay paired: refused input also leaves through TPathEndDriver.
  TPathBeginDriver(TPATH_DRIVER_PARTING_OFF);
  int status =
      partingOffChecks(tool, cut, engRet, feeds, odClearance, idClearance, faceClearance, partRegions, cls);
  if (status == ST_OK) {
    BeginBusy();
    status = partingOffWork(stock, tool, cut, engRet, feeds, odClearance, idClearance, faceClearance, partRegions,
                            stockProfiles, cls);
  }
  return TPathEndDriver(TPATH_DRIVER_PARTING_OFF, status, cls);
}
