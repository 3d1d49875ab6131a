// The status bar and its progress control in a frame of this process, driven through the host's
// progress calls as a computation drives them.
#include "app/CommandRouting.h"
#include "app/GuiHost.h"
#include "app/MainFrame.h"
#include "app/MainMenu.h"
#include "app/MainStatusBar.h"
#include "app/ProgressBar.h"
#include "host/host.h"
#include "app_gui/wx_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/menu.h>

// Caches the system's window libraries keep for the life of the process.
extern "C" const char *__lsan_default_suppressions() {
  // LeakSanitizer calls this hook by its fixed name and reads one suppression a line, so each
  // entry needs its own "leak:" and newline. An entry matches when a frame of the allocation's
  // stack names that library, so memory allocated by program code called back from inside one of
  // them is hidden as well.
  return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\nleak:libdbus-1.so\nleak:libgtk-3.so\nleak:libgdk-3.so\nleak:libatk-1.0.so\n"
         "leak:libatk-bridge-2.0.so\nleak:libatspi.so\nleak:libpango-1.0.so\nleak:libpangocairo-1.0.so\n"
         "leak:libpangoft2-1.0.so\nleak:libcairo.so\nleak:libharfbuzz.so\nleak:libX11.so\nleak:libxcb.so\n"
         "leak:libgdk_pixbuf-2.0.so\n";
}

namespace {

using guitest::g_wxStarted;
using guitest::pumpWx;
using guitest::startWx;

// Each test gets a fresh frame with a status bar, and a GuiHost that stands in as the process's
// host while the test runs. The host is installed after the bar is in place, and TearDown goes the
// other way: progress control, host, frame.
class StatusBarWindow : public ::testing::Test {
protected:
  static void SetUpTestSuite() { startWx(); }

  void SetUp() override {
    // The skip returns from SetUp with frame and bar still null. GoogleTest runs TearDown even
    // then, which is why TearDown repeats this check.
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    frame = new wxFrame(nullptr, wxID_ANY, "status", wxDefaultPosition, wxSize(900, 300));
    bar = new CMainStatusBar(frame, 0, 0);
    frame->SetStatusBar(bar);
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    pump();
    // The host installed before is kept so that TearDown can put it back; this one is a member and
    // dies with the fixture.
    previous = hostInstall(&host);
  }

  void TearDown() override {
    if (!g_wxStarted) return;
    // Done while this host is still installed and the bar still exists, so a test that stopped at
    // a failed assertion leaves no gauge behind.
    ProgressBarDestroy();
    hostInstall(previous);
    // wxWidgets delays the deletion of a top-level window, so the events are pumped afterwards.
    // The bar is a child of the frame and is deleted with it.
    frame->Destroy();
    pump();
  }

  static void pump() { pumpWx(); }

  int gauges() const {
    int n = 0;
    // The comparison adds 1 for a child that is a wxGauge and 0 for another child.
    for (wxWindow *child : bar->GetChildren()) n += dynamic_cast<wxGauge *>(child) != nullptr;
    return n;
  }

  GuiHost host;
  HostServices *previous = nullptr;
  wxFrame *frame = nullptr;
  CMainStatusBar *bar = nullptr;
};

TEST_F(StatusBarWindow, AComputationShowsTheGaugeInTheMessagePaneAndRemovesIt) {
  bar->SetMessageText("before");
  ProgressBarStepIt();   // no bar yet: nothing happens
  EXPECT_EQ(gauges(), 0);

  ProgressBarCreate(nullptr, 100, 5000, 0, 0);
  ProgressBarSetRange(0, 10, 2);
  ASSERT_NE(host.Progress(), nullptr);
  // This pointer is good until ProgressBarDestroy below; after that the test counts the bar's
  // children instead of touching the gauge.
  wxGauge *gauge = host.Progress()->Control();
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->GetParent(), bar);
  for (int i = 0; i < 3; ++i) {
    ProgressBarStepIt();
    pump();
  }
  EXPECT_TRUE(gauge->IsShown());
  // The range starts at 0 with a step of 2, so three steps give 6.
  EXPECT_EQ(gauge->GetValue(), 6);
  wxRect pane;
  ASSERT_TRUE(bar->GetFieldRect(0, pane));
  // StatusRect holds edges, not a size: a pane at x 2 with width 300 becomes left 2, right 302.
  const StatusRect expected =
      ProgressPlacement({pane.x, pane.y, pane.x + pane.width, pane.y + pane.height}, 0, 0, false, 100);
  const wxRect placed = gauge->GetRect();
  EXPECT_EQ((StatusRect{placed.x, placed.y, placed.x + placed.width, placed.y + placed.height}), expected);

  // A text moves the bar right of it.
  EXPECT_EQ(ProgressBarSetText("Saving part"), 1);
  EXPECT_GT(gauge->GetRect().x, placed.x);
  EXPECT_EQ(bar->GetStatusText(0), "Saving part");

  ProgressBarDestroy();
  pump();
  EXPECT_EQ(host.Progress(), nullptr);
  EXPECT_EQ(gauges(), 0);
  // The pane goes back to "Ready", not to the "before" set at the start.
  EXPECT_EQ(bar->GetStatusText(0), "Ready");
}

TEST_F(StatusBarWindow, TextsAreCutAndShownAsGivenAndAClickTogglesASnapSwitch) {
  bar->SetMessageText(std::string(100, 'm'));
  // The message pane keeps the first 64 of the 100 characters.
  EXPECT_EQ(bar->GetStatusText(0), wxString(std::string(64, 'm')));
  bar->SetToolText("T1 %s %n %d 0.5 flat end mill, 4 flutes");
  // The tool pane keeps 28 characters, and the percent signs come out unchanged because the text
  // is not taken as a format.
  EXPECT_EQ(bar->GetStatusText(StatusPaneIndex(ID_INDICATOR_TOOL)), "T1 %s %n %d 0.5 flat end mil");
  bar->SetGotoText(42);
  EXPECT_EQ(bar->GetStatusText(StatusPaneIndex(ID_INDICATOR_GOTO)), "Goto 42");
  bar->SetUnitsText(1);
  EXPECT_EQ(bar->GetStatusText(StatusPaneIndex(ID_INDICATOR_UNITS)), "MM");

  // Sends a left press at the middle of the pane, in the bar's own coordinates, and its handlers
  // have run when the call returns. A failed ASSERT in here leaves the lambda, not the test.
  const auto click = [this](int paneId) {
    wxRect r;
    ASSERT_TRUE(bar->GetFieldRect(StatusPaneIndex(paneId), r));
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    down.SetEventObject(bar);
    bar->ProcessWindowEvent(down);
  };
  click(ID_INDICATOR_GRID);
  EXPECT_EQ(bar->GetSnapMode(), 0x01);
  click(ID_INDICATOR_QUAD);
  EXPECT_EQ(bar->GetOsnapMode(), 0x20);
  // A press on the units pane must switch nothing: after the second grid press the snap mode is
  // exactly 0 and the object snap bit 0x20 still stands.
  click(ID_INDICATOR_UNITS);
  click(ID_INDICATOR_GRID);
  EXPECT_EQ(bar->GetSnapMode(), 0);
  EXPECT_EQ(bar->GetOsnapMode(), 0x20);
}

TEST(MainFrameWindow, ShowsItsMenuBarFromFileToHelpAndTheStatusBarCommandHidesTheBar) {
  startWx();
  if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
  // Declared before the frame, which uses it, so it must outlive the frame; the Destroy and pump
  // at the end see to that.
  wxDocManager manager;
  auto *frame = new CMainFrame(&manager, "Spindara 1.0");
  frame->Show();
  pumpWx();
  wxMenuBar *bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), MainMenu().size());
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(bar->GetMenuCount() - 1), "&Help");
  for (int id : {32774, 32926, 33347, 57664, 59392, 33139}) EXPECT_NE(bar->FindItem(WxCommandId(id)), nullptr) << id;
  EXPECT_NE(bar->FindItem(wxID_OPEN), nullptr);

  ASSERT_NE(frame->StatusBar(), nullptr);
  wxCommandEvent hide(wxEVT_MENU, WxCommandId(ID_VIEW_STATUS_BAR));
  // The same event is sent twice: the first hides the bar, the second shows it again.
  frame->ProcessWindowEvent(hide);
  EXPECT_FALSE(frame->StatusBar()->IsShown());
  frame->ProcessWindowEvent(hide);
  EXPECT_TRUE(frame->StatusBar()->IsShown());
  // F1 over the status bar asks for its context; over the rest of the frame for none.
  std::vector<int> asked;
  frame->SetHelpHandler([&asked](int context) { asked.push_back(context); });
  const wxRect status = frame->StatusBar()->GetScreenRect();
  // HelpAt takes screen coordinates, hence GetScreenRect here and ClientToScreen below. A context
  // of 0 does not reach the handler, so asked holds the single 110.
  EXPECT_EQ(frame->HelpAt(status.GetPosition() + wxPoint(status.width / 2, status.height / 2)), 110);
  const wxRect client = frame->GetClientRect();
  EXPECT_EQ(frame->HelpAt(frame->ClientToScreen(wxPoint(client.width / 2, client.height / 2))), 0);
  EXPECT_EQ(asked, std::vector<int>{110});
  frame->SetMessageText("Tool %s%s%s%n");
  EXPECT_EQ(frame->StatusBar()->GetStatusText(0), "Tool %s%s%s%n");
  frame->Destroy();
  pumpWx();
}

}  // namespace
