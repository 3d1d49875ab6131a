// A turning job without windows: a profile in the XZ plane, a cylinder stock, a roughing insert,
// Turn Roughing from the command through the sheet's Generate to the cutter-location list, and
// that list posted as an NC program for a lathe.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/ring.h"
#include "machining/Tool.h"
#include "machining/Machine.h"
#include "machining/cls.h"
#include "machining/mop_output.h"
#include "support/cls_build.h"
#include "support/tmpdir.h"
#include "support/turn_driver.h"
#include "turn_fakes.h"

namespace {

using turnfakes::Bench;

// A roughing job in millimetres: the stepped shaft of Bench::selectProfile (radius 15 up to
// z = 30, radius 10 up to z = 60) in a bar of radius 18 reaching z = 62, an 80-degree diamond
// with a 0.4 nose radius, links 2 beyond the stock.
struct RoughingJob {
  TurnDrivers realDrivers;
  Bench b{&realDrivers};
  ToolRef *tool = nullptr;
  Stock stock{};
  StockSnapshot own{};

  explicit RoughingJob(int programmedPoint) {
    bsInitTolerances(1);
    TurnTool *insert = nullptr;
    EXPECT_EQ(ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, TURN_ORIENT_OD_FORWARD, 0,
                          TURN_INSERT_DIAMOND, &insert),
              0);
    insert->toolNumber = 3;
    EXPECT_EQ(ToolCreate(TOOL_KIND_TURN, insert, 0, nullptr, nullptr, nullptr, &tool), 0);
    b.doc.active = tool;
    b.doc.unit = 1;
    b.doc.linearizedArcs = 0;
    b.doc.programmedPoint = programmedPoint;
    b.doc.stock = &stock;
    b.tdoc.own = &own;
    b.tdoc.valid.insert(&own);
    for (int side = 0; side < 3; ++side) {
      ClearancePlane *c = b.tdoc.TurnClearance(1, side);
      c->mode = 2;
      c->stockDistance = 2;
    }
    MopFeeds *feeds = b.doc.CurrentFeeds(1);
    feeds->spindleSpeed = 1200;
    feeds->cutFeed = 0.25;
    feeds->plungeFeed = 0.1;
    feeds->feedPerRevolution = 1;
    feeds->rapidTransfer = 1;
    feeds->approachFeed = feeds->engageFeed = feeds->retractFeed = feeds->departFeed = 0.2;
    b.selectProfile();
  }
  ~RoughingJob() {
    b.man->ClearOperations();
    ToolFree(&tool);
  }
  RoughingJob(const RoughingJob &) = delete;
  RoughingJob &operator=(const RoughingJob &) = delete;

  // The command, the sheet's Generate; the operation made (null: none).
  Mop *run() {
    b.turn->OnTurnRoughing();
    if (b.sheets.opened.size() != 1) return nullptr;
    const size_t before = b.doc.hints.size();
    b.man->OnSheetGenerate(b.sheets.opened[0]);
    for (size_t i = before; i < b.doc.hints.size(); ++i) {
      if (b.doc.hints[i].first == MOP_HINT_OPERATION_ADDED) return static_cast<Mop *>(b.doc.hints[i].second);
    }
    return nullptr;
  }
};

std::vector<Point3> pointsOf(const ClsList *list) {
  std::vector<Point3> out;
  for (const ClsRecord *r : testsupport::clsRecords(list)) {
    if (testsupport::clsIsPoint(r)) out.push_back(testsupport::clsPos(r));
  }
  return out;
}

// Runs a program in a folder; its exit code (-1 for a signal) and its output.
int runIn(const std::string &dir, const std::vector<std::string> &args, std::string *out) {
  const std::string log = dir + "/run.log";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !std::freopen(log.c_str(), "w", stdout) || !std::freopen(log.c_str(), "a", stderr))
      _exit(126);
    // rs274 maps its tool table through $HOME/.tool.mmap: a home of the run's own keeps runs side
    // by side from reading each other's tables.
    setenv("HOME", dir.c_str(), 1);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  *out = testsupport::slurpFile(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The x, y, z of the canonical feed moves of an rs274 output.
std::vector<Point3> feedMoves(const std::string &canon) {
  std::vector<Point3> moves;
  std::istringstream in(canon);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("STRAIGHT_FEED(");
    if (at == std::string::npos) continue;
    Point3 p{};
    if (std::sscanf(line.c_str() + at, "STRAIGHT_FEED(%lf, %lf, %lf", &p.x, &p.y, &p.z) == 3) moves.push_back(p);
  }
  return moves;
}

TEST(TurningJob, RoughingFromTheCommandToTheNcProgram) {
  RoughingJob shifted(0), centre(1);
  Mop *op = shifted.run();
  Mop *reference = centre.run();
  ASSERT_NE(op, nullptr);
  ASSERT_NE(reference, nullptr);
  EXPECT_TRUE(shifted.b.doc.errors.empty()) << shifted.b.doc.errors.front();
  EXPECT_TRUE(shifted.b.doc.messages.empty());
  EXPECT_STREQ(op->name, "Turn Roughing");
  EXPECT_EQ(op->type, MOP_TURN_ROUGHING);
  EXPECT_TRUE(shifted.b.man->ContainsOperation(op));
  EXPECT_EQ(shifted.b.tdoc.profilesAsked, std::vector<const StockSnapshot *>{&shifted.own});
  ASSERT_NE(op->cls, nullptr);
  EXPECT_EQ(op->stamp, op->cls->stamp);
  EXPECT_EQ(op->programmedPoint, 0);

  // The list is in the operation's frame: every move in the XZ plane, the radius in x, the
  // spindle axis in z, within the bar and its clearance; no arc record is left.
  const std::vector<Point3> moves = pointsOf(op->cls);
  ASSERT_GT(moves.size(), 10u);
  for (const ClsRecord *r : testsupport::clsRecords(op->cls)) EXPECT_NE(r->type, CLS_CIRCLE);
  // No move enters the shaft (the tip may run past the axis by its nose radius on the end face).
  for (const Point3 &p : moves) {
    EXPECT_NEAR(p.y, 0, 1e-9);
    EXPECT_GE(p.x, -0.4 - 1e-9);
    const bool inShaft = p.z > 1e-6 && ((p.z < 30 - 1e-6 && p.x < 15 - 1e-6) || (p.z < 60 - 1e-6 && p.x < 10 - 1e-6));
    EXPECT_FALSE(inShaft) << "(" << p.x << ", " << p.z << ")";
  }
  // Moves at the programmed point: the nose-centre path moved by one fixed offset within the
  // nose radius.
  const std::vector<Point3> centres = pointsOf(reference->cls);
  ASSERT_EQ(centres.size(), moves.size());
  const Point3 d{moves[0].x - centres[0].x, moves[0].y - centres[0].y, moves[0].z - centres[0].z};
  EXPECT_GT(std::hypot(d.x, d.z), 0.1);
  EXPECT_LE(std::hypot(d.x, d.z), 0.4 * std::sqrt(2.0) + 1e-9);
  for (size_t i = 0; i < moves.size(); ++i) {
    EXPECT_NEAR(moves[i].x - centres[i].x, d.x, 1e-9) << i;
    EXPECT_NEAR(moves[i].z - centres[i].z, d.z, 1e-9) << i;
  }

#ifndef ZQPOSTC_PATH
  GTEST_SKIP() << "the post-processor ZQPostC is not part of this build";
#else
  if (access(ZQPOSTC_PATH, X_OK) != 0) GTEST_SKIP() << "the post-processor is not built: " << ZQPOSTC_PATH;
  MopList *ops = nullptr;
  ASSERT_EQ(mopListCreate(&ops), 0);
  Mop *at = op;
  ASSERT_EQ(ringAppend(ops, &at), 0);
  const testsupport::Posted posted = testsupport::postOperations(
      ZQPOSTC_PATH, std::string(SPINDARA_TEST_DATA) + "/turning/rough.spm", ops, BBox{0, 0, 0, 18, 0, 62});
  ringFree(&ops);
  EXPECT_EQ(posted.exitCode, 0);
  EXPECT_EQ(posted.listing.find("# of error is"), std::string::npos) << posted.listing;
  testsupport::expectInOrder(posted.program, {"(Turn Roughing)", "T3", "G97S1200M03", "G1", "M30;"});
  for (const char *arc : {"G2X", "G2Z", "G3X", "G3Z", "G02", "G03"}) {
    EXPECT_EQ(posted.program.find(arc), std::string::npos) << posted.program;
  }

  // The same list posted for a LinuxCNC lathe in diameter mode and read by its interpreter: the
  // program runs to its end and no feed move enters the shaft.
  testsupport::TempDir dir;
  const std::string cls = dir.at("job.cls"), base = dir.at("job");
  MachineDef machine{};
  machine.toolChangePoint = {100, 0, 150};
  ASSERT_EQ(mopListCreate(&ops), 0);
  ASSERT_EQ(ringAppend(ops, &at), 0);
  const BBox stockBox{0, 0, 0, 18, 0, 62};
  EXPECT_EQ(mopSaveClsFile(cls.c_str(), &stockBox, 1, 0, 0, &machine, 0, ops), 0);
  ringFree(&ops);
  std::string out;
  ASSERT_EQ(runIn(dir.path, {ZQPOSTC_PATH, std::string(SPINDARA_SHIPPED_POSTS) + "/LinuxCNC_Lathe_Diameter.spm", cls,
                             base, "ABCD", base + ".lis"},
                  &out),
            0)
      << out;
  ASSERT_EQ(access("/usr/bin/rs274", X_OK), 0) << "rs274 is missing: run scripts/setup.sh";
  std::ofstream(dir.at("tools.tbl")) << "T3 P3 X0 Z0 D0.8 ;\n";
  const std::string nc = testsupport::slurpFile(base + ".ngc");
  ASSERT_EQ(runIn(dir.path, {"/usr/bin/rs274", "-t", dir.at("tools.tbl"), "-g", base + ".ngc", base + ".canon"}, &out),
            0)
      << out << "\n" << nc;
  const std::string canon = testsupport::slurpFile(base + ".canon");
  EXPECT_NE(canon.find("PROGRAM_END"), std::string::npos) << canon;
  const std::vector<Point3> feeds = feedMoves(canon);
  EXPECT_GT(feeds.size(), 10u) << canon;
  for (const Point3 &p : feeds) {
    const bool inShaft = p.z > 1e-3 && ((p.z < 30 - 1e-3 && p.x < 15 - 1e-3) || (p.z < 60 - 1e-3 && p.x < 10 - 1e-3));
    EXPECT_FALSE(inShaft) << "(" << p.x << ", " << p.z << ")\n" << nc;
  }
#endif
}

}  // namespace
