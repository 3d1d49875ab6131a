#include "app/PartDialogs.h"

#include "app/DocFiles.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/colourdata.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace {

std::string trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

wxWindow *topWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

}  // namespace

wxString PartDialogsWildcard(const std::string &filter) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= filter.size()) {
    const size_t bar = filter.find('|', at);
    parts.push_back(filter.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (trimmed(parts[i]).empty() && trimmed(parts[i + 1]).empty()) break;
    if (!out.empty()) out += '|';
    out += trimmed(parts[i]) + '|' + trimmed(parts[i + 1]);
  }
  return wxString::FromUTF8(out);
}

// ---------------------------------------------------------------------------------------------

CPartOpenDlg *CPartOpenDlg::current_ = nullptr;

CPartOpenDlg::CPartOpenDlg(wxWindow *parent, const wxString &defaultExtension, const wxString &fileName, long style,
                           const wxString &filter)
    : wxFileDialog(parent, wxFileSelectorPromptStr, wxEmptyString, fileName, filter, style) {
  (void)defaultExtension;
  current_ = this;
  SetExtraControlCreator(&CPartOpenDlg::CreateBoxes);
}

CPartOpenDlg::~CPartOpenDlg() {
  if (current_ == this) current_ = nullptr;
}

CPartOpenDlg *CPartOpenDlg::Current() { return current_; }

void CPartOpenDlg::Take(const DocFileChoice &choice) {
  SetDirectory(wxString::FromUTF8(choice.initialFolder));
  SetFilterIndex(choice.filterIndex - 1);
  m_overwriteGeometry = choice.overwriteGeometry ? 1 : 0;
  m_overwriteOperations = choice.overwriteOperations ? 1 : 0;
}

void CPartOpenDlg::Give(DocFileChoice *choice) const {
  choice->path = GetPath().utf8_string();
  choice->filterIndex = GetFilterIndex() + 1;
  choice->overwriteGeometry = m_overwriteGeometry;
  choice->overwriteOperations = m_overwriteOperations;
}

wxWindow *CPartOpenDlg::CreateBoxes(wxWindow *parent) { return new PartOpenBoxes(parent, current_); }

PartOpenBoxes::PartOpenBoxes(wxWindow *parent, CPartOpenDlg *dialog) : wxPanel(parent), dialog_(dialog) {
  auto *frame = new wxStaticBoxSizer(wxVERTICAL, this);
  geometry_ = new wxCheckBox(frame->GetStaticBox(), PARTOPEN_OVERWRITE_GEOMETRY, "Overwrite Existing Geometry?");
  operations_ = new wxCheckBox(frame->GetStaticBox(), PARTOPEN_OVERWRITE_OPERATIONS,
                               "Overwrite Existing Machining Operations?");
  frame->Add(geometry_, 0, wxALL, 2);
  frame->Add(operations_, 0, wxALL, 2);
  SetSizerAndFit(frame);
  ShowStates();
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) {
    if (dialog_) dialog_->m_overwriteGeometry = dialog_->m_overwriteGeometry ? 0 : 1;
    ShowStates();
  }, PARTOPEN_OVERWRITE_GEOMETRY);
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) {
    if (dialog_) dialog_->m_overwriteOperations = dialog_->m_overwriteOperations ? 0 : 1;
    ShowStates();
  }, PARTOPEN_OVERWRITE_OPERATIONS);
}

void PartOpenBoxes::ShowStates() {
  if (!dialog_) return;
  geometry_->SetValue(dialog_->m_overwriteGeometry != 0);
  operations_->SetValue(dialog_->m_overwriteOperations != 0);
}

// ---------------------------------------------------------------------------------------------

CFolderDialog::CFolderDialog(wxWindow *parent, std::string *folder, const std::string &start)
    : folder_(folder), dialog_(parent, "Choose folder", wxString::FromUTF8(start), wxDD_DEFAULT_STYLE) {
  dialog_.CentreOnParent();
}

int CFolderDialog::ShowModal() {
  const int answer = dialog_.ShowModal();
  if (answer == wxID_OK && folder_) *folder_ = dialog_.GetPath().utf8_string();
  return answer;
}

// ---------------------------------------------------------------------------------------------

namespace {

wxColourData colourData(unsigned long colour) {
  wxColourData data;
  data.SetColour(wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  return data;
}

}  // namespace

CKeltColorDialog::CKeltColorDialog(wxWindow *parent, unsigned long colour) {
  wxColourData data = colourData(colour);
  Create(parent, &data);
}

void CKeltColorDialog::ApplyCaption() {
  if (!m_caption.empty()) SetTitle(wxString::FromUTF8(m_caption));
}

int CKeltColorDialog::ShowModal() {
  ApplyCaption();
  return wxColourDialog::ShowModal();
}

unsigned long CKeltColorDialog::GetColorRef() const {
  const wxColour c = const_cast<CKeltColorDialog *>(this)->GetColourData().GetColour();
  return (unsigned long)c.Red() | ((unsigned long)c.Green() << 8) | ((unsigned long)c.Blue() << 16);
}

// ---------------------------------------------------------------------------------------------

bool PartDialogsChooseFile(DocFileChoice *choice) {
  const wxString wildcard = PartDialogsWildcard(choice->filter);
  if (choice->save) {
    wxFileDialog dialog(topWindow(), wxFileSelectorPromptStr, wxString::FromUTF8(choice->initialFolder),
                        wxString::FromUTF8(choice->fileName), wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return false;
    std::string path = dialog.GetPath().utf8_string();
    if (!choice->defaultExtension.empty() && DocPathExtension(path).empty()) path += "." + choice->defaultExtension;
    choice->path = path;
    return true;
  }
  if (choice->overwriteBoxes) {
    CPartOpenDlg dialog(topWindow(), wxString::FromUTF8(choice->defaultExtension),
                        wxString::FromUTF8(choice->fileName), wxFD_OPEN | wxFD_FILE_MUST_EXIST, wildcard);
    dialog.Take(*choice);
    if (dialog.ShowModal() != wxID_OK) return false;
    dialog.Give(choice);
    return true;
  }
  wxFileDialog dialog(topWindow(), wxFileSelectorPromptStr, wxString::FromUTF8(choice->initialFolder),
                      wxString::FromUTF8(choice->fileName == "*.qkb" ? std::string() : choice->fileName), wildcard,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return false;
  choice->path = dialog.GetPath().utf8_string();
  choice->filterIndex = dialog.GetFilterIndex() + 1;
  return true;
}

bool PartDialogsChooseFolder(const std::string &start, std::string *folder) {
  CFolderDialog dialog(topWindow(), folder, start);
  return dialog.ShowModal() == wxID_OK;
}
