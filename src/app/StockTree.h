#pragma once
// The stock tree without a window: the stock as the root and, under it, the operations that
// remove material (milling, hole-making, turning, turn drilling; set-ups never), each with the
// state of its simulated stock snapshot: none, stale or current. Selecting operations here
// selects them in the document; the menus start the simulation, export and delete the stock.

#include <cstdint>
#include <string>
#include <vector>

#include "app/GeomTree.h"
#include "app/TreeDragDrop.h"
#include "machining/mop.h"

struct Stock;

enum : int {
  STOCK_HINT_SELECTION = 57,
  STOCK_CMD_SIMULATE = 61465,
  STOCK_CMD_SIMULATE_UNTIL = 33073,
  STOCK_CMD_CUT = 57635,
  STOCK_CMD_COPY = 57634,
  STOCK_CMD_PASTE = 57637,
};

class StockTreeHost {
public:
  virtual ~StockTreeHost() = default;
  virtual bool HasDocument() { return true; }
  virtual bool IsBusy() { return false; }
  virtual std::vector<Mop *> Operations() { return {}; }
  virtual const Stock *ActiveStock() { return nullptr; }
  // The document's selection ring, and the operations commands act on (selected, else all).
  virtual std::vector<Mop *> SelectedOperations() { return {}; }
  virtual void SetActiveOperation(Mop * /*op*/, int /*notify*/) {}
  virtual void SetSelectedOperations(const std::vector<Mop *> & /*ops*/) {}
  virtual void SendHint(int /*hint*/, void * /*payload*/, bool /*fromTree*/) {}
  // The model database's selection of surfaces or curves, and its cut (one undo step).
  virtual bool HasSelectedObjects() { return false; }
  virtual void CutSelection() {}
  virtual void DeleteStock() {}
  virtual void StockMenu() {}
  virtual std::string PromptTip(int /*id*/) { return {}; }
};

// The snapshot image of an operation: none, stale, current.
int stockSnapshotImage(const Mop *op);
// Operations that remove material get an item.
bool stockTreeListsOperation(const Mop *op);

class StockTreeModel : public TreeDragDropModel {
public:
  explicit StockTreeModel(StockTreeHost *host);

  int Root() const { return root_; }
  bool IsOperationItem(int item) const;
  Mop *OperationOf(int item) const;
  int ItemOfOperation(const Mop *op) const;

  void RebuildTree();
  void ShowSelectedOperations();
  void UpdateItemStates();
  int AddOperationItem(Mop *op);
  // False when the hint is none of the tree's.
  bool OnUpdate(int hint, void *payload, bool fromTree);
  void OnSelectionChanged(int newItem);
  bool DoubleClick(int item);
  std::vector<TreeMenuEntry> ContextMenu();
  void OnCut();
  bool Updating() const { return updating_; }

  bool CanBeginDrag(int) const override { return false; }
  bool OnDeleteItem(int) override { return false; }

private:
  StockTreeHost *host_;
  int root_ = TREE_NO_ITEM;
  bool updating_ = false;
};
