// The threading and parting-off sheets on the document's road: the turning command opens the
// registered sheet, values are typed into its pages, Generate posts the manager's request and
// the document computes the operation with what the pages wrote. The turning clearance sheet
// refuses a negative value, opens again with the stored values and accepts 0; the menu's
// Clearance Control opens it on the document's three records.
#include "app/AppServices.h"
#include "app/ChildPropertyPage.h"
#include "app/CommandRouting.h"
#include "app/CutPropertySheet.h"
#include "app/DocCommands.h"
#include "app/DocOperations.h"
#include "app/DocStock.h"
#include "app/DocTurning.h"
#include "app/MainFrame.h"
#include "app/keltDoc1.h"
#include "app_gui/wx_session.h"
#include "dialogs/TurnClearanceSheet.h"
#include "dialogs/TurnParamsSheet.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/ttool.h"
#include "managers/MopRequest.h"
#include "managers/mopman.h"
#include "managers/turnman.h"
#include "model/MDataBase.h"
#include "simulation/MWInterface.h"
#include "support/cls_build.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"
#include "support/turn_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

using guitest::pumpWx;

// Drives real sheets by sending their controls the events a user would cause, then checks the
// records and toolpaths that result. The threading and parting-off sheets stay open beside the
// test: it finds them among the top-level windows, presses OK, takes the request from the
// recording frame and hands it to the document itself. The clearance sheets are modal and hold the
// caller, so their answers are queued before the call that opens them. The fixture shares one
// document, one tool and a message log, which is printed when an expected sheet or operation is
// missing.
bool g_wxStarted = false;

// Stands in for the main frame as the top window. It stores each generate request without
// computing it, so a test can check that exactly one was posted and choose when the document
// handles it. The pointers are not freed here.
class RecordingFrame : public wxFrame {
public:
  RecordingFrame() : wxFrame(nullptr, wxID_ANY, "Main") {
    Bind(EVT_SHEET_GENERATE,
         [this](wxCommandEvent &e) { generated.push_back(static_cast<MopRequest *>(e.GetClientData())); });
  }
  std::vector<MopRequest *> generated;
};

// The button's handlers have run when this returns. A failed ASSERT leaves this helper but not the
// calling test, and the same holds for type and clickRadio.
void press(wxWindow *sheet, int id) {
  auto *button = dynamic_cast<wxButton *>(sheet->FindWindow(id));
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

void type(wxWindow *page, int id, const char *text) {
  auto *edit = dynamic_cast<wxTextCtrl *>(page->FindWindow(id));
  ASSERT_NE(edit, nullptr) << id;
  // ChangeValue sends no text event, so handlers that wait for one do not run; a test that needs
  // derived values must send the event that triggers them.
  edit->ChangeValue(text);
}

void clickRadio(wxWindow *page, int id) {
  auto *radio = dynamic_cast<wxRadioButton *>(page->FindWindow(id));
  ASSERT_NE(radio, nullptr) << id;
  // SetValue selects the button without an event, so the event a click would cause is sent by hand
  // to let the page enable and disable its other controls.
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, id);
  event.SetEventObject(radio);
  event.SetInt(1);
  radio->ProcessWindowEvent(event);
}

template <class Sheet>
Sheet *openSheet() {
  // Returns the first window of the type, or null. The list can still hold a sheet that is closed
  // but not yet deleted, so a caller waiting for a new one has to check more than the type.
  for (wxWindow *w : wxTopLevelWindows)
    if (auto *s = dynamic_cast<Sheet *>(w)) return s;
  return nullptr;
}

class TurnOperationSheets : public ::testing::Test {
protected:
  static void SetUpTestSuite() { g_wxStarted = guitest::startWxForSuite<TurnOperationSheets>(); }

  void SetUp() override {
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    // SetActiveTarget hands back the old log target, which is then the caller's to delete. Logging
    // to stderr keeps wxWidgets from showing log messages in a dialog that would hold up the test.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    log = dir.at("messages.log");
    // Sends the program's messages to a file in the test's own folder, which Log() reads back.
    setenv("SPINDARA_MESSAGE_LOG", log.c_str(), 1);
    previousTemp = AppTempFolder();
    AppSetTempFolder(dir.path + "/");
    frame = new RecordingFrame();
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    bsInitTolerances(1);
    doc = std::make_unique<CKeltDoc>();
    // 1 is the metric mode, the same index the menu test passes to TurnClearance for its metric
    // record.
    doc->Settings().modelUnits = 1;
  }

  void TearDown() override {
    unsetenv("SPINDARA_MESSAGE_LOG");
    // After a skipped SetUp doc and frame are null, so nothing below may run.
    if (!g_wxStarted) return;
    // Sheets are closed before the operations are cleared, and the document drops its active tool
    // before that tool is freed.
    doc->OperationManager()->CloseSheets();
    doc->OperationManager()->ClearOperations();
    doc->OperationDocument()->SetActiveTool(nullptr);
    ToolFree(&tool);
    doc->DataBase()->ClearAll(true);
    pumpWx();
    wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
    pumpWx();
    // The document goes after the frame, once the pump has let pending events and deletions run.
    doc.reset();
    AppSetTempFolder(previousTemp);
  }

  // A stepped shaft: radius 15 from the chuck (z 0) to z 30, radius 10 to its end at z 60, in a
  // bar of radius 18; the given insert active; clearances 2 above the stock; feeds set.
  void Job(TurnTool *insert) {
    ASSERT_EQ(testsupport::turnShaftJob(doc.get(), insert, 600, 0.2, &tool), 0);
  }

  // The operation of the type the document computed (null: none).
  Mop *Operation(int type) {
    // Gives the first operation of the type, which is enough because each test generates one.
    for (Mop *op : doc->OperationManager()->OperationVector())
      if (op->type == type) return op;
    return nullptr;
  }

  // Reads the whole file anew at each call. A file that was never written gives an empty text, so
  // this can be used in any failure message.
  std::string Log() const {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testsupport::TempDir dir;
  std::string log;
  std::string previousTemp;
  RecordingFrame *frame = nullptr;
  std::unique_ptr<CKeltDoc> doc;
  ToolRef *tool = nullptr;
  // The kit starts while the fixture is constructed, before SetUp, and stops in the destructor,
  // after TearDown has released the document.
  int kit = MWInterfaceInit();
  ~TurnOperationSheets() override { MWInterfaceStopKit(); }
};

TEST_F(TurnOperationSheets, ThreadingSheetGeneratesAThreadingOperation) {
  TurnTool *insert = nullptr;
  ASSERT_EQ(ttoolCreate("THREAD", 0.0, 6, 2.5, 0, 0, 0, 0, 0, 0, 60, 0, 0, TURN_ORIENT_OD_FORWARD, 0,
                        TURN_INSERT_THREAD, &insert),
            0);
  Job(insert);
  doc->Turning()->Turning()->OnTurnThreading();
  pumpWx();
  auto *sheet = openSheet<CTurnParamsSheet>();
  ASSERT_NE(sheet, nullptr) << Log();
  ASSERT_EQ(sheet->GetPageCount(), 2);
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(0), "Thread Params");
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(1), "Thread Cut Params");
  EXPECT_EQ(sheet->GetHelpId(), 1384);

  // The thread on the radius-10 section, from near the free end towards the chuck.
  wxWindow *thread = sheet->GetPage(0);
  type(thread, TurnThreadPageModel::ID_START_Z, "58");
  type(thread, TurnThreadPageModel::ID_START_X, "10");
  type(thread, TurnThreadPageModel::ID_END_Z, "38");
  // Both ends have X 10, so the thread is straight; the test expects a taper angle of 0 from this.
  type(thread, TurnThreadPageModel::ID_END_X, "10");
  type(thread, TurnThreadPageModel::ID_PITCH, "1.5");
  type(thread, TurnThreadPageModel::ID_DEPTH, "0.9");
  // Leaving a point edit derives the shown values.
  wxWindow *endX = thread->FindWindow(TurnThreadPageModel::ID_END_X);
  // The edits above were filled without events, so the loss of focus is sent by hand to make the
  // page work out its dependent values.
  wxFocusEvent leave(wxEVT_KILL_FOCUS, endX->GetId());
  leave.SetEventObject(endX);
  endX->ProcessWindowEvent(leave);
  auto *length = dynamic_cast<wxTextCtrl *>(thread->FindWindow(TurnThreadPageModel::ID_LENGTH));
  auto *major = dynamic_cast<wxTextCtrl *>(thread->FindWindow(TurnThreadPageModel::ID_MAJOR));
  ASSERT_NE(length, nullptr);
  ASSERT_NE(major, nullptr);
  // The length is 58 - 38 = 20, and the major diameter is twice the radius 10.
  EXPECT_EQ(length->GetValue(), "20");
  EXPECT_EQ(major->GetValue(), "20");
  EXPECT_FALSE(length->IsEnabled()) << "shown only";
  ASSERT_TRUE(sheet->SetActivePage(1));
  pumpWx();
  wxWindow *cutPage = sheet->GetPage(1);
  type(cutPage, TurnThreadCutPageModel::ID_FIRST_PASS, "0.3");
  clickRadio(cutPage, TurnThreadCutPageModel::ID_SINGLE_BLOCK);
  EXPECT_FALSE(cutPage->FindWindow(TurnThreadCutPageModel::ID_PULL_OUT)->IsEnabled()) << "G76 values off";
  EXPECT_FALSE(cutPage->FindWindow(TurnThreadCutPageModel::ID_INFEED_VOLUME_ONE)->IsEnabled());

  press(sheet, wxID_OK);
  pumpWx();
  ASSERT_EQ(frame->generated.size(), 1u);
  // The recording frame only stored the request; the operation is computed here, from what the
  // sheet's pages wrote.
  doc->OnSheetGenerate(frame->generated[0]);
  pumpWx();

  Mop *op = Operation(MOP_TURN_THREADING);
  ASSERT_NE(op, nullptr) << Log();
  ASSERT_NE(op->turnParams, nullptr);
  const TurnCutParams &cut = op->turnParams->cut;
  EXPECT_EQ(cut.useContainment, 1);
  EXPECT_EQ(cut.threadFlag420, 1);
  EXPECT_EQ(cut.threadFlag428, 1);
  EXPECT_EQ(cut.threadFlag436, 0);
  EXPECT_EQ(cut.threadCycle, 2);
  EXPECT_EQ(cut.threadMajorDiameter, 20);
  EXPECT_EQ(cut.threadLength, 20);
  EXPECT_EQ(cut.threadTaperAngle, 0);
  // The first depth passes through a float, so the stored double equals 0.3f widened and not 0.3;
  // a comparison with plain 0.3 would fail.
  EXPECT_EQ(cut.threadFirstDepth, double(0.3f));
  ASSERT_NE(op->cls, nullptr) << Log();
  // The passes run along the thread, down to the thread depth below radius 10.
  double deepest = 1e9;
  int alongThread = 0;
  for (const ClsRecord *r : testsupport::clsRecords(op->cls)) {
    if (!testsupport::clsIsPoint(r)) continue;
    const Point3 p = testsupport::clsPos(r);
    EXPECT_NEAR(p.y, 0, 1e-9);
    // Point x is the radius, so the smallest x is the deepest cut. The margin of 1e-6 keeps points
    // lying exactly on 38 or 58 in the range.
    if (p.z > 38 - 1e-6 && p.z < 58 + 1e-6) deepest = std::min(deepest, p.x);
    if (std::fabs(p.z - 38) < 1e-6) ++alongThread;
  }
  EXPECT_GT(alongThread, 2) << "several passes end at the thread's end";
  // Radius 10 less the depth 0.9 gives 9.1. With no point along the thread, deepest would keep its
  // start value of 1e9 and fail here.
  EXPECT_NEAR(deepest, 10 - 0.9, 1e-3);
}

TEST_F(TurnOperationSheets, PartingOffSheetGeneratesAPartingOffOperation) {
  TurnTool *insert = nullptr;
  ASSERT_EQ(ttoolCreate("PART", 0.1, 0, 0.1, 0, 0, 10, 3, 0, 0, 0, 0, 0, TURN_ORIENT_OD_FORWARD, 0,
                        TURN_INSERT_PART_OFF, &insert),
            0);
  Job(insert);
  doc->Turning()->Turning()->OnTurnPartingOff();
  pumpWx();
  auto *sheet = openSheet<CTurnParamsSheet>();
  ASSERT_NE(sheet, nullptr) << Log();
  ASSERT_EQ(sheet->GetPageCount(), 1);
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(0), "Part Off");
  EXPECT_EQ(sheet->GetHelpId(), 1380);
  wxWindow *page = sheet->GetPage(0);
  type(page, TurnPartOffPageModel::ID_Z, "45");
  type(page, TurnPartOffPageModel::ID_STUB, "0.5");
  auto *multiple = dynamic_cast<wxCheckBox *>(page->FindWindow(TurnPartOffPageModel::ID_MULTIPLE));
  ASSERT_NE(multiple, nullptr);
  // The box is switched only when it is off, and the event is sent along because SetValue alone
  // would leave the peck fields as they were.
  if (!multiple->GetValue()) {
    multiple->SetValue(true);
    wxCommandEvent event(wxEVT_CHECKBOX, TurnPartOffPageModel::ID_MULTIPLE);
    event.SetEventObject(multiple);
    event.SetInt(1);
    multiple->ProcessWindowEvent(event);
  }
  EXPECT_TRUE(page->FindWindow(TurnPartOffPageModel::ID_PECK)->IsEnabled());
  type(page, TurnPartOffPageModel::ID_PECK, "3");
  type(page, TurnPartOffPageModel::ID_RETRACT, "1");
  // Choosing time enables its edit and disables the one for revolutions, so the choice comes
  // before the value is typed.
  clickRadio(page, TurnPartOffPageModel::ID_TIME);
  EXPECT_TRUE(page->FindWindow(TurnPartOffPageModel::ID_TIME_EDIT)->IsEnabled());
  EXPECT_FALSE(page->FindWindow(TurnPartOffPageModel::ID_REVOLUTIONS_EDIT)->IsEnabled());
  type(page, TurnPartOffPageModel::ID_TIME_EDIT, "0.5");

  press(sheet, wxID_OK);
  pumpWx();
  ASSERT_EQ(frame->generated.size(), 1u);
  doc->OnSheetGenerate(frame->generated[0]);
  pumpWx();

  Mop *op = Operation(MOP_TURN_PARTING_OFF);
  ASSERT_NE(op, nullptr) << Log();
  ASSERT_NE(op->turnParams, nullptr);
  const TurnCutParams &cut = op->turnParams->cut;
  EXPECT_EQ(cut.partOffZ, 45);
  EXPECT_EQ(cut.stubRadius, 0.5);
  // Mode 1 comes from the multiple depth box, and the dwell mode of 1 below from the time button.
  EXPECT_EQ(cut.depthPerCutMode, 1);
  EXPECT_EQ(cut.depthPerCut, 3);
  EXPECT_EQ(cut.peckRetract, 1);
  EXPECT_EQ(cut.dwellMode, 1);
  EXPECT_EQ(cut.dwellTime, 0.5);
  ASSERT_NE(op->cls, nullptr) << Log();
  // The blade goes down near z 45 to the stub, in pecks.
  double lowest = 1e9;
  int dwells = 0;
  for (const ClsRecord *r : testsupport::clsRecords(op->cls)) {
    // Dwells are counted before the point check, so the count does not depend on whether such a
    // record is also a point.
    if (r->type == CLS_DWELL) ++dwells;
    if (!testsupport::clsIsPoint(r)) continue;
    const Point3 p = testsupport::clsPos(r);
    // Takes points with z between 41.5 and 48.5, which leaves out moves far from the cut.
    if (std::fabs(p.z - 45) < 3.5) lowest = std::min(lowest, p.x);
  }
  // The lowest x has to lie within 0.2 of the stub radius, so between 0.3 and 0.7.
  EXPECT_NEAR(lowest, 0.5, 0.2);
  EXPECT_GT(dwells, 0);
}

TEST_F(TurnOperationSheets, ClearanceSheetRefusesANegativeValueOpensAgainAndAcceptsZero) {
  ClearancePlane od{};
  // An arbitrary stamp, set so that the end of the test can see that the accepted edit replaced
  // it.
  od.stamp = -7;
  od.mode = 3;
  od.absolute = 2;
  std::string shownAgain;
  bool noApply = false;
  wxString caption;
  int waits = 0;
  wxTimer timer;
  // Answers the second run of the sheet. Until a modal sheet is found it starts the timer again,
  // 10 ms at a time, and gives up waiting after about 5 seconds. The check for IsModal matters
  // because the first sheet may still be in the window list after its loop has ended.
  std::function<void()> second = [&] {
    auto *again = openSheet<CCutPropertySheet>();
    if ((again == nullptr || !again->IsModal()) && ++waits < 500) {
      timer.StartOnce(10);
      return;
    }
    ASSERT_NE(again, nullptr);
    auto *edit = dynamic_cast<wxTextCtrl *>(again->GetPage(0)->FindWindow(1928));
    if (edit == nullptr) {
      // Cancels before failing; otherwise the modal loop would go on and EditTurnClearance would
      // never return.
      press(again, wxID_CANCEL);
      FAIL() << "no absolute edit";
    }
    shownAgain = edit->GetValue().utf8_string();
    edit->ChangeValue("0");
    press(again, wxID_OK);
  };
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent &) { second(); });
  // Queued before EditTurnClearance is called, because that call does not return while the sheet
  // is open; the function runs inside the sheet's own loop.
  wxTheApp->CallAfter([&] {
    auto *sheet = openSheet<CCutPropertySheet>();
    ASSERT_NE(sheet, nullptr);
    caption = sheet->GetTitle();
    // The save button may be absent or merely hidden; either counts as not offered.
    noApply = sheet->Button(SHEET_ID_SAVE) == nullptr || !sheet->Button(SHEET_ID_SAVE)->IsShown();
    EXPECT_EQ(sheet->GetPageCount(), 1);
    EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(0), "Turn OD");
    EXPECT_EQ(sheet->GetHelpId(), 1169);
    wxWindow *page = sheet->GetPage(0);
    EXPECT_TRUE(page->FindWindow(1928)->IsEnabled()) << "absolute";
    EXPECT_FALSE(page->FindWindow(1926)->IsEnabled());
    type(page, 1928, "-0.001");
    // The sheet opens again after the message: the second run is answered from its own loop,
    // which the timer waits for.
    timer.StartOnce(10);
    press(sheet, wxID_OK);
  });
  // One call covers both runs: the refused value does not end it, and 1 comes back after the
  // second OK. With two of the three records null the sheet has the single page "Turn OD".
  EXPECT_EQ(doc->EditTurnClearance(&od, nullptr, nullptr), 1);
  EXPECT_EQ(caption, "Specify Turn Clearance Control");
  EXPECT_TRUE(noApply);
  EXPECT_EQ(shownAgain, "2") << "the stored value, the rejected input lost";
  EXPECT_NE(Log().find("Invalid inputs. Please check parameters for zero and negative values."), std::string::npos)
      << Log();
  // The 0 typed in the second run is stored, so the check refuses negative values here but not
  // zero.
  EXPECT_EQ(od.absolute, 0);
  EXPECT_EQ(od.mode, 3);
  EXPECT_NE(od.stamp, -7);
}

TEST_F(TurnOperationSheets, ClearanceControlMenuCommandEditsTheDocumentsThreeRecordsOfTheUnitMode) {
  std::vector<std::string> pages;
  // The function refers to locals of the test, which is fine because it runs inside ProcessEvent
  // below, before they go out of scope.
  wxTheApp->CallAfter([&] {
    auto *sheet = openSheet<CCutPropertySheet>();
    ASSERT_NE(sheet, nullptr);
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      pages.push_back(sheet->GetBookCtrl()->GetPageText(i).utf8_string());
    sheet->GetBookCtrl()->SetSelection(2);   // the user brings the Face page up
    wxWindow *face = sheet->GetPage(2);
    // This button selects mode 2, and the value typed next becomes the stock distance.
    clickRadio(face, 1050);
    type(face, 1934, "6.5");
    press(sheet, wxID_OK);
  });
  // The first index is the unit mode and the second the record, 2 being the face. The metric
  // record is kept as a pointer to see the edit, the inch record as a copy to compare with
  // afterwards.
  ClearancePlane *metricFace = doc->Commands()->TurnClearance(1, 2);
  const ClearancePlane inchFace = *doc->Commands()->TurnClearance(0, 2);
  const int before = metricFace->stamp;
  // The menu item's command as the frame hands it to the document.
  wxCommandEvent menu(wxEVT_MENU, WxCommandId(32836));
  // Returns once the queued function has pressed OK, so the page names and the changed record can
  // be read straight away.
  EXPECT_TRUE(doc->ProcessEvent(menu));
  EXPECT_EQ(pages, (std::vector<std::string>{"Turn OD", "Turn ID", "Turn Face"}));
  EXPECT_EQ(metricFace->mode, 2);
  EXPECT_DOUBLE_EQ(metricFace->stockDistance, 6.5);
  EXPECT_NE(metricFace->stamp, before);
  EXPECT_EQ(doc->Commands()->TurnClearance(0, 2)->mode, inchFace.mode) << "the inch record stays";
  EXPECT_EQ(doc->Commands()->TurnClearance(0, 2)->stamp, inchFace.stamp);
}

}  // namespace
