// Contour-parallel pocketing: the loop tree of a region, its seams and its linking into passes.
// The tree walks keep their own stacks, so a pocket of thousands of levels needs no deep
// recursion.

#include "trace/TracePocketing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/array.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/TRACERound.h"
#include "trace/TraceOffset.h"
#include "trace/TraceUncut_rest.h"
#include "trace/trace.h"
#include "trace/trace_distance.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"

namespace {

// Builds the loops of a pocket by offsetting a region again and again, then picks their seams and
// strings them into groups of cutting passes. Building works down from copies of the region: the
// loops found inside a node become its children, and a branch ends when no closed loop is left.
// One intersection array and one island list are shared by the whole build, and the island list
// changes as loops merge with islands. The ordering and linking functions walk each region's
// subTree. Ordering has to come before linking, because linking moves the traces out of the nodes
// into region->groups and leaves the nodes empty.
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kRoundUnused = 135.0;

// A nest record over the trace; null when memory runs out.
TraceNest *newNest(Trace *trace) {
  TraceNest *node = bslistNewRecord<TraceNest>();
  // The node takes over the trace only when it could be created; on null the trace still belongs
  // to the caller.
  if (node) node->trace = trace;
  return node;
}

// A copy with the source's tag and every point flagged as a wall.
int copyAsWall(const Trace *source, Trace **out) {
  int status = traceCopy(source, out);
  if (status != ST_OK) return status;
  (*out)->tag = source->tag;
  // The flag marks the points as wall, so the copy can be told apart from loops made by
  // offsetting.
  traceSetPointFlags(TRACE_POINT_WALL, *out);
  return ST_OK;
}

// The point that stands for a whole piece in the inside tests. The ends of a piece lie on the loop
// that cut it, where inside and outside cannot be told apart, while its middle lies clearly on one
// side.
Point3 halfwayPoint(const Trace *trace) {
  Point3 point{}, tangent{};
  traceGetEndFrame(2, trace, &point, &tangent);
  return point;
}

Point3 startPoint(const Trace *trace) {
  Point3 point{}, tangent{};
  traceGetEndFrame(0, trace, &point, &tangent);
  return point;
}

double distanceXY(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }

BBox boxOf(const Trace *trace) {
  BBox box;
  bsInitBox(&box);
  traceGetBBox(trace, &box);
  return box;
}

// Touching boxes count as meeting, and so do boxes with a gap of up to the margin. With margin
// 1e-6, x ranges 0..1 and 1.0000005..2 still meet.
bool boxesMeet(const BBox &a, const BBox &b, double margin) {
  return a.minX <= b.maxX + margin && b.minX <= a.maxX + margin && a.minY <= b.maxY + margin &&
         b.minY <= a.maxY + margin;
}

bool inBox(const Point3 &p, const BBox &box, double margin) {
  return p.x >= box.minX - margin && p.x <= box.maxX + margin && p.y >= box.minY - margin &&
         p.y <= box.maxY + margin;
}

// Non-zero answer of the inside test (inside or on the boundary); points outside the loop's box
// are outside without a test.
int pointInLoop(const Point3 &point, const Trace *loop, int *inside) {
  *inside = 0;
  // The box test is cheap and spares the full inside test for distant points. Its margin keeps
  // points on the boundary from being rejected by rounding.
  if (!inBox(point, boxOf(loop), 1e-6)) return ST_OK;
  int result = 0;
  int status = traceIsPointInside(&point, loop, &result);
  if (status != ST_OK) return status;
  *inside = result != 0;
  return ST_OK;
}

// 1 when the point lies in (or on) any trace of the list.
int pointInAny(const Point3 &point, TraceList list, int *inside) {
  *inside = 0;
  // An empty list contains nothing, so the point counts as outside and the call succeeds.
  if (!list) return ST_OK;
  auto *head = static_cast<TraceListNode *>(list);
  TraceListNode *n = head;
  do {
    if (n->trace) {
      int status = pointInLoop(point, n->trace, inside);
      // The first hit settles the answer, so the remaining traces are not tested.
      if (status != ST_OK || *inside) return status;
    }
    n = n->next;
  } while (n != head);
  return ST_OK;
}

// Moves the traces closed in XY into new nodes appended to *nodes, in order; the others are
// freed. The list ends empty.
int adoptClosed(TraceList *list, BsList *nodes) {
  // After a failure the loop keeps popping, so the list is drained and its traces are freed. Nodes
  // appended before the failure stay in *nodes.
  int status = ST_OK;
  while (TraceListNode *item = bslistPop<TraceListNode>(list)) {
    if (status == ST_OK && item->trace && traceIsClosedXY(item->trace)) {
      TraceNest *node = newNest(item->trace);
      if (!node) {
        status = STATUS_ERR(ST_NO_MEMORY);
        traceFreeListNode(&item);
        // The item is already freed here, so the shared free at the bottom must be skipped.
        continue;
      }
      // The nest node owns the trace now. Without clearing the pointer, freeing the list node
      // would free the trace as well.
      item->trace = nullptr;
      bslistAppend(node, nodes);
    }
    traceFreeListNode(&item);
  }
  return status;
}

// Splits every trace of the list at the places the array names; each piece whose halfway point
// `keep` accepts goes to *kept with the source's tag, the others are freed. The list ends empty.
template <typename Keep>
int splitAndKeep(const ElemArray *array, TraceList *list, TraceList *kept, Keep keep) {
  // As in adoptClosed, a failure stops the work but not the draining. Pieces already accepted stay
  // in *kept for the caller to free.
  int status = ST_OK;
  while (TraceListNode *item = bslistPop<TraceListNode>(list)) {
    TraceList pieces = nullptr;
    if (status == ST_OK) status = traceSplitAtIntersections(array, item->trace, &pieces);
    const int32_t tag = item->trace ? item->trace->tag : 0;
    while (TraceListNode *piece = bslistPop<TraceListNode>(&pieces)) {
      int accept = 0;
      if (status == ST_OK && piece->trace) status = keep(piece->trace, &accept);
      if (status == ST_OK && accept) {
        piece->trace->tag = tag;
        // A popped node is turned back into a ring of one before it is appended to another list.
        piece->next = piece->prev = piece;
        bslistAppend(piece, kept);
      } else {
        traceFreeListNode(&piece);
      }
    }
    traceFreeListNode(&item);
  }
  return status;
}

// What one level of the walk needs besides the node.
struct LevelContext {
  // These values are the same for each node of one build.
  int reverse, rest;
  double restDistance, stepOver, tolerance;
  // Both pointers may be null, which switches off the simplification and the corner rounding
  // respectively.
  const double *simplifyLimit, *cornerRadius;
  // Scratch space, cleared for each node. It is shared so that a deep tree does not allocate an
  // array per level.
  ElemArray *intersections;
  // The islands not yet merged into a loop. A level takes out those its loops cross and adds holes
  // it finds, so nodes visited later see the changed list.
  TraceList *islands;
};

// The loops one step-over inside the node, with the islands they cross merged in, become its
// children; with rest set, the rest passes between the node and them hang on it.
int buildNodeLevel(const LevelContext &c, TraceNest *n) {
  // A node without a trace has nothing to offset and gets no children.
  if (!n->trace) return ST_OK;
  TraceList offsets = nullptr, restLoops = nullptr, kept = nullptr, crossed = nullptr;
  // Without a limit the stroked corners of every level would pile up in the next one; the
  // tolerance bounds the simplification of the offset input then.
  const double *offsetLimit = c.simplifyLimit ? c.simplifyLimit : &c.tolerance;
  int status = TraceOffsetTrace(1, c.stepOver, c.tolerance, offsetLimit, n->trace, &offsets);
  double area = 0.0;
  // Measured on the node's own loop for the small-area filter further down.
  if (status == ST_OK) traceGetArea(n->trace, &area);
  // The rest loops compare the node with its raw offset, so this has to happen before the offsets
  // are cut at islands and moved into kept.
  if (status == ST_OK && c.rest)
    status = TraceUncutOffsetRegion(c.restDistance, c.simplifyLimit, n->trace, offsets, &restLoops);
  // Crossings left from the previous node would cut this node's loops at foreign places and would
  // also make the count test below choose the merge.
  if (status == ST_OK) status = arrayClearElem(c.intersections);

  // Islands crossed by a loop are cut there; their pieces inside the loop are kept.
  if (status == ST_OK && offsets && *c.islands) {
    auto *oHead = static_cast<TraceListNode *>(offsets);
    TraceListNode *o = oHead;
    do {
      const BBox oBox = boxOf(o->trace);
      TraceListNode *i = static_cast<TraceListNode *>(*c.islands);
      // The number is taken up front and the successor is saved before each step, because crossed
      // islands are unlinked while the list is being walked.
      int remaining = *c.islands ? bslistCount(*c.islands) : 0;
      for (; status == ST_OK && remaining > 0; --remaining) {
        TraceListNode *following = i->next;
        if (i->trace && boxesMeet(oBox, boxOf(i->trace), 1e-6)) {
          // The array collects the crossings of all pairs. Growth past this count is what shows
          // that this loop and this island cross.
          const int before = c.intersections->count;
          status = traceIntersect(o->trace, i->trace, c.intersections);
          if (status == ST_OK && c.intersections->count > before) {
            TraceList pieces = nullptr;
            status = traceSplitAtIntersections(c.intersections, i->trace, &pieces);
            bslistUnlink(i, c.islands);
            i->next = i->prev = i;
            // The island moves whole to crossed, because the loop pieces are tested against its
            // complete outline later. It no longer takes part as a separate island, since its wall
            // becomes part of the merged loops.
            bslistAppend(i, &crossed);
            const int32_t tag = i->trace->tag;
            while (TraceListNode *piece = bslistPop<TraceListNode>(&pieces)) {
              int accept = 0;
              // An island piece outside the loop borders material that this loop does not reach,
              // so it is dropped.
              if (status == ST_OK) status = pointInLoop(halfwayPoint(piece->trace), o->trace, &accept);
              if (status == ST_OK && accept) {
                piece->trace->tag = tag;
                piece->next = piece->prev = piece;
                bslistAppend(piece, &kept);
              } else {
                traceFreeListNode(&piece);
              }
            }
          }
        }
        i = following;
      }
      o = o->next;
    } while (status == ST_OK && o != oHead);
  }

  // Example: a loop around the square (0,0)..(10,10) meets an island covering x 8..12, y 4..6. The
  // island piece (10,4), (8,4), (8,6), (10,6) has its middle at (8,5), inside the loop, and is
  // already in kept. The loop piece from (10,4) to (10,6) has its middle at (10,5), inside the
  // island, and is dropped. Chaining joins the rest into a square with a notch.
  if (status == ST_OK && c.intersections->count > 0) {
    // Merge: loop pieces outside the crossed islands and island pieces inside the loops.
    status = splitAndKeep(c.intersections, &offsets, &kept, [&crossed](Trace *piece, int *accept) {
      int inside = 0;
      int s = pointInAny(halfwayPoint(piece), crossed, &inside);
      *accept = !inside;
      return s;
    });
    // The split left open pieces; chaining them end to end turns them back into loops, which the
    // closed test in adoptClosed needs.
    if (status == ST_OK && kept) status = tracegraphChainList(1e-14, 1, &kept);
    // A loop that lies in another one is a hole for the deeper levels.
    int count = (status == ST_OK && kept) ? bslistCount(kept) : 0;
    // Each loop is popped once, compared with the others still in kept and put back at the end.
    // The count is fixed beforehand, as otherwise the loops put back would be visited again. A
    // loop that is alone finds kept empty and simply returns to it.
    for (; status == ST_OK && count > 0; --count) {
      TraceListNode *item = bslistPop<TraceListNode>(&kept);
      int within = 0;
      if (kept && item->trace) {
        auto *head = static_cast<TraceListNode *>(kept);
        TraceListNode *other = head;
        const BBox box = boxOf(item->trace);
        do {
          if (other->trace && boxesMeet(box, boxOf(other->trace), 1e-6)) {
            int relation = 0;
            status = tracenestCompareTraces(item->trace, other->trace, &relation);
            if (status != ST_OK || relation != 0) {
              within = relation != 0;
              break;
            }
          }
          other = other->next;
        } while (other != head);
      }
      item->next = item->prev = item;
      bslistAppend(item, within ? c.islands : &kept);
    }
  } else if (status == ST_OK && !*c.islands) {
    // With no islands nothing has to be tested, so the whole list changes hands. Clearing offsets
    // keeps the cleanup below from freeing it a second time.
    bslistAppendList(offsets, &kept);
    offsets = nullptr;
  } else if (status == ST_OK) {
    // Islands exist but no loop crosses one, so the array is empty and a single point decides for
    // a whole loop: one lying inside an island is dropped.
    status = splitAndKeep(c.intersections, &offsets, &kept, [&c](Trace *loop, int *accept) {
      int inside = 0;
      int s = pointInAny(halfwayPoint(loop), *c.islands, &inside);
      *accept = !inside;
      return s;
    });
  }
  // Reached on success and on failure alike, so whatever the steps above did not hand on is
  // released here.
  traceFreeList(&crossed);
  traceFreeList(&offsets);

  if (status == ST_OK && c.simplifyLimit && kept) status = traceListSimplify(*c.simplifyLimit, nullptr, nullptr, &kept);
  // The limit is the square of the tolerance, but at least 1e-6: a tolerance of 0.01 gives 1e-4,
  // while 0.0001 would give 1e-8 and is raised to 1e-6. Specks left by the offset are removed here
  // so that they do not start branches of their own.
  if (status == ST_OK) status = traceListRemoveSmallAreas(std::max(c.tolerance * c.tolerance, 1e-6), &area, &kept);
  if (status == ST_OK && c.cornerRadius && kept)
    status = TRACERoundList(c.tolerance, *c.cornerRadius, kRoundUnused, c.intersections, kept);
  // Open leftovers are freed instead of becoming children. When nothing closed remains the node
  // stays a leaf, which is how the build comes to an end.
  if (status == ST_OK) status = adoptClosed(&kept, &n->children);
  traceFreeList(&kept);

  if (c.rest) {
    // Drained even after a failure, so that the rest loops are released. The trace is passed by
    // address so that it can be taken over; what remains is freed with its list node.
    while (TraceListNode *loop = bslistPop<TraceListNode>(&restLoops)) {
      if (status == ST_OK) status = TraceUncutAddRestPass(c.reverse, c.restDistance, &loop->trace, n);
      traceFreeListNode(&loop);
    }
  }
  return status;
}

// A stack of tree nodes in a PtrArray: pushing the nodes of a list in reverse order pops them in
// list order.
int pushListReversed(BsList list, PtrArray *stack) {
  // For a list A, B, C the pushes are C, B, A, so A is popped first. The end test follows the
  // push, so a list of one node is pushed exactly once.
  if (!list) return ST_OK;
  auto *head = static_cast<TraceNest *>(list);
  TraceNest *n = head->prev;
  for (;;) {
    int status = arrayAppendPtr(n, stack);
    if (status != ST_OK) return status;
    if (n == head) return ST_OK;
    n = n->prev;
  }
}

// The stack must not be empty; callers check the count first.
void *popPtr(PtrArray *stack) {
  void *top = stack->data[stack->count - 1];
  stack->data[--stack->count] = nullptr;
  return top;
}

int makeLine(const Point3 &a, const Point3 &b, Trace **out) {
  *out = nullptr;
  Trace *line = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &line);
  if (status != ST_OK) return status;
  // Zeroed once and reused for both ends, so apart from the coordinates both points carry zero in
  // their fields.
  TracePoint p{};
  p.x = a.x;
  p.y = a.y;
  p.z = a.z;
  status = ringAppend(line, &p);
  p.x = b.x;
  p.y = b.y;
  p.z = b.z;
  if (status == ST_OK) status = ringAppend(line, &p);
  if (status != ST_OK) {
    ringFree(&line);
    return status;
  }
  *out = line;
  return ST_OK;
}

// Appends a link line and then the loop; on failure the loop is still the node's.
int addLinkAndLoop(int newGroup, const Point3 &from, TraceNest *n, Point3 *position, BsList *groups) {
  // The new-group choice applies to the link line; the loop then joins the same group. If adding
  // the loop fails, the link stays in its group, which owns it by then.
  Trace *line = nullptr;
  // `from` may refer to *position itself, so the line has to be built before the first
  // TracePocketingAddLink moves the position.
  int status = makeLine(from, startPoint(n->trace), &line);
  if (status != ST_OK) return status;
  status = TracePocketingAddLink(newGroup, POCKET_MOTION_LINK, line, position, groups);
  if (status != ST_OK) {
    ringFree(&line);
    return status;
  }
  status = TracePocketingAddLink(0, POCKET_MOTION_CUT, n->trace, position, groups);
  // The group owns the trace now. The empty node tells later walks that there is nothing left to
  // link.
  if (status == ST_OK) n->trace = nullptr;
  return status;
}

// Adds the loop without a link line. On failure the node keeps its trace.
int addLoop(int newGroup, TraceNest *n, Point3 *position, BsList *groups) {
  int status = TracePocketingAddLink(newGroup, POCKET_MOTION_CUT, n->trace, position, groups);
  if (status == ST_OK) n->trace = nullptr;
  return status;
}

// Outside-in linking of one node (its children are not visited here).
int linkOneOutsideIn(int parentLinks, TraceNest *n, Trace *parent, double limit, Point3 *position, int *state,
                     BsList *groups) {
  // State 1 opens a new group and -1 continues the last one, both without a link line or a
  // distance test. Either is used up by one loop; state 0 then lets the distance decide.
  if (*state == -1 || *state == 1) {
    const int fresh = *state == 1;
    *state = 0;
    return addLoop(fresh, n, position, groups);
  }
  const Point3 start = startPoint(n->trace);
  const double d = distanceXY(*position, start);
  // The end of the last motion is near enough, so the pass simply goes on. This holds whatever
  // parentLinks says, as that flag governs links that start from the parent loop.
  if (d <= limit) return addLinkAndLoop(0, *position, n, position, groups);
  if (!parent) return addLoop(1, n, position, groups);

  // A childless loop with this tag is measured loop against loop, not from its present start. The
  // closest point is inserted into it first, and the link then runs from the matching point on the
  // parent.
  if (!n->children && n->trace->tag == POCKET_LEAD_IN_TAG) {
    double distance = 0.0, paramA = 0.0;
    Point3 pointA{}, pointB{};
    RingNode *aStartNode = nullptr;
    int status = traceGetMinDistance(n->trace, parent, &distance, &paramA, &pointA, nullptr, nullptr, &aStartNode,
                                     nullptr, nullptr, &pointB, nullptr, nullptr, nullptr, nullptr);
    if (status != ST_OK) return status;
    if (distance < limit && parentLinks && aStartNode) {
      TracePlace place{};
      place.trace = n->trace;
      place.node = aStartNode;
      place.point = pointA;
      place.param = paramA;
      place.segmentIndex = ringIndexOf(aStartNode, n->trace);
      status = traceInsertPointAt(&place, n->trace);
      if (status != ST_OK) return status;
      return addLinkAndLoop(1, pointB, n, position, groups);
    }
    return addLoop(1, n, position, groups);
  }

  // Here the start of the loop stays as it is, and the link comes from the point of the parent
  // loop closest to it. The new group thus begins on a loop that is already cut.
  Point3 closest{};
  double distance = 0.0;
  int status = traceGetClosestPointXY(&start, parent, &closest, &distance, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (status != ST_OK) return status;
  if (distance < limit && parentLinks) return addLinkAndLoop(1, closest, n, position, groups);
  return addLoop(1, n, position, groups);
}

}  // namespace

// Expands each given node and then its new children, depth first, until no node yields further
// loops. The island list is changed on the way, so the caller must pass copies it can give up.
// After a failure the children built so far stay on their nodes.
int TracePocketingBuildLevel(int reverse, int rest, double restDistance, double stepOver, double tolerance,
                             const double *simplifyLimit, const double *cornerRadius, ElemArray *intersections,
                             TraceList *islandCopies, BsList nodes) {
  if (!intersections || !islandCopies) return STATUS_ERR(ST_BAD_ARGS);
  if (!nodes) return ST_OK;
  const LevelContext c{reverse, rest, restDistance, stepOver, tolerance, simplifyLimit, cornerRadius,
                       intersections, islandCopies};
  PtrArray *stack = nullptr;
  int status = arrayCreatePtr(64, 64, &stack);
  if (status != ST_OK) return status;
  status = pushListReversed(nodes, stack);
  while (status == ST_OK && stack->count > 0) {
    auto *n = static_cast<TraceNest *>(popPtr(stack));
    status = buildNodeLevel(c, n);
    // The children exist only after buildNodeLevel, so they can be pushed no earlier. A null list
    // pushes nothing and ends the branch.
    if (status == ST_OK) status = pushListReversed(n->children, stack);
  }
  arrayFree(stack);
  return status;
}

// Makes root loops from a copy of the region, grows the tree below them and appends the result to
// *out. The roots are the region's outline itself, not yet offset inwards. With islandPasses set,
// a loop along each island follows the roots.
int TracePocketingBuildPasses(int reverse, int rest, double restDistance, int islandPasses, int orientType,
                              double stepOver, double tolerance, const double *simplifyLimit,
                              const double *cornerRadius, TraceNest *region, BsList islands, BsList *out) {
  if (!region || !out) return STATUS_ERR(ST_BAD_ARGS);
  if (!region->trace) return ST_OK;
  int orientation = 0;
  int status = traceGetOrientation(region->trace, &orientation);
  if (status != ST_OK) return status;
  const bool turned = orientation == -1;
  // The build needs the region counter-clockwise. It is turned in place, and past this point each
  // path runs to the end of the function, where the turn is undone.
  if (turned) ringReverse(region->trace);

  ElemArray *intersections = nullptr;
  TraceList islandCopies = nullptr, regionList = nullptr;
  BsList islandNodes = nullptr, roots = nullptr;
  status = arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &intersections);

  // Islands run clockwise from here on; the change stays with the caller's traces.
  if (status == ST_OK && islands) {
    auto *head = static_cast<TraceNest *>(islands);
    TraceNest *island = head;
    do {
      if (island->trace) {
        int o = 0;
        status = traceGetOrientation(island->trace, &o);
        // Clockwise islands run the same way as the counter-clockwise loop along the notch they
        // cut. In the notch example at the merge above, the island's left side runs from (8,4) up
        // to (8,6), just as the merged loop must.
        if (status == ST_OK && o == 1) ringReverse(island->trace);
        Trace *copy = nullptr;
        if (status == ST_OK) status = copyAsWall(island->trace, &copy);
        if (status == ST_OK) status = traceListAppendTrace(copy, &islandCopies);
        if (status == ST_OK && islandPasses) {
          // A second copy is needed, because the first one may be cut up during the build and its
          // list is freed at the end.
          status = copyAsWall(island->trace, &copy);
          TraceNest *node = status == ST_OK ? newNest(copy) : nullptr;
          if (status == ST_OK && !node) {
            ringFree(&copy);
            status = STATUS_ERR(ST_NO_MEMORY);
          }
          if (node) bslistAppend(node, &islandNodes);
        }
      }
      island = island->next;
    } while (status == ST_OK && island != head);
  }

  Trace *copy = nullptr;
  if (status == ST_OK) status = copyAsWall(region->trace, &copy);
  if (status == ST_OK) status = traceListAppendTrace(copy, &regionList);
  // Uses the same limit as the deeper levels. If nothing survives there are no roots, and the
  // build is skipped.
  if (status == ST_OK) status = traceListRemoveSmallAreas(std::max(tolerance * tolerance, 1e-6), nullptr, &regionList);
  if (status == ST_OK && cornerRadius && regionList)
    status = TRACERoundList(tolerance, *cornerRadius, kRoundUnused, intersections, regionList);
  if (status == ST_OK) status = adoptClosed(&regionList, &roots);
  traceFreeList(&regionList);

  if (status == ST_OK && roots)
    status = TracePocketingBuildLevel(reverse, rest, restDistance, stepOver, tolerance, simplifyLimit, cornerRadius,
                                      intersections, &islandCopies, roots);
  if (status == ST_OK) {
    TraceOffsetOrientTree(orientType, 0, roots);
    // Reversing comes after the orientation pass and touches the region's loops only; the island
    // passes keep their own order.
    if (reverse == 1) tracenestReverse(roots);
    TraceOffsetOrientTree(orientType, 0, islandNodes);
  }
  // The tree built so far goes to the caller even after a failure.
  if (islandNodes) bslistAppendList(islandNodes, &roots);
  if (roots) bslistAppendList(roots, out);

  traceFreeList(&islandCopies);
  arrayFree(intersections);
  if (turned) ringReverse(region->trace);
  return status;
}

// With `first` 1 the first child of each node gets its start moved close to the parent loop, with
// 0 the last child, and with another value none. That child is the one next to the parent in the
// cutting order, so the step between them gets short.
int TracePocketingOrderNode(int first, TraceNest *parent, TraceNest *node) {
  if (!node) return STATUS_ERR(ST_NULL_REF);
  if (!node->trace) return ST_OK;
  // Post-order walk: entries are (parent, node) pairs; a node is re-seamed into its parent
  // after all its children have been done.
  struct Frame {
    TraceNest *parent;
    TraceNest *node;
    int expanded;
  };
  ElemArray *stack = nullptr;
  int status = arrayCreateElem(int(sizeof(Frame)), 64, 64, &stack);
  if (status != ST_OK) return status;
  Frame top{parent, node, 0};
  status = arrayAppendElem(&top, stack);
  while (status == ST_OK && stack->count > 0) {
    Frame *f = static_cast<Frame *>(stack->data) + (stack->count - 1);
    if (!f->node->trace) {
      arrayTruncateElem(stack, stack->count - 1);
      continue;
    }
    if (!f->expanded) {
      f->expanded = 1;
      // Appending can move the stack's storage, after which f would dangle. The node is therefore
      // copied, and the expanded mark set, before the first push.
      TraceNest *self = f->node;
      if (self->children) {
        auto *head = static_cast<TraceNest *>(self->children);
        TraceNest *child = head->prev;
        for (;;) {
          Frame next{self, child, 0};
          if ((status = arrayAppendElem(&next, stack)) != ST_OK) break;
          if (child == head) break;
          child = child->prev;
        }
      }
      continue;
    }
    // Copied for the same reason: the frame is used after it has been taken off the stack.
    const Frame done = *f;
    arrayTruncateElem(stack, stack->count - 1);
    // The root comes with a null parent, so its start stays where it is.
    if (done.parent && done.parent->trace && done.parent->children) {
      auto *head = static_cast<TraceNest *>(done.parent->children);
      const TraceNest *edge = first == 1 ? head : (first == 0 ? head->prev : nullptr);
      if (edge == done.node) status = traceSetStartNearestTo(done.node->trace, done.parent->trace);
    }
  }
  arrayFree(stack);
  return status;
}

int TracePocketingOrderRegion(int first, TraceNest *region) {
  if (!region) return STATUS_ERR(ST_NULL_REF);
  if (!region->subTree) return ST_OK;
  auto *head = static_cast<TraceNest *>(region->subTree);
  TraceNest *root = head;
  do {
    int status = TracePocketingOrderNode(first, nullptr, root);
    if (status != ST_OK) return status;
    root = root->next;
  } while (root != head);
  return ST_OK;
}

// Regions hold islands in children, and islands hold the regions inside them. The recursion goes
// one step deeper per such nesting and not per loop, so it stays shallow.
int TracePocketingOrderRegions(int first, BsList regions) {
  if (!regions) return ST_OK;
  auto *head = static_cast<TraceNest *>(regions);
  TraceNest *region = head;
  do {
    int status = TracePocketingOrderRegion(first, region);
    if (status != ST_OK) return status;
    if (region->children) {
      auto *iHead = static_cast<TraceNest *>(region->children);
      TraceNest *island = iHead;
      do {
        if ((status = TracePocketingOrderRegions(first, island->children)) != ST_OK) return status;
        island = island->next;
      } while (island != iHead);
    }
    region = region->next;
  } while (region != head);
  return ST_OK;
}

// On success the group owns the trace; on failure it remains the caller's, who has to free it or
// keep it.
int TracePocketingAddLink(int newGroup, int motionType, Trace *trace, Point3 *endPoint, BsList *groups) {
  if (!trace || !groups) return STATUS_ERR(ST_BAD_ARGS);
  TraceListNode *node = nullptr;
  int status = traceListCreateNode(trace, &node);
  if (status != ST_OK) return status;
  node->motionType = motionType;
  // The very first motion opens a group even when newGroup is 0, because there is no last group to
  // extend.
  if (!*groups || newGroup) {
    auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    if (!group) {
      // Only the list node is released; the trace is detached first because the caller still owns
      // it.
      node->trace = nullptr;
      std::free(node);
      return STATUS_ERR(ST_NO_MEMORY);
    }
    group->next = group;
    group->prev = group;
    group->traces = node;
    bslistAppend(group, groups);
  } else {
    // The lists are rings, so the node before the head is the last group.
    auto *last = static_cast<TraceGroup *>(*groups)->prev;
    bslistAppend(node, &last->traces);
  }
  // The end of this motion is where the next link starts or its distance is measured from.
  if (endPoint) {
    Point3 tangent{};
    traceGetEndFrame(1, trace, endPoint, &tangent);
  }
  return ST_OK;
}

int TracePocketingLinkNode(int parentLinks, TraceNest *node, Trace *parentTrace, double stepOver, Point3 *position,
                           int *state, BsList *groups) {
  if (!node) return STATUS_ERR(ST_NULL_REF);
  if (!position || !state || !groups) return STATUS_ERR(ST_BAD_ARGS);
  if (!node->trace) return ST_OK;
  // Corners of nested square loops lie one step-over apart in both x and y, that is sqrt(2) times
  // the step-over. With a step-over of 2 the corners (0,0) and (2,2) are 2.828427 apart, and the
  // limit of 2.828428 still admits them.
  const double limit = kSqrt2 * stepOver + 1e-6;
  // Pre-order walk; each entry is a node and the loop of its parent.
  PtrArray *stack = nullptr;
  int status = arrayCreatePtr(64, 64, &stack);
  if (status != ST_OK) return status;
  // The node is pushed before its parent loop, so the two come off in the opposite order. The
  // root's parent loop may be null.
  if ((status = arrayAppendPtr(node, stack)) == ST_OK) status = arrayAppendPtr(parentTrace, stack);
  while (status == ST_OK && stack->count > 0) {
    auto *parent = static_cast<Trace *>(popPtr(stack));
    auto *n = static_cast<TraceNest *>(popPtr(stack));
    if (!n->trace) continue;
    // Kept because linking clears n->trace. The loop lives on in its group, so the children can
    // still measure against it.
    Trace *loop = n->trace;
    status = linkOneOutsideIn(parentLinks, n, parent, limit, position, state, groups);
    if (status != ST_OK || !n->children) continue;
    auto *head = static_cast<TraceNest *>(n->children);
    TraceNest *child = head->prev;
    for (;;) {
      if ((status = arrayAppendPtr(child, stack)) != ST_OK) break;
      if ((status = arrayAppendPtr(loop, stack)) != ST_OK) break;
      if (child == head) break;
      child = child->prev;
    }
    *state = 0;
  }
  arrayFree(stack);
  return status;
}

// Children come before their parent, so cutting starts at the innermost loops. Example: P has the
// leaves A and B. A opens a group, B opens another, and P is linked to the end of B if it starts
// within the limit; the groups are A and then B, link, P.
int TracePocketingLinkNodeInsideOut(int parentLinks, TraceNest *node, double stepOver, Point3 *position, int *state,
                                    BsList *groups) {
  if (!node) return STATUS_ERR(ST_NULL_REF);
  if (!position || !state || !groups) return STATUS_ERR(ST_BAD_ARGS);
  if (!node->trace) return ST_OK;
  const double limit = kSqrt2 * stepOver + 1e-6;
  // Post-order walk: (node, expanded) pairs.
  struct Frame {
    TraceNest *node;
    int expanded;
  };
  ElemArray *stack = nullptr;
  int status = arrayCreateElem(int(sizeof(Frame)), 64, 64, &stack);
  if (status != ST_OK) return status;
  Frame top{node, 0};
  status = arrayAppendElem(&top, stack);
  while (status == ST_OK && stack->count > 0) {
    Frame *f = static_cast<Frame *>(stack->data) + (stack->count - 1);
    TraceNest *n = f->node;
    if (!n->trace) {
      arrayTruncateElem(stack, stack->count - 1);
      continue;
    }
    // A leaf starts a pass of its own, unless state -1 asks for the last group to be continued.
    if (!n->children) {
      arrayTruncateElem(stack, stack->count - 1);
      status = addLoop(*state != -1, n, position, groups);
      *state = 1;
      continue;
    }
    if (!f->expanded) {
      f->expanded = 1;
      auto *head = static_cast<TraceNest *>(n->children);
      TraceNest *child = head->prev;
      for (;;) {
        Frame next{child, 0};
        if ((status = arrayAppendElem(&next, stack)) != ST_OK) break;
        if (child == head) break;
        child = child->prev;
      }
      continue;
    }
    arrayTruncateElem(stack, stack->count - 1);
    const Point3 start = startPoint(n->trace);
    // The position is the end of the last child linked. Without parentLinks, or when the start is
    // too far away, the loop opens a new group.
    if (parentLinks && *groups && distanceXY(*position, start) <= limit)
      status = addLinkAndLoop(0, *position, n, position, groups);
    else
      status = addLoop(1, n, position, groups);
    *state = 1;
  }
  arrayFree(stack);
  return status;
}

int TracePocketingLinkRegion(int parentLinks, double stepOver, int outsideIn, TraceNest *region) {
  if (!region) return STATUS_ERR(ST_NULL_REF);
  if (!region->subTree) return ST_OK;
  Point3 position{0.0, 0.0, 0.0};
  auto *head = static_cast<TraceNest *>(region->subTree);
  TraceNest *root = head;
  do {
    // Reset for each root, so its first loop opens a group instead of being linked across from the
    // end of the previous root.
    int state = 1;
    int status = outsideIn
                     ? TracePocketingLinkNode(parentLinks, root, nullptr, stepOver, &position, &state, &region->groups)
                     : TracePocketingLinkNodeInsideOut(parentLinks, root, stepOver, &position, &state,
                                                       &region->groups);
    if (status != ST_OK) return status;
    root = root->next;
  } while (root != head);
  return ST_OK;
}

// Follows the same nesting as TracePocketingOrderRegions. Each region collects its own groups, and
// regions inside islands are handled right after the region around them.
int TracePocketingLinkRegions(int parentLinks, double stepOver, int outsideIn, BsList regions) {
  if (!regions) return ST_OK;
  auto *head = static_cast<TraceNest *>(regions);
  TraceNest *region = head;
  do {
    int status = TracePocketingLinkRegion(parentLinks, stepOver, outsideIn, region);
    if (status != ST_OK) return status;
    if (region->children) {
      auto *iHead = static_cast<TraceNest *>(region->children);
      TraceNest *island = iHead;
      do {
        if ((status = TracePocketingLinkRegions(parentLinks, stepOver, outsideIn, island->children)) != ST_OK)
          return status;
        island = island->next;
      } while (island != iHead);
    }
    region = region->next;
  } while (region != head);
  return ST_OK;
}
