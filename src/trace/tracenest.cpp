/*
 * Keeps loops in circular doubly linked lists of nodes, where each node points to one trace and to
 * the list of loops directly inside it. Building takes nodes off a flat list one at a time and
 * inserts each by testing it against the loops already placed, so a tree is valid after every
 * successful step. Queries and conversions recurse through the children lists, and status codes
 * travel up unchanged, usually ending the walk at the first failure. Nodes only borrow their
 * traces during building, so the caller chooses the matching way to free: traceFreeNestTree leaves
 * the traces alone, while traceFreeTree and tracenestCollectByOrientation dispose of them.
 */
#include "trace/tracenest.h"

#include <cstdlib>

#include "core/status.h"
#include "trace/trace_distance.h"
#include "trace/trace_inside.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

namespace {

// The cast is valid because the list links are the first two fields of TraceNest, which the header
// asserts.
inline TraceNest *headOf(BsList list) { return static_cast<TraceNest *>(list); }

// Zero filling leaves every list and the trace null, and the links to itself make the node a
// complete ring of one. Returns null when memory runs out.
TraceNest *newNode() {
  auto *node = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  if (node) node->next = node->prev = node;
  return node;
}

// Returns null both for an empty list and for a failed pop, so the loops of the form "while
// popHead" end in either case.
TraceNest *popHead(BsList *list) {
  void *item = nullptr;
  if (!*list || bslistPopHead(list, &item) != ST_OK) return nullptr;
  return static_cast<TraceNest *>(item);
}

// Calls fn on every node of the list in order; the list must not change meanwhile.
template <typename Fn>
void forEachNode(BsList list, Fn fn) {
  // The ring has no null end, so an empty list must be caught before the first node is read.
  if (!list) return;
  TraceNest *first = headOf(list);
  TraceNest *node = first;
  do {
    fn(node);
    // The link is read after fn has run, so fn must neither free the node nor move it to another
    // list.
    node = node->next;
  } while (node != first);
}

// The same, stopping at the first failure, which is returned.
template <typename Fn>
int forEachNodeUntil(BsList list, Fn fn) {
  if (!list) return ST_OK;
  TraceNest *first = headOf(list);
  TraceNest *node = first;
  do {
    const int status = fn(node);
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != first);
  return ST_OK;
}

// Frees what a node owns besides its children and its trace.
int freeOwnedLists(TraceNest *node) {
  // All three lists are freed even when an earlier one fails; only the first failure is reported.
  int status = traceFreeList(&node->traces);
  const int groups = traceFreeNestList(&node->groups);
  if (status == ST_OK) status = groups;
  const int sub = traceFreeTree(&node->subTree);
  if (status == ST_OK) status = sub;
  return status;
}

// Frees a single node (already off every list) with its trace, the lists it owns and its
// children with theirs.
void freeNodeWithTraces(TraceNest *node) {
  BsList one = node;
  // Closing the node into a ring of one keeps former neighbours out of the list handed to
  // traceFreeTree.
  node->next = node->prev = node;
  traceFreeTree(&one);
}

// Relation of T to N in mode 0: 1 when T's XY box lies inside N's.
int boxRelation(const TraceNest *t, const TraceNest *n, int *relation) {
  if (!t->trace || !n->trace) return STATUS_ERR(ST_NULL_REF);
  BBox inner, outer;
  bsInitBox(&inner);
  bsInitBox(&outer);
  traceGetBBox(t->trace, &inner);
  traceGetBBox(n->trace, &outer);
  int inside = 0;
  bsBoxContainsBoxXY(&inner, &outer, &inside);
  *relation = inside ? 1 : 0;
  return ST_OK;
}

// Places n below the deepest loop that contains it, or at the top level of *tree. The mode has no
// say in the descent, which always uses the containment test; it only selects the test by which n
// takes in existing loops. On a failed test n still ends up on a list of the tree, so the node is
// not lost.
int insertNode(int mode, TraceNest *n, BsList *tree) {
  if (!*tree) return bslistAppend(n, tree);

  // Phase 1: the first top-level loop that contains the node takes it.
  TraceNest *first = headOf(*tree);
  TraceNest *t = first;
  do {
    int relation = 0;
    // A relation of -1, where no point decides, counts like 0 here: the search goes on to the next
    // loop.
    const int status = tracenestCompareNodes(n, t, &relation);
    if (status != ST_OK) {
      bslistAppend(n, tree);
      return status;
    }
    if (relation == 1) {
      // The same two phases run again among the children, since n may belong deeper or may enclose
      // some of them.
      if (t->children) return insertNode(mode, n, &t->children);
      return bslistAppend(n, &t->children);
    }
    t = t->next;
  } while (t != first);

  // Phase 2: the node becomes a top-level loop and takes in the loops that lie inside it.
  BsList kept = nullptr;
  int status = ST_OK;
  // Empties the level and deals its loops out again. With A and C on the level and n enclosing
  // only A, A goes to n's children and C to kept, and the level becomes n, C. After a failed test
  // the remaining loops all go to kept, untested.
  while (TraceNest *top = popHead(tree)) {
    int relation = 0;
    if (status == ST_OK) status = mode == 0 ? boxRelation(top, n, &relation) : tracenestCompareNodes(top, n, &relation);
    bslistAppend(top, status == ST_OK && relation == 1 ? &n->children : &kept);
  }
  bslistAppend(n, tree);
  bslistAppendList(kept, tree);
  return status;
}

// Only grows the box, so it must be initialised by the caller. A node without points adds nothing
// itself, but its children are still visited.
void addTreeBoxes(BsList list, BBox *box) {
  forEachNode(list, [box](TraceNest *node) {
    if (node->trace && node->trace->used) {
      BBox one;
      traceGetBBox(node->trace, &one);
      bsUnionBoxes(box, &one, box);
    }
    addTreeBoxes(node->children, box);
  });
}

// The wanted sign flips with each level: starting from 1, the children get -1 and the
// grandchildren 1. A degenerate loop reports 0, which differs from both, and is therefore reversed
// too.
int orientLevel(BsList list, int wanted) {
  return forEachNodeUntil(list, [wanted](TraceNest *node) {
    int orientation = 0;
    int status = traceGetOrientation(node->trace, &orientation);
    if (status != ST_OK) return status;
    if (orientation != wanted) ringReverse(node->trace);
    return orientLevel(node->children, -wanted);
  });
}

// The orientation of a node's loop; a node without a trace counts as degenerate.
int orientationOf(const TraceNest *node, int *orientation) {
  *orientation = 0;
  if (!node->trace) return ST_OK;
  return traceGetOrientation(node->trace, orientation);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building

int tracenestCreateNodes(const TraceList *list, BsList *nest) {
  if (!list || !nest) return STATUS_ERR(ST_NULL_REF);
  if (!*list) return ST_OK;
  auto *first = static_cast<TraceListNode *>(*list);
  TraceListNode *item = first;
  do {
    TraceNest *node = newNode();
    if (!node) return STATUS_ERR(ST_NO_MEMORY);
    // The trace is shared with the list, so these nodes must not be freed with traceFreeTree while
    // the list still uses its traces.
    node->trace = item->trace;
    bslistAppend(node, nest);
    item = item->next;
  } while (item != first);
  return ST_OK;
}

int tracenestCompareTraces(const Trace *a, const Trace *b, int *relation) {
  if (!a || !b) return STATUS_ERR(ST_NULL_REF);
  if (!relation) return STATUS_ERR(ST_BAD_ARGS);
  BBox boxA, boxB;
  bsInitBox(&boxA);
  bsInitBox(&boxB);
  traceGetBBox(a, &boxA);
  traceGetBBox(b, &boxB);
  return tracenestCompareTracesInBoxes(a, &boxA, b, &boxB, relation);
}

// Decides by the first point of A that lies clearly inside or outside B, which holds for the whole
// loop only if the two do not cross. Points on B's boundary are passed over: results of -1, -1, 1
// give relation 1, and -1 for every point gives -1.
int tracenestCompareTracesInBoxes(const Trace *a, const BBox *givenA, const Trace *b, const BBox *givenB,
                                  int *relation) {
  if (!a || !b || !givenA || !givenB) return STATUS_ERR(ST_NULL_REF);
  if (!relation) return STATUS_ERR(ST_BAD_ARGS);
  *relation = 0;
  BBox boxA = *givenA, boxB = *givenB;
  // An unset box means a trace without extent, which counts as outside. This also guards the walk
  // below, which reads A's first ring node without a null test.
  if (!bsIsBoxSet(&boxA) || !bsIsBoxSet(&boxB)) return ST_OK;
  // Nesting is judged in XY, so heights are levelled; otherwise loops at different Z would fail
  // the overlap test.
  boxA.minZ = boxA.maxZ = boxB.minZ = boxB.maxZ = 0.0;
  int overlap = 0;
  bsBoxesOverlap(&boxA, &boxB, &overlap);
  if (!overlap) return ST_OK;
  auto *first = static_cast<RingNode *>(a->used);
  RingNode *node = first;
  do {
    const auto *p = static_cast<const TracePoint *>(node->data);
    const Point3 q{p->x, p->y, p->z};
    int inside = 0;
    const int status = traceIsPointInside(&q, b, &inside);
    if (status != ST_OK) return status;
    if (inside == 1 || inside == 0) {
      *relation = inside;
      return ST_OK;
    }
    node = node->next;
  } while (node != first);
  *relation = -1;
  return ST_OK;
}

int tracenestCompareNodes(const TraceNest *a, const TraceNest *b, int *relation) {
  if (!a || !b) return STATUS_ERR(ST_NULL_REF);
  return tracenestCompareTraces(a->trace, b->trace, relation);
}

int tracenestInsert(TraceNest **node, BsList *tree) {
  if (!node || !*node || !tree) return STATUS_ERR(ST_NULL_REF);
  // The caller's pointer is cleared before the insertion, so it is null even when a failure is
  // returned; the tree holds the node from then on.
  TraceNest *n = *node;
  *node = nullptr;
  return insertNode(1, n, tree);
}

int tracenestInsertByMode(int mode, TraceNest *node, BsList *tree) {
  if (!node || !tree) return STATUS_ERR(ST_NULL_REF);
  // Every mode other than 0 is treated as 1.
  return insertNode(mode == 0 ? 0 : 1, node, tree);
}

// The order of the list does not decide the nesting. If a small loop comes before the large one
// around it, the small one is placed first and is taken in as a child when the large one is
// inserted.
int tracenestBuild(BsList *nest) {
  if (!nest) return STATUS_ERR(ST_NULL_REF);
  BsList pending = *nest;
  *nest = nullptr;
  bslistAppend(popHead(&pending), nest);
  while (TraceNest *n = popHead(&pending)) {
    const int status = insertNode(1, n, nest);
    if (status != ST_OK) {
      // The nodes not yet tried join the top level unsorted, so the caller still reaches all of
      // them through *nest.
      bslistAppendList(pending, nest);
      return status;
    }
  }
  return ST_OK;
}

int tracenestBuildMixed(BsList *nest) {
  if (!nest) return STATUS_ERR(ST_NULL_REF);
  // An empty list or a single node is already a tree.
  if (!*nest || headOf(*nest)->next == headOf(*nest)) return ST_OK;
  BsList closed = nullptr, open = nullptr;
  while (TraceNest *n = popHead(nest)) bslistAppend(n, traceIsClosedXY(n->trace) ? &closed : &open);
  // Closed loops by containment; then the open traces by their boxes.
  int status = ST_OK;
  // After the first failure the remaining nodes, including the whole second list, are appended
  // untested, so none is dropped.
  auto insertAll = [&](BsList *pending, int mode) {
    while (TraceNest *n = popHead(pending)) {
      if (status == ST_OK)
        status = insertNode(mode, n, nest);
      else
        bslistAppend(n, nest);
    }
  };
  insertAll(&closed, 1);
  insertAll(&open, 0);
  return status;
}

// ---------------------------------------------------------------------------------------------
// Queries

int tracenestIsPointInside(const Point3 *point, const TraceNest *node, BsList children, int *result) {
  if (!node) return STATUS_ERR(ST_NULL_REF);
  if (!point || !result) return STATUS_ERR(ST_BAD_ARGS);
  *result = 0;
  if (!node->trace) return STATUS_ERR(ST_NULL_REF);
  BBox box;
  bsInitBox(&box);
  traceGetBBox(node->trace, &box);
  // A cheap rejection before the point test. The comparisons are strict, so a point exactly on the
  // edge of the box still gets the full test.
  if (point->x < box.minX || point->x > box.maxX || point->y < box.minY || point->y > box.maxY) return ST_OK;
  int inside = 0;
  int status = traceIsPointInside(point, node->trace, &inside);
  if (status != ST_OK) return status;
  *result = inside;
  // Outside (0) and on the boundary (-1) are final; children matter only for a point strictly
  // inside the loop.
  if (inside != 1 || !children) return ST_OK;
  TraceNest *first = headOf(children);
  TraceNest *child = first;
  do {
    int inChild = 0;
    if ((status = traceIsPointInside(point, child->trace, &inChild)) != ST_OK) return status;
    if (inChild == 1) {
      *result = 0;
      return ST_OK;
    }
    if (inChild == -1) {
      *result = -1;
      return ST_OK;
    }
    child = child->next;
  } while (child != first);
  return ST_OK;
}

// Tests each node as a region with its children as holes, then steps two levels down to the next
// regions. For a point in a level 2 loop, the level 0 node yields 0 because its island contains
// the point, and the search of the island's children then yields 1. A point in an island with
// nothing deeper leaves 0.
int tracenestLocatePoint(const Point3 *point, BsList nest, int *result) {
  if (!point || !result) return STATUS_ERR(ST_BAD_ARGS);
  if (*result != 0 || !nest) return ST_OK;
  TraceNest *first = headOf(nest);
  TraceNest *node = first;
  do {
    int inside = 0;
    int status = tracenestIsPointInside(point, node, node->children, &inside);
    if (status != ST_OK) return status;
    if (inside != 0) {
      *result = inside;
      return ST_OK;
    }
    if (node->children) {
      TraceNest *firstChild = headOf(node->children);
      TraceNest *child = firstChild;
      do {
        if (child->children) {
          // The recursion writes straight to *result, which is still 0 here, as its entry test
          // requires.
          if ((status = tracenestLocatePoint(point, child->children, result)) != ST_OK) return status;
          if (*result != 0) return ST_OK;
        }
        child = child->next;
      } while (child != firstChild);
    }
    node = node->next;
  } while (node != first);
  return ST_OK;
}

int tracenestGetClosestPoint(const Point3 *point, const TraceNest *node, BsList others, const TraceNest **nearest,
                             Point3 *closest, double *distance, TracePoint **record0, TracePoint **record1,
                             RingNode **startNode, RingNode **nextNode, double *param) {
  if (!node) return STATUS_ERR(ST_NULL_REF);
  if (!point || !distance) return STATUS_ERR(ST_BAD_ARGS);
  // Makes the first probe win regardless of what *distance held on entry. After that, distances of
  // 5, 5 and 3 keep the first node on the tie and then switch to the third.
  bool first = true;
  auto probe = [&](const TraceNest *candidate) -> int {
    Point3 c{};
    double d = 1e10, t = 0.0;
    TracePoint *r0 = nullptr, *r1 = nullptr;
    RingNode *s = nullptr, *n = nullptr;
    const int status = traceGetClosestPointXY(point, candidate->trace, &c, &d, &t, &r0, &r1, &s, &n);
    if (status != ST_OK) return status;
    if (!first && !(d < *distance)) return ST_OK;
    first = false;
    *distance = d;
    // All outputs are written together for one winning candidate, so they always describe the same
    // trace.
    if (nearest) *nearest = candidate;
    if (closest) *closest = c;
    if (record0) *record0 = r0;
    if (record1) *record1 = r1;
    if (startNode) *startNode = s;
    if (nextNode) *nextNode = n;
    if (param) *param = t;
    return ST_OK;
  };
  const int status = probe(node);
  if (status != ST_OK) return status;
  return forEachNodeUntil(others, [&](TraceNest *other) { return probe(other); });
}

int tracenestGetBBox(const TraceNest *node, BBox *box) {
  if (!node || !box) return STATUS_ERR(ST_NULL_REF);
  bsInitBox(box);
  if (node->trace && node->trace->used) traceGetBBox(node->trace, box);
  addTreeBoxes(node->children, box);
  return ST_OK;
}

int tracenestListGetBBox(BsList nest, BBox *box) {
  if (!nest || !box) return STATUS_ERR(ST_NULL_REF);
  bsInitBox(box);
  forEachNode(nest, [box](TraceNest *node) {
    if (node->trace && node->trace->used) {
      BBox one;
      traceGetBBox(node->trace, &one);
      bsUnionBoxes(box, &one, box);
    }
  });
  return ST_OK;
}

int tracenestListAddBBox(BsList nest, BBox *box) {
  if (!nest || !box) return STATUS_ERR(ST_NULL_REF);
  // Unlike the two functions above, this does not reset the box, so the caller can gather several
  // trees into one.
  addTreeBoxes(nest, box);
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Changing and converting

int tracenestOrient(BsList nest) { return orientLevel(nest, 1); }

int tracenestReverse(BsList nest) {
  forEachNode(nest, [](TraceNest *node) {
    if (node->trace) ringReverse(node->trace);
    tracenestReverse(node->children);
  });
  return ST_OK;
}

int tracenestToTraceList(BsList nest, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  return forEachNodeUntil(nest, [out](TraceNest *node) {
    if (node->trace) {
      Trace *copy = nullptr;
      int status = traceCopy(node->trace, &copy);
      if (status != ST_OK) return status;
      TraceListNode *item = nullptr;
      if ((status = traceListCreateNode(copy, &item)) != ST_OK) {
        // The copy belongs to no list yet, so it must be freed here. Items appended earlier stay
        // on *out.
        ringFree(&copy);
        return status;
      }
      item->stamp = 0;
      bslistAppend(item, out);
    }
    return tracenestToTraceList(node->children, out);
  });
}

void tracenestMoveAll(BsList *tree, BsList *list) {
  if (!tree || !list) return;
  while (TraceNest *node = popHead(tree)) {
    BsList children = node->children;
    // The children are detached first, so the node arrives on the list bare; moving them right
    // after it gives the pre-order. A holding B holding C, followed by D, becomes A, B, C, D.
    node->children = nullptr;
    bslistAppend(node, list);
    tracenestMoveAll(&children, list);
  }
}

// Only the lists below the direct children are lifted. For A holding B holding C holding D, A goes
// to the list with B, B loses its children, and C follows A, keeping D.
int tracenestFlatten(BsList *tree, BsList *list) {
  if (!tree || !list) return STATUS_ERR(ST_NULL_REF);
  while (TraceNest *node = popHead(tree)) {
    bslistAppend(node, list);
    int status = forEachNodeUntil(node->children, [list](TraceNest *child) {
      BsList deeper = child->children;
      child->children = nullptr;
      return tracenestFlatten(&deeper, list);
    });
    if (status != ST_OK) {
      // The untouched top-level nodes move over as well, so on failure everything is on *list and
      // *tree is empty.
      bslistAppendList(*tree, list);
      *tree = nullptr;
      return status;
    }
  }
  return ST_OK;
}

int tracenestFlattenTree(BsList *tree) {
  if (!tree) return STATUS_ERR(ST_NULL_REF);
  BsList flat = nullptr;
  const int status = tracenestFlatten(tree, &flat);
  if (status != ST_OK) {
    // Frees the nodes but not the traces they point to, which the nodes do not own here.
    traceFreeNestTree(&flat);
    return status;
  }
  *tree = flat;
  return ST_OK;
}

int tracenestSplitLevels(BsList *tree) {
  if (!tree) return STATUS_ERR(ST_NULL_REF);
  if (!*tree) return ST_OK;
  TraceNest *first = headOf(*tree);
  TraceNest *node = first;
  do {
    // The tree grows during the walk, but always at its end, so the outer loop reaches the lifted
    // nodes before it returns to the first. A holding B holding C, followed by E, becomes A, E, C,
    // with B still under A.
    forEachNode(node->children, [tree](TraceNest *child) {
      BsList deeper = child->children;
      child->children = nullptr;
      bslistAppendList(deeper, tree);
    });
    node = node->next;
  } while (node != first);
  return ST_OK;
}

// Works in two stages: the first sorts loops into kept ones on queued and redundant ones that are
// freed, the second turns the kept ones into trace list items. Each loop removed from the tree is
// at once put on a list or freed, so the clean-up at the end finds everything left after a
// failure.
int tracenestCollectByOrientation(BsList *tree, TraceList *out) {
  if (!tree || !out) return STATUS_ERR(ST_NULL_REF);
  BsList queued = nullptr;
  int status = ST_OK;
  while (TraceNest *node = popHead(tree)) {
    int orientation = 0;
    if ((status = orientationOf(node, &orientation)) != ST_OK) {
      bslistAppend(node, &queued);
      break;
    }
    if (orientation == 0) {
      // A degenerate loop takes its whole subtree with it, traces included.
      freeNodeWithTraces(node);
      continue;
    }
    while (TraceNest *child = popHead(&node->children)) {
      int childOrientation = 0;
      if ((status = orientationOf(child, &childOrientation)) != ST_OK) {
        bslistAppend(child, tree);
        break;
      }
      if (childOrientation != 0 && childOrientation != orientation) {
        bslistAppend(child, tree);   // handled again as a top-level loop
        continue;
      }
      // A child that is degenerate or turns the same way as its parent adds no level, so its own
      // children move up and are tested against the parent in this same loop. With orientations 1,
      // 1, -1 from the outside in, the middle loop is freed and the inner one is kept.
      bslistAppendList(child->children, &node->children);
      // Without this, freeing the child would also free the loops just moved up.
      child->children = nullptr;
      freeNodeWithTraces(child);
    }
    bslistAppend(node, &queued);
    if (status != ST_OK) break;
  }
  while (status == ST_OK && queued) {
    TraceNest *node = popHead(&queued);
    TraceListNode *item = nullptr;
    if (node->trace) {
      if ((status = traceListCreateNode(node->trace, &item)) != ST_OK) {
        // Back on the queue, the node and its trace are released by the clean-up below.
        bslistInsertHead(node, &queued);
        break;
      }
      // The new item now holds the trace; clearing the pointer keeps it from being freed with the
      // node.
      node->trace = nullptr;
      item->stamp = 0;
      bslistAppend(item, out);
    }
    freeNodeWithTraces(node);
  }
  // After a failure the rest of the tree goes, traces included.
  traceFreeTree(&queued);
  traceFreeTree(tree);
  return status;
}

// ---------------------------------------------------------------------------------------------
// Freeing

int traceFreeNestTree(BsList *tree) {
  if (!tree) return ST_OK;
  int first = ST_OK;
  while (TraceNest *node = popHead(tree)) {
    int status = traceFreeNestTree(&node->children);
    if (first == ST_OK) first = status;
    status = freeOwnedLists(node);
    if (first == ST_OK) first = status;
    std::free(node);
  }
  return first;
}

int traceFreeTree(BsList *tree) {
  if (!tree) return ST_OK;
  int first = ST_OK;
  while (TraceNest *node = popHead(tree)) {
    int status = traceFreeTree(&node->children);
    if (first == ST_OK) first = status;
    // This is the step that traceFreeNestTree leaves out. Use this function only when no other
    // list or tree still refers to the traces.
    ringFree(&node->trace);
    status = freeOwnedLists(node);
    if (first == ST_OK) first = status;
    std::free(node);
  }
  return first;
}
