/*
 * Drives the selection object from outside, through command ids, mouse clicks and public fields,
 * and checks what ends up selected and which picker holds the interactor slot. The filter tests
 * cover the type mask and colour marks that decide which objects Select All takes. The mode tests
 * cover the pickers installed by the selection's own commands. The hand-over tests follow a pick
 * requested by another command: the request puts a requester picker in the slot, the click is
 * forwarded to it, and the end of the pick gives the slot back before the command is told.
 */
#include "model/CSelectionMan.h"

#include <gtest/gtest.h>

#include "core/bs.h"
#include "selection_fixture.h"

namespace {
using namespace modeltest;

// A model with every curve class, a general curve and a mesh, all of them apart.
struct EveryClass : SelectionDocument {
  // The objects start 10 units apart along X. Curves go through named(), while the mesh gets its
  // name directly from the pointer addTriangle returns. The general curve differs from the
  // polyline in having one point flagged A among plain ones.
  EveryClass() {
    named(addCurve(pointTrace(0, 0)), "point");
    named(addLine(10, 0, 12, 0), "line");
    named(addCurve(testsupport::traceOf({{20, 0}, {22, 0}, {22, 2}})), "polyline");
    named(addCurve(arcTrace(30, 0, 1)), "arc");
    named(addCurve(circleTrace(40, 0, 1)), "circle");
    named(addCurve(testsupport::traceOf({{50, 0}, {52, 0}, {53, 1, 0, A}, {54, 0}})), "general");
    addTriangle(60, 0, 0)->SetName("mesh");
  }
};

// 0x3E0 is 992, the sum of the class bits 32, 64, 128, 256 and 512, so the AND strips everything
// else from the type. The general curve has none of the five and can therefore match a mask only
// through a bit outside them.
TEST(SelectionFilter, EveryClassCarriesItsOwnTypeBit) {
  EveryClass doc;
  const struct {
    const char *name;
    int bit;
  } classes[] = {{"point", MODEL_TYPE_POINT}, {"line", MODEL_TYPE_LINE},     {"polyline", MODEL_TYPE_POLYLINE},
                 {"arc", MODEL_TYPE_ARC},     {"circle", MODEL_TYPE_CIRCLE}, {"general", 0}};
  for (const auto &c : classes) {
    for (const MObject *o : doc.db.m_curves.Items()) {
      if (static_cast<const MGraphic *>(o)->GetName() != c.name) continue;
      EXPECT_EQ(o->GetType() & 0x3E0, c.bit) << c.name << ": the model the filter tests rely on";
    }
  }
}

TEST(SelectionFilter, EntriesDecideWhatSelectAllTakes) {
  const std::vector<std::string> all = {"arc", "circle", "general", "line", "mesh", "point", "polyline"};
  // A curve matches the mask when it shares any bit with it, and every curve carries the bit
  // of "Polyline": a class leaves only when "Polyline" is off too.
  const struct {
    // Indices into m_entryEnabled: 0 Point, 1 Line, 2 Polyline, 3 Arc, 4 Circle, 5 Mesh. Each
    // row's mask is 888 less the share of its disabled entries. Polyline's share is 8, not its
    // class bit 128, so {2, 0} gives 888 - 8 - 32 = 848. The general curve then matches nothing,
    // while line, arc and circle still match by their own bits.
    std::vector<int> disabled;
    int mask;
    std::vector<std::string> selected;
  } cases[] = {
      {{}, 888, all},
      {{0}, 856, all},
      {{1, 3, 4}, 56, all},
      {{2}, 880, {"arc", "circle", "line", "mesh", "point"}},
      {{2, 0}, 848, {"arc", "circle", "line", "mesh"}},
      {{2, 3, 4}, 112, {"line", "mesh", "point"}},
      {{5}, 872, {"arc", "circle", "general", "line", "point", "polyline"}},
      {{0, 1, 2, 3, 4, 5}, 0, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mask);
    // Each row needs a fresh document, since both the disabled entries and the selected objects
    // would otherwise carry over into the next row.
    EveryClass doc;
    for (int entry : c.disabled) doc.selection.m_entryEnabled[entry] = 0;
    EXPECT_EQ(doc.selection.ComputeTypeMask(), c.mask);
    doc.selection.OnCommand(ID_SELECT_ALL);
    EXPECT_EQ(doc.selectedNames(), c.selected);
    expectInvariant(doc.db);
  }
}

// Entries from index 6 up to SELECTION_ENTRIES must be blank, with an empty name, no bit and
// disabled. The six bits add up to 1008, yet the mask starts at 888 because Polyline contributes 8
// in place of 128: 1008 - 128 + 8 = 888.
TEST(SelectionFilter, StartsWithSixNamedEntriesAndNoColourFilter) {
  CSelectionMan selection;
  const char *names[] = {"Point", "Line", "Polyline", "Arc", "Circle", "Mesh"};
  const int bits[] = {32, 64, 128, 256, 512, 16};
  for (int i = 0; i < SELECTION_ENTRIES; ++i) {
    EXPECT_EQ(selection.m_entryNames[i], i < 6 ? names[i] : "");
    EXPECT_EQ(selection.m_entryBits[i], i < 6 ? bits[i] : 0);
    EXPECT_EQ(selection.m_entryEnabled[i], i < 6 ? 1 : 0);
  }
  EXPECT_EQ(selection.m_typeMask, 888);
  EXPECT_EQ(selection.m_activeFilterMask, 888);
  EXPECT_EQ(selection.m_mode, SELECT_MODE_SINGLE);
  EXPECT_EQ(selection.m_current, -1);
  EXPECT_EQ(selection.m_colourCount, -1);
  EXPECT_EQ(selection.m_initialised, 0);
}

TEST(SelectionFilter, HoleSelectionDefaultsFollowTheUnit) {
  for (const bool inch : {false, true}) {
    const CSelectionMan selection(inch);
    EXPECT_EQ(selection.m_holeMinRadius, 0.0);
    EXPECT_EQ(selection.m_holeMaxRadius, inch ? 1.0 : 6.0);
    EXPECT_EQ(selection.m_holeUseRange, 0);
    EXPECT_EQ(selection.m_holeLocation, 0);
  }
}

TEST(SelectionFilter, ColourMarksKeepOnlyCurvesOfTheMarkedColours) {
  SelectionDocument doc;
  MCurve *red = doc.named(doc.addLine(0, 0, 1, 0), "red");
  MCurve *green = doc.named(doc.addLine(0, 2, 1, 2), "green");
  doc.named(doc.addLine(0, 4, 1, 4), "blue");
  // SetColor takes three bytes in the order r, g, b, so the colour reference of the slot is split
  // first. Painting from the same basic colour table that the marks index is what lets mark 1
  // match the red curve.
  const auto paint = [](MCurve *curve, int slot) {
    ColorRGB rgb{};
    bsRGBFromColorRef(&rgb, bsGetBasicColor(slot));
    const uint8_t bytes[3] = {rgb.r, rgb.g, rgb.b};
    curve->SetColor(bytes);
  };
  paint(red, 1);
  paint(green, 2);

  int count = 0;
  int flags[SELECTION_COLOURS] = {};
  doc.selection.TakeColorMask(&count, flags);
  EXPECT_EQ(count, -1) << "no mark: no colour filter";

  // The return value merely echoes the argument, even for a rejected slot, so a caller can't use
  // it to tell whether the mark was taken. The count staying at -1 is what shows that nothing was
  // stored.
  EXPECT_EQ(doc.selection.SetColorMark(48), 48);
  EXPECT_EQ(doc.selection.SetColorMark(-1), -1);
  EXPECT_EQ(doc.selection.m_colourCount, -1) << "slots outside 0-47 are ignored";

  doc.selection.SetColorMark(1);
  doc.selection.SetColorMark(2);
  doc.selection.TakeColorMask(&count, flags);
  // The count is the length of the whole flag table once a mark exists, not the number of marks:
  // two marks still give 48. The flags are indexed by colour slot.
  EXPECT_EQ(count, 48);
  for (int i = 0; i < SELECTION_COLOURS; ++i) EXPECT_EQ(flags[i], i == 1 || i == 2 ? 1 : 0) << i;

  doc.selection.OnCommand(ID_SELECT_ALL);
  EXPECT_EQ(doc.selectedNames(), (std::vector<std::string>{"green", "red"}));

  // Emptying the selection first means the three names below must come from the new Select All and
  // can't be left over from the filtered one.
  doc.selection.OnCommand(ID_SELECT_NONE);
  doc.selection.ClearColorFilter();
  doc.selection.OnCommand(ID_SELECT_ALL);
  EXPECT_EQ(doc.selectedNames(), (std::vector<std::string>{"blue", "green", "red"}));
}

// ---------------------------------------------------------------------------------------------
// Modes

TEST(SelectionModes, ModeCommandsInstallTheirPickersAndWriteTheHistory) {
  SelectionDocument doc;
  const struct {
    int command;
    int mode;
    int kindOfPicker;   // 0 single, 1 window, 2 polygon
    int mask;
  } cases[] = {
      {ID_SELECT_RECTANGLE, SELECT_MODE_RECTANGLE, 1, PICK_MODE},
      {ID_SELECT_POLYGON, SELECT_MODE_POLYGON, 2, PICK_MODE},
      {ID_SELECT_SINGLE, SELECT_MODE_SINGLE, 0, PICK_MODE | PICK_ONE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_TRUE(doc.selection.OnCommand(c.command));
    EXPECT_EQ(doc.selection.m_mode, c.mode);
    EXPECT_EQ(doc.selection.m_previousMode, c.mode);
    CObjectPicker *picker = doc.selection.ModePicker(c.mode);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(doc.slot.GetActive(), picker);
    EXPECT_EQ(picker->GetKind(), INTERACTOR_SELECTION_PICKER);
    // The single picker uses CURSOR_PICK itself. The window picker is 25 above it (24 + 1) and the
    // polygon picker 26 above it (24 + 2).
    EXPECT_EQ(picker->m_cursorId, CURSOR_PICK + (c.kindOfPicker == 0 ? 0 : 24 + c.kindOfPicker));
    EXPECT_EQ(doc.slot.GetCursorId(false), picker->m_cursorId);
  }
  EXPECT_EQ(doc.ui.history, std::vector<std::string>(3, "Select geometry"));
  // An unknown id is reported as not handled. The history was compared before this call, so its
  // three lines belong to the three mode commands, one each.
  EXPECT_FALSE(doc.selection.OnCommand(12345));
  for (int id : {ID_SELECT_SINGLE, ID_SELECT_RECTANGLE, ID_SELECT_POLYGON, ID_SELECT_ALL, ID_SELECT_NONE}) {
    // Starting from false proves that OnUpdate writes the flag. The document is empty here, so
    // these commands don't depend on the model having any contents.
    bool enabled = false;
    EXPECT_TRUE(doc.selection.OnUpdate(id, &enabled));
    EXPECT_TRUE(enabled) << id;
  }
}

// After RestoreMode the mode value and the active picker may disagree: m_mode still says polygon
// while the slot holds the single picker. Code that needs to know what a click will do has to look
// at the slot.
TEST(SelectionModes, RestoreModeAlwaysGoesBackToSinglePicks) {
  SelectionDocument doc;
  doc.selection.SetMode(SELECT_MODE_POLYGON);
  doc.selection.RestoreMode();
  EXPECT_EQ(doc.selection.m_mode, SELECT_MODE_POLYGON) << "the mode value is kept";
  EXPECT_EQ(doc.slot.GetActive(), doc.selection.ModePicker(SELECT_MODE_SINGLE));
}

TEST(SelectionModes, AllInRectangleModeSelectsAtOnceAndKeepsTheWindowPicker) {
  SelectionDocument doc;
  doc.addLine(0, 0, 1, 0);
  doc.addLine(0, 2, 1, 2);
  doc.selection.SetMode(SELECT_MODE_RECTANGLE);
  CObjectPicker *window = doc.selection.ModePicker(SELECT_MODE_RECTANGLE);
  // The first click sets one corner and the move draws the outline, so the window is half done
  // when Select All arrives. Select All must drop that outline yet leave the mode and its picker
  // as they were.
  doc.click(-5, -5);   // a window begun and left open
  doc.move(5, 5);
  EXPECT_FALSE(doc.view.shown.empty());

  doc.selection.OnCommand(ID_SELECT_ALL);
  EXPECT_EQ(doc.db.m_selCurves.GetCount(), 2);
  EXPECT_EQ(doc.selection.m_mode, SELECT_MODE_RECTANGLE);
  EXPECT_EQ(doc.slot.GetActive(), window);
  EXPECT_TRUE(doc.view.shown.empty()) << "the open window's outline is erased";
  EXPECT_NE(doc.selection.LastSelectAll(), nullptr);

  doc.selection.OnCommand(ID_SELECT_ALL);   // the one-shot object is replaced (ASan: no leak)
  doc.selection.OnCommand(ID_SELECT_NONE);
  EXPECT_EQ(doc.db.m_selCurves.GetCount(), 0);
  EXPECT_EQ(doc.selection.m_mode, SELECT_MODE_RECTANGLE);
}

TEST(SelectionModes, SelectHolesNeedsAnObject) {
  SelectionDocument doc;
  // OnUpdate's result and the flag answer different questions: the result says the id is known,
  // the flag says whether the command can run now. The flag starts true so that the greyed state
  // has to be written.
  bool enabled = true;
  EXPECT_TRUE(doc.selection.OnUpdate(ID_SELECT_HOLES, &enabled));
  EXPECT_FALSE(enabled);
  doc.addCurve(circleTrace(0, 0, 1));
  EXPECT_TRUE(doc.selection.OnUpdate(ID_SELECT_HOLES, &enabled));
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(doc.selection.OnCommand(ID_SELECT_HOLES));
  EXPECT_EQ(doc.ui.holeSheets, 1);
}

// ---------------------------------------------------------------------------------------------
// Hand-over to a command

struct FakeCommand : CViewInteractor {
  CSelectionMan *selection = nullptr;
  int mask = PICK_ONE;
  int filter = 0;   // 0: BeginPick
  int ends = 0;
  bool activeAtEnd = false;
  std::unique_ptr<ObjectList> picked;
  int GetKind() const override { return INTERACTOR_COMMAND; }
  void OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) override {
    if (filter != 0) {
      selection->BeginPickFiltered(mask, filter, this);
    } else {
      selection->BeginPick(mask, this);
    }
    selection->PickAt(view, x, y, point);
  }
  void OnSelectionEnd() override {
    ++ends;
    // Read inside the callback, because checking after the click has returned couldn't show
    // whether the slot was given back before or after this call.
    activeAtEnd = CInteractorSlot::Current()->GetActive() == this;
    picked = selection->GetPickedObjects();
  }
};

TEST(SelectionHandOver, OnePickReturnsToTheCommandWithTheObject) {
  for (const bool unhighlight : {false, true}) {
    SCOPED_TRACE(unhighlight);
    SelectionDocument doc;
    MCurve *line = doc.addLine(0, 0, 4, 0);
    FakeCommand command;
    command.selection = &doc.selection;
    doc.slot.SetActiveCommand(&command);

    EXPECT_EQ(doc.selection.GetPickedObjects(), nullptr) << "before the first request";
    // Ending without a request must do nothing. The hint list compared below holds just the two
    // hints of the pick, so this call sent none.
    doc.selection.EndPick(true);   // nothing to end yet
    doc.click(2, 0);               // the command's click starts the pick and is forwarded

    EXPECT_EQ(doc.selection.m_current, 0);
    EXPECT_EQ(command.ends, 1) << "event 11 once";
    EXPECT_TRUE(command.activeAtEnd) << "the command has the slot back before it hears of the end";
    ASSERT_NE(command.picked, nullptr);
    EXPECT_EQ(*command.picked, (ObjectList{line}));
    EXPECT_EQ(doc.host.hints, (std::vector<int>{2001, 2002}));

    // With true, the object is deselected and three more hints are sent, making five. With false,
    // it stays selected and the hints stay at two.
    doc.selection.EndPick(unhighlight);
    EXPECT_EQ(doc.db.m_selCurves.GetCount(), unhighlight ? 0 : 1);
    EXPECT_EQ(doc.host.hints.size(), unhighlight ? 5u : 2u);
    EXPECT_EQ(doc.selection.GetPickedObjects(), nullptr) << "the pick list is emptied either way";
    // The command is declared after the document and so is destroyed first; it is taken out of the
    // slot while both still exist.
    doc.slot.SetActiveCommand(nullptr);
  }
}

// PICK_ONE outranks PICK_WINDOW when both are set, and a mask with none of the picking bits, such
// as 1, falls back to the single picker at index 0.
TEST(SelectionHandOver, MaskChoosesTheRequesterPicker) {
  SelectionDocument doc;
  const struct {
    int mask;
    int index;
  } cases[] = {{PICK_ONE, 0}, {PICK_TOGGLE, 0}, {PICK_WINDOW, 1}, {PICK_POLYGON, 2}, {1, 0}, {PICK_WINDOW | PICK_ONE, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mask);
    doc.selection.Activate(c.mask);
    EXPECT_EQ(doc.selection.m_current, c.index);
    EXPECT_EQ(doc.slot.GetActive(), doc.selection.RequesterPicker(c.index));
  }
}

// The selection and the pick list diverge here. Clicking a, b, a leaves only b selected, but the
// list keeps one entry per click, so a command using toggled picks receives a twice. The command
// hears of the end only after the right click.
TEST(SelectionHandOver, TogglingPicksGoOnUntilTheRightButton) {
  SelectionDocument doc;
  MCurve *a = doc.addLine(0, 0, 4, 0);
  MCurve *b = doc.addLine(0, 5, 4, 5);
  FakeCommand command;
  command.selection = &doc.selection;
  command.mask = PICK_TOGGLE;
  doc.slot.SetActiveCommand(&command);
  doc.click(2, 0);
  CViewInteractor *picker = doc.slot.GetActive();
  EXPECT_EQ(picker, doc.selection.RequesterPicker(0));
  doc.click(2, 5);
  doc.click(2, 0);   // toggles a off again
  EXPECT_EQ(command.ends, 0);
  EXPECT_EQ(doc.db.m_selCurves.Objects(), (ObjectList{b}));
  doc.rightClick(2, 0);
  EXPECT_EQ(command.ends, 1);
  ASSERT_NE(command.picked, nullptr);
  EXPECT_EQ(*command.picked, (ObjectList{a, b, a})) << "every pick in order";
  doc.slot.SetActiveCommand(nullptr);
}

TEST(SelectionHandOver, FilteredRequestTakesCurvesOnlyUntilTheNextRequest) {
  SelectionDocument doc;
  doc.addTriangle(0, 0, 0);   // lies under the click at (0.2, 0.2)
  FakeCommand command;
  command.selection = &doc.selection;
  command.filter = MODEL_TYPE_CURVE;
  doc.slot.SetActiveCommand(&command);
  doc.click(0.2, 0.2);
  EXPECT_EQ(doc.selection.m_activeFilterMask, MODEL_TYPE_CURVE);
  EXPECT_EQ(command.picked, nullptr) << "a mesh is no curve: no hits, no list";
  EXPECT_EQ(doc.db.m_selSurfaces.GetCount(), 0);

  // The next click has to reach the command's own handler again for this unfiltered request to be
  // made, so a pick that hit nothing must also have returned the slot. BeginPick puts the mask
  // back to 888, and the same spot now yields the mesh.
  command.filter = 0;
  doc.click(0.2, 0.2);
  EXPECT_EQ(doc.selection.m_activeFilterMask, 888);
  ASSERT_NE(command.picked, nullptr);
  EXPECT_EQ(doc.db.m_selSurfaces.GetCount(), 1);
  doc.slot.SetActiveCommand(nullptr);
}

TEST(SelectionHandOver, WithoutARequesterThePickEndsTheActiveCommand) {
  SelectionDocument doc;
  doc.addLine(0, 0, 4, 0);
  doc.selection.Activate(PICK_ONE);
  // Activate installs the requester picker without naming a command to return to, and clearing
  // this pointer makes sure that none is remembered.
  doc.selection.m_pRemembered = nullptr;
  doc.click(2, 0);
  EXPECT_EQ(doc.slot.GetActive(), doc.selection.ModePicker(SELECT_MODE_SINGLE))
      << "the slot was emptied and the view restored the mode";
}

TEST(SelectionLifetime, DeletingTheSelectionLeavesNoPickerInTheSlot) {
  // The slot is declared outside the inner block so that it outlives the selection. The selection
  // isn't handed the slot, yet SetMode installs a picker there, so its destruction has to take
  // that picker out again or the slot would point at a dead object.
  CInteractorSlot slot;
  {
    CSelectionMan selection;
    selection.SetMode(SELECT_MODE_RECTANGLE);
    EXPECT_NE(slot.GetActive(), nullptr);
  }
  EXPECT_EQ(slot.GetActive(), nullptr);
}

}  // namespace
