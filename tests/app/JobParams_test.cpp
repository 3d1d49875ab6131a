#include "app/JobParams.h"

#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

TEST(JobParams, ValuesAreNeverCut) {
  testsupport::TempDir dir;
  const std::string file = dir.at("job.txt");
  const std::string longPath = "/parts/" + std::string(200, 'p') + ".sdp";   // a line within 254
  std::ofstream(file) << "[InputFiles]\r\nPartFileName := /parts/shaft.sdp\r\nToolLibraryName := " << longPath
                      << "\r\nOverwritePart := yes\r\n";
  char buffer[1024];
  EXPECT_EQ(JobParamsGet("InputFiles", "PartFileName", buffer, sizeof buffer), 0);   // no job yet
  JobParamsLoad(file.c_str());
  ASSERT_EQ(JobParamsLoaded(), 1);
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(JobParamsGet("InputFiles", "PartFileName", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "/parts/shaft.sdp");
  EXPECT_EQ(JobParamsGet("InputFiles", "Missing", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(JobParamsGet("Other", "PartFileName", buffer, sizeof buffer), 0);
  // A value that does not fit is reported, and nothing of it is handed out.
  char small[128];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(JobParamsGet("InputFiles", "ToolLibraryName", small, sizeof small), JOBPARAMS_TOO_LONG);
  EXPECT_STREQ(small, "");
  char exact[17];
  EXPECT_EQ(JobParamsGet("InputFiles", "PartFileName", exact, sizeof exact), 1);
  EXPECT_EQ(JobParamsGet("InputFiles", "PartFileName", exact, 16), JOBPARAMS_TOO_LONG);
  std::string whole;
  EXPECT_EQ(JobParamsGetString("InputFiles", "ToolLibraryName", &whole), 1);
  EXPECT_EQ(whole, longPath);
  JobParamsRelease();
  EXPECT_EQ(JobParamsLoaded(), 0);
  EXPECT_EQ(JobParamsGet("InputFiles", "PartFileName", buffer, sizeof buffer), 0);

  // A file that cannot be read leaves a job without parameters.
  JobParamsLoad(dir.at("missing.txt").c_str());
  EXPECT_EQ(JobParamsLoaded(), 1);
  EXPECT_EQ(JobParamsGet("InputFiles", "PartFileName", buffer, sizeof buffer), 0);
  JobParamsRelease();
  JobParamsLoad(nullptr);
  EXPECT_EQ(JobParamsLoaded(), 0);
}

}  // namespace
