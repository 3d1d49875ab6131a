/*
 * Generates parallel finishing toolpaths over a dome and a wavy surface and judges the moves by
 * geometry: nothing cuts into the part, the cuts touch it within twice the tolerance, and the
 * passes follow the pattern angle. A job holds the part, tool, projection and parameter blocks.
 * Each test adjusts those, runs the driver into the job's list, reads the moves back and measures
 * them against the triangles. The failure cases also install a host that aborts and redirect the
 * log before the run; both are undone by destructors, so one case cannot leak into the next.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/geom.h"
#include "core/status.h"
#include "host/host.h"
#include "import/STLInterface.h"
#include "machining/cls.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/proj_part.h"
#include "support/trace_build.h"

namespace {

using testsupport::MillJob;
using testsupport::PartJudge;
using testsupport::PathMove;
using testsupport::Triangle3;

// A hemisphere of the radius standing on a square plate, as a height field.
std::vector<Triangle3> hemisphereTriangles(double radius) {
  return testsupport::heightField(-9, -9, 9, 9, 48, 48, [radius](double x, double y) {
    // Outside the radius the term under the root is negative: at (9, 0) with radius 6 it is 36 -
    // 81 = -45. Clamping it to 0 gives the flat plate there; without the clamp the height would be
    // NaN.
    return std::sqrt(std::max(0.0, radius * radius - x * x - y * y));
  });
}

// Heights run from 0.5 to 3.5 (2 plus or minus 1.5), so the bottom limit of 2.5 used further down
// cuts through the surface instead of lying wholly above or below it.
double wave(double x, double y) { return 2 + 1.5 * std::sin(x / 3) * std::cos(y / 4); }

std::vector<Triangle3> wavyTriangles() {
  return testsupport::heightField(0, 0, 24, 16, 24, 16, wave);
}

// The triangles through an ASCII STL file and the reader, as a user's part arrives.
std::vector<Triangle3> throughStl(const std::vector<Triangle3> &triangles, testsupport::PartPtr *part) {
  // mkstemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal. The descriptor is closed at once because only the unique name is
  // needed; the stream opens the file itself.
  char name[] = "/tmp/wavyXXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  {
    std::ofstream out(name);
    // The classic locale keeps the decimal point even when the global locale writes a comma, and
    // 17 digits let each double survive the trip through text unchanged.
    out.imbue(std::locale::classic());
    out.precision(17);
    out << "solid wavy\n";
    for (const Triangle3 &t : triangles) {
      // The same upward normal is written for every facet although the surface slopes; the shape
      // is carried by the vertices alone.
      out << "facet normal 0 0 1\nouter loop\n";
      for (const Point3 &v : t) out << "vertex " << v.x << " " << v.y << " " << v.z << "\n";
      out << "endloop\nendfacet\n";
    }
    out << "endsolid wavy\n";
  }
  GeomSet *set = nullptr;
  // A non-void function cannot use ASSERT, so a failed read is recorded and the code goes on to
  // remove the file and hand the set, possibly null, to the part pointer.
  EXPECT_EQ(STLInterfaceRead(name, &set), ST_OK);
  std::remove(name);
  part->reset(set);
  return triangles;
}

// The job over a part read from an STL file.
struct StlJob : MillJob {
  StlJob(double diameter, double corner, double tol, double stepover)
      : MillJob(wavyTriangles(), diameter, corner, tol, stepover) {
    // The base constructor has already built a projection over the in-memory mesh. It is released
    // and built again over the part that was read, while the triangles member keeps the source
    // mesh, so the path is judged against the intended surface and not against the reader's
    // result.
    projFree(&proj);
    throughStl(triangles, &part);
    EXPECT_EQ(projBuild(PROJ_MODE_VERTICAL, tol, tol, 0.0, tool.get(), part.get(), &proj), ST_OK);
  }
};

std::vector<PathMove> cutPositions(const std::vector<PathMove> &moves) {
  std::vector<PathMove> out;
  for (const PathMove &m : moves)
    if (m.motion == MOTION_CUT) out.push_back(m);
  return out;
}

// Every cutting position touches the part within the gap; none is off the part.
void expectTouching(const PartJudge &judge, const std::vector<PathMove> &cuts, double gap, double bottom = -1e300) {
  // Caps the output at five failures per call, so one badly placed pass does not flood the log.
  // The default bottom of -1e300 switches the skip below off.
  int reported = 0;
  for (const PathMove &m : cuts) {
    const double g = judge.gap(m.p, gap);
    if (m.p.z <= bottom + 1e-9) continue;   // raised to the bottom limit
    // Written as a negated comparison so that a NaN gap also fails.
    if (!(g <= gap) && reported++ < 5) ADD_FAILURE() << "cut at " << m.p.x << " " << m.p.y << " " << m.p.z << " gap " << g;
  }
}

// Cut method 0 is climb, 1 conventional and 2 zigzag; the angle is in degrees. A corner radius of
// half the diameter makes a ball tool, a smaller one a bull nose.
struct Case {
  const char *name;
  bool dome;
  double diameter, corner;
  int cutMethod, side;
  double angle;
};

class ParallelFinishingOverParts : public ::testing::TestWithParam<Case> {};

TEST_P(ParallelFinishingOverParts, GougeFreeAndOnThePart) {
  const Case c = GetParam();
  const double tol = 0.02;
  std::unique_ptr<MillJob> job;
  if (c.dome) job = std::make_unique<MillJob>(hemisphereTriangles(6), c.diameter, c.corner, tol, 1.0);
  else job = std::make_unique<StlJob>(c.diameter, c.corner, tol, 1.0);
  job->method(c.cutMethod, c.side, c.angle);
  ASSERT_EQ(pathParallelFinishing(nullptr, job->proj, &job->cut, &job->engRet, &job->clearance, nullptr, job->list),
            ST_OK);
  const auto moves = testsupport::pathMoves(job->list);
  const auto cuts = cutPositions(moves);
  // Guards against an empty success: with few or no cuts the checks below would pass without
  // having tested much.
  ASSERT_GT(cuts.size(), 50u);
  const bool ball = c.corner * 2 == c.diameter;
  PartJudge judge(job->triangles, *job->tool);
  testsupport::expectNoGouge(judge, moves, ball ? 0.2 : 1.0, 2 * tol);
  expectTouching(judge, cuts, 2 * tol + 1e-6);

  // The passes run along the pattern angle: cutting steps lie in planes at that angle.
  const double a = c.angle * M_PI / 180;
  int along = 0, forward = 0;
  for (size_t i = 1; i < moves.size(); ++i) {
    if (moves[i].motion != MOTION_CUT || moves[i - 1].motion != MOTION_CUT) continue;
    const double dx = moves[i].p.x - moves[i - 1].p.x, dy = moves[i].p.y - moves[i - 1].p.y;
    // Splits the step into parts across and along the pattern. At 90 degrees, across is -dx and
    // ahead is dy, so a step of (0, 0.5) gives 0 and 0.5 and counts as forward. Steps shorter than
    // 1e-3 in plan are left out because their direction means little.
    const double across = -std::sin(a) * dx + std::cos(a) * dy, ahead = std::cos(a) * dx + std::sin(a) * dy;
    if (std::hypot(dx, dy) < 1e-3 || std::fabs(across) > 1e-6) continue;   // zigzag links step across
    ++along;
    forward += ahead > 0;
  }
  ASSERT_GT(along, 30);
  // Climb on side 0 runs against the pattern direction, conventional with it; zigzag both ways.
  if (c.cutMethod == 0 && c.side == 0) {
    EXPECT_EQ(forward, 0);
  }
  if (c.cutMethod == 1 && c.side == 0) {
    EXPECT_EQ(forward, along);
  }
  // Neighbouring zigzag passes run opposite ways, so neither direction may dominate: of 100 steps
  // along the pattern, 26 to 74 must go forward. An exact half is not asked for, since passes
  // differ in their number of steps.
  if (c.cutMethod == 2) {
    EXPECT_GT(forward, along / 4);
    EXPECT_LT(forward, along * 3 / 4);
  }
}

// The last argument turns each case's name into the test name, so names must stay unique and free
// of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParallelFinishingOverParts,
    ::testing::Values(Case{"DomeBallZigzag", true, 4, 2, 2, 0, 0}, Case{"DomeBallClimb45", true, 4, 2, 0, 0, 45},
                      Case{"DomeBullZigzag90", true, 6, 1, 2, 1, 90},
                      Case{"WavyBallConventional30", false, 4, 2, 1, 0, 30},
                      Case{"WavyBullClimb", false, 6, 1, 0, 0, 0},
                      Case{"WavyBallZigzag120Side1", false, 4, 2, 2, 1, 120}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(ParallelFinishing, RegionsKeepTheToolInsideAndOffThePartGiveNoMoves) {
  const double tol = 0.02;
  MillJob job(wavyTriangles(), 4, 2, tol, 0.8);
  job.method(2, 0, 30);
  testsupport::OwnedList region({testsupport::rectOf(6, 4, 18, 12)});
  ASSERT_EQ(pathParallelFinishing(nullptr, job.proj, &job.cut, &job.engRet, &job.clearance, region.list, job.list),
            ST_OK);
  const auto moves = testsupport::pathMoves(job.list);
  const auto cuts = cutPositions(moves);
  ASSERT_GT(cuts.size(), 30u);
  // The limit applies to the tool position itself, not to the tool's edge, which may reach past
  // the region by its radius.
  for (const PathMove &m : cuts) {
    EXPECT_TRUE(m.p.x >= 6 - 1e-3 && m.p.x <= 18 + 1e-3 && m.p.y >= 4 - 1e-3 && m.p.y <= 12 + 1e-3)
        << m.p.x << " " << m.p.y;
  }
  PartJudge judge(job.triangles, *job.tool);
  testsupport::expectNoGouge(judge, moves, 0.2, 2 * tol);
  expectTouching(judge, cuts, 2 * tol + 1e-6);

  // Off the part no pass touches it: nothing to cut, the list is left empty.
  testsupport::OwnedList away({testsupport::rectOf(100, 100, 110, 110)});
  // Puts one record back into the emptied list, so that the null check at the end shows the
  // failing run cleared it and not that it was empty from the start.
  ASSERT_EQ(clsClear(job.list), ST_OK);
  ASSERT_EQ(clsAddPostWord("MOTION", "START", job.list), ST_OK);
  EXPECT_EQ(pathParallelFinishing(nullptr, job.proj, &job.cut, &job.engRet, &job.clearance, away.list, job.list),
            PATH_ST_NO_MOVES);
  EXPECT_EQ(job.list->records, nullptr);
}

TEST(ParallelFinishing, BottomLimitRunsFlatOverTheLowAreas) {
  const double tol = 0.02, bottom = 2.5;
  for (bool regions : {false, true}) {
    SCOPED_TRACE(regions ? "regions" : "whole part");
    MillJob job(wavyTriangles(), 4, 2, tol, 1.0);
    job.method(2, 0, 0);
    job.bottom(bottom);
    testsupport::OwnedList region({testsupport::rectOf(1, 1, 23, 15)});
    ASSERT_EQ(pathParallelFinishing(nullptr, job.proj, &job.cut, &job.engRet, &job.clearance,
                                    regions ? region.list : nullptr, job.list),
              ST_OK);
    const auto moves = testsupport::pathMoves(job.list);
    const auto cuts = cutPositions(moves);
    int flat = 0;
    for (const PathMove &m : cuts) {
      EXPECT_GE(m.p.z, bottom - 1e-9);
      flat += std::fabs(m.p.z - bottom) < 1e-9;
    }
    // Without enough cuts exactly at the limit, the height check above could pass on a path that
    // never met the low areas.
    EXPECT_GT(flat, 10);
    PartJudge judge(job.triangles, *job.tool);
    testsupport::expectNoGouge(judge, moves, 0.25, 2 * tol);
    // The surface dips to 0.5, so a cut held at 2.5 can hang well clear of it; passing the limit
    // exempts those positions from the 0.04 gap.
    expectTouching(judge, cuts, 2 * tol + 1e-6, bottom);
  }
}

// A host that asks to abort after a number of polls.
class AbortingHost : public HostServices {
public:
  // Installs itself on construction and keeps the host it replaced, which the destructor puts
  // back. It must therefore outlive the driver call.
  explicit AbortingHost(int polls) : polls_(polls), previous_(hostInstall(this)) {}
  ~AbortingHost() override { hostInstall(previous_); }
  void pumpEvents() override {
    // Fires once, when the count reaches exactly zero: with 3 the third poll aborts, and later
    // polls only count further down.
    if (--polls_ == 0) SetUserAbort();
  }

private:
  int polls_;
  HostServices *previous_;
};

struct LogCapture {
  std::string path;
  LogCapture() {
    char name[] = "/tmp/pathlogXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
    hostSetLogPath(path.c_str());
  }
  ~LogCapture() {
    // The log is detached before its file is removed.
    hostSetLogPath(nullptr);
    std::remove(path.c_str());
  }
  std::vector<std::string> texts() const {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      // Drops everything up to the first colon followed by a space, then keeps only the start and
      // end lines, so other log messages do not disturb the comparison.
      const size_t colon = line.find(": ");
      const std::string text = colon == std::string::npos ? line : line.substr(colon + 2);
      if (text.rfind("Starting Contour", 0) == 0 || text.rfind("Ending Contour", 0) == 0) out.push_back(text);
    }
    return out;
  }
};

// The frame: failures leave an empty list, the busy state ended and both log lines.
TEST(ParallelFinishing, FrameFailuresEmptyTheListAndEndTheBusyState) {
  const std::string start = "Starting Contour Finish ***********************************";
  const std::string endRegions = "Ending Contour Finish ***********************************";
  // The whole-part ending has three spaces before the stars and the region one has a single space,
  // so the exact text also shows which of the two branches ran.
  const std::string endWhole = "Ending Contour Finish   ***********************************";
  testsupport::OwnedList region({testsupport::rectOf(2, 2, 20, 14)});
  struct FrameCase {
    const char *name;
    std::function<void(MillJob &)> setUp;
    int abortAfter;   // polls before the abort, 0 none
    int status;
  };
  const FrameCase cases[] = {
      {"both tolerances below 1e-6", [](MillJob &j) { testsupport::setField(&j.cut, 8, 0.0), testsupport::setField(&j.cut, 16, 5e-7); }, 0, ST_BAD_TOLERANCE},
      {"bad clearance mode", [](MillJob &j) { j.clearance.mode = 7; }, 0, -60},
      {"no stepover", [](MillJob &j) { testsupport::setField(&j.cut, 72, 0.0); }, 0, -61},
      {"pattern side 2", [](MillJob &j) { j.method(2, 2, 0); }, 0, ST_BAD_ARGS},
      {"aborted", [](MillJob &) {}, 3, ST_ABORTED},
  };
  for (const FrameCase &c : cases) {
    for (bool regions : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (regions ? " with regions" : ""));
      MillJob job(wavyTriangles(), 4, 2, 0.05, 1.5);
      c.setUp(job);
      LogCapture log;
      std::unique_ptr<AbortingHost> host;
      if (c.abortAfter) host = std::make_unique<AbortingHost>(c.abortAfter);
      EXPECT_EQ(pathParallelFinishing(nullptr, job.proj, &job.cut, &job.engRet, &job.clearance,
                                      regions ? region.list : nullptr, job.list),
                c.status);
      EXPECT_EQ(job.list->records, nullptr);
      EXPECT_EQ(IsBusy(), 0);
      EXPECT_EQ(log.texts(), (std::vector<std::string>{start, regions ? endRegions : endWhole}));
    }
  }
  // Missing arguments.
  MillJob job(wavyTriangles(), 4, 2, 0.05, 1.5);
  EXPECT_EQ(pathParallelFinishing(nullptr, nullptr, &job.cut, &job.engRet, &job.clearance, nullptr, job.list),
            ST_BAD_ARGS);
  EXPECT_EQ(pathParallelFinishing(nullptr, job.proj, nullptr, &job.engRet, &job.clearance, nullptr, job.list),
            ST_BAD_ARGS);
  EXPECT_EQ(pathParallelFinishing(nullptr, job.proj, &job.cut, &job.engRet, nullptr, region.list, job.list),
            ST_BAD_ARGS);
}

TEST(PathPassDirection, StartCaseAndOneWayBySideAndMethod) {
  // Indexed by side, then method, each pair being the start case and the one-way flag. Side 1 adds
  // 2 to side 0's start case: method 0 gives 0 on side 0 and 2 on side 1. Methods 2 and 3 are not
  // one-way.
  const int expected[2][4][2] = {{{0, 1}, {1, 1}, {1, 0}, {1, 0}}, {{2, 1}, {3, 1}, {3, 0}, {3, 0}}};
  for (int side = 0; side < 2; ++side)
    for (int method = 0; method < 4; ++method) {
      // Starting from -1, which no table entry holds, exposes an output that was left unwritten.
      int startCase = -1, oneWay = -1;
      ASSERT_EQ(pathPassDirection(side, method, &startCase, &oneWay), ST_OK);
      EXPECT_EQ(startCase, expected[side][method][0]) << side << method;
      EXPECT_EQ(oneWay, expected[side][method][1]) << side << method;
    }
  int startCase = 0, oneWay = 0;
  for (int side : {-1, 2, 4}) EXPECT_EQ(pathPassDirection(side, 0, &startCase, &oneWay), ST_BAD_ARGS) << side;
}

}  // namespace
