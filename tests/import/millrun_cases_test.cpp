// The milling run harness against the cases under tests/data/brix/millrun: each folder holds a
// job (job.prj, its files named relative to it) and expect/, the console text (with its "status"
// line) and, when the run writes one, the job.txt it must write. The harness runs from a scratch
// folder, so that relative names in a job only work through the job's own folder.
// SPINDARA_UPDATE_GOLDEN=1 rewrites the expectations.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/golden_bytes.h"
#include "support/tmpdir.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string runHarness(const std::string &folder, const std::string &job, const std::string &out) {
  const std::string command = "cd '" + folder + "' && '" MILLRUN_PATH "' '" + job + "' '" + out + "'";
  FILE *pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (!pipe) return "";
  std::string text;
  std::array<char, 256> buffer;
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
  pclose(pipe);
  return text;
}

void expectText(const fs::path &expected, const std::string &actual) {
  if (std::getenv("SPINDARA_UPDATE_GOLDEN")) {
    fs::create_directories(expected.parent_path());
    std::ofstream(expected, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(fs::exists(expected)) << expected;
  EXPECT_EQ(actual, slurp(expected)) << expected;
}

TEST(MillRun, JobCases) {
  std::vector<fs::path> cases;
  for (const auto &dir : fs::directory_iterator(testsupport::goldenPath("brix/millrun")))
    if (dir.is_directory()) cases.push_back(dir.path());
  std::sort(cases.begin(), cases.end());
  ASSERT_GE(cases.size(), 3u);
  for (const fs::path &c : cases) {
    SCOPED_TRACE(c.filename().string());
    testsupport::TempDir scratch;
    const std::string out = scratch.at("out");
    fs::create_directory(out);
    const std::string console = runHarness(scratch.path, (c / "job.prj").string(), out);
    expectText(c / "expect" / "stdout", console);
    const bool wrote = fs::exists(out + "/job.txt");
    if (std::getenv("SPINDARA_UPDATE_GOLDEN")) {
      if (wrote) expectText(c / "expect" / "job.txt", slurp(out + "/job.txt"));
      continue;
    }
    ASSERT_EQ(wrote, fs::exists(c / "expect" / "job.txt"));
    if (wrote) expectText(c / "expect" / "job.txt", slurp(out + "/job.txt"));
  }
}

}  // namespace
