// The thread-milling driver: one helix of the thread's lead per pass round every hole or boss,
// at the tool-centre radius of the thread, optionally in several radial steps out to it.

#include <cmath>
#include <cstring>

#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/Path2.h"
#include "milling/TAHHolePocket.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/taftrace.h"
#include "trace/TraceProfile.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/tracenest.h"

namespace {

const char *const kStartLine = "Starting Thread Milling        ***********************************";
const char *const kEndLine = "Ending Thread Milling     ***********************************";

constexpr double kTiny = 1e-14;
constexpr double kSame = 1e-6;
constexpr double kMaxPasses = 1e6;

// Cut block fields of thread milling.
enum : size_t {
  kTolerance = 8, kFinishTolerance = 16, kCutDirection = 32, kMultipleSteps = 56, kStepType = 64, kStepPercent = 80,
  kCutCount = 96, kDiameter = 744, kStartAngle = 752, kLeads = 768, kThreadType = 772, kThreadHand = 776,
  kTotalWidth = 784, kThreadLength = 792,
};
// Entry/exit block fields.
enum : size_t {
  kEngageType = 4, kEdgeClearance = 8, kEngageRadius = 32, kApproachType = 40, kApproachAngle = 56,
  kRetractType = 72, kRetractRadius = 104, kDepartAngle = 128,
};
enum : int32_t { kRadial = 5, kLinear = 3 };

// Copies the bytes out, so the offset needs no alignment. T fixes how many bytes are read and must
// match the field: int32_t for modes and counts, double for lengths and angles.
template <typename T>
T blockField(const void *block, size_t offset) {
  T v{};
  std::memcpy(&v, static_cast<const unsigned char *>(block) + offset, sizeof v);
  return v;
}
template <typename T>
void setBlockField(void *block, size_t offset, T v) {
  std::memcpy(static_cast<unsigned char *>(block) + offset, &v, sizeof v);
}

// Filled once by runThreadMilling and then read for every hole. pathRadius belongs to the finished
// size; step stays 0 without multiple steps, so passRadius then returns pathRadius itself.
struct Thread {
  double tolerance, diameter, pathRadius, length, pitch, startAngle, clearance;
  bool internal, rightHand, climb, radialEngage, radialRetract;
  int passes;
  double step;
};

// Radius of pass i (0 the finished size): the earlier passes lie i steps short of the thread.
double passRadius(const Thread &t, int i) { return t.pathRadius + (t.internal ? -1.0 : 1.0) * i * t.step; }

// The records of one hole, one per pass radius from the first cut out to the finished size.
int buildHole(const Thread &t, const Trace *curve, BsList *records) {
  // Needs a curve with at least one point, which the caller checks. A lone point or an open curve
  // has its first point taken as the centre.
  const auto *first = static_cast<const TracePoint *>(ringGetAt(curve, 0));
  Point3 centre{first->x, first->y, first->z};
  int status = ST_OK;
  // The status is assigned inside the condition, so a curve that fails the first two tests leaves
  // it at ST_OK. A closed curve gives its centroid, whose z then also sets the top of the thread.
  if (ringCount(curve) > 2 && traceIsClosedXY(curve) && (status = traceGetCentroid(curve, &centre)) != ST_OK)
    return status;
  const double top = centre.z;
  // The circle round the axis, lent to every pass group.
  Trace *circle = nullptr;
  const Point3 x{1, 0, 0}, up{0, 0, 1};
  if ((status = traceCreateCircle(&centre, t.diameter, &x, &up, &circle)) != ST_OK) return status;
  // A right-hand thread descends clockwise; climb milling runs against the cut side.
  const bool reversed = t.internal ? (t.rightHand == t.climb) : (t.rightHand != t.climb);
  // Counts down so that the finished size is cut last. An internal thread of diameter 20 with a
  // tool radius of 4 has pathRadius 6; three passes with step 1 run at 4, 5 and 6.
  for (int i = t.passes - 1; i >= 0 && status == ST_OK; --i) {
    PassRecord *record = bslistNewRecord<PassRecord>();
    if (!record) {
      status = STATUS_ERR(ST_NO_MEMORY);
      break;
    }
    const double radius = passRadius(t, i);
    // Here z carries the pass radius, not a height.
    record->z = radius;
    // Appended before the helix is built, so a failure below still leaves the record in the list
    // the caller frees.
    bslistAppend(record, records);
    status = TAHHolePocketHelix(t.tolerance, top - t.length, t.rightHand ? 1 : 0, t.startAngle, &centre, 1, radius,
                                t.pitch, 0.0, nullptr, nullptr, record);
    if (status != ST_OK) break;
    auto *nest = static_cast<TraceNest *>(record->nest);
    if (!nest || !nest->groups) {
      status = STATUS_ERR(PATH2_ST_TOOL_TOO_LARGE);
      break;
    }
    // Reversing the point order flips the turning sense and the vertical travel together, so the
    // hand of the thread stays the same and only the feed direction along it changes.
    if (reversed) {
      auto *group = static_cast<TraceGroup *>(nest->groups);
      status = ringReverse(static_cast<TraceListNode *>(group->traces)->trace);
    }
    const double side = t.internal ? -t.clearance : t.clearance;
    auto *head = static_cast<TraceGroup *>(nest->groups);
    TraceGroup *group = head;
    // The nest only borrows the circle, which all passes share and this function frees. The
    // pointer is taken back after the loop, so that freeing the records cannot reach it.
    nest->trace = circle;
    do {
      if (status == ST_OK)
        status = TraceProfileThreadMillPasses(circle, t.radialEngage, radius + side, t.radialRetract, radius + side,
                                              group);
      group = group->next;
    } while (group != head);
    nest->trace = nullptr;
  }
  ringFree(&circle);
  return status;
}

int runThreadMilling(const MillTool *tool, const MillCutParams *cut, MillEngRetParams *engRet,
                     const ClearancePlane *clearance, const Stock *stock, const GeomSet *part, const CurveSet *curves,
                     TraceList holes, ClsList *list) {
  Thread t{};
  const double tolerance = blockField<double>(cut, kTolerance);
  const double finishTolerance = blockField<double>(cut, kFinishTolerance);
  // Refused only when both tolerances are too small; the mean is what counts afterwards, so 0.02
  // and 0 work as 0.01.
  if (tolerance < 1e-6 && finishTolerance < 1e-6) return STATUS_ERR(ST_BAD_TOLERANCE);
  t.tolerance = (tolerance + finishTolerance) / 2;
  t.internal = blockField<int32_t>(cut, kThreadType) == 0;
  t.diameter = blockField<double>(cut, kDiameter);
  // The tool centre runs one tool radius inside (internal) or outside (external) the thread.
  t.pathRadius = t.diameter / 2 + (t.internal ? -tool->radius : tool->radius);
  const double pathDiameter = 2 * t.pathRadius;
  // The negated comparison refuses NaN as well as a tool too big for the thread.
  if (!(pathDiameter > kSame)) return STATUS_ERR(PATH2_ST_TOOL_TOO_LARGE);
  const int32_t leads = blockField<int32_t>(cut, kLeads);
  if (leads < 1) return STATUS_ERR(PATH2_ST_TOOL_TOO_LARGE);
  t.length = blockField<double>(cut, kThreadLength);
  if (!(t.length > kTiny)) return STATUS_ERR(PATH2_ST_BAD_DEPTH);
  // A length of 12 with 8 leads gives a pitch of 1.5. leads is at least 1 here.
  t.pitch = t.length / leads;
  t.startAngle = blockField<double>(cut, kStartAngle);
  t.rightHand = blockField<int32_t>(cut, kThreadHand) == 0;
  t.climb = blockField<int32_t>(cut, kCutDirection) == 0;
  t.passes = 1;
  if (blockField<int32_t>(cut, kMultipleSteps) != 0) {
    const double width = blockField<double>(cut, kTotalWidth);
    if (t.internal && pathDiameter < width - kSame) return STATUS_ERR(PATH2_ST_TOOL_TOO_LARGE);
    double count = 0.0;
    if (blockField<int32_t>(cut, kStepType) == 4) {
      const double percent = blockField<double>(cut, kStepPercent);
      if (!(percent > 0.0)) return STATUS_ERR(ST_BAD_ARGS);
      // A part step counts as a whole one: 40 percent gives q = 2.5 and 3 passes, 50 percent gives
      // 2.
      const double q = 100.0 / percent;
      count = std::floor(q) + (q - std::floor(q) > kTiny ? 1 : 0);
    } else {
      count = blockField<int32_t>(cut, kCutCount);
      if (!(count > 0)) return STATUS_ERR(ST_BAD_ARGS);
    }
    // Checked while count is still a double, because converting a value beyond the int range is
    // undefined.
    if (count > kMaxPasses) return STATUS_ERR(ST_BAD_ARGS);
    t.passes = count < 1 ? 1 : int(count);
    // The width is shared evenly, so the step can be smaller than asked: width 3 at 40 percent
    // becomes three steps of 1, not 1.2.
    t.step = width / t.passes;
  }

  // Entry and exit written back for the pages and the lead builders.
  const double clearanceValue = blockField<double>(engRet, kEdgeClearance);
  if (blockField<int32_t>(engRet, kApproachType) == kLinear) {
    setBlockField<double>(engRet, kApproachAngle, t.internal ? 90.0 : 0.0);
    setBlockField<double>(engRet, kDepartAngle, t.internal ? 90.0 : 0.0);
  }
  // The leads keep off the wall: towards the axis in a hole, away from it round a boss. pathRadius
  // 6 with clearance 1 gives 5 or 7.
  const double leadRadius = t.pathRadius + (t.internal ? -clearanceValue : clearanceValue);
  setBlockField<double>(engRet, kEngageRadius, leadRadius);
  setBlockField<double>(engRet, kRetractRadius, leadRadius);
  t.clearance = clearanceValue;
  t.radialEngage = blockField<int32_t>(engRet, kEngageType) == kRadial;
  t.radialRetract = blockField<int32_t>(engRet, kRetractType) == kRadial;

  TraceList copies = nullptr;
  int status = traceListCopy(holes, &copies);
  const double reach = (tool->taperAngle > 0.0 ? tool->topRadius : tool->radius) - tool->offsetAllowance;
  double clearanceZ = 0.0;
  if (status == ST_OK) status = pathGetClearancePlane(stock, part, reach, curves, clearance, &clearanceZ);
  if (status == ST_OK) status = pathoutputInitWorkArrays();
  if (status == ST_OK && copies) {
    auto *head = static_cast<TraceListNode *>(copies);
    TraceListNode *node = head;
    do {
      if (node->trace && ringCount(node->trace) > 0) {
        BsList records = nullptr;
        status = buildHole(t, node->trace, &records);
        if (auto *rhead = static_cast<PassRecord *>(records); status == ST_OK && rhead) {
          PassRecord *record = rhead;
          do {
            status = pathoutputWriteNestGroups(MOTION_ZLEVEL, record->nest, clearanceZ, list);
            // An abort ends both loops through status, so the records and copies are still freed.
            if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
            record = record->next;
          } while (status == ST_OK && record != rhead);
        }
        taftraceFreePassList(&records);
      }
      node = node->next;
    } while (status == ST_OK && node != head);
  }
  traceFreeList(&copies);

  // The helices carry their own radial entry and exit: the lead builders add none.
  const int32_t engageMode = blockField<int32_t>(engRet, kEngageType);
  const int32_t retractMode = blockField<int32_t>(engRet, kRetractType);
  setBlockField<int32_t>(engRet, kEngageType, -1);
  setBlockField<int32_t>(engRet, kRetractType, -1);
  const int side = 1;
  if (status == ST_OK) status = pathoutputProcessLinks(t.tolerance, nullptr, engRet, clearanceZ, list);
  if (status == ST_OK) status = pathoutputAddLeadIn(t.tolerance, nullptr, &side, engRet, clearanceZ, list);
  if (status == ST_OK) status = pathoutputAddLeadOut(t.tolerance, nullptr, &side, engRet, clearanceZ, list);
  if (status == ST_OK) status = clsRemoveDuplicateModes(list);
  setBlockField<int32_t>(engRet, kEngageType, engageMode);
  setBlockField<int32_t>(engRet, kRetractType, retractMode);
  pathoutputFreeWorkArrays();
  return status;
}

}  // namespace

int Path2ThreadMilling(const Stock *stock, const GeomSet *part, const CurveSet *curves, MillTool *tool,
                       MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance,
                       TraceList holes, ClsList *list) {
  PathDriverFrame frame(kStartLine, kEndLine, list);
  // stock, part and curves are not checked here; they are only handed on for the clearance plane.
  if (!tool || !cut || !engRet || !clearance || !holes || !list) return frame.status = STATUS_ERR(ST_BAD_ARGS);
  frame.beginBusy();
  return frame.status = runThreadMilling(tool, cut, engRet, clearance, stock, part, curves, holes, list);
}
