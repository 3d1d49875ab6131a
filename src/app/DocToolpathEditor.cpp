/*
 * Reaches the toolpath editor bar in two layers. DocToolpathEditor adds the busy test and supplies
 * the simulation's active operation; the relays test whether the host pane is shown and talk to
 * the bar. Relays() asks for the host anew on each call, so a frame that comes or goes is noticed
 * without any registration. Edits run the other way, through the active-operation check to the
 * operation manager.
 */
#include "app/DocToolpathEditor.h"

#include "app/DocSimulation.h"
#include "core/status.h"
#include "machining/mop.h"
#include "managers/mopman.h"

// ---------------------------------------------------------------------------------------------
// The frame's relays.

ToolpathEditorBar *ToolpathEditorRelays::OpenToolpathEditor(Mop *op) {
  if (!host_) return nullptr;
  // No return stands between the two cursor calls, so each begin meets its end.
  host_->BeginWaitCursor();
  ToolpathEditorBar *shown = nullptr;
  // While the pane is shown `op` is ignored: a second call closes the editor even for a different
  // operation. To switch operations in an open bar, ShowOperationToolpath is the way.
  if (host_->IsHostShown()) {
    host_->ShowHost(false);
    host_->UpdateAllViews(TOOLPATH_EDITOR_HINT_CLOSED);
  } else {
    host_->ShowHost(true);
    shown = host_->Bar();
    if (shown) shown->SetOperation(op);
  }
  host_->EndWaitCursor();
  return shown;
}

bool ToolpathEditorRelays::IsToolpathEditorShown() const { return host_ && host_->IsHostShown(); }

// The shown test also covers a null host, so host_ can be used after it. A null operation is
// passed on to the bar.
void ToolpathEditorRelays::ShowOperationToolpath(Mop *op) {
  if (!IsToolpathEditorShown()) return;
  if (ToolpathEditorBar *bar = host_->Bar()) bar->SetOperation(op);
}

void ToolpathEditorRelays::RefreshToolpathEditor() {
  if (!IsToolpathEditorShown()) return;
  if (ToolpathEditorBar *bar = host_->Bar()) bar->Refresh();
}

void ToolpathEditorRelays::SetToolpathEditorPosition(int index) {
  if (!IsToolpathEditorShown()) return;
  if (ToolpathEditorBar *bar = host_->Bar()) bar->ShowRecord(index);
}

// ---------------------------------------------------------------------------------------------
// The document's glue.

DocToolpathEditor::DocToolpathEditor(DocSimulation *simulation, std::function<ToolpathEditorHost *()> host,
                                     std::function<CMopMan *()> manager, std::function<bool()> busy)
    : sim_(simulation), host_(std::move(host)), manager_(std::move(manager)), busy_(std::move(busy)) {}

// Null has several causes: the program is busy, the editor was just hidden, or there is no host or
// bar.
void *DocToolpathEditor::OpenToolpathEditor() {
  if (busy_ && busy_()) return nullptr;
  return Relays().OpenToolpathEditor(sim_ ? sim_->GetActiveOperation() : nullptr);
}

void DocToolpathEditor::ShowActiveOperationToolpath() {
  if (busy_ && busy_()) return;
  Relays().ShowOperationToolpath(sim_ ? sim_->GetActiveOperation() : nullptr);
}

void DocToolpathEditor::RefreshToolpathEditor() {
  if (busy_ && busy_()) return;
  Relays().RefreshToolpathEditor();
}

void DocToolpathEditor::Refresh(int full) {
  (void)full;   // the bar re-reads its whole list
  RefreshToolpathEditor();
}

// The edit is accepted only when `op` is the very object the simulation has active, so an edit
// made on an operation that is no longer active changes nothing.
int DocToolpathEditor::EditActiveToolpath(Mop *op, Ring *picked, ClsList *cls) {
  CMopMan *manager = manager_ ? manager_() : nullptr;
  if (!op || !manager || !sim_ || op != sim_->GetActiveOperation()) return STATUS_ERR(ST_BAD_ARGS);
  return manager->ApplyToolpathEdit(op, picked, cls);
}

// Here `op` serves only the check; the manager is not given it.
int DocToolpathEditor::EditActiveToolpathRange(Mop *op, void *editor, Ring *picked, ClsList *cls, int absolute,
                                               double offset, double value) {
  CMopMan *manager = manager_ ? manager_() : nullptr;
  if (!op || !manager || !sim_ || op != sim_->GetActiveOperation()) return STATUS_ERR(ST_BAD_ARGS);
  return manager->ApplyToolpathEditRange(editor, picked, cls, absolute, offset, value);
}

bool DocToolpathEditor::IsToolpathEditorShown() const { return Relays().IsToolpathEditorShown(); }

bool DocToolpathEditor::OnCommand(int id) {
  if (id != CMD_TOOLPATH_EDITOR_COMMAND) return false;
  OnToolpathEditor();
  return true;
}

// For other ids it returns false and leaves *enabled alone. Busy comes first and disables; a shown
// editor stays enabled so that it can be closed whatever the active operation holds; otherwise an
// active operation with a non-null cls is needed.
bool DocToolpathEditor::OnUpdate(int id, bool *enabled) const {
  if (id != CMD_TOOLPATH_EDITOR_COMMAND) return false;
  if (busy_ && busy_()) {
    *enabled = false;
  } else if (IsToolpathEditorShown()) {
    *enabled = true;
  } else {
    const Mop *active = sim_ ? sim_->GetActiveOperation() : nullptr;
    *enabled = active && active->cls;
  }
  return true;
}

bool DocToolpathEditor::IsChecked(int id) const {
  return id == CMD_TOOLPATH_EDITOR_COMMAND && IsToolpathEditorShown();
}
