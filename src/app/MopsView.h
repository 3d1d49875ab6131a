#pragma once
// The operations page of the browser bar: the operations tree (MopsTree.h) in a generic tree
// control, wired to the document. New operations announced with hint 25 go into the list here.

#include <functional>
#include <memory>

#include "app/MopsTree.h"
#include "app/TreeViewDragDrop.h"

class CKeltDoc;
class wxImageList;

class CMopsView : public CTreeViewDragDrop {
public:
  // A view of `doc` whose tree lives in `parent`.
  CMopsView(CKeltDoc *doc, wxWindow *parent);
  ~CMopsView() override;

  MopsTreeModel &Operations() { return *model_; }
  void OnUpdate(wxView *sender, wxObject *hint) override;
  // A page closes with its bar, never the document.
  bool OnClose(bool) override { return true; }
  // Runs a tree command (cut, copy, paste, delete, edit, rename, information); false when the id
  // is not one of them.
  bool RunCommand(int id);
  // The browser bar's page switches: the stock input, and a new or changed operation (hints 25
  // and 58 bring the operations page to the front).
  std::function<void()> showStockPage;
  std::function<void()> showOperationsPage;
  // The modal information sheet of the operations (command 32945).
  std::function<void()> showInformation;

private:
  class Host;
  bool IgnoresPresses() const override;
  bool EditableLabels() const override { return true; }
  void OnEditLabelRequested(int handle) override;
  void OnBeginLabelEdit(wxTreeEvent &event);
  void OnEndLabelEdit(wxTreeEvent &event);
  void OnExpanding(wxTreeEvent &event);
  void OnDoubleClick(wxMouseEvent &event);
  void OnRightDown(wxMouseEvent &event);
  bool OnTreeKey(int code) override;
  void OnMenu(wxCommandEvent &event);
  void OnViewCommand(wxCommandEvent &event);

  CKeltDoc *doc_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<MopsTreeModel> model_;
  std::unique_ptr<wxImageList> images_;
};
