#include "trace/tracegraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <vector>

#include "core/bslist.h"
#include "core/darray.h"
#include "core/mallocvec.h"
#include "core/status.h"
#include "trace/trace_distance.h"
#include "trace/trace_measure.h"

namespace {

// Working arrays over malloc (see core/mallocvec.h).
template <class T>
using Array = MallocVec<T>;

constexpr double kZero = 1e-14;
constexpr double kHashTol = 1e-6;

TraceGraphVertex *newVertex(const Point3 &p) {
  auto *v = static_cast<TraceGraphVertex *>(std::calloc(1, sizeof(TraceGraphVertex)));
  if (v == nullptr) return nullptr;
  v->x = p.x;
  v->y = p.y;
  v->z = p.z;
  return v;
}

void freeVertex(TraceGraphVertex *v) {
  bslistFreeAll(&v->incoming);
  bslistFreeAll(&v->outgoing);
  std::free(v);
}

// One edge pair for a trace from `from` to `to`: the first record on from's outgoing list, its
// twin on to's incoming list.
int addEdgePair(TraceGraphVertex *from, TraceGraphVertex *to, Trace *trace, int kind) {
  auto *first = static_cast<TraceGraphEdge *>(std::calloc(1, sizeof(TraceGraphEdge)));
  auto *twin = static_cast<TraceGraphEdge *>(std::calloc(1, sizeof(TraceGraphEdge)));
  if (first == nullptr || twin == nullptr) {
    std::free(first);
    std::free(twin);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  for (TraceGraphEdge *e : {first, twin}) {
    e->from = from;
    e->to = to;
    e->trace = trace;
    e->kind = kind;
  }
  first->twin = twin;
  twin->twin = first;
  bslistAppend(first, &from->outgoing);
  bslistAppend(twin, &to->incoming);
  return ST_OK;
}

int listCount(BsList list) { return bslistCount(list); }
bool hasOne(BsList list) { return list != nullptr && static_cast<BsNode *>(list)->next == list; }

TraceGraphEdge *firstUnused(BsList list) {
  if (list == nullptr) return nullptr;
  auto *head = static_cast<TraceGraphEdge *>(list);
  TraceGraphEdge *e = head;
  do {
    if (e->used == 0) return e;
    e = e->next;
  } while (e != head);
  return nullptr;
}

void setUsed(TraceGraphEdge *e, int16_t used) {
  e->used = used;
  e->twin->used = used;
}

// Frees the nodes of a list but not their traces.
void freeNodesOnly(TraceList *list) {
  void *item = nullptr;
  while (*list != nullptr && bslistPopHead(list, &item) == ST_OK) std::free(item);
  *list = nullptr;
}

// Start candidates of the walks, pass by pass (0, 1, 2) for one vertex.
TraceGraphEdge *chainStartAt(int pass, const TraceGraphVertex *v) {
  switch (pass) {
    case 0:
      if (hasOne(v->outgoing) && v->incoming == nullptr) {
        auto *e = static_cast<TraceGraphEdge *>(v->outgoing);
        if (e->used == 0) return e;
      }
      return nullptr;
    case 1:
      if (hasOne(v->outgoing) && hasOne(v->incoming)) {
        auto *e = static_cast<TraceGraphEdge *>(v->outgoing);
        if (e->used == 0) return e;
      }
      return nullptr;
    default:
      return firstUnused(v->outgoing);
  }
}

TraceGraphEdge *loopStartAt(int pass, const TraceGraphVertex *v, int *reversed) {
  *reversed = 0;
  switch (pass) {
    case 0:
      if (hasOne(v->outgoing) && v->incoming == nullptr) {
        auto *e = static_cast<TraceGraphEdge *>(v->outgoing);
        if (e->used == 0) return e;
      }
      if (v->outgoing == nullptr && hasOne(v->incoming)) {
        auto *e = static_cast<TraceGraphEdge *>(v->incoming);
        if (e->used == 0) {
          *reversed = 1;
          return e;
        }
      }
      return nullptr;
    case 1:
      if (listCount(v->incoming) + listCount(v->outgoing) <= 2) return nullptr;
      [[fallthrough]];
    default:
      if (TraceGraphEdge *e = firstUnused(v->outgoing)) return e;
      if (TraceGraphEdge *e = firstUnused(v->incoming)) {
        *reversed = 1;
        return e;
      }
      return nullptr;
  }
}

// Dense numbers of the vertices and edge records of a graph, found by address in an open
// addressing table (one probe as a rule). The table is rebuilt on every walk, so it is kept
// small: about two slots of twelve bytes for each key.
class PtrIndex {
 public:
  void reserve(size_t count) {
    if (count >= size_t(UINT32_MAX) / 4) throw std::bad_alloc();
    capacity_ = 2 * count + 16;
    keys_.assign(capacity_, nullptr);
    values_.resize(capacity_);   // read only where a key was added
  }
  void add(const void *key, size_t value) {
    size_t slot = slotOf(key);
    while (keys_[slot] != nullptr && keys_[slot] != key) slot = slot + 1 == capacity_ ? 0 : slot + 1;
    keys_[slot] = key;
    values_[slot].value = static_cast<uint32_t>(value);
  }
  size_t at(const void *key) const {
    size_t slot = slotOf(key);
    while (keys_[slot] != key) slot = slot + 1 == capacity_ ? 0 : slot + 1;
    return values_[slot].value;
  }

 private:
  // The top 32 bits of the mixed address, scaled onto the slots.
  size_t slotOf(const void *key) const {
    const uint64_t mixed = (reinterpret_cast<uintptr_t>(key) >> 3) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(((mixed >> 32) * static_cast<uint64_t>(capacity_)) >> 32);
  }
  // A value slot left as it is when the table is sized, so that only the slots in use are
  // touched.
  struct Value {
    Value() {}  // NOLINT: no initial value on purpose
    uint32_t value;
  };
  Array<const void *> keys_;
  Array<Value> values_;
  size_t capacity_ = 0;
};

// State of one walk over a graph: the vertices in list order with their indexes, a cursor per
// start pass (every vertex before it is known to give no start), the path and the chains made.
// Everything is sized up front, so the walk itself allocates nothing.
struct Walk {
  Array<TraceGraphVertex *> vertices;
  PtrIndex index;             // vertices and edge records, unless the records are in one store
  // A graph whose vertices (in list order) and edge records (pair by pair) each lie in one
  // array numbers them by their place there, with no table.
  const TraceGraphVertex *vertexBase = nullptr;
  const TraceGraphEdge *edgeBase = nullptr;
  Array<int32_t> pathFrom;    // per vertex: path edges that start there
  Array<int64_t> pathAt;      // per edge record: place on the path plus `pathBase`, or -1
  Array<int64_t> arrival;     // per vertex: first place on the path of an edge to it, or -1
  int64_t pathBase = 0;
  size_t cursor[3] = {0, 0, 0};
  int startPass = -1;              // pass that gave the path's first edge
  Array<TraceGraphEdge *> path;
  Array<TraceGraphEdge *> chains;   // the chains' edges, one after the other
  Array<size_t> chainEnds;          // end of each chain in `chains`
  Array<TraceGraphEdge *> freed;    // scratch of the closing test
  // Per edge pair of a stored graph: the tangents at the start and end of its trace, as
  // traceGetEndFrame gives them (chain walks, which turn no edge around). Only the ends at a
  // vertex with more than one outgoing edge are filled: the turning angles are asked for there
  // only, the rest is left as it is when sized.
  struct Tangent {
    Tangent() {}  // NOLINT: no initial value on purpose
    Point3 v;
  };
  Array<Tangent> startTangent, endTangent;
  Array<uint32_t> outDegree;        // per vertex of a stored graph: its outgoing edges

  // Back to the state of a new walk; the arrays keep their memory for the next graph.
  void reset() {
    vertices.clear();
    vertexBase = nullptr;
    edgeBase = nullptr;
    pathFrom.clear();
    pathAt.clear();
    arrival.clear();
    pathBase = 0;
    for (size_t &c : cursor) c = 0;
    startPass = -1;
    path.clear();
    chains.clear();
    chainEnds.clear();
    freed.clear();
    startTangent.clear();
    endTangent.clear();
    outDegree.clear();
  }

  void init(TraceGraph graph) {
    size_t edges = 0, records = 0, degree = 0;
    if (graph != nullptr) {
      auto *head = static_cast<TraceGraphVertex *>(graph);
      TraceGraphVertex *v = head;
      do {
        vertices.push_back(v);
        const size_t out = static_cast<size_t>(listCount(v->outgoing));
        edges += out;
        records += out + static_cast<size_t>(listCount(v->incoming));
        degree = std::max(degree, out);
        v = v->next;
      } while (v != head);
    }
    index.reserve(vertices.size() + records);
    size_t number = 0;
    for (size_t i = 0; i < vertices.size(); ++i) {
      index.add(vertices[i], i);
      for (BsList list : {vertices[i]->outgoing, vertices[i]->incoming}) {
        if (list == nullptr) continue;
        auto *first = static_cast<TraceGraphEdge *>(list);
        TraceGraphEdge *e = first;
        do {
          index.add(e, number++);
          e = e->next;
        } while (e != first);
      }
    }
    size(number, edges, degree);
  }

  // A graph whose records lie in the two arrays, the vertices in list order.
  void initStored(Array<TraceGraphVertex> &storedVertices, Array<TraceGraphEdge> &storedEdges) {
    vertexBase = storedVertices.data();
    edgeBase = storedEdges.data();
    vertices.reserve(storedVertices.size());
    for (TraceGraphVertex &v : storedVertices) vertices.push_back(&v);
    // The first record of each pair is on its `from` vertex's outgoing list.
    Array<uint32_t> &out = outDegree;
    out.assign(vertices.size(), 0);
    size_t degree = 0;
    for (size_t k = 0; k < storedEdges.size(); k += 2)
      degree = std::max<size_t>(degree, ++out[at(storedEdges[k].from)]);
    size(storedEdges.size(), storedEdges.size() / 2, degree);
    startTangent.resize(storedEdges.size() / 2);
    endTangent.resize(storedEdges.size() / 2);
    for (size_t k = 0; k < storedEdges.size(); k += 2) {
      const TraceGraphEdge &e = storedEdges[k];
      Point3 point{};
      if (out[at(e.from)] > 1) traceGetEndFrame(0, e.trace, &point, &startTangent[k / 2].v);
      if (out[at(e.to)] > 1) traceGetEndFrame(1, e.trace, &point, &endTangent[k / 2].v);
    }
  }

  void size(size_t records, size_t edges, size_t degree) {
    pathFrom.assign(vertices.size(), 0);
    pathAt.assign(records, -1);
    arrival.assign(vertices.size(), -1);
    path.reserve(edges);
    chains.reserve(edges);
    chainEnds.reserve(edges + 1);
    freed.reserve(degree);
  }

  size_t at(const TraceGraphVertex *v) const {
    return vertexBase != nullptr ? static_cast<size_t>(v - vertexBase) : index.at(v);
  }
  size_t recordAt(const TraceGraphEdge *e) const {
    return edgeBase != nullptr ? static_cast<size_t>(e - edgeBase) : index.at(e);
  }
  // The pair of a record of a stored graph.
  size_t pairOf(const TraceGraphEdge *e) const { return static_cast<size_t>(e - edgeBase) / 2; }
  int64_t &placeOf(const TraceGraphEdge *e) { return pathAt[recordAt(e)]; }
  // Place of the edge on the path, or -1.
  int64_t onPath(const TraceGraphEdge *e) {
    const int64_t p = placeOf(e);
    return p < 0 ? -1 : p - pathBase;
  }

  template <class Pass>
  TraceGraphEdge *start(Pass pass) {
    for (int k = 0; k < 3; ++k)
      for (; cursor[k] < vertices.size(); ++cursor[k])
        if (TraceGraphEdge *e = pass(k, vertices[cursor[k]])) {
          startPass = k;
          return e;
        }
    return nullptr;
  }

  void take(TraceGraphEdge *e) {
    setUsed(e, 1);
    const int64_t place = pathBase + static_cast<int64_t>(path.size());
    placeOf(e) = place;
    int64_t &first = arrival[at(e->to)];
    if (first < 0) first = place;
    path.push_back(e);
    ++pathFrom[at(e->from)];
  }

  // Drops path edge k from the path's bookkeeping (its used mark is left alone).
  void forget(size_t k) {
    TraceGraphEdge *e = path[k];
    int64_t &place = placeOf(e);
    int64_t &first = arrival[at(e->to)];
    if (first == place) first = -1;
    place = -1;
    --pathFrom[at(e->from)];
  }

  // Marks path edge k unused again; the start passes look again from its ends.
  void release(size_t k) {
    TraceGraphEdge *e = path[k];
    forget(k);
    setUsed(e, 0);
    const size_t lowest = std::min(at(e->from), at(e->to));
    for (size_t &c : cursor) c = std::min(c, lowest);
  }

  // Releases the path edges before position i and drops them from the path.
  void releaseBefore(size_t i) {
    for (size_t k = 0; k < i; ++k) release(k);
    path.erase(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(i));
    pathBase += static_cast<int64_t>(i);
  }

  void clearPath() {
    for (size_t k = 0; k < path.size(); ++k) forget(k);
    pathBase += static_cast<int64_t>(path.size());
    path.clear();
  }

  void emitChain() {
    chains.insert(chains.end(), path.begin(), path.end());
    chainEnds.push_back(chains.size());
    clearPath();
  }
};

// The chain closed into a loop from path place i on. The walk would now emit the loop, release
// the path before it and, as the start pass 0 finds the same first edge again (its vertex has no
// incoming edge, and the released edges' other vertices all have one), walk the released edges
// again. Every choice on that second walk is the first one unless the vertex has an outgoing
// edge of the loop, which is all that changed; so the path is kept up to the first such vertex,
// only the rest is released, and the walk goes on from there.
bool keepLoopAndResume(Walk &walk, size_t i) {
  int64_t keep = -1;   // last place kept
  for (size_t k = i; k < walk.path.size(); ++k) {
    const int64_t arrived = walk.arrival[walk.at(walk.path[k]->from)];
    if (arrived < 0) continue;
    const int64_t first = arrived - walk.pathBase;
    if (first < static_cast<int64_t>(i) && (keep < 0 || first < keep)) keep = first;
  }
  if (keep < 0) return false;
  const size_t kept = static_cast<size_t>(keep) + 1;
  // The loop becomes a chain.
  walk.chains.insert(walk.chains.end(), walk.path.begin() + static_cast<std::ptrdiff_t>(i), walk.path.end());
  walk.chainEnds.push_back(walk.chains.size());
  for (size_t k = walk.path.size(); k-- > i;) walk.forget(k);
  for (size_t k = i; k-- > kept;) walk.release(k);
  walk.path.resize(kept);
  return true;
}

// The turn from tangent ta to tangent tb in degrees, in (-180, 180]: 0 and 180 within kZero.
double turnBetween(const Point3 &ta, const Point3 &tb) {
  double degrees = 0.0;
  bsAngleBetweenVectors2D(&ta, &tb, nullptr, nullptr, &degrees);
  if (std::fabs(degrees) <= kZero || std::fabs(degrees - 360.0) <= kZero)
    degrees = 0.0;
  else if (std::fabs(degrees - 180.0) <= kZero)
    degrees = 180.0;
  else if (degrees > 180.0)
    degrees -= 360.0;
  return degrees;
}

// tracegraphTurnAngle from the walk's tangents.
double turnAngle(const Walk &walk, const TraceGraphEdge *a, const TraceGraphEdge *b) {
  return turnBetween(walk.endTangent[walk.pairOf(a)].v, walk.startTangent[walk.pairOf(b)].v);
}

// The unused outgoing edge of v that turns most to the flag's side, ties within kZero broken by
// tracegraphBreakTie; angleOf(e, &angle) gives an edge's turning angle, false when it has none.
template <class AngleOf>
TraceGraphEdge *turnMost(int flag, const TraceGraphVertex *v, AngleOf angleOf) {
  TraceGraphEdge *best = nullptr;
  double bestAngle = 0.0, tieAngle = 0.0;
  bool tie = false;
  auto *head = static_cast<TraceGraphEdge *>(v->outgoing);
  TraceGraphEdge *e = head;
  do {
    double angle = 0.0;
    if (e->used == 0 && e->trace != nullptr && angleOf(e, &angle)) {
      if (best == nullptr) {
        best = e;
        bestAngle = angle;
      } else if (std::fabs(angle - bestAngle) <= kZero) {
        tie = true;
        tieAngle = angle;
      } else if (flag == 1 ? angle > bestAngle : angle < bestAngle) {
        best = e;
        bestAngle = angle;
      }
    }
    e = e->next;
  } while (e != head);
  if (best == nullptr || !tie || std::fabs(tieAngle - bestAngle) > kZero) return best;

  TraceGraphEdge *choice = best;
  e = head;
  do {
    double angle = 0.0;
    if (e->used == 0 && e->trace != nullptr && e != choice && angleOf(e, &angle) &&
        std::fabs(angle - tieAngle) <= kZero)
      choice = tracegraphBreakTie(flag, choice, e);
    e = e->next;
  } while (e != head);
  return choice;
}

// The way turnMost takes when the turns alone decide it clearly, found without arc tangents: the
// ways are ranked by a key that grows with the turning angle (1 - cos on the left, cos - 1 on the
// right, with the sine and cosine of the turn). A key changes no faster than the angle (in
// radians), so keys more than kClearTurn apart are angles more than kClearTurn apart, far beyond
// kZero and the rounding of the angles. Null, for turnMost to decide, when the best way's key is
// not that far from every other, or a way turns near a half turn (where the angle wraps) or has
// no direction.
TraceGraphEdge *clearTurn(const Walk &walk, int flag, const TraceGraphEdge *current, const TraceGraphVertex *v) {
  constexpr double kClearTurn = 1e-9, kNoDirection = 1e-6, kNearHalfTurn = 1e-6;
  const Point3 &ta = walk.endTangent[walk.pairOf(current)].v;
  const double la = std::sqrt(ta.x * ta.x + ta.y * ta.y);
  if (!(la > kNoDirection)) return nullptr;
  const double ax = ta.x / la, ay = ta.y / la;
  TraceGraphEdge *best = nullptr;
  double bestKey = 0.0, runnerUp = -HUGE_VAL;
  auto *head = static_cast<TraceGraphEdge *>(v->outgoing);
  TraceGraphEdge *e = head;
  do {
    if (e->used == 0 && e->trace != nullptr) {
      const Point3 &tb = walk.startTangent[walk.pairOf(e)].v;
      const double lb = std::sqrt(tb.x * tb.x + tb.y * tb.y);
      if (!(lb > kNoDirection)) return nullptr;
      const double bx = tb.x / lb, by = tb.y / lb;
      const double c = ax * bx + ay * by, s = ax * by - ay * bx;
      if (!(c > -1.0 + kNearHalfTurn)) return nullptr;
      double key = s >= 0.0 ? 1.0 - c : c - 1.0;
      if (flag != 1) key = -key;   // the right-most way wins
      if (best == nullptr || key > bestKey) {
        runnerUp = best != nullptr ? bestKey : runnerUp;
        best = e;
        bestKey = key;
      } else {
        runnerUp = std::max(runnerUp, key);
      }
    }
    e = e->next;
  } while (e != head);
  return best != nullptr && bestKey - runnerUp > kClearTurn ? best : nullptr;
}

// tracegraphChainNext with the turning angles from the walk's tangents.
TraceGraphEdge *chainNext(const Walk &walk, int flag, TraceGraphEdge *current) {
  if (walk.edgeBase == nullptr) return tracegraphChainNext(flag, current);
  if (current == nullptr || current->to == nullptr) return nullptr;
  const TraceGraphVertex *v = current->to;
  if (v->outgoing == nullptr || v->outgoing == current) return nullptr;
  if (hasOne(v->outgoing)) {
    auto *e = static_cast<TraceGraphEdge *>(v->outgoing);
    return e->used == 0 ? e : nullptr;
  }
  if (current->trace == nullptr) return nullptr;
  // No angle is needed where at most one way on is left.
  TraceGraphEdge *only = nullptr;
  int ways = 0;
  auto *head = static_cast<TraceGraphEdge *>(v->outgoing);
  TraceGraphEdge *way = head;
  do {
    if (way->used == 0 && way->trace != nullptr) {
      only = way;
      if (++ways > 1) break;
    }
    way = way->next;
  } while (way != head);
  if (ways < 2) return only;
  if (TraceGraphEdge *clear = clearTurn(walk, flag, current, v)) return clear;
  return turnMost(flag, v, [&](const TraceGraphEdge *e, double *angle) {
    *angle = turnAngle(walk, current, e);
    return true;
  });
}

// Walks the directed chains of a merged graph (tracegraphChainList).
void walkChains(int flag, Walk &walk) {
  while (TraceGraphEdge *e = walk.start(chainStartAt)) {
    walk.take(e);
    for (;;) {
      TraceGraphEdge *current = walk.path.back();
      const TraceGraphVertex *v = current->to;
      if (walk.pathFrom[walk.at(v)] > 0) {
        // The path came back to where path edges start. The chain closes there when, with the
        // path free again, the way on would be one of them (or there would be none): the loop
        // from that edge is kept, the path before it released. The way on depends on the marks
        // of v's own outgoing edges only, so only those on the path are freed for the test.
        walk.freed.clear();
        int64_t firstHere = -1;
        auto *head = static_cast<TraceGraphEdge *>(v->outgoing);
        TraceGraphEdge *out = head;
        do {
          const int64_t at = walk.onPath(out);
          if (at >= 0) {
            walk.freed.push_back(out);
            if (firstHere < 0 || at < firstHere) firstHere = at;
          }
          out = out->next;
        } while (out != head);
        for (TraceGraphEdge *p : walk.freed) setUsed(p, 0);
        TraceGraphEdge *next = chainNext(walk, flag, current);
        for (TraceGraphEdge *p : walk.freed) setUsed(p, 1);
        const int64_t closeAt = next == nullptr ? firstHere : walk.onPath(next);
        if (closeAt > 0 && walk.startPass == 0 && keepLoopAndResume(walk, static_cast<size_t>(closeAt))) continue;
        if (closeAt >= 0) {
          walk.releaseBefore(static_cast<size_t>(closeAt));
          break;
        }
      }
      TraceGraphEdge *next = chainNext(walk, flag, current);
      if (next == nullptr) break;
      walk.take(next);
    }
    walk.emitChain();
  }
}

// Takes the edge, turning it around first when it is to be walked reversed.
void takeLoopEdge(Walk &walk, TraceGraphEdge *e, int reversed) {
  if (reversed) tracegraphReverseEdge(e);
  walk.take(e);
}

// Walks one chain of the loop rules from a start edge; the chain is left in the path.
void walkLoopChain(Walk &walk, TraceGraphEdge *e, int reversed) {
  takeLoopEdge(walk, e, reversed);
  for (;;) {
    const TraceGraphVertex *v = walk.path.back()->to;
    if (walk.pathFrom[walk.at(v)] > 0) {
      for (size_t i = 0; i < walk.path.size(); ++i)
        if (walk.path[i]->from == v) {
          walk.releaseBefore(i);
          return;
        }
    }
    int rev = 0;
    TraceGraphEdge *next = tracegraphLoopNext(walk.path.back(), &rev);
    if (next == nullptr) return;
    takeLoopEdge(walk, next, rev);
  }
}

// Fresh list nodes for the chains, made before anything is changed so that emitting cannot fail.
struct NodePool {
  Array<TraceListNode *> nodes;
  size_t used = 0;
  ~NodePool() {
    for (size_t i = used; i < nodes.size(); ++i) std::free(nodes[i]);
  }
  int fill(size_t count) {
    nodes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      TraceListNode *node = bslistNewRecord<TraceListNode>();
      if (node == nullptr) return STATUS_ERR(ST_NO_MEMORY);
      nodes.push_back(node);
    }
    return ST_OK;
  }
  TraceListNode *take() { return nodes[used++]; }
};

size_t countTraces(TraceList list) {
  size_t n = 0;
  if (list == nullptr) return 0;
  auto *head = static_cast<TraceListNode *>(list);
  TraceListNode *node = head;
  do {
    if (node->trace != nullptr) ++n;
    node = node->next;
  } while (node != head);
  return n;
}


// A vertex position for the merge; `marked` ones neither take others in nor are taken.
struct MergePoint {
  double x, y;
  bool marked;
};

// The box of the finite merge positions, gathered as the positions are made.
struct MergeBox {
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  void add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
};

// The vertex merge on plain positions: owner[j] is the vertex that vertex j merges into, or j.
// Vertices are taken in order; each takes in every later vertex not yet taken that lies within
// the tolerance of it (and a vertex taken in takes in none). Vertices within the tolerance lie
// in the same or a neighbouring cell of a grid whose cells are at least sixteen times the
// tolerance, and in a neighbour only across a side the vertex lies within a sixteenth of a cell
// of; the vertices are filed in a hash of their cells, so each looks at the vertices of its own
// cell and of the neighbours across the sides it lies within an eighth of a cell of. The result
// is that of comparing every pair in order.
// A vertex at the very position of the one before it (both unmarked) shares that one's fate: it
// lies as far from every vertex, and the one before takes it in if nothing else does. It is
// left out of the hash and given the same owner at the end.
// Per vertex of the merge: its cell, the neighbours to look at (-1 or 0 below, 0 or 1 above),
// whether it is filed (a finite position that does not repeat the one before), its state and the
// next vertex of its bucket. Every field read is set first, so the entries start as they are.
struct MergeEntry {
  MergeEntry() {}  // NOLINT: no initial value on purpose
  int64_t kx, ky;
  int8_t loX, hiX, loY, hiY;
  bool filed;
  uint8_t state;
  uint32_t next;
};

// The working arrays of mergeGroups, kept by the caller so that they can serve again.
struct MergeScratch {
  Array<MergeEntry> entries;
  Array<uint32_t> head;
};

void mergeGroups(double tolerance, const Array<MergePoint> &points, const MergeBox &box, Array<uint32_t> *owner,
                 MergeScratch &scratch) {
  constexpr uint32_t kNone = UINT32_MAX;
  const size_t n = points.size();
  owner->resize(n);
  auto usable = [](const MergePoint &p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  auto repeats = [&points, tolerance](size_t j) {
    return j > 0 && tolerance >= 0.0 && !points[j].marked && !points[j - 1].marked && points[j].x == points[j - 1].x &&
           points[j].y == points[j - 1].y;
  };
  const double minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
  double cell = 16.0 * tolerance;
  if (minX <= maxX) cell = std::max(cell, std::max(maxX - minX, maxY - minY) * 1e-12);
  if (!(cell > 0.0) || !std::isfinite(cell)) cell = 1.0;

  // Buckets: a power of two, at least the vertices; each holds a chain of vertices.
  int bits = 4;
  while (bits < 40 && (size_t{1} << bits) < n) ++bits;
  const size_t bucketCount = size_t{1} << bits;
  auto bucketOf = [bits](int64_t kx, int64_t ky) {
    const uint64_t h =
        (static_cast<uint64_t>(kx) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(ky) + 0x632BE59BD9B4E019ull);
    return static_cast<size_t>((h * 0xC2B2AE3D27D4EB4Full) >> (64 - bits));
  };
  enum : uint8_t { kFree, kTaken, kRepeat };
  using Entry = MergeEntry;
  // A neighbour across a side is looked at within an eighth of a cell of it, twice the reach
  // of the tolerance, which leaves room for the rounding of the cell coordinates (below 1e-3 of
  // a cell: there are at most 1e12 cells across). Positions lie at or above the minimum, so
  // truncation gives the floor.
  const double perCell = 1.0 / cell;
  auto fileAt = [minX, minY, perCell](double x, double y, Entry *c) {
    const double vx = (x - minX) * perCell, vy = (y - minY) * perCell;
    c->kx = static_cast<int64_t>(vx);
    c->ky = static_cast<int64_t>(vy);
    const double fx = vx - static_cast<double>(c->kx), fy = vy - static_cast<double>(c->ky);
    c->loX = static_cast<int8_t>(-(fx < 0.125));
    c->hiX = static_cast<int8_t>(fx > 0.875);
    c->loY = static_cast<int8_t>(-(fy < 0.125));
    c->hiY = static_cast<int8_t>(fy > 0.875);
    c->filed = true;
  };
  Array<Entry> &entries = scratch.entries;
  Array<uint32_t> &head = scratch.head;
  entries.clear();
  entries.resize(n);
  head.assign(bucketCount, kNone);
  for (size_t i = 0; i < n; ++i) {
    Entry &e = entries[i];
    (*owner)[i] = static_cast<uint32_t>(i);
    e.state = points[i].marked ? kTaken : kFree;
    e.filed = false;
    if (!usable(points[i])) continue;
    if (repeats(i)) {
      e.state = kRepeat;
      continue;
    }
    fileAt(points[i].x, points[i].y, &e);
    uint32_t &first = head[bucketOf(e.kx, e.ky)];
    e.next = first;
    first = static_cast<uint32_t>(i);
  }
  for (size_t i = 0; i < n; ++i) {
    if (entries[i].state != kFree || !entries[i].filed) continue;
    const Entry s = entries[i];
    for (int64_t dx = s.loX; dx <= s.hiX; ++dx)
      for (int64_t dy = s.loY; dy <= s.hiY; ++dy) {
        const int64_t kx = s.kx + dx, ky = s.ky + dy;
        // A bucket lists its vertices from the last filed down. A vertex taken in here is not
        // looked at again: each cell is looked at once.
        for (uint32_t j = head[bucketOf(kx, ky)]; j != kNone && j > i; j = entries[j].next) {
          Entry &q = entries[j];
          if (q.state != kFree || q.kx != kx || q.ky != ky) continue;
          const double ddx = points[j].x - points[i].x, ddy = points[j].y - points[i].y;
          if (std::sqrt(ddx * ddx + ddy * ddy) <= tolerance) {
            q.state = kTaken;
            (*owner)[j] = static_cast<uint32_t>(i);
          }
        }
      }
  }
  for (size_t j = 1; j < n; ++j)
    if (entries[j].state == kRepeat) (*owner)[j] = (*owner)[j - 1];
}

// The records of a chaining graph, sized once: the graph's lists link them, and they go with
// the store (never through tracegraphFreeVertices). The working arrays of the build come along,
// so that a store kept between calls serves them all again.
struct GraphStore {
  Array<TraceGraphVertex> vertices;
  Array<TraceGraphEdge> edges;
  Array<Trace *> traces;
  Array<MergePoint> points;
  Array<Point3> ends;
  Array<uint32_t> owner;
  Array<uint32_t> made;
  MergeScratch merge;
};

// Links a record at the end of a list, as bslistAppend does.
template <class T>
void linkAtEnd(T *node, BsList *list) {
  if (*list == nullptr) {
    node->next = node->prev = node;
    *list = node;
    return;
  }
  T *head = static_cast<T *>(*list);
  node->prev = head->prev;
  node->next = head;
  head->prev->next = node;
  head->prev = node;
}

// tracegraphBuildPairs followed by tracegraphMergeVertices, with the merge worked out on the end
// points first so that only the vertices that stay are made. The graph is the same: the
// vertices that stay in list order, each with its own edge record first and those of the
// vertices merged into it after, in list order. Its records live in `store`, vertex by vertex
// and pair by pair (first record, then its twin).
int buildMergedPairs(double tolerance, const Array<TraceListNode *> &nodes, GraphStore *store, TraceGraph *out) {
  *out = nullptr;
  Array<Trace *> &traces = store->traces;
  Array<MergePoint> &points = store->points;
  Array<Point3> &ends = store->ends;
  Array<uint32_t> &owner = store->owner;
  Array<uint32_t> &made = store->made;
  for (auto *array : {&owner, &made}) array->clear();
  traces.clear();
  points.clear();
  ends.clear();
  store->vertices.clear();
  store->edges.clear();
  MergeBox box;
  const size_t count = nodes.size();
  traces.reserve(count);
  points.reserve(2 * count);
  ends.reserve(2 * count);
  for (const TraceListNode *node : nodes) {
    if (Trace *trace = node->trace) {
      // The end points as traceGetEndFrame gives them.
      for (int end = 0; end < 2; ++end) {
        Point3 p{};
        if (trace->used != nullptr) {
          const auto *first = static_cast<const RingNode *>(trace->used);
          const auto *q = static_cast<const TracePoint *>((end == 0 ? first : first->prev)->data);
          p = Point3{q->x, q->y, q->z};
        }
        ends.push_back(p);
        points.push_back({p.x, p.y, false});
        box.add(p.x, p.y);
      }
      traces.push_back(trace);
    }
  }
  if (points.size() > static_cast<size_t>(INT32_MAX / 2)) return STATUS_ERR(ST_BAD_ARGS);
  mergeGroups(tolerance, points, box, &owner, store->merge);
  // made[j]: place in the store of the vertex of end j, when it stays.
  made.resize(points.size());
  size_t kept = 0;
  for (size_t j = 0; j < points.size(); ++j)
    if (owner[j] == j) made[j] = static_cast<uint32_t>(kept++);
  // Sized up front: the records never move once linked.
  store->vertices.reserve(kept);
  store->edges.reserve(2 * traces.size());
  TraceGraphVertex *vertices = store->vertices.data();
  for (size_t j = 0, k = 0; j < points.size(); ++j) {
    if (owner[j] != j) continue;
    TraceGraphVertex &v = store->vertices.emplace_back();
    v.next = &vertices[k + 1 == kept ? 0 : k + 1];
    v.prev = &vertices[k == 0 ? kept - 1 : k - 1];
    v.x = ends[j].x;
    v.y = ends[j].y;
    v.z = ends[j].z;
    ++k;
  }
  for (size_t t = 0; t < traces.size(); ++t) {
    TraceGraphVertex *from = &vertices[made[owner[2 * t]]], *to = &vertices[made[owner[2 * t + 1]]];
    TraceGraphEdge &first = store->edges.emplace_back();
    TraceGraphEdge &twin = store->edges.emplace_back();
    for (TraceGraphEdge *e : {&first, &twin}) {
      e->from = from;
      e->to = to;
      e->trace = traces[t];
    }
    first.twin = &twin;
    twin.twin = &first;
    linkAtEnd(&first, &from->outgoing);
    linkAtEnd(&twin, &to->incoming);
  }
  *out = kept > 0 ? &vertices[0] : nullptr;
  return ST_OK;
}

// Everything tracegraphChainList works in: the list's nodes, the graph's store and the walk.
struct ChainScratch {
  Array<TraceListNode *> nodes;
  GraphStore store;
  Walk walk;

  // Memory held by the arrays.
  size_t bytes() const {
    size_t sum = 0;
    auto add = [&sum](const auto &array) { sum += array.capacity() * sizeof(array[0]); };
    add(nodes);
    add(store.vertices), add(store.edges), add(store.traces), add(store.points), add(store.ends);
    add(store.owner), add(store.made), add(store.merge.entries), add(store.merge.head);
    add(walk.vertices), add(walk.pathFrom), add(walk.pathAt), add(walk.arrival), add(walk.path);
    add(walk.chains), add(walk.chainEnds), add(walk.freed), add(walk.startTangent), add(walk.endTangent);
    add(walk.outDegree);
    return sum;
  }
};

// Chaining runs many times in a row on the lists of an offset, so each thread keeps its scratch
// between calls: memory that is warm and mapped, and no heap growth and trimming each time. A
// scratch grown beyond kKeptScratch goes back to the heap after the call, and the thread's
// scratch is freed when the thread ends (later calls, and calls within a call, get their own).
constexpr size_t kKeptScratch = size_t{16} << 20;
thread_local ChainScratch *t_chainScratch = nullptr;
thread_local bool t_chainScratchBusy = false;
thread_local bool t_chainScratchEnded = false;

struct ChainScratchRelease {
  bool armed = false;
  ~ChainScratchRelease() {
    t_chainScratchEnded = true;
    delete t_chainScratch;
    t_chainScratch = nullptr;
  }
};
thread_local ChainScratchRelease t_chainScratchRelease;

// The scratch of one call: the thread's own when it is free, else one of the call's own. Throws
// std::bad_alloc without memory.
class ChainScratchLease {
 public:
  ChainScratchLease() {
    if (t_chainScratchBusy || t_chainScratchEnded) {
      scratch_ = new ChainScratch;
      own_ = true;
      return;
    }
    if (t_chainScratch == nullptr) {
      t_chainScratch = new ChainScratch;
      t_chainScratchRelease.armed = true;
    }
    scratch_ = t_chainScratch;
    t_chainScratchBusy = true;
  }
  ~ChainScratchLease() {
    if (own_) {
      delete scratch_;
      return;
    }
    t_chainScratchBusy = false;
    if (scratch_->bytes() > kKeptScratch) {
      delete scratch_;
      t_chainScratch = nullptr;
    }
  }
  ChainScratchLease(const ChainScratchLease &) = delete;
  ChainScratchLease &operator=(const ChainScratchLease &) = delete;
  ChainScratch &operator*() const { return *scratch_; }

 private:
  ChainScratch *scratch_ = nullptr;
  bool own_ = false;
};

}  // namespace

unsigned tracegraphHashPoint(const Point3 *point, double tolerance, unsigned bucketCount) {
  if (point == nullptr || bucketCount == 0) return 0;
  const float fx = static_cast<float>(point->x), fy = static_cast<float>(point->y),
              fz = static_cast<float>(point->z);
  Point3 rounded = {fx, fy, fz};
  if (tolerance > 0.0 && tolerance < 1.0) {
    int places = 0;
    for (double t = tolerance; t < 1.0 && places < 40; t *= 10.0) ++places;
    rounded.x = static_cast<float>(bsRoundDigits(fx, places));
    rounded.y = static_cast<float>(bsRoundDigits(fy, places));
    rounded.z = static_cast<float>(bsRoundDigits(fz, places));
  }
  return GRIDHashPoint(bucketCount, &rounded);
}

int tracegraphFindVertex(int bucketCount, double tolerance, Grid *hash, const Point3 *point, TraceGraphVertex **out,
                         TraceGraph *vertices) {
  if (hash == nullptr || hash->cells == nullptr || point == nullptr || out == nullptr || vertices == nullptr ||
      bucketCount <= 0 || bucketCount > static_cast<int64_t>(hash->nx) * hash->ny)
    return STATUS_ERR(ST_BAD_ARGS);
  unsigned bucket = 0;
  if (tolerance > kHashTol) {
    bucket = tracegraphHashPoint(point, tolerance, static_cast<unsigned>(bucketCount));
  } else {
    bucket = GRIDHashPoint(static_cast<unsigned>(bucketCount), point);
    tolerance = kHashTol;
  }
  ChunkPtrArray **list = &hash->cells[bucket].vertices;
  if (*list == nullptr) {
    const int status = darrayCreatePtr(10, list);
    if (status != ST_OK) return STATUS_ERR(status);
  } else {
    for (int i = 0; i < (*list)->count; ++i) {
      auto *v = static_cast<TraceGraphVertex *>(darrayGetPtr(*list, i));
      if (v == nullptr) continue;
      const double dx = v->x - point->x, dy = v->y - point->y, dz = v->z - point->z;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) <= tolerance) {
        *out = v;
        return ST_OK;
      }
    }
  }
  TraceGraphVertex *v = newVertex(*point);
  if (v == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  const int status = darrayAppendPtr(v, *list);
  if (status != ST_OK) {
    std::free(v);
    return STATUS_ERR(status);
  }
  bslistAppend(v, vertices);
  *out = v;
  return ST_OK;
}

int tracegraphBuild(double tolerance, TraceList list, TraceGraph *out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  Grid *hash = nullptr;
  int status = GRIDCreateHash(TRACEGRAPH_HASH_BUCKETS, &hash);
  if (status != ST_OK) return STATUS_ERR(status);
  TraceGraph graph = nullptr;
  if (list != nullptr) {
    auto *head = static_cast<TraceListNode *>(list);
    TraceListNode *node = head;
    do {
      if (node->trace != nullptr) {
        Point3 start{}, end{}, tangent{};
        traceGetEndFrame(0, node->trace, &start, &tangent);
        traceGetEndFrame(1, node->trace, &end, &tangent);
        TraceGraphVertex *a = nullptr, *b = nullptr;
        status = tracegraphFindVertex(TRACEGRAPH_HASH_BUCKETS, tolerance, hash, &start, &a, &graph);
        if (status == ST_OK)
          status = tracegraphFindVertex(TRACEGRAPH_HASH_BUCKETS, tolerance, hash, &end, &b, &graph);
        if (status == ST_OK) {
          a->x = start.x, a->y = start.y, a->z = start.z;
          b->x = end.x, b->y = end.y, b->z = end.z;
          status = addEdgePair(a, b, node->trace, 0);
        }
        if (status != ST_OK) break;
      }
      node = node->next;
    } while (node != head);
  }
  GRIDFree(&hash);
  if (status != ST_OK) {
    tracegraphFreeVertices(&graph);
    return STATUS_ERR(status);
  }
  *out = graph;
  return ST_OK;
}

int tracegraphBuildPairs(TraceList list, TraceGraph *out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  TraceGraph graph = nullptr;
  if (list != nullptr) {
    auto *head = static_cast<TraceListNode *>(list);
    TraceListNode *node = head;
    do {
      if (node->trace != nullptr) {
        Point3 start{}, end{}, tangent{};
        traceGetEndFrame(0, node->trace, &start, &tangent);
        traceGetEndFrame(1, node->trace, &end, &tangent);
        TraceGraphVertex *a = newVertex(start);
        TraceGraphVertex *b = a != nullptr ? newVertex(end) : nullptr;
        int status = ST_NO_MEMORY;
        if (b != nullptr) {
          bslistAppend(a, &graph);
          bslistAppend(b, &graph);
          status = addEdgePair(a, b, node->trace, 0);
        } else {
          std::free(a);
        }
        if (status != ST_OK) {
          tracegraphFreeVertices(&graph);
          return STATUS_ERR(status);
        }
      }
      node = node->next;
    } while (node != head);
  }
  *out = graph;
  return ST_OK;
}

int tracegraphMergeVertices(double tolerance, TraceGraph *graph) {
  if (graph == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (*graph == nullptr) return ST_OK;
  Array<TraceGraphVertex *> vertices;   // in list order
  try {
    const size_t count = static_cast<size_t>(listCount(*graph));
    if (count > static_cast<size_t>(INT32_MAX / 2)) return STATUS_ERR(ST_BAD_ARGS);
    Array<MergePoint> points;
    Array<uint32_t> owner;
    MergeBox box;
    vertices.reserve(count);
    points.reserve(count);
    auto *head = static_cast<TraceGraphVertex *>(*graph);
    TraceGraphVertex *v = head;
    do {
      vertices.push_back(v);
      points.push_back({v->x, v->y, v->mark != 0});
      box.add(v->x, v->y);
      v = v->next;
    } while (v != head);
    MergeScratch scratch;
    mergeGroups(tolerance, points, box, &owner, scratch);
    for (size_t j = 0; j < vertices.size(); ++j) {
      if (owner[j] == j) continue;
      TraceGraphVertex *q = vertices[j], *sv = vertices[owner[j]];
      for (BsList *list : {&q->incoming, &q->outgoing}) {
        if (*list == nullptr) continue;
        auto *first = static_cast<TraceGraphEdge *>(*list);
        TraceGraphEdge *e = first;
        do {
          if (list == &q->incoming)
            e->to = e->twin->to = sv;
          else
            e->from = e->twin->from = sv;
          e = e->next;
        } while (e != first);
      }
      bslistAppendList(q->incoming, &sv->incoming);
      bslistAppendList(q->outgoing, &sv->outgoing);
      q->incoming = q->outgoing = nullptr;
      q->mark = 1;
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }

  for (TraceGraphVertex *u : vertices)
    if (u->mark != 0) {
      bslistUnlink(u, graph);
      freeVertex(u);
    }
  return ST_OK;
}

int tracegraphFreeVertices(TraceGraph *graph) {
  if (graph == nullptr) return ST_OK;
  void *item = nullptr;
  while (*graph != nullptr && bslistPopHead(graph, &item) == ST_OK)
    freeVertex(static_cast<TraceGraphVertex *>(item));
  *graph = nullptr;
  return ST_OK;
}

int tracegraphTurnAngle(const TraceGraphEdge *a, const TraceGraphEdge *b, double *angle) {
  if (a == nullptr || b == nullptr || angle == nullptr || a->trace == nullptr || b->trace == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  Point3 p{}, ta{}, tb{};
  traceGetEndFrame(1, a->trace, &p, &ta);
  traceGetEndFrame(0, b->trace, &p, &tb);
  *angle = turnBetween(ta, tb);
  return ST_OK;
}

TraceGraphEdge *tracegraphChainStart(TraceGraph graph) {
  if (graph == nullptr) return nullptr;
  auto *head = static_cast<TraceGraphVertex *>(graph);
  for (int pass = 0; pass < 3; ++pass) {
    TraceGraphVertex *v = head;
    do {
      if (TraceGraphEdge *e = chainStartAt(pass, v)) return e;
      v = v->next;
    } while (v != head);
  }
  return nullptr;
}

TraceGraphEdge *tracegraphChainNext(int flag, TraceGraphEdge *current) {
  if (current == nullptr || current->to == nullptr) return nullptr;
  const TraceGraphVertex *v = current->to;
  if (v->outgoing == nullptr || v->outgoing == current) return nullptr;
  if (hasOne(v->outgoing)) {
    auto *e = static_cast<TraceGraphEdge *>(v->outgoing);
    return e->used == 0 ? e : nullptr;
  }
  return turnMost(flag, v, [&](const TraceGraphEdge *e, double *angle) {
    return tracegraphTurnAngle(current, e, angle) == ST_OK;
  });
}

TraceGraphEdge *tracegraphBreakTie(int flag, TraceGraphEdge *current, TraceGraphEdge *candidate) {
  if (current == nullptr || candidate == nullptr || current->trace == nullptr || candidate->trace == nullptr)
    return current;
  double lenCurrent = 0.0, lenCandidate = 0.0;
  traceGetLength(current->trace, &lenCurrent);
  traceGetLength(candidate->trace, &lenCandidate);
  const bool candidateLonger = !(lenCandidate < lenCurrent);
  const Trace *shorter = candidateLonger ? current->trace : candidate->trace;
  const Trace *longer = candidateLonger ? candidate->trace : current->trace;

  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(shorter, &cursor, &seg)) {
    Point3 p{};
    switch (seg.kind) {
      case TRACE_SEG_LINE:
        p = {(seg.p0->x + seg.p1->x) * 0.5, (seg.p0->y + seg.p1->y) * 0.5, (seg.p0->z + seg.p1->z) * 0.5};
        break;
      case TRACE_SEG_ARC:
      case TRACE_SEG_CIRCLE:
        p = {seg.p1->x, seg.p1->y, seg.p1->z};
        break;
      default:
        continue;
    }
    double dx = p.x - seg.p0->x, dy = p.y - seg.p0->y;
    const double run = std::sqrt(dx * dx + dy * dy);
    if (!(run > kZero)) continue;
    dx /= run;
    dy /= run;
    Point3 c{};
    double distance = 0.0;
    if (traceGetClosestPointXY(&p, longer, &c, &distance, nullptr, nullptr, nullptr, nullptr, nullptr) != ST_OK)
      continue;
    const double cx = c.x - p.x, cy = c.y - p.y;
    const double gap = std::sqrt(cx * cx + cy * cy);
    if (!(gap > kHashTol)) continue;
    const double side = dx * (cy / gap) - dy * (cx / gap);
    const bool longerWins = flag == 1 ? side > 0.0 : !(side > 0.0);
    const bool candidateWins = longerWins == candidateLonger;
    return candidateWins ? candidate : current;
  }
  return current;
}

TraceGraphEdge *tracegraphLoopStart(TraceGraph graph, int *reversed) {
  int rev = 0;
  if (reversed != nullptr) *reversed = 0;
  if (graph == nullptr) return nullptr;
  auto *head = static_cast<TraceGraphVertex *>(graph);
  for (int pass = 0; pass < 3; ++pass) {
    TraceGraphVertex *v = head;
    do {
      if (TraceGraphEdge *e = loopStartAt(pass, v, &rev)) {
        if (reversed != nullptr) *reversed = rev;
        return e;
      }
      v = v->next;
    } while (v != head);
  }
  return nullptr;
}

TraceGraphEdge *tracegraphLoopNext(TraceGraphEdge *current, int *reversed) {
  if (reversed != nullptr) *reversed = 0;
  if (current == nullptr || current->to == nullptr) return nullptr;
  const TraceGraphVertex *v = current->to;
  if (hasOne(v->outgoing)) {
    auto *e = static_cast<TraceGraphEdge *>(v->outgoing);
    if (e->used == 0) return e;
  }
  if (listCount(v->incoming) == 2) {
    if (TraceGraphEdge *e = firstUnused(v->incoming)) {
      if (reversed != nullptr) *reversed = 1;
      return e;
    }
  }
  return nullptr;
}

int tracegraphReverseEdge(TraceGraphEdge *edge) {
  if (edge == nullptr || edge->twin == nullptr || edge->from == nullptr || edge->to == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  TraceGraphEdge *twin = edge->twin;
  // The mark tells whether the pair now runs against its trace, so a pair turned twice runs
  // with it again.
  const int16_t against = (edge->reversed != 0 || twin->reversed != 0) ? 0 : 1;
  TraceGraphVertex *to = edge->to, *from = twin->from;
  bslistUnlink(edge, &to->incoming);
  bslistAppend(edge, &to->outgoing);
  bslistUnlink(twin, &from->outgoing);
  bslistAppend(twin, &from->incoming);
  std::swap(edge->from, edge->to);
  std::swap(twin->from, twin->to);
  edge->reversed = against;
  twin->reversed = 0;
  return ST_OK;
}

TraceGraphEdge *tracegraphFindTraceEdge(TraceGraph graph, const Trace *trace) {
  if (graph == nullptr || trace == nullptr) return nullptr;
  auto *head = static_cast<TraceGraphVertex *>(graph);
  TraceGraphVertex *v = head;
  do {
    if (v->outgoing != nullptr) {
      auto *first = static_cast<TraceGraphEdge *>(v->outgoing);
      TraceGraphEdge *e = first;
      do {
        if (e->trace == trace) return e;
        e = e->next;
      } while (e != first);
    }
    v = v->next;
  } while (v != head);
  return nullptr;
}

int tracegraphChainList(double tolerance, int flag, TraceList *list) {
  if (list == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (*list == nullptr) return ST_OK;

  int status = ST_OK;
  try {
    // The chains go onto the list's own nodes, cleared as new ones would be: there are never
    // more chains than traces.
    ChainScratchLease lease;
    ChainScratch &scratch = *lease;
    Array<TraceListNode *> &nodes = scratch.nodes;
    nodes.clear();
    {
      auto *head = static_cast<TraceListNode *>(*list);
      TraceListNode *node = head;
      do {
        nodes.push_back(node);
        node = node->next;
      } while (node != head);
    }
    Walk &walk = scratch.walk;
    walk.reset();
    // The graph's records go with the store.
    GraphStore &store = scratch.store;
    TraceGraph graph = nullptr;
    if (status == ST_OK)
      status = buildMergedPairs(tolerance, nodes, &store, &graph);
    if (status == ST_OK) {
      walk.initStored(store.vertices, store.edges);
      walkChains(flag, walk);

      // Join each chain into the trace of its first edge and rebuild the list, chain by chain.
      TraceList rebuilt = nullptr;
      size_t begin = 0, reused = 0;
      for (size_t end : walk.chainEnds) {
        Trace *first = walk.chains[begin]->trace;
        for (size_t k = begin + 1; k < end; ++k) {
          TraceGraphEdge *e = walk.chains[k];
          if (e->trace == nullptr || e->trace == first) continue;
          Trace *piece = e->trace;
          ringMergeInto(&piece, &first);
          e->trace = e->twin->trace = nullptr;
        }
        TraceListNode *node = nodes[reused++];
        *node = TraceListNode{};
        node->trace = first;
        bslistAppend(node, &rebuilt);
        begin = end;
      }
      for (size_t k = reused; k < nodes.size(); ++k) std::free(nodes[k]);
      *list = rebuilt;
    }
  } catch (const std::bad_alloc &) {
    status = ST_NO_MEMORY;
  }
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int tracegraphExtractLoops(double tolerance, TraceList *list) {
  if (list == nullptr || *list == nullptr) return ST_OK;

  TraceList degenerate = nullptr;
  int status = traceListSeparateDegenerate(list, &degenerate);
  TraceGraph graph = nullptr;
  try {
    NodePool pool;
    Walk walk;
    if (status == ST_OK) status = pool.fill(countTraces(*list));
    if (status == ST_OK) status = tracegraphBuild(tolerance, *list, &graph);
    if (status == ST_OK) {
      walk.init(graph);
      int reversed = 0;
      TraceList rebuilt = nullptr;
      while (TraceGraphEdge *start = walk.start([&](int pass, const TraceGraphVertex *v) {
               return loopStartAt(pass, v, &reversed);
             })) {
        walkLoopChain(walk, start, reversed);
        // The path's traces, turned where walked reversed, become one trace.
        Trace *first = nullptr;
        for (TraceGraphEdge *e : walk.path) {
          Trace *piece = e->trace;
          e->trace = e->twin->trace = nullptr;
          if (piece == nullptr) continue;
          if (e->reversed != 0) ringReverse(piece);
          if (first == nullptr)
            first = piece;
          else
            ringMergeInto(&piece, &first);
        }
        walk.clearPath();
        if (first == nullptr) continue;
        TraceListNode *node = pool.take();
        node->trace = first;
        bslistAppend(node, &rebuilt);
      }
      freeNodesOnly(list);
      *list = rebuilt;
    }
  } catch (const std::bad_alloc &) {
    status = ST_NO_MEMORY;
  }
  tracegraphFreeVertices(&graph);
  bslistAppendList(degenerate, list);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int tracegraphChainFrom(double tolerance, Trace *start, TraceList *list, TraceList *chain, TraceList *used) {
  if (list == nullptr || chain == nullptr || used == nullptr || start == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (*list == nullptr) return ST_OK;

  TraceList degenerate = nullptr;
  int status = traceListSeparateDegenerate(list, &degenerate);
  TraceGraph graph = nullptr;
  Trace *copy = nullptr;
  TraceList usedNodes = nullptr;
  try {
    Walk walk;
    if (status == ST_OK) status = tracegraphBuild(tolerance, *list, &graph);
    if (status == ST_OK) walk.init(graph);
    TraceGraphEdge *e = status == ST_OK ? tracegraphFindTraceEdge(graph, start) : nullptr;
    if (e != nullptr) {
      if (listCount(e->to->incoming) + listCount(e->to->outgoing) > 1)
        walkLoopChain(walk, e, 0);
      else
        walkLoopChain(walk, e->twin, 1);

      for (TraceGraphEdge *p : walk.path) {
        if (status != ST_OK) break;
        Trace *piece = nullptr;
        status = traceCopy(p->trace, &piece);
        if (status != ST_OK) break;
        if (p->reversed != 0) ringReverse(piece);
        if (copy == nullptr)
          copy = piece;
        else
          status = ringMergeInto(&piece, &copy);
        TraceListNode *ref = bslistNewRecord<TraceListNode>();
        if (ref == nullptr) {
          status = STATUS_ERR(ST_NO_MEMORY);
          break;
        }
        ref->trace = p->trace;
        bslistAppend(ref, &usedNodes);
      }
      TraceListNode *node = nullptr;
      if (status == ST_OK && copy != nullptr) status = traceListCreateNode(copy, &node);
      if (status == ST_OK && node != nullptr) {
        copy = nullptr;
        bslistAppend(node, chain);
        bslistAppendList(usedNodes, used);
        usedNodes = nullptr;
      }
    }
  } catch (const std::bad_alloc &) {
    status = ST_NO_MEMORY;
  }
  ringFree(&copy);
  freeNodesOnly(&usedNodes);
  tracegraphFreeVertices(&graph);
  bslistAppendList(degenerate, list);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}
