// The whole road of a pocketing job: the driver's list written as a CL file and posted for a
// three-axis mill. The program's moves, read back word by word, must cut at the levels and keep
// the tool off the pocket's walls and its island.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/ClsHeader.h"
#include "machining/MTOOL.h"
#include "machining/Machine.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/mop_output.h"
#include "milling/Path2.h"
#include "support/mill_job.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"

namespace {

using testsupport::setField;

// A file that cannot be opened gives an empty string, so the check below that the program is not
// empty also catches one that was never written.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Distance to the nearer of the 20 x 20 pocket's walls and its 8..12 island.
double wallDistance(double x, double y) {
  // Negative outside the pocket, and the result is 0 on the island, so both fail a
  // minimum-distance check. At (6, 10) the nearest wall is 6 away, dx is 2 and dy is 0, which
  // gives 2.
  const double toWall = std::min({x, y, 20 - x, 20 - y});
  const double dx = std::max({8 - x, 0.0, x - 12});
  const double dy = std::max({8 - y, 0.0, y - 12});
  return std::min(toWall, std::hypot(dx, dy));
}

}  // namespace

TEST(Path2PocketingPost, PocketJobPostsToAMillProgram) {
#ifndef ZQPOSTC_PATH
  GTEST_SKIP() << "the post-processor ZQPostC is not part of this build";
#else
  // A missing or non-executable binary skips the test at run time instead of failing it.
  if (access(ZQPOSTC_PATH, X_OK) != 0) GTEST_SKIP() << "the post-processor is not built: " << ZQPOSTC_PATH;
  bsInitTolerances(1);
  MopFeeds feeds{};
  feeds.spindleSpeed = 3000;
  feeds.plungeFeed = 100, feeds.approachFeed = 500, feeds.engageFeed = 200, feeds.cutFeed = 400;
  feeds.retractFeed = 1000, feeds.departFeed = 900, feeds.transferFeed = 3000;
  feeds.rapidTransfer = 1;
  MillTool *mill = nullptr;
  ASSERT_EQ(MTOOLCreate("End mill 2", 0, 2, 0, 25, 75, 0, 0, 0, 0, MTOOL_FLAT, 2, 0, nullptr, &mill), ST_OK);
  // The number comes back in the program as the tool change T3 M6 checked below.
  mill->toolNumber = 3;
  ToolRef *ref = nullptr;
  ASSERT_EQ(ToolCreate(TOOL_KIND_MILL, mill, 0, nullptr, nullptr, nullptr, &ref), ST_OK);
  Mop pocket{};
  std::snprintf(pocket.name, sizeof pocket.name, "Pocket");
  pocket.type = 34;
  pocket.tool = ref;
  // The operation keeps only the address, so feeds must outlive the writing of the CL file.
  pocket.feeds = &feeds;
  ASSERT_EQ(clsCreateForOperation(1, "Pocket", "End mill 2", ref, nullptr, nullptr, &pocket.cls), ST_OK);

  MillCutParams cut{};
  MillEngRetParams engRet{};
  setField(&cut, 8, 0.01);
  setField(&cut, 16, 0.01);
  setField(&cut, 64, int32_t(1));
  setField(&cut, 72, 0.8);            // stepover
  setField(&cut, 280, int32_t(1));    // offset cuts
  // Depth 2 at 1 per cut, from curves at z 0, gives the levels -1 and -2 that the program must
  // reach.
  setField(&cut, 744, 2.0);           // depth
  setField(&cut, 304, 1.0);           // per cut
  setField(&engRet, 144, int32_t(2)); // ramp along the pass
  setField(&engRet, 160, 0.5);
  setField(&engRet, 176, 5.0);
  ClearancePlane clearance{};
  clearance.mode = 3;
  clearance.absolute = 5;
  TraceList regions = nullptr;
  for (const auto &r : {testsupport::rectOf(0, 0, 20, 20, 0), testsupport::rectOf(8, 8, 12, 12, 0)})
    ASSERT_EQ(traceListAppendTrace(testsupport::traceOf(r), &regions), ST_OK);
  ASSERT_EQ(Path2Pocketing(nullptr, nullptr, nullptr, mill, &cut, &engRet, &clearance, nullptr, regions, pocket.cls),
            ST_OK);
  traceFreeList(&regions);

  testsupport::TempDir dir;
  const std::string cls = dir.at("job.cls"), nc = dir.at("job"), listing = dir.at("job.lis");
  MopList *ops = nullptr;
  ASSERT_EQ(mopListCreate(&ops), ST_OK);
  Mop *at = &pocket;
  ASSERT_EQ(ringAppend(ops, &at), ST_OK);
  MachineDef machine{};
  machine.toolChangePoint = {0, 0, 100};
  const BBox stockBox{0, 0, -2, 20, 20, 0};
  // EXPECT rather than ASSERT, so that the frees below still run when saving fails.
  EXPECT_EQ(mopSaveClsFile(cls.c_str(), &stockBox, 1, 0, 0, &machine, 0, ops), ST_OK);
  ringFree(&ops);
  clsFree(&pocket.cls);
  ToolFree(&ref);

  const std::string definition = std::string(SPINDARA_SHIPPED_POSTS) + "/LinuxCNC_Mill_3Axis.spm";
  const pid_t pid = fork();
  // The child leaves by _exit, so it never runs the parent's exit handlers or flushes its copied
  // buffers. Codes 126 and 127 reach the parent as a failed exit status.
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
    execl(ZQPOSTC_PATH, ZQPOSTC_PATH, definition.c_str(), cls.c_str(), nc.c_str(), "ABCD", listing.c_str(),
          static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child killed by a signal has no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(listing).find("# of error is"), std::string::npos) << slurp(listing);
  const std::string program = slurp(nc + ".ngc");
  ASSERT_FALSE(program.empty());
  EXPECT_NE(program.find("T3 M6"), std::string::npos) << program;

  // The moves, modal words carried from block to block.
  std::istringstream lines(program);
  std::string line;
  // No motion word has been seen yet, and z starts well above the stock, so nothing counts as
  // cutting before the program sets both.
  int motion = -1, feedMoves = 0;
  double x = 0, y = 0, z = 100;
  std::set<long> levels;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '(' || line[0] == '%') continue;
    std::istringstream words(line);
    std::string word;
    bool moved = false;
    while (words >> word) {
      const char letter = word[0];
      const double value = std::strtod(word.c_str() + 1, nullptr);
      // Only plain G0 to G3 change the motion: G17 is out of range, and a word with a decimal
      // point is left alone.
      if (letter == 'G' && value >= 0 && value <= 3 && word.find('.') == std::string::npos) motion = int(value);
      if (letter == 'X') x = value, moved = true;
      if (letter == 'Y') y = value, moved = true;
      if (letter == 'Z') z = value, moved = true;
    }
    // Rapids are skipped only after their words have updated x, y and z, so a following feed block
    // that names one axis still has the right position.
    if (!moved || motion < 1) continue;
    ++feedMoves;
    if (z < -1e-3) {
      // Keys are thousandths, so z -1.0 becomes -1000. Ramp points add heights in between, which
      // is why the set is not compared for equality.
      levels.insert(std::lround(z * 1000));
      // Written to three places: the tool stays off every wall by its radius.
      EXPECT_GE(wallDistance(x, y), 1.0 - 0.002) << line;
    }
  }
  EXPECT_GT(feedMoves, 40);
  // The levels, and the ramps between them.
  EXPECT_TRUE(levels.count(-1000) && levels.count(-2000)) << program;
  // The set is sorted, so its first entry is the deepest cut; -2001 would already fail.
  EXPECT_GE(*levels.begin(), -2000);
  EXPECT_NE(program.find("M30"), std::string::npos);
#endif
}
