// Engraving: along the curves level by level, or into the areas they enclose to the depth where
// the tool's width fills them.

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "import/NlibInterface.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "milling/Path2.h"
#include "milling/TAHScan.h"
#include "milling/path.h"
#include "milling/pathentryexit.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "milling/tah.h"
#include "milling/tahnest.h"
#include "trace/TraceUncut_engrave.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"
#include "trace/tracenest.h"
#include "trace/voronoi/VRONIInterface.h"

namespace {

const char kStartLine[] = "Starting Engrave Machine        ***********************************";
const char kEndLine[] = "Ending Engrave Machine      ***********************************";

// The milling tool of a tool reference: a drilling tool becomes a flat tool of its radius.
bool engraveTool(const ToolRef *ref, MillTool *out) {
  // A reference of a kind other than mill or drill returns false and leaves *out untouched.
  // Path2Engraving and Path2BuildEngraveModel both turn that into ST_BAD_ARGS.
  if (!ref || !ref->tool) return false;
  if (ref->kind == TOOL_KIND_MILL) {
    *out = *static_cast<const MillTool *>(ref->tool);
    return true;
  }
  if (ref->kind == TOOL_KIND_DRILL) {
    const auto *drill = static_cast<const DrillTool *>(ref->tool);
    // Value-initialised, so taper angle and corner radius stay 0 for a drill. reachOf then returns
    // the plain radius, and engraveAreas makes no trace projector for it.
    MillTool t{};
    t.kind = MTOOL_FLAT;
    t.radius = drill->radius;
    t.fluteLength = drill->fluteLength;
    t.length = drill->length;
    *out = t;
    return true;
  }
  return false;
}

// Half the tool's greatest width. A tapered tool counts with its top radius: radius 0.1 and top
// radius 3 give 3, while without a taper the same tool gives 0.1.
double reachOf(const MillTool &tool) { return tool.taperAngle > 0.0 ? tool.topRadius : tool.radius; }

// Every trace of the list, in order.
std::vector<Trace *> tracesIn(TraceList list) {
  // The vector borrows the pointers and the list keeps its traces, so the result must not be used
  // after the list is freed. A null trace, as left in a node that gave its trace up, is skipped.
  std::vector<Trace *> out;
  for (TraceListNode *node : bslistRecords<TraceListNode>(list))
    if (node->trace) out.push_back(node->trace);
  return out;
}

// Every trace of the pass groups of the root node.
std::vector<TraceList> groupLists(BsList root) {
  // Reads the groups of the first root node only and returns their lists, not single traces. The
  // lists still belong to the groups; a null root gives an empty result, so nothing is cut.
  std::vector<TraceList> out;
  auto *node = static_cast<TraceNest *>(root);
  if (!node) return out;
  for (TraceGroup *group : bslistRecords<TraceGroup>(node->groups)) out.push_back(group->traces);
  return out;
}

// Gives -DBL_MAX for a list without a measurable trace. groupLevels tests for exactly that value,
// so the two must change together.
double highestZ(TraceList list) {
  double top = -DBL_MAX;
  for (Trace *t : tracesIn(list)) {
    BBox box{};
    if (traceGetBBox(t, &box) == ST_OK && box.maxZ > top) top = box.maxZ;
  }
  return top;
}

// The group's top height and its depth levels.
int groupLevels(const Path2CutFields &f, TraceList curves, double *top, BsList *levels) {
  *top = f.useTopZ ? f.topZ : highestZ(curves);
  // Without a fixed top height and without a box to take one from there is no height to start the
  // levels at.
  if (*top == -DBL_MAX) return STATUS_ERR(ST_BAD_ARGS);
  return tahDepthLevels(1e-5, *top, f.roughDepth, f.roughDepthPerCut, f.finishDepth, f.finishDepthPerCut, nullptr,
                        levels);
}

// Cut control 0: every curve of every group, level by level, reversed after every level.
int engraveOnCurves(const Path2CutFields &f, double tolerance, double clearanceZ, BsList root, ClsList *list) {
  // haveLast and last are kept across the groups, so the move from the end of one curve to the
  // start of the next can be linked as well.
  bool haveLast = false;
  Point3 last{};
  for (TraceList curves : groupLists(root)) {
    double top = 0.0;
    BsList levels = nullptr;
    int status = groupLevels(f, curves, &top, &levels);
    if (status != ST_OK) {
      // The list is released here too, because a failed call may already have put levels into it.
      taftraceFreePassList(&levels);
      return status;
    }
    for (Trace *t : tracesIn(curves)) {
      BBox box{};
      // Shifts the whole curve so that its highest point lies at the top height. A curve whose
      // highest point is at 3 with a top of 10 moves up by 7, and height differences along the
      // curve are kept.
      if (traceGetBBox(t, &box) == ST_OK) traceAddZ(top - box.maxZ, t);
    }
    double previous = top;
    for (PassRecord *level : bslistRecords<PassRecord>(levels)) {
      for (TraceListNode *node : bslistRecords<TraceListNode>(curves)) {
        Trace *t = node->trace;
        if (!t || ringCount(t) < 1) continue;
        // The trace itself is moved, so the shift is the step from the level before and not the
        // depth from the top. With top 0 and levels -2 and -5 the shifts are -2 and -3. This
        // relies on previous being updated only after the whole level is done.
        traceAddZ(level->z - previous, t);
        const auto *first = static_cast<const TracePoint *>(ringGetAt(t, 0));
        const Point3 start{first->x, first->y, first->z};
        // Only the distance in plan counts. A curve reversed after its last pass starts where that
        // pass ended, so the next level follows without a trip to the clearance height. The link
        // is made when the start is farther away than the tolerance, as between separate curves.
        if (haveLast && std::hypot(start.x - last.x, start.y - last.y) > tolerance)
          status = pathoutputAddLinkMove(&last, &start, clearanceZ, list);
        if (status == ST_OK) status = clsAddMotionForFeedKind(FEED_CUT, list);
        if (status == ST_OK) status = pathoutputWriteTrace(t, &last, nullptr, list);
        // Makes the next level run back from the end just reached. An open curve is thus cut to
        // and fro, a closed one in alternating directions.
        if (status == ST_OK) status = ringReverse(t);
        if (status != ST_OK) break;
        haveLast = true;
      }
      if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
      if (status != ST_OK) break;
      previous = level->z;
    }
    taftraceFreePassList(&levels);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// The areas' work records of cut control 1, freed on every path.
struct AreaWork {
  GeomSet *model = nullptr;
  Proj *proj = nullptr;
  Ring *ring = nullptr;
  TraceProjector *projector = nullptr;
  ElemArray *crossings = nullptr;
  ElemArray *pieces = nullptr;
  TraceList axis = nullptr;
  TraceList topOffsets = nullptr;
  BsList levels = nullptr;
  BsList trees = nullptr;
  BsList open = nullptr;
  TraceList passes = nullptr;

  // The order matters: axis pieces hang on the offset traces and are reached through them, so they
  // are freed before the lists and trees that hold those traces.
  ~AreaWork() {
    for (Trace *t : tracesIn(topOffsets)) TraceUncutFreeAttachedPieces(t);
    traceFreeList(&topOffsets);
    traceFreeList(&axis);
    freeTrees();
    for (PassRecord *level : bslistRecords<PassRecord>(levels))
      for (Trace *t : tracesIn(level->loops)) TraceUncutFreeAttachedPieces(t);
    taftraceFreePassList(&levels);
    traceFreeList(&passes);
    arrayFree(crossings);
    TraceUncutFreePieceArray(&pieces);
    projFreeTraceProjector(&projector);
    ringFree(&ring);
    projFree(&proj);
    geomFree(&model);
    // The Voronoi diagram is kept by the VRONI interface and not in this struct, so it is reset
    // here on every exit.
    VRONIInterfaceReset();
  }
  void freeTrees() {
    freePieces(trees);
    traceFreeTree(&trees);
    freePieces(open);
    traceFreeNestTree(&open);
  }
  // Frees only the pieces attached to the traces, going down through all children. The nodes
  // themselves remain for the caller to free.
  static void freePieces(BsList tree) {
    for (TraceNest *node : bslistRecords<TraceNest>(tree)) {
      if (node->trace) TraceUncutFreeAttachedPieces(node->trace);
      freePieces(node->children);
    }
  }
};

// The loops of the level: copies of the curves at the level height, nested and oriented.
int levelLoops(TraceList curves, PassRecord *level) {
  TraceList copies = nullptr;
  // Works on copies, because the same prepared curves are needed again for the next level and
  // later as the boundary for the engraving passes.
  int status = traceListCopy(curves, &copies);
  if (status != ST_OK) return status;
  traceListSetZ(level->z, copies);
  level->loops = copies;
  status = tahnestLinkLoops(level);
  // The list is detached from the level so that only the local variable refers to it. Otherwise
  // the clean-up of the levels would free it again after a failure.
  level->loops = nullptr;
  if (status != ST_OK) {
    // The nodes made so far share the copies: free the copies through the list alone.
    traceFreeNestTree(&level->nest);
    traceFreeList(&copies);
    return status;
  }
  // The nest nodes own the traces from here; the list nodes let go of them.
  for (TraceListNode *node : bslistRecords<TraceListNode>(copies)) node->trace = nullptr;
  traceFreeList(&copies);
  status = tracenestBuild(&level->nest);
  if (status == ST_OK) status = tracenestOrient(level->nest);
  TraceList loops = nullptr;
  // The limit lies 1e-6 below the level, so loops exactly at the level height do not drop out
  // through rounding.
  if (status == ST_OK) status = tahCollectTreeAbove(level->z - 1e-6, level->nest, &loops);
  traceFreeTree(&level->nest);
  if (status != ST_OK) {
    traceFreeList(&loops);
    return status;
  }
  level->loops = loops;
  return ST_OK;
}

// Cut control 1 for the one group of all areas.
int engraveAreas(const Path2CutFields &f, double tolerance, double clearanceZ, const Stock *stock,
                 const ToolRef *toolRef, MillTool *tool, MillEngRetParams *engRet, TraceList prepared,
                 ClsList *list) {
  AreaWork w;
  // The start point field serves as the side here. With 1, Path2BuildEngraveModel puts a frame
  // round the areas, and the same value goes to the tool offsets and the final level passes.
  const int side = f.startPoint;
  const double top = f.useTopZ ? f.topZ : highestZ(prepared);
  int status = Path2BuildEngraveModel(side, tolerance, tolerance, nullptr, top, toolRef, prepared, &w.model, &w.proj);
  if (status != ST_OK) return status;
  // Only a tool with a corner radius gets a projector. For the others ring and projector stay null
  // and are passed on as null to the engraving steps below.
  if (tool->cornerRadius > 1e-6) {
    status = ringCreatePrealloc(int(sizeof(ProjPoint)), 500, &w.ring);
    if (status == ST_OK)
      status = projCreateTraceProjector(w.proj, nullptr, nullptr, w.ring, Path2AddProjectedPoint, &w.projector);
    if (status != ST_OK) return status;
  }
  status = arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &w.crossings);
  if (status == ST_OK) status = arrayCreateElem(int(sizeof(EngravePiece)), 100, 100, &w.pieces);
  if (status != ST_OK) return status;

  // The areas' curves at the top height are the boundary the depths are measured from.
  traceListSetZ(top, prepared);
  // The curves now lie flat at the top height, so groupTop comes out equal to top whether it is
  // fixed or measured.
  double groupTop = 0.0;
  status = groupLevels(f, prepared, &groupTop, &w.levels);
  if (status != ST_OK) return status;
  double bottom = groupTop;
  bool first = true;
  for (PassRecord *level : bslistRecords<PassRecord>(w.levels)) {
    bottom = level->z;
    status = levelLoops(prepared, level);
    if (status != ST_OK) return status;
    // The diagram is computed once, from the loops of the first level, and serves the offsets of
    // all levels. The medial axis is taken from it only when the clean-up pass is on; otherwise
    // w.axis stays null and every axis step below is skipped.
    if (first) {
      first = false;
      status = VRONIInterfaceComputeVD(level->loops);
      if (status == ST_OK && f.cleanupPass) {
        status = VRONIInterfaceGetMedialAxis(tolerance, 1e-5, &w.axis);
        if (status == ST_OK) status = tracegraphExtractLoops(1e-6, &w.axis);
      }
      // An extra set of offsets at the top height, kept apart from those of the levels.
      // TraceUncutEngraveRegions takes it further down, after the nested loops have been written.
      if (status == ST_OK) status = VRONIInterfaceOffsetForTool(tolerance, tool, groupTop, groupTop, side, 0.0,
                                                                 &w.topOffsets);
      if (status == ST_OK && w.topOffsets && w.axis)
        status = TraceUncutIntersectLists(w.topOffsets, w.axis, w.crossings);
      if (status != ST_OK) return status;
    }
    TraceList offsets = nullptr;
    status = VRONIInterfaceOffsetForTool(tolerance, tool, level->z, groupTop, side, 0.0, &offsets);
    if (status == ST_OK && offsets) {
      traceListSetZ(level->z, offsets);
      if (w.axis) status = TraceUncutIntersectLists(offsets, w.axis, w.crossings);
    }
    // From here the level holds its tool offsets instead of the area loops. They are stored before
    // the status is checked, so that after a failure or an abort the destructor finds and frees
    // them.
    traceFreeList(&level->loops);
    level->loops = offsets;
    if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
    if (status != ST_OK) return status;
  }

  // The axis cut at the offsets into pieces hung on them, then the offsets of all levels as
  // trees of nested loops with their connecting moves and excursions.
  if (w.axis) status = TraceUncutSplitAxisList(w.crossings, &w.axis, w.pieces);
  if (status == ST_OK) {
    // The trees take the levels' loops over.
    status = TAHScanBuildTrees(w.levels, &w.trees, &w.open);
    // Runs even when building the trees failed: the traces are then reached through w.trees and
    // w.open, and leaving them in the levels would free them twice. If the split before it failed,
    // this block is skipped and the levels still own their offsets.
    for (PassRecord *level : bslistRecords<PassRecord>(w.levels)) {
      for (TraceListNode *node : bslistRecords<TraceListNode>(level->loops)) node->trace = nullptr;
      traceFreeList(&level->loops);
    }
  }
  if (status != ST_OK) return status;
  // The trees are put in order before starts are aligned and links made, as those steps and the
  // output work on the finished sequence. Without any tree the sort is left out.
  if (w.trees) status = bslistSort(TAHScanCompareTrees, &w.trees);
  if (status == ST_OK) status = TraceUncutAlignLoopStarts(w.trees);
  if (status == ST_OK) status = TraceUncutLinkNestedLoops(tool, prepared, w.trees);
  if (status == ST_OK) status = TraceUncutEngraveList(bottom, tool, prepared, w.ring, w.projector, w.trees);
  if (status == ST_OK) status = pathoutputWriteNestList(clearanceZ, w.trees, list);
  // The passes from the top offsets and those at the bottom are gathered in one list and sorted
  // together, then written behind the nested loops.
  if (status == ST_OK)
    status = TraceUncutEngraveRegions(clearanceZ, 0.0, tool, prepared, w.ring, w.projector, w.topOffsets, &w.passes);
  if (status == ST_OK)
    status = TraceUncutEngraveLevel(side, bottom, clearanceZ, 0.0, tool, prepared, w.ring, w.projector, w.pieces,
                                    &w.passes);
  if (status == ST_OK && w.passes) status = traceListSort(&w.passes);
  for (Trace *t : tracesIn(w.passes)) {
    if (status != ST_OK) break;
    status = pathoutputWritePass(clearanceZ, t, list);
  }
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  // Needs the projection object, so it has to run before w goes out of scope.
  if (status == ST_OK) status = pathoutputFinishLinks(stock, w.proj, engRet, clearanceZ, list);
  return status;
}

}  // namespace

// The ring must have been created with records of the size of ProjPoint, as engraveAreas does,
// because the point is appended as raw record data.
int Path2AddProjectedPoint(void *ring, const ProjPoint *point) {
  if (!ring || !point) return STATUS_ERR(ST_BAD_ARGS);
  return ringAppend(static_cast<Ring *>(ring), point);
}

int Path2BuildEngraveModel(int side, double tolerance, double tolerance2, const Stock *stock, double topZ,
                           const ToolRef *toolRef, TraceList regions, GeomSet **model, Proj **proj) {
  (void)stock;
  MillTool tool{};
  if (!regions || !model || !proj || !engraveTool(toolRef, &tool)) return STATUS_ERR(ST_BAD_ARGS);
  BBox box{};
  int status = traceListGetBBox(regions, &box);
  if (status != ST_OK) return status;

  TraceList loops = nullptr;
  status = traceListCopy(regions, &loops);
  if (status != ST_OK) return status;
  // With side 1 the material round the areas is cut, so the model needs an outer boundary. For a
  // reach of 3 the margin is 6, and a box from 0 to 10 gets a frame from -6 to 16. The fifth
  // corner repeats the first to close it.
  if (side == 1) {
    // A frame round the areas: they become islands of it.
    const double m = 2.0 * reachOf(tool);
    Trace *frame = nullptr;
    status = ringCreate(int(sizeof(TracePoint)), &frame);
    const Point3 corners[5] = {{box.minX - m, box.minY - m, topZ},
                               {box.maxX + m, box.minY - m, topZ},
                               {box.maxX + m, box.maxY + m, topZ},
                               {box.minX - m, box.maxY + m, topZ},
                               {box.minX - m, box.minY - m, topZ}};
    for (const Point3 &c : corners) {
      TracePoint p{};
      p.x = c.x;
      p.y = c.y;
      p.z = c.z;
      if (status == ST_OK) status = ringAppend(frame, &p);
    }
    TraceListNode *node = nullptr;
    if (status == ST_OK) status = traceListCreateNode(frame, &node);
    if (status == ST_OK) {
      // The node owns the frame now; nulling the pointer keeps the ringFree below from releasing a
      // trace that is in the list.
      frame = nullptr;
      bslistAppend(node, &loops);
      box.minX -= m;
      box.minY -= m;
      box.maxX += m;
      box.maxY += m;
    }
    ringFree(&frame);
    if (status != ST_OK) {
      traceFreeList(&loops);
      return status;
    }
  }
  traceListSetZ(topZ, loops);
  box.minZ = box.maxZ = topZ;
  TraceList flat = nullptr;
  status = traceListLinearizeCopy(tolerance, loops, &flat);
  traceFreeList(&loops);
  if (status != ST_OK) return status;

  PassRecord record{};
  // The record stands alone, linked to itself as a ring of one, because tahnestLinkLoops expects a
  // level record.
  record.next = record.prev = &record;
  record.z = topZ;
  record.loops = flat;
  status = tahnestLinkLoops(&record);
  record.loops = nullptr;
  for (TraceListNode *node : bslistRecords<TraceListNode>(flat)) node->trace = nullptr;
  traceFreeList(&flat);
  BsList areas = record.nest;
  if (status == ST_OK) status = tracenestBuild(&areas);
  if (status == ST_OK) status = tracenestFlattenTree(&areas);

  // A set passed in by the caller is extended, and only one created here is freed on failure.
  // *model and *proj are written at the very end, so a failed call leaves both as they were.
  GeomSet *set = *model;
  bool created = false;
  if (status == ST_OK && !set) {
    status = geomCreate(1, GEOM_KIND_OTHER, &set);
    created = status == ST_OK;
  }
  // One flat mesh per area, each taken off the list on its own.
  while (status == ST_OK && areas) {
    // Popping the area makes it a list of one, so the mesher sees this area and its holes but none
    // of its neighbours. It is freed at the end of each round, also after a failure; areas not
    // reached are freed behind the loop.
    auto *area = bslistPop<TraceNest>(&areas);
    BsList alone = area;
    BBox areaBox{};
    status = tracenestGetBBox(area, &areaBox);
    areaBox.minZ = areaBox.maxZ = topZ;
    Mesh *mesh = nullptr;
    if (status == ST_OK) status = NlibInterfaceMeshPlanarRegion(1e-6, alone, &areaBox, &mesh);
    if (status == ST_OK) status = geomAddMesh(mesh, set);
    // After a successful geomAddMesh the set owns the mesh. Only when a step failed does it still
    // have to be freed here.
    if (status != ST_OK && mesh) meshFree(&mesh);
    traceFreeTree(&alone);
  }
  traceFreeTree(&areas);
  Proj *made = nullptr;
  if (status == ST_OK) status = projBuild(PROJ_MODE_VERTICAL, tolerance, tolerance2, 0.0, &tool, set, &made);
  if (status != ST_OK) {
    if (created) geomFree(&set);
    return status;
  }
  *model = set;
  *proj = made;
  return ST_OK;
}

// Checks the inputs, then takes one of two ways: along the curves through engraveOnCurves, or into
// the areas through engraveAreas. Both write to the list and share the clean-up at the end.
int Path2Engraving(const Stock *stock, const GeomSet *part, const CurveSet *curves, const ToolRef *toolRef,
                   MillCutParams *cut, MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions,
                   ClsList *list) {
  WriteLogLine(kStartLine);
  int status = ST_OK;
  bool busy = false;
  TraceList prepared = nullptr;
  BsList root = nullptr;
  MillTool tool{};
  // The steps run in a lambda so that each early return lands at the clean-up below with status
  // set. A plain return from the function would skip it.
  [&] {
    if (!toolRef || !cut || !engRet || !clearance || !regions || !list || !engraveTool(toolRef, &tool)) {
      status = STATUS_ERR(ST_BAD_ARGS);
      return;
    }
    double tolerance = 0.0;
    status = bsGetTolerance(7, &tolerance);
    if (status != ST_OK) return;
    // Written as a negation so that a NaN tolerance is refused too.
    if (!(tolerance >= 1e-6)) {
      status = STATUS_ERR(ST_BAD_TOLERANCE);
      return;
    }
    BeginBusy();
    busy = true;
    EntryExitParams entryExit{};
    status = pathentryexitGetParams(40, engRet, &entryExit);
    if (status != ST_OK) return;
    double clearanceZ = 0.0;
    status = pathGetClearancePlane(stock, part, reachOf(tool), curves, clearance, &clearanceZ);
    if (status != ST_OK) return;
    Path2CutFields f{};
    Path2ReadCutFields(cut, &f);
    if (f.cutPattern == 0) {
      const int flags = TRACE_REGION_OPEN_ALLOWED | TRACE_REGION_NO_SELF_CHECK | TRACE_REGION_KEEP_Z;
      status = traceListPrepareRegions(flags, nullptr, regions, &prepared);
      // One group per curve: each curve gets its own top height and levels and is cut to full
      // depth before the next one starts. The traces move from prepared into the groups.
      if (status == ST_OK) status = Path2BuildRegionGroups(1, &prepared, &root);
      if (status == ST_OK) status = pathoutputInitWorkArrays();
      if (status == ST_OK) status = engraveOnCurves(f, tolerance, clearanceZ, root, list);
      // Links are processed before lead-in and lead-out are added, and all three work on the
      // motions engraveOnCurves has already put into the list.
      if (status == ST_OK) status = pathoutputProcessLinks(tolerance, nullptr, engRet, clearanceZ, list);
      if (status == ST_OK) status = pathoutputAddLeadIn(tolerance, nullptr, nullptr, engRet, clearanceZ, list);
      if (status == ST_OK) status = pathoutputAddLeadOut(tolerance, nullptr, nullptr, engRet, clearanceZ, list);
    } else {
      // Prepared without the flags of the other branch, so open curves are not allowed here: only
      // a closed curve encloses an area.
      status = traceListPrepareRegions(0, nullptr, regions, &prepared);
      if (status == ST_OK) status = pathoutputInitWorkArrays();
      if (status == ST_OK)
        status = engraveAreas(f, tolerance, clearanceZ, stock, toolRef, &tool, engRet, prepared, list);
    }
  }();
  traceFreeNestTree(&root);
  traceFreeList(&prepared);
  pathoutputFreeWorkArrays();
  // The list can be null when the input check failed. Otherwise a failure empties it, so no
  // partial toolpath is left behind.
  if (status != ST_OK && list) clsClear(list);
  // BeginBusy is reached only after the input and tolerance checks, so EndBusy must be skipped
  // when one of those failed.
  if (busy) EndBusy();
  WriteLogLine(kEndLine);
  return status;
}
