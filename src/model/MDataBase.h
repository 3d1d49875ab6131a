#pragma once
// The document's model of part geometry: curve and surface objects in lists that say which are
// in the model, which are selected and which are trashed; naming, extents, selection, trash and
// restore, transforms and layer queries.
//
// Invariant: every object of the database is in m_curves or m_surfaces for its whole life in it;
// a selected object is also in the selection list of its kind with list state 1, a trashed one
// in the trash list of its kind with list state 4, any other has list state 2. Queries and
// counters skip trashed objects; an iteration "with the mask" takes only objects whose list state
// shares a bit with the list's mask.

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/fileio.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "model/CLayer.h"
#include "model/CModelDisplay.h"
#include "model/MObject.h"
#include "trace/trace.h"

struct CurveSet;
struct GeomSet;
class CLayer;
class CLayerList;
class CMopDependencyChecker;
class MDataBaseClipBoard;
struct ImportedObjectAttributes;

// Op flags of the whole-model operations: scope and kinds.
enum : int {
  MODEL_SCOPE_SELECTION = 0x1,
  MODEL_SCOPE_MODEL = 0x2,
  MODEL_KIND_CURVES = 0x10,
  MODEL_KIND_SURFACES = 0x20,
  MODEL_ALL_OBJECTS = 0x33,
};

// A plain list of objects (arguments and results); it owns nothing.
using ObjectList = std::vector<MObject *>;

// One of the database's lists: objects in order, each at most once, with O(1) membership,
// append and removal. The mask is the list state of the objects that belong to it.
class CModelObjectList {
public:
  explicit CModelObjectList(int mask) : m_mask(mask) {}
  CModelObjectList(const CModelObjectList &) = delete;
  CModelObjectList &operator=(const CModelObjectList &) = delete;

  int GetCount() const { return int(m_objects.size()); }
  bool IsEmpty() const { return m_objects.empty(); }
  bool Contains(const MObject *object) const { return m_where.count(object) != 0; }
  // Appends at the tail; an object already in the list stays where it is.
  void Append(MObject *object);
  // Takes the object out; false when it was not in the list.
  bool Remove(const MObject *object);
  // Empties the list without a word (the objects are not deleted).
  void Clear();
  // Take every object, or the given one, out of the list; a model list (mask bit 2) first shows
  // the one-button box "IRREVERSIBLY REMOVING ...".
  void RemoveAll();
  bool RemoveAt(const MObject *object);
  // The objects in order.
  ObjectList Objects() const { return ObjectList(m_objects.begin(), m_objects.end()); }
  const std::list<MObject *> &Items() const { return m_objects; }

  const int m_mask;

private:
  std::list<MObject *> m_objects;
  std::unordered_map<const MObject *, std::list<MObject *>::iterator> m_where;
};

// The lists a selection operation hands back (hints 2001 and 2002).
struct SelectionChange {
  ObjectList deselected;   // were selected, are not any more
  ObjectList kept;         // stay selected
  ObjectList added;        // newly selected
  void Clear() {
    deselected.clear();
    kept.clear();
    added.clear();
  }
};

// The lists handed to the views with hints 2003 and 2004: erase, erase and draw again, draw.
struct HighlightSet {
  ObjectList lists[3];
};

class MDataBase {
public:
  MDataBase();
  ~MDataBase();
  MDataBase(const MDataBase &) = delete;
  MDataBase &operator=(const MDataBase &) = delete;
  const char *GetRuntimeClassName() const { return "MDataBase"; }

  // The document's layer list (not owned).
  void SetLayers(CLayerList *layers) { m_pLayers = layers; }
  CLayerList *GetLayers() const { return m_pLayers; }

  // Adding and naming. New names: the type name and the count before the addition ("Line0").
  void AddCurve(MCurve *curve);
  void AddSurface(MSurface *surface);
  void NameCurve(MCurve *curve);
  void NameSurface(MSurface *surface);
  void AddCurves(const ObjectList &curves);
  void AddSurfaces(const ObjectList &surfaces);
  MSurface *AddMesh(Mesh *mesh);
  // New curves on the list's traces (each node gives up its trace: its pointer becomes null);
  // nothing is added.
  ObjectList MakeCurves(TraceList traces);
  // New surfaces on the ring's records (each a Mesh pointer, nulled as the surface takes it).
  ObjectList MakeSurfaces(Ring *meshes);
  // The importers' additions; the attribute array holds ImportedObjectAttributes pointers paired
  // by position (null or short: no attributes). Traces and meshes are taken as in MakeCurves.
  ObjectList AddTracesWithAttributes(TraceList traces, const PtrArray *attributes);
  ObjectList AddMeshesWithAttributes(Ring *meshes, const PtrArray *attributes);   // reversed
  void ApplyImportedAttributes(MGraphic *object, const ImportedObjectAttributes *attributes);
  void ApplyImportedAttributesList(const ObjectList &objects, const PtrArray *attributes);
  static ObjectList &AppendObjects(ObjectList &target, const ObjectList &source);

  // Counts and extents (trashed objects skipped).
  int GetCurveCount() const;
  int GetSurfaceCount() const;
  int GetObjectCount() const { return GetCurveCount() + GetSurfaceCount(); }
  int GetTriangleCount() const;
  void GetExtents(BBox *out) const { *out = m_extents; }
  void ExtendExtents(const BBox *box);
  void GetListExtents(const PlaneFrame *frame, const ObjectList &list, BBox *out) const;
  void GetObjectsExtents(int flags, const PlaneFrame *frame, BBox *out) const;
  void GetExtentsTransformed(const PlaneFrame *frame, BBox *out) const {
    GetObjectsExtents(MODEL_ALL_OBJECTS, frame, out);
  }
  void RecomputeExtents() { GetObjectsExtents(MODEL_ALL_OBJECTS, nullptr, &m_extents); }

  // Selection.
  static bool MoveObject(CModelObjectList &source, MObject *object, CModelObjectList *target);
  void SelectCurveList(const ObjectList &list);
  void SelectSurfaceList(const ObjectList &list);
  bool DeselectCurve(MObject *object);
  bool DeselectSurface(MObject *object);
  void DeselectCurveList(const ObjectList &list);
  void DeselectSurfaceList(const ObjectList &list);
  void DeselectAllCurves();
  void DeselectAllSurfaces();
  // Make the selection of that kind equal to the list (null: none).
  SelectionChange *SelectCurves(const ObjectList *list);
  SelectionChange *SelectSurfaces(const ObjectList *list);
  SelectionChange *ToggleCurves(const ObjectList &list);
  SelectionChange *ToggleSurfaces(const ObjectList &list);
  SelectionChange *SelectMoreCurves(const ObjectList &list) { return ToggleCurves(list); }
  SelectionChange *SelectCurvesOfTraces(TraceList traces);
  SelectionChange *DeselectAllCurvesReport();
  SelectionChange *DeselectAllSurfacesReport();
  SelectionChange *DeselectCurvesReport(const ObjectList &list);
  SelectionChange *DeselectSurfacesReport(const ObjectList &list);
  void DeselectObjectsReport(const ObjectList &list, SelectionChange **curves, SelectionChange **surfaces);
  static void SortByType(const ObjectList &list, ObjectList *curves, ObjectList *surfaces);
  void RestampSelectedCurves();
  static void RestampObjects(const ObjectList &list);
  static bool ListContains(const MObject *object, const CModelObjectList &list) { return list.Contains(object); }

  // Highlight sets: the triple is emptied, then list 0 gets `third`, 1 `second`, 2 `first`.
  void SetHighlightSetA(const ObjectList *first, const ObjectList *second, const ObjectList *third);
  void SetHighlightSetB(const ObjectList *first, const ObjectList *second, const ObjectList *third);
  void ClearHighlightSetA();
  void ClearHighlightSetB();

  // Trash and restore; without force, objects operations use are skipped.
  bool TrashCurve(MObject *object, bool force);
  bool TrashSurface(MObject *object, bool force);
  void TrashObjects(const ObjectList &list, bool force, ObjectList *curves, ObjectList *surfaces);
  void TrashSelected(int flags, bool force, ObjectList *curves, ObjectList *surfaces);
  void TrashObjectsOnLayer(const CLayer *layer, bool force, ObjectList *curves, ObjectList *surfaces);
  void RestoreObjects(const ObjectList &list);
  void AssignMissingLayers(const ObjectList &list);
  // Deletes the objects of the list whose list state shares a bit with the mask (and that pass
  // the check) and takes them out of the list.
  void DestroyObjects(int mask, CModelObjectList &list, bool force);
  // Deletes the objects of the list that lie in a trash list of this database and that no
  // operation uses; any other object of the list is left alone.
  void DestroyTrashed(const ObjectList &list);
  // Deletes the objects after detaching their engine records (owned elsewhere now).
  static void FreeDetachedObjects(const ObjectList &list);
  static void CloneList(const ObjectList &list, ObjectList *out);

  // Clearing (both also empty the clipboard).
  void Clear(int flags, bool force);
  void ClearAll(bool force);

  // The clipboard (made on first use). Copy: clones of the selected curves, then surfaces,
  // replace its contents. Copy for a cut: the same, but without force objects operations use
  // are left out; the sources of the clones go to the out lists (emptied first), and each
  // kind's selection becomes the third list of its highlight set. Paste: clones of the
  // clipboard's curves, then surfaces, on the active layer, not added to the model; the
  // clipboard keeps its objects and they become the third lists of the highlight sets.
  MDataBaseClipBoard *GetClipboard();
  void CopyToClipboard();
  void CopySelectionToClipboard(bool force, ObjectList *curves, ObjectList *surfaces);
  void PasteFromClipboard(ObjectList *curves, ObjectList *surfaces);

  // Transforms of the model (trashed objects included) or the selection.
  void TranslateObjects(int flags, const Point3 *vector);
  void RotateObjects(int flags, const Point3 *point, const Point3 *direction, double angle);
  void ScaleObjects(int flags, double sx, double sy, double sz);
  void MirrorObjects(int flags, const Point3 *point, int plane);
  void TransformObjects(int flags, int inverse, const PlaneFrame *frame);
  void CopyTranslateObjects(int flags, const Point3 *vector, ObjectList *curves, ObjectList *surfaces);
  void CopyRotateObjects(int flags, const Point3 *point, const Point3 *direction, double angle, ObjectList *curves,
                         ObjectList *surfaces);
  void CopyMirrorObjects(int flags, const Point3 *point, int plane, ObjectList *curves, ObjectList *surfaces);
  static void TranslateList(const ObjectList &list, const Point3 *vector);
  static void RotateList(const ObjectList &list, const Point3 *point, const Point3 *direction, double angle);
  static void ScaleList(const ObjectList &list, double sx, double sy, double sz);
  static void MirrorList(const ObjectList &list, const Point3 *point, int plane);
  static void TransformList(const ObjectList &list, int inverse, const PlaneFrame *frame);
  static void CopyTranslateList(const ObjectList &list, const Point3 *vector, ObjectList *out);
  static void CopyRotateList(const ObjectList &list, const Point3 *point, const Point3 *direction, double angle,
                             ObjectList *out);
  static void CopyMirrorList(const ObjectList &list, const Point3 *point, int plane, ObjectList *out);

  // Layers.
  CLayer *GetActiveLayer() const;
  int CountCurvesOnLayer(const CLayer *layer) const;
  int CountSurfacesOnLayer(const CLayer *layer) const;
  int CountObjectsOnLayer(const CLayer *layer) const {
    return CountCurvesOnLayer(layer) + CountSurfacesOnLayer(layer);
  }
  void GetCurvesOnLayer(ObjectList *out, const CLayer *layer) const;
  void GetSurfacesOnLayer(ObjectList *out, const CLayer *layer) const;
  // Every object of the model (trashed ones too) on one of the layers goes on `to`.
  void MoveObjectsToLayer(const std::vector<const CLayer *> &layers, CLayer *to);

  // Drawing through the objects' Draw.
  static void DrawList(const CModelObjectList &list, int flags);
  static void DrawListWithAttributes(const CModelObjectList &list, const uint8_t rgb[3], int attribute, int flags);
  static void DrawObjects(const ObjectList &list, int flags);
  static void DrawListSelected(const ObjectList &list, int flags) { DrawObjects(list, flags | 0x11); }
  static void EraseList(const ObjectList &list, int flags) { DrawObjects(list, flags | MODEL_DRAW_BACKGROUND); }
  void DrawAll(int flags);
  void DrawSelected(int flags);
  void DrawSelectedWithAttributes(const uint8_t rgb[3], int attribute, int flags);
  // Engine records that are not model objects.
  void DrawTraceNow(const uint8_t rgb[3], int attribute, const Trace *trace, int flags) {
    m_pDisplay->DrawTraceNow(trace, rgb, attribute, flags);
  }
  void DrawMeshNow(const uint8_t rgb[3], const Mesh *mesh, int flags) { m_pDisplay->DrawMeshNow(rgb, mesh, flags); }

  // Queries (each new list is the caller's). The state filter: the object's list state shares a
  // bit with the mask of the list searched.
  MCurve *FindCurveOfTrace(const Trace *trace) const;
  int IndexOfCurve(const Trace *trace) const;
  ObjectList CurvesMatchingFilter(int typeMask) const;
  void CollectMatchingCurves(int typeMask, int colourCount, const int *colourMarks, ObjectList *out) const;
  void CollectMatchingSurfaces(int typeMask, int colourCount, const int *colourMarks, ObjectList *out) const;
  static void CollectMatching(const ObjectList &list, int typeMask, int colourCount, const int *colourMarks,
                              ObjectList *out);
  static ObjectList FindCurvesByRadius(double min, double max, const ObjectList &list);
  static ObjectList FindCurvesParallelToPlane(const PlaneFrame *frame, const ObjectList &list);
  ObjectList HitCurves(const PickPoint &pick, int typeMask) const { return HitTestList(pick, m_curves, typeMask); }
  ObjectList HitSurfaces(const PickPoint &pick, int typeMask) const { return HitTestList(pick, m_surfaces, typeMask); }
  ObjectList HitSelectedCurves(const PickPoint &pick, int typeMask) const {
    return HitTestList(pick, m_selCurves, typeMask);
  }
  ObjectList HitSelectedSurfaces(const PickPoint &pick, int typeMask) const {
    return HitTestList(pick, m_selSurfaces, typeMask);
  }
  ObjectList CurvesInRegion(const Trace *region, int typeMask) const {
    return ObjectsInRegion(region, m_curves, typeMask);
  }
  ObjectList SurfacesInRegion(const Trace *region, int typeMask) const {
    return ObjectsInRegion(region, m_surfaces, typeMask);
  }
  ObjectList SelectedCurvesInRegion(const Trace *region, int typeMask) const {
    return ObjectsInRegion(region, m_selCurves, typeMask);
  }
  ObjectList SelectedSurfacesInRegion(const Trace *region, int typeMask) const {
    return ObjectsInRegion(region, m_selSurfaces, typeMask);
  }
  // The hit objects, the nearest at the head.
  static ObjectList HitTestList(const PickPoint &pick, const CModelObjectList &list, int typeMask);
  static ObjectList ObjectsInRegion(const Trace *region, const CModelObjectList &list, int typeMask);
  // The nearest snap point of curves, then surfaces, then (mode 0x10) intersections; earlier
  // candidates win ties. False (out untouched) when nothing qualifies.
  bool PickNearest(int mode, const PickPoint &pick, PickResult *out) const;

  // Intersection points between curves, kept in m_intersections (oldest first).
  void FindIntersections(MCurve *a, MCurve *b, std::vector<IntersectionPair *> *out);
  void ComputeIntersections();
  void UpdateIntersections(MCurve *a);
  // The same for each curve of the list in turn (non-curves and null skipped), with the same links
  // in the same order; a grid of the curves' boxes keeps each curve's cost to the curves near it.
  void UpdateIntersections(const ObjectList &curves);
  void RemoveIntersections(MCurve *a);
  // Drops the pairs of the curve without recomputing (its geometry goes).
  void DropIntersections(const MCurve *a);
  // The pairs in order.
  std::vector<const IntersectionPair *> Intersections() const;
  int GetIntersectionCount() const { return m_intersectionCount; }

  // Engine sets: built from objects not in the trash, reusing nodes and records.
  TraceList CollectTraces(const ObjectList &objects, CurveSet *set);
  CurveSet *GetAllCurveSet();
  TraceList GetSelectedCurveSet();
  TraceList GetShownCurveSet();
  Ring *CollectMeshes(const ObjectList &objects);
  Ring *GetSelectedMeshes() { return CollectMeshes(m_selSurfaces.Objects()); }
  GeomSet *GetPartGeomSet();
  // Part-file sections of the model: an int32 count, then per object not in the trash its engine
  // record (mesh archive form; trace at archive version 4) and a 51-byte attribute record (name[32],
  // layer index, colour by layer, attribute word, R, G, B, stamp). Write: 0, -17 on a short write,
  // or the engine writer's status. Read: new objects of this database in file order, not added to
  // it, their layers taken from `layers` by index (the first layer for an index it lacks); a count
  // of 0 gives no list, a negative one an empty list; surfaces without triangles are dropped. -18
  // for a short or damaged section or a missing or empty layer list, with no list handed out.
  int WriteSurfaces(SafeWriter *file) const;
  int WriteCurves(SafeWriter *file) const;
  int ReadSurfaces(BinReader *file, const LayerVector *layers, ObjectList *out);
  int ReadCurves(BinReader *file, const LayerVector *layers, ObjectList *out);
  int WriteAttributes(SafeWriter *file, const MGraphic *object) const;
  static int ReadAttributes(BinReader *file, const LayerVector *layers, MGraphic *object);

  std::string GetTypeName(int type) const { return CModelDisplay::GetTypeName(type); }
  void GetDrawingAttributes(DrawingAttributes *out) const { m_pDisplay->GetDrawingAttributes(out); }
  CModelDisplay *GetDisplay() const { return m_pDisplay.get(); }
  CMopDependencyChecker *GetDependencyChecker() const { return m_pDependency.get(); }

  CLayerList *m_pLayers = nullptr;
  BBox m_extents;
  CModelObjectList m_curves{MODEL_LIST_MODEL};
  CModelObjectList m_surfaces{MODEL_LIST_MODEL};
  CModelObjectList m_curveTrash{MODEL_LIST_TRASH};
  CModelObjectList m_surfaceTrash{MODEL_LIST_TRASH};
  CModelObjectList m_selCurves{MODEL_LIST_SELECTED};
  CModelObjectList m_selSurfaces{MODEL_LIST_SELECTED};
  SelectionChange m_surfaceChange;
  SelectionChange m_curveChange;
  HighlightSet m_surfaceHighlight;
  HighlightSet m_curveHighlight;
  int m_stamp = 0;
  // Intersection pairs (intrusive list, owned) and the pairs of each curve (its links).
  IntersectionPair *m_intersections = nullptr;
  IntersectionPair *m_lastIntersection = nullptr;
  int m_intersectionCount = 0;
  std::unordered_map<const MObject *, std::vector<IntersectionPair *>> m_links;
  // Engine sets (owned) and the spare trace-list nodes.
  GeomSet *m_pPartGeom = nullptr;
  CurveSet *m_pAllCurves = nullptr;
  CurveSet *m_pSelectedCurves = nullptr;
  CurveSet *m_pShownCurves = nullptr;
  TraceList m_spareNodes = nullptr;

private:
  void AppendIntersection(IntersectionPair *pair);
  void FreeEngineSets();
  bool Passes(MObject *object, bool force) const;
  // The trash move of TrashSelected and TrashObjectsOnLayer.
  void MoveMatchingObjects(CModelObjectList &source, CModelObjectList *target, bool force, ObjectList *out);
  static void SplitSelectionChange(const ObjectList *list, const CModelObjectList &selection, bool toggle,
                                   SelectionChange *change);
  void ApplyChange(CModelObjectList &model, CModelObjectList &selection, SelectionChange *change);
  // The model or selection lists the op flags name: surfaces first, then curves.
  std::vector<const CModelObjectList *> ListsOf(int flags) const;
  void CopyObjects(int flags, ObjectList *curves, ObjectList *surfaces, void (*apply)(MGraphic *, const void *),
                   const void *arguments);

  // Empties a trash list whose objects stay, inert, in the model list (list state 4).
  static void EmptyTrash(CModelObjectList &trash, int *inert);

  // The layers of the layer names met during one import's additions (the layer list does not
  // change meanwhile), so each name is looked up once; null outside an addition.
  std::unordered_map<std::string, CLayer *> *m_importLayers = nullptr;
  // Trashed objects left in the model lists after their trash list was emptied.
  int m_inertCurves = 0;
  int m_inertSurfaces = 0;
  std::unique_ptr<CModelDisplay> m_pDisplay;
  std::unique_ptr<CMopDependencyChecker> m_pDependency;
  std::unique_ptr<MDataBaseClipBoard> m_pClipboard;
};
