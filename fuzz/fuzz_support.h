#pragma once
// What every harness stands on: the input handed over as a real file, a private scratch folder,
// whole-file reads for byte comparisons, and a stop that names the broken promise. A harness
// returns 0 for every input; a fault ends the process (sanitizer report or fuzzStop).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Inputs above this size are ignored, so one slow input cannot stall a campaign.
constexpr size_t kFuzzMaxInput = size_t{8} << 20;

// A path in the process's scratch folder (made on first use, under the system's temporary folder).
std::string fuzzPath(const char *name);
// Writes the bytes to the named scratch file and returns its path.
std::string fuzzWriteFile(const char *name, const uint8_t *data, size_t size);
// The whole content of a file; empty when it cannot be read.
std::string fuzzReadFile(const std::string &path);
// Opens a scratch file for reading; null when it cannot be opened.
FILE *fuzzOpen(const std::string &path);
// Reports the broken promise on stderr and aborts, so the fuzzer keeps the input.
[[noreturn]] void fuzzStop(const char *harness, const char *what, int status);
// Stops unless the condition holds.
inline void fuzzCheck(bool ok, const char *harness, const char *what, int status = 0) {
  if (!ok) fuzzStop(harness, what, status);
}

// Every harness, one entry point each: the input bytes in, 0 out.
using FuzzEntry = int (*)(const uint8_t *data, size_t size);
struct FuzzHarness {
  const char *name;
  FuzzEntry entry;
};
// The harness table, for the replay program.
extern const FuzzHarness kFuzzHarnesses[];
extern const size_t kFuzzHarnessCount;
