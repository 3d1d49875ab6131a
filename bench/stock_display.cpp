// Simulate of one long milling toolpath on the height-grid stock through the document's stepping
// loop, with the view's redraw at every N moves re-sending the blocks of cells the moves changed
// (StockGridBlocks). With N = 1 a redraw follows every move, so the cells re-sent must follow the
// moves, not moves x cells. Each size checks that N = 50 and N = 1 cut the same stock (the
// checksum of the heights) and that no redraw left a block stale, and reports the cells sent.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "app/StockGridBlocks.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "managers/mopman.h"
#include "model/CCsys.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"
#include "support/mill_tool.h"

namespace {

struct BenchHost : DocSimulationHost {
  DocSettings settings;
  std::string folder;
  std::time_t clock = 1700000000;
  std::vector<Mop *> selection;
  ClearancePlane clearance[2]{};
  MopFeeds feeds[2]{};
  uint8_t worldColor[3] = {255, 255, 0};
  CCsysList csys{worldColor};
  CMopMan *manager = nullptr;
  std::function<void(int)> onUpdate;

  DocSettings &Settings() override { return settings; }
  int SurfaceCount() override { return 1; }
  bool ModelExtents(BBox *box) override {
    *box = {0, 0, 0, 2, 2, 1};
    return true;
  }
  CCsysList *CoordinateSystems() override { return &csys; }
  CMopMan *OperationManager() override { return manager; }
  std::string TempFolder() override { return folder + "/"; }
  std::time_t Now() override { return clock++; }
  std::string StockUndoPath() override { return folder + "/ZQStockUndo"; }
  void UpdateViews(int hint, void *) override {
    if (onUpdate) onUpdate(hint);
  }
  std::vector<Mop *> &Selection() override { return selection; }
  ClearancePlane *CurrentClearance(int unit) override { return &clearance[unit]; }
  MopFeeds *CurrentFeeds(int unit) override { return &feeds[unit]; }
};

struct BoxDialogs : StockDialogs {
  bool BoxStock(float corner[3], float lengths[3]) override {
    corner[0] = corner[1] = corner[2] = 0;
    lengths[0] = lengths[1] = 2, lengths[2] = 1;
    return true;
  }
};

double blockSum(const GBuff *g, int x0, int x1, int y0, int y1) {
  double sum = 0;
  for (int i = x0; i <= x1; ++i)
    for (int j = y0; j <= y1; ++j) sum += g->heights[j + i * g->countY];
  return sum;
}

struct Run {
  double heights = 0;       // the cut stock's checksum
  long long cellsSent = 0;  // by all redraws after the first
  long long redraws = 0;
  bool stale = false;
  long long gridCells = 0;
};

// A zigzag of `moves` cutting moves at depth 0.5 over the stock, with a tool of radius 0.02.
Run simulate(int moves, int everyN) {
  Run run;
  char folder[] = "/tmp/spindara_bench_XXXXXX";
  if (!mkdtemp(folder)) return run;
  {
    BenchHost host;
    host.folder = folder;
    host.settings.simulationSpeedMax = everyN;
    host.settings.simulationSpeed = 1.0;
    MopDocument managerDoc;
    MopSheets sheets;
    MopDrivers drivers;
    CMopMan man(&managerDoc, &sheets, &drivers);
    host.manager = &man;
    BoxDialogs dialogs;
    DocStock stock(&host, &dialogs);
    DocSimulation sim(&host, &stock);
    stock.OnBoxStock();
    MillTool mill = testsupport::flatTool(0.02);
    ToolRef tool{TOOL_KIND_MILL, nullptr, &mill};
    ClsList *cls = nullptr;
    clsCreate(&cls);
    cls->matrix[0] = cls->matrix[4] = cls->matrix[8] = 1.0;
    const int perLine = 200;
    for (int k = 0; k <= moves; ++k) {
      const int line = k / perLine, at = k % perLine;
      const double x = 0.05 + 1.9 * (line % 2 ? perLine - at : at) / perLine;
      const Point3 p{x, 0.05 + 1.9 * std::fmod(line * 0.005, 1.0), 0.5};
      clsAddPoint(&p, cls);
    }
    MillCutParams cut{};
    MillEngRetParams engRet{};
    Mop *op = nullptr;
    mopCreateMill(1, "zigzag", &tool, &cut, &engRet, &host.clearance[0], &host.feeds[0], nullptr, cls, &op);
    clsFree(&cls);
    man.AddOperation(op);
    host.selection = {op};
    // The view's pictures of the blocks.
    std::vector<double> shown;
    std::vector<int> ranges;
    const auto refresh = [&]() {
      const Stock *s = stock.GetStock();
      const GBuff *g = s->model->grid;
      return sim.GridBlocks().Refresh(g, s->model->stamp, [&](int b, int x0, int x1, int y0, int y1) {
        if (shown.size() <= size_t(b)) shown.resize(size_t(b) + 1), ranges.resize(4 * (size_t(b) + 1));
        shown[size_t(b)] = blockSum(g, x0, x1, y0, y1);
        ranges[4 * size_t(b)] = x0, ranges[4 * size_t(b) + 1] = x1, ranges[4 * size_t(b) + 2] = y0;
        ranges[4 * size_t(b) + 3] = y1;
        run.cellsSent += (long long)(x1 - x0 + 1) * (y1 - y0 + 1);
      });
    };
    refresh();
    run.cellsSent = 0;
    host.onUpdate = [&](int hint) {
      if (hint != SIM_HINT_REDRAW) return;
      ++run.redraws;
      refresh();
    };
    sim.OnSimulate();
    const GBuff *g = stock.GetStock()->model->grid;
    run.gridCells = (long long)g->countX * g->countY;
    run.heights = blockSum(g, 0, g->countX - 1, 0, g->countY - 1);
    for (size_t b = 0; b < shown.size(); ++b) {
      const double now = blockSum(g, ranges[4 * b], ranges[4 * b + 1], ranges[4 * b + 2], ranges[4 * b + 3]);
      if (shown[b] != now) run.stale = true;
    }
  }
  const std::string cleanup = std::string("rm -rf ") + folder;
  if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder);
  return run;
}

std::map<int, double> g_checksums;   // per size: the cut stock of N = 50, which N = 1 must match

void BM_SimulateRedraws(benchmark::State &state) {
  const int moves = int(state.range(0)), everyN = int(state.range(1));
  Run run;
  for (auto _ : state) {
    run = simulate(moves, everyN);
    benchmark::ClobberMemory();
  }
  if (run.stale) return state.SkipWithError("a redraw left a block stale");
  auto [known, inserted] = g_checksums.emplace(moves, run.heights);
  if (!inserted && known->second != run.heights) return state.SkipWithError("N = 1 cut another stock than N = 50");
  // Re-sending every block at every redraw would cost moves / N x cells; the blocks must keep
  // it to a few blocks per redraw.
  const double wholeGrid = double(run.redraws) * double(run.gridCells);
  if (everyN == 1 && double(run.cellsSent) > 0.1 * wholeGrid) return state.SkipWithError("redraws re-send the grid");
  state.counters["redraws"] = double(run.redraws);
  state.counters["cells_sent"] = double(run.cellsSent);
  state.counters["cells_per_redraw"] = run.redraws ? double(run.cellsSent) / double(run.redraws) : 0.0;
  state.counters["whole_grid_ratio"] = wholeGrid > 0 ? double(run.cellsSent) / wholeGrid : 0.0;
  std::printf("moves %d N %d checksum %.9g cells sent %lld\n", moves, everyN, run.heights, run.cellsSent);
  state.SetComplexityN(moves);
}

BENCHMARK(BM_SimulateRedraws)
    ->Args({50000, 50})
    ->Args({50000, 1})
    ->Args({200000, 50})
    ->Args({200000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
