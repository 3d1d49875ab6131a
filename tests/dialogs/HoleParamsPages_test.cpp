// The hole-making pages run headless from their tables: type lists (index, code, enabling,
// picture), the spin rules, dwell, engage/retract and hole-sort updates, load then store of each
// page with the cycle kind the sheet decides, the depth pick and the sheet table.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "app/SheetPick.h"
#include "app/SheetPictures.h"
#include "core/status.h"
#include "dialogs/HoleParamsPages.h"
#include "model/CViewInteractor.h"
#include "support/trace_build.h"

namespace {

struct Recorded {
  std::string what;
  std::string control;
  int value;
};

// Only appends, so one recorder used for two updates would mix their calls; tests that compare two
// states use a new recorder for each. On and off are stored as 1 and 0, which leaves -1 free to
// mean that nothing was recorded.
class RecordingControls : public PageControls {
public:
  void SetChecked(const char *c, bool on) override { calls.push_back({"check", c, on}); }
  void EnableControl(const char *c, bool on) override { calls.push_back({"enable", c, on}); }
  void ShowPicture(const char *c, int p) override { calls.push_back({"picture", c, p}); }
  void FillList(const char *c, const std::vector<const char *> &items, int sel) override {
    calls.push_back({"list", c, sel});
    // Keeps the pointers, not copies of the texts, and replaces the items of an earlier list.
    listItems = items;
  }
  // Has no control of its own, so it is looked up under an empty name: value("modified", "") is 1
  // after a call and -1 without one.
  void SetModified() override { calls.push_back({"modified", "", 1}); }
  // The last value recorded for the control, -1 when none.
  int value(const std::string &what, const std::string &control) const {
    int v = -1;
    // Runs to the end without stopping at a match, since a later call for the same control
    // overrides an earlier one on a real page too.
    for (const Recorded &r : calls) {
      if (r.what == what && r.control == control) v = r.value;
    }
    return v;
  }
  // Counts a call of any kind, so false means the page left the control exactly as it was.
  bool touched(const std::string &control) const {
    for (const Recorded &r : calls) {
      if (r.control == control) return true;
    }
    return false;
  }
  std::vector<Recorded> calls;
  std::vector<const char *> listItems;
};

// A new page holds no record yet; tests either load one or set single members before updating.
ParamPageModel cyclePage(HoleMethod method) { return ParamPageModel(HoleCyclePageFields(method), HoleCyclePageHooks(method)); }

// The drilling page has its own ids for the type list and the picture; the other three pages share
// theirs.
const char *listOf(HoleMethod method) { return method == HoleMethod::Drill ? "1599" : "1018"; }
const char *pictureOf(HoleMethod method) { return method == HoleMethod::Drill ? "1298" : kHoleCyclePicture; }

// Boring and reverse boring share one record field, so a code stored by one of these pages can be
// loaded by the other. The tests below use this to feed a page a code that is not in its list.
int storedType(HoleMethod method, const HoleCycleParams &r) {
  switch (method) {
    case HoleMethod::Drill: return r.drillType;
    case HoleMethod::Tap: return r.tapType;
    case HoleMethod::Bore:
    case HoleMethod::ReverseBore: return r.boreType;
  }
  return -1;
}

// Counterpart of storedType, and must name the same field for each method.
void setType(HoleMethod method, HoleCycleParams *r, int code) {
  switch (method) {
    case HoleMethod::Drill: r->drillType = code; break;
    case HoleMethod::Tap: r->tapType = code; break;
    case HoleMethod::Bore:
    case HoleMethod::ReverseBore: r->boreType = code; break;
  }
}

// Each row loads one type code and follows it to the list index, the item text, the enabled
// controls and the picture, then back to the stored code.
TEST(HoleCyclePages, TypeListsMapIndexToCodeEnablingAndPicture) {
  struct Case {
    HoleMethod method;
    int code;        // loaded
    int index;       // shown
    const char *item;
    // Only the controls named in these two lists are checked. One that is in neither, such as 1293
    // for the "Manual" row, may be in any state.
    std::vector<const char *> enabled;
    std::vector<const char *> disabled;
    int picture;
  };
  const Case cases[] = {
      {HoleMethod::Drill, 1, 0, "Standard", {"1293"}, {"1283", "1286"}, SHEET_PICTURE_STANDARD_DRILL},
      {HoleMethod::Drill, 2, 1, "Deep", {"1293", "1286"}, {"1283"}, SHEET_PICTURE_DEEP_DRILL},
      {HoleMethod::Drill, 3, 2, "Counter Sink", {"1283"}, {"1293", "1286"}, SHEET_PICTURE_COUNTERSINK},
      {HoleMethod::Drill, 4, 3, "Break Chip", {"1293", "1286"}, {"1283"}, SHEET_PICTURE_BREAK_CHIP},
      {HoleMethod::Drill, 11, 4, "Drill1", {"1293", "1286"}, {"1283"}, SHEET_PICTURE_STANDARD_DRILL},
      {HoleMethod::Drill, 12, 5, "Drill2", {"1293", "1286"}, {"1283"}, SHEET_PICTURE_STANDARD_DRILL},
      {HoleMethod::Drill, 99, 0, "Standard", {"1293"}, {"1283", "1286"}, SHEET_PICTURE_STANDARD_DRILL},
      {HoleMethod::Tap, 13, 0, "Tap", {"1293"}, {}, SHEET_PICTURE_TAP},
      {HoleMethod::Tap, 14, 1, "Tap1", {"1293"}, {}, SHEET_PICTURE_TAP},
      {HoleMethod::Tap, 15, 2, "Tap2", {"1293"}, {}, SHEET_PICTURE_TAP},
      {HoleMethod::Bore, 5, 0, "Drag", {"1293"}, {"1300", "1302"}, SHEET_PICTURE_BORE},
      {HoleMethod::Bore, 6, 1, "No Drag", {"1300", "1302"}, {}, SHEET_PICTURE_BORE},
      {HoleMethod::Bore, 7, 2, "Manual", {}, {"1300", "1302"}, SHEET_PICTURE_BORE},
      {HoleMethod::Bore, 18, 3, "Bore1", {"1300", "1302"}, {}, SHEET_PICTURE_BORE},
      {HoleMethod::Bore, 19, 4, "Bore2", {"1300", "1302"}, {}, SHEET_PICTURE_BORE},
      {HoleMethod::Bore, 8, 0, "Drag", {}, {"1300", "1302"}, SHEET_PICTURE_BORE},
      {HoleMethod::ReverseBore, 8, 0, "RBore", {"1300"}, {}, SHEET_PICTURE_REVERSE_BORE},
      {HoleMethod::ReverseBore, 16, 1, "RBore1", {"1300"}, {}, SHEET_PICTURE_REVERSE_BORE},
      {HoleMethod::ReverseBore, 17, 2, "RBore2", {"1300"}, {}, SHEET_PICTURE_REVERSE_BORE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.item) + " from code " + std::to_string(c.code));
    HoleCycleParams record{};
    // Everything else in the record stays zero, so the enabling seen below follows from the type
    // code and the page's defaults.
    setType(c.method, &record, c.code);
    ParamPageModel page = cyclePage(c.method);
    HoleCyclePageLoad(&page, &record, 0, UNIT_MODE_MM);
    RecordingControls controls;
    page.UpdateControls(&controls);
    EXPECT_EQ(controls.value("list", listOf(c.method)), c.index);
    // Asserted because the next line indexes the items and would read past the end if the list
    // were too short.
    ASSERT_LT(std::size_t(c.index), controls.listItems.size());
    EXPECT_STREQ(controls.listItems[std::size_t(c.index)], c.item);
    EXPECT_EQ(controls.value("picture", pictureOf(c.method)), c.picture);
    for (const char *e : c.enabled) EXPECT_EQ(controls.value("enable", e), 1) << e;
    for (const char *e : c.disabled) EXPECT_EQ(controls.value("enable", e), 0) << e;
    EXPECT_EQ(controls.value("modified", ""), 1) << "the cycle pages mark themselves modified";

    // Stored back: the code of the shown index (a code outside the map becomes the first).
    HoleCycleParams stored{};
    HoleCyclePageStore(&page, &stored, c.method, 0);
    // For drilling code 99 the page shows index 0, so code 1 is stored. Code 8 on the boring page
    // also shows index 0 and comes back as 5.
    EXPECT_EQ(storedType(c.method, stored), HoleTypeRows(c.method)[std::size_t(c.index)].code);
  }
}

// Sets the selection directly, without loading a record, so the index-to-code direction is tested
// on its own for each row of each method.
TEST(HoleCyclePages, ItemsAreInTableOrderAndSelectingAnIndexStoresItsCode) {
  for (const HoleSheetRow &row : HoleSheetRows()) {
    for (const HoleTypeRow &type : HoleTypeRows(row.method)) {
      SCOPED_TRACE(type.item);
      ParamPageModel page = cyclePage(row.method);
      page.SelectListIndex(listOf(row.method), type.index);
      RecordingControls controls;
      page.UpdateControls(&controls);
      ASSERT_EQ(controls.listItems.size(), HoleTypeRows(row.method).size());
      // The items must stand in table order, because the selected index is what finds the code; a
      // list that sorted its texts would store the wrong type.
      for (std::size_t i = 0; i < controls.listItems.size(); ++i) {
        EXPECT_STREQ(controls.listItems[i], HoleTypeRows(row.method)[i].item) << "inserted unsorted";
      }
      HoleCycleParams stored{};
      HoleCyclePageStore(&page, &stored, row.method, 0);
      EXPECT_EQ(storedType(row.method, stored), type.code);
    }
  }
}

// The page is not loaded, so the orientation check starts off. One click turns it on, and with it
// the angle edit 1302, while the check 1300 itself is enabled before the click.
TEST(HoleCyclePages, ReverseBoringAngleFollowsTheOrientationCheck) {
  ParamPageModel page = cyclePage(HoleMethod::ReverseBore);
  RecordingControls off;
  page.UpdateControls(&off);
  EXPECT_EQ(off.value("enable", "1302"), 0);
  EXPECT_EQ(off.value("enable", "1300"), 1);
  page.Click("1300");
  // A second recorder holds only the calls made after the click, so the states before and after
  // cannot be confused.
  RecordingControls on;
  page.UpdateControls(&on);
  EXPECT_EQ(on.value("enable", "1302"), 1);
  EXPECT_EQ(on.value("check", "1300"), 1);
  EXPECT_FALSE(on.touched("1574")) << "the angle's spin stays enabled";
}

// Mode 0 is off, 2 is a time and 3 is a number of revolutions; each checks its own button and
// enables at most one edit. Any other mode leaves the group alone instead of falling back to off.
TEST(HoleCyclePages, DwellModesCheckAndEnableOnlyForKnownModes) {
  struct Case {
    int mode;
    bool touched;
    // For the unknown modes these are -1, the recorder's answer when no call was made.
    int off, time, revs;      // check states
    int timeEdit, revsEdit;   // enabling
  };
  const Case cases[] = {
      {0, true, 1, 0, 0, 0, 0},
      {2, true, 0, 1, 0, 1, 0},
      {3, true, 0, 0, 1, 0, 1},
      {1, false, -1, -1, -1, -1, -1},
      {7, false, -1, -1, -1, -1, -1},
  };
  for (const HoleSheetRow &row : HoleSheetRows()) {
    for (const Case &c : cases) {
      SCOPED_TRACE("mode " + std::to_string(c.mode));
      HoleCycleParams record{};
      record.dwellMode = c.mode;
      ParamPageModel page = cyclePage(row.method);
      HoleCyclePageLoad(&page, &record, 0, UNIT_MODE_MM);
      RecordingControls controls;
      page.UpdateControls(&controls);
      EXPECT_EQ(controls.touched(kHoleDwellOff), c.touched);
      EXPECT_EQ(controls.touched("1291"), c.touched);
      EXPECT_EQ(controls.touched("1281"), c.touched);
      EXPECT_EQ(controls.value("check", kHoleDwellOff), c.off);
      EXPECT_EQ(controls.value("check", kHoleDwellTime), c.time);
      EXPECT_EQ(controls.value("check", kHoleDwellRevs), c.revs);
      EXPECT_EQ(controls.value("enable", "1291"), c.timeEdit);
      EXPECT_EQ(controls.value("enable", "1281"), c.revsEdit);
    }
  }
}

TEST(HoleCyclePages, SpinRules) {
  struct Case {
    const char *name;
    HoleMethod method;
    // A spin id means different things on different pages: 1589 steps the depth 1293 when drilling
    // but the dwell time 1291 when boring. Spin and edit therefore have to be given together with
    // the method.
    const char *spin;
    double start;
    bool up;
    const char *edit;
    double expected;
  };
  const Case cases[] = {
      {"depth up", HoleMethod::Drill, "1589", 1.0, true, "1293", 1.1},
      {"depth down to the step floor", HoleMethod::Drill, "1589", 0.1, false, "1293", 0.1},
      {"depth down below 0", HoleMethod::Tap, "1588", 0.05, false, "1293", 0.1},
      {"dwell time down", HoleMethod::Bore, "1589", 0.5, false, "1291", 0.4},
      {"dwell time floor", HoleMethod::ReverseBore, "1589", 0.1, false, "1291", 0.1},
      {"revolutions down from 1 stay 1", HoleMethod::Drill, "1591", 1, false, "1281", 1},
      {"revolutions down from 3", HoleMethod::Tap, "1590", 3, false, "1281", 2},
      {"revolutions up", HoleMethod::Bore, "1591", 1, true, "1281", 2},
      {"countersink floor", HoleMethod::Drill, "1592", 0.1, false, "1283", 0.1},
      {"step increment", HoleMethod::Drill, "1593", 0.3, false, "1286", 0.2},
      {"orientation angle floor", HoleMethod::Bore, "1574", 0.05, false, "1302", 0.1},
      {"orientation angle up", HoleMethod::ReverseBore, "1574", 90, true, "1302", 90.1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ParamPageModel page = cyclePage(c.method);
    // Looks up the field by its edit id to learn the member name, which is what Set and Get take.
    const PageField *field = page.Field(c.edit);
    ASSERT_NE(field, nullptr);
    page.Set(field->member, c.start);
    ASSERT_TRUE(page.Spin(c.spin, c.up));
    // Compared with a tolerance because 0.1 has no exact binary form; 0.3 - 0.1, for example,
    // falls slightly below 0.2.
    EXPECT_NEAR(page.Get(field->member), c.expected, 1e-12);
  }
}

// Runs each page for milling and for turning and checks the fields that belong to that page, plus
// the depth and dwell fields that all four share.
TEST(HoleCyclePages, LoadThenStoreKeepsEveryFieldAndWritesTheCycleKind) {
  HoleCycleParams loaded{};
  loaded.cycleKind = 5;
  loaded.depth = 12.345678901234;
  loaded.dwellMode = 2;
  loaded.dwellTime = 1.5;
  loaded.dwellRevolutions = 4;
  loaded.drillType = 4;
  loaded.counterSinkDiameter = 6.25;
  loaded.peckIncrement = 0.75;
  loaded.addTipLength = 1;
  loaded.tapType = 14;
  loaded.tapDirection = 10;
  // Valid only on the reverse-boring page. The boring page has no such code, shows its first type
  // and stores 5, so the two cases below expect different results from the same record.
  loaded.boreType = 16;   // a reverse-boring code
  loaded.orientAngle = 33.3;
  loaded.orientOn = 1;
  for (const HoleSheetRow &row : HoleSheetRows()) {
    // The flag is also the index into the row's pair of cycle kinds: 0 for milling, 1 for turning.
    for (int turning : {0, 1}) {
      SCOPED_TRACE(std::string(row.pageTemplate) + (turning ? " turning" : " milling"));
      ParamPageModel page = cyclePage(row.method);
      // Loaded in inch mode, yet the values must come back exactly as they went in; the long depth
      // would show any rounding through display text.
      HoleCyclePageLoad(&page, &loaded, 0, UNIT_MODE_INCH);
      HoleCycleParams stored = loaded;
      // Cleared so that the kind checked below must have been written by the store, which takes it
      // from the method and the turning flag and not from the loaded 5.
      stored.cycleKind = 0;
      HoleCyclePageStore(&page, &stored, row.method, turning);
      EXPECT_EQ(stored.cycleKind, row.cycleKind[turning]);
      EXPECT_EQ(stored.depth, loaded.depth);
      EXPECT_EQ(stored.dwellMode, loaded.dwellMode);
      EXPECT_EQ(stored.dwellTime, loaded.dwellTime);
      EXPECT_EQ(stored.dwellRevolutions, loaded.dwellRevolutions);
      switch (row.method) {
        case HoleMethod::Drill:
          EXPECT_EQ(stored.drillType, loaded.drillType);
          EXPECT_EQ(stored.counterSinkDiameter, loaded.counterSinkDiameter);
          EXPECT_EQ(stored.peckIncrement, loaded.peckIncrement);
          EXPECT_EQ(stored.addTipLength, loaded.addTipLength);
          break;
        case HoleMethod::Tap:
          EXPECT_EQ(stored.tapType, loaded.tapType);
          EXPECT_EQ(stored.tapDirection, loaded.tapDirection);
          break;
        case HoleMethod::Bore:
          EXPECT_EQ(stored.boreType, 5) << "a reverse-boring code is outside the boring list";
          EXPECT_EQ(stored.orientAngle, loaded.orientAngle);
          EXPECT_EQ(stored.orientOn, loaded.orientOn);
          break;
        case HoleMethod::ReverseBore:
          EXPECT_EQ(stored.boreType, loaded.boreType);
          EXPECT_EQ(stored.orientAngle, loaded.orientAngle);
          EXPECT_EQ(stored.orientOn, loaded.orientOn);
          break;
      }
    }
  }
}

// A sheet as the picker sees it: restored, it finishes the page's pick.
class FakeSheet : public PickerDialog {
public:
  void Hide() override { shown = false; }
  void Show() override { shown = true; }
  void OnPickFinished(CViewInteractor *picker) override {
    // Only the picker that these picks started may finish them; the result tells whether a point
    // was taken.
    if (picks != nullptr && picks->IsPicker(picker)) set = picks->Finish(model);
  }
  bool shown = true;
  bool set = false;
  // Neither pointer is owned. The test sets both before Begin, and the objects must outlive the
  // pick.
  PagePicks *picks = nullptr;
  ParamPageModel *model = nullptr;
};

// Goes through a whole pick on each page: the sheet hides, a click supplies a point, and the
// restored sheet lets the picks write the depth into the model.
TEST(HoleCyclePages, DepthPickIsTopZMinusThePickedZAndARestoreWithoutAClickKeepsIt) {
  for (const HoleSheetRow &row : HoleSheetRows()) {
    SCOPED_TRACE(row.pageTemplate);
    const PageField *pick = nullptr;
    ParamPageModel page = cyclePage(row.method);
    pick = page.Field(kHoleDepthPick);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->exchangeBeforePick, row.method != HoleMethod::Tap) << "the tapping pick takes no text first";
    HoleCycleParams record{};
    record.depth = 2;
    // The 0.0 is the top height from which the picked Z is subtracted.
    HoleCyclePageLoad(&page, &record, 0.0, UNIT_MODE_MM);

    // Begin is not handed this slot; the test uses it to reach the interactor that Begin made
    // active and to send it a click.
    CInteractorSlot slot;
    PagePicks picks;
    FakeSheet sheet;
    sheet.picks = &picks;
    sheet.model = &page;
    picks.Begin(kHoleDepthPick, &sheet);
    ASSERT_NE(slot.GetActive(), nullptr);
    EXPECT_FALSE(sheet.shown);
    // Only the Z of the point counts: 0 - (-0.5) = 0.5, which replaces the loaded depth of 2. The
    // X and Y values are there to show that they have no effect.
    slot.GetActive()->OnLButtonDown(nullptr, 5, 5, {3, 4, -0.5});
    EXPECT_TRUE(sheet.set);
    EXPECT_DOUBLE_EQ(page.Get(pick->member), 0.5);

    // Again, but the sheet comes back without a click.
    picks.Begin(kHoleDepthPick, &sheet);
    // Finish is called directly, as if the sheet had been restored by hand. It returns false and
    // writes nothing, so the depth from the first pick stays.
    EXPECT_FALSE(picks.Finish(&page));
    EXPECT_DOUBLE_EQ(page.Get(pick->member), 0.5);
  }
}

// The code selects the family of pictures and the mode selects the picture within it. Mode 1 is
// skim; any other mode, such as 5, counts as clearance, and the unknown code 999 shows the
// drilling picture.
TEST(HoleEngRetPage, PicturesByFamilyAndModeAndTheSkimDistance) {
  struct Case {
    int code;
    int mode;
    int picture;
    int skimEnabled;
    int skimChecked;
  };
  const Case cases[] = {
      {100, 1, SHEET_PICTURE_DRILL_SKIM, 1, 1},       {111, 0, SHEET_PICTURE_DRILL_CLEARANCE, 0, 0},
      {110, 1, SHEET_PICTURE_TAP_SKIM, 1, 1},         {112, 0, SHEET_PICTURE_TAP_CLEARANCE, 0, 0},
      {120, 1, SHEET_PICTURE_BORE_SKIM, 1, 1},        {113, 1, SHEET_PICTURE_BORE_SKIM, 1, 1},
      {113, 0, SHEET_PICTURE_BORE_CLEARANCE, 0, 0},   {120, 0, SHEET_PICTURE_BORE_CLEARANCE, 0, 0},
      {130, 1, SHEET_PICTURE_BACK_BORE_SKIM, 1, 1},   {114, 0, SHEET_PICTURE_BACK_BORE_CLEARANCE, 0, 0},
      {999, 5, SHEET_PICTURE_DRILL_CLEARANCE, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " mode " + std::to_string(c.mode));
    HoleEngRetParams record{};
    record.transferMode = c.mode;
    ParamPageModel page(HoleEngRetPageFields(), HoleEngRetPageHooks());
    HoleEngRetPageLoad(&page, &record, UNIT_MODE_MM);
    // The family is set after loading and before the update, because the picture depends on both
    // the code and the loaded mode.
    HoleEngRetPageSetFamily(&page, c.code);
    RecordingControls controls;
    page.UpdateControls(&controls);
    EXPECT_EQ(controls.value("picture", "1295"), c.picture);
    EXPECT_EQ(controls.value("enable", "1290"), c.skimEnabled);
    EXPECT_EQ(controls.value("check", "1073"), c.skimChecked);
    // The two buttons exclude each other, so this one is the opposite of the skim button.
    EXPECT_EQ(controls.value("check", "1051"), 1 - c.skimChecked) << "any mode but skim checks the clearance plane";
    EXPECT_EQ(controls.value("modified", ""), 1);
  }
  // The sheet table's families agree with the codes it passes.
  for (const HoleSheetRow &row : HoleSheetRows()) {
    // Each family has a milling and a turning code, 100 and 111 for drilling for instance, and
    // both must lead to the family named in the row, or a sheet would show another method's
    // picture.
    EXPECT_EQ(HoleFamilyOfCode(row.cycleKind[0]), row.family);
    EXPECT_EQ(HoleFamilyOfCode(row.cycleKind[1]), row.family);
  }
}

// Switching to the clearance plane disables the skim distance but must not clear it, so the value
// is still there if the user switches back.
TEST(HoleEngRetPage, ClearancePlaneKeepsTheSkimDistanceAndStoresIt) {
  HoleEngRetParams record{};
  record.transferMode = 1;
  record.approachDistance = 0.3;
  record.skimDistance = 2.5;
  ParamPageModel page(HoleEngRetPageFields(), HoleEngRetPageHooks());
  HoleEngRetPageLoad(&page, &record, UNIT_MODE_MM);
  page.Click("1051");
  RecordingControls controls;
  page.UpdateControls(&controls);
  EXPECT_EQ(controls.value("enable", "1290"), 0);
  // Three steps down from 0.3 give 0.2, then 0.1, and the third is stopped at 0.1.
  ASSERT_TRUE(page.Spin("1459", false));
  ASSERT_TRUE(page.Spin("1459", false));
  ASSERT_TRUE(page.Spin("1459", false));
  HoleEngRetParams stored{};
  HoleEngRetPageStore(&page, &stored);
  EXPECT_EQ(stored.transferMode, 0);
  EXPECT_EQ(stored.skimDistance, 2.5);
  EXPECT_NEAR(stored.approachDistance, 0.1, 1e-12) << "down to the step floor, not 0";
}

// With sorting off the page shows its own picture, disables the controls and leaves the four
// buttons alone, whatever the other codes are. With sorting on, direction and pattern set their
// button pairs separately and choose the picture together.
TEST(HoleSortPage, UpdateByFlagDirectionAndPattern) {
  struct Case {
    const char *name;
    int sortOn, direction, pattern;
    // An unknown code still checks a button, since direction 5 counts as high and pattern 4 as
    // zigzag, but no picture is shown for such a pair.
    int picture;   // -1: none shown
    int lowChecked, highChecked, zigChecked, zigzagChecked;
  };
  const Case cases[] = {
      {"off", 0, 0, 1, SHEET_PICTURE_SORT_OFF, -1, -1, -1, -1},
      {"off whatever the codes", 0, 1, 0, SHEET_PICTURE_SORT_OFF, -1, -1, -1, -1},
      {"low zig", 1, 0, 1, SHEET_PICTURE_SORT_LOW_ZIG, 1, 0, 1, 0},
      {"low zigzag", 1, 0, 0, SHEET_PICTURE_SORT_LOW_ZIGZAG, 1, 0, 0, 1},
      {"high zig", 1, 1, 1, SHEET_PICTURE_SORT_HIGH_ZIG, 0, 1, 1, 0},
      {"high zigzag", 1, 1, 0, SHEET_PICTURE_SORT_HIGH_ZIGZAG, 0, 1, 0, 1},
      {"unknown direction", 1, 5, 1, -1, 0, 1, 1, 0},
      {"unknown pattern", 1, 0, 4, -1, 1, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HoleCycleParams record{};
    record.sortOn = c.sortOn;
    record.sortOrder = c.direction;
    record.sortPattern = c.pattern;
    ParamPageModel page(HoleSortPageFields(), HoleSortPageHooks());
    HoleSortPageLoad(&page, &record, UNIT_MODE_MM);
    RecordingControls controls;
    page.UpdateControls(&controls);
    EXPECT_EQ(controls.value("picture", "1632"), c.picture);
    EXPECT_EQ(controls.value("check", "1050"), c.lowChecked);
    EXPECT_EQ(controls.value("check", "1561"), c.highChecked);
    EXPECT_EQ(controls.value("check", "1027"), c.zigChecked);
    EXPECT_EQ(controls.value("check", "1028"), c.zigzagChecked);
    // These six follow the sort flag together, so the flag itself serves as the expected value.
    for (const char *control : {"1562", "1618", "1050", "1561", "1027", "1028"}) {
      EXPECT_EQ(controls.value("enable", control), c.sortOn) << control;
    }
    EXPECT_EQ(controls.value("modified", ""), -1) << "the sort page does not mark itself modified";
  }
}

// A step is 90 degrees and the result is held between 0 and 360, without wrapping round: 300 + 90
// = 390 gives 360, and 40 - 90 = -50 gives 0.
TEST(HoleSortPage, StartAngleStepsWithinATurnAndPassesThroughSinglePrecision) {
  struct Case {
    double start;
    bool up;
    double expected;
  };
  const Case cases[] = {{300, true, 360}, {360, true, 360}, {40, false, 0}, {0, false, 0}, {90, true, 180}, {180, false, 90}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.start);
    ParamPageModel page(HoleSortPageFields(), HoleSortPageHooks());
    page.Set("sortStartAngle", c.start);
    ASSERT_TRUE(page.Spin("1618", c.up));
    EXPECT_EQ(page.Get("sortStartAngle"), c.expected);
  }
  HoleCycleParams record{};
  // Has more digits than a float can hold, so the stored value differs from this one and equals it
  // only after the same conversion to float and back.
  record.sortStartAngle = 12.3456789;
  record.sortOrder = 1;
  record.sortPattern = 0;
  record.sortOn = 1;
  record.removeDuplicates = 1;
  // Given a value only to show that the sort page does not carry it over: the target record starts
  // at zero, and its depth must still be zero after the store.
  record.depth = 7;
  ParamPageModel page(HoleSortPageFields(), HoleSortPageHooks());
  HoleSortPageLoad(&page, &record, UNIT_MODE_MM);
  HoleCycleParams stored{};
  HoleSortPageStore(&page, &stored);
  EXPECT_EQ(stored.sortStartAngle, double(float(12.3456789)));
  EXPECT_EQ(stored.sortOrder, 1);
  EXPECT_EQ(stored.sortPattern, 0);
  EXPECT_EQ(stored.sortOn, 1);
  EXPECT_EQ(stored.removeDuplicates, 1);
  EXPECT_EQ(stored.depth, 0) << "the sort page touches only the sort fields";
}

// The start angle is taken when the user leaves the field or presses Enter, and a text still
// being typed is passed over, so clearing the field shows no number message.
TEST(HoleSortPage, ClearingTheStartAngleIsNotAnError) {
  ParamPageModel page(HoleSortPageFields(), HoleSortPageHooks());
  page.Set("sortStartAngle", 90);
  const PageField *angle = page.Field("1562");
  ASSERT_NE(angle, nullptr);
  // Both flags are needed: the first has the field checked when it is left, the second lets
  // half-typed text pass without a message.
  EXPECT_TRUE(angle->checkOnFocusLoss);
  EXPECT_TRUE(angle->waitWhileTyping);
  struct Case {
    const char *text;
    bool takes;
  };
  // Empty text, a lone sign and a lone point are not numbers yet, and "90" equals the current
  // value, so none of them is taken. "400" is taken even though it is out of range, because the
  // limit is applied in a later step.
  const Case cases[] = {{"", false}, {"-", false}, {".", false}, {"90", false}, {"45", true}, {"400", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(page.FocusLossChanges("1562", c.text), c.takes);
  }
  // ReadText returns the error message, so an empty string means that the text was accepted. The
  // limit comes with ApplyBound, which must run afterwards: 400 becomes 360, and -5 becomes 0.
  ASSERT_EQ(page.ReadText("1562", "400"), "");
  page.ApplyBound("1562");
  EXPECT_EQ(page.Get("sortStartAngle"), 360) << "taken text is held within a turn";
  ASSERT_EQ(page.ReadText("1562", "-5"), "");
  page.ApplyBound("1562");
  EXPECT_EQ(page.Get("sortStartAngle"), 0);
}

// Eight commands share four rows: 32954 and 33324 both lead to the drilling row and differ only in
// the turning flag, which then selects the cycle kind 100 or 111.
TEST(HoleSheets, RowsOfTheEightCommands) {
  struct Case {
    int command;
    HoleMethod method;
    int turning;
    int helpId;
    int cycleKind;
  };
  const Case cases[] = {
      {32954, HoleMethod::Drill, 0, 1235, 100},       {32955, HoleMethod::Tap, 0, 1238, 110},
      {32957, HoleMethod::Bore, 0, 1234, 120},        {32959, HoleMethod::ReverseBore, 0, 1237, 130},
      {33324, HoleMethod::Drill, 1, 1235, 111},       {33325, HoleMethod::Tap, 1, 1238, 112},
      {33326, HoleMethod::Bore, 1, 1234, 113},        {33327, HoleMethod::ReverseBore, 1, 1237, 114},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    // Starts at a value that is neither flag, so a lookup that did not write it would be noticed.
    int turning = -1;
    const HoleSheetRow *row = HoleSheetRowOf(c.command, &turning);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->method, c.method);
    EXPECT_EQ(turning, c.turning);
    EXPECT_EQ(row->dialogId, c.helpId);
    EXPECT_EQ(row->cycleKind[turning], c.cycleKind);
  }
  // A command that opens no hole sheet gives null, and the flag pointer may be null here.
  EXPECT_EQ(HoleSheetRowOf(32942, nullptr), nullptr);
}

// The heights of the first region are -1, 2.5 and 0.5, so the top is 2.5. The second region lies
// higher, at 9, and would win if the search went on along the list.
TEST(HoleSheets, TopZIsTheHighestPointOfTheFirstRegion) {
  using testsupport::traceOf;
  // Built before the first node because that one stores its address as the next in the list.
  TraceListNode second{nullptr, nullptr, traceOf({{0, 0, 9}, {1, 0, 9}}), 0, {}, 0, 0};
  TraceListNode first{&second, nullptr, traceOf({{0, 0, -1}, {1, 0, 2.5}, {1, 1, 0.5}}), 0, {}, 0, 0};
  MopRegionList regions{0, &first};
  double top = 0;
  EXPECT_EQ(HoleRegionTopZ(&regions, &top), ST_OK);
  EXPECT_EQ(top, 2.5) << "the first region only";
  MopRegionList none{0, nullptr};
  // A value that no region has, to show that a failed call leaves the caller's variable alone.
  top = 7;
  EXPECT_NE(HoleRegionTopZ(&none, &top), ST_OK);
  EXPECT_EQ(top, 7);
  EXPECT_NE(HoleRegionTopZ(nullptr, &top), ST_OK);
  // The nodes live on the stack, but their point rings do not, so each ring is freed here once the
  // last call that reads them is done.
  ringFree(&first.trace);
  ringFree(&second.trace);
}

}  // namespace
