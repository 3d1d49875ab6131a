/*
 * Builds a dialog with a type choice above a five-column report list and refills the list whenever
 * the choice changes. The choice event passes its entry index to SelectType, which reads the file
 * again through StandardThreadsLoad. That index is also the type number looked for in the file, so
 * the order of the entries must follow the file's numbering.
 */
#include "dialogs/StandardThreadsDlg.h"

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/AppServices.h"
#include "dialogs/StandardThreads.h"
#include "host/host.h"

namespace {
constexpr int kTypeCombo = 2074;
constexpr int kThreadList = 1147;
}  // namespace

CStandardThreadsDlg::CStandardThreadsDlg(wxWindow *parent, const std::vector<std::string> &types,
                                         const std::string &path)
    : wxDialog(parent, STANDARD_THREADS_DLG, "Standard Threads"), path_(path) {
  auto *column = new wxBoxSizer(wxVERTICAL);
  auto *row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Thread Type:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  type_ = new wxChoice(this, kTypeCombo);
  for (const std::string &t : types) type_->Append(wxString::FromUTF8(t));
  row->Add(type_, 1);
  column->Add(row, 0, wxALL | wxEXPAND, 8);
  list_ = new wxListCtrl(this, kThreadList, wxDefaultPosition, wxSize(420, 200), wxLC_REPORT | wxLC_SINGLE_SEL);
  // The headings are just the numbers 1 to 5; the columns must exist before SelectType sets texts
  // in them.
  for (int i = 0; i < 5; ++i) list_->AppendColumn(wxString::Format("%d", i + 1));
  column->Add(list_, 1, wxALL | wxEXPAND, 8);
  column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
  SetSizerAndFit(column);
  // The constructor selects no type, so the list stays empty until a choice is made or SelectType
  // is called.
  type_->Bind(wxEVT_CHOICE, [this](wxCommandEvent &event) { SelectType(event.GetSelection()); });
}

void CStandardThreadsDlg::SelectType(int index) {
  // Cleared before loading, so a failed load does not leave the rows of the former type.
  list_->DeleteAllItems();
  std::vector<StandardThreadRow> rows;
  if (StandardThreadsLoad(path_, index, &rows) != 0) {
    ShowUserMessage(HOST_MESSAGE_WARNING, AppString(STANDARD_THREADS_MSG_LOAD_FAILED).c_str());
    return;
  }
  for (const StandardThreadRow &r : rows) {
    // Inserting at the current count appends, which keeps file order; the returned index addresses
    // the other four cells.
    const long item = list_->InsertItem(list_->GetItemCount(), wxString::FromUTF8(r.columns[0]));
    for (int c = 1; c < 5; ++c) list_->SetItem(item, c, wxString::FromUTF8(r.columns[std::size_t(c)]));
  }
  if (list_->GetItemCount() > 0) list_->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}
