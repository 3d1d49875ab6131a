/*
 * Drives the simulation commands against a real box stock and real operation lists, with only the
 * host and the dialogs faked. A bench builds the stock, the list and the simulation; a test adds
 * operations, makes one active, runs commands and then checks the stepper, the snapshots, the
 * host's recorded calls and the height left in the stock's grid. Commands advance a stepper that
 * belongs to the stock, so its move count carries over from one command to the next. A finished
 * run saves the stock as the operation's snapshot, and the later commands that restore or compare
 * stock depend on it.
 */
#include "app/DocSimulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "doc_stock_fakes.h"
#include "host/host.h"
#include "machining/stock.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"
#include "simulation/sim.h"

namespace {

using docstockfakes::FakeDialogs;
using docstockfakes::FakeHost;
using docstockfakes::ManagerBench;

// A frame with unit axes and its origin moved along X, so origin.x alone tells which set-up was
// found; x = 0 gives the identity.
PlaneFrame shifted(double x) {
  PlaneFrame f{};
  f.origin = {x, 0, 0};
  f.xAxis.x = f.yAxis.y = f.zAxis.z = 1.0;
  return f;
}

// A document with a box stock (height grid) and the manager's operations.
struct SimBench {
  FakeHost host;
  FakeDialogs dialogs;
  ManagerBench ops;
  // The order of these members matters: stock takes the addresses of host and dialogs, and sim
  // those of host and stock, so each must be declared after what it points to and is destroyed
  // before it.
  DocStock stock{&host, &dialogs};
  DocSimulation sim{&host, &stock};

  explicit SimBench(bool withStock = true) {
    host.manager = ops.man.get();
    host.settings.simulationSpeedMax = 10;
    // A step is maximum times speed, 10 * 0.5 = 5 moves, the figure behind the move counts in the
    // tests below.
    host.settings.simulationSpeed = 0.5;   // N = 5
    host.fixedClock = false;
    if (withStock) {
      // A box of 2 x 2 x 1 with its corner at the origin, so uncut stock has height 1.0.
      dialogs.box = [](float *corner, float *lengths) {
        corner[0] = 0, corner[1] = 0, corner[2] = 0;
        lengths[0] = 2, lengths[1] = 2, lengths[2] = 1;
      };
      stock.OnBoxStock();
      EXPECT_NE(stock.GetStock(), nullptr);
    }
    // Building the stock sends hints of its own; they are dropped so that the tests count only
    // what their commands send.
    host.hints.clear();
  }
  SimStepper *stepper() { return stock.Stepper(); }
  // Height of the grid cell that holds the point. Cells are stored column by column along Y: with
  // countY = 20, i = 3 and j = 2 give index 2 + 3 * 20 = 62. Nothing is clamped, so the point must
  // lie inside the grid and the stock must have a model.
  float heightAt(double x, double y) {
    const GBuff *g = stock.GetStock()->model->grid;
    const int i = int((x - g->minX) / g->cellSize), j = int((y - g->minY) / g->cellSize);
    return g->heights[j + i * g->countY];   // column by column
  }
};

// Making an operation active copies its tool, clearance and feeds to the host and writes the
// nearest set-up's frame into the coordinate system named MCS. The frame is added before the
// operation because the search goes backwards through the list.
TEST(ActiveOperation, TakesToolClearanceFeedsAndWritesTheMcs) {
  SimBench b(false);
  ClearancePlane clearance{};
  clearance.value = 3.25;
  MopFeeds feeds{};
  feeds.cutFeed = 42.5;
  b.ops.AddFrame(MOP_MACHINING_COORDINATES, shifted(7));
  Mop *op = b.ops.AddMill(1, 4, 0.5, 0, &clearance, &feeds);
  b.sim.SetActiveOperation(op, 1);
  EXPECT_EQ(b.sim.GetActiveOperation(), op);
  EXPECT_EQ(b.host.activeTool, op->tool);
  EXPECT_EQ(b.host.clearance[0].value, 3.25);
  EXPECT_EQ(b.host.feeds[0].cutFeed, 42.5);
  const double *mcs = b.host.csys.GetFrame(b.host.csys.GetMcsIndex());
  ASSERT_NE(mcs, nullptr);
  EXPECT_EQ(b.host.csys.GetName(b.host.csys.GetMcsIndex()), "MCS");
  // The first number of the frame is the origin's X, 7 from the set-up added above.
  EXPECT_EQ(mcs[0], 7.0);
  EXPECT_EQ(b.host.Count(SIM_HINT_ACTIVE_OPERATION), 1);
  // Made active again: nothing happens; with flag 0 no hint.
  b.sim.SetActiveOperation(op, 1);
  EXPECT_EQ(b.host.Count(SIM_HINT_ACTIVE_OPERATION), 1);
  b.sim.SetActiveOperation(nullptr, 0);
  EXPECT_EQ(b.sim.GetActiveOperation(), nullptr);
  EXPECT_EQ(b.host.Count(SIM_HINT_ACTIVE_OPERATION), 1);
}

// The search includes the operation itself and then goes towards the head, never forwards: the
// first mill gets x = 0 although a set-up follows it. Both machining coordinates and a turning
// machine zero count as set-ups.
TEST(OperationMcs, NearestSetUpAtOrBefore) {
  SimBench b(false);
  Mop *first = b.ops.AddMill(1, 3);
  Mop *setupA = b.ops.AddFrame(MOP_MACHINING_COORDINATES, shifted(1));
  Mop *middle = b.ops.AddMill(1, 3);
  Mop *setupB = b.ops.AddFrame(MOP_TURN_MACHINE_ZERO, shifted(2));
  Mop *last = b.ops.AddMill(1, 3);
  const struct {
    const char *name;
    const Mop *op;
    double x;
  } cases[] = {{"before any set-up", first, 0},   {"at the first set-up", setupA, 1}, {"after it", middle, 1},
               {"at a machine zero", setupB, 2}, {"after the last", last, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlaneFrame f;
    b.sim.GetOperationMCS(c.op, &f);
    EXPECT_EQ(f.origin.x, c.x);
    EXPECT_EQ(b.sim.HasNonIdentityMCS(c.op, &f), c.x != 0 ? 1 : 0);
  }
  // Null: the active operation's.
  PlaneFrame f;
  // With no operation active either, the result is a frame at the origin.
  b.sim.GetOperationMCS(nullptr, &f);
  EXPECT_EQ(f.origin.x, 0);
  b.sim.SetActiveOperation(middle, 0);
  b.sim.GetOperationMCS(nullptr, &f);
  EXPECT_EQ(f.origin.x, 1);
}

TEST(Regenerate, BusyShowsItsMessage) {
  SimBench b(false);
  // The busy state is global and must be ended by the matching EndBusy, or the commands of later
  // tests would be refused as well.
  BeginBusy();
  b.sim.OnRegenerateOperation();
  b.sim.OnRegenerateSelectedOperations();
  EndBusy();
  EXPECT_EQ(b.host.messages, (std::vector<int>{SIM_MSG_BUSY, SIM_MSG_BUSY}));
  // Not busy: the list (the manager's set-up at least) is regenerated without a message.
  b.sim.OnRegenerateSelectedOperations();
  EXPECT_EQ(b.host.messages.size(), 2u);
}

// The command needs a set-up at the head of the list; one further down does not help. The first
// half uses the list as the manager makes it, the second builds a list that starts with a mill.
TEST(EditDatum, WithoutASetUpFirstShowsTheMessage) {
  SimBench b(false);
  // The manager's list starts with its set-up: that one is made active and edited.
  b.sim.OnEditDatum();
  EXPECT_TRUE(b.host.messages.empty());
  ASSERT_NE(b.sim.GetActiveOperation(), nullptr);
  EXPECT_EQ(b.sim.GetActiveOperation()->type, MOP_MACHINING_COORDINATES);
  b.sim.SetActiveOperation(nullptr, 0);
  // A list read from elsewhere that does not start with its set-up.
  Mop *op = b.ops.AddMill(1, 3);
  Mop *head = b.sim.OperationVector().front();
  ASSERT_EQ(head->type, MOP_MACHINING_COORDINATES) << "the manager keeps a set-up at the head";
  MopList *list = b.ops.man->Operations();
  // Unlinks all operations without freeing them: head is then freed by hand, and op goes back in
  // as the new first element.
  ringReleaseAll(list);
  mopFree(&head);
  ASSERT_EQ(ringAppend(list, &op), 0);
  // This set-up comes second, so the message must still appear.
  b.ops.AddFrame(MOP_MACHINING_COORDINATES, shifted(1));
  ASSERT_EQ(b.sim.OperationVector().front(), op);
  b.sim.OnEditDatum();
  EXPECT_EQ(b.host.messages, std::vector<int>{SIM_MSG_NO_DATUM});
  EXPECT_EQ(b.sim.GetActiveOperation(), nullptr);
}

// With 12 moves and steps of 5 the command stops at 5 and 10, and the third call does the last two
// moves. Ending the run resets the move count to 0, so the final 12 can be seen only in the count
// shown by the host.
TEST(Step, AdvancesNMovesPerCommandAndContinues) {
  SimBench b;
  Mop *op = b.ops.AddMill(1, 12);
  b.sim.SetActiveOperation(op, 0);
  ASSERT_TRUE(b.sim.CanStep());
  b.sim.OnStep();
  ASSERT_NE(b.stepper(), nullptr);
  EXPECT_EQ(b.stepper()->moveCount, 5);
  EXPECT_EQ(b.host.gotoTexts.back(), 5);
  EXPECT_EQ(b.host.Count(SIM_HINT_REDRAW), 1);
  b.sim.OnStep();
  EXPECT_EQ(b.stepper()->moveCount, 10);
  // The run stays open in the stepper between commands, but the busy and simulating states must
  // not, or the next step would be refused.
  EXPECT_FALSE(IsBusy());
  EXPECT_EQ(b.sim.Simulating(), 0);
  // The last step ends the run: the snapshot of the operation is kept, the stepper reset.
  b.sim.OnStep();
  EXPECT_EQ(b.stepper()->operationActive, 0);
  EXPECT_EQ(b.stepper()->moveCount, 0);
  EXPECT_EQ(b.host.gotoTexts.back(), 12);
  EXPECT_EQ(b.host.Count(SIM_HINT_SIMULATED), 1);
  EXPECT_TRUE(stockSnapshotIsValid(op->snapshot));
  // Each wait the commands began has been ended.
  EXPECT_EQ(b.host.waitDepth, 0);
}

// The step is cut to a whole number and is at least 1: 10 * 0.35 = 3.5 gives 3, and 100 * 0.001 =
// 0.1 gives 1.
TEST(Step, SpeedGivesTheStep) {
  const struct {
    int max;
    double speed;
    int step;
  } cases[] = {{100, 0.5, 50}, {100, 0.001, 1}, {10, 0.35, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.step);
    SimBench b;
    b.host.settings.simulationSpeedMax = c.max;
    b.host.settings.simulationSpeed = c.speed;
    // 120 moves are more than the largest step of 50; a run that ended would have reset the count
    // to 0.
    Mop *op = b.ops.AddMill(1, 120);
    b.sim.SetActiveOperation(op, 0);
    b.sim.OnStep();
    EXPECT_EQ(b.stepper()->moveCount, c.step);
  }
}

TEST(StepZLevels, PausesAtEachLevelMarker) {
  SimBench b;
  // Nine moves with a level marker after every three, so the stops are at 3 and 6 whatever the
  // step size of 5.
  Mop *op = b.ops.AddMill(1, 9, 0.5, 3);
  b.sim.SetActiveOperation(op, 0);
  ASSERT_TRUE(b.sim.CanStepZLevels());
  b.sim.OnStepZLevels();
  EXPECT_EQ(b.stepper()->moveCount, 3);
  b.sim.OnStepZLevels();
  EXPECT_EQ(b.stepper()->moveCount, 6);
  b.sim.OnStepZLevels();
  EXPECT_EQ(b.stepper()->operationActive, 0) << "the last level runs to the end";
  // Not for other types.
  Mop *turning = b.ops.AddMill(2, 3);
  b.sim.SetActiveOperation(turning, 0);
  EXPECT_FALSE(b.sim.CanStepZLevels());
}

TEST(Simulate, RunsEveryOperationCutsTheGridAndLeavesNoneActive) {
  SimBench b;
  Mop *a = b.ops.AddMill(1, 11, 0.5);
  Mop *c = b.ops.AddMill(1, 11, 0.25);
  ASSERT_TRUE(b.sim.CanSimulate());
  b.sim.OnSimulate();
  EXPECT_EQ(b.sim.GetActiveOperation(), nullptr);
  EXPECT_EQ(b.host.hints.back().first, SIM_HINT_SIMULATED);
  // N = 5: the count is shown at 5 and 10 in each operation, and once more as each run ends.
  EXPECT_EQ(b.host.gotoTexts, (std::vector<int>{5, 10, 11, 5, 10, 11}));
  EXPECT_TRUE(stockSnapshotIsValid(a->snapshot));
  EXPECT_TRUE(stockSnapshotIsValid(c->snapshot));
  EXPECT_NEAR(b.heightAt(0.3, 1.0), 0.25, 1e-4) << "the second operation cut deeper";
  EXPECT_NEAR(b.heightAt(1.9, 1.9), 1.0, 1e-4) << "away from the path the stock stays";
}

TEST(Simulate, PauseStopsTheCommandAndKeepsTheStepperInItsOperation) {
  SimBench b;
  b.ops.AddMill(1, 30);
  Mop *second = b.ops.AddMill(1, 30);
  // Pauses from inside the run, where the host is told the count. At 5 nothing happens; at 10 the
  // pause is asked for, so the run must stop right there.
  b.host.onGotoText = [&](int count) {
    if (count == 10) {
      ASSERT_TRUE(b.sim.CanPause());
      b.sim.OnPause();
    }
  };
  b.sim.OnSimulate();
  EXPECT_EQ(b.host.beeps, 1);
  ASSERT_NE(b.stepper(), nullptr);
  EXPECT_EQ(b.stepper()->operationActive, 1);
  // The count stays at 10 because the operation is still open; a finished one would show 0.
  EXPECT_EQ(b.stepper()->moveCount, 10);
  EXPECT_FALSE(stockSnapshotIsValid(second->snapshot)) << "the second operation was not run";
  EXPECT_FALSE(IsBusy());
  EXPECT_EQ(b.sim.Simulating(), 0);
  // Pause outside a run only redraws.
  b.host.onGotoText = nullptr;
  b.sim.OnPause();
  EXPECT_EQ(b.host.beeps, 1);
}

// Operations after the active one are left alone. The count is shown every 100 moves here, not
// every 5: 150 moves give 100 and 150, and 50 moves give only their end.
TEST(SimulateUntil, RunsTheOperationsUpToTheActiveOne) {
  SimBench b;
  Mop *a = b.ops.AddMill(1, 150);
  Mop *c = b.ops.AddMill(1, 50);
  Mop *later = b.ops.AddMill(1, 50);
  b.sim.SetActiveOperation(c, 0);
  b.sim.OnSimulateUntil();
  EXPECT_TRUE(stockSnapshotIsValid(a->snapshot));
  EXPECT_TRUE(stockSnapshotIsValid(c->snapshot));
  EXPECT_FALSE(stockSnapshotIsValid(later->snapshot));
  // No redraw inside the loop: the count every 100 moves and at each end.
  EXPECT_EQ(b.host.gotoTexts, (std::vector<int>{100, 150, 50}));
  EXPECT_EQ(b.host.Count(SIM_HINT_REDRAW), 1);
  EXPECT_EQ(b.host.Count(SIM_HINT_SIMULATED), 1);
  EXPECT_EQ(b.sim.GetActiveOperation(), c);
}

// A second run writes the snapshots the first one made again: the operations keep the stock they
// leave however often the list is simulated (a command that needs an earlier operation's stock
// simulates the list again).
TEST(SimulateUntil, ASecondRunKeepsTheSnapshotsOfEveryOperation) {
  SimBench b;
  Mop *a = b.ops.AddMill(1, 11, 0.5);
  Mop *c = b.ops.AddMill(1, 11, 0.25);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    // The command leaves c active, and activating an active operation does nothing, so it is
    // cleared first to make each round a real activation.
    b.sim.SetActiveOperation(nullptr, 0);
    b.sim.SetActiveOperation(c, 0);
    b.sim.OnSimulateUntil();
    EXPECT_TRUE(stockSnapshotIsValid(a->snapshot));
    EXPECT_TRUE(stockSnapshotIsValid(c->snapshot));
  }
  // Each keeps its own file.
  EXPECT_STRNE(a->snapshot->filePath, c->snapshot->filePath);
  // Its own stock: from the first operation's snapshot the second one's cut is gone again.
  ASSERT_EQ(CutSimRestoreSnapshot(a->snapshot, b.stock.GetStock()), ST_OK);
  // 0.5 is the first operation's height; 0.25 would mean its snapshot held the later cut too.
  EXPECT_NEAR(b.heightAt(0.3, 1.0), 0.5, 1e-4);
}

TEST(Rewind, RestoresTheStockBeforeAnyCut) {
  SimBench b;
  Mop *op = b.ops.AddMill(1, 11, 0.25);
  b.sim.SetActiveOperation(op, 0);
  b.sim.OnStep();
  // Two steps make 10 of the 11 moves, so the rewind below meets a run that is still open but has
  // already cut the point to 0.25.
  b.sim.OnStep();
  EXPECT_NEAR(b.heightAt(0.3, 1.0), 0.25, 1e-4);
  b.host.hints.clear();
  b.sim.OnRewind();
  EXPECT_EQ(b.host.Count(SIM_HINT_REDRAW), 1);
  EXPECT_EQ(b.stepper()->operationActive, 0);
  EXPECT_EQ(b.stepper()->moveCount, 0);
  EXPECT_NEAR(b.heightAt(0.3, 1.0), 1.0, 1e-4);
}

// Module 2 is shown as 1 in the dialog and stored as 1, and the tolerance entered goes into both
// unit slots whichever unit is shown. Module and tolerance change together in the first call, yet
// only the module message appears.
TEST(SimulationSettings, ModuleBecomesOneAndToleranceGoesIntoBothUnits) {
  SimBench b;
  b.host.settings.simulationModule = 2;
  b.host.settings.stockTol[0] = 3;
  b.host.settings.stockTol[1] = 8;
  b.dialogs.editPrefs = [](SimulationPrefs *p) { p->stockTol = 6; };
  b.sim.OnSimulationSettings();
  EXPECT_EQ(b.dialogs.prefsShown.simulationModule, 1);
  // The bench is in inch, so slot 0 with its 3 is offered, not the metric 8.
  EXPECT_EQ(b.dialogs.prefsShown.stockTol, 3);
  EXPECT_EQ(b.host.settings.simulationModule, 1);
  EXPECT_EQ(b.host.settings.stockTol[0], 6);
  EXPECT_EQ(b.host.settings.stockTol[1], 6);
  EXPECT_EQ(b.host.messages, std::vector<int>{SIM_MSG_MODULE_CHANGED});
  ASSERT_NE(b.stock.GetStock()->model, nullptr) << "the model is built again";
  // Only the accuracy changed.
  b.dialogs.editPrefs = [](SimulationPrefs *p) { p->stockTol = 2; };
  b.sim.OnSimulationSettings();
  EXPECT_EQ(b.host.messages.back(), SIM_MSG_ACCURACY_CHANGED);
  // Only a display switch: a redraw.
  b.host.hints.clear();
  b.dialogs.editPrefs = [](SimulationPrefs *p) { p->chuckDisplay = 0; };
  b.sim.OnSimulationSettings();
  // Still the two messages from before: a display switch brings no message of its own.
  EXPECT_EQ(b.host.messages.size(), 2u);
  EXPECT_EQ(b.host.Count(SIM_HINT_REDRAW), 1);
}

// The stepper points at the model it cuts. A rebuild replaces that model, so the pointer must be
// cleared and the open run ended, or the next step would work on the old one.
TEST(SimulationSettings, RebuildDropsTheStepperFromTheOldModel) {
  SimBench b;
  Mop *op = b.ops.AddMill(1, 30);
  b.sim.SetActiveOperation(op, 0);
  b.sim.OnStep();
  ASSERT_NE(b.stepper()->model, nullptr);
  b.sim.RebuildStockModel();
  EXPECT_EQ(b.stepper()->model, nullptr);
  EXPECT_EQ(b.stepper()->operationActive, 0);
  b.sim.OnStep();   // starts again on the new model
  // 5 and not 10: the moves made before the rebuild are not carried over.
  EXPECT_EQ(b.stepper()->moveCount, 5);
  EXPECT_EQ(b.stepper()->model, b.stock.GetStock()->model);
}

}  // namespace

namespace {

// The part is placed against uncut stock, so the command clears the active operation and restores
// the height from 0.25 to 1.0 before it opens the sheet.
TEST(LocatePartWithinStock, ShowsTheStockBeforeAnyCutWithNoOperationActive) {
  SimBench b;
  int sheets = 0;
  struct Counting : FakeDialogs {
    int *count;
    explicit Counting(int *c) : count(c) {}
    // Counts the openings in a variable of the test, so the last check can show that a refused
    // command opens no sheet.
    void LocatePartInStock() override { ++*count; }
  } dialogs(&sheets);
  b.stock.SetDialogs(&dialogs);
  Mop *op = b.ops.AddMill(1, 11, 0.25);
  b.sim.SetActiveOperation(op, 0);
  b.sim.OnStep();
  b.sim.OnStep();
  ASSERT_NEAR(b.heightAt(0.3, 1.0), 0.25, 1e-4);
  b.sim.OnLocatePartWithinStock();
  EXPECT_EQ(b.sim.GetActiveOperation(), nullptr);
  EXPECT_NEAR(b.heightAt(0.3, 1.0), 1.0, 1e-4);
  EXPECT_EQ(sheets, 1);
  // Without a stock: the message, no sheet.
  b.stock.FreeStock();
  b.sim.OnLocatePartWithinStock();
  EXPECT_EQ(b.host.messages, std::vector<int>{STOCK_MSG_NO_STOCK});
  EXPECT_EQ(sheets, 1);
}

}  // namespace

namespace {

// The stepper remembers the operation it is in. Once that one has left the list and been freed,
// the next step must drop the open run and not follow the remembered pointer.
TEST(Step, ARemovedOperationIsNotContinued) {
  SimBench b;
  Mop *op = b.ops.AddMill(1, 30);
  b.sim.SetActiveOperation(op, 0);
  b.sim.OnStep();
  ASSERT_EQ(b.stepper()->operationActive, 1);
  // The operation leaves the list while the selection still names it (a stale selection).
  b.ops.man->RemoveOperation(op);
  mopFree(&op);
  Mop *other = b.ops.AddMill(1, 12);
  b.host.selection = {other};
  b.sim.OnStep();
  // A continued run would show 5 + 5 = 10.
  EXPECT_EQ(b.stepper()->moveCount, 5) << "a new run on the selected operation";
}

}  // namespace

namespace {

// The three heights tell the states apart: 1.0 uncut, 0.5 after the first operation, 0.25 after
// both. The simulation comes first because it saves the snapshots that are shown; moving back to a
// also proves that a later cut is undone.
TEST(ActiveStockState, ShowsTheStockAfterTheActiveOperationOrBeforeAny) {
  SimBench b;
  Mop *a = b.ops.AddMill(1, 11, 0.5);
  Mop *c = b.ops.AddMill(1, 11, 0.25);
  b.sim.OnSimulate();
  ASSERT_NEAR(b.heightAt(0.3, 1.0), 0.25, 1e-4);
  b.sim.SetActiveOperation(a, 0);
  b.sim.ShowActiveStockState();
  EXPECT_NEAR(b.heightAt(0.3, 1.0), 0.5, 1e-4);
  b.sim.SetActiveOperation(c, 0);
  b.sim.ShowActiveStockState();
  EXPECT_NEAR(b.heightAt(0.3, 1.0), 0.25, 1e-4);
  b.sim.SetActiveOperation(nullptr, 0);
  b.sim.ShowActiveStockState();
  EXPECT_NEAR(b.heightAt(0.3, 1.0), 1.0, 1e-4);
}

}  // namespace

namespace {

// Follows the availability of the commands through one session: nothing active, an operation
// active without a snapshot, the same one with a snapshot, a turning operation, and busy.
TEST(UpdateRules, CommandsFollowTheActiveOperationAndItsSnapshot) {
  SimBench b;
  Mop *op = b.ops.AddMill(1, 12);
  Mop *turning = b.ops.AddMill(104, 12);
  // Nothing active: Simulate over the list; Step needs an active toolpath.
  EXPECT_TRUE(b.sim.CanSimulate());
  EXPECT_FALSE(b.sim.CanStep());
  EXPECT_FALSE(b.sim.CanPause());
  EXPECT_TRUE(b.sim.CanCompare()) << "the stock before any cut is saved with the model";
  b.sim.SetActiveOperation(op, 0);
  EXPECT_TRUE(b.sim.CanStep());
  EXPECT_TRUE(b.sim.CanStepZLevels());
  EXPECT_FALSE(b.sim.CanRewind()) << "no snapshot saved yet";
  b.sim.OnSimulate();
  // The simulation leaves no operation active, so op is selected again before its snapshot is
  // asked about.
  b.sim.SetActiveOperation(op, 0);
  EXPECT_TRUE(b.sim.CanRewind());
  b.sim.SetActiveOperation(turning, 0);
  EXPECT_FALSE(b.sim.CanStepZLevels()) << "turning operations have no Z levels";
  BeginBusy();
  EXPECT_FALSE(b.sim.CanSimulate());
  EXPECT_FALSE(b.sim.CanStep());
  EndBusy();
}

// The dialog returns nothing, so the command cannot know which button closed it and keeps the
// tolerance as the dialog left it.
TEST(ComparePartStock, TheToleranceComesBackWhateverTheButton) {
  SimBench b;
  struct Compare : FakeDialogs {
    // Stays 0 until the dialog opens, which is how the first check sees that it did not open
    // without surfaces.
    double shown = 0;
    void PartStockCompare(double *tolerance) override {
      shown = *tolerance;
      *tolerance = 0.003;
    }
  } dialogs;
  b.stock.SetDialogs(&dialogs);
  b.host.surfaces = 0;
  b.sim.OnComparePartStock();
  EXPECT_EQ(dialogs.shown, 0) << "no surfaces: nothing happens";
  b.host.surfaces = 1;
  // CompareTolerance returns a reference, so the test can plant a starting value that the dialog
  // must be shown.
  b.sim.CompareTolerance(0) = 0.02;
  b.sim.OnComparePartStock();
  EXPECT_EQ(dialogs.shown, 0.02);
  EXPECT_EQ(b.sim.CompareTolerance(0), 0.003);
}

}  // namespace
