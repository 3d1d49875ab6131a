#pragma once
// The main window: routes commands (busy and picking filters, then the active view, the
// document, the frame, the application, the other views and the registered targets), takes the
// sheets' private requests and the automation jobs, and keeps its layout in the profile.

#include "app/AutomationChannel.h"
#include "app/CommandRouting.h"
#include "app/DeferredRequests.h"
#include "model/CViewInteractor.h"

#include <wx/aui/framemanager.h>
#include <wx/docview.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

class wxAcceleratorTable;
class wxMenuBar;
struct AccelDef;
class CKeltDoc;
class CMainStatusBar;
class CCommandBar;
class CBrowserBar;
class CMainFrameBars;
struct MopRequest;

// The modeless sheets' private requests (generate, save), queued to the frame.
wxDECLARE_EVENT(EVT_SHEET_GENERATE, wxCommandEvent);
wxDECLARE_EVENT(EVT_SHEET_SAVE, wxCommandEvent);
void PostSheetRequest(wxEventType type, MopRequest *request);

// The main menu bar (the recent files in "&File" when a manager is given) and an accelerator table.
wxMenuBar *BuildMainMenuBar(wxDocManager *manager);
wxAcceleratorTable BuildAcceleratorTable(const std::vector<AccelDef> &table);

class CMainFrame : public wxDocParentFrame {
public:
  CMainFrame(wxDocManager *manager, const wxString &title);
  ~CMainFrame() override;

  int AddCommandTarget(wxEvtHandler *target) { return targets_.Add(target); }
  const CommandTargets &Targets() const { return targets_; }
  CommandFilter &Filter() { return filter_; }
  DeferredRequests &Deferred() { return deferred_; }

  // Loads the bar layout and the window placement, shows the status panes, shows the window.
  void RestoreLayout();
  // Opens the automation channel; 1 when it listens.
  int StartAutomation(const std::string &socketPath);

  void SetPicking(int picking) { picking_ = picking; }
  int GetPicking() const { return picking_; }

  // Status relays; nothing without a status bar. Texts are shown as given, never as a format.
  CMainStatusBar *StatusBar() const;
  void SetMessageText(const char *text);
  void SetToolText(const char *text);
  void SetGotoText(int record);
  void SetUnitsText(int unitMode);
  void ClearGotoText();
  // F1 at a screen point: the context of the bar under it goes to the help handler; returns the
  // context, 0 when no bar is there (and no help opens).
  int HelpAt(const wxPoint &screenPoint);
  void SetHelpHandler(std::function<void(int)> handler) { helpHandler_ = std::move(handler); }
  // The snap words the view's snapping reads.
  int GetSnapMode() const;
  int GetOsnapMode() const;

  CKeltDoc *Document() const;

  // The active view interactor; the document's commands put themselves in it.
  CInteractorSlot &Interactors() { return interactors_; }
  // The command bar (null when its template could not be made) in its docking pane.
  CCommandBar *CommandBarPanel() const { return commandBar_; }
  bool IsCommandBarShown() const;
  void ShowCommandBar(bool show);
  // The command bar's Enter: code 1 (typed line) or 10 (empty) to the active interactive command.
  void OnCommandBarInput(int code);
  // The view's window fills the frame between the docked bars.
  void SetViewWindow(wxWindow *window);
  wxAuiManager &Docking() { return aui_; }
  // The browser bar over the document, docked at the left; null until made.
  CBrowserBar *CreateBrowserBar(CKeltDoc *doc);
  CBrowserBar *BrowserBar() const { return browserBar_; }
  void ForgetSavedLayerFlags();
  // The tool bars, geometry bar, toolpath-editor host, layer box and text style.
  CMainFrameBars *Bars() const { return bars_.get(); }

protected:
  bool TryBefore(wxEvent &event) override;
  bool TryAfter(wxEvent &event) override;

private:
  void OnClose(wxCloseEvent &event);
  void OnEsc(wxCommandEvent &event);
  void OnToggleStatusBar(wxCommandEvent &event);
  void OnHelpKey(wxCommandEvent &event);
  void OnUpdateStatusBar(wxUpdateUIEvent &event);
  void OnSheetGenerate(wxCommandEvent &event);
  void OnSheetSave(wxCommandEvent &event);
  void OnAutomationTimer(wxTimerEvent &event);
  void SaveLayout();
  void CreateCommandBar();
  void OnToggleCommandBar(wxCommandEvent &event);
  void OnUpdateCommandBar(wxUpdateUIEvent &event);

  CommandFilter filter_;
  CommandTargets targets_;
  DeferredRequests deferred_;
  AutomationChannel automation_;
  wxTimer automationTimer_;
  int picking_ = 0;
  std::function<void(int)> helpHandler_;
  wxAuiManager aui_;
  CCommandBar *commandBar_ = nullptr;
  CInteractorSlot interactors_;
  CBrowserBar *browserBar_ = nullptr;
  std::unique_ptr<CMainFrameBars> bars_;
};
