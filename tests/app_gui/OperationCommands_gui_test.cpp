// The operation manager's commands from the main frame's routing: a 2 1/2-axis command with no
// regions shows the manager's message through the program's message box, with a selected curve
// and an active tool it opens the command's modeless sheet; the update handlers follow the
// model; the methods pop-up carries its items under their wx ids.
#include "app/CommandRouting.h"
#include "app/CutPropertySheet.h"
#include "app/MainFrame.h"
#include "app/SheetService.h"
#include "app/keltDoc1.h"
#include "app_gui/doc_frame.h"
#include "app_gui/wx_session.h"
#include "host/host.h"
#include "machining/Tool.h"
#include "managers/mopman.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"
#include "support/mill_job.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <wx/docview.h>
#include <wx/menu.h>

namespace {

bool g_wxStarted = false;

class OperationCommands : public guitest::DocFrameTest {
protected:
  static void SetUpTestSuite() { g_wxStarted = guitest::startWxForSuite<OperationCommands>(); }

  void SetUp() override {
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    MakeDocFrame(false);
    ShowDocFrame();
  }

  void TearDown() override {
    if (g_wxStarted) doc->OperationManager()->CloseSheets();
    CloseDocFrame();
  }

  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, WxCommandId(id));
    frame->ProcessWindowEvent(event);
    guitest::pumpWx();
  }
  bool Enabled(int id) {
    wxUpdateUIEvent update(WxCommandId(id));
    frame->ProcessWindowEvent(update);
    return update.GetEnabled();
  }
  void AddSelectedSquare() {
    TraceList traces = nullptr;
    ASSERT_EQ(traceListAppendTrace(testsupport::traceOf(testsupport::rectOf(0, 0, 2, 2)), &traces), 0);
    MDataBase *db = doc->DataBase();
    const ObjectList curves = db->MakeCurves(traces);
    traceFreeList(&traces);
    ASSERT_EQ(curves.size(), 1u);
    db->AddCurves(curves);
    db->SelectCurveList(curves);
  }
};

TEST_F(OperationCommands, PocketingWithoutRegionsShowsTheManagersMessage) {
  EXPECT_FALSE(Enabled(CMD_POCKETING_25)) << "no geometry";
  Command(CMD_POCKETING_25);
  const std::string text = Log();
  EXPECT_NE(text.find("No regions found! Please select regions before proceeding."), std::string::npos) << text;
  EXPECT_EQ(doc->OperationManager()->OpenRequestCount(), 0);
}

TEST_F(OperationCommands, PocketingWithACurveOpensItsSheet) {
  AddSelectedSquare();
  testsupport::MillToolPtr mill = testsupport::standardMillTool(0.25, 0.0);
  ToolRef tool{TOOL_KIND_MILL, nullptr, mill.get()};
  doc->ToolManager()->m_activeTool = &tool;
  EXPECT_TRUE(Enabled(CMD_POCKETING_25));
  EXPECT_TRUE(Enabled(CMD_25_AXIS_METHODS));

  int made = 0;
  doc->OperationSheets()->Register(CMD_POCKETING_25, [&](const char *caption, MopRequest *request) {
    ++made;
    return new CCutPropertySheetModeless(wxString::FromUTF8(caption), frame, 0, request);
  });
  Command(CMD_POCKETING_25);
  EXPECT_EQ(Log(), "") << "no message";
  EXPECT_EQ(made, 1);
  EXPECT_EQ(doc->OperationManager()->OpenRequestCount(), 1);
  EXPECT_EQ(doc->OperationSheets()->Sheets().Count(), 1u);
  doc->OperationManager()->CloseSheets();
  guitest::pumpWx();
}

TEST_F(OperationCommands, MethodsPopUpCarriesItsItems) {
  int count = 0;
  const MopMenuItem *items = CMopMan::MethodsMenu(MOP_MENU_25_AXIS, &count);
  ASSERT_GT(count, 0);
  std::unique_ptr<wxMenu> menu(AppMopSheets::MethodsPopup(items, count));
  ASSERT_EQ(int(menu->GetMenuItemCount()), count);
  for (int i = 0; i < count; ++i) {
    wxMenuItem *item = menu->FindItemByPosition(size_t(i));
    if (items[i].commandId == 0) {
      EXPECT_TRUE(item->IsSeparator()) << i;
    } else {
      EXPECT_EQ(CommandIdOfWx(item->GetId()), items[i].commandId) << i;
      EXPECT_EQ(item->GetItemLabel().utf8_string(), items[i].text) << i;
    }
  }
}

}  // namespace
