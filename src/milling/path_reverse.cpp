// Reverse post: a toolpath read back from an NC or CL file, dropped onto the part for the
// operation's tool and given the operation's engage and retract moves.

#include <cctype>
#include <cstring>

#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/clsfile.h"
#include "machining/mop.h"
#include "milling/GCode.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"

namespace {

constexpr const char *kStartLine = "Starting Toolpath Project       ***********************************";
constexpr const char *kEndLine = "Ending Toolpath Project       ***********************************";

double effectiveRadius(const MillTool *tool) {
  return tool->taperAngle > 0.0 && tool->topRadius > 0.0 ? tool->topRadius : tool->radius;
}

int project(ClsList *source, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
            const ClearancePlane *clearance, ClsList *target) {
  if (!proj->tool || !proj->part) return STATUS_ERR(ST_BAD_ARGS);
  PathCutFields f{};
  pathReadCutFields(cut, &f);
  if (!(f.intol >= 1e-6) && !(f.outol >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  double clearanceZ = 0;
  int status = pathGetClearancePlane(nullptr, proj->part, effectiveRadius(proj->tool), nullptr, clearance, &clearanceZ);
  ProjPoint last{};
  int gapState = 1;
  if (status == ST_OK) status = pathProjectClsList(source, proj, clearanceZ, clearance, &last, &gapState, target);
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  // A target without header records that got no move has nothing to lead into either.
  if (status == ST_OK && !target->records) status = STATUS_ERR(PATH_ST_NO_MOVES);
  if (status == ST_OK) status = pathoutputFinishLinks(nullptr, proj, engRet, clearanceZ, target);
  return status;
}

// The file name ends in ".cls" or ".apt", in any case.
bool isClText(const char *path) {
  const size_t n = std::strlen(path);
  if (n < 4 || path[n - 4] != '.') return false;
  char ext[4] = {};
  for (int i = 0; i < 3; ++i) ext[i] = char(std::tolower(static_cast<unsigned char>(path[n - 3 + i])));
  return std::strcmp(ext, "cls") == 0 || std::strcmp(ext, "apt") == 0;
}

}  // namespace

int pathReadToolpathFile(const char *path, int metric, const char *operationName, const char *toolName,
                         const ToolRef *tool, const Point3 *origin, const Matrix3 *matrix, ClsList **out) {
  if (!path || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (isClText(path)) {
    *out = clsReadTextFile(path);
    return *out ? ST_OK : STATUS_ERR(PATH_ST_NO_TOOLPATH);
  }
  const int status = GCodeReadFile(path, metric, operationName, toolName, tool, origin, matrix, 1, 0, '(', out);
  // Whatever else keeps the file from giving a list reads as a file that does not open.
  if (status == ST_OK || status == ST_NO_MEMORY) return status;
  return STATUS_ERR(PATH_ST_NO_TOOLPATH);
}

int pathReversePost(ClsList *source, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                    const ClearancePlane *clearance, TraceList /*regions*/, ClsList *target) {
  WriteLogLine(kStartLine);
  int status = ST_OK;
  if (!proj || !cut || !engRet || !clearance || !source) {
    status = STATUS_ERR(ST_BAD_ARGS);
  } else if (target) {
    BeginBusy();
    status = project(source, proj, cut, engRet, clearance, target);
    if (status != ST_OK) clsClear(target);
    pathFreePointRing();
    EndBusy();
  }
  WriteLogLine(kEndLine);
  return status;
}
