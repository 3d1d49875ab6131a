// The geometry tree without a window: naming and labels, the curves' operations, selection
// mirrored both ways, the hidden-layer refusal, renaming, the cut of a group and the menus.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/GeomTree.h"
#include "core/geom.h"
#include "machining/stock.h"
#include "managers/mop_fakes.h"
#include "model/model_fakes.h"

namespace {

using modeltest::Document;

// Hands the tree its data and logs its requests without carrying them out: a cut or delete leaves
// the model and the stock as they were. Hints are kept as pairs of the hint and whether the tree
// marked it as its own; the object pointer is dropped.
struct FakeGeomHost : GeomTreeHost {
  MDataBase *db = nullptr;
  std::vector<Mop *> ops;
  const Stock *stock = nullptr;
  bool busy = false;
  std::vector<std::pair<int, bool>> hints;
  std::vector<std::string> calls;
  int beeps = 0;
  MDataBase *DataBase() override { return db; }
  bool IsBusy() override { return busy; }
  std::vector<Mop *> Operations() override { return ops; }
  const Stock *ActiveStock() override { return stock; }
  void SendHint(int hint, void *, bool fromTree) override { hints.emplace_back(hint, fromTree); }
  void Beep() override { ++beeps; }
  void CutSelection() override { calls.push_back("cut selection"); }
  void CutAll(int kind) override { calls.push_back(kind == MODEL_KIND_CURVES ? "cut curves" : "cut surfaces"); }
  void CopySelection() override { calls.push_back("copy"); }
  void Paste() override { calls.push_back("paste"); }
  void DeleteStock() override { calls.push_back("delete stock"); }
  void OpenPart() override { calls.push_back("open"); }
  void StockMenu() override { calls.push_back("stock menu"); }
  void ImportCurves() override { calls.push_back("import curves"); }
  // Builds the text from the id, so a menu label shows which prompt was looked up.
  std::string PromptTip(int id) override { return "tip " + std::to_string(id); }
};

// The tree keeps a pointer to the host and the host one to the model, so the document is declared
// first and outlives both. The tree has no items to test until RebuildTree is called, after the
// test has filled the model.
struct Geom {
  Document doc;
  FakeGeomHost host;
  GeomTreeModel tree{&host};
  Geom() { host.db = &doc.db; }
  // A full press and release on one item, with the same ctrl state in both halves. With ctrl the
  // item joins the selection; without it the item replaces the selection.
  void Click(int item, bool ctrl = false) {
    tree.LeftDown(item, true, false, false, false, ctrl, 0, 0);
    tree.LeftUp(false, ctrl);
  }
  // Direct children only, in tree order; deeper levels need a call of their own.
  std::vector<std::string> Labels(int parent) {
    std::vector<std::string> out;
    for (int item : tree.Children(parent)) out.push_back(tree.Label(item));
    return out;
  }
};

using Names = std::vector<std::string>;

TEST(GeomTree, EmptyModelShowsTheGroupsWithTheirEmptyImages) {
  Geom g;
  g.tree.RebuildTree();
  // Item 0 is the parent of the root, not an item with a label to check.
  ASSERT_EQ(g.tree.Children(0).size(), 1u);
  EXPECT_EQ(g.tree.Label(g.tree.Root()), "Setup");
  EXPECT_EQ(g.Labels(g.tree.Root()), (Names{"Surfaces/Meshes", "Curves", "Stock"}));
  EXPECT_EQ(g.tree.Image(g.tree.SurfacesGroup()), GEOM_IMAGE_SURFACES_EMPTY);
  EXPECT_EQ(g.tree.Image(g.tree.CurvesGroup()), GEOM_IMAGE_CURVES_EMPTY);
  EXPECT_EQ(g.tree.Image(g.tree.StockItem()), GEOM_IMAGE_STOCK_NONE);
  EXPECT_EQ(g.tree.Data(g.tree.SurfacesGroup()), GEOM_DATA_SURFACES);
  EXPECT_EQ(g.tree.Data(g.tree.CurvesGroup()), GEOM_DATA_CURVES);
  EXPECT_EQ(g.tree.Data(g.tree.StockItem()), GEOM_DATA_STOCK);
  EXPECT_TRUE(g.tree.Children(g.tree.SurfacesGroup()).empty());
  EXPECT_TRUE(g.tree.Children(g.tree.CurvesGroup()).empty());
  EXPECT_EQ(g.tree.Caret(), g.tree.Root());
}

// The number in a made-up name is the object's position in the model's list, from 0. The trashed
// line keeps position 0, so the unnamed line after it becomes "Curves1" and not "Curves0"; the
// lone mesh is "Mesh0".
TEST(GeomTree, UnnamedObjectsAreNamedByTheirPositionDeletedOnesCounted) {
  Geom g;
  MCurve *gone = g.doc.addLine(0, 0, 1, 0);
  MCurve *a = g.doc.addLine(0, 1, 1, 1);
  MCurve *b = g.doc.addLine(0, 2, 1, 2);
  b->SetName("Outline");
  a->SetName("");
  ASSERT_TRUE(g.doc.db.TrashCurve(gone, true));
  g.doc.addTriangle(0, 0, 0)->SetName("");
  g.tree.RebuildTree();
  EXPECT_EQ(g.Labels(g.tree.CurvesGroup()), (Names{"Curves1", "Outline"}));
  EXPECT_EQ(a->GetName(), "Curves1");   // stored in the object
  EXPECT_EQ(g.Labels(g.tree.SurfacesGroup()), (Names{"Mesh0"}));
  EXPECT_EQ(g.tree.Image(g.tree.SurfacesGroup()), GEOM_IMAGE_SURFACES);
  EXPECT_EQ(g.tree.Image(g.tree.CurvesGroup()), GEOM_IMAGE_CURVES);
  EXPECT_TRUE(g.tree.IsExpanded(g.tree.SurfacesGroup()));
  // Curves start collapsed, which is why tests that click a curve expand the group first.
  EXPECT_FALSE(g.tree.IsExpanded(g.tree.CurvesGroup()));
  for (int item : g.tree.Children(g.tree.CurvesGroup())) EXPECT_EQ(g.tree.Image(item), GEOM_IMAGE_CURVE);
}

TEST(GeomTree, StockLabelAndImageByKind) {
  const struct {
    int kind;
    const char *label;
  } cases[] = {{STOCK_BOX, "Box Stock"},
               {STOCK_PART_BOX, "Part Box Stock"},
               {STOCK_TOOLPATH_BOX, "Toolpath Box Stock"},
               {STOCK_PART_OFFSET, "Part Offset Stock"},
               {STOCK_MODEL, "Casting"},
               {STOCK_REGIONS, "Regions Stock"},
               {STOCK_CYLINDER, "Cylinder Stock"},
               {STOCK_PART_CYLINDER, "Part Cylinder Stock"},
               {STOCK_TURN_PROFILE, "Turn Cylinder Stock"},
               {STOCK_TURN_REVOLVE, "Revolved Cylinder Stock"},
               {STOCK_TURN_PART_OFFSET, "Offset Turn Cylinder Stock"},
               {STOCK_TURN_PART_CYLINDER, "Turn Part Cylinder Stock"},
               {99, ""}};
  GeomSet set{};
  // The geometry's name is set for each kind, yet only STOCK_MODEL shows it. The other kinds have
  // fixed labels, and the unknown kind 99 gives an empty one.
  std::strcpy(set.name, "Casting");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    Stock stock{};
    stock.kind = c.kind;
    stock.geometry = &set;
    EXPECT_EQ(geomStockLabel(&stock), c.label);
  }
  EXPECT_EQ(geomStockLabel(nullptr), "Stock");

  Geom g;
  Stock stock{};
  stock.kind = STOCK_CYLINDER;
  g.host.stock = &stock;
  g.tree.RebuildTree();
  EXPECT_EQ(g.tree.Label(g.tree.StockItem()), "Cylinder Stock");
  // A rebuild shows the plain stock image although this zeroed stock has no simulation model; the
  // stock-changed hint below is what brings out the difference.
  EXPECT_EQ(g.tree.Image(g.tree.StockItem()), GEOM_IMAGE_STOCK);
  // A stock change: without a simulation model 8, none 6.
  g.tree.OnUpdate(GEOM_HINT_STOCK_CHANGED, nullptr, false);
  EXPECT_EQ(g.tree.Image(g.tree.StockItem()), GEOM_IMAGE_STOCK_NO_MODEL);
  // The tree asks the host for the stock while handling the hint, so the host must change first.
  g.host.stock = nullptr;
  g.tree.OnUpdate(GEOM_HINT_STOCK_CHANGED, nullptr, false);
  EXPECT_EQ(g.tree.Image(g.tree.StockItem()), GEOM_IMAGE_STOCK_NONE);
  EXPECT_EQ(g.tree.Label(g.tree.StockItem()), "Stock");
}

// An operation is listed under a curve when its regions include that curve's trace. "Rough" is
// made on the traces of A and B and appears under both; "Finish" is made on A's trace and appears
// there alone.
TEST(GeomTree, CurvesListTheOperationsThatMachineThem) {
  Geom g;
  mopfakes::Bench bench;
  MCurve *a = g.doc.addLine(0, 0, 1, 0);
  MCurve *b = g.doc.addLine(0, 1, 1, 1);
  a->SetName("A");
  b->SetName("B");
  MopRegionList both{}, onlyA{};
  mopfakes::linkRegions({a->GetTrace(), b->GetTrace()}, &both);
  mopfakes::linkRegions({a->GetTrace()}, &onlyA);
  // Makes a finishing operation on the given regions with the bench's default settings. The caller
  // owns the result and frees it with mopFree.
  auto make = [&](const char *name, MopRegionList *regions) {
    Mop *op = nullptr;
    EXPECT_EQ(mopCreateMill(MOP_PARALLEL_FINISHING, name, bench.doc.ActiveTool(),
                            bench.man->DefaultCut(MOP_PARALLEL_FINISHING, 0),
                            bench.man->DefaultEngRet(MOP_PARALLEL_FINISHING, 0), bench.doc.CurrentClearance(0),
                            bench.doc.CurrentFeeds(0), static_cast<const TraceListNode *>(regions->links), nullptr, &op),
              0);
    return op;
  };
  Mop *first = make("Rough", &both);
  Mop *second = make("Finish", &onlyA);
  // The host's order is the order of the labels under a curve.
  g.host.ops = {first, second};
  g.tree.RebuildTree();
  const int itemA = g.tree.ItemOfObject(a), itemB = g.tree.ItemOfObject(b);
  EXPECT_EQ(g.Labels(itemA), (Names{"Rough", "Finish"}));
  EXPECT_EQ(g.Labels(itemB), (Names{"Rough"}));
  for (int item : g.tree.Children(itemA)) {
    EXPECT_EQ(g.tree.Data(item), GEOM_DATA_OPERATION);
    EXPECT_EQ(g.tree.Image(item), mopGetChangedInputs(first) ? GEOM_IMAGE_OP_CHANGED : GEOM_IMAGE_OP_CURRENT);
  }
  mopFree(&first);
  mopFree(&second);
  mopfakes::unlinkRegions(&both);
  mopfakes::unlinkRegions(&onlyA);
}

TEST(GeomTree, SelectingTwoCurvesSelectsThemInTheModelAndTheSenderIgnoresItsHints) {
  Geom g;
  MCurve *a = g.doc.addLine(0, 0, 1, 0);
  MCurve *b = g.doc.addLine(0, 1, 1, 1);
  MCurve *c = g.doc.addLine(0, 2, 1, 2);
  g.tree.RebuildTree();
  g.tree.Expand(g.tree.CurvesGroup());
  g.Click(g.tree.ItemOfObject(a));
  g.Click(g.tree.ItemOfObject(c), true);
  EXPECT_EQ(g.doc.db.m_selCurves.Objects(), (ObjectList{a, c}));
  ASSERT_GE(g.host.hints.size(), 2u);
  // A selection made in the tree is announced as a surface hint followed by a curve hint, even
  // when just curves were clicked. Both carry the from-tree mark, by which the tree knows its own
  // hints when they come back.
  EXPECT_EQ(g.host.hints[g.host.hints.size() - 2], std::make_pair(int(GEOM_HINT_SURFACE_SELECTION), true));
  EXPECT_EQ(g.host.hints.back(), std::make_pair(int(GEOM_HINT_CURVE_SELECTION), true));

  // The tree's own hint changes nothing; the view's selection (b alone) is mirrored.
  const ObjectList onlyB{b};
  // Model and tree now disagree on purpose: the model holds b, the tree still shows a and c. The
  // hint marked as the tree's own must leave that difference standing.
  g.doc.db.SelectCurves(&onlyB);
  EXPECT_FALSE(g.tree.OnUpdate(GEOM_HINT_CURVE_SELECTION, nullptr, true)) << "nothing to refill";
  EXPECT_TRUE(g.tree.IsSelected(g.tree.ItemOfObject(a)));
  EXPECT_FALSE(g.tree.OnUpdate(57, nullptr, false)) << "not a hint of this tree";
  // Counted before mirroring, because an answer to the view's hint would send the selection round
  // in a circle.
  const size_t sent = g.host.hints.size();
  g.tree.OnUpdate(GEOM_HINT_CURVE_SELECTION, nullptr, false);
  EXPECT_FALSE(g.tree.IsSelected(g.tree.ItemOfObject(a)));
  EXPECT_TRUE(g.tree.IsSelected(g.tree.ItemOfObject(b)));
  EXPECT_FALSE(g.tree.IsSelected(g.tree.ItemOfObject(c)));
  EXPECT_EQ(g.host.hints.size(), sent) << "mirroring sends nothing back";
  EXPECT_EQ(g.doc.db.m_selCurves.Objects(), (ObjectList{b}));
}

TEST(GeomTree, ACurveOnAHiddenLayerCannotBecomeTheSelectedItem) {
  Geom g;
  const uint8_t grey[3] = {128, 128, 128};
  g.doc.layers.Add("Shown", true, true, grey, 0, true, false);
  g.doc.layers.Add("Hidden", false, false, grey, 1, true, false);
  MCurve *shown = g.doc.addLine(0, 0, 1, 0);
  MCurve *hidden = g.doc.addLine(0, 1, 1, 1);
  CLayer *shownLayer = nullptr, *hiddenLayer = nullptr;
  ASSERT_GE(g.doc.layers.FindByName("Shown", &shownLayer), 0);
  ASSERT_GE(g.doc.layers.FindByName("Hidden", &hiddenLayer), 0);
  shown->m_pLayer = shownLayer;
  hidden->m_pLayer = hiddenLayer;
  // The layer setup must really hide the curve, or the refusals below would prove nothing.
  ASSERT_TRUE(hidden->IsLayerHidden());
  g.tree.RebuildTree();
  g.tree.Expand(g.tree.CurvesGroup());
  g.Click(g.tree.ItemOfObject(shown));
  // The refused click leaves things as they were: the earlier curve stays selected, keeps the
  // caret and remains the model's selection.
  g.Click(g.tree.ItemOfObject(hidden));
  EXPECT_TRUE(g.tree.IsSelected(g.tree.ItemOfObject(shown)));
  EXPECT_FALSE(g.tree.IsSelected(g.tree.ItemOfObject(hidden)));
  EXPECT_EQ(g.tree.Caret(), g.tree.ItemOfObject(shown));
  EXPECT_EQ(g.doc.db.m_selCurves.Objects(), (ObjectList{shown}));
  // Nor by the keyboard.
  EXPECT_FALSE(g.tree.Key(TREE_KEY_DOWN, false));
  // The next item down is the hidden curve, so the key is refused and the caret does not move.
  EXPECT_EQ(g.tree.Caret(), g.tree.ItemOfObject(shown));
}

TEST(GeomTree, RenamingTakesTheTextEvenADuplicateAndRefillsTheGroup) {
  Geom g;
  MCurve *a = g.doc.addLine(0, 0, 1, 0);
  MCurve *b = g.doc.addLine(0, 1, 1, 1);
  a->SetName("A");
  b->SetName("B");
  MSurface *s = g.doc.addTriangle(0, 0, 0);
  g.tree.RebuildTree();
  // Groups have fixed names; editing starts on object items.
  EXPECT_FALSE(g.tree.BeginLabelEdit(g.tree.CurvesGroup()));
  ASSERT_TRUE(g.tree.BeginLabelEdit(g.tree.ItemOfObject(b)));
  // Updating stays non-zero from the begin of an edit to its end. A begin therefore needs its
  // matching end.
  EXPECT_NE(g.tree.Updating(), 0);
  EXPECT_TRUE(g.tree.EndLabelEdit("A"));
  EXPECT_EQ(b->GetName(), "A");
  EXPECT_EQ(g.tree.Updating(), 0);
  // Unlike the selection hints, this one is not marked as the tree's own, so the tree acts on it
  // when it returns and refills the group.
  EXPECT_EQ(g.host.hints.back(), std::make_pair(int(GEOM_HINT_CURVES_RENAMED), false));
  // The fake host just logs hints, so the test delivers this one by hand.
  g.tree.OnUpdate(GEOM_HINT_CURVES_RENAMED, nullptr, false);
  EXPECT_EQ(g.Labels(g.tree.CurvesGroup()), (Names{"A", "A"}));

  ASSERT_TRUE(g.tree.BeginLabelEdit(g.tree.ItemOfObject(s)));
  EXPECT_TRUE(g.tree.EndLabelEdit("Casting"));
  EXPECT_EQ(g.host.hints.back(), std::make_pair(int(GEOM_HINT_SURFACES_RENAMED), false));
  // An end without a begin is refused with a beep.
  EXPECT_FALSE(g.tree.EndLabelEdit("X"));
  EXPECT_EQ(g.host.beeps, 1);
}

// OnCut prefers a selection in the model. With none, the clicked item decides: a group cuts its
// whole kind, and the stock item deletes the stock and announces the change.
TEST(GeomTree, CutByTheSelectedItem) {
  const struct {
    const char *name;
    int which;   // 0 curves group, 1 surfaces group, 2 stock, 3 a selected curve
    std::vector<std::string> calls;
    int stockHints;
  } cases[] = {
      {"Curves with nothing selected cuts every curve as one command", 0, {"cut curves"}, 0},
      {"Surfaces/Meshes", 1, {"cut surfaces"}, 0},
      {"the stock item deletes the stock", 2, {"delete stock"}, 1},
      {"a selection in the model is cut", 3, {"cut selection"}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Geom g;
    MCurve *a = g.doc.addLine(0, 0, 1, 0);
    g.doc.addTriangle(0, 0, 0);
    g.tree.RebuildTree();
    const int items[] = {g.tree.CurvesGroup(), g.tree.SurfacesGroup(), g.tree.StockItem()};
    if (c.which < 3) {
      g.Click(items[c.which]);
    } else {
      g.tree.Expand(g.tree.CurvesGroup());
      g.Click(g.tree.ItemOfObject(a));
    }
    // The clicks above sent hints of their own, which must not enter the count.
    g.host.hints.clear();
    g.tree.OnCut();
    EXPECT_EQ(g.host.calls, c.calls);
    int stockHints = 0;
    // Each match adds 1. A stock hint marked as coming from the tree would not count.
    for (const auto &h : g.host.hints) stockHints += h.first == GEOM_HINT_STOCK_CHANGED && !h.second;
    EXPECT_EQ(stockHints, c.stockHints);
  }
}

TEST(GeomTree, MenusAndDoubleClicksByItem) {
  Geom g;
  MCurve *a = g.doc.addLine(0, 0, 1, 0);
  MCurve *b = g.doc.addLine(0, 1, 1, 1);
  MSurface *s = g.doc.addTriangle(0, 0, 0);
  g.tree.RebuildTree();
  g.tree.Expand(g.tree.CurvesGroup());
  // Asks for the menu anew at each call, so the result follows the current selection.
  auto ids = [&]() {
    std::vector<int> out;
    for (const TreeMenuEntry &e : g.tree.ContextMenu()) out.push_back(e.id);
    return out;
  };
  g.Click(g.tree.Root());
  EXPECT_EQ(ids(), (std::vector<int>{GEOM_CMD_PART_INFORMATION}));
  EXPECT_EQ(g.tree.ContextMenu()[0].label, "tip 32868");
  g.Click(g.tree.CurvesGroup());
  EXPECT_EQ(ids(), (std::vector<int>{GEOM_CMD_EXPORT_CURVES, 0, GEOM_CMD_CUT}));
  // The entry with id 0 takes index 1, which puts the cut at index 2. Its label depends on the
  // group, here and for the stock below.
  EXPECT_EQ(g.tree.ContextMenu()[2].label, "Delete All Regions");
  g.Click(g.tree.StockItem());
  EXPECT_EQ(g.tree.ContextMenu()[2].label, "Delete Stock Model");
  g.Click(g.tree.ItemOfObject(a));
  g.Click(g.tree.ItemOfObject(b), true);
  EXPECT_EQ(ids().size(), 11u) << "two curves: the Edit popup";
  // Ctrl adds the surface to the two curves already selected, and the mixture has no menu.
  g.Click(g.tree.ItemOfObject(s), true);
  EXPECT_TRUE(ids().empty()) << "curves and a surface mixed: no menu";

  // Each double-click follows a plain click on the same item, so the item is already selected when
  // it arrives. True means the tree handled it; the root returns false and adds nothing to the
  // log.
  g.Click(g.tree.CurvesGroup());
  EXPECT_TRUE(g.tree.DoubleClick(g.tree.CurvesGroup()));
  g.Click(g.tree.SurfacesGroup());
  EXPECT_TRUE(g.tree.DoubleClick(g.tree.SurfacesGroup()));
  g.Click(g.tree.StockItem());
  EXPECT_TRUE(g.tree.DoubleClick(g.tree.StockItem()));
  g.Click(g.tree.Root());
  EXPECT_FALSE(g.tree.DoubleClick(g.tree.Root())) << "the root expands and collapses";
  EXPECT_EQ(g.host.calls, (Names{"import curves", "open", "stock menu"}));
  // The root is still selected and had a menu before, so the empty one is due to busy alone.
  g.host.busy = true;
  EXPECT_TRUE(g.tree.ContextMenu().empty());
}

TEST(GeomTree, OnlyObjectItemsAreDraggedAndADropDeletesNothing) {
  Geom g;
  MCurve *a = g.doc.addLine(0, 0, 1, 0);
  g.tree.RebuildTree();
  EXPECT_TRUE(g.tree.CanBeginDrag(g.tree.ItemOfObject(a)));
  EXPECT_FALSE(g.tree.CanBeginDrag(g.tree.CurvesGroup()));
  EXPECT_FALSE(g.tree.OnDeleteItem(g.tree.ItemOfObject(a)));
}

}  // namespace
