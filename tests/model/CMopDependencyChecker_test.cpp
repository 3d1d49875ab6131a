/*
 * Checks the link between model objects and the machining operations that use them: the question
 * put to the user before a used object is changed, and the updating of operations when curves are
 * replaced or removed. The fake host plays the application. It holds each operation as a list of
 * traces, answers message boxes with a preset value, and records the boxes and hints so that the
 * tests can count them.
 */
#include "model/CMopDependencyChecker.h"

#include <gtest/gtest.h>

#include <string>

#include "model_fakes.h"

namespace {

using modeltest::Document;

const char *kQuestion =
    "Object(s) are used in Machining Operation(s)!  Continuing might invalidate them. Continue anyway?";

TEST(OperationDependency, QuestionOnlyForUsedCurvesOrObjectsInUse) {
  struct Case {
    const char *name;
    // There are two separate reasons to ask: a curve's trace belongs to an operation, or an object
    // carries the in-use flag. Without an operation manager the first cannot be found out, so a
    // used curve counts as not used.
    bool curveUsed, curveInUse, surfaceInUse, includeCurve, managerPresent;
    int answer;
    int result;
  } cases[] = {
      {"surfaces only, none in use", false, false, false, false, true, MODEL_ANSWER_YES, MOP_CONFIRM_NOT_USED},
      {"surface in use", false, false, true, false, true, MODEL_ANSWER_YES, MOP_CONFIRM_YES},
      {"unused curve", false, false, false, true, true, MODEL_ANSWER_YES, MOP_CONFIRM_NOT_USED},
      {"used curve, yes", true, false, false, true, true, MODEL_ANSWER_YES, MOP_CONFIRM_YES},
      {"used curve, no", true, false, false, true, true, MODEL_ANSWER_NO, MOP_CONFIRM_NO},
      {"curve in use", false, true, false, true, true, MODEL_ANSWER_NO, MOP_CONFIRM_NO},
      {"no operation manager", true, false, false, true, false, MODEL_ANSWER_YES, MOP_CONFIRM_NOT_USED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    MCurve *curve = doc.addLine(0, 0, 1, 0);
    MCurve *other = doc.addLine(0, 1, 1, 1);
    MSurface *surface = doc.addTriangle(0, 0, 0);
    // The tested curve is in the second operation, so the search must go on past the first.
    if (c.curveUsed) doc.host.operations = {{other->GetTrace()}, {curve->GetTrace()}};
    doc.host.operationManager = c.managerPresent;
    curve->m_inUse = c.curveInUse;
    surface->m_inUse = c.surfaceInUse;
    doc.host.defaultAnswer = c.answer;
    ObjectList list{surface, doc.addTriangle(0, 0, 1)};
    if (c.includeCurve) {
      list.push_back(other);
      list.push_back(curve);
      // Listed twice on purpose: a repeated object must not bring a second question.
      list.push_back(curve);
    }
    const CMopDependencyChecker &checker = *doc.db.GetDependencyChecker();
    EXPECT_EQ(checker.ConfirmObjects(list), c.result);
    EXPECT_EQ(doc.host.questions(), c.result == MOP_CONFIRM_NOT_USED ? 0 : 1);   // asked once at most
    if (!doc.host.boxes.empty()) {
      EXPECT_EQ(doc.host.boxes[0].text, kQuestion);
      EXPECT_EQ(doc.host.boxes[0].icon, MODEL_ICON_QUESTION);
    }
    // The in-use flag alone does not count as use by an operation, so this holds even in the case
    // where the surface is flagged.
    EXPECT_FALSE(checker.IsObjectUsed(surface));
    EXPECT_EQ(checker.IsObjectUsed(curve), c.curveUsed && c.managerPresent);
    doc.host.boxes.clear();
    // The cases without the curve in the list also leave it unused and unflagged, hence no
    // question for it there.
    EXPECT_EQ(checker.ConfirmObject(curve), c.includeCurve ? c.result : MOP_CONFIRM_NOT_USED);
  }
}

TEST(OperationDependency, ReplaceAndRemoveBringTheOperationsAlong) {
  Document doc;
  MCurve *a = doc.addLine(0, 0, 1, 0);
  MCurve *b = doc.addLine(0, 1, 1, 1);
  MCurve *unused = doc.addLine(0, 2, 1, 2);
  MCurve *newA = doc.addLine(5, 0, 6, 0);
  MCurve *newB = doc.addLine(5, 1, 6, 1);
  MCurve *extra = doc.addLine(5, 2, 6, 2);
  MSurface *surface = doc.addTriangle(0, 0, 0);
  doc.host.operations = {{a->GetTrace(), b->GetTrace()}, {b->GetTrace()}};
  const CMopDependencyChecker &checker = *doc.db.GetDependencyChecker();

  // Pairs only while both lists last; a surface never replaces a curve; one hint for all.
  EXPECT_TRUE(checker.ReplaceCurves({a, unused, b}, {newA, surface}));
  // The first pair is swapped. The second offers a surface for a curve and is passed over, and b
  // has no partner left, so it stays.
  EXPECT_EQ(doc.host.operations[0], (std::vector<const Trace *>{newA->GetTrace(), b->GetTrace()}));
  EXPECT_EQ(doc.host.hints, std::vector<int>{MODEL_HINT_REGIONS_CHANGED});
  EXPECT_TRUE(checker.ReplaceCurve(b, newB, true));
  // The change reaches both operations: the first is emptied further down by removing newA and
  // newB, so it must hold newB by now.
  EXPECT_EQ(doc.host.operations[1], (std::vector<const Trace *>{newB->GetTrace()}));
  EXPECT_EQ(doc.host.hints.size(), 2u);
  EXPECT_FALSE(checker.ReplaceCurve(unused, extra, true));
  EXPECT_EQ(doc.host.hints.size(), 2u);

  // An unused curve: nothing changes, its in-use flag stays.
  unused->m_inUse = true;
  EXPECT_FALSE(checker.RemoveCurve(unused, true));
  EXPECT_TRUE(unused->m_inUse);
  newA->m_inUse = true;
  // One used curve in the list is enough for true, and the whole list costs one hint. Removal also
  // clears the in-use flag of newA, which the unused curve above kept.
  EXPECT_TRUE(checker.RemoveCurves({newA, unused, newB}));
  EXPECT_FALSE(newA->m_inUse);
  EXPECT_TRUE(doc.host.operations[0].empty());
  EXPECT_TRUE(doc.host.operations[1].empty());
  EXPECT_EQ(doc.host.hints.size(), 3u);
  // No operation holds newA any more, so a second removal returns false and sends no hint.
  EXPECT_FALSE(checker.RemoveCurves({newA}));
  EXPECT_EQ(doc.host.hints.size(), 3u);
}

}  // namespace
