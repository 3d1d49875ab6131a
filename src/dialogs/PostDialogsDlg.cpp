/*
 * Puts the posting models into property pages and runs three of them in modal sheets. A page finds
 * or creates its controls in OnInitPage, passes events to its model or values, and redraws from
 * them; edit texts are collected in TransferDataFromWindow. The Run functions copy the caller's
 * data into a page, show the sheet and write back only when it was not cancelled. Control pointers
 * are null until OnInitPage has run, so the transfer methods test them first.
 */
#include "dialogs/PostDialogsDlg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/AppServices.h"
#include "app/AppStockDialogs.h"
#include "app/CutPropertySheet.h"
#include "app/DocCommands.h"
#include "app/DocPost.h"
#include "dialogs/TurnParamsPages.h"
#include "host/host.h"
#include "managers/MillBlocks.h"
#include "managers/MopServices.h"

namespace {

// Gives null both when the page has no control of that name and when the control is of another
// class, so callers test one result for both.
template <class T> T *control(wxWindow *page, const char *name) {
  return dynamic_cast<T *>(page->FindWindow(wxXmlResource::GetXRCID(name)));
}

wxWindow *topWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

wxString fromUtf8(const std::string &text) { return wxString::FromUTF8(text); }

// A file chooser over a browse edit: starts at the edit's file and shows the chosen path.
void browseFile(wxWindow *parent, wxTextCtrl *edit, const char *filter, long style) {
  // The chooser takes folder and file name separately, so the edit's text is split and the file
  // name put together again from name and extension.
  const PostPathParts parts = PostSplitPath(edit->GetValue().utf8_string());
  wxFileDialog dialog(parent, wxString(), fromUtf8(parts.folder), fromUtf8(parts.name + parts.extension),
                      fromUtf8(AppStockDialogs::WxFilter(filter)), style);
  // ChangeValue sends no text event, unlike SetValue. Cancelling leaves the edit as it was.
  if (dialog.ShowModal() == wxID_OK) edit->ChangeValue(dialog.GetPath());
}

// Presses OK of the sheet the page is on.
void pressSheetOk(wxWindow *page) {
  if (wxWindow *sheet = wxGetTopLevelParent(page)) {
    if (auto *ok = dynamic_cast<wxButton *>(sheet->FindWindow(wxID_OK))) {
      // Sends the sheet the same event a click on OK would, so a double click in a list takes the
      // same path as the button.
      wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
      // An event made by hand has no source; handlers that ask for one get the button.
      press.SetEventObject(ok);
      ok->ProcessWindowEvent(press);
    }
  }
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
  // These four controls are required because show() and the handlers use them without a test; the
  // browse button below is optional.
  if (!list_ || !shown_ || !output_ || !doNotShow_) return false;
  // Without a list nothing is filled.
  if (!model_->Open()) return true;
  output_->ChangeValue(wxString::FromUTF8(model_->OutputPath()));
  if (auto *browse = control<wxButton>(this, "1175browse")) {
    // wxFD_SAVE lets the user name an output file that does not exist yet.
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { browseFile(this, output_, kPostOutputFilter, wxFD_SAVE); });
  }
  // Rows are added in the model's order, since the row number from a list event is used directly
  // as the model's index.
  for (const std::string &name : *model_->Names()) list_->Append(fromUtf8(name));
  list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &event) {
    model_->Select(event.GetSelection());
    show();
  });
  list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent &event) {
    model_->Select(event.GetSelection());
    show();
    // The double click presses the sheet's OK.
    pressSheetOk(this);
  });
  doNotShow_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) {
    // The model flips its own flag instead of reading the box. The two agree because show() sets
    // the box from the model after each change.
    model_->ToggleDoNotShow();
    show();
  });
  show();
  return true;
}

void CPostNames::show() {
  // The index is -1 while no list has been filled, and the list box may be empty; either way no
  // row is selected. SetSelection sends no event, so this does not call the handlers again.
  if (model_->Selected() >= 0 && model_->Selected() < int(list_->GetCount())) list_->SetSelection(model_->Selected());
  shown_->ChangeValue(wxString::FromUTF8(model_->ShownName()));
  doNotShow_->SetValue(model_->DoNotShow() != 0);
}

bool CPostNames::TransferDataToWindow() {
  if (list_ != nullptr) show();
  return true;
}

bool CPostNames::TransferDataFromWindow() {
  // Without a list OnInitPage never filled the output edit, so reading it would replace the
  // model's path with empty text.
  if (output_ != nullptr && model_->Names() != nullptr && !model_->Names()->empty())
    model_->OK(output_->GetValue().utf8_string());
  return true;
}

int RunPostNamesDlg(PostSelection *selection) {
  CCutPropertySheet sheet(wxString::FromUTF8(AppString(POST_MSG_SELECT_CAPTION)), topWindow());
  sheet.noApplyButton = true;
  sheet.SetHelpId(POST_NAMES_PAGE);
  // The model points at selection->posts, so that vector must not change while the sheet is open.
  auto *page = new CPostNames(std::make_unique<PostNamesModel>(&selection->posts, selection->postName, selection->path,
                                                               selection->doNotShowAgain));
  sheet.AddPage(page);
  // Any answer but this one leaves the selection untouched.
  if (sheet.DoModal() != SHEET_GENERATE) return 0;
  const PostNamesModel &m = page->Model();
  // The shown name is returned, not the one asked for. If the post asked for is not in the list,
  // the caller gets the first entry, which is the one the user saw selected.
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
      // The folder chooser starts at the edit's current text, including changes not yet
      // transferred.
      wxDirDialog dialog(this, wxString(), folder_->GetValue());
      if (dialog.ShowModal() == wxID_OK) folder_->ChangeValue(dialog.GetPath());
    });
  }
  if (auto *browse = control<wxButton>(this, "1179browse")) {
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { browseFile(this, viewer_, kPostViewerFilter, wxFD_OPEN); });
  }
  // Each name is both the control's resource name and, through atoi, the number that
  // PostOptionsModel switches on, so the two must stay equal.
  for (const char *name : {"1272", "1270", "1271"}) {
    if (auto *box = control<wxCheckBox>(this, name)) {
      const int id = std::atoi(name);
      box->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent &) {
        model_.Toggle(id);
        // Redraws the boxes through Checked, which turns interactive into its inverse for the
        // batch mode box.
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
  // Only the edits are read here; the check box handlers have already changed the model.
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
  // The page works on its own copy of the model, so the results below come from page->Model() and
  // not from the local one.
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
// Reverse Post parameters.

CRevPostParams::CRevPostParams(const RevPostValues &values)
    : CPropertyPage(std::string(), wxString::FromUTF8(kRevPostPageCaption)), values_(values) {}

bool CRevPostParams::OnInitPage() {
  // Three columns: label, edit and a cell for a button.
  auto *grid = new wxFlexGridSizer(3, 4, 8);
  const auto edit = [&](int id, const char *label) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto *text = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(220, -1));
    grid->Add(text, 1, wxEXPAND);
    // Fills the third cell; without it the next label would slide up into this row.
    grid->AddSpacer(0);
    return text;
  };
  intol_ = edit(106, "Intol");
  outol_ = edit(1051, "Outol");
  stock_ = edit(1052, "Stock");
  grid->Add(new wxStaticText(this, wxID_ANY, "Toolpath File"), 0, wxALIGN_CENTER_VERTICAL);
  // Made outside the helper because its third cell takes the browse button instead of a spacer.
  file_ = new wxTextCtrl(this, 1371, wxString(), wxDefaultPosition, wxSize(220, -1));
  grid->Add(file_, 1, wxEXPAND);
  auto *browse = new wxButton(this, 1176, "Browse ..");
  grid->Add(browse);
  project_ = new wxCheckBox(this, 1373, "Project Toolpath to Part Geometry");
  auto *column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxALL | wxEXPAND, 8);
  column->Add(project_, 0, wxALL, 8);
  SetSizer(column);
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    wxFileDialog dialog(this, wxString(), wxString(), wxString(), fromUtf8(AppStockDialogs::WxFilter(kRevPostFileFilter)),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    // Stored at once as well as shown; a later edit of the text still wins, because
    // TransferDataFromWindow reads the control again.
    values_.toolpathFile = dialog.GetPath().utf8_string();
    file_->ChangeValue(dialog.GetPath());
  });
  // The edits were created empty, so the values are put in once all controls exist.
  TransferDataToWindow();
  return true;
}

bool CRevPostParams::TransferDataToWindow() {
  // intol_ stands for all the controls, which OnInitPage creates together.
  if (intol_ == nullptr) return true;
  intol_->ChangeValue(TurnFormatDouble(values_.intol));
  outol_->ChangeValue(TurnFormatDouble(values_.outol));
  stock_->ChangeValue(TurnFormatDouble(values_.stock));
  file_->ChangeValue(fromUtf8(values_.toolpathFile));
  project_->SetValue(values_.project != 0);
  return true;
}

bool CRevPostParams::TransferDataFromWindow() {
  if (intol_ == nullptr) return true;
  // The first element names std::pair so that the list's type can be deduced; the others convert
  // to it. The pairs hold pointers, so a number read goes straight into values_.
  for (auto [edit, value] : {std::pair{intol_, &values_.intol}, {outol_, &values_.outol}, {stock_, &values_.stock}}) {
    // An empty message means the number was accepted. With a good Intol and a refused Outol, the
    // new Intol is already in values_, the warning appears, and Stock, file and check box are not
    // read.
    const std::string message = TurnReadDouble(edit->GetValue().utf8_string(), value);
    if (message.empty()) continue;
    ShowUserMessage(HOST_MESSAGE_WARNING, message.c_str());
    // Focus and selection go to the refused edit so that typing replaces its text; returning false
    // reports the failure to the caller.
    edit->SetFocus();
    edit->SelectAll();
    return false;
  }
  values_.toolpathFile = file_->GetValue().utf8_string();
  values_.project = project_->GetValue() ? 1 : 0;
  return true;
}

int RunRevPostSheet(const char *caption, int helpId, MopModalPages *pages) {
  CCutPropertySheet sheet(wxString::FromUTF8(caption ? caption : ""), topWindow());
  sheet.generateMode = 1;
  sheet.SetHelpId(helpId);
  // The page edits a copy of the cut block's values, so Cancel needs no undo.
  auto *page = new CRevPostParams(RevPostLoad(pages->cut));
  sheet.AddPage(page);
  const int button = sheet.DoModal();
  if (button == SHEET_CANCEL) return MOP_SHEET_CANCEL;
  // Save and Generate both store the values; only the returned answer differs.
  RevPostStore(page->Values(), &pages->cut);
  return button == SHEET_SAVE ? MOP_SHEET_SAVE : MOP_SHEET_GENERATE;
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
    pressSheetOk(this);
  });
  if (auto *browse = control<wxButton>(this, "1311")) {
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      // The chooser opens in the model's folder with the current post's title, which has no
      // extension.
      wxFileDialog dialog(this, wxString(), fromUtf8(model_->Folder()), fromUtf8(model_->PostName()),
                          fromUtf8(AppStockDialogs::WxFilter(kPostDefinitionFilter)), wxFD_OPEN);
      if (dialog.ShowModal() != wxID_OK) return;
      model_->Browse(dialog.GetPath().utf8_string());
      // Browse may have replaced the whole list, so everything is drawn again.
      show();
    });
  }
  show();
  return true;
}

void CPostSelectPage::show() {
  // The rows are rebuilt on every call, because folder and list can change together; appending
  // alone would double them.
  list_->Clear();
  for (const std::string &name : model_->Names()) list_->Append(fromUtf8(name));
  if (model_->Selected() >= 0) list_->SetSelection(model_->Selected());
  folder_->ChangeValue(fromUtf8(model_->Folder()));
  // Shows the post asked for even if no entry matches it; the first row is selected in that case.
  name_->ChangeValue(wxString::FromUTF8(model_->PostName()));
}
