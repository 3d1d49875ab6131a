/*
 * Checks undo, redo and recall by sending command ids through a CHistoryCmdTarget and then reading
 * the model's curve lists, the trash and the document's history. A small edit command supplies the
 * history entries: it commits its object lists from its constructor, or stays active waiting for a
 * point. The document fixture ties the target, the commands and the database to one shared
 * context, so an edit made through it is what the next undo id acts on. Objects move between model
 * and trash as the same pointers, and the tests stop following a pointer once the history has let
 * go of its object.
 */
#include "model/CHistoryCmdTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_fixture.h"
#include "model/CMopDependencyChecker.h"

namespace {

using namespace modeltest;

constexpr int kEditId = 40002;

// Commits the given lists at once when `commit` is set; otherwise waits at a point step. Its
// clone is a new edit that waits.
class EditCommand : public CInteractiveCommand {
public:
  EditCommand(CommandContext *context, ObjectList added, ObjectList deleted, ObjectList changed, bool commit = true)
      : CInteractiveCommand(context, kEditId) {
    SetUndoable(true);
    SetStepCount(1);
    m_steps[0].id = 5;
    m_steps[0].prompt = "Pick a point";
    m_steps[0].inputKind = TYPED_VALUES;
    m_steps[0].valueCount = 3;
    m_steps[1].id = 0;
    m_steps[1].inputKind = -1;
    m_steps[1].clickHandling = kClickEndStep;
    // Needs the step entries filled in first. It also runs for a command that commits at once, so
    // the document must hold the string for kEditId before any edit is built.
    ShowStepPrompt();
    // A waiting command leaves its object lists empty and never reaches the history from here.
    if (!commit) return;
    MDataBase::SortByType(added, &m_addedCurves, &m_addedSurfaces);
    MDataBase::SortByType(deleted, &m_deletedCurves, &m_deletedSurfaces);
    m_changed = changed;
    // Committing inside the constructor means the model has already changed when the new
    // expression returns, so the lists must be complete by this point.
    Commit();
  }
  // The base class still processes the event, but its result is dropped and 0 is returned in its
  // place.
  int OnEvent(int event) override {
    CInteractiveCommand::OnEvent(event);
    return 0;
  }
  CInteractiveCommand *Clone() override { return new EditCommand(Context(), {}, {}, {}, false); }
};

struct EditDocument : CommandDocument {
  CHistoryCmdTarget target{&context};
  // The text after the line break is what appears before the prompt, as in "Edit :: Pick a point".
  EditDocument() { strings[kEditId] = "Edits the model\nEdit"; }
  // The returned pointer is for inspection only. The history owns the command and may destroy it,
  // for instance when a new commit drops the undone ones.
  EditCommand *edit(ObjectList added, ObjectList deleted = {}, ObjectList changed = {}) {
    return new EditCommand(&context, std::move(added), std::move(deleted), std::move(changed));
  }
  MCurve *newLine(double y) { return new MCurve(lineTrace(0, y, 5, y), &db); }
  bool run(int id) { return target.OnCommand(id); }
  bool enabled(int id) const {
    bool on = false;
    // Tells an id the target does not handle, which fails here, from one it handles but reports as
    // disabled.
    EXPECT_TRUE(target.OnUpdate(id, &on));
    return on;
  }
  // List membership and the object's own state must agree, so a curve still listed in the model
  // but marked as trash does not count.
  bool inModel(const MObject *o) const { return db.m_curves.Contains(o) && o->m_listState != MODEL_LIST_TRASH; }
  bool inTrash(const MObject *o) const { return db.m_curveTrash.Contains(o); }
};

TEST(CommandUndo, UndoAndRedoRestoreTheSameObjects) {
  EditDocument doc;
  MCurve *kept = doc.named(doc.addLine(0, 20, 5, 20), "kept");
  kept->m_color[0] = 200;
  MCurve *moved = doc.addLine(0, 30, 5, 30);
  MCurve *added = doc.newLine(10);
  doc.edit({added}, {kept}, {moved});
  ASSERT_TRUE(doc.inModel(added));
  ASSERT_TRUE(doc.inTrash(kept));
  EXPECT_TRUE(doc.enabled(ID_HISTORY_UNDO));
  EXPECT_FALSE(doc.enabled(ID_HISTORY_REDO));

  // The expected states describe the latest move, not the original edit: after an undo the added
  // curve reads as deleted and the deleted one as added. The third row repeats the first to show
  // that a redo leaves the command undoable again.
  const struct {
    int id;
    bool addedIn, keptIn;
    int addedState, keptState;
  } steps[] = {
      {ID_HISTORY_UNDO, false, true, MODEL_UNDO_DELETED, MODEL_UNDO_ADDED},
      {ID_HISTORY_REDO, true, false, MODEL_UNDO_ADDED, MODEL_UNDO_DELETED},
      {ID_HISTORY_UNDO, false, true, MODEL_UNDO_DELETED, MODEL_UNDO_ADDED},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.id == ID_HISTORY_UNDO ? "undo" : "redo");
    // Read afresh on each pass, so every undo and redo has to raise the stamp, not just the first.
    const int stamp = moved->GetStamp();
    ASSERT_TRUE(doc.run(s.id));
    EXPECT_EQ(doc.inModel(added), s.addedIn);
    EXPECT_EQ(doc.inTrash(added), !s.addedIn) << "the same object goes to the trash and comes back";
    EXPECT_EQ(doc.inModel(kept), s.keptIn);
    EXPECT_EQ(added->m_undoState, s.addedState);
    EXPECT_EQ(kept->m_undoState, s.keptState);
    EXPECT_EQ(moved->m_undoState, MODEL_UNDO_CHANGED);
    EXPECT_GT(moved->GetStamp(), stamp) << "changed objects are restamped";
    EXPECT_TRUE(doc.inModel(moved));
    expectInvariant(doc.db);
  }
  EXPECT_EQ(kept->GetName(), "kept");
  EXPECT_EQ(kept->m_color[0], 200) << "attributes come back with the object";
  // The loop ended on an undo of the only command, so there is nothing left to undo and one
  // command to redo.
  EXPECT_FALSE(doc.enabled(ID_HISTORY_UNDO));
  EXPECT_TRUE(doc.enabled(ID_HISTORY_REDO));
}

TEST(CommandUndo, RefusedUndoLeavesAUsedCurveAndTheNextRedoOnlyMovesTheCommand) {
  EditDocument doc;
  MCurve *gone = doc.addLine(0, 20, 5, 20);
  MCurve *added = doc.newLine(10);
  EditCommand *command = doc.edit({added}, {gone});
  // Undoing would trash the added curve, and an operation now uses its trace, so the undo has to
  // ask first.
  doc.host.operations = {{added->GetTrace()}};
  doc.host.answers = {MODEL_ANSWER_NO};

  ASSERT_TRUE(doc.run(ID_HISTORY_UNDO));
  EXPECT_EQ(doc.host.questions(), 1);
  EXPECT_EQ(doc.host.boxes.back().text,
            "Object(s) are used in Machining Operation(s)!  Continuing might invalidate them. Continue anyway?");
  EXPECT_TRUE(doc.inModel(added)) << "the refused undo changes nothing";
  EXPECT_TRUE(doc.inTrash(gone));
  EXPECT_TRUE(gone->m_inUse) << "the objects the undo would bring back are marked in use";
  EXPECT_TRUE(command->GetFirstRecord()->m_undoRefused);
  EXPECT_EQ(doc.history.GetUndone(), (std::vector<CUndoStep *>{command})) << "the command moves all the same";

  ASSERT_TRUE(doc.run(ID_HISTORY_REDO));
  EXPECT_EQ(doc.host.questions(), 1) << "the redo of a refused undo asks nothing and does nothing";
  EXPECT_TRUE(doc.inModel(added));
  EXPECT_EQ(doc.history.GetDone(), (std::vector<CUndoStep *>{command}));

  doc.host.answers.push_back(MODEL_ANSWER_YES);
  // The redo put the command back among the done ones, so this undo asks again and, with a yes,
  // really swaps the two curves.
  ASSERT_TRUE(doc.run(ID_HISTORY_UNDO));
  EXPECT_TRUE(doc.inTrash(added));
  EXPECT_TRUE(doc.inModel(gone));
  EXPECT_FALSE(gone->m_inUse);
  EXPECT_FALSE(command->GetFirstRecord()->m_undoRefused);
  EXPECT_TRUE(doc.host.operations[0].empty()) << "the operation lets go of the curve";
  expectInvariant(doc.db);
}

TEST(CommandUndo, NewCommitEndsRedoAndDestroysWhatOnlyTheUndoneCommandHeld) {
  EditDocument doc;
  MCurve *first = doc.newLine(1);
  MCurve *second = doc.newLine(2);
  doc.edit({first});
  EditCommand *b = doc.edit({second});
  ASSERT_TRUE(doc.run(ID_HISTORY_UNDO));
  ASSERT_TRUE(doc.inTrash(second));
  EXPECT_TRUE(doc.enabled(ID_HISTORY_REDO));

  doc.edit({doc.newLine(3)});
  EXPECT_FALSE(doc.enabled(ID_HISTORY_REDO));
  EXPECT_TRUE(doc.history.GetUndone().empty());
  // Compares addresses only; b went away with the undone list and must not be dereferenced.
  EXPECT_NE(doc.history.GetDone().back(), b);
  EXPECT_EQ(doc.db.m_curveTrash.GetCount(), 0) << "the undone command's curve is destroyed with it";
  // The lines at y = 1 and y = 3 remain.
  EXPECT_EQ(doc.db.m_curves.GetCount(), 2);

  // Deleting an object and then clearing the history destroys it too; a trashed object another
  // record still points at stays.
  doc.edit({}, {first});
  ASSERT_TRUE(doc.inTrash(first));
  // The deleting command is on the done side, so emptying the undone side leaves its curve in the
  // trash.
  doc.history.ClearUndone();
  EXPECT_TRUE(doc.inTrash(first));
  doc.history.ClearDone();
  EXPECT_EQ(doc.db.m_curveTrash.GetCount(), 0);
  EXPECT_EQ(doc.db.m_curves.GetCount(), 1);
  expectInvariant(doc.db);
}

TEST(CommandUndo, AUsedTrashedCurveOutlivesItsRecord) {
  EditDocument doc;
  MCurve *used = doc.addLine(0, 0, 5, 0);
  doc.edit({}, {used});
  // Set after the deletion, so the curve is already in the trash when the operation starts using
  // it. Without this use, clearing the history would destroy it.
  doc.host.operations = {{used->GetTrace()}};
  doc.history.ClearDone();
  EXPECT_TRUE(doc.inTrash(used)) << "an operation still machines it";
}

TEST(CommandUndo, UndoDuringInputTakesBackTheLastInputOnly) {
  EditDocument doc;
  MCurve *line = doc.newLine(1);
  doc.edit({line});
  auto *waiting = new EditCommand(&doc.context, {}, {}, {}, false);
  doc.click(1, 1);   // taken as input, the step stays
  ASSERT_EQ(waiting->GetState(), COMMAND_STATE_INPUT);
  ASSERT_EQ(waiting->PointStack()->count, 1);
  EXPECT_TRUE(doc.enabled(ID_HISTORY_UNDO));

  ASSERT_TRUE(doc.run(ID_HISTORY_UNDO));
  EXPECT_EQ(waiting->PointStack()->count, 0) << "the point is taken back";
  EXPECT_EQ(doc.active(), waiting);
  EXPECT_TRUE(doc.inModel(line)) << "the committed command is not undone";
  EXPECT_EQ(doc.history.GetDone().size(), 1u);
}

TEST(CommandRecall, StartsANewCommandOfTheLastCommittedKind) {
  EditDocument doc;
  // Recall has nothing to repeat until a command has been committed.
  EXPECT_FALSE(doc.enabled(ID_COMMAND_RECALL));
  EditCommand *done = doc.edit({doc.newLine(1)});
  EXPECT_TRUE(doc.enabled(ID_COMMAND_RECALL));
  ASSERT_TRUE(doc.run(ID_COMMAND_RECALL));
  CInteractiveCommand *again = doc.active();
  ASSERT_NE(again, nullptr);
  // The recalled command comes from Clone, which passes empty lists and does not commit, so it
  // waits at its first step and leaves the model alone.
  EXPECT_NE(again, done);
  EXPECT_EQ(again->m_commandId, kEditId);
  EXPECT_EQ(again->GetState(), COMMAND_STATE_STARTED);
  EXPECT_EQ(doc.bar.history.back(), "Edit :: Pick a point");
}

}  // namespace
