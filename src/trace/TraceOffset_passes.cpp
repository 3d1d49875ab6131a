/*
 * Builds machining passes by offsetting traces in two ways: the passes of one level of a pocket
 * with islands, and groups of evenly stepped offsets beside curves. For a pocket, contours are
 * cleaned, turned and offset into a LevelLoops, which frees whatever it still holds on return; the
 * loops are then cut against each other when there are islands, filtered, finished and appended to
 * the output. For curves, each level is offset from the one before and stored in an array per
 * side, after which the levels and the curve move into one group and passes with near ends are
 * joined.
 */
#include "trace/TraceOffset_passes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "trace/TraceOffset.h"
#include "trace/trace_distance.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"

namespace {

// Serves as the distance at which a point counts as lying on a loop, as the chaining tolerance,
// and as the slack when a step is compared with the width.
constexpr double kZero = 1e-14;
// Distances up to this count as no offset, so the contour itself is used as the loop; it is also
// the floor of the small-area limit.
constexpr double kSmall = 1e-6;
// More levels than this are refused: the level arrays hold one slot per level.
constexpr double kMaxLevels = 1e6;

inline const TracePoint *rec(const RingNode *node) { return static_cast<const TracePoint *>(node->data); }
inline RingNode *firstNode(const Trace *trace) { return static_cast<RingNode *>(trace->used); }

// The first point's Z stands for the whole trace; a null or empty trace gives 0.
double firstZ(const Trace *trace) { return trace && trace->used ? rec(firstNode(trace))->z : 0.0; }

// Turns the trace counter-clockwise (want 1) or clockwise (want -1).
int orient(int want, Trace *trace) {
  int orientation = 0;
  const int status = traceGetOrientation(trace, &orientation);
  if (status != ST_OK) return status;
  // Only the exact opposite is reversed, so a trace reported with orientation 0 is left as it is.
  if (orientation == -want) return ringReverse(trace);
  return ST_OK;
}

// Puts the relation of a piece to a loop in *relation: 1 inside, 0 outside, -1 when the piece's
// middle lies on the loop.
int relationOf(const Trace *piece, const Trace *loop, int *relation) {
  TraceOffsetPieceQuery query{piece, loop, 0};
  const int status = TraceOffsetPieceRelation(&query);
  *relation = query.relation;
  return status;
}

// The loops of one level: those around the boundary first, then those around the islands, and
// the traces they are also cut against. Frees what it owns.
struct LevelLoops {
  // Nodes in these lists own their traces; a list handed on must be set to null here, or the
  // destructor would free it a second time.
  TraceList boundaryLoops = nullptr;
  TraceList islandLoops = nullptr;
  TraceList ownedReferences = nullptr;   // cleaned traces kept as references
  // May hold pointers to the caller's traces, so nothing is ever freed through this vector.
  std::vector<Trace *> references;       // every reference trace (owned or not)

  LevelLoops() = default;
  // A copy would share the lists, and both destructors would free them.
  LevelLoops(const LevelLoops &) = delete;
  LevelLoops &operator=(const LevelLoops &) = delete;
  ~LevelLoops() {
    traceFreeList(&boundaryLoops);
    traceFreeList(&islandLoops);
    traceFreeList(&ownedReferences);
  }
};

// The loops cut at their crossings with each other and with the references, the pieces inside
// the pocket chained into passes; without crossings the loops are kept or dropped whole.
int trimLoops(LevelLoops *level, TraceList *passes) {
  *passes = nullptr;
  // These vectors hold the nodes themselves, so they are valid only while both lists stay intact;
  // the lists are emptied at the very end, after the last relation test.
  const std::vector<TraceListNode *> boundary = bslistRecords<TraceListNode>(level->boundaryLoops);
  const std::vector<TraceListNode *> islands = bslistRecords<TraceListNode>(level->islandLoops);
  std::vector<Trace *> loops;
  for (TraceListNode *n : boundary) loops.push_back(n->trace);
  for (TraceListNode *n : islands) loops.push_back(n->trace);

  ElemArray *crossings = nullptr;
  int status = arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &crossings);
  if (status != ST_OK) return status;
  // Each pair of loops is intersected once, and all crossings gather in one array, so its count
  // tells whether anything at all meets.
  for (size_t i = 0; i < loops.size() && status == ST_OK; ++i) {
    for (size_t j = i + 1; j < loops.size() && status == ST_OK; ++j)
      status = traceIntersect(loops[i], loops[j], crossings);
    // References add cuts but are not in `loops`, so they are never split and no part of them
    // becomes a pass.
    for (size_t k = 0; k < level->references.size() && status == ST_OK; ++k)
      status = traceIntersect(loops[i], level->references[k], crossings);
  }
  if (status != ST_OK) {
    arrayFree(crossings);
    return status;
  }

  // Relation of a trace to the boundary loops (kept when some relation is not 0) and to the island
  // loops (dropped when it lies inside one).
  auto insideSomeBoundary = [&](const Trace *t, bool *yes) {
    *yes = false;
    for (TraceListNode *n : boundary) {
      int r = 0;
      const int s = relationOf(t, n->trace, &r);
      if (s != ST_OK) return s;
      // Being on the loop (-1) counts as well: a piece cut from a boundary loop lies on that very
      // loop and would otherwise be thrown away.
      if (r != 0) {
        *yes = true;
        break;
      }
    }
    return int(ST_OK);
  };
  auto insideSomeIsland = [&](const Trace *t, bool *yes) {
    *yes = false;
    for (TraceListNode *n : islands) {
      int r = 0;
      const int s = relationOf(t, n->trace, &r);
      if (s != ST_OK) return s;
      // Only strictly inside counts: a piece of an island loop gives -1 against its own loop and
      // must survive this test.
      if (r == 1) {
        *yes = true;
        break;
      }
    }
    return int(ST_OK);
  };

  if (crossings->count > 0) {
    TraceList pieces = nullptr;
    // Every loop is split against the full set of crossings, so no resulting piece runs through
    // another loop and its middle point can speak for all of it.
    for (Trace *loop : loops)
      if ((status = traceSplitAtIntersections(crossings, loop, &pieces)) != ST_OK) break;
    arrayFree(crossings);
    TraceList kept = nullptr;
    while (status == ST_OK && pieces) {
      TraceListNode *node = bslistPop<TraceListNode>(&pieces);
      bool inPocket = false, inIsland = false;
      status = insideSomeBoundary(node->trace, &inPocket);
      if (status == ST_OK && inPocket) status = insideSomeIsland(node->trace, &inIsland);
      // For example, a boundary piece running through an island loop gives -1 against its own
      // loop, so it is in the pocket, but 1 against the island, so it is freed.
      if (status == ST_OK && inPocket && !inIsland) {
        bslistAppend(node, &kept);
      } else {
        ringFree(&node->trace);
        std::free(node);
      }
    }
    // Empty after a normal run; after a failure it still holds the pieces not yet sorted.
    traceFreeList(&pieces);
    // The surviving pieces are separate open traces until this chains those whose ends meet.
    if (status == ST_OK && kept) status = tracegraphChainList(kZero, 1, &kept);
    if (status != ST_OK) {
      traceFreeList(&kept);
      return status;
    }
    *passes = kept;
    return ST_OK;
  }
  arrayFree(crossings);

  // No crossings: a boundary loop inside an island loop is dropped, an island loop is kept only
  // inside some boundary loop.
  std::vector<bool> keep;
  // The flags are pushed for boundary loops first and island loops second; the removal loop below
  // reads them back by a running index, so both orders must stay the same.
  for (TraceListNode *n : boundary) {
    bool inIsland = false;
    if ((status = insideSomeIsland(n->trace, &inIsland)) != ST_OK) return status;
    keep.push_back(!inIsland);
  }
  for (TraceListNode *n : islands) {
    bool inside = false;
    for (TraceListNode *b : boundary) {
      int r = 0;
      if ((status = relationOf(n->trace, b->trace, &r)) != ST_OK) return status;
      // An island loop must be strictly inside here, as one outside all boundary loops would cut
      // material beyond the pocket's limit.
      if (r == 1) {
        inside = true;
        break;
      }
    }
    keep.push_back(inside);
  }
  TraceList kept = nullptr;
  size_t k = 0;
  // Popping moves each node either to the kept list or to the heap, which leaves both lists of the
  // level empty for its destructor.
  for (TraceList *from : {&level->boundaryLoops, &level->islandLoops}) {
    while (*from) {
      TraceListNode *node = bslistPop<TraceListNode>(from);
      if (keep[k++]) {
        bslistAppend(node, &kept);
      } else {
        ringFree(&node->trace);
        std::free(node);
      }
    }
  }
  *passes = kept;
  return ST_OK;
}

}  // namespace

namespace {

// Small passes removed, the rest simplified (when asked), set to the level and flagged as
// wall points, then appended to the output.
int finishPasses(TraceList *passes, double tol, const double *simplifyTol, double levelZ, TraceList *out) {
  // The area limit is the square of the tolerance but at least 1e-6: a tolerance of 0.01 gives
  // 1e-4, while 0.0005 would give 2.5e-7 and is raised to 1e-6.
  traceListRemoveSmallAreas(std::max(tol * tol, kSmall), nullptr, passes);
  for (TraceListNode *n : bslistRecords<TraceListNode>(*passes)) {
    if (!n->trace) continue;
    if (simplifyTol) {
      const int status = traceSimplify(*simplifyTol, nullptr, nullptr, n->trace);
      if (status != ST_OK) return status;
    }
    traceSetZ(levelZ, n->trace);
    traceSetPointFlags(TRACE_POINT_WALL, n->trace);
  }
  // The output takes over the nodes, and clearing *passes keeps the caller's later free from
  // touching them. After an earlier return the list is still set and the caller frees it.
  if (*passes) bslistAppendList(*passes, out);
  *passes = nullptr;
  return ST_OK;
}

// The passes of a level once its loops are known.
int levelPasses(LevelLoops *level, bool hasIslands, double tol, const double *simplifyTol, double levelZ,
                TraceList *out) {
  TraceList passes = nullptr;
  int status = ST_OK;
  if (!hasIslands) {
    // Without islands there is nothing to trim against, so the loops pass straight through and the
    // references go unused.
    passes = level->boundaryLoops;
    level->boundaryLoops = nullptr;
  } else {
    status = trimLoops(level, &passes);
  }
  if (status == ST_OK) status = finishPasses(&passes, tol, simplifyTol, levelZ, out);
  traceFreeList(&passes);
  return status;
}

// A cleaned copy of the trace: self-loops trimmed, turned counter-clockwise (want 1) or clockwise.
int cleanedCopy(const Trace *trace, int want, Trace **out) {
  int status = TraceOffsetTrimSelfLoops(trace, out);
  if (status == ST_OK) status = orient(want, *out);
  // A copy that could not be turned is freed here, so callers own *out only on success.
  if (status != ST_OK) ringFree(out);
  return status;
}

// The nest is a circular list, so the walk ends on returning to the first node; a null list must
// be refused before that.
bool hasTraces(BsList nest) {
  if (!nest) return false;
  auto *first = static_cast<TraceNest *>(nest);
  const TraceNest *n = first;
  do {
    if (n->trace) return true;
    n = n->next;
  } while (n != first);
  return false;
}

// The returned pointers refer to nodes of the caller's nest, and nodes without a trace are
// skipped.
std::vector<TraceNest *> islandNodes(BsList nest) {
  std::vector<TraceNest *> nodes;
  for (TraceNest *n : bslistRecords<TraceNest>(nest))
    if (n->trace) nodes.push_back(n);
  return nodes;
}

}  // namespace

int TraceOffsetPocketPasses(int outside, double levelZ, double tol, double /*unused*/, double simplifyTol,
                            double allowance, const double *extra, const MillTool *tool, const TraceNest *outer,
                            BsList islands, double *used, TraceList *out) {
  if (!outer || !outer->trace || !out) return STATUS_ERR(ST_BAD_ARGS);
  try {
    LevelLoops level;
    Trace *boundary = nullptr;
    int status = cleanedCopy(outer->trace, 1, &boundary);
    if (status != ST_OK) return status;
    double r = 0.0;
    // The tool's profile is taken at the height of the contour above the level, so the distance
    // can differ per contour. With the boundary at Z 0, an island at Z -2 and the level at -5, the
    // heights are 5 and 3.
    if ((status = MTOOLGetProfileAtHeight(tool, firstZ(boundary) - levelZ, &r)) != ST_OK) {
      ringFree(&boundary);
      return status;
    }
    double d = r;
    if (outside && extra) d += *extra;
    if (used) *used = d + allowance;
    if (d > kSmall) {
      if (outside)
        status = TraceOffsetTrace(0, d, tol, nullptr, boundary, &level.boundaryLoops);
      else
        status = TraceOffsetTrace(1, d + allowance, tol, nullptr, boundary, &level.boundaryLoops);
      // The cleaned contour becomes a reference only when it was offset; otherwise it is itself a
      // loop and already takes part in the crossings.
      level.references.push_back(boundary);
      // The contour is handed to the level even when the offset failed, so that it has an owner;
      // the offset's status still takes precedence.
      const int kept = traceListAppendTrace(boundary, &level.ownedReferences);
      if (status == ST_OK) status = kept;
    } else {
      status = traceListAppendTrace(boundary, &level.boundaryLoops);
    }
    if (status != ST_OK) return status;

    const bool hasIslands = hasTraces(islands);
    for (TraceNest *node : islandNodes(islands)) {
      Trace *island = nullptr;
      // Islands are turned clockwise and the boundary counter-clockwise, so the left side, side 1,
      // leads into the pocket from both.
      if ((status = cleanedCopy(node->trace, -1, &island)) != ST_OK) return status;
      double ri = 0.0;
      if ((status = MTOOLGetProfileAtHeight(tool, firstZ(island) - levelZ, &ri)) != ST_OK) {
        ringFree(&island);
        return status;
      }
      if (ri > kSmall) {
        TraceList loops = nullptr;
        status = TraceOffsetTrace(1, ri + allowance, tol, nullptr, island, &loops);
        // Loops are appended before the status is looked at, so that a partial result is freed
        // with the level.
        if (loops) bslistAppendList(loops, &level.islandLoops);
        level.references.push_back(island);
        const int kept = traceListAppendTrace(island, &level.ownedReferences);
        if (status == ST_OK) status = kept;
      } else {
        status = traceListAppendTrace(island, &level.islandLoops);
      }
      if (status != ST_OK) return status;
    }
    return levelPasses(&level, hasIslands, tol, &simplifyTol, levelZ, out);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

int TraceOffsetLevelPasses(double tol, double distance, const TraceNest *outer, BsList islands, TraceList *out) {
  if (!outer || !outer->trace || !out) return STATUS_ERR(ST_BAD_ARGS);
  try {
    const std::vector<TraceNest *> islandList = islandNodes(islands);
    // The first island with a trace sets the level's Z; the outer contour does so only when there
    // are no islands.
    const double levelZ = islandList.empty() ? firstZ(outer->trace) : firstZ(islandList.front()->trace);
    const bool offset = distance > kSmall;
    LevelLoops level;

    // Offsets of a cleaned copy at the level, or the copy itself when the distance is nil.
    auto loopsOf = [&](const Trace *trace, int want, TraceList *into) {
      Trace *cleaned = nullptr;
      int status = cleanedCopy(trace, want, &cleaned);
      if (status != ST_OK) return status;
      traceSetZ(levelZ, cleaned);
      // With no distance the cleaned copy itself becomes the loop and moves into the list, so it
      // is not freed here.
      if (!offset) return traceListAppendTrace(cleaned, into);
      TraceList loops = nullptr;
      status = TraceOffsetTrace(1, distance, tol, nullptr, cleaned, &loops);
      ringFree(&cleaned);
      if (loops) bslistAppendList(loops, into);
      // The reference is the caller's original trace, as the cleaned copy is already freed; it
      // stays out of ownedReferences and must outlive the level.
      if (status == ST_OK) level.references.push_back(const_cast<Trace *>(trace));
      return status;
    };
    int status = loopsOf(outer->trace, 1, &level.boundaryLoops);
    for (size_t i = 0; i < islandList.size() && status == ST_OK; ++i)
      status = loopsOf(islandList[i]->trace, -1, &level.islandLoops);
    if (status != ST_OK) return status;
    return levelPasses(&level, !islandList.empty(), tol, nullptr, levelZ, out);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

int TraceOffsetPieceRelation(TraceOffsetPieceQuery *query) {
  if (!query || !query->piece || !query->loop || !query->piece->used) return STATUS_ERR(ST_NULL_REF);
  // This value stays when the middle point lies on the loop, where an inside test would have no
  // dependable answer.
  query->relation = -1;
  RingNode *first = firstNode(query->piece), *last = first->prev;
  const TracePoint *f = rec(first);
  const Point3 start{f->x, f->y, f->z};
  Point3 middle{};
  // One point halfway along the piece decides for the whole, which holds only for pieces that do
  // not cross the loop.
  int status = traceGetMidPointBetween(query->piece, first, &start, last, nullptr, &middle, nullptr);
  if (status != ST_OK) return status;
  double distance = 0.0;
  status = traceGetClosestPointXY(&middle, query->loop, nullptr, &distance, nullptr, nullptr, nullptr, nullptr,
                                  nullptr);
  if (status != ST_OK) return status;
  if (distance <= kZero) return ST_OK;
  int inside = 0;
  if ((status = traceIsPointInside(&middle, query->loop, &inside)) != ST_OK) return status;
  query->relation = inside;
  return ST_OK;
}

void TraceOffsetFreeLevels(PtrArray **array) {
  if (!array || !*array) return;
  for (int i = 0; i < (*array)->count; ++i) {
    // A slot may be null, since TraceOffsetBuildCurveGroup empties slots as it takes their loops.
    TraceList list = (*array)->data[i];
    traceFreeList(&list);
  }
  arrayFree(*array);
  *array = nullptr;
}

namespace {

// Offsets of the trace at `count` levels on one side, into the array; stops at a level that
// yields nothing.
int buildLevels(int side, int count, double step, double tol, const double *limit, const Trace *trace,
                PtrArray *levels) {
  TraceList previous = nullptr;
  for (int i = 0; i < count; ++i) {
    TraceList loops = nullptr;
    // The first level is offset from the trace and later ones from the loops of the level before,
    // so level i lies i + 1 steps away.
    const int status = i == 0 ? TraceOffsetTrace(side, step, tol, limit, trace, &loops)
                              : TraceOffsetList(side, step, tol, limit, previous, &loops);
    if (status != ST_OK) {
      traceFreeList(&loops);
      return status;
    }
    // The inside of a closed trace can be used up before the count is reached; the array then
    // simply holds fewer levels.
    if (!loops) break;
    const int appended = arrayAppendPtr(loops, levels);
    if (appended != ST_OK) {
      traceFreeList(&loops);
      return appended;
    }
    // Only borrowed: the array owns these loops from the append on.
    previous = loops;
  }
  return ST_OK;
}

}  // namespace

int TraceOffsetNestedSteps(int side, int bothSides, double width, double step, double tol, const double *limit,
                           const Trace *trace, PtrArray **left, PtrArray **right) {
  if (!left || !right) return STATUS_ERR(ST_BAD_ARGS);
  *left = *right = nullptr;
  // Written with negations so that a NaN step or width also ends here, with both outputs null and
  // no error.
  if (!trace || !(step >= kSmall) || !(width > kSmall)) return ST_OK;
  const double ratio = width / step;
  // Checked before the conversion to int, which is undefined for a ratio out of range or infinite.
  if (!(ratio <= kMaxLevels)) return STATUS_ERR(ST_BAD_ARGS);
  int n = int(ratio);
  // The step is shrunk so that whole steps fill the width and none exceeds the one asked for.
  // Width 10 with step 3 gives n = 3, but 10 / 3 is over 3, so n becomes 4 and the step 2.5. Width
  // 9 keeps 3 steps of 3.
  if (n == 0 || width / n > step + kZero) {
    ++n;
    step = width / n;
  }
  PtrArray *levels[2] = {nullptr, nullptr};   // [0] this side, [1] the other
  int status = arrayCreatePtr(n, 1, &levels[0]);
  // The second array is made even when one side is asked for; it then stays empty rather than
  // null.
  if (status == ST_OK) status = arrayCreatePtr(n, 1, &levels[1]);
  if (status == ST_OK) status = buildLevels(side, n, step, tol, limit, trace, levels[0]);
  if (status == ST_OK && bothSides) status = buildLevels(side == 1 ? 0 : 1, n, step, tol, limit, trace, levels[1]);
  // The outputs are still null at this point, so a failed call leaves the caller nothing to free.
  if (status != ST_OK) {
    TraceOffsetFreeLevels(&levels[0]);
    TraceOffsetFreeLevels(&levels[1]);
    return status;
  }
  *left = side == 1 ? levels[0] : levels[1];
  *right = side == 1 ? levels[1] : levels[0];
  return ST_OK;
}

int TraceOffsetBuildCurveGroup(int zigzag, double step, Trace *curve, PtrArray *first, PtrArray *second,
                               BsList *groups) {
  if ((!first && !second) || !groups) return STATUS_ERR(ST_BAD_ARGS);
  auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  if (!group) return STATUS_ERR(ST_NO_MEMORY);
  // A lone node of a circular list links to itself.
  group->next = group->prev = group;
  TraceListNode *curveNode = nullptr;
  if (curve) {
    // The last step that can fail comes before any loop leaves the arrays, so on an error the
    // caller still owns the curve and all levels.
    const int status = traceListCreateNode(curve, &curveNode);
    if (status != ST_OK) {
      std::free(group);
      return status;
    }
  }
  // From here nothing fails: the loops move out of the arrays in machining order.
  auto takeLevel = [&](PtrArray *levels, int i, TraceList *ordered) {
    TraceList list = levels->data[i];
    // The slot is cleared because the loops now belong to the ordered list and the arrays are
    // freed later.
    levels->data[i] = nullptr;
    if (!list) return;
    // Even levels are reversed on both sides while the curve is not, so directions alternate right
    // across it: level 1 forward, level 0 reversed, curve forward, level 0 reversed, level 1
    // forward.
    if (zigzag && i % 2 == 0) traceListReverse(list);
    bslistAppendList(list, ordered);
  };
  TraceList ordered = nullptr;
  // The first side runs from its farthest level in to the curve and the second from the curve
  // outwards, so the passes sweep the strip once from edge to edge.
  if (first)
    for (int i = first->count - 1; i >= 0; --i) takeLevel(first, i, &ordered);
  if (curveNode) bslistAppend(curveNode, &ordered);
  if (second)
    for (int i = 0; i < second->count; ++i) takeLevel(second, i, &ordered);
  if (first) arrayClearPtr(first);
  if (second) arrayClearPtr(second);

  // Passes whose ends lie closer than 1.5 steps are joined by a straight move.
  TraceListNode *current = nullptr;
  while (ordered) {
    TraceListNode *next = bslistPop<TraceListNode>(&ordered);
    if (!next->trace || !next->trace->used) {
      ringFree(&next->trace);
      std::free(next);
      continue;
    }
    if (current) {
      const TracePoint *end = rec(firstNode(current->trace)->prev);
      const TracePoint *start = rec(firstNode(next->trace));
      // The gap is measured in XY from the end of the pass built so far, which may already hold
      // several joined traces. A merge that fails is no error: the trace just starts a pass of its
      // own.
      if (std::hypot(start->x - end->x, start->y - end->y) < 1.5 * step &&
          ringMergeInto(&next->trace, &current->trace) == ST_OK) {
        // Only the node is freed, since its points now belong to the current pass.
        std::free(next);
        continue;
      }
    }
    bslistAppend(next, &group->traces);
    current = next;
  }
  bslistAppend(group, groups);
  return ST_OK;
}

int TraceOffsetListForCurves(int zigzag, int side, int bothSides, double width, double step, double tol,
                             const double *limit, TraceList curves, BsList *groups) {
  if (!groups) return STATUS_ERR(ST_BAD_ARGS);
  if (!curves) return ST_OK;
  try {
    for (TraceListNode *node : bslistRecords<TraceListNode>(curves)) {
      if (!node->trace) continue;
      PtrArray *left = nullptr, *right = nullptr;
      int status = TraceOffsetNestedSteps(side, bothSides, width, step, tol, limit, node->trace, &left, &right);
      if (status == ST_OK) {
        // The arrays come back as left and right; this restores the asked side as first and the
        // other as second.
        PtrArray *first = side == 1 ? left : right;
        PtrArray *second = side == 1 ? right : left;
        status = TraceOffsetBuildCurveGroup(zigzag, step, node->trace, first, second, groups);
        // The group owns the curve now, so the caller's list keeps a node with a null trace, which
        // this loop skips if run again.
        if (status == ST_OK) node->trace = nullptr;
      }
      // Needed on success too: the loops have moved out, but the arrays themselves remain.
      TraceOffsetFreeLevels(&left);
      TraceOffsetFreeLevels(&right);
      if (status != ST_OK) return status;
      // Polled after each finished curve, so on an abort the groups made so far stay in *groups.
      if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}
