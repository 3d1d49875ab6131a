/*
 * Checks how a pass record's flat list of loops is turned into nests of nodes. Every test starts
 * from the same three squares, one of them inside another, and inspects the nest or secondNest
 * field afterwards. The two differ in ownership: nodes in nest point at the traces of the loop
 * list, while nodes in secondNest hold copies.
 */
#include "milling/tahnest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/bslist.h"
#include "core/status.h"
#include "milling/taftrace.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

using testsupport::listOf;
using testsupport::tracesOf;

std::vector<TraceNest *> nodesOf(BsList list) { return bslistRecords<TraceNest>(list); }

// An outer square, an island inside it, a second square beside it.
struct Level {
  PassRecord record{};
  Level() {
    // The record is a ring of one, so a walk over levels visits just this record until a test
    // links it to another.
    record.next = record.prev = &record;
    record.loops = listOf({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                           {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}},
                           {{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}}});
  }
  // The nest shares its traces with the loop list, so they are released once, through the list.
  // The second nest has copies of its own and is freed together with them.
  ~Level() {
    traceFreeNestTree(&record.nest);
    traceFreeTree(&record.secondNest);
    traceFreeList(&record.loops);
  }
  Level(const Level &) = delete;
  Level &operator=(const Level &) = delete;
};

TEST(TahnestLinkLoops, OneNodePerLoopInOrderSharingTheTraces) {
  Level level;
  ASSERT_EQ(tahnestLinkLoops(&level.record), ST_OK);
  const auto loops = tracesOf(level.record.loops);
  auto nodes = nodesOf(level.record.nest);
  ASSERT_EQ(nodes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(nodes[i]->trace, loops[i]);
    EXPECT_EQ(nodes[i]->children, nullptr);
  }
  ASSERT_EQ(tahnestLinkLoops(&level.record), ST_OK);   // without clearing: every loop twice
  // Linking appends to the existing nest, so three loops linked twice give 3 + 3 = 6 nodes.
  EXPECT_EQ(nodesOf(level.record.nest).size(), 6u);
  EXPECT_EQ(tahnestLinkLoops(nullptr), ST_NULL_REF);
}

TEST(TahnestBuildLevel, IslandBecomesChildOfItsOuterLoop) {
  Level level;
  ASSERT_EQ(tahnestBuildLevel(&level.record), ST_OK);
  const auto loops = tracesOf(level.record.loops);
  auto top = nodesOf(level.record.nest);
  ASSERT_EQ(top.size(), 2u);
  // The order of the two top nodes is not assumed; the outer one is recognised by its shared trace
  // pointer.
  TraceNest *outer = top[0]->trace == loops[0] ? top[0] : top[1];
  ASSERT_EQ(nodesOf(outer->children).size(), 1u);
  EXPECT_EQ(nodesOf(outer->children)[0]->trace, loops[1]);

  PassRecord empty{};
  empty.next = empty.prev = &empty;
  EXPECT_EQ(tahnestBuildLevel(&empty), ST_OK);
  EXPECT_EQ(empty.nest, nullptr);
  EXPECT_EQ(empty.secondNest, nullptr);
}

TEST(TahnestLinkLevels, BuildsEveryRecordOfTheRing) {
  Level a, b;
  // With two records, each is both the next and the previous of the other.
  a.record.next = a.record.prev = &b.record;
  b.record.next = b.record.prev = &a.record;
  ASSERT_EQ(tahnestLinkLevels(&a.record), ST_OK);
  EXPECT_EQ(nodesOf(a.record.nest).size(), 2u);
  EXPECT_EQ(nodesOf(b.record.nest).size(), 2u);
  EXPECT_EQ(tahnestLinkLevels(nullptr), ST_NULL_REF);
}

TEST(TahnestCopyLoops, SecondNestOwnsCopies) {
  Level level;
  ASSERT_EQ(tahnestCopyLoops(&level.record), ST_OK);
  const auto loops = tracesOf(level.record.loops);
  auto nodes = nodesOf(level.record.secondNest);
  ASSERT_EQ(nodes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(nodes[i]->trace, loops[i]);
    EXPECT_EQ(testsupport::pointsOf(nodes[i]->trace), testsupport::pointsOf(loops[i]));
  }
  EXPECT_EQ(level.record.nest, nullptr);
  // Freeing the copies early shows that they are independent: a shared trace would make the reads
  // below touch released memory.
  traceFreeTree(&level.record.secondNest);   // the loop list stays intact
  EXPECT_EQ(tracesOf(level.record.loops).size(), 3u);
  EXPECT_EQ(testsupport::pointsOf(loops[0]).size(), 5u);
}

}  // namespace
