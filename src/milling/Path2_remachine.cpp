// The re-machining driver: the rest regions a larger tool left at every level, cleared with
// island offset passes of the smaller tool.

#include "core/bslist.h"
#include "core/status.h"
#include "milling/Path2.h"
#include "milling/pathentryexit.h"
#include "milling/tahcutpat.h"
#include "milling/tahnest.h"
#include "milling/taftrace.h"
#include "trace/TraceUncut_rest.h"
#include "trace/trace.h"
#include "trace/trace_region.h"
#include "trace/tracenest.h"

namespace {

const char *const kStartLine = "Starting ReMachining       ***********************************";
const char *const kEndLine = "Ending Face Machining      ***********************************";

// Reference operations.
enum : int32_t { kPartOffset = 0, kStockOffset = 1, kProfiling = 2 };

// Reaches remachineLevel through the driver's untyped data pointer, so the object set there and
// the cast in remachineLevel must stay the same type. sideFlag counts only for kProfiling; the two
// offset kinds ignore it.
struct Reference {
  int32_t kind;
  int32_t sideFlag;
  double radius;
};

// Works on one level in stages: trace what the larger tool left, swap it in for the level's loops,
// then lay face passes and, for a nonzero entryKind, entries on the rebuilt nest. Each stage runs
// only while status is ST_OK.
int remachineLevel(const Path2LevelJob *job, TraceList *loops, PassRecord *level, void *data) {
  const auto &ref = *static_cast<const Reference *>(data);
  const Path2CutFields &f = *job->fields;
  TraceList rest = nullptr;
  int status = ST_OK;
  if (!level->nest) return ST_OK;
  if (ref.kind == kProfiling)
    status = TraceUncutRemachineRegions(job->tool, level->z, f.stock, kProfiling, ref.sideFlag, ref.radius, nullptr,
                                        level->nest, &rest);
  else
    status = TraceUncutRemachinePasses(job->tool, level->z, f.stock, ref.kind, ref.radius, nullptr, level->nest,
                                       &rest);
  // Finding no rest is not an error: ST_OK goes back and the level keeps the nest and loops it
  // came with.
  if (status != ST_OK || !rest) {
    traceFreeList(&rest);
    return status;
  }
  // The rest regions become the level's loops.
  traceListSetZ(level->z, rest);
  // The tracing above reads the old nest, so it must not be freed sooner.
  traceFreeNestTree(&level->nest);
  traceFreeList(&level->loops);
  // Ownership of rest passes to the level here, so a later failure returns without freeing it.
  level->loops = rest;
  status = tahnestLinkLoops(level);
  if (status == ST_OK) status = tracenestBuild(&level->nest);
  if (status == ST_OK)
    status = tahcutpatFacePasses(f.startPoint, 0, int(job->toolReach), 0, 1, f.cutDirection, job->stepover,
                                 job->passTolerance, nullptr, nullptr, level->nest);
  if (status == ST_OK && job->entryKind != 0)
    status = pathentryexitAddToTree(36, f.cutDirection, f.startPoint, f.compensation, job->clearanceZ, job->entryExit,
                                    loops, 0.0, level->nest);
  return status;
}

}  // namespace

int Path2Remachining(const Stock *stock, const GeomSet *part, const CurveSet *curves, MillTool *tool,
                     MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance, Proj **proj,
                     TraceList regions, ClsList *list) {
  Path2CutFields f{};
  Path2ReadCutFields(cut, &f);
  Reference ref{};
  ref.kind = f.cutPattern;
  ref.radius = f.referenceToolDiameter / 2;
  ref.sideFlag = 1;
  bool reverse = false;
  if (ref.kind == kProfiling) {
    // The rest lies on the side the profiling tool ran; curves are turned to match the cut
    // direction.
    ref.sideFlag = f.startPoint == 1;
    // With 0 and 1 as values the flag ends up opposite to cutDirection: startPoint 1 with
    // cutDirection 1 reverses the curves and turns 1 into 0, while startPoint 1 with cutDirection
    // 0 changes nothing.
    if (f.cutDirection == ref.sideFlag) {
      reverse = true;
      ref.sideFlag = !ref.sideFlag;
    }
  }
  Path2Driver driver{};
  driver.mopType = 36;
  driver.entryMopType = 36;
  driver.prepareFlags = ref.kind == kProfiling ? 1 : 0;
  driver.usesStepover = 1;
  driver.keepDuplicateModes = 1;
  driver.meanTolerance = 1;
  driver.reverseRegions = reverse;
  driver.startLine = kStartLine;
  driver.endLine = kEndLine;
  driver.buildLevel = remachineLevel;
  // ref is a local, so this pointer is good only until the function returns.
  driver.data = &ref;
  const Path2Inputs in{stock, part, curves, tool, cut, engRet, clearance, proj, regions, list};
  return Path2RunFrame(&driver, &in);
}
