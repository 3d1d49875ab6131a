// Adjustment of the closed part profile for the approach side and the insert: wherever the
// outline turns back against the approach, or descends more steeply than the insert can follow,
// it is cut there and closed by straight lines so that the region behind counts as part.

#include <cmath>
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/bslist.h"
#include "core/array.h"
#include "core/cv.h"
#include "core/status.h"
#include "machining/ttool.h"
#include "trace/trace_arc.h"
#include "trace/trace_distance.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"
#include "turning/TPath.h"
#include "turning/TURNCutPattern.h"
#include "turning/TraceTurning.h"
#include "turning/TraceTurning_adjust.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Degrees: far below any angle a profile means, far above the rounding of an angle taken from
// points a few hundred units from the origin.
constexpr double kAngleTolerance = 1e-7;

TracePoint *rec(RingNode *node) { return static_cast<TracePoint *>(node->data); }
RingNode *firstNode(const Trace *t) { return t ? static_cast<RingNode *>(t->used) : nullptr; }

int orientationOf(const Trace *t) {
  int o = 0;
  traceGetOrientation(t, &o);
  return o;
}

enum class Variant { Split0, Split1, Mono0, Mono1, Raise, SteepCW, SteepCCW };

bool walksClockwise(Variant v) { return v == Variant::Split0 || v == Variant::Mono0 || v == Variant::SteepCW; }

// The polyline through the points as a one-trace list.
int polylineList(const std::vector<Point3> &points, TraceList *out) {
  *out = nullptr;
  if (points.size() < 2) return ST_OK;
  int status = traceListCreateLine(&points[0], &points[1], out, nullptr);
  for (size_t i = 2; status == ST_OK && i < points.size(); ++i) {
    TracePoint p{};
    p.x = points[i].x;
    p.y = points[i].y;
    p.z = points[i].z;
    status = ringAppend(static_cast<TraceListNode *>(*out)->trace, &p);
  }
  if (status != ST_OK) traceFreeList(out);
  return status;
}

struct SearchState {
  double top = 0.0;          // the raise variant's box top
  double insertAngle = 0.0;  // degrees
  Point3 *lastCut = nullptr;
  int *cutFlag = nullptr;
  bool checkViews = false;   // each view taken over compared with the outline walked afresh
};

// Outcome of the candidate search on one walk copy.
struct Candidate {
  int index = -1;
  Point3 p{};
};

// Whether the walk turns at P (coming from A, going on to B) the way the variant looks for.
bool turnsAt(Variant v, const Point3 &A, const Point3 &P, const Point3 &B, const SearchState &st, double tol7) {
  switch (v) {
    case Variant::Split0:
    case Variant::Split1:
    case Variant::Raise: {
      int dir = 0;
      bsTurnDirection2D(&A, &P, &B, &dir);
      const bool sameX = std::fabs(A.x - P.x) <= 1e-6;
      if (v == Variant::Split1) return B.x > P.x + 1e-6 && (A.x > P.x + 1e-6 || sameX) && dir == 1;
      return B.x < P.x - 1e-6 && (A.x < P.x - 1e-6 || sameX) && dir == (v == Variant::Split0 ? -1 : 1);
    }
    case Variant::Mono0:
    case Variant::Mono1: {
      int side = 0;
      cvOrientation2D(&A, &P, &B, &side);
      const bool sameY = std::fabs(A.y - P.y) <= 1e-6;
      if (v == Variant::Mono0) return B.y > P.y + 1e-6 && (A.y > P.y + 1e-6 || sameY) && side == -1;
      return B.y < P.y - 1e-6 && (A.y < P.y - 1e-6 || sameY) && side == 1;
    }
    case Variant::SteepCW:
    case Variant::SteepCCW: {
      const double lin = std::hypot(P.x - A.x, P.y - A.y), lout = std::hypot(B.x - P.x, B.y - P.y);
      if (lin < 1e-6 || lout < 1e-6) return false;
      const Point3 din{(P.x - A.x) / lin, (P.y - A.y) / lin, 0.0};
      const Point3 dout{(B.x - P.x) / lout, (B.y - P.y) / lout, 0.0};
      if (std::fabs(din.x * dout.x + din.y * dout.y - 1.0) <= 1e-6) return false;
      const Point3 xAxis{1.0, 0.0, 0.0};
      double phi = 0.0;
      bsAngleBetweenVectors2D(&xAxis, &dout, nullptr, nullptr, &phi);
      // A closing line drawn at the limit angle must not count as steeper than the limit when
      // its angle, taken back from long coordinates, comes out a rounding off.
      bool turn = false;
      if (v == Variant::SteepCW) {
        const double limit = 360.0 - st.insertAngle;
        turn = phi >= 269.0 - kAngleTolerance && phi < limit - kAngleTolerance;
      } else {
        const double limit = 180.0 + st.insertAngle;
        turn = phi >= 180.0 + tol7 && phi > limit + kAngleTolerance;
      }
      if (turn && st.cutFlag && *st.cutFlag && st.lastCut &&
          std::hypot(st.lastCut->x - P.x, st.lastCut->y - P.y) <= tol7)
        turn = false;
      return turn;
    }
  }
  return false;
}

Candidate findTurn(Variant v, const std::vector<Point3> &pts, int start, const SearchState &st, double tol7) {
  Candidate found;
  const int n = int(pts.size());
  const bool closed = n >= 2 && pts[0].x == pts[n - 1].x && pts[0].y == pts[n - 1].y;
  const int last = closed ? n - 2 : n - 1;
  for (int i = 1; i <= last; ++i) {
    if (i <= start) continue;
    const Point3 &P = pts[size_t(i)];
    const Point3 &A = pts[size_t(i - 1)];
    Point3 B;
    if (i + 1 < n)
      B = pts[size_t(i + 1)];
    else if (closed)
      B = pts[1];
    else
      continue;
    if (turnsAt(v, A, P, B, st, tol7)) {
      found.index = i;
      found.p = P;
      return found;
    }
  }
  return found;
}

// The work copy (re-seamed at the origin, walking the variant's way) and its walk copy points.
// `own` is a loop of the previous round that becomes the work copy itself instead of a copy.
int prepareCopies(Variant v, double tol7, const Trace *profile, Trace *own, Trace **work,
                  std::vector<Point3> *pts, Trace **walkOut) {
  *work = nullptr;
  *walkOut = nullptr;
  Trace *w = own;
  int status = own ? ST_OK : traceCopy(profile, &w);
  if (status != ST_OK) return status;
  const Point3 origin{0.0, 0.0, 0.0};
  traceSetStartAtPoint(&origin, w);
  const int o = orientationOf(w);
  const int wanted = walksClockwise(v) ? -1 : 1;
  if (o == -wanted) ringReverse(w);
  Trace *walk = nullptr;
  status = traceHasArcs(w) ? traceLinearize(tol7, w, &walk) : traceCopy(w, &walk);
  if (status == ST_OK) status = traceRemoveZeroSegments(&walk);
  if (status == ST_OK && walk) status = traceSimplify(1e-6, nullptr, nullptr, walk);
  if (status != ST_OK) {
    ringFree(&walk);
    ringFree(&w);
    return status;
  }
  pts->clear();
  if (RingNode *first = firstNode(walk)) {
    RingNode *n = first;
    do {
      pts->push_back({rec(n)->x, rec(n)->y, rec(n)->z});
      n = n->next;
    } while (n != first);
  }
  *work = w;
  *walkOut = walk;
  return ST_OK;
}

// The raise closes only the shadow of the turn point: the line straight out from Q to where it
// first meets the outline again, above the recess behind the turn (a little beyond, so that the
// split finds the crossing on an arc too). Running on to the axis at the chuck, as a line to the
// box top would, makes the whole bore from there to the turn point part. A line that meets
// nothing below the box top closes nothing.
int raiseLine(double top, double tol7, const Point3 &Q, const Trace *walk, TraceList *out, bool *stop) {
  double hit = top;
  if (RingNode *first = firstNode(walk)) {
    RingNode *n = first;
    do {
      const TracePoint *a = rec(n), *b = rec(n->next);
      if (n->next != first || a->x != b->x || a->y != b->y) {
        if ((a->x - Q.x) * (b->x - Q.x) <= 0.0 && a->x != b->x) {
          const double y = a->y + (Q.x - a->x) * (b->y - a->y) / (b->x - a->x);
          if (y > Q.y + 1e-6 && y < hit) hit = y;
        }
      }
      n = n->next;
    } while (n != first);
  }
  if (!(hit < top)) {
    *stop = true;
    return ST_OK;
  }
  return polylineList({Q, {Q.x, std::fmin(top, hit + 2.0 * tol7), 0.0}}, out);
}

// The closing polyline from Q for the variant, as a list; an empty list with *stop set means the
// search ends here and the work copy is the result.
int closingPolyline(Variant v, const SearchState &st, double tol7, const Point3 &Q, const Trace *work,
                    const Trace *walk, TraceList *out, bool *stop) {
  *out = nullptr;
  *stop = false;
  const Point3 origin{0.0, 0.0, 0.0};
  switch (v) {
    case Variant::Split0:
    case Variant::Split1:
      if (std::fabs(Q.y) < 1e-6 || std::fabs(Q.x) <= 1e-6) {
        *stop = true;
        return ST_OK;
      }
      return polylineList({Q, {Q.x, 0.0, 0.0}, origin}, out);
    case Variant::Mono0:
    case Variant::Mono1: {
      if (std::fabs(Q.x) < 1e-6) {
        *stop = true;
        return ST_OK;
      }
      const Point3 onAxis{0.0, Q.y, 0.0};
      int inside = 0;
      traceIsPointInside(&onAxis, work, &inside);
      std::vector<Point3> points{Q, onAxis};
      if (inside == 0) points.push_back(origin);
      int status = polylineList(points, out);
      if (status == ST_OK) status = TraceTurningRemoveInside(walk, out);
      if (status != ST_OK) traceFreeList(out);
      return status;
    }
    case Variant::Raise:
      if (std::fabs(Q.y - st.top) < 1e-6 || std::fabs(Q.x) <= 1e-6) {
        *stop = true;
        return ST_OK;
      }
      return raiseLine(st.top, tol7, Q, walk, out, stop);
    case Variant::SteepCW: {
      const double limit = (360.0 - st.insertAngle) * kPi / 180.0;
      const Point3 u{std::cos(limit), std::sin(limit), 0.0};
      const double s = std::fabs((Q.y + u.y) - Q.y);
      if (s <= 1e-6) {
        *stop = true;
        return ST_OK;
      }
      const Point3 e{Q.x + (Q.y / s) * u.x, Q.y + (Q.y / s) * u.y, 0.0};
      return polylineList({Q, e, origin}, out);
    }
    case Variant::SteepCCW: {
      const double r2 = Q.x * Q.x + Q.y * Q.y;
      if (r2 < 1e-6) {
        *stop = true;
        return ST_OK;
      }
      const double r = std::sqrt(r2);
      const double limit = (180.0 + st.insertAngle) * kPi / 180.0;
      const Point3 e{Q.x + r * std::cos(limit), Q.y + r * std::sin(limit), 0.0};
      Trace *line = nullptr;
      int status = traceCreateLineIfApart(&Q, &e, &line);
      if (status != ST_OK) return status;
      if (!line || TraceTurningPreparePart(&line) != ST_OK || !line) {
        ringFree(&line);
        *stop = true;
        return ST_OK;
      }
      double length = 0.0;
      traceGetLength(line, &length);
      if (length < tol7) {
        ringFree(&line);
        *stop = true;
        return ST_OK;
      }
      const TracePoint *end = rec(firstNode(line)->prev);
      if (std::fabs(end->x) <= 1e-6 && end->y > 1e-6) {
        const TracePoint corner{};
        if ((status = ringAppend(line, &corner)) != ST_OK) {
          ringFree(&line);
          return status;
        }
      }
      TraceListNode *node = nullptr;
      if ((status = traceListCreateNode(line, &node)) != ST_OK) {
        ringFree(&line);
        return status;
      }
      bslistAppend(node, out);
      return ST_OK;
    }
  }
  return ST_OK;
}

// One cut-and-close search: walks from `start`, cuts at the first turn point and repeats on the
// closed result until no turn point is left.
int cutAndClose(Variant v, SearchState st, int start, const Trace *profile, Trace **result) {
  if (!result) return STATUS_ERR(ST_BAD_ARGS);
  *result = nullptr;
  if (!profile) return STATUS_ERR(ST_NULL_REF);
  double tol7 = 0.0;
  bsGetTolerance(7, &tol7);
  if (!(tol7 >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);

  const int chainFlag = walksClockwise(v) ? 1 : 0;
  Trace *owned = nullptr;   // the loop of the previous round
  const Trace *current = profile;
  std::vector<Point3> pts;
  // Each round moves the search past one more point; the cap only guards against a loop that
  // keeps growing as fast as it is walked.
  const long cap = 16L * (ringCount(profile) + 16);
  for (long round = 0;; ++round) {
    Trace *work = nullptr, *walk = nullptr;
    // The previous round's loop becomes this round's work copy; only its closure is still asked.
    const bool currentClosed = traceIsClosed(current);
    Trace *own = owned;
    owned = nullptr;
    current = nullptr;
    int status = ST_OK;
    try {
      status = prepareCopies(v, tol7, profile, own, &work, &pts, &walk);
    } catch (...) {
      status = STATUS_ERR(ST_NO_MEMORY);
    }
    if (status != ST_OK) return status;   // the copies, `own` included, are freed on failure
    if (round > cap) {
      ringFree(&work);
      ringFree(&walk);
      ringFree(&owned);
      return STATUS_ERR(ST_FAILURE);
    }
    const Candidate turn = findTurn(v, pts, start, st, tol7);
    if (turn.index < 0) {
      ringFree(&walk);
      ringFree(&owned);
      *result = work;
      return ST_OK;
    }
    Point3 Q{};
    double distance = 1e10, param = 0.0;
    RingNode *segment = nullptr;
    status = traceGetClosestPointXY(&turn.p, work, &Q, &distance, &param, nullptr, nullptr, &segment, nullptr);
    TraceList list = nullptr;
    bool stop = false;
    if (status == ST_OK) status = closingPolyline(v, st, tol7, Q, work, walk, &list, &stop);
    ringFree(&walk);
    if (status == ST_OK && stop) {
      traceFreeList(&list);
      ringFree(&owned);
      *result = work;
      return ST_OK;
    }
    // A cut only ever adds the region behind the turn point: the outline's area cannot shrink.
    double before = 0.0;
    const bool measured = status == ST_OK && traceGetArea(work, &before) == ST_OK;
    if (status == ST_OK && segment) status = traceSplitAtPoint(work, segment, &Q, param, &list);
    ringFree(&work);
    if (status == ST_OK && bslistCount(list) > 1) status = traceListSplitAtIntersections(&list);
    if (status == ST_OK) status = traceListRemoveDegenerate(&list);
    if (status == ST_OK) status = tracegraphChainList(1e-6, chainFlag, &list);
    Trace *loop = nullptr;
    if (status == ST_OK) {
      traceListCloseWithin(1e-4, list);
      if (!list)
        status = STATUS_ERR(ST_FAILURE);
      else
        status = traceListTakeLargest(&list, &loop);
    }
    traceFreeList(&list);
    if (status == ST_OK && !currentClosed) status = STATUS_ERR(ST_FAILURE);
    // A chaining that lost most of the outline (a long closing line met at a grazing angle) is
    // a failure, not a smaller part.
    double after = 0.0;
    if (status == ST_OK && measured && traceGetArea(loop, &after) == ST_OK &&
        std::fabs(after) < 0.5 * std::fabs(before))
      status = STATUS_ERR(ST_FAILURE);
    if (status != ST_OK) {
      ringFree(&loop);
      ringFree(&owned);
      return status;
    }
    if (v == Variant::Raise && orientationOf(loop) == -1) ringReverse(loop);
    if (v == Variant::SteepCW || v == Variant::SteepCCW) {
      if (st.lastCut) *st.lastCut = turn.p;
      if (st.cutFlag) *st.cutFlag = 1;
    }
    start = turn.index;
    owned = loop;
    current = owned;
  }
}

// ---------------------------------------------------------------------------------------------
// The steep cuts walk on from each cut. A round changes the outline only near the cut point Q
// and where the closing line crosses it, so each round reads a window of the outline instead
// of all of it: the walk copy from an anchor before Q to a little past the next turn, and for
// the cut the outline with every stretch far from the closing line replaced by its chord
// ("bridge"); the pieces get their stretches back before they are chained. The outlines are
// those of a whole-outline round: whenever a window does not hold (a bridge cut, an anchor not
// found), the round falls back to the whole outline.

// The box of a segment the closing line is tested against, from its points alone (the same each
// round the segment lives); none when arcBox cannot say.
struct SegmentBox {
  double minX, minY, maxX, maxY;
  bool boxed;
  bool plain;   // boxed, and no NaN in the box: a block's union box speaks for it
};

// A run of segments from..to-1 of a view with the union of their boxes: the closing line
// staying clear of it stays clear of each of them.
struct SegmentBlock {
  int from, to;
  BBox box;
  bool plain;   // every segment's box plain
};

// Segments of a work outline by node index, with the nodes' places, the indices of the nodes
// flagged 0x40 (ascending) and each segment's box, read in the one walk over the outline; and
// blocks of its segments (ascending and apart, not all segments in one) kept from the scans.
// The boxes lie in a pool the segments point into, so that a patch moves the pointers only.
struct OutlineView {
  std::vector<RingNode *> nodes;
  std::vector<int> segStart, segEnd;
  std::vector<double> x;   // the nodes' xs (their ys are read from the nodes)
  std::vector<int> pieceStarts;
  std::vector<int> boxAt;   // each segment's box in the pool
  std::vector<SegmentBox> boxPool;
  std::vector<SegmentBlock> blocks;

  const SegmentBox &box(int k) const { return boxPool[size_t(boxAt[size_t(k)])]; }
  double yAt(size_t i) const { return rec(nodes[i])->y; }
  int poolBox(const SegmentBox &b) {
    boxPool.push_back(b);
    return int(boxPool.size()) - 1;
  }
  // The pool in segment order once most of it is boxes of segments gone.
  void compactBoxes() {
    if (boxPool.size() <= 2 * boxAt.size() + 64) return;
    std::vector<SegmentBox> pool;
    pool.reserve(boxAt.size());
    for (int &at : boxAt) {
      pool.push_back(boxPool[size_t(at)]);
      at = int(pool.size()) - 1;
    }
    boxPool.swap(pool);
  }

  void clear() {
    blocks.clear();
    nodes.clear();
    segStart.clear();
    segEnd.clear();
    x.clear();
    pieceStarts.clear();
    boxAt.clear();
    boxPool.clear();
  }
  // Adds the node; whether it is an arc's middle point.
  bool take(RingNode *n) {
    const TracePoint *p = rec(n);
    if (p->flags & TRACE_POINT_PIECE_START) pieceStarts.push_back(int(nodes.size()));
    nodes.push_back(n);
    x.push_back(p->x);
    return (p->flags & TRACE_POINT_ARC) != 0;
  }
  void addSegment(int i0, int i1);
};

// The block over the view's segments from..to-1.
SegmentBlock blockOf(const OutlineView &view, int from, int to) {
  SegmentBlock b{from, to, {}, true};
  bsInitBox(&b.box);
  for (int k = from; k < to; ++k) {
    const SegmentBox &s = view.box(k);
    b.plain = b.plain && s.plain;
    b.box.minX = std::min(b.box.minX, s.minX);
    b.box.minY = std::min(b.box.minY, s.minY);
    b.box.maxX = std::max(b.box.maxX, s.maxX);
    b.box.maxY = std::max(b.box.maxY, s.maxY);
  }
  return b;
}

// A box around the arc from a through m to b.
bool arcBox(const TracePoint *a, const TracePoint *m, const TracePoint *b, BBox *box) {
  const double ax = a->x, ay = a->y, bx = m->x - ax, by = m->y - ay, cx = b->x - ax, cy = b->y - ay;
  const double d = 2.0 * (bx * cy - by * cx);
  const double chord = std::hypot(bx, by) + std::hypot(cx - bx, cy - by);
  double r = 0.0, ux = 0.0, uy = 0.0;
  if (std::fabs(d) > 0.0) {
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    ux = (cy * b2 - by * c2) / d;
    uy = (bx * c2 - cx * b2) / d;
    r = std::hypot(ux, uy);
  }
  if (!(std::fabs(d) > 0.0) || !std::isfinite(r) || r > chord) {
    box->minX = std::fmin(box->minX, m->x) - chord;
    box->maxX = std::fmax(box->maxX, m->x) + chord;
    box->minY = std::fmin(box->minY, m->y) - chord;
    box->maxY = std::fmax(box->maxY, m->y) + chord;
    return std::isfinite(chord);
  }
  box->minX = ax + ux - r;
  box->maxX = ax + ux + r;
  box->minY = ay + uy - r;
  box->maxY = ay + uy + r;
  return true;
}

// The XY box of the chord from p0 to p1.
BBox chordBox(const TracePoint *p0, const TracePoint *p1) {
  BBox box;
  bsInitBox(&box);
  box.minX = std::fmin(p0->x, p1->x);
  box.maxX = std::fmax(p0->x, p1->x);
  box.minY = std::fmin(p0->y, p1->y);
  box.maxY = std::fmax(p0->y, p1->y);
  return box;
}

// The boxes of the segment from p0 to p2 (through m for an arc).
SegmentBox boxOf(const TracePoint *p0, const TracePoint *m, const TracePoint *p2) {
  BBox box = chordBox(p0, p2);
  // An arc lies in its circle's box, or in its three points' box grown by the distances
  // between them when the circle is too large to say.
  SegmentBox s{};
  s.boxed = !m || arcBox(p0, m, p2, &box);
  s.minX = box.minX;
  s.minY = box.minY;
  s.maxX = box.maxX;
  s.maxY = box.maxY;
  s.plain = s.boxed && !std::isnan(s.minX) && !std::isnan(s.minY) && !std::isnan(s.maxX) && !std::isnan(s.maxY);
  return s;
}

void OutlineView::addSegment(int i0, int i1) {
  segStart.push_back(i0);
  segEnd.push_back(i1);
  const TracePoint *m = i1 - i0 == 2 ? rec(nodes[size_t(i0 + 1)]) : nullptr;
  boxAt.push_back(poolBox(boxOf(rec(nodes[size_t(i0)]), m, rec(nodes[size_t(i1)]))));
}

// The segments as traceNextSegment finds them, in one walk: false for a single point, a circle
// or an arc left dangling at the end.
bool viewOutline(const Trace *w, OutlineView *view) {
  view->clear();
  RingNode *first = firstNode(w);
  if (!first) return false;
  RingNode *last = first->prev;
  if (last == first) return false;
  view->take(first);
  for (RingNode *n = first; n != last;) {
    const int i = int(view->nodes.size()) - 1;
    RingNode *b = n->next;
    if (view->take(b)) {
      if (b == last) return false;
      RingNode *m = b->next;
      if (view->take(m)) return false;
      view->addSegment(i, i + 2);
      n = m;
    } else {
      view->addSegment(i, i + 1);
      n = b;
    }
  }
  return true;
}

// A run of an earlier view's nodes moved whole into a new loop, between copies of its end nodes
// `from` and `to`: its segments are k..j there.
struct MovedRun {
  RingNode *head;
  int from, to, k, j;
  bool piecesKept;   // its nodes' 0x40 as they were (else cleared)
};

// Moves the entries of v at the runs' old places to their new ones (shift[r] apart), the runs in
// ascending order and apart in both: those moving down first, in order, then the others from the
// last, so no entry is overwritten before it moves.
template <class T>
void shiftRuns(std::vector<T> &v, const std::vector<std::pair<int, int>> &from, const std::vector<int> &shift) {
  for (size_t r = 0; r < from.size(); ++r)
    if (shift[r] < 0)
      std::copy(v.begin() + from[r].first, v.begin() + from[r].second, v.begin() + from[r].first + shift[r]);
  for (size_t r = from.size(); r-- > 0;)
    if (shift[r] > 0)
      std::copy_backward(v.begin() + from[r].first, v.begin() + from[r].second, v.begin() + from[r].second + shift[r]);
}

// Adds d to the entries from..to-1 (a plain loop over locals, which vectorizes).
void addTo(std::vector<int> &v, int from, int to, int d) {
  int *p = v.data();
  for (int k = from; k < to; ++k) p[k] += d;
}

// Turns the view of an outline into that of a loop made of fresh nodes and of runs moved over
// from the outline, as viewOutline reads it: the fresh nodes are walked, the runs' entries shift
// in place. False when the loop does not read so or its runs come in another order (the view is
// left unusable then: viewOutline is needed).
bool patchView(OutlineView *view, const std::vector<MovedRun> &runs, const Trace *loop) {
  RingNode *first = firstNode(loop);
  if (!first) return false;
  RingNode *last = first->prev;
  if (last == first) return false;
  // The loop read first, the view as it is: fresh nodes and segments at their new places, and
  // where each run goes.
  struct FreshNode {
    int at;
    RingNode *node;
  };
  struct FreshSegment {
    int at, start, end;
    SegmentBox box;
  };
  struct Placed {
    const MovedRun *run;
    int node, seg;   // the new places of the run's first node and first segment
  };
  std::vector<FreshNode> nodes;
  std::vector<FreshSegment> segs;
  std::vector<Placed> placed;
  std::vector<int> pieces;
  int count = 0, segCount = 0;
  auto take = [&](RingNode *n) {
    const TracePoint *p = rec(n);
    if (p->flags & TRACE_POINT_PIECE_START) pieces.push_back(count);
    nodes.push_back({count++, n});
    return (p->flags & TRACE_POINT_ARC) != 0;
  };
  auto segment = [&](int i0, RingNode *n0, RingNode *m, RingNode *n1) {
    segs.push_back({segCount++, i0, m ? i0 + 2 : i0 + 1, boxOf(rec(n0), m ? rec(m) : nullptr, rec(n1))});
  };
  take(first);
  for (RingNode *n = first; n != last;) {
    const int i = count - 1;
    RingNode *b = n->next;
    const MovedRun *run = nullptr;
    for (const MovedRun &r : runs)
      if (r.head == b) run = &r;
    if (run) {
      if (rec(n)->x != view->x[size_t(run->from)] || rec(n)->y != view->yAt(size_t(run->from))) return false;
      if (!placed.empty() && placed.back().run->to > run->from) return false;
      placed.push_back({run, count, segCount});
      if (run->piecesKept) {
        const auto lo = std::upper_bound(view->pieceStarts.begin(), view->pieceStarts.end(), run->from);
        const auto hi = std::lower_bound(lo, view->pieceStarts.end(), run->to);
        const size_t at = pieces.size();
        pieces.insert(pieces.end(), lo, hi);
        addTo(pieces, int(at), int(pieces.size()), count - 1 - run->from);
      }
      count += run->to - run->from - 1;
      segCount += run->j - run->k + 1;
      RingNode *to = view->nodes[size_t(run->to - 1)]->next;
      if (rec(to)->x != view->x[size_t(run->to)] || rec(to)->y != view->yAt(size_t(run->to))) return false;
      if (take(to)) return false;
      n = to;
      continue;
    }
    if (take(b)) {
      if (b == last) return false;
      RingNode *m = b->next;
      if (take(m)) return false;
      segment(i, n, b, m);
      n = m;
    } else {
      segment(i, n, nullptr, b);
      n = b;
    }
  }
  // The runs' entries to their new places, then the fresh ones between them.
  std::vector<std::pair<int, int>> nodeRuns, segRuns;
  std::vector<int> nodeShift, segShift;
  for (const Placed &p : placed) {
    nodeRuns.emplace_back(p.run->from + 1, p.run->to);
    nodeShift.push_back(p.node - (p.run->from + 1));
    segRuns.emplace_back(p.run->k, p.run->j + 1);
    segShift.push_back(p.seg - p.run->k);
  }
  // The blocks within the runs go with them; the fresh segments' are made when first scanned.
  std::vector<SegmentBlock> blocks;
  size_t b = 0;
  for (size_t r = 0; r < placed.size(); ++r) {
    while (b < view->blocks.size() && view->blocks[b].from < segRuns[r].first) ++b;
    for (; b < view->blocks.size() && view->blocks[b].to <= segRuns[r].second; ++b) {
      SegmentBlock moved = view->blocks[b];
      moved.from += segShift[r];
      moved.to += segShift[r];
      blocks.push_back(moved);
    }
  }
  view->blocks.swap(blocks);
  const size_t n0 = view->nodes.size(), s0 = view->segStart.size();
  view->nodes.resize(std::max(n0, size_t(count)));
  view->x.resize(std::max(n0, size_t(count)));
  view->segStart.resize(std::max(s0, size_t(segCount)));
  view->segEnd.resize(std::max(s0, size_t(segCount)));
  view->boxAt.resize(std::max(s0, size_t(segCount)));
  shiftRuns(view->nodes, nodeRuns, nodeShift);
  shiftRuns(view->x, nodeRuns, nodeShift);
  shiftRuns(view->segStart, segRuns, segShift);
  shiftRuns(view->segEnd, segRuns, segShift);
  shiftRuns(view->boxAt, segRuns, segShift);
  for (size_t r = 0; r < placed.size(); ++r)
    if (nodeShift[r] != 0) {
      const int from = placed[r].seg, to = from + (segRuns[r].second - segRuns[r].first);
      addTo(view->segStart, from, to, nodeShift[r]);
      addTo(view->segEnd, from, to, nodeShift[r]);
    }
  for (const FreshNode &f : nodes) {
    view->nodes[size_t(f.at)] = f.node;
    view->x[size_t(f.at)] = rec(f.node)->x;
  }
  for (const FreshSegment &f : segs) {
    view->segStart[size_t(f.at)] = f.start;
    view->segEnd[size_t(f.at)] = f.end;
    view->boxAt[size_t(f.at)] = view->poolBox(f.box);
  }
  view->nodes.resize(size_t(count));
  view->x.resize(size_t(count));
  view->segStart.resize(size_t(segCount));
  view->segEnd.resize(size_t(segCount));
  view->boxAt.resize(size_t(segCount));
  view->compactBoxes();
  view->pieceStarts.swap(pieces);
  return true;
}

// A trace of copies of the nodes from..to (indices of the view).
int traceOfNodes(const OutlineView &view, int from, int to, Trace **out) {
  *out = nullptr;
  Trace *t = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &t);
  for (int i = from; status == ST_OK && i <= to; ++i) status = ringAppend(t, rec(view.nodes[size_t(i)]));
  if (status != ST_OK) {
    ringFree(&t);
    return status;
  }
  *out = t;
  return ST_OK;
}

// The walk copy of a trace: stroked, zero segments out, simplified within 1e-6.
int walkPointsOf(double tol7, const Trace *t, std::vector<Point3> *pts) {
  pts->clear();
  Trace *walk = nullptr;
  int status = traceHasArcs(t) ? traceLinearize(tol7, t, &walk) : traceCopy(t, &walk);
  if (status == ST_OK) status = traceRemoveZeroSegments(&walk);
  if (status == ST_OK && walk) status = traceSimplify(1e-6, nullptr, nullptr, walk);
  if (status == ST_OK) {
    if (RingNode *first = firstNode(walk)) {
      RingNode *n = first;
      do {
        pts->push_back({rec(n)->x, rec(n)->y, rec(n)->z});
        n = n->next;
      } while (n != first);
    }
  }
  ringFree(&walk);
  return status;
}

// Whether the segment from a to b passes through the box.
bool segmentMeetsBox(const Point3 &a, const Point3 &b, const BBox &box) {
  double t0 = 0.0, t1 = 1.0;
  const double d[2] = {b.x - a.x, b.y - a.y};
  const double p0[2] = {a.x, a.y};
  const double lo[2] = {box.minX, box.minY}, hi[2] = {box.maxX, box.maxY};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0.0) {
      if (p0[k] < lo[k] || p0[k] > hi[k]) return false;
      continue;
    }
    double u0 = (lo[k] - p0[k]) / d[k], u1 = (hi[k] - p0[k]) / d[k];
    if (u0 > u1) std::swap(u0, u1);
    t0 = std::fmax(t0, u0);
    t1 = std::fmin(t1, u1);
    if (t0 > t1) return false;
  }
  return true;
}

bool nearPolyline(const std::vector<Point3> &line, BBox box, double margin) {
  box.minX -= margin;
  box.minY -= margin;
  box.maxX += margin;
  box.maxY += margin;
  for (size_t k = 0; k + 1 < line.size(); ++k)
    if (segmentMeetsBox(line[k], line[k + 1], box)) return true;
  return false;
}

bool samePlace(const TracePoint *a, const RingNode *b) {
  const auto *p = static_cast<const TracePoint *>(b->data);
  return a->x == p->x && a->y == p->y;
}

double pointSegmentDistance(const Point3 &p, const Point3 &a, const Point3 &b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  double t = l2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
  t = std::fmin(1.0, std::fmax(0.0, t));
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Distance of two segments in the plane (0 when they cross).
double segmentDistance(const Point3 &a, const Point3 &b, const Point3 &c, const Point3 &d) {
  auto cross = [](const Point3 &o, const Point3 &p, const Point3 &q) {
    return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
  };
  const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0.0;
  return std::fmin(std::fmin(pointSegmentDistance(a, c, d), pointSegmentDistance(b, c, d)),
                   std::fmin(pointSegmentDistance(c, a, b), pointSegmentDistance(d, a, b)));
}

struct Bridge {
  int from, to;   // node indices of the view: the chord's ends
  int k, j;       // its first and last segment
};

// The outline with the stretches far from the closing line replaced by chords, and with the run
// after the node `chordFrom` (unless -1) replaced by one chord to the outline's end; `qNode`
// receives the node of the reduced trace where the segment `qSeg` starts.
int reducedOutline(OutlineView &view, const std::vector<Point3> &line, int qSeg, int chordFrom, Trace **out,
                   RingNode **qNode, std::vector<Bridge> *bridges, int *untouched) {
  *out = nullptr;
  *qNode = nullptr;
  *untouched = 0;
  bridges->clear();
  // The segments up to the face chord's start (its run has one segment for each node).
  const int segs = chordFrom >= 0 ? int(view.segStart.size()) - (int(view.nodes.size()) - 1 - chordFrom)
                                  : int(view.segStart.size());
  if (segs < 1 || qSeg >= segs || (chordFrom >= 0 && view.segEnd[size_t(segs - 1)] != chordFrom)) return ST_FAILURE;
  // Far beyond every tolerance of the crossing search, whose parameter window grows with the
  // length of the closing line.
  double length = 0.0;
  for (size_t k = 0; k + 1 < line.size(); ++k)
    length += std::hypot(line[k + 1].x - line[k].x, line[k + 1].y - line[k].y);
  const double margin = 1e-3 + 1e-5 * length;
  // The segments the line comes near, ascending.
  std::vector<int> near;
  double lx0 = DBL_MAX, lx1 = -DBL_MAX, ly0 = DBL_MAX, ly1 = -DBL_MAX;
  for (const Point3 &p : line) {
    lx0 = std::fmin(lx0, p.x);
    lx1 = std::fmax(lx1, p.x);
    ly0 = std::fmin(ly0, p.y);
    ly1 = std::fmax(ly1, p.y);
  }
  // Blocks of segments whose union box the line stays clear of are passed over: the line stays
  // clear of each box in them. The view's blocks serve where they lie within the segments; the
  // others are made (up to kBlock segments, small neighbours joined) and kept for the next scan.
  constexpr int kBlock = 32;
  // Runs of up to kGroup kept blocks that follow one another are tried as one first: the line
  // clear of their union is clear of each of them.
  constexpr size_t kGroup = 32;
  std::vector<SegmentBlock> blocks;
  auto keep = [&blocks](const SegmentBlock &block) {
    if (!blocks.empty() && blocks.back().to == block.from && block.to - blocks.back().from <= kBlock) {
      SegmentBlock &joined = blocks.back();
      joined.to = block.to;
      joined.plain = joined.plain && block.plain;
      joined.box.minX = std::min(joined.box.minX, block.box.minX);
      joined.box.minY = std::min(joined.box.minY, block.box.minY);
      joined.box.maxX = std::max(joined.box.maxX, block.box.maxX);
      joined.box.maxY = std::max(joined.box.maxY, block.box.maxY);
    } else {
      blocks.push_back(block);
    }
  };
  size_t cached = 0;
  for (int b0 = 0; b0 < segs;) {
    while (cached < view.blocks.size() && view.blocks[cached].from < b0) ++cached;
    size_t e = cached;
    int groupEnd = b0;
    BBox group;
    bsInitBox(&group);
    for (; e < view.blocks.size() && e - cached < kGroup; ++e) {
      const SegmentBlock &g = view.blocks[e];
      if (g.from != groupEnd || g.to > segs || !g.plain) break;
      group.minX = std::min(group.minX, g.box.minX);
      group.minY = std::min(group.minY, g.box.minY);
      group.maxX = std::max(group.maxX, g.box.maxX);
      group.maxY = std::max(group.maxY, g.box.maxY);
      groupEnd = g.to;
    }
    if (e - cached >= 2 && !nearPolyline(line, group, margin)) {
      for (; cached < e; ++cached) keep(view.blocks[cached]);
      b0 = groupEnd;
      continue;
    }
    SegmentBlock block;
    if (cached < view.blocks.size() && view.blocks[cached].from == b0 && view.blocks[cached].to <= segs) {
      block = view.blocks[cached];
    } else {
      int end = std::min(segs, b0 + kBlock);
      if (cached < view.blocks.size()) end = std::min(end, view.blocks[cached].from);
      block = blockOf(view, b0, end);
    }
    keep(block);
    b0 = block.to;
    if (block.plain && !nearPolyline(line, block.box, margin)) continue;
    for (int k = block.from; k < block.to; ++k) {
      // A segment far outside the line's box is far from the line: an arc stays within twice its
      // three points' path of them (its circle's box, or the points' box grown by that path).
      const int i0 = view.segStart[size_t(k)], i1 = view.segEnd[size_t(k)];
      const double ax = view.x[size_t(i0)], ay = view.yAt(size_t(i0));
      const double bx = view.x[size_t(i1)], by = view.yAt(size_t(i1));
      // Plain comparisons: a NaN coordinate keeps the segment for the full test.
      double x0 = std::min(ax, bx), x1 = std::max(ax, bx), y0 = std::min(ay, by), y1 = std::max(ay, by);
      double reach = 0.0;
      if (i1 - i0 == 2) {
        const double mx = view.x[size_t(i0 + 1)], my = view.yAt(size_t(i0 + 1));
        x0 = std::min(x0, mx);
        x1 = std::max(x1, mx);
        y0 = std::min(y0, my);
        y1 = std::max(y1, my);
        reach = 2.5 * (std::fabs(mx - ax) + std::fabs(my - ay) + std::fabs(bx - mx) + std::fabs(by - my));
      }
      const double g = margin + reach + 1e-6 + 1e-9 * (std::fabs(x0) + std::fabs(x1) + std::fabs(y0) + std::fabs(y1));
      if (x0 - g > lx1 || lx0 > x1 + g || y0 - g > ly1 || ly0 > y1 + g) continue;
      const SegmentBox &s = view.box(k);
      // No box: the whole outline is cut.
      if (!s.boxed) return ST_FAILURE;
      BBox box;
      bsInitBox(&box);
      box.minX = s.minX;
      box.minY = s.minY;
      box.maxX = s.maxX;
      box.maxY = s.maxY;
      if (nearPolyline(line, box, margin)) near.push_back(k);
    }
  }
  for (; cached < view.blocks.size(); ++cached)
    if (view.blocks[cached].from >= segs) blocks.push_back(view.blocks[cached]);
  view.blocks.swap(blocks);
  // The segments before the first one the line comes near stay as they are, so do the walk
  // copy's points there. The outline's first segment of some length may meet the line's last
  // leg at the origin only (zero-length ones before it are copies of the origin).
  int s0 = 0;
  while (s0 < segs && samePlace(rec(view.nodes[size_t(view.segStart[size_t(s0)])]),
                                view.nodes[size_t(view.segEnd[size_t(s0)])]))
    ++s0;
  const auto firstAfter = std::upper_bound(near.begin(), near.end(), s0);
  *untouched = firstAfter != near.end() ? *firstAfter : segs;
  if (s0 < segs && std::binary_search(near.begin(), near.end(), s0) && line.size() >= 2) {
    const int i0 = view.segStart[size_t(s0)], i1 = view.segEnd[size_t(s0)];
    const TracePoint *p0 = rec(view.nodes[size_t(i0)]), *p1 = rec(view.nodes[size_t(i1)]);
    const Point3 &from = line[line.size() - 2], &to = line.back();
    const double ux = p1->x - p0->x, uy = p1->y - p0->y, vx = from.x - to.x, vy = from.y - to.y;
    const BBox box = chordBox(p0, p1);
    const bool atOrigin =
        i1 - i0 == 1 && p0->x == to.x && p0->y == to.y &&
        !nearPolyline(std::vector<Point3>(line.begin(), line.end() - 1), box, margin) &&
        (ux * vx + uy * vy < 0.0 || std::fabs(ux * vy - uy * vx) > 1e-3 * std::hypot(ux, uy) * std::hypot(vx, vy));
    if (!atOrigin) *untouched = 0;
  } else if (s0 >= segs) {
    *untouched = 0;
  }
  // The segments kept as they are: those near the line, Q's and the outline's first and last,
  // each with two on either side; ascending ranges (first, last) apart by at least one segment.
  std::vector<int> marks(near);
  marks.push_back(qSeg);
  marks.push_back(0);
  marks.push_back(segs - 1);
  std::sort(marks.begin(), marks.end());
  std::vector<std::pair<int, int>> ranges;
  for (int k : marks) {
    const int lo = std::max(0, k - 2), hi = std::min(segs - 1, k + 2);
    if (!ranges.empty() && lo <= ranges.back().second + 1)
      ranges.back().second = std::max(ranges.back().second, hi);
    else
      ranges.emplace_back(lo, hi);
  }
  // Runs of two or more far segments between them whose chord stays far too become bridges;
  // the others are kept as they are.
  struct Piece {
    int first, last;
    bool bridge;
  };
  std::vector<Piece> pieces;
  for (size_t r = 0; r < ranges.size(); ++r) {
    pieces.push_back({ranges[r].first, ranges[r].second, false});
    if (r + 1 == ranges.size()) break;
    const int k = ranges[r].second + 1, j = ranges[r + 1].first - 1;
    const int from = view.segStart[size_t(k)], to = view.segEnd[size_t(j)];
    const TracePoint *a = rec(view.nodes[size_t(from)]), *b = rec(view.nodes[size_t(to)]);
    bool far = j > k && std::hypot(b->x - a->x, b->y - a->y) > margin;
    // The chord itself must stay clear of the closing line.
    const Point3 pa{a->x, a->y, 0.0}, pb{b->x, b->y, 0.0};
    for (size_t m = 0; far && m + 1 < line.size(); ++m)
      if (segmentDistance(pa, pb, line[m], line[m + 1]) <= margin) far = false;
    if (far) bridges->push_back({from, to, k, j});
    pieces.push_back({k, j, far});
  }
  Trace *t = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &t);
  size_t b = 0;
  for (const Piece &piece : pieces) {
    if (piece.bridge) {
      // A bridge: its start point only; the next kept segment starts at its end.
      if (status == ST_OK) status = ringAppend(t, rec(view.nodes[size_t((*bridges)[b++].from)]));
      continue;
    }
    for (int k = piece.first; status == ST_OK && k <= piece.last; ++k)
      for (int i = view.segStart[size_t(k)]; status == ST_OK && i < view.segEnd[size_t(k)]; ++i) {
        status = ringAppend(t, rec(view.nodes[size_t(i)]));
        if (status == ST_OK && k == qSeg && i == view.segStart[size_t(k)]) *qNode = firstNode(t)->prev;
      }
  }
  if (status == ST_OK && chordFrom >= 0) status = ringAppend(t, rec(view.nodes[size_t(chordFrom)]));
  if (status == ST_OK) status = ringAppend(t, rec(view.nodes.back()));
  if (status != ST_OK) {
    ringFree(&t);
    return status;
  }
  *out = t;
  return ST_OK;
}

// Takes the run head..tail out of its ring and links it in behind n.
void moveRunBehind(RingNode *n, RingNode *head, RingNode *tail) {
  RingNode *before = head->prev, *after = tail->next, *next = n->next;
  before->next = after;
  after->prev = before;
  n->next = head;
  head->prev = n;
  tail->next = next;
  next->prev = tail;
}

// Gives the loop its bridged stretches back, the points' 0x40 cleared as the split clears it on
// every point it copies: the stretches' nodes move over from the outline the view reads (its
// first node stays). False, with nothing moved, when a bridge is not found whole or is found
// twice (the whole outline is cut then).
bool restoreStretches(const OutlineView &view, const std::vector<Bridge> &bridges, Trace *loop) {
  if (bridges.empty()) return true;
  RingNode *first = firstNode(loop);
  if (!first) return false;
  // The edges of the loop that are bridges.
  std::vector<std::pair<RingNode *, size_t>> at;
  std::vector<char> seen(bridges.size(), 0);
  for (RingNode *n = first; n->next != first; n = n->next)
    for (size_t b = 0; b < bridges.size(); ++b) {
      const Bridge &br = bridges[b];
      if (samePlace(rec(n), view.nodes[size_t(br.from)]) && samePlace(rec(n->next), view.nodes[size_t(br.to)])) {
        if (seen[b]) return false;
        seen[b] = 1;
        at.emplace_back(n, b);
        break;
      }
    }
  if (at.size() != bridges.size()) return false;
  for (const auto &[n, b] : at) {
    const Bridge &br = bridges[b];
    moveRunBehind(n, view.nodes[size_t(br.from + 1)], view.nodes[size_t(br.to - 1)]);
    for (auto k = std::lower_bound(view.pieceStarts.begin(), view.pieceStarts.end(), br.from + 1);
         k != view.pieceStarts.end() && *k < br.to; ++k)
      rec(view.nodes[size_t(*k)])->flags &= ~TRACE_POINT_PIECE_START;
  }
  return true;
}

// The area terms of the arcs met so far, one for each chord of the stroke traceArcAreaTerm
// adds them over, by the arc's three points. An arc comes round again in round after round;
// its terms are added in the same order as the stroke's.
class ArcAreaTerms {
 public:
  int add(const Point3 &a, const Point3 &b, const Point3 &c, double *sum) {
    Key key;
    const Point3 *p[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
      key.v[3 * i] = bitsOf(p[i]->x);
      key.v[3 * i + 1] = bitsOf(p[i]->y);
      key.v[3 * i + 2] = bitsOf(p[i]->z);
    }
    auto it = terms_.find(key);
    if (it == terms_.end()) {
      const Point3 *q = nullptr;
      int n = 0;
      Point3 chord[2];
      const int status = traceArcTermStroke(TRACE_SEG_ARC, &a, &b, &c, &q, &n, chord);
      if (status != ST_OK) return status;
      std::vector<double> t;
      for (int i = 0; i + 1 < n; ++i) t.push_back((q[i + 1].y - q[i].y) * (q[i].x + q[i + 1].x) / 2.0);
      it = terms_.emplace(key, std::move(t)).first;
    }
    for (double term : it->second) *sum += term;
    return ST_OK;
  }

 private:
  struct Key {
    uint64_t v[9];
    bool operator==(const Key &o) const { return std::memcmp(v, o.v, sizeof(v)) == 0; }
  };
  struct Hash {
    size_t operator()(const Key &k) const {
      uint64_t h = 1469598103934665603ull;
      for (uint64_t x : k.v) h = (h ^ x) * 1099511628211ull;
      return size_t(h ^ (h >> 29));
    }
  };
  static uint64_t bitsOf(double d) {
    uint64_t u = 0;
    std::memcpy(&u, &d, sizeof(u));
    return u;
  }
  std::unordered_map<Key, std::vector<double>, Hash> terms_;
};

// The signed area of a closed trace, summed as traceGetArea sums it (the arcs' terms from
// `arcs` when given).
int signedArea(const Trace *t, double *area, ArcAreaTerms *arcs = nullptr) {
  double sum = 0.0;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(t, &cursor, &seg)) {
    if (seg.kind == TRACE_SEG_LINE) {
      sum += (seg.p1->y - seg.p0->y) * (seg.p0->x + seg.p1->x) * 0.5;
    } else if (seg.kind == TRACE_SEG_ARC || seg.kind == TRACE_SEG_CIRCLE) {
      const Point3 a{seg.p0->x, seg.p0->y, seg.p0->z}, b{seg.p1->x, seg.p1->y, seg.p1->z},
          c{seg.p2->x, seg.p2->y, seg.p2->z};
      const int status = arcs && seg.kind == TRACE_SEG_ARC ? arcs->add(a, b, c, &sum)
                                                             : traceArcAreaTerm(seg.kind, &a, &b, &c, &sum);
      if (status != ST_OK) return status;
    }
  }
  *area = sum;
  return ST_OK;
}

// traceGetArea with the arcs' terms from `arcs`.
int unsignedArea(const Trace *t, double *area, ArcAreaTerms *arcs) {
  *area = 0.0;
  if (!t || !traceIsClosedXY(t)) return STATUS_ERR(ST_BAD_ARGS);
  double s = 0.0;
  int status = ST_OK;
  try {
    status = signedArea(t, &s, arcs);
  } catch (...) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  if (status == ST_OK) *area = std::fabs(s);
  return status;
}

// How many of the bridges run whole (from one end to the other) through the trace.
size_t bridgesIn(const OutlineView &view, const std::vector<Bridge> &bridges, const Trace *t) {
  size_t found = 0;
  RingNode *first = firstNode(t);
  if (!first || bridges.empty()) return 0;
  for (RingNode *n = first; n->next != first; n = n->next)
    for (const Bridge &br : bridges)
      if (samePlace(rec(n), view.nodes[size_t(br.from)]) && samePlace(rec(n->next), view.nodes[size_t(br.to)])) {
        ++found;
        break;
      }
  return found;
}

// A closing line Q, e, origin whose last leg runs down an axis (the y axis or the x axis) lies
// there over the outline's own last run along that axis, which holds the ends of the earlier
// cuts, each twice: the line split at them gives the loop those points again. The run below the
// highest of its points short of e then becomes one chord, and the loop gets the outline's nodes
// of the run back in its place. The view's index of the chord's upper end, or -1 when the run
// below e is not all pairs of piece starts.
int faceChordStart(const OutlineView &view, const std::vector<Point3> &line) {
  const size_t n = view.nodes.size();
  if (line.size() != 3 || n < 4 || line[2].x != 0.0 || line[2].y != 0.0) return -1;
  if (view.x[n - 1] != 0.0 || view.yAt(n - 1) != 0.0) return -1;
  const Point3 &e = line[1];
  const bool onY = std::fabs(e.x) <= 1e-6 && e.y > 1e-6, onX = std::fabs(e.y) <= 1e-6 && e.x > 1e-6;
  if (onY == onX) return -1;
  // The run's points have 0 across the axis, and their place along it grows walking back.
  auto across = [&view, onY](size_t i) { return onY ? view.x[i] : view.yAt(i); };
  auto along = [&view, onY](size_t i) { return onY ? view.yAt(i) : view.x[i]; };
  const double top = onY ? e.y : e.x;
  size_t i = n - 1;
  // Pairs of equal piece starts, each pair above the last and clear below e.
  while (i >= 3) {
    const size_t a = i - 2, b = i - 1;
    const TracePoint *pa = rec(view.nodes[a]), *pb = rec(view.nodes[b]);
    if (across(a) != 0.0 || across(b) != 0.0 || along(a) != along(b) || !(along(b) > along(i)) ||
        pa->flags != TRACE_POINT_PIECE_START || pb->flags != TRACE_POINT_PIECE_START || pa->z != 0.0 ||
        pb->z != 0.0 || along(a) >= top - 1e-3)
      break;
    i = a;
  }
  // Above the highest of those pairs the run goes on to e (or near it), or the outline leaves
  // the axis below e. The chord starts at that pair's second point.
  if (i == n - 1 || i < 2) return -1;
  const size_t up = i - 1;
  if (across(up) != 0.0 || (rec(view.nodes[up])->flags & TRACE_POINT_ARC)) return -1;
  if (!(along(up) >= top - 1e-3) && across(up - 1) == 0.0) return -1;
  return int(i + 1);
}

// The cut of one round on the outline with bridges: split at Q and at the closing line's
// crossings, chained, the largest loop taken (its area is the bridged loop's plus what the
// bridges left out of the outline), started at the origin and given its stretches back, the end
// face's run included (their nodes taken out of the outline the view reads, which only the
// caller's free reads then), the view made the loop's where it can be. No loop when the bridges
// do not come through whole or a step fails: the caller cuts the whole outline then. Only a
// failed allocation is returned.
int windowedCut(OutlineView &view, TraceList line, int qSeg, const Point3 &Q, double param, int chainFlag,
                double area, ArcAreaTerms *arcs, Trace **loop, double *signedAfter, int *untouched, bool *patched) {
  *loop = nullptr;
  *patched = false;
  std::vector<Point3> pts;
  if (RingNode *f = firstNode(static_cast<TraceListNode *>(line)->trace)) {
    RingNode *n = f;
    do {
      pts.push_back({rec(n)->x, rec(n)->y, 0.0});
      n = n->next;
    } while (n != f);
  }
  const int chordFrom = faceChordStart(view, pts);
  Trace *reduced = nullptr;
  RingNode *qNode = nullptr;
  std::vector<Bridge> bridges;
  int status = reducedOutline(view, pts, qSeg, chordFrom, &reduced, &qNode, &bridges, untouched);
  if (status != ST_OK || !qNode) {
    ringFree(&reduced);
    return status == ST_NO_MEMORY ? status : ST_OK;
  }
  double reducedArea = 0.0;
  status = signedArea(reduced, &reducedArea, arcs);
  TraceList list = nullptr;
  if (status == ST_OK) status = traceListCopy(line, &list);
  if (status == ST_OK) status = traceSplitAtPoint(reduced, qNode, &Q, param, &list);
  ringFree(&reduced);
  if (status == ST_OK && bslistCount(list) > 1) status = traceListSplitAtIntersections(&list);
  // A chord never makes a piece degenerate: each is longer than the test's zero.
  if (status == ST_OK) status = traceListRemoveDegenerate(&list);
  if (status == ST_OK) status = tracegraphChainList(1e-6, chainFlag, &list);
  if (status != ST_OK || !list) {
    traceFreeList(&list);
    return status == ST_NO_MEMORY ? status : ST_OK;
  }
  traceListCloseWithin(1e-4, list);
  // The largest loop as traceListTakeLargest finds it, the bridged loop measured with the
  // stretches' share; a loop with some of the bridges only goes the whole way.
  TraceListNode *best = nullptr;
  double bestArea = -DBL_MAX, bestSigned = 0.0;
  auto *first = static_cast<TraceListNode *>(list);
  TraceListNode *node = first;
  bool whole = true;
  do {
    if (node->trace && traceIsClosedXY(node->trace)) {
      const size_t k = bridgesIn(view, bridges, node->trace);
      double s = 0.0;
      if (k != 0 && k != bridges.size()) whole = false;
      // Without bridges the area is traceGetArea's: the same sum, unsigned.
      if (whole && signedArea(node->trace, &s, arcs) == ST_OK) {
        if (k != 0) s += area - reducedArea;
        const double a = std::fabs(s);
        if (a > bestArea) {
          best = node;
          bestArea = a;
          bestSigned = s;
        }
      }
    }
    node = node->next;
  } while (node != first && whole);
  if (!whole || !best || (!bridges.empty() && bridgesIn(view, bridges, best->trace) != bridges.size())) {
    traceFreeList(&list);
    return ST_OK;
  }
  Trace *chosen = best->trace;
  best->trace = nullptr;
  traceFreeList(&list);
  const Point3 origin{0.0, 0.0, 0.0};
  traceSetStartAtPoint(&origin, chosen);
  // The face chord's edge, found once.
  RingNode *chord = nullptr;
  if (chordFrom >= 0) {
    const RingNode *from = view.nodes[size_t(chordFrom)], *to = view.nodes.back();
    RingNode *f = firstNode(chosen), *n = f;
    int found = 0;
    do {
      if (samePlace(rec(n), from) && samePlace(rec(n->next), to)) {
        chord = n;
        ++found;
      }
      n = n->next;
    } while (n != f);
    if (found != 1) {
      ringFree(&chosen);
      return ST_OK;
    }
  }
  if (!restoreStretches(view, bridges, chosen)) {
    ringFree(&chosen);
    return ST_OK;
  }
  std::vector<MovedRun> runs;
  for (const Bridge &br : bridges) runs.push_back({view.nodes[size_t(br.from + 1)], br.from, br.to, br.k, br.j, false});
  if (chord && size_t(chordFrom) + 2 < view.nodes.size()) {
    // The run's nodes between the chord's ends move over, piece starts as they are.
    moveRunBehind(chord, view.nodes[size_t(chordFrom + 1)], view.nodes[view.nodes.size() - 2]);
    const int segs = int(view.segStart.size()), face = segs - (int(view.nodes.size()) - 1 - chordFrom);
    runs.push_back({view.nodes[size_t(chordFrom + 1)], chordFrom, int(view.nodes.size()) - 1, face, segs - 1, true});
  }
  // The view becomes the loop's where the loop holds the runs (the next round's view).
  *patched = patchView(&view, runs, chosen);
  *loop = chosen;
  *signedAfter = bestSigned;
  return ST_OK;
}

// Whether the view is the one viewOutline reads from the outline.
bool sameView(const Trace *w, const OutlineView &view) {
  OutlineView walked;
  if (!viewOutline(w, &walked)) return false;
  auto bits = [](double d) { return std::bit_cast<uint64_t>(d); };
  auto sameBox = [&bits](const SegmentBox &a, const SegmentBox &b) {
    return bits(a.minX) == bits(b.minX) && bits(a.minY) == bits(b.minY) && bits(a.maxX) == bits(b.maxX) &&
           bits(a.maxY) == bits(b.maxY) && a.boxed == b.boxed && a.plain == b.plain;
  };
  // The blocks ascending and apart, each with its segments' union (a union with a NaN is
  // never read).
  int end = 0;
  for (const SegmentBlock &b : view.blocks) {
    if (b.from < end || b.to > int(walked.boxAt.size()) || b.from >= b.to) return false;
    end = b.to;
    const SegmentBlock fresh = blockOf(walked, b.from, b.to);
    const bool sameUnion = bits(fresh.box.minX) == bits(b.box.minX) && bits(fresh.box.minY) == bits(b.box.minY) &&
                           bits(fresh.box.maxX) == bits(b.box.maxX) && bits(fresh.box.maxY) == bits(b.box.maxY);
    if (fresh.plain != b.plain || (b.plain && !sameUnion)) return false;
  }
  if (walked.boxAt.size() != view.boxAt.size()) return false;
  for (size_t k = 0; k < view.boxAt.size(); ++k)
    if (view.boxAt[k] < 0 || size_t(view.boxAt[k]) >= view.boxPool.size() ||
        !sameBox(walked.box(int(k)), view.box(int(k))))
      return false;
  return walked.nodes == view.nodes && walked.segStart == view.segStart && walked.segEnd == view.segEnd &&
         walked.x == view.x && walked.pieceStarts == view.pieceStarts;
}

// cutAndClose for the steep variants, reading windows of the outline.
int steepCutAndClose(Variant v, SearchState st, int start, const Trace *profile, Trace **result) {
  if (!result) return STATUS_ERR(ST_BAD_ARGS);
  *result = nullptr;
  if (!profile) return STATUS_ERR(ST_NULL_REF);
  double tol7 = 0.0;
  bsGetTolerance(7, &tol7);
  if (!(tol7 >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);

  const int chainFlag = walksClockwise(v) ? 1 : 0;
  const int wanted = walksClockwise(v) ? -1 : 1;
  const Point3 origin{0.0, 0.0, 0.0};
  Trace *owned = nullptr;
  const Trace *current = profile;
  std::vector<Point3> pts;
  // The view of the outline; `patched` when the windowed cut made it that of its loop.
  OutlineView view;
  bool patched = false;
  // The anchor: a point of the outline before the last cut, its place in the walk copy.
  bool haveAnchor = false;
  Point3 anchorAt{};
  int anchorIndex = 0;
  // A windowed round hands on its loop already started at the origin, and the loop's signed
  // area, carried from round to round by the change the cut made.
  bool seamed = false, haveArea = false;
  double area = 0.0;
  ArcAreaTerms arcs;
  const long cap = 16L * (ringCount(profile) + 16);
  for (long round = 0;; ++round) {
    const bool currentClosed = traceIsClosed(current);
    Trace *work = owned;
    owned = nullptr;
    current = nullptr;
    int status = work ? ST_OK : traceCopy(profile, &work);
    if (status != ST_OK) return status;
    if (!seamed) traceSetStartAtPoint(&origin, work);
    int o = 0;
    if (haveArea && std::fabs(area) > 1e-6)
      o = area > 0.0 ? 1 : -1;
    else
      o = orientationOf(work);
    if (o == -wanted) {
      ringReverse(work);
      area = -area;
      patched = false;
    }
    const bool closedXY = traceIsClosedXY(work) != 0;
    bool viewed = false;
    try {
      if (!haveArea && closedXY) haveArea = signedArea(work, &area, &arcs) == ST_OK;
      if (patched) {
        if (st.checkViews && !sameView(work, view)) {
          ringFree(&work);
          return STATUS_ERR(ST_FAILURE);
        }
      } else {
        viewed = viewOutline(work, &view);
      }
      viewed = viewed || patched;
      patched = false;
    } catch (...) {
      ringFree(&work);
      return STATUS_ERR(ST_NO_MEMORY);
    }
    // The walk copy in windows from the anchor on, each twice as long as the last, until a
    // turn is found short of the window's end or the window reaches the outline's end.
    int a = 0, base = 0;
    if (viewed && haveAnchor && anchorIndex <= start) {
      for (size_t k = 0; k < view.segStart.size(); ++k) {
        const size_t i = size_t(view.segStart[k]);
        if (view.x[i] == anchorAt.x && view.yAt(i) == anchorAt.y) {
          a = int(k);
          base = anchorIndex;
          break;
        }
      }
    }
    Candidate turn;
    Trace *window = nullptr;
    int windowFirst = 0;
    const int segs = viewed ? int(view.segStart.size()) : 0;
    try {
      for (int count = 64; viewed;) {
        const int lastSeg = std::min(segs - 1, a + count - 1);
        const bool tail = lastSeg == segs - 1;
        ringFree(&window);
        windowFirst = view.segStart[size_t(a)];
        status = traceOfNodes(view, windowFirst, view.segEnd[size_t(lastSeg)], &window);
        if (status == ST_OK) status = walkPointsOf(tol7, window, &pts);
        if (status != ST_OK) break;
        // Short of the outline's end the last points may still change with what follows.
        const int n = int(pts.size());
        const int lastK = tail ? n - 2 : n - 2 - 16;
        turn = Candidate{};
        for (int k = 1; k <= lastK; ++k) {
          const int i = base + k;
          if (i <= start) continue;
          if (turnsAt(v, pts[size_t(k - 1)], pts[size_t(k)], pts[size_t(k + 1)], st, tol7)) {
            turn.index = i;
            turn.p = pts[size_t(k)];
            break;
          }
        }
        if (turn.index >= 0 || tail) break;
        count *= 2;
      }
      if (!viewed) {
        // The whole walk copy, as a round without windows reads it.
        status = walkPointsOf(tol7, work, &pts);
        if (status == ST_OK) turn = findTurn(v, pts, start, st, tol7);
      }
    } catch (...) {
      status = STATUS_ERR(ST_NO_MEMORY);
    }
    if (status != ST_OK) {
      ringFree(&window);
      ringFree(&work);
      return status;
    }
    if (round > cap) {
      ringFree(&window);
      ringFree(&work);
      return STATUS_ERR(ST_FAILURE);
    }
    if (turn.index < 0) {
      ringFree(&window);
      *result = work;
      return ST_OK;
    }
    Point3 Q{};
    double distance = 1e10, param = 0.0;
    RingNode *segment = nullptr;
    int qSeg = -1;
    if (viewed) {
      RingNode *wSegment = nullptr;
      status = traceGetClosestPointXY(&turn.p, window, &Q, &distance, &param, nullptr, nullptr, &wSegment, nullptr);
      if (status == ST_OK && wSegment) {
        int j = 0;
        for (RingNode *n = firstNode(window); n != wSegment; n = n->next) ++j;
        segment = view.nodes[size_t(windowFirst + j)];
        for (int k = a; k < segs; ++k)
          if (view.segStart[size_t(k)] == windowFirst + j) {
            qSeg = k;
            break;
          }
      }
    } else {
      status = traceGetClosestPointXY(&turn.p, work, &Q, &distance, &param, nullptr, nullptr, &segment, nullptr);
    }
    ringFree(&window);
    // The next anchor: a corner a few segments before the cut, which this round leaves alone.
    // Without one, the anchor of this round serves again: it lies before Q's segment.
    bool haveNext = haveAnchor && viewed && qSeg >= 0 && a <= qSeg && base == anchorIndex && a > 0;
    Point3 nextAt = anchorAt;
    int nextIndex = anchorIndex, nextSeg = a;
    if (viewed && qSeg >= 0) {
      for (int back = 3, got = 0; back <= 6 && !got; ++back) {
        const int k = qSeg - back;
        if (k < a) break;
        const TracePoint *p = rec(view.nodes[size_t(view.segStart[size_t(k)])]);
        for (int j = turn.index - base; j >= 0; --j)
          if (pts[size_t(j)].x == p->x && pts[size_t(j)].y == p->y) {
            got = 1;
            haveNext = true;
            nextSeg = k;
            nextAt = {p->x, p->y, 0.0};
            nextIndex = base + j;
            break;
          }
      }
    }
    TraceList list = nullptr;
    bool stop = false;
    if (status == ST_OK) status = closingPolyline(v, st, tol7, Q, work, nullptr, &list, &stop);
    if (status == ST_OK && stop) {
      traceFreeList(&list);
      *result = work;
      return ST_OK;
    }
    // A cut only ever adds the region behind the turn point: the outline's area cannot shrink.
    double before = 0.0;
    bool measured = false;
    if (status == ST_OK) {
      if (haveArea) {
        measured = closedXY;
        before = std::fabs(area);
      } else {
        measured = unsignedArea(work, &before, &arcs) == ST_OK;
      }
    }
    // The cut on the outline with bridges; whenever the bridges do not come through whole, the
    // round is done on the whole outline.
    Trace *loop = nullptr;
    double after = 0.0, signedAfter = 0.0;
    bool windowed = false;
    int untouched = 0;
    if (status == ST_OK && segment && viewed && qSeg >= 0 && list && haveArea && closedXY) {
      int s2 = ST_OK;
      try {
        s2 = windowedCut(view, list, qSeg, Q, param, chainFlag, area, &arcs, &loop, &signedAfter, &untouched,
                         &patched);
      } catch (...) {
        s2 = STATUS_ERR(ST_NO_MEMORY);
      }
      if (s2 != ST_OK) {
        traceFreeList(&list);
        ringFree(&work);
        return s2;
      }
      if (loop) {
        windowed = true;
        after = std::fabs(signedAfter);
      }
    }
    if (!windowed) {
      if (status == ST_OK && segment) status = traceSplitAtPoint(work, segment, &Q, param, &list);
      if (status == ST_OK && bslistCount(list) > 1) status = traceListSplitAtIntersections(&list);
      if (status == ST_OK) status = traceListRemoveDegenerate(&list);
      if (status == ST_OK) status = tracegraphChainList(1e-6, chainFlag, &list);
      if (status == ST_OK) {
        traceListCloseWithin(1e-4, list);
        if (!list)
          status = STATUS_ERR(ST_FAILURE);
        else
          status = traceListTakeLargest(&list, &loop);
      }
      if (status == ST_OK && measured && unsignedArea(loop, &after, &arcs) != ST_OK) measured = false;
    }
    ringFree(&work);
    traceFreeList(&list);
    if (status == ST_OK && !currentClosed) status = STATUS_ERR(ST_FAILURE);
    // A chaining that lost most of the outline (a long closing line met at a grazing angle) is
    // a failure, not a smaller part.
    if (status == ST_OK && measured && std::fabs(after) < 0.5 * std::fabs(before)) status = STATUS_ERR(ST_FAILURE);
    if (status != ST_OK) {
      ringFree(&loop);
      return status;
    }
    if (st.lastCut) *st.lastCut = turn.p;
    if (st.cutFlag) *st.cutFlag = 1;
    seamed = windowed;
    haveArea = windowed;
    area = signedAfter;
    // The anchor holds only where the cut left everything before it alone (a whole-outline
    // round cuts where the windowed one would have).
    haveAnchor = haveNext && nextSeg <= untouched;
    anchorAt = nextAt;
    anchorIndex = nextIndex;
    start = turn.index;
    owned = loop;
    current = owned;
  }
}

// Gives the trace the orientation o (unless 0), simplifies it within 1e-6 and stores it in place
// of the caller's profile.
int storeAdjusted(int o, Trace *adjusted, Trace **profile) {
  const int now = orientationOf(adjusted);
  if (o != 0 && now != 0 && now != o) ringReverse(adjusted);
  const int status = traceSimplify(1e-6, nullptr, nullptr, adjusted);
  if (status != ST_OK) {
    ringFree(&adjusted);
    return status;
  }
  ringFree(profile);
  *profile = adjusted;
  return ST_OK;
}

// Two cut-and-close searches in turn (the first on the profile, the second on its result).
int twoSteps(Variant first, Variant second, Trace **profile) {
  if (!profile) return STATUS_ERR(ST_NULL_REF);
  if (!*profile) return ST_OK;
  const int o = orientationOf(*profile);
  Trace *t1 = nullptr, *t2 = nullptr;
  int status = cutAndClose(first, SearchState{}, 0, *profile, &t1);
  if (status == ST_OK && !t1) status = STATUS_ERR(ST_FAILURE);
  if (status == ST_OK) status = cutAndClose(second, SearchState{}, 0, t1, &t2);
  ringFree(&t1);
  if (status == ST_OK && !t2) status = STATUS_ERR(ST_FAILURE);
  if (status != ST_OK) {
    ringFree(&t2);
    return status;
  }
  return storeAdjusted(o, t2, profile);
}

int raiseForID(bool faceFirst, const BBox *box, Trace **profile) {
  if (!profile) return STATUS_ERR(ST_NULL_REF);
  if (!*profile) return ST_OK;
  if (!box) return STATUS_ERR(ST_BAD_ARGS);
  Trace *work = nullptr;
  int status = traceCopy(*profile, &work);
  if (status == ST_OK && faceFirst) status = TraceTurningAdjustForFace(&work);
  if (status != ST_OK) {
    ringFree(&work);
    return status;
  }
  const int o = orientationOf(work);
  SearchState st;
  st.top = box->maxY;
  Trace *raised = nullptr;
  status = cutAndClose(Variant::Raise, st, 0, work, &raised);
  ringFree(&work);
  if (status == ST_OK && !raised) status = STATUS_ERR(ST_FAILURE);
  if (status != ST_OK) {
    ringFree(&raised);
    return status;
  }
  return storeAdjusted(o, raised, profile);
}

}  // namespace

int TraceTurningSplitAtTurns(int side, int start, const Trace *profile, Trace **result) {
  return cutAndClose(side == 0 ? Variant::Split0 : Variant::Split1, SearchState{}, start, profile, result);
}

int TraceTurningMakeMonotone(int side, int start, const Trace *profile, Trace **result) {
  return cutAndClose(side == 0 ? Variant::Mono0 : Variant::Mono1, SearchState{}, start, profile, result);
}

int TraceTurningRaiseAtTurns(const BBox *box, int start, const Trace *profile, Trace **result) {
  if (!box) return STATUS_ERR(ST_BAD_ARGS);
  SearchState st;
  st.top = box->maxY;
  return cutAndClose(Variant::Raise, st, start, profile, result);
}

int TraceTurningSteepCutCW(double insertAngle, int start, Point3 *lastCut, int *cutFlag, const Trace *profile,
                           Trace **result) {
  SearchState st;
  st.insertAngle = insertAngle;
  st.lastCut = lastCut;
  st.cutFlag = cutFlag;
  return steepCutAndClose(Variant::SteepCW, st, start, profile, result);
}

int TraceTurningSteepCutCCW(double insertAngle, int start, Point3 *lastCut, int *cutFlag, const Trace *profile,
                            Trace **result) {
  SearchState st;
  st.insertAngle = insertAngle;
  st.lastCut = lastCut;
  st.cutFlag = cutFlag;
  return steepCutAndClose(Variant::SteepCCW, st, start, profile, result);
}

int TraceTurningSteepCutChecked(int side, double insertAngle, Point3 *lastCut, int *cutFlag, const Trace *profile,
                                Trace **result) {
  SearchState st;
  st.insertAngle = insertAngle;
  st.lastCut = lastCut;
  st.cutFlag = cutFlag;
  st.checkViews = true;
  return steepCutAndClose(side == 1 ? Variant::SteepCW : Variant::SteepCCW, st, 0, profile, result);
}

int TraceTurningRemoveInside(const Trace *boundary, TraceList *list) {
  if (!boundary || !list) return ST_OK;
  if (!*list) return ST_OK;
  TraceList cutting = nullptr;
  int status = traceListAppendCopy(boundary, &cutting);
  if (status != ST_OK) return status == ST_NO_MEMORY ? status : STATUS_ERR(ST_NO_MEMORY);
  status = traceSplitAtListIntersections(cutting, list);
  if (status != ST_OK) {
    traceFreeList(&cutting);
    return status;
  }
  const Trace *closed = static_cast<TraceListNode *>(cutting)->trace;
  TraceList kept = nullptr;
  for (TraceListNode *node; (node = bslistPop<TraceListNode>(list)) != nullptr;) {
    int inside = 1;
    if (node->trace) {
      Point3 m{}, tangent{};
      traceGetEndFrame(2, node->trace, &m, &tangent);
      if (traceIsPointInside(&m, closed, &inside) != ST_OK) inside = 1;
    }
    if (inside == 0)
      bslistAppend(node, &kept);
    else
      traceFreeListNode(&node);
  }
  *list = kept;
  traceFreeList(&cutting);
  return ST_OK;
}

int TraceTurningAdjustForOD(Trace **profile) { return twoSteps(Variant::Split0, Variant::Split1, profile); }

int TraceTurningAdjustForFace(Trace **profile) { return twoSteps(Variant::Mono0, Variant::Mono1, profile); }

int TraceTurningAdjustForID(const BBox *box, Trace **profile) { return raiseForID(true, box, profile); }

int TraceTurningAdjustGrooveForID(const BBox *box, Trace **profile) { return raiseForID(false, box, profile); }

int TraceTurningAdjustForInsert(const TurnTool *tool, Trace **profile) {
  if (!tool || !profile) return STATUS_ERR(ST_BAD_ARGS);
  if (!*profile) return ST_OK;
  const double angle = tool->reliefAngle;
  if (std::fabs(angle) <= 1e-6) return ST_OK;
  if (tool->orientation != 0 && tool->orientation != 1) return ST_OK;
  const int side = tool->orientation == 0 ? 0 : 1;
  int status = TraceTurningAdjustForInsertSide(side, 0, angle, profile);
  // The insert's other edge stands 180 - (relief + included) degrees off the floor on the other
  // side of the nose. Leaning over the floor (a neutral insert) it reaches into a shoulder or an
  // end face as steep as a wall: such a descent is closed at that edge's angle too.
  Point3 e1{}, e2{};
  if (status != ST_OK || !TraceTurningInsertEdges(tool, TURN_APPROACH_OUTER, &e1, &e2)) return status;
  const double other = std::atan2(e2.y, side == 0 ? -e2.x : e2.x) * 180.0 / kPi;
  if (other > 1e-6 && other < 90.0 - 1e-6) status = TraceTurningAdjustForInsertSide(1 - side, 0, other, profile);
  return status;
}

int TraceTurningAdjustForInsertSide(int side, int start, double insertAngle, Trace **profile) {
  if (!profile) return STATUS_ERR(ST_NULL_REF);
  if (!*profile) return ST_OK;
  const int o = orientationOf(*profile);
  Point3 lastCut{0.0, 0.0, 0.0};
  int cutFlag = 0;
  Trace *adjusted = nullptr;
  int status = ST_OK;
  if (side == 1)
    status = TraceTurningSteepCutCW(insertAngle, start, &lastCut, &cutFlag, *profile, &adjusted);
  else if (side == 0)
    status = TraceTurningSteepCutCCW(insertAngle, start, &lastCut, &cutFlag, *profile, &adjusted);
  if (status == ST_OK && !adjusted) status = STATUS_ERR(ST_FAILURE);
  if (status != ST_OK) {
    ringFree(&adjusted);
    return status;
  }
  return storeAdjusted(o, adjusted, profile);
}
