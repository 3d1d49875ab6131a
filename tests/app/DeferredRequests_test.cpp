#include "app/DeferredRequests.h"

#include "host/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DeferredRequests, ARequestMadeWhileBusyRunsOnceAfterwardsInOrder) {
  DeferredRequests deferred;
  std::vector<std::string> ran;
  deferred.RunOrDefer([&] { ran.push_back("idle"); });
  EXPECT_EQ(ran, std::vector<std::string>{"idle"});   // not busy: at once

  BeginBusy();
  deferred.RunOrDefer([&] { ran.push_back("generate"); });
  deferred.RunOrDefer([&] { ran.push_back("job"); });
  deferred.Drain();   // still busy: nothing runs
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_EQ(deferred.Pending(), 2u);
  EndBusy();
  deferred.Drain();
  deferred.Drain();   // a second drain runs nothing twice
  EXPECT_EQ(ran, (std::vector<std::string>{"idle", "generate", "job"}));
  EXPECT_EQ(deferred.Pending(), 0u);
}

TEST(DeferredRequests, ARequestThatStartsAComputationHoldsTheRestBack) {
  DeferredRequests deferred;
  std::vector<std::string> ran;
  BeginBusy();
  deferred.RunOrDefer([&] {
    ran.push_back("first");
    BeginBusy();   // its computation is still running when it returns
  });
  deferred.RunOrDefer([&] { ran.push_back("second"); });
  EndBusy();
  deferred.Drain();
  EXPECT_EQ(ran, std::vector<std::string>{"first"});
  // A request made now, before the queue emptied, waits behind the older ones.
  EndBusy();
  deferred.RunOrDefer([&] { ran.push_back("third"); });
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(DeferredRequests, RequestsMadeWhileDrainingRunAfterTheOlderOnes) {
  DeferredRequests deferred;
  std::vector<std::string> ran;
  BeginBusy();
  deferred.RunOrDefer([&] {
    ran.push_back("a");
    deferred.RunOrDefer([&] { ran.push_back("c"); });
  });
  deferred.RunOrDefer([&] { ran.push_back("b"); });
  EndBusy();
  deferred.Drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
