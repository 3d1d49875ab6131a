#pragma once
// Undo records: the objects one commit added, deleted and changed, and the undo
// step that holds a command's records. The lists point at model objects and
// never own them: added and deleted objects live in the database's model or
// trash lists.

#include <memory>
#include <vector>

#include "model/MDataBase.h"

// Masks of CUndoRecord::AddObject. Commands use ADDED, DELETED and CHANGED; the
// construction-plane commands record the plane before a change as PLANE_BEFORE
// and after it as PLANE_AFTER.
enum : int {
  UNDO_MASK_ADDED = 0x01,
  UNDO_MASK_DELETED = 0x02,
  UNDO_MASK_CHANGED = 0x04,
  UNDO_MASK_PLANE_BEFORE = 0x10,
  UNDO_MASK_PLANE_AFTER = 0x20,
};

class CUndoRecord {
public:
  CUndoRecord() = default;
  CUndoRecord(const CUndoRecord &) = delete;
  CUndoRecord &operator=(const CUndoRecord &) = delete;

  // Stamps the object with the next change-counter value, sets its undo state
  // and puts it at the head of the list the mask selects (added wins over
  // deleted, deleted over changed). A mask with none of the bits records
  // nothing and leaves the object untouched.
  void AddObject(MObject *object, int mask);
  // Restamps every object and gives it the role the undo leaves it in: added
  // objects are now deleted, deleted ones added, changed ones stay changed.
  void MarkUndone();
  // Restamps every object and gives it back the role of the change itself.
  void MarkRedone();

  bool m_undoRefused = false; // while set, a redo of this record does nothing
  bool m_redoRefused = false; // while set, an undo of this record does nothing
  ObjectList m_deleted;
  ObjectList m_added;
  ObjectList m_changed;
};

// The undo side of a command: its records in creation order and its undoable
// flag. The history (CCommandHistory) moves whole steps between its lists and
// deletes them through this class.
class CUndoStep {
public:
  CUndoStep() = default;
  virtual ~CUndoStep() = default;
  CUndoStep(const CUndoStep &) = delete;
  CUndoStep &operator=(const CUndoStep &) = delete;

  virtual bool IsUndoable() const { return m_undoable; }
  virtual void SetUndoable(bool undoable) { m_undoable = undoable; }

  // What the history asks of a step: its command state (16 undone, 32 redone)
  // and undoing or redoing its change. The base step has no change of its own.
  virtual void SetState(int /*state*/) {}
  virtual void Undo() {}
  virtual void Redo() {}

  // A new record appended to the list (owned by the step).
  CUndoRecord *NewRecord();
  // Appends a record the step takes over.
  void AddRecord(std::unique_ptr<CUndoRecord> record);
  // The record at the index; null outside the list.
  CUndoRecord *GetRecord(int index) const;
  // The first / last record; null when there is none.
  CUndoRecord *GetFirstRecord() const;
  CUndoRecord *GetLastRecord() const;
  int GetRecordCount() const { return static_cast<int>(m_records.size()); }

private:
  std::vector<std::unique_ptr<CUndoRecord>> m_records;
  bool m_undoable = false;
};
