/*
 * Builds the main window and steers what reaches it. Menu and update events pass two filters, then
 * the browser page with the focus, the framework's own order, the document's other views and the
 * registered targets, until one handles them. Sheet requests, automation jobs and a close during a
 * computation go through one deferral queue, which holds their work until the computation ends.
 * The docking manager lays out the command bar, the view and the browser bar. Placement, bar
 * layout and snap words are restored at start and written back on close.
 */
#include "app/MainFrame.h"

#include "app/BrowserBar.h"
#include "app/MopsView.h"

#include "app/AppServices.h"
#include "app/CommandBar.h"
#include "app/Automation.h"
#include "app/GuiHost.h"
#include "app/FrameBars.h"
#include "app/FrameHelp.h"
#include "app/MainMenu.h"
#include "app/MainStatusBar.h"
#include "app/SplashWnd.h"
#include "app/keltDoc1.h"
#include "host/host.h"

#include <wx/accel.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/sound.h>
#include <wx/statusbr.h>

wxDEFINE_EVENT(EVT_SHEET_GENERATE, wxCommandEvent);
wxDEFINE_EVENT(EVT_SHEET_SAVE, wxCommandEvent);

namespace {

// The channel is polled from a timer, so a message can wait about this long before it is noticed.
constexpr int kAutomationPollMs = 50;
// The command bar's pane: its string, its title when the table lacks it, the bar's smallest
// thickness; the names the bar layout stores the panes by.
constexpr int kCommandBarTitleId = 62234;
constexpr const char *kCommandBarTitle = "Command Input Bar";
constexpr int kCommandBarMinSize = 32;
constexpr const char *kCommandBarPane = "CommandBar";
constexpr const char *kViewPane = "View";
// The answer to an automation message that held no job, and to one of the wrong size.
constexpr int kAutomationNoJob = 1;
constexpr int kAutomationNotUnderstood = -2;

// The sound plays synchronously, so the caller waits until it ends. A file that is missing, does
// not load or does not play falls through to the plain bell.
void playPickingSound() {
  const wxString ding = wxString::FromUTF8(AppProgramFolder() + "/ding.wav");
  if (wxFileName::FileExists(ding)) {
    wxSound sound(ding);
    if (sound.IsOk() && sound.Play(wxSOUND_SYNC)) return;
  }
  wxBell();
}

// The framework's file commands keep the toolkit's own ids, so its document manager answers them.
int menuWxId(int commandId) {
  switch (commandId) {
  case 57600: return wxID_NEW;
  case 57601: return wxID_OPEN;
  case 57603: return wxID_SAVE;
  case 57604: return wxID_SAVEAS;
  case 57665: return wxID_EXIT;
  // The event bindings map their ids through WxCommandId too, so a menu item, its key and its
  // handler agree on one id.
  default: return WxCommandId(commandId);
  }
}

// The special keys have negative codes of their own and are translated; letters are already what
// the toolkit expects and pass unchanged.
int wxKeyOf(int key) {
  switch (key) {
  case KEY_DELETE: return WXK_DELETE;
  case KEY_ESCAPE: return WXK_ESCAPE;
  case KEY_F1: return WXK_F1;
  case KEY_F6: return WXK_F6;
  default: return key;
  }
}

// An id of 0 gives a separator. With checks set, the items become check items, whose marks the
// update handlers can then set.
void appendItems(wxMenu *menu, const std::vector<MenuItemDef> &items, wxDocManager *manager, bool checks) {
  for (const MenuItemDef &item : items) {
    if (item.id == 0) {
      menu->AppendSeparator();
    } else if (item.id == ID_FILE_MRU_FIRST) {
      // The recent files go where the placeholder stands; the manager keeps the entries.
      if (manager) {
        // The menu is registered first, so that files opened later show up in it, and then filled
        // with the entries known now. Without a manager the placeholder leaves no item.
        manager->FileHistoryUseMenu(menu);
        manager->FileHistoryAddFilesToMenu(menu);
      }
    } else {
      // This entry is a plain command with no on or off state, so it gets no check mark even among
      // the toolbars.
      const bool check = checks && item.id != ID_CUSTOMIZE_WORKSPACE;
      menu->Append(menuWxId(item.id), wxString::FromUTF8(item.text), wxString(), check ? wxITEM_CHECK : wxITEM_NORMAL);
    }
  }
}

}  // namespace

// The toolbars submenu, where a popup has one, comes before the popup's own items. Each menu
// belongs to the bar it is appended to; the bar belongs to the caller until a frame takes it.
wxMenuBar *BuildMainMenuBar(wxDocManager *manager) {
  auto *bar = new wxMenuBar;
  for (const MenuPopupDef &popup : MainMenu()) {
    auto *menu = new wxMenu;
    if (!popup.toolbars.empty()) {
      auto *toolbars = new wxMenu;
      appendItems(toolbars, popup.toolbars, nullptr, true);
      menu->AppendSubMenu(toolbars, "&Toolbars");
      menu->AppendSeparator();
    }
    appendItems(menu, popup.items, manager, false);
    bar->Append(menu, wxString::FromUTF8(popup.title));
  }
  return bar;
}

// Command ids take the same mapping as the menu items, so a key raises the same event as its item.
// An entry of ACCEL_CTRL, 'S' and 57603, for instance, becomes wxACCEL_CTRL, 'S' and wxID_SAVE.
wxAcceleratorTable BuildAcceleratorTable(const std::vector<AccelDef> &table) {
  std::vector<wxAcceleratorEntry> entries;
  for (const AccelDef &a : table) {
    const int flags = ((a.modifiers & ACCEL_CTRL) ? wxACCEL_CTRL : 0) | ((a.modifiers & ACCEL_SHIFT) ? wxACCEL_SHIFT : 0);
    entries.emplace_back(flags, wxKeyOf(a.key), menuWxId(a.command));
  }
  return wxAcceleratorTable(int(entries.size()), entries.data());
}

// Returns before the request is handled. The event carries the bare pointer, so the request must
// stay alive until the frame's handler has finished with it. Without a top window nothing is
// queued.
void PostSheetRequest(wxEventType type, MopRequest *request) {
  wxWindow *top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (!top) return;
  auto *event = new wxCommandEvent(type);
  event->SetClientData(request);
  wxQueueEvent(top, event);
}

CMainFrame::CMainFrame(wxDocManager *manager, const wxString &title)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1024, 768)),
      automationTimer_(this) {
  CSplashWnd::ShowSplash(this, ID_SPLASH_BITMAP);
  filter_.bell = [] { wxBell(); };
  filter_.ding = playPickingSound;

  SetMenuBar(BuildMainMenuBar(manager));
  SetAcceleratorTable(BuildAcceleratorTable(FrameAccelerators()));

  SetStatusBar(new CMainStatusBar(this, 0, 0));
  // The manager must know its window before the first pane is added, because CreateCommandBar ends
  // with an Update that lays the window out. The bars object then receives the same manager.
  aui_.SetManagedWindow(this);
  CreateCommandBar();
  bars_ = std::make_unique<CMainFrameBars>(this, &aui_);
  bars_->InstallMenuImages(GetMenuBar());
  interactors_.onShowCommandBar = [this] { ShowCommandBar(true); };

  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  Bind(wxEVT_MENU, &CMainFrame::OnEsc, this, WxCommandId(ID_ESC));
  Bind(wxEVT_MENU, &CMainFrame::OnToggleStatusBar, this, WxCommandId(ID_VIEW_STATUS_BAR));
  Bind(wxEVT_MENU, &CMainFrame::OnHelpKey, this, WxCommandId(ID_HELP_KEY));
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateStatusBar, this, WxCommandId(ID_VIEW_STATUS_BAR));
  Bind(wxEVT_MENU, &CMainFrame::OnToggleCommandBar, this, WxCommandId(ID_VIEW_COMMAND_BAR));
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommandBar, this, WxCommandId(ID_VIEW_COMMAND_BAR));
  // Enabled, and does nothing.
  Bind(wxEVT_MENU, [](wxCommandEvent &) {}, WxCommandId(ID_CUSTOMIZE_WORKSPACE));
  Bind(EVT_SHEET_GENERATE, &CMainFrame::OnSheetGenerate, this);
  Bind(EVT_SHEET_SAVE, &CMainFrame::OnSheetSave, this);
  // Bound to this timer's id, so the events of other timers do not start a poll.
  Bind(wxEVT_TIMER, &CMainFrame::OnAutomationTimer, this, automationTimer_.GetId());
}

// The timer stops before the channel closes, so no poll meets a closed channel. UnInit takes the
// manager's event handler off the frame, which must happen while the frame still exists. The bars
// go while the manager they were given a pointer to is still alive.
CMainFrame::~CMainFrame() {
  automationTimer_.Stop();
  automation_.Close();
  aui_.UnInit();
  bars_.reset();
}

// When the bar cannot be made it is destroyed and commandBar_ stays null, which is why the show,
// hide and query methods test it first.
void CMainFrame::CreateCommandBar() {
  auto *bar = new CCommandBar(this);
  if (!bar->IsOk()) {
    bar->Destroy();
    return;
  }
  commandBar_ = bar;
  commandBar_->onInput = [this](int code) { OnCommandBarInput(code); };
  const std::string title = AppString(kCommandBarTitleId);
  // Docked at the top, and at the top or bottom only.
  aui_.AddPane(bar, wxAuiPaneInfo()
                        .Name(kCommandBarPane)
                        .Caption(wxString::FromUTF8(title.empty() ? kCommandBarTitle : title))
                        .Top()
                        .Dockable(false)
                        .TopDockable(true)
                        .BottomDockable(true)
                        .Floatable(true)
                        .CloseButton(true)
                        .BestSize(bar->GetSize())
                        .MinSize(wxSize(-1, kCommandBarMinSize)));
  aui_.Update();
}

bool CMainFrame::IsCommandBarShown() const {
  if (!commandBar_) return false;
  // GetPane has no const form, hence the cast; nothing is changed through it. For an unknown
  // window it returns an empty pane that fails IsOk.
  const wxAuiPaneInfo &pane = const_cast<wxAuiManager &>(aui_).GetPane(commandBar_);
  return pane.IsOk() && pane.IsShown();
}

// Asking for the state the bar already has returns early and spares a new layout.
void CMainFrame::ShowCommandBar(bool show) {
  if (!commandBar_ || IsCommandBarShown() == show) return;
  aui_.GetPane(commandBar_).Show(show);
  aui_.Update();
}

void CMainFrame::OnToggleCommandBar(wxCommandEvent &) { ShowCommandBar(!IsCommandBarShown()); }

void CMainFrame::OnUpdateCommandBar(wxUpdateUIEvent &event) { event.Check(IsCommandBarShown()); }

void CMainFrame::OnCommandBarInput(int code) { interactors_.ForwardTypedInput(code); }

void CMainFrame::SetViewWindow(wxWindow *window) {
  if (!window) return;
  // Pane names must be unique, so the former view's pane goes first. Detaching only ends the
  // docking; the old window is not destroyed here.
  if (aui_.GetPane(kViewPane).IsOk()) aui_.DetachPane(aui_.GetPane(kViewPane).window);
  aui_.AddPane(window, wxAuiPaneInfo().Name(kViewPane).CenterPane());
  aui_.Update();
}

// Null when there is no manager, no current document, or one of another type. Callers look it up
// afresh instead of keeping the pointer.
CKeltDoc *CMainFrame::Document() const {
  wxDocManager *manager = GetDocumentManager();
  return manager ? dynamic_cast<CKeltDoc *>(manager->GetCurrentDocument()) : nullptr;
}

// Returning true ends the event's processing, so a swallowed command reaches no view, document or
// frame handler.
bool CMainFrame::TryBefore(wxEvent &event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_MENU || type == wxEVT_UPDATE_UI) {
    const bool update = type == wxEVT_UPDATE_UI;
    const int command = CommandIdOfWx(event.GetId());
    // Picking holds back commands only. Update events go past this filter, so menu and button
    // states stay current during a pick.
    if (!update && filter_.PickingSwallows(picking_, command)) return true;
    if (filter_.BusySwallows(command, update)) return true;
    // The browser page whose tree has the keyboard focus comes first.
    if (browserBar_)
      if (wxView *page = browserBar_->GetActivePageView(); page && page->ProcessEventLocally(event)) return true;
  }
  // Then the framework's order: the active view, its document (and the frame's own handlers).
  return wxDocParentFrame::TryBefore(event);
}

// Runs when nothing earlier in the chain has taken the event.
bool CMainFrame::TryAfter(wxEvent &event) {
  if (wxDocParentFrame::TryAfter(event)) return true;   // the application
  const wxEventType type = event.GetEventType();
  // Other kinds of event stop here, so the inactive views and the targets are offered only
  // commands and updates.
  if (type != wxEVT_MENU && type != wxEVT_UPDATE_UI) return false;
  // The document's other views, then the registered targets in registration order.
  if (CKeltDoc *doc = Document()) {
    wxView *active = GetDocumentManager()->GetCurrentView();
    for (wxView *other : doc->GetViewsVector()) {
      // The active view is passed over because the framework's order in TryBefore has already
      // offered it the event.
      if (other != active && other->ProcessEventLocally(event)) return true;
    }
  }
  return targets_.Dispatch(event) != 0;
}

void CMainFrame::OnEsc(wxCommandEvent &) {
  // Esc ends what the view is doing; the busy filter has already asked for the abort.
}

void CMainFrame::OnToggleStatusBar(wxCommandEvent &) {
  if (wxStatusBar *bar = GetStatusBar()) {
    bar->Show(!bar->IsShown());
    // Showing or hiding the bar does not lay out the frame by itself; the size event makes the
    // other windows give up or take over its strip.
    SendSizeEvent();
  }
}

// Rectangles are in screen coordinates with right and bottom edges. A status bar at (0, 740)
// measuring 1024 by 28 becomes 0, 740, 1024, 768. A hidden bar leaves its entry empty and so
// cannot match.
int CMainFrame::HelpAt(const wxPoint &screenPoint) {
  std::array<std::optional<StatusRect>, HELP_WINDOW_COUNT> windows{};
  if (bars_) bars_->HelpWindows(&windows);
  if (wxStatusBar *bar = GetStatusBar(); bar && bar->IsShown()) {
    const wxPoint origin = bar->GetScreenPosition();
    const wxSize size = bar->GetClientSize();
    windows[HELP_WINDOW_STATUS_BAR] = StatusRect{origin.x, origin.y, origin.x + size.x, origin.y + size.y};
  }
  const int context = HelpContextAt(screenPoint.x, screenPoint.y, windows);
  if (context != 0 && helpHandler_) helpHandler_(context);
  return context;
}

void CMainFrame::OnHelpKey(wxCommandEvent &) { HelpAt(wxGetMousePosition()); }

void CMainFrame::OnUpdateStatusBar(wxUpdateUIEvent &event) {
  wxStatusBar *bar = GetStatusBar();
  event.Check(bar && bar->IsShown());
}

void CMainFrame::OnSheetGenerate(wxCommandEvent &event) {
  auto *request = static_cast<MopRequest *>(event.GetClientData());
  // The document is looked up when the work runs, not when the event arrives, so one closed in the
  // meantime is not touched.
  deferred_.RunOrDefer([this, request] {
    if (CKeltDoc *doc = Document()) doc->OnSheetGenerate(request);
  });
}

void CMainFrame::OnSheetSave(wxCommandEvent &event) {
  auto *request = static_cast<MopRequest *>(event.GetClientData());
  deferred_.RunOrDefer([this, request] {
    if (CKeltDoc *doc = Document()) doc->OnSheetSave(request);
  });
}

// The timer starts only once the channel is open; on failure 0 comes back and nothing is polled.
int CMainFrame::StartAutomation(const std::string &socketPath) {
  if (!automation_.Open(socketPath)) return 0;
  automationTimer_.Start(kAutomationPollMs);
  return 1;
}

void CMainFrame::OnAutomationTimer(wxTimerEvent &) {
  automation_.Poll([this](const std::vector<char> &data, std::size_t size, AutomationChannel::Reply reply) {
    std::string file;
    // Decoded at once, while the data is at hand. The deferred work captures the result, the file
    // name and the reply by value, so it does not depend on the poll's buffer when it runs later.
    const AutomationResult result = AutomationDecode(data.data(), size, &file);
    // A job that arrives during a computation waits for it; the sender is answered then.
    deferred_.RunOrDefer([this, result, file, reply] {
      if (result == AUTOMATION_WRONG_SIZE) {
        AppMessageBox("Unkown Message:  Quorvane is unable to process this message!", wxOK);
        reply(kAutomationNotUnderstood);
      } else if (result == AUTOMATION_IGNORED) {
        reply(kAutomationNoJob);
      } else {
        CKeltDoc *doc = Document();
        // The sender gets the batch job's own result, or without a document the same answer as for
        // a message that held no job.
        reply(doc ? doc->RunBatchJob(file) : kAutomationNoJob);
      }
    });
  });
}

void CMainFrame::OnClose(wxCloseEvent &event) {
  // A close during a computation waits for it to end.
  if (IsBusy() && event.CanVeto()) {
    event.Veto();
    deferred_.RunOrDefer([this] { Close(); });
    return;
  }
  // Written while the panes are still managed, since the perspective string is made from them.
  SaveLayout();
  // The snap words go back to the document before it saves its settings.
  if (CKeltDoc *doc = Document(); doc && StatusBar()) {
    doc->Settings().snapMode = StatusBar()->GetSnapMode();
    doc->Settings().osnapMode = StatusBar()->GetOsnapMode();
  }
  automationTimer_.Stop();
  automation_.Close();
  event.Skip();   // the framework closes the document and destroys the frame
}

void CMainFrame::SaveLayout() {
  // Passing false means no configuration object is created just for this; without one the layout
  // is not saved.
  wxConfigBase *config = wxConfigBase::Get(false);
  if (!config) return;
  config->Write("/Settings/QuorvaneBars", aui_.SavePerspective());
  const bool maximized = IsMaximized();
  const wxRect r = maximized ? GetRect() : GetScreenRect();
  config->Write("/Placement/Maximized", maximized ? 1L : 0L);
  config->Write("/Placement/X", long(r.x));
  config->Write("/Placement/Y", long(r.y));
  config->Write("/Placement/Width", long(r.width));
  config->Write("/Placement/Height", long(r.height));
}

// The order matters: the size is set before maximizing, so that un-maximizing returns to it, and
// the window is shown last, with its bars already in place.
void CMainFrame::RestoreLayout() {
  if (wxConfigBase *config = wxConfigBase::Get(false)) {
    long x = 0, y = 0, w = 0, h = 0, maximized = 0;
    // The placement is taken whole or not at all. A saved width of 150 with a good height fails
    // the 200 minimum, so the stored position is ignored too and the default stays.
    if (config->Read("/Placement/X", &x) && config->Read("/Placement/Y", &y) &&
        config->Read("/Placement/Width", &w) && config->Read("/Placement/Height", &h) && w >= 200 && h >= 150 &&
        w <= 16384 && h <= 16384) {
      SetSize(int(x), int(y), int(w), int(h));
    }
    config->Read("/Placement/Maximized", &maximized);
    if (maximized == 1) Maximize();
    wxString bars;
    if (config->Read("/Settings/QuorvaneBars", &bars) && !bars.empty()) {
      // A bar the saved layout does not know (added since) keeps its first-start place and state.
      const wxAuiPaneInfoArray before = aui_.GetAllPanes();
      // Loading hides the panes it starts with and then applies the ones named in the string. The
      // false puts off the layout until the Update near the end.
      aui_.LoadPerspective(bars, false);
      for (size_t i = 0; i < before.GetCount(); ++i) {
        const wxAuiPaneInfo &pane = before.Item(i);
        // The search takes in the delimiters, as in "|name=View;", so a name that is merely part
        // of a longer one does not match.
        if (!bars.Contains("|name=" + pane.name + ";")) aui_.GetPane(pane.name) = pane;
      }
    }
  }
  ClearGotoText();
  if (CKeltDoc *doc = Document()) {
    SetUnitsText(doc->Settings().modelUnits);
    // The counterpart of OnClose, which copies these two words back from the status bar to the
    // document.
    if (CMainStatusBar *bar = StatusBar()) {
      bar->SetSnapMode(doc->Settings().snapMode);
      bar->SetOsnapMode(doc->Settings().osnapMode);
    }
  }
  aui_.Update();
  Show(true);
}

CMainStatusBar *CMainFrame::StatusBar() const { return dynamic_cast<CMainStatusBar *>(GetStatusBar()); }

void CMainFrame::SetMessageText(const char *text) {
  // A null text clears the pane; a std::string must not be built from a null pointer.
  if (CMainStatusBar *bar = StatusBar()) bar->SetMessageText(text ? text : "");
}

void CMainFrame::SetToolText(const char *text) {
  if (CMainStatusBar *bar = StatusBar()) bar->SetToolText(text ? text : "");
}

void CMainFrame::SetGotoText(int record) {
  if (CMainStatusBar *bar = StatusBar()) bar->SetGotoText(record);
}

void CMainFrame::SetUnitsText(int unitMode) {
  if (CMainStatusBar *bar = StatusBar()) bar->SetUnitsText(unitMode);
}

void CMainFrame::ClearGotoText() {
  // Writes an empty text directly, without the formatting that SetGotoText applies to a record
  // number.
  if (CMainStatusBar *bar = StatusBar()) bar->SetStatusText(wxString(), StatusPaneIndex(ID_INDICATOR_GOTO));
}

// Without a status bar the word reads as 0, and so does the object snap word below.
int CMainFrame::GetSnapMode() const {
  const CMainStatusBar *bar = StatusBar();
  return bar ? bar->GetSnapMode() : 0;
}

int CMainFrame::GetOsnapMode() const {
  const CMainStatusBar *bar = StatusBar();
  return bar ? bar->GetOsnapMode() : 0;
}

CBrowserBar *CMainFrame::CreateBrowserBar(CKeltDoc *doc) {
  // There is one browser bar per frame. A later call returns the existing one, whatever document
  // it is given; a null document creates nothing.
  if (browserBar_ || !doc) return browserBar_;
  browserBar_ = new CBrowserBar(this, doc);
  aui_.AddPane(browserBar_, wxAuiPaneInfo()
                                .Name("BrowserBar")
                                .Caption("Browser")
                                .Left()
                                .BestSize(wxSize(260, 420))
                                .MinSize(wxSize(160, 200))
                                .CloseButton(true)
                                .Floatable(true));
  aui_.Update();
  return browserBar_;
}

void CMainFrame::ForgetSavedLayerFlags() {
  if (browserBar_) browserBar_->ForgetLayerFlags();
}
