#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/tahcutpat.h"
#include "support/trace_build.h"

namespace {

using testsupport::distanceTo;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;

constexpr double kPi = 3.14159265358979323846;
const double kTenDegrees = 10.0 * kPi / 180.0;

double xy(const P &a, const P &b) { return std::hypot(a.x - b.x, a.y - b.y); }
double len3(const P &a, const P &b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

// What every ramp along a loop must be, judged from its points alone: it runs down to the start;
// every point before the start lies on the loop; each piece on the loop falls at the slope of the
// angle; and its length on the loop is the asked length, less what the top clipped off.
struct RampExpect {
  P start;
  double angle, length, topZ;
  bool clipped;  // the top end lies at topZ
};

void checkRamp(const Trace *ramp, const Trace *loop, const RampExpect &e) {
  const auto pts = pointsOf(ramp);
  ASSERT_GE(pts.size(), 2u);
  EXPECT_NEAR(len3(pts.back(), e.start), 0.0, 1e-9) << "ends at the start";
  // The last point is the start itself; it may lie off the loop (then one piece joins them).
  const bool startOnLoop = distanceTo(e.start, loop) <= 1e-6;
  const size_t onLoop = startOnLoop ? pts.size() : pts.size() - 1;
  double length = 0.0;
  for (size_t i = 0; i < onLoop; ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_LE(distanceTo(pts[i], loop), 1e-9);
    if (i + 1 == onLoop) break;
    const double run = xy(pts[i], pts[i + 1]);
    EXPECT_NEAR(pts[i].z - pts[i + 1].z, run * std::tan(e.angle), 1e-9);
    length += len3(pts[i], pts[i + 1]);
  }
  if (e.clipped) {
    EXPECT_EQ(pts.front().z, e.topZ);
    EXPECT_LT(length, e.length);
  } else {
    EXPECT_NEAR(length, e.length, 1e-9);
    EXPECT_LE(pts.front().z, e.topZ);
  }
}

Trace *rampOf(double topZ, const P &start, const Trace *loop, double length, double angle) {
  Trace *ramp = nullptr;
  EXPECT_EQ(tahcutpatRampAlongLoop(topZ, start.x, start.y, start.z, loop, 1, length, angle, &ramp), ST_OK);
  return ramp;
}

const std::vector<P> kSquare = testsupport::rectOf(0, 0, 10, 10);  // counter-clockwise, 40 long

}  // namespace

TEST(TahcutpatRampAlongLoop, ClimbsAlongTheLoopAndRunsDownToTheStart) {
  bsInitTolerances(1);
  const std::vector<P> open = {{0, 0}, {4, 0}, {4, 3}};  // 7 long
  const struct Case {
    const char *name;
    std::vector<P> loop;
    P start;
    double length, topZ;
    bool clipped;
  } cases[] = {
      {"closed, within one round", kSquare, {4, 0}, 15.0, 100.0, false},
      {"closed, round the seam several times", kSquare, {0, 0}, 130.0, 100.0, false},
      {"open, shorter than the ramp: back and forth", open, {1, 0}, 30.0, 100.0, false},
      {"open, from its last point", open, {4, 3}, 9.0, 100.0, false},
      {"start beside the loop", kSquare, {3, -0.5}, 12.0, 100.0, false},
      {"clipped at the top", kSquare, {4, 0}, 50.0, 5.0, true},
      {"top exactly at a loop point", kSquare, {0, 0}, 50.0, 10 * std::tan(kTenDegrees), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace loop(c.loop);
    OwnedTrace ramp(rampOf(c.topZ, c.start, loop.t, c.length, kTenDegrees));
    ASSERT_NE(ramp.t, nullptr);
    checkRamp(ramp.t, loop.t, {c.start, kTenDegrees, c.length, c.topZ, c.clipped});
  }
}

TEST(TahcutpatRampAlongLoop, WalkDirection) {
  bsInitTolerances(1);
  {
    // A closed loop is climbed against its direction, so the ramp comes down along it: down the
    // left wall, then along the bottom into (4, 0).
    OwnedTrace loop(kSquare);
    OwnedTrace ramp(rampOf(100, {4, 0}, loop.t, 14.0 / std::cos(kTenDegrees), kTenDegrees));
    const auto pts = pointsOf(ramp.t);
    ASSERT_EQ(pts.size(), 3u);
    testsupport::expectXYZ(pts[0], 0, 10, 14 * std::tan(kTenDegrees), 1e-9);
    testsupport::expectXYZ(pts[1], 0, 0, 4 * std::tan(kTenDegrees), 1e-9);
  }
  {
    // An open loop is climbed toward its end first, turns there and comes back past the start.
    OwnedTrace loop({{0, 0}, {4, 0}});
    OwnedTrace ramp(rampOf(100, {1, 0}, loop.t, 9.0 / std::cos(kTenDegrees), kTenDegrees));
    const auto pts = pointsOf(ramp.t);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_NEAR(pts[0].x, 2, 1e-9);  // 3 to the end, 4 back, 2 forward again
    EXPECT_NEAR(pts[1].x, 0, 1e-9);
    EXPECT_NEAR(pts[2].x, 4, 1e-9);
    EXPECT_NEAR(pts[0].z, 9 * std::tan(kTenDegrees), 1e-9);
  }
}

TEST(TahcutpatRampAlongLoop, NoRamp) {
  bsInitTolerances(1);
  OwnedTrace loop(kSquare);
  OwnedTrace dot({{5, 5}, {5, 5}, {5 + 1e-7, 5}, {5, 5}});
  const struct {
    const char *name;
    const Trace *loop;
    int enabled;
    double length, angle, topZ;
  } cases[] = {
      {"not enabled", loop.t, 0, 10, 0.2, 100},
      {"no length", loop.t, 1, 0, 0.2, 100},
      {"no angle", loop.t, 1, 10, 0, 100},
      {"negative angle", loop.t, 1, 10, -0.2, 100},
      {"angle of pi: no rise", loop.t, 1, 10, kPi, 100},
      {"endless length", loop.t, 1, HUGE_VAL, 0.2, 100},
      {"wholly above the top", loop.t, 1, 10, 0.2, -1},
      {"loop without length (every step too short)", dot.t, 1, 10, 0.2, 100},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Trace *ramp = loop.t;
    EXPECT_EQ(tahcutpatRampAlongLoop(c.topZ, 0, 0, 0, c.loop, c.enabled, c.length, c.angle, &ramp), ST_OK);
    EXPECT_EQ(ramp, nullptr);
  }
  Trace *ramp = loop.t;
  EXPECT_EQ(tahcutpatRampAlongLoop(100, 0, 0, 0, nullptr, 1, 10, 0.2, &ramp), ST_BAD_ARGS);
  EXPECT_EQ(ramp, nullptr);
  const Point3 start{0, 0, 0};
  EXPECT_EQ(tahcutpatBuildRamp(&start, nullptr, 10, 0.2, loop.t), ST_BAD_ARGS);
}

TEST(TahcutpatBuildRamp, RingIsEmptiedAndPointsCarryTheLoopRecords) {
  bsInitTolerances(1);
  TracePoint base{};
  base.value = 7.5;
  base.normal = {0, 0, 1};
  Trace *loop = testsupport::traceOf(kSquare, base);
  OwnedTrace owner(loop);
  OwnedTrace ring({{1, 2, 3}, {4, 5, 6}});
  const Point3 start{5, 0, 0};
  ASSERT_EQ(tahcutpatBuildRamp(&start, loop, 8.0, kTenDegrees, ring.t), ST_OK);
  const auto records = testsupport::recordsOf(ring.t);
  ASSERT_EQ(records.size(), 3u);
  for (const TracePoint &r : records) {
    EXPECT_EQ(r.value, 7.5);
    EXPECT_EQ(r.normal.z, 1.0);
  }
  EXPECT_EQ(records[0].x, 0.0);  // up the left wall
  EXPECT_NEAR(records[0].y, 8.0 * std::cos(kTenDegrees) - 5.0, 1e-9);
  // An empty loop leaves the ring empty.
  OwnedTrace empty(std::vector<P>{});
  ASSERT_EQ(tahcutpatBuildRamp(&start, empty.t, 8.0, kTenDegrees, ring.t), ST_OK);
  EXPECT_EQ(ringCount(ring.t), 0);
}

TEST(TahcutpatRampStep, StepsShortenedAtTheLengthAndTooShortSteps) {
  OwnedTrace ring(std::vector<P>{});
  TracePoint previous{}, next{};
  previous.z = 1.0;
  next.x = 3.0;
  next.y = 4.0;
  next.value = 2.0;
  next.flags = TRACE_POINT_WALL;
  const Point3 lift{0, 0, 1};
  const double slope = 0.75;  // rise 3.75 over 5: a step of 6.25
  const struct {
    double running, maxLength;
    double endRunning, f;  // fraction of the full step taken
  } cases[] = {
      {0.0, 100.0, 6.25, 1.0},
      {10.0, 16.25, 16.25, 1.0},
      {10.0, 12.5, 12.5, 0.4},
  };
  for (const auto &c : cases) {
    double running = c.running;
    TracePoint out{};
    ASSERT_EQ(tahcutpatRampStep(&previous, &next, slope, &lift, c.maxLength, &running, &out, ring.t), ST_OK);
    EXPECT_DOUBLE_EQ(running, c.endRunning);
    testsupport::expectXYZ(out, 3.0 * c.f, 4.0 * c.f, 1.0 + 3.75 * c.f, 1e-12);
    EXPECT_EQ(out.value, 2.0);
    EXPECT_EQ(out.flags, TRACE_POINT_WALL);
  }
  EXPECT_EQ(ringCount(ring.t), 3);
  double running = 0.0;
  TracePoint out{};
  next = previous;
  next.x += 5e-7;
  EXPECT_EQ(tahcutpatRampStep(&previous, &next, slope, &lift, 10.0, &running, &out, ring.t), ST_DEGENERATE);
  EXPECT_EQ(running, 0.0);
  EXPECT_EQ(ringCount(ring.t), 3);
}
