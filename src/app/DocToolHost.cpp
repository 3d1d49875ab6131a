/*
 * Forms a link in a chain of model hosts: the turning and drill tool commands are served here from
 * the document's tool manager, and the other commands go down through Previous(). Both library
 * methods build a model over the tools, run its dialog through RunLibrary and read the result back
 * from the model. EditOperationTool calls out through modelHost() instead of its own methods, so a
 * host installed on top of this one takes part too. The document is held by plain pointer and must
 * outlive the calls made here.
 */
#include "app/DocToolHost.h"

#include <string>
#include <vector>

#include <wx/app.h>

#include "app/AppServices.h"
#include "app/GuiHost.h"
#include "app/MainFrame.h"
#include "app/ViewHintRules.h"
#include "app/keltDoc1.h"
#include "dialogs/CreateSelectToolDlg.h"
#include "dialogs/FeedsSpeedsTable.h"
#include "dialogs/TurnDrillLibraryModel.h"
#include "dialogs/TurnToolLibraryModel.h"
#include "machining/mop.h"
#include "managers/mopman.h"
#include "model/CToolMan.h"

namespace {

// Null without an application, or when its top window is of another class. Callers test the result
// or pass it on as a null dialog parent.
CMainFrame *mainFrameOfApp() {
  return dynamic_cast<CMainFrame *>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

}  // namespace

// When no host was installed before, a plain ModelHost answers, so the forwarding methods need no
// null test. It is made on first use and shared by all objects of this class.
ModelHost *DocToolHost::Previous() {
  static ModelHost headless;
  return previous_ ? previous_ : &headless;
}

DocToolHost::DocToolHost(CKeltDoc *doc) : doc_(doc), previous_(modelHostInstall(this)) {}

// The previous host goes back only while this one is still the installed host; one installed later
// keeps its place.
DocToolHost::~DocToolHost() {
  if (modelHost() == this) modelHostInstall(previous_);
}

// Without a tool manager or a wx application no dialog runs: the active tool comes back as it was
// and *changed is false. The model lives only for this call, so what the caller needs is taken
// from it before the return.
ToolRef *DocToolHost::EditTurnTool(ToolRef *active, bool onTool, bool *changed) {
  *changed = false;
  CToolMan *tools = doc_->ToolManager();
  if (tools == nullptr || wxTheApp == nullptr) return active;
  TurnToolLibraryModel model(tools, this, doc_->Settings().modelUnits);
  if (const CFeedsSpeedsTable *table = doc_->FeedsTable()) model.materialNames = table->ToolMaterials();
  // These hints go straight to the document's views while the dialog is open, without passing
  // through updateAllViews, so the previous host does not get them.
  model.sendHint = [this](int hint) { doc_->UpdateViews(hint); };
  model.Open(active, onTool);
  CCreateSelectTurnToolDlg dialog(mainFrameOfApp(), &model);
  RunLibrary(&dialog);
  // Whatever ended the dialog, the tool it showed last becomes the active tool.
  *changed = model.toolsChanged;
  return model.current;
}

ToolRef *DocToolHost::EditDrillTool(ToolRef *active, bool onTool, bool *changed) {
  *changed = false;
  CToolMan *tools = doc_->ToolManager();
  if (tools == nullptr || wxTheApp == nullptr) return active;
  TurnDrillLibraryModel model(tools, this, doc_->Settings().modelUnits);
  if (const CFeedsSpeedsTable *table = doc_->FeedsTable()) model.materialNames = table->ToolMaterials();
  model.Open(active, onTool);
  {
    // The block destroys the dialog before the model is read below. The model is declared outside
    // it because the dialog holds a pointer to it.
    CCreateSelectDrillToolDlg dialog(mainFrameOfApp(), &model);
    RunLibrary(&dialog);
  }
  // Whatever ended the dialog, the tool it showed last and its holder become the active ones.
  tools->m_activeHolder = model.current ? model.currentHolder : nullptr;
  *changed = model.toolsChanged;
  return model.current;
}

// Library messages go to the frame's tool pane; without a main frame they are dropped. The end
// code is ignored, since the callers take their results from the model however the dialog ended.
void DocToolHost::RunLibrary(CToolLibraryDlg *dialog) {
  dialog->setStatusText = [](const std::string &text) {
    if (CMainFrame *frame = mainFrameOfApp()) frame->SetToolText(text.c_str());
  };
  if (runDialog)
    runDialog(dialog);
  else
    dialog->ShowModal();
}

// Without an operation or a tool on it nothing opens and the active tool is returned, or null when
// there is no tool manager. The operation's own tool pointer is not changed here.
ToolRef *DocToolHost::EditOperationTool(Mop *op) {
  CToolMan *tools = doc_->ToolManager();
  if (tools == nullptr || op == nullptr || op->tool == nullptr) return tools ? tools->m_activeTool : nullptr;
  // Kinds other than turning and drilling take the mill command, which editToolOn below does not
  // serve itself but hands to the previous host.
  const int id = op->tool->kind == TOOL_KIND_TURN    ? ID_TOOL_CREATE_TURN
                 : op->tool->kind == TOOL_KIND_DRILL ? ID_TOOL_CREATE_DRILL
                                                     : ID_TOOL_CREATE_MILL;
  bool changed = false;
  // The active tool is set before the status pane and the views are told, so a view that reads it
  // on the hint finds the new one.
  tools->m_activeTool = modelHost()->editToolOn(id, op->tool, &changed);
  modelHost()->setToolStatus(tools->m_activeTool);
  modelHost()->updateAllViews(MODEL_HINT_TOOLS_CHANGED, nullptr);
  if (changed) modelHost()->updateAllViews(MODEL_HINT_TOOL_EDITED, nullptr);
  return tools->m_activeTool;
}

ToolRef *DocToolHost::editTool(int commandId, ToolRef *active, bool *changed) {
  if (commandId == ID_TOOL_CREATE_TURN) return EditTurnTool(active, false, changed);
  if (commandId == ID_TOOL_CREATE_DRILL) return EditDrillTool(active, false, changed);
  return Previous()->editTool(commandId, active, changed);
}

ToolRef *DocToolHost::editToolOn(int commandId, ToolRef *tool, bool *changed) {
  if (commandId == ID_TOOL_CREATE_TURN) return EditTurnTool(tool, true, changed);
  if (commandId == ID_TOOL_CREATE_DRILL) return EditDrillTool(tool, true, changed);
  return Previous()->editToolOn(commandId, tool, changed);
}

// The previous host is told first. The pane keeps its old text when viewToolStatusText returns
// false.
void DocToolHost::setToolStatus(const ToolRef *tool) {
  Previous()->setToolStatus(tool);
  std::string text;
  CMainFrame *frame = mainFrameOfApp();
  if (frame && viewToolStatusText(tool, AppString(59140), &text)) frame->SetToolText(text.c_str());
}

// The previous host gets each hint; the document's views get only these two, so other hints end
// with the previous host.
void DocToolHost::updateAllViews(int hint, void *payload) {
  Previous()->updateAllViews(hint, payload);
  // The tool hints reach the document's views.
  if (hint == MODEL_HINT_TOOLS_CHANGED || hint == MODEL_HINT_TOOL_EDITED) doc_->UpdateViews(hint, payload);
}

// Tools are compared by address, so a different tool with equal values does not count as used.
// Without an operation manager or its operations the answer is false.
bool DocToolHost::IsToolUsedByOperations(const ToolRef *tool) {
  CMopMan *man = doc_->OperationManager();
  if (man == nullptr || man->Operations() == nullptr) return false;
  for (const Mop *op : man->OperationVector())
    if (op && op->tool == tool) return true;
  return false;
}

void DocToolHost::Message(int stringId) {
  AppMessageBox(AppString(stringId), wxOK | wxICON_EXCLAMATION);
}

// Everything else is the previous host's.
int DocToolHost::messageBox(const char *text, int buttons, int icon) { return Previous()->messageBox(text, buttons, icon); }
CLayerList *DocToolHost::layerList() { return Previous()->layerList(); }
MDataBase *DocToolHost::model() { return Previous()->model(); }
bool DocToolHost::hasOperationManager() { return Previous()->hasOperationManager(); }
bool DocToolHost::isRegionUsedByOperations(const Trace *trace) { return Previous()->isRegionUsedByOperations(trace); }
bool DocToolHost::replaceRegionInOperations(const Trace *oldTrace, Trace *newTrace) {
  return Previous()->replaceRegionInOperations(oldTrace, newTrace);
}
bool DocToolHost::removeRegionFromOperations(const Trace *trace) { return Previous()->removeRegionFromOperations(trace); }
bool DocToolHost::isBusy() { return Previous()->isBusy(); }
void DocToolHost::startCommand(int id) { Previous()->startCommand(id); }
void DocToolHost::showCsysManager() { Previous()->showCsysManager(); }
bool DocToolHost::askToolLibraryPath(bool save, std::string *path) { return Previous()->askToolLibraryPath(save, path); }
void DocToolHost::showError(int status) { Previous()->showError(status); }
void DocToolHost::setConstructionPlaneFrame(const double frame[12]) { Previous()->setConstructionPlaneFrame(frame); }
void DocToolHost::setHideGrid(int hide) { Previous()->setHideGrid(hide); }
void DocToolHost::setViewToFrame(const Point3 &target, const Point3 &up, const Point3 &sight) {
  Previous()->setViewToFrame(target, up, sight);
}
