#pragma once
// The lathe's drill tool library without its window: the six tool types with their tool-bar
// commands and panes, the shown pane's values (built-in defaults per unit system until a tool is
// shown), the current tool and its holder, Save as New, Save Edits, Delete and the buttons.
//
// The library dialog works through ToolLibraryModel (tool bar 525, six panes, the 207x controls).
// A drilling tool is a ToolRef of kind 1 with a holder of kind 0; the holder goes into the tool
// manager's holder list, which owns it. A new tool enters the list only complete: the holder is
// made before the tool is appended, and a failure leaves the list as it was.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/ToolLibraryModel.h"
#include "dialogs/ToolListHelpers.h"
#include "machining/DTool.h"

// One tool type of the library.
struct DrillToolKindInfo {
  int kind;             // DrillKind
  int command;          // tool-bar command; its string is the button's tool tip
  const char *toolTip;
  int pane;             // the pane's dialog id
  int picture;          // bitmap id
  int nameId;           // string id of the new-tool base name
  const char *newToolName;
};

// The six types in tool-bar order: drill, centre drill, reamer, tap, bore, reverse bore.
extern const DrillToolKindInfo kDrillToolKinds[6];
// The entry of a type; null for a kind the library does not make.
const DrillToolKindInfo *DrillToolKindFind(int kind);

enum : int {
  DRILL_MSG_INVALID_TOOL = 62133,       // "Invalid tool definition!"
  DRILL_MSG_DUPLICATE_NAME = 62134,     // "Duplicate tool name found!"
  DRILL_MSG_FLUTE_LENGTH = 62667,       // "Flute length should be smaller than the tool length."
  DRILL_MSG_HOLDER_DIAMETER = 62668,    // "Holder diameter should be larger than the tool diameter."
};

// The boxes of a pane; lengths in the document's unit, angles in degrees.
struct DrillPaneValues {
  std::string name;
  double holderDiameter = 0, holderLength = 0;
  double fluteLength = 0, toolLength = 0, toolDiameter = 0;
  double tipAngle = 0, taperAngle = 0, tipDiameter = 0, tipLength = 0;
  double threadPitch = 0, shankDiameter = 0;
};

// What the checks look at: the tool's values as the pane gives them and the holder's.
struct DrillToolRecord {
  int kind = DTOOL_DRILL;
  double toolDiameter = 0, fluteLength = 0, toolLength = 0, tipAngle = 0, taperAngle = 0;
  double threadPitch = 0, tipDiameter = 0, shankDiameter = 0, tipLength = 0;
  double holderDiameter = 0, holderLength = 0;
  int holderOption = 0;
};

// The checks of Save as New and Save Edits; every failing check adds its message id in order.
// Equal flute and tool lengths, and a holder as wide as the tool, pass here. True when none failed.
bool DrillToolValidate(const DrillToolRecord &record, std::vector<int> *messages);

// The tool pane's text of a drilling tool: "%s(%3.3f,%3.3f)" of the name cut to 15 characters,
// the radius and the tool length (C locale).
std::string DrillToolStatusText(const DrillTool &tool);

class TurnDrillLibraryModel : public ToolLibraryModel {
public:
  // `unitSystem` 0 inch, 1 millimetre; `nameCounter` is appended to new tool names.
  TurnDrillLibraryModel(CToolMan *tools, ToolListHost *host, int unitSystem, int nameCounter = 1);

  // The pane of a type with its defaults: base name + counter, the dimensions of the unit system.
  static DrillPaneValues PaneDefaults(int kind, int unitSystem, int nameCounter);

  // Opening: on the current tool's type when `onCurrentTool` and it is a drilling tool (else the
  // drill pane), selecting the current tool's item (the first without one).
  void Open(ToolRef *currentTool, bool onCurrentTool);
  // Shows the type's pane and list, and the tool at item 0; each pane keeps its values across
  // switches (the defaults until a tool was shown in it).
  void SwitchKind(int kind) override;
  // A click or double click on item n: shows the n-th tool of the shown type. None keeps the
  // pane's values and resets the dialog's.
  void ShowSelectedTool(int n) override;
  // Creates a tool and its holder from the pane and the dialog's values: 1, or 0 after a failed
  // check (messages through the host), a duplicate name within the type (62134) or a failed
  // creation of tool or holder (62133); on 0 the lists are as before.
  int SaveAsNew(bool controlsRead = true) override;
  // Refills the selected tool in place from the pane and the dialog's values, and its holder's
  // diameter, length and option: 1, or 0 after a failed check, no selection or no such tool, or a
  // failed refill (62133). No hints.
  int SaveEdits(bool controlsRead = true) override;
  // The tool pane's text of the current tool; empty when there is none.
  std::string StatusText() const override;
  // A change of the pane's name text.
  void NameChanged() { PaneNameChanged(); }
  // A value spin of the shown pane: the value moves by 0.1 and stays at 0 or above; the drill
  // pane then enables the edit buttons when the list holds tools (disables them when it is
  // empty), the centre-drill pane enables them always.
  void ValueSpin(double *value, bool up);

  ToolLibraryLayout Layout() const override;
  std::vector<ToolLibraryButton> Buttons() const override;
  std::vector<int> Kinds() const override;
  int KindOfCommand(int command) const override;
  ToolPaneLayout PaneLayout(int kind) const override;
  std::string PaneName() const override { return pane.name; }
  // The values with 15 significant digits.
  std::string PaneText(int box) const override;
  int PaneCheckedRadio() const override { return 0; }
  int ReadPane(const ToolTextOf &textOf, std::string *message) override;
  bool SpinPane(int spin, bool up) override;
  void PaneFocusLost(int) override {}
  void ClickPaneRadio(int) override {}

  // Makes the holder (kind 0 with its diameter and length); tests replace it to make it fail.
  std::function<int(const DrillToolRecord &, ToolHolder **)> makeHolder;

  DrillPaneValues pane;               // the shown pane's values
  ToolHolder *currentHolder = nullptr;   // becomes the active holder with the current tool
  int holderOption = 0;               // of the holder of the tool shown last

private:
  DrillToolRecord Record() const;
  bool Check(DrillToolRecord *record);
  void SetDialogValues(DrillTool *tool) const;
  int unitSystem_;
  int nameCounter_;
  bool paneShown_ = false;
  std::map<int, DrillPaneValues> kept_;   // the values of the panes not shown
};
