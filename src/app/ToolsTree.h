#pragma once
// The tools tree without a window: "Tools" with one item per tool of the document's list and,
// under each tool, the operations that use it. Tool items hold their position and are tied to the
// tools by name: a command reads the item's label and takes the first tool of that exact name.
// Tools are edited, renamed, cut, copied, pasted and deleted here; a tool an operation uses is
// never cut. The paste buffer is one tool owned by the tree.
//
// It reaches the document, the status bar and the tool dialogs through ToolsTreeHost; the wx page
// wires the host to the real document, tests install a fake.

#include <cstdint>
#include <string>
#include <vector>

#include "app/GeomTree.h"
#include "app/TreeDragDrop.h"
#include "machining/mop.h"

class CToolMan;
struct ToolRef;

enum : int {
  TOOLS_HINT_PART_NEW = 6,
  TOOLS_HINT_KNOWLEDGE_BASE = 9,
  TOOLS_HINT_OPERATION_ADDED = 25,
  TOOLS_HINT_TOOLS_CHANGED = 26,
  TOOLS_HINT_TOOL_RENAMED = 50,
  TOOLS_HINT_RENAMED = 59,
  TOOLS_HINT_REMOVED = 60,
  TOOLS_HINT_PASTED = 61,
};

enum : intptr_t {
  TOOLS_DATA_ROOT = -1,
  TOOLS_DATA_OPERATION = -2,
};

// Images of the tools tree (19 pictures and one for tools without their own).
enum : int {
  TOOLS_IMAGE_ROOT = 0,
  TOOLS_IMAGE_OP_CURRENT = 1,
  TOOLS_IMAGE_OP_CHANGED = 2,
  TOOLS_IMAGE_GENERIC = 19,
  TOOLS_IMAGE_COUNT = 20,
};

enum : int {
  TOOLS_CMD_COPY = 57634,
  TOOLS_CMD_CUT = 57635,
  TOOLS_CMD_PASTE = 57637,
  TOOLS_CMD_EDIT = 32971,
  TOOLS_CMD_RENAME = 32970,
  TOOLS_CMD_INFORMATION = 32946,
};

constexpr int kToolsLabelLimit = 128;
constexpr const char *kToolInUseMessage = "Object(s) are used in Machining Operation(s)! Cannot proceed further.";

// The image of a tool item by the tool's kind and type.
int toolsImageOf(const ToolRef *tool);
// Stores the name in the tool's record, cut to the record's field.
void toolsSetName(ToolRef *tool, const std::string &name);

class ToolsTreeHost {
public:
  virtual ~ToolsTreeHost() = default;
  virtual CToolMan *Tools() = 0;
  virtual bool IsBusy() { return false; }
  virtual std::vector<Mop *> Operations() { return {}; }
  virtual void SendHint(int /*hint*/, void * /*payload*/, bool /*fromTree*/) {}
  virtual void Message(const char * /*text*/) {}
  // The refusal of a duplicate name: a 500 Hz tone for 500 ms.
  virtual void Tone() {}
  // The status bar: the active tool's pane, and the message text (both plain text).
  virtual void SetToolStatus(const ToolRef * /*tool*/) {}
  virtual void SetStatusText(const std::string & /*text*/) {}
  // The tool dialog of the tool's kind (turning, drilling, milling), modal.
  virtual void EditTool(ToolRef * /*tool*/) {}
  // The tools information sheet.
  virtual void ToolsInfo() {}
};

class ToolsTreeModel : public TreeDragDropModel {
public:
  explicit ToolsTreeModel(ToolsTreeHost *host);
  ~ToolsTreeModel() override;

  int Root() const { return root_; }
  bool IsToolItem(int item) const { return Exists(item) && Data(item) >= 0 && item != root_; }
  // The first tool of the list named as the item's label; null when none.
  ToolRef *ToolOf(int item) const;

  void RebuildTree();
  // False when the hint is none of the tree's.
  bool OnUpdate(int hint, void *payload, bool fromTree);
  void OnSelectionChanged(int newItem);
  // Double-click and Edit: true when the tree handled it (no expand or collapse).
  bool DoubleClick(int item);
  void OnEdit() { DoubleClick(Caret()); }
  bool OnRename() const { return IsToolItem(Caret()); }
  bool BeginLabelEdit(int item);
  bool EndLabelEdit(const std::string &text);
  // Cuts the tool of the item; false when an operation uses it.
  bool CutTool(bool withMessages, int item);
  void OnCut();
  void OnCopy();
  void OnPaste();
  std::vector<TreeMenuEntry> ContextMenu();

  const ToolRef *PasteBuffer() const { return pasteBuffer_; }
  void ForgetPasteBuffer();

  bool CanDrop(int, int) const override { return false; }
  bool OnDeleteItem(int item) override;

private:
  bool UsedByOperations(const ToolRef *tool) const;
  bool NameInList(const std::string &name) const;
  void AddOperationItems(int item, const ToolRef *tool, const std::vector<Mop *> &ops);

  ToolsTreeHost *host_;
  int root_ = TREE_NO_ITEM;
  ToolRef *editing_ = nullptr;
  ToolRef *pasteBuffer_ = nullptr;
};
