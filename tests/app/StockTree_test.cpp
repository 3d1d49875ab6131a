// The stock tree without a window: which operations are listed, their snapshot images after a
// simulation and after a stock change, the root by the stock, where a new operation goes, the
// selection both ways, cut and the menus.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/StockTree.h"
#include "machining/cls.h"
#include "machining/stock.h"

namespace {

using Names = std::vector<std::string>;

// Stands in for the document and keeps what the tree reports. SetActiveOperation also replaces the
// selection, with one operation or with nothing for null, while SetSelectedOperations leaves
// active alone. For a multiple selection the tree therefore has to clear the active operation
// first and pass the list second; the other order would empty the list again.
struct FakeStockHost : StockTreeHost {
  std::vector<Mop *> ops, selected;
  Mop *active = nullptr;
  const Stock *stock = nullptr;
  bool busy = false, objects = false;
  std::vector<std::pair<int, bool>> hints;
  std::vector<std::string> calls;
  bool IsBusy() override { return busy; }
  std::vector<Mop *> Operations() override { return ops; }
  const Stock *ActiveStock() override { return stock; }
  std::vector<Mop *> SelectedOperations() override { return selected; }
  void SetActiveOperation(Mop *op, int) override {
    active = op;
    selected.clear();
    if (op) selected.push_back(op);
  }
  void SetSelectedOperations(const std::vector<Mop *> &list) override { selected = list; }
  // Keeps the hint number and the fromTree flag but drops the data pointer. Nothing is passed back
  // to the tree, so tests call OnUpdate themselves.
  void SendHint(int hint, void *, bool fromTree) override { hints.emplace_back(hint, fromTree); }
  bool HasSelectedObjects() override { return objects; }
  void CutSelection() override { calls.push_back("cut selection"); }
  void DeleteStock() override { calls.push_back("delete stock"); }
  void StockMenu() override { calls.push_back("stock menu"); }
};

// Operations by type with a toolpath and an empty snapshot; a stock owner and snapshot files.
struct Stocks {
  // Declared before tree, which receives its address, so the host is built first and destroyed
  // last.
  FakeStockHost host;
  StockTreeModel tree{&host};
  std::vector<Mop> ops;
  std::vector<ClsList> lists;
  std::vector<StockSnapshot> snapshots;
  std::vector<std::string> files;
  Stock stock{};
  explicit Stocks(const std::vector<std::pair<const char *, int>> &named) {
    // All three vectors get their final size before an address is taken. Growing one later could
    // move its elements and leave host.ops, cls or snapshot pointing at freed memory.
    ops.resize(named.size());
    lists.resize(named.size());
    snapshots.resize(named.size());
    for (size_t i = 0; i < named.size(); ++i) {
      std::snprintf(ops[i].name, sizeof ops[i].name, "%s", named[i].first);
      ops[i].type = named[i].second;
      // Operation and toolpath share stamp 10, which makes a snapshot of stamp 20 newer than the
      // toolpath and one of stamp 5 older.
      ops[i].stamp = 10;
      lists[i].stamp = 10;
      ops[i].cls = &lists[i];
      ops[i].snapshot = &snapshots[i];
      host.ops.push_back(&ops[i]);
    }
    stock.kind = STOCK_BOX;
  }
  ~Stocks() {
    for (const std::string &f : files) std::remove(f.c_str());
  }
  // A snapshot saved at the stamp, its file on disk.
  void Simulate(size_t i, int stamp) {
    // mkstemp overwrites the X characters with the name it chose, so this must be a writable array
    // and not a pointer to a literal. The descriptor is closed at once because only the file's
    // presence matters; the destructor removes the file by the name kept in files.
    char path[] = "/tmp/stocktreeXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    files.emplace_back(path);
    snapshots[i].owner = &stock;
    snapshots[i].stamp = stamp;
    std::snprintf(snapshots[i].filePath, sizeof snapshots[i].filePath, "%s", path);
  }
  // Returns null for an unknown name, which Item then hands on to ItemOfOperation. The pointer
  // refers into ops and lives as long as the fixture.
  Mop *Op(const std::string &name) {
    for (Mop &op : ops)
      if (name == op.name) return &op;
    return nullptr;
  }
  int Item(const std::string &name) { return tree.ItemOfOperation(Op(name)); }
  // Labels of the root's direct children in display order, which can differ from the order of
  // host.ops.
  Names Items() {
    Names out;
    for (int item : tree.Children(tree.Root())) out.push_back(tree.Label(item));
    return out;
  }
  // A click is a press followed by a release, and both halves get the same ctrl state. Tests
  // select through this path, so the tree's own selection code runs and reports to the host.
  void Click(int item, bool ctrl = false) {
    tree.LeftDown(item, true, false, false, false, ctrl, 0, 0);
    tree.LeftUp(false, ctrl);
  }
};

// Set-up types sit at positions 0, 2 and 4 between the machining ones. Leaving them out must keep
// Face, Drill and Turn in their relative order.
const std::vector<std::pair<const char *, int>> kMixed = {
    {"Set MCS", MOP_MACHINING_COORDINATES}, {"Face", MOP_PARALLEL_FINISHING}, {"Rotate", MOP_ROTATE_TABLE},
    {"Drill", MOP_DRILLING},                {"Zero", MOP_TURN_MACHINE_ZERO},  {"Turn", MOP_TURN_ROUGHING}};

TEST(StockTree, SetUpOperationsNeverAppear) {
  Stocks s(kMixed);
  s.tree.RebuildTree();
  EXPECT_EQ(s.Items(), (Names{"Face", "Drill", "Turn"}));
  EXPECT_EQ(s.tree.Label(s.tree.Root()), "Stock");
  // The fixture owns a box stock, but host.stock is still null. The root goes by what the host
  // reports and so shows the image for no stock.
  EXPECT_EQ(s.tree.Image(s.tree.Root()), GEOM_IMAGE_STOCK_NONE);
  EXPECT_EQ(s.tree.Data(s.tree.Root()), -1);
  EXPECT_TRUE(s.tree.IsExpanded(s.tree.Root()));
  // A set-up announced as new gets no item either.
  s.tree.OnUpdate(GEOM_HINT_OPERATION_ADDED, s.Op("Rotate"), false);
  EXPECT_EQ(s.Items(), (Names{"Face", "Drill", "Turn"}));
}

TEST(StockTree, SnapshotImagesAfterASimulationAndTheRootAfterAStockChange) {
  Stocks s({{"A", MOP_PARALLEL_FINISHING}, {"B", MOP_PARALLEL_FINISHING}, {"C", MOP_DRILLING}});
  s.tree.RebuildTree();
  for (int item : s.tree.Children(s.tree.Root())) EXPECT_EQ(s.tree.Image(item), GEOM_IMAGE_NO_SNAPSHOT);
  s.Simulate(0, 20);
  s.Simulate(1, 20);
  s.Simulate(2, 5);   // older than its toolpath
  // The data pointer is null, so this one hint has to refresh every item. Stamps decide the image:
  // 20 against the toolpath's 10 is current, 5 against 10 is stale.
  s.tree.OnUpdate(GEOM_HINT_SIMULATED, nullptr, false);
  EXPECT_EQ(s.tree.Image(s.Item("A")), GEOM_IMAGE_SNAPSHOT_CURRENT);
  EXPECT_EQ(s.tree.Image(s.Item("B")), GEOM_IMAGE_SNAPSHOT_CURRENT);
  EXPECT_EQ(s.tree.Image(s.Item("C")), GEOM_IMAGE_SNAPSHOT_STALE);
  // A stale image must not stop the item from counting as an operation.
  EXPECT_TRUE(s.tree.IsOperationItem(s.Item("C")));

  const struct {
    const char *name;
    bool stock;
    bool model;
    int image;
    const char *label;
  } cases[] = {{"no stock", false, false, GEOM_IMAGE_STOCK_NONE, "Stock"},
               {"a stock with its simulation model", true, true, GEOM_IMAGE_STOCK, "Box Stock"},
               {"a stock without one", true, false, GEOM_IMAGE_STOCK_NO_MODEL, "Box Stock"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Any non-null address will do as a model here, since the root's image depends only on whether
    // there is one. The address belongs to a Stock, so code that followed this pointer would read
    // the wrong type.
    s.stock.model = c.model ? reinterpret_cast<CutSimModel *>(&s.stock) : nullptr;
    s.host.stock = c.stock ? &s.stock : nullptr;
    s.tree.OnUpdate(GEOM_HINT_STOCK_CHANGED, nullptr, false);
    EXPECT_EQ(s.tree.Image(s.tree.Root()), c.image);
    EXPECT_EQ(s.tree.Label(s.tree.Root()), c.label);
  }
  // Keeps the pretend model address from outliving the loop, in whatever order the cases are
  // listed.
  s.stock.model = nullptr;
}

TEST(StockTree, ANewOperationGoesBehindTheSelectedOneAndBecomesTheCaret) {
  const struct {
    const char *name;
    const char *selected;   // "" none, "root"
    Names order;
  } cases[] = {{"behind the selected operation", "A", {"A", "New", "B"}},
               {"first when the root is selected", "root", {"New", "A", "B"}},
               {"last otherwise", "", {"A", "B", "New"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Stocks s({{"A", MOP_PARALLEL_FINISHING}, {"B", MOP_PARALLEL_FINISHING}, {"New", MOP_DRILLING}});
    // Taken out of the host's list only; the Mop itself stays in s.ops, so the pointer remains
    // valid. The tree is then built with A and B and learns of the third operation through the
    // hint.
    Mop *fresh = s.host.ops.back();
    s.host.ops.pop_back();
    s.tree.RebuildTree();
    if (std::string(c.selected) == "root") {
      s.Click(s.tree.Root());
    } else if (*c.selected) {
      s.Click(s.Item(c.selected));
    } else {
      // A rebuilt tree with no selected operation has its root selected, so the case without any
      // selection needs this explicit clear. Otherwise it would repeat the root case.
      s.tree.ClearSelection(true);
    }
    // The host's list reads A, B, New in all three cases. The differing results therefore come
    // from the tree's selection and not from the list order.
    s.host.ops.push_back(fresh);
    s.tree.OnUpdate(GEOM_HINT_OPERATION_ADDED, fresh, false);
    EXPECT_EQ(s.Items(), c.order);
    EXPECT_EQ(s.tree.Caret(), s.Item("New"));
  }
}

TEST(StockTree, TheRootIsSelectedWhenNoOperationIs) {
  Stocks s({{"A", MOP_PARALLEL_FINISHING}, {"B", MOP_PARALLEL_FINISHING}});
  s.tree.RebuildTree();
  EXPECT_TRUE(s.tree.IsSelected(s.tree.Root()));
  EXPECT_EQ(s.tree.GetSelectedCount(), 1);
  // One selected operation becomes the caret.
  s.host.selected = {s.Op("B")};
  // The tree takes its selection from the host during the rebuild. With B selected there, the root
  // must lose the selection it had by default.
  s.tree.RebuildTree();
  EXPECT_EQ(s.tree.Caret(), s.Item("B"));
  EXPECT_TRUE(s.tree.IsSelected(s.Item("B")));
  EXPECT_FALSE(s.tree.IsSelected(s.tree.Root()));
  // The refresh follows the document's selection.
  s.host.selected = {s.Op("A"), s.Op("B")};
  // No rebuild this time: an ordinary refresh also has to take over the host's selection, both
  // when it grows to two operations and when it becomes empty.
  s.tree.OnUpdate(GEOM_HINT_SIMULATED, nullptr, false);
  EXPECT_TRUE(s.tree.IsSelected(s.Item("A")));
  EXPECT_TRUE(s.tree.IsSelected(s.Item("B")));
  s.host.selected.clear();
  s.tree.OnUpdate(GEOM_HINT_SIMULATED, nullptr, false);
  EXPECT_TRUE(s.tree.IsSelected(s.tree.Root()));
  EXPECT_FALSE(s.tree.IsSelected(s.Item("A")));
}

TEST(StockTree, SelectingOperationsSelectsThemInTheDocument) {
  Stocks s({{"A", MOP_PARALLEL_FINISHING}, {"B", MOP_PARALLEL_FINISHING}, {"C", MOP_DRILLING}});
  s.tree.RebuildTree();
  s.Click(s.Item("B"));
  EXPECT_EQ(s.host.active, s.Op("B"));
  // The clicks come in the order B, C, A, yet the host must receive A, B, C. The active operation
  // was B after the plain click and has to become null once several are selected.
  s.Click(s.Item("C"), true);
  s.Click(s.Item("A"), true);
  EXPECT_EQ(s.host.active, nullptr);
  EXPECT_EQ(s.host.selected, (std::vector<Mop *>{s.Op("A"), s.Op("B"), s.Op("C")})) << "display order";
  // The true marks the hint as sent by the tree itself.
  EXPECT_EQ(s.host.hints.back(), std::make_pair(int(STOCK_HINT_SELECTION), true));
  s.Click(s.tree.Root());
  EXPECT_EQ(s.host.active, nullptr);
  EXPECT_TRUE(s.host.selected.empty());
  // Busy: ignored.
  s.host.busy = true;
  s.Click(s.Item("A"));
  EXPECT_EQ(s.host.active, nullptr);
}

TEST(StockTree, CutDeletesTheStockOrTheModelsSelection) {
  Stocks s({{"A", MOP_PARALLEL_FINISHING}});
  s.tree.RebuildTree();
  s.Click(s.Item("A"));
  // An operation item cannot be cut, and the host must not hear of the attempt.
  s.tree.OnCut();
  EXPECT_TRUE(s.host.calls.empty()) << "an operation item: nothing";
  s.Click(s.tree.Root());
  s.tree.OnCut();
  EXPECT_EQ(s.host.calls, (Names{"delete stock"}));
  EXPECT_EQ(s.host.hints.back(), std::make_pair(int(GEOM_HINT_STOCK_CHANGED), false));
  // The root is still the last item clicked, but selected objects take precedence: the same
  // command now cuts them instead of deleting the stock.
  s.host.objects = true;
  s.tree.OnCut();
  EXPECT_EQ(s.host.calls.back(), "cut selection");
  EXPECT_FALSE(s.tree.CanBeginDrag(s.Item("A")));
}

TEST(StockTree, MenusAndDoubleClick) {
  Stocks s({{"A", MOP_PARALLEL_FINISHING}, {"B", MOP_PARALLEL_FINISHING}});
  s.tree.RebuildTree();
  s.Click(s.tree.Root());
  const std::vector<TreeMenuEntry> root = s.tree.ContextMenu();
  ASSERT_EQ(root.size(), 5u);
  EXPECT_EQ(root[0].id, STOCK_CMD_SIMULATE);
  EXPECT_EQ(root[0].label, "Simulate All");
  EXPECT_EQ(root[4].label, "Delete Stock Model");
  // True means the tree handled the double click itself. The root opens the stock menu, while an
  // operation item returns true without any call to the host, so the count stays at 1 below.
  EXPECT_TRUE(s.tree.DoubleClick(s.tree.Root()));
  EXPECT_EQ(s.host.calls, (Names{"stock menu"}));
  s.Click(s.Item("A"));
  const std::vector<TreeMenuEntry> op = s.tree.ContextMenu();
  ASSERT_EQ(op.size(), 2u);
  EXPECT_EQ(op[0].label, "Simulate");
  EXPECT_EQ(op[1].id, STOCK_CMD_SIMULATE_UNTIL);
  EXPECT_TRUE(s.tree.DoubleClick(s.Item("A"))) << "no expand or collapse";
  EXPECT_EQ(s.host.calls.size(), 1u);
  // With two items selected there is no menu at all, and the double click is reported as not
  // handled.
  s.Click(s.Item("B"), true);
  EXPECT_TRUE(s.tree.ContextMenu().empty());
  EXPECT_FALSE(s.tree.DoubleClick(s.Item("B")));
}

}  // namespace
