// The converter runner's guards: a script that hangs is stopped at the time limit, one that
// writes past the cap is stopped, a failing one hands back its last error line.

#include "import/NodeConverter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "support/tmpdir.h"

namespace {

struct RunCase {
  const char *name;
  const char *script;
  size_t maxOutput;
  double timeLimit;
  NodeConverterResult result;
  const char *output;     // expected output when it is kept
  const char *lastError;  // expected last error line
};

const RunCase kRuns[] = {
    {"PrintsItsArgument", "process.stdout.write('read ' + require('path').basename(process.argv[2]));", 1024, 0,
     NODE_CONVERTER_OK, "read input.dwg", ""},
    {"FailsWithItsLastErrorLine", "console.error('first'); console.error('bad header'); process.exit(3);", 1024, 0,
     NODE_CONVERTER_FAILED, nullptr, "bad header"},
    {"HangsPastTheTimeLimit", "setInterval(() => {}, 1000);", 1024, 0.5, NODE_CONVERTER_TIMED_OUT, nullptr, nullptr},
    {"WritesPastTheCap", "const s = 'x'.repeat(4096); for (let i = 0; i < 64; ++i) process.stdout.write(s);", 10000,
     0, NODE_CONVERTER_TOO_LARGE, nullptr, nullptr},
    {"EndsWithinTheTimeLimit", "process.stdout.write('done');", 1024, 30, NODE_CONVERTER_OK, "done", ""},
};

class NodeConverterRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(NodeConverterRuns, GuardsHold) {
  const RunCase &c = GetParam();
  testsupport::TempDir dir;
  const std::string script = dir.at("convert.js");
  std::ofstream(script) << c.script << "\n";
  std::ofstream(dir.at("input.dwg")) << "x";
  const auto start = std::chrono::steady_clock::now();
  const NodeConverterRun run = nodeConverterRun(script, dir.at("input.dwg").c_str(), c.maxOutput, c.timeLimit);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(run.result, c.result) << run.lastError;
  if (c.output) {
    EXPECT_EQ(run.output, c.output);
  }
  if (c.lastError) {
    EXPECT_EQ(run.lastError, c.lastError);
  }
  // A stopped script does not hold the caller much past its limit.
  if (c.result == NODE_CONVERTER_TIMED_OUT) {
    EXPECT_LT(seconds, c.timeLimit + 20);
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, NodeConverterRuns, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<RunCase> &param) { return std::string(param.param.name); });

}  // namespace
