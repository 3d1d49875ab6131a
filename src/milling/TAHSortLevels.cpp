/*
 * Puts the regions of a top-down list of levels into machining order by moving nest nodes from the
 * levels into one list and appending one order entry for each. The level-by-level way collects all
 * nests first and then flattens them. The depth-first way builds the nests, lifts inner regions to
 * the top, and then repeatedly takes the first region left on the highest level and goes down from
 * it. There the levels' nest lists are the shared state: what is still in them is what remains to
 * be machined, so each region has to be unlinked when it is taken.
 */
#include "milling/TAHSortLevels.h"

#include "core/bs.h"
#include "core/status.h"
#include "milling/taftrace.h"
#include "milling/tahnest.h"
#include "trace/trace_inside.h"
#include "trace/trace_measure.h"

namespace {

// The entry only points at the region, so the order array is of use only as long as the list that
// holds the regions.
int appendEntry(TraceNest *region, int newColumn, ElemArray *order) {
  const LevelOrderEntry entry{region, newColumn};
  return arrayAppendElem(&entry, order);
}

// The element size is compared because entries of this type would not fit an array made for
// another one.
bool orderUsable(const ElemArray *order) { return order && order->elemSize == int(sizeof(LevelOrderEntry)); }

// Moves the regions inside the islands of every top entry to the end of the level's nest list
// as top entries of their own; the list is walked as it grows.
void liftNested(PassRecord *level) {
  auto *head = static_cast<TraceNest *>(level->nest);
  if (!head) return;
  TraceNest *node = head;
  do {
    // Levels of the nest alternate: children of a region are islands, and children of an island
    // are regions again.
    if (auto *first = static_cast<TraceNest *>(node->children)) {
      TraceNest *island = first;
      do {
        if (island->children) {
          // Appended behind the current node, so the outer walk gets to them and lifts what they
          // hold in turn. Region A with an island around B, which has an island around C, ends as
          // A, B, C.
          bslistAppendList(island->children, &level->nest);
          // Otherwise the regions would hang in two places at once.
          island->children = nullptr;
        }
        island = island->next;
      } while (island != first);
    }
    node = node->next;
  } while (node != static_cast<TraceNest *>(level->nest));
}

}  // namespace

// Links the levels first, then splices their nests together from the head level on. Collecting
// only moves nodes, so nested regions stay below their islands.
int TAHSortLevelsCollect(BsList levels, BsList *regions) {
  if (!levels) return STATUS_ERR(ST_NULL_REF);
  if (!regions) return STATUS_ERR(ST_BAD_ARGS);
  auto *head = static_cast<PassRecord *>(levels);
  int status = tahnestLinkLevels(head);
  if (status != ST_OK) return status;
  PassRecord *level = head;
  do {
    if (level->nest) {
      bslistAppendList(level->nest, regions);
      level->nest = nullptr;
    }
    level = level->next;
  } while (level != head);
  return ST_OK;
}

// Recurses two nest levels at a time, which is how islands are passed over. For A with an island
// holding B, followed by C, the entries are A, B, C.
int TAHSortLevelsFlatten(BsList list, ElemArray *order) {
  if (!orderUsable(order)) return STATUS_ERR(ST_BAD_ARGS);
  auto *head = static_cast<TraceNest *>(list);
  if (!head) return ST_OK;
  TraceNest *node = head;
  do {
    int status = appendEntry(node, 0, order);
    if (status != ST_OK) return status;
    if (auto *first = static_cast<TraceNest *>(node->children)) {
      TraceNest *child = first;
      do {
        if ((status = TAHSortLevelsFlatten(child->children, order)) != ST_OK) return status;
        child = child->next;
      } while (child != first);
    }
    node = node->next;
  } while (node != head);
  return ST_OK;
}

int TAHSortLevelsByLevel(BsList levels, BsList *regions, ElemArray *order) {
  if (!levels) return ST_OK;
  if (!regions || !orderUsable(order)) return STATUS_ERR(ST_BAD_ARGS);
  BsList collected = nullptr;
  // Collected into a list of its own so that regions already in *regions do not get entries a
  // second time.
  int status = TAHSortLevelsCollect(levels, &collected);
  if (status == ST_OK) status = TAHSortLevelsFlatten(collected, order);
  // Done even if flattening failed, because the regions have left their levels and need an owner.
  if (collected) bslistAppendList(collected, regions);
  return status;
}

int TAHSortLevelsInside(const TraceNest *a, const TraceNest *b, int *inside) {
  if (!inside) return STATUS_ERR(ST_BAD_ARGS);
  *inside = 0;
  if (!a || !b || !a->trace || !b->trace) return ST_OK;
  BBox boxA{}, boxB{};
  // A box that cannot be had counts as not inside, and the call still returns ST_OK.
  if (traceGetBBox(a->trace, &boxA) != ST_OK || traceGetBBox(b->trace, &boxB) != ST_OK) return ST_OK;
  // Lets equal outlines on two levels pass despite rounding: an edge at 10.0005 still lies within
  // one at 10 grown to 10.001.
  const Point3 margin{0.001, 0.001, 0.0};
  bsExpandBox(&boxB, &margin);
  // The levels lie at different heights: the boxes are compared in XY.
  const Point3 lo{boxA.minX, boxA.minY, boxA.minZ}, hi{boxA.maxX, boxA.maxY, boxA.maxZ};
  int loIn = 0, hiIn = 0;
  bsBoxContainsPointXY(&lo, &boxB, &loIn);
  bsBoxContainsPointXY(&hi, &boxB, &hiIn);
  // Two opposite corners are enough, since both boxes are parallel to the axes.
  if (!loIn || !hiIn) return ST_OK;
  Point3 p{};
  int found = 0;
  // One inner point stands for all of a, which is cheaper than comparing the outlines.
  if (traceGetInteriorPoint(0.001, a->trace, &p, &found) != ST_OK || !found) return ST_OK;
  int result = 0;
  traceIsPointInside(&p, b->trace, &result);
  *inside = result;
  return ST_OK;
}

// For a region on the last level *below wraps round to the head of the ring, which
// TAHSortLevelsDescend takes as the end.
int TAHSortLevelsTakeFirst(BsList levels, PassRecord **below, TraceNest **region) {
  if (!below || !region) return STATUS_ERR(ST_BAD_ARGS);
  *below = nullptr;
  *region = nullptr;
  auto *head = static_cast<PassRecord *>(levels);
  if (!head) return ST_OK;
  PassRecord *level = head;
  do {
    if (level->nest) {
      auto *node = static_cast<TraceNest *>(level->nest);
      int status = bslistUnlink(node, &level->nest);
      if (status != ST_OK) return status;
      *region = node;
      *below = level->next;
      return ST_OK;
    }
    level = level->next;
  } while (level != head);
  return ST_OK;
}

int TAHSortLevelsClearAbove(BsList levels, const PassRecord *level, const TraceNest *upper, const TraceNest *lower,
                            int *clear) {
  if (!clear) return STATUS_ERR(ST_BAD_ARGS);
  *clear = 1;
  auto *head = static_cast<PassRecord *>(levels);
  if (!head || !level) return ST_OK;
  const PassRecord *above = head;
  do {
    if (above->nest) {
      // Levels run from the top down, so the first one with regions left at or below this height
      // ends the search.
      if (above->z <= level->z) return ST_OK;
      auto *first = static_cast<TraceNest *>(above->nest);
      const TraceNest *y = first;
      do {
        int lowerIn = 0, upperIn = 0;
        TAHSortLevelsInside(lower, y, &lowerIn);
        if (lowerIn) TAHSortLevelsInside(upper, y, &upperIn);
        // Only a region that holds lower but not upper blocks the way down. With upper at 20 and
        // lower at 10, a region left at 30 over lower alone gives 0; one that covers both does not
        // count.
        if (lowerIn && !upperIn) {
          *clear = 0;
          return ST_OK;
        }
        y = y->next;
      } while (y != first);
    }
    above = above->next;
  } while (above != head);
  return ST_OK;
}

int TAHSortLevelsDescend(BsList levels, PassRecord *level, TraceNest *upper, ElemArray *order, BsList *regions) {
  if (!orderUsable(order) || !regions) return STATUS_ERR(ST_BAD_ARGS);
  auto *head = static_cast<PassRecord *>(levels);
  // A level without regions ends the column, so no level is skipped. Reaching the head means the
  // ring has come round.
  while (level && level != head && level->nest) {
    auto *first = static_cast<TraceNest *>(level->nest);
    TraceNest *x = first, *taken = nullptr;
    do {
      int inside = 0, clear = 0;
      TAHSortLevelsInside(x, upper, &inside);
      if (inside) TAHSortLevelsClearAbove(levels, level, upper, x, &clear);
      if (inside && clear) {
        taken = x;
        break;
      }
      x = x->next;
    } while (x != first);
    if (!taken) return ST_OK;
    int status = bslistUnlink(taken, &level->nest);
    if (status == ST_OK) status = appendEntry(taken, 0, order);
    if (status == ST_OK) status = bslistAppend(taken, regions);
    if (status != ST_OK) return status;
    // The next region has to lie inside this one, not just inside the one the column began with.
    upper = taken;
    level = level->next;
  }
  return ST_OK;
}

// With A1 and B1 on the upper level and A2 and B2 below them, the order is A1, A2, B1, B2 with
// flags 1, 0, 1, 0, where the level-by-level way gives A1, B1, A2, B2.
int TAHSortLevelsDepthFirst(BsList levels, BsList *regions, ElemArray *order) {
  if (!levels) return STATUS_ERR(ST_NULL_REF);
  if (!regions || !orderUsable(order)) return STATUS_ERR(ST_BAD_ARGS);
  auto *head = static_cast<PassRecord *>(levels);
  PassRecord *level = head;
  do {
    if (level->loops) {
      int status = tahnestBuildLevel(level);
      if (status != ST_OK) return status;
      // The descent looks only at top entries, so inner regions have to be lifted before it
      // starts.
      liftNested(level);
    }
    level = level->next;
  } while (level != head);
  for (;;) {
    PassRecord *below = nullptr;
    TraceNest *region = nullptr;
    int status = TAHSortLevelsTakeFirst(levels, &below, &region);
    // Also the normal way out: no region left with ST_OK. Each pass removes at least one region,
    // so the loop ends.
    if (status != ST_OK || !region) return status;
    if ((status = bslistAppend(region, regions)) != ST_OK) return status;
    if ((status = appendEntry(region, 1, order)) != ST_OK) return status;
    if ((status = TAHSortLevelsDescend(levels, below, region, order, regions)) != ST_OK) return status;
  }
}
