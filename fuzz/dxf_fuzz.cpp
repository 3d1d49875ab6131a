// The faces of plain-text DXF files.

#include <cstdint>

#include "core/geom.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "import/DXFGeom.h"
#include "import_fuzz.h"

// The input is written to a file and read as faces; fuzzImportResult gets the status and the
// address of the set.
int fuzzDxfFaces(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.dxf", data, size);
  GeomSet *set = nullptr;
  fuzzImportResult("dxf_faces", DXFGeomReadFile(in.c_str(), &set), &set, GEOM_KIND_DXF, 0);
  return 0;
}
