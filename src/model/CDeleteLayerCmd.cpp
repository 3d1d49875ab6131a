/*
 * Deletes layers while the command is being constructed. Execute first trashes the objects of each
 * layer, with one ApplyChanges per layer, and notes the layers that came out empty; only then does
 * it take those out of the list. The out flag of a layer record decides ownership: while true the
 * command frees the layer, while false the list holds it, so Undo and Redo must flip it with every
 * move.
 */
#include "model/CDeleteLayerCmd.h"

#include <algorithm>

#include "model/CCommandHistory.h"
#include "model/CLayer.h"
#include "model/CMopDependencyChecker.h"
#include "model/MDataBase.h"

CDeleteLayerCmd::CDeleteLayerCmd(CommandContext *context, int first, int last)
    : CInteractiveCommand(context, ID_DELETE_LAYER), m_first(first), m_last(last) {
  Reset();
  Execute();
}

CDeleteLayerCmd::~CDeleteLayerCmd() {
  for (const LayerRecord &record : m_layerRecords) {
    if (record.out) delete record.layer;
  }
}

void CDeleteLayerCmd::Reset() {
  m_removedLayers = 0;
  ClearAllLists();
  for (const LayerRecord &record : m_layerRecords) {
    if (record.out) delete record.layer;
  }
  m_layerRecords.clear();
}

CLayerList *CDeleteLayerCmd::Layers() const {
  MDataBase *db = Context()->db;
  return db != nullptr ? db->GetLayers() : nullptr;
}

void CDeleteLayerCmd::Execute() {
  MDataBase *db = Context()->db;
  CLayerList *layers = Layers();
  if (db == nullptr || layers == nullptr) {
    End(true);
    return;
  }
  const int first = std::max(m_first, 0);
  // For 0 to 99 in a list of four layers the range becomes 0 to 3; an empty list gives last = -1
  // and no pass.
  const int last = std::min(m_last, layers->GetCount() - 1);
  const CMopDependencyChecker *checker = db->GetDependencyChecker();
  std::vector<int> marked;   // descending
  for (int index = last; index >= first; --index) {
    const CLayer *layer = layers->GetAt(index);
    if (layer == nullptr) continue;
    ObjectList onLayer, surfaces;
    db->GetCurvesOnLayer(&onLayer, layer);
    db->GetSurfacesOnLayer(&surfaces, layer);
    MDataBase::AppendObjects(onLayer, surfaces);
    const int answer = onLayer.empty() ? MOP_CONFIRM_NOT_USED : checker->ConfirmObjects(onLayer);
    ObjectList curvesOut, surfacesOut;
    db->TrashObjectsOnLayer(layer, answer != MOP_CONFIRM_NO, &curvesOut, &surfacesOut);
    // Compares counts: with five objects on the layer and four trashed, the layer stays. An empty
    // layer passes as 0 = 0.
    if (curvesOut.size() + surfacesOut.size() == onLayer.size()) marked.push_back(index);
    ClearObjectLists();
    m_deletedCurves = curvesOut;
    m_deletedSurfaces = surfacesOut;
    ApplyChanges(false);   // one record for the layer's objects (none when it had none)
    checker->RemoveCurves(curvesOut);
    ClearAllLists();
  }
  // Descending order keeps the remaining indexes right: taking out 4 does not move 2.
  for (int index : marked) {
    CLayer *layer = layers->RemoveAt(index);   // layer 0 stays
    if (layer == nullptr) continue;
    m_layerRecords.push_back({layer, index, true});
    ++m_removedLayers;
  }
  // Kept when it changed something: trashed objects come back by undo even when every layer
  // stayed, and a range that only held an empty layer 0 leaves no empty step on the history.
  if (m_removedLayers > 0 || GetRecordCount() > 0) {
    if (Context()->history != nullptr) Context()->history->AddCommand(this);
    Terminate();
  } else {
    End(true);
  }
}

void CDeleteLayerCmd::Undo() {
  CLayerList *layers = Layers();
  if (layers != nullptr) {
    for (auto record = m_layerRecords.rbegin(); record != m_layerRecords.rend(); ++record) {
      if (!record->out) continue;
      // The clamp keeps layer 0 in front and the position within the list: 7 becomes 5 when five
      // layers remain.
      layers->InsertAt(record->layer, std::clamp(record->position, 1, layers->GetCount()));
      record->out = false;
    }
  }
  for (int i = GetRecordCount() - 1; i >= 0; --i) UndoRecord(GetRecord(i));
}

void CDeleteLayerCmd::Redo() {
  for (int i = 0; i < GetRecordCount(); ++i) RedoRecord(GetRecord(i));
  CLayerList *layers = Layers();
  if (layers == nullptr) return;
  for (LayerRecord &record : m_layerRecords) {
    // Removal goes by pointer; when it fails, out stays false and the list keeps the layer.
    if (record.out || !layers->Remove(record.layer)) continue;
    record.out = true;
  }
}
