#pragma once
// Round trips through anonymous temporary files: bytes a writer produced, a stream to read bytes from.

#include <cstdio>
#include <string>

namespace testsupport {

// Everything written to `f` so far; leaves it at the end.
inline std::string fileBytes(FILE *f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

// A temporary file holding `bytes`, positioned at its start. The caller closes it.
inline FILE *fileWith(const std::string &bytes) {
  FILE *f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// What `read(FILE *)` returns for a temporary file holding `bytes`.
template <typename Fn>
int readFrom(const std::string &bytes, Fn read) {
  FILE *f = fileWith(bytes);
  const int status = read(f);
  std::fclose(f);
  return status;
}

// The bytes `write(FILE *)` puts into a temporary file.
template <typename Fn>
std::string bytesOf(Fn write) {
  FILE *f = std::tmpfile();
  write(f);
  std::string out = fileBytes(f);
  std::fclose(f);
  return out;
}

}  // namespace testsupport
