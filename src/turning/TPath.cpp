#include "turning/TPath.h"

#include <cstring>

#include "core/status.h"
#include "host/host.h"
#include "machining/cls.h"

namespace {

struct TurnMessage {
  int status;
  const char *text;
};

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
  if (status < TURN_ERR_BAD_THREAD_LENGTH || status > TURN_ERR_POINT_NOT_ON_TRACE) return nullptr;
  for (const TurnMessage &m : kMessages)
    if (m.status == status) return m.text;
  return "Unknown internal error!";
}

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
  if (engRet->cutTransfer == 1 && !(engRet->skimClearance >= 0.0)) return STATUS_ERR(TURN_ERR_BAD_INPUTS);
  return ST_OK;
}

const char *TPathGetLogLine(int driverType, int last) {
  for (const DriverLog &d : kLogLines)
    if (d.type == driverType) return last ? d.last : d.first;
  return "";
}

void TPathBeginDriver(int driverType) {
  const char *line = TPathGetLogLine(driverType, 0);
  if (line[0]) WriteLogLine(line);
}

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
