/*
 * Reads, compares and rewrites binary reference files, and gets or sets numbers at byte offsets in
 * a string. The field helpers work by shifts, so the result doesn't depend on the host's byte
 * order. They don't check offsets: the whole field must already lie inside the string.
 */
#pragma once
// Golden files under tests/data and little-endian fields inside byte strings.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// `relPath` is relative to tests/data, e.g. "tools/mill_flat_v5.bin".
inline std::string goldenPath(const std::string &relPath) { return std::string(SPINDARA_TEST_DATA) + "/" + relPath; }

inline std::string golden(const std::string &relPath) {
  std::ifstream in(goldenPath(relPath), std::ios::binary);
  // A file that can't be opened gives an empty string, not a test failure.
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Compares with the golden file; SPINDARA_UPDATE_GOLDEN=1 writes it instead.
inline void expectGolden(const std::string &relPath, const std::string &bytes) {
  // Only the variable's presence counts, so a value of 0 also writes.
  if (std::getenv("SPINDARA_UPDATE_GOLDEN")) {
    std::ofstream(goldenPath(relPath), std::ios::binary) << bytes;
    return;
  }
  std::ifstream in(goldenPath(relPath), std::ios::binary);
  ASSERT_TRUE(in.good()) << goldenPath(relPath);
  const std::string expected((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes.size(), expected.size());
  // Compared as a bool so that a mismatch prints the path instead of raw bytes.
  EXPECT_TRUE(bytes == expected) << relPath;
}

inline int32_t i32At(const std::string &b, size_t at) {
  uint32_t v = 0;
  // Goes from the high byte down: 01 02 00 00 gives 513. The uint8_t cast stops bytes from 0x80 up
  // being sign-extended over the rest.
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[at + i]);
  return int32_t(v);
}

inline double f64At(const std::string &b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | uint8_t(b[at + i]);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

inline void putI32(std::string &b, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((uint32_t(value) >> (8 * i)) & 0xff);
}

inline void putF64(std::string &b, size_t at, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  for (int i = 0; i < 8; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}

inline std::string i32Bytes(int32_t v) {
  std::string b(4, '\0');
  putI32(b, 0, v);
  return b;
}

}  // namespace testsupport
