#pragma once
// The document's side of the stock and simulation commands (its settings, model, operations,
// views and the frame's status bar), and the command target that routes their ids.

#include "app/DocSimulation.h"
#include "app/DocStock.h"

class CKeltDoc;
class DocToolpathEditor;

class DocStockBridge : public DocSimulationHost {
public:
  explicit DocStockBridge(CKeltDoc *doc) : doc_(doc) {}

  DocSettings &Settings() override;
  int CurveCount() override;
  int SurfaceCount() override;
  bool ModelExtents(BBox *box) override;
  GeomSet *PartGeom() override;
  TraceList SelectedRegions() override;
  void SelectCurvesOfTraces(TraceList traces, bool hint) override;
  CCsysList *CoordinateSystems() override;
  std::string PartPath() override;
  const MachineDef *Machine() override;
  CMopMan *OperationManager() override;
  int SimulationModelKind() override;
  std::string TempFolder() override;
  std::string StockUndoPath() override;
  void MessageBox(int stringId) override;
  void ShowErrorCode(int status) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void UpdateViews(int hint, void *data) override;
  void ShowStockTab() override;
  void SetGotoText(int count) override;
  void Beep() override;
  void Log(const char *text) override;
  std::vector<Mop *> &Selection() override;
  void SetActiveTool(ToolRef *tool) override;
  ClearancePlane *CurrentClearance(int unit) override;
  MopFeeds *CurrentFeeds(int unit) override;
  void ShowOperationToolpath(Mop *op) override;

private:
  CKeltDoc *doc_;
};

// The stock and simulation commands by id for the frame's routing (a model command target).
class DocStockCommands {
public:
  DocStockCommands(DocStock *stock, DocSimulation *simulation) : stock_(stock), sim_(simulation) {}
  // True when the id is one of these commands (it ran).
  bool OnCommand(int id);
  // True when the id is one of these commands, with whether it is enabled.
  bool OnUpdate(int id, bool *enabled) const;
  // Only the toolpath editor command is checked (while the bar is shown).
  bool IsChecked(int id) const;
  // The toolpath editor command goes to the glue (null: not routed here).
  void SetToolpathEditor(DocToolpathEditor *editor) { editor_ = editor; }

private:
  DocStock *stock_;
  DocSimulation *sim_;
  DocToolpathEditor *editor_ = nullptr;
};
