/*
 * Keeps commands in three lists: done, undone and waiting for redo, and finished ones held until
 * they are deleted. Undo and Redo move a command between the ends of the first two, so the newest
 * goes first. Adding a command empties the undone and finished lists. The history deletes what its
 * lists hold, so a command may sit in only one of them at a time.
 */
#include "model/CCommandHistory.h"

#include <algorithm>
#include <unordered_set>

#include "model/MDataBase.h"

namespace {

bool holds(const std::vector<CUndoStep *> &list, const CUndoStep *command) {
  return std::find(list.begin(), list.end(), command) != list.end();
}

// The objects the records of the commands point at, each once.
void collectRecorded(const std::vector<CUndoStep *> &commands, std::unordered_set<MObject *> *out,
                     ObjectList *order) {
  for (const CUndoStep *command : commands) {
    for (int i = 0; i < command->GetRecordCount(); ++i) {
      const CUndoRecord *record = command->GetRecord(i);
      for (const ObjectList *list : {&record->m_added, &record->m_deleted, &record->m_changed}) {
        for (MObject *object : *list) {
          if (out->insert(object).second && order != nullptr)
            order->push_back(object);
        }
      }
    }
  }
}

} // namespace

// An object recorded by commands in two lists is held back at the first call and released with the
// last list that refers to it.
CCommandHistory::~CCommandHistory() {
  FreeCommands(&m_done);
  FreeCommands(&m_undone);
  FreeCommands(&m_finished);
}

void CCommandHistory::FreeCommands(std::vector<CUndoStep *> *list) {
  std::vector<CUndoStep *> commands;
  // Emptying the list before deleting keeps the commands being freed out of the search for objects
  // still in use below.
  commands.swap(*list);
  std::unordered_set<MObject *> freed;
  ObjectList candidates;
  // The records must be read while the commands still exist.
  if (m_db != nullptr)
    collectRecorded(commands, &freed, &candidates);
  for (CUndoStep *command : commands)
    delete command;
  if (candidates.empty())
    return;
  std::unordered_set<MObject *> kept;
  collectRecorded(m_done, &kept, nullptr);
  collectRecorded(m_undone, &kept, nullptr);
  collectRecorded(m_finished, &kept, nullptr);
  std::erase_if(candidates, [&kept](MObject *object) { return kept.count(object) != 0; });
  m_db->DestroyTrashed(candidates);
}

void CCommandHistory::ResetRecall() {
  m_recallKind = RECALL_NONE;
  m_commandCount = 0;
  m_undoAvailable = false;
}

void CCommandHistory::AddCommand(CUndoStep *command) {
  if (command == nullptr)
    return;
  // A command kept as finished that commits after all now belongs to the done
  // list.
  std::erase(m_finished, command);
  std::erase(m_undone, command);
  if (!holds(m_done, command))
    m_done.push_back(command);
  ClearUndone();
  m_commandCount = static_cast<int>(m_done.size());
  m_undoAvailable = true;
  DeleteFinished();
}

bool CCommandHistory::Undo() {
  if (m_done.empty()) {
    m_undoAvailable = false;
    return false;
  }
  // With A, B and C done, this takes C, leaving two done and one undone; the next Redo brings C
  // back.
  CUndoStep *command = m_done.back();
  m_done.pop_back();
  if (m_done.empty())
    m_undoAvailable = false;
  command->SetState(COMMAND_STATE_UNDONE);
  command->Undo();
  m_undone.push_back(command);
  m_redoAvailable = true;
  m_commandCount = static_cast<int>(m_done.size());
  return true;
}

bool CCommandHistory::Redo() {
  if (m_undone.empty()) {
    m_redoAvailable = false;
    return false;
  }
  CUndoStep *command = m_undone.back();
  m_undone.pop_back();
  if (m_undone.empty())
    m_redoAvailable = false;
  command->SetState(COMMAND_STATE_REDONE);
  command->Redo();
  m_done.push_back(command);
  m_undoAvailable = true;
  m_commandCount = static_cast<int>(m_done.size());
  return true;
}

void CCommandHistory::ClearDone() {
  FreeCommands(&m_done);
  m_undoAvailable = false;
}

void CCommandHistory::ClearUndone() {
  FreeCommands(&m_undone);
  m_redoAvailable = false;
}

void CCommandHistory::AddFinished(CUndoStep *command) {
  // A command already in a list is refused, since a second entry would lead to a second delete.
  if (command == nullptr || holds(m_done, command) || holds(m_undone, command) || holds(m_finished, command))
    return;
  m_finished.push_back(command);
}

void CCommandHistory::DeleteFinished() { FreeCommands(&m_finished); }

bool CCommandHistory::IsMeasureRecall() const {
  return m_recallKind >= RECALL_MEASURE_VERTEX && m_recallKind <= RECALL_MEASURE_ANGLE;
}

bool CCommandHistory::CanRecall() {
  if (IsMeasureRecall())
    return true;
  m_commandCount = static_cast<int>(m_done.size());
  return m_commandCount > 0;
}

CUndoStep *CCommandHistory::CreateRecallCommand() {
  if (IsMeasureRecall())
    return m_measureFactory ? m_measureFactory(m_recallKind) : nullptr;
  // Hands out the last done command itself, not a copy; the history still owns it.
  return m_done.empty() ? nullptr : m_done.back();
}
