/*
 * Reads stock geometry from model files and returns it as a new set of meshes that the caller
 * owns. The IGES, STEP and 3DM readers load the file, obtain meshes in the file's units, then copy
 * and scale them into the document's units through one shared routine. The DXF/DWG reader tries
 * the drawing importer first and a plain-text mesh reader second, and hands over the set it
 * filled. The output is cleared before reading and set only on success, and small owner structs
 * free partial results on the early returns.
 */
#include "app/DocStockImport.h"

#include <cstdio>
#include <string>

#include "app/DocStock.h"
#include "core/array.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/DXFGeom.h"
#include "import/DwgImport.h"
#include "import/HWIGESInterface.h"
#include "import/HWSTEPInterface.h"
#include "import/Rhino2Interface.h"

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr int kMetric = 1;

// Frees its set when it goes out of scope. A function that succeeds stores the pointer in its
// output and then nulls this one, otherwise the caller would receive freed memory.
struct OwnedGeom {
  GeomSet *set = nullptr;
  ~OwnedGeom() { geomFree(&set); }
};

// The sets and attribute arrays of one solid-model read.
struct OwnedImport {
  HWImport import;
  // Also covers a read that stopped halfway, for example when the second attribute array could not
  // be created.
  ~OwnedImport() { HWInterfaceFreeImport(&import); }
  int createArrays() {
    if (arrayCreatePtr(100, 100, &import.curveAttributes) != ST_OK) return STATUS_ERR(ST_NO_MEMORY);
    if (arrayCreatePtr(100, 100, &import.surfaceAttributes) != ST_OK) return STATUS_ERR(ST_NO_MEMORY);
    return ST_OK;
  }
};

// Folds every unit value into 0 or 1, which also makes the result a valid index into the two-way
// tolerance table.
int unitSystemOf(int units) { return units == kMetric ? 1 : 0; }

// The meshes of a faceted read, in the document's units; any failure is the load failure.
int finishSolidRead(const GeomSet *geometry, int fileUnits, const StockImportUnits &units, GeomSet **out) {
  // Faceting may succeed and still leave no mesh, which is useless as stock and so counts as a
  // failed load.
  if (geomCountMeshes(geometry) == 0) return STOCK_STATUS_LOAD_FAILED;
  if (DocStockMeshesInUnits(geometry, fileUnits, units.documentUnits, GEOM_KIND_OTHER, out) != ST_OK)
    return STOCK_STATUS_LOAD_FAILED;
  return ST_OK;
}

}  // namespace

int DocStockMeshesInUnits(const GeomSet *from, int fromUnits, int toUnits, int kind, GeomSet **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (geomCountMeshes(from) == 0) return STOCK_STATUS_LOAD_FAILED;
  fromUnits = unitSystemOf(fromUnits);
  toUnits = unitSystemOf(toUnits);
  // Multiplies lengths from the source into the target system: 2 in a file in inches becomes 50.8
  // in a metric document, and 127 mm becomes 5 in an inch one.
  const double factor = fromUnits == toUnits ? 1.0 : toUnits == kMetric ? kMillimetresPerInch : 1.0 / kMillimetresPerInch;
  OwnedGeom copy;
  int status = geomCreate(toUnits, kind, &copy.set);
  if (status != ST_OK) return status;
  std::snprintf(copy.set->name, sizeof copy.set->name, "%s", from->name);
  // The used nodes form a closed ring, so the walk ends on returning to the first node. The mesh
  // count tested above ensures there is a first node for the do loop to read.
  const auto *first = static_cast<const RingNode *>(from->meshes->used);
  const RingNode *node = first;
  do {
    const Mesh *mesh = *static_cast<Mesh *const *>(node->data);
    Mesh *made = nullptr;
    // The copy is scaled, not the source, which stays unchanged. On failure the owner frees the
    // set with the meshes already added.
    if ((status = meshCopy(mesh, &made)) != ST_OK) return status;
    meshScale(made, factor);
    if ((status = geomAddMesh(made, copy.set)) != ST_OK) {
      // The set did not take this mesh, so its owner cannot free it and it must be freed here.
      meshFree(&made);
      return status;
    }
    node = node->next;
  } while (node != first);
  // Must follow the loop, since the box depends on the scaled meshes.
  geomUpdateBox(copy.set);
  *out = copy.set;
  copy.set = nullptr;
  return ST_OK;
}

int DocStockReadIGES(const char *path, const char *kind, const StockImportUnits &units, GeomSet **out) {
  (void)kind;   // VDA files go through the IGES reader as they are
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  OwnedImport read;
  if (read.createArrays() != ST_OK) return STOCK_STATUS_LOAD_FAILED;
  const int metric = unitSystemOf(units.documentUnits);
  double tolerance = units.partTol[metric];
  // Stays at this value when the file names no unit, which is tested after the read.
  int unitCode = UNIT_NONE;
  IgesGlobalHeader header;
  // The reader scales the surfaces into the file's unit system.
  int status = HWIGESInterfaceReadFile(path, HWIMPORT_SURFACES, metric, &tolerance, &unitCode, &header,
                                       &read.import.curves, &read.import.geometry, read.import.curveAttributes,
                                       read.import.surfaceAttributes);
  if (status != ST_OK || !read.import.geometry) return STOCK_STATUS_LOAD_FAILED;
  // A file without a unit stands in the document's units.
  const int fileUnits = unitCode == UNIT_NONE ? metric : unitSystemOf(read.import.geometry->units);
  // Faceting happens before the conversion, so the tolerance must be the one for the file's units.
  // With a metric file and an inch document it is entry 1, and the meshes are then divided by
  // 25.4.
  status = HWIGESInterfaceFacetGeometry(units.partTol[fileUnits], &header, nullptr, read.import.geometry);
  if (status != ST_OK) return STOCK_STATUS_LOAD_FAILED;
  return finishSolidRead(read.import.geometry, fileUnits, units, out);
}

int DocStockReadSTEP(const char *path, const StockImportUnits &units, GeomSet **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  OwnedImport read;
  if (read.createArrays() != ST_OK) return STOCK_STATUS_LOAD_FAILED;
  // The translator hands STEP geometry out in millimetres.
  const double tolerance = units.partTol[kMetric];
  int status = HWSTEPInterfaceReadFile(path, HWIMPORT_SURFACES, tolerance, &read.import.curves, &read.import.geometry,
                                       read.import.curveAttributes, read.import.surfaceAttributes);
  if (status != ST_OK || !read.import.geometry) return STOCK_STATUS_LOAD_FAILED;
  status = HWSTEPInterfaceFacetGeometry(tolerance, nullptr, read.import.geometry);
  if (status != ST_OK) return STOCK_STATUS_LOAD_FAILED;
  // The source is declared metric whatever the document uses, so an edge of 25.4 becomes 1 in an
  // inch document.
  return finishSolidRead(read.import.geometry, kMetric, units, out);
}

int DocStockRead3DM(const char *path, const StockImportUnits &units, GeomSet **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  Rhino2Import read;
  std::string message;
  const int metric = unitSystemOf(units.documentUnits);
  int status = Rhino2InterfaceOpenInUnits(path, RHINO_OPEN_STOCK, metric, units.partTol, &read, &message);
  // Makes scaled copies, so the result does not depend on the import freed on the next line. That
  // free also runs after a failed open.
  if (status == ST_OK) status = finishSolidRead(read.geometry, read.units, units, out);
  Rhino2InterfaceFreeImport(&read);
  // The casts give both branches one type, as the two constants come from different enums.
  return status == ST_OK ? int(ST_OK) : int(STOCK_STATUS_LOAD_FAILED);
}

int DocStockReadDXFDWG(const char *path, const StockImportUnits &units, GeomSet **out, int *shownStatus) {
  if (!out || !path) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  // Stays OK unless the plain-text reader fails, so a caller must judge success by the return
  // value and use this only to choose the message.
  if (shownStatus) *shownStatus = ST_OK;
  OwnedGeom drawing;
  int unitSystem = kMetric;
  int status = geomCreate(kMetric, GEOM_KIND_DXF, &drawing.set);
  if (status != ST_OK) return STOCK_STATUS_LOAD_FAILED;
  {
    // The importer is given the address of the owned set, and the enclosing block ends its life
    // before that set is freed or handed on.
    CDwgImporter importer(&unitSystem, units.partTol[kMetric], &drawing.set, nullptr, nullptr, nullptr, nullptr);
    status = importer.ReadFile(path);
  }
  if (status != ST_OK || geomCountMeshes(drawing.set) == 0) {
    geomFree(&drawing.set);
    // The meshes of a plain-text drawing; the letter x in the path picks that reader.
    if (std::string(path).find_first_of("xX") == std::string::npos) return STOCK_STATUS_LOAD_FAILED;
    status = DXFGeomReadFile(path, &drawing.set);
    if (status != ST_OK) {
      if (shownStatus) *shownStatus = status;
      return STOCK_STATUS_LOAD_FAILED;
    }
  }
  // Needed for the second reader, which can report success without having found a mesh.
  if (geomCountMeshes(drawing.set) == 0) return STOCK_STATUS_LOAD_FAILED;
  *out = drawing.set;
  drawing.set = nullptr;
  return ST_OK;
}
