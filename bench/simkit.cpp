// Simulation kit costs. A turn roughing list of 20,000 moves on a bar of diameter 100 and length
// 200: the first n moves cut, reported as moves per second with the final vertex count; the time
// per move stays flat as n grows (the cost of a move does not follow the moves cut before). The
// same moves on bars carrying many vertices away from the cut: the time per move does not follow
// them. Then the revolved mesh and the binary STL file of the roughed bar. Solids: 100 radial
// holes off the axis of the bar (time per hole), and 2,000 roughing moves on the bar once it is a
// solid, printing the booleans beside the moves (they follow the batches, not the moves). The
// roughing list once more through the simulation's bridge (the stepper, the tool's selection, the
// clash marks) into a kit model, its environment saved after the operation: beside the kit's own
// cut above, the bridge adds a small, flat cost per move.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "machining/DTool.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "machining/ttool.h"
#include "platform/simkit/simkit.h"
#include "simulation/CutSim.h"
#include "simulation/MWInterface.h"
#include "simulation/MWInterface_kit.h"
#include "simulation/sim.h"
#include "support/simkit_moves.h"
#include "trace/trace.h"

namespace {

constexpr double kTol = 0.01;
constexpr int kListMoves = 20000;

Trace *traceOf(const std::vector<std::pair<double, double>> &points) {
  Trace *t = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &t) != 0) return nullptr;
  for (const auto &[x, z] : points) {
    TracePoint p{};
    p.x = x;
    p.z = z;
    ringAppend(t, &p);
  }
  return t;
}

// The bar, its outer surface from z = -200 to -160 (beyond the passes' ends) cut into `teeth` saw
// teeth 0.5 deep.
SimkitStock *barWithTeeth(int teeth) {
  std::vector<std::pair<double, double>> points = {{0, -200}, {50, -200}};
  for (int k = 0; k < teeth; ++k) {
    const double z0 = -200.0 + 40.0 * k / teeth, z1 = -200.0 + 40.0 * (k + 1) / teeth;
    points.push_back({49.5, (z0 + z1) / 2});
    points.push_back({50, z1});
  }
  points.push_back({50, 0});
  points.push_back({0, 0});
  points.push_back({0, -200});
  Trace *t = traceOf(points);
  SimkitStock *stock = nullptr;
  simkitStockCreate(kTol, t, &stock);
  ringFree(&t);
  return stock;
}

SimkitTool *diamond() {
  TurnTool *insert = nullptr;
  if (ttoolCreate("CNMG", 0.8, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0, TURN_INSERT_DIAMOND, &insert) != 0)
    return nullptr;
  std::vector<std::pair<double, double>> points;
  const auto *first = static_cast<const RingNode *>(insert->linearOutline->used);
  const RingNode *n = first;
  do {
    const auto *p = static_cast<const TracePoint *>(n->data);
    points.push_back({p->y, p->x});   // the insert's y along the radius, its x along the axis
    n = n->next;
  } while (n != first);
  ttoolFree(&insert);
  Trace *t = traceOf(points);
  SimkitTool *tool = nullptr;
  simkitToolCreate(kTol, t, &tool);
  ringFree(&t);
  return tool;
}

const std::vector<testsupport::KitMove> &roughingList() {
  static const std::vector<testsupport::KitMove> moves = testsupport::roughingMoves(kListMoves);
  return moves;
}

int cut(SimkitStock *stock, const SimkitTool *tool, const std::vector<testsupport::KitMove> &moves, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const testsupport::KitMove &m = moves[i];
    const Point3 a{m.x0, 0, m.z0}, b{m.x1, 0, m.z1};
    const int status = simkitCutMove(stock, tool, nullptr, &a, &b, m.transfer, nullptr);
    if (status != 0) return status;
  }
  return 0;
}

uint64_t checksumOf(const SimkitStock *stock, int64_t *vertices) {
  double area = 0;
  simkitStockArea(stock, &area);
  simkitStockVertexCount(stock, vertices);
  return uint64_t(std::llround(area * 1e3)) * 31 + uint64_t(*vertices);
}

// Cuts the first n moves of the list into a fresh copy of the bar each iteration.
void runCuts(benchmark::State &state, SimkitStock *bar, size_t n) {
  SimkitTool *tool = diamond();
  if (bar == nullptr || tool == nullptr) {
    state.SkipWithError("set-up failed");
    simkitStockFree(&bar);
    simkitToolFree(&tool);
    return;
  }
  const std::vector<testsupport::KitMove> &moves = roughingList();
  uint64_t checksum = 0;
  int64_t vertices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SimkitStock *work = nullptr;
    simkitStockCopy(bar, &work);
    state.ResumeTiming();
    if (cut(work, tool, moves, n) != 0) {
      state.SkipWithError("cut failed");
      simkitStockFree(&work);
      break;
    }
    state.PauseTiming();
    const uint64_t sum = checksumOf(work, &vertices);
    if (checksum != 0 && sum != checksum) state.SkipWithError("the cut stock differs between iterations");
    checksum = sum;
    simkitStockFree(&work);
    state.ResumeTiming();
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.counters["vertices"] = benchmark::Counter(double(vertices));
  state.counters["moves_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
  state.SetComplexityN(int64_t(n));
  simkitStockFree(&bar);
  simkitToolFree(&tool);
}

void BM_SimkitRoughing(benchmark::State &state) {
  bsInitTolerances(1);
  runCuts(state, barWithTeeth(0), size_t(state.range(0)));
}
BENCHMARK(BM_SimkitRoughing)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The first 5,000 moves (the passes cut z from 2 to -150 at the bar's top) on bars whose teeth
// put thousands of vertices where those moves never reach.
void BM_SimkitRoughingFarVertices(benchmark::State &state) {
  bsInitTolerances(1);
  runCuts(state, barWithTeeth(int(state.range(0))), 5000);
  state.counters["teeth"] = benchmark::Counter(double(state.range(0)));
}
BENCHMARK(BM_SimkitRoughingFarVertices)->Arg(0)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The bar after the whole list, made once.
SimkitStock *roughedBar() {
  SimkitStock *bar = barWithTeeth(0);
  SimkitTool *tool = diamond();
  if (bar == nullptr || tool == nullptr || cut(bar, tool, roughingList(), roughingList().size()) != 0)
    simkitStockFree(&bar);
  simkitToolFree(&tool);
  return bar;
}

void BM_SimkitRevolve(benchmark::State &state) {
  bsInitTolerances(1);
  SimkitStock *bar = roughedBar();
  if (bar == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  const int facets = int(state.range(0));
  int triangles = 0;
  for (auto _ : state) {
    Mesh *mesh = nullptr;
    if (simkitStockMesh(bar, facets, &mesh) != 0) {
      state.SkipWithError("revolve failed");
      break;
    }
    triangles = mesh->triangleCount;
    meshFree(&mesh);
  }
  state.counters["triangles"] = benchmark::Counter(triangles);
  state.SetComplexityN(facets);
  simkitStockFree(&bar);
}
BENCHMARK(BM_SimkitRevolve)->Arg(36)->Arg(144)->Arg(576)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The binary STL file at a facet tolerance of 1e-2 and 1e-3 (range in micrometres).
void BM_SimkitWriteStl(benchmark::State &state) {
  bsInitTolerances(1);
  SimkitStock *bar = roughedBar();
  char folder[] = "/tmp/spindara_bench_XXXXXX";
  if (bar == nullptr || mkdtemp(folder) == nullptr) {
    state.SkipWithError("set-up failed");
    simkitStockFree(&bar);
    return;
  }
  const std::string path = std::string(folder) + "/stock.stl";
  const double tolerance = double(state.range(0)) * 1e-3;
  int facets = 0;
  simkitStockFacetsFor(bar, tolerance, &facets);
  for (auto _ : state) {
    if (simkitStockWriteStl(bar, tolerance, "ZQ Simulation Model", path.c_str()) != 0) {
      state.SkipWithError("STL failed");
      break;
    }
  }
  state.counters["facets"] = benchmark::Counter(facets);
  state.SetComplexityN(facets);
  unlink(path.c_str());
  rmdir(folder);
  simkitStockFree(&bar);
}
BENCHMARK(BM_SimkitWriteStl)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

SimkitTool *drill() {
  DrillTool *d = nullptr;
  if (DToolCreate("Drill", 0, 6, 30, 40, 118, 0, 0, 0, 0, 0, &d) != 0) return nullptr;
  SimkitTool *tool = nullptr;
  simkitToolCreateDrill(kTol, d->profile, &tool);
  DToolFree(&d);
  return tool;
}

// A radial hole 10 deep into the bar at hole k of 100: ten rows along z, ten angles round.
int drillHole(SimkitStock *bar, const SimkitTool *tool, int k) {
  const double angle = 2.0 * 3.14159265358979 * (k % 10) / 10.0, z = -190.0 + 20.0 * (k / 10);
  const Point3 axis{std::cos(angle), std::sin(angle), 0};
  const Point3 from{55 * axis.x, 55 * axis.y, z}, to{40 * axis.x, 40 * axis.y, z};
  return simkitCutDrillMove(bar, tool, nullptr, &from, &to, &axis, 0, nullptr);
}

void BM_SimkitOffAxisHoles(benchmark::State &state) {
  bsInitTolerances(1);
  SimkitTool *tool = drill();
  int64_t booleans = 0, faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SimkitStock *bar = barWithTeeth(0);
    state.ResumeTiming();
    for (int k = 0; k < 100; ++k)
      if (tool == nullptr || bar == nullptr || drillHole(bar, tool, k) != 0) {
        state.SkipWithError("hole failed");
        break;
      }
    state.PauseTiming();
    simkitStockBooleanCount(bar, &booleans);
    simkitStockFaceCount(bar, &faces);
    simkitStockFree(&bar);
    state.ResumeTiming();
  }
  state.counters["s_per_hole"] = benchmark::Counter(100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["booleans"] = benchmark::Counter(double(booleans));
  state.counters["faces"] = benchmark::Counter(double(faces));
  simkitToolFree(&tool);
}
BENCHMARK(BM_SimkitOffAxisHoles)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first 2,000 roughing moves on the bar made a solid by one off-axis hole, the stock looked at
// (as drawing does) every `range` moves, 0 only when the operation ends.
void BM_SimkitSolidTurning(benchmark::State &state) {
  bsInitTolerances(1);
  SimkitTool *tool = diamond(), *hole = drill();
  const std::vector<testsupport::KitMove> &moves = roughingList();
  const size_t n = 2000, every = size_t(state.range(0));
  int64_t booleans = 0;
  double volume = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SimkitStock *bar = barWithTeeth(0);
    int64_t before = 0;
    if (bar == nullptr || tool == nullptr || hole == nullptr || drillHole(bar, hole, 0) != 0) {
      state.SkipWithError("set-up failed");
      simkitStockFree(&bar);
      break;
    }
    simkitStockBooleanCount(bar, &before);
    state.ResumeTiming();
    for (size_t i = 0; i < n; ++i) {
      const testsupport::KitMove &m = moves[i];
      const Point3 a{m.x0, 0, m.z0}, b{m.x1, 0, m.z1};
      int status = simkitCutMove(bar, tool, nullptr, &a, &b, m.transfer, nullptr);
      if (status == 0 && every != 0 && (i + 1) % every == 0) status = simkitStockFlush(bar);
      if (status != 0) {
        state.SkipWithError("cut failed");
        break;
      }
    }
    simkitStockFlush(bar);
    state.PauseTiming();
    simkitStockBooleanCount(bar, &booleans);
    booleans -= before;
    simkitStockVolume(bar, &volume);
    simkitStockFree(&bar);
    state.ResumeTiming();
  }
  state.counters["moves"] = benchmark::Counter(double(n));
  state.counters["booleans"] = benchmark::Counter(double(booleans));
  state.counters["volume"] = benchmark::Counter(volume);
  simkitToolFree(&tool);
  simkitToolFree(&hole);
}
BENCHMARK(BM_SimkitSolidTurning)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first n moves of the roughing list as a turning operation stepped through the bridge into
// a fresh kit model of the bar each iteration, and the model saved after the operation.
void BM_KitBridgeRoughing(benchmark::State &state) {
  bsInitTolerances(1);
  MWInterfaceInit();
  const size_t n = size_t(state.range(0));
  const std::vector<testsupport::KitMove> &moves = roughingList();
  ClsList *cls = nullptr;
  clsCreate(&cls);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) cls->matrix[i] = identity[i];
  const Point3 start{moves[0].x0, 0, moves[0].z0};
  clsAddPoint(&start, cls);
  for (size_t i = 0; i < n; ++i) {
    clsAddMotionForFeedKind(moves[i].transfer ? FEED_TRANSFER : FEED_CUT, cls);
    const Point3 p{moves[i].x1, 0, moves[i].z1};
    clsAddPoint(&p, cls);
  }
  TurnTool *insert = nullptr;
  ttoolCreate("CNMG", 0.8, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0, TURN_INSERT_DIAMOND, &insert);
  ToolRef *ref = nullptr;
  ToolCreate(TOOL_KIND_TURN, insert, 0, nullptr, nullptr, nullptr, &ref);
  TurnCutParams cut{};
  TurnEngRetParams engRet{};
  ClearancePlane clearance{};
  MopFeeds feeds{};
  Mop *op = nullptr;
  mopCreateTurn(MOP_TURN_ROUGHING, "Rough", ref, &cut, &engRet, &clearance, &clearance, &clearance, &feeds, nullptr,
                cls, &op);
  clsFree(&cls);
  char dir[] = "/tmp/spindara_bench_XXXXXX";
  if (!op || !mkdtemp(dir)) {
    state.SkipWithError("set-up failed");
    mopFree(&op);
    ToolFree(&ref);
    return;
  }
  op->programmedPoint = 1;
  const std::string snapshot = std::string(dir) + "/SD1.sds";
  Ring *ops = nullptr;
  ringCreate(int(sizeof(Mop *)), &ops);
  ringAppend(ops, &op);
  double volume = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Stock *stock = static_cast<Stock *>(std::calloc(1, sizeof(Stock)));
    stock->kind = STOCK_TURN_PROFILE;
    stock->metric = 1;
    stock->profile = traceOf({{0, -200}, {50, -200}, {50, 0}, {0, 0}, {0, -200}});
    stock->model = static_cast<CutSimModel *>(std::calloc(1, sizeof(CutSimModel)));
    stock->model->kind = CUTSIM_SOLID;
    stock->model->verifyMode = 1;
    int status = MWInterfaceCreateModel(1, 5, nullptr, stock, stock->model);
    SimStepper *stepper = nullptr;
    if (status == 0) status = simCreateStepper(ops, stock, 1, &stepper);
    state.ResumeTiming();
    int end = 0;
    if (status == 0) status = simStartOperation(stepper, &end);
    if (status == 0) status = MWInterfaceSelectTurnTool(5, stepper);
    while (status == 0 && stepper->operationActive) {
      status = simNextPosition(stepper, &end);
      if (status == 0) status = MWInterfaceCutTurnMove(stepper, end);
    }
    if (status == 0) status = MWInterfaceSaveModel(snapshot.c_str(), stock);
    state.PauseTiming();
    if (status != 0) state.SkipWithError("the bridge failed");
    if (status == 0) simkitStockVolume(stock->model->kit->stockSolid->stock, &volume);
    simFreeStepper(&stepper);
    stockFree(&stock);
    state.ResumeTiming();
    if (status != 0) break;
  }
  state.counters["volume"] = benchmark::Counter(volume);
  state.counters["moves_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
  state.SetComplexityN(int64_t(n));
  std::remove(snapshot.c_str());
  rmdir(dir);
  ringFree(&ops);
  mopFree(&op);
  ToolFree(&ref);
  MWInterfaceStopKit();
}
BENCHMARK(BM_KitBridgeRoughing)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
