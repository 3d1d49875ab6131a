// 3-axis pocketing: line, offset or 3D pocket passes inside the regions, on the part.

#include <cstdlib>
#include <cstring>

#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "milling/TA3d.h"
#include "milling/path.h"
#include "milling/path_source.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "milling/tah.h"
#include "milling/tahcutpat.h"
#include "milling/tahnest.h"
#include "trace/TRACERound.h"
#include "trace/TracePocketing.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/tracenest.h"

namespace {

// Fills regions with passes and drops them onto the part. The regions are nested in the pass
// record and then replaced there by their tool-offset loops, so the patterns work on loops that
// already allow for the tool. The pattern number picks lines, offset pocket passes or 3D pocket
// passes, which all go through the same projection into the list. Links, lead-in and lead-out come
// after the passes, and duplicate modes are removed last.
const char kStartLine[] = "Starting 3Ax Pocket Machine        ***********************************";
const char kEndLine[] = "Ending 3Ax Pocket Machine      ***********************************";
constexpr double kDegree = 0.017453292519943295;

template <typename T>
T cutField(const MillCutParams *p, size_t offset) {
  T v{};
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(p) + offset, sizeof v);
  return v;
}

double effectiveRadius(const MillTool *tool) {
  return tool->taperAngle > 0.0 && tool->topRadius > 0.0 ? tool->topRadius : tool->radius;
}

// Every pass of the tree dropped onto the part and written.
int projectTree(Proj *proj, double clearanceZ, BsList nest, ClsList *list) {
  Ring *ring = nullptr;
  TraceProjector *projector = nullptr;
  // Later steps run only while status is good, but the two release calls run in either case.
  int status = pathGetPointRing(&ring);
  if (status == ST_OK) status = projCreateTraceProjector(proj, nullptr, nullptr, ring, pathAppendProjPoint, &projector);
  ProjPoint last{};
  int gapState = 1;
  if (status == ST_OK) status = pathProjectPassTree(nest, projector, clearanceZ, &last, &gapState, nullptr, list);
  projFreeTraceProjector(&projector);
  pathFreePointRing();
  return status;
}

int pocket(const Stock *stock, Proj *proj, double scanStep, const MillCutParams *cut, MillEngRetParams *engRet,
           const ClearancePlane *clearance, TraceList regions, ClsList *list, PassRecord *record) {
  if (!proj->tool || !proj->part) return STATUS_ERR(ST_BAD_ARGS);
  PathCutFields f{};
  pathReadCutFields(cut, &f);
  // Refuses the block only if both tolerances are too small or NaN: 0 and 0.04 pass and give t =
  // 0.02.
  if (!(f.intol >= 1e-6) && !(f.outol >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  const double t = (f.intol + f.outol) / 2;
  const int pattern = cutField<int32_t>(cut, 280);
  const int boundaryPass = cutField<int32_t>(cut, 364);
  const int rounding = cutField<int32_t>(cut, 380);
  const MillTool *tool = proj->tool;
  const double R = effectiveRadius(tool);

  // The regions are prepared more finely than the passes are made: t = 0.02 gives 0.005 here
  // against t / 2 = 0.01 below.
  const double prepareTolerance = t / 4;
  TraceList prepared = nullptr;
  int status = traceListPrepareRegions(0, &prepareTolerance, regions, &prepared);
  double clearanceZ = 0.0;
  if (status == ST_OK) status = pathGetClearancePlane(stock, proj->part, R, nullptr, clearance, &clearanceZ);
  double stepover = 0.0;
  if (status == ST_OK) status = pathGetStepover(cut, tool, nullptr, 0, &stepover);
  if (status == ST_OK) status = pathoutputInitWorkArrays();
  BBox box{};
  if (status == ST_OK) status = traceListGetBBox(prepared, &box);
  if (status != ST_OK) {
    traceFreeList(&prepared);
    return status;
  }

  // The regions at and above the lowest height, then their tool-offset loops.
  status = tahNestRegionsAbove(box.minZ - R, &prepared, record);
  TraceList offsets = nullptr;
  double used = 0.0;
  // The offsets are computed from the region nest, so this has to run before that nest is freed.
  if (status == ST_OK)
    status = tahcutpatOffsetPassesTree(0, record->z, t / 2, stepover, 0.05 * t, f.allowance, nullptr, tool,
                                       record->nest, &used, &offsets);
  // The record swaps its regions for the offset loops whatever the status, so the loops have an
  // owner after a failure too. The old nest must be gone before the new one is linked.
  traceFreeNestTree(&record->nest);
  traceFreeList(&record->loops);
  record->loops = offsets;
  // Without offset loops there is nothing to link. The record then holds no loops, and the run
  // goes on with what the build makes of that.
  if (status == ST_OK && offsets) status = tahnestLinkLoops(record);
  if (status == ST_OK) status = tracenestBuild(&record->nest);
  if (status != ST_OK) return status;

  const double simplify = 0.05 * t;
  const double radius = cutField<double>(cut, 384);
  switch (pattern) {
    case 0:
      status = tahcutpatCutPattern(0, f.patternSide, 0, 0, boundaryPass, f.cutMethod, f.angle * kDegree, stepover,
                                   0.0, 0, 0, record->nest);
      if (status == ST_OK) status = projectTree(proj, clearanceZ, record->nest, list);
      break;
    case 1:
    case 3:
      // Only the making of the passes differs between 1 and 3; ordering, linking, rounding and the
      // drop are shared.
      if (pattern == 1)
        status = tahcutpatPocketPassesTree(0, 0, 0.0, 0, f.cutMethod, stepover, t / 2, &simplify, nullptr,
                                           record->nest);
      else
        status = TA3dPocketNodes(proj, scanStep, f.cutMethod, stepover, t / 2, record->nest);
      // Ordered first, since linking depends on which region follows which.
      if (status == ST_OK) status = TracePocketingOrderRegions(0, record->nest);
      if (status == ST_OK) status = TracePocketingLinkRegions(1, stepover, 0, record->nest);
      // Runs over the top level of the nest and stops working after the first failure. Without a
      // positive radius the stepover is used: radius 0 and stepover 3 round with 3.
      if (status == ST_OK && rounding)
        for (TraceNest *node : bslistRecords<TraceNest>(record->nest))
          if (status == ST_OK) status = TRACERoundRegion(0, radius > 0 ? radius : stepover, node);
      // Leaves the switch only; the status tests below then skip the remaining steps.
      if (status != ST_OK) break;
      // The 3D loops too are dropped again: their straight segments between tool tips would
      // cut into the part where it bulges between them.
      status = projectTree(proj, clearanceZ, record->nest, list);
      break;
    default:
      // No passes for another pattern.
      break;
  }
  // The user's abort is looked at once, after the passes and before links are added.
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  // A local copy, because the lead-in and lead-out calls take the value by address.
  const int side = f.cutMethod;
  if (status == ST_OK) status = pathoutputProcessLinks(t, nullptr, engRet, clearanceZ, list);
  if (status == ST_OK) status = pathoutputAddLeadIn(t, nullptr, &side, engRet, clearanceZ, list);
  if (status == ST_OK) status = pathoutputAddLeadOut(t, nullptr, &side, engRet, clearanceZ, list);
  if (status == ST_OK) status = clsRemoveDuplicateModes(list);
  return status;
}

}  // namespace

int path3AxisPocketing(const Stock *stock, Proj *proj, double scanStep, const MillCutParams *cut,
                       MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  // pocket reads through proj without testing it, so it depends on the driver holding the lambda
  // back when this is false.
  const bool present = proj && cut && engRet && clearance && regions;
  return pathoutputRunPassDriver(kStartLine, kEndLine, present, list, [&](PassRecord *record) {
    return pocket(stock, proj, scanStep, cut, engRet, clearance, regions, list, record);
  });
}
