#pragma once
// The turning tool library's decisions over the document's tool list, without its window: the
// shown kind and its list, the shown pane's values (built-in defaults per unit system until a
// tool is shown; each pane keeps its values across kind switches), the current tool, Save as
// New, Save Edits, Delete and the enabled buttons.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/ToolLibraryModel.h"
#include "dialogs/ToolListHelpers.h"
#include "machining/ttool.h"

class TurnToolLibraryModel : public ToolLibraryModel {
public:
  // `unitSystem` 0 inch, 1 millimetre; `nameCounter` is appended to new tool names.
  TurnToolLibraryModel(CToolMan *tools, ToolListHost *host, int unitSystem, int nameCounter = 1);

  // The pane of a kind with its defaults: base name + counter, the dimensions of the unit system.
  static TurnTool PaneDefaults(int kind, int unitSystem, int nameCounter);

  // Opening: on the current tool's kind when `onCurrentTool` and the tool is an insert the library
  // makes (else the Diamond pane), selecting the current tool's item (the first without one).
  void Open(ToolRef *currentTool, bool onCurrentTool);
  void SwitchKind(int kind) override;
  // Shows the n-th tool of the shown kind; none keeps the pane's values and resets the dialog's.
  void ShowSelectedTool(int n) override;
  // Creates a tool from the pane and the dialog's values: 1, or 0 after a failed check (messages
  // through the host), a duplicate name within the kind (62134) or a failed creation (62133).
  int SaveAsNew(bool controlsRead = true) override;
  // Refills the selected tool in place from the pane and the dialog's values (no name check): 1,
  // or 0 after a failed check, no selection, no such tool (61496) or a failed build (62133).
  // Sends hints 50 and 58.
  int SaveEdits(bool controlsRead = true) override;
  std::string StatusText() const override;

  ToolLibraryLayout Layout() const override;
  std::vector<ToolLibraryButton> Buttons() const override;
  std::vector<int> Kinds() const override;
  int KindOfCommand(int command) const override;
  ToolPaneLayout PaneLayout(int kind) const override;
  std::string PaneName() const override { return pane.name; }
  std::string PaneText(int box) const override;
  int PaneCheckedRadio() const override;
  int ReadPane(const ToolTextOf &textOf, std::string *message) override;
  bool SpinPane(int spin, bool up) override;
  void PaneFocusLost(int box) override;
  void ClickPaneRadio(int id) override;

  // Update hints to the document's views.
  std::function<void(int)> sendHint;

  TurnTool pane{};                    // the shown pane's values

private:
  TurnTool Record() const;
  void SetDialogValues(TurnTool *tool) const;
  int unitSystem_;
  int nameCounter_;
  bool paneShown_ = false;
  std::map<int, TurnTool> kept_;      // the values of the panes not shown
};
