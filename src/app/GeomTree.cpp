/*
 * Keeps a tree of surfaces, curves with the operations that use them, and the stock in step with
 * the database in both directions. Incoming hints rebuild the tree, refill a group or copy the
 * database's selection onto the rows; a user's selection goes the other way, into the database and
 * out as two hints. Object rows carry the object's pointer as item data and a map leads from
 * object back to row, so the two must change together. A non-zero updating count keeps the tree's
 * own changes from being taken for a user's selection.
 */
#include "app/GeomTree.h"

#include <cstring>

#include "core/bslist.h"
#include "core/geom.h"
#include "machining/stock.h"
#include "model/MDataBase.h"
#include "model/MObject.h"

namespace {

constexpr const char *kSurfacesLabel = "Surfaces/Meshes";
constexpr const char *kCurvesLabel = "Curves";

bool Trashed(const MObject *object) { return (object->m_listState & MODEL_LIST_TRASH) != 0; }

// The length is bounded by the array, so a name that fills it without a terminating zero is still
// read correctly.
std::string NameOf(const Mop *op) { return std::string(op->name, strnlen(op->name, sizeof op->name)); }

// The operations whose regions hold each trace, in list order: built once per fill.
std::unordered_map<const Trace *, std::vector<Mop *>> OperationsByTrace(const std::vector<Mop *> &ops) {
  std::unordered_map<const Trace *, std::vector<Mop *>> map;
  for (Mop *op : ops) {
    if (!op || !op->regions || !op->regions->links) continue;
    bslistForEach<TraceListNode>(op->regions->links, [&](TraceListNode *node) {
      if (!node->trace) return;
      std::vector<Mop *> &users = map[node->trace];
      // One operation's links are walked in a single run, so looking at the last entry is enough
      // to avoid duplicates: an operation with two links to the same trace is listed once for it.
      if (users.empty() || users.back() != op) users.push_back(op);
    });
  }
  return map;
}

}  // namespace

// A null stock still gets a label, since the stock item stays in the tree without one. Model stock
// takes the name of its geometry, or an empty label when it has none; an unlisted kind is also
// empty.
std::string geomStockLabel(const Stock *stock) {
  if (!stock) return "Stock";
  switch (stock->kind) {
    case STOCK_BOX: return "Box Stock";
    case STOCK_PART_BOX: return "Part Box Stock";
    case STOCK_TOOLPATH_BOX: return "Toolpath Box Stock";
    case STOCK_PART_OFFSET: return "Part Offset Stock";
    case STOCK_MODEL:
      return stock->geometry ? std::string(stock->geometry->name, strnlen(stock->geometry->name, sizeof stock->geometry->name))
                             : std::string();
    case STOCK_REGIONS: return "Regions Stock";
    case STOCK_CYLINDER: return "Cylinder Stock";
    case STOCK_PART_CYLINDER: return "Part Cylinder Stock";
    case STOCK_TURN_PROFILE: return "Turn Cylinder Stock";
    case STOCK_TURN_REVOLVE: return "Revolved Cylinder Stock";
    case STOCK_TURN_PART_OFFSET: return "Offset Turn Cylinder Stock";
    case STOCK_TURN_PART_CYLINDER: return "Turn Part Cylinder Stock";
    default: return {};
  }
}

int geomStockStateImage(const Stock *stock) {
  if (!stock) return GEOM_IMAGE_STOCK_NONE;
  return stock->model ? GEOM_IMAGE_STOCK : GEOM_IMAGE_STOCK_NO_MODEL;
}

GeomTreeModel::GeomTreeModel(GeomTreeHost *host) : host_(host) {
  onSelectionChanged = [this](int, int) { OnSelectionChanged(); };
}

// Object rows are recognised by their parent and by positive data, which is the object's pointer;
// fixed items and operation rows hold zero or negative codes. ObjectOf depends on this test before
// it turns the data back into a pointer.
bool GeomTreeModel::IsSurfaceItem(int item) const {
  return surfaces_ != TREE_NO_ITEM && Exists(item) && Parent(item) == surfaces_ && Data(item) > 0;
}

bool GeomTreeModel::IsCurveItem(int item) const {
  return curves_ != TREE_NO_ITEM && Exists(item) && Parent(item) == curves_ && Data(item) > 0;
}

MGraphic *GeomTreeModel::ObjectOf(int item) const {
  return (IsSurfaceItem(item) || IsCurveItem(item)) ? reinterpret_cast<MGraphic *>(Data(item)) : nullptr;
}

int GeomTreeModel::ItemOfObject(const MObject *object) const {
  const auto it = items_.find(object);
  return it == items_.end() ? TREE_NO_ITEM : it->second;
}

int GeomTreeModel::AddObjectItem(int group, MGraphic *object, int image) {
  const int item = Insert(group, TREE_INSERT_LAST, object->GetName(), image, reinterpret_cast<intptr_t>(object));
  items_[object] = item;
  return item;
}

// Has to run before the rows are deleted, because the map keys are read from the rows' data.
// Operation rows under a curve have no map entry of their own.
void GeomTreeModel::Forget(int group) {
  for (int child : Children(group)) items_.erase(reinterpret_cast<const MObject *>(Data(child)));
}

void GeomTreeModel::FillSurfaces(MDataBase *db) {
  int index = 0;
  for (MObject *object : db->m_surfaces.Items()) {
    // The position counts trashed objects too, so a default name follows the place in the database
    // list and not the row. With the object at 1 trashed, an unnamed one at 2 becomes Mesh2. The
    // name is stored in the object itself, so later fills keep it.
    const int position = index++;
    if (Trashed(object)) continue;
    auto *surface = static_cast<MGraphic *>(object);
    if (surface->GetName().empty()) surface->SetName(("Mesh" + std::to_string(position)).c_str());
    AddObjectItem(surfaces_, surface, GEOM_IMAGE_SURFACE);
  }
}

void GeomTreeModel::FillCurves(MDataBase *db) {
  // Indexed once before the loop, so that each curve needs one lookup instead of a walk through
  // every operation's regions.
  const auto users = OperationsByTrace(host_->Operations());
  int index = 0;
  for (MObject *object : db->m_curves.Items()) {
    const int position = index++;
    if (Trashed(object)) continue;
    auto *curve = static_cast<MCurve *>(object);
    if (curve->GetName().empty()) curve->SetName(("Curves" + std::to_string(position)).c_str());
    const int item = AddObjectItem(curves_, curve, GEOM_IMAGE_CURVE);
    // Curve and operation are matched by the trace's address; a curve whose trace is in no
    // operation's regions gets no child rows.
    const auto found = users.find(curve->GetTrace());
    if (found == users.end()) continue;
    for (Mop *op : found->second) {
      const int image = mopGetChangedInputs(op) ? GEOM_IMAGE_OP_CHANGED : GEOM_IMAGE_OP_CURRENT;
      Insert(item, TREE_INSERT_LAST, NameOf(op), image, GEOM_DATA_OPERATION);
    }
  }
}

// Without a database the old tree is left as it stands. Otherwise all rows are replaced, so item
// numbers kept from before the call must not be used afterwards.
void GeomTreeModel::RebuildTree() {
  MDataBase *db = host_->DataBase();
  if (!db) return;
  ++updating_;
  DeleteAll();
  items_.clear();
  root_ = Insert(TREE_NO_ITEM, TREE_INSERT_LAST, "Setup", GEOM_IMAGE_ROOT, GEOM_DATA_ROOT);
  const bool hasSurfaces = db->GetSurfaceCount() > 0;
  surfaces_ = Insert(root_, TREE_INSERT_LAST, kSurfacesLabel,
                     hasSurfaces ? GEOM_IMAGE_SURFACES : GEOM_IMAGE_SURFACES_EMPTY, GEOM_DATA_SURFACES);
  if (hasSurfaces) {
    FillSurfaces(db);
    Expand(surfaces_);
  }
  ShowSelectedSurfaces();
  const bool hasCurves = db->GetCurveCount() > 0;
  curves_ = Insert(root_, TREE_INSERT_LAST, kCurvesLabel, hasCurves ? GEOM_IMAGE_CURVES : GEOM_IMAGE_CURVES_EMPTY,
                   GEOM_DATA_CURVES);
  if (hasCurves) FillCurves(db);
  const Stock *stock = host_->ActiveStock();
  stock_ = Insert(root_, TREE_INSERT_LAST, geomStockLabel(stock), stock ? GEOM_IMAGE_STOCK : GEOM_IMAGE_STOCK_NONE,
                  GEOM_DATA_STOCK);
  if (stock) Expand(stock_);
  SetCaret(root_);
  Expand(root_);
  ShowSelectedCurves();
  // Sets the count to zero instead of lowering it, so a hold taken by BeginLabelEdit ends here as
  // well.
  updating_ = 0;
}

void GeomTreeModel::MirrorSelection(int group, const std::vector<MObject *> &selected) {
  if (!Exists(group)) return;
  ++updating_;
  // Every item from the group onward, those of a collapsed group too.
  for (int h = group; h != TREE_NO_ITEM; h = NextInOrder(h)) SetSelected(h, false);
  // Selected objects without a row, such as trashed ones that the fill skipped, are passed over.
  for (MObject *object : selected) {
    const int item = ItemOfObject(object);
    if (item != TREE_NO_ITEM) SetSelected(item, true);
  }
  --updating_;
}

void GeomTreeModel::ShowSelectedSurfaces() {
  if (MDataBase *db = host_->DataBase()) MirrorSelection(surfaces_, db->m_selSurfaces.Objects());
}

void GeomTreeModel::ShowSelectedCurves() {
  if (MDataBase *db = host_->DataBase()) MirrorSelection(curves_, db->m_selCurves.Objects());
}

// Refills only this group and keeps the group item itself, so its number and its expanded state
// survive. The order matters: map entries go first, then the rows, then the fill adds both again,
// and the selection is mirrored last because new rows start without it.
void GeomTreeModel::RefreshSurfaces() {
  MDataBase *db = host_->DataBase();
  if (!db || !Exists(surfaces_)) return;
  ++updating_;
  const bool expanded = IsExpanded(surfaces_);
  Forget(surfaces_);
  while (!Children(surfaces_).empty()) Delete(Children(surfaces_).back());
  const int image = db->GetSurfaceCount() > 0 ? GEOM_IMAGE_SURFACES : GEOM_IMAGE_SURFACES_EMPTY;
  SetImage(surfaces_, image, image);
  FillSurfaces(db);
  Expand(surfaces_, expanded);
  ShowSelectedSurfaces();
  --updating_;
}

void GeomTreeModel::RefreshCurves() {
  MDataBase *db = host_->DataBase();
  if (!db || !Exists(curves_)) return;
  ++updating_;
  const bool expanded = IsExpanded(curves_);
  Forget(curves_);
  while (!Children(curves_).empty()) Delete(Children(curves_).back());
  const int image = db->GetCurveCount() > 0 ? GEOM_IMAGE_CURVES : GEOM_IMAGE_CURVES_EMPTY;
  SetImage(curves_, image, image);
  FillCurves(db);
  Expand(curves_, expanded);
  ShowSelectedCurves();
  --updating_;
}

// Changes the label and image of the existing item, so the rest of the tree and its selection are
// untouched.
void GeomTreeModel::RefreshStock() {
  if (!Exists(stock_)) return;
  const Stock *stock = host_->ActiveStock();
  SetLabel(stock_, geomStockLabel(stock));
  const int image = geomStockStateImage(stock);
  SetImage(stock_, image, image);
}

bool GeomTreeModel::OnUpdate(int hint, void * /*payload*/, bool fromTree) {
  switch (hint) {
    case GEOM_HINT_PART_NEW:
    case GEOM_HINT_OPERATION_ADDED:
    case GEOM_HINT_MODEL_CHANGED:
    case GEOM_HINT_OPERATION_CHANGED:
    case GEOM_HINT_RENAMED:
    case GEOM_HINT_REMOVED:
    case GEOM_HINT_PASTED:
    case GEOM_HINT_SIMULATED: RebuildTree(); break;
    case GEOM_HINT_STOCK_CHANGED: RefreshStock(); break;
    case GEOM_HINT_CURVES_CHANGED:
    case GEOM_HINT_CURVES_RENAMED: RefreshCurves(); break;
    case GEOM_HINT_SURFACES_SELECTED:
      ShowSelectedSurfaces();
      // Mirroring the surfaces also clears the rows after that group, curves included; this refill
      // ends by mirroring the curve selection, which brings it back.
      RefreshCurves();
      break;
    case GEOM_HINT_CURVES_SELECTED:
      ShowSelectedCurves();
      RefreshCurves();
      break;
    case GEOM_HINT_SURFACE_SELECTION:
      if (fromTree) return false;   // the tree sent it: it shows that selection already
      ShowSelectedSurfaces();
      break;
    case GEOM_HINT_CURVE_SELECTION:
      if (fromTree) return false;
      ShowSelectedCurves();
      break;
    case GEOM_HINT_SURFACES_RENAMED: RefreshSurfaces(); break;
    default: return false;
  }
  return true;
}

// Rows without an object, such as groups, stock and operations, can be selected; an object on a
// hidden layer cannot.
bool GeomTreeModel::CanSelectItem(int item) const {
  const MGraphic *object = ObjectOf(item);
  return !object || !object->IsLayerHidden();
}

void GeomTreeModel::OnSelectionChanged() {
  // Mirroring and refilling change row selection too; without the count test those changes would
  // be written back to the database as if the user had made them.
  if (host_->IsBusy() || updating_ != 0) return;
  MDataBase *db = host_->DataBase();
  if (!db) return;
  ObjectList surfaces, curves;
  for (int h = GetFirstSelectedItem(); h != TREE_NO_ITEM; h = GetNextSelectedItem(h)) {
    if (IsSurfaceItem(h)) surfaces.push_back(ObjectOf(h));
    else if (IsCurveItem(h)) curves.push_back(ObjectOf(h));
  }
  // Both lists are passed on even when empty, and both before the first hint, so a view that
  // answers that hint finds the curve selection already handed over. The hints name this tree as
  // sender, which makes OnUpdate ignore them here.
  SelectionChange *surfaceChange = db->SelectSurfaces(&surfaces);
  SelectionChange *curveChange = db->SelectCurves(&curves);
  host_->SendHint(GEOM_HINT_SURFACE_SELECTION, surfaceChange, true);
  host_->SendHint(GEOM_HINT_CURVE_SELECTION, curveChange, true);
}

bool GeomTreeModel::CanBeginDrag(int item) const { return Exists(item) && GetItemDepth(item) == 2; }

bool GeomTreeModel::BeginLabelEdit(int item) {
  MGraphic *object = ObjectOf(item);
  if (!object) return false;
  // Remembers the object and not its item number, because a rebuild during the edit would give it
  // another row.
  editing_ = object;
  ++updating_;
  return true;
}

bool GeomTreeModel::EndLabelEdit(const std::string &text) {
  updating_ = 0;
  MGraphic *object = editing_;
  editing_ = nullptr;
  if (!object) {
    host_->Beep();
    return false;
  }
  // Worked out before the hint is sent, since the refresh it causes deletes the row being asked
  // about.
  const bool surface = IsSurfaceItem(ItemOfObject(object));
  // An empty text is accepted; the next fill then replaces it with a default name such as Mesh2.
  // The row's label is not set here but comes from the refill that answers the hint.
  object->SetName(text.c_str());
  host_->SendHint(surface ? GEOM_HINT_SURFACES_RENAMED : GEOM_HINT_CURVES_RENAMED, nullptr, false);
  return true;
}

// While busy the click is swallowed. Object and operation rows also return true although nothing
// is opened for them; only the root, or a selection of other than one row, leaves expanding to the
// control.
bool GeomTreeModel::DoubleClick(int item) {
  if (host_->IsBusy()) return true;
  if (GetSelectedCount() != 1) return false;
  if (item == root_) return false;
  if (item == surfaces_) host_->OpenPart();
  else if (item == stock_) host_->StockMenu();
  else if (item == curves_) host_->ImportCurves();
  return true;
}

std::vector<TreeMenuEntry> GeomTreeModel::ContextMenu() {
  std::vector<TreeMenuEntry> menu;
  if (host_->IsBusy()) return menu;
  const std::vector<TreeMenuEntry> edit = {
      {GEOM_CMD_MOVE, "&Move"},           {GEOM_CMD_ROTATE, "&Rotate"},   {GEOM_CMD_ROTATE_3PTS, "Rotate by &3 Pts"},
      {GEOM_CMD_SCALE, "S&cale"},         {GEOM_CMD_MIRROR, "&Mirror"},   {0, ""},
      {GEOM_CMD_EDIT_CUT, "&Cut"},        {GEOM_CMD_COPY_OBJECTS, "C&opy"}, {GEOM_CMD_EDIT_PASTE, "&Paste"},
      {0, ""},                            {GEOM_CMD_PROPERTIES, "Properties..."},
  };
  int count = 0;
  bool allSurfaces = true, allCurves = true;
  for (int h = GetFirstSelectedItem(); h != TREE_NO_ITEM; h = GetNextSelectedItem(h)) {
    ++count;
    allSurfaces = allSurfaces && IsSurfaceItem(h);
    allCurves = allCurves && IsCurveItem(h);
  }
  if (count == 1) {
    // With one row selected the menu is chosen by the caret item; an operation row matches no case
    // and gives an empty menu.
    const int caret = Caret();
    if (caret == root_) {
      menu.push_back({GEOM_CMD_PART_INFORMATION, host_->PromptTip(GEOM_CMD_PART_INFORMATION)});
    } else if (caret == surfaces_) {
      menu = {{GEOM_CMD_EXPORT_STL, host_->PromptTip(GEOM_CMD_EXPORT_STL)}, {0, ""}, {GEOM_CMD_CUT, "Delete Part Model"}};
    } else if (caret == stock_) {
      menu = {{GEOM_CMD_EXPORT_SIMULATION, host_->PromptTip(GEOM_CMD_EXPORT_SIMULATION)},
              {0, ""},
              {GEOM_CMD_CUT, "Delete Stock Model"}};
    } else if (caret == curves_) {
      menu = {{GEOM_CMD_EXPORT_CURVES, host_->PromptTip(GEOM_CMD_EXPORT_CURVES)}, {0, ""}, {GEOM_CMD_CUT, "Delete All Regions"}};
    } else if (IsSurfaceItem(caret) || IsCurveItem(caret)) {
      menu = edit;
    }
    return menu;
  }
  // Several rows get the edit menu only if they are all surfaces or all curves. Two surfaces
  // qualify; a surface with a curve, or with a group item, gives no menu.
  if (count > 1 && (allSurfaces || allCurves)) menu = edit;
  return menu;
}

void GeomTreeModel::OnCut() {
  if (updating_ != 0) return;
  MDataBase *db = host_->DataBase();
  if (!db) return;
  // Selected objects take precedence over the group items: only when the database has no selection
  // can a cut on a group remove all of its kind, or the stock.
  if (!db->m_selSurfaces.IsEmpty() || !db->m_selCurves.IsEmpty()) {
    host_->CutSelection();
    return;
  }
  if (GetSelectedCount() != 1 || !IsSelected(Caret())) return;
  if (Caret() == surfaces_) {
    host_->CutAll(MODEL_KIND_SURFACES);
  } else if (Caret() == curves_) {
    host_->CutAll(MODEL_KIND_CURVES);
  } else if (Caret() == stock_) {
    host_->DeleteStock();
    // Sent after the deletion, so that RefreshStock reads the state the document has now.
    host_->SendHint(GEOM_HINT_STOCK_CHANGED, nullptr, false);
  }
}

void GeomTreeModel::OnCopy() {
  if (GetSelectedCount() == 1) host_->CopySelection();
}

void GeomTreeModel::OnPaste() { host_->Paste(); }
