/*
 * Runs the editor dialog as the link between the page panels, the models the sheet holds and the
 * user. Create builds the window and pages and binds the events; the dialog's init event then runs
 * InitSheet, which fills the pages and activates the first. After that, tab switches go through
 * the old page's KillActive and the new page's SetActive, while the buttons hand their work to
 * model_, which calls back through the PpgSheetUi methods at the end. Book positions and pages_
 * indexes must stay equal, since the handlers use one as the other.
 */
#include "post/ZQPostGen/wx/PPGPropertySheet.h"

#include "core/status.h"
#include "post/ZQPostGen/PpgIds.h"
#include "post/ZQPostGen/PpgStrings.h"
#include "post/ZQPostGen/wx/VariableListDlg.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

CPPGPropertySheet::CPPGPropertySheet(std::unique_ptr<PpgHelpViewer> help) : help_(std::move(help)) {
  if (!help_) help_ = std::make_unique<PpgHtmlHelp>();
}

// The models are members, so they die before the base class destructor would delete the child
// windows; hence the explicit teardown here.
CPPGPropertySheet::~CPPGPropertySheet() {
  DestroyVariablesList();
  // The pages and their validators point into the models: they go first.
  DestroyChildren();
}

bool CPPGPropertySheet::Create(wxWindow *parent, const std::string &caption) {
  if (model_.Init() != ST_OK) return false;
  model_.helpFile = PpgProgramHelpFile();
  if (!wxPropertySheetDialog::Create(parent, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition,
                                     wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
    return false;
  CreateButtons(wxOK | wxCANCEL | wxAPPLY | wxHELP);

  // The order here sets the tab order and the index that page() takes.
  const std::pair<CPPGPage *, const char *> pages[] = {
      {new CPPGeneral(this, &generalModel_), "General"},
      {new CPPMotion(this, &motionModel_), "Motion"},
      {new CPPCircle(this, &circleModel_), "Circle"},
      {new CPPHelixSpiral(this, &helixModel_), "Helical/Spiral"},
      {new CPPSpindle(this, &spindleModel_), "Spindle"},
      {new CPPFeedRate(this, &feedModel_), "Feed Rate"},
      {new CPPMiscellaneous(this, &miscModel_), "Misc"},
      {new CPPStartEnd(this, &startEndModel_), "Start / End"},
      {new CPPToolChange(this, &toolChangeModel_), "Tool Change"},
      {new CPP4AxisMotion(this, &rotaryModel_), "4th Axis Motion"},
      {new CPPCycles(this, &cyclesModel_), "Cycles"},
      {new CPPVariable(this, &variablesModel_), "Variables"}};
  bool loaded = true;
  // After the first failed Load the remaining pages are deleted without being tried. If the third
  // fails, two stay in the book, which owns them, and ten are deleted.
  for (const auto &[page, title] : pages) {
    if (loaded && page->Load(GetBookCtrl())) {
      GetBookCtrl()->AddPage(page, title);
      pages_.push_back(page);
    } else {
      loaded = false;
      delete page;
    }
  }
  if (!loaded) return false;
  LayoutDialog();

  // These handlers run before the dialog's own and do not skip, so the stock OK, Cancel and Apply
  // handling, which could end the dialog, is not reached.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnSave(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnSaveAs(); }, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnClose(); }, wxID_APPLY);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { ShowHelp(model_.helpContext); }, wxID_HELP);
  Bind(wxEVT_CLOSE_WINDOW, &CPPGPropertySheet::OnCloseBox, this);
  Bind(wxEVT_CHAR_HOOK, &CPPGPropertySheet::OnCharHook, this);
  Bind(wxEVT_INIT_DIALOG, &CPPGPropertySheet::OnInitDialogEvent, this);
  GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, &CPPGPropertySheet::OnPageChanging, this);
  GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &CPPGPropertySheet::OnPageChanged, this);
  return true;
}

void CPPGPropertySheet::OnInitDialogEvent(wxInitDialogEvent &) { InitSheet(); }

void CPPGPropertySheet::InitSheet() {
  // A dialog can get its init event again when it is shown again; the pages are set up just once.
  if (initialised_) return;
  initialised_ = true;
  for (CPPGPage *page : pages_) page->InitPage();
  if (auto *b = wxDynamicCast(FindWindow(wxID_OK), wxButton)) b->SetLabel("Save");
  if (auto *b = wxDynamicCast(FindWindow(wxID_CANCEL), wxButton)) b->SetLabel("Save As...");
  if (auto *b = wxDynamicCast(FindWindow(wxID_APPLY), wxButton)) {
    b->SetLabel("Close");
    b->Enable();
  }
  UpdateSaveButton();
  // OnPageChanged ignores selections made before initialisation, so the first page is activated by
  // hand.
  if (CPPGPage *page = activePage()) page->SetActive();
  CreateVariablesList();
}

CPPGPage *CPPGPropertySheet::activePage() const {
  const int sel = GetBookCtrl() ? GetBookCtrl()->GetSelection() : wxNOT_FOUND;
  // The not-found value is -1 and has to be tested before the cast, which would turn it into a
  // huge index.
  return sel == wxNOT_FOUND || size_t(sel) >= pages_.size() ? nullptr : pages_[size_t(sel)];
}

void CPPGPropertySheet::OnPageChanging(wxBookCtrlEvent &event) {
  const int old = event.GetOldSelection();
  // KillActive comes last in the chain, so it runs just for a valid old page; true lets the switch
  // go on.
  if (old == wxNOT_FOUND || size_t(old) >= pages_.size() || pages_[size_t(old)]->KillActive()) return;
  event.Veto();
  // GTK can switch the page in spite of the veto: go back to the refused page and its control.
  returnTo_ = old;
  // The focus is read now because it may have moved by the time the deferred call runs.
  wxWindow *refused = wxWindow::FindFocus();
  // Deferred until the book has finished its own switch. While returnTo_ is set, OnPageChanged
  // activates nothing, and ChangeSelection sends no page events, so KillActive is not run a second
  // time.
  CallAfter([this, old, refused] {
    returnTo_ = wxNOT_FOUND;
    if (GetBookCtrl()->GetSelection() != old) GetBookCtrl()->ChangeSelection(size_t(old));
    if (refused && pages_[size_t(old)]->IsDescendant(refused)) refused->SetFocus();
  });
}

void CPPGPropertySheet::OnPageChanged(wxBookCtrlEvent &event) {
  const int sel = event.GetSelection();
  if (initialised_ && returnTo_ == wxNOT_FOUND && sel != wxNOT_FOUND && size_t(sel) < pages_.size())
    pages_[size_t(sel)]->SetActive();
  event.Skip();
}

void CPPGPropertySheet::OnCharHook(wxKeyEvent &event) {
  // F1: the help of the page shown.
  if (event.GetKeyCode() == WXK_F1 && !event.HasAnyModifiers()) {
    // Uses the page's own topic, whereas the Help button uses model_.helpContext.
    if (CPPGPage *page = activePage()) ShowHelp(page->topic());
    return;
  }
  event.Skip();
}

void CPPGPropertySheet::OnCloseBox(wxCloseEvent &event) {
  // The close box is the Cancel command, which is Save As.
  if (event.CanVeto()) {
    event.Veto();
    OnSaveAs();
    return;
  }
  event.Skip();
}

void CPPGPropertySheet::OnSave() { model_.Save(this); }

void CPPGPropertySheet::OnSaveAs() {
  const std::string before = model_.path;
  model_.SaveAs(this);
  // Comparing paths keeps a cancelled dialog silent, and also a save to the path already in use.
  if (model_.path != before && onSavedAs) onSavedAs(model_.path);
}

void CPPGPropertySheet::OnClose() {
  // A false result leaves the sheet open and closed_ unset.
  if (!model_.Close(this)) return;
  closed_ = true;
  // EndModal is valid just for a modal dialog; a modeless sheet is hidden, and its owner can ask
  // closed().
  if (IsModal()) {
    EndModal(wxID_OK);
  } else {
    Hide();
  }
}

void CPPGPropertySheet::ShowHelp(int topic) {
  if (help_) help_->ShowTopic(model_.helpFile, topic);
}

// ---- The variables list

void CPPGPropertySheet::CreateVariablesList() {
  if (variablesList_) return;
  auto *list = new CVariableListDlg();
  if (!list->Create(this)) {
    list->Destroy();
    return;
  }
  list->SetTable(model_.explanationTable);
  list->onHelp = [this](int topic) { ShowHelp(topic); };
  variablesList_ = list;
  variablesListCreated_ = 1;
}

void CPPGPropertySheet::RefreshVariablesList(CVarEdit *target) {
  if (!variablesList_) return;
  variablesList_->SetTarget(target);
}

void CPPGPropertySheet::ShowVariablesList() {
  // Not activating the list leaves the keyboard focus in the edit that is its target.
  if (variablesList_) variablesList_->ShowWithoutActivating();
}

void CPPGPropertySheet::HideVariablesList() {
  if (variablesList_) variablesList_->Hide();
}

void CPPGPropertySheet::PlaceVariablesList(int x, int y) {
  if (!variablesList_ || !variablesList_->list()) return;
  const wxRect now = variablesList_->GetScreenRect();
  // wxRect's right and bottom are inclusive, so 1 is added to get edges whose difference is the
  // size: left 100 and width 200 give GetRight 299, passed as 300. A list that is moved stays
  // hidden until ShowVariablesList.
  if (listPlacement_.Place(now.GetLeft(), now.GetTop(), now.GetRight() + 1, now.GetBottom() + 1, x, y)) {
    variablesList_->Hide();
    variablesList_->SetSize(listPlacement_.left, listPlacement_.top, listPlacement_.right - listPlacement_.left,
                            listPlacement_.bottom - listPlacement_.top);
    variablesList_->Raise();
  }
}

void CPPGPropertySheet::DestroyVariablesList() {
  if (!variablesList_) return;
  variablesListCreated_ = 0;
  variablesList_->Destroy();
  // Cleared so that later calls return early and CreateVariablesList can build a new list.
  variablesList_ = nullptr;
}

// ---- PpgSheetUi

void CPPGPropertySheet::Message(const std::string &text) {
  wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(PpgString(102)), wxOK, this);
}

bool CPPGPropertySheet::AskYesNo(const std::string &text) {
  return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(PpgString(102)), wxYES_NO, this) == wxYES;
}

bool CPPGPropertySheet::ValidateActivePage() {
  CPPGPage *page = activePage();
  // With no page selected there is nothing to refuse, so the check passes.
  return !page || page->Validate();
}

bool CPPGPropertySheet::AskSaveAsPath(const std::string &folder, const std::string &name, std::string *chosen) {
  wxFileDialog dialog(this, "Output Spm Filename", wxString::FromUTF8(folder), wxString::FromUTF8(name),
                      "Output File(*.spm)|*.spm", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // On cancel, chosen is left untouched.
  if (dialog.ShowModal() != wxID_OK) return false;
  wxFileName file(dialog.GetPath());
  // A typed "part" becomes "part.spm"; a name with another extension keeps it.
  if (!file.HasExt()) file.SetExt("spm");
  *chosen = file.GetFullPath().utf8_string();
  return true;
}

void CPPGPropertySheet::SetCaption(const std::string &caption) { SetTitle(wxString::FromUTF8(caption)); }

void CPPGPropertySheet::EnableSave(bool on) {
  if (wxWindow *save = FindWindow(wxID_OK)) save->Enable(on);
}
