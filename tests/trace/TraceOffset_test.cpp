#include "trace/TraceOffset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/bs.h"
#include "core/cv.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace_distance.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"
#include "trace/voronoi/VRONIInterface.h"
#include "support/alloc_limit.h"
#include "support/trace_build.h"

namespace {

using testsupport::areaOf;
using testsupport::distanceTo;
using testsupport::orientationOf;
using testsupport::OwnedList;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::rectOf;
using testsupport::reversedOf;
using testsupport::tracesOf;

constexpr int A = TRACE_POINT_ARC;
const double kPi = std::acos(-1.0);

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
      {"square in", rectOf(0, 0, 10, 10), 1, 2.0, 36.0},
      {"square out", rectOf(0, 0, 10, 10), 0, 2.0, 14 * 14 - corner},
      {"cw square in", reversedOf(rectOf(0, 0, 10, 10)), 0, 2.0, 36.0},
      {"cw square out", reversedOf(rectOf(0, 0, 10, 10)), 1, 2.0, 14 * 14 - corner},
      {"rectangle in", rectOf(0, 0, 20, 6), 1, 1.0, 18 * 4},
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
  OwnedTrace square(rectOf(0, 0, 10, 10));
  OwnedList out;
  EXPECT_EQ(TraceOffsetTrace(1, 6.0, 0.001, nullptr, square.t, &out.list), ST_OK);
  EXPECT_EQ(out.list, nullptr);
  OwnedTrace disc(circle(1));
  EXPECT_EQ(TraceOffsetTrace(1, 1.5, 0.001, nullptr, disc.t, &out.list), ST_OK);
  EXPECT_EQ(out.list, nullptr);
  // A tiny loop below the minimum area goes the clean path and vanishes too.
  OwnedTrace tiny(rectOf(0, 0, 1e-3, 1e-3));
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
  OwnedTrace square(rectOf(0, 0, 10, 10));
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

// The one-side offset takes closed inputs only, with or without arcs.
TEST(TraceOffset, OneSideNeedsAClosedInput) {
  struct Case {
    const char *name;
    std::vector<P> shape;
    int status;
  };
  const Case cases[] = {
      {"open polyline", {{0, 0}, {10, 0}, {10, 6}, {0, 6}}, ST_BAD_ARGS},
      {"open with an arc", {{0, 0}, {10, 0}, {12, 3, 0, A}, {10, 6}, {0, 6}}, ST_BAD_ARGS},
      {"closed polyline", rectOf(0, 0, 10, 6), ST_OK},
      {"closed with arcs", roundedRect(), ST_OK},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace input(c.shape);
    OwnedList out;
    EXPECT_EQ(TraceOffsetTraceOneSide(0, 1.0, 0.001, nullptr, input.t, &out.list), c.status);
    EXPECT_EQ(out.list != nullptr, c.status == ST_OK);
  }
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
  OwnedTrace square(rectOf(0, 0, 10, 10));
  OwnedList none;
  EXPECT_EQ(TraceOffsetOpenSide(1, 1.0, 0.001, nullptr, square.t, &none.list), ST_BAD_ARGS);
  EXPECT_EQ(TraceOffsetTraceClean(1, 1.0, 0.001, nullptr, line.t, &none.list), ST_BAD_ARGS);
  Trace *loop = nullptr;
  EXPECT_EQ(TraceOffsetClosedOutward(1.0, 0.001, nullptr, line.t, &loop), ST_BAD_ARGS);
}

TEST(TraceOffset, ClosedOutwardAndList) {
  OwnedTrace square(rectOf(0, 0, 10, 10));
  Trace *loop = nullptr;
  ASSERT_EQ(TraceOffsetClosedOutward(1.0, 0.001, nullptr, square.t, &loop), ST_OK);
  OwnedTrace owned(loop);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(orientationOf(loop), 1);
  EXPECT_EQ(orientationOf(square.t), 1);
  EXPECT_NEAR(areaOf(loop), 144 - (4 - kPi), 0.01);

  OwnedList list(std::vector<std::vector<P>>{rectOf(0, 0, 10, 10), rectOf(20, 0, 30, 10)});
  OwnedList out;
  ASSERT_EQ(TraceOffsetList(1, 1.0, 0.001, nullptr, list.list, &out.list), ST_OK);
  EXPECT_EQ(bslistCount(out.list), 2);
}

TEST(TraceOffset, DistanceAndClearance) {
  OwnedTrace square(rectOf(0, 0, 10, 10));
  OwnedTrace inner(rectOf(2, 2, 8, 8));
  OwnedTrace off(rectOf(3, 2, 8, 8));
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

  OwnedList loops(std::vector<std::vector<P>>{rectOf(2, 2, 8, 8), rectOf(3, 3, 7, 7)});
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

// The at-distance filter against the plain measure (TraceOffsetIsAtDistance) on loops inside a
// circle of 4000 chords, all points at the distance but one moved nearer by just over or just
// under the tolerance: dense loops (a point walks far less than the tolerance between measures),
// sparse ones, and a distance that puts more chords in reach than the filter gathers at once.
TEST(TraceOffset, KeepAtDistanceAgreesWithThePlainMeasure) {
  struct Case {
    const char *name;
    double distance;
    int points;     // of the loop
    int nearer;     // the point moved nearer, -1 for none
    double beyond;  // how far past the tolerance it is moved
    int kept;
  };
  const double tol = 0.001;
  const std::vector<Case> cases = {
      {"dense, all at the distance", 0.3, 20000, -1, 0, 1},
      {"dense, first point too near", 0.3, 20000, 0, 1e-5, 0},
      {"dense, a middle point too near", 0.3, 20000, 12345, 1e-5, 0},
      {"dense, last point too near", 0.3, 20000, 19999, 1e-5, 0},
      {"dense, a point near but within the tolerance", 0.3, 20000, 12345, -1e-5, 1},
      {"sparse, a point too near", 0.3, 9, 4, 1e-5, 0},
      {"sparse, a point within the tolerance", 0.3, 9, 4, -1e-5, 1},
      {"crowded, all at the distance", 5.0, 3000, -1, 0, 1},
      {"crowded, a point too near", 5.0, 3000, 1500, 1e-5, 0},
      {"crowded, a point within the tolerance", 5.0, 3000, 1500, -1e-5, 1},
  };
  const int chords = 4000;
  std::vector<P> input;
  for (int i = 0; i <= chords; ++i) {
    const double a = 2.0 * kPi * (i % chords) / chords;
    input.push_back({10.0 * std::cos(a), 10.0 * std::sin(a)});
  }
  OwnedTrace circleOfChords(input);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<P> loop;
    for (int i = 0; i < c.points; ++i) {
      double a = 2.0 * kPi * (i + 0.37) / c.points, r = 10.0 - c.distance;
      if (i == c.nearer) {
        // At a vertex of the input, whose chords are nearer than it by far less than `beyond`.
        a = 2.0 * kPi * std::round(a / (2.0 * kPi) * chords) / chords;
        r += tol + c.beyond;
      }
      loop.push_back({r * std::cos(a), r * std::sin(a)});
    }
    loop.push_back(loop.front());
    OwnedTrace one(loop);
    int flag = -1;
    ASSERT_EQ(TraceOffsetIsAtDistance(c.distance, tol, circleOfChords.t, one.t, &flag), ST_OK);
    EXPECT_EQ(flag, c.kept);
    OwnedList loops(std::vector<std::vector<P>>{loop});
    ASSERT_EQ(TraceOffsetKeepAtDistance(c.distance, tol, circleOfChords.t, &loops.list), ST_OK);
    EXPECT_EQ(bslistCount(loops.list), c.kept);
  }
}

// The at-distance filters against a plain scan of every point and chord: the raw loops of
// offsets at the distance and just inside and beyond the tolerance about a wavy outline and a
// comb, whose neighbouring teeth come nearer to a loop than the chords beside it.
TEST(TraceOffset, AtDistanceFiltersAgreeWithAScanOfEveryChord) {
  std::vector<P> wavy, comb;
  for (int i = 0; i <= 400; ++i) {
    const double a = 2.0 * kPi * (i % 400) / 400, r = 10.0 + 0.4 * std::sin(50.0 * a);
    wavy.push_back({r * std::cos(a), r * std::sin(a)});
  }
  // Twenty teeth of width 0.8 on a base of height 1, between slots of width 0.2.
  comb = {{0, 0}, {20, 0}, {20, 5}};
  for (int k = 19; k >= 0; --k)
    for (const P &p : std::vector<P>{{k + 0.6, 5}, {k + 0.6, 1}, {k + 0.4, 1}, {k + 0.4, 5}, {k + 0.0, 5}})
      comb.push_back(p);
  comb.push_back({0, 0});
  const double tol = 0.001;
  auto scan = [](const Trace *input, const Trace *loop) {
    double best = DBL_MAX;
    for (const P &q : pointsOf(loop)) {
      const std::vector<P> chord = pointsOf(input);
      for (size_t i = 0; i + 1 < chord.size(); ++i) {
        const Point3 p{q.x, q.y, q.z}, a{chord[i].x, chord[i].y, 0}, b{chord[i + 1].x, chord[i + 1].y, 0};
        Point3 c{};
        double t = 0.0, d = 0.0;
        cvClosestPointOnSegment2D(&p, &a, &b, &c, &t, &d);
        best = std::min(best, d);
      }
    }
    return best;
  };
  for (const auto &[name, shape, distance] :
       {std::tuple{"wavy", wavy, 0.3}, std::tuple{"comb", comb, 0.2}, std::tuple{"comb, wide", comb, 0.45}}) {
    OwnedTrace input(shape);
    int kept = 0, dropped = 0;
    for (double at : {distance - 1.001 * tol, distance - 0.999 * tol, distance, distance + 0.999 * tol,
                      distance + 1.001 * tol}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(at));
      OwnedList loops;
      ASSERT_EQ(TraceOffsetTraceOneSide(0, at, tol, nullptr, input.t, &loops.list), ST_OK);
      ASSERT_NE(loops.list, nullptr);
      std::vector<Trace *> expected;
      for (Trace *loop : tracesOf(loops.list)) {
        const double m = scan(input.t, loop);
        double d = -1.0;
        Point3 a{}, b{};
        ASSERT_EQ(TraceOffsetMinDistance(input.t, loop, &d, &a, &b), ST_OK);
        EXPECT_EQ(d, m);
        int flag = -1;
        ASSERT_EQ(TraceOffsetIsAtDistance(distance, tol, input.t, loop, &flag), ST_OK);
        EXPECT_EQ(flag, std::fabs(m - distance) <= tol ? 1 : 0);
        if (flag == 1) expected.push_back(loop);
        ++(flag == 1 ? kept : dropped);
      }
      ASSERT_EQ(TraceOffsetKeepAtDistance(distance, tol, input.t, &loops.list), ST_OK);
      EXPECT_EQ(tracesOf(loops.list), expected);
    }
    EXPECT_GT(kept, 0) << name;
    EXPECT_GT(dropped, 0) << name;
  }
}

// Loops of an outward offset of a clockwise square at 1: inside the clockwise container, a
// counter-clockwise loop 4 from the input is an artefact and goes; one at the distance is a hole
// and stays.
// A loop round a square at the distance, with one point moved: in the corner, where the
// square's nearest point is its vertex, or beside a side. Only a point nearer than the distance
// less the tolerance drops the loop.
TEST(TraceOffset, AtDistanceAroundCornersAndSides) {
  const double d = 0.5, tol = 0.001;
  OwnedTrace input(rectOf(0, 0, 10, 10));
  auto loopAround = [&](int moved, double r, double at) {
    const P corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<P> loop;
    int k = 0;
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i <= 8; ++i, ++k) {
        const double a = (c - 2 + i / 8.0) * kPi / 2;
        const double rr = k == moved ? r : at;
        loop.push_back({corners[c].x + rr * std::cos(a), corners[c].y + rr * std::sin(a)});
      }
    loop.push_back(loop.front());
    return loop;
  };
  struct Case {
    const char *name;
    int moved;   // the point of loopAround moved to radius r about its corner, the rest at d
    double r;
    int kept;
  };
  const Case cases[] = {
      {"all at the distance", 0, d, 1},
      {"corner point just inside the tolerance", 22, d - 0.5 * tol, 1},
      {"corner point nearer", 22, d - 2 * tol, 0},
      {"corner point farther", 22, d + 2 * tol, 1},
      {"point at the end of a side nearer", 18, d - 2 * tol, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedList loops({loopAround(c.moved, c.r, d)});
    int flag = -1;
    ASSERT_EQ(TraceOffsetIsAtDistance(d, tol, input.t, loops.trace(), &flag), ST_OK);
    EXPECT_EQ(flag, c.kept);
    ASSERT_EQ(TraceOffsetKeepAtDistance(d, tol, input.t, &loops.list), ST_OK);
    EXPECT_EQ(loops.list != nullptr, c.kept == 1);
  }
  OwnedList far({loopAround(-1, 0.0, d + 2 * tol)});
  ASSERT_EQ(TraceOffsetKeepAtDistance(d, tol, input.t, &far.list), ST_OK);
  EXPECT_EQ(far.list, nullptr);
}

// The offset works on the input itself where it needs no copy: the input stays as it was.
TEST(TraceOffset, LeavesTheInputAsItWas) {
  for (const auto &shape : {rectOf(0, 0, 10, 10), lShape(), roundedRect()})
    for (int side = 0; side < 2; ++side)
      for (bool limited : {false, true}) {
        OwnedTrace input(shape);
        const std::vector<P> before = pointsOf(input.t);
        const double limit = 0.02;
        OwnedList out;
        ASSERT_EQ(TraceOffsetTrace(side, 1.0, 0.001, limited ? &limit : nullptr, input.t, &out.list), ST_OK);
        EXPECT_NE(out.list, nullptr);
        EXPECT_EQ(pointsOf(input.t), before);
      }
}

TEST(TraceOffset, FilterKeepsHolesAtTheDistanceInsideTheContainer) {
  OwnedTrace input(reversedOf(rectOf(0, 0, 10, 10)));
  OwnedList loops({reversedOf(rectOf(-1, -1, 11, 11)), rectOf(4, 4, 5, 5), rectOf(1, 1, 1.5, 1.5)});
  const std::vector<Trace *> before = tracesOf(loops.list);
  ASSERT_EQ(TraceOffsetFilterLoops(1, 0.01, input.t, &loops.list), ST_OK);
  EXPECT_EQ(tracesOf(loops.list), (std::vector<Trace *>{before[0], before[2]}));
}

TEST(TraceOffset, TrimSelfLoops) {
  OwnedTrace plain(rectOf(0, 0, 10, 10));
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
  OwnedList list(std::vector<std::vector<P>>{rectOf(0, 0, 10, 10), rectOf(2, 2, 8, 8), rectOf(3, 3, 4, 4)});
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

// Sets entry 1 of the tolerance table for the scope of a test.
class CoincidenceTolerance {
 public:
  explicit CoincidenceTolerance(double value) {
    bsGetTolerance(1, &saved_);
    EXPECT_EQ(bsSetTolerance(1, value), ST_OK);
  }
  ~CoincidenceTolerance() { bsSetTolerance(1, saved_); }

 private:
  double saved_ = 0.0;
};

TEST(TraceOffset, VoronoiFallBackWhenEveryAttemptFails) {
  // With entry 1 at 0.5 the minimum loop area is 5: the 2 x 2 inward offset of the square at 4 is
  // dropped by every attempt (the retries' simplified copies keep the whole square), so the
  // loop comes from the Voronoi offset, in the input's direction on either side.
  CoincidenceTolerance coincidence(0.5);
  struct Case {
    const char *name;
    std::vector<P> shape;
    int side;
  };
  for (const Case &c :
       {Case{"ccw, left", rectOf(0, 0, 10, 10), 1}, Case{"cw, right", reversedOf(rectOf(0, 0, 10, 10)), 0}}) {
    SCOPED_TRACE(c.name);
    OwnedTrace input(c.shape);
    OwnedList out;
    ASSERT_EQ(TraceOffsetTrace(c.side, 4.0, 0.001, nullptr, input.t, &out.list), ST_OK);
    ASSERT_EQ(bslistCount(out.list), 1);
    Trace *loop = out.trace();
    EXPECT_TRUE(traceIsClosedXY(loop));
    EXPECT_EQ(orientationOf(loop), orientationOf(input.t));
    EXPECT_NEAR(areaOf(loop), 4.0, 1e-6);
    for (const P &p : pointsOf(loop)) EXPECT_NEAR(distanceTo(p, input.t), 4.0, 0.001) << p;
    // The normal attempts alone leave nothing.
    OwnedTrace work(c.side == 0 ? reversedOf(c.shape) : c.shape);
    OwnedList raw;
    ASSERT_EQ(TraceOffsetTraceOneSide(0, 4.0, 0.001, nullptr, work.t, &raw.list), ST_OK);
    ASSERT_EQ(traceListRemoveSmallAreas(5.0, nullptr, &raw.list), ST_OK);
    EXPECT_EQ(raw.list, nullptr);
  }
  // When the fall-back finds nothing either, the offset vanishes without failing.
  OwnedTrace square(rectOf(0, 0, 10, 10));
  OwnedList none;
  EXPECT_EQ(TraceOffsetTrace(1, 6.0, 0.001, nullptr, square.t, &none.list), ST_OK);
  EXPECT_EQ(none.list, nullptr);
}

TEST(TraceOffset, NoFallBackOnceTheRetryCopyIsBelowTheMinimumArea) {
  // At tol 5 the minimum area is 25: the 4 x 4 inward loop at 3 is dropped, and the first retry
  // simplifies the square at 15, which leaves less than 25. The Voronoi offset would give the
  // loop, but it is not tried.
  OwnedTrace square(rectOf(0, 0, 10, 10));
  OwnedList out;
  ASSERT_EQ(TraceOffsetTrace(1, 3.0, 5.0, nullptr, square.t, &out.list), ST_OK);
  EXPECT_EQ(out.list, nullptr);
  OwnedList direct;
  ASSERT_EQ(VRONIInterfaceOffsetRegion(1, 3.0, 5.0, 5.0, square.t, &direct.list), ST_OK);
  EXPECT_EQ(bslistCount(direct.list), 1);
}

// The there-and-back loop of an open chain: the chain, then its reverse joined on.
Trace *thereAndBack(const std::vector<P> &chain) {
  Trace *loop = testsupport::traceOf(chain);
  Trace *back = testsupport::traceOf(chain);
  ringReverse(back);
  EXPECT_EQ(traceJoin(&back, &loop), ST_OK);
  if (back) ringFree(&back);
  return loop;
}

TEST(TraceOffset, ThereAndBackLoopWithAnArc) {
  const double s = std::sqrt(0.5);
  struct Case {
    const char *name;
    std::vector<P> chain;
  };
  const std::vector<Case> cases = {
      // A quarter arc of radius 12 about (40, 8) turns the chain down.
      {"wall chain", {{0, 20}, {40, 20}, {40 + 12 * s, 8 + 12 * s, 0, A}, {52, 8}, {52, 0}}},
      {"line arc line", {{0, 0}, {20, 0}, {20 + 10 * s, 10 - 10 * s, 0, A}, {30, 10}, {30, 20}}},
      {"tighter arc", {{0, 0}, {10, 0}, {10 + 5 * s, 5 - 5 * s, 0, A}, {15, 5}, {15, 15}}},
      {"arc at the end", {{0, 0}, {10, 0}, {10 + 5 * s, 5 - 5 * s, 0, A}, {15, 5}}},
  };
  const double tol = 0.001;
  for (const Case &c : cases) {
    OwnedTrace chain(c.chain);
    OwnedTrace loop(thereAndBack(c.chain));
    ASSERT_TRUE(traceIsClosedXY(loop.t));
    for (double distance : {2.0, 4.0}) {
      for (bool limited : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << distance << (limited ? " with a limit" : ""));
        OwnedList out;
        ASSERT_EQ(TraceOffsetTrace(1, distance, tol, limited ? &tol : nullptr, loop.t, &out.list), ST_OK);
        // One band around the whole chain (no radius is below the distance): two strips and the
        // half discs at the ends.
        ASSERT_EQ(bslistCount(out.list), 1);
        Trace *band = out.trace();
        EXPECT_TRUE(traceIsClosedXY(band));
        for (const P &p : pointsOf(band)) EXPECT_NEAR(distanceTo(p, chain.t), distance, tol) << p;
        double length = 0;
        traceGetLength(chain.t, &length);
        EXPECT_NEAR(areaOf(band), 2 * distance * length + kPi * distance * distance, 0.05);
      }
    }
  }
}

TEST(TraceOffset, ThereAndBackLoopEndingInAnArcTighterThanTheDistance) {
  // A line ending in an arc of radius below the distance: on the return run the arc lies on the
  // offset side and its own offset collapses; the half disc at the turn must still be drawn about
  // the arc's end, not about the line's end.
  struct Case {
    double length, radius, sweep;   // sweep in radians, negative turns right
  };
  const std::vector<Case> cases = {
      {29.992, 2.844, -2.651}, {29.992, 2.844, 2.651}, {20, 1, -kPi / 2}, {20, 1, kPi / 2},
      {20, 3, -4.0},           {20, 3, 4.0},           {20, 0.5, -1.0},   {20, 3.99, 2.0},
      {20, 4, -2.0},           {20, 4, 2.0},
  };
  const double distance = 4.0, tol = 0.001;
  for (const Case &c : cases) {
    const double side = c.sweep < 0 ? -1.0 : 1.0;
    const double cx = c.length, cy = side * c.radius, a0 = -side * kPi / 2;
    auto on = [&](double a) { return P{cx + c.radius * std::cos(a), cy + c.radius * std::sin(a)}; };
    P mid = on(a0 + c.sweep / 2);
    mid.flags = A;
    const std::vector<P> chain = {{0, 0}, {c.length, 0}, mid, on(a0 + c.sweep)};
    OwnedTrace open(chain);
    OwnedTrace loop(thereAndBack(chain));
    SCOPED_TRACE(testing::Message() << "radius " << c.radius << " sweep " << c.sweep);
    OwnedList out;
    ASSERT_EQ(TraceOffsetTrace(1, distance, tol, nullptr, loop.t, &out.list), ST_OK);
    ASSERT_EQ(bslistCount(out.list), 1);
    Trace *band = out.trace();
    EXPECT_TRUE(traceIsClosedXY(band));
    for (const P &p : pointsOf(band)) EXPECT_NEAR(distanceTo(p, open.t), distance, tol) << p;
    // The open chain itself, on either side.
    for (int s : {0, 1}) {
      OwnedList pieces;
      ASSERT_EQ(TraceOffsetTrace(s, distance, tol, nullptr, open.t, &pieces.list), ST_OK);
      EXPECT_GE(bslistCount(pieces.list), 1) << "side " << s;
      for (Trace *t : tracesOf(pieces.list))
        for (const P &p : pointsOf(t)) EXPECT_NEAR(distanceTo(p, open.t), distance, tol) << "side " << s << p;
    }
  }
}

#ifdef SPINDARA_ALLOC_LIMIT
// Wavy outline of n segments, counter-clockwise, closed or without its last segment; built
// without the test helpers so that it can run in the child process of the allocation limit.
Trace *wavyOutline(int n, bool closed = true) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != ST_OK) return nullptr;
  for (int i = 0; i <= (closed ? n : n - 1); ++i) {
    const double a = 2.0 * kPi * (i == n ? 0 : i) / n, r = 10.0 + 0.5 * std::sin(7.0 * a);
    TracePoint p{};
    p.x = r * std::cos(a);
    p.y = r * std::sin(a);
    if (ringAppend(trace, &p) != ST_OK) {
      ringFree(&trace);
      return nullptr;
    }
  }
  return trace;
}

TEST(TraceOffsetMemory, FailuresReportSevenAndFreeEverything) {
  // Blocks over 1 MiB fail: the intersection array of a 20,000-point outline (half the points),
  // the vertex tables of the chain graph of the 12,000-point outline's inward pieces, the
  // segment tree of a 12,000-segment trace. The leak check of the child covers the working
  // copies and pieces.
  expectUnderAllocationLimit([]() -> int {
    Trace *large = wavyOutline(20000);
    Trace *medium = wavyOutline(12000);
    Trace *open = wavyOutline(12000, false);
    if (!large || !medium || !open) return 1;
    int code = 0;
    TraceList out = nullptr;
    if (TraceOffsetTrace(1, 0.3, 0.001, nullptr, large, &out) != ST_NO_MEMORY || out) code = 2;
    if (!code && (TraceOffsetTraceOneSide(0, 0.3, 0.001, nullptr, large, &out) != ST_NO_MEMORY || out)) code = 3;
    if (!code && (TraceOffsetTrace(1, 0.3, 0.001, nullptr, medium, &out) != ST_NO_MEMORY || out)) code = 4;
    if (!code && (TraceOffsetTrace(0, 0.3, 0.001, nullptr, large, &out) != ST_NO_MEMORY || out)) code = 5;
    // The band of an open 12,000-point trace runs there and back: 24,000 points.
    if (!code && (TraceOffsetOpenSide(1, 0.3, 0.001, nullptr, open, &out) != ST_NO_MEMORY || out)) code = 7;
    // Distances from a small loop to the large trace; the filter keeps the loop it could not
    // judge.
    Trace *small = nullptr;
    if (!code && ringCreate(int(sizeof(TracePoint)), &small) != ST_OK) code = 8;
    for (int i = 0; !code && i < 5; ++i) {
      TracePoint p{};
      p.x = (i == 1 || i == 2) ? 1.0 : 0.0;
      p.y = (i == 2 || i == 3) ? 1.0 : 0.0;
      if (ringAppend(small, &p) != ST_OK) code = 9;
    }
    double d = 0.0;
    if (!code && TraceOffsetMinDistance(large, small, &d, nullptr, nullptr) != ST_NO_MEMORY) code = 10;
    int flag = -1;
    if (!code && (TraceOffsetIsAtDistance(9.0, 0.001, large, small, &flag) != ST_NO_MEMORY || flag != 0)) code = 11;
    TraceListNode *node = nullptr;
    if (!code && traceListCreateNode(small, &node) != ST_OK) code = 12;
    if (node) {
      small = nullptr;
      bslistAppend(node, &out);
      if (!code && (TraceOffsetKeepAtDistance(9.0, 0.001, large, &out) != ST_NO_MEMORY || bslistCount(out) != 1))
        code = 13;
    }
    traceFreeList(&out);
    if (small) ringFree(&small);
    ringFree(&large);
    ringFree(&medium);
    ringFree(&open);
    return code;
  });
}
#endif

}  // namespace

namespace {

// An eight-pointed star whose inner corners lie 45 inside the chords of its outer ones: no
// inward offset at 50 exists, but a copy simplified at a step of 45 or more is the regular
// octagon, which has one. A step just over 45 is reached only by the retry of that multiple.
TEST(TraceOffset, RetriesSimplifyAtNineTwentySevenAndEightyOneSteps) {
  const double outer = 100, apothem = outer * std::cos(kPi / 8), depth = 45, distance = 50;
  std::vector<P> star;
  for (int k = 0; k < 16; ++k) {
    const double a = k * kPi / 8, r = k % 2 ? apothem - depth : outer;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  star.push_back(star.front());
  const double inset = apothem - distance;
  const double octagonOffsetArea = 8 * inset * inset * std::tan(kPi / 8);
  struct Case {
    const char *name;
    double step;   // the offset tolerance, the retries' unit step
    double area;   // 0: no loop at all
  } cases[] = {
      {"ninefold", 45.9 / 9, octagonOffsetArea},
      {"twenty-sevenfold", 45.9 / 27, octagonOffsetArea},
      {"eighty-onefold", 45.9 / 81, octagonOffsetArea},
      {"beyond the last retry", 44.5 / 81, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace input(star);
    OwnedList out;
    ASSERT_EQ(TraceOffsetTrace(1, distance, c.step, nullptr, input.t, &out.list), ST_OK);
    if (c.area == 0.0) {
      EXPECT_EQ(out.list, nullptr);
      continue;
    }
    ASSERT_EQ(bslistCount(out.list), 1);
    EXPECT_NEAR(areaOf(out.trace()), c.area, 1e-6 * c.area);
    for (const P &p : pointsOf(out.trace())) {   // on the boundary of the octagon's inset
      double reach = -1e300;
      for (int k = 0; k < 8; ++k)
        reach = std::max(reach, p.x * std::cos(kPi / 8 + k * kPi / 4) + p.y * std::sin(kPi / 8 + k * kPi / 4));
      EXPECT_NEAR(reach, inset, 1e-9) << p;
    }
  }
}

}  // namespace

namespace {

// The at-distance tests keep their working arrays from one call to the next in each thread:
// a test after one of a larger input, and one in a thread of its own, judges as a first one.
TEST(TraceOffset, AtDistanceTestsAfterOtherInputsAndInOtherThreads) {
  std::vector<P> chords, ring;
  for (int i = 0; i <= 400; ++i) {
    const double a = 2.0 * kPi * (i % 400) / 400;
    chords.push_back({10.0 * std::cos(a), 10.0 * std::sin(a)});
  }
  for (int i = 0; i <= 150; ++i) {
    const double a = 2.0 * kPi * (i % 150) / 150 + 0.01;
    ring.push_back({9.7 * std::cos(a), 9.7 * std::sin(a)});
  }
  const double tol = 0.001;
  // The square's loops: at the distance, and with the bottom side nearer than the tolerance.
  const std::vector<std::vector<P>> squareLoops = {rectOf(0.5, 0.5, 9.5, 9.5), rectOf(0.5, 0.498, 9.5, 9.5)};
  auto judge = [&]() -> std::vector<int> {
    std::vector<int> kept;
    OwnedTrace circle(chords), square(rectOf(0, 0, 10, 10));
    for (int round = 0; round < 2; ++round) {
      OwnedList nearCircle({ring, ring});
      if (TraceOffsetKeepAtDistance(0.3, tol, circle.t, &nearCircle.list) != ST_OK) return {};
      kept.push_back(bslistCount(nearCircle.list));
      OwnedList nearSquare(squareLoops);
      const std::vector<Trace *> before = tracesOf(nearSquare.list);
      if (TraceOffsetKeepAtDistance(0.5, tol, square.t, &nearSquare.list) != ST_OK) return {};
      kept.push_back(tracesOf(nearSquare.list) == std::vector<Trace *>{before[0]} ? 1 : 0);
    }
    return kept;
  };
  const std::vector<int> here = judge();
  EXPECT_EQ(here, (std::vector<int>{2, 1, 2, 1}));
  std::vector<int> there;
  std::thread other([&]() { there = judge(); });
  other.join();
  EXPECT_EQ(there, here);
}

// The inward filter drops clockwise loops and loops of the input's area or more, both measured
// along their arcs: the chords of the larger circle alone enclose less than the input. A loop
// left alone is not compared with the input again.
TEST(TraceOffset, InnerFilterTakesOrientationAndAreaAlongTheArcs) {
  OwnedTrace input(circle(10));
  OwnedList larger({circle(11), reversedOf(circle(9))});
  ASSERT_EQ(TraceOffsetFilterInnerLoops(1.0, 0.001, input.t, &larger.list), ST_OK);
  EXPECT_EQ(larger.list, nullptr);
  OwnedList smaller({reversedOf(circle(9)), circle(9)});
  const std::vector<Trace *> before = tracesOf(smaller.list);
  ASSERT_EQ(TraceOffsetFilterInnerLoops(1.0, 0.001, input.t, &smaller.list), ST_OK);
  EXPECT_EQ(tracesOf(smaller.list), std::vector<Trace *>{before[1]});
}

}  // namespace
