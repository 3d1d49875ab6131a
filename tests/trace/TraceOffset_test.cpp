#include "trace/TraceOffset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "trace/trace_distance.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"
#include "support/trace_build.h"

namespace {

using testsupport::OwnedList;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::tracesOf;

constexpr int A = TRACE_POINT_ARC;
const double kPi = std::acos(-1.0);

std::vector<P> rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}
std::vector<P> reversed(std::vector<P> v) { return {v.rbegin(), v.rend()}; }
// Counter-clockwise L: 10 x 10 with the top-right 6 x 6 cut away.
std::vector<P> lShape() { return {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}, {0, 0}}; }
// Counter-clockwise circle of radius r about the origin.
std::vector<P> circle(double r) { return {{r, 0}, {0, r, 0, A}, {-r, 0, 0, A}, {r, 0}}; }
// Counter-clockwise rectangle 0..10 x 0..6 with corner arcs of radius 1.
std::vector<P> roundedRect() {
  const double s = std::sqrt(0.5);
  return {{1, 0},  {9, 0},  {9 + s, 1 - s, 0, A}, {10, 1}, {10, 5}, {9 + s, 5 + s, 0, A}, {9, 6}, {1, 6},
          {1 - s, 5 + s, 0, A}, {0, 5}, {0, 1}, {1 - s, 1 - s, 0, A}, {1, 0}};
}

double distanceTo(const P &p, const Trace *trace) {
  const Point3 q{p.x, p.y, p.z};
  double d = -1.0;
  EXPECT_EQ(traceGetClosestPointXY(&q, trace, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr), ST_OK);
  return d;
}

int orientationOf(const Trace *t) {
  int o = 0;
  traceGetOrientation(t, &o);
  return o;
}

double areaOf(const Trace *t) {
  double a = 0;
  traceGetArea(t, &a);
  return a;
}

struct ClosedCase {
  const char *name;
  std::vector<P> shape;
  int side;
  double distance;
  double area;   // expected area of the single loop
};

TEST(TraceOffset, ClosedShapesBothSides) {
  const double corner = (4 - kPi) * 4;   // rounded-away corner area at distance 2
  const std::vector<ClosedCase> cases = {
      {"square in", rect(0, 0, 10, 10), 1, 2.0, 36.0},
      {"square out", rect(0, 0, 10, 10), 0, 2.0, 14 * 14 - corner},
      {"cw square in", reversed(rect(0, 0, 10, 10)), 0, 2.0, 36.0},
      {"cw square out", reversed(rect(0, 0, 10, 10)), 1, 2.0, 14 * 14 - corner},
      {"rectangle in", rect(0, 0, 20, 6), 1, 1.0, 18 * 4},
      {"rounded in", roundedRect(), 1, 0.5, 9 * 5 - (4 - kPi) * 0.25},
      {"rounded out", roundedRect(), 0, 0.5, 11 * 7 - (4 - kPi) * 2.25},
      {"L in", lShape(), 1, 1.0, 8 * 2 + 2 * 6 + 1 - kPi / 4},
      {"L out", lShape(), 0, 1.0, 64 + 40 + 5 * kPi / 4 - 1},
      {"circle in", circle(5), 1, 2.0, kPi * 9},
      {"circle out", circle(5), 0, 2.0, kPi * 49},
  };
  const double tol = 0.001;
  for (const ClosedCase &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace input(c.shape);
    OwnedList out;
    ASSERT_EQ(TraceOffsetTrace(c.side, c.distance, tol, nullptr, input.t, &out.list), ST_OK);
    ASSERT_EQ(bslistCount(out.list), 1);
    Trace *loop = out.trace();
    EXPECT_TRUE(traceIsClosedXY(loop));
    EXPECT_EQ(orientationOf(loop), orientationOf(input.t));
    EXPECT_NEAR(areaOf(loop), c.area, 0.05 * c.distance);
    for (const P &p : pointsOf(loop)) EXPECT_NEAR(distanceTo(p, input.t), c.distance, tol) << p;
  }
}

TEST(TraceOffset, InwardOffsetFallsApartIntoTwoLoops) {
  // Dumbbell: two 10 x 10 squares joined by a 2-wide neck; inward by 2 leaves two loops.
  OwnedTrace input(std::vector<P>{{0, 0}, {10, 0}, {10, 4}, {20, 4}, {20, 0}, {30, 0}, {30, 10}, {20, 10},
                                  {20, 6}, {10, 6}, {10, 10}, {0, 10}, {0, 0}});
  OwnedList out;
  ASSERT_EQ(TraceOffsetTrace(1, 2.0, 0.001, nullptr, input.t, &out.list), ST_OK);
  ASSERT_EQ(bslistCount(out.list), 2);
  for (Trace *t : tracesOf(out.list)) {
    // The neck's corners round the inner side of each loop: two arcs of radius 2 about them.
    EXPECT_NEAR(areaOf(t), 36.0 + 2 * (2 - std::sqrt(3.0) / 2 - kPi / 3), 0.01);
    for (const P &p : pointsOf(t)) EXPECT_NEAR(distanceTo(p, input.t), 2.0, 0.001);
  }
}

TEST(TraceOffset, VanishingOffsetIsEmptyAndSucceeds) {
  OwnedTrace square(rect(0, 0, 10, 10));
  OwnedList out;
  EXPECT_EQ(TraceOffsetTrace(1, 6.0, 0.001, nullptr, square.t, &out.list), ST_OK);
  EXPECT_EQ(out.list, nullptr);
  OwnedTrace disc(circle(1));
  EXPECT_EQ(TraceOffsetTrace(1, 1.5, 0.001, nullptr, disc.t, &out.list), ST_OK);
  EXPECT_EQ(out.list, nullptr);
  // A tiny loop below the minimum area goes the clean path and vanishes too.
  OwnedTrace tiny(rect(0, 0, 1e-3, 1e-3));
  EXPECT_EQ(TraceOffsetTrace(1, 1.0, 0.001, nullptr, tiny.t, &out.list), ST_OK);
  EXPECT_EQ(out.list, nullptr);
  EXPECT_EQ(TraceOffsetTrace(1, 1.0, 0.001, nullptr, nullptr, &out.list), ST_OK);
  // Outward it gives a loop at the distance.
  OwnedList grown;
  ASSERT_EQ(TraceOffsetTrace(0, 1.0, 0.001, nullptr, tiny.t, &grown.list), ST_OK);
  ASSERT_EQ(bslistCount(grown.list), 1);
  for (const P &p : pointsOf(grown.trace())) EXPECT_NEAR(distanceTo(p, tiny.t), 1.0, 0.001);
}

TEST(TraceOffset, LimitSimplifiesFirst) {
  // A square with a redundant midpoint on every side; the limit removes them.
  OwnedTrace input(std::vector<P>{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0, 0}});
  const double limit = 0.01;
  OwnedList out;
  ASSERT_EQ(TraceOffsetTrace(0, 1.0, 0.001, &limit, input.t, &out.list), ST_OK);
  ASSERT_EQ(bslistCount(out.list), 1);
  EXPECT_EQ(orientationOf(out.trace()), 1);
  for (const P &p : pointsOf(out.trace())) EXPECT_NEAR(distanceTo(p, input.t), 1.0, 0.001);
}

TEST(TraceOffset, BadTolerancesGive33) {
  OwnedTrace square(rect(0, 0, 10, 10));
  OwnedTrace line(std::vector<P>{{0, 0}, {10, 0}});
  double e1 = 0, e7 = 0;
  bsGetTolerance(1, &e1);
  bsGetTolerance(7, &e7);
  OwnedList out;
  ASSERT_EQ(bsSetTolerance(1, 1e-7), ST_OK);
  EXPECT_EQ(TraceOffsetTrace(1, 1.0, 0.001, nullptr, square.t, &out.list), ST_BAD_TOLERANCE);
  EXPECT_EQ(TraceOffsetTraceOneSide(0, 1.0, 0.001, nullptr, square.t, &out.list), ST_BAD_TOLERANCE);
  EXPECT_EQ(TraceOffsetOpenSide(1, 1.0, 0.001, nullptr, line.t, &out.list), ST_BAD_TOLERANCE);
  ASSERT_EQ(bsSetTolerance(1, e1), ST_OK);
  ASSERT_EQ(bsSetTolerance(7, 1e-7), ST_OK);
  EXPECT_EQ(TraceOffsetOpenSideWithEnds(1, 1.0, 0.001, nullptr, line.t, &out.list), ST_BAD_TOLERANCE);
  EXPECT_EQ(TraceOffsetTraceClean(1, 1.0, 0.001, nullptr, square.t, &out.list), ST_BAD_TOLERANCE);
  // Closed traces away from the small-area path do not read entry 7.
  EXPECT_EQ(TraceOffsetTrace(1, 1.0, 0.001, nullptr, square.t, &out.list), ST_OK);
  ASSERT_EQ(bsSetTolerance(7, e7), ST_OK);
  EXPECT_EQ(out.list != nullptr, true);
}

TEST(TraceOffset, OpenTraces) {
  OwnedTrace line(std::vector<P>{{0, 0}, {10, 0}});
  for (int side : {1, 0}) {
    SCOPED_TRACE(side);
    OwnedList out;
    ASSERT_EQ(TraceOffsetOpenSide(side, 1.0, 0.001, nullptr, line.t, &out.list), ST_OK);
    ASSERT_EQ(bslistCount(out.list), 1);
    std::vector<P> pts = pointsOf(out.trace());
    double length = 0;
    traceGetLength(out.trace(), &length);
    EXPECT_NEAR(length, 10.0, 1e-9);
    for (const P &p : pts) EXPECT_NEAR(p.y, side == 1 ? 1.0 : -1.0, 1e-12);
    // Runs with the input.
    EXPECT_LT(pts.front().x, pts.back().x);

    OwnedList ends;
    ASSERT_EQ(TraceOffsetOpenSideWithEnds(side, 1.0, 0.001, nullptr, line.t, &ends.list), ST_OK);
    ASSERT_EQ(bslistCount(ends.list), 1);
    double withCaps = 0;
    traceGetLength(ends.trace(), &withCaps);
    // Two half-circle caps, each short of its last chord where the return side starts.
    EXPECT_NEAR(withCaps, 10.0 + 2 * kPi, 0.2);
    EXPECT_GT(withCaps, 10.0 + 2 * kPi - 0.2);
    for (const P &p : pointsOf(ends.trace())) EXPECT_NEAR(distanceTo(p, line.t), 1.0, 0.001);
  }
  // A polyline through TraceOffsetTrace goes the open path; every point at the distance.
  OwnedTrace poly(std::vector<P>{{0, 0}, {10, 0}, {10, 10}, {20, 10}});
  OwnedList out;
  ASSERT_EQ(TraceOffsetTrace(0, 1.0, 0.001, nullptr, poly.t, &out.list), ST_OK);
  ASSERT_EQ(bslistCount(out.list), 1);
  for (const P &p : pointsOf(out.trace())) EXPECT_NEAR(distanceTo(p, poly.t), 1.0, 0.001) << p;
  // Wrong kinds.
  OwnedTrace square(rect(0, 0, 10, 10));
  OwnedList none;
  EXPECT_EQ(TraceOffsetOpenSide(1, 1.0, 0.001, nullptr, square.t, &none.list), ST_BAD_ARGS);
  EXPECT_EQ(TraceOffsetTraceClean(1, 1.0, 0.001, nullptr, line.t, &none.list), ST_BAD_ARGS);
  Trace *loop = nullptr;
  EXPECT_EQ(TraceOffsetClosedOutward(1.0, 0.001, nullptr, line.t, &loop), ST_BAD_ARGS);
}

TEST(TraceOffset, ClosedOutwardAndList) {
  OwnedTrace square(rect(0, 0, 10, 10));
  Trace *loop = nullptr;
  ASSERT_EQ(TraceOffsetClosedOutward(1.0, 0.001, nullptr, square.t, &loop), ST_OK);
  OwnedTrace owned(loop);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(orientationOf(loop), 1);
  EXPECT_EQ(orientationOf(square.t), 1);
  EXPECT_NEAR(areaOf(loop), 144 - (4 - kPi), 0.01);

  OwnedList list(std::vector<std::vector<P>>{rect(0, 0, 10, 10), rect(20, 0, 30, 10)});
  OwnedList out;
  ASSERT_EQ(TraceOffsetList(1, 1.0, 0.001, nullptr, list.list, &out.list), ST_OK);
  EXPECT_EQ(bslistCount(out.list), 2);
}

TEST(TraceOffset, DistanceAndClearance) {
  OwnedTrace square(rect(0, 0, 10, 10));
  OwnedTrace inner(rect(2, 2, 8, 8));
  OwnedTrace off(rect(3, 2, 8, 8));
  int flag = -1;
  EXPECT_EQ(TraceOffsetIsAtDistance(2.0, 0.001, square.t, inner.t, &flag), ST_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(TraceOffsetIsAtDistance(3.0, 0.001, square.t, inner.t, &flag), ST_OK);
  EXPECT_EQ(flag, 0);
  double d = 0;
  Point3 a{}, b{};
  EXPECT_EQ(TraceOffsetMinDistance(square.t, off.t, &d, &a, &b), ST_OK);
  EXPECT_DOUBLE_EQ(d, 2.0);
  // Ties go to the earliest point of B and segment of A.
  EXPECT_DOUBLE_EQ(b.x, 3.0);
  EXPECT_DOUBLE_EQ(b.y, 2.0);
  EXPECT_DOUBLE_EQ(a.x, 3.0);
  EXPECT_DOUBLE_EQ(a.y, 0.0);

  OwnedList loops(std::vector<std::vector<P>>{rect(2, 2, 8, 8), rect(3, 3, 7, 7)});
  EXPECT_EQ(TraceOffsetKeepAtDistance(2.0, 0.001, square.t, &loops.list), ST_OK);
  EXPECT_EQ(bslistCount(loops.list), 1);

  OwnedTrace polyline(std::vector<P>{{0, 0}, {10, 0}});
  OwnedTrace pass(std::vector<P>{{0, 2}, {5, 1.5, 0, TRACE_POINT_PIECE_START}, {10, 2}});
  EXPECT_EQ(TraceOffsetClearsPolyline(2.0, 0.001, polyline.t, pass.t, &flag), ST_OK);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(TraceOffsetClearsPolylineMid(2.0, 0.001, polyline.t, pass.t, &flag), ST_OK);
  EXPECT_EQ(flag, 1);
  OwnedTrace one(std::vector<P>{{0, 5}});
  EXPECT_EQ(TraceOffsetClearsPolylineMid(2.0, 0.001, polyline.t, one.t, &flag), ST_OK);
  EXPECT_EQ(flag, 0);
  OwnedTrace marked(std::vector<P>{{0, 0, 0, 0x40}, {1, 0, 0, 0x40}, {2, 0, 0, 0x40}});
  EXPECT_EQ(TraceOffsetClearsPolylineMid(2.0, 0.001, polyline.t, marked.t, &flag), ST_OK);
  EXPECT_EQ(flag, 1);
  OwnedTrace two(std::vector<P>{{0, 0.5}, {10, 4}});
  EXPECT_EQ(TraceOffsetClearsPolylineMid(2.0, 0.001, polyline.t, two.t, &flag), ST_OK);
  EXPECT_EQ(flag, 1);   // measured at the midpoint (5, 2.25) only
}

TEST(TraceOffset, TrimSelfLoops) {
  OwnedTrace plain(rect(0, 0, 10, 10));
  Trace *copy = nullptr;
  ASSERT_EQ(TraceOffsetTrimSelfLoops(plain.t, &copy), ST_OK);
  OwnedTrace ownedCopy(copy);
  EXPECT_EQ(pointsOf(copy), pointsOf(plain.t));
  // A square with a small loop at one corner.
  OwnedTrace looped(std::vector<P>{{0, 0}, {10, 0}, {10, 11}, {11, 11}, {11, 10}, {0, 10}, {0, 0}});
  Trace *trimmed = nullptr;
  ASSERT_EQ(TraceOffsetTrimSelfLoops(looped.t, &trimmed), ST_OK);
  OwnedTrace ownedTrimmed(trimmed);
  EXPECT_TRUE(traceIsClosedXY(trimmed));
  EXPECT_NEAR(areaOf(trimmed), 100.0, 1e-9);
  EXPECT_EQ(TraceOffsetTrimSelfLoops(nullptr, &trimmed), ST_BAD_ARGS);
}

TEST(TraceOffset, OrientTrees) {
  OwnedList list(std::vector<std::vector<P>>{rect(0, 0, 10, 10), rect(2, 2, 8, 8), rect(3, 3, 4, 4)});
  BsList nest = nullptr;
  ASSERT_EQ(tracenestCreateNodes(&list.list, &nest), ST_OK);
  ASSERT_EQ(tracenestBuild(&nest), ST_OK);
  TraceOffsetOrientTreeByDepth(2, 0, nest);
  std::vector<Trace *> ts = tracesOf(list.list);
  EXPECT_EQ(orientationOf(ts[0]), 1);
  EXPECT_EQ(orientationOf(ts[1]), -1);
  EXPECT_EQ(orientationOf(ts[2]), 1);
  TraceOffsetOrientTreeByDepth(0, 0, nest);
  for (Trace *t : ts) EXPECT_EQ(orientationOf(t), -1);
  TraceOffsetOrientTree(1, 0, nest);
  for (Trace *t : ts) EXPECT_EQ(orientationOf(t), 1);
  traceFreeNestTree(&nest);
}

}  // namespace
