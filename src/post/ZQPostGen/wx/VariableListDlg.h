#pragma once
// The floating variables list (dialog 158) and the block edits it inserts names into.

#include "post/ZQPostGen/VarListModel.h"
#include "post/ZQPostGen/wx/ResizableDlg.h"

#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <functional>

struct PostVarTable;

// A block or macro edit: a right click brings the list up at the pointer. GTK keeps no undo of
// an inserted name, so the edit keeps one level that toggles.
class CVarEdit : public wxTextCtrl, public VarEditBuffer {
 public:
  CVarEdit() = default;
  // Called with the edit and the screen point of a right click.
  std::function<void(CVarEdit *, const wxPoint &)> onRightClick;

  std::string text() const override;
  void SetText(const std::string &text) override;
  void ReplaceSelection(const std::string &text) override;
  void Undo() override;

 private:
  void OnRightDown(wxMouseEvent &event);
  std::string undo_;
  bool hasUndo_ = false;
  wxDECLARE_DYNAMIC_CLASS(CVarEdit);
  wxDECLARE_EVENT_TABLE();
};

class CVariableListDlg : public CResizableDlg {
 public:
  // Loads dialog 158 as a child of parent; false when the template is missing.
  bool Create(wxWindow *parent);
  void SetTable(const PostVarTable *table);
  void SetTarget(CVarEdit *edit) { model_.SetTarget(edit); }
  CVarEdit *target() const { return static_cast<CVarEdit *>(model_.target()); }
  wxListCtrl *list() const { return list_; }
  void FillList();
  void InsertSelected();
  std::function<void(int topic)> onHelp;

 private:
  void OnAdd(wxCommandEvent &) { InsertSelected(); }
  void OnActivated(wxListEvent &) { InsertSelected(); }
  void OnUndo(wxCommandEvent &) { model_.Undo(); }
  void OnUndoAll(wxCommandEvent &) { model_.UndoAll(); }
  void OnHelp(wxCommandEvent &) {
    if (onHelp) onHelp(158);
  }
  VarListModel model_;
  const PostVarTable *table_ = nullptr;
  wxListCtrl *list_ = nullptr;
};

// Loads the editor's dialog templates (compiled in); once per process.
void PpgLoadResources();
