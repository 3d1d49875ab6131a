// The hole-making commands from the main frame: Turn Drilling from the menu with a selected
// circle and a drill opens the turn-drilling sheet registered for the command, and the Drilling
// Methods pop-up carries the four milling hole commands under their wx ids; the Drilling bar's
// first button sends Drilling Methods and shows that pop-up.
#include "app/CommandRouting.h"
#include "app/FrameBars.h"
#include "app/MainBars.h"
#include "app/MainFrame.h"
#include "app/SheetService.h"
#include "app/keltDoc1.h"
#include "app_gui/doc_frame.h"
#include "app_gui/wx_session.h"
#include "dialogs/HoleParamsSheet.h"
#include "machining/DTool.h"
#include "machining/Tool.h"
#include "managers/drillman.h"
#include "managers/mopman.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"
#include "model/model_fakes.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <wx/aui/auibar.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace {

bool g_wxStarted = false;

class HoleCommands : public guitest::DocFrameTest {
protected:
  static void SetUpTestSuite() { g_wxStarted = guitest::startWxForSuite<HoleCommands>(); }

  void SetUp() override {
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    MakeDocFrame(false);
    ShowDocFrame();
  }

  void TearDown() override {
    if (g_wxStarted) doc->OperationManager()->CloseSheets();
    CloseDocFrame();
  }

  // The command as the menu sends it: the item must be in the frame's menu bar.
  void MenuCommand(int id) {
    wxMenuBar *bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->FindItem(WxCommandId(id)), nullptr) << id;
    wxCommandEvent event(wxEVT_MENU, WxCommandId(id));
    frame->ProcessWindowEvent(event);
    guitest::pumpWx();
  }
  bool Enabled(int id) {
    wxUpdateUIEvent update(WxCommandId(id));
    frame->ProcessWindowEvent(update);
    return update.GetEnabled();
  }
};

TEST_F(HoleCommands, TurnDrillingFromTheMenuOpensItsSheet) {
  EXPECT_FALSE(Enabled(CMD_TURN_DRILLING)) << "no geometry";
  MDataBase *db = doc->DataBase();
  auto *circle = new MCurve(modeltest::circleTrace(0, 0, 3), db);
  db->AddCurve(circle);
  db->SelectCurveList({circle});
  DrillTool drill{};
  drill.kind = DTOOL_DRILL;
  drill.radius = 3;
  drill.tipAngle = 118;
  ToolRef tool{TOOL_KIND_DRILL, nullptr, &drill};
  doc->ToolManager()->m_activeTool = &tool;
  EXPECT_TRUE(Enabled(CMD_TURN_DRILLING));

  MenuCommand(CMD_TURN_DRILLING);
  EXPECT_EQ(Log(), "") << "no message";
  EXPECT_EQ(doc->OperationManager()->OpenRequestCount(), 1);
  ASSERT_EQ(doc->OperationSheets()->Sheets().Count(), 1u);
  // The sheet on screen is the turn-drilling sheet: two pages, the lathe's cycle.
  CHoleParamsSheet *sheet = nullptr;
  for (wxWindow *w : wxTopLevelWindows) {
    if (auto *s = dynamic_cast<CHoleParamsSheet *>(w)) sheet = s;
  }
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->Method(), HoleMethod::Drill);
  EXPECT_EQ(sheet->Turning(), 1);
  EXPECT_EQ(sheet->SortPage(), nullptr);
  doc->OperationManager()->CloseSheets();
  guitest::pumpWx();
  EXPECT_EQ(doc->OperationSheets()->Sheets().Count(), 0u);
}

TEST_F(HoleCommands, DrillingMethodsPopUpCarriesTheHoleCommands) {
  int count = 0;
  const MopMenuItem *items = CDrillMan::MethodsMenu(&count);
  ASSERT_EQ(count, 4);
  std::unique_ptr<wxMenu> menu(AppMopSheets::MethodsPopup(items, count));
  ASSERT_EQ(int(menu->GetMenuItemCount()), count);
  for (int i = 0; i < count; ++i) {
    wxMenuItem *item = menu->FindItemByPosition(size_t(i));
    EXPECT_EQ(CommandIdOfWx(item->GetId()), items[i].commandId) << i;
    EXPECT_EQ(item->GetItemLabel().utf8_string(), items[i].text) << i;
  }
  // The command is routed to the hole manager: without geometry it is disabled.
  EXPECT_FALSE(Enabled(CMD_DRILLING_METHODS));
}

TEST_F(HoleCommands, TheDrillingBarButtonShowsTheDrillingMethodsPopUp) {
  wxAuiToolBar *bar = frame->Bars()->ToolBar(ID_DRILLING_BAR);
  ASSERT_NE(bar, nullptr);
  wxAuiToolBarItem *button = bar->FindTool(WxCommandId(CMD_DRILLING_METHODS));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetShortHelp(), "Drilling");
  EXPECT_EQ(bar->FindToolByIndex(0), button) << "the bar's first button";
  EXPECT_FALSE(Enabled(CMD_DRILLING_METHODS)) << "no geometry";
  MDataBase *db = doc->DataBase();
  db->AddCurve(new MCurve(modeltest::circleTrace(0, 0, 3), db));
  EXPECT_TRUE(Enabled(CMD_DRILLING_METHODS));

  // The click shows the pop-up over the main window; the test reads it and closes it with Esc.
  wxTheApp->SetTopWindow(frame);
  std::vector<int> shown;
  bool open = false;
  frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent &e) {
    e.Skip();
    wxMenu *menu = e.GetMenu();
    if (!menu || open) return;
    open = true;
    for (wxMenuItem *item : menu->GetMenuItems()) shown.push_back(CommandIdOfWx(item->GetId()));
  });
  frame->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent &e) {
    e.Skip();
    open = false;
  });
  wxTimer closer;
  int tries = 0;
  closer.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
    if (open && tries++ < 50) wxUIActionSimulator().Char(WXK_ESCAPE);
  });
  closer.Start(100);
  wxCommandEvent click(wxEVT_TOOL, WxCommandId(CMD_DRILLING_METHODS));
  click.SetEventObject(bar);
  bar->ProcessWindowEvent(click);
  closer.Stop();
  guitest::pumpWx();
  wxTheApp->SetTopWindow(nullptr);
  EXPECT_EQ(shown, (std::vector<int>{32954, 32955, 32957, 32959}));
  EXPECT_EQ(Log(), "") << "no message";
  EXPECT_EQ(doc->OperationManager()->OpenRequestCount(), 0) << "closed without a choice";
}

}  // namespace
