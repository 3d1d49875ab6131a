#include "trace/TraceOffset_corner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/status.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "support/trace_build.h"

namespace {

using testsupport::OwnedList;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::tracesOf;

std::vector<P> square(bool ccw) {
  if (ccw) return {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  return {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
}

TEST(TraceOffsetCorner, FanStepsAtTheSagitta) {
  TracePoint corner{};
  const Point3 tangent{1, 0, 0}, n1{0, 1, 0}, n2{1, 0, 0};
  int32_t flags = 0x20;
  Trace *fan = nullptr;
  ASSERT_EQ(traceOffsetCornerFan(0, &corner, &tangent, &n1, nullptr, &n2, nullptr, 1.0, 0.001, &flags, &fan), ST_OK);
  OwnedTrace owned(fan);
  std::vector<P> pts = pointsOf(fan);
  EXPECT_EQ(pts.size(), 18u);
  for (const P &p : pts) {
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
    EXPECT_EQ(p.flags, 0xA0);
  }
  // Collinear: nothing.
  Trace *none = nullptr;
  ASSERT_EQ(traceOffsetCornerFan(0, &corner, &tangent, &n1, nullptr, &n1, nullptr, 1.0, 0.001, &flags, &none), ST_OK);
  EXPECT_EQ(none, nullptr);
  double dot = 0;
  EXPECT_EQ(traceDotPositive(&n1, &tangent, &dot), 0);
  EXPECT_EQ(traceDotPositive(&n1, &n1, &dot), 1);
}

TEST(TraceOffsetCorner, OpenOffsetOfInnerSquareGivesFourSides) {
  OwnedTrace sq(square(true));
  OwnedList out;
  ASSERT_EQ(traceOffsetOpen(1.0, 0.001, sq.t, &out.list), ST_OK);
  ASSERT_EQ(bslistCount(out.list), 4);
  for (Trace *t : tracesOf(out.list)) {
    double length = 0;
    traceGetLength(t, &length);
    EXPECT_NEAR(length, 10.0, 1e-12);
  }
}

TEST(TraceOffsetCorner, ClosedOffsetsOfSquare) {
  OwnedTrace inner(square(true));
  OwnedList a;
  ASSERT_EQ(traceOffsetClosed(1.0, 0.001, inner.t, &a.list), ST_OK);
  ASSERT_EQ(bslistCount(a.list), 1);
  EXPECT_TRUE(traceIsClosedXY(a.trace()));

  OwnedTrace outer(square(false));
  OwnedList b;
  ASSERT_EQ(traceOffsetClosed(1.0, 0.001, outer.t, &b.list), ST_OK);
  ASSERT_EQ(bslistCount(b.list), 1);
  EXPECT_TRUE(traceIsClosedXY(b.trace()));
  double area = 0;
  traceGetArea(b.trace(), &area);
  EXPECT_NEAR(area, 100 + 40 + std::acos(-1.0), 0.01);

  OwnedList c;
  ASSERT_EQ(traceOffsetOpen(1.0, 0.001, outer.t, &c.list), ST_OK);
  ASSERT_EQ(bslistCount(c.list), 1);
  EXPECT_TRUE(traceIsClosedXY(c.trace()));
}

TEST(TraceOffsetCorner, OpenPolylineGetsNoClosingFan) {
  OwnedTrace t(std::vector<P>{{0, 0}, {0, 10}, {10, 10}});
  OwnedList out;
  ASSERT_EQ(traceOffsetOpen(1.0, 0.001, t.t, &out.list), ST_OK);
  ASSERT_EQ(bslistCount(out.list), 1);
  std::vector<P> pts = pointsOf(out.trace());
  EXPECT_DOUBLE_EQ(pts.front().x, -1.0);
  EXPECT_DOUBLE_EQ(pts.back().x, 10.0);
  EXPECT_DOUBLE_EQ(pts.back().y, 11.0);
}

}  // namespace
