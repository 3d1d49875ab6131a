#pragma once
// Growable arrays of plain records for the Voronoi kit: malloc'd blocks, zero-filled growth,
// sizes checked in size_t, -7 when a block cannot be had.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core/status.h"

template <typename T>
struct VkitBuf {
  T *data;
  int32_t count;
  int32_t capacity;
};

// Makes room for at least n records; new slots are zero-filled.
template <typename T>
int vkitbufReserve(VkitBuf<T> *buf, int64_t n) {
  static_assert(std::is_trivially_copyable_v<T>, "kit buffers hold plain records");
  if (n <= buf->capacity) return ST_OK;
  if (n > INT32_MAX) return STATUS_ERR(ST_NO_MEMORY);
  int64_t want = buf->capacity > 0 ? int64_t(buf->capacity) * 2 : 16;
  if (want < n) want = n;
  if (want > INT32_MAX) want = INT32_MAX;
  const size_t bytes = size_t(want) * sizeof(T);
  if (bytes / sizeof(T) != size_t(want)) return STATUS_ERR(ST_NO_MEMORY);
  void *grown = std::realloc(static_cast<void *>(buf->data), bytes);
  if (!grown) return STATUS_ERR(ST_NO_MEMORY);
  buf->data = static_cast<T *>(grown);
  std::memset(static_cast<void *>(buf->data + buf->capacity), 0, size_t(want - buf->capacity) * sizeof(T));
  buf->capacity = int32_t(want);
  return ST_OK;
}

template <typename T>
int vkitbufPush(VkitBuf<T> *buf, const T &value) {
  if (buf->count == buf->capacity) {
    const int status = vkitbufReserve(buf, int64_t(buf->count) + 1);
    if (status != ST_OK) return status;
  }
  buf->data[buf->count++] = value;
  return ST_OK;
}

template <typename T>
void vkitbufFree(VkitBuf<T> *buf) {
  std::free(static_cast<void *>(buf->data));
  *buf = VkitBuf<T>{};
}
