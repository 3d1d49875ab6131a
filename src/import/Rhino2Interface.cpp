/*
 * Imports a 3DM file by reading its model into flat arrays and then converting these into a
 * geometry set and a curve set. The open sequence creates the arrays, has the converter's model
 * moved into them, scales the coordinates, and runs the surface and curve conversions before it
 * fills in layer names. Colour and material lookups go through two global tables that reading
 * refills and the end of an open empties, so they must run between those points. The tables and
 * the last message are shared by all callers, so imports cannot overlap.
 */
#include "import/Rhino2Interface.h"

#include <new>

#include "core/array.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/status.h"
#include "host/host.h"
#include "import/ImportedAttributes.h"
#include "import/RhinoConverter.h"

// An entry's position equals the index stored in it, which is what lets the lookups below
// subscribe these tables directly with a layer or material index.
std::vector<RhinoMaterial> g_3dmMaterials;
std::vector<RhinoLayer> g_3dmLayers;

namespace {

constexpr int kBarWidth = 100;
constexpr int kBarUpperBound = 5000;

std::string g_lastMessage;

// Ends the busy state and removes the bar on every return.
struct BusyScope {
  BusyScope(const char *text, int upper) {
    BeginBusy();
    ProgressBarCreate(nullptr, kBarWidth, kBarUpperBound, 0, 0);
    ProgressBarSetRange(0, upper, 1);
    ProgressBarSetPos(0);
    ProgressBarSetText(text);
  }
  ~BusyScope() {
    EndBusy();
    ProgressBarDestroy();
  }
  // A copy would end the busy state and destroy the bar a second time.
  BusyScope(const BusyScope &) = delete;
  BusyScope &operator=(const BusyScope &) = delete;
};

// A layer name as the document keeps it: each character of the name stored as its low 8 bits.
std::string lowBytes(const std::string &utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    unsigned int code = c;
    size_t length = 1;
    if (c >= 0xF0 && c < 0xF8) {
      code = c & 0x07u;
      length = 4;
    } else if (c >= 0xE0) {
      code = c & 0x0Fu;
      length = 3;
    } else if (c >= 0xC0) {
      code = c & 0x1Fu;
      length = 2;
    }
    // The length test keeps the inner loop from reading past the string when its last sequence is
    // cut off; such a lead byte advances by one instead.
    if (length > 1 && i + length <= utf8.size()) {
      for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    } else {
      length = 1;
    }
    const char low = static_cast<char>(code & 0xFFu);
    if (low == 0) break;   // the name ends at a character whose low byte is NUL
    out.push_back(low);
    i += length;
  }
  return out;
}

// The arrays store untyped pointers that were converted to RhinoItem first, so they must be cast
// back to exactly that type before the dynamic cast. The result is null for an item that is not a
// RhinoObject. The caller keeps i within the count.
const RhinoObject *objectAt(const PtrArray *objects, int i) {
  return dynamic_cast<const RhinoObject *>(static_cast<const RhinoItem *>(objects->data[i]));
}

void scaleCurve(RhinoCurve *curve, double s) {
  if (curve == nullptr) return;
  for (RhinoPoint4 &p : curve->nurbs.points) {
    p.x *= s;
    p.y *= s;
    p.z *= s;
  }
  // A polycurve keeps its geometry in its segments, which may be polycurves themselves.
  for (auto &segment : curve->segments) scaleCurve(segment.get(), s);
}

// Scales the model-space geometry of the objects (never the parameter-space curves of breps).
void scaleObjects(PtrArray *objects, double s) {
  // Scaling happens in place, so a second call would multiply the factor in again. An exact 1.0,
  // as for an unknown unit, needs no work.
  if (objects == nullptr || s == 1.0) return;
  for (int i = 0; i < objects->count; ++i) {
    auto *o = const_cast<RhinoObject *>(objectAt(objects, i));
    if (o == nullptr) continue;
    o->point = {o->point.x * s, o->point.y * s, o->point.z * s};
    scaleCurve(o->curve.get(), s);
    if (o->mesh != nullptr)
      for (auto &v : o->mesh->vertices)
        for (float &c : v) c = static_cast<float>(c * s);
    if (o->brep != nullptr) {
      for (auto &surface : o->brep->surfaces)
        if (surface != nullptr)
          for (RhinoPoint4 &p : surface->points) {
            p.x *= s;
            p.y *= s;
            p.z *= s;
          }
      for (Point3 &v : o->brep->vertices) v = {v.x * s, v.y * s, v.z * s};
      for (auto &c : o->brep->curves3d) scaleCurve(c.get(), s);
    }
  }
}

}  // namespace

const std::string &Rhino2InterfaceLastMessage() { return g_lastMessage; }

// The message is cleared first, so a text left by an earlier read cannot be taken for this one's.
// Bad arguments return a status without a message.
int Rhino2InterfaceReadFile(int /*version*/, const char *path, PtrArray *objects, PtrArray *attributes,
                            PtrArray *layers, int *unitSystem) {
  g_lastMessage.clear();
  if (path == nullptr || objects == nullptr || attributes == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  {
    // Opening the file once up front lets a missing file be told apart from one the converter
    // rejects, before the busy state and the bar appear.
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr) {
      g_lastMessage = "File of specified filename not found!";
      return STATUS_ERR(ST_FILE_NOT_FOUND);
    }
    std::fclose(f);
  }
  BusyScope busy("Loading File", 100);
  RhinoFile file;
  const int status = RhinoConverterRead(path, &file, &g_lastMessage);
  if (status != ST_OK) return status;
  return Rhino2InterfaceReadModel(&file, objects, attributes, layers, unitSystem);
}

// Fills the tables before any object is moved, and polls for a user abort at the start and before
// each object. An early return leaves the arrays partly filled, and their owner frees them.
int Rhino2InterfaceReadModel(RhinoFile *file, PtrArray *objects, PtrArray *attributes, PtrArray *layers,
                             int *unitSystem) {
  if (file == nullptr || objects == nullptr || attributes == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  ProgressBarStepIt();
  if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
  if (unitSystem != nullptr) *unitSystem = file->unitSystem;
  int status = ST_OK;
  try {
    g_3dmMaterials.clear();
    for (size_t i = 0; i < file->materials.size(); ++i) {
      RhinoMaterial m;   // an unreadable entry: the default material with its position
      if (file->materials[i] != nullptr) m = *file->materials[i];
      // The position replaces whatever index the file gave, so that table subscripts and stored
      // indexes agree.
      m.index = static_cast<int32_t>(i);
      g_3dmMaterials.push_back(m);
    }
    g_3dmLayers.clear();
    for (size_t i = 0; i < file->layers.size(); ++i) {
      RhinoLayer l;   // likewise the default layer
      if (file->layers[i] != nullptr) l = *file->layers[i];
      l.index = static_cast<int32_t>(i);
      g_3dmLayers.push_back(l);
      if (layers == nullptr) continue;
      auto *record = new ImportedLayer;
      importedCopyName(record->name, lowBytes(l.name).c_str());
      // Only the record handed to the document turns black into light grey, 192 in each channel.
      // The global table was filled just above and keeps black, so a colour lookup through the
      // layer still returns it.
      const bool black = l.color.r == 0 && l.color.g == 0 && l.color.b == 0;
      record->red = black ? 192 : l.color.r;
      record->green = black ? 192 : l.color.g;
      record->blue = black ? 192 : l.color.b;
      record->visible = l.visible != 0 ? 1 : 0;
      record->index = l.index;
      // From a successful append on, the array holds the record; after a failed one nothing else
      // points to it.
      status = arrayAppendPtr(record, layers);
      if (status != ST_OK) {
        delete record;
        return status;
      }
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }

  for (RhinoFileObject &entry : file->objects) {
    ProgressBarStepIt();
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    // An object passes when its type has at least one bit of the filter and none outside it.
    // Skipping the object and its attributes together keeps both arrays in step.
    if (entry.object == nullptr || entry.attributes == nullptr ||
        (entry.object->type & RHINO_OBJECT_FILTER) == 0 || (entry.object->type & ~RHINO_OBJECT_FILTER) != 0)
      continue;
    // The cast to RhinoItem fixes the pointer type that objectAt and Rhino2InterfaceFreeObjectList
    // cast back to. Ownership is released only after the append succeeds, so on failure the model
    // still deletes the object.
    status = arrayAppendPtr(static_cast<RhinoItem *>(entry.object.get()), objects);
    if (status != ST_OK) return status;
    entry.object.release();
    status = arrayAppendPtr(static_cast<RhinoItem *>(entry.attributes.get()), attributes);
    // At this point the object is already in its array, which is then one longer than the
    // attributes; the caller frees both lists item by item, so the difference does no harm.
    if (status != ST_OK) return status;
    entry.attributes.release();
  }
  return ST_OK;
}

// Looks the file's unit code up in a table of target unit and factor. Code 9 gives units 0 and
// factor 12, so a coordinate of 2.5 becomes 30 inches. A code without a row keeps -1 and 1.0, and
// the caller chooses the unit.
void Rhino2InterfaceGetUnitScale(int unitSystem, int *units, double *scale) {
  static const struct {
    int system, units;
    double scale;
  } table[] = {{1, 1, 0.001}, {2, 1, 1.0},      {3, 1, 10.0},  {4, 1, 1000.0}, {5, 1, 1000000.0},
               {6, 0, 1e-6},  {7, 0, 0.001},    {8, 0, 1.0},   {9, 0, 12.0},   {10, 0, 63360.0}};
  int u = -1;
  double s = 1.0;
  for (const auto &row : table)
    if (row.system == unitSystem) {
      u = row.units;
      s = row.scale;
    }
  if (units != nullptr) *units = u;
  if (scale != nullptr) *scale = s;
}

int Rhino2InterfaceCountSurfaces(const PtrArray *objects) {
  int n = 0;
  for (int i = 0; objects != nullptr && i < objects->count; ++i) {
    const RhinoObject *o = objectAt(objects, i);
    if (o != nullptr && (o->type == RHINO_OBJECT_BREP || o->type == RHINO_OBJECT_SURFACE)) ++n;
  }
  return n;
}

int Rhino2InterfaceCountMeshes(const PtrArray *objects) {
  int n = 0;
  for (int i = 0; objects != nullptr && i < objects->count; ++i) {
    const RhinoObject *o = objectAt(objects, i);
    if (o != nullptr && o->type == RHINO_OBJECT_MESH) ++n;
  }
  return n;
}

// Deletes elements as RhinoItem, so it fits the object and attribute-block arrays of a read, not
// arrays of ImportedLayer or ImportedObjectAttributes records.
int Rhino2InterfaceFreeObjectList(PtrArray **list) {
  if (list == nullptr || *list == nullptr) return ST_OK;
  for (int i = 0; i < (*list)->count; ++i) delete static_cast<RhinoItem *>((*list)->data[i]);
  arrayFree(*list);
  *list = nullptr;
  return ST_OK;
}

void Rhino2InterfaceFreeTables() {
  g_3dmLayers.clear();
  g_3dmMaterials.clear();
}

int Rhino2InterfaceAddAttributes(const RhinoAttributes *block, PtrArray *array) {
  if (block == nullptr || array == nullptr) return STATUS_ERR(ST_NULL_REF);
  auto *record = new (std::nothrow) ImportedObjectAttributes;
  if (record == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  record->red = block->color.r;
  record->green = block->color.g;
  record->blue = block->color.b;
  record->layerIndex = block->layerIndex;
  importedCopyName(record->name, block->name.c_str());
  // Stays empty until Rhino2InterfaceCopyNames resolves the layer index against the layer records.
  record->layerName[0] = 0;
  record->colorByLayer = block->colorSource == RHINO_COLOR_FROM_LAYER ? 1 : 0;
  const int status = arrayAppendPtr(record, array);
  if (status != ST_OK) delete record;
  return status;
}

// A layer source takes two steps: layerIndex 2 selects g_3dmLayers[2], and if its
// renderMaterialIndex is 5 the result is g_3dmMaterials[5]. Any other source than layer or object
// leaves the index at -1. The result is a copy, so it outlives the tables.
RhinoMaterial Rhino2InterfaceGetRenderMaterial(const RhinoAttributes *block) {
  RhinoMaterial none;   // the default material, index -1
  if (block == nullptr) return none;
  int index = -1;
  if (block->materialSource == RHINO_MATERIAL_FROM_LAYER) {
    if (block->layerIndex < 0 || static_cast<size_t>(block->layerIndex) >= g_3dmLayers.size()) return none;
    index = g_3dmLayers[static_cast<size_t>(block->layerIndex)].renderMaterialIndex;
  } else if (block->materialSource == RHINO_MATERIAL_FROM_OBJECT) {
    index = block->materialIndex;
  }
  if (index < 0 || static_cast<size_t>(index) >= g_3dmMaterials.size()) return none;
  return g_3dmMaterials[static_cast<size_t>(index)];
}

ColorRGB Rhino2InterfaceGetObjectColour(const RhinoAttributes *block) {
  const ColorRGB grey{128, 128, 128};
  if (block == nullptr) return grey;
  RhinoColour c;
  bool have = false;
  if (block->colorSource == RHINO_COLOR_FROM_LAYER) {
    if (block->layerIndex >= 0 && static_cast<size_t>(block->layerIndex) < g_3dmLayers.size()) {
      c = g_3dmLayers[static_cast<size_t>(block->layerIndex)].color;
      have = true;
    }
  } else if (block->colorSource == RHINO_COLOR_FROM_OBJECT) {
    c = block->color;
    have = true;
  } else if (block->colorSource == RHINO_COLOR_FROM_MATERIAL) {
    // Without an applicable material this is the default material's diffuse colour, not directly
    // the grey.
    c = Rhino2InterfaceGetRenderMaterial(block).diffuse;
    have = true;
  }
  // The library's unset colour is all bits set.
  if (!have || (c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255)) return grey;
  return {c.r, c.g, c.b};
}

void Rhino2InterfaceCopyNames(PtrArray *attributes, const PtrArray *layers) {
  if (attributes == nullptr) return;
  for (int i = 0; i < attributes->count; ++i) {
    auto *record = static_cast<ImportedObjectAttributes *>(attributes->data[i]);
    if (record == nullptr) continue;
    const int k = record->layerIndex;
    // The layer index works as an array position because reading appends one record per table
    // entry, in table order, to a list that starts empty.
    const bool inside = layers != nullptr && k >= 0 && k < layers->count && layers->data[k] != nullptr;
    importedCopyName(record->layerName, inside ? static_cast<const ImportedLayer *>(layers->data[k])->name : "");
  }
}

void Rhino2InterfaceFreeImport(Rhino2Import *import) {
  if (import == nullptr) return;
  geomFree(&import->geometry);
  cvgeomFree(&import->curves);
  for (PtrArray **a : {&import->curveAttributes, &import->surfaceAttributes}) {
    // The records go before their array, which holds the pointers to them.
    importedFreeAttributes(*a);
    arrayFree(*a);
    *a = nullptr;
  }
  importedFreeLayers(import->layers);
  arrayFree(import->layers);
  import->layers = nullptr;
}

// One tolerance for both unit systems, so the choice made by units has no effect here.
int Rhino2InterfaceOpen(const char *path, Rhino2OpenMode mode, int documentUnits, double tolerance, Rhino2Import *out,
                        std::string *message) {
  const double byUnits[2] = {tolerance, tolerance};
  return Rhino2InterfaceOpenInUnits(path, mode, documentUnits, byUnits, out, message);
}

int Rhino2InterfaceOpenInUnits(const char *path, Rhino2OpenMode mode, int documentUnits, const double tolerance[2],
                               Rhino2Import *out, std::string *message) {
  if (out == nullptr || tolerance == nullptr || path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = Rhino2Import{};
  // Results collect here and reach the caller only on full success, so a failure at any step
  // leaves the caller with an empty record.
  Rhino2Import got;
  PtrArray *objects = nullptr, *attributes = nullptr;
  // Once the arrays are being created, every return goes through here. The source objects and
  // global tables are released on success as well, since only the converted sets and records leave
  // this function. The text in why may belong to the last-message string, which none of these
  // calls to free the lists and tables clears.
  auto finish = [&](int status, const char *why) -> int {
    Rhino2InterfaceFreeObjectList(&objects);
    Rhino2InterfaceFreeObjectList(&attributes);
    Rhino2InterfaceFreeTables();
    if (message != nullptr) *message = why != nullptr ? why : "";
    if (status != ST_OK) {
      Rhino2InterfaceFreeImport(&got);
      return status;
    }
    *out = got;
    return ST_OK;
  };
  if (arrayCreatePtr(100, 100, &objects) != ST_OK || arrayCreatePtr(100, 100, &attributes) != ST_OK ||
      arrayCreatePtr(10, 10, &got.layers) != ST_OK || arrayCreatePtr(100, 100, &got.curveAttributes) != ST_OK ||
      arrayCreatePtr(100, 100, &got.surfaceAttributes) != ST_OK)
    return finish(STATUS_ERR(ST_NO_MEMORY), "Out of dynamic memory - cannot proceed further!");

  int unitSystem = 0;
  int status = Rhino2InterfaceReadFile(6, path, objects, attributes, got.layers, &unitSystem);
  if (status != ST_OK) return finish(status, Rhino2InterfaceLastMessage().c_str());
  int units = -1;
  double scale = 1.0;
  Rhino2InterfaceGetUnitScale(unitSystem, &units, &scale);
  // An unknown unit keeps the factor 1.0, so the coordinates are taken as already being in the
  // document's units.
  if (units < 0) units = documentUnits;
  got.units = units;
  const double unitTolerance = tolerance[units == 1 ? 1 : 0];
  // Scaling must come before the conversions: the sets are labelled with the target units, and the
  // tolerance chosen above is measured in them.
  scaleObjects(objects, scale);

  const bool meshes = mode == RHINO_OPEN_MESHES;
  const int wanted = meshes ? Rhino2InterfaceCountMeshes(objects) : Rhino2InterfaceCountSurfaces(objects);
  // Without matching objects no geometry set is made, and an import of curves alone goes on.
  if (wanted != 0) {
    status = geomCreate(units, GEOM_KIND_3DM, &got.geometry);
    if (status == ST_OK) status = geomCreateNurbsContext(got.geometry);
    if (status == ST_OK)
      status = Rhino2InterfaceCreateSurfaces(meshes ? RHINO_CONVERT_MESHES : RHINO_CONVERT_BREPS, path, objects,
                                             attributes, got.surfaceAttributes, got.geometry);
    // Faceting needs the surfaces the conversion has just put into the set.
    if (status == ST_OK) status = geomFacetSurfaces(unitTolerance, got.geometry);
    if (status != ST_OK) return finish(status, "Error creating the surfaces of the 3DM file.");
  }
  status = cvgeomCreate(units, GEOM_KIND_3DM, &got.curves);
  if (status == ST_OK) status = cvgeomCreateNurbsContext(got.curves);
  if (status == ST_OK) status = Rhino2InterfaceCreateCurves(objects, attributes, got.curveAttributes, got.curves);
  if (status == ST_OK) status = cvgeomStrokeNurbsCurves(unitTolerance, got.curves);
  if (status != ST_OK) return finish(status, "Nothing to read or file reading error!");

  // The attribute records exist only after both conversions, and the layer records are still held
  // here.
  Rhino2InterfaceCopyNames(got.curveAttributes, got.layers);
  Rhino2InterfaceCopyNames(got.surfaceAttributes, got.layers);
  // Objects may have been counted yet left nothing in the set; dropping it lets a null pointer
  // stand for an empty result. The curve set, which is created in every case, gets the same
  // treatment next.
  if (geomCountMeshes(got.geometry) == 0 && ringCount(got.geometry != nullptr ? got.geometry->surfaces : nullptr) == 0)
    geomFree(&got.geometry);
  if (cvgeomCountTraces(got.curves) == 0) cvgeomFree(&got.curves);
  // Layers alone do not make a successful import; finish then frees them with the rest.
  if (got.geometry == nullptr && got.curves == nullptr)
    return finish(STATUS_ERR(RHINO_ST_NOTHING_LOADED), "Failed to load file!");
  return finish(ST_OK, nullptr);
}
