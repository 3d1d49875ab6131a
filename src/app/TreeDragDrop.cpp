#include "app/TreeDragDrop.h"

#include <algorithm>
#include <cstdlib>

namespace {
const std::vector<int> kNoChildren;
const std::string kNoLabel;
}  // namespace

const TreeItemRecord *TreeDragDropModel::Rec(int item) const {
  if (item <= 0 || item >= static_cast<int>(items_.size()) || !items_[item].alive) return nullptr;
  return &items_[item];
}

TreeItemRecord *TreeDragDropModel::Rec(int item) {
  return const_cast<TreeItemRecord *>(static_cast<const TreeDragDropModel *>(this)->Rec(item));
}

bool TreeDragDropModel::Exists(int item) const { return Rec(item) != nullptr; }

int TreeDragDropModel::Insert(int parent, int after, const std::string &label, int image, intptr_t data) {
  if (parent != TREE_NO_ITEM && !Exists(parent)) return TREE_NO_ITEM;
  std::vector<int> &siblings = items_[parent].children;
  size_t at = siblings.size();
  if (after == TREE_INSERT_FIRST) {
    at = 0;
  } else if (after != TREE_INSERT_LAST) {
    auto it = std::find(siblings.begin(), siblings.end(), after);
    if (it == siblings.end()) return TREE_NO_ITEM;
    at = static_cast<size_t>(it - siblings.begin()) + 1;
  }
  TreeItemRecord rec;
  rec.parent = parent;
  rec.label = label;
  rec.image = image;
  rec.selectedImage = image;
  rec.data = data;
  rec.alive = true;
  rec.siblingHint = at;
  items_.push_back(std::move(rec));
  const int handle = static_cast<int>(items_.size()) - 1;
  // items_ may have moved: take the sibling list again.
  std::vector<int> &list = items_[parent].children;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), handle);
  return handle;
}

void TreeDragDropModel::Forget(int item) {
  if (caret_ == item) caret_ = TREE_NO_ITEM;
  if (anchor_ == item) anchor_ = TREE_NO_ITEM;
  if (clickedItem_ == item) {
    clickedItem_ = TREE_NO_ITEM;
    pendingSelect_ = false;
  }
  if (draggedItem_ == item) {
    draggedItem_ = TREE_NO_ITEM;
    dragging_ = false;
  }
  if (dropTarget_ == item) dropTarget_ = TREE_NO_ITEM;
}

void TreeDragDropModel::Delete(int item) {
  TreeItemRecord *rec = Rec(item);
  if (!rec) return;
  std::vector<int> &siblings = items_[rec->parent].children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
  std::vector<int> stack{item};
  while (!stack.empty()) {
    const int h = stack.back();
    stack.pop_back();
    TreeItemRecord &r = items_[h];
    for (int c : r.children) stack.push_back(c);
    r.children.clear();
    r.alive = false;
    Forget(h);
  }
}

void TreeDragDropModel::DeleteAll() {
  while (!items_[0].children.empty()) Delete(items_[0].children.back());
}

int TreeDragDropModel::Count() const {
  int n = 0;
  for (size_t i = 1; i < items_.size(); ++i) n += items_[i].alive ? 1 : 0;
  return n;
}

int TreeDragDropModel::Parent(int item) const {
  const TreeItemRecord *rec = Rec(item);
  return rec ? rec->parent : TREE_NO_ITEM;
}

const std::vector<int> &TreeDragDropModel::Children(int item) const {
  if (item == TREE_NO_ITEM) return items_[0].children;
  const TreeItemRecord *rec = Rec(item);
  return rec ? rec->children : kNoChildren;
}

size_t TreeDragDropModel::IndexInParent(const TreeItemRecord &rec, int item) const {
  const std::vector<int> &s = items_[rec.parent].children;
  if (rec.siblingHint < s.size() && s[rec.siblingHint] == item) return rec.siblingHint;
  const size_t at = static_cast<size_t>(std::find(s.begin(), s.end(), item) - s.begin());
  rec.siblingHint = at;
  return at;
}

int TreeDragDropModel::PreviousSibling(int item) const {
  const TreeItemRecord *rec = Rec(item);
  if (!rec) return TREE_NO_ITEM;
  const std::vector<int> &s = items_[rec->parent].children;
  const size_t at = IndexInParent(*rec, item);
  return (at == 0 || at >= s.size()) ? TREE_NO_ITEM : s[at - 1];
}

int TreeDragDropModel::NextSibling(int item) const {
  const TreeItemRecord *rec = Rec(item);
  if (!rec) return TREE_NO_ITEM;
  const std::vector<int> &s = items_[rec->parent].children;
  const size_t at = IndexInParent(*rec, item);
  return (at >= s.size() || at + 1 == s.size()) ? TREE_NO_ITEM : s[at + 1];
}

int TreeDragDropModel::GetItemDepth(int item) const {
  int depth = 0;
  for (int p = Parent(item); p != TREE_NO_ITEM; p = Parent(p)) ++depth;
  return depth;
}

const std::string &TreeDragDropModel::Label(int item) const {
  const TreeItemRecord *rec = Rec(item);
  return rec ? rec->label : kNoLabel;
}

void TreeDragDropModel::SetLabel(int item, const std::string &label) {
  if (TreeItemRecord *rec = Rec(item)) rec->label = label;
}

int TreeDragDropModel::Image(int item) const {
  const TreeItemRecord *rec = Rec(item);
  return rec ? rec->image : -1;
}

int TreeDragDropModel::SelectedImage(int item) const {
  const TreeItemRecord *rec = Rec(item);
  return rec ? rec->selectedImage : -1;
}

void TreeDragDropModel::SetImage(int item, int image, int selectedImage) {
  if (TreeItemRecord *rec = Rec(item)) {
    rec->image = image;
    rec->selectedImage = selectedImage;
  }
}

intptr_t TreeDragDropModel::Data(int item) const {
  const TreeItemRecord *rec = Rec(item);
  return rec ? rec->data : 0;
}

void TreeDragDropModel::SetData(int item, intptr_t data) {
  if (TreeItemRecord *rec = Rec(item)) rec->data = data;
}

bool TreeDragDropModel::IsExpanded(int item) const {
  const TreeItemRecord *rec = Rec(item);
  return rec && rec->expanded;
}

void TreeDragDropModel::Expand(int item, bool expand) {
  if (TreeItemRecord *rec = Rec(item)) rec->expanded = expand;
}

bool TreeDragDropModel::IsSelected(int item) const {
  const TreeItemRecord *rec = Rec(item);
  return rec && rec->selected;
}

void TreeDragDropModel::SetSelected(int item, bool selected) {
  if (TreeItemRecord *rec = Rec(item)) rec->selected = selected;
}

bool TreeDragDropModel::IsVisible(int item) const {
  if (!Exists(item)) return false;
  for (int p = Parent(item); p != TREE_NO_ITEM; p = Parent(p))
    if (!IsExpanded(p)) return false;
  return true;
}

int TreeDragDropModel::FirstVisible() const {
  return items_[0].children.empty() ? TREE_NO_ITEM : items_[0].children.front();
}

int TreeDragDropModel::NextVisible(int item) const {
  const TreeItemRecord *rec = Rec(item);
  if (!rec) return TREE_NO_ITEM;
  if (rec->expanded && !rec->children.empty()) return rec->children.front();
  for (int h = item; h != TREE_NO_ITEM; h = Parent(h)) {
    const int next = NextSibling(h);
    if (next != TREE_NO_ITEM) return next;
  }
  return TREE_NO_ITEM;
}

int TreeDragDropModel::NextInOrder(int item) const {
  const TreeItemRecord *rec = Rec(item);
  if (!rec) return TREE_NO_ITEM;
  if (!rec->children.empty()) return rec->children.front();
  for (int h = item; h != TREE_NO_ITEM; h = Parent(h)) {
    const int next = NextSibling(h);
    if (next != TREE_NO_ITEM) return next;
  }
  return TREE_NO_ITEM;
}

int TreeDragDropModel::LastVisibleBelow(int item) const {
  int h = item;
  while (IsExpanded(h) && !Children(h).empty()) h = Children(h).back();
  return h;
}

int TreeDragDropModel::PreviousVisible(int item) const {
  if (!Exists(item)) return TREE_NO_ITEM;
  const int prev = PreviousSibling(item);
  if (prev != TREE_NO_ITEM) return LastVisibleBelow(prev);
  return Parent(item);
}

int TreeDragDropModel::GetSelectedCount() const {
  int n = 0;
  for (int h = FirstVisible(); h != TREE_NO_ITEM; h = NextVisible(h)) n += IsSelected(h) ? 1 : 0;
  return n;
}

int TreeDragDropModel::GetFirstSelectedItem() const {
  for (int h = FirstVisible(); h != TREE_NO_ITEM; h = NextVisible(h))
    if (IsSelected(h)) return h;
  return TREE_NO_ITEM;
}

int TreeDragDropModel::GetNextSelectedItem(int item) const {
  // Continues from the item (visible items only), never from the top again.
  for (int h = NextVisible(item); h != TREE_NO_ITEM; h = NextVisible(h))
    if (IsSelected(h)) return h;
  return TREE_NO_ITEM;
}

void TreeDragDropModel::ClearSelection(bool keepCaret) {
  if (!keepCaret) caret_ = TREE_NO_ITEM;
  for (int h = FirstVisible(); h != TREE_NO_ITEM; h = NextVisible(h)) SetSelected(h, false);
}

bool TreeDragDropModel::SelectItems(int from, int to) {
  int first = TREE_NO_ITEM;
  for (int h = FirstVisible(); h != TREE_NO_ITEM; h = NextVisible(h)) {
    if (h == from || h == to) {
      first = h;
      break;
    }
  }
  if (first == TREE_NO_ITEM) return false;
  const int last = (first == from) ? to : from;
  caret_ = to;
  bool inside = false;
  bool closed = false;
  for (int h = FirstVisible(); h != TREE_NO_ITEM; h = NextVisible(h)) {
    if (h == first) inside = true;
    SetSelected(h, inside && !closed);
    if (inside && (h == last || last == TREE_NO_ITEM)) closed = true;
  }
  return true;
}

int TreeDragDropModel::CopyItemTree(int item, int newParent, int after) {
  const TreeItemRecord *src = Rec(item);
  if (!src) return TREE_NO_ITEM;
  const TreeItemRecord copy = *src;   // Insert may move the records
  const int made = Insert(newParent, after, copy.label, copy.image, copy.data);
  if (made == TREE_NO_ITEM) return TREE_NO_ITEM;
  items_[made].selectedImage = copy.selectedImage;
  items_[made].expanded = copy.expanded;
  items_[made].stateImage = copy.stateImage;
  for (int child : copy.children) CopyItemTree(child, made, TREE_INSERT_LAST);
  return made;
}

TreeClickResult TreeDragDropModel::LeftDown(int item, bool onItem, bool onLabel, bool editable, bool shift,
                                            bool ctrl, int x, int y) {
  if (!Exists(item)) onItem = onLabel = false;
  if (!shift && !ctrl && editable && onLabel && item == caret_) {
    ClearSelection(false);
    caret_ = item;
    SetSelected(item, true);
    return TREE_CLICK_EDIT_LABEL;
  }
  if (onItem || onLabel) {
    clickedItem_ = item;
    if (IsSelected(item)) {
      clickX_ = x;
      clickY_ = y;
      pendingSelect_ = true;
      return TREE_CLICK_PENDING;
    }
    clickX_ = x;
    clickY_ = y;
    ApplyClick(item, shift, ctrl);
    pendingSelect_ = false;
    return TREE_CLICK_APPLIED;
  }
  clickedItem_ = TREE_NO_ITEM;
  pendingSelect_ = false;
  return TREE_CLICK_NONE;
}

void TreeDragDropModel::ApplyClick(int item, bool shift, bool ctrl) {
  if (!Exists(item) || !CanSelectItem(item)) return;
  const int oldCaret = caret_;
  selectionComplete_ = false;
  if (shift) {
    if (anchor_ == TREE_NO_ITEM) anchor_ = caret_;
    SelectItems(anchor_, item);
  } else if (ctrl) {
    if (!IsSelected(item)) {
      caret_ = item;
      SetSelected(item, true);
    } else {
      SetSelected(item, false);
    }
    if (anchor_ == TREE_NO_ITEM) anchor_ = item;
  } else {
    ClearSelection(true);
    caret_ = item;
    SetSelected(item, true);
    anchor_ = item;
  }
  selectionComplete_ = true;
  if (onSelectionChanged) onSelectionChanged(oldCaret, item);
}

int TreeDragDropModel::MouseMove(int x, int y, int dragW, int dragH) {
  if (dragging_ || clickedItem_ == TREE_NO_ITEM) return TREE_NO_ITEM;
  if (std::abs(x - clickX_) <= dragW && std::abs(y - clickY_) <= dragH) return TREE_NO_ITEM;
  pendingSelect_ = false;
  const int item = clickedItem_;
  clickedItem_ = TREE_NO_ITEM;
  return item;
}

void TreeDragDropModel::LeftUp(bool shift, bool ctrl) {
  if (!dragging_ && pendingSelect_) {
    ApplyClick(clickedItem_, shift, ctrl);
    pendingSelect_ = false;
  }
  clickedItem_ = TREE_NO_ITEM;
}

bool TreeDragDropModel::Key(TreeKey key, bool shift) {
  int next = TREE_NO_ITEM;
  if (caret_ == TREE_NO_ITEM) next = key == TREE_KEY_DOWN ? FirstVisible() : TREE_NO_ITEM;
  else next = key == TREE_KEY_UP ? PreviousVisible(caret_) : NextVisible(caret_);
  if (shift) {
    if (next != TREE_NO_ITEM) {
      const bool oldSelected = IsSelected(caret_);
      const bool nextSelected = IsSelected(next);
      caret_ = next;
      if (!nextSelected || !oldSelected) SelectItems(anchor_, next);
    }
    if (onKeyDown) onKeyDown(key);
    return next != TREE_NO_ITEM;
  }
  if (next == TREE_NO_ITEM || !CanSelectItem(next)) return false;
  const int oldCaret = caret_;
  ClearSelection(true);
  caret_ = next;
  SetSelected(next, true);   // the control selects the caret it moves to
  anchor_ = next;
  if (onSelectionChanged) onSelectionChanged(oldCaret, next);
  return true;
}

void TreeDragDropModel::Collapse(int item) {
  if (!Exists(item)) return;
  Expand(item, false);
  for (int h = NextInOrder(item); h != TREE_NO_ITEM; h = NextInOrder(h)) {
    int p = Parent(h);
    while (p != TREE_NO_ITEM && p != item) p = Parent(p);
    if (p != item) break;
    SetSelected(h, false);
  }
}

bool TreeDragDropModel::CanBeginDrag(int item) const {
  return GetSelectedCount() == 1 && GetItemDepth(item) == 1;
}

bool TreeDragDropModel::CanDrop(int dragged, int target) const {
  if (!Exists(dragged) || !Exists(target)) return false;
  for (int h = target; h != TREE_NO_ITEM; h = Parent(h))
    if (h == dragged) return false;
  const int dd = GetItemDepth(dragged);
  const int td = GetItemDepth(target);
  if (dd != td && dd != td + 1) return false;
  return Parent(dragged) == Parent(target) || Parent(dragged) == target;
}

bool TreeDragDropModel::BeginDrag(int item) {
  draggedItem_ = Exists(item) ? item : TREE_NO_ITEM;
  if (draggedItem_ == TREE_NO_ITEM || !CanBeginDrag(item)) return false;
  dropTarget_ = TREE_NO_ITEM;
  dragging_ = true;
  return true;
}

void TreeDragDropModel::CancelDrag() {
  dragging_ = false;
  dropTarget_ = TREE_NO_ITEM;
}

int TreeDragDropModel::EndDragInside() {
  if (!dragging_) return TREE_NO_ITEM;
  dragging_ = false;
  const int made = Drop(true);
  dropTarget_ = TREE_NO_ITEM;
  return made;
}

bool TreeDragDropModel::EndDragOutside(const std::function<bool()> &confirm) {
  if (!dragging_) return false;
  dragging_ = false;
  dropTarget_ = TREE_NO_ITEM;
  const int item = draggedItem_;
  if (!Exists(item) || !confirm || !confirm()) return false;
  if (!OnDeleteItem(item)) return false;
  if (!Exists(item)) return true;
  Expand(Parent(item));
  Delete(item);
  return true;
}

int TreeDragDropModel::Drop(bool move) {
  const int dragged = draggedItem_;
  const int target = dropTarget_;
  if (!CanDrop(dragged, target)) return TREE_NO_ITEM;
  int newParent = target;
  int after = TREE_INSERT_LAST;
  const int dd = GetItemDepth(dragged);
  const int td = GetItemDepth(target);
  if (dd == td) {
    newParent = Parent(target);
    after = target;
  } else if (dd == td + 1) {
    after = TREE_INSERT_FIRST;
  }
  if (newParent != TREE_NO_ITEM) Expand(newParent);
  const int made = CopyItemTree(dragged, newParent, after);
  if (made == TREE_NO_ITEM) return TREE_NO_ITEM;
  const int behind = PreviousSibling(made);
  if (move) {
    OnMoveItem(dragged, behind);
    Delete(dragged);
  } else {
    OnCopyItem(dragged, behind, made);
  }
  caret_ = made;
  return made;
}
