// The profiling drivers: every region curve as its own area, cut on one side with wall passes;
// and the pass counts and steps of the two wall bands of advanced profiling.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/bslist.h"
#include "core/status.h"
#include "machining/mop.h"
#include "milling/Path2.h"
#include "milling/tahnest.h"
#include "milling/taftrace.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

// A band narrower than this, or a step at or below it, makes no passes.
constexpr double kTiny = 1e-14;
// More passes than this in one band is a runaway input (a step far below the width).
constexpr double kMaxPasses = 1e6;

// ceil(width / step) for a usable step, else 0; -2 when the count would run away.
int bandCount(double width, double step, int *count) {
  *count = 0;
  if (!(step > kTiny) || !(width > 0.0)) return ST_OK;
  const double n = std::ceil(width / step);
  if (!(n <= kMaxPasses)) return STATUS_ERR(ST_BAD_ARGS);
  *count = int(n);
  return ST_OK;
}

const char *const kStartLine = "Starting Profile Machine        ***********************************";
const char *const kEndLine = "Ending Profile Machine      ***********************************";

// The wall of plain profiling: passes at 0, step, ..., width from the first pass.
struct Wall {
  bool ready = false;
  double step = 0.0;
  int32_t passCount = 0;
  MillCutParams *cut = nullptr;
};

void writePassCount(MillCutParams *cut, int32_t count) {
  std::memcpy(reinterpret_cast<unsigned char *>(cut) + 96, &count, sizeof count);
}

// Taken with the first level, so that a runaway count ends the driver through the frame.
int prepareWall(const Path2CutFields &f, Wall *wall) {
  wall->ready = true;
  wall->step = 0.0;
  wall->passCount = 0;
  if (f.stepPerCut > kTiny) {
    int n = 0;
    int status = bandCount(f.totalCutWidth, f.stepPerCut, &n);
    if (status != ST_OK) return status;
    wall->passCount = n;
    if (n) {
      wall->step = f.totalCutWidth / n;
      if (wall->step > kTiny) wall->passCount = n + 1;
    }
  }
  writePassCount(wall->cut, wall->passCount);
  return ST_OK;
}

int profileLevel(const Path2LevelJob *job, TraceList *loops, PassRecord *level, void *data) {
  auto *wall = static_cast<Wall *>(data);
  const Path2CutFields &f = *job->fields;
  if (!wall->ready) {
    int status = prepareWall(f, wall);
    if (status != ST_OK) return status;
  }
  return Path2ProfileLevel(35, 0, 1, f.cutDirection, f.startPoint, f.compensation, job->passTolerance,
                           job->toolReach, wall->step, wall->passCount, 0.0, 0, f.stock, nullptr, job->cut, job->tool,
                           job->entryExit, loops, nullptr, level);
}

int advancedProfileLevel(const Path2LevelJob *job, TraceList *loops, PassRecord *level, void *) {
  const Path2CutFields &f = *job->fields;
  int roughCount = 0, finishCount = 0;
  double roughStep = 0.0, finishStep = 0.0;
  int status = Path2GetWallPassCounts(f.finishFinalLevelOnly, job->lastLevel, f.roughWidth, f.roughStep,
                                      f.finishWidth, f.finishStep, &roughCount, &roughStep, &finishCount,
                                      &finishStep);
  if (status != ST_OK) return status;
  if (!f.finishAfterRoughing || f.finishFinalLevelOnly)
    return Path2ProfileLevel(61, 0, 1, f.cutDirection, f.startPoint, f.compensation, job->passTolerance,
                             job->toolReach, roughStep, roughCount, finishStep, finishCount, f.stock, nullptr,
                             job->cut, job->tool, job->entryExit, loops, nullptr, level);
  // Deferred finishing: the roughing band stands off by the finishing band, which is cut from a
  // copy of the loops after all roughing.
  status = tahnestCopyLoops(level);
  if (status == ST_OK)
    status = Path2ProfileLevel(61, 0, 1, f.cutDirection, f.startPoint, f.compensation, job->passTolerance,
                               job->toolReach, roughStep, roughCount, 0.0, 0, f.stock + finishCount * finishStep,
                               nullptr, job->cut, job->tool, job->entryExit, loops, nullptr, level);
  if (status == ST_OK)
    status = Path2ProfileLevel(61, 1, 1, f.cutDirection, f.startPoint, f.compensation, job->passTolerance,
                               job->toolReach, finishStep, finishCount, 0.0, 0, f.stock, nullptr, job->cut, job->tool,
                               job->entryExit, loops, nullptr, level);
  return status;
}

// The shared part of both drivers. Curves are cut on their left: probing the part turns them so
// that the material lies on their right; without probing the side is the block's, and a right
// side reverses them.
Path2Driver profileDriver(int mopType, double modelProbe, const Path2CutFields &f) {
  Path2Driver d{};
  d.mopType = mopType;
  d.entryMopType = 35;
  d.prepareFlags = 1;
  d.perCurveAreas = 1;
  d.reverseRegions = f.startPoint == 0;
  // Profiling probes the part for the side also when it takes the depth from the part.
  d.orientByModel = f.sideFromModel != 0 || (mopType == 35 && f.detectDepthFromModel != 0);
  d.cutDirWord = f.startPoint == 1 ? "LEFT" : "RIGHT";
  d.noLeadModes = 1;
  d.modelProbe = modelProbe;
  d.startLine = kStartLine;
  d.endLine = kEndLine;
  return d;
}

}  // namespace

int Path2Profiling(double modelProbe, const Stock *stock, const GeomSet *part, const CurveSet *curves,
                   MillTool *tool, MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance,
                   Proj **proj, TraceList regions, ClsList *list) {
  Path2CutFields f{};
  Path2ReadCutFields(cut, &f);
  Wall wall;
  wall.cut = cut;
  Path2Driver driver = profileDriver(35, modelProbe, f);
  driver.buildLevel = profileLevel;
  driver.data = &wall;
  const Path2Inputs in{stock, part, curves, tool, cut, engRet, clearance, proj, regions, list};
  return Path2RunFrame(&driver, &in);
}

int Path2AdvancedProfiling(double modelProbe, const Stock *stock, const GeomSet *part, const CurveSet *curves,
                           MillTool *tool, MillCutParams *cut, MillEngRetParams *engRet,
                           const ClearancePlane *clearance, Proj **proj, TraceList regions, ClsList *list) {
  Path2CutFields f{};
  Path2ReadCutFields(cut, &f);
  Path2Driver driver = profileDriver(61, modelProbe, f);
  driver.finishingOn = 1;
  driver.finishingDeferred = f.finishAfterRoughing;
  driver.buildLevel = advancedProfileLevel;
  const Path2Inputs in{stock, part, curves, tool, cut, engRet, clearance, proj, regions, list};
  return Path2RunFrame(&driver, &in);
}

int Path2BuildRegionGroups(int perRegion, TraceList *regions, BsList *root) {
  if (!root) return STATUS_ERR(ST_BAD_ARGS);
  *root = nullptr;
  if (!regions || !*regions) return STATUS_ERR(ST_NULL_REF);
  TraceNest *nest = bslistNewRecord<TraceNest>();
  if (!nest) return STATUS_ERR(ST_NO_MEMORY);
  BsList tree = nest;
  auto fail = [&tree]() {
    traceFreeNestTree(&tree);
    return STATUS_ERR(ST_NO_MEMORY);
  };
  if (!perRegion) {
    TraceGroup *group = bslistNewRecord<TraceGroup>();
    if (!group) return fail();
    bslistAppend(group, &nest->groups);
    group->traces = *regions;
    *regions = nullptr;
  } else {
    auto *head = static_cast<TraceListNode *>(*regions);
    TraceListNode *node = head;
    do {
      if (node->trace) {
        TraceGroup *group = bslistNewRecord<TraceGroup>();
        if (!group) return fail();
        bslistAppend(group, &nest->groups);
        TraceListNode *own = nullptr;
        if (traceListCreateNode(node->trace, &own) != ST_OK || !own) return fail();
        node->trace = nullptr;
        bslistAppend(own, &group->traces);
      }
      node = node->next;
    } while (node != head);
  }
  *root = tree;
  return ST_OK;
}

int Path2GetWallPassCounts(int finishFinalOnly, int lastLevel, double roughWidth, double roughStep,
                           double finishWidth, double finishStep, int *roughCount, double *roughStepOut,
                           int *finishCount, double *finishStepOut) {
  if (!roughCount || !roughStepOut || !finishCount || !finishStepOut) return STATUS_ERR(ST_BAD_ARGS);
  *roughCount = *finishCount = 0;
  *roughStepOut = *finishStepOut = 0.0;
  // A negative width is no band.
  roughWidth = roughWidth > 0.0 ? roughWidth : 0.0;
  finishWidth = finishWidth > 0.0 ? finishWidth : 0.0;
  int status = ST_OK;
  if (!finishFinalOnly || lastLevel) {
    status = bandCount(roughWidth, roughStep, roughCount);
    if (status == ST_OK && *roughCount) *roughStepOut = roughWidth / *roughCount;
    if (status == ST_OK) status = bandCount(finishWidth, finishStep, finishCount);
    if (status == ST_OK && *finishCount) *finishStepOut = finishWidth / *finishCount;
  } else {
    // Above the last level the rough band covers both widths at about the rough step.
    int n = 0;
    status = bandCount(roughWidth, roughStep, &n);
    if (status == ST_OK && n && roughWidth / n > kTiny) {
      status = bandCount(roughWidth + finishWidth, roughWidth / n, roughCount);
      if (status == ST_OK && *roughCount) *roughStepOut = (roughWidth + finishWidth) / *roughCount;
    }
  }
  if (status != ST_OK) {
    *roughCount = *finishCount = 0;
    *roughStepOut = *finishStepOut = 0.0;
    return status;
  }
  if (*roughCount || *finishCount) {
    if (std::fabs(*roughStepOut) > kTiny) ++*roughCount;
    if (std::fabs(*finishStepOut) > kTiny) ++*finishCount;
  }
  return ST_OK;
}
