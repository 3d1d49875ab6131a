/*
 * Finds the loops that separate steep from flat areas of a part, as seen by a tool dropped onto
 * it. TAOScanSlopeAreas runs the whole path: it fills a SlopeScanContext, has the box scanned in
 * tiles into boundary traces, then refines, orients and simplifies them and, when asked, offsets
 * them and clips them to a boundary. The grid callbacks and the segment probes share that context,
 * so they classify alike. Its projector must exist before loops are refined or oriented. Working
 * lists stay local until the end, so a failed scan adds nothing to the caller's list.
 */
#include "milling/TAOScan.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/bslist.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "milling/SBUFFTrace.h"
#include "milling/SBuff.h"
#include "milling/proj.h"
#include "core/geom.h"
#include "trace/TraceOffset.h"
#include "trace/trace_intersect.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/trace_join.h"
#include "trace/tracegraph.h"
#include "trace/tracenest.h"
#include "trace/trace_measure.h"
#include "milling/TAHSortLevels.h"
#include "milling/TPOS.h"
#include "simulation/gbufftrace.h"

// Horizontal mode is stored as 0, so a caller that must still tell it from plateau has to keep its
// own mode value, as TAOScanSlopeAreas does. A null reference becomes the zero vector.
int TAOScanSetSlope(int mode, double angle, const Point3 *reference, SlopeScanContext *context) {
  if (!context) return ST_BAD_ARGS;
  context->mode = mode == SLOPE_MODE_HORIZONTAL ? SLOPE_MODE_PLATEAU : mode;
  context->angle = angle;
  context->cosine = std::cos(angle);
  context->reference = reference ? Point3{reference->x, reference->y, 0.0} : Point3{0.0, 0.0, 0.0};
  return ST_OK;
}

// The 100-step minimum comes last and so overrules the tolerance. With step 2, cut width 0.5,
// tolerance 0.01 and a side of 30, s is first 0.5, which gives only 60 steps, so it becomes 0.3.
int TAOScanGridStep(double step, double cutWidth, double tolerance, double longSide, double *gridStep) {
  if (!gridStep) return ST_BAD_ARGS;
  // std::min and std::max can drop a NaN depending on argument order, so a NaN cut width could get
  // past the final test on s if it were not caught here.
  if (std::isnan(step) || std::isnan(cutWidth) || std::isnan(tolerance) || std::isnan(longSide)) return ST_BAD_ARGS;
  double s = std::min(step, cutWidth);
  s = std::max(s, tolerance);
  if (s > 0.0 && longSide / s < 100.0) s = longSide * 0.01;
  if (!(s > 0.0)) return ST_BAD_ARGS;
  *gridStep = s;
  return ST_OK;
}

// An extent of 1001 at step 1 needs 1001 cells, so two tiles; 500.5 is rounded up to a width of
// 501. Whole steps per tile keep neighbouring tiles on one common grid, at the cost of the last
// tile reaching past the extent, here by 1.
int TAOScanTiles(double extent, double gridStep, int *tiles, double *tileWidth) {
  if (!tiles || !tileWidth || !(gridStep > 0.0) || !(extent >= 0.0)) return ST_BAD_ARGS;
  const double cells = std::ceil(extent / gridStep);
  if (cells <= double(SLOPE_TILE_CELLS)) {
    *tiles = 1;
    *tileWidth = extent;
    return ST_OK;
  }
  const double count = std::ceil(extent / (double(SLOPE_TILE_CELLS) * gridStep));
  // Bounds the count before the conversion to int, which is undefined for values out of range.
  if (count > 1e6) return ST_BAD_ARGS;
  *tiles = int(count);
  *tileWidth = std::ceil(extent / count / gridStep) * gridStep;
  return ST_OK;
}

// The chosen sample always touches the part: a sample without contact is class 1, so a class-0
// sample has contact, and the class-1 sample is taken only when its contact flag is set. Its tip
// is therefore a real drop height.
int TAOScanBoundarySample(const SlopeScanContext *context, const ProjPoint *a, const ProjPoint *b) {
  const int classA = TAHSortLevelsClassifyPosition(context, a);
  const int classB = TAHSortLevelsClassifyPosition(context, b);
  if (classA == classB) return -1;
  const int zeroSide = classA == 0 ? 0 : 1;
  if (context->mode == SLOPE_MODE_PLATEAU) return zeroSide;
  const int oneSide = 1 - zeroSide;
  const ProjPoint *one = oneSide == 0 ? a : b;
  return (one->flags & PROJ_POINT_CONTACT) ? oneSide : zeroSide;
}

int TAOScanSideDecision(int rightClass, int leftClass) {
  if (rightClass == 0 && leftClass == 1) return 1;
  if (rightClass == 1 && leftClass == 0) return -1;
  return 0;
}

namespace {

TracePoint *pointOf(RingNode *node) { return static_cast<TracePoint *>(node->data); }

}  // namespace

int TAOScanIsCrossing(ProjPoint *a, ProjPoint *b, void *data) {
  const auto *context = static_cast<const SlopeScanContext *>(data);
  if (!a || !b || !context) return 0;
  return TAHSortLevelsClassifyPosition(context, a) != TAHSortLevelsClassifyPosition(context, b) ? 1 : 0;
}

int TAOScanEmitBoundary(int column, int row, ElemArray *positions, void *data, Ring *ring) {
  const auto *context = static_cast<const SlopeScanContext *>(data);
  if (!positions || !context || !ring) return ST_BAD_ARGS;
  const auto *p = static_cast<const ProjPoint *>(positions->data);
  for (int k = 1; k < positions->count; ++k) {
    const int chosen = TAOScanBoundarySample(context, &p[k - 1], &p[k]);
    if (chosen < 0) continue;
    const Point3 &tip = p[k - 1 + chosen].tip;
    // Two changes can pick the same sample: classes 1, 0, 1 in plateau mode choose the middle one
    // twice. The ring is circular, so the first node's prev is the last point, and a repeat of it
    // in XY is skipped.
    if (ring->used) {
      TracePoint *last = pointOf(static_cast<RingNode *>(ring->used)->prev);
      if (std::hypot(tip.x - last->x, tip.y - last->y) <= 1e-12) continue;
    }
    TracePoint point{};
    point.x = tip.x;
    point.y = tip.y;
    point.z = tip.z;
    point.flags = 1;
    SBuffSetPointIndices(&point, column, row);
    if (int status = ringAppend(ring, &point); status != ST_OK) return status;
  }
  return ST_OK;
}

// Traces from all tiles gather in one local list, which is handed to out only on success and freed
// on failure.
int TAOScanAreaLoops(double step, const BBox *box, Proj *projection, SBuff *buffer, SlopeScanContext *context,
                     TraceList *out) {
  if (!projection || !buffer) return ST_NULL_REF;
  if (!box || !context || !out) return ST_BAD_ARGS;
  const double extentX = box->maxX - box->minX, extentY = box->maxY - box->minY;
  if (!(extentX >= 0.0) || !(extentY >= 0.0) || !std::isfinite(extentX) || !std::isfinite(extentY))
    return ST_BAD_ARGS;
  const double t = 0.5 * (projection->intol + projection->outol);
  double width = 0.0;
  int status = MTOOLGetBallCutWidth(projection->tool, 0.5 * t, &width);
  if (status != ST_OK) return status;
  double s = 0.0;
  if ((status = TAOScanGridStep(step, width, t, std::max(extentX, extentY), &s)) != ST_OK) return status;
  int tilesX = 1, tilesY = 1;
  double tileX = 0.0, tileY = 0.0;
  if ((status = TAOScanTiles(extentX, s, &tilesX, &tileX)) != ST_OK) return status;
  if ((status = TAOScanTiles(extentY, s, &tilesY, &tileY)) != ST_OK) return status;

  TraceList loops = nullptr;
  for (int ix = 0; ix < tilesX && status == ST_OK; ++ix) {
    for (int iy = 0; iy < tilesY && status == ST_OK; ++iy) {
      BBox tile = *box;
      tile.minX = box->minX + ix * tileX;
      tile.minY = box->minY + iy * tileY;
      tile.maxX = tile.minX + tileX;
      tile.maxY = tile.minY + tileY;
      if ((status = SBuffReset(0, projection, s, &tile, buffer)) != ST_OK) break;
      // Both callbacks get the same context, so the test that finds a crossing and the emitter
      // that places its point agree on the classes.
      if ((status = SBuffFillByProjection(projection, buffer, TAOScanIsCrossing, context, TAOScanEmitBoundary,
                                          context)) != ST_OK)
        break;
      status = SBUFFTraceContours(0, buffer, buffer->columnRings, buffer->rowRings, nullptr, nullptr, nullptr,
                                  &loops);
      // The user's abort is polled once per tile and handled as a failure, which frees the traces
      // found so far.
      if (status == ST_OK && PollUserAbort()) status = ST_ABORTED;
    }
  }
  if (status == ST_OK && loops) {
    // Edge indices on the whole grid, so that traces cut at tile borders join.
    bslistForEach<TraceListNode>(loops, [&](TraceListNode *node) {
      Trace *trace = node->trace;
      if (!trace || !trace->used) return;
      auto *first = static_cast<RingNode *>(trace->used);
      RingNode *n = first;
      do {
        TracePoint *p = pointOf(n);
        // With box->minX 10 and s 0.3, a point at x 11.5 gets column 5, whichever tile it came
        // from.
        SBuffSetPointIndices(p, int(bsRoundNearest((p->x - box->minX) / s)), int(bsRoundNearest((p->y - box->minY) / s)));
        n = n->next;
      } while (n != first);
    });
    // The factor is the square root of 2, so ends up to one cell diagonal apart can join: about
    // 0.424 for s = 0.3.
    status = traceListJoin(1.4142135623730951 * s, &loops);
  }
  if (status == ST_OK && loops) status = traceListRemoveZeroSegments(&loops);
  if (status != ST_OK) {
    traceFreeList(&loops);
    return status;
  }
  if (loops) bslistAppendList(loops, out);
  return ST_OK;
}

// The normal should be a unit vector, since width is meant as the distance to each probe end. The
// decision stays 0 when the projector yields fewer than two samples, which is not an error.
int TAOScanProbeSide(SlopeScanContext *context, const Point3 *middle, const Point3 *normal, double width,
                     int *decision) {
  if (!context || !context->projector || !middle || !normal || !decision) return ST_BAD_ARGS;
  *decision = 0;
  // The walk starts on the right, so the first sample stands for the right side and the last for
  // the left; swapping the ends would turn the loops the wrong way.
  const Point3 right{middle->x + width * normal->x, middle->y + width * normal->y, 0.0};
  const Point3 left{middle->x - width * normal->x, middle->y - width * normal->y, 0.0};
  int status = projSetSegment(&right, &left, context->projector);
  if (status == ST_OK) status = projProjectSegment(context->projector);
  if (status != ST_OK) return status;
  const ElemArray *samples = context->projector->output;
  if (!samples || samples->count < 2) return ST_OK;
  const auto *p = static_cast<const ProjPoint *>(samples->data);
  *decision = TAOScanSideDecision(TAHSortLevelsClassifyPosition(context, &p[0]),
                                  TAHSortLevelsClassifyPosition(context, &p[samples->count - 1]));
  return ST_OK;
}

// Stops at the first class change; later ones on the same segment are not looked at. Start and end
// can get a new Z even when no change is found.
int TAOScanBoundaryOnSegment(SlopeScanContext *context, double precision, Point3 *start, Point3 *end, Point3 *point,
                             int *found) {
  if (!context || !context->projector || !start || !end || !point || !found) return ST_BAD_ARGS;
  *found = 0;
  const Point3 from{start->x, start->y, 0.0}, to{end->x, end->y, 0.0};
  int status = projSetSegment(&from, &to, context->projector);
  if (status == ST_OK) status = projProjectSegment(context->projector);
  if (status != ST_OK) return status;
  const ElemArray *samples = context->projector->output;
  if (!samples || samples->count < 1) return ST_OK;
  const auto *p = static_cast<const ProjPoint *>(samples->data);
  const int n = samples->count;
  if (p[0].flags & PROJ_POINT_CONTACT) start->z = p[0].tip.z;
  if (p[n - 1].flags & PROJ_POINT_CONTACT) end->z = p[n - 1].tip.z;
  for (int k = 1; k < n; ++k) {
    const int classA = TAHSortLevelsClassifyPosition(context, &p[k - 1]);
    if (classA == TAHSortLevelsClassifyPosition(context, &p[k])) continue;
    ProjPoint pair[2] = {p[k - 1], p[k]};
    // Narrowed on copies: the drops below do not touch the sample array.
    for (int i = 0; i < 64 && precision > 0.0; ++i) {
      // Each pass halves the gap: samples 0.1 apart with precision 0.005 need five passes to reach
      // 0.003125. The limit of 64 ends the loop when rounding keeps the gap from shrinking to the
      // precision.
      if (std::hypot(pair[1].query.x - pair[0].query.x, pair[1].query.y - pair[0].query.y) <= precision) break;
      ProjPoint mid{};
      projInterpolate(&pair[0], &pair[1], 0.5, &mid);
      if ((status = projDropAtPoint(context->projector, &mid)) != ST_OK) return status;
      // The middle replaces the end of its own class, so the pair keeps straddling the change and
      // TAOScanBoundarySample still sees two classes.
      pair[TAHSortLevelsClassifyPosition(context, &mid) == classA ? 0 : 1] = mid;
    }
    const int chosen = TAOScanBoundarySample(context, &pair[0], &pair[1]);
    *point = pair[chosen < 0 ? 0 : chosen].tip;
    *found = 1;
    return ST_OK;
  }
  return ST_OK;
}

// The return value says only whether to split, so a failure goes into refinement->status, and from
// then on further probes return 0 without projecting.
int TAOScanFindBoundary(void *data, const Point3 *right, const Point3 *left, const Point3 * /*reference*/) {
  auto *refinement = static_cast<SlopeRefinement *>(data);
  if (!refinement || !right || !left || refinement->status != ST_OK) return 0;
  Point3 a = *right, b = *left, point{};
  int found = 0;
  const int status = TAOScanBoundaryOnSegment(refinement->context, refinement->scale, &a, &b, &point, &found);
  if (status != ST_OK) {
    refinement->status = status;
    return 0;
  }
  if (!found) return 0;
  // The segment runs through the middle of the cross segment, square to it: the distance of the
  // boundary from the segment is the point's offset along the cross segment.
  const double cx = left->x - right->x, cy = left->y - right->y, length = std::hypot(cx, cy);
  if (!(length > 1e-14)) return 0;
  const double mx = 0.5 * (left->x + right->x), my = 0.5 * (left->y + right->y);
  // For a cross segment from (0, -1) to (0, 1) and a boundary at (0, 0.3), the product is 0.6 and
  // the length 2, so the offset is 0.3.
  const double offset = std::fabs((point.x - mx) * cx + (point.y - my) * cy) / length;
  if (offset <= refinement->scale) return 0;
  refinement->found = point;
  return 1;
}

int TAOScanInsertPoint(void * /*data*/, Trace *loop, const Point3 *reference, RingNode *node) {
  if (!loop || !reference || !node) return ST_BAD_ARGS;
  TracePoint point{};
  point.x = reference->x;
  point.y = reference->y;
  point.z = reference->z;
  point.flags = 1;
  return ringInsertAfter(node, loop, &point);
}

int TAOScanMarkCrossing(void *data, const TracePoint *start, const TracePoint *end, int *flag) {
  auto *refinement = static_cast<SlopeRefinement *>(data);
  if (!refinement || !start || !end || !flag) return ST_BAD_ARGS;
  *flag = 0;
  Point3 a{start->x, start->y, start->z}, b{end->x, end->y, end->z}, point{};
  // Precision 0 skips the bisection, since only the flag is wanted; the point and the changed Z
  // values are thrown away with the local copies.
  return TAOScanBoundaryOnSegment(refinement->context, 0.0, &a, &b, &point, flag);
}

// The refinement record lives on this stack frame and is the data of all three callbacks. A
// negative status from the walk comes first; otherwise the one stored by the probe is returned, so
// a failure there is not lost.
int TAOScanRefineLoop(SlopeScanContext *context, double scale, double halfLength, Trace *loop) {
  if (!context || !context->projector || !loop || !(scale > 0.0) || !(halfLength > 0.0)) return ST_BAD_ARGS;
  SlopeRefinement refinement{context, scale, Point3{}, ST_OK};
  const int status = gbufftraceCheckSegments(scale, halfLength, &refinement, TAOScanFindBoundary, &refinement,
                                             TAOScanInsertPoint, &refinement, TAOScanMarkCrossing,
                                             &refinement.found, loop);
  if (status < 0) return status;
  return refinement.status;
}

// A trace with a single point has no segment to probe, stays undecided and is freed.
int TAOScanOrientLoops(double width, SlopeScanContext *context, TraceList *loops) {
  if (!context || !context->projector || !loops) return ST_BAD_ARGS;
  // Collected first: undecided loops leave the list while it is walked.
  std::vector<TraceListNode *> nodes;
  bslistForEach<TraceListNode>(*loops, [&](TraceListNode *node) { nodes.push_back(node); });
  int status = ST_OK;
  for (TraceListNode *node : nodes) {
    if (status != ST_OK) break;
    int decision = 0;
    Trace *trace = node->trace;
    if (trace && trace->used) {
      auto *first = static_cast<RingNode *>(trace->used);
      for (RingNode *n = first; n->next != first && decision == 0 && status == ST_OK; n = n->next) {
        const TracePoint *a = pointOf(n), *b = pointOf(n->next);
        const Point3 d{b->x - a->x, b->y - a->y, b->z - a->z};
        const double length2 = d.x * d.x + d.y * d.y + d.z * d.z;
        const double lxy = std::hypot(d.x, d.y);
        // Skips segments shorter than 1e-3 in space, as 1e-6 is a square, and ones with no XY
        // direction, which would divide by zero below.
        if (length2 < 1e-6 || lxy <= 1e-12) continue;
        const Point3 middle{0.5 * (a->x + b->x), 0.5 * (a->y + b->y), 0.0};
        // The XY direction turned a quarter clockwise: travel along (1, 0) gives (0, -1), the
        // right-hand side.
        const Point3 right{d.y / lxy, -d.x / lxy, 0.0};
        status = TAOScanProbeSide(context, &middle, &right, width, &decision);
      }
    }
    if (status != ST_OK) break;
    if (decision == -1) ringReverse(trace);
    if (decision == 0) {
      bslistUnlink(node, loops);
      traceFreeListNode(&node);
    }
  }
  return status;
}

namespace {

// 1 when the middle of the piece lies inside (or on) a region of the tree.
int pieceInside(const Trace *piece, BsList tree, int *inside) {
  *inside = 0;
  if (!piece || !piece->used) return ST_OK;
  auto *first = static_cast<RingNode *>(piece->used);
  Point3 middle{};
  // One point is enough because the pieces were cut at the crossings, so a piece does not change
  // sides between its ends. A middle point also stays away from the cuts, where the test would be
  // unsure.
  int status = traceGetMidPointBetween(piece, first, nullptr, first->prev, nullptr, &middle, nullptr);
  if (status != ST_OK) return status;
  int result = 0;
  if ((status = tracenestLocatePoint(&middle, tree, &result)) != ST_OK) return status;
  *inside = result != 0 ? 1 : 0;
  return ST_OK;
}

// Moves the pieces of *from that lie in the tree to *kept and frees the others.
int keepInside(BsList tree, TraceList *from, TraceList *kept) {
  std::vector<TraceListNode *> nodes;
  bslistForEach<TraceListNode>(*from, [&](TraceListNode *node) { nodes.push_back(node); });
  for (TraceListNode *node : nodes) {
    int inside = 0;
    if (int status = pieceInside(node->trace, tree, &inside); status != ST_OK) return status;
    bslistUnlink(node, from);
    if (inside) {
      bslistAppend(node, kept);
    } else {
      traceFreeListNode(&node);
    }
  }
  return ST_OK;
}

}  // namespace

// Past the early returns this takes over the caller's loops as pieces and empties *loops, so the
// list has one owner on each path out. An area square from 0 to 10 and a boundary square from 5 to
// 15 leave a square from 5 to 10, half of its outline from each.
int TAOScanClipToBoundary(BsList boundary, TraceList *loops) {
  if (!loops) return ST_BAD_ARGS;
  if (!boundary || !*loops) return ST_OK;
  TraceList areaCopies = nullptr, boundaryPieces = nullptr, pieces = *loops, kept = nullptr;
  BsList areaTree = nullptr;
  // The tree is built from copies because the loops themselves are cut up below.
  int status = traceListCopy(*loops, &areaCopies);
  if (status == ST_OK) status = tracenestCreateNodes(&areaCopies, &areaTree);
  if (status == ST_OK) status = tracenestBuild(&areaTree);
  if (status == ST_OK) status = tracenestToTraceList(boundary, &boundaryPieces);
  *loops = nullptr;
  if (status == ST_OK && boundaryPieces) status = traceListSplitAtListIntersections(&boundaryPieces, &pieces);
  if (status == ST_OK) status = keepInside(areaTree, &boundaryPieces, &kept);
  if (status == ST_OK) status = keepInside(boundary, &pieces, &kept);
  if (status == ST_OK && kept) status = tracegraphChainList(1e-6, 1, &kept);
  traceFreeNestTree(&areaTree);
  traceFreeList(&areaCopies);
  traceFreeList(&boundaryPieces);
  if (status != ST_OK) {
    traceFreeList(&kept);
    traceFreeList(&pieces);
    return status;
  }
  traceFreeList(&pieces);
  *loops = kept;
  return ST_OK;
}

namespace {

double largestRadius(const MillTool *tool) { return tool->taperAngle > 0.0 ? tool->topRadius : tool->radius; }

// The corners run counter-clockwise, which puts the inside of the box on the left. The loop is
// left open here; closeLoops adds the closing point.
int appendBoxLoop(const BBox &box, TraceList *loops) {
  Trace *loop = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &loop);
  const double xs[4] = {box.minX, box.maxX, box.maxX, box.minX}, ys[4] = {box.minY, box.minY, box.maxY, box.maxY};
  for (int k = 0; k < 4 && status == ST_OK; ++k) {
    TracePoint p{};
    p.x = xs[k];
    p.y = ys[k];
    p.flags = 1;
    status = ringAppend(loop, &p);
  }
  TraceListNode *node = nullptr;
  if (status == ST_OK) status = traceListCreateNode(loop, &node);
  if (status != ST_OK) {
    ringFree(&loop);
    return status;
  }
  return bslistAppend(node, loops);
}

// Appends a copy of the first point to every loop that does not end where it starts in XY.
int closeLoops(TraceList loops) {
  int status = ST_OK;
  bslistForEach<TraceListNode>(loops, [&](TraceListNode *node) {
    Trace *trace = node->trace;
    if (status != ST_OK || !trace || !trace->used) return;
    auto *first = static_cast<RingNode *>(trace->used);
    const TracePoint start = *pointOf(first);
    const TracePoint *last = pointOf(first->prev);
    if (last->x != start.x || last->y != start.y) status = ringAppend(trace, &start);
  });
  return status;
}

// Every point of the list gets the flags value 1.
void flagPoints(TraceList loops) {
  bslistForEach<TraceListNode>(loops, [](TraceListNode *node) {
    if (!node->trace || !node->trace->used) return;
    auto *first = static_cast<RingNode *>(node->trace->used);
    RingNode *n = first;
    do {
      pointOf(n)->flags = 1;
      n = n->next;
    } while (n != first);
  });
}

}  // namespace

int TAOScanSlopeAreas(int mode, double angle, const Point3 *reference, Proj *projection, double step, SBuff *buffer,
                      BsList boundary, TraceList *out) {
  if (!projection || !projection->tool || !projection->part || !buffer) return ST_NULL_REF;
  if (!out) return ST_BAD_ARGS;
  int status = ST_OK;
  if (boundary && (status = tracenestOrient(boundary)) != ST_OK) return status;

  const double R = largestRadius(projection->tool);
  BBox box{};
  if ((status = geomGetBox(projection->part, &box)) != ST_OK) return status;
  // The tool can touch the part while its axis is still outside the box by up to its radius, so
  // the scan is widened by R in the other modes.
  if (mode != SLOPE_MODE_STEEP_ACROSS && mode != SLOPE_MODE_STEEP_ALONG) {
    box.minX -= R;
    box.minY -= R;
    box.maxX += R;
    box.maxY += R;
  }
  SlopeScanContext context{};
  // context.mode becomes 0 for horizontal mode, so the code below tests the mode argument instead.
  TAOScanSetSlope(mode, angle, reference, &context);
  const double t = 0.5 * (projection->intol + projection->outol);
  context.tolerance = t;

  ElemArray *samples = nullptr;
  TraceList loops = nullptr;
  status = arrayCreateElem(sizeof(ProjPoint), 100, 100, &samples);
  if (status == ST_OK) status = projCreateSegmentProjector(projection, samples, nullptr, nullptr, &context.projector);
  context.samples = samples;
  if (status == ST_OK) status = TAOScanAreaLoops(step, &box, projection, buffer, &context, &loops);
  const double cell = 0.5 * (buffer->stepX + buffer->stepY);
  if (status == ST_OK) {
    bslistForEach<TraceListNode>(loops, [&](TraceListNode *node) {
      // The walk is not stopped by a failure, so each step checks the status itself. The trace is
      // tested again after traceReduce, which is given the address of the node's pointer.
      if (status == ST_OK) status = traceReduce(&node->trace);
      if (status == ST_OK && node->trace) status = TAOScanRefineLoop(&context, 0.5 * t, 0.5 * cell, node->trace);
    });
    flagPoints(loops);
  }
  // With Z removed first, the 3D length tested in TAOScanOrientLoops is the plain XY length.
  if (status == ST_OK) status = traceListSetZ(0.0, loops);
  if (status == ST_OK) status = TAOScanOrientLoops(0.5 * cell, &context, &loops);
  if (status == ST_OK && loops) status = traceListSimplify(t, nullptr, nullptr, &loops);
  if (status == ST_OK && mode == SLOPE_MODE_HORIZONTAL) {
    TraceList outward = nullptr, back = nullptr;
    // With R 5 and a cell of 0.3 the loops go out by 5 and back by 5.3: they end 0.3 inside where
    // they began, and gaps too narrow for the tool close up on the way.
    status = loops ? TraceOffsetList(0, R, t, nullptr, loops, &outward) : ST_OK;
    if (status == ST_OK && !outward) status = TAOSCAN_ST_NOTHING_LEFT;
    if (status == ST_OK) status = TraceOffsetList(1, cell + R, t, nullptr, outward, &back);
    if (status == ST_OK && !back) status = TAOSCAN_ST_NOTHING_LEFT;
    if (status == ST_OK) status = traceListSimplify(0.1 * t, nullptr, nullptr, &back);
    if (status == ST_OK) status = appendBoxLoop(box, &back);
    traceFreeList(&outward);
    traceFreeList(&loops);
    loops = back;
  }
  if (status == ST_OK && boundary) status = TAOScanClipToBoundary(boundary, &loops);
  if (status == ST_OK) status = closeLoops(loops);
  if (status == ST_OK && loops) {
    const double r = projection->tool->radius;
    // For a radius of 5 and a cell of 0.3 the two limits are 0.25 and 0.45, so 0.45 applies.
    status = traceListRemoveSmallAreas(std::max(0.01 * r * r, 5.0 * cell * cell), nullptr, &loops);
  }
  projFreeSegmentProjector(&context.projector);
  arrayFree(samples);
  if (status != ST_OK) {
    traceFreeList(&loops);
    return status;
  }
  if (loops) bslistAppendList(loops, out);
  return ST_OK;
}
