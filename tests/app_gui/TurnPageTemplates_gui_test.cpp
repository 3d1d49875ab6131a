// The turning sheets' pages laid out by their templates: every page of the seven sheets comes from
// its template, binds every numbered control the template holds and shows a picture with a
// drawing; the sliders of a template work; a page whose template lacks a control is not made.
#include "app/ChildPropertyPage.h"
#include "app/SheetPictures.h"
#include "app_gui/wx_session.h"
#include "dialogs/TurnOperationPages.h"
#include "dialogs/TurnPage.h"
#include "dialogs/TurnParamsSheet.h"
#include "managers/MopRequest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace {

using guitest::pumpWx;

bool g_wxStarted = false;

// Every window below the given one, depth first.
void eachDescendant(wxWindow *window, const std::function<void(wxWindow *)> &visit) {
  for (wxWindow *child : window->GetChildren()) {
    visit(child);
    eachDescendant(child, visit);
  }
}

bool numbered(const wxString &name) {
  if (name.empty()) return false;
  for (wxUniChar c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

// The group captions of a page.
std::vector<std::string> captionsOf(wxWindow *page) {
  std::vector<std::string> captions;
  eachDescendant(page, [&](wxWindow *w) {
    if (auto *box = dynamic_cast<wxStaticBox *>(w); box != nullptr && !box->GetLabel().empty())
      captions.push_back(box->GetLabel().utf8_string());
  });
  return captions;
}

// A page from its template: every numbered control of it is the page's under its number; a page
// inside it (the entry and exit tabs) is checked as its own. A picture it shows has a drawing.
void checkPage(CTurnPage *page) {
  SCOPED_TRACE(page->GetLabel().utf8_string());
  EXPECT_TRUE(page->Templated());
  int bound = 0;
  std::function<void(wxWindow *)> walk = [&](wxWindow *window) {
    for (wxWindow *w : window->GetChildren()) {
      if (auto *inner = dynamic_cast<CTurnPage *>(w)) {
        checkPage(inner);
        continue;
      }
      if (numbered(w->GetName())) {
        EXPECT_EQ(w->GetId(), std::stoi(w->GetName().utf8_string())) << w->GetName();
        EXPECT_EQ(page->Control(w->GetId()), w) << "not bound: " << w->GetName();
        ++bound;
      }
      walk(w);
    }
  };
  walk(page);
  EXPECT_GT(bound, 0);
  if (page->ShownPicture() != 0) {
    EXPECT_NE(SheetPictureSvg(page->ShownPicture()), nullptr) << page->ShownPicture();
  }
}

class TurnPageTemplates : public ::testing::Test {
protected:
  static void SetUpTestSuite() { g_wxStarted = guitest::startWxForSuite<TurnPageTemplates>(); }

  void SetUp() override {
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    delete wxLog::SetActiveTarget(new wxLogStderr);
    frame = new wxFrame(nullptr, wxID_ANY, "Main");
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    cut.tolerance = 0.01;
    cut.finishTotalDepth = 0.5;
    cut.finishDepthPerCut = 0.1;
    cut.multiplePasses = 1;
    cut.grooveTotalWidth = 1;
    cut.grooveStepPerCut = 0.5;
    tool.orientation = 0;
    request.turnCut = &cut;
    request.turnEngRet = &engRet;
  }
  void TearDown() override {
    if (frame == nullptr) return;
    wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
    settle();
  }
  static void settle() {
    pumpWx();
    wxTheApp->ProcessIdle();
    pumpWx();
  }

  // The sheet of a command, made and opened with every page brought to the front once.
  CTurnParamsSheet *Open(int command) {
    request.commandId = command;
    CTurnParamsSheet *sheet = TurnParamsSheetFor("Turning", &request, &tool);
    if (sheet == nullptr) return nullptr;
    if (!sheet->Create()) {
      sheet->Destroy();
      return nullptr;
    }
    settle();
    for (size_t i = 0; i < sheet->GetBookCtrl()->GetPageCount(); ++i) {
      sheet->GetBookCtrl()->SetSelection(i);
      settle();
    }
    return sheet;
  }

  wxFrame *frame = nullptr;
  TurnCutParams cut{};
  TurnEngRetParams engRet{};
  TurnTool tool{};
  MopRequest request{};
};

TEST_F(TurnPageTemplates, EveryPageOfTheTurningSheetsComesFromItsTemplateWithAllItsControls) {
  const int commands[] = {TURN_CMD_ROUGH,  TURN_CMD_FINISH, TURN_CMD_GROOVE_ROUGH, TURN_CMD_GROOVE_FINISH,
                          TURN_CMD_FOLLOW_CURVE, TURN_CMD_THREAD, TURN_CMD_PART_OFF};
  for (int command : commands) {
    SCOPED_TRACE(command);
    CTurnParamsSheet *sheet = Open(command);
    ASSERT_NE(sheet, nullptr) << "a page lacks a control of its template";
    wxBookCtrlBase *book = sheet->GetBookCtrl();
    ASSERT_GT(book->GetPageCount(), 0u);
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
      SCOPED_TRACE(book->GetPageText(i).utf8_string());
      auto *page = dynamic_cast<CTurnPage *>(book->GetPage(i));
      ASSERT_NE(page, nullptr);
      checkPage(page);
    }
    sheet->Destroy();
    settle();
  }
}

TEST_F(TurnPageTemplates, OperationPagesCarryTheirGroupCaptionsAndPictures) {
  struct Case {
    int command;
    int page;
    std::vector<std::string> captions;
    int picture;
  };
  const Case cases[] = {
      {TURN_CMD_FINISH, 1, {"Cut Control"}, 634},
      {TURN_CMD_FOLLOW_CURVE, 0, {"Global Parameters ", "Cut Containment ", "Cut Control"}, 0},
      {TURN_CMD_GROOVE_ROUGH, 1, {"Top Of Cut", "Step Over", "Step Down", "Overlap"}, 770},
      {TURN_CMD_GROOVE_FINISH, 1, {"Cut Control", "Stepover Control"}, 785},
      {TURN_CMD_THREAD, 0, {"Thread Type", "Thread Definition", "Dependent Parameters ", "Hand "}, 700},
      {TURN_CMD_THREAD, 1, {"Depth Parameters", "G-Code Type ", "G76 Parameters", "In-Feed Type"}, 804},
      {TURN_CMD_PART_OFF, 0, {"Remaining Stub Radius", "Part-Off Position ", "Multiple Depth", "Dwell"}, 768},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " page " << c.page);
    CTurnParamsSheet *sheet = Open(c.command);
    ASSERT_NE(sheet, nullptr);
    ASSERT_LT(size_t(c.page), sheet->GetBookCtrl()->GetPageCount());
    sheet->GetBookCtrl()->SetSelection(c.page);
    settle();
    auto *page = dynamic_cast<CTurnPage *>(sheet->GetBookCtrl()->GetPage(c.page));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(captionsOf(page), c.captions);
    if (c.picture != 0) {
      EXPECT_EQ(page->ShownPicture(), c.picture);
    }
    sheet->Destroy();
    settle();
  }
}

// The groove finishing slider of the template: range 0 to 10, its release sets the step per cut.
TEST_F(TurnPageTemplates, TheGrooveFinishingSliderOfTheTemplateSetsTheStepPerCut) {
  CTurnParamsSheet *sheet = Open(TURN_CMD_GROOVE_FINISH);
  ASSERT_NE(sheet, nullptr);
  sheet->GetBookCtrl()->SetSelection(1);
  settle();
  wxWindow *page = sheet->GetBookCtrl()->GetPage(1);
  auto *slider = dynamic_cast<wxSlider *>(page->FindWindow(TurnGrooveFinishPageModel::ID_SLIDER));
  auto *step = dynamic_cast<wxTextCtrl *>(page->FindWindow(TurnGrooveFinishPageModel::ID_STEP));
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(slider->GetMin(), 0);
  EXPECT_EQ(slider->GetMax(), 10);
  EXPECT_EQ(slider->GetValue(), 5);
  slider->SetValue(2);
  wxScrollEvent release(wxEVT_SCROLL_THUMBRELEASE, slider->GetId(), 2, wxHORIZONTAL);
  release.SetEventObject(slider);
  slider->ProcessWindowEvent(release);
  EXPECT_EQ(step->GetValue(), "0.2");
  sheet->Destroy();
  settle();
}

// A page whose template lacks one of its controls fails, so its sheet is not made half-built.
class MissingControlPage : public CTurnPage {
public:
  MissingControlPage() : CTurnPage("Probe", "TurnPartOffPage") {}
  void refresh() override {}

protected:
  void build(wxFlexGridSizer *s) override {
    edit(s, TurnPartOffPageModel::ID_STUB, "R:", TurnPartOffPageModel::ID_STUB_SPIN);
    check(s, 4242, "Not in the template");
  }
  std::string textOf(int) const override { return "0"; }
  TurnExchange exchange(const TurnTextOf &) override { return {}; }
};

TEST_F(TurnPageTemplates, APageWhoseTemplateLacksAControlIsNotMade) {
  auto *page = new MissingControlPage();
  EXPECT_FALSE(page->CreatePage(frame));
  EXPECT_NE(page->Control(TurnPartOffPageModel::ID_STUB), nullptr) << "the controls it has are bound";
  EXPECT_EQ(page->Control(4242), nullptr);
  page->Destroy();
  settle();
}

}  // namespace
