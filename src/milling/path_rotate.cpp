// Table rotation: the single rotary-table record of a rotation operation.

#include "core/status.h"
#include "host/host.h"
#include "machining/cls.h"
#include "milling/path.h"

namespace {

constexpr const char *kStartLine = "Starting 4thAxisTableRotate ***********************************";
constexpr const char *kEndLine = "Ending 4thAxisTableRotate ***********************************";

}  // namespace

int pathRotateTable(int frameFlag, const Point3 *centre, const RotateTableParams *params, ClsList *list) {
  WriteLogLine(kStartLine);
  int status = ST_OK;
  if (!params || !list) {
    status = STATUS_ERR(ST_BAD_ARGS);
  } else {
    const Point3 origin{0.0, 0.0, 0.0};
    status = clsAddRotaryTable(frameFlag, centre ? centre : &origin, params, list);
    if (status != ST_OK) clsClear(list);
  }
  // No busy section was begun here: the caller's stays as it is.
  WriteLogLine(kEndLine);
  return status;
}
