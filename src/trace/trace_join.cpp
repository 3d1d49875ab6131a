#include "trace/trace_join.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <queue>
#include <vector>

#include "core/cvArc.h"
#include "core/status.h"
#include "trace/trace_distance.h"
#include "trace/trace_measure.h"

namespace {

constexpr double kZero = 1e-14;
constexpr double kEndReach = 1e5;      // ends this far apart never count as a gap
constexpr double kThird = 1.0 / 3.0;

inline TracePoint *rec(const RingNode *node) { return static_cast<TracePoint *>(node->data); }
inline RingNode *firstNode(const Trace *trace) { return static_cast<RingNode *>(trace->used); }
inline Point3 pos(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }
inline bool isArcPoint(const RingNode *node) { return (rec(node)->flags & TRACE_POINT_ARC) != 0; }

// First and last point of a trace; false for a null or empty trace.
bool endPoints(const Trace *trace, const TracePoint **first, const TracePoint **last) {
  if (!trace || !trace->used) return false;
  const RingNode *head = firstNode(trace);
  *first = rec(head);
  *last = rec(head->prev);
  return true;
}

inline double dist3(const TracePoint *a, const TracePoint *b) {
  const double dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
inline double distXY(const TracePoint *a, const TracePoint *b) { return std::hypot(b->x - a->x, b->y - a->y); }

// 3D gap between the ends; -1 for a null or empty trace.
double gap3(const Trace *trace) {
  const TracePoint *a, *b;
  return endPoints(trace, &a, &b) ? dist3(a, b) : -1.0;
}

inline TraceListNode *listHead(TraceList list) { return static_cast<TraceListNode *>(list); }

template <typename Fn>
void forEachNode(TraceList list, Fn fn) {
  if (!list) return;
  TraceListNode *first = listHead(list);
  TraceListNode *node = first;
  do {
    TraceListNode *next = node->next;
    fn(node);
    node = next;
  } while (node != first);
}

void freeListNode(TraceListNode *node) {
  ringFree(&node->trace);
  std::free(node);
}

// A curve that traceCloseNear and traceListCloseNearInto may close: not straight and longer than
// twice the tolerance. A failing straightness test counts as straight.
bool closableShape(double tolerance, const Trace *trace) {
  int straight = 1;
  if (traceIsStraight(kZero, trace, &straight) != ST_OK || straight) return false;
  double length = 0.0;
  traceGetLength(trace, &length);
  return length > 2.0 * tolerance;
}

// ---- Joining without walking the parts that are known to be clean

// Segments that traceRemoveZeroSegments takes out: the number of nodes it removes after the start.
int zeroSegmentNodes(const TraceSegment &seg) {
  double length = 0.0;
  switch (seg.kind) {
    case TRACE_SEG_LINE: {
      const double dx = seg.p1->x - seg.p0->x, dy = seg.p1->y - seg.p0->y, dz = seg.p1->z - seg.p0->z;
      return std::sqrt(dx * dx + dy * dy + dz * dz) <= kZero ? 1 : 0;
    }
    case TRACE_SEG_ARC:
      traceSegmentLength(&seg, &length);
      return bsEqual(length, 0.0) ? 2 : 0;
    case TRACE_SEG_CIRCLE:
      traceSegmentLength(&seg, &length);
      return bsEqual(length, 0.0) ? 3 : 0;
    default:
      return 0;
  }
}

inline bool plainEnds(const Trace *trace) {
  return trace->used && !isArcPoint(firstNode(trace)) && !isArcPoint(firstNode(trace)->prev);
}

// traceJoin: the points of *source go behind those of *destination and zero-length segments are
// removed. A side marked clean holds no zero-length segment (it went through such a removal
// before), so the removal walk starts at the junction when the destination is clean and stops
// at the first kept segment behind it when the source is clean. The result is the same as that
// of traceJoin, whose walk covers the whole trace.
int joinTraces(Trace **source, bool sourceClean, Trace **destination, bool destinationClean) {
  if (!source || !destination || !*source || !*destination) return STATUS_ERR(ST_BAD_ARGS);
  Trace *dest = *destination;
  if (!plainEnds(dest) || !plainEnds(*source)) return traceJoin(source, destination);
  RingNode *boundary = firstNode(dest)->prev;  // last node of the destination's part
  int status = ringMergeInto(source, destination);
  if (status != ST_OK) return status;
  RingNode *cursor = destinationClean ? boundary : nullptr;
  TraceSegment seg{};
  while (traceNextSegment(dest, &cursor, &seg)) {
    const int drop = zeroSegmentNodes(seg);
    if (!drop) {
      if (sourceClean && seg.startNode == boundary) break;  // the rest is the source's own
      continue;
    }
    for (int i = 0; i < drop; ++i) {
      if (seg.startNode->next == boundary) boundary = seg.startNode;
      if ((status = traceRemoveNode(seg.startNode, destination)) != ST_OK) return status;
    }
    cursor = seg.startNode == firstNode(dest) ? nullptr : seg.startNode;
  }
  if (dest->used && firstNode(dest)->next == firstNode(dest)) ringFree(destination);
  return ST_OK;
}

// ---- A hash grid over end points in XY

struct GridEntry {
  int32_t ordinal;  // position of the node in the list at the start
  int32_t end;      // 0 the first point, 1 the last
  int32_t version;  // the version of that end when the entry was made
};

// Cells in an open-addressing table; the entries of a cell are chained through one array. A
// cell is twice the reach wide, so a query looks at the point's cell and at most one neighbour
// in each direction.
class EndGrid {
 public:
  // `largest` bounds the coordinates, so that the cell numbers stay exact.
  EndGrid(double reach, double largest, size_t cells, size_t entries) {
    cell_ = std::max(2.0 * reach * (1.0 + 1e-9), largest * 0x1p-40);
    if (!(cell_ > 0.0) || std::isinf(cell_)) cell_ = DBL_MAX;
    size_t size = 16;
    while (size < 2 * cells) size *= 2;
    slots_.assign(size, Slot{0, 0, -1});
    entries_.reserve(entries);
  }

  void insert(const TracePoint *p, GridEntry entry) {
    int64_t x, y;
    double fx, fy;
    if (!cellOf(p, &x, &y, &fx, &fy)) return;
    if (2 * (used_ + 1) > slots_.size()) grow();
    Slot &slot = slots_[find(x, y)];
    if (slot.head < 0) {
      slot.x = x;
      slot.y = y;
      ++used_;
    }
    entries_.push_back(Chained{entry, slot.head});
    slot.head = int32_t(entries_.size() - 1);
  }

  // Every entry within reach of the point in XY, and perhaps a few more.
  template <typename Fn>
  void query(const TracePoint *p, Fn fn) const {
    int64_t x, y;
    double fx, fy;
    if (!cellOf(p, &x, &y, &fx, &fy)) return;
    // A neighbour matters only when the point lies in the near half of its cell (with a margin
    // far above the rounding of the cell numbers).
    const int64_t x0 = fx < 0.501 ? -1 : 0, x1 = fx > 0.499 ? 1 : 0;
    const int64_t y0 = fy < 0.501 ? -1 : 0, y1 = fy > 0.499 ? 1 : 0;
    for (int64_t dx = x0; dx <= x1; ++dx)
      for (int64_t dy = y0; dy <= y1; ++dy)
        for (int32_t k = slots_[find(x + dx, y + dy)].head; k >= 0; k = entries_[size_t(k)].next)
          fn(entries_[size_t(k)].entry);
  }

 private:
  struct Slot {
    int64_t x, y;
    int32_t head;  // first entry of the cell; -1 for a free slot
  };
  struct Chained {
    GridEntry entry;
    int32_t next;
  };

  static int64_t cellNumber(double q) {
    const double c = std::floor(q);
    return c > 4e18 ? int64_t(4e18) : c < -4e18 ? int64_t(-4e18) : int64_t(c);
  }
  // The cell of a point and where in it the point lies (0 to 1; anything for far points, which
  // meet nothing).
  bool cellOf(const TracePoint *p, int64_t *x, int64_t *y, double *fx, double *fy) const {
    const double qx = p->x / cell_, qy = p->y / cell_;
    if (std::isnan(qx) || std::isnan(qy)) return false;
    *x = cellNumber(qx);
    *y = cellNumber(qy);
    *fx = qx - std::floor(qx);
    *fy = qy - std::floor(qy);
    return true;
  }
  // The slot of the cell, or the free slot where it would go.
  size_t find(int64_t x, int64_t y) const {
    uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull + uint64_t(y) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    const size_t mask = slots_.size() - 1;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
      const Slot &slot = slots_[i];
      if (slot.head < 0 || (slot.x == x && slot.y == y)) return i;
    }
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{0, 0, -1});
    old.swap(slots_);
    for (const Slot &slot : old)
      if (slot.head >= 0) slots_[find(slot.x, slot.y)] = slot;
  }

  double cell_;
  std::vector<Slot> slots_;
  std::vector<Chained> entries_;
  size_t used_ = 0;
};

// The traces of a list by their position at the start; joins only remove nodes, so positions
// keep the list order.
struct Piece {
  TraceListNode *node;
  int32_t version[2];  // of the first and the last point: a moved end gets a new entry
  Point3 at[2];        // the first and the last point, where the current entries lie
  bool hasEnds;        // the trace has points
  bool live;
  bool clean;          // no zero-length segment: the trace came out of a join
};

std::vector<Piece> piecesOf(TraceList list, double *largest) {
  std::vector<Piece> pieces;
  pieces.reserve(size_t(bslistCount(list)));
  double big = 0.0;
  forEachNode(list, [&](TraceListNode *node) {
    pieces.push_back(Piece{node, {0, 0}, {}, false, true, false});
    const TracePoint *a, *b;
    if (!endPoints(node->trace, &a, &b)) return;
    for (const TracePoint *p : {a, b})
      for (double v : {p->x, p->y})
        if (std::isfinite(v)) big = std::max(big, std::fabs(v));
  });
  *largest = big;
  return pieces;
}

void removeFromList(TraceListNode *node, TraceList *list) {
  bslistUnlink(node, list);
  freeListNode(node);
}

// Joining with reversal. Each open trace s takes the open trace after it whose ends come nearest
// (traceGetEndGap). A join at the end of s examines s again; a join at its start restarts the
// walk at the head. Traces before s are examined again only when their answer can have changed:
// a node whose ends come within reach of the new ends of a joined trace is a suspect, and a
// restart goes through the suspects in list order before it passes the farthest node seen.
class ListJoiner {
 public:
  ListJoiner(double tolerance, TraceList *list) : tolerance_(tolerance), list_(list) {
    double largest = 0.0;
    pieces_ = piecesOf(*list, &largest);
    grid_ = std::make_unique<EndGrid>(std::min(tolerance, kEndReach), largest, 2 * pieces_.size(),
                                      3 * pieces_.size());
    suspect_.assign(pieces_.size(), false);
    for (int i = 0; i < int(pieces_.size()); ++i) addEnds(i, true);
  }

  int run() {
    const int n = int(pieces_.size());
    int frontier = 0;  // the next node never examined
    for (;;) {
      // The walk's next node: a suspect ahead of it in this pass, else the first node never
      // examined (suspects lie before that).
      int s = -1;
      while (!thisPass_.empty() && s < 0) {
        const int next = thisPass_.top();
        thisPass_.pop();
        suspect_[size_t(next)] = false;
        if (pieces_[next].live) s = next;
      }
      if (s < 0) {
        while (frontier < n && !pieces_[frontier].live) ++frontier;
        if (frontier >= n) break;
        s = frontier++;
      }
      for (;;) {
        int h = -1, which = -1;
        if (!isOpen(s) || !nearestAfter(s, &h, &which)) break;
        const int status = join(s, h, which);
        if (status != ST_OK) return status;
        if (which >= 2) {
          // The walk starts again at the head: every suspect is ahead of it, s among them.
          markSuspect(s);
          while (!nextPass_.empty()) {
            thisPass_.push(nextPass_.top());
            nextPass_.pop();
          }
          break;
        }
      }
    }
    return ST_OK;
  }

 private:
  Trace *traceOf(int i) const { return pieces_[i].node->trace; }

  // Open: its ends lie more than the tolerance apart (as gap3 measures them).
  bool isOpen(int i) const {
    const Piece &p = pieces_[i];
    if (!p.live || !p.hasEnds) return false;
    const double dx = p.at[1].x - p.at[0].x, dy = p.at[1].y - p.at[0].y, dz = p.at[1].z - p.at[0].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) > tolerance_;
  }

  // traceGetEndGap of traces s and i, from the ends kept with the pieces.
  void endGap(int s, int i, int *which, double *gap) const {
    const Point3 &firstA = pieces_[s].at[0], &lastA = pieces_[s].at[1];
    const Point3 &firstB = pieces_[i].at[0], &lastB = pieces_[i].at[1];
    const Point3 *pairs[4][2] = {{&lastA, &firstB}, {&lastA, &lastB}, {&firstA, &firstB}, {&firstA, &lastB}};
    double best = kEndReach * kEndReach;
    for (int k = 0; k < 4; ++k) {
      const double dx = pairs[k][1]->x - pairs[k][0]->x, dy = pairs[k][1]->y - pairs[k][0]->y,
                   dz = pairs[k][1]->z - pairs[k][0]->z;
      const double d2 = dx * dx + dy * dy + dz * dz;
      if (d2 < best) {
        best = d2;
        *which = k;
      }
    }
    *gap = std::sqrt(best);
  }

  // Enters the ends of trace i that are new or have moved since they were entered; returns
  // them (null for an end that did not move).
  void addEnds(int i, bool first, const TracePoint *moved[2] = nullptr) {
    Piece &piece = pieces_[i];
    const TracePoint *ends[2];
    if (moved) moved[0] = moved[1] = nullptr;
    if (!endPoints(traceOf(i), &ends[0], &ends[1])) {
      piece.hasEnds = false;
      piece.version[0]++;
      piece.version[1]++;
      return;
    }
    piece.hasEnds = true;
    for (int e = 0; e < 2; ++e) {
      const Point3 p = pos(ends[e]);
      if (!first && p.x == piece.at[e].x && p.y == piece.at[e].y && p.z == piece.at[e].z) continue;
      if (!first) piece.version[e]++;
      piece.at[e] = p;
      grid_->insert(ends[e], GridEntry{i, e, piece.version[e]});
      if (moved) moved[e] = ends[e];
    }
  }

  // Live nodes with an end in reach of an end of trace i, in list order.
  template <typename Keep>
  void nodesNear(int i, Keep keep, std::vector<int> *out) const {
    out->clear();
    const TracePoint *a, *b;
    if (!endPoints(traceOf(i), &a, &b)) return;
    for (const TracePoint *p : {a, b})
      grid_->query(p, [&](const GridEntry &e) {
        const Piece &piece = pieces_[e.ordinal];
        if (piece.live && piece.version[e.end] == e.version && keep(e.ordinal))
          out->push_back(e.ordinal);
      });
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
  }

  // The open trace after s with the strictly smallest end gap below the tolerance.
  bool nearestAfter(int s, int *h, int *which) {
    nodesNear(s, [s](int i) { return i > s; }, &near_);
    double best = 1e21;
    for (int i : near_) {
      if (!isOpen(i)) continue;
      int pair = -1;
      double gap = 0.0;
      endGap(s, i, &pair, &gap);
      if (pair < 0) continue;  // no pair of ends within reach
      if (gap < best) {
        best = gap;
        *h = i;
        *which = pair;
      }
    }
    return *h >= 0 && best < tolerance_;
  }

  int join(int s, int h, int which) {
    Piece &ps = pieces_[s], &ph = pieces_[h];
    TraceListNode *sn = ps.node, *hn = ph.node;
    int status;
    if (which == 1 || which == 2) ringReverse(hn->trace);
    if (which <= 1) {
      status = joinTraces(&hn->trace, ph.clean, &sn->trace, ps.clean);
    } else {
      status = joinTraces(&sn->trace, ps.clean, &hn->trace, ph.clean);
      if (!sn->trace) {
        sn->trace = hn->trace;
        hn->trace = nullptr;
      }
    }
    if (status != ST_OK) return status;
    removeFromList(hn, list_);
    ph.live = false;
    if (!sn->trace) {  // the join collapsed to one point, which was freed
      removeFromList(sn, list_);
      ps.live = false;
      return ST_OK;
    }
    ps.clean = true;
    const TracePoint *moved[2];
    addEnds(s, false, moved);
    // Nodes before s that may now find s; the walk has passed them. Only a moved end can bring
    // s to a node that found no partner: s was open, and so seen, by every node examined
    // since its other end got where it is (a trace changes only while open, so one that was
    // closed stays so).
    for (const TracePoint *p : moved)
      if (p) grid_->query(p, [&](const GridEntry &e) {
          const Piece &piece = pieces_[e.ordinal];
          if (e.ordinal < s && piece.live && piece.version[e.end] == e.version) markSuspect(e.ordinal);
        });
    return ST_OK;
  }

  // A node behind the walk that is examined again after the next restart.
  void markSuspect(int i) {
    if (suspect_[size_t(i)]) return;
    suspect_[size_t(i)] = true;
    nextPass_.push(i);
  }

  double tolerance_;
  TraceList *list_;
  std::vector<Piece> pieces_;
  std::unique_ptr<EndGrid> grid_;
  // Suspects in list order: those the walk reaches in this pass, and those behind it.
  std::priority_queue<int, std::vector<int>, std::greater<int>> thisPass_, nextPass_;
  std::vector<bool> suspect_;
  std::vector<int> near_;
};

// Joining forwards only. A join changes only the last point of s and removes the trace it took,
// so no trace examined before s can find a new partner: one walk with repeated joins at each s
// gives what restarting at the head after every join gives.
class NearestJoiner {
 public:
  NearestJoiner(double tolerance, TraceList *list) : tolerance_(tolerance), list_(list) {
    double largest = 0.0;
    pieces_ = piecesOf(*list, &largest);
    grid_ = std::make_unique<EndGrid>(tolerance, largest, pieces_.size(), pieces_.size());
    for (int i = 0; i < int(pieces_.size()); ++i) {
      const TracePoint *a, *b;
      if (endPoints(pieces_[i].node->trace, &a, &b)) grid_->insert(a, GridEntry{i, 0, 0});
    }
  }

  int run() {
    std::vector<int> near;
    for (int s = 0; s < int(pieces_.size()); ++s) {
      for (;;) {
        Piece &ps = pieces_[s];
        const TracePoint *first, *last;
        if (!ps.live || !endPoints(ps.node->trace, &first, &last) || !(distXY(first, last) > kZero)) break;
        near.clear();
        grid_->query(last, [&](const GridEntry &e) {
          if (e.ordinal != s && pieces_[e.ordinal].live) near.push_back(e.ordinal);
        });
        std::sort(near.begin(), near.end());
        double best = DBL_MAX;
        int c = -1;
        for (int i : near) {
          const Trace *t = pieces_[i].node->trace;
          if (!(gap3(t) > kZero)) continue;
          const double d = distXY(last, rec(firstNode(t)));
          if (d < best) best = d, c = i;
        }
        if (c < 0 || !(best < tolerance_)) break;
        Piece &pc = pieces_[c];
        const int status = joinTraces(&pc.node->trace, pc.clean, &ps.node->trace, ps.clean);
        if (status != ST_OK) return status;
        removeFromList(pc.node, list_);
        pc.live = false;
        if (!ps.node->trace) {  // the join collapsed to one point, which was freed
          removeFromList(ps.node, list_);
          ps.live = false;
          break;
        }
        ps.clean = true;
      }
    }
    return ST_OK;
  }

 private:
  double tolerance_;
  TraceList *list_;
  std::vector<Piece> pieces_;
  std::unique_ptr<EndGrid> grid_;
};

// ---- Seam

// Inserts the records one after another behind `after`; on failure takes out what it put in.
int insertChain(Trace *trace, RingNode *after, const TracePoint *records, int n, RingNode **nodes) {
  RingNode *at = after;
  for (int i = 0; i < n; ++i) {
    const int status = ringInsertAfter(at, trace, &records[i]);
    if (status != ST_OK) {
      for (int k = 0; k < i; ++k) ringReleaseNode(nodes[k], trace);
      return status;
    }
    at = at->next;
    nodes[i] = at;
  }
  return ST_OK;
}

TracePoint withPoint(const TracePoint &source, const Point3 &p) {
  TracePoint r = source;
  r.x = p.x;
  r.y = p.y;
  r.z = p.z;
  return r;
}

TracePoint arcPoint(const Point3 &p) {
  TracePoint r{};
  r.flags = TRACE_POINT_ARC;
  r.x = p.x;
  r.y = p.y;
  r.z = p.z;
  return r;
}

bool containsNode(const Trace *trace, const RingNode *node) { return ringIndexOf(node, trace) >= 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Closed tests and closing

int traceIsClosedXY(const Trace *trace) {
  const TracePoint *a, *b;
  if (!endPoints(trace, &a, &b)) return 0;
  // The gap lies between the larger of its sides and 1.5 times it: only gaps near kZero need it.
  const double dx = std::fabs(b->x - a->x), dy = std::fabs(b->y - a->y);
  if (dx > 2.0 * kZero || dy > 2.0 * kZero) return 0;
  if (dx <= 0.5 * kZero && dy <= 0.5 * kZero) return 1;
  return distXY(a, b) <= kZero ? 1 : 0;
}

int traceIsClosed(const Trace *trace) {
  const TracePoint *a, *b;
  if (!endPoints(trace, &a, &b)) return 0;
  return dist3(a, b) <= kZero ? 1 : 0;
}

int traceClose(Trace *trace) {
  if (!trace) return STATUS_ERR(ST_BAD_ARGS);
  const TracePoint *a, *b;
  if (!endPoints(trace, &a, &b)) return ST_OK;
  if (distXY(a, b) <= kZero) return ST_OK;
  const TracePoint copy = *a;
  return ringAppend(trace, &copy);
}

void traceCloseWithin(double tolerance, Trace *trace) {
  const TracePoint *a, *b;
  if (!endPoints(trace, &a, &b)) return;
  // A side beyond twice the tolerance puts the gap beyond it.
  if (std::fabs(b->x - a->x) > 2.0 * tolerance || std::fabs(b->y - a->y) > 2.0 * tolerance) return;
  const double gap = distXY(a, b);
  if (gap > kZero && gap <= tolerance) {
    const TracePoint copy = *a;
    ringAppend(trace, &copy);
  }
}

void traceListCloseWithin(double tolerance, TraceList list) {
  forEachNode(list, [tolerance](TraceListNode *node) { traceCloseWithin(tolerance, node->trace); });
}

void traceCloseNear(double tolerance, Trace *trace) {
  const TracePoint *a, *b;
  if (!endPoints(trace, &a, &b)) return;
  const double gap = dist3(a, b);
  if (!(gap > kZero && gap <= tolerance) || !closableShape(tolerance, trace)) return;
  const TracePoint copy = *a;
  ringAppend(trace, &copy);
}

void traceListCloseNear(double tolerance, TraceList list) {
  forEachNode(list, [tolerance](TraceListNode *node) { traceCloseNear(tolerance, node->trace); });
}

int traceListCloseNearInto(double tolerance, TraceList *list, TraceList *closed) {
  if (!list || !closed) return STATUS_ERR(ST_BAD_ARGS);
  const int n = bslistCount(*list);
  for (int i = 0; i < n; ++i) {
    void *item = nullptr;
    int status = bslistPopHead(list, &item);
    if (status != ST_OK) return status;
    if (!item) return STATUS_ERR(ST_NULL_REF);
    auto *node = static_cast<TraceListNode *>(item);
    const double gap = gap3(node->trace);
    if (gap >= 0.0 && gap <= tolerance && closableShape(tolerance, node->trace)) {
      if (gap > kZero) {
        RingNode *first = firstNode(node->trace);
        *rec(first->prev) = *rec(first);
      }
      status = bslistAppend(node, closed);
    } else {
      status = bslistAppend(node, list);
    }
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

int traceListCheckClosed(TraceList list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  const TraceListNode *first = listHead(list);
  const TraceListNode *node = first;
  do {
    if (!traceIsClosedXY(node->trace)) return STATUS_ERR(ST_FAILURE);
    node = node->next;
  } while (node != first);
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Joining

int traceListJoin(double tolerance, TraceList *list) {
  if (!list || !*list) return STATUS_ERR(ST_BAD_ARGS);
  if (bslistCount(*list) < 2 || !(tolerance > 0.0)) return ST_OK;  // no gap lies below it
  try {
    ListJoiner joiner(tolerance, list);
    return joiner.run();
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

int traceListJoinNearest(double tolerance, TraceList *list) {
  if (!list || !*list) return STATUS_ERR(ST_BAD_ARGS);
  if (!(tolerance > 0.0)) return ST_OK;
  try {
    NearestJoiner joiner(tolerance, list);
    return joiner.run();
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

int traceListMatchEnds(double tolerance, TraceListNode **node, TraceList *list) {
  if (!node || !*node || !list || !*list) return STATUS_ERR(ST_BAD_ARGS);
  Trace *a = (*node)->trace;
  const TracePoint *startA, *endA;
  if (!endPoints(a, &startA, &endA)) return STATUS_ERR(ST_BAD_ARGS);

  TraceListNode *successor = nullptr, *predecessor = nullptr;
  double bestSuccessor = DBL_MAX, bestPredecessor = DBL_MAX;
  forEachNode(*list, [&](TraceListNode *n) {
    const TracePoint *first, *last;
    if (n == *node || n->trace == a || !endPoints(n->trace, &first, &last) || dist3(first, last) <= kZero) return;
    const double toSuccessor = dist3(first, endA);
    if (toSuccessor < bestSuccessor && toSuccessor < tolerance) {
      bestSuccessor = toSuccessor;
      successor = n;
      return;
    }
    const double toPredecessor = dist3(last, startA);
    if (toPredecessor < bestPredecessor && toPredecessor < tolerance) {
      bestPredecessor = toPredecessor;
      predecessor = n;
    }
  });
  if (!successor && !predecessor) return ST_OK;

  int status = ST_OK;
  if (successor) {
    status = traceJoin(&successor->trace, &(*node)->trace);
    if (status != ST_OK) return status;
    // A join that collapses to one point frees the trace: no node is left without one.
    if (predecessor || !(*node)->trace) {
      removeFromList(successor, list);
    } else {
      successor->trace = (*node)->trace;
      (*node)->trace = nullptr;
    }
  }
  if (predecessor && (*node)->trace) {
    status = traceJoin(&(*node)->trace, &predecessor->trace);
    if (status != ST_OK) return status;
    if (!predecessor->trace) removeFromList(predecessor, list);
  }
  freeListNode(*node);
  *node = nullptr;
  return ST_OK;
}

int traceAppendToLastGroup(TraceListNode **node, BsList *groups) {
  if (!node || !*node || !groups) return STATUS_ERR(ST_BAD_ARGS);
  if (!*groups) {
    auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    if (!group) return STATUS_ERR(ST_NO_MEMORY);
    group->next = group->prev = group;
    *groups = group;
  }
  TraceGroup *last = static_cast<TraceGroup *>(*groups)->prev;
  const int status = bslistAppend(*node, &last->traces);
  if (status != ST_OK) return status;
  *node = nullptr;
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Seam

int traceInsertPointAt(TracePlace *place, Trace *trace) {
  if (!place || !trace) return STATUS_ERR(ST_BAD_ARGS);
  if (!traceIsClosedXY(trace)) return ST_OK;
  RingNode *s = place->node;
  if (!s) return STATUS_ERR(ST_BAD_ARGS);
  RingNode *first = firstNode(trace), *last = first->prev;
  const double t = place->param;
  // The start of a closed trace is its end as well.
  if ((s == first || s == last) && t <= kZero) return ST_OK;
  if (!containsNode(trace, s) || isArcPoint(s)) return STATUS_ERR(ST_BAD_ARGS);

  const Point3 p = place->point;
  RingNode *added[4] = {};
  int status;
  if (t <= kZero) {
    // The place is the start of its segment: a copy of it becomes the first point.
    const TracePoint copy = *rec(s);
    if ((status = insertChain(trace, s, &copy, 1, added)) != ST_OK) return status;
    bslistSetHead(added[0], &trace->used);
    return ST_OK;
  }

  RingNode *cursor = s;
  TraceSegment seg{};
  if (!traceNextSegment(trace, &cursor, &seg)) return STATUS_ERR(ST_BAD_ARGS);
  if (t >= 1.0 - kZero) {
    // The end of the segment: the start of the next one, without a zero-length segment.
    if (seg.endNode == last) return ST_OK;
    const TracePoint copy = *rec(seg.endNode);
    if ((status = insertChain(trace, seg.endNode, &copy, 1, added)) != ST_OK) return status;
    bslistSetHead(added[0], &trace->used);
    return ST_OK;
  }
  const TracePoint atPlace = withPoint(*rec(s), p);
  switch (seg.kind) {
    case TRACE_SEG_LINE: {
      const TracePoint chain[2] = {atPlace, atPlace};
      if ((status = insertChain(trace, s, chain, 2, added)) != ST_OK) return status;
      bslistSetHead(added[1], &trace->used);
      return ST_OK;
    }
    case TRACE_SEG_ARC:
    case TRACE_SEG_CIRCLE: {
      const int isArc = seg.kind == TRACE_SEG_ARC ? 1 : 0;
      const Point3 p0 = pos(seg.p0), p1 = pos(seg.p1), p2 = pos(seg.p2);
      Point3 q1{}, q2{}, tangent{};
      const bool wholeCircle = !isArc && seg.startNode == first && seg.endNode == last;
      const double at1 = wholeCircle ? t + kThird : t / 2.0, at2 = wholeCircle ? t + 2.0 * kThird : (t + 1.0) / 2.0;
      if ((status = cvArcEvaluate3P(isArc, &p0, &p1, &p2, at1, &q1, &tangent)) != ST_OK) return status;
      if ((status = cvArcEvaluate3P(isArc, &p0, &p1, &p2, at2, &q2, &tangent)) != ST_OK) return status;
      RingNode *arcNodes[2] = {s->next, isArc ? nullptr : s->next->next};
      if (wholeCircle) {
        // The circle is the whole trace: it is rebuilt to start and end at the place.
        const TracePoint chain[4] = {atPlace, arcPoint(q1), arcPoint(q2), atPlace};
        if ((status = insertChain(trace, s, chain, 4, added)) != ST_OK) return status;
        ringReleaseNode(arcNodes[0], trace);
        ringReleaseNode(arcNodes[1], trace);
        ringReleaseNode(seg.endNode, trace);
        bslistSetHead(added[0], &trace->used);
        ringReleaseNode(s, trace);
        place->node = added[0];
        place->param = 0.0;
        place->segmentIndex = 0;
        return ST_OK;
      }
      // Both parts of the arc (or of a circle inside a longer trace) stay arcs.
      const TracePoint chain[4] = {arcPoint(q1), atPlace, atPlace, arcPoint(q2)};
      if ((status = insertChain(trace, s, chain, 4, added)) != ST_OK) return status;
      ringReleaseNode(arcNodes[0], trace);
      if (arcNodes[1]) ringReleaseNode(arcNodes[1], trace);
      bslistSetHead(added[2], &trace->used);
      return ST_OK;
    }
    default:
      return ST_OK;
  }
}

int traceSetStartNearestTo(const Trace *a, Trace *b) {
  if (!a || !b || !a->used) return STATUS_ERR(ST_NULL_REF);
  const Point3 query = pos(rec(firstNode(a)));
  return traceSetStartAtPoint(&query, b);
}

int traceSetStartAtPoint(const Point3 *point, Trace *trace) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  if (!point) return STATUS_ERR(ST_BAD_ARGS);
  if (!traceIsClosed(trace)) return ST_OK;
  TracePlace place{trace, nullptr, Point3{0.0, 0.0, 0.0}, 0.0, 0};
  double distance = 0.0;
  const int status = traceGetClosestPoint3D(point, trace, &place.point, &distance, &place.param, nullptr, nullptr,
                                            &place.node, nullptr);
  if (status != ST_OK) return status;
  if (!place.node) return ST_OK;
  return traceInsertPointAt(&place, trace);
}
