// The program's launcher (wxExecute) in this process: a child's end is seen through the event
// loop, a released child cleans up after itself, and a whole posting waits for a post-processor
// while the abort poll pumps.
#include "app/DocCommands.h"
#include "app/DocPost.h"
#include "app/ProgramLauncher.h"
#include "app_gui/wx_session.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/mop.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using guitest::pumpWx;
using testsupport::TempDir;

class WxLauncher : public ::testing::Test {
protected:
  void SetUp() override {
    if (!guitest::startWx()) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
  }
};

// Waits as a posting does: slices of the launcher, the event loop pumped between them.
int waitPumping(ProgramLauncher *launcher, long handle) {
  for (int i = 0; i < 300; ++i) {
    const int state = launcher->Wait(handle, 20);
    if (state != 1) return state;
    pumpWx();
  }
  return 1;
}

TEST_F(WxLauncher, ChildEndIsSeenAndEveryArgumentArrivesWhole) {
  TempDir dir;
  std::unique_ptr<ProgramLauncher> launcher = NewWxProgramLauncher();
  const std::string out = dir.at("out file.txt");
  const long h = launcher->Start({"/bin/sh", "-c", "sleep 0.1; printf '%s|' \"$@\" > \"$1\"", "sh", out, "a b"}, 1);
  ASSERT_GT(h, 0);
  EXPECT_EQ(waitPumping(launcher.get(), h), 0);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, out + "|a b|");
  EXPECT_EQ(launcher->Wait(h, 0), -1);   // forgotten once seen to end
}

TEST_F(WxLauncher, ReleasedChildRunsOnAndCleansUpAfterItself) {
  TempDir dir;
  std::unique_ptr<ProgramLauncher> launcher = NewWxProgramLauncher();
  const std::string done = dir.at("done");
  const long h = launcher->Start({"/bin/sh", "-c", "sleep 0.2; : > \"$1\"", "sh", done}, 1);
  ASSERT_GT(h, 0);
  launcher->Release(h);
  for (int i = 0; i < 300 && !std::filesystem::exists(done); ++i) {
    wxMilliSleep(10);
    pumpWx();
  }
  EXPECT_TRUE(std::filesystem::exists(done));
  for (int i = 0; i < 20; ++i) {
    wxMilliSleep(10);
    pumpWx();   // the end reaches the released child, which deletes itself
  }
}

// The host's pump is the event loop's, as in the program.
struct PumpingHost : HostServices {
  HostServices *previous = hostInstall(this);
  ~PumpingHost() override { hostInstall(previous); }
  void pumpEvents() override { pumpWx(); }
};

struct Host : PostHost {
  std::unique_ptr<ProgramLauncher> launcher = NewWxProgramLauncher();
  std::vector<int> messages, errors;
  int SelectPostProcessor(PostSelection *) override { return 0; }
  void Message(int id) override { messages.push_back(id); }
  void ErrorCode(int status) override { errors.push_back(status); }
  ProgramLauncher *Launcher() override { return launcher.get(); }
};

TEST_F(WxLauncher, PostingWaitsForThePostProcessorAndRecordsItsOutput) {
  TempDir dir;
  std::filesystem::create_directories(dir.at("prog"));
  const std::string stub = dir.at("prog/ZQPostC");
  std::ofstream(stub) << "#!/bin/sh\nsleep 0.2\ncat \"$2\" > \"$3\"\n";
  ::chmod(stub.c_str(), 0755);
  std::ofstream(dir.at("Mill.spm")) << "definition\n";
  DocSettings s;
  s.outputFolder = dir.path;
  s.postFolder = dir.path;
  s.postProcessor = "Mill";
  s.showPostDialog = 0;
  s.postNameExtension = ".nc";
  s.postInteractively = 1;
  MopList *ops = nullptr;
  ASSERT_EQ(mopListCreate(&ops), ST_OK);
  Mop op{};
  std::snprintf(op.name, sizeof op.name, "%s", "Face");
  Mop *pointer = &op;
  ringAppend(ops, &pointer);
  PostJob job;
  job.settings = &s;
  job.operations = ops;
  job.programFolder = dir.at("prog");
  bsInitBox(&job.box);
  Host host;
  {
    PumpingHost pumping;
    EXPECT_EQ(PostProcess(&job, &host), POST_DONE);
  }
  EXPECT_TRUE(host.errors.empty());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(std::filesystem::exists(dir.at("Face.nc")));
  EXPECT_FALSE(std::filesystem::exists(dir.at(kPostTempClsName)));
  EXPECT_STREQ(op.outputPath, dir.at("Face.nc").c_str());
  ringFree(&ops);
}

}  // namespace
