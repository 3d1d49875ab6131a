#include "simulation/GbuffTri_Fly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/status.h"
#include "simulation/GBUFF.h"
#include "support/part_bytes.h"
#include "support/recording_host.h"

namespace {

using testsupport::writtenBy;

struct OwnedGrid {
  GBuff *g = nullptr;
  ~OwnedGrid() { GBUFFFree(&g); }
};

// A grid of countX x countY unit cells from the origin, every height `height`, base 0.
GBuff *gridOf(int countX, int countY, float height, double tolerance = 0.01) {
  GBuff *g = nullptr;
  EXPECT_EQ(GBUFFCreateEmpty(&g), ST_OK);
  g->countX = countX;
  g->countY = countY;
  g->stepX = g->stepY = g->cellSize = 1;
  g->tolerance = tolerance;
  EXPECT_EQ(GBUFFAllocHeights(g), ST_OK);
  EXPECT_EQ(GBUFFAllocCellFlags(g), ST_OK);
  for (int k = 0; k < g->cellCapacity; ++k) g->heights[k] = height;
  return g;
}

void setHeight(GBuff *g, int i, int j, float h) { g->heights[j + i * g->countY] = h; }

std::string stlOf(const GBuff *g) {
  return writtenBy([g](SafeWriter *w) {
    EXPECT_EQ(GbuffTri_FlyWriteStl(w, g, 0, g->countX - 1, 0, g->countY - 1), ST_OK);
  });
}

struct Facet {
  Point3 normal;
  Point3 corner[3];
};

// The facets of an STL text, read back with the C library.
std::vector<Facet> facetsOf(const std::string &text) {
  std::vector<Facet> out;
  size_t at = 0;
  while ((at = text.find("FACET NORMAL", at)) != std::string::npos) {
    Facet f{};
    EXPECT_EQ(std::sscanf(text.c_str() + at, "FACET NORMAL %lf %lf %lf", &f.normal.x, &f.normal.y, &f.normal.z), 3);
    size_t v = at;
    for (Point3 &c : f.corner) {
      v = text.find("VERTEX", v) + 6;
      EXPECT_EQ(std::sscanf(text.c_str() + v, "%lf %lf %lf", &c.x, &c.y, &c.z), 3);
    }
    out.push_back(f);
    at = v;
  }
  return out;
}

// The z of (b - a) x (c - a): the corners' turn seen from above.
double upTurn(const Point3 &a, const Point3 &b, const Point3 &c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

TEST(GridStl, FlatBlockIsTwoUpwardFacetsInTheExactText) {
  OwnedGrid grid;
  grid.g = gridOf(3, 3, 2);
  const std::string facet1 =
      "  FACET NORMAL 0.000000e+00 0.000000e+00 1.000000e+00\n"
      "    OUTER LOOP\n"
      "      VERTEX   0.000000e+00 2.000000e+00 2.000000e+00\n"
      "      VERTEX   2.000000e+00 0.000000e+00 2.000000e+00\n"
      "      VERTEX   2.000000e+00 2.000000e+00 2.000000e+00\n"
      "    ENDLOOP\n"
      "  ENDFACET\n";
  // (NW, SE, SW) turned up: (NW, SW, SE).
  const std::string facet2 =
      "  FACET NORMAL 0.000000e+00 0.000000e+00 1.000000e+00\n"
      "    OUTER LOOP\n"
      "      VERTEX   0.000000e+00 2.000000e+00 2.000000e+00\n"
      "      VERTEX   0.000000e+00 0.000000e+00 2.000000e+00\n"
      "      VERTEX   2.000000e+00 0.000000e+00 2.000000e+00\n"
      "    ENDLOOP\n"
      "  ENDFACET\n";
  EXPECT_EQ(stlOf(grid.g), "SOLID\n" + facet1 + facet2 + "ENDSOLID\n");

  // At the base: only the frame lines.
  OwnedGrid base;
  base.g = gridOf(5, 5, 0);
  EXPECT_EQ(stlOf(base.g), "SOLID\nENDSOLID\n");
  // Below it as well, and negative numbers print with their sign.
  base.g->baseZ = 1;
  EXPECT_EQ(stlOf(base.g), "SOLID\nENDSOLID\n");
  base.g->minX = -1.5;
  for (int k = 0; k < base.g->cellCapacity; ++k) base.g->heights[k] = 1.25f;
  EXPECT_NE(stlOf(base.g).find("VERTEX   -1.500000e+00 4.000000e+00 1.250000e+00\n"), std::string::npos);
}

TEST(GridStl, BlocksTileTheGridAndEveryFacetFacesUp) {
  struct Case {
    const char *name;
    int countX, countY;
    int facets;
    double maxX, maxY;   // the largest vertex coordinates written
  };
  const Case cases[] = {
      {"5 x 5 flat", 5, 5, 8, 4, 4},
      // Even counts: the last column or row is in no block.
      {"4 x 3", 4, 3, 2, 2, 2},
      {"3 x 6", 3, 6, 4, 2, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedGrid grid;
    grid.g = gridOf(c.countX, c.countY, 3);
    const std::vector<Facet> facets = facetsOf(stlOf(grid.g));
    ASSERT_EQ(int(facets.size()), c.facets);
    double maxX = 0, maxY = 0;
    for (const Facet &f : facets) {
      EXPECT_GT(upTurn(f.corner[0], f.corner[1], f.corner[2]), 0);
      EXPECT_EQ(f.normal.z, 1.0);
      for (const Point3 &p : f.corner) maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
    EXPECT_EQ(maxX, c.maxX);
    EXPECT_EQ(maxY, c.maxY);
  }

  // A bumpy grid: every facet of every pattern turns up, and its normal agrees.
  OwnedGrid bumpy;
  bumpy.g = gridOf(9, 7, 0);
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 7; ++j) setHeight(bumpy.g, i, j, float(1 + 0.3 * ((i * 7 + j * 3) % 5) + 0.1 * (i % 2)));
  const std::vector<Facet> facets = facetsOf(stlOf(bumpy.g));
  ASSERT_GT(facets.size(), 24u);
  for (const Facet &f : facets) {
    EXPECT_GT(upTurn(f.corner[0], f.corner[1], f.corner[2]), 0);
    EXPECT_GT(f.normal.z, 0);
  }
}

TEST(GridStl, BentTopEdgeGivesSixTrianglesAndFlatnessIsStrict) {
  // Middle and bottom rows flat, the top edge bent at N: four triangles above, two below.
  OwnedGrid grid;
  grid.g = gridOf(3, 3, 1, 5.0);
  setHeight(grid.g, 1, 2, 1.25f);   // second difference 0.5 = 0.1 x tolerance: not flat
  std::vector<Facet> facets = facetsOf(stlOf(grid.g));
  ASSERT_EQ(facets.size(), 6u);
  int above = 0;
  for (const Facet &f : facets) {
    EXPECT_GT(upTurn(f.corner[0], f.corner[1], f.corner[2]), 0);
    bool upper = true;
    for (const Point3 &p : f.corner) upper = upper && p.y >= 1;
    above += upper;
  }
  EXPECT_EQ(above, 4);
  // A hair more tolerance and the block is flat again.
  grid.g->tolerance = 5.0001;
  EXPECT_EQ(facetsOf(stlOf(grid.g)).size(), 2u);
  EXPECT_EQ(GbuffTri_FlyIsFlat(grid.g, 1.0f, 1.25f, 1.0f), 1);
  grid.g->tolerance = 5.0;
  EXPECT_EQ(GbuffTri_FlyIsFlat(grid.g, 1.0f, 1.25f, 1.0f), 0);
  EXPECT_EQ(GbuffTri_FlyIsFlat(grid.g, 1.0f, 2.0f, 3.0f), 1) << "a straight slope is flat";

  // A bent middle row: the fan of eight.
  setHeight(grid.g, 1, 2, 1.0f);
  setHeight(grid.g, 1, 1, 3.0f);
  EXPECT_EQ(facetsOf(stlOf(grid.g)).size(), 8u);
}

TEST(GridStl, BadArguments) {
  OwnedGrid grid;
  grid.g = gridOf(3, 3, 1);
  SafeWriter w;
  EXPECT_EQ(GbuffTri_FlyWriteStl(nullptr, grid.g, 0, 2, 0, 2), ST_BAD_ARGS);
  EXPECT_EQ(GbuffTri_FlyWriteStl(&w, nullptr, 0, 2, 0, 2), ST_BAD_ARGS);
  // An index range beyond the grid is clipped to it.
  const std::string whole = stlOf(grid.g);
  EXPECT_EQ(writtenBy([&](SafeWriter *out) { EXPECT_EQ(GbuffTri_FlyWriteStl(out, grid.g, -5, 99, -5, 99), ST_OK); }),
            whole);
  EXPECT_EQ(GbuffTri_FlySetDecimation(nullptr, 1, 1), ST_BAD_ARGS);
  ASSERT_EQ(GbuffTri_FlySetDecimation(grid.g, 0, 0), ST_OK);
  EXPECT_EQ(grid.g->decimation, 1);
  EXPECT_EQ(grid.g->decimation2, 3);
  EXPECT_EQ(grid.g->triangleBudget, 8);
}

TEST(GridDraw, ColoursFollowTheCutMarks) {
  constexpr int32_t F = GBUFF_CUT_MARK_FEED, T = GBUFF_CUT_MARK_TRANSFER, O = 0;
  struct Case {
    const char *name;
    int32_t flags[3];
    double heights[3];
    int colour;
  };
  const Case cases[] = {
      {"no mark", {O, O, O}, {1, 1, 1}, 0},
      {"any transfer", {T, O, O}, {1, 1, 1}, 2},
      {"transfer wins", {F, F, T}, {1, 1, 1}, 2},
      {"all cut", {F, F, F}, {1, 2, 3}, 1},
      {"two cut, one below the free corner", {F, F, O}, {1, 2, 1.5}, 1},
      {"two cut, not below enough", {F, F, O}, {1.9995, 2, 2}, 0},
      {"two cut, the other marked corner below", {O, F, F}, {2, 2.5, 1.5}, 1},
      {"one cut below both", {O, F, O}, {2, 1, 1.998}, 1},
      {"one cut below one only", {O, O, F}, {2, 1, 1.5}, 0},
      {"other bits do not count", {GBUFF_CELL_COVERED | GBUFF_CELL_MARKED_FACE, O, O}, {1, 0, 0}, 0},
      {"another mark value", {0x80, 0x80, 0x80}, {1, 1, 1}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GbuffTri_FlySelectColor(c.flags, c.heights), c.colour);
  }
}

TEST(GridDraw, RecordingHostGetsColouredTrianglesAndTheBottom) {
  testsupport::RecordingHost host;
  OwnedGrid grid;
  grid.g = gridOf(3, 3, 2);
  for (int k = 0; k < grid.g->cellCapacity; ++k) grid.g->cellFlags[k] = GBUFF_CUT_MARK_FEED;
  GbuffTri_FlyDraw(grid.g, 0, 2, 0, 2);
  ASSERT_EQ(host.triangles.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    const testsupport::ShadedTriangle &t = host.triangles[k];
    const bool bottom = k % 2 == 1;
    EXPECT_EQ(t.gridColor, bottom ? 0 : 1);
    EXPECT_EQ(t.a.z, bottom ? 0.0 : 2.0);
    // The top faces up, the bottom under it faces down.
    EXPECT_EQ(upTurn(t.a, t.b, t.c) > 0, !bottom);
  }

  // Corners under the base are raised to it; a triangle touching the base has no bottom copy;
  // one wholly at the base is not drawn.
  host.triangles.clear();
  for (int k = 0; k < grid.g->cellCapacity; ++k) grid.g->heights[k] = -1;
  setHeight(grid.g, 2, 2, 3);   // NE
  grid.g->cellFlags[2 + 2 * 3] = GBUFF_CUT_MARK_TRANSFER;
  GbuffTri_FlyDraw(grid.g, 0, 2, 0, 2);
  ASSERT_FALSE(host.triangles.empty());
  for (const testsupport::ShadedTriangle &t : host.triangles) {
    EXPECT_GE(std::min({t.a.z, t.b.z, t.c.z}), 0.0);
    EXPECT_EQ(std::max({t.a.z, t.b.z, t.c.z}), 3.0) << "only triangles through NE rise above the base";
    EXPECT_EQ(t.gridColor, 2);
    EXPECT_GT(upTurn(t.a, t.b, t.c), 0);
  }
  host.triangles.clear();
  GbuffTri_FlyDraw(nullptr, 0, 2, 0, 2);
  EXPECT_TRUE(host.triangles.empty());
}

}  // namespace
