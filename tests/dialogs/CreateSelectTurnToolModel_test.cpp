// Create/Select Turn Tool without its window: the checks of a tool's dimensions as a table with
// their messages in order, the kinds of the tool bar, and the status text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/CreateSelectTurnToolModel.h"

namespace {

// Builds a baseline tool whose sizes pass the checks of the kinds used below, so a message in a
// case stems from that case's edit. Fields not set here are zero.
TurnTool insert(int kind, const char *name = "T") {
  TurnTool t;
  std::memset(static_cast<void *>(&t), 0, sizeof t);
  // Copying one byte less than the field into zeroed memory leaves a terminator even for a name
  // that is too long.
  std::strncpy(t.name, name, sizeof t.name - 1);
  t.insertKind = kind;
  t.tipRadius = 0.4;
  t.inscribedCircle = 12.7;
  t.tipAngle = 80;
  t.length = 20;
  t.width = 10;
  t.tipLength = 6;
  t.tipWidth = 3;
  t.noseLength = 2;
  return t;
}

TEST(TurnToolValidate, ChecksByKindInOrder) {
  // Several edits sit exactly on a limit to show that equality is refused: radius 6.35 is half of
  // 12.7, angles 0 and 180 are both out, and 1.5 is half of tipWidth 3. The order within messages
  // matters too, as groove round reports sizes before its radius while groove does the reverse.
  const struct {
    const char *name;
    int kind;
    void (*edit)(TurnTool *);
    std::vector<int> messages;
  } cases[] = {
      {"sound diamond", TURN_INSERT_DIAMOND, [](TurnTool *) {}, {}},
      {"diamond radius at half the IC", TURN_INSERT_DIAMOND, [](TurnTool *t) { t->tipRadius = 6.35; }, {62642}},
      {"diamond radius and angle", TURN_INSERT_DIAMOND, [](TurnTool *t) { t->tipRadius = 7, t->tipAngle = 180; },
       {62642, 62655}},
      {"triangle has no angle check", TURN_INSERT_TRIANGULAR, [](TurnTool *t) { t->tipAngle = 0; }, {}},
      {"trigon angle 0", TURN_INSERT_TRIGON, [](TurnTool *t) { t->tipAngle = 0; }, {62655}},
      {"circle unchecked", TURN_INSERT_CIRCULAR, [](TurnTool *t) { t->tipRadius = 99; }, {}},
      {"part off unchecked", TURN_INSERT_PART_OFF, [](TurnTool *t) { t->tipLength = 99; }, {}},
      {"parallelogram radius vs width", TURN_INSERT_PARALLELOGRAM, [](TurnTool *t) { t->tipRadius = 5; }, {62656}},
      {"thread angle and radius", TURN_INSERT_THREAD, [](TurnTool *t) { t->tipAngle = -1, t->tipRadius = 10; },
       {62655, 62656}},
      {"groove radius vs tip, then sizes", TURN_INSERT_GROOVE,
       [](TurnTool *t) { t->tipRadius = 3.5, t->tipWidth = 10; }, {62657, 62643}},
      {"groove chamfer sound", TURN_INSERT_GROOVE_CHAMFER, [](TurnTool *) {}, {}},
      {"groove angle nose radius", TURN_INSERT_GROOVE_ANGLE, [](TurnTool *t) { t->tipRadius = 1; }, {62658}},
      {"groove angle nose length ends", TURN_INSERT_GROOVE_ANGLE, [](TurnTool *t) { t->noseLength = 6; },
       {62659}},
      {"groove round sizes first, then radius", TURN_INSERT_GROOVE_ROUND,
       [](TurnTool *t) { t->tipLength = 30, t->tipRadius = 1.5; }, {62643, 62660}},
      {"groove round radius at half the width", TURN_INSERT_GROOVE_ROUND, [](TurnTool *t) { t->tipRadius = 1.5; },
       {62660}},
      {"groove radius above half the width", TURN_INSERT_GROOVE_RADIUS, [](TurnTool *t) { t->tipRadius = 1.6; }, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tool for each case keeps one edit from leaking into the next.
    TurnTool t = insert(c.kind);
    c.edit(&t);
    std::vector<int> messages;
    // The return value must agree with the list: true exactly when no message was added.
    EXPECT_EQ(TurnToolValidate(t, &messages), c.messages.empty());
    EXPECT_EQ(messages, c.messages);
  }
}

TEST(TurnToolLibrary, KindsAndStatusText) {
  int buttons = 0;
  for (const TurnInsertKindInfo &k : kTurnInsertKinds) buttons += k.onToolBar ? 1 : 0;
  EXPECT_EQ(buttons, 10);
  ASSERT_NE(TurnInsertKindFind(TURN_INSERT_GROOVE_ROUND), nullptr);
  EXPECT_STREQ(TurnInsertKindFind(TURN_INSERT_GROOVE_ROUND)->newToolName, "Groove Round insert");
  EXPECT_EQ(TurnInsertKindFind(TURN_INSERT_DIAMOND)->pane, 1382);
  // A kind without an entry gives null, so callers have to check before using the result.
  EXPECT_EQ(TurnInsertKindFind(TURN_INSERT_LT_THREAD), nullptr);

  // The pair in brackets depends on the kind: radius and angle for the diamond, radius and
  // thickness for the circle, width and length for part off.
  const struct {
    TurnTool tool;
    const char *text;
  } cases[] = {
      {insert(TURN_INSERT_DIAMOND, "Diamond Insert1"), "Diamond Insert1(0.400,80.000)"},
      {[] {
         TurnTool t = insert(TURN_INSERT_CIRCULAR, "A very long insert name");
         t.thickness = 4.76;
         return t;
       }(),
       "A very long ins(0.400,4.760)"},
      {insert(TURN_INSERT_PART_OFF, "P"), "P(10.000,20.000)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // The status text holds at most 28 characters. "Diamond Insert1(0.400,80.000)" has 29, so its
    // closing bracket is lost, while the circular tool's text has exactly 28 and stays whole.
    EXPECT_EQ(TurnToolStatusText(c.tool), std::string(c.text).substr(0, 28));
  }
}

}  // namespace
