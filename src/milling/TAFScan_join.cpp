/*
 * Edits lists of contact traces in place; each trace is a circular ring of points, and the traces
 * hang in a circular list. The two joins look up nearby ends in a cell index, turn a trace round
 * where needed, match its contact order and splice it into the list node that stays, whose new
 * ends are then filed again. The other operations reorder the list, reverse whole traces or
 * correct the contacts of single points. Distances between trace ends are measured in XY, so a
 * height difference does not keep two traces apart. The joins and the ordering keep traces without
 * points in the list.
 */
#include "milling/TAFScan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/bslist.h"
#include "core/cvX.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace_measure.h"

namespace {

TracePoint *firstPoint(const Trace *t) {
  auto *head = static_cast<RingNode *>(t->used);
  return head ? static_cast<TracePoint *>(head->data) : nullptr;
}

// The ring is circular, so the point before the head is the last one and no walk is needed. A
// trace of one point gives the same point as first and last.
TracePoint *lastPoint(const Trace *t) {
  auto *head = static_cast<RingNode *>(t->used);
  return head ? static_cast<TracePoint *>(head->prev->data) : nullptr;
}

double distXY(const TracePoint *a, const TracePoint *b) { return std::hypot(a->x - b->x, a->y - b->y); }

// Vector from contact 1 to contact 2. Its direction tells which contact lies on which side, so two
// points can be compared by the sign of a dot product.
Point3 contactOrder(const TracePoint *p) {
  return {p->contact2.x - p->contact1.x, p->contact2.y - p->contact1.y, p->contact2.z - p->contact1.z};
}

double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void swapAll(Trace *t) {
  bslistForEach<RingNode>(t->used, [](RingNode *n) { TAFScanSwapContacts(static_cast<TracePoint *>(n->data)); });
}

// Joins `other` behind (atEnd) or in front of the trace of `node`, keeping the contact order of
// the node's trace; `other` is consumed.
int joinAt(TraceListNode *node, Trace **other, bool atEnd) {
  Trace *mine = node->trace;
  const TracePoint *junctionMine = atEnd ? lastPoint(mine) : firstPoint(mine);
  const TracePoint *junctionOther = atEnd ? firstPoint(*other) : lastPoint(*other);
  // A negative product means the two traces number their contacts oppositely at the junction: (2,
  // 0, 0) against (-1, 0, 0.5) gives -2, so every point of the other trace is swapped. Without
  // this a contact path would change sides at the join. Only the junction points are compared.
  if (dot(contactOrder(junctionMine), contactOrder(junctionOther)) < 0.0) swapAll(*other);
  if (atEnd) return traceJoin(other, &node->trace);
  Trace *front = *other;
  // For a join in front, the node's own trace is the part appended, so the result comes out under
  // the other trace's pointer and has to be stored back in the node. On failure the node is left
  // as the join left it.
  int status = traceJoin(&node->trace, &front);
  if (status != ST_OK) return status;
  node->trace = front;
  *other = nullptr;
  return ST_OK;
}

// Joins the trace of `from` (taken off `list` and freed) to `node` at the given end pair.
int joinPair(TraceListNode *node, TraceListNode *from, int pair, TraceList *list) {
  bslistUnlink(from, list);
  Trace *other = from->trace;
  // The trace is detached before the node is freed, so that its points outlive the node.
  from->trace = nullptr;
  traceFreeListNode(&from);
  // End to end (1) and start to start (2) need the other trace turned round, so that its near end
  // faces the junction. Pairs 0 and 3 already run in the right direction.
  if (pair == 1 || pair == 2) ringReverse(other);
  int status = joinAt(node, &other, pair <= 1);
  // Whatever a failed join leaves behind is freed here, since the list node that held it is
  // already gone.
  if (other) ringFree(&other);
  return status;
}

bool usable(const TraceListNode *n) { return n->trace && n->trace->used; }

}  // namespace

void TAFScanSwapContacts(TracePoint *p) {
  std::swap(p->contact1, p->contact2);
  std::swap(p->normal, p->normal2);
}

// Ties go to the lower pair number, because only a strictly smaller distance replaces the best.
// With first from (0, 0) to (10, 0) and second from (30, 0) to (11, 0) the distances are 20, 1, 30
// and 11, giving pair 1 and distance 1.
int TAFScanNearestEnds(const Trace *first, const Trace *second, int *pair, double *distance) {
  if (!first || !second || !first->used || !second->used || !pair || !distance) return STATUS_ERR(ST_BAD_ARGS);
  const TracePoint *ends[4][2] = {{lastPoint(first), firstPoint(second)},
                                  {lastPoint(first), lastPoint(second)},
                                  {firstPoint(first), firstPoint(second)},
                                  {firstPoint(first), lastPoint(second)}};
  *pair = 0;
  *distance = distXY(ends[0][0], ends[0][1]);
  for (int i = 1; i < 4; ++i) {
    double d = distXY(ends[i][0], ends[i][1]);
    if (d < *distance) {
      *distance = d;
      *pair = i;
    }
  }
  return ST_OK;
}

namespace {

// Trace ends filed in square cells of side d, so that the traces with an end nearer than d to a
// point are found without a walk over the whole list. A trace is filed again after each join;
// entries of traces that left the index are passed over when read.
class EndIndex {
public:
  EndIndex(double d, TraceList list) : cell_(d) {
    int order = 0;
    bslistForEach<TraceListNode>(list, [&](TraceListNode *n) {
      order_[n] = order++;
      file(n);
    });
  }
  void file(TraceListNode *n) {
    if (!usable(n)) return;
    for (const TracePoint *p : {firstPoint(n->trace), lastPoint(n->trace)}) cells_[key(p->x, p->y)].push_back(n);
  }
  // Only the order entry goes; the pointers stay in the cells. They may later point to freed
  // nodes, so a pointer read from a cell must pass contains() before it is dereferenced.
  void remove(TraceListNode *n) { order_.erase(n); }
  bool contains(TraceListNode *n) const { return order_.count(n) != 0; }
  int orderOf(TraceListNode *n) const { return order_.at(n); }
  // The traces of the index other than `self` with an end in the cells round either end of
  // `self`, in list order.
  std::vector<TraceListNode *> near(TraceListNode *self) const {
    std::vector<TraceListNode *> out;
    for (const TracePoint *p : {firstPoint(self->trace), lastPoint(self->trace)}) {
      const int64_t cx = index(p->x), cy = index(p->y);
      // With cells of side d, an end nearer than d is at most one cell away on each axis: for d =
      // 2, x = 3.9 lies in cell 1 and x = 5.8 in cell 2. The block also yields traces farther off,
      // and cells keep entries for ends that a join has since moved, so callers must measure the
      // distance themselves.
      for (int64_t i = cx - 1; i <= cx + 1; ++i)
        for (int64_t j = cy - 1; j <= cy + 1; ++j) {
          auto found = cells_.find(pack(i, j));
          if (found == cells_.end()) continue;
          for (TraceListNode *n : found->second)
            if (n != self && contains(n) && usable(n)) out.push_back(n);
        }
    }
    // One trace can be found several times, through both of its ends and from both ends of `self`.
    // Sorting by list position puts the repeats side by side for unique() and makes the result
    // independent of hash order and addresses.
    std::sort(out.begin(), out.end(), [&](TraceListNode *a, TraceListNode *b) { return orderOf(a) < orderOf(b); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

private:
  int64_t index(double v) const {
    const double c = std::floor(v / cell_);
    // Very large quotients are limited before the cast, which would be undefined outside the
    // integer's range. The limit also leaves room for the neighbour cells at plus and minus one.
    return c > 1e15 ? int64_t(1e15) : c < -1e15 ? int64_t(-1e15) : int64_t(c);
  }
  // Different cells may share a key. That only adds candidates, which the distance test of the
  // callers drops.
  static uint64_t pack(int64_t i, int64_t j) { return uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(j); }
  uint64_t key(double x, double y) const { return pack(index(x), index(y)); }
  double cell_;
  std::unordered_map<TraceListNode *, int> order_;
  std::unordered_map<uint64_t, std::vector<TraceListNode *>> cells_;
};

// Joins `from` to `node` (see joinPair), keeping the index up to date.
int joinIndexed(TraceListNode *node, TraceListNode *from, int pair, TraceList *list, EndIndex *index) {
  // The node leaves the index before joinPair frees it. The node that stays is filed again
  // afterwards because one of its ends has moved.
  index->remove(from);
  const int status = joinPair(node, from, pair, list);
  index->file(node);
  return status;
}

}  // namespace

int TAFScanJoinUnique(double d, TraceList *list) {
  if (!list || !*list) return STATUS_ERR(ST_BAD_ARGS);
  // Ends nearer than a distance that is not positive never meet.
  if (!(d > 0.0)) return ST_OK;
  EndIndex index(d, *list);
  TraceList done = nullptr;
  int status = ST_OK;
  // Each pass either joins something to the head or moves at least the head to `done`, so the list
  // shrinks until it is empty. A joined head stays in place and is examined again with its new
  // ends.
  while (*list) {
    auto *head = static_cast<TraceListNode *>(*list);
    if (!usable(head)) {
      index.remove(head);
      bslistUnlink(head, list);
      bslistAppend(head, &done);
      continue;
    }
    TraceListNode *atEnd = nullptr, *atStart = nullptr;
    int endPair = 0, startPair = 0, endCount = 0, startCount = 0;
    std::vector<TraceListNode *> neighbours;
    for (TraceListNode *n : index.near(head)) {
      int pair = 0;
      double dist = 0.0;
      TAFScanNearestEnds(head->trace, n->trace, &pair, &dist);
      if (!(dist < d)) continue;
      neighbours.push_back(n);
      // Each neighbour counts once, at the end of the head that its nearest pair uses. So `atEnd`
      // and `atStart` are different traces whenever both counts are 1.
      if (pair <= 1) {
        ++endCount;
        atEnd = n;
        endPair = pair;
      } else {
        ++startCount;
        atStart = n;
        startPair = pair;
      }
    }
    // Neither end has a single partner, so the head and all its neighbours are set aside unjoined
    // and take no further part. With two traces at the end and one at the start, the start is
    // joined first and the end is judged in the next pass.
    if (neighbours.empty() || (endCount != 1 && startCount != 1)) {
      index.remove(head);
      bslistUnlink(head, list);
      bslistAppend(head, &done);
      for (TraceListNode *n : neighbours) {
        index.remove(n);
        bslistUnlink(n, list);
        bslistAppend(n, &done);
      }
      continue;
    }
    if (endCount == 1) status = joinIndexed(head, atEnd, endPair, list, &index);
    // The start pair found above still holds after a join at the end, since that leaves the head's
    // first point where it was.
    if (status == ST_OK && startCount == 1) status = joinIndexed(head, atStart, startPair, list, &index);
    if (status != ST_OK) break;
  }
  // After a failed join the traces not yet handled are added back, so the caller still gets every
  // remaining trace.
  if (*list) bslistAppendList(*list, &done);
  *list = done;
  return status;
}

int TAFScanJoinNearest(double d, TraceList *list) {
  if (!list || !*list) return STATUS_ERR(ST_BAD_ARGS);
  if (!(d > 0.0)) return ST_OK;
  EndIndex index(d, *list);
  auto *node = static_cast<TraceListNode *>(*list);
  while (true) {
    // Only a later trace nearer than d can be joined, and every such trace has an end in the
    // cells round the node's ends; of equally near ones the first in the list.
    TraceListNode *best = nullptr;
    int bestPair = 0;
    double bestDist = std::numeric_limits<double>::max();
    if (usable(node)) {
      const int self = index.orderOf(node);
      for (TraceListNode *n : index.near(node)) {
        // Taking only later traces also means the list head is never consumed, which the
        // wrap-round test at the bottom of the loop relies on.
        if (index.orderOf(n) <= self) continue;
        int pair = 0;
        double dist = 0.0;
        TAFScanNearestEnds(node->trace, n->trace, &pair, &dist);
        if (dist < bestDist) {
          bestDist = dist;
          best = n;
          bestPair = pair;
        }
      }
    }
    if (best && bestDist < d) {
      int status = joinIndexed(node, best, bestPair, list, &index);
      if (status != ST_OK) return status;
      // A join at the start sends the scan back to the head of the list, while a join at the end
      // tries the same node again. Each join removes one trace, so the restarts come to an end.
      if (bestPair >= 2) node = static_cast<TraceListNode *>(*list);
      continue;
    }
    node = node->next;
    if (node == *list) break;
  }
  return ST_OK;
}

// Greedy choice: only the distance to a trace's first point counts, and no trace is reversed. When
// the last trace has no points, or none of the remaining ones has, the next in list order is
// taken.
int TAFScanOrderTraces(TraceList *list) {
  if (!list || !*list) return STATUS_ERR(ST_BAD_ARGS);
  TraceList ordered = nullptr;
  TraceListNode *last = nullptr;
  bslistPopHead(list, reinterpret_cast<void **>(&last));
  bslistAppend(last, &ordered);
  while (*list) {
    auto *best = static_cast<TraceListNode *>(*list);
    const TracePoint *end = usable(last) ? lastPoint(last->trace) : nullptr;
    if (end) {
      double bestDist = std::numeric_limits<double>::max();
      auto *n = static_cast<TraceListNode *>(*list);
      do {
        if (usable(n)) {
          double dist = distXY(end, firstPoint(n->trace));
          if (dist < bestDist) {
            bestDist = dist;
            best = n;
          }
        }
        n = n->next;
      } while (n != *list);
    }
    bslistUnlink(best, list);
    bslistAppend(best, &ordered);
    last = best;
  }
  *list = ordered;
  return ST_OK;
}

int TAFScanWallSide(int side, const Trace *trace, int *out) {
  if (!trace || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = 1;
  auto *head = static_cast<RingNode *>(trace->used);
  if (!head) return ST_OK;
  int right = 0, left = 0;
  for (RingNode *n = head; n->next != head; n = n->next) {
    const auto *a = static_cast<const TracePoint *>(n->data);
    const auto *b = static_cast<const TracePoint *>(n->next->data);
    Point3 step{b->x - a->x, b->y - a->y, b->z - a->z};
    const Point3 &c = side == 0 ? a->contact1 : a->contact2;
    Point3 offset{c.x - a->x, c.y - a->y, c.z - a->z};
    double step2 = dot(step, step), offset2 = dot(offset, offset);
    // Steps and offsets shorter than 0.001 give no dependable direction and cast no vote.
    if (step2 < 1e-6 || offset2 < 1e-6) continue;
    // Sine-like measure of the side, positive on the right: travel (1, 0) with the contact at
    // offset (0, -1) gives +1.
    double z = (offset.x * step.y - offset.y * step.x) / std::sqrt(step2 * offset2);
    if (z > 1e-6) ++right;
    else if (z < -1e-6) ++left;
  }
  if (left > right) *out = -1;
  return ST_OK;
}

int TAFScanOrientTraces(TraceList list) {
  bslistForEach<TraceListNode>(list, [](TraceListNode *node) {
    if (!usable(node)) return;
    double z1 = 0.0, z2 = 0.0;
    // Both sums run over the same points, so comparing them is the same as comparing mean heights.
    // Equal sums choose contact 2.
    bslistForEach<RingNode>(node->trace->used, [&](RingNode *n) {
      const auto *p = static_cast<const TracePoint *>(n->data);
      z1 += p->contact1.z;
      z2 += p->contact2.z;
    });
    int side = 1;
    TAFScanWallSide(z2 >= z1 ? 1 : 0, node->trace, &side);
    if (side < 0) ringReverse(node->trace);
  });
  return ST_OK;
}

int TAFScanMarkDeviation(void *data, const TracePoint *previous, const TracePoint *next, const TracePoint *current,
                         int *flag) {
  if (!data || !previous || !next || !current || !flag) return STATUS_ERR(ST_BAD_ARGS);
  double threshold = *static_cast<const double *>(data);
  Point3 ab{next->x - previous->x, next->y - previous->y, next->z - previous->z};
  Point3 ap{current->x - previous->x, current->y - previous->y, current->z - previous->z};
  double len2 = dot(ab, ab);
  // Clamping keeps the foot point between the neighbours. For neighbours (0, 0, 0) and (10, 0, 0),
  // the point (13, 4, 0) gives t = 1 and distance 5, not 4. When the neighbours coincide, t = 0
  // and the distance to that place is used.
  double t = len2 > 0.0 ? std::clamp(dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
  Point3 r{ap.x - t * ab.x, ap.y - t * ab.y, ap.z - t * ab.z};
  *flag = std::sqrt(dot(r, r)) > threshold ? 1 : 0;
  return ST_OK;
}

int TAFRemoveShortTraces(double minLength, TraceList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  if (!*list) return ST_OK;
  return traceListRemoveShorterThan(minLength, list);
}

int TAFScanUntangleContacts(TraceList list) {
  const double tol = g_toleranceTable.values[7];
  bslistForEach<TraceListNode>(list, [tol](TraceListNode *node) {
    if (!usable(node)) return;
    auto *head = static_cast<RingNode *>(node->trace->used);
    bool swapped = false;
    for (RingNode *n = head->next; n != head; n = n->next) {
      auto *p = static_cast<TracePoint *>(n->data);
      const auto *q = static_cast<const TracePoint *>(n->prev->data);
      // The carried swap comes before the distance test, so a point that repeats its predecessor
      // is swapped too, and the crossing test compares two points in the same contact order.
      if (swapped) TAFScanSwapContacts(p);
      const double dx = p->x - q->x, dy = p->y - q->y, dz = p->z - q->z;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < 1e-14) continue;
      Point3 at1{}, at2{};
      double s1 = 0, t1 = 0, s2 = 0, t2 = 0;
      int kind = -1;
      if (cvXIntersectLines(p->contact1, q->contact1, p->contact2, q->contact2, &at1, &s1, &t1, &at2, &s2, &t2,
                            &kind) != ST_OK)
        continue;
      if (kind == 0 && s1 > tol && s1 < 1.0 - tol) {
        TAFScanSwapContacts(p);
        // Toggling lets a second crossing restore the stored order: with crossings before points 2
        // and 4, points 2 and 3 end up swapped and point 4 is as it was.
        swapped = !swapped;
      }
    }
  });
  return ST_OK;
}

int TAFScanClampContacts(double r, TraceList list) {
  bslistForEach<TraceListNode>(list, [r](TraceListNode *node) {
    if (!usable(node)) return;
    bslistForEach<RingNode>(node->trace->used, [r](RingNode *n) {
      auto *p = static_cast<TracePoint *>(n->data);
      for (int k = 0; k < 2; ++k) {
        Point3 &c = k == 0 ? p->contact1 : p->contact2;
        Point3 &nv = k == 0 ? p->normal : p->normal2;
        // A contact exactly r above the tip is treated as well. For tip height 2 and r = 3, a
        // contact at height 6 drops to 5, and its normal (0.6, 0, 0.8) becomes (1, 0, 0), which
        // moves it 0.001 in x.
        if (c.z - p->z < r) continue;
        c.z = p->z + r;
        const double len = std::hypot(nv.x, nv.y);
        // A practically vertical normal has no horizontal direction to scale up, so only its z is
        // cleared and the contact hardly moves sideways.
        if (len > 1e-14) nv = {nv.x / len, nv.y / len, 0.0};
        else nv.z = 0.0;
        c.x += 0.001 * nv.x;
        c.y += 0.001 * nv.y;
      }
    });
  });
  return ST_OK;
}
