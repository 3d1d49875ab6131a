#include "trace/TraceArcFit.h"

#include <algorithm>
#include <cmath>

#include "core/bs.h"
#include "core/cvArc.h"
#include "core/status.h"
#include "host/host.h"

namespace {

constexpr double kZero = 1e-14;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kNormalMatch = 5e-7;  // a run keeps one plane: normals agree per component

inline TracePoint *record(const RingNode *node) { return static_cast<TracePoint *>(node->data); }
inline Point3 position(const RingNode *node) {
  const TracePoint *p = record(node);
  return Point3{p->x, p->y, p->z};
}
inline bool isArcPoint(const RingNode *node) { return (record(node)->flags & TRACE_POINT_ARC) != 0; }

Point3 sub(const Point3 &a, const Point3 &b) { return Point3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 add(const Point3 &a, const Point3 &b) { return Point3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 scaled(const Point3 &a, double k) { return Point3{a.x * k, a.y * k, a.z * k}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Point3 &a) { return std::sqrt(dot(a, a)); }

// A circle of a fitting run; `set` is false for "no circle".
struct Circle {
  Point3 centre{};
  Point3 normal{};
  double radius = 0.0;
  bool set = false;
};

// The circle through three points: centre in world coordinates, unit normal of the turn.
int circleThrough(const RingNode *a, const RingNode *b, const RingNode *c, Circle *circle) {
  const Point3 p0 = position(a), p1 = position(b), p2 = position(c);
  Arc arc{};
  PlaneFrame frame{};
  const int st = cvArcFrom3Points(&p0, &p1, &p2, &arc, &frame);
  if (st != ST_OK) return st;
  circle->centre = add(frame.origin, add(scaled(frame.xAxis, arc.centre.x), scaled(frame.yAxis, arc.centre.y)));
  circle->normal = frame.zAxis;
  circle->radius = arc.radius;
  circle->set = true;
  return ST_OK;
}

// A point lies near the circle: off the centre, within 2 t of the radius and t of the plane.
bool nearCircle(const Point3 &p, const Circle &c, double t) {
  const Point3 v = sub(p, c.centre);
  const double d = length(v);
  if (std::fabs(d) <= kZero) return false;
  return std::fabs(c.radius - d) <= 2.0 * t && std::fabs(dot(v, c.normal) / c.radius) <= t;
}

bool sameNormal(const Point3 &a, const Point3 &b) {
  return std::fabs(a.x - b.x) <= kNormalMatch && std::fabs(a.y - b.y) <= kNormalMatch &&
         std::fabs(a.z - b.z) <= kNormalMatch;
}

// Whether the run s..e (middle node m) fits the circle.
bool runFits(const RingNode *s, const RingNode *m, const RingNode *e, const Circle &c, const Circle &saved, double t) {
  if (saved.set && !sameNormal(c.normal, saved.normal)) return false;

  const Point3 ps = position(s), pe = position(e);
  Point3 us = sub(ps, c.centre), ue = sub(pe, c.centre);
  double angle = 0.0;
  if (bsAngleBetweenVectors(&us, &ue, &c.normal, &angle) != ST_OK) return false;

  // The last two steps must not turn back.
  const Point3 e1 = position(e->prev), e2 = position(e->prev->prev);
  if (dot(sub(pe, e1), sub(e1, e2)) < 0.0) return false;

  // Every point and every chord midpoint near the circle; no point of an arc already there.
  if (isArcPoint(s)) return false;
  for (const RingNode *n = s; n != e; n = n->next) {
    if (isArcPoint(n->next)) return false;
    const Point3 p = position(n), q = position(n->next);
    const Point3 mid = scaled(add(p, q), 0.5);
    if (!nearCircle(q, c, t) || !nearCircle(mid, c, t)) return false;
  }

  // The run must go round the centre: pushed out radially by its own largest radius, its
  // polyline grows to at least the arc length plus the tolerance.
  const Point3 pm = position(m);
  double arcLength = 0.0;
  if (cvArcLength3P(1, &ps, &pm, &pe, &arcLength) != ST_OK || !(arcLength >= kZero)) return false;
  double f = kZero;
  for (const RingNode *n = s; n != e; n = n->next) f = std::max(f, length(sub(position(n), c.centre)));
  auto pushed = [&](const RingNode *n) {
    const Point3 p = position(n);
    const Point3 v = sub(p, c.centre);
    const double d = length(v);
    return add(p, d <= kZero ? scaled(v, f) : scaled(v, f / d));
  };
  double sum = 0.0;
  Point3 previous = pushed(s);
  for (const RingNode *n = s; n != e;) {
    n = n->next;
    const Point3 p = pushed(n);
    sum += length(sub(p, previous));
    previous = p;
  }
  return sum >= arcLength + t;
}

int countNodes(const RingNode *from, const RingNode *to) {
  int n = 1;
  for (const RingNode *at = from; at != to; at = at->next) ++n;
  return n;
}

const RingNode *stepsBack(const RingNode *node, int steps) {
  for (int i = 0; i < steps; ++i) node = node->prev;
  return node;
}

TracePoint arcPointAt(const RingNode *node) {
  TracePoint p{};
  p.flags = TRACE_POINT_ARC;
  p.x = record(node)->x;
  p.y = record(node)->y;
  p.z = record(node)->z;
  return p;
}

// Replaces the points strictly between s and f by the arc of the circle, or by a full circle
// when the run closes, unless the run is too short.
int applyCircle(const Circle &c, RingNode *s, RingNode *f, double minArcLength, Trace *trace) {
  const int n = countNodes(s, f);
  if (n <= 3) return ST_OK;
  const Point3 ps = position(s), pf = position(f);
  Point3 us = sub(ps, c.centre), uf = sub(pf, c.centre);
  double sweep = 0.0;
  if (bsAngleBetweenVectors(&us, &uf, &c.normal, &sweep) != ST_OK || sweep == 0.0) sweep = kTwoPi;
  if (!(sweep * c.radius >= minArcLength)) return ST_OK;

  double machiningTol = 0.0;
  bsGetTolerance(7, &machiningTol);
  const bool fullCircle = bsPointsEqualTol(&ps, &pf, machiningTol) != 0;
  // The arc points in trace order, so the curve keeps its direction of travel.
  TracePoint inserted[2];
  int count = 0;
  if (fullCircle) {
    inserted[count++] = arcPointAt(stepsBack(f, 2 * n / 3));
    inserted[count++] = arcPointAt(stepsBack(f, n / 3));
  } else {
    inserted[count++] = arcPointAt(stepsBack(f, n / 2));
  }
  // The released records go to the ring's spare list, which the insertions then reuse.
  while (s->next != f) {
    const int st = ringReleaseNode(s->next, trace);
    if (st != ST_OK) return st;
  }
  for (int i = count - 1; i >= 0; --i) {
    const int st = ringInsertAfter(s, trace, &inserted[i]);
    if (st != ST_OK) return st;
  }
  return ST_OK;
}

void drawSegment(int colour, const TraceSegment &seg) {
  switch (seg.kind) {
    case TRACE_SEG_LINE: {
      const Point3 a{seg.p0->x, seg.p0->y, seg.p0->z}, b{seg.p1->x, seg.p1->y, seg.p1->z};
      displayFeedbackLineColored(colour, &a, &b);
      break;
    }
    case TRACE_SEG_ARC:
    case TRACE_SEG_CIRCLE: {
      const Point3 a{seg.p0->x, seg.p0->y, seg.p0->z}, b{seg.p1->x, seg.p1->y, seg.p1->z},
          c{seg.p2->x, seg.p2->y, seg.p2->z};
      if (seg.kind == TRACE_SEG_ARC)
        displayFeedbackArc3Points(colour, &a, &b, &c);
      else
        displayFeedbackCircle3Points(colour, &a, &b, &c);
      break;
    }
    default:
      break;
  }
}

template <typename Each>
int forEachTrace(TraceList list, Each each) {
  auto *head = static_cast<TraceListNode *>(list);
  if (!head) return ST_OK;
  TraceListNode *node = head;
  do {
    const int st = each(node->trace);
    if (st != ST_OK) return st;
    node = node->next;
  } while (node != head);
  return ST_OK;
}

}  // namespace

int TraceArcFitTrace(double tolerance, double minArcLength, Trace *trace) {
  if (!trace) return STATUS_ERR(ST_BAD_ARGS);
  if (ringCount(trace) < 4) return ST_OK;
  // Interior points are the only ones removed, so the first and the last node stay.
  auto *first = static_cast<RingNode *>(trace->used);
  RingNode *const last = first->prev;
  RingNode *s = first;
  for (;;) {
    RingNode *m = s->next;
    RingNode *e = m->next;
    bool toggle = false;
    Circle saved;
    for (;;) {
      if (toggle) m = m->next;
      e = e->next;
      toggle = !toggle;
      Circle c;
      const int built = circleThrough(s, m, e, &c);
      const Point3 ps = position(s), pe = position(e);
      if (built == ST_COLLINEAR || bsPointsEqualTol(&ps, &pe, kZero)) {
        // The run has closed on itself (or runs straight on): the saved circle ends at e, as
        // long as e lies on it.
        if (saved.set && !isArcPoint(e) && nearCircle(pe, saved, tolerance))
          return applyCircle(saved, s, e, minArcLength, trace);
        break;
      }
      if (built != ST_OK || !runFits(s, m, e, c, saved, tolerance)) break;
      if (e == last) return applyCircle(c, s, e, minArcLength, trace);
      saved = c;
    }
    // Close the run at the last point that still fitted.
    if (!saved.set) {
      s = s->next;
    } else {
      RingNode *f = e->prev;
      const int st = applyCircle(saved, s, f, minArcLength, trace);
      if (st != ST_OK) return st;
      s = f;
    }
    if (e == last || s == last || s->next == last || s->next->next == last) return ST_OK;
  }
}

int TraceArcFitList(double tolerance, double minArcLength, TraceList list) {
  return forEachTrace(list, [&](Trace *trace) { return TraceArcFitTrace(tolerance, minArcLength, trace); });
}

int TraceArcFitTraceList(double tolerance, double minArcLength, TraceList list) {
  return TraceArcFitList(tolerance, minArcLength, list);
}

int TraceArcFitDrawTrace(int colour, const Trace *trace) {
  if (!trace || !trace->used) return ST_OK;
  const Point3 start = position(static_cast<const RingNode *>(trace->used));
  displayFeedbackMarkerColored(colour, &start);
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg)) drawSegment(colour, seg);
  return ST_OK;
}

int TraceArcFitDrawSegment(int colour, const TraceSegment *segment) {
  if (segment) drawSegment(colour, *segment);
  return ST_OK;
}

int TraceArcFitDrawTraceDefault(const Trace *trace) { return TraceArcFitDrawTrace(7, trace); }

int TraceArcFitDrawList(TraceList list) { return forEachTrace(list, TraceArcFitDrawTraceDefault); }

int TraceArcFitDrawListColour(int colour, TraceList list) {
  return forEachTrace(list, [colour](const Trace *trace) { return TraceArcFitDrawTrace(colour, trace); });
}

RingNode *TraceArcFitDrawLinks(const Trace *trace) {
  if (!trace || !trace->used) return nullptr;
  auto *first = static_cast<RingNode *>(trace->used);
  for (RingNode *node = first->next; node != first; node = node->next) {
    const TracePoint *p = record(node), *q = record(node->prev);
    displayFeedbackLine(&p->contact1, &q->contact1);
    displayFeedbackLine(&p->contact2, &q->contact2);
  }
  return first->prev;
}

int TraceArcFitDrawPass(const Trace *trace) {
  if (!trace || !trace->used) return ST_OK;
  auto *first = static_cast<RingNode *>(trace->used);
  auto onWall = [](const RingNode *n) { return (record(n)->flags & TRACE_POINT_WALL) != 0; };
  const Point3 start = position(first);
  displayFeedbackMarkerColored(onWall(first) ? 4 : 6, &start);
  bool drewArc = false;
  for (RingNode *node = first->next; node != first; node = node->next) {
    const int colour = onWall(node) || onWall(node->prev) ? 4 : 6;
    const Point3 p = position(node), q = position(node->prev);
    if (isArcPoint(node)) {
      const Point3 after = position(node->next);
      displayFeedbackArc3Points(colour, &q, &p, &after);
      drewArc = true;
    } else {
      if (!drewArc) displayFeedbackLineColored(colour, &p, &q);
      drewArc = false;
    }
  }
  return ST_OK;
}

int TraceArcFitDrawPassList(TraceList list) { return forEachTrace(list, TraceArcFitDrawPass); }
