/*
 * Joins a GeomTreeModel to a wx tree control. The nested host answers the model's questions from
 * the document and turns its requests into hints, edit commands and menu commands. The page passes
 * hints, double clicks, edit commands and label edits on to the model. The host holds a plain
 * pointer to the document, which must therefore outlive the page.
 */
#include "app/GeomView.h"

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/CommandRouting.h"
#include "app/DocOperations.h"
#include "app/keltDoc1.h"
#include "host/host.h"
#include "managers/mopman.h"
#include "model/CEditCmdTarget.h"
#include "model/CEditCommands.h"
#include "model/MDataBase.h"

void browserSendCommand(int id) {
  wxWindow *top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (!top) return;
  wxCommandEvent event(wxEVT_MENU, WxCommandId(id));
  event.SetEventObject(top);
  // ProcessEvent runs the handlers before it returns, so the command has been carried out, not
  // just queued, when the caller goes on.
  top->GetEventHandler()->ProcessEvent(event);
}

std::vector<TreeMenuEntry> browserStockMenu() {
  return {{33312, "Cylinder Stock"},
          {33329, "Part Cylinder Stock"},
          {33332, "Part Offset Stock"},
          {33316, "Revolve Stock"},
          {32906, "Import Stock"}};
}

// The tree's host over the document.
class CGeomView::Host : public GeomTreeHost {
public:
  Host(CKeltDoc *doc, CGeomView *view) : doc_(doc), view_(view) {}
  MDataBase *DataBase() override { return doc_->DataBase(); }
  bool IsBusy() override { return ::IsBusy() != 0; }
  std::vector<Mop *> Operations() override {
    CMopMan *man = doc_->OperationManager();
    return man && man->Operations() ? man->OperationVector() : std::vector<Mop *>{};
  }
  const Stock *ActiveStock() override {
    DocOperations *ops = doc_->OperationDocument();
    return ops ? ops->ActiveStock() : nullptr;
  }
  void SendHint(int hint, void *payload, bool fromTree) override {
    browserSendHint(doc_, view_, hint, payload, fromTree);
  }
  void Beep() override { wxBell(); }
  void CutSelection() override { Start(ID_EDIT_CUT); }
  void CutAll(int kind) override {
    MDataBase *db = doc_->DataBase();
    if (!db) return;
    // Everything of the kind becomes the selection, then goes as one cut.
    ObjectList all, none;
    for (MObject *object : (kind == MODEL_KIND_CURVES ? db->m_curves : db->m_surfaces).Items())
      if ((object->m_listState & MODEL_LIST_TRASH) == 0) all.push_back(object);
    // Both selections are replaced, the other kind with an empty list, or the cut would also take
    // objects selected earlier. With three curves, one in the trash, cutting all curves selects no
    // surfaces and two curves.
    SendHint(GEOM_HINT_SURFACE_SELECTION, db->SelectSurfaces(kind == MODEL_KIND_CURVES ? &none : &all), false);
    SendHint(GEOM_HINT_CURVE_SELECTION, db->SelectCurves(kind == MODEL_KIND_CURVES ? &all : &none), false);
    Start(ID_EDIT_CUT);
  }
  void CopySelection() override { Start(ID_EDIT_COPY); }
  void Paste() override { Start(ID_EDIT_PASTE); }
  void DeleteStock() override {
    if (view_->deleteStock) view_->deleteStock();
  }
  void OpenPart() override { browserSendCommand(kOpenCommand); }
  void StockMenu() override {
    // The mouse position is in screen coordinates, while the popup is placed in the tree's own.
    if (view_->Tree()) view_->PopupMenu(browserStockMenu(), view_->Tree()->ScreenToClient(wxGetMousePosition()));
  }
  void ImportCurves() override { browserSendCommand(GEOM_CMD_IMPORT_CURVES); }

  static constexpr int kOpenCommand = 57601;   // File Open

private:
  void Start(int id) {
    if (CEditCmdTarget *target = doc_->EditTarget()) target->StartCommand(id);
  }
  CKeltDoc *doc_;
  CGeomView *view_;
};

// The model keeps a raw pointer to the host. Since host_ is declared before model_, it is built
// first and destroyed last; keep that order.
CGeomView::CGeomView(CKeltDoc *doc, wxWindow *parent)
    : CBrowserTreePage(doc, nullptr), host_(std::make_unique<Host>(doc, this)),
      model_(std::make_unique<GeomTreeModel>(host_.get())) {
  SetModel(model_.get());
  Create(parent, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS, GEOM_IMAGE_COUNT);
  Tree()->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CGeomView::OnBeginLabelEdit, this);
  Tree()->Bind(wxEVT_TREE_END_LABEL_EDIT, &CGeomView::OnEndLabelEdit, this);
  model_->RebuildTree();
  Sync();
}

// The members are destroyed before the base class, which holds the tree. Unbinding first keeps a
// late label event from reaching a model that is gone.
CGeomView::~CGeomView() {
  if (wxGenericTreeCtrl *tree = Tree()) {
    tree->Unbind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CGeomView::OnBeginLabelEdit, this);
    tree->Unbind(wxEVT_TREE_END_LABEL_EDIT, &CGeomView::OnEndLabelEdit, this);
  }
}

// True means the id belongs to this page, even if the model found nothing to do.
bool CGeomView::RunCommand(int id) {
  switch (id) {
    case GEOM_CMD_CUT: model_->OnCut(); return true;
    case GEOM_CMD_COPY: model_->OnCopy(); return true;
    case GEOM_CMD_PASTE: model_->OnPaste(); return true;
    default: return false;
  }
}

void CGeomView::OnEditLabelRequested(int handle) {
  const wxTreeItemId id = ItemOf(handle);
  if (!id.IsOk() || !Tree()) return;
  // EditLabel gives null when OnBeginLabelEdit vetoes the edit, so there may be no text field to
  // limit.
  if (wxTextCtrl *edit = Tree()->EditLabel(id)) edit->SetMaxLength(128);
}

void CGeomView::OnBeginLabelEdit(wxTreeEvent &event) {
  if (!model_->BeginLabelEdit(HandleOf(event.GetItem()))) event.Veto();
}

void CGeomView::OnEndLabelEdit(wxTreeEvent &event) {
  // A cancelled edit hands the model its present label, so every BeginLabelEdit that was accepted
  // is still followed by EndLabelEdit.
  const wxString text =
      event.IsEditCancelled() ? wxString::FromUTF8(model_->Label(HandleOf(event.GetItem()))) : event.GetLabel();
  // The cut counts characters and comes before the UTF-8 conversion, so none is split: 128 letters
  // "ü" pass whole as 256 bytes.
  model_->EndLabelEdit(std::string(text.Left(128).utf8_str()));
  event.Veto();   // the refilled group shows the new name
  // Sync waits until the control has finished with this event, because it may still be using the
  // edited item.
  CallAfter([this] { Sync(); });
}
