// Level machining drivers: horizontal roughing and re-roughing, horizontal finishing, and
// horizontal finishing of the steep areas. Each computes its Z levels, hands them to the level
// scans and writes every level's passes after a Z-level record.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/geom.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/ClsArc.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "milling/SBuff.h"
#include "milling/TAHOffset.h"
#include "milling/TAHScan.h"
#include "milling/TAHSortLevels.h"
#include "milling/TAOScan.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "milling/tah.h"
#include "milling/tahcutpat.h"
#include "milling/tahnest.h"
#include "trace/TRACERound.h"
#include "trace/TraceFacing.h"
#include "trace/TracePocketing.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/tracenest.h"

namespace {

// Radians per degree. Angles in the cut and engage blocks are stored in degrees, while the
// trigonometry and the pattern builders below get radians: 90 becomes about 1.5708.
constexpr double kDegree = 0.017453292519943295;
constexpr double kTiny = 1e-14;
// Upper bound on the level count, tested before a height list is built. A range of 100 with a step
// of 0.0005 asks for 200000 levels and is refused.
constexpr int kMaxLevels = 100000;

constexpr const char *kRoughStart = "Starting Horizontal Roughing   ***********************************";
constexpr const char *kRoughEnd = "Ending Horizontal Roughing     ***********************************";
constexpr const char *kFinishStart = "Starting Horizontal Finish   ***********************************";
constexpr const char *kFinishEnd = "Ending Horizontal Finish     ***********************************";
constexpr const char *kHillStart = "Starting Horizontal Finish Hill***********************************";
constexpr const char *kHillEnd = "Ending Horizontal Finish Hill  ***********************************";
constexpr const char *kUncutLine = "Removing Z level cuts because of uncut material";

// Reads a value at a byte offset of a parameter block. memcpy keeps this valid for any alignment
// and avoids aliasing trouble; T has to have the exact width of the stored value, so a flag is
// read as int32_t and a length as double.
template <typename T, typename Block>
T field(const Block *block, size_t offset) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const unsigned char *>(block) + offset, sizeof(T));
  return value;
}
// Counterpart of field() for writing. It changes the block it is given, so callers that must leave
// the caller's block alone pass a local copy (finishLinks, hill), while setPlainLinks writes
// through on purpose.
template <typename T, typename Block>
void setField(Block *block, size_t offset, T value) {
  std::memcpy(reinterpret_cast<unsigned char *>(block) + offset, &value, sizeof(T));
}

// Cut block fields of the level drivers.
struct LevelFields {
  // Raises the stock's top in pathLevelHeights when positive, and is handed to projBuild when hill
  // rebuilds the projection object for the real tool.
  double allowance;
  int32_t cutMethod;       // 32
  int32_t oneWay;          // 56: one-way linking of the offsets
  int32_t startChoice;     // 60
  double angle;            // 104, degrees
  double steepAngle;       // 184, degrees (hill)
  int32_t pattern;         // 280
  // 0 takes levelCount, 1 takes stepDown as a distance, 2 takes stepDownPercent of the tool's
  // diameter. Another value is refused with -2 unless a user level list is used, because that list
  // is handled before the mode is looked at.
  int32_t levelMode;       // 300
  double stepDown;         // 304
  double stepDownPercent;  // 312
  int32_t levelCount;      // 320
  // 0 orders the roughing regions level by level, any other value depth first.
  int32_t levelOrder;      // 324
  int32_t topFlag;         // 328
  double topZ;             // 336
  int32_t bottomFlag;      // 344
  double bottomZ;          // 352
  int32_t flatLevels;      // 360
  int32_t cleanupPass;     // 364
  int32_t checkStepover;   // 376 (finishing)
  int32_t arcFitPlanes;    // 416
  double arcFitTolerance;  // 424
  int32_t cornerRounding;  // 448
  double levelFactor;      // 40 (roughing)
};

// Gathers the offsets in one place, so the drivers work with named fields. The offsets used here
// decide what is read; the numbers beside the struct's members must be kept in step with them.
LevelFields readFields(const MillCutParams *cut) {
  LevelFields f{};
  f.allowance = field<double>(cut, 24);
  f.cutMethod = field<int32_t>(cut, 32);
  f.levelFactor = field<double>(cut, 40);
  f.oneWay = field<int32_t>(cut, 56);
  f.startChoice = field<int32_t>(cut, 60);
  f.angle = field<double>(cut, 104);
  f.steepAngle = field<double>(cut, 184);
  f.pattern = field<int32_t>(cut, 280);
  f.levelMode = field<int32_t>(cut, 300);
  f.stepDown = field<double>(cut, 304);
  f.stepDownPercent = field<double>(cut, 312);
  f.levelCount = field<int32_t>(cut, 320);
  f.levelOrder = field<int32_t>(cut, 324);
  f.topFlag = field<int32_t>(cut, 328);
  f.topZ = field<double>(cut, 336);
  f.bottomFlag = field<int32_t>(cut, 344);
  f.bottomZ = field<double>(cut, 352);
  f.flatLevels = field<int32_t>(cut, 360);
  f.cleanupPass = field<int32_t>(cut, 364);
  f.checkStepover = field<int32_t>(cut, 376);
  f.arcFitPlanes = field<int32_t>(cut, 416);
  f.arcFitTolerance = field<double>(cut, 424);
  f.cornerRounding = field<int32_t>(cut, 448);
  return f;
}

// Engage/retract fields of roughing.
struct RoughLinkFields {
  int32_t rampKind;        // 144: 2, 7, 8 ramps; 1 plain moves
  double rampHeight;       // 160
  double rampDistance;     // 168
  double rampAngle;        // 176, degrees
  double rampRadius;       // 184
  double plainIn;          // 232: vertical approach in material
  double plainOut;         // 240: vertical retract in material
  int32_t retractKind;     // 320: 6 start extensions, 1 plain moves
  double extension;        // 328
  double retractValue;     // 336
};

// Takes a snapshot of the link settings. Roughing reads it before setPlainLinks overwrites parts
// of the same block, so the values used there are still the incoming ones.
RoughLinkFields readLinkFields(const MillEngRetParams *e) {
  RoughLinkFields f{};
  f.rampKind = field<int32_t>(e, 144);
  f.rampHeight = field<double>(e, 160);
  f.rampDistance = field<double>(e, 168);
  f.rampAngle = field<double>(e, 176);
  f.rampRadius = field<double>(e, 184);
  f.plainIn = field<double>(e, 232);
  f.plainOut = field<double>(e, 240);
  f.retractKind = field<int32_t>(e, 320);
  f.extension = field<double>(e, 328);
  f.retractValue = field<double>(e, 336);
  return f;
}

// Kinds for which ramp entries are added to the passes. Kind 1 is handled elsewhere, by
// setPlainLinks, and other kinds leave the passes without ramps.
bool rampsOn(int kind) { return kind == 2 || kind == 7 || kind == 8; }

// Radius of the tool without the allowance it was enlarged by; a tapered tool counts with its top
// radius. A radius of 5.5 with an offset allowance of 0.5 gives 5. It serves as the part distance
// of the clearance height and as the base of a percentage step-down.
double effectiveRadius(const MillTool *tool) {
  return (tool->taperAngle > 0 ? tool->topRadius : tool->radius) - tool->offsetAllowance;
}

// An inner tolerance of 0.01 and an outer one of 0.03 give 0.02. The drivers refuse a result below
// 1e-6 before they use it.
double meanTolerance(const Proj *proj) { return (proj->intol + proj->outol) / 2; }

// A ring of level records, one per height, from the top down.
struct LevelRing {
  BsList ring = nullptr;
  ~LevelRing() { taftraceFreePassList(&ring); }
  // Can be called again on the same object: the previous records are released first, which
  // finishRegions relies on. Records are appended in the order of the heights, so the ring runs
  // from the top down only if the array does. After a memory failure the partial ring stays here
  // and the destructor releases it.
  int build(const ElemArray *heights) {
    taftraceFreePassList(&ring);
    for (int i = 0; i < heights->count; ++i) {
      auto *record = bslistNewRecord<PassRecord>();
      if (!record) return STATUS_ERR(ST_NO_MEMORY);
      record->z = static_cast<const double *>(heights->data)[i];
      bslistAppend(record, &ring);
    }
    return ST_OK;
  }
};

// The prepared regions in a pass record with their nest tree. The record owns the list.
struct RegionRecord {
  BsList ring = nullptr;
  PassRecord *record = nullptr;
  ~RegionRecord() { taftraceFreePassList(&ring); }
  // Prepares the caller's regions into a new list, linearizes that list within t, then passes it
  // to adopt. Until adopt takes it, the new list has no owner, so a failure in either step has to
  // free it here.
  int build(int flags, double t, TraceList regions) {
    TraceList prepared = nullptr;
    int status = traceListPrepareRegions(flags, &t, regions, &prepared);
    if (status == ST_OK) status = traceListLinearize(t, &prepared);
    if (status != ST_OK) {
      traceFreeList(&prepared);
      return status;
    }
    return adopt(prepared);
  }
  // Takes the loops over.
  int adopt(TraceList loops) {
    // From the call on, the loops belong to this object, even on failure, so a caller must not
    // free them again. One object takes one list, because ring is overwritten without being
    // released.
    record = bslistNewRecord<PassRecord>();
    if (!record) {
      traceFreeList(&loops);
      return STATUS_ERR(ST_NO_MEMORY);
    }
    record->loops = loops;
    // Set before the linking steps, so that the destructor releases the record and its loops if
    // one of them fails.
    ring = record;
    int status = tahnestLinkLoops(record);
    if (status == ST_OK && record->nest) status = tracenestBuild(&record->nest);
    return status;
  }
  // Null when no regions were built. The drivers pass this on without a test, and finishRegions
  // takes a null tree as the whole part.
  BsList nest() const { return record ? record->nest : nullptr; }
};

// A null stock is allowed: the height is then measured from the part alone. The finishing drivers
// use this even when they were given a stock.
int clearanceHeight(const Stock *stock, const Proj *proj, const ClearancePlane *clearance, double *out) {
  return pathGetClearancePlane(stock, proj->part, effectiveRadius(proj->tool), nullptr, clearance, out);
}

// Valid only for arrays whose elements are doubles; a list that comes from outside has its element
// size checked first.
const double *heightsOf(const ElemArray *a) { return static_cast<const double *>(a->data); }

// The driver's level list in the module's work array and the clearance height above its top
// level and the clearance plane (of the stock when one is given), and the level spacing.
// *heights is left empty when there is no level.
int levelsAndClearance(int driver, const Stock *stock, const Stock *clearanceStock, Proj *proj,
                       const MillCutParams *cut, const ElemArray *userLevels, const ClearancePlane *clearance,
                       ElemArray **heights, double *clearanceZ, double *spacing) {
  // The array belongs to the module and is emptied by the next request for it. Callers must not
  // free it, and must not ask for the same array again while they still read the heights.
  int status = pathGetWorkArray(2, heights);
  if (status == ST_OK) status = pathLevelHeights(driver, stock, proj, cut, userLevels, *heights, spacing);
  // With no heights the clearance height stays unset, so callers have to test the count before
  // using it. They then stop with status 0 and write no moves.
  if (status != ST_OK || (*heights)->count == 0) return status;
  // The height found may lie below the first level, for instance with an absolute clearance of 45
  // and a top level of 50. Taking the larger of the two gives 50, so links do not run below the
  // first cut. This needs the heights to start with the highest.
  if ((status = clearanceHeight(clearanceStock, proj, clearance, clearanceZ)) != ST_OK) return status;
  *clearanceZ = std::max(*clearanceZ, heightsOf(*heights)[0]);
  return ST_OK;
}

}  // namespace

// Works in stages: a top and a bottom, then either a copy of the user's list or a real-valued
// level count, and from the count the spacing and the heights. A failure after the list is emptied
// leaves it empty or ends before heights are added, except where the user's list is being copied.
int pathLevelHeights(int driver, const Stock *stock, Proj *proj, const MillCutParams *cut,
                     const ElemArray *userLevels, ElemArray *heights, double *spacing) {
  if (!proj || !proj->tool || !proj->part || !cut || !heights || !spacing) return STATUS_ERR(ST_BAD_ARGS);
  if (driver != PATH_LEVELS_ROUGHING && driver != PATH_LEVELS_FINISHING && driver != PATH_LEVELS_HILL)
    return STATUS_ERR(ST_BAD_ARGS);
  // Emptied before the settings are examined, so heights of an earlier run cannot be taken for the
  // result of a refused one.
  int status = arrayClearElem(heights);
  if (status != ST_OK) return status;
  const LevelFields f = readFields(cut);
  const double R = effectiveRadius(proj->tool);
  *spacing = 0;

  // 1. Range.
  double top = 0, bottom = 0;
  if (driver == PATH_LEVELS_ROUGHING) {
    if (!stock) return STATUS_ERR(ST_BAD_ARGS);
    BBox box{};
    if ((status = stockGetBox(stock, &box)) != ST_OK) return status;
    if (!bsIsBoxSet(&box)) return STATUS_ERR(ST_BAD_ARGS);
    // A negative allowance does not lower the top. With the box top at 20, an allowance of 0.5
    // starts at 20.5 and one of -0.5 still starts at 20.
    top = box.maxZ + std::max(f.allowance, 0.0);
    bottom = box.minZ;
  } else {
    BBox box{};
    if ((status = geomGetBox(proj->part, &box)) != ST_OK) return status;
    if (!bsIsBoxSet(&box)) return STATUS_ERR(ST_BAD_ARGS);
    top = box.maxZ;
    bottom = box.minZ;
  }
  // Hill finishing keeps the part's full height whatever the flags say; the other two drivers let
  // either end be replaced on its own.
  if (driver != PATH_LEVELS_HILL) {
    if (f.topFlag) top = f.topZ;
    if (f.bottomFlag) bottom = f.bottomZ;
  }
  // A NaN would slip through the comparison that follows, since NaN compares false with
  // everything. Equal top and bottom are accepted and give a count of 0 in the two step modes.
  if (!std::isfinite(top) || !std::isfinite(bottom)) return STATUS_ERR(PATH_ST_BAD_LEVELS);
  if (top < bottom) return STATUS_ERR(PATH_ST_BAD_LEVELS);

  // 2. The user's own levels (an empty list counts as none).
  if (driver == PATH_LEVELS_ROUGHING && userLevels && userLevels->count > 0) {
    // Tested before the data is read as doubles.
    if (userLevels->elemSize != int(sizeof(double))) return STATUS_ERR(ST_BAD_ARGS);
    const double *z = heightsOf(userLevels);
    const int n = userLevels->count;
    // Looks at the two ends only, relying on the list being ordered highest first. The negated
    // comparisons also refuse NaN. Levels below the bottom of the range are accepted.
    if (!(z[0] <= top) || !(z[n - 1] <= top)) return STATUS_ERR(PATH_ST_BAD_LEVELS);
    // A separate pass over the whole list before the first copy: minus infinity passes the
    // comparison with the top, and inner entries have not been looked at yet.
    for (int i = 0; i < n; ++i)
      if (!std::isfinite(z[i])) return STATUS_ERR(PATH_ST_BAD_LEVELS);
    // The spacing is the mean distance between neighbours: levels 10, 6 and 0 give 5. A single
    // level has no neighbour, so its depth below the top is used: top 10 and level 7 give 3.
    for (int i = 0; i < n && status == ST_OK; ++i) status = arrayAppendElem(&z[i], heights);
    *spacing = n > 1 ? std::fabs(z[0] - z[n - 1]) / (n - 1) : top - z[0];
    return status;
  }

  // 3. Count.
  double n = 0;
  // The count stays a real number. In the step modes it may be a fraction, and dividing the range
  // by it later gives the step back: a range of 25 with a step of 10 gives 2.5 and again a spacing
  // of 10. With mode 0 and 5 levels the spacing is 5.
  switch (f.levelMode) {
    case 0: n = f.levelCount; break;
    case 1:
      // Written as a negation so that NaN is refused along with zero and negative steps, before
      // the division.
      if (!(f.stepDown >= kTiny)) return STATUS_ERR(ST_BAD_ARGS);
      n = (top - bottom) / f.stepDown;
      break;
    case 2:
      // The radius is a divisor in this mode, so it has to be positive as well.
      if (!(f.stepDownPercent >= kTiny) || !(R > 0)) return STATUS_ERR(ST_BAD_ARGS);
      // With 50 percent and a radius of 5 the step is 50 * 2 * 5 * 0.01 = 5, and a range of 20
      // gives a count of 4.
      n = (top - bottom) / (f.stepDownPercent * 2 * R * 0.01);
      break;
    default: return STATUS_ERR(ST_BAD_ARGS);
  }
  // 4. Levels. Every driver refuses a zero count without flat levels (hill never takes flat
  // levels): the spacing would be infinite.
  const bool flats = driver != PATH_LEVELS_HILL && f.flatLevels == 1;
  // Comes from a requested count of 0, or from a range without height in the step modes.
  const bool zero = std::fabs(n) <= kTiny;
  // After this test a zero count implies that flat levels were asked for. The code below depends
  // on that when it reads flatHeights without a null test, and when it divides by n in the other
  // branch.
  if (!std::isfinite(n) || n < -kTiny || (zero && !flats) || n > kMaxLevels) return STATUS_ERR(ST_BAD_ARGS);

  // Stays null when flat levels are not wanted and is passed on as such to tahStepDownLevels.
  ElemArray *flatHeights = nullptr;
  if (flats) {
    if ((status = arrayCreateElem(sizeof(double), 25, 25, &flatHeights)) != ST_OK) return status;
    status = tahFlatLevels(driver == PATH_LEVELS_ROUGHING ? 0 : 1, 1e-6, proj->part, proj->tool->offsetAllowance,
                           flatHeights);
    // An abort is turned into a status instead of an immediate return, so the temporary array is
    // still freed below.
    if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  }
  // There is no step to derive a spacing from here, so the tool's effective radius is reported
  // instead.
  if (status == ST_OK && zero) {
    // Only the flat heights inside the range; none at all leaves nothing to cut.
    for (int i = 0; status == ST_OK && i < flatHeights->count; ++i) {
      const double z = heightsOf(flatHeights)[i];
      // The slack keeps a flat that lies on the top or bottom but differs by rounding: with the
      // bottom at 0, a flat at -4e-10 is still taken.
      if (z <= top + 1e-9 && z >= bottom - 1e-9) status = arrayAppendElem(&z, heights);
    }
    *spacing = R;
  } else if (status == ST_OK) {
    *spacing = (top - bottom) / n;
    status = tahStepDownLevels(top, bottom, *spacing, flatHeights, heights);
  }
  if (flatHeights) arrayFree(flatHeights);
  // Heights added before a failure are dropped, so a failed call does not leave a partial list
  // behind.
  if (status != ST_OK) arrayClearElem(heights);
  return status;
}

// Entries are marked, not taken out, so indexes held by a caller in the middle of its loop stay
// valid. Entries before the index are left alone, which makes the result depend on the order of
// the array.
int pathRemoveCoveredLevels(int index, ElemArray *order) {
  if (!order || order->elemSize != int(sizeof(LevelOrderEntry)) || index < 0 || index >= order->count)
    return STATUS_ERR(ST_BAD_ARGS);
  auto *entries = static_cast<LevelOrderEntry *>(order->data);
  const TraceNest *covering = entries[index].region;
  // An entry without a usable region covers nothing, which is not an error.
  if (!covering || !covering->trace) return ST_OK;
  for (int i = index + 1; i < order->count; ++i) {
    LevelOrderEntry &e = entries[i];
    if (!e.region || !e.region->trace || e.newColumn == PATH_LEVEL_REMOVED) continue;
    int inside = 0;
    TAHSortLevelsInside(e.region, covering, &inside);
    if (inside) e.newColumn = PATH_LEVEL_REMOVED;
  }
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Horizontal roughing.

namespace {

// Owns what a roughing run builds, so each early return in roughing releases it. The destructor
// body runs before the members' own destructors, which is what lets the ordered tree go before the
// level records.
struct RoughWork {
  LevelRing levels;
  RegionRecord regions;
  BsList ordered = nullptr;
  ElemArray *order = nullptr, *positions = nullptr, *extension = nullptr;
  SegmentProjector *projector = nullptr;
  ~RoughWork() {
    // The projector was created on the positions array and appends to it, so it goes first.
    projFreeSegmentProjector(&projector);
    if (positions) arrayFree(positions);
    if (extension) arrayFree(extension);
    if (order) arrayFree(order);
    // The order's regions point at the levels' loops: freed before the levels.
    traceFreeNestTree(&ordered);
  }
};

// Shows the uncut loops on the display. The points form a closed ring, so the loop runs until it
// is back at its first node, and the last segment joins the last point to the first.
void drawUncut(TraceList uncut) {
  bslistForEach<TraceListNode>(uncut, [](TraceListNode *node) {
    const Trace *trace = node->trace;
    if (!trace || !trace->used) return;
    auto *first = static_cast<const RingNode *>(trace->used);
    const RingNode *n = first;
    do {
      const auto *a = static_cast<const TracePoint *>(n->data);
      const auto *b = static_cast<const TracePoint *>(n->next->data);
      const Point3 p{a->x, a->y, a->z}, q{b->x, b->y, b->z};
      displayFeedbackLineColored(0, &p, &q);
      n = n->next;
    } while (n != first);
  });
}

// The passes of one ordered region by the pattern.
int roughPattern(const LevelFields &f, const RoughLinkFields &e, const MillTool *tool, double t, double stepover,
                 double clearanceZ, int index, RoughWork *w) {
  // The index is passed instead of the region because the part-offset pattern also has to reach
  // the entries that follow this one.
  auto *entry = static_cast<LevelOrderEntry *>(w->order->data) + index;
  TraceNest *node = entry->region;
  const double angle = e.rampAngle * kDegree;
  int status = ST_OK;
  switch (f.pattern) {
    case 0:
      status = tahcutpatCutPatternNode(0, 0, f.cleanupPass, f.startChoice, f.cutMethod, f.angle * kDegree, stepover,
                                       0.0, 0, 0, node);
      // Ramps and extensions change passes that already exist, so each step runs only when the one
      // before it succeeded. Extending the starts is the one step here that uses the projector and
      // its two arrays.
      if (status == ST_OK && rampsOn(e.rampKind))
        status = tahcutpatAddRamps(clearanceZ, e.rampKind == 7, e.rampDistance, angle, e.rampHeight, node);
      if (status == ST_OK && e.retractKind == 6 && e.extension > 1e-6)
        status = tahcutpatExtendPassStarts(w->projector, w->positions, e.extension, w->extension, node);
      break;
    case 1: {
      // The direct children of the region are its islands, passed along so that the offsets take
      // them into account. The result goes into the node's own subtree, which the ordering and
      // linking steps then work on.
      status = TracePocketingBuildPasses(f.startChoice, 0, 0.0, 1, f.cutMethod, stepover, t / 2, nullptr, nullptr,
                                         node, node->children, &node->subTree);
      if (status == ST_OK) status = TracePocketingOrderRegion(f.startChoice, node);
      // The one-way flag is inverted here: a nonzero block value is passed as 0.
      if (status == ST_OK) status = TracePocketingLinkRegion(f.oneWay ? 0 : 1, stepover, f.startChoice == 1, node);
      if (status == ST_OK && rampsOn(e.rampKind))
        status = TAHOffsetAddRampEntries(clearanceZ, stepover / 2, e.rampKind, e.rampDistance, angle, e.rampHeight,
                                         e.rampRadius, node);
      break;
    }
    case 2: {
      // Filled by the builder and owned here; it is freed after the switch on success and failure
      // alike.
      TraceList uncut = nullptr;
      FacingParams params{};
      params.tool = tool;
      params.linkFlag = 1;
      params.orderFlag = f.startChoice;
      params.direction = f.cutMethod;
      params.stepOver = stepover;
      params.offsetTolerance = t / 2;
      params.region = node;
      params.islands = node->children;
      params.uncutOut = &uncut;
      status = TraceFacingBuildPasses(params);
      if (status == ST_OK && uncut) {
        // If this region leaves material, later regions inside it are cancelled, since cutting
        // them would go below material that is still standing. With six entries and uncut material
        // at index 2, an entry 4 lying inside region 2 is marked, and the loop in roughing skips
        // it when it gets there.
        status = pathRemoveCoveredLevels(index, w->order);
        drawUncut(uncut);
        WriteLogLine(kUncutLine);
      }
      traceFreeList(&uncut);
      if (status == ST_OK && rampsOn(e.rampKind))
        status = TraceFacingAddRampEntries(clearanceZ, stepover / 2, e.rampKind, e.rampDistance, angle, e.rampHeight,
                                           e.rampRadius, node);
      break;
    }
    default:
      // No passes for other patterns.
      break;
  }
  return status;
}

// Step 11: plain moves in and out of the levels.
void setPlainLinks(const RoughLinkFields &e, MillEngRetParams *engRet) {
  // Writes into the caller's block, so the change outlives the run. Nothing is touched unless the
  // ramp kind or the retract kind asks for plain moves.
  if (e.retractKind != 1 && e.rampKind != 1) return;
  setField(engRet, 4, int32_t(1));
  setField(engRet, 72, int32_t(1));
  if (e.rampKind != 1) return;
  // Minus infinity drops out of the maximum when the retract kind is not 1. With approach 2,
  // retract 3 and a retract value of 5 the block gets 5 and 5 if both kinds are 1, but 2 and 3 if
  // only the ramp kind is.
  const double retract = e.retractKind == 1 ? e.retractValue : -HUGE_VAL;
  setField(engRet, 8, std::max(e.plainIn, retract));
  setField(engRet, 80, std::max(e.plainOut, retract));
}

// A chain over one set of level records: the scan fills them with regions, empty levels are
// dropped, the sort puts the regions in cutting order, the pattern builders add passes to them,
// and these are then written, arc-fitted and linked. Later steps hold pointers into earlier
// results, so the records have to live until the end.
int roughing(int reroughing, const Stock *stock, double step, Proj *proj, SBuff *buffer, Proj *first,
             SBuff *firstBuffer, const MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance,
             TraceList regions, const ElemArray *userLevels, ClsList *list) {
  if (!proj->tool || !proj->part || !first || !stock) return STATUS_ERR(ST_BAD_ARGS);
  const LevelFields f = readFields(cut);
  const RoughLinkFields e = readLinkFields(engRet);

  // The level list is built in the module's array from a copy of the user's levels: the
  // caller's list is never changed or released.
  ElemArray *heights = nullptr;
  double clearanceZ = 0, spacing = 0;
  // The stock is given twice, once for the height range and once for the clearance height.
  int status = levelsAndClearance(PATH_LEVELS_ROUGHING, stock, stock, proj, cut, userLevels, clearance, &heights,
                                  &clearanceZ, &spacing);
  if (status != ST_OK || heights->count == 0) return status;

  // 1. Tolerance and stepover.
  const double t = meanTolerance(proj);
  // The negated form refuses a NaN tolerance too.
  if (!(t >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  BBox stockBox{};
  if ((status = stockGetBox(stock, &stockBox)) != ST_OK) return status;
  const double box[6] = {stockBox.minX, stockBox.minY, stockBox.minZ, stockBox.maxX, stockBox.maxY, stockBox.maxZ};
  double stepover = 0;
  if ((status = pathGetStepover(cut, proj->tool, box, 1, &stepover)) != ST_OK) return status;

  RoughWork w;
  // 2. Regions.
  if (regions && (status = w.regions.build(0, t, regions)) != ST_OK) return status;
  // 3. Sections.
  if ((status = w.levels.build(heights)) != ST_OK) return status;
  // A block value of 0 stands for a factor of 1.
  const double factor = f.levelFactor == 0 ? 1.0 : f.levelFactor;
  status = TAHScanRoughingSections(reroughing, stock, f.cutMethod, step, factor, proj, buffer, first, firstBuffer,
                                   w.regions.nest(), w.levels.ring);
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  if (status != ST_OK) return status;
  int kept = 0;
  if (w.levels.ring) {
    BsList keep = nullptr;
    // The ring is taken apart and rebuilt with the levels that got a region. There is no return
    // inside this loop, so the records held in the local list cannot be lost before they are
    // handed back to w.
    while (auto *level = bslistPop<PassRecord>(&w.levels.ring)) {
      if (level->loops) {
        // The first stage's sections are no longer needed.
        traceFreeList(&level->extraLoops);
        bslistAppend(level, &keep);
        ++kept;
      } else {
        // A popped record stands alone, so it can be released as a list of one without touching
        // the levels still in the ring.
        BsList single = level;
        taftraceFreePassList(&single);
      }
    }
    w.levels.ring = keep;
  }
  if (kept == 0) return STATUS_ERR(PATH_ST_NO_LEVEL_REGION);

  // 4. Stock-side offsets of part-offset levels.
  if (f.pattern == 2 && e.retractKind == 6 && e.extension > 1e-6 &&
      (status = TAHScanOffsetSections(t / 2, e.extension, proj, w.levels.ring)) != ST_OK)
    return status;

  // 5. Order.
  const int capacity = 3 * kept;
  if ((status = arrayCreateElem(sizeof(LevelOrderEntry), capacity, capacity, &w.order)) != ST_OK) return status;
  // Either sort gives the same two results: a tree that owns the ordering and a flat array whose
  // index is the cutting order used by the loops below.
  status = f.levelOrder != 0 ? TAHSortLevelsDepthFirst(w.levels.ring, &w.ordered, w.order)
                             : TAHSortLevelsByLevel(w.levels.ring, &w.ordered, w.order);
  if (status != ST_OK) return status;

  // 6. The projector of the pattern builders.
  status = arrayCreateElem(sizeof(ProjPoint), 100, 100, &w.positions);
  if (status == ST_OK) status = arrayCreateElem(sizeof(Point3), 50, 50, &w.extension);
  // Dropped points are collected in w.positions through projAppendPoint. Both have to outlive the
  // projector.
  if (status == ST_OK) status = projCreateSegmentProjector(proj, w.positions, projAppendPoint, nullptr, &w.projector);
  if (status != ST_OK) return status;

  // 7. Passes of every region.
  for (int i = 0; i < w.order->count; ++i) {
    const LevelOrderEntry &entry = static_cast<LevelOrderEntry *>(w.order->data)[i];
    // Tested at every step and not once beforehand, because an earlier region of this same loop
    // may have marked the entry.
    if (!entry.region || entry.newColumn == PATH_LEVEL_REMOVED) continue;
    if ((status = roughPattern(f, e, proj->tool, t, stepover, clearanceZ, i, &w)) != ST_OK) return status;
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
  }
  // 8. Corner rounding of the links.
  if (f.cornerRounding == 1 && f.pattern != 0)
    for (int i = 0; i < w.order->count; ++i) {
      const LevelOrderEntry &entry = static_cast<LevelOrderEntry *>(w.order->data)[i];
      if (!entry.region || entry.newColumn == PATH_LEVEL_REMOVED) continue;
      if ((status = TRACERoundRegion(0, stepover, entry.region)) != ST_OK) return status;
    }
  // 9. Output, one Z-level record before each region.
  for (int i = 0; i < w.order->count; ++i) {
    const LevelOrderEntry &entry = static_cast<LevelOrderEntry *>(w.order->data)[i];
    // A region for which the pattern built no passes gets no Z-level record either.
    if (!entry.region || entry.newColumn == PATH_LEVEL_REMOVED || !entry.region->groups) continue;
    if ((status = pathoutputWriteGroups(MOTION_ZLEVEL, clearanceZ, entry.region->groups, nullptr, list)) != ST_OK)
      return status;
  }
  if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
  // 10. Arc fitting.
  if (f.arcFitPlanes != 0 && (status = ClsArcFitList(f.arcFitPlanes, f.arcFitTolerance, list)) != ST_OK)
    return status;
  if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
  // 11. Links.
  setPlainLinks(e, engRet);
  // Reads the engage and retract settings, so the plain values must be in the block by now. It
  // comes after arc fitting, which therefore works on the cutting passes without links.
  status = pathoutputFinishLinks(stock, proj, engRet, clearanceZ, list);
  if (status == ST_OK) status = clsRemoveDuplicateModes(list);
  return status;
}

// ---------------------------------------------------------------------------------------------
// Horizontal finishing and hill finishing.

// The level core over each region node of the tree (top nodes and the regions inside their
// islands), or once over the whole part; the levels are made afresh for every run.
int finishRegions(const MillCutParams *cut, const MillEngRetParams *engRet, double clearanceZ, double spacing,
                  Proj *proj, double step, SBuff *buffer, BsList tree, const ElemArray *heights, ClsList *list) {
  // Declared outside the lambda, so the next run's build releases the previous run's records and
  // the destructor releases the last.
  LevelRing levels;
  auto run = [&](TraceNest *region) {
    int status = levels.build(heights);
    if (status == ST_OK)
      status = TAHScanFinishingPasses(0, cut, engRet, clearanceZ, spacing, proj, step, buffer, region, levels.ring,
                                      list);
    return status;
  };
  // A null region makes the scan cover the whole part in a single run.
  if (!tree) return run(nullptr);
  return tahnestForEachRegion(tree, run);
}

// Links with plain transfer, plunge and retract; the caller's block is not changed.
int finishLinks(Proj *proj, const MillEngRetParams *engRet, double clearanceZ, ClsList *list) {
  // The two mode fields are set to -1 in a copy, because the caller's block is const and hill
  // finishing uses the same settings unchanged.
  MillEngRetParams plain = *engRet;
  setField(&plain, 4, int32_t(-1));
  setField(&plain, 72, int32_t(-1));
  int status = pathoutputFinishLinks(nullptr, proj, &plain, clearanceZ, list);
  if (status == ST_OK) status = clsRemoveDuplicateModes(list);
  return status;
}

int finishing(const Stock *stock, Proj *proj, double step, SBuff *buffer, const MillCutParams *cut,
              const MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  if (!proj->tool || !proj->part) return STATUS_ERR(ST_BAD_ARGS);
  ElemArray *heights = nullptr;
  double clearanceZ = 0, spacing = 0;
  int status = levelsAndClearance(PATH_LEVELS_FINISHING, stock, nullptr, proj, cut, nullptr, clearance, &heights,
                                  &clearanceZ, &spacing);
  if (status != ST_OK || heights->count == 0) return status;

  const double t = meanTolerance(proj);
  if (!(t >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  // A check in advance: the value is thrown away, and the scan gets the cut block itself. An
  // unusable stepover thus ends the run before the long scan starts.
  if (readFields(cut).checkStepover == 1) {
    BBox part{};
    if ((status = geomGetBox(proj->part, &part)) != ST_OK) return status;
    const double box[6] = {part.minX, part.minY, part.minZ, part.maxX, part.maxY, part.maxZ};
    double stepover = 0;
    if ((status = pathGetStepover(cut, proj->tool, box, 0, &stepover)) != ST_OK) return status;
  }
  RegionRecord region;
  if (regions && (status = region.build(TRACE_REGION_NO_SELF_CHECK, t, regions)) != ST_OK) return status;
  status = finishRegions(cut, engRet, clearanceZ, spacing, proj, step, buffer, region.nest(), heights, list);
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  if (status != ST_OK) return status;
  // A run without errors can still produce nothing; that is reported as -19 instead of success
  // with an empty list.
  if (!list->records) return STATUS_ERR(PATH_ST_NO_MOVES);
  return finishLinks(proj, engRet, clearanceZ, list);
}

int hill(const Stock *stock, Proj **slot, double step, SBuff *buffer, MillTool *realTool, const MillCutParams *cut,
         const MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  Proj *proj = *slot;
  if (!proj->tool || !proj->part) return STATUS_ERR(ST_BAD_ARGS);
  ElemArray *heights = nullptr;
  double clearanceZ = 0, spacing = 0;
  // Uses the projection object as it came in. The levels, a percentage step-down and the clearance
  // height follow that object's tool, not the real tool that may replace it further down.
  int status = levelsAndClearance(PATH_LEVELS_HILL, stock, nullptr, proj, cut, nullptr, clearance, &heights,
                                  &clearanceZ, &spacing);
  if (status != ST_OK || heights->count == 0) return status;
  const double t = meanTolerance(proj);
  if (!(t >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);

  // 1.-3. The steep areas inside the regions.
  const LevelFields f = readFields(cut);
  // std::clamp would pass a NaN through, so a limit that is not finite is replaced first. 0
  // becomes 1 and 120 becomes 89.
  const double limit = std::clamp(std::isfinite(f.steepAngle) ? f.steepAngle : 89.0, 1.0, 89.0);
  TraceList areas = nullptr;
  {
    // Lives in its own block, so the region tree is released before the projection object is
    // rebuilt.
    RegionRecord region;
    if (regions && (status = region.build(TRACE_REGION_NO_SELF_CHECK, t, regions)) != ST_OK) return status;
    // Unit vector along the pattern angle in XY: 0 degrees gives (1, 0, 0) and 90 degrees (0, 1,
    // 0).
    const Point3 reference{std::cos(f.angle * kDegree), std::sin(f.angle * kDegree), 0.0};
    status = TAOScanSlopeAreas(SLOPE_MODE_HORIZONTAL, limit * kDegree, &reference, proj, step, buffer, region.nest(),
                               &areas);
    if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  }
  // Until adopt takes them over, the areas belong to this function, so each return before that has
  // to free them.
  if (status != ST_OK) {
    traceFreeList(&areas);
    return status;
  }
  // 4. The real tool.
  if (realTool) {
    Proj *rebuilt = nullptr;
    // The new object is built while the old one still exists, since its tolerances and part are
    // read from the old one. If the build fails, the caller's slot keeps its working object.
    status = projBuild(PROJ_MODE_VERTICAL, proj->intol, proj->outol, f.allowance, realTool, proj->part, &rebuilt);
    if (status != ST_OK) {
      traceFreeList(&areas);
      return status;
    }
    // The old object is gone after this call, so both the slot and the local pointer are moved to
    // the new one; using the old local value later would read freed memory.
    projFree(slot);
    *slot = proj = rebuilt;
  }
  // 5. The levels in the steep areas, or over the whole part. The areas come inside the part's box
  // loop; the part's edge (no contact) counts as steep, so the box and the edge band make the
  // outermost region, and the steep areas inside are regions inside its island.
  RegionRecord steep;
  // Without areas the tree stays null and the levels run over the whole part. If adopt fails, the
  // areas are already its responsibility, so nothing is freed here.
  if (areas && (status = steep.adopt(areas)) != ST_OK) return status;
  // Hill finishing takes no flat levels, and no flat-area passes either: those would clear the
  // flat tops the operation is meant to leave alone.
  MillCutParams steepOnly = *cut;
  setField(&steepOnly, 360, int32_t(0));
  status = finishRegions(&steepOnly, engRet, clearanceZ, spacing, proj, step, buffer, steep.nest(), heights, list);
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  if (status != ST_OK) return status;
  if (!list->records) return STATUS_ERR(PATH_ST_NO_MOVES);
  // Takes the caller's link settings as they are, where horizontal finishing goes through
  // finishLinks and overrides both modes.
  status = pathoutputFinishLinks(nullptr, proj, engRet, clearanceZ, list);
  if (status == ST_OK) status = clsRemoveDuplicateModes(list);
  return status;
}

}  // namespace

int pathHorizontalRoughing(int reroughing, const Stock *stock, double step, Proj *proj, SBuff *buffer, Proj *first,
                           SBuff *firstBuffer, const MillCutParams *cut, MillEngRetParams *engRet,
                           const ClearancePlane *clearance, TraceList regions, const ElemArray *userLevels,
                           ClsList *list) {
  PathDriverFrame frame(kRoughStart, kRoughEnd, list);
  // Inputs that are dereferenced at once are tested here; the first-stage object, the stock and
  // the tool and part of the projection are tested in roughing. The status is stored in the frame
  // on every return, so the frame and the caller see the same result.
  if (!proj || !buffer || !firstBuffer || !cut || !engRet || !clearance || !list)
    return frame.status = STATUS_ERR(ST_BAD_ARGS);
  // Entered after the arguments have passed, so a refused call does not start the busy state.
  frame.beginBusy();
  return frame.status = roughing(reroughing, stock, step, proj, buffer, first, firstBuffer, cut, engRet, clearance,
                                 regions, userLevels, list);
}

int pathHorizontalFinishing(const Stock *stock, Proj *proj, double step, SBuff *buffer, const MillCutParams *cut,
                            const MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions,
                            ClsList *list) {
  PathDriverFrame frame(kFinishStart, kFinishEnd, list);
  if (!proj || !buffer || !cut || !engRet || !clearance || !list) return frame.status = STATUS_ERR(ST_BAD_ARGS);
  frame.beginBusy();
  return frame.status = finishing(stock, proj, step, buffer, cut, engRet, clearance, regions, list);
}

int pathHorizontalHill(const Stock *stock, Proj **projSlot, double step, SBuff *buffer, MillTool *realTool,
                       const MillCutParams *cut, const MillEngRetParams *engRet, const ClearancePlane *clearance,
                       TraceList regions, ClsList *list) {
  PathDriverFrame frame(kHillStart, kHillEnd, list);
  // The slot and the object in it are both needed: hill reads the object at once and may later
  // replace it through the slot. After a successful call the caller must fetch the pointer from
  // the slot again.
  if (!projSlot || !*projSlot || !buffer || !cut || !engRet || !clearance || !list)
    return frame.status = STATUS_ERR(ST_BAD_ARGS);
  frame.beginBusy();
  return frame.status = hill(stock, projSlot, step, buffer, realTool, cut, engRet, clearance, regions, list);
}
