// 3DM models: the reader of the 3DM converter's JSON, followed by the conversion of its breps,
// meshes, curves and points, whose attribute records must stay paired with what was added.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/array.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/ring.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "import/ImportedAttributes.h"
#include "import/Rhino2Interface.h"
#include "import/RhinoConverter.h"

int fuzzRhinoJson(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  RhinoFile file;
  if (RhinoConverterParseJson(std::string(reinterpret_cast<const char *>(data), size), &file, nullptr) != 0) return 0;
  PtrArray *objects = nullptr, *attributes = nullptr, *curveAttributes = nullptr, *surfaceAttributes = nullptr;
  arrayCreatePtr(100, 100, &objects);
  arrayCreatePtr(100, 100, &attributes);
  arrayCreatePtr(100, 100, &curveAttributes);
  arrayCreatePtr(100, 100, &surfaceAttributes);
  PtrArray *layers = nullptr;
  arrayCreatePtr(10, 10, &layers);
  int unitSystem = 0;
  if (Rhino2InterfaceReadModel(&file, objects, attributes, layers, &unitSystem) != 0 ||
      objects->count != attributes->count)
    std::abort();   // a parsed model always reads, its objects paired with their blocks
  GeomSet *geometry = nullptr;
  CurveSet *curves = nullptr;
  geomCreate(1, GEOM_KIND_3DM, &geometry);
  geomCreateNurbsContext(geometry);
  cvgeomCreate(1, GEOM_KIND_3DM, &curves);
  cvgeomCreateNurbsContext(curves);
  if (Rhino2InterfaceCreateSurfaces(RHINO_CONVERT_BREPS | RHINO_CONVERT_MESHES, "fuzz.3dm", objects, attributes,
                                    surfaceAttributes, geometry) == 0 &&
      surfaceAttributes->count != ringCount(geometry->surfaces) + geomCountMeshes(geometry))
    std::abort();   // records out of step with the faces and meshes
  if (Rhino2InterfaceCreateCurves(objects, attributes, curveAttributes, curves) == 0 &&
      curveAttributes->count != ringCount(curves->nurbsCurves))
    std::abort();   // records out of step with the curves
  geomFree(&geometry);
  cvgeomFree(&curves);
  Rhino2InterfaceFreeObjectList(&objects);
  Rhino2InterfaceFreeObjectList(&attributes);
  Rhino2InterfaceFreeTables();
  for (PtrArray *a : {curveAttributes, surfaceAttributes}) {
    importedFreeAttributes(a);
    arrayFree(a);
  }
  importedFreeLayers(layers);
  arrayFree(layers);
  return 0;
}
