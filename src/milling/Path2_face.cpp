// The facing driver: the tops of closed regions cut flat level by level, the passes running over
// the region boundary, with linear cuts or island offset cuts.

#include <cmath>
#include <cstring>

#include "core/bslist.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/mop.h"
#include "milling/Path2.h"
#include "milling/pathentryexit.h"
#include "milling/tahcutpat.h"
#include "milling/tahnest.h"
#include "milling/taftrace.h"
#include "trace/TRACERound.h"
#include "trace/TracePocketing.h"
#include "trace/TraceUncut_rest.h"
#include "trace/trace.h"
#include "trace/trace_measure.h"
#include "trace/tracenest.h"

namespace {

// Cuts the open top of each region flat, one level at a time. Path2Facing fills a driver record
// and hands it to Path2RunFrame, with faceLevel as the routine that builds a level. For its level,
// faceLevel first makes the tool-centre offsets, then attaches them to the level and marks the
// region edges as open, and only then lays linear or offset passes over the result. Entry moves
// and corner rounding come last because they work on finished passes.
const char *const kStartLine = "Starting Face Machining       ***********************************";
const char *const kEndLine = "Ending Face Machining      ***********************************";

constexpr double kDegree = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;

// Entry/exit block fields of facing.
enum : size_t {
  // Byte offsets into the entry/exit block, read through blockField. The air engage mode is an
  // int32_t and the other fields are doubles, so the type given at each read has to match.
  kRampHeight = 160, kRampDistance = 168, kRampAngle = 176, kAirEngageMode = 296, kAirLinearExtension = 304,
};
// Cut block: the value after the rounding radius (the smallest fillet radius).
constexpr size_t kRoundingMinRadius = 392;

template <typename T>
T blockField(const void *block, size_t offset) {
  // Copying the bytes out avoids any need for the block to be aligned for T or to be declared as
  // T. T must be trivially copyable.
  T v{};
  std::memcpy(&v, static_cast<const unsigned char *>(block) + offset, sizeof v);
  return v;
}

template <typename F>
int forEachNode(BsList list, F &&f) {
  return bslistForEachUntil<TraceNest>(list, f);
}

// The region boundaries are open edges the passes run over: every point of the loops of the
// list's nodes gets the flags value 2 (arc bits kept). The islands stay walls.
int markOpenEdges(BsList list) {
  return forEachNode(list, [](TraceNest *node) {
    // A node without a trace is passed over and does not end the walk.
    if (node->trace) traceSetPointFlags(2, node->trace);
    return ST_OK;
  });
}

int faceLevel(const Path2LevelJob *job, TraceList *loops, PassRecord *level, void *) {
  const Path2CutFields &f = *job->fields;
  // The extension counts only in air engage mode 6. In every other mode it is 0.0, so a length
  // left in the block has no effect.
  const double extension =
      blockField<int32_t>(job->engRet, kAirEngageMode) == 6 ? blockField<double>(job->engRet, kAirLinearExtension) : 0.0;
  // The tool-centre boundaries, run out over the open region edges by the extension.
  TraceList offsets = nullptr;
  double offsetDistance = 0.0;
  int status = tahcutpatOffsetPassesTree(1, level->z, job->passTolerance, job->stepover, job->passTolerance * 0.1,
                                         f.stock, &extension, job->tool, level->nest, &offsetDistance, &offsets);
  // This is the one place where offsets is freed here. From the next call on, the list is left to
  // Path2SetLevelLoops and the level.
  if (status != ST_OK) {
    traceFreeList(&offsets);
    return status;
  }
  status = Path2SetLevelLoops(f.compensation != 0, offsets, level);
  // The edges must be marked before a pattern is cut, since the pass makers below take their
  // boundaries from level->nest.
  if (status == ST_OK) status = markOpenEdges(level->nest);
  if (status != ST_OK) return status;

  const int cutDirection = f.cutDirection;
  switch (f.cutPattern) {
    case 0:
      status = tahcutpatCutPattern(cutDirection != 2, f.startPoint, 0, 0, f.cleanupPass, cutDirection, job->cutAngle,
                                   job->stepover, 0.0, 0, 0, level->nest);
      // With linear cuts, compensation is marked only if there is a cleanup pass as well. The
      // offset patterns below need compensation alone.
      if (status == ST_OK && f.compensation && f.cleanupPass)
        status = TraceUncutMarkCompensation(cutDirection, level->nest);
      // Entry kind 0 means no ramps. The ramp angle is stored in degrees and converted here, so 3
      // degrees is passed as about 0.0524 radians.
      if (status == ST_OK && job->entryKind != 0)
        status = tahcutpatAddRampsTree(job->clearanceZ, job->entryKind == 7,
                                       blockField<double>(job->engRet, kRampDistance),
                                       blockField<double>(job->engRet, kRampAngle) * kDegree,
                                       blockField<double>(job->engRet, kRampHeight), level->nest);
      break;
    case 1:
    case 2: {
      const double radius = f.roundingRadius;
      // A null radius pointer tells the pass maker that corner rounding is off, which differs from
      // passing a radius of 0.
      status = tahcutpatFacePasses(f.startPoint, f.cleanupPass, int(job->toolReach), 0, 1, cutDirection, job->stepover,
                                   job->passTolerance, nullptr, f.cutRounding ? &radius : nullptr, level->nest);
      if (status == ST_OK && f.compensation) status = TraceUncutMarkCompensation(cutDirection, level->nest);
      // The entry moves need the same loops and the offset distance that the offset step above
      // returned.
      if (status == ST_OK && job->entryKind != 0)
        status = pathentryexitAddToTree(36, cutDirection, f.startPoint, f.compensation, job->clearanceZ,
                                        job->entryExit, loops, offsetDistance, level->nest);
      // Corners that turn by between one degree and a half turn are the range given for rounding.
      // The smallest fillet radius comes straight from the cut block.
      CornerRoundParams rounding{};
      rounding.enabled = 1;
      rounding.radius = f.roundingRadius;
      rounding.minRadius = blockField<double>(job->cut, kRoundingMinRadius);
      rounding.minAngle = kDegree;
      rounding.maxAngle = kPi;
      if (status == ST_OK)
        status = forEachNode(level->nest, [&](TraceNest *node) {
          // Corners are rounded before connections, and a failure in the first step skips the
          // second. Either step can be switched off without the other.
          int st = ST_OK;
          if (f.cutRounding) st = TRACERoundFacingPasses(0.0, &rounding, node);
          if (st == ST_OK && f.smoothConnections) st = TRACERoundRegion(0, job->stepover, node);
          return st;
        });
      break;
    }
    // An unknown pattern is not an error: the status stays ST_OK and no passes are added to the
    // level.
    default:
      // Facing offers linear and island offset cuts only.
      break;
  }
  return status;
}

}  // namespace

int Path2Facing(const Stock *stock, const GeomSet *part, const CurveSet *curves, MillTool *tool, MillCutParams *cut,
                MillEngRetParams *engRet, const ClearancePlane *clearance, Proj **proj, TraceList regions,
                ClsList *list) {
  // The record starts zeroed, so options not set here are off and data stays null, which faceLevel
  // allows because it ignores that argument.
  Path2Driver driver{};
  driver.mopType = 36;
  driver.entryMopType = 36;
  driver.prepareFlags = 0;
  driver.usesStepover = 1;
  driver.startLine = kStartLine;
  driver.endLine = kEndLine;
  driver.buildLevel = faceLevel;
  const Path2Inputs in{stock, part, curves, tool, cut, engRet, clearance, proj, regions, list};
  return Path2RunFrame(&driver, &in);
}
