/*
 * Runs pencil tracing and valley remachining over one rectangular pocket and checks the toolpaths
 * they leave. A test builds a job on the pocket mesh, writes the cut parameters by byte offset,
 * calls a driver and then reads the cutting moves back from the job's list. Positions are judged
 * by distance to the nearest pocket wall, and the two main cutting tests also pass the moves to an
 * independent part judge. The last tests cover refused arguments and aborts, where the status, the
 * emptied list, the busy state and the log lines matter. Small RAII helpers hold the step buffer,
 * the installed host and the log file, so a failed ASSERT still undoes them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
#include "support/trace_build.h"

namespace {

using testsupport::MillJob;
using testsupport::PartJudge;
using testsupport::Triangle3;

// Scales with the checks: the height and gouge limits below are 3 * kTol = 0.03, so a coarser
// value loosens them too.
constexpr double kTol = 0.01;
constexpr double kStep = 0.6;

// A 20 x 16 pocket 5 deep in a plate: floor at z 0, rim at z 5.
std::vector<Triangle3> pocketPart() {
  const double D = 5.0;
  std::vector<Triangle3> part;
  testsupport::addRectangle(part, 0, 0, 20, 16, 0.0);
  // The two strips along x run from -5 to 25 and take the corners; the side strips cover only y 0
  // to 16, so the rim has neither gaps nor overlaps.
  testsupport::addRectangle(part, -5, -5, 25, 0, D);
  testsupport::addRectangle(part, -5, 16, 25, 21, D);
  testsupport::addRectangle(part, -5, 0, 0, 16, D);
  testsupport::addRectangle(part, 20, 0, 25, 16, D);
  // Counter-clockwise seen from above; the modulo below closes the loop from corner 3 back to
  // corner 0.
  const Point3 c[4] = {{0, 0, 0}, {20, 0, 0}, {20, 16, 0}, {0, 16, 0}};
  for (int i = 0; i < 4; ++i) {
    const Point3 a = c[i], b = c[(i + 1) % 4];
    // Both triangles of a wall share one winding, with the right-hand normal pointing into the
    // pocket: the first wall, on y = 0, gets +y.
    part.push_back({Point3{a.x, a.y, 0}, Point3{b.x, b.y, D}, Point3{b.x, b.y, 0}});
    part.push_back({Point3{a.x, a.y, 0}, Point3{a.x, a.y, D}, Point3{b.x, b.y, D}});
  }
  return part;
}

// Starts from a zeroed SBuff and frees it on scope exit. Tests make a new one for each case, so no
// driver run sees what an earlier one left in it.
struct Buffer {
  SBuff *buffer = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  ~Buffer() { SBuffFree(&buffer); }
};

std::vector<Point3> cutsOf(const ClsList *list) {
  std::vector<Point3> out;
  for (const auto &m : testsupport::pathMoves(list))
    if (m.motion == MOTION_CUT) out.push_back(m.p);
  return out;
}

// Cutting moves on the floor crease: at the ball's radius from the nearest wall, on the floor.
int onFloorCrease(const std::vector<Point3> &cuts, double R) {
  int n = 0;
  for (const Point3 &p : cuts) {
    // Distance to the nearest wall, negative outside the pocket. With R = 1.5 the point (1.5, 8,
    // 0) gives min(1.5, 18.5, 8, 8) = 1.5 and counts; (10, 8, 0) gives 8 and does not.
    const double wall = std::min({p.x, 20 - p.x, p.y, 16 - p.y});
    n += std::fabs(wall - R) < 0.1 && std::fabs(p.z) < 3 * kTol;
  }
  return n;
}

// Raises the user abort from inside a running driver, on the given poll of pumpEvents. The
// previous host comes back on destruction, so nested instances must end in reverse order.
class AbortingHost : public HostServices {
public:
  explicit AbortingHost(int polls) : polls_(polls), previous_(hostInstall(this)) {}
  ~AbortingHost() override { hostInstall(previous_); }
  void pumpEvents() override {
    // True once only: later polls take the counter below zero.
    if (--polls_ == 0) SetUserAbort();
  }

private:
  int polls_;
  HostServices *previous_;
};

struct LogCapture {
  std::string path;
  LogCapture() {
    // A writable array, because mkstemp replaces the X's in place. The descriptor is closed at
    // once, as only the unique name is needed.
    char name[] = "/tmp/pencillogXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
    hostSetLogPath(path.c_str());
  }
  ~LogCapture() {
    hostSetLogPath(nullptr);
    std::remove(path.c_str());
  }
  std::vector<std::string> texts() const {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      // Drops the prefix up to the first colon and space; a line without one is kept whole. The
      // rfind calls at position 0 are prefix tests, so other log output is ignored.
      const size_t colon = line.find(": ");
      const std::string text = colon == std::string::npos ? line : line.substr(colon + 2);
      if (text.rfind("Starting ", 0) == 0 || text.rfind("Ending ", 0) == 0) out.push_back(text);
    }
    return out;
  }
};

// Pencil tracing of the pocket's floor crease: every move clear of the part, the cuts along the
// crease; with multiple passes the selection of steep passes finds none (the crease is level).
TEST(PencilTracing, CutsAlongThePocketCreaseWithoutGouging) {
  const double R = 1.5;
  struct Case {
    const char *name;
    int multiple, selection;
    int status;
  } cases[] = {
      {"single passes", 0, 0, ST_OK},
      {"multiple passes, all", 1, 0, ST_OK},
      {"multiple passes, shallow", 1, 1, ST_OK},
      {"multiple passes, steep", 1, 2, ST_OK},   // the drops where the crease joins the rim corners
  };
  // Indexed like the cases, so reordering the table changes what the comparisons after the loop
  // mean.
  std::vector<size_t> counts;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MillJob job(pocketPart(), 2 * R, R, kTol, 1.0);
    testsupport::setField(&job.cut, 208, 180.0);
    testsupport::setField(&job.cut, 224, int32_t(c.multiple));
    testsupport::setField(&job.cut, 184, 45.0);
    testsupport::setField(&job.cut, 248, int32_t(c.selection));
    Buffer b;
    ASSERT_EQ(pathPencilTracing(nullptr, kStep, b.buffer, job.proj, nullptr, &job.cut, &job.engRet, &job.clearance,
                                job.list),
              c.status);
    if (c.status != ST_OK) {
      EXPECT_EQ(job.list->records, nullptr);
      continue;
    }
    const auto cuts = cutsOf(job.list);
    counts.push_back(cuts.size());
    // Holds for each of the four cases, the steep selection included.
    EXPECT_GT(onFloorCrease(cuts, R), 4);
    PartJudge judge(job.triangles, *job.tool);
    testsupport::expectNoGouge(judge, testsupport::pathMoves(job.list), 0.25, 3 * kTol);
  }
  // All passes hold more cuts than the shallow or the steep ones alone.
  ASSERT_EQ(counts.size(), 4u);
  EXPECT_GT(counts[1], counts[2]);
  EXPECT_GT(counts[1], counts[3]);
}

// With a region over the left half of the pocket, both drivers cut inside it only.
TEST(PencilDrivers, RegionsLimitTheCreases) {
  // Reaches past the pocket on three sides, so only its edge x = 10 cuts across the crease.
  testsupport::OwnedList region({testsupport::rectOf(-3, -3, 10, 19)});
  for (const bool valley : {false, true}) {
    SCOPED_TRACE(valley ? "valley" : "pencil");
    MillJob job(pocketPart(), 3.0, 1.5, kTol, 1.0);
    // Used by the valley driver only; pencil tracing cuts with the 1.5 ball of the job's
    // projection.
    auto tool = testsupport::standardMillTool(1.0, 0.5);
    testsupport::setField(&job.cut, 208, 180.0);
    Buffer b;
    const int status =
        valley ? pathValleyRemachining(nullptr, kStep, b.buffer, tool.get(), region.list, &job.cut, &job.engRet,
                                       &job.clearance, &job.proj, job.list)
               : pathPencilTracing(nullptr, kStep, b.buffer, job.proj, region.list, &job.cut, &job.engRet,
                                   &job.clearance, job.list);
    ASSERT_EQ(status, ST_OK);
    const auto cuts = cutsOf(job.list);
    // Checked first, since the loop below would pass on an empty list.
    EXPECT_GT(cuts.size(), 10u);
    for (const Point3 &p : cuts) EXPECT_LT(p.x, 10.0 + 0.5) << p.y;
  }
}

// Valley remachining of the pocket's creases left by a ball of radius 1.5, with a ball of 0.5:
// passes across the crease, every move clear of the part; the projection object in the slot is
// rebuilt for the operation's tool.
TEST(ValleyRemachining, CrossesTheCreasesOfTheReferenceToolWithoutGouging) {
  const double R = 1.5, r = 0.5;
  for (const int flagA : {0, 1}) {
    SCOPED_TRACE(flagA);
    // The job's own tool is the reference ball; the smaller cutting tool goes to the driver
    // separately.
    MillJob job(pocketPart(), 2 * R, R, kTol, 1.0);
    auto tool = testsupport::standardMillTool(2 * r, r);
    testsupport::setField(&job.cut, 208, 180.0);
    testsupport::setField(&job.cut, 56, int32_t(flagA));
    Buffer b;
    ASSERT_EQ(pathValleyRemachining(nullptr, kStep, b.buffer, tool.get(), nullptr, &job.cut, &job.engRet,
                                    &job.clearance, &job.proj, job.list),
              ST_OK);
    ASSERT_NE(job.proj, nullptr);
    // The driver got the slot's address, so this reads what it left there: 0.5 shows the new tool,
    // 1.5 would be the job's old one.
    EXPECT_NEAR(job.proj->tool->radius, r, 1e-9);
    const auto cuts = cutsOf(job.list);
    // Across the crease: cuts between the small ball's floor position and the wall.
    int across = 0;
    for (const Point3 &p : cuts) {
      const double wall = std::min({p.x, 20 - p.x, p.y, 16 - p.y});
      // The band is 0.45 to 2.0 from the wall. Height is not tested, so cuts up the wall count as
      // well as those on the floor.
      across += wall > r - 0.05 && wall < R + 0.5;
    }
    EXPECT_GT(across, 40);
    // Judged with the small ball, the one that made these moves, not with job.tool.
    PartJudge judge(job.triangles, *tool);
    testsupport::expectNoGouge(judge, testsupport::pathMoves(job.list), 0.1, 3 * kTol);
  }
}

// Each row spoils one thing. Modes 0 and 3 fail with a usable distance and percent, mode 1 fails
// on the distance while the percent stays 25, and mode 2 on the percent while the distance stays
// 1. The 1e-15 row shows that being positive is not enough.
TEST(ValleyRemachining, StepoverThatNeverAdvancesIsRefused) {
  struct Case {
    int mode;
    double distance, percent;
    int status;
  } cases[] = {
      {0, 1.0, 25.0, ST_BAD_ARGS}, {3, 1.0, 25.0, ST_BAD_ARGS}, {1, 0.0, 25.0, ST_BAD_ARGS},
      {1, 1e-15, 25.0, ST_BAD_ARGS}, {1, -1.0, 25.0, ST_BAD_ARGS}, {2, 1.0, 0.0, ST_BAD_ARGS},
      {2, 1.0, -5.0, ST_BAD_ARGS},
  };
  for (const Case &c : cases) {
    MillJob job(pocketPart(), 3.0, 1.5, kTol, 1.0);
    auto tool = testsupport::standardMillTool(1.0, 0.5);
    testsupport::setField(&job.cut, 64, int32_t(c.mode));
    testsupport::setField(&job.cut, 72, c.distance);
    testsupport::setField(&job.cut, 80, c.percent);
    Buffer b;
    EXPECT_EQ(pathValleyRemachining(nullptr, kStep, b.buffer, tool.get(), nullptr, &job.cut, &job.engRet,
                                    &job.clearance, &job.proj, job.list),
              c.status)
        << c.mode << " " << c.distance << " " << c.percent;
    EXPECT_EQ(job.list->records, nullptr);
  }
}

// The frame of both drivers: failures and aborts leave an empty list, the busy state ended and
// both log lines.
TEST(PencilDrivers, FrameFailuresAndAbortsEmptyTheList) {
  struct Case {
    const char *name;
    std::function<void(MillJob &)> setUp;
    // Poll on which the abort is raised; 0 installs no aborting host.
    int abortAfter;
    int status;
  } cases[] = {
      {"both tolerances below 1e-6",
       [](MillJob &j) { j.proj->intol = 0.0, j.proj->outol = 5e-7; }, 0, ST_BAD_TOLERANCE},
      {"bad clearance mode", [](MillJob &j) { j.clearance.mode = 7; }, 0, -60},
      {"aborted at once", [](MillJob &) {}, 1, ST_ABORTED},
      {"aborted later", [](MillJob &) {}, 40, ST_ABORTED},
  };
  for (const bool valley : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (valley ? " valley" : " pencil"));
      MillJob job(pocketPart(), 3.0, 1.5, kTol, 1.0);
      auto tool = testsupport::standardMillTool(1.0, 0.5);
      c.setUp(job);
      LogCapture log;
      Buffer b;
      // Declared after the job and the log, so it is destroyed first and the earlier host is back
      // before the next case.
      std::unique_ptr<AbortingHost> host;
      if (c.abortAfter) host = std::make_unique<AbortingHost>(c.abortAfter);
      const int status =
          valley ? pathValleyRemachining(nullptr, kStep, b.buffer, tool.get(), nullptr, &job.cut, &job.engRet,
                                         &job.clearance, &job.proj, job.list)
                 : pathPencilTracing(nullptr, kStep, b.buffer, job.proj, nullptr, &job.cut, &job.engRet,
                                     &job.clearance, job.list);
      EXPECT_EQ(status, c.status);
      EXPECT_EQ(job.list->records, nullptr);
      EXPECT_EQ(IsBusy(), 0);
      const std::vector<std::string> lines =
          valley ? std::vector<std::string>{"Starting Valley Remachine ***********************************",
                                            "Ending Valley Remachine   ***********************************"}
                 : std::vector<std::string>{"Starting Pencil Trace ***********************************",
                                            "Ending Pencil Trace   ***********************************"};
      // Compares the whole list: exactly one start and one end line, in that order, even when the
      // run fails or is aborted.
      EXPECT_EQ(log.texts(), lines);
    }
  }
  MillJob job(pocketPart(), 3.0, 1.5, kTol, 1.0);
  Buffer b;
  // A missing buffer for pencil tracing and a missing tool for valley remachining are both refused
  // as bad arguments.
  EXPECT_EQ(pathPencilTracing(nullptr, kStep, nullptr, job.proj, nullptr, &job.cut, &job.engRet, &job.clearance,
                              job.list),
            ST_BAD_ARGS);
  EXPECT_EQ(pathValleyRemachining(nullptr, kStep, b.buffer, nullptr, nullptr, &job.cut, &job.engRet, &job.clearance,
                                  &job.proj, job.list),
            ST_BAD_ARGS);
}

}  // namespace
