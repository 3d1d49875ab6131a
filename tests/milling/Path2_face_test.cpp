// Facing a square face with a square boss standing on it: the tool must sweep the whole face
// (up to the outer boundary) at every level and never come closer to the boss than its radius
// plus the stock left.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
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

// XY distance to the boss (8..12 square); 0 inside it.
double bossDistance(const Point3 &p) {
  const double dx = std::max({8 - p.x, 0.0, p.x - 12});
  const double dy = std::max({8 - p.y, 0.0, p.y - 12});
  return std::hypot(dx, dy);
}

struct FaceJob {
  testsupport::MillToolPtr tool = testsupport::standardMillTool(2 * kRadius, 0.0);
  MillCutParams cut{};
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  testsupport::OwnedCls list;
  TraceList regions = nullptr;

  explicit FaceJob(bool withBoss = true) {
    setField(&cut, 8, 0.01);
    setField(&cut, 16, 0.01);
    setField(&cut, 64, int32_t(1));
    setField(&cut, 72, 0.8);      // stepover
    setField(&cut, 744, 1.0);     // rough depth
    setField(&cut, 304, 0.5);     // per cut
    clearance.mode = 3;
    clearance.absolute = 5;
    std::vector<std::vector<testsupport::P>> loops{testsupport::rectOf(0, 0, 20, 20, 0)};
    if (withBoss) loops.push_back(testsupport::rectOf(8, 8, 12, 12, 0));
    for (const auto &r : loops) EXPECT_EQ(traceListAppendTrace(testsupport::traceOf(r), &regions), ST_OK);
  }
  ~FaceJob() { traceFreeList(&regions); }
  int face() {
    return Path2Facing(nullptr, nullptr, nullptr, tool.get(), &cut, &engRet, &clearance, nullptr, regions, list.list);
  }
  std::vector<testsupport::PathMove> cuts() const {
    std::vector<testsupport::PathMove> out;
    for (const auto &m : testsupport::pathMoves(list.list))
      if (m.motion == MOTION_CUT || m.motion == MOTION_CUT_TRANSITION) out.push_back(m);
    return out;
  }
};

// The largest distance from a point of the face (inside the boundary, clear of the boss by the
// tool and the stock) to the nearest cut segment at the level: the tool sweeps the face where this
// stays within its radius.
double largestGap(const std::vector<testsupport::PathMove> &moves, double z, double stock) {
  std::vector<std::pair<Point3, Point3>> segments;
  for (size_t i = 0; i + 1 < moves.size(); ++i)
    if (std::fabs(moves[i].p.z - z) < 1e-6 && std::fabs(moves[i + 1].p.z - z) < 1e-6)
      segments.push_back({moves[i].p, moves[i + 1].p});
  double worst = 0;
  for (double x = 0.1; x < 20; x += 0.25)
    for (double y = 0.1; y < 20; y += 0.25) {
      const Point3 p{x, y, z};
      if (bossDistance(p) < stock + 0.05) continue;
      double best = 1e9;
      for (const auto &[a, b] : segments) {
        const double ux = b.x - a.x, uy = b.y - a.y, l2 = ux * ux + uy * uy;
        const double t = std::clamp(l2 > 0 ? ((p.x - a.x) * ux + (p.y - a.y) * uy) / l2 : 0.0, 0.0, 1.0);
        best = std::min(best, std::hypot(a.x + t * ux - p.x, a.y + t * uy - p.y));
      }
      worst = std::max(worst, best);
    }
  return worst;
}

TEST(Path2Facing, SweepsTheWholeFaceAndKeepsOffTheBoss) {
  const struct {
    int pattern;
    double stock;
  } cases[] = {{0, 0.0}, {0, 0.3}, {1, 0.0}, {2, 0.3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " stock " << c.stock);
    FaceJob job;
    setField(&job.cut, 280, int32_t(c.pattern));
    setField(&job.cut, 24, c.stock);
    // Linear cuts reach the boss's sides only with the pass round it.
    setField(&job.cut, 364, int32_t(c.pattern == 0));
    ASSERT_EQ(job.face(), ST_OK);
    const auto cuts = job.cuts();
    ASSERT_GT(cuts.size(), 20u);
    std::set<long> levels;
    for (const auto &m : cuts) {
      levels.insert(std::lround(m.p.z * 1000));
      EXPECT_GE(bossDistance(m.p), kRadius + c.stock - 0.01) << m.p.x << " " << m.p.y << " " << m.p.z;
    }
    EXPECT_EQ(levels, (std::set<long>{-500, -1000}));
    for (const double z : {-0.5, -1.0}) EXPECT_LE(largestGap(cuts, z, c.stock), kRadius + 0.01) << "level " << z;
  }
}

TEST(Path2Facing, OpenRegionAndPatternWithoutPasses) {
  {
    SCOPED_TRACE("open region");
    FaceJob job(false);
    traceFreeList(&job.regions);
    ASSERT_EQ(traceListAppendTrace(testsupport::traceOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), &job.regions), ST_OK);
    job.list.motion(MOTION_CUT).at(1, 1, 1);
    EXPECT_EQ(job.face(), ST_OPEN_LOOPS);
    EXPECT_TRUE(testsupport::pathMoves(job.list.list).empty());
  }
  {
    SCOPED_TRACE("pattern 3");
    FaceJob job;
    setField(&job.cut, 280, int32_t(3));
    EXPECT_EQ(job.face(), ST_OK);
    EXPECT_TRUE(job.cuts().empty());
  }
}

// Linear cuts get their ramps from the ramp builder: a zigzag for the linear engage, a ramp along
// the boundary for the helix engage.
TEST(Path2Facing, LinearCutsRampByEngageKind) {
  const struct {
    int engage;
    int motion;
  } cases[] = {{7, MOTION_LINEARRAMP_ENGAGE}, {8, MOTION_PATHRAMP_ENGAGE}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "engage " << c.engage);
    FaceJob job;
    setField(&job.cut, 280, int32_t(0));
    setField(&job.engRet, 144, int32_t(c.engage));
    setField(&job.engRet, 160, 0.3);
    setField(&job.engRet, 168, 2.0);
    setField(&job.engRet, 176, 5.0);
    ASSERT_EQ(job.face(), ST_OK);
    std::map<int, int> motions;
    for (const auto &m : testsupport::pathMoves(job.list.list)) ++motions[m.motion];
    EXPECT_GT(motions[c.motion], 0);
    EXPECT_EQ(motions[MOTION_HELIXRAMP_ENGAGE], 0);
  }
}

}  // namespace
