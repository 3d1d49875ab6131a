/*
 * Implements both array kinds through shared templates that reach a slot by its byte size, with
 * small overloads hiding whether the block holds pointers or elements. Additions first make room,
 * then write the slot, then raise the count and the high-water mark. Growth may move the block, so
 * slot addresses are worked out after it, and an element taken from the array itself is copied
 * beforehand. Growth, removal and clearing zero the slots they leave unused, which keeps
 * everything beyond the count zero. Sorting is a hand-written quicksort over raw bytes.
 */
#include "core/array.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#include "core/status.h"

namespace {

constexpr int32_t kDefaultGrowBy = 5;

using Compare = int (*)(const void *, const void *);

// Uniform access to both kinds of array.
size_t slotSize(const PtrArray *) { return sizeof(void *); }
size_t slotSize(const ElemArray *a) { return static_cast<size_t>(a->elemSize); }
unsigned char *bytes(PtrArray *a) { return reinterpret_cast<unsigned char *>(a->data); }
unsigned char *bytes(ElemArray *a) { return static_cast<unsigned char *>(a->data); }
void setBlock(PtrArray *a, void *block) { a->data = static_cast<void **>(block); }
void setBlock(ElemArray *a, void *block) { a->data = block; }

// Bytes of `slots` slots of `size` bytes; false when negative, above int32 or not a size_t.
bool blockBytes(int64_t slots, size_t size, size_t *out) {
  // Counts and capacities are stored as int32, so a larger slot number is refused even when its
  // bytes would fit a size_t.
  if (slots < 0 || slots > INT32_MAX) return false;
  return !__builtin_mul_overflow(static_cast<size_t>(slots), size, out);
}

// Records the bad-argument status without returning it, for the removal functions that still
// answer ST_OK.
void traceBadArgs() { (void)STATUS_ERR(ST_BAD_ARGS); }

// Grows the block to `newCapacity` slots, zeroing the new ones; the array is unchanged on failure.
template <class A>
int resizeTo(A *a, int64_t newCapacity) {
  // newCapacity must not be below the current capacity, or the length given to memset would wrap
  // around. Both callers, growForOne and reserve, see to that.
  size_t oldBytes = 0;
  size_t newBytes = 0;
  if (!blockBytes(a->capacity, slotSize(a), &oldBytes) || !blockBytes(newCapacity, slotSize(a), &newBytes))
    return STATUS_ERR(ST_NO_MEMORY);
  void *block = std::realloc(a->data, newBytes);
  // A failed realloc leaves the old block alive, so a->data is replaced only after this check.
  if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  // realloc leaves the added bytes undefined. Going from 10 to 15 slots of 8 bytes, this clears
  // bytes 80 to 119.
  std::memset(static_cast<unsigned char *>(block) + oldBytes, 0, newBytes - oldBytes);
  setBlock(a, block);
  a->capacity = static_cast<int32_t>(newCapacity);
  return ST_OK;
}

// Makes room for one more slot.
template <class A>
int growForOne(A *a) {
  if (a->count < a->capacity) return ST_OK;
  int32_t step = a->growBy > 0 ? a->growBy : kDefaultGrowBy;
  // The sum is formed in 64 bits so that a capacity near INT32_MAX cannot overflow; blockBytes
  // then refuses it.
  if (int st = resizeTo(a, int64_t{a->capacity} + step); st != ST_OK) return STATUS_ERR(st);
  return ST_OK;
}

template <class A>
int reserve(A *a, int n) {
  // A negative n also ends here, since it is below any valid capacity.
  if (a == nullptr || n <= a->capacity) return ST_OK;
  if (int st = resizeTo(a, n); st != ST_OK) return STATUS_ERR(st);
  return ST_OK;
}

template <class A>
void raiseHighWater(A *a) {
  if (a->count > a->highWater) a->highWater = a->count;
}

template <class A>
int removeAt(A *a, int index) {
  if (a == nullptr || index < 0 || index >= a->count) {
    traceBadArgs();
    return ST_OK;
  }
  size_t size = slotSize(a);
  unsigned char *base = bytes(a);
  // Closes the gap by shifting the tail down one slot. With count 5 and index 1, slots 2 to 4 move
  // to 1 to 3 and slot 4 is then zeroed; for the last index, nothing is moved.
  std::memmove(base + size_t(index) * size, base + size_t(index + 1) * size, size_t(a->count - index - 1) * size);
  std::memset(base + size_t(a->count - 1) * size, 0, size);
  --a->count;
  return ST_OK;
}

template <class A>
int clear(A *a) {
  if (a == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (a->data != nullptr) std::memset(bytes(a), 0, size_t(a->capacity) * slotSize(a));
  a->count = 0;
  a->highWater = 0;
  return ST_OK;
}

void swapBytes(unsigned char *a, unsigned char *b, size_t size) {
  // std::swap_ranges needs ranges that do not overlap, so a slot is never swapped with itself.
  if (a != b) std::swap_ranges(a, a + size, b);
}

// In-place quicksort over slots of any size. Never leaves the range, whatever the comparator
// answers, so tolerance-based comparators are safe. Equal slots keep no particular order.
void quickSort(unsigned char *base, size_t n, size_t size, Compare compare) {
  // Captures `base` by reference, so it follows when the loop moves on to the right part.
  auto at = [&](size_t i) { return base + i * size; };
  while (n > 1) {
    // Short ranges are finished by insertion sort, which also ends the recursion.
    if (n < 8) {
      for (size_t k = 1; k < n; ++k)
        for (size_t j = k; j > 0 && compare(at(j - 1), at(j)) > 0; --j) swapBytes(at(j - 1), at(j), size);
      return;
    }
    // Median of first, middle and last becomes the pivot at slot 0.
    size_t mid = n / 2;
    size_t last = n - 1;
    if (compare(at(mid), at(0)) < 0) swapBytes(at(mid), at(0), size);
    if (compare(at(last), at(mid)) < 0) {
      swapBytes(at(last), at(mid), size);
      if (compare(at(mid), at(0)) < 0) swapBytes(at(mid), at(0), size);
    }
    swapBytes(at(0), at(mid), size);
    // The pivot can be compared in place: the swaps below touch only slots from 1 upward, so slot
    // 0 stays put until the partition is done.
    const unsigned char *pivot = at(0);
    size_t i = 0;
    size_t j = n;
    for (;;) {
      // Both scans stop on slots equal to the pivot, which spreads equal keys over both parts
      // instead of piling them on one side. The checks on i and j come before the comparator call
      // and keep the scans in range even when its answers contradict each other.
      do ++i;
      while (i < n && compare(at(i), pivot) < 0);
      do --j;
      while (j > 0 && compare(pivot, at(j)) < 0);
      if (i >= j) break;
      swapBytes(at(i), at(j), size);
    }
    // Slot j is the last one not above the pivot, so this swap puts the pivot in its final place.
    // Keys 3 1 4 1 5 9 2 6 take pivot 5 and become 2 1 4 1 3 5 9 6, with j = 5, five slots on the
    // left and two on the right.
    swapBytes(at(0), at(j), size);
    // Left part 0 .. j-1, right part j+1 .. n-1: recurse into the smaller, loop on the larger.
    size_t leftCount = j;
    size_t rightCount = n - j - 1;
    // The recursive call gets at most half of the slots, which bounds the stack depth by about
    // log2(n) even for badly split input.
    if (leftCount < rightCount) {
      quickSort(base, leftCount, size, compare);
      base = at(j + 1);
      n = rightCount;
    } else {
      quickSort(at(j + 1), rightCount, size, compare);
      n = leftCount;
    }
  }
}

template <class A>
int sort(A *a, Compare compare) {
  if (a == nullptr || compare == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (a->count > 1) quickSort(bytes(a), size_t(a->count), slotSize(a), compare);
  return ST_OK;
}

// True when [p, p + size) overlaps the array's block.
bool overlapsBlock(const ElemArray *a, const void *p, size_t size) {
  // Tests against the full capacity, not just the used slots. The addresses are compared as
  // integers because ordering pointers into unrelated objects is not defined by the language. A
  // partial overlap counts: for a block at 1000 to 1100, a 20-byte element at 990 overlaps.
  if (a->data == nullptr) return false;
  auto begin = reinterpret_cast<uintptr_t>(a->data);
  auto end = begin + size_t(a->capacity) * size_t(a->elemSize);
  auto q = reinterpret_cast<uintptr_t>(p);
  return q < end && q + size > begin;
}

// Holds a private copy of an element that lies inside the array it is added to, so that
// growing or shifting the block cannot pull it away.
class ElemSource {
public:
  // An element outside the block is used in place, without a copy. When the copy cannot be
  // allocated, get() returns null, which callers must check before they change the array.
  ElemSource(const ElemArray *a, const void *elem) : elem_(elem) {
    size_t size = size_t(a->elemSize);
    if (!overlapsBlock(a, elem, size)) return;
    copy_ = std::malloc(size);
    if (copy_ != nullptr) std::memcpy(copy_, elem, size);
    elem_ = copy_;
  }
  ~ElemSource() { std::free(copy_); }
  // The object owns copy_, so a copied ElemSource would free it twice.
  ElemSource(const ElemSource &) = delete;
  ElemSource &operator=(const ElemSource &) = delete;
  const void *get() const { return elem_; }

private:
  const void *elem_;
  void *copy_ = nullptr;
};

}  // namespace

int arrayCreatePtr(int capacity, int growBy, PtrArray **out) {
  if (capacity <= 0 || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  size_t n = 0;
  // Here n serves only as the size check; the allocation below passes slots and slot size
  // separately.
  if (!blockBytes(capacity, sizeof(void *), &n)) return STATUS_ERR(ST_NO_MEMORY);
  auto *a = static_cast<PtrArray *>(std::calloc(1, sizeof(PtrArray)));
  if (a == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  a->data = static_cast<void **>(std::calloc(size_t(capacity), sizeof(void *)));
  // The record is released again, and *out is written only on success, so a failed call leaves
  // nothing for the caller to free.
  if (a->data == nullptr) {
    std::free(a);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  a->capacity = capacity;
  a->growBy = growBy > 0 ? growBy : kDefaultGrowBy;
  *out = a;
  return ST_OK;
}

int arrayCreateElem(int elemSize, int capacity, int growBy, ElemArray **out) {
  if (capacity <= 0 || elemSize <= 0 || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  size_t n = 0;
  if (!blockBytes(capacity, size_t(elemSize), &n)) return STATUS_ERR(ST_NO_MEMORY);
  auto *a = static_cast<ElemArray *>(std::calloc(1, sizeof(ElemArray)));
  if (a == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  a->data = arrayZeroBlock(n, 1);
  if (a->data == nullptr) {
    std::free(a);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  a->elemSize = elemSize;
  a->capacity = capacity;
  a->growBy = growBy > 0 ? growBy : kDefaultGrowBy;
  *out = a;
  return ST_OK;
}

void arrayFree(PtrArray *array) {
  if (array == nullptr) return;
  std::free(array->data);
  std::free(array);
}

void arrayFree(ElemArray *array) {
  if (array == nullptr) return;
  std::free(array->data);
  std::free(array);
}

int arrayAppendPtr(void *value, PtrArray *array) {
  if (array == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (int st = growForOne(array); st != ST_OK) return STATUS_ERR(st);
  array->data[array->count++] = value;
  raiseHighWater(array);
  return ST_OK;
}

int arrayAppendElem(const void *elem, ElemArray *array) {
  if (array == nullptr || elem == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  // Must come before growForOne: growth may release the block that `elem` points into.
  ElemSource source(array, elem);
  if (source.get() == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  if (int st = growForOne(array); st != ST_OK) return STATUS_ERR(st);
  size_t size = slotSize(array);
  std::memcpy(bytes(array) + size_t(array->count) * size, source.get(), size);
  ++array->count;
  raiseHighWater(array);
  return ST_OK;
}

int arrayInsertPtr(void *value, int index, PtrArray *array) {
  if (array == nullptr || value == nullptr || index < 0 || index > array->count) return STATUS_ERR(ST_BAD_ARGS);
  // Inserting at the end is an append. Unlike arrayAppendPtr, this function has already refused a
  // null value.
  if (index == array->count) {
    if (int st = arrayAppendPtr(value, array); st != ST_OK) return STATUS_ERR(st);
    return ST_OK;
  }
  if (int st = growForOne(array); st != ST_OK) return STATUS_ERR(st);
  // Opens a gap at `index`: with count 4 and index 1, slots 1 to 3 move to 2 to 4. The earlier
  // growth guarantees that the slot past the end exists.
  std::memmove(array->data + index + 1, array->data + index, size_t(array->count - index) * sizeof(void *));
  array->data[index] = value;
  ++array->count;
  raiseHighWater(array);
  return ST_OK;
}

int arrayInsertElem(const void *elem, int index, ElemArray *array) {
  if (array == nullptr || elem == nullptr || index < 0 || index > array->count) return STATUS_ERR(ST_BAD_ARGS);
  if (index == array->count) {
    if (int st = arrayAppendElem(elem, array); st != ST_OK) return STATUS_ERR(st);
    return ST_OK;
  }
  ElemSource source(array, elem);
  if (source.get() == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  if (int st = growForOne(array); st != ST_OK) return STATUS_ERR(st);
  size_t size = slotSize(array);
  unsigned char *at = bytes(array) + size_t(index) * size;
  std::memmove(at + size, at, size_t(array->count - index) * size);
  // Reads from the private copy when the element came from this array, since the shift above may
  // have moved or overwritten the original.
  std::memcpy(at, source.get(), size);
  ++array->count;
  raiseHighWater(array);
  return ST_OK;
}

int arrayMoveAllElem(ElemArray *dest, ElemArray *src) {
  // Moving an array into itself would zero what it just copied.
  if (dest == nullptr || src == nullptr || dest == src || dest->elemSize != src->elemSize)
    return STATUS_ERR(ST_BAD_ARGS);
  if (src->count == 0) return ST_OK;
  int64_t total = int64_t{dest->count} + src->count;
  if (total > INT32_MAX) return STATUS_ERR(ST_NO_MEMORY);
  // Room is made before anything is copied, so a failure leaves the contents of both arrays as
  // they were. This grows to exactly the total needed, not in steps of growBy.
  if (int st = reserve(dest, static_cast<int>(total)); st != ST_OK) return STATUS_ERR(st);
  size_t size = slotSize(dest);
  size_t moved = size_t(src->count) * size;
  std::memcpy(bytes(dest) + size_t(dest->count) * size, src->data, moved);
  // The moved elements now belong to dest alone; zeroing their old slots keeps the rule for unused
  // slots. The high-water mark of src stays.
  std::memset(src->data, 0, moved);
  dest->count = static_cast<int32_t>(total);
  raiseHighWater(dest);
  src->count = 0;
  return ST_OK;
}

int arrayRemovePtr(PtrArray *array, int index) { return removeAt(array, index); }

int arrayRemoveElem(ElemArray *array, int index) { return removeAt(array, index); }

int arrayTruncateElem(ElemArray *array, int n) {
  // n equal to the count is treated as a bad argument too, although nothing would have to go.
  // Truncating to 0 is allowed and, unlike clear, keeps highWater.
  if (array == nullptr || n < 0 || n >= array->count) {
    traceBadArgs();
    return ST_OK;
  }
  size_t size = slotSize(array);
  std::memset(bytes(array) + size_t(n) * size, 0, size_t(array->count - n) * size);
  array->count = n;
  return ST_OK;
}

int arrayRemoveUpToPtr(PtrArray *array, int index) {
  if (array == nullptr || index < 0 || index >= array->count) {
    traceBadArgs();
    return ST_OK;
  }
  // Removing every entry goes through clear, which also resets highWater; a partial removal leaves
  // it alone.
  if (index == array->count - 1) {
    clear(array);
    return ST_OK;
  }
  int removed = index + 1;
  int kept = array->count - removed;
  // With count 5 and index 1, two entries go and three stay: slots 2 to 4 move to 0 to 2, then
  // slots 3 and 4 are zeroed.
  std::memmove(array->data, array->data + removed, size_t(kept) * sizeof(void *));
  std::memset(array->data + kept, 0, size_t(removed) * sizeof(void *));
  array->count = kept;
  return ST_OK;
}

int arraySwapElem(ElemArray *array, int i, int j) {
  if (array == nullptr || i < 0 || i >= array->count || j < 0 || j >= array->count) return STATUS_ERR(ST_BAD_ARGS);
  if (i == j) return ST_OK;
  size_t size = slotSize(array);
  swapBytes(bytes(array) + size_t(i) * size, bytes(array) + size_t(j) * size, size);
  return ST_OK;
}

int arrayReverseElem(ElemArray *array) {
  if (array == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  // Swaps pairs from the outside in. For count 5 these are 0 with 4 and 1 with 3, and the middle
  // element stays.
  for (int i = 0; i < array->count / 2; ++i) {
    if (int st = arraySwapElem(array, i, array->count - 1 - i); st != ST_OK) return STATUS_ERR(st);
  }
  return ST_OK;
}

int arrayCopyElem(const ElemArray *src, ElemArray **out) {
  if (src == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  ElemArray *copy = nullptr;
  if (int st = arrayCreateElem(src->elemSize, src->capacity, src->growBy, &copy); st != ST_OK) return STATUS_ERR(st);
  // Only the used slots are copied; the rest are already zero from creation. Elements are copied
  // as plain bytes, so pointers inside them are shared by both arrays.
  std::memcpy(copy->data, src->data, size_t(src->count) * size_t(src->elemSize));
  copy->count = src->count;
  copy->highWater = src->highWater;
  *out = copy;
  return ST_OK;
}

int arrayClearPtr(PtrArray *array) { return clear(array); }

int arrayClearElem(ElemArray *array) { return clear(array); }

int arraySortPtr(PtrArray *array, Compare compare) { return sort(array, compare); }

int arraySortElem(ElemArray *array, Compare compare) { return sort(array, compare); }

int arrayCountElem(const ElemArray *array) { return array == nullptr ? 0 : array->count; }

int arrayReserveElem(ElemArray *array, int n) { return reserve(array, n); }

int arrayReservePtr(PtrArray *array, int n) { return reserve(array, n); }

void *arrayZeroBlock(size_t count, size_t size) {
  // Also guarantees that the products count * size below cannot overflow.
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void *block = std::calloc(count, size);
  constexpr size_t kLarge = size_t(4) << 20, kPage = 4096;
  if (block != nullptr && count * size >= kLarge) {
    // madvise needs a page-aligned start, so the range is rounded inward to whole pages within the
    // block. A 4 MiB block at address 65552 gives 69632 to 4259840, which is 1023 pages.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~uintptr_t(kPage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + count * size) & ~uintptr_t(kPage - 1);
    madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);   // advice: a refusal changes nothing
  }
  return block;
}
