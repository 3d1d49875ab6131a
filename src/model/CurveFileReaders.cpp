/*
 * Region files append straight to a trace list; the other three readers fill a CurveImport, which
 * then owns the result. Those three also receive surface data from their importers and free it
 * before returning, keeping the curves with their attributes and, where read, layers. Arrays
 * stored in the output early stay there on failure, and the CurveImport frees them.
 */
#include "model/CurveFileReaders.h"

#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/status.h"
#include "import/DwgImport.h"
#include "import/HWIGESInterface.h"
#include "import/ImportedAttributes.h"
#include "import/Rhino2Interface.h"
#include "trace/trace_record.h"

namespace {

// Slots of a new attribute or layer array.
constexpr int kImportArrayBlock = 16;

PtrArray *newPointerArray() {
  PtrArray *array = nullptr;
  return arrayCreatePtr(kImportArrayBlock, kImportArrayBlock, &array) == ST_OK ? array : nullptr;
}

// The records go first, because the array holds only pointers to them. Nulling the caller's
// pointer makes a second call do nothing.
void freeAttributeArray(PtrArray **array) {
  if (*array == nullptr) return;
  importedFreeAttributes(*array);
  arrayFree(*array);
  *array = nullptr;
}

} // namespace

void CurveImport::Free() {
  cvgeomFree(&curves);
  freeAttributeArray(&attributes);
  if (layers != nullptr) {
    importedFreeLayers(layers);
    arrayFree(layers);
    layers = nullptr;
  }
}

int CurveFileReaders::ReadRegionFile(const char *path, TraceList *list) {
  return traceReadRegionFile(path, list, nullptr);
}

int CurveFileReaders::Read3dm(const char *path, int documentUnits, double tolerance, CurveImport *out) {
  Rhino2Import read;
  const int status = Rhino2InterfaceOpen(path, RHINO_OPEN_MESHES, documentUnits, tolerance, &read, &out->message);
  // Only the curves are taken; the rest of the file goes at once.
  geomFree(&read.geometry);
  freeAttributeArray(&read.surfaceAttributes);
  out->curves = read.curves;
  out->attributes = read.curveAttributes;
  out->layers = read.layers;
  // These three now belong to out, so they are taken from read before Rhino2InterfaceFreeImport
  // releases what it still holds.
  read.curves = nullptr;
  read.curveAttributes = nullptr;
  read.layers = nullptr;
  Rhino2InterfaceFreeImport(&read);
  // A read that succeeds but yields no trace becomes HWIGES_ST_NOTHING_LOADED; a failing status
  // passes through unchanged.
  if (status == ST_OK && (out->curves == nullptr || cvgeomCountTraces(out->curves) == 0)) return HWIGES_ST_NOTHING_LOADED;
  return status;
}

int CurveFileReaders::ReadIges(const char *path, int metric, double tolerance, CurveImport *out) {
  out->attributes = newPointerArray();
  PtrArray *surfaceAttributes = newPointerArray();
  if (out->attributes == nullptr || surfaceAttributes == nullptr) {
    freeAttributeArray(&surfaceAttributes);
    return ST_NO_MEMORY;
  }
  IgesGlobalHeader header;
  GeomSet *geometry = nullptr;
  int unitCode = 0;
  int status = HWIGESInterfaceReadFile(path, HWIMPORT_CURVES, metric, &tolerance, &unitCode, &header, &out->curves,
                                       &geometry, out->attributes, surfaceAttributes);
  // The facet step uses the header and tolerance variables the read step was given, so it has to
  // follow a successful read.
  if (status == ST_OK) status = HWIGESInterfaceFacetGeometry(tolerance, &header, out->curves, geometry);
  geomFree(&geometry);
  freeAttributeArray(&surfaceAttributes);
  return status;
}

int CurveFileReaders::ReadDrawing(const char *path, int metric, double tolerance, CurveImport *out) {
  out->attributes = newPointerArray();
  out->layers = newPointerArray();
  PtrArray *geometryAttributes = newPointerArray();
  if (out->attributes == nullptr || out->layers == nullptr || geometryAttributes == nullptr) {
    freeAttributeArray(&geometryAttributes);
    return ST_NO_MEMORY;
  }
  // The importer fills the sets it is given.
  if (cvgeomCreate(metric, 0, &out->curves) != ST_OK) {
    freeAttributeArray(&geometryAttributes);
    return ST_NO_MEMORY;
  }
  // units starts as the caller's metric and is passed by address, so the value stored in the set
  // below is whatever the importer leaves in it.
  int units = metric;
  GeomSet *geometry = nullptr;
  CDwgImporter importer(&units, tolerance, &geometry, &out->curves, out->attributes, geometryAttributes, out->layers);
  const int status = importer.ReadFile(path);
  out->message = importer.Message();
  out->curves->units = units;
  if (cvgeomCountTraces(out->curves) == 0) cvgeomFree(&out->curves);   // the drawing gave no curve
  geomFree(&geometry);
  freeAttributeArray(&geometryAttributes);
  return status;
}
