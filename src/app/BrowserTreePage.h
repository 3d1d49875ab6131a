#pragma once
// What the geometry, tools and stock pages of the browser share: a view of the document whose
// tree control shows a tree model, with placeholder images, right-click menus built from the
// model's entries, the model's double-click, the Delete key and the frame's commands while the
// tree has the focus.

#include <memory>
#include <vector>

#include "app/GeomTree.h"
#include "app/TreeViewDragDrop.h"

class CKeltDoc;
class wxImageList;

class CBrowserTreePage : public CTreeViewDragDrop {
public:
  ~CBrowserTreePage() override;
  void OnUpdate(wxView *sender, wxObject *hint) override;
  // A page closes with its bar, never the document.
  bool OnClose(bool) override { return true; }
  // Runs one of the tree's commands; false when the id is not one of them.
  virtual bool RunCommand(int id) = 0;

protected:
  CBrowserTreePage(CKeltDoc *doc, TreeDragDropModel *model);
  // Pops the menu up at the point of the tree's window.
  void PopupMenu(const std::vector<TreeMenuEntry> &entries, const wxPoint &at);
  // Makes the control in `parent` with the styles and `imageCount` placeholder pictures.
  void Create(wxWindow *parent, long treeStyle, int imageCount);
  // The tree's reaction to a hint; false when it has none.
  virtual bool Update(int hint, void *payload, bool fromTree) = 0;
  virtual bool DoubleClick(int item) = 0;
  virtual std::vector<TreeMenuEntry> Menu() = 0;
  // The commands the frame offers the page while its tree has the focus.
  virtual std::vector<int> Commands() const = 0;
  // Commands the page answers with or without the focus.
  virtual std::vector<int> GlobalCommands() const { return {}; }
  bool IgnoresPresses() const override;
  bool OnTreeKey(int code) override;
  // The control expands or collapses an item: the model notes it (the selection stays).
  virtual void OnExpandChange(int item, bool expand) { Model()->Expand(item, expand); }

  CKeltDoc *doc_;

private:
  void OnDoubleClick(wxMouseEvent &event);
  void OnRightDown(wxMouseEvent &event);
  void OnMenu(wxCommandEvent &event);
  void OnViewCommand(wxCommandEvent &event);
  void OnExpanding(wxTreeEvent &event);

  std::unique_ptr<wxImageList> images_;
};

// The sender of the update hints of a page: the document's views, this page as sender or none.
void browserSendHint(CKeltDoc *doc, wxView *page, int hint, void *payload, bool fromPage);
