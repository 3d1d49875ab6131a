#pragma once
// The geometry page of the browser bar: the geometry tree (GeomTree.h) in a tree control, wired
// to the document's database, its edit commands and the frame's open, import and stock commands.

#include <functional>
#include <memory>

#include "app/BrowserTreePage.h"
#include "app/GeomTree.h"

class CGeomView : public CBrowserTreePage {
public:
  CGeomView(CKeltDoc *doc, wxWindow *parent);
  ~CGeomView() override;
  GeomTreeModel &Geometry() { return *model_; }
  bool RunCommand(int id) override;
  // The deletion of the document's stock (the stock commands own it).
  std::function<void()> deleteStock;

private:
  class Host;
  bool Update(int hint, void *payload, bool fromTree) override { return model_->OnUpdate(hint, payload, fromTree); }
  bool DoubleClick(int item) override { return model_->DoubleClick(item); }
  std::vector<TreeMenuEntry> Menu() override { return model_->ContextMenu(); }
  std::vector<int> Commands() const override { return {GEOM_CMD_CUT, GEOM_CMD_COPY, GEOM_CMD_PASTE}; }
  // Presses reach the tree also while busy; the selection change is what busy ignores.
  bool IgnoresPresses() const override { return false; }
  bool EditableLabels() const override { return true; }
  void OnEditLabelRequested(int handle) override;
  void OnBeginLabelEdit(wxTreeEvent &event);
  void OnEndLabelEdit(wxTreeEvent &event);

  std::unique_ptr<Host> host_;
  std::unique_ptr<GeomTreeModel> model_;
};

// Sends a command to the main window as if chosen from its menu.
void browserSendCommand(int id);
// The frame's stock menu (Cylinder, Part Cylinder, Part Offset, Revolve, Import Stock).
std::vector<TreeMenuEntry> browserStockMenu();
