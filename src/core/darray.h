#pragma once
// Chunked arrays: grown by whole blocks kept on a list, so a stored element never moves.
// Element i lies in block i / perBlock at slot i % perBlock.

#include <cstdint>

#include "core/bslist.h"

// One block of slots on an array's block list.
struct ChunkBlock {
  void *next;
  void *prev;
  void *data;   // perBlock slots, zero-filled when the block is added
};

struct ChunkArray {
  BsList blocks;            // ChunkBlock records, head first
  int32_t elemSize;
  int32_t count;
  int32_t highWater;        // largest count since creation or the last clear
  int32_t capacity;         // blocks x perBlock
  int32_t perBlock;
  ChunkBlock **blockIndex;  // the blocks in list order, for lookup by index
  int32_t blockIndexSize;   // slots allocated in blockIndex
};

struct ChunkPtrArray {
  BsList blocks;            // ChunkBlock records whose slots are pointers
  int32_t count;
  int32_t highWater;
  int32_t capacity;
  int32_t perBlock;
  ChunkBlock **blockIndex;
  int32_t blockIndexSize;
};

// Creation with one zeroed block: -2 for perBlock <= 0 or elemSize <= 0, -7 without memory.
int darrayCreate(int elemSize, int perBlock, ChunkArray **out);
int darrayCreatePtr(int perBlock, ChunkPtrArray **out);

// Frees the blocks and the record (not what pointer slots point to); null does nothing.
void darrayFree(ChunkArray *array);
void darrayFree(ChunkPtrArray *array);

// Appends one zeroed block at the tail; -7 with nothing changed when out of memory.
int darrayAddBlock(ChunkArray *array);
int darrayAddPtrBlock(ChunkPtrArray *array);

int darrayAppend(const void *elem, ChunkArray *array);
int darrayAppendPtr(void *value, ChunkPtrArray *array);   // -2 for a null value

// Element address / stored pointer at i; null when i is outside 0 .. count-1.
void *darrayGet(const ChunkArray *array, int i);
void *darrayGetPtr(const ChunkPtrArray *array, int i);

// Zeroes every block; count and highWater become 0, the blocks stay.
void darrayClear(ChunkArray *array);
void darrayClearPtr(ChunkPtrArray *array);

// Bytes accounted for in the statistics: 24 for the record, per block 12 plus its slots
// (4 bytes a pointer slot). 0 for null.
int64_t darrayMemorySize(const ChunkArray *array);
int64_t darrayMemorySizePtr(const ChunkPtrArray *array);

// Comparator of records that begin with two double keys, equal within 1e-14.
int darrayCompareByTwoDoubles(const void *a, const void *b);
