#include "turning/TDPath.h"

#include <cmath>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/DPath.h"
#include "machining/DTool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/path.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "turning/TraceTurning.h"

namespace {

// Half a degree in radians: the tangent of half the drill's tip angle.
constexpr double kHalfDegree = 0.008726646259971648;
// A region shorter than this is a point.
constexpr double kPointLength = 1e-6;
// A spindle speed at or below this (either direction) gives no time for a dwell by revolutions.
constexpr double kStandingSpindle = 1e-6;

// The hole position: a point region as it is; a profile must lie in the first quadrant of the
// turning plane, and its end with the larger Z is the hole (the end point on equal Z).
int holePosition(const Trace *region, Point3 *hole) {
  double length = 0.0;
  int status = traceGetLength(region, &length);
  if (status != ST_OK) return status;
  Point3 start{}, end{}, tangent{};
  traceGetEndFrame(0, region, &start, &tangent);
  if (std::fabs(length) <= kPointLength) {
    *hole = start;
    return ST_OK;
  }
  Trace *copy = nullptr;
  status = traceCopy(region, &copy);
  if (status != ST_OK) return status;
  // The spindle frame: its x is the world Z, its y the world X.
  const PlaneFrame spindle{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  traceTransform(0, &spindle, copy);
  status = TraceTurningPreparePart(&copy);
  ringFree(&copy);
  if (status != ST_OK) return status;
  traceGetEndFrame(1, region, &end, &tangent);
  *hole = start.z > end.z ? start : end;
  return ST_OK;
}

}  // namespace

int TDPathTurnDrilling(const GeomSet *part, const CurveSet *curves, const DrillTool *tool, const MopFeeds *feeds,
                       const TraceList *geometry, const HoleCycleParams *cycle, const HoleEngRetParams *engRet,
                       const ClearancePlane *clearance, ClsList *cls) {
  WriteLogLine("Starting Drilling ***********************************");
  // Every path out clears the list on failure and leaves the busy state.
  auto finish = [&](int status) {
    if (status != ST_OK && cls) clsClear(cls);
    EndBusy();
    return status;
  };
  if (!cycle || !clearance || !cls || !geometry) return finish(STATUS_ERR(ST_BAD_ARGS));
  BeginBusy();
  if ((!part && !curves) || !tool || !feeds || !engRet) return finish(STATUS_ERR(ST_BAD_ARGS));
  const Trace *region = *geometry ? static_cast<const TraceListNode *>(*geometry)->trace : nullptr;
  if (!region) return finish(STATUS_ERR(ST_BAD_ARGS));

  double depth = cycle->depth;
  if (cycle->cycleKind == MOP_TURN_DRILLING && cycle->addTipLength) {
    const double t = std::tan(tool->tipAngle * kHalfDegree);
    if (t > 1e-14) depth = tool->radius / t + depth;
  }
  if (!(depth > 0.0)) return finish(STATUS_ERR(DPATH_ST_BAD_DEPTH));

  double dwell = 0.0;
  if (cycle->dwellMode == 2) {
    dwell = cycle->dwellTime;
  } else if (cycle->dwellMode == 3) {
    const double rpm = std::fabs(feeds->spindleSpeed);
    if (rpm > kStandingSpindle) dwell = static_cast<double>(cycle->dwellRevolutions) * 60.0 / rpm;
  }

  int variant = 0, tapVariant = 0;
  switch (cycle->cycleKind) {
    case MOP_TURN_DRILLING: variant = cycle->drillType; break;
    case MOP_TURN_TAPPING:
      variant = cycle->tapDirection;
      tapVariant = cycle->tapType;
      break;
    case MOP_TURN_BORING:
    case MOP_TURN_REVERSE_BORING: variant = cycle->boreType; break;
    default: break;
  }
  double orient = 0.0;
  if ((cycle->cycleKind == MOP_TURN_REVERSE_BORING || variant == 6) && cycle->orientOn) orient = cycle->orientAngle;

  const double reach = tool->taperAngle > 0.0 ? tool->upperRadius : tool->radius;
  double zc = 0.0;
  int status = pathGetClearancePlane(nullptr, part, reach, curves, clearance, &zc);
  if (status != ST_OK) return finish(status);

  Point3 hole{};
  status = holePosition(region, &hole);
  if (status != ST_OK) return finish(status);

  const Point3 above{hole.x, hole.y, zc};
  status = clsAddMove(FEED_TRANSFER, &above, cls);
  if (status != ST_OK) return finish(status);
  if (cycle->cycleKind >= MOP_TURN_DRILLING && cycle->cycleKind <= MOP_TURN_REVERSE_BORING) {
    const double pitch = cycle->cycleKind == MOP_TURN_TAPPING ? tool->pitch : 0.0;
    // As for the milling cycles, a cycle record that cannot be added leaves the moves without it.
    clsAddCycle(cycle->cycleKind, variant, tapVariant, depth, pitch, feeds->cutFeed, engRet->approachDistance,
                cycle->peckIncrement, dwell, orient, cls);
  }
  status = clsAddPoint(&hole, cls);
  if (status == ST_OK) status = clsAddPostWord("CYCLE", "OFF", cls);
  if (status == ST_OK) {
    if (engRet->transferMode == 0) {
      status = clsAddMove(FEED_TRANSFER, &above, cls);
    } else if (engRet->transferMode == 1 && engRet->skimDistance > 0.0) {
      const Point3 skim{hole.x, hole.y, hole.z + engRet->skimDistance};
      status = clsAddMove(FEED_TRANSFER, &skim, cls);
    }
  }
  return finish(status);
}
