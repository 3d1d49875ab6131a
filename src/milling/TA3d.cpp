/*
 * Fills the boundaries of a nest with pocket loops that follow the part. Each boundary is dropped
 * onto the part and then offset inwards again and again, until no closed loop is left; the loops
 * form a tree in which a child was offset from its parent. The stepover is measured along the path
 * of the tool tip, not in XY, so loops lie closer together in plan on slopes. Offsetting goes to
 * the left of the travel direction, which is inwards only for counterclockwise loops. One segment
 * projector and the points array it fills are passed down together through the steps.
 */
#include "milling/TA3d.h"

#include <cmath>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "milling/TPOS.h"
#include "milling/path.h"
#include "milling/path_source.h"
#include "milling/proj.h"
#include "trace/TraceOffset.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"

namespace {

// A loop whose offsets go on past this depth has stopped shrinking.
constexpr int kMaxDepth = 100000;

// The node keeps the trace itself, not a copy. On a null result the trace still belongs to the
// caller.
TraceNest *newNode(Trace *trace) {
  TraceNest *node = bslistNewRecord<TraceNest>();
  if (node) node->trace = trace;
  return node;
}

// Negative for a clockwise trace, positive otherwise. A trace whose area cannot be measured counts
// as 0, which the filter below treats as a loop to drop.
double signedArea(const Trace *t) {
  int orientation = 0;
  double area = 0.0;
  if (traceGetArea(t, &area) != ST_OK) return 0.0;
  traceGetOrientation(t, &orientation);
  return orientation < 0 ? -std::fabs(area) : std::fabs(area);
}

std::vector<Trace *> tracesIn(TraceList list) {
  std::vector<Trace *> out;
  for (TraceListNode *node : bslistRecords<TraceListNode>(list))
    if (node->trace) out.push_back(node->trace);
  return out;
}

// Every point of the trace at the height of the tool tip over its XY (points without contact
// keep theirs).
int dropPoints(SegmentProjector *projector, Trace *trace) {
  if (!projector) return ST_OK;
  for (int i = 0; i < ringCount(trace); ++i) {
    auto *p = static_cast<TracePoint *>(ringGetAt(trace, i));
    const Point3 at{p->x, p->y, p->z};
    // A segment of no length files no entities: a short one through the point.
    const Point3 beyond{p->x + 1e-3, p->y, p->z};
    int status = projSetSegment(&at, &beyond, projector);
    if (status == ST_OK) status = projCollectSegmentEntities(projector);
    ProjPoint point{};
    // The drop is made at the point itself; the short segment serves only to collect the entities
    // around it.
    point.query = at;
    if (status == ST_OK) status = projDropAtPoint(projector, &point);
    if (status != ST_OK) return status;
    if (point.flags & PROJ_POINT_CONTACT) p->z = point.tip.z;
  }
  return ST_OK;
}

// Settings and work objects shared by the whole recursion. `depth` counts the levels open at the
// moment, not the loops made.
struct OffsetWork {
  double stepover, sampling, tolerance;
  SegmentProjector *projector;
  ElemArray *points;
  int depth = 0;
};

// The offsets of every loop of the level become its children, offset in turn.
int offsetTree(OffsetWork &w, BsList level) {
  if (++w.depth > kMaxDepth) return STATUS_ERR(ST_BAD_ARGS);
  for (TraceNest *node : bslistRecords<TraceNest>(level)) {
    TraceList offsets = nullptr;
    int status = TA3dOffsetStep(w.stepover, w.sampling, w.tolerance, w.projector, w.points, node->trace, &offsets);
    if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
    if (status != ST_OK) {
      traceFreeList(&offsets);
      return status;
    }
    for (TraceListNode *item : bslistRecords<TraceListNode>(offsets)) {
      // Open remains cannot be offset inwards, so they are left in the list and freed with it.
      if (!item->trace || !traceIsClosedXY(item->trace)) continue;
      TraceNest *child = newNode(item->trace);
      if (!child) {
        traceFreeList(&offsets);
        return STATUS_ERR(ST_NO_MEMORY);
      }
      // The child owns the trace from here on; clearing the item keeps traceFreeList from freeing
      // it as well.
      item->trace = nullptr;
      bslistAppend(child, &node->children);
    }
    traceFreeList(&offsets);
    // A loop without children ends its branch, and that is how the recursion normally stops.
    if (node->children && (status = offsetTree(w, node->children)) != ST_OK) return status;
  }
  --w.depth;
  return ST_OK;
}

}  // namespace

// Returns 0 for a ridge and for nearly flat neighbours, 1 otherwise. Example: from p1 to p2 along
// +X, normals (-0.7, 0, 0.7) and (0.7, 0, 0.7) lean apart, so d1 = -0.7 and d2 = 0.7 give 0. With
// the normals exchanged they lean together and the result is 1.
int TA3dIsConcavePair(const Point3 *p1, const Point3 *n1, const Point3 *p2, const Point3 *n2) {
  if (!p1 || !n1 || !p2 || !n2) return 0;
  // For normals of unit length this is an angle below about 8 degrees.
  if (n1->x * n2->x + n1->y * n2->y + n1->z * n2->z > 0.99) return 0;
  Point3 d{p2->x - p1->x, p2->y - p1->y, p2->z - p1->z};
  const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Points that coincide have no direction; both products become 0 and the pair counts as concave.
  if (len <= 1e-14)
    d = Point3{0, 0, 0};
  else
    d = Point3{d.x / len, d.y / len, d.z / len};
  const double d2 = d.x * n2->x + d.y * n2->y + d.z * n2->z;
  const double d1 = d.x * n1->x + d.y * n1->y + d.z * n1->z;
  if (d2 >= 1e-14 && d1 <= -1e-14) return 0;
  return 1;
}

// Follows the tool tips from `start` and stops where their summed 3D length reaches `length`.
// `points` must be the array the projector fills, and `direction` must have unit length in XY. If
// the tips end before the length is reached, the straight end point stands.
int TA3dWalkOnPart(const Point3 *start, const Point3 *direction, double length, SegmentProjector *projector,
                   ElemArray *points, Point3 *out) {
  if (!start || !direction || !projector || !points || !out) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 end{start->x + length * direction->x, start->y + length * direction->y, start->z};
  *out = end;
  // A walk the projection cannot make ends at the straight end point.
  if (projSetSegment(start, &end, projector) != ST_OK || projProjectSegment(projector) != ST_OK) return ST_OK;
  const auto *p = static_cast<const ProjPoint *>(points->data);
  double sum = 0.0;
  Point3 previous{};
  bool first = true;
  for (int i = 0; i < points->count; ++i) {
    Point3 tip = p[i].tip;
    // Without contact the walk goes on level at the last height, or at the start height when there
    // is none yet.
    if (!(p[i].flags & PROJ_POINT_CONTACT)) tip = Point3{p[i].query.x, p[i].query.y, first ? start->z : previous.z};
    if (first) {
      previous = tip;
      first = false;
      continue;
    }
    const double step = std::sqrt((tip.x - previous.x) * (tip.x - previous.x) +
                                  (tip.y - previous.y) * (tip.y - previous.y) +
                                  (tip.z - previous.z) * (tip.z - previous.z));
    if (sum + step >= length - 1e-6) {
      if (std::fabs(sum + step - length) <= 1e-6) {
        *out = tip;
      } else {
        // Example: length 10 with tips (0,0,0), (3,0,4) and (9,0,12) has steps 5 and 10. After the
        // first the sum is 5, so f = (10 - 5) / 10 = 0.5 and the result is (6,0,8).
        const double f = step > 0 ? (length - sum) / step : 0.0;
        *out = Point3{previous.x + f * (tip.x - previous.x), previous.y + f * (tip.y - previous.y),
                      previous.z + f * (tip.z - previous.z)};
      }
      return ST_OK;
    }
    sum += step;
    previous = tip;
  }
  return ST_OK;
}

// Moves each edge separately, so a corner yields two points, one for each adjoining edge. At inner
// corners the moved edges cross one another, and TA3dOffsetStep cuts the result apart there.
int TA3dOffsetLoop(double stepover, double sampling, SegmentProjector *projector, ElemArray *points,
                   const Trace *loop, Trace **out) {
  (void)sampling;
  if (!loop || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  Trace *offset = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &offset);
  if (status != ST_OK) return status;
  const int n = ringCount(loop);
  for (int i = 0; i + 1 < n && status == ST_OK; ++i) {
    const auto *p = static_cast<const TracePoint *>(ringGetAt(loop, i));
    const auto *q = static_cast<const TracePoint *>(ringGetAt(loop, i + 1));
    const double dx = q->x - p->x, dy = q->y - p->y;
    const double len = std::hypot(dx, dy);
    // An edge this short in XY, a vertical one included, has no usable normal.
    if (len <= 1e-6) continue;
    // The left normal: an edge from (0,0) to (10,0) gives (0,1), which points into a
    // counterclockwise loop.
    const Point3 normal{-dy / len, dx / len, 0.0};
    for (const TracePoint *src : {p, q}) {
      const Point3 from{src->x, src->y, src->z};
      Point3 to{};
      status = TA3dWalkOnPart(&from, &normal, stepover, projector, points, &to);
      if (status != ST_OK) break;
      TracePoint made{};
      made.flags = src->flags | TRACE_POINT_OFFSET;
      made.x = to.x;
      made.y = to.y;
      made.z = to.z;
      status = ringAppend(offset, &made);
      if (status != ST_OK) break;
    }
  }
  // The moved end of the last edge seldom meets the moved start of the first, so the first point
  // is repeated to close the loop.
  if (status == ST_OK && ringCount(offset) > 0 && traceIsClosedXY(loop)) {
    TracePoint firstPoint = *static_cast<const TracePoint *>(ringGetAt(offset, 0));
    status = ringAppend(offset, &firstPoint);
  }
  if (status != ST_OK) {
    ringFree(&offset);
    return status;
  }
  *out = offset;
  return ST_OK;
}

// Works on the list in place: rejected candidates are unlinked and freed. A candidate must be
// counterclockwise, smaller than the parent and inside it, and among nested candidates the one
// that contains another goes.
int TA3dFilterOffsets(const Trace *parent, TraceList *candidates) {
  if (!parent || !candidates) return STATUS_ERR(ST_BAD_ARGS);
  const double parentArea = std::fabs(signedArea(parent));
  std::vector<TraceListNode *> kept;
  for (TraceListNode *node : bslistRecords<TraceListNode>(*candidates)) {
    const double area = signedArea(node->trace);
    // An offset that has turned inside out runs clockwise and has a negative area; one at least as
    // large as the parent has not shrunk.
    if (!node->trace || area <= 0.0 || area >= parentArea) {
      bslistUnlink(node, candidates);
      traceFreeListNode(&node);
      continue;
    }
    kept.push_back(node);
  }
  if (kept.size() < 2) {
    // One candidate left: kept when it lies inside the parent.
    for (TraceListNode *c : kept) {
      int inside = 0;
      int status = tracenestCompareTraces(c->trace, parent, &inside);
      if (status != ST_OK) return status;
      if (inside != 1) {
        bslistUnlink(c, candidates);
        traceFreeListNode(&c);
      }
    }
    return ST_OK;
  }
  // Rejections are only marked at first, because the traces are still needed for comparisons with
  // the others.
  std::vector<bool> drop(kept.size(), false);
  for (size_t i = 0; i < kept.size(); ++i) {
    for (size_t j = 0; j < kept.size() && !drop[i]; ++j) {
      // A candidate already marked no longer counts against others, so of two that would each
      // remove the other, the later one stays.
      if (i == j || drop[j]) continue;
      int oc = 0, co = 0;
      int status = tracenestCompareTraces(kept[j]->trace, kept[i]->trace, &oc);
      if (status == ST_OK) status = tracenestCompareTraces(kept[i]->trace, kept[j]->trace, &co);
      if (status != ST_OK) return status;
      if (oc == 1 || (oc == -1 && co != 1)) drop[i] = true;
    }
    if (!drop[i]) {
      int inside = 0;
      int status = tracenestCompareTraces(kept[i]->trace, parent, &inside);
      if (status != ST_OK) return status;
      drop[i] = inside != 1;
    }
  }
  for (size_t i = 0; i < kept.size(); ++i)
    if (drop[i]) {
      bslistUnlink(kept[i], candidates);
      traceFreeListNode(&kept[i]);
    }
  return ST_OK;
}

// One full offset: move the loop, cut it at its crossings, discard unfit pieces, reduce, drop onto
// the part, simplify. Several loops can result when a narrow place splits the pocket, or none when
// it is used up. *out grows only on success.
int TA3dOffsetStep(double stepover, double sampling, double tolerance, SegmentProjector *projector,
                   ElemArray *points, const Trace *loop, TraceList *out) {
  if (!loop || !out) return STATUS_ERR(ST_BAD_ARGS);
  Trace *raw = nullptr;
  int status = TA3dOffsetLoop(stepover, sampling, projector, points, loop, &raw);
  if (status != ST_OK) return status;
  ElemArray *crossings = nullptr;
  status = arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &crossings);
  if (status == ST_OK) status = traceFindSelfIntersections(raw, crossings);
  TraceList results = nullptr;
  if (status == ST_OK && crossings->count == 0) {
    TraceListNode *node = nullptr;
    status = traceListCreateNode(raw, &node);
    if (status == ST_OK) {
      // The raw loop now belongs to the list node, so the ringFree below must not see it.
      raw = nullptr;
      bslistAppend(node, &results);
    }
  } else if (status == ST_OK) {
    status = traceSplitAtIntersections(crossings, raw, &results);
    if (status == ST_OK) status = tracegraphChainList(1e-14, 1, &results);
    // The limit is the larger square: sampling 0.5 and tolerance 0.01 give 0.25. It clears the
    // slivers left where offset edges cross.
    if (status == ST_OK)
      status = traceListRemoveSmallAreas(std::max(sampling * sampling, tolerance * tolerance), nullptr, &results);
  }
  ringFree(&raw);
  arrayFree(crossings);
  // Loops that turned round or did not shrink have nothing inside them; without this an
  // inverted loop would be offset outwards for ever.
  if (status == ST_OK && results) status = TA3dFilterOffsets(loop, &results);
  for (TraceListNode *node : bslistRecords<TraceListNode>(results)) {
    if (status != ST_OK) break;
    // A closed triangle takes four points with its repeated first one, so smaller traces are left
    // alone.
    if (node->trace && ringCount(node->trace) >= 4) status = traceReduce(&node->trace);
  }
  // Splitting and reducing place points between tool tips, where the part may rise above the
  // straight line: every point is dropped onto the part again.
  for (Trace *t : tracesIn(results)) {
    if (status != ST_OK) break;
    status = dropPoints(projector, t);
  }
  if (status == ST_OK && results) status = traceListSimplify(tolerance, nullptr, nullptr, &results);
  if (status != ST_OK) {
    traceFreeList(&results);
    return status;
  }
  if (results) bslistAppendList(results, out);
  return ST_OK;
}

// Works on a copy, so the trace of `node` keeps its points and direction. The finished tree, with
// the projected boundary as its root, is appended to *subTree only when every level has succeeded.
int TA3dPocketNode(Proj *proj, double sampling, int cutDirection, double stepover, double tolerance, TraceNest *node,
                   BsList *subTree) {
  if (!node || !node->trace || !proj || !subTree) return STATUS_ERR(ST_BAD_ARGS);
  int orientation = 0;
  traceGetOrientation(node->trace, &orientation);
  const bool clockwise = orientation < 0;
  Trace *loop = nullptr;
  int status = traceCopy(node->trace, &loop);
  // The offset goes to the left of travel, so a clockwise boundary must be turned round or it
  // would grow outwards.
  if (status == ST_OK && clockwise) status = ringReverse(loop);

  // The boundary dropped onto the part: the tool tips along it.
  Ring *ring = nullptr;
  TraceProjector *tracer = nullptr;
  Trace *boundary = nullptr;
  if (status == ST_OK) status = ringCreatePrealloc(int(sizeof(ProjPoint)), 500, &ring);
  if (status == ST_OK) status = projCreateTraceProjector(proj, nullptr, nullptr, ring, pathAppendProjPoint, &tracer);
  if (status == ST_OK) status = pathProjectTraces(loop, tracer, ring, &boundary);
  projFreeTraceProjector(&tracer);
  ringFree(&ring);
  ringFree(&loop);
  if (status != ST_OK) {
    ringFree(&boundary);
    return status;
  }
  // A boundary that yields no projected trace gives no pocket, and that is not an error.
  if (!boundary) return ST_OK;
  for (int i = 0; i < ringCount(boundary); ++i) {
    auto *p = static_cast<TracePoint *>(ringGetAt(boundary, i));
    p->flags = 1 | (p->flags & TRACE_POINT_ARC);
  }
  TraceNest *root = newNode(boundary);
  if (!root) {
    ringFree(&boundary);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  // From here the tree owns the boundary, and freeing the tree frees it too.
  BsList tree = root;

  ElemArray *points = nullptr;
  SegmentProjector *projector = nullptr;
  status = arrayCreateElem(int(sizeof(ProjPoint)), 100, 10, &points);
  if (status == ST_OK) status = projCreateSegmentProjector(proj, points, projAppendPoint, nullptr, &projector);
  if (status == ST_OK) {
    OffsetWork w{stepover, sampling, tolerance, projector, points};
    status = offsetTree(w, tree);
  }
  projFreeSegmentProjector(&projector);
  arrayFree(points);
  if (status != ST_OK) {
    traceFreeTree(&tree);
    return status;
  }
  // The cut direction is applied last, because the offsetting itself relies on counterclockwise
  // loops.
  TraceOffsetOrientTree(cutDirection, 0, tree);
  bslistAppendList(tree, subTree);
  return ST_OK;
}

int TA3dPocketNodes(Proj *proj, double sampling, int cutDirection, double stepover, double tolerance, BsList nest) {
  // A stepover this small, or NaN, would give loops that hardly shrink, so nothing is made and the
  // call still succeeds.
  if (!(stepover >= 1e-6) || !nest) return ST_OK;
  for (TraceNest *node : bslistRecords<TraceNest>(nest)) {
    // Each node receives its own tree. When a later node fails, the trees of the earlier ones
    // remain in place.
    int status = TA3dPocketNode(proj, sampling, cutDirection, stepover, tolerance, node, &node->subTree);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}
