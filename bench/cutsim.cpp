// The stock's simulation model stepped through its facade as the document steps an operation:
// CutSimBeginOperation, then CutSimCutMove for every position, then CutSimSaveSnapshot. A
// 20,000-move turning list (a bar of radius 50 and length 200 roughed in passes along the axis)
// and a 100,000-move milling list (a 10 mm ball zigzagging over a 210 mm square block), each into
// a height-grid model and into a kit model; moves per second for each back-end. The begin and the
// snapshot are timed apart from the moves. A grid takes no lathe moves and the kit no milling
// moves: those runs show what stepping a move through the facade costs when nothing is cut.
// Rates are per second of the thread's processor time.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "core/bs.h"
#include "core/ring.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "machining/ttool.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"
#include "simulation/MWInterface.h"
#include "simulation/sim.h"
#include "support/simkit_moves.h"
#include "trace/trace.h"

namespace {

constexpr int kTurnMoves = 20000;
constexpr int kMillMoves = 100000;

enum List : int64_t { TURNING = 0, MILLING = 1 };

// A list in the identity frame: a start point, then each point after the motion of its feed kind.
struct ListBuilder {
  ClsList *cls = nullptr;
  ListBuilder() {
    clsCreate(&cls);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) cls->matrix[i] = identity[i];
  }
  void start(const Point3 &p) { clsAddPoint(&p, cls); }
  void to(int feedKind, const Point3 &p) {
    clsAddMotionForFeedKind(feedKind, cls);
    clsAddPoint(&p, cls);
  }
};

// The roughing list of the kit's tests: x the radius, z the axis, the bar's face at z = 0.
Mop *turningOperation(ToolRef **ref) {
  const std::vector<testsupport::KitMove> moves = testsupport::roughingMoves(kTurnMoves);
  ListBuilder list;
  list.start({moves[0].x0, 0, moves[0].z0});
  for (const auto &m : moves) list.to(m.transfer ? FEED_TRANSFER : FEED_CUT, {m.x1, 0, m.z1});
  TurnTool *insert = nullptr;
  ttoolCreate("CNMG", 0.8, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0, TURN_INSERT_DIAMOND, &insert);
  ToolCreate(TOOL_KIND_TURN, insert, 0, nullptr, nullptr, nullptr, ref);
  TurnCutParams cut{};
  TurnEngRetParams engRet{};
  ClearancePlane clearance{};
  MopFeeds feeds{};
  Mop *op = nullptr;
  mopCreateTurn(MOP_TURN_ROUGHING, "Rough", *ref, &cut, &engRet, &clearance, &clearance, &clearance, &feeds, nullptr,
                list.cls, &op);
  clsFree(&list.cls);
  if (op) op->programmedPoint = 1;
  return op;
}

// A zigzag over the block from (10, 10): lines 2 mm apart of 0.2 mm moves, the depth waving
// between 1 and 3 mm below the top at z = 20.
Mop *millingOperation(ToolRef **ref) {
  ListBuilder list;
  const int perLine = 950;
  list.start({10, 10, 30});
  for (int k = 0; k < kMillMoves; ++k) {
    const int line = k / perLine, step = k % perLine;
    const double along = 0.2 * (line % 2 ? perLine - step : step);
    list.to(FEED_CUT, {10 + along, 10 + 2.0 * (line % 95), 18 + std::sin(0.05 * k)});
  }
  MillTool *ball = nullptr;
  MTOOLCreate("Ball 10", 0, 10, 5, 25, 75, 0, 0, 0, 0, MTOOL_BALL, 10, 0, nullptr, &ball);
  ToolCreate(TOOL_KIND_MILL, ball, 0, nullptr, nullptr, nullptr, ref);
  MillCutParams cut{};
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  MopFeeds feeds{};
  Mop *op = nullptr;
  mopCreateMill(MOP_PARALLEL_FINISHING, "Zigzag", *ref, &cut, &engRet, &clearance, &feeds, nullptr, list.cls, &op);
  clsFree(&list.cls);
  return op;
}

// A closed profile in XZ through the (radius, axis) points.
Trace *profileOf(const std::vector<std::pair<double, double>> &points) {
  Trace *t = nullptr;
  ringCreate(int(sizeof(TracePoint)), &t);
  for (size_t i = 0; i <= points.size(); ++i) {
    TracePoint p{};
    p.x = points[i % points.size()].first;
    p.z = points[i % points.size()].second;
    ringAppend(t, &p);
  }
  return t;
}

// The stock the list cuts with a model of the kind. A grid: a box around the bar, or the block.
// The kit takes revolved stocks only: the bar, or a disc of radius 150 as thick as the block.
Stock *stockFor(int64_t list, int kind, const std::string &folder) {
  const BBox box = list == TURNING ? BBox{-50, -50, -200, 50, 50, 0} : BBox{0, 0, 0, 210, 210, 20};
  const Point3 none{0, 0, 0};
  Stock *stock = nullptr;
  const std::string modelPath = folder + "/model.bin";
  if (stockCreate(1, STOCK_BOX, &box, &none, nullptr, nullptr, nullptr, nullptr, modelPath.c_str(), &stock) != 0)
    return nullptr;
  if (kind == CUTSIM_SOLID) {
    stock->kind = STOCK_TURN_PROFILE;
    stock->profile = list == TURNING ? profileOf({{0, -200}, {50, -200}, {50, 0}, {0, 0}})
                                     : profileOf({{0, 0}, {150, 0}, {150, 20}, {0, 20}});
  }
  if (CutSimCreateModel(kind, 1, 5, nullptr, nullptr, nullptr, stock) != 0 || !stock->model) stockFree(&stock);
  return stock;
}

// The thread's processor time: the machine may be shared (the kit and the grid cut on this thread).
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Args: the list (turning, milling) and the model's kind (grid, kit).
void BM_CutSimFacade(benchmark::State &state) {
  const int64_t list = state.range(0);
  const int kind = int(state.range(1));
  bsInitTolerances(1);
  if (kind == CUTSIM_SOLID) MWInterfaceInit();
  ToolRef *ref = nullptr;
  Mop *op = list == TURNING ? turningOperation(&ref) : millingOperation(&ref);
  char dir[] = "/tmp/spindara_bench_XXXXXX";
  if (!op || !mkdtemp(dir)) {
    state.SkipWithError("set-up failed");
    mopFree(&op);
    ToolFree(&ref);
    return;
  }
  const std::string snapshotPath = std::string(dir) + "/SD1.sds";
  Ring *ops = nullptr;
  ringCreate(int(sizeof(Mop *)), &ops);
  ringAppend(ops, &op);
  int64_t moves = 0;
  double moveSeconds = 0, otherSeconds = 0;
  double checksum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Stock *stock = stockFor(list, kind, dir);
    StockSnapshot *after = nullptr;
    stockSnapshotCreate(&after);
    SimStepper *stepper = nullptr;
    int status = stock ? simCreateStepper(ops, stock, 1, &stepper) : -1;
    int end = 0;
    if (status == 0) status = simStartOperation(stepper, &end);
    state.ResumeTiming();
    double start = cpuSeconds();
    if (status == 0) status = CutSimBeginOperation(5, stock, stepper);
    otherSeconds += (cpuSeconds() - start);
    start = cpuSeconds();
    while (status == 0 && stepper->operationActive) {
      status = simNextPosition(stepper, &end);
      if (status == 0) status = CutSimCutMove(stepper, end);
      ++moves;
    }
    moveSeconds += (cpuSeconds() - start);
    start = cpuSeconds();
    if (status == 0) status = CutSimSaveSnapshot(stock, snapshotPath.c_str(), after);
    otherSeconds += (cpuSeconds() - start);
    state.PauseTiming();
    BBox box{};
    if (status == 0) status = CutSimGetBox(stock->model, &box);
    if (status == 0 && kind == CUTSIM_GRID) {
      const GBuff *g = stock->model->grid;
      double sum = 0;
      for (int32_t c = 0; c < g->cellCapacity; ++c) sum += g->heights[c];
      checksum = sum / g->cellCapacity;
    } else if (status == 0) {
      checksum = box.maxX - box.minX + box.maxZ - box.minZ;
    }
    simFreeStepper(&stepper);
    stockSnapshotFree(&after);
    stockFree(&stock);
    if (status != 0) {
      static std::string message;
      message = "the facade failed: " + std::to_string(status);
      state.SkipWithError(message.c_str());
      break;
    }
    state.ResumeTiming();
  }
  const double iterations = double(state.iterations());
  state.counters["moves"] = benchmark::Counter(double(moves) / iterations);
  state.counters["moves_per_s"] = benchmark::Counter(double(moves) / moveSeconds);
  state.counters["begin_and_snapshot_ms"] = benchmark::Counter(1e3 * otherSeconds / iterations);
  state.counters["checksum"] = benchmark::Counter(checksum);
  std::remove(snapshotPath.c_str());
  std::remove((std::string(dir) + "/model.bin").c_str());
  rmdir(dir);
  ringFree(&ops);
  mopFree(&op);
  ToolFree(&ref);
  if (kind == CUTSIM_SOLID) MWInterfaceStopKit();
}
BENCHMARK(BM_CutSimFacade)
    ->ArgNames({"list", "kit"})
    ->Args({TURNING, CUTSIM_GRID})
    ->Args({TURNING, CUTSIM_SOLID})
    ->Args({MILLING, CUTSIM_GRID})
    ->Args({MILLING, CUTSIM_SOLID})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
