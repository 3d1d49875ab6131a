/*
 * Connects the tools tree model to a document, the status bar, the tool dialogs and a tree
 * control. Commands and label edits enter through the page, which translates between control items
 * and model handles; the model does the work and reaches the document through Host. Changes come
 * back as hints that make the model rebuild, and Sync then brings the control in line with it.
 */
#include "app/ToolView.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/MainFrame.h"
#include "app/keltDoc1.h"
#include "dialogs/TurnToolInfoPage.h"
#include "host/host.h"
#include "managers/mopman.h"
#include "model/CToolMan.h"
#include "model/ModelHost.h"

// The tree's host over the document.
class CToolView::Host : public ToolsTreeHost {
public:
  Host(CKeltDoc *doc, CToolView *view) : doc_(doc), view_(view) {}
  CToolMan *Tools() override { return doc_->ToolManager(); }
  bool IsBusy() override { return ::IsBusy() != 0; }
  std::vector<Mop *> Operations() override {
    CMopMan *man = doc_->OperationManager();
    return man && man->Operations() ? man->OperationVector() : std::vector<Mop *>{};
  }
  void SendHint(int hint, void *payload, bool fromTree) override {
    browserSendHint(doc_, view_, hint, payload, fromTree);
  }
  void Message(const char *text) override {
    wxMessageBox(wxString::FromUTF8(text), wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                 wxOK | wxICON_EXCLAMATION);
  }
  void Tone() override { wxBell(); }
  void SetToolStatus(const ToolRef *tool) override { modelHost()->setToolStatus(tool); }
  void SetStatusText(const std::string &text) override {
    // The name is shown as it is, never read as a format.
    if (auto *frame = dynamic_cast<CMainFrame *>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr))
      frame->SetMessageText(text.c_str());
  }
  // Opens the dialog for the tool's kind; a kind other than turning or drilling gets the milling
  // one. The tool the dialog returns becomes the active tool and is shown in the status bar, and
  // the tree is told to rebuild only when the dialog reports a change.
  void EditTool(ToolRef *tool) override {
    CToolMan *tools = Tools();
    if (!tools || !tool) return;
    const int id = tool->kind == TOOL_KIND_TURN    ? ID_TOOL_CREATE_TURN
                   : tool->kind == TOOL_KIND_DRILL ? ID_TOOL_CREATE_DRILL
                                                   : ID_TOOL_CREATE_MILL;
    bool changed = false;
    tools->m_activeTool = modelHost()->editToolOn(id, tool, &changed);
    modelHost()->setToolStatus(tools->m_activeTool);
    if (changed) SendHint(TOOLS_HINT_TOOLS_CHANGED, nullptr, false);
  }
  void ToolsInfo() override {
    if (view_->toolsInfo) view_->toolsInfo();
  }

private:
  CKeltDoc *doc_;
  CToolView *view_;
};

CToolView::CToolView(CKeltDoc *doc, wxWindow *parent)
    : CBrowserTreePage(doc, nullptr), host_(std::make_unique<Host>(doc, this)),
      model_(std::make_unique<ToolsTreeModel>(host_.get())) {
  SetModel(model_.get());
  Create(parent, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS, TOOLS_IMAGE_COUNT);
  Tree()->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CToolView::OnBeginLabelEdit, this);
  Tree()->Bind(wxEVT_TREE_END_LABEL_EDIT, &CToolView::OnEndLabelEdit, this);
  model_->RebuildTree();
  Sync();
  toolsInfo = [this, doc] { ShowTurnToolInformation(Tree(), doc); };
}

// model_ is destroyed after this body but before the base page, so the label handlers, which use
// the model, are detached first.
CToolView::~CToolView() {
  if (wxGenericTreeCtrl *tree = Tree()) {
    tree->Unbind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CToolView::OnBeginLabelEdit, this);
    tree->Unbind(wxEVT_TREE_END_LABEL_EDIT, &CToolView::OnEndLabelEdit, this);
  }
}

bool CToolView::RunCommand(int id) {
  switch (id) {
    case TOOLS_CMD_CUT: model_->OnCut(); return true;
    case TOOLS_CMD_COPY: model_->OnCopy(); return true;
    case TOOLS_CMD_PASTE: model_->OnPaste(); return true;
    case TOOLS_CMD_EDIT: model_->OnEdit(); return true;
    case TOOLS_CMD_RENAME:
      // OnRename only checks that the caret is on a tool item; opening the editor then raises the
      // begin event, where the model notes which tool is being renamed.
      if (model_->OnRename()) OnEditLabelRequested(model_->Caret());
      return false;
    case TOOLS_CMD_INFORMATION: host_->ToolsInfo(); return false;
    default: return false;
  }
}

void CToolView::OnEditLabelRequested(int handle) {
  const wxTreeItemId id = ItemOf(handle);
  if (!id.IsOk() || !Tree()) return;
  // EditLabel gives null when the edit was vetoed, so there may be no text control to limit.
  if (wxTextCtrl *edit = Tree()->EditLabel(id)) edit->SetMaxLength(kToolsLabelLimit);
}

void CToolView::OnBeginLabelEdit(wxTreeEvent &event) {
  if (!model_->BeginLabelEdit(HandleOf(event.GetItem()))) event.Veto();
}

void CToolView::OnEndLabelEdit(wxTreeEvent &event) {
  // A cancelled edit is passed on with the label unchanged, so that the model still forgets the
  // tool it was renaming. That name is already in the list, so nothing is renamed.
  const wxString text =
      event.IsEditCancelled() ? wxString::FromUTF8(model_->Label(HandleOf(event.GetItem()))) : event.GetLabel();
  model_->EndLabelEdit(std::string(text.Left(kToolsLabelLimit).utf8_str()));
  event.Veto();   // the rebuild after the rename shows the new name
  // Sync waits until this event has been handled, so the items are not replaced while the control
  // is still ending its edit.
  CallAfter([this] { Sync(); });
}

void CToolView::OnExpandChange(int item, bool expand) {
  // Collapsing a tool deselects the operations below it.
  if (expand) model_->Expand(item);
  else model_->Collapse(item);
}
