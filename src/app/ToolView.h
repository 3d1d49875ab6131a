#pragma once
// The tools page of the browser bar: the tools tree (ToolsTree.h) in a tree control, wired to the
// document's tool list, the status bar and the tool dialogs.

#include <functional>
#include <memory>

#include "app/BrowserTreePage.h"
#include "app/ToolsTree.h"

class CToolView : public CBrowserTreePage {
public:
  CToolView(CKeltDoc *doc, wxWindow *parent);
  ~CToolView() override;
  ToolsTreeModel &Tools() { return *model_; }
  bool RunCommand(int id) override;
  // The tools information sheet (the dialogs own it).
  std::function<void()> toolsInfo;

private:
  class Host;
  bool Update(int hint, void *payload, bool fromTree) override { return model_->OnUpdate(hint, payload, fromTree); }
  bool DoubleClick(int item) override { return model_->DoubleClick(item); }
  std::vector<TreeMenuEntry> Menu() override { return model_->ContextMenu(); }
  std::vector<int> Commands() const override {
    return {TOOLS_CMD_CUT, TOOLS_CMD_COPY, TOOLS_CMD_PASTE, TOOLS_CMD_EDIT, TOOLS_CMD_RENAME, TOOLS_CMD_INFORMATION};
  }
  std::vector<int> GlobalCommands() const override { return {TOOLS_CMD_INFORMATION}; }
  bool EditableLabels() const override { return true; }
  void OnEditLabelRequested(int handle) override;
  void OnBeginLabelEdit(wxTreeEvent &event);
  void OnEndLabelEdit(wxTreeEvent &event);
  void OnExpandChange(int item, bool expand) override;

  std::unique_ptr<Host> host_;
  std::unique_ptr<ToolsTreeModel> model_;
};
