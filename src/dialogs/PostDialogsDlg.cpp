#include "dialogs/PostDialogsDlg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/AppServices.h"
#include "app/AppStockDialogs.h"
#include "app/CutPropertySheet.h"
#include "app/DocCommands.h"
#include "app/DocPost.h"

namespace {

template <class T> T *control(wxWindow *page, const char *name) {
  return dynamic_cast<T *>(page->FindWindow(wxXmlResource::GetXRCID(name)));
}

wxWindow *topWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

wxString fromUtf8(const std::string &text) { return wxString::FromUTF8(text); }

// A file chooser over a browse edit: starts at the edit's file and shows the chosen path.
void browseFile(wxWindow *parent, wxTextCtrl *edit, const char *filter, long style) {
  const PostPathParts parts = PostSplitPath(edit->GetValue().utf8_string());
  wxFileDialog dialog(parent, wxString(), fromUtf8(parts.folder), fromUtf8(parts.name + parts.extension),
                      fromUtf8(AppStockDialogs::WxFilter(filter)), style);
  if (dialog.ShowModal() == wxID_OK) edit->ChangeValue(dialog.GetPath());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Select Post Processor.

CPostNames::CPostNames(std::unique_ptr<PostNamesModel> model)
    : CPropertyPage(kPostNamesTemplate, wxString::FromUTF8(kPostNamesPageCaption)), model_(std::move(model)) {}

bool CPostNames::OnInitPage() {
  list_ = control<wxListBox>(this, "1174");
  shown_ = control<wxTextCtrl>(this, "1173");
  output_ = control<wxTextCtrl>(this, "1175");
  doNotShow_ = control<wxCheckBox>(this, "1312");
  if (!list_ || !shown_ || !output_ || !doNotShow_) return false;
  // Without a list nothing is filled.
  if (!model_->Open()) return true;
  output_->ChangeValue(wxString::FromUTF8(model_->OutputPath()));
  if (auto *browse = control<wxButton>(this, "1175browse")) {
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { browseFile(this, output_, kPostOutputFilter, wxFD_SAVE); });
  }
  for (const std::string &name : *model_->Names()) list_->Append(fromUtf8(name));
  list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &event) {
    model_->Select(event.GetSelection());
    show();
  });
  list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent &event) {
    model_->Select(event.GetSelection());
    show();
    // The double click presses the sheet's OK.
    if (wxWindow *sheet = wxGetTopLevelParent(this)) {
      if (auto *ok = dynamic_cast<wxButton *>(sheet->FindWindow(wxID_OK))) {
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        press.SetEventObject(ok);
        ok->ProcessWindowEvent(press);
      }
    }
  });
  doNotShow_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) {
    model_->ToggleDoNotShow();
    show();
  });
  show();
  return true;
}

void CPostNames::show() {
  if (model_->Selected() >= 0 && model_->Selected() < int(list_->GetCount())) list_->SetSelection(model_->Selected());
  shown_->ChangeValue(wxString::FromUTF8(model_->ShownName()));
  doNotShow_->SetValue(model_->DoNotShow() != 0);
}

bool CPostNames::TransferDataToWindow() {
  if (list_ != nullptr) show();
  return true;
}

bool CPostNames::TransferDataFromWindow() {
  if (output_ != nullptr && model_->Names() != nullptr && !model_->Names()->empty())
    model_->OK(output_->GetValue().utf8_string());
  return true;
}

int RunPostNamesDlg(PostSelection *selection) {
  CCutPropertySheet sheet(wxString::FromUTF8(AppString(POST_MSG_SELECT_CAPTION)), topWindow());
  sheet.noApplyButton = true;
  sheet.SetHelpId(POST_NAMES_PAGE);
  auto *page = new CPostNames(std::make_unique<PostNamesModel>(&selection->posts, selection->postName, selection->path,
                                                               selection->doNotShowAgain));
  sheet.AddPage(page);
  if (sheet.DoModal() != SHEET_GENERATE) return 0;
  const PostNamesModel &m = page->Model();
  selection->postName = m.ShownName();
  selection->path = m.OutputPath();
  selection->doNotShowAgain = m.DoNotShow();
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Set Post-Processor Options.

CPostOptionsPage::CPostOptionsPage(const PostOptionsModel &model)
    : CPropertyPage(kPostOptionsTemplate, wxString::FromUTF8(kPostOptionsPageCaption)), model_(model) {}

bool CPostOptionsPage::OnInitPage() {
  folder_ = control<wxTextCtrl>(this, "1177");
  viewer_ = control<wxTextCtrl>(this, "1179");
  if (!folder_ || !viewer_) return false;
  folder_->ChangeValue(fromUtf8(model_.postFolder));
  viewer_->ChangeValue(fromUtf8(model_.viewer));
  if (auto *browse = control<wxButton>(this, "1177browse")) {
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      wxDirDialog dialog(this, wxString(), folder_->GetValue());
      if (dialog.ShowModal() == wxID_OK) folder_->ChangeValue(dialog.GetPath());
    });
  }
  if (auto *browse = control<wxButton>(this, "1179browse")) {
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { browseFile(this, viewer_, kPostViewerFilter, wxFD_OPEN); });
  }
  for (const char *name : {"1272", "1270", "1271"}) {
    if (auto *box = control<wxCheckBox>(this, name)) {
      const int id = std::atoi(name);
      box->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent &) {
        model_.Toggle(id);
        TransferDataToWindow();
      });
    }
  }
  TransferDataToWindow();
  return true;
}

bool CPostOptionsPage::TransferDataToWindow() {
  for (const char *name : {"1272", "1270", "1271"})
    if (auto *box = control<wxCheckBox>(this, name)) box->SetValue(model_.Checked(std::atoi(name)));
  return true;
}

bool CPostOptionsPage::TransferDataFromWindow() {
  if (viewer_ != nullptr) model_.viewer = viewer_->GetValue().utf8_string();
  if (folder_ != nullptr) model_.postFolder = folder_->GetValue().utf8_string();
  return true;
}

int RunPostOptionsDlg(PostOptionsValues *values) {
  CCutPropertySheet sheet(wxString::FromUTF8(AppString(POST_MSG_OPTIONS_CAPTION)), topWindow());
  sheet.noApplyButton = true;
  sheet.SetHelpId(POST_OPTIONS_PAGE);
  PostOptionsModel model;
  model.postFolder = values->postFolder;
  model.viewer = values->postViewer;
  model.interactive = values->postInteractively;
  model.listing = values->listing;
  model.showDialog = values->showPostDialog;
  auto *page = new CPostOptionsPage(model);
  sheet.AddPage(page);
  if (sheet.DoModal() != SHEET_GENERATE) return 0;
  const PostOptionsModel &m = page->Model();
  values->postFolder = m.postFolder;
  values->postViewer = m.viewer;
  values->postInteractively = m.interactive;
  values->listing = m.listing;
  values->showPostDialog = m.showDialog;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The post-selection page.

CPostSelectPage::CPostSelectPage(std::unique_ptr<PostSelectModel> model)
    : CPropertyPage(kPostSelectTemplate, wxString()), model_(std::move(model)) {}

bool CPostSelectPage::OnInitPage() {
  list_ = control<wxListBox>(this, "1174");
  folder_ = control<wxTextCtrl>(this, "1310");
  name_ = control<wxTextCtrl>(this, "1173");
  if (!list_ || !folder_ || !name_) return false;
  list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &event) {
    model_->Select(event.GetSelection());
    show();
  });
  list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent &event) {
    model_->Select(event.GetSelection());
    show();
    if (wxWindow *sheet = wxGetTopLevelParent(this)) {
      if (auto *ok = dynamic_cast<wxButton *>(sheet->FindWindow(wxID_OK))) {
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        press.SetEventObject(ok);
        ok->ProcessWindowEvent(press);
      }
    }
  });
  if (auto *browse = control<wxButton>(this, "1311")) {
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      wxFileDialog dialog(this, wxString(), fromUtf8(model_->Folder()), fromUtf8(model_->PostName()),
                          fromUtf8(AppStockDialogs::WxFilter(kPostDefinitionFilter)), wxFD_OPEN);
      if (dialog.ShowModal() != wxID_OK) return;
      model_->Browse(dialog.GetPath().utf8_string());
      show();
    });
  }
  show();
  return true;
}

void CPostSelectPage::show() {
  list_->Clear();
  for (const std::string &name : model_->Names()) list_->Append(fromUtf8(name));
  if (model_->Selected() >= 0) list_->SetSelection(model_->Selected());
  folder_->ChangeValue(fromUtf8(model_->Folder()));
  name_->ChangeValue(wxString::FromUTF8(model_->PostName()));
}
