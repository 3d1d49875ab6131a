// The construction grid: fitting to a box (a flat box keeps the grid), the drawn extent, node
// snapping (halves away from zero), the axis constraint, the drawn lines and the comparison.
#include "model/CPlaneGrid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr Point3 kDown{0, 0, -1};   // looking down onto the XY plane

}  // namespace

TEST(PlaneGrid, FitsToTheBoxAndKeepsTheGridForABoxWithoutXYSize) {
  const struct {
    const char *name;
    BBox box;
    double spacing, extentX, extentY;
  } cases[] = {
      {"100 by 40", {0, 0, 0, 100, 40, 0}, 4.0, (13 + 5) * 4.0, (5 + 5) * 4.0},
      {"tall", {-1, -10, 0, 1, 10, 2}, 0.8, (2 + 5) * 0.8, (13 + 5) * 0.8},
      // No X or Y size: the grid keeps spacing and extents, the origin moves.
      {"a point", {3, 4, 5, 3, 4, 5}, 1.0, 25.0, 25.0},
      {"only Z size", {3, 4, -5, 3, 4, 5}, 1.0, 25.0, 25.0},
      {"below 1e-14", {3, 4, 0, 3 + 5e-15, 4, 0}, 1.0, 25.0, 25.0},
  };
  for (const auto &c : cases) {
    CPlaneGrid g;
    g.m_xAxis = {0, 1, 0};
    g.FitToBox(c.box);
    EXPECT_EQ(g.m_xAxis.x, 1.0) << c.name;
    EXPECT_EQ(g.m_zAxis.z, 1.0) << c.name;
    EXPECT_NEAR(g.m_origin.x, (c.box.minX + c.box.maxX) / 2, 1e-12) << c.name;
    EXPECT_NEAR(g.m_origin.z, (c.box.minZ + c.box.maxZ) / 2, 1e-12) << c.name;
    EXPECT_NEAR(g.m_spacing, c.spacing, 1e-12) << c.name;
    EXPECT_NEAR(g.m_extentX, c.extentX, 1e-9) << c.name;
    EXPECT_NEAR(g.m_extentY, c.extentY, 1e-9) << c.name;
    EXPECT_TRUE(std::isfinite(g.m_extentX) && std::isfinite(g.m_extentY)) << c.name;
    BBox extent{};
    g.GetExtentBox(&extent);
    EXPECT_TRUE(std::isfinite(extent.minX) && std::isfinite(extent.maxY)) << c.name;
  }
}

TEST(PlaneGrid, ExtentBoxAndLineCounts) {
  CPlaneGrid g;
  g.m_origin = {10, 20, 3};
  g.m_extentX = 2.4;
  g.m_extentY = 7.0;
  EXPECT_EQ(g.CountX(), 2);
  EXPECT_EQ(g.CountY(), 7);
  BBox box{};
  g.GetExtentBox(&box);
  EXPECT_NEAR(box.minX, 10 - 2.4, 1e-12);
  EXPECT_NEAR(box.maxX, 10 + 2.4, 1e-12);
  EXPECT_NEAR(box.minY, 20 - 7.0, 1e-12);
  EXPECT_NEAR(box.maxY, 20 + 7.0, 1e-12);
  EXPECT_EQ(box.minZ, 3.0);
  EXPECT_EQ(box.maxZ, 3.0);
  g.m_extentX = 0.2;   // less than one spacing still draws one line each side
  EXPECT_EQ(g.CountX(), 1);
  g.m_spacing = 0;
  EXPECT_EQ(g.CountX(), 0);
  g.GetExtentBox(&box);   // no division by a zero count
  EXPECT_NEAR(box.maxX, 10.2, 1e-12);
}

TEST(PlaneGrid, SnapsToNodesHalvesAwayFromZero) {
  const struct {
    double u, v, su, sv;
  } cases[] = {
      {2.5, -2.5, 3, -3}, {2.49, -0.5, 2, -1}, {0.0, 0.0, 0, 0},   {-0.49, 0.49, 0, 0},
      {7.5, 7.51, 8, 8},  {-7.5, -7.49, -8, -7}, {100.2, -0.2, 100, 0},
  };
  CPlaneGrid g;
  g.m_snap = 1;
  for (const auto &c : cases) {
    Point3 out{};
    g.SnapToGrid(kDown, {c.u, c.v, 9.0}, &out);
    EXPECT_DOUBLE_EQ(out.x, c.su) << c.u << "," << c.v;
    EXPECT_DOUBLE_EQ(out.y, c.sv) << c.u << "," << c.v;
    EXPECT_EQ(out.z, 0.0);
  }
  // In a turned plane the rounding is along the plane's axes, about its origin.
  CPlaneGrid zx;
  const double frame[12] = {1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0};
  zx.SetFrame(frame);
  zx.m_spacing = 0.5;
  zx.m_snap = 1;
  Point3 out{}, projected{};
  zx.SnapAndProject({0, -1, 0}, {2.3, 8, 1.74}, &out, &projected);
  EXPECT_DOUBLE_EQ(projected.y, 1.0);
  EXPECT_DOUBLE_EQ(out.x, 2.5);    // 1 + 1.3 rounds to 1 + 1.5
  EXPECT_DOUBLE_EQ(out.z, 1.5);    // 1 + 0.74 rounds to 1 + 0.5
}

TEST(PlaneGrid, SnapsOnlyWithTheFlagAndASpacing) {
  const struct {
    const char *name;
    int snap;
    double spacing;
  } cases[] = {{"snap off", 0, 1.0}, {"zero spacing", 1, 0.0}, {"tiny spacing", 1, 1e-15}, {"NaN spacing", 1, NAN}};
  for (const auto &c : cases) {
    CPlaneGrid g;
    g.m_snap = c.snap;
    g.m_spacing = c.spacing;
    Point3 out{};
    g.SnapToGrid(kDown, {2.3, -1.7, 4}, &out);
    EXPECT_EQ(out.x, 2.3) << c.name;
    EXPECT_EQ(out.y, -1.7) << c.name;
    EXPECT_EQ(out.z, 0.0) << c.name;
  }
}

TEST(PlaneGrid, ConstrainsToTheNearerAxis) {
  const struct {
    Point3 second, expected;
  } cases[] = {
      {{5, 1, 7}, {5, 0, 0}},     // nearer the X line through the first point
      {{1, 5, 7}, {0, 5, 0}},     // nearer the Y line
      {{3, 3, 0}, {0, 3, 0}},     // a tie goes to Y
      {{-4, 0.5, 2}, {-4, 0, 0}},
  };
  CPlaneGrid g;
  for (const auto &c : cases) {
    Point3 out{};
    g.ConstrainToAxes(kDown, {0, 0, 5}, c.second, &out);
    EXPECT_NEAR(out.x, c.expected.x, 1e-12);
    EXPECT_NEAR(out.y, c.expected.y, 1e-12);
    EXPECT_NEAR(out.z, c.expected.z, 1e-12);
  }
}

TEST(PlaneGrid, DrawsThePositiveHalfAxesOnlyInTheirColours) {
  CPlaneGrid g;
  g.m_extentX = 2.4;   // two lines each side
  g.m_extentY = 1.0;
  std::vector<GridLine> lines;
  g.GetDrawLines(&lines);
  ASSERT_EQ(lines.size(), 2u + 5u + 3u);
  EXPECT_EQ(lines[0].kind, GridLine::Y_AXIS);
  EXPECT_EQ(lines[0].width, 1.25);
  EXPECT_EQ(lines[0].to.y, 1.0);
  EXPECT_EQ(lines[1].kind, GridLine::X_AXIS);
  EXPECT_EQ(lines[1].to.x, 2.0);
  // No grid line covers a positive half axis: every grid line point on an axis is at or
  // behind the origin along it.
  for (size_t i = 2; i < lines.size(); ++i) {
    const GridLine &l = lines[i];
    EXPECT_EQ(l.kind, GridLine::GRID);
    EXPECT_EQ(l.width, 1.0);
    if (l.from.x == 0 && l.to.x == 0) {
      EXPECT_LE(std::max(l.from.y, l.to.y), 0.0);
    }
    if (l.from.y == 0 && l.to.y == 0) {
      EXPECT_LE(std::max(l.from.x, l.to.x), 0.0);
    }
  }
  g.m_spacing = 0;
  g.GetDrawLines(&lines);
  EXPECT_TRUE(lines.empty());
}

TEST(PlaneGrid, IsDifferentIgnoresTheSnapFlag) {
  CPlaneGrid a, b;
  b.m_snap = 1;
  EXPECT_FALSE(a.IsDifferent(b));
  b.m_divisions = 6;
  EXPECT_TRUE(a.IsDifferent(b));
  b = a;
  b.m_origin.z = -0.0;   // the frames are compared byte by byte
  EXPECT_TRUE(a.IsDifferent(b));
  b = a;
  b.SetElevation(2);
  EXPECT_TRUE(a.IsDifferent(b));
  EXPECT_EQ(b.m_origin.z, 2.0);
}
