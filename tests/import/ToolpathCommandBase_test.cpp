/*
 * Pins down what constructing a toolpath command from a parameter file leaves behind: the printed
 * message, the valid flag, the status file name and the parameter reader. Each table row writes
 * its own job file into a temporary folder, builds a Job on it and compares the results with the
 * row. The log path is set once before the rows run, so one log gathers their messages and is
 * searched at the end. A second test calls CheckWriteAccess directly.
 */
#include "import/ToolpathCommandBase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "host/host.h"
#include "import/ParamFileReader.h"
#include "support/tmpdir.h"

namespace {

// Stubs both overridden steps to return 0, so a test sees only the work of the base constructor.
class Job : public ulmo_toolpath_command_base {
public:
  explicit Job(const char *path) : ulmo_toolpath_command_base(path) {}
  int Prepare() override { return 0; }
  int Execute() override { return 0; }
};

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(ToolpathCommandBase, StatusFileChecks) {
  testsupport::TempDir dir;
  const std::string writable = dir.at("status.txt");
  std::ofstream(writable) << "old";
  const std::string readOnly = dir.at("locked.txt");
  // The text has to be written before chmod removes the write permission; the temporary stream
  // closes the file at the end of this statement.
  std::ofstream(readOnly) << "old";
  chmod(readOnly.c_str(), 0444);
  const bool root = geteuid() == 0;   // root may write any file: the read-only row says nothing then

  const std::string log = dir.at("run.log");
  hostSetLogPath(log.c_str());
  const std::string restore = "ulmo_toolpath_command_base::ulmo_toolpath_command_base() : Parameter restore failed\n";
  const std::string noStatus = "ulmo_toolpath_command_base::ulmo_toolpath_command_base() : Status file will not write\n";
  struct Case {
    const char *name;
    std::string body;    // null-like: no parameter file when empty
    int valid;
    std::string printed;
  } cases[] = {
      {"writable status file", "[FacetProjectionKernel]\nStatusName := " + writable + "\n", 1, ""},
      {"missing name in a missing folder, judged by the current folder",
       "[FacetProjectionKernel]\nStatusName := /nonexistent/folder/status.txt\n", access(".", W_OK) == 0, ""},
      {"read-only status file", "[FacetProjectionKernel]\nStatusName := " + readOnly + "\n", root ? 1 : 0,
       root ? "" : noStatus},
      {"no status section", "[Tools]\nToolType := 3\n", 0, noStatus},
      {"no parameter file", "", 0, restore},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // missing.prj is never created, so the row with an empty body meets a path with no file behind
    // it. The other rows share job.prj, which each write truncates first.
    const std::string path = c.body.empty() ? dir.at("missing.prj") : dir.at("job.prj");
    if (!c.body.empty()) std::ofstream(path) << c.body;
    // Capturing has to start before the Job exists, because its constructor prints the message.
    testing::internal::CaptureStdout();
    Job job(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(job.valid, c.valid);
    EXPECT_EQ(job.statusFileName != nullptr, c.valid == 1);
    // The parameter reader must exist even in the rows that end invalid, so the lookup below can
    // run for each of them.
    ASSERT_NE(job.params, nullptr);
    int type = 0;
    // ToolType stands only in the row without a status section: there the lookup reports 1
    // although the job is invalid, elsewhere 0.
    EXPECT_EQ(job.params->GetInt("Tools", "ToolType", &type), std::string(c.name) == "no status section" ? 1 : 0);
  }
  hostSetLogPath(nullptr);
  // The search text starts at the colon, leaving open what the log puts before it, while the
  // console text had to match exactly. The row without a status section produces this message even
  // when the test runs as root.
  EXPECT_NE(slurp(log).find(": ulmo_toolpath_command_base::ulmo_toolpath_command_base() : Status file will not write\n"),
            std::string::npos);
  EXPECT_EQ(slurp(writable), "old") << "the check writes nothing";
}

TEST(ToolpathCommandBase, CheckWriteAccessLooksAtTheCurrentFolderForNewNames) {
  testsupport::TempDir dir;
  const std::string file = dir.at("exists.txt");
  std::ofstream(file) << "x";
  EXPECT_EQ(CheckWriteAccess(file.c_str()), 1);
  // The folder in the path does not exist and plays no part: the expected value comes from the
  // current folder, so the test holds wherever it is run.
  EXPECT_EQ(CheckWriteAccess("/nonexistent/a/b.txt"), access(".", W_OK) == 0 ? 1 : 0);
  EXPECT_EQ(CheckWriteAccess(nullptr), 0);
}

}  // namespace
