#pragma once
// The turning tool library's decisions over the document's tool list, without its window: the
// shown kind and its list, the shown pane's values (built-in defaults per unit system until a
// tool is shown), the current tool, Save as New, Delete and the enabled buttons.

#include <functional>
#include <string>
#include <vector>

#include "dialogs/ToolListHelpers.h"
#include "machining/ttool.h"

class TurnToolLibraryModel {
public:
  // `unitSystem` 0 inch, 1 millimetre; `nameCounter` is appended to new tool names.
  TurnToolLibraryModel(CToolMan *tools, ToolListHost *host, int unitSystem, int nameCounter = 1);

  // The pane of a kind with its defaults: base name + counter, the dimensions of the unit system.
  static TurnTool PaneDefaults(int kind, int unitSystem, int nameCounter);

  // Opening: on the current tool's kind when `onCurrentTool` and the tool is an insert the library
  // makes (else the Diamond pane), selecting the current tool's item (the first without one).
  void Open(ToolRef *currentTool, bool onCurrentTool);
  // Shows the kind's pane and list and the tool at item 0.
  void SwitchKind(int kind);
  // Shows the n-th tool of the shown kind; none keeps the pane's values and resets the dialog's.
  void ShowSelectedTool(int n);
  // Creates a tool from the pane and the dialog's values: 1, or 0 after a failed check (messages
  // through the host), a duplicate name within the kind (62134) or a failed creation (62133).
  // `controlsRead` false: a control held a value that is not a number; the step stops there.
  int SaveAsNew(bool controlsRead = true);
  // Refills the selected tool in place from the pane and the dialog's values (no name check): 1,
  // or 0 after a failed check, no selection, no such tool (61496) or a failed build (62133).
  // Sends hints 50 and 58.
  int SaveEdits(bool controlsRead = true);
  // Deletes the selected tool: 1 when deleted.
  int Delete();
  // The tool pane's text of the current tool; empty when there is none (the pane keeps its text).
  std::string StatusText() const;

  // Update hints to the document's views.
  std::function<void(int)> sendHint;

  int shownKind = TURN_INSERT_DIAMOND;
  TurnTool pane{};                    // the shown pane's values
  std::vector<std::string> items;     // the list
  int selected = -1;
  ToolRef *current = nullptr;         // becomes the active tool when the dialog closes
  int toolNumber = 1, offsetRegister = 0, cutcomRegister = 0, coolant = 0, materialIndex = 0;
  std::string comments;
  std::vector<std::string> materialNames;
  bool saveAsNewEnabled = true, editButtonsEnabled = false;

private:
  void ApplyButtonRule();
  TurnTool Record() const;
  void SetDialogValues(TurnTool *tool) const;
  CToolMan *tools_;
  ToolListHost *host_;
  int unitSystem_;
  int nameCounter_;
};
