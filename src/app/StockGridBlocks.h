#pragma once
// The height-grid stock on screen in blocks of cells. Each cut move marks the blocks it may have
// changed; a redraw re-sends only those, or every block when the grid is another one, has another
// size or was reloaded (a new model stamp: a snapshot loaded, a rewind, a new model). So the cost
// of a redraw follows the cells the moves touched, not the size of the grid.

#include <cstdint>
#include <functional>
#include <vector>

struct GBuff;
struct Point3;

class StockGridBlocks {
public:
  // Cells along one side of a block; an even count, so the display's 2 x 2 cell patterns of
  // neighbouring blocks meet.
  static constexpr int kBlockCells = 32;

  // Marks the blocks under the move's XY box grown by `radius` (grid coordinates).
  void MarkMove(const GBuff *grid, const Point3 &from, const Point3 &to, double radius);
  void MarkAll() { all_ = true; }
  // Calls send(block, firstX, lastX, firstY, lastY) (inclusive cell-centre indices) for each
  // block to re-send, then forgets them; returns the number sent.
  int Refresh(const GBuff *grid, int32_t modelStamp,
              const std::function<void(int block, int firstX, int lastX, int firstY, int lastY)> &send);
  int BlockCount() const { return blocksX_ * blocksY_; }
  int BlocksX() const { return blocksX_; }

private:
  bool SameGrid(const GBuff *grid, int32_t modelStamp) const;

  const GBuff *grid_ = nullptr;
  int32_t countX_ = 0, countY_ = 0, stamp_ = 0;
  int blocksX_ = 0, blocksY_ = 0;
  std::vector<uint8_t> dirty_;
  bool all_ = true;
};
