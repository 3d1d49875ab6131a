// A drilling operation posted from the document's posting road through the real post-processor
// and a shipped LinuxCNC definition, into folders with blanks in their names; LinuxCNC's rs274
// must accept the program and reach its end.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/DocPost.h"
#include "app/ProgramLauncher.h"
#include "core/bslist.h"
#include "core/geom.h"
#include "core/status.h"
#include "machining/ClsHeader.h"
#include "machining/DPath.h"
#include "machining/DTool.h"
#include "machining/Machine.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "support/tmpdir.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"

#if defined(ZQPOSTC_PATH) && defined(SPINDARA_POSTS_DIR)

namespace {

using testsupport::TempDir;

// Builds one drilling operation by hand, posts it and gives the resulting program to rs274,
// covering the road from hole circles to accepted code. The order matters: DPathDrill fills the
// operation's CL data, PostProcess turns that into a file, and only then is there something to
// judge. The test is compiled in only when the build defines both ZQPOSTC_PATH and
// SPINDARA_POSTS_DIR.
constexpr const char *kRs274 = "/usr/bin/rs274";

// Keeps messages and errors so the test can demand that there are none. The dialog answers 0,
// which is Cancel, so a posting that did show it could not end as POST_DONE.
struct Host : PostHost {
  PosixProgramLauncher launcher;
  std::vector<int> messages, errors;
  int SelectPostProcessor(PostSelection *) override { return 0; }
  void Message(int id) override { messages.push_back(id); }
  void ErrorCode(int status) override { errors.push_back(status); }
  ProgramLauncher *Launcher() override { return &launcher; }
};

// Runs a program with its output to a file; its exit code, or -1 when it did not end by itself.
int runTo(const std::vector<std::string> &args, const std::string &output) {
  const pid_t pid = fork();
  if (pid == 0) {
    FILE *f = std::freopen(output.c_str(), "w", stdout);
    if (!f || dup2(STDOUT_FILENO, STDERR_FILENO) < 0) _exit(126);
    // rs274 maps its tool table through $HOME/.tool.mmap: a home of the run's own (the output's
    // folder) keeps runs side by side from reading each other's tables.
    const std::string home = std::filesystem::path(output).parent_path().string();
    // Set in the child only, so the test's own HOME stays as it was.
    setenv("HOME", home.c_str(), 1);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    // execv finds the end of the arguments by this null.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the parent, which would otherwise run or be flushed twice.
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PostProcessLinuxCnc, DrillingOperationPostedFromTheDocumentRunsInRs274) {
  // Set before any geometry is made and put to 0 at the end of the test.
  bsInitTolerances(1);
  TempDir dir;
  const std::string out = dir.at("nc files");
  std::filesystem::create_directories(out);

  MopFeeds feeds{};
  feeds.spindleSpeed = 1500;
  feeds.maxSpindleSpeed = 8000;
  feeds.plungeFeed = 100, feeds.approachFeed = 500, feeds.engageFeed = 200, feeds.cutFeed = 150;
  feeds.retractFeed = 1000, feeds.departFeed = 900, feeds.transferFeed = 3000;
  feeds.rapidTransfer = 1;
  DrillTool *d = nullptr;
  ASSERT_EQ(DToolCreate("Drill 6", 0, 6, 20, 60, 118, 0, 0, 0, 0, 0, &d), ST_OK);
  // Must agree with the T4 row of the tool table written for rs274 below.
  d->toolNumber = 4;
  ToolRef *drill = nullptr;
  ASSERT_EQ(ToolCreate(TOOL_KIND_DRILL, d, 0, nullptr, nullptr, nullptr, &drill), ST_OK);
  Mop op{};
  std::snprintf(op.name, sizeof op.name, "Drill 4 holes");
  op.type = MOP_DRILLING;
  op.tool = drill;
  op.feeds = &feeds;
  ASSERT_EQ(clsCreateForOperation(1, "Drill", "Drill 6", drill, nullptr, nullptr, &op.cls), ST_OK);
  TraceList holes = nullptr;
  // The centres lie 10 inside each side of the 100 by 60 part, and the circles' radius of 3 fits
  // the drill of 6.
  for (const Point3 &c : {Point3{10, 10, 0}, Point3{90, 10, 0}, Point3{90, 50, 0}, Point3{10, 50, 0}}) {
    Trace *t = nullptr;
    const Point3 x{1, 0, 0}, n{0, 0, 1};
    ASSERT_EQ(traceCreateCircle(&c, 3, &x, &n, &t), ST_OK);
    TraceListNode *node = nullptr;
    ASSERT_EQ(traceListCreateNode(t, &node), ST_OK);
    bslistAppend(node, &holes);
  }
  GeomSet *part = nullptr;
  ASSERT_EQ(geomCreate(1, 0, &part), ST_OK);
  part->box = BBox{0, 0, -20, 100, 60, 0};
  HoleCycleParams cycle{};
  cycle.cycleKind = MOP_DRILLING;
  // The part is 20 thick, so these are blind holes.
  cycle.depth = 12;
  cycle.drillType = 1;
  cycle.sortOn = 1;
  HoleEngRetParams holeMoves{};
  holeMoves.approachDistance = 2;
  ClearancePlane clearance{};
  clearance.mode = 1;
  clearance.partDistance = 10;
  ASSERT_EQ(DPathDrill(part, nullptr, d, &feeds, &holes, &cycle, &holeMoves, &clearance, op.cls), ST_OK);
  // The path is already in op.cls, so the holes and the part can go before the posting.
  traceFreeList(&holes);
  geomFree(&part);

  MopList *ops = nullptr;
  ASSERT_EQ(mopListCreate(&ops), ST_OK);
  Mop *pointer = &op;
  // The list takes the pointer and not the operation, so op has to outlive the list.
  ASSERT_EQ(ringAppend(ops, &pointer), ST_OK);
  MachineDef machine{};
  machine.toolChangePoint = Point3{0, 0, 100};
  DocSettings s;
  s.outputFolder = out;
  s.postFolder = SPINDARA_POSTS_DIR;
  s.postProcessor = "LinuxCNC_Mill_3Axis";
  s.postNameExtension = ".ngc";
  s.showPostDialog = 0;
  // An interactive posting waits for the post-processor, so the output can be looked for as soon
  // as PostProcess returns.
  s.postInteractively = 1;
  PostJob job;
  job.settings = &s;
  job.operations = ops;
  // PostProcess looks for the post-processor by name in this folder, so only the folder part of
  // the path is passed.
  job.programFolder = std::filesystem::path(ZQPOSTC_PATH).parent_path().string();
  job.listing = 1;
  job.metric = 1;
  job.box = BBox{0, 0, -20, 100, 60, 0};
  job.machine = &machine;
  Host host;
  EXPECT_EQ(PostProcess(&job, &host), POST_DONE);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.errors.empty());
  // No output name was set and no dialog is shown, so the file is named after the operation.
  const std::string nc = out + "/Drill 4 holes.ngc";
  ASSERT_TRUE(std::filesystem::exists(nc));
  EXPECT_TRUE(std::filesystem::exists(out + "/Drill 4 holes.lis"));

  // A missing judge fails the test: scripts/setup.sh installs it.
  ASSERT_EQ(access(kRs274, X_OK), 0) << kRs274 << " is missing: run scripts/setup.sh";
  std::ofstream(dir.at("tools.tbl")) << "T4 P4 Z40 D6 ;\n";
  const std::string canon = dir.at("canon.txt");
  // runTo gives -1 for a run ended by a signal, so 0 means that rs274 ended by itself and reported
  // success.
  ASSERT_EQ(runTo({kRs274, "-t", dir.at("tools.tbl"), "-g", nc, canon}, dir.at("judge.txt")), 0);
  std::ifstream in(canon);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::ifstream judged(dir.at("judge.txt"));
  const std::string judge((std::istreambuf_iterator<char>(judged)), {});
  // Looked for besides the exit code, to show that the run got as far as the program's end.
  EXPECT_NE(text.find("PROGRAM_END"), std::string::npos) << judge << "\n" << text;
  EXPECT_NE(text.find("STRAIGHT_FEED"), std::string::npos) << text;

  ringFree(&ops);
  clsFree(&op.cls);
  // The tool goes last, after the list and the CL data that were made with it.
  ToolFree(&drill);
  bsInitTolerances(0);
}

}  // namespace

#endif
