#pragma once
// The document's operations as the user works on them: the selection and the one active
// operation (its tool, clearance, feeds and machining frame become the current ones), the
// machining coordinate system of an operation, regeneration and Edit Datum, and the simulation
// commands that step the operations' toolpaths through the stock model: Step, Step Z Levels,
// Simulate, Simulate Until, Simulate To End, Pause, Rewind, Compare Part/Stock and the simulation
// settings. Plain code over DocSimulationHost and the stock (DocStock).

#include <vector>

#include "app/DocStock.h"
#include "app/StockGridBlocks.h"

struct ClearancePlane;
struct MopFeeds;
struct PlaneFrame;
struct Ring;
struct ToolRef;

// Command ids of this file.
enum : int {
  CMD_REGENERATE_OPERATION = 121,
  CMD_REGENERATE_SELECTED = 32917,
  CMD_EDIT_DATUM = 33340,
  CMD_SIMULATE = 62021,
  CMD_SIMULATE_TO_END = 61465,
  CMD_STEP = 61463,
  CMD_SIMULATE_UNTIL = 33073,
  CMD_STEP_Z_LEVELS = 33013,
  CMD_REWIND = 61466,
  CMD_PAUSE = 61464,
  CMD_COMPARE_PART_STOCK = 33075,
  CMD_SIMULATION_SETTINGS = 33157,
  CMD_TOOLPATH_EDITOR = 32891,
};

// Messages.
enum : int {
  SIM_MSG_BUSY = 62050,
  SIM_MSG_NOTHING_TO_GENERATE = 62056,
  SIM_MSG_CANNOT_SIMULATE = 62309,
  SIM_MSG_ACCURACY_CHANGED = 62343,
  SIM_MSG_MODULE_CHANGED = 62344,
  SIM_MSG_NO_DATUM = 62689,
};

// Hints.
enum : int { SIM_HINT_REDRAW = 0, SIM_HINT_ACTIVE_OPERATION = 57, SIM_HINT_SIMULATED = 62 };

// What the operation side needs of the document beyond the stock's needs.
class DocSimulationHost : public DocStockHost {
public:
  // The selected operations (the active one is the single entry).
  virtual std::vector<Mop *> &Selection() = 0;
  virtual void SetActiveTool(ToolRef *tool) { (void)tool; }
  // The current milling clearance plane and common feeds of a unit mode (never null).
  virtual ClearancePlane *CurrentClearance(int unit) = 0;
  virtual MopFeeds *CurrentFeeds(int unit) = 0;
  // The toolpath editor bar shows the operation when it is open.
  virtual void ShowOperationToolpath(Mop *op) { (void)op; }
};

class DocSimulation {
public:
  DocSimulation(DocSimulationHost *host, DocStock *stock);
  ~DocSimulation();
  DocSimulation(const DocSimulation &) = delete;
  DocSimulation &operator=(const DocSimulation &) = delete;

  // Queries.
  std::vector<Mop *> OperationVector() const;
  Mop *GetActiveOperation() const;
  std::vector<Mop *> GetSelectedOrAllOperations() const;
  bool IsOperationSelected(const Mop *op) const;
  // The frame of the nearest set-up operation at or before `op` (types 101, 150, 151), else the
  // identity; for an operation not in the list (or null) that of the active operation.
  void GetOperationMCS(const Mop *op, PlaneFrame *frame) const;
  int HasNonIdentityMCS(const Mop *op, PlaneFrame *frame) const;

  // Changing operations.
  void SetActiveOperation(Mop *op, int flag);
  Mop *ActivateDatumOperation();
  void ResetSimulationStepper();
  void ResetOperationSimulations();
  void ShowActiveStockState();

  // Regenerate and edit.
  void OnRegenerateOperation();
  void OnRegenerateSelectedOperations();
  void OnEditDatum();

  // The simulation commands.
  void OnSimulate();
  void OnSimulateToEnd();
  void OnStep();
  void OnStepZLevels();
  void OnSimulateUntil();
  void OnRewind();
  void OnPause();
  void OnComparePartStock();
  void OnSimulationSettings();
  void RebuildStockModel();
  // Locate Part Within Stock: no operation active, the stock before any cut shown, then the sheet.
  void OnLocatePartWithinStock();

  // The runs; each answers 1 when it was stopped before the end.
  int SimulateActiveOperation();
  int RunSimulation();

  // Update handlers.
  bool CanSimulate() const;        // Simulate, Simulate To End
  bool CanStep() const;            // Step, Simulate Until
  bool CanStepZLevels() const;
  bool CanRewind() const;
  bool CanPause() const;
  bool CanCompare() const;

  int Simulating() const { return simulating_; }
  // 1 plain, 2 the stock shown (the stepping loops save the running snapshot when they pause).
  int StockDisplayMode() const { return stockDisplayMode_; }
  void SetStockDisplayMode(int mode) { stockDisplayMode_ = mode; }
  double &CompareTolerance(int unit) { return compareTolerance_[unit == 1 ? 1 : 0]; }
  // The blocks of the height-grid stock that the cuts since the last redraw changed.
  StockGridBlocks &GridBlocks() { return gridBlocks_; }

private:
  enum Variant { STEP, STEP_Z_LEVELS, SIMULATE_ONE, RUN_WITHOUT_REDRAWS };
  int PrepareSimStepper();
  int BeginNextSimOperation(SimStepper *s);
  void SaveRunningSnapshot();
  void EndSimulationRun();
  int StepLoop(Variant variant);
  int RunVariant(Variant variant);
  const Mop *CurrentSimOperation() const;
  void MarkCutMove(const SimStepper *s);
  Mop *PreviousForSnapshot(const Mop *op) const;

  DocSimulationHost *host_;
  DocStock *stock_;
  Ring *ring_ = nullptr;   // the stepper's operations: Mop pointers, not owned
  int simulating_ = 0;
  int stockDisplayMode_ = 1;
  double compareTolerance_[2] = {0.01, 0.25};
  StockGridBlocks gridBlocks_;
  double cutReach_ = 0;   // the current tool's reach around its axis
};
