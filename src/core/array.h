#pragma once
// Growable arrays: PtrArray holds pointers, ElemArray holds fixed-size elements by value.
// Slots at or beyond `count` always hold zero bytes. Element addresses change when the
// array grows; use the chunked arrays of darray.h for stable addresses.

#include <cstddef>
#include <cstdint>

struct PtrArray {
  void **data;        // `capacity` pointer slots, 0 .. count-1 in use
  int32_t count;
  int32_t capacity;
  int32_t highWater;  // largest count since creation or the last clear
  int32_t growBy;     // slots added when full; always > 0
};

struct ElemArray {
  void *data;         // `capacity` x `elemSize` bytes; element i at i x elemSize
  int32_t elemSize;
  int32_t count;
  int32_t capacity;
  int32_t highWater;
  int32_t growBy;
};

// Creation: -2 for capacity <= 0 (or elemSize <= 0, or no out); a growBy <= 0 becomes 5.
// -7 when memory runs out or the block size does not fit.
int arrayCreatePtr(int capacity, int growBy, PtrArray **out);
int arrayCreateElem(int elemSize, int capacity, int growBy, ElemArray **out);

// Frees the data block and the record (not what the entries point to); null is ignored.
void arrayFree(PtrArray *array);
void arrayFree(ElemArray *array);

// Append and insert: element first, array last. A full array grows by growBy first.
int arrayAppendPtr(void *value, PtrArray *array);                  // a null value is stored
int arrayAppendElem(const void *elem, ElemArray *array);
int arrayInsertPtr(void *value, int index, PtrArray *array);      // -2 for a null value
int arrayInsertElem(const void *elem, int index, ElemArray *array);

// Moves every element of src behind those of dest; src keeps its block with count 0.
int arrayMoveAllElem(ElemArray *dest, ElemArray *src);

// Removal: a null array or a bad index changes nothing, traces -2 and still returns 0.
int arrayRemovePtr(PtrArray *array, int index);
int arrayRemoveElem(ElemArray *array, int index);
int arrayTruncateElem(ElemArray *array, int n);        // keeps elements 0 .. n-1
int arrayRemoveUpToPtr(PtrArray *array, int index);    // removes entries 0 .. index

int arraySwapElem(ElemArray *array, int i, int j);
int arrayReverseElem(ElemArray *array);
int arrayCopyElem(const ElemArray *src, ElemArray **out);

// Zeroes every slot; count and highWater become 0, the block stays.
int arrayClearPtr(PtrArray *array);
int arrayClearElem(ElemArray *array);

// Unstable in-place quicksort of slots 0 .. count-1; the comparator gets two slot addresses
// (for a PtrArray, addresses of pointer slots) and may be tolerance based.
int arraySortPtr(PtrArray *array, int (*compare)(const void *a, const void *b));
int arraySortElem(ElemArray *array, int (*compare)(const void *a, const void *b));

int arrayCountElem(const ElemArray *array);   // 0 for null

// Grows the block to n zeroed slots; nothing for a null array or n <= capacity.
int arrayReserveElem(ElemArray *array, int n);
int arrayReservePtr(PtrArray *array, int n);

// A zero-filled block of count x size bytes as calloc gives it (free it with free); a block of
// 4 MiB or more is offered to the system for huge pages, which spares a page fault per 4 KiB when
// it is first written. Null when memory runs out or the size does not fit.
void *arrayZeroBlock(size_t count, size_t size);
