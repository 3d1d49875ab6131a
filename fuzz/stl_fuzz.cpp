// STL files: the bytes go through the type test and through both readers, whatever the type.

#include <cstdint>

#include "core/geom.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "import/STLInterface.h"
#include "import_fuzz.h"

int fuzzStlFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.stl", data, size);
  int type = STL_TYPE_UNKNOWN;
  const int st = STLInterfaceGetFileType(in.c_str(), &type);
  fuzzCheck(st == ST_OK && type >= STL_TYPE_UNKNOWN && type <= STL_TYPE_BINARY, "stl_file", "type test failed", st);
  GeomSet *set = nullptr;
  fuzzImportResult("stl_file", STLInterfaceReadAscii(in.c_str(), &set), &set, GEOM_KIND_ASCII_STL, 0);
  fuzzImportResult("stl_file", STLInterfaceReadBinary(in.c_str(), &set), &set, GEOM_KIND_BINARY_STL, 0);
  return 0;
}
