#pragma once
// What a tool library dialog with a tool bar, a list of tools of one kind, one shape pane at a
// time and the tool's number, registers, coolant, material and comments asks of its model. The
// turning tool library implements it; the drill library of turning can take the same dialog with
// its own tool bar, panes and control ids.

#include <functional>
#include <string>
#include <vector>

class CToolMan;
class ToolListHost;
struct ToolRef;

// A tool-bar button: its command (the command's string is the tool tip) and the kind it shows.
struct ToolLibraryButton {
  int command;
  int kind;
};

// One box of a pane: edit id, spin id (0: no spin, the box is disabled) and its label.
struct ToolPaneBoxLayout {
  int box;
  int spin;
  std::string label;
};
struct ToolPaneRadioLayout {
  int id;
  std::string label;
};
struct ToolPaneLayout {
  int pane = 0;      // dialog id
  int nameBox = 0;
  std::vector<ToolPaneBoxLayout> boxes;
  std::string radioGroup;   // empty: no radio buttons
  std::vector<ToolPaneRadioLayout> radios;
};

// The dialog's own controls.
struct ToolLibraryLayout {
  int dialog = 0;
  std::string title;
  int toolBar = 0;
  int helpTopic = 0;
  int list = 0, material = 0, toolNumber = 0, toolNumberSpin = 0;
  int register1 = 0, register1Spin = 0, register2 = 0, register2Spin = 0;
  std::string register1Label, register2Label;
  int coolant = 0, comments = 0;
  bool keyboardShowsTool = true;   // false: only a click or double click on the list shows a tool
};

// Ids of the buttons every library shares.
enum : int {
  TOOL_DLG_SAVE_AS_NEW = 1234,
  TOOL_DLG_SAVE_EDITS = 1122,
  TOOL_DLG_DELETE = 1236,
  TOOL_DLG_HELP = 9,
};

using ToolTextOf = std::function<std::string(int control)>;

class ToolLibraryModel {
public:
  virtual ~ToolLibraryModel() = default;

  virtual ToolLibraryLayout Layout() const = 0;
  // The tool-bar buttons in order; every kind with a pane, in pane creation order.
  virtual std::vector<ToolLibraryButton> Buttons() const = 0;
  virtual std::vector<int> Kinds() const = 0;
  // The kind a command shows (commands without a button included); 0 for none.
  virtual int KindOfCommand(int command) const = 0;
  virtual ToolPaneLayout PaneLayout(int kind) const = 0;

  // Shows the kind's pane and list and the tool at item 0.
  virtual void SwitchKind(int kind) = 0;
  // Shows the n-th tool of the shown kind.
  virtual void ShowSelectedTool(int n) = 0;
  // A click on the list: shows the item; Save as New off, the edit buttons on.
  void ClickItem(int n);

  // The shown pane: name, box texts, the checked radio button (0 none).
  virtual std::string PaneName() const = 0;
  virtual std::string PaneText(int box) const = 0;
  virtual int PaneCheckedRadio() const = 0;
  // Reads the pane's boxes: 0, or the refused box with *message.
  virtual int ReadPane(const ToolTextOf &textOf, std::string *message) = 0;
  // A spin, the focus leaving a box, a radio click; the spin sets the edit buttons by the list.
  virtual bool SpinPane(int spin, bool up) = 0;
  virtual void PaneFocusLost(int box) = 0;
  virtual void ClickPaneRadio(int id) = 0;
  // The name box's text changed (typed or shown): Save as New on.
  void PaneNameChanged() { saveAsNewEnabled = true; }

  // Reads the dialog's number, registers and comments: 0, or the refused control with *message.
  int ReadFields(const ToolTextOf &textOf, std::string *message);
  std::string FieldText(int control) const;
  // The number and register spins: up adds 1, down subtracts 1 only above 1.
  bool SpinField(int spin, bool up);

  // controlsRead false: a control held a value that is not a number; the step stops there.
  virtual int SaveAsNew(bool controlsRead = true) = 0;
  virtual int SaveEdits(bool controlsRead = true) = 0;
  // Deletes the selected tool: 1 when deleted; the item before it is selected and shown.
  virtual int Delete();
  // The tool pane's text of the current tool; empty when there is none.
  virtual std::string StatusText() const = 0;

  int shownKind = 0;
  std::vector<std::string> items;     // the list
  int selected = -1;
  ToolRef *current = nullptr;         // becomes the active tool when the dialog closes
  int toolNumber = 1, offsetRegister = 0, cutcomRegister = 0, coolant = 0, materialIndex = 0;
  std::string comments;
  std::vector<std::string> materialNames;
  bool saveAsNewEnabled = true, editButtonsEnabled = false;
  bool toolsChanged = false;          // a tool was made, edited or deleted

protected:
  // What the libraries share over the document's tool list; `tools_` is theirs.
  ToolLibraryModel(CToolMan *tools, ToolListHost *host) : tools_(tools), host_(host) {}
  // Save as New on for an empty list, the edit buttons on for a list with tools.
  void ApplyButtonRule();
  // The shown kind's list from the tool list, its first tool shown and selected.
  void ListShownKind();
  // Opening on `kind`: the current tool's item selected and shown (the first without one).
  void OpenOnKind(ToolRef *currentTool, int kind);
  // No tool shown: the dialog's values reset, the number one above the highest in use.
  void ShowNoTool();
  // The material name of the dialog's material index; empty when out of range.
  std::string MaterialName() const;

  CToolMan *tools_;
  ToolListHost *host_;
};
