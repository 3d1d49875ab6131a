/*
 * Puts the tree model into a wx tree control and links both to the document. A user event is
 * turned into a model handle or command, the model changes its items and the operation list, and
 * Sync() then brings the control in line with the model. In the other direction the model reaches
 * the document through the nested Host, which looks up the managers at each call and does nothing,
 * or gives an empty answer, where one is absent. The document's hints come in through OnUpdate and
 * end in the same Sync(). The view also leaves a callback with the operation document, which its
 * destructor has to take back.
 */
#include "app/MopsView.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/CommandRouting.h"
#include "app/DocCommands.h"
#include "app/DocOperations.h"
#include "app/DocToolHost.h"
#include "app/KeltView.h"
#include "app/MopsInfoPage.h"
#include "app/keltDoc1.h"
#include "host/host.h"
#include "managers/mopman.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"

namespace {

// Placeholder pictures: a coloured square per image, the out-of-date image of each pair in red.
wxImageList *MakeImages() {
  // The list is filled strictly in index order, since Add() appends: picture i must be the i-th
  // one added, or the MOPS_IMAGE values would point at wrong pictures.
  auto *list = new wxImageList(16, 16, true, MOPS_IMAGE_COUNT);
  for (int i = 0; i < MOPS_IMAGE_COUNT; ++i) {
    wxImage image(16, 16);
    // The operation and rotation pictures are out of date in blocks of two (4 and 5, 8 and 9);
    // between tool and machine set-up it is the odd index of each pair. So 11 is red, while 10 and
    // 29 are not.
    const bool stale = i == MOPS_IMAGE_OP_CHANGED || i == MOPS_IMAGE_OP_CHANGED + 1 || i == MOPS_IMAGE_ROTATE_CHANGED ||
                       i == MOPS_IMAGE_ROTATE_CHANGED + 1 ||
                       (i > MOPS_IMAGE_TOOL && i < MOPS_IMAGE_MACHINE_SETUP && i % 2 == 1);
    const unsigned char r = stale ? 220 : 60, g = stale ? 40 : 140, b = stale ? 40 : 200;
    image.SetRGB(wxRect(0, 0, 16, 16), 255, 255, 255);
    image.SetRGB(wxRect(3, 3, 10, 10), r, g, b);
    // White becomes transparent, so the 3-pixel border around the 10-pixel square lets the tree's
    // background through.
    image.SetMaskColour(255, 255, 255);
    list->Add(wxBitmap(image));
  }
  return list;
}

}  // namespace

// The tree's host over the document.
class CMopsView::Host : public MopsTreeHost {
public:
  Host(CKeltDoc *doc, CMopsView *view) : doc_(doc), view_(view) {}
  CMopMan *Manager() override { return doc_->OperationManager(); }
  // The leading :: is needed: without it the call would find this method and recurse without end.
  bool IsBusy() override { return ::IsBusy() != 0; }
  void SetActiveOperation(Mop *op, int notify) override {
    if (DocOperations *ops = doc_->OperationDocument()) ops->SetActiveOperation(op, notify);
  }
  // There is an active operation only while exactly one is selected; none, two or more give null.
  Mop *ActiveOperation() override {
    const std::vector<Mop *> s = SelectedOperations();
    return s.size() == 1 ? s[0] : nullptr;
  }
  std::vector<Mop *> SelectedOperations() override {
    DocOperations *ops = doc_->OperationDocument();
    return ops ? ops->SelectedOperations() : std::vector<Mop *>{};
  }
  void SetSelectedOperations(const std::vector<Mop *> &list) override {
    if (DocOperations *ops = doc_->OperationDocument()) ops->SetSelectedOperations(list);
  }
  void SendHint(int hint, void *payload, bool fromTree) override {
    // The hint is a local object and ends with this call, so a view must take what it needs during
    // its OnUpdate and not keep the address.
    ViewHint h(hint, payload);
    doc_->UpdateAllViews(fromTree ? view_ : nullptr, &h);
  }
  bool AskYesNo(const char *question) override {
    return wxMessageBox(question, AppName(), wxYES_NO | wxICON_QUESTION) == wxYES;
  }
  void Beep() override { wxBell(); }
  void Message(const char *text) override { wxMessageBox(text, AppName(), wxOK | wxICON_INFORMATION); }
  bool ToolInList(const ToolRef *tool) override {
    CToolMan *tools = doc_->ToolManager();
    if (!tools) return false;
    // Only addresses are compared and the tool is never read, so the question can also be put for
    // a pointer whose tool has already been freed.
    return std::any_of(tools->m_tools.begin(), tools->m_tools.end(), [&](const ToolPtr &t) { return t.get() == tool; });
  }
  bool CurveInModel(const Trace *trace) override {
    return doc_->DataBase() && doc_->DataBase()->FindCurveOfTrace(trace) != nullptr;
  }
  ToolRef *ActiveTool() override { return doc_->ToolManager() ? doc_->ToolManager()->m_activeTool : nullptr; }
  void SetActiveTool(ToolRef *tool) override {
    if (doc_->ToolManager()) doc_->ToolManager()->m_activeTool = tool;
  }
  bool HasCurves() override { return doc_->DataBase() && doc_->DataBase()->GetCurveCount() > 0; }
  void EditFeeds(Mop *op, MopFeeds *feeds) override {
    if (doc_->Commands()) doc_->Commands()->EditTurnFeeds(op, feeds);
  }
  void EditOperation(Mop *op) override {
    // The manager receives the address of this function's own copy of the pointer, so a different
    // pointer written there does not reach the caller.
    if (CMopMan *man = Manager()) man->EditOperation(&op);
  }
  // A turning operation's clearance item edits the one record of the side it machines; a
  // turn-drilling operation's its face record.
  void EditTurnClearance(Mop *, ClearancePlane *clearance, int side) override {
    // One slot per side, with the other two left null: side 2 calls EditTurnClearance(null, null,
    // clearance). The side is checked before it is used as an index.
    ClearancePlane *planes[3] = {};
    if (side < 0 || side > 2 || !clearance) return;
    planes[side] = clearance;
    doc_->EditTurnClearance(planes[0], planes[1], planes[2]);
  }
  void EditClearance(Mop *, ClearancePlane *clearance) override {
    if (clearance) doc_->EditTurnFaceClearance(clearance);
  }
  void EditTool(Mop *op) override {
    if (DocToolHost *host = doc_->ToolHost()) host->EditOperationTool(op);
  }
  void ShowStockPage() override {
    if (view_->showStockPage) view_->showStockPage();
  }
  void RefreshToolpathEditor() override {
    if (DocOperations *ops = doc_->OperationDocument()) ops->RefreshToolpathEditor(1);
  }
  // The machine item opens the turning machine set-up.
  void OpenMachineSetup() override {
    if (CMopMan *man = Manager()) man->OnSetupTurningMachine();
  }

private:
  static wxString AppName() { return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(); }
  CKeltDoc *doc_;
  CMopsView *view_;
};

// The base starts with a null model because the model is a member and is not built yet. The host
// comes before the model, which takes its pointer; the member order in the class keeps this so,
// and on destruction the model goes before the host.
CMopsView::CMopsView(CKeltDoc *doc, wxWindow *parent)
    : CTreeViewDragDrop(nullptr), doc_(doc), host_(std::make_unique<Host>(doc, this)),
      model_(std::make_unique<MopsTreeModel>(host_.get())) {
  SetModel(model_.get());
  SetDocument(doc);
  doc->AddView(this);
  wxGenericTreeCtrl *tree =
      CreateTree(parent, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_HIDE_ROOT);
  images_.reset(MakeImages());
  // SetImageList leaves the ownership here, unlike AssignImageList, so images_ has to stay alive
  // as long as the tree uses it.
  tree->SetImageList(images_.get());
  tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CMopsView::OnBeginLabelEdit, this);
  tree->Bind(wxEVT_TREE_END_LABEL_EDIT, &CMopsView::OnEndLabelEdit, this);
  tree->Bind(wxEVT_TREE_ITEM_EXPANDING, &CMopsView::OnExpanding, this);
  // Collapsing shares the handler of expanding, which tells the two apart by the event type.
  tree->Bind(wxEVT_TREE_ITEM_COLLAPSING, &CMopsView::OnExpanding, this);
  tree->Bind(wxEVT_LEFT_DCLICK, &CMopsView::OnDoubleClick, this);
  tree->Bind(wxEVT_RIGHT_DOWN, &CMopsView::OnRightDown, this);
  tree->Bind(wxEVT_MENU, &CMopsView::OnMenu, this);
  if (DocOperations *ops = doc->OperationDocument()) {
    // The callback holds this view's address and must not outlive it. It returns false when the
    // model made no item; otherwise the tree is refilled before the page is brought forward.
    ops->insertOperation = [this](Mop *op) {
      const bool placed = model_->AddOperationItem(op) != TREE_NO_ITEM;
      if (placed) Sync();
      if (placed && showOperationsPage) showOperationsPage();
      return placed;
    };
  }
  showInformation = [this] { ShowMopsInformation(Tree(), doc_); };
  // The frame's routing offers commands to the page whose tree has the focus.
  Bind(wxEVT_MENU, &CMopsView::OnViewCommand, this);
  // The model's items must exist before the first Sync(), which has nothing to show until then.
  model_->RebuildTree();
  Sync();
}

void CMopsView::OnViewCommand(wxCommandEvent &event) {
  // The information sheet answers with or without the focus.
  if (event.GetId() == WxCommandId(MOPS_CMD_INFORMATION)) {
    if (showInformation) showInformation();
    return;
  }
  // Without the focus these ids are skipped below, so a Copy meant for another page does not act
  // on the operations.
  if (HasTreeFocus()) {
    for (int id : {MOPS_CMD_CUT, MOPS_CMD_COPY, MOPS_CMD_PASTE, MOPS_CMD_DELETE, MOPS_CMD_COPY_OPERATION,
                   MOPS_CMD_PASTE_OPERATION, MOPS_CMD_EDIT, MOPS_CMD_RENAME})
      if (event.GetId() == WxCommandId(id)) {
        RunCommand(id);
        return;
      }
  }
  event.Skip();
}

CMopsView::~CMopsView() {
  // First the callback is cleared, since a call after this point would run on a destroyed view.
  if (doc_ && doc_->OperationDocument()) doc_->OperationDocument()->insertOperation = nullptr;
  // The control lives in the parent window and may still send events after this view is gone, so
  // the handlers are unbound and the image list is detached before images_ frees it.
  if (wxGenericTreeCtrl *tree = Tree()) {
    tree->Unbind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CMopsView::OnBeginLabelEdit, this);
    tree->Unbind(wxEVT_TREE_END_LABEL_EDIT, &CMopsView::OnEndLabelEdit, this);
    tree->Unbind(wxEVT_TREE_ITEM_EXPANDING, &CMopsView::OnExpanding, this);
    tree->Unbind(wxEVT_TREE_ITEM_COLLAPSING, &CMopsView::OnExpanding, this);
    tree->Unbind(wxEVT_LEFT_DCLICK, &CMopsView::OnDoubleClick, this);
    tree->Unbind(wxEVT_RIGHT_DOWN, &CMopsView::OnRightDown, this);
    tree->Unbind(wxEVT_MENU, &CMopsView::OnMenu, this);
    tree->SetImageList(nullptr);
  }
  // Leaves the document's views without closing the document (a page is no main view).
  if (wxDocument *doc = GetDocument()) doc->GetViews().DeleteObject(this);
  // With no document set, the base destructor has nothing left to leave. The ordinary removal of a
  // last view would make wxWidgets delete the document.
  SetDocument(nullptr);
}

bool CMopsView::IgnoresPresses() const { return ::IsBusy() != 0; }

void CMopsView::OnUpdate(wxView *sender, wxObject *hint) {
  // A null hint or one of another class ends here, as the cast gives null for both; such updates
  // leave the tree untouched.
  const auto *h = dynamic_cast<const ViewHint *>(hint);
  if (!h || !Tree()) return;
  model_->OnUpdate(h->Hint(), h->Data(), sender == this);
  Sync();
  // The page comes forward after the refill, so it already shows the new or changed operation.
  if ((h->Hint() == MOPS_HINT_OPERATION_ADDED || h->Hint() == MOPS_HINT_OPERATION_CHANGED) && showOperationsPage)
    showOperationsPage();
}

// Cut and delete share one model call, so a change to OnCut changes both. The ids are the MOPS_CMD
// values, not the ones wx events carry.
bool CMopsView::RunCommand(int id) {
  switch (id) {
    case MOPS_CMD_CUT:
    case MOPS_CMD_DELETE: model_->OnCut(); break;
    case MOPS_CMD_COPY:
    case MOPS_CMD_COPY_OPERATION: model_->OnCopy(); break;
    case MOPS_CMD_PASTE:
    case MOPS_CMD_PASTE_OPERATION: model_->OnPaste(); break;
    case MOPS_CMD_EDIT: model_->OnEdit(); break;
    case MOPS_CMD_RENAME:
      // Rename leaves without the Sync() below, because the label's edit field has just been
      // opened; OnEndLabelEdit does the refill. It counts as handled even when the caret is not on
      // an operation.
      if (model_->IsOperationItem(model_->Caret())) OnEditLabelRequested(model_->Caret());
      return true;
    default: return false;
  }
  Sync();
  return true;
}

void CMopsView::OnEditLabelRequested(int handle) {
  const wxTreeItemId id = ItemOf(handle);
  if (!id.IsOk() || !Tree()) return;
  // The edit field exists once the begin notification let it be made.
  if (wxTextCtrl *edit = Tree()->EditLabel(id)) edit->SetMaxLength(kMopsLabelLimit);
}

void CMopsView::OnBeginLabelEdit(wxTreeEvent &event) {
  if (!model_->BeginLabelEdit(HandleOf(event.GetItem()))) event.Veto();
}

void CMopsView::OnEndLabelEdit(wxTreeEvent &event) {
  // Ended either way, the field's text is taken (cancelled: the unchanged name, which is taken).
  const wxString text =
      event.IsEditCancelled() ? wxString::FromUTF8(model_->Label(HandleOf(event.GetItem()))) : event.GetLabel();
  // The text is cut before the conversion to UTF-8, so the limit counts characters and not bytes.
  // It also holds for an edit field that did not get its limit from OnEditLabelRequested.
  model_->EndLabelEdit(std::string(text.Left(kMopsLabelLimit).utf8_str()));
  event.Veto();   // the model's label is shown by the refill
  // The refill waits until the control has finished with this event; done here, it could remove
  // the very item whose edit is ending.
  CallAfter([this] { Sync(); });
}

void CMopsView::OnExpanding(wxTreeEvent &event) {
  const int handle = HandleOf(event.GetItem());
  model_->OnExpand(handle, event.GetEventType() == wxEVT_TREE_ITEM_EXPANDING);
  // Just this item's picture is set. A full refill inside the notification could take away the
  // item being opened or closed.
  if (Tree()) Tree()->SetItemImage(event.GetItem(), model_->Image(handle));
  event.Skip();
}

void CMopsView::OnDoubleClick(wxMouseEvent &event) {
  int flags = 0;
  const wxTreeItemId id = Tree()->HitTest(event.GetPosition(), flags);
  // A handled double-click may have changed labels or pictures, so a refill follows; otherwise the
  // event goes on to the control.
  if (!model_->DoubleClick(HandleOf(id))) event.Skip();
  else Sync();
}

void CMopsView::OnRightDown(wxMouseEvent &event) {
  if (::IsBusy()) return;
  const std::vector<MopsMenuEntry> entries = model_->ContextMenu();
  if (!entries.empty()) {
    // The menu can live on the stack because PopupMenu returns only once it is closed. The chosen
    // entry arrives as a menu event at the tree, where OnMenu takes it.
    wxMenu menu;
    for (const MopsMenuEntry &e : entries) {
      if (e.id == 0) menu.AppendSeparator();
      else menu.Append(WxCommandId(e.id), wxString::FromUTF8(e.label));
    }
    Tree()->PopupMenu(&menu, event.GetPosition());
  }
}

void CMopsView::OnMenu(wxCommandEvent &event) {
  if (event.GetId() == WxCommandId(MOPS_CMD_INFORMATION)) {
    if (showInformation) showInformation();
    return;
  }
  // The tree's own commands; the others (generate, post, simulate) go on to the frame.
  for (int id : {MOPS_CMD_CUT, MOPS_CMD_COPY, MOPS_CMD_PASTE, MOPS_CMD_EDIT, MOPS_CMD_RENAME})
    if (event.GetId() == WxCommandId(id)) {
      // The loop passes on the plain id, since the switch in RunCommand would not recognise the
      // translated one from the event.
      RunCommand(id);
      return;
    }
  event.Skip();
}

// The delete key runs the cut command; false leaves the other keys to the caller.
bool CMopsView::OnTreeKey(int code) {
  if (code != WXK_DELETE) return false;
  RunCommand(MOPS_CMD_CUT);
  return true;
}
