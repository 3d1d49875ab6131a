#include "app/PrivateHeap.h"

#include <cstring>
#include <limits>
#include <memory_resource>
#include <new>

struct PrivateHeap {
  std::pmr::unsynchronized_pool_resource pool;
};

namespace {

// Each block carries its size in front of it, so that it can go back to the pool.
constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

}  // namespace

PrivateHeap *PrivateHeapCreate() { return new (std::nothrow) PrivateHeap; }

void *PrivateHeapAlloc(PrivateHeap *heap, size_t bytes) {
  if (!heap || bytes > std::numeric_limits<size_t>::max() - kHeader) return nullptr;
  const size_t total = bytes + kHeader;
  void *raw = nullptr;
  try {
    raw = heap->pool.allocate(total, alignof(std::max_align_t));
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  std::memset(raw, 0, total);
  std::memcpy(raw, &total, sizeof total);
  return static_cast<char *>(raw) + kHeader;
}

void PrivateHeapFree(PrivateHeap *heap, void *block) {
  if (!heap || !block) return;
  char *raw = static_cast<char *>(block) - kHeader;
  size_t total = 0;
  std::memcpy(&total, raw, sizeof total);
  heap->pool.deallocate(raw, total, alignof(std::max_align_t));
}

void PrivateHeapDestroy(PrivateHeap *heap) { delete heap; }
