/*
 * Exercises the growable arrays of pointers and of fixed-size elements, checking the returned
 * status codes together with the fields the arrays expose. Tests build an array with makePtrs or
 * makeInts, change it, read it back through ints or the fixture's ptrs, and release it with
 * arrayFree. One rule runs through the cases: slots from count up to capacity stay zero, which
 * tailIsZero verifies after growth, removal, clearing and sorting. highWater is followed
 * separately from count, since removals leave it alone while clearing resets it. TraceRecorder
 * swaps the global host hook for the length of a scope, to see errors that the return value hides.
 */
#include "core/array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "core/status.h"
#include "host/host.h"

namespace {

// Records the statuses passed to the error-trace hook while installed.
class TraceRecorder : public HostServices {
public:
  // hostInstall hands back the services that were active, and the destructor puts them back, so
  // recorders have to be destroyed in the reverse order of their creation. Copying is deleted
  // because a copy's destructor would restore the old hook a second time.
  TraceRecorder() : previous_(hostInstall(this)) {}
  ~TraceRecorder() override { hostInstall(previous_); }
  TraceRecorder(const TraceRecorder &) = delete;
  TraceRecorder &operator=(const TraceRecorder &) = delete;
  void traceError(int status, const char *, int) override { statuses.push_back(status); }
  std::vector<int> statuses;

private:
  HostServices *previous_;
};

// Sort record: key is what gets compared, tag holds the element's index in the input, so a test
// can tell equal keys apart after sorting.
struct Rec {
  int32_t key;
  int32_t tag;
};

// Uses EXPECT rather than ASSERT because a fatal gtest assertion returns without a value and so
// compiles only in void functions. The caller owns the result and passes it to arrayFree.
PtrArray *makePtrs(int capacity, int growBy) {
  PtrArray *a = nullptr;
  EXPECT_EQ(arrayCreatePtr(capacity, growBy, &a), ST_OK);
  return a;
}

// Appends one value at a time, so a list longer than capacity also goes through growth: five
// values with the defaults take the capacity from 4 to 8. The caller frees the array.
ElemArray *makeInts(std::initializer_list<int> values, int capacity = 4, int growBy = 4) {
  ElemArray *a = nullptr;
  EXPECT_EQ(arrayCreateElem(int(sizeof(int)), capacity, growBy, &a), ST_OK);
  for (int v : values) EXPECT_EQ(arrayAppendElem(&v, a), ST_OK);
  return a;
}

// Copies the live elements out, so the result stays valid after the array reallocates. Use it only
// on arrays whose element size is sizeof(int).
std::vector<int> ints(const ElemArray *a) {
  const int *p = static_cast<const int *>(a->data);
  return std::vector<int>(p, p + a->count);
}

// True when every byte of slots count .. capacity-1 is zero.
bool tailIsZero(const ElemArray *a) {
  // The factors are widened to size_t before multiplying, so the byte offsets are not computed in
  // int. With count 3, capacity 6 and 4-byte elements the range checked is bytes 12 to 23.
  auto *p = static_cast<const unsigned char *>(a->data);
  size_t from = size_t(a->count) * size_t(a->elemSize);
  size_t to = size_t(a->capacity) * size_t(a->elemSize);
  return std::all_of(p + from, p + to, [](unsigned char c) { return c == 0; });
}

// Same rule for pointer slots, compared as null pointers. A full array has an empty tail and gives
// true.
bool tailIsZero(const PtrArray *a) {
  return std::all_of(a->data + a->count, a->data + a->capacity, [](void *p) { return p == nullptr; });
}

// Copies the values out instead of casting, so the arguments need no particular alignment. The
// difference of two comparisons yields -1, 0 or 1 and cannot overflow, as x - y would for INT_MIN
// and 1.
int compareInts(const void *a, const void *b) {
  int x = 0;
  int y = 0;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return (x > y) - (x < y);
}

TEST(ArrayCreate, ArgumentsAndGrowBy) {
  struct Case {
    int elemSize, capacity, growBy;
    int status;
    int storedGrowBy;  // when creation succeeds
  };
  // A growBy of zero or less is not an error: 0 and -3 both end up stored as 5. A capacity or
  // element size of zero or less is refused.
  const Case cases[] = {
      {8, 0, 5, ST_BAD_ARGS, 5}, {8, -1, 5, ST_BAD_ARGS, 5}, {0, 4, 5, ST_BAD_ARGS, 5},
      {-3, 4, 5, ST_BAD_ARGS, 5}, {8, 1, 0, ST_OK, 5},        {8, 1, -3, ST_OK, 5},
      {8, 3, 7, ST_OK, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "elemSize " << c.elemSize << " capacity " << c.capacity
                                    << " growBy " << c.growBy);
    ElemArray *e = nullptr;
    EXPECT_EQ(arrayCreateElem(c.elemSize, c.capacity, c.growBy, &e), c.status);
    PtrArray *p = nullptr;
    // Pointer arrays take no element size, so their status follows from the capacity alone: {0, 4,
    // 5} fails for elements but succeeds for pointers.
    int ptrStatus = c.capacity <= 0 ? ST_BAD_ARGS : ST_OK;
    EXPECT_EQ(arrayCreatePtr(c.capacity, c.growBy, &p), ptrStatus);
    if (c.status == ST_OK) {
      // Fatal on purpose: the following lines dereference e.
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->growBy, c.storedGrowBy);
      EXPECT_EQ(e->capacity, c.capacity);
      EXPECT_EQ(e->elemSize, c.elemSize);
      EXPECT_EQ(e->count, 0);
      EXPECT_EQ(e->highWater, 0);
      EXPECT_TRUE(tailIsZero(e));
    } else {
      // A refused creation must leave the caller's pointer null, which is also what lets the
      // arrayFree calls below run for refused cases.
      EXPECT_EQ(e, nullptr);
    }
    if (ptrStatus == ST_OK) {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->growBy, c.storedGrowBy);
      EXPECT_TRUE(tailIsZero(p));
    }
    arrayFree(e);
    arrayFree(p);
  }
  EXPECT_EQ(arrayCreatePtr(4, 4, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(arrayCreateElem(4, 4, 4, nullptr), ST_BAD_ARGS);
  // The casts choose the overload; a bare nullptr would be ambiguous between the two array types.
  arrayFree(static_cast<PtrArray *>(nullptr));
  arrayFree(static_cast<ElemArray *>(nullptr));
}

TEST(ArrayAppend, GrowsByGrowByAndZeroesNewSlots) {
  // Capacity 1 is used up by the first append, so the second must grow the array by growBy: 1 + 5
  // = 6.
  PtrArray *a = makePtrs(1, 5);
  int x = 1;
  int y = 2;
  ASSERT_EQ(arrayAppendPtr(&x, a), ST_OK);
  ASSERT_EQ(arrayAppendPtr(&y, a), ST_OK);
  EXPECT_EQ(a->capacity, 6);
  EXPECT_EQ(a->count, 2);
  EXPECT_EQ(a->highWater, 2);
  EXPECT_EQ(a->data[0], &x);
  EXPECT_EQ(a->data[1], &y);
  // Slots 2 to 5 came from the growth and were never written by the test, so this checks that
  // growth clears them.
  EXPECT_TRUE(tailIsZero(a));
  // A null value is stored like any other.
  ASSERT_EQ(arrayAppendPtr(nullptr, a), ST_OK);
  EXPECT_EQ(a->count, 3);
  EXPECT_EQ(a->data[2], nullptr);
  EXPECT_EQ(arrayAppendPtr(&x, nullptr), ST_BAD_ARGS);
  arrayFree(a);

  ElemArray *e = makeInts({}, 1, 5);
  for (int v : {10, 20, 30}) ASSERT_EQ(arrayAppendElem(&v, e), ST_OK);
  EXPECT_EQ(e->capacity, 6);
  EXPECT_EQ(ints(e), (std::vector<int>{10, 20, 30}));
  EXPECT_TRUE(tailIsZero(e));
  // For element arrays the first argument is the address to copy from, so null is refused, whereas
  // a pointer array stores null as a value.
  EXPECT_EQ(arrayAppendElem(nullptr, e), ST_BAD_ARGS);
  EXPECT_EQ(arrayAppendElem(&x, nullptr), ST_BAD_ARGS);
  arrayFree(e);
}

// An element taken from the array itself survives the reallocation or the shift it causes.
TEST(ArrayAppend, ElementFromTheSameArray) {
  // With growBy 1 the array is full again after each growth by one element, so both the append and
  // the first insert below must reallocate while their source lies in the block being replaced.
  ElemArray *e = makeInts({1, 2, 3, 4}, 4, 1);
  ASSERT_EQ(e->count, e->capacity);
  ASSERT_EQ(arrayAppendElem(static_cast<int *>(e->data) + 2, e), ST_OK);
  EXPECT_EQ(ints(e), (std::vector<int>{1, 2, 3, 4, 3}));
  ASSERT_EQ(e->count, e->capacity);
  // The source is index 1, holding 2. Once the elements have moved up by one, that position holds
  // 1, so reading it after the shift would insert the wrong value.
  ASSERT_EQ(arrayInsertElem(static_cast<int *>(e->data) + 1, 0, e), ST_OK);
  EXPECT_EQ(ints(e), (std::vector<int>{2, 1, 2, 3, 4, 3}));
  // Spare room rules out reallocation, leaving the shift as the only hazard. Index 3 holds 3
  // before the insert at 1, but 2 after the elements have moved up.
  ASSERT_EQ(arrayReserveElem(e, 20), ST_OK);
  ASSERT_EQ(arrayInsertElem(static_cast<int *>(e->data) + 3, 1, e), ST_OK);
  EXPECT_EQ(ints(e), (std::vector<int>{2, 3, 1, 2, 3, 4, 3}));
  arrayFree(e);
}

TEST(ArrayInsert, IndexesAndValues) {
  int v[4] = {0, 1, 2, 3};
  PtrArray *a = makePtrs(2, 1);
  ASSERT_EQ(arrayAppendPtr(&v[0], a), ST_OK);
  ASSERT_EQ(arrayAppendPtr(&v[2], a), ST_OK);

  // Middle insert into a full array grows and shifts.
  ASSERT_EQ(arrayInsertPtr(&v[1], 1, a), ST_OK);
  EXPECT_EQ(a->capacity, 3);
  // index = count appends exactly once.
  ASSERT_EQ(arrayInsertPtr(&v[3], 3, a), ST_OK);
  ASSERT_EQ(a->count, 4);
  EXPECT_EQ(a->highWater, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a->data[i], &v[i]);
  EXPECT_TRUE(tailIsZero(a));

  struct Case {
    void *value;
    int index;
  };
  // The count is 4, so 5 is the first index beyond the append position. Null is refused even at
  // index 4, although arrayAppendPtr accepts it there.
  const Case bad[] = {{&v[0], 5}, {&v[0], -1}, {nullptr, 0}, {nullptr, 4}};
  for (const Case &c : bad) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(arrayInsertPtr(c.value, c.index, a), ST_BAD_ARGS);
    EXPECT_EQ(a->count, 4);
  }
  EXPECT_EQ(arrayInsertPtr(&v[0], 0, nullptr), ST_BAD_ARGS);
  arrayFree(a);

  // The first insert finds the array full and grows it from 2 to 5; the second fits, so the
  // capacity stays 5.
  ElemArray *e = makeInts({1, 3}, 2, 3);
  int two = 2;
  int zero = 0;
  ASSERT_EQ(arrayInsertElem(&two, 1, e), ST_OK);
  ASSERT_EQ(arrayInsertElem(&zero, 0, e), ST_OK);
  EXPECT_EQ(ints(e), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(e->capacity, 5);
  EXPECT_EQ(arrayInsertElem(&two, 5, e), ST_BAD_ARGS);
  EXPECT_EQ(arrayInsertElem(&two, -1, e), ST_BAD_ARGS);
  EXPECT_EQ(arrayInsertElem(nullptr, 0, e), ST_BAD_ARGS);
  EXPECT_EQ(ints(e), (std::vector<int>{0, 1, 2, 3}));
  arrayFree(e);
}

// Sizes that do not fit in 32 bits are refused before anything is touched. The records are
// made by hand: the block behind them is never reached.
TEST(ArrayGrowth, OverflowIsRefused) {
  void *slot[1] = {nullptr};
  // The record claims to be full. Growing by 5 would need INT32_MAX + 3 slots, so both calls must
  // fail before using data, which points at a single slot on the stack. It must never reach
  // arrayFree.
  PtrArray p{slot, INT32_MAX - 2, INT32_MAX - 2, INT32_MAX - 2, 5};
  int x = 0;
  EXPECT_EQ(arrayAppendPtr(&x, &p), ST_NO_MEMORY);
  EXPECT_EQ(arrayInsertPtr(&x, 0, &p), ST_NO_MEMORY);
  EXPECT_EQ(p.capacity, INT32_MAX - 2);
  EXPECT_EQ(p.count, INT32_MAX - 2);
  EXPECT_EQ(p.data, slot);

  unsigned char block[8] = {};
  // Here growth by 2 lands on INT32_MAX + 1, just one past the largest 32-bit count.
  ElemArray big{block, 4, INT32_MAX - 1, INT32_MAX - 1, INT32_MAX - 1, 2};
  EXPECT_EQ(arrayAppendElem(&x, &big), ST_NO_MEMORY);
  EXPECT_EQ(big.capacity, INT32_MAX - 1);

  ElemArray *small = makeInts({1, 2, 3});
  // The sum of counts is INT32_MAX - 1 + 3, which does not fit either. The refusal must come
  // before elements leave the source, as the check on small shows.
  EXPECT_EQ(arrayMoveAllElem(&big, small), ST_NO_MEMORY);
  EXPECT_EQ(big.count, INT32_MAX - 1);
  EXPECT_EQ(ints(small), (std::vector<int>{1, 2, 3}));
  // A negative reserve is no growth at all.
  EXPECT_EQ(arrayReserveElem(small, -5), ST_OK);
  EXPECT_EQ(small->capacity, 4);
  arrayFree(small);
}

// Gives each removal test a pointer array and an int array with the same five entries and three
// spare slots. The pointer array holds addresses of v and does not own them; TearDown frees both
// arrays.
class ArrayRemoval : public testing::Test {
protected:
  void SetUp() override {
    a = makePtrs(8, 5);
    // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so both
    // array members start as null.
    for (int &x : v) ASSERT_EQ(arrayAppendPtr(&x, a), ST_OK);
    e = makeInts({0, 1, 2, 3, 4}, 8);
  }
  void TearDown() override {
    arrayFree(a);
    arrayFree(e);
  }
  std::vector<void *> ptrs() const { return std::vector<void *>(a->data, a->data + a->count); }

  int v[5] = {0, 1, 2, 3, 4};
  PtrArray *a = nullptr;
  ElemArray *e = nullptr;
};

// Bad indexes do nothing and still succeed, but the trace hook sees -2.
TEST_F(ArrayRemoval, BadIndexesReturnZeroAndTrace) {
  TraceRecorder trace;
  std::vector<void *> before = ptrs();
  // The count is 5, so 5 is the first index past the last element.
  for (int index : {-1, 5, 100}) {
    SCOPED_TRACE(index);
    // Cleared for each index, so that the comparison below sees exactly one trace from each of the
    // four calls.
    trace.statuses.clear();
    EXPECT_EQ(arrayRemovePtr(a, index), ST_OK);
    EXPECT_EQ(arrayRemoveElem(e, index), ST_OK);
    EXPECT_EQ(arrayRemoveUpToPtr(a, index), ST_OK);
    // The index is the new count, yet truncating to the present count of 5 is traced as a bad
    // index rather than taken as a silent no-op.
    EXPECT_EQ(arrayTruncateElem(e, index), ST_OK);
    EXPECT_EQ(trace.statuses, (std::vector<int>{ST_BAD_ARGS, ST_BAD_ARGS, ST_BAD_ARGS, ST_BAD_ARGS}));
  }
  trace.statuses.clear();
  EXPECT_EQ(arrayRemovePtr(nullptr, 0), ST_OK);
  EXPECT_EQ(arrayRemoveElem(nullptr, 0), ST_OK);
  EXPECT_EQ(arrayRemoveUpToPtr(nullptr, 0), ST_OK);
  EXPECT_EQ(arrayTruncateElem(nullptr, 0), ST_OK);
  EXPECT_EQ(trace.statuses.size(), 4u);
  EXPECT_EQ(ptrs(), before);
  EXPECT_EQ(ints(e), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ArrayRemoval, RemoveShiftsAndZeroesVacatedSlot) {
  EXPECT_EQ(arrayRemovePtr(a, 1), ST_OK);
  EXPECT_EQ(ptrs(), (std::vector<void *>{&v[0], &v[2], &v[3], &v[4]}));
  // highWater remembers the largest count reached, so it stays at 5 although only four entries
  // remain.
  EXPECT_EQ(a->highWater, 5);
  EXPECT_TRUE(tailIsZero(a));
  EXPECT_EQ(arrayRemovePtr(a, 3), ST_OK);
  EXPECT_EQ(ptrs(), (std::vector<void *>{&v[0], &v[2], &v[3]}));

  EXPECT_EQ(arrayRemoveElem(e, 0), ST_OK);
  // After the first removal the array is {1, 2, 3, 4}, so index 3 now means the last element and
  // nothing has to shift.
  EXPECT_EQ(arrayRemoveElem(e, 3), ST_OK);
  EXPECT_EQ(ints(e), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(e->highWater, 5);
  EXPECT_TRUE(tailIsZero(e));
}

// The index is inclusive: 0 drops one entry, 1 drops two. The count goes 5, 4, 2, 0 over the three
// calls.
TEST_F(ArrayRemoval, RemoveUpTo) {
  EXPECT_EQ(arrayRemoveUpToPtr(a, 0), ST_OK);
  EXPECT_EQ(ptrs(), (std::vector<void *>{&v[1], &v[2], &v[3], &v[4]}));
  EXPECT_EQ(a->highWater, 5);
  EXPECT_EQ(arrayRemoveUpToPtr(a, 1), ST_OK);
  EXPECT_EQ(ptrs(), (std::vector<void *>{&v[3], &v[4]}));
  EXPECT_TRUE(tailIsZero(a));
  // The last index clears the array, high-water mark included.
  EXPECT_EQ(arrayRemoveUpToPtr(a, 1), ST_OK);
  EXPECT_EQ(a->count, 0);
  EXPECT_EQ(a->highWater, 0);
  EXPECT_EQ(a->capacity, 8);
  EXPECT_TRUE(tailIsZero(a));
}

TEST_F(ArrayRemoval, Truncate) {
  // The argument is the number of elements kept, so 2 leaves indexes 0 and 1.
  EXPECT_EQ(arrayTruncateElem(e, 2), ST_OK);
  EXPECT_EQ(ints(e), (std::vector<int>{0, 1}));
  EXPECT_EQ(e->highWater, 5);
  EXPECT_TRUE(tailIsZero(e));
  EXPECT_EQ(arrayTruncateElem(e, 0), ST_OK);
  EXPECT_EQ(e->count, 0);
}

TEST(ArraySwapReverse, SwapsAndReverses) {
  ElemArray *e = makeInts({0, 1, 2, 3, 4});
  EXPECT_EQ(arraySwapElem(e, 1, 1), ST_OK);
  EXPECT_EQ(arraySwapElem(e, 0, 3), ST_OK);
  EXPECT_EQ(ints(e), (std::vector<int>{3, 1, 2, 0, 4}));
  // The pair {5, 5} shows that equal indexes are range-checked too, even though swapping a slot
  // with itself changes nothing.
  for (auto [i, j] : std::initializer_list<std::pair<int, int>>{{-1, 0}, {0, 5}, {5, 5}})
    EXPECT_EQ(arraySwapElem(e, i, j), ST_BAD_ARGS);
  EXPECT_EQ(arraySwapElem(nullptr, 0, 0), ST_BAD_ARGS);

  // The result is the mirror of {3, 1, 2, 0, 4}, which also proves that the refused swaps left the
  // contents alone.
  EXPECT_EQ(arrayReverseElem(e), ST_OK);
  EXPECT_EQ(ints(e), (std::vector<int>{4, 0, 2, 1, 3}));
  EXPECT_EQ(arrayReverseElem(nullptr), ST_BAD_ARGS);
  arrayFree(e);

  // Lengths 0, 1, 2 and 4 join the five elements above, covering even and odd counts and the cases
  // with nothing to swap. Each list is copied because std::reverse changes it.
  for (std::vector<int> values : std::initializer_list<std::vector<int>>{{}, {7}, {1, 2}, {1, 2, 3, 4}}) {
    ElemArray *r = makeInts({});
    for (int x : values) ASSERT_EQ(arrayAppendElem(&x, r), ST_OK);
    EXPECT_EQ(arrayReverseElem(r), ST_OK);
    std::reverse(values.begin(), values.end());
    EXPECT_EQ(ints(r), values);
    arrayFree(r);
  }

  // Odd element sizes are swapped byte for byte.
  ElemArray *odd = nullptr;
  ASSERT_EQ(arrayCreateElem(3, 2, 2, &odd), ST_OK);
  // The literal is four bytes with its terminator, but an element size of 3 copies only the
  // letters.
  ASSERT_EQ(arrayAppendElem("abc", odd), ST_OK);
  ASSERT_EQ(arrayAppendElem("xyz", odd), ST_OK);
  EXPECT_EQ(arraySwapElem(odd, 0, 1), ST_OK);
  EXPECT_EQ(std::memcmp(odd->data, "xyzabc", 6), 0);
  arrayFree(odd);
}

TEST(ArrayMoveAll, MovesAndGrowsToTheExactSum) {
  // Two elements plus three need five slots. A growth step of 10 would give 13, so the capacity of
  // 5 checked below shows that growBy is not used here.
  ElemArray *dest = makeInts({1, 2}, 3, 10);
  ElemArray *src = makeInts({3, 4, 5}, 4);
  ASSERT_EQ(arrayMoveAllElem(dest, src), ST_OK);
  EXPECT_EQ(ints(dest), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(dest->capacity, 5);
  EXPECT_EQ(dest->highWater, 5);
  EXPECT_EQ(src->count, 0);
  EXPECT_EQ(src->capacity, 4);
  // Moving the elements out empties the source but keeps its highWater at 3, unlike
  // arrayClearElem, which resets it.
  EXPECT_EQ(src->highWater, 3);
  EXPECT_TRUE(tailIsZero(src));

  // From an empty source nothing changes.
  void *block = dest->data;
  EXPECT_EQ(arrayMoveAllElem(dest, src), ST_OK);
  EXPECT_EQ(dest->data, block);
  EXPECT_EQ(ints(dest), (std::vector<int>{1, 2, 3, 4, 5}));

  // Room enough: no growth.
  ElemArray *roomy = makeInts({9}, 10);
  ASSERT_EQ(arrayMoveAllElem(roomy, dest), ST_OK);
  EXPECT_EQ(roomy->capacity, 10);
  EXPECT_EQ(ints(roomy), (std::vector<int>{9, 1, 2, 3, 4, 5}));

  // Into itself would lose the elements.
  EXPECT_EQ(arrayMoveAllElem(roomy, roomy), ST_BAD_ARGS);
  EXPECT_EQ(roomy->count, 6);
  EXPECT_EQ(arrayMoveAllElem(nullptr, src), ST_BAD_ARGS);
  EXPECT_EQ(arrayMoveAllElem(src, nullptr), ST_BAD_ARGS);
  arrayFree(dest);
  arrayFree(src);
  arrayFree(roomy);

  ElemArray *a24 = nullptr;
  ElemArray *a32 = nullptr;
  ASSERT_EQ(arrayCreateElem(24, 2, 2, &a24), ST_OK);
  ASSERT_EQ(arrayCreateElem(32, 2, 2, &a32), ST_OK);
  // Element sizes must match even when both arrays are empty.
  EXPECT_EQ(arrayMoveAllElem(a24, a32), ST_BAD_ARGS);
  arrayFree(a24);
  arrayFree(a32);
}

TEST(ArrayCopy, KeepsShapeAndContents) {
  // Appending four and removing one makes count 3 and highWater 4, so a copy that derived one from
  // the other would be caught.
  ElemArray *src = makeInts({5, 6, 7, 8}, 100, 9);
  arrayRemoveElem(src, 3);
  ElemArray *copy = nullptr;
  ASSERT_EQ(arrayCopyElem(src, &copy), ST_OK);
  ASSERT_NE(copy, src);
  EXPECT_EQ(copy->capacity, 100);
  EXPECT_EQ(copy->count, 3);
  EXPECT_EQ(copy->highWater, 4);
  EXPECT_EQ(copy->growBy, 9);
  EXPECT_EQ(copy->elemSize, src->elemSize);
  EXPECT_EQ(ints(copy), (std::vector<int>{5, 6, 7}));
  // The blocks must be distinct, since both arrays are freed below.
  EXPECT_NE(copy->data, src->data);
  EXPECT_TRUE(tailIsZero(copy));
  ElemArray *none = nullptr;
  EXPECT_EQ(arrayCopyElem(nullptr, &none), ST_BAD_ARGS);
  EXPECT_EQ(none, nullptr);
  arrayFree(src);
  arrayFree(copy);
}

TEST(ArrayClearReserve, ClearKeepsBlockAndReserveOnlyGrows) {
  ElemArray *e = makeInts({1, 2, 3}, 5);
  void *block = e->data;
  EXPECT_EQ(arrayClearElem(e), ST_OK);
  EXPECT_EQ(e->count, 0);
  EXPECT_EQ(e->highWater, 0);
  EXPECT_EQ(e->capacity, 5);
  EXPECT_EQ(e->data, block);
  EXPECT_TRUE(tailIsZero(e));
  EXPECT_EQ(arrayClearElem(nullptr), ST_BAD_ARGS);
  EXPECT_EQ(arrayClearPtr(nullptr), ST_BAD_ARGS);

  int one = 1;
  ASSERT_EQ(arrayAppendElem(&one, e), ST_OK);
  // Requests at or below the capacity change nothing. The request for 12 gives exactly 12, not a
  // multiple of the growth step.
  EXPECT_EQ(arrayReserveElem(e, 3), ST_OK);
  EXPECT_EQ(arrayReserveElem(e, 5), ST_OK);
  EXPECT_EQ(e->capacity, 5);
  EXPECT_EQ(arrayReserveElem(e, 12), ST_OK);
  EXPECT_EQ(e->capacity, 12);
  EXPECT_EQ(ints(e), (std::vector<int>{1}));
  EXPECT_TRUE(tailIsZero(e));
  // Reserving on a null array succeeds, while clearing one is refused.
  EXPECT_EQ(arrayReserveElem(nullptr, 12), ST_OK);
  EXPECT_EQ(arrayCountElem(e), 1);
  EXPECT_EQ(arrayCountElem(nullptr), 0);
  arrayFree(e);

  PtrArray *p = makePtrs(2, 2);
  ASSERT_EQ(arrayAppendPtr(&one, p), ST_OK);
  EXPECT_EQ(arrayReservePtr(p, 7), ST_OK);
  EXPECT_EQ(p->capacity, 7);
  EXPECT_EQ(p->data[0], &one);
  EXPECT_TRUE(tailIsZero(p));
  EXPECT_EQ(arrayClearPtr(p), ST_OK);
  EXPECT_EQ(p->highWater, 0);
  EXPECT_TRUE(tailIsZero(p));
  arrayFree(p);
}

// Orders by key only; records with equal keys keep no particular order.
int compareRecKeys(const void *a, const void *b) {
  Rec x{};
  Rec y{};
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return (x.key > y.key) - (x.key < y.key);
}

TEST(ArraySort, SortsEveryShapeOfInput) {
  // A fixed seed makes a failing input repeat on the next run.
  std::mt19937 rng(12345);
  std::vector<std::vector<int>> inputs = {{}, {1}, {2, 1}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}};
  for (int n : {7, 8, 9, 50, 1000}) {
    std::vector<int> ascending(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ascending[size_t(i)] = i;
    inputs.push_back(ascending);
    inputs.emplace_back(ascending.rbegin(), ascending.rend());
    std::vector<int> random(static_cast<size_t>(n));
    for (int &x : random) x = int(rng() % 10);  // many duplicates
    inputs.push_back(random);
  }
  for (const std::vector<int> &input : inputs) {
    SCOPED_TRACE(input.size());
    ElemArray *e = makeInts({});
    std::vector<Rec> recs;
    for (size_t i = 0; i < input.size(); ++i) recs.push_back({input[i], int32_t(i)});
    ElemArray *r = nullptr;
    // Starting at one slot sends the records through growth as well; the large step keeps the
    // number of reallocations low.
    ASSERT_EQ(arrayCreateElem(int(sizeof(Rec)), 1, 64, &r), ST_OK);
    for (size_t i = 0; i < input.size(); ++i) {
      ASSERT_EQ(arrayAppendElem(&input[i], e), ST_OK);
      ASSERT_EQ(arrayAppendElem(&recs[i], r), ST_OK);
    }
    ASSERT_EQ(arraySortElem(e, compareInts), ST_OK);
    std::vector<int> expected = input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ints(e), expected);

    // Records: sorted by key and still a permutation of the input.
    ASSERT_EQ(arraySortElem(r, compareRecKeys), ST_OK);
    const Rec *out = static_cast<const Rec *>(r->data);
    std::vector<int> tags;
    for (int i = 0; i < r->count; ++i) {
      if (i > 0) {
        EXPECT_LE(out[i - 1].key, out[i].key);
      }
      // The tag leads back to the input, so this fails if a key and its tag were separated while
      // records moved.
      EXPECT_EQ(out[i].key, input[size_t(out[i].tag)]);
      tags.push_back(out[i].tag);
    }
    // Sorted tags must read 0, 1, 2 and so on; a lost or doubled record would leave a gap or a
    // repeat.
    std::sort(tags.begin(), tags.end());
    for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(tags[i], int(i));
    arrayFree(e);
    arrayFree(r);
  }
}

// The sort passes addresses of slots, not the stored pointers, hence the double indirection. Null
// slots cannot be compared this way.
int comparePointees(const void *a, const void *b) {
  const int *x = *static_cast<const int *const *>(a);
  const int *y = *static_cast<const int *const *>(b);
  return (*x > *y) - (*x < *y);
}

// Compares with a tolerance: not a strict weak order, which the sort must survive.
int compareWithTolerance(const void *a, const void *b) {
  int x = 0;
  int y = 0;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  // Equality is not transitive here: 0 equals 2 and 2 equals 4, yet 0 sorts before 4.
  if (x - y > 2) return 1;
  if (y - x > 2) return -1;
  return 0;
}

// Returns -1, 0 or 1 at random, so the same pair can get different answers within one sort. The
// cast to int comes before the subtraction because the generator's unsigned result would wrap at 0
// - 1.
int answerAnything(const void *, const void *) {
  static std::mt19937 rng(7);
  return int(rng() % 3) - 1;
}

TEST(ArraySort, PointerSlotsAndInconsistentComparators) {
  int values[] = {5, -2, 9, 0, 5, 3, 1, 8, 7, 6, 4, 2};
  PtrArray *p = makePtrs(4, 4);
  for (int &x : values) ASSERT_EQ(arrayAppendPtr(&x, p), ST_OK);
  ASSERT_EQ(arraySortPtr(p, comparePointees), ST_OK);
  for (int i = 1; i < p->count; ++i) EXPECT_LE(*static_cast<int *>(p->data[i - 1]), *static_cast<int *>(p->data[i]));
  EXPECT_TRUE(tailIsZero(p));
  EXPECT_EQ(arraySortPtr(p, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(arraySortPtr(nullptr, comparePointees), ST_BAD_ARGS);
  EXPECT_EQ(arraySortElem(nullptr, compareInts), ST_BAD_ARGS);
  arrayFree(p);

  using Compare = int (*)(const void *, const void *);
  for (Compare compare : {compareWithTolerance, answerAnything}) {
    ElemArray *e = makeInts({}, 4, 64);
    std::vector<int> input;
    std::mt19937 rng(99);
    for (int i = 0; i < 500; ++i) {
      int x = int(rng() % 100);
      input.push_back(x);
      ASSERT_EQ(arrayAppendElem(&x, e), ST_OK);
    }
    ASSERT_EQ(arraySortElem(e, compare), ST_OK);
    std::vector<int> got = ints(e);
    // No order can be expected from such comparators; what must hold is that the sort ends and
    // neither loses nor doubles a value.
    EXPECT_TRUE(std::is_permutation(got.begin(), got.end(), input.begin()));
    // The capacity has grown from 4 in steps of 64 to 516, so the 16 slots behind the 500 elements
    // would show a stray write.
    EXPECT_TRUE(tailIsZero(e));
    arrayFree(e);
  }
}

}  // namespace
