#pragma once
// The geometry tree without a window: "Setup" with the surfaces and meshes, the curves (each with
// the operations that machine it) and the stock. Selecting items selects the objects in the
// database (hints 2001 and 2002 with this tree as sender); selections made elsewhere are mirrored
// back. Objects are renamed in place; the group items lead to open, import, export and delete.
//
// It reaches the document and its commands through GeomTreeHost; the wx page wires the host to
// the real document, tests install a fake.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/TreeDragDrop.h"
#include "machining/mop.h"

class MDataBase;
class MGraphic;
class MObject;
struct Stock;

// Update hints of the geometry and stock trees.
enum : int {
  GEOM_HINT_ALL = 0,
  GEOM_HINT_PART_NEW = 6,
  GEOM_HINT_STOCK_CHANGED = 7,
  GEOM_HINT_OPERATION_ADDED = 25,
  GEOM_HINT_CURVES_CHANGED = 27,
  GEOM_HINT_SURFACES_SELECTED = 33,
  GEOM_HINT_CURVES_SELECTED = 34,
  GEOM_HINT_MODEL_CHANGED = 41,
  GEOM_HINT_OPERATION_CHANGED = 58,
  GEOM_HINT_RENAMED = 59,
  GEOM_HINT_REMOVED = 60,
  GEOM_HINT_PASTED = 61,
  GEOM_HINT_SIMULATED = 62,
  GEOM_HINT_SURFACE_SELECTION = 2001,
  GEOM_HINT_CURVE_SELECTION = 2002,
  GEOM_HINT_SURFACES_RENAMED = 2003,
  GEOM_HINT_CURVES_RENAMED = 2004,
  GEOM_HINT_STOCK_PAGE = 3000,
};

// Item data of the fixed items.
enum : intptr_t {
  GEOM_DATA_ROOT = 0,
  GEOM_DATA_SURFACES = -1,
  GEOM_DATA_STOCK = -2,
  GEOM_DATA_CURVES = -3,
  GEOM_DATA_OPERATION = -5,
};

// The 20 images shared by the geometry and stock trees.
enum : int {
  GEOM_IMAGE_ROOT = 0,
  GEOM_IMAGE_SURFACES_EMPTY = 2,
  GEOM_IMAGE_SURFACES = 3,
  GEOM_IMAGE_SURFACE = 5,
  GEOM_IMAGE_STOCK_NONE = 6,
  GEOM_IMAGE_STOCK = 7,
  GEOM_IMAGE_STOCK_NO_MODEL = 8,
  GEOM_IMAGE_SNAPSHOT_CURRENT = 9,
  GEOM_IMAGE_SNAPSHOT_STALE = 10,
  GEOM_IMAGE_CURVES_EMPTY = 11,
  GEOM_IMAGE_CURVES = 12,
  GEOM_IMAGE_CURVE = 14,
  GEOM_IMAGE_OP_CURRENT = 16,
  GEOM_IMAGE_OP_CHANGED = 17,
  GEOM_IMAGE_NO_SNAPSHOT = 18,
  GEOM_IMAGE_COUNT = 20,
};

// Command ids of the geometry tree and its menus.
enum : int {
  GEOM_CMD_COPY = 57634,
  GEOM_CMD_CUT = 57635,
  GEOM_CMD_PASTE = 57637,
  GEOM_CMD_PART_INFORMATION = 32868,
  GEOM_CMD_EXPORT_STL = 32866,
  GEOM_CMD_EXPORT_SIMULATION = 32994,
  GEOM_CMD_EXPORT_CURVES = 32865,
  GEOM_CMD_MOVE = 106,
  GEOM_CMD_COPY_OBJECTS = 107,
  GEOM_CMD_ROTATE = 33078,
  GEOM_CMD_ROTATE_3PTS = 33260,
  GEOM_CMD_SCALE = 33079,
  GEOM_CMD_MIRROR = 33080,
  GEOM_CMD_EDIT_CUT = 33022,
  GEOM_CMD_EDIT_PASTE = 33023,
  GEOM_CMD_PROPERTIES = 33209,
  GEOM_CMD_IMPORT_CURVES = 32854,
};

// The label of the stock item (also the stock tree's root) by the stock's kind.
std::string geomStockLabel(const Stock *stock);
// The stock item's image after a stock change: none, with its simulation model, without.
int geomStockStateImage(const Stock *stock);

// One entry of a right-click menu (id 0: separator).
struct TreeMenuEntry {
  int id;
  std::string label;
};

class GeomTreeHost {
public:
  virtual ~GeomTreeHost() = default;
  virtual MDataBase *DataBase() = 0;
  virtual bool IsBusy() { return false; }
  virtual std::vector<Mop *> Operations() { return {}; }
  virtual const Stock *ActiveStock() { return nullptr; }
  // An update hint to every view; fromTree: the tree is the sender.
  virtual void SendHint(int /*hint*/, void * /*payload*/, bool /*fromTree*/) {}
  virtual void Beep() {}
  // The edit commands: cut (one undo step) of the database's selection, or of every surface
  // (MODEL_KIND_SURFACES) or curve (MODEL_KIND_CURVES) of the model; copy of the selection; paste.
  virtual void CutSelection() {}
  virtual void CutAll(int /*kind*/) {}
  virtual void CopySelection() {}
  virtual void Paste() {}
  // Deletes the document's stock (record, stepper, the manager's work data).
  virtual void DeleteStock() {}
  // Double-click targets: open a part, the stock menu at the cursor, import curves.
  virtual void OpenPart() {}
  virtual void StockMenu() {}
  virtual void ImportCurves() {}
  // The tool-tip part of a command's prompt (after the line break).
  virtual std::string PromptTip(int /*id*/) { return {}; }
};

class GeomTreeModel : public TreeDragDropModel {
public:
  explicit GeomTreeModel(GeomTreeHost *host);

  int Root() const { return root_; }
  int SurfacesGroup() const { return surfaces_; }
  int CurvesGroup() const { return curves_; }
  int StockItem() const { return stock_; }
  bool IsSurfaceItem(int item) const;
  bool IsCurveItem(int item) const;
  MGraphic *ObjectOf(int item) const;     // null unless a surface or curve item
  int ItemOfObject(const MObject *object) const;

  void RebuildTree();
  void ShowSelectedSurfaces();
  void ShowSelectedCurves();
  void RefreshSurfaces();
  void RefreshCurves();
  void RefreshStock();
  // False when the hint is none of the tree's.
  bool OnUpdate(int hint, void *payload, bool fromTree);
  void OnSelectionChanged();

  // Label editing: begins on surface and curve items only; the end takes the edited text as the
  // object's name (false: refused, with a beep, when no object was being edited).
  bool BeginLabelEdit(int item);
  bool EndLabelEdit(const std::string &text);
  int Updating() const { return updating_; }
  // Double-click; true when the control's own expand and collapse is suppressed.
  bool DoubleClick(int item);
  std::vector<TreeMenuEntry> ContextMenu();
  void OnCut();
  void OnCopy();
  void OnPaste();

  bool CanBeginDrag(int item) const override;
  bool OnDeleteItem(int) override { return false; }
  bool CanSelectItem(int item) const override;

private:
  void FillSurfaces(MDataBase *db);
  void FillCurves(MDataBase *db);
  void MirrorSelection(int group, const std::vector<MObject *> &selected);
  void Forget(int group);
  int AddObjectItem(int group, MGraphic *object, int image);

  GeomTreeHost *host_;
  int root_ = TREE_NO_ITEM;
  int surfaces_ = TREE_NO_ITEM;
  int curves_ = TREE_NO_ITEM;
  int stock_ = TREE_NO_ITEM;
  int updating_ = 0;
  MGraphic *editing_ = nullptr;
  std::unordered_map<const MObject *, int> items_;
};
