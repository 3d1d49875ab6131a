#pragma once
// Traces for the Voronoi bridge tests, and exact checks of offset curves against their input:
// circles through three points, distances to lines and arcs, and points sampled along traces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace.h"

namespace vortest {

constexpr double kPi = 3.14159265358979323846;

struct P {
  double x, y;
  int flags = 0;
};

inline Trace *makeTrace(const std::vector<P> &points, double z = 0.0) {
  Trace *trace = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &trace), ST_OK);
  for (const P &p : points) {
    TracePoint r{};
    r.flags = p.flags;
    r.x = p.x;
    r.y = p.y;
    r.z = z;
    EXPECT_EQ(ringAppend(trace, &r), ST_OK);
  }
  return trace;
}

// A closed polygon through the corners (the first repeated at the end).
inline Trace *polygon(std::vector<P> corners, double z = 0.0) {
  corners.push_back(corners.front());
  return makeTrace(corners, z);
}

// A full circle: start, two arc points, start again.
inline Trace *circle(double cx, double cy, double r, bool counterClockwise) {
  const double s = counterClockwise ? 1.0 : -1.0;
  return makeTrace({{cx + r, cy},
                    {cx + r * std::cos(s * 2 * kPi / 3), cy + r * std::sin(s * 2 * kPi / 3), TRACE_POINT_ARC},
                    {cx + r * std::cos(s * 4 * kPi / 3), cy + r * std::sin(s * 4 * kPi / 3), TRACE_POINT_ARC},
                    {cx + r, cy}});
}

// Two half circles of radius r about (0, 0) and (length, 0) joined by straight sides, counter-clockwise.
inline Trace *stadium(double length, double r) {
  return makeTrace({{0, -r}, {length, -r}, {length + r, 0, TRACE_POINT_ARC}, {length, r}, {0, r},
                    {-r, 0, TRACE_POINT_ARC}, {0, -r}});
}

inline std::vector<TracePoint> pointsOf(const Trace *trace) {
  std::vector<TracePoint> out;
  if (!trace || !trace->used) return out;
  auto *first = static_cast<RingNode *>(trace->used);
  RingNode *at = first;
  do {
    out.push_back(*static_cast<TracePoint *>(at->data));
    at = at->next;
  } while (at != first);
  return out;
}

inline std::vector<Trace *> tracesOf(TraceList list) {
  std::vector<Trace *> out;
  if (!list) return out;
  auto *head = static_cast<TraceListNode *>(list);
  TraceListNode *node = head;
  do {
    out.push_back(node->trace);
    node = node->next;
  } while (node != head);
  return out;
}

struct Circle {
  double cx, cy, r;
  bool ok;
};

inline Circle circleThrough(const TracePoint *a, const TracePoint *b, const TracePoint *c) {
  // Relative to a, so that far-off coordinates keep their digits.
  const double bx = b->x - a->x, by = b->y - a->y, cx = c->x - a->x, cy = c->y - a->y;
  const double d = 2.0 * (bx * cy - by * cx);
  if (std::fabs(d) < 1e-300) return Circle{0, 0, 0, false};
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
  return Circle{a->x + ux, a->y + uy, std::hypot(ux, uy), true};
}

// Counter-clockwise angle from a to b in [0, 2 pi).
inline double ccw(double a, double b) {
  double s = b - a;
  while (s < 0) s += 2 * kPi;
  while (s >= 2 * kPi) s -= 2 * kPi;
  return s;
}

// Start angle, signed sweep and circle of the arc p0 -> p1 -> p2 (or the full circle).
struct ArcView {
  Circle c;
  double start, sweep;
};

inline ArcView arcOf(const TraceSegment &s) {
  ArcView v{circleThrough(s.p0, s.p1, s.p2), 0, 0};
  v.start = std::atan2(s.p0->y - v.c.cy, s.p0->x - v.c.cx);
  const double a1 = std::atan2(s.p1->y - v.c.cy, s.p1->x - v.c.cx);
  const double a2 = std::atan2(s.p2->y - v.c.cy, s.p2->x - v.c.cx);
  const bool counterClockwise = ccw(v.start, a1) < ccw(v.start, a2);
  if (s.kind == TRACE_SEG_CIRCLE)
    v.sweep = counterClockwise ? 2 * kPi : -2 * kPi;
  else
    v.sweep = counterClockwise ? ccw(v.start, a2) : -ccw(a2, v.start);
  return v;
}

inline double segmentDistance(double px, double py, const TracePoint *a, const TracePoint *b) {
  const double dx = b->x - a->x, dy = b->y - a->y, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((px - a->x) * dx + (py - a->y) * dy) / l2 : 0.0;
  t = std::min(1.0, std::max(0.0, t));
  return std::hypot(px - a->x - t * dx, py - a->y - t * dy);
}

// Exact XY distance from a point to the lines and arcs of the traces.
inline double distanceTo(double px, double py, const std::vector<const Trace *> &input) {
  double best = HUGE_VAL;
  for (const Trace *trace : input) {
    RingNode *cursor = nullptr;
    TraceSegment s{};
    while (traceNextSegment(trace, &cursor, &s)) {
      if (s.kind == TRACE_SEG_LINE) {
        best = std::min(best, segmentDistance(px, py, s.p0, s.p1));
      } else if (s.kind == TRACE_SEG_ARC || s.kind == TRACE_SEG_CIRCLE) {
        const ArcView v = arcOf(s);
        const double a = std::atan2(py - v.c.cy, px - v.c.cx);
        const double along = v.sweep > 0 ? ccw(v.start, a) : ccw(a, v.start);
        if (along <= std::fabs(v.sweep))
          best = std::min(best, std::fabs(std::hypot(px - v.c.cx, py - v.c.cy) - v.c.r));
        const TracePoint *end = s.kind == TRACE_SEG_ARC ? s.p2 : s.p3;
        best = std::min({best, std::hypot(px - s.p0->x, py - s.p0->y), std::hypot(px - end->x, py - end->y)});
      }
    }
  }
  return best;
}

// Points along every segment of the trace (lines and arcs as the trace says), n a segment.
inline std::vector<P> sampleTrace(const Trace *trace, int n = 12) {
  std::vector<P> out;
  RingNode *cursor = nullptr;
  TraceSegment s{};
  while (traceNextSegment(trace, &cursor, &s)) {
    for (int k = 0; k < n; ++k) {
      const double t = double(k) / n;
      if (s.kind == TRACE_SEG_LINE) {
        out.push_back(P{s.p0->x + t * (s.p1->x - s.p0->x), s.p0->y + t * (s.p1->y - s.p0->y)});
      } else if (s.kind == TRACE_SEG_ARC || s.kind == TRACE_SEG_CIRCLE) {
        const ArcView v = arcOf(s);
        const double a = v.start + t * v.sweep;
        out.push_back(P{v.c.cx + v.c.r * std::cos(a), v.c.cy + v.c.r * std::sin(a)});
      }
    }
  }
  return out;
}

inline double signedArea(const std::vector<P> &points) {
  double a = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const P &p = points[i], &q = points[(i + 1) % points.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return 0.5 * a;
}

// Owns a trace list for the length of a test.
struct OwnedList {
  TraceList list = nullptr;
  ~OwnedList() { traceFreeList(&list); }
  void add(Trace *trace) {
    TraceListNode *node = nullptr;
    ASSERT_EQ(traceListCreateNode(trace, &node), ST_OK);
    ASSERT_EQ(bslistAppend(node, &list), ST_OK);
  }
};

struct OwnedTrace {
  Trace *t;
  explicit OwnedTrace(Trace *trace) : t(trace) {}
  ~OwnedTrace() { ringFree(&t); }
};

}  // namespace vortest
