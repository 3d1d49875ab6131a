// Engraving: along the curves level by level, and into the areas to the depth at which the tool's
// width fills them. Cut depths are judged against the tool's own outline and the distance of
// each cut point to the area boundary, computed here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/geom.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/Path2.h"
#include "milling/proj.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/trace_build.h"
#include "trace/trace.h"

namespace {

using testsupport::P;
using testsupport::setField;

struct EngraveJob {
  testsupport::MillToolPtr tool;
  ToolRef ref{};
  MillCutParams cut{};
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  ClsList *list = nullptr;

  explicit EngraveJob(testsupport::MillToolPtr t) : tool(std::move(t)) {
    bsInitTolerances(1);
    ref.kind = TOOL_KIND_MILL;
    ref.tool = tool.get();
    clearance.mode = 3;
    clearance.absolute = 20;
    setField(&cut, 8, 0.01);
    setField(&cut, 16, 0.01);
    EXPECT_EQ(clsCreate(&list), ST_OK);
    list->matrix[0] = list->matrix[4] = list->matrix[8] = 1.0;
    EXPECT_EQ(clsAddPostWord("MOTION", "START", list), ST_OK);
  }
  ~EngraveJob() {
    ref.tool = nullptr;
    clsFree(&list);
  }
  // Rough depth and step below the curves' top.
  void depth(double total, double step) {
    setField(&cut, 744, total);
    setField(&cut, 304, step);
  }
  void toCondition(int side, int vCutting) {
    setField(&cut, 280, int32_t(1));
    setField(&cut, 60, int32_t(side));
    setField(&cut, 364, int32_t(vCutting));
  }
  int run(TraceList regions) {
    return Path2Engraving(nullptr, nullptr, nullptr, &ref, &cut, &engRet, &clearance, regions, list);
  }
};

std::vector<testsupport::PathMove> cuts(const ClsList *list) {
  std::vector<testsupport::PathMove> out;
  for (const auto &m : testsupport::pathMoves(list))
    if (m.motion == MOTION_CUT) out.push_back(m);
  return out;
}

int linkCount(const ClsList *list) {
  int n = 0;
  for (const auto &m : testsupport::pathMoves(list))
    if (m.motion == MOTION_RETRACT) ++n;
  return n;
}

TEST(Path2Engraving, OnCurvesEveryLevelRunsTheOtherWay) {
  const struct Case {
    const char *name;
    std::vector<P> curve;
    bool closed;
  } cases[] = {
      {"open", {{0, 0, 2}, {10, 0, 2}, {10, 5, 2}}, false},
      {"closed", {{0, 0, 2}, {10, 0, 2}, {10, 5, 2}, {0, 5, 2}, {0, 0, 2}}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EngraveJob job(testsupport::standardMillTool(1.0, 0.5));
    job.depth(3, 1);
    testsupport::OwnedList regions({c.curve});
    ASSERT_EQ(job.run(regions.list), ST_OK);
    const auto moves = cuts(job.list);
    // Three levels below the curve's top, each the whole curve.
    std::vector<double> levels;
    for (const auto &m : moves)
      if (levels.empty() || std::fabs(levels.back() - m.p.z) > 1e-9) levels.push_back(m.p.z);
    ASSERT_EQ(levels.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(levels[i], 2.0 - (i + 1), 1e-9);
    ASSERT_EQ(moves.size(), 3 * c.curve.size());
    for (size_t level = 0; level < 3; ++level)
      for (size_t k = 0; k < c.curve.size(); ++k) {
        // Forwards, backwards, forwards (a closed curve too, since its end is its start).
        const P &e = c.curve[level % 2 == 0 ? k : c.curve.size() - 1 - k];
        const Point3 &p = moves[level * c.curve.size() + k].p;
        EXPECT_NEAR(p.x, e.x, 1e-9);
        EXPECT_NEAR(p.y, e.y, 1e-9);
      }
    // No way up to the clearance and back between the levels: the retracts are the lead-out's.
    EXPECT_LE(linkCount(job.list), 1);
  }
}

TEST(Path2Engraving, OnCurvesLinksTwoCurvesThroughTheClearance) {
  EngraveJob job(testsupport::standardMillTool(1.0, 0.5));
  job.depth(1, 1);
  testsupport::OwnedList regions({{{0, 0, 0}, {10, 0, 0}}, {{0, 5, 0}, {10, 5, 0}}});
  ASSERT_EQ(job.run(regions.list), ST_OK);
  const auto all = testsupport::pathMoves(job.list);
  const auto moves = cuts(job.list);
  ASSERT_EQ(moves.size(), 4u);
  // Between the two curves the tool leaves the cut, higher than the curves.
  double highest = -1e9;
  bool between = false;
  for (const auto &m : all) {
    if (m.motion == MOTION_CUT && m.p.y == 5.0) break;
    if (between) highest = std::max(highest, m.p.z);
    if (m.motion == MOTION_CUT && m.p.x == 10.0) between = true;
  }
  EXPECT_GT(highest, 0.0);
}

// Distance from (x, y) to the boundary of the rectangle [0, w] x [0, h], inside it.
double insideDistance(double x, double y, double w, double h) {
  return std::min({x, w - x, y, h - y});
}

TEST(Path2Engraving, ToConditionCarvesTheStrokeToTheToolsWidth) {
  // A stroke 40 long and 10 wide, engraved with a V-cutting medial axis: at the middle line the
  // tool fills the width, so its radius at the height above the tip is half the width.
  const struct Case {
    const char *name;
    testsupport::MillToolPtr (*tool)();
  } cases[] = {
      {"ball", [] { return testsupport::standardMillTool(20.0, 10.0); }},
      {"vee", [] {
         MillTool *t = nullptr;
         EXPECT_EQ(MTOOLCreate("v", 0, 0.2, 0.0, 20.0, 50.0, 45.0, 0.0, 0, 0.0, MTOOL_TAPER_FLAT, 6.0, 0.0, nullptr,
                               &t),
                   ST_OK);
         return testsupport::MillToolPtr(t);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EngraveJob job(c.tool());
    job.depth(8, 8);
    job.toCondition(1, 1);
    testsupport::OwnedList regions({testsupport::rectOf(0, 0, 40, 10)});
    ASSERT_EQ(job.run(regions.list), ST_OK);
    ASSERT_FALSE(cuts(job.list).empty());
    double middleHeight = 0;
    ASSERT_EQ(MTOOLGetHeightAtRadius(job.tool.get(), 5.0, &middleHeight), ST_OK);
    bool reachedMiddle = false;
    const auto moves = testsupport::pathMoves(job.list);
    for (size_t i = 1; i < moves.size(); ++i) {
      if (moves[i].motion != MOTION_CUT) continue;
      const Point3 a = moves[i - 1].p, b = moves[i].p;
      for (int k = 0; k <= 20; ++k) {
        const double f = k / 20.0;
        const Point3 q{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
        const double d = insideDistance(q.x, q.y, 40, 10);
        ASSERT_GE(d, -1e-3) << "cut outside the stroke at " << q.x << " " << q.y;
        // Never deeper than where the tool's width at the surface reaches the boundary.
        double h = 0;
        ASSERT_EQ(MTOOLGetHeightAtRadius(job.tool.get(), std::max(d, 0.0), &h), ST_OK);
        EXPECT_LE(-q.z, h + 0.02) << "at " << q.x << " " << q.y << " " << q.z;
        if (std::fabs(q.y - 5.0) < 1e-3 && q.x > 6 && q.x < 34) {
          EXPECT_NEAR(q.z, -middleHeight, 0.02);
          reachedMiddle = true;
        }
      }
    }
    EXPECT_TRUE(reachedMiddle);
  }
}

TEST(Path2Engraving, ToConditionWithAFlatToolCutsTheOffsetAtEveryLevel) {
  // A flat end mill of radius 2 in a 40 x 20 area, three levels, no medial axis: at every level
  // the tool centre runs round the area 2 inside its boundary and never nearer to it.
  EngraveJob job(testsupport::standardMillTool(4.0, 0.0));
  job.depth(3, 1);
  job.toCondition(1, 0);
  testsupport::OwnedList regions({testsupport::rectOf(0, 0, 40, 20)});
  ASSERT_EQ(job.run(regions.list), ST_OK);
  std::vector<double> levels;
  int onOffset = 0;
  for (const auto &m : cuts(job.list)) {
    const double d = insideDistance(m.p.x, m.p.y, 40, 20);
    EXPECT_GE(d, 2.0 - 0.02) << "at " << m.p.x << " " << m.p.y << " " << m.p.z;
    if (std::fabs(d - 2.0) < 0.02) ++onOffset;
    if (std::find_if(levels.begin(), levels.end(), [&](double z) { return std::fabs(z - m.p.z) < 1e-6; }) ==
        levels.end())
      levels.push_back(m.p.z);
  }
  std::sort(levels.begin(), levels.end());
  ASSERT_EQ(levels.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(levels[i], -3.0 + i, 1e-6);
  EXPECT_GE(onOffset, 12);
}

TEST(Path2Engraving, RefusesMissingInputsAndEmptiesTheList) {
  EngraveJob job(testsupport::standardMillTool(1.0, 0.0));
  testsupport::OwnedList regions({{{0, 0, 0}, {10, 0, 0}}});
  EXPECT_EQ(job.run(nullptr), ST_BAD_ARGS);
  EXPECT_EQ(Path2Engraving(nullptr, nullptr, nullptr, nullptr, &job.cut, &job.engRet, &job.clearance, regions.list,
                           job.list),
            ST_BAD_ARGS);
  ToolRef turning{};
  turning.kind = TOOL_KIND_TURN;
  turning.tool = job.tool.get();
  EXPECT_EQ(Path2Engraving(nullptr, nullptr, nullptr, &turning, &job.cut, &job.engRet, &job.clearance, regions.list,
                           job.list),
            ST_BAD_ARGS);
  EXPECT_EQ(job.list->records, nullptr);
}

TEST(Path2BuildEngraveModel, LeftSideFramesTheAreas) {
  bsInitTolerances(1);
  auto tool = testsupport::standardMillTool(2.0, 0.0);
  ToolRef ref{TOOL_KIND_MILL, nullptr, tool.get()};
  testsupport::OwnedList regions({testsupport::rectOf(0, 0, 10, 10)});
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    GeomSet *model = nullptr;
    Proj *proj = nullptr;
    ASSERT_EQ(Path2BuildEngraveModel(side, 0.01, 0.01, nullptr, 3.0, &ref, regions.list, &model, &proj), ST_OK);
    BBox box{};
    geomGetBox(model, &box);
    // A frame twice the reach (radius 1) round the areas on the left side.
    const double m = side == 1 ? 2.0 : 0.0;
    EXPECT_NEAR(box.minX, -m, 1e-9);
    EXPECT_NEAR(box.maxY, 10 + m, 1e-9);
    EXPECT_NEAR(box.maxZ, 3.0, 1e-9);
    ASSERT_NE(proj, nullptr);
    projFree(&proj);
    geomFree(&model);
  }
  ref.tool = nullptr;
}

}  // namespace
