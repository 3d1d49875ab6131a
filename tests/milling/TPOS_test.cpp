#include "milling/TPOS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "trace/trace.h"

namespace {

// A tool record with only what the contact reads.
std::unique_ptr<MillTool> tool(int kind, double radius, double corner = 0.0, double taper = 0.0,
                               double top = 0.0, double flute = 0.0) {
  auto t = std::make_unique<MillTool>();
  t->kind = kind;
  t->radius = radius;
  t->cornerRadius = corner;
  t->taperAngle = taper;
  t->topRadius = top > 0.0 ? top : radius;
  t->fluteLength = flute;
  return t;
}

Point3 unit(double x, double y, double z) {
  const double l = std::sqrt(x * x + y * y + z * z);
  return {x / l, y / l, z / l};
}

TEST(TPOSGetContactOffset, StandardCutters) {
  const double s = std::sqrt(0.5);
  const Point3 p = {1, 2, 3};
  const struct {
    const char *name;
    int kind;
    double radius, corner;
    Point3 normal, tip;
  } cases[] = {
      {"flat on a floor", MTOOL_FLAT, 5, 0, {0, 0, 1}, {1, 2, 3}},
      {"flat on a wall", MTOOL_FLAT, 5, 0, {-1, 0, 0}, {-4, 2, 3}},
      {"flat on a slope", MTOOL_FLAT, 5, 0, unit(0, 1, 1), {1, 7, 3}},
      {"flat, normal almost upright", MTOOL_FLAT, 5, 0, unit(1e-7, 0, 1), {1, 2, 3}},
      {"ball on a floor", MTOOL_BALL, 5, 5, {0, 0, 1}, {1, 2, 3}},
      {"ball on a wall", MTOOL_BALL, 5, 5, {0, 1, 0}, {1, 7, -2}},
      {"ball on a slope", MTOOL_BALL, 5, 5, {0, s, s}, {1, 2 + 5 * s, 3 + 5 * s - 5}},
      {"bull-nose on a floor", MTOOL_CORNER_RADIUS, 5, 1, {0, 0, 1}, {1, 2, 3}},
      {"bull-nose on a wall", MTOOL_CORNER_RADIUS, 5, 1, {1, 0, 0}, {6, 2, 2}},
      {"bull-nose on a slope", MTOOL_CORNER_RADIUS, 5, 1, {s, 0, s}, {1 + s + 4, 2, 3 + s - 1}},
  };
  for (const auto &c : cases) {
    auto t = tool(c.kind, c.radius, c.corner);
    Point3 out = {};
    ASSERT_EQ(TPOSGetContactOffset(t.get(), &p, &c.normal, &out), ST_OK) << c.name;
    EXPECT_NEAR(out.x, c.tip.x, 1e-12) << c.name;
    EXPECT_NEAR(out.y, c.tip.y, 1e-12) << c.name;
    EXPECT_NEAR(out.z, c.tip.z, 1e-12) << c.name;
  }
}

TEST(TPOSGetContactOffset, TaperedCuttersTouchWallsWithTheRimOfTheTaper) {
  // Ball of radius 2 at the flank (as the tool dialog builds it) with a 10 degree taper and flutes of 25.
  MillTool *t = nullptr;
  ASSERT_EQ(MTOOLCreate("taper ball", 0, 4.0, 2.0 / std::cos(10.0 * M_PI / 180.0), 25.0, 50.0, 10.0, 0.0, 0, 0.0,
                        MTOOL_KIND_FROM_GEOMETRY, 4.0, 0.0, nullptr, &t),
            ST_OK);
  ASSERT_EQ(t->kind, MTOOL_TAPER_BALL);
  const Point3 p = {0, 0, 0};
  Point3 out;
  const Point3 floor = {0, 0, 1}, wall = {-1, 0, 0};
  ASSERT_EQ(TPOSGetContactOffset(t, &p, &floor, &out), ST_OK);
  EXPECT_NEAR(out.z, 0.0, 1e-12);   // the ball
  ASSERT_EQ(TPOSGetContactOffset(t, &p, &wall, &out), ST_OK);
  EXPECT_NEAR(out.x, -t->topRadius, 1e-12);   // the rim: out by its radius, down by the flute length
  EXPECT_NEAR(out.z, -25.0, 1e-12);
  // A slope shallower than the taper is met by the tip ball (radius Rt), on its surface.
  const Point3 slope = unit(-1, 0, 1);
  ASSERT_EQ(TPOSGetContactOffset(t, &p, &slope, &out), ST_OK);
  const double rt = t->cornerJoinRadius;
  EXPECT_NEAR(out.x, -rt * std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(std::hypot(out.x, out.z + rt), rt, 1e-12);
  MTOOLFree(&t);
  // Without a taper the rim is the straight radius and the tip part wins.
  ASSERT_EQ(MTOOLCreate("taper flat", 0, 6.0, 0.0, 25.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_TAPER_FLAT, 6.0, 0.0, nullptr, &t),
            ST_OK);
  ASSERT_EQ(TPOSGetContactOffset(t, &p, &wall, &out), ST_OK);
  EXPECT_NEAR(out.x, -3.0, 1e-12);
  EXPECT_NEAR(out.z, 0.0, 1e-12);
  MTOOLFree(&t);
}

TEST(TPOSGetContactOffset, ProfileCuttersTouchWithTheirOutline) {
  // A lollipop-like outline: from the top on the axis down the outside to the tip.
  Trace *outline = nullptr;
  ASSERT_EQ(ringCreate(static_cast<int>(sizeof(TracePoint)), &outline), ST_OK);
  const double points[][2] = {{0, 20}, {-2, 20}, {-2, 4}, {-5, 2}, {-3, 0}, {0, 0}};
  for (const auto &q : points) {
    TracePoint tp = {};
    tp.x = q[0];
    tp.z = q[1];
    ASSERT_EQ(ringAppend(outline, &tp), ST_OK);
  }
  auto t = tool(MTOOL_LOLLIPOP, 5);
  t->profile = outline;
  const Point3 p = {0, 0, 0};
  Point3 out;
  const Point3 floor = {0, 0, 1}, wall = {0, -1, 0};
  ASSERT_EQ(TPOSGetContactOffset(t.get(), &p, &floor, &out), ST_OK);
  EXPECT_NEAR(out.z, 0.0, 1e-12);
  ASSERT_EQ(TPOSGetContactOffset(t.get(), &p, &wall, &out), ST_OK);
  EXPECT_NEAR(out.y, -5.0, 1e-12);   // the widest point, 2 above the tip
  EXPECT_NEAR(out.z, -2.0, 1e-12);
  t->profile = nullptr;
  EXPECT_EQ(TPOSGetContactOffset(t.get(), &p, &wall, &out), ST_BAD_ARGS);
  ringFree(&outline);
}

TEST(TPOSGetContactOffset, Arguments) {
  auto t = tool(MTOOL_BALL, 1, 1);
  const Point3 p = {0, 0, 0}, n = {0, 0, 1};
  Point3 out;
  EXPECT_EQ(TPOSGetContactOffset(nullptr, &p, &n, &out), ST_BAD_ARGS);
  EXPECT_EQ(TPOSGetContactOffset(t.get(), nullptr, &n, &out), ST_BAD_ARGS);
  EXPECT_EQ(TPOSGetContactOffset(t.get(), &p, nullptr, &out), ST_BAD_ARGS);
  EXPECT_EQ(TPOSGetContactOffset(t.get(), &p, &n, nullptr), ST_BAD_ARGS);
  t->kind = 4;
  EXPECT_EQ(TPOSGetContactOffset(t.get(), &p, &n, &out), ST_BAD_ARGS);
}

}  // namespace
