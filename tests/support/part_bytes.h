#pragma once
// Building part-file bytes for reader tests: little-endian fields appended to a string, and the
// bytes a writer of ours puts out through a SafeWriter on a temporary file.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/fileio.h"
#include "support/tmpfile.h"

namespace testsupport {

struct Bytes {
  std::string b;
  Bytes &i32(int32_t v) {
    for (int i = 0; i < 4; ++i) b += char((uint32_t(v) >> (8 * i)) & 0xff);
    return *this;
  }
  Bytes &i16(int16_t v) {
    for (int i = 0; i < 2; ++i) b += char((uint16_t(v) >> (8 * i)) & 0xff);
    return *this;
  }
  Bytes &f64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) b += char((v >> (8 * i)) & 0xff);
    return *this;
  }
  Bytes &f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xff);
    return *this;
  }
  // A fixed text field of `width` bytes, zero-padded.
  Bytes &text(const std::string &s, size_t width) {
    std::string field(width, '\0');
    std::memcpy(field.data(), s.data(), std::min(s.size(), width - 1));
    b += field;
    return *this;
  }
  Bytes &zeros(int doubles, int ints) {
    b.append(size_t(doubles) * 8 + size_t(ints) * 4, '\0');
    return *this;
  }
  Bytes &raw(const std::string &s) {
    b += s;
    return *this;
  }
};

// What `write(SafeWriter *)` writes.
template <typename Fn>
std::string writtenBy(Fn write) {
  return bytesOf([&write](FILE *f) {
    SafeWriter w;
    w.file = f;
    write(&w);
  });
}

// Runs `read(BinReader *)` over the bytes with the bytes as its budget; `left` receives what the
// reader did not consume.
template <typename Fn>
int readBytes(const std::string &bytes, Fn read, uint64_t *left = nullptr) {
  FILE *f = fileWith(bytes);
  BinReader r;
  binReaderInit(&r, f, bytes.size());
  const int status = read(&r);
  if (left) *left = r.remaining;
  std::fclose(f);
  return status;
}

}  // namespace testsupport
