// Re-machining a square pocket after a larger tool: the larger tool (radius 3) left the corners,
// which the smaller one (radius 1) must clear without cutting anywhere else or touching a wall.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
constexpr double kLargeRadius = 3.0;

double wallDistance(const Point3 &p) { return std::min({p.x, p.y, 20 - p.x, 20 - p.y}); }

// Material the larger tool left in the 20 x 20 pocket, its centre kept off the walls by its radius
// and the stock: where none of its positions reached.
bool leftByLargeTool(double x, double y, double stock) {
  const double cx = std::clamp(x, kLargeRadius + stock, 20 - kLargeRadius - stock);
  const double cy = std::clamp(y, kLargeRadius + stock, 20 - kLargeRadius - stock);
  return std::hypot(x - cx, y - cy) > kLargeRadius + 1e-9;
}

// Reachable by the smaller tool leaving the stock.
bool reachable(double x, double y, double stock) {
  const double cx = std::clamp(x, kRadius + stock, 20 - kRadius - stock);
  const double cy = std::clamp(y, kRadius + stock, 20 - kRadius - stock);
  return std::hypot(x - cx, y - cy) <= kRadius - 0.02;
}

struct RemachineJob {
  testsupport::MillToolPtr tool = testsupport::standardMillTool(2 * kRadius, 0.0);
  MillCutParams cut{};
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  testsupport::OwnedCls list;
  TraceList regions = nullptr;

  RemachineJob() {
    setField(&cut, 8, 0.01);
    setField(&cut, 16, 0.01);
    setField(&cut, 64, int32_t(1));
    setField(&cut, 72, 0.5);      // stepover
    setField(&cut, 744, 1.0);     // rough depth
    setField(&cut, 304, 1.0);
    setField(&cut, 280, int32_t(1));  // after pocketing
    setField(&cut, 256, 2 * kLargeRadius);
    clearance.mode = 3;
    clearance.absolute = 5;
    EXPECT_EQ(traceListAppendTrace(testsupport::traceOf(testsupport::rectOf(0, 0, 20, 20, 0)), &regions), ST_OK);
  }
  ~RemachineJob() { traceFreeList(&regions); }
  int run() {
    return Path2Remachining(nullptr, nullptr, nullptr, tool.get(), &cut, &engRet, &clearance, nullptr, regions,
                            list.list);
  }
  std::vector<testsupport::PathMove> cuts() const {
    std::vector<testsupport::PathMove> out;
    for (const auto &m : testsupport::pathMoves(list.list))
      if (m.motion == MOTION_CUT || m.motion == MOTION_CUT_TRANSITION) out.push_back(m);
    return out;
  }
};

double segmentDistance(const Point3 &p, const Point3 &a, const Point3 &b) {
  const double ux = b.x - a.x, uy = b.y - a.y, l2 = ux * ux + uy * uy;
  const double t = std::clamp(l2 > 0 ? ((p.x - a.x) * ux + (p.y - a.y) * uy) / l2 : 0.0, 0.0, 1.0);
  return std::hypot(a.x + t * ux - p.x, a.y + t * uy - p.y);
}

TEST(Path2Remachining, CutsOnlyWhereTheLargerToolCouldNotReach) {
  // The larger tool pocketed the square, or profiled it on the inside (the left of the
  // counter-clockwise square) climbing or conventional: the rest lies in the inside corners.
  const struct {
    const char *name;
    int reference, side, cutDirection;
    double stock;
  } cases[] = {
      {"pocketing", 1, 0, 0, 0.0},
      {"pocketing with stock", 1, 0, 0, 0.2},
      {"profiling on the left, climb", 2, 1, 0, 0.0},
      {"profiling on the left, conventional", 2, 1, 1, 0.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const double stock = c.stock;
    RemachineJob job;
    setField(&job.cut, 24, stock);
    setField(&job.cut, 280, int32_t(c.reference));
    setField(&job.cut, 60, int32_t(c.side));
    setField(&job.cut, 32, int32_t(c.cutDirection));
    ASSERT_EQ(job.run(), ST_OK);
    const auto cuts = job.cuts();
    ASSERT_GT(cuts.size(), 4u);
    // The rest material on a fine grid.
    std::vector<Point3> rest;
    for (double x = 0.025; x < 20; x += 0.05)
      for (double y = 0.025; y < 20; y += 0.05)
        if (leftByLargeTool(x, y, stock)) rest.push_back({x, y, -1});
    std::set<int> corners;
    for (const auto &m : cuts) {
      EXPECT_NEAR(m.p.z, -1.0, 1e-6);
      EXPECT_GE(wallDistance(m.p), kRadius + stock - 0.01) << m.p.x << " " << m.p.y;
      // The tool touches rest material wherever it cuts.
      double nearest = 1e9;
      for (const auto &q : rest) nearest = std::min(nearest, std::hypot(q.x - m.p.x, q.y - m.p.y));
      EXPECT_LE(nearest, kRadius + 0.05) << m.p.x << " " << m.p.y;
      corners.insert((m.p.x > 10) + 2 * (m.p.y > 10));
    }
    EXPECT_EQ(corners.size(), 4u);
    // Every bit of the rest the small tool can reach (less the stock) is swept.
    double worst = 0;
    for (const auto &q : rest) {
      if (!reachable(q.x, q.y, stock)) continue;
      double best = 1e9;
      for (size_t i = 0; i + 1 < cuts.size(); ++i) best = std::min(best, segmentDistance(q, cuts[i].p, cuts[i + 1].p));
      worst = std::max(worst, best);
    }
    EXPECT_LE(worst, kRadius + 0.02);
  }
}

TEST(Path2Remachining, ToleranceAndReferenceCases) {
  const struct {
    const char *name;
    double tolerance, finishTolerance, referenceDiameter;
    int status;
    bool cuts;
  } cases[] = {
      {"the mean of the tolerances is enough", 0.0, 0.002, 6.0, ST_OK, true},
      {"both tolerances 0", 0.0, 0.0, 6.0, ST_BAD_TOLERANCE, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RemachineJob job;
    setField(&job.cut, 8, c.tolerance);
    setField(&job.cut, 16, c.finishTolerance);
    setField(&job.cut, 256, c.referenceDiameter);
    EXPECT_EQ(job.run(), c.status);
    EXPECT_EQ(!job.cuts().empty(), c.cuts);
  }
}

}  // namespace
