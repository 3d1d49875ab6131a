// Reading IGES and STEP files through the translator, and the document's open sequences.

#include <cmath>
#include <new>
#include <vector>

#include "core/array.h"
#include "core/bslist.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "host/host.h"
#include "import/HWIGESInterface.h"
#include "import/HWInterface.h"
#include "import/HWSTEPInterface.h"
#include "import/ImportedAttributes.h"
#include "import/NlibInterface.h"
#include "import/import_busy.h"
#include "import/nlib_kernel.h"

namespace {

// Unit systems of the sets.
constexpr int kInch = 0;
constexpr int kMetric = 1;

bool emptyPath(const char *path) { return path == nullptr || path[0] == '\0'; }

// The sets' unit system of a length-unit code.
int unitSystemOf(int code) {
  // Only UNIT_MILLIMETRE makes a metric set; every other result of the lookup falls to inch.
  int system = 0;
  unitsSystemOf(code, &system);
  return system == UNIT_MILLIMETRE ? kMetric : kInch;
}

// Creates a geometry set with its kernel context in *out.
int newGeometry(int units, GeomSet **out) {
  // If the context cannot be made, *out may already hold the set. It is left there for the caller
  // to free, which finishOpen does through HWInterfaceFreeImport.
  int status = geomCreate(units, GEOM_KIND_OTHER, out);
  if (status == ST_OK) status = geomCreateNurbsContext(*out);
  return status;
}

int newCurves(int units, CurveSet **out) {
  // The same order and ownership as in newGeometry: the context is made on a set that must exist
  // first, and a half-made set stays in *out.
  int status = cvgeomCreate(units, 0, out);
  if (status == ST_OK) status = cvgeomCreateNurbsContext(*out);
  return status;
}

// The kernel surfaces of the set's surfaces, in order.
std::vector<const NkSurface *> kernelsOf(const GeomSet *set) {
  // Entry i stands for surface i of the ring. A surface without a kernel surface gives a null
  // entry rather than none, so that the count still matches the attribute records.
  std::vector<const NkSurface *> out;
  if (set->surfaces == nullptr || set->surfaces->used == nullptr) return out;
  const auto *first = static_cast<const RingNode *>(set->surfaces->used);
  const RingNode *n = first;
  // The ring is circular: the walk ends on meeting its first node again, and the test for an empty
  // ring above makes the first step valid.
  do {
    const auto *s = *static_cast<NurbsSurface *const *>(n->data);
    out.push_back(s != nullptr && s->surface != nullptr ? s->surface->surface : nullptr);
    n = n->next;
  } while (n != first);
  return out;
}

// A rebuild replaces a trimmed surface by its pieces in place, the first on the surface's own
// kernel surface and the others on copies: each piece gets its surface's record, so that records
// and surfaces stay paired. The records of the set are the last ones of the array.
int pairRecordsWithPieces(const std::vector<const NkSurface *> &before, const GeomSet *set, PtrArray *attributes) {
  if (attributes == nullptr) return ST_OK;
  // The array may hold records from before this set, so the set's own start at `base`: with 5
  // records and 3 surfaces, base is 2 and only records 2 to 4 are replaced.
  const int base = attributes->count - static_cast<int>(before.size());
  if (base < 0) return ST_OK;   // records were not made for every surface
  const std::vector<const NkSurface *> after = kernelsOf(set);
  // Equal lists mean that no surface was split, so the records pair up already.
  if (after == before) return ST_OK;
  std::vector<ImportedObjectAttributes *> records;
  int group = -1;
  for (const NkSurface *kernel : after) {
    // A new group starts where the next old kernel surface turns up; a kernel that is not the next
    // old one is a copy and stays in the current group. With before {A, B, C} and after {A, A', B,
    // C} the groups run 0, 0, 1, 2, so the record of A is used twice. This needs the rebuild to
    // keep the order of the surfaces.
    if (group + 1 < static_cast<int>(before.size()) && kernel == before[static_cast<size_t>(group) + 1]) ++group;
    if (group < 0) group = 0;
    // Copies are made before any removal: the old records are their source, and a failed
    // allocation then leaves the array as it was.
    auto *copy = new (std::nothrow) ImportedObjectAttributes(
        *static_cast<const ImportedObjectAttributes *>(attributes->data[base + group]));
    if (copy == nullptr) {
      for (ImportedObjectAttributes *r : records) delete r;
      return STATUS_ERR(ST_NO_MEMORY);
    }
    records.push_back(copy);
  }
  // Old records go from the end backwards, so the indices of those still to be removed, and
  // everything below `base`, stay put.
  while (attributes->count > base) {
    delete static_cast<ImportedObjectAttributes *>(attributes->data[attributes->count - 1]);
    arrayRemovePtr(attributes, attributes->count - 1);
  }
  for (size_t i = 0; i < records.size(); ++i) {
    const int status = arrayAppendPtr(records[i], attributes);
    if (status != ST_OK) {
      // Records before i belong to the array by now; those from i on are still owned here and must
      // be deleted.
      for (size_t k = i; k < records.size(); ++k) delete records[k];
      return status;
    }
  }
  return ST_OK;
}

// Surfaces of the contents into a geometry set: plain ones, then trimmed ones with their loops
// repaired; `scale` applied to the whole set before the trims are rebuilt at `tolerance`.
int convertSurfaces(HwNlibContents &contents, int units, double scale, double tolerance, GeomSet **geometry,
                    PtrArray *attributes) {
  // The set stays in *geometry on any later failure, so the caller frees it. Plain surfaces go in
  // before trimmed ones, and attribute records are appended in that same order, which
  // pairRecordsWithPieces relies on.
  int status = newGeometry(units, geometry);
  if (status != ST_OK) return status;
  GeomSet *set = *geometry;
  status = HWInterfaceConvertSurfaces(contents.fileTolerance, contents.surfaces, set, attributes);
  if (status != ST_OK) return status;
  const bool trimmed = !contents.trimmedSurfaces.empty();
  if (trimmed) {
    // The repair works in the set's kernel context, so the set must exist by now, and it must
    // precede the conversion, which reads the loops it changes.
    HWInterfaceRepairTrimLoops(set->kernelContext, contents.fileTolerance, &contents.trimmedSurfaces);
    status = HWInterfaceConvertTrimmedSurfaces(tolerance, contents.fileTolerance, contents.trimmedSurfaces, set,
                                               attributes);
    if (status != ST_OK) return status;
  }
  // `tolerance` is already in the scaled unit, so the surfaces must reach that unit before they
  // are rebuilt at it.
  if (scale != 1.0) {
    status = HWIGESInterfaceScaleGeometry(scale, set);
    if (status != ST_OK) return status;
  }
  if (!trimmed) return ST_OK;
  // The kernel surfaces are noted right before the rebuild, because afterwards only their
  // addresses tell which piece came from which surface.
  const std::vector<const NkSurface *> kernels = kernelsOf(set);
  status = HWInterfaceRebuildTrimmedSurfaces(tolerance, contents.fileTolerance, set);
  if (status == ST_OK) status = pairRecordsWithPieces(kernels, set, attributes);
  return status;
}

// Scales the traces and kernel curves of a curve set about the origin.
int scaleCurves(double scale, CurveSet *set) {
  if (set == nullptr) return STATUS_ERR(ST_NULL_REF);
  for (TraceListNode *node : bslistRecords<TraceListNode>(set->traces)) {
    Ring *trace = node->trace;
    // An empty trace has no first node to start the circular walk from.
    if (trace == nullptr || trace->used == nullptr) continue;
    const auto *first = static_cast<RingNode *>(trace->used);
    RingNode *n = trace->used == nullptr ? nullptr : static_cast<RingNode *>(trace->used);
    do {
      auto *p = static_cast<TracePoint *>(n->data);
      p->x *= scale;
      p->y *= scale;
      p->z *= scale;
      n = n->next;
    } while (n != first);
  }
  std::vector<NkCurve *> curves;
  // Curve nodes form a tree. An explicit stack replaces recursion, and the order of visits does
  // not matter because each curve is scaled independently.
  std::vector<NurbsCurveNode *> stack;
  auto push = [&](const Ring *ring) {
    if (ring == nullptr || ring->used == nullptr) return;
    const auto *first = static_cast<const RingNode *>(ring->used);
    const RingNode *n = first;
    do {
      stack.push_back(*static_cast<NurbsCurveNode *const *>(n->data));
      n = n->next;
    } while (n != first);
  };
  push(set->nurbsCurves);
  while (!stack.empty()) {
    NurbsCurveNode *node = stack.back();
    stack.pop_back();
    if (node == nullptr) continue;
    // A failure here returns at once, leaving traces and some curves scaled and others not, so the
    // set is fit only to be freed.
    if (node->curve != nullptr && kernelFailed(N_cursca(node->curve, scale, scale, scale)))
      return STATUS_ERR(ST_KERNEL_FAILURE);
    // Children are visited even when the node has a curve of its own, so that both stay in the
    // same unit.
    push(node->children);
  }
  // The box was computed from the unscaled coordinates and must follow them.
  cvgeomUpdateBox(set);
  return ST_OK;
}

// The set must not be null. Surfaces count as well as meshes, so a set whose surfaces gave no mesh
// is still kept.
bool geometryEmpty(const GeomSet *set) { return geomCountMeshes(set) == 0 && ringCount(set->surfaces) == 0; }
bool curvesEmpty(const CurveSet *set) { return cvgeomCountTraces(set) == 0 && ringCount(set->nurbsCurves) == 0; }

// If the second array fails, the first stays in *out, and finishOpen frees it.
int createArrays(HWImport *out) {
  int status = arrayCreatePtr(100, 100, &out->curveAttributes);
  if (status == ST_OK) status = arrayCreatePtr(100, 100, &out->surfaceAttributes);
  return status;
}

// The end of an open: empty sets freed, the records' layers named after their levels; -56 when
// nothing remains or `status` is a failure (everything freed).
int finishOpen(int status, HWImport *out, int *statusOut) {
  // The caller gets the detailed status here, while the return value folds every failure into the
  // one code. If both sets turn out empty, this value is overwritten below.
  if (statusOut != nullptr) *statusOut = status;
  if (status == ST_OK) {
    if (out->geometry != nullptr && geometryEmpty(out->geometry)) geomFree(&out->geometry);
    if (out->curves != nullptr && curvesEmpty(out->curves)) cvgeomFree(&out->curves);
    // This test covers sets that were never made as well as those just freed, and it relies on the
    // two free calls nulling the pointers they are given.
    if (out->geometry == nullptr && out->curves == nullptr) {
      if (statusOut != nullptr) *statusOut = HWIGES_ST_NOTHING_LOADED;
      status = HWIGES_ST_NOTHING_LOADED;
    }
  }
  if (status != ST_OK) {
    HWInterfaceFreeImport(out);
    return HWIGES_ST_NOTHING_LOADED;
  }
  // Layers are named only once the import is known to survive, since a failure frees the records.
  importedNameLevelLayers(out->curveAttributes);
  importedNameLevelLayers(out->surfaceAttributes);
  return ST_OK;
}

}  // namespace

// The translator's own item count becomes the bar's range, so that each Tick is one item.
int CImportProgressTracker::StartCountdown(int count) {
  ProgressBarSetRange(0, count, 1);
  ProgressBarSetPos(0);
  return HW_OK;
}

int CImportProgressTracker::Tick() {
  ProgressBarStepIt();
  return HW_OK;
}

// Heartbeats move the bar just as ticks do, so its position is not an exact count of finished
// items.
int CImportProgressTracker::Heartbeat() {
  ProgressBarStepIt();
  return HW_OK;
}

// The bar is left where it stands; HWIGESInterfaceReadFile gives it a new range for the
// conversion.
int CImportProgressTracker::EndCountdown() { return HW_OK; }

// *tolerance is both input and output: it comes back in the unit of the scaled surfaces. Curves
// and points are not scaled here, which is left to HWIGESInterfaceOpen. A set is made only when
// its flag is on and the file has objects of that kind; otherwise its pointer is not touched.
// After a failure a partly filled set may remain in *geometry or *curves for the caller to free.
int HWIGESInterfaceReadFile(const char *path, int flags, int metric, double *tolerance, int *unitCode,
                            IgesGlobalHeader *header, CurveSet **curves, GeomSet **geometry,
                            PtrArray *curveAttributes, PtrArray *surfaceAttributes) {
  if (emptyPath(path)) return HW_FAILURE;
  // An output pointer is required only for the kind of object that the flags ask for.
  if (tolerance == nullptr || unitCode == nullptr || header == nullptr ||
      ((flags & HWIMPORT_SURFACES) != 0 && geometry == nullptr) || ((flags & HWIMPORT_CURVES) != 0 && curves == nullptr))
    return STATUS_ERR(ST_BAD_ARGS);
  try {
    ImportBusyBar busy(0, "");
    HwIgesGlobal global;
    // When the global section cannot be read, *header keeps the caller's values, and the unit flag
    // used below is then the caller's too.
    if (HwIgesReadGlobal(path, &global) == HW_OK) {
      *header = IgesGlobalHeader{global.senderId,     global.fileName,   global.systemId,  global.preprocessorVersion,
                                 global.modelScale,   global.unitFlag,   global.date,      global.resolution,
                                 global.maxCoordinate, global.author,    global.organisation, global.igesVersion,
                                 global.unitName};
    }
    ProgressBarSetText("Reading File");
    CImportProgressTracker tracker;
    HwNlibContents contents;
    const int code = HwNlibIgesRead(path, &contents, &tracker);
    // Translator codes are passed on unchanged, so the result may be a kit code as well as a
    // status.
    if (code != HW_OK) return code;

    double converted = 0, scale = 1;
    int system = 0;
    // The unit flag gives both the unit code and the scale. The converted tolerance takes the same
    // factor as the surfaces: converted 0.01 with scale 25.4 gives 0.254.
    HWInterfaceGetUnitCode(*tolerance, metric, header->unitFlag, unitCode, &converted);
    HWIGESInterfaceGetUnitScale(header->unitFlag, &system, &scale);
    *tolerance = converted * scale;

    const size_t n = contents.points.size() + contents.curves.size() + contents.surfaces.size() +
                     contents.trimmedSurfaces.size();
    if (n == 0) return HWIGES_ST_NO_ENTITIES;
    // The bar takes an int, so a larger count is capped instead of wrapping to a negative range.
    ProgressBarSetRange(0, static_cast<int>(std::min<size_t>(n, INT32_MAX)), 1);
    ProgressBarSetPos(0);
    ProgressBarSetText("Creating Objects");
    const int units = unitSystemOf(*unitCode);

    if ((flags & HWIMPORT_SURFACES) != 0 && !(contents.surfaces.empty() && contents.trimmedSurfaces.empty())) {
      ProgressBarStepIt();
      // The user's abort is polled once, before the surface conversion starts.
      if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
      const int status = convertSurfaces(contents, units, scale, *tolerance, geometry, surfaceAttributes);
      if (status != ST_OK) return status;
    }
    if ((flags & HWIMPORT_CURVES) != 0 && !(contents.points.empty() && contents.curves.empty())) {
      ProgressBarStepIt();
      int status = newCurves(units, curves);
      if (status == ST_OK)
        status = HWInterfaceConvertPointsAndCurves(contents.fileTolerance, contents.points, contents.curves, *curves,
                                                   curveAttributes);
      if (status != ST_OK) return status;
    }
    return ST_OK;
  } catch (const std::bad_alloc &) {
    // The contents are held in vectors, which report exhausted memory by throwing; here that
    // becomes a status like the others.
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

// IGES needs no faceting of its own once the units are settled; the header is not used.
int HWIGESInterfaceFacetGeometry(double tolerance, const IgesGlobalHeader *, CurveSet *curves, GeomSet *geometry) {
  return HWSTEPInterfaceFacetGeometry(tolerance, curves, geometry);
}

// `tolerance` must be in millimetres, because the sets are always metric and no scale is applied.
// No progress tracker is handed to the translator.
int HWSTEPInterfaceReadFile(const char *path, int flags, double tolerance, CurveSet **curves, GeomSet **geometry,
                            PtrArray *curveAttributes, PtrArray *surfaceAttributes) {
  if (emptyPath(path)) return HW_FAILURE;
  if (((flags & HWIMPORT_SURFACES) != 0 && geometry == nullptr) || ((flags & HWIMPORT_CURVES) != 0 && curves == nullptr))
    return STATUS_ERR(ST_BAD_ARGS);
  try {
    HwNlibContents contents;
    const int code = HwNlibStepRead(path, &contents, nullptr);
    if (code != HW_OK) return code;
    // The translator hands STEP geometry out in millimetres.
    if ((flags & HWIMPORT_SURFACES) != 0 && !(contents.surfaces.empty() && contents.trimmedSurfaces.empty())) {
      // Scale 1.0 makes convertSurfaces skip its scaling step.
      const int status = convertSurfaces(contents, kMetric, 1.0, tolerance, geometry, surfaceAttributes);
      if (status != ST_OK) return status;
    }
    if ((flags & HWIMPORT_CURVES) != 0 && !contents.curves.empty()) {
      int status = newCurves(kMetric, curves);
      if (status == ST_OK)
        status = HWInterfaceConvertPointsAndCurves(contents.fileTolerance, contents.points, contents.curves, *curves,
                                                   curveAttributes);
      if (status != ST_OK) return status;
    }
    return ST_OK;
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

// Either set may be null and is then skipped. Curves come first, and if they fail or the user
// aborts, the surfaces are not meshed.
int HWSTEPInterfaceFacetGeometry(double tolerance, CurveSet *curves, GeomSet *geometry) {
  if (curves != nullptr) {
    const int status = HWInterfaceFacetCurves(tolerance, curves);
    if (status != ST_OK) return status;
  }
  return geometry != nullptr ? NlibInterfaceMeshSurfaces(tolerance, geometry) : ST_OK;
}

// Runs read, curve scaling and faceting in turn, each only if the last succeeded, and ends in
// finishOpen on every path past the null check, so *out is either usable or freed. *out is
// overwritten without being freed, so it must not own anything on entry.
int HWIGESInterfaceOpen(const char *path, int metric, double tolerance, HWImport *out, int *statusOut) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = HWImport{};
  int status = createArrays(out);
  // A copy, since the reader rewrites the tolerance it is given.
  double fileTolerance = tolerance;
  int unitCode = 0;
  IgesGlobalHeader header;
  if (status == ST_OK)
    status = HWIGESInterfaceReadFile(path, HWIMPORT_SURFACES | HWIMPORT_CURVES, metric, &fileTolerance, &unitCode,
                                     &header, &out->curves, &out->geometry, out->curveAttributes,
                                     out->surfaceAttributes);
  // The reader scaled the surfaces already; the curves still stand in the file's unit.
  if (status == ST_OK && out->curves != nullptr) {
    int system = 0;
    double scale = 1;
    HWIGESInterfaceGetUnitScale(header.unitFlag, &system, &scale);
    // Scaling must come before faceting, which strokes the kernel curves at the scaled tolerance
    // and adds the traces to this same set; done afterwards, it would also stretch the chordal
    // error of those traces.
    if (scale != 1.0) status = scaleCurves(scale, out->curves);
  }
  if (status == ST_OK) status = HWIGESInterfaceFacetGeometry(fileTolerance, &header, out->curves, out->geometry);
  return finishOpen(status, out, statusOut);
}

int HWSTEPInterfaceOpen(const char *path, int metric, double tolerance, HWImport *out, int *statusOut) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = HWImport{};
  int status = createArrays(out);
  // The document's tolerance in millimetres, the sets' unit.
  double fileTolerance = tolerance;
  // With metric 0 the tolerance is in inches: 0.01 becomes 0.254. Otherwise it is taken as
  // millimetres already.
  if (status == ST_OK && metric == 0) unitsConvert(UNIT_INCH, tolerance, UNIT_MILLIMETRE, &fileTolerance);
  if (status == ST_OK)
    status = HWSTEPInterfaceReadFile(path, HWIMPORT_SURFACES | HWIMPORT_CURVES, fileTolerance, &out->curves,
                                     &out->geometry, out->curveAttributes, out->surfaceAttributes);
  if (status == ST_OK) status = HWSTEPInterfaceFacetGeometry(fileTolerance, out->curves, out->geometry);
  return finishOpen(status, out, statusOut);
}

// Works on a partly filled import too, since finishOpen calls it after a failure at any stage. The
// struct itself stays with the caller.
void HWInterfaceFreeImport(HWImport *import) {
  if (import == nullptr) return;
  geomFree(&import->geometry);
  cvgeomFree(&import->curves);
  for (PtrArray *a : {import->curveAttributes, import->surfaceAttributes}) {
    // The array holds only pointers, so the records must go before the array that leads to them.
    importedFreeAttributes(a);
    arrayFree(a);
  }
  import->curveAttributes = import->surfaceAttributes = nullptr;
}
