// The post definition editor sheet on a display: edits through its real controls are saved as the
// record they stand for; Save As, the close box and Esc honour a cancelled file dialog; refused
// values stop a save with the framework's message; F1 and Help ask for the page's topic; the
// variables list inserts into the Motion page's block edit; every topic of the help book resolves.
#include "post/ZQPostGen/wx/PPGPropertySheet.h"

#include "core/array.h"
#include "core/status.h"
#include "post/MStr.h"
#include "post/ZQPostGen/PpgIds.h"
#include "post/ZQPostGen/wx/VariableListDlg.h"
#include "post/ppg.h"
#include "post_gui/gui_pump.h"
#include "post_gui/sheet_script.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filesys.h>
#include <wx/html/helpdata.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

using testsupport::HelpLog;
using testsupport::pumpUntil;
using testsupport::ScriptedSheet;
using testsupport::click;
using testsupport::pressButton;
using namespace ppgid;

namespace {

// Binary mode keeps the line ends, so comparisons are byte for byte. A file that cannot be opened
// reads as an empty string.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ppgFreePost takes the address of a pointer, so the deleter hands it its own local copy.
struct PostFree {
  void operator()(PostDefinition *p) const { ppgFreePost(&p); }
};
using PostPtr = std::unique_ptr<PostDefinition, PostFree>;

// Uses EXPECT_EQ because the fatal ASSERT macros cannot be used in a function that returns a
// value.
PostPtr newPost() {
  PostDefinition *p = nullptr;
  EXPECT_EQ(ppgCreatePost(&p), ST_OK);
  ppgSetDefaults(p);
  return PostPtr(p);
}

// The array holds separately allocated strings. They are freed while count and data still describe
// them, then the array is cleared; the other order would lose the pointers. The copies from
// MStrDup belong to the array afterwards and are released by the same std::free on a later call.
void setLines(PtrArray *text, const std::vector<std::string> &lines) {
  for (int i = 0; i < text->count; ++i) std::free(text->data[i]);
  arrayClearPtr(text);
  for (const std::string &line : lines) ASSERT_EQ(arrayAppendPtr(MStrDup(line), text), ST_OK);
}

// The definition the tests open: the defaults with a few settings of a real machine.
void writeFixture(const std::string &path) {
  // Some values are chosen for the state they put the controls in. Units 0 selects the inch
  // button, and UseSequencNo 0 beside Increment 10 gives an edit that shows 10 but is disabled.
  // Feed limits of 200 and 0.5 make the conversion to metric visible.
  PostPtr p = newPost();
  p->INFORMATION.Version = 3.0;
  p->INFORMATION.MacroVersion = 1.02;
  p->GENERAL.Extension = "nc";
  p->GENERAL.UseSequencNo = 0;
  p->GENERAL.ShowLeadingZeros = 0;
  p->GENERAL.Increment = 10;
  p->GENERAL.Units = 0;
  p->FEEDRATE.HighValue = 200.0;
  p->FEEDRATE.LowValue = 0.5;
  p->MOTION.LinearMotionCode = "G1";
  p->MOTION.RapidMotionCode = "G0";
  p->MOTION.LinearBlock = "[G_CODE][NEXT_X][NEXT_Y][NEXT_Z]";
  p->MOTION.ScaleFactorX = 1.0;
  p->MOTION.NumOfDecimalPlaces = 3;
  setLines(p->MOTION.RapidBlock, {"[G_CODE][NEXT_Z]", "[NEXT_X][NEXT_Y]"});
  p->CIRCLE.ClockwiseArcCode = "G02";
  p->CIRCLE.CClockwiseArcCode = "G03";
  setLines(p->CIRCLE.BlockXY, {"[CIR_PLANE]", "[G_CODE][NEXT_X][NEXT_Y][NEXT_I][NEXT_J]"});
  ASSERT_NE(ppgWriteFile(path.c_str(), p.get()), 0);
}

// The record as the sheet saves it: the file read back, then the test's own changes.
std::string expectedFile(const std::string &fixture, const std::string &out,
                         const std::function<void(PostDefinition *)> &change) {
  // The expectation is produced by the same reader and writer as the product, so a test states
  // only the fields that should differ. That makes the comparison strict: a key changed by
  // accident anywhere in the saved file shows up as a difference.
  PostPtr p = newPost();
  EXPECT_EQ(ppgReadFile(fixture.c_str(), 0, p.get()), 1);
  change(p.get());
  p->INFORMATION.Version = 3.0;
  p->INFORMATION.MacroVersion = 1.02;
  EXPECT_NE(ppgWriteFile(out.c_str(), p.get()), 0);
  return slurp(out);
}

// Looks the control up within one page, not the whole sheet, because ids repeat between pages:
// kHighValue, for example, is on both page 4 and page 5. A missing control or one of another class
// gives null and a failure naming the id.
template <class T>
T *control(CPPGPage *page, int id) {
  T *c = wxDynamicCast(page->FindWindow(id), T);
  EXPECT_NE(c, nullptr) << "control " << id;
  return c;
}

// In wx, SetValue on a check box changes the state without an event, so the click event is sent as
// well; without it the page would not notice the edit. Text controls need no such helper, since
// their SetValue sends wxEVT_TEXT itself.
void check(wxCheckBox *box, bool on) {
  box->SetValue(on);
  click(box, wxEVT_CHECKBOX);
}

// Same pair of steps as check: the state first, so that the handler reads the new choice, then the
// event.
void choose(wxRadioButton *radio) {
  radio->SetValue(true);
  click(radio, wxEVT_RADIOBUTTON);
}

// Delivers one arrow event straight to the handler and returns when it is processed. The event
// carries the button's id and object, which is what lets a page with several spin buttons tell
// them apart.
void spin(wxSpinButton *button, wxEventType type) {
  wxSpinEvent event(type, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

// Sends the key as wxEVT_CHAR_HOOK, the event wx gives to a window before the focused control gets
// the key. It is handled synchronously and does not depend on which window has the focus.
void pressKey(wxWindow *target, int key) {
  wxKeyEvent event(wxEVT_CHAR_HOOK);
  event.m_keyCode = key;
  event.SetEventObject(target);
  target->GetEventHandler()->ProcessEvent(event);
}

// Opens a sheet on a freshly written definition for each test. A test edits and saves path, while
// fixture keeps the original bytes as the base for expectedFile.
struct SheetWindow : ::testing::Test {
  testsupport::TempDir dir;
  std::string path, fixture;  // the file edited; an untouched copy
  HelpLog help;
  ScriptedSheet *sheet = nullptr;

  void SetUp() override {
    path = dir.at("mill.spm");
    fixture = dir.at("fixture.spm");
    writeFixture(path);
    writeFixture(fixture);
    sheet = new ScriptedSheet(&help);
    ASSERT_TRUE(sheet->Create(nullptr, PpgSheetCaption(path)));
    // The order matters: the path is set before LoadFile reads it, the loaded record is passed to
    // the pages by PostToPages, and InitSheet runs last on the shown window.
    // CloseAsksOnlyWhenSomethingChanged repeats the same sequence for its own sheets.
    sheet->model().path = path;
    ASSERT_TRUE(sheet->model().LoadFile(sheet));
    sheet->model().PostToPages();
    sheet->Show();
    sheet->InitSheet();
    // A window may reach the screen some time after Show. Tests that check the keyboard focus need
    // it there, so set-up waits instead of assuming it.
    ASSERT_TRUE(pumpUntil([&] { return sheet->IsShownOnScreen(); }));
  }
  void TearDown() override {
    if (sheet) sheet->Destroy();
    // Runs the event loop for 100 ms so that the pending deletion of the sheet takes place before
    // help and the temporary folder go.
    pumpUntil([] { return false; }, 100);
  }
  CPPGPage *general() { return sheet->page(0); }
  CPPGPage *motion() { return sheet->page(1); }
  // Page positions are fixed numbers throughout these tests. Inserting or moving a page means
  // changing them here, in the tab table and in the per-page cases.
  CPPGPage *variables() { return sheet->page(11); }
  wxBookCtrlBase *book() { return sheet->GetBookCtrl(); }
  bool saveEnabled() { return sheet->FindWindow(wxID_OK)->IsEnabled(); }
};

// The sheet keeps the standard button ids but gives them other meanings: wxID_OK saves,
// wxID_CANCEL is Save As and wxID_APPLY closes. The other tests press the buttons by these ids, so
// read them with these labels in mind.
TEST_F(SheetWindow, ButtonsAreRelabelledAndSaveWaitsForAChange) {
  EXPECT_EQ(sheet->FindWindow(wxID_OK)->GetLabel(), "Save");
  EXPECT_EQ(sheet->FindWindow(wxID_CANCEL)->GetLabel(), "Save As...");
  EXPECT_EQ(sheet->FindWindow(wxID_APPLY)->GetLabel(), "Close");
  EXPECT_FALSE(saveEnabled());
  EXPECT_TRUE(sheet->FindWindow(wxID_APPLY)->IsEnabled());
  // Tab captions in page order with the help topic of each page. The size check before the loop
  // keeps a missing page from being indexed.
  const std::vector<std::pair<wxString, int>> tabs = {
      {"General", 107}, {"Motion", 108},      {"Circle", 159},      {"Helical/Spiral", 174},
      {"Spindle", 109}, {"Feed Rate", 110},   {"Misc", 133},        {"Start / End", 160},
      {"Tool Change", 112}, {"4th Axis Motion", 172}, {"Cycles", 135}, {"Variables", 136}};
  ASSERT_EQ(sheet->pageCount(), tabs.size());
  for (size_t i = 0; i < tabs.size(); ++i) {
    EXPECT_EQ(book()->GetPageText(i), tabs[i].first);
    EXPECT_EQ(sheet->page(i)->topic(), tabs[i].second) << tabs[i].first;
  }
  // The controls show the file's values, and the sequence rules follow them.
  EXPECT_EQ(control<wxTextCtrl>(general(), kExtension)->GetValue(), "nc");
  EXPECT_EQ(control<wxTextCtrl>(general(), kIncrement)->GetValue(), "10");
  // The file has sequence numbers switched off, so the increment is shown but cannot be edited.
  EXPECT_FALSE(control<wxTextCtrl>(general(), kIncrement)->IsEnabled());
  EXPECT_TRUE(control<wxRadioButton>(general(), kInch)->GetValue());
}

TEST_F(SheetWindow, EditsOnBothPagesAreSavedAsTheirRecord) {
  control<wxTextCtrl>(general(), kExtension)->SetValue("ncx");
  EXPECT_TRUE(saveEnabled());
  check(control<wxCheckBox>(general(), kUseSequenceNo), true);
  EXPECT_TRUE(control<wxTextCtrl>(general(), kIncrement)->IsEnabled());
  // The digits edit depends on two boxes: with sequence numbers on it stays disabled until leading
  // zeros are shown too. The increment needs just the first box.
  EXPECT_FALSE(control<wxTextCtrl>(general(), kNumOfDigits)->IsEnabled());
  check(control<wxCheckBox>(general(), kShowLeadingZeros), true);
  EXPECT_TRUE(control<wxTextCtrl>(general(), kNumOfDigits)->IsEnabled());
  choose(control<wxRadioButton>(general(), kMetric));
  EXPECT_TRUE(control<wxTextCtrl>(general(), kMetricCode)->IsEnabled());
  EXPECT_FALSE(control<wxTextCtrl>(general(), kInchCode)->IsEnabled());

  book()->SetSelection(1);
  ASSERT_EQ(book()->GetSelection(), 1);
  EXPECT_EQ(control<wxTextCtrl>(motion(), kRapidBlock)->GetValue(), "[G_CODE][NEXT_Z]\n[NEXT_X][NEXT_Y]\n");
  control<wxTextCtrl>(motion(), kLinearCode)->SetValue("G01");
  EXPECT_TRUE(control<wxTextCtrl>(motion(), kLinearSample)->GetValue().StartsWith("G01"));
  control<wxTextCtrl>(motion(), kRapidBlock)->SetValue("[G_CODE][NEXT_Z]\n\n[G_CODE][NEXT_X][NEXT_Y]\n");
  // One up step adds 0.0001 to the scale, so 1.0 becomes 1.0001.
  spin(control<wxSpinButton>(motion(), kScaleXSpin), wxEVT_SPIN_UP);
  EXPECT_EQ(control<wxTextCtrl>(motion(), kScaleX)->GetValue(), "1.0001");
  // The linear sample follows the code typed; no bracketed name is left unexpanded.
  const wxString linear = control<wxTextCtrl>(motion(), kLinearSample)->GetValue();
  EXPECT_TRUE(linear.StartsWith("G01")) << linear;
  EXPECT_EQ(linear.Find('['), wxNOT_FOUND) << linear;
  // The empty line of the rapid block gives no sample line.
  const wxString rapid = control<wxTextCtrl>(motion(), kRapidSample)->GetValue();
  // Three lines were typed and the middle one is empty. Two line ends in the sample show that the
  // empty line was skipped there, although the saved block keeps it.
  EXPECT_EQ(rapid.Freq('\n'), 2) << rapid;

  pressButton(sheet, wxID_OK);
  EXPECT_TRUE(sheet->messages.empty());
  EXPECT_FALSE(saveEnabled());
  const std::string want = expectedFile(fixture, dir.at("want.spm"), [](PostDefinition *p) {
    p->GENERAL.Extension = "ncx";
    p->GENERAL.UseSequencNo = 1;
    p->GENERAL.ShowLeadingZeros = 1;
    p->GENERAL.Units = 1;
    // Choosing metric above also converts the feed limits from inches: 200 becomes 5080 and 0.5
    // becomes 12.7. No feed control was touched, so the expected record has to include this side
    // effect.
    p->FEEDRATE.HighValue *= 25.4;
    p->FEEDRATE.LowValue *= 25.4;
    p->MOTION.LinearMotionCode = "G01";
    p->MOTION.ScaleFactorX = 1.0 + 0.0001;
    setLines(p->MOTION.RapidBlock, {"[G_CODE][NEXT_Z]", "", "[G_CODE][NEXT_X][NEXT_Y]"});
  });
  EXPECT_EQ(slurp(path), want);
}

// One edit through the controls of each of the nine machine, arc and rotary pages: the saved file
// differs from the original in exactly those keys, and a rigid-tap text comes back when reopened.
TEST_F(SheetWindow, OneEditOnEachOfTheNinePagesIsSavedAsExactlyThoseKeys) {
  // Brings the page up before returning it, as a user would, so each edit is made on the page on
  // show and each switch also passes the checks made on leaving the previous page.
  auto show = [&](size_t index) {
    book()->SetSelection(index);
    EXPECT_EQ(book()->GetSelection(), int(index));
    return sheet->page(index);
  };
  CPPGPage *circle = show(2);
  control<wxTextCtrl>(circle, kCwArcCode)->SetValue("G2");
  // The sample joins both arc codes: G2 has just been typed, G03 comes from the fixture.
  EXPECT_TRUE(control<wxTextCtrl>(circle, kArcSample)->GetValue().Contains("{G2/G03}"))
      << control<wxTextCtrl>(circle, kArcSample)->GetValue();

  auto *helix = static_cast<CPPHelixSpiral *>(show(3));
  // Row 1 is the spiral type. The page uses the same edits for both types, so the code typed next
  // must reach the spiral field; the wait makes sure the model has switched before anything is
  // typed.
  helix->types()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  pumpUntil([&] { return static_cast<PpgHelixSpiralModel *>(helix->model())->type() == 1; }, 500);
  ASSERT_EQ(static_cast<PpgHelixSpiralModel *>(helix->model())->type(), 1);
  control<wxTextCtrl>(helix, kCcwArcCode)->SetValue("G3S");

  control<wxTextCtrl>(show(4), kHighValue)->SetValue("4500");
  spin(control<wxSpinButton>(show(5), kAngularScaleSpin), wxEVT_SPIN_UP);  // its up arrow subtracts
  control<wxTextCtrl>(show(6), kCoolantMist)->SetValue("M07X");
  // The line end after the last line adds no further line: the text is saved as exactly M30 and %.
  control<wxTextCtrl>(show(7), kEndCode)->SetValue("M30\n%\n");
  check(control<wxCheckBox>(show(8), kUse2DigitFormat), true);
  spin(control<wxSpinButton>(show(9), kRotaryScaleSpin), wxEVT_SPIN_UP);

  CPPGPage *cycles = show(10);
  auto *entries = control<wxComboBox>(cycles, kCycleList);
  ASSERT_EQ(entries->GetCount(), unsigned(kPpgCycleCount));
  EXPECT_EQ(entries->GetSelection(), 0);
  // Entry 8 is the clockwise rigid tap. Setting the selection of a combo box sends no event, so
  // the event follows separately and makes the page show that entry's text before the new text is
  // typed.
  entries->SetSelection(8);
  click(entries, wxEVT_COMBOBOX);
  control<wxTextCtrl>(cycles, kCycleText)->SetValue("G84.2 X[NEXT_X]\n");
  // Moves to another entry before saving. This shows that the text typed for entry 8 is kept when
  // the edit goes on to show entry 3, and that it is not written to the wrong cycle.
  entries->SetSelection(3);
  click(entries, wxEVT_COMBOBOX);

  pressButton(sheet, wxID_OK);
  EXPECT_TRUE(sheet->messages.empty());
  EXPECT_FALSE(saveEnabled());
  const std::string want = expectedFile(fixture, dir.at("want.spm"), [](PostDefinition *p) {
    p->CIRCLE.ClockwiseArcCode = "G2";
    p->HELIXSPIRAL.CClockwiseArcCodeSpiral = "G3S";
    p->SPINDLE.HighValue = 4500;
    // The up arrow lowers this factor by 0.1 and stops at 0.1, which is why the expectation uses
    // max. The subtraction is repeated here rather than written as a rounded literal, so that the
    // same double is formed.
    p->FEEDRATE.FeedScaleFactor = std::max(p->FEEDRATE.FeedScaleFactor - 0.1, 0.1);
    p->MISCELLANEOUS.CoolantMist = "M07X";
    setLines(p->END.ProgramCode, {"M30", "%"});
    p->TOOLCHANGE.Use2DigitFormat = 1;
    p->GENERALMOTION.ScaleFactor += 1.0;
    setLines(p->CYCLES.RigidTapClockwiseCode, {"G84.2 X[NEXT_X]"});
  });
  EXPECT_EQ(slurp(path), want);

  // Reopened, the rigid-tap entry shows its text.
  ScriptedSheet *again = new ScriptedSheet(&help);
  ASSERT_TRUE(again->Create(nullptr, "again"));
  again->model().path = path;
  ASSERT_TRUE(again->model().LoadFile(again));
  again->model().PostToPages();
  // This second sheet is filled from the saved file but not shown; its controls can be read all
  // the same.
  again->InitSheet();
  CPPGPage *reopened = again->page(10);
  auto *list = control<wxComboBox>(reopened, kCycleList);
  list->SetSelection(8);
  click(list, wxEVT_COMBOBOX);
  EXPECT_EQ(control<wxTextCtrl>(reopened, kCycleText)->GetValue(), "G84.2 X[NEXT_X]\n");
  again->Destroy();
}

// The Circle page's plane list: each row shows its own block; a click where no row is takes the
// selection away, and the plane, its block and its sample stay.
TEST_F(SheetWindow, CirclePlaneListKeepsThePlaneWhenTheClickHitsNoRow) {
  // Showing the page already enables Save, so in this test the button says nothing about the later
  // edits; the model is examined instead.
  book()->SetSelection(2);
  auto *circle = static_cast<CPPCircle *>(sheet->page(2));
  auto *model = static_cast<PpgCircleModel *>(circle->model());
  EXPECT_TRUE(saveEnabled()) << "the first showing counts as a change";
  wxListCtrl *planes = circle->planes();
  ASSERT_EQ(planes->GetItemCount(), 3);
  EXPECT_EQ(planes->GetItemText(1), "Plane ZX");
  wxTextCtrl *block = control<wxTextCtrl>(circle, kArcBlock);
  planes->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  // The page follows the selection through list events, so the test waits until the model is on
  // plane 1. Typing earlier could put the text into the block of plane 0.
  ASSERT_TRUE(pumpUntil([&] { return model->plane() == 1; }, 500));
  block->SetValue("[CIR_PLANE]\n[G_CODE][NEXT_X]\n");
  // The model holds CRLF line ends while the text control shows LF, so the same block is compared
  // in two spellings.
  EXPECT_EQ(model->block(1), "[CIR_PLANE]\r\n[G_CODE][NEXT_X]\r\n");
  const wxString sample = control<wxTextCtrl>(circle, kArcSample)->GetValue();
  EXPECT_FALSE(sample.empty());

  // Clears the row's selected state, which is what a click below the last row does. The 200 ms of
  // events give the page time to react, and the checks then expect row 1 to be selected again with
  // its block and sample unchanged.
  planes->SetItemState(1, 0, wxLIST_STATE_SELECTED);
  pumpUntil([] { return false; }, 200);
  EXPECT_EQ(model->plane(), 1);
  EXPECT_EQ(model->values().SwitchPlanes, 1);
  EXPECT_EQ(planes->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
  EXPECT_EQ(block->GetValue(), "[CIR_PLANE]\n[G_CODE][NEXT_X]\n");
  EXPECT_EQ(control<wxTextCtrl>(circle, kArcSample)->GetValue(), sample);

  // Radius only: the centre choices are disabled and every plane's block is rebuilt.
  choose(control<wxRadioButton>(circle, kFormatR));
  EXPECT_FALSE(control<wxRadioButton>(circle, kCenterAbsolute)->IsEnabled());
  EXPECT_EQ(model->values().Format, 2);
  // The rebuild covers the two planes not on show and also replaces the text typed for plane 1
  // above: each block now has the radius word and no centre word.
  for (int plane = 0; plane < 3; ++plane) {
    const std::string &b = model->block(plane);
    EXPECT_NE(b.find("[NEXT_R]"), std::string::npos) << b;
    for (const char *centre : {"[NEXT_I]", "[NEXT_J]", "[NEXT_K]"}) EXPECT_EQ(b.find(centre), std::string::npos) << b;
  }
  wxString shown = wxString::FromUTF8(model->block(1));
  shown.Replace("\r\n", "\n");
  EXPECT_EQ(block->GetValue(), shown);
}

// The button, Esc and the close box all lead to the Save As question, hence the count of 3. With
// saveAsPath empty the question is cancelled, and then the sheet must stay open, keep its unsaved
// state and leave the file alone.
TEST_F(SheetWindow, CancelledSaveAsByButtonEscOrCloseBoxWritesNothing) {
  const std::string before = slurp(path);
  control<wxTextCtrl>(general(), kExtension)->SetValue("abc");
  pressButton(sheet, wxID_CANCEL);
  pressKey(sheet, WXK_ESCAPE);
  sheet->Close();
  EXPECT_EQ(sheet->saveAsAsked, 3);
  EXPECT_TRUE(sheet->IsShown());
  EXPECT_EQ(slurp(path), before);
  EXPECT_TRUE(saveEnabled());
  EXPECT_TRUE(sheet->messages.empty());

  // Confirmed: the new file gets the definition, the old one stays, the caption follows.
  sheet->saveAsPath = dir.at("lathe.spm");
  // With a path set, the same button now writes. The edit made before the three cancelled attempts
  // is still there and goes into the new file, after which Save is disabled again.
  pressButton(sheet, wxID_CANCEL);
  EXPECT_EQ(slurp(path), before);
  const std::string want = expectedFile(fixture, dir.at("want.spm"), [](PostDefinition *p) { p->GENERAL.Extension = "abc"; });
  EXPECT_EQ(slurp(dir.at("lathe.spm")), want);
  EXPECT_EQ(sheet->GetTitle(), "Post-Processor Generator   lathe.spm");
  EXPECT_FALSE(saveEnabled());
}

TEST_F(SheetWindow, RefusedValueStopsTheSaveWithTheFocusOnIt) {
  const std::string before = slurp(path);
  // The increment can be edited only with sequence numbers on, so this comes first.
  check(control<wxCheckBox>(general(), kUseSequenceNo), true);
  wxTextCtrl *increment = control<wxTextCtrl>(general(), kIncrement);
  increment->SetValue("12x");
  pressButton(sheet, wxID_OK);
  EXPECT_EQ(sheet->messages, std::vector<std::string>{"Please enter an integer."});
  EXPECT_EQ(slurp(path), before);
  // The focus may move only after further events have run, so it is polled for up to a second.
  EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == increment; }, 1000));
  // Nor can the page be left.
  book()->SetSelection(1);
  // The page change is refused and the book returns to page 0. The attempt checks the value again,
  // which adds the second message; the count of 2 below relies on it.
  EXPECT_TRUE(pumpUntil([&] { return book()->GetSelection() == 0; }, 1000));
  EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == increment; }, 1000));
  EXPECT_EQ(sheet->messages.size(), 2u);

  increment->SetValue("5");
  pressButton(sheet, wxID_OK);
  // Still two messages: the corrected value was accepted without a new one.
  EXPECT_EQ(sheet->messages.size(), 2u);
  const std::string want = expectedFile(fixture, dir.at("want.spm"), [](PostDefinition *p) {
    p->GENERAL.UseSequencNo = 1;
    p->GENERAL.Increment = 5;
  });
  EXPECT_EQ(slurp(path), want);
}

// Each page's limits stop a save with the framework's message, whether a validator or the page
// itself holds the edit; the value put back lets the page go.
TEST_F(SheetWindow, LimitsOfTheMachineArcAndRotaryPagesStopTheSave) {
  const std::string before = slurp(path);
  // One character more than the 31 that the code fields accept.
  const std::string longCode(32, 'G');
  struct Case {
    // The page number is part of the case because ids repeat with different limits. For
    // kHighValue, 0.05 is below the spindle minimum of 0.1, while 2000000 is above the feed
    // maximum of 1000000 but would fit the spindle range.
    size_t page;
    int id;
    std::string text, message;
  };
  const Case cases[] = {
      {2, kCwArcCode, longCode, "Enter no more than 31 characters."},
      {3, kCcwArcCode, longCode, "Enter no more than 31 characters."},
      {4, kHighValue, "0.05", "Please enter a number between 0.1 and 10000000."},
      {4, kNumberScale, "abc", "Please enter a number."},
      {5, kHighValue, "2000000", "Please enter a number between 0 and 1000000."},
      {5, kAngularDecimals, "9", "Please enter an integer between 0 and 8."},
      {6, kCoolantOn, longCode, "Enter no more than 31 characters."},
      {9, kRotaryDecimals, "x", "Please enter an integer between 0 and 8."},
      {10, kCycleCode, longCode, "Enter no more than 31 characters."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " control " << c.id);
    // Leaving the previous page works only because its good value was put back at the end of the
    // last round. With a refused value still in place the book would not move, and the ASSERT
    // below would stop the test.
    book()->SetSelection(c.page);
    ASSERT_EQ(book()->GetSelection(), int(c.page));
    wxTextCtrl *edit = control<wxTextCtrl>(sheet->page(c.page), c.id);
    const wxString good = edit->GetValue();
    edit->SetValue(wxString::FromUTF8(c.text));
    // Counted just before the press, so that the check asks for exactly one message per refused
    // save.
    const size_t shown = sheet->messages.size();
    pressButton(sheet, wxID_OK);
    ASSERT_EQ(sheet->messages.size(), shown + 1);
    EXPECT_EQ(sheet->messages.back(), c.message);
    EXPECT_EQ(slurp(path), before);
    edit->SetValue(good);
  }
}

// The trailing-zero boxes follow their decimal places as they are typed.
TEST_F(SheetWindow, TrailingZeroBoxesFollowTheDecimalPlacesTyped) {
  // Pairs a decimal places edit with the box that depends on it. Page 5 has two such pairs, so
  // each box has to follow its own edit.
  struct Case {
    size_t page;
    int decimals, box;
  };
  for (const Case c : {Case{4, kNumberDecimals, kSpindleTrailingZeros}, Case{5, kNumberDecimals, kFeedTrailingZeros},
                       Case{5, kAngularDecimals, kAngularTrailingZeros}, Case{9, kRotaryDecimals, kRotaryTrailingZeros}}) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " control " << c.decimals);
    book()->SetSelection(c.page);
    CPPGPage *page = sheet->page(c.page);
    control<wxTextCtrl>(page, c.decimals)->SetValue("0");
    EXPECT_FALSE(control<wxCheckBox>(page, c.box)->IsEnabled());
    control<wxTextCtrl>(page, c.decimals)->SetValue("3");
    EXPECT_TRUE(control<wxCheckBox>(page, c.box)->IsEnabled());
  }
}

TEST_F(SheetWindow, CloseAsksOnlyWhenSomethingChanged) {
  struct Case {
    // change: an edit is made first; yes: the answer given to the question; asked and closed: what
    // must follow. An unchanged sheet closes without a question, and a changed one closes only on
    // yes.
    bool change, yes, asked, closed;
  };
  for (const Case c : {Case{false, false, false, true}, Case{true, false, true, false}, Case{true, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << "change " << c.change << " yes " << c.yes);
    ScriptedSheet *s = new ScriptedSheet(&help);
    ASSERT_TRUE(s->Create(nullptr, "sheet"));
    s->model().path = path;
    ASSERT_TRUE(s->model().LoadFile(s));
    s->model().PostToPages();
    s->Show();
    s->InitSheet();
    // Setting the text is enough to mark the sheet as changed, because SetValue sends the text
    // event.
    if (c.change) control<wxTextCtrl>(s->page(0), kPrefixLetter)->SetValue("O");
    s->yes = c.yes;
    pressButton(s, wxID_APPLY);
    EXPECT_EQ(s->questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(s->questions[0], "Data(s) have changed.\nDo you want to exit?");
    }
    EXPECT_EQ(s->closed(), c.closed);
    // The sheet is destroyed here whether or not it closed, after its recorded answers have been
    // read.
    s->Destroy();
  }
  pumpUntil([] { return false; }, 100);
}

TEST_F(SheetWindow, F1AndHelpAskForThePagesTopic) {
  // The topics are compared as one sequence at the end, so the order of the presses matters.
  // General gives 107 by F1; Motion gives 108 by F1 and by Help; Circle gives 108 by Help, still
  // the sheet's topic, and 159 by F1; Variables gives 136; the variables list gives 158 twice.
  pressKey(sheet, WXK_F1);
  book()->SetSelection(1);
  pressKey(sheet, WXK_F1);
  pressButton(sheet, wxID_HELP);
  // The Circle page leaves the sheet's topic as it was; F1 still asks for its own.
  book()->SetSelection(2);
  pressButton(sheet, wxID_HELP);
  pressKey(sheet, WXK_F1);
  book()->SetSelection(11);
  pressButton(sheet, wxID_HELP);
  ASSERT_NE(sheet->variablesList(), nullptr);
  pressButton(sheet->variablesList(), kListHelp);
  pressKey(sheet->variablesList(), WXK_F1);
  std::vector<int> topics;
  // Inside this loop book is the help file that was asked for, not the book control of the
  // fixture.
  for (const auto &[book, topic] : help.asked) {
    EXPECT_EQ(book, sheet->model().helpFile);
    topics.push_back(topic);
  }
  EXPECT_EQ(topics, (std::vector<int>{107, 108, 108, 108, 159, 136, 158, 158}));
  EXPECT_TRUE(sheet->model().helpFile.ends_with("/Help/PPGHelp.htb")) << sheet->model().helpFile;
}

TEST_F(SheetWindow, VariablesPageShowsTheSampleValuesOfThePresentSettings) {
  control<wxTextCtrl>(general(), kExtension)->SetValue("ncx");
  book()->SetSelection(11);
  wxListCtrl *list = static_cast<CPPVariable *>(variables())->list();
  ASSERT_NE(list, nullptr);
  // Without this check two empty lists would agree and the comparison would prove nothing.
  ASSERT_GT(list->GetItemCount(), 0);
  // Read after the page is shown, so the rows reflect the table as it stands with the extension
  // typed above, and the list must match them in both columns and in order.
  const std::vector<PpgListRow> rows = PpgListRows(sheet->model().sampleTable);
  ASSERT_EQ(size_t(list->GetItemCount()), rows.size());
  for (long i = 0; i < list->GetItemCount(); ++i) {
    EXPECT_EQ(list->GetItemText(i, 0).utf8_string(), rows[size_t(i)].first);
    EXPECT_EQ(list->GetItemText(i, 1).utf8_string(), rows[size_t(i)].second);
  }
}

TEST_F(SheetWindow, RightClickInTheRapidBlockListsVariablesAndActivationInsertsAtTheCaret) {
  book()->SetSelection(1);
  auto *edit = control<CVarEdit>(motion(), kRapidBlock);
  CVariableListDlg *list = sheet->variablesList();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->IsShown());
  wxTextCtrl *sample = control<wxTextCtrl>(motion(), kRapidSample);
  const wxString sampleBefore = sample->GetValue();
  // The name [G_CODE] is 8 characters long, so position 8 lies just behind it and before [NEXT_Z].
  // The insertion point is what decides where the name goes.
  edit->SetInsertionPoint(8);  // after the first [G_CODE]
  wxMouseEvent rightDown(wxEVT_RIGHT_DOWN);
  rightDown.SetEventObject(edit);
  rightDown.SetPosition(wxPoint(10, 12));
  edit->ProcessWindowEvent(rightDown);
  EXPECT_TRUE(list->IsShown());
  // The list remembers the edit that was right-clicked; the activation below inserts into that
  // one.
  EXPECT_EQ(list->target(), edit);

  // The search starts at the top because of the -1 and returns -1 when the name is not listed,
  // which the ASSERT catches before the row is used.
  const long row = list->list()->FindItem(-1, "[NEXT_X]");
  ASSERT_GE(row, 0);
  list->list()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  // The event is given no row index, so the selection made just above is what names [NEXT_X].
  wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, kVariableList);
  activate.SetEventObject(list->list());
  list->list()->GetEventHandler()->ProcessEvent(activate);
  EXPECT_EQ(edit->GetValue(), "[G_CODE][NEXT_X][NEXT_Z]\n[NEXT_X][NEXT_Y]\n");
  // The page took the insertion as a change of its block.
  EXPECT_TRUE(saveEnabled());
  // and previews it: one more word on the first line, every name expanded.
  EXPECT_NE(sample->GetValue(), sampleBefore);
  EXPECT_EQ(sample->GetValue().Find('['), wxNOT_FOUND) << sample->GetValue();
  // The model has the inserted name as well, with its own CRLF line ends, so a save would write
  // what the edit shows.
  EXPECT_EQ(static_cast<PpgMotionModel *>(motion()->model())->rapidBlock(),
            "[G_CODE][NEXT_X][NEXT_Z]\r\n[NEXT_X][NEXT_Y]\r\n");
  // Leaving the page hides the list.
  book()->SetSelection(0);
  EXPECT_FALSE(list->IsShown());
}

// Collects the topics from the pages themselves, so a page added later is covered without a change
// here. The two constants belong to windows that are not pages: the variables list and the post
// list.
TEST(HelpBook, EveryTopicOfTheWindowsResolves) {
  PpgEnableHelpBooks();
  wxHtmlHelpData data;
  ASSERT_TRUE(data.AddBook(SPINDARA_PPG_HELP_BOOK));
  HelpLog log;
  ScriptedSheet *sheet = new ScriptedSheet(&log);
  ASSERT_TRUE(sheet->Create(nullptr, "sheet"));
  std::vector<int> topics{kVariablesList, kPostList};
  for (size_t i = 0; i < sheet->pageCount(); ++i) topics.push_back(sheet->page(i)->topic());
  sheet->Destroy();
  wxFileSystem fs;
  for (int topic : topics) {
    SCOPED_TRACE(topic);
    const wxString url = data.FindPageById(topic);
    // FindPageById gives an empty address for an id the book does not map. A mapped id may still
    // point to a page that is not in the book, so the page is opened as well.
    ASSERT_FALSE(url.empty());
    // OpenFile returns a new object that the caller has to delete, or null when the page cannot be
    // opened.
    std::unique_ptr<wxFSFile> page(fs.OpenFile(url));
    ASSERT_NE(page, nullptr) << url;
  }
}

}  // namespace
