#pragma once
// Building traces and trace lists from point tables, reading them back and comparing them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "trace/trace.h"
#include "trace/trace_distance.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace testsupport {

// One trace point as the tests write it: position and flags, the other fields zero.
struct P {
  double x, y, z = 0.0;
  int flags = 0;
  bool operator==(const P &o) const { return x == o.x && y == o.y && z == o.z && flags == o.flags; }
};

inline std::ostream &operator<<(std::ostream &os, const P &p) {
  return os << "(" << p.x << ", " << p.y << ", " << p.z << " / " << p.flags << ")";
}

// A point in the XY plane; the trace gives all of them one Z.
struct FlatP {
  double x, y;
  int flags = 0;
};

// A closed axis-parallel rectangle, counter-clockwise from (x0, y0) when x0 < x1 and y0 < y1.
inline std::vector<P> rectOf(double x0, double y0, double x1, double y1, double z = 0.0) {
  return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {x0, y0, z}};
}

inline std::vector<FlatP> flatRectOf(double x0, double y0, double x1, double y1, int flags = 0) {
  return {{x0, y0, flags}, {x1, y0, flags}, {x1, y1, flags}, {x0, y1, flags}, {x0, y0, flags}};
}

// The points in the opposite order.
template <typename T>
std::vector<T> reversedOf(std::vector<T> points) {
  return {points.rbegin(), points.rend()};
}

// Every record starts as `base` (zero by default) with the point's position and flags.
inline Trace *traceOf(const std::vector<P> &points, const TracePoint &base = TracePoint{}) {
  Trace *trace = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &trace), ST_OK);
  for (const P &p : points) {
    TracePoint r = base;
    r.flags = p.flags;
    r.x = p.x;
    r.y = p.y;
    r.z = p.z;
    EXPECT_EQ(ringAppend(trace, &r), ST_OK);
  }
  return trace;
}

inline Trace *flatTraceOf(const std::vector<FlatP> &points, double z = 0.0) {
  std::vector<P> full;
  for (const FlatP &p : points) full.push_back(P{p.x, p.y, z, p.flags});
  return traceOf(full);
}

inline std::vector<RingNode *> nodesOf(const Trace *trace) {
  std::vector<RingNode *> nodes;
  if (!trace || !trace->used) return nodes;
  auto *first = static_cast<RingNode *>(trace->used);
  RingNode *at = first;
  do {
    nodes.push_back(at);
    at = at->next;
  } while (at != first);
  return nodes;
}

inline RingNode *nodeAt(const Trace *trace, int index) {
  auto *node = static_cast<RingNode *>(trace->used);
  for (int i = 0; i < index; ++i) node = node->next;
  return node;
}

// Whole records, in ring order.
inline std::vector<TracePoint> recordsOf(const Trace *trace) {
  std::vector<TracePoint> out;
  for (RingNode *n : nodesOf(trace)) out.push_back(*static_cast<const TracePoint *>(n->data));
  return out;
}

inline std::vector<P> pointsOf(const Trace *trace) {
  std::vector<P> out;
  for (const TracePoint &r : recordsOf(trace)) out.push_back(P{r.x, r.y, r.z, r.flags});
  return out;
}

inline void expectPoints(const Trace *trace, const std::vector<P> &expected, double tol = 1e-12) {
  const std::vector<P> got = pointsOf(trace);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_NEAR(got[i].x, expected[i].x, tol);
    EXPECT_NEAR(got[i].y, expected[i].y, tol);
    EXPECT_NEAR(got[i].z, expected[i].z, tol);
    EXPECT_EQ(got[i].flags, expected[i].flags);
  }
}

// Position of a Point3 or a TracePoint.
template <typename T>
void expectXYZ(const T &p, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

// The index-th segment of a trace (0 = first).
inline TraceSegment segmentOf(const Trace *trace, int index = 0) {
  RingNode *cursor = nullptr;
  TraceSegment s{};
  for (int i = 0; i <= index; ++i) EXPECT_EQ(traceNextSegment(trace, &cursor, &s), 1);
  return s;
}

// Area of a trace (0 when it has none); orientation 1 counter-clockwise, -1 clockwise, 0 none.
inline double areaOf(const Trace *trace) {
  double area = 0;
  traceGetArea(trace, &area);
  return area;
}

inline int orientationOf(const Trace *trace) {
  int orientation = 0;
  traceGetOrientation(trace, &orientation);
  return orientation;
}

// XY distance from the point to the trace; a failed query is reported and gives -1.
inline double distanceTo(const Point3 &q, const Trace *trace) {
  double d = -1.0;
  EXPECT_EQ(traceGetClosestPointXY(&q, trace, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr), ST_OK);
  return d;
}

inline double distanceTo(const P &p, const Trace *trace) { return distanceTo(Point3{p.x, p.y, p.z}, trace); }

// A list that owns the given traces.
inline TraceList listOfTraces(const std::vector<Trace *> &traces) {
  TraceList list = nullptr;
  for (Trace *t : traces) {
    TraceListNode *node = nullptr;
    EXPECT_EQ(traceListCreateNode(t, &node), ST_OK);
    EXPECT_EQ(bslistAppend(node, &list), ST_OK);
  }
  return list;
}

inline TraceList listOf(const std::vector<std::vector<P>> &traces, const TracePoint &base = TracePoint{}) {
  std::vector<Trace *> built;
  for (const auto &points : traces) built.push_back(traceOf(points, base));
  return listOfTraces(built);
}

inline std::vector<Trace *> tracesOf(TraceList list) {
  std::vector<Trace *> out;
  if (!list) return out;
  auto *first = static_cast<TraceListNode *>(list);
  TraceListNode *n = first;
  do {
    out.push_back(n->trace);
    n = n->next;
  } while (n != first);
  return out;
}

// Owns a trace for the length of a test.
struct OwnedTrace {
  Trace *t;
  explicit OwnedTrace(const std::vector<P> &points) : t(traceOf(points)) {}
  explicit OwnedTrace(Trace *trace) : t(trace) {}
  ~OwnedTrace() {
    if (t) ringFree(&t);
  }
  OwnedTrace(const OwnedTrace &) = delete;
  OwnedTrace &operator=(const OwnedTrace &) = delete;
};

// Owns a list for the length of a test.
struct OwnedList {
  TraceList list;
  explicit OwnedList(const std::vector<std::vector<P>> &traces = {}) : list(listOf(traces)) {}
  ~OwnedList() { traceFreeList(&list); }
  OwnedList(const OwnedList &) = delete;
  OwnedList &operator=(const OwnedList &) = delete;
  TraceListNode *head() const { return static_cast<TraceListNode *>(list); }
  Trace *trace() const { return head()->trace; }
};

// A region record (not on any list) over a boundary with islands as its children. The fixture
// owns the loops, the island records and the pass groups left on node.groups.
struct OwnedRegion {
  TraceNest node{};
  std::vector<TraceNest *> islands;
  explicit OwnedRegion(const std::vector<P> &boundary, const std::vector<std::vector<P>> &holes = {}) {
    node.next = node.prev = &node;
    node.trace = traceOf(boundary);
    for (const auto &h : holes) {
      auto *island = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
      island->next = island->prev = island;
      island->trace = traceOf(h);
      bslistAppend(island, &node.children);
      islands.push_back(island);
    }
  }
  ~OwnedRegion() {
    traceFreeNestList(&node.groups);
    for (TraceNest *island : islands) {
      ringFree(&island->trace);
      std::free(island);
    }
    ringFree(&node.trace);
  }
  OwnedRegion(const OwnedRegion &) = delete;
  OwnedRegion &operator=(const OwnedRegion &) = delete;
};

}  // namespace testsupport
