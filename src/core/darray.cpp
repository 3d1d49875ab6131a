/*
 * Implements growable arrays whose elements keep their address, once for fixed-size records and
 * once for pointers. Both kinds share the templates below and differ only in the slotSize and
 * validSlotSize overloads. An append asks roomForOne for space, which calls addBlock when the last
 * block is full, and then writes at slot `count`. The block list owns the blocks, while blockIndex
 * repeats them in the same order so that lookup needs no walk; addBlock must keep the two in step
 * with capacity.
 */
#include "core/darray.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/status.h"

namespace {

// Figures of the memory statistics: array record, block record, pointer slot.
constexpr int64_t kArrayRecordBytes = 24;
constexpr int64_t kBlockRecordBytes = 12;
// A fixed accounting figure, not sizeof(void *), so the reported size must not be used to size an
// allocation.
constexpr int64_t kPtrSlotBytes = 4;

constexpr double kKeyTolerance = 1e-14;

size_t slotSize(const ChunkArray *a) { return static_cast<size_t>(a->elemSize); }
size_t slotSize(const ChunkPtrArray *) { return sizeof(void *); }
bool validSlotSize(const ChunkArray *a) { return a->elemSize > 0; }
bool validSlotSize(const ChunkPtrArray *) { return true; }

template <class A>
int32_t blockCount(const A *a) {
  // Derived from capacity, not stored: capacity 48 with 16 slots a block means 3 blocks. This
  // holds because capacity only ever grows by perBlock.
  return a->perBlock > 0 ? a->capacity / a->perBlock : 0;
}

template <class A>
int addBlock(A *a) {
  if (a == nullptr || a->perBlock <= 0 || !validSlotSize(a)) return STATUS_ERR(ST_BAD_ARGS);
  // Summed in 64 bits, as the int32_t sum could overflow before the comparison.
  if (int64_t{a->capacity} + a->perBlock > INT32_MAX) return STATUS_ERR(ST_NO_MEMORY);
  size_t bytes = 0;
  if (__builtin_mul_overflow(size_t(a->perBlock), slotSize(a), &bytes)) return STATUS_ERR(ST_NO_MEMORY);

  int32_t used = blockCount(a);
  if (used >= a->blockIndexSize) {
    // The index starts at 4 entries and doubles (4, 8, 16), so adding many blocks reallocates it
    // rarely.
    int64_t wanted = a->blockIndexSize > 0 ? int64_t{a->blockIndexSize} * 2 : 4;
    if (wanted > INT32_MAX) wanted = INT32_MAX;
    auto *index = static_cast<ChunkBlock **>(std::realloc(a->blockIndex, size_t(wanted) * sizeof(ChunkBlock *)));
    if (index == nullptr) return STATUS_ERR(ST_NO_MEMORY);
    // Stored at once, because realloc may have released the old index. If a later step fails, the
    // array merely keeps a larger index with its unused entries beyond the block count.
    a->blockIndex = index;
    a->blockIndexSize = static_cast<int32_t>(wanted);
  }

  auto *block = static_cast<ChunkBlock *>(std::calloc(1, sizeof(ChunkBlock)));
  if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  block->data = std::calloc(bytes, 1);
  if (block->data == nullptr) {
    std::free(block);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  if (int st = bslistAppend(block, &a->blocks); st != ST_OK) {
    std::free(block->data);
    std::free(block);
    return STATUS_ERR(st);
  }
  // Index and capacity change only after every step that can fail, so a failed call leaves the
  // usable slots as they were.
  a->blockIndex[used] = block;
  a->capacity += a->perBlock;
  return ST_OK;
}

template <class A>
void freeArray(A *a) {
  // Also copes with an array whose first block could not be added: blocks is then null and
  // blockIndex may or may not be allocated.
  if (a == nullptr) return;
  void *head = a->blocks;
  if (head != nullptr) {
    void *node = head;
    do {
      auto *block = static_cast<ChunkBlock *>(node);
      // The link has to be read before its block is freed.
      node = block->next;
      std::free(block->data);
      std::free(block);
    } while (node != head);
  }
  std::free(a->blockIndex);
  std::free(a);
}

// Address of slot i; the caller has checked 0 <= i < count.
template <class A>
unsigned char *slotAddress(const A *a, int i) {
  // With 16 slots a block, element 37 is slot 5 of block 2; at 8 bytes a slot that is 40 bytes
  // into the block's data.
  const ChunkBlock *block = a->blockIndex[i / a->perBlock];
  return static_cast<unsigned char *>(block->data) + size_t(i % a->perBlock) * slotSize(a);
}

template <class A>
bool inRange(const A *a, int i) {
  // Tests against count, not capacity, so zeroed slots that were never filled are not handed out.
  return a != nullptr && i >= 0 && i < a->count;
}

template <class A>
void clearArray(A *a) {
  if (a == nullptr) return;
  size_t bytes = size_t(a->perBlock) * slotSize(a);
  // Whole blocks are wiped, not just the first count slots, so slots reused later start out zero.
  for (int32_t b = 0, n = blockCount(a); b < n; ++b) std::memset(a->blockIndex[b]->data, 0, bytes);
  a->count = 0;
  a->highWater = 0;
}

// Makes room for one more element.
template <class A>
int roomForOne(A *a) {
  if (a->count < a->capacity) return ST_OK;
  if (int st = addBlock(a); st != ST_OK) return STATUS_ERR(st);
  return ST_OK;
}

template <class A>
int64_t memorySize(const A *a, int64_t slotBytes) {
  if (a == nullptr) return 0;
  // Two blocks of 16 slots at 8 bytes give 24 + 2 * (12 + 128) = 304.
  return kArrayRecordBytes + int64_t{blockCount(a)} * (kBlockRecordBytes + int64_t{a->perBlock} * slotBytes);
}

int compareKey(double a, double b) {
  // The tolerance is absolute. Near 1e6 neighbouring doubles already lie about 1e-10 apart, so
  // there only identical keys compare equal.
  if (std::fabs(a - b) > kKeyTolerance) return a > b ? 1 : -1;
  return 0;
}

}  // namespace

int darrayCreate(int elemSize, int perBlock, ChunkArray **out) {
  if (elemSize <= 0 || perBlock <= 0 || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  auto *a = static_cast<ChunkArray *>(std::calloc(1, sizeof(ChunkArray)));
  if (a == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  a->elemSize = elemSize;
  a->perBlock = perBlock;
  if (int st = addBlock(a); st != ST_OK) {
    freeArray(a);
    return STATUS_ERR(st);
  }
  *out = a;
  return ST_OK;
}

int darrayCreatePtr(int perBlock, ChunkPtrArray **out) {
  if (perBlock <= 0 || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  auto *a = static_cast<ChunkPtrArray *>(std::calloc(1, sizeof(ChunkPtrArray)));
  if (a == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  a->perBlock = perBlock;
  if (int st = addBlock(a); st != ST_OK) {
    freeArray(a);
    return STATUS_ERR(st);
  }
  *out = a;
  return ST_OK;
}

void darrayFree(ChunkArray *array) { freeArray(array); }

void darrayFree(ChunkPtrArray *array) { freeArray(array); }

int darrayAddBlock(ChunkArray *array) { return addBlock(array); }

int darrayAddPtrBlock(ChunkPtrArray *array) { return addBlock(array); }

int darrayAppend(const void *elem, ChunkArray *array) {
  if (array == nullptr || elem == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (int st = roomForOne(array); st != ST_OK) return STATUS_ERR(st);
  // `elem` may point into this same array, because growing it moves no stored element.
  std::memcpy(slotAddress(array, array->count), elem, slotSize(array));
  ++array->count;
  if (array->count > array->highWater) array->highWater = array->count;
  return ST_OK;
}

int darrayAppendPtr(void *value, ChunkPtrArray *array) {
  // Null is refused so that a null from darrayGetPtr can only mean an index out of range.
  if (array == nullptr || value == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (int st = roomForOne(array); st != ST_OK) return STATUS_ERR(st);
  std::memcpy(slotAddress(array, array->count), &value, sizeof value);
  ++array->count;
  if (array->count > array->highWater) array->highWater = array->count;
  return ST_OK;
}

void *darrayGet(const ChunkArray *array, int i) {
  if (!inRange(array, i)) return nullptr;
  return slotAddress(array, i);
}

void *darrayGetPtr(const ChunkPtrArray *array, int i) {
  if (!inRange(array, i)) return nullptr;
  void *value = nullptr;
  std::memcpy(&value, slotAddress(array, i), sizeof value);
  return value;
}

void darrayClear(ChunkArray *array) { clearArray(array); }

void darrayClearPtr(ChunkPtrArray *array) { clearArray(array); }

int64_t darrayMemorySize(const ChunkArray *array) {
  // The null test is needed here because elemSize is read before memorySize can make its own.
  return array == nullptr ? 0 : memorySize(array, array->elemSize);
}

int64_t darrayMemorySizePtr(const ChunkPtrArray *array) { return memorySize(array, kPtrSlotBytes); }

int darrayCompareByTwoDoubles(const void *a, const void *b) {
  double ka[2];
  double kb[2];
  // Copied out bytewise, so the records need no particular alignment for double.
  std::memcpy(ka, a, sizeof ka);
  std::memcpy(kb, b, sizeof kb);
  // The second key decides only when the first keys tie: (1, 5) sorts after (1, 3), but before (2,
  // 0).
  if (int c = compareKey(ka[0], kb[0]); c != 0) return c;
  return compareKey(ka[1], kb[1]);
}
