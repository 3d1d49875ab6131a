#pragma once
// What the simulation kit's tests share: owners of the kit's records, profile traces in XZ, and
// Boost.Geometry polygons as the independent judge of the profiles the kit hands back.

#include <gtest/gtest.h>

// Boost 1.74's geometry headers include headers Boost itself has deprecated.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "platform/simkit/simkit.h"
#include "trace/trace.h"

namespace simkittest {

namespace bg = boost::geometry;
// Boost.Geometry works on integer tenths of a micrometre: its overlay of floating-point polygons loses area
// where edges run nearly along each other (as at the axis), the integer form does not.
using BPoint = bg::model::d2::point_xy<int64_t>;       // x the radius, y the axis (z)
using BPolygon = bg::model::polygon<BPoint, false>;     // counter-clockwise, closed
using BMulti = bg::model::multi_polygon<BPolygon>;
constexpr double kBoostScale = 1e4;

inline BPoint bpoint(double x, double z) {
  return BPoint(std::llround(x * kBoostScale), std::llround(z * kBoostScale));
}
inline double areaOf(const BMulti &m) { return double(bg::area(m)) / (kBoostScale * kBoostScale); }
inline double perimeterOf(const BMulti &m) { return double(bg::perimeter(m)) / kBoostScale; }

struct XZ {
  double x, z;
  int flags = 0;
};

// A closed trace in XZ from the points (the first repeated at the end unless it is already).
inline Trace *traceXZ(const std::vector<XZ> &points) {
  Trace *trace = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &trace), ST_OK);
  for (const XZ &p : points) {
    TracePoint r{};
    r.x = p.x;
    r.z = p.z;
    r.flags = p.flags;
    EXPECT_EQ(ringAppend(trace, &r), ST_OK);
  }
  return trace;
}

inline std::vector<XZ> closed(std::vector<XZ> points) {
  points.push_back(points.front());
  return points;
}

// The rectangle [x0, x1] x [z0, z1] as a closed profile.
inline std::vector<XZ> rectXZ(double x0, double z0, double x1, double z1) {
  return closed({{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}});
}

struct Stock {
  SimkitStock *s = nullptr;
  Stock() = default;
  Stock(double tolerance, const std::vector<XZ> &profile) {
    Trace *t = traceXZ(profile);
    EXPECT_EQ(simkitStockCreate(tolerance, t, &s), ST_OK);
    ringFree(&t);
  }
  ~Stock() { simkitStockFree(&s); }
  Stock(const Stock &) = delete;
  Stock &operator=(const Stock &) = delete;
};

struct Tool {
  SimkitTool *t = nullptr;
  Tool() = default;
  Tool(double tolerance, const std::vector<XZ> &outline) {
    Trace *trace = traceXZ(outline);
    EXPECT_EQ(simkitToolCreate(tolerance, trace, &t), ST_OK);
    ringFree(&trace);
  }
  ~Tool() { simkitToolFree(&t); }
  Tool(const Tool &) = delete;
  Tool &operator=(const Tool &) = delete;
};

struct List {
  TraceList list = nullptr;
  ~List() { traceFreeList(&list); }
};

inline std::vector<Trace *> tracesOf(TraceList list) {
  std::vector<Trace *> out;
  if (list == nullptr) return out;
  auto *first = static_cast<TraceListNode *>(list);
  TraceListNode *n = first;
  do {
    out.push_back(n->trace);
    n = n->next;
  } while (n != first);
  return out;
}

// The points of a trace, projected on (u, z) with u the unit direction given in XY.
inline std::vector<XZ> pointsOf(const Trace *trace, double ux = 1.0, double uy = 0.0) {
  std::vector<XZ> out;
  const auto *first = static_cast<const RingNode *>(trace->used);
  const RingNode *n = first;
  if (n != nullptr) do {
      const auto *p = static_cast<const TracePoint *>(n->data);
      out.push_back({p->x * ux + p->y * uy, p->z, p->flags});
      n = n->next;
    } while (n != first);
  return out;
}

inline BPolygon polygonOf(const std::vector<XZ> &points) {
  BPolygon poly;
  for (const XZ &p : points) bg::append(poly.outer(), bpoint(p.x, p.z));
  bg::correct(poly);
  return poly;
}

// Every loop of the list as its own polygon (the tests' profiles have no holes).
inline BMulti multiOf(TraceList list, double ux = 1.0, double uy = 0.0) {
  BMulti all;
  for (Trace *t : tracesOf(list)) {
    BMulti merged;
    bg::union_(all, polygonOf(pointsOf(t, ux, uy)), merged);
    all = merged;
  }
  return all;
}

inline BMulti profileOf(const SimkitStock *stock) {
  List list;
  EXPECT_EQ(simkitStockProfile(stock, &list.list), ST_OK);
  return multiOf(list.list);
}

inline double xorArea(const BMulti &a, const BMulti &b) {
  BMulti diff;
  bg::sym_difference(a, b, diff);
  return areaOf(diff);
}

}  // namespace simkittest
