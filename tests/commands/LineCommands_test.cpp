#include "commands/LineCommands.h"

#include <gtest/gtest.h>

#include "app/AppServices.h"
#include "command_driver.h"

namespace {

using namespace commandtest;

// Line Segment through the driver: prompts by the constructor id, typed and clicked points, the
// refusals, one record per commit, and the exact lines of the command bar.
TEST(LineSegmentCommand, TypedAndClickedInputTable) {
  struct Case {
    const char *name;
    std::vector<std::vector<double>> typed;   // typed lines before the click (kind TYPED_VALUES)
    bool click;                               // then a click at (5, 6)
    int curves;
    Point3 first, second;
  } const cases[] = {
      {"x,y then x,y,z", {{1, 2}, {3, 4, 5}}, false, 1, {1, 2, 0}, {3, 4, 5}},
      {"typed then clicked", {{1, 2, 3}}, true, 1, {1, 2, 3}, {5, 6, 0}},
      {"one number refused, then two points", {{7}, {1, 1}, {2, 2}}, false, 1, {1, 1, 0}, {2, 2, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CommandDriver doc;
    CInteractiveCommand *command = doc.start(32997);
    ASSERT_NE(command, nullptr);
    for (const auto &values : c.typed) doc.bar.type(TYPED_VALUES, values);
    if (c.click) doc.click(5, 6);
    ASSERT_EQ(int(doc.curves().size()), c.curves);
    const auto points = CommandDriver::pointsOf(doc.curves()[0]);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].x, c.first.x, 1e-12);
    EXPECT_NEAR(points[0].y, c.first.y, 1e-12);
    EXPECT_NEAR(points[0].z, c.first.z, 1e-12);
    EXPECT_NEAR(points[1].x, c.second.x, 1e-12);
    EXPECT_NEAR(points[1].y, c.second.y, 1e-12);
    EXPECT_NEAR(points[1].z, c.second.z, 1e-12);
    EXPECT_NE(doc.curves()[0]->m_type & MODEL_TYPE_LINE, 0);
    EXPECT_EQ(doc.history.GetDone().size(), 1u);
    EXPECT_EQ(doc.active(), nullptr);
  }
}

TEST(LineSegmentCommand, ExactLinesAndRefusals) {
  CommandDriver doc;
  doc.start(32997);
  doc.bar.type(TYPED_VALUES, {7});           // one number: the step's error
  doc.bar.type(TYPED_VALUES, {0, 0, 0});
  doc.bar.type(TYPED_VALUES, {0, 0, 5e-7});  // shorter than 1e-6: refused, the step stays
  doc.bar.type(TYPED_VALUES, {3, 4, 0});
  EXPECT_EQ(doc.bar.history, (std::vector<std::string>{
                                 "Line :: Pick first point or enter coordinates x,y and z",
                                 "Line :: ERROR :Invalid point : Pick first point or enter coordinates x,y and z",
                                 "Line :: Pick second point or enter coordinates x, y and z",
                                 "Line :: ERROR :Invalid point : Pick second point or enter coordinates x, y and z",
                                 "Line :: Command terminated",
                                 "Select geometry",
                             }));
  ASSERT_EQ(doc.curves().size(), 1u);
  EXPECT_EQ(CommandDriver::pointsOf(doc.curves()[0])[1].x, 3);
}

// Text with format directives reaches the bar as it is.
TEST(LineSegmentCommand, NamesAreTextNotFormats) {
  CommandDriver doc;
  doc.strings[32997] = "Create line\n%s%n%d Line";
  doc.start(32997);
  EXPECT_EQ(doc.lastLine(), "%s%n%d Line :: Pick first point or enter coordinates x,y and z");
  doc.active()->Cancel();
}

TEST(LineFromMidPointCommand, SymmetricAboutTheMidPoint) {
  CommandDriver doc;
  doc.start(33142);
  doc.click(0, 0);
  doc.move(3, 4);
  doc.click(3, 4);
  ASSERT_EQ(doc.curves().size(), 1u);
  const auto p = CommandDriver::pointsOf(doc.curves()[0]);
  EXPECT_EQ(p[0].x, 3);
  EXPECT_EQ(p[0].y, 4);
  EXPECT_EQ(p[1].x, -3);
  EXPECT_EQ(p[1].y, -4);
  // One number is ignored without a message here.
  doc.start(33142);
  const size_t before = doc.bar.history.size();
  doc.bar.type(TYPED_VALUES, {2});
  EXPECT_EQ(doc.bar.history.size(), before);
  doc.active()->Cancel();
}

// Undo of the last input steps back and drops the point; Undo and Redo of the committed command
// take the curve out and back; Recall starts a fresh command under the constructor id.
TEST(CommandPattern, UndoLastInputUndoRedoAndRecall) {
  CommandDriver doc;
  CInteractiveCommand *command = doc.start(32997);
  doc.click(1, 1);
  EXPECT_EQ(command->GetCurrentStep(), 1);
  command->UndoLastInput(&doc.view);
  EXPECT_EQ(command->GetCurrentStep(), 0);
  EXPECT_EQ(command->PointStack()->count, 0);
  doc.click(2, 2);
  doc.click(4, 2);
  ASSERT_EQ(doc.curves().size(), 1u);
  EXPECT_EQ(CommandDriver::pointsOf(doc.curves()[0])[0].x, 2);

  ASSERT_TRUE(doc.history.Undo());
  EXPECT_EQ(doc.db.GetCurveCount(), 0);
  ASSERT_TRUE(doc.history.Redo());
  EXPECT_EQ(doc.db.GetCurveCount(), 1);

  CInteractiveCommand *again = doc.recall();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, command);
  EXPECT_EQ(doc.active(), again);
  EXPECT_EQ(again->GetCurrentStep(), 0);
  EXPECT_EQ(doc.lastLine(), "Line :: Pick first point or enter coordinates x,y and z");
  doc.click(0, 0);
  doc.click(0, 5);
  EXPECT_EQ(doc.db.GetCurveCount(), 2);
  EXPECT_EQ(doc.history.GetDone().size(), 2u);
}

// The rubber band follows the cursor from the first point; Esc ends the command with
// "Command terminated" and leaves nothing of it on the view.
TEST(CommandPattern, EscLeavesNoFeedback) {
  CommandDriver doc;
  CInteractiveCommand *command = doc.start(32997);
  doc.move(1, 1);
  EXPECT_TRUE(doc.view.shown.empty()) << "no band before the first point";
  doc.click(0, 0);
  doc.move(3, 4);
  EXPECT_FALSE(doc.view.shown.empty());
  command->Destroy();
  EXPECT_TRUE(doc.view.shown.empty());
  EXPECT_EQ(doc.bar.since(doc.bar.history.size() - 2),
            (std::vector<std::string>{"Line :: Command terminated", "Select geometry"}));
  EXPECT_EQ(doc.active(), nullptr);
  EXPECT_EQ(doc.db.GetCurveCount(), 0);
}

// Esc and the right button end without a record; starting another command ends the running one.
TEST(CommandPattern, EndingWithoutAResult) {
  CommandDriver doc;
  CInteractiveCommand *first = doc.start(32997);
  doc.click(1, 1);
  doc.start(33142);
  EXPECT_EQ(first->GetState(), COMMAND_STATE_FINISHED);
  EXPECT_NE(std::find(doc.bar.history.begin(), doc.bar.history.end(), "Line :: Command terminated"),
            doc.bar.history.end());
  doc.active()->Destroy();
  EXPECT_EQ(doc.active(), nullptr);
  doc.start(32997);
  doc.rightClick(0, 0);
  EXPECT_EQ(doc.active(), nullptr);
  EXPECT_TRUE(doc.history.GetDone().empty());
  EXPECT_EQ(doc.db.GetCurveCount(), 0);
}

}  // namespace

namespace {

// The program's string table gives each built command its name, blanks included.
TEST(CommandNames, ProgramStringsNameTheCommands) {
  EXPECT_EQ(commandNameOf(AppString(32997)), "Line");
  EXPECT_EQ(commandNameOf(AppString(32998)), "3 Pt Arc");
  EXPECT_EQ(commandNameOf(AppString(33091)), "Center Point ");
  EXPECT_EQ(commandNameOf(AppString(33090)), "Mid Point ");
  EXPECT_EQ(commandNameOf(AppString(33235)), "Points on Curve");
}

}  // namespace
