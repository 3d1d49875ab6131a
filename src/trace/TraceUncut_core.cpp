// Material under the non-cutting centre of an insert tool. Leaves of the pass tree are looked at
// one by one; the core lenses of a leaf's short moves are cut down by what the leaf and its
// ancestors sweep with the whole tool. Segments and pieces whose boxes are apart are passed over
// without building their shapes.

#include "trace/TraceUncut_core.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/array.h"
#include "core/bslist.h"
#include "core/cvArc.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "trace/TraceOffset.h"
#include "trace/trace.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kCloseGap = 9.999999999999999e-06;

// Reads the shared tolerance anew for each public step that needs it. The negated comparison
// rejects NaN as well as values under 1e-6.
int machiningTolerance(double *tol) {
  *tol = g_toleranceTable.values[7];
  if (!(*tol >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  return ST_OK;
}

double distanceXY(const TracePoint &a, const TracePoint &b) { return std::hypot(a.x - b.x, a.y - b.y); }
double distanceXY(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }
Point3 pos(const TracePoint &p) { return Point3{p.x, p.y, p.z}; }

BBox boxOf(const Trace *trace) {
  BBox box;
  bsInitBox(&box);
  traceGetBBox(trace, &box);
  return box;
}

BBox listBox(TraceList list) {
  BBox box;
  bsInitBox(&box);
  if (list) traceListGetBBox(list, &box);
  return box;
}

// Compares XY only and ignores height. Boxes that touch, or lie apart by no more than the margin,
// count as meeting, so borderline pairs go on to the exact tests.
bool boxesMeet(const BBox &a, const BBox &b, double margin) {
  return a.minX <= b.maxX + margin && b.minX <= a.maxX + margin && a.minY <= b.maxY + margin &&
         b.minY <= a.maxY + margin;
}

// A missing or open trace counts as area 0, which the lower limit in TraceUncutCoreLens then
// drops.
double areaOf(const Trace *trace) {
  double area = 0.0;
  if (trace && traceIsClosedXY(trace)) traceGetArea(trace, &area);
  return area;
}

// Calls f(P, Q) for every pair of consecutive points of the trace until it fails.
template <typename F>
int forEachPointPair(const Trace *trace, F f) {
  if (!trace || !trace->used) return ST_OK;
  auto *first = static_cast<RingNode *>(trace->used);
  // The ring is circular, but the loop stops at the last node, so no pair joins the last point to
  // the first. Four points give three pairs and a single point gives none; a closed trace has to
  // repeat its first point for its last side to be visited.
  for (RingNode *n = first; n->next != first; n = n->next) {
    int status = f(*static_cast<const TracePoint *>(n->data), *static_cast<const TracePoint *>(n->next->data));
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// A stroked full circle about the centre as a closed trace at the centre's z.
int strokedCircle(const Point3 &centre, double radius, double tol, ElemArray *points, TraceList *out) {
  int status = cvArcToPoints(tol, &centre, radius, 0.0, kTwoPi, points);
  if (status != ST_OK) return status;
  TraceList circle = nullptr;
  status = traceListCreateFromArray(1, &centre.z, points, &circle, nullptr);
  if (status != ST_OK) return status;
  bslistAppendList(circle, out);
  return ST_OK;
}

// Orientation 1 is reversed and any other answer is left alone. Lenses and cut pieces leave this
// file in this direction, while TraceUncutSegmentSweep turns the outline of a sweep the other way.
int makeClockwise(Trace *trace) {
  int orientation = 0;
  int status = traceGetOrientation(trace, &orientation);
  if (status == ST_OK && orientation == 1) ringReverse(trace);
  return status;
}

}  // namespace

// Builds the area shared by two circles of the same radius about a and b: the points that stay
// under the core at both ends of a move. Success with a null *out means that there is no such
// area. The caller owns the returned trace; points is working storage for the stroked circles.
int TraceUncutCoreLens(const Point3 *a, const Point3 *b, double radius, ElemArray *points, Trace **out) {
  if (!a || !b || !points || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  double tol = 0.0;
  int status = machiningTolerance(&tol);
  if (status != ST_OK) return status;
  const double d = distanceXY(*a, *b);
  // Circles further apart than their diameter share nothing. The second test also covers a core
  // radius of 0, which a tool has when its inserts reach the centre.
  if (d > 2.0 * radius || !(radius > 0.0)) return ST_OK;

  TraceList work = nullptr;
  status = strokedCircle(*a, radius, tol, points, &work);
  if (status == ST_OK && d <= 1e-9) {
    // Coincident centres: the lens is the whole circle.
    TraceListNode *only = bslistPop<TraceListNode>(&work);
    status = makeClockwise(only->trace);
    if (status == ST_OK) {
      *out = only->trace;
      only->trace = nullptr;
    }
    traceFreeListNode(&only);
    return status;
  }
  // The second circle is put at the height of a, so that both outlines lie in one plane and the
  // lens gets a single height.
  const Point3 centreB{b->x, b->y, a->z};
  if (status == ST_OK) status = strokedCircle(centreB, radius, tol, points, &work);
  // The count before splitting is the reference: only real crossings break the two circles into
  // more traces than there were.
  const int before = status == ST_OK ? bslistCount(work) : 0;
  if (status == ST_OK) status = traceListSplitAtIntersections(&work);
  // Circles that only touch (or whose chords miss each other) leave no lens.
  if (status == ST_OK && bslistCount(work) > before) status = tracegraphChainList(1e-6, 1, &work);
  else if (status == ST_OK) traceFreeList(&work);

  Trace *best = nullptr;
  double bestArea = 0.0;
  if (status == ST_OK && work) {
    auto *head = static_cast<TraceListNode *>(work);
    TraceListNode *n = head;
    do {
      const double area = areaOf(n->trace);
      // The smallest loop with a real area is taken as the lens. For radius 5 and centres 6 apart
      // the shared area is about 22.4, while the outline round both circles encloses about 134.7.
      if (area > 1e-6 && (!best || area < bestArea)) {
        best = n->trace;
        bestArea = area;
      }
      n = n->next;
    } while (n != head);
  }
  if (status == ST_OK && best) {
    // Take the best loop out of its node, then free the rest.
    auto *head = static_cast<TraceListNode *>(work);
    TraceListNode *n = head;
    while (n->trace != best) n = n->next;
    // The trace is detached from its node so that freeing the work list below leaves it alive.
    n->trace = nullptr;
    status = makeClockwise(best);
    if (status == ST_OK)
      *out = best;
    else
      ringFree(&best);
  }
  traceFreeList(&work);
  return status;
}

// Describes what one straight move clears, as a list in fixed order: first the outline swept by
// the whole tool, then, for a short move, the lens that stayed under the core.
// TraceUncutIsPointCovered and TraceUncutCutPiece rely on that order. The shapes are appended to
// *out only on success.
int TraceUncutSegmentSweep(const Point3 *a, const Point3 *b, double radius, double lensRadius, ElemArray *points,
                           TraceList *out) {
  if (!a || !b || !points || !out) return STATUS_ERR(ST_BAD_ARGS);
  double tol = 0.0;
  int status = machiningTolerance(&tol);
  if (status != ST_OK) return status;
  const double d = distanceXY(*a, *b);
  // A move without XY length adds no shape, so the caller has nothing to subtract for it.
  if (d < 1e-6) return ST_OK;

  // The there-and-back loop A, B, A offset outward is the tool's sweep.
  Trace *loop = nullptr;
  if ((status = ringCreate(int(sizeof(TracePoint)), &loop)) != ST_OK) return status;
  TracePoint p{};
  for (const Point3 *q : {a, b, a}) {
    p.x = q->x;
    p.y = q->y;
    p.z = q->z;
    if ((status = ringAppend(loop, &p)) != ST_OK) break;
  }
  TraceList shapes = nullptr;
  if (status == ST_OK) status = TraceOffsetTrace(1, radius, tol, &tol, loop, &shapes);
  ringFree(&loop);
  if (status == ST_OK && shapes) {
    Trace *first = static_cast<TraceListNode *>(shapes)->trace;
    int orientation = 0;
    status = traceGetOrientation(first, &orientation);
    if (status == ST_OK && orientation == -1) ringReverse(first);
  }
  // Only a move no longer than the lens diameter leaves a lens. With lensRadius 6 a move of 4 has
  // one and a move of 13 has none, so its whole outline counts as cleared.
  if (status == ST_OK && 2.0 * lensRadius - 1e-6 >= d) {
    Trace *lens = nullptr;
    status = TraceUncutCoreLens(a, b, lensRadius, points, &lens);
    if (status == ST_OK && lens) status = traceListAppendTrace(lens, &shapes);
  }
  if (status != ST_OK) {
    traceFreeList(&shapes);
    return status;
  }
  bslistAppendList(shapes, out);
  return ST_OK;
}

// A point is covered when it lies in the first shape but not in the second. For tool radius 10,
// lens radius 6 and a move from (0, 0) to (4, 0), the point (2, 0) is 2 from both ends, thus in
// the lens and uncovered; (2, 8) is about 8.2 from both and covered.
int TraceUncutIsPointCovered(const Point3 *point, TraceList shapes, int *covered) {
  if (!point || !covered) return STATUS_ERR(ST_BAD_ARGS);
  *covered = 0;
  if (!shapes) return ST_OK;
  auto *first = static_cast<TraceListNode *>(shapes);
  int inside = 0;
  int status = traceIsPointInside(point, first->trace, &inside);
  // Any answer other than 0 counts as inside here, for the outline and for the lens, whereas
  // TraceUncutCutPiece accepts only 1.
  if (status != ST_OK || inside == 0) return status;
  if (first->next != first) {
    int inLens = 0;
    status = traceIsPointInside(point, first->next->trace, &inLens);
    if (status != ST_OK || inLens != 0) return status;
  }
  *covered = 1;
  return ST_OK;
}

// Splits copies of the piece and of the sweep's shapes at their crossings, chains the parts into
// loops and appends the loops that pass the tests below to *out. The piece stays with the caller,
// who frees it.
int TraceUncutCutPiece(const TraceListNode *piece, TraceList shapes, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!piece || !piece->trace || !shapes) return ST_OK;
  double tol = 0.0;
  int status = machiningTolerance(&tol);
  if (status != ST_OK) return status;

  traceSetPointFlags(TRACE_POINT_WALL, piece->trace);
  const double pieceArea = areaOf(piece->trace);
  TraceList work = nullptr;
  Trace *copy = nullptr;
  status = traceCopy(piece->trace, &copy);
  if (status == ST_OK) {
    traceSetPointFlags(TRACE_POINT_OPEN_EDGE, copy);
    status = traceListAppendTrace(copy, &work);
  }
  const Trace *lens = nullptr;
  double lensArea = 0.0;
  auto *head = static_cast<TraceListNode *>(shapes);
  TraceListNode *s = head;
  int index = 0;
  do {
    if (status != ST_OK) break;
    // The second shape is the lens, by the order that TraceUncutSegmentSweep keeps; its area and
    // inside test limit the loops further down.
    if (index == 1) {
      lens = s->trace;
      lensArea = areaOf(lens);
    }
    // Splitting destroys the traces it works on, and the caller uses the same shapes for its
    // remaining pieces, so copies go into the work list.
    status = traceCopy(s->trace, &copy);
    if (status == ST_OK) {
      traceSetPointFlags(TRACE_POINT_OPEN_EDGE, copy);
      status = traceListAppendTrace(copy, &work);
    }
    ++index;
    s = s->next;
  } while (s != head);

  if (status == ST_OK) status = traceListSplitAtIntersections(&work);
  if (status == ST_OK) status = tracegraphChainList(1e-6, 0, &work);

  TraceList kept = nullptr;
  while (status == ST_OK && work) {
    TraceListNode *loop = bslistPop<TraceListNode>(&work);
    bool keep = false;
    if (loop->trace) {
      status = traceSimplify(tol, nullptr, nullptr, loop->trace);
      // Small gaps left by chaining are closed first, because a loop that is still open is dropped
      // by the next test.
      traceCloseWithin(kCloseGap, loop->trace);
      if (status == ST_OK && traceIsClosedXY(loop->trace)) {
        const double area = areaOf(loop->trace);
        // A loop must not be a sliver, nor larger than the piece it came from, nor, with a lens,
        // larger than that lens. At a tolerance of 0.01 the smallest area kept is 0.0001, and the
        // lens may be exceeded by the same amount.
        keep = area >= tol * tol && area <= pieceArea + 1e-6 && (!lens || area <= tol * tol + lensArea);
        if (keep) {
          Point3 interior{};
          int found = 0;
          // After the split no loop crosses an original outline, so a single interior point
          // decides for the whole loop on which side of the piece and of the lens it lies.
          status = traceGetInteriorPoint(tol, loop->trace, &interior, &found);
          keep = status == ST_OK && found;
          int inside = 0;
          if (keep) status = traceIsPointInside(&interior, piece->trace, &inside);
          keep = keep && status == ST_OK && inside == 1;
          if (keep && lens) {
            status = traceIsPointInside(&interior, lens, &inside);
            keep = status == ST_OK && inside == 1;
          }
        }
      }
      if (keep && status == ST_OK) status = makeClockwise(loop->trace);
    }
    if (keep && status == ST_OK)
      bslistAppend(loop, &kept);
    else
      traceFreeListNode(&loop);
  }
  traceFreeList(&work);
  if (status != ST_OK) {
    traceFreeList(&kept);
    return status;
  }
  bslistAppendList(kept, out);
  return ST_OK;
}

// Unites overlapping pieces in place: the outlines are split where they cross, chained into loops,
// and only the outermost loops stay. With fewer than two pieces there is nothing to unite and the
// list is returned untouched.
int TraceUncutMergePieces(TraceList *pieces) {
  if (!pieces) return STATUS_ERR(ST_BAD_ARGS);
  if (!*pieces || bslistCount(*pieces) < 2) return ST_OK;
  double tol = 0.0;
  int status = machiningTolerance(&tol);
  if (status != ST_OK) return status;
  if ((status = traceListSplitAtIntersections(pieces)) != ST_OK) return status;
  if ((status = tracegraphChainList(1e-6, 0, pieces)) != ST_OK) return status;
  if ((status = traceListRemoveDegenerate(pieces)) != ST_OK) return status;
  if ((status = traceListRemoveSmallAreas((0.1 * tol) * (0.1 * tol), nullptr, pieces)) != ST_OK) return status;
  if (!*pieces) return ST_OK;

  // Keep the outermost loops: the top level of their nesting tree.
  BsList nest = nullptr;
  status = tracenestCreateNodes(pieces, &nest);
  if (status == ST_OK) status = tracenestBuild(&nest);
  // The outer loops are counted while the tree still has its levels. Once tracenestSplitLevels has
  // run, the first nodes of that number are read as the outer ones, so the count has to be taken
  // before it.
  const int outer = (status == ST_OK && nest) ? bslistCount(nest) : 0;
  if (status == ST_OK) status = tracenestSplitLevels(&nest);
  if (status == ST_OK) {
    PtrArray *keep = nullptr;
    status = arrayCreatePtr(std::max(outer, 1), 10, &keep);
    if (status == ST_OK && nest) {
      auto *head = static_cast<TraceNest *>(nest);
      TraceNest *n = head;
      for (int k = 0; k < outer && status == ST_OK; ++k, n = n->next) status = arrayAppendPtr(n->trace, keep);
    }
    if (status == ST_OK) {
      TraceList kept = nullptr;
      while (TraceListNode *item = bslistPop<TraceListNode>(pieces)) {
        bool found = false;
        // Nodes of the tree are matched with list items by trace pointer, not by shape, so both
        // must still refer to the same trace objects here.
        for (int k = 0; k < keep->count && !found; ++k) found = keep->data[k] == item->trace;
        if (found)
          bslistAppend(item, &kept);
        else
          traceFreeListNode(&item);
      }
      *pieces = kept;
    }
    arrayFree(keep);
  }
  traceFreeNestTree(&nest);
  return status;
}

// Takes every segment of the pass in turn and reduces the uncut list by its sweep, so later
// segments see only what earlier ones left. The list is edited in place and may end up empty,
// after which the remaining segments do nothing.
int TraceUncutSubtractSweep(double radius, double core, ElemArray *points, const Trace *pass, TraceList *uncut) {
  if (!points || !uncut) return STATUS_ERR(ST_BAD_ARGS);
  if (!pass || !*uncut) return ST_OK;
  return forEachPointPair(pass, [&](const TracePoint &p, const TracePoint &q) -> int {
    if (!*uncut) return ST_OK;
    // A segment whose sweep cannot reach any piece changes nothing.
    BBox sweep;
    bsInitBox(&sweep);
    // The tool reaches one radius beyond the segment on each side: from (0, 0) to (4, 0) with
    // radius 10 the box runs from -10 to 14 in X and from -10 to 10 in Y.
    sweep.minX = std::min(p.x, q.x) - radius;
    sweep.maxX = std::max(p.x, q.x) + radius;
    sweep.minY = std::min(p.y, q.y) - radius;
    sweep.maxY = std::max(p.y, q.y) + radius;
    if (!boxesMeet(sweep, listBox(*uncut), 1e-6)) return ST_OK;

    const Point3 a = pos(p), b = pos(q);
    TraceList shapes = nullptr;
    // The lens is made with a radius 1e-6 larger than the core, so its outline does not coincide
    // with that of the core lens this same segment may have put into the list.
    int status = TraceUncutSegmentSweep(&a, &b, radius, core + 1e-6, points, &shapes);
    if (status != ST_OK || !shapes) return status;
    const BBox shapeBox = listBox(shapes);
    // The count is fixed before the loop. Pieces are taken from the head, and survivors and cut
    // remains go to the tail, so each old piece is handled once and new remains are not cut again
    // by the same segment.
    int count = bslistCount(*uncut);
    for (; count > 0 && status == ST_OK; --count) {
      TraceListNode *piece = bslistPop<TraceListNode>(uncut);
      int touches = 0;
      if (piece->trace && boxesMeet(boxOf(piece->trace), shapeBox, 1e-6)) {
        auto *head = static_cast<TraceListNode *>(shapes);
        TraceListNode *s = head;
        do {
          status = traceIntersects(1e-14, s->trace, piece->trace, &touches);
          s = s->next;
        } while (status == ST_OK && !touches && s != head);
        if (status == ST_OK && touches) {
          TraceList rest = nullptr;
          status = TraceUncutCutPiece(piece, shapes, &rest);
          bslistAppendList(rest, uncut);
          traceFreeListNode(&piece);
          continue;
        }
        if (status == ST_OK) {
          // No outline crosses the piece here, so one point of its own outline is enough to tell
          // whether the sweep covers it.
          Point3 half{}, tangent{};
          traceGetEndFrame(2, piece->trace, &half, &tangent);
          int covered = 0;
          status = TraceUncutIsPointCovered(&half, shapes, &covered);
          if (status == ST_OK && covered) {
            traceFreeListNode(&piece);
            continue;
          }
        }
      }
      bslistAppend(piece, uncut);
    }
    traceFreeList(&shapes);
    return status;
  });
}

// Collects the core lenses of a pass's short moves first and subtracts the sweeps of the whole
// pass afterwards, because a lens left by one move can be cleared by a move before or after it.
// The result is appended to *out only on success, and what *out already holds is not touched.
int TraceUncutPassCoreMaterial(const Trace *pass, double radius, double core, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  double tol = 0.0;
  int status = machiningTolerance(&tol);
  if (status != ST_OK) return status;
  if (!pass) return ST_OK;
  ElemArray *points = nullptr;
  if ((status = arrayCreateElem(int(sizeof(Point3)), 50, 50, &points)) != ST_OK) return status;
  TraceList lenses = nullptr;
  status = forEachPointPair(pass, [&](const TracePoint &p, const TracePoint &q) -> int {
    if (distanceXY(p, q) > 2.0 * core) return ST_OK;
    const Point3 a = pos(p), b = pos(q);
    Trace *lens = nullptr;
    int s = TraceUncutCoreLens(&a, &b, core, points, &lens);
    if (s != ST_OK || !lens) return s;
    if ((s = traceListAppendTrace(lens, &lenses)) != ST_OK) return s;
    // Lenses of consecutive short moves often overlap; merging after each one keeps the list free
    // of doubled areas.
    return TraceUncutMergePieces(&lenses);
  });
  if (status == ST_OK && lenses) status = TraceUncutSubtractSweep(radius, core, points, pass, &lenses);
  if (status == ST_OK)
    bslistAppendList(lenses, out);
  else
    traceFreeList(&lenses);
  arrayFree(points);
  return status;
}

// Appends the nodes without children in depth-first order. The array holds plain pointers into the
// tree, so the tree must outlive it.
int TraceUncutCollectLeaves(BsList tree, PtrArray *leaves) {
  if (!leaves) return STATUS_ERR(ST_BAD_ARGS);
  if (!tree) return ST_OK;
  // Depth first with a stack of the next sibling to visit at each depth.
  PtrArray *stack = nullptr;
  int status = arrayCreatePtr(64, 64, &stack);
  if (status != ST_OK) return status;
  auto *head = static_cast<TraceNest *>(tree);
  TraceNest *n = head;
  TraceNest *levelHead = head;
  for (;;) {
    if (n->children) {
      // Remember where this level continues, then go down.
      if ((status = arrayAppendPtr(n->next == levelHead ? nullptr : n->next, stack)) != ST_OK) break;
      if ((status = arrayAppendPtr(levelHead, stack)) != ST_OK) break;
      levelHead = static_cast<TraceNest *>(n->children);
      n = levelHead;
      continue;
    }
    if ((status = arrayAppendPtr(n, leaves)) != ST_OK) break;
    TraceNest *next = n->next == levelHead ? nullptr : n->next;
    while (!next && stack->count > 0) {
      levelHead = static_cast<TraceNest *>(stack->data[--stack->count]);
      next = static_cast<TraceNest *>(stack->data[--stack->count]);
    }
    if (!next) break;
    n = next;
  }
  arrayFree(stack);
  return status;
}

// The caller must set *parent to null beforehand, since a value already there ends the search at
// once; it stays null when no node is found.
void TraceUncutFindParent(BsList tree, const TraceNest *record, TraceNest **parent) {
  if (!parent || *parent || !tree || !record) return;
  // Pre-order walk without recursion: the stack holds the nodes still to visit.
  PtrArray *stack = nullptr;
  if (arrayCreatePtr(64, 64, &stack) != ST_OK) return;
  auto push = [&](BsList list) -> int {
    if (!list) return ST_OK;
    auto *h = static_cast<TraceNest *>(list);
    // Siblings are pushed from last to first, so the first one is popped first and the walk keeps
    // the tree's order.
    TraceNest *n = h->prev;
    for (;;) {
      int s = arrayAppendPtr(n, stack);
      if (s != ST_OK || n == h) return s;
      n = n->prev;
    }
  };
  int status = push(tree);
  while (status == ST_OK && stack->count > 0) {
    auto *n = static_cast<TraceNest *>(stack->data[--stack->count]);
    if (n->children == record) {
      *parent = n;
      break;
    }
    status = push(n->children);
  }
  arrayFree(stack);
}

// Examines leaf after leaf and climbs from each towards the root, adding a pass's core material
// and then subtracting the parent's sweep. The first leaf that ends with material left supplies
// the result and later leaves are not examined.
int TraceUncutFindCoreMaterial(BsList tree, const MillTool *tool, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // The old contents are released before the tool is looked at, so *out must be null or a valid
  // list on entry.
  traceFreeList(out);
  if (!tool || !tool->hasInserts) return ST_OK;
  PtrArray *leaves = nullptr;
  int status = arrayCreatePtr(10, 10, &leaves);
  if (status != ST_OK) return status;
  status = TraceUncutCollectLeaves(tree, leaves);
  ElemArray *points = nullptr;
  if (status == ST_OK && leaves->count > 0) status = arrayCreateElem(int(sizeof(Point3)), 50, 50, &points);
  const double radius = tool->radius;
  // The core is what the inserts do not reach: radius 10 with inserts 4 wide leaves 6. Inserts
  // wider than the radius are limited to it, which gives 0 and never a negative core.
  const double core = tool->radius - std::min(tool->insertWidth, tool->radius);

  for (int k = 0; status == ST_OK && k < leaves->count; ++k) {
    auto *c = static_cast<TraceNest *>(leaves->data[k]);
    if (!c->trace) continue;
    TraceList work = nullptr;
    for (;;) {
      const int before = work ? bslistCount(work) : 0;
      status = TraceUncutPassCoreMaterial(c->trace, radius, core, &work);
      // The climb ends when this pass has added no piece of its own; pieces carried up from below
      // stay in the list and still count as a result.
      if (status != ST_OK || (work ? bslistCount(work) : 0) == before) break;
      TraceNest *parent = nullptr;
      TraceUncutFindParent(tree, c, &parent);
      if (!parent) break;
      // The parent's sweep is subtracted before the parent becomes the current pass, so its own
      // core material, added in the next round, is not part of this subtraction.
      status = TraceUncutSubtractSweep(radius, core, points, parent->trace, &work);
      if (status != ST_OK || !work) break;
      c = parent;
    }
    // Ownership of the list goes to the caller here; leaving the loop skips the release below,
    // which serves leaves without a result and failures.
    if (status == ST_OK && work) {
      *out = work;
      break;
    }
    traceFreeList(&work);
  }
  arrayFree(points);
  arrayFree(leaves);
  return status;
}
