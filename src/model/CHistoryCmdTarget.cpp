#include "model/CHistoryCmdTarget.h"

#include "model/CCommandHistory.h"
#include "model/CInteractiveCommand.h"
#include "model/ModelHost.h"

const CommandEntry<CHistoryCmdTarget> CHistoryCmdTarget::kCommands[3] = {
    {ID_HISTORY_UNDO, &CHistoryCmdTarget::OnUndo, &CHistoryCmdTarget::CanUndo},
    {ID_HISTORY_REDO, &CHistoryCmdTarget::OnRedo, &CHistoryCmdTarget::CanRedo},
    {ID_COMMAND_RECALL, &CHistoryCmdTarget::OnRecall, &CHistoryCmdTarget::CanRecall},
};

bool CHistoryCmdTarget::OnCommand(int id) { return commandRun(*this, kCommands, id); }

bool CHistoryCmdTarget::OnUpdate(int id, bool *enabled) const { return commandUpdate(*this, kCommands, id, enabled); }

CInteractiveCommand *CHistoryCmdTarget::ReceivingInput() const {
  if (m_context->frame == nullptr) return nullptr;
  auto *command = dynamic_cast<CInteractiveCommand *>(m_context->frame->GetActive());
  return command != nullptr && command->GetState() == COMMAND_STATE_INPUT ? command : nullptr;
}

void CHistoryCmdTarget::OnUndo() {
  if (CInteractiveCommand *command = ReceivingInput()) {
    command->UndoLastInput(command->m_pView);
  } else if (m_context->history != nullptr) {
    m_context->history->Undo();
  }
}

void CHistoryCmdTarget::OnRedo() {
  if (m_context->history != nullptr) m_context->history->Redo();
}

void CHistoryCmdTarget::OnRecall() {
  if (m_context->history == nullptr) return;
  auto *command = dynamic_cast<CInteractiveCommand *>(m_context->history->CreateRecallCommand());
  if (command != nullptr && command->GetState() != COMMAND_STATE_INPUT) command->Clone();
}

bool CHistoryCmdTarget::CanUndo() const {
  return ReceivingInput() != nullptr || (m_context->history != nullptr && m_context->history->IsUndoAvailable());
}

bool CHistoryCmdTarget::CanRedo() const {
  return m_context->history != nullptr && m_context->history->IsRedoAvailable();
}

bool CHistoryCmdTarget::CanRecall() const {
  return !modelHost()->isBusy() && m_context->history != nullptr && m_context->history->CanRecall();
}
