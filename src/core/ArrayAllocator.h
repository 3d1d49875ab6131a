/*
 * Adapts arrayZeroBlock to the standard allocator interface: a null block becomes std::bad_alloc,
 * and allocators of different element types compare equal, so a container may release a block that
 * another instance gave out.
 */
#pragma once
// Vector storage from arrayZeroBlock: large working arrays get huge pages where offered.

#include <cstddef>
#include <cstdlib>
#include <new>

#include "core/array.h"

template <class T>
struct ArrayBlockAllocator {
  using value_type = T;
  ArrayBlockAllocator() = default;
  template <class U>
  ArrayBlockAllocator(const ArrayBlockAllocator<U> &) {}
  T *allocate(size_t n) {
    void *block = arrayZeroBlock(n, sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T *>(block);
  }
  void deallocate(T *block, size_t) { std::free(block); }
  template <class U>
  bool operator==(const ArrayBlockAllocator<U> &) const { return true; }
};
