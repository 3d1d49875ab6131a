// Turn Roughing from the main frame's menu on a part: the document's turning manager opens the
// roughing sheet on screen, the sheet's Generate goes back through the frame to the document,
// and the operation comes out with a cutter-location list that stays out of the part.
#include "app/AppServices.h"
#include "app/CommandRouting.h"
#include "app/DocCommands.h"
#include "app/DocOperations.h"
#include "app/DocStock.h"
#include "app/MainFrame.h"
#include "app/SheetService.h"
#include "app/keltDoc1.h"
#include "app_gui/wx_session.h"
#include "core/bs.h"
#include "dialogs/TurnParamsPages.h"
#include "dialogs/TurnParamsSheet.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/ttool.h"
#include "managers/mopman.h"
#include "managers/turnman.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"
#include "simulation/MWInterface.h"
#include "support/cls_build.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"
#include "support/turn_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace {

// Stays false when no display is available. SetUp then skips the test before anything is created,
// and TearDown, which googletest runs even after a skip, uses the same flag to leave the null
// frame and doc alone.
bool g_wxStarted = false;

// The frame finds the document through the manager's one document and its view.
class BlankView : public wxView {
public:
  void OnDraw(wxDC *) override {}
  bool OnClose(bool) override { return true; }
};

// Joins a real frame, document manager and document so that a menu command can travel between
// them: the frame receives the document's command targets and the manager lists the document. The
// frame and the tool are raw pointers that TearDown has to release, while doc is owned by its
// unique_ptr.
class TurnRoughingRoad : public ::testing::Test {
protected:
  static void SetUpTestSuite() { g_wxStarted = guitest::startWxForSuite<TurnRoughingRoad>(); }

  void SetUp() override {
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    log = dir.at("messages.log");
    setenv("SPINDARA_MESSAGE_LOG", log.c_str(), 1);
    previousTemp = AppTempFolder();
    AppSetTempFolder(dir.path + "/");
    // Zero means the kit started. TearDown stops it only in that case, and the initial -1 stands
    // for a kit that was not started.
    kit = MWInterfaceInit();
    frame = new CMainFrame(&manager, "Spindara 1.0");
    wxTheApp->SetTopWindow(frame);
    doc = std::make_unique<CKeltDoc>();
    doc->RegisterCommandTargets([this](wxEvtHandler *target) { return frame->AddCommandTarget(target); });
    manager.AddDocument(doc.get());
    view.SetDocument(doc.get());
    frame->Show();
    guitest::pumpWx();
  }

  void TearDown() override {
    unsetenv("SPINDARA_MESSAGE_LOG");
    if (!g_wxStarted) return;
    // Teardown goes from the users to what they use: sheets, operations, active tool, geometry,
    // then frame and document. The active tool is cleared before ToolFree so that the document
    // does not keep a pointer to a freed tool.
    doc->OperationManager()->CloseSheets();
    guitest::pumpWx();
    doc->OperationManager()->ClearOperations();
    doc->OperationDocument()->SetActiveTool(nullptr);
    if (tool) ToolFree(&tool);
    doc->DataBase()->ClearAll(true);
    // The view is taken out of the list directly because wxDocument::RemoveView lets a document
    // without views delete itself, and this one belongs to the unique_ptr. Clearing the view's own
    // pointer as well keeps its destructor away from a document that is gone.
    doc->GetViews().DeleteObject(&view);
    view.SetDocument(nullptr);
    // wxDocManager closes the documents it still lists when it is destroyed, so this one has to be
    // off the list before doc.reset().
    manager.RemoveDocument(doc.get());
    wxTheApp->SetTopWindow(nullptr);
    // Destroy only schedules a top-level window for deletion, so events are pumped while the
    // document still exists.
    frame->Destroy();
    guitest::pumpWx();
    doc.reset();
    if (kit == 0) MWInterfaceStopKit();
    AppSetTempFolder(previousTemp);
  }

  // Sends the command synchronously through the frame's event handling, after checking that the
  // menu bar has the entry. A failed ASSERT leaves only this helper, and the calling test runs on.
  void MenuCommand(int id) {
    wxMenuBar *bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->FindItem(WxCommandId(id)), nullptr) << id;
    wxCommandEvent event(wxEVT_MENU, WxCommandId(id));
    frame->ProcessWindowEvent(event);
    guitest::pumpWx();
  }
  // A log file that was never written reads as an empty string, the value the test compares with
  // when it expects no message.
  std::string Log() const {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // A stepped shaft (radius 15 up to z = 30, radius 10 up to z = 60) in the XZ plane, a bar of
  // radius 18 around it and an 80-degree diamond as the active tool.
  void MakePart() {
    bsInitTolerances(1);
    doc->Settings().modelUnits = 1;
    ASSERT_EQ(testsupport::turnShaftJob(doc.get(), testsupport::turnDiamondInsert(), 1200, 0.25, &tool), 0);
  }

  CTurnParamsSheet *SheetOnScreen() {
    CTurnParamsSheet *sheet = nullptr;
    for (wxWindow *w : wxTopLevelWindows) {
      if (auto *s = dynamic_cast<CTurnParamsSheet *>(w)) {
        if (s->IsShown()) sheet = s;
      }
    }
    return sheet;
  }

  testsupport::TempDir dir;
  std::string log;
  std::string previousTemp;
  int kit = -1;
  wxDocManager manager;
  BlankView view;
  CMainFrame *frame = nullptr;
  std::unique_ptr<CKeltDoc> doc;
  ToolRef *tool = nullptr;
};

TEST_F(TurnRoughingRoad, TheMenuCommandTheSheetAndGenerateGiveAnOperationWithItsToolpath) {
  ASSERT_EQ(kit, 0) << "the solid kit gives the turned profile of the stock";
  MakePart();
  ASSERT_FALSE(HasFatalFailure());

  MenuCommand(CMD_TURN_ROUGHING);
  EXPECT_EQ(Log(), "") << "no message";
  CTurnParamsSheet *sheet = SheetOnScreen();
  ASSERT_NE(sheet, nullptr) << "the roughing sheet is open";
  EXPECT_EQ(sheet->GetPageCount(), 3);
  EXPECT_EQ(sheet->GetHelpId(), 1411);
  EXPECT_NE(doc->OperationDocument()->SelectedRegions()->links, nullptr) << "the part's one curve is selected";
  for (const Mop *m : doc->OperationManager()->OperationVector()) {
    EXPECT_NE(m->type, MOP_TURN_ROUGHING) << "no operation before Generate";
  }

  // The pages come from their templates: the groups carry their captions, and the offset pane
  // stays hidden while linear cuts are chosen.
  std::vector<std::string> captions;
  // A std::function because the lambda has to call itself to reach nested windows.
  std::function<void(wxWindow *)> walk = [&](wxWindow *w) {
    if (auto *box = dynamic_cast<wxStaticBox *>(w)) captions.push_back(box->GetLabel().utf8_string());
    for (wxWindow *child : w->GetChildren()) walk(child);
  };
  walk(sheet);
  // Captions are matched whole, including the trailing space that some of them carry.
  for (const char *caption : {"Global Parameters ", "Cut Containment ", "Cut Pattern Type", "Cut Direction ",
                              "Top Of Cut", "Depth per Cut ", "Cut Transfer", "Approach Motion", "Angle (EA)"}) {
    EXPECT_NE(std::find(captions.begin(), captions.end(), caption), captions.end()) << caption;
  }
  wxWindow *offsetPane = sheet->FindWindow("offsetPane");
  ASSERT_NE(offsetPane, nullptr);
  // IsShown reports the pane's own flag and not that of its parents, so the answer does not depend
  // on which page is in front.
  EXPECT_FALSE(offsetPane->IsShown());

  // The pages show their pictures and the pick buttons their icons.
  auto *picture = dynamic_cast<wxStaticBitmap *>(sheet->FindWindow(TurnGlobalPageModel::ID_PICTURE));
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->GetBitmap().IsOk()) << "the outer-diameter picture";
  auto *pick = dynamic_cast<wxButton *>(sheet->FindWindow(TurnGlobalPageModel::ID_PICK_ROUGH));
  ASSERT_NE(pick, nullptr);
  EXPECT_TRUE(pick->GetBitmap().IsOk());

  // A depth per cut typed on the roughing page is the operation's.
  ASSERT_TRUE(sheet->SetActivePage(1));
  guitest::pumpWx();
  auto *depth = dynamic_cast<wxTextCtrl *>(sheet->FindWindow(TurnRoughPaneModel::LIN_DEPTH));
  ASSERT_NE(depth, nullptr);
  // ChangeValue sends no text event, so the number has to be read from the edit later. 1.5 is
  // exact in binary, which lets the check after Generate use EXPECT_EQ.
  depth->ChangeValue("1.5");
  auto *linearPicture = dynamic_cast<wxStaticBitmap *>(sheet->FindWindow(TurnRoughPaneModel::LIN_PICTURE));
  ASSERT_NE(linearPicture, nullptr);
  EXPECT_TRUE(linearPicture->GetBitmap().IsOk());

  // Generate: the sheet posts its request to the frame, which hands it to the document.
  auto *generate = dynamic_cast<wxButton *>(sheet->FindWindow(wxID_OK));
  ASSERT_NE(generate, nullptr);
  EXPECT_EQ(generate->GetLabel(), "Generate");
  wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
  press.SetEventObject(generate);
  generate->ProcessWindowEvent(press);
  guitest::pumpWx();
  // Closed top-level windows are deleted in idle time, so one idle pass runs between the two pumps
  // before the test looks for the sheet again.
  wxTheApp->ProcessIdle();
  guitest::pumpWx();
  EXPECT_EQ(Log(), "") << "no message";
  EXPECT_EQ(SheetOnScreen(), nullptr) << "the sheet closed";

  const std::vector<Mop *> list = doc->OperationManager()->OperationVector();
  ASSERT_EQ(list.size(), 2u) << "the coordinate system set-up, then the operation";
  EXPECT_EQ(list[0]->type, MOP_MACHINING_COORDINATES);
  Mop *op = list[1];
  EXPECT_EQ(op->type, MOP_TURN_ROUGHING);
  EXPECT_EQ(doc->OperationDocument()->Selection(), std::vector<Mop *>{op});
  ASSERT_NE(op->turnParams, nullptr);
  EXPECT_EQ(op->turnParams->cut.depthPerCutMode, 1);
  EXPECT_EQ(op->turnParams->cut.depthPerCut, 1.5);
  ASSERT_NE(op->cls, nullptr);
  std::vector<Point3> moves;
  for (const ClsRecord *r : testsupport::clsRecords(op->cls)) {
    EXPECT_NE(r->type, CLS_CIRCLE) << "arcs are output as lines";
    if (testsupport::clsIsPoint(r)) moves.push_back(testsupport::clsPos(r));
  }
  // Without a minimum number of points, an empty or nearly empty list would pass the loop below
  // unnoticed.
  ASSERT_GT(moves.size(), 10u);
  bool cutsTheBar = false;
  for (const Point3 &p : moves) {
    EXPECT_NEAR(p.y, 0, 1e-9);
    // A point at x 12, z 20 is inside the shaft, since 12 is less than 15; at z 40 the same x is
    // outside, since the radius there is 10. The 1e-6 margins let a move touch the surface, such
    // as x 10 at z 40.
    const bool inShaft = p.z > 1e-6 && ((p.z < 30 - 1e-6 && p.x < 15 - 1e-6) || (p.z < 60 - 1e-6 && p.x < 10 - 1e-6));
    EXPECT_FALSE(inShaft) << "(" << p.x << ", " << p.z << ")";
    // The shaft check alone would accept a path that never comes near the material. One point such
    // as x 16.5 at z 40, below the bar radius of 18 and away from both ends, is enough here.
    cutsTheBar |= p.x < 18 && p.z > 1 && p.z < 59;
  }
  EXPECT_TRUE(cutsTheBar) << "the passes run inside the bar";
}

}  // namespace
