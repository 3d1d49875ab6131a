#pragma once
// std::vector over malloc: running out of memory surfaces as std::bad_alloc (for the caller to
// catch and report as -7) rather than through the throwing operator new.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

template <class T>
struct MallocAllocator {
  using value_type = T;
  MallocAllocator() = default;
  template <class U>
  MallocAllocator(const MallocAllocator<U> &) {}
  T *allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void *p = std::malloc(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T *>(p);
  }
  void deallocate(T *p, std::size_t) { std::free(p); }
  template <class U>
  bool operator==(const MallocAllocator<U> &) const {
    return true;
  }
};

template <class T>
using MallocVec = std::vector<T, MallocAllocator<T>>;
