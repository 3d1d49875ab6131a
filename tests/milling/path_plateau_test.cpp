/*
 * Runs the plateau and steep-area drivers on a small frustum part and checks where the cuts land,
 * which statuses bad settings give and what is left behind after an abort. The tests build a fresh
 * MillJob per run, write settings into its cut block by byte offset, call one of two thin runners
 * and read the moves back from the job's list. Cuts are sorted by height or XY position, and
 * successful paths are also judged for gouges against the raw triangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/geom.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "milling/SBuff.h"
#include "milling/path.h"
#include "milling/proj.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/proj_part.h"

namespace {

using testsupport::MillJob;
using testsupport::PartJudge;
using testsupport::Triangle3;

constexpr double kTol = 0.01;
constexpr double kStep = 0.6;

// A frustum boss on a plate: base 16 x 16 at z 0, top 10 x 10 at z 5 (walls at 59 degrees).
std::vector<Triangle3> steppedPart() {
  std::vector<Triangle3> part;
  const Point3 top[4] = {{3, 3, 5}, {13, 3, 5}, {13, 13, 5}, {3, 13, 5}};
  const Point3 base[4] = {{0, 0, 0}, {16, 0, 0}, {16, 16, 0}, {0, 16, 0}};
  part.push_back({top[0], top[1], top[2]});
  part.push_back({top[0], top[2], top[3]});
  // Side i is a quad split into two triangles; the modulo closes the ring, so i = 3 joins corner 3
  // back to corner 0.
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    part.push_back({base[i], base[j], top[j]});
    part.push_back({base[i], top[j], top[i]});
  }
  // The plate round the boss.
  testsupport::addRectangle(part, -8, -8, 24, 0, 0.0);
  testsupport::addRectangle(part, -8, 16, 24, 24, 0.0);
  // The side pieces span only y 0 to 16 because the two strips already cover the corners. The
  // outer edge at x = -8 is the box limit the abort test compares with.
  testsupport::addRectangle(part, -8, 0, 0, 16, 0.0);
  testsupport::addRectangle(part, 16, 0, 24, 16, 0.0);
  return part;
}

struct Buffer {
  SBuff *buffer = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  ~Buffer() { SBuffFree(&buffer); }
};

// Keeps path order but drops the links, so neighbouring points in the result may belong to
// different passes.
std::vector<Point3> cutsOf(const ClsList *list) {
  std::vector<Point3> out;
  for (const auto &m : testsupport::pathMoves(list))
    if (m.motion == MOTION_CUT) out.push_back(m.p);
  return out;
}

class AbortingHost : public HostServices {
public:
  // hostInstall hands back the host it replaces, which the destructor puts back.
  explicit AbortingHost(int polls) : polls_(polls), previous_(hostInstall(this)) {}
  ~AbortingHost() override { hostInstall(previous_); }
  void pumpEvents() override {
    // Fires once, on the poll that brings the count to zero: 1 aborts at the first poll, 30 at the
    // thirtieth. Later polls go negative and do nothing.
    if (--polls_ == 0) SetUserAbort();
  }

private:
  int polls_;
  HostServices *previous_;
};

int runPlateau(MillJob &job) {
  Buffer b;
  return pathPlateauMachining(nullptr, kStep, b.buffer, nullptr, &job.cut, &job.engRet, &job.clearance, nullptr,
                              &job.proj, job.list);
}

// Takes the same arguments as runPlateau, so the abort test can choose between them with a flag.
int runSteep(MillJob &job) {
  Buffer b;
  return pathParallelSteep(nullptr, kStep, b.buffer, nullptr, &job.cut, &job.engRet, &job.clearance, nullptr,
                           &job.proj, job.list);
}

// Plateau machining cuts the boss's top and the plate, never the walls between.
TEST(PlateauMachining, CutsTheFlatAreasOnly) {
  for (const int pattern : {0, 1}) {
    SCOPED_TRACE(pattern);
    MillJob job(steppedPart(), 2.0, 1.0, kTol, 0.8);
    // Offset 176 holds the slope limit in degrees; the 59 degree walls lie well above 30, so they
    // must be left out.
    testsupport::setField(&job.cut, 176, 30.0);
    testsupport::setField(&job.cut, 280, int32_t(pattern));
    ASSERT_EQ(runPlateau(job), ST_OK);
    int top = 0, floor = 0, wall = 0;
    for (const Point3 &p : cutsOf(job.list)) {
      if (p.z > 4.8) ++top;
      else if (p.z < 0.2) ++floor;
      else ++wall;
    }
    EXPECT_GT(top, 10);
    EXPECT_GT(floor, 10);
    // One stray point in twenty is tolerated, rounded down: 210 flat points allow 10 on the walls.
    EXPECT_LE(wall, (top + floor) / 20) << "cuts on the walls";
    PartJudge judge(job.triangles, *job.tool);
    testsupport::expectNoGouge(judge, testsupport::pathMoves(job.list), 0.25, 3 * kTol);
  }
}

// Slope limits outside 1..89 act as the nearest limit; another pattern makes nothing.
TEST(PlateauMachining, SlopeLimitClampAndUnknownPattern) {
  // The number of moves stands in for the whole path when a clamped limit is compared with the
  // limit it should act as.
  auto records = [](double limit) {
    MillJob job(steppedPart(), 2.0, 1.0, kTol, 1.5);
    testsupport::setField(&job.cut, 176, limit);
    EXPECT_EQ(runPlateau(job), ST_OK) << limit;
    return testsupport::pathMoves(job.list).size();
  };
  EXPECT_EQ(records(0.0), records(1.0));
  EXPECT_EQ(records(95.0), records(89.0));
  MillJob job(steppedPart(), 2.0, 1.0, kTol, 1.5);
  testsupport::setField(&job.cut, 280, int32_t(2));
  EXPECT_EQ(runPlateau(job), PATH_ST_NO_MOVES);
  EXPECT_EQ(job.list->records, nullptr);
}

// Parallel finishing of the steep areas cuts the walls, not the top or the far plate; with both
// scan directions there are passes along X and along Y.
TEST(ParallelSteep, CutsTheWallsInTheScanDirections) {
  struct Case {
    int directions;
    bool alongX, alongY;
  } cases[] = {{0, false, true}, {2, true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.directions);
    MillJob job(steppedPart(), 2.0, 1.0, kTol, 0.8);
    testsupport::setField(&job.cut, 184, 45.0);
    testsupport::setField(&job.cut, 192, int32_t(c.directions));
    ASSERT_EQ(runSteep(job), ST_OK);
    EXPECT_EQ(geomCountMeshes(job.part.get()), 1);
    const auto cuts = cutsOf(job.list);
    int onWalls = 0, elsewhere = 0;
    for (const Point3 &p : cuts) {
      // Both regions keep a margin from the walls, 2 inside the top's edge and 3 outside the base,
      // because the tool's position is offset from the point where it touches a slope.
      const bool topMiddle = p.x > 5 && p.x < 11 && p.y > 5 && p.y < 11;
      const bool farPlate = p.x < -3 || p.x > 19 || p.y < -3 || p.y > 19;
      (topMiddle || farPlate ? elsewhere : onWalls)++;
    }
    EXPECT_GT(onWalls, 20);
    EXPECT_LE(elsewhere, onWalls / 20);
    int xSteps = 0, ySteps = 0;
    // A step counts for an axis only if the other coordinate stands still. Pairs may straddle a
    // link between passes, so more than 5 are needed before a direction counts as present.
    for (size_t i = 1; i < cuts.size(); ++i) {
      const double dx = std::fabs(cuts[i].x - cuts[i - 1].x), dy = std::fabs(cuts[i].y - cuts[i - 1].y);
      if (dx > 0.3 && dy < 1e-6) ++xSteps;
      if (dy > 0.3 && dx < 1e-6) ++ySteps;
    }
    EXPECT_EQ(xSteps > 5, c.alongX) << xSteps;
    EXPECT_EQ(ySteps > 5, c.alongY) << ySteps;
    PartJudge judge(job.triangles, *job.tool);
    testsupport::expectNoGouge(judge, testsupport::pathMoves(job.list), 0.25, 3 * kTol);
  }
}

// Aborts and failures: the list empty, the busy state ended, and the steep driver's floor gone
// from the part.
TEST(SlopeDrivers, AbortsEmptyTheListAndRemoveTheFloor) {
  struct Case {
    const char *name;
    std::function<void(MillJob &)> setUp;
    // Zero means no aborting host is installed, and the status must come from the changed settings
    // alone.
    int abortAfter;
    int status;
  } cases[] = {
      {"aborted at once", [](MillJob &) {}, 1, ST_ABORTED},
      {"aborted later", [](MillJob &) {}, 30, ST_ABORTED},
      {"no stepover", [](MillJob &j) { testsupport::setField(&j.cut, 72, 0.0); }, 0, -61},
      {"tolerances", [](MillJob &j) { j.proj->intol = 0.0, j.proj->outol = 5e-7; }, 0, ST_BAD_TOLERANCE},
  };
  for (const bool steep : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (steep ? " steep" : " plateau"));
      MillJob job(steppedPart(), 2.0, 1.0, kTol, 0.8);
      c.setUp(job);
      const int stamp = job.part->stamp;
      std::unique_ptr<AbortingHost> host;
      // Installed after the job is built, so only polls from here on count; it is destroyed before
      // the job, at the end of each round.
      if (c.abortAfter) host = std::make_unique<AbortingHost>(c.abortAfter);
      EXPECT_EQ(steep ? runSteep(job) : runPlateau(job), c.status);
      EXPECT_EQ(job.list->records, nullptr);
      EXPECT_EQ(IsBusy(), 0);
      EXPECT_EQ(geomCountMeshes(job.part.get()), 1);
      BBox box{};
      geomGetBox(job.part.get(), &box);
      // A floor mesh left behind could widen the box, so its edge must still be the plate's.
      EXPECT_DOUBLE_EQ(box.minX, -8.0);
      // Only the plateau driver must leave the stamp alone; the steep one changes the part while
      // it runs, even though it restores the mesh count.
      if (!steep) {
        EXPECT_EQ(job.part->stamp, stamp);
      }
    }
  }
}

}  // namespace
