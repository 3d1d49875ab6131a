// The lathe's drill library on a document's tool list: the defaults of both unit systems, the
// three checks, Save as New with its holder, Save Edits with the material, and a holder that
// cannot be made leaving the list as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dialogs/TurnDrillLibraryModel.h"
#include "machining/Tool.h"

namespace {

// Stands in for the window and keeps only the messages. It reports each tool as unused and ignores
// the status calls.
struct Host : ToolListHost {
  std::vector<int> messages;
  bool IsToolUsedByOperations(const ToolRef *) override { return false; }
  void Message(int id) override { messages.push_back(id); }
  void SetToolStatus(const ToolRef *) override {}
};

// The cast is unchecked, so the ref must be one whose tool is a DrillTool. The reference is
// borrowed from the ref and lives no longer than its tool.
const DrillTool &drillOf(const ToolRef *ref) { return *static_cast<const DrillTool *>(ref->tool); }

TEST(TurnDrillLibraryModel, DefaultsOfEachTypeInBothUnitSystems) {
  struct Case {
    int kind, units;
    const char *name;
    double holderD, holderL, flute, length, diameter, tip, taper, tipD, tipL, pitch, shank;
  };
  // The five shared sizes depend on the unit system only, and the metric set is its own round
  // numbers, not a conversion: 0.5 in goes with 12 mm, not 12.7. The rest belongs to the type: a
  // tip angle for drills and centre drills, taper and tip sizes for centre drills, a pitch for
  // taps, a shank diameter for the two bores. Fields that a type does not use stay 0.
  const Case cases[] = {
      {DTOOL_DRILL, 0, "DrillTool1", 1, 1.5, 2.5, 4, 0.5, 120, 0, 0, 0, 0, 0},
      {DTOOL_DRILL, 1, "DrillTool1", 30, 45, 60, 90, 12, 120, 0, 0, 0, 0, 0},
      {DTOOL_CENTER_DRILL, 0, "CenterDrill1", 1, 1.5, 2.5, 4, 0.5, 120, 10, 0.25, 0.5, 0, 0},
      {DTOOL_CENTER_DRILL, 1, "CenterDrill1", 30, 45, 60, 90, 12, 120, 10, 6, 12, 0, 0},
      {DTOOL_REAMER, 0, "Reamer1", 1, 1.5, 2.5, 4, 0.5, 0, 0, 0, 0, 0, 0},
      {DTOOL_TAP, 0, "TapTool1", 1, 1.5, 2.5, 4, 0.5, 0, 0, 0, 0, 0.05, 0},
      {DTOOL_TAP, 1, "TapTool1", 30, 45, 60, 90, 12, 0, 0, 0, 0, 1.2, 0},
      {DTOOL_BORE, 0, "BoreTool1", 1, 1.5, 2.5, 4, 0.5, 0, 0, 0, 0, 0, 0.25},
      {DTOOL_REVERSE_BORE, 1, "RBoreTool1", 30, 45, 60, 90, 12, 0, 0, 0, 0, 0, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.units ? " mm" : " in"));
    const DrillPaneValues v = TurnDrillLibraryModel::PaneDefaults(c.kind, c.units, 1);
    EXPECT_EQ(v.name, c.name);
    EXPECT_DOUBLE_EQ(v.holderDiameter, c.holderD);
    EXPECT_DOUBLE_EQ(v.holderLength, c.holderL);
    EXPECT_DOUBLE_EQ(v.fluteLength, c.flute);
    EXPECT_DOUBLE_EQ(v.toolLength, c.length);
    EXPECT_DOUBLE_EQ(v.toolDiameter, c.diameter);
    EXPECT_DOUBLE_EQ(v.tipAngle, c.tip);
    EXPECT_DOUBLE_EQ(v.taperAngle, c.taper);
    EXPECT_DOUBLE_EQ(v.tipDiameter, c.tipD);
    EXPECT_DOUBLE_EQ(v.tipLength, c.tipL);
    EXPECT_DOUBLE_EQ(v.threadPitch, c.pitch);
    EXPECT_DOUBLE_EQ(v.shankDiameter, c.shank);
  }
  // The third argument is the number appended to the type's base name.
  EXPECT_EQ(TurnDrillLibraryModel::PaneDefaults(DTOOL_BORE, 0, 7).name, "BoreTool7");
}

TEST(TurnDrillLibraryModel, ChecksAcceptEqualValuesAndRefuseInOrder) {
  struct Case {
    const char *what;
    int kind;
    double flute, length, tip, diameter, holder;
    std::vector<int> messages;
  };
  // The messages come in a fixed order: 62133 for a value that must not be 0, 62667 for a flute
  // longer than the tool, 62668 for a holder narrower than the tool. Several can come from one
  // call. A reamer of length 0 gets two, because its flute of 1 is also longer than 0. A drill
  // with tip angle 0 misses the flute message despite 5 against 4, but still gets the holder one.
  const Case cases[] = {
      {"defaults", DTOOL_DRILL, 2.5, 4, 120, 0.5, 1, {}},
      {"flute equal to length", DTOOL_DRILL, 4, 4, 120, 0.5, 1, {}},
      {"flute longer than tool", DTOOL_DRILL, 5, 4, 120, 0.5, 1, {62667}},
      {"holder as wide as tool", DTOOL_DRILL, 2.5, 4, 120, 0.5, 0.5, {}},
      {"holder narrower", DTOOL_DRILL, 2.5, 4, 120, 0.5, 0.4, {62668}},
      {"drill tip angle 0 skips the flute check", DTOOL_DRILL, 5, 4, 0, 0.5, 0.4, {62133, 62668}},
      {"centre drill tip angle 0", DTOOL_CENTER_DRILL, 2.5, 4, 0, 0.5, 1, {62133}},
      {"tap needs no tip angle", DTOOL_TAP, 5, 4, 0, 0.5, 1, {62667}},
      {"zero flute", DTOOL_BORE, 0, 4, 0, 0.5, 1, {62133}},
      {"zero length", DTOOL_REAMER, 1, 0, 0, 0.5, 1, {62133, 62667}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DrillToolRecord r;
    r.kind = c.kind;
    r.fluteLength = c.flute;
    r.toolLength = c.length;
    r.tipAngle = c.tip;
    r.toolDiameter = c.diameter;
    r.holderDiameter = c.holder;
    std::vector<int> messages;
    // The return value is true exactly when no message was added.
    EXPECT_EQ(DrillToolValidate(r, &messages), c.messages.empty());
    EXPECT_EQ(messages, c.messages);
  }
}

TEST(TurnDrillLibraryModel, SaveAsNewMakesToolWithHolderInDocumentUnits) {
  for (int units : {0, 1}) {
    SCOPED_TRACE(units);
    CToolMan tools;
    Host host;
    TurnDrillLibraryModel lib(&tools, &host, units);
    // A new model opens on the drill pane with its defaults filled in. With no tool yet, only
    // saving as new is possible.
    EXPECT_EQ(lib.shownKind, DTOOL_DRILL);
    EXPECT_TRUE(lib.saveAsNewEnabled);
    EXPECT_FALSE(lib.editButtonsEnabled);
    // The index refers to this list, so both are set before saving; index 1 puts "Carbide" into
    // the tool.
    lib.materialNames = {"HSS", "Carbide"};
    lib.materialIndex = 1;
    lib.toolNumber = 4;
    ASSERT_EQ(lib.SaveAsNew(), 1);
    EXPECT_TRUE(host.messages.empty());
    ASSERT_EQ(tools.m_tools.size(), 1u);
    ASSERT_EQ(tools.m_holders.size(), 1u);
    const ToolRef *ref = tools.m_tools[0].get();
    EXPECT_EQ(lib.current, ref);
    EXPECT_EQ(ref->kind, TOOL_KIND_DRILL);
    // The tool points at the same holder object that m_holders owns, so the holder must stay in
    // that list as long as the tool uses it.
    ASSERT_EQ(ref->holder, tools.m_holders[0].get());
    EXPECT_EQ(lib.currentHolder, ref->holder);
    EXPECT_EQ(ref->holder->kind, 0);
    EXPECT_DOUBLE_EQ(ref->holder->shankWidth, units ? 30 : 1);
    EXPECT_DOUBLE_EQ(ref->holder->holderLength, units ? 45 : 1.5);
    const DrillTool &d = drillOf(ref);
    EXPECT_STREQ(d.name, "DrillTool1");
    EXPECT_EQ(d.kind, DTOOL_DRILL);
    EXPECT_EQ(d.units, units);
    // The pane takes a diameter and the tool stores a radius: 12 becomes 6 and 0.5 becomes 0.25.
    EXPECT_DOUBLE_EQ(d.radius, units ? 6 : 0.25);
    EXPECT_DOUBLE_EQ(d.tipAngle, 120);
    EXPECT_STREQ(d.materialName, "Carbide");
    EXPECT_EQ(d.toolNumber, 4);
    EXPECT_EQ(lib.items, std::vector<std::string>{"DrillTool1"});
    EXPECT_EQ(lib.selected, 0);
    // After the save the new tool is the current one, and the two button states swap.
    EXPECT_FALSE(lib.saveAsNewEnabled);
    EXPECT_TRUE(lib.editButtonsEnabled);
    // The text shows the name, then the stored radius and the tool length with three decimals, so
    // a 12 mm drill reads 6.000.
    EXPECT_EQ(lib.StatusText(), units ? "DrillTool1(6.000,90.000)" : "DrillTool1(0.250,4.000)");
  }
}

TEST(TurnDrillLibraryModel, PitchCarriesTheTypeOfBoresAndReamers) {
  CToolMan tools;
  Host host;
  TurnDrillLibraryModel lib(&tools, &host, 0);
  struct Case {
    int kind;
    double pitch;
  };
  // Bores and reamers have no thread, so the pitch field holds a marker for them: 0, -1 or -2.
  // Only the tap's 0.05 is a real pitch, taken from its inch defaults. Code that reads the pitch
  // must therefore look at the kind first.
  for (const Case &c : {Case{DTOOL_BORE, 0}, Case{DTOOL_REVERSE_BORE, -1}, Case{DTOOL_REAMER, -2},
                        Case{DTOOL_TAP, 0.05}}) {
    SCOPED_TRACE(c.kind);
    // Each switch brings up defaults with a name of the type's own, such as "BoreTool1" or
    // "RBoreTool1", so the four saves never meet a duplicate name.
    lib.SwitchKind(c.kind);
    ASSERT_EQ(lib.SaveAsNew(), 1);
    EXPECT_EQ(drillOf(lib.current).kind, c.kind);
    EXPECT_DOUBLE_EQ(drillOf(lib.current).pitch, c.pitch);
  }
}

TEST(TurnDrillLibraryModel, RefusalsLeaveTheListsUnchanged) {
  CToolMan tools;
  Host host;
  TurnDrillLibraryModel lib(&tools, &host, 0);
  ASSERT_EQ(lib.SaveAsNew(), 1);
  host.messages.clear();

  // The same name within the type.
  EXPECT_EQ(lib.SaveAsNew(), 0);
  EXPECT_EQ(host.messages, std::vector<int>{62134});

  // Flute as long as the tool passes the dialog's check; the tool itself refuses it.
  host.messages.clear();
  // A fresh name keeps the duplicate check from refusing first, so the equal lengths are what is
  // tested.
  lib.pane.name = "Equal";
  lib.pane.fluteLength = lib.pane.toolLength;
  EXPECT_EQ(lib.SaveAsNew(), 0);
  EXPECT_EQ(host.messages, std::vector<int>{62133});

  // A tip angle of 0.
  host.messages.clear();
  // Full defaults with number 2 give a free name, "DrillTool2", and valid sizes, so the tip angle
  // is the only reason for the refusal.
  lib.pane = TurnDrillLibraryModel::PaneDefaults(DTOOL_DRILL, 0, 2);
  lib.pane.tipAngle = 0;
  EXPECT_EQ(lib.SaveAsNew(), 0);
  EXPECT_EQ(host.messages, std::vector<int>{62133});

  // A holder that cannot be made: no holderless tool is left behind.
  host.messages.clear();
  // The pane is valid again, so this save gets as far as the holder. The replaced makeHolder
  // reports failure with a nonzero code and sets no holder.
  lib.pane = TurnDrillLibraryModel::PaneDefaults(DTOOL_DRILL, 0, 2);
  lib.makeHolder = [](const DrillToolRecord &, ToolHolder **) { return -2; };
  EXPECT_EQ(lib.SaveAsNew(), 0);
  EXPECT_EQ(host.messages, std::vector<int>{62133});
  EXPECT_EQ(tools.m_tools.size(), 1u);
  EXPECT_EQ(tools.m_holders.size(), 1u);
  EXPECT_EQ(lib.items, std::vector<std::string>{"DrillTool1"});
  // The tool saved first is still the current one; a failed save does not move the selection.
  EXPECT_STREQ(drillOf(lib.current).name, "DrillTool1");
}

TEST(TurnDrillLibraryModel, SaveEditsStoresMaterialUnitsAndHolder) {
  CToolMan tools;
  Host host;
  TurnDrillLibraryModel lib(&tools, &host, 1);
  lib.materialNames = {"HSS", "Carbide", "Cobalt"};
  ASSERT_EQ(lib.SaveAsNew(), 1);
  ToolRef *ref = lib.current;
  // Both pointers are kept across the save below, because SaveEdits changes the tool and its
  // holder in place and does not replace them.
  auto *d = static_cast<DrillTool *>(ref->tool);
  // The model works in unit system 1, so the 1 checked after the save shows that SaveEdits writes
  // the model's units over the tool's.
  d->units = 0;   // as read from a file
  EXPECT_STREQ(d->materialName, "HSS");

  lib.materialIndex = 2;
  lib.pane.name = "Renamed";
  lib.pane.toolDiameter = 10;
  lib.pane.holderDiameter = 25;
  // The option is kept in the holder's tag, from which showing the tool reads it back.
  lib.holderOption = 3;
  ASSERT_EQ(lib.SaveEdits(), 1);
  EXPECT_STREQ(d->materialName, "Cobalt");
  EXPECT_EQ(d->materialIndex, 2);
  EXPECT_EQ(d->units, 1);
  EXPECT_DOUBLE_EQ(d->radius, 5);
  EXPECT_DOUBLE_EQ(ref->holder->shankWidth, 25);
  EXPECT_EQ(ref->holder->tag, 3);
  EXPECT_EQ(lib.items, std::vector<std::string>{"Renamed"});
  EXPECT_EQ(tools.m_tools.size(), 1u);

  // Shown again, the tool brings its material and holder back.
  lib.materialIndex = 0;
  lib.holderOption = 0;
  lib.ShowSelectedTool(0);
  EXPECT_EQ(lib.materialIndex, 2);
  EXPECT_EQ(lib.holderOption, 3);
  EXPECT_DOUBLE_EQ(lib.pane.toolDiameter, 10);
  EXPECT_DOUBLE_EQ(lib.pane.holderDiameter, 25);

  // A failing check changes nothing.
  host.messages.clear();
  // A holder of 1 is narrower than the tool's 10, which brings 62668. The check runs before
  // anything is written, so the holder keeps its 25.
  lib.pane.holderDiameter = 1;
  EXPECT_EQ(lib.SaveEdits(), 0);
  EXPECT_EQ(host.messages, std::vector<int>{62668});
  EXPECT_DOUBLE_EQ(ref->holder->shankWidth, 25);
}

TEST(TurnDrillLibraryModel, OpenOnCurrentToolAndSpins) {
  CToolMan tools;
  Host host;
  TurnDrillLibraryModel lib(&tools, &host, 0);
  lib.SwitchKind(DTOOL_TAP);
  ASSERT_EQ(lib.SaveAsNew(), 1);
  ToolRef *tap = lib.current;

  // A second model over the same CToolMan finds the saved tap, because the tools live in the
  // document's lists and not in the model.
  TurnDrillLibraryModel again(&tools, &host, 0);
  // The flag decides whether the given tool is used. With true the model goes to the tool's type
  // and selects it; with false it starts on the drill pane with no current tool, although a tool
  // was passed.
  again.Open(tap, true);
  EXPECT_EQ(again.shownKind, DTOOL_TAP);
  EXPECT_EQ(again.current, tap);
  EXPECT_EQ(again.selected, 0);
  again.Open(tap, false);
  EXPECT_EQ(again.shownKind, DTOOL_DRILL);
  EXPECT_EQ(again.current, nullptr);

  // Drill pane spins follow the list; the centre-drill pane's always enable.
  double v = 0.05;
  again.ValueSpin(&v, false);
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(again.editButtonsEnabled);
  again.SwitchKind(DTOOL_CENTER_DRILL);
  again.ValueSpin(&v, true);
  EXPECT_DOUBLE_EQ(v, 0.1);
  EXPECT_TRUE(again.editButtonsEnabled);
}

TEST(TurnDrillLibraryModel, LibraryInterfaceForTheDialog) {
  CToolMan tools;
  Host host;
  TurnDrillLibraryModel lib(&tools, &host, 0);
  const ToolLibraryLayout l = lib.Layout();
  EXPECT_EQ(l.title, "Create/Select Drill Tool");
  EXPECT_EQ(l.toolBar, 525);
  EXPECT_EQ(l.helpTopic, 1363);
  EXPECT_EQ(l.list, 2076);
  EXPECT_EQ(l.register1Label, "Adjust Register");
  EXPECT_EQ((std::vector<int>{l.material, l.toolNumber, l.register1, l.register2, l.coolant, l.comments,
                              l.toolNumberSpin, l.register1Spin, l.register2Spin}),
            (std::vector<int>{2077, 2078, 2079, 2080, 2081, 2085, 2082, 2083, 2084}));

  std::vector<int> commands, panes;
  for (const ToolLibraryButton &b : lib.Buttons()) commands.push_back(b.command);
  for (int kind : lib.Kinds()) panes.push_back(lib.PaneLayout(kind).pane);
  EXPECT_EQ(commands, (std::vector<int>{33200, 33207, 33208, 33202, 33193, 33194}));
  EXPECT_EQ(panes, (std::vector<int>{745, 750, 753, 751, 754, 755}));
  // A tool-bar command leads to its type, and a command that is no type button gives 0. The fourth
  // button, 33202, is the tap's.
  EXPECT_EQ(lib.KindOfCommand(33202), DTOOL_TAP);
  EXPECT_EQ(lib.KindOfCommand(33267), 0);

  // The boxes of each pane: five shared ones and the type's own.
  struct Case {
    int kind;
    std::vector<int> own;
  };
  // The boxes that belong to the type are listed after the shared ones, in this order. Box 1626
  // appears on three panes, so an id alone does not tell the type. The reamer adds none, and the
  // name box is reported apart from the list.
  const Case cases[] = {{DTOOL_DRILL, {1611}},          {DTOOL_CENTER_DRILL, {1611, 1054, 1626, 1616}},
                        {DTOOL_REAMER, {}},             {DTOOL_TAP, {1273}},
                        {DTOOL_BORE, {1626}},           {DTOOL_REVERSE_BORE, {1626}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<int> boxes;
    for (const ToolPaneBoxLayout &b : lib.PaneLayout(c.kind).boxes) boxes.push_back(b.box);
    std::vector<int> expected{1606, 1608, 1625, 1610, 1612};
    expected.insert(expected.end(), c.own.begin(), c.own.end());
    EXPECT_EQ(boxes, expected);
    EXPECT_EQ(lib.PaneLayout(c.kind).nameBox, 1023);
  }

  // Values with 15 significant digits; a refused box leaves the pane as it was.
  lib.SwitchKind(DTOOL_TAP);
  lib.pane.threadPitch = 1.0 / 3;
  EXPECT_EQ(lib.PaneText(1273), "0.333333333333333");
  EXPECT_EQ(lib.PaneText(1023), "TapTool1");
  // Each text but the last is valid and most differ from the pane. The bad one is the tap's own
  // box, so the unchanged name and holder diameter show that nothing is written until every box
  // has been read.
  std::map<int, std::string> texts{{1023, "M6 Tap"}, {1606, "0.75"}, {1608, "2"}, {1625, "1"},
                                   {1610, "3"},      {1612, "0.25"}, {1273, "abc"}};
  auto textOf = [&](int id) { return texts[id]; };
  std::string message;
  // Returns the id of the refused box with a message to show, or 0 when the whole pane was taken.
  EXPECT_EQ(lib.ReadPane(textOf, &message), 1273);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(lib.pane.name, "TapTool1");
  EXPECT_DOUBLE_EQ(lib.pane.holderDiameter, 1);
  texts[1273] = "0.05";
  EXPECT_EQ(lib.ReadPane(textOf, &message), 0);
  EXPECT_EQ(lib.pane.name, "M6 Tap");
  EXPECT_DOUBLE_EQ(lib.pane.holderDiameter, 0.75);
  EXPECT_DOUBLE_EQ(lib.pane.threadPitch, 0.05);

  // The value spins by their spin ids; the dialog's registers go into the tool.
  EXPECT_TRUE(lib.SpinPane(1617, true));
  EXPECT_DOUBLE_EQ(lib.pane.threadPitch, 0.15);
  EXPECT_FALSE(lib.SpinPane(1212, true));   // no tip angle on a tap
  // The registers are fields of the model itself and not of the pane, and SaveAsNew copies them
  // into the tool.
  lib.offsetRegister = 7;
  lib.cutcomRegister = 8;
  ASSERT_EQ(lib.SaveAsNew(), 1);
  EXPECT_TRUE(lib.toolsChanged);
  EXPECT_EQ(drillOf(lib.current).adjustRegister, 7);
  EXPECT_EQ(drillOf(lib.current).cutcomRegister, 8);
  // The typed diameter 0.25 shows as radius 0.125, next to the typed length 3.
  EXPECT_EQ(lib.StatusText(), "M6 Tap(0.125,3.000)");
}

TEST(TurnDrillLibraryModel, PanesKeepTheirValuesAcrossSwitches) {
  CToolMan tools;
  Host host;
  TurnDrillLibraryModel lib(&tools, &host, 1);
  // These values are typed but not saved, so only the model's memory of each pane can bring them
  // back.
  lib.pane.toolDiameter = 8.5;
  lib.pane.name = "Typed";
  // The first visit to a type shows its defaults; later visits show what was left there, as the
  // 1.5 further down does in place of 1.2.
  lib.SwitchKind(DTOOL_TAP);
  EXPECT_DOUBLE_EQ(lib.pane.threadPitch, 1.2);
  EXPECT_EQ(lib.pane.name, "TapTool1");
  lib.pane.threadPitch = 1.5;
  lib.SwitchKind(DTOOL_DRILL);
  EXPECT_DOUBLE_EQ(lib.pane.toolDiameter, 8.5);
  EXPECT_EQ(lib.pane.name, "Typed");
  lib.SwitchKind(DTOOL_TAP);
  EXPECT_DOUBLE_EQ(lib.pane.threadPitch, 1.5);
}

}  // namespace
