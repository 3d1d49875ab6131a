// Roughing regions of the levels: the sections of the material side and of the part side cut
// against each other and chained into closed regions, bounded by the machining region; and the
// stock-side offsets of level regions.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/array.h"
#include "core/geom.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "machining/stock.h"
#include "milling/TAHScan.h"
#include "milling/pathoutput.h"
#include "milling/taftrace.h"
#include "trace/TraceOffset.h"
#include "trace/trace.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/tracegraph.h"
#include "trace/tracenest.h"

namespace {

// Gives the radius that the box margin in TAHScanRoughingSections is built on: topRadius for a
// tapered tool, radius for any other. No tool gives 0.
double effectiveRadius(const MillTool *tool) {
  if (!tool) return 0.0;
  return tool->taperAngle > 0 ? tool->topRadius : tool->radius;
}

// With intol 0.02 and outol 0.04 this is 0.03. TAHScanRoughingSections chains and closes with the
// whole value and simplifies with half of it.
double meanTolerance(const Proj *proj) { return (proj->intol + proj->outol) / 2; }

// Mean of the two grid steps. Lengths in the section clean-up scale with it and areas with its
// square.
double bufferStep(const SBuff *buffer) { return (buffer->stepX + buffer->stepY) / 2; }

// Has to pass before the tool or the part of a projection is dereferenced.
bool usable(const Proj *proj) { return proj && proj->tool && proj->part; }

// The point halfway along the trace from its first to its last point.
int midPoint(const Trace *trace, Point3 *point) {
  auto *first = static_cast<RingNode *>(trace->used);
  *point = Point3{0, 0, 0};
  // An empty trace yields the origin with ST_OK, so a caller cannot tell it from a real point and
  // has to test used first, as keepPieces does.
  if (!first) return ST_OK;
  // The points form a ring, so the node before the first one is the last.
  return traceGetMidPointBetween(trace, first, nullptr, first->prev, nullptr, point, nullptr);
}

// Keeps the traces of the list whose halfway point passes the test against the tree. The nodes
// are taken before any is dropped: dropping the head would leave a walk of the ring without its
// end mark.
template <typename Keep>
int keepPieces(BsList tree, TraceList *list, Keep keep) {
  int status = ST_OK;
  for (TraceListNode *node : bslistRecords<TraceListNode>(*list)) {
    if (status != ST_OK) break;
    Point3 mid{};
    int where = 0;
    // Without a tree where stays 0, so a test for 0 keeps every piece that has points and a test
    // for 1 drops them all.
    if (node->trace && node->trace->used) {
      status = midPoint(node->trace, &mid);
      if (status == ST_OK && tree) status = tracenestLocatePoint(&mid, tree, &where);
      // Leaves before the unlinking, so after a failure the pieces not yet decided are still in
      // the list and its owner frees them.
      if (status != ST_OK) break;
    }
    // An empty trace is dropped whatever the test says, because it has no point to locate.
    if (node->trace && node->trace->used && keep(where)) continue;
    bslistUnlink(node, list);
    // The node is handed over as a list of one. It has to be unlinked first, or its neighbours in
    // the ring would be freed with it.
    traceFreeList(reinterpret_cast<TraceList *>(&node));
  }
  return status;
}

// A nest tree over copies of the list's traces; the copies are owned by *copies.
int copyTree(TraceList list, BsList *tree, TraceList *copies) {
  // The nodes first point at the list's own traces and are then moved to copies, so the tree keeps
  // the uncut outlines while the list is split. After a failure either output may be partly
  // filled, and callers free both in any case.
  int status = tracenestCreateNodes(&list, tree);
  if (status == ST_OK) status = tracenestBuild(tree);
  if (status == ST_OK) status = TAHScanCopyNestTraces(*tree, copies);
  return status;
}

// Ties a segment projector to the array its points are appended to, so both go together on every
// early return.
struct ProjectorOn {
  ElemArray *positions = nullptr;
  SegmentProjector *projector = nullptr;
  ~ProjectorOn() { release(); }
  void release() {
    // The projector holds on to the array, so it is freed first.
    projFreeSegmentProjector(&projector);
    if (positions) arrayFree(positions);
    positions = nullptr;
  }
  int create(Proj *proj, int capacity) {
    // Lets one object serve two projections in turn: TAHScanRoughingSections creates it for first
    // and later again for current.
    release();
    int status = arrayCreateElem(sizeof(ProjPoint), capacity, capacity, &positions);
    if (status == ST_OK) status = projCreateSegmentProjector(proj, positions, projAppendPoint, nullptr, &projector);
    return status;
  }
};

}  // namespace

// Walks the nest depth first and swaps each node's trace for a copy. The nodes only borrow the
// copies, so out has to outlive the nest.
int TAHScanCopyNestTraces(BsList nest, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  bslistForEach<TraceNest>(nest, [&](TraceNest *node) {
    // The walk cannot be broken off from here, so after a failure the remaining calls return at
    // once.
    if (status != ST_OK) return;
    if (node->trace) {
      Trace *copy = nullptr;
      status = traceCopy(node->trace, &copy);
      TraceListNode *holder = nullptr;
      if (status == ST_OK) status = traceListCreateNode(copy, &holder);
      if (status != ST_OK) {
        // At this point the copy belongs to no list yet and has to be freed by hand.
        ringFree(&copy);
        status = STATUS_ERR(ST_NO_MEMORY);
        return;
      }
      node->trace = copy;
      bslistAppend(holder, out);
    }
    // Runs for a node without a trace too, so its children are still copied.
    status = TAHScanCopyNestTraces(node->children, out);
  });
  return status;
}

// Cuts both lists at their mutual crossings and sorts the pieces by where their halfway point
// lies. For a material square from 0 to 10 and a part square from 4 to 6 nothing crosses: the
// outer one lies outside the part and stays, the inner one lies in the material and stays, which
// leaves a ring-shaped region. The pieces are left open for the caller to chain.
int TAHScanClipAgainst(TraceList *current, TraceList *first) {
  // With one side empty there is nothing to cut against, and the other list stays whole.
  if (!current || !*current || !first || !*first) return ST_OK;
  BsList currentTree = nullptr, firstTree = nullptr;
  TraceList currentCopies = nullptr, firstCopies = nullptr;
  // Both trees have to exist before the split, because the pieces are judged against the closed
  // outlines and the split breaks those up.
  int status = copyTree(*current, &currentTree, &currentCopies);
  if (status == ST_OK) status = copyTree(*first, &firstTree, &firstCopies);
  // After this no piece crosses the other side's outline, so one point of a piece speaks for all
  // of it.
  if (status == ST_OK) status = traceListSplitAtListIntersections(current, first);
  // The material side keeps what lies outside the part; the part side what lies in the material.
  if (status == ST_OK) status = keepPieces(currentTree, first, [](int where) { return where == 0; });
  if (status == ST_OK) status = keepPieces(firstTree, current, [](int where) { return where == 1; });
  // Reached on failure as well. The trees go before the copies their nodes point to.
  traceFreeNestTree(&currentTree);
  traceFreeNestTree(&firstTree);
  traceFreeList(&currentCopies);
  traceFreeList(&firstCopies);
  return status;
}

// Reduces each level's loops to the area they share with the machining region. With a region from
// 0 to 10 and a loop from 5 to 15 in X, the loop keeps its part up to 10, the region's edge at 10
// closes it, and the rest of both is dropped. The region has to be a built nest, since points are
// located in it directly.
int TAHScanBoundByRegion(BsList region, BsList levels) {
  if (!region) return ST_OK;
  for (PassRecord *level : bslistRecords<PassRecord>(levels)) {
    // A level without loops stays empty and does not receive the region's outline.
    if (!level->loops) continue;
    TraceList bound = nullptr, copies = nullptr;
    BsList levelTree = nullptr;
    int status = tracenestToTraceList(region, &bound);
    bslistForEach<TraceListNode>(bound, [&](TraceListNode *n) {
      // The outline is brought to the level's height so that its pieces can be chained with the
      // loops there. Flag 1 is also what TAHScanOffsetSection sets on the runs it leaves unmoved.
      traceSetZ(level->z, n->trace);
      traceSetPointFlags(1, n->trace);
    });
    TraceList levelCopy = nullptr;
    if (status == ST_OK) status = traceListCopy(level->loops, &levelCopy);
    if (status == ST_OK) status = copyTree(levelCopy, &levelTree, &copies);
    // The tree already points at the copies made by copyTree, so this intermediate list can go at
    // once.
    traceFreeList(&levelCopy);
    if (status == ST_OK && bound) status = traceListSplitAtListIntersections(&level->loops, &bound);
    if (status == ST_OK) status = keepPieces(levelTree, &bound, [](int where) { return where == 1; });
    if (status == ST_OK) status = keepPieces(region, &level->loops, [](int where) { return where == 1; });
    if (status == ST_OK && bound) {
      bslistAppendList(bound, &level->loops);
      // The pieces now belong to the level. Without this the clean-up below would free them.
      bound = nullptr;
    }
    // The ends to be chained come from the same crossings, so a very small tolerance is enough.
    if (status == ST_OK && level->loops) status = tracegraphChainList(1e-6, 1, &level->loops);
    traceFreeNestTree(&levelTree);
    traceFreeList(&copies);
    traceFreeList(&bound);
    // Stops at the first failure: levels before this one are already bounded, later ones are
    // untouched.
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// Fills each level's loops with closed roughing regions in two scans. The first finds the material
// outlines and parks them in extraLoops, which leaves loops empty for the second scan, the one of
// the part. Then the two sides are clipped against each other, chained, and cut to the region if
// there is one.
int TAHScanRoughingSections(int /*reroughing*/, const Stock *stock, int /*unused*/, double step, double factor,
                            Proj *current, SBuff *buffer, Proj *first, SBuff *firstBuffer, BsList region,
                            BsList levels) {
  if (!usable(current) || !buffer || !firstBuffer || (first && !usable(first))) return STATUS_ERR(ST_NULL_REF);
  if (!stock) return STATUS_ERR(ST_BAD_ARGS);
  // The larger of the two tools sets the margin. With radii 10 and 6 m is about 11.23, and with a
  // step of 2 the stock box grows by about 15.23 on each side in XY.
  const double m = 1.123456789 * std::max(effectiveRadius(current->tool), first ? effectiveRadius(first->tool) : 0.0);
  BBox stockBox = stock->box;
  stockBox.minX -= 2 * step + m;
  stockBox.minY -= 2 * step + m;
  stockBox.maxX += 2 * step + m;
  stockBox.maxY += 2 * step + m;
  if (region) {
    BBox regionBox{};
    int status = tracenestListGetBBox(region, &regionBox);
    if (status != ST_OK) return status;
    int overlap = 0;
    bsBoxesOverlapXY(&regionBox, &stockBox, &overlap);
    // A region clear of the grown stock box is reported with its own status instead of giving
    // empty levels.
    if (!overlap) return STATUS_ERR(TAHSCAN_ST_REGION_OUTSIDE);
    status = tracenestOrient(region);
    if (status != ST_OK) return status;
  }
  const auto records = bslistRecords<PassRecord>(levels);

  // First stage: where material begins.
  ProjectorOn probe;
  int status = probe.create(first, 5);
  if (status != ST_OK) return status;
  const double t = meanTolerance(current);
  status = projRefresh(first);
  LevelScanData data{2, levels};
  if (status == ST_OK) status = TAHScanLevelSections(step, factor, &stockBox, first, firstBuffer, &data, levels);
  if (status != ST_OK) return status;
  const double s1 = bufferStep(firstBuffer);
  for (PassRecord *level : records) {
    if (!level->loops) continue;
    // Taken off the level because the second scan delivers its sections in the same field.
    TraceList sections = level->loops;
    level->loops = nullptr;
    int split = 0;
    status = TAHScanOrientLoops(1, t, probe.positions, probe.projector, sections);
    if (status == ST_OK) status = TAHScanSnapOpenEnds(1.5 * s1, sections);
    if (status == ST_OK) status = TAHScanSplitSelfIntersecting(s1, s1 * s1, &sections, &split);
    // Splitting yields new loops, so their direction has to be settled again.
    if (status == ST_OK && split) status = TAHScanOrientLoops(1, t, probe.positions, probe.projector, sections);
    if (status == ST_OK && sections) status = traceListSimplify(0.5 * t, nullptr, nullptr, &sections);
    // Done before the status is looked at, so the sections have an owner after a failure too.
    if (sections) bslistAppendList(sections, &level->extraLoops);
    if (status != ST_OK) return status;
  }

  // Second stage: where the current tool must stop, inside the part's box only.
  status = projRefresh(current);
  if (status == ST_OK) status = probe.create(current, 5);
  BBox partBox{};
  if (status == ST_OK) status = geomGetBox(current->part, &partBox);
  if (status != ST_OK) return status;
  bsExpandBoxBy(&partBox, 2 * s1 + m);
  int secondStage = 1;
  if (region) {
    BBox regionBox{};
    status = tracenestListGetBBox(region, &regionBox);
    if (status != ST_OK) return status;
    // If the region does not touch the part's box, the second scan is skipped and the material
    // outlines alone make up the levels.
    bsBoxesOverlapXY(&regionBox, &partBox, &secondStage);
  }
  if (secondStage) {
    data = LevelScanData{1, levels};
    status = TAHScanLevelSections(step, factor, &partBox, current, buffer, &data, levels);
    if (status != ST_OK) return status;
    const double s = bufferStep(buffer);
    // Every level on its own: a level without sections keeps the material side's loops.
    for (PassRecord *level : records) {
      // The fields change roles here: loops holds the part's fresh sections, which move to the
      // local list, and the parked material outlines come back into loops.
      TraceList sections = level->loops;
      level->loops = level->extraLoops;
      level->extraLoops = nullptr;
      if (!sections) continue;
      int split = 0;
      status = TAHScanOrientLoops(0, t, probe.positions, probe.projector, sections);
      if (status == ST_OK) status = TAHScanRestoreCorners(s, probe.positions, probe.projector, sections);
      if (status == ST_OK) status = TAHScanSplitSelfIntersecting(s, s * s, &sections, &split);
      if (status == ST_OK && split) status = TAHScanOrientLoops(0, t, probe.positions, probe.projector, sections);
      if (status == ST_OK) status = TAHScanClipAgainst(&sections, &level->loops);
      if (status == ST_OK && sections) status = traceListSimplify(0.5 * t, nullptr, nullptr, &sections);
      if (sections) bslistAppendList(sections, &level->loops);
      // Chaining has to wait until both sides are in one list, since a closed region may consist
      // of pieces of both.
      if (status == ST_OK && level->loops) status = tracegraphChainList(t, 1, &level->loops);
      if (status == ST_OK) {
        // Closing comes before the area test, which needs closed loops. With a grid step of 0.5
        // regions below an area of 0.5 are removed.
        traceListCloseWithin(t, level->loops);
        status = traceListRemoveSmallAreas(2 * s * s, nullptr, &level->loops);
      }
      if (status != ST_OK) return status;
    }
  }
  // Has an effect only when the second scan was skipped, because that stage empties extraLoops on
  // every level.
  for (PassRecord *level : records) {
    if (level->loops || !level->extraLoops) continue;
    level->loops = level->extraLoops;
    level->extraLoops = nullptr;
  }
  return region ? TAHScanBoundByRegion(region, levels) : ST_OK;
}

// Offsets the stock-side runs of a loop by distance, leaves the part-side runs where they are and
// joins all of them into one closed trace. A null *offset together with ST_OK means that no single
// offset exists, and the caller then keeps the loop.
int TAHScanOffsetSection(double tolerance, double distance, Trace *loop, Trace **offset) {
  if (!loop || !offset) return STATUS_ERR(ST_BAD_ARGS);
  *offset = nullptr;
  TraceList runs = nullptr;
  int has1 = 0, has2 = 0;
  int status = TAHScanSplitByKind(loop, &runs, &has1, &has2);
  if (status != ST_OK) return status;
  // No runs means that the whole loop is of one kind, and has1 tells which.
  if (!runs) {
    if (has1) return ST_OK;   // wholly on the part side
    TraceList pieces = nullptr;
    status = TraceOffsetTrace(0, distance, tolerance, nullptr, loop, &pieces);
    // An offset that vanished or fell apart into several loops is not used.
    if (status == ST_OK && bslistCount(pieces) == 1) {
      auto *node = static_cast<TraceListNode *>(pieces);
      traceSetPointFlags(2, node->trace);
      *offset = node->trace;
      // Detached so that freeing the list does not take the result with it.
      node->trace = nullptr;
    }
    traceFreeList(&pieces);
    return status;
  }
  Trace *merged = nullptr;
  bool complete = true;
  for (TraceListNode *run : bslistRecords<TraceListNode>(runs)) {
    Trace *piece = nullptr;
    if (run->motionType == 1) {
      traceSetPointFlags(1, run->trace);
      piece = run->trace;
      run->trace = nullptr;
    } else {
      TraceList pieces = nullptr;
      status = TraceOffsetTrace(0, distance, tolerance, nullptr, run->trace, &pieces);
      // The offset of an open run may come in pieces, which are joined before the count is tested.
      // A whole loop above gets no such second chance.
      if (status == ST_OK && bslistCount(pieces) > 1) status = traceListJoinNearest(1e-6, &pieces);
      if (status == ST_OK && bslistCount(pieces) == 1) {
        auto *node = static_cast<TraceListNode *>(pieces);
        traceSetPointFlags(2, node->trace);
        piece = node->trace;
        node->trace = nullptr;
      }
      traceFreeList(&pieces);
      if (status != ST_OK || !piece) {   // no single offset of this run: no result
        complete = false;
        break;
      }
    }
    if (!merged) {
      merged = piece;
    } else {
      // Runs are joined in list order. If this fails, the piece is freed here and the part merged
      // so far at the end.
      status = traceJoin(&piece, &merged);
      if (status != ST_OK) {
        ringFree(&piece);
        break;
      }
    }
  }
  complete = complete && status == ST_OK && merged;
  traceFreeList(&runs);
  if (status == ST_OK && complete) status = traceClose(merged);
  if (status == ST_OK && complete) {
    *offset = merged;
  } else {
    ringFree(&merged);
  }
  return status;
}

// Replaces a loop by its offset only if the offset crosses no other loop of the level, leaves the
// nesting as it was and does not gouge; otherwise the loop stays. Later loops are compared with
// the offsets already accepted, so the order in the list matters.
int TAHScanOffsetSections(double tolerance, double distance, Proj *projection, BsList levels) {
  ProjectorOn probe;
  int status = probe.create(projection, 20);
  if (status != ST_OK) return status;
  for (PassRecord *level : bslistRecords<PassRecord>(levels)) {
    // The nodes stay in place and only their traces are exchanged, so this collected list remains
    // valid throughout.
    const auto loops = bslistRecords<TraceListNode>(level->loops);
    for (TraceListNode *loop : loops) {
      if (!loop->trace) continue;
      Trace *offset = nullptr;
      status = TAHScanOffsetSection(tolerance, distance, loop->trace, &offset);
      if (status != ST_OK) return status;
      if (!offset) continue;
      bool keep = true;
      for (TraceListNode *other : loops) {
        if (other == loop || !other->trace || !keep) continue;
        // Containment both ways: an offset that swallows a neighbour changes it as well.
        int crosses = 0, before = 0, after = 0, heldBefore = 0, heldAfter = 0;
        status = traceIntersects(1e-6, offset, other->trace, &crosses);
        // A loop from 0 to 10 grown by 5 reaches 15 and swallows a neighbour from 12 to 14 without
        // crossing it. The neighbour was outside before and is inside now, so one of the two pairs
        // differs and the offset is refused.
        if (status == ST_OK && !crosses) status = tracenestCompareTraces(loop->trace, other->trace, &before);
        if (status == ST_OK && !crosses) status = tracenestCompareTraces(offset, other->trace, &after);
        if (status == ST_OK && !crosses) status = tracenestCompareTraces(other->trace, loop->trace, &heldBefore);
        if (status == ST_OK && !crosses) status = tracenestCompareTraces(other->trace, offset, &heldAfter);
        if (status != ST_OK) {
          ringFree(&offset);
          return status;
        }
        keep = !crosses && before == after && heldBefore == heldAfter;
      }
      int gouges = 0;
      // Run only for an offset that passed all neighbours.
      if (keep) status = pathoutputTraceGouges(offset, probe.projector, &gouges);
      if (status != ST_OK) {
        ringFree(&offset);
        return status;
      }
      if (keep && !gouges) {
        // The node owns its trace, so the old one is freed before the offset takes its place.
        ringFree(&loop->trace);
        loop->trace = offset;
      } else {
        ringFree(&offset);
      }
    }
  }
  return ST_OK;
}
