/*
 * Drives the material removal simulation of the document's operations and keeps the active
 * operation, coordinate frame and stock display in step with it. A run command goes through
 * RunVariant, which has PrepareSimStepper build or resume the stepper and then lets StepLoop take
 * the moves. Stock passes from one operation to the next through snapshots: BeginNextSimOperation
 * loads what the previous operation left, and SaveRunningSnapshot stores the result at the end.
 * The stepper is held by the stock object and the selection by the host, so changing the active
 * operation also resets the stepper. The busy state keeps a second run from starting inside the
 * first.
 */
#include "app/DocSimulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "managers/mopman.h"
#include "model/CCsys.h"
#include "simulation/CutSim.h"
#include "simulation/CutSim_sweep.h"
#include "simulation/sim.h"

namespace {

// Serves both as a distance for the origin and as a per-component limit for the unit axes.
constexpr double kIdentityTolerance = 1e-6;
constexpr int kCountEvery = 100;   // the move count is shown (and the abort asked) this often

PlaneFrame identityFrame() {
  PlaneFrame f{};
  f.xAxis.x = f.yAxis.y = f.zAxis.z = 1.0;
  return f;
}

// Accepts null, and covers exactly the three types that can change the frame used by the
// operations after them.
bool isSetup(const Mop *op) {
  return op && (op->type == MOP_ROTATE_TABLE || op->type == MOP_MACHINING_COORDINATES ||
                op->type == MOP_TURN_MACHINE_ZERO);
}

// Ends the wait cursor on every way out of a scope, early returns included. The host must outlive
// it.
struct WaitCursor {
  DocStockHost *host;
  explicit WaitCursor(DocStockHost *h) : host(h) { host->BeginWaitCursor(); }
  ~WaitCursor() { host->EndWaitCursor(); }
};

}  // namespace

DocSimulation::DocSimulation(DocSimulationHost *host, DocStock *stock) : host_(host), stock_(stock) {}

// Only the ring of operation pointers belongs to this object. The stepper that walks it is reached
// through the stock object and is not released here.
DocSimulation::~DocSimulation() { ringFree(&ring_); }

// ---------------------------------------------------------------------------------------------
// Queries.

std::vector<Mop *> DocSimulation::OperationVector() const {
  CMopMan *m = host_->OperationManager();
  return m ? m->OperationVector() : std::vector<Mop *>{};
}

// Exactly one selected operation counts as active: with two selected the result is null, the same
// as with none.
Mop *DocSimulation::GetActiveOperation() const {
  const std::vector<Mop *> &s = host_->Selection();
  return s.size() == 1 ? s.front() : nullptr;
}

// Returns a copy, so callers can loop over it while SetActiveOperation clears and refills the
// selection.
std::vector<Mop *> DocSimulation::GetSelectedOrAllOperations() const {
  const std::vector<Mop *> &s = host_->Selection();
  return s.empty() ? OperationVector() : s;
}

bool DocSimulation::IsOperationSelected(const Mop *op) const {
  const std::vector<Mop *> &s = host_->Selection();
  return std::find(s.begin(), s.end(), op) != s.end();
}

// The frame in force is that of the last set-up at or before the operation. For the list set-up A,
// mill, set-up B, drill, the mill gets A's frame and the drill gets B's. An operation outside the
// list is replaced by the active one; with no active one, no set-up or a failed lookup the frame
// stays identity.
void DocSimulation::GetOperationMCS(const Mop *op, PlaneFrame *frame) const {
  if (!frame) return;
  *frame = identityFrame();
  const std::vector<Mop *> list = OperationVector();
  const Mop *upTo = nullptr;
  if (op && std::find(list.begin(), list.end(), op) != list.end()) {
    upTo = op;
  } else {
    upTo = GetActiveOperation();
    if (!upTo) return;
  }
  const Mop *setup = nullptr;
  for (const Mop *m : list) {
    if (isSetup(m)) setup = m;
    // The test for a set-up comes before this break, so an operation that is itself a set-up gets
    // its own frame.
    if (m == upTo) break;
  }
  PlaneFrame f;
  if (setup && mopGetSetupFrame(host_->Machine(), setup, &f) == ST_OK) *frame = f;
}

// The frame is handed out whatever the answer, so a caller can use it even when the result is 0.
// An origin 5e-7 from zero still counts as identity; a table turned by 90 degrees fails on the
// first axis component that should be 1.
int DocSimulation::HasNonIdentityMCS(const Mop *op, PlaneFrame *frame) const {
  PlaneFrame f;
  GetOperationMCS(op, &f);
  if (frame) *frame = f;
  const Point3 &o = f.origin;
  if (std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z) > kIdentityTolerance) return 1;
  const Point3 axes[3] = {f.xAxis, f.yAxis, f.zAxis};
  for (int i = 0; i < 3; ++i) {
    const double row[3] = {axes[i].x, axes[i].y, axes[i].z};
    for (int j = 0; j < 3; ++j) {
      if (std::fabs(row[j] - (i == j ? 1.0 : 0.0)) > kIdentityTolerance) return 1;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Changing operations.

void DocSimulation::SetActiveOperation(Mop *op, int flag) {
  std::vector<Mop *> &selection = host_->Selection();
  // Choosing what is already active must change nothing: going further would reset the stepper and
  // lose the place of a paused run.
  if ((op && GetActiveOperation() == op) || (!op && selection.empty())) return;
  selection.clear();
  CCsysList *csys = host_->CoordinateSystems();
  if (op) {
    selection.push_back(op);
    if (op->regions && op->regions->links) host_->SelectCurvesOfTraces(op->regions->links, flag != 0);
    if (op->tool) host_->SetActiveTool(op->tool);
    const int u = host_->UnitMode();
    // The operation's clearance and feeds become the current ones of the active unit mode. An
    // operation without them leaves the current values standing.
    if (op->clearance) std::memcpy(host_->CurrentClearance(u), op->clearance, sizeof(ClearancePlane));
    if (op->feeds) std::memcpy(host_->CurrentFeeds(u), op->feeds, sizeof(MopFeeds));
    if (csys) {
      PlaneFrame f;
      // The selection already holds the operation here, which matters because GetOperationMCS
      // falls back on the active operation.
      GetOperationMCS(op, &f);
      csys->SetFrame(csys->GetMcsIndex(), &f.origin.x);
    }
  } else if (csys) {
    // With nothing selected the frame comes from a leading set-up. An empty list resets it, and a
    // list that starts with another kind of operation leaves it unchanged.
    const std::vector<Mop *> list = OperationVector();
    if (list.empty()) {
      csys->ResetMcs();
    } else if (mopGetClass(list.front()) == MOP_CLASS_SETUP) {
      PlaneFrame f;
      GetOperationMCS(list.front(), &f);
      csys->SetFrame(csys->GetMcsIndex(), &f.origin.x);
    }
  }
  // The stepper was built for the former selection, so the next run has to start with a new ring.
  ResetSimulationStepper();
  host_->ShowOperationToolpath(GetActiveOperation());
  if (flag == 1) host_->UpdateViews(SIM_HINT_ACTIVE_OPERATION, nullptr);
}

// Only the first operation of the list can be the datum; a set-up further down is not looked for.
Mop *DocSimulation::ActivateDatumOperation() {
  const std::vector<Mop *> list = OperationVector();
  if (list.empty() || mopGetClass(list.front()) != MOP_CLASS_SETUP) return nullptr;
  SetActiveOperation(list.front(), 1);
  return list.front();
}

void DocSimulation::ResetSimulationStepper() {
  SimStepper *s = stock_->Stepper();
  if (!s) return;
  simResetStepper(s);
  // PrepareSimStepper resumes only a stepper that has a current operation, so clearing it forces
  // the next run to build a new one.
  s->currentOperation = nullptr;
}

void DocSimulation::ResetOperationSimulations() {
  if (CMopMan *m = host_->OperationManager()) m->ResetSimulationStates();
}

// Shows the stock as the active operation left it, or the starting stock when none is active.
// Without a valid snapshot the model stays as it is; an active operation does not fall back on the
// starting stock.
void DocSimulation::ShowActiveStockState() {
  Stock *stock = stock_->GetStock();
  if (!stock || !stock->model) return;
  if (Mop *op = GetActiveOperation()) {
    if (stockSnapshotIsValid(op->snapshot)) CutSimRestoreSnapshot(op->snapshot, stock);
  } else if (stockSnapshotIsValid(stock->snapshot)) {
    CutSimRestoreSnapshot(stock->snapshot, stock);
  }
}

// ---------------------------------------------------------------------------------------------
// Regenerate and edit.

void DocSimulation::OnRegenerateOperation() {
  if (IsBusy()) return host_->MessageBox(SIM_MSG_BUSY);
  if (CMopMan *m = host_->OperationManager()) m->RegenerateActiveOperation();
}

void DocSimulation::OnRegenerateSelectedOperations() {
  if (IsBusy()) return host_->MessageBox(SIM_MSG_BUSY);
  const std::vector<Mop *> list = GetSelectedOrAllOperations();
  if (list.empty()) return host_->MessageBox(SIM_MSG_NOTHING_TO_GENERATE);
  if (CMopMan *m = host_->OperationManager()) m->RegenerateOperations(list);
}

void DocSimulation::OnEditDatum() {
  Mop *datum = ActivateDatumOperation();
  if (!datum) return host_->MessageBox(SIM_MSG_NO_DATUM);
  if (CMopMan *m = host_->OperationManager()) m->EditOperation(&datum);
}

// ---------------------------------------------------------------------------------------------
// The stepping protocol.

const Mop *DocSimulation::CurrentSimOperation() const {
  SimStepper *s = stock_->Stepper();
  if (!s || !s->currentOperation || !s->currentOperation->data) return nullptr;
  // The ring's elements are operation pointers, so data points to a pointer and needs one more
  // dereference.
  return *static_cast<Mop *const *>(s->currentOperation->data);
}

// For mill A, table rotation, mill B, the answer for B is A. The result is null for the first
// cutting operation and for an operation that is not in the list.
Mop *DocSimulation::PreviousForSnapshot(const Mop *op) const {
  // The last operation before it that leaves material as it was cut: table rotations and
  // coordinate systems are passed over; a turning machine zero is not.
  Mop *previous = nullptr;
  for (Mop *m : OperationVector()) {
    if (m == op) return previous;
    if (m->type != MOP_ROTATE_TABLE && m->type != MOP_MACHINING_COORDINATES) previous = m;
  }
  return nullptr;
}

// Returns 1 when the stepper is ready to take moves, either resumed or new, and 0 when busy,
// without operations or on failure. It must run before BeginBusy, since it refuses a busy
// document.
int DocSimulation::PrepareSimStepper() {
  if (IsBusy()) return 0;
  const std::vector<Mop *> ops = GetSelectedOrAllOperations();
  if (ops.empty()) return 0;
  // A reference to the stock object's own pointer, so that the stepper created below is stored
  // there.
  SimStepper *&s = stock_->Stepper();
  Stock *stock = stock_->GetStock();
  // A paused run continues where it stopped, while its operation and toolpath are still those.
  if (s && s->operationActive && s->currentOperation && s->model == (stock ? stock->model : nullptr)) {
    const Mop *current = CurrentSimOperation();
    const std::vector<Mop *> list = OperationVector();
    // The list first: a removed operation is not read.
    if (current && std::find(list.begin(), list.end(), current) != list.end() && current->cls == s->cls) return 1;
  }
  Ring *ring = nullptr;
  if (ringCreate(int(sizeof(Mop *)), &ring) != ST_OK) return 0;
  for (Mop *op : ops) {
    if (ringAppend(ring, &op) != ST_OK) {
      ringFree(&ring);
      return 0;
    }
  }
  if (simCreateStepper(ring, stock, DocSimulationStepCount(host_->Settings()), &s) != ST_OK) {
    ringFree(&ring);
    return 0;
  }
  // The old ring is freed only once the new stepper exists. On a failure above, the new ring goes
  // and the old one stays, since the old stepper may still point into it.
  ringFree(&ring_);
  ring_ = ring;
  return 1;
}

// Returns 1 when the operation is ready for its moves, 0 when it could not start and -1 when no
// operation is left. The stepper is reset in the last two cases.
int DocSimulation::BeginNextSimOperation(SimStepper *s) {
  CutSimResetSweep();
  int end = 0;
  if (simStartOperation(s, &end) != ST_OK) {
    simResetStepper(s);
    return 0;
  }
  if (end) {
    // No operation left with a move (a set-up has none): the run is complete, not stopped.
    simResetStepper(s);
    return -1;
  }
  Stock *stock = stock_->GetStock();
  Mop *current = const_cast<Mop *>(CurrentSimOperation());
  if (stock) {
    // The starting stock is loaded only when no earlier operation leaves material. If there is an
    // earlier one without a valid snapshot, nothing is loaded and cutting goes on in the model as
    // it stands.
    if (Mop *previous = PreviousForSnapshot(current)) {
      if (stock->model && stockSnapshotIsValid(previous->snapshot)) CutSimRestoreSnapshot(previous->snapshot, stock);
    } else if (stock->model) {
      if (stockSnapshotIsValid(stock->snapshot)) CutSimRestoreSnapshot(stock->snapshot, stock);
    } else {
      WaitCursor wait(host_);
      if (stock_->CreateStockModel() == ST_OK) CutSimBeginSimulation(stock, &s);
    }
    // The operation's own earlier result no longer holds once it is cut again; SaveRunningSnapshot
    // writes a new one.
    if (current && current->snapshot) stockSnapshotDiscard(current->snapshot);
  }
  s->noHolder = host_->Settings().toolHolderDisplay == 0 ? 1 : 0;
  CutSimSweepTool tool{};
  const bool surface = current && CutSimSweepToolOf(current->tool, &tool);
  // The reach is the widest radius of the tool, used by MarkCutMove to widen the marked region. A
  // tapered tool with radius 3 and top radius 5 gives 5; the same tool without taper gives 3.
  cutReach_ = surface ? std::max(tool.radius, tool.tapered ? tool.topRadius : 0.0) : 0.0;
  // Without stock the moves are still stepped, only nothing is cut.
  if (!stock) return 1;
  const DocSettings &st = host_->Settings();
  // The cutting accuracy is taken from the settings at the start of each operation, by the unit
  // mode of that moment.
  if (CutSimBeginOperation(st.stockTol[host_->UnitMode()], stock, s) != ST_OK) {
    host_->MessageBox(SIM_MSG_CANNOT_SIMULATE);
    simResetStepper(s);
    return 0;
  }
  stock_->ResetStockModelDisplay(0);
  return 1;
}

// Marks the grid blocks touched by the last move, from the previous to the current point. Other
// model kinds have no blocks to mark and are passed over.
void DocSimulation::MarkCutMove(const SimStepper *s) {
  const ClsList *cls = s->cls;
  if (!s->model || s->model->kind != CUTSIM_GRID || !s->model->grid || !cls) return;
  // From the list's frame into the grid's, as the sweep maps it.
  const double *m = cls->matrix;
  // The matrix is stored by columns: elements 0 to 2 are the image of the x axis. With columns
  // (0,1,0), (-1,0,0), (0,0,1) and origin (10,0,0), the point (1,0,0) becomes (10,1,0).
  const auto world = [cls, m](const Point3 &p) {
    return Point3{cls->origin[0] + m[0] * p.x + m[3] * p.y + m[6] * p.z,
                  cls->origin[1] + m[1] * p.x + m[4] * p.y + m[7] * p.z,
                  cls->origin[2] + m[2] * p.x + m[5] * p.y + m[8] * p.z};
  };
  gridBlocks_.MarkMove(s->model->grid, world(s->previousPoint), world(s->currentPoint), cutReach_);
}

void DocSimulation::SaveRunningSnapshot() {
  SimStepper *s = stock_->Stepper();
  Stock *stock = stock_->GetStock();
  Mop *op = const_cast<Mop *>(CurrentSimOperation());
  if (!s || !op || !op->snapshot || !stock || !stock->model) return;
  // A discarded snapshot keeps its path but not its file: it is written there again.
  const char *kept = op->snapshot->filePath;
  const std::size_t keptLength = strnlen(kept, sizeof op->snapshot->filePath);
  // An empty path gets a new file name, and so does one that fills the whole array, because it has
  // no terminator.
  const std::string path = keptLength > 0 && keptLength < sizeof op->snapshot->filePath
                               ? std::string(kept, keptLength)
                               : stock_->MakeStockSnapshotFileName();
  CutSimSaveSnapshot(stock, path.c_str(), op->snapshot);
}

// The snapshot is saved and the move count shown before the reset, while the stepper still
// describes the finished run.
void DocSimulation::EndSimulationRun() {
  SaveRunningSnapshot();
  SimStepper *s = stock_->Stepper();
  host_->SetGotoText(s ? s->moveCount : 0);
  if (s) simResetStepper(s);
  simulating_ = 0;
}

// One stepping loop; 1 when it was stopped before the end of the operations, 0 when it reached
// the end or paused.
int DocSimulation::StepLoop(Variant variant) {
  SimStepper *s = stock_->Stepper();
  // The count divides below, so it must not be 0. With the default settings it is 100 x 0.5 = 50,
  // which puts the pauses or redraws at 50, 100, 150 and so on.
  const int n = DocSimulationStepCount(host_->Settings());
  bool reachedEnd = false, stopped = false;
  for (;;) {
    if (!s->operationActive) {
      const int begun = BeginNextSimOperation(s);
      if (begun < 0) {
        reachedEnd = true;
        break;
      }
      if (begun == 0) {
        stopped = true;
        break;
      }
    } else {
      int end = 0;
      if (simNextPosition(s, &end) != ST_OK) {
        stopped = true;
        break;
      }
      // The pass that reports the end of the operation cuts nothing. In display modes other than 1
      // and 2 the moves are stepped without touching the model.
      if (!end && (stockDisplayMode_ == 1 || stockDisplayMode_ == 2) && CutSimCutMove(s, 0) == ST_OK) {
        MarkCutMove(s);
        // The model no longer holds the snapshot it loaded: loading it again must not be skipped.
        if (Stock *stock = stock_->GetStock()) stock->loadedSnapshot = nullptr;
      }
      if (end) {
        // The finished operation keeps the stock it left.
        SaveRunningSnapshot();
        // The next operation begins within the same pass, after the snapshot is saved, because
        // beginning it may load that very snapshot.
        const int begun = simNextOperation(s) ? BeginNextSimOperation(s) : -1;
        if (begun == 0) {
          stopped = true;
          break;
        }
        if (begun < 0) {
          EndSimulationRun();
          reachedEnd = true;
          break;
        }
      }
    }
    const int count = s->moveCount;
    if (variant == STEP || variant == STEP_Z_LEVELS || variant == RUN_WITHOUT_REDRAWS) {
      // These variants may go long without a redraw, so the abort is asked here too; SIMULATE_ONE
      // asks it at its redraws.
      if (count % kCountEvery == 0) {
        host_->SetGotoText(count);
        if (PollUserAbort()) {
          stopped = true;
          break;
        }
      }
    }
    if (variant == STEP || variant == STEP_Z_LEVELS) {
      int zLevel = 0;
      // STEP pauses by the move count. For Z levels the comma expression first lets the stepper
      // look for the next level and then pauses if it reported one.
      const bool pause = variant == STEP ? count % n == 0 : (simSkipToNextZLevel(s, &zLevel), zLevel != 0);
      if (pause) {
        host_->SetGotoText(count);
        if (PollUserAbort()) {
          stopped = true;
          break;
        }
        if (stockDisplayMode_ == 2) SaveRunningSnapshot();
        host_->UpdateViews(SIM_HINT_REDRAW, nullptr);
        // A pause sets neither flag, so the result is 0 and the operation stays active; the next
        // step command resumes from here.
        break;
      }
    } else if (variant == SIMULATE_ONE && count % n == 0) {
      host_->SetGotoText(count);
      if (PollUserAbort()) {
        stopped = true;
        break;
      }
      host_->UpdateViews(SIM_HINT_REDRAW, nullptr);
    }
  }
  // RUN_WITHOUT_REDRAWS leaves the final update to its caller, which may still have operations to
  // run.
  if (reachedEnd && variant != RUN_WITHOUT_REDRAWS) {
    host_->UpdateViews(SIM_HINT_REDRAW, nullptr);
    host_->UpdateViews(SIM_HINT_SIMULATED, nullptr);
  }
  if (variant == SIMULATE_ONE && !reachedEnd && stockDisplayMode_ == 2) SaveRunningSnapshot();
  return stopped ? 1 : 0;
}

// Returns 1 when the run was stopped or could not be prepared, so callers that loop over
// operations end in both cases.
int DocSimulation::RunVariant(Variant variant) {
  WaitCursor wait(host_);
  if (!PrepareSimStepper()) return 1;
  BeginBusy();
  simulating_ = 1;
  const int stopped = StepLoop(variant);
  EndBusy();
  simulating_ = 0;
  return stopped;
}

int DocSimulation::SimulateActiveOperation() { return RunVariant(SIMULATE_ONE); }

int DocSimulation::RunSimulation() { return RunVariant(RUN_WITHOUT_REDRAWS); }

// ---------------------------------------------------------------------------------------------
// The commands.

void DocSimulation::OnStep() {
  if (IsBusy()) return;
  const Mop *active = GetActiveOperation();
  // An operation without a toolpath has no moves to step.
  if (!active || !active->cls) return;
  RunVariant(STEP);
}

void DocSimulation::OnStepZLevels() {
  if (!CanStepZLevels()) return;
  RunVariant(STEP_Z_LEVELS);
}

void DocSimulation::OnSimulate() {
  if (IsBusy()) return;
  const Mop *active = GetActiveOperation();
  if (active && !active->cls) return;
  const std::vector<Mop *> list = GetSelectedOrAllOperations();
  if (list.empty()) return host_->MessageBox(SIM_MSG_NOTHING_TO_GENERATE);
  if (!stock_->GetStock()) stockDisplayMode_ = 1;
  // All old results go before the first run, so that no operation starts from an outdated snapshot
  // of another one in the list.
  for (Mop *op : list) {
    if (op->snapshot) stockSnapshotDiscard(op->snapshot);
  }
  int simulated = 0;
  for (Mop *op : list) {
    // Each operation gets its own run, and the stock is carried over by the snapshots. If the
    // operation is already active this returns at once and a paused run of it continues.
    SetActiveOperation(op, 0);
    // A stopped run ends the command; the stepper stays where it stopped.
    if (SimulateActiveOperation()) return;
    ++simulated;
  }
  if (simulated > 1) SetActiveOperation(nullptr, 1);
  host_->UpdateViews(SIM_HINT_SIMULATED, nullptr);
}

void DocSimulation::OnSimulateUntil() {
  if (IsBusy()) return;
  Mop *active = GetActiveOperation();
  if (!active || !active->cls) return;
  if (!stock_->GetStock()) stockDisplayMode_ = 1;
  // For the list A, B, C, D with C active this collects A, B and C. Set-ups are included: having
  // no moves, they end at once with 0 and the loop goes on.
  std::vector<Mop *> upTo;
  for (Mop *m : OperationVector()) {
    upTo.push_back(m);
    if (m == active) break;
  }
  for (Mop *m : upTo) {
    if (m->snapshot) stockSnapshotDiscard(m->snapshot);
  }
  for (Mop *m : upTo) {
    SetActiveOperation(m, 0);
    if (RunSimulation()) return;
  }
  host_->UpdateViews(SIM_HINT_REDRAW, nullptr);
  host_->UpdateViews(SIM_HINT_SIMULATED, nullptr);
}

void DocSimulation::OnSimulateToEnd() {
  if (IsBusy()) return;
  const Mop *active = GetActiveOperation();
  if ((active && !active->cls) || OperationVector().empty()) return;
  // The operations through the manager's own per-operation run.
  const std::vector<Mop *> list = GetSelectedOrAllOperations();
  if (list.empty()) return host_->MessageBox(SIM_MSG_NOTHING_TO_GENERATE);
  if (CMopMan *m = host_->OperationManager()) m->SimulateOperations(list);
}

void DocSimulation::OnRewind() {
  WaitCursor wait(host_);
  SimStepper *&s = stock_->Stepper();
  if (IsBusy() || !s) return;
  simResetStepper(s);
  // Without this PrepareSimStepper could take the stepper for a paused run and continue it instead
  // of starting over.
  s->currentOperation = nullptr;
  if (!PrepareSimStepper()) return;
  if (CutSimRewind(stock_->GetStock(), s) == ST_OK) host_->UpdateViews(SIM_HINT_REDRAW, nullptr);
}

void DocSimulation::OnPause() {
  if (IsBusy()) {
    // The run is not ended here: StepLoop ends it when it next polls for an abort, so up to a full
    // interval of moves may still be taken.
    SetUserAbort();
    host_->Beep();
  }
  host_->UpdateViews(SIM_HINT_REDRAW, nullptr);
}

void DocSimulation::OnComparePartStock() {
  Stock *stock = stock_->GetStock();
  if (!stock || !stock->model || host_->SurfaceCount() == 0) return;
  // The tolerance of the unit mode goes in and comes back whatever the button.
  double &tolerance = compareTolerance_[host_->UnitMode()];
  double edited = tolerance;
  if (StockDialogs *d = stock_->Dialogs()) d->PartStockCompare(&edited);
  tolerance = edited;
}

void DocSimulation::OnSimulationSettings() {
  DocSettings &s = host_->Settings();
  const int u = host_->UnitMode();
  SimulationPrefs p;
  p.toolDisplayMode = s.toolDisplayMode;
  p.toolHolderDisplay = s.toolHolderDisplay;
  p.simulationSpeedMax = s.simulationSpeedMax;
  p.simulationSpeed = s.simulationSpeed;
  p.stockTol = s.stockTol[u];
  p.csDisplayMode = s.csDisplayMode;
  p.chuckDisplay = s.chuckDisplay;
  // The dialog has no control for the module: it always sets the first one.
  p.simulationModule = 1;
  StockDialogs *d = stock_->Dialogs();
  if (!d || !d->SimulationPreferences(&p)) return;
  // A copy of the values before the edit, so that the branches below can tell what changed.
  const DocSettings old = s;
  s.toolDisplayMode = p.toolDisplayMode;
  s.toolHolderDisplay = p.toolHolderDisplay;
  s.simulationModule = p.simulationModule;
  s.simulationSpeedMax = p.simulationSpeedMax;
  s.simulationSpeed = p.simulationSpeed;
  // The dialog edits one accuracy value, and it is stored for both unit modes.
  s.stockTol[0] = s.stockTol[1] = p.stockTol;
  s.csDisplayMode = p.csDisplayMode;
  s.chuckDisplay = p.chuckDisplay;
  // Only the first matching case acts. A rebuild redraws the views itself, so display changes made
  // together with it need no step of their own; a change of speed alone needs no redraw, as the
  // next run reads it.
  if (s.simulationModule != old.simulationModule) {
    host_->MessageBox(SIM_MSG_MODULE_CHANGED);
    RebuildStockModel();
  } else if (s.stockTol[u] != old.stockTol[u]) {
    host_->MessageBox(SIM_MSG_ACCURACY_CHANGED);
    RebuildStockModel();
  } else if (s.toolDisplayMode != old.toolDisplayMode || s.toolHolderDisplay != old.toolHolderDisplay ||
             s.csDisplayMode != old.csDisplayMode || s.chuckDisplay != old.chuckDisplay) {
    host_->UpdateViews(SIM_HINT_REDRAW, nullptr);
  }
}

void DocSimulation::OnLocatePartWithinStock() {
  if (host_->ObjectCount() == 0) return host_->MessageBox(STOCK_MSG_NO_PART);
  Stock *stock = stock_->GetStock();
  if (!stock) return host_->MessageBox(STOCK_MSG_NO_STOCK);
  // With no operation active, the model is taken back to the starting stock before the part is
  // placed in it.
  SetActiveOperation(nullptr, 0);
  if (stock->model && stockSnapshotIsValid(stock->snapshot) &&
      CutSimRestoreSnapshot(stock->snapshot, stock) == ST_OK) {
    stock_->ResetStockModelDisplay(0);
  }
  if (StockDialogs *d = stock_->Dialogs()) d->LocatePartInStock();
}

// Discards everything derived from the old model before making a new one: operation results, the
// starting snapshot, the stepper's links and the model itself. If the new model cannot be made,
// the views are not updated.
void DocSimulation::RebuildStockModel() {
  ResetOperationSimulations();
  Stock *stock = stock_->GetStock();
  if (!stock) return;
  if (stock->model && stockSnapshotIsValid(stock->snapshot)) stockSnapshotDiscard(stock->snapshot);
  // The stepper must not keep the model that goes.
  if (SimStepper *s = stock_->Stepper()) {
    simResetStepper(s);
    s->currentOperation = nullptr;
    s->model = nullptr;
  }
  CutSimFreeModel(&stock->model);
  // The new model has loaded nothing yet, so a later restore must not be skipped as already done.
  stock->loadedSnapshot = nullptr;
  WaitCursor wait(host_);
  if (stock_->CreateStockModel() == ST_OK) {
    host_->UpdateViews(SIM_HINT_REDRAW, nullptr);
    host_->UpdateViews(STOCK_HINT_STOCK_CHANGED, nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Update handlers.

bool DocSimulation::CanSimulate() const {
  return !IsBusy() && (GetActiveOperation() != nullptr || !OperationVector().empty());
}

bool DocSimulation::CanStep() const {
  const Mop *active = GetActiveOperation();
  return !IsBusy() && active && active->cls;
}

bool DocSimulation::CanStepZLevels() const {
  if (!CanStep()) return false;
  // CanStep has made sure that there is an active operation. OnStepZLevels asks this same method,
  // so the command and its enabled state follow one list of types.
  switch (GetActiveOperation()->type) {
    case 1: case 11: case 23: case 34: case 35: case 36: case 45: return true;
    default: return false;
  }
}

bool DocSimulation::CanRewind() const {
  const Mop *active = GetActiveOperation();
  // CanStep comes first because it rules out a null active operation. A stamp of 0 counts as no
  // stored result.
  return CanStep() && active->snapshot && active->snapshot->stamp != 0;
}

// Being busy is not enough, since other work can also make the document busy; RunVariant sets
// simulating_ for the length of a run.
bool DocSimulation::CanPause() const { return IsBusy() && simulating_ != 0; }

// The comparison needs a model, part surfaces and a stored result: that of the active operation,
// or the starting stock's snapshot when none is active.
bool DocSimulation::CanCompare() const {
  const Stock *stock = stock_->GetStock();
  if (!stock || !stock->model || host_->SurfaceCount() == 0) return false;
  if (const Mop *active = GetActiveOperation()) {
    return !IsBusy() && !GetSelectedOrAllOperations().empty() && active->snapshot && active->snapshot->stamp != 0;
  }
  return !OperationVector().empty() && stock->snapshot && stock->snapshot->stamp != 0;
}
