// The display primitives without GL: the colour-index table, the insert outline per orientation
// code, the solid of revolution of a tool profile (judged by radius and height of every vertex
// and by which side its normals face), and the stipple densities.
#include "app/display.h"

#include "core/ring.h"
#include "machining/Tool.h"
#include "machining/ttool.h"
#include "model/tool_build.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Owns the ring from construction to destruction. Hand it on by pointer, as millProfile takes it,
// since a copy would hold the same ring and free it a second time.
struct OwnedTrace {
  Trace *t = nullptr;
  OwnedTrace() { ringCreate(int(sizeof(TracePoint)), &t); }
  ~OwnedTrace() { ringFree(&t); }
  // For the tool solids x is the radius, given as a negative number, and z the height; y stays 0.
  void add(double x, double z, int flags = 0) {
    TracePoint p{};
    p.x = x;
    p.z = z;
    p.flags = flags;
    ringAppend(t, &p);
  }
};

double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Right-handed, so the cross product of two successive triangle edges points to the side from
// which the vertices run anticlockwise.
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// From 1 to 6 the index works as three bits: 1 is blue, 2 green and 4 red, so 5 = 4 + 1 gives red
// with blue. 0 stands for the current colour, -1 for the selection colour, and the other indices
// tested give white.
TEST(DisplayColors, IndexTable) {
  const ColorRef current = MakeColorRef(12, 34, 56), selection = MakeColorRef(200, 100, 50);
  struct Case {
    int index;
    ColorRef expected;
  };
  const Case cases[] = {{0, current},
                        {1, MakeColorRef(0, 0, 255)},
                        {2, MakeColorRef(0, 255, 0)},
                        {3, MakeColorRef(0, 255, 255)},
                        {4, MakeColorRef(255, 0, 0)},
                        {5, MakeColorRef(255, 0, 255)},
                        {6, MakeColorRef(255, 255, 0)},
                        {-1, selection},
                        {7, 0xFFFFFF},
                        {9, 0xFFFFFF},
                        {-2, 0xFFFFFF}};
  for (const Case &c : cases) EXPECT_EQ(displayIndexColor(c.index, current, selection), c.expected) << c.index;
}

// The point (2, 1) has different coordinates, so swaps and sign changes each give their own
// result: a half turn gives (-2, -1), a clockwise quarter turn (1, -2), a mirrored u (-2, 1).
// Parting, groove and thread rows depend on the code; the general shapes depend on the orientation
// together with the code.
TEST(DisplayToolOutline, InsertPointsTurnByOrientationCode) {
  struct Case {
    const char *name;
    int kind;
    int orientation;
    int code;
    double u, v;   // of the point (x', y') = (2, 1)
  };
  const Case cases[] = {
      {"parting keeps every code", TURN_INSERT_PART_OFF, 0, 1, 2, 1},
      {"groove code 1 half turn", TURN_INSERT_GROOVE, 0, 1, -2, -1},
      {"groove code 2 quarter turn clockwise", TURN_INSERT_GROOVE, 0, 2, 1, -2},
      {"thread code 0 as is", TURN_INSERT_THREAD, 0, 0, 2, 1},
      {"thread code 2 quarter turn", TURN_INSERT_THREAD, 0, 2, 1, -2},
      {"general code 0 orientation 1 mirrors u", TURN_INSERT_DIAMOND, 1, 0, -2, 1},
      {"general code 0 orientation 0 as is", TURN_INSERT_DIAMOND, 0, 0, 2, 1},
      {"general code 1 orientation 2 mirrors v", TURN_INSERT_TRIANGULAR, 2, 1, 2, -1},
      {"general code 1 orientation 3 mirrors both", TURN_INSERT_SQUARE, 3, 1, -2, -1},
      {"general code 2 orientation 3 as is", TURN_INSERT_SQUARE, 3, 2, 2, 1},
  };
  for (const Case &c : cases) {
    TurnTool tool{};
    tool.insertKind = c.kind;
    tool.orientation = c.orientation;
    double u = 0, v = 0;
    displayInsertUV(&tool, c.code, 2, 1, &u, &v);
    // Exact comparison is enough because turning by quarters and mirroring only swap coordinates
    // or change signs.
    EXPECT_EQ(u, c.u) << c.name;
    EXPECT_EQ(v, c.v) << c.name;
  }
}

TEST(DisplayToolOutline, ProfileLiesInTheLatheXZPlaneAtThePosition) {
  auto ref = modeltest::turnTool("CNMG", TURN_INSERT_DIAMOND);
  auto *tool = static_cast<TurnTool *>(ref->tool);
  ASSERT_NE(tool->outline != nullptr ? tool->outline : tool->linearOutline, nullptr);
  // The full outline is preferred and the linear one is the fallback; the test has to pick the
  // same profile as the builder or the points below would not pair up.
  const Trace *profile = tool->outline != nullptr ? tool->outline : tool->linearOutline;
  const Point3 position{5, 0, -3};
  std::vector<Point3> points;
  ASSERT_EQ(displayBuildToolOutline(0, 2, ref.get(), 1, position, nullptr, &points), 0);
  ASSERT_EQ(int(points.size()), ringCount(profile));
  // With the identity placement: X = v, Z = u, Y stays at the position's.
  const RingNode *node = static_cast<const RingNode *>(profile->used);
  for (const Point3 &p : points) {
    const auto *tp = static_cast<const TracePoint *>(node->data);
    double u = 0, v = 0;
    // Profile points are taken relative to the nose centre before they are turned, so it is the
    // nose centre, not the profile's own origin, that lands on the position.
    displayInsertUV(tool, 2, tp->x - tool->noseCentreX, tp->y - tool->noseCentreY, &u, &v);
    EXPECT_NEAR(p.x, position.x + v, 1e-12);
    EXPECT_NEAR(p.y, position.y, 1e-12);
    EXPECT_NEAR(p.z, position.z + u, 1e-12);
    node = node->next;
  }
  // Without the tip offset applied the outline moves back by the code's offset.
  Point3 offset{};
  ttoolGetTipOffset(0, tool, &offset);
  // With a zero offset the two outlines would coincide and the comparison below would prove
  // nothing.
  ASSERT_GT(std::fabs(offset.x) + std::fabs(offset.z), 0);
  std::vector<Point3> applied, notApplied;
  ASSERT_EQ(displayBuildToolOutline(0, 0, ref.get(), 1, position, nullptr, &applied), 0);
  ASSERT_EQ(displayBuildToolOutline(0, 0, ref.get(), 0, position, nullptr, &notApplied), 0);
  ASSERT_EQ(applied.size(), notApplied.size());
  for (size_t i = 0; i < applied.size(); ++i) {
    EXPECT_NEAR(applied[i].x - notApplied[i].x, offset.x, 1e-12);
    EXPECT_NEAR(applied[i].z - notApplied[i].z, offset.z, 1e-12);
  }
  // A reference without a tool record draws nothing.
  ToolRef empty{TOOL_KIND_TURN, nullptr, nullptr};
  // The vector still holds the outline from the first build, so the builder has to empty it even
  // when it has nothing to draw.
  ASSERT_EQ(displayBuildToolOutline(0, 0, &empty, 1, position, nullptr, &points), 0);
  EXPECT_TRUE(points.empty());
}

// A flat end mill's half profile: tip centre, corner, flute top (flagged), shank top.
void millProfile(OwnedTrace *t) {
  // Negative x puts the profile to the left of the axis. The solid uses the distance from the
  // axis, so -5 becomes a radius of 5.
  t->add(0, 0);
  t->add(-5, 0);
  t->add(-5, 20, TRACE_POINT_FLUTE_TOP);
  t->add(-4, 40);
}

// Each vertex is taken apart into its height along the axis and its distance from it, and that
// pair must be one of the profile's. This works for any axis and does not depend on the order of
// the vertices.
TEST(DisplayToolSolid, BandsKeepEveryProfileRadiusAndHeight) {
  OwnedTrace profile;
  millProfile(&profile);
  const double radius[] = {0, 5, 5, 4}, height[] = {0, 0, 20, 40};
  struct Case {
    const char *name;
    int segments;
    int expected;
    bool axis;
  };
  const Case cases[] = {{"zero segments mean 20", 0, 20, false},
                        {"one segment means 20", 1, 20, false},
                        {"eight", 8, 8, false},
                        {"tilted axis", 12, 12, true}};
  for (const Case &c : cases) {
    const Point3 position{10, -2, 3};
    Point3 axisDir{0, 0, 1};
    // Both parts are 1 / sqrt(2), which makes the length 1, so the dot product below is the height
    // itself.
    if (c.axis) axisDir = {1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)};
    DisplayRevolution solid;
    ASSERT_EQ(displayBuildToolSolid(1, profile.t, position, c.axis ? &axisDir : nullptr, nullptr, c.segments, &solid),
              0);
    EXPECT_EQ(solid.segments, c.expected) << c.name;
    // Three profile segments give two triangles each per step: with 8 steps that is 48 triangles
    // and 144 vertices.
    ASSERT_EQ(solid.after.size(), size_t(2 * 3 * c.expected)) << c.name;
    ASSERT_EQ(solid.vertices.size(), solid.after.size() * 3) << c.name;
    for (size_t i = 0; i < solid.vertices.size(); ++i) {
      const Point3 d = sub(solid.vertices[i], position);
      const double h = dot(d, axisDir);
      // Taking away the part along the axis leaves the part at right angles to it, whose length is
      // the radius.
      const Point3 radial = sub(d, {axisDir.x * h, axisDir.y * h, axisDir.z * h});
      const double r = std::sqrt(dot(radial, radial));
      // Every vertex sits on one of the profile's circles.
      bool onProfile = false;
      // Radius and height must match at the same k, otherwise a vertex with the radius of one
      // point and the height of another would pass.
      for (int k = 0; k < 4; ++k) onProfile = onProfile || (std::fabs(r - radius[k]) < 1e-9 && std::fabs(h - height[k]) < 1e-9);
      EXPECT_TRUE(onProfile) << c.name << " vertex " << i;
    }
    // Each normal lies on the side of its triangle's face normal.
    for (size_t t = 0; t < solid.after.size(); ++t) {
      const Point3 *v = &solid.vertices[3 * t];
      const Point3 face = cross(sub(v[1], v[0]), sub(v[2], v[1]));
      // Zero has to be allowed: at the tip the radius is 0, so one of the two triangles of that
      // segment has two corners on the same spot and no area.
      for (int k = 0; k < 3; ++k) EXPECT_GE(dot(solid.normals[3 * t + k], face), 0) << c.name;
    }
  }
}

// The flag changes which colour the pieces take, and without it the whole tool keeps the first.
// Filled, the change comes with the segment after the flagged point; outlined, the line that ends
// at that point already has the second colour.
TEST(DisplayToolSolid, ColourSwitchesAtTheFluteTop) {
  struct Case {
    const char *name;
    bool flag;
    int fill;
    std::vector<int> afterPerSegment;   // per profile segment (filled) or per line of one step
  };
  // Profile segments: 0-1 tip, 1-2 flutes, 2-3 shank; the flag is on point 2.
  const Case cases[] = {
      {"filled, flagged", true, 1, {0, 0, 1}},
      {"filled, no flag keeps one colour", false, 1, {0, 0, 0}},
      // Outlined: three profile lines, then the cross lines at point 1 and at the flagged point.
      {"outlined, flagged", true, 0, {0, 1, 1, 0, 1}},
      {"outlined, no flag", false, 0, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    OwnedTrace profile;
    profile.add(0, 0);
    profile.add(-5, 0);
    profile.add(-5, 20, c.flag ? TRACE_POINT_FLUTE_TOP : 0);
    profile.add(-4, 40);
    DisplayRevolution solid;
    ASSERT_EQ(displayBuildToolSolid(c.fill, profile.t, {0, 0, 0}, nullptr, nullptr, 6, &solid), 0);
    // A filled step has 3 segments of two triangles, 6 entries. An outlined step has one entry per
    // line: 5 with the flag, or 4 without it, because the cross line at the flagged point is
    // missing.
    const size_t perStep = c.fill ? 6 : c.afterPerSegment.size();
    ASSERT_EQ(solid.after.size(), perStep * 6) << c.name;
    for (int step = 0; step < 6; ++step) {
      for (size_t k = 0; k < c.afterPerSegment.size(); ++k) {
        if (c.fill) {
          // Two triangles per profile segment.
          EXPECT_EQ(solid.after[step * perStep + 2 * k], c.afterPerSegment[k]) << c.name;
          EXPECT_EQ(solid.after[step * perStep + 2 * k + 1], c.afterPerSegment[k]) << c.name;
        } else {
          EXPECT_EQ(solid.after[step * perStep + k], c.afterPerSegment[k]) << c.name;
        }
      }
    }
  }
  DisplayRevolution none;
  // No profile is not an error: the call succeeds and gives an empty solid.
  ASSERT_EQ(displayBuildToolSolid(1, nullptr, {0, 0, 0}, nullptr, nullptr, 6, &none), 0);
  EXPECT_TRUE(none.vertices.empty());
}

// A pattern is 32 rows of 4 bytes, 1024 bits, and a level sets that many sixteenths of them: level
// 4 has 256 bits, level 16 all 1024.
TEST(DisplayStipple, LevelsHaveTheirDensityAndClamp) {
  for (int level = 0; level <= 16; ++level) {
    const uint8_t *p = displayStipple(level);
    int bits = 0;
    for (int i = 0; i < 128; ++i) bits += std::popcount(unsigned(p[i]));
    EXPECT_EQ(bits, level * 64) << level;
    // Each row is four equal bytes, and rows repeat every four.
    for (int r = 0; r < 32; ++r) {
      for (int b = 1; b < 4; ++b) EXPECT_EQ(p[r * 4 + b], p[r * 4]) << level;
      EXPECT_EQ(p[r * 4], p[(r % 4) * 4]) << level;
    }
  }
  // These compare addresses, so a level out of range has to give the very table of the nearest end
  // and not a copy.
  EXPECT_EQ(displayStipple(-3), displayStipple(0));
  EXPECT_EQ(displayStipple(40), displayStipple(16));
}

}  // namespace
