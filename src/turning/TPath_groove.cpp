// Groove roughing and groove finishing: both drivers reduce the part profile to the groove
// between the start and end points, close it into the groove region and build the groove pass;
// roughing plunges down to that pass, finishing runs along it.

#include "turning/TPath_groove.h"

#include <cmath>
#include <cstdlib>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/ttool.h"
#include "milling/taftrace.h"
#include "milling/tahnest.h"
#include "trace/TraceOffset.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"
#include "turning/TPath.h"
#include "turning/TraceTurning.h"
#include "turning/TraceTurning_groove.h"
#include "turning/Tpathentryexit.h"
#include "turning/Tpathoutput.h"

namespace {

// Gives null both for an empty list and for a first entry that holds no trace, so one test on the
// result covers both cases.
Trace *firstTrace(TraceList list) { return list ? static_cast<TraceListNode *>(list)->trace : nullptr; }

// Clears the caller's pointer, so a second call does nothing. The drivers rely on that: they free
// the record early, and the destructor of GrooveWork calls this again.
void freeRecord(PassRecord **record) {
  if (!*record) return;
  BsList ring = *record;
  taftraceFreePassList(&ring);
  *record = nullptr;
}

// Everything a groove driver makes; freed on every path.
struct GrooveWork {
  // Exactly one owner at a time: once the record takes the list as its loops this must be null, or
  // the destructor would free the list twice.
  TraceList part = nullptr;       // prepared part profile (first entry) until the record takes it
  PassRecord *record = nullptr;
  TraceList loopsCopy = nullptr;  // the record's loops for the output's links
  Trace *groovePass = nullptr;
  Trace *topLine = nullptr;
  TraceList bottomRows = nullptr, topRows = nullptr;
  PlungeLevel *levels = nullptr;
  double clearance = 0.0;
  int passCount = 1;
  double step = 0.0;

  // Copying is ruled out because two copies would free the same lists in their destructors.
  GrooveWork() = default;
  GrooveWork(const GrooveWork &) = delete;
  GrooveWork &operator=(const GrooveWork &) = delete;
  // Runs on every return of a driver, early ones included, so the error paths there need no
  // clean-up of their own. Whatever is handed on to another owner has to be set to null first.
  ~GrooveWork() {
    TraceTurningFreePlungeLevels(&levels);
    traceFreeList(&bottomRows);
    traceFreeList(&topRows);
    ringFree(&topLine);
    ringFree(&groovePass);
    traceFreeList(&loopsCopy);
    freeRecord(&record);
    traceFreeList(&part);
  }
};

// The null tests come first because the later ones read through these pointers. Nothing is written
// to the parameters here, so a refused call leaves them as they were.
int grooveChecks(const TurnTool *tool, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                 const MopFeeds *feeds, const ClearancePlane *od, const ClearancePlane *id, const ClearancePlane *face,
                 TraceList partRegions, const ClsList *cls) {
  if (!cut || !engRet || !feeds || !od || !id || !face) return STATUS_ERR(ST_NULL_REF);
  if (!tool || !cls) return STATUS_ERR(ST_NULL_REF);
  if (!firstTrace(partRegions)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  // Written as "not at least zero" so that NaN is refused as well.
  if (!(cut->grooveTolerance >= 0.0) || !(cut->grooveTotalWidth >= 0.0) || !(cut->grooveStepPerCut >= 0.0))
    return STATUS_ERR(TURN_ERR_BAD_INPUTS);
  if (!(cut->grooveAllowance >= 0.0) || !(cut->grooveAllowance2 >= 0.0))
    return STATUS_ERR(TURN_ERR_BAD_STOCK_VALUES);
  // A step wider than the whole groove is refused only when multiple passes are on: a step of 3
  // over a width of 2 fails with them and passes without them.
  if (cut->multiplePasses && cut->grooveStepPerCut > cut->grooveTotalWidth) return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);
  const int status = TPathCheckEntryExitParams(cut->approachType, engRet);
  if (status != ST_OK) return status;
  if (!ToolTurnToolSuitsDirection(cut->approachType, tool)) return STATUS_ERR(TURN_ERR_BAD_APPROACH);
  return ST_OK;
}

// The preparation both drivers share: the groove region as the record's one loop, with the
// groove pass in its nest node.
int prepareGroove(int driver, const Stock *stock, const TurnTool *tool, TurnCutParams *cut,
                  const TurnEngRetParams *engRet, const ClearancePlane *od, const ClearancePlane *id,
                  const ClearancePlane *face, TraceList partRegions, TraceList stockProfiles, GrooveWork *work) {
  // On success the record owns the groove region and its nest holds the groove pass; on failure
  // the caller's GrooveWork still owns all that was made so far, apart from the region, which is
  // freed here until the record takes it.
  const double tolerance = cut->tolerance;
  const double simplify = tolerance / 4.0;
  int status = traceListPrepareRegions(TRACE_REGION_OPEN_ALLOWED, &simplify, partRegions, &work->part);
  if (status != ST_OK) return status;
  if (!firstTrace(work->part)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  // The address of the list entry's trace, not the trace itself: the steps below may put another
  // trace in its place, and the list must then show the new one.
  Trace **part = &static_cast<TraceListNode *>(work->part)->trace;

  status = TraceTurningPreparePart(part);
  if (status == ST_OK) status = TraceTurningCloseProfile(*part);
  BBox box;
  bsInitBox(&box);
  // Measured on the closed profile before the approach side changes it. The inner adjustment and
  // the region builder both work from this box, so it must not be taken later.
  if (status == ST_OK) traceGetBBox(*part, &box);
  int orientation = 0, wrongWay = 0;
  if (status == ST_OK) status = traceGetOrientation(*part, &orientation);
  // Profiles of orientation -1 are turned round first, so the direction check and the adjustments
  // do not have to deal with that case.
  if (status == ST_OK && orientation == -1) ringReverse(*part);
  if (status == ST_OK) status = TraceTurningCheckDirection(*part, &wrongWay);
  if (status != ST_OK) return status;
  // Only the adjustment for the chosen side runs, and just the inner one needs the box. Any other
  // approach value leaves the profile as it is.
  switch (cut->approachType) {
    case TURN_APPROACH_OUTER: status = TraceTurningAdjustForOD(part); break;
    case TURN_APPROACH_FACE: status = TraceTurningAdjustForFace(part); break;
    case TURN_APPROACH_INNER: status = TraceTurningAdjustGrooveForID(&box, part); break;
    default: break;
  }
  // Prepared a second time because the adjustment above may have changed the trace or put a new
  // one in its place.
  if (status == ST_OK) status = TraceTurningPreparePart(part);
  // Has to come before the containment: the clearance is meant for the whole part profile, while
  // the list holds just the piece between the two points afterwards.
  if (status == ST_OK)
    status = TraceTurningComputeClearance(cut, engRet, od, id, face, stock, work->part, stockProfiles,
                                          tool->tipRadius, &work->clearance);
  if (status != ST_OK) return status;

  bool reversed = false;
  Point3 corner1{}, corner2{};
  // Without containment the region is built from the whole profile, both corners stay at zero and
  // nothing is reversed later.
  if (cut->useContainment) {
    status = TPathTakeContainedPiece(true, cut, part, &reversed, &corner1, &corner2);
    if (status != ST_OK) return status;
  }
  // Held by this local alone until it goes into the list, so each error return before that point
  // frees it by hand.
  Trace *region = nullptr;
  status = TraceTurningGrooveRegion(cut->approachType, tool->tipWidth, *part, &box, &region);
  if (status != ST_OK) return status;

  // Roughing skips this and keeps the defaults of 1 pass and step 0. For finishing the count also
  // goes back to the caller through `cut`.
  if (driver == TPATH_DRIVER_GROOVE_FINISHING) {
    status = TPathGrooveFinishPassCount(cut, tolerance, &work->passCount, &work->step);
    if (status != ST_OK) {
      ringFree(&region);
      return status;
    }
    cut->passCount = work->passCount;
  }

  work->record = bslistNewRecord<PassRecord>();
  if (!work->record) {
    ringFree(&region);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  // The region takes the place of the profile piece in the same list entry, so the list that
  // becomes the record's loops holds the groove and no longer the part.
  ringFree(part);
  *part = region;
  // Turns the region back when taking the contained piece reversed the profile.
  if (reversed) ringReverse(region);
  work->record->loops = work->part;   // the record owns the prepared list from here
  work->part = nullptr;
  // The nest node is read from the record just below, so the loops must be linked before the
  // groove passes are built.
  status = tahnestLinkLoops(work->record);
  if (status != ST_OK) return status;
  return TraceTurningGroovePasses(cut->approachType, tolerance, cut->stockAllowance, &corner1, &corner2, tool,
                                  static_cast<TraceNest *>(work->record->nest));
}

// The group of a level's pass node (null without one).
TraceGroup *levelGroupOf(const PlungeLevel *level) {
  auto *node = static_cast<TraceNest *>(level->passNode);
  return node ? static_cast<TraceGroup *>(node->groups) : nullptr;
}

// Returns a pointer into the block it is given, so a write through it changes that block. Roughing
// therefore passes its own copy, not the caller's. Any value other than inner and face counts as
// outer.
EntryExitMoves *movesOf(int approachType, TurnEngRetParams *engRet) {
  switch (approachType) {
    case TURN_APPROACH_INNER: return &engRet->innerMoves;
    case TURN_APPROACH_FACE: return &engRet->faceMoves;
    default: return &engRet->outerMoves;
  }
}

// Takes the groove pass out of the shared preparation, finds the top line, then the plunge
// positions, then the levels with their moves, each step using the results of the one before.
// Entry and exit moves are added afterwards and the levels are written one by one.
int roughingWork(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                 const MopFeeds *feeds, const ClearancePlane *od, const ClearancePlane *id, const ClearancePlane *face,
                 TraceList partRegions, TraceList stockProfiles, ClsList *cls) {
  GrooveWork work;
  int status = prepareGroove(TPATH_DRIVER_GROOVE_ROUGHING, stock, tool, cut, engRet, od, id, face, partRegions,
                             stockProfiles, &work);
  if (status != ST_OK) return status;
  // The output needs the loops long after the record is gone, so they are copied before it is
  // freed.
  status = traceListCopy(work.record->loops, &work.loopsCopy);
  if (status != ST_OK) return status;

  // The groove pass leaves the record, which is freed.
  auto *node = static_cast<TraceNest *>(work.record->nest);
  auto *entry = node ? static_cast<TraceListNode *>(node->traces) : nullptr;
  if (!entry || !entry->trace) return STATUS_ERR(ST_NOTHING_TO_CUT);
  // The entry's pointer is cleared after the trace is taken, or freeing the record would free the
  // trace that `work.groovePass` now owns.
  work.groovePass = entry->trace;
  entry->trace = nullptr;
  freeRecord(&work.record);

  status = TraceTurningGrooveTopLine(cut, tool, work.groovePass, stockProfiles ? &stockProfiles : nullptr,
                                     &work.topLine);
  if (status == ST_OK)
    status = TraceTurningGroovePlungePositions(cut, tool, work.groovePass, work.topLine, &work.bottomRows,
                                               &work.topRows);
  if (status == ST_OK)
    status = TraceTurningGroovePlungeMoves(cut, tool, work.groovePass, work.topLine, &work.bottomRows,
                                           &work.topRows, &work.levels);
  if (status != ST_OK) return status;

  // Entry and exit of the whole groove: before the first level's plunges, after the last's.
  PlungeLevel *firstLevel = nullptr, *lastLevel = nullptr;
  // Levels without a group have no moves to attach an entry or exit to, so they are passed over.
  // With groups in levels 2 to 4 of 5, the entry goes to level 2 and the exit to level 4.
  bslistForEach<PlungeLevel>(work.levels, [&](PlungeLevel *level) {
    if (!levelGroupOf(level)) return;
    if (!firstLevel) firstLevel = level;
    lastLevel = level;
  });
  const int op = TPATH_DRIVER_GROOVE_ROUGHING, approach = cut->approachType;
  // Whenever a first level was found a last one was too, perhaps the same, so one test is enough.
  // In both pairs the move next to the cut is added first: engage before approach, retract before
  // depart.
  if (firstLevel) {
    status = TpathentryexitAddEngage(op, approach, engRet, levelGroupOf(firstLevel));
    if (status == ST_OK) status = TpathentryexitAddApproach(op, approach, engRet, levelGroupOf(firstLevel));
    if (status == ST_OK) status = TpathentryexitAddRetract(op, approach, engRet, levelGroupOf(lastLevel));
    if (status == ST_OK) status = TpathentryexitAddDepart(op, approach, engRet, levelGroupOf(lastLevel));
    if (status != ST_OK) return status;
  }

  // Between the levels the moves only mark their motion types: a copy of the entry and exit
  // block with no length, so the caller's block stays as it was on every path.
  TurnEngRetParams marks = *engRet;
  EntryExitMoves *m = movesOf(approach, &marks);
  // Only the block of the side in use is set to zero, since that is the one read for this
  // approach.
  m->approach.length = m->engage.length = m->retract.length = m->depart.length = 0.0;
  PlungeLevel *level = work.levels;
  // The levels form a ring, so the loop ends on returning to the head; the test in front covers an
  // empty list.
  if (level) do {
      auto *passNode = static_cast<TraceNest *>(level->passNode);
      if (passNode) {
        TraceNest *n = passNode;
        do {
          // The outer levels already have their real moves on one side and get marks on the other.
          // With three levels, the first gets a marked retract and depart, the second gets all
          // four as marks, the third gets a marked engage and approach.
          if (level == firstLevel || level == lastLevel) {
            auto *group = static_cast<TraceGroup *>(n->groups);
            if (level == firstLevel) {
              status = TpathentryexitAddRetract(op, approach, &marks, group);
              if (status == ST_OK) status = TpathentryexitAddDepart(op, approach, &marks, group);
            }
            if (status == ST_OK && level == lastLevel) {
              status = TpathentryexitAddEngage(op, approach, &marks, group);
              if (status == ST_OK) status = TpathentryexitAddApproach(op, approach, &marks, group);
            }
          } else {
            status = TpathentryexitAddAll(op, approach, &marks, n);
          }
          if (status != ST_OK) return status;
          n = n->next;
        } while (n != passNode);
        // Written once per level, after all nodes of that level have their entry and exit moves,
        // so the output follows the order of the levels in the ring.
        status = TpathoutputWriteTree(work.loopsCopy, cut, engRet, feeds, 0, MOTION_ZLEVEL,
                                      TPATH_DRIVER_GROOVE_FINISHING, passNode, work.clearance, nullptr, nullptr,
                                      nullptr, cls);
        if (status != ST_OK) return status;
      }
      level = level->next;
    } while (level != work.levels);

  status = TpathoutputWriteStart(cut, cut->tolerance, work.clearance, cls);
  if (status == ST_OK) status = TpathoutputWriteEnd(cut, cut->tolerance, work.clearance, cls);
  return status;
}

// Unlike roughing this keeps the record alive until the passes are written, because the nest and
// the loops are used straight from it and not from a copy.
int finishingWork(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                  const MopFeeds *feeds, const ClearancePlane *od, const ClearancePlane *id, const ClearancePlane *face,
                  TraceList partRegions, TraceList stockProfiles, ClsList *cls) {
  GrooveWork work;
  int status = prepareGroove(TPATH_DRIVER_GROOVE_FINISHING, stock, tool, cut, engRet, od, id, face, partRegions,
                             stockProfiles, &work);
  if (status != ST_OK) return status;
  const double tolerance = cut->tolerance;
  auto *head = static_cast<TraceNest *>(work.record->nest);
  if (!head) return STATUS_ERR(ST_NOTHING_TO_CUT);
  TraceNest *node = head;
  do {
    // Nodes without a subtree have no pass to repeat and are left alone. For the others, each
    // entry is expanded into `passCount` levels, using the count and step worked out in
    // prepareGroove.
    if (auto *entries = static_cast<TraceNest *>(node->subTree)) {
      TraceNest *entry = entries;
      do {
        status = TraceTurningFinishLevels(cut->approachType, tolerance, tool, work.step, 0, work.passCount,
                                          work.record->nest, entry);
        if (status != ST_OK) return status;
        entry = entry->next;
      } while (entry != entries);
      // Asked once per node with a subtree, after its levels are built. Nothing has been written
      // by this function yet at that point, and the destructor frees the work.
      if (PollUserAbort()) return ST_ABORTED;   // no error trace for the user's own stop
      // The direction of the passes is set over the whole subtree, so all its levels must exist by
      // now, and it must be done before the region is collected.
      TraceOffsetOrientTree(cut->zigZag ? 2 : 0, 0, node->subTree);
      status = TraceTurningCollectRegion(node);
      if (status != ST_OK) return status;
    }
    node = node->next;
  } while (node != head);

  // A loop of its own, so that entry and exit moves are added only after every node has its final
  // passes. A failure or an abort above leaves before any are attached.
  node = head;
  do {
    status = TpathentryexitAddAll(TPATH_DRIVER_GROOVE_FINISHING, cut->approachType, engRet, node);
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != head);

  status = TpathoutputWriteTree(work.record->loops, cut, engRet, feeds, 0, MOTION_ZLEVEL,
                                TPATH_DRIVER_GROOVE_FINISHING, head, work.clearance, nullptr, nullptr, nullptr, cls);
  if (status != ST_OK) return status;
  // The nest belongs to the record, so `head` and `node` must not be used after this call.
  freeRecord(&work.record);
  status = TpathoutputWriteStart(cut, tolerance, work.clearance, cls);
  if (status == ST_OK) status = TpathoutputWriteEnd(cut, tolerance, work.clearance, cls);
  return status;
}

using Work = int (*)(const Stock *, const TurnTool *, TurnCutParams *, const TurnEngRetParams *, const MopFeeds *,
                     const ClearancePlane *, const ClearancePlane *, const ClearancePlane *, TraceList, TraceList,
                     ClsList *);

// Begin and end calls enclose every path, refused input included, and the status goes out through
// TPathEndDriver. A new early return between them would break the pair.
int runDriver(int driver, Work work, const Stock *stock, const TurnTool *tool, TurnCutParams *cut,
              const TurnEngRetParams *engRet, const MopFeeds *feeds, const ClearancePlane *od,
              const ClearancePlane *id, const ClearancePlane *face, TraceList partRegions, TraceList stockProfiles,
              ClsList *cls) {
  TPathBeginDriver(driver);
  int status = grooveChecks(tool, cut, engRet, feeds, od, id, face, partRegions, cls);
  if (status == ST_OK) {
    BeginBusy();
    // Also refuses NaN. It stands in front of both work functions, which use the tolerance without
    // testing it again.
    if (!(cut->tolerance >= 1e-6))
      status = STATUS_ERR(ST_BAD_TOLERANCE);
    else
      status = work(stock, tool, cut, engRet, feeds, od, id, face, partRegions, stockProfiles, cls);
  }
  return TPathEndDriver(driver, status, cls);
}

}  // namespace

// Only `cut` is tested here because only it is read here; the other pointers go on to
// TPathDividePasses as they are.
int TPathGrooveFinishPassCount(const TurnCutParams *cut, double tolerance, int *passCount, double *step) {
  if (!cut) return STATUS_ERR(ST_BAD_ARGS);
  return TPathDividePasses(cut->multiplePasses, cut->grooveTotalWidth, cut->grooveStepPerCut, tolerance, passCount,
                           step);
}

// Both public drivers go through runDriver and differ only in the driver number and the work
// function, so checks and begin and end handling are changed there for both.
int TPathTurnGrooveRoughing(const Stock *stock, const TurnTool *tool, TurnCutParams *cut,
                            const TurnEngRetParams *engRet, const MopFeeds *feeds, const ClearancePlane *odClearance,
                            const ClearancePlane *idClearance, const ClearancePlane *faceClearance,
                            TraceList partRegions, TraceList stockProfiles, ClsList *cls) {
  return runDriver(TPATH_DRIVER_GROOVE_ROUGHING, roughingWork, stock, tool, cut, engRet, feeds, odClearance,
                   idClearance, faceClearance, partRegions, stockProfiles, cls);
}

int TPathTurnGrooveFinishing(const Stock *stock, const TurnTool *tool, TurnCutParams *cut,
                             const TurnEngRetParams *engRet, const MopFeeds *feeds, const ClearancePlane *odClearance,
                             const ClearancePlane *idClearance, const ClearancePlane *faceClearance,
                             TraceList partRegions, TraceList stockProfiles, ClsList *cls) {
  return runDriver(TPATH_DRIVER_GROOVE_FINISHING, finishingWork, stock, tool, cut, engRet, feeds, odClearance,
                   idClearance, faceClearance, partRegions, stockProfiles, cls);
}
