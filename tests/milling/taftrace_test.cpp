#include "milling/taftrace.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "milling/tahnest.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

using testsupport::listOf;

PassRecord *newRecord(double z) {
  auto *r = static_cast<PassRecord *>(std::calloc(1, sizeof(PassRecord)));
  r->next = r->prev = r;
  r->z = z;
  return r;
}

// Run under the leak checker: every list and the nest tree of every record are freed with it.
TEST(TaftraceFreePassList, FreesEveryRecordWithItsListsAndTree) {
  BsList ring = nullptr;
  for (double z : {0.0, -1.0}) {
    PassRecord *r = newRecord(z);
    r->loops = listOf({{{0, 0}, {4, 0}, {4, 4}, {0, 0}}, {{1, 1}, {2, 1}, {2, 2}, {1, 1}}});
    r->spareLoops = listOf({{{0, 0}, {1, 0}}});
    r->extraLoops = listOf({{{5, 5}, {6, 5}}});
    ASSERT_EQ(tahnestBuildLevel(r), 0);
    ASSERT_EQ(bslistAppend(r, &ring), 0);
  }
  taftraceFreePassList(&ring);
  EXPECT_EQ(ring, nullptr);
  taftraceFreePassList(&ring);     // empty ring
  taftraceFreePassList(nullptr);
}

TEST(TaftraceFreePassList, LeavesTheSecondNestListAndLentLoops) {
  PassRecord *r = newRecord(0);
  TraceList lent = listOf({{{0, 0}, {4, 0}, {4, 4}, {0, 0}}});
  r->loops = lent;
  ASSERT_EQ(tahnestCopyLoops(r), 0);
  BsList second = r->secondNest;
  r->loops = nullptr;   // a caller that lent its list detaches it first
  BsList ring = r;
  taftraceFreePassList(&ring);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(static_cast<TraceNest *>(second)->trace, static_cast<TraceListNode *>(lent)->trace);
  traceFreeTree(&second);
  traceFreeList(&lent);
}

}  // namespace
