#pragma once
// The document's side of the tool commands: the model host's tool dialogs (command 33267 runs
// "Create/Select Turn Tool", 33322 "Create/Select Drill Tool" over the document's tools), the status bar's tool pane and the tool
// hints to the views. Everything else goes to the host installed before it.

#include <functional>

#include "dialogs/ToolListHelpers.h"
#include "model/ModelHost.h"

class CKeltDoc;
struct Mop;
class CToolLibraryDlg;

class DocToolHost : public ModelHost, public ToolListHost {
public:
  // Installs itself; the destructor puts the previous host back.
  explicit DocToolHost(CKeltDoc *doc);
  ~DocToolHost() override;
  DocToolHost(const DocToolHost &) = delete;
  DocToolHost &operator=(const DocToolHost &) = delete;

  // Runs a library dialog modally (tests replace it to drive the dialog); returns its end code.
  std::function<int(CToolLibraryDlg *)> runDialog;

  // The turning tool library on the active tool; `onTool` opens on the tool's kind and item.
  // Returns the tool it showed last (the new active tool); *changed when a tool was made, edited
  // or deleted.
  ToolRef *EditTurnTool(ToolRef *active, bool onTool, bool *changed);
  // The drill library of turning, the same way; afterwards the holder of the tool it showed last
  // is the tool manager's active holder (none without a tool).
  ToolRef *EditDrillTool(ToolRef *active, bool onTool, bool *changed);
  // The operations browser's double click on an operation's tool: the library of the tool's
  // family opens on it; afterwards the tool it showed last is the active tool, the tool pane shows
  // it and the views get hint 26 (and 50 when a tool changed). Returns the active tool.
  ToolRef *EditOperationTool(Mop *op);

  // ModelHost
  int messageBox(const char *text, int buttons, int icon) override;
  void updateAllViews(int hint, void *payload) override;
  CLayerList *layerList() override;
  MDataBase *model() override;
  bool hasOperationManager() override;
  bool isRegionUsedByOperations(const Trace *trace) override;
  bool replaceRegionInOperations(const Trace *oldTrace, Trace *newTrace) override;
  bool removeRegionFromOperations(const Trace *trace) override;
  bool isBusy() override;
  void startCommand(int id) override;
  void showCsysManager() override;
  bool askToolLibraryPath(bool save, std::string *path) override;
  ToolRef *editTool(int commandId, ToolRef *active, bool *changed) override;
  ToolRef *editToolOn(int commandId, ToolRef *tool, bool *changed) override;
  void setToolStatus(const ToolRef *tool) override;
  void showError(int status) override;
  void setConstructionPlaneFrame(const double frame[12]) override;
  void setHideGrid(int hide) override;
  void setViewToFrame(const Point3 &target, const Point3 &up, const Point3 &sight) override;

  // ToolListHost
  bool IsToolUsedByOperations(const ToolRef *tool) override;
  void Message(int stringId) override;
  void SetToolStatus(const ToolRef *tool) override { setToolStatus(tool); }

private:
  ModelHost *Previous();
  void RunLibrary(CToolLibraryDlg *dialog);
  CKeltDoc *doc_;
  ModelHost *previous_;
};
