#pragma once
// The tool library dialog over a ToolLibraryModel: a tool bar choosing the kind, the list of the
// kind's tools, the kind's pane (one panel per kind, shown one at a time, controls made from the
// model's pane layout) and the tool's number, registers, coolant, material and comments. What
// is decided lives in the model; the window reads the texts into it, shows its values and sets
// the buttons from its flags. "Create/Select Turn Tool" is this dialog over the turning model.

#include <functional>
#include <map>
#include <string>

#include <wx/dialog.h>

#include "dialogs/ToolLibraryModel.h"

class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxPanel;
class wxStaticBoxSizer;
class wxTextCtrl;
class wxToolBar;
class wxWindow;

// ToolDlgEnableSaveAsNew / ToolDlgEnableEditButtons: the buttons every library shares.
void ToolDlgEnableSaveAsNew(wxWindow *dialog, bool enable);
void ToolDlgEnableEditButtons(wxWindow *dialog, bool enable);

class CToolLibraryDlg : public wxDialog {
public:
  // The model outlives the dialog.
  CToolLibraryDlg(wxWindow *parent, ToolLibraryModel *model);
  ~CToolLibraryDlg() override;

  // The status bar's tool pane (Select Tool and a double click write it); empty: not written.
  std::function<void(const std::string &)> setStatusText;
  // The help viewer (topic); empty: the application's help.
  std::function<void(int)> showHelp;

  ToolLibraryModel *Model() const { return model_; }
  wxToolBar *ToolBar() const { return toolBar_; }
  wxListCtrl *List() const { return list_; }
  // The pane panel of a kind and the shown one.
  wxPanel *Pane(int kind) const;
  wxPanel *ShownPane() const { return Pane(model_->shownKind); }
  // A control of the shown pane by id.
  wxWindow *PaneControl(int id) const;
  // The tool-bar tool id of a command.
  static int ToolId(int command);

  // The steps the buttons and the tool bar run (tests call them as the events do).
  void SwitchKind(int command);
  void OnSaveAsNew();
  void OnSaveEdits();
  void OnDelete();
  void OnSelectTool();
  void ClickItem(int n);
  void DoubleClickItem(int n);

private:
  void BuildPanes(wxStaticBoxSizer *group);
  wxPanel *BuildPane(wxWindow *parent, int kind);
  void ShowPaneOfKind();
  void FillList();
  void SelectItem(int n);
  void ShowAll();          // the model's values into every control, the buttons from its flags
  void ShowPaneValues();
  void ShowFields();
  void ApplyButtons();
  bool ReadPane();         // false: a box was refused (message shown, focus on it)
  bool ReadFields();
  void Refuse(wxWindow *control, const std::string &message);
  void WriteStatus();
  void OnPaneSpin(int spin, bool up);
  void OnFieldSpin(int spin, bool up);
  void OnListSelected(wxListEvent &event);
  void OnListActivated(wxListEvent &event);

  ToolLibraryModel *model_;
  ToolLibraryLayout layout_;
  wxToolBar *toolBar_ = nullptr;
  wxListCtrl *list_ = nullptr;
  wxChoice *material_ = nullptr;
  wxChoice *coolant_ = nullptr;
  std::map<int, wxWindow *> fields_;
  std::map<int, wxPanel *> panes_;
  bool filling_ = false;   // the list is being filled or selected by the dialog
  bool keyMove_ = false;   // a key went down on the list; the selection it makes shows no tool
  bool closing_ = false;
};

// "Create/Select Turn Tool" (dialog 1381) over the turning library model.
class CCreateSelectTurnToolDlg : public CToolLibraryDlg {
public:
  CCreateSelectTurnToolDlg(wxWindow *parent, ToolLibraryModel *model) : CToolLibraryDlg(parent, model) {}
};

// "Create/Select Drill Tool" (dialog 746) over the drill library model of turning.
class CCreateSelectDrillToolDlg : public CToolLibraryDlg {
public:
  CCreateSelectDrillToolDlg(wxWindow *parent, ToolLibraryModel *model) : CToolLibraryDlg(parent, model) {}
};
