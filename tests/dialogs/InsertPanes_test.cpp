// The insert panes' rules: defaults per unit system with the grooving tip radius and the derived
// lead angle, the spins (angles rising only below 90, floors), the lead angle following relief and
// tip angle, reading the boxes (a box that is not a number stops there), radios and showing a tool.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "dialogs/InsertPanes.h"
#include "dialogs/TurnToolLibraryModel.h"

namespace {

TEST(InsertPanes, DefaultsPerUnitSystem) {
  struct Case {
    int kind, unit;
    double tipRadius, lead;
    const char *name;
  };
  const Case cases[] = {
      {TURN_INSERT_DIAMOND, 0, 0.2, 15, "Diamond Insert1"},
      {TURN_INSERT_DIAMOND, 1, 4, 15, "Diamond Insert1"},
      {TURN_INSERT_TRIANGULAR, 0, 0.2, 10, "Triangular Insert1"},
      {TURN_INSERT_TRIGON, 1, 4, 15, "Trigon Insert1"},
      {TURN_INSERT_GROOVE, 0, 0.0625, 15, "Groove Insert1"},     // a quarter of the tip width
      {TURN_INSERT_GROOVE, 1, 1.5, 15, "Groove Insert1"},
      {TURN_INSERT_GROOVE_CHAMFER, 0, 0.0625, 15, "Groove Chamfer Insert1"},
      {TURN_INSERT_GROOVE_ANGLE, 1, 1.5, 15, "Groove Angle Insert1"},
      {TURN_INSERT_GROOVE_RADIUS, 0, 0.0625, 15, "Groove Radius Insert1"},
      {TURN_INSERT_GROOVE_ROUND, 0, 0.375, 15, "Groove Round insert1"},   // 1.5 tip widths
      {TURN_INSERT_GROOVE_ROUND, 1, 9, 15, "Groove Round insert1"},
      {TURN_INSERT_THREAD, 0, 0, 15, "Thread Insert1"},
      {TURN_INSERT_CIRCULAR, 1, 4, 15, "Circular Insert1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TurnTool t = InsertPaneDefaults(c.kind, c.unit, 1);
    EXPECT_STREQ(t.name, c.name);
    EXPECT_DOUBLE_EQ(t.tipRadius, c.tipRadius);
    EXPECT_DOUBLE_EQ(t.leadAngle, c.lead);
    EXPECT_EQ(t.orientation, 0);
    EXPECT_EQ(t.programPoint, 0);
  }
  const TurnTool mm = InsertPaneDefaults(TURN_INSERT_DIAMOND, 1, 1);
  EXPECT_EQ(mm.inscribedCircle, 12);
  EXPECT_EQ(mm.thickness, 3);
  EXPECT_EQ(mm.tipAngle, 55);
  EXPECT_EQ(mm.reliefAngle, 20);
  const TurnTool thread = InsertPaneDefaults(TURN_INSERT_THREAD, 1, 1);
  EXPECT_EQ(thread.tipAngle, 60);
  EXPECT_EQ(thread.width, 3);
  EXPECT_EQ(thread.length, 10);
}

TEST(InsertPanes, SpinsStepByATenthWithTheirLimits) {
  struct Case {
    int kind, spin;
    double start;
    bool up;
    float expected;
  };
  const Case cases[] = {
      {TURN_INSERT_DIAMOND, 1879, 89.95, true, 90.05f},   // below 90: raised
      {TURN_INSERT_DIAMOND, 1879, 90, true, 90.0f},       // at 90: stays
      {TURN_INSERT_TRIGON, 1881, 120, true, 120.0f},      // a typed 120 stays
      {TURN_INSERT_THREAD, 1852, 95, true, 95.0f},
      {TURN_INSERT_DIAMOND, 2118, 95, true, 95.1f},       // relief: no upper limit
      {TURN_INSERT_DIAMOND, 1788, 0.05, false, 0.01f},    // tip radius floor 0.01
      {TURN_INSERT_CIRCULAR, 1829, 0.1, false, 0.01f},    // the circle's radius too
      {TURN_INSERT_THREAD, 1338, 0, false, 0.01f},        // a K thread's first step down
      {TURN_INSERT_DIAMOND, 1792, 0.15, false, 0.1f},     // thickness floor 0.1
      {TURN_INSERT_GROOVE_CHAMFER, 1340, 0.1, false, 0.1f},
      {TURN_INSERT_GROOVE, 1805, 1, false, 0.9f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " spin " << c.spin << " from " << c.start);
    TurnTool t = InsertPaneDefaults(c.kind, 0, 1);
    const InsertPaneSpec *spec = InsertPaneSpecOf(c.kind);
    ASSERT_NE(spec, nullptr);
    double *value = nullptr;
    for (const InsertPaneBox &b : spec->boxes)
      if (b.spin == c.spin) value = InsertPaneValue(&t, b.field);
    ASSERT_NE(value, nullptr);
    *value = float(c.start);
    ASSERT_TRUE(InsertPaneSpin(&t, c.kind, c.spin, c.up));
    EXPECT_FLOAT_EQ(float(*value), c.expected);
  }
  TurnTool t = InsertPaneDefaults(TURN_INSERT_DIAMOND, 0, 1);
  EXPECT_FALSE(InsertPaneSpin(&t, TURN_INSERT_DIAMOND, 4242, true));
}

TEST(InsertPanes, LeadAngleFollowsReliefAndTipAngle) {
  TurnTool trigon = InsertPaneDefaults(TURN_INSERT_TRIGON, 0, 1);
  ASSERT_TRUE(InsertPaneSpin(&trigon, TURN_INSERT_TRIGON, 2126, true));   // relief 20 -> 20.1
  EXPECT_FLOAT_EQ(float(trigon.leadAngle), 14.9f);
  ASSERT_TRUE(InsertPaneSpin(&trigon, TURN_INSERT_TRIGON, 1881, false));  // nose 55 -> 54.9
  EXPECT_FLOAT_EQ(float(trigon.leadAngle), 15.0f);

  // A typed angle counts when its box loses the focus; another box changes nothing.
  TurnTool diamond = InsertPaneDefaults(TURN_INSERT_DIAMOND, 0, 1);
  diamond.tipAngle = 35;
  InsertPaneFocusLost(&diamond, TURN_INSERT_DIAMOND, 1789);
  EXPECT_EQ(diamond.leadAngle, 15);
  InsertPaneFocusLost(&diamond, TURN_INSERT_DIAMOND, 1878);
  EXPECT_EQ(diamond.leadAngle, 35);

  // The triangle's tip angle is always 60.
  TurnTool triangle = InsertPaneDefaults(TURN_INSERT_TRIANGULAR, 0, 1);
  triangle.reliefAngle = 5;
  InsertPaneFocusLost(&triangle, TURN_INSERT_TRIANGULAR, 1053);
  EXPECT_EQ(triangle.leadAngle, 25);

  // Kinds without a lead angle keep theirs.
  TurnTool groove = InsertPaneDefaults(TURN_INSERT_GROOVE_ANGLE, 0, 1);
  ASSERT_TRUE(InsertPaneSpin(&groove, TURN_INSERT_GROOVE_ANGLE, 1339, true));
  EXPECT_EQ(groove.leadAngle, 15);
}

TEST(InsertPanes, ReadingStopsAtABoxThatIsNotANumber) {
  TurnTool t = InsertPaneDefaults(TURN_INSERT_DIAMOND, 0, 1);
  std::map<int, std::string> texts = {{1023, "Rougher"}, {1789, "0.75"}, {1787, "x"}, {1791, "0.5"},
                                      {1878, "50"},      {1440, "7"},    {1048, "junk"}};
  std::string message;
  EXPECT_EQ(InsertPaneRead(&t, TURN_INSERT_DIAMOND, [&](int id) { return texts[id]; }, &message), 1787);
  EXPECT_EQ(message, "Please enter a number.");
  EXPECT_STREQ(t.name, "Rougher");
  EXPECT_EQ(t.inscribedCircle, 0.75);
  EXPECT_DOUBLE_EQ(t.tipRadius, 0.2);   // kept
  EXPECT_EQ(t.thickness, 0.125);        // not reached
  texts[1787] = "0.1";
  EXPECT_EQ(InsertPaneRead(&t, TURN_INSERT_DIAMOND, [&](int id) { return texts[id]; }, &message), 0);
  EXPECT_FLOAT_EQ(float(t.tipRadius), 0.1f);
  EXPECT_EQ(t.tipRadius, double(0.1f));   // single precision
  EXPECT_EQ(t.tipAngle, 50);
  EXPECT_EQ(t.leadAngle, 15);            // the disabled lead box is not read
  EXPECT_EQ(InsertPaneText(t, TURN_INSERT_DIAMOND, 1787), "0.1");
  EXPECT_EQ(InsertPaneText(t, TURN_INSERT_DIAMOND, 4242), "");

  // A name longer than the field is cut and terminated.
  texts[1023] = std::string(400, 'n');
  EXPECT_EQ(InsertPaneRead(&t, TURN_INSERT_DIAMOND, [&](int id) { return texts[id]; }, &message), 0);
  EXPECT_EQ(std::strlen(t.name), sizeof t.name - 1);
}

TEST(InsertPanes, RadiosShowToolAndRecord) {
  TurnTool angle = InsertPaneDefaults(TURN_INSERT_GROOVE_ANGLE, 0, 1);
  EXPECT_EQ(InsertPaneCheckedRadio(angle, TURN_INSERT_GROOVE_ANGLE), 2147);
  EXPECT_TRUE(InsertPaneClickRadio(&angle, TURN_INSERT_GROOVE_ANGLE, 2148));
  EXPECT_EQ(angle.orientation, 2);
  EXPECT_EQ(InsertPaneCheckedRadio(angle, TURN_INSERT_GROOVE_ANGLE), 2148);
  EXPECT_FALSE(InsertPaneClickRadio(&angle, TURN_INSERT_GROOVE_ANGLE, 2149));

  TurnTool partOff = InsertPaneDefaults(TURN_INSERT_PART_OFF, 0, 1);
  EXPECT_TRUE(InsertPaneClickRadio(&partOff, TURN_INSERT_PART_OFF, 2127));
  EXPECT_EQ(partOff.programPoint, 2);
  EXPECT_EQ(partOff.orientation, 0);

  // Showing a tool takes its name, the edited dimensions (single precision), its orientation
  // and its own lead angle.
  TurnTool tool = InsertPaneDefaults(TURN_INSERT_TRIGON, 0, 1);
  std::strcpy(tool.name, "T1");
  tool.tipRadius = 0.1;
  tool.leadAngle = 3;
  tool.orientation = 3;
  tool.tipWidth = 7;   // not the trigon's
  TurnTool pane = InsertPaneDefaults(TURN_INSERT_TRIGON, 0, 1);
  InsertPaneShowTool(&pane, TURN_INSERT_TRIGON, tool);
  EXPECT_STREQ(pane.name, "T1");
  EXPECT_EQ(pane.tipRadius, double(0.1f));
  EXPECT_EQ(pane.leadAngle, 3);
  EXPECT_EQ(pane.orientation, 3);
  EXPECT_EQ(pane.tipWidth, 0.25);

  // The record holds only what the pane edits; the triangle's tip angle is 60.
  const TurnTool record = InsertPaneRecord(pane, TURN_INSERT_TRIGON);
  EXPECT_EQ(record.insertKind, TURN_INSERT_TRIGON);
  EXPECT_EQ(record.tipWidth, 0);
  EXPECT_EQ(record.orientation, 3);
  EXPECT_EQ(record.tipAngle, 55);
  TurnTool triangle = InsertPaneDefaults(TURN_INSERT_TRIANGULAR, 0, 1);
  triangle.tipAngle = 0;
  EXPECT_EQ(InsertPaneRecord(triangle, TURN_INSERT_TRIANGULAR).tipAngle, 60);
}

struct QuietHost : ToolListHost {
  bool IsToolUsedByOperations(const ToolRef *) override { return false; }
  void Message(int) override {}
  void SetToolStatus(const ToolRef *) override {}
};

TEST(InsertPanes, LibraryKeepsEachPanesValuesAndFollowsTheButtonRules) {
  CToolMan tools;
  QuietHost host;
  TurnToolLibraryModel lib(&tools, &host, 0);
  lib.pane.tipRadius = 0.15;
  lib.SwitchKind(TURN_INSERT_GROOVE);
  EXPECT_DOUBLE_EQ(lib.pane.tipRadius, 0.0625);
  lib.SwitchKind(TURN_INSERT_DIAMOND);
  EXPECT_EQ(lib.pane.tipRadius, 0.15);   // the pane kept its value

  // A spin on an empty list leaves the edit buttons off; a click turns them on.
  EXPECT_TRUE(lib.SpinPane(1788, true));
  EXPECT_FALSE(lib.editButtonsEnabled);
  lib.ClickItem(0);
  EXPECT_FALSE(lib.saveAsNewEnabled);
  EXPECT_TRUE(lib.editButtonsEnabled);
  lib.PaneNameChanged();
  EXPECT_TRUE(lib.saveAsNewEnabled);

  // The number and register spins stop at 1 going down; typed values stay.
  lib.toolNumber = 1;
  EXPECT_TRUE(lib.SpinField(1779, false));
  EXPECT_EQ(lib.toolNumber, 1);
  EXPECT_TRUE(lib.SpinField(1781, true));
  EXPECT_EQ(lib.offsetRegister, 1);
  std::map<int, std::string> texts = {{1778, "-3"}, {1780, "2.5"}, {1782, "4"}, {1785, "note"}};
  std::string message;
  EXPECT_EQ(lib.ReadFields([&](int id) { return texts[id]; }, &message), 1780);
  EXPECT_EQ(message, "Please enter an integer.");
  EXPECT_EQ(lib.toolNumber, -3);
  EXPECT_EQ(lib.offsetRegister, 1);

  // Command to kind, with the two commands that have no button.
  EXPECT_EQ(lib.Buttons().size(), 10u);
  EXPECT_EQ(lib.KindOfCommand(33292), TURN_INSERT_TRIANGULAR);
  EXPECT_EQ(lib.KindOfCommand(33310), TURN_INSERT_GROOVE_RADIUS);
  EXPECT_EQ(lib.KindOfCommand(1), 0);
  EXPECT_EQ(lib.Kinds().size(), 12u);
  EXPECT_EQ(lib.PaneLayout(TURN_INSERT_PART_OFF).pane, 1401);
}

}  // namespace
