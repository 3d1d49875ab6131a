/*
 * Marks a few cells of a 20 by 20 height grid and asks a scan for the lowest height inside a loop,
 * with islands left out and regions nested in them brought back. The same four trace nodes serve
 * every case; only their child links change between scans. The nodes borrow the rings owned by the
 * loops, and the cell flags are cleared before each scan.
 */
#include "simulation/GBUFFSCAN2D.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "simulation/GBUFF.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

struct Loop {
  Trace *t = nullptr;
  explicit Loop(const std::vector<std::array<double, 2>> &points) {
    EXPECT_EQ(ringCreate(sizeof(TracePoint), &t), ST_OK);
    for (auto p : points) {
      TracePoint tp{};
      tp.x = p[0], tp.y = p[1];
      EXPECT_EQ(ringAppend(t, &tp), ST_OK);
    }
  }
  ~Loop() { ringFree(&t); }
};

std::vector<std::array<double, 2>> square(double a, double b) { return {{a, a}, {b, a}, {b, b}, {a, b}, {a, a}}; }

// A node alone in its sibling list.
void single(TraceNest *n, Trace *loop) {
  n->trace = loop;
  // Linked to itself, so a walk round the siblings ends after one node.
  n->next = n->prev = n;
}

}  // namespace

TEST(GBuffScan2D, LowestInsideTheRegionOutsideItsIslands) {
  GBuff *g = nullptr;
  ASSERT_EQ(GBUFFCreateEmpty(&g), ST_OK);
  // The allocators are given only the grid, so the counts must be set first.
  g->countX = g->countY = 20;
  g->cellSize = g->stepX = g->stepY = 1.0;
  ASSERT_EQ(GBUFFAllocHeights(g), ST_OK);
  ASSERT_EQ(GBUFFAllocCellFlags(g), ST_OK);
  auto h = [g](int i, int j) -> float & { return g->heights[j + i * g->countY]; };
  for (int k = 0; k < g->cellCapacity; ++k) g->heights[k] = 10;
  h(0, 0) = 0;    // outside the region
  h(9, 9) = 1;    // inside the island
  h(4, 4) = 5;    // in the region
  h(15, 18) = 3;  // under the last point of the thin loop
  h(9, 18) = 2;   // inside the thin loop's row, under none of its points

  Loop outer(square(2, 16)), island(square(6, 12)), nested(square(8, 10));
  // All three y values round to 18 and the x values are 3 and 15, so the 2 at (9, 18) lies under
  // no point and must not be reported.
  Loop thin({{3, 17.9}, {15, 18.2}, {3, 18}});
  TraceNest region{}, hole{}, inner{}, row{};
  single(&region, outer.t);
  single(&hole, island.t);
  single(&inner, nested.t);
  single(&row, thin.t);
  struct Case {
    const char *name;
    bool withIsland, withNested;
    TraceNest *node;
    double expected;
  };
  const Case cases[] = {
      {"region alone", false, false, &region, 1.0},
      {"island keeps its inside out", true, false, &region, 5.0},
      {"the island's nested region is scanned", true, true, &region, 1.0},
      {"a loop within one row gives only its points", false, false, &row, 3.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    region.children = c.withIsland ? &hole : nullptr;
    hole.children = c.withNested ? &inner : nullptr;
    GBUFFClearCellFlags(g);
    double lowest = 100;
    ASSERT_EQ(GBUFFSCAN2DScan(c.node, g, &lowest), ST_OK);
    EXPECT_EQ(lowest, c.expected);
    // Cell 37 is i = 1, j = 17 (1 * 20 + 17), outside all the loops and still expected to be
    // flagged.
    EXPECT_TRUE(g->cellFlags[37] & GBUFF_CELL_SCANNED);
  }
  double lowest = 0;
  EXPECT_EQ(GBUFFSCAN2DScan(nullptr, g, &lowest), ST_BAD_ARGS);
  GBUFFFree(&g);
}
