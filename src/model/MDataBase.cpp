/*
 * Stores the model's curves and surfaces and carries out adding, selecting, trashing, restoring,
 * transforming, drawing and saving them. The two model lists hold selected and trashed objects
 * too; the selection and trash lists are second memberships, and m_listState tells which one
 * counts for an object at the moment. MoveObject keeps lists and state in step for single objects,
 * and the bulk methods do the same by hand. Trashing keeps the object alive for a restore, while
 * the destroy methods delete it after taking it out of the lists. Part files store live objects,
 * each as geometry followed by a fixed attribute record.
 */
#include "model/MDataBase.h"
#include "model/MDataBaseClipBoard.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/TRI.h"
#include "core/mesharchive.h"
#include "core/status.h"
#include "host/StringTable.h"
#include "import/ImportedAttributes.h"
#include "model/CLayer.h"
#include "model/CMopDependencyChecker.h"
#include "model/ModelHost.h"
#include "model/ModelText.h"
#include "trace/trace_record.h"

namespace {

constexpr const char *kRemoveAllText = "IRREVERSIBLY REMOVING ALL CREATED OBJECTS";
constexpr const char *kRemoveOneText = "IRREVERSIBLY REMOVING A CREATED OBJECT";
constexpr const char *kNoActiveLayerText = "No layer is active: the restored object keeps its layer.";
constexpr int kMeshTypeNameId = 62181;

bool isCurve(const MObject *object) { return (object->GetType() & MODEL_TYPE_CURVE) != 0; }
bool isSurface(const MObject *object) { return (object->GetType() & MODEL_TYPE_SURFACE) != 0; }
bool trashed(const MObject *object) { return (object->m_listState & MODEL_LIST_TRASH) != 0; }

MGraphic *graphic(MObject *object) { return static_cast<MGraphic *>(object); }

const ImportedObjectAttributes *attributeAt(const PtrArray *attributes, int i) {
  if (attributes == nullptr || i >= attributes->count) return nullptr;
  return static_cast<const ImportedObjectAttributes *>(attributes->data[i]);
}

// Walks a BsList of TraceListNode records from its head.
template <class Visit>
void forEachTraceNode(TraceList list, Visit visit) {
  // The list may end in null or close on its head; both stop the walk. The successor is read
  // before the visit, so the visitor may change the node.
  auto *head = static_cast<TraceListNode *>(list);
  if (head == nullptr) return;
  TraceListNode *node = head;
  do {
    TraceListNode *next = static_cast<TraceListNode *>(node->next);
    visit(node);
    node = next;
  } while (node != nullptr && node != head);
}

// Walks the records of a ring of Mesh pointers.
template <class Visit>
void forEachMeshRecord(Ring *ring, Visit visit) {
  if (ring == nullptr) return;
  auto *head = static_cast<RingNode *>(ring->used);
  if (head == nullptr) return;
  RingNode *node = head;
  do {
    visit(static_cast<Mesh **>(node->data));
    node = node->next;
  } while (node != nullptr && node != head);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CModelObjectList

void CModelObjectList::Append(MObject *object) {
  // A second Append of the same object changes nothing and keeps its first position. m_where
  // stores where the object sits in m_objects, so both containers have to change together; that is
  // also what lets Remove work without a search through the list.
  if (object == nullptr || Contains(object)) return;
  m_where.emplace(object, m_objects.insert(m_objects.end(), object));
}

bool CModelObjectList::Remove(const MObject *object) {
  const auto found = m_where.find(object);
  if (found == m_where.end()) return false;
  // The position is read from the map entry, so the list element goes before the entry does.
  m_objects.erase(found->second);
  m_where.erase(found);
  return true;
}

void CModelObjectList::Clear() {
  m_objects.clear();
  m_where.clear();
}

void CModelObjectList::RemoveAll() {
  // The warning only informs: its result is not used and the list is emptied either way. Clear
  // drops pointers, it deletes no object.
  if ((m_mask & MODEL_LIST_MODEL) != 0) modelHost()->messageBox(kRemoveAllText, MODEL_BOX_OK, MODEL_ICON_WARNING);
  Clear();
}

bool CModelObjectList::RemoveAt(const MObject *object) {
  if (!Contains(object)) return false;
  if ((m_mask & MODEL_LIST_MODEL) != 0) modelHost()->messageBox(kRemoveOneText, MODEL_BOX_OK, MODEL_ICON_WARNING);
  return Remove(object);
}

// ---------------------------------------------------------------------------------------------
// Construction

MDataBase::MDataBase()
    : m_pDisplay(std::make_unique<CModelDisplay>()), m_pDependency(std::make_unique<CMopDependencyChecker>()) {
  bsInitBox(&m_extents);
}

MDataBase::~MDataBase() { FreeEngineSets(); }

// Guard for trashing and destroying: an object the dependency checker reports as used passes only
// when force is set, and then the checker is not asked at all.
bool MDataBase::Passes(MObject *object, bool force) const { return force || !m_pDependency->IsObjectUsed(object); }

// ---------------------------------------------------------------------------------------------
// Adding and naming

void MDataBase::AddCurve(MCurve *curve) {
  if (curve == nullptr) return;
  curve->m_pDataBase = this;
  curve->m_listState = MODEL_LIST_MODEL;
  // The name has to be chosen before the append: GetCurveCount does not include the new curve yet,
  // so the first unnamed curve of an empty model gets the suffix 0.
  NameCurve(curve);
  m_curves.Append(curve);
  BBox box;
  bsInitBox(&box);
  curve->GetBox(&box);
  ExtendExtents(&box);
}

void MDataBase::AddSurface(MSurface *surface) {
  if (surface == nullptr) return;
  BBox box;
  bsInitBox(&box);
  surface->GetBox(&box);
  ExtendExtents(&box);
  surface->m_listState = MODEL_LIST_MODEL;
  NameSurface(surface);
  m_surfaces.Append(surface);
}

void MDataBase::NameCurve(MCurve *curve) {
  if (!curve->m_name.empty()) return;
  curve->m_name = GetTypeName(curve->GetType()) + std::to_string(GetCurveCount());
}

void MDataBase::NameSurface(MSurface *surface) {
  if (!surface->m_name.empty()) return;
  surface->m_name = std::string(StringTableGet(kMeshTypeNameId)) + std::to_string(GetSurfaceCount());
}

void MDataBase::AddCurves(const ObjectList &curves) {
  for (MObject *object : curves) AddCurve(dynamic_cast<MCurve *>(object));
}

void MDataBase::AddSurfaces(const ObjectList &surfaces) {
  for (MObject *object : surfaces) AddSurface(dynamic_cast<MSurface *>(object));
}

MSurface *MDataBase::AddMesh(Mesh *mesh) {
  auto *surface = new MSurface(mesh, this);
  AddSurface(surface);
  return surface;
}

ObjectList MDataBase::MakeCurves(TraceList traces) {
  ObjectList made;
  // The curves take over the traces, and clearing node->trace leaves the list without a claim on
  // them. The new curves are returned without being added to a database list here.
  forEachTraceNode(traces, [&](TraceListNode *node) {
    made.push_back(new MCurve(node->trace, this));
    node->trace = nullptr;
  });
  return made;
}

ObjectList MDataBase::MakeSurfaces(Ring *meshes) {
  ObjectList made;
  forEachMeshRecord(meshes, [&](Mesh **record) {
    if (*record == nullptr) return;
    made.push_back(new MSurface(*record, this));
    *record = nullptr;
  });
  return made;
}

ObjectList MDataBase::AddTracesWithAttributes(TraceList traces, const PtrArray *attributes) {
  std::unordered_map<std::string, CLayer *> layers;
  // m_importLayers points to a local map only while this call runs, so it has to be reset before
  // the return. It makes each layer name go to FindByName once per import, however many curves use
  // it.
  m_importLayers = &layers;
  ObjectList made;
  int i = 0;
  forEachTraceNode(traces, [&](TraceListNode *node) {
    auto *curve = new MCurve(node->trace, this);
    node->trace = nullptr;
    AddCurve(curve);
    ApplyImportedAttributes(curve, attributeAt(attributes, i++));
    // AddCurve already named the curve, but ApplyImportedAttributes replaces or clears that name.
    // This second call fills an empty one again, now with the curve counted: the first unnamed
    // import into an empty model ends with suffix 1, not 0.
    NameCurve(curve);
    made.push_back(curve);
  });
  m_importLayers = nullptr;
  return made;
}

ObjectList MDataBase::AddMeshesWithAttributes(Ring *meshes, const PtrArray *attributes) {
  std::unordered_map<std::string, CLayer *> layers;
  m_importLayers = &layers;
  ObjectList made;
  int i = 0;
  forEachMeshRecord(meshes, [&](Mesh **record) {
    // A null record is skipped before i advances, so the attributes pair with the meshes that
    // exist: for mesh, null, mesh the second mesh takes record 1, not 2.
    if (*record == nullptr) return;
    MSurface *surface = AddMesh(*record);
    *record = nullptr;
    ApplyImportedAttributes(surface, attributeAt(attributes, i++));
    NameSurface(surface);
    made.push_back(surface);
  });
  m_importLayers = nullptr;
  // Reversed only after the pairing is done; the result runs from the last mesh of the ring to the
  // first.
  std::reverse(made.begin(), made.end());
  return made;
}

void MDataBase::ApplyImportedAttributes(MGraphic *object, const ImportedObjectAttributes *attributes) {
  if (object == nullptr) return;
  CLayer *layer = nullptr;
  if (m_pLayers != nullptr) {
    if (attributes != nullptr) {
      // The buffer is one character longer than the field and zero-filled, so a layer name that
      // fills the whole field is still terminated.
      char name[sizeof attributes->layerName + 1] = {};
      std::copy(std::begin(attributes->layerName), std::end(attributes->layerName), name);
      if (m_importLayers != nullptr) {
        // The entry is made with null before the lookup, so a name that finds no layer is
        // remembered too and is not searched for again.
        const auto [at, added] = m_importLayers->try_emplace(name, nullptr);
        if (added) m_pLayers->FindByName(name, &at->second);
        layer = at->second;
      } else {
        m_pLayers->FindByName(name, &layer);
      }
    }
    // Fallback order: the layer named in the record, then the active one, then the one at index 0.
    // Without a layer table the object's layer becomes null.
    if (layer == nullptr) layer = m_pLayers->GetActive();
    if (layer == nullptr) layer = m_pLayers->GetAt(0);
  }
  object->m_pLayer = layer;
  object->m_colorByLayer = true;
  if (attributes == nullptr) {
    object->m_name.clear();
    return;
  }
  const uint8_t rgb[3] = {attributes->red, attributes->green, attributes->blue};
  object->SetColor(rgb);
  // strnlen stops at the field's end, because a name that fills the field has no terminator.
  object->m_name.assign(attributes->name, strnlen(attributes->name, sizeof attributes->name));
  object->m_colorByLayer = attributes->colorByLayer != 0;
}

void MDataBase::ApplyImportedAttributesList(const ObjectList &objects, const PtrArray *attributes) {
  for (size_t i = 0; i < objects.size(); ++i) {
    ApplyImportedAttributes(dynamic_cast<MGraphic *>(objects[i]), attributeAt(attributes, int(i)));
  }
}

ObjectList &MDataBase::AppendObjects(ObjectList &target, const ObjectList &source) {
  target.insert(target.end(), source.begin(), source.end());
  return target;
}

// ---------------------------------------------------------------------------------------------
// Counts and extents

int MDataBase::GetCurveCount() const { return m_curves.GetCount() - m_curveTrash.GetCount() - m_inertCurves; }

// The model list still holds trashed surfaces, so both those in the trash list and the inert ones
// (trashed, but dropped from the trash list by EmptyTrash) are subtracted. With 10 in the list, 3
// in the trash and 2 inert, the count is 5.
int MDataBase::GetSurfaceCount() const {
  return m_surfaces.GetCount() - m_surfaceTrash.GetCount() - m_inertSurfaces;
}

void MDataBase::EmptyTrash(CModelObjectList &trash, int *inert) {
  *inert += trash.GetCount();
  // The objects stay in the model list with their trash state, so the caller's counter takes them
  // over; RestoreObjects no longer finds them.
  trash.Clear();
}

int MDataBase::GetTriangleCount() const {
  int total = 0;
  for (MObject *object : m_surfaces.Items()) {
    if (trashed(object)) continue;
    const Mesh *mesh = static_cast<MSurface *>(object)->GetMesh();
    int triangles = 0, downward = 0, deleted = 0;
    if (mesh != nullptr && meshCountTriangles(mesh, &triangles, &downward, &deleted) == ST_OK) total += triangles;
  }
  return total;
}

void MDataBase::ExtendExtents(const BBox *box) { bsUnionBoxes(&m_extents, box, &m_extents); }

// An empty list, or one of trashed objects only, leaves the box as bsInitBox sets it. With a
// frame, GetBoxTransformed measures each object instead of GetBox.
void MDataBase::GetListExtents(const PlaneFrame *frame, const ObjectList &list, BBox *out) const {
  bsInitBox(out);
  for (MObject *object : list) {
    if (trashed(object)) continue;
    BBox box;
    bsInitBox(&box);
    if (frame != nullptr) {
      graphic(object)->GetBoxTransformed(frame, &box);
    } else {
      graphic(object)->GetBox(&box);
    }
    bsUnionBoxes(out, &box, out);
  }
}

std::vector<const CModelObjectList *> MDataBase::ListsOf(int flags) const {
  std::vector<const CModelObjectList *> lists;
  // Model scope wins when both scope bits are set, because the selection is already part of the
  // model lists; taking both would handle selected objects twice. Without a scope or kind bit the
  // result is empty and the callers find no object to work on.
  if ((flags & MODEL_SCOPE_MODEL) != 0) {
    if ((flags & MODEL_KIND_SURFACES) != 0) lists.push_back(&m_surfaces);
    if ((flags & MODEL_KIND_CURVES) != 0) lists.push_back(&m_curves);
  } else if ((flags & MODEL_SCOPE_SELECTION) != 0) {
    if ((flags & MODEL_KIND_SURFACES) != 0) lists.push_back(&m_selSurfaces);
    if ((flags & MODEL_KIND_CURVES) != 0) lists.push_back(&m_selCurves);
  }
  return lists;
}

void MDataBase::GetObjectsExtents(int flags, const PlaneFrame *frame, BBox *out) const {
  bsInitBox(out);
  for (const CModelObjectList *list : ListsOf(flags)) {
    BBox box;
    GetListExtents(frame, list->Objects(), &box);
    bsUnionBoxes(out, &box, out);
  }
}

// ---------------------------------------------------------------------------------------------
// Selection

bool MDataBase::MoveObject(CModelObjectList &source, MObject *object, CModelObjectList *target) {
  if (source.IsEmpty() || target == nullptr || object == nullptr || !source.Contains(object)) return false;
  // A trashed object is in the model list too; only a restore (from the trash) moves it.
  if ((source.m_mask & MODEL_LIST_MODEL) != 0 && trashed(object)) return false;
  // Membership in a model list is lasting: leaving one does not remove the object and coming back
  // does not append it. Selecting therefore adds to the selection list and restamps, while
  // deselecting or restoring only removes from the source list and stamps the model mask.
  if ((source.m_mask & MODEL_LIST_MODEL) == 0) source.Remove(object);
  object->m_listState = target->m_mask;
  if ((target->m_mask & MODEL_LIST_MODEL) == 0) target->Append(object);
  return true;
}

void MDataBase::SelectCurveList(const ObjectList &list) {
  // Adds to the present selection without clearing it. An object already selected stays there
  // once, since Append ignores repeats, and a trashed one is refused.
  for (MObject *object : list) MoveObject(m_curves, object, &m_selCurves);
}

void MDataBase::SelectSurfaceList(const ObjectList &list) {
  for (MObject *object : list) MoveObject(m_surfaces, object, &m_selSurfaces);
}

bool MDataBase::DeselectCurve(MObject *object) { return MoveObject(m_selCurves, object, &m_curves); }

bool MDataBase::DeselectSurface(MObject *object) { return MoveObject(m_selSurfaces, object, &m_surfaces); }

void MDataBase::DeselectCurveList(const ObjectList &list) {
  for (MObject *object : list) DeselectCurve(object);
}

void MDataBase::DeselectSurfaceList(const ObjectList &list) {
  for (MObject *object : list) DeselectSurface(object);
}

void MDataBase::DeselectAllCurves() {
  // Members have to be restamped before the list is cleared, or they would keep the selection
  // state and DrawList would leave them out of the model pass.
  for (MObject *object : m_selCurves.Items()) object->m_listState = MODEL_LIST_MODEL;
  m_selCurves.Clear();
}

void MDataBase::DeselectAllSurfaces() {
  for (MObject *object : m_selSurfaces.Items()) object->m_listState = MODEL_LIST_MODEL;
  m_selSurfaces.Clear();
}

void MDataBase::SplitSelectionChange(const ObjectList *list, const CModelObjectList &selection, bool toggle,
                                     SelectionChange *change) {
  change->Clear();
  const std::unordered_set<const MObject *> chosen =
      list != nullptr ? std::unordered_set<const MObject *>(list->begin(), list->end())
                      : std::unordered_set<const MObject *>();
  // With A and B selected and a list of B and C, replacing gives deselected A, kept B, added C;
  // toggling gives kept A, deselected B, added C. A null list deselects everything when replacing
  // and keeps everything when toggling.
  for (MObject *object : selection.Items()) {
    if (chosen.count(object) == 0) (toggle ? change->kept : change->deselected).push_back(object);
  }
  if (list == nullptr) return;
  for (MObject *object : *list) {
    if (selection.Contains(object)) {
      (toggle ? change->deselected : change->kept).push_back(object);
    } else {
      change->added.push_back(object);
    }
  }
}

void MDataBase::ApplyChange(CModelObjectList &model, CModelObjectList &selection, SelectionChange *change) {
  // Rebuilds the selection from the split, which has to be made beforehand because the old
  // selection is emptied here. Kept objects go in first, so they stand before the added ones.
  for (MObject *object : selection.Items()) object->m_listState = MODEL_LIST_MODEL;
  selection.Clear();
  for (MObject *object : change->kept) MoveObject(model, object, &selection);
  for (MObject *object : change->added) MoveObject(model, object, &selection);
}

// The returned report is the member m_curveChange, shared by the curve selection calls that return
// one; the next such call overwrites it, so read or copy it before that.
SelectionChange *MDataBase::SelectCurves(const ObjectList *list) {
  SplitSelectionChange(list, m_selCurves, false, &m_curveChange);
  ApplyChange(m_curves, m_selCurves, &m_curveChange);
  return &m_curveChange;
}

SelectionChange *MDataBase::SelectSurfaces(const ObjectList *list) {
  SplitSelectionChange(list, m_selSurfaces, false, &m_surfaceChange);
  ApplyChange(m_surfaces, m_selSurfaces, &m_surfaceChange);
  return &m_surfaceChange;
}

SelectionChange *MDataBase::ToggleCurves(const ObjectList &list) {
  SplitSelectionChange(&list, m_selCurves, true, &m_curveChange);
  ApplyChange(m_curves, m_selCurves, &m_curveChange);
  return &m_curveChange;
}

SelectionChange *MDataBase::ToggleSurfaces(const ObjectList &list) {
  SplitSelectionChange(&list, m_selSurfaces, true, &m_surfaceChange);
  ApplyChange(m_surfaces, m_selSurfaces, &m_surfaceChange);
  return &m_surfaceChange;
}

SelectionChange *MDataBase::SelectCurvesOfTraces(TraceList traces) {
  std::unordered_map<const Trace *, MObject *> byTrace;
  for (MObject *object : m_curves.Items()) {
    if (trashed(object)) continue;
    byTrace.emplace(static_cast<MCurve *>(object)->GetTrace(), object);   // the first match wins
  }
  ObjectList chosen;
  // Several nodes may name the same trace; seen lets its curve enter the list once, so the report
  // does not show it twice. Traces without a live curve are passed over, and with no match at all
  // the selection ends up empty.
  std::unordered_set<const MObject *> seen;
  forEachTraceNode(traces, [&](TraceListNode *node) {
    const auto found = byTrace.find(node->trace);
    if (found != byTrace.end() && seen.insert(found->second).second) chosen.push_back(found->second);
  });
  return SelectCurves(&chosen);
}

SelectionChange *MDataBase::DeselectAllCurvesReport() {
  m_curveChange.Clear();
  // Copied before DeselectAllCurves empties the list it comes from.
  m_curveChange.deselected = m_selCurves.Objects();
  DeselectAllCurves();
  return &m_curveChange;
}

SelectionChange *MDataBase::DeselectAllSurfacesReport() {
  m_surfaceChange.Clear();
  m_surfaceChange.deselected = m_selSurfaces.Objects();
  DeselectAllSurfaces();
  return &m_surfaceChange;
}

SelectionChange *MDataBase::DeselectCurvesReport(const ObjectList &list) {
  DeselectCurveList(list);
  m_curveChange.Clear();
  m_curveChange.deselected = list;
  return &m_curveChange;
}

SelectionChange *MDataBase::DeselectSurfacesReport(const ObjectList &list) {
  DeselectSurfaceList(list);
  m_surfaceChange.Clear();
  m_surfaceChange.deselected = list;
  return &m_surfaceChange;
}

void MDataBase::DeselectObjectsReport(const ObjectList &list, SelectionChange **curves, SelectionChange **surfaces) {
  ObjectList curveList, surfaceList;
  SortByType(list, &curveList, &surfaceList);
  *curves = DeselectCurvesReport(curveList);
  *surfaces = DeselectSurfacesReport(surfaceList);
}

void MDataBase::SortByType(const ObjectList &list, ObjectList *curves, ObjectList *surfaces) {
  for (MObject *object : list) {
    // An object is sorted by its type bits, curve first; one that is neither goes into no list.
    if (isCurve(object)) {
      curves->push_back(object);
    } else if (isSurface(object)) {
      surfaces->push_back(object);
    }
  }
}

void MDataBase::RestampSelectedCurves() { RestampObjects(m_selCurves.Objects()); }

void MDataBase::RestampObjects(const ObjectList &list) {
  for (MObject *object : list) object->SetStamp(TRINextStamp());
}

namespace {
void fillHighlight(HighlightSet *set, const ObjectList *first, const ObjectList *second, const ObjectList *third) {
  // The order is turned round: third goes to lists[0], second to lists[1] and first to lists[2]. A
  // null source leaves its slot empty, which is how the Clear methods work.
  const ObjectList *sources[3] = {third, second, first};
  for (int i = 0; i < 3; ++i) {
    set->lists[i].clear();
    if (sources[i] != nullptr) set->lists[i] = *sources[i];
  }
}
}  // namespace

void MDataBase::SetHighlightSetA(const ObjectList *first, const ObjectList *second, const ObjectList *third) {
  fillHighlight(&m_surfaceHighlight, first, second, third);
}

void MDataBase::SetHighlightSetB(const ObjectList *first, const ObjectList *second, const ObjectList *third) {
  fillHighlight(&m_curveHighlight, first, second, third);
}

void MDataBase::ClearHighlightSetA() { fillHighlight(&m_surfaceHighlight, nullptr, nullptr, nullptr); }

void MDataBase::ClearHighlightSetB() { fillHighlight(&m_curveHighlight, nullptr, nullptr, nullptr); }

// ---------------------------------------------------------------------------------------------
// Trash and restore

bool MDataBase::TrashCurve(MObject *object, bool force) {
  if (object == nullptr || !Passes(object, force)) return false;
  // Deselecting comes first because a move out of the model list does not touch the selection
  // list; otherwise the object would be in selection and trash together. For an unselected object
  // it does nothing.
  DeselectCurve(object);
  return MoveObject(m_curves, object, &m_curveTrash);
}

bool MDataBase::TrashSurface(MObject *object, bool force) {
  if (object == nullptr || !Passes(object, force)) return false;
  DeselectSurface(object);
  return MoveObject(m_surfaces, object, &m_surfaceTrash);
}

void MDataBase::TrashObjects(const ObjectList &list, bool force, ObjectList *curves, ObjectList *surfaces) {
  // The outputs are emptied before the walk, so list must be neither of them. Afterwards they hold
  // just the objects that really went to the trash, which a caller can hand to RestoreObjects.
  curves->clear();
  surfaces->clear();
  for (MObject *object : list) {
    if (isCurve(object)) {
      if (TrashCurve(object, force)) curves->push_back(object);
    } else if (isSurface(object)) {
      if (TrashSurface(object, force)) surfaces->push_back(object);
    }
  }
}

void MDataBase::MoveMatchingObjects(CModelObjectList &source, CModelObjectList *target, bool force,
                                    ObjectList *out) {
  if (source.IsEmpty() || target == nullptr) return;
  for (MObject *object : source.Objects()) {
    // Objects in use stay in the source list unless force is set. The others leave the selection
    // but remain in the model list, where the trash state hides them from counts and drawing.
    if (!Passes(object, force)) continue;
    if ((source.m_mask & MODEL_LIST_MODEL) == 0) source.Remove(object);
    object->m_listState = target->m_mask;
    target->Append(object);
    out->push_back(object);
  }
}

void MDataBase::TrashSelected(int flags, bool force, ObjectList *curves, ObjectList *surfaces) {
  curves->clear();
  surfaces->clear();
  if ((flags & MODEL_KIND_SURFACES) != 0) MoveMatchingObjects(m_selSurfaces, &m_surfaceTrash, force, surfaces);
  if ((flags & MODEL_KIND_CURVES) != 0) MoveMatchingObjects(m_selCurves, &m_curveTrash, force, curves);
  RecomputeExtents();
}

void MDataBase::TrashObjectsOnLayer(const CLayer *layer, bool force, ObjectList *curves, ObjectList *surfaces) {
  curves->clear();
  surfaces->clear();
  ObjectList onLayer;
  GetCurvesOnLayer(&onLayer, layer);
  for (MObject *object : onLayer) {
    if (!Passes(object, force)) continue;
    DeselectCurve(object);
    object->m_listState = MODEL_LIST_TRASH;
    m_curveTrash.Append(object);
    curves->push_back(object);
  }
  // GetSurfacesOnLayer appends, so the curves have to be cleared first or they would end in the
  // surface trash.
  onLayer.clear();
  GetSurfacesOnLayer(&onLayer, layer);
  for (MObject *object : onLayer) {
    if (!Passes(object, force)) continue;
    DeselectSurface(object);
    object->m_listState = MODEL_LIST_TRASH;
    m_surfaceTrash.Append(object);
    surfaces->push_back(object);
  }
  RecomputeExtents();
}

void MDataBase::RestoreObjects(const ObjectList &list) {
  // Done before the moves so that no object returns with a layer the table no longer holds, as far
  // as an active layer is there to replace it.
  AssignMissingLayers(list);
  for (MObject *object : list) {
    if (isCurve(object)) {
      MoveObject(m_curveTrash, object, &m_curves);
    } else if (isSurface(object)) {
      MoveObject(m_surfaceTrash, object, &m_surfaces);
    }
  }
}

void MDataBase::AssignMissingLayers(const ObjectList &list) {
  if (m_pLayers == nullptr) return;
  bool told = false;
  for (MObject *object : list) {
    MGraphic *g = dynamic_cast<MGraphic *>(object);
    // An object whose layer is still in the table keeps it. With no active layer the object is
    // left unchanged, and the message comes once per call, not once per object.
    if (g == nullptr || m_pLayers->IndexOf(g->m_pLayer) >= 0) continue;
    CLayer *active = m_pLayers->GetAt(m_pLayers->GetActiveIndex());
    if (active != nullptr) {
      g->m_pLayer = active;
    } else if (!told) {
      modelHost()->messageBox(kNoActiveLayerText, MODEL_BOX_OK, MODEL_ICON_WARNING);
      told = true;
    }
  }
}

void MDataBase::DestroyObjects(int mask, CModelObjectList &list, bool force) {
  for (MObject *object : list.Objects()) {
    if ((object->m_listState & mask) == 0 || !Passes(object, force)) continue;
    list.Remove(object);
    // The object leaves every list of the database before it is deleted.
    m_selCurves.Remove(object);
    m_selSurfaces.Remove(object);
    const bool inTrash = m_curveTrash.Remove(object) || m_surfaceTrash.Remove(object);
    // A trashed object found in no trash list was counted as inert, so that counter has to drop
    // with it. If it was in the trash, list and trash both shrink by one and the live count stays
    // right by itself.
    if (trashed(object) && !inTrash && (&list == &m_curves || &list == &m_surfaces)) {
      --(&list == &m_curves ? m_inertCurves : m_inertSurfaces);
    }
    delete object;
  }
}

void MDataBase::DestroyTrashed(const ObjectList &list) {
  for (MObject *object : list) {
    CModelObjectList *model = m_curveTrash.Contains(object)     ? &m_curves
                              : m_surfaceTrash.Contains(object) ? &m_surfaces
                                                                : nullptr;
    if (model == nullptr || !Passes(object, false)) continue;
    (model == &m_curves ? m_curveTrash : m_surfaceTrash).Remove(object);
    model->Remove(object);
    if (model == &m_curves) DropIntersections(static_cast<MCurve *>(object));
    delete object;
  }
}

void MDataBase::FreeDetachedObjects(const ObjectList &list) {
  for (MObject *object : list) {
    // The objects must no longer be in a database list, since none is updated here. Detach is
    // called on the geometry before the object that refers to it is deleted.
    if (auto *g = dynamic_cast<MGraphic *>(object)) {
      if (CGeometry *geometry = g->GetGeometry()) geometry->Detach();
    }
    delete object;
  }
}

void MDataBase::CloneList(const ObjectList &list, ObjectList *out) {
  for (MObject *object : list) {
    // An object whose Clone gives null is skipped, so out may grow by fewer entries than list has.
    // The clones belong to the caller and are not part of the model yet.
    if (MGraphic *clone = graphic(object)->Clone()) out->push_back(clone);
  }
}

// ---------------------------------------------------------------------------------------------
// Clearing

void MDataBase::Clear(int flags, bool force) {
  if (m_pClipboard) m_pClipboard->Clear();
  if ((flags & MODEL_KIND_CURVES) != 0 && (flags & MODEL_SCOPE_MODEL) != 0) {
    DestroyObjects(flags, m_curves, force);
    // If three live curves are destroyed and one trashed curve survives, the model list holds 1
    // and the trash 1. Afterwards the trash is 0 and the inert counter 1, so the live count stays
    // 1 - 0 - 1 = 0.
    EmptyTrash(m_curveTrash, &m_inertCurves);
  }
  if ((flags & MODEL_KIND_SURFACES) != 0 && (flags & MODEL_SCOPE_MODEL) != 0) {
    DestroyObjects(flags, m_surfaces, force);
    EmptyTrash(m_surfaceTrash, &m_inertSurfaces);
  }
  RecomputeExtents();
}

void MDataBase::ClearAll(bool force) {
  if (m_pClipboard) m_pClipboard->Clear();
  DestroyObjects(MODEL_ALL_OBJECTS, m_curves, force);
  DestroyObjects(MODEL_ALL_OBJECTS, m_surfaces, force);
  EmptyTrash(m_curveTrash, &m_inertCurves);
  EmptyTrash(m_surfaceTrash, &m_inertSurfaces);
  RecomputeExtents();
}

// ---------------------------------------------------------------------------------------------
// Transforms

namespace {
template <class Apply>
void eachOf(const std::vector<const CModelObjectList *> &lists, Apply apply) {
  for (const CModelObjectList *list : lists) {
    // There is no trash test here: trashed objects in a model list are transformed along with the
    // live ones, so a later restore brings them back in line with the rest. apply must not change
    // the lists being walked.
    for (MObject *object : list->Items()) apply(static_cast<MGraphic *>(object));
  }
}

// Bundles the rotation for CopyObjects, whose callback is a plain function pointer and cannot
// capture. The points are borrowed, so they only have to last for the call.
struct RotateArgs {
  const Point3 *point;
  const Point3 *direction;
  double angle;
};
struct MirrorArgs {
  const Point3 *point;
  int plane;
};
}  // namespace

void MDataBase::TranslateObjects(int flags, const Point3 *vector) {
  eachOf(ListsOf(flags), [&](MGraphic *g) { g->Translate(vector); });
  RecomputeExtents();
}

void MDataBase::RotateObjects(int flags, const Point3 *point, const Point3 *direction, double angle) {
  eachOf(ListsOf(flags), [&](MGraphic *g) { g->Rotate(point, direction, angle); });
  RecomputeExtents();
}

void MDataBase::ScaleObjects(int flags, double sx, double sy, double sz) {
  eachOf(ListsOf(flags), [&](MGraphic *g) { g->Scale(sx, sy, sz); });
  RecomputeExtents();
}

void MDataBase::MirrorObjects(int flags, const Point3 *point, int plane) {
  eachOf(ListsOf(flags), [&](MGraphic *g) { g->Mirror(point, plane); });
  RecomputeExtents();
}

void MDataBase::TransformObjects(int flags, int inverse, const PlaneFrame *frame) {
  eachOf(ListsOf(flags), [&](MGraphic *g) { g->Transform(inverse, frame); });
  RecomputeExtents();
}

void MDataBase::CopyObjects(int flags, ObjectList *curves, ObjectList *surfaces,
                            void (*apply)(MGraphic *, const void *), const void *arguments) {
  eachOf(ListsOf(flags), [&](MGraphic *g) {
    // The change is applied to the clone and the source object stays as it is. Clones go to the
    // caller's lists by type, not into the model, so the extents do not include them until they
    // are added.
    MGraphic *clone = g->Clone();
    if (clone == nullptr) return;
    apply(clone, arguments);
    (isCurve(clone) ? curves : surfaces)->push_back(clone);
  });
  RecomputeExtents();
}

void MDataBase::CopyTranslateObjects(int flags, const Point3 *vector, ObjectList *curves, ObjectList *surfaces) {
  CopyObjects(flags, curves, surfaces,
              [](MGraphic *g, const void *a) { g->Translate(static_cast<const Point3 *>(a)); }, vector);
}

void MDataBase::CopyRotateObjects(int flags, const Point3 *point, const Point3 *direction, double angle,
                                  ObjectList *curves, ObjectList *surfaces) {
  const RotateArgs args{point, direction, angle};
  CopyObjects(flags, curves, surfaces,
              [](MGraphic *g, const void *a) {
                const auto *r = static_cast<const RotateArgs *>(a);
                g->Rotate(r->point, r->direction, r->angle);
              },
              &args);
}

void MDataBase::CopyMirrorObjects(int flags, const Point3 *point, int plane, ObjectList *curves,
                                  ObjectList *surfaces) {
  const MirrorArgs args{point, plane};
  CopyObjects(flags, curves, surfaces,
              [](MGraphic *g, const void *a) {
                const auto *m = static_cast<const MirrorArgs *>(a);
                g->Mirror(m->point, m->plane);
              },
              &args);
}

void MDataBase::TranslateList(const ObjectList &list, const Point3 *vector) {
  // Unlike TranslateObjects, the list forms leave m_extents alone; a caller that moves model
  // objects this way has to recompute them.
  for (MObject *object : list) graphic(object)->Translate(vector);
}

void MDataBase::RotateList(const ObjectList &list, const Point3 *point, const Point3 *direction, double angle) {
  for (MObject *object : list) graphic(object)->Rotate(point, direction, angle);
}

void MDataBase::ScaleList(const ObjectList &list, double sx, double sy, double sz) {
  for (MObject *object : list) graphic(object)->Scale(sx, sy, sz);
}

void MDataBase::MirrorList(const ObjectList &list, const Point3 *point, int plane) {
  for (MObject *object : list) graphic(object)->Mirror(point, plane);
}

void MDataBase::TransformList(const ObjectList &list, int inverse, const PlaneFrame *frame) {
  for (MObject *object : list) graphic(object)->Transform(inverse, frame);
}

void MDataBase::CopyTranslateList(const ObjectList &list, const Point3 *vector, ObjectList *out) {
  for (MObject *object : list) {
    if (MGraphic *clone = graphic(object)->Clone()) {
      clone->Translate(vector);
      out->push_back(clone);
    }
  }
}

void MDataBase::CopyRotateList(const ObjectList &list, const Point3 *point, const Point3 *direction, double angle,
                               ObjectList *out) {
  for (MObject *object : list) {
    if (MGraphic *clone = graphic(object)->Clone()) {
      clone->Rotate(point, direction, angle);
      out->push_back(clone);
    }
  }
}

void MDataBase::CopyMirrorList(const ObjectList &list, const Point3 *point, int plane, ObjectList *out) {
  for (MObject *object : list) {
    if (MGraphic *clone = graphic(object)->Clone()) {
      clone->Mirror(point, plane);
      out->push_back(clone);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Layers

CLayer *MDataBase::GetActiveLayer() const { return m_pLayers != nullptr ? m_pLayers->GetActive() : nullptr; }

int MDataBase::CountCurvesOnLayer(const CLayer *layer) const {
  int n = 0;
  for (MObject *object : m_curves.Items()) {
    if (!trashed(object) && graphic(object)->m_pLayer == layer) ++n;
  }
  return n;
}

int MDataBase::CountSurfacesOnLayer(const CLayer *layer) const {
  int n = 0;
  for (MObject *object : m_surfaces.Items()) {
    if (!trashed(object) && graphic(object)->m_pLayer == layer) ++n;
  }
  return n;
}

void MDataBase::GetCurvesOnLayer(ObjectList *out, const CLayer *layer) const {
  for (MObject *object : m_curves.Items()) {
    if (!trashed(object) && graphic(object)->m_pLayer == layer) out->push_back(object);
  }
}

void MDataBase::GetSurfacesOnLayer(ObjectList *out, const CLayer *layer) const {
  for (MObject *object : m_surfaces.Items()) {
    if (!trashed(object) && graphic(object)->m_pLayer == layer) out->push_back(object);
  }
}

void MDataBase::MoveObjectsToLayer(const std::vector<const CLayer *> &layers, CLayer *to) {
  const std::unordered_set<const CLayer *> from(layers.begin(), layers.end());
  for (const CModelObjectList *list : {&m_curves, &m_surfaces}) {
    for (MObject *object : list->Items()) {
      MGraphic *g = graphic(object);
      // Trashed objects are moved as well, so a later restore does not find them on one of the old
      // layers.
      if (from.count(g->m_pLayer) != 0) g->m_pLayer = to;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void MDataBase::DrawList(const CModelObjectList &list, int flags) {
  for (MObject *object : list.Items()) {
    // A selected or trashed object is also in the model list but carries another state, so this
    // test skips it there. DrawAll therefore leaves selected objects to DrawSelected.
    if ((object->m_listState & list.m_mask) != 0) graphic(object)->Draw(flags);
  }
}

void MDataBase::DrawListWithAttributes(const CModelObjectList &list, const uint8_t rgb[3], int attribute,
                                       int flags) {
  for (MObject *object : list.Items()) {
    if ((object->m_listState & list.m_mask) != 0) graphic(object)->DrawWithAttributes(rgb, attribute, flags);
  }
}

void MDataBase::DrawObjects(const ObjectList &list, int flags) {
  for (MObject *object : list) graphic(object)->Draw(flags);
}

void MDataBase::DrawAll(int flags) {
  DrawList(m_surfaces, flags);
  DrawList(m_curves, flags);
}

void MDataBase::DrawSelected(int flags) {
  DrawList(m_selSurfaces, flags);
  DrawList(m_selCurves, flags);
}

void MDataBase::DrawSelectedWithAttributes(const uint8_t rgb[3], int attribute, int flags) {
  DrawListWithAttributes(m_selSurfaces, rgb, attribute, flags);
  DrawListWithAttributes(m_selCurves, rgb, attribute, flags);
}

// ---------------------------------------------------------------------------------------------
// Part-file sections

namespace {

constexpr size_t kObjectNameField = 32;
// 32 name bytes, three 4-byte integers, 3 colour bytes and a 4-byte stamp: 32 + 12 + 3 + 4 = 51.
// It has to follow any change to the fields in WriteAttributes and ReadAttributes.
constexpr uint64_t kAttributeBytes = 51;

template <class Object>
void freeObjects(ObjectList *objects) {
  for (MObject *o : *objects) delete static_cast<Object *>(o);
  objects->clear();
}

// Objects of a model list that are not in the trash.
ObjectList liveObjects(const CModelObjectList &list) {
  ObjectList out;
  for (MObject *o : list.Items()) {
    if (o->m_listState != MODEL_LIST_TRASH) out.push_back(o);
  }
  return out;
}

}  // namespace

int MDataBase::WriteAttributes(SafeWriter *file, const MGraphic *object) const {
  char name[kObjectNameField];
  modelCopyNameField(name, sizeof name, object->m_name.c_str());
  int layerIndex = m_pLayers != nullptr ? m_pLayers->IndexOf(object->m_pLayer) : -1;
  // A layer that is not in the table is stored as index 0, the same layer ReadAttributes falls
  // back to.
  if (layerIndex < 0) layerIndex = 0;
  int st = binWriteBytes(file, name, sizeof name);
  if (st == ST_OK) st = binWriteInt32(file, layerIndex);
  if (st == ST_OK) st = binWriteInt32(file, object->m_colorByLayer ? 1 : 0);
  if (st == ST_OK) st = binWriteInt32(file, object->m_attribute);
  if (st == ST_OK) st = binWriteBytes(file, object->m_color, 3);
  if (st == ST_OK) st = binWriteInt32(file, object->GetStamp());
  return st == ST_OK ? ST_OK : STATUS_ERR(ST_WRITE_FAILED);
}

int MDataBase::ReadAttributes(BinReader *file, const LayerVector *layers, MGraphic *object) {
  if (layers == nullptr || layers->empty()) return STATUS_ERR(ST_READ_FAILED);
  char name[kObjectNameField];
  int32_t layerIndex = 0, byLayer = 0, attribute = 0, stamp = 0;
  uint8_t rgb[3];
  // All fields are read before the object is touched, so a failed read leaves it unchanged. The
  // order must match WriteAttributes.
  if (binReadBytes(file, name, sizeof name) != ST_OK || binReadInt32(file, &layerIndex) != ST_OK ||
      binReadInt32(file, &byLayer) != ST_OK || binReadInt32(file, &attribute) != ST_OK ||
      binReadBytes(file, rgb, 3) != ST_OK || binReadInt32(file, &stamp) != ST_OK) {
    return STATUS_ERR(ST_READ_FAILED);
  }
  object->SetName(modelNameFromField(name, sizeof name).c_str());
  // With 3 layers, indices 0 to 2 are used as stored; 3 or -1 gives layer 0. The object keeps a
  // plain pointer, so the layers have to outlive it.
  const bool known = layerIndex >= 0 && size_t(layerIndex) < layers->size();
  object->m_pLayer = (*layers)[known ? size_t(layerIndex) : 0].get();
  object->m_colorByLayer = byLayer != 0;
  object->m_attribute = attribute;
  object->SetColor(rgb);
  object->SetStamp(stamp);
  return ST_OK;
}

int MDataBase::WriteSurfaces(SafeWriter *file) const {
  const ObjectList surfaces = liveObjects(m_surfaces);
  if (binWriteInt32(file, int32_t(surfaces.size())) != ST_OK) return STATUS_ERR(ST_WRITE_FAILED);
  for (MObject *o : surfaces) {
    const auto *surface = static_cast<const MSurface *>(o);
    if (int st = mesharchiveWrite(file, surface->GetMesh()); st != ST_OK) return STATUS_ERR(st);
    if (int st = WriteAttributes(file, surface); st != ST_OK) return st;
  }
  return ST_OK;
}

int MDataBase::WriteCurves(SafeWriter *file) const {
  const ObjectList curves = liveObjects(m_curves);
  if (binWriteInt32(file, int32_t(curves.size())) != ST_OK) return STATUS_ERR(ST_WRITE_FAILED);
  for (MObject *o : curves) {
    const auto *curve = static_cast<const MCurve *>(o);
    // traceRead in ReadCurves is called with the same 4.0; the two belong together.
    if (int st = traceWrite(4.0, file, curve->GetTrace()); st != ST_OK) return STATUS_ERR(st);
    if (int st = WriteAttributes(file, curve); st != ST_OK) return st;
  }
  return ST_OK;
}

int MDataBase::ReadSurfaces(BinReader *file, const LayerVector *layers, ObjectList *out) {
  int32_t count = 0;
  if (binReadInt32(file, &count) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  // No layers are needed for an empty section, so this return comes before that test; *out is left
  // as it was.
  if (count == 0) return ST_OK;
  if (layers == nullptr || layers->empty()) return STATUS_ERR(ST_READ_FAILED);
  // Collected locally, so *out changes only after every record was read. On a failure the surfaces
  // read so far are freed and the status is returned. The caller still has to add the result to
  // the model.
  ObjectList read;
  if (count > 0) {
    if (binCheckCount(file, count, kAttributeBytes) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
    for (int32_t i = 0; i < count; ++i) {
      Mesh *mesh = nullptr;
      int st = mesharchiveRead(file, &mesh);
      if (st == ST_OK && mesh == nullptr) st = STATUS_ERR(ST_READ_FAILED);
      if (st != ST_OK) {
        freeObjects<MSurface>(&read);
        return STATUS_ERR(st);
      }
      auto *surface = new MSurface(mesh, this);
      if (st = ReadAttributes(file, layers, surface); st != ST_OK) {
        delete surface;
        freeObjects<MSurface>(&read);
        return st;
      }
      // The whole record, attributes included, has been read by now, so dropping a mesh without
      // triangles does not upset the file position. The result can thus be shorter than count.
      if (mesh->triangleCount > 0) {
        read.push_back(surface);
      } else {
        delete surface;
      }
    }
  }
  *out = std::move(read);
  return ST_OK;
}

int MDataBase::ReadCurves(BinReader *file, const LayerVector *layers, ObjectList *out) {
  int32_t count = 0;
  if (binReadInt32(file, &count) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  if (count == 0) return ST_OK;
  if (layers == nullptr || layers->empty()) return STATUS_ERR(ST_READ_FAILED);
  ObjectList read;
  if (count > 0) {
    if (binCheckCount(file, count, kAttributeBytes) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
    for (int32_t i = 0; i < count; ++i) {
      Trace *trace = nullptr;
      int st = traceRead(4.0, file, &trace);
      if (st != ST_OK) {
        freeObjects<MCurve>(&read);
        return STATUS_ERR(st);
      }
      if (trace == nullptr) {   // a curve without points: its attributes are passed over
        // The record still has its 51 attribute bytes after the trace; without this read the next
        // traceRead would start in the middle of the record.
        MGraphic skipped;
        if (st = ReadAttributes(file, layers, &skipped); st != ST_OK) {
          freeObjects<MCurve>(&read);
          return st;
        }
        continue;
      }
      auto *curve = new MCurve(trace, this);
      if (st = ReadAttributes(file, layers, curve); st != ST_OK) {
        delete curve;
        freeObjects<MCurve>(&read);
        return st;
      }
      read.push_back(curve);
    }
  }
  *out = std::move(read);
  return ST_OK;
}
