// Pencil tracing and valley remachining: the creases of the part found by the contact scan are
// cut along (pencil) or across (valley, from the creases a larger reference tool leaves).

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/bslist.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/TAFScan.h"
#include "milling/TPOS.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "milling/tahnest.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

constexpr double kTiny = 1e-14;

constexpr const char *kPencilStart = "Starting Pencil Trace ***********************************";
constexpr const char *kPencilEnd = "Ending Pencil Trace   ***********************************";
constexpr const char *kValleyStart = "Starting Valley Remachine ***********************************";
constexpr const char *kValleyEnd = "Ending Valley Remachine   ***********************************";

template <typename T, typename Block>
T field(const Block *block, size_t offset) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const unsigned char *>(block) + offset, sizeof(T));
  return value;
}

double largestRadius(const MillTool *tool) { return tool->taperAngle > 0 ? tool->topRadius : tool->radius; }
double effectiveRadius(const MillTool *tool) { return largestRadius(tool) - tool->offsetAllowance; }
double meanTolerance(const Proj *proj) { return (proj->intol + proj->outol) / 2; }

int pollAbort() { return PollUserAbort() ? STATUS_ERR(ST_ABORTED) : ST_OK; }

// The tolerance rule of the drivers: -33 unless one of the two tolerances is at least 1e-6.
int checkTolerance(const Proj *proj) {
  return proj->intol >= 1e-6 || proj->outol >= 1e-6 ? ST_OK : STATUS_ERR(ST_BAD_TOLERANCE);
}

// The prepared regions in a pass record with their nest tree.
struct Regions {
  BsList ring = nullptr;
  PassRecord *record = nullptr;
  ~Regions() { taftraceFreePassList(&ring); }
  int build(double t, TraceList regions) {
    TraceList prepared = nullptr;
    int status = traceListPrepareRegions(2, &t, regions, &prepared);
    if (status == ST_OK) status = traceListLinearize(t, &prepared);
    record = bslistNewRecord<PassRecord>();
    if (status == ST_OK && !record) status = STATUS_ERR(ST_NO_MEMORY);
    if (status != ST_OK) {
      traceFreeList(&prepared);
      return status;
    }
    record->loops = prepared;
    ring = record;
    status = tahnestLinkLoops(record);
    if (status == ST_OK && record->nest) status = tracenestBuild(&record->nest);
    return status;
  }
};

// The contact scan over every region, or once over the whole part.
int scanCreases(Proj *proj, double t, double angle, int direction, double step, SBuff *buffer, TraceList regions,
                TraceList *contours) {
  if (!regions) return TAFScanPencilTraces(proj, t, angle, direction, step, buffer, nullptr, contours);
  Regions prepared;
  int status = prepared.build(t, regions);
  if (status != ST_OK) return status;
  return tahnestForEachRegion(prepared.record->nest, [&](TraceNest *node) {
    return TAFScanPencilTraces(proj, t, angle, direction, step, buffer, node, contours);
  });
}

// Appends the list's traces to *out.
void moveAll(TraceList *from, TraceList *out) {
  if (*from) bslistAppendList(*from, out);
  *from = nullptr;
}

int pencil(const Stock *stock, double step, SBuff *buffer, Proj *proj, TraceList regions, const MillCutParams *cut,
           const MillEngRetParams *engRet, const ClearancePlane *clearance, ClsList *list) {
  if (!proj->tool || !proj->part) return STATUS_ERR(ST_BAD_ARGS);
  int status = checkTolerance(proj);
  if (status != ST_OK) return status;
  const double t = meanTolerance(proj);
  double clearanceZ = 0;
  if ((status = pathGetClearancePlane(stock, proj->part, effectiveRadius(proj->tool), nullptr, clearance,
                                      &clearanceZ)) != ST_OK)
    return status;
  const int cutMethod = field<int32_t>(cut, 32);
  const double contourLimit = field<double>(cut, 104);
  const double slope = field<double>(cut, 184);
  const int climb = field<int32_t>(cut, 192);
  const double reference = field<double>(cut, 208);
  const int multiple = field<int32_t>(cut, 224);
  const double minShallow = field<double>(cut, 232), minSteep = field<double>(cut, 240);
  const int selection = field<int32_t>(cut, 248);

  TraceList contours = nullptr, steep = nullptr, shallow = nullptr, leftover = nullptr;
  status = scanCreases(proj, t, reference, cutMethod, step, buffer, regions, &contours);
  if (status == ST_OK) status = pollAbort();
  if (status == ST_OK && contours) status = traceListSimplify(0.1 * t, nullptr, nullptr, &contours);
  if (status == ST_OK && contours && contourLimit > 0.0 && contourLimit < 90.0)
    status = taftraceDropSteep(contourLimit, &contours);
  TraceList passes = nullptr;
  if (status == ST_OK && multiple) {
    status = taftracePencilPasses(t, slope, minSteep, minShallow, &contours, &steep, &shallow, &leftover);
    if (status == ST_OK) status = taftraceOrientPasses(0, 0, climb, cutMethod, steep, shallow, leftover);
    if (status == ST_OK) {
      if (selection == 2) {
        moveAll(&steep, &passes);
      } else if (selection == 1) {
        moveAll(&shallow, &passes);
      } else {
        moveAll(&steep, &passes);
        moveAll(&shallow, &passes);
        moveAll(&leftover, &passes);
      }
    }
  } else if (status == ST_OK && contours) {
    status = TAFScanOrientTraces(contours);
    if (status == ST_OK && cutMethod == 1) status = traceListReverse(contours);
    moveAll(&contours, &passes);
  }
  // Written as projected: where a joined pass steps over a jump of the tip path, its straight
  // segment would run through the part.
  ProjPoint last{};
  int gapState = 1;
  if (status == ST_OK && passes) status = pathProjectTraceList(proj, clearanceZ, clearance, passes, &last, &gapState, list);
  traceFreeList(&contours);
  traceFreeList(&steep);
  traceFreeList(&shallow);
  traceFreeList(&leftover);
  traceFreeList(&passes);
  if (status == ST_OK) status = pollAbort();
  if (status == ST_OK) status = pathoutputFinishLinks(stock, proj, engRet, clearanceZ, list);
  if (status == ST_OK) status = clsRemoveDuplicateModes(list);
  return status;
}

struct ToolFree {
  void operator()(MillTool *t) const { MTOOLFree(&t); }
};

int valley(const Stock *stock, double step, SBuff *buffer, MillTool *tool, TraceList regions,
           const MillCutParams *cut, const MillEngRetParams *engRet, const ClearancePlane *clearance, Proj **slot,
           ClsList *list) {
  Proj *proj = *slot;
  if (!proj->tool || !proj->part) return STATUS_ERR(ST_BAD_ARGS);
  int status = checkTolerance(proj);
  if (status != ST_OK) return status;
  const double t = meanTolerance(proj);
  double clearanceZ = 0;
  if ((status = pathGetClearancePlane(stock, proj->part, effectiveRadius(proj->tool), nullptr, clearance,
                                      &clearanceZ)) != ST_OK)
    return status;
  // 1. The spacing: a step that never advances is refused.
  const int mode = field<int32_t>(cut, 64);
  double spacing = 0.0;
  if (mode == 1) {
    spacing = field<double>(cut, 72);
  } else if (mode == 2) {
    spacing = field<double>(cut, 80) * 2.0 * effectiveRadius(tool) * 0.01;
  } else {
    return STATUS_ERR(ST_BAD_ARGS);
  }
  if (!(spacing > kTiny) || !(step > kTiny)) return STATUS_ERR(ST_BAD_ARGS);
  const int cutMethod = field<int32_t>(cut, 32);
  const double reference = field<double>(cut, 208);
  const int flagA = field<int32_t>(cut, 56);

  // 2.-3. The creases of the reference tool, each contact path kept on one wall.
  TraceList contours = nullptr;
  status = scanCreases(proj, t, reference, cutMethod, step, buffer, regions, &contours);
  if (status == ST_OK) status = pollAbort();
  if (status == ST_OK && contours) status = TAFScanUntangleContacts(contours);
  if (status == ST_OK && contours) status = traceListSimplify(0.0001, nullptr, nullptr, &contours);
  // 4. The reference tool kept; the projection object rebuilt for the operation's tool.
  std::unique_ptr<MillTool, ToolFree> referenceTool;
  if (status == ST_OK) {
    MillTool *copy = static_cast<MillTool *>(std::calloc(1, sizeof(MillTool)));
    if (!copy) status = STATUS_ERR(ST_NO_MEMORY);
    if (status == ST_OK) {
      referenceTool.reset(copy);
      status = MTOOLCopy(proj->tool, copy);
    }
  }
  if (status == ST_OK) {
    Proj *rebuilt = nullptr;
    status = projBuild(PROJ_MODE_VERTICAL, proj->intol, proj->outol, field<double>(cut, 24), tool, proj->part, &rebuilt);
    if (status == ST_OK) {
      projFree(slot);
      *slot = proj = rebuilt;
    }
  }
  // 5.-6. The passes across the valleys.
  BsList groups = nullptr;
  ElemArray *samples = nullptr;
  if (status == ST_OK) status = pathGetWorkArray(0, &samples);
  if (status == ST_OK && contours)
    status = taftraceValleyPasses(referenceTool.get(), flagA ? 0 : 1, step, 0, 0, contours, proj, samples, spacing,
                                  &groups);
  traceFreeList(&contours);
  if (status == ST_OK) status = pollAbort();
  // Written as projected, so that no straight step between two pass points (the links above
  // all) runs through the part.
  if (status == ST_OK && groups) status = pathProjectOffsetList(proj, clearanceZ, groups, list);
  traceFreeNestList(&groups);
  if (status == ST_OK) status = pathoutputFinishLinks(stock, proj, engRet, clearanceZ, list);
  if (status == ST_OK) status = clsRemoveDuplicateModes(list);
  return status;
}

}  // namespace

int pathPencilTracing(const Stock *stock, double step, SBuff *buffer, Proj *proj, TraceList regions,
                      const MillCutParams *cut, const MillEngRetParams *engRet, const ClearancePlane *clearance,
                      ClsList *list) {
  PathDriverFrame frame(kPencilStart, kPencilEnd, list);
  if (!buffer || !proj || !cut || !engRet || !clearance || !list) return frame.status = STATUS_ERR(ST_BAD_ARGS);
  frame.beginBusy();
  return frame.status = pencil(stock, step, buffer, proj, regions, cut, engRet, clearance, list);
}

int pathValleyRemachining(const Stock *stock, double step, SBuff *buffer, MillTool *tool, TraceList regions,
                          const MillCutParams *cut, const MillEngRetParams *engRet, const ClearancePlane *clearance,
                          Proj **slot, ClsList *list) {
  PathDriverFrame frame(kValleyStart, kValleyEnd, list);
  if (!buffer || !tool || !cut || !engRet || !clearance || !slot || !*slot || !list)
    return frame.status = STATUS_ERR(ST_BAD_ARGS);
  frame.beginBusy();
  return frame.status = valley(stock, step, buffer, tool, regions, cut, engRet, clearance, slot, list);
}
