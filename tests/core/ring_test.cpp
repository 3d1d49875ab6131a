/*
 * Checks the ring calls both through their results and by reading the ring's fields. A ring keeps
 * circular, doubly linked lists of nodes: used holds the live records, spare holds nodes waiting
 * for reuse, and extra holds further nodes. Most tests build an int ring with intRing, change it,
 * then compare used and spare by value through valuesOf or by node address through nodesOf.
 * Comparing addresses shows whether a node was reused, moved or newly made. Tests free what they
 * make, and a node taken off its list must be linked again or freed on its own.
 */
#include "core/ring.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/status.h"
#include "host/host.h"

#include "support/alloc_limit.h"

namespace {

// Follows next from the head until it is back there, checking at each step that the neighbour's
// prev points back. A null list gives an empty vector. The walk stops at 1000 nodes, so a chain
// that misses its head fails a test instead of looping forever; a longer list would come back cut
// short.
std::vector<RingNode *> nodesOf(BsList list) {
  std::vector<RingNode *> nodes;
  if (!list) return nodes;
  auto *first = static_cast<RingNode *>(list);
  RingNode *at = first;
  do {
    EXPECT_EQ(at->next->prev, at);
    nodes.push_back(at);
    at = at->next;
  } while (at != first && nodes.size() < 1000);
  return nodes;
}

// Reads each block as an int, so the list must come from a ring whose records are ints.
std::vector<int> valuesOf(BsList list) {
  std::vector<int> values;
  for (RingNode *node : nodesOf(list)) values.push_back(*static_cast<int *>(node->data));
  return values;
}

// An int ring holding the given values in order.
Ring *intRing(const std::vector<int> &values) {
  Ring *ring = nullptr;
  EXPECT_EQ(ringCreate(sizeof(int), &ring), ST_OK);
  // The append copies the record, so passing the address of the loop variable is fine. The caller
  // owns the ring and releases it with ringFree.
  for (int v : values) EXPECT_EQ(ringAppend(ring, &v), ST_OK);
  return ring;
}

// Records the statuses handed to the error-trace hook while it lives.
struct TraceRecorder : HostServices {
  std::vector<int> statuses;
  HostServices *previous;
  // hostInstall hands back the services that were in place, and the destructor puts them back.
  // Recorders must therefore end in the reverse order of their creation, as scoped locals do.
  TraceRecorder() : previous(hostInstall(this)) {}
  ~TraceRecorder() override { hostInstall(previous); }
  void traceError(int status, const char *, int) override { statuses.push_back(status); }
};

TEST(Ring, CreateChecksItsArguments) {
  struct Case {
    int elemSize, n, expected;
  };
  // A size must be above zero and a spare count must not be negative, while a count of zero is
  // allowed.
  const Case cases[] = {{0, 0, ST_BAD_ARGS}, {-4, 0, ST_BAD_ARGS}, {4, -1, ST_BAD_ARGS}, {4, 0, ST_OK}, {4, 2, ST_OK}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.elemSize << ", " << c.n);
    Ring *ring = nullptr;
    EXPECT_EQ(ringCreatePrealloc(c.elemSize, c.n, &ring), c.expected);
    // The output pointer is set only on success, so in the rejected rows the ringFree below gets a
    // null ring.
    EXPECT_EQ(ring != nullptr, c.expected == ST_OK);
    ringFree(&ring);
    // Rows without spares must give the same result through ringCreate. The ringFree above has set
    // ring back to null for this second use.
    if (c.n == 0) {
      EXPECT_EQ(ringCreate(c.elemSize, &ring), c.expected);
      ringFree(&ring);
    }
  }
}

TEST(Ring, NewRingIsEmptyWithZeroFields) {
  Ring *ring = nullptr;
  ASSERT_EQ(ringCreate(12, &ring), ST_OK);
  EXPECT_EQ(ring->used, nullptr);
  EXPECT_EQ(ring->spare, nullptr);
  EXPECT_EQ(ring->elemSize, 12);
  EXPECT_EQ(ring->tag, 0);
  EXPECT_EQ(ring->extra, nullptr);
  EXPECT_EQ(ringCount(ring), 0);
  EXPECT_EQ(ringGetAt(ring, 0), nullptr);
  ringFree(&ring);
  // ringFree clears the caller's pointer, which makes the second call harmless. A null address is
  // accepted too.
  EXPECT_EQ(ring, nullptr);
  ringFree(&ring);
  ringFree(nullptr);
}

// Headers of freed rings may be handed out again: a new ring must not see anything of an old
// one, whichever thread made or freed it.
TEST(Ring, RingsMadeAfterOthersWereFreedStartClean) {
  // Leaves values in the tag, used, spare and extra fields before the headers are freed. For i = 5
  // the records are 5, 6, 5; releasing the head leaves 6, 5 in use and one node spare.
  auto dirtyRings = [](int count) {
    std::vector<Ring *> rings;
    for (int i = 0; i < count; ++i) {
      Ring *ring = intRing({i, i + 1});
      ring->tag = 7;
      int v = i;
      ringAppend(ring, &v);
      ringReleaseNode(static_cast<RingNode *>(ring->used), ring);
      RingNode *extra = nullptr;
      EXPECT_EQ(ringCreateNode(sizeof(int), &extra), ST_OK);
      ringLink(extra, &ring->extra);
      rings.push_back(ring);
    }
    return rings;
  };
  // Keeps all its rings alive until the end, so that count different headers are looked at;
  // freeing inside the loop could show the same header again and again. The double size also
  // differs from the int size of the dirty rings, so a leftover elemSize would show.
  auto expectClean = [](int count) {
    std::vector<Ring *> rings;
    for (int i = 0; i < count; ++i) {
      Ring *ring = nullptr;
      EXPECT_EQ(ringCreate(sizeof(double), &ring), ST_OK);
      EXPECT_EQ(ring->used, nullptr);
      EXPECT_EQ(ring->spare, nullptr);
      EXPECT_EQ(ring->elemSize, static_cast<int32_t>(sizeof(double)));
      EXPECT_EQ(ring->tag, 0);
      EXPECT_EQ(ring->extra, nullptr);
      EXPECT_EQ(ring->freeExtra, nullptr);
      rings.push_back(ring);
    }
    for (Ring *&ring : rings) ringFree(&ring);
  };
  for (Ring *ring : dirtyRings(50)) ringFree(&ring);
  // Asks for more rings than the 50 just freed, so reused headers cannot cover them all.
  expectClean(60);
  // Made here, freed on a thread that then ends; made there, freed here.
  std::vector<Ring *> here = dirtyRings(30), there;
  std::thread worker([&] {
    for (Ring *&ring : here) ringFree(&ring);
    expectClean(40);
    there = dirtyRings(30);
  });
  // The worker fills there and clears the entries of here, so neither may be touched before the
  // join.
  worker.join();
  for (Ring *&ring : there) ringFree(&ring);
  expectClean(40);
}

TEST(Ring, InsertionsKeepOrderAndGetAtIndexes) {
  Ring *ring = intRing({2, 3});
  int one = 1, four = 4, mid = 25;
  ASSERT_EQ(ringPrepend(ring, &one), ST_OK);
  ASSERT_EQ(ringAppend(ring, &four), ST_OK);
  // The prepend made 1 the head, so its next is the node holding 2. Inserting 25 behind it turns
  // 1, 2, 3, 4 into 1, 2, 25, 3, 4.
  auto *second = static_cast<RingNode *>(ring->used)->next;
  ASSERT_EQ(ringInsertAfter(second, ring, &mid), ST_OK);
  EXPECT_EQ(valuesOf(ring->used), (std::vector<int>{1, 2, 25, 3, 4}));
  EXPECT_EQ(ringCount(ring), 5);

  struct Case {
    int index;
    int expected;  // 0: null
  };
  // A negative index gives the first record, while an index at or past the count of 5 gives null.
  // No record holds 0, so 0 can stand for null.
  const Case cases[] = {{0, 1}, {2, 25}, {4, 4}, {-1, 1}, {5, 0}, {99, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    auto *record = static_cast<int *>(ringGetAt(ring, c.index));
    EXPECT_EQ(record ? *record : 0, c.expected);
  }

  EXPECT_EQ(ringIndexOf(second, ring), 1);
  EXPECT_EQ(ringIndexOf(second->next, ring), 2);
  // A node linked only to itself is a complete list of its own. The search through the ring does
  // not meet it and gives -1.
  RingNode stranger{nullptr, nullptr, nullptr};
  stranger.next = stranger.prev = &stranger;
  EXPECT_EQ(ringIndexOf(&stranger, ring), -1);

  ASSERT_EQ(ringReverse(ring), ST_OK);
  EXPECT_EQ(valuesOf(ring->used), (std::vector<int>{4, 3, 25, 2, 1}));
  EXPECT_EQ(ringReverse(nullptr), ST_OK);
  ringFree(&ring);
}

TEST(Ring, ReleasedNodesAreReusedBeforeAnythingIsAllocated) {
  Ring *ring = intRing({10, 11, 12, 13, 14});
  // The node addresses are collected first, because each release changes the used list.
  std::vector<RingNode *> used = nodesOf(ring->used);
  // Releases the nodes of 13, 10 and 12 in that order. The spare list must keep this order, and
  // 11, 14 stay in use.
  const std::vector<RingNode *> released = {used[3], used[0], used[2]};
  std::vector<void *> blocks;
  for (RingNode *node : released) {
    blocks.push_back(node->data);
    ASSERT_EQ(ringReleaseNode(node, ring), ST_OK);
  }
  EXPECT_EQ(nodesOf(ring->spare), released);
  EXPECT_EQ(valuesOf(ring->used), (std::vector<int>{11, 14}));

  // First released, first reused, blocks and all; the whole record is overwritten.
  for (int i = 0; i < 3; ++i) {
    int value = 20 + i;
    ASSERT_EQ(ringAppend(ring, &value), ST_OK);
    // The list is circular, so the node before the head is the tail.
    auto *tail = static_cast<RingNode *>(ring->used)->prev;
    EXPECT_EQ(tail, released[static_cast<size_t>(i)]);
    EXPECT_EQ(tail->data, blocks[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(ring->spare, nullptr);
  int value = 23;
  // The spare list is empty and the three released nodes are in use again, so this insertion needs
  // a new node.
  ASSERT_EQ(ringPrepend(ring, &value), ST_OK);
  auto *fresh = static_cast<RingNode *>(ring->used);
  for (RingNode *node : released) EXPECT_NE(fresh, node);
  EXPECT_EQ(valuesOf(ring->used), (std::vector<int>{23, 11, 14, 20, 21, 22}));

  EXPECT_EQ(ringReleaseNode(nullptr, ring), ST_OK);
  ringFree(&ring);
}

TEST(Ring, AppendsCopyWholeRecordsOfEverySize) {
  // Trace-point-sized records (the ring store's) and others; a record may also be appended from
  // the block of the spare node it then lands in.
  for (int size : {1, 8, 135, 136, 137, 300}) {
    SCOPED_TRACE(size);
    Ring *ring = nullptr;
    ASSERT_EQ(ringCreate(size, &ring), ST_OK);
    std::vector<unsigned char> record(static_cast<size_t>(size));
    // Neighbouring bytes differ, so a shifted or shortened copy shows up. For size 136 the pattern
    // starts 136, 143, 150 and wraps at i = 18, where 126 + 136 = 262 becomes 6.
    for (int i = 0; i < size; ++i) record[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 7 + size);
    ASSERT_EQ(ringAppend(ring, record.data()), ST_OK);
    ASSERT_EQ(ringPrepend(ring, record.data()), ST_OK);
    for (RingNode *node : nodesOf(ring->used)) EXPECT_EQ(std::memcmp(node->data, record.data(), record.size()), 0);
    auto *head = static_cast<RingNode *>(ring->used);
    ASSERT_EQ(ringReleaseNode(head, ring), ST_OK);
    // The released head is the only spare, so the append takes it and source and target are the
    // same block. Clearing the block before the copy would lose the record.
    ASSERT_EQ(ringAppend(ring, head->data), ST_OK);
    EXPECT_EQ(static_cast<RingNode *>(ring->used)->prev, head);
    EXPECT_EQ(std::memcmp(head->data, record.data(), record.size()), 0);
    ringFree(&ring);
  }
}

TEST(Ring, PreallocatedSparesHoldZeroedBlocks) {
  struct Wide {
    double x[4];
  };
  Ring *ring = nullptr;
  ASSERT_EQ(ringCreatePrealloc(sizeof(Wide), 3, &ring), ST_OK);
  EXPECT_EQ(ring->used, nullptr);
  std::vector<RingNode *> spares = nodesOf(ring->spare);
  ASSERT_EQ(spares.size(), 3u);
  const Wide zero{};
  for (RingNode *node : spares) EXPECT_EQ(std::memcmp(node->data, &zero, sizeof zero), 0);

  const Wide w{{1, 2, 3, 4}};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ringAppend(ring, &w), ST_OK);
  // Spares are taken from the front and added at the tail, so the used list ends up with the same
  // nodes in the same order.
  EXPECT_EQ(nodesOf(ring->used), spares);
  EXPECT_EQ(std::memcmp(ringGetAt(ring, 2), &w, sizeof w), 0);
  ringFree(&ring);
}

TEST(Ring, ReleaseAllMovesUsedBehindSpare) {
  Ring *ring = intRing({1, 2, 3});
  auto *first = static_cast<RingNode *>(ring->used);
  ASSERT_EQ(ringReleaseNode(first, ring), ST_OK);
  ringReleaseAll(ring);
  EXPECT_EQ(ring->used, nullptr);
  EXPECT_EQ(ringCount(ring), 0);
  // Node 1 was already spare and 2, 3 are joined behind it; putting them in front would give 2, 3,
  // 1. A second call finds nothing in use and changes nothing.
  EXPECT_EQ(valuesOf(ring->spare), (std::vector<int>{1, 2, 3}));
  ringReleaseAll(ring);
  EXPECT_EQ(valuesOf(ring->spare), (std::vector<int>{1, 2, 3}));
  ringFree(&ring);
}

TEST(Ring, FoundNodeLookupsIgnoreStrangers) {
  Ring *ring = intRing({1, 2, 3});
  Ring *other = intRing({9});
  auto *foreign = static_cast<RingNode *>(other->used);
  auto *second = static_cast<RingNode *>(ring->used)->next;

  // The node belongs to the other ring. Not finding it counts as success, and both rings stay as
  // they were; only a null ring or list is an error.
  EXPECT_EQ(ringReleaseFoundNode(foreign, ring), ST_OK);
  EXPECT_EQ(ringDetachNode(foreign, &ring->used), ST_OK);
  EXPECT_EQ(valuesOf(ring->used), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(valuesOf(other->used), std::vector<int>{9});

  EXPECT_EQ(ringReleaseFoundNode(second, ring), ST_OK);
  EXPECT_EQ(valuesOf(ring->used), (std::vector<int>{1, 3}));
  EXPECT_EQ(valuesOf(ring->spare), std::vector<int>{2});

  EXPECT_EQ(ringReleaseFoundNode(second, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(ringDetachNode(second, nullptr), ST_BAD_ARGS);
  ringFree(&ring);
  ringFree(&other);
}

TEST(Ring, DetachedNodesBelongToTheCallerUntilLinked) {
  Ring *ring = intRing({1, 2, 3});
  auto *last = static_cast<RingNode *>(ring->used)->prev;
  ASSERT_EQ(ringDetachNode(last, &ring->used), ST_OK);
  // A detached node points to itself, so it no longer refers to its old neighbours.
  EXPECT_EQ(last->next, last);
  EXPECT_EQ(valuesOf(ring->used), (std::vector<int>{1, 2}));

  // Linked onto the extra list, the node is the ring's again and ringFree releases it.
  ASSERT_EQ(ringLink(last, &ring->extra), ST_OK);
  EXPECT_EQ(valuesOf(ring->extra), std::vector<int>{3});

  auto *first = static_cast<RingNode *>(ring->used);
  ASSERT_EQ(ringUnlink(first, &ring->used), ST_OK);
  EXPECT_EQ(valuesOf(ring->used), std::vector<int>{2});
  BsList empty = nullptr;
  // Unlinking from an empty list succeeds and does nothing. The next link puts the node at the
  // tail, which is why 1 now follows 2.
  EXPECT_EQ(ringUnlink(first, &empty), ST_OK);
  ASSERT_EQ(ringLink(first, &ring->used), ST_OK);
  EXPECT_EQ(valuesOf(ring->used), (std::vector<int>{2, 1}));

  EXPECT_EQ(ringUnlink(nullptr, &ring->used), ST_BAD_ARGS);
  EXPECT_EQ(ringLink(nullptr, &ring->used), ST_BAD_ARGS);
  ringFree(&ring);
}

// A node and its block are one allocation: ringFree, ringFreeNode and a plain std::free of the
// node all release both (the leak checker fails the run otherwise).
TEST(Ring, NodesAndTheirBlocksAreFreedTogether) {
  RingNode *node = nullptr;
  EXPECT_EQ(ringCreateNode(0, &node), ST_BAD_ARGS);
  EXPECT_EQ(ringCreateNode(sizeof(int), nullptr), ST_BAD_ARGS);
  EXPECT_EQ(node, nullptr);

  struct Wide {
    double x[5];
  };
  ASSERT_EQ(ringCreateNode(sizeof(Wide), &node), ST_OK);
  EXPECT_EQ(node->next, node);
  EXPECT_EQ(node->prev, node);
  const Wide zero{};
  EXPECT_EQ(std::memcmp(node->data, &zero, sizeof zero), 0);
  // The block lies behind the node's pointers in the same allocation, so its start must be padded
  // to suit a type with the strictest standard alignment.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(node->data) % alignof(std::max_align_t), 0u);
  ringFreeNode(&node);
  EXPECT_EQ(node, nullptr);
  ringFreeNode(&node);
  ringFreeNode(nullptr);

  // Made on its own and linked in, a node is the ring's like any other.
  Ring *ring = intRing({1, 2, 3});
  ASSERT_EQ(ringCreateNode(sizeof(int), &node), ST_OK);
  *static_cast<int *>(node->data) = 4;
  ASSERT_EQ(ringLink(node, &ring->used), ST_OK);
  EXPECT_EQ(valuesOf(ring->used), (std::vector<int>{1, 2, 3, 4}));

  // Detached nodes: one freed by the ring's call, one by plain std::free, one carrying a block
  // its owner put in place of its own, which goes with it.
  auto *first = static_cast<RingNode *>(ring->used);
  RingNode *second = first->next, *third = second->next;
  // The three pointers were read beforehand, because detaching a node resets its next.
  for (RingNode *n : {first, second, third}) ASSERT_EQ(ringDetachNode(n, &ring->used), ST_OK);
  ringFreeNode(&first);
  std::free(second);
  // The node's own block is part of the node's allocation, so overwriting data leaks nothing.
  third->data = std::calloc(1, 64);
  ringFreeNode(&third);
  EXPECT_EQ(valuesOf(ring->used), std::vector<int>{4});
  ringFree(&ring);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer still sees a record's bounds and its end of life inside the shared block.
TEST(RingDeathTest, StrayAccessesToARecordAreCaught) {
  Ring *ring = intRing({1, 2});
  // volatile keeps the compiler from dropping the stray writes, whose values are not used
  // afterwards.
  volatile auto *first = static_cast<unsigned char *>(ringGetAt(ring, 0));
  first[0] = 7;
  first[sizeof(int) - 1] = 7;
  // The record ends where the allocation ends, so one byte further is a heap overflow, while the
  // byte before it falls in the poisoned gap behind the node's pointers. Each death check runs in
  // a child process, so the ring here stays intact.
  EXPECT_DEATH(first[sizeof(int)] = 1, "heap-buffer-overflow");
  EXPECT_DEATH(first[-1] = 1, "use-after-poison");
  Ring *gone = intRing({3});
  volatile auto *freed = static_cast<int *>(ringGetAt(gone, 0));
  ringFree(&gone);
  EXPECT_DEATH(freed[0] = 1, "heap-use-after-free");
  ringFree(&ring);
}
#endif

TEST(Ring, MergeIntoAppendsAndFreesTheSource) {
  Ring *source = intRing({7, 8, 6});
  ASSERT_EQ(ringReleaseNode(static_cast<RingNode *>(source->used)->prev, source), ST_OK);
  int extraValue = 5;
  // Unlike nodes from ringCreateNode, this one has its block in a separate allocation, so both
  // must be released.
  RingNode *extra = static_cast<RingNode *>(std::calloc(1, sizeof(RingNode)));
  extra->data = std::malloc(sizeof(int));
  std::memcpy(extra->data, &extraValue, sizeof extraValue);
  ASSERT_EQ(ringLink(extra, &source->extra), ST_OK);
  Ring *destination = intRing({1, 2, 3});

  ASSERT_EQ(ringMergeInto(&source, &destination), ST_OK);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(valuesOf(destination->used), (std::vector<int>{1, 2, 3, 7, 8}));
  EXPECT_EQ(valuesOf(destination->spare), std::vector<int>{6});
  // Used and spare nodes move over, but the source's extra list does not.
  EXPECT_EQ(destination->extra, nullptr);

  // Merging an empty ring still frees it and clears the pointer.
  Ring *empty = intRing({});
  ASSERT_EQ(ringMergeInto(&empty, &destination), ST_OK);
  EXPECT_EQ(empty, nullptr);
  EXPECT_EQ(ringCount(destination), 5);
  ringFree(&destination);
}

TEST(Ring, MergeAndTransferRefuseMismatchedRings) {
  TraceRecorder trace;
  Ring *ints = intRing({1, 2});
  Ring *wide = nullptr;
  ASSERT_EQ(ringCreate(sizeof(double), &wide), ST_OK);
  double d = 0.5;
  ASSERT_EQ(ringAppend(wide, &d), ST_OK);

  // The element sizes are 4 and 8 bytes on common platforms. A refused merge must leave the source
  // alive and unchanged.
  EXPECT_EQ(ringMergeInto(&ints, &wide), ST_BAD_ARGS);
  EXPECT_EQ(ringTransfer(ints, wide), ST_BAD_ARGS);
  // One report for each of the two refusals. This is checked before the null-argument calls below,
  // so those do not count here.
  EXPECT_EQ(trace.statuses, (std::vector<int>{ST_BAD_ARGS, ST_BAD_ARGS}));
  ASSERT_NE(ints, nullptr);
  EXPECT_EQ(valuesOf(ints->used), (std::vector<int>{1, 2}));
  EXPECT_EQ(ringCount(wide), 1);

  Ring *none = nullptr;
  EXPECT_EQ(ringMergeInto(&ints, &none), ST_BAD_ARGS);
  EXPECT_EQ(ringMergeInto(&none, &ints), ST_BAD_ARGS);
  EXPECT_EQ(ringMergeInto(nullptr, &ints), ST_BAD_ARGS);
  EXPECT_EQ(ringMergeInto(&ints, nullptr), ST_BAD_ARGS);
  // Two pointers to one ring: merging would join the list to itself and then free the ring it was
  // meant to keep.
  Ring *alias = ints;
  EXPECT_EQ(ringMergeInto(&alias, &ints), ST_BAD_ARGS);
  EXPECT_EQ(ringTransfer(nullptr, ints), ST_BAD_ARGS);
  EXPECT_EQ(ringTransfer(ints, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(valuesOf(ints->used), (std::vector<int>{1, 2}));
  ringFree(&ints);
  ringFree(&wide);
}

TEST(Ring, TransferLeavesTheSourceEmpty) {
  Ring *source = intRing({4, 5, 6});
  ASSERT_EQ(ringReleaseNode(static_cast<RingNode *>(source->used), source), ST_OK);
  source->tag = 3;
  Ring *destination = intRing({1});
  ASSERT_EQ(ringTransfer(source, destination), ST_OK);
  EXPECT_EQ(valuesOf(destination->used), (std::vector<int>{1, 5, 6}));
  EXPECT_EQ(valuesOf(destination->spare), std::vector<int>{4});
  EXPECT_EQ(source->used, nullptr);
  EXPECT_EQ(source->spare, nullptr);
  // Only the nodes move. The source keeps its header and tag, and its owner must still free it.
  EXPECT_EQ(source->tag, 3);
  ringFree(&source);
  ringFree(&destination);
}

TEST(Ring, CopyDuplicatesUsedRecordsOnly) {
  Ring *source = intRing({1, 2, 3, 4});
  ASSERT_EQ(ringReleaseNode(static_cast<RingNode *>(source->used)->prev, source), ST_OK);
  source->tag = 77;
  Ring *copy = nullptr;
  ASSERT_EQ(ringCopy(source, &copy), ST_OK);
  EXPECT_EQ(valuesOf(copy->used), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(copy->spare, nullptr);
  EXPECT_EQ(copy->tag, 0);
  // The copy has blocks of its own, so freeing it leaves the source's records alone.
  EXPECT_NE(ringGetAt(copy, 0), ringGetAt(source, 0));
  ringFree(&copy);

  Ring *empty = nullptr;
  ASSERT_EQ(ringCreate(40, &empty), ST_OK);
  ASSERT_EQ(ringCopy(empty, &copy), ST_OK);
  EXPECT_EQ(copy->used, nullptr);
  // An empty source still passes on its element size.
  EXPECT_EQ(copy->elemSize, 40);
  ringFree(&copy);
  ringFree(&empty);

  EXPECT_EQ(ringCopy(nullptr, &copy), ST_BAD_ARGS);
  EXPECT_EQ(copy, nullptr);
  ringFree(&source);
}

TEST(Ring, CreateWithSparesTakesOverAnotherOwnersSpares) {
  Ring *old = intRing({1, 2});
  ringReleaseAll(old);
  std::vector<RingNode *> spares = nodesOf(old->spare);
  Ring *ring = nullptr;
  ASSERT_EQ(ringCreateWithSpares(sizeof(int), &old->spare, &ring), ST_OK);
  EXPECT_EQ(old->spare, nullptr);
  EXPECT_EQ(nodesOf(ring->spare), spares);
  // The old ring is freed before its former spares are used. This works only because the takeover
  // cleared its spare list; otherwise the append below would write to freed memory.
  ringFree(&old);

  int value = 5;
  ASSERT_EQ(ringAppend(ring, &value), ST_OK);
  EXPECT_EQ(ring->used, spares[0]);
  ringFree(&ring);

  ASSERT_EQ(ringCreateWithSpares(sizeof(int), nullptr, &ring), ST_OK);
  EXPECT_EQ(ring->spare, nullptr);
  ringFree(&ring);
  EXPECT_EQ(ringCreateWithSpares(0, nullptr, &ring), ST_BAD_ARGS);
}

#ifdef SPINDARA_ALLOC_LIMIT
// A ring of 4 MiB records with one used node whose block is small (never read on failure).
Ring *bigRing(RingNode *node) {
  Ring *ring = nullptr;
  if (ringCreate(4 << 20, &ring) != ST_OK) return nullptr;
  node->next = node->prev = node;
  ringLink(node, &ring->used);
  return ring;
}

TEST(Ring, InsertionsWithoutMemoryLeaveTheRingUnchanged) {
  // Each failed check returns its own number, which tells the steps apart; 0 means that all
  // passed.
  expectUnderAllocationLimit([]() -> int {
    // Far smaller than the ring's record size, so an insertion that copied before noticing the
    // failed allocation would read past its end.
    char record[8] = {};
    int block = 0;
    RingNode node{nullptr, nullptr, &block};
    Ring *ring = bigRing(&node);
    if (!ring) return 1;
    if (ringAppend(ring, record) != ST_NO_MEMORY) return 2;
    if (ringPrepend(ring, record) != ST_NO_MEMORY) return 3;
    if (ringInsertAfter(&node, ring, record) != ST_NO_MEMORY) return 4;
    // The node must still be alone in the used list, with nothing left in spare.
    if (ring->used != &node || node.next != &node || ring->spare) return 5;

    // The output pointers start with known values, so a failing call that writes to them is
    // noticed.
    Ring *copy = ring;
    if (ringCopy(ring, &copy) != ST_NO_MEMORY || copy != ring) return 6;
    Ring *pre = ring;
    if (ringCreatePrealloc(4 << 20, 3, &pre) != ST_NO_MEMORY || pre != ring) return 7;
    RingNode *lone = &node;
    if (ringCreateNode(4 << 20, &lone) != ST_NO_MEMORY || lone != &node) return 8;

    // The node and its block are on the stack, and ringFree would try to free them if they were
    // still linked.
    ringDetachNode(&node, &ring->used);
    ringFree(&ring);
    return 0;
  });
}
#endif

}  // namespace
