/*
 * Shows the definitions of one folder in a list box and runs the editor sheet on the selected one.
 * Create loads the dialog, binds its events and fills the controls; after that model_ holds the
 * state, and the list box and path field mirror it. SelChange carries a selection from the list
 * box into the model, and FillControls carries the path back to the window. Browse puts the picked
 * file into the model and then joins the same OnEdit route. Messages, the file question and the
 * sheet's run go through virtual methods, so a subclass can answer them without a window.
 */
#include "post/ZQPostGen/wx/PostListDlg.h"

#include "post/ZQPostGen/PpgIds.h"
#include "post/ZQPostGen/PpgStrings.h"
#include "post/ZQPostGen/wx/PPGPropertySheet.h"
#include "post/ZQPostGen/wx/StartupSplash.h"
#include "post/ZQPostGen/wx/VariableListDlg.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

using namespace ppgid;

CPostListDlg::CPostListDlg(std::unique_ptr<PpgHelpViewer> help) : help_(std::move(help)) {
  // The event handlers call help_ without a null test, so a missing viewer is replaced here.
  if (!help_) help_ = std::make_unique<PpgHtmlHelp>();
}

bool CPostListDlg::Create(wxWindow *parent, const std::string &folder) {
  PpgLoadResources();
  if (!wxXmlResource::Get()->LoadDialog(this, parent, std::to_string(kPostList))) return false;
  // FillList and SelChange use the list box without testing it, so a template lacking it has to
  // fail here.
  if (!wxDynamicCast(FindWindow(kListFiles), wxListBox) || !wxDynamicCast(FindWindow(kListPath), wxTextCtrl))
    return false;
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnEdit(); }, kListEdit);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnBrowse(); }, kListBrowse);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    model_.ClearList();
    if (IsModal()) EndModal(wxID_OK);
    else Hide();
  }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { help_->ShowTopic(PpgProgramHelpFile(), kPostList); }, wxID_HELP);
  Bind(wxEVT_LISTBOX, [this](wxCommandEvent &) { SelChange(); }, kListFiles);
  Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent &) { OnEdit(); }, kListFiles);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
    // Plain F1 is consumed; every other key must be skipped on, or the dialog would stop reacting
    // to the keyboard.
    if (event.GetKeyCode() == WXK_F1 && !event.HasAnyModifiers()) {
      help_->ShowTopic(PpgProgramHelpFile(), kPostList);
      return;
    }
    event.Skip();
  });

  // The splash over the list while it opens.
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
    CStartupSplash::EnableSplash(true);
    CStartupSplash::SetSplashTime(PpgSplashTime(PpgString(128)));
    CStartupSplash::ShowSplash(this);
    event.Skip();
  });

  programFolder_ = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath().utf8_string();
  model_.folder = folder.empty() ? programFolder_ : folder;
  model_.filePath = model_.folder;
  FillControls();
  FillList();
  // Must follow FillList, as it reads the selection just set in the list box.
  SelChange();
  return true;
}

void CPostListDlg::FillControls() {
  if (auto *path = wxDynamicCast(FindWindow(kListPath), wxTextCtrl)) path->ChangeValue(wxString::FromUTF8(model_.filePath));
}

void CPostListDlg::FillList() {
  auto *list = wxDynamicCast(FindWindow(kListFiles), wxListBox);
  model_.FillList();
  list->Clear();
  for (const std::string &title : model_.titles) list->Append(wxString::FromUTF8(title));
  if (model_.selected >= 0) list->SetSelection(model_.selected);
}

void CPostListDlg::SelChange() {
  auto *list = wxDynamicCast(FindWindow(kListFiles), wxListBox);
  model_.SelChange(list->GetSelection());
  FillControls();
}

void CPostListDlg::OnEdit() {
  // Reads the selection again, because OnBrowse comes here without a list event.
  SelChange();
  std::string message;
  const std::string path = model_.EditPath(&message);
  if (!message.empty()) Message(message);
  // A message alone does not stop the edit; an empty path does.
  if (path.empty()) return;
  CPPGPropertySheet *sheet = MakeSheet();
  if (sheet->Create(this, PpgString(102) + model_.fileName)) {
    sheet->onSavedAs = [this](const std::string &saved) {
      model_.Chosen(saved);
      FillControls();
    };
    sheet->model().path = path;
    // LoadFile needs the path set above, and the pages are filled from the loaded model before the
    // sheet runs. A failed load skips the run and leaves the list as it was.
    if (sheet->model().LoadFile(sheet)) {
      sheet->model().PostToPages();
      RunSheet(sheet);
      // A file saved under a new name is listed, and the selection follows it.
      FillList();
      SelChange();
    }
  }
  // Reached whether or not Create and LoadFile succeeded, so the sheet is released on each route.
  sheet->Destroy();
}

void CPostListDlg::OnBrowse() {
  std::string chosen;
  if (!AskOpenPath(&chosen)) return;
  model_.Chosen(chosen);
  FillControls();
  FillList();
  OnEdit();
}

void CPostListDlg::Message(const std::string &text) {
  wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(PpgString(102)), wxOK, this);
}

bool CPostListDlg::AskOpenPath(std::string *chosen) {
  // The filter's trailing "||" ends the list in other toolkits; wx wants none.
  wxString filter = wxString::FromUTF8(PpgString(118));
  while (filter.EndsWith("|")) filter.RemoveLast();
  wxFileDialog dialog(this, wxString::FromUTF8(PpgString(120)), wxString::FromUTF8(model_.folder), wxString(), filter,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return false;
  *chosen = dialog.GetPath().utf8_string();
  return true;
}

CPPGPropertySheet *CPostListDlg::MakeSheet() { return new CPPGPropertySheet(); }

void CPostListDlg::RunSheet(CPPGPropertySheet *sheet) { sheet->ShowModal(); }
