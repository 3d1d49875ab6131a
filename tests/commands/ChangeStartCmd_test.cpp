/*
 * Drives the command with id 33016 through scripted selections, clicks and answers, then checks
 * the curves left, their point order and the command bar text. An accepted pick puts a new curve
 * in the model and marks the old one as trash, so the tests compare pointers and count live curves
 * only. A refusal leaves the model as it was and the command active. Where a test preselects a
 * curve, it does so before the start, and the next click is then the new start point.
 */
#include "commands/ChangeStartCmd.h"

#include <gtest/gtest.h>

#include "command_driver.h"

namespace {

using namespace commandtest;
using testsupport::traceOf;

constexpr const char *kPromptLine = "Change Start of Curve :: Pick closed curve to change start point";

struct StartDriver : CommandDriver {
  StartDriver() { strings[33016] = "Change Start\nChange Start of Curve"; }
  // A replaced curve still exists after the change, since undo has to bring it back. Leaving out
  // the trashed ones gives the curves a user would see.
  std::vector<MCurve *> live() const {
    std::vector<MCurve *> out;
    for (MCurve *curve : curves()) {
      if (curve->m_listState != MODEL_LIST_TRASH) out.push_back(curve);
    }
    return out;
  }
  // The first corner is repeated at the end, and that makes the trace closed: four corners, five
  // points.
  MCurve *square() { return addCurve(traceOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})); }
};

std::vector<std::pair<double, double>> xyOf(const MCurve *curve) {
  std::vector<std::pair<double, double>> out;
  for (const TracePoint &p : CommandDriver::pointsOf(curve)) out.emplace_back(p.x, p.y);
  return out;
}

using XY = std::vector<std::pair<double, double>>;

TEST(ChangeStartCommand, ACurveAnOperationUsesYesAndNo) {
  struct Case {
    const char *name;
    int answer;
    bool changed;
  } const cases[] = {{"yes", MODEL_ANSWER_YES, true}, {"no", MODEL_ANSWER_NO, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StartDriver doc;
    MCurve *curve = doc.square();
    // Naming the curve's trace in an operation puts the curve in use, so the command has to ask
    // once before it may change it. The queued answer must be in place before the click.
    doc.host.operations = {{curve->GetTrace()}};
    doc.host.answers = {c.answer};
    doc.db.SelectCurveList({curve});
    doc.start(33016);
    EXPECT_EQ(doc.lastLine(), kPromptLine);
    doc.click(10, 4);
    EXPECT_EQ(doc.host.questions(), 1);
    const auto live = doc.live();
    ASSERT_EQ(live.size(), 1u);
    if (c.changed) {
      ASSERT_NE(live[0], curve);
      // The seam routine keeps the old start twice.
      EXPECT_EQ(xyOf(live[0]), (XY{{10, 4}, {10, 10}, {0, 10}, {0, 0}, {0, 0}, {10, 0}, {10, 4}}));
      EXPECT_EQ(curve->m_listState, MODEL_LIST_TRASH);
      // After yes the operation must follow the replacement. If it kept the old trace, it would
      // refer to a curve that is now in the trash.
      EXPECT_EQ(doc.host.operations[0][0], live[0]->GetTrace());
      EXPECT_EQ(doc.history.GetDone().size(), 1u);
      EXPECT_EQ(doc.active(), nullptr);
    } else {
      EXPECT_EQ(live[0], curve);
      EXPECT_EQ(xyOf(curve), (XY{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
      EXPECT_TRUE(doc.db.m_curveTrash.IsEmpty());
      EXPECT_EQ(doc.host.operations[0][0], curve->GetTrace());
      EXPECT_EQ(doc.lastLine(),
                "Change Start of Curve :: ERROR :Cannot edit region(s) is use! : Pick closed curve to change start "
                "point");
      EXPECT_TRUE(doc.history.GetDone().empty());
      EXPECT_NE(doc.active(), nullptr);
    }
    expectInvariant(doc.db);
  }
}

TEST(ChangeStartCommand, UndoBringsTheOldCurveBack) {
  StartDriver doc;
  MCurve *curve = doc.square();
  doc.db.SelectCurveList({curve});
  doc.start(33016);
  doc.click(3, 10.2);   // nearest in XY: (3, 10) on the top side
  ASSERT_EQ(doc.live().size(), 1u);
  // Keep the pointer now: after the undo the live list holds the old curve, and the redo must
  // bring back this same object, not build another.
  MCurve *edited = doc.live()[0];
  EXPECT_EQ(xyOf(edited).front(), (std::pair<double, double>{3, 10}));
  ASSERT_TRUE(doc.history.Undo());
  ASSERT_EQ(doc.live().size(), 1u);
  EXPECT_EQ(doc.live()[0], curve);
  EXPECT_EQ(edited->m_listState, MODEL_LIST_TRASH);
  ASSERT_TRUE(doc.history.Redo());
  EXPECT_EQ(doc.live()[0], edited);
  expectInvariant(doc.db);
}

TEST(ChangeStartCommand, TheCurrentStartKeepsThePointOrderButStillReplaces) {
  StartDriver doc;
  MCurve *curve = doc.square();
  doc.db.SelectCurveList({curve});
  doc.start(33016);
  // The click falls on the existing start, so no side is split and no point is doubled: five
  // points stay five, though the curve object is new.
  doc.click(0, 0);
  ASSERT_EQ(doc.live().size(), 1u);
  EXPECT_NE(doc.live()[0], curve);
  EXPECT_EQ(xyOf(doc.live()[0]), (XY{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
}

TEST(ChangeStartCommand, AnOpenCurveIsRefusedAndNothingIsTrashed) {
  StartDriver doc;
  MCurve *line = doc.addLine(0, 0, 5, 0);
  doc.db.SelectCurveList({line});
  doc.start(33016);
  EXPECT_EQ(doc.lastLine(), "Change Start of Curve :: ERROR :Invalid curve : Pick closed curve to change start point");
  EXPECT_NE(doc.active(), nullptr);
  EXPECT_TRUE(doc.db.m_curveTrash.IsEmpty());
  EXPECT_EQ(doc.live().size(), 1u);
}

TEST(ChangeStartCommand, PickingAClosedCurveChangesItInOneAction) {
  StartDriver doc;
  MCurve *curve = doc.square();
  MCurve *line = doc.addLine(20, 0, 30, 0);
  doc.start(33016);
  doc.click(25, 0);   // an open line: refused, the pick starts again
  EXPECT_EQ(doc.lastLine().find("Change Start of Curve :: ERROR :Invalid curve"), 0u);
  EXPECT_TRUE(doc.db.m_curveTrash.IsEmpty());
  // With nothing preselected, one click both picks the square and sets the start at (6, 0) on its
  // bottom side. The replacement comes after the line in the list, hence live[0] is the line.
  doc.click(6, 0);
  const auto live = doc.live();
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0], line);
  EXPECT_EQ(xyOf(live[1]), (XY{{6, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {0, 0}, {6, 0}}));
  EXPECT_EQ(curve->m_listState, MODEL_LIST_TRASH);
  EXPECT_EQ(doc.active(), nullptr);
}

TEST(ChangeStartCommand, TheMarkerFollowsTheCursorOnThePreselectedCurve) {
  StartDriver doc;
  MCurve *curve = doc.square();
  doc.db.SelectCurveList({curve});
  auto *command = dynamic_cast<CChangeStartCmd *>(doc.start(33016));
  ASSERT_NE(command, nullptr);
  ElemArray *chain = nullptr, *stack = nullptr;
  arrayCreateElem(int(sizeof(Point3)), 4, 4, &chain);
  arrayCreateElem(int(sizeof(Point3)), 4, 4, &stack);
  PointChainNode node{nullptr, chain};
  const Point3 cursor{12, 7, 0};
  arrayAppendElem(&cursor, stack);
  // Feedback is built by a direct call, with the cursor as the only stacked point. The cursor (12,
  // 7) lies right of the square, so the nearest point is (10, 7) on the side x = 10, and that
  // single point lands in the node's array.
  command->BuildFeedback(1.0, stack, &node);
  ASSERT_EQ(chain->count, 1);
  EXPECT_EQ(static_cast<const Point3 *>(chain->data)[0].x, 10);
  EXPECT_EQ(static_cast<const Point3 *>(chain->data)[0].y, 7);
  arrayFree(chain);
  arrayFree(stack);
}

}  // namespace
