// The lathe set-up sheets in windows of this process: the machine sheet writes on OK only for a
// speed above 0 and Cancel keeps the record; the coordinate-system sheet moves the "MCS" entry
// while it is open and Cancel puts it back.
#include "app/CutPropertySheet.h"
#include "app_gui/wx_session.h"
#include "app/SheetPictures.h"
#include "app/DocCommands.h"
#include "dialogs/PostDialogsDlg.h"
#include "dialogs/StandardThreadsDlg.h"
#include "dialogs/TurnSetupPictures.h"
#include "dialogs/TurnSetupSheets.h"
#include "host/host.h"
#include "managers/MopRequest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

namespace {

using guitest::pumpWx;

// Delivers the click straight to the button, from where it propagates to the sheet as a real one
// would. The parameter is a plain window so that property sheets and modal dialogs can both be
// passed. A missing button fails the test but returns only from this helper.
void press(wxWindow *sheet, int id) {
  auto *button = dynamic_cast<wxButton *>(sheet->FindWindow(id));
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// Looks a control up by its name in the XRC template. The result is null both when the page lacks
// the control and when it is of another class than T.
template <class T> T *named(wxWindow *page, const char *name) {
  return dynamic_cast<T *>(page->FindWindow(wxXmlResource::GetXRCID(name)));
}

// Destroy leaves a top-level window in wxTopLevelWindows until it is really deleted, so windows on
// their way out are passed over. Without that check a sheet that had just closed could still count
// as open.
template <class T> T *openSheet() {
  T *found = nullptr;
  for (wxWindow *w : wxTopLevelWindows)
    if (auto *s = dynamic_cast<T *>(w); s && !s->IsBeingDeleted()) found = s;
  return found;
}

// Keeps only the last frame written, plus the number of writes, so a test can tell a frame that
// was put back from one that was never touched.
struct Recorder : TurnMcsTarget {
  PlaneFrame frame{};
  int writes = 0;
  void SetMcsFrame(const PlaneFrame &f) override {
    frame = f;
    ++writes;
  }
  void UpdateViews(int) override {}
};

class TurnSetupSheets : public ::testing::Test {
protected:
  static void SetUpTestSuite() { started_ = guitest::startWxForSuite<TurnSetupSheets>(); }
  void SetUp() override {
    if (!started_) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    // SetActiveTarget hands back the previous log target, which the caller then owns, hence the
    // delete. Logging to stderr also avoids the message dialogs of the default GUI target, which
    // would wait for a click.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    frame_ = new wxFrame(nullptr, wxID_ANY, "Main");
    wxTheApp->SetTopWindow(frame_);
    frame_->Show();
  }
  void TearDown() override {
    // The frame is null when SetUp skipped, and then there is nothing to undo.
    if (frame_ == nullptr) return;
    wxTheApp->SetTopWindow(nullptr);
    frame_->Destroy();
    pumpWx();
  }
  static bool started_;
  wxFrame *frame_ = nullptr;
};
bool TurnSetupSheets::started_ = false;

TEST_F(TurnSetupSheets, MachineSheetRefusesSpeedZeroAndWritesOnOk) {
  MachineDef machine{};
  machine.maxRpm = 2500;
  machine.travel = {-5, 0, -100, 80, 0, 10};
  std::vector<int> messages, hints;
  TurnSetupDocument doc;
  // The sheet gets the address of the test's own record, so the checks below see exactly what it
  // wrote.
  doc.machine = [&] { return &machine; };
  doc.updateViews = [&](int hint) { hints.push_back(hint); };
  doc.message = [&](int id) { messages.push_back(id); };

  // The order matters because all cases share one machine record: the two that must leave 2500
  // come first, and the one that writes 4000 comes last. Each opening therefore shows the speed
  // left by the case before it.
  const struct {
    const char *rpm;
    int button;
    int expectedRpm;
    std::vector<int> messages;
  } cases[] = {{"0", wxID_OK, 2500, {TURN_SETUP_MSG_INVALID_INPUTS}},
               {"4000", wxID_CANCEL, 2500, {}},
               {"4000", wxID_OK, 4000, {}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.rpm) + (c.button == wxID_OK ? " OK" : " Cancel"));
    // The callbacks append to these vectors in every case, so old entries would spoil the exact
    // comparisons.
    messages.clear();
    hints.clear();
    ASSERT_EQ(OpenTurnMachineSetupSheet("Setup Turning Machine", TURN_MACHINE_SETUP_PAGE, doc), 0);
    pumpWx();
    auto *sheet = openSheet<CPickPropertySheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetTitle(), "Setup Turning Machine");
    EXPECT_EQ(hints, std::vector<int>{TURN_SETUP_HINT_MACHINE}) << "the views redraw the machine on opening";
    auto *rpm = named<wxTextCtrl>(sheet, "1620");
    ASSERT_NE(rpm, nullptr);
    EXPECT_EQ(rpm->GetValue(), std::to_string(machine.maxRpm));
    rpm->ChangeValue(c.rpm);
    // The travel limit is a valid number in every case. With speed 0 it must still stay at -5,
    // which shows that a refused OK writes none of the fields rather than just skipping the speed.
    named<wxTextCtrl>(sheet, "1624")->ChangeValue("-7.5");
    press(sheet, c.button);
    pumpWx();
    EXPECT_EQ(machine.maxRpm, c.expectedRpm);
    EXPECT_EQ(machine.travel.minX, c.expectedRpm == 4000 ? -7.5 : -5);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(openSheet<CPickPropertySheet>(), nullptr) << "the sheet closes in every case";
  }
}

TEST_F(TurnSetupSheets, McsSheetMovesTheEntryLiveAndCancelPutsItBack) {
  Recorder target;
  TurnMcsInputs in;
  // The origin lies at z 4. That number appears in the edit on opening and is the one Cancel has
  // to bring back.
  in.mcs = {{0, 0, 4}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  in.hasStock = true;
  in.stock = {-20, -20, 0, 20, 20, 50};
  MopRequest request{};
  request.commandId = 33192;
  auto *sheet = new CTurnMcsSheet("Machining Machining Coordinate System", &request, 1211, in, &target);
  ASSERT_EQ(sheet->Open(), 0);
  pumpWx();
  CTurnSetMCSDlgPage *page = sheet->Page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(named<wxTextCtrl>(page, "1348")->GetValue(), "4");
  EXPECT_FALSE(named<wxWindow>(page, "1344")->IsEnabled()) << "no part";
  EXPECT_TRUE(named<wxWindow>(page, "1350")->IsEnabled());
  EXPECT_FALSE(named<wxWindow>(page, "2104")->IsEnabled()) << "faces only for a box";
  EXPECT_EQ(page->ShownPicture("1243"), TURN_MCS_PICTURE_PICK);

  auto *stockBox = named<wxRadioButton>(page, "1350");
  // SetValue on a radio button sends no event, so the click is made by hand for the page to react.
  stockBox->SetValue(true);
  wxCommandEvent click(wxEVT_RADIOBUTTON, stockBox->GetId());
  click.SetEventObject(stockBox);
  stockBox->ProcessWindowEvent(click);
  pumpWx();
  EXPECT_EQ(target.frame.origin.z, 50) << "right most: the stock box ends at z 50";
  EXPECT_EQ(named<wxTextCtrl>(page, "1348")->GetValue(), "50");
  EXPECT_EQ(page->ShownPicture("1243"), TURN_MCS_PICTURE_STOCK_RIGHT);
  EXPECT_TRUE(named<wxWindow>(page, "2104")->IsEnabled());
  // With a box chosen the origin follows from the box, so the coordinate edit is locked and the
  // face choice is unlocked, the reverse of the state on opening.
  EXPECT_FALSE(named<wxWindow>(page, "1348")->IsEnabled());

  press(sheet, wxID_CANCEL);
  pumpWx();
  EXPECT_EQ(target.frame.origin.z, 4);
  // One write moves the entry to z 50 and another returns it to 4. The lower bound leaves room for
  // further writes in between.
  EXPECT_GE(target.writes, 2);
}

// Goes through two lookups for each number: the general one has to know the picture, and the
// set-up one has to give an SVG that wx can render. SCOPED_TRACE names the picture that failed.
TEST_F(TurnSetupSheets, EveryPictureDraws) {
  const wxSize size(96, 96);
  for (int number : TurnSetupPictureNumbers()) {
    SCOPED_TRACE(number);
    ASSERT_NE(SheetPictureSvg(number), nullptr) << "the pages reach it";
    const wxBitmap bitmap = wxBitmapBundle::FromSVG(TurnSetupPictureSvg(number), size).GetBitmap(size);
    EXPECT_TRUE(bitmap.IsOk());
  }
}

}  // namespace

namespace {

// Needs no main frame, because the dialogs are created without a parent.
class StandardThreadsWindow : public ::testing::Test {
protected:
  static void SetUpTestSuite() { started_ = guitest::startWxForSuite<StandardThreadsWindow>(); }
  void SetUp() override {
    if (!started_) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
  }
  static bool started_;
};
bool StandardThreadsWindow::started_ = false;

// Copies each text into a string, so the list does not depend on how long the caller's buffer
// lives.
struct RecordingHost : HostServices {
  std::vector<std::string> messages;
  void showMessage(int, const char *text) override { messages.emplace_back(text); }
};

TEST_F(StandardThreadsWindow, TypeListsItsRowsAndAMissingFileIsReported) {
  RecordingHost host;
  // The host in place before is kept and put back at the end, since the recording host is local to
  // this test.
  HostServices *previous = hostInstall(&host);
  auto *dialog = new CStandardThreadsDlg(nullptr, {"Metric", "Unified"},
                                         std::string(SPINDARA_TEST_DATA) + "/threads/StandardThreads.csv");
  // The argument is an index into the type names given to the constructor, so 1 stands for
  // Unified.
  dialog->SelectType(1);
  wxListCtrl *list = dialog->List();
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(0), "1/4-20 UNC");
  // The columns are compared as text, so the number of decimals shown counts as well.
  EXPECT_EQ(list->GetItemText(0, 3), "0.2147");
  EXPECT_EQ(list->GetItemText(1, 3), "0.2734");
  EXPECT_EQ(list->GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
  dialog->Destroy();
  auto *missing = new CStandardThreadsDlg(nullptr, {"Metric"}, "/nonexistent/StandardThreads.csv");
  missing->SelectType(0);
  EXPECT_EQ(missing->List()->GetItemCount(), 0);
  // The same host served the first dialog too, so this exact list also shows that reading the
  // existing file gave no message.
  EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to load file!"});
  missing->Destroy();
  pumpWx();
  hostInstall(previous);
}

}  // namespace

namespace {

// Presses a button of the next modal sheet after a step of the test's own.
class NextModal : public wxModalDialogHook {
public:
  // May be empty; then the button is pressed without any preparation.
  std::function<void(wxDialog *)> step;
  int button = wxID_OK;

protected:
  // wx calls this before the dialog's modal loop starts, so the step and the press are queued with
  // CallAfter and run once the loop is handling events. Returning wxID_NONE lets the dialog open
  // normally; another value would become the result of ShowModal without the dialog being shown.
  int Enter(wxDialog *dialog) override {
    dialog->CallAfter([this, dialog] {
      if (step) step(dialog);
      press(dialog, button);
    });
    return wxID_NONE;
  }
  void Exit(wxDialog *) override {}
};

TEST_F(TurnSetupSheets, PostOptionsSheetWritesTheFiveValuesOnOk) {
  NextModal next;
  next.Register();
  next.step = [](wxDialog *d) {
    EXPECT_EQ(d->GetTitle(), "Set Post-Processor Options");
    auto *batch = named<wxCheckBox>(d, "1270");
    ASSERT_NE(batch, nullptr);
    EXPECT_FALSE(batch->GetValue()) << "posting interactively";
    // The box states the opposite of the stored field: ticking it for batch posting turns
    // postInteractively from 1 into 0.
    batch->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, batch->GetId());
    click.SetEventObject(batch);
    batch->ProcessWindowEvent(click);
    named<wxTextCtrl>(d, "1177")->ChangeValue("/opt/posts");
    named<wxTextCtrl>(d, "1179")->ChangeValue("gedit");
  };
  PostOptionsValues values;
  values.postFolder = "/old/posts";
  values.postInteractively = 1;
  values.showPostDialog = 1;
  // The call blocks until the hook has run the step and pressed the button. It returns 1 for OK
  // and 0 for Cancel.
  EXPECT_EQ(RunPostOptionsDlg(&values), 1);
  EXPECT_EQ(values.postInteractively, 0);
  EXPECT_EQ(values.postFolder, "/opt/posts");
  EXPECT_EQ(values.postViewer, "gedit");
  // The step did not touch this option, so OK has to write back the value it was loaded with.
  EXPECT_EQ(values.showPostDialog, 1);
  // Cancel leaves them.
  next.step = nullptr;
  next.button = wxID_CANCEL;
  EXPECT_EQ(RunPostOptionsDlg(&values), 0);
  EXPECT_EQ(values.postFolder, "/opt/posts");
  next.Unregister();
}

TEST_F(TurnSetupSheets, PagesNoCommandOpensLoadTheirTemplates) {
  NextModal next;
  next.Register();
  next.button = wxID_CANCEL;
  MachineDef machine{};
  machine.kind = 1;
  machine.rotaryAxisA = {0, 1, 0};
  // Each entry holds a factory rather than a page, so a page is built only when its own sheet is
  // ready to take it.
  const struct {
    const char *name;
    std::function<CPropertyPage *()> make;
    std::vector<const char *> controls;
  } pages[] = {
      {"machine setup", [&] { return new CMachineSetupPage(std::make_unique<MachineSetup>(&machine)); },
       {"1048", "1619", "1626", "1392", "1640", "1643"}},
      {"older MCS page", [] { return MakeSetTurnMCSPage(); }, {"2095", "1049", "1440", "2098", "2094"}},
      {"post selection", [] { return new CPostSelectPage(std::make_unique<PostSelectModel>("/program", "", "")); },
       {"1174", "1310", "1173", "1311"}},
  };
  for (const auto &p : pages) {
    SCOPED_TRACE(p.name);
    std::vector<std::string> missing;
    // The step is set anew on each round because it refers to that round's page entry and list.
    // Absent controls are collected instead of asserted one at a time, so a single failure names
    // them all.
    next.step = [&](wxDialog *d) {
      for (const char *c : p.controls)
        if (named<wxWindow>(d, c) == nullptr) missing.emplace_back(c);
    };
    CCutPropertySheet sheet("Page");
    sheet.noApplyButton = true;
    sheet.AddPage(p.make());
    EXPECT_EQ(sheet.DoModal(), SHEET_CANCEL);
    EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
  }
  EXPECT_EQ(machine.rotaryAxisA.y, 1) << "Cancel on a never-changed page keeps the record";
  next.Unregister();
}

}  // namespace
