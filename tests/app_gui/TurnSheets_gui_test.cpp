// The turning roughing sheet in windows of this process: its tabs for an outer-diameter tool, a
// tolerance that is not a number keeping the sheet open, and Generate storing the chosen approach
// into the manager's records and posting the manager's request.
#include "app/CutPropertySheet.h"
#include "app/MainFrame.h"
#include "app/SheetService.h"
#include "app_gui/wx_session.h"
#include "app/ChildPropertyPage.h"
#include "dialogs/TurnParamsSheet.h"
#include "host/host.h"
#include "managers/MopRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

namespace {

using guitest::pumpWx;

// Stands in the place of the main frame and notes what sheets post to it: 1 for a generate request
// and 3 for a save, each with the pointer carried by the event. Keeping the pointer lets a test
// check which request object was sent.
class RecordingFrame : public wxFrame {
public:
  RecordingFrame() : wxFrame(nullptr, wxID_ANY, "Main") {
    Bind(EVT_SHEET_GENERATE, [this](wxCommandEvent &e) { posted.push_back({1, e.GetClientData()}); });
    Bind(EVT_SHEET_SAVE, [this](wxCommandEvent &e) { posted.push_back({3, e.GetClientData()}); });
  }
  std::vector<std::pair<int, void *>> posted;
};

// Collects the texts instead of showing them, so a refused input cannot stop the test at a message
// box.
class QuietHost : public HostServices {
public:
  void showMessage(int, const char *text) override { messages.emplace_back(text); }
  std::vector<std::string> messages;
};

// Only delivers the click. The request posted to the frame and the closing of the sheet may still
// be pending afterwards, so the tests call settle() before checking.
void press(wxWindow *sheet, int id) {
  auto *button = dynamic_cast<wxButton *>(sheet->FindWindow(id));
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// Plays the part of the manager that owns the records: request points at cut and engRet, and the
// tests read those two to see what a sheet stored. The engage lengths differ between outer (1) and
// face (2), and some tests set inner to 3, so a length tells which set of moves a page is using.
class TurnSheets : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip here leaves frame null, which is how TearDown knows that no host was installed and no
    // window made.
    if (!guitest::startWx()) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    delete wxLog::SetActiveTarget(new wxLogStderr);
    frame = new RecordingFrame();
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    previousHost = hostInstall(&host);
    cut.tolerance = 0.01;
    cut.stockAllowance = 0.1;
    cut.topOfCutMode = 1;
    cut.depthPerCutMode = 1;
    cut.depthPerCut = 0.5;
    engRet.cutTransfer = 1;
    engRet.skimClearance = 0.2;
    engRet.outerMoves.engage.length = 1;
    engRet.faceMoves.engage.length = 2;
    tool.orientation = 0;   // outer diameter, forward
    request.commandId = TURN_CMD_ROUGH;
    request.turnCut = &cut;
    request.turnEngRet = &engRet;
  }
  void TearDown() override {
    if (frame == nullptr) return;
    // The quiet host is a member of this fixture, so the former one has to be back in place before
    // the fixture goes away.
    hostInstall(previousHost);
    wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
    settle();
  }
  // Two pumps with an idle pass between them: the first handles posted events, the idle pass lets
  // wx delete closed windows, and the second handles whatever that caused.
  static void settle() {
    pumpWx();
    wxTheApp->ProcessIdle();
    pumpWx();
  }

  RecordingFrame *frame = nullptr;
  QuietHost host;
  HostServices *previousHost = nullptr;
  TurnCutParams cut{};
  TurnEngRetParams engRet{};
  TurnTool tool{};
  MopRequest request{};
};

TEST_F(TurnSheets, RoughingRefusesATextToleranceThenGeneratesTheChosenApproach) {
  CTurnParamsSheet *sheet = TurnParamsSheetFor("Turn Roughing", &request, &tool);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->Create());
  settle();
  ASSERT_EQ(sheet->GetPageCount(), 3);
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(0), "Global Parameters");
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(1), "Turn Roughing");
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(2), "Entry/Exit");
  EXPECT_EQ(sheet->GetHelpId(), 1411);
  EXPECT_EQ(sheet->Button(wxID_OK)->GetLabel(), "Generate");

  auto *approach = dynamic_cast<wxChoice *>(sheet->FindWindow(TurnGlobalPageModel::ID_APPROACH));
  ASSERT_NE(approach, nullptr);
  // The tool's orientation narrows the list to two entries, so an index is not an approach type.
  // Index 1 means facing here but the inner diameter in the full list of three.
  ASSERT_EQ(approach->GetCount(), 2u);
  EXPECT_EQ(approach->GetString(0), "Outer Diameter");
  EXPECT_EQ(approach->GetString(1), "Front Facing");

  auto *tolerance = dynamic_cast<wxTextCtrl *>(sheet->FindWindow(TurnGlobalPageModel::ID_TOLERANCE));
  ASSERT_NE(tolerance, nullptr);
  // Put in without a text event, so the bad text is first noticed when Generate reads the page.
  tolerance->ChangeValue("abc");
  press(sheet, wxID_OK);
  settle();
  EXPECT_TRUE(sheet->IsShown()) << "the sheet stays open";
  EXPECT_TRUE(frame->posted.empty());
  // An ASSERT, because back() on an empty vector is undefined.
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back(), "Please enter a number.");
  EXPECT_EQ(cut.tolerance, 0.01) << "nothing stored";

  // A list selection rewrites the edits from the members: the tolerance is typed after it.
  approach->SetSelection(1);
  wxCommandEvent select(wxEVT_CHOICE, approach->GetId());
  select.SetEventObject(approach);
  select.SetInt(1);
  approach->ProcessWindowEvent(select);
  // The refused "abc" is gone and the loaded value is back, which shows that the selection really
  // rewrote the edit.
  EXPECT_EQ(tolerance->GetValue(), "0.01");
  tolerance->ChangeValue("0.002");
  press(sheet, wxID_OK);
  settle();
  ASSERT_EQ(frame->posted.size(), 1u);
  EXPECT_EQ(frame->posted[0].first, 1);
  EXPECT_EQ(frame->posted[0].second, &request) << "the manager's request, not the copy";
  EXPECT_EQ(cut.approachType, TURN_APPROACH_FACE);
  // The page keeps the number as a float, so the stored double is the float nearest to 0.002,
  // about 0.002000000095. Comparing with a plain 0.002 would fail.
  EXPECT_EQ(cut.tolerance, double(0.002f));
  EXPECT_EQ(cut.totalDepthMode, 1);
  EXPECT_EQ(engRet.faceMoves.engage.length, 2) << "the face set, as loaded";
}

// Covers the route through the service instead of a sheet built directly. The request's commandId
// picks the sheet, and the address of the same request later identifies the one to close.
TEST_F(TurnSheets, TheSheetServiceOpensTheRegisteredCommands) {
  AppMopSheets sheets;
  // The tool comes through a callback, so registering the sheets does not need a tool to be chosen
  // yet.
  RegisterTurnSheets(&sheets, [this] { return &tool; });
  request.commandId = TURN_CMD_FINISH;
  ASSERT_EQ(sheets.OpenModeless("Turn Finishing", &request), 0);
  settle();
  EXPECT_EQ(sheets.Sheets().Count(), 1u);
  sheets.CloseModeless(&request);
  settle();
  // The count is read after settle(), when the closed sheet has had its chance to go away.
  EXPECT_EQ(sheets.Sheets().Count(), 0u);
}

// The two edits are typed together and only one is wrong. The good depth must survive the refusal
// in its edit and be stored by the second press, without being typed again.
TEST_F(TurnSheets, APassCountOutOfRangeKeepsTheSheetOpenAndATypedDepthIsStored) {
  CTurnParamsSheet *sheet = TurnParamsSheetFor("Turn Roughing", &request, &tool);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->Create());
  settle();
  ASSERT_TRUE(sheet->SetActivePage(1));
  settle();
  auto *passes = dynamic_cast<wxTextCtrl *>(sheet->FindWindow(TurnRoughPaneModel::LIN_PASSES));
  auto *depth = dynamic_cast<wxTextCtrl *>(sheet->FindWindow(TurnRoughPaneModel::LIN_DEPTH));
  ASSERT_NE(passes, nullptr);
  ASSERT_NE(depth, nullptr);
  depth->ChangeValue("0.75");
  // 101 is the first value above the accepted range of 0 to 100.
  passes->ChangeValue("101");
  press(sheet, wxID_OK);
  settle();
  EXPECT_TRUE(sheet->IsShown());
  EXPECT_TRUE(frame->posted.empty());
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back(), "Please enter an integer between 0 and 100.");
  EXPECT_EQ(cut.numberOfPasses, 0) << "nothing stored";

  passes->ChangeValue("4");
  press(sheet, wxID_OK);
  settle();
  ASSERT_EQ(frame->posted.size(), 1u);
  // 0.75 is exact as a float as well as a double, so no rounding has to be allowed for, unlike
  // with 0.002.
  EXPECT_EQ(cut.depthPerCut, 0.75);
  EXPECT_EQ(cut.numberOfPasses, 4);
  EXPECT_EQ(cut.cutPattern, 0);
}

TEST_F(TurnSheets, TheEntryExitTabFollowsTheApproachChosenOnTheFirstPage) {
  // Gives the inner set a length of its own; with 1 and 3 apart, the entry page cannot show the
  // outer set and still pass.
  engRet.innerMoves.engage.length = 3;
  CTurnParamsSheet *sheet = TurnParamsSheetFor("Turn Roughing", &request, nullptr);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->Create());
  settle();
  auto *approach = dynamic_cast<wxChoice *>(sheet->FindWindow(TurnGlobalPageModel::ID_APPROACH));
  ASSERT_NE(approach, nullptr);
  // Without a tool nothing restricts the direction, so index 1 selected below is the inner
  // diameter.
  ASSERT_EQ(approach->GetCount(), 3u) << "no tool: all three";
  approach->SetSelection(1);
  wxCommandEvent select(wxEVT_CHOICE, approach->GetId());
  select.SetEventObject(approach);
  select.SetInt(1);
  approach->ProcessWindowEvent(select);
  sheet->GetBookCtrl()->SetSelection(2);   // as a click on the tab: the page-change event
  settle();
  EXPECT_EQ(sheet->Pages()->EngRet()->picture, 654) << "skim, inner diameter";
  // Read from the page's model rather than from a control, and before Generate, so it shows that
  // the change of tab alone loaded the other set.
  EXPECT_EQ(sheet->Pages()->Entry()->a.length, 3.0f) << "the inner set";
  press(sheet, wxID_OK);
  settle();
  EXPECT_EQ(cut.approachType, TURN_APPROACH_INNER);
  EXPECT_EQ(engRet.innerMoves.engage.length, 3);
}

// The slider works in tenths of the total depth. With a total of 0.5 and 0.1 per cut it starts at
// 0.1 / 0.5 * 10 = 2, and moving it to 5 gives 0.5 * 5 / 10 = 0.25 per cut.
TEST_F(TurnSheets, FinishingSliderSetsTheDepthPerCutAndMultiplePassesSwitchesTheCutControls) {
  request.commandId = TURN_CMD_FINISH;
  cut.finishTotalDepth = 0.5;
  cut.finishDepthPerCut = 0.1;
  cut.multiplePasses = 1;
  CTurnParamsSheet *sheet = TurnParamsSheetFor("Turn Finishing", &request, &tool);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->Create());
  settle();
  ASSERT_EQ(sheet->GetPageCount(), 3);
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(1), "Finish Parameters");
  EXPECT_EQ(sheet->GetHelpId(), 1376);
  sheet->GetBookCtrl()->SetSelection(1);
  settle();
  wxWindow *page = sheet->GetPage(1);
  auto *slider = dynamic_cast<wxSlider *>(page->FindWindow(TurnFinishPageModel::ID_SLIDER));
  auto *perCut = dynamic_cast<wxTextCtrl *>(page->FindWindow(TurnFinishPageModel::ID_PER_CUT));
  auto *multiple = dynamic_cast<wxCheckBox *>(page->FindWindow(TurnFinishPageModel::ID_MULTIPLE));
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(perCut, nullptr);
  ASSERT_NE(multiple, nullptr);
  EXPECT_EQ(slider->GetMin(), 0);
  EXPECT_EQ(slider->GetMax(), 10);
  EXPECT_EQ(slider->GetValue(), 2);
  EXPECT_TRUE(slider->IsEnabled());

  slider->SetValue(5);
  // SetValue moves the thumb without an event. The page recalculates on the release event, so that
  // is sent by hand with the same position.
  wxScrollEvent release(wxEVT_SCROLL_THUMBRELEASE, slider->GetId(), 5, wxHORIZONTAL);
  release.SetEventObject(slider);
  slider->ProcessWindowEvent(release);
  EXPECT_EQ(perCut->GetValue(), "0.25");

  multiple->SetValue(false);
  // As with the slider, setting the box from code tells the page nothing until the click event
  // arrives.
  wxCommandEvent click(wxEVT_CHECKBOX, multiple->GetId());
  click.SetEventObject(multiple);
  multiple->ProcessWindowEvent(click);
  EXPECT_FALSE(slider->IsEnabled());
  EXPECT_FALSE(perCut->IsEnabled());
  press(sheet, wxID_OK);
  settle();
  ASSERT_EQ(frame->posted.size(), 1u);
  // Switching multiple passes off disables the edit but does not discard its number: 0.25 is
  // stored although the flag is stored as 0.
  EXPECT_EQ(cut.finishDepthPerCut, 0.25);
  EXPECT_EQ(cut.multiplePasses, 0);
  EXPECT_EQ(cut.finishTotalDepth, 0.5);
}

TEST_F(TurnSheets, GrooveRoughingPageTakesTheApproachOfTheGlobalPageWhenItComesToTheFront) {
  request.commandId = TURN_CMD_GROOVE_ROUGH;
  cut.cutDirection = 0;
  // A mode that the page displays like another one. The test follows it through loading, display
  // and storing to see that it is not replaced on the way.
  cut.grooveStepOverMode = 5;
  CTurnParamsSheet *sheet = TurnParamsSheetFor("Groove Roughing", &request, nullptr);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->Create());
  settle();
  ASSERT_EQ(sheet->GetPageCount(), 3);
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(1), "Roughing");
  auto *approach = dynamic_cast<wxChoice *>(sheet->FindWindow(TurnGlobalPageModel::ID_APPROACH));
  ASSERT_NE(approach, nullptr);
  // With no tool the list has all three entries, and index 2 is facing.
  approach->SetSelection(2);
  wxCommandEvent select(wxEVT_CHOICE, approach->GetId());
  select.SetEventObject(approach);
  select.SetInt(2);
  approach->ProcessWindowEvent(select);
  // The groove page picks up the new approach when it becomes the active one, so the model is
  // checked only after this change of tab.
  sheet->GetBookCtrl()->SetSelection(1);
  settle();
  TurnGrooveRoughPageModel *groove = sheet->Pages()->GrooveRough();
  EXPECT_EQ(groove->approachType, TURN_APPROACH_FACE);
  // The picture depends on the cut direction as well as the approach, which is why cutDirection is
  // set explicitly at the start.
  EXPECT_EQ(groove->picture, 771) << "bi-directional, face";
  wxWindow *page = sheet->GetPage(1);
  auto *steps = dynamic_cast<wxRadioButton *>(page->FindWindow(TurnGrooveRoughPageModel::ID_STEPS_MODE));
  ASSERT_NE(steps, nullptr);
  EXPECT_TRUE(steps->GetValue()) << "a mode of 5 shows as Number of Steps";
  // The chosen mode decides which edit is open: the step count is, the percentage is not, and the
  // overlap is available alongside the steps.
  EXPECT_TRUE(page->FindWindow(TurnGrooveRoughPageModel::ID_STEPS)->IsEnabled());
  EXPECT_FALSE(page->FindWindow(TurnGrooveRoughPageModel::ID_PERCENT)->IsEnabled());
  EXPECT_TRUE(page->FindWindow(TurnGrooveRoughPageModel::ID_OVERLAP)->IsEnabled());
  press(sheet, wxID_OK);
  settle();
  ASSERT_EQ(frame->posted.size(), 1u);
  // Storing goes by the loaded mode and not by the radio button alone, so an untouched 5 stays 5.
  EXPECT_EQ(cut.grooveStepOverMode, 5) << "stored back unchanged";
  EXPECT_EQ(cut.approachType, TURN_APPROACH_FACE);
}

// This sheet has no global page, so the approach list sits on its own first page and has to drive
// the entry page from there.
TEST_F(TurnSheets, FollowCurveSheetStartsWithItsOwnPageAndItsApproachMovesTheEntryPage) {
  request.commandId = TURN_CMD_FOLLOW_CURVE;
  engRet.innerMoves.engage.length = 3;
  TurnTool threading{};
  threading.orientation = 1;
  // The insert kind overrides the limit that orientation puts on the list, so all three directions
  // are offered.
  threading.insertKind = TURN_INSERT_THREAD;
  CTurnParamsSheet *sheet = TurnParamsSheetFor("Follow Curve", &request, &threading);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->Create());
  settle();
  ASSERT_EQ(sheet->GetPageCount(), 2);
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(0), "Follow Curve Parameters");
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(1), "Entry/Exit");
  EXPECT_EQ(sheet->GetHelpId(), 1412);
  auto *approach = dynamic_cast<wxChoice *>(sheet->FindWindow(TurnFollowCurvePageModel::ID_APPROACH));
  ASSERT_NE(approach, nullptr);
  ASSERT_EQ(approach->GetCount(), 3u) << "a threading insert: every direction";
  approach->SetSelection(1);
  wxCommandEvent select(wxEVT_CHOICE, approach->GetId());
  select.SetEventObject(approach);
  select.SetInt(1);
  approach->ProcessWindowEvent(select);
  // Checked straight after the selection, with no change of tab and no settle(): here the choice
  // itself switches the entry page to the inner set, while the roughing test above goes to the tab
  // first.
  EXPECT_EQ(sheet->Pages()->Entry()->a.length, 3.0f) << "the inner set";
  press(sheet, wxID_OK);
  settle();
  ASSERT_EQ(frame->posted.size(), 1u);
  EXPECT_EQ(cut.approachType, TURN_APPROACH_INNER);
  // Generate writes the entry page back into the inner set, so the length must come through the
  // round trip through float unchanged.
  EXPECT_EQ(engRet.innerMoves.engage.length, 3);
}

}  // namespace
