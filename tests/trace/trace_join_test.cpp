#include "trace/trace_join.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/status.h"

namespace {

Trace *makeTrace(const std::vector<Point3> &points) {
  Trace *trace = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &trace), ST_OK);
  for (const Point3 &p : points) {
    TracePoint r{};
    r.x = p.x;
    r.y = p.y;
    r.z = p.z;
    EXPECT_EQ(ringAppend(trace, &r), ST_OK);
  }
  return trace;
}

struct ClosedCase {
  std::string name;
  std::vector<Point3> points;
  int closedXY;
  int closed3D;
  int pointsAfterClose;
};

TEST(TraceClosed, TestsAndClosing) {
  const std::vector<ClosedCase> cases = {
      {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, 1, 1, 4},
      {"ends differ in z only", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 2}}, 1, 0, 4},
      {"gap within 1e-14", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5e-15, 0, 0}}, 1, 1, 4},
      {"gap of 1e-12", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1e-12, 0, 0}}, 0, 0, 5},
      {"open polyline", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0, 0, 4},
      {"one point", {{3, 4, 5}}, 1, 1, 1},
      {"empty", {}, 0, 0, 0},
  };
  for (const ClosedCase &c : cases) {
    SCOPED_TRACE(c.name);
    Trace *trace = makeTrace(c.points);
    EXPECT_EQ(traceIsClosedXY(trace), c.closedXY);
    EXPECT_EQ(traceIsClosed(trace), c.closed3D);
    EXPECT_EQ(traceClose(trace), ST_OK);
    EXPECT_EQ(ringCount(trace), c.pointsAfterClose);
    EXPECT_EQ(traceIsClosedXY(trace), c.points.empty() ? 0 : 1);
    ringFree(&trace);
  }
  EXPECT_EQ(traceIsClosedXY(nullptr), 0);
  EXPECT_EQ(traceIsClosed(nullptr), 0);
  EXPECT_EQ(traceClose(nullptr), ST_BAD_ARGS);
}

TEST(TraceClosed, CloseCopiesTheWholeFirstRecord) {
  Trace *trace = makeTrace({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}});
  auto *first = static_cast<TracePoint *>(ringGetAt(trace, 0));
  first->flags = TRACE_POINT_WALL;
  first->value = 2.5;
  first->contact1 = {7, 8, 9};
  first->normal = {0, 0, 1};
  ASSERT_EQ(traceClose(trace), ST_OK);
  ASSERT_EQ(ringCount(trace), 4);
  EXPECT_EQ(std::memcmp(ringGetAt(trace, 3), first, sizeof(TracePoint)), 0);
  ringFree(&trace);
}

}  // namespace
