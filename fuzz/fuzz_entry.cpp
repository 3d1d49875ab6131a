// The libFuzzer entry of one harness program; the build names the harness.

#include <cstddef>
#include <cstdint>

#include "fuzz_harnesses.h"

#ifndef SPINDARA_FUZZ_ENTRY
#error "SPINDARA_FUZZ_ENTRY names the harness this program runs"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return SPINDARA_FUZZ_ENTRY(data, size); }
