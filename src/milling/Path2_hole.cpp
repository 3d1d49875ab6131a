// The hole pocketing driver: every hole opened by a helix from above and cleared level by level
// with a spiral out to the wall and a circle along it; helices and spirals framed for the
// post-processor's circular interpolation with a Z move.

#include <cmath>
#include <cstring>
#include <vector>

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
#include "trace/trace.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/tracenest.h"

namespace {

// Clears round holes by going down in levels, each made of a helix, a spiral outward and a closing
// circle. Path2HolePocketing checks its arguments and opens the frame, and runHolePocketing turns
// the parameter blocks into one Hole record shared by all holes. For each curve, buildHole makes a
// ring of levels, writeLevel sends them to the output list, and the ring is freed before the next
// hole. Links, lead-ins and lead-outs are added once, over the whole list, after the last hole.
// The output work arrays must be set up before the first pass is written.
const char *const kStartLine = "Starting Hole Pocketing        ***********************************";
const char *const kEndLine = "Ending Hole Pocketing     ***********************************";

// kTiny keeps step sizes usable as divisors, kSame is the distance below which two diameters count
// as equal, and kMaxLevels stops a minute step from producing an endless list of levels.
constexpr double kTiny = 1e-14;
constexpr double kSame = 1e-6;
constexpr double kMaxLevels = 1e6;

// Cut block fields of hole pocketing.
enum : size_t {
  // Byte offsets into the cut block. Types, direction, level count and cut rounding are read as
  // int32_t, the rest as double.
  kTolerance = 8, kFinishTolerance = 16, kCutDirection = 32, kStepType = 64, kStepDistance = 72, kStepPercent = 80,
  kScallop = 88, kStepdownType = 300, kStepdownDistance = 304, kStepdownPercent = 312, kLevelCount = 320,
  kCutRounding = 380, kHoleDepth = 792, kHoleDiameter = 800,
};
// Entry/exit block fields.
enum : size_t { kApproachDistance = 152, kPitchType = 192, kHelixAngle = 200, kHelixPitch = 208, kHelixDiameter = 216 };

template <typename T>
T blockField(const void *block, size_t offset) {
  T v{};
  std::memcpy(&v, static_cast<const unsigned char *>(block) + offset, sizeof v);
  return v;
}

// Values common to all holes of one run. clearingDiameter is measured on the tool centre, not on
// the wall: a 50 hole with a tool of radius 5 gives 40. pitchMode 0 makes angle the governing
// helix value, and any other mode makes it pitch.
struct Hole {
  double tolerance, clearingDiameter, stepover, depth, helixDiameter, pitch, angle, approach, toolReach;
  int32_t cutDirection, pitchMode, stepdownType, levelCount;
  double stepdownDistance, stepdownPercent;
};

// Frees a ring of level records with their passes.
void freeLevels(BsList *levels) { taftraceFreePassList(levels); }

// The levels of one hole, top down, each with its passes.
int buildHole(const Hole &h, const Trace *curve, BsList *levels) {
  // A point or an open curve marks the hole by its first point. Only a closed curve of more than
  // two points uses its centroid. The caller must pass a curve with at least one point.
  const auto *first = static_cast<const TracePoint *>(ringGetAt(curve, 0));
  Point3 centre{first->x, first->y, first->z};
  if (ringCount(curve) > 2 && traceIsClosedXY(curve)) {
    int status = traceGetCentroid(curve, &centre);
    if (status != ST_OK) return status;
  }
  const double top = centre.z;
  // Levels: down to the bottom in equal steps.
  double count = 0.0;
  switch (h.stepdownType) {
    case 0:
      count = h.levelCount;
      break;
    case 1:
      if (!(h.stepdownDistance >= kTiny)) return STATUS_ERR(ST_BAD_ARGS);
      // Rounding up keeps each step within the requested distance: depth 10 with distance 3 gives
      // 4 levels of 2.5. The small subtraction stops a quotient such as 3.0000000001 from adding a
      // fourth level.
      count = std::ceil(h.depth / h.stepdownDistance - 1e-9);
      break;
    case 2:
      if (!(h.stepdownPercent >= kTiny)) return STATUS_ERR(ST_BAD_ARGS);
      // The percentage is of twice the tool reach. Depth 20, reach 5 and 50 percent give a step of
      // 5 and so 4 levels. A reach of 0 yields an infinite count, which the range check below
      // rejects.
      count = std::ceil(h.depth / (2 * h.toolReach * h.stepdownPercent * 0.01) - 1e-9);
      break;
    default:
      count = h.levelCount;
      break;
  }
  // When the helix is already as wide as the area to clear, no spiral width remains, so one helix
  // takes the full depth whatever the stepdown settings say.
  if (std::fabs(h.clearingDiameter - h.helixDiameter) <= kSame) count = 1;
  // Written as a negated comparison so that NaN fails too. The upper limit also keeps the
  // conversion to int in range.
  if (!(count >= 1) || count > kMaxLevels) return STATUS_ERR(ST_BAD_ARGS);
  const int n = int(count);
  const double dz = h.depth / n;
  const int reverse = h.cutDirection == 1;
  Point3 last{};
  PassRecord *previous = nullptr;
  for (int i = 1; i <= n; ++i) {
    PassRecord *level = bslistNewRecord<PassRecord>();
    if (!level) return STATUS_ERR(ST_NO_MEMORY);
    // The last level is computed from the depth itself, so rounding in i * dz cannot move the
    // bottom of the hole.
    level->z = i == n ? top - h.depth : top - i * dz;
    // The record joins the ring before it is filled. After an early return the caller can then
    // free it along with the other levels.
    bslistAppend(level, levels);
    // The first helix starts above the top by the approach distance, later ones at the depth
    // already cleared. With top 0, approach 2 and steps of 2.5, the starts are 2, -2.5, -5 and so
    // on.
    const double from = previous ? previous->z : top + h.approach;
    const Point3 start{centre.x, centre.y, from};
    Point3 helixStart{}, helixEnd{};
    int status = TAHHolePocketHelix(h.tolerance, level->z, reverse, 0.0, &start, h.pitchMode, h.helixDiameter / 2,
                                    h.pitch, h.angle, &helixStart, &helixEnd, level);
    if (status != ST_OK) return status;
    // If the helix left no passes, the level begins at the hole centre at its own depth, and the
    // join and spiral below start from there.
    if (!level->nest) helixStart = helixEnd = Point3{centre.x, centre.y, level->z};
    if (previous) {
      // The move to the next helix start belongs to the previous level and stays at that level's
      // depth, so the tool travels across cleared floor before it descends. It can only be added
      // now, once the new helix start is known.
      const Point3 join{helixStart.x, helixStart.y, previous->z};
      status = TAHHolePocketLine(&last, &join, 0, previous);
      if (status != ST_OK) return status;
    }
    // Starting from the helix end gives the circle a valid start point even if the spiral does not
    // change it.
    Point3 reached = helixEnd;
    status = TAHHolePocketSpiral(h.tolerance, level->z, h.stepover, reverse, &centre, &helixEnd, h.clearingDiameter,
                                 &reached, level);
    if (status == ST_OK) status = TAHHolePocketCircle(reverse, &centre, &reached, level);
    if (status != ST_OK) return status;
    last = reached;
    previous = level;
  }
  // Back to the centre at the bottom.
  const Point3 home{centre.x, centre.y, previous->z};
  return TAHHolePocketLine(&last, &home, 0, previous);
}

// The sign of the turn of the pass's first two points about the centre.
double turnSign(const Trace *trace, const Point3 &centre) {
  // Uses the cross product of the two radii. With the centre at the origin, (1,0) followed by
  // (0,1) gives 1, a counter-clockwise turn; a zero product also counts as positive. The pass must
  // have two points.
  const auto *a = static_cast<const TracePoint *>(ringGetAt(trace, 0));
  const auto *b = static_cast<const TracePoint *>(ringGetAt(trace, 1));
  const double cross = (a->x - centre.x) * (b->y - centre.y) - (a->y - centre.y) * (b->x - centre.x);
  return cross < 0 ? -1.0 : 1.0;
}

int writeLevel(const Hole &h, const Point3 &centre, double levelDz, bool framing, double clearanceZ,
               PassRecord *level, ClsList *list) {
  auto *nest = static_cast<TraceNest *>(level->nest);
  // A level without passes writes nothing, not even its level marker.
  if (!nest || !nest->groups) return ST_OK;
  int status = clsAddMotion(MOTION_ZLEVEL, list);
  if (status == ST_OK) status = clsAddMotionForFeedKind(FEED_CUT, list);
  auto *group = static_cast<TraceGroup *>(nest->groups);
  auto *head = static_cast<TraceListNode *>(group->traces);
  TraceListNode *node = head;
  if (head) do {
      const Trace *trace = node->trace;
      const int motion = node->motionType;
      const bool framed = framing && (motion == HOLE_POCKET_HELIX || motion == HOLE_POCKET_SPIRAL);
      const int points = trace ? ringCount(trace) : 0;
      // A framed pass needs two points for turnSign. An unframed pass with a single point is still
      // written.
      if (status == ST_OK && trace && !(framed && points < 2)) {
        const bool helix = motion == HOLE_POCKET_HELIX;
        const Point3 c{centre.x, centre.y, level->z};
        // The START word, the helix or spiral data and the arc must come before the points, and
        // the END word after them, so that the frame encloses exactly one pass.
        if (framed) {
          const Point3 axis{0, 0, turnSign(trace, c)};
          status = clsAddPostWord(helix ? "HELIX" : "SPIRAL", "START", list);
          if (status == ST_OK && helix)
            status = clsAddHelix(h.pitchMode != 0 ? h.pitch : 360.0 / h.angle * levelDz, levelDz, list);
          // The second value is the radial width the spiral covers: a clearing diameter of 40 and
          // a helix diameter of 10 give 15.
          if (status == ST_OK && !helix)
            status = clsAddSpiral(h.stepover, (h.clearingDiameter - h.helixDiameter) / 2, list);
          if (status == ST_OK)
            status = clsAddArc(&c, &axis, helix ? h.helixDiameter / 2 : h.clearingDiameter / 2, list);
        }
        if (status == ST_OK) status = pathoutputWritePass(clearanceZ, trace, list);
        if (status == ST_OK && framed) {
          status = clsAddPostWord(helix ? "HELIX" : "SPIRAL", "END", list);
          // The last point is repeated after END with an upright tool axis, which states the end
          // position outside the frame as well.
          const auto *end = static_cast<const TracePoint *>(ringGetAt(trace, points - 1));
          const Point3 p{end->x, end->y, end->z}, up{0, 0, 1};
          if (status == ST_OK) status = clsAddPointWithAxis(&p, &up, list);
        }
      }
      node = node->next;
    } while (status == ST_OK && node != head);
  return status;
}

int runHolePocketing(const MillTool *tool, const MillCutParams *cut, MillEngRetParams *engRet,
                     const ClearancePlane *clearance, const Stock *stock, const GeomSet *part, const CurveSet *curves,
                     TraceList holes, ClsList *list) {
  Hole h{};
  const double tolerance = blockField<double>(cut, kTolerance);
  const double finishTolerance = blockField<double>(cut, kFinishTolerance);
  // One usable tolerance is enough. The two are then averaged, so 0.02 and 0 work as 0.01.
  if (tolerance < 1e-6 && finishTolerance < 1e-6) return STATUS_ERR(ST_BAD_TOLERANCE);
  h.tolerance = (tolerance + finishTolerance) / 2;
  h.clearingDiameter = blockField<double>(cut, kHoleDiameter) - 2 * tool->radius;
  if (!(h.clearingDiameter > kSame)) return STATUS_ERR(PATH2_ST_TOOL_TOO_LARGE);
  const int32_t stepType = blockField<int32_t>(cut, kStepType);
  // This value only serves to reject a zero step early. The stepover used for cutting comes from
  // pathGetStepover below.
  const double stepValue = stepType == 1   ? blockField<double>(cut, kStepDistance)
                           : stepType == 3 ? blockField<double>(cut, kScallop)
                                           : blockField<double>(cut, kStepPercent);
  if (stepValue == 0.0) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
  h.depth = blockField<double>(cut, kHoleDepth);
  // A depth at or below 0 would step upward.
  if (!(h.depth > kTiny)) return STATUS_ERR(PATH2_ST_BAD_DEPTH);
  h.pitchMode = blockField<int32_t>(engRet, kPitchType);
  h.angle = blockField<double>(engRet, kHelixAngle);
  h.pitch = blockField<double>(engRet, kHelixPitch);
  // Only the value that the pitch mode selects is checked, so the unused one may hold anything.
  // The angle must be above 0 and at most 90 degrees.
  if (h.pitchMode == 0 ? !(h.angle > 0.0 && h.angle <= 90.0) : !(h.pitch > 0.0)) return STATUS_ERR(PATH2_ST_BAD_HELIX);
  h.helixDiameter = blockField<double>(engRet, kHelixDiameter);
  h.approach = blockField<double>(engRet, kApproachDistance);
  h.cutDirection = blockField<int32_t>(cut, kCutDirection);
  h.stepdownType = blockField<int32_t>(cut, kStepdownType);
  h.levelCount = blockField<int32_t>(cut, kLevelCount);
  h.stepdownDistance = blockField<double>(cut, kStepdownDistance);
  h.stepdownPercent = blockField<double>(cut, kStepdownPercent);
  // A tapered tool reaches out to its top radius, a straight one to its radius. The offset
  // allowance is taken off in both cases.
  h.toolReach = (tool->taperAngle > 0.0 ? tool->topRadius : tool->radius) - tool->offsetAllowance;

  TraceList copies = nullptr;
  int status = traceListCopy(holes, &copies);
  double clearanceZ = 0.0;
  if (status == ST_OK) status = pathGetClearancePlane(stock, part, h.toolReach, curves, clearance, &clearanceZ);
  if (status == ST_OK) status = pathGetStepover(cut, tool, nullptr, 0, &h.stepover);
  if (status == ST_OK) status = pathoutputInitWorkArrays();
  // Helix and spiral frames are written only when the cut rounding field is 0. Otherwise the
  // passes go out as plain points.
  const bool framing = blockField<int32_t>(cut, kCutRounding) == 0;
  if (status == ST_OK && copies) {
    auto *head = static_cast<TraceListNode *>(copies);
    TraceListNode *node = head;
    do {
      if (node->trace && ringCount(node->trace) > 0) {
        BsList levels = nullptr;
        status = buildHole(h, node->trace, &levels);
        const auto *first = static_cast<const TracePoint *>(ringGetAt(node->trace, 0));
        Point3 centre{first->x, first->y, first->z};
        // The same centre rule as in buildHole, so framed arcs share the centre of the passes. A
        // centroid failure need not be tested again: buildHole would have returned it, and nothing
        // is written then.
        if (ringCount(node->trace) > 2 && traceIsClosedXY(node->trace)) traceGetCentroid(node->trace, &centre);
        // Tracks the height each level descends from. With top 0, approach 2 and a first level at
        // -2.5 the drop is 4.5, and after that it is the distance between levels.
        double above = centre.z + h.approach;
        if (auto *lhead = static_cast<PassRecord *>(levels); status == ST_OK && lhead) {
          PassRecord *level = lhead;
          do {
            status = writeLevel(h, centre, above - level->z, framing, clearanceZ, level, list);
            above = level->z;
            level = level->next;
          } while (status == ST_OK && level != lhead);
        }
        // Runs after a failure too, since buildHole may leave a partly filled ring.
        freeLevels(&levels);
        // An abort is noticed between holes only, once the current hole has been written in full.
        if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
      }
      node = node->next;
    } while (status == ST_OK && node != head);
  }
  traceFreeList(&copies);
  // These steps edit the finished list and run in this order only while all before them succeeded.
  // The duplicate modes are removed last, so that those added by links and leads are covered.
  if (status == ST_OK) status = pathoutputProcessLinks(h.tolerance, nullptr, engRet, clearanceZ, list);
  const int side = h.cutDirection;
  if (status == ST_OK) status = pathoutputAddLeadIn(h.tolerance, nullptr, &side, engRet, clearanceZ, list);
  if (status == ST_OK) status = pathoutputAddLeadOut(h.tolerance, nullptr, &side, engRet, clearanceZ, list);
  if (status == ST_OK) status = clsRemoveDuplicateModes(list);
  pathoutputFreeWorkArrays();
  return status;
}

}  // namespace

int Path2HolePocketing(const Stock *stock, const GeomSet *part, const CurveSet *curves, MillTool *tool,
                       MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance,
                       TraceList holes, ClsList *list) {
  // The frame is created before the argument check, so a rejected call is framed as well. Each
  // return stores its status in the frame before the frame goes out of scope.
  PathDriverFrame frame(kStartLine, kEndLine, list);
  if (!tool || !cut || !engRet || !clearance || !holes || !list) return frame.status = STATUS_ERR(ST_BAD_ARGS);
  frame.beginBusy();
  return frame.status = runHolePocketing(tool, cut, engRet, clearance, stock, part, curves, holes, list);
}
