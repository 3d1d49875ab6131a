/*
 * Keeps each record's objects in three lists and writes a fresh stamp and undo state onto every
 * object whenever it is recorded, undone or redone.
 */
#include "model/CUndoRecord.h"

#include "core/TRI.h"

namespace {

// Entries are dereferenced unchecked; AddObject keeps null out, so code filling the lists directly
// must too.
void markAll(const ObjectList &list, int undoState) {
  for (MObject *object : list) {
    object->SetStamp(TRINextStamp());
    object->m_undoState = undoState;
  }
}

} // namespace

void CUndoRecord::AddObject(MObject *object, int mask) {
  ObjectList *list = nullptr;
  int undoState = 0;
  // The first matching branch wins: mask 0x14 files the object under m_deleted alone.
  if (mask & (UNDO_MASK_ADDED | UNDO_MASK_PLANE_AFTER)) {
    list = &m_added;
    undoState = MODEL_UNDO_ADDED;
  } else if (mask & (UNDO_MASK_DELETED | UNDO_MASK_PLANE_BEFORE)) {
    list = &m_deleted;
    undoState = MODEL_UNDO_DELETED;
  } else if (mask & UNDO_MASK_CHANGED) {
    list = &m_changed;
    undoState = MODEL_UNDO_CHANGED;
  }
  if (list == nullptr || object == nullptr)
    return;
  object->SetStamp(TRINextStamp());
  object->m_undoState = undoState;
  // Adding A, B, C leaves C, B, A; an object added twice is listed twice.
  list->insert(list->begin(), object);
}

void CUndoRecord::MarkUndone() {
  // Only the objects' states swap; the lists stay as recorded, so MarkRedone can restore the
  // roles.
  markAll(m_added, MODEL_UNDO_DELETED);
  markAll(m_deleted, MODEL_UNDO_ADDED);
  markAll(m_changed, MODEL_UNDO_CHANGED);
}

void CUndoRecord::MarkRedone() {
  markAll(m_added, MODEL_UNDO_ADDED);
  markAll(m_deleted, MODEL_UNDO_DELETED);
  markAll(m_changed, MODEL_UNDO_CHANGED);
}

CUndoRecord *CUndoStep::NewRecord() {
  m_records.push_back(std::make_unique<CUndoRecord>());
  // The pointer survives later appends, since the vector moves only the owning pointers.
  return m_records.back().get();
}

void CUndoStep::AddRecord(std::unique_ptr<CUndoRecord> record) {
  if (record)
    m_records.push_back(std::move(record));
}

CUndoRecord *CUndoStep::GetRecord(int index) const {
  if (index < 0 || index >= GetRecordCount())
    return nullptr;
  return m_records[static_cast<size_t>(index)].get();
}

CUndoRecord *CUndoStep::GetFirstRecord() const { return m_records.empty() ? nullptr : m_records.front().get(); }

CUndoRecord *CUndoStep::GetLastRecord() const { return m_records.empty() ? nullptr : m_records.back().get(); }
