// The operations tree without a window: where new operations go, the seven inputs and their
// states, moving, cutting, copying, pasting, renaming and deleting operations, the menus and the
// double-click by input kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/MopsTree.h"
#include "core/TRI.h"
#include "core/ring.h"
#include "machining/ClsHeader.h"
#include "machining/cls.h"
#include "managers/mop_fakes.h"
#include "model/CToolMan.h"
#include "support/cls_build.h"

namespace {

using mopfakes::Bench;

// Plays the document for the tree: dialogs, messages and hints are recorded in the order they
// arrive, and the answers come from public fields that a test may change at any moment.
struct FakeHost : MopsTreeHost {
  Bench *bench;
  Mop *active = nullptr;
  std::vector<Mop *> selected;
  std::vector<std::pair<int, bool>> hints;
  std::vector<std::string> calls;
  std::vector<std::string> messages;
  bool yes = true;
  bool verifier = false;
  bool busy = false;
  bool curves = true;
  int questions = 0, beeps = 0, editorRefreshes = 0;
  // ToolInList() and CurveInModel() answer from these sets, so a tool or curve missing here counts
  // as gone. A paste then drops it from the pasted operation.
  std::set<const ToolRef *> tools;
  std::set<const Trace *> model;
  ToolRef *activeTool = nullptr;
  std::function<void(Mop *)> toolDialog;

  explicit FakeHost(Bench *b) : bench(b) {}
  CMopMan *Manager() override { return bench->man.get(); }
  bool IsBusy() override { return busy; }
  // Making one operation active also makes it the whole selection; null clears both.
  // SetSelectedOperations() leaves the active operation as it was, so a null one after a multiple
  // selection shows that the tree cleared it.
  void SetActiveOperation(Mop *op, int) override {
    active = op;
    selected.clear();
    if (op) selected.push_back(op);
  }
  Mop *ActiveOperation() override { return active; }
  std::vector<Mop *> SelectedOperations() override { return selected; }
  void SetSelectedOperations(const std::vector<Mop *> &ops) override { selected = ops; }
  void SendHint(int hint, void *, bool fromTree) override { hints.emplace_back(hint, fromTree); }
  bool AskYesNo(const char *q) override {
    ++questions;
    EXPECT_STREQ(q, "Okay to delete?");
    return yes;
  }
  void Beep() override { ++beeps; }
  void Message(const char *text) override { messages.emplace_back(text); }
  void RefreshToolpathEditor() override { ++editorRefreshes; }
  bool ToolInList(const ToolRef *t) override { return tools.count(t) != 0; }
  bool CurveInModel(const Trace *t) override { return model.count(t) != 0; }
  ToolRef *ActiveTool() override { return activeTool; }
  void SetActiveTool(ToolRef *t) override { activeTool = t; }
  void EditTool(Mop *op) override {
    calls.push_back("tool " + std::string(op->name));
    if (toolDialog) toolDialog(op);
  }
  void EditFeeds(Mop *op, MopFeeds *) override { calls.push_back("feeds " + std::string(op->name)); }
  void EditClearance(Mop *op, ClearancePlane *) override { calls.push_back("clearance " + std::string(op->name)); }
  void EditTurnClearance(Mop *op, ClearancePlane *, int side) override {
    calls.push_back("turn clearance " + std::string(op->name) + " " + std::to_string(side));
  }
  bool HasCurves() override { return curves; }
  void SelectRegions(Mop *op) override { calls.push_back("regions " + std::string(op->name)); }
  void EditOperation(Mop *op) override { calls.push_back("edit " + std::string(op->name)); }
  void ActivateToolpath(Mop *op) override { calls.push_back("toolpath " + std::string(op->name)); }
  void ShowStockPage() override { calls.push_back("stock page"); }
  void OpenMachineSetup() override { calls.push_back("machine setup"); }
  bool VerifierFound() override { return verifier; }
  int Count(int hint) const {
    return static_cast<int>(std::count_if(hints.begin(), hints.end(), [&](auto &h) { return h.first == hint; }));
  }
};

// Builds a milling operation with the document's active tool, clearance and feeds but does not put
// it in the list; the caller does that or lets the tree do it. Operations made with the same
// active tool share its record, so an edit of that tool touches them all. ASSERT cannot be used in
// a function with a result, so after a failure the pointer may be null.
Mop *millOp(Bench &b, const char *name, MopRegionList *regions = nullptr) {
  Mop *op = nullptr;
  EXPECT_EQ(mopCreateMill(MOP_PARALLEL_FINISHING, name, b.doc.ActiveTool(),
                          b.man->DefaultCut(MOP_PARALLEL_FINISHING, 0), b.man->DefaultEngRet(MOP_PARALLEL_FINISHING, 0),
                          b.doc.CurrentClearance(0), b.doc.CurrentFeeds(0),
                          regions ? static_cast<const TraceListNode *>(regions->links) : nullptr, nullptr, &op),
            0);
  return op;
}

// A list "Set MCS", A, B, C and its tree, with nothing selected.
struct Tree {
  // The order of these members matters: the host needs the bench and the tree needs the host.
  // Destruction runs the other way, so the tree goes before what it points to.
  Bench bench;
  FakeHost host{&bench};
  MopsTreeModel tree{&host};
  Tree() {
    // The bench's list already begins with Set MCS, so these follow it. They go straight to the
    // manager and no hint is sent, which is why the tree has to be rebuilt below.
    for (const char *n : {"A", "B", "C"}) bench.man->AddOperation(millOp(bench, n));
    host.tools.insert(bench.doc.ActiveTool());
    tree.RebuildTree();
  }
  Mop *Op(const std::string &name) {
    for (Mop *op : bench.man->OperationVector())
      if (name == op->name) return op;
    return nullptr;
  }
  int Item(const std::string &name) { return tree.ItemOfOperation(Op(name)); }
  std::string List() {
    std::string s;
    for (Mop *op : bench.man->OperationVector()) s += (s.empty() ? "" : " ") + std::string(op->name);
    return s;
  }
  std::string Items() {
    std::string s;
    for (int item : tree.Children(tree.OperationsRoot())) s += (s.empty() ? "" : " ") + tree.Label(item);
    return s;
  }
  void Click(const std::string &name, bool ctrl = false) {
    const int item = name == "root" ? tree.OperationsRoot() : Item(name);
    tree.LeftDown(item, true, false, false, false, ctrl, 0, 0);
    tree.LeftUp(false, ctrl);
  }
  // Looks for the input by its kind, since position and kind number differ. Gives 0 if the
  // operation has no such input; Children() uses that number for the top level.
  int Input(const std::string &op, int kind) {
    for (int child : tree.Children(Item(op)))
      if (tree.InputKind(child) == kind) return child;
    return 0;
  }
};

TEST(MopsTree, LayoutOfTheTree) {
  Tree t;
  const auto &top = t.tree.Children(0);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(t.tree.Label(top[0]), "Machine Setup");
  EXPECT_EQ(t.tree.Image(top[0]), MOPS_IMAGE_MACHINE_SETUP);
  EXPECT_EQ(t.tree.Label(top[1]), "Machining Operations");
  EXPECT_EQ(t.tree.Image(top[1]), 1);   // expanded root
  EXPECT_EQ(t.Items(), "Set MCS A B C");
  EXPECT_EQ(t.tree.Caret(), t.tree.OperationsRoot());
  // The set-up operation has no inputs; a milling operation has seven, in this order.
  const int mcs = t.tree.Children(t.tree.OperationsRoot())[0];
  EXPECT_TRUE(t.tree.Children(mcs).empty());
  EXPECT_EQ(t.tree.Image(mcs), MOPS_IMAGE_SETUP);
  EXPECT_EQ(t.tree.LeadingCoordSystemItem(), mcs);
  std::vector<std::string> labels;
  std::vector<int> kinds;
  for (int child : t.tree.Children(t.Item("A"))) {
    labels.push_back(t.tree.Label(child));
    kinds.push_back(t.tree.InputKind(child));
    EXPECT_TRUE(t.tree.IsInputItem(child));
  }
  const std::vector<std::string> wantLabels = {"Stock",   toolNameOf(t.Op("A")->tool), "Feeds/Speeds", "Clearance Plane",
                                               "Regions", "Parameters",                 "Toolpath"};
  EXPECT_EQ(labels, wantLabels);
  // Stock has the highest kind number, 6, but is shown first; the rest follow in number order from
  // 0 to 5.
  EXPECT_EQ(kinds, (std::vector<int>{6, 0, 1, 2, 3, 4, 5}));
}

// The new operation is not in the list when the hint arrives. Handling the hint puts it into both
// list and tree at the place the selection gives, and moves the caret to it.
TEST(MopsTree, NewOperationGoesWhereTheSelectionSays) {
  struct Case {
    const char *name;
    std::vector<std::string> clicks;   // "B", "+C" (Ctrl), "root"
    bool dropLeadingMcs;
    const char *list;
    // Kept apart from the list because the two can differ: with the leading Set MCS dropped, the
    // list ends as Set MCS N A B C while the tree shows N A B C.
    const char *items;
  };
  const Case cases[] = {
      {"nothing selected: at the end", {}, false, "Set MCS A B C N", "Set MCS A B C N"},
      {"behind the selected operation", {"B"}, false, "Set MCS A B N C", "Set MCS A B N C"},
      {"behind the last selected", {"A", "+C"}, false, "Set MCS A B C N", "Set MCS A B C N"},
      {"behind the leading Set MCS", {"root"}, false, "Set MCS N A B C", "Set MCS N A B C"},
      {"first without a leading Set MCS", {"root"}, true, "Set MCS N A B C", "N A B C"},
      {"an input's operation is not selected", {}, false, "Set MCS A B C N", "Set MCS A B C N"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    if (c.dropLeadingMcs) {
      Mop *mcs = t.Op("Set MCS");
      // Removing takes the operation out of the list but does not free it, so the test does. The
      // rebuild follows because no hint told the tree.
      t.bench.man->RemoveOperation(mcs);
      mopFree(&mcs);
      t.tree.RebuildTree();
    }
    for (const std::string &click : c.clicks) {
      if (click[0] == '+') t.Click(click.substr(1), true);
      else t.Click(click);
    }
    Mop *n = millOp(t.bench, "N");
    t.tree.OnUpdate(MOPS_HINT_OPERATION_ADDED, n, false);
    EXPECT_EQ(t.List(), c.list);
    EXPECT_EQ(t.Items(), c.items);
    EXPECT_EQ(t.tree.Caret(), t.tree.ItemOfOperation(n));
    EXPECT_TRUE(t.tree.IsExpanded(t.tree.Caret()));
    // The same hint again only refreshes.
    t.tree.OnUpdate(MOPS_HINT_OPERATION_ADDED, n, false);
    EXPECT_EQ(t.List(), c.list);
  }
}

// A drop puts the dragged operation directly behind the target. A onto C: without A the list is
// Set MCS B C, and behind C gives Set MCS B C A. An operation dropped on itself stays in place.
TEST(MopsTree, DragAnOperationAndTheListFollows) {
  struct Case {
    const char *dragged, *target;
    const char *list;
  };
  const Case cases[] = {
      {"A", "C", "Set MCS B C A"},
      {"C", "Set MCS", "Set MCS C A B"},   // behind the leading Set MCS is allowed
      {"B", "B", "Set MCS A B C"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target);
    Tree t;
    t.Click(c.dragged);
    ASSERT_TRUE(t.tree.BeginDrag(t.Item(c.dragged)));
    // The target has to be set before the drag ends, because EndDragInside() takes no argument and
    // relies on the target set here.
    t.tree.SetDropTarget(t.Item(c.target));
    t.tree.EndDragInside();
    EXPECT_EQ(t.List(), c.list);
    EXPECT_EQ(t.Items(), c.list);
  }
  // The leading Set MCS is never dragged, and an input item is no target.
  Tree t;
  t.Click("Set MCS");
  EXPECT_FALSE(t.tree.BeginDrag(t.Item("Set MCS")));
  t.Click("A");
  ASSERT_TRUE(t.tree.BeginDrag(t.Item("A")));
  // A drag of A is running at this point, so the refusal comes from the target and not from a
  // missing drag.
  EXPECT_FALSE(t.tree.CanDrop(t.Item("A"), t.Input("B", MOPS_INPUT_TOOL)));
}

TEST(MopsTree, CutCopyPaste) {
  struct Case {
    const char *name;
    std::vector<std::string> steps;   // "click X", "ctrl X", "cut", "copy", "paste", "no"
    const char *list;
    // Name of the operation still waiting to be pasted, or empty text for none. A paste uses the
    // buffer up, so a second one has nothing to insert.
    const char *buffer;
    // One question covers a whole cut, however many operations are selected. A cut of nothing but
    // the leading Set MCS asks none, as there is nothing to delete.
    int questions;
  };
  // Copies get a number behind the name, while cut operations keep theirs. Copying B twice: the
  // first paste gives B0; the second finds B0 taken and gives B1, placed directly behind B, so the
  // list reads B B1 B0. A paste at the root goes to the very front, before Set MCS, whereas a
  // newly created operation goes behind it. After A and C are cut together, C alone is left in the
  // buffer.
  const Case cases[] = {
      {"copy and paste behind the caret", {"click B", "copy", "paste"}, "Set MCS A B B0 C", "", 0},
      {"a second paste does nothing", {"click B", "copy", "paste", "paste"}, "Set MCS A B B0 C", "", 0},
      {"the next free number", {"click B", "copy", "paste", "click B", "copy", "paste"}, "Set MCS A B B1 B0 C", "", 0},
      {"cut then paste at the root goes first", {"click C", "cut", "click root", "paste"}, "C Set MCS A B", "", 1},
      {"paste on an input goes behind its operation", {"click A", "cut", "click B.tool", "paste"}, "Set MCS B A C", "", 1},
      {"No keeps everything", {"click B", "no", "cut"}, "Set MCS A B C", "", 1},
      {"a multiple cut keeps the last", {"click A", "ctrl C", "cut"}, "Set MCS B", "C", 1},
      {"the leading Set MCS is not cut, no question", {"click Set MCS", "cut"}, "Set MCS A B C", "", 0},
      {"the leading Set MCS stays in a multiple cut", {"click Set MCS", "ctrl B", "cut"}, "Set MCS A C", "B", 1},
      {"Delete All keeps the first", {"click A", "copy", "click root", "cut"}, "Set MCS", "", 1},
      {"copy needs one operation at the caret", {"click A", "ctrl B", "copy", "click root", "paste"}, "Set MCS A B C", "",
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    for (const std::string &step : c.steps) {
      // Split at the first space only, so that "click Set MCS" keeps the two-word name as its
      // argument.
      const auto sp = step.find(' ');
      const std::string verb = step.substr(0, sp);
      const std::string arg = sp == std::string::npos ? "" : step.substr(sp + 1);
      // Must be tested before the plain click, which would look for an operation named B.tool.
      if (verb == "click" && arg == "B.tool") {
        t.tree.LeftDown(t.Input("B", MOPS_INPUT_TOOL), true, false, false, false, false, 0, 0);
        t.tree.LeftUp(false, false);
      } else if (verb == "click") {
        t.Click(arg);
      } else if (verb == "ctrl") {
        t.Click(arg, true);
      } else if (verb == "cut") {
        t.tree.OnCut();
      } else if (verb == "copy") {
        t.tree.OnCopy();
      } else if (verb == "paste") {
        t.tree.OnPaste();
      } else if (verb == "no") {
        // Changes the answer for later questions, so this step has to stand before the cut.
        t.host.yes = false;
      }
    }
    EXPECT_EQ(t.List(), c.list);
    EXPECT_EQ(t.Items(), c.list);
    EXPECT_EQ(t.tree.PasteBuffer() ? std::string(t.tree.PasteBuffer()->name) : std::string(), c.buffer);
    EXPECT_EQ(t.host.questions, c.questions);
  }
}

TEST(MopsTree, CutMovesTheCaretToASiblingAndTellsTheViews) {
  Tree t;
  t.Click("B");
  t.tree.OnCut();
  EXPECT_EQ(t.tree.Caret(), t.Item("A"));
  EXPECT_EQ(t.host.active, t.Op("A"));
  // One hint for the cut, marked as the tree's own so that the tree can pass over it when it comes
  // back.
  EXPECT_EQ(t.host.Count(MOPS_HINT_REMOVED), 1);
  EXPECT_TRUE(t.host.hints.back().second);
  // Hints the tree itself sent do not rebuild it; another sender's do.
  t.tree.OnUpdate(MOPS_HINT_REMOVED, nullptr, true);
  // The caret serves as the sign of a rebuild: a rebuilt tree starts with the caret on the
  // operations root, so staying on A means that no rebuild took place.
  EXPECT_EQ(t.tree.Caret(), t.Item("A"));
  t.tree.OnUpdate(MOPS_HINT_REMOVED, nullptr, false);
  EXPECT_EQ(t.tree.Caret(), t.tree.OperationsRoot());
}

TEST(MopsTree, Rename) {
  struct Case {
    const char *text;
    bool accepted;
    const char *name;
  };
  const Case cases[] = {
      {"B", false, "A"},      // another operation's name
      {"A", false, "A"},      // its own name
      {"b", true, "b"},       // names compare case-sensitively
      {"Roughing", true, "Roughing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Tree t;
    Mop *a = t.Op("A");
    // Gives the operation a toolpath that carries its name in a PPRINT word, which an accepted
    // rename has to rewrite and a refused one has to leave.
    ASSERT_EQ(clsCreateForOperation(0, a->name, "T", a->tool, nullptr, nullptr, &a->cls), 0);
    ASSERT_EQ(clsAddPostWord("PPRINT", "OPERATION: A", a->cls), 0);
    t.Click("A");
    ASSERT_TRUE(t.tree.OnRename());
    // The tree counts as updating from OnRename() until EndLabelEdit(), and the state has to end
    // whether the text is accepted or not.
    EXPECT_TRUE(t.tree.Updating());
    EXPECT_EQ(t.tree.EndLabelEdit(c.text), c.accepted);
    EXPECT_FALSE(t.tree.Updating());
    EXPECT_STREQ(a->name, c.name);
    EXPECT_EQ(t.tree.Label(t.tree.ItemOfOperation(a)), c.name);
    // A refusal beeps and sends nothing; a success is silent and sends one hint to the views.
    EXPECT_EQ(t.host.beeps, c.accepted ? 0 : 1);
    EXPECT_EQ(t.host.Count(MOPS_HINT_RENAMED), c.accepted ? 1 : 0);
    // The toolpath's operation comment carries the name.
    bool found = false;
    for (ClsRecord *r : testsupport::clsRecords(a->cls))
      if (testsupport::clsRecordText(r).find(std::string("OPERATION: ") + c.name) != std::string::npos) found = true;
    EXPECT_TRUE(found);
  }
  // Set-up operations keep their names here; two selected operations are not renamed.
  Tree t;
  t.Click("Set MCS");
  EXPECT_FALSE(t.tree.OnRename());
  t.Click("A");
  t.Click("B", true);
  EXPECT_FALSE(t.tree.OnRename());
}

TEST(MopsTree, InputStatesFollowToolFeedsAndRegeneration) {
  Tree t;
  Mop *a = t.Op("A");
  ASSERT_EQ(clsCreateForOperation(0, a->name, "T", a->tool, nullptr, nullptr, &a->cls), 0);
  mopRestamp(a);   // generated: everything but the stock snapshot is current
  // Refreshes the states first, then reads the image of the operation followed by its seven inputs
  // in display order, so each expected vector has eight numbers.
  auto images = [&] {
    t.tree.UpdateItemStates();
    std::vector<int> out{t.tree.Image(t.Item("A"))};
    for (int child : t.tree.Children(t.Item("A"))) out.push_back(t.tree.Image(child));
    return out;
  };
  // operation (expanded +1 when expanded), stock, tool, feeds, clearance, regions, parameters, toolpath
  EXPECT_EQ(images(), (std::vector<int>{2, 23, 10, 12, 14, 16, 18, 20}));
  // The tool is edited: its record's stamp is newer than the operation.
  *static_cast<int32_t *>(a->tool->tool) = TRINextStamp();
  // The tool image goes from 10 to 11 and the operation from 2 to 4. The other inputs keep their
  // images, since a newer tool says nothing about them.
  EXPECT_EQ(images(), (std::vector<int>{4, 23, 11, 12, 14, 16, 18, 20}));
  a->feeds->stamp = TRINextStamp();
  // Feeds go from 12 to 13. The operation already shows 4 and has no further image for a second
  // changed input.
  EXPECT_EQ(images(), (std::vector<int>{4, 23, 11, 13, 14, 16, 18, 20}));
  a->cls->stamp = TRINextStamp();   // a toolpath that no longer matches
  EXPECT_EQ(images(), (std::vector<int>{4, 23, 11, 13, 14, 16, 18, 21}));
  mopRestamp(a);   // regenerated
  // Restamping brings everything back to current except stock, whose 23 has not moved through the
  // whole test.
  EXPECT_EQ(images(), (std::vector<int>{2, 23, 10, 12, 14, 16, 18, 20}));
  t.tree.OnExpand(t.Item("A"), true);
  EXPECT_EQ(images()[0], 3);
  // An operation without a tool shows the stars.
  t.Op("B")->tool = nullptr;
  t.tree.UpdateItemStates();
  EXPECT_EQ(t.tree.Label(t.Input("B", MOPS_INPUT_TOOL)), "******");
}

TEST(MopsTree, ToolTextsAreRewrittenOnlyWhenAStampChanged) {
  Tree t;
  // C gets no toolpath, and the counts below cover A and B alone.
  for (const char *n : {"A", "B"}) {
    Mop *op = t.Op(n);
    ASSERT_EQ(clsCreateForOperation(0, op->name, "T", op->tool, nullptr, nullptr, &op->cls), 0);
  }
  t.tree.UpdateItemStates();
  EXPECT_EQ(t.tree.ToolTextRewrites(), 2);
  t.tree.UpdateItemStates();
  EXPECT_EQ(t.tree.ToolTextRewrites(), 2);
  *static_cast<int32_t *>(t.Op("A")->tool->tool) = TRINextStamp();   // shared tool edited
  t.tree.UpdateItemStates();
  // A and B point at the same tool record, so one new stamp costs two rewrites: 2 + 2 = 4.
  EXPECT_EQ(t.tree.ToolTextRewrites(), 4);
  // The name is changed directly in the operation, with no new stamp and no hint. The refresh
  // still notices it and rewrites one text, 4 + 1 = 5.
  std::strcpy(t.Op("B")->name, "B2");
  t.tree.UpdateItemStates();
  EXPECT_EQ(t.tree.ToolTextRewrites(), 5);
  EXPECT_EQ(t.tree.Label(t.Item("B2")), "B2");
}

TEST(MopsTree, SelectionReachesTheDocument) {
  Tree t;
  t.Click("A");
  EXPECT_EQ(t.host.active, t.Op("A"));
  t.tree.LeftDown(t.Input("B", MOPS_INPUT_FEEDS), true, false, false, false, false, 0, 0);
  t.tree.LeftUp(false, false);
  EXPECT_EQ(t.host.active, t.Op("B"));   // an input selects its operation
  t.Click("A", true);   // an input and one operation: that operation
  EXPECT_EQ(t.host.active, t.Op("A"));
  t.Click("C", true);
  EXPECT_EQ(t.host.active, nullptr);
  EXPECT_EQ(t.host.selected, (std::vector<Mop *>{t.Op("A"), t.Op("C")}));
  // Four clicks so far, yet one hint of this kind: a change of the single active operation reaches
  // the host through SetActiveOperation() without it.
  EXPECT_EQ(t.host.Count(MOPS_HINT_SELECTION), 1);
  // The refresh mirrors the document's selection.
  t.host.selected = {t.Op("B")};
  t.tree.UpdateItemStates();
  // The selection was changed in the host and not by a click, so the tree has to read it back
  // during the refresh.
  EXPECT_FALSE(t.tree.IsSelected(t.Item("A")));
  EXPECT_TRUE(t.tree.IsSelected(t.Item("B")));
  // Busy: clicks change nothing in the document.
  t.host.busy = true;
  t.Click("C");
  EXPECT_EQ(t.host.selected, (std::vector<Mop *>{t.Op("B")}));
}

TEST(MopsTree, DoubleClickByInputKind) {
  struct Case {
    int kind;
    bool curves;
    const char *call;
    const char *message;
  };
  const Case cases[] = {
      {MOPS_INPUT_FEEDS, true, "feeds A", ""},
      {MOPS_INPUT_CLEARANCE, true, "", ""},   // milling: nothing
      {MOPS_INPUT_REGIONS, true, "regions A", ""},
      {MOPS_INPUT_REGIONS, false, "", "No regions found to activate!  "},
      {MOPS_INPUT_PARAMETERS, true, "edit A", ""},
      {MOPS_INPUT_TOOLPATH, true, "toolpath A", ""},
      {MOPS_INPUT_STOCK, true, "stock page", ""},
      {MOPS_INPUT_TOOL, true, "tool A", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    Tree t;
    t.host.curves = c.curves;
    // True means that the tree dealt with the click. That also holds where nothing opens, as for
    // the clearance plane of a milling operation.
    EXPECT_TRUE(t.tree.DoubleClick(t.Input("A", c.kind)));
    EXPECT_EQ(t.host.calls.empty() ? "" : t.host.calls[0], c.call);
    EXPECT_EQ(t.host.messages.empty() ? "" : t.host.messages[0], c.message);
  }
  Tree t;
  t.tree.DoubleClick(t.Item("Set MCS"));   // set-up operations open their editor
  t.tree.DoubleClick(t.Item("A"));         // others: nothing
  t.tree.DoubleClick(t.tree.MachineSetupItem());
  EXPECT_EQ(t.host.calls, (std::vector<std::string>{"edit Set MCS", "machine setup"}));
  t.Op("B")->tool = nullptr;   // no tool: the click falls to the control
  EXPECT_FALSE(t.tree.DoubleClick(t.Input("B", MOPS_INPUT_TOOL)));
}

TEST(MopsTree, ToolDialogThatChangesTheToolRestampsTheAssignment) {
  Tree t;
  Mop *a = t.Op("A");
  MillTool other = testsupport::ballTool(0.5);
  ToolRef otherRef{TOOL_KIND_MILL, nullptr, &other};
  const int before = a->toolStamp;
  // The dialog does not touch the operation. It changes the host's active tool, and the tree takes
  // that over once EditTool() has returned.
  t.host.toolDialog = [&](Mop *) { t.host.activeTool = &otherRef; };
  t.tree.DoubleClick(t.Input("A", MOPS_INPUT_TOOL));
  EXPECT_EQ(a->tool, &otherRef);
  EXPECT_GT(a->toolStamp, before);
  // A dialog that changes nothing leaves the assignment alone.
  t.host.toolDialog = nullptr;
  const int now = a->toolStamp;
  t.tree.DoubleClick(t.Input("A", MOPS_INPUT_TOOL));
  // The active tool still is the operation's tool, so no new stamp is given and the operation does
  // not look changed for nothing.
  EXPECT_EQ(a->toolStamp, now);
}

TEST(MopsTree, MenusByCaret) {
  auto ids = [](const std::vector<MopsMenuEntry> &menu) {
    std::vector<int> out;
    for (const MopsMenuEntry &e : menu) out.push_back(e.id);
    return out;
  };
  Tree t;
  t.Click("root");
  EXPECT_EQ(ids(t.tree.ContextMenu()), (std::vector<int>{32917, 61471, 0, 32945, 0, 57635}));
  t.host.verifier = true;
  EXPECT_EQ(ids(t.tree.ContextMenu()), (std::vector<int>{32917, 61471, 33255, 0, 32945, 0, 57635}));
  t.host.verifier = false;
  t.Click("A");
  EXPECT_EQ(ids(t.tree.ContextMenu()),
            (std::vector<int>{121, 62021, 61471, 0, 32971, 32970, 0, 57635, 57634, 57637, 0, 31244}));
  t.Click("B", true);
  // The last id is enough to tell the menus apart: the list menu ends in 57635 and the menu of a
  // single operation in 31244.
  EXPECT_EQ(ids(t.tree.ContextMenu()).back(), 57635);   // two selected: the list menu
  t.tree.LeftDown(t.tree.MachineSetupItem(), true, false, false, false, false, 0, 0);
  EXPECT_TRUE(t.tree.ContextMenu().empty());
}

TEST(MopsTree, PasteDropsToolsAndCurvesThatLeft) {
  Tree t;
  testsupport::OwnedTrace kept(testsupport::rectOf(0, 0, 1, 1));
  testsupport::OwnedTrace gone(testsupport::rectOf(2, 2, 3, 3));
  MopRegionList regions{};
  mopfakes::linkRegions({kept.t, gone.t}, &regions);
  Mop *r = millOp(t.bench, "R", &regions);
  // The temporary ring served to create R. Taking it apart now means that the operation has to
  // rely on links of its own.
  mopfakes::unlinkRegions(&regions);
  t.bench.man->AddOperation(r);
  t.tree.RebuildTree();
  t.Click("R");
  t.tree.OnCopy();
  // The tools are replaced and one curve leaves the model before the paste.
  t.host.tools.clear();
  t.host.model = {kept.t};
  t.tree.OnPaste();
  // The copy was made while the tool and both curves still existed. They are checked against the
  // host at the paste, which is why changes between the two steps count.
  Mop *pasted = t.Op("R0");
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->tool, nullptr);
  EXPECT_EQ(t.tree.Label(t.Input("R0", MOPS_INPUT_TOOL)), "******");
  // Counting matters as well as comparing: an empty ring would pass the check inside the loop
  // without running it once.
  int links = 0;
  bslistForEach<TraceListNode>(pasted->regions->links, [&](TraceListNode *n) {
    EXPECT_EQ(n->trace, kept.t);
    ++links;
  });
  EXPECT_EQ(links, 1);
  EXPECT_GT(pasted->regions->stamp, pasted->stamp);   // shown as a changed input
  EXPECT_NE(t.tree.Image(t.Input("R0", MOPS_INPUT_REGIONS)), MOPS_IMAGE_REGIONS);
  EXPECT_EQ(t.Op("R")->tool, t.bench.doc.ActiveTool());   // the original keeps its links
}

TEST(MopsTree, PasteBufferIsEmptiedByANewPartOrList) {
  for (int hint : {MOPS_HINT_PART_NEW, MOPS_HINT_KNOWLEDGE_BASE}) {
    SCOPED_TRACE(hint);
    Tree t;
    t.Click("A");
    t.tree.OnCopy();
    // Makes sure there is something to empty, or the check at the end would pass without testing
    // anything.
    ASSERT_NE(t.tree.PasteBuffer(), nullptr);
    t.tree.OnUpdate(hint, nullptr, false);
    EXPECT_EQ(t.tree.PasteBuffer(), nullptr);
  }
}

TEST(MopsTree, PasteNamesOfLongNamesStayInTheField) {
  const std::string longName(258, 'n');
  struct Case {
    std::vector<std::string> existing;
    std::string want;
  };
  // With 258 characters there is no room for a digit behind the name, so the last letter gives
  // way: 257 letters and 0. If that name is taken, the digit goes on to 1 and the length stays
  // 258.
  const Case cases[] = {
      {{longName}, std::string(257, 'n') + "0"},
      {{longName, std::string(257, 'n') + "0"}, std::string(257, 'n') + "1"},
  };
  for (const Case &c : cases) {
    Tree t;
    Mop *first = t.Op("A");
    std::memcpy(first->name, longName.c_str(), longName.size() + 1);
    for (size_t i = 1; i < c.existing.size(); ++i) {
      // Created under a short name that is overwritten afterwards; the tree learns of the new
      // names by the rebuild.
      Mop *op = millOp(t.bench, "x");
      std::memcpy(op->name, c.existing[i].c_str(), c.existing[i].size() + 1);
      t.bench.man->AddOperation(op);
    }
    t.tree.RebuildTree();
    t.Click(longName);
    t.tree.OnCopy();
    t.tree.OnPaste();
    ASSERT_NE(t.Op(c.want), nullptr);
    EXPECT_EQ(std::strlen(t.Op(c.want)->name), 258u);
  }
}

}  // namespace
