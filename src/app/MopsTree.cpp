/*
 * Keeps a tree of machining operations in step with the manager's list and turns tree commands
 * into changes of both. An operation's item carries its Mop pointer as data, and cutting
 * operations have seven input items below them whose images show what is out of date. Outside
 * changes arrive through OnUpdate, which rebuilds the tree or refreshes its states; the tree
 * reports its own changes as hints through the host. While updating_ is set, selection changes
 * made by the code do not reach the host. The paste buffer owns a single operation that is outside
 * the list.
 */
#include "app/MopsTree.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "core/TRI.h"
#include "core/ring.h"
#include "machining/ClsHeader.h"
#include "machining/cls.h"
#include "machining/stock.h"
#include "managers/mopman.h"
#include "model/CToolMan.h"
#include "trace/trace.h"
#include "turning/TPath.h"

namespace {

// A child item's data points to the text of its kind.
const char kKindTexts[7][2] = {"0", "1", "2", "3", "4", "5", "6"};

// The image is the first of a pair: the one for an out-of-date input must follow it directly,
// because the code adds 0 or 1 to it.
struct InputRow {
  int kind;
  int image;
};
// The seven inputs in the order they are listed.
constexpr InputRow kInputs[7] = {
    {MOPS_INPUT_STOCK, MOPS_IMAGE_STOCK},       {MOPS_INPUT_TOOL, MOPS_IMAGE_TOOL},
    {MOPS_INPUT_FEEDS, MOPS_IMAGE_FEEDS},       {MOPS_INPUT_CLEARANCE, MOPS_IMAGE_CLEARANCE},
    {MOPS_INPUT_REGIONS, MOPS_IMAGE_REGIONS},   {MOPS_INPUT_PARAMETERS, MOPS_IMAGE_PARAMETERS},
    {MOPS_INPUT_TOOLPATH, MOPS_IMAGE_TOOLPATH},
};

constexpr const char *kNoToolLabel = "******";
constexpr const char *kDeleteQuestion = "Okay to delete?";
constexpr const char *kNoRegions = "No regions found to activate!  ";
constexpr const char *kBusyEdit = "Toolpath generation currently in progress.   Please try again after completion.";

// Other operations, such as setups, get no input items, and for that reason BeginLabelEdit refuses
// them.
bool HasInputs(const Mop *op) {
  const int cls = mopGetClass(op);
  return cls == MOP_CLASS_MILLING || cls == MOP_CLASS_DRILLING || cls == MOP_CLASS_TURNING ||
         cls == MOP_CLASS_TURN_DRILLING;
}

// The operation's image (collapsed) by its state.
int StateImage(const Mop *op) {
  // The expanded picture is the collapsed one plus 1. Among the setup operations just the rotate
  // table shows whether it has changed.
  if (mopGetClass(op) == MOP_CLASS_SETUP) {
    if (op->type == MOP_ROTATE_TABLE)
      return mopGetChangedInputs(op) ? MOPS_IMAGE_ROTATE_CHANGED : MOPS_IMAGE_ROTATE_CURRENT;
    return MOPS_IMAGE_SETUP;
  }
  return mopGetChangedInputs(op) ? MOPS_IMAGE_OP_CHANGED : MOPS_IMAGE_OP_CURRENT;
}

// 1 when the input is out of date (the second image of its pair).
int InputOutOfDate(const Mop *op, int kind, int changed) {
  // Stock is judged by the snapshot and the other inputs by the mask the caller fetched once. A
  // mask of MOP_CHANGED_TOOL and MOP_CHANGED_CUT, for example, marks Tool and Parameters.
  switch (kind) {
    case MOPS_INPUT_STOCK: return mopIsSnapshotStale(op) ? 1 : 0;
    case MOPS_INPUT_TOOL: return (changed & MOP_CHANGED_TOOL) ? 1 : 0;
    case MOPS_INPUT_FEEDS: return (changed & MOP_CHANGED_FEEDS) ? 1 : 0;
    case MOPS_INPUT_CLEARANCE: return (changed & MOP_CHANGED_CLEARANCE) ? 1 : 0;
    case MOPS_INPUT_REGIONS: return (changed & MOP_CHANGED_REGIONS) ? 1 : 0;
    case MOPS_INPUT_PARAMETERS: return (changed & (MOP_CHANGED_CUT | MOP_CHANGED_ENGRET)) ? 1 : 0;
    case MOPS_INPUT_TOOLPATH: return (changed & MOP_CHANGED_TOOLPATH) ? 1 : 0;
    default: return 0;
  }
}

// The tool's label is the one that varies by operation, so SetItemStates refreshes that one alone.
std::string InputLabel(const Mop *op, int kind) {
  switch (kind) {
    case MOPS_INPUT_STOCK: return "Stock";
    case MOPS_INPUT_TOOL: return op->tool ? toolNameOf(op->tool) : kNoToolLabel;
    case MOPS_INPUT_FEEDS: return "Feeds/Speeds";
    case MOPS_INPUT_CLEARANCE: return "Clearance Plane";
    case MOPS_INPUT_REGIONS: return "Regions";
    case MOPS_INPUT_PARAMETERS: return "Parameters";
    default: return "Toolpath";
  }
}

int ImageOfKind(int kind) {
  for (const InputRow &row : kInputs)
    if (row.kind == kind) return row.image;
  return 0;
}

// The length is bounded by the field, so a name that fills it without a terminator is still read
// correctly.
std::string NameOf(const Mop *op) { return std::string(op->name, strnlen(op->name, sizeof op->name)); }

// Stores the text cut to the name field, always terminated.
void StoreName(Mop *op, const std::string &text) {
  // The cut counts bytes and leaves one for the terminator: a field of 32 bytes would keep 31 of a
  // longer text.
  const size_t n = std::min(text.size(), sizeof op->name - 1);
  std::memcpy(op->name, text.data(), n);
  op->name[n] = '\0';
}

}  // namespace

// INT_MIN stands for a missing tool or record, so callers can compare stamps without testing for
// null first.
int mopsToolRecordStamp(const ToolRef *tool) {
  // Every tool record begins with its stamp.
  return tool && tool->tool ? *static_cast<const int32_t *>(tool->tool) : INT_MIN;
}

MopsTreeModel::MopsTreeModel(MopsTreeHost *host) : host_(host) {
  onSelectionChanged = [this](int /*oldItem*/, int newItem) { OnSelectionChanged(newItem); };
}

MopsTreeModel::~MopsTreeModel() { ForgetPasteBuffer(); }

// Called before the buffer is refilled, as the buffered operation belongs to the model. OnPaste
// does not call it, because there the operation passes to the list.
void MopsTreeModel::ForgetPasteBuffer() {
  if (pasteBuffer_) mopFree(&pasteBuffer_);
  pasteBuffer_ = nullptr;
}

// Data alone cannot tell an operation, since input items carry a pointer too; the image range
// decides. The + 1 takes in the expanded pictures, so a new image number inside the range would
// make its items count as operations.
bool MopsTreeModel::IsOperationItem(int item) const {
  const int image = Image(item);
  return Data(item) != 0 && ((image >= MOPS_IMAGE_OP_CURRENT && image <= MOPS_IMAGE_ROTATE_CHANGED + 1) ||
                             image == MOPS_IMAGE_SETUP || image == MOPS_IMAGE_SETUP + 1);
}

bool MopsTreeModel::IsInputItem(int item) const {
  return Exists(item) && Children(item).empty() && IsOperationItem(Parent(item)) && InputKind(item) >= 0;
}

Mop *MopsTreeModel::OperationOf(int item) const {
  return IsOperationItem(item) ? reinterpret_cast<Mop *>(Data(item)) : nullptr;
}

int MopsTreeModel::ItemOfOperation(const Mop *op) const {
  if (!op) return TREE_NO_ITEM;
  for (int item : Children(rootItem_))
    if (OperationOf(item) == op) return item;
  return TREE_NO_ITEM;
}

// Compares addresses, not text, because the data of an operation's item points to a Mop and must
// not be read as characters. The item pointing to "3" gives 3, and data that matches no kind gives
// -1.
int MopsTreeModel::InputKind(int item) const {
  const auto *text = reinterpret_cast<const char *>(Data(item));
  for (int k = 0; k < 7; ++k)
    if (text == kKindTexts[k]) return std::atoi(text);
  return -1;
}

// Finds the machining coordinates operation when it leads the list. The drag, delete and cut code
// uses this to leave that item in place. The parent test rejects a next visible item that is not
// directly below the root.
int MopsTreeModel::LeadingCoordSystemItem() const {
  if (!Exists(rootItem_)) return TREE_NO_ITEM;
  const int first = NextVisible(rootItem_);
  const Mop *op = OperationOf(first);
  return (op && Parent(first) == rootItem_ && op->type == MOP_MACHINING_COORDINATES) ? first : TREE_NO_ITEM;
}

int MopsTreeModel::SelectedOperationCount() const {
  int n = 0;
  for (int h = GetFirstSelectedItem(); h != TREE_NO_ITEM; h = GetNextSelectedItem(h)) n += IsOperationItem(h);
  return n;
}

std::vector<int> MopsTreeModel::SelectedOperationItems() const {
  std::vector<int> out;
  for (int h = GetFirstSelectedItem(); h != TREE_NO_ITEM; h = GetNextSelectedItem(h))
    if (IsOperationItem(h)) out.push_back(h);
  return out;
}

// The same image is set for the normal and the selected state, so selecting an item does not
// change its picture.
void MopsTreeModel::AddInputItems(int item, Mop *op) {
  const int changed = mopGetChangedInputs(op);
  for (const InputRow &row : kInputs) {
    const int image = row.image + InputOutOfDate(op, row.kind, changed);
    const int child = Insert(item, TREE_INSERT_LAST, InputLabel(op, row.kind), image,
                             reinterpret_cast<intptr_t>(kKindTexts[row.kind]));
    SetImage(child, image, image);
  }
}

// Item numbers held from before are not valid afterwards. Clearing the remembered tool texts makes
// the next state update write them again.
void MopsTreeModel::RebuildTree() {
  CMopMan *man = host_->Manager();
  if (!man || !man->Operations()) return;
  updating_ = true;
  DeleteAll();
  toolTexts_.clear();
  machineItem_ = Insert(TREE_NO_ITEM, TREE_INSERT_LAST, "Machine Setup", MOPS_IMAGE_MACHINE_SETUP, 0);
  rootItem_ = Insert(TREE_NO_ITEM, TREE_INSERT_LAST, "Machining Operations", MOPS_IMAGE_ROOT, 0);
  SetImage(rootItem_, MOPS_IMAGE_ROOT, MOPS_IMAGE_ROOT);
  const std::vector<Mop *> ops = man->OperationVector();
  // The operations are already in the list, so only items are made. The caret must go to the root
  // after this loop: with the root selected, InsertOperationItem places at the front, and A, B, C
  // would come out as C, B, A.
  for (Mop *op : ops) InsertOperationItem(op, false);
  SetCaret(rootItem_);
  if (!ops.empty()) OnExpand(rootItem_, true);
  updating_ = false;
}

// The selection decides the place: behind the last selected operation, else at the front when the
// root is selected, else at the end. At the front, a leading coordinates item keeps its place
// before the new one. With intoList the manager's list is changed as well.
int MopsTreeModel::InsertOperationItem(Mop *op, bool intoList) {
  if (!op || !Exists(rootItem_)) return TREE_NO_ITEM;
  CMopMan *man = host_->Manager();
  int after = TREE_INSERT_LAST;
  const std::vector<int> selected = SelectedOperationItems();
  if (!selected.empty()) {
    after = selected.back();
    if (intoList && man) {
      Mop *behind = OperationOf(after);
      // An item whose operation is not in the list gives no position there, so the new one is
      // appended.
      if (man->ContainsOperation(behind)) man->InsertOperationAfter(behind, op);
      else man->AddOperation(op);
    }
  } else if (GetFirstSelectedItem() == rootItem_) {
    const int lead = LeadingCoordSystemItem();
    after = lead != TREE_NO_ITEM ? lead : TREE_INSERT_FIRST;
    if (intoList && man) man->InsertOperationFirst(op);
  } else if (intoList && man) {
    man->AddOperation(op);
  }
  const int item = Insert(rootItem_, after, NameOf(op), StateImage(op), reinterpret_cast<intptr_t>(op));
  if (item == TREE_NO_ITEM) return TREE_NO_ITEM;
  SetImage(item, StateImage(op), StateImage(op));
  if (HasInputs(op)) AddInputItems(item, op);
  return item;
}

int MopsTreeModel::AddOperationItem(Mop *op) {
  CMopMan *man = host_->Manager();
  // Counted before the insertion adds to it. The root opens for the first and the second
  // operation; from the third on it stays as the user left it.
  const size_t before = man ? man->OperationVector().size() : 0;
  const int item = InsertOperationItem(op, true);
  if (item == TREE_NO_ITEM) return item;
  if (before < 2) OnExpand(rootItem_, true);
  SetCaret(item);
  OnExpand(item, true);
  return item;
}

void MopsTreeModel::OnExpand(int item, bool expand) {
  // The image moves by one only on a real change. Expanding an open item a second time would
  // otherwise push its image past the pair, to that of another state.
  if (!Exists(item) || IsExpanded(item) == expand) {
    Expand(item, expand);
    return;
  }
  Expand(item, expand);
  if (IsOperationItem(item) || item == rootItem_) {
    const int d = expand ? 1 : -1;
    SetImage(item, Image(item) + d, SelectedImage(item) + d);
  }
}

// Writes the tool's text into the toolpath unless nothing it depends on has changed since the last
// time. The memory is keyed by the operation's address, so the entry must go when an operation
// leaves the list; a later one could get the same address.
void MopsTreeModel::RewriteToolTexts(Mop *op) {
  if (!op->cls) return;
  ToolTextStamp now{op->tool, mopsToolRecordStamp(op->tool), op->toolStamp, op->cls, op->cls->stamp, {}};
  auto it = toolTexts_.find(op);
  if (it != toolTexts_.end()) {
    const ToolTextStamp &was = it->second;
    // The name is compared within its field, so an unchanged operation costs no string copy here.
    if (was.tool == now.tool && was.toolRecordStamp == now.toolRecordStamp && was.toolStamp == now.toolStamp &&
        was.cls == now.cls && was.clsStamp == now.clsStamp &&
        was.name.compare(0, std::string::npos, op->name, strnlen(op->name, sizeof op->name)) == 0)
      return;
  }
  clsUpdateTool(op->name, op->tool, op->cls);
  ++toolTextRewrites_;
  now.name = NameOf(op);
  toolTexts_[op] = std::move(now);
  if (op == host_->ActiveOperation()) host_->RefreshToolpathEditor();
}

// Refreshes an item in place, so it keeps its expanded state. The label is set only when it
// differs from the name. The toolpath input also triggers the check of the tool texts.
void MopsTreeModel::SetItemStates(int item, Mop *op, bool selected) {
  const int image = StateImage(op) + (IsExpanded(item) ? 1 : 0);
  SetImage(item, image, image);
  if (Label(item).compare(0, std::string::npos, op->name, strnlen(op->name, sizeof op->name)) != 0)
    SetLabel(item, NameOf(op));
  SetSelected(item, selected);
  const int changed = mopGetChangedInputs(op);
  for (int child : Children(item)) {
    const int kind = InputKind(child);
    if (kind < 0) continue;
    const int childImage = ImageOfKind(kind) + InputOutOfDate(op, kind, changed);
    SetImage(child, childImage, childImage);
    if (kind == MOPS_INPUT_TOOL) SetLabel(child, InputLabel(op, kind));
    if (kind == MOPS_INPUT_TOOLPATH) RewriteToolTexts(op);
  }
}

void MopsTreeModel::UpdateItemStates() {
  CMopMan *man = host_->Manager();
  if (!man || !man->Operations()) return;
  updating_ = true;
  // The selection is asked for once and looked up per item.
  const std::vector<Mop *> selectedOps = host_->SelectedOperations();
  const std::unordered_set<const Mop *> selected(selectedOps.begin(), selectedOps.end());
  // With operations selected the root must not count as selected too; with none the caret returns
  // to it.
  if (!selectedOps.empty()) SetSelected(rootItem_, false);
  else SetCaret(rootItem_);
  for (int item : Children(rootItem_)) {
    Mop *op = OperationOf(item);
    if (op) SetItemStates(item, op, selected.count(op) != 0);
  }
  updating_ = false;
}

// Hints that change the set of operations from outside rebuild the tree; the others refresh the
// existing items. For a rename, removal or paste that began in the tree nothing is done, as the
// tree has already been brought up to date.
void MopsTreeModel::OnUpdate(int hint, void *payload, bool fromTree) {
  switch (hint) {
    case MOPS_HINT_PART_NEW:
    case MOPS_HINT_KNOWLEDGE_BASE:
      // A new part or list: the buffered operation may name tools and curves that went.
      ForgetPasteBuffer();
      RebuildTree();
      break;
    case MOPS_HINT_STOCK_CHANGED:
      // The snapshots go first, because the states worked out next look at them for the stock
      // image.
      if (CMopMan *man = host_->Manager())
        for (Mop *op : man->OperationVector()) stockSnapshotDiscard(op->snapshot);
      UpdateItemStates();
      SetCaret(rootItem_);
      break;
    case MOPS_HINT_GEOMETRY_CHANGED:
    case 50: case 51: case 52: case 53: case 54: case 55: case 56:
    case MOPS_HINT_OPERATION_CHANGED:
    case MOPS_HINT_SIMULATED:
      UpdateItemStates();
      break;
    case MOPS_HINT_OPERATION_ADDED: {
      auto *op = static_cast<Mop *>(payload);
      // An operation that already has an item is only refreshed, so it is not listed twice.
      if (ItemOfOperation(op) != TREE_NO_ITEM) UpdateItemStates();
      else AddOperationItem(op);
      break;
    }
    case MOPS_HINT_RENAMED:
      if (!fromTree) UpdateItemStates();
      break;
    case MOPS_HINT_REMOVED:
    case MOPS_HINT_PASTED:
      if (!fromTree) RebuildTree();
      break;
    default: break;
  }
}

// Two or more selected operations leave none active and are handed over as a group. Otherwise the
// new item's operation becomes active, or its parent's when an input was picked; the root and the
// machine item give null.
void MopsTreeModel::OnSelectionChanged(int newItem) {
  if (host_->IsBusy() || updating_) return;
  const std::vector<int> selected = SelectedOperationItems();
  if (selected.size() >= 2) {
    host_->SetActiveOperation(nullptr, 1);
    std::vector<Mop *> ops;
    ops.reserve(selected.size());
    for (int item : selected) ops.push_back(OperationOf(item));
    host_->SetSelectedOperations(ops);
    host_->SendHint(MOPS_HINT_SELECTION, nullptr, true);
    return;
  }
  Mop *op = OperationOf(newItem);
  if (!op) op = OperationOf(Parent(newItem));
  host_->SetActiveOperation(op, 1);
}

bool MopsTreeModel::CanBeginDrag(int item) const {
  return TreeDragDropModel::CanBeginDrag(item) && IsOperationItem(item) && item != LeadingCoordSystemItem();
}

bool MopsTreeModel::CanDrop(int dragged, int target) const {
  return TreeDragDropModel::CanDrop(dragged, target) && IsOperationItem(target);
}

// No item to follow means the front of the list. When the item's operation is not in the list, the
// new one goes to the end.
void MopsTreeModel::PlaceInList(Mop *op, int after) {
  CMopMan *man = host_->Manager();
  if (!man || !man->Operations()) return;
  if (after == TREE_NO_ITEM) {
    ringPrepend(man->Operations(), &op);
    return;
  }
  Mop *behind = OperationOf(after);
  if (man->ContainsOperation(behind)) man->InsertOperationAfter(behind, op);
  else ringAppend(man->Operations(), &op);
}

void MopsTreeModel::OnMoveItem(int dragged, int after) {
  Mop *op = OperationOf(dragged);
  CMopMan *man = host_->Manager();
  if (!op || !man) return;
  // Removed before it is placed, so the operation is never in the list twice.
  man->RemoveOperation(op);
  PlaceInList(op, after);
}

void MopsTreeModel::OnCopyItem(int dragged, int after, int newItem) {
  Mop *op = OperationOf(dragged);
  Mop *copy = nullptr;
  if (!op || mopCopy(op, &copy) != 0 || !copy) return;
  // From here the new item stands for the copy and not for the dragged operation, so later
  // commands on it reach the right one.
  SetData(newItem, reinterpret_cast<intptr_t>(copy));
  host_->SetActiveOperation(copy, 1);
  PlaceInList(copy, after);
}

bool MopsTreeModel::OnDeleteItem(int item) {
  if (IsOperationItem(item) && item != LeadingCoordSystemItem()) CutOperation(item);
  return false;
}

// The operation is not freed but moves into the paste buffer, and the one held there before is
// freed. It must leave the list and the remembered texts first.
void MopsTreeModel::CutOperation(int item) {
  Mop *op = OperationOf(item);
  CMopMan *man = host_->Manager();
  if (!op || !man) return;
  man->RemoveOperation(op);
  toolTexts_.erase(op);
  host_->SetActiveOperation(nullptr, 1);
  ForgetPasteBuffer();
  pasteBuffer_ = op;
  // Only a cut of the sole selected item moves the caret, to the previous sibling or else the
  // next. The siblings must be looked up before the item is deleted. With neither, no operation is
  // active.
  bool othersSelected = false;
  for (int h : SelectedOperationItems()) othersSelected = othersSelected || h != item;
  if (!othersSelected) {
    int next = PreviousSibling(item);
    if (next == TREE_NO_ITEM) next = NextSibling(item);
    SetCaret(next);
    host_->SetActiveOperation(OperationOf(next), 1);
  }
  Delete(item);
  host_->SendHint(MOPS_HINT_REMOVED, nullptr, true);
}

void MopsTreeModel::OnCut() {
  if (updating_) return;
  const int lead = LeadingCoordSystemItem();
  if (Caret() != lead || lead == TREE_NO_ITEM) {
    if (!host_->AskYesNo(kDeleteQuestion)) return;
  }
  const std::vector<int> selected = SelectedOperationItems();
  if (selected.size() == 1) {
    if (IsOperationItem(Caret()) && Caret() != lead) CutOperation(Caret());
  } else if (selected.size() >= 2) {
    // Works on a copy of the selection, as every cut changes the tree. Each cut replaces the
    // buffer, so after cutting A, B and C only C can be pasted.
    for (int item : selected)
      if (item != lead && Exists(item)) CutOperation(item);
  } else if (Caret() == rootItem_ && rootItem_ != TREE_NO_ITEM) {
    CMopMan *man = host_->Manager();
    if (!man) return;
    // The operations must be read from the list before it is freed. This path also empties the
    // paste buffer, so a deleted list cannot be pasted back.
    for (Mop *op : man->OperationVector()) toolTexts_.erase(op);
    CMopMan::FreeOperationList(0, man->Operations());
    host_->SetActiveOperation(nullptr, 1);
    ForgetPasteBuffer();
    RebuildTree();
    host_->SendHint(MOPS_HINT_REMOVED, nullptr, true);
  }
}

void MopsTreeModel::OnCopy() {
  if (SelectedOperationCount() != 1 || !IsOperationItem(Caret()) || !IsSelected(Caret())) return;
  Mop *copy = nullptr;
  // The copy is made before the old buffer is dropped, so a failed copy leaves the earlier one
  // ready to paste.
  if (mopCopy(OperationOf(Caret()), &copy) != 0 || !copy) return;
  ForgetPasteBuffer();
  pasteBuffer_ = copy;
}

bool MopsTreeModel::NameInList(const std::string &name) const {
  CMopMan *man = host_->Manager();
  if (!man) return false;
  for (const Mop *op : man->OperationVector())
    if (NameOf(op) == name) return true;
  return false;
}

// If "Pocket" is taken, "Pocket0" is tried, then "Pocket1" and so on. A free name is kept as it
// is.
void MopsTreeModel::MakePasteName() {
  const std::string base = NameOf(pasteBuffer_);
  if (!NameInList(base)) return;
  // Digits go behind the name; a long name gives way to them so that the stored name, cut to the
  // field, still carries its number.
  const size_t room = sizeof pasteBuffer_->name - 1;
  for (unsigned long n = 0;; ++n) {
    const std::string digits = std::to_string(n);
    // With room for 31 characters, a base of 31 keeps 30 before "0" and 29 before "10". Without
    // this the cut in StoreName would drop the digits and the name would clash again.
    const std::string candidate = base.substr(0, std::min(base.size(), room - digits.size())) + digits;
    if (!NameInList(candidate)) {
      StoreName(pasteBuffer_, candidate);
      return;
    }
  }
}

// A buffered operation can outlast the tool or curves it points to, so both are checked against
// the host before it returns to the list. Whatever loses a link gets a new stamp.
void MopsTreeModel::DropStaleLinks(Mop *op) {
  if (op->tool && !host_->ToolInList(op->tool)) {
    op->tool = nullptr;
    op->toolStamp = TRINextStamp();
  }
  if (!op->regions || !op->regions->links) return;
  bool dropped = false;
  // Stale nodes are collected first, since unlinking one during the walk would disturb the walk
  // itself. The node alone is freed, not its trace.
  std::vector<TraceListNode *> stale;
  bslistForEach<TraceListNode>(op->regions->links, [&](TraceListNode *node) {
    if (!node->trace || !host_->CurveInModel(node->trace)) stale.push_back(node);
  });
  for (TraceListNode *node : stale) {
    bslistUnlink(node, &op->regions->links);
    std::free(node);
    dropped = true;
  }
  if (dropped) op->regions->stamp = TRINextStamp();
}

void MopsTreeModel::OnPaste() {
  if (SelectedOperationCount() > 1 || !pasteBuffer_ || Caret() == TREE_NO_ITEM) return;
  CMopMan *man = host_->Manager();
  if (!man || !man->Operations()) return;
  Mop *target = nullptr;
  bool head = false;
  // The root means the front of the list, an operation means behind it, and an input means behind
  // the operation it belongs to.
  if (IsOperationItem(Caret())) target = OperationOf(Caret());
  else if (Caret() == rootItem_) head = true;
  else if (IsInputItem(Caret())) target = OperationOf(Parent(Caret()));
  else return;
  DropStaleLinks(pasteBuffer_);
  MakePasteName();
  Mop *op = pasteBuffer_;
  // The list takes over the operation here, so the buffer must let go of it or it would be freed
  // twice. A second paste needs a new cut or copy.
  pasteBuffer_ = nullptr;
  if (head) ringPrepend(man->Operations(), &op);
  else if (man->ContainsOperation(target)) man->InsertOperationAfter(target, op);
  else ringAppend(man->Operations(), &op);
  RebuildTree();
  host_->SendHint(MOPS_HINT_PASTED, nullptr, true);
}

void MopsTreeModel::OnEdit() {
  Mop *op = OperationOf(Caret());
  if (!op) return;
  if (host_->IsBusy()) {
    host_->Message(kBusyEdit);
    return;
  }
  host_->EditOperation(op);
  UpdateItemStates();
}

bool MopsTreeModel::OnRename() { return IsOperationItem(Caret()) && BeginLabelEdit(Caret()); }

// Success sets updating_, which holds back selection handling and OnCut. EndLabelEdit must
// therefore follow, or the tree stays silent.
bool MopsTreeModel::BeginLabelEdit(int item) {
  if (SelectedOperationCount() != 1 || item != Caret() || !IsOperationItem(item) || Children(item).empty())
    return false;
  editing_ = OperationOf(item);
  updating_ = true;
  return true;
}

bool MopsTreeModel::EndLabelEdit(const std::string &text) {
  updating_ = false;
  Mop *op = editing_;
  editing_ = nullptr;
  CMopMan *man = host_->Manager();
  // The operation may have left the list during the edit, so it is looked up before its name is
  // touched.
  if (!op || !man || !man->ContainsOperation(op)) return false;
  // The operation itself is in the list, so its unchanged name counts as taken too.
  if (NameInList(text)) {
    host_->Beep();
    return false;
  }
  StoreName(op, text);   // the edit field holds at most kMopsLabelLimit characters
  if (op->cls) {
    clsUpdateTool(op->name, nullptr, op->cls);
    auto it = toolTexts_.find(op);
    // The remembered name follows the edit, so that UpdateItemStates below does not write the
    // texts again on its account.
    if (it != toolTexts_.end()) it->second.name = NameOf(op);
  }
  if (op == host_->ActiveOperation()) host_->RefreshToolpathEditor();
  UpdateItemStates();
  host_->SendHint(MOPS_HINT_RENAMED, nullptr, true);
  return true;
}

// True means the double click is used up; false leaves the item its usual expand and collapse.
bool MopsTreeModel::DoubleClick(int item) {
  if (host_->IsBusy()) return true;
  if (item == machineItem_ && item != TREE_NO_ITEM) {
    host_->OpenMachineSetup();
    return false;   // the two top-level items keep their expand and collapse
  }
  if (item == rootItem_) return false;
  if (Mop *op = OperationOf(item)) {
    if (mopGetClass(op) == MOP_CLASS_SETUP) host_->EditOperation(op);
    return true;
  }
  if (!IsInputItem(item)) return true;
  Mop *op = OperationOf(Parent(item));
  switch (InputKind(item)) {
    case MOPS_INPUT_TOOL: {
      if (!op->tool) return false;
      host_->SetActiveTool(op->tool);
      // The editor can change the tool in place, which shows in the record's stamp, or make
      // another tool active. In both cases the operation takes the active tool and a new stamp.
      const int before = mopsToolRecordStamp(op->tool);
      host_->EditTool(op);
      ToolRef *active = host_->ActiveTool();
      if (mopsToolRecordStamp(op->tool) != before || active != op->tool) {
        op->tool = active;
        op->toolStamp = TRINextStamp();
        UpdateItemStates();
      }
      break;
    }
    case MOPS_INPUT_FEEDS:
      if (op->feeds) host_->EditFeeds(op, op->feeds);
      break;
    case MOPS_INPUT_CLEARANCE: {
      const int cls = mopGetClass(op);
      if (cls == MOP_CLASS_TURN_DRILLING && op->clearance) {
        host_->EditClearance(op, op->clearance);
      } else if (cls == MOP_CLASS_TURNING && op->turnClearance && op->turnParams) {
        // The approach type picks the plane: 0 outer, 1 inner, 2 face. Another value opens
        // nothing.
        const int side = op->turnParams->cut.approachType;
        ClearancePlane *planes[3] = {&op->turnClearance->outer, &op->turnClearance->inner, &op->turnClearance->face};
        if (side >= 0 && side <= 2) host_->EditTurnClearance(op, planes[side], side);
      }
      break;
    }
    case MOPS_INPUT_REGIONS:
      if (host_->HasCurves()) host_->SelectRegions(op);
      else host_->Message(kNoRegions);
      break;
    case MOPS_INPUT_PARAMETERS: host_->EditOperation(op); break;
    case MOPS_INPUT_TOOLPATH: host_->ActivateToolpath(op); break;
    case MOPS_INPUT_STOCK: host_->ShowStockPage(); break;
    default: break;
  }
  return true;
}

// An empty result means there is no menu to show. Entries with id 0 and no text divide the groups.
std::vector<MopsMenuEntry> MopsTreeModel::ContextMenu() {
  std::vector<MopsMenuEntry> menu;
  if (host_->IsBusy() || Caret() == machineItem_) return menu;
  const bool mcu = host_->VerifierFound();
  const int count = SelectedOperationCount();
  if (Caret() == rootItem_ || count >= 2) {
    menu.push_back({MOPS_CMD_GENERATE_ALL, "Generate All"});
    menu.push_back({MOPS_CMD_POST, "Post All"});
    if (mcu) menu.push_back({MOPS_CMD_POST_TO_MCU, "Post All to MCU"});
    menu.push_back({0, nullptr});
    menu.push_back({MOPS_CMD_INFORMATION, "Information"});
    menu.push_back({0, nullptr});
    // Sends the same command as "Cut" below; OnCut works out from the selection whether the whole
    // list or several operations go.
    menu.push_back({MOPS_CMD_CUT, "Delete All"});
  } else if (count == 1 && host_->ActiveOperation()) {
    menu.push_back({MOPS_CMD_GENERATE, "Generate"});
    menu.push_back({MOPS_CMD_SIMULATE, "Simulate"});
    menu.push_back({MOPS_CMD_POST, "Post"});
    if (mcu) menu.push_back({MOPS_CMD_POST_TO_MCU, "Post to MCU"});
    menu.push_back({0, nullptr});
    menu.push_back({MOPS_CMD_EDIT, "Edit"});
    menu.push_back({MOPS_CMD_RENAME, "Rename"});
    menu.push_back({0, nullptr});
    menu.push_back({MOPS_CMD_CUT, "Cut"});
    menu.push_back({MOPS_CMD_COPY, "Copy"});
    menu.push_back({MOPS_CMD_PASTE, "Paste"});
    menu.push_back({0, nullptr});
    menu.push_back({MOPS_CMD_PROPERTIES, "Properties"});
  }
  return menu;
}
