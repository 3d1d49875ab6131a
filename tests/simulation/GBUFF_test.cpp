/*
 * Exercises the height grid from creation to release and compares the struct's fields with values
 * worked out by hand. Grids for the geometry, flag and box tests come from GBUFFCreateForStock,
 * which supplies a flag array; GBUFFCreate leaves that array null and serves the failure cases.
 * Tests share no grid, so they can run in any order.
 */
#include "simulation/GBUFF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/status.h"

namespace {

// Frees its grid at scope exit, also when an ASSERT returns early. A grid needs a single owner,
// since a copy would free the same pointer again.
struct OwnedGrid {
  GBuff *g = nullptr;
  ~OwnedGrid() { GBUFFFree(&g); }
};

// Cells lie column by column with j running fastest: with countY 13, cell (2, 3) is at 3 + 2 * 13
// = 29.
float heightAt(const GBuff *g, int i, int j) { return g->heights[j + i * g->countY]; }

TEST(GBuffBlock, CountsWallsAndTopFollowTheBoxMarginsAndCell) {
  struct Case {
    const char *name;
    BBox box;
    Point3 margins;
    double cell;
    int countX, countY;
    double minX, minY, maxX, maxY, top;
    // The x and y ranges, inclusive, of the cells at the top; the others hold the bottom.
    int topI0, topI1, topJ0, topJ1;
  };
  // Each dividend is the extent plus both margins plus one cell, so 10 + 2 * 1 + 1 = 13 in the
  // margins case. An even count then gains one and an odd count two, which leaves it odd. The grid
  // starts one cell before the widened box, so index 0 holds the bottom and index 1 lies on the
  // edge: -2 + 1 = -1, and index 13 gives 11.
  const Case cases[] = {
      // int(11 / 1) + 1 = 12, even: + 0, + 1.
      {"unit cells", {0, 0, 0, 10, 10, 5}, {0, 0, 0}, 1.0, 13, 13, -1, -1, 10, 10, 5, 1, 11, 1, 11},
      // x: int(13 / 1) + 1 = 14 -> 15; y: int(12 / 1) + 1 = 13 -> 14 -> 15; the margin cells are top.
      {"margins", {0, 0, 0, 10, 10, 5}, {1, 0.5, 2}, 1.0, 15, 15, -2, -1.5, 11, 10.5, 7, 1, 13, 1, 12},
      // int(6.5 / 0.5) + 1 = 14 -> 15 across x; int(4.5 / 0.5) + 1 = 10 -> 11 across y.
      {"half cells", {0, 0, -1, 6, 4, 2}, {0, 0, 0}, 0.5, 15, 11, -0.5, -0.5, 6, 4, 2, 1, 13, 1, 9},
      // Already odd: int(3 / 1) + 1 = 4 -> 5.
      {"odd already", {0, 0, 0, 2, 2, 1}, {0, 0, 0}, 1.0, 5, 5, -1, -1, 2, 2, 1, 1, 3, 1, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedGrid grid;
    ASSERT_EQ(GBUFFCreateForStock(&c.box, &c.margins, 0.01, c.cell, &grid.g), ST_OK);
    const GBuff *g = grid.g;
    EXPECT_EQ(g->countX, c.countX);
    EXPECT_EQ(g->countY, c.countY);
    EXPECT_EQ(g->cellCapacity, c.countX * c.countY);
    EXPECT_EQ(g->countX % 2, 1);
    EXPECT_EQ(g->countY % 2, 1);
    EXPECT_DOUBLE_EQ(g->minX, c.minX);
    EXPECT_DOUBLE_EQ(g->minY, c.minY);
    EXPECT_DOUBLE_EQ(g->maxX, c.maxX);
    EXPECT_DOUBLE_EQ(g->maxY, c.maxY);
    // The z margin raises the top only: in the margins case the bottom stays 0 while the top goes
    // from 5 to 7.
    EXPECT_DOUBLE_EQ(g->minZ, c.box.minZ);
    EXPECT_DOUBLE_EQ(g->maxZ, c.top);
    EXPECT_DOUBLE_EQ(g->baseZ, c.box.minZ);
    EXPECT_DOUBLE_EQ(g->tolerance, 0.01);
    EXPECT_EQ(g->contentKind, GBUFF_CONTENT_BLOCK);
    EXPECT_EQ(g->scanFlags, GBUFF_SCAN_HEIGHTS);
    EXPECT_EQ(g->decimation, 1);
    EXPECT_EQ(g->decimation2, 3);
    // Eight triangles for each block of two by two steps: 13 x 13 gives 6 * 6 * 8 = 288. Odd
    // counts make both halvings exact.
    EXPECT_EQ(g->triangleBudget, (c.countX - 1) / 2 * ((c.countY - 1) / 2) * 8);
    ASSERT_NE(g->cellFlags, nullptr);
    for (int i = 0; i < g->countX; ++i) {
      for (int j = 0; j < g->countY; ++j) {
        const bool top = i >= c.topI0 && i <= c.topI1 && j >= c.topJ0 && j <= c.topJ1;
        ASSERT_EQ(heightAt(g, i, j), float(top ? c.top : c.box.minZ)) << i << " " << j;
        ASSERT_EQ(g->cellFlags[j + i * g->countY], 0);
      }
    }
  }
}

TEST(GBuffBlock, BadSizesAllocateNothing) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const Point3 none{0, 0, 0};
  struct Case {
    const char *name;
    BBox box;
    Point3 margins;
    double cell;
    int status;
  };
  // Converting a NaN or out-of-range double to int is undefined, so such input must be refused
  // before a count is formed. Margins count twice, so -3 turns an extent of 1 into -5.
  const Case cases[] = {
      {"cell at the limit", {0, 0, 0, 1, 1, 1}, none, 1e-14, ST_BAD_ARGS},
      {"NaN cell", {0, 0, 0, 1, 1, 1}, none, nan, ST_BAD_ARGS},
      {"infinite cell", {0, 0, 0, 1, 1, 1}, none, inf, ST_BAD_ARGS},
      {"NaN box", {0, nan, 0, 1, 1, 1}, none, 0.1, ST_BAD_ARGS},
      {"infinite box", {0, 0, 0, inf, 1, 1}, none, 0.1, ST_BAD_ARGS},
      {"infinite top", {0, 0, 0, 1, 1, inf}, none, 0.1, ST_BAD_ARGS},
      {"NaN margin", {0, 0, 0, 1, 1, 1}, {nan, 0, 0}, 0.1, ST_BAD_ARGS},
      {"negative extent", {0, 0, 0, 1, 1, 1}, {-3, 0, 0}, 0.1, ST_BAD_ARGS},
      // 2^31 cells along one side overflow an int.
      {"too many along x", {0, 0, 0, 3e9, 1, 1}, none, 1.0, ST_NO_MEMORY},
      // 65,539 x 65,539 cells: each count fits, their product does not.
      {"too many cells", {0, 0, 0, 65535, 65535, 1}, none, 1.0, ST_NO_MEMORY},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A non-null marker reveals any write to the output, even of null. It must never be
    // dereferenced or freed, hence no OwnedGrid here.
    GBuff *g = reinterpret_cast<GBuff *>(0x1);
    GBuff *before = g;
    EXPECT_EQ(GBUFFCreate(&c.box, &c.margins, 0.01, c.cell, &g), c.status);
    EXPECT_EQ(g, before) << "nothing handed out";
  }
  GBuff *g = nullptr;
  const BBox box{0, 0, 0, 1, 1, 1};
  EXPECT_EQ(GBUFFCreate(nullptr, &none, 0.01, 0.1, &g), ST_BAD_ARGS);
  EXPECT_EQ(GBUFFCreate(&box, nullptr, 0.01, 0.1, &g), ST_BAD_ARGS);
  EXPECT_EQ(GBUFFCreate(&box, &none, 0.01, 0.1, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(g, nullptr);
}

TEST(GBuffFlags, OperationsTouchOnlyTheirBits) {
  OwnedGrid grid;
  const BBox box{0, 0, 0, 2, 2, 1};
  const Point3 none{0, 0, 0};
  ASSERT_EQ(GBUFFCreateForStock(&box, &none, 0.01, 1.0, &grid.g), ST_OK);
  GBuff *g = grid.g;
  // With every bit set, any bit an operation clears shows up.
  for (int k = 0; k < g->cellCapacity; ++k) g->cellFlags[k] = int32_t(0xFFFFFFFFu);
  ASSERT_EQ(GBUFFClearCutMarks(g), ST_OK);
  // Bits 5 to 12 form 0x1FE0, and clearing them from 0xFFFFFFFF leaves 0xFFFFE01F.
  EXPECT_EQ(uint32_t(g->cellFlags[0]), 0xFFFFE01Fu) << "bits 0-4 and 13 up stay";
  ASSERT_EQ(GBUFFClearFlagBit1(g), ST_OK);
  // Clearing bit 1 turns the low 0x1F into 0x1D; reading the last cell shows that the pass reaches
  // the end.
  EXPECT_EQ(uint32_t(g->cellFlags[g->cellCapacity - 1]), 0xFFFFE01Du);
  ASSERT_EQ(GBUFFClearCellFlags(g), ST_OK);
  EXPECT_EQ(g->cellFlags[3], 0);

  g->cellFlags[2] = GBUFF_CUT_MARK_FEED | GBUFF_CELL_COVERED;
  g->heights[2] = 7;
  const int stamp = g->stamp;
  ASSERT_EQ(GBUFFReset(g), ST_OK);
  EXPECT_EQ(g->cellFlags[2], 0);
  EXPECT_EQ(g->heights[2], 0.0f);
  EXPECT_NE(g->stamp, stamp);

  for (auto op : {GBUFFClearCutMarks, GBUFFClearFlagBit1, GBUFFClearCellFlags, GBUFFReset})
    EXPECT_EQ(op(nullptr), ST_BAD_ARGS);
  // A grid without a flag array is left as it is.
  OwnedGrid bare;
  ASSERT_EQ(GBUFFCreate(&box, &none, 0.01, 1.0, &bare.g), ST_OK);
  EXPECT_EQ(GBUFFClearCutMarks(bare.g), ST_OK);
  EXPECT_EQ(bare.g->cellFlags, nullptr);

  // OwnedGrid relies on this when creation failed and its pointer is still null.
  GBuff *empty = nullptr;
  EXPECT_EQ(GBUFFFree(&empty), ST_OK);
  EXPECT_EQ(GBUFFFree(nullptr), ST_OK);
}

TEST(GBuffBox, TranslateInitAndBoxOrder) {
  OwnedGrid grid;
  const BBox box{0, 0, 0, 4, 2, 1};
  const Point3 none{0, 0, 0};
  ASSERT_EQ(GBUFFCreateForStock(&box, &none, 0.01, 1.0, &grid.g), ST_OK);
  GBuff *g = grid.g;
  const std::vector<float> before(g->heights, g->heights + g->cellCapacity);
  const int stamp = g->stamp;
  const Point3 v{1, -2, 0.5};
  GBUFFTranslate(g, &v);
  BBox moved;
  GBUFFGetBox(g, &moved);
  EXPECT_DOUBLE_EQ(moved.minX, -1 + 1);
  EXPECT_DOUBLE_EQ(moved.maxY, 2 - 2);
  EXPECT_DOUBLE_EQ(moved.minZ, 0.5);
  EXPECT_DOUBLE_EQ(moved.maxZ, 1.5);
  EXPECT_DOUBLE_EQ(g->baseZ, 0.5);
  // Exact comparison works because 0, 1 and 0.5 have exact float forms.
  for (int k = 0; k < g->cellCapacity; ++k) ASSERT_EQ(g->heights[k], before[size_t(k)] + 0.5f);
  EXPECT_NE(g->stamp, stamp);

  const BBox swapped{3, 4, 5, 0, 1, 2};
  GBUFFSetBox(g, &swapped);
  EXPECT_EQ(g->minX, 0);
  EXPECT_EQ(g->maxX, 3);
  EXPECT_EQ(g->minZ, 2);
  EXPECT_EQ(g->maxZ, 5);

  // Differs from the block kind set at creation, so a kind that survives GBUFFInit can be told
  // from one set back.
  g->contentKind = GBUFF_CONTENT_GEOMETRY;
  const int kept = g->stamp;
  // GBUFFInit drops the heights pointer without freeing the array, so both array addresses are
  // saved first and released at the end.
  float *heights = g->heights;
  int32_t *flags = g->cellFlags;
  GBUFFInit(g);
  EXPECT_EQ(g->stamp, kept);
  EXPECT_EQ(g->contentKind, GBUFF_CONTENT_GEOMETRY);
  EXPECT_EQ(g->heights, nullptr);
  EXPECT_EQ(g->countX, 0);
  EXPECT_EQ(g->decimation, 1);
  EXPECT_EQ(g->decimation2, 3);
  std::free(heights);
  std::free(flags);
}

}  // namespace
