// Copy, cut, paste, delete and the add-objects command: what reaches the clipboard, the model,
// the trash, the operations and the undo history.

#include "model/CEditCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "command_fixture.h"
#include "model/MDataBaseClipBoard.h"

namespace {

using namespace modeltest;

const std::string kSelectionError = " :: ERROR :Invalid selection : Select objects - hit right mouse to end";

// Both casts are unchecked, so the object must be a curve and the index must lie within its trace.
const TracePoint &pointOf(const MObject *curve, int index) {
  return *static_cast<const TracePoint *>(ringGetAt(static_cast<const MCurve *>(curve)->GetTrace(), index));
}

// A document with two lines (y = 0 and y = 10) and a triangle; the first line is machined by
// an operation.
struct EditDocument : CommandDocument {
  // Member initializers run in this order after the base is built and before the constructor body,
  // so the trace of used exists when the operation is set up.
  MCurve *used = addLine(0, 0, 8, 0);
  MCurve *other = addLine(0, 10, 8, 10);
  MSurface *face = addTriangle(20, 20, 0);
  EditDocument() { host.operations = {{used->GetTrace()}}; }
  void selectAll() {
    db.SelectCurveList({used, other});
    db.SelectSurfaceList({face});
  }
  // An operation refers to a curve by the address of its trace, so the search compares pointers
  // and not geometry.
  bool regionUsed(const MCurve *curve) const {
    const auto &r = host.operations[0];
    return std::find(r.begin(), r.end(), curve->GetTrace()) != r.end();
  }
};

TEST(CopyCommand, PicksObjectsWhenNothingIsSelectedAndNeverAddsAnUndoStep) {
  EditDocument doc;
  // The constructor starts the command, so right after new it is either active and waiting for
  // input or already over.
  auto *copy = new CCopyCmd(&doc.context, 0);
  EXPECT_EQ(doc.active(), copy) << "nothing selected: it asks for objects";
  EXPECT_EQ(copy->Step(0).id, STEP_COPY_OBJECTS);
  EXPECT_EQ(copy->Step(0).selectionMode, PICK_TOGGLE);
  EXPECT_EQ(doc.bar.history.back(), " :: Select objects - hit right mouse to end");

  doc.click(50, 50);   // nothing there
  doc.rightClick(50, 50);
  EXPECT_EQ(doc.bar.history.back(), kSelectionError) << "no objects: the step's ERROR line";
  // The failed pick leaves the same command at step 0, and the next click continues it without a
  // restart.
  EXPECT_EQ(copy->GetCurrentStep(), 0);
  EXPECT_TRUE(doc.db.GetClipboard()->IsEmpty());

  // The line runs from x = 0 to 8 at y = 10, so this click hits its middle. The right click on
  // empty space then only ends the selection.
  doc.click(4, 10);
  doc.rightClick(50, 50);
  ASSERT_EQ(doc.db.GetClipboard()->m_curves.size(), 1u);
  // Height 10 identifies the copied curve, since the other line lies at 0.
  EXPECT_EQ(pointOf(doc.db.GetClipboard()->m_curves[0], 0).y, 10.0);
  EXPECT_EQ(copy->GetState(), COMMAND_STATE_FINISHED);
  EXPECT_TRUE(doc.history.GetDone().empty()) << "copy records nothing";
  EXPECT_EQ(doc.db.GetCurveCount(), 2);

  // With a selection at start it copies at once.
  doc.selectAll();
  new CCopyCmd(&doc.context, 0);
  EXPECT_EQ(doc.active(), nullptr);
  // The new copy replaces the clipboard: 2 curves, not the earlier 1 plus 2.
  EXPECT_EQ(doc.db.GetClipboard()->m_curves.size(), 2u);
  EXPECT_EQ(doc.db.GetClipboard()->m_surfaces.size(), 1u);
  EXPECT_TRUE(doc.history.GetDone().empty());
  EXPECT_EQ(doc.db.m_selCurves.GetCount(), 2) << "copy leaves the selection";
}

TEST(CutCommand, TheAnswerDecidesWhatAUsedCurveDoes) {
  const struct {
    const char *name;
    int answer;
    bool usedCut;
  } cases[] = {{"answered No", MODEL_ANSWER_NO, false}, {"answered Yes", MODEL_ANSWER_YES, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EditDocument doc;
    // One scripted answer is enough, as the whole selection raises a single question even though
    // it holds three objects.
    doc.host.answers = {c.answer};
    doc.selectAll();
    auto *cut = new CCopyCmd(&doc.context, 1);
    EXPECT_EQ(doc.host.questions(), 1) << "asked once for the selection";
    EXPECT_EQ(doc.active(), nullptr);
    ASSERT_EQ(doc.history.GetDone(), (std::vector<CUndoStep *>{cut})) << "one undo step";
    EXPECT_TRUE(doc.db.m_curveTrash.Contains(doc.other));
    EXPECT_TRUE(doc.db.m_surfaceTrash.Contains(doc.face));
    EXPECT_EQ(doc.db.m_curveTrash.Contains(doc.used), c.usedCut);
    EXPECT_EQ(doc.db.m_selCurves.Contains(doc.used), !c.usedCut) << "a kept curve stays selected";
    EXPECT_EQ(doc.regionUsed(doc.used), !c.usedCut);
    // The clipboard receives what was really cut. With No the used curve stays in the model and is
    // left out, which gives 1 instead of 2.
    EXPECT_EQ(doc.db.GetClipboard()->m_curves.size(), c.usedCut ? 2u : 1u);
    EXPECT_EQ(doc.db.GetClipboard()->m_surfaces.size(), 1u);
    expectInvariant(doc.db);

    doc.host.answers.clear();
    doc.host.defaultAnswer = MODEL_ANSWER_YES;
    ASSERT_TRUE(doc.history.Undo());
    EXPECT_FALSE(doc.db.m_curveTrash.Contains(doc.other));
    EXPECT_FALSE(doc.db.m_curveTrash.Contains(doc.used));
    // Two curves in both cases: with No only the unused one had to come back, with Yes both did.
    EXPECT_EQ(doc.db.GetCurveCount(), 2);
    EXPECT_EQ(doc.db.GetSurfaceCount(), 1);
    expectInvariant(doc.db);
  }
}

TEST(PasteCommand, TwoPastesGiveIndependentClonesAndEachUndoesAlone) {
  EditDocument doc;
  doc.db.SelectCurveList({doc.other});
  new CCopyCmd(&doc.context, 0);
  auto *first = new CPasteCmd(&doc.context);
  auto *second = new CPasteCmd(&doc.context);
  EXPECT_EQ(doc.active(), nullptr);
  EXPECT_EQ(doc.history.GetDone(), (std::vector<CUndoStep *>{first, second}));
  ASSERT_EQ(doc.db.GetCurveCount(), 4);
  // New curves are appended after the two of the fixture, so the clones stand at positions 2 and
  // 3.
  const ObjectList curves = doc.db.m_curves.Objects();
  MObject *a = curves[2], *b = curves[3];
  EXPECT_NE(a, b);
  for (MObject *clone : {a, b}) {
    EXPECT_EQ(pointOf(clone, 0).y, 10.0) << "where the copied curve lies";
    EXPECT_EQ(static_cast<MGraphic *>(clone)->m_pLayer, doc.layers.GetActive());
    EXPECT_EQ(clone->m_listState, MODEL_LIST_MODEL);
  }
  const Point3 up{0, 5, 0};
  // Moving the first clone by 5 takes it from y = 10 to 15; the second would move along if they
  // shared a trace.
  MDataBase::TranslateList({a}, &up);
  EXPECT_EQ(pointOf(b, 0).y, 10.0) << "the clones share no geometry";
  EXPECT_EQ(doc.db.GetClipboard()->m_curves.size(), 1u);

  ASSERT_TRUE(doc.history.Undo());
  // Undo takes back the last paste alone, so b goes to the trash and a stays in the model.
  EXPECT_TRUE(doc.db.m_curveTrash.Contains(b));
  EXPECT_FALSE(doc.db.m_curveTrash.Contains(a));
  expectInvariant(doc.db);
}

TEST(PasteCommand, AnEmptyClipboardWaitsAtThePrompt) {
  EditDocument doc;
  auto *paste = new CPasteCmd(&doc.context);
  EXPECT_EQ(doc.active(), paste);
  EXPECT_EQ(paste->Step(0).id, STEP_PASTE);
  EXPECT_EQ(paste->GetCurrentStep(), 0);
  EXPECT_EQ(doc.db.GetCurveCount(), 2);
}

TEST(DeleteCommand, SelectionListAndDeleteKeyEachMakeOneUndoStep) {
  const struct {
    const char *name;
    // Each entry starts the deletion by another route and returns the command, which must then be
    // the only step in the history.
    std::function<CInteractiveCommand *(EditDocument &)> run;
    bool faceDeleted;
  } cases[] = {
      {"selection",
       [](EditDocument &d) -> CInteractiveCommand * {
         d.db.SelectCurveList({d.used, d.other});
         // Objects are already selected, so the command deletes them within its constructor and
         // never becomes the active one.
         return new CDeleteCmd(&d.context);
       },
       false},
      {"picked",
       [](EditDocument &d) -> CInteractiveCommand * {
         auto *c = new CDeleteCmd(&d.context);
         EXPECT_EQ(d.active(), c);
         d.click(4, 0);
         d.click(4, 10);
         d.rightClick(50, 50);
         return c;
       },
       false},
      {"list",
       [](EditDocument &d) -> CInteractiveCommand * {
         return new CDeleteCmd(&d.context, ObjectList{d.used, d.other, d.face});
       },
       true},
      {"delete key",
       [](EditDocument &d) -> CInteractiveCommand * {
         d.selectAll();
         // The delete key route collects the selected objects first and passes them on as the
         // removed list, with a null list for the added ones.
         const ObjectList removed = editSelectedObjects(&d.context);
         return new CAddObjectsCmd(&d.context, nullptr, &removed);
       },
       true},
  };
  for (const int answer : {MODEL_ANSWER_YES, MODEL_ANSWER_NO}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (answer == MODEL_ANSWER_YES ? ", Yes" : ", No"));
      EditDocument doc;
      doc.host.answers = {answer};
      CInteractiveCommand *command = c.run(doc);
      const bool usedGoes = answer == MODEL_ANSWER_YES;
      // Three routes cover two curves and two of those also carry the surface or not, but the
      // question comes once however the objects were handed over.
      EXPECT_EQ(doc.host.questions(), 1);
      EXPECT_EQ(doc.active(), nullptr);
      ASSERT_EQ(doc.history.GetDone(), (std::vector<CUndoStep *>{command}));
      EXPECT_EQ(std::count(doc.bar.history.begin(), doc.bar.history.end(), kSelectGeometryText), 1)
          << "the selection prompt once after the command";
      EXPECT_TRUE(doc.db.m_curveTrash.Contains(doc.other));
      EXPECT_EQ(doc.db.m_curveTrash.Contains(doc.used), usedGoes);
      EXPECT_EQ(doc.regionUsed(doc.used), !usedGoes) << "a deleted curve leaves the operations";
      EXPECT_EQ(doc.db.m_surfaceTrash.Contains(doc.face), c.faceDeleted);
      expectInvariant(doc.db);

      doc.host.defaultAnswer = MODEL_ANSWER_YES;
      ASSERT_TRUE(doc.history.Undo());
      EXPECT_TRUE(doc.db.m_curveTrash.IsEmpty());
      EXPECT_TRUE(doc.db.m_surfaceTrash.IsEmpty());
      ASSERT_TRUE(doc.history.Redo());
      // The unused curve goes with either answer, so it can be checked without regard to the case.
      EXPECT_TRUE(doc.db.m_curveTrash.Contains(doc.other));
      expectInvariant(doc.db);
    }
  }
}

TEST(DeleteCommand, NothingToDeleteRecordsNothing) {
  EditDocument doc;
  const ObjectList none;
  auto *add = new CAddObjectsCmd(&doc.context, &none, &none);
  // Empty lists, and null ones in the next command, both count as nothing to do.
  EXPECT_EQ(add->GetRecordCount(), 0);
  EXPECT_EQ(doc.active(), nullptr) << "it ends within its constructor";
  new CAddObjectsCmd(&doc.context, nullptr, nullptr);
  EXPECT_TRUE(doc.history.GetDone().empty());
  // Both commands are kept as finished although neither reached the undo list.
  EXPECT_EQ(doc.history.GetFinished().size(), 2u);

  // Asked for objects, the pick that finds none shows the ERROR line and stays.
  auto *del = new CDeleteCmd(&doc.context);
  doc.click(50, 50);
  doc.rightClick(50, 50);
  EXPECT_EQ(doc.bar.history.back(), kSelectionError);
  EXPECT_EQ(doc.active(), del);
  EXPECT_EQ(doc.host.questions(), 0);
}

TEST(AddObjectsCommand, AddsAndRemovesAsOneStep) {
  EditDocument doc;
  // The curve is built for this database but is not in its model list yet; the command puts it
  // there.
  auto *line = new MCurve(lineTrace(0, 20, 8, 20), &doc.db);
  const ObjectList added{line}, removed{doc.other};
  auto *add = new CAddObjectsCmd(&doc.context, &added, &removed);
  EXPECT_EQ(doc.history.GetDone(), (std::vector<CUndoStep *>{add}));
  EXPECT_TRUE(doc.db.m_curves.Contains(line));
  EXPECT_TRUE(doc.db.m_curveTrash.Contains(doc.other));
  EXPECT_EQ(doc.host.questions(), 0) << "nothing removed is used";
  ASSERT_TRUE(doc.history.Undo());
  // Undo moves the added curve to the trash instead of destroying it, so the pointer stays valid
  // for this check.
  EXPECT_TRUE(doc.db.m_curveTrash.Contains(line));
  EXPECT_FALSE(doc.db.m_curveTrash.Contains(doc.other));
  expectInvariant(doc.db);
}

}  // namespace
