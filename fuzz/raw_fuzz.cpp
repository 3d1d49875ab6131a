// Raw triangle files.

#include <cstdint>

#include "core/geom.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "import/RAWInterface.h"
#include "import_fuzz.h"

int fuzzRawFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.raw", data, size);
  GeomSet *set = nullptr;
  // The check looks at the set through its address, after the reader has filled it, and also frees
  // it.
  fuzzImportResult("raw_file", RAWInterfaceReadFile(in.c_str(), &set), &set, GEOM_KIND_RAW, 0);
  return 0;
}
