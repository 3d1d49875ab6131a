#include "app/StockGridBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "doc_stock_fakes.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"

namespace {

using docstockfakes::FakeDialogs;
using docstockfakes::FakeHost;
using docstockfakes::ManagerBench;

// What a block shows: the sum of the heights of its cell centres when it was last sent.
double blockPicture(const GBuff *g, int x0, int x1, int y0, int y1) {
  double sum = 0;
  for (int i = x0; i <= x1; ++i)
    for (int j = y0; j <= y1; ++j) sum += double(g->heights[j + i * g->countY]) * (1 + i + 7 * j);
  return sum;
}

struct ShownGrid {
  std::vector<double> pictures;
  std::vector<int> ranges;   // four per block
  long long cellsSent = 0;
  int Refresh(StockGridBlocks &blocks, const GBuff *g, int stamp) {
    return blocks.Refresh(g, stamp, [&](int block, int x0, int x1, int y0, int y1) {
      if (pictures.size() <= size_t(block)) {
        pictures.resize(size_t(block) + 1);
        ranges.resize(4 * (size_t(block) + 1));
      }
      pictures[size_t(block)] = blockPicture(g, x0, x1, y0, y1);
      ranges[4 * size_t(block)] = x0, ranges[4 * size_t(block) + 1] = x1;
      ranges[4 * size_t(block) + 2] = y0, ranges[4 * size_t(block) + 3] = y1;
      cellsSent += (x1 - x0 + 1) * (y1 - y0 + 1);
    });
  }
  // Every block shows the grid as it is now.
  void ExpectCurrent(const GBuff *g) const {
    for (size_t b = 0; b < pictures.size(); ++b) {
      EXPECT_EQ(pictures[b], blockPicture(g, ranges[4 * b], ranges[4 * b + 1], ranges[4 * b + 2], ranges[4 * b + 3]))
          << "block " << b << " is stale";
    }
  }
};

struct GridBench {
  FakeHost host;
  FakeDialogs dialogs;
  ManagerBench ops;
  DocStock stock{&host, &dialogs};
  DocSimulation sim{&host, &stock};
  ShownGrid shown;
  std::vector<int> sentPerRedraw;
  GridBench() {
    host.manager = ops.man.get();
    host.fixedClock = false;
    dialogs.box = [](float *corner, float *lengths) {
      corner[0] = 0, corner[1] = 0, corner[2] = 0;
      lengths[0] = 2, lengths[1] = 2, lengths[2] = 1;
    };
    stock.OnBoxStock();
    host.hints.clear();
  }
  const GBuff *grid() { return stock.GetStock()->model->grid; }
  // The view's redraw: hint 0 re-sends what changed.
  void RedrawOnHint() {
    host.onUpdate = [this](int hint) {
      if (hint != SIM_HINT_REDRAW) return;
      sentPerRedraw.push_back(shown.Refresh(sim.GridBlocks(), grid(), stock.GetStock()->model->stamp));
    };
  }
};

TEST(StockGridBlocks, FirstRefreshSendsAllThenOnlyWhatAMoveMarked) {
  GridBench b;
  StockGridBlocks blocks;
  ShownGrid shown;
  const GBuff *g = b.grid();
  const int stamp = b.stock.GetStock()->model->stamp;
  const int all = shown.Refresh(blocks, g, stamp);
  EXPECT_EQ(all, blocks.BlockCount());
  EXPECT_GT(all, 100) << "a 2 x 2 stock at its cell size has many blocks";
  EXPECT_EQ(shown.Refresh(blocks, g, stamp), 0);
  blocks.MarkMove(g, Point3{1.0, 1.0, 0}, Point3{1.01, 1.0, 0}, 0.01);
  const int few = shown.Refresh(blocks, g, stamp);
  EXPECT_GE(few, 1);
  EXPECT_LE(few, 4);
  // A reloaded model (new stamp) is sent whole.
  EXPECT_EQ(shown.Refresh(blocks, g, stamp + 1), all);
}

TEST(StockGridBlocks, SimulateLeavesNoStaleBlockAndSendsLittlePerRedraw) {
  for (double speed : {0.5, 0.01}) {   // N = 50 and N = 1
    SCOPED_TRACE(speed);
    GridBench b;
    b.host.settings.simulationSpeedMax = 100;
    b.host.settings.simulationSpeed = speed;
    b.RedrawOnHint();
    b.shown.Refresh(b.sim.GridBlocks(), b.grid(), b.stock.GetStock()->model->stamp);
    b.ops.AddMill(1, 30, 0.5);
    b.ops.AddMill(1, 30, 0.25);
    b.sim.OnSimulate();
    ASSERT_FALSE(b.sentPerRedraw.empty());
    b.shown.ExpectCurrent(b.grid());
    // Whole only where an operation starts from its stored stock or its stock is stored; else the blocks under the tool
    // (radius 0.25 on a 2 x 2 stock) and its few moves.
    const int blocks = b.sim.GridBlocks().BlockCount();
    int whole = 0, most = 0;
    for (int n : b.sentPerRedraw) {
      if (n == blocks) ++whole;
      else most = std::max(most, n);
    }
    EXPECT_LE(whole, 2 * 3) << "at most a start and an end of each of the three operations";
    EXPECT_LE(most, blocks / 6);
  }
}

}  // namespace
