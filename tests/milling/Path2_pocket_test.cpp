// Pocketing and advanced pocketing of a square pocket with a square island. The toolpaths are
// judged by the rectangles: cuts at the levels, never closer to a wall or the island than the
// tool radius plus the stock left, the floor reached everywhere within a stepover, and the wall
// passes of advanced pocketing between the finishing and the roughing stock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/Path2.h"
#include "support/cls_build.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/trace_build.h"

namespace {

using testsupport::setField;

constexpr double kRadius = 1.0;

// Distance to the nearer of the pocket's walls and the island.
double wallDistance(const Point3 &p) {
  const double toWall = std::min({p.x, p.y, 20 - p.x, 20 - p.y});
  const double dx = std::max({8 - p.x, 0.0, p.x - 12});
  const double dy = std::max({8 - p.y, 0.0, p.y - 12});
  return std::min(toWall, std::hypot(dx, dy));
}

// Passes and the cutting links between them (spiral turns are written as links too).
bool isCut(int motion) { return motion == MOTION_CUT || motion == MOTION_CUT_TRANSITION; }

struct PocketJob {
  testsupport::MillToolPtr tool = testsupport::standardMillTool(2 * kRadius, 0.0);
  MillCutParams cut{};
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  testsupport::OwnedCls list;
  TraceList regions = nullptr;

  PocketJob() {
    setField(&cut, 8, 0.01);
    setField(&cut, 16, 0.01);
    setField(&cut, 64, int32_t(1));
    setField(&cut, 72, 0.8);      // stepover
    setField(&cut, 744, 2.0);     // rough depth
    setField(&cut, 304, 1.0);
    clearance.mode = 3;
    clearance.absolute = 5;
    for (auto r : {testsupport::rectOf(0, 0, 20, 20, 0), testsupport::rectOf(8, 8, 12, 12, 0)})
      EXPECT_EQ(traceListAppendTrace(testsupport::traceOf(r), &regions), ST_OK);
  }
  ~PocketJob() { traceFreeList(&regions); }
  std::vector<testsupport::PathMove> cuts() const {
    std::vector<testsupport::PathMove> out;
    for (const auto &m : testsupport::pathMoves(list.list))
      if (isCut(m.motion)) out.push_back(m);
    return out;
  }
};

// The largest XY distance from a point of the floor the tool may reach (the tool-centre region
// sampled on a grid) to the nearest cut segment at the level.
double largestGap(const std::vector<testsupport::PathMove> &moves, double z) {
  std::vector<std::pair<Point3, Point3>> segments;
  for (size_t i = 0; i + 1 < moves.size(); ++i)
    if (std::fabs(moves[i].p.z - z) < 1e-6 && std::fabs(moves[i + 1].p.z - z) < 1e-6)
      segments.push_back({moves[i].p, moves[i + 1].p});
  double worst = 0;
  for (double x = 1.05; x < 19; x += 0.25)
    for (double y = 1.05; y < 19; y += 0.25) {
      const Point3 p{x, y, z};
      if (wallDistance(p) < kRadius + 0.05) continue;
      double best = 1e9;
      for (const auto &[a, b] : segments) {
        const double ux = b.x - a.x, uy = b.y - a.y, l2 = ux * ux + uy * uy;
        double t = l2 > 0 ? ((p.x - a.x) * ux + (p.y - a.y) * uy) / l2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(a.x + t * ux - p.x, a.y + t * uy - p.y));
      }
      worst = std::max(worst, best);
    }
  return worst;
}

TEST(Path2Pocketing, EveryPatternCutsTheFloorsAndKeepsOffTheWalls) {
  const struct {
    int pattern;
    double stock;
  } cases[] = {{0, 0.0}, {1, 0.0}, {1, 0.3}, {0, 0.3}, {2, 0.0}, {2, 0.3}, {3, 0.0}, {3, 0.3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " stock " << c.stock);
    PocketJob job;
    setField(&job.cut, 280, int32_t(c.pattern));
    setField(&job.cut, 24, c.stock);
    setField(&job.engRet, 144, int32_t(2));
    setField(&job.engRet, 160, 0.5);
    setField(&job.engRet, 176, 5.0);
    ASSERT_EQ(Path2Pocketing(nullptr, nullptr, nullptr, job.tool.get(), &job.cut, &job.engRet, &job.clearance,
                             nullptr, job.regions, job.list.list),
              ST_OK);
    const auto cuts = job.cuts();
    ASSERT_GT(cuts.size(), 20u);
    std::set<long> levels;
    for (const auto &m : cuts) {
      levels.insert(std::lround(m.p.z * 1000));
      EXPECT_GE(wallDistance(m.p), kRadius + c.stock - 0.01) << m.p.x << " " << m.p.y << " " << m.p.z;
    }
    EXPECT_EQ(levels, (std::set<long>{-1000, -2000}));
    // The floor inside the roughing boundary lies within a stepover of a pass.
    EXPECT_LE(largestGap(cuts, -2.0), 0.8 + c.stock + 0.05);
  }
}

TEST(Path2Pocketing, RefusesWhatTheFrameRefuses) {
  PocketJob job;
  EXPECT_EQ(Path2Pocketing(nullptr, nullptr, nullptr, job.tool.get(), &job.cut, &job.engRet, &job.clearance, nullptr,
                           nullptr, job.list.list),
            ST_BAD_ARGS);
  setField(&job.cut, 8, 0.0);
  EXPECT_EQ(Path2Pocketing(nullptr, nullptr, nullptr, job.tool.get(), &job.cut, &job.engRet, &job.clearance, nullptr,
                           job.regions, job.list.list),
            ST_BAD_TOLERANCE);
}

// Wall passes: cuts closer to a wall than the roughing boundary, by level.
std::map<long, int> wallCutsByLevel(const std::vector<testsupport::PathMove> &cuts, double roughStock) {
  std::map<long, int> out;
  for (const auto &m : cuts)
    if (wallDistance(m.p) < kRadius + roughStock - 0.02) ++out[std::lround(m.p.z * 1000)];
  return out;
}

TEST(Path2AdvancedPocketing, WallPassesFromFinishingToRoughingStock) {
  const struct {
    const char *name;
    double roughStock, finishStock, finishStep;
    int finalOnly;
    int passCount;          // the cut block's pass count after the run (5 before)
    std::set<long> wallLevels;
  } cases[] = {
      {"three steps of a third", 1.0, 0.0, 0.4, 0, 4, {-1000, -2000}},
      {"lowest level only", 1.0, 0.0, 0.4, 1, 4, {-2000}},
      {"equal stock: no finishing", 0.5, 0.5, 0.4, 0, 5, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PocketJob job;
    setField(&job.cut, 280, int32_t(1));
    setField(&job.cut, 24, c.roughStock);
    setField(&job.cut, 272, c.finishStock);
    setField(&job.cut, 56, int32_t(1));
    setField(&job.cut, 240, c.finishStep);
    setField(&job.cut, 96, int32_t(5));
    setField(&job.cut, 112, int32_t(c.finalOnly));
    setField(&job.engRet, 4, int32_t(4));
    setField(&job.engRet, 72, int32_t(4));
    ASSERT_EQ(Path2AdvancedPocketing(nullptr, nullptr, nullptr, job.tool.get(), &job.cut, &job.engRet,
                                     &job.clearance, nullptr, job.regions, job.list.list),
              ST_OK);
    int32_t count = 0, engage = -1, retract = -1;
    std::memcpy(&count, reinterpret_cast<const unsigned char *>(&job.cut) + 96, sizeof count);
    std::memcpy(&engage, reinterpret_cast<const unsigned char *>(&job.engRet) + 4, sizeof engage);
    std::memcpy(&retract, reinterpret_cast<const unsigned char *>(&job.engRet) + 72, sizeof retract);
    EXPECT_EQ(count, c.passCount);
    EXPECT_EQ(engage, 0);
    EXPECT_EQ(retract, 0);
    const auto cuts = job.cuts();
    std::set<long> wallLevels;
    for (const auto &[level, n] : wallCutsByLevel(cuts, c.roughStock)) wallLevels.insert(level);
    EXPECT_EQ(wallLevels, c.wallLevels);
    for (const auto &m : cuts) EXPECT_GE(wallDistance(m.p), kRadius + c.finishStock - 0.01);
    // The last wall pass runs at the finishing stock.
    if (!c.wallLevels.empty()) {
      double nearest = 1e9;
      for (const auto &m : cuts) nearest = std::min(nearest, wallDistance(m.p));
      EXPECT_NEAR(nearest, kRadius + c.finishStock, 0.02);
    }
  }
}

TEST(Path2AdvancedPocketing, DeferredFinishingAfterAllRoughing) {
  PocketJob job;
  setField(&job.cut, 280, int32_t(1));
  setField(&job.cut, 24, 1.0);
  setField(&job.cut, 56, int32_t(1));
  setField(&job.cut, 240, 0.5);
  setField(&job.cut, 116, int32_t(1));
  ASSERT_EQ(Path2AdvancedPocketing(nullptr, nullptr, nullptr, job.tool.get(), &job.cut, &job.engRet, &job.clearance,
                                   nullptr, job.regions, job.list.list),
            ST_OK);
  // Once a wall pass was cut (inside the roughing stock), no roughing pass further in follows;
  // the wall passes end on the roughing boundary itself.
  bool finishing = false;
  int wall = 0;
  for (const auto &m : job.cuts()) {
    const double d = wallDistance(m.p);
    if (d < kRadius + 1.0 - 0.02) ++wall, finishing = true;
    if (finishing) {
      EXPECT_LE(d, kRadius + 1.0 + 0.02) << "roughing after finishing at " << m.p.x << " " << m.p.y << " " << m.p.z;
    }
  }
  EXPECT_GT(wall, 8);
}

TEST(Path2AdvancedPocketing, FinishingStepRefused) {
  PocketJob job;
  setField(&job.cut, 24, 1.0);
  setField(&job.cut, 56, int32_t(3));
  EXPECT_EQ(Path2AdvancedPocketing(nullptr, nullptr, nullptr, job.tool.get(), &job.cut, &job.engRet, &job.clearance,
                                   nullptr, job.regions, job.list.list),
            -61);
  EXPECT_TRUE(testsupport::pathMoves(job.list.list).empty());
}

}  // namespace

namespace {

// A helix engage stays a helix between offset passes; between parallel, spiral or radial passes it
// becomes a ramp along the pass.
TEST(Path2Pocketing, HelixEngageOnlyForOffsetCuts) {
  for (const int pattern : {1, 0, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "pattern " << pattern);
    PocketJob job;
    setField(&job.cut, 280, int32_t(pattern));
    setField(&job.engRet, 144, int32_t(8));
    setField(&job.engRet, 160, 0.5);
    setField(&job.engRet, 176, 5.0);
    setField(&job.engRet, 184, 0.5);
    ASSERT_EQ(Path2Pocketing(nullptr, nullptr, nullptr, job.tool.get(), &job.cut, &job.engRet, &job.clearance,
                             nullptr, job.regions, job.list.list),
              ST_OK);
    std::map<int, int> motions;
    for (const auto &m : testsupport::pathMoves(job.list.list)) ++motions[m.motion];
    EXPECT_GT(motions[MOTION_CUT] + motions[MOTION_CUT_TRANSITION], 20);
    if (pattern == 1) {
      EXPECT_GT(motions[MOTION_HELIXRAMP_ENGAGE], 0);
    } else {
      EXPECT_EQ(motions[MOTION_HELIXRAMP_ENGAGE], 0);
    }
    if (pattern == 0 || pattern == 3) {
      EXPECT_GT(motions[MOTION_PATHRAMP_ENGAGE], 0);
    }
  }
}

}  // namespace
