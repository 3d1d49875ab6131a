/*
 * Exercises an array that stores its elements in blocks of perBlock slots chained in a linked
 * list, once for fixed-size records and once for bare pointers. makeElems fills an array whose ids
 * equal their indexes, and blockData reaches a block through the list, so a lookup by index can be
 * checked against the list itself. The tests also read count, highWater and capacity straight from
 * the record to see how appending, clearing and adding blocks change them. The last test covers
 * the comparator for records that begin with two doubles.
 */
#include "core/darray.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/array.h"
#include "core/bslist.h"
#include "core/status.h"

namespace {

struct Elem {
  int32_t id;
  double value;
};

// The caller owns the result and must pass it to darrayFree. The checks use EXPECT because ASSERT
// returns without a value and does not compile in a function that returns one. With perBlock 4 and
// n 9 the array gets three blocks, and its last element is id 8 with value 4.0.
ChunkArray *makeElems(int perBlock, int n) {
  ChunkArray *a = nullptr;
  EXPECT_EQ(darrayCreate(int(sizeof(Elem)), perBlock, &a), ST_OK);
  for (int i = 0; i < n; ++i) {
    Elem e{i, i * 0.5};
    EXPECT_EQ(darrayAppend(&e, a), ST_OK);
  }
  return a;
}

// The data of block b, found by walking the list from its head.
void *blockData(BsList blocks, int b) {
  // Starts as null so that a block number the list does not have gives null data instead of a read
  // through a stray pointer.
  void *node = nullptr;
  bslistGetNth(blocks, b, &node);
  return node == nullptr ? nullptr : static_cast<ChunkBlock *>(node)->data;
}

TEST(DarrayCreate, Arguments) {
  struct Case {
    int elemSize, perBlock, status;
  };
  // Both sizes must be at least 1. The 3 by 7 row shows that an element size need not be a power
  // of two.
  const Case cases[] = {{8, 0, ST_BAD_ARGS}, {8, -1, ST_BAD_ARGS}, {0, 4, ST_BAD_ARGS},
                        {-8, 4, ST_BAD_ARGS}, {8, 1, ST_OK},       {3, 7, ST_OK}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.elemSize << " x " << c.perBlock);
    ChunkArray *a = nullptr;
    ASSERT_EQ(darrayCreate(c.elemSize, c.perBlock, &a), c.status);
    if (c.status != ST_OK) {
      EXPECT_EQ(a, nullptr);
      continue;
    }
    EXPECT_EQ(a->capacity, c.perBlock);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(a->highWater, 0);
    // A new array already owns one block, so its first perBlock appends need no growth.
    EXPECT_EQ(bslistCount(a->blocks), 1);
    auto *data = static_cast<const unsigned char *>(blockData(a->blocks, 0));
    // Covers the whole block, for example 3 * 7 = 21 bytes, since unused slots must read as zero.
    for (int i = 0; i < c.elemSize * c.perBlock; ++i) EXPECT_EQ(data[i], 0);
    darrayFree(a);
  }
  ChunkPtrArray *p = nullptr;
  EXPECT_EQ(darrayCreatePtr(0, &p), ST_BAD_ARGS);
  EXPECT_EQ(darrayCreatePtr(-2, &p), ST_BAD_ARGS);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(darrayCreate(8, 4, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(darrayCreatePtr(4, nullptr), ST_BAD_ARGS);
  // The casts pick the overload; a plain nullptr would be ambiguous between the two array types.
  darrayFree(static_cast<ChunkArray *>(nullptr));
  darrayFree(static_cast<ChunkPtrArray *>(nullptr));
}

TEST(DarrayAppend, BlocksAndSlots) {
  ChunkArray *a = makeElems(4, 4);
  // Taken while the single block is exactly full, with 4 elements in 4 slots, so the next append
  // has to grow the array.
  void *first = darrayGet(a, 0);
  Elem e{4, 2.0};
  ASSERT_EQ(darrayAppend(&e, a), ST_OK);  // adds the second block
  EXPECT_EQ(darrayGet(a, 0), first);      // nothing moved
  // Elements 5 to 7 fill the second block and element 8 opens a third, hence 9 elements with a
  // capacity of 3 * 4 = 12.
  for (int i = 5; i < 9; ++i) {
    e = {i, i * 0.5};
    ASSERT_EQ(darrayAppend(&e, a), ST_OK);
  }
  EXPECT_EQ(a->count, 9);
  EXPECT_EQ(a->highWater, 9);
  EXPECT_EQ(a->capacity, 12);
  EXPECT_EQ(bslistCount(a->blocks), 3);
  // Element 8: third block, slot 0. Element 6: second block, slot 2.
  EXPECT_EQ(darrayGet(a, 8), blockData(a->blocks, 2));
  EXPECT_EQ(darrayGet(a, 6), static_cast<char *>(blockData(a->blocks, 1)) + 2 * sizeof(Elem));
  for (int i = 0; i < 9; ++i) {
    Elem got{};
    std::memcpy(&got, darrayGet(a, i), sizeof got);
    EXPECT_EQ(got.id, i);
    EXPECT_EQ(got.value, i * 0.5);
  }
  // A refused append must leave the count as it was.
  EXPECT_EQ(darrayAppend(nullptr, a), ST_BAD_ARGS);
  EXPECT_EQ(darrayAppend(&e, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(a->count, 9);
  darrayFree(a);
}

TEST(DarrayGet, OutsideTheElementsIsNull) {
  ChunkArray *empty = makeElems(4, 0);
  ChunkArray *a = makeElems(4, 9);
  // The empty array does own a block, yet index 0 is null because the limit is the count and not
  // the capacity.
  for (int i : {-1, 0, 1}) EXPECT_EQ(darrayGet(empty, i), nullptr) << i;
  // 9 and 11 fall in allocated but unused slots of the third block, 12 is the first index past the
  // capacity, and the extremes would expose overflow in the index arithmetic.
  for (int i : {-1, 9, 11, 12, INT_MAX, INT_MIN}) EXPECT_EQ(darrayGet(a, i), nullptr) << i;
  EXPECT_EQ(darrayGet(nullptr, 0), nullptr);
  EXPECT_EQ(darrayGetPtr(nullptr, 0), nullptr);
  darrayFree(empty);
  darrayFree(a);
}

// Every index reads its own element through many blocks, and the list agrees with the lookup.
TEST(DarrayGet, ManyBlocksAgreeWithTheList) {
  // 1003 elements need 101 blocks of 10; the last one holds 3 elements and 7 spare slots.
  ChunkArray *a = makeElems(10, 1003);
  EXPECT_EQ(a->capacity, 1010);
  int blocks = bslistCount(a->blocks);
  ASSERT_EQ(blocks, 101);
  // Element b * 10 is slot 0 of block b, so its address must equal that block's data pointer.
  for (int b = 0; b < blocks; ++b) EXPECT_EQ(darrayGet(a, b * 10), blockData(a->blocks, b)) << b;
  for (int i = 0; i < a->count; ++i) EXPECT_EQ(static_cast<Elem *>(darrayGet(a, i))->id, i);
  darrayFree(a);
}

TEST(DarrayClear, KeepsBlocksAndRefills) {
  ChunkArray *a = makeElems(4, 9);
  void *first = darrayGet(a, 0);
  // Clearing resets the counters and zeroes the slots but keeps the three blocks, so a refill
  // needs no new memory.
  darrayClear(a);
  EXPECT_EQ(a->count, 0);
  EXPECT_EQ(a->highWater, 0);
  EXPECT_EQ(a->capacity, 12);
  EXPECT_EQ(bslistCount(a->blocks), 3);
  EXPECT_EQ(darrayGet(a, 0), nullptr);
  for (int b = 0; b < 3; ++b) {
    auto *data = static_cast<const unsigned char *>(blockData(a->blocks, b));
    for (size_t k = 0; k < 4 * sizeof(Elem); ++k) ASSERT_EQ(data[k], 0) << b;
  }
  Elem e{77, 7.5};
  ASSERT_EQ(darrayAppend(&e, a), ST_OK);
  // The refill starts again at slot 0 of the first block, at the same address as before the clear.
  EXPECT_EQ(darrayGet(a, 0), first);
  EXPECT_EQ(static_cast<Elem *>(darrayGet(a, 0))->id, 77);
  EXPECT_EQ(a->capacity, 12);
  darrayClear(nullptr);
  darrayFree(a);
}

TEST(DarrayPtr, AppendGetClear) {
  ChunkPtrArray *p = nullptr;
  ASSERT_EQ(darrayCreatePtr(3, &p), ST_OK);
  int v[7] = {};
  // Here the slot holds the pointer itself and darrayGetPtr returns that pointer, whereas
  // darrayGet returns the address of the slot. Seven pointers in blocks of 3 take 3 blocks,
  // capacity 9.
  for (int &x : v) ASSERT_EQ(darrayAppendPtr(&x, p), ST_OK);
  EXPECT_EQ(p->count, 7);
  EXPECT_EQ(p->capacity, 9);
  EXPECT_EQ(bslistCount(p->blocks), 3);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(darrayGetPtr(p, i), &v[i]);
  EXPECT_EQ(darrayGetPtr(p, 7), nullptr);
  EXPECT_EQ(darrayGetPtr(p, -1), nullptr);
  // Null is refused as an element, so a null from darrayGetPtr cannot be mistaken for a stored
  // value.
  EXPECT_EQ(darrayAppendPtr(nullptr, p), ST_BAD_ARGS);
  EXPECT_EQ(darrayAppendPtr(&v[0], nullptr), ST_BAD_ARGS);
  EXPECT_EQ(p->count, 7);
  darrayClearPtr(p);
  EXPECT_EQ(p->count, 0);
  EXPECT_EQ(p->highWater, 0);
  EXPECT_EQ(p->capacity, 9);
  // Index 6 lived in block 2, slot 0, as 6 = 2 * 3 + 0; the clear must have wiped it.
  EXPECT_EQ(static_cast<void **>(blockData(p->blocks, 2))[0], nullptr);
  ASSERT_EQ(darrayAppendPtr(&v[6], p), ST_OK);
  EXPECT_EQ(darrayGetPtr(p, 0), &v[6]);
  darrayClearPtr(nullptr);
  darrayFree(p);
}

TEST(DarrayAddBlock, AddsZeroedBlockAtTheTail) {
  ChunkArray *a = makeElems(2, 2);
  // Both slots of the first block are taken, so this block stays empty until the next append,
  // which must use its slot 0 instead of adding a third block.
  ASSERT_EQ(darrayAddBlock(a), ST_OK);
  EXPECT_EQ(a->capacity, 4);
  EXPECT_EQ(a->count, 2);
  EXPECT_EQ(bslistCount(a->blocks), 2);
  Elem e{5, 0.0};
  ASSERT_EQ(darrayAppend(&e, a), ST_OK);
  EXPECT_EQ(darrayGet(a, 2), blockData(a->blocks, 1));
  EXPECT_EQ(darrayAddBlock(nullptr), ST_BAD_ARGS);
  darrayFree(a);

  ChunkPtrArray *p = nullptr;
  ASSERT_EQ(darrayCreatePtr(5, &p), ST_OK);
  ASSERT_EQ(darrayAddPtrBlock(p), ST_OK);
  EXPECT_EQ(p->capacity, 10);
  EXPECT_EQ(darrayAddPtrBlock(nullptr), ST_BAD_ARGS);
  darrayFree(p);
}

// A capacity that would pass 32 bits is refused before anything is allocated; the records
// are made by hand and hold no blocks.
TEST(DarrayAddBlock, CapacityOverflowIsRefused) {
  ChunkArray a{};
  a.elemSize = 8;
  a.perBlock = 10;
  // Count equal to capacity marks the array as full, so an append has to add a block. INT32_MAX -
  // 5 + 10 passes the limit by 5.
  a.capacity = a.count = INT32_MAX - 5;
  Elem e{};
  EXPECT_EQ(darrayAddBlock(&a), ST_NO_MEMORY);
  EXPECT_EQ(darrayAppend(&e, &a), ST_NO_MEMORY);
  EXPECT_EQ(a.capacity, INT32_MAX - 5);
  EXPECT_EQ(a.blocks, nullptr);
  EXPECT_EQ(a.blockIndex, nullptr);

  ChunkPtrArray p{};
  p.perBlock = 1000;
  // The tightest case: INT32_MAX - 999 + 1000 is one more than INT32_MAX.
  p.capacity = p.count = INT32_MAX - 999;
  EXPECT_EQ(darrayAppendPtr(&e, &p), ST_NO_MEMORY);
  EXPECT_EQ(p.capacity, INT32_MAX - 999);
  EXPECT_EQ(p.blocks, nullptr);
}

TEST(DarrayMemorySize, StatisticsFigures) {
  ChunkArray *a = nullptr;
  ASSERT_EQ(darrayCreate(16, 10, &a), ST_OK);
  ASSERT_EQ(darrayAddBlock(a), ST_OK);
  // A fixed 24, then 12 plus the 16 * 10 data bytes for each of the two blocks: 368.
  EXPECT_EQ(darrayMemorySize(a), 24 + 2 * (12 + 160));
  ChunkPtrArray *p = nullptr;
  ASSERT_EQ(darrayCreatePtr(100, &p), ST_OK);
  // 100 pointer slots count as 400, which is 4 per slot, so the result is 436 and does not follow
  // sizeof(void *) on a 64-bit platform.
  EXPECT_EQ(darrayMemorySizePtr(p), 24 + 12 + 400);
  EXPECT_EQ(darrayMemorySize(nullptr), 0);
  EXPECT_EQ(darrayMemorySizePtr(nullptr), 0);
  darrayFree(a);
  darrayFree(p);
}

TEST(DarrayCompare, TwoDoubleKeysWithTolerance) {
  struct Case {
    double a0, a1, b0, b1;
    int expected;
  };
  const Case cases[] = {
      {1.0, 5.0, 1.0 + 1e-15, 4.0, 1},   // first keys agree: the second decides
      {1.0 + 1e-15, 4.0, 1.0, 5.0, -1},
      {1.0, 5.0, 1.0 + 1e-12, 4.0, -1},  // first keys differ beyond 1e-14
      {2.0, 0.0, 1.0, 9.0, 1},
      {3.0, 7.0, 3.0, 7.0 + 5e-15, 0},
      {-1.0, -2.0, -1.0, -1.0, -1},
  };
  for (const Case &c : cases) {
    double a[2] = {c.a0, c.a1};
    double b[2] = {c.b0, c.b1};
    // The fifth row yields 0 because 7.0 and 7.0 + 5e-15 lie within the tolerance too; it applies
    // to the second key as well as the first.
    EXPECT_EQ(darrayCompareByTwoDoubles(a, b), c.expected) << c.a0 << "," << c.a1 << " vs " << c.b0 << "," << c.b1;
  }

  // As a sort comparator of records that begin with the two keys.
  struct Hole {
    // The comparator sees a bare pointer and reads two doubles from it, so these keys must stay
    // first and in this order.
    double along, across;
    int id;
  };
  ElemArray *holes = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(Hole)), 4, 4, &holes), ST_OK);
  // Ids 1 and 2 tie on the first key within the tolerance, so 4.0 before 5.0 puts id 2 ahead of id
  // 1, although its first key is slightly larger. The sorted ids are 3, 2, 1, 0.
  const Hole input[] = {{2.0, 1.0, 0}, {1.0, 5.0, 1}, {1.0 + 1e-15, 4.0, 2}, {0.5, 9.0, 3}};
  for (const Hole &h : input) ASSERT_EQ(arrayAppendElem(&h, holes), ST_OK);
  ASSERT_EQ(arraySortElem(holes, darrayCompareByTwoDoubles), ST_OK);
  const Hole *sorted = static_cast<const Hole *>(holes->data);
  int order[4];
  for (int i = 0; i < 4; ++i) order[i] = sorted[i].id;
  EXPECT_EQ(order[0], 3);
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(order[2], 1);
  EXPECT_EQ(order[3], 0);
  arrayFree(holes);
}

}  // namespace
