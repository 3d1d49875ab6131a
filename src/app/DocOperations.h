#pragma once
// The document's side of the operation manager: what the manager asks of the document. Until the
// active-operation commands come, making an operation active only selects it. An operation
// announced as new (hint 25) goes into the list through the operations tree, which places it by
// its selection; without a tree it is appended to the list's end.

#include "managers/MopServices.h"

#include <functional>
#include <vector>

class CKeltDoc;
class CMopMan;

// The toolpath editor as the document reaches it: opened on the active operation (its result, or
// null) and refreshed after an edit. This one has no editor and does nothing.
class ToolpathEditorLink {
public:
  virtual ~ToolpathEditorLink() = default;
  virtual void *Open() { return nullptr; }
  virtual void Refresh(int /*full*/) {}
  // The editor takes the active operation when it is shown.
  virtual void ShowActive() {}
};

class DocOperations : public MopDocument {
public:
  // The milling and 4th-axis clearance planes start in mode 0 with the default tool radius of
  // each unit (0.25 inch, 6 mm) as absolute height, part distance and stock distance.
  explicit DocOperations(CKeltDoc *doc);
  ~DocOperations() override;
  DocOperations(const DocOperations &) = delete;
  DocOperations &operator=(const DocOperations &) = delete;
  void SetManager(CMopMan *manager) { manager_ = manager; }

  int UnitMode() override;
  // The tool manager's active tool.
  ToolRef *ActiveTool() override;
  void SetActiveTool(ToolRef *tool) override;
  void UpdateAllViews(int hint, void *payload) override;
  void MessageBox(int stringId) override;
  void ShowErrorCode(int status) override;
  bool IsBusy() override;
  // The stock, the active operation and the simulation runs are the document's.
  Stock *ActiveStock() override;
  void SetActiveOperation(Mop *op, int highlight) override;
  bool GetOperationMcs(const Mop *op, PlaneFrame *frame) override;
  // The frame of the document's "MCS" entry, and written back (the views are not told).
  PlaneFrame McsFrame() override;
  void SetMcsFrame(const PlaneFrame &frame) override;
  void ResetSimulationStepper() override;
  int RunSimulation() override;
  std::vector<Mop *> &Selection() { return selected_; }

  // The model: its geometry, the selected curves as regions, the boxes of part and stock.
  int GetSurfaceCount() override;
  int GetGeometryCount() override;
  GeomSet *GetPartGeom() override;
  CurveSet *GetCurveGeom() override;
  MopRegionList *SelectedRegions() override;
  bool GetPartBoundingBox(BBox *box) override;
  bool GetStockBoundingBox(BBox *box) override;
  // Yes/No through the program's message box.
  bool AskYesNo(int stringId) override;
  void *OpenToolpathEditor() override;
  void RefreshToolpathEditor(int full) override;
  void ShowActiveOperationToolpath() override;
  // The editor the document reaches (null: none; not owned).
  void SetToolpathEditor(ToolpathEditorLink *editor) { editor_ = editor ? editor : &noEditor_; }
  void SetClearanceMaxima(ClearancePlane *clearance) override;

  // The operations tree's insertion of a new operation (true when it took it); empty without one.
  std::function<bool(Mop *)> insertOperation;
  // The selection ring filled with several operations at once (none of them active).
  void SetSelectedOperations(const std::vector<Mop *> &ops) { selected_ = ops; }

private:
  CKeltDoc *doc_;
  CMopMan *manager_ = nullptr;
  ToolpathEditorLink noEditor_;
  ToolpathEditorLink *editor_ = &noEditor_;
};
