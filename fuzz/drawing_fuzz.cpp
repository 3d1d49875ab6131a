// Drawings: the DXF layer over dxflib and the reader of the drawing converter's JSON, each
// followed by the conversion into traces, meshes and records, which must stay paired.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/array.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "import/DrawingDxf.h"
#include "import/DwgConverter.h"
#include "import/DwgImport.h"
#include "import/ImportedAttributes.h"

namespace {

// Two readers, one for DXF files and one for JSON text, fill a Drawing, and a result of 0 sends it
// on to convert(). That function creates empty containers, lends them to DwgImportDrawing through
// DwgImportOutputs and frees them all afterwards. Attributes are kept in arrays beside the objects
// they describe, so a successful import must give one per trace and one per mesh. Any other count
// aborts the process, which the fuzzer reports as a crash.
void convert(const Drawing &drawing) {
  int units = -1;
  GeomSet *geometry = nullptr;
  CurveSet *curves = nullptr;
  PtrArray *curveAttributes = nullptr, *geometryAttributes = nullptr, *layers = nullptr;
  geomCreate(1, GEOM_KIND_DXF, &geometry);
  cvgeomCreate(1, 0, &curves);
  arrayCreatePtr(100, 100, &curveAttributes);
  arrayCreatePtr(100, 100, &geometryAttributes);
  arrayCreatePtr(10, 10, &layers);
  DwgImportOutputs out;
  out.unitSystem = &units;
  out.tolerance = 0.01;
  out.geometry = &geometry;
  out.curves = &curves;
  out.curveAttributes = curveAttributes;
  out.geometryAttributes = geometryAttributes;
  out.layers = layers;
  if (DwgImportDrawing(&drawing, &out) == 0 &&
      (cvgeomCountTraces(curves) != curveAttributes->count || geomCountMeshes(geometry) != geometryAttributes->count))
    std::abort();   // records out of step with the objects
  // The records go first, while the arrays still hold the pointers to them; the arrays themselves
  // follow.
  importedFreeAttributes(curveAttributes);
  importedFreeAttributes(geometryAttributes);
  importedFreeLayers(layers);
  arrayFree(curveAttributes);
  arrayFree(geometryAttributes);
  arrayFree(layers);
  geomFree(&geometry);
  cvgeomFree(&curves);
}

}  // namespace

int fuzzDrawingDxf(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.dxf", data, size);
  Drawing drawing;
  if (DrawingReadDxf(in.c_str(), &drawing, nullptr) == 0) convert(drawing);
  return 0;
}

int fuzzDrawingJson(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  Drawing drawing;
  // The string is built with its length, so zero bytes in the input reach the parser.
  if (DwgConverterParseJson(std::string(reinterpret_cast<const char *>(data), size), &drawing, nullptr) == 0)
    convert(drawing);
  return 0;
}
