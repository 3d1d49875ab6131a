// Every test of the core programs starts from the state a new process has: the inch tolerance
// table and no busy or abort flag left behind by an earlier test.
#include <gtest/gtest.h>

#include "core/bs.h"
#include "host/host.h"

namespace {

class FreshState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    bsInitTolerances(0);
    EndBusy();
  }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
  return true;
}();

}  // namespace
