/*
 * Exercises an element stack kept as two circular lists, items and spare. A push puts its record
 * at the tail of items; a pop copies the tail record out and parks its node on spare, where later
 * pushes find it before new nodes are made. The out-of-memory test is built only under
 * SPINDARA_ALLOC_LIMIT. The last test covers a separate structure, a context of free-list heads
 * whose source lists are moved onto the ends of the destination's lists.
 */
#include "core/stack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/status.h"

#include "support/alloc_limit.h"

namespace {

struct Point {
  double x, y, z;
};

int countOf(BsList list) { return bslistCount(list); }

TEST(Stack, CreateChecksTheRecordSize) {
  Stack *stack = nullptr;
  EXPECT_EQ(stackCreate(0, &stack), ST_BAD_ARGS);
  EXPECT_EQ(stackCreate(-8, &stack), ST_BAD_ARGS);
  EXPECT_EQ(stack, nullptr);
  ASSERT_EQ(stackCreate(sizeof(Point), &stack), ST_OK);
  EXPECT_EQ(stack->items, nullptr);
  EXPECT_EQ(stack->spare, nullptr);
  EXPECT_EQ(stack->elemSize, static_cast<int32_t>(sizeof(Point)));
  EXPECT_EQ(stack->top, nullptr);
  stackFree(&stack);
  EXPECT_EQ(stack, nullptr);
  // The first call nulled the handle, so this one sees an empty handle and the next one no handle
  // at all; both must return quietly.
  stackFree(&stack);
  stackFree(nullptr);
}

TEST(Stack, PopsInReverseOrderOfPushes) {
  Stack *stack = nullptr;
  ASSERT_EQ(stackCreate(sizeof(Point), &stack), ST_OK);
  const Point a{1, 2, 3}, b{4, 5, 6};
  ASSERT_EQ(stackPush(stack, &a), ST_OK);
  ASSERT_EQ(stackPush(stack, &b), ST_OK);
  // In a circular list the node before the head is the tail, so top must equal items->prev, while
  // the head still holds the oldest record, a.
  EXPECT_EQ(stack->top, static_cast<RingNode *>(stack->items)->prev);
  EXPECT_EQ(std::memcmp(static_cast<RingNode *>(stack->items)->data, &a, sizeof a), 0);

  Point out{};
  ASSERT_EQ(stackPop(stack, &out), 1);
  EXPECT_EQ(out.x, 4);
  ASSERT_EQ(stackPop(stack, &out), 1);
  EXPECT_EQ(out.x, 1);
  EXPECT_EQ(stack->top, nullptr);
  EXPECT_EQ(stack->items, nullptr);

  // No pushed record holds -1, so a pop from the empty stack that wrote anything into out would
  // show in the comparison.
  const Point untouched{-1, -1, -1};
  out = untouched;
  EXPECT_EQ(stackPop(stack, &out), 0);
  EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
  EXPECT_EQ(countOf(stack->spare), 2);
  stackFree(&stack);
}

TEST(Stack, PoppedNodesAreReusedInOrder) {
  Stack *stack = nullptr;
  ASSERT_EQ(stackCreate(sizeof(int), &stack), ST_OK);
  std::vector<RingNode *> pushed;
  for (int v = 1; v <= 3; ++v) {
    ASSERT_EQ(stackPush(stack, &v), ST_OK);
    pushed.push_back(stack->top);
  }
  int out = 0;
  ASSERT_EQ(stackPop(stack, &out), 1);  // pushed[2] goes to spare first
  ASSERT_EQ(stackPop(stack, &out), 1);  // then pushed[1]
  EXPECT_EQ(out, 2);
  EXPECT_EQ(stack->top, pushed[0]);

  int v = 7;
  ASSERT_EQ(stackPush(stack, &v), ST_OK);
  // Spare is used first in, first out: pushed[2] was parked first and comes back first, then
  // pushed[1].
  EXPECT_EQ(stack->top, pushed[2]);
  ASSERT_EQ(stackPush(stack, &v), ST_OK);
  EXPECT_EQ(stack->top, pushed[1]);
  EXPECT_EQ(stack->spare, nullptr);
  ASSERT_EQ(stackPush(stack, &v), ST_OK);
  // Spare is empty by now, so the fourth record needs a new node, different from the three that
  // are all back in items.
  for (RingNode *node : pushed) EXPECT_NE(stack->top, node);
  EXPECT_EQ(countOf(stack->items), 4);
  stackFree(&stack);
}

TEST(Stack, ClearLeavesNoOldRecordBehind) {
  Stack *stack = nullptr;
  ASSERT_EQ(stackCreate(sizeof(int), &stack), ST_OK);
  for (int v = 1; v <= 3; ++v) ASSERT_EQ(stackPush(stack, &v), ST_OK);
  stackClear(stack);
  EXPECT_EQ(stack->items, nullptr);
  EXPECT_EQ(stack->top, nullptr);
  EXPECT_EQ(countOf(stack->spare), 3);

  int v = 42, out = 0;
  // Exactly one record may come out after the clear: 42, then a 0 result shows that 1, 2 and 3 are
  // gone.
  ASSERT_EQ(stackPush(stack, &v), ST_OK);
  ASSERT_EQ(stackPop(stack, &out), 1);
  EXPECT_EQ(out, 42);
  EXPECT_EQ(stackPop(stack, &out), 0);
  stackClear(stack);
  stackFree(&stack);
}

#ifdef SPINDARA_ALLOC_LIMIT
TEST(Stack, PushWithoutMemoryLeavesTheStackUnchanged) {
  expectUnderAllocationLimit([]() -> int {
    Stack *stack = nullptr;
    // Creating the stack must succeed because no 4 MiB element is allocated yet. The push has to
    // fail before it copies, as record has just 8 bytes. Each return code names the step that went
    // wrong.
    if (stackCreate(4 << 20, &stack) != ST_OK) return 1;
    char record[8] = {};
    if (stackPush(stack, record) != ST_NO_MEMORY) return 2;
    if (stack->items || stack->spare || stack->top) return 3;
    stackFree(&stack);
    return 0;
  });
}
#endif

// Kernel free-list blocks: the first word is the next block.
struct Block {
  Block *next;
  int id;
};

// Links blocks ids first, first + 1, ... of `pool` into a list and returns its head.
void *chain(std::vector<Block> &pool, int first, int count) {
  for (int i = 0; i < count; ++i) {
    Block &b = pool[static_cast<size_t>(first + i)];
    b.id = first + i;
    // The last block ends the list: first 10 and count 2 give 10 -> 11 -> null. A count of 0 skips
    // the loop and yields a null head.
    b.next = i + 1 < count ? &pool[static_cast<size_t>(first + i + 1)] : nullptr;
  }
  return count ? &pool[static_cast<size_t>(first)] : nullptr;
}

std::vector<int> idsOf(void *head) {
  std::vector<int> ids;
  // The cap of 100 ids ends the walk if a merge has tied a list into a cycle, so the test fails
  // instead of hanging.
  for (auto *b = static_cast<Block *>(head); b && ids.size() < 100; b = b->next) ids.push_back(b->id);
  return ids;
}

TEST(Stack, MergeNurbsStacksAppendsEachFreeList) {
  struct Case {
    int head;                    // which of the 37 lists
    int destCount, sourceCount;  // destination blocks have ids 0.., source blocks 10..
    std::vector<int> expected;
  };
  const Case cases[] = {
      {0, 0, 2, {10, 11}},
      {5, 3, 2, {0, 1, 2, 10, 11}},
      {17, 1, 1, {0, 10}},
      {30, 2, 0, {0, 1}},
      {NURBS_STACK_COUNT - 1, 0, 0, {}},
  };
  stacks source{}, destination{};
  std::vector<std::vector<Block>> pools;
  pools.reserve(std::size(cases));
  for (const Case &c : cases) {
    // One pool of 20 blocks holds both chains of a case, and the heads point into it, so pools
    // must outlive the last walk.
    pools.emplace_back(20);
    destination.heads[c.head] = chain(pools.back(), 0, c.destCount);
    source.heads[c.head] = chain(pools.back(), 10, c.sourceCount);
  }
  int kernel = 0;
  source.kernel = &kernel;
  destination.kernel = &kernel;

  stackWalkNurbsStacks(&source);
  EXPECT_EQ(idsOf(source.heads[5]), (std::vector<int>{10, 11}));

  stackMergeNurbsStacks(&source, &destination);
  for (const Case &c : cases) EXPECT_EQ(idsOf(destination.heads[c.head]), c.expected) << "list " << c.head;
  // Every source head must be null after the merge; otherwise a block would be reachable from both
  // contexts.
  for (void *head : source.heads) EXPECT_EQ(head, nullptr);
  EXPECT_EQ(destination.heads[1], nullptr);
  EXPECT_EQ(source.kernel, &kernel);

  // Null contexts and a context merged into itself change nothing.
  stackMergeNurbsStacks(nullptr, &destination);
  stackMergeNurbsStacks(&destination, nullptr);
  stackMergeNurbsStacks(&destination, &destination);
  EXPECT_EQ(idsOf(destination.heads[5]), (std::vector<int>{0, 1, 2, 10, 11}));
  stackWalkNurbsStacks(nullptr);
}

}  // namespace
