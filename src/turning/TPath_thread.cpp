// Turn threading: the thread's data as one post word, then the moves of every pass at the depths
// of the depth list, in the form the controller's threading cycle expects.

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/numtext.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/ttool.h"
#include "milling/taftrace.h"
#include "trace/trace_distance.h"
#include "trace/trace_region.h"
#include "turning/TPath.h"
#include "turning/TraceTurning.h"
#include "turning/Tpathoutput.h"

namespace {

// "Invalid Z levels settings!  Please correct before proceeding."
constexpr int kBadLevels = -23;
// A first depth at or below this gives no passes.
constexpr double kZeroDepth = 1e-14;
// A thread, or its run along the axis, shorter than this cannot be cut.
constexpr double kMinLength = 1e-6;
// More passes than a thread could ever need: a first depth this small against the total is a
// wrong entry, not a thread.
constexpr int kMaxPasses = 100000;

// An empty list and a first entry with no trace both give null, so the callers need a single test.
Trace *firstTrace(TraceList list) { return list ? static_cast<TraceListNode *>(list)->trace : nullptr; }

// The new record is linked to itself before it is appended, because the depth lists are rings.
int appendDepth(double depth, BsList *depths) {
  auto *record = static_cast<PassRecord *>(std::calloc(1, sizeof(PassRecord)));
  if (!record) return STATUS_ERR(ST_NO_MEMORY);
  record->next = record->prev = record;
  record->z = depth;
  return bslistAppend(record, depths);
}

// In a ring the entry before the head is the last one. An empty list gives 0, which counts as no
// depth reached.
double lastDepth(BsList depths) { return depths ? static_cast<PassRecord *>(depths)->prev->z : 0.0; }

// Besides its name in the post word, the form decides where the cycle is switched: single block
// and box cycle go on and off around each cut, automatic goes on once before the first pass and
// off after the last.
enum class ThreadForm { SingleBlock, BoxCycle, Automatic };

// The post word of the thread: the form's name, the side and the thread's values.
std::string threadWord(ThreadForm form, const TurnTool *tool, const TurnCutParams *cut, const char *spindle) {
  // The values are told apart only by their position, so adding or moving one changes the meaning
  // of the rest for the reader of the word. `spindle` brings its own trailing comma.
  const char *name = form == ThreadForm::SingleBlock ? "THREAD,SINGLEBLOCK,"
                     : form == ThreadForm::BoxCycle  ? "THREAD,BOXCYCLE,"
                                                     : "THREAD,AUTOMATIC,";
  // The sheet stores -1 for a right-hand and 1 for a left-hand thread.
  const char *hand = cut->threadHand == 1 ? "LEFT" : "RIGHT";
  return std::string(name) + (cut->approachType == TURN_APPROACH_INNER ? "ID," : "OD,") +
         numtextString("%f,%f,%f,%f,%f,%f,%f,%f,", cut->threadMajorDiameter, cut->threadMinorDiameter,
                       cut->threadLength, tool->tipAngle, cut->threadPitch, cut->threadTaperAngle, cut->threadDepth,
                       cut->threadFirstDepth) +
         hand + "," + spindle +
         numtextString("%d,%f,%f,%d", cut->springPasses, cut->threadMinDepth, cut->threadFinishAllowance,
                       cut->threadInfeed);
}

// Writes the thread word first, then one closed loop of moves for each depth and each spring pass,
// then the end of the cycle. All checks come before the first word, so refused input writes
// nothing.
int writeThread(ThreadForm form, const TurnTool *tool, const TurnCutParams *cut, const MopFeeds *feeds,
                BsList depths, ClsList *cls) {
  if (!tool || !cut || !feeds || !cls) return STATUS_ERR(ST_NULL_REF);
  if (!(cut->threadLength >= kMinLength)) return STATUS_ERR(TURN_ERR_BAD_THREAD_LENGTH);
  const Point3 s{cut->containZ1, cut->containX1, 0.0}, e{cut->containZ2, cut->containX2, 0.0};
  const double length = std::hypot(e.x - s.x, e.y - s.y);
  const double axial = std::fabs(e.x - s.x);
  // The length divides the direction and the axial run divides the run-in, so neither may be near
  // zero. A line straight along the radius has enough length but no axial run and is refused.
  if (!(length >= kMinLength) || !(axial >= kMinLength)) return STATUS_ERR(TURN_ERR_BAD_THREAD_LENGTH);
  const Point3 u{(e.x - s.x) / length, (e.y - s.y) / length, 0.0};
  // The run-in covers threadZClearance along the axis.
  const double runIn = length * cut->threadZClearance / axial;
  // The start is moved back along the thread's own line, so a taper continues through the run-in.
  // From (0, 10) to (-4, 13) the length is 5 and the axial run 4; a clearance of 2 gives a run-in
  // of 2.5 and a start at (2, 8.5).
  const Point3 start{s.x - runIn * u.x, s.y - runIn * u.y, 0.0};
  const bool inner = cut->approachType == TURN_APPROACH_INNER;
  // Depth reduces the radius on an outer thread and increases it on an inner one. The clear radius
  // lies on the other side of both end points: with radii 20 and 22 and a clearance of 3 it is 25
  // outside and 17 inside.
  const double sign = inner ? 1.0 : -1.0;
  const double clear = inner ? std::fmin(cut->containX1, cut->containX2) - cut->threadXClearance
                             : std::fmax(cut->containX1, cut->containX2) + cut->threadXClearance;
  // Direction of travel and hand together choose the spindle side; changing either one flips it.
  // `u.x` cannot be zero here because of the axial check.
  const bool ccw = (u.x > 0.0 && cut->threadHand != 1) || (u.x < 0.0 && cut->threadHand == 1);

  const std::string word = threadWord(form, tool, cut, ccw ? "CCLW," : "CLW,");
  int status = clsAddPostWord("CYCLE", word.c_str(), cls);
  // Every pass ends here, so the next one starts from the same place whatever its depth.
  const Point3 home{start.x, clear, 0.0};
  if (status == ST_OK) status = clsAddMove(FEED_TRANSFER, &home, cls);
  if (status == ST_OK && form == ThreadForm::Automatic) status = clsAddPostWord("CYCLE", "ON", cls);
  const bool bracket = form != ThreadForm::Automatic;
  // Moves the whole thread line by `depth` in the radius and keeps its slope. In the example of
  // the run-in, an outer depth of 0.5 cuts from (2, 8) to (-4, 12.5), which is the end point 0.5
  // deeper. The first failing call stops the rest of the pass.
  auto pass = [&](double depth) {
    const Point3 in{start.x, start.y + sign * depth, 0.0};
    const Point3 out{in.x + (length + runIn) * u.x, in.y + (length + runIn) * u.y, 0.0};
    const Point3 up{out.x, clear, 0.0};
    int st = clsAddMove(FEED_ENGAGE, &in, cls);
    if (st == ST_OK && bracket) st = clsAddPostWord("CYCLE", "ON", cls);
    if (st == ST_OK) st = clsAddMove(FEED_CUT, &out, cls);
    if (st == ST_OK && bracket) st = clsAddPostWord("CYCLE", "OFF", cls);
    if (st == ST_OK) st = clsAddMove(FEED_RETRACT, &up, cls);
    if (st == ST_OK) st = clsAddMove(FEED_TRANSFER, &home, cls);
    return st;
  };
  // An empty depth list is allowed: then only the spring passes are cut.
  if (depths) {
    auto *head = static_cast<PassRecord *>(depths);
    const PassRecord *d = head;
    do {
      // After a failure the ring is still walked to its end, but nothing more is written.
      if (status == ST_OK) status = pass(d->z);
      d = d->next;
    } while (d != head);
  }
  // Spring passes repeat the full thread depth, not the last depth of the list. A count of zero or
  // less adds none.
  for (int i = 0; status == ST_OK && i < cut->springPasses; ++i) status = pass(cut->threadDepth);
  // In automatic form this closes the cycle opened before the passes; in the other two it has been
  // closed after each cut, so only the end of the thread is marked.
  if (status == ST_OK) status = clsAddPostWord("CYCLE", bracket ? "THREAD,END" : "OFF", cls);
  return status;
}

int threadingChecks(const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet, const MopFeeds *feeds,
                    const ClearancePlane *od, const ClearancePlane *id, const ClearancePlane *face,
                    TraceList partRegions, const ClsList *cls) {
  if (!cut || !engRet || !feeds || !od || !id || !face) return STATUS_ERR(ST_NULL_REF);
  if (!tool || !cls) return STATUS_ERR(ST_NULL_REF);
  if (!firstTrace(partRegions)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  if (!ToolTurnToolSuitsDirection(cut->approachType, tool)) return STATUS_ERR(TURN_ERR_BAD_APPROACH);
  // The tip angle is taken from the tool, replacing what the caller had there, even when a value
  // below is then refused.
  cut->threadTipAngle = tool->tipAngle;
  // Written as "not above" / "not at least" so that NaN is refused as well.
  if (!(cut->threadDepth > 0.0) || !(cut->threadLength > 0.0) || !(cut->threadMajorDiameter > 0.0) ||
      !(cut->threadMinorDiameter > 0.0) || !(cut->threadPitch > 0.0) || !(cut->threadTaperAngle >= 0.0) ||
      !(cut->threadPullOut >= 0.0) || !(cut->threadMajorDiameter > cut->threadMinorDiameter))
    return STATUS_ERR(TURN_ERR_BAD_INPUTS);
  // The first depth is not tested in these checks; TPathMakeThreadDepths refuses a bad one when
  // the depths are made.
  return TPathCheckEntryExitParams(cut->approachType, engRet);
}

int threadingWork(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                  const MopFeeds *feeds, const ClearancePlane *od, const ClearancePlane *id, const ClearancePlane *face,
                  TraceList partRegions, TraceList stockProfiles, ClsList *cls) {
  // Two tolerances with different uses: `fine` is for preparing the profile and for the start and
  // end output, `machining` for judging whether points and depths meet.
  double fine = 0.0, machining = 0.0;
  bsGetTolerance(1, &fine);
  if (!(fine >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  bsGetTolerance(7, &machining);

  // Owns the prepared profile on every return of this function.
  struct Work {
    TraceList part = nullptr;
    ~Work() { traceFreeList(&part); }
  } work;
  const double simplify = fine / 2.0;
  int status = traceListPrepareRegions(TRACE_REGION_OPEN_ALLOWED, &simplify, partRegions, &work.part);
  if (status != ST_OK) return status;
  if (!firstTrace(work.part)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  Trace **part = &static_cast<TraceListNode *>(work.part)->trace;
  status = TraceTurningPreparePart(part);
  if (status != ST_OK) return status;

  const Point3 start{cut->containZ1, cut->containX1, 0.0};
  // Starts far beyond any tolerance, so a distance that was never found counts as off the profile.
  double distance = 1e10;
  status = traceGetClosestPointXY(&start, *part, nullptr, &distance, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (status != ST_OK) return status;
  // The thread must start on the prepared profile, not merely near it. The comparison is written
  // so that NaN is refused too.
  if (!(distance <= machining)) return STATUS_ERR(TURN_ERR_POINT_NOT_ON_TRACE);

  double clearance = 0.0;
  // Twice the tip radius is added to the stock allowance for the clearance, where the groove and
  // parting drivers pass the tip radius alone.
  status = TraceTurningComputeClearance(cut, engRet, od, id, face, stock, work.part, stockProfiles,
                                        cut->stockAllowance + 2.0 * tool->tipRadius, &clearance);
  if (status == ST_OK)
    status = TPathWriteThreadPasses(machining, clearance, tool, cut, engRet, feeds, od, id, face, work.part, cls);
  if (status == ST_OK) status = TpathoutputWriteStart(cut, fine, clearance, cls);
  if (status == ST_OK) status = TpathoutputWriteEnd(cut, fine, clearance, cls);
  // Runs last because it works on the finished list, with the start and end output already in it.
  if (status == ST_OK) status = clsRemoveDuplicateModes(cls);
  return status;
}

}  // namespace

// Appends to `depths` and frees nothing on failure, so the caller has to free the list even after
// an error.
int TPathMakeThreadDepths(int mode, double total, double first, BsList *depths) {
  if (!depths) return STATUS_ERR(ST_BAD_ARGS);
  if (!(first > kZeroDepth)) return STATUS_ERR(kBadLevels);
  // One pass at the total is enough: a first depth of 0.5 for a total of 0.4 gives the single
  // depth 0.4, never a deeper cut.
  if (first >= total) return appendDepth(total, depths);
  double tolerance = 0.0;
  bsGetTolerance(7, &tolerance);
  double depth = first;
  // In mode 0 a total of 1.0 with a first depth of 0.3 gives 0.3, 0.6 and 0.9, and 1.2 ends the
  // loop. The tolerance in the condition keeps a depth that rounding has put just past the total.
  for (int n = 1; depth <= total + tolerance; ++n) {
    // Bounds the list when the first depth is tiny against the total, which could otherwise fill
    // memory.
    if (n > kMaxPasses) return STATUS_ERR(kBadLevels);
    // A depth within the tolerance of the total is the total.
    const int status = appendDepth(std::fabs(depth - total) <= tolerance ? total : depth, depths);
    if (status != ST_OK) return status;
    depth += mode == 0 ? first : first * std::sqrt(double(n));
  }
  return ST_OK;
}

int TPathWriteThreadPasses(double tolerance, double clearance, const TurnTool *tool, const TurnCutParams *cut,
                           const TurnEngRetParams *engRet, const MopFeeds *feeds, const ClearancePlane *odClearance,
                           const ClearancePlane *idClearance, const ClearancePlane *faceClearance,
                           TraceList partList, ClsList *cls) {
  (void)clearance;
  if (!cut || !engRet || !feeds || !odClearance || !idClearance || !faceClearance) return STATUS_ERR(ST_NULL_REF);
  if (!tool) return STATUS_ERR(ST_NULL_REF);
  if (!firstTrace(partList)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  // The writers only read the depths, so they stay owned here and are freed on every return.
  struct Depths {
    BsList list = nullptr;
    ~Depths() { taftraceFreePassList(&list); }
  } depths;
  // The list may stop short of the full depth, as at 0.9 of 1.0 with even steps of 0.3. With
  // spring passes these reach the 1.0; without them the depth is appended below.
  int status = TPathMakeThreadDepths(cut->threadDepthMode, cut->threadDepth, cut->threadFirstDepth, &depths.list);
  // Without spring passes at the full depth, a thread whose steps stop short of it gets one more
  // pass there: the thread must reach its depth.
  if (status == ST_OK && cut->springPasses <= 0 && lastDepth(depths.list) < cut->threadDepth - std::fabs(tolerance))
    status = appendDepth(cut->threadDepth, &depths.list);
  if (status != ST_OK) return status;
  // A cycle value outside 0 to 2 writes no thread and still returns success.
  switch (cut->threadCycle) {
    case 2: return TPathWriteThreadSingleBlock(tool, cut, feeds, depths.list, cls);
    case 1: return TPathWriteThreadBoxCycle(tool, cut, feeds, depths.list, cls);
    case 0: return TPathWriteThreadAutomatic(tool, cut, feeds, depths.list, cls);
    default: return ST_OK;
  }
}

// This and the two functions after it differ only in the form they pass on; the moves of all three
// are made in writeThread.
int TPathWriteThreadSingleBlock(const TurnTool *tool, const TurnCutParams *cut, const MopFeeds *feeds, BsList depths,
                                ClsList *cls) {
  return writeThread(ThreadForm::SingleBlock, tool, cut, feeds, depths, cls);
}

int TPathWriteThreadBoxCycle(const TurnTool *tool, const TurnCutParams *cut, const MopFeeds *feeds, BsList depths,
                             ClsList *cls) {
  return writeThread(ThreadForm::BoxCycle, tool, cut, feeds, depths, cls);
}

int TPathWriteThreadAutomatic(const TurnTool *tool, const TurnCutParams *cut, const MopFeeds *feeds, BsList depths,
                              ClsList *cls) {
  return writeThread(ThreadForm::Automatic, tool, cut, feeds, depths, cls);
}

// Refused input skips the work but still goes through TPathEndDriver, which must follow each
// TPathBeginDriver.
int TPathTurnThreading(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                       const MopFeeds *feeds, const ClearancePlane *odClearance, const ClearancePlane *idClearance,
                       const ClearancePlane *faceClearance, TraceList partRegions, TraceList stockProfiles,
                       ClsList *cls) {
  TPathBeginDriver(TPATH_DRIVER_THREADING);
  int status = threadingChecks(tool, cut, engRet, feeds, odClearance, idClearance, faceClearance, partRegions, cls);
  if (status == ST_OK) {
    BeginBusy();
    status = threadingWork(stock, tool, cut, engRet, feeds, odClearance, idClearance, faceClearance, partRegions,
                           stockProfiles, cls);
  }
  return TPathEndDriver(TPATH_DRIVER_THREADING, status, cls);
}
