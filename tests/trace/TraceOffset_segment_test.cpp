/*
 * Checks the offsets of single lines and arcs, the elliptic joins between unequal distances, and
 * the corner functions that combine them along whole traces. A positive distance goes to the left
 * of travel, so the clockwise loops used here grow outwards and a counter-clockwise arc shrinks.
 * The loop tests mostly avoid fixed point lists and measure each point's distance to the source,
 * together with closure and area.
 */
#include "trace/TraceOffset_segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/status.h"
#include "trace/trace_distance.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "support/trace_build.h"

namespace {

using testsupport::distanceTo;
using testsupport::OwnedList;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::recordsOf;
using testsupport::traceOf;

constexpr int A = TRACE_POINT_ARC;

// Fields that are not set here are zero, z included.
TracePoint tp(double x, double y, int flags = 0) {
  TracePoint p{};
  p.x = x;
  p.y = y;
  p.flags = flags;
  return p;
}

TEST(TraceOffsetSegment, LineOffsetLiesToTheLeft) {
  TracePoint a = tp(0, 0, 0x41), b = tp(10, 0);
  TraceOffsetEnds ends{};
  Trace *out = nullptr;
  ASSERT_EQ(traceOffsetLineSegment(2.0, &a, &b, &ends, &out), ST_OK);
  OwnedTrace owned(out);
  // Both output points carry the start point's flags with 0x20 added: 0x41 becomes 0x61. The end
  // point's own flags, 0 here, are not used.
  EXPECT_EQ(pointsOf(out), (std::vector<P>{{0, 2, 0, 0x61}, {10, 2, 0, 0x61}}));
  EXPECT_DOUBLE_EQ(ends.startNormal.y, 1.0);
  EXPECT_DOUBLE_EQ(ends.endTangent.x, 1.0);

  TracePoint c = tp(1e-7, 0);
  Trace *none = nullptr;
  // A segment only 1e-7 long gives no usable direction, so the call fails and leaves the output
  // pointer as it was.
  EXPECT_EQ(traceOffsetLineSegment(1.0, &a, &c, &ends, &none), ST_DEGENERATE);
  EXPECT_EQ(none, nullptr);
}

TEST(TraceOffsetSegment, ArcOffsetsShrinkGrowAndCollapse) {
  // Counter-clockwise arc of radius 5 about the origin from (5, 0) to (-5, 0).
  TracePoint p0 = tp(5, 0), p1 = tp(0, 5, A), p2 = tp(-5, 0);
  TraceOffsetEnds ends{};
  Trace *out = nullptr;
  // Left of a counter-clockwise arc is its centre, so the radius becomes 5 - 5 = 0. That is a
  // success without a trace: callers must check the pointer, and can still use the ends, which
  // both lie on the centre.
  ASSERT_EQ(traceOffsetArcSegment(5.0, &p0, &p1, &p2, &ends, &out), ST_OK);
  EXPECT_EQ(out, nullptr);
  EXPECT_NEAR(ends.start.x, 0.0, 1e-12);
  EXPECT_NEAR(ends.end.x, 0.0, 1e-12);

  // One less than the radius leaves an arc of radius 1 from (1, 0) over (0, 1) to (-1, 0).
  ASSERT_EQ(traceOffsetArcSegment(4.0, &p0, &p1, &p2, &ends, &out), ST_OK);
  {
    OwnedTrace owned(out);
    std::vector<P> pts = pointsOf(out);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_NEAR(pts[0].x, 1.0, 1e-12);
    EXPECT_NEAR(pts[1].y, 1.0, 1e-12);
    EXPECT_NEAR(pts[2].x, -1.0, 1e-12);
    EXPECT_EQ(pts[0].flags, 0x20);
    // The middle point was the one given the arc flag, and it alone comes back with a bit besides
    // 0x20.
    EXPECT_EQ(pts[1].flags, 0x30);
    EXPECT_EQ(pts[2].flags, 0x20);
  }
  // Clockwise: from (-5, 0) over the top to (5, 0) grows to radius 10.
  ASSERT_EQ(traceOffsetArcSegment(5.0, &p2, &p1, &p0, &ends, &out), ST_OK);
  OwnedTrace grown(out);
  for (const P &p : pointsOf(out)) EXPECT_NEAR(std::hypot(p.x, p.y), 10.0, 1e-12);
}

TEST(TraceOffsetSegment, CircleOffsetIsClosed) {
  TracePoint p0 = tp(5, 0), p1 = tp(-5, 0, A), p2 = tp(5, 0, A);
  p1.y = 0;
  // These are the same positions as in the half arc of the previous test, but here the third point
  // has the arc flag as well. That makes the result a full circle of four points, the last one
  // repeating the first, with radius 5 - 1 = 4.
  TracePoint q1 = tp(0, 5, A), q2 = tp(-5, 0, A);
  TraceOffsetEnds ends{};
  Trace *out = nullptr;
  ASSERT_EQ(traceOffsetArcSegment(1.0, &p0, &q1, &q2, &ends, &out), ST_OK);
  OwnedTrace owned(out);
  std::vector<P> pts = pointsOf(out);
  ASSERT_EQ(pts.size(), 4u);
  // Compared exactly, since a closing point that was merely close would leave a gap in the loop.
  EXPECT_EQ(pts[0].x, pts[3].x);
  EXPECT_EQ(pts[0].y, pts[3].y);
  EXPECT_NEAR(std::hypot(pts[1].x, pts[1].y), 4.0, 1e-12);
  EXPECT_EQ(ends.start.x, ends.end.x);
  (void)p1;
  (void)p2;
}

TEST(TraceOffsetSegment, EllipticArcMeetsBothEnds) {
  const Point3 o{0, 0, 0};
  Trace *out = nullptr;
  // Same distance: no elliptic arc is needed.
  const Point3 a{0, 2, 0}, same{2, 0, 0};
  // Both points are 2 from the centre, so a circular arc would do. The caller gets a failure
  // status and no trace, and has to handle that case itself.
  EXPECT_EQ(traceCreateEllipticArc(0.001, -1, &o, &a, &same, &out), ST_FAILURE);
  EXPECT_EQ(out, nullptr);
  // An obtuse corner: the arc must still end on B and lie between the radii.
  for (const Point3 &b : {Point3{3, 0, 0}, Point3{3 * std::cos(0.5), -3 * std::sin(0.5), 0}}) {
    // Swapping the ends covers a radius that grows from 2 to 3 as well as one that shrinks from 3
    // to 2.
    for (int order = 0; order < 2; ++order) {
      const Point3 &from = order ? b : a, &to = order ? a : b;
      ASSERT_EQ(traceCreateEllipticArc(0.001, -1, &o, &from, &to, &out), ST_OK);
      OwnedTrace owned(out);
      std::vector<P> pts = pointsOf(out);
      ASSERT_GE(pts.size(), 3u);
      EXPECT_NEAR(pts.front().x, from.x, 1e-9);
      EXPECT_NEAR(pts.front().y, from.y, 1e-9);
      EXPECT_NEAR(pts.back().x, to.x, 1e-9);
      EXPECT_NEAR(pts.back().y, to.y, 1e-9);
      for (const P &p : pts) {
        const double r = std::hypot(p.x, p.y);
        EXPECT_GE(r, 2.0 - 1e-9);
        EXPECT_LE(r, 3.0 + 1e-9);
      }
    }
  }
}

TEST(TraceOffsetSegment, CornerLoopsUseAxisDistances) {
  // Clockwise rectangle: left of travel is outside. Horizontal sides by d2, vertical by d1.
  OwnedTrace rect(std::vector<P>{{0, 0}, {0, 4}, {10, 4}, {10, 0}, {0, 0}});
  const Point3 axis{1, 0, 0};
  TraceList out = nullptr;
  // The axis is x. Sides parallel to it move by the second distance, to y = 4.5 and -0.5; sides
  // across it move by the first, to x = -1 and 11.
  ASSERT_EQ(traceOffsetCornerLoops(0.001, 1.0, 0.5, &axis, rect.t, &out), ST_OK);
  OwnedList owned;
  owned.list = out;
  ASSERT_EQ(bslistCount(out), 1);
  Trace *loop = owned.trace();
  EXPECT_TRUE(traceIsClosedXY(loop));
  int corners = 0;
  for (const TracePoint &r : recordsOf(loop)) {
    const double x = r.x, y = r.y;
    // Points strictly between the rectangle's ends belong to a side and must lie exactly at that
    // side's distance. The ends of the sides, such as (0, 4.5), fall outside both open ranges and
    // count as corner points.
    if (x > 0 && x < 10) {
      EXPECT_TRUE(std::fabs(y - 4.5) < 1e-9 || std::fabs(y + 0.5) < 1e-9) << x << " " << y;
    } else if (y > 0 && y < 4) {
      EXPECT_TRUE(std::fabs(x + 1) < 1e-9 || std::fabs(x - 11) < 1e-9) << x << " " << y;
    } else {
      ++corners;
    }
  }
  EXPECT_GT(corners, 8);  // elliptic joins at the four corners

  // Equal distances: circular fans at distance 1 from the corners.
  TraceList round = nullptr;
  ASSERT_EQ(traceOffsetCornerLoops(0.001, 1.0, 1.0, &axis, rect.t, &round), ST_OK);
  OwnedList ownedRound;
  ownedRound.list = round;
  for (const P &p : pointsOf(ownedRound.trace())) EXPECT_NEAR(distanceTo(Point3{p.x, p.y, 0}, rect.t), 1.0, 1e-9);
}

TEST(TraceOffsetSegment, CornerLoopsPlaceEveryArc) {
  // Clockwise rounded square (corner radius 1) starting and ending inside an arc, with one
  // corner made of two arcs in a row.
  const double deg = std::acos(-1.0) / 180.0;
  // Gives the point at an angle in degrees on the unit circle about a corner's centre.
  auto at = [&](double cx, double cy, double angle, int flags = 0) {
    return P{cx + std::cos(angle * deg), cy + std::sin(angle * deg), 0, flags};
  };
  // The trace starts at 157.5 degrees on the top left corner, so that arc is split between the
  // start and the end of the point list. The top right corner is cut at 45 degrees into two arcs.
  OwnedTrace t(std::vector<P>{at(1, 9, 157.5), at(1, 9, 123.75, A), {1, 10}, {9, 10}, at(9, 9, 67.5, A),
                              at(9, 9, 45), at(9, 9, 22.5, A), {10, 9}, {10, 1}, at(9, 1, -45, A), {9, 0},
                              {1, 0}, at(1, 1, -135, A), {0, 1}, {0, 9}, at(1, 9, 168.75, A), at(1, 9, 157.5)});
  const Point3 axis{1, 0, 0};
  TraceList out = nullptr;
  ASSERT_EQ(traceOffsetCornerLoops(0.001, 0.5, 0.5, &axis, t.t, &out), ST_OK);
  OwnedList owned;
  owned.list = out;
  Trace *loop = owned.trace();
  EXPECT_TRUE(traceIsClosedXY(loop));
  for (const P &p : pointsOf(loop)) EXPECT_NEAR(distanceTo(Point3{p.x, p.y, 0}, t.t), 0.5, 1e-6) << p;
  double area = 0.0;
  traceGetArea(loop, &area);
  const double pi = std::acos(-1.0);
  // The square of 10 grows by 0.5 on each side to 11, and the corner radius from 1 to 1.5, which
  // gives about 119.07. An arc that was left out or put in the wrong place would change this area.
  EXPECT_NEAR(area, 11 * 11 - (4 - pi) * 1.5 * 1.5, 1e-3);
}

TEST(TraceOffsetSegment, CornerLoopsBlendArcsBetweenDistances) {
  // Clockwise rectangle with quarter-arc corners of radius 1: the arcs lie between a vertical
  // side (d1 = 1) and a horizontal one (d2 = 0.5), so their offsets blend from one to the other.
  const double s = std::sqrt(0.5);
  OwnedTrace t(std::vector<P>{{0, 1}, {0, 5}, {1 - s, 5 + s, 0, A}, {1, 6}, {9, 6}, {9 + s, 5 + s, 0, A},
                              {10, 5}, {10, 1}, {9 + s, 1 - s, 0, A}, {9, 0}, {1, 0}, {1 - s, 1 - s, 0, A}, {0, 1}});
  const Point3 axis{1, 0, 0};
  TraceList out = nullptr;
  ASSERT_EQ(traceOffsetCornerLoops(0.001, 1.0, 0.5, &axis, t.t, &out), ST_OK);
  OwnedList owned;
  owned.list = out;
  std::vector<P> pts = pointsOf(owned.trace());
  EXPECT_TRUE(traceIsClosedXY(owned.trace()));
  for (size_t i = 0; i < pts.size(); ++i) {
    const double d = distanceTo(Point3{pts[i].x, pts[i].y, 0}, t.t);
    EXPECT_GE(d, 0.5 - 1e-9) << pts[i];
    EXPECT_LE(d, 1.0 + 1e-9) << pts[i];
    // No jumps: every step is a side (at least 3 long) or a short chord of a corner.
    if (i > 0) {
      const double step = std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
      EXPECT_TRUE(step > 3.0 || step < 0.2) << pts[i - 1] << " " << pts[i];
    }
  }
  double area = 0.0;
  traceGetArea(owned.trace(), &area);
  // The bounds are close together: 82 less the rounded corners is about 81.14, and the enclosing
  // box, 10 + 2 by 6 + 1, is 84.
  EXPECT_GT(area, 60.0 + 2 * 6 * 1.0 + 2 * 10 * 0.5 - 4 * (1 - std::acos(-1.0) / 4));
  EXPECT_LT(area, 12.0 * 7.0);
}

// The line first moves 1 to its left. The 0.25 is then added along the axis towards the side the
// normal faces: going up gives -1 - 0.25 = -1.25, going down gives 1.25. A line parallel to the
// axis has a normal across it and gets no extra, so it just moves to y = 1.
TEST(TraceOffsetSegment, CornerExtendShiftsByFacing) {
  const Point3 axis{1, 0, 0};
  // Upward vertical line: left normal points to -x.
  OwnedTrace up(std::vector<P>{{0, 0}, {0, 5}});
  TraceList out = nullptr;
  ASSERT_EQ(traceOffsetCornerExtend(0.001, 1.0, 0.25, &axis, up.t, &out), ST_OK);
  OwnedList a;
  a.list = out;
  EXPECT_NEAR(pointsOf(a.trace())[0].x, -1.25, 1e-12);
  OwnedTrace down(std::vector<P>{{0, 5}, {0, 0}});
  ASSERT_EQ(traceOffsetCornerExtend(0.001, 1.0, 0.25, &axis, down.t, &out), ST_OK);
  OwnedList b;
  b.list = out;
  EXPECT_NEAR(pointsOf(b.trace())[0].x, 1.25, 1e-12);
  OwnedTrace flat(std::vector<P>{{0, 0}, {5, 0}});
  ASSERT_EQ(traceOffsetCornerExtend(0.001, 1.0, 0.25, &axis, flat.t, &out), ST_OK);
  OwnedList c;
  c.list = out;
  EXPECT_EQ(pointsOf(c.trace()), (std::vector<P>{{0, 1, 0, 0x20}, {5, 1, 0, 0x20}}));
}

TEST(TraceOffsetSegment, ShiftHalvesMovesEachHalf) {
  Trace *t = traceOf({{0, 0}, {4, 0}});
  const Point3 axis{1, 0, 0}, n{1, 0, 0}, u{0, 1, 0}, w{0, -1, 0};
  // The half further along the axis takes the first shift, up by 1, and the other half the second,
  // down by 1. The line had two points; at least one is added where the halves part. The trace is
  // passed by address, so its owner is created from the pointer that comes back.
  ASSERT_EQ(traceShiftHalves(&axis, &n, nullptr, &u, &w, &t), ST_OK);
  OwnedTrace owned(t);
  std::vector<P> pts = pointsOf(t);
  ASSERT_GE(pts.size(), 3u);
  EXPECT_DOUBLE_EQ(pts.front().y, -1.0);
  EXPECT_DOUBLE_EQ(pts.back().y, 1.0);
}

}  // namespace
