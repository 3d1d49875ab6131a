#pragma once
// A suite over the 3DM models of the tests, written once for the suite by a Node script with the
// converter's package; its tests skip without Node.js or the package. The including program
// defines SPINDARA_TEST_DATA and SPINDARA_RHINO_DIR.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/tmpdir.h"

namespace testsupport {

class RhinoModelsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const std::string command = "node '" + std::string(SPINDARA_TEST_DATA) + "/import/rhino/write_models.mjs' '" +
                                SPINDARA_RHINO_DIR + "' '" + dir_->path + "' >/dev/null 2>&1";
    ready_ = std::system("node --version >/dev/null 2>&1") == 0 && std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!ready_) GTEST_SKIP() << "no Node.js or no 3DM converter packages";
  }
  // The path of a written model.
  static std::string model(const char *name) { return dir_->at(name); }

private:
  static inline TempDir *dir_ = nullptr;
  static inline bool ready_ = false;
};

}  // namespace testsupport
