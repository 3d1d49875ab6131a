#pragma once
// Regions whose walls are known exactly, for checking passes as a machinist would: polygon walls
// and islands, round islands, the distance from a point to the walls, where a tool may stand,
// and the region record built from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/bslist.h"
#include "core/status.h"
#include "support/trace_build.h"
#include "trace/trace_arc.h"
#include "trace/tracenest.h"

namespace testsupport {

struct Circle {
  double x, y, r;
};

// Distance from (px, py) to the segment a-b.
inline double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

inline bool inPolygon(const std::vector<FlatP> &poly, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const FlatP &a = poly[i], &b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

struct Shape {
  std::vector<FlatP> outer;               // closed, first point repeated
  std::vector<std::vector<FlatP>> boxes;  // polygon islands, closed
  std::vector<Circle> circles;            // round islands
  int openEdge = -1;                      // an edge of the outer polygon the tool may cross (-2 all)
  // No material outside this box (beyond open edges).
  double materialMinX = -HUGE_VAL, materialMinY = -HUGE_VAL, materialMaxX = HUGE_VAL, materialMaxY = HUGE_VAL;
  double cornerRest = 0.0;                // material this near a corner of the outer wall may stay

  double wallDistance(double x, double y) const {
    double d = HUGE_VAL;
    auto polyDistance = [&](const std::vector<FlatP> &p) {
      for (size_t i = 0; i + 1 < p.size(); ++i)
        if (&p != &outer || (int(i) != openEdge && openEdge != -2))
          d = std::min(d, segmentDistance(x, y, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y));
    };
    polyDistance(outer);
    for (const auto &b : boxes) polyDistance(b);
    for (const Circle &c : circles) d = std::min(d, std::fabs(std::hypot(x - c.x, y - c.y) - c.r));
    return d;
  }
  bool inMaterial(double x, double y) const {
    if (!inPolygon(outer, x, y)) return false;
    for (const auto &b : boxes)
      if (inPolygon(b, x, y)) return false;
    for (const Circle &c : circles)
      if (std::hypot(x - c.x, y - c.y) < c.r) return false;
    return true;
  }
  // Where the centre of a tool of radius r may stand.
  bool validCentre(double x, double y, double r) const { return inMaterial(x, y) && wallDistance(x, y) >= r; }
  // Some tool position of radius r keeps clear of the walls and reaches the point with `margin`
  // to spare. Searches a few candidates only, so it may miss some reachable points, never the
  // other way round.
  bool reachable(double x, double y, double r, double margin) const {
    if (validCentre(x, y, r + 0.01)) return true;
    for (const double f : {0.35, 0.7, 1.0})
      for (int k = 0; k < 72; ++k) {
        const double a = k * M_PI / 36.0, reach = f * (r - margin);
        if (validCentre(x + reach * std::cos(a), y + reach * std::sin(a), r + 0.01)) return true;
      }
    return false;
  }
};

// A 100 x 60 pocket with a round and a square island.
inline Shape pocketWithIslands() {
  Shape s;
  s.outer = flatRectOf(0, 0, 100, 60);
  s.circles.push_back({28, 30, 8});
  s.boxes.push_back(flatRectOf(60, 22, 76, 38));
  return s;
}

inline Shape lPocket() {
  Shape s;
  s.outer = {{0, 0}, {70, 0}, {70, 25}, {25, 25}, {25, 60}, {0, 60}, {0, 0}};
  return s;
}

// A nest record over the trace (which it then owns), linked to itself.
inline TraceNest *newNest(Trace *t) {
  TraceNest *n = bslistNewRecord<TraceNest>();
  n->trace = t;
  return n;
}

// The region record of a shape: the outer wall with the islands as its children. Free it with
// traceFreeTree.
inline TraceNest *regionOf(const Shape &s) {
  TraceNest *region = newNest(flatTraceOf(s.outer));
  for (const auto &b : s.boxes) bslistAppend(newNest(flatTraceOf(b)), &region->children);
  for (const Circle &c : s.circles) {
    const Point3 centre{c.x, c.y, 0}, xDir{1, 0, 0}, normal{0, 0, 1};
    Trace *t = nullptr;
    EXPECT_EQ(traceCreateCircle(&centre, c.r, &xDir, &normal, &t), ST_OK);
    bslistAppend(newNest(t), &region->children);
  }
  return region;
}

}  // namespace testsupport
