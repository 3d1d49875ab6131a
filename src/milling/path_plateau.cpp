// Plateau machining and parallel finishing of the steep areas: the slope scan finds the areas
// flatter (plateau) or steeper (steep) than the block's limit, and only those are cut, with
// passes laid flat over the areas and dropped onto the part.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/bslist.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/meshshape.h"
#include "core/ring.h"
#include "core/status.h"
#include "core/TRI.h"
#include "host/host.h"
#include "machining/ClsArc.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "milling/TAOScan.h"
#include "milling/path.h"
#include "milling/path_source.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "milling/tahcutpat.h"
#include "milling/tahnest.h"
#include "trace/TracePocketing.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_region.h"
#include "trace/tracenest.h"

namespace {

// Two drivers turn a slope scan into finishing passes. The plateau one scans once, fills the areas
// with line or pocket passes, drops them onto the part and may fit arcs. The steep one puts a
// temporary floor mesh under the part, runs one or two scans, lays line passes over each result
// and removes the floor at the end. Both scan with the projection object handed in and may then
// replace it in the caller's slot with one built for the real tool, so a pointer read from the
// slot before that step must not be used after it.
constexpr double kDegree = 0.017453292519943295;

constexpr const char *kPlateauStart = "Starting Contour Finish Flat ***********************************";
constexpr const char *kPlateauEnd = "Ending Contour Finish Flat   ***********************************";
constexpr const char *kSteepStart = "Starting Contour Hill ***********************************";
constexpr const char *kSteepEnd = "Ending Contour Hill   ***********************************";

// The bytes are copied out, so the offset needs no matching alignment. Nothing checks that T and
// the offset fit the block: a wrong pair silently yields a wrong number.
template <typename T>
T field(const MillCutParams *block, size_t offset) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const unsigned char *>(block) + offset, sizeof(T));
  return value;
}

// A tapered tool counts with its top radius, and the allowance comes off in both cases: radius 5
// with an allowance of 0.5 gives 4.5.
double effectiveRadius(const MillTool *tool) {
  return (tool->taperAngle > 0 ? tool->topRadius : tool->radius) - tool->offsetAllowance;
}

int pollAbort() { return PollUserAbort() ? STATUS_ERR(ST_ABORTED) : ST_OK; }

// A pass record owning loops and their nest tree.
struct LoopRecord {
  BsList ring = nullptr;
  PassRecord *record = nullptr;
  ~LoopRecord() { taftraceFreePassList(&ring); }
  // Takes ownership of loops whatever the result, so a caller must not free them after the call.
  // An empty list is accepted and leaves the nest null, which the drivers take as nothing to cut.
  int adopt(TraceList loops) {
    record = bslistNewRecord<PassRecord>();
    if (!record) {
      traceFreeList(&loops);
      return STATUS_ERR(ST_NO_MEMORY);
    }
    record->loops = loops;
    // Set before the linking, so that the destructor also frees the record when a step below
    // fails.
    ring = record;
    int status = loops ? tahnestLinkLoops(record) : ST_OK;
    if (status == ST_OK && record->nest) status = tracenestBuild(&record->nest);
    return status;
  }
  // Builds a new list and leaves the caller's regions with the caller. Orientation comes last
  // because it needs the finished nest tree.
  int prepare(int flags, double t, TraceList regions) {
    TraceList prepared = nullptr;
    int status = traceListPrepareRegions(flags, &t, regions, &prepared);
    if (status == ST_OK) status = traceListLinearize(t, &prepared);
    if (status != ST_OK) {
      traceFreeList(&prepared);
      return status;
    }
    if ((status = adopt(prepared)) != ST_OK) return status;
    return record->nest ? tracenestOrient(record->nest) : ST_OK;
  }
  BsList nest() const { return record ? record->nest : nullptr; }
};

// Every pass of the tree dropped onto the part and written.
int projectTree(Proj *proj, double clearanceZ, BsList nest, ClsList *list) {
  Ring *ring = nullptr;
  TraceProjector *projector = nullptr;
  // The steps chain on status and share one exit, so the projector and the point ring are given
  // back after a failure as well.
  int status = pathGetPointRing(&ring);
  if (status == ST_OK) status = projCreateTraceProjector(proj, nullptr, nullptr, ring, pathAppendProjPoint, &projector);
  ProjPoint last{};
  int gapState = 1;
  if (status == ST_OK) status = pathProjectPassTree(nest, projector, clearanceZ, &last, &gapState, nullptr, list);
  projFreeTraceProjector(&projector);
  pathFreePointRing();
  return status;
}

// Tolerances and part come from the old object, which is freed only once the build has worked. A
// failure therefore leaves the slot usable, while a success makes earlier copies of its pointer
// dangle.
int rebuildFor(MillTool *realTool, double allowance, Proj **slot) {
  Proj *rebuilt = nullptr;
  int status =
      projBuild(PROJ_MODE_VERTICAL, (*slot)->intol, (*slot)->outol, allowance, realTool, (*slot)->part, &rebuilt);
  if (status != ST_OK) return status;
  projFree(slot);
  *slot = rebuilt;
  return ST_OK;
}

int finishLinks(const Stock *stock, Proj *proj, const MillEngRetParams *engRet, double clearanceZ, ClsList *list) {
  int status = pathoutputFinishLinks(stock, proj, engRet, clearanceZ, list);
  if (status == ST_OK) status = clsRemoveDuplicateModes(list);
  return status;
}

// Scan and stepover use the tool already in the slot; realTool, when given, enters only for the
// drop. Without regions the scan gets a null nest.
int plateau(const Stock *stock, double step, SBuff *buffer, MillTool *realTool, const MillCutParams *cut,
            const MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions, Proj **slot,
            ClsList *list) {
  Proj *proj = *slot;
  if (!proj->tool || !proj->part) return STATUS_ERR(ST_BAD_ARGS);
  // The negated comparisons make NaN count as too small. One usable tolerance is enough: 0 and
  // 0.02 pass and give t = 0.01, while 0 and 0 are refused.
  if (!(proj->intol >= 1e-6) && !(proj->outol >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  const double t = (proj->intol + proj->outol) / 2;
  const double R = effectiveRadius(proj->tool);
  double clearanceZ = 0;
  int status = pathGetClearancePlane(stock, proj->part, R, nullptr, clearance, &clearanceZ);
  BBox partBox{};
  if (status == ST_OK) status = geomGetBox(proj->part, &partBox);
  const double box6[6] = {partBox.minX, partBox.minY, partBox.minZ, partBox.maxX, partBox.maxY, partBox.maxZ};
  double stepover = 0;
  if (status == ST_OK) status = pathGetStepover(cut, proj->tool, box6, 0, &stepover);
  if (status != ST_OK) return status;

  const double angle = field<double>(cut, 104);
  // The finite test comes first because clamp cannot repair a NaN. A limit of 0 becomes 1, 95
  // becomes 89, and a non-finite one becomes 89.
  const double limit = std::clamp(std::isfinite(field<double>(cut, 176)) ? field<double>(cut, 176) : 89.0, 1.0, 89.0);
  const int pattern = field<int32_t>(cut, 280);
  const int flagA = field<int32_t>(cut, 56);
  const int side = field<int32_t>(cut, 60);
  const int boundaryPasses = field<int32_t>(cut, 364);
  const int cutMethod = field<int32_t>(cut, 32);
  const int arcPlanes = field<int32_t>(cut, 416);
  const double arcTolerance = field<double>(cut, 424);

  // 2.-4. The flat areas inside the regions.
  LoopRecord prepared;
  if (regions && (status = prepared.prepare(2, t, regions)) != ST_OK) return status;
  const Point3 reference{std::cos(angle * kDegree), std::sin(angle * kDegree), 0.0};
  TraceList areas = nullptr;
  status = TAOScanSlopeAreas(SLOPE_MODE_PLATEAU, limit * kDegree, &reference, proj, step, buffer, prepared.nest(),
                             &areas);
  if (status == ST_OK) status = pollAbort();
  if (status != ST_OK) {
    // No record owns the areas yet, so they have to be freed here.
    traceFreeList(&areas);
    return status;
  }
  LoopRecord flat;
  if ((status = flat.adopt(areas)) != ST_OK) return status;
  if ((status = pollAbort()) != ST_OK) return status;
  // 5. Passes in the areas.
  bool made = false;
  // Pattern 0 fills the areas with lines, 1 with pocket passes. Another pattern, or no areas,
  // leaves made false: the drop is skipped and the run still goes on to the links.
  if (flat.nest() && pattern == 0) {
    status = tahcutpatCutPattern(flagA, side, 0, 0, boundaryPasses, 0, angle * kDegree, stepover, 0.0, 0, 0,
                                 flat.nest());
    made = true;
  } else if (flat.nest() && pattern == 1) {
    const double simplify = 0.05 * t;
    status = tahcutpatPocketPassesTree(0, 0, 0.0, boundaryPasses, cutMethod, stepover, t / 2, &simplify, nullptr,
                                       flat.nest());
    // The regions are ordered before they are linked, because a link depends on which region
    // follows which.
    if (status == ST_OK) status = TracePocketingOrderRegions(0, flat.nest());
    if (status == ST_OK) status = TracePocketingLinkRegions(1, stepover, 0, flat.nest());
    made = true;
  }
  if (status != ST_OK) return status;
  // 6.-7. Dropped with the real tool.
  if (realTool && (status = rebuildFor(realTool, field<double>(cut, 24), slot)) != ST_OK) return status;
  // The rebuild may have freed the object proj pointed at, so it is read again from the slot.
  proj = *slot;
  if (made && (status = projectTree(proj, clearanceZ, flat.nest(), list)) != ST_OK) return status;
  if ((status = pollAbort()) != ST_OK) return status;
  // 8. Arc fitting.
  if (arcPlanes != 0 && list->records) {
    if ((status = ClsArcFitList(arcPlanes, arcTolerance, list)) != ST_OK) return status;
    if ((status = pollAbort()) != ST_OK) return status;
  }
  return finishLinks(stock, proj, engRet, clearanceZ, list);
}

// The floor under the part that the steep scans see while they run: added to the part, and
// removed again on every path.
struct Floor {
  GeomSet *part = nullptr;
  Mesh *mesh = nullptr;
  int add(Proj *p, double margin) {
    // Kept separately from the projection object, which may be replaced before remove runs.
    // rebuildFor hands the same part on, so this pointer stays right.
    part = p->part;
    BBox box{};
    int status = geomGetBox(p->part, &box);
    // Widens the floor in X and Y only: step 0.5 and R 5 give a margin of 6 and so (6, 6, 0).
    const Point3 grow{margin, margin, 0.0};
    if (status == ST_OK) status = meshCreateFloor(&box, &grow, &mesh);
    // A mesh the part did not accept is freed at once. If only the refresh fails, the mesh stays
    // in the part and remove has to take it out.
    if (status == ST_OK && (status = geomAddMesh(mesh, p->part)) != ST_OK) meshFree(&mesh);
    if (status == ST_OK) status = projRefresh(p);
    return status;
  }
  // The projection object may have been rebuilt meanwhile: the one given is brought up to date.
  int remove(Proj *current) {
    if (!mesh) return ST_OK;
    const int count = ringCount(part->meshes);
    // Each try walks from the head of the ring, so with 3 meshes the first try takes two steps.
    // The floor is matched by pointer, not by content, which leaves the part's own meshes alone.
    for (int i = count - 1; i >= 0; --i) {
      auto *node = static_cast<RingNode *>(part->meshes->used);
      for (int k = 0; k < i; ++k) node = node->next;
      if (*static_cast<Mesh **>(node->data) != mesh) continue;
      ringReleaseNode(node, part->meshes);
      break;
    }
    // Freed only after its node has left the ring, so the part never points at freed memory. Box
    // and stamp are renewed before the refresh, which must see the part without the floor.
    meshFree(&mesh);
    geomUpdateBox(part);
    part->stamp = TRINextStamp();
    return current ? projRefresh(current) : ST_OK;
  }
};

// The caller owns the floor, so the early returns here need no clean-up for it.
int steep(const Stock *stock, double step, SBuff *buffer, MillTool *realTool, const MillCutParams *cut,
          const MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions, Proj **slot,
          ClsList *list, Floor *floor) {
  Proj *proj = *slot;
  if (!proj->tool || !proj->part) return STATUS_ERR(ST_BAD_ARGS);
  if (!(proj->intol >= 1e-6) && !(proj->outol >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  const double t = (proj->intol + proj->outol) / 2;
  const double R = effectiveRadius(proj->tool);
  double clearanceZ = 0;
  // Clearance plane, box and stepover are all taken before the floor goes in, so its wider extent
  // cannot change them.
  int status = pathGetClearancePlane(stock, proj->part, R, nullptr, clearance, &clearanceZ);
  BBox partBox{};
  if (status == ST_OK) status = geomGetBox(proj->part, &partBox);
  const double box6[6] = {partBox.minX, partBox.minY, partBox.minZ, partBox.maxX, partBox.maxY, partBox.maxZ};
  double stepover = 0;
  if (status == ST_OK) status = pathGetStepover(cut, proj->tool, box6, 0, &stepover);
  if (status != ST_OK) return status;
  // The step sets the floor margin as well as the scan. The negated test also turns NaN away.
  if (!(step > 1e-14)) return STATUS_ERR(ST_BAD_ARGS);

  const double angle = field<double>(cut, 104);
  const double limit = std::clamp(std::isfinite(field<double>(cut, 184)) ? field<double>(cut, 184) : 89.0, 1.0, 89.0);
  const int directions = field<int32_t>(cut, 192);
  const int cutMethod = field<int32_t>(cut, 32);
  const int side = field<int32_t>(cut, 60);

  // 2. The floor.
  if ((status = floor->add(proj, 2 * step + R)) != ST_OK) return status;
  // 3. The scans.
  std::vector<int> kinds;
  // 0 and 1 ask for a single scan; any other value runs both, along before across.
  if (directions == 0) kinds = {SLOPE_MODE_STEEP_ALONG};
  else if (directions == 1) kinds = {SLOPE_MODE_STEEP_ACROSS};
  else kinds = {SLOPE_MODE_STEEP_ALONG, SLOPE_MODE_STEEP_ACROSS};
  LoopRecord prepared;
  if (regions && (status = prepared.prepare(0, t, regions)) != ST_OK) return status;
  const Point3 reference{std::cos(angle * kDegree), std::sin(angle * kDegree), 0.0};
  // Sized once and never grown: a copied LoopRecord would share its ring, and both destructors
  // would free it.
  std::vector<LoopRecord> results(kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    TraceList areas = nullptr;
    status = TAOScanSlopeAreas(kinds[i], limit * kDegree, &reference, proj, step, buffer, prepared.nest(), &areas);
    if (status == ST_OK) status = pollAbort();
    // adopt takes the areas over even when it fails, so only the branch that does not call it
    // frees them.
    if (status == ST_OK) status = results[i].adopt(areas);
    else traceFreeList(&areas);
    if (status != ST_OK) return status;
  }
  // 4. The real tool, with the floor in the part.
  if (realTool && (status = rebuildFor(realTool, field<double>(cut, 24), slot)) != ST_OK) return status;
  proj = *slot;
  // 5. Line passes over each result's areas: across the pattern angle first, then along it.
  for (size_t i = 0; i < results.size(); ++i) {
    BsList nest = results[i].nest();
    if (!nest) continue;
    // The position in results picks the angle: with a pattern angle of 30, the first result is cut
    // at 120 degrees and a second one at 30.
    const double passAngle = i == 0 ? angle + 90.0 : angle;
    status = tahcutpatCutPattern(cutMethod == 2 ? 0 : 1, side, 0, 0, 0, cutMethod, passAngle * kDegree, stepover, 0.0,
                                 0, 0, nest);
    if (status == ST_OK) status = pollAbort();
    ProjPoint last{};
    int gapState = 1;
    if (status == ST_OK) status = pathProjectNestPasses(0, 0.0, proj, clearanceZ, clearance, nest, &last, &gapState, list);
    if (status != ST_OK) return status;
  }
  if ((status = pollAbort()) != ST_OK) return status;
  // 6. Links; the caller takes the floor away.
  return finishLinks(stock, proj, engRet, clearanceZ, list);
}

}  // namespace

// Null pointers are refused before the busy state begins. realTool and regions are optional and
// therefore not tested.
int pathPlateauMachining(const Stock *stock, double step, SBuff *buffer, MillTool *realTool, const MillCutParams *cut,
                         const MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions,
                         Proj **slot, ClsList *list) {
  PathDriverFrame frame(kPlateauStart, kPlateauEnd, list);
  if (!buffer || !cut || !engRet || !clearance || !slot || !*slot || !list)
    return frame.status = STATUS_ERR(ST_BAD_ARGS);
  frame.beginBusy();
  return frame.status = plateau(stock, step, buffer, realTool, cut, engRet, clearance, regions, slot, list);
}

int pathParallelSteep(const Stock *stock, double step, SBuff *buffer, MillTool *realTool, const MillCutParams *cut,
                      const MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions, Proj **slot,
                      ClsList *list) {
  PathDriverFrame frame(kSteepStart, kSteepEnd, list);
  if (!buffer || !cut || !engRet || !clearance || !slot || !*slot || !list)
    return frame.status = STATUS_ERR(ST_BAD_ARGS);
  frame.beginBusy();
  // Lives outside steep so that it can still be removed after any return from there. The removal
  // reads *slot afresh, since steep may have replaced the object.
  Floor floor;
  frame.status = steep(stock, step, buffer, realTool, cut, engRet, clearance, regions, slot, list, &floor);
  // The floor leaves the part on every path (also after an abort).
  const int removed = floor.remove(*slot);
  // The first error wins: a failed removal is reported only when the cutting itself went well.
  if (frame.status == ST_OK) frame.status = removed;
  return frame.status;
}
