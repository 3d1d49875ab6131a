#pragma once
// The common base of the browser trees: a view of the document whose window is a generic tree
// control. The control only shows the plain model (TreeDragDrop.h): presses, moves, releases and
// the Up and Down keys go to the model, which decides the selection, the drag and the drop; the
// control is refilled from the model after each change. Dragging shows a drag image and ends in
// the tree (a move behind the drop target) or outside it ("Okay to delete?").

#include <unordered_map>

#include <wx/docview.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

#include "app/TreeDragDrop.h"

#include <wx/dragimag.h>

class CTreeViewDragDrop : public wxView {
public:
  ~CTreeViewDragDrop() override;

  // Makes the tree control in `parent` with the base styles and `treeStyle`.
  wxGenericTreeCtrl *CreateTree(wxWindow *parent, long treeStyle);
  wxGenericTreeCtrl *Tree() const { return tree_.get(); }
  TreeDragDropModel *Model() const { return model_; }
  // Shows the model in the control.
  void Sync();
  // The control's item of a model item, and back.
  wxTreeItemId ItemOf(int handle) const;
  int HandleOf(const wxTreeItemId &id) const;
  // True while the control has the keyboard focus.
  bool HasTreeFocus() const { return focused_; }

  void OnDraw(wxDC *) override {}

  // The mouse and key handlers (public so that tests can drive the real control).
  void OnLeftDown(wxMouseEvent &event);
  void OnLeftUp(wxMouseEvent &event);
  void OnMotion(wxMouseEvent &event);
  void OnKeyDown(wxKeyEvent &event);

protected:
  explicit CTreeViewDragDrop(TreeDragDropModel *model) : model_(model) {}
  void SetModel(TreeDragDropModel *model) { model_ = model; }
  // A key the derived tree handles before the base (Delete); true when handled.
  virtual bool OnTreeKey(int /*code*/) { return false; }
  // Busy trees ignore presses (operations, tools, stock).
  virtual bool IgnoresPresses() const { return false; }
  virtual bool EditableLabels() const { return false; }
  // Asks before a drop outside deletes; the base asks "Okay to delete?".
  virtual bool ConfirmDelete();
  virtual void OnEditLabelRequested(int /*handle*/) {}
  // The control's item for a model item was made (images are set by the base).
  virtual void AfterSync() {}

private:
  void OnFocus(wxFocusEvent &event);
  void EndDrag(const wxPoint &point);
  void MakeDragImage(const wxPoint &point);

  TreeDragDropModel *model_;
  wxWeakRef<wxGenericTreeCtrl> tree_;
  std::unordered_map<int, wxTreeItemId> items_;
  wxDragImage *dragImage_ = nullptr;
  wxTreeItemId highlighted_;
  bool focused_ = false;
  bool syncing_ = false;
};
