// The pocketing drivers: the region frame with the pocket level builder, and for advanced
// pocketing wall passes from the finishing stock out to the roughing stock at every level.

#include <cmath>
#include <cstring>

#include "core/bslist.h"
#include "core/status.h"
#include "machining/mop.h"
#include "milling/Path2.h"
#include "milling/pathentryexit.h"
#include "milling/taftrace.h"
#include "milling/tah.h"
#include "milling/tahnest.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

// Clears closed regions level by level through Path2RunFrame, and in the advanced form also cuts
// the walls with finishing passes. Both drivers build their roughing through pocketLevel.
// advancedLevel copies the wall loops beforehand, because the pocket passes change them, and then
// cuts the finishing passes from that copy into the same level. A Finishing record, passed through
// the driver's data pointer, carries the step and pass count from the first level to the later
// ones.
const char *const kStartLine = "Starting Pocket Machine        ***********************************";
const char *const kEndLine = "Ending Pocket Machine      ***********************************";

// Lives for one run of the advanced driver. ready says that the values have been worked out, while
// on says whether there is any stock to finish.
struct Finishing {
  bool on = false;
  bool ready = false;
  double step = 0.0;
  int32_t passCount = 0;
  EntryExitParams entryExit{};
  MillCutParams *cut = nullptr;
};

int pocketLevel(const Path2LevelJob *job, TraceList *loops, PassRecord *level) {
  // The pocket builder returns an offset that neither driver needs, so it is dropped here.
  double offset = 0.0;
  return Path2PocketLevel(job->entryKind, job->passTolerance, level->z, job->toolReach, job->stepover,
                          job->clearanceZ, job->cutAngle, job->fields->stock, job->cut, job->engRet, job->clearance,
                          job->tool, job->entryExit, loops, &offset, level);
}

int pocketOnly(const Path2LevelJob *job, TraceList *loops, PassRecord *level, void *) {
  return pocketLevel(job, loops, level);
}

// The finishing step and pass count, taken when the first level is built so that a failure ends
// the driver through the frame.
int prepareFinishing(const Path2LevelJob *job, Finishing *fin) {
  // Set before anything can fail or return early, so the work is done once even when finishing
  // turns out to be off.
  fin->ready = true;
  const double width = job->fields->stock - job->fields->finishStock;
  fin->on = width > 1e-14;
  if (!fin->on) return ST_OK;
  double step = 0.0;
  int status = Path2GetFinishStepover(job->cut, job->tool, &step);
  if (status != ST_OK) return status;
  // Rounding up and then dividing the width evenly keeps the passes equal: width 1.0 with step 0.3
  // gives n = 4 and a step of 0.25. There are five passes, because both edges of the band are cut.
  double n = std::ceil(width / step);
  if (n < 1.0) n = 1.0;
  // A step of 0 makes n infinite and ends here, before the conversion to an integer.
  if (n > 1e6) return STATUS_ERR(ST_BAD_ARGS);
  fin->passCount = int32_t(n) + 1;
  // The count is stored at byte 96 of the caller's own cut block, so the block is changed by the
  // run.
  std::memcpy(reinterpret_cast<unsigned char *>(fin->cut) + 96, &fin->passCount, sizeof fin->passCount);
  fin->step = width / n;
  return ST_OK;
}

int advancedLevel(const Path2LevelJob *job, TraceList *loops, PassRecord *level, void *data) {
  auto *fin = static_cast<Finishing *>(data);
  int status = ST_OK;
  if (!fin->ready) status = prepareFinishing(job, fin);
  if (status != ST_OK) return status;
  // The walls as they were before the pocket passes offset them.
  PassRecord walls{};
  // A record on the stack has to form a ring of one to be handled as a list of levels. Only its
  // contents are freed at the end, never the record itself.
  walls.next = walls.prev = &walls;
  walls.z = level->z;
  // With no loops the copy stays null, and the finishing passes for this level are skipped below.
  if (*loops) status = tahCopyLoops(*loops, nullptr, &walls.loops);
  if (status == ST_OK) status = pocketLevel(job, loops, level);
  const bool finishHere = fin->on && (!job->fields->finishFinalLevelOnly || job->lastLevel);
  if (status == ST_OK && finishHere && walls.loops) {
    // The copied walls are nested and oriented apart from the level, so the roughing nest is not
    // touched.
    status = tahnestCopyLoops(&walls);
    BsList arranged = nullptr;
    if (status == ST_OK) status = tracenestBuild(&walls.secondNest);
    if (status == ST_OK) status = tracenestOrient(walls.secondNest);
    if (status == ST_OK) tracenestMoveAll(&walls.secondNest, &arranged);
    traceFreeTree(&walls.secondNest);
    // The old second nest is freed before the new one takes its place. If arranging failed,
    // arranged is null and the level is left without one.
    traceFreeTree(&level->secondNest);
    level->secondNest = arranged;
    double start = 0.0;
    if (status == ST_OK)
      status = Path2ProfileLevel(60, 1, 1, job->fields->cutDirection, 0, job->fields->compensation,
                                 job->passTolerance, job->toolReach, fin->step, fin->passCount, 0.0, 0,
                                 job->fields->finishStock, nullptr, job->cut, job->tool, &fin->entryExit, &walls.loops,
                                 &start, level);
  }
  // Reached after success and failure alike, since the steps above fall through on an error
  // instead of returning.
  traceFreeTree(&walls.secondNest);
  traceFreeList(&walls.loops);
  return status;
}

}  // namespace

int Path2Pocketing(const Stock *stock, const GeomSet *part, const CurveSet *curves, MillTool *tool,
                   MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance, Proj **proj,
                   TraceList regions, ClsList *list) {
  Path2Driver driver{};
  driver.mopType = 34;
  driver.entryMopType = 34;
  driver.prepareFlags = 4;
  driver.usesStepover = 1;
  driver.startLine = kStartLine;
  driver.endLine = kEndLine;
  driver.buildLevel = pocketOnly;
  const Path2Inputs in{stock, part, curves, tool, cut, engRet, clearance, proj, regions, list};
  return Path2RunFrame(&driver, &in);
}

int Path2AdvancedPocketing(const Stock *stock, const GeomSet *part, const CurveSet *curves, MillTool *tool,
                           MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance, Proj **proj,
                           TraceList regions, ClsList *list) {
  Finishing fin;
  fin.cut = cut;
  // Finishing passes take their entry and exit settings as profile type 35, while roughing uses
  // type 34. The null check is needed because this runs before Path2RunFrame.
  if (engRet) pathentryexitGetParams(35, engRet, &fin.entryExit);
  // Read ahead of the frame because the driver record must already say whether finishing waits
  // until after roughing.
  Path2CutFields f{};
  Path2ReadCutFields(cut, &f);
  Path2Driver driver{};
  driver.mopType = 60;
  driver.entryMopType = 34;
  driver.prepareFlags = 4;
  driver.usesStepover = 1;
  driver.finishingOn = 1;
  driver.finishingDeferred = f.finishAfterRoughing;
  driver.checkFinishTolerance = 1;
  driver.clearLeadModes = 1;
  driver.startLine = kStartLine;
  driver.endLine = kEndLine;
  driver.buildLevel = advancedLevel;
  // fin is a local, so the pointer is valid only until Path2RunFrame returns.
  driver.data = &fin;
  const Path2Inputs in{stock, part, curves, tool, cut, engRet, clearance, proj, regions, list};
  return Path2RunFrame(&driver, &in);
}
