// The tools tree without a window: items by tool type with their operations, edit, rename, the
// in-use refusals of cut and Delete All, copy and paste naming, and dragging.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/ToolsTree.h"
#include "managers/mop_fakes.h"
#include "model/tool_build.h"

namespace {

using Names = std::vector<std::string>;

// The tool list is a real CToolMan, so cuts and pastes change it as they would in use. Everything
// else is recorded: messages, tones, status texts, and hints without their data pointer. Hints are
// not delivered back to the tree.
struct FakeToolsHost : ToolsTreeHost {
  CToolMan man;
  std::vector<Mop *> ops;
  std::vector<std::string> messages, statusTexts, edited;
  std::vector<std::pair<int, bool>> hints;
  int tones = 0;
  const ToolRef *statusTool = nullptr;
  bool busy = false;
  CToolMan *Tools() override { return &man; }
  bool IsBusy() override { return busy; }
  std::vector<Mop *> Operations() override { return ops; }
  void SendHint(int hint, void *, bool fromTree) override { hints.emplace_back(hint, fromTree); }
  void Message(const char *text) override { messages.emplace_back(text); }
  void Tone() override { ++tones; }
  void SetToolStatus(const ToolRef *tool) override { statusTool = tool; }
  void SetStatusText(const std::string &text) override { statusTexts.push_back(text); }
  void EditTool(ToolRef *tool) override { edited.emplace_back(toolNameOf(tool)); }
};

// Tools "Mill 10", "Drill 6", "CNMG", "Mill 8"; operations "Rough" and "Finish" use "Mill 10",
// "Spot" uses "Drill 6".
struct Tools {
  FakeToolsHost host;
  ToolsTreeModel tree{&host};
  // Sized once at construction because host.ops keeps pointers to the elements.
  std::vector<Mop> ops = std::vector<Mop>(3);
  Tools() {
    // The order matters: Tool() finds nothing until the list is filled, and the tree is built
    // last, when both the tools and the operations using them are in place.
    modeltest::fillTools(&host.man);
    const char *names[] = {"Rough", "Finish", "Spot"};
    ToolRef *users[] = {Tool("Mill 10"), Tool("Mill 10"), Tool("Drill 6")};
    for (int i = 0; i < 3; ++i) {
      std::snprintf(ops[i].name, sizeof ops[i].name, "%s", names[i]);
      ops[i].type = MOP_PARALLEL_FINISHING;
      ops[i].tool = users[i];
      host.ops.push_back(&ops[i]);
    }
    tree.RebuildTree();
  }
  // Finds the first tool with exactly this name, or null. The pointer is borrowed from m_tools, so
  // look it up again after a cut.
  ToolRef *Tool(const std::string &name) {
    for (const ToolPtr &t : host.man.m_tools)
      if (name == toolNameOf(t.get())) return t.get();
    return nullptr;
  }
  // Searches the root's direct children only, so an operation's label never matches. Returns 0
  // when no tool item has the label.
  int Item(const std::string &name) {
    for (int item : tree.Children(tree.Root()))
      if (tree.Label(item) == name) return item;
    return 0;
  }
  // The names in the manager's order, while Items gives the tree's order. Comparing the two shows
  // whether a cut or paste changed both sides alike; they may differ after a paste on the root.
  Names List() {
    Names out;
    for (const ToolPtr &t : host.man.m_tools) out.emplace_back(toolNameOf(t.get()));
    return out;
  }
  Names Items() {
    Names out;
    for (int item : tree.Children(tree.Root())) out.push_back(tree.Label(item));
    return out;
  }
  // Press and release with the same ctrl state; with ctrl the item joins the existing selection.
  void Click(int item, bool ctrl = false) {
    tree.LeftDown(item, true, false, false, false, ctrl, 0, 0);
    tree.LeftUp(false, ctrl);
  }
};

TEST(ToolsTree, ToolItemsByTypeWithTheirOperations) {
  Tools t;
  EXPECT_EQ(t.tree.Label(t.tree.Root()), "Tools");
  EXPECT_EQ(t.tree.Data(t.tree.Root()), TOOLS_DATA_ROOT);
  EXPECT_EQ(t.Items(), (Names{"Mill 10", "Drill 6", "CNMG", "Mill 8"}));
  // A tool item's data is its position among the tool items. Operation items share one marker
  // value instead, which is how the two kinds are told apart.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.tree.Data(t.tree.Children(t.tree.Root())[i]), i);
  std::vector<std::string> under;
  for (int item : t.tree.Children(t.Item("Mill 10"))) {
    under.push_back(t.tree.Label(item));
    EXPECT_EQ(t.tree.Data(item), TOOLS_DATA_OPERATION);
    EXPECT_FALSE(t.tree.IsToolItem(item));
  }
  EXPECT_EQ(under, (Names{"Rough", "Finish"}));
  EXPECT_EQ(t.tree.Children(t.Item("Drill 6")).size(), 1u);
  EXPECT_EQ(t.tree.Image(t.Item("CNMG")), 3) << "a diamond insert";
  EXPECT_EQ(t.tree.Image(t.Item("Mill 10")), TOOLS_IMAGE_GENERIC);
  EXPECT_TRUE(t.tree.IsExpanded(t.tree.Root()));
  EXPECT_EQ(t.host.statusTool, t.host.man.m_activeTool);

  // Images do not follow the type numbers: turning type 31 gives 5 and 33 gives 4. Types 35 and 26
  // have no picture of their own and fall back to the generic one.
  const struct {
    int kind, type, image;
  } images[] = {{TOOL_KIND_TURN, 31, 5},  {TOOL_KIND_TURN, 33, 4},  {TOOL_KIND_TURN, 34, 6},
                {TOOL_KIND_TURN, 37, 7},  {TOOL_KIND_TURN, 42, 11}, {TOOL_KIND_TURN, 43, 8},
                {TOOL_KIND_TURN, 44, 9},  {TOOL_KIND_TURN, 47, 10}, {TOOL_KIND_TURN, 48, 12},
                {TOOL_KIND_TURN, 35, TOOLS_IMAGE_GENERIC},
                {TOOL_KIND_DRILL, 20, 13}, {TOOL_KIND_DRILL, 21, 16}, {TOOL_KIND_DRILL, 22, 17},
                {TOOL_KIND_DRILL, 23, 18}, {TOOL_KIND_DRILL, 24, 14}, {TOOL_KIND_DRILL, 25, 15},
                {TOOL_KIND_DRILL, 26, TOOLS_IMAGE_GENERIC}};
  // One tool of each kind serves the whole table, with only its type field rewritten. The casts
  // below hold because c.kind selects the tool made by the matching helper.
  ToolPtr turn = modeltest::turnTool("T");
  ToolPtr drill = modeltest::drillTool("D");
  for (const auto &c : images) {
    SCOPED_TRACE(c.type);
    if (c.kind == TOOL_KIND_TURN) static_cast<TurnTool *>(turn->tool)->insertKind = c.type;
    else static_cast<DrillTool *>(drill->tool)->kind = c.type;
    EXPECT_EQ(toolsImageOf(c.kind == TOOL_KIND_TURN ? turn.get() : drill.get()), c.image);
  }
}

TEST(ToolsTree, DeletingAToolAnOperationUsesShowsTheMessageAndKeepsIt) {
  Tools t;
  t.Click(t.Item("Mill 10"));
  t.tree.OnCut();
  EXPECT_EQ(t.host.messages, (Names{kToolInUseMessage}));
  EXPECT_EQ(t.List(), (Names{"Mill 10", "Drill 6", "CNMG", "Mill 8"}));
  EXPECT_EQ(t.Items(), t.List());
  // A refused cut must leave the paste buffer alone, not only the list.
  EXPECT_EQ(t.tree.PasteBuffer(), nullptr);

  // An unused tool goes into the paste buffer; the active tool stops being active.
  t.host.man.m_activeTool = t.Tool("Mill 8");
  t.Click(t.Item("Mill 8"));
  t.tree.OnCut();
  EXPECT_EQ(t.List(), (Names{"Mill 10", "Drill 6", "CNMG"}));
  EXPECT_EQ(t.Items(), t.List());
  EXPECT_EQ(t.host.man.m_activeTool, nullptr);
  ASSERT_NE(t.tree.PasteBuffer(), nullptr);
  EXPECT_STREQ(toolNameOf(t.tree.PasteBuffer()), "Mill 8");
}

TEST(ToolsTree, CuttingSeveralToolsReportsTheRefusalOnce) {
  Tools t;
  t.Click(t.Item("Mill 10"));
  t.Click(t.Item("Drill 6"), true);
  t.Click(t.Item("CNMG"), true);
  t.Click(t.Item("Mill 8"), true);
  // Four tools are selected and two of them are in use. One refusal does not stop the others from
  // being cut, and two refusals still give a single message.
  t.tree.OnCut();
  EXPECT_EQ(t.List(), (Names{"Mill 10", "Drill 6"}));
  EXPECT_EQ(t.Items(), t.List());
  EXPECT_EQ(t.host.messages.size(), 1u);
  ASSERT_NE(t.tree.PasteBuffer(), nullptr);
  EXPECT_STREQ(toolNameOf(t.tree.PasteBuffer()), "Mill 8") << "each cut replaces the buffer";
}

TEST(ToolsTree, DeleteAllRemovesOnlyUnusedToolsThenShowsTheMessage) {
  Tools t;
  t.host.man.m_activeTool = t.Tool("CNMG");
  // With the root selected, cut acts on every tool. The active tool is one of the unused ones, so
  // it is deleted and must stop being active.
  t.Click(t.tree.Root());
  t.tree.OnCut();
  EXPECT_EQ(t.List(), (Names{"Mill 10", "Drill 6"}));
  EXPECT_EQ(t.Items(), t.List());
  EXPECT_EQ(t.host.man.m_activeTool, nullptr);
  EXPECT_EQ(t.host.messages, (Names{kToolInUseMessage}));

  // With every tool unused the list empties without a message.
  Tools u;
  u.host.ops.clear();
  // The tree still shows the operations under their tools until it is rebuilt from the now empty
  // list.
  u.tree.RebuildTree();
  u.Click(u.tree.Root());
  u.tree.OnCut();
  EXPECT_TRUE(u.List().empty());
  EXPECT_TRUE(u.host.messages.empty());
}

TEST(ToolsTree, CutReportsSuccessWhenNoToolHasTheLabelsName) {
  Tools t;
  const int item = t.Item("Mill 8");
  // Changes the label in the tree but not the tool's name, so the lookup by name finds nothing.
  // CutTool then returns true, meaning not refused, and the list keeps its four tools.
  t.tree.SetLabel(item, "Nobody");
  EXPECT_TRUE(t.tree.CutTool(true, item));
  EXPECT_EQ(t.List().size(), 4u);
  EXPECT_TRUE(t.host.messages.empty());
}

TEST(ToolsTree, CopyAndPasteNameTheCopyWithTheNextFreeNumber) {
  Tools t;
  t.Click(t.Item("CNMG"));
  t.tree.OnCopy();
  // The copy goes directly behind CNMG as CNMG0, and the paste empties the buffer, so another
  // paste needs another copy. The next one becomes CNMG1 because 0 is taken.
  t.tree.OnPaste();
  EXPECT_EQ(t.List(), (Names{"Mill 10", "Drill 6", "CNMG", "CNMG0", "Mill 8"}));
  EXPECT_EQ(t.Items(), t.List());
  EXPECT_EQ(t.tree.PasteBuffer(), nullptr);
  t.tree.OnCopy();
  t.Click(t.tree.Root());
  t.tree.OnPaste();
  EXPECT_EQ(t.List(), (Names{"CNMG1", "Mill 10", "Drill 6", "CNMG", "CNMG0", "Mill 8"}))
      << "pasted on the root: the head of the list";
  EXPECT_EQ(t.Items().back(), "CNMG1") << "and the end of the tree";
  // Item data follows the tree, not the list: CNMG1 is first in the list but last in the tree, and
  // carries 5.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.tree.Data(t.tree.Children(t.tree.Root())[i]), i);
  EXPECT_EQ(t.tree.Image(t.Item("CNMG1")), 3);
}

TEST(ToolsTree, PasteNamesOfLongNamesKeepTheirDigitsInsideTheField) {
  Tools t;
  // A name that already fills the 128 characters leaves no room for a number, so the paste has to
  // shorten it.
  const std::string longName(128, 'x');
  toolsSetName(t.Tool("Mill 8"), longName);
  t.tree.RebuildTree();
  t.Click(t.Item(longName));
  t.tree.OnCopy();
  // Each round copies the original again, since a paste empties the buffer. The numbers 0 to 9
  // replace one character, 127 + 1, and the eleventh paste needs two, 126 + "10". Four tools plus
  // eleven copies make 15.
  for (int i = 0; i < 11; ++i) {
    t.Click(t.Item(longName));
    t.tree.OnCopy();
    t.tree.OnPaste();
  }
  const Names list = t.List();
  EXPECT_EQ(list.size(), 15u);
  EXPECT_NE(std::find(list.begin(), list.end(), longName.substr(0, 127) + "0"), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), longName.substr(0, 126) + "10"), list.end());
  for (const std::string &name : list) EXPECT_LE(name.size(), 128u);
  EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size()) << "every name unique";
}

TEST(ToolsTree, RenameRefusesAnyNameInTheListWithATone) {
  Tools t;
  ASSERT_TRUE(t.tree.BeginLabelEdit(t.Item("Mill 8")));
  // The check covers the whole list, the edited tool included, so confirming an unchanged name is
  // refused as well. Each attempt ends the edit, which is why it is begun again every time.
  EXPECT_FALSE(t.tree.EndLabelEdit("Mill 8")) << "its own name too";
  EXPECT_EQ(t.host.tones, 1);
  ASSERT_TRUE(t.tree.BeginLabelEdit(t.Item("Mill 8")));
  EXPECT_FALSE(t.tree.EndLabelEdit("CNMG"));
  EXPECT_EQ(t.host.tones, 2);
  ASSERT_TRUE(t.tree.BeginLabelEdit(t.Item("Mill 8")));
  // Format directives are ordinary characters in a name and must be stored unchanged.
  EXPECT_TRUE(t.tree.EndLabelEdit("%s%n Ball"));
  EXPECT_NE(t.Tool("%s%n Ball"), nullptr);
  EXPECT_EQ(t.host.hints.back(), std::make_pair(int(TOOLS_HINT_TOOL_RENAMED), false));
  EXPECT_FALSE(t.tree.BeginLabelEdit(t.tree.Root()));
  // The status bar gets the name as plain text.
  t.tree.OnUpdate(TOOLS_HINT_TOOL_RENAMED, nullptr, false);
  t.Click(t.Item("%s%n Ball"));
  EXPECT_EQ(t.host.statusTexts.back(), "%s%n Ball");
}

TEST(ToolsTree, DoubleClickMakesTheToolActiveAndOpensItsDialog) {
  Tools t;
  t.Click(t.Item("Drill 6"));
  // True means handled: the tool becomes active and the host is asked to edit it. The root returns
  // false and opens no dialog, so the count stays at 1.
  EXPECT_TRUE(t.tree.DoubleClick(t.Item("Drill 6")));
  EXPECT_EQ(t.host.man.m_activeTool, t.Tool("Drill 6"));
  EXPECT_EQ(t.host.edited, (Names{"Drill 6"}));
  t.Click(t.tree.Root());
  EXPECT_FALSE(t.tree.DoubleClick(t.tree.Root())) << "the root expands and collapses";
  EXPECT_EQ(t.host.edited.size(), 1u);
}

TEST(ToolsTree, MenusBySelection) {
  Tools t;
  // Builds the menu anew on each call, so every comparison reflects the selection made just before
  // it. An entry with id 0 stands between the groups.
  auto ids = [&]() {
    std::vector<int> out;
    for (const TreeMenuEntry &e : t.tree.ContextMenu()) out.push_back(e.id);
    return out;
  };
  t.Click(t.Item("CNMG"));
  EXPECT_EQ(ids(), (std::vector<int>{TOOLS_CMD_EDIT, TOOLS_CMD_RENAME, 0, TOOLS_CMD_CUT, TOOLS_CMD_COPY,
                                     TOOLS_CMD_PASTE}));
  t.Click(t.Item("Mill 8"), true);
  EXPECT_EQ(ids(), (std::vector<int>{TOOLS_CMD_INFORMATION, 0, TOOLS_CMD_CUT}));
  t.Click(t.tree.Root());
  EXPECT_EQ(t.tree.ContextMenu().back().label, "Delete All");
}

TEST(ToolsTree, DraggingNeverMovesAToolAndDraggingOutCutsAnUnusedOne) {
  Tools t;
  // One tool is never a valid drop target for another, so dragging cannot reorder the list.
  EXPECT_FALSE(t.tree.CanDrop(t.Item("CNMG"), t.Item("Mill 8")));
  t.Click(t.Item("Mill 10"));
  ASSERT_TRUE(t.tree.BeginDrag(t.Item("Mill 10")));
  // The callback answers true in both drags, so the different results come from the tool being
  // used or not. A used tool is refused with the same single message as a cut, and the drag
  // returns false.
  EXPECT_FALSE(t.tree.EndDragOutside([] { return true; }));
  EXPECT_EQ(t.List().size(), 4u) << "used: refused";
  EXPECT_EQ(t.host.messages.size(), 1u);
  t.Click(t.Item("CNMG"));
  ASSERT_TRUE(t.tree.BeginDrag(t.Item("CNMG")));
  t.tree.EndDragOutside([] { return true; });
  EXPECT_EQ(t.List(), (Names{"Mill 10", "Drill 6", "Mill 8"}));
  EXPECT_EQ(t.Items(), t.List());
  // Dragging a tool out works as a cut: it lands in the paste buffer and can be pasted back.
  EXPECT_STREQ(toolNameOf(t.tree.PasteBuffer()), "CNMG");
}

}  // namespace
