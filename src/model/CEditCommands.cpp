#include "model/CEditCommands.h"

#include "model/CMopDependencyChecker.h"
#include "model/CSelectionMan.h"
#include "model/MDataBase.h"
#include "model/MDataBaseClipBoard.h"

void editSetObjectStep(CInputStep *step, int id, const char *label, const char *prompt) {
  step->id = id;
  step->label = label;
  step->prompt = prompt;
  step->inputKind = TYPED_NONE;
  step->valueCount = 0;
  step->objectStep = 1;
  step->selectionMode = PICK_TOGGLE;
}

void editSetEndStep(CInputStep *step) {
  step->id = 0;
  step->label.clear();
  step->prompt.clear();
  step->inputKind = -1;
  step->clickHandling = kClickEndStep;
}

bool editHasSelection(const CommandContext *context) {
  const MDataBase *db = context->db;
  return db != nullptr && (!db->m_selCurves.IsEmpty() || !db->m_selSurfaces.IsEmpty());
}

ObjectList editSelectedObjects(const CommandContext *context) {
  ObjectList objects;
  if (context->db == nullptr) return objects;
  objects = context->db->m_selCurves.Objects();
  MDataBase::AppendObjects(objects, context->db->m_selSurfaces.Objects());
  return objects;
}

namespace {

// Force for "not used" and Yes; used objects stay for No.
bool forceOf(int answer) { return answer != MOP_CONFIRM_NO; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Add and remove given objects

CAddObjectsCmd::CAddObjectsCmd(CommandContext *context, const ObjectList *added, const ObjectList *removed)
    : CInteractiveCommand(context, 0) {
  ClearAllLists();
  MDataBase *db = context->db;
  const bool some = (added != nullptr && !added->empty()) || (removed != nullptr && !removed->empty());
  if (db == nullptr || !some) {
    End(true);
    return;
  }
  if (added != nullptr) MDataBase::SortByType(*added, &m_addedCurves, &m_addedSurfaces);
  if (removed != nullptr && !removed->empty()) {
    const int answer = db->GetDependencyChecker()->ConfirmObjects(*removed);
    db->TrashObjects(*removed, forceOf(answer), &m_deletedCurves, &m_deletedSurfaces);
  }
  FinishWithOperations(false);
}

// ---------------------------------------------------------------------------------------------
// Copy and cut

CCopyCmd::CCopyCmd(CommandContext *context, int cut) : CInteractiveCommand(context, 0), m_cut(cut != 0 ? 1 : 0) {
  SetUndoable(true);
  SetStepCount(1);
  editSetObjectStep(&m_steps[0], STEP_COPY_OBJECTS, kInvalidSelectionLabel, kSelectObjectsPrompt);
  editSetEndStep(&m_steps[1]);
  ShowStepPrompt();
  if (editHasSelection(context)) Apply();
}

int CCopyCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  if (m_steps[m_current].id != STEP_COPY_OBJECTS || event != COMMAND_EVENT_SELECTION) return 0;
  m_picked = Context()->selection != nullptr ? Context()->selection->GetPickedObjects() : nullptr;
  if (!m_picked || m_picked->empty()) {
    ShowError();
    m_steps[m_current].pickBegun = 0;   // the next click starts a new pick
    return 0;
  }
  Apply();
  return 0;
}

// Works on the current selection: the picker selected what was picked.
void CCopyCmd::Apply() {
  MDataBase *db = Context()->db;
  if (db == nullptr) return;
  if (m_cut == 0) {
    db->CopyToClipboard();
    Commit();
  } else {
    const int answer = db->GetDependencyChecker()->ConfirmObjects(editSelectedObjects(Context()));
    db->CopySelectionToClipboard(forceOf(answer), &m_deletedCurves, &m_deletedSurfaces);
    db->GetDependencyChecker()->RemoveCurves(m_deletedCurves);
    FinishWithOperations(false);
  }
  if (m_state != COMMAND_STATE_FINISHED) Advance();
}

// ---------------------------------------------------------------------------------------------
// Paste

CPasteCmd::CPasteCmd(CommandContext *context) : CInteractiveCommand(context, 0) {
  SetUndoable(true);
  SetStepCount(1);
  m_steps[0].id = STEP_PASTE;
  m_steps[0].prompt = kSelectObjectsPrompt;
  m_steps[0].inputKind = TYPED_NONE;
  m_steps[0].valueCount = 0;
  editSetEndStep(&m_steps[1]);
  ShowStepPrompt();
  MDataBase *db = context->db;
  if (db == nullptr || db->GetClipboard()->IsEmpty()) return;
  db->PasteFromClipboard(&m_addedCurves, &m_addedSurfaces);
  Finish(false);
  if (m_state != COMMAND_STATE_FINISHED) Advance();
}

// ---------------------------------------------------------------------------------------------
// Delete

CDeleteCmd::CDeleteCmd(CommandContext *context) : CInteractiveCommand(context, 0) {
  SetUpSteps();
  if (editHasSelection(context)) DeleteSelection();
}

CDeleteCmd::CDeleteCmd(CommandContext *context, const ObjectList &objects) : CInteractiveCommand(context, 0) {
  SetUpSteps();
  // An empty list does nothing (the command waits at its step); otherwise the finish ends it.
  if (!objects.empty()) DeleteList(objects);
}

CDeleteCmd::CDeleteCmd(CommandContext *context, int commandId) : CInteractiveCommand(context, commandId) {
  SetUpSteps();
  if (editHasSelection(context)) DeleteSelection();
}

void CDeleteCmd::SetUpSteps() {
  SetUndoable(true);
  SetStepCount(1);
  editSetObjectStep(&m_steps[0], STEP_DELETE_OBJECTS, kInvalidSelectionLabel, kSelectObjectsPrompt);
  editSetEndStep(&m_steps[1]);
  ShowStepPrompt();
}

int CDeleteCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  if (m_steps[m_current].id != STEP_DELETE_OBJECTS || event != COMMAND_EVENT_SELECTION) return 0;
  m_picked = Context()->selection != nullptr ? Context()->selection->GetPickedObjects() : nullptr;
  if (!m_picked || m_picked->empty()) {
    ShowError();
    m_steps[m_current].pickBegun = 0;   // the next click starts a new pick
    return 0;
  }
  DeleteSelection();
  return 0;
}

void CDeleteCmd::DeleteList(const ObjectList &objects) {
  MDataBase *db = Context()->db;
  if (db == nullptr) return;
  const int answer = db->GetDependencyChecker()->ConfirmObjects(objects);
  db->TrashObjects(objects, forceOf(answer), &m_deletedCurves, &m_deletedSurfaces);
  FinishWithOperations(false);
}

void CDeleteCmd::DeleteSelection() {
  MDataBase *db = Context()->db;
  if (db == nullptr || !editHasSelection(Context())) {
    End(true);
    return;
  }
  const int answer = db->GetDependencyChecker()->ConfirmObjects(editSelectedObjects(Context()));
  db->TrashSelected(MODEL_SCOPE_SELECTION | MODEL_KIND_CURVES | MODEL_KIND_SURFACES, forceOf(answer),
                    &m_deletedCurves, &m_deletedSurfaces);
  FinishWithOperations(false);
  if (m_state != COMMAND_STATE_FINISHED) Advance();
}

void CDeleteCmd::Redo() {
  m_current = 0;
  CInteractiveCommand::Redo();
}
