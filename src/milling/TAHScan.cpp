/*
 * Cuts a part into loops at given heights and repairs such loops. TAHScanLevelSections drives the
 * sectioning: for a tile it fills a grid buffer by projection, with TAHScanLevelBetween and
 * TAHScanEmitBoundary as callbacks, then finds the crossings of a level on the grid lines, traces
 * them into loops and chains these with the loops of earlier tiles. The LevelScanData handed to
 * the callbacks and the grid indices stored in the points tie these steps together. The other
 * entry points take finished traces: they split by flag, turn loops by material side, insert lost
 * corners, snap open ends and split loops that cross themselves.
 */
#include "milling/TAHScan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cv.h"
#include "core/cvX.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "milling/SBUFFScan.h"
#include "milling/SBUFFTrace.h"
#include "milling/taftrace.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/tracegraph.h"

namespace {

// Kind of a point when a loop is cut into runs: bit 0x01 kind 1, anything else kind 2.
int kindOf(const TracePoint *point) { return (point->flags & 0x01) ? 1 : 2; }

// A trace of the given points; the end points lose the arc flag.
int makeRun(const std::vector<const TracePoint *> &points, Trace **out) {
  int status = ringCreate(int(sizeof(TracePoint)), out);
  for (size_t i = 0; status == ST_OK && i < points.size(); ++i) {
    TracePoint point = *points[i];
    if (i == 0 || i + 1 == points.size()) point.flags &= ~TRACE_POINT_ARC;
    status = ringAppend(*out, &point);
  }
  if (status != ST_OK) ringFree(out);
  return status;
}

}  // namespace

// A trace of one kind sets its output flag and adds nothing to out, so the caller must look at the
// flags and not just at the list. A mixed trace is cut into runs, one list node per run, with the
// kind as motion type.
int TAHScanSplitByKind(const Trace *trace, TraceList *out, int *hasKind1, int *hasKind2) {
  if (!trace || !out || !hasKind1 || !hasKind2) return STATUS_ERR(ST_BAD_ARGS);
  *hasKind1 = 0;
  *hasKind2 = 0;
  std::vector<const TracePoint *> points;
  if (const RingNode *first = static_cast<const RingNode *>(trace->used)) {
    const RingNode *node = first;
    do {
      points.push_back(static_cast<const TracePoint *>(node->data));
      node = node->next;
    } while (node != first);
  }
  // Pure kinds first: a point flagged exactly 1 or exactly 2, or a piece start ("other").
  bool kind1 = false, kind2 = false, other = false;
  // Compares whole flag values here, unlike kindOf, which looks at one bit: a point with further
  // bits set counts as neither pure kind.
  for (const TracePoint *point : points) {
    if (point->flags == 1) kind1 = true;
    else if (point->flags == 2) kind2 = true;
    else if (point->flags & TRACE_POINT_PIECE_START) other = true;
  }
  if (kind1 && !kind2 && !other) {
    *hasKind1 = 1;
    return ST_OK;
  }
  // Also covers an empty trace and one whose points are all unflagged; both outputs then stay 0.
  if (!kind1 && !other) {
    *hasKind2 = kind2 ? 1 : 0;
    return ST_OK;
  }

  // Runs as [begin, end) index ranges of one kind.
  std::vector<std::pair<size_t, size_t>> runs;
  // Kinds 1 1 2 2 1 give the runs [0, 2), [2, 4) and [4, 5).
  for (size_t i = 0; i < points.size();) {
    size_t j = i + 1;
    while (j < points.size() && kindOf(points[j]) == kindOf(points[i])) ++j;
    runs.emplace_back(i, j);
    i = j;
  }
  std::vector<std::vector<const TracePoint *>> pieces;
  std::vector<int> kinds;
  for (const auto &[begin, end] : runs) {
    pieces.emplace_back(points.begin() + long(begin), points.begin() + long(end));
    kinds.push_back(kindOf(points[begin]));
    (kinds.back() == 1 ? *hasKind1 : *hasKind2) = 1;
  }
  // In that example the last run is joined in front of the first, leaving points 4, 0, 1 and 2, 3;
  // when point 4 repeats point 0, the latter is dropped. The size test keeps a single run from
  // being joined to itself.
  if (pieces.size() > 1 && kinds.back() == kinds.front()) {
    // The last run goes round the seam into the first; a repeated seam point is kept once.
    std::vector<const TracePoint *> merged = pieces.back();
    const TracePoint *last = merged.back();
    const TracePoint *start = pieces.front().front();
    const bool repeated = last->x == start->x && last->y == start->y && last->z == start->z;
    merged.insert(merged.end(), pieces.front().begin() + (repeated ? 1 : 0), pieces.front().end());
    pieces.front() = std::move(merged);
    pieces.pop_back();
    kinds.pop_back();
  }

  // Collected in a list of its own, so out is untouched when a run fails halfway.
  TraceList made = nullptr;
  for (size_t i = 0; i < pieces.size(); ++i) {
    Trace *run = nullptr;
    int status = makeRun(pieces[i], &run);
    TraceListNode *node = nullptr;
    if (status == ST_OK) status = traceListCreateNode(run, &node);
    if (status != ST_OK) {
      ringFree(&run);
      traceFreeList(&made);
      return status;
    }
    node->motionType = kinds[i];
    bslistAppend(node, &made);
  }
  if (made) return bslistAppendList(made, out);
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Level sections.


namespace {

constexpr double kZero = 1e-14;
constexpr double kShort = 1e-6;
// Cells a tile may have along a side, and the fewest along the longer side of the box.
constexpr double kTileCells = 1000.0;
constexpr double kMinCells = 100.0;
// Corner restoration: the turn between the edges must lie between 5 and 120 degrees.
constexpr double kCornerMinTurn = 0.08726646259971647;
constexpr double kCornerMaxTurn = 2.0943951023931953;
constexpr double kPi = 3.14159265358979323846;

bool hasContact(const ProjPoint *p) { return (p->flags & PROJ_POINT_CONTACT) != 0; }

std::vector<PassRecord *> levelRecords(BsList levels) { return bslistRecords<PassRecord>(levels); }

// Takes the last record of the ring, so the levels must be ordered from high to low for the points
// without contact to fall below all of them.
double lowestLevel(const LevelScanData *data) {
  return data->levels ? static_cast<PassRecord *>(data->levels)->prev->z : 0.0;
}

// A snapshot of the ring, so callers may insert nodes while they walk the vector.
std::vector<RingNode *> nodesOf(const Ring *ring) {
  std::vector<RingNode *> nodes;
  if (ring == nullptr || ring->used == nullptr) return nodes;
  auto *first = static_cast<RingNode *>(ring->used);
  RingNode *n = first;
  do {
    nodes.push_back(n);
    n = n->next;
  } while (n != first);
  return nodes;
}

TracePoint *pointOf(RingNode *node) { return static_cast<TracePoint *>(node->data); }
double distXY(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// One tiling of an extent: the tile count and the tile width.
void tiling(double extent, double s, int64_t *count, double *width) {
  // An extent of 310 with s = 0.125 needs 2480 cells and so 3 tiles; 826.7 cells per tile are
  // rounded up to 827, a width of 103.375. Whole cells per tile keep the grids of neighbouring
  // tiles in line, and the last tile may reach past the box.
  if (std::ceil(extent / s) <= kTileCells) {
    *count = 1;
    *width = extent;
    return;
  }
  const double tiles = std::ceil(extent / (kTileCells * s));
  const double m = std::min(std::ceil((extent / tiles) / s), kTileCells);
  *count = int64_t(tiles);
  *width = m * s;
}

int chainLevel(double s, TraceList *loops) {
  TraceList shorts = nullptr;
  // Very short traces sit out the first chaining, so that the longer ones join with one another
  // first; the second round then works them in.
  int status = TAHScanSetAsideShort(loops, &shorts);
  if (status == ST_OK) status = SBUFFScanChainTraces(2.0 * s, loops);
  // Done even after a failed chaining, so that no trace is lost.
  if (shorts) bslistAppendList(shorts, loops);
  if (status == ST_OK) status = SBUFFScanChainTraces(2.0 * s, loops);
  return status;
}

}  // namespace

// Answers 1 when a level passes between two projected points. It follows the heights written by
// TAHScanEmitBoundary, where a point without contact lies below the lowest level.
int TAHScanLevelBetween(ProjPoint *a, ProjPoint *b, void *data) {
  auto *scan = static_cast<LevelScanData *>(data);
  if (a == nullptr || b == nullptr || scan == nullptr || scan->levels == nullptr) return 0;
  const bool ca = hasContact(a), cb = hasContact(b);
  if (!ca && !cb) return 0;
  const double za = a->tip.z, zb = b->tip.z;
  const double lo = std::min(za, zb), hi = std::max(za, zb);
  const auto *first = static_cast<const PassRecord *>(scan->levels);
  const PassRecord *r = first;
  do {
    const double z = r->z;
    // With one contact, a level at or below its height is enough: a contact at 5 answers yes for
    // level 3 and no for level 6. With two, the level must lie within their heights, but a pair
    // that both lie on the level does not count.
    if (ca != cb) {
      if (z + kZero <= (ca ? za : zb)) return 1;
    } else if (lo <= z + kZero && hi >= z - kZero && !(std::fabs(za - z) <= kZero && std::fabs(zb - z) <= kZero)) {
      return 1;
    }
    r = r->next;
  } while (r != first);
  return 0;
}

int TAHScanEmitBoundary(int column, int row, ElemArray *positions, void *data, Ring *ring) {
  auto *scan = static_cast<LevelScanData *>(data);
  if (positions == nullptr || scan == nullptr || ring == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const double zLow = lowestLevel(scan);
  const auto *p = static_cast<const ProjPoint *>(positions->data);
  for (int k = 0; k < positions->count; ++k) {
    // A stretch may begin at the point where the ring ended; that point is not repeated but gets
    // the new cell's indices.
    if (k == 0 && ring->used != nullptr) {
      TracePoint *last = pointOf(static_cast<RingNode *>(ring->used)->prev);
      if (distXY(p[k].query.x, p[k].query.y, last->x, last->y) <= kZero) {
        SBuffSetPointIndices(last, column, row);
        continue;
      }
    }
    TracePoint point{};
    point.flags = scan->mode;
    SBuffSetPointIndices(&point, column, row);
    if (hasContact(&p[k])) {
      point.x = p[k].tip.x;
      point.y = p[k].tip.y;
      point.z = p[k].tip.z;
      point.contact1 = p[k].contact;
    } else {
      point.x = p[k].query.x;
      point.y = p[k].query.y;
      // Below the lowest level, so that the edge of the material shows up as a height crossing in
      // TAHScanLevelCrossings.
      point.z = zLow - 1.0;
      point.contact1 = Point3{point.x, point.y, point.z};
    }
    if (int st = ringAppend(ring, &point); st != ST_OK) return st;
  }
  return ST_OK;
}

// Refills the crossing rings from the line rings for one height. The line rings keep their points,
// so one filled buffer serves all levels.
int TAHScanLevelCrossings(double z, SBuff *buffer) {
  if (buffer == nullptr || buffer->columnCrossRings == nullptr || buffer->rowCrossRings == nullptr ||
      buffer->columnRings == nullptr || buffer->rowRings == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  auto crossLines = [&](PtrArray *source, PtrArray *target, int lines, bool columns) {
    for (int line = 0; line < lines && line < source->count && line < target->count; ++line) {
      auto *from = static_cast<Ring *>(source->data[line]);
      auto *to = static_cast<Ring *>(target->data[line]);
      // Emptied before the source is looked at, so that no crossing of the previous level stays on
      // a line without points.
      ringReleaseAll(to);
      if (from->used == nullptr) continue;
      auto *first = static_cast<RingNode *>(from->used);
      for (RingNode *n = first->next; n != first; n = n->next) {
        const TracePoint *p = pointOf(n->prev), *q = pointOf(n);
        const TracePoint *lo = p->z <= q->z ? p : q, *hi = p->z <= q->z ? q : p;
        // The upper end must rise above the level while the lower may lie on it. For level 0,
        // heights 0 and 2 cross at the lower end, while -2 and 0 or a flat 0 and 0 do not.
        if (!(hi->z >= z + kZero && lo->z <= z + kZero)) continue;
        const double span = hi->z - lo->z;
        // Measured from the lower end whichever way the line runs: heights 1 and 5 at level 2 give
        // t = 0.25. The clamp catches a lower end that lies above z by up to kZero.
        const double t = span > 0.0 ? std::clamp((z - lo->z) / span, 0.0, 1.0) : 0.0;
        TracePoint c{};
        c.flags = lo->flags;
        c.x = lo->x + t * (hi->x - lo->x);
        c.y = lo->y + t * (hi->y - lo->y);
        c.z = z;
        c.contact1 = Point3{lo->contact1.x + t * (hi->contact1.x - lo->contact1.x),
                            lo->contact1.y + t * (hi->contact1.y - lo->contact1.y),
                            lo->contact1.z + t * (hi->contact1.z - lo->contact1.z)};
        int loColumn, loRow;
        SBuffGetPointIndices(lo, &loColumn, &loRow);
        // Along a column the column index is kept and the row follows from y; along a row it is
        // the other way round. The computed index counts from the corner of the buffer's box,
        // which is the current tile.
        if (columns) SBuffSetPointIndices(&c, loColumn, int(std::trunc((c.y - buffer->box.minY) / buffer->stepY)));
        else SBuffSetPointIndices(&c, int(std::trunc((c.x - buffer->box.minX) / buffer->stepX)), loRow);
        if (to->used != nullptr) {
          const TracePoint *last = pointOf(static_cast<RingNode *>(to->used)->prev);
          // Two segments that meet at a low point on the level give the same crossing twice; the
          // second is skipped.
          if (std::fabs(columns ? last->y - c.y : last->x - c.x) <= kZero) continue;
        }
        SBuffLendSpares(buffer, to);
        if (int st = ringAppend(to, &c); st != ST_OK) return st;
      }
    }
    return int(ST_OK);
  };
  int status = crossLines(buffer->columnRings, buffer->columnCrossRings, buffer->columns, true);
  if (status == ST_OK) status = crossLines(buffer->rowRings, buffer->rowCrossRings, buffer->rows, false);
  return status;
}

// Moves traces of length up to 1e-6, as well as nodes without a trace, whose length stays 0;
// nothing is freed.
int TAHScanSetAsideShort(TraceList *list, TraceList *shortList) {
  if (list == nullptr || shortList == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  bslistForEach<TraceListNode>(*list, [&](TraceListNode *node) {
    double length = 0.0;
    if (node->trace) traceGetLength(node->trace, &length);
    if (length <= kShort) {
      bslistUnlink(node, list);
      bslistAppend(node, shortList);
    }
  });
  return ST_OK;
}

// The buffer is filled once per tile for all levels together, and the crossings are then taken
// level by level from it. Loops gather in record->loops, so those found before an error or a user
// abort stay with the records.
int TAHScanLevelSections(double step, double factor, const BBox *box, Proj *projection, SBuff *buffer,
                         LevelScanData *data, BsList levels) {
  if (projection == nullptr || buffer == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (box == nullptr || data == nullptr || !(step > 0.0) || !std::isfinite(step)) return STATUS_ERR(ST_BAD_ARGS);
  if (levels == nullptr) return ST_OK;
  // Set before the filling, since both callbacks read the levels from here.
  data->levels = levels;
  const double extentX = box->maxX - box->minX, extentY = box->maxY - box->minY;
  if (!std::isfinite(extentX) || !std::isfinite(extentY) || extentX < 0.0 || extentY < 0.0)
    return STATUS_ERR(ST_BAD_ARGS);
  const double t = 0.5 * (projection->intol + projection->outol);
  double width = 0.0;
  int status = MTOOLGetBallCutWidth(projection->tool, t, &width);
  if (status != ST_OK) return status;
  // The step is the smaller of the wanted one and a share of the cutting width, but not finer than
  // the mean tolerance t.
  double s = std::max(std::min(step, width * factor), t);
  const double longer = std::max(extentX, extentY);
  // A longer side of 50 with s = 1 has 50 cells, so s becomes 0.5.
  if (longer / s < kMinCells) s = longer * 0.01;
  // A box without extent would leave no step at all.
  s = std::max(s, t);
  if (!(s > 0.0) || !std::isfinite(s)) return STATUS_ERR(ST_BAD_ARGS);

  int64_t tilesX = 1, tilesY = 1;
  double tileX = 0.0, tileY = 0.0;
  tiling(extentX, s, &tilesX, &tileX);
  tiling(extentY, s, &tilesY, &tileY);
  const std::vector<PassRecord *> records = levelRecords(levels);
  for (int64_t ix = 0; ix < tilesX; ++ix) {
    for (int64_t iy = 0; iy < tilesY; ++iy) {
      BBox tile{};
      tile.minX = box->minX + double(ix) * tileX;
      tile.minY = box->minY + double(iy) * tileY;
      tile.maxX = tile.minX + tileX;
      tile.maxY = tile.minY + tileY;
      if ((status = SBuffReset(SBUFF_CROSSING_RINGS, projection, s, &tile, buffer)) != ST_OK) return status;
      if ((status = SBuffFillByProjection(projection, buffer, TAHScanLevelBetween, data, TAHScanEmitBoundary,
                                          data)) != ST_OK)
        return status;
      for (PassRecord *record : records) {
        if ((status = TAHScanLevelCrossings(record->z, buffer)) != ST_OK) return status;
        if ((status = SBUFFTraceContours(1, buffer, buffer->columnCrossRings, buffer->rowCrossRings, nullptr,
                                         nullptr, nullptr, &record->loops)) != ST_OK)
          return status;
        if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
        if ((status = chainLevel(s, &record->loops)) != ST_OK) return status;
        if ((status = traceListSimplify(0.1 * t, nullptr, nullptr, &record->loops)) != ST_OK) return status;
      }
    }
  }
  for (PassRecord *record : records) {
    if (record->loops == nullptr) continue;
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    // Edge indices on the whole grid, so that loops that came back across tiles close.
    bslistForEach<TraceListNode>(record->loops, [&](TraceListNode *node) {
      for (RingNode *n : nodesOf(node->trace)) {
        TracePoint *p = pointOf(n);
        // The indices so far count from the corner of a tile and cannot be compared between tiles.
        // These are rounded to the nearest: x 1.3 past minX with s = 0.5 gives 2.6 and so index 3.
        SBuffSetPointIndices(p, int(bsRoundNearest((p->x - box->minX) / s)),
                             int(bsRoundNearest((p->y - box->minY) / s)));
      }
    });
    if ((status = chainLevel(s, &record->loops)) != ST_OK) return status;
    if ((status = SBUFFScanCloseNearLoops(record->loops)) != ST_OK) return status;
    if ((status = traceListRemoveZeroSegments(&record->loops)) != ST_OK) return status;
    if ((status = traceListSimplify(0.25 * t, nullptr, nullptr, &record->loops)) != ST_OK) return status;
  }
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Material side and orientation.

namespace {

// Frees the trace on whichever return leaves the scope. It must not be copied, as both copies
// would free the same trace.
struct OwnedTrace {
  Trace *t = nullptr;
  ~OwnedTrace() { ringFree(&t); }
};

// The tip heights at both ends of the probe across the loop at m: 1 right higher, -1 left, 0 none.
int probeSide(SegmentProjector *projector, const Point3 &m, const Point3 &n, double width, int *side) {
  *side = 0;
  // Probed from left to right, so the first output point belongs to the left side and the last to
  // the right.
  const Point3 left{m.x + width * n.x, m.y + width * n.y, 0.0}, right{m.x - width * n.x, m.y - width * n.y, 0.0};
  int status = projSetSegment(&left, &right, projector);
  if (status == ST_OK) status = projProjectSegment(projector);
  if (status != ST_OK) return status;
  const ElemArray *out = projector->output;
  if (out == nullptr || out->count == 0) return ST_OK;
  const auto *p = static_cast<const ProjPoint *>(out->data);
  const ProjPoint &l = p[0], &r = p[out->count - 1];
  const bool cl = hasContact(&l), cr = hasContact(&r);
  // With contact on both sides the higher one counts, and equal heights stay 0; with contact on
  // one side, that side is taken to be higher.
  if (cl && cr) {
    if (r.tip.z > l.tip.z) *side = 1;
    else if (l.tip.z > r.tip.z) *side = -1;
  } else if (cr) {
    *side = 1;
  } else if (cl) {
    *side = -1;
  }
  return ST_OK;
}

}  // namespace

// Finds the side by probing across the middle of a segment, beginning with the longest and going
// on round the loop until a probe gives an answer. Side 0 with ST_OK means that none did.
int TAHScanMaterialSide(double width, SegmentProjector *projector, ElemArray * /*positions*/, Trace *loop,
                        int *side) {
  if (projector == nullptr || loop == nullptr || side == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *side = 0;
  double machining = 0.0;
  bsGetTolerance(7, &machining);
  width = std::max(width, 5.0 * machining);
  OwnedTrace chorded;
  const Trace *trace = loop;
  if (traceHasArcs(loop)) {
    int status = traceCopy(loop, &chorded.t);
    if (status == ST_OK) status = traceLinearizeInPlace(machining, chorded.t);
    if (status != ST_OK) return status;
    trace = chorded.t;
  }
  const std::vector<RingNode *> nodes = nodesOf(trace);
  // An empty trace or a single point gives 0 segments, so the modulo further down is not reached
  // with a zero divisor.
  const size_t segments = nodes.size() > 1 ? nodes.size() - 1 : 0;
  size_t longest = 0;
  double longestLength = -1.0;
  for (size_t k = 0; k < segments; ++k) {
    const TracePoint *a = pointOf(nodes[k]), *b = pointOf(nodes[k + 1]);
    const double l = distXY(a->x, a->y, b->x, b->y);
    if (l > longestLength) {
      longestLength = l;
      longest = k;
    }
  }
  for (size_t tried = 0; tried < segments; ++tried) {
    const size_t k = (longest + tried) % segments;
    const TracePoint *a = pointOf(nodes[k]), *b = pointOf(nodes[k + 1]);
    const Point3 d{b->x - a->x, b->y - a->y, b->z - a->z};
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < kShort) continue;
    const double lxy = std::hypot(d.x, d.y);
    if (lxy <= kZero) continue;
    const Point3 n{-d.y / lxy, d.x / lxy, 0.0};
    const Point3 m{0.5 * (a->x + b->x), 0.5 * (a->y + b->y), 0.0};
    if (int st = probeSide(projector, m, n, width, side); st != ST_OK) return st;
    if (*side != 0) return ST_OK;
  }
  return ST_OK;
}

int TAHScanOrientLoops(int mode, double width, ElemArray *positions, SegmentProjector *projector, TraceList list) {
  if (projector == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  bslistForEach<TraceListNode>(list, [&](TraceListNode *node) {
    // The walk has no early exit from here, so after a failure the remaining nodes are passed
    // over.
    if (status != ST_OK || node->trace == nullptr) return;
    int side = 0;
    if ((status = TAHScanMaterialSide(width, projector, positions, node->trace, &side)) != ST_OK) return;
    // After this the higher side lies on the right; mode 1 turns the loop once more and puts it on
    // the left. A loop with side 0 keeps its direction, except for the turn of mode 1.
    if (side == -1) ringReverse(node->trace);
    if (mode == 1) ringReverse(node->trace);
  });
  return status;
}

// ---------------------------------------------------------------------------------------------
// Sharp corners.

int TAHScanProbeCorner(void *data, const Point3 *from, const Point3 *to, TracePoint *out) {
  // Returns 1 for a result and 0 for a failure, not a status code. Without any crossing the result
  // is the middle of the probe, still with 1, and the caller has to judge it by its distance.
  auto *probe = static_cast<TAHScanProbeData *>(data);
  if (probe == nullptr || probe->projector == nullptr || from == nullptr || to == nullptr || out == nullptr) return 0;
  const Point3 a{from->x, from->y, 0.0}, b{to->x, to->y, 0.0};
  if (projSetSegment(&a, &b, probe->projector) != ST_OK || projProjectSegment(probe->projector) != ST_OK) return 0;
  const double level = probe->levelZ;
  const ElemArray *positions = probe->projector->output;
  std::vector<ProjPoint> p(static_cast<const ProjPoint *>(positions->data),
                           static_cast<const ProjPoint *>(positions->data) + positions->count);
  for (ProjPoint &q : p)
    if (!hasContact(&q)) {
      // One below the level, so the step from a contact above the level to no contact counts as a
      // crossing.
      q.tip = Point3{q.query.x, q.query.y, level - 1.0};
      q.contact = q.tip;
    }
  const double mx = 0.5 * (a.x + b.x), my = 0.5 * (a.y + b.y);
  double best = INFINITY;
  TracePoint result{};
  result.x = mx;
  result.y = my;
  result.z = level;
  result.contact1 = Point3{mx, my, level};
  auto consider = [&](const Point3 &tip, const Point3 &contact) {
    const double d = distXY(tip.x, tip.y, mx, my);
    if (d < best) {
      best = d;
      result.x = tip.x;
      result.y = tip.y;
      result.contact1 = contact;
    }
  };
  for (size_t k = 0; k < p.size(); ++k) {
    if (std::fabs(p[k].tip.z - level) <= kZero) consider(p[k].tip, p[k].contact);
    if (k == 0) continue;
    const ProjPoint &u = p[k - 1], &v = p[k];
    const double du = u.tip.z - level, dv = v.tip.z - level;
    // A point on the level has been considered by itself, so segments that touch it there are left
    // out. Otherwise heights of -1 and 3 relative to the level give f = 0.25.
    if (std::fabs(du) <= kZero || std::fabs(dv) <= kZero || (du < 0.0) == (dv < 0.0)) continue;
    const double f = du / (du - dv);
    consider(Point3{u.tip.x + f * (v.tip.x - u.tip.x), u.tip.y + f * (v.tip.y - u.tip.y), level},
             Point3{u.contact.x + f * (v.contact.x - u.contact.x), u.contact.y + f * (v.contact.y - u.contact.y),
                    u.contact.z + f * (v.contact.z - u.contact.z)});
  }
  result.z = level;
  *out = result;
  return 1;
}

// P is where the edge arriving along a breaks off and N where the other edge does, with d pointing
// from N back to the lost corner. The two are extended to meet in X, and a probe through X checks
// that the section really turns there. ST_OK with found 0 and the no-solution status both mean
// that no corner was set.
int TAHScanCornerPoint(double missLimit, double step, const Point3 *P, const Point3 *a, const Point3 *N,
                       const Point3 *d, void *probeData, TAHScanProbe probe, int *found, Point3 *corner) {
  if (P == nullptr || a == nullptr || N == nullptr || d == nullptr || probe == nullptr || found == nullptr ||
      corner == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  *found = 0;
  const double s = step, reach = std::sqrt(2.0) * s;
  const Point3 P2{P->x + reach * a->x, P->y + reach * a->y, P->z};
  const Point3 N2{N->x + reach * d->x, N->y + reach * d->y, N->z};
  Point3 X{}, extra{};
  double s1 = 0, t1 = 0, s2 = 0, t2 = 0;
  int kind = -1;
  cvXIntersectLines(*P, P2, *N, N2, &X, &s1, &t1, &extra, &s2, &t2, &kind);
  if (kind != 0) return STATUS_ERR(TAHSCAN_ST_NO_SOLUTION);
  Point3 foot{};
  double h = 0.0, param = 0.0;
  cvProjectOnLine2D(&X, P, N, &foot, &param, &h);
  // h is the distance of X from the line through P and N. A value near zero leaves no corner to
  // add, and one above the step is refused too.
  if (!(h >= kShort && h <= s)) return STATUS_ERR(TAHSCAN_ST_NO_SOLUTION);
  // With a = (1, 0), d = (0, -1), P = (0, 0) and N = (1, 1), X is (1, 0) and F is (0.5, 0.5): the
  // probe runs from the chord out through X and half a step beyond.
  const Point3 bis{X.x + 0.5 * (a->x + d->x), X.y + 0.5 * (a->y + d->y), X.z};
  Point3 F{};
  kind = -1;
  cvXIntersectLines(*P, *N, X, bis, &F, &s1, &t1, &extra, &s2, &t2, &kind);
  if (kind != 0 && kind != 1) return STATUS_ERR(TAHSCAN_ST_NO_SOLUTION);
  Point3 v{X.x - F.x, X.y - F.y, 0.0};
  const double lv = std::hypot(v.x, v.y);
  if (lv < kShort) return STATUS_ERR(TAHSCAN_ST_NO_SOLUTION);
  v = Point3{v.x / lv, v.y / lv, 0.0};
  const Point3 Q{X.x + 0.5 * s * v.x, X.y + 0.5 * s * v.y, X.z};
  TracePoint hitPoint{};
  if (!probe(probeData, &F, &Q, &hitPoint)) return STATUS_ERR(TAHSCAN_ST_NO_SOLUTION);
  const double miss = distXY(hitPoint.x, hitPoint.y, X.x, X.y);
  if (miss >= missLimit) return ST_OK;
  // With h = 0.2 a miss of 0.06 is refused (ratio 0.3), while 0.04 passes (ratio 0.2).
  if (miss / h > 0.25) return STATUS_ERR(TAHSCAN_ST_NO_SOLUTION);
  *corner = Point3{X.x, X.y, P->z};
  *found = 1;
  return ST_OK;
}

namespace {

// The nearest point at least 1e-14 away (XY) from `from`, going backwards (dir -1) or forwards
// around the ring; null when every point lies on it.
RingNode *neighbourAway(RingNode *from, int dir) {
  const TracePoint *p = pointOf(from);
  for (RingNode *n = dir < 0 ? from->prev : from->next; n != from; n = dir < 0 ? n->prev : n->next) {
    const TracePoint *q = pointOf(n);
    if (distXY(p->x, p->y, q->x, q->y) >= kZero) return n;
  }
  return nullptr;
}

Point3 unitXY(const TracePoint *from, const TracePoint *to) {
  const double l = distXY(from->x, from->y, to->x, to->y);
  return Point3{(to->x - from->x) / l, (to->y - from->y) / l, 0.0};
}

bool isLeftTurnUpToPi(const Point3 &u, const Point3 &v) {
  static const Point3 up{0.0, 0.0, 1.0};
  double angle = 0.0;
  // The angle is taken about +Z, so a turn to the right comes out above pi.
  bsAngleBetweenVectors(&u, &v, &up, &angle);
  return angle <= kPi;
}

}  // namespace

// Looks for short edges that cut across a corner and puts the corner point between their ends.
// Only corners that turn left are restored, so the direction of a loop decides which of its
// corners qualify.
int TAHScanRestoreCorners(double step, ElemArray *positions, SegmentProjector *projector, TraceList list) {
  if (list == nullptr || projector == nullptr || projector->proj == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const Proj *proj = projector->proj;
  const double s = step, t = 0.5 * (proj->intol + proj->outol);
  // With s = 1 and t = 0.05 the edges looked at are longer than 0.05 and shorter than 2.83.
  const double dMin = std::min(0.1 * s, t), dMax = 2.0 * std::sqrt(2.0) * s;
  const double missLimit = proj->intol + proj->outol;
  int status = ST_OK;
  bslistForEach<TraceListNode>(list, [&](TraceListNode *node) {
    Trace *trace = node->trace;
    if (status != ST_OK || trace == nullptr || ringCount(trace) < 3) return;
    const std::vector<RingNode *> nodes = nodesOf(trace);
    // The vector was taken before any insertion, so new points are not visited as edges, but
    // neighbourAway walks the live ring and does see them.
    for (size_t k = 0; k + 1 < nodes.size(); ++k) {
      RingNode *Pn = nodes[k], *Nn = nodes[k + 1];
      const TracePoint *P = pointOf(Pn), *N = pointOf(Nn);
      const double length = distXY(P->x, P->y, N->x, N->y);
      if (!(length > dMin && length < dMax)) continue;
      RingNode *before = neighbourAway(Pn, -1), *after = neighbourAway(Nn, 1);
      if (before == nullptr || after == nullptr) return;
      const TracePoint *B = pointOf(before), *A = pointOf(after);
      // An edge between two neighbours that are both shorter than the step is skipped; one long
      // neighbour is enough to go on.
      if (distXY(B->x, B->y, P->x, P->y) < s - kShort && distXY(N->x, N->y, A->x, A->y) < s - kShort) continue;
      const Point3 a = unitXY(B, P), u = unitXY(P, N), b = unitXY(N, A);
      if (!isLeftTurnUpToPi(a, u) || !isLeftTurnUpToPi(u, b)) continue;
      static const Point3 up{0.0, 0.0, 1.0};
      double turn = 0.0;
      bsAngleBetweenVectors(&a, &b, &up, &turn);
      if (turn < kCornerMinTurn || turn > kCornerMaxTurn) continue;
      TAHScanProbeData probe{P->z, positions, projector};
      const Point3 pP{P->x, P->y, P->z}, pN{N->x, N->y, N->z}, d{-b.x, -b.y, 0.0};
      int found = 0;
      Point3 corner{};
      // A failed search is not passed on as an error; the edge simply stays as it is.
      if (TAHScanCornerPoint(missLimit, s, &pP, &a, &pN, &d, &probe, TAHScanProbeCorner, &found, &corner) != ST_OK ||
          !found)
        continue;
      // Starts as a copy of N, so everything but the position, including flags and contact, comes
      // from N.
      TracePoint inserted = *N;
      inserted.x = corner.x;
      inserted.y = corner.y;
      inserted.z = corner.z;
      if ((status = ringInsertAfter(Pn, trace, &inserted)) != ST_OK) return;
    }
  });
  return status;
}

// ---------------------------------------------------------------------------------------------
// Open ends and self-intersections.

int TAHScanSnapOpenEnds(double distance, TraceList list) {
  // Moves the ends in place, trace by trace, so later searches see the ends already moved. Two
  // open ends close to each other meet: the first goes to the second, which then finds it at
  // distance 0.
  if (list == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const std::vector<TraceListNode *> nodes = bslistRecords<TraceListNode>(list);
  for (TraceListNode *node : nodes) {
    Trace *trace = node->trace;
    if (trace == nullptr || ringCount(trace) < 2 || traceIsClosedXY(trace)) continue;
    auto *first = static_cast<RingNode *>(trace->used);
    for (RingNode *end : {first, first->prev}) {
      TracePoint *p = pointOf(end);
      const TracePoint *best = nullptr;
      double bestDistance = distance;
      for (TraceListNode *other : nodes) {
        if (other == node || other->trace == nullptr) continue;
        for (RingNode *n : nodesOf(other->trace)) {
          const TracePoint *q = pointOf(n);
          const double dd = distXY(p->x, p->y, q->x, q->y);
          if (dd <= bestDistance) {
            bestDistance = dd;
            best = q;
          }
        }
      }
      if (best != nullptr) {
        p->x = best->x;
        p->y = best->y;
        p->z = best->z;
      }
    }
  }
  return ST_OK;
}

int TAHScanSelfIntersects(const Trace *trace, int *found) {
  if (trace == nullptr || found == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *found = 0;
  const std::vector<RingNode *> nodes = nodesOf(trace);
  if (nodes.size() < 4) return ST_OK;
  const size_t n = nodes.size() - 1;
  const TracePoint *firstPoint = pointOf(nodes.front()), *lastPoint = pointOf(nodes.back());
  const bool closed = distXY(firstPoint->x, firstPoint->y, lastPoint->x, lastPoint->y) <= kZero;
  struct Seg {
    double minX, maxX, minY, maxY;
    size_t index;
  };
  std::vector<Seg> segs(n);
  for (size_t k = 0; k < n; ++k) {
    const TracePoint *a = pointOf(nodes[k]), *b = pointOf(nodes[k + 1]);
    segs[k] = Seg{std::min(a->x, b->x), std::max(a->x, b->x), std::min(a->y, b->y), std::max(a->y, b->y), k};
  }
  // Sorted by left edge, so the inner loop can stop at the first segment that starts to the right
  // of the current one, instead of comparing all pairs.
  std::sort(segs.begin(), segs.end(), [](const Seg &l, const Seg &r) { return l.minX < r.minX; });
  for (size_t u = 0; u < n; ++u) {
    for (size_t v = u + 1; v < n && segs[v].minX <= segs[u].maxX + kZero; ++v) {
      const size_t i = std::min(segs[u].index, segs[v].index), k = std::max(segs[u].index, segs[v].index);
      // Neighbours share an end point and could be taken for crossing; in a closed trace so do the
      // first and last segments.
      if (k <= i + 1 || (closed && i == 0 && k == n - 1)) continue;
      if (segs[v].minY > segs[u].maxY + kZero || segs[u].minY > segs[v].maxY + kZero) continue;
      const TracePoint *a = pointOf(nodes[i]), *b = pointOf(nodes[i + 1]);
      const TracePoint *c = pointOf(nodes[k]), *d = pointOf(nodes[k + 1]);
      Point3 P1{}, P2{};
      double s1, t1, s2, t2;
      int kind = -1;
      cvXIntersectLines(Point3{a->x, a->y, a->z}, Point3{b->x, b->y, b->z}, Point3{c->x, c->y, c->z},
                        Point3{d->x, d->y, d->z}, &P1, &s1, &t1, &P2, &s2, &t2, &kind);
      if (kind == 0 || kind == 3) {
        *found = 1;
        return ST_OK;
      }
    }
  }
  return ST_OK;
}

// Takes nodes off the list one by one and gathers them, or the pieces that replace them, in
// result. Chaining and the removal of small traces then run on the whole list, even when nothing
// was split.
int TAHScanSplitSelfIntersecting(double lengthLimit, double areaLimit, TraceList *list, int *split) {
  if (list == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (split) *split = 0;
  TraceList result = nullptr;
  int status = ST_OK;
  while (*list) {
    TraceListNode *node = bslistPop<TraceListNode>(list);
    int found = 0;
    if (node->trace) TAHScanSelfIntersects(node->trace, &found);
    if (found) {
      TraceList pieces = nullptr;
      status = traceSplitAtSelfIntersections(node->trace, &pieces);
      if (status != ST_OK) {
        traceFreeList(&pieces);
        // The node goes back whole, and the rest of the list follows below, so a failure loses no
        // trace.
        bslistAppend(node, &result);
        break;
      }
      if (pieces) {
        if (split) *split = 1;
        traceFreeListNode(&node);
        bslistAppendList(pieces, &result);
        continue;
      }
    }
    bslistAppend(node, &result);
  }
  if (*list) bslistAppendList(*list, &result);
  *list = result;
  if (status != ST_OK) return status;
  if (*list == nullptr) return ST_OK;
  if ((status = tracegraphChainList(1e-6, 1, list)) != ST_OK) return status;
  // A single remaining trace is kept, however small.
  if (bslistCount(*list) > 1) status = traceListRemoveSmall(lengthLimit, areaLimit, list);
  return status;
}
