/*
 * Drives the toolpath editor command from three sides: the relays alone, the document's glue
 * between simulation and bar, and an operation manager that opens the editor itself. Fakes stand
 * in for frame, bar and document and log what reaches them. An activated operation travels from
 * the simulation through the document host to the editor's relays and on to the bar, which takes
 * it while shown. Edits go the other way, through the editor to the manager, and must name the
 * active operation.
 */
#include "app/DocToolpathEditor.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "core/ring.h"
#include "doc_stock_fakes.h"
#include "machining/cls.h"
#include "managers/mopman.h"

namespace {

using docstockfakes::FakeDialogs;
using docstockfakes::FakeHost;
using docstockfakes::ManagerBench;

// Logs calls in order instead of acting on them, so a test can compare the history. A null
// operation is logged too, as an entry of its own.
struct FakeBar : ToolpathEditorBar {
  std::vector<Mop *> operations;
  int refreshes = 0;
  std::vector<int> records;
  void SetOperation(Mop *op) override { operations.push_back(op); }
  void Refresh() override { ++refreshes; }
  void ShowRecord(int index) override { records.push_back(index); }
};

// Bar() hands out the bar even while the host is hidden, so an untouched log proves that the
// relays asked IsHostShown first. waitDepth is back at 0 when begins and ends balance; waits
// counts the begins.
struct FakeEditorHost : ToolpathEditorHost {
  bool shown = false;
  FakeBar bar;
  std::vector<int> hints;
  int waitDepth = 0, waits = 0;
  bool IsHostShown() override { return shown; }
  void ShowHost(bool show) override { shown = show; }
  ToolpathEditorBar *Bar() override { return &bar; }
  void UpdateAllViews(int hint) override { hints.push_back(hint); }
  void BeginWaitCursor() override { ++waitDepth, ++waits; }
  void EndWaitCursor() override { --waitDepth; }
};

// The manager's document side, counting what the manager asks of it.
struct CountingMopDocument : MopDocument {
  std::vector<int> messages, hints;
  void MessageBox(int id) override { messages.push_back(id); }
  void UpdateAllViews(int hint, void *) override { hints.push_back(hint); }
};

// A document side whose selection changes reach the bar as the program's does.
struct EditorDocHost : FakeHost {
  // Null until the bench links it, because the simulation needs this host before the editor can be
  // built.
  DocToolpathEditor *editor = nullptr;
  void ShowOperationToolpath(Mop *op) override {
    if (editor) editor->Relays().ShowOperationToolpath(op);
  }
};

// The members are built in the order declared and several take the address of an earlier one, so
// the order must stay. The editor's callbacks read hasFrame and busy at each call, which lets a
// test flip them after construction.
struct EditorBench {
  EditorDocHost host;
  FakeDialogs dialogs;
  ManagerBench ops;
  DocStock stock{&host, &dialogs};
  DocSimulation sim{&host, &stock};
  FakeEditorHost frame;
  bool hasFrame = true, busy = false;
  CountingMopDocument managerDoc;
  MopSheets sheets;
  MopDrivers drivers;
  CMopMan manager{&managerDoc, &sheets, &drivers};
  DocToolpathEditor editor{&sim, [this]() -> ToolpathEditorHost * { return hasFrame ? &frame : nullptr; },
                           [this] { return &manager; }, [this] { return busy; }};
  EditorBench() {
    // Two managers are at work: the one in ops makes the operations and serves the document host,
    // while the bench's own manager receives the editor's edits and reports to managerDoc.
    host.manager = ops.man.get();
    host.editor = &editor;
  }
  bool enabled() {
    // Starts false, so a true result must have been written by OnUpdate.
    bool on = false;
    EXPECT_TRUE(editor.OnUpdate(DocToolpathEditor::CMD_TOOLPATH_EDITOR_COMMAND, &on));
    return on;
  }
  bool checked() { return editor.IsChecked(DocToolpathEditor::CMD_TOOLPATH_EDITOR_COMMAND); }
};

TEST(ToolpathEditorRelays, OpenTogglesAndTheOthersReachOnlyAShownBar) {
  FakeEditorHost host;
  ToolpathEditorRelays relays(&host);
  Mop *op = reinterpret_cast<Mop *>(&host);   // never read by the relays
  relays.ShowOperationToolpath(op);
  relays.RefreshToolpathEditor();
  relays.SetToolpathEditorPosition(4);
  EXPECT_TRUE(host.bar.operations.empty());
  EXPECT_EQ(host.bar.refreshes, 0);
  EXPECT_TRUE(host.bar.records.empty());

  EXPECT_EQ(relays.OpenToolpathEditor(op), &host.bar);
  EXPECT_TRUE(host.shown);
  EXPECT_EQ(host.bar.operations, std::vector<Mop *>{op});
  // Opening sends no view hint; the closed hint further down belongs to hiding.
  EXPECT_TRUE(host.hints.empty());
  relays.ShowOperationToolpath(nullptr);
  relays.RefreshToolpathEditor();
  relays.SetToolpathEditorPosition(4);
  EXPECT_EQ(host.bar.operations.back(), nullptr);
  EXPECT_EQ(host.bar.refreshes, 1);
  EXPECT_EQ(host.bar.records, std::vector<int>{4});

  EXPECT_EQ(relays.OpenToolpathEditor(op), nullptr) << "a shown bar is hidden";
  EXPECT_FALSE(host.shown);
  EXPECT_EQ(host.hints, std::vector<int>{TOOLPATH_EDITOR_HINT_CLOSED});
  // One wait for the opening and one for the closing; the relay calls in between add none.
  EXPECT_EQ(host.waits, 2);
  EXPECT_EQ(host.waitDepth, 0);

  // Without a host the relays still accept calls: opening gives null and the bar counts as not
  // shown.
  ToolpathEditorRelays none(nullptr);
  EXPECT_EQ(none.OpenToolpathEditor(op), nullptr);
  EXPECT_FALSE(none.IsToolpathEditorShown());
  none.RefreshToolpathEditor();
}

TEST(ToolpathEditorCommand, UpdateFollowsBusyTheBarAndTheActiveToolpath) {
  EditorBench b;
  Mop *saved = b.ops.AddMill(1, 0);      // no toolpath
  Mop *computed = b.ops.AddMill(1, 5);   // a toolpath of five points
  // Enabled means not busy and either the bar is shown or the active operation has a toolpath.
  // Checked follows the bar alone, so a busy document with the bar shown gives disabled but
  // checked.
  const struct Case {
    const char *name;
    Mop *active;
    bool shown, busy;
    bool enabled, checked;
  } cases[] = {
      {"no active operation", nullptr, false, false, false, false},
      {"active without toolpath", saved, false, false, false, false},
      {"active with toolpath", computed, false, false, true, false},
      {"bar shown, no active operation", nullptr, true, false, true, true},
      {"busy", computed, false, true, false, false},
      {"busy with the bar shown", computed, true, true, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    b.sim.SetActiveOperation(c.active, 0);
    b.frame.shown = c.shown;
    b.busy = c.busy;
    EXPECT_EQ(b.enabled(), c.enabled);
    EXPECT_EQ(b.checked(), c.checked);
  }
  bool on = true;
  EXPECT_FALSE(b.editor.OnUpdate(CMD_SIMULATE, &on)) << "other ids go on";
  EXPECT_FALSE(b.editor.OnCommand(CMD_SIMULATE));
}

TEST(ToolpathEditorCommand, TogglesTheBarOnTheActiveOperationAndFollowsIt) {
  EditorBench b;
  Mop *first = b.ops.AddMill(1, 5);
  Mop *second = b.ops.AddMill(1, 7);
  b.sim.SetActiveOperation(first, 0);
  EXPECT_TRUE(b.frame.bar.operations.empty()) << "a hidden bar takes nothing";

  EXPECT_TRUE(b.editor.OnCommand(DocToolpathEditor::CMD_TOOLPATH_EDITOR_COMMAND));
  EXPECT_TRUE(b.frame.shown);
  EXPECT_EQ(b.frame.bar.operations, std::vector<Mop *>{first});
  b.sim.SetActiveOperation(second, 0);
  EXPECT_EQ(b.frame.bar.operations.back(), second) << "the shown bar follows the active operation";
  b.editor.Refresh(1);   // the manager's refresh after an edit
  EXPECT_EQ(b.frame.bar.refreshes, 1);
  // Sends the active operation again although it has not changed. The log now holds first, second,
  // second, the three entries counted below.
  b.editor.ShowActive();   // the manager's regenerate and list changes
  EXPECT_EQ(b.frame.bar.operations.back(), second);

  // Busy: the command, the refresh and the active toolpath change nothing.
  b.busy = true;
  // The bar is shown here, so a command that ignored busy would hide it.
  EXPECT_EQ(b.editor.OpenToolpathEditor(), nullptr);
  b.editor.RefreshToolpathEditor();
  b.editor.ShowActiveOperationToolpath();
  EXPECT_TRUE(b.frame.shown);
  EXPECT_EQ(b.frame.bar.refreshes, 1);
  EXPECT_EQ(b.frame.bar.operations.size(), 3u);
  b.busy = false;

  EXPECT_TRUE(b.editor.OnCommand(DocToolpathEditor::CMD_TOOLPATH_EDITOR_COMMAND));
  EXPECT_FALSE(b.frame.shown);
  EXPECT_EQ(b.frame.hints, std::vector<int>{TOOLPATH_EDITOR_HINT_CLOSED});
  // Without a frame the command does nothing.
  b.hasFrame = false;
  EXPECT_EQ(b.editor.OpenToolpathEditor(), nullptr);
  EXPECT_FALSE(b.editor.IsToolpathEditorShown());
}

// The manager opens the editor through the glue when it activates an operation's toolpath.
TEST(ToolpathEditorCommand, TheManagerOpensItOnTheOperationItActivates) {
  // Closes the loop for a manager of the test's own: selection and activation go to the
  // simulation, opening goes to the editor through its link interface.
  EditorBench b;
  struct LinkedDocument : MopDocument {
    DocSimulation *sim = nullptr;
    ToolpathEditorLink *link = nullptr;
    std::vector<Mop *> SelectedOperations() override {
      Mop *active = sim->GetActiveOperation();
      return active ? std::vector<Mop *>{active} : std::vector<Mop *>{};
    }
    void SetActiveOperation(Mop *op, int highlight) override { sim->SetActiveOperation(op, highlight); }
    void *OpenToolpathEditor() override { return link->Open(); }
  } doc;
  doc.sim = &b.sim;
  doc.link = &b.editor;
  MopSheets sheets;
  MopDrivers drivers;
  CMopMan manager(&doc, &sheets, &drivers);
  Mop *op = b.ops.AddMill(1, 5);
  EXPECT_EQ(manager.ActivateOperationToolpath(op), &b.frame.bar);
  EXPECT_EQ(b.sim.GetActiveOperation(), op);
  // One entry: the bar was still hidden when the operation became active, so the relay passed
  // nothing and the opening delivered it.
  EXPECT_EQ(b.frame.bar.operations, std::vector<Mop *>{op});
}

TEST(EditActiveToolpath, OnlyTheActiveOperationsEditsReachTheManager) {
  EditorBench b;
  Mop *active = b.ops.AddMill(1, 5);
  Mop *other = b.ops.AddMill(1, 5);
  b.sim.SetActiveOperation(active, 0);
  Ring *picked = nullptr;
  // An empty ring of pointer-sized elements; the test owns it and frees it at the end.
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &picked), 0);

  // Another operation and a null one are refused with a non-zero status before the manager hears
  // of them, hence no message and no hint.
  EXPECT_NE(b.editor.EditActiveToolpath(other, picked, other->cls), 0);
  EXPECT_NE(b.editor.EditActiveToolpathRange(other, nullptr, picked, other->cls, 1, 0, 0.5), 0);
  EXPECT_NE(b.editor.EditActiveToolpath(nullptr, picked, nullptr), 0);
  EXPECT_TRUE(b.managerDoc.messages.empty());
  EXPECT_TRUE(b.managerDoc.hints.empty());

  // The manager's document has no part: its edit says so.
  EXPECT_EQ(b.editor.EditActiveToolpath(active, picked, active->cls), -2);
  EXPECT_EQ(b.managerDoc.messages, std::vector<int>{MOP_MSG_NO_PART});
  // The range edit starts by announcing the edit to the views.
  b.editor.EditActiveToolpathRange(active, nullptr, picked, active->cls, 1, 0, 0.5);
  ASSERT_FALSE(b.managerDoc.hints.empty());
  // Looks at the first hint alone, since the edit may send more after it.
  EXPECT_EQ(b.managerDoc.hints.front(), MOP_HINT_TOOLPATH_EDIT_COMING);
  ringFree(&picked);
}

}  // namespace
