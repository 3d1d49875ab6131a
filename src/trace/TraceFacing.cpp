// Facing passes of one region: the pocketing construction for closed walls and open regions
// without islands, otherwise rings grown outward from the islands and walls, cut at the region
// boundary and linked into passes. Rest-pass lists attached to ring traces (kind 1) belong to the
// attachment here: they ride from the rings to their pieces and on to the linked passes, are
// freed with the trace they ride on, and are released before the passes are handed over.

#include "trace/TraceFacing.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/bslist.h"
#include "core/cv.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/TAHOffset.h"
#include "milling/tah.h"
#include "trace/TRACERound.h"
#include "trace/TraceOffset.h"
#include "trace/TracePocketing.h"
#include "trace/TraceUncut_core.h"
#include "trace/TraceUncut_rest.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_distance.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"

namespace {

// Used for the reach of the connections between loops in TraceFacingLinkInsideLoops. At a
// right-angled corner the corner of an offset lies sqrt(2) times the step-over from the corner it
// was offset from.
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kRoundUnused = 135.0;
// The kind under which attachRestList files a rest list; releaseRestAttachments and
// attachedRestList recognise it by this number, so the three have to agree.
constexpr int32_t kAttachRest = 1;

// Frees the rest lists attached to the trace (kind 1) and their attachment records.
void releaseRestAttachments(Trace *trace) {
  if (!trace || !trace->extra) return;
  BsList kept = nullptr;
  void *item = nullptr;
  // The attachment list is emptied from the head and rebuilt in `kept` without the rest lists, so
  // attachments of other kinds survive in their old order.
  while (trace->extra && bslistPopHead(&trace->extra, &item) == ST_OK && item) {
    auto *a = static_cast<TraceAttachment *>(item);
    if (a->kind == kAttachRest) {
      auto *list = static_cast<TraceList>(a->data);
      traceFreeList(&list);
      std::free(a);
    } else {
      // A popped record is turned back into a ring of one before it is appended, because these
      // lists are circular and its old links still belong to the list being emptied.
      a->next = a->prev = a;
      bslistAppend(a, &kept);
    }
  }
  trace->extra = kept;
}

// The rest lists have to go first, while trace->extra can still be reached: the plain ring free
// does not release them. A null pointer or null trace is accepted, so callers can pass members
// they have already handed on.
void freeTrace(Trace **trace) {
  if (!trace || !*trace) return;
  releaseRestAttachments(*trace);
  ringFree(trace);
}

void freeTraceNode(TraceListNode *node) {
  if (!node) return;
  freeTrace(&node->trace);
  std::free(node);
}

// Empties the list node by node through freeTraceNode, which is what releases rest lists riding on
// the traces. Ring pieces may carry such lists, so they are freed this way.
void freeTraceList(TraceList *list) {
  while (TraceListNode *n = bslistPop<TraceListNode>(list)) freeTraceNode(n);
}

// Frees the rest lists that ride on the passes of the groups (the linked traces carry those of
// the ring pieces they were built from); the passes stay.
void releasePassAttachments(BsList groups) {
  if (!groups) return;
  auto *head = static_cast<TraceGroup *>(groups);
  TraceGroup *g = head;
  do {
    if (g->traces) {
      auto *first = static_cast<TraceListNode *>(g->traces);
      TraceListNode *n = first;
      do {
        releaseRestAttachments(n->trace);
        n = n->next;
      } while (n != first);
    }
    g = g->next;
  } while (g != head);
}

// The attachments are released while the groups still lead to their traces; after
// traceFreeNestList there is no way left to find them.
void freePassGroups(BsList *groups) {
  releasePassAttachments(*groups);
  traceFreeNestList(groups);
}

// Frees a tree of records that own their traces, with their groups and rest lists.
void freeRecords(BsList *tree) {
  while (TraceNest *n = bslistPop<TraceNest>(tree)) {
    // Children and subTree are both record trees and are freed by recursion, so one call on a
    // record takes everything below it. A caller that wants to keep a part has to detach it first,
    // as TraceFacingSortChains does when it sets ring->trace to null before freeing the ring.
    freeRecords(&n->children);
    traceFreeList(&n->restLoops);
    BsList sub = n->subTree;
    n->subTree = nullptr;
    freeRecords(&sub);
    freeTrace(&n->trace);
    traceFreeList(&n->traces);
    freePassGroups(&n->groups);
    std::free(n);
  }
}

// Frees every rest list hanging on the records of a tree (the records stay).
void freeRestLists(BsList tree) {
  if (!tree) return;
  auto *head = static_cast<TraceNest *>(tree);
  TraceNest *n = head;
  do {
    traceFreeList(&n->restLoops);
    freeRestLists(n->children);
    freeRestLists(n->subTree);
    n = n->next;
  } while (n != head);
}

void freePieceArray(PtrArray **array) {
  if (!*array) return;
  // Each slot holds the head of a whole trace list, not a single trace, so the lists are freed
  // before the array that holds them.
  for (int k = 0; k < (*array)->count; ++k) {
    auto list = static_cast<TraceList>((*array)->data[k]);
    freeTraceList(&list);
  }
  arrayFree(*array);
  *array = nullptr;
}

BBox boxOf(const Trace *trace) {
  BBox box;
  bsInitBox(&box);
  traceGetBBox(trace, &box);
  return box;
}

// Symmetric test with inclusive limits. A box ending at x = 10 and one starting at x = 10.5 meet
// with a margin of 1 but not with 1e-6. When it returns false, the gap on one axis is larger than
// the margin, so the contents are further apart than that too; this is what lets callers skip the
// exact tests.
bool boxesMeet(const BBox &a, const BBox &b, double margin) {
  return a.minX <= b.maxX + margin && b.minX <= a.maxX + margin && a.minY <= b.maxY + margin &&
         b.minY <= a.maxY + margin;
}

// The result starts at 0, which matches neither the 1 nor the -1 that callers test for, so a trace
// that yields no orientation is not reversed. 1 is the sense that gets turned round where
// clockwise loops are wanted.
int orientationOf(const Trace *trace) {
  int o = 0;
  traceGetOrientation(trace, &o);
  return o;
}

Point3 startPoint(const Trace *trace) {
  Point3 p{}, t{};
  traceGetEndFrame(0, trace, &p, &t);
  return p;
}

Point3 endPoint(const Trace *trace) {
  Point3 p{}, t{};
  traceGetEndFrame(1, trace, &p, &t);
  return p;
}

// The box test spares most of the exact work for rings well away from the boundary and leaves the
// flag at 0 for them. The boxes are taken with a small margin so that a ring that just touches
// still gets the exact test.
int touchesBoundary(Trace *trace, const TraceNest *region, int *flag) {
  *flag = 0;
  if (!boxesMeet(boxOf(trace), boxOf(region->trace), 1e-6)) return ST_OK;
  return traceIntersects(1e-14, trace, region->trace, flag);
}

// Attaches a rest list to the trace; the attachment owns it from now on.
int attachRestList(TraceList list, Trace *trace) {
  // The caller has to drop its own pointer once this succeeds, and still owns the list when it
  // fails. TraceFacingSortChains and TraceFacingClipGroup both rely on that split.
  return traceAttach(trace, kAttachRest, list, traceReleaseAttachedList);
}

// Returns a borrowed pointer: the list stays with the attachment and goes when the trace is freed.
// Whoever needs it for longer, or on another trace, has to copy it.
TraceList attachedRestList(const Trace *trace) {
  if (!trace || !trace->extra) return nullptr;
  auto *head = static_cast<TraceAttachment *>(trace->extra);
  TraceAttachment *a = head;
  do {
    if (a->kind == kAttachRest) return static_cast<TraceList>(a->data);
    a = a->next;
  } while (a != head);
  return nullptr;
}

// The chords of a ring filed into square cells, so that the clearance of a piece from the ring
// looks only at the chords near each point. Answers as TraceOffsetClearsPolylineMid does.
class ChordGrid {
 public:
  // Copies the points out of the ring, so the ring may be freed afterwards;
  // TraceFacingOffsetIslands does that with its stroked copies. `reach` should be the distance
  // later given to clears, because the cell size is chosen from it.
  void build(const Trace *ring, double reach) {
    points_.clear();
    cells_.clear();
    long_.clear();
    if (!ring || !ring->used) return;
    auto *first = static_cast<const RingNode *>(ring->used);
    const RingNode *n = first;
    BBox box;
    bsInitBox(&box);
    do {
      const auto *r = static_cast<const TracePoint *>(n->data);
      points_.push_back(Point3{r->x, r->y, r->z});
      box.minX = std::min(box.minX, r->x);
      box.maxX = std::max(box.maxX, r->x);
      box.minY = std::min(box.minY, r->y);
      box.maxY = std::max(box.maxY, r->y);
      n = n->next;
    } while (n != first);
    const double extent = std::max(box.maxX - box.minX, box.maxY - box.minY);
    // Cells are at least `reach` wide, so a query from q - reach to q + reach touches at most
    // three cells per axis, nine in all. The extent / 512 term bounds the number of cells for a
    // large ring with a small reach: an extent of 1024 with reach 1 gives cells of 2. The last
    // term keeps the size above zero for a ring without extent.
    cell_ = std::max({reach, extent / 512.0, 1e-9});
    originX_ = box.minX;
    originY_ = box.minY;
    // Chord i runs from point i to point i + 1, so n points give n - 1 chords. Although the node
    // list is circular, no chord is added from the last point back to the first.
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
      const Point3 &a = points_[i], &b = points_[i + 1];
      // The chord is filed under every cell of its bounding rectangle, not just the cells it
      // passes through. That costs some extra measuring but cannot miss a chord near a query
      // point.
      const int64_t x0 = index(std::min(a.x, b.x) - originX_), x1 = index(std::max(a.x, b.x) - originX_);
      const int64_t y0 = index(std::min(a.y, b.y) - originY_), y1 = index(std::max(a.y, b.y) - originY_);
      // A chord across many cells is looked at for every point instead.
      if (double(x1 - x0 + 1) * double(y1 - y0 + 1) > double(kMaxCellsPerChord)) {
        // With the limit of 64, a chord covering 8 by 8 cells is still filed, while one covering 9
        // by 8 (72 cells) goes here. Without this a long diagonal chord could fill the table with
        // hundreds of thousands of entries.
        long_.push_back(int32_t(i));
        continue;
      }
      for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y) cells_.emplace_back(key(x, y), int32_t(i));
    }
    // nearest2 finds the chords of a cell by binary search, so the entries must be sorted by key
    // before the first query.
    std::sort(cells_.begin(), cells_.end());
  }

  // Flag 1 when every point of the pass (its chord middle for two points; points flagged 0x40
  // left out) lies at least distance - tol from the chords.
  int clears(double distance, double tol, const Trace *pass) const {
    if (!pass || ringCount(pass) < 2) return 0;
    if (points_.empty()) return 1;
    // Comparisons are made on squared distances, which is valid only for a positive limit; a limit
    // of zero or less is therefore accepted outright in check. With distance 5 and tol 0.02 the
    // limit is 4.98, and a point passes when its squared distance is at least 24.8004.
    const double limit = distance - tol;
    auto *first = static_cast<const RingNode *>(pass->used);
    auto check = [&](const Point3 &q) {
      return limit <= 0.0 || nearest2(q, distance) >= limit * limit;
    };
    // For a pass of two points only the middle counts: the ends are not looked at, whatever their
    // flags.
    if (ringCount(pass) == 2) {
      const auto *a = static_cast<const TracePoint *>(first->data);
      const auto *b = static_cast<const TracePoint *>(first->next->data);
      return check(Point3{(a->x + b->x) / 2, (a->y + b->y) / 2, (a->z + b->z) / 2}) ? 1 : 0;
    }
    const RingNode *n = first;
    do {
      const auto *r = static_cast<const TracePoint *>(n->data);
      if (!(r->flags & TRACE_POINT_PIECE_START) && !check(Point3{r->x, r->y, r->z})) return 0;
      n = n->next;
    } while (n != first);
    return 1;
  }

 private:
  // Clamps before the conversion, since casting a double that is out of range or not a number to
  // an integer is undefined. k != k is true only for NaN, which lands at the low end.
  int64_t index(double v) const {
    const double k = std::floor(v / cell_);
    return k > 1e15 ? int64_t(1e15) : (k < -1e15 || k != k) ? int64_t(-1e15) : int64_t(k);
  }
  // Packs the low 32 bits of both indexes, so negative indexes work as well. Should two distant
  // cells share a key, the only effect is that more chords are measured: the distance is computed
  // from the real chord, so the answer stays the same.
  static uint64_t key(int64_t x, int64_t y) { return (uint64_t(x) << 32) ^ (uint64_t(y) & 0xffffffffu); }

  // Squared XY distance from q to the nearest chord within `reach` (DBL_MAX when none is).
  double nearest2(const Point3 &q, double reach) const {
    // A ring of one point has no chord to measure, so the distance to the point itself is taken,
    // regardless of `reach`.
    if (points_.size() == 1) {
      const Point3 &a = points_[0];
      return (q.x - a.x) * (q.x - a.x) + (q.y - a.y) * (q.y - a.y);
    }
    double best = DBL_MAX;
    auto measure = [&](int32_t i) {
      Point3 c{};
      double t = 0.0, d = 0.0;
      cvClosestPointOnSegment2D(&q, &points_[size_t(i)], &points_[size_t(i) + 1], &c, &t, &d);
      best = std::min(best, (q.x - c.x) * (q.x - c.x) + (q.y - c.y) * (q.y - c.y));
    };
    // The long chords are in no cell, so they are measured for every query point. One chord can
    // also turn up in several of the cells below; measuring it again does not change the minimum.
    for (int32_t i : long_) measure(i);
    const int64_t x0 = index(q.x - reach - originX_), x1 = index(q.x + reach - originX_);
    const int64_t y0 = index(q.y - reach - originY_), y1 = index(q.y + reach - originY_);
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) {
        const uint64_t k = key(x, y);
        // INT32_MIN is below every chord number, so the search lands on the first entry of the
        // cell. From there the entries run on until the key changes.
        auto at = std::lower_bound(cells_.begin(), cells_.end(), std::make_pair(k, INT32_MIN));
        for (; at != cells_.end() && at->first == k; ++at) measure(at->second);
      }
    return best;
  }

  static constexpr int64_t kMaxCellsPerChord = 64;
  std::vector<Point3> points_;
  std::vector<int32_t> long_;
  std::vector<std::pair<uint64_t, int32_t>> cells_;   // (cell, chord), sorted
  double cell_ = 1.0, originX_ = 0.0, originY_ = 0.0;
};

// ---------------------------------------------------------------------------------------------
// The pocketing construction

int buildByPocketing(const FacingParams &p, bool plainOpen) {
  int direction = p.direction;
  // An open region without walls or islands has directions 0 and 1 exchanged; other values pass
  // through. The changed value goes only into TracePocketingBuildPasses, and the order flag for
  // such a region is fixed at 1 further down.
  if (plainOpen && (direction == 0 || direction == 1)) direction = 1 - direction;
  const double halfTolerance = p.offsetTolerance / 2.0;
  BsList tree = nullptr;
  int status = TracePocketingBuildPasses(p.orderFlag, p.cleanupFlag, p.cleanupDistance, 1, direction, p.stepOver,
                                         p.offsetTolerance, &halfTolerance, p.roundParams, p.region, p.islands,
                                         &tree);
  if (status == ST_OK && p.tool && p.uncutOut) status = TraceUncutFindCoreMaterial(tree, p.tool, p.uncutOut);

  // A temporary record carries the finished tree as its subTree, because the ordering, cleanup and
  // linking steps work on a record. It is made even when an earlier step failed, so that success
  // and failure share the cleanup at the end.
  TraceNest *record = bslistNewRecord<TraceNest>();
  if (!record) {
    freeRestLists(tree);
    traceFreeTree(&tree);
    // An earlier failure takes precedence over the lack of memory, so the first cause is what gets
    // reported.
    return status != ST_OK ? status : STATUS_ERR(ST_NO_MEMORY);
  }
  record->subTree = tree;
  const int order = plainOpen ? 1 : p.orderFlag;
  if (status == ST_OK) status = TracePocketingOrderRegion(order, record);
  if (status == ST_OK && p.cleanupFlag) status = TraceUncutWalkRegionTree(p.cleanupDistance, p.stepOver, record);
  if (status == ST_OK) status = TracePocketingLinkRegion(1, p.stepOver, order, record);
  // The new passes are added behind any groups the region already has, whereas the island
  // construction replaces them. The pointer is cleared because the groups now belong to the region
  // and record->groups is freed below.
  if (status == ST_OK && record->groups) {
    bslistAppendList(record->groups, &p.region->groups);
    record->groups = nullptr;
  }
  // The rest lists are released while the records that lead to them still exist, so this has to
  // come before the tree is freed.
  freeRestLists(record->subTree);
  traceFreeTree(&record->subTree);
  traceFreeNestList(&record->groups);
  std::free(record);
  return status;
}

// ---------------------------------------------------------------------------------------------
// The island construction

struct IslandBuild {
  // Only a reference, so the parameters must outlive this object. TraceFacingBuildPasses holds
  // them by value for the whole run.
  const FacingParams &p;
  ElemArray *intersections = nullptr;
  TraceList chains = nullptr;
  TraceList islandList = nullptr;
  BsList rings = nullptr;
  BsList crossing = nullptr;
  BsList inside = nullptr;
  BsList passGroups = nullptr;
  explicit IslandBuild(const FacingParams &params) : p(params) {}
  // run and makeWalls return from many places on failure; whatever still hangs on the members at
  // that moment is freed here. A member that has been handed on must therefore be set to null, as
  // run does with passGroups once the region owns them.
  ~IslandBuild() {
    freeTraceList(&chains);
    freeTraceList(&islandList);
    freeRecords(&rings);
    freeRecords(&crossing);
    freeRecords(&inside);
    freePassGroups(&passGroups);
    arrayFree(intersections);
  }
  int run();
  int makeWalls();
};

// Walls: closed chains become islands; an open chain becomes a there-and-back loop at the head of
// the island list, and a copy of it waits at the end of the chain list.
int IslandBuild::makeWalls() {
  // The count is fixed before the loop because copies of open chains are appended to the same list
  // that is being popped. Looping until the list is empty would take up those copies again and
  // never end.
  int count = chains ? bslistCount(chains) : 0;
  int status = ST_OK;
  for (; count > 0 && status == ST_OK; --count) {
    TraceListNode *chain = bslistPop<TraceListNode>(&chains);
    // The flags are set before the copies are taken, so loop and copy both start out from flagged
    // points.
    traceSetPointFlags(TRACE_POINT_WALL, chain->trace);
    if (traceIsClosedXY(chain->trace)) {
      bslistAppend(chain, &islandList);
      continue;
    }
    Trace *back = nullptr, *keep = nullptr;
    status = traceCopy(chain->trace, &back);
    if (status == ST_OK) status = traceCopy(chain->trace, &keep);
    if (status == ST_OK) {
      keep->tag = chain->trace->tag;
      status = traceListAppendTrace(keep, &chains);
      keep = nullptr;
    }
    if (status == ST_OK) {
      // For a chain P0-P1-P2 the reversed copy runs P2-P1-P0. Both runs share their ends, so the
      // joined trace comes back to where it began and can be offset like a closed loop, on both
      // sides of the wall.
      ringReverse(back);
      status = traceJoin(&back, &chain->trace);
    }
    ringFree(&back);
    ringFree(&keep);
    // Insertion at the head reverses the order of the open walls. For open chains A and B the
    // island list becomes B, A, then the closed loops, while the copies wait as A, B. run relies
    // on exactly this when it pairs them up again.
    if (status == ST_OK && chain->trace)
      bslistInsertHead(chain, &islandList);
    else
      freeTraceNode(chain);
  }
  // Every island and wall loop in a ring record of its own.
  while (status == ST_OK && islandList) {
    TraceListNode *item = bslistPop<TraceListNode>(&islandList);
    TraceNest *ring = bslistNewRecord<TraceNest>();
    if (!ring) {
      freeTraceNode(item);
      return STATUS_ERR(ST_NO_MEMORY);
    }
    // The trace moves from the list node to the record and only the empty node is freed. Popping
    // from the head and appending at the end keeps the order of the island list, wall loops first.
    ring->trace = item->trace;
    item->trace = nullptr;
    std::free(item);
    bslistAppend(ring, &rings);
  }
  return status;
}

int IslandBuild::run() {
  int status = arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &intersections);
  if (status != ST_OK) return status;
  // The chains were cut from the region's boundary; if that boundary runs clockwise (-1), their
  // list is reversed before anything is built on it.
  if (chains && orientationOf(p.region->trace) == -1) traceListReverse(chains);

  // Islands are machined as clockwise loops.
  if (p.islands) {
    auto *head = static_cast<TraceNest *>(p.islands);
    TraceNest *island = head;
    do {
      if (island->trace) {
        // The islands belong to the caller, while the steps below reverse and round in place, so
        // they work on copies. The tag is carried over by hand.
        Trace *copy = nullptr;
        if ((status = traceCopy(island->trace, &copy)) != ST_OK) return status;
        copy->tag = island->trace->tag;
        if (orientationOf(copy) == 1) ringReverse(copy);
        if ((status = traceListAppendTrace(copy, &islandList)) != ST_OK) return status;
      }
      island = island->next;
    } while (island != head);
  }
  // Rounding comes before makeWalls, so that the there-and-back loop and the waiting copy of an
  // open wall are made from the same rounded chain.
  if (p.roundParams) {
    if (chains &&
        (status = TRACERoundList(p.offsetTolerance, p.roundParams[0], kRoundUnused, intersections, chains)) != ST_OK)
      return status;
    if (islandList && (status = TRACERoundList(p.offsetTolerance, p.roundParams[0], kRoundUnused, intersections,
                                               islandList)) != ST_OK)
      return status;
  }
  if ((status = makeWalls()) != ST_OK) return status;
  if ((status = TraceFacingOffsetIslands(p.stepOver, p.offsetTolerance, p.simplifyParams, p.roundParams,
                                         intersections, p.region, p.islands, &rings)) != ST_OK)
    return status;

  // The walls' own traces replace their there-and-back loops.
  if (chains) {
    auto *head = static_cast<TraceListNode *>(chains);
    // Walks the copies from the tail and the rings from the head. With open walls A and B the
    // copies are A, B and the rings begin B, A, so each ring gets the copy of its own wall. This
    // has to wait until the offsetting is done, since that needs the closed loops; the later steps
    // need the wall as a single open run.
    TraceListNode *chain = head->prev;
    TraceNest *ring = static_cast<TraceNest *>(rings);
    for (;;) {
      if (!ring) break;
      freeTrace(&ring->trace);
      ring->trace = chain->trace;
      chain->trace = nullptr;
      if (chain == head) break;
      chain = chain->prev;
      ring = ring->next == rings ? nullptr : ring->next;
    }
    freeTraceList(&chains);
  }

  // All generations in one list; closed rings clockwise.
  if (rings) {
    TraceNest *n = static_cast<TraceNest *>(rings);
    for (;;) {
      // Each generation hangs below the first record of the one before it. Appending it to the end
      // of the list being walked means its records are reached later in this same loop, and so are
      // the generations below them.
      if (n->children) {
        bslistAppendList(n->children, &rings);
        n->children = nullptr;
      }
      // The successor is read after the children have been appended, so they count as successors
      // of the last record too, and before n may be unlinked and freed.
      TraceNest *next = n->next == rings ? nullptr : n->next;
      if (!n->trace) {
        bslistUnlink(n, &rings);
        std::free(n);
      } else if (traceIsClosedXY(n->trace) && orientationOf(n->trace) == 1) {
        ringReverse(n->trace);
      }
      if (!next) break;
      n = next;
    }
  }
  // The generations said only in which round a ring was made. After flattening, the nesting is
  // built anew from the rings, and both the rest loop search and the splitting into chains work on
  // that result.
  if ((status = tracenestBuildMixed(&rings)) != ST_OK) return status;
  if (p.cleanupFlag &&
      (status = TraceUncutFindRestLoops(p.orderFlag, p.cleanupDistance, p.simplifyParams, rings)) != ST_OK)
    return status;
  if ((status = TraceFacingSplitBranches(&rings)) != ST_OK) return status;
  if ((status = TraceFacingSortChains(p.region, &rings, &crossing, &inside)) != ST_OK) return status;

  for (TraceNest *record = bslistPop<TraceNest>(&crossing); record; record = bslistPop<TraceNest>(&crossing)) {
    PtrArray *boundaryPieces = nullptr, *ringPieces = nullptr;
    auto *group = static_cast<TraceGroup *>(record->groups);
    // Empties group->traces: rings cut at the boundary come back as lists of pieces, one array
    // slot per ring that has any, and the boundary is cut at the same crossings. The two arrays
    // together are what the connecting step builds passes from.
    if (group) status = TraceFacingClipGroup(p.region, intersections, &group->traces, &boundaryPieces, &ringPieces);
    if (status == ST_OK && ringPieces && boundaryPieces) {
      if (p.direction == 1) {
        for (int k = 0; k < ringPieces->count; ++k)
          if (ringPieces->data[k]) traceListReverse(static_cast<TraceList>(ringPieces->data[k]));
        status = tracegraphReverseAndConnect(0, ringPieces, boundaryPieces, &passGroups);
      } else if (p.direction == 2) {
        status = tracegraphConnectArrays(ringPieces, boundaryPieces, &passGroups);
      } else {
        status = tracegraphReverseAndConnect(0, ringPieces, boundaryPieces, &passGroups);
      }
    }
    // Run on success and failure alike, so that pieces left over in the arrays, and the rest lists
    // riding on them, do not outlive this round.
    freePieceArray(&ringPieces);
    freePieceArray(&boundaryPieces);
    BsList one = record;
    freeRecords(&one);
    if (status != ST_OK) return status;
  }

  // TraceFacingSortChains handed the inside rings over one by one without their children, so their
  // nesting has to be built again before the steps that walk it.
  if ((status = tracenestBuildMixed(&inside)) != ST_OK) return status;
  if (p.tool && p.uncutOut && (status = TraceUncutFindCoreMaterial(inside, p.tool, p.uncutOut)) != ST_OK)
    return status;
  if (p.cleanupFlag) {
    if (inside && (status = TraceUncutAddDetours(p.cleanupDistance, p.stepOver, inside)) != ST_OK) return status;
    if (passGroups && (status = TraceUncutAddPassDetours(p.cleanupDistance, p.stepOver, passGroups)) != ST_OK)
      return status;
  }
  // This has to run before the inside groups are appended to passGroups. It looks for a pass near
  // the start of each inside loop, and with the loops already in that list a loop would find
  // itself at distance zero.
  if ((status = TraceFacingFinishLoops(p.linkFlag, p.direction, p.stepOver, &passGroups, inside)) != ST_OK)
    return status;

  if (inside) {
    auto *head = static_cast<TraceNest *>(inside);
    TraceNest *record = head;
    do {
      if (record->groups) {
        bslistAppendList(record->groups, &passGroups);
        record->groups = nullptr;
      }
      record = record->next;
    } while (record != head);
  }
  // The rest passes are spliced in by now; the passes leave without attachments.
  releasePassAttachments(passGroups);
  // The region's former passes are replaced only here, after every step that can fail; an earlier
  // return leaves them as they were.
  traceFreeNestList(&p.region->groups);
  p.region->groups = passGroups;
  passGroups = nullptr;
  return ST_OK;
}

}  // namespace

int TraceFacingBuildPasses(FacingParams params) {
  if (!params.region || !params.region->trace) return STATUS_ERR(ST_BAD_ARGS);
  TraceList chains = nullptr;
  int whole = 0;
  int status = tahNestLoops(params.region->trace, &chains, &whole);
  if (status != ST_OK) {
    traceFreeList(&chains);
    return status;
  }
  if (chains) traceListSetTraceTag(params.region->trace->tag, chains);
  const bool hasIslands = params.islands != nullptr;
  // Three cases: chains with `whole` equal to 1 use the pocketing construction, with or without
  // islands; no chains and no islands use it too, as a plain open region; every other mix, such as
  // partial walls or islands in an open region, goes to the island construction.
  if ((chains && whole == 1) || (!chains && !hasIslands)) {
    const bool plainOpen = !chains && !hasIslands;
    traceFreeList(&chains);
    return buildByPocketing(params, plainOpen);
  }
  IslandBuild build(params);
  // From here on the chains belong to `build`, whose destructor frees them if the run fails early.
  build.chains = chains;
  return build.run();
}

int TraceFacingOffsetIslands(double stepOver, double offsetTolerance, const double *simplifyLimit,
                             const double *roundParams, ElemArray *intersections, TraceNest *region, BsList islands,
                             BsList *rings) {
  (void)islands;
  if (!rings || !*rings) return ST_OK;
  const double tol1 = g_toleranceTable.values[1];
  // Written as a negated comparison so that NaN is refused as well as a value that is too small.
  if (!(tol1 >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  if (!region || !region->trace || !intersections) return STATUS_ERR(ST_BAD_ARGS);
  // Loops below this area are dropped. With an offset tolerance of 0.01 and a table value of 1e-6
  // the two terms are 1e-4 and 1e-5, so 1e-4 applies.
  const double minArea = std::max(offsetTolerance * offsetTolerance, 10.0 * tol1);
  const BBox regionBox = boxOf(region->trace);
  // Without a limit every generation would carry the stroked corners of all the ones before it;
  // the offset tolerance keeps the rings from growing point by point.
  const double *limit = simplifyLimit ? simplifyLimit : &offsetTolerance;

  // One generation after the other; each hangs below the first record of the one before.
  BsList generation = *rings;
  // Each round offsets all rings of the current generation by one step-over, cuts the results
  // where they cross, drops the pieces that come too close to a ring, chains the rest into loops
  // and keeps those that still reach the region. The loop ends when a round leaves none.
  for (;;) {
    TraceList offsets = nullptr;
    int status = ST_OK;
    auto *head = static_cast<TraceNest *>(generation);
    TraceNest *ring = head;
    do {
      if (ring->trace) {
        TraceList loops = nullptr;
        status = TraceOffsetTrace(1, stepOver, offsetTolerance, limit, ring->trace, &loops);
        // Taken over even when the call failed, so that the freeing of `offsets` further down
        // covers a partial result.
        if (loops) bslistAppendList(loops, &offsets);
      }
      ring = ring->next;
    } while (status == ST_OK && ring != head);

    // Crossings of the offsets with each other, pairs whose boxes meet only.
    if (status == ST_OK) status = arrayClearElem(intersections);
    if (status == ST_OK && offsets) {
      std::vector<std::pair<TraceListNode *, BBox>> boxed;
      try {
        auto *oHead = static_cast<TraceListNode *>(offsets);
        TraceListNode *o = oHead;
        do {
          boxed.emplace_back(o, boxOf(o->trace));
          o = o->next;
        } while (o != oHead);
      } catch (const std::bad_alloc &) {
        status = STATUS_ERR(ST_NO_MEMORY);
      }
      for (size_t i = 0; status == ST_OK && i < boxed.size(); ++i)
        for (size_t j = i + 1; status == ST_OK && j < boxed.size(); ++j)
          if (boxesMeet(boxed[i].second, boxed[j].second, 1e-6))
            status = traceIntersect(boxed[i].first->trace, boxed[j].first->trace, intersections);
    }

    // Pieces that keep the step-over from every ring of this generation.
    std::vector<ChordGrid> grids;
    std::vector<BBox> ringBoxes;
    try {
      TraceNest *r = head;
      do {
        // A ring's arcs are measured through a copy stroked within the offset tolerance: the chord
        // of an arc alone cuts into the concave side and would reject every offset beside it.
        struct Stroked {
          // The stroked copy lives for one pass of the loop; its destructor frees it even if one
          // of the vectors throws. The grid keeps its own points and is not affected.
          Trace *t = nullptr;
          ~Stroked() {
            if (t) ringFree(&t);
          }
        } stroked;
        if (status == ST_OK && r->trace && traceHasArcs(r->trace))
          status = traceLinearize(offsetTolerance, r->trace, &stroked.t);
        // One grid and one box are added for every ring, even one without a trace, so that index k
        // further down still matches the k-th ring.
        grids.emplace_back();
        grids.back().build(stroked.t ? stroked.t : r->trace, stepOver);
        ringBoxes.push_back(boxOf(r->trace));
        r = r->next;
      } while (r != head);
    } catch (const std::bad_alloc &) {
      status = STATUS_ERR(ST_NO_MEMORY);
    }
    TraceList kept = nullptr;
    while (status == ST_OK && offsets) {
      TraceListNode *offset = bslistPop<TraceListNode>(&offsets);
      TraceList pieces = nullptr;
      if (intersections->count > 0) status = traceSplitAtIntersections(intersections, offset->trace, &pieces);
      if (status == ST_OK && !pieces) {
        // Without any cut the whole offset is the single piece. Clearing the pointer keeps the
        // freeing after the loop from touching the node a second time.
        bslistAppend(offset, &pieces);
        offset = nullptr;
      }
      while (TraceListNode *piece = bslistPop<TraceListNode>(&pieces)) {
        int clears = 1;
        const BBox pieceBox = boxOf(piece->trace);
        TraceNest *r = head;
        // r moves on together with k, which works because grids and boxes were filled in ring
        // order. A ring whose box is more than a step-over away cannot come too close and is
        // skipped. The allowance of twice the offset tolerance is there because the ring is itself
        // measured through a stroked copy: with a step-over of 5 and a tolerance of 0.01, a piece
        // may come as near as 4.98.
        for (size_t k = 0; status == ST_OK && clears && k < grids.size(); ++k, r = r->next)
          if (r->trace && boxesMeet(pieceBox, ringBoxes[k], stepOver))
            clears = grids[k].clears(stepOver, 2.0 * offsetTolerance, piece->trace);
        if (status == ST_OK && clears)
          bslistAppend(piece, &kept);
        else
          freeTraceNode(piece);
      }
      freeTraceNode(offset);
    }
    freeTraceList(&offsets);
    if (status == ST_OK && kept) status = tracegraphChainList(1e-14, 1, &kept);
    if (status == ST_OK && kept && simplifyLimit) status = traceListSimplify(simplifyLimit[0], nullptr, nullptr, &kept);
    if (status == ST_OK && kept) status = traceListRemoveSmall(offsetTolerance, minArea, &kept);
    if (status == ST_OK && kept && bslistCount(kept) >= 2) status = TraceFacingNestLoops(generation, &kept);

    // Closed loops that stay inside the region or touch its boundary make the next generation.
    BsList next = nullptr;
    TraceList loops = nullptr;
    while (status == ST_OK && kept) {
      TraceListNode *loop = bslistPop<TraceListNode>(&kept);
      int keep = 0;
      // Open remains and loops away from the region are dropped, which is also what ends the
      // growth. A loop that meets the boundary is kept at once; only one that does not is compared
      // for lying inside, so a loop that surrounds the whole region falls away.
      if (loop->trace && traceIsClosedXY(loop->trace) && boxesMeet(boxOf(loop->trace), regionBox, 1e-6)) {
        status = traceIntersects(1e-14, loop->trace, region->trace, &keep);
        if (status == ST_OK && !keep) {
          int relation = 0;
          status = tracenestCompareTraces(loop->trace, region->trace, &relation);
          keep = relation == 1;
        }
      }
      if (status == ST_OK && keep)
        bslistAppend(loop, &loops);
      else
        freeTraceNode(loop);
    }
    freeTraceList(&kept);
    if (status == ST_OK && loops && roundParams)
      status = TRACERoundList(offsetTolerance, roundParams[0], kRoundUnused, intersections, loops);
    while (status == ST_OK && loops) {
      TraceListNode *loop = bslistPop<TraceListNode>(&loops);
      TraceNest *record = bslistNewRecord<TraceNest>();
      if (!record) {
        freeTraceNode(loop);
        status = STATUS_ERR(ST_NO_MEMORY);
        break;
      }
      record->trace = loop->trace;
      loop->trace = nullptr;
      std::free(loop);
      bslistAppend(record, &next);
    }
    freeTraceList(&loops);
    if (status != ST_OK) {
      // These records are not yet linked to the tree, so they are freed here. The finished
      // generations stay below *rings and remain the caller's.
      freeRecords(&next);
      return status;
    }
    if (!next) return ST_OK;
    // Hung below the first record only, as a place to keep the list; it does not mean that these
    // rings lie inside that one. The caller flattens the generations and works out the real
    // nesting.
    head->children = next;
    generation = next;
  }
}

int TraceFacingNestLoops(BsList reference, TraceList *loops) {
  (void)reference;
  if (!loops) return STATUS_ERR(ST_BAD_ARGS);
  if (!*loops || bslistCount(*loops) < 2) return ST_OK;
  BsList nest = nullptr;
  // The loops are wrapped in nodes, nested, and put back into the same list as
  // tracenestCollectByOrientation selects them, so the list may come back shorter. Loops not
  // selected stay in the tree and are freed with it.
  int status = tracenestCreateNodes(loops, &nest);
  if (status != ST_OK) {
    traceFreeNestTree(&nest);
    return status;
  }
  // The nodes hold the traces now.
  while (TraceListNode *item = bslistPop<TraceListNode>(loops)) std::free(item);
  status = tracenestBuild(&nest);
  if (status == ST_OK) status = tracenestCollectByOrientation(&nest, loops);
  // Whatever the tree still holds owns its traces.
  traceFreeTree(&nest);
  return status;
}

int TraceFacingSplitBranches(BsList *rings) {
  if (!rings) return STATUS_ERR(ST_BAD_ARGS);
  if (!*rings) return ST_OK;
  TraceNest *top = static_cast<TraceNest *>(*rings);
  for (;;) {
    TraceNest *n = top;
    // Follows single children only, so n ends at the innermost ring or at the first record with
    // several children. A child that is its own successor is the only one in its circular list.
    while (n->children && static_cast<TraceNest *>(n->children)->next == n->children)
      n = static_cast<TraceNest *>(n->children);
    if (n->children) {
      TraceNest *after = top;
      // Example: A holds B, B holds C and D, and C holds E and F. The first round gives A, C, D
      // with B still below A; the round for C then gives A, C, E, F, D. Every record left at the
      // top heads a plain chain.
      while (TraceNest *child = bslistPop<TraceNest>(&n->children)) {
        // Insert directly behind `after` in the top-level list.
        TraceNest *following = after->next;
        child->prev = after;
        child->next = following;
        after->next = child;
        following->prev = child;
        after = child;
      }
    }
    // Tested after the insertion, so children moved behind the last record are still visited and
    // split themselves.
    if (top->next == *rings) break;
    top = top->next;
  }
  return ST_OK;
}

int TraceFacingIsInside(const Trace *trace, const TraceNest *region, BsList islands, int *inside) {
  if (!inside) return STATUS_ERR(ST_BAD_ARGS);
  *inside = 0;
  if (!trace) return ST_OK;
  if (!region) return STATUS_ERR(ST_NULL_REF);
  double length = 0.0;
  int status = traceGetLength(trace, &length);
  // A trace with practically no length counts as outside, with a status of success.
  if (status != ST_OK || length < 1e-6) return status;
  Point3 mid{};
  status = traceGetMidPointBetween(trace, nullptr, nullptr, nullptr, nullptr, &mid, nullptr);
  if (status != ST_OK) return status;
  int result = 0;
  // One point in the middle stands for the whole trace. That holds only for a trace that does not
  // cross the boundary, so callers cut at the crossings first or have tested that there are none.
  // Any nonzero result counts as inside.
  status = tracenestIsPointInside(&mid, region, islands, &result);
  if (status == ST_OK) *inside = result != 0 ? 1 : 0;
  return status;
}

int TraceFacingSortChains(TraceNest *region, BsList *rings, BsList *crossing, BsList *inside) {
  if (!region || !region->trace || !rings || !crossing || !inside) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  while (TraceNest *chain = bslistPop<TraceNest>(rings)) {
    TraceNest *record = bslistNewRecord<TraceNest>();
    if (!record) {
      BsList one = chain;
      freeRecords(&one);
      return STATUS_ERR(ST_NO_MEMORY);
    }
    TraceNest *ring = chain;
    while (ring) {
      // The next ring is detached first, because the current one is either freed or moved to
      // `inside` below, and freeing it would take its children along.
      TraceNest *below = bslistPop<TraceNest>(&ring->children);
      if (ring->children) {   // only chains reach here; anything else stays with its ring
        BsList rest = ring->children;
        ring->children = nullptr;
        freeRecords(&rest);
      }
      int crosses = 0;
      if (status == ST_OK && ring->trace) status = touchesBoundary(ring->trace, region, &crosses);
      if (status == ST_OK && crosses) {
        TraceListNode *node = nullptr;
        status = traceListCreateNode(ring->trace, &node);
        if (status == ST_OK && !record->groups) {
          auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
          // Only the node is freed: the trace still belongs to the ring and goes with it a few
          // lines further on.
          if (!group) {
            std::free(node);
            node = nullptr;
            status = STATUS_ERR(ST_NO_MEMORY);
          } else {
            group->next = group->prev = group;
            bslistAppend(group, &record->groups);
          }
        }
        if (status == ST_OK) {
          // The node owns the trace now, so it has to be cleared before the ring is freed.
          // restLoops is cleared only once the attachment has succeeded; otherwise it is freed
          // with the ring.
          ring->trace = nullptr;
          if (ring->restLoops) {
            status = attachRestList(ring->restLoops, node->trace);
            if (status == ST_OK) ring->restLoops = nullptr;
          }
          // All crossing rings of one chain gather in a single group, from the outermost inwards.
          // TraceFacingClipGroup cuts them together, so this order carries over to the array of
          // ring pieces.
          bslistAppend(node, &static_cast<TraceGroup *>(record->groups)->traces);
        }
        BsList one = ring;
        freeRecords(&one);
      } else {
        int in = 0;
        // Reached only by rings that do not touch the boundary, so the test of the middle point
        // decides for the whole ring. Rings outside the region are freed, and islands are left out
        // of the test.
        if (status == ST_OK && ring->trace) status = TraceFacingIsInside(ring->trace, region, nullptr, &in);
        BsList one = ring;
        if (status == ST_OK && in)
          bslistAppend(ring, inside);
        else
          freeRecords(&one);
      }
      ring = below;
      if (status != ST_OK) {
        BsList remaining = ring;
        freeRecords(&remaining);
        break;
      }
    }
    if (record->groups) {
      // Done even after a failure, so that rings already gathered reach the caller and are freed
      // with its lists.
      bslistAppend(record, crossing);
    } else {
      std::free(record);
    }
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

int TraceFacingClipGroup(TraceNest *region, ElemArray *intersections, TraceList *group, PtrArray **boundaryPieces,
                         PtrArray **ringPieces) {
  if (!region || !region->trace || !intersections || !group || !boundaryPieces || !ringPieces)
    return STATUS_ERR(ST_BAD_ARGS);
  const int ringCount = *group ? bslistCount(*group) : 0;
  int status = arrayCreatePtr(std::max(ringCount, 1), 5, ringPieces);
  if (status != ST_OK) return status;
  // Cleared once per group, not per ring: the crossings of all rings add up, and the boundary is
  // cut at all of them together after the loop.
  arrayClearElem(intersections);
  int32_t lastTag = 0;
  TraceList work = nullptr;
  const BBox regionBox = boxOf(region->trace);
  while (status == ST_OK && *group) {
    TraceListNode *ring = bslistPop<TraceListNode>(group);
    if (!ring->trace) {
      std::free(ring);
      continue;
    }
    lastTag = ring->trace->tag;
    // An open ring, such as the trace of an open wall, is passed on whole, without a cut or an
    // inside test, and keeps the rest list it already carries.
    if (!traceIsClosedXY(ring->trace)) {
      bslistAppend(ring, &work);  // alone in the list: nothing to join
    } else {
      if (boxesMeet(boxOf(ring->trace), regionBox, 1e-6))
        status = traceIntersect(ring->trace, region->trace, intersections);
      TraceList pieces = nullptr;
      if (status == ST_OK) status = traceSplitAtIntersections(intersections, ring->trace, &pieces);
      while (TraceListNode *piece = bslistPop<TraceListNode>(&pieces)) {
        int in = 0;
        if (status == ST_OK) status = TraceFacingIsInside(piece->trace, region, nullptr, &in);
        if (status == ST_OK && in) {
          piece->trace->tag = lastTag;
          bslistAppend(piece, &work);
        } else {
          freeTraceNode(piece);
        }
      }
      freeTraceList(&pieces);
      // A join frees the piece merged away with a plain ring free, which cannot release a rest
      // list; so the pieces get their copies of the ring's rest list once they are joined.
      if (status == ST_OK && work) status = traceListJoinNearest(1e-6, &work);
      const TraceList rest = attachedRestList(ring->trace);
      if (status == ST_OK && rest && work) {
        auto *first = static_cast<TraceListNode *>(work);
        TraceListNode *piece = first;
        do {
          // Each piece needs a copy of its own, because an attachment frees its list together with
          // its trace; a shared list would be freed once per piece.
          TraceList copy = nullptr;
          status = traceListCopy(rest, &copy);
          if (status == ST_OK) status = attachRestList(copy, piece->trace);
          if (status != ST_OK) traceFreeList(&copy);
          piece = piece->next;
        } while (status == ST_OK && piece != first);
      }
      freeTraceNode(ring);
    }
    if (status == ST_OK && work) {
      status = arrayAppendPtr(work, *ringPieces);
      // The array slot owns the list from here on. Without clearing it, the next ring's pieces
      // would be added to the same list and the slot would no longer stand for one ring.
      if (status == ST_OK) work = nullptr;
    }
  }
  freeTraceList(&work);
  freeTraceList(group);
  // Created even when nothing was cut, so the caller gets an empty array instead of a null pointer
  // and still goes on to connect the ring pieces.
  if (status == ST_OK) status = arrayCreatePtr(std::max(2 * ringCount, 1), std::max(ringCount, 1), boundaryPieces);
  if (status == ST_OK && intersections->count > 0) {
    TraceList pieces = nullptr;
    status = traceSplitAtIntersections(intersections, region->trace, &pieces);
    if (status == ST_OK && pieces) {
      // The boundary pieces take the tag of the last ring in the group, so in a group with
      // different tags the last one decides.
      traceListSetTraceTag(lastTag, pieces);
      status = arrayAppendPtr(pieces, *boundaryPieces);
    }
    if (status != ST_OK) freeTraceList(&pieces);
  }
  return status;
}

int TraceFacingOrderLoops(BsList inside) {
  if (!inside) return ST_OK;
  auto *head = static_cast<TraceNest *>(inside);
  TraceNest *record = head;
  do {
    int status = TracePocketingOrderNode(1, nullptr, record);
    if (status != ST_OK) return status;
    record = record->next;
  } while (record != head);
  return ST_OK;
}

int TraceFacingLinkLoops(int linkFlag, double stepOver, BsList inside) {
  if (!inside) return ST_OK;
  auto *head = static_cast<TraceNest *>(inside);
  TraceNest *record = head;
  do {
    // Position and state start afresh for every record, so nothing carries over from one inside
    // loop to the next. The resulting passes are collected in the record's own groups.
    Point3 position{};
    int state = 1;
    int status = TracePocketingLinkNode(linkFlag, record, nullptr, stepOver, &position, &state, &record->groups);
    if (status != ST_OK) return status;
    record = record->next;
  } while (record != head);
  return ST_OK;
}

int TraceFacingLinkInsideLoops(int linkFlag, double stepOver, BsList groups, BsList inside) {
  if (!linkFlag || !inside || !groups) return ST_OK;
  // With a step-over of 10 the limit is about 14.14, enough to reach across a right-angled corner
  // between neighbouring passes.
  const double limit = kSqrt2 * stepOver + 1e-6;
  auto *head = static_cast<TraceNest *>(inside);
  TraceNest *record = head;
  do {
    auto *first = static_cast<TraceGroup *>(record->groups);
    auto *node = first ? static_cast<TraceListNode *>(first->traces) : nullptr;
    // Only the first trace of the record's first group is considered. If it is already a link
    // motion, the loop has its approach and is left alone.
    if (node && node->trace && node->motionType != POCKET_MOTION_LINK) {
      const Point3 start = startPoint(node->trace);
      bool done = false;
      auto *gHead = static_cast<TraceGroup *>(groups);
      // The search runs from the last group and its last trace back to the first and takes the
      // first pass within the limit, which need not be the nearest one.
      TraceGroup *g = gHead->prev;
      for (;;) {
        if (g->traces) {
          auto *nHead = static_cast<TraceListNode *>(g->traces);
          TraceListNode *n = nHead->prev;
          for (;;) {
            if (n->trace) {
              Point3 closest{};
              double distance = 0.0;
              int status = traceGetClosestPointXY(&start, n->trace, &closest, &distance, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr);
              if (status != ST_OK) return status;
              if (distance < limit) {
                TraceList line = nullptr;
                if ((status = traceListCreateLine(&closest, &start, &line, nullptr)) != ST_OK) return status;
                static_cast<TraceListNode *>(line)->motionType = FACING_MOTION_CONNECT;
                // The line runs from the pass to the start of the loop and goes to the head of the
                // group, so it is travelled before the loop itself.
                bslistInsertHead(line, &first->traces);
                done = true;
              }
            }
            if (done || n == nHead) break;
            n = n->prev;
          }
        }
        if (done || g == gHead) break;
        g = g->prev;
      }
    }
    record = record->next;
  } while (record != head);
  return ST_OK;
}

int TraceFacingFinishLoops(int linkFlag, int direction, double stepOver, BsList *groups, BsList inside) {
  if (!groups) return STATUS_ERR(ST_BAD_ARGS);
  if (!inside) return ST_OK;
  // The direction has to be settled before ordering and linking, since both work from where the
  // loops start and end.
  TraceOffsetOrientTree(direction, 0, inside);
  int status = TraceFacingOrderLoops(inside);
  if (status == ST_OK) status = TraceFacingLinkLoops(linkFlag, stepOver, inside);
  if (status == ST_OK) status = TraceFacingLinkInsideLoops(linkFlag, stepOver, *groups, inside);
  return status;
}

int TraceFacingAddRampEntries(double clearance, double halfStepOver, int entryType, double linearLength,
                              double angle, double rampHeight, double helixRadius, TraceNest *region) {
  if (!region) return ST_OK;
  const double sine = std::sin(angle);
  // Keeps the division below away from zero and also turns down NaN and angles with a negative
  // sine. Below roughly 0.057 degrees no ramps are added, and the call still succeeds.
  if (!(sine > 0.001)) return ST_OK;
  // Length of the sloped path needed for the height: a height of 2 at 30 degrees gives 2 / 0.5 =
  // 4.
  const double pathLength = rampHeight / sine;
  if (!region->groups) return ST_OK;
  bool haveEnd = false;
  Point3 lastEnd{};
  auto *gHead = static_cast<TraceGroup *>(region->groups);
  TraceGroup *g = gHead;
  do {
    auto *first = static_cast<TraceListNode *>(g->traces);
    double length = 0.0;
    // A group that begins with a link motion, or whose first trace is missing or has practically
    // no length, gets no ramp.
    if (first && first->motionType != POCKET_MOTION_LINK && first->trace &&
        traceGetLength(first->trace, &length) == ST_OK && length >= 1e-6) {
      const Point3 start = startPoint(first->trace);
      // Compared in XY only. A group that starts at the remembered end is entered from there and
      // needs no ramp of its own.
      const bool continues = haveEnd && std::hypot(start.x - lastEnd.x, start.y - lastEnd.y) <= 1e-6;
      if (!continues) {
        auto *lastNode = static_cast<TraceListNode *>(g->traces)->prev;
        lastEnd = endPoint(lastNode->trace ? lastNode->trace : first->trace);
        haveEnd = true;
        // Where the start lies: on the boundary, else on the first island it touches.
        TracePoint *r0 = nullptr, *r1 = nullptr;
        double distance = 0.0;
        int status = traceGetClosestPointXY(&start, region->trace, nullptr, &distance, nullptr, &r0, &r1, nullptr,
                                            nullptr);
        if (status != ST_OK) return status;
        if (distance > 1e-6) {
          // The nearest boundary points say nothing about a start that is not on the boundary, so
          // they are dropped before the islands are tried. If no island is touched either, both
          // stay null and the start is treated as not lying on an open edge, so a ramp is
          // attempted.
          r0 = r1 = nullptr;
          if (region->children) {
            auto *iHead = static_cast<TraceNest *>(region->children);
            TraceNest *island = iHead;
            do {
              if (island->trace) {
                TracePoint *a = nullptr, *b = nullptr;
                status = traceGetClosestPointXY(&start, island->trace, nullptr, &distance, nullptr, &a, &b, nullptr,
                                                nullptr);
                if (status != ST_OK) return status;
                if (distance <= 1e-6) {
                  r0 = a;
                  r1 = b;
                  break;
                }
              }
              island = island->next;
            } while (island != iHead);
          }
        }
        const int32_t open = TRACE_POINT_OPEN_EDGE | TRACE_POINT_PIECE_START;
        // r0 and r1 are the trace points around the closest position. If either is flagged as open
        // edge or piece start, the tool can come in from the side and the ramp is left out.
        const bool onOpenEdge = (r0 && (r0->flags & open)) || (r1 && (r1->flags & open));
        if (!onOpenEdge) {
          Trace *ramp = nullptr;
          int code = 0;
          if (entryType == 7) {
            status = TAHOffsetLinearRamp(region, clearance, first->trace, rampHeight, linearLength, angle, &ramp);
            code = FACING_MOTION_LINEAR_RAMP;
          } else if (entryType == 8) {
            status = TAHOffsetHelixRamp(region, clearance, first->trace, rampHeight, angle, helixRadius, &ramp);
            code = FACING_MOTION_HELIX_RAMP;
          }
          if (status != ST_OK) return status;
          // Covers entry types other than 7 and 8 as well as a linear or helix ramp that succeeded
          // without producing a trace, for instance where `ramp` stays null; the entry then
          // follows the first pass itself.
          if (!ramp && angle > 0.001) {
            status = TAHOffsetPathRamp(region, clearance, halfStepOver, first->trace, pathLength, angle, &ramp);
            if (status != ST_OK) return status;
            code = FACING_MOTION_PATH_RAMP;
          }
          if (ramp) {
            TraceListNode *node = nullptr;
            if ((status = traceListCreateNode(ramp, &node)) != ST_OK) {
              ringFree(&ramp);
              return status;
            }
            node->motionType = code;
            // The ramp becomes the first trace of the group and leads into the pass it was built
            // for. The group owns it from here on.
            bslistInsertHead(node, &g->traces);
          }
        }
      }
    }
    g = g->next;
  } while (g != gHead);
  return ST_OK;
}
