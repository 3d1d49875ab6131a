#include "app/TreeViewDragDrop.h"

#include <wx/dragimag.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

namespace {

// The model handle an item of the control stands for.
class HandleData : public wxTreeItemData {
public:
  explicit HandleData(int handle) : handle_(handle) {}
  int Handle() const { return handle_; }

private:
  int handle_;
};

}  // namespace

CTreeViewDragDrop::~CTreeViewDragDrop() {
  delete dragImage_;
  if (wxGenericTreeCtrl *tree = tree_.get()) {
    tree->Unbind(wxEVT_LEFT_DOWN, &CTreeViewDragDrop::OnLeftDown, this);
    tree->Unbind(wxEVT_LEFT_UP, &CTreeViewDragDrop::OnLeftUp, this);
    tree->Unbind(wxEVT_MOTION, &CTreeViewDragDrop::OnMotion, this);
    tree->Unbind(wxEVT_KEY_DOWN, &CTreeViewDragDrop::OnKeyDown, this);
    // The control may outlive the view (a page deleted before its window): no handler may stay.
    tree->Unbind(wxEVT_SET_FOCUS, &CTreeViewDragDrop::OnFocus, this);
    tree->Unbind(wxEVT_KILL_FOCUS, &CTreeViewDragDrop::OnFocus, this);
  }
}

wxGenericTreeCtrl *CTreeViewDragDrop::CreateTree(wxWindow *parent, long treeStyle) {
  auto *tree = new wxGenericTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     treeStyle | wxTR_MULTIPLE | wxBORDER_SIMPLE);
  tree_ = tree;
  tree->Bind(wxEVT_LEFT_DOWN, &CTreeViewDragDrop::OnLeftDown, this);
  tree->Bind(wxEVT_LEFT_UP, &CTreeViewDragDrop::OnLeftUp, this);
  tree->Bind(wxEVT_MOTION, &CTreeViewDragDrop::OnMotion, this);
  tree->Bind(wxEVT_KEY_DOWN, &CTreeViewDragDrop::OnKeyDown, this);
  tree->Bind(wxEVT_SET_FOCUS, &CTreeViewDragDrop::OnFocus, this);
  tree->Bind(wxEVT_KILL_FOCUS, &CTreeViewDragDrop::OnFocus, this);
  return tree;
}

void CTreeViewDragDrop::OnFocus(wxFocusEvent &event) {
  focused_ = event.GetEventType() == wxEVT_SET_FOCUS;
  if (tree_) tree_->Refresh();
  event.Skip();
}

wxTreeItemId CTreeViewDragDrop::ItemOf(int handle) const {
  auto it = items_.find(handle);
  return it == items_.end() ? wxTreeItemId() : it->second;
}

int CTreeViewDragDrop::HandleOf(const wxTreeItemId &id) const {
  if (!id.IsOk() || !tree_) return TREE_NO_ITEM;
  const auto *data = dynamic_cast<const HandleData *>(tree_->GetItemData(id));
  return data ? data->Handle() : TREE_NO_ITEM;
}

void CTreeViewDragDrop::Sync() {
  wxGenericTreeCtrl *tree = tree_.get();
  if (!tree || !model_) return;
  syncing_ = true;
  tree->Freeze();
  tree->DeleteAllItems();
  items_.clear();
  // A hidden root holds the model's top-level items.
  const wxTreeItemId root = tree->AddRoot(wxString());
  std::vector<std::pair<int, wxTreeItemId>> stack;
  const auto &top = model_->Children(TREE_NO_ITEM);
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(*it, root);
  std::vector<int> expand;
  // Depth first, in display order.
  while (!stack.empty()) {
    auto [handle, parent] = stack.back();
    stack.pop_back();
    const int image = model_->Image(handle);
    const wxTreeItemId id =
        tree->AppendItem(parent, wxString::FromUTF8(model_->Label(handle)), image, model_->SelectedImage(handle),
                         new HandleData(handle));
    items_[handle] = id;
    if (model_->IsExpanded(handle)) expand.push_back(handle);
    const auto &children = model_->Children(handle);
    for (auto c = children.rbegin(); c != children.rend(); ++c) stack.emplace_back(*c, id);
  }
  for (int handle : expand) tree->Expand(items_[handle]);
  for (const auto &[handle, id] : items_)
    if (model_->IsSelected(handle) && model_->IsVisible(handle)) tree->SelectItem(id, true);
  if (const wxTreeItemId caret = ItemOf(model_->Caret()); caret.IsOk()) tree->SetFocusedItem(caret);
  tree->Thaw();
  syncing_ = false;
  AfterSync();
}

void CTreeViewDragDrop::OnLeftDown(wxMouseEvent &event) {
  wxGenericTreeCtrl *tree = tree_.get();
  if (!tree || !model_ || IgnoresPresses()) return;
  int flags = 0;
  const wxTreeItemId id = tree->HitTest(event.GetPosition(), flags);
  const bool onItem = (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                                wxTREE_HITTEST_ONITEMSTATEICON)) != 0;
  const bool onLabel = (flags & wxTREE_HITTEST_ONITEMLABEL) != 0;
  const int handle = HandleOf(id);
  const TreeClickResult result = model_->LeftDown(handle, onItem && handle != 0, onLabel && handle != 0,
                                                  EditableLabels(), event.ShiftDown(), event.ControlDown(),
                                                  event.GetX(), event.GetY());
  if (result == TREE_CLICK_NONE) {
    event.Skip();   // the expand button, the indent or empty space: the control's own
    return;
  }
  tree->SetFocus();
  Sync();
  if (result == TREE_CLICK_EDIT_LABEL) OnEditLabelRequested(handle);
}

void CTreeViewDragDrop::OnMotion(wxMouseEvent &event) {
  wxGenericTreeCtrl *tree = tree_.get();
  if (!tree || !model_) return;
  if (model_->Dragging()) {
    if (dragImage_) dragImage_->Move(event.GetPosition());
    int flags = 0;
    const wxTreeItemId id = tree->HitTest(event.GetPosition(), flags);
    if (id.IsOk() && id != highlighted_) {
      if (dragImage_) dragImage_->Hide();
      if (highlighted_.IsOk()) tree->SetItemDropHighlight(highlighted_, false);
      tree->SetItemDropHighlight(id, true);
      highlighted_ = id;
      model_->SetDropTarget(HandleOf(id));
      tree->Update();
      if (dragImage_) dragImage_->Show();
    }
    return;
  }
  if (event.LeftIsDown()) {
    const int dragW = wxSystemSettings::GetMetric(wxSYS_DRAG_X, tree);
    const int dragH = wxSystemSettings::GetMetric(wxSYS_DRAG_Y, tree);
    const int item = model_->MouseMove(event.GetX(), event.GetY(), dragW > 0 ? dragW : 4, dragH > 0 ? dragH : 4);
    if (item != TREE_NO_ITEM && model_->BeginDrag(item)) {
      MakeDragImage(event.GetPosition());
      return;
    }
  }
  event.Skip();
}

void CTreeViewDragDrop::MakeDragImage(const wxPoint &point) {
  wxGenericTreeCtrl *tree = tree_.get();
  highlighted_ = wxTreeItemId();
  delete dragImage_;
  dragImage_ = nullptr;
  const wxTreeItemId id = ItemOf(model_->DraggedItem());
  if (!id.IsOk()) return;
  // The dragged items' labels, drawn by the toolkit.
  dragImage_ = new wxDragImage(tree->GetItemText(id));
  wxRect rect;
  tree->GetBoundingRect(id, rect, true);
  if (!dragImage_->BeginDrag(point - rect.GetTopLeft(), tree, false)) {
    delete dragImage_;
    dragImage_ = nullptr;
  } else {
    dragImage_->Show();
    dragImage_->Move(point);
  }
  if (!tree->HasCapture()) tree->CaptureMouse();
}

void CTreeViewDragDrop::EndDrag(const wxPoint &point) {
  wxGenericTreeCtrl *tree = tree_.get();
  if (dragImage_) {
    dragImage_->Hide();
    dragImage_->EndDrag();
    delete dragImage_;
    dragImage_ = nullptr;
  }
  if (tree->HasCapture()) tree->ReleaseMouse();
  if (highlighted_.IsOk()) tree->SetItemDropHighlight(highlighted_, false);
  highlighted_ = wxTreeItemId();
  if (!tree->GetClientRect().Contains(point)) model_->EndDragOutside([this] { return ConfirmDelete(); });
  else model_->EndDragInside();
  Sync();
}

void CTreeViewDragDrop::OnLeftUp(wxMouseEvent &event) {
  wxGenericTreeCtrl *tree = tree_.get();
  if (!tree || !model_) return;
  if (model_->Dragging()) {
    EndDrag(event.GetPosition());
    return;
  }
  const bool pending = model_->PendingSelect();
  model_->LeftUp(event.ShiftDown(), event.ControlDown());
  if (pending) Sync();
  event.Skip();
}

void CTreeViewDragDrop::OnKeyDown(wxKeyEvent &event) {
  const int code = event.GetKeyCode();
  if (!model_ || OnTreeKey(code)) return;
  if (code != WXK_UP && code != WXK_DOWN) {
    event.Skip();
    return;
  }
  if (model_->Key(code == WXK_UP ? TREE_KEY_UP : TREE_KEY_DOWN, event.ShiftDown())) Sync();
}

bool CTreeViewDragDrop::ConfirmDelete() {
  return wxMessageBox("Okay to delete?", wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                      wxYES_NO | wxICON_QUESTION, tree_.get()) == wxYES;
}
