// Radial, spiral, curve and between-curves finishing over a dome. Every toolpath goes through the
// independent part judge; the pattern is judged from the cut points' XY (a vertical drop keeps
// the tool's XY), against the geometry each pattern must have.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "machining/cls.h"
#include "milling/path.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/trace_build.h"

namespace {

using testsupport::P;
using testsupport::setField;

constexpr double kPi = 3.14159265358979323846;

// A dome over [0, 40]^2 peaking at (20, 20).
std::vector<testsupport::Triangle3> dome() {
  return testsupport::heightField(0, 0, 40, 40, 40, 40, [](double x, double y) {
    return 5 - 0.004 * ((x - 20) * (x - 20) + (y - 20) * (y - 20));
  });
}

std::vector<P> circleOf(double cx, double cy, double r, int n) {
  std::vector<P> pts;
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * kPi * (i % n) / n;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0});
  }
  return pts;
}

std::vector<Point3> cutPoints(const ClsList *list) {
  std::vector<Point3> out;
  for (const auto &m : testsupport::pathMoves(list))
    if (m.motion == MOTION_CUT) out.push_back(m.p);
  return out;
}

// A ball job over the dome, judged for gouges once the driver ran.
struct DomeJob : testsupport::MillJob {
  explicit DomeJob(double tolerance = 0.01) : MillJob(dome(), 2.0, 1.0, tolerance, 2.0), tol(tolerance) {}
  double tol;
  void judge() {
    testsupport::PartJudge judge(triangles, *tool);
    testsupport::expectNoGouge(judge, testsupport::pathMoves(list), 0.25, tol + 0.02);
  }
};

// Radial spokes: every cut point off the centre lies on a ray from the region's centre at a
// multiple of 2 pi / n, n = 1 + floor(2 pi / step) lines; the passes reach the centre, and every
// ray carries cut points.
TEST(pathRadialMachining, SpokesRunThroughTheCentreAtTheAngleStep) {
  bsInitTolerances(1);
  struct Case {
    const char *name;
    int mode;
    int passes;
    double distance;
    double angularStep;   // the step the block gives
  } cases[] = {
      {"one pass: half a turn", 0, 1, 0, kPi},
      {"five passes: a quarter turn", 0, 5, 0, kPi / 2},
      {"twelve passes", 0, 12, 0, 2 * kPi / 11},
      {"distance over the radius", 1, 0, 3.0, 3.0 / 12.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DomeJob job;
    setField(&job.cut, 64, int32_t(c.mode));
    setField(&job.cut, 96, int32_t(c.passes));
    setField(&job.cut, 72, c.distance);
    // A circle of radius 12 about (20, 20): the distance step turns into 3 / 12 radians.
    testsupport::OwnedList regions({circleOf(20, 20, 12, 720)});
    ASSERT_EQ(pathRadialMachining(nullptr, job.proj, &job.cut, &job.engRet, &job.clearance, regions.list, job.list),
              ST_OK);
    const int lines = 1 + int(std::floor(2 * kPi / c.angularStep + 1e-9));
    const double spacing = 2 * kPi / lines;
    std::set<int> rays;
    double nearest = 1e9;
    for (const Point3 &p : cutPoints(job.list)) {
      const double r = std::hypot(p.x - 20, p.y - 20);
      nearest = std::min(nearest, r);
      EXPECT_LE(r, 12 + 0.05);
      // Moves along the region's edge join the spokes.
      if (r < 1.0 || r > 11.9) continue;
      double a = std::atan2(p.y - 20, p.x - 20);
      if (a < 0) a += 2 * kPi;
      const double k = a / spacing;
      const long ray = std::lround(k);
      EXPECT_LT(std::abs(k - double(ray)) * spacing * r, 0.02) << p.x << " " << p.y;
      rays.insert(int(ray % lines));
    }
    EXPECT_EQ(int(rays.size()), lines);
    EXPECT_LT(nearest, 0.05);
    job.judge();
  }
}

// The spiral's pitch equals the stepover: with theta the unwrapped angle along the path,
// r -/+ pitch theta / 2 pi stays the same modulo the pitch, its sign given by the winding and
// the start side; the turns fill the region to its edge.
TEST(pathSpiralMachining, PitchEqualsTheStepover) {
  bsInitTolerances(1);
  struct Case {
    const char *name;
    int mode;
    double distance;
    double percent;
    int inward;
    int counterClockwise;
    double pitch;
  } cases[] = {
      {"distance, outward, clockwise", 1, 2.0, 0, 0, 0, 2.0},
      {"distance, inward, counter-clockwise", 1, 1.5, 0, 1, 1, 1.5},
      {"percent of the diameter", 2, 0, 75.0, 0, 1, 1.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DomeJob job;
    setField(&job.cut, 64, int32_t(c.mode));
    setField(&job.cut, 72, c.distance);
    setField(&job.cut, 80, c.percent);
    setField(&job.cut, 60, int32_t(c.inward));
    setField(&job.cut, 32, int32_t(c.counterClockwise));
    testsupport::OwnedList regions({circleOf(20, 20, 12, 720)});
    ASSERT_EQ(pathSpiralMachining(nullptr, job.proj, &job.cut, &job.engRet, &job.clearance, regions.list, job.list),
              ST_OK);
    const double sign = (c.inward ? -1.0 : 1.0) * (c.counterClockwise ? 1.0 : -1.0);
    double theta = 0, previous = 0, farthest = 0;
    bool first = true;
    std::vector<double> phases;   // (r - sign pitch theta / 2 pi) as an angle modulo the pitch
    for (const Point3 &p : cutPoints(job.list)) {
      const double r = std::hypot(p.x - 20, p.y - 20);
      farthest = std::max(farthest, r);
      const double a = std::atan2(p.y - 20, p.x - 20);
      if (!first) {
        double d = a - previous;
        while (d > kPi) d -= 2 * kPi;
        while (d < -kPi) d += 2 * kPi;
        theta += d;
      }
      first = false;
      previous = a;
      if (r < 1.0 || r > 11.0) continue;
      phases.push_back(2 * kPi * (r - sign * c.pitch * theta / (2 * kPi)) / c.pitch);
    }
    double sx = 0, sy = 0;
    for (double ph : phases) {
      sx += std::cos(ph);
      sy += std::sin(ph);
    }
    const double mean = std::atan2(sy, sx);
    for (double ph : phases) {
      double d = std::remainder(ph - mean, 2 * kPi);
      EXPECT_LT(std::abs(d) * c.pitch / (2 * kPi), 0.03);
    }
    const size_t checked = phases.size();
    EXPECT_GT(checked, 50u);
    EXPECT_GT(farthest, 12 - c.pitch);
    job.judge();
  }
}

// The pattern of curve machining along a straight curve y = 20, x 8 .. 32: the curve itself, its
// offsets (every cut point at a multiple of the step from it, within the width, on the chosen
// sides) or strokes across it (at multiples of the step along it, within the width).
TEST(pathCurveMachining, PassesFollowTheCurveItsOffsetsOrStrokes) {
  bsInitTolerances(1);
  struct Case {
    const char *name;
    int pattern;
    int side;        // 1 left of the travel (+y)
    int bothSides;
    double width;
  } cases[] = {
      {"on the curve", 0, 0, 0, 0},
      {"offsets to the left", 1, 1, 0, 4},
      {"offsets to the right", 1, 0, 0, 4},
      {"offsets to both sides", 1, 0, 1, 4},
      {"strokes to the left", 2, 1, 0, 4},
      {"strokes across both sides", 2, 0, 1, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DomeJob job;
    const double step = 1.0;
    setField(&job.cut, 72, step);
    setField(&job.cut, 280, int32_t(c.pattern));
    setField(&job.cut, 60, int32_t(c.side));
    setField(&job.cut, 296, int32_t(c.bothSides));
    setField(&job.cut, 288, c.width);
    testsupport::OwnedList regions({{{8, 20, 0}, {32, 20, 0}}});
    ASSERT_EQ(pathCurveMachining(nullptr, job.proj, &job.cut, &job.engRet, &job.clearance, regions.list, job.list),
              ST_OK);
    const auto cuts = cutPoints(job.list);
    ASSERT_GT(cuts.size(), 2u);
    std::set<long> levels;
    for (const Point3 &p : cuts) {
      const double across = p.y - 20;
      if (c.pattern == 0) {
        EXPECT_NEAR(across, 0, 1e-6);
      } else if (c.pattern == 1) {
        EXPECT_NEAR(across / step, std::round(across / step), 0.02);
        levels.insert(std::lround(across / step));
      } else {
        EXPECT_NEAR((p.x - 8) / step, std::round((p.x - 8) / step), 0.02);
        EXPECT_GE(p.x, 8 - 1e-6);
        EXPECT_LE(p.x, 32 + 1e-6);
      }
      EXPECT_LE(std::abs(across), c.width + 1e-6);
      if (!c.bothSides && c.pattern != 0) {
        EXPECT_GE(across * (c.side ? 1 : -1), -1e-6);
      }
    }
    if (c.pattern == 1) {
      EXPECT_EQ(levels.size(), size_t(c.bothSides ? 9 : 5));
    }
    job.judge();
  }
}

// Between two curves y = 12 and y = 28 (x 10 .. 30): rungs straight across, or passes along the
// or passes along them at the step across; both stay between the curves.
TEST(pathBetweenCurves, RungsAndAlongPassesStayBetweenTheCurves) {
  bsInitTolerances(1);
  struct Case {
    const char *name;
    int pattern;
    int oneWay;
  } cases[] = {{"rungs, zigzag", 2, 0}, {"rungs, one way", 2, 1}, {"along, zigzag", 1, 0}, {"along, one way", 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Rungs are refined to the tolerance: a coarse one keeps their number down.
    DomeJob job(0.05);
    setField(&job.cut, 72, 2.0);
    setField(&job.cut, 280, int32_t(c.pattern));
    setField(&job.cut, 56, int32_t(c.oneWay));
    testsupport::OwnedList regions({{{10, 12, 0}, {30, 12, 0}}, {{10, 28, 0}, {30, 28, 0}}});
    ASSERT_EQ(pathBetweenCurves(nullptr, job.proj, &job.cut, &job.engRet, &job.clearance, regions.list, job.list),
              ST_OK);
    const auto cuts = cutPoints(job.list);
    ASSERT_GT(cuts.size(), 4u);
    std::set<long> lines;
    for (const Point3 &p : cuts) {
      EXPECT_GE(p.x, 10 - 1e-6);
      EXPECT_LE(p.x, 30 + 1e-6);
      EXPECT_GE(p.y, 12 - 1e-6);
      EXPECT_LE(p.y, 28 + 1e-6);
      // Rungs run straight across (their ends on the curves); along passes at whole steps
      // across y.
      if (c.pattern == 2) {
        lines.insert(std::lround(p.x));
        continue;
      }
      // Joins between along passes run on the end rungs.
      if (p.x < 10 + 1e-6 || p.x > 30 - 1e-6) continue;
      const double u = (p.y - 12) / 2;
      EXPECT_NEAR(u, std::round(u), 0.02) << p.x << " " << p.y;
      lines.insert(std::lround(u));
    }
    // Along passes at the 9 levels 12, 14, .. 28; rungs over the whole length.
    EXPECT_EQ(lines.size(), c.pattern == 2 ? 21u : 9u);
    job.judge();
  }
}

// The status cases of the four drivers: missing or wrong regions, steps that never advance,
// impossible widths, a pattern that makes no passes; the list is emptied on failure.
TEST(pathPatternDrivers, RefuseWhatCannotBeMachined) {
  bsInitTolerances(1);
  using Driver = int (*)(const Stock *, Proj *, const MillCutParams *, const MillEngRetParams *,
                         const ClearancePlane *, TraceList, ClsList *);
  struct Case {
    const char *name;
    Driver driver;
    int regions;     // 0 none, 1 a circle, 2 two lines, 3 three lines
    int mode;
    double distance;
    int passes;
    int pattern;
    double width;
    double scallop;
    int expected;
  } cases[] = {
      {"radial without regions makes nothing", pathRadialMachining, 0, 1, 2, 0, 0, 0, 0, ST_OK},
      {"radial distance 0", pathRadialMachining, 1, 1, 0, 0, 0, 0, 0, ST_BAD_ARGS},
      {"radial distance 1e-15", pathRadialMachining, 1, 1, 1e-15, 0, 0, 0, 0, ST_BAD_ARGS},
      {"radial no passes", pathRadialMachining, 1, 0, 0, 0, 0, 0, 0, ST_BAD_ARGS},
      {"radial unknown mode", pathRadialMachining, 1, 7, 2, 0, 0, 0, 0, ST_BAD_ARGS},
      {"spiral pitch 0", pathSpiralMachining, 1, 1, 0, 0, 0, 0, 0, ST_BAD_ARGS},
      {"spiral negative turns", pathSpiralMachining, 1, 0, 0, -1, 0, 0, 0, ST_BAD_ARGS},
      {"spiral without regions makes nothing", pathSpiralMachining, 0, 1, 2, 0, 0, 0, 0, ST_OK},
      {"curve without regions", pathCurveMachining, 0, 1, 1, 0, 0, 0, 0, -63},
      {"curve distance 0", pathCurveMachining, 2, 1, 0, 0, 0, 0, 0, ST_BAD_ARGS},
      {"curve offsets narrower than the step", pathCurveMachining, 2, 1, 3, 0, 1, 2, 0, ST_BAD_ARGS},
      {"curve strokes without width", pathCurveMachining, 2, 1, 1, 0, 2, 0, 0, ST_BAD_ARGS},
      {"curve no passes", pathCurveMachining, 2, 0, 0, 0, 1, 4, 0, ST_BAD_ARGS},
      {"curve unknown pattern", pathCurveMachining, 2, 1, 1, 0, 5, 4, 0, -19},
      {"between three curves", pathBetweenCurves, 3, 1, 1, 0, 2, 0, 0, -64},
      {"between one curve", pathBetweenCurves, 1, 1, 1, 0, 2, 0, 0, -64},
      {"between scallop 0", pathBetweenCurves, 2, 3, 0, 0, 2, 0, 0, -61},
      {"between distance 0", pathBetweenCurves, 2, 1, 0, 0, 2, 0, 0, ST_BAD_ARGS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DomeJob job;
    setField(&job.cut, 64, int32_t(c.mode));
    setField(&job.cut, 72, c.distance);
    setField(&job.cut, 96, int32_t(c.passes));
    setField(&job.cut, 280, int32_t(c.pattern));
    setField(&job.cut, 288, c.width);
    setField(&job.cut, 88, c.scallop);
    std::vector<std::vector<P>> curves;
    if (c.regions == 1) curves.push_back(circleOf(20, 20, 10, 90));
    for (int i = 0; c.regions >= 2 && i < c.regions; ++i)
      curves.push_back({{10, 12.0 + 6 * i, 0}, {30, 12.0 + 6 * i, 0}});
    testsupport::OwnedList regions(curves);
    EXPECT_EQ(c.driver(nullptr, job.proj, &job.cut, &job.engRet, &job.clearance, regions.list, job.list), c.expected);
    if (c.expected != ST_OK) {
      EXPECT_TRUE(cutPoints(job.list).empty());
    }
  }
  DomeJob job;
  testsupport::OwnedList regions({circleOf(20, 20, 10, 90)});
  EXPECT_EQ(pathRadialMachining(nullptr, nullptr, &job.cut, &job.engRet, &job.clearance, regions.list, job.list),
            ST_BAD_ARGS);
  EXPECT_EQ(pathSpiralMachining(nullptr, job.proj, &job.cut, nullptr, &job.clearance, regions.list, job.list),
            ST_BAD_ARGS);
  setField(&job.cut, 8, 0.0);
  setField(&job.cut, 16, 0.0);
  EXPECT_EQ(pathCurveMachining(nullptr, job.proj, &job.cut, &job.engRet, &job.clearance, regions.list, job.list),
            ST_BAD_TOLERANCE);
}

}  // namespace
