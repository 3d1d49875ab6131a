#pragma once
// Private heaps for the records of cutter-location lists: a pool of blocks that one thread uses,
// without serialisation. Destroying the heap frees every block still in it.

#include <cstddef>

struct PrivateHeap;

// A new empty heap; null when memory runs out.
PrivateHeap *PrivateHeapCreate();
// A zero-filled block of `bytes` from the heap; null for a null heap or when the heap is exhausted.
void *PrivateHeapAlloc(PrivateHeap *heap, size_t bytes);
// Returns a block of this heap to it; a null block does nothing.
void PrivateHeapFree(PrivateHeap *heap, void *block);
// Destroys the heap with all its blocks.
void PrivateHeapDestroy(PrivateHeap *heap);
