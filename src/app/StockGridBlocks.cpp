/*
 * Tracks which blocks of the height grid need sending to the display again. MarkMove turns a cut's
 * box into cells and then into block flags; Refresh sends the flagged blocks and clears them.
 * MarkMove does nothing until a Refresh has taken up the grid, and until then all_ stands for
 * every block, so no change is lost.
 */
#include "app/StockGridBlocks.h"

#include <algorithm>
#include <cmath>

#include "core/bs.h"
#include "simulation/GBUFF.h"

namespace {

// Cells beyond the swept box whose display triangles share a corner with a changed cell.
constexpr int kNeighbourCells = 2;

}  // namespace

bool StockGridBlocks::SameGrid(const GBuff *grid, int32_t modelStamp) const {
  return grid == grid_ && grid->countX == countX_ && grid->countY == countY_ && modelStamp == stamp_;
}

void StockGridBlocks::MarkMove(const GBuff *grid, const Point3 &from, const Point3 &to, double radius) {
  if (all_ || !grid || grid != grid_ || dirty_.empty() || !(grid->cellSize > 0)) return;
  const double r = std::max(0.0, radius);
  const double x0 = std::min(from.x, to.x) - r, x1 = std::max(from.x, to.x) + r;
  const double y0 = std::min(from.y, to.y) - r, y1 = std::max(from.y, to.y) + r;
  const auto cell = [grid](double v, double lo, int count) {
    const double c = std::floor((v - lo) / grid->cellSize);
    // Clamped while still a double, since converting an out-of-range double to int is undefined. A
    // move beyond the left edge gives -1 and, with the neighbour cells, still marks the first
    // blocks.
    return int(std::clamp(c, -1.0, double(count)));
  };
  const int i0 = std::max(0, cell(x0, grid->minX, grid->countX) - kNeighbourCells);
  const int i1 = std::min(grid->countX - 1, cell(x1, grid->minX, grid->countX) + kNeighbourCells);
  const int j0 = std::max(0, cell(y0, grid->minY, grid->countY) - kNeighbourCells);
  const int j1 = std::min(grid->countY - 1, cell(y1, grid->minY, grid->countY) + kNeighbourCells);
  if (i0 > i1 || j0 > j1) return;
  // A centre on a block's edge belongs to both blocks that draw up to it.
  const int bi0 = std::max(0, (i0 - 1) / kBlockCells), bi1 = std::min(blocksX_ - 1, i1 / kBlockCells);
  const int bj0 = std::max(0, (j0 - 1) / kBlockCells), bj1 = std::min(blocksY_ - 1, j1 / kBlockCells);
  for (int bj = bj0; bj <= bj1; ++bj) {
    for (int bi = bi0; bi <= bi1; ++bi) dirty_[size_t(bj) * size_t(blocksX_) + size_t(bi)] = 1;
  }
}

int StockGridBlocks::Refresh(const GBuff *grid, int32_t modelStamp,
                             const std::function<void(int, int, int, int, int)> &send) {
  if (!grid || grid->countX < 2 || grid->countY < 2) {
    grid_ = nullptr;
    dirty_.clear();
    blocksX_ = blocksY_ = 0;
    // Forgetting the grid makes the next usable one count as new, so it is sent whole.
    all_ = true;
    return 0;
  }
  if (!SameGrid(grid, modelStamp)) {
    grid_ = grid;
    countX_ = grid->countX;
    countY_ = grid->countY;
    stamp_ = modelStamp;
    // Blocks over the cell centres 0 .. count - 1: each draws up to the first centre of the next.
    blocksX_ = (countX_ - 2) / kBlockCells + 1;
    blocksY_ = (countY_ - 2) / kBlockCells + 1;
    dirty_.assign(size_t(blocksX_) * size_t(blocksY_), 0);
    all_ = true;
  }
  int sent = 0;
  for (int bj = 0; bj < blocksY_; ++bj) {
    for (int bi = 0; bi < blocksX_; ++bi) {
      uint8_t &d = dirty_[size_t(bj) * size_t(blocksX_) + size_t(bi)];
      if (!all_ && !d) continue;
      // Cleared even when all_ caused the send, so that marks set earlier do not send the block
      // again next time.
      d = 0;
      const int x0 = bi * kBlockCells, y0 = bj * kBlockCells;
      const int x1 = std::min(countX_ - 1, x0 + kBlockCells), y1 = std::min(countY_ - 1, y0 + kBlockCells);
      send(bj * blocksX_ + bi, x0, x1, y0, y1);
      ++sent;
    }
  }
  all_ = false;
  return sent;
}
