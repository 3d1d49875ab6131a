#include "model/CCommandHistory.h"

#include <algorithm>

namespace {

bool holds(const std::vector<CUndoStep *> &list, const CUndoStep *command) {
  return std::find(list.begin(), list.end(), command) != list.end();
}

void freeAll(std::vector<CUndoStep *> *list) {
  std::vector<CUndoStep *> commands;
  commands.swap(*list);
  for (CUndoStep *command : commands)
    delete command;
}

} // namespace

CCommandHistory::~CCommandHistory() {
  freeAll(&m_done);
  freeAll(&m_undone);
  freeAll(&m_finished);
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
  freeAll(&m_done);
  m_undoAvailable = false;
}

void CCommandHistory::ClearUndone() {
  freeAll(&m_undone);
  m_redoAvailable = false;
}

void CCommandHistory::AddFinished(CUndoStep *command) {
  if (command == nullptr || holds(m_done, command) || holds(m_undone, command) || holds(m_finished, command))
    return;
  m_finished.push_back(command);
}

void CCommandHistory::DeleteFinished() { freeAll(&m_finished); }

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
  return m_done.empty() ? nullptr : m_done.back();
}
