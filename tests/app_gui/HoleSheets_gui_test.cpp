// The hole-making sheets and Select Holes in windows of this process: the eight commands' sheets
// (tabs, help id, the cycle kind Generate stores), a depth picked in a view, the turn-drilling
// sheet through the program's sheet service, and Select Holes selecting the matching circles.
#include "app/MainFrame.h"
#include "app/ParamPage.h"
#include "app/keltDoc1.h"
#include "app/SheetService.h"
#include "app_gui/wx_session.h"
#include "dialogs/HoleParamsSheet.h"
#include "dialogs/SelectByGeomPage.h"
#include "host/host.h"
#include "model/CDialogPicker.h"
#include "model/CViewInteractor.h"
#include "model/model_fakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

namespace {

using guitest::pumpWx;

// The main window: records the requests the sheets post.
class RecordingFrame : public wxFrame {
public:
  // Each entry pairs a number, 1 for generate and 3 for save, with the event's client data
  // pointer. The pointer is kept as it came and not read, so a test can compare it by address with
  // the request it opened the sheet with.
  RecordingFrame() : wxFrame(nullptr, wxID_ANY, "Main") {
    Bind(EVT_SHEET_GENERATE, [this](wxCommandEvent &e) { posted.push_back({1, e.GetClientData()}); });
    Bind(EVT_SHEET_SAVE, [this](wxCommandEvent &e) { posted.push_back({3, e.GetClientData()}); });
  }
  std::vector<std::pair<int, void *>> posted;
};

// Keeps the text of each message and drops its number, so a test can assert that nothing was shown
// and no box waits for an answer.
class QuietHost : public HostServices {
public:
  void showMessage(int, const char *text) override { messages.emplace_back(text); }
  std::vector<std::string> messages;
};

// The event is processed before this returns, but what the handler posts still needs a settle(). A
// failed ASSERT here leaves only this helper, so the calling test runs on.
void press(wxWindow *sheet, int id) {
  auto *button = dynamic_cast<wxButton *>(sheet->FindWindow(id));
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// Sends the event without changing the control: a check box must be given its new value first,
// because its handler sees the state as it stands.
void click(wxWindow *control, wxEventType type) {
  ASSERT_NE(control, nullptr);
  wxCommandEvent event(type, control->GetId());
  event.SetEventObject(control);
  control->ProcessWindowEvent(event);
}

// The open hole sheet (null when none).
CHoleParamsSheet *openHoleSheet() {
  for (wxWindow *w : wxTopLevelWindows) {
    // Hidden sheets are passed over, so a sheet that has stepped aside for a pick counts as not
    // open.
    if (auto *sheet = dynamic_cast<CHoleParamsSheet *>(w); sheet != nullptr && sheet->IsShown()) return sheet;
  }
  return nullptr;
}

// The request handed to the sheets points into this fixture (request to inputs to regions to node
// to trace, and to cycle and engRet). Sheets must therefore be closed before the test ends, and
// what a sheet stores can be read straight from cycle.
class HoleSheets : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip leaves SetUp here with frame still null, which is how TearDown knows that nothing was
    // installed.
    if (!guitest::startWx()) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    // The toolkit's log goes to stderr, never to a box that waits.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // Created on the heap because a wx top-level window is deleted by the toolkit after Destroy(),
    // not by its owner.
    frame = new RecordingFrame();
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    previousHost = hostInstall(&host);
    // The z values are -2, 0 and -1, so the top z the sheets work from is 0. The highest point is
    // in the middle, so taking the first or the last point would give a wrong top.
    region = testsupport::traceOf({{0, 0, -2}, {5, 0, 0}, {5, 5, -1}});
    node.trace = region;
    regions.links = &node;
    inputs.regions = &regions;
    // A depth of 1 differs from all depths entered in the tests, so a cancelled sheet that stored
    // its edit would show.
    cycle.depth = 1;
    cycle.drillType = 1;
    cycle.dwellRevolutions = 1;
    engRet.approachDistance = 0.5;
    request.holeCycle = &cycle;
    request.holeEngRet = &engRet;
    request.inputs = &inputs;
  }
  void TearDown() override {
    if (frame == nullptr) return;
    // The host is a member of the fixture and dies with it, so the previous one has to be back
    // before then.
    hostInstall(previousHost);
    wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
    settle();
    // Freed last, after settle() has let the pending window deletions run, as the request still
    // leads to this trace.
    ringFree(&region);
  }
  // Destroy() only queues a top-level window, and idle processing deletes it. The first pump
  // delivers what is already posted, and the second handles whatever the idle pass set off.
  static void settle() {
    pumpWx();
    wxTheApp->ProcessIdle();
    pumpWx();
  }

  RecordingFrame *frame = nullptr;
  QuietHost host;
  HostServices *previousHost = nullptr;
  // Owned by the fixture and freed in TearDown; node.trace only borrows it.
  Trace *region = nullptr;
  TraceListNode node{};
  MopRegionList regions{};
  MopRequestInputs inputs{};
  HoleCycleParams cycle{};
  HoleEngRetParams engRet{};
  MopRequest request{};
};

TEST_F(HoleSheets, TheEightCommandsOpenTheirSheetsAndGenerateStoresTheCycleKind) {
  struct Case {
    int command;
    const char *caption;
    int pages;
    int helpId;
    int cycleKind;
  };
  const Case cases[] = {
      {32954, "Drilling Operations", 3, 1235, 100}, {32955, "Tapping Operations", 3, 1238, 110},
      {32957, "Boring Operations", 3, 1234, 120},   {32959, "Reverse Bore Operation", 3, 1237, 130},
      {33324, "Turn Drilling", 2, 1235, 111},       {33325, "Turn Tapping", 2, 1238, 112},
      {33326, "Turn Boring", 2, 1234, 113},         {33327, "Turn Reverse Boring", 2, 1237, 114},
  };
  // All eight rows share one request and one cycle, so both results are reset each time. A cycle
  // kind of 0 matches no row, which means the expected value can only come from this row's
  // Generate.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caption);
    frame->posted.clear();
    request.commandId = c.command;
    cycle.cycleKind = 0;
    CHoleParamsSheet *sheet = HoleParamsSheetFor(c.caption, &request);
    ASSERT_NE(sheet, nullptr);
    EXPECT_DOUBLE_EQ(sheet->TopZ(), 0.0) << "the highest z of the first region";
    ASSERT_TRUE(sheet->Create());
    settle();
    EXPECT_EQ(sheet->GetTitle(), c.caption);
    EXPECT_EQ(sheet->GetPageCount(), c.pages);
    EXPECT_EQ(int(sheet->GetBookCtrl()->GetPageCount()), c.pages);
    EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(0), "Cut Parameters");
    EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(1), "Engage/Retract");
    if (c.pages == 3) {
      EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(2), "Hole Sort");
    } else {
      // The turning commands have no third tab, and SortPage() is then null, so callers must check
      // it before use.
      EXPECT_EQ(sheet->SortPage(), nullptr);
    }
    EXPECT_EQ(sheet->GetHelpId(), c.helpId);
    EXPECT_EQ(sheet->Button(wxID_OK)->GetLabel(), "Generate");
    press(sheet, wxID_OK);
    settle();
    ASSERT_EQ(frame->posted.size(), 1u);
    EXPECT_EQ(frame->posted[0].first, 1);
    EXPECT_EQ(frame->posted[0].second, &request) << "the creator's request, not the copy";
    EXPECT_EQ(cycle.cycleKind, c.cycleKind);
  }
}

// Two separate refusals: a hole command with an empty region list, then a command that is not a
// hole command. The region is put back before the second, so that the missing region cannot be the
// cause.
TEST_F(HoleSheets, NoSheetWithoutARegion) {
  request.commandId = 32954;
  regions.links = nullptr;
  EXPECT_EQ(HoleParamsSheetFor("Drilling Operations", &request), nullptr);
  request.commandId = 32942;
  regions.links = &node;
  EXPECT_EQ(HoleParamsSheetFor("2 1/2 Axis Pocketing", &request), nullptr);
}

TEST_F(HoleSheets, TheTurnDrillingSheetThroughTheSheetServiceShowsTwoTabsAndStores111) {
  AppMopSheets sheets;
  RegisterHoleSheets(&sheets);
  request.commandId = 33324;
  ASSERT_EQ(sheets.OpenModeless("Turn Drilling", &request), 0);
  settle();
  // OpenModeless returns a status and not the sheet, so the sheet is looked up among the top-level
  // windows.
  CHoleParamsSheet *sheet = openHoleSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageCount(), 2u);
  // A type and a depth typed on the cycle page are stored with the lathe's cycle kind.
  CParamPage *cut = sheet->CyclePage();
  auto *depth = dynamic_cast<wxTextCtrl *>(cut->Control("1293"));
  ASSERT_NE(depth, nullptr);
  // ChangeValue sends no text event, so the depth reaches the cycle only if OK reads the edit.
  // 3.25 is exact in binary, which allows the plain equality below.
  depth->ChangeValue("3.25");
  press(sheet, wxID_OK);
  settle();
  ASSERT_EQ(frame->posted.size(), 1u);
  EXPECT_EQ(cycle.cycleKind, 111);
  EXPECT_EQ(cycle.depth, 3.25);
  // The service must have dropped its entry once the generated sheet is gone.
  EXPECT_EQ(sheets.Sheets().Count(), 0u);
}

TEST_F(HoleSheets, ADepthPickedInAViewIsTopZMinusThePickedZ) {
  // Declared ahead of the sheet so that it is there when the pick starts; the sheet's interactor
  // turns up in it without being passed in.
  CInteractorSlot slot;
  request.commandId = 32957;
  CHoleParamsSheet *sheet = HoleParamsSheetFor("Boring Operations", &request);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->Create());
  settle();
  CParamPage *cut = sheet->CyclePage();
  click(cut->Control("depthPick"), wxEVT_BUTTON);
  settle();
  EXPECT_FALSE(sheet->IsShown());
  ASSERT_NE(slot.GetActive(), nullptr);
  // The top z is 0 and the picked z is -0.5, so the depth is 0 - (-0.5) = 0.5. The picked x and y
  // play no part in it.
  slot.GetActive()->OnLButtonDown(nullptr, 5, 5, Point3{1, 1, -0.5});
  settle();
  EXPECT_TRUE(sheet->IsShown());
  EXPECT_EQ(dynamic_cast<wxTextCtrl *>(cut->Control("1293"))->GetValue(), "0.5");
  press(sheet, wxID_CANCEL);
  settle();
  EXPECT_TRUE(frame->posted.empty());
  EXPECT_EQ(cycle.depth, 1) << "Cancel stores nothing";
}

TEST_F(HoleSheets, ClearingTheStartAngleShowsNoMessage) {
  request.commandId = 32954;
  cycle.sortOn = 1;
  cycle.sortStartAngle = 90;
  CHoleParamsSheet *sheet = HoleParamsSheetFor("Drilling Operations", &request);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->Create());
  settle();
  // Index 2 is the Hole Sort tab, which the milling commands have and the turning ones lack.
  sheet->SetActivePage(2);
  settle();
  auto *angle = dynamic_cast<wxTextCtrl *>(sheet->SortPage()->Control("1562"));
  ASSERT_NE(angle, nullptr);
  // SetValue sends a text event, unlike ChangeValue, so the page meets the empty text as it would
  // while a user is typing.
  angle->SetValue("");   // every keystroke's change event
  settle();
  EXPECT_TRUE(host.messages.empty());
  // Set silently, so that Enter alone makes the page take it. 450 is clamped to 360; wrapping it
  // would give 90, the value the cycle started with.
  angle->ChangeValue("450");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, angle->GetId());
  enter.SetEventObject(angle);
  angle->ProcessWindowEvent(enter);
  EXPECT_EQ(angle->GetValue(), "360") << "Enter takes the text, held within a turn";
  press(sheet, wxID_OK);
  settle();
  EXPECT_EQ(cycle.sortStartAngle, 360);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(HoleSheets, SelectHolesSelectsTheMatchingCirclesAndKeepsTheSettings) {
  modeltest::Document doc;
  MCurve *r2 = doc.addCurve(modeltest::circleTrace(0, 0, 2));
  MCurve *r5 = doc.addCurve(modeltest::circleTrace(20, 0, 5));
  // Half a millionth above the maximum of 5 entered below, yet it must match: the bound is
  // compared with a tolerance. The radius 2 circle falls under the minimum of 4, and the line is
  // no circle.
  MCurve *r5b = doc.addCurve(modeltest::circleTrace(40, 0, 5.0000005));
  doc.addLine(0, -10, 10, -10);
  CSelectionMan selection;
  std::vector<int> hints;
  SelectHolesContext context;
  context.selection = &selection;
  context.db = &doc.db;
  context.unitMode = UNIT_MODE_MM;
  context.updateViews = [&hints](int hint, void *) { hints.push_back(hint); };

  CPickPropertySheet *sheet = OpenSelectHolesSheet(context, "Select Holes", 535);
  ASSERT_NE(sheet, nullptr);
  settle();
  EXPECT_EQ(sheet->GetHelpId(), 535);
  EXPECT_EQ(sheet->FindWindow(SHEET_ID_SAVE), nullptr) << "no Apply button";
  auto *page = dynamic_cast<CSelectByGeomPage *>(sheet->GetPage(0));
  ASSERT_NE(page, nullptr);
  auto *minimum = dynamic_cast<wxTextCtrl *>(page->Control("1600"));
  auto *maximum = dynamic_cast<wxTextCtrl *>(page->Control("1570"));
  ASSERT_NE(minimum, nullptr);
  ASSERT_NE(maximum, nullptr);
  EXPECT_FALSE(minimum->IsEnabled()) << "the range starts off";
  auto *range = dynamic_cast<wxCheckBox *>(page->Control("1594"));
  range->SetValue(true);
  // SetValue on a check box sends no event, so the page enables the two edits only after this one.
  click(range, wxEVT_CHECKBOX);
  EXPECT_TRUE(minimum->IsEnabled());
  minimum->ChangeValue("4");
  maximum->ChangeValue("5");
  press(sheet, wxID_OK);
  settle();
  EXPECT_EQ(doc.db.m_selCurves.Objects(), (ObjectList{r5, r5b}));
  // One hint for the whole selection, not one per curve.
  EXPECT_EQ(hints, (std::vector<int>{MODEL_HINT_CURVE_SELECTION}));
  (void)r2;

  // Next time the sheet shows what was entered.
  sheet = OpenSelectHolesSheet(context, "Select Holes", 535);
  ASSERT_NE(sheet, nullptr);
  settle();
  page = dynamic_cast<CSelectByGeomPage *>(sheet->GetPage(0));
  // The new sheet gets only the same context, so the values have outlived the first sheet.
  EXPECT_EQ(dynamic_cast<wxTextCtrl *>(page->Control("1600"))->GetValue(), "4");
  EXPECT_EQ(dynamic_cast<wxTextCtrl *>(page->Control("1570"))->GetValue(), "5");
  EXPECT_TRUE(dynamic_cast<wxCheckBox *>(page->Control("1594"))->GetValue());
  press(sheet, wxID_CANCEL);
  settle();
  EXPECT_EQ(hints.size(), 1u) << "Cancel selects nothing";
}

TEST_F(HoleSheets, SelectHolesTakesABoundFromAPickedCurve) {
  CInteractorSlot slot;
  modeltest::Document doc;
  MCurve *r5 = doc.addCurve(modeltest::circleTrace(20, 0, 5));
  MCurve *line = doc.addLine(0, -10, 10, -10);
  CSelectionMan selection;
  // Starts with the range on, since a fresh selection has it off and the bound edits disabled.
  selection.m_holeUseRange = 1;
  SelectHolesContext context;
  context.selection = &selection;
  context.db = &doc.db;
  CPickPropertySheet *sheet = OpenSelectHolesSheet(context, "Select Holes", 535);
  ASSERT_NE(sheet, nullptr);
  settle();
  auto *page = dynamic_cast<CSelectByGeomPage *>(sheet->GetPage(0));
  ASSERT_NE(page, nullptr);
  struct Case {
    const char *button;
    MCurve *picked;
    const char *edit;
    const char *shown;
  };
  // Button 1605 fills the maximum (1570) and 1604 the minimum (1600). A line has no radius and
  // gives 0; the last row picks a circle for the same bound, so 5 must replace that 0.
  const Case cases[] = {{"1605", r5, "1570", "5"}, {"1604", line, "1600", "0"}, {"1604", r5, "1600", "5"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button);
    click(page->Control(c.button), wxEVT_BUTTON);
    settle();
    EXPECT_FALSE(sheet->IsShown());
    auto *picker = dynamic_cast<CDialogCurvePicker *>(slot.GetActive());
    ASSERT_NE(picker, nullptr);
    // Stands in for a click in a view: the curve goes straight into the picker's list.
    picker->GetPickList()->push_back(c.picked);
    picker->PickDone();   // one pick ends the pick: the sheet comes back
    settle();
    EXPECT_TRUE(sheet->IsShown());
    EXPECT_FALSE(page->PickPending(std::strcmp(c.button, "1605") == 0));
    // The slot must be empty again, or the next row could find the old picker instead of its own.
    EXPECT_EQ(slot.GetActive(), nullptr);
    EXPECT_EQ(dynamic_cast<wxTextCtrl *>(page->Control(c.edit))->GetValue(), c.shown);
  }
  press(sheet, wxID_CANCEL);
  settle();
  // The picks put 5 in the maximum edit, but 6 is what the selection held before the sheet opened.
  EXPECT_EQ(selection.m_holeMaxRadius, 6.0) << "Cancel keeps the settings";
}

TEST_F(HoleSheets, TheDocumentsSelectHolesCommandOpensTheSheet) {
  CKeltDoc doc;
  auto *circle = new MCurve(modeltest::circleTrace(0, 0, 3), doc.DataBase());
  doc.DataBase()->AddCurve(circle);
  doc.SelectionManager()->Ui()->openSelectHoles(ID_SELECT_HOLES, 535);
  settle();
  CPickPropertySheet *sheet = nullptr;
  for (wxWindow *w : wxTopLevelWindows) {
    // The command hands back no sheet, so the shown one is found by its type.
    if (auto *s = dynamic_cast<CPickPropertySheet *>(w); s != nullptr && s->IsShown()) sheet = s;
  }
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetTitle(), "Select Holes");
  EXPECT_EQ(sheet->GetHelpId(), 535);
  // Nothing is entered first: with the range off, the radius 3 circle is selected without regard
  // to bounds.
  press(sheet, wxID_OK);
  settle();
  EXPECT_EQ(doc.DataBase()->m_selCurves.Objects(), (ObjectList{circle}));
  // Empties the object lists and the trash while the document still exists.
  doc.DataBase()->Clear(int(MODEL_ALL_OBJECTS) | int(MODEL_LIST_TRASH), true);
}

}  // namespace
