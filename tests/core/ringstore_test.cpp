#include "core/ringstore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "trace/trace.h"

namespace {

constexpr int kServed = kRingstoreRecordBytes;
static_assert(sizeof(TracePoint) == kServed, "the store serves trace points");

struct Record {
  unsigned char bytes[kServed];
};

Record recordOf(int i) {
  Record r{};
  std::memset(r.bytes, i & 0xff, sizeof r.bytes);
  return r;
}

// A ring of n served records, record i filled with the byte i.
Ring *servedRing(int n) {
  Ring *ring = nullptr;
  EXPECT_EQ(ringCreate(kServed, &ring), ST_OK);
  for (int i = 0; i < n; ++i) {
    const Record r = recordOf(i);
    EXPECT_EQ(ringAppend(ring, &r), ST_OK);
  }
  return ring;
}

std::vector<RingNode *> nodesOf(const Ring *ring) {
  std::vector<RingNode *> nodes;
  if (!ring->used) return nodes;
  auto *first = static_cast<RingNode *>(ring->used);
  RingNode *at = first;
  do {
    nodes.push_back(at);
    at = at->next;
  } while (at != first);
  return nodes;
}

// Every record still holds what was appended, so no two nodes share memory.
void expectRecords(const Ring *ring, int n) {
  std::vector<RingNode *> nodes = nodesOf(ring);
  ASSERT_EQ(int(nodes.size()), n);
  for (int i = 0; i < n; ++i) {
    const Record r = recordOf(i);
    ASSERT_EQ(std::memcmp(nodes[size_t(i)]->data, &r, sizeof r), 0) << i;
  }
}

std::set<uintptr_t> chunksOf(const Ring *ring) {
  std::set<uintptr_t> chunks;
  for (RingNode *node : nodesOf(ring)) chunks.insert(uintptr_t(node) >> 16);
  return chunks;
}

TEST(Ringstore, ServesTracePointRecordsOnlyAndAlignsThem) {
  struct Case {
    int elemSize;
    bool fromStore;
  };
  const Case cases[] = {{kServed, true}, {kServed - 8, false}, {kServed + 8, false}, {int(sizeof(int)), false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.elemSize);
    RingNode *node = nullptr;
    ASSERT_EQ(ringCreateNode(c.elemSize, &node), ST_OK);
    EXPECT_EQ(ringstoreOwns(node), c.fromStore);
    EXPECT_EQ(uintptr_t(node->data) % 16, 0u);
    const std::vector<unsigned char> zero(size_t(c.elemSize), 0);
    EXPECT_EQ(std::memcmp(node->data, zero.data(), zero.size()), 0);
    ringFreeNode(&node);
  }
  int local = 0;
  EXPECT_FALSE(ringstoreOwns(&local));
  EXPECT_FALSE(ringstoreOwns(nullptr));
}

// The slot freed last is handed out first, and a reused slot comes zero-filled when asked.
TEST(Ringstore, FreedSlotsAreReusedLastFreedFirst) {
  RingNode *a = nullptr, *b = nullptr;
  ASSERT_EQ(ringCreateNode(kServed, &a), ST_OK);
  ASSERT_EQ(ringCreateNode(kServed, &b), ST_OK);
  std::memset(a->data, 0xab, kServed);
  RingNode *const first = a, *const second = b;
  ringFreeNode(&b);
  ringFreeNode(&a);
  ASSERT_EQ(ringCreateNode(kServed, &a), ST_OK);
  ASSERT_EQ(ringCreateNode(kServed, &b), ST_OK);
  EXPECT_EQ(a, first);
  EXPECT_EQ(b, second);
  const Record zero{};
  EXPECT_EQ(std::memcmp(a->data, &zero, sizeof zero), 0);
  ringFreeNode(&a);
  ringFreeNode(&b);
}

// A block its owner put on a store node goes with the node (the leak checker fails the run
// otherwise), and the owner's block is freed, not the slot's record.
TEST(Ringstore, OwnersBlockOnAStoreNodeIsFreedWithIt) {
  Ring *ring = servedRing(3);
  auto *middle = static_cast<RingNode *>(ring->used)->next;
  middle->data = std::calloc(1, kServed);
  RingNode *last = middle->next;
  ASSERT_EQ(ringDetachNode(last, &ring->used), ST_OK);
  last->data = std::calloc(1, kServed);
  ringFreeNode(&last);
  ringFree(&ring);
}

// Building and freeing traces again and again stays in the same chunks and holds no more
// memory than the first build; freeing everything hands the chunks back but for one spare.
TEST(Ringstore, RebuiltTracesReuseTheirChunksAndFreedOnesGoBack) {
  const size_t before = ringstoreBytesHeld();
  const int n = 20000;
  Ring *ring = servedRing(n);
  const std::set<uintptr_t> chunks = chunksOf(ring);
  const size_t held = ringstoreBytesHeld();
  EXPECT_GE(held - before, (chunks.size() - 1) * 65536);
  EXPECT_LE(held - before, (chunks.size() + 1) * 65536);
#ifndef SPINDARA_RINGSTORE_GAP
  EXPECT_LT(double(chunks.size()) * 65536 / n, 170.0);  // the heap takes 176 bytes a point
#endif
  for (int round = 0; round < 3; ++round) {
    ringFree(&ring);
    EXPECT_LE(ringstoreBytesHeld(), before + 65536);
    ring = servedRing(n);
    expectRecords(ring, n);
    EXPECT_EQ(chunksOf(ring), chunks);
    EXPECT_EQ(ringstoreBytesHeld(), held);
  }

  // Interleaved releases and appends on two rings keep every record apart.
  Ring *other = servedRing(0);
  std::vector<RingNode *> nodes = nodesOf(ring);
  for (size_t i = 0; i < nodes.size(); i += 2) {
    ASSERT_EQ(ringDetachNode(nodes[i], &ring->used), ST_OK);
    ringFreeNode(&nodes[i]);
  }
  for (int i = 0; i < n; ++i) {
    const Record r = recordOf(i);
    ASSERT_EQ(ringAppend(other, &r), ST_OK);
  }
  expectRecords(other, n);
  ringFree(&other);
  ringFree(&ring);
}

// Nodes made on one thread may be freed on another; the maker gets the slots back, and a
// thread that ends with nodes out leaves them valid for whoever frees them.
TEST(Ringstore, NodesFreedOnAnotherThreadComeBackToTheirMaker) {
  const int n = 3000;
  Ring *made = nullptr;
  std::thread maker([&] { made = servedRing(n); });
  maker.join();
  expectRecords(made, n);  // the maker has ended; its nodes stay valid

  Ring *mine = servedRing(n);
  const size_t held = ringstoreBytesHeld();
  std::thread freer([&] { ringFree(&mine); });
  freer.join();
  EXPECT_EQ(mine, nullptr);
  ringFree(&made);  // the ended thread's nodes, freed here

  // The next build on this thread takes back what the other thread freed instead of growing.
  Ring *again = servedRing(n);
  expectRecords(again, n);
  EXPECT_LE(ringstoreBytesHeld(), held);
  ringFree(&again);

  // Many threads building and freeing each other's traces at once.
  const int threads = 4;
  std::vector<Ring *> rings(threads, nullptr);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) workers.emplace_back([&rings, t] { rings[size_t(t)] = servedRing(2000); });
  for (std::thread &w : workers) w.join();
  workers.clear();
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&rings, t, threads] {
      Ring *&ring = rings[size_t((t + 1) % threads)];
      expectRecords(ring, 2000);
      ringFree(&ring);
      Ring *own = servedRing(1000);
      expectRecords(own, 1000);
      ringFree(&own);
    });
  for (std::thread &w : workers) w.join();
}

// One ring may hold store nodes of several threads, heap nodes of other sizes on its extra
// list and owners' blocks; freeing it anywhere gives each slot back to its maker and frees the
// rest (the leak checker fails the run otherwise).
TEST(Ringstore, RingsOfMixedOwnersAndSizesAreFreedWhole) {
  const int perThread = 70;
  auto makeNodes = [](int n, std::vector<RingNode *> *out) {
    for (int i = 0; i < n; ++i) {
      RingNode *node = nullptr;
      ASSERT_EQ(ringCreateNode(kServed, &node), ST_OK);
      out->push_back(node);
    }
  };
  for (const bool freeHere : {true, false}) {
    SCOPED_TRACE(freeHere);
    std::vector<RingNode *> a, b, mine;
    std::thread ta([&] { makeNodes(perThread, &a); });
    std::thread tb([&] { makeNodes(perThread, &b); });
    ta.join();
    tb.join();
    makeNodes(perThread, &mine);
    Ring *ring = nullptr;
    ASSERT_EQ(ringCreate(kServed, &ring), ST_OK);
    // Runs of each owner's nodes, then single nodes taking turns.
    std::vector<RingNode *> order;
    for (int i = 0; i < perThread / 2; ++i) order.push_back(a[size_t(i)]);
    for (int i = 0; i < perThread / 2; ++i) order.push_back(mine[size_t(i)]);
    for (int i = 0; i < perThread / 2; ++i) order.push_back(b[size_t(i)]);
    for (int i = perThread / 2; i < perThread; ++i) {
      order.push_back(b[size_t(i)]);
      order.push_back(mine[size_t(i)]);
      order.push_back(a[size_t(i)]);
    }
    for (size_t i = 0; i < order.size(); ++i) {
      const Record r = recordOf(int(i));
      std::memcpy(order[i]->data, &r, sizeof r);
      ASSERT_EQ(ringLink(order[i], i % 5 == 4 ? &ring->spare : &ring->used), ST_OK);
    }
    order[7]->data = std::calloc(1, kServed);  // an owner's block on a store node
    RingNode *heapNode = nullptr;
    ASSERT_EQ(ringCreateNode(kServed + 8, &heapNode), ST_OK);
    ASSERT_FALSE(ringstoreOwns(heapNode));
    ASSERT_EQ(ringLink(heapNode, &ring->extra), ST_OK);
    RingNode *storeExtra = nullptr;
    ASSERT_EQ(ringCreateNode(kServed, &storeExtra), ST_OK);
    ASSERT_EQ(ringLink(storeExtra, &ring->extra), ST_OK);
    const size_t held = ringstoreBytesHeld();
    if (freeHere) {
      ringFree(&ring);
    } else {
      std::thread freer([&] { ringFree(&ring); });
      freer.join();
    }
    EXPECT_EQ(ring, nullptr);
    // This thread's slots are free again: a new ring of as many records takes them back.
    Ring *again = servedRing(perThread + 1);
    expectRecords(again, perThread + 1);
    EXPECT_LE(ringstoreBytesHeld(), held);
    ringFree(&again);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer sees a store record's bounds and its end of life.
TEST(RingstoreDeathTest, StrayAccessesToAStoreRecordAreCaught) {
  Ring *ring = servedRing(3);
  volatile auto *first = static_cast<unsigned char *>(ringGetAt(ring, 0));
  ASSERT_TRUE(ringstoreOwns(static_cast<RingNode *>(ring->used)));
  first[0] = 7;
  first[kServed - 1] = 7;
  EXPECT_DEATH(first[kServed] = 1, "use-after-poison");
  EXPECT_DEATH(first[-1] = 1, "use-after-poison");
  Ring *gone = servedRing(1);
  volatile auto *freed = static_cast<unsigned char *>(ringGetAt(gone, 0));
  ringFree(&gone);
  EXPECT_DEATH(freed[0] = 1, "use-after-poison");
  EXPECT_DEATH(freed[kServed - 1] = 1, "use-after-poison");
  ringFree(&ring);
}
#endif

}  // namespace
