/*
 * Turns region curves into a toolpath of several depth levels. Path2RunFrame holds the logging and
 * clean-up bracket around runFrame, which prepares the curves, nests them into areas, splits each
 * area into levels and hands the levels one by one to the driver's buildLevel callback.
 * Path2PocketLevel and Path2ProfileLevel fill a level's nest with passes, from values like those
 * in the callback's job. Path2WriteLevels then moves the passes to the output list in cutting
 * order, and the lead moves follow. Whatever must last between these steps hangs on one
 * FrameState, so an early return still frees it; the island-height array outlives the run.
 */
#include "milling/Path2.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/ClsArc.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/TAHScan.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "milling/tah.h"
#include "milling/tahcutpat.h"
#include "milling/tahnest.h"
#include "milling/tar.h"
#include "milling/tas.h"
#include "simulation/GBUFF.h"
#include "simulation/GBUFFSCAN.h"
#include "trace/TRACERound.h"
#include "trace/TracePocketing.h"
#include "trace/TraceProfile.h"
#include "trace/TraceUncut_rest.h"
#include "trace/trace.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

// Radians in one degree. The cut angle is stored in degrees and enters the level job in radians:
// 90 becomes about 1.5708.
constexpr double kDegree = 0.017453292519943295;

// Reads a value at a byte offset of the parameter block. The copy through memcpy needs no
// alignment and breaks no aliasing rule, which a cast pointer could. Nothing checks the offset or
// the type, so both must match the block's layout: an int32_t read takes 4 bytes, a double 8.
template <typename T>
T cutField(const MillCutParams *p, size_t offset) {
  T v{};
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(p) + offset, sizeof v);
  return v;
}

// Same byte copy as cutField, for the engage and retract block.
template <typename T>
T engRetField(const MillEngRetParams *p, size_t offset) {
  T v{};
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(p) + offset, sizeof v);
  return v;
}

// Heights of the islands of the current area, kept for the life of the process like the other
// work arrays of the drivers.
ElemArray *g_islandTops = nullptr;

// Creates the array on the first call and empties it on every successful one. The heights
// therefore last only until the next call: use them up before another area asks for the array.
int islandTopsArray(ElemArray **out) {
  if (!g_islandTops) {
    int status = arrayCreateElem(int(sizeof(double)), 25, 25, &g_islandTops);
    if (status != ST_OK) return status;
  }
  *out = g_islandTops;
  return arrayClearElem(g_islandTops);
}

// A tapered tool counts with its top radius, another with its plain radius, both less the offset
// allowance. Radius 5 with allowance 0.2 and no taper gives 4.8.
double toolReachOf(const MillTool *tool) {
  return (tool->taperAngle > 0.0 ? tool->topRadius : tool->radius) - tool->offsetAllowance;
}

// The callback returns a status, and callers take the result of the walk as the status of the
// whole step. Callbacks must therefore return ST_OK to mean "carry on".
template <typename F>
int forEachNode(BsList list, F &&f) {
  return bslistForEachUntil<TraceNest>(list, f);
}

// Puts every pass of the tree (the nodes and all their descendants) at height z.
int setPassesZ(double z, BsList tree) {
  return forEachNode(tree, [z](TraceNest *node) {
    // The groups form a closed ring without a null end, hence the null test first and a loop that
    // stops on coming back to the head.
    if (auto *head = static_cast<TraceGroup *>(node->groups)) {
      TraceGroup *group = head;
      do {
        traceListSetZ(z, group->traces);
        group = group->next;
      } while (group != head);
    }
    return setPassesZ(z, node->children);
  });
}

// Frees one level record taken off its ring, with the lists it owns.
void freeLevel(PassRecord *level) {
  if (!level) return;
  // Closing the record on itself makes it a ring of one, so that freeing the pass list cannot run
  // on into its former neighbours.
  level->next = level->prev = level;
  traceFreeTree(&level->secondNest);
  BsList ring = level;
  taftraceFreePassList(&ring);
}

// The level's loops: the area's loop and its islands at or above the level, at the level height.
int collectLevelLoops(const TraceNest *area, PassRecord *level) {
  // The level receives the list only on success and owns it from then on. With no loop at this
  // height it gets a null list and the status is still ST_OK.
  TraceList loops = nullptr;
  int status = tahCollectNodeAbove(level->z, area, &loops);
  if (status == ST_OK && loops) {
    auto *head = static_cast<TraceListNode *>(loops);
    TraceListNode *node = head;
    do {
      traceSetZ(level->z, node->trace);
      node = node->next;
    } while (node != head);
  }
  if (status != ST_OK) {
    // A failed collection may have left part of a list, which nobody else holds yet.
    traceFreeList(&loops);
    return status;
  }
  level->loops = loops;
  return ST_OK;
}

// The nest is freed whether or not the write succeeded, so it can be written once at most; a
// second call finds it empty and returns ST_OK.
int writeSecondNest(double clearanceZ, PassRecord *level, ClsList *list) {
  if (!level->secondNest) return ST_OK;
  int status = pathoutputWriteNestGroups(MOTION_ZLEVEL, level->secondNest, clearanceZ, list);
  traceFreeTree(&level->secondNest);
  return status;
}

// Owner of what runFrame builds up; driver and in are borrowed. runFrame can return at any failing
// step because the destructor accepts a half-filled state. A new resource of the run belongs here
// rather than in a local variable.
struct FrameState {
  const Path2Driver *driver;
  const Path2Inputs *in;
  TraceList prepared = nullptr;
  BsList areas = nullptr;
  PtrArray *levels = nullptr;
  GBuff *grid = nullptr;
  ElemArray *positions = nullptr;
  SegmentProjector *projector = nullptr;
  // Set once BeginBusy has run, so that Path2RunFrame calls EndBusy only for a matching begin.
  bool busy = false;

  ~FrameState() {
    if (levels) {
      // Each slot holds the ring of one area's levels. After a successful run the array has been
      // cleared and this loop finds nothing; after a failure it frees the levels not yet written.
      for (int i = 0; i < levels->count; ++i) {
        BsList ring = levels->data[i];
        while (auto *level = bslistPop<PassRecord>(&ring)) freeLevel(level);
      }
      arrayFree(levels);
    }
    GBUFFFree(&grid);
    // The projector was created on the positions array, so it goes before that array.
    projFreeSegmentProjector(&projector);
    arrayFree(positions);
    traceFreeNestTree(&areas);
    traceFreeList(&prepared);
    pathoutputFreeWorkArrays();
  }
};

// Runs the steps in order and returns the first failure as it stands. Clean-up, clearing of the
// output list and EndBusy are left to Path2RunFrame and the destructor of FrameState.
int runFrame(FrameState &s) {
  const Path2Driver &d = *s.driver;
  const Path2Inputs &in = *s.in;
  // Checked ahead of BeginBusy: a call refused here leaves busy false.
  if (!in.tool || !in.cut || !in.engRet || !in.clearance || !in.regions || !in.list) return STATUS_ERR(ST_BAD_ARGS);
  BeginBusy();
  s.busy = true;

  EntryExitParams entryExit{};
  int status = pathentryexitGetParams(d.entryMopType, in.engRet, &entryExit);
  if (status != ST_OK) return status;

  Path2CutFields f{};
  Path2ReadCutFields(in.cut, &f);
  // Re-machining works at the mean of both tolerances.
  if (d.meanTolerance) f.tolerance = (f.tolerance + f.finishTolerance) / 2;
  // Written as a negated comparison so that a NaN tolerance is refused along with one that is too
  // small.
  if (!(f.tolerance >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  if (d.checkFinishTolerance && !(f.finishTolerance >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  // Passes get half of the tolerance and the curve preparation a quarter. With 0.04 and a finish
  // tolerance of 0.02 under meanTolerance, the working value is 0.03, the passes use 0.015 and the
  // preparation 0.0075.
  const double passTolerance = f.tolerance / 2;
  const double prepareTolerance = f.tolerance / 4;

  status = traceListPrepareRegions(d.prepareFlags, &prepareTolerance, in.regions, &s.prepared);
  if (status != ST_OK) return status;
  BBox box{};
  status = traceListGetBBox(s.prepared, &box);
  if (status != ST_OK) return status;

  const double reach = toolReachOf(in.tool);
  double clearanceZ = 0.0;
  status = pathGetClearancePlane(in.stock, in.part, reach, in.curves, in.clearance, &clearanceZ);
  if (status != ST_OK) return status;
  // A clearance plane below the highest region point is lifted to one tool reach above that point:
  // top 10 and reach 4.8 give 14.8. A plane exactly at the top is kept.
  if (clearanceZ < box.maxZ) clearanceZ = box.maxZ + reach;

  // Stays 0 for a driver that does not use a stepover; its level builder must not rely on the
  // value.
  double stepover = 0.0;
  if (d.usesStepover) {
    const double extent[6] = {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ};
    status = pathGetStepover(in.cut, in.tool, extent, 0, &stepover);
    if (status != ST_OK) return status;
  }

  const int32_t engage = engRetField<int32_t>(in.engRet, 144);
  // Engage kinds other than 2, 7 and 8 become 0, which Path2PocketLevel takes as "add no entry
  // moves".
  const int entryKind = (engage == 2 || engage == 7 || engage == 8) ? engage : 0;

  // Areas: an outer loop with its islands, from the nesting of all prepared loops.
  PassRecord all{};
  // A temporary ring of one on the stack, there because tahnestLinkLoops works on a level record.
  // It borrows the prepared loops; their owner stays s.prepared.
  all.next = all.prev = &all;
  all.z = box.maxZ;
  all.loops = s.prepared;
  Proj *const probed = in.proj && d.orientByModel ? *in.proj : nullptr;
  if (probed) {
    status = arrayCreateElem(int(sizeof(ProjPoint)), 64, 64, &s.positions);
    if (status == ST_OK) status = projCreateSegmentProjector(probed, s.positions, projAppendPoint, nullptr, &s.projector);
    // The tool is dropped, so the probe reaches past its radius: nearer the edge it stands on the
    // edge on both sides alike.
    if (status == ST_OK)
      status = TAHScanOrientLoops(0, toolReachOf(in.tool) + d.modelProbe, s.positions, s.projector, s.prepared);
  } else if (d.reverseRegions) {
    // Reached only when the model is not probed: orientation found from the model takes the place
    // of the fixed reversal.
    status = traceListReverse(s.prepared);
  }
  if (status == ST_OK) status = tahnestLinkLoops(&all);
  // Ends the loan of the prepared loops. The nest is handed to s.areas before the status is looked
  // at, so that a partly linked nest is freed as well.
  all.loops = nullptr;
  s.areas = all.nest;
  // With perCurveAreas the nesting is skipped and each linked loop stays an area of its own,
  // without islands.
  if (status == ST_OK && !d.perCurveAreas) status = tracenestBuild(&s.areas);
  if (status == ST_OK && !d.perCurveAreas) status = tracenestFlattenTree(&s.areas);
  if (status == ST_OK) status = pathoutputInitWorkArrays();
  if (status != ST_OK) return status;
  if (d.cutDirWord) {
    // Once, in front of the operation's MOTION/START (a list without one gets none).
    ClsRecord *before = clsFindBeforeMotionStart(in.list);
    if (before) status = clsInsertPostWord("CUTDIR", d.cutDirWord, in.list, &before);
    if (status != ST_OK) return status;
  }
  const int areaCount = bslistCount(s.areas);
  // One slot per area, but at least one, so that a run without areas does not ask for an array of
  // size zero.
  status = arrayCreatePtr(areaCount > 0 ? areaCount : 1, 5, &s.levels);
  if (status != ST_OK) return status;

  // One job serves all levels of all areas; only lastLevel changes between calls. Its fields and
  // entryExit pointers lead to locals of this function, so a builder must not keep them after it
  // returns.
  Path2LevelJob job{};
  job.mopType = d.mopType;
  job.entryKind = entryKind;
  job.tolerance = f.tolerance;
  job.passTolerance = passTolerance;
  job.toolReach = reach;
  job.stepover = stepover;
  job.clearanceZ = clearanceZ;
  job.cutAngle = f.cutAngle * kDegree;
  job.fields = &f;
  job.cut = in.cut;
  job.engRet = in.engRet;
  job.clearance = in.clearance;
  job.tool = in.tool;
  // Handed over writable: a change that one level makes, such as the switch of engageKind in
  // Path2PocketLevel, holds for the levels and areas after it.
  job.entryExit = &entryExit;

  status = forEachNode(s.areas, [&](TraceNest *area) -> int {
    double top = 0.0;
    // A given top height applies to every area alike; otherwise each area starts from the highest
    // point of its own box.
    if (f.useTopZ) {
      top = f.topZ;
    } else {
      BBox areaBox{};
      int st = tracenestGetBBox(area, &areaBox);
      if (st != ST_OK) return st;
      top = areaBox.maxZ;
    }
    Proj *proj = in.proj ? *in.proj : nullptr;
    if (f.detectDepthFromModel && proj && d.perCurveAreas) {
      // Depth levels down to the lowest tool tip found across the curve.
      int st = ST_OK;
      // Both objects may exist already, from the orientation step or an earlier area, and are then
      // used again.
      if (!s.positions) st = arrayCreateElem(int(sizeof(ProjPoint)), 64, 64, &s.positions);
      if (st == ST_OK && !s.projector)
        st = projCreateSegmentProjector(proj, s.positions, projAppendPoint, nullptr, &s.projector);
      if (st != ST_OK) return st;
    } else if (f.detectDepthFromModel && proj) {
      GBuffRegionSource source{proj->intol, proj->outol, proj->tool, proj->part, proj->grid};
      // Built from this area's trace, so it serves this area only and is freed after its last
      // level.
      int st = GBUFFCreateForRegions(area->trace, &source, &s.grid);
      if (st != ST_OK) return st;
    }
    ElemArray *islandTops = nullptr;
    if (f.clearIslandTops && !d.perCurveAreas) {
      int st = islandTopsArray(&islandTops);
      // Only this area's islands: its node alone as a ring.
      TraceNest alone = *area;
      // The links are changed on a shallow copy, which leaves the ring being walked intact. The
      // copy owns nothing and must not be freed.
      alone.next = alone.prev = &alone;
      if (st == ST_OK) st = tahLoopLevels(&alone, islandTops);
      if (st != ST_OK) return st;
    }
    BsList ring = nullptr;
    int st = ST_OK;
    if (s.projector) {
      // A list node on the stack that lends the area's trace to the call as a list of one.
      TraceListNode profile{};
      profile.next = profile.prev = &profile;
      profile.trace = area->trace;
      st = tahDepthLevelsFromProfile({0, 0, d.modelProbe, top, f.roughDepthPerCut, f.finishDepth, f.finishDepthPerCut,
                                      &profile, s.projector, s.positions, &ring});
    } else if (f.detectDepthFromModel && s.grid)
      st = tahDepthLevelsFromGrid({1e-5, top, f.roughDepthPerCut, f.finishDepth, f.finishDepthPerCut, islandTops,
                                   area, s.grid, &ring});
    else
      st = tahDepthLevels(1e-5, top, f.roughDepth, f.roughDepthPerCut, f.finishDepth, f.finishDepthPerCut,
                          islandTops, &ring);
    // The ring is in the level array from here on, so that it is freed on any failure.
    if (st == ST_OK) st = arrayAppendPtr(ring, s.levels);
    if (st != ST_OK) {
      // The array has not taken the ring if this point is reached, so it is freed here, and only
      // here.
      taftraceFreePassList(&ring);
      return st;
    }
    auto *head = static_cast<PassRecord *>(ring);
    PassRecord *level = head;
    do {
      // True for the final record of the ring; an area with a single level has it true at once.
      job.lastLevel = level->next == head;
      st = collectLevelLoops(area, level);
      TraceList copy = nullptr;
      // Path2PocketLevel replaces the level's loops by tool-centre boundaries. The builder
      // therefore also gets a copy of the loops as they were, which is freed below whatever the
      // status.
      if (st == ST_OK && level->loops) st = tahCopyLoops(level->loops, nullptr, &copy);
      // The old nest must go before linking, which builds a new one from the loops just collected.
      if (st == ST_OK) st = traceFreeNestTree(&level->nest);
      if (st == ST_OK) st = tahnestLinkLoops(level);
      if (st == ST_OK && !d.perCurveAreas) st = tracenestBuild(&level->nest);
      if (st == ST_OK && d.buildLevel) st = d.buildLevel(&job, &copy, level, d.data);
      traceFreeList(&copy);
      // Polled once per level, so a user's abort takes effect after the level in work is complete.
      if (st == ST_OK && PollUserAbort()) st = STATUS_ERR(ST_ABORTED);
      if (st != ST_OK) return st;
      level = level->next;
    } while (level != head);
    GBUFFFree(&s.grid);
    return ST_OK;
  });
  if (status != ST_OK) return status;

  status = Path2WriteLevels(d.mopType, f.depthFirst, d.finishingOn, d.finishingDeferred, clearanceZ, s.levels,
                            in.list);
  // The written lists are freed: nothing is left for the clean-up.
  if (status == ST_OK) status = arrayClearPtr(s.levels);
  if (status != ST_OK) return status;

  // Runs before the lead moves are added, so the fit does not touch them.
  if (f.arcFitPlanes != 0) {
    status = ClsArcFitList(f.arcFitPlanes, f.arcFitTolerance, in.list);
    if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
    if (status != ST_OK) return status;
  }
  // These zeros stay in the caller's block after the run, unlike the -1 values further down, which
  // are taken back.
  if (d.clearLeadModes) {
    const int32_t none = 0;
    std::memcpy(reinterpret_cast<unsigned char *>(in.engRet) + 4, &none, sizeof none);
    std::memcpy(reinterpret_cast<unsigned char *>(in.engRet) + 72, &none, sizeof none);
  }
  const int side = d.noLeadModes ? 1 : f.cutDirection;
  int32_t engageMode = 0, retractMode = 0;
  unsigned char *engRetBytes = reinterpret_cast<unsigned char *>(in.engRet);
  // The two lead calls read the modes from the block itself, so -1 is put there for their duration
  // and the saved values are kept for restoring.
  if (d.noLeadModes) {
    const int32_t none = -1;
    std::memcpy(&engageMode, engRetBytes + 4, sizeof engageMode);
    std::memcpy(&retractMode, engRetBytes + 72, sizeof retractMode);
    std::memcpy(engRetBytes + 4, &none, sizeof none);
    std::memcpy(engRetBytes + 72, &none, sizeof none);
  }
  status = pathoutputAddLeadIn(f.tolerance, nullptr, &side, in.engRet, clearanceZ, in.list);
  if (status == ST_OK) status = pathoutputAddLeadOut(f.tolerance, nullptr, &side, in.engRet, clearanceZ, in.list);
  // Restored on failure too: this stands ahead of any return, and an early return placed above it
  // would leave -1 in the caller's block.
  if (d.noLeadModes) {
    std::memcpy(engRetBytes + 4, &engageMode, sizeof engageMode);
    std::memcpy(engRetBytes + 72, &retractMode, sizeof retractMode);
  }
  // A toolpath without a move (no level got passes) has nothing to lead into.
  if (status == PATH_ST_NO_MOVES || status == ST_BAD_ARGS) status = ST_OK;
  // Comes after the leads so that mode records added along with them are covered as well.
  if (status == ST_OK && !d.keepDuplicateModes) status = clsRemoveDuplicateModes(in.list);
  return status;
}

}  // namespace

// Copies the used fields out of the raw block; the offsets are its layout and must change together
// with it. Values come over as stored, without range checks or unit conversion, so the cut angle
// is still in degrees. A null block yields the default-initialised fields, and out must not be
// null.
void Path2ReadCutFields(const MillCutParams *cut, Path2CutFields *out) {
  Path2CutFields f{};
  if (cut) {
    f.tolerance = cutField<double>(cut, 8);
    f.finishTolerance = cutField<double>(cut, 16);
    f.stock = cutField<double>(cut, 24);
    f.cutDirection = cutField<int32_t>(cut, 32);
    f.compensation = cutField<int32_t>(cut, 48);
    f.sideFromModel = cutField<int32_t>(cut, 52);
    f.finishStepType = cutField<int32_t>(cut, 56);
    f.startPoint = cutField<int32_t>(cut, 60);
    f.finishPassCount = cutField<int32_t>(cut, 96);
    f.cutAngle = cutField<double>(cut, 104);
    f.finishFinalLevelOnly = cutField<int32_t>(cut, 112);
    f.finishAfterRoughing = cutField<int32_t>(cut, 116);
    f.roughWidth = cutField<double>(cut, 120);
    f.roughStep = cutField<double>(cut, 128);
    f.finishWidth = cutField<double>(cut, 136);
    f.finishStep = cutField<double>(cut, 144);
    f.totalCutWidth = cutField<double>(cut, 152);
    f.stepPerCut = cutField<double>(cut, 160);
    f.finishStepPercent = cutField<double>(cut, 232);
    f.finishStepDistance = cutField<double>(cut, 240);
    f.referenceToolDiameter = cutField<double>(cut, 256);
    f.finishStock = cutField<double>(cut, 272);
    f.cutPattern = cutField<int32_t>(cut, 280);
    f.totalDepth = cutField<double>(cut, 288);
    f.roughDepthPerCut = cutField<double>(cut, 304);
    f.finishDepthPerCut = cutField<double>(cut, 312);
    f.depthFirst = cutField<int32_t>(cut, 324);
    f.useTopZ = cutField<int32_t>(cut, 328);
    f.topZ = cutField<double>(cut, 336);
    f.clearIslandTops = cutField<int32_t>(cut, 360);
    f.cleanupPass = cutField<int32_t>(cut, 364);
    f.cutRounding = cutField<int32_t>(cut, 380);
    f.roundingRadius = cutField<double>(cut, 384);
    f.arcFitPlanes = cutField<int32_t>(cut, 416);
    f.arcFitTolerance = cutField<double>(cut, 424);
    f.smoothConnections = cutField<int32_t>(cut, 448);
    f.detectDepthFromModel = cutField<int32_t>(cut, 452);
    f.finishDepth = cutField<double>(cut, 736);
    f.roughDepth = cutField<double>(cut, 744);
  }
  *out = f;
}

// Step type 1 takes the stored distance, type 2 a percentage of the tool's effective diameter: 50
// percent with radius 5 and allowance 0.2 gives 50 * 2 * 4.8 * 0.01 = 4.8. The plain radius is
// used for tapered tools too, unlike in toolReachOf. On failure *out is left as it was.
int Path2GetFinishStepover(const MillCutParams *cut, const MillTool *tool, double *out) {
  if (!cut || !tool || !out) return STATUS_ERR(ST_BAD_ARGS);
  Path2CutFields f{};
  Path2ReadCutFields(cut, &f);
  double step = 0.0;
  if (f.finishStepType == 1)
    step = f.finishStepDistance;
  else if (f.finishStepType == 2)
    step = f.finishStepPercent * 2.0 * (tool->radius - tool->offsetAllowance) * 0.01;
  else
    return STATUS_ERR(PATH_ST_BAD_STEPOVER);
  // Refuses zero, negative and NaN steps alike; a later pass loop could not advance with them.
  if (!(step > 1e-14)) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
  *out = step;
  return ST_OK;
}

// Once both arguments are present, the model behind in->proj is released on success and failure
// alike, so the caller must not use it afterwards. A failed run leaves an emptied output list
// instead of half a toolpath.
int Path2RunFrame(const Path2Driver *driver, const Path2Inputs *in) {
  if (!driver || !in) return STATUS_ERR(ST_BAD_ARGS);
  if (driver->startLine) WriteLogLine(driver->startLine);
  int status = ST_OK;
  bool busy = false;
  {
    // The inner block ends the state's life before projFree below: the segment projector was built
    // on that model and has to go first. The busy flag is copied out because it dies with the
    // state.
    FrameState s{driver, in};
    status = runFrame(s);
    busy = s.busy;
  }
  if (in->proj) projFree(in->proj);
  if (status != ST_OK && in->list) clsClear(in->list);
  if (busy) EndBusy();
  if (driver->endLine) WriteLogLine(driver->endLine);
  return status;
}

// Offsets the level's nest to tool-centre boundaries, fills them with the chosen cut pattern and
// then adds entry moves. The loops argument is the copy made before the offset and is used for the
// entries. The offset step receives offsetDistance, and the entry step reads it afterwards.
int Path2PocketLevel(int entryKind, double passTolerance, double levelZ, double toolReach, double stepover,
                     double clearanceZ, double cutAngle, double stock, const MillCutParams *cut,
                     const MillEngRetParams *engRet, const ClearancePlane *clearance, const MillTool *tool,
                     EntryExitParams *entryExit, TraceList *loops, double *offsetDistance, PassRecord *level) {
  (void)engRet;
  (void)clearance;
  if (!cut || !tool || !entryExit || !offsetDistance || !level) return STATUS_ERR(ST_BAD_ARGS);
  Path2CutFields f{};
  Path2ReadCutFields(cut, &f);

  // The tool-centre boundaries replace the level's loops.
  TraceList offsets = nullptr;
  int status = tahcutpatOffsetPassesTree(0, levelZ, passTolerance, stepover, passTolerance * 0.1, stock, nullptr,
                                         tool, level->nest, offsetDistance, &offsets);
  if (status != ST_OK) {
    // Still owned here at this point. After the next call the level owns the boundaries, even if
    // that call fails, so no later return frees them.
    traceFreeList(&offsets);
    return status;
  }
  status = Path2SetLevelLoops(f.compensation != 0, offsets, level);
  if (status != ST_OK) return status;

  const int cutDirection = f.cutDirection;
  bool entries = false;
  switch (f.cutPattern) {
    case 0:
      status = tahcutpatCutPattern(cutDirection != 2, f.startPoint, 0, 0, f.cleanupPass, cutDirection, cutAngle,
                                   stepover, 0.0, 0, 0, level->nest);
      if (status == ST_OK && f.compensation && f.cleanupPass)
        status = TraceUncutMarkCompensation(cutDirection, level->nest);
      // A helix does not fit between parallel passes: ramp along the pass, at this level and
      // the following ones.
      if (entryExit->engageKind == 4) entryExit->engageKind = 2;
      entries = true;
      break;
    case 1: {
      const double simplify = passTolerance * 0.1;
      const double radius = f.roundingRadius;
      // The steps of this pattern work on the same nest one after the other, and the first failure
      // skips the rest. A null pointer in place of the radius means corners are not rounded.
      status = tahcutpatPocketPassesTree(f.startPoint, f.cleanupPass, toolReach, 0, cutDirection, stepover,
                                         passTolerance, &simplify, f.cutRounding ? &radius : nullptr, level->nest);
      if (status == ST_OK) status = TracePocketingOrderRegions(f.startPoint, level->nest);
      if (status == ST_OK && f.cleanupPass) status = TraceUncutWalkRegionTree(toolReach, stepover, level->nest);
      if (status == ST_OK) status = TracePocketingLinkRegions(1, stepover, f.startPoint == 1, level->nest);
      if (status == ST_OK && f.compensation) status = TraceUncutMarkCompensation(cutDirection, level->nest);
      entries = true;
      break;
    }
    case 2: {
      SpiralParams spiral{};
      spiral.tolerance = passTolerance;
      spiral.z = levelZ;
      spiral.inward = f.startPoint;
      spiral.counterClockwise = cutDirection;
      spiral.turnCount = nullptr;
      spiral.pitch = stepover;
      spiral.tree = level->nest;
      status = tasSpiralPasses(spiral);
      entries = true;
      break;
    }
    case 3:
      status = tarRadialPasses(levelZ, cutDirection != 2, f.startPoint == 0, cutDirection, nullptr, &stepover,
                               level->nest);
      // The line ends meet at the region's centroid, which has no height of its own.
      if (status == ST_OK) status = setPassesZ(levelZ, level->nest);
      entries = true;
      break;
    // Leaves entries false, so the level keeps its boundaries, gets neither passes nor entry
    // moves, and counts as a success.
    default:
      // Other patterns have no passes.
      break;
  }
  // A helix does not fit between parallel or fanning passes: ramp along the pass, at this level
  // and the following ones.
  if (f.cutPattern == 2 || f.cutPattern == 3)
    if (entryExit->engageKind == 4) entryExit->engageKind = 2;
  // Entries attach to finished passes, so this waits for the pattern and is skipped if the pattern
  // made none or the entry kind is 0.
  if (status == ST_OK && entries && entryKind != 0)
    status = pathentryexitAddToTree(34, cutDirection, f.startPoint, f.compensation, clearanceZ, entryExit, loops,
                                    *offsetDistance, level->nest);
  // Rounding of the connections comes after the entries and applies to pattern 1 alone.
  if (status == ST_OK && f.cutPattern == 1 && f.smoothConnections)
    status = forEachNode(level->nest, [&](TraceNest *node) { return TRACERoundRegion(0, stepover, node); });
  return status;
}

// Builds profile passes in the level's first or second nest in three stages: the starting passes
// of all regions, the further passes of each region, and last the entry moves. The second nest is
// the one Path2WriteLevels can write apart, as finishing.
int Path2ProfileLevel(int mopType, int useSecondNest, int profileFlag, int cutDirection, int side, int compensation,
                      double passTolerance, double toolReach, double roughStep, int roughCount, double finishStep,
                      int finishCount, double stock, ElemArray *work, const MillCutParams *cut, const MillTool *tool,
                      EntryExitParams *entryExit, TraceList *loops, double *startValue, PassRecord *level) {
  (void)mopType;
  if (!cut || !tool || !entryExit || !level) return STATUS_ERR(ST_BAD_ARGS);
  Path2CutFields f{};
  Path2ReadCutFields(cut, &f);
  BsList *nest = useSecondNest ? &level->secondNest : &level->nest;
  // A level without loops at its height is no error; it simply gets no passes.
  if (!*nest) return ST_OK;
  const double radius = f.roundingRadius;
  const double *rounding = f.cutRounding ? &radius : nullptr;
  double start = 0.0;
  int status = TraceProfileBuildPasses(tool, level->z, profileFlag, passTolerance, passTolerance * 0.1, stock,
                                       rounding, work, &start, *nest);
  if (status != ST_OK) return status;
  // A caller's start value overrides the one just computed. It is used further down for the entry
  // moves.
  if (startValue) start = *startValue;

  // Every region continues from each of its first passes (the nodes of its sub-tree).
  status = forEachNode(*nest, [&](TraceNest *region) -> int {
    // The outer walk goes over regions, this one over the starting passes in the region's
    // sub-tree. The step record is filled anew for each, so nothing carries over from one pass to
    // the next.
    int st = forEachNode(region->subTree, [&](TraceNest *first) -> int {
      TraceProfileStep step{};
      step.tool = *tool;
      step.level = level->z;
      step.side = profileFlag;
      step.roughStep = roughStep;
      step.roughLimit = roughCount;
      step.finishStep = finishStep;
      step.finishLimit = finishCount;
      step.tolerance = passTolerance;
      step.cornerRadius = rounding;
      step.rest = f.cleanupPass;
      step.restDistance = toolReach;
      step.intersections = work;
      step.regions = *nest;
      step.node = first;
      return TraceProfileBuildRegionPasses(step);
    });
    if (st == ST_OK && PollUserAbort()) st = STATUS_ERR(ST_ABORTED);
    // Direction is set for the whole region at once, after the passes from all its starting passes
    // exist.
    if (st == ST_OK) st = TraceProfileOrientTree(cutDirection, roughStep, region);
    if (st == ST_OK && f.smoothConnections) st = TRACERoundRegion(2, roughStep, region);
    return st;
  });
  if (status != ST_OK) return status;
  // A separate walk, so that no entry is added until every region has its passes.
  return forEachNode(*nest, [&](TraceNest *node) {
    return pathentryexitAddToNode(0, 35, cutDirection, side, compensation, 0.0, entryExit, loops, start, node);
  });
}

// Empties the level rings into the list, either level by level across the areas or area by area.
// Levels are popped and freed even after a failed write, so the array holds only empty rings on
// return and the caller must not expect to write them again.
int Path2WriteLevels(int mopType, int depthFirst, int finishingOn, int finishingDeferred, double clearanceZ,
                     PtrArray *levels, ClsList *list) {
  if (!levels) return STATUS_ERR(ST_NULL_REF);
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  // Finishing directly behind each level is limited to types 60 and 61; for other types the second
  // nest is written only when finishing is deferred.
  const bool perLevelFinishing = finishingOn && !finishingDeferred && (mopType == 60 || mopType == 61);
  int status = ST_OK;
  auto head = [&](int i) { return static_cast<PassRecord *>(levels->data[i]); };
  // Pops the first level and stores the shortened ring back, since the pop moves the ring's head.
  // An exhausted area leaves a null slot, which the searches below pass over.
  auto take = [&](int i) {
    BsList ring = levels->data[i];
    auto *level = bslistPop<PassRecord>(&ring);
    levels->data[i] = ring;
    return level;
  };
  auto writeLevel = [&](PassRecord *level) {
    int st = pathoutputWriteNestGroups(MOTION_ZLEVEL, level->nest, clearanceZ, list);
    if (st == ST_OK && perLevelFinishing) st = writeSecondNest(clearanceZ, level, list);
    return st;
  };

  if (!depthFirst) {
    // The output order first; the levels stay whole until they are written.
    BsList order = nullptr;
    for (;;) {
      int best = -1;
      // Picks the highest first level among the areas. The strict comparison lets the lower index
      // win a tie, which the move to the front below relies on.
      for (int i = 0; i < levels->count; ++i)
        if (head(i) && (best < 0 || head(i)->z > head(best)->z)) best = i;
      if (best < 0) break;
      PassRecord *level = take(best);
      // The rest of that area goes to the front: it wins the next tie.
      void *rest = levels->data[best];
      // Shifts the areas before it up by one. With areas A and B, both at heights 10 and 5, the
      // order becomes A10, B10, B5, A5: the tool stays on B for the next height instead of
      // crossing back first.
      for (int i = best; i > 0; --i) levels->data[i] = levels->data[i - 1];
      levels->data[0] = rest;
      bslistAppend(level, &order);
    }
    // Write in order; the records are freed once nothing later needs them.
    auto *first = static_cast<PassRecord *>(order);
    if (first) {
      PassRecord *level = first;
      do {
        // After a failure the loop goes on without writing, only to free the nests.
        if (status == ST_OK) status = writeLevel(level);
        // The first nest is done with, but the record and its second nest must stay for the
        // deferred finishing.
        traceFreeNestTree(&level->nest);
        level = level->next;
      } while (level != first);
      // Here finishing waits until the first nests of all areas have been written, from the
      // highest level down.
      if (finishingOn && finishingDeferred) {
        level = first;
        do {
          if (status == ST_OK) status = writeSecondNest(clearanceZ, level, list);
          level = level->next;
        } while (level != first);
      }
    }
    while (auto *level = bslistPop<PassRecord>(&order)) freeLevel(level);
    return status;
  }

  // One area is cut to its full depth before the next begins. For the same A and B this gives A10,
  // A5, B10, B5.
  for (int i = 0; i < levels->count; ++i) {
    BsList written = nullptr;
    while (PassRecord *level = take(i)) {
      if (status == ST_OK) status = writeLevel(level);
      traceFreeNestTree(&level->nest);
      bslistAppend(level, &written);
    }
    // Deferred finishing follows the area's own levels here, not those of the whole operation.
    if (finishingOn && finishingDeferred) {
      auto *first = static_cast<PassRecord *>(written);
      PassRecord *level = first;
      if (first) do {
          if (status == ST_OK) status = writeSecondNest(clearanceZ, level, list);
          level = level->next;
        } while (level != first);
    }
    while (auto *level = bslistPop<PassRecord>(&written)) freeLevel(level);
  }
  return status;
}

// Takes over the loops and rebuilds the nest from them. Ownership passes to the level even when
// linking fails, so the caller must not free them afterwards. The list must not be the level's
// present one, which is freed before the new one is stored.
int Path2SetLevelLoops(bool leadInTags, TraceList loops, PassRecord *level) {
  if (leadInTags && loops) {
    auto *head = static_cast<TraceListNode *>(loops);
    TraceListNode *node = head;
    do {
      // Tagging comes before the nest is built. A list node without a trace is tolerated and stays
      // untagged.
      if (node->trace) node->trace->tag = POCKET_LEAD_IN_TAG;
      node = node->next;
    } while (node != head);
  }
  // Nest and loops are replaced together, so the level does not keep a nest made from loops it no
  // longer has.
  traceFreeNestTree(&level->nest);
  traceFreeList(&level->loops);
  level->loops = loops;
  int status = tahnestLinkLoops(level);
  if (status == ST_OK) status = tracenestBuild(&level->nest);
  return status;
}
