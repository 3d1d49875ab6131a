// The "Toolpath Editor" command (32891) from the main frame's routing: disabled until the active
// operation has a toolpath, then it shows the editor's pane on that operation (checked), and
// hides it again.
#include "app/CommandRouting.h"
#include "app/DocSimulation.h"
#include "app/DocToolpathEditor.h"
#include "app/FrameBars.h"
#include "app/FrameToolpathEditor.h"
#include "app/MainBars.h"
#include "app/MainFrame.h"
#include "app/keltDoc1.h"
#include "app_gui/wx_session.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "managers/mopman.h"
#include "support/mill_tool.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/docview.h>

namespace {

// Sends update and menu events into a real main frame and checks how they reach the document's
// toolpath editor and come back as a shown or hidden pane. The fixture ties three objects
// together: the frame routes commands to the targets the document registers, and the
// FrameToolpathEditor puts the editor's bar into the frame. The test then changes the active
// operation of the document's simulation and compares the command's state with the pane after each
// change.
bool g_wxStarted = false;

class ToolpathEditorCommand : public ::testing::Test {
protected:
  static void SetUpTestSuite() { g_wxStarted = guitest::startWxForSuite<ToolpathEditorCommand>(); }

  void SetUp() override {
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    frame = new CMainFrame(&manager, "Spindara 1.0");
    doc = std::make_unique<CKeltDoc>();
    // The frame must exist by now, since the document's command targets are added to it here.
    doc->RegisterCommandTargets([this](wxEvtHandler *target) { return frame->AddCommandTarget(target); });
    host = std::make_unique<FrameToolpathEditor>(doc->Simulation(), [](int) {}, frame);
    // The editor gets a function, not a pointer, so it looks the host up at the time of the call.
    doc->ToolpathEditor()->SetHost([this]() -> ToolpathEditorHost * { return host.get(); });
    frame->Show();
    guitest::pumpWx();
  }

  void TearDown() override {
    if (!g_wxStarted) return;
    // The editor lets go of the host first. The frame then goes while the host and the document
    // still live, and the host goes before the document whose simulation it was given.
    doc->ToolpathEditor()->SetHost({});
    frame->Destroy();
    guitest::pumpWx();
    host.reset();
    doc.reset();
  }

  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, WxCommandId(id));
    frame->ProcessWindowEvent(event);
    guitest::pumpWx();
  }
  // Enabled and checked, as a checkable menu item asks.
  std::pair<bool, bool> State(int id) {
    wxUpdateUIEvent update(WxCommandId(id));
    frame->ProcessWindowEvent(update);
    // GetChecked has a meaning only after a handler has called Check, which GetSetChecked reports;
    // an unanswered check state therefore counts as unchecked.
    return {update.GetEnabled(), update.GetSetChecked() && update.GetChecked()};
  }
  bool PaneShown() { return frame->Bars()->IsBarShown(ID_TOOLPATH_EDITOR_BAR); }

  // A milling operation of the manager, with a toolpath of `points` points when above 0.
  Mop *AddMill(const char *name, int points) {
    ClsList *cls = nullptr;
    EXPECT_EQ(clsCreate(&cls), 0);
    for (int i = 0; i < points; ++i) {
      // Points lie along x, so 3 points are at 0, 0.1 and 0.2.
      const Point3 p{0.1 * i, 0, 0};
      clsAddPoint(&p, cls);
    }
    MillCutParams cut{};
    MillEngRetParams engRet{};
    ClearancePlane clearance{};
    MopFeeds feeds{};
    Mop *op = nullptr;
    // With 0 points the operation gets no toolpath at all rather than an empty one, the case in
    // which the command must be disabled.
    EXPECT_EQ(mopCreateMill(1, name, &tool, &cut, &engRet, &clearance, &feeds, nullptr, points > 0 ? cls : nullptr,
                            &op),
              0);
    // The list was created for 0 points too, so it is freed in both cases.
    clsFree(&cls);
    doc->OperationManager()->AddOperation(op);
    return op;
  }

  wxDocManager manager;
  CMainFrame *frame = nullptr;
  std::unique_ptr<CKeltDoc> doc;
  std::unique_ptr<FrameToolpathEditor> host;
  MillTool millTool = testsupport::flatTool(0.25);
  // Holds the address of millTool, which therefore has to be declared before it and live as long.
  ToolRef tool{TOOL_KIND_MILL, nullptr, &millTool};
};

TEST_F(ToolpathEditorCommand, ShowsThePaneOnTheActiveToolpathAndHidesIt) {
  const int id = DocToolpathEditor::CMD_TOOLPATH_EDITOR_COMMAND;
  Mop *saved = AddMill("saved", 0);
  Mop *computed = AddMill("Pocket 1", 3);
  EXPECT_FALSE(PaneShown());
  EXPECT_EQ(State(id), std::make_pair(false, false)) << "no active operation";
  doc->Simulation()->SetActiveOperation(saved, 0);
  EXPECT_EQ(State(id), std::make_pair(false, false)) << "no toolpath";
  doc->Simulation()->SetActiveOperation(computed, 0);
  EXPECT_EQ(State(id), std::make_pair(true, false));

  Command(id);
  EXPECT_TRUE(PaneShown());
  EXPECT_EQ(State(id), std::make_pair(true, true));
  CToolPathEditorBar *bar = host->BarWindow();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetParent(), frame->Bars()->ToolpathEditorHost());
  EXPECT_EQ(bar->Operation(), computed);
  // The bar's text is the operation's name, a line break and the number of its toolpath points.
  EXPECT_EQ(bar->Text(), "Pocket 1\n3");
  // The shown bar follows the active operation.
  doc->Simulation()->SetActiveOperation(saved, 0);
  EXPECT_EQ(bar->Operation(), saved);
  EXPECT_EQ(State(id), std::make_pair(true, true)) << "the shown bar can always be hidden";

  Command(id);
  EXPECT_FALSE(PaneShown());
  // The active operation is still the one without a toolpath, so once the pane is hidden the
  // command is disabled again.
  EXPECT_EQ(State(id), std::make_pair(false, false));
  EXPECT_EQ(host->BarWindow(), bar) << "one bar for the pane";
}

}  // namespace
