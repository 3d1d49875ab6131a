/*
 * Drives an interactive command through a test document and checks the prompts, step changes, undo
 * records and lists that result. A three-step command fills its step table in its constructor;
 * input then reaches it as events that store data, move to another step or report an error, and
 * its last step commits the lists it has filled. A commit that changes something puts the command
 * on the history's done list, while a cancelled or empty one goes to the finished list and is
 * deleted later. A command pointer held by a test must not be followed after that deletion.
 */
#include "model/CInteractiveCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "model/CRubberBand.h"

namespace {

using namespace modeltest;

// Key of the command's text in the document's string table; WalkDocument has to store the text
// before a command is created, since the constructor already prints a prompt.
constexpr int kWalkId = 40001;

// Asks for a point (10), curves picked through the selection (11) and a number (12). A positive
// number commits a new line from the origin to the point and deletes the picked curves; Enter
// at the number step commits nothing.
class WalkCommand : public CInteractiveCommand {
public:
  // The order matters: the step table must be complete before ShowStepPrompt runs, because the
  // prompt is taken from step 0 and gives "Walk :: Pick a point" in the bar.
  explicit WalkCommand(CommandContext *context, int id = kWalkId) : CInteractiveCommand(context, id) {
    SetUndoable(true);
    SetStepCount(3);
    step(0, 10, "Invalid point", "Pick a point", TYPED_VALUES, 3);
    step(1, 11, "Invalid selection", "Pick curves", TYPED_NONE, 0);
    // Makes this a step answered by picking: clicks go to the picker instead of arriving as
    // points, and the type filter limits the pick to curves.
    m_steps[1].objectStep = 1;
    m_steps[1].typeFilter = MODEL_TYPE_CURVE;
    step(2, 12, "Invalid value", "Enter a number", TYPED_NUMBER, 1);
    m_steps[2].clickHandling = kClickValueStep;
    // Entry 3 lies behind the three counted steps and closes the table. Its id 0 matches no case
    // in OnEvent, so an event arriving there would be recorded and otherwise ignored.
    m_steps[3].id = 0;
    m_steps[3].inputKind = -1;
    m_steps[3].clickHandling = kClickEndStep;
    ShowStepPrompt();
  }

  // Handles an event by the id of the current step. Input that the step refuses leads to ShowError
  // without a step change, so the same question stands again; an event the step has no branch for
  // is recorded and has no further effect here.
  int OnEvent(int event) override {
    CInteractiveCommand::OnEvent(event);
    // Recorded before the switch, so refused input is in the list too. The tests compare this
    // sequence to see what reached the command and what went to the picker.
    events.push_back(event);
    switch (Step(m_current).id) {
    case 10:
      if (event == COMMAND_EVENT_POINT) {
        point = m_lastPick;
        Advance();
      } else if (event == COMMAND_EVENT_TYPED) {
        // Two typed plane values have become three model coordinates by the time they are
        // returned. The count test below therefore accepts a typed {0, 0} but refuses {1}.
        const TypedInput &in = GetTypedInput();
        if (in.kind == TYPED_VALUES && in.count >= 3) {
          point = {in.values[0], in.values[1], in.values[2]};
          Advance();
        } else {
          ShowError();
        }
      }
      break;
    case 11:
      if (event == COMMAND_EVENT_SELECTION) {
        // The result can be empty, as after a click that misses every curve, so it is tested
        // before it is read. The command then stays on this step.
        const auto picks = Context()->selection->GetPickedObjects();
        if (picks) {
          picked = *picks;
          NextStep(true);
        } else {
          ShowError();
        }
      }
      break;
    case 12:
      if (event == COMMAND_EVENT_TYPED) {
        const TypedInput &in = GetTypedInput();
        // Zero is refused as well as negative numbers: -1 and 0 both meet the last condition, 2
        // passes.
        if (in.kind != TYPED_NUMBER || in.count != 1 || in.values[0] <= 0) {
          ShowError();
          break;
        }
        // Both lists have to be filled before Commit, which turns them into a single undo record
        // with the new curve as added and the picked ones as deleted.
        m_addedCurves.push_back(new MCurve(testsupport::traceOf({{0, 0, 0}, {point.x, point.y, point.z}}),
                                           Context()->db));
        m_deletedCurves = picked;
        Commit();
      } else if (event == COMMAND_EVENT_ENTER) {
        // Nothing has been put on the lists at this point, so the commit makes no record and the
        // command ends on the finished list instead of the done list.
        Commit();
      }
      break;
    default: break;
    }
    return 0;
  }

  // The first chain: the stacked points, the cursor last.
  void BuildFeedback(double, ElemArray *points, PointChainNode *chains) override {
    // The chains are emptied first because the loop below appends; points from an earlier drawing
    // would otherwise stay in front of the new ones.
    feedbackEmptyChains(chains);
    // A null point array is allowed and gives an empty chain. With one stacked point and the
    // cursor, the loop appends two points, which draw as one line.
    for (int i = 0; points != nullptr && i < points->count; ++i) {
      arrayAppendElem(static_cast<const Point3 *>(points->data) + i, chains->points);
    }
  }

  // The copy gets the same context and id and a fresh step table, but not the recorded events, the
  // point or the picked curves. The caller receives a newly allocated object.
  CInteractiveCommand *Clone() override { return new WalkCommand(Context(), m_commandId); }

  std::vector<int> events;
  Point3 point{0, 0, 0};
  ObjectList picked;

private:
  // Sets the five fields that all three steps need. Object step, type filter and click handling
  // are not touched, so the constructor sets them separately where a step needs them.
  void step(int i, int id, const char *label, const char *prompt, int kind, int count) {
    m_steps[i].id = id;
    m_steps[i].label = label;
    m_steps[i].prompt = prompt;
    m_steps[i].inputKind = kind;
    m_steps[i].valueCount = count;
  }
};

struct WalkDocument : CommandDocument {
  // The bar lines expected in the tests begin with the part after the newline, "Walk"; the part
  // before it does not appear in them.
  WalkDocument() { strings[kWalkId] = "Walks through every input\nWalk"; }
  WalkCommand *start() { return new WalkCommand(&context); }
};

// Serves both as the expected text after a start and, through its size of 1, as the offset that
// skips this line when a test looks at what came later.
const std::vector<std::string> kStartLines = {"Walk :: Pick a point"};

// Compares addresses and does not look inside the commands.
bool onList(const std::vector<CUndoStep *> &list, const CUndoStep *command) {
  return std::find(list.begin(), list.end(), command) != list.end();
}

Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// ---------------------------------------------------------------------------------------------

TEST(CommandInput, TypedPointsThroughATiltedPlane) {
  WalkDocument doc;
  // A plane through (1, 2, 3) whose normal leans in all three axes.
  const double r2 = std::sqrt(2.0), r3 = std::sqrt(3.0);
  // The two axes must be unit length and perpendicular for the checks below to hold: x times z
  // gives 1/√6 - 1/√6 + 0 = 0. With an axis-parallel plane, swapped or missing axes could go
  // unnoticed.
  doc.plane.m_origin = {1, 2, 3};
  doc.plane.m_xAxis = {1 / r2, 1 / r2, 0};
  doc.plane.m_zAxis = {1 / r3, -1 / r3, 1 / r3};
  // The factors are in the order z, x, which gives the y axis of a right-handed frame, here (-1,
  // 1, 2) / √6. The reverse order would flip the sign of the expected 20.
  const Point3 y = cross(doc.plane.m_zAxis, doc.plane.m_xAxis);

  const struct {
    const char *name;
    int kind;
    std::vector<double> values;
    bool planePoint;   // taken as (x, y, 0) of the plane, else as it is
  } cases[] = {
      {"two values", TYPED_VALUES, {10, 20}, true},
      {"one bracketed point of two values", TYPED_POINT, {10, 20}, true},
      {"three values are model coordinates", TYPED_VALUES, {10, 20, 5}, false},
      {"a number list of another kind", TYPED_VALUES_ALT, {10, 20}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WalkCommand *command = doc.start();
    doc.bar.typed = TypedInput{};
    doc.bar.typed.kind = c.kind;
    for (double v : c.values) doc.bar.typed.AddValue(v);
    // Both reads are copied into values, so the second cannot alter the first. For {10, 20} the
    // first read gives three model coordinates, about (-0.094, 17.236, 19.330); converting these
    // once more would move the point.
    const TypedInput first = command->GetTypedInput();
    const TypedInput second = command->GetTypedInput();
    ASSERT_EQ(second.count, first.count) << "a second read converts nothing";
    EXPECT_EQ(std::vector<double>(second.values, second.values + second.count),
              std::vector<double>(first.values, first.values + first.count));
    if (c.planePoint) {
      ASSERT_EQ(first.count, 3);
      // Subtracting the origin and projecting on the axes undoes the conversion by hand, without
      // using the command's own functions. The zero along the normal shows that the point lies in
      // the plane.
      const Point3 d{first.values[0] - 1, first.values[1] - 2, first.values[2] - 3};
      EXPECT_NEAR(dot(d, doc.plane.m_xAxis), 10, 1e-12);
      EXPECT_NEAR(dot(d, y), 20, 1e-12);
      EXPECT_NEAR(dot(d, doc.plane.m_zAxis), 0, 1e-12);
      Point3 back{};
      // The command's own inverse must lead back to the typed numbers, so the two directions are
      // checked against each other as well as against the axes.
      command->WorldToCPlane({first.values[0], first.values[1], first.values[2]}, &back);
      EXPECT_NEAR(back.x, 10, 1e-12);
      EXPECT_NEAR(back.y, 20, 1e-12);
    } else {
      EXPECT_EQ(std::vector<double>(first.values, first.values + first.count), c.values);
    }
    // Ends this case's command before the next one starts, so that no case begins by replacing a
    // running command.
    command->Cancel();
  }

  // Through the bar: the typed plane point is stacked and taken as the step's point.
  WalkCommand *command = doc.start();
  // Plane coordinates (0, 0) are the plane's origin, so the step must receive (1, 2, 3) in model
  // coordinates.
  doc.bar.type(TYPED_VALUES, {0, 0});
  EXPECT_EQ(command->GetCurrentStep(), 1);
  EXPECT_NEAR(command->point.x, 1, 1e-12);
  EXPECT_NEAR(command->point.z, 3, 1e-12);
  Point3 last{};
  ASSERT_TRUE(command->GetLastPoint(&last));
  EXPECT_EQ(last.x, command->point.x);
}

// Takes the command from its start to a commit with two refused inputs on the way, then checks the
// same walk from the bar, the event list, the undo history and the database.
TEST(CommandInput, WalkThroughEveryStepCommitsOneRecord) {
  WalkDocument doc;
  MCurve *old = doc.named(doc.addLine(0, 10, 8, 10), "old");
  WalkCommand *command = doc.start();
  EXPECT_EQ(doc.bar.history, kStartLines);
  // The bar takes its expected kind and number of values from step 0 of the table.
  EXPECT_EQ(doc.bar.kind, TYPED_VALUES);
  EXPECT_EQ(doc.bar.count, 3);
  EXPECT_EQ(command->GetState(), COMMAND_STATE_STARTED);
  EXPECT_EQ(doc.history.GetRecallKind(), RECALL_LAST_COMMAND);

  doc.bar.type(TYPED_VALUES, {1});   // not a point
  doc.click(4, 3);
  doc.click(4, 10);                  // the object step hands the click to the picker
  doc.bar.type(TYPED_NUMBER, {-1});  // refused
  doc.bar.type(TYPED_NUMBER, {2});

  // A refused input adds an error line that repeats the prompt, whereas an accepted one adds just
  // the prompt of the next step. The closing "Select geometry" comes from the document going back
  // to plain selection.
  EXPECT_EQ(doc.bar.history, (std::vector<std::string>{
                                 "Walk :: Pick a point",
                                 "Walk :: ERROR :Invalid point : Pick a point",
                                 "Walk :: Pick curves",
                                 "Walk :: Enter a number",
                                 "Walk :: ERROR :Invalid value : Enter a number",
                                 "Walk :: Command terminated",
                                 "Select geometry",
                             }));
  // In order: the refused {1}, the point, the finished pick, the refused -1 and the accepted 2.
  // The click on the curve shows up as a selection event, with no point event beside it.
  EXPECT_EQ(command->events, (std::vector<int>{1, 2, 11, 1, 1}));
  EXPECT_EQ(command->GetState(), COMMAND_STATE_FINISHED);
  // The done list now holds the command, which is why the pointer can still be used for the record
  // checks below.
  EXPECT_EQ(doc.history.GetDone(), (std::vector<CUndoStep *>{command}));
  EXPECT_TRUE(doc.history.GetFinished().empty());
  ASSERT_EQ(command->GetRecordCount(), 1);
  const CUndoRecord *record = command->GetFirstRecord();
  ASSERT_EQ(record->m_added.size(), 1u);
  EXPECT_EQ(record->m_deleted, (ObjectList{old}));
  EXPECT_EQ(record->m_added[0]->m_undoState, MODEL_UNDO_ADDED);
  EXPECT_EQ(old->m_undoState, MODEL_UNDO_DELETED);
  EXPECT_EQ(old->m_listState, MODEL_LIST_TRASH);
  // One curve before and one after: the picked line has gone to the trash and the new line has
  // taken its place in the count.
  EXPECT_EQ(doc.db.GetCurveCount(), 1);
  EXPECT_NE(doc.active(), command);
  expectInvariant(doc.db);
}

TEST(CommandInput, ObjectStepStartsThePickOnceAndForwardsTheClick) {
  WalkDocument doc;
  MCurve *line = doc.addLine(0, 10, 8, 10);
  WalkCommand *command = doc.start();
  doc.click(4, 3);
  ASSERT_EQ(command->GetCurrentStep(), 1);

  // A miss still ends the pick and reports to the command, which finds no picked objects and shows
  // the step's error.
  doc.click(30, 30);   // misses: the picker ends the pick with nothing
  EXPECT_EQ(doc.active(), command);
  EXPECT_EQ(command->events.back(), COMMAND_EVENT_SELECTION);
  EXPECT_EQ(doc.bar.history.back(), "Walk :: ERROR :Invalid selection : Pick curves");
  EXPECT_EQ(command->GetCurrentStep(), 1) << "the step is asked again";
  EXPECT_EQ(doc.selection.m_pRemembered, command);
  EXPECT_EQ(doc.selection.m_activeFilterMask, MODEL_TYPE_CURVE) << "the step's type filter";
  // The mark is still 1 after the miss, so the next click continues the pick instead of setting it
  // up a second time.
  EXPECT_EQ(command->Step(1).pickBegun, 1);

  doc.click(4, 10);    // the pick goes on where it began
  EXPECT_EQ(doc.active(), command) << "the command has the slot back";
  EXPECT_EQ(command->picked, (ObjectList{line}));
  EXPECT_EQ(command->GetCurrentStep(), 2);
  EXPECT_EQ(command->Step(1).pickBegun, 0) << "cleared when the step is left";
}

// Each ending: the lines it adds after the start, where the command goes, and what its later
// deletion adds.
TEST(CommandEnding, EveryWayOut) {
  // The act member performs the ending, lines is what the bar gains from it, and onDelete what it
  // gains when the finished command is destroyed. The texts differ in one letter: "terminated" on
  // ending, "Terminated" on deletion.
  const struct {
    const char *name;
    bool selectionDriven;
    std::function<void(WalkDocument &, WalkCommand *)> act;
    std::vector<std::string> lines;
    bool done;
    std::vector<std::string> onDelete;
  } cases[] = {
      {"Esc before any input", false, [](WalkDocument &, WalkCommand *c) { c->Cancel(); },
       {"Walk :: Command terminated"}, false, {"Walk :: Command Terminated"}},
      {"right click before any input", false, [](WalkDocument &d, WalkCommand *) { d.rightClick(0, 0); },
       {"Walk :: Command terminated", "Select geometry"}, false, {"Walk :: Command Terminated"}},
      {"right click on a selection-driven command before any input", true,
       [](WalkDocument &d, WalkCommand *) { d.rightClick(0, 0); }, {"Select geometry"}, false,
       {"Walk :: Command Terminated"}},
      {"right click on a selection-driven command after input", true,
       [](WalkDocument &d, WalkCommand *) {
         d.click(1, 1);
         d.rightClick(0, 0);
       },
       {"Walk :: Pick curves", "Walk :: Command terminated"}, false, {"Walk :: Command Terminated"}},
      {"commit with nothing", false,
       [](WalkDocument &d, WalkCommand *c) {
         d.click(1, 1);
         c->Advance();
         d.bar.enter();
       },
       {"Walk :: Pick curves", "Walk :: Enter a number", "Walk :: Command terminated", "Select geometry"}, false,
       {"Walk :: Command Terminated"}},
      {"replaced by another command", false, [](WalkDocument &d, WalkCommand *) { d.start(); },
       {"Walk :: Command terminated", "Walk :: Pick a point"}, false, {"Walk :: Command Terminated"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WalkDocument doc;
    doc.addLine(0, 10, 8, 10);
    WalkCommand *command = doc.start();
    // Set before the ending runs, because it changes the outcome: a right click before any input
    // then skips the "Command terminated" line, and one after input skips "Select geometry".
    command->m_selectionDriven = c.selectionDriven ? 1 : 0;
    c.act(doc, command);
    EXPECT_EQ(doc.bar.since(kStartLines.size()), c.lines);
    EXPECT_EQ(command->GetState(), COMMAND_STATE_FINISHED);
    EXPECT_EQ(command->GetRecordCount(), 0);
    EXPECT_FALSE(doc.history.IsUndoAvailable());
    // A cancelled or empty command may still be in the middle of its own event handling, so it is
    // moved to this list and not destroyed on the spot.
    EXPECT_TRUE(onList(doc.history.GetFinished(), command)) << "kept until it is safe to delete it";
    EXPECT_EQ(doc.db.GetCurveCount(), 1);
    const size_t before = doc.bar.history.size();
    // In the last case this is the command that replaced the ended one, which makes the later
    // comparison meaningful: the deletion must not take the slot from it.
    CInteractiveCommand *running = doc.active();
    // This destroys the command, so from here on the checks go through the document and no longer
    // touch the pointer.
    doc.history.DeleteFinished();
    EXPECT_EQ(doc.bar.since(before), c.onDelete);
    EXPECT_EQ(doc.active(), running) << "deleting an ended command leaves the slot alone";
  }
}

TEST(CommandSteps, GoingBackRestacksAndStopsAtTheFirstStep) {
  WalkDocument doc;
  WalkCommand *command = doc.start();
  doc.click(4, 3);
  ASSERT_EQ(command->GetCurrentStep(), 1);
  ASSERT_EQ(command->PointStack()->count, 1);

  // Steps back from the pick to the point step. The point has to leave the stack with it,
  // otherwise the answer given again would be stacked as a second point.
  command->UndoLastInput(&doc.view);
  EXPECT_EQ(command->GetCurrentStep(), 0);
  EXPECT_EQ(command->PointStack()->count, 0) << "the point of the step reached is taken off";
  EXPECT_EQ(doc.bar.history.back(), "Walk :: Pick a point");

  // Early feedback on: the cursor alone draws; PreviousStep at step 0 only erases it.
  command->m_earlyFeedback = 1;
  doc.move(2, 2);
  EXPECT_EQ(doc.view.shown.size(), 1u);
  const size_t lines = doc.bar.history.size();
  command->PreviousStep();
  EXPECT_EQ(command->GetCurrentStep(), 0);
  EXPECT_TRUE(doc.view.shown.empty());
  EXPECT_EQ(doc.bar.history.size(), lines) << "no prompt again";
  // The click at the beginning counts as input even though it was undone, so the state does not
  // fall back to started.
  EXPECT_EQ(command->GetState(), COMMAND_STATE_INPUT);
}

TEST(CommandSteps, RubberBandWaitsForTheFirstPointWithoutEarlyFeedback) {
  WalkDocument doc;
  WalkCommand *command = doc.start();
  command->m_hasFeedback = 1;
  doc.move(2, 2);
  EXPECT_TRUE(doc.view.shown.empty()) << "nothing before the first point";
  // As an object step it would wait for the picker, and the cursor move would not draw a line. The
  // change is made before the click that enters the step.
  command->Step(1).objectStep = 0;   // let the next step take points
  doc.click(4, 3);
  doc.move(6, 3);
  ASSERT_EQ(doc.view.shown.size(), 1u);
  EXPECT_EQ(doc.view.shown[0].kind, ViewFigure::POLYLINE) << "a line from the point to the cursor";
  // The cursor point is put on the stack just for building the feedback. If it stayed there, the
  // next real point would be the third one instead of the second.
  EXPECT_EQ(command->PointStack()->count, 1) << "the cursor is not left on the stack";
  EXPECT_EQ(command->GetFeedbackChainCount(), 3);
}

// ShowResult adds two lines, the result with the step's label and then the prompt again.
// ShowErrorText adds one, with the given text where ShowError would put the prompt. Neither
// changes the step or counts as input.
TEST(CommandSteps, ResultAndErrorLines) {
  WalkDocument doc;
  WalkCommand *command = doc.start();
  command->Step(0).label = "Length";
  command->ShowResult(false);
  command->ShowErrorText("Collinear points found");
  EXPECT_EQ(doc.bar.since(kStartLines.size()), (std::vector<std::string>{
                                                   "Walk :: RESULT : Length : Pick a point",
                                                   "Walk :: Pick a point",
                                                   "Walk :: ERROR :Length : Collinear points found",
                                               }));
  EXPECT_EQ(command->GetCurrentStep(), 0);
  EXPECT_EQ(command->GetState(), COMMAND_STATE_STARTED);
}

TEST(CommandLifetime, ReplaceAndCommitSequencesFreeEverything) {
  WalkDocument doc;
  doc.addLine(0, 10, 8, 10);
  WalkCommand *a = doc.start();
  WalkCommand *b = doc.start();   // a is cancelled and kept
  EXPECT_TRUE(onList(doc.history.GetFinished(), a));
  // The point click leads to the pick step and Advance passes over it, so the typed 1 meets the
  // number step and commits one added curve without deletions.
  doc.click(1, 1);
  b->Advance();
  doc.bar.type(TYPED_NUMBER, {1});
  EXPECT_EQ(doc.history.GetDone(), (std::vector<CUndoStep *>{b}));
  EXPECT_TRUE(doc.history.GetFinished().empty()) << "the commit freed the cancelled command";

  // A command that records twice stands on the done list once.
  WalkCommand *c = doc.start();
  c->m_addedCurves.push_back(new MCurve(lineTrace(0, 0, 1, 1), &doc.db));
  // Records the first change while the command keeps running. The lists are cleared next so that
  // the first curve does not enter the second record as well.
  ASSERT_TRUE(c->ApplyChanges(true));
  c->ClearAllLists();
  doc.history.AddCommand(c);
  c->m_addedCurves.push_back(new MCurve(lineTrace(0, 0, 2, 2), &doc.db));
  // Records the second curve and adds the command to the history once more. The done list must
  // still show it once, now with two records.
  c->Finish(true);
  EXPECT_EQ(doc.history.GetDone(), (std::vector<CUndoStep *>{b, c}));
  EXPECT_EQ(c->GetRecordCount(), 2);
  EXPECT_EQ(doc.active(), nullptr);
  doc.start();   // left running: the document cancels it at the end
}

TEST(CommandLifetime, ANewCommandEndsOneThatWaitsForItsPick) {
  WalkDocument doc;
  doc.addLine(0, 10, 8, 10);
  WalkCommand *waiting = doc.start();
  waiting->Step(1).selectionMode = PICK_TOGGLE;   // picks go on until the right button
  doc.click(4, 3);
  doc.click(4, 10);
  // The waiting command is not in the slot itself during its pick, so starting another one has to
  // end both the picker and the command behind it.
  ASSERT_EQ(doc.slot.GetActive(), doc.selection.RequesterPicker(0)) << "the picker holds the slot";

  const size_t before = doc.bar.history.size();
  WalkCommand *next = doc.start();
  EXPECT_EQ(doc.active(), next);
  EXPECT_EQ(waiting->GetState(), COMMAND_STATE_FINISHED);
  EXPECT_TRUE(onList(doc.history.GetFinished(), waiting));
  EXPECT_EQ(doc.bar.since(before).front(), "Walk :: Command terminated");
  doc.history.DeleteFinished();
  EXPECT_EQ(doc.active(), next);
  // Repeats the walk with the new command. Had the picker kept its old requester, the result would
  // go to a command that was deleted two lines earlier.
  doc.click(4, 3);
  doc.click(4, 10);   // the new command's pick comes back to it, not to the deleted one
  EXPECT_EQ(doc.active(), next);
  EXPECT_EQ(next->GetCurrentStep(), 2);
}

// An operation here is a list of curve traces. Replacing exchanges the old trace for the new one,
// removing takes the old one out and adds nothing, and a commit with empty lists leaves the
// operation as it was.
TEST(CommandCommit, OperationsFollowReplacedOrRemovedCurves) {
  const struct {
    const char *name;
    bool replace;
    bool nothing;
    bool keptByOperation;   // the used curve's trace is still in the operation
    bool newInOperation;
  } cases[] = {
      {"replace", true, false, false, true},
      {"remove", false, false, false, false},
      {"nothing to commit", true, true, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WalkDocument doc;
    MCurve *used = doc.addLine(0, 0, 5, 0);
    doc.host.operations = {{used->GetTrace()}};
    WalkCommand *command = doc.start();
    auto *replacement = new MCurve(lineTrace(0, 1, 5, 1), &doc.db);
    // The lists stay empty in the third case even though a replacement has been built, so the
    // command knows nothing about that curve.
    if (!c.nothing) {
      command->m_deletedCurves = {used};
      command->m_addedCurves = {replacement};
    }
    command->FinishWithOperations(c.replace);
    const auto &regions = doc.host.operations[0];
    EXPECT_EQ(std::count(regions.begin(), regions.end(), used->GetTrace()), c.keptByOperation ? 1 : 0);
    EXPECT_EQ(std::count(regions.begin(), regions.end(), replacement->GetTrace()), c.newInOperation ? 1 : 0);
    EXPECT_EQ(command->GetState(), COMMAND_STATE_FINISHED);
    EXPECT_EQ(onList(doc.history.GetDone(), command), !c.nothing);
    EXPECT_EQ(onList(doc.history.GetFinished(), command), c.nothing);
    if (c.nothing) {
      // No list took this curve over, so the test still owns it and has to delete it. In the other
      // cases the commit has handed it to the database.
      delete replacement;
      continue;
    }
    EXPECT_TRUE(doc.db.m_curveTrash.Contains(used));
    EXPECT_EQ(doc.db.m_curveHighlight.lists[2], (ObjectList{replacement})) << "added curves are drawn";
    EXPECT_EQ(doc.db.m_curveHighlight.lists[0], (ObjectList{used})) << "deleted curves are erased";
    EXPECT_TRUE(command->m_addedCurves.empty() && command->m_deletedCurves.empty()) << "lists cleared";
    expectInvariant(doc.db);
  }
}

// Replacing two deleted curves with one added: the first is replaced, the second, without a
// partner, leaves the operation.
TEST(CommandCommit, ADeletedCurveWithoutPartnerLeavesTheOperations) {
  WalkDocument doc;
  MCurve *first = doc.addLine(0, 0, 5, 0);
  MCurve *second = doc.addLine(0, 2, 5, 2);
  doc.host.operations = {{first->GetTrace(), second->GetTrace()}};
  WalkCommand *command = doc.start();
  auto *replacement = new MCurve(lineTrace(0, 1, 5, 1), &doc.db);
  // The lists are matched by position: first goes with replacement, and second has no counterpart
  // at index 1. The operation thus shrinks from two traces to one.
  command->m_deletedCurves = {first, second};
  command->m_addedCurves = {replacement};
  command->FinishWithOperations(true);
  const auto &regions = doc.host.operations[0];
  EXPECT_EQ(std::count(regions.begin(), regions.end(), first->GetTrace()), 0);
  EXPECT_EQ(std::count(regions.begin(), regions.end(), second->GetTrace()), 0);
  EXPECT_EQ(std::count(regions.begin(), regions.end(), replacement->GetTrace()), 1);
  expectInvariant(doc.db);
}

}  // namespace
