// The operation sheets in windows of this process: a two-page sample sheet made from XRC over
// hole-making records (typing, spinning, a list that switches enabling and pictures, a pick),
// Generate, Save, Cancel and a refused field of the modeless sheet, the main window disabled
// while the sheet is shown and enabled while it picks, the modal sheet's results, and F1.
#include "app/CutPropertySheet.h"
#include "app/MainFrame.h"
#include "app/ParamPage.h"
#include "app/SheetPictures.h"
#include "app/SheetService.h"
#include "app_gui/wx_session.h"
#include "host/host.h"
#include "model/CViewInteractor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

namespace {

using guitest::pumpWx;

const char *const kSampleXrc = R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="SampleCutPage">
    <object class="wxBoxSizer"><orient>wxVERTICAL</orient>
      <object class="sizeritem"><object class="wxChoice" name="drillType"/></object>
      <object class="sizeritem"><object class="wxBoxSizer"><orient>wxHORIZONTAL</orient>
        <object class="sizeritem"><object class="wxTextCtrl" name="depth"/></object>
        <object class="sizeritem"><object class="wxSpinButton" name="depthSpin"><style>wxSP_VERTICAL</style></object></object>
        <object class="sizeritem"><object class="wxButton" name="depthPick"/></object>
      </object></object>
      <object class="sizeritem"><object class="wxTextCtrl" name="sinkDia"/></object>
      <object class="sizeritem"><object class="wxStaticBitmap" name="picture"><size>96,96</size></object></object>
    </object>
  </object>
  <object class="wxPanel" name="SampleEngagePage">
    <object class="wxBoxSizer"><orient>wxVERTICAL</orient>
      <object class="sizeritem"><object class="wxRadioButton" name="clearance"><label>Clearance</label><style>wxRB_GROUP</style></object></object>
      <object class="sizeritem"><object class="wxRadioButton" name="skim"><label>Skim</label></object></object>
      <object class="sizeritem"><object class="wxTextCtrl" name="approach"/></object>
      <object class="sizeritem"><object class="wxTextCtrl" name="skimDistance"/></object>
    </object>
  </object>
</resource>
)";

void loadSampleTemplates() {
  static bool loaded = [] {
    const wxString path = wxFileName::CreateTempFileName("sample_sheet");
    wxFile file;
    if (path.empty() || !file.Open(path, wxFile::write) || !file.Write(kSampleXrc, std::strlen(kSampleXrc))) {
      return false;
    }
    file.Close();
    // The resource may be read again while the tests run: the file goes when the process ends.
    static const struct Removal {
      std::string path;
      ~Removal() { std::remove(path.c_str()); }
    } removal{path.utf8_string()};
    wxXmlResource::Get()->InitAllHandlers();
    return wxXmlResource::Get()->LoadFile(wxFileName(path));
  }();
  ASSERT_TRUE(loaded);
}

RecordField holeField(std::size_t offset, FieldType type) { return {0, offset, type}; }

std::vector<PageField> cutTable() {
  return {
      {.control = "drillType", .kind = FieldKind::List, .member = "type", .listCodes = {1, 2, 3, 4},
       .listItems = {"Standard", "Deep", "Counter Sink", "Break Chip"},
       .loadFrom = holeField(offsetof(HoleCycleParams, drillType), FieldType::Int32),
       .storeTo = holeField(offsetof(HoleCycleParams, drillType), FieldType::Int32)},
      {.control = "depth", .kind = FieldKind::DoubleEdit, .member = "depth",
       .loadFrom = holeField(offsetof(HoleCycleParams, depth), FieldType::Double),
       .storeTo = holeField(offsetof(HoleCycleParams, depth), FieldType::Double), .spin = "depthSpin",
       .step = StepKind::Fixed, .stepValue = 0.1, .bound = BoundKind::PositiveStepFloor,
       .enable = {"type", {0, 1, 3}}},
      {.control = "depthPick", .kind = FieldKind::Pick, .member = "depth", .enable = {"type", {0, 1, 3}},
       .pick = PickRule::DepthFromTop, .pickExtra = "topZ"},
      {.control = "sinkDia", .kind = FieldKind::DoubleEdit, .member = "sink",
       .loadFrom = holeField(offsetof(HoleCycleParams, counterSinkDiameter), FieldType::Double),
       .storeTo = holeField(offsetof(HoleCycleParams, counterSinkDiameter), FieldType::Double),
       .enable = {"type", {2}}},
      {.control = "picture", .kind = FieldKind::Picture, .member = "type",
       .pictures = {{0, SHEET_PICTURE_STANDARD_DRILL}, {1, SHEET_PICTURE_DEEP_DRILL}, {2, SHEET_PICTURE_COUNTERSINK},
                    {3, SHEET_PICTURE_BREAK_CHIP}}},
  };
}

std::vector<PageField> engageTable() {
  return {
      {.control = "clearance", .kind = FieldKind::Radio, .member = "transfer", .code = 0,
       .loadFrom = holeField(offsetof(HoleEngRetParams, transferMode), FieldType::Int32),
       .storeTo = holeField(offsetof(HoleEngRetParams, transferMode), FieldType::Int32)},
      {.control = "skim", .kind = FieldKind::Radio, .member = "transfer", .code = 1},
      {.control = "approach", .kind = FieldKind::FloatEdit, .member = "approach",
       .loadFrom = holeField(offsetof(HoleEngRetParams, approachDistance), FieldType::Double),
       .storeTo = holeField(offsetof(HoleEngRetParams, approachDistance), FieldType::Double)},
      {.control = "skimDistance", .kind = FieldKind::DoubleEdit, .member = "skimDistance",
       .loadFrom = holeField(offsetof(HoleEngRetParams, skimDistance), FieldType::Double),
       .storeTo = holeField(offsetof(HoleEngRetParams, skimDistance), FieldType::Double),
       .enable = {"transfer", {1}}},
  };
}

// A drilling-like operation sheet over the request's hole records.
class SampleSheet : public CCutPropertySheetModeless {
public:
  SampleSheet(MopRequest *request, double topZ)
      : CCutPropertySheetModeless("Sample Drilling", nullptr, 0, request), topZ_(topZ) {}
  CParamPage *cut = nullptr;
  CParamPage *engage = nullptr;

protected:
  void AddPages() override {
    cut = new CParamPage("SampleCutPage", "Cut Parameters", cutTable());
    const RecordRef cycle[] = {RecordOf(Request()->holeCycle)};
    cut->Model().SetExtra("topZ", topZ_);
    cut->LoadParams(cycle, UNIT_MODE_MM);
    AddPage(cut);
    engage = new CParamPage("SampleEngagePage", "Engage/Retract", engageTable());
    const RecordRef engRet[] = {RecordOf(Request()->holeEngRet)};
    engage->LoadParams(engRet, UNIT_MODE_MM);
    AddPage(engage);
    SetHelpId(1235);
    generateMode = 1;
  }
  void StorePages() override {
    const RecordRef cycle[] = {RecordOf(Request()->holeCycle)};
    cut->StoreParams(cycle);
    const RecordRef engRet[] = {RecordOf(Request()->holeEngRet)};
    engage->StoreParams(engRet);
  }

private:
  double topZ_;
};

// The main window: records the requests the sheets post.
class RecordingFrame : public wxFrame {
public:
  RecordingFrame() : wxFrame(nullptr, wxID_ANY, "Main") {
    Bind(EVT_SHEET_GENERATE, [this](wxCommandEvent &e) { posted.push_back({1, e.GetClientData()}); });
    Bind(EVT_SHEET_SAVE, [this](wxCommandEvent &e) { posted.push_back({3, e.GetClientData()}); });
  }
  std::vector<std::pair<int, void *>> posted;
};

// Messages shown to the user.
class RecordingHost : public HostServices {
public:
  void showMessage(int, const char *text) override { messages.emplace_back(text); }
  std::vector<std::string> messages;
};

void press(wxWindow *sheet, int id) {
  auto *button = dynamic_cast<wxButton *>(sheet->FindWindow(id));
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

void spin(wxWindow *control, bool up) {
  wxSpinEvent event(up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, control->GetId());
  event.SetEventObject(control);
  control->ProcessWindowEvent(event);
}

void choose(wxChoice *choice, int index) {
  choice->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(index);
  choice->ProcessWindowEvent(event);
}

wxTextCtrl *edit(CParamPage *page, const char *name) { return dynamic_cast<wxTextCtrl *>(page->Control(name)); }

class OperationSheets : public ::testing::Test {
protected:
  void SetUp() override {
    if (!guitest::startWx()) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    loadSampleTemplates();
    frame = new RecordingFrame();
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    previousHost = hostInstall(&host);
    cycle.depth = 5;
    cycle.drillType = 2;
    cycle.counterSinkDiameter = 8;
    cycle.dwellTime = 1.25;
    engRet.transferMode = 0;
    engRet.approachDistance = 0.25;   // exact in single precision
    engRet.skimDistance = 2;
    request.commandId = 32954;
    std::strcpy(request.name, "Drilling");
    request.holeCycle = &cycle;
    request.holeEngRet = &engRet;
    originalEngRet = engRet;
  }
  void TearDown() override {
    if (frame == nullptr) return;
    hostInstall(previousHost);
    wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
    settle();
  }
  // Events, then idle time (windows closed by Destroy go there).
  static void settle() {
    pumpWx();
    wxTheApp->ProcessIdle();
    pumpWx();
  }
  SampleSheet *open(double topZ = 0) {
    auto *sheet = new SampleSheet(&request, topZ);
    EXPECT_TRUE(sheet->Create());
    settle();
    return sheet;
  }

  RecordingFrame *frame = nullptr;
  RecordingHost host;
  HostServices *previousHost = nullptr;
  HoleCycleParams cycle{};
  HoleEngRetParams engRet{};
  HoleEngRetParams originalEngRet{};
  MopRequest request{};
};

TEST_F(OperationSheets, TypeSpinAndGenerateStoreTheShownPagesAndPostOnceTheSheetHasGone) {
  SampleSheet *sheet = open();
  EXPECT_EQ(sheet->Button(wxID_OK)->GetLabel(), "Generate");
  EXPECT_EQ(sheet->Button(SHEET_ID_SAVE)->GetLabel(), "Save");
  EXPECT_TRUE(sheet->Button(SHEET_ID_SAVE)->IsEnabled());
  EXPECT_FALSE(frame->IsEnabled()) << "the main window is disabled while the sheet is shown";
  EXPECT_NE(sheet->RequestCopy(), nullptr);
  EXPECT_NE(sheet->RequestCopy()->holeCycle, &cycle);

  // Loaded: deep drilling, depth 5, the countersink diameter disabled, the deep picture.
  auto *type = dynamic_cast<wxChoice *>(sheet->cut->Control("drillType"));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetSelection(), 1);
  EXPECT_EQ(edit(sheet->cut, "depth")->GetValue(), "5");
  EXPECT_FALSE(sheet->cut->Control("sinkDia")->IsEnabled());
  EXPECT_EQ(sheet->cut->ShownPicture("picture"), SHEET_PICTURE_DEEP_DRILL);

  edit(sheet->cut, "depth")->ChangeValue("12.5");
  spin(sheet->cut->Control("depthSpin"), true);
  EXPECT_EQ(edit(sheet->cut, "depth")->GetValue(), "12.6");
  edit(sheet->cut, "depth")->ChangeValue("0.1");
  spin(sheet->cut->Control("depthSpin"), false);
  EXPECT_EQ(edit(sheet->cut, "depth")->GetValue(), "0.1") << "a positive field spins down to its step";
  spin(sheet->cut->Control("depthSpin"), true);
  choose(type, 2);
  EXPECT_TRUE(sheet->cut->Control("sinkDia")->IsEnabled());
  EXPECT_FALSE(sheet->cut->Control("depth")->IsEnabled());
  EXPECT_FALSE(sheet->cut->Control("depthPick")->IsEnabled());
  EXPECT_EQ(sheet->cut->ShownPicture("picture"), SHEET_PICTURE_COUNTERSINK);
  spin(sheet->cut->Control("depthSpin"), true);   // beside a disabled edit it still acts
  EXPECT_EQ(edit(sheet->cut, "depth")->GetValue(), "0.3");
  edit(sheet->cut, "sinkDia")->ChangeValue("10.25");

  // The second page was never shown: its controls are not read.
  edit(sheet->engage, "skimDistance")->ChangeValue("99");
  press(sheet, wxID_OK);
  EXPECT_TRUE(frame->posted.empty()) << "posted only after the sheet has gone";
  settle();
  ASSERT_EQ(frame->posted.size(), 1u);
  EXPECT_EQ(frame->posted[0].first, 1);
  EXPECT_EQ(frame->posted[0].second, &request);
  EXPECT_DOUBLE_EQ(cycle.depth, 0.3);
  EXPECT_EQ(cycle.drillType, 3);
  EXPECT_EQ(cycle.counterSinkDiameter, 10.25);
  EXPECT_EQ(cycle.dwellTime, 1.25) << "fields of no page are left alone";
  EXPECT_EQ(std::memcmp(&engRet, &originalEngRet, sizeof engRet), 0) << "the never-shown page stores what it loaded";
  EXPECT_TRUE(frame->IsEnabled());
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(OperationSheets, ARefusedFieldKeepsTheSheetOpenThenCancelPostsNothing) {
  SampleSheet *sheet = open();
  sheet->SetActivePage(1);
  edit(sheet->engage, "approach")->ChangeValue("2.5");
  sheet->SetActivePage(0);
  edit(sheet->cut, "depth")->ChangeValue("abc");
  press(sheet, wxID_OK);
  settle();
  EXPECT_TRUE(sheet->IsShown()) << "the sheet stays on the field";
  EXPECT_EQ(sheet->GetActivePage(), sheet->cut);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "Please enter a number.");
  EXPECT_TRUE(frame->posted.empty());
  EXPECT_EQ(cycle.depth, 5) << "nothing stored";
  EXPECT_EQ(engRet.approachDistance, 0.25);
  press(sheet, SHEET_ID_SAVE);
  settle();
  EXPECT_EQ(host.messages.size(), 2u);
  EXPECT_TRUE(frame->posted.empty());

  edit(sheet->cut, "depth")->ChangeValue("7");
  press(sheet, wxID_CANCEL);
  settle();
  EXPECT_TRUE(frame->posted.empty());
  EXPECT_EQ(cycle.depth, 5);
  EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(OperationSheets, SaveStoresTheShownPagesAndPostsSaveOnce) {
  SampleSheet *sheet = open();
  sheet->SetActivePage(1);
  auto *skim = dynamic_cast<wxRadioButton *>(sheet->engage->Control("skim"));
  ASSERT_NE(skim, nullptr);
  edit(sheet->engage, "approach")->ChangeValue("0.123456789");
  EXPECT_FALSE(sheet->engage->Control("skimDistance")->IsEnabled());
  skim->SetValue(true);
  wxCommandEvent click(wxEVT_RADIOBUTTON, skim->GetId());
  click.SetEventObject(skim);
  skim->ProcessWindowEvent(click);
  EXPECT_TRUE(sheet->engage->Control("skimDistance")->IsEnabled());
  EXPECT_EQ(edit(sheet->engage, "approach")->GetValue(), "0.123456789") << "a radio keeps the typed texts";
  press(sheet, SHEET_ID_SAVE);
  settle();
  ASSERT_EQ(frame->posted.size(), 1u);
  EXPECT_EQ(frame->posted[0].first, 3);
  EXPECT_EQ(frame->posted[0].second, &request);
  EXPECT_EQ(engRet.transferMode, 1);
  EXPECT_EQ(engRet.approachDistance, double(0.123456789f)) << "a float member stores single precision";
}

TEST_F(OperationSheets, APickEnablesTheMainWindowAndTakesThePointOnlyAfterAClick) {
  CInteractorSlot slot;
  SampleSheet *sheet = open(2.0);
  struct Case {
    bool click;
    double z;
    const char *depth;
  };
  const Case cases[] = {{true, -4, "6"}, {false, 0, "6"}, {true, 1.5, "0.5"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.click ? "click" : "right button");
    wxCommandEvent pickEvent(wxEVT_BUTTON, XRCID("depthPick"));
    pickEvent.SetEventObject(sheet->cut->Control("depthPick"));
    sheet->cut->Control("depthPick")->ProcessWindowEvent(pickEvent);
    settle();
    EXPECT_TRUE(sheet->cut->PickPending());
    EXPECT_FALSE(sheet->IsShown());
    EXPECT_TRUE(frame->IsEnabled()) << "the views take picks";
    EXPECT_EQ(slot.m_picking, 1);
    CViewInteractor *picker = slot.GetActive();
    ASSERT_NE(picker, nullptr);
    if (c.click) {
      picker->OnLButtonDown(nullptr, 5, 5, Point3{1, 1, c.z});
    } else {
      picker->OnRButtonDown(nullptr, 5, 5, Point3{});
    }
    settle();
    EXPECT_TRUE(sheet->IsShown());
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_FALSE(sheet->cut->PickPending());
    EXPECT_EQ(slot.m_picking, 0);
    EXPECT_EQ(edit(sheet->cut, "depth")->GetValue(), c.depth);
  }
  press(sheet, wxID_CANCEL);
  settle();
  EXPECT_TRUE(frame->IsEnabled());
  EXPECT_TRUE(frame->posted.empty());
}

TEST_F(OperationSheets, AManagerWithdrawsItsOpenSheets) {
  ModelessSheetList list;
  SampleSheet *sheet = open();
  list.Add(sheet);
  MopRequest other{};
  EXPECT_EQ(list.Withdraw(&other), 0);
  EXPECT_EQ(list.Withdraw(&request), 1);
  settle();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_TRUE(frame->posted.empty());
  EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(OperationSheets, TheCloseBoxIsCancel) {
  SampleSheet *sheet = open();
  edit(sheet->cut, "depth")->ChangeValue("9");
  sheet->Close();
  settle();
  EXPECT_TRUE(frame->posted.empty());
  EXPECT_EQ(cycle.depth, 5);
  EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(OperationSheets, TheManagersOpenAndWithdrawSheetsByCommand) {
  AppMopSheets sheets;
  SampleSheet *made = nullptr;
  sheets.Register(32954, [&](const char *, MopRequest *r) { return made = new SampleSheet(r, 0); });
  MopRequest other{};
  other.commandId = 32955;
  EXPECT_EQ(sheets.OpenModeless("Tapping", &other), -2) << "no sheet for the command";
  EXPECT_EQ(sheets.OpenModeless("Drilling", nullptr), -2);
  ASSERT_EQ(sheets.OpenModeless("Drilling", &request), 0);
  settle();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsShown());
  EXPECT_EQ(sheets.Sheets().Count(), 1u);
  sheets.CloseModeless(&other);
  EXPECT_EQ(sheets.Sheets().Count(), 1u);
  sheets.CloseModeless(&request);
  settle();
  EXPECT_EQ(sheets.Sheets().Count(), 0u);
  EXPECT_TRUE(frame->posted.empty());
  EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(OperationSheets, ShowingAPageMarksThePagesModified) {
  CCutPropertySheet sheet("Modal");
  sheet.AddPage(new CParamPage("SampleCutPage", "Cut Parameters", cutTable()));
  sheet.AddPage(new CParamPage("SampleEngagePage", "Engage/Retract", engageTable()));
  bool before = true;
  bool after = false;
  wxTheApp->CallAfter([&] {
    before = sheet.Button(SHEET_ID_SAVE)->IsEnabled();
    sheet.GetBookCtrl()->SetSelection(1);
    after = sheet.Button(SHEET_ID_SAVE)->IsEnabled();
    EXPECT_TRUE(sheet.WasShown(sheet.GetPage(1)));
    press(&sheet, wxID_CANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), SHEET_CANCEL);
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
}

TEST_F(OperationSheets, TheModalSheetEndsWithItsButtons) {
  struct Case {
    int generateMode;
    int button;
    int result;
    const char *okText;
  };
  const Case cases[] = {
      {1, wxID_OK, SHEET_GENERATE, "Generate"}, {1, SHEET_ID_SAVE, SHEET_SAVE, "Generate"},
      {1, wxID_CANCEL, SHEET_CANCEL, "Generate"}, {0, SHEET_ID_SAVE, SHEET_SAVE, "OK"},
      {0, wxID_OK, SHEET_GENERATE, "OK"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button);
    CCutPropertySheet sheet("Modal");
    auto *page = new CParamPage("SampleCutPage", "Cut Parameters", cutTable());
    sheet.AddPage(page);
    sheet.generateMode = c.generateMode;
    bool saveEnabled = false;
    wxString okText;
    wxTheApp->CallAfter([&] {
      saveEnabled = sheet.Button(SHEET_ID_SAVE)->IsEnabled();
      okText = sheet.Button(wxID_OK)->GetLabel();
      page->Model().Set("depth", 1);
      page->TransferDataToWindow();
      dynamic_cast<wxTextCtrl *>(page->Control("depth"))->ChangeValue("3.5");
      press(&sheet, c.button);
    });
    EXPECT_EQ(sheet.DoModal(), c.result);
    EXPECT_EQ(okText, c.okText);
    EXPECT_EQ(saveEnabled, c.generateMode == 1);
    EXPECT_EQ(page->Model().Get("depth"), c.result == SHEET_CANCEL ? 1 : 3.5);
  }
}

TEST_F(OperationSheets, HelpAndF1AskForTheSheetsTopic) {
  SampleSheet *sheet = open();
  std::vector<int> topics;
  sheet->SetHelpViewer([&](int topic) { topics.push_back(topic); });
  const auto pressF1 = [&] {
    wxKeyEvent f1(wxEVT_CHAR_HOOK);
    f1.m_keyCode = WXK_F1;
    f1.SetEventObject(edit(sheet->cut, "depth"));
    edit(sheet->cut, "depth")->ProcessWindowEvent(f1);
  };
  pressF1();
  press(sheet, wxID_HELP);
  EXPECT_EQ(topics, (std::vector<int>{1235, 1235}));
  sheet->SetHelpId(-1);
  pressF1();
  press(sheet, wxID_HELP);
  EXPECT_EQ(topics.size(), 2u) << "no help topic, no help";
  press(sheet, wxID_CANCEL);
  settle();
}

TEST_F(OperationSheets, EveryNumberedPictureDrawsSomething) {
  for (int number : SheetPictureNumbers()) {
    SCOPED_TRACE(number);
    const wxSize size(96, 96);
    const wxBitmap bitmap = wxBitmapBundle::FromSVG(SheetPictureSvg(number), size).GetBitmap(size);
    ASSERT_TRUE(bitmap.IsOk());
    const wxImage image = bitmap.ConvertToImage();
    int drawn = 0;
    int dark = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
      for (int x = 0; x < image.GetWidth(); ++x) {
        if (image.HasAlpha() && image.GetAlpha(x, y) < 128) continue;
        const int sum = image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y);
        if (sum < 3 * 250) ++drawn;
        if (sum < 3 * 100) ++dark;
      }
    }
    EXPECT_GT(drawn, 96 * 96 / 20) << "no blank picture";
    EXPECT_GT(dark, 40) << "a picture has lines";
  }
  EXPECT_EQ(SheetPictureSvg(1), nullptr);
}

}  // namespace
