/*
 * Runs the floating list of variables and the text edits that receive the chosen names. SetTable
 * supplies the rows, the model holds the target edit, and Add or a double click hands the name in
 * the selected row to the model for insertion. The edit keeps its own undo text, while the
 * dialog's undo buttons go through the model. PpgLoadResources must have run before any template
 * is loaded, which is why Create calls it first.
 */
#include "post/ZQPostGen/wx/VariableListDlg.h"

#include "post/ZQPostGen/PpgIds.h"
#include "post/ZQPostGen/PpgPageModels.h"
#include "post/ZQPostGen/PpgStrings.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/xrc/xmlres.h>

void InitPpgXmlResources();  // generated from res/*.xrc

void PpgLoadResources() {
  static bool loaded = false;
  if (loaded) return;
  // The splash picture is a compiled-in PNG.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  // The handlers have to be known before a template is turned into windows.
  wxXmlResource::Get()->InitAllHandlers();
  InitPpgXmlResources();
  loaded = true;
}

// ---- CVarEdit

wxIMPLEMENT_DYNAMIC_CLASS(CVarEdit, wxTextCtrl);

wxBEGIN_EVENT_TABLE(CVarEdit, wxTextCtrl)
  EVT_RIGHT_DOWN(CVarEdit::OnRightDown)
wxEND_EVENT_TABLE()

std::string CVarEdit::text() const { return GetValue().utf8_string(); }

void CVarEdit::SetText(const std::string &value) {
  // A multi-line edit reports no change when the program sets its text; a single-line one does.
  if (IsMultiLine()) {
    ChangeValue(wxString::FromUTF8(value));
  } else {
    SetValue(wxString::FromUTF8(value));
  }
}

void CVarEdit::ReplaceSelection(const std::string &value) {
  // The whole text is saved, not just the selection, and it must be taken before WriteText changes
  // it.
  undo_ = text();
  hasUndo_ = true;
  WriteText(wxString::FromUTF8(value));
}

void CVarEdit::Undo() {
  if (!hasUndo_) return;
  std::string now = text();
  SetValue(wxString::FromUTF8(undo_));
  SetInsertionPointEnd();
  // The swap makes the next call a redo: with "A" changed to "AB", the first Undo shows "A" and
  // keeps "AB", and the second shows "AB" again.
  undo_.swap(now);
}

void CVarEdit::OnRightDown(wxMouseEvent &event) {
  SetFocus();
  // The event's position is relative to the edit, while the callback expects a screen point.
  if (onRightClick) onRightClick(this, ClientToScreen(event.GetPosition()));
  event.Skip();
}

// ---- CVariableListDlg

bool CVariableListDlg::Create(wxWindow *parent) {
  PpgLoadResources();
  if (!wxXmlResource::Get()->LoadDialog(this, parent, "158")) return false;
  list_ = wxDynamicCast(FindWindow(ppgid::kVariableList), wxListCtrl);
  if (!list_) return false;
  list_->SetBackgroundColour(wxColour(200, 200, 200));
  list_->SetForegroundColour(*wxBLACK);
  // Column 0 must hold the name, because InsertSelected inserts the text of that column.
  list_->InsertColumn(0, PpgString(149), wxLIST_FORMAT_LEFT, 115);
  list_->InsertColumn(1, PpgString(156), wxLIST_FORMAT_LEFT, 198);

  // The list keeps its margins on all four sides; the buttons stay where they are.
  Attach(ppgid::kVariableList, TopKind, AttachParentNear, LeftKind, AttachParentNear, RightKind, AttachParentNear,
         BottomKind, AttachParentNear, LayEnd);
  wxWindow *add = FindWindow(ppgid::kListAdd);
  wxWindow *help = FindWindow(ppgid::kListHelp);
  // Repeats the margin left of Add to the right of Help. GetRight is the last pixel inside, hence
  // the 1: Add at x 10 and Help ending at pixel 299 give 10 + 299 + 1 = 310.
  const int minWidth = add && help ? add->GetPosition().x + help->GetRect().GetRight() + 1 : 0;
  // The tracking limits are of the whole window: add the frame around the client area.
  const wxSize frame = GetSize() - GetClientSize();
  SetTrackingLimits(minWidth + frame.GetWidth(), 200, 0, 0);
  // Takes the present client size and child positions as the base, so it has to follow Attach.
  Resolve();

  Bind(wxEVT_BUTTON, &CVariableListDlg::OnAdd, this, ppgid::kListAdd);
  Bind(wxEVT_BUTTON, &CVariableListDlg::OnUndo, this, ppgid::kListUndo);
  Bind(wxEVT_BUTTON, &CVariableListDlg::OnUndoAll, this, ppgid::kListUndoAll);
  Bind(wxEVT_BUTTON, &CVariableListDlg::OnHelp, this, ppgid::kListHelp);
  Bind(wxEVT_LIST_ITEM_ACTIVATED, &CVariableListDlg::OnActivated, this, ppgid::kVariableList);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
    if (event.GetKeyCode() == WXK_F1 && !event.HasAnyModifiers()) {
      if (onHelp) onHelp(ppgid::kVariablesList);
      return;
    }
    event.Skip();
  });
  return true;
}

void CVariableListDlg::SetTable(const PostVarTable *table) {
  // Only the pointer is kept: the table must live until another one is set, and a changed table
  // needs a new FillList.
  table_ = table;
  FillList();
}

void CVariableListDlg::FillList() {
  if (!list_) return;
  list_->DeleteAllItems();
  long row = 0;
  for (const PpgListRow &r : PpgListRows(table_)) {
    const long at = list_->InsertItem(row, wxString::FromUTF8(r.first));
    if (at < 0) break;
    list_->SetItem(at, 1, wxString::FromUTF8(r.second));
    ++row;
  }
}

void CVariableListDlg::InsertSelected() {
  // Without a target edit there is nowhere to insert, so the call does nothing.
  if (!list_ || !model_.target()) return;
  const long sel = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (sel < 0) return;
  model_.InsertSelected(list_->GetItemText(sel, 0).utf8_string());
}
