#include "trace/TraceOffset_local.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstddef>
#include <cmath>
#include <new>

#include "core/cvX.h"
#include "core/mallocvec.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace_intersect.h"

namespace {

std::atomic<bool> localCuts{true};

// Clearance from the ends of a segment (as a parameter and as a distance) that keeps a crossing
// away from every special case of the cut and of the end merging.
constexpr double kClear = 1e-9;
// Least gap between the end of a piece and the start of the next: the leftovers of the cut are
// never closed as loops (within 1e-7).
constexpr double kGap = 2e-7;
// Least sine of the turn from a piece to the next, and least product of it with the length of
// the shorter cut-off end, per unit of coordinate size.
constexpr double kTurn = 1e-6;
constexpr double kSure = 1e-13;
// Segments that must not meet stay at least this far apart.
constexpr double kApart = 1e-7;
// Places this close are one (as in the cut).
constexpr double kZero = 1e-14;
// Squared lengths whose products and their roots keep full precision, and the least squared
// sine of two lines' angle that no rounding brings near kZero.
constexpr double kLeast2 = 1e-100;
constexpr double kMost2 = 1e100;
constexpr double kSkew2 = 1e-24;

TracePoint *rec(const RingNode *n) { return static_cast<TracePoint *>(n->data); }
Point3 pos(const TracePoint *p) { return {p->x, p->y, p->z}; }
RingNode *firstNode(const Trace *t) { return static_cast<RingNode *>(t->used); }

TraceSegment lineAt(RingNode *n, int index) {
  TraceSegment s{};
  s.kind = TRACE_SEG_LINE;
  s.index = index;
  s.startNode = n;
  s.endNode = n->next;
  s.p0 = rec(n);
  s.p1 = rec(n->next);
  return s;
}

// First and last segment of a piece of lines.
struct Piece {
  Trace *trace;
  TraceSegment first, last;
  int points;
};

// A piece of at least one line, open, without arc points.
bool readPiece(Trace *t, Piece *piece) {
  if (!t || !t->used) return false;
  RingNode *head = firstNode(t), *n = head;
  int points = 0;
  do {
    if (rec(n)->flags & TRACE_POINT_ARC) return false;
    ++points;
    n = n->next;
  } while (n != head);
  if (points < 2) return false;
  // Closed in XY (as traceIsClosedXY): the ends within kZero; the distance is never below
  // either coordinate gap.
  const double dx = rec(head->prev)->x - rec(head)->x, dy = rec(head->prev)->y - rec(head)->y;
  if (!(std::fabs(dx) > kZero || std::fabs(dy) > kZero) && std::hypot(dx, dy) <= kZero) return false;
  piece->trace = t;
  piece->points = points;
  piece->first = lineAt(head, 0);
  piece->last = lineAt(head->prev->prev, points - 2);
  return true;
}

double dist2(const TracePoint *p, const Point3 &q) { return (p->x - q.x) * (p->x - q.x) + (p->y - q.y) * (p->y - q.y); }

// The crossing of a with b as the list search records it (a from the earlier trace), when it is
// one clear crossing inside both. For two lines the search's one crossing is the lines' single
// hit (kind 0); the places of an overlap are segment ends, which the clearance refuses. Lines
// clearly skew and off the axes take cvXIntersectLines's general branch, worked out here: no end
// hit or parallel test applies (every coordinate step above kZero, the sine of their angle far
// above it), and its snapping of places to the ends only moves places the clearance refuses.
bool clearCrossing(const TraceSegment &a, const TraceSegment &b, Point3 *point) {
  Point3 p[2]{};
  double u[2], w[2];
  const TracePoint *A = a.p0, *B = a.p1, *Q = b.p0, *R = b.p1;
  const double d1x = B->x - A->x, d1y = B->y - A->y;
  const double d2x = R->x - Q->x, d2y = R->y - Q->y;
  const double l1 = d1x * d1x + d1y * d1y, l2 = d2x * d2x + d2y * d2y;
  const double den = d2x * d1y - d2y * d1x;
  if (std::fabs(d1x) > kZero && std::fabs(d1y) > kZero && std::fabs(d2x) > kZero && std::fabs(d2y) > kZero &&
      l1 >= kLeast2 && l1 <= kMost2 && l2 >= kLeast2 && l2 <= kMost2 && den * den > kSkew2 * l1 * l2) {
    const double ex = Q->x - A->x, ey = Q->y - A->y;
    u[0] = (ey * d2x - ex * d2y) / den;
    w[0] = (ey * d1x - ex * d1y) / den;
    p[0] = Point3{A->x + u[0] * d1x, A->y + u[0] * d1y, 0.0};
  } else {
    int kind = -1;
    if (cvXIntersectLines(pos(A), pos(B), pos(Q), pos(R), &p[0], &u[0], &w[0], &p[1], &u[1], &w[1], &kind) != ST_OK ||
        kind != 0)
      return false;
  }
  p[0].z = A->z;
  if (!(u[0] > kClear && u[0] < 1.0 - kClear && w[0] > kClear && w[0] < 1.0 - kClear)) return false;
  for (const TraceSegment *s : {&a, &b})
    if (!(dist2(s->p0, p[0]) > kClear * kClear && dist2(s->p1, p[0]) > kClear * kClear)) return false;
  *point = p[0];
  return true;
}

// Sine of the turn from segment a to segment b (positive to the left).
double turnSine(const TraceSegment &a, const TraceSegment &b) {
  const double ax = a.p1->x - a.p0->x, ay = a.p1->y - a.p0->y, bx = b.p1->x - b.p0->x, by = b.p1->y - b.p0->y;
  const double l2 = (ax * ax + ay * ay) * (bx * bx + by * by);
  if (!(l2 > 0.0)) return 0.0;
  return (ax * by - ay * bx) / std::sqrt(l2);
}

// Squared distance from p to the segment ab.
double toSegment2(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  double t = l2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0.0;
  t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
  const double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return ex * ex + ey * ey;
}

// Whether two segments come within kApart of each other (a crossing counts as meeting).
bool segmentsNear(const TracePoint *a0, const TracePoint *a1, const TracePoint *b0, const TracePoint *b1) {
  auto side = [](const TracePoint *p, const TracePoint *q, const TracePoint *r) {
    return (q->x - p->x) * (r->y - p->y) - (q->y - p->y) * (r->x - p->x);
  };
  const double s1 = side(a0, a1, b0), s2 = side(a0, a1, b1), s3 = side(b0, b1, a0), s4 = side(b0, b1, a1);
  if (((s1 < 0.0 && s2 > 0.0) || (s1 > 0.0 && s2 < 0.0)) && ((s3 < 0.0 && s4 > 0.0) || (s3 > 0.0 && s4 < 0.0)))
    return true;
  const double near2 = kApart * kApart;
  return toSegment2(a0->x, a0->y, b0->x, b0->y, b1->x, b1->y) <= near2 ||
         toSegment2(a1->x, a1->y, b0->x, b0->y, b1->x, b1->y) <= near2 ||
         toSegment2(b0->x, b0->y, a0->x, a0->y, a1->x, a1->y) <= near2 ||
         toSegment2(b1->x, b1->y, a0->x, a0->y, a1->x, a1->y) <= near2;
}

// A segment of the sweep: its box widened by kApart, its piece and its place there.
struct Item {
  double lo, hi, minY, maxY;
  const TracePoint *p0, *p1;
  int piece, segment;
};

// std::fmin and std::fmax inline (a NaN gives the other value); the sign of a zero is lost in
// the widening by kApart.
double least(double a, double b) { return b < a || a != a ? b : a; }
double most(double a, double b) { return b > a || a != a ? b : a; }

// Items from `next` to `end` (not included) by `step`, in order of lo.
struct Run {
  double lo;  // that of the next item
  ptrdiff_t next, end, step;
};
constexpr size_t kRuns = 8;

// Whether any two segments of the pieces meet other than neighbours on one piece and the last
// segment of each piece with the first of the next.
bool othersMeet(const MallocVec<Piece> &ps) {
  MallocVec<Item> items;
  size_t total = 0;
  for (const Piece &p : ps) total += size_t(p.points - 1);
  items.reserve(total);
  for (size_t k = 0; k < ps.size(); ++k) {
    RingNode *n = firstNode(ps[k].trace);
    for (int i = 0; i + 1 < ps[k].points; ++i, n = n->next) {
      const TracePoint *a = rec(n), *b = rec(n->next);
      items.push_back({least(a->x, b->x) - kApart, most(a->x, b->x) + kApart, least(a->y, b->y) - kApart,
                       most(a->y, b->y) + kApart, a, b, int(k), i});
      const Item &it = items.back();
      if (!(it.lo <= it.hi) || !(it.minY <= it.maxY)) return true;
    }
  }
  // The segments follow the loop, so lo rises and falls in long runs: the sweep merges a few
  // runs in place of sorting (which stays for more).
  Run runs[kRuns];
  size_t count = 0;
  const ptrdiff_t size = ptrdiff_t(items.size());
  for (ptrdiff_t i = 0; i < size && count <= kRuns;) {
    ptrdiff_t j = i + 1;
    while (j < size && items[size_t(j)].lo == items[size_t(j - 1)].lo) ++j;
    const bool falling = j < size && items[size_t(j)].lo < items[size_t(j - 1)].lo;
    while (j < size && (falling ? items[size_t(j)].lo <= items[size_t(j - 1)].lo
                                 : items[size_t(j)].lo >= items[size_t(j - 1)].lo))
      ++j;
    if (count < kRuns)
      runs[count] = falling ? Run{items[size_t(j - 1)].lo, j - 1, i - 1, -1} : Run{items[size_t(i)].lo, i, j, 1};
    ++count;
    i = j;
  }
  if (count > kRuns) {
    std::sort(items.begin(), items.end(), [](const Item &p, const Item &q) { return p.lo < q.lo; });
    runs[0] = Run{items[0].lo, 0, size, 1};
    count = 1;
  }
  // The next item by lo, or -1 when all are taken; a run is dropped once taken.
  auto next = [&]() -> ptrdiff_t {
    if (count == 0) return -1;
    size_t from = 0;
    for (size_t r = 1; r < count; ++r)
      if (runs[r].lo < runs[from].lo) from = r;
    Run &run = runs[from];
    const ptrdiff_t taken = run.next;
    run.next += run.step;
    if (run.next == run.end)
      run = runs[--count];
    else
      run.lo = items[size_t(run.next)].lo;
    return taken;
  };
  const int m = int(ps.size());
  auto expected = [&](const Item &x, const Item &y) {
    const Item &a = x.piece < y.piece ? x : y, &b = x.piece < y.piece ? y : x;
    if (b.piece == a.piece + 1) return a.segment == ps[size_t(a.piece)].points - 2 && b.segment == 0;
    return a.piece == 0 && b.piece == m - 1 && a.segment == 0 && b.segment == ps[size_t(b.piece)].points - 2;
  };
  MallocVec<int> active;
  for (ptrdiff_t n; (n = next()) >= 0;) {
    const Item &cur = items[size_t(n)];
    size_t kept = 0;
    for (int k : active) {
      const Item &other = items[size_t(k)];
      if (other.hi < cur.lo) continue;
      active[kept++] = k;
      if (other.maxY < cur.minY || cur.maxY < other.minY) continue;
      if (other.piece == cur.piece ? std::abs(other.segment - cur.segment) <= 1 : expected(other, cur)) continue;
      if (segmentsNear(cur.p0, cur.p1, other.p0, other.p1)) return true;
    }
    active.resize(kept);
    active.push_back(int(n));
  }
  return false;
}

// Makes the records of `p` those of its piece from its place on the first segment to its place
// on the last, as the cut gives them: the start copies the first record, the end the record
// before it (with `ontoLast` the last record itself, moved onto the end place).
void placeMiddle(const Piece &p, const Point3 &from, const Point3 &to, bool ontoLast) {
  auto placed = [](const TracePoint &source, const Point3 &x) {
    TracePoint r = source;
    r.x = x.x;
    r.y = x.y;
    r.z = x.z;
    r.flags = (r.flags | TRACE_POINT_PIECE_START) & ~TRACE_POINT_ARC;
    return r;
  };
  TracePoint *first = rec(p.first.startNode);
  *first = placed(*first, from);
  for (RingNode *n = p.first.endNode; n != p.last.endNode; n = n->next) rec(n)->flags &= ~TRACE_POINT_PIECE_START;
  TracePoint *end = rec(p.last.endNode);
  *end = placed(ontoLast ? *end : *rec(p.last.startNode), to);
}

}  // namespace

void traceOffsetSetLocalCuts(int on) { localCuts.store(on != 0); }
int traceOffsetLocalCuts() { return localCuts.load() ? 1 : 0; }

int traceOffsetLocalLoop(TraceList pieces, Trace **loop) {
  if (!loop) return STATUS_ERR(ST_BAD_ARGS);
  *loop = nullptr;
  if (!pieces) return ST_OK;
  Trace *made = nullptr;
  int status = ST_OK;
  try {
    MallocVec<Piece> ps;
    MallocVec<Point3> at;   // at[k]: crossing of piece k - 1 with piece k
    const size_t listed = size_t(bslistCount(pieces));
    ps.reserve(listed);
    at.resize(listed);
    // The corner from piece `prev` to piece `cur` (k): a clear left turn with a gap, the pieces
    // crossing once well inside their end segments.
    auto plainCorner = [&at](const Piece &prev, const Piece &cur, size_t k) {
      const TracePoint *e = prev.last.p1, *s = cur.first.p0;
      const double turn = turnSine(prev.last, cur.first);
      if (!(dist2(s, {e->x, e->y, 0.0}) > kGap * kGap) || !(turn > kTurn)) return false;
      // The list search takes the earlier trace first: the first piece before the last.
      Point3 &x = at[k];
      if (!(k == 0 ? clearCrossing(cur.first, prev.last, &x) : clearCrossing(prev.last, cur.first, &x))) return false;
      // The chaining goes on where the turn is largest: the cut-off ends, short and so less sure
      // of their direction, must turn clearly less than the next piece.
      const double shorter = std::sqrt(least(dist2(s, x), dist2(e, x)));
      return turn * shorter > kSure * (std::fabs(x.x) + std::fabs(x.y) + 1.0);
    };
    auto *head = static_cast<TraceListNode *>(pieces);
    TraceListNode *node = head;
    do {
      Piece p;  // set whole by readPiece
      if (!readPiece(node->trace, &p)) return ST_OK;
      ps.push_back(p);
      if (ps.size() > 1 && !plainCorner(ps[ps.size() - 2], p, ps.size() - 1)) return ST_OK;
      node = node->next;
    } while (node != head);
    const size_t m = ps.size();
    if (m < 3) return ST_OK;
    // The last piece may end where the first starts: they touch there, and the cut puts both
    // ends onto the touching point.
    const Piece &last = ps[m - 1];
    const bool joined = last.last.p1->x == ps[0].first.p0->x && last.last.p1->y == ps[0].first.p0->y;
    bool ontoLast = false;
    if (joined) {
      const Piece &cur = ps[0];
      Point3 p[2]{};
      double u[2], w[2];
      int count = 0;
      if (traceSegmentIntersect(&cur.first, &last.last, &p[0], &u[0], &w[0], &p[1], &u[1], &w[1], &count) != ST_OK ||
          count != 1 || !(std::hypot(cur.first.p0->x - p[0].x, cur.first.p0->y - p[0].y) <= kZero) ||
          !(u[0] < kClear) || !(w[0] > 1.0 - kClear) || !(std::fabs(turnSine(last.last, cur.first)) > kTurn))
        return ST_OK;
      at[0] = p[0];
      ontoLast = std::fabs(w[0] - 1.0) <= kZero;
    } else if (!plainCorner(last, ps[0], 0)) {
      return ST_OK;
    }
    // A piece of one segment: its start place comes before its end place, well apart.
    for (size_t k = 0; k < m; ++k) {
      const Piece &p = ps[k];
      if (p.points != 2) continue;
      const Point3 &a = at[k], &b = at[(k + 1) % m];
      const double dx = p.first.p1->x - p.first.p0->x, dy = p.first.p1->y - p.first.p0->y;
      if (!((b.x - a.x) * dx + (b.y - a.y) * dy > 0.0)) return ST_OK;
      // The distance is never below either coordinate gap.
      const double gx = b.x - a.x, gy = b.y - a.y;
      if (!(std::fabs(gx) > kClear || std::fabs(gy) > kClear) && !(std::hypot(gx, gy) > kClear)) return ST_OK;
    }
    if (othersMeet(ps)) return ST_OK;
    // The chaining starts at the first start of a piece that nothing ends at: the first piece's
    // own, or with the first and last joined the second piece's; the loop begins after it.
    // Each piece gives as many records as it has, so its nodes move into the loop in turn.
    const size_t begin = joined ? 1 : 0;
    if ((status = ringCreate(int(sizeof(TracePoint)), &made)) == ST_OK)
      for (size_t i = 0; i < m; ++i) {
        const size_t k = (begin + i) % m;
        placeMiddle(ps[k], at[k], at[(k + 1) % m], k == m - 1 && ontoLast);
        bslistAppendList(ps[k].trace->used, &made->used);
        ps[k].trace->used = nullptr;
      }
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  if (status != ST_OK) {
    if (made) ringFree(&made);
    return status;
  }
  *loop = made;
  return ST_OK;
}
