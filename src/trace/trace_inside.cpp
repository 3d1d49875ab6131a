#include "trace/trace_inside.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <new>
#include <vector>

#include "core/array.h"
#include "core/cv.h"
#include "core/cvArc.h"
#include "core/cvX.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_transform.h"

namespace {

constexpr double kZero = 1e-14;
constexpr double kParamHigh = 1.00000000000001;      // 1 + 1e-14
constexpr double kMinSegment = 1e-6;                 // shorter segments are not tested
constexpr double kRayAngle = 0.19198621771937627;    // 11 degrees
constexpr int kMaxRays = 36;
constexpr double kTwoPi = 6.283185307179586;

inline TracePoint *rec(const RingNode *node) { return static_cast<TracePoint *>(node->data); }
inline RingNode *firstNode(const Trace *trace) { return static_cast<RingNode *>(trace->used); }
inline Point3 pos(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }
inline bool isArcPoint(const RingNode *node) { return (rec(node)->flags & TRACE_POINT_ARC) != 0; }
inline bool inWindow(double u) { return u > -kZero && u < kParamHigh; }

// The segments of a trace in forward order, read by the rules of traceNextSegment: the flag of
// a segment's start is never tested, and an arc or circle left incomplete at the end ends the
// walk. `fn` gets the kind and the records (p0 .. p3 as the segment view fills them) and returns
// false to stop.
template <typename Fn>
void walkSegments(const Trace *trace, Fn fn) {
  if (!trace || !trace->used) return;
  RingNode *first = firstNode(trace);
  RingNode *last = first->prev;
  if (first == last) {
    fn(TRACE_SEG_POINT, rec(first), rec(first), rec(first), rec(first));
    return;
  }
  RingNode *s = first;
  while (s != last) {
    RingNode *n = s->next;
    if (!isArcPoint(n)) {
      if (!fn(TRACE_SEG_LINE, rec(s), rec(n), rec(n), rec(n))) return;
      s = n;
      continue;
    }
    if (n == last) return;
    RingNode *m = n->next;
    if (!isArcPoint(m)) {
      if (!fn(TRACE_SEG_ARC, rec(s), rec(n), rec(m), rec(m))) return;
      s = m;
      continue;
    }
    if (m == last) return;
    if (!fn(TRACE_SEG_CIRCLE, rec(s), rec(n), rec(m), rec(m->next))) return;
    s = m->next;
  }
}

// Length of a segment as traceSegmentLength measures it.
double segmentLength(int kind, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2) {
  if (kind == TRACE_SEG_POINT) return 0.0;
  if (kind == TRACE_SEG_LINE) {
    const double dx = p1->x - p0->x, dy = p1->y - p0->y, dz = p1->z - p0->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  TraceSegment seg{};
  seg.kind = kind;
  seg.p0 = const_cast<TracePoint *>(p0);
  seg.p1 = const_cast<TracePoint *>(p1);
  seg.p2 = const_cast<TracePoint *>(p2);
  double length = 0.0;
  traceSegmentLength(&seg, &length);
  return length;
}

// The circle of an arc segment as cvArcFrom3Points2D builds it; `valid` is false when the points
// give none.
struct ArcCircle {
  Point3 centre;
  double radius;
  bool valid;
};

// Grows the XY box by an arc or full circle: its ends and the quadrant points it passes. Points
// that give no circle count as a polyline. The circle is appended to `circles` when given.
void addArcBox(int kind, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2, BBox *box,
               std::vector<ArcCircle> *circles) {
  auto add = [box](double x, double y) {
    box->minX = std::min(box->minX, x), box->maxX = std::max(box->maxX, x);
    box->minY = std::min(box->minY, y), box->maxY = std::max(box->maxY, y);
  };
  add(p0->x, p0->y);
  add(p1->x, p1->y);
  add(p2->x, p2->y);
  const Point3 a = pos(p0), b = pos(p1), c = pos(p2);
  Arc arc{};
  const bool valid = cvArcFrom3Points2D(&a, &b, &c, &arc) == ST_OK;
  if (circles) circles->push_back(ArcCircle{arc.centre, arc.radius, valid});
  if (!valid) return;
  const double quarter = 1.5707963267948966;
  for (int q = 0; q < 4; ++q) {
    int on = 1;
    if (kind == TRACE_SEG_ARC) cvXAngleInArc(arc.startAngle, arc.endAngle, q * quarter, &on);
    if (!on) continue;
    // A hair wider than the arc, so that points on it never fall outside the box.
    const double r = arc.radius * (1.0 + 1e-12);
    add(arc.centre.x + (q == 0 ? r : q == 2 ? -r : 0.0), arc.centre.y + (q == 1 ? r : q == 3 ? -r : 0.0));
  }
}

// The XY box of the inside test: the box of the points and of the arcs' extremes, so that the
// trace lies in it (z is not used). The circles of the arcs are collected in order when asked for.
void insideBox(const Trace *trace, BBox *box, std::vector<ArcCircle> *circles = nullptr) {
  BBox b;
  bsInitBox(&b);
  auto add = [&b](const TracePoint *p) {
    b.minX = std::min(b.minX, p->x), b.maxX = std::max(b.maxX, p->x);
    b.minY = std::min(b.minY, p->y), b.maxY = std::max(b.maxY, p->y);
  };
  add(rec(firstNode(trace)));
  walkSegments(trace, [&](int kind, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                          const TracePoint *p3) {
    if (kind == TRACE_SEG_LINE)
      add(p1);
    else if (kind == TRACE_SEG_ARC)
      addArcBox(kind, p0, p1, p2, &b, circles);
    else if (kind == TRACE_SEG_CIRCLE) {
      addArcBox(kind, p0, p1, p2, &b, circles);
      add(p3);
    }
    return true;
  });
  b.minZ = b.maxZ = 0.0;
  *box = b;
}

// Ray directions: the X axis turned by 11 degrees, then by a further 11 degrees per ray.
struct RayTurner {
  Matrix3 rotation;
  Point3 direction;
  RayTurner() {
    const Point3 z{0.0, 0.0, 1.0};
    bsRotationMatrix(std::cos(kRayAngle), std::sin(kRayAngle), &z, &rotation);
    direction = Point3{1.0, 0.0, 0.0};
    turn();
  }
  void turn() {
    const Point3 d = direction;
    const auto &m = rotation.m;
    direction = Point3{m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z, m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z,
                       m[2][0] * d.x + m[2][1] * d.y + m[2][2] * d.z};
  }
};

// Four times the larger distance from the box centre to its minimum or maximum corner (XY).
double rayLength(const BBox &box) {
  const double cx = (box.minX + box.maxX) * 0.5, cy = (box.minY + box.maxY) * 0.5;
  const double toMin = std::hypot(cx - box.minX, cy - box.minY);
  const double toMax = std::hypot(box.maxX - cx, box.maxY - cy);
  return 4.0 * std::max(toMin, toMax);
}

struct Ray {
  Point3 q, r;
  double dx, dy;   // r - q in XY
  // The XY length std::hypot gives lies in lengthLo .. lengthHi; exactLength takes it when the
  // bounds do not settle a test.
  double lengthLo, lengthHi;
  mutable double length;
  mutable bool exact;
  double exactLength() const {
    if (!exact) length = std::hypot(dx, dy), exact = true;
    return length;
  }
};

Ray makeRay(const Point3 &q, const Point3 &direction, double length) {
  Ray ray{};
  ray.q = Point3{q.x, q.y, q.z};
  ray.r = Point3{q.x + length * direction.x, q.y + length * direction.y, q.z};
  ray.dx = ray.r.x - ray.q.x;
  ray.dy = ray.r.y - ray.q.y;
  ray.length = ray.lengthLo = ray.lengthHi = std::hypot(ray.dx, ray.dy);
  ray.exact = true;
  return ray;
}

// makeRay with the length bounded by a square root, within a few units in the last place of
// the one std::hypot gives (far from overflow and underflow; else taken exactly).
Ray makeBoundedRay(const Point3 &q, const Point3 &direction, double length) {
  Ray ray{};
  ray.q = Point3{q.x, q.y, q.z};
  ray.r = Point3{q.x + length * direction.x, q.y + length * direction.y, q.z};
  ray.dx = ray.r.x - ray.q.x;
  ray.dy = ray.r.y - ray.q.y;
  const double root = std::sqrt(ray.dx * ray.dx + ray.dy * ray.dy);
  if (root > 1e-150 && root < 1e150) {
    ray.lengthLo = root * (1.0 - 1e-15);
    ray.lengthHi = root * (1.0 + 1e-15);
    ray.length = root;
    ray.exact = false;
  } else {
    ray.length = ray.lengthLo = ray.lengthHi = std::hypot(ray.dx, ray.dy);
    ray.exact = true;
  }
  return ray;
}

// pass(length) for the ray's exact length, where pass does not turn true as the length falls.
template <typename Pass>
inline bool passesAtLength(const Ray &ray, Pass pass) {
  if (ray.exact) return pass(ray.length);
  if (pass(ray.lengthHi)) return true;
  if (!pass(ray.lengthLo)) return false;
  return pass(ray.exactLength());
}

inline bool atPoint(const Point3 &p, const Point3 &q) {
  return std::fabs(p.x - q.x) <= kZero && std::fabs(p.y - q.y) <= kZero;
}

// Outcome of one crossing step: a count to add, or one of these.
constexpr int kBoundary = -1;
constexpr int kUndecided = -2;

// True when a line cannot meet the ray and is not parallel to it, so that its crossing step
// counts nothing: its ends lie clearly on one side of the ray's line.
inline bool lineClear(const Ray &ray, double x0, double y0, double x1, double y1) {
  const double ax = x0 - ray.q.x, ay = y0 - ray.q.y;
  const double bx = x1 - ray.q.x, by = y1 - ray.q.y;
  const double sideA = ray.dx * ay - ray.dy * ax, sideB = ray.dx * by - ray.dy * bx;
  const double sx = x1 - x0, sy = y1 - y0;
  const double scale = 1e-12 * (1.0 + std::fabs(sx) + std::fabs(sy));
  const bool clear = passesAtLength(ray, [&](double length) {
    const double margin = scale * length;
    return (sideA > margin && sideB > margin) || (sideA < -margin && sideB < -margin);
  });
  if (!clear) return false;
  const double cross = ray.dx * sy - ray.dy * sx;
  return cross * cross > 4e-28 * (ray.dx * ray.dx + ray.dy * ray.dy) * (sx * sx + sy * sy);
}

inline bool lineClear(const Ray &ray, const Point3 &a, const Point3 &b) { return lineClear(ray, a.x, a.y, b.x, b.y); }

// The ray against a line.
int lineStep(const Ray &ray, const Point3 &a, const Point3 &b) {
  Point3 p1{}, p2{};
  double s1 = 0.0, t1 = 0.0, s2 = 0.0, t2 = 0.0;
  int kind = -1;
  if (cvXIntersectLines(ray.q, ray.r, a, b, &p1, &s1, &t1, &p2, &s2, &t2, &kind) != ST_OK) return 0;
  if (kind == 2 || kind == 3) return kUndecided;
  if (kind != 0) return 0;
  if (atPoint(p1, ray.q) || std::fabs(s1) <= kZero) return kBoundary;
  if (std::fabs(t1) <= kZero || std::fabs(t1 - 1.0) <= kZero) return kUndecided;
  return s1 > 0.0 && s1 < 1.0 && t1 > 0.0 && t1 < 1.0 ? 1 : 0;
}

// True when the ray's line passes clearly beside the circle, which it then neither crosses nor
// touches.
inline bool circleClear(const Ray &ray, const ArcCircle &circle) {
  if (!circle.valid || !(ray.lengthHi > 0.0)) return false;
  const double side = std::fabs(ray.dx * (circle.centre.y - ray.q.y) - ray.dy * (circle.centre.x - ray.q.x));
  const double reach = circle.radius * (1.0 + 1e-9) + 1e-9;
  return passesAtLength(ray, [&](double length) { return side > reach * length; });
}

// The ray against an arc or a full circle.
// `known` is the arc cvArcFrom3Points2D gives for the points, when it gives one and has been
// taken before.
int curvedStep(const Ray &ray, int kind, const Point3 &a, const Point3 &b, const Point3 &c,
               const Arc *known = nullptr) {
  Arc arc{};
  if (known)
    arc = *known;
  else if (cvArcFrom3Points2D(&a, &b, &c, &arc) != ST_OK)
    return 0;
  Point3 hit[2] = {};
  double s[2] = {0.0, 0.0}, u[2] = {0.0, 0.0};
  int count = 0;
  if (known) {
    // cvXIntersectLineCircle3P on the circle it would build from the points.
    if (cvXIntersectLineArc(ray.q, ray.r, arc.centre, arc.radius, 0.0, kTwoPi, arc.clockwise, &hit[0], &s[0], &u[0],
                            &hit[1], &s[1], &u[1], &count) != ST_OK)
      return 0;
    for (int i = 0; i < count && i < 2; ++i)
      if (cvXFullTurnParam(&arc, &hit[i], &u[i]) != ST_OK) return 0;
  } else if (cvXIntersectLineCircle3P(ray.q, ray.r, a, b, c, &hit[0], &s[0], &u[0], &hit[1], &s[1], &u[1], &count) !=
             ST_OK) {
    return 0;
  }
  if (count <= 0) return 0;
  if (count == 1) {
    Point3 foot{};
    double t = 0.0, distance = 0.0;
    cvProjectOnLine2D(&arc.centre, &ray.q, &ray.r, &foot, &t, &distance);
    if (std::fabs(distance - arc.radius) < kZero) return kUndecided;   // the ray touches the circle
  }
  bool valid[2] = {true, count == 2};
  if (kind == TRACE_SEG_ARC) {
    for (int i = 0; i < count; ++i) {
      Point3 on{};
      if (cvArcProjectPoint(&hit[i], &arc.centre, arc.radius, arc.startAngle, arc.endAngle, arc.clockwise, &on, &u[i],
                            nullptr) != ST_OK)
        return 0;
      valid[i] = inWindow(u[i]);
    }
    if (!valid[0] && !valid[1]) return 0;
  }
  for (int i = 0; i < count; ++i)
    if (valid[i] && (atPoint(hit[i], ray.q) || std::fabs(s[i]) <= kZero)) return kBoundary;
  // An arc end is a vertex shared with the next segment: passing it leaves the count open.
  if (kind == TRACE_SEG_ARC)
    for (int i = 0; i < count; ++i)
      if (valid[i] && (std::fabs(u[i]) <= kZero || std::fabs(u[i] - 1.0) <= kZero)) return kUndecided;
  int n = 0;
  for (int i = 0; i < count; ++i)
    if (valid[i] && inWindow(s[i]) && inWindow(u[i])) ++n;
  return n;
}

// The parity test proper; the point lies in the trace's grown box.
int parityInside(const Point3 &q, const Trace *trace, const BBox &box, const std::vector<ArcCircle> *circles) {
  const double length = rayLength(box);
  RayTurner turner;
  int count = 0;
  for (int attempt = 0; attempt < kMaxRays; ++attempt) {
    const Ray ray = makeRay(q, turner.direction, length);
    count = 0;
    int verdict = 0;
    size_t arcIndex = 0;
    walkSegments(trace, [&](int kind, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                            const TracePoint *) {
      int step = 0;
      if (kind == TRACE_SEG_POINT) return true;   // no length
      if (kind == TRACE_SEG_LINE) {
        if (lineClear(ray, pos(p0), pos(p1))) return true;
        if (segmentLength(kind, p0, p1, p2) < kMinSegment) return true;
        step = lineStep(ray, pos(p0), pos(p1));
      } else {
        const ArcCircle *circle = circles && arcIndex < circles->size() ? &(*circles)[arcIndex] : nullptr;
        ++arcIndex;
        if (circle && circleClear(ray, *circle)) return true;
        if (segmentLength(kind, p0, p1, p2) < kMinSegment) return true;
        step = curvedStep(ray, kind, pos(p0), pos(p1), pos(p2));
      }
      if (step < 0) {
        verdict = step;
        return false;
      }
      count += step;
      return true;
    });
    if (verdict == kBoundary) return -1;
    if (verdict == 0) return count % 2;
    turner.turn();
  }
  return count % 2;
}

// ---- Prepared tests

// A segment of a prepared trace, at least kMinSegment long.
struct PreparedSegment {
  int32_t kind;       // TRACE_SEG_LINE, _ARC or _CIRCLE
  Point3 p0, p1, p2;  // as the segment view gives them
  ArcCircle circle;   // arcs and circles
  bool hasArc;        // the points give `arc`
  Arc arc;
};

// lineStep for a line that is neither short, nor parallel to the ray, nor axis-parallel, where
// the line intersection takes its general branch: the same arithmetic without the lengths and
// unit vectors that only decide which branch to take. Other lines go to `full`, lineStep on the
// line's points (`a` and `b` need only their x and y).
template <typename Full>
int quickLineStep(const Ray &ray, const Point3 &a, const Point3 &b, Full full) {
  constexpr double kSnap = 2e-14;   // the line intersection's parameter snapping
  const double d1x = ray.r.x - ray.q.x, d1y = ray.r.y - ray.q.y;
  const double d2x = b.x - a.x, d2y = b.y - a.y;
  const double sq1 = d1x * d1x + d1y * d1y, sq2 = d2x * d2x + d2y * d2y;
  const double den = d2x * d1y - d2y * d1x;
  // Clear of the thresholds of the general branch by a wide margin, else the full test.
  const bool general = sq1 > 4e-28 && sq2 > 4e-28 && std::fabs(den) > 2e-14 * std::sqrt(sq1) * std::sqrt(sq2) &&
                       std::fabs(d1x) > kZero && std::fabs(d1y) > kZero && std::fabs(d2x) > kZero &&
                       std::fabs(d2y) > kZero;
  if (!general) return full();
  const double ex = a.x - ray.q.x, ey = a.y - ray.q.y;
  double s = (ey * d2x - ex * d2y) / den;
  double t = (ey * d1x - ex * d1y) / den;
  if (std::fabs(s) <= kSnap) s = 0.0;
  if (std::fabs(s - 1.0) <= kSnap) s = 1.0;
  if (std::fabs(t) <= kSnap) t = 0.0;
  if (std::fabs(t - 1.0) <= kSnap) t = 1.0;
  const bool onBoth = s >= -kZero && s <= 1.0 + kZero && t >= -kZero && t <= 1.0 + kZero;
  if (!onBoth) return 0;
  Point3 p{ray.q.x + s * d1x, ray.q.y + s * d1y, 0.0};
  if (ray.q.x == ray.r.x) p.x = ray.q.x;
  if (ray.q.y == ray.r.y) p.y = ray.q.y;
  if (a.x == b.x) p.x = a.x;
  if (a.y == b.y) p.y = a.y;
  if (atPoint(p, ray.q) || std::fabs(s) <= kZero) return kBoundary;
  if (std::fabs(t) <= kZero || std::fabs(t - 1.0) <= kZero) return kUndecided;
  return s > 0.0 && s < 1.0 && t > 0.0 && t < 1.0 ? 1 : 0;
}

// True when the whole circle lies clearly behind the ray's start: the line and circle
// intersection then finds no point on the ray (its snaps to the start reach 1e-9, and a hit is
// never farther out than the radius from the centre's foot), so the step counts nothing.
inline bool circleBehind(const Ray &ray, const ArcCircle &circle) {
  if (!circle.valid || !(ray.lengthHi > 0.0)) return false;
  const double along = ray.dx * (circle.centre.x - ray.q.x) + ray.dy * (circle.centre.y - ray.q.y);
  const double margin = 1e-6 + 1e-9 * (std::fabs(ray.q.x) + std::fabs(ray.q.y) + std::fabs(circle.centre.x) +
                                       std::fabs(circle.centre.y) + circle.radius + ray.lengthHi);
  return along < -(circle.radius + margin) * ray.lengthHi;
}

// The crossing step of one segment as parityInside takes it (0 for a segment clear of the ray).
int preparedStep(const Ray &ray, const PreparedSegment &g) {
  if (g.kind == TRACE_SEG_LINE) {
    if (lineClear(ray, g.p0, g.p1)) return 0;
    return quickLineStep(ray, g.p0, g.p1, [&] { return lineStep(ray, g.p0, g.p1); });
  }
  if (circleClear(ray, g.circle) || (g.hasArc && circleBehind(ray, g.circle))) return 0;
  return curvedStep(ray, g.kind, g.p0, g.p1, g.p2, g.hasArc ? &g.arc : nullptr);
}

}  // namespace

struct TraceInsideTest {
  bool empty = true;
  BBox box{};
  double length = 0.0;                    // of the rays
  RayTurner firstRay;                     // the direction of the first ray
  std::vector<PreparedSegment> segments;  // in trace order
  // The first ray's line meets only the segments of its bucket across that ray and those that
  // every ray has to try (near-parallel ones, circles that give no centre, non-finite points).
  bool indexed = false;
  double nx = 0.0, ny = 0.0;   // unit normal of the first ray
  double base = 0.0, top = 0.0, width = 0.0;
  int buckets = 0;
  std::vector<int> bucketStart;   // buckets + 1 offsets into bucketSegments
  // A bucket's segments side by side: the index and, for a line, its ends in XY.
  struct Entry {
    double x0, y0, x1, y1;
    int32_t index;
    int32_t line;
  };
  std::vector<Entry> bucketSegments;
  std::vector<int> always;

  // A grid over the trace's box, its rows across the first ray, that answers most points without
  // casting it (see gridAnswer). Set up only for a closed chain of lines and arcs that every ray
  // meets at an angle.
  struct Cell {
    uint32_t first;   // into cellEntries: the reference point, then the cell's lines
    uint16_t count;   // lines
    int8_t state;     // the answer at the reference point: 0 or 1, -1 when the cell gives none
    int8_t pad;
  };
  struct CellEntry {
    double ax, ay, ex, ey;   // a line's start and its end less its start; the reference point in ax, ay
    double tol;              // 2 margin |e|
    int32_t refSide;         // the reference point lies left of the line
    int32_t pad;
  };
  // A vertex or a tangent of an arc's circle: the first ray of a point with across value w
  // (within 2 margins) and along value up to uMax passes close to it.
  struct Strip {
    double w, uMax;
  };
  bool grid = false;
  double margin = 0.0;                 // the safe distance, see gridAnswer
  double u0 = 0.0, w0 = 0.0;           // the grid's corner along and across the first ray
  double invHu = 0.0, invHw = 0.0;     // cells per unit along and across
  double invHs = 0.0;                  // strip bands per unit across
  int gu = 0, gw = 0, bands = 0;
  std::vector<Cell> cells;             // gw rows of gu cells
  std::vector<CellEntry> cellEntries;
  std::vector<uint32_t> bandStart;     // bands + 1 offsets into strips
  std::vector<Strip> strips;
};

namespace {

// Buckets of the values lo..hi across the first ray.
inline int bucketOf(const TraceInsideTest &t, double v) {
  if (!(t.width > 0.0)) return 0;
  const double k = std::floor((v - t.base) / t.width);
  return k < 0.0 ? 0 : k >= double(t.buckets) ? t.buckets - 1 : int(k);
}

// Sorts the segments of a prepared test into buckets across the first ray. A segment belongs to
// every bucket that its reach across the ray's line overlaps, widened by the clearance margins
// of lineClear and circleClear and a generous allowance for rounding: every segment those would
// not pass as clear of a ray from a point in the bucket is listed there (or on `always`).
void indexPrepared(TraceInsideTest *t) {
  const RayTurner &turner = t->firstRay;
  const double dl = std::hypot(turner.direction.x, turner.direction.y);
  if (!(dl > 0.0) || !(t->length > 0.0) || !std::isfinite(t->length)) return;
  const double dx = turner.direction.x / dl, dy = turner.direction.y / dl;
  t->nx = -dy;
  t->ny = dx;
  const double largest = std::max({std::fabs(t->box.minX), std::fabs(t->box.maxX), std::fabs(t->box.minY),
                                   std::fabs(t->box.maxY)});
  const double slack = 1e-11 * (largest + t->length);
  auto across = [t](const Point3 &p) { return t->nx * p.x + t->ny * p.y; };
  struct Reach {
    double lo, hi;
  };
  std::vector<Reach> reach(t->segments.size(), Reach{0.0, -1.0});
  t->base = HUGE_VAL;
  t->top = -HUGE_VAL;
  size_t indexed = 0;
  for (size_t i = 0; i < t->segments.size(); ++i) {
    const PreparedSegment &g = t->segments[i];
    bool always = false;
    Reach r{};
    if (g.kind == TRACE_SEG_LINE) {
      const double sx = g.p1.x - g.p0.x, sy = g.p1.y - g.p0.y, sl = std::hypot(sx, sy);
      const double pa = across(g.p0), pb = across(g.p1);
      const double margin = 1e-12 * (1.0 + std::fabs(sx) + std::fabs(sy)) * 1.01 + slack;
      r = Reach{std::min(pa, pb) - margin, std::max(pa, pb) + margin};
      always = !(std::fabs(dx * sy - dy * sx) > 1e-9 * sl);   // near-parallel (or NaN)
    } else {
      const ArcCircle &c = g.circle;
      const double pc = across(c.centre);
      const double reachC = c.radius * (1.0 + 1e-9) + 1e-9 + slack +
                            1e-11 * (std::fabs(c.centre.x) + std::fabs(c.centre.y) + c.radius);
      r = Reach{pc - reachC, pc + reachC};
      always = !c.valid;
    }
    if (always || !std::isfinite(r.lo) || !std::isfinite(r.hi)) {
      t->always.push_back(int(i));
      continue;
    }
    reach[i] = r;
    t->base = std::min(t->base, r.lo);
    t->top = std::max(t->top, r.hi);
    ++indexed;
  }
  // One bucket per segment, fewer when long reaches would list segments too often.
  t->buckets = std::max<int>(1, int(indexed));
  for (;;) {
    t->width = indexed > 0 && t->top > t->base ? (t->top - t->base) / t->buckets : 0.0;
    size_t total = 0;
    for (size_t i = 0; i < reach.size(); ++i)
      if (reach[i].lo <= reach[i].hi) total += size_t(bucketOf(*t, reach[i].hi) - bucketOf(*t, reach[i].lo) + 1);
    if (total <= 16 * indexed + 64 || t->buckets == 1) break;
    t->buckets = std::max(1, t->buckets / 2);
  }
  t->bucketStart.assign(size_t(t->buckets) + 1, 0);
  for (const Reach &r : reach)
    if (r.lo <= r.hi)
      for (int b = bucketOf(*t, r.lo), e = bucketOf(*t, r.hi); b <= e; ++b) ++t->bucketStart[size_t(b) + 1];
  for (size_t b = 0; b < size_t(t->buckets); ++b) t->bucketStart[b + 1] += t->bucketStart[b];
  t->bucketSegments.assign(size_t(t->bucketStart.back()), TraceInsideTest::Entry{});
  std::vector<int> fill(t->bucketStart.begin(), t->bucketStart.end() - 1);
  for (size_t i = 0; i < reach.size(); ++i)
    if (reach[i].lo <= reach[i].hi)
      for (int b = bucketOf(*t, reach[i].lo), e = bucketOf(*t, reach[i].hi); b <= e; ++b)
        t->bucketSegments[size_t(fill[size_t(b)]++)] =
            TraceInsideTest::Entry{t->segments[i].p0.x, t->segments[i].p0.y, t->segments[i].p1.x,
                                   t->segments[i].p1.y, int32_t(i), t->segments[i].kind == TRACE_SEG_LINE ? 1 : 0};
  t->indexed = true;
}

// parityInside over the prepared segments; the first ray tries only the listed candidates, in
// trace order, which is all that can count on it.
int preparedParity(const Point3 &q, const TraceInsideTest &t) {
  RayTurner turner = t.firstRay;
  int count = 0;
  const bool useIndex = t.indexed && std::isfinite(q.x) && std::isfinite(q.y);
  for (int attempt = 0; attempt < kMaxRays; ++attempt) {
    const Ray ray = makeBoundedRay(q, turner.direction, t.length);
    count = 0;
    int verdict = 0;
    auto take = [&](int step) {
      if (step < 0) {
        verdict = step;
        return false;
      }
      count += step;
      return true;
    };
    if (attempt == 0 && useIndex) {
      const TraceInsideTest::Entry *b = nullptr, *be = nullptr;
      const double across = t.nx * q.x + t.ny * q.y;
      if (across >= t.base && across <= t.top && t.buckets > 0) {
        const int k = bucketOf(t, across);
        b = t.bucketSegments.data() + t.bucketStart[size_t(k)];
        be = t.bucketSegments.data() + t.bucketStart[size_t(k) + 1];
      }
      const int *a = t.always.data(), *ae = a + t.always.size();
      while (b != be || a != ae) {
        if (a == ae || (b != be && b->index < *a)) {
          // A line is tested from its entry, beside the bucket's others in memory.
          const TraceInsideTest::Entry &e = *b++;
          if (e.line) {
            if (lineClear(ray, e.x0, e.y0, e.x1, e.y1)) continue;
            const PreparedSegment &g = t.segments[size_t(e.index)];
            if (!take(quickLineStep(ray, Point3{e.x0, e.y0, 0.0}, Point3{e.x1, e.y1, 0.0},
                                    [&] { return lineStep(ray, g.p0, g.p1); })))
              break;
          } else if (!take(preparedStep(ray, t.segments[size_t(e.index)]))) {
            break;
          }
        } else if (!take(preparedStep(ray, t.segments[size_t(*a++)]))) {
          break;
        }
      }
    } else {
      for (const PreparedSegment &g : t.segments)
        if (!take(preparedStep(ray, g))) break;
    }
    if (verdict == kBoundary) return -1;
    if (verdict == 0) return count % 2;
    turner.turn();
  }
  return count % 2;
}

// ---- The grid of prepared tests
//
// Why the grid answers as the rays do. Let m = 1e-9 S + 1e-8, S the largest coordinate's size
// plus the box's extent.
// 1. A point farther than m from the trace, whose first ray passes every vertex and every tangent
//    point of an arc's circle ahead of it at more than m, gets its answer from that first ray,
//    and that answer is the parity of the exact crossings: the steps decide by thresholds at
//    1e-14 in the parameters and at 1e-9 in distances (a circle hit snapped to the ray's start),
//    the exact crossings lie m / length or m away from them, and the steps round by about
//    1e-16 S. Every segment meets the ray at an angle (else there is no grid).
// 2. For two such points c and q, the closed path c, the end of c's ray, the end of q's ray, q,
//    c meets the closed chain an even number of times. The piece between the rays' ends lies
//    three box radii out (the rays are four long), so the answer at q is the one at c flipped by
//    each crossing of the segment c q. Arcs end within rounding of their vertices: the gaps
//    there lie within m of a vertex that every piece passes farther off.
// 3. A cell lists every line that comes within 2 m of it; a cell an arc comes near gives no
//    answer. q and c lie in the cell, so only its lines come near c q. A line is crossed when its
//    ends lie on either side of c q's line and c, q on either side of its own, each by more than
//    2 m times the lengths; the cross products round by under 5e-16 S times the same lengths.
// 4. A strip is a vertex's or a tangent's value across the ray, for points up to 2 m beyond it
//    along the ray (a tangent's up to the radius beyond the centre). Across values round by
//    about 1e-16 S, so a point more than 2 m across from every strip meets the ray's condition
//    of 1. The reference point of a cell passes the same tests when the cell is built.

inline double alongOf(const TraceInsideTest &t, double x, double y) { return t.ny * x - t.nx * y; }
inline double acrossOf(const TraceInsideTest &t, double x, double y) { return t.nx * x + t.ny * y; }

inline int clampedIndex(double f, int n) {
  if (!(f >= 0.0)) return 0;
  return f >= double(n) ? n - 1 : int(f);
}
inline int columnOf(const TraceInsideTest &t, double u) { return clampedIndex((u - t.u0) * t.invHu, t.gu); }
inline int rowOf(const TraceInsideTest &t, double w) { return clampedIndex((w - t.w0) * t.invHw, t.gw); }
inline int bandOf(const TraceInsideTest &t, double w) { return clampedIndex((w - t.w0) * t.invHs, t.bands); }

// True when no vertex or tangent lies within 2 margins across the first ray of the point (u, w)
// ahead of it.
inline bool stripFree(const TraceInsideTest &t, double u, double w) {
  const int b = bandOf(t, w);
  const double m2 = 2.0 * t.margin;
  for (uint32_t k = t.bandStart[size_t(b)], e = t.bandStart[size_t(b) + 1]; k < e; ++k) {
    const TraceInsideTest::Strip &s = t.strips[k];
    if (u <= s.uMax && std::fabs(w - s.w) <= m2) return false;
  }
  return true;
}

// The point's answer from the grid, or -1 when the rays have to give it.
int gridAnswer(const Point3 &q, const TraceInsideTest &t) {
  const double u = alongOf(t, q.x, q.y), w = acrossOf(t, q.x, q.y);
  const double fu = (u - t.u0) * t.invHu, fw = (w - t.w0) * t.invHw;
  if (!(fu >= 0.0 && fu < double(t.gu) && fw >= 0.0 && fw < double(t.gw))) return -1;
  const TraceInsideTest::Cell &cell = t.cells[size_t(int(fw)) * size_t(t.gu) + size_t(int(fu))];
  if (cell.state < 0 || !stripFree(t, u, w)) return -1;
  if (cell.count == 0) return cell.state;
  const TraceInsideTest::CellEntry *entry = t.cellEntries.data() + cell.first;
  const double cx = entry[0].ax, cy = entry[0].ay;   // the reference point
  const double dqx = q.x - cx, dqy = q.y - cy;
  const double tolPath = 2.0 * t.margin * (std::fabs(dqx) + std::fabs(dqy));
  int state = cell.state;
  for (uint32_t k = 1; k <= cell.count; ++k) {
    const TraceInsideTest::CellEntry &e = entry[k];
    const double side = e.ex * (q.y - e.ay) - e.ey * (q.x - e.ax);
    if (std::fabs(side) <= e.tol) return -1;   // q beside the line
    if ((side > 0.0) == (e.refSide != 0)) continue;
    const double bx = e.ax + e.ex, by = e.ay + e.ey;
    const double sa = dqx * (e.ay - cy) - dqy * (e.ax - cx);
    const double sb = dqx * (by - cy) - dqy * (bx - cx);
    if (std::fabs(sa) <= tolPath || std::fabs(sb) <= tolPath) return -1;   // an end beside c q
    if ((sa > 0.0) != (sb > 0.0)) state ^= 1;
  }
  return state;
}

// traceIsPointInsidePrepared's answer by the rays.
int preparedAnswer(const Point3 &q, const TraceInsideTest &t) {
  const BBox &box = t.box;
  if (q.x < box.minX - kZero || q.x > box.maxX + kZero || q.y < box.minY - kZero || q.y > box.maxY + kZero) return 0;
  return preparedParity(q, t);
}

// Builds the grid of a prepared test whose segments form a closed chain; false, leaving the grid
// half-built, when it would take too much work.
bool buildGrid(TraceInsideTest *t) {
  const BBox &box = t->box;
  double umin = HUGE_VAL, umax = -HUGE_VAL, wmin = HUGE_VAL, wmax = -HUGE_VAL;
  for (double x : {box.minX, box.maxX})
    for (double y : {box.minY, box.maxY}) {
      umin = std::min(umin, alongOf(*t, x, y)), umax = std::max(umax, alongOf(*t, x, y));
      wmin = std::min(wmin, acrossOf(*t, x, y)), wmax = std::max(wmax, acrossOf(*t, x, y));
    }
  const double largest =
      std::max({std::fabs(box.minX), std::fabs(box.maxX), std::fabs(box.minY), std::fabs(box.maxY)});
  const double size = largest + std::max(umax - umin, wmax - wmin);
  if (!std::isfinite(size) || !(umax > umin) || !(wmax > wmin)) return false;
  const double m = 1e-9 * size + 1e-8, m2 = 2.0 * m;
  t->margin = m;
  t->u0 = umin - 4.0 * m;
  t->w0 = wmin - 4.0 * m;
  const double wu = umax + 4.0 * m - t->u0, ww = wmax + 4.0 * m - t->w0;
  // About 16 cells a segment, near square, none narrower than 8 margins.
  const double wanted = std::clamp(16.0 * double(t->segments.size()), 64.0, double(1 << 18));
  auto most = [m](double width, double cap) { return std::max(1.0, std::min(cap, std::floor(width / (8.0 * m)))); };
  t->gu = int(std::clamp(std::round(std::sqrt(wanted * wu / ww)), 1.0, most(wu, 4096.0)));
  t->gw = int(std::clamp(std::round(wanted / t->gu), 1.0, most(ww, 4096.0)));
  t->invHu = t->gu / wu;
  t->invHw = t->gw / ww;

  // Strips: every segment's ends, and the two tangents across the first ray of an arc's circle.
  auto &strips = t->strips;
  for (const PreparedSegment &g : t->segments) {
    const Point3 &end = g.kind == TRACE_SEG_LINE ? g.p1 : g.kind == TRACE_SEG_ARC ? g.p2 : g.p0;
    for (const Point3 *p : {&g.p0, &end})
      strips.push_back(TraceInsideTest::Strip{acrossOf(*t, p->x, p->y), alongOf(*t, p->x, p->y) + m2});
    if (g.kind != TRACE_SEG_LINE) {
      const Point3 &c = g.circle.centre;
      const double r = g.circle.radius, uc = alongOf(*t, c.x, c.y) + r + m2, wc = acrossOf(*t, c.x, c.y);
      strips.push_back(TraceInsideTest::Strip{wc - r, uc});
      strips.push_back(TraceInsideTest::Strip{wc + r, uc});
    }
  }
  // Four bands a strip, none narrower than 8 margins, so that a strip lies in one or two.
  t->bands = int(std::clamp(4.0 * double(strips.size()), 1.0, most(ww, double(1 << 20))));
  t->invHs = t->bands / ww;
  std::vector<uint32_t> &start = t->bandStart;
  start.assign(size_t(t->bands) + 1, 0);
  for (const auto &s : strips)
    for (int b = bandOf(*t, s.w - 3.0 * m), e = bandOf(*t, s.w + 3.0 * m); b <= e; ++b) ++start[size_t(b) + 1];
  for (size_t b = 0; b < size_t(t->bands); ++b) start[b + 1] += start[b];
  std::vector<TraceInsideTest::Strip> banded(start.back());
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (const auto &s : strips)
    for (int b = bandOf(*t, s.w - 3.0 * m), e = bandOf(*t, s.w + 3.0 * m); b <= e; ++b) banded[fill[size_t(b)]++] = s;
  strips.swap(banded);

  // The cells each segment comes within 2 margins of: a line column by column, an arc by its box.
  const size_t cellCount = size_t(t->gu) * size_t(t->gw);
  std::vector<uint8_t> arcCell(cellCount, 0);
  std::vector<std::pair<uint32_t, uint32_t>> listed;   // cell, segment
  // Segments that reach across many cells: no grid.
  const size_t workLimit = 64 * cellCount + (size_t(1) << 20);
  size_t arcWork = 0;
  const double hu = 1.0 / t->invHu;
  for (size_t i = 0; i < t->segments.size(); ++i) {
    const PreparedSegment &g = t->segments[i];
    if (g.kind == TRACE_SEG_LINE) {
      const double ua = alongOf(*t, g.p0.x, g.p0.y), wa = acrossOf(*t, g.p0.x, g.p0.y);
      const double ub = alongOf(*t, g.p1.x, g.p1.y), wb = acrossOf(*t, g.p1.x, g.p1.y);
      const double lo = std::min(ua, ub), hi = std::max(ua, ub);
      const bool steep = hi - lo < hu;   // within a column's width: its whole span everywhere
      for (int c = columnOf(*t, lo - m2), ce = columnOf(*t, hi + m2); c <= ce; ++c) {
        double w1 = std::min(wa, wb), w2 = std::max(wa, wb);
        if (!steep) {
          const double s0 = std::clamp(t->u0 + c * hu - m2, lo, hi), s1 = std::clamp(t->u0 + (c + 1) * hu + m2, lo, hi);
          const double k = (wb - wa) / (ub - ua);
          const double v0 = wa + (s0 - ua) * k, v1 = wa + (s1 - ua) * k;
          w1 = std::max(w1, std::min(v0, v1)), w2 = std::min(w2, std::max(v0, v1));
        }
        for (int r = rowOf(*t, w1 - m2), re = rowOf(*t, w2 + m2); r <= re; ++r)
          listed.emplace_back(uint32_t(size_t(r) * size_t(t->gu) + size_t(c)), uint32_t(i));
        if (listed.size() > workLimit) return false;
      }
      continue;
    }
    // The arc's box across and along the ray: its points and the extremes of its circle it passes.
    double ul = HUGE_VAL, uh = -HUGE_VAL, wl = HUGE_VAL, wh = -HUGE_VAL;
    auto add = [&](double x, double y) {
      const double u = alongOf(*t, x, y), w = acrossOf(*t, x, y);
      ul = std::min(ul, u), uh = std::max(uh, u), wl = std::min(wl, w), wh = std::max(wh, w);
    };
    add(g.p0.x, g.p0.y), add(g.p1.x, g.p1.y), add(g.p2.x, g.p2.y);
    const double r = g.circle.radius, cu = alongOf(*t, g.circle.centre.x, g.circle.centre.y);
    const double cw = acrossOf(*t, g.circle.centre.x, g.circle.centre.y);
    const double turn = std::atan2(-t->nx, t->ny);   // the angle of the first ray
    for (int k = 0; k < 4; ++k) {
      int on = 1;
      if (g.kind == TRACE_SEG_ARC) {
        double a = std::fmod(turn + k * 1.5707963267948966, kTwoPi);
        if (a < 0.0) a += kTwoPi;
        cvXAngleInArc(g.arc.startAngle, g.arc.endAngle, a, &on);
      }
      if (!on) continue;
      const double reach = r * (1.0 + 1e-9);
      const double u = cu + (k == 0 ? reach : k == 2 ? -reach : 0.0), w = cw + (k == 1 ? reach : k == 3 ? -reach : 0.0);
      ul = std::min(ul, u), uh = std::max(uh, u), wl = std::min(wl, w), wh = std::max(wh, w);
    }
    const double pad = m2 + 1e-9 * r;
    const int r0 = rowOf(*t, wl - pad), r1 = rowOf(*t, wh + pad);
    const int c0 = columnOf(*t, ul - pad), c1 = columnOf(*t, uh + pad);
    if ((arcWork += size_t(r1 - r0 + 1) * size_t(c1 - c0 + 1)) > workLimit) return false;
    for (int rr = r0; rr <= r1; ++rr)
      for (int c = c0; c <= c1; ++c) arcCell[size_t(rr) * size_t(t->gu) + size_t(c)] = 1;
  }
  std::vector<uint32_t> first(cellCount + 1, 0);
  for (const auto &l : listed) ++first[l.first + 1];
  for (size_t c = 0; c < cellCount; ++c) first[c + 1] += first[c];
  std::vector<uint32_t> lines(listed.size());
  {
    std::vector<uint32_t> at(first.begin(), first.end() - 1);
    for (const auto &l : listed) lines[at[l.first]++] = l.second;
  }
  listed = {};

  // Each cell's reference point: the middle of the cell along the ray at one of a few heights,
  // free of strips and clear of its lines; its answer by the rays, or the previous cell's in the
  // row when neither has lines.
  t->cells.assign(cellCount, TraceInsideTest::Cell{0, 0, -1, 0});
  const double hw = 1.0 / t->invHw;
  constexpr double kHeights[] = {0.5, 0.25, 0.75, 0.125, 0.375, 0.625, 0.875};
  std::vector<TraceInsideTest::CellEntry> own;
  for (int r = 0; r < t->gw; ++r) {
    int previous = -1;   // the answer of the previous cell when it has no lines
    for (int c = 0; c < t->gu; ++c) {
      const size_t index = size_t(r) * size_t(t->gu) + size_t(c);
      const uint32_t from = first[index], count = first[index + 1] - from;
      const int carried = previous;
      previous = -1;
      if (arcCell[index] || count > 4096) continue;
      bool found = false;
      double x = 0.0, y = 0.0;
      for (double h : kHeights) {
        const double uc = t->u0 + (c + 0.5) * hu, wc = t->w0 + (r + h) * hw;
        x = t->ny * uc + t->nx * wc;   // back from along and across
        y = -t->nx * uc + t->ny * wc;
        const double u = alongOf(*t, x, y), w = acrossOf(*t, x, y);
        if (columnOf(*t, u) != c || rowOf(*t, w) != r || !stripFree(*t, u, w)) continue;
        own.clear();
        own.push_back(TraceInsideTest::CellEntry{x, y, 0.0, 0.0, 0.0, 0, 0});
        bool clear = true;
        for (uint32_t k = from; k < from + count && clear; ++k) {
          const PreparedSegment &g = t->segments[lines[k]];
          const double ex = g.p1.x - g.p0.x, ey = g.p1.y - g.p0.y;
          const double tol = m2 * std::hypot(ex, ey);
          const double side = ex * (y - g.p0.y) - ey * (x - g.p0.x);
          clear = std::fabs(side) > tol;
          own.push_back(TraceInsideTest::CellEntry{g.p0.x, g.p0.y, ex, ey, tol, side > 0.0 ? 1 : 0, 0});
        }
        if (clear) {
          found = true;
          break;
        }
      }
      if (!found) continue;
      const int state = count == 0 && carried >= 0 ? carried : preparedAnswer(Point3{x, y, 0.0}, *t);
      if (state < 0) continue;
      TraceInsideTest::Cell &cell = t->cells[index];
      cell.state = int8_t(state);
      if (count > 0) {
        cell.first = uint32_t(t->cellEntries.size());
        cell.count = uint16_t(count);
        t->cellEntries.insert(t->cellEntries.end(), own.begin(), own.end());
      } else {
        previous = state;
      }
    }
  }
  return true;
}

// The grid of a prepared test whose segments form a closed chain (`closed`), when it can be had.
void gridPrepared(TraceInsideTest *t, bool closed) {
  if (!closed || !t->indexed || !t->always.empty() || t->segments.empty()) return;
  try {
    t->grid = buildGrid(t);
  } catch (const std::bad_alloc &) {
    t->grid = false;
  }
  if (!t->grid) {
    t->cells = {};
    t->cellEntries = {};
    t->bandStart = {};
    t->strips = {};
  }
}

// A copy of a trace in the frame's coordinates (a plain copy without a frame).
int copyInFrame(const PlaneFrame *frame, const Trace *trace, Trace **out) {
  const int status = traceCopy(trace, out);
  if (status != ST_OK) return status;
  if (frame) traceTransform(0, frame, *out);
  return ST_OK;
}

// 1 when the point lies inside A or on its boundary.
int pointIn(const Point3 &p, const Trace *a, bool *in) {
  int result = 0;
  const int status = traceIsPointInside(&p, a, &result);
  if (status != ST_OK) return status;
  *in = result != 0;
  return ST_OK;
}

}  // namespace

int traceIsPointInside(const Point3 *point, const Trace *trace, int *result) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  if (!point || !result) return STATUS_ERR(ST_BAD_ARGS);
  *result = 0;
  if (!trace->used) return ST_OK;
  BBox box;
  // The arcs' circles, kept for the rays; without memory for them every ray builds its own.
  std::vector<ArcCircle> circles;
  bool cached = true;
  try {
    insideBox(trace, &box, &circles);
  } catch (const std::bad_alloc &) {
    cached = false;
    insideBox(trace, &box);
  }
  if (point->x < box.minX - kZero || point->x > box.maxX + kZero || point->y < box.minY - kZero ||
      point->y > box.maxY + kZero)
    return ST_OK;
  *result = parityInside(*point, trace, box, cached ? &circles : nullptr);
  return ST_OK;
}

int traceCreateInsideTest(const Trace *trace, TraceInsideTest **out) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  TraceInsideTest *t = nullptr;
  try {
    t = new TraceInsideTest;
    if (trace->used) {
      t->empty = false;
      std::vector<ArcCircle> circles;
      insideBox(trace, &t->box, &circles);
      t->length = rayLength(t->box);
      size_t arcIndex = 0;
      // Whether the tested segments join end to start all round (in XY).
      bool closed = true, started = false;
      double startX = 0.0, startY = 0.0, endX = 0.0, endY = 0.0;
      walkSegments(trace, [&](int kind, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                              const TracePoint *p3) {
        if (kind == TRACE_SEG_POINT) return true;
        PreparedSegment g{kind, pos(p0), pos(p1), pos(p2), ArcCircle{}, false, Arc{}};
        if (kind != TRACE_SEG_LINE) {
          g.circle = circles[arcIndex++];
          g.hasArc = cvArcFrom3Points2D(&g.p0, &g.p1, &g.p2, &g.arc) == ST_OK;
        }
        const TracePoint *last = kind == TRACE_SEG_LINE ? p1 : kind == TRACE_SEG_ARC ? p2 : p3;
        if (kind == TRACE_SEG_CIRCLE && (p3->x != p0->x || p3->y != p0->y)) closed = false;
        if (!started) startX = p0->x, startY = p0->y, started = true;
        else if (p0->x != endX || p0->y != endY) closed = false;
        endX = last->x, endY = last->y;
        if (segmentLength(kind, p0, p1, p2) >= kMinSegment)
          t->segments.push_back(g);
        else
          closed = false;
        return true;
      });
      indexPrepared(t);
      gridPrepared(t, closed && started && endX == startX && endY == startY);
    }
  } catch (const std::bad_alloc &) {
    delete t;
    return STATUS_ERR(ST_NO_MEMORY);
  }
  *out = t;
  return ST_OK;
}

void traceFreeInsideTest(TraceInsideTest **test) {
  if (!test) return;
  delete *test;
  *test = nullptr;
}

int traceIsPointInsidePrepared(const Point3 *point, const TraceInsideTest *test, int *result) {
  if (!test) return STATUS_ERR(ST_NULL_REF);
  if (!point || !result) return STATUS_ERR(ST_BAD_ARGS);
  *result = 0;
  if (test->empty) return ST_OK;
  const BBox &box = test->box;
  if (point->x < box.minX - kZero || point->x > box.maxX + kZero || point->y < box.minY - kZero ||
      point->y > box.maxY + kZero)
    return ST_OK;
  const int answer = test->grid ? gridAnswer(*point, *test) : -1;
  *result = answer >= 0 ? answer : preparedParity(*point, *test);
  return ST_OK;
}

int traceIsInsideInFrame(const PlaneFrame *frame, const Trace *a, const Trace *b, int *flag) {
  if (!a || !b) return STATUS_ERR(ST_NULL_REF);
  if (!flag) return STATUS_ERR(ST_BAD_ARGS);
  *flag = 0;
  double tolerance = 0.0;
  if (bsGetTolerance(7, &tolerance) != ST_OK || tolerance < 1e-6) return STATUS_ERR(ST_BAD_TOLERANCE);

  // Copies in the frame: mapping the caller's traces there and back would let them drift.
  Trace *localA = nullptr, *localB = nullptr;
  int status = copyInFrame(frame, a, &localA);
  if (status == ST_OK) status = copyInFrame(frame, b, &localB);
  if (status != ST_OK) {
    ringFree(&localA);
    ringFree(&localB);
    return status;
  }

  bool allIn = true;
  try {
    std::vector<Point3> stroked;
    walkSegments(localB, [&](int kind, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                             const TracePoint *) {
      stroked.clear();
      if (kind == TRACE_SEG_POINT || kind == TRACE_SEG_LINE) {
        stroked.push_back(pos(p0));
      } else {
        ElemArray *scratch = cvArcGetScratchPoints();
        if (!scratch) {
          status = STATUS_ERR(ST_NO_MEMORY);
          return false;
        }
        const Point3 q0 = pos(p0), q1 = pos(p1), q2 = pos(p2);
        status = kind == TRACE_SEG_ARC ? cvArc3PointsToPoints(tolerance, &q0, &q1, &q2, scratch)
                                       : cvCircle3PointsToPoints(tolerance, &q0, &q1, &q2, scratch);
        if (status != ST_OK) return false;
        // The inside test strokes arcs into the same scratch array: test a private copy.
        const auto *points = static_cast<const Point3 *>(scratch->data);
        stroked.assign(points, points + scratch->count);
      }
      for (const Point3 &p : stroked) {
        bool in = false;
        if ((status = pointIn(p, localA, &in)) != ST_OK) return false;
        if (!in) {
          allIn = false;
          return false;
        }
      }
      return true;
    });
    if (status == ST_OK && allIn && localB->used) {
      bool in = false;
      status = pointIn(pos(rec(firstNode(localB)->prev)), localA, &in);
      allIn = in;
    }
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  ringFree(&localA);
  ringFree(&localB);
  if (status != ST_OK) return status;
  *flag = allIn ? 1 : 0;
  return ST_OK;
}

int traceGetInteriorPoint(double separation, const Trace *trace, Point3 *point, int *found) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  if (!point || !found) return STATUS_ERR(ST_BAD_ARGS);
  *found = 0;
  if (ringCount(trace) < 3) return ST_OK;

  // Seed: the middle of the first line longer than 1e-6 in XY or of the first arc.
  bool seeded = false;
  Point3 seed{};
  int status = ST_OK;
  walkSegments(trace, [&](int kind, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                          const TracePoint *) {
    if (kind == TRACE_SEG_LINE) {
      if (std::hypot(p1->x - p0->x, p1->y - p0->y) <= kMinSegment) return true;
      seed = Point3{(p0->x + p1->x) * 0.5, (p0->y + p1->y) * 0.5, 0.0};
      seeded = true;
      return false;
    }
    if (kind == TRACE_SEG_ARC || kind == TRACE_SEG_CIRCLE) {
      const Point3 a = pos(p0), b = pos(p1), c = pos(p2);
      Point3 tangent{};
      status = cvArcEvaluate3P(kind == TRACE_SEG_ARC ? 1 : 0, &a, &b, &c, 0.5, &seed, &tangent);
      seed.z = 0.0;
      seeded = status == ST_OK;
      return false;
    }
    return true;
  });
  if (status != ST_OK) return status;
  if (!seeded) return ST_OK;

  BBox box;
  insideBox(trace, &box);
  const double length = rayLength(box);
  ElemArray *places = nullptr;
  if ((status = arrayCreateElem(int(sizeof(TracePlace)), 10, 10, &places)) != ST_OK) return status;

  RayTurner turner;
  for (int attempt = 0; attempt < kMaxRays && status == ST_OK; ++attempt, turner.turn()) {
    const Ray ray = makeRay(seed, turner.direction, length);
    arrayClearElem(places);
    bool parallel = false;
    auto add = [&](const Point3 &p, double s) {
      TracePlace place{};
      place.point = Point3{p.x, p.y, 0.0};
      place.param = s;
      status = arrayAppendElem(&place, places);
      return status == ST_OK;
    };
    walkSegments(trace, [&](int kind, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                            const TracePoint *) {
      if (kind == TRACE_SEG_POINT) return true;
      Point3 h1{}, h2{};
      double s1 = 0.0, u1 = 0.0, s2 = 0.0, u2 = 0.0;
      if (kind == TRACE_SEG_LINE) {
        int outcome = -1;
        if (cvXIntersectLines(ray.q, ray.r, pos(p0), pos(p1), &h1, &s1, &u1, &h2, &s2, &u2, &outcome) != ST_OK)
          return true;
        if (outcome == 2 || outcome == 3) {
          parallel = true;
          return false;
        }
        if (outcome == 0 && inWindow(s1) && inWindow(u1)) return add(h1, s1);
        return true;
      }
      int count = 0;
      const int found2 =
          kind == TRACE_SEG_ARC
              ? cvXIntersectLineArc3P(ray.q, ray.r, pos(p0), pos(p1), pos(p2), &h1, &s1, &u1, &h2, &s2, &u2, &count)
              : cvXIntersectLineCircle3P(ray.q, ray.r, pos(p0), pos(p1), pos(p2), &h1, &s1, &u1, &h2, &s2, &u2,
                                         &count);
      if (found2 != ST_OK) return true;
      if (count >= 1 && inWindow(s1) && inWindow(u1) && !add(h1, s1)) return false;
      if (count == 2 && inWindow(s2) && inWindow(u2) && !add(h2, s2)) return false;
      return true;
    });
    if (status != ST_OK) break;
    if (parallel || places->count < 2) continue;
    arraySortElem(places, traceComparePlaces);
    const auto *sorted = static_cast<const TracePlace *>(places->data);
    const Point3 mid{(sorted[0].point.x + sorted[1].point.x) * 0.5, (sorted[0].point.y + sorted[1].point.y) * 0.5,
                     0.0};
    if (std::hypot(mid.x - sorted[0].point.x, mid.y - sorted[0].point.y) <= separation) break;
    // A ray that leaves the trace outwards and meets it again gives a point outside: try the next.
    int inside = 0;
    if ((status = traceIsPointInside(&mid, trace, &inside)) != ST_OK) break;
    if (inside != 1) continue;
    *point = mid;
    *found = 1;
    break;
  }
  arrayFree(places);
  return status;
}
