#pragma once
// The operations tree without a window: "Machine Setup" and "Machining Operations" with one item
// per operation in list order and, under each machining operation, its seven inputs (stock, tool,
// feeds, clearance, regions, parameters, toolpath) with their up-to-date images. It decides where
// a new operation goes (behind the last selected operation, behind a leading "Set MCS" when the
// operations root is selected, else at the end), and moves, cuts, copies, pastes, renames and
// deletes operations in the tree and in the manager's list. The paste buffer is private to it.
//
// It reaches the document, the dialogs and the manager through MopsTreeHost; the wx view wires
// the host to the real document, tests install a fake.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/TreeDragDrop.h"
#include "machining/mop.h"

class CMopMan;
struct ToolRef;

// Update hints the tree sends or reacts to.
enum : int {
  MOPS_HINT_PART_NEW = 6,
  MOPS_HINT_STOCK_CHANGED = 7,
  MOPS_HINT_KNOWLEDGE_BASE = 9,
  MOPS_HINT_GEOMETRY_CHANGED = 14,
  MOPS_HINT_OPERATION_ADDED = 25,
  MOPS_HINT_SELECTION = 57,
  MOPS_HINT_OPERATION_CHANGED = 58,
  MOPS_HINT_RENAMED = 59,
  MOPS_HINT_REMOVED = 60,
  MOPS_HINT_PASTED = 61,
  MOPS_HINT_SIMULATED = 62,
  MOPS_HINT_REGIONS_SELECTED = 2002,
};

// Input kinds of the child items (the number their kind text holds).
enum MopsInputKind : int {
  MOPS_INPUT_TOOL = 0,
  MOPS_INPUT_FEEDS = 1,
  MOPS_INPUT_CLEARANCE = 2,
  MOPS_INPUT_REGIONS = 3,
  MOPS_INPUT_PARAMETERS = 4,
  MOPS_INPUT_TOOLPATH = 5,
  MOPS_INPUT_STOCK = 6,
};

// Image indexes of the tree's image list.
enum : int {
  MOPS_IMAGE_ROOT = 0,
  MOPS_IMAGE_OP_CURRENT = 2,
  MOPS_IMAGE_OP_CHANGED = 4,
  MOPS_IMAGE_ROTATE_CURRENT = 6,
  MOPS_IMAGE_ROTATE_CHANGED = 8,
  MOPS_IMAGE_TOOL = 10,
  MOPS_IMAGE_FEEDS = 12,
  MOPS_IMAGE_CLEARANCE = 14,
  MOPS_IMAGE_REGIONS = 16,
  MOPS_IMAGE_PARAMETERS = 18,
  MOPS_IMAGE_TOOLPATH = 20,
  MOPS_IMAGE_STOCK = 22,
  MOPS_IMAGE_MACHINE_SETUP = 28,
  MOPS_IMAGE_SETUP = 30,
  MOPS_IMAGE_COUNT = 32,
};

// Command ids of the tree and of its menus.
enum : int {
  MOPS_CMD_GENERATE = 121,
  MOPS_CMD_GENERATE_ALL = 32917,
  MOPS_CMD_INFORMATION = 32945,
  MOPS_CMD_RENAME = 32970,
  MOPS_CMD_EDIT = 32971,
  MOPS_CMD_DELETE = 32972,
  MOPS_CMD_COPY_OPERATION = 32974,
  MOPS_CMD_PASTE_OPERATION = 32975,
  MOPS_CMD_POST_TO_MCU = 33255,
  MOPS_CMD_PROPERTIES = 31244,
  MOPS_CMD_COPY = 57634,
  MOPS_CMD_CUT = 57635,
  MOPS_CMD_PASTE = 57637,
  MOPS_CMD_POST = 61471,
  MOPS_CMD_SIMULATE = 62021,
  MOPS_CMD_MACHINE_SETUP = 33333,
};

// The edit field of a label holds at most this many characters.
constexpr int kMopsLabelLimit = 128;

class MopsTreeHost {
public:
  virtual ~MopsTreeHost() = default;
  virtual CMopMan *Manager() = 0;
  virtual bool IsBusy() { return false; }
  // The document's active operation and selection ring.
  virtual void SetActiveOperation(Mop * /*op*/, int /*notify*/) {}
  virtual Mop *ActiveOperation() { return nullptr; }
  virtual std::vector<Mop *> SelectedOperations() { return {}; }
  virtual void SetSelectedOperations(const std::vector<Mop *> & /*ops*/) {}
  // An update hint to every view; fromTree: the tree is the sender.
  virtual void SendHint(int /*hint*/, void * /*payload*/, bool /*fromTree*/) {}
  virtual bool AskYesNo(const char * /*question*/) { return true; }
  virtual void Beep() {}
  virtual void Message(const char * /*text*/) {}
  virtual void RefreshToolpathEditor() {}
  // What a buffered operation may still point to: the document's tools and its curves.
  virtual bool ToolInList(const ToolRef * /*tool*/) { return false; }
  virtual bool CurveInModel(const Trace * /*trace*/) { return false; }
  // The inputs' dialogs.
  virtual ToolRef *ActiveTool() { return nullptr; }
  virtual void SetActiveTool(ToolRef * /*tool*/) {}
  virtual void EditTool(Mop * /*op*/) {}
  virtual void EditFeeds(Mop * /*op*/, MopFeeds * /*feeds*/) {}
  virtual void EditClearance(Mop * /*op*/, ClearancePlane * /*clearance*/) {}
  // side: 0 outer diameter, 1 inner diameter, 2 face.
  virtual void EditTurnClearance(Mop * /*op*/, ClearancePlane * /*clearance*/, int /*side*/) {}
  virtual bool HasCurves() { return false; }
  virtual void SelectRegions(Mop * /*op*/) {}
  virtual void EditOperation(Mop * /*op*/) {}
  virtual void ActivateToolpath(Mop * /*op*/) {}
  virtual void ShowStockPage() {}
  virtual void OpenMachineSetup() {}
  virtual bool VerifierFound() { return false; }
};

// One entry of a right-click menu (id 0: separator).
struct MopsMenuEntry {
  int id;
  const char *label;
};

class MopsTreeModel : public TreeDragDropModel {
public:
  explicit MopsTreeModel(MopsTreeHost *host);
  ~MopsTreeModel() override;

  int MachineSetupItem() const { return machineItem_; }
  int OperationsRoot() const { return rootItem_; }
  bool IsOperationItem(int item) const;
  bool IsInputItem(int item) const;
  Mop *OperationOf(int item) const;                 // null unless an operation item
  int ItemOfOperation(const Mop *op) const;         // 0 when it has none
  int InputKind(int item) const;                    // -1 unless an input item
  int LeadingCoordSystemItem() const;               // 0 when there is none

  void RebuildTree();
  void UpdateItemStates();
  int InsertOperationItem(Mop *op, bool intoList);
  int AddOperationItem(Mop *op);
  void OnUpdate(int hint, void *payload, bool fromTree);
  void OnExpand(int item, bool expand);
  void OnSelectionChanged(int newItem);

  // Commands.
  void OnCut();
  void CutOperation(int item);
  void OnCopy();
  void OnPaste();
  void OnEdit();
  bool OnRename();   // true: label editing of the caret starts
  bool BeginLabelEdit(int item);
  // The edited text; false when it was refused (beep, the label stays).
  bool EndLabelEdit(const std::string &text);
  bool Updating() const { return updating_; }
  // Double-click; true when the tree handled it (the control neither expands nor collapses).
  bool DoubleClick(int item);
  std::vector<MopsMenuEntry> ContextMenu();

  const Mop *PasteBuffer() const { return pasteBuffer_; }
  // Frees the buffered operation (a new part, a new list, new tools).
  void ForgetPasteBuffer();
  // How many times the toolpaths' tool texts were rewritten.
  long ToolTextRewrites() const { return toolTextRewrites_; }

  bool CanBeginDrag(int item) const override;
  bool CanDrop(int dragged, int target) const override;
  void OnMoveItem(int dragged, int after) override;
  void OnCopyItem(int dragged, int after, int newItem) override;
  bool OnDeleteItem(int item) override;

private:
  struct ToolTextStamp {
    const ToolRef *tool;
    int toolRecordStamp;
    int toolStamp;
    const ClsList *cls;
    int clsStamp;
    std::string name;
  };
  void AddInputItems(int item, Mop *op);
  void SetItemStates(int item, Mop *op, bool selected);
  void PlaceInList(Mop *op, int after);
  int SelectedOperationCount() const;
  std::vector<int> SelectedOperationItems() const;
  bool NameInList(const std::string &name) const;
  void MakePasteName();
  void DropStaleLinks(Mop *op);
  void RewriteToolTexts(Mop *op);

  MopsTreeHost *host_;
  int machineItem_ = TREE_NO_ITEM;
  int rootItem_ = TREE_NO_ITEM;
  bool updating_ = false;
  Mop *editing_ = nullptr;
  Mop *pasteBuffer_ = nullptr;
  long toolTextRewrites_ = 0;
  std::unordered_map<const Mop *, ToolTextStamp> toolTexts_;
};

// The stamp of a tool's record (its first word); INT_MIN without a record.
int mopsToolRecordStamp(const ToolRef *tool);
