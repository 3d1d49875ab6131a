#include "trace/trace_region.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bs.h"
#include "core/cv.h"
#include "core/cvArc.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/tracegraph.h"

namespace {

constexpr double kZero = 1e-14;
constexpr double kChainTolerance = 1e-6;
constexpr double kJoinTolerance = 0.001;   // joins and final closing of regions, whatever the units
constexpr int32_t kMarked = -1;            // flags of a point the simplification removes

inline TracePoint *rec(const RingNode *node) { return static_cast<TracePoint *>(node->data); }
inline RingNode *firstNode(const Trace *trace) { return static_cast<RingNode *>(trace->used); }
inline Point3 pos(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }
inline Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double norm(const Point3 &a) { return std::sqrt(dot(a, a)); }
inline Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline TraceListNode *popNode(TraceList *list) {
  void *item = nullptr;
  if (!*list || bslistPopHead(list, &item) != ST_OK) return nullptr;
  return static_cast<TraceListNode *>(item);
}

// Frees a node that sits on no list, with its trace.
void freeNode(TraceListNode *node) {
  TraceList one = node;
  traceFreeList(&one);
}

// ---- Simplification

// The points of a straight run relative to its anchor A and a reference direction u0: for each
// point P, t = (P - A).u0, d its distance from the line through A along u0, r = |P - A|. When
// the chord from A to D makes the angle a with u0, every point lies within d + |t| sin a of the
// chord's line, and projects onto it at s with t cos a - d sin a <= s <= r. A point projecting
// before A or beyond D lies at most -s or s - |D - A| farther from the chord than from its line.
// So the extremes tell at once that a long straight run still fits (also with points repeated at
// A or D), and only runs where they cannot tell are checked point by point; the bound is never
// looser than the tolerance, so the answer is that of the check point by point.
struct RunBound {
  bool active = false;
  Point3 anchor{};
  Point3 u0{};
  double maxD = 0.0, maxT = 0.0, minT = DBL_MAX, maxR = 0.0;

  void reset() {
    active = false;
    maxD = maxT = maxR = 0.0;
    minT = DBL_MAX;
  }
  // Starts a run with the reference direction from A to D; inactive when they coincide.
  void start(const Point3 &a, const Point3 &d) {
    reset();
    anchor = a;
    const Point3 v = sub(d, a);
    const double l = norm(v);
    if (!(l > kZero)) return;
    u0 = Point3{v.x / l, v.y / l, v.z / l};
    active = true;
  }
  void add(const Point3 &p) {
    if (!active) return;
    const Point3 v = sub(p, anchor);
    const double t = dot(v, u0);
    const Point3 w{v.x - t * u0.x, v.y - t * u0.y, v.z - t * u0.z};
    maxD = std::fmax(maxD, norm(w));
    maxT = std::fmax(maxT, t);
    minT = std::fmin(minT, t);
    maxR = std::fmax(maxR, norm(v));
  }
  // True only when every point added lies within the tolerance of the chord A-D.
  bool fits(const Point3 &d, double tolerance) const {
    if (!active) return false;
    const Point3 v = sub(d, anchor);
    const double l = norm(v);
    if (!(l > kZero)) return false;
    const Point3 u{v.x / l, v.y / l, v.z / l};
    const double cosA = dot(u, u0);
    const double sinA = norm(cross(u, u0));
    if (!(cosA > 0.0)) return false;
    const double scale = 1.0 + std::fabs(anchor.x) + std::fabs(anchor.y) + std::fabs(anchor.z) + l;
    const double slack = 1e-12 * scale;
    const double before = std::fmax(0.0, maxD * sinA - minT * cosA);
    const double beyond = std::fmax(0.0, maxR - l);
    const double line = maxD + std::fmax(maxT, -minT) * sinA;
    return line + before + beyond + slack <= tolerance * (1.0 - 1e-9);
  }
};

// True when V stands clearly farther than twice the tolerance from the line through its
// neighbours A and D: the walk then keeps V whenever A is the point right before it, since a
// point goes only when it lies within the tolerance of the chord A-D.
inline bool standsOff(double tolerance, const RingNode *a, const RingNode *v, const RingNode *d) {
  const Point3 pa = pos(rec(a)), u = sub(pos(rec(d)), pa), w = sub(pos(rec(v)), pa);
  const double l2 = dot(u, u), w2 = dot(w, w);
  const double scale = 1.0 + std::fabs(pa.x) + std::fabs(pa.y) + std::fabs(pa.z);
  if (!(l2 > 1e-12 * scale * scale)) return false;
  const double off = 2.0 * tolerance + 1e-10 * scale * (1.0 + std::sqrt(w2 / l2));
  const Point3 c = cross(u, w);
  return dot(c, c) > off * off * l2 && off > 0.0;
}

class Simplifier {
 public:
  Simplifier(double tolerance, void *context, TraceSimplifyTest test, Trace *trace)
      : e_(tolerance), context_(context), test_(test), trace_(trace), first_(firstNode(trace)) {}

  // The walk from the anchor `start`, which the walk from the first point reaches with nothing
  // marked before it.
  int run(RingNode *start) {
    int status = walk(start);
    // Marked points never outlive the call, also after a failure.
    const int released = releaseMarked(start);
    if (status == ST_OK) status = released;
    return status;
  }

 private:
  static bool isMarked(const RingNode *node) { return rec(node)->flags == kMarked; }
  static bool isArcPoint(const RingNode *node) { return (rec(node)->flags & TRACE_POINT_ARC) != 0; }
  static void mark(RingNode *node) { rec(node)->flags = kMarked; }

  // The next unmarked node, or null when the walk would reach the first node again.
  RingNode *nextOf(RingNode *node) const {
    RingNode *n = node->next;
    while (n != first_ && isMarked(n)) n = n->next;
    return n == first_ ? nullptr : n;
  }

  // The anchor A and the candidate V, the next unmarked point after A. Marks are only set behind
  // V, so V follows from the last step instead of a walk over the marked run.
  int walk(RingNode *start) {
    RingNode *a = start;
    RingNode *v = nextOf(a);
    RunBound bound;
    while (v) {
      if (a->next == v) {
        // Nothing is marked behind V: the points that stand off are kept at once, read straight
        // along the ring.
        RingNode *d = v->next;
        if (d != first_ && !isArcPoint(d) && standsOff(e_, a, v, d)) {
          do {
            a = v;
            v = d;
            d = d->next;
          } while (d != first_ && !isArcPoint(d) && standsOff(e_, a, v, d));
          bound.reset();
        }
        if (d == first_) return ST_OK;   // v is the last point
      }
      RingNode *n = nextOf(v);
      if (!n) return ST_OK;   // v is the last point: no segment starts there
      if (isArcPoint(n)) {
        RingNode *m = nextOf(n);
        if (!m) return ST_OK;   // an arc left incomplete at the end
        if (isArcPoint(m)) {
          RingNode *end = nextOf(m);
          if (!end) return ST_OK;
          collapseCircle(v, n, m);
          a = end;
        } else {
          const int status = flattenArc(v, n, m);
          if (status != ST_OK) return status;
          a = m;
        }
        v = nextOf(a);
        bound.reset();
        continue;
      }
      // A line (or the straight run read from a flagged first arc point): D is the point after V.
      RingNode *d = n;
      const Point3 pa = pos(rec(a)), pd = pos(rec(d));
      if (!bound.active && a->next == v) bound.start(pa, pd);   // a new run
      for (RingNode *x = v; x != d; x = x->next) bound.add(pos(rec(x)));   // V, and records marked before
      bool fits = bound.fits(pd, e_);
      if (!fits && runFits(a, d)) {
        fits = true;
        // The bound stays sound without a new base, only looser. It is measured again when the
        // run was measured mostly point by point (a new base costs no more) and each time the
        // run has doubled: where the capsules answered, new bases cost the run twice its length.
        if (4 * measured_ >= size_ || size_ >= 2 * rebasedAt_) {
          rebase(a, d, &bound);
          rebasedAt_ = size_;
        }
      }
      if (fits && (!test_ || test_(context_, rec(v), rec(a), rec(d)))) {
        mark(v);
      } else {
        a = v;
        bound.reset();
      }
      v = d;
    }
    return ST_OK;
  }

  // A block of consecutive records of the run, all within r of the segment c0-c1.
  struct Capsule {
    Point3 c0, c1;
    double r;
  };
  static constexpr size_t kBlock = 32;                  // records of a capsule
  static constexpr size_t kGroup = 32;                  // capsules of a capsule of the level above
  static constexpr size_t kBigBlock = kBlock * kGroup;
  static constexpr size_t kLongRun = 4 * kBlock;

  static double distanceTo(const Point3 &p, const Point3 &s0, const Point3 &s1) {
    Point3 on{};
    double t = 0.0, distance = 0.0;
    cvClosestPointOnSegment(&p, &s0, &s1, &on, &t, &distance);
    return distance;
  }

  // The capsule of run_[first, first + count): its segment runs along the line through the
  // centres of the block's halves, moved to the middle of the points' offsets from that line and
  // spanning their projections; r is the largest distance of a point from it (infinite for a
  // point without coordinates, so that its block is always measured point by point).
  Capsule capsuleOf(size_t first, size_t count) const {
    const size_t half = count / 2;
    Point3 g0{}, g1{};
    for (size_t i = 0; i < half; ++i) {
      const Point3 &p = run_[first + i], &q = run_[first + half + i];
      g0 = {g0.x + p.x, g0.y + p.y, g0.z + p.z};
      g1 = {g1.x + q.x, g1.y + q.y, g1.z + q.z};
    }
    g0 = {g0.x / half, g0.y / half, g0.z / half};
    g1 = {g1.x / half, g1.y / half, g1.z / half};
    const Point3 v = sub(g1, g0);
    const double l = norm(v);
    const Point3 u = l > kZero ? Point3{v.x / l, v.y / l, v.z / l} : Point3{};
    Point3 lo{DBL_MAX, DBL_MAX, DBL_MAX}, hi{-DBL_MAX, -DBL_MAX, -DBL_MAX};
    double minT = DBL_MAX, maxT = -DBL_MAX;
    for (size_t i = first; i < first + count; ++i) {
      const Point3 w = sub(run_[i], g0);
      const double t = dot(w, u);
      const Point3 off{w.x - t * u.x, w.y - t * u.y, w.z - t * u.z};
      lo = {std::min(lo.x, off.x), std::min(lo.y, off.y), std::min(lo.z, off.z)};
      hi = {std::max(hi.x, off.x), std::max(hi.y, off.y), std::max(hi.z, off.z)};
      minT = std::min(minT, t);
      maxT = std::max(maxT, t);
    }
    const Point3 c{g0.x + (lo.x + hi.x) * 0.5, g0.y + (lo.y + hi.y) * 0.5, g0.z + (lo.z + hi.z) * 0.5};
    Capsule capsule{{c.x + minT * u.x, c.y + minT * u.y, c.z + minT * u.z},
                    {c.x + maxT * u.x, c.y + maxT * u.y, c.z + maxT * u.z}, 0.0};
    for (size_t i = first; i < first + count; ++i) {
      const double distance = distanceTo(run_[i], capsule.c0, capsule.c1);
      capsule.r = std::isnan(distance) ? INFINITY : std::max(capsule.r, distance);
    }
    return capsule;
  }

  // Every record strictly between A and D (marked ones included) within the tolerance of the
  // chord A-D. The records of the run are kept with their capsules while the anchor stays. The
  // distance to the chord is convex, so a capsule's points lie within r of the larger distance
  // of its ends; when that, with a margin for rounding far above the error of the distances, is
  // within the tolerance, every point of the block passes the measure below, and the block
  // needs no other look. Any other block is measured point by point: the answer is the same.
  bool runFits(RingNode *a, RingNode *d) {
    if (a != runAnchor_) {
      runAnchor_ = a;
      run_.clear();
      capsules_.clear();
      bigCapsules_.clear();
      rebasedAt_ = 0;
      spent_ = 0;
    }
    if (run_.empty()) {
      // Measured point by point along the ring until the run is long and has been measured
      // twice over: in a run the bound mostly certifies, capsules would cost more than they save.
      const Point3 pa = pos(rec(a)), pd = pos(rec(d));
      size_t n = 0;
      for (RingNode *x = a->next; x != d; x = x->next, ++n)
        if (distanceTo(pos(rec(x)), pa, pd) > e_) return false;
      size_ = measured_ = n;
      spent_ += n;
      if (n >= kLongRun && spent_ >= 2 * n)
        for (filled_ = a->next; filled_ != d; filled_ = filled_->next) run_.push_back(pos(rec(filled_)));
      return true;
    }
    for (; filled_ != d; filled_ = filled_->next) run_.push_back(pos(rec(filled_)));
    size_ = run_.size();
    while ((capsules_.size() + 1) * kBlock <= run_.size())
      capsules_.push_back(capsuleOf(capsules_.size() * kBlock, kBlock));
    while ((bigCapsules_.size() + 1) * kBigBlock <= run_.size())
      bigCapsules_.push_back(capsuleOf(bigCapsules_.size() * kBigBlock, kBigBlock));

    const Point3 pa = pos(rec(a)), pd = pos(rec(d));
    const double l = norm(sub(pd, pa));
    const bool chord = l > kZero;   // a shorter chord is measured from its middle
    const double base = 1.0 + std::fabs(pa.x) + std::fabs(pa.y) + std::fabs(pa.z) + l;
    const double limit = e_ * (1.0 - 1e-9);
    // True when every record of the capsule surely passes the measure below.
    auto passes = [&](const Capsule &capsule) {
      if (!chord) return false;
      const Point3 &c0 = capsule.c0, &c1 = capsule.c1;
      const double scale = base + std::fabs(c0.x) + std::fabs(c0.y) + std::fabs(c0.z) + std::fabs(c1.x) +
                           std::fabs(c1.y) + std::fabs(c1.z) + capsule.r;
      const double reach = capsule.r + 1e-12 * scale;
      return distanceTo(c0, pa, pd) + reach <= limit && distanceTo(c1, pa, pd) + reach <= limit;
    };
    measured_ = 0;
    auto recordsFit = [&](size_t from, size_t to) {
      measured_ += to - from;
      for (size_t i = from; i < to; ++i)
        if (distanceTo(run_[i], pa, pd) > e_) return false;
      return true;
    };
    size_t block = 0;   // the first capsule not yet looked at
    for (size_t big = 0; big < bigCapsules_.size(); ++big) {
      if (passes(bigCapsules_[big])) {
        block += kGroup;
        continue;
      }
      for (const size_t end = block + kGroup; block < end; ++block)
        if (!passes(capsules_[block]) && !recordsFit(block * kBlock, (block + 1) * kBlock)) return false;
    }
    for (; block < capsules_.size(); ++block)
      if (!passes(capsules_[block]) && !recordsFit(block * kBlock, (block + 1) * kBlock)) return false;
    return recordsFit(capsules_.size() * kBlock, run_.size());
  }

  // The run's bound measured again along the chord A-D.
  static void rebase(RingNode *a, RingNode *d, RunBound *bound) {
    bound->start(pos(rec(a)), pos(rec(d)));
    for (RingNode *x = a->next; x != d; x = x->next) bound->add(pos(rec(x)));
  }

  void collapseCircle(RingNode *v, RingNode *k1, RingNode *k2) {
    const Point3 p0 = pos(rec(v)), p1 = pos(rec(k1)), p2 = pos(rec(k2));
    Arc arc{};
    PlaneFrame frame{};
    if (cvCircleFrom3Points(&p0, &p1, &p2, &arc, &frame) != ST_OK || arc.radius <= kZero) {
      mark(k1);
      mark(k2);
    }
  }

  // A flat arc becomes a line: its radius and the distance from its centre to the chord's
  // middle differ by at most the tolerance, and its middle lies within it of the chord.
  int flattenArc(RingNode *v, RingNode *k, RingNode *end) {
    const Point3 p0 = pos(rec(v)), p1 = pos(rec(k)), p2 = pos(rec(end));
    Arc arc{};
    PlaneFrame f{};
    if (cvArcFrom3Points(&p0, &p1, &p2, &arc, &f) != ST_OK) {
      mark(k);
      return ST_OK;
    }
    const Point3 chordMid{(p0.x + p2.x) * 0.5, (p0.y + p2.y) * 0.5, (p0.z + p2.z) * 0.5};
    const Point3 &c = arc.centre;
    const Point3 centre{f.origin.x + c.x * f.xAxis.x + c.y * f.yAxis.x + c.z * f.zAxis.x,
                        f.origin.y + c.x * f.xAxis.y + c.y * f.yAxis.y + c.z * f.zAxis.y,
                        f.origin.z + c.x * f.xAxis.z + c.y * f.yAxis.z + c.z * f.zAxis.z};
    if (std::fabs(arc.radius - norm(sub(chordMid, centre))) > e_) return ST_OK;
    Point3 middle{}, tangent{};
    const int status = cvArcEvaluate3P(1, &p0, &p1, &p2, 0.5, &middle, &tangent);
    if (status != ST_OK) return status;
    Point3 on{};
    double t = 0.0, distance = 0.0;
    cvClosestPointOnSegment(&middle, &p0, &p2, &on, &t, &distance);
    if (distance <= e_) mark(k);
    return ST_OK;
  }

  // Marks lie behind `start` only.
  int releaseMarked(RingNode *start) {
    RingNode *node = start;
    do {
      RingNode *next = node->next;
      if (isMarked(node)) {
        const int status = ringReleaseNode(node, trace_);
        if (status != ST_OK) return status;
      }
      node = next;
    } while (node != first_);
    return ST_OK;
  }

  double e_;
  void *context_;
  TraceSimplifyTest test_;
  Trace *trace_;
  RingNode *first_;
  // The records after the anchor that runFits last saw, up to filled_, and their capsules, once
  // the run is long.
  RingNode *runAnchor_ = nullptr;
  RingNode *filled_ = nullptr;
  std::vector<Point3> run_;
  std::vector<Capsule> capsules_, bigCapsules_;
  size_t rebasedAt_ = 0;
  size_t size_ = 0;       // records the last runFits looked at
  size_t measured_ = 0;   // of them, those it measured point by point
  size_t spent_ = 0;      // records measured point by point along the ring since the anchor
};

// ---- Region preparation

void freeWork(Trace **copy, TraceList *work) {
  ringFree(copy);
  traceFreeList(work);
}

// One picked curve made ready: copied, rounded, flattened, cleaned, simplified, checked.
// *out stays null when the copy vanished.
int prepareCopy(int flags, const double *tolerance, const Trace *source, Trace **out) {
  Trace *copy = nullptr;
  int status = traceCopy(source, &copy);
  if (status != ST_OK) return status;
  traceRoundToSingle(copy);
  if (!(flags & TRACE_REGION_KEEP_Z)) {
    BBox box;
    bsInitBox(&box);
    traceGetBBox(copy, &box);
    if (bsIsBoxSet(&box) && box.maxZ - box.minZ > kZero) traceSetZ(box.maxZ, copy);
  }
  if (!(flags & TRACE_REGION_KEEP_ZERO_SEGMENTS) && (status = traceRemoveZeroSegments(&copy)) != ST_OK) {
    ringFree(&copy);
    return status;
  }
  if (copy && tolerance && (status = traceSimplify(*tolerance, nullptr, nullptr, copy)) != ST_OK) {
    ringFree(&copy);
    return status;
  }
  if (copy && !copy->used) ringFree(&copy);
  if (copy && !(flags & TRACE_REGION_NO_SELF_CHECK)) {
    int crosses = 0;
    if ((status = traceHasSelfIntersection(copy, &crosses)) == ST_OK && crosses)
      status = STATUS_ERR(ST_SELF_INTERSECTION);
    if (status != ST_OK) {
      ringFree(&copy);
      return status;
    }
  }
  *out = copy;
  return ST_OK;
}

// Joining may leave nodes whose trace vanished: they are dropped.
void dropEmptyNodes(TraceList *list) {
  TraceList kept = nullptr;
  while (TraceListNode *node = popNode(list)) {
    if (node->trace && node->trace->used)
      bslistAppend(node, &kept);
    else
      freeNode(node);
  }
  *list = kept;
}

template <typename Fn>
void forEachListNode(TraceList list, Fn fn) {
  if (!list) return;
  auto *first = static_cast<TraceListNode *>(list);
  TraceListNode *node = first;
  do {
    TraceListNode *next = node->next;
    fn(node);
    node = next;
  } while (node != first);
}

// Keeps the nodes `keep` accepts, frees the others; order kept.
template <typename Keep>
void filterList(TraceList *list, Keep keep) {
  if (!list) return;
  TraceList kept = nullptr;
  while (TraceListNode *node = popNode(list)) {
    if (node->trace && keep(node->trace))
      bslistAppend(node, &kept);
    else
      freeNode(node);
  }
  *list = kept;
}

// ---- Clipping

// The z of the crossing points: the z of the trace's first point when the trace lies in a
// horizontal plane, else interpolated on the segment of the first place. A trace shorter than
// 1e-6 that fixes no plane loses its crossings.
int setCrossingHeights(Trace *trace, ElemArray *array) {
  int planar = 0;
  Point3 normal{};
  int status = traceGetPlaneNormal(1e-14, trace, &planar, &normal);
  bool level = false;
  if (status == ST_COLLINEAR || status == ST_DEGENERATE) {
    // No plane can be chosen (a straight trace): level when its ends lie at one height.
    double length = 0.0;
    if ((status = traceGetLength(trace, &length)) != ST_OK) return status;
    if (length < 1e-6) {
      arrayClearElem(array);
      return ST_OK;
    }
    const TracePoint *f = rec(firstNode(trace)), *l = rec(firstNode(trace)->prev);
    level = bsEqualTol(f->z, l->z, 1e-6) != 0;
  } else if (status != ST_OK) {
    return status;
  } else {
    level = planar && std::fabs(std::fabs(normal.z) - 1.0) <= 1e-9;
  }
  const double z0 = rec(firstNode(trace))->z;
  auto *records = static_cast<TraceIntersection *>(array->data);
  for (int i = 0; i < array->count; ++i) {
    TraceIntersection &r = records[i];
    double z = z0;
    if (!level && r.first.node) {
      const double za = rec(r.first.node)->z, zb = rec(r.first.node->next)->z;
      z = za + (zb - za) * r.first.param;
    }
    r.first.point.z = z;
    r.second.point.z = z;
  }
  return ST_OK;
}

int clipWithArray(const TraceListNode *node, const TraceNest *nest, ElemArray *array, TraceList *out) {
  int status = traceIntersectNest(node, nest, nest->children, array);
  if (status != ST_OK) return status;
  Trace *trace = node->trace;
  if (!trace || !trace->used) return ST_OK;
  if (array->count > 0 && (status = setCrossingHeights(trace, array)) != ST_OK) return status;

  if (array->count == 0) {
    Point3 middle{};
    if ((status = traceGetMiddlePoint(trace, &middle)) != ST_OK) return status;
    int inside = 0;
    if ((status = tracenestIsPointInside(&middle, nest, nest->children, &inside)) != ST_OK) return status;
    if (inside == 0) return ST_OK;
    TraceList copy = nullptr;
    if ((status = traceListCopy(const_cast<TraceListNode *>(node), &copy)) != ST_OK) {
      traceFreeList(&copy);
      return status;
    }
    return bslistAppendList(copy, out);
  }

  TraceList pieces = nullptr;
  if ((status = traceSplitAtIntersections(array, trace, &pieces)) != ST_OK) {
    traceFreeList(&pieces);
    return status;
  }
  while (TraceListNode *piece = popNode(&pieces)) {
    Point3 middle{};
    int inside = 0;
    status = traceGetMiddlePoint(piece->trace, &middle);
    if (status == ST_OK) status = tracenestIsPointInside(&middle, nest, nest->children, &inside);
    if (status != ST_OK) {
      freeNode(piece);
      traceFreeList(&pieces);
      return status;
    }
    if (inside != 0)
      bslistAppend(piece, out);
    else
      freeNode(piece);
  }
  return ST_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Simplification

namespace {

// The anchor the walk must start from: the first point whose successor it may not keep at
// once, with every point before it kept. Null when the walk would keep every point.
RingNode *firstUndecided(double tolerance, const Trace *trace) {
  RingNode *first = firstNode(trace);
  // Arc points (and marks, which carry every flag) leave it to the walk.
  auto arc = [](const RingNode *n) { return (rec(n)->flags & TRACE_POINT_ARC) != 0; };
  if (arc(first) || arc(first->next)) return first;
  for (RingNode *a = first, *v = a->next, *d = v->next; d != first; a = v, v = d, d = d->next)
    if (arc(d) || !standsOff(tolerance, a, v, d)) return a;
  return nullptr;
}

}  // namespace

int traceSimplify(double tolerance, void *context, TraceSimplifyTest test, Trace *trace) {
  if (!trace) return STATUS_ERR(ST_BAD_ARGS);
  const RingNode *first = firstNode(trace);
  if (!first || first->next == first || first->next->next == first) return ST_OK;   // fewer than 3 points
  RingNode *start = firstUndecided(tolerance, trace);
  if (!start) return ST_OK;
  Simplifier simplifier(tolerance, context, test, trace);
  return simplifier.run(start);
}

int traceListSimplify(double tolerance, void *context, TraceSimplifyTest test, TraceList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  TraceList done = nullptr;
  while (TraceListNode *node = popNode(list)) {
    if (!node->trace || !node->trace->used) {
      freeNode(node);
      continue;
    }
    const int status = traceSimplify(tolerance, context, test, node->trace);
    bslistAppend(node, &done);
    if (status != ST_OK) {
      traceFreeList(&done);
      return status;
    }
  }
  *list = done;
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Region preparation and cleaning

int traceListPrepareRegions(int flags, const double *tolerance, TraceList source, TraceList *out) {
  if (!source || !out) return STATUS_ERR(ST_BAD_ARGS);
  double machining = 0.0;
  bsGetTolerance(7, &machining);

  TraceList work = nullptr;
  Trace *copy = nullptr;
  int status = ST_OK;
  auto *first = static_cast<TraceListNode *>(source);
  TraceListNode *item = first;
  do {
    if (item->trace) {
      if ((status = prepareCopy(flags, tolerance, item->trace, &copy)) != ST_OK) {
        freeWork(&copy, &work);
        return status;
      }
      if (copy) {
        TraceListNode *node = nullptr;
        if ((status = traceListCreateNode(copy, &node)) != ST_OK) {
          freeWork(&copy, &work);
          return status;
        }
        copy = nullptr;
        bslistAppend(node, &work);
      }
    }
    item = item->next;
  } while (item != first);
  if (!work) {
    *out = nullptr;
    return ST_OK;
  }

  if ((status = tracegraphChainList(kChainTolerance, 0, &work)) != ST_OK) {
    freeWork(&copy, &work);
    return status;
  }

  // Every trace is closed within the machining tolerance where it can be, also behind the first
  // one that stays open: whether a loop is accepted must not depend on the order of the curves.
  bool open = false;
  forEachListNode(work, [&](TraceListNode *n) {
    if (traceIsClosedXY(n->trace)) return;
    traceCloseWithin(machining, n->trace);
    if (!traceIsClosedXY(n->trace)) open = true;
  });

  if (open) {
    if ((status = traceListJoin(kJoinTolerance, &work)) != ST_OK) {
      freeWork(&copy, &work);
      return status;
    }
    dropEmptyNodes(&work);
    if (flags & TRACE_REGION_OPEN_ALLOWED) {
      traceListCloseWithin(1e-6, work);
    } else {
      traceListCloseWithin(kJoinTolerance, work);
      bool stillOpen = false;
      forEachListNode(work, [&](TraceListNode *n) { stillOpen = stillOpen || !traceIsClosedXY(n->trace); });
      if (stillOpen) {
        freeWork(&copy, &work);
        return STATUS_ERR(ST_OPEN_LOOPS);
      }
    }
  }
  *out = work;
  return ST_OK;
}

int traceRemoveSelfIntersections(Trace **trace) {
  if (!trace || !*trace) return STATUS_ERR(ST_BAD_ARGS);
  ElemArray *crossings = nullptr;
  int status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &crossings);
  if (status != ST_OK) return status;
  status = traceFindSelfIntersections(*trace, crossings);
  if (status != ST_OK || crossings->count == 0) {
    arrayFree(crossings);
    return status;
  }
  TraceList pieces = nullptr;
  status = traceSplitAtIntersections(crossings, *trace, &pieces);
  arrayFree(crossings);
  if (status == ST_OK) status = tracegraphChainList(kChainTolerance, 1, &pieces);
  if (status != ST_OK || !pieces) {
    traceFreeList(&pieces);
    return status;
  }
  TraceListNode *longest = nullptr;
  double best = -DBL_MAX;
  forEachListNode(pieces, [&](TraceListNode *n) {
    double length = 0.0;
    if (status != ST_OK || !n->trace) return;
    if ((status = traceGetLength(n->trace, &length)) != ST_OK) return;
    if (length > best) {
      best = length;
      longest = n;
    }
  });
  if (status != ST_OK || !longest) {
    traceFreeList(&pieces);
    return status;
  }
  Trace *chain = longest->trace;
  longest->trace = nullptr;
  traceFreeList(&pieces);
  ringFree(trace);
  *trace = chain;
  return ST_OK;
}

int traceListRemoveSelfIntersections(TraceList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  forEachListNode(*list, [&](TraceListNode *node) {
    if (status != ST_OK || !node->trace) return;
    int crosses = 0;
    if ((status = traceHasSelfIntersection(node->trace, &crosses)) != ST_OK || !crosses) return;
    status = traceRemoveSelfIntersections(&node->trace);
  });
  return status;
}

int traceListRemoveSmallAreas(double minArea, const double *maxArea, TraceList *list) {
  filterList(list, [&](const Trace *trace) {
    double area = 0.0;
    if (traceGetArea(trace, &area) != ST_OK) return false;
    return area > minArea && !(maxArea && area > *maxArea);
  });
  return ST_OK;
}

int traceListRemoveSmall(double minLength, double minArea, TraceList *list) {
  filterList(list, [&](const Trace *trace) {
    if (!traceIsClosedXY(trace)) {
      double length = 0.0;
      return traceGetLength(trace, &length) == ST_OK && length > minLength;
    }
    double area = 0.0;
    return traceGetArea(trace, &area) == ST_OK && area > minArea;
  });
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Clipping

int traceIntersectNest(const TraceListNode *node, const TraceNest *nest, BsList children, ElemArray *array) {
  if (!node || !nest || !array) return STATUS_ERR(ST_BAD_ARGS);
  arrayClearElem(array);
  int status = traceIntersect(node->trace, nest->trace, array);
  if (status != ST_OK || !children) return status;
  auto *first = static_cast<TraceNest *>(children);
  TraceNest *child = first;
  do {
    if ((status = traceIntersect(node->trace, child->trace, array)) != ST_OK) return status;
    child = child->next;
  } while (child != first);
  return ST_OK;
}

int traceClipByNest(const TraceListNode *node, const TraceNest *nest, int /*unused*/, ElemArray *array,
                    TraceList *out) {
  if (!node || !nest || !out) return STATUS_ERR(ST_BAD_ARGS);
  if (array) return clipWithArray(node, nest, array, out);
  ElemArray *own = nullptr;
  int status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &own);
  if (status != ST_OK) return status;
  status = clipWithArray(node, nest, own, out);
  arrayFree(own);
  return status;
}

int traceListClipByNest(ElemArray *array, const TraceNest *nest, TraceList *list) {
  if (!nest) return ST_OK;
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  const int count = *list ? bslistCount(*list) : 0;
  for (int i = 0; i < count; ++i) {
    TraceListNode *node = popNode(list);
    TraceList pieces = nullptr;
    const int status = traceClipByNest(node, nest, 0, array, &pieces);
    if (status != ST_OK) {
      traceFreeList(&pieces);
      bslistInsertHead(node, list);
      return status;
    }
    freeNode(node);
    bslistAppendList(pieces, list);
  }
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Whole-list operations

int traceListSetZ(double z, TraceList list) {
  forEachListNode(list, [z](TraceListNode *node) { traceSetZ(z, node->trace); });
  return ST_OK;
}

int traceRaiseToLevel(double level, Trace *trace) {
  if (!trace || !trace->used) return ST_OK;
  const double below = level - kZero;
  const int count = ringCount(trace);
  RingNode *a = firstNode(trace);
  for (int i = 0; i + 1 < count; ++i) {
    RingNode *b = a->next;
    const TracePoint *pa = rec(a), *pb = rec(b);
    if ((pa->z > below && pb->z < below) || (pa->z < below && pb->z > below)) {
      const double t = (level - pa->z) / (pb->z - pa->z);
      TracePoint at = *pa;
      at.x = pa->x + (pb->x - pa->x) * t;
      at.y = pa->y + (pb->y - pa->y) * t;
      at.z = level;
      const int status = ringInsertAfter(a, trace, &at);
      if (status != ST_OK) return status;
    }
    a = b;
  }
  RingNode *first = firstNode(trace);
  RingNode *node = first;
  do {
    if (rec(node)->z < below) rec(node)->z = level;
    node = node->next;
  } while (node != first);
  return ST_OK;
}

int traceListRaiseToLevel(double level, TraceList list) {
  int status = ST_OK;
  forEachListNode(list, [&](TraceListNode *node) {
    if (status == ST_OK) status = traceRaiseToLevel(level, node->trace);
  });
  return status;
}

int traceListHasSamePoints(const Trace *trace, TraceList list) {
  if (!trace || !list) return 0;
  const int count = ringCount(trace);
  int same = 0;
  forEachListNode(list, [&](TraceListNode *node) {
    const Trace *other = node->trace;
    if (same || !other || ringCount(other) != count) return;
    if (count == 0) {
      same = 1;
      return;
    }
    const RingNode *p = firstNode(trace), *q = firstNode(other);
    for (int i = 0; i < count; ++i, p = p->next, q = q->next) {
      const TracePoint *a = rec(p), *b = rec(q);
      if (a->x != b->x || a->y != b->y || a->z != b->z) return;
    }
    same = 1;
  });
  return same;
}
