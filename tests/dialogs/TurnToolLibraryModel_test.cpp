// The turning tool library's decisions on a document's tool list: the defaults of an empty inch
// document, Save as New, duplicates refused only within a kind, and deletions with the selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/TurnToolLibraryModel.h"

namespace {

// Stands in for the dialog around the model. A test fills used to say which tools are taken, and
// reads messages afterwards to see which refusals were reported.
struct Host : ToolListHost {
  std::vector<const ToolRef *> used;
  std::vector<int> messages;
  std::vector<const ToolRef *> status;
  bool IsToolUsedByOperations(const ToolRef *tool) override {
    // Tools are matched by address and not by name, so used has to hold pointers taken from the
    // document's own list.
    for (const ToolRef *u : used)
      if (u == tool) return true;
    return false;
  }
  void Message(int id) override { messages.push_back(id); }
  void SetToolStatus(const ToolRef *tool) override { status.push_back(tool); }
};

TEST(TurnToolLibraryModel, EmptyInchDocumentSavesDiamondInsert1) {
  CToolMan tools;
  Host host;
  // The last argument selects the units: 0 gives the inch defaults with an inscribed circle of
  // 0.5, and 1 gives 12 in the delete test.
  TurnToolLibraryModel lib(&tools, &host, 0);
  EXPECT_EQ(lib.shownKind, TURN_INSERT_DIAMOND);
  EXPECT_STREQ(lib.pane.name, "Diamond Insert1");
  EXPECT_EQ(lib.pane.inscribedCircle, 0.5);
  EXPECT_EQ(lib.pane.tipRadius, 0.2);
  EXPECT_EQ(lib.pane.tipAngle, 55);
  EXPECT_TRUE(lib.items.empty());
  // The two flags are opposites in these checks: with no current tool only Save as New is enabled,
  // and after a save only the edit buttons are.
  EXPECT_TRUE(lib.saveAsNewEnabled);
  EXPECT_FALSE(lib.editButtonsEnabled);
  EXPECT_EQ(lib.current, nullptr);
  EXPECT_EQ(lib.toolNumber, 1);

  lib.materialNames = {"HSS", "Carbide"};
  lib.materialIndex = 1;
  ASSERT_EQ(lib.SaveAsNew(), 1);
  ASSERT_EQ(tools.m_tools.size(), 1u);
  // The document's list owns the new tool and current merely points into it, so current must
  // follow each change of the list.
  EXPECT_EQ(lib.current, tools.m_tools[0].get());
  const auto *made = static_cast<const TurnTool *>(lib.current->tool);
  EXPECT_STREQ(made->name, "Diamond Insert1");
  EXPECT_STREQ(made->materialName, "Carbide");
  EXPECT_EQ(made->toolNumber, 1);
  EXPECT_EQ(lib.items, std::vector<std::string>{"Diamond Insert1"});
  EXPECT_FALSE(lib.saveAsNewEnabled);
  EXPECT_TRUE(lib.editButtonsEnabled);

  // The same name again in the same kind is refused; a triangle may carry it.
  EXPECT_EQ(lib.SaveAsNew(), 0);
  EXPECT_EQ(host.messages, std::vector<int>{62134});
  lib.SwitchKind(TURN_INSERT_TRIANGULAR);
  EXPECT_STREQ(lib.pane.name, "Triangular Insert1");
  // The name is set after SwitchKind because the switch fills the pane with that kind's own values
  // and would overwrite it.
  ToolCopyField(lib.pane.name, sizeof lib.pane.name, "Diamond Insert1");
  EXPECT_EQ(lib.SaveAsNew(), 1);
  EXPECT_EQ(static_cast<const TurnTool *>(lib.current->tool)->tipAngle, 60);
  EXPECT_EQ(tools.m_tools.size(), 2u);

  // A failed check stops before anything is made.
  host.messages.clear();
  lib.SwitchKind(TURN_INSERT_DIAMOND);
  ToolCopyField(lib.pane.name, sizeof lib.pane.name, "Big radius");
  lib.pane.tipRadius = 1;
  EXPECT_EQ(lib.SaveAsNew(), 0);
  // The name is new, so the duplicate check cannot be what stops this save, and the message
  // differs from the 62134 above.
  EXPECT_EQ(host.messages, std::vector<int>{62642});
  EXPECT_EQ(tools.m_tools.size(), 2u);
}

TEST(TurnToolLibraryModel, DeleteRefusedWhenUsedAndSelectsTheItemBefore) {
  CToolMan tools;
  Host host;
  TurnToolLibraryModel lib(&tools, &host, 1);
  EXPECT_EQ(lib.pane.inscribedCircle, 12);
  for (const char *name : {"A", "B", "C"}) {
    ToolCopyField(lib.pane.name, sizeof lib.pane.name, name);
    ASSERT_EQ(lib.SaveAsNew(), 1);
  }
  host.used.push_back(tools.m_tools[0].get());
  // Delete acts on the selected index, so the selection is put on "A", the tool marked as used.
  lib.selected = 0;
  EXPECT_EQ(lib.Delete(), 0);
  EXPECT_EQ(host.messages, std::vector<int>{62033});
  EXPECT_EQ(lib.items.size(), 3u);

  host.used.clear();
  // Deleting the first shows the new first.
  EXPECT_EQ(lib.Delete(), 1);
  EXPECT_EQ(lib.items, (std::vector<std::string>{"B", "C"}));
  // The selection steps back by one but not below 0: deleting index 0 stays at 0, and deleting
  // index 1 also gives 0.
  EXPECT_EQ(lib.selected, 0);
  EXPECT_STREQ(lib.pane.name, "B");
  // Deleting the last shows the one before it.
  lib.selected = 1;
  EXPECT_EQ(lib.Delete(), 1);
  EXPECT_EQ(lib.selected, 0);
  // Current has to move to a tool still in the list, since the deleted one can no longer be read.
  EXPECT_STREQ(static_cast<const TurnTool *>(lib.current->tool)->name, "B");
  // The last remaining one empties the list and enables Save as New.
  EXPECT_EQ(lib.Delete(), 1);
  EXPECT_TRUE(lib.items.empty());
  EXPECT_EQ(lib.current, nullptr);
  EXPECT_TRUE(lib.saveAsNewEnabled);
  EXPECT_FALSE(lib.editButtonsEnabled);
}

}  // namespace

namespace {

TEST(TurnToolLibraryModel, SaveEditsRestampsInPlaceAndSendsHints) {
  CToolMan tools;
  Host host;
  TurnToolLibraryModel lib(&tools, &host, 0);
  std::vector<int> hints;
  lib.sendHint = [&hints](int hint) { hints.push_back(hint); };
  for (const char *name : {"A", "B"}) {
    ToolCopyField(lib.pane.name, sizeof lib.pane.name, name);
    ASSERT_EQ(lib.SaveAsNew(), 1);
  }
  ToolRef *a = tools.m_tools[0].get();
  // The number is copied out now, because the save changes the stamp behind the same reference and
  // the old value would be lost.
  const int stamp = static_cast<const TurnTool *>(a->tool)->stamp;
  host.used.push_back(a);   // editing a used tool is allowed
  lib.selected = 0;
  // Shows "A" after the index changed, so that the pane holds that tool's values before they are
  // edited.
  lib.ShowSelectedTool(0);
  EXPECT_EQ(lib.StatusText(), "A(0.200,55.000)");
  ToolCopyField(lib.pane.name, sizeof lib.pane.name, "B");   // no name check on Save Edits
  lib.pane.tipRadius = 0.1;
  lib.toolNumber = 12;
  lib.comments = "edited";
  EXPECT_EQ(lib.SaveEdits(), 1);
  // The reference keeps its address through the edit, so pointers held elsewhere, such as the one
  // in used, stay valid.
  EXPECT_EQ(tools.m_tools[0].get(), a);
  const auto *t = static_cast<const TurnTool *>(a->tool);
  EXPECT_NE(t->stamp, stamp);
  EXPECT_STREQ(t->name, "B");
  EXPECT_EQ(t->tipRadius, 0.1);
  EXPECT_EQ(t->toolNumber, 12);
  EXPECT_STREQ(t->comments, "edited");
  EXPECT_EQ(lib.items, (std::vector<std::string>{"B", "B"}));
  // The hook was already set during the two SaveAsNew calls, so these two hints come from
  // SaveEdits alone.
  EXPECT_EQ(hints, (std::vector<int>{50, 58}));
  EXPECT_FALSE(lib.saveAsNewEnabled);

  // A failed check changes nothing.
  lib.pane.tipRadius = 5;
  EXPECT_EQ(lib.SaveEdits(), 0);
  EXPECT_EQ(t->tipRadius, 0.1);
  // A refused edit sends no hints, so the count stays at the two from the first save.
  EXPECT_EQ(hints.size(), 2u);
}

}  // namespace

namespace {

TEST(TurnToolLibraryModel, OpensOnTheCurrentToolAndStopsOnAFailedExchange) {
  CToolMan tools;
  Host host;
  {
    // This library lives only in the inner block. The tools it makes belong to the document's list
    // and remain for the second library.
    TurnToolLibraryModel make(&tools, &host, 0);
    // The same kind is used twice on purpose. On the second pass the list already shows "G1", so
    // the new tool is named "G2" and avoids the duplicate check.
    for (int kind : {TURN_INSERT_GROOVE_ROUND, TURN_INSERT_GROOVE_ROUND}) {
      make.SwitchKind(kind);
      ToolCopyField(make.pane.name, sizeof make.pane.name, make.items.empty() ? "G1" : "G2");
      make.pane.tipRadius = 0.2;
      ASSERT_EQ(make.SaveAsNew(), 1);
    }
  }
  ToolRef *second = tools.m_tools[1].get();
  TurnToolLibraryModel lib(&tools, &host, 0);
  lib.Open(second, true);
  EXPECT_EQ(lib.shownKind, TURN_INSERT_GROOVE_ROUND);
  // Opening on a tool switches to its kind first and then finds it in that kind's items, where
  // "G2" is index 1.
  EXPECT_EQ(lib.selected, 1);
  EXPECT_EQ(lib.current, second);
  EXPECT_TRUE(lib.editButtonsEnabled);

  // With false the tool passed in is ignored, and the library opens on the diamond kind with
  // nothing selected, ready for a new tool.
  lib.Open(second, false);
  EXPECT_EQ(lib.shownKind, TURN_INSERT_DIAMOND);
  EXPECT_EQ(lib.current, nullptr);
  EXPECT_TRUE(lib.saveAsNewEnabled);

  // False stands for a failed exchange with the dialog's edits. The save returns 0 before it makes
  // anything, so the list keeps its two tools.
  EXPECT_EQ(lib.SaveAsNew(false), 0);
  EXPECT_EQ(tools.m_tools.size(), 2u);
  lib.Open(second, true);
  // The pane now differs from the stored 0.2, so the check at the end would notice if a failed
  // exchange still copied the pane into the tool.
  lib.pane.tipRadius = 0.3;
  EXPECT_EQ(lib.SaveEdits(false), 0);
  EXPECT_EQ(static_cast<const TurnTool *>(second->tool)->tipRadius, 0.2);
}

}  // namespace
