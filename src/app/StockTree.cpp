/*
 * Shows the stock as a root row with one child for each operation that can cut it. OnUpdate turns
 * document hints into a full rebuild, a refresh of the existing rows or one inserted row, while
 * OnSelectionChanged carries the user's choice back to the host. The flag updating_ keeps
 * selection changes made by a rebuild or refresh from being taken for the user's. Rows hold plain
 * Mop pointers that the tree does not own.
 */
#include "app/StockTree.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "machining/stock.h"

namespace {

// The length is bounded by the field, so a name that fills it without a terminator is still read
// correctly.
std::string NameOf(const Mop *op) { return std::string(op->name, strnlen(op->name, sizeof op->name)); }

}  // namespace

// Staleness is asked only of an operation that has a snapshot.
int stockSnapshotImage(const Mop *op) {
  if (!mopHasSnapshot(op)) return GEOM_IMAGE_NO_SNAPSHOT;
  return mopIsSnapshotStale(op) ? GEOM_IMAGE_SNAPSHOT_STALE : GEOM_IMAGE_SNAPSHOT_CURRENT;
}

// RebuildTree and AddOperationItem both filter through this, so a row added singly would also
// survive a rebuild.
bool stockTreeListsOperation(const Mop *op) {
  const int cls = mopGetClass(op);
  return cls == MOP_CLASS_MILLING || cls == MOP_CLASS_DRILLING || cls == MOP_CLASS_TURNING ||
         cls == MOP_CLASS_TURN_DRILLING;
}

StockTreeModel::StockTreeModel(StockTreeHost *host) : host_(host) {
  onSelectionChanged = [this](int, int newItem) { OnSelectionChanged(newItem); };
}

// Nonzero data alone is not enough, because the root carries -1; the image must also be one of the
// three snapshot images.
bool StockTreeModel::IsOperationItem(int item) const {
  const int image = Image(item);
  return Exists(item) && Data(item) != 0 &&
         (image == GEOM_IMAGE_SNAPSHOT_CURRENT || image == GEOM_IMAGE_SNAPSHOT_STALE || image == GEOM_IMAGE_NO_SNAPSHOT);
}

Mop *StockTreeModel::OperationOf(int item) const {
  return IsOperationItem(item) ? reinterpret_cast<Mop *>(Data(item)) : nullptr;
}

int StockTreeModel::ItemOfOperation(const Mop *op) const {
  if (!op || !Exists(root_)) return TREE_NO_ITEM;
  for (int item : Children(root_))
    if (OperationOf(item) == op) return item;
  return TREE_NO_ITEM;
}

void StockTreeModel::RebuildTree() {
  // Without a document the old rows stay as they are.
  if (!host_->HasDocument()) return;
  updating_ = true;
  DeleteAll();
  const Stock *stock = host_->ActiveStock();
  // The data -1 marks the stock row; OnCut recognises it by that value.
  root_ = Insert(TREE_NO_ITEM, TREE_INSERT_LAST, geomStockLabel(stock), stock ? GEOM_IMAGE_STOCK : GEOM_IMAGE_STOCK_NONE,
                 -1);
  for (Mop *op : host_->Operations()) {
    if (!stockTreeListsOperation(op)) continue;
    Insert(root_, TREE_INSERT_LAST, NameOf(op), stockSnapshotImage(op), reinterpret_cast<intptr_t>(op));
  }
  // Expanded before the selection is shown, because ShowSelectedOperations walks visible rows and
  // would miss children of a closed root.
  Expand(root_);
  ShowSelectedOperations();
  updating_ = false;
}

void StockTreeModel::ShowSelectedOperations() {
  if (!Exists(root_)) return;
  ClearSelection(true);
  const std::vector<Mop *> selectedOps = host_->SelectedOperations();
  const std::unordered_set<const Mop *> selected(selectedOps.begin(), selectedOps.end());
  // The operations commands act on: the selected ones, else all.
  const size_t acting = selectedOps.empty() ? host_->Operations().size() : selectedOps.size();
  bool any = false;
  for (int h = root_; h != TREE_NO_ITEM; h = NextVisible(h)) {
    Mop *op = OperationOf(h);
    if (!op || selected.count(op) == 0) continue;
    // A single acting operation also gets the caret; with several, rows are only marked and the
    // caret is left alone.
    if (acting == 1) {
      SetCaret(h);
      SetSelected(h, true);
      any = true;
      break;
    }
    SetSelected(h, true);
    any = true;
  }
  if (!any) SetSelected(root_, true);
}

// Refreshes labels, images and selection in place, so the rows and their order survive. Operation
// names are not read again; a rename goes through RebuildTree.
void StockTreeModel::UpdateItemStates() {
  if (!Exists(root_)) return;
  ClearSelection(true);
  updating_ = true;
  const Stock *stock = host_->ActiveStock();
  SetLabel(root_, geomStockLabel(stock));
  const int image = geomStockStateImage(stock);
  SetImage(root_, image, image);
  SetData(root_, -1);
  const std::vector<Mop *> selectedOps = host_->SelectedOperations();
  const std::unordered_set<const Mop *> selected(selectedOps.begin(), selectedOps.end());
  if (selectedOps.empty()) SetSelected(root_, true);
  for (int item : Children(root_)) {
    Mop *op = OperationOf(item);
    if (!op) continue;
    const int opImage = stockSnapshotImage(op);
    SetImage(item, opImage, opImage);
    SetSelected(item, selected.count(op) != 0);
  }
  updating_ = false;
}

// The new row goes after the last selected operation row, else first if the root leads the
// selection, else at the end. With rows A, B, C and A and B selected, it lands between B and C.
int StockTreeModel::AddOperationItem(Mop *op) {
  if (!Exists(root_) || !stockTreeListsOperation(op)) return TREE_NO_ITEM;
  int after = TREE_INSERT_LAST;
  int lastSelected = TREE_NO_ITEM;
  for (int item : Children(root_))
    if (IsSelected(item) && IsOperationItem(item)) lastSelected = item;
  if (lastSelected != TREE_NO_ITEM) after = lastSelected;
  else if (GetFirstSelectedItem() == root_) after = TREE_INSERT_FIRST;
  const int item = Insert(root_, after, NameOf(op), stockSnapshotImage(op), reinterpret_cast<intptr_t>(op));
  if (item == TREE_NO_ITEM) return item;
  const std::vector<Mop *> selected = host_->SelectedOperations();
  SetSelected(item, std::find(selected.begin(), selected.end(), op) != selected.end());
  // Done for the first operation only, so a root the user has closed later stays closed.
  if (host_->Operations().size() < 2) Expand(root_);
  SetCaret(item);
  Expand(item);
  return item;
}

// Returns false for a hint the tree has no use for.
bool StockTreeModel::OnUpdate(int hint, void *payload, bool /*fromTree*/) {
  switch (hint) {
    case GEOM_HINT_PART_NEW:
    case GEOM_HINT_MODEL_CHANGED:
    case GEOM_HINT_OPERATION_CHANGED:
    case GEOM_HINT_RENAMED:
    case GEOM_HINT_REMOVED:
    case GEOM_HINT_PASTED:
    case GEOM_HINT_STOCK_PAGE: RebuildTree(); break;
    case GEOM_HINT_STOCK_CHANGED:
    case GEOM_HINT_SIMULATED: UpdateItemStates(); break;
    case GEOM_HINT_OPERATION_ADDED: {
      auto *op = static_cast<Mop *>(payload);
      // An operation that already has a row is refreshed, so a repeated hint adds no duplicate.
      if (ItemOfOperation(op) != TREE_NO_ITEM) UpdateItemStates();
      else AddOperationItem(op);
      break;
    }
    default: return false;
  }
  return true;
}

// Up to one selected operation makes the row newly reached the active one; the stock row gives
// null and so clears it. Two or more clear the active operation and pass the whole list.
void StockTreeModel::OnSelectionChanged(int newItem) {
  if (host_->IsBusy() || updating_) return;
  std::vector<Mop *> ops;
  for (int h = GetFirstSelectedItem(); h != TREE_NO_ITEM; h = GetNextSelectedItem(h))
    if (Mop *op = OperationOf(h)) ops.push_back(op);
  if (ops.size() < 2) {
    host_->SetActiveOperation(OperationOf(newItem), 1);
    return;
  }
  host_->SetActiveOperation(nullptr, 1);
  host_->SetSelectedOperations(ops);
  // Sent last, so that receivers find the new list in the host. OnUpdate has no case for this
  // hint, so the tree does not rebuild in answer to its own selection.
  host_->SendHint(STOCK_HINT_SELECTION, nullptr, true);
}

// True means the click is used up, which includes a busy host and a single operation row, where
// nothing opens. False comes back when the selection is not exactly one row.
bool StockTreeModel::DoubleClick(int item) {
  if (host_->IsBusy()) return true;
  if (GetSelectedCount() != 1) return false;
  if (item == root_ && Caret() == root_) host_->StockMenu();
  return true;
}

std::vector<TreeMenuEntry> StockTreeModel::ContextMenu() {
  std::vector<TreeMenuEntry> menu;
  if (host_->IsBusy() || GetSelectedCount() != 1) return menu;
  // The second test covers an empty tree, where the caret and root_ could both be no item.
  if (Caret() == root_ && root_ != TREE_NO_ITEM) {
    menu = {{STOCK_CMD_SIMULATE, "Simulate All"},
            {0, ""},
            {GEOM_CMD_EXPORT_SIMULATION, host_->PromptTip(GEOM_CMD_EXPORT_SIMULATION)},
            {0, ""},
            {STOCK_CMD_CUT, "Delete Stock Model"}};
  } else if (IsOperationItem(Caret())) {
    menu = {{STOCK_CMD_SIMULATE, "Simulate"}, {STOCK_CMD_SIMULATE_UNTIL, "Simulate Until"}};
  }
  return menu;
}

// Selected objects take precedence over the tree. Otherwise the stock is deleted only when its row
// is the sole selection; a selected operation row is left alone.
void StockTreeModel::OnCut() {
  if (host_->HasSelectedObjects()) {
    host_->CutSelection();
    return;
  }
  const int item = GetFirstSelectedItem();
  if (GetSelectedCount() == 1 && Data(item) == -1) {
    host_->DeleteStock();
    // Follows the deletion, so views that refresh on it read the stock as it now is.
    host_->SendHint(GEOM_HINT_STOCK_CHANGED, nullptr, false);
  }
}
