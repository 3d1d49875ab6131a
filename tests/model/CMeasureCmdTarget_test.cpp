#include "model/CMeasureCmdTarget.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

TEST(MeasureText, LinesInBothUnits) {
  const Point3 origin{0, 0, 0}, far{3, 4, 12}, low{1.5, -2.25, -0.125};
  struct Case {
    const char *name;
    std::string text;
    const char *expected;
  } cases[] = {
      {"vertex", CMeasureCmdTarget::VertexText(low), "Vertex: {1.500000,-2.250000,-0.125000}"},
      {"distance mm", CMeasureCmdTarget::DistanceText(origin, far, true),
       "D: 13.000000 mm, Dz: 12.000000 mm; {0.000000,0.000000,0.000000} - "
       "{3.000000,4.000000,12.000000} "},
      {"distance in, downwards", CMeasureCmdTarget::DistanceText(far, origin, false),
       "D: 13.000000 in, Dz: 12.000000 in; {3.000000,4.000000,12.000000} - "
       "{0.000000,0.000000,0.000000} "},
      {"arc mm", CMeasureCmdTarget::ArcText(low, 2.5, true),
       "Arc Diameter: 5.000000 mm, Center: {1.500000,-2.250000,-0.125000}"},
      {"arc in", CMeasureCmdTarget::ArcText(origin, 0.03125, false),
       "Arc Diameter: 0.062500 in, Center: {0.000000,0.000000,0.000000}"},
      {"angle", CMeasureCmdTarget::AngleText(90.0), "Angle: 90.000000 deg"},
      {"box", CMeasureCmdTarget::BoxText(low, far),
       "Box: {1.500000,-2.250000,-0.125000}, {3.000000,4.000000,12.000000}; "
       "Lengths: {1.500000,6.250000,12.125000}"},
      {"centre", CMeasureCmdTarget::CenterText(low, far), "Center: {2.250000,0.875000,5.937500}"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, c.expected);
  }
}

TEST(MeasureText, DecimalPointWhateverTheLocale) {
  const char *old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
    GTEST_SKIP() << "no German locale installed";
  const std::string text = CMeasureCmdTarget::AngleText(12.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "Angle: 12.500000 deg");
}

// The centre must be equally far from the three points, at the radius, and in
// their plane.
TEST(MeasureGeometry, CircleThroughThreePointsOnTiltedPlanes) {
  struct Case {
    const char *name;
    Point3 a, b, c;
    bool found;
  } cases[] = {
      {"xy plane", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, true},
      {"tilted, off origin", {10, 2, 3}, {11, 5, -1}, {7, 4, 6}, true},
      {"vertical", {0, 0, 0}, {0, 3, 4}, {0, -3, 4}, true},
      {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, false},
      {"two coincide", {1, 2, 3}, {1, 2, 3}, {4, 5, 7}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Point3 centre{};
    double radius = -1.0;
    ASSERT_EQ(CMeasureCmdTarget::CircleThrough(c.a, c.b, c.c, &centre, &radius), c.found);
    if (!c.found)
      continue;
    auto dist = [&](const Point3 &p) { return std::hypot(p.x - centre.x, p.y - centre.y, p.z - centre.z); };
    EXPECT_NEAR(dist(c.a), radius, 1e-9);
    EXPECT_NEAR(dist(c.b), radius, 1e-9);
    EXPECT_NEAR(dist(c.c), radius, 1e-9);
    // In the plane: (centre - a) has no part along the normal.
    const Point3 u{c.b.x - c.a.x, c.b.y - c.a.y, c.b.z - c.a.z}, v{c.c.x - c.a.x, c.c.y - c.a.y, c.c.z - c.a.z};
    const Point3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double off = (centre.x - c.a.x) * n.x + (centre.y - c.a.y) * n.y + (centre.z - c.a.z) * n.z;
    EXPECT_NEAR(off / std::hypot(n.x, n.y, n.z), 0.0, 1e-9);
  }
}

TEST(MeasureGeometry, AngleAtFirstPoint) {
  struct Case {
    const char *name;
    Point3 a, b, c;
    bool found;
    double degrees;
  } cases[] = {
      {"right angle", {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, true, 90.0},
      {"order does not flip it", {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, true, 90.0},
      {"obtuse in space", {0, 0, 0}, {0, 0, 2}, {0, 1, -1}, true, 135.0},
      {"acute", {0, 0, 0}, {1, 0, 0}, {1, std::sqrt(3.0), 0}, true, 60.0},
      {"third equals first", {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, false, 0},
      {"collinear", {0, 0, 0}, {1, 0, 0}, {-3, 0, 0}, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double degrees = -1.0;
    ASSERT_EQ(CMeasureCmdTarget::AngleAt(c.a, c.b, c.c, &degrees), c.found);
    if (c.found) {
      EXPECT_NEAR(degrees, c.degrees, 1e-9);
    }
  }
}

} // namespace
