/*
 * Releases the records that hold curves and solids, joins curve strokes into traces, and turns
 * nested planar loops into one triangle mesh. Rings and nesting levels are walked as circular
 * lists, from the first node until it comes round again, and a failing status ends the walk and
 * travels up unchanged. On the planar path each trace is flattened to XY corners, outer loops are
 * turned counter-clockwise and holes clockwise, holes are cut into their outer ring, and ears are
 * clipped. The facets of the whole tree are collected before the mesh is created, so the mesh gets
 * its capacity from the final count.
 */
#include "core/NlibInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "core/tess.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

// The record a ring node of pointer records holds.
void *pointerOf(const RingNode *node) {
  void *p = nullptr;
  // The node's data is the address of the stored pointer, not the pointer itself, so its bytes are
  // copied out; a node without data reads as null.
  if (node != nullptr && node->data != nullptr) std::memcpy(&p, node->data, sizeof p);
  return p;
}

// Calls f(pointer) for every record of a ring of pointer records, in order.
template <class F>
void forEachPointer(const Ring *ring, F f) {
  if (ring == nullptr || ring->used == nullptr) return;
  const RingNode *first = static_cast<const RingNode *>(ring->used);
  const RingNode *node = first;
  do {
    // f may free what the pointer refers to but must leave the ring's nodes alone, since next is
    // read from the node afterwards.
    f(pointerOf(node));
    node = node->next;
  } while (node != first);
}

// Frees the curve nodes of a ring and then the ring.
void freeCurveRing(Ring **ring) {
  // Recurses through NlibInterfaceFreeCurveTree, which calls back here for the child ring. A node
  // may therefore sit in one ring only, or it would be freed twice.
  forEachPointer(*ring, [](void *p) { NlibInterfaceFreeCurveTree(static_cast<NurbsCurveNode *>(p)); });
  ringFree(ring);
}

// Frees the items of a ring as plain heap records and then the ring.
void freeItemRing(Ring **ring) {
  forEachPointer(*ring, [](void *p) { std::free(p); });
  ringFree(ring);
}

// Strokes one kernel curve into a new trace. There is no kernel in this build, so no kernel curve
// can be stroked.
int strokeKernelCurve(double tolerance, void *curve, Trace **out) {
  (void)tolerance;
  (void)curve;
  *out = nullptr;
  return STATUS_ERR(ST_FAILURE);
}

// Appends *piece to *trace end to end (*trace takes it when empty); *piece is used up either way.
int appendPiece(Trace **piece, Trace **trace) {
  // A piece without points is dropped and counts as success, so empty children leave no gap in the
  // joined trace.
  if (*piece == nullptr || (*piece)->used == nullptr) {
    ringFree(piece);
    return ST_OK;
  }
  if (*trace == nullptr) {
    *trace = *piece;
    *piece = nullptr;
    return ST_OK;
  }
  // The piece is released after the join whether it worked or not; callers must not touch it
  // again.
  const int status = traceJoin(piece, trace);
  ringFree(piece);
  return status;
}

// Strokes a node onto the end of *trace: its own kernel curve, else its children in order.
int strokeNode(double tolerance, const NurbsCurveNode *node, Trace **trace) {
  if (node == nullptr) return ST_OK;
  if (node->curve != nullptr) {
    // The tolerance is tested only once a kernel curve is met, so a tree without one succeeds with
    // any tolerance.
    if (!std::isfinite(tolerance) || tolerance <= 0.0) return STATUS_ERR(ST_BAD_ARGS);
    Trace *piece = nullptr;
    const int status = strokeKernelCurve(tolerance, node->curve, &piece);
    if (status != ST_OK) {
      ringFree(&piece);
      return status;
    }
    return appendPiece(&piece, trace);
  }
  if (node->children == nullptr || node->children->used == nullptr) return ST_OK;
  const RingNode *first = static_cast<const RingNode *>(node->children->used);
  const RingNode *child = first;
  do {
    const int status = strokeNode(tolerance, static_cast<const NurbsCurveNode *>(pointerOf(child)), trace);
    // Points joined by earlier children stay in *trace on failure; the caller that owns the trace
    // frees it.
    if (status != ST_OK) return status;
    child = child->next;
  } while (child != first);
  return ST_OK;
}

}  // namespace

int NlibInterfaceCreateStacks(stacks **out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  auto *context = static_cast<stacks *>(std::calloc(1, sizeof(stacks)));
  if (context == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  *out = context;
  return ST_OK;
}

void NlibInterfaceEndStacks(stacks *context) {
  if (context == nullptr) return;
  for (void *&head : context->heads) {
    while (head != nullptr) {
      void *next = nullptr;
      // The link to the next block lies in the block's own first word, so it has to be read before
      // the block is freed.
      std::memcpy(&next, head, sizeof next);
      std::free(head);
      // Moving the head along leaves every list null at the end, so a second call finds nothing to
      // free.
      head = next;
    }
  }
  context->kernel = nullptr;
}

void NlibInterfaceMergeStacks(stacks *source, stacks *target) {
  if (source == nullptr || target == nullptr) return;
  stackMergeNurbsStacks(source, target);
}

void NlibInterfaceFreeCurveTree(NurbsCurveNode *node) {
  if (node == nullptr) return;
  // Children go first, because their ring is reachable only through this node.
  freeCurveRing(&node->children);
  std::free(node);
}

int NlibInterfaceFreeBody(NurbsBody *body) {
  if (body == nullptr) return ST_OK;
  // Each item gets a single free, so memory that an item merely points to is not released here.
  // Only the two curve rings are freed recursively.
  freeItemRing(&body->surfaces);
  freeItemRing(&body->vertices);
  freeCurveRing(&body->curves3d);
  freeCurveRing(&body->curves2d);
  freeItemRing(&body->trims);
  freeItemRing(&body->edges);
  freeItemRing(&body->loops);
  freeItemRing(&body->faces);
  std::free(body);
  return ST_OK;
}

int NlibInterfaceStrokeCurves(double tolerance, CurveSet *set) {
  if (set == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (set->nurbsCurves == nullptr || set->nurbsCurves->used == nullptr) return ST_OK;
  const RingNode *first = static_cast<const RingNode *>(set->nurbsCurves->used);
  const RingNode *record = first;
  do {
    Trace *trace = nullptr;
    int status = strokeNode(tolerance, static_cast<const NurbsCurveNode *>(pointerOf(record)), &trace);
    if (status == ST_OK && trace != nullptr && trace->used != nullptr) {
      status = cvgeomAddTrace(trace, set);
      // The set has taken the trace, so the local pointer is cleared to keep the ringFree below
      // from releasing it. When adding fails the pointer stays and the trace is freed there.
      if (status == ST_OK) trace = nullptr;
    }
    ringFree(&trace);
    if (status != ST_OK) return status;
    record = record->next;
  } while (record != first);
  return ST_OK;
}

int NlibInterfaceMeshSurfaces(double tolerance, GeomSet *set) {
  (void)tolerance;
  if (set == nullptr || ringCount(set->surfaces) == 0) return ST_OK;
  return STATUS_ERR(ST_FAILURE);
}

// ---- Planar regions ---------------------------------------------------------------------------

namespace {

// An XY corner in double precision; the height is left out and put back when facets are made.
struct Flat {
  double x, y;
};
using Loop = std::vector<Flat>;

// Twice the signed area of triangle a, b, c: positive when c lies left of the direction a to b,
// zero when the three are in line. For (0,0), (2,0), (1,1) it is 2*1 - 0*1 = 2.
double orient(const Flat &a, const Flat &b, const Flat &c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}
// Exact comparison is enough to recognise the corners that a cut duplicates, because those are
// plain copies.
bool samePlace(const Flat &a, const Flat &b) { return a.x == b.x && a.y == b.y; }

// Shoelace sum: positive for a counter-clockwise loop, negative for a clockwise one. The callers
// use the sign to choose the direction and the size to drop flat loops.
double signedArea(const Loop &loop) {
  double a = 0.0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const Flat &p = loop[i];
    const Flat &q = loop[(i + 1) % loop.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2.0;
}

// The loop's corners in XY (arcs stroked at the tolerance) without the closing point, repeated
// points and points on the straight line through their neighbours. Empty when nothing with area
// is left.
int loopOf(double tolerance, const Trace *trace, Loop *loop) {
  loop->clear();
  if (trace == nullptr || trace->used == nullptr) return ST_OK;
  Trace *lines = nullptr;
  int status = traceLinearize(tolerance, trace, &lines);
  if (status != ST_OK) return status;
  const RingNode *first = static_cast<const RingNode *>(lines->used);
  const RingNode *node = first;
  do {
    const TracePoint *p = static_cast<const TracePoint *>(node->data);
    const Flat f{p->x, p->y};
    if (loop->empty() || std::hypot(f.x - loop->back().x, f.y - loop->back().y) > 1e-12) loop->push_back(f);
    node = node->next;
  } while (node != first);
  ringFree(&lines);
  // A closed trace may end where it began; the repeated end goes, since the loop closes implicitly
  // from last corner to first.
  while (loop->size() > 1 && std::hypot(loop->front().x - loop->back().x, loop->front().y - loop->back().y) <= 1e-12)
    loop->pop_back();
  // Straight corners go, lap after lap, until none is left.
  for (bool changed = true; changed && loop->size() >= 3;) {
    changed = false;
    for (size_t i = 0; i < loop->size() && loop->size() >= 3; ++i) {
      const Flat &a = (*loop)[(i + loop->size() - 1) % loop->size()];
      const Flat &b = (*loop)[i];
      const Flat &c = (*loop)[(i + 1) % loop->size()];
      const double base = std::hypot(c.x - a.x, c.y - a.y);
      // orient divided by base is the distance of b from the line through a and c, so b goes when
      // it is within 1e-12 of that line. (1,0) between (0,0) and (2,0) gives 0 and is removed. The
      // base test catches a spike whose two neighbours coincide.
      if (base <= 1e-12 || std::fabs(orient(a, b, c)) <= 1e-12 * base) {
        loop->erase(loop->begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        // Erasing invalidates the references a, b and c and gives the neighbours new partners, so
        // the scan starts again from the first corner.
        break;
      }
    }
  }
  if (loop->size() < 3 || std::fabs(signedArea(*loop)) <= 1e-12) loop->clear();
  return ST_OK;
}

// Corner b of a ring turning left around the region (prev a, next c): the direction to x starts
// into the region.
bool inCone(const Flat &a, const Flat &b, const Flat &c, const Flat &x) {
  // Convex or straight corner: x must lie strictly between the two sides. With a (0,1), b (0,0), c
  // (1,0), the point (1,1) gives 1 and 1 and passes, while (-1,1) gives -1 in the first test and
  // fails.
  if (orient(b, c, a) >= 0.0) return orient(b, x, a) > 0.0 && orient(x, b, c) > 0.0;
  // A cut along one of the corner's own sides would leave a straight corner on the boundary.
  auto alongSide = [&](const Flat &end) {
    return orient(b, x, end) == 0.0 && (x.x - b.x) * (end.x - b.x) + (x.y - b.y) * (end.y - b.y) > 0.0;
  };
  if (alongSide(a) || alongSide(c)) return false;
  // Reflex corner: the part outside the region is the smaller wedge, so x is accepted unless it
  // lies in that wedge, borders included.
  return !(orient(b, x, c) >= 0.0 && orient(x, b, a) >= 0.0);
}

// Exactly in line with a and b and inside their bounding box; both ends count as on the segment.
bool onSegment(const Flat &a, const Flat &b, const Flat &p) {
  return orient(a, b, p) == 0.0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
         std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

// Segment m-v meets edge c-d anywhere but at m's and v's own places.
bool blocks(const Flat &m, const Flat &v, const Flat &c, const Flat &d) {
  const bool cEnd = samePlace(c, m) || samePlace(c, v);
  const bool dEnd = samePlace(d, m) || samePlace(d, v);
  // An edge whose two ends both lie at m or v is the cut itself or shrinks to a point, and does
  // not block.
  if (cEnd && dEnd) return false;
  const double o1 = orient(m, v, c), o2 = orient(m, v, d), o3 = orient(c, d, m), o4 = orient(c, d, v);
  // A proper crossing has each segment's ends strictly on opposite sides of the other. The tests
  // after it catch mere touching, where one orient is zero: the cut (0,0)-(2,0) is blocked by the
  // edge (1,0)-(1,1) through its end (1,0).
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
  if (!cEnd && onSegment(m, v, c)) return true;
  if (!dEnd && onSegment(m, v, d)) return true;
  if (!samePlace(m, c) && !samePlace(m, d) && onSegment(c, d, m)) return true;
  if (!samePlace(v, c) && !samePlace(v, d) && onSegment(c, d, v)) return true;
  return false;
}

// Linear in the loop's edges, including the closing edge from last corner to first.
bool clearOf(const Flat &m, const Flat &v, const Loop &loop) {
  for (size_t i = 0; i < loop.size(); ++i)
    if (blocks(m, v, loop[i], loop[(i + 1) % loop.size()])) return false;
  return true;
}

// Joins each hole (clockwise) to the outer ring (counter-clockwise) by a two-way cut from the
// hole's rightmost corner to the nearest ring corner it sees. false when a hole sees none.
bool bridgeHoles(Loop *ring, std::vector<Loop> holes) {
  auto rightmost = [](const Loop &h) {
    size_t best = 0;
    // Among corners with equal x the lowest wins, so the choice does not depend on where the loop
    // starts.
    for (size_t i = 1; i < h.size(); ++i)
      if (h[i].x > h[best].x || (h[i].x == h[best].x && h[i].y < h[best].y)) best = i;
    return best;
  };
  // Holes further right are merged first, so their corners are already part of the ring and can
  // serve as cut targets for holes to their left.
  std::sort(holes.begin(), holes.end(),
            [&](const Loop &a, const Loop &b) { return a[rightmost(a)].x > b[rightmost(b)].x; });
  for (size_t k = 0; k < holes.size(); ++k) {
    const Loop &hole = holes[k];
    const size_t mi = rightmost(hole);
    const Flat m = hole[mi];
    const Flat &mPrev = hole[(mi + hole.size() - 1) % hole.size()];
    const Flat &mNext = hole[(mi + 1) % hole.size()];
    std::vector<size_t> order(ring->size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto dist = [&](size_t i) { return std::hypot((*ring)[i].x - m.x, (*ring)[i].y - m.y); };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return dist(a) < dist(b); });
    size_t found = ring->size();
    for (size_t i : order) {
      const size_t n = ring->size();
      const Flat &v = (*ring)[i];
      // A cut of zero length has no direction to test, so a ring corner at m's own place is passed
      // over.
      if (samePlace(v, m)) continue;
      if (!inCone((*ring)[(i + n - 1) % n], v, (*ring)[(i + 1) % n], m)) continue;
      // A clockwise hole also has the region on its left, so the same cone test serves for the
      // hole's corner.
      if (!inCone(mPrev, m, mNext, v)) continue;
      bool clear = clearOf(m, v, *ring);
      // Holes before k are already part of the ring; the hole itself and those still waiting must
      // be tested separately.
      for (size_t j = k; clear && j < holes.size(); ++j) clear = clearOf(m, v, holes[j]);
      if (clear) {
        found = i;
        break;
      }
    }
    if (found == ring->size()) return false;
    Loop merged(ring->begin(), ring->begin() + static_cast<std::ptrdiff_t>(found) + 1);
    // The hole is walked from m all the way round to m again, hence the <=, and the ring corner is
    // then repeated to close the cut. Each hole adds its corner count plus 2: a square with a
    // square hole becomes 4 + 4 + 2 = 10 corners.
    for (size_t j = 0; j <= hole.size(); ++j) merged.push_back(hole[(mi + j) % hole.size()]);
    merged.push_back((*ring)[found]);
    merged.insert(merged.end(), ring->begin() + static_cast<std::ptrdiff_t>(found) + 1, ring->end());
    ring->swap(merged);
  }
  return true;
}

// One triangle at its final height, held until the total is known.
struct Facet {
  Point3 corner[3];
};

// Triangulates the outer loop with its holes into facets at height z.
int meshRegion(const Loop &outerLoop, const std::vector<Loop> &holeLoops, double z, std::vector<Facet> *facets) {
  Loop ring = outerLoop;
  // inCone needs the region on the left of every edge, so the outer ring runs counter-clockwise
  // and the holes below run clockwise. Both are copies; the caller's loops keep their direction.
  if (signedArea(ring) < 0.0) std::reverse(ring.begin(), ring.end());
  std::vector<Loop> holes = holeLoops;
  for (Loop &h : holes)
    if (signedArea(h) > 0.0) std::reverse(h.begin(), h.end());
  if (!bridgeHoles(&ring, holes)) return STATUS_ERR(ST_FAILURE);

  Trace *trace = nullptr;
  int status = ringCreate(sizeof(TracePoint), &trace);
  for (size_t i = 0; status == ST_OK && i < ring.size(); ++i) {
    TracePoint p{};
    p.x = ring[i].x;
    p.y = ring[i].y;
    p.z = z;
    // Carries the corner's position in the ring, which tells apart the corners that cuts have
    // placed at the same spot.
    p.value = static_cast<double>(i);
    status = ringAppend(trace, &p);
  }
  ElemArray *triangles = nullptr;
  // Three ints per ring corner are enough: clipping n corners gives at most n - 2 triangles.
  if (status == ST_OK) status = arrayCreateElem(sizeof(int), 3 * static_cast<int>(ring.size()), 3, &triangles);
  if (status == ST_OK) status = tessClipTraceEars(trace, triangles);
  if (status == ST_OK) {
    const int *idx = static_cast<const int *>(triangles->data);
    for (int t = 0; t + 2 < triangles->count; t += 3) {
      const Flat &a = ring[static_cast<size_t>(idx[t])];
      const Flat &b = ring[static_cast<size_t>(idx[t + 1])];
      const Flat &c = ring[static_cast<size_t>(idx[t + 2])];
      // The triangle list is flat, three ring positions per triangle; those without area are
      // skipped because they would add nothing to the surface.
      if (std::fabs(orient(a, b, c)) <= 1e-20) continue;   // straight corner: no facet
      facets->push_back(Facet{{{a.x, a.y, z}, {b.x, b.y, z}, {c.x, c.y, z}}});
    }
  }
  // Reached on success and on failure alike, so whichever of the two was created is released.
  ringFree(&trace);
  arrayFree(triangles);
  return status;
}

// The region of the node's loop less its children's, then the regions of the children's
// children, and so on down the tree.
int meshNest(double tolerance, const TraceNest *node, double z, std::vector<Facet> *facets) {
  Loop outer;
  int status = loopOf(tolerance, node->trace, &outer);
  if (status != ST_OK) return status;
  std::vector<Loop> holes;
  const TraceNest *first = static_cast<const TraceNest *>(node->children);
  const TraceNest *child = first;
  if (child != nullptr) {
    do {
      Loop hole;
      status = loopOf(tolerance, child->trace, &hole);
      if (status != ST_OK) return status;
      // A hole without area is left out, but its own children are still visited below.
      if (!hole.empty()) holes.push_back(std::move(hole));
      const TraceNest *grand = static_cast<const TraceNest *>(child->children);
      const TraceNest *g = grand;
      if (g != nullptr) {
        do {
          // Grandchildren are outer boundaries again, so each recursion goes down two levels.
          // Squares of side 10, 6 and 2 nested in each other give 100 - 36 = 64 here and 4 from
          // the innermost, 68 in all.
          status = meshNest(tolerance, g, z, facets);
          if (status != ST_OK) return status;
          g = g->next;
        } while (g != grand);
      }
      child = child->next;
    } while (child != first);
  }
  // Checked only after the children, so a degenerate outer loop does not suppress the islands
  // deeper in the tree.
  if (outer.empty()) return ST_OK;
  return meshRegion(outer, holes, z, facets);
}

}  // namespace

int NlibInterfaceMeshPlanarRegion(double tolerance, BsList regions, const BBox *box, Mesh **out) {
  if (box == nullptr || out == nullptr || regions == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (!std::isfinite(tolerance) || tolerance <= 0.0) return STATUS_ERR(ST_BAD_ARGS);
  stacks *context = nullptr;
  int status = NlibInterfaceCreateStacks(&context);
  if (status != ST_OK) return status;
  Mesh *mesh = nullptr;
  // The vectors can throw, so running out of memory is turned into a status here. The context and
  // mesh pointers are declared outside the block so that the release below runs on this path too.
  try {
    std::vector<Facet> facets;
    const TraceNest *first = static_cast<const TraceNest *>(regions);
    const TraceNest *node = first;
    do {
      // All top-level regions share one facet list and lie at the box's top height.
      status = meshNest(tolerance, node, box->maxZ, &facets);
      node = node->next;
    } while (status == ST_OK && node != first);
    if (status == ST_OK && facets.empty()) status = STATUS_ERR(ST_FAILURE);
    // Keeps the count well inside the range of int before the narrowing cast on the next line.
    if (status == ST_OK && facets.size() > static_cast<size_t>(INT32_MAX / 8)) status = STATUS_ERR(ST_NO_MEMORY);
    const int capacity = static_cast<int>(facets.size());
    if (status == ST_OK) status = meshCreate("TestMesh", &capacity, &mesh);
    const Point3 up{0.0, 0.0, 1.0};
    for (size_t i = 0; status == ST_OK && i < facets.size(); ++i) status = meshAddTriangle(facets[i].corner, &up, mesh);
    // Built once, after the last triangle is in, and skipped if adding any triangle failed.
    if (status == ST_OK) status = meshBuildTopology(mesh);
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  NlibInterfaceEndStacks(context);
  // NlibInterfaceEndStacks releases the blocks but not the record, so the record is freed
  // separately.
  std::free(context);
  if (status != ST_OK) {
    // A partly filled mesh is discarded, and *out is written only after this point, so a failing
    // call leaves the caller's pointer as it was.
    if (mesh != nullptr) meshFree(&mesh);
    return status;
  }
  *out = mesh;
  return ST_OK;
}

