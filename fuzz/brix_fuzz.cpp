// VexorQ FF and FX files: the bytes are read as both.

#include <cstdint>

#include "core/geom.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "import/BrixInterface.h"
#include "import_fuzz.h"

int fuzzBrixFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.bin", data, size);
  GeomSet *set = nullptr;
  fuzzImportResult("brix_file", BrixInterfaceReadFile(in.c_str(), "ff", &set), &set, GEOM_KIND_VEXOR, 1);
  fuzzImportResult("brix_file", BrixInterfaceReadFile(in.c_str(), "FX", &set), &set, GEOM_KIND_VEXOR_ALT, 1);
  return 0;
}
