#pragma once
// The decisions of the browser trees, without a window: items with their labels, images, data,
// expanded and selected bits; the caret; selection of several items with Ctrl and Shift (pending
// select, anchor); Up and Down; which item may be dragged and where it may be dropped; moving and
// copying an item tree behind a target. The wx tree views mirror this model and feed it the
// mouse and the keys.
//
// Items are handles: positive ints, 0 is "no item". A deleted item's handle is never reused.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum : int {
  TREE_NO_ITEM = 0,
  TREE_INSERT_FIRST = 0,     // insert as the parent's first child
  TREE_INSERT_LAST = -1,     // insert as the parent's last child
};

// What a left button press did.
enum TreeClickResult : int {
  TREE_CLICK_NONE = 0,       // not on an item: the control handles the press
  TREE_CLICK_APPLIED = 1,    // the selection changed now
  TREE_CLICK_PENDING = 2,    // on a selected item: decided at release (or a drag starts)
  TREE_CLICK_EDIT_LABEL = 3, // label editing of the caret starts
};

enum TreeKey : int { TREE_KEY_UP = 1, TREE_KEY_DOWN = 2 };

struct TreeItemRecord {
  int parent = TREE_NO_ITEM;
  std::vector<int> children;
  std::string label;
  int image = 0;
  int selectedImage = 0;
  intptr_t data = 0;
  bool expanded = false;
  bool selected = false;
  bool alive = false;
  int stateImage = 0;
  // Where the item last stood among its siblings: checked before it is used, so that walking
  // long sibling lists stays linear.
  mutable size_t siblingHint = 0;
};

class TreeDragDropModel {
public:
  TreeDragDropModel() = default;
  virtual ~TreeDragDropModel() = default;
  TreeDragDropModel(const TreeDragDropModel &) = delete;
  TreeDragDropModel &operator=(const TreeDragDropModel &) = delete;

  // Items. Insert returns the new handle (0 when the parent is not an item, or 'after' is not a
  // child of the parent); parent 0 means the top level.
  int Insert(int parent, int after, const std::string &label, int image, intptr_t data);
  void Delete(int item);     // with its children
  void DeleteAll();
  bool Exists(int item) const;
  int Parent(int item) const;
  const std::vector<int> &Children(int item) const;   // parent 0: the top-level items
  int PreviousSibling(int item) const;
  int NextSibling(int item) const;
  int GetItemDepth(int item) const;
  const std::string &Label(int item) const;
  void SetLabel(int item, const std::string &label);
  int Image(int item) const;
  int SelectedImage(int item) const;
  void SetImage(int item, int image, int selectedImage);
  intptr_t Data(int item) const;
  void SetData(int item, intptr_t data);
  bool IsExpanded(int item) const;
  void Expand(int item, bool expand = true);
  bool IsSelected(int item) const;
  void SetSelected(int item, bool selected);
  int Caret() const { return caret_; }
  void SetCaret(int item) { caret_ = Exists(item) ? item : TREE_NO_ITEM; }
  int Anchor() const { return anchor_; }
  int Count() const;
  // Items visible in display order (every ancestor expanded).
  bool IsVisible(int item) const;
  int FirstVisible() const;
  int NextVisible(int item) const;
  int PreviousVisible(int item) const;
  // Every item in display order, expanded or not.
  int NextInOrder(int item) const;

  // Multiple selection.
  int GetSelectedCount() const;
  int GetFirstSelectedItem() const;
  int GetNextSelectedItem(int item) const;
  void ClearSelection(bool keepCaret);
  bool SelectItems(int from, int to);
  int CopyItemTree(int item, int newParent, int after);

  // Mouse and keys. onItem: the point is on the item's icon, label or state icon; onLabel: on its
  // label; editable: the tree has the edit-labels style.
  TreeClickResult LeftDown(int item, bool onItem, bool onLabel, bool editable, bool shift, bool ctrl, int x,
                           int y);
  // The mouse moved with the button down; returns the item whose drag begins (0: none). dragW
  // and dragH are the system's drag distances.
  int MouseMove(int x, int y, int dragW, int dragH);
  void LeftUp(bool shift, bool ctrl);
  void ApplyClick(int item, bool shift, bool ctrl);
  // The item collapses: every selected item below it loses its selected bit.
  void Collapse(int item);
  // Up/Down; false when the key was dropped (no next item).
  bool Key(TreeKey key, bool shift);
  bool PendingSelect() const { return pendingSelect_; }
  int ClickedItem() const { return clickedItem_; }

  // Dragging.
  bool BeginDrag(int item);
  bool Dragging() const { return dragging_; }
  int DraggedItem() const { return draggedItem_; }
  int DropTarget() const { return dropTarget_; }
  void SetDropTarget(int item) { dropTarget_ = Exists(item) ? item : TREE_NO_ITEM; }
  // Ends a drag inside the tree: moves the dragged item behind the drop target. Returns the new
  // item, 0 when nothing was dropped.
  int EndDragInside();
  // Ends a drag outside the tree; `confirm` asks "Okay to delete?". True when the item went.
  bool EndDragOutside(const std::function<bool()> &confirm);
  void CancelDrag();
  // Commands 106 (move) and 107 (copy) of the dragged item behind the drop target.
  int Drop(bool move);

  // What the derived trees decide.
  virtual bool CanBeginDrag(int item) const;
  virtual bool CanDrop(int dragged, int target) const;
  virtual void OnMoveItem(int /*dragged*/, int /*after*/) {}
  virtual void OnCopyItem(int /*dragged*/, int /*after*/, int /*newItem*/) {}
  virtual bool OnDeleteItem(int /*item*/) { return true; }
  // Whether a click or a caret move may make the item selected (the selection changing).
  virtual bool CanSelectItem(int /*item*/) const { return true; }

  // Notifications: a click or a caret move changed the selection (old caret, new item), and a
  // Shift key moved the caret.
  std::function<void(int oldItem, int newItem)> onSelectionChanged;
  std::function<void(TreeKey key)> onKeyDown;

private:
  const TreeItemRecord *Rec(int item) const;
  TreeItemRecord *Rec(int item);
  void Forget(int item);
  int LastVisibleBelow(int item) const;
  // The item's position among its parent's children (the list's size when it is not there).
  size_t IndexInParent(const TreeItemRecord &rec, int item) const;

  std::vector<TreeItemRecord> items_{TreeItemRecord{}};   // slot 0 is the top level
  int caret_ = TREE_NO_ITEM;
  int anchor_ = TREE_NO_ITEM;
  int clickedItem_ = TREE_NO_ITEM;
  int clickX_ = 0, clickY_ = 0;
  bool pendingSelect_ = false;
  bool selectionComplete_ = true;
  bool dragging_ = false;
  int draggedItem_ = TREE_NO_ITEM;
  int dropTarget_ = TREE_NO_ITEM;
};
