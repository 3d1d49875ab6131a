#include "trace/trace_intersect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/cv.h"
#include "core/mallocvec.h"
#include "core/cvArc.h"
#include "core/cvX.h"
#include "core/status.h"

namespace {

constexpr double kZero = 1e-14;
constexpr double kParamHigh = 1.00000000000001;  // 1 + 1e-14
constexpr double kWindow = 1e-6;                 // parameter window and box margin of the trace searches
constexpr double kTwoPi = 6.283185307179586;
constexpr double kSameSquared = 1e-14;           // records of one pair this close are one crossing

inline TracePoint *rec(const RingNode *node) { return static_cast<TracePoint *>(node->data); }
inline RingNode *firstNode(const Trace *trace) { return static_cast<RingNode *>(trace->used); }
inline Point3 pos(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }
inline bool isCurved(int kind) { return kind == TRACE_SEG_ARC || kind == TRACE_SEG_CIRCLE; }
inline int arcFlag(int kind) { return kind == TRACE_SEG_ARC ? 1 : 0; }
inline bool onSegment(double u) { return u > -kZero && u < kParamHigh; }
inline bool inWindow(double u) { return u > -kWindow && u < 1.0 + kWindow; }

// ---- Segment tables and the box filter

struct SegmentEntry {
  TraceSegment seg;
  BBox box;
  bool usable;  // at least 1e-14 long
};

// The segments of a trace in order (the position is the segment's index) and the box of the
// usable ones.
struct SegmentTable {
  MallocVec<SegmentEntry> entries;
  BBox box;
};

// std::fmin and std::fmax (a NaN loses to a number), inline for the tables' inner loops.
inline double lower(double a, double b) { return std::isnan(b) || a < b ? a : b; }
inline double higher(double a, double b) { return std::isnan(b) || a > b ? a : b; }

// bsIsBoxSet and bsUnionBoxes, inline for the tables' inner loops.
inline bool boxSet(const BBox &b) {
  return b.minX != DBL_MAX && b.minY != DBL_MAX && b.minZ != DBL_MAX && b.maxX != -DBL_MAX && b.maxY != -DBL_MAX &&
         b.maxZ != -DBL_MAX;
}
inline void unite(const BBox &b, BBox *into) {
  *into = {lower(into->minX, b.minX), lower(into->minY, b.minY), lower(into->minZ, b.minZ),
           higher(into->maxX, b.maxX), higher(into->maxY, b.maxY), higher(into->maxZ, b.maxZ)};
}

// Box of a segment, and whether it is usable (at least 1e-14 long).
BBox entryBox(const TraceSegment &seg, bool *usable) {
  BBox box{};
  if (seg.kind == TRACE_SEG_LINE) {
    // Length and box of a line as traceSegmentLength and traceSegmentGetBBox give them.
    const TracePoint *a = seg.p0, *b = seg.p1;
    const double dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
    *usable = std::sqrt(dx * dx + dy * dy + dz * dz) >= kZero;
    box = {lower(a->x, b->x), lower(a->y, b->y), lower(a->z, b->z),
           higher(a->x, b->x), higher(a->y, b->y), higher(a->z, b->z)};
  } else {
    double length = 0.0;
    traceSegmentLength(&seg, &length);
    *usable = length >= kZero;
    traceSegmentGetBBox(&seg, &box);
  }
  return box;
}

// Appends the segments of a trace to `entries` and returns the box of the usable ones.
BBox appendEntries(const Trace *trace, MallocVec<SegmentEntry> *entries) {
  BBox box;
  bsInitBox(&box);
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg)) {
    SegmentEntry e{seg, BBox{}, false};
    e.box = entryBox(seg, &e.usable);
    if (e.usable && boxSet(e.box)) unite(e.box, &box);
    entries->push_back(e);
  }
  return box;
}

void buildTable(const Trace *trace, SegmentTable *table) {
  table->entries.clear();
  table->entries.reserve(size_t(ringCount(trace)));
  table->box = appendEntries(trace, &table->entries);
}

// The box test of the trace searches, with A's box as it is and B's widened by the margin (in XY:
// BBox or any record with the same four fields).
template <class BoxA, class BoxB>
inline bool boxesMeet(const BoxA &a, const BoxB &b) {
  return b.maxX + kWindow >= a.minX && b.minX - kWindow <= a.maxX && b.maxY + kWindow >= a.minY &&
         b.minY - kWindow <= a.maxY;
}

inline bool ordered(double lo, double hi) { return lo <= hi; }  // false for NaN

// Tables this small are paired without a sweep.
constexpr size_t kFewPairs = 256;

struct Interval {
  double lo, hi;
  int index;
};

// A box in XY.
struct FlatBox {
  double minX, minY, maxX, maxY;
};

// The extent of a set of boxes in XY with their summed widths and heights, for sizing a grid.
struct GridExtent {
  double loX = HUGE_VAL, loY = HUGE_VAL, hiX = -HUGE_VAL, hiY = -HUGE_VAL, sumW = 0.0, sumH = 0.0;
  size_t count = 0;
  // The box must be ordered (no NaN).
  void add(const FlatBox &b) { add(b, b.maxX - b.minX, b.maxY - b.minY, 1); }
  // `boxes` boxes held in `b`, of these summed widths and heights.
  void add(const FlatBox &b, double widths, double heights, size_t boxes) {
    loX = std::min(loX, b.minX), loY = std::min(loY, b.minY);
    hiX = std::max(hiX, b.maxX), hiY = std::max(hiY, b.maxY);
    sumW += widths, sumH += heights;
    count += boxes;
  }
  // Every box added is finite: of ordered boxes, the extremes are finite only then.
  bool finite() const { return std::isfinite(loX) && std::isfinite(loY) && std::isfinite(hiX) && std::isfinite(hiY); }
};

// A uniform grid over filed boxes, each filed in every cell it covers. Two boxes that overlap
// (edges touching count) are both filed in the cell of the low corner of their overlap, so a
// pair is taken in that cell only. Cells are sized to the boxes, so that each box covers few
// of them and each holds few boxes; where that cannot be had (boxes not finite, or crowded
// into few cells) build() declines and the caller sweeps instead.
class CellGrid {
 public:
  // Cells per box at most; more cells hold fewer boxes each but cost more to set up.
  static constexpr size_t kCellsPerBox = 1;

  // Files the ordered boxes over `extent`, which holds them and any boxes that will ask. False
  // when the grid would not pay.
  bool build(const MallocVec<FlatBox> &filed, const GridExtent &extent) {
    const size_t n = extent.count;
    if (filed.empty() || n > size_t(INT32_MAX) / 8 || !extent.finite()) return false;
    const double w = extent.hiX - extent.loX, h = extent.hiY - extent.loY;
    double cell = std::max({std::sqrt(w * h / double(kCellsPerBox * n)), 1.5 * extent.sumW / double(n),
                            1.5 * extent.sumH / double(n), std::max(w, h) / double(kCellsPerBox * n)});
    if (!(cell > 0.0) || !std::isfinite(cell) || !std::isfinite(w) || !std::isfinite(h)) return false;
    baseX_ = extent.loX, baseY_ = extent.loY, scale_ = 1.0 / cell;
    if (!std::isfinite(scale_) || !(scale_ > 0.0)) return false;
    nx_ = size_t(std::min(w * scale_, double(4 * n))) + 1;
    ny_ = size_t(std::min(h * scale_, double(4 * n))) + 1;
    if (nx_ * ny_ > 2 * kCellsPerBox * n + 64) return false;
    lastX_ = double(nx_ - 1), lastY_ = double(ny_ - 1);

    // Files per cell, then the files in cell order.
    const size_t cells = nx_ * ny_;
    start_.assign(cells + 1, 0);
    struct Span {
      uint32_t x0, x1, y0, y1;
    };
    MallocVec<Span> spans(filed.size());
    size_t filings = 0;
    for (size_t k = 0; k < filed.size(); ++k) {
      const FlatBox &b = filed[k];
      const Span r{uint32_t(column(b.minX)), uint32_t(column(b.maxX)), uint32_t(row(b.minY)), uint32_t(row(b.maxY))};
      spans[k] = r;
      filings += size_t(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
      if (filings > 8 * n + 1024) return false;
      if (r.x0 == r.x1 && r.y0 == r.y1) {
        ++start_[r.y0 * nx_ + r.x0 + 1];
        continue;
      }
      for (size_t y = r.y0; y <= r.y1; ++y)
        for (size_t x = r.x0; x <= r.x1; ++x) ++start_[y * nx_ + x + 1];
    }
    size_t crowding = 0;
    for (size_t c = 1; c <= cells; ++c) {
      crowding += size_t(start_[c]) * start_[c];
      start_[c] += start_[c - 1];
    }
    if (crowding > 32 * n + 4096) return false;
    items_.resize(filings);
    MallocVec<uint32_t> at(start_.begin(), start_.end() - 1);
    for (size_t k = 0; k < filed.size(); ++k) {
      const Span &r = spans[k];
      if (r.x0 == r.x1 && r.y0 == r.y1) {
        items_[at[r.y0 * nx_ + r.x0]++] = uint32_t(k);
        continue;
      }
      for (size_t y = r.y0; y <= r.y1; ++y)
        for (size_t x = r.x0; x <= r.x1; ++x) items_[at[y * nx_ + x]++] = uint32_t(k);
    }
    return true;
  }

  size_t cells() const { return nx_ * ny_; }
  const uint32_t *begin(size_t c) const { return items_.data() + start_[c]; }
  const uint32_t *end(size_t c) const { return items_.data() + start_[c + 1]; }
  size_t cellAt(double x, double y) const { return row(y) * nx_ + column(x); }
  // Calls f(cell) for every cell the box covers.
  template <typename F>
  void forEachCell(const FlatBox &b, F f) const {
    const size_t x0 = column(b.minX), x1 = column(b.maxX), y0 = row(b.minY), y1 = row(b.maxY);
    for (size_t y = y0; y <= y1; ++y)
      for (size_t x = x0; x <= x1; ++x)
        if (!f(y * nx_ + x)) return;
  }

 private:
  // Cell numbers along an axis, clamped to the grid (monotone in the coordinate).
  size_t column(double x) const { return clampTo((x - baseX_) * scale_, lastX_); }
  size_t row(double y) const { return clampTo((y - baseY_) * scale_, lastY_); }
  // v truncated (as floor for v > 0) and clamped to [0, last]; NaN gives 0.
  static size_t clampTo(double v, double last) {
    const double t = v > 0.0 ? v : 0.0;
    return size_t(int64_t(t < last ? t : last));
  }

  double baseX_ = 0.0, baseY_ = 0.0, scale_ = 1.0, lastX_ = 0.0, lastY_ = 0.0;
  size_t nx_ = 1, ny_ = 1;
  MallocVec<uint32_t> start_;
  MallocVec<uint32_t> items_;
};

// Every pair (i of A, j of B) of usable segments that passes the box test and `keep`, handed to
// `emit` in no particular order until it returns false. A sweep along one axis over the sorted
// intervals finds the candidates; the box test decides.
template <typename Keep, typename Emit>
void sweepPairs(const SegmentTable &a, const SegmentTable &b, Keep keep, Emit emit) {
  BBox all;
  bsInitBox(&all);
  bsUnionBoxes(&a.box, &b.box, &all);
  if (!bsIsBoxSet(&all)) return;
  // Few pairs are tried one by one, in order of i, then j: the sweep's pairs are exactly those
  // that pass the box test.
  if (a.entries.size() * b.entries.size() <= kFewPairs) {
    for (int i = 0; i < int(a.entries.size()); ++i) {
      const SegmentEntry &ea = a.entries[size_t(i)];
      if (!ea.usable || !ordered(ea.box.minX, ea.box.maxX) || !ordered(ea.box.minY, ea.box.maxY)) continue;
      for (int j = 0; j < int(b.entries.size()); ++j) {
        const SegmentEntry &eb = b.entries[size_t(j)];
        if (!eb.usable || !ordered(eb.box.minX - kWindow, eb.box.maxX + kWindow) ||
            !ordered(eb.box.minY - kWindow, eb.box.maxY + kWindow))
          continue;
        if (keep(i, j) && boxesMeet(ea.box, eb.box) && !emit(i, j)) return;
      }
    }
    return;
  }
  // Sweep along the axis on which the boxes overlap less.
  double widthX = 0.0, widthY = 0.0;
  for (const SegmentTable *t : {&a, &b})
    for (const SegmentEntry &e : t->entries)
      if (e.usable && boxSet(e.box)) widthX += e.box.maxX - e.box.minX, widthY += e.box.maxY - e.box.minY;
  const double spanX = all.maxX - all.minX, spanY = all.maxY - all.minY;
  const bool alongX = !(spanY > 0.0) || (spanX > 0.0 && widthX * spanY <= widthY * spanX);

  MallocVec<Interval> ia(a.entries.size()), ib(b.entries.size());
  size_t na = 0, nb = 0;
  for (int i = 0; i < int(a.entries.size()); ++i) {
    const SegmentEntry &e = a.entries[i];
    if (!e.usable || !ordered(e.box.minX, e.box.maxX) || !ordered(e.box.minY, e.box.maxY)) continue;
    ia[na++] = alongX ? Interval{e.box.minX, e.box.maxX, i} : Interval{e.box.minY, e.box.maxY, i};
  }
  for (int j = 0; j < int(b.entries.size()); ++j) {
    const SegmentEntry &e = b.entries[j];
    const double loX = e.box.minX - kWindow, hiX = e.box.maxX + kWindow;
    const double loY = e.box.minY - kWindow, hiY = e.box.maxY + kWindow;
    if (!e.usable || !ordered(loX, hiX) || !ordered(loY, hiY)) continue;
    ib[nb++] = alongX ? Interval{loX, hiX, j} : Interval{loY, hiY, j};
  }
  ia.resize(na);
  ib.resize(nb);
  auto byLow = [](const Interval &p, const Interval &q) { return p.lo < q.lo; };
  std::sort(ia.begin(), ia.end(), byLow);
  std::sort(ib.begin(), ib.end(), byLow);

  MallocVec<int> activeA, activeB;  // positions in ia, ib
  size_t i = 0, j = 0;
  while (i < ia.size() || j < ib.size()) {
    if (j >= ib.size() || (i < ia.size() && ia[i].lo <= ib[j].lo)) {
      const Interval &cur = ia[i];
      size_t kept = 0;
      for (int k : activeB) {
        if (ib[k].hi < cur.lo) continue;
        activeB[kept++] = k;
        if (keep(cur.index, ib[k].index) && boxesMeet(a.entries[cur.index].box, b.entries[ib[k].index].box) &&
            !emit(cur.index, ib[k].index))
          return;
      }
      activeB.resize(kept);
      activeA.push_back(int(i++));
    } else {
      const Interval &cur = ib[j];
      size_t kept = 0;
      for (int k : activeA) {
        if (ia[k].hi < cur.lo) continue;
        activeA[kept++] = k;
        if (keep(ia[k].index, cur.index) && boxesMeet(a.entries[ia[k].index].box, b.entries[cur.index].box) &&
            !emit(ia[k].index, cur.index))
          return;
      }
      activeA.resize(kept);
      activeB.push_back(int(j++));
    }
  }
}

// The pairs of sweepPairs sorted by i, then j.
template <typename Keep>
void candidatePairs(const SegmentTable &a, const SegmentTable &b, Keep keep, MallocVec<std::pair<int, int>> *pairs) {
  pairs->clear();
  sweepPairs(a, b, keep, [pairs](int i, int j) {
    pairs->emplace_back(i, j);
    return true;
  });
  std::sort(pairs->begin(), pairs->end());
}

struct Crossing {
  Point3 point[2];
  double onA[2];
  double onB[2];
  int count;
};

Crossing intersect(const TraceSegment &a, const TraceSegment &b) {
  Crossing c{};
  traceSegmentIntersect(&a, &b, &c.point[0], &c.onA[0], &c.onB[0], &c.point[1], &c.onA[1], &c.onB[1], &c.count);
  return c;
}

// Visits the crossings of one pair of segments that the trace searches accept; false when the
// visitor asked to stop.
template <typename Visit>
bool visitPair(const TraceSegment &sa, const TraceSegment &sb, Visit &visit) {
  const Crossing c = intersect(sa, sb);
  for (int k = 0; k < c.count && k < 2; ++k) {
    if (!inWindow(c.onA[k]) || !inWindow(c.onB[k])) continue;
    if (!visit(sa, sb, c.point[k], c.onA[k], c.onB[k])) return false;
  }
  return true;
}

// Visits the crossings of two traces that the trace searches accept, in the order of A's
// segments, then B's. The visitor returns false to stop.
template <typename Visit>
void forEachCrossing(const SegmentTable &a, const SegmentTable &b, Visit visit) {
  MallocVec<std::pair<int, int>> pairs;
  candidatePairs(a, b, [](int, int) { return true; }, &pairs);
  for (const auto &[i, j] : pairs)
    if (!visitPair(a.entries[i].seg, b.entries[j].seg, visit)) return;
}

// As forEachCrossing, in no particular order: for searches that only ask whether a crossing of
// some kind exists, which need not wait for every candidate pair to be found and sorted.
template <typename Visit>
void forAnyCrossing(const SegmentTable &a, const SegmentTable &b, Visit visit) {
  sweepPairs(a, b, [](int, int) { return true; },
             [&](int i, int j) { return visitPair(a.entries[i].seg, b.entries[j].seg, visit); });
}

int intersectTables(Trace *traceA, const SegmentTable &a, Trace *traceB, const SegmentTable &b, ElemArray *array) {
  int status = ST_OK;
  forEachCrossing(a, b, [&](const TraceSegment &sa, const TraceSegment &sb, const Point3 &p, double u, double v) {
    status = traceAddIntersectionRecord(&p, traceA, &sa, sa.endNode, u, traceB, &sb, sb.endNode, v, array);
    return status == ST_OK;
  });
  return status;
}

// Traces whose usable boxes do not meet have no pair of segments that does.
bool tablesMayMeet(const SegmentTable &a, const SegmentTable &b) {
  return bsIsBoxSet(&a.box) && bsIsBoxSet(&b.box) && boxesMeet(a.box, b.box);
}

struct SweepKey {
  double lo;
  uint32_t item;
};

// Sorts the keys by their low ends, equal ones in any order: counted into buckets over the
// range, then put in order by insertion within the buckets; std::sort where the ends are not
// finite or crowd into few buckets.
void sortByLow(MallocVec<SweepKey> *keys, MallocVec<SweepKey> *sortedScratch, MallocVec<uint32_t> *startScratch) {
  // So few keys are sorted faster than the buckets are set up; buckets holding more than a few
  // keys on average make the insertion slow.
  constexpr size_t kFewKeys = 64, kCrowding = 16;
  auto byLow = [](const SweepKey &p, const SweepKey &q) { return p.lo < q.lo; };
  const size_t n = keys->size();
  if (n <= kFewKeys) {
    std::sort(keys->begin(), keys->end(), byLow);
    return;
  }
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const SweepKey &k : *keys) lo = std::min(lo, k.lo), hi = std::max(hi, k.lo);
  if (!(hi > lo)) return;  // all equal
  const double scale = double(n) / (hi - lo);
  if (!std::isfinite(hi - lo) || !(scale > 0.0) || !std::isfinite(scale) || n > size_t(INT32_MAX)) {
    std::sort(keys->begin(), keys->end(), byLow);
    return;
  }
  auto bucket = [lo, scale, n](double v) {
    const double b = (v - lo) * scale;
    return b >= double(n - 1) ? n - 1 : size_t(b);
  };
  MallocVec<uint32_t> &start = *startScratch;
  start.assign(n + 1, 0);
  for (const SweepKey &k : *keys) ++start[bucket(k.lo) + 1];
  size_t crowding = 0;
  for (size_t b = 1; b <= n; ++b) {
    crowding += size_t(start[b]) * start[b];
    start[b] += start[b - 1];
  }
  if (crowding > kCrowding * n + kCrowding * kCrowding) {
    std::sort(keys->begin(), keys->end(), byLow);
    return;
  }
  MallocVec<SweepKey> &sorted = *sortedScratch;
  sorted.resize(n);
  for (const SweepKey &k : *keys) sorted[start[bucket(k.lo)]++] = k;
  for (size_t k = 1; k < n; ++k) {
    const SweepKey cur = sorted[k];
    size_t at = k;
    for (; at > 0 && cur.lo < sorted[at - 1].lo; --at) sorted[at] = sorted[at - 1];
    sorted[at] = cur;
  }
  keys->swap(sorted);
}

void sortByLow(MallocVec<SweepKey> *keys) {
  MallocVec<SweepKey> sorted;
  MallocVec<uint32_t> start;
  sortByLow(keys, &sorted, &start);
}

// A segment of a self search, with the box tests of its two roles in a pair: as the earlier
// segment (its box as it is) and as the later one (its box widened by the margin).
struct SelfEntry {
  TraceSegment seg;
  FlatBox box;
  bool asFirst, asSecond;
};

// Coordinates that are numbers strictly between -DBL_MAX and DBL_MAX.
inline bool finitePoint(const TracePoint &p) {
  return std::fabs(p.x) < DBL_MAX && std::fabs(p.y) < DBL_MAX && std::fabs(p.z) < DBL_MAX;
}

// Whether every segment of a trace of two or more points is a line.
bool linesOnly(const Trace *trace) {
  const RingNode *first = firstNode(trace);
  if (!first || first->next == first) return false;
  for (const RingNode *n = first->next; n != first; n = n->next)
    if (rec(n)->flags & TRACE_POINT_ARC) return false;
  return true;
}

// The segments of a trace in order, as the trace's iteration gives them (a trace of lines is
// read straight from its records); false when none is usable with a set box, so that no pair
// is tried.
bool selfEntries(const Trace *trace, MallocVec<SelfEntry> *entries) {
  entries->clear();
  entries->reserve(size_t(ringCount(trace)));
  BBox all;
  bsInitBox(&all);
  auto push = [&](const TraceSegment &seg, const BBox &b, bool usable) {
    if (usable && boxSet(b)) unite(b, &all);
    entries->push_back({seg, {b.minX, b.minY, b.maxX, b.maxY},
                        usable && ordered(b.minX, b.maxX) && ordered(b.minY, b.maxY),
                        usable && ordered(b.minX - kWindow, b.maxX + kWindow) &&
                            ordered(b.minY - kWindow, b.maxY + kWindow)});
  };
  if (linesOnly(trace)) {
    RingNode *first = firstNode(trace), *last = first->prev;
    TraceSegment seg{};
    seg.kind = TRACE_SEG_LINE;
    bool finiteA = finitePoint(*rec(first));
    for (RingNode *n = first; n != last; n = n->next, ++seg.index) {
      const TracePoint *a = rec(n), *b = rec(n->next);
      const bool finiteB = finitePoint(*b);
      seg.startNode = n;
      seg.endNode = n->next;
      seg.p0 = rec(n);
      seg.p1 = rec(n->next);
      if (finiteA && finiteB) {
        // entryBox and unite where no coordinate is NaN or a bound of an empty box.
        const double dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
        const bool usable = std::sqrt(dx * dx + dy * dy + dz * dz) >= kZero;
        const double minX = a->x < b->x ? a->x : b->x, minY = a->y < b->y ? a->y : b->y;
        const double minZ = a->z < b->z ? a->z : b->z, maxX = a->x > b->x ? a->x : b->x;
        const double maxY = a->y > b->y ? a->y : b->y, maxZ = a->z > b->z ? a->z : b->z;
        if (usable)
          all = {all.minX < minX ? all.minX : minX, all.minY < minY ? all.minY : minY,
                 all.minZ < minZ ? all.minZ : minZ, all.maxX > maxX ? all.maxX : maxX,
                 all.maxY > maxY ? all.maxY : maxY, all.maxZ > maxZ ? all.maxZ : maxZ};
        entries->push_back({seg, {minX, minY, maxX, maxY}, usable, usable});
      } else {
        bool usable = false;
        const BBox box = entryBox(seg, &usable);
        push(seg, box, usable);
      }
      finiteA = finiteB;
    }
  } else {
    RingNode *cursor = nullptr;
    TraceSegment seg{};
    while (traceNextSegment(trace, &cursor, &seg)) {
      bool usable = false;
      const BBox b = entryBox(seg, &usable);
      push(seg, b, usable);
    }
  }
  return bsIsBoxSet(&all);
}

// Self pairs of this many segments or fewer are tried one by one.
constexpr size_t kFewSelf = 16;

// Calls pair(i, j) for every pair of segments j >= i + 2 whose boxes meet as the trace searches
// test them (i's box as it is, j's widened by the margin) until it returns false; in order of i,
// then j, when `inOrder`. A sweep along one axis over the intervals widened by the margin finds
// the candidates; the box test decides.
template <typename Pair>
void forEachSelfPair(const MallocVec<SelfEntry> &e, bool inOrder, Pair pair) {
  auto meet = [&e](size_t i, size_t j) { return e[i].asFirst && e[j].asSecond && boxesMeet(e[i].box, e[j].box); };
  const size_t n = e.size();
  if (n <= kFewSelf) {
    for (size_t i = 0; i + 2 < n; ++i)
      for (size_t j = i + 2; j < n; ++j)
        if (meet(i, j) && !pair(int(i), int(j))) return;
    return;
  }
  double loX = HUGE_VAL, loY = HUGE_VAL, hiX = -HUGE_VAL, hiY = -HUGE_VAL, widthX = 0.0, widthY = 0.0;
  for (const SelfEntry &s : e) {
    if (!s.asFirst && !s.asSecond) continue;
    loX = std::min(loX, s.box.minX), hiX = std::max(hiX, s.box.maxX);
    loY = std::min(loY, s.box.minY), hiY = std::max(hiY, s.box.maxY);
    widthX += s.box.maxX - s.box.minX, widthY += s.box.maxY - s.box.minY;
  }
  const bool alongX = !(widthX * (hiY - loY) > widthY * (hiX - loX));
  MallocVec<SweepKey> keys;
  MallocVec<double> high(n);
  keys.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    if (!e[k].asFirst && !e[k].asSecond) continue;
    const FlatBox &b = e[k].box;
    keys.push_back({(alongX ? b.minX : b.minY) - kWindow, uint32_t(k)});
    high[k] = (alongX ? b.maxX : b.maxY) + kWindow;
  }
  sortByLow(&keys);
  MallocVec<std::pair<int, int>> found;
  MallocVec<uint32_t> active;
  for (const SweepKey &key : keys) {
    size_t kept = 0;
    for (uint32_t k : active) {
      if (high[k] < key.lo) continue;
      active[kept++] = k;
      const size_t i = std::min<size_t>(k, key.item), j = std::max<size_t>(k, key.item);
      if (j < i + 2 || !meet(i, j)) continue;
      if (inOrder)
        found.emplace_back(int(i), int(j));
      else if (!pair(int(i), int(j)))
        return;
    }
    active.resize(kept);
    active.push_back(key.item);
  }
  if (!inOrder) return;
  std::sort(found.begin(), found.end());
  for (const auto &[i, j] : found)
    if (!pair(i, j)) return;
}

// Self-intersection search shared by the finder and the test; `firstLong` and `lastLong` are
// the segments whose meeting is the seam of a closed trace. The finder visits the pairs in
// order; the test (`inOrder` false) takes them as they are found.
template <bool inOrder, typename Visit>
void forEachSelfCrossing(Trace *trace, const TraceSegment &firstLong, const TraceSegment &lastLong, Visit visit) {
  MallocVec<SelfEntry> entries;
  if (!selfEntries(trace, &entries)) return;
  forEachSelfPair(entries, inOrder, [&](int i, int j) {
    const TraceSegment &r = entries[size_t(i)].seg, &s = entries[size_t(j)].seg;
    const Crossing c = intersect(r, s);
    for (int k = 0; k < c.count && k < 2; ++k) {
      const double u = c.onA[k], v = c.onB[k];
      if (!inWindow(u) || !inWindow(v)) continue;
      if (std::fabs(u - 1.0) <= kWindow && std::fabs(v) <= kWindow) {
        // Consecutive segments apart only by very short ones meet here.
        if (traceIsNextLongSegment(kWindow, trace, &r, &s)) break;
      } else if (std::fabs(u) <= kWindow && std::fabs(v - 1.0) <= kWindow && traceSegmentsEqual(&r, &firstLong) &&
                 traceSegmentsEqual(&s, &lastLong)) {
        break;  // the seam of a closed trace
      }
      if (!visit(r, s, c.point[k], u, v)) return false;
    }
    return true;
  });
}

// ---- Duplicate crossings of one pair

struct Cell3 {
  int64_t x, y, z;
  bool operator==(const Cell3 &o) const { return x == o.x && y == o.y && z == o.z; }
};
struct Cell3Hash {
  size_t operator()(const Cell3 &c) const {
    uint64_t h = uint64_t(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(c.y) * 0xC2B2AE3D27D4EB4Full + (h >> 31);
    h ^= uint64_t(c.z) * 0x165667B19E3779F9ull + (h >> 29);
    return size_t(h);
  }
};

inline double dist3(const TracePoint &a, const TracePoint &b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline double squared3(const Point3 &p, const Point3 &q) {
  const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return dx * dx + dy * dy + dz * dz;
}

// For each record: whether an earlier record's point lies closer than 1e-7 (squared 1e-14).
MallocVec<bool> repeatedPoints(const TraceIntersection *records, int n) {
  MallocVec<bool> repeated(size_t(n), false);
  if (n <= 64) {
    for (int k = 1; k < n; ++k)
      for (int e = 0; e < k && !repeated[size_t(k)]; ++e)
        if (squared3(records[e].first.point, records[k].first.point) < kSameSquared) repeated[size_t(k)] = true;
    return repeated;
  }
  double largest = 0.0;
  for (int k = 0; k < n; ++k)
    for (double v : {records[k].first.point.x, records[k].first.point.y, records[k].first.point.z})
      if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
  const double cell = std::max(1e-7 * (1.0 + 1e-9), largest * 0x1p-40);
  auto number = [cell](double v) {
    const double c = std::floor(v / cell);
    return c > 4e18 ? int64_t(4e18) : c < -4e18 ? int64_t(-4e18) : int64_t(c);
  };
  std::unordered_map<Cell3, MallocVec<int>, Cell3Hash, std::equal_to<Cell3>,
                     MallocAllocator<std::pair<const Cell3, MallocVec<int>>>>
      cells;
  for (int k = 0; k < n; ++k) {
    const Point3 &p = records[k].first.point;
    if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) continue;
    const Cell3 key{number(p.x), number(p.y), number(p.z)};
    for (int64_t dx = -1; dx <= 1 && !repeated[size_t(k)]; ++dx)
      for (int64_t dy = -1; dy <= 1 && !repeated[size_t(k)]; ++dy)
        for (int64_t dz = -1; dz <= 1 && !repeated[size_t(k)]; ++dz) {
          auto found = cells.find(Cell3{key.x + dx, key.y + dy, key.z + dz});
          if (found == cells.end()) continue;
          for (int e : found->second)
            if (squared3(records[e].first.point, p) < kSameSquared) {
              repeated[size_t(k)] = true;
              break;
            }
        }
    cells[key].push_back(k);
  }
  return repeated;
}

// ---- Pieces

// A zero-filled list node linked to itself (malloc, which serves small blocks faster than calloc).
TraceListNode *newListNode(Trace *trace) {
  auto *node = static_cast<TraceListNode *>(std::malloc(sizeof(TraceListNode)));
  if (!node) return nullptr;
  std::memset(node, 0, sizeof(TraceListNode));
  node->next = node->prev = node;
  node->trace = trace;
  return node;
}

// The segment that starts at a node; false at the last node.
bool segmentAt(const Trace *trace, RingNode *node, TraceSegment *seg) {
  RingNode *cursor = node;
  *seg = TraceSegment{};
  return traceNextSegment(trace, &cursor, seg) != 0;
}

TracePoint withPoint(const TracePoint &source, const Point3 &p) {
  TracePoint r = source;
  r.x = p.x;
  r.y = p.y;
  r.z = p.z;
  return r;
}

// The point at parameter t of an arc or circle segment.
int arcPointAt(const TraceSegment &seg, double t, Point3 *out) {
  const Point3 p0 = pos(seg.p0), p1 = pos(seg.p1), p2 = pos(seg.p2);
  Point3 tangent{};
  return cvArcEvaluate3P(arcFlag(seg.kind), &p0, &p1, &p2, t, out, &tangent);
}

// A piece under construction.
class PieceBuilder {
 public:
  ~PieceBuilder() { ringFree(&piece_); }
  PieceBuilder() = default;
  PieceBuilder(const PieceBuilder &) = delete;
  PieceBuilder &operator=(const PieceBuilder &) = delete;

  int start() {
    ringFree(&piece_);
    return ringCreate(int(sizeof(TracePoint)), &piece_);
  }
  int append(const TracePoint &r) { return ringAppend(piece_, &r); }
  TracePoint *last() const { return piece_->used ? rec(firstNode(piece_)->prev) : nullptr; }
  bool empty() const { return !piece_->used; }
  Trace *trace() const { return piece_; }
  // Hands the piece to a new node at the end of the list.
  int finish(TraceList *out, TraceListNode **added) {
    TraceListNode *node = newListNode(piece_);
    if (!node) return STATUS_ERR(ST_NO_MEMORY);
    piece_ = nullptr;
    bslistAppend(node, out);
    if (added) *added = node;
    return ST_OK;
  }
  Trace *release() {
    Trace *t = piece_;
    piece_ = nullptr;
    return t;
  }

 private:
  Trace *piece_ = nullptr;
};

// A place with the segment it lies on (none at the last node).
struct PlaceOn {
  TracePlace place;
  TraceSegment seg;
  bool hasSegment;
  bool curved() const { return hasSegment && isCurved(seg.kind); }
};

// A run of nodes of a trace, `from` through `to` in order, that a piece takes over when the
// split is committed: linked after `after` (a node of the piece), or at its head when null.
struct NodeMove {
  Trace *source;
  Trace *piece;
  RingNode *after;
  RingNode *from, *to;
};

// Pieces through the seam of a closed trace that become one when the split is committed:
// `first` is joined onto the end of `last`.
struct PieceJoin {
  TraceListNode *first, *last;
};

// A split whose pieces take over the nodes of their traces. The pieces are made first with
// their new points only, and the traces are left as they are; committing moves the nodes
// (clearing 0x40) and joins the seam pieces, which cannot fail.
struct TakePlan {
  MallocVec<NodeMove> moves;
  MallocVec<PieceJoin> joins;

  void commit(TraceList *pieces) const {
    for (const NodeMove &m : moves) {
      for (RingNode *n = m.from;; n = n->next) {
        rec(n)->flags &= ~TRACE_POINT_PIECE_START;
        if (n == m.to) break;
      }
      // Out of the trace: earlier moves took the nodes before, so the run starts at the head
      // when it holds it.
      Trace *s = m.source;
      RingNode *before = m.from->prev, *behind = m.to->next;
      if (s->used == m.from) s->used = behind == m.from ? nullptr : behind;
      if (s->used) {
        before->next = behind;
        behind->prev = before;
      }
      // Into the piece.
      Trace *p = m.piece;
      if (m.after) {
        RingNode *next = m.after->next;
        m.after->next = m.from;
        m.from->prev = m.after;
        m.to->next = next;
        next->prev = m.to;
      } else if (!p->used) {
        m.from->prev = m.to;
        m.to->next = m.from;
        p->used = m.from;
      } else {
        RingNode *head = firstNode(p), *tail = head->prev;
        tail->next = m.from;
        m.from->prev = tail;
        m.to->next = head;
        head->prev = m.to;
        p->used = m.from;
      }
    }
    for (const PieceJoin &j : joins) {
      bslistUnlink(j.first, pieces);
      traceJoin(&j.first->trace, &j.last->trace);  // two pieces: fails only on null arguments
      std::free(j.first);
    }
  }
};

// Cuts T at the places (in the order they were collected) and appends the pieces to *out. With
// a plan, the pieces take over T's nodes where they would copy them (see TakePlan); when the
// places would have two pieces copy one node, plain() turns false and run() stops.
class Splitter {
 public:
  Splitter(Trace *trace, TraceList *out, TakePlan *plan = nullptr) : t_(trace), out_(out), plan_(plan) {}

  bool plain() const { return plain_; }

  // The places are in order; `at` is scratch, emptied first.
  int run(const TracePlace *sorted, size_t count, MallocVec<PlaceOn> &at) {
    at.clear();
    for (size_t k = 0; k < count; ++k) {
      PlaceOn p{sorted[k], TraceSegment{}, false};
      p.hasSegment = placeSegment(p.place.node, &p.seg);
      at.push_back(p);
    }
    const bool closed = traceIsClosed(t_) != 0;
    RingNode *first = firstNode(t_), *lastNode = first->prev;
    const TracePoint *f = rec(first), *l = rec(lastNode);
    int status;
    unread_ = first;

    // Leading piece.
    const PlaceOn &p1 = at.front();
    const bool startsAtPlace = closeXY(*f, p1.place.point) ||
                               (p1.place.node == first && std::fabs(p1.place.param) <= kZero);
    if (!startsAtPlace) {
      if ((status = startPiece()) != ST_OK) return status;
      if ((status = copyNodes(first, p1.place.node)) != ST_OK || !plain_) return status;
      if ((status = endPieceAt(p1, p1.place.param / 2.0)) != ST_OK) return status;
    }

    // Pieces between consecutive places.
    for (size_t k = 1; k < at.size(); ++k) {
      const PlaceOn &pp = at[k - 1], &pk = at[k];
      if ((status = startPiece()) != ST_OK) return status;
      if ((status = appendAtPlace(pp.place)) != ST_OK) return status;
      double pending = pk.place.param / 2.0;
      if (pp.place.node == pk.place.node) {
        pending = (pp.place.param + pk.place.param) / 2.0;
      } else {
        if (pp.curved()) {
          const double u = pp.place.param + (1.0 - pp.place.param) / 2.0;
          if ((status = appendArcPoint(*rec(pp.place.node), pp.seg, u)) != ST_OK) return status;
        }
        if (pp.hasSegment && ((status = copyNodes(pp.seg.endNode, pk.place.node)) != ST_OK || !plain_))
          return status;
      }
      if ((status = endPieceAt(pk, pending)) != ST_OK) return status;
    }

    // Trailing piece.
    const PlaceOn &pl = at.back();
    const bool endsAtPlace = closeXY(*l, pl.place.point) ||
                             (pl.place.node == lastNode && std::fabs(pl.place.param) <= kZero) ||
                             (pl.place.node == lastNode->prev && std::fabs(pl.place.param - 1.0) <= kZero);
    if (!endsAtPlace) {
      if ((status = startPiece()) != ST_OK) return status;
      if ((status = appendAtPlace(pl.place)) != ST_OK) return status;
      if (pl.curved()) {
        const double u = pl.place.param + (1.0 - pl.place.param) / 2.0;
        if ((status = appendArcPoint(*rec(pl.place.node), pl.seg, u)) != ST_OK) return status;
      }
      if (pl.hasSegment && ((status = copyNodes(pl.seg.endNode, lastNode)) != ST_OK || !plain_)) return status;
      if ((status = finishPiece()) != ST_OK) return status;
    }

    // The piece through the seam of a closed trace becomes one.
    if (closed && !startsAtPlace && !endsAtPlace && at.size() >= 2 && added_ >= 2) {
      const TracePoint *head = firstHead_, *tail = lastTail_;
      if (std::hypot(head->x - tail->x, head->y - tail->y) <= kZero) {
        if (plan_) {
          plan_->joins.push_back({firstAdded_, lastAdded_});
          return ST_OK;
        }
        bslistUnlink(firstAdded_, out_);
        status = traceJoin(&firstAdded_->trace, &lastAdded_->trace);
        if (status != ST_OK) {
          bslistAppend(firstAdded_, out_);
          return status;
        }
        std::free(firstAdded_);
        firstAdded_ = nullptr;
      }
    }
    return ST_OK;
  }

 private:
  // segmentAt, with a line read straight from the records.
  bool placeSegment(RingNode *node, TraceSegment *seg) const {
    const RingNode *first = firstNode(t_);
    if (!first || node == first->prev || node->next == node || (rec(node->next)->flags & TRACE_POINT_ARC))
      return segmentAt(t_, node, seg);
    *seg = TraceSegment{};
    seg->kind = TRACE_SEG_LINE;
    seg->index = 1;  // as the iteration numbers a segment found from a cursor
    seg->startNode = node;
    seg->endNode = node->next;
    seg->p0 = rec(node);
    seg->p1 = rec(node->next);
    return true;
  }

  // Whether the XY distance (std::hypot) is at most kZero; hypot is never below the larger of
  // its arguments, so points apart by more than kZero along an axis need no hypot.
  static bool closeXY(const TracePoint &a, const Point3 &p) {
    const double dx = a.x - p.x, dy = a.y - p.y;
    if (std::fabs(dx) > kZero || std::fabs(dy) > kZero) return false;
    return std::hypot(dx, dy) <= kZero;
  }
  // Whether the XY distance (std::hypot) is above kZero (false for NaN, as the comparison is).
  static bool farXY(const TracePoint &a, const Point3 &p) {
    const double dx = a.x - p.x, dy = a.y - p.y;
    if (!std::isnan(dx) && !std::isnan(dy) && (std::fabs(dx) > kZero || std::fabs(dy) > kZero)) return true;
    return std::hypot(dx, dy) > kZero;
  }

  int startPiece() {
    taken_ = false;
    appendedAfter_ = false;
    return piece_.start();
  }

  int append(const TracePoint &r) {
    appendedAfter_ = taken_;
    return piece_.append(r);
  }

  // Copies of T's records from `from` through `to`, never past T's last node; 0x40 is cleared
  // in the copies and in T. With a plan the piece takes the nodes over instead, where none of
  // them was taken before.
  int copyNodes(RingNode *from, RingNode *to) {
    RingNode *lastNode = firstNode(t_)->prev;
    if (plan_) {
      // Nodes are taken in T's order, and a piece takes one run.
      RingNode *n = unread_;
      while (n && n != from) n = n == lastNode ? nullptr : n->next;
      if (!n || taken_) {
        plain_ = false;
        return ST_OK;
      }
      while (n != to && n != lastNode) n = n->next;
      unread_ = n == lastNode ? nullptr : n->next;
      takenAfter_ = piece_.last() ? firstNode(piece_.trace())->prev : nullptr;
      takenFrom_ = from;
      takenTo_ = n;
      taken_ = true;
      return ST_OK;
    }
    for (RingNode *n = from;; n = n->next) {
      rec(n)->flags &= ~TRACE_POINT_PIECE_START;
      const int status = piece_.append(*rec(n));
      if (status != ST_OK) return status;
      if (n == to || n == lastNode) return ST_OK;
    }
  }

  // The first and the last record of the piece.
  const TracePoint *pieceFirst() const {
    return taken_ && !takenAfter_ ? rec(takenFrom_) : rec(firstNode(piece_.trace()));
  }
  const TracePoint *pieceLast() const { return taken_ && !appendedAfter_ ? rec(takenTo_) : piece_.last(); }

  // Moves the last point of the piece onto p, flagged as a piece end. A taken node is left in
  // T and copied instead, so that T stays as it was until the split is committed.
  int moveLastOnto(const Point3 &p) {
    if (taken_ && !appendedAfter_) {
      TracePoint moved = withPoint(*rec(takenTo_), p);
      moved.flags = (moved.flags | TRACE_POINT_PIECE_START) & ~TRACE_POINT_ARC;
      if (takenTo_ == takenFrom_)
        taken_ = false;
      else
        takenTo_ = takenTo_->prev;
      return append(moved);
    }
    TracePoint *r = piece_.last();
    *r = withPoint(*r, p);
    r->flags = (r->flags | TRACE_POINT_PIECE_START) & ~TRACE_POINT_ARC;
    return ST_OK;
  }

  // Hands the piece to the list, with its taken nodes to the plan.
  int finishPiece() {
    if (taken_) plan_->moves.push_back({t_, piece_.trace(), takenAfter_, takenFrom_, takenTo_});
    const TracePoint *head = pieceFirst(), *tail = pieceLast();
    const int status = piece_.finish(out_, &lastAdded_);
    if (status != ST_OK) return status;
    if (!firstAdded_) firstAdded_ = lastAdded_, firstHead_ = head;
    lastTail_ = tail;
    ++added_;
    return ST_OK;
  }

  int appendAtPlace(const TracePlace &place) {
    TracePoint r = withPoint(*rec(place.node), place.point);
    r.flags = (r.flags | TRACE_POINT_PIECE_START) & ~TRACE_POINT_ARC;
    return append(r);
  }

  int appendArcPoint(const TracePoint &source, const TraceSegment &seg, double t) {
    Point3 p{};
    const int status = arcPointAt(seg, t, &p);
    if (status != ST_OK) return status;
    TracePoint r = withPoint(source, p);
    r.flags = (r.flags & ~TRACE_POINT_PIECE_START) | TRACE_POINT_ARC;
    return append(r);
  }

  // Ends the piece at the place: a new end point, or the last point moved onto the place.
  int endPieceAt(const PlaceOn &p, double pending) {
    const TracePoint *r = pieceLast();
    int status;
    if (farXY(*r, p.place.point) && p.place.param > kZero) {
      const TracePoint from = *r;
      if (p.curved() && (status = appendArcPoint(from, p.seg, pending)) != ST_OK) return status;
      TracePoint end = withPoint(from, p.place.point);
      end.flags = (end.flags | TRACE_POINT_PIECE_START) & ~TRACE_POINT_ARC;
      if ((status = append(end)) != ST_OK) return status;
    } else if ((status = moveLastOnto(p.place.point)) != ST_OK) {
      return status;
    }
    return finishPiece();
  }

  Trace *t_;
  TraceList *out_;
  TakePlan *plan_;
  PieceBuilder piece_;
  TraceListNode *firstAdded_ = nullptr;
  TraceListNode *lastAdded_ = nullptr;
  const TracePoint *firstHead_ = nullptr;  // first record of the first piece
  const TracePoint *lastTail_ = nullptr;   // last record of the last piece
  int added_ = 0;
  // With a plan: whether the places keep to T's order; the first node no piece has passed
  // (null past the last); the run the piece takes, after which of its nodes.
  bool plain_ = true;
  RingNode *unread_ = nullptr;
  bool taken_ = false, appendedAfter_ = false;
  RingNode *takenAfter_ = nullptr, *takenFrom_ = nullptr, *takenTo_ = nullptr;
};

// A copy of every point of T as one piece, 0x40 cleared in the copies and in T; with a plan,
// the piece takes T's nodes over.
int wholeTraceAsPiece(Trace *t, TraceList *out, TakePlan *plan) {
  PieceBuilder piece;
  int status = piece.start();
  if (status != ST_OK) return status;
  if (plan) {
    if (t->used) plan->moves.push_back({t, piece.trace(), nullptr, firstNode(t), firstNode(t)->prev});
  } else if (t->used) {
    RingNode *first = firstNode(t);
    RingNode *n = first;
    do {
      rec(n)->flags &= ~TRACE_POINT_PIECE_START;
      if ((status = piece.append(*rec(n))) != ST_OK) return status;
      n = n->next;
    } while (n != first);
  }
  return piece.finish(out, nullptr);
}

// Working arrays of splitAtPlaces, kept over the traces of a list.
struct SplitScratch {
  SplitScratch() = default;
  ~SplitScratch() { arrayFree(sorted); }
  SplitScratch(const SplitScratch &) = delete;
  SplitScratch &operator=(const SplitScratch &) = delete;
  ElemArray *sorted = nullptr;   // many places
  MallocVec<TracePlace> few;     // fewer than 8
  MallocVec<PlaceOn> at;
  MallocVec<const RingNode *> nodes;
};

int runSplitter(Trace *t, TraceList *out, TakePlan *plan, const TracePlace *sorted, size_t count,
                MallocVec<PlaceOn> &at);

// The places of T among `records` (first, then second of each), cut into pieces; with a plan,
// the pieces take T's nodes over where the places allow it. `trusted`: every place names a node
// of T (as the list searches make them).
int splitAtPlaces(const MallocVec<TracePlace> &places, Trace *t, TraceList *out, SplitScratch &scratch,
                  TakePlan *plan = nullptr, bool trusted = false) {
  if (places.empty()) return wholeTraceAsPiece(t, out, plan);
  // Every node named must be one of T's: a few places are looked for along T, many in a
  // sorted copy of its node addresses.
  if (!trusted && places.size() <= 4) {
    for (const TracePlace &p : places) {
      bool found = false;
      if (p.node) {
        RingNode *first = firstNode(t), *n = first;
        do {
          found = n == p.node;
          n = n->next;
        } while (!found && n != first);
      }
      if (!found) return STATUS_ERR(ST_BAD_ARGS);
    }
  } else if (!trusted) {
    MallocVec<const RingNode *> &nodes = scratch.nodes;
    nodes.clear();
    RingNode *first = firstNode(t), *n = first;
    do {
      nodes.push_back(n);
      n = n->next;
    } while (n != first);
    std::sort(nodes.begin(), nodes.end(), std::less<const RingNode *>());
    for (const TracePlace &p : places)
      if (!p.node || !std::binary_search(nodes.begin(), nodes.end(), p.node, std::less<const RingNode *>()))
        return STATUS_ERR(ST_BAD_ARGS);
  }
  if (places.size() > size_t(INT32_MAX / 2)) return STATUS_ERR(ST_NO_MEMORY);

  if (places.size() < 8) {
    // Sorted by insertion, as arraySortElem sorts so few.
    MallocVec<TracePlace> &few = scratch.few;
    few.assign(places.begin(), places.end());
    for (size_t k = 1; k < few.size(); ++k)
      for (size_t j = k; j > 0 && traceComparePlaces(&few[j - 1], &few[j]) > 0; --j) std::swap(few[j - 1], few[j]);
    return runSplitter(t, out, plan, few.data(), few.size(), scratch.at);
  }
  int status = ST_OK;
  if (scratch.sorted) {
    if (scratch.sorted->count > 0) arrayTruncateElem(scratch.sorted, 0);
    if ((status = arrayReserveElem(scratch.sorted, int(places.size()))) != ST_OK) return status;
  } else if ((status = arrayCreateElem(int(sizeof(TracePlace)), int(places.size()), 10, &scratch.sorted)) != ST_OK)
    return status;
  for (const TracePlace &p : places)
    if ((status = arrayAppendElem(&p, scratch.sorted)) != ST_OK) return status;
  arraySortElem(scratch.sorted, traceComparePlaces);
  return runSplitter(t, out, plan, static_cast<const TracePlace *>(scratch.sorted->data),
                     size_t(scratch.sorted->count), scratch.at);
}

// Cuts T at the sorted places; with a plan, into pieces that take T's nodes over, unless the
// places have two pieces copy one node: then into copies.
int runSplitter(Trace *t, TraceList *out, TakePlan *plan, const TracePlace *sorted, size_t count,
                MallocVec<PlaceOn> &at) {
  if (!plan) return Splitter(t, out).run(sorted, count, at);
  const size_t moves = plan->moves.size(), joins = plan->joins.size();
  TraceList made = nullptr;
  Splitter splitter(t, &made, plan);
  const int status = splitter.run(sorted, count, at);
  if (status == ST_OK && splitter.plain()) {
    if (made) bslistAppendList(made, out);
    return ST_OK;
  }
  traceFreeList(&made);
  plan->moves.resize(moves);
  plan->joins.resize(joins);
  return status == ST_OK ? Splitter(t, out).run(sorted, count, at) : status;
}

void placesNaming(const ElemArray *array, const Trace *t, MallocVec<TracePlace> *places) {
  places->clear();
  if (!array || array->elemSize != int(sizeof(TraceIntersection))) return;
  const auto *records = static_cast<const TraceIntersection *>(array->data);
  for (int k = 0; k < array->count; ++k) {
    if (records[k].first.trace == t) places->push_back(records[k].first);
    if (records[k].second.trace == t) places->push_back(records[k].second);
  }
}

// The nodes of a list in order, into `nodes` (emptied first).
void nodesOf(TraceList list, MallocVec<TraceListNode *> *nodes) {
  nodes->clear();
  if (!list) return;
  auto *first = static_cast<TraceListNode *>(list);
  TraceListNode *n = first;
  do {
    nodes->push_back(n);
    n = n->next;
  } while (n != first);
}

// The traces of a list, each numbered once (a trace on several nodes has one number), found by
// address in an open-addressed table.
class TraceNumbers {
 public:
  // The table lives in the two vectors given.
  TraceNumbers(const MallocVec<TraceListNode *> &nodes, MallocVec<const Trace *> &keys, MallocVec<size_t> &numbers)
      : keys_(keys), numbers_(numbers) {
    size_t cap = 16;
    while (cap < 2 * nodes.size()) cap *= 2;
    shift_ = 64;
    for (size_t c = cap; c > 1; c /= 2) --shift_;
    keys_.assign(cap, nullptr);
    numbers_.assign(cap, 0);
    for (const TraceListNode *node : nodes) {
      if (!node->trace) continue;
      size_t at = slot(node->trace);
      if (keys_[at] == node->trace) continue;
      keys_[at] = node->trace;
      numbers_[at] = count_++;
    }
  }
  size_t count() const { return count_; }
  // The number of a trace, or count() when it is none of the list's.
  size_t of(const Trace *trace) const {
    if (!trace) return count_;
    const size_t at = slot(trace);
    return keys_[at] == trace ? numbers_[at] : count_;
  }

 private:
  // The slot of the trace, or the empty one where it would go.
  size_t slot(const Trace *trace) const {
    const size_t mask = keys_.size() - 1;
    // Multiplicative hashing: the top bits of the address times 2^64 / golden ratio.
    size_t at = size_t((uint64_t(reinterpret_cast<uintptr_t>(trace)) * 0x9E3779B97F4A7C15ull) >> shift_) & mask;
    while (keys_[at] && keys_[at] != trace) at = (at + 1) & mask;
    return at;
  }

  MallocVec<const Trace *> &keys_;
  MallocVec<size_t> &numbers_;
  size_t count_ = 0;
  int shift_ = 60;
};

TracePlace normalisedPlace(const Point3 &point, Trace *trace, const TraceSegment &seg, RingNode *cursor, double param) {
  if (std::fabs(param - 1.0) > kZero) return TracePlace{trace, seg.startNode, point, param, seg.index};
  // The end of a segment is the start of the next one.
  TraceSegment next = seg;
  RingNode *at = cursor;
  if (traceNextSegment(trace, &at, &next)) return TracePlace{trace, next.startNode, point, 0.0, next.index};
  return TracePlace{trace, seg.endNode, point, 0.0, seg.index + 1};
}

// The record traceAddIntersectionRecord appends.
TraceIntersection intersectionRecord(const Point3 &point, Trace *traceA, const TraceSegment &segmentA,
                                     RingNode *cursorA, double paramA, Trace *traceB, const TraceSegment &segmentB,
                                     RingNode *cursorB, double paramB) {
  TraceIntersection r{};
  r.kind = 1;
  r.first = normalisedPlace(point, traceA, segmentA, cursorA, paramA);
  r.second = normalisedPlace(point, traceB, segmentB, cursorB, paramB);
  return r;
}

// Working vectors of splitNodes.
struct SplitNodesScratch {
  MallocVec<const Trace *> keys;
  MallocVec<size_t> numbers;
  MallocVec<uint32_t> start, named, at;
  MallocVec<const TracePlace *> filed;
  MallocVec<TracePlace> places;
  SplitScratch split;

  size_t bytes() const {
    return keys.capacity() * sizeof(keys[0]) + numbers.capacity() * sizeof(numbers[0]) +
           (start.capacity() + named.capacity() + at.capacity()) * sizeof(uint32_t) +
           filed.capacity() * sizeof(filed[0]) + places.capacity() * sizeof(places[0]) +
           split.few.capacity() * sizeof(TracePlace) + split.at.capacity() * sizeof(PlaceOn) +
           split.nodes.capacity() * sizeof(RingNode *) +
           (split.sorted ? size_t(split.sorted->capacity) * size_t(split.sorted->elemSize) : 0);
  }
  // Gives the memory back.
  void release() {
    auto empty = [](auto &v) { std::remove_reference_t<decltype(v)>().swap(v); };
    empty(keys), empty(numbers), empty(start), empty(named), empty(at), empty(filed), empty(places);
    empty(split.few), empty(split.at), empty(split.nodes);
    arrayFree(split.sorted);
    split.sorted = nullptr;
  }
};

// Splits the traces of the given nodes at the places of the array into one new list. The places
// of each trace are taken in the order the records name them (first, then second of each); the
// records are those intersectNodes made for the nodes.
// With a plan, the pieces take the traces' nodes over where each trace is on one node only.
int splitNodes(const MallocVec<TraceListNode *> &nodes, const MallocVec<TraceIntersection> &crossings,
               TraceList *pieces, SplitNodesScratch &scratch, TakePlan *plan) {
  // The places of each trace in one run, in record order: counted, then filed.
  const TraceIntersection *records = crossings.data();
  const size_t count = crossings.size();
  const TraceNumbers numbers(nodes, scratch.keys, scratch.numbers);
  const size_t traces = numbers.count();
  if (plan && size_t(std::count_if(nodes.begin(), nodes.end(), [](const TraceListNode *n) { return n->trace; })) !=
                  traces)
    plan = nullptr;
  MallocVec<uint32_t> &start = scratch.start, &named = scratch.named;  // named: trace number of each place
  start.assign(traces + 2, 0);
  named.resize(2 * count);
  for (size_t k = 0; k < count; ++k) {
    named[2 * k] = uint32_t(numbers.of(records[k].first.trace));
    named[2 * k + 1] = uint32_t(numbers.of(records[k].second.trace));
    ++start[named[2 * k] + 1];
    ++start[named[2 * k + 1] + 1];
  }
  for (size_t t = 1; t <= traces + 1; ++t) start[t] += start[t - 1];
  MallocVec<const TracePlace *> &filed = scratch.filed;
  filed.resize(start[traces + 1]);
  {
    MallocVec<uint32_t> &at = scratch.at;
    at.assign(start.begin(), start.end() - 1);
    for (size_t k = 0; k < count; ++k) {
      filed[at[named[2 * k]]++] = &records[k].first;
      filed[at[named[2 * k + 1]]++] = &records[k].second;
    }
  }
  MallocVec<TracePlace> &places = scratch.places;
  for (TraceListNode *node : nodes) {
    if (!node->trace) continue;
    const size_t t = numbers.of(node->trace);
    places.clear();
    for (uint32_t k = start[t]; k < start[t + 1]; ++k) places.push_back(*filed[k]);
    const int status = splitAtPlaces(places, node->trace, pieces, scratch.split, plan, true);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// The segment of a list search that starts at a node, as the trace's iteration gave it.
TraceSegment segmentOf(const Trace *trace, RingNode *start, int32_t index) {
  TraceSegment seg{};
  segmentAt(trace, start, &seg);
  seg.index = index;
  return seg;
}

// A pair of crossing candidates: trace i (of `first`) with trace j (of `second`, or a later one
// of `first`), segment a of i with segment b of j; sA, sB are the segments' places among the
// list's segments (not part of the order).
struct ListPair {
  int i, j, a, b;
  uint32_t sA, sB;
  bool operator<(const ListPair &o) const {
    if (i != o.i) return i < o.i;
    if (j != o.j) return j < o.j;
    if (a != o.a) return a < o.a;
    return b < o.b;
  }
};

// A segment of a list search, at least 1e-14 long with a box in XY that the sweep can take: the
// box, and where it starts, which gives the segment again for the few pairs whose boxes meet.
struct ListSegment {
  FlatBox box;
  RingNode *start;
  int32_t trace;   // position of the trace in its list
  int32_t index;   // the segment's index in its trace
  bool inSecond;   // from the second list
};

// The segments of the traces of a list search that the sweep takes, in list and trace order,
// with the box of the traces whose boxes are set and the widths of their counted segments summed
// in that order.
class ListSegments {
 public:
  // The segments go to `storage`, emptied first.
  explicit ListSegments(MallocVec<ListSegment> &storage) : segments_(storage) {
    segments_.clear();
    bsInitBox(&all_);
  }

  void add(const MallocVec<TraceListNode *> &nodes, bool inSecond) {
    for (size_t t = 0; t < nodes.size(); ++t) {
      Trace *trace = nodes[t]->trace;
      if (!trace) continue;
      const size_t from = segments_.size();
      TraceSums state{widthX_, widthY_, BBox{}};
      bsInitBox(&state.box);
      if (!addLines(trace, int32_t(t), inSecond, &state)) {
        segments_.resize(from);
        state = {widthX_, widthY_, BBox{}};
        bsInitBox(&state.box);
        RingNode *cursor = nullptr;
        TraceSegment seg{};
        while (traceNextSegment(trace, &cursor, &seg)) {
          bool usable = false;
          const BBox b = entryBox(seg, &usable);
          push(b, usable, seg.startNode, int32_t(t), seg.index, inSecond, &state);
        }
      }
      const BBox &box = state.box;
      if (!boxSet(box) || !ordered(box.minX, box.maxX)) {
        segments_.resize(from);
        continue;
      }
      all_ = {lower(box.minX, all_.minX), lower(box.minY, all_.minY), lower(box.minZ, all_.minZ),
              higher(box.maxX, all_.maxX), higher(box.maxY, all_.maxY), higher(box.maxZ, all_.maxZ)};
      widthX_ = state.widthX, widthY_ = state.widthY;
    }
  }

  const MallocVec<ListSegment> &segments() const { return segments_; }
  const BBox &all() const { return all_; }
  // Sweep along the axis on which the boxes overlap less (either finds the same pairs).
  bool alongX() const {
    const double spanX = all_.maxX - all_.minX, spanY = all_.maxY - all_.minY;
    return !(spanY > 0.0) || (spanX > 0.0 && widthX_ * spanY <= widthY_ * spanX);
  }

 private:
  // The sums and the box of a trace being added.
  struct TraceSums {
    double widthX, widthY;
    BBox box;
  };

  // The segments of a trace of lines only, read straight from its records (box and length as
  // entryBox gives them); false (with some added) when the trace has an arc point after its
  // first or a single point.
  bool addLines(const Trace *trace, int32_t t, bool inSecond, TraceSums *state) {
    RingNode *first = firstNode(trace);
    if (!first || first->next == first) return false;
    RingNode *last = first->prev;
    int32_t index = 0;
    bool finiteA = finitePoint(*rec(first));
    for (RingNode *n = first; n != last; n = n->next, ++index) {
      const TracePoint *a = rec(n), *b = rec(n->next);
      if (b->flags & TRACE_POINT_ARC) return false;
      const bool finiteB = finitePoint(*b);
      const double dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
      const bool usable = std::sqrt(dx * dx + dy * dy + dz * dz) >= kZero;
      if (finiteA && finiteB) {
        // No NaN and no bound of an empty box: the box is set and ordered, the margin keeps it so.
        if (usable) {
          const double minX = a->x < b->x ? a->x : b->x, minY = a->y < b->y ? a->y : b->y;
          const double minZ = a->z < b->z ? a->z : b->z, maxX = a->x > b->x ? a->x : b->x;
          const double maxY = a->y > b->y ? a->y : b->y, maxZ = a->z > b->z ? a->z : b->z;
          BBox &into = state->box;
          into = {into.minX < minX ? into.minX : minX, into.minY < minY ? into.minY : minY,
                  into.minZ < minZ ? into.minZ : minZ, into.maxX > maxX ? into.maxX : maxX,
                  into.maxY > maxY ? into.maxY : maxY, into.maxZ > maxZ ? into.maxZ : maxZ};
          state->widthX += maxX - minX, state->widthY += maxY - minY;
          segments_.push_back({{minX, minY, maxX, maxY}, n, t, index, inSecond});
        }
      } else {
        const BBox box{lower(a->x, b->x), lower(a->y, b->y), lower(a->z, b->z),
                       higher(a->x, b->x), higher(a->y, b->y), higher(a->z, b->z)};
        push(box, usable, n, t, index, inSecond, state);
      }
      finiteA = finiteB;
    }
    return true;
  }

  void push(const BBox &b, bool usable, RingNode *start, int32_t t, int32_t index, bool inSecond, TraceSums *state) {
    if (!usable) return;
    if (boxSet(b)) {
      unite(b, &state->box);
      state->widthX += b.maxX - b.minX, state->widthY += b.maxY - b.minY;
    }
    if (ordered(b.minX, b.maxX) && ordered(b.minY, b.maxY) && ordered(b.minX - kWindow, b.maxX + kWindow) &&
        ordered(b.minY - kWindow, b.maxY + kWindow))
      segments_.push_back({{b.minX, b.minY, b.maxX, b.maxY}, start, t, index, inSecond});
  }

  MallocVec<ListSegment> &segments_;
  BBox all_;
  double widthX_ = 0.0, widthY_ = 0.0;
};

// A list segment in the order of a sweep: its interval along the axis, widened by the margin.
struct SweptSegment {
  double lo, hi;
  FlatBox box;
  int32_t trace, index;
  uint32_t seg;  // position among the list's segments
  bool inSecond;
};

// The working vectors of the list splits, kept by each thread between calls so that a split
// of many pieces does not take fresh memory every time; after the split, a vector that grew
// past kKeepBytes is given back, and all of them are when together they hold more than
// kKeepTotal.
struct ListScratch {
  static constexpr size_t kKeepBytes = size_t(4) << 20;
  static constexpr size_t kKeepTotal = size_t(16) << 20;
  MallocVec<ListSegment> segments;
  MallocVec<SweepKey> keys, sortedKeys;
  MallocVec<uint32_t> buckets;
  MallocVec<SweptSegment> swept;
  MallocVec<ListPair> pairs;
  MallocVec<TraceIntersection> records;
  MallocVec<TraceListNode *> nodes[2], cutting;  // of the one or two lists split, of the cutting list
  SplitNodesScratch split;
  TakePlan plan;
  bool busy = false;

  void trim() {
    size_t total = 0;
    auto keep = [&total](auto &v) {
      const size_t bytes = v.capacity() * sizeof(v[0]);
      if (bytes > kKeepBytes)
        std::remove_reference_t<decltype(v)>().swap(v);
      else
        total += bytes;
    };
    auto vectors = [this](auto &&each) {
      each(segments), each(keys), each(sortedKeys), each(buckets), each(swept), each(pairs), each(records);
      each(nodes[0]), each(nodes[1]), each(cutting), each(plan.moves), each(plan.joins);
    };
    vectors(keep);
    if (split.bytes() > kKeepBytes)
      split.release();
    else
      total += split.bytes();
    if (total > kKeepTotal) {
      vectors([](auto &v) { std::remove_reference_t<decltype(v)>().swap(v); });
      split.release();
    }
  }
};

thread_local ListScratch t_listScratch;

// The thread's scratch while a split holds it; a fresh one for a split started inside another.
class HeldScratch {
 public:
  HeldScratch() : held_(t_listScratch.busy ? &own_ : &t_listScratch) { held_->busy = true; }
  ~HeldScratch() {
    held_->busy = false;
    held_->trim();
  }
  HeldScratch(const HeldScratch &) = delete;
  HeldScratch &operator=(const HeldScratch &) = delete;
  ListScratch &operator*() const { return *held_; }

 private:
  ListScratch own_;
  ListScratch *held_;
};

// Crossings of every trace of `first` with every trace of `second` (first's traces first in
// each pair); without `second`, of every trace with every later trace of one list. The records
// come in the order of the plain double loop over the traces, each pair's in the order of A's
// segments, then B's, as traceIntersect gives them. One sweep over the segments of all traces
// finds the candidates, so that a list of many short pieces costs no set-up per pair of pieces.
int intersectNodes(const MallocVec<TraceListNode *> &first, const MallocVec<TraceListNode *> *second,
                   MallocVec<TraceIntersection> *records, ListScratch &scratch) {
  ListSegments list(scratch.segments);
  list.add(first, false);
  if (second) list.add(*second, true);
  if (!bsIsBoxSet(&list.all())) return ST_OK;
  const bool alongX = list.alongX();
  const MallocVec<ListSegment> &segs = list.segments();

  // Intervals along the axis, widened by the margin, in order of their low ends.
  MallocVec<SweepKey> &keys = scratch.keys;
  keys.resize(segs.size());
  for (size_t k = 0; k < segs.size(); ++k) {
    const FlatBox &b = segs[k].box;
    keys[k] = {(alongX ? b.minX : b.minY) - kWindow, uint32_t(k)};
  }
  sortByLow(&keys, &scratch.sortedKeys, &scratch.buckets);
  // The segments in that order, each with what its pairs need, so that the scan reads them in
  // turn.
  MallocVec<SweptSegment> &swept = scratch.swept;
  swept.resize(keys.size());
  for (size_t r = 0; r < keys.size(); ++r) {
    const ListSegment &s = segs[keys[r].item];
    swept[r] = {keys[r].lo, (alongX ? s.box.maxX : s.box.maxY) + kWindow, s.box, s.trace, s.index, keys[r].item,
                s.inSecond};
  }

  // Each segment meets the later ones whose intervals start before its own ends: the pairs of
  // a sweep that keeps the intervals still open.
  MallocVec<ListPair> &pairs = scratch.pairs;
  pairs.clear();
  for (size_t r = 0; r < swept.size(); ++r) {
    const SweptSegment &cur = swept[r];
    for (size_t q = r + 1; q < swept.size() && !(cur.hi < swept[q].lo); ++q) {
      const SweptSegment &other = swept[q];
      const bool apart = second ? other.inSecond != cur.inSecond : other.trace != cur.trace;
      // A is the segment of the first list's trace, or of the earlier trace of one list.
      const bool curFirst = second ? !cur.inSecond : cur.trace < other.trace;
      const SweptSegment &a = curFirst ? cur : other, &b = curFirst ? other : cur;
      // boxesMeet without branches: few pairs pass, and which ones is hard to foretell.
      const bool meet = (b.box.maxX + kWindow >= a.box.minX) & (b.box.minX - kWindow <= a.box.maxX) &
                        (b.box.maxY + kWindow >= a.box.minY) & (b.box.minY - kWindow <= a.box.maxY);
      if (apart & meet) pairs.push_back({a.trace, b.trace, a.index, b.index, a.seg, b.seg});
    }
  }
  std::sort(pairs.begin(), pairs.end());

  // Most pairs that meet cross once, few twice.
  records->reserve(records->size() + pairs.size());
  auto record = [records](Trace *traceA, Trace *traceB) {
    return [records, traceA, traceB](const TraceSegment &sa, const TraceSegment &sb, const Point3 &p, double u,
                                     double v) {
      records->push_back(intersectionRecord(p, traceA, sa, sa.endNode, u, traceB, sb, sb.endNode, v));
      return true;
    };
  };
  for (const ListPair &pair : pairs) {
    Trace *traceA = first[size_t(pair.i)]->trace;
    Trace *traceB = (second ? *second : first)[size_t(pair.j)]->trace;
    auto visit = record(traceA, traceB);
    const TraceSegment sa = segmentOf(traceA, segs[pair.sA].start, pair.a);
    const TraceSegment sb = segmentOf(traceB, segs[pair.sB].start, pair.b);
    visitPair(sa, sb, visit);
  }
  return ST_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Segment level

int traceSegmentGetBBox(const TraceSegment *segment, BBox *box) {
  if (!segment || !box) return ST_OK;
  bsInitBox(box);
  if (segment->kind == TRACE_SEG_LINE) {
    const Point3 a = pos(segment->p0), b = pos(segment->p1);
    return cvBoxOfSegment(&a, &b, box);
  }
  if (!isCurved(segment->kind)) return ST_OK;
  const Point3 a = pos(segment->p0), b = pos(segment->p1), c = pos(segment->p2);
  BBox found;
  bsInitBox(&found);
  const int status = cvArcBox3P(arcFlag(segment->kind), &a, &b, &c, &found);
  if (status == ST_OK) *box = found;
  return status;
}

int traceSegmentIntersect(const TraceSegment *a, const TraceSegment *b, Point3 *point1, double *param1A,
                          double *param1B, Point3 *point2, double *param2A, double *param2B, int *count) {
  if (!point1 || !param1A || !param1B || !point2 || !param2A || !param2B || !count) return STATUS_ERR(ST_BAD_ARGS);
  *count = 0;
  *param1A = *param1B = *param2A = *param2B = -1.0;
  if (!a || !b) return ST_OK;

  Point3 p[2] = {};
  double u[2] = {-1.0, -1.0}, w[2] = {-1.0, -1.0};  // parameters on A and on B
  int n = 0;
  const bool curvedA = isCurved(a->kind), curvedB = isCurved(b->kind);
  if (a->kind == TRACE_SEG_POINT || b->kind == TRACE_SEG_POINT) return ST_OK;
  if (curvedA && curvedB) {
    int outcome = 0;
    if (cvXIntersectCircles3P(pos(a->p0), pos(a->p1), pos(a->p2), pos(b->p0), pos(b->p1), pos(b->p2), &p[0], &u[0],
                              &w[0], &p[1], &u[1], &w[1], &outcome) != ST_OK)
      return ST_OK;
    n = outcome >= 2 ? 2 : outcome;
  } else if (curvedA || curvedB) {
    const TraceSegment &line = curvedA ? *b : *a, &curve = curvedA ? *a : *b;
    double s[2] = {-1.0, -1.0}, c[2] = {-1.0, -1.0};
    int found = 0;
    if (cvXIntersectLineCircle3P(pos(line.p0), pos(line.p1), pos(curve.p0), pos(curve.p1), pos(curve.p2), &p[0],
                                 &s[0], &c[0], &p[1], &s[1], &c[1], &found) != ST_OK)
      return ST_OK;
    n = found;
    for (int k = 0; k < 2; ++k) {
      u[k] = curvedA ? c[k] : s[k];
      w[k] = curvedA ? s[k] : c[k];
    }
  } else if (a->kind == TRACE_SEG_LINE && b->kind == TRACE_SEG_LINE) {
    int kind = -1;
    if (cvXIntersectLines(pos(a->p0), pos(a->p1), pos(b->p0), pos(b->p1), &p[0], &u[0], &w[0], &p[1], &u[1], &w[1],
                          &kind) != ST_OK)
      return ST_OK;
    n = kind == 0 ? 1 : kind == 3 ? 2 : 0;
  } else {
    return ST_OK;
  }
  if (n < 2) u[1] = w[1] = -1.0;
  if (n < 1) u[0] = w[0] = -1.0;

  // Parameters on arcs are measured on the arc through the segment's three points; clockwise
  // full circles from their start in the direction of travel.
  for (int side = 0; side < 2; ++side) {
    const TraceSegment &seg = side == 0 ? *a : *b;
    double *params = side == 0 ? u : w;
    if (!isCurved(seg.kind) || n == 0) continue;
    const Point3 p0 = pos(seg.p0), p1 = pos(seg.p1), p2 = pos(seg.p2);
    Arc arc{};
    if (cvArcFrom3Points2D(&p0, &p1, &p2, &arc) != ST_OK) return ST_OK;
    const bool circle = seg.kind == TRACE_SEG_CIRCLE;
    if (circle && !arc.clockwise) continue;
    const double start = circle ? arc.endAngle - kTwoPi : arc.startAngle;
    for (int k = 0; k < n; ++k) {
      Point3 projected{};
      double t = 0.0;
      if (cvArcProjectPoint(&p[k], &arc.centre, arc.radius, start, arc.endAngle, arc.clockwise, &projected, &t,
                            nullptr) != ST_OK)
        return ST_OK;
      if (circle) {
        if (t <= -kZero)
          t += 1.0;
        else if (t >= kParamHigh)
          t -= 1.0;
      }
      params[k] = t;
    }
  }

  const bool valid[2] = {n >= 1 && onSegment(u[0]) && onSegment(w[0]), n >= 2 && onSegment(u[1]) && onSegment(w[1])};
  const int found = int(valid[0]) + int(valid[1]);
  p[0].z = a->p0->z;
  p[1].z = b->p0->z;
  if (found < 2 && valid[1]) {
    std::swap(p[0], p[1]);
    std::swap(u[0], u[1]);
    std::swap(w[0], w[1]);
  }
  *point1 = p[0];
  *param1A = u[0];
  *param1B = w[0];
  *point2 = p[1];
  *param2A = u[1];
  *param2B = w[1];
  *count = found;
  return ST_OK;
}

int traceAddIntersectionPoint(const Point3 *point1, Trace *trace1, RingNode *node1, double param1, int segmentIndex1,
                              const Point3 *point2, Trace *trace2, RingNode *node2, double param2, int segmentIndex2,
                              ElemArray *array) {
  if (!trace1 || !node1 || !trace2 || !node2) return STATUS_ERR(ST_NULL_REF);
  if (!point1 || !point2 || !array) return STATUS_ERR(ST_BAD_ARGS);
  TraceIntersection r{};
  r.kind = 1;
  r.first = TracePlace{trace1, node1, *point1, param1, segmentIndex1};
  r.second = TracePlace{trace2, node2, *point2, param2, segmentIndex2};
  return arrayAppendElem(&r, array);
}

int traceAddIntersectionRecord(const Point3 *point, Trace *traceA, const TraceSegment *segmentA, RingNode *cursorA,
                               double paramA, Trace *traceB, const TraceSegment *segmentB, RingNode *cursorB,
                               double paramB, ElemArray *array) {
  if (!traceA || !segmentA || !cursorA || !traceB || !segmentB || !cursorB) return STATUS_ERR(ST_NULL_REF);
  if (!point || !array) return STATUS_ERR(ST_BAD_ARGS);
  const TraceIntersection r =
      intersectionRecord(*point, traceA, *segmentA, cursorA, paramA, traceB, *segmentB, cursorB, paramB);
  return arrayAppendElem(&r, array);
}

int traceComparePlaces(const void *a, const void *b) {
  const auto *p = static_cast<const TracePlace *>(a);
  const auto *q = static_cast<const TracePlace *>(b);
  if (p->segmentIndex != q->segmentIndex) return p->segmentIndex < q->segmentIndex ? -1 : 1;
  if (p->param < q->param) return -1;
  if (p->param > q->param) return 1;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Trace level

int traceIntersect(Trace *a, Trace *b, ElemArray *array) {
  if (!a || !b) return ST_OK;
  if (!array) return STATUS_ERR(ST_BAD_ARGS);
  try {
    SegmentTable ta, tb;
    buildTable(a, &ta);
    buildTable(b, &tb);
    if (!tablesMayMeet(ta, tb)) return ST_OK;
    return intersectTables(a, ta, b, tb, array);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

int traceIntersects(double /*tolerance*/, Trace *a, Trace *b, int *flag) {
  if (!flag) return STATUS_ERR(ST_BAD_ARGS);
  *flag = 0;
  if (!a || !b) return ST_OK;
  try {
    SegmentTable ta, tb;
    buildTable(a, &ta);
    buildTable(b, &tb);
    if (!tablesMayMeet(ta, tb)) return ST_OK;
    forAnyCrossing(ta, tb, [flag](const TraceSegment &, const TraceSegment &, const Point3 &, double, double) {
      *flag = 1;
      return false;
    });
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

namespace {

inline bool arcPoint(const RingNode *node) { return (rec(node)->flags & TRACE_POINT_ARC) != 0; }

// Calls f(start, box, usable) for the segments of a trace in the order traceNextSegment gives
// them, `start` the node each begins at; the box and usable as entryBox gives them, the box
// only where usable. Lines are read from the records (a usable line has no NaN coordinate, so
// the box needs no NaN test); the other kinds go through entryBox.
template <typename F>
void forEachSegmentBox(const Trace *trace, F f) {
  RingNode *first = firstNode(trace);
  if (!first) return;
  RingNode *const last = first->prev;
  RingNode *start = first;
  do {
    RingNode *n = start->next, *end = n;
    bool usable = false;
    BBox box;
    if (n != start && !arcPoint(n)) {
      const TracePoint *a = rec(start), *b = rec(n);
      const double dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
      usable = std::sqrt(dx * dx + dy * dy + dz * dz) >= kZero;
      box = {a->x < b->x ? a->x : b->x, a->y < b->y ? a->y : b->y, a->z < b->z ? a->z : b->z,
             a->x > b->x ? a->x : b->x, a->y > b->y ? a->y : b->y, a->z > b->z ? a->z : b->z};
    } else {
      TraceSegment seg{};
      seg.p0 = rec(start);
      if (n == start) {
        seg.kind = TRACE_SEG_POINT;
        seg.p1 = seg.p0;
      } else {
        if (n == last) return;  // a dangling arc at the end is no segment
        RingNode *m = n->next;
        seg.p1 = rec(n);
        seg.p2 = rec(m);
        if (!arcPoint(m)) {
          seg.kind = TRACE_SEG_ARC;
          end = m;
        } else {
          if (m == last) return;
          end = m->next;
          seg.kind = TRACE_SEG_CIRCLE;
          seg.p3 = rec(end);
        }
      }
      seg.startNode = start;
      seg.endNode = end;
      box = entryBox(seg, &usable);
    }
    f(start, box, usable);
    start = end;
  } while (start != last);
}

// The box of the usable segments of a trace, as buildTable gives it.
BBox usableBox(const Trace *trace) {
  BBox all;
  bsInitBox(&all);
  forEachSegmentBox(trace, [&all](RingNode *, const BBox &box, bool usable) {
    if (usable && boxSet(box)) unite(box, &all);
  });
  return all;
}

}  // namespace

int traceIntersectsEach(Trace *b, int count, Trace *const *traces, int *flags) {
  if (count <= 0) return ST_OK;
  if (!traces || !flags) return STATUS_ERR(ST_BAD_ARGS);
  for (int k = 0; k < count; ++k) flags[k] = 0;
  if (!b) return ST_OK;
  try {
    // B's segments (usable, with boxes that stay ordered when widened by the margin): their
    // boxes widened, and the nodes they start at, which give the segments again for the few
    // pairs that meet.
    MallocVec<FlatBox> filed;
    MallocVec<RingNode *> filedStart;
    GridExtent extent;
    forEachSegmentBox(b, [&](RingNode *start, const BBox &box, bool usable) {
      if (!usable) return;
      const FlatBox f{box.minX - kWindow, box.minY - kWindow, box.maxX + kWindow, box.maxY + kWindow};
      if (!ordered(f.minX, f.maxX) || !ordered(f.minY, f.maxY)) return;
      filed.push_back(f);
      filedStart.push_back(start);
      extent.add(f);
    });
    if (filed.empty()) return ST_OK;

    // The segments of the traces (usable, with ordered boxes): the box in XY, the node the
    // segment starts at and the trace.
    struct Probe {
      FlatBox box;
      RingNode *start;
      int trace;
    };
    MallocVec<Probe> probes;
    // Per trace: 0 open, 1 known to cross, 2 settled without a crossing (no probes, or the
    // box of its usable segments misses B's).
    MallocVec<unsigned char> state(size_t(count), 2);
    // Runs of consecutive probes of one trace and the box that holds them: a run whose box
    // meets no filed box holds no probe that does.
    struct Run {
      FlatBox box;
      uint32_t begin, end;  // probes [begin, end)
    };
    constexpr size_t kRun = 8;
    MallocVec<Run> runs;
    int open = 0;  // traces that take part and are not settled yet
    for (int k = 0; k < count; ++k) {
      if (!traces[k]) continue;
      const size_t begin = probes.size();
      forEachSegmentBox(traces[k], [&](RingNode *start, const BBox &box, bool usable) {
        if (!usable || !ordered(box.minX, box.maxX) || !ordered(box.minY, box.maxY)) return;
        const FlatBox f{box.minX, box.minY, box.maxX, box.maxY};
        probes.push_back({f, start, k});
      });
      if (probes.size() > begin) {
        state[size_t(k)] = 0;
        ++open;
      }
      for (size_t r = begin; r < probes.size(); r += kRun) {
        Run run{probes[r].box, uint32_t(r), uint32_t(std::min(r + kRun, probes.size()))};
        double sumW = run.box.maxX - run.box.minX, sumH = run.box.maxY - run.box.minY;
        for (size_t i = r + 1; i < run.end; ++i) {
          const FlatBox &f = probes[i].box;
          run.box = {std::min(run.box.minX, f.minX), std::min(run.box.minY, f.minY), std::max(run.box.maxX, f.maxX),
                     std::max(run.box.maxY, f.maxY)};
          sumW += f.maxX - f.minX, sumH += f.maxY - f.minY;
        }
        runs.push_back(run);
        extent.add(run.box, sumW, sumH, run.end - run.begin);
      }
    }
    if (open == 0) return ST_OK;

    // A trace takes part only where the box of its usable segments meets B's; that is asked
    // once a pair of it crosses.
    BBox boxB;
    bool haveBoxB = false;
    auto takesPart = [&](int k) {
      if (!haveBoxB) boxB = usableBox(b), haveBoxB = true;
      const BBox all = usableBox(traces[k]);
      return bsIsBoxSet(&all) && bsIsBoxSet(&boxB) && boxesMeet(all, boxB);
    };
    // Probe i against filed segment j, whose boxes meet: the segments in full.
    auto cross = [&](size_t i, size_t j) {
      const Probe &p = probes[i];
      if (state[size_t(p.trace)] != 0) return;
      int found = 0;
      auto hit = [&found](const TraceSegment &, const TraceSegment &, const Point3 &, double, double) {
        found = 1;
        return false;
      };
      TraceSegment segA{}, segB{};
      segmentAt(traces[p.trace], p.start, &segA);
      segmentAt(b, filedStart[j], &segB);
      visitPair(segA, segB, hit);
      if (!found) return;
      const bool crosses = takesPart(p.trace);
      state[size_t(p.trace)] = crosses ? 1 : 2;
      flags[p.trace] = crosses ? 1 : 0;
      --open;
    };
    auto meet = [](const FlatBox &a, const FlatBox &f) {
      return f.maxX >= a.minX && f.minX <= a.maxX && f.maxY >= a.minY && f.minY <= a.maxY;
    };

    CellGrid grid;
    if (grid.build(filed, extent)) {
      // Each run meets the segments filed in its cells, and each of its probes those whose
      // boxes meet its own, each pair in one cell only (the cell lies in the run's). Runs
      // crowding into the cells of many segments use up the budget of box tests; the sweep
      // then settles the traces still open.
      size_t budget = 32 * extent.count + 4096;
      for (size_t r = 0; r < runs.size() && open > 0 && budget > 0; ++r) {
        const Run &run = runs[r];
        const int trace = probes[run.begin].trace;
        if (state[size_t(trace)] != 0) continue;
        grid.forEachCell(run.box, [&](size_t c) {
          const size_t tests = size_t(grid.end(c) - grid.begin(c));
          if (tests > budget) {
            budget = 0;
            return false;
          }
          budget -= tests;
          for (const uint32_t *it = grid.begin(c); it != grid.end(c); ++it) {
            const FlatBox &f = filed[*it];
            if (!meet(run.box, f)) continue;
            for (size_t i = run.begin; i < run.end; ++i) {
              const FlatBox &a = probes[i].box;
              if (!meet(a, f)) continue;
              if (grid.cellAt(std::max(a.minX, f.minX), std::max(a.minY, f.minY)) != c) continue;
              cross(i, *it);
              if (state[size_t(trace)] != 0) return false;
            }
          }
          return true;
        });
      }
      if (budget > 0 || open == 0) return ST_OK;
    }

    // Else one sweep of all the probes against B's segments, along the axis on which the boxes
    // overlap less; every pair whose boxes meet is tried until its trace is settled.
    const double spanX = extent.hiX - extent.loX, spanY = extent.hiY - extent.loY;
    const bool alongX = !(spanY > 0.0) || (spanX > 0.0 && extent.sumW * spanY <= extent.sumH * spanX);
    MallocVec<Interval> ia, ib;
    ia.reserve(probes.size());
    ib.reserve(filed.size());
    for (int i = 0; i < int(probes.size()); ++i) {
      const FlatBox &f = probes[size_t(i)].box;
      ia.push_back(alongX ? Interval{f.minX, f.maxX, i} : Interval{f.minY, f.maxY, i});
    }
    for (int j = 0; j < int(filed.size()); ++j) {
      const FlatBox &f = filed[size_t(j)];
      ib.push_back(alongX ? Interval{f.minX, f.maxX, j} : Interval{f.minY, f.maxY, j});
    }
    auto byLow = [](const Interval &p, const Interval &q) { return p.lo < q.lo; };
    std::sort(ia.begin(), ia.end(), byLow);
    std::sort(ib.begin(), ib.end(), byLow);

    auto tryPair = [&](int i, int j) {
      if (meet(probes[size_t(i)].box, filed[size_t(j)])) cross(size_t(i), size_t(j));
    };
    auto settled = [&](int i) { return state[size_t(probes[size_t(i)].trace)] != 0; };
    MallocVec<int> activeA, activeB;  // positions in ia, ib
    size_t i = 0, j = 0;
    while (open > 0 && (i < ia.size() || j < ib.size())) {
      if (j >= ib.size() || (i < ia.size() && ia[i].lo <= ib[j].lo)) {
        const Interval &cur = ia[i];
        if (!settled(cur.index)) {
          size_t kept = 0;
          for (int k : activeB) {
            if (ib[size_t(k)].hi < cur.lo) continue;
            activeB[kept++] = k;
            tryPair(cur.index, ib[size_t(k)].index);
          }
          activeB.resize(kept);
          activeA.push_back(int(i));
        }
        ++i;
      } else {
        const Interval &cur = ib[j];
        size_t kept = 0;
        for (int k : activeA) {
          const int probe = ia[size_t(k)].index;
          if (ia[size_t(k)].hi < cur.lo || settled(probe)) continue;
          activeA[kept++] = k;
          tryPair(probe, cur.index);
        }
        activeA.resize(kept);
        activeB.push_back(int(j++));
      }
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

int traceIntersectsList(Trace *trace, TraceList list) {
  if (!trace || !list) return 0;
  auto *first = static_cast<TraceListNode *>(list);
  TraceListNode *node = first;
  do {
    int flag = 0;
    if (node->trace && node->trace != trace && traceIntersects(kZero, trace, node->trace, &flag) == ST_OK && flag)
      return 1;
    node = node->next;
  } while (node != first);
  return 0;
}

int traceIntersectsAwayFromEnds(double t, Trace *a, Trace *b, int *flag) {
  if (!flag) return STATUS_ERR(ST_BAD_ARGS);
  *flag = 0;
  if (!a || !b || !a->used || !b->used) return ST_OK;
  TraceSegment firstA{}, lastA{}, firstB{}, lastB{};
  int status;
  if ((status = traceGetFirstSegment(t, a, &firstA)) != ST_OK) return status;
  if ((status = traceGetLastSegment(t, a, &lastA)) != ST_OK) return status;
  if ((status = traceGetFirstSegment(t, b, &firstB)) != ST_OK) return status;
  if ((status = traceGetLastSegment(t, b, &lastB)) != ST_OK) return status;
  // Parameter window of a segment: t in from its start on the first long segment, t in from
  // its end on the last long one and the short ones after it.
  auto low = [t](const TraceSegment &s, const TraceSegment &firstLong) { return s.index == firstLong.index ? t : 0.0; };
  auto high = [t](const TraceSegment &s, const TraceSegment &lastLong) {
    return s.index >= lastLong.index ? 1.0 - t : 1.0;
  };
  try {
    SegmentTable ta, tb;
    buildTable(a, &ta);
    buildTable(b, &tb);
    if (!tablesMayMeet(ta, tb)) return ST_OK;
    forAnyCrossing(ta, tb, [&](const TraceSegment &sa, const TraceSegment &sb, const Point3 &, double u, double v) {
      const bool counts = u > low(sa, firstA) - kWindow && u < high(sa, lastA) + kWindow &&
                          v > low(sb, firstB) - kWindow && v < high(sb, lastB) + kWindow;
      if (counts) *flag = 1;
      return !counts;
    });
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

int traceFindSelfIntersections(Trace *trace, ElemArray *array) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  if (!array) return STATUS_ERR(ST_BAD_ARGS);
  TraceSegment firstLong{}, lastLong{};
  if (!trace->used || traceGetFirstSegment(kWindow, trace, &firstLong) != ST_OK ||
      traceGetLastSegment(kWindow, trace, &lastLong) != ST_OK)
    return ST_OK;
  int status = ST_OK;
  try {
    forEachSelfCrossing<true>(trace, firstLong, lastLong,
                        [&](const TraceSegment &r, const TraceSegment &s, const Point3 &p, double u, double v) {
                          status = traceAddIntersectionPoint(&p, trace, r.startNode, u, r.index, &p, trace,
                                                             s.startNode, v, s.index, array);
                          return status == ST_OK;
                        });
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return status;
}

int traceHasSelfIntersection(Trace *trace, int *flag) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  if (!flag) return STATUS_ERR(ST_BAD_ARGS);
  *flag = 0;
  // Segments cross themselves only two or more apart: a trace needs three segments, so at
  // least four points, to cross itself.
  if (!trace->used) return ST_OK;
  {
    const RingNode *first = firstNode(trace), *n = first->next;
    for (int more = 0; more < 2 && n != first; ++more) n = n->next;
    if (n == first) return ST_OK;
  }
  TraceSegment firstLong{}, lastLong{};
  if (traceGetFirstSegment(kZero, trace, &firstLong) != ST_OK ||
      traceGetLastSegment(kZero, trace, &lastLong) != ST_OK)
    return ST_OK;
  try {
    forEachSelfCrossing<false>(trace, firstLong, lastLong,
                        [flag](const TraceSegment &, const TraceSegment &, const Point3 &, double, double) {
                          *flag = 1;
                          return false;
                        });
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

int traceIntersectList(Trace *trace, TraceList list, ElemArray *array) {
  if (!trace || !list || !array) return STATUS_ERR(ST_BAD_ARGS);
  arrayClearElem(array);
  ElemArray *scratch = nullptr;
  int status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &scratch);
  if (status != ST_OK) return status;
  try {
    auto *first = static_cast<TraceListNode *>(list);
    TraceListNode *node = first;
    do {
      int flag = 0;
      if (node->trace && node->trace != trace) status = traceIntersects(kZero, trace, node->trace, &flag);
      if (status == ST_OK && flag) {
        arrayClearElem(scratch);
        if ((status = traceIntersect(trace, node->trace, scratch)) != ST_OK) break;
        const auto *records = static_cast<const TraceIntersection *>(scratch->data);
        const MallocVec<bool> repeated = repeatedPoints(records, scratch->count);
        for (int k = 0; k < scratch->count && status == ST_OK; ++k)
          if (!repeated[size_t(k)]) status = arrayAppendElem(&records[k], array);
      }
      if (status != ST_OK) break;
      node = node->next;
    } while (node != first);
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  arrayFree(scratch);
  return status;
}

// ---------------------------------------------------------------------------------------------
// Splitting

int traceSplitAtIntersections(const ElemArray *array, Trace *trace, TraceList *out) {
  if (!trace) return ST_OK;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // The pieces go to *out only when all of them were made.
  TraceList pieces = nullptr;
  int status;
  try {
    MallocVec<TracePlace> places;
    placesNaming(array, trace, &places);
    SplitScratch scratch;
    status = splitAtPlaces(places, trace, &pieces, scratch);
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  if (status != ST_OK) {
    traceFreeList(&pieces);
    return status;
  }
  if (pieces) bslistAppendList(pieces, out);
  return ST_OK;
}

int traceSplitAtSelfIntersections(Trace *trace, TraceList *out) {
  if (!trace || !out) return STATUS_ERR(ST_BAD_ARGS);
  ElemArray *array = nullptr;
  int status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &array);
  if (status != ST_OK) return status;
  status = traceFindSelfIntersections(trace, array);
  if (status == ST_OK && array->count > 0) {
    TraceList pieces = nullptr;
    status = traceSplitAtIntersections(array, trace, &pieces);
    if (status == ST_OK)
      bslistAppendList(pieces, out);
    else
      traceFreeList(&pieces);
  }
  arrayFree(array);
  return status;
}

namespace {

// Intersects as `intersect` says (given the nodes of the lists named in `split`), then replaces
// each of those lists by the pieces of its traces. Nothing changes on failure. With `take`, for one list that nothing else reads, the
// pieces take the traces' nodes over.
template <typename Intersect>
int splitLists(Intersect intersect, std::initializer_list<TraceList *> split, bool take = false) {
  int status = ST_OK;
  MallocVec<TraceList> pieces;
  try {
    HeldScratch held;
    ListScratch &scratch = *held;
    MallocVec<TraceIntersection> &records = scratch.records;
    records.clear();
    TakePlan &plan = scratch.plan;
    plan.moves.clear();
    plan.joins.clear();
    pieces.assign(split.size(), nullptr);
    const MallocVec<TraceListNode *> *nodes = scratch.nodes;
    size_t lists = 0;
    for (TraceList *list : split) nodesOf(*list, &scratch.nodes[lists++]);
    status = intersect(nodes, &records, scratch);
    for (size_t k = 0; k < lists && status == ST_OK; ++k) {
      status = splitNodes(nodes[k], records, &pieces[k], scratch.split, take ? &plan : nullptr);
      if (status == ST_OK && take) plan.commit(&pieces[k]);
    }
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  size_t k = 0;
  for (TraceList *list : split) {
    if (status == ST_OK) {
      traceFreeList(list);
      *list = pieces[k];
    } else if (k < pieces.size()) {
      traceFreeList(&pieces[k]);
    }
    ++k;
  }
  return status;
}

}  // namespace

int traceListSplitAtIntersections(TraceList *list) {
  if (!list || !*list) return STATUS_ERR(ST_BAD_ARGS);
  if (static_cast<TraceListNode *>(*list)->next == *list) return ST_OK;  // a single trace
  return splitLists(
      [](const MallocVec<TraceListNode *> *nodes, MallocVec<TraceIntersection> *records,
         ListScratch &scratch) { return intersectNodes(nodes[0], nullptr, records, scratch); },
      {list}, true);
}

int traceListSplitAtListIntersections(TraceList *listA, TraceList *listB) {
  if (!listA || !*listA || !listB || !*listB) return STATUS_ERR(ST_BAD_ARGS);
  return splitLists(
      [](const MallocVec<TraceListNode *> *nodes, MallocVec<TraceIntersection> *records,
         ListScratch &scratch) {
        return intersectNodes(nodes[0], &nodes[1], records, scratch);
      },
      {listA, listB});
}

int traceSplitAtListIntersections(TraceList cutting, TraceList *list) {
  if (!cutting || !list || !*list) return STATUS_ERR(ST_BAD_ARGS);
  return splitLists(
      [cutting](const MallocVec<TraceListNode *> *nodes, MallocVec<TraceIntersection> *records,
                ListScratch &scratch) {
        nodesOf(cutting, &scratch.cutting);
        return intersectNodes(scratch.cutting, &nodes[0], records, scratch);
      },
      {list});
}

int traceSplitAtPoint(Trace *trace, RingNode *node, const Point3 *point, double param, TraceList *out) {
  if (!trace || !node || !point || !out) return STATUS_ERR(ST_BAD_ARGS);
  if (ringIndexOf(node, trace) < 0) return STATUS_ERR(ST_BAD_ARGS);
  TraceSegment seg{};
  if (!segmentAt(trace, node, &seg)) return STATUS_ERR(ST_BAD_ARGS);
  const bool curved = isCurved(seg.kind);
  TracePoint atPoint = withPoint(*rec(node), *point);
  atPoint.flags |= TRACE_POINT_PIECE_START;
  auto arcPoint = [&](double t, TracePoint *made) {
    Point3 p{};
    const int status = arcPointAt(seg, t, &p);
    *made = withPoint(*rec(node), p);
    made->flags |= TRACE_POINT_ARC;
    return status;
  };

  PieceBuilder before, after;
  int status;
  if ((status = before.start()) != ST_OK || (status = after.start()) != ST_OK) return status;
  RingNode *first = firstNode(trace), *lastNode = first->prev;
  for (RingNode *n = first;; n = n->next) {
    if ((status = before.append(*rec(n))) != ST_OK) return status;
    if (n == node || n == lastNode) break;
  }
  TracePoint mid{};
  if (curved) {
    if ((status = arcPoint(param / 2.0, &mid)) != ST_OK || (status = before.append(mid)) != ST_OK) return status;
  }
  if ((status = before.append(atPoint)) != ST_OK) return status;
  if ((status = after.append(atPoint)) != ST_OK) return status;
  if (curved) {
    if ((status = arcPoint((param + 1.0) / 2.0, &mid)) != ST_OK || (status = after.append(mid)) != ST_OK) return status;
  }
  for (RingNode *n = seg.endNode;; n = n->next) {
    if ((status = after.append(*rec(n))) != ST_OK) return status;
    if (n == lastNode) break;
  }
  TraceListNode *first1 = newListNode(nullptr), *second = newListNode(nullptr);
  if (!first1 || !second) {
    std::free(first1);
    std::free(second);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  first1->trace = before.release();
  second->trace = after.release();
  bslistAppend(first1, out);
  bslistAppend(second, out);
  return ST_OK;
}

int traceExtractBetween(int direction, Trace *trace, const TracePlace *from, const TracePlace *to, Trace **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!trace || !from || !to || !from->node || !to->node) return STATUS_ERR(ST_BAD_ARGS);
  if (ringIndexOf(from->node, trace) < 0 || ringIndexOf(to->node, trace) < 0) return STATUS_ERR(ST_BAD_ARGS);
  const TracePlace &x = direction == 1 ? *from : *to;
  const TracePlace &y = direction == 1 ? *to : *from;
  RingNode *first = firstNode(trace);
  const bool closed = traceIsClosed(trace) != 0;

  PieceBuilder piece;
  int status;
  if ((status = piece.start()) != ST_OK) return status;
  auto appendArc = [&](const TracePoint &source, const TraceSegment &seg, double t) {
    Point3 p{};
    int s = arcPointAt(seg, t, &p);
    if (s != ST_OK) return s;
    TracePoint r = withPoint(source, p);
    r.flags |= TRACE_POINT_ARC;
    return piece.append(r);
  };
  // At the ends, a copy that would only repeat the point before it is left out, so that no
  // zero-length segment is made.
  bool arcPending = false;
  auto appendNode = [&](const TracePoint &r, bool mayMerge) {
    const TracePoint *before = piece.last();
    if (mayMerge && !arcPending && before && dist3(*before, r) <= kZero) return int(ST_OK);
    arcPending = false;
    return piece.append(r);
  };
  if ((status = piece.append(withPoint(*rec(x.node), x.point))) != ST_OK) return status;
  TraceSegment segX{}, segY{};
  const bool hasX = segmentAt(trace, x.node, &segX), hasY = segmentAt(trace, y.node, &segY);
  if (x.node != y.node) {
    if (hasX && isCurved(segX.kind)) {
      if ((status = appendArc(*rec(x.node), segX, (x.param + 1.0) / 2.0)) != ST_OK) return status;
      arcPending = true;
    }
    // Forwards from the end of X's segment through Y's node, round the seam of a closed trace
    // when Y's node comes earlier; the repeated start point of a closed trace is taken once.
    RingNode *n = hasX ? segX.endNode : x.node->next;
    const int limit = ringCount(trace);
    for (int steps = 0; steps <= limit; ++steps) {
      const bool repeatedStart = n == first && closed && steps > 0;
      if (!repeatedStart && (status = appendNode(*rec(n), steps == 0)) != ST_OK) return status;
      if (n == y.node) break;
      n = n->next;
    }
    if (hasY && isCurved(segY.kind)) {
      if ((status = appendArc(*rec(y.node), segY, y.param / 2.0)) != ST_OK) return status;
      arcPending = true;
    }
  } else if (hasX && isCurved(segX.kind)) {
    if ((status = appendArc(*rec(x.node), segX, (x.param + y.param) / 2.0)) != ST_OK) return status;
    arcPending = true;
  }
  if ((status = appendNode(withPoint(*rec(y.node), y.point), true)) != ST_OK) return status;
  Trace *result = piece.release();
  if (direction != 1) ringReverse(result);
  *out = result;
  return ST_OK;
}
