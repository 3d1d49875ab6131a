// Plunge roughing of a boss on a plate in a block stock. The plunges are found in the output
// (down to a point and straight back up) and judged against the part by the independent part
// judge, against the stock's top and bottom and against the boss.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "milling/path.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/trace_build.h"

namespace {

using testsupport::setField;

// Lowest points of plunges: reached by a cut from straight above and left straight upwards.
std::vector<Point3> plungeBottoms(const std::vector<testsupport::PathMove> &moves) {
  std::vector<Point3> out;
  for (size_t i = 1; i + 1 < moves.size(); ++i) {
    const Point3 a = moves[i - 1].p, p = moves[i].p, b = moves[i + 1].p;
    if (moves[i].motion != MOTION_CUT) continue;
    if (std::hypot(a.x - p.x, a.y - p.y) < 1e-9 && std::hypot(b.x - p.x, b.y - p.y) < 1e-9 && a.z > p.z &&
        b.z > p.z)
      out.push_back(p);
  }
  return out;
}

// Distance in XY from (x, y) to the rectangle [x0, x1] x [y0, y1] (0 inside).
double rectDistance(double x, double y, double x0, double y0, double x1, double y1) {
  const double dx = std::max({x0 - x, 0.0, x - x1}), dy = std::max({y0 - y, 0.0, y - y1});
  return std::hypot(dx, dy);
}

TEST(pathPlungeRoughing, BossInABlock) {
  bsInitTolerances(1);
  // Plate at z 0 over [0, 30] x [0, 40], a boss [10, 20] x [15, 25] up to 10; the stock block
  // [0, 40]^2 from -5 to 8 reaches past the plate and lies below the boss's top.
  std::vector<testsupport::Triangle3> part;
  testsupport::addRectangle(part, 0, 0, 30, 40, 0);
  for (const auto &t : testsupport::boxTriangles(10, 15, 0, 20, 25, 10)) part.push_back(t);
  const auto block = testsupport::boxTriangles(0, 0, -5, 40, 40, 8);
  const struct Case {
    const char *name;
    double flute;
    double outsideBottom;   // plunge depth where the part is missed
  } cases[] = {{"long flutes stop at the stock bottom", 20, -5}, {"short flutes", 10, -2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto tool = testsupport::standardMillTool(6.0, 0.0);
    tool->fluteLength = c.flute;
    auto partSet = testsupport::meshPart(part);
    auto stockSet = testsupport::meshPart(block);
    Proj *partProj = nullptr, *stockProj = nullptr;
    ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, tool.get(), partSet.get(), &partProj), ST_OK);
    ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, tool.get(), stockSet.get(), &stockProj), ST_OK);
    Stock stock{};
    stock.kind = STOCK_BOX;
    stock.box = BBox{0, 0, -5, 40, 40, 8};
    MillCutParams cut{};
    setField(&cut, 8, 0.01);
    setField(&cut, 16, 0.01);
    setField(&cut, 64, int32_t(1));
    setField(&cut, 72, 4.0);
    MillEngRetParams engRet{};
    setField(&engRet, 8, 2.0);   // engage height above the stock
    ClearancePlane clearance{};
    clearance.mode = 3;
    clearance.absolute = 30;
    ClsList *list = nullptr;
    ASSERT_EQ(clsCreate(&list), ST_OK);
    list->matrix[0] = list->matrix[4] = list->matrix[8] = 1.0;
    ASSERT_EQ(clsAddPostWord("MOTION", "START", list), ST_OK);
    testsupport::OwnedList regions({testsupport::rectOf(0, 0, 40, 40, 0)});

    ASSERT_EQ(pathPlungeRoughing(&stock, stockProj, partProj, &cut, &engRet, &clearance, regions.list, list), ST_OK);
    const auto moves = testsupport::pathMoves(list);
    const auto bottoms = plungeBottoms(moves);
    EXPECT_GT(bottoms.size(), 30u);
    bool outside = false;
    for (const Point3 &p : bottoms) {
      EXPECT_GE(p.z, -5 - 1e-9) << "below the stock at " << p.x << " " << p.y;
      // Where the tool would stand on the boss the stock lies below the part: no plunge.
      EXPECT_GT(rectDistance(p.x, p.y, 10, 15, 20, 25), 3 - 0.05) << "plunge onto the boss at " << p.x << " " << p.y;
      if (p.x > 33.5) {
        EXPECT_NEAR(p.z, c.outsideBottom, 1e-9);
        outside = true;
      } else if (p.x < 26) {
        EXPECT_NEAR(p.z, 0.0, 0.02);   // onto the plate
      }
    }
    EXPECT_TRUE(outside);
    // Every plunge starts at the engage height above the stock's top.
    for (size_t i = 1; i + 1 < moves.size(); ++i) {
      const bool isBottom = std::any_of(bottoms.begin(), bottoms.end(), [&](const Point3 &b) {
        return b.x == moves[i].p.x && b.y == moves[i].p.y && b.z == moves[i].p.z;
      });
      if (moves[i].motion == MOTION_CUT && isBottom) {
        EXPECT_NEAR(moves[i - 1].p.z, 10.0, 0.02);
      }
    }
    testsupport::PartJudge judge(part, *tool);
    testsupport::expectNoGouge(judge, moves, 0.25, 0.02);
    // The block's engage and retract modes are left at plain moves.
    int32_t engage = 0, retract = 0;
    std::memcpy(&engage, reinterpret_cast<unsigned char *>(&engRet) + 4, 4);
    std::memcpy(&retract, reinterpret_cast<unsigned char *>(&engRet) + 72, 4);
    EXPECT_EQ(engage, 1);
    EXPECT_EQ(retract, 1);
    clsFree(&list);
    projFree(&partProj);
    projFree(&stockProj);
  }
}

TEST(pathPlungeRoughing, RefusesMissingInputs) {
  bsInitTolerances(1);
  std::vector<testsupport::Triangle3> plate;
  testsupport::addRectangle(plate, 0, 0, 40, 40, 0);
  testsupport::MillJob job(plate, 6.0, 0.0, 0.01, 4.0);
  Stock stock{};
  testsupport::OwnedList regions({testsupport::rectOf(0, 0, 40, 40, 0)});
  EXPECT_EQ(pathPlungeRoughing(&stock, nullptr, job.proj, &job.cut, &job.engRet, &job.clearance, regions.list,
                               job.list),
            ST_BAD_ARGS);
  EXPECT_EQ(pathPlungeRoughing(nullptr, job.proj, job.proj, &job.cut, &job.engRet, &job.clearance, regions.list,
                               job.list),
            ST_BAD_ARGS);
  EXPECT_EQ(pathPlungeRoughing(&stock, job.proj, job.proj, &job.cut, &job.engRet, &job.clearance, nullptr, job.list),
            ST_BAD_ARGS);
  EXPECT_EQ(job.list->records, nullptr);
}

}  // namespace
