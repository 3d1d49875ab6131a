/*
 * Keeps the tools tree in step with the document's tool list and carries out the edits made in it.
 * The list is the source: commands find the tool through the item's label, change the list, and
 * then rebuild the tree or insert the one new item. A tool cut or copied waits in pasteBuffer_,
 * which this model owns until a paste hands it to the list. Operations refer to tools by pointer,
 * so a tool is checked for use before it leaves the list.
 */
#include "app/ToolsTree.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/ttool.h"
#include "model/CToolMan.h"

namespace {

// Pairs a tool type with its image. Each table is searched only for tools of its own kind.
struct TypeImage {
  int type;
  int image;
};
constexpr TypeImage kTurnImages[] = {{31, 5}, {32, 3}, {33, 4}, {34, 6}, {37, 7},
                                     {42, 11}, {43, 8}, {44, 9}, {47, 10}, {48, 12}};
constexpr TypeImage kDrillImages[] = {{20, 13}, {21, 16}, {22, 17}, {23, 18}, {24, 14}, {25, 15}};

// The length is bounded because the name may fill its field with no terminating zero.
std::string NameOf(const Mop *op) { return std::string(op->name, strnlen(op->name, sizeof op->name)); }

// The name field of the tool's record; null without a record.
char *NameField(ToolRef *tool, size_t *size) {
  // A null return leaves *size untouched, so callers start it at 0.
  if (!tool || !tool->tool) return nullptr;
  switch (tool->kind) {
    case TOOL_KIND_MILL: *size = sizeof MillTool::name; return static_cast<MillTool *>(tool->tool)->name;
    case TOOL_KIND_DRILL: *size = sizeof DrillTool::name; return static_cast<DrillTool *>(tool->tool)->name;
    case TOOL_KIND_TURN: *size = sizeof TurnTool::name; return static_cast<TurnTool *>(tool->tool)->name;
    default: return nullptr;
  }
}

// The cast only lets NameField serve both readers and writers; nothing is written here. A tool
// without a record has the name "".
std::string ToolName(const ToolRef *tool) {
  size_t size = 0;
  const char *field = NameField(const_cast<ToolRef *>(tool), &size);
  return field ? std::string(field, strnlen(field, size)) : std::string();
}

void FreeTool(ToolRef *tool) { ToolRefFree{}(tool); }

}  // namespace

// A turning tool of type 42 gets image 11. Milling tools have no table and get the generic image,
// as do types missing from the tables.
int toolsImageOf(const ToolRef *tool) {
  const int type = toolTypeOf(tool);
  if (tool && tool->kind == TOOL_KIND_TURN) {
    for (const TypeImage &t : kTurnImages)
      if (t.type == type) return t.image;
  } else if (tool && tool->kind == TOOL_KIND_DRILL) {
    for (const TypeImage &t : kDrillImages)
      if (t.type == type) return t.image;
  }
  return TOOLS_IMAGE_GENERIC;
}

// Copies at most size - 1 bytes and zeroes the rest, so the field stays terminated and keeps
// nothing of a longer old name. In a 10-byte field, a 12-byte name keeps its first 9 bytes.
void toolsSetName(ToolRef *tool, const std::string &name) {
  size_t size = 0;
  char *field = NameField(tool, &size);
  if (!field || size == 0) return;
  const size_t n = std::min(name.size(), size - 1);
  std::memcpy(field, name.data(), n);
  std::memset(field + n, 0, size - n);
}

ToolsTreeModel::ToolsTreeModel(ToolsTreeHost *host) : host_(host) {
  onSelectionChanged = [this](int, int newItem) { OnSelectionChanged(newItem); };
}

ToolsTreeModel::~ToolsTreeModel() { ForgetPasteBuffer(); }

void ToolsTreeModel::ForgetPasteBuffer() {
  FreeTool(pasteBuffer_);
  pasteBuffer_ = nullptr;
}

// Searches the current list, so an item whose tool has gone gives null. The item's kind is not
// checked: DoubleClick and OnCopy also ask IsToolItem, since an operation may carry a tool's name.
ToolRef *ToolsTreeModel::ToolOf(int item) const {
  CToolMan *tools = host_->Tools();
  if (!tools || !Exists(item)) return nullptr;
  const std::string label = Label(item).substr(0, kToolsLabelLimit);
  for (const ToolPtr &tool : tools->m_tools)
    if (ToolName(tool.get()) == label) return tool.get();
  return nullptr;
}

bool ToolsTreeModel::UsedByOperations(const ToolRef *tool) const {
  const std::vector<Mop *> ops = host_->Operations();
  return std::any_of(ops.begin(), ops.end(), [&](const Mop *op) { return op && op->tool == tool; });
}

bool ToolsTreeModel::NameInList(const std::string &name) const {
  CToolMan *tools = host_->Tools();
  if (!tools) return false;
  return std::any_of(tools->m_tools.begin(), tools->m_tools.end(),
                     [&](const ToolPtr &tool) { return ToolName(tool.get()) == name; });
}

void ToolsTreeModel::AddOperationItems(int item, const ToolRef *tool, const std::vector<Mop *> &ops) {
  for (Mop *op : ops) {
    if (!op || op->tool != tool) continue;
    const int image = mopGetChangedInputs(op) ? TOOLS_IMAGE_OP_CHANGED : TOOLS_IMAGE_OP_CURRENT;
    Insert(item, TREE_INSERT_LAST, NameOf(op), image, TOOLS_DATA_OPERATION);
  }
}

// Without a tool list the old items stay. Otherwise all handles are replaced and the caret returns
// to the root, so handles taken before the call must not be used after it.
void ToolsTreeModel::RebuildTree() {
  CToolMan *tools = host_->Tools();
  if (!tools) return;
  DeleteAll();
  root_ = Insert(TREE_NO_ITEM, TREE_INSERT_LAST, "Tools", TOOLS_IMAGE_ROOT, TOOLS_DATA_ROOT);
  // The operations of each tool, in list order, gathered in one pass.
  std::unordered_map<const ToolRef *, std::vector<Mop *>> users;
  for (Mop *op : host_->Operations())
    if (op && op->tool) users[op->tool].push_back(op);
  intptr_t position = 0;
  for (const ToolPtr &tool : tools->m_tools) {
    const int image = toolsImageOf(tool.get());
    // The position is zero or more, which is how IsToolItem tells tools from the root and
    // operations, whose data is negative.
    const int item = Insert(root_, TREE_INSERT_LAST, ToolName(tool.get()), image, position++);
    const auto found = users.find(tool.get());
    if (found != users.end()) AddOperationItems(item, tool.get(), found->second);
  }
  SetCaret(root_);
  Expand(root_);
  host_->SetToolStatus(tools->m_activeTool);
}

// EndLabelEdit does not rebuild the tree itself; its hint is answered here.
bool ToolsTreeModel::OnUpdate(int hint, void * /*payload*/, bool /*fromTree*/) {
  switch (hint) {
    case TOOLS_HINT_PART_NEW:
    case TOOLS_HINT_KNOWLEDGE_BASE:
      // A new part or list: the buffered tool may point to a holder that went.
      ForgetPasteBuffer();
      RebuildTree();
      break;
    case TOOLS_HINT_OPERATION_ADDED:
    case TOOLS_HINT_TOOLS_CHANGED:
    case TOOLS_HINT_TOOL_RENAMED:
    case TOOLS_HINT_RENAMED:
    case TOOLS_HINT_REMOVED:
    case TOOLS_HINT_PASTED: RebuildTree(); break;
    default: return false;
  }
  return true;
}

void ToolsTreeModel::OnSelectionChanged(int newItem) {
  if (host_->IsBusy()) return;
  if (IsToolItem(newItem)) host_->SetStatusText(Label(newItem));
}

// While busy, the click is swallowed by returning true. False is returned for an item that is no
// tool or is not the caret, leaving the click to expand or collapse it.
bool ToolsTreeModel::DoubleClick(int item) {
  if (host_->IsBusy()) return true;
  if (!IsToolItem(item) || item != Caret()) return false;
  ToolRef *tool = ToolOf(item);
  if (!tool) return true;
  host_->Tools()->m_activeTool = tool;
  host_->EditTool(tool);
  return true;
}

bool ToolsTreeModel::BeginLabelEdit(int item) {
  if (!IsToolItem(item)) return false;
  // The pointer is kept rather than the item, because a rebuild during the edit would replace the
  // handles.
  editing_ = ToolOf(item);
  return true;
}

// editing_ is cleared before any check, so no way out leaves an old pointer behind. The tool's own
// current name counts as taken, so confirming it unchanged also sounds the tone and returns false.
bool ToolsTreeModel::EndLabelEdit(const std::string &text) {
  ToolRef *tool = editing_;
  editing_ = nullptr;
  const std::string name = text.substr(0, kToolsLabelLimit);
  if (NameInList(name)) {
    host_->Tone();
    return false;
  }
  CToolMan *tools = host_->Tools();
  // The tool may have left the list during the edit, so its address is looked up there before it
  // is used.
  if (!tool || !tools ||
      std::none_of(tools->m_tools.begin(), tools->m_tools.end(), [&](const ToolPtr &t) { return t.get() == tool; }))
    return false;
  toolsSetName(tool, name);
  host_->SendHint(TOOLS_HINT_TOOL_RENAMED, nullptr, false);
  return true;
}

// False means only that an operation uses the tool; an item with no tool gives true. withMessages
// also decides the rebuild: OnCut passes false when cutting several, so its collected handles stay
// valid until the last one is done.
bool ToolsTreeModel::CutTool(bool withMessages, int item) {
  CToolMan *tools = host_->Tools();
  ToolRef *tool = ToolOf(item);
  if (!tool || !tools) return true;
  if (UsedByOperations(tool)) {
    if (withMessages) host_->Message(kToolInUseMessage);
    return false;
  }
  if (tools->m_activeTool == tool) tools->m_activeTool = nullptr;
  auto it = std::find_if(tools->m_tools.begin(), tools->m_tools.end(), [&](const ToolPtr &t) { return t.get() == tool; });
  // Releasing first leaves an empty pointer for erase to destroy, so the tool survives and moves
  // to the paste buffer, replacing what was there.
  ToolRef *taken = it->release();
  tools->m_tools.erase(it);
  ForgetPasteBuffer();
  pasteBuffer_ = taken;
  if (withMessages) RebuildTree();
  return true;
}

// Works by selection: one tool item cuts the caret's tool, two or more cut each unused one, and
// with none selected the caret on the root deletes all unused tools.
void ToolsTreeModel::OnCut() {
  CToolMan *tools = host_->Tools();
  if (!tools) return;
  std::vector<int> selected;
  for (int h = GetFirstSelectedItem(); h != TREE_NO_ITEM; h = GetNextSelectedItem(h))
    if (IsToolItem(h)) selected.push_back(h);
  if (selected.size() == 1) {
    if (IsToolItem(Caret())) CutTool(true, Caret());
    return;
  }
  if (selected.size() >= 2) {
    bool cut = false, refused = false;
    for (int item : selected) {
      // CutTool returns true for an item without a tool, which would count as a cut and cause a
      // needless rebuild.
      if (ToolOf(item) == nullptr) continue;
      // Each cut replaces the buffer, so only the last tool cut can be pasted.
      if (CutTool(false, item)) cut = true;
      else refused = true;
    }
    if (cut) RebuildTree();
    if (refused) host_->Message(kToolInUseMessage);
    return;
  }
  if (Caret() != root_ || root_ == TREE_NO_ITEM) return;
  // Delete All: every tool no operation uses goes.
  bool removed = false;
  for (auto it = tools->m_tools.begin(); it != tools->m_tools.end();) {
    if (UsedByOperations(it->get())) {
      ++it;
      continue;
    }
    // These tools are destroyed, not buffered. The old buffer is dropped once, at the first
    // removal, and is kept when nothing can go.
    if (!removed) ForgetPasteBuffer();
    removed = true;
    if (tools->m_activeTool == it->get()) tools->m_activeTool = nullptr;
    it = tools->m_tools.erase(it);
  }
  if (removed) RebuildTree();
  if (!tools->m_tools.empty()) host_->Message(kToolInUseMessage);
}

void ToolsTreeModel::OnCopy() {
  ToolRef *tool = ToolOf(Caret());
  if (!IsToolItem(Caret()) || !tool) return;
  ToolRef *copy = nullptr;
  // The copy is made before the old buffer is dropped, so a failed copy leaves the earlier tool
  // ready to paste.
  if (ToolCopy(tool, &copy) != 0 || !copy) return;
  ForgetPasteBuffer();
  pasteBuffer_ = copy;
}

// A paste uses up the buffer: the tool itself moves into the list, and another paste needs a new
// copy or cut. The item is inserted directly, with no rebuild.
void ToolsTreeModel::OnPaste() {
  CToolMan *tools = host_->Tools();
  if (!pasteBuffer_ || !tools || !Exists(root_)) return;
  // The name is built as a string; a long name gives way to the digits so that the stored name,
  // cut to the record's field, still carries its number.
  const std::string base = ToolName(pasteBuffer_);
  if (NameInList(base)) {
    size_t field = 0;
    NameField(pasteBuffer_, &field);
    const size_t room = std::min<size_t>(field - 1, kToolsLabelLimit);
    for (unsigned long n = 0;; ++n) {
      const std::string digits = std::to_string(n);
      // With room for 10 characters, a taken "Finishing1" loses its last one and becomes
      // "Finishing0". If that is taken as well, "Finishing1" is tried again and then "Finishing2".
      // A short name such as "Drill" just grows to "Drill0".
      const std::string candidate = base.substr(0, std::min(base.size(), room - digits.size())) + digits;
      if (!NameInList(candidate)) {
        toolsSetName(pasteBuffer_, candidate);
        break;
      }
    }
  }
  ToolRef *tool = pasteBuffer_;
  pasteBuffer_ = nullptr;
  const int caret = Caret();
  int item = TREE_NO_ITEM;
  if (caret == TREE_NO_ITEM || !Exists(caret)) {
    // Image and data are placeholders here; both are set once the item is in place.
    item = Insert(root_, TREE_INSERT_LAST, ToolName(tool), 0, 0);
    tools->m_tools.emplace_back(tool);
  } else if (caret == root_) {
    item = Insert(root_, TREE_INSERT_LAST, ToolName(tool), 0, 0);
    tools->m_tools.emplace(tools->m_tools.begin(), tool);
  } else {
    const ToolRef *behind = IsToolItem(caret) ? ToolOf(caret) : nullptr;
    item = Insert(root_, Parent(caret) == root_ ? caret : Parent(caret), ToolName(tool), 0, 0);
    auto it = std::find_if(tools->m_tools.begin(), tools->m_tools.end(),
                           [&](const ToolPtr &t) { return behind && t.get() == behind; });
    if (it == tools->m_tools.end()) tools->m_tools.emplace_back(tool);
    else tools->m_tools.emplace(it + 1, tool);
  }
  if (item == TREE_NO_ITEM) item = Insert(root_, TREE_INSERT_LAST, ToolName(tool), 0, 0);
  const int image = toolsImageOf(tool);
  SetImage(item, image, image);
  // Tool items hold their position in the list.
  intptr_t position = 0;
  // An insertion shifts the items after it, so all of the root's children are renumbered from 0.
  for (int child : Children(root_)) SetData(child, position++);
}

std::vector<TreeMenuEntry> ToolsTreeModel::ContextMenu() {
  std::vector<TreeMenuEntry> menu;
  if (host_->IsBusy()) return menu;
  int tools = 0;
  for (int h = GetFirstSelectedItem(); h != TREE_NO_ITEM; h = GetNextSelectedItem(h)) tools += IsToolItem(h);
  if (tools == 1 && IsToolItem(Caret())) {
    menu = {{TOOLS_CMD_EDIT, "Edit"}, {TOOLS_CMD_RENAME, "Rename"}, {0, ""},
            {TOOLS_CMD_CUT, "Cut"},   {TOOLS_CMD_COPY, "Copy"},     {TOOLS_CMD_PASTE, "Paste"}};
  } else if (tools >= 2 || (tools == 0 && Caret() == root_ && root_ != TREE_NO_ITEM)) {
    // "Delete All" sends the cut command, and OnCut reads the selection again: with several tools
    // selected only those are cut, with the root alone all unused ones go.
    menu = {{TOOLS_CMD_INFORMATION, "Information"}, {0, ""}, {TOOLS_CMD_CUT, "Delete All"}};
  }
  return menu;
}

// CutTool rebuilds the tree itself after a cut, so the answer is false whether or not the tool
// went.
bool ToolsTreeModel::OnDeleteItem(int item) {
  CutTool(true, item);
  return false;
}
