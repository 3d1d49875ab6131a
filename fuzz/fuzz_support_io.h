#pragma once
// Binary round trips: a record written through SafeWriter into a scratch file, and a BinReader
// over a whole scratch file.

#include <cstdio>
#include <string>

#include "core/fileio.h"
#include "fuzz_support.h"

// Opens the scratch file and a reader over all of it; close the file after use.
struct FuzzBinFile {
  FILE *file = nullptr;
  BinReader reader;
  explicit FuzzBinFile(const std::string &path) {
    file = fuzzOpen(path);
    const int64_t size = file ? fileioBytesLeft(file) : 0;
    binReaderInit(&reader, file, size > 0 ? uint64_t(size) : 0);
  }
  ~FuzzBinFile() {
    if (file) std::fclose(file);
  }
  FuzzBinFile(const FuzzBinFile &) = delete;
  FuzzBinFile &operator=(const FuzzBinFile &) = delete;
};

// Writes the named scratch file through `write(SafeWriter *)`; the first failing status.
template <class Write>
int fuzzSave(const char *name, Write write) {
  SafeWriter w;
  int st = safeWriterOpen(fuzzPath(name).c_str(), &w);
  if (st != 0) return st;
  st = write(&w);
  if (st != 0) {
    safeWriterAbandon(&w);
    return st;
  }
  return safeWriterCommit(&w);
}

// Writes the named scratch file through `write(FILE *)`; the first failing status.
template <class Write>
int fuzzSaveStream(const char *name, Write write) {
  FILE *f = std::fopen(fuzzPath(name).c_str(), "wb");
  if (f == nullptr) return -17;
  const int st = write(f);
  const int closed = std::fclose(f);
  return st != 0 ? st : (closed != 0 ? -17 : 0);
}
