// Depth levels taken from the part under a region (height grid) or under a profile (probes
// across its segments). The levels are judged against the floor heights of the test parts, not
// against the formulas: they descend, reach the floor and never pass it, and no step is larger
// than its step value.

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "core/array.h"
#include "core/status.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "milling/tah.h"
#include "simulation/GBUFF.h"
#include "simulation/GBUFFSCAN.h"
#include "support/mill_job.h"
#include "support/proj_part.h"
#include "support/rect_nest.h"
#include "support/trace_build.h"

namespace {

using testsupport::MillJob;
using testsupport::Rect;
using testsupport::RectNest;

// Floor at -2 for x below 5 and at -4 beyond, over [0, 10] x [0, 10].
std::vector<testsupport::Triangle3> steppedFloor() {
  return testsupport::heightField(0, 0, 10, 10, 20, 20, [](double x, double) { return x < 5 ? -2.0 : -4.0; });
}

std::vector<double> levelsOf(BsList ring) {
  std::vector<double> out;
  auto *head = static_cast<PassRecord *>(ring);
  if (!head) return out;
  PassRecord *r = head;
  do {
    out.push_back(r->z);
    r = r->next;
  } while (r != head);
  return out;
}

// Levels from the top down to the floor: descending, the last on the floor, the rough part
// stepped by at most roughStep, the finish band (the last finishDepth) by at most finishStep.
void expectLevelsToFloor(const std::vector<double> &levels, double top, double floor, double roughStep,
                         double finishDepth, double finishStep) {
  ASSERT_FALSE(levels.empty());
  EXPECT_NEAR(levels.back(), floor, 1e-4);
  double above = top;
  for (double z : levels) {
    EXPECT_LT(z, above - 1e-9);
    EXPECT_GE(z, floor - 1e-4) << "a level below the floor";
    const bool finish = z < floor + finishDepth - 1e-6;
    EXPECT_LE(above - z, (finish ? finishStep : roughStep) + 1e-9) << "at " << z;
    above = z;
  }
}

struct RegionGrid {
  GBuff *grid = nullptr;
  RegionGrid(Proj *proj, const Trace *outer) {
    GBuffRegionSource source{proj->intol, proj->outol, proj->tool, proj->part, proj->grid};
    EXPECT_EQ(GBUFFCreateForRegions(outer, &source, &grid), ST_OK);
  }
  ~RegionGrid() { GBUFFFree(&grid); }
};

TEST(TahDepthLevelsFromGrid, DownToTheLowestFloorUnderTheRegion) {
  MillJob job(steppedFloor(), 2.0, 0.0, 0.01, 1.0);
  const struct {
    Rect region;
    double top, roughStep, finishDepth, finishStep, floor;
  } cases[] = {
      {{1, 1, 9, 9}, 0, 1.5, 1, 0.5, -4},     // over both steps: the lower one counts
      {{1, 1, 3.5, 9}, 0, 1.5, 1, 0.5, -2},   // over the upper step only
      {{1, 1, 9, 9}, -3.5, 1, 1, 0.25, -4},   // less depth than the finish depth: finish steps only
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.region.x1 << " top " << c.top);
    RectNest region({c.region});
    auto *node = static_cast<TraceNest *>(region.nest);
    RegionGrid grid(job.proj, node->trace);
    BsList out = nullptr;
    ASSERT_EQ(tahDepthLevelsFromGrid({0, c.top, c.roughStep, c.finishDepth, c.finishStep, nullptr, node, grid.grid,
                                      &out}),
              ST_OK);
    expectLevelsToFloor(levelsOf(out), c.top, c.floor, c.roughStep, c.finishDepth, c.finishStep);
    taftraceFreePassList(&out);
  }
}

TEST(TahDepthLevelsFromGrid, OneLevelAtTheTopWithoutDepthOrGrid) {
  MillJob job(steppedFloor(), 2.0, 0.0, 0.01, 1.0);
  RectNest region({{1, 1, 9, 9}});
  auto *node = static_cast<TraceNest *>(region.nest);
  RegionGrid grid(job.proj, node->trace);
  for (GBuff *g : {grid.grid, static_cast<GBuff *>(nullptr)}) {
    // The top lies on the lowest floor (within 1e-6), or no grid was made.
    BsList out = nullptr;
    ASSERT_EQ(tahDepthLevelsFromGrid({0, -4.0000001, 1, 1, 0.5, nullptr, node, g, &out}), ST_OK);
    EXPECT_EQ(levelsOf(out), std::vector<double>{-4.0000001});
    taftraceFreePassList(&out);
  }
}

TEST(TahDepthLevelsFromGrid, IslandTopsRaisedByTheOffset) {
  MillJob job(steppedFloor(), 2.0, 0.0, 0.01, 1.0);
  RectNest region({{1, 1, 9, 9}});
  auto *node = static_cast<TraceNest *>(region.nest);
  RegionGrid grid(job.proj, node->trace);
  ElemArray *extra = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(double)), 25, 25, &extra), ST_OK);
  const double island = -1.25;
  ASSERT_EQ(arrayAppendElem(&island, extra), ST_OK);
  BsList out = nullptr;
  ASSERT_EQ(tahDepthLevelsFromGrid({1e-5, 0, 2, 0, 0, extra, node, grid.grid, &out}), ST_OK);
  const std::vector<double> levels = levelsOf(out);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_NEAR(levels[0], -1.25 + 1e-5, 1e-12);
  EXPECT_NEAR(levels[2], -4, 1e-4);
  taftraceFreePassList(&out);
  arrayFree(extra);
}

struct Probe {
  ElemArray *positions = nullptr;
  SegmentProjector *projector = nullptr;
  explicit Probe(Proj *proj) {
    EXPECT_EQ(arrayCreateElem(int(sizeof(ProjPoint)), 64, 64, &positions), ST_OK);
    EXPECT_EQ(projCreateSegmentProjector(proj, positions, projAppendPoint, nullptr, &projector), ST_OK);
  }
  ~Probe() {
    projFreeSegmentProjector(&projector);
    arrayFree(positions);
  }
};

TEST(TahLowestToolZ, LowestTipAcrossTheProfileSegments) {
  MillJob job(steppedFloor(), 2.0, 0.0, 0.01, 1.0);
  Probe probe(job.proj);
  const struct {
    std::vector<testsupport::P> profile;
    double halfWidth, lowest;
  } cases[] = {
      {{{2, 2, 0}, {2, 8, 0}}, 1.0, -2},                  // over the upper floor
      {{{2, 2, 0}, {8, 2, 0}, {8, 8, 0}}, 1.0, -4},       // its second segment runs over the lower one
      {{{4, 2, 0}, {4, 8, 0}}, 2.5, -4},                  // probes wide enough to reach beyond the step
      {{{4, 2, 0}, {4, 8, 0}}, 0.5, -2},                  // the tool reaches the step's top edge
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.profile.size() << " points, half-width " << c.halfWidth);
    testsupport::OwnedTrace profile(c.profile);
    double lowest = DBL_MAX;
    ASSERT_EQ(tahLowestToolZ(0, 0, c.halfWidth, profile.t, probe.projector, probe.positions, &lowest), ST_OK);
    EXPECT_NEAR(lowest, c.lowest, 1e-6);
  }
  double lowest = DBL_MAX;
  EXPECT_EQ(tahLowestToolZ(0, 0, 1, nullptr, probe.projector, probe.positions, &lowest), ST_BAD_ARGS);
}

TEST(TahDepthLevelsFromProfile, LevelsDownToTheLowestToolPosition) {
  MillJob job(steppedFloor(), 2.0, 0.0, 0.01, 1.0);
  Probe probe(job.proj);
  testsupport::OwnedTrace trace({{2, 2, 0}, {8, 2, 0}, {8, 8, 0}});
  TraceListNode node{};
  node.next = node.prev = &node;
  node.trace = trace.t;
  const struct {
    double top, roughStep, finishDepth, finishStep;
  } cases[] = {
      {0, 1.5, 1, 0.5},
      {-3.2, 1, 2, 0.25},   // 0.8 below the top, less than the finish depth: finish steps to the floor
      {-3, 1, 0, 0},        // no finish depth
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top);
    BsList out = nullptr;
    ASSERT_EQ(tahDepthLevelsFromProfile({0, 0, 1.0, c.top, c.roughStep, c.finishDepth, c.finishStep, &node,
                                         probe.projector, probe.positions, &out}),
              ST_OK);
    expectLevelsToFloor(levelsOf(out), c.top, -4, c.roughStep, c.finishDepth, c.finishStep);
    taftraceFreePassList(&out);
  }
  BsList out = nullptr;
  ASSERT_EQ(tahDepthLevelsFromProfile({0, 0, 1.0, 2, 1, 1, 1, nullptr, probe.projector, probe.positions, &out}),
            ST_OK);
  EXPECT_EQ(levelsOf(out), std::vector<double>{2});
  taftraceFreePassList(&out);
}

}  // namespace
