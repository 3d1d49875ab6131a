#pragma once
// The stock page of the browser bar: the stock tree (StockTree.h) in a tree control, wired to the
// document's operations and selection; its menus send the simulation commands to the frame.

#include <functional>
#include <memory>

#include "app/BrowserTreePage.h"
#include "app/StockTree.h"

class CStockView : public CBrowserTreePage {
public:
  CStockView(CKeltDoc *doc, wxWindow *parent);
  ~CStockView() override;
  StockTreeModel &Stock() { return *model_; }
  bool RunCommand(int id) override;
  // The deletion of the document's stock (the stock commands own it).
  std::function<void()> deleteStock;

private:
  class Host;
  bool Update(int hint, void *payload, bool fromTree) override { return model_->OnUpdate(hint, payload, fromTree); }
  bool DoubleClick(int item) override { return model_->DoubleClick(item); }
  std::vector<TreeMenuEntry> Menu() override { return model_->ContextMenu(); }
  std::vector<int> Commands() const override { return {STOCK_CMD_CUT, STOCK_CMD_COPY, STOCK_CMD_PASTE}; }

  std::unique_ptr<Host> host_;
  std::unique_ptr<StockTreeModel> model_;
};
