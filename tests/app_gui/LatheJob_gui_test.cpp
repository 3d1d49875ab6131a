// A lathe job from profile to NC code in windows of this process: a profile in the XZ plane, the
// Turn Cylinder Stock dialog, a diamond insert from the tool library, the Turn Roughing and Turn Finishing sheets,
// Simulate, then Post through the Select Post Processor sheet with a shipped lathe definition and ZQPostC. The NC
// file must exist and the simulated stock's section must follow the part within the tolerances.
#include "app/AppServices.h"
#include "app/CutPropertySheet.h"
#include "app/DocCommands.h"
#include "app/DocOperations.h"
#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "app/DocTurning.h"
#include "app/MainFrame.h"
#include "app/keltDoc1.h"
#include "dialogs/TurnToolLibraryModel.h"
#include "app_gui/wx_session.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "host/host.h"
#include "machining/Tool.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "machining/ttool.h"
#include "managers/MopRequest.h"
#include "managers/mopman.h"
#include "managers/turnman.h"
#include "model/MDataBase.h"
#include "simulation/CutSim.h"
#include "simulation/MWInterface.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#if defined(ZQPOSTC_PATH) && defined(SPINDARA_POSTS_DIR)

namespace {

using guitest::pumpWx;

// The main window as the sheets reach it: generated requests go to the document.
class JobFrame : public wxFrame {
public:
  explicit JobFrame(CKeltDoc *doc) : wxFrame(nullptr, wxID_ANY, "Lathe job") {
    Bind(EVT_SHEET_GENERATE, [this, doc](wxCommandEvent &e) {
      ++generated;
      doc->OnSheetGenerate(static_cast<MopRequest *>(e.GetClientData()));
    });
  }
  int generated = 0;
};

// Messages are recorded; waits pump the window messages as the program's host does, so that the
// end of the post-processor is seen.
class QuietHost : public HostServices {
public:
  void showMessage(int, const char *text) override { messages.emplace_back(text); }
  void pumpEvents() override {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
  }
  std::vector<std::string> messages;
};

void press(wxWindow *window, int id) {
  auto *button = dynamic_cast<wxButton *>(window->FindWindow(id));
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

void type(wxWindow *page, const char *name, const std::string &text) {
  auto *edit = dynamic_cast<wxTextCtrl *>(page->FindWindow(wxXmlResource::GetXRCID(name)));
  ASSERT_NE(edit, nullptr) << name;
  edit->ChangeValue(text);
}

// Answers each modal sheet with the step given for its caption, then presses OK.
class SheetAnswers : public wxModalDialogHook {
public:
  std::map<std::string, std::function<void(wxDialog *)>> steps;
  std::vector<std::string> seen;

protected:
  int Enter(wxDialog *dialog) override {
    const std::string caption = dialog->GetTitle().utf8_string();
    seen.push_back(caption);
    auto it = steps.find(caption);
    if (it == steps.end()) {
      dialog->CallAfter([dialog] { dialog->EndModal(wxID_CANCEL); });
      return wxID_NONE;
    }
    auto step = it->second;
    dialog->CallAfter([dialog, step] {
      step(dialog);
      press(dialog, wxID_OK);
    });
    return wxID_NONE;
  }
  void Exit(wxDialog *) override {}
};

struct LibraryHost : ToolListHost {
  std::vector<int> messages;
  bool IsToolUsedByOperations(const ToolRef *) override { return false; }
  void Message(int id) override { messages.push_back(id); }
  void SetToolStatus(const ToolRef *) override {}
};

struct KitRunning {
  int status = MWInterfaceInit();
  ~KitRunning() { MWInterfaceStopKit(); }
};

// The largest X of the section at axial position z (the stock's outer radius there).
double radiusAt(TraceList section, double z) {
  double best = -1;
  for (TraceListNode *n : bslistRecords<TraceListNode>(section)) {
    const Trace *t = n->trace;
    const auto *first = static_cast<const RingNode *>(t->used);
    const RingNode *a = first;
    do {
      const auto *p = static_cast<const TracePoint *>(a->data);
      const auto *q = static_cast<const TracePoint *>(a->next->data);
      if ((p->z - z) * (q->z - z) <= 0 && p->z != q->z) {
        const double x = p->x + (q->x - p->x) * (z - p->z) / (q->z - p->z);
        best = std::max(best, x);
      }
      a = a->next;
    } while (a != first);
  }
  return best;
}

class LatheJob : public ::testing::Test {
protected:
  static void SetUpTestSuite() { started_ = guitest::startWxForSuite<LatheJob>(); }
  void SetUp() override {
    if (!started_) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    delete wxLog::SetActiveTarget(new wxLogStderr);
    previousHost_ = hostInstall(&host_);
    previousTemp_ = AppTempFolder();
    AppSetTempFolder(temp_.path + "/");
  }
  void TearDown() override {
    if (!started_) return;
    AppSetTempFolder(previousTemp_);
    hostInstall(previousHost_);
  }
  static bool started_;
  QuietHost host_;
  HostServices *previousHost_ = nullptr;
  testsupport::TempDir temp_;
  std::string previousTemp_;
};
bool LatheJob::started_ = false;

TEST_F(LatheJob, ProfileToNcCodeThroughTheDialogs) {
  bsInitTolerances(1);
  KitRunning kit;
  ASSERT_EQ(kit.status, 0);
  {
    CKeltDoc doc;
    auto *frame = new JobFrame(&doc);
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    SheetAnswers answers;
    answers.Register();

    doc.Settings().modelUnits = 1;
    DocOperations *ops = doc.OperationDocument();
    MDataBase *db = doc.DataBase();
    // The shaft's half profile in XZ: 15 mm radius up to z 30, 10 mm up to z 60.
    TraceList traces = nullptr;
    ASSERT_EQ(traceListAppendTrace(testsupport::traceOf({{15, 0, 0}, {15, 0, 30}, {10, 0, 30}, {10, 0, 60}, {0, 0, 60}}),
                                   &traces),
              0);
    db->AddCurves(db->MakeCurves(traces));
    traceFreeList(&traces);

    // Turn Cylinder Stock: the dialog proposes the part (R 15, L 60); a bar of R 18, L 62.
    std::string proposedR, proposedL;
    answers.steps["Turn Cylinder Stock"] = [&](wxDialog *d) {
      auto *r = dynamic_cast<wxTextCtrl *>(d->FindWindow(wxXmlResource::GetXRCID("1441")));
      auto *l = dynamic_cast<wxTextCtrl *>(d->FindWindow(wxXmlResource::GetXRCID("1442")));
      if (r) proposedR = r->GetValue().utf8_string();
      if (l) proposedL = l->GetValue().utf8_string();
      type(d, "1441", "18");
      type(d, "1442", "62");
    };
    doc.StockCommands()->OnTurnCylinderStock();
    EXPECT_EQ(proposedR, "15");
    EXPECT_EQ(proposedL, "60");
    Stock *stock = doc.StockCommands()->GetStock();
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->kind, STOCK_TURN_PROFILE);
    EXPECT_NEAR(stock->box.maxX, 18, 1e-6);
    EXPECT_NEAR(stock->box.maxZ, 62, 1e-6);

    // A diamond insert for outer diameters with a 0.4 mm nose saved from the turning tool library, made
    // the active tool.
    constexpr double nose = 0.4;
    LibraryHost libraryHost;
    TurnToolLibraryModel library(doc.ToolManager(), &libraryHost, 1);
    ASSERT_EQ(library.shownKind, TURN_INSERT_DIAMOND);
    library.pane.orientation = TURN_ORIENT_OD_FORWARD;
    library.pane.tipRadius = nose;
    ASSERT_EQ(library.SaveAsNew(), 1) << testing::PrintToString(libraryHost.messages);
    ToolRef *tool = library.current;
    ASSERT_NE(tool, nullptr);
    ops->SetActiveTool(tool);
    const int u = ops->UnitMode();
    for (int side = 0; side < 3; ++side) {
      ClearancePlane *c = doc.Commands()->TurnClearance(u, side);
      c->mode = 2;
      c->stockDistance = 2;
    }
    MopFeeds *feeds = ops->CurrentFeeds(u);
    feeds->spindleSpeed = 1200;
    feeds->maxSpindleSpeed = 3000;
    feeds->cutFeed = 0.25;
    feeds->plungeFeed = 0.1;
    feeds->feedPerRevolution = 1;
    feeds->rapidTransfer = 1;
    feeds->approachFeed = feeds->engageFeed = feeds->retractFeed = feeds->departFeed = 0.2;

    // Turn Roughing from its sheet, with no stock left on the part.
    doc.Turning()->Turning()->OnTurnRoughing();
    pumpWx();
    CCutPropertySheetModeless *sheet = nullptr;
    for (wxWindow *w : wxTopLevelWindows)
      if (auto *s = dynamic_cast<CCutPropertySheetModeless *>(w)) sheet = s;
    ASSERT_NE(sheet, nullptr) << "the roughing sheet is open";
    auto *allowance = dynamic_cast<wxTextCtrl *>(sheet->FindWindow(1052));
    ASSERT_NE(allowance, nullptr);
    allowance->ChangeValue("0");
    press(sheet, wxID_OK);
    pumpWx();
    EXPECT_EQ(frame->generated, 1);
    CMopMan *man = doc.OperationManager();
    std::vector<Mop *> list = man->OperationVector();
    ASSERT_FALSE(list.empty());
    Mop *rough = list.back();
    ASSERT_EQ(rough->type, MOP_TURN_ROUGHING);
    ASSERT_NE(rough->cls, nullptr);
    pumpWx();

    // Turn Finishing from its sheet with the same insert and no stock left; it follows the roughing.
    doc.Turning()->Turning()->OnTurnFinishing();
    pumpWx();
    CCutPropertySheetModeless *finishSheet = nullptr;
    for (wxWindow *w : wxTopLevelWindows)
      if (auto *s = dynamic_cast<CCutPropertySheetModeless *>(w); s && s->GetTitle() == "Turn Finishing")
        finishSheet = s;
    ASSERT_NE(finishSheet, nullptr) << "the finishing sheet is open";
    auto *finishAllowance = dynamic_cast<wxTextCtrl *>(finishSheet->FindWindow(1052));
    ASSERT_NE(finishAllowance, nullptr);
    finishAllowance->ChangeValue("0");
    press(finishSheet, wxID_OK);
    pumpWx();
    EXPECT_EQ(frame->generated, 2);
    list = man->OperationVector();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[list.size() - 2], rough) << "finishing follows roughing";
    Mop *finish = list.back();
    ASSERT_EQ(finish->type, MOP_TURN_FINISHING);
    ASSERT_NE(finish->cls, nullptr);

    // Simulate every operation; the stock's section in XZ follows the part.
    ops->Selection().clear();
    doc.Simulation()->OnSimulateToEnd();
    pumpWx();
    stock = doc.StockCommands()->GetStock();
    ASSERT_NE(stock, nullptr);
    ASSERT_NE(stock->model, nullptr);
    TraceList section = nullptr;
    const Point3 origin{0, 0, 0}, normal{0, 1, 0};
    ASSERT_EQ(CutSimGetTurnedProfile(&origin, &normal, stock->model, &section), 0);
    ASSERT_NE(section, nullptr);
    double machining = 0;
    bsGetTolerance(7, &machining);
    // The stock is made at its own (scaled) tolerance; the roughing cuts at the operation's.
    const double tolerance = std::max(machining, stock->margins.y) + 0.01 + 1e-6;
    // After finishing the section follows the part also at the passes' ends: near both ends of the
    // part and on both sides of the shoulder at z 30, whose inside corner keeps the nose's fillet.
    const auto fillet = [&](double z) {
      const double d = nose - (z - 30);
      return 10 + nose - std::sqrt(nose * nose - d * d);
    };
    const struct {
      double z, radius;
    } samples[] = {{0.5, 15}, {2, 15},  {8, 15},  {15, 15}, {28, 15}, {29.5, 15}, {29.9, 15},
                   {30.1, fillet(30.1)},  {30.2, fillet(30.2)},  {30.5, 10}, {31.5, 10}, {32, 10},
                   {38, 10},  {45, 10},  {58, 10},  {59.5, 10}};
    for (const auto &s : samples) {
      SCOPED_TRACE(s.z);
      EXPECT_NEAR(radiusAt(section, s.z), s.radius, tolerance);
    }
    traceFreeList(&section);

    // Post through the Select Post Processor sheet with the shipped lathe definition.
    AppSetProgramFolder(std::filesystem::path(ZQPOSTC_PATH).parent_path().string());
    const std::string out = temp_.at("nc");
    std::filesystem::create_directories(out);
    DocSettings &settings = doc.Settings();
    settings.postFolder = SPINDARA_POSTS_DIR;
    settings.postProcessor = "APT CLS";
    settings.outputFolder = "/nowhere/";
    settings.postNameExtension = ".txt";
    settings.showPostDialog = 1;
    settings.postInteractively = 1;
    settings.postViewer.clear();
    answers.steps["Select Post-Processor"] = [&](wxDialog *d) {
      auto *listBox = dynamic_cast<wxListBox *>(d->FindWindow(wxXmlResource::GetXRCID("1174")));
      ASSERT_NE(listBox, nullptr);
      const int at = listBox->FindString("LinuxCNC_Lathe_Radius", true);
      ASSERT_NE(at, wxNOT_FOUND);
      listBox->SetSelection(at);
      wxCommandEvent pick(wxEVT_LISTBOX, listBox->GetId());
      pick.SetEventObject(listBox);
      pick.SetInt(at);
      listBox->ProcessWindowEvent(pick);
      type(d, "1175", out + "/shaft.ngc");
    };
    EXPECT_EQ(doc.Commands()->PostProcess(), POST_DONE) << testing::PrintToString(host_.messages);
    EXPECT_EQ(settings.postProcessor, "LinuxCNC_Lathe_Radius");
    EXPECT_EQ(settings.outputFolder, out + "/");
    EXPECT_EQ(settings.postOutputFile, "shaft");
    EXPECT_EQ(settings.postNameExtension, ".ngc");
    const std::string nc = out + "/shaft.ngc";
    ASSERT_TRUE(std::filesystem::exists(nc));
    std::ifstream in(nc);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("G1"), std::string::npos) << text.substr(0, 2000);
    EXPECT_NE(text.find("M30"), std::string::npos);
    EXPECT_NE(std::find(answers.seen.begin(), answers.seen.end(), "Turn Cylinder Stock"), answers.seen.end());

    answers.Unregister();
    man->ClearOperations();
    ops->SetActiveTool(nullptr);
    db->ClearAll(true);
    wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
    pumpWx();
  }
  bsInitTolerances(0);
}

}  // namespace

#endif
