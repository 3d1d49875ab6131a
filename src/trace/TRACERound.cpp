#include "trace/TRACERound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/bslist.h"
#include "core/cvX.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "milling/tah.h"
#include "trace/TraceOffset.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"

namespace {

constexpr double kZero = 1e-14;

// Motion types of pass nodes.
constexpr int32_t kMotionCut = 101;
constexpr int32_t kMotionLink = 102;

TracePoint *rec(RingNode *node) { return static_cast<TracePoint *>(node->data); }
Point3 pos(const TracePoint *p) { return {p->x, p->y, p->z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 scaled(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length3(const Point3 &a) { return std::sqrt(dot(a, a)); }

// Unit vector, or false when the vector is too short to give a direction.
bool unit(Point3 *v) {
  const double len = length3(*v);
  if (!(len > kZero)) return false;
  *v = scaled(*v, 1.0 / len);
  return true;
}

// The first node after `from` (not wrapping past the trace's last node) whose point lies more
// than 1e-14 from `from`'s point.
RingNode *nextDistinct(const Trace *trace, RingNode *from) {
  const auto *head = static_cast<RingNode *>(trace->used);
  const Point3 p = pos(rec(from));
  for (RingNode *n = from->next; n != head; n = n->next)
    if (length3(sub(pos(rec(n)), p)) > kZero) return n;
  return nullptr;
}

// A zero-filled point record with position and flags.
TracePoint makePoint(const Point3 &p, int32_t flags) {
  TracePoint t{};
  t.flags = flags;
  t.x = p.x;
  t.y = p.y;
  t.z = p.z;
  return t;
}

// The fillet of corner A-B-D, or false when the corner stays sharp.
bool filletCorner(double radius, const double *minRadius, const Point3 &a, const Point3 &b, const Point3 &d,
                  const Point3 &d1, double len1, const Point3 &d2, double len2, Point3 *centre, double *rho,
                  Point3 *e, Point3 *f) {
  Point3 E{-d1.y, d1.x, 0.0};
  Point3 F{-d2.y, d2.x, 0.0};
  if (!unit(&E) || !unit(&F)) return false;
  if (dot(E, d2) < 0.0) E = scaled(E, -1.0);
  if (dot(F, d1) > 0.0) F = scaled(F, -1.0);
  // A straight continuation has no bisector and nothing to round.
  Point3 bisector = scaled(sub(d2, d1), 0.5);
  if (!unit(&bisector)) return false;

  Point3 p1{}, p2{};
  double s1 = 0, t1 = 0, s2 = 0, t2 = 0;
  int kind = -1;
  if (cvXIntersectLines(add(a, scaled(E, radius)), add(b, scaled(E, radius)), add(b, scaled(F, radius)),
                        add(d, scaled(F, radius)), &p1, &s1, &t1, &p2, &s2, &t2, &kind) != ST_OK)
    return false;
  if (kind == 0 || (!minRadius && kind == 1)) {
    *centre = p1;
    *rho = radius;
  } else if (!minRadius) {
    return false;  // the moved segments never meet
  } else {
    // The radius does not fit: the largest fillet that ends at the far end of the shorter segment.
    const Point3 foot = len1 >= len2 ? d : a;
    const Point3 footDir = len1 >= len2 ? F : E;
    kind = -1;
    if (cvXIntersectLines(b, add(b, bisector), foot, add(foot, footDir), &p1, &s1, &t1, &p2, &s2, &t2, &kind) !=
        ST_OK)
      return false;
    if (kind != 0 && kind != 1) return false;
    const double r = std::hypot(foot.x - p1.x, foot.y - p1.y);
    if (!(r > *minRadius)) return false;
    *centre = p1;
    *rho = r;
  }
  *e = E;
  *f = F;
  return true;
}

// Every trace of the list moved to a vector; the list's nodes are freed, the traces kept.
std::vector<Trace *> takeTraces(TraceList *list) {
  std::vector<Trace *> traces;
  void *item = nullptr;
  while (*list && bslistPopHead(list, &item) == ST_OK && item) {
    auto *node = static_cast<TraceListNode *>(item);
    if (node->trace) traces.push_back(node->trace);
    std::free(node);
  }
  return traces;
}

// The traces of the list in order (null ones left out); the list keeps them.
std::vector<Trace *> tracesOf(TraceList list) {
  std::vector<Trace *> traces;
  for (TraceListNode *n : bslistRecords<TraceListNode>(list))
    if (n->trace) traces.push_back(n->trace);
  return traces;
}

void freeTraces(std::vector<Trace *> *traces) {
  for (Trace *&t : *traces) ringFree(&t);
  traces->clear();
}

// Offsets every trace to the side and collects the results on *out.
int offsetEach(int side, double distance, double tolerance, const std::vector<Trace *> &traces, TraceList *out) {
  for (Trace *t : traces) {
    TraceList loops = nullptr;
    const int status = TraceOffsetTrace(side, distance, tolerance, nullptr, t, &loops);
    if (status != ST_OK) {
      traceFreeList(&loops);
      return status;
    }
    bslistAppendList(loops, out);
  }
  return ST_OK;
}

// Records the crossings of every trace with every later one in the emptied array.
int intersectPairs(const std::vector<Trace *> &traces, ElemArray *array) {
  int status = arrayClearElem(array);
  for (size_t i = 0; i < traces.size() && status == ST_OK; ++i)
    for (size_t j = i + 1; j < traces.size() && status == ST_OK; ++j) status = traceIntersect(traces[i], traces[j], array);
  return status;
}

// 1 when the trace keeps clear of every reference trace by distance - tol.
int clearsAll(double distance, double tol, const std::vector<const Trace *> &references, const Trace *trace,
              int *flag) {
  *flag = 1;
  for (const Trace *r : references) {
    int clear = 0;
    const int status = TraceOffsetClearsPolylineMid(distance, tol, r, trace, &clear);
    if (status != ST_OK) return status;
    if (!clear) {
      *flag = 0;
      break;
    }
  }
  return ST_OK;
}

// Reference traces for the clearance tests, their arcs replaced by chords. The tests read a
// trace as chords between its points, and the chord of a wide arc cuts deep inside the arc, so
// offsets that run along the true arc would fail them.
struct ChordReferences {
  std::vector<Trace *> owned;
  std::vector<const Trace *> traces;
  ChordReferences() = default;
  ~ChordReferences() { freeTraces(&owned); }
  ChordReferences(const ChordReferences &) = delete;
  ChordReferences &operator=(const ChordReferences &) = delete;
  // Throws std::bad_alloc like the callers' other vectors.
  int build(double tol, const std::vector<Trace *> &from) {
    owned.reserve(from.size());
    traces.reserve(from.size());
    for (const Trace *t : from) {
      Trace *chords = nullptr;
      const int status = traceLinearize(0.5 * tol, t, &chords);
      if (status != ST_OK) return status;
      owned.push_back(chords);
      traces.push_back(chords);
    }
    return ST_OK;
  }
};

// Intersection array of a call whose caller gave none.
struct ScratchArray {
  ElemArray *array = nullptr;
  int status;
  ScratchArray() : status(arrayCreateElem(int(sizeof(TraceIntersection)), 50, 25, &array)) {}
  ~ScratchArray() { arrayFree(array); }
  ScratchArray(const ScratchArray &) = delete;
  ScratchArray &operator=(const ScratchArray &) = delete;
};

double minimumArea() {
  double coincidence = 0.0;
  bsGetTolerance(1, &coincidence);
  return 10.0 * coincidence;
}

// Gap across which chains are still joined and closed, as the offsets close their chains.
constexpr double kChainGap = 1e-7;

// Drops the points that lie within the gap of the point before them (neither being an arc
// point), and puts the last point onto the first when they lie within the gap.
void settleChain(Trace *trace) {
  auto *first = static_cast<RingNode *>(trace->used);
  if (!first || first->next == first) return;
  RingNode *last = first->prev;
  auto gapXY = [](const TracePoint *p, const TracePoint *q) { return std::hypot(p->x - q->x, p->y - q->y); };
  if (gapXY(rec(first), rec(last)) <= kChainGap) {
    rec(last)->x = rec(first)->x;
    rec(last)->y = rec(first)->y;
    rec(last)->z = rec(first)->z;
  }
  for (RingNode *n = first->next; n != last;) {
    RingNode *following = n->next;
    const TracePoint *p = rec(n), *q = rec(n->prev);
    if (!((p->flags | q->flags) & TRACE_POINT_ARC) && gapXY(p, q) <= kChainGap) ringReleaseFoundNode(n, trace);
    n = following;
  }
}

// Chains the kept pieces (directed, left-most at forks). Where two offsets only touch, the same
// contact can be found several times a hair apart, so pieces of different traces may end a
// little off each other: the chains the exact pass leaves open are chained again across such
// gaps (open crumbs no longer than the gap dropped first), their joints settled and closed.
int chainPieces(TraceList *list) {
  int status = tracegraphChainList(kZero, 1, list);
  if (status != ST_OK || !*list) return status;
  TraceList open = nullptr;
  for (TraceListNode *n : bslistRecords<TraceListNode>(*list)) {
    if (!n->trace || traceIsClosedXY(n->trace)) continue;
    double length = 0.0;
    if ((status = traceGetLength(n->trace, &length)) != ST_OK) break;
    bslistUnlink(n, list);
    if (length <= kChainGap)
      traceFreeListNode(&n);
    else
      bslistAppend(n, &open);
  }
  if (status == ST_OK && open) status = tracegraphChainList(kChainGap, 1, &open);
  if (status == ST_OK)
    for (TraceListNode *n : bslistRecords<TraceListNode>(open))
      if (n->trace) settleChain(n->trace);
  if (open) bslistAppendList(open, list);
  return status;
}

}  // namespace

int TRACERoundTrace(double radius, const double *minRadius, double minAngle, double maxAngle, Trace *trace) {
  if (!trace || ringCount(trace) <= 2) return ST_OK;
  if (!(radius > kZero)) return ST_OK;
  auto *head = static_cast<RingNode *>(trace->used);
  RingNode *endMark = head->prev;
  RingNode *A = head;
  while (A) {
    RingNode *B = nextDistinct(trace, A);
    RingNode *D = B ? nextDistinct(trace, B) : nullptr;
    if (!B || !D) {
      A = A->next != head ? A->next : nullptr;
      continue;
    }
    bool reachesEnd = false;
    for (RingNode *n = A; n != D; n = n->next)
      if (n == endMark) reachesEnd = true;
    if (reachesEnd) break;

    const Point3 a = pos(rec(A)), b = pos(rec(B)), d = pos(rec(D));
    Point3 d1 = sub(b, a), d2 = sub(d, b);
    const double len1 = length3(d1), len2 = length3(d2);
    d1 = scaled(d1, 1.0 / len1);
    d2 = scaled(d2, 1.0 / len2);
    const bool arcPoint = ((rec(A)->flags | rec(B)->flags | rec(D)->flags) & TRACE_POINT_ARC) != 0;
    const Point3 cross{d1.y * d2.z - d1.z * d2.y, d1.z * d2.x - d1.x * d2.z, d1.x * d2.y - d1.y * d2.x};
    if (arcPoint || std::fabs(cross.x) > kZero || std::fabs(cross.y) > kZero) {
      A = A->next;
      continue;
    }
    const Point3 back = scaled(d1, -1.0);
    double angle = 0.0;
    bsAngleBetweenVectors(&back, &d2, nullptr, &angle);
    Point3 centre{}, E{}, F{};
    double rho = 0.0;
    if (angle < minAngle || angle > maxAngle ||
        !filletCorner(radius, minRadius, a, b, d, d1, len1, d2, len2, &centre, &rho, &E, &F)) {
      A = A->next;
      continue;
    }
    Point3 toArc = scaled(add(E, F), -0.5);
    unit(&toArc);
    Point3 t1 = sub(centre, scaled(E, rho)), t2 = sub(centre, scaled(F, rho));
    Point3 m = add(centre, scaled(toArc, rho));
    t1.z = t2.z = m.z = b.z;
    for (RingNode *n = A->next; n != D;) {
      RingNode *following = n->next;
      ringReleaseFoundNode(n, trace);
      n = following;
    }
    const TracePoint r1 = makePoint(t1, 0), rm = makePoint(m, TRACE_POINT_ARC), r2 = makePoint(t2, 0);
    int status = ringInsertAfter(A, trace, &r1);
    if (status == ST_OK) status = ringInsertAfter(A->next, trace, &rm);
    if (status == ST_OK) status = ringInsertAfter(A->next->next, trace, &r2);
    if (status != ST_OK) return status;
    A = A->next->next->next;
  }
  return ST_OK;
}

int TRACERoundCorner(double maxWidth, Trace *before, Trace *after, Trace *link, Trace **out) {
  if (!before || !after || !link || !out || ringCount(link) != 2) return ST_OK;
  Point3 endPoint{}, t1{}, startPoint{}, t2{};
  int status = traceGetEndFrame(1, before, &endPoint, &t1);
  if (status == ST_OK) status = traceGetEndFrame(0, after, &startPoint, &t2);
  if (status != ST_OK) return status;
  Trace *copy = nullptr;
  if ((status = traceCopy(link, &copy)) != ST_OK) return status;

  auto *head = static_cast<RingNode *>(copy->used);
  const TracePoint *ps = rec(head), *pe = rec(head->prev);
  const Point3 S = pos(ps), E = pos(pe);
  const Point3 mid = scaled(add(S, E), 0.5);
  const double h = 0.5 * std::hypot(E.x - S.x, E.y - S.y);
  if (h < 1e-6 || 2.0 * h > maxWidth) {
    *out = copy;
    return ST_OK;
  }
  if (dot(t1, t2) > 0.0) {
    // Side step between passes running the same way: two half circles.
    Point3 normal{-(E.y - S.y) / (2.0 * h), (E.x - S.x) / (2.0 * h), 0.0};
    if (dot(normal, t1) < 0.0) normal = scaled(normal, -1.0);
    const double quarter = 0.5 * h;
    const Point3 p1 = add(scaled(add(S, mid), 0.5), scaled(normal, quarter));
    const Point3 p2 = sub(scaled(add(mid, E), 0.5), scaled(normal, quarter));
    const TracePoint r1 = makePoint(p1, TRACE_POINT_ARC), rm = makePoint(mid, 0), r2 = makePoint(p2, TRACE_POINT_ARC);
    status = ringInsertAfter(head, copy, &r1);
    if (status == ST_OK) status = ringInsertAfter(head->next, copy, &rm);
    if (status == ST_OK) status = ringInsertAfter(head->next->next, copy, &r2);
  } else {
    const TracePoint rp = makePoint(add(mid, scaled(t1, h)), TRACE_POINT_ARC);
    status = ringInsertAfter(head, copy, &rp);
  }
  if (status != ST_OK) {
    ringFree(&copy);
    return status;
  }
  *out = copy;
  return ST_OK;
}

int TRACERoundLeftRight(double tolerance, double radius, Trace *trace, ElemArray *intersections, TraceList *out) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!intersections) {
    ScratchArray scratch;
    if (scratch.status != ST_OK) return scratch.status;
    return TRACERoundLeftRight(tolerance, radius, trace, scratch.array, out);
  }
  const double a0 = minimumArea();
  TraceList left = nullptr, right = nullptr, kept = nullptr;
  int status = TraceOffsetTrace(1, radius, tolerance, nullptr, trace, &left);
  std::vector<Trace *> leftTraces, rightTraces;
  try {
    if (status == ST_OK) {
      leftTraces = tracesOf(left);
      status = offsetEach(0, radius, tolerance, leftTraces, &right);
    }
    if (status == ST_OK) {
      rightTraces = takeTraces(&right);
      status = intersectPairs(rightTraces, intersections);
    }
    ChordReferences references;
    if (status == ST_OK && arrayCountElem(intersections) > 0) status = references.build(tolerance, leftTraces);
    // The originals stay alive until every one has been split, so the array's places stay valid.
    for (size_t i = 0; i < rightTraces.size() && status == ST_OK; ++i) {
      Trace *t = rightTraces[i];
      TraceList pieces = nullptr;
      if (arrayCountElem(intersections) > 0) status = traceSplitAtIntersections(intersections, t, &pieces);
      if (status != ST_OK) {
        traceFreeList(&pieces);
        break;
      }
      if (!pieces) {
        rightTraces[i] = nullptr;
        status = traceListAppendTrace(t, &kept);
        continue;
      }
      for (Trace *piece : takeTraces(&pieces)) {
        int clear = 0;
        if (status == ST_OK) status = clearsAll(radius, 3.0 * tolerance, references.traces, piece, &clear);
        if (status == ST_OK && clear)
          status = traceListAppendTrace(piece, &kept);
        else
          ringFree(&piece);
      }
    }
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  freeTraces(&rightTraces);
  traceFreeList(&right);
  traceFreeList(&left);
  if (status == ST_OK && kept) status = chainPieces(&kept);
  if (status == ST_OK && kept) status = traceListRemoveSmall(tolerance, std::max(tolerance * tolerance, a0), &kept);
  if (status != ST_OK) {
    traceFreeList(&kept);
    return status;
  }
  *out = kept;
  return ST_OK;
}

int TRACERoundRightLeft(double tolerance, double radius, Trace *trace, ElemArray *intersections, TraceList *loops) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  if (!loops) return STATUS_ERR(ST_BAD_ARGS);
  if (!intersections) {
    ScratchArray scratch;
    if (scratch.status != ST_OK) return scratch.status;
    return TRACERoundRightLeft(tolerance, radius, trace, scratch.array, loops);
  }
  TraceList input = *loops;
  *loops = nullptr;
  const double a0 = minimumArea();
  TraceList right = nullptr, collected = nullptr, result = nullptr;
  int status = ST_OK;
  std::vector<Trace *> inputTraces, rightTraces;
  try {
    inputTraces = tracesOf(input);
    status = offsetEach(0, radius, tolerance, inputTraces, &right);
    if (status == ST_OK) {
      rightTraces = takeTraces(&right);
      status = intersectPairs(rightTraces, intersections);
    }
    for (size_t i = 0; i < rightTraces.size() && status == ST_OK; ++i) {
      Trace *t = rightTraces[i];
      traceSetPointFlags(0, t);
      TraceList pieces = nullptr;
      if (arrayCountElem(intersections) > 0) status = traceSplitAtIntersections(intersections, t, &pieces);
      if (status != ST_OK) {
        traceFreeList(&pieces);
        break;
      }
      if (pieces) {
        bslistAppendList(pieces, &collected);
      } else {
        rightTraces[i] = nullptr;
        status = traceListAppendTrace(t, &collected);
      }
    }
    freeTraces(&rightTraces);
    if (status == ST_OK && collected) status = chainPieces(&collected);
    if (status == ST_OK && collected)
      status = traceListRemoveSmall(tolerance, std::max(tolerance * tolerance, a0), &collected);
    std::vector<Trace *> remaining;
    if (status == ST_OK) remaining = takeTraces(&collected);
    ChordReferences references;
    if (status == ST_OK && !remaining.empty()) status = references.build(tolerance, inputTraces);
    std::vector<Trace *> clear;
    for (Trace *t : remaining) {
      int flag = 0;
      if (status == ST_OK) status = clearsAll(radius, 2.0 * tolerance, references.traces, t, &flag);
      if (status == ST_OK && flag)
        clear.push_back(t);
      else
        ringFree(&t);
    }
    if (status == ST_OK && clear.size() == 1) {
      status = TraceOffsetTrace(1, radius, tolerance, nullptr, clear[0], &result);
      if (status == ST_OK && result && bslistCount(result) <= 1) {
        *loops = result;
        result = nullptr;
      }
    }
    freeTraces(&clear);
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  freeTraces(&rightTraces);
  traceFreeList(&right);
  traceFreeList(&collected);
  traceFreeList(&result);
  traceFreeList(&input);
  return status;
}

int TRACERoundList(double tolerance, double radius, double /*unused*/, ElemArray *intersections, TraceList list) {
  if (!list) return ST_OK;
  auto *head = static_cast<TraceListNode *>(list);
  TraceListNode *node = head;
  do {
    if (node->trace) {
      TraceList result = nullptr;
      int status = TRACERoundLeftRight(tolerance, radius, node->trace, intersections, &result);
      if (status == ST_OK && result && bslistCount(result) > 1)
        status = TRACERoundRightLeft(tolerance, radius, node->trace, intersections, &result);
      // A closed loop is never replaced by an open piece of itself.
      if (status == ST_OK && result && bslistCount(result) == 1 &&
          (!traceIsClosedXY(node->trace) || traceIsClosedXY(static_cast<TraceListNode *>(result)->trace))) {
        auto *only = static_cast<TraceListNode *>(result);
        ringFree(&node->trace);
        node->trace = only->trace;
        only->trace = nullptr;
      }
      traceFreeList(&result);
      if (status != ST_OK) return status;
    }
    node = node->next;
  } while (node != head);
  return ST_OK;
}

int TRACERoundFacingPasses(double lowerBound, const CornerRoundParams *params, TraceNest *node) {
  if (!params || !params->enabled || !node || !node->groups) return ST_OK;
  double minRadius = 0.2 * params->radius;
  if (std::fabs(params->minRadius - params->radius) > 1e-6 && params->minRadius > lowerBound &&
      params->minRadius <= params->radius)
    minRadius = params->minRadius;
  auto *firstGroup = static_cast<TraceGroup *>(node->groups);
  TraceGroup *group = firstGroup;
  do {
    if (group->traces) {
      auto *head = static_cast<TraceListNode *>(group->traces);
      TraceListNode *pass = head;
      do {
        if (pass->trace && pass->motionType == kMotionCut) {
          const int status =
              TRACERoundTrace(params->radius, &minRadius, params->minAngle, params->maxAngle, pass->trace);
          if (status != ST_OK) return status;
        }
        pass = pass->next;
      } while (pass != head);
    }
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    group = group->next;
  } while (group != firstGroup);
  return ST_OK;
}

namespace {

// The loops a rounded link must not cross.
int collectRegionLoops(int kind, const TraceNest *node, TraceList *loops) {
  std::vector<const Trace *> traces;
  if (node->trace) traces.push_back(node->trace);
  if (node->children) {
    auto *first = static_cast<TraceNest *>(node->children);
    TraceNest *child = first;
    do {
      if (child->trace) traces.push_back(child->trace);
      child = child->next;
    } while (child != first);
  }
  switch (kind) {
  case 0:
    for (const Trace *t : traces) {
      Trace *copy = nullptr;
      int status = traceCopy(t, &copy);
      if (status == ST_OK) status = traceListAppendTrace(copy, loops);
      if (status != ST_OK) return status;
    }
    return ST_OK;
  case 1:
    for (const Trace *t : traces) {
      int whole = 0;
      const int status = tahNestLoops(t, loops, &whole);
      if (status != ST_OK) return status;
    }
    return ST_OK;
  case 2: {
    TraceList copy = nullptr;
    if (!node->traces) return ST_OK;
    const int status = traceListCopy(node->traces, &copy);
    if (status != ST_OK) {
      traceFreeList(&copy);
      return status;
    }
    bslistAppendList(copy, loops);
    return ST_OK;
  }
  default:
    return ST_OK;
  }
}

// 1 when the trace crosses a loop of the list away from its ends. A failed test counts as no
// crossing of that loop.
bool crossesAny(Trace *trace, TraceList loops) {
  if (!loops) return false;
  auto *head = static_cast<TraceListNode *>(loops);
  TraceListNode *n = head;
  do {
    int flag = 0;
    if (n->trace && traceIntersectsAwayFromEnds(1e-6, trace, n->trace, &flag) == ST_OK && flag) return true;
    n = n->next;
  } while (n != head);
  return false;
}

}  // namespace

int TRACERoundRegion(int kind, double stepOver, TraceNest *node) {
  if (!node) return STATUS_ERR(ST_BAD_ARGS);
  TraceList loops = nullptr;
  int status = collectRegionLoops(kind, node, &loops);
  if (status != ST_OK) {
    traceFreeList(&loops);
    return status;
  }
  if (node->groups) {
    auto *firstGroup = static_cast<TraceGroup *>(node->groups);
    TraceGroup *group = firstGroup;
    do {
      if (group->traces) {
        auto *head = static_cast<TraceListNode *>(group->traces);
        TraceListNode *pass = head;
        do {
          if (pass->trace && pass->motionType == kMotionLink) {
            Trace *before = pass != head ? pass->prev->trace : nullptr;
            Trace *after = pass->next != head ? pass->next->trace : nullptr;
            Trace *rounded = nullptr;
            if (TRACERoundCorner(1.5 * stepOver, before, after, pass->trace, &rounded) == ST_OK && rounded) {
              if (crossesAny(rounded, loops)) {
                ringFree(&rounded);
              } else {
                ringFree(&pass->trace);
                pass->trace = rounded;
              }
            }
          }
          pass = pass->next;
        } while (pass != head);
      }
      if (PollUserAbort()) {
        traceFreeList(&loops);
        return STATUS_ERR(ST_ABORTED);
      }
      group = group->next;
    } while (group != firstGroup);
  }
  traceFreeList(&loops);
  return ST_OK;
}
