// The main frame's bars, splash and Getting Started window in this process: what the first start
// shows, the layout kept from one run to the next, F1 over the bars, the layer box's keys.
#include "app/CommandRouting.h"
#include "app/DocSettings.h"
#include "app/FrameBars.h"
#include "app/GettingStartedDlg.h"
#include "app/MainFrame.h"
#include "app/MainMenu.h"
#include "app/MainStatusBar.h"
#include "app/SplashWnd.h"
#include "app/WxProfile.h"
#include "app/keltDoc1.h"
#include "app_gui/wx_session.h"
#include "model/CLayer.h"

#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/fileconf.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpdata.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

namespace {

using guitest::pumpWx;

bool started() { return guitest::startWx(); }

// A profile file of its own for the test, put back as it was at the end.
class ScopedProfile {
public:
  // wxConfigBase::Set hands back the configuration that was current, perhaps null, and it is kept
  // here. The new one is a local file at the given path, so code that asks for the current
  // configuration reads and writes that file until the scope ends.
  explicit ScopedProfile(const std::string &path) {
    previous_ = wxConfigBase::Set(new wxFileConfig("test", "", wxString::FromUTF8(path), "", wxCONFIG_USE_LOCAL_FILE));
  }
  // Putting the old configuration back returns the test's own one, which is then deleted;
  // wxFileConfig writes its pending changes to disk as it goes. The tests therefore declare their
  // TempDir before this object, so the folder is removed after that last write.
  ~ScopedProfile() { delete wxConfigBase::Set(previous_); }

private:
  wxConfigBase *previous_ = nullptr;
};

// Sends the command as a menu choice would, with the program's id turned into its wx id. The
// handler has run by the time this returns.
void command(wxWindow *frame, int id) {
  wxCommandEvent event(wxEVT_MENU, WxCommandId(id));
  event.SetEventObject(frame);
  frame->ProcessWindowEvent(event);
}

// Asks the frame for a command's tick as the menus do. GetSetChecked is true when a handler has
// called Check, so a command that no handler answers gives false, the same as an unticked one.
bool checkedByUpdate(wxWindow *frame, int id) {
  wxUpdateUIEvent event(WxCommandId(id));
  event.SetEventObject(frame);
  frame->ProcessWindowEvent(event);
  return event.GetSetChecked() && event.GetChecked();
}

// The result is in screen coordinates, which is what HelpAt and the mouse simulator are given
// below.
wxPoint middleOf(wxWindow *window) {
  const wxRect r = window->GetScreenRect();
  return r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
}

// The document manager belongs to the fixture and so outlives the frames built on it. Frames are
// made with new and end through Destroy or Close; wx deletes a top-level window later, in its
// event loop, hence the pumpWx after each. A skip in SetUp leaves the manager null, and the test
// body does not run.
class FrameBarsWindow : public ::testing::Test {
protected:
  void SetUp() override {
    if (!started()) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    managerOwner = std::make_unique<wxDocManager>();
    manager = managerOwner.get();
  }
  std::unique_ptr<wxDocManager> managerOwner;
  wxDocManager *manager = nullptr;
};

TEST_F(FrameBarsWindow, TheFirstStartShowsTheMenuTheStandardAndViewBarsAndTheGeometryTabs) {
  auto *frame = new CMainFrame(manager, "Spindara 1.0");
  frame->Show();
  pumpWx();
  wxMenuBar *menu = frame->GetMenuBar();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetMenuLabel(0), "&File");
  EXPECT_EQ(menu->GetMenuLabel(menu->GetMenuCount() - 1), "&Help");
  // The menus carry the bars' button images.
  ASSERT_NE(menu->FindItem(WxCommandId(32774)), nullptr);
  EXPECT_TRUE(menu->FindItem(WxCommandId(32774))->GetBitmap().IsOk());

  CMainFrameBars *bars = frame->Bars();
  ASSERT_NE(bars, nullptr);
  // One row for each bar: its id, whether the first start shows it, and its dock side. The side is
  // checked for hidden bars too, because a pane keeps its dock direction while hidden and uses it
  // when the bar is shown.
  struct Case {
    int id;
    bool shown;
    int side;
  } cases[] = {
      {ID_STANDARD_BAR, true, wxAUI_DOCK_TOP},        {ID_VIEW_BAR, true, wxAUI_DOCK_LEFT},
      {ID_MEASUREMENT_BAR, false, wxAUI_DOCK_RIGHT},  {ID_VCR_BAR, false, wxAUI_DOCK_TOP},
      {ID_TURNING_BAR, false, wxAUI_DOCK_TOP},        {ID_TEXT_STYLE_BAR, false, wxAUI_DOCK_TOP},
      {ID_GEOMETRY_BAR, true, wxAUI_DOCK_RIGHT},      {ID_TOOLPATH_EDITOR_BAR, false, wxAUI_DOCK_RIGHT},
  };
  for (const Case &c : cases) {
    wxWindow *window = bars->BarWindow(c.id);
    ASSERT_NE(window, nullptr) << c.id;
    EXPECT_EQ(bars->IsBarShown(c.id), c.shown) << c.id;
    EXPECT_EQ(frame->Docking().GetPane(window).dock_direction, c.side) << c.id;
  }
  EXPECT_TRUE(bars->ToolBar(ID_STANDARD_BAR)->IsShownOnScreen());
  EXPECT_TRUE(bars->ToolBar(ID_VIEW_BAR)->IsShownOnScreen());
  EXPECT_EQ(frame->Docking().GetPane(bars->ToolBar(ID_STANDARD_BAR)).caption, "Standard Bar");
  // The ticks must agree with the table: 59392 switches the Standard bar, which is shown, and
  // 32915 the Measurement bar, which is hidden.
  EXPECT_TRUE(checkedByUpdate(frame, 59392));
  EXPECT_FALSE(checkedByUpdate(frame, 32915));

  // The layer box sits in the Standard bar and starts with the default layer.
  ASSERT_NE(bars->LayerCombo(), nullptr);
  EXPECT_EQ(bars->LayerCombo()->GetParent(), bars->ToolBar(ID_STANDARD_BAR));
  EXPECT_EQ(bars->LayerCombo()->GetString(0), "Default");
  EXPECT_EQ(bars->FontSizeCombo()->GetCount(), 7u);

  // Each tab shows its own tool bar; the geometry commands' buttons wait disabled.
  wxNotebook *tabs = bars->GeometryTabsControl();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->GetPageCount(), 6u);
  EXPECT_EQ(tabs->GetPageText(2), "Arcs");
  tabs->SetSelection(2);
  pumpWx();
  // The notebook page is itself the tool bar, not a panel around one, so the cast works on the
  // page directly.
  auto *arcs = dynamic_cast<wxAuiToolBar *>(tabs->GetCurrentPage());
  ASSERT_NE(arcs, nullptr);
  EXPECT_EQ(arcs->GetId(), WxCommandId(450));
  EXPECT_NE(arcs->FindTool(WxCommandId(33099)), nullptr);
  EXPECT_FALSE(arcs->GetToolEnabled(WxCommandId(33099)));
  frame->Destroy();
  pumpWx();
}

// Three frames in turn share one profile. The first hides two bars and shows one, the second must
// start that way and switches the two back on, and the third starts from the second's layout with
// one bar's entry cut out.
TEST_F(FrameBarsWindow, ABarHiddenAtCloseStaysHiddenAtTheNextStart) {
  testsupport::TempDir dir;
  ScopedProfile profile(dir.at("profile.ini"));
  auto firstDoc = std::make_unique<CKeltDoc>();
  auto *first = new CMainFrame(manager, "Spindara 1.0");
  ASSERT_NE(first->CreateBrowserBar(firstDoc.get()), nullptr);
  first->RestoreLayout();
  pumpWx();
  EXPECT_TRUE(first->Bars()->IsBarShown(ID_BROWSER_BAR));
  command(first, 59392);   // hide the Standard bar
  command(first, 32881);   // hide the browser
  command(first, 32915);   // show the Measurement bar
  EXPECT_FALSE(first->Bars()->IsBarShown(ID_STANDARD_BAR));
  EXPECT_FALSE(first->Bars()->IsBarShown(ID_BROWSER_BAR));
  EXPECT_TRUE(first->Bars()->IsBarShown(ID_MEASUREMENT_BAR));
  EXPECT_FALSE(checkedByUpdate(first, 59392));
  EXPECT_FALSE(checkedByUpdate(first, 32881));
  // Closing sends the close event, and true means it cannot be vetoed. The pump then lets the
  // frame be deleted before the next one starts from the same profile.
  first->Close(true);
  pumpWx();
  // The browser bar was made from this document, so the document is released after the frame that
  // holds the bar.
  firstDoc.reset();

  auto secondDoc = std::make_unique<CKeltDoc>();
  auto *second = new CMainFrame(manager, "Spindara 1.0");
  second->CreateBrowserBar(secondDoc.get());
  second->RestoreLayout();
  pumpWx();
  EXPECT_FALSE(second->Bars()->IsBarShown(ID_STANDARD_BAR));
  EXPECT_FALSE(second->Bars()->IsBarShown(ID_BROWSER_BAR));
  EXPECT_TRUE(second->Bars()->IsBarShown(ID_MEASUREMENT_BAR));
  EXPECT_TRUE(second->Bars()->IsBarShown(ID_VIEW_BAR));
  // The commands are toggles: the same two ids that hid these bars in the first frame show them in
  // this one.
  command(second, 59392);
  command(second, 32881);
  EXPECT_TRUE(second->Bars()->IsBarShown(ID_STANDARD_BAR));
  EXPECT_TRUE(second->Bars()->IsBarShown(ID_BROWSER_BAR));
  second->Close(true);
  pumpWx();
  secondDoc.reset();

  // A layout saved before a bar existed leaves that bar as at the first start.
  wxString saved;
  ASSERT_TRUE(wxConfigBase::Get()->Read("/Settings/QuorvaneBars", &saved));
  // The leading bar and the closing semicolon make the search match a whole pane name, not one
  // that merely begins with the same letters.
  const wxString view = "|name=" + wxString(BarPaneName(ID_VIEW_BAR)) + ";";
  const int at = saved.Find(view);
  ASSERT_NE(at, wxNOT_FOUND);
  const wxString rest = saved.Mid(size_t(at) + 1);
  // Cuts one pane's entry out of the layout text. With "L|name=A;x|name=B;y|" and pane A, the
  // match is at 1, the left part is "L", the rest is "name=A;x|name=B;y|" with its next bar at 8,
  // and the result is "L|name=B;y|".
  wxString older = saved.Left(size_t(at)) + rest.Mid(size_t(rest.Find('|')));
  wxConfigBase::Get()->Write("/Settings/QuorvaneBars", older);
  auto *third = new CMainFrame(manager, "Spindara 1.0");
  third->RestoreLayout();
  pumpWx();
  EXPECT_TRUE(third->Bars()->IsBarShown(ID_VIEW_BAR));
  EXPECT_EQ(third->Docking().GetPane(third->Bars()->BarWindow(ID_VIEW_BAR)).dock_direction, wxAUI_DOCK_LEFT);
  EXPECT_TRUE(third->Bars()->IsBarShown(ID_STANDARD_BAR));   // as saved
  third->Destroy();
  pumpWx();
}

TEST_F(FrameBarsWindow, F1OverABarAsksForItsContextAndOverTheViewForNone) {
  auto *frame = new CMainFrame(manager, "Spindara 1.0");
  frame->Show();
  pumpWx();
  std::vector<int> asked;
  // HelpAt does two things: it returns the context under a point and passes it to this handler.
  // The list checked below has no 0 between 168 and 184, so a point without a bar is not reported.
  frame->SetHelpHandler([&asked](int context) { asked.push_back(context); });
  CMainFrameBars *bars = frame->Bars();
  wxWindow *standard = bars->ToolBar(ID_STANDARD_BAR);
  EXPECT_EQ(frame->HelpAt(middleOf(frame->StatusBar())), 110);
  EXPECT_EQ(frame->HelpAt(middleOf(standard)), 111);
  EXPECT_EQ(frame->HelpAt(middleOf(bars->ToolBar(ID_VIEW_BAR))), 168);
  // The middle of the frame holds no bar.
  const wxRect client = frame->GetClientRect();
  EXPECT_EQ(frame->HelpAt(frame->ClientToScreen(wxPoint(client.width / 2, client.height / 2))), 0);
  command(frame, 32915);
  pumpWx();
  EXPECT_EQ(frame->HelpAt(middleOf(bars->ToolBar(ID_MEASUREMENT_BAR))), 184);
  // A hidden bar is not asked.
  const wxPoint overStandard = middleOf(standard);
  command(frame, 59392);
  pumpWx();
  EXPECT_NE(frame->HelpAt(overStandard), 111);
  // The first four reports are compared and no more, since the point left by the hidden bar may
  // now lie over another bar, which would add a report of its own.
  EXPECT_EQ((std::vector<int>{asked.begin(), asked.begin() + 4}), (std::vector<int>{110, 111, 168, 184}));

  // The F1 command takes the mouse's place.
  asked.clear();
  wxUIActionSimulator mouse;
  mouse.MouseMove(middleOf(frame->StatusBar()));
  pumpWx();
  // Some displays ignore simulated pointer moves. The F1 command depends on the real pointer
  // position, so the rest of the test has no meaning there.
  if (wxGetMousePosition() != middleOf(frame->StatusBar())) GTEST_SKIP() << "the display moves no pointer";
  command(frame, 57670);
  mouse.MouseMove(frame->ClientToScreen(wxPoint(client.width / 2, client.height / 2)));
  pumpWx();
  command(frame, 57670);
  // Two F1 commands were sent but one report is expected: the second came with the pointer over
  // the middle of the frame, which has no context.
  EXPECT_EQ(asked, std::vector<int>{110});
  // A snap pane under the mouse shows its own tip (the bar's tips for cut texts are off).
  wxRect grid;
  // The field rectangle is relative to the status bar, so its middle is converted to screen
  // coordinates for the simulator.
  ASSERT_TRUE(frame->StatusBar()->GetFieldRect(StatusPaneIndex(ID_INDICATOR_GRID), grid));
  mouse.MouseMove(frame->StatusBar()->ClientToScreen(grid.GetPosition() + wxPoint(grid.width / 2, grid.height / 2)));
  pumpWx();
  EXPECT_EQ(frame->StatusBar()->GetToolTipText(), "Grid Snap");
  frame->Destroy();
  pumpWx();
}

TEST_F(FrameBarsWindow, EscInTheLayerBoxAppliesTheChosenLayerAsEnterDoes) {
  auto *frame = new CMainFrame(manager, "Spindara 1.0");
  frame->Show();
  pumpWx();
  // The list starts with its default layer at index 0, so the two added below get 1 and 2 and the
  // box shows three rows.
  CLayerList layers;
  const uint8_t rgb[3] = {1, 2, 3};
  ASSERT_TRUE(layers.Add("Roughing", false, true, rgb, 0, true, false));
  ASSERT_TRUE(layers.Add("Finishing", false, true, rgb, 0, true, false));
  CMainFrameBars *bars = frame->Bars();
  bars->SetLayerSource([&layers] { return &layers; });
  bars->RefreshLayerCombo();
  wxComboBox *box = bars->LayerCombo();
  ASSERT_EQ(box->GetCount(), 3u);
  EXPECT_EQ(box->GetSelection(), 0);
  // SetSelection sends no event, so the active layer changes through the key that follows and not
  // through this line.
  box->SetSelection(2);
  wxKeyEvent esc(wxEVT_CHAR_HOOK);
  esc.m_keyCode = WXK_ESCAPE;
  esc.SetEventObject(box);
  box->ProcessWindowEvent(esc);
  EXPECT_EQ(layers.GetActiveIndex(), 2);
  box->SetSelection(1);
  wxKeyEvent enter(wxEVT_CHAR_HOOK);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(box);
  box->ProcessWindowEvent(enter);
  EXPECT_EQ(layers.GetActiveIndex(), 1);
  // The box follows the list in idle time.
  ASSERT_TRUE(layers.Add("Holes", true, true, rgb, 0, true, false));
  frame->SetFocus();
  pumpWx();
  // The idle event is sent by hand, so the check does not depend on when the event loop goes idle.
  wxIdleEvent idle;
  box->ProcessWindowEvent(idle);
  ASSERT_EQ(box->GetCount(), 4u);
  EXPECT_EQ(box->GetString(3), "Holes");
  EXPECT_EQ(box->GetSelection(), 3);

  // The size box: "2.5" is taken and listed, "2,5" keeps it.
  wxComboBox *size = bars->FontSizeCombo();
  size->SetValue("2.5");
  EXPECT_DOUBLE_EQ(bars->GetFontSize(), 2.5);
  EXPECT_NE(size->FindString("2.5"), wxNOT_FOUND);
  size->SetValue("2,5");
  EXPECT_DOUBLE_EQ(bars->GetFontSize(), 2.5);
  command(frame, 33222);
  EXPECT_EQ(bars->Style().italic, 1);
  command(frame, 33227);
  EXPECT_EQ(bars->Style().anchor, 2);
  // The text takes the active layer's colour; a reset brings back the initial style.
  const uint8_t blue[3] = {0, 0, 200};
  layers.SetColor(layers.GetActiveIndex(), blue);
  // With 1 the active layer's colour is copied into the text style: blue becomes 200 and red 0.
  // With 0, further down, the whole style goes back, so italic and size are reset along with the
  // colour.
  bars->UpdateActiveLayerColor(1);
  EXPECT_EQ(bars->Style().blue, 200);
  EXPECT_EQ(bars->Style().red, 0);
  bars->UpdateActiveLayerColor(0);
  EXPECT_EQ(bars->Style().red, 255);
  EXPECT_EQ(bars->Style().italic, 0);
  EXPECT_DOUBLE_EQ(bars->Style().size, 1.0);
  bars->SetLayerSource(nullptr);   // the list goes before the frame
  frame->Destroy();
  pumpWx();
}

TEST_F(FrameBarsWindow, TheSplashComesWithTheFrameAndGoesAfterThreeSeconds) {
  // The switch is static and shared by the whole process. The test turns it off again at its end,
  // so that frames made by later tests come up without a splash.
  CSplashWnd::EnableSplash(false);
  auto *quiet = new CMainFrame(manager, "Spindara 1.0");   // automation: none
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  quiet->Destroy();
  pumpWx();

  CSplashWnd::EnableSplash(true);
  // The clock starts before the frame is built, because the constructor itself puts up the splash,
  // before Show is called.
  const auto start = std::chrono::steady_clock::now();
  auto *frame = new CMainFrame(manager, "Spindara 1.0");
  ASSERT_NE(CSplashWnd::Current(), nullptr);
  EXPECT_EQ(CSplashWnd::Current()->GetParent(), frame);
  EXPECT_FALSE(CSplashWnd::ShowSplash(frame, ID_SPLASH_BITMAP));   // one at a time
  frame->Show();
  // The splash needs the event loop to run out its time, so the loop pumps while it waits. The
  // limit of six seconds ends the wait if the splash stays, and the check after it then fails.
  while (CSplashWnd::Current() && std::chrono::steady_clock::now() - start < std::chrono::seconds(6)) {
    pumpWx();
    wxMilliSleep(20);
  }
  const auto shown = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  // The bound is 100 ms under three seconds, to allow for timer inaccuracy.
  EXPECT_GE(shown, std::chrono::milliseconds(2900));
  EXPECT_FALSE(CSplashWnd::LoadPicture(1).IsOk());   // no picture, no splash
  CSplashWnd::EnableSplash(false);
  frame->Destroy();
  pumpWx();
}

TEST_F(FrameBarsWindow, TheHelpBookBuiltBesideTheProgramHasATopicForEveryContext) {
  const std::filesystem::path book = std::filesystem::path(SPINDARA1_0_PATH).parent_path() / "Help" / "HelpFile.htb";
  ASSERT_TRUE(std::filesystem::exists(book)) << book;
  // The book is a zip archive, which wx opens through its archive handler. The path is a probe
  // with a made-up name: it asks whether a handler for such paths is already registered, so a
  // second one is not added. AddHandler takes ownership.
  if (!wxFileSystem::HasHandlerForPath("file.zip#zip:a.html")) wxFileSystem::AddHandler(new wxArchiveFSHandler);
  wxHtmlHelpData data;
  ASSERT_TRUE(data.AddBook(wxString::FromUTF8(book.string())));
  // Being a set, this counts an id as 1 however many topics carry it. The check below therefore
  // proves that each context has a topic, not that it has just one.
  std::set<int> ids;
  const wxHtmlHelpDataItems &items = data.GetContentsArray();
  for (size_t i = 0; i < items.size(); ++i) ids.insert(items[i].id);
  for (int window = 0; window < HELP_WINDOW_COUNT; ++window) {
    const int context = HelpContextOf(HelpWindow(window));
    EXPECT_EQ(ids.count(context), 1u) << context;
  }
}

// Stands in for the launcher: it opens nothing and notes each request in a list that belongs to
// the test. The dialog owns the launcher, so the list must outlive the dialog.
class RecordingLauncher : public StartLauncher {
public:
  explicit RecordingLauncher(std::vector<std::string> *log) : log_(log) {}
  bool FileExists(const std::string &) override { return false; }
  bool OpenDocument(const std::string &path) override {
    log_->push_back(path);
    return true;
  }
  bool OpenAddress(const std::string &address) override {
    log_->push_back(address);
    return true;
  }
  void ShowHelp() override { log_->push_back("help"); }

private:
  std::vector<std::string> *log_;
};

TEST_F(FrameBarsWindow, TheGettingStartedCheckBoxFlipsTheSettingAndTheNextStartSkipsTheWindow) {
  testsupport::TempDir dir;
  ScopedProfile profile(dir.at("profile.ini"));
  auto *frame = new wxFrame(nullptr, wxID_ANY, "owner");
  frame->Show();
  // Each dialog is given a pointer to a field of these settings and writes its check box there.
  // Settings and log stay in scope until the frame and its child dialogs are deleted by the last
  // pump.
  DocSettings settings;
  std::vector<std::string> log;
  CGettingStartedDlg *dlg = CGettingStartedDlg::Open(frame, &settings.gettingStartedDlgOff,
                                                     std::make_unique<RecordingLauncher>(&log), "/opt/s", "");
  ASSERT_NE(dlg, nullptr);
  pumpWx();
  EXPECT_EQ(dlg->GetTitle(), "Getting Started Dialog");
  EXPECT_TRUE(dlg->IsShown());
  wxCheckBox *box = dlg->DontShowBox();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->GetValue());
  // SetValue changes the tick without sending an event, so the click is sent separately below.
  box->SetValue(true);
  wxCommandEvent click(wxEVT_CHECKBOX, ID_GS_DONT_SHOW);
  click.SetEventObject(box);
  box->ProcessWindowEvent(click);
  EXPECT_EQ(settings.gettingStartedDlgOff, 1);
  wxCommandEvent web(wxEVT_BUTTON, ID_GS_WEB);
  web.SetEventObject(dlg->FindWindow(ID_GS_WEB));
  dlg->FindWindow(ID_GS_WEB)->ProcessWindowEvent(web);
  EXPECT_EQ(log, std::vector<std::string>{MakerHomePage()});

  // The setting is saved; the next start reads it and skips the window.
  WxSettingsProfile writer(wxConfigBase::Get());
  // This goes to the temporary profile set above, not to the user's own settings.
  DocSettingsWrite(&writer, settings, DocFeeds{});
  DocSettings next;
  DocSettingsRead(&writer, &next);
  EXPECT_EQ(next.gettingStartedDlgOff, 1);
  EXPECT_FALSE(GettingStartedAtStart(next.gettingStartedDlgOff));
  EXPECT_TRUE(GettingStartedAtStart(0));

  // A second window reads the ticked box; a click clears it again.
  CGettingStartedDlg *again = CGettingStartedDlg::Open(frame, &settings.gettingStartedDlgOff,
                                                       std::make_unique<RecordingLauncher>(&log), "/opt/s", "");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->DontShowBox()->GetValue());
  // The box is left ticked before this event, and yet the setting goes from 1 to 0: a click flips
  // the stored value and does not copy the box's state.
  wxCommandEvent clear(wxEVT_CHECKBOX, ID_GS_DONT_SHOW);
  clear.SetEventObject(again->DontShowBox());
  again->DontShowBox()->ProcessWindowEvent(clear);
  EXPECT_EQ(settings.gettingStartedDlgOff, 0);
  frame->Destroy();
  pumpWx();
}

}  // namespace
