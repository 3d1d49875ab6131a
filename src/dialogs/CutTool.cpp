/*
 * Shows a property page with a list of milling tools and six texts for the selected one. The
 * constructor fills the model, OnInitPage builds the controls from it, and ShowSelected passes the
 * list's choice to the model and displays the texts it then holds.
 */
#include "dialogs/CutTool.h"

#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr int kToolListId = 1045;
// Name, radius, corner radius, taper angle, flute length, tool length.
const int kToolTextIds[6] = {1078, 1079, 1080, 1081, 1085, 1082};

}  // namespace

// Milling tool page

CCutTool::CCutTool(const std::vector<const ToolRef *> &millingTools) : CPropertyPage(std::string(), "Tool") {
  model_.Open(millingTools);
}

bool CCutTool::OnInitPage() {
  auto *top = new wxBoxSizer(wxHORIZONTAL);
  list_ = new wxListBox(this, kToolListId, wxDefaultPosition, wxSize(160, 200));
  for (const std::string &n : model_.names) list_->Append(wxString::FromUTF8(n));
  if (model_.selected >= 0) list_->SetSelection(model_.selected);
  list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &) { ShowSelected(); });
  top->Add(list_, 1, wxEXPAND | wxALL, 6);
  auto *values = new wxBoxSizer(wxVERTICAL);
  for (int id : kToolTextIds) {
    texts_[id] = new wxStaticText(this, id, wxString(), wxDefaultPosition, wxSize(140, -1));
    values->Add(texts_[id], 0, wxALL, 3);
  }
  top->Add(values, 0, wxALL, 6);
  SetSizerAndFit(top);
  // Setting the selection in code raises no listbox event, so the first display has to be asked
  // for.
  ShowSelected();
  return true;
}

void CCutTool::ShowSelected() {
  // With nothing selected the model keeps its present texts, and those are shown.
  if (list_ && list_->GetSelection() != wxNOT_FOUND) model_.Select(list_->GetSelection());
  // Must keep the order of kToolTextIds, since the loop pairs them by position.
  const std::string *shown[] = {&model_.name,       &model_.radius,      &model_.cornerRadius,
                                &model_.taperAngle, &model_.fluteLength, &model_.toolLength};
  for (int i = 0; i < 6; ++i)
    if (texts_.count(kToolTextIds[i])) texts_[kToolTextIds[i]]->SetLabel(wxString::FromUTF8(*shown[i]));
}
