// VRML files.

#include <cstdint>

#include "core/geom.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "import/VRMLInterface.h"
#include "import_fuzz.h"

int fuzzVrmlFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.wrl", data, size);
  GeomSet *set = nullptr;
  // The set goes in by address, so the check sees what the read stored, whichever argument is
  // evaluated first.
  fuzzImportResult("vrml_file", VRMLInterfaceReadFile(in.c_str(), &set), &set, GEOM_KIND_VRML, 0);
  return 0;
}
