/*
 * Runs whole post jobs on the stored mill definition and CL file and checks the NC and list files
 * they leave. setJob fills the job with paths and inputs and replaces those of an earlier run, so
 * one job serves several runs; a test writes into its own temporary folder.
 */
#include "post/postrun.h"

#include "core/array.h"
#include "core/status.h"
#include "post/MStr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kRunDir = std::string(SPINDARA_TEST_DATA) + "/post/run/";

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RunTest : public ::testing::Test {
protected:
  std::string dir;
  PostJob *job = nullptr;

  void SetUp() override {
    char name[] = "/tmp/spindara_postrun_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    ASSERT_EQ(postJobCreate(&job), ST_OK);
    for (const char *v : {"ZQPOST_ZSCALEFACTOR", "ZQPOST_ANGLE_MODAL", "ZQPOST_WCS", "LINTOL"}) unsetenv(v);
  }
  void TearDown() override {
    postJobFree(&job);
    EXPECT_EQ(job, nullptr);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  // The paths go into fixed arrays of the job, and snprintf bounds the copy. Old inputs are
  // dropped first, or the loop in the first test would post the CL file once more in each round.
  void setJob(const std::string &spm, const std::string &nc, const std::string &list,
              const std::vector<std::string> &cls) {
    std::snprintf(job->postPath, sizeof job->postPath, "%s", spm.c_str());
    std::snprintf(job->ncPath, sizeof job->ncPath, "%s", nc.c_str());
    std::snprintf(job->listPath, sizeof job->listPath, "%s", list.c_str());
    postJobClearInputs(job);
    for (const std::string &path : cls) ASSERT_EQ(arrayAppendPtr(MStrDup(path), job->clFiles), ST_OK);
  }
};

TEST_F(RunTest, NcPathGetsTheDefinitionsExtensionWhenItHasNone) {
  fs::create_directory(dir + "/out.v2");
  const struct {
    const char *given;
    const char *written;
  } cases[] = {
      {"/prog", "/prog.NC"},
      {"/prog.", "/prog.NC"},
      {"/prog.tap", "/prog.tap"},
      {"/out.v2/prog", "/out.v2/prog.NC"},  // the only dot belongs to a folder
      {"/out.v2\\prog", "/out.v2\\prog.NC"},
  };
  for (const auto &c : cases) {
    // postRun writes the completed name back to ncPath, so the path has to be set again for each
    // case.
    setJob(kRunDir + "mill.spm", dir + c.given, "", {kRunDir + "mill.cls"});
    EXPECT_EQ(postRun(job), 0) << c.given;
    EXPECT_EQ(std::string(job->ncPath), dir + c.written);
    EXPECT_EQ(slurp(dir + c.written), slurp(kRunDir + "expected/mill.NC")) << c.given;
  }
}

TEST_F(RunTest, ModalStateCarriesOverFromOneClFileToTheNext) {
  setJob(kRunDir + "mill.spm", dir + "/two", dir + "/two.lis",
         {kRunDir + "mill.cls", dir + "/missing.cls", "", kRunDir + "mill.cls"});
  // A missing file and an empty name stand between two good ones, and the result reports the
  // failure although NC text was written.
  EXPECT_EQ(postRun(job), POST_RUN_CL_FAILED);  // the later files are still processed
  const std::string nc = slurp(dir + "/two.NC");
  // The start-up macro comes again for the second file and the sequence numbers go on; the tool
  // of the first file's end is changed with the later tool-change macro.
  EXPECT_EQ(nc.find("%\nO1000 (BRACKET-7)\n"), 0u);
  EXPECT_NE(nc.find("N0170 G00 Z50.\n%\nO1000 (BRACKET-7)\n"), std::string::npos) << nc;
  EXPECT_NE(nc.find("N0180 M08\nM05\nG28 G91 Z0.\nG90\nT3 M06\n"), std::string::npos) << nc;
  // The closing text, 26 characters long, ends the run. The first file has none of its own: after
  // its N0170 the next start-up text follows directly.
  EXPECT_EQ(nc.substr(nc.size() - 26), "M05\nM09\nG28 G91 Z0.\nM30\n%\n");
  const std::string list = slurp(dir + "/two.lis");
  EXPECT_NE(list.find("!!!     " + dir + "/missing.cls cannot be read.    !!!"), std::string::npos);
  EXPECT_NE(list.find("# of warning is 2\n\n"), std::string::npos);
}

TEST_F(RunTest, ClearingTheInputsKeepsTheArray) {
  ASSERT_EQ(arrayAppendPtr(MStrDup("a.cls"), job->clFiles), ST_OK);
  ASSERT_EQ(arrayAppendPtr(MStrDup("b.cls"), job->clFiles), ST_OK);
  PtrArray *array = job->clFiles;
  postJobClearInputs(job);
  // The array has to keep its address, so that a pointer to it stays good; its entries go.
  EXPECT_EQ(job->clFiles, array);
  EXPECT_EQ(job->clFiles->count, 0);
  EXPECT_EQ(postJobCreate(nullptr), ST_BAD_ARGS);
}

}  // namespace
