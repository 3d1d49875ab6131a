/*
 * Finds the lowest grid height inside a region with islands by an even-odd scanline fill over grid
 * indices. For a nest level, the edges of the loop and its islands go into one list, rows are
 * filled between sorted crossings, and the cells at the loop points are read as well.
 * GBUFFSCAN2DScan repeats this down the nest, carrying one running minimum through the levels.
 */
#include "simulation/GBUFFSCAN2D.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "simulation/GBUFF.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

// Rows are half open so that a corner shared by two edges counts once: an edge over rows 2 to 5 is
// active on 2, 3 and 4, and one over 5 to 8 takes over at 5.
struct Edge {
  int yLow, yHigh;   // active on rows yLow .. yHigh - 1
  double x;          // x index at the lower end
  double step;       // x indices per row
};

int64_t cellIndex(const GBuff *g, int64_t i, int64_t j) { return j + i * int64_t(g->countY); }

// The nearest index along an axis, clamped to the grid.
int nearest(double v, double origin, double cell, int count) {
  const double f = std::round((v - origin) / cell);
  // Also catches NaN. Both limits are tested before the conversion, so int never receives a value
  // out of range.
  if (!(f > 0)) return 0;
  return f >= count - 1 ? count - 1 : int(f);
}

template <class F>
void forEachPoint(const Trace *loop, F f) {
  if (!loop || !loop->used) return;
  const auto *first = static_cast<const RingNode *>(loop->used);
  const RingNode *node = first;
  do {
    f(*static_cast<const TracePoint *>(node->data));
    node = node->next;
  } while (node != first);
}

// Accepts a sibling list that closes on itself as well as one that ends in null.
template <class F>
void forEachChild(const TraceNest *node, F f) {
  if (!node || !node->children) return;
  const auto *first = static_cast<const TraceNest *>(node->children);
  const TraceNest *child = first;
  do {
    f(child);
    child = child->next;
  } while (child && child != first);
}

// Joins consecutive points only. No edge is added from the last visited point back to the first,
// so the loop's points must close it themselves.
void addLoopEdges(const GBuff *g, const Trace *loop, std::vector<Edge> *edges, int *yMin, int *yMax) {
  bool have = false;
  TracePoint previous{};
  forEachPoint(loop, [&](const TracePoint &p) {
    if (have) {
      const int ia = nearest(previous.x, g->minX, g->cellSize, g->countX);
      const int ja = nearest(previous.y, g->minY, g->cellSize, g->countY);
      const int ib = nearest(p.x, g->minX, g->cellSize, g->countX);
      const int jb = nearest(p.y, g->minY, g->cellSize, g->countY);
      // An edge whose ends round to the same row would be active on no row.
      if (ja != jb) {
        const bool aLow = ja < jb;
        const double dx = p.x - previous.x, dy = p.y - previous.y;
        // Signed to run upward from the lower end: from (0, 0) to (4, 8) it is 0.5 indices per
        // row. Ends that straddle a rounding limit can differ in row with almost no dy, and then
        // the step is 0.
        const double step = std::fabs(dy) <= 1e-14 ? 0.0 : (aLow ? dx : -dx) / std::fabs(dy);
        edges->push_back(Edge{std::min(ja, jb), std::max(ja, jb), double(aLow ? ia : ib), step});
        *yMin = std::min(*yMin, std::min(ja, jb));
        *yMax = std::max(*yMax, std::max(ja, jb));
      }
    }
    previous = p;
    have = true;
  });
}

// Half-open edges leave the topmost row without crossings, so the cells at its corners are read
// only here.
void lowerAtPoints(const GBuff *g, const Trace *loop, double *lowest) {
  forEachPoint(loop, [&](const TracePoint &p) {
    const int i = nearest(p.x, g->minX, g->cellSize, g->countX), j = nearest(p.y, g->minY, g->cellSize, g->countY);
    *lowest = std::min(*lowest, double(g->heights[cellIndex(g, i, j)]));
  });
}

int scanLevel(const TraceNest *node, GBuff *g, double *lowest) {
  // Island edges simply join the even-odd count. Outer crossings at 2 and 12 with island crossings
  // at 5 and 8 sort to 2, 5, 8, 12, so cells 2 to 5 and 8 to 12 are read.
  std::vector<Edge> edges;
  int yMin = g->countY, yMax = -1;
  addLoopEdges(g, node->trace, &edges, &yMin, &yMax);
  forEachChild(node, [&](const TraceNest *island) { addLoopEdges(g, island->trace, &edges, &yMin, &yMax); });
  if (g->cellFlags)
    for (int32_t k = 0; k < g->cellCapacity; ++k) g->cellFlags[k] |= GBUFF_CELL_SCANNED;
  std::vector<int> xs;
  for (int y = yMin; y <= yMax; ++y) {
    xs.clear();
    for (const Edge &e : edges)
      if (e.yLow <= y && y < e.yHigh) {
        const double x = std::round(e.x + e.step * (y - e.yLow));
        xs.push_back(int(std::clamp(x, 0.0, double(g->countX - 1))));
      }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2)
      for (int x = xs[k]; x <= xs[k + 1]; ++x) *lowest = std::min(*lowest, double(g->heights[cellIndex(g, x, y)]));
  }
  lowerAtPoints(g, node->trace, lowest);
  forEachChild(node, [&](const TraceNest *island) { lowerAtPoints(g, island->trace, lowest); });
  return ST_OK;
}

}  // namespace

// *lowest is input as well as output: the caller sets a start value, and it may already be lowered
// when memory runs out.
int GBUFFSCAN2DScan(const TraceNest *node, GBuff *grid, double *lowest) {
  if (!node || !grid || !lowest || !grid->heights || grid->countX <= 0 || grid->countY <= 0 || !(grid->cellSize > 0))
    return STATUS_ERR(ST_BAD_ARGS);
  try {
    for (const TraceNest *level = node; level;) {
      scanLevel(level, grid, lowest);
      const auto *island = static_cast<const TraceNest *>(level->children);
      level = island ? static_cast<const TraceNest *>(island->children) : nullptr;
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}
