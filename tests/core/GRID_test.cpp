#include "core/GRID.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/mesh.h"
#include "core/status.h"

namespace {

BBox makeBox(double x0, double y0, double z0, double x1, double y1, double z1) { return {x0, y0, z0, x1, y1, z1}; }

TEST(GRIDCreate, SizesCellsToAboutAHundredALongSide) {
  const struct {
    BBox box;
    double requested;
    double cell;
    int nx, ny;
  } cases[] = {
      {makeBox(0, 0, 0, 1000, 10, 1), 1.0, 10.0, 102, 3},   // 1000 / 1 > 100: cells of 10
      {makeBox(0, 0, 0, 50, 20, 1), 1.0, 1.0, 52, 22},
      {makeBox(0, 0, 0, 10, 1000, 1), 2.0, 10.0, 3, 102},
      {makeBox(5, 5, 0, 5, 5, 0), 1.0, 1.0, 2, 2},           // a single point: the margin only
  };
  for (const auto &c : cases) {
    Grid *grid = nullptr;
    ASSERT_EQ(GRIDCreate(GRID_VERTICES | GRID_TRIANGLES, nullptr, &c.box, c.requested, nullptr, &grid), ST_OK);
    EXPECT_DOUBLE_EQ(grid->cellSize, c.cell);
    EXPECT_EQ(grid->nx, c.nx);
    EXPECT_EQ(grid->ny, c.ny);
    EXPECT_DOUBLE_EQ(grid->minX, c.box.minX - c.cell);
    EXPECT_DOUBLE_EQ(grid->maxY, c.box.maxY + c.cell);
    EXPECT_EQ(grid->zMin, c.box.minZ);
    EXPECT_EQ(grid->zMax, c.box.maxZ);
    const GridCell &cell = grid->cells[grid->nx * grid->ny - 1];
    EXPECT_NE(cell.vertices, nullptr);
    EXPECT_NE(cell.triangles, nullptr);
    EXPECT_EQ(cell.edges, nullptr);
    EXPECT_EQ(cell.vertexOffsets, nullptr);
    GRIDFree(&grid);
    EXPECT_EQ(grid, nullptr);
  }
}

TEST(GRIDCreate, ArgumentsAndZRange) {
  Grid *grid = nullptr;
  const BBox box = makeBox(0, 0, 0, 10, 10, 10);
  EXPECT_EQ(GRIDCreate(GRID_VERTICES, nullptr, nullptr, 1.0, nullptr, &grid), ST_OK);   // nothing made
  EXPECT_EQ(grid, nullptr);
  EXPECT_EQ(GRIDCreate(GRID_VERTICES, nullptr, &box, 0.0, nullptr, &grid), ST_BAD_ARGS);
  EXPECT_EQ(GRIDCreate(GRID_VERTICES, nullptr, &box, NAN, nullptr, &grid), ST_BAD_ARGS);
  BBox empty;
  bsInitBox(&empty);
  EXPECT_EQ(GRIDCreate(GRID_VERTICES, nullptr, &empty, 1.0, nullptr, &grid), ST_BAD_ARGS);
  EXPECT_EQ(GRIDCreate(GRID_VERTICES, nullptr, &box, 1.0, nullptr, nullptr), ST_BAD_ARGS);
  const double z[2] = {2, 3};
  ASSERT_EQ(GRIDCreate(GRID_VERTICES, nullptr, &box, 1.0, z, &grid), ST_OK);
  EXPECT_EQ(grid->zMin, 2.0);
  EXPECT_EQ(grid->zMax, 3.0);
  GRIDFree(&grid);
  GRIDFree(&grid);
  GRIDFree(nullptr);
}

TEST(GRIDCellOfPoint, BordersBelongToTheLowerCell) {
  Grid *grid = nullptr;
  const BBox box = makeBox(0, 0, 0, 10, 10, 0);
  ASSERT_EQ(GRIDCreate(GRID_VERTICES, nullptr, &box, 1.0, nullptr, &grid), ST_OK);
  ASSERT_EQ(grid->minX, -1.0);
  const struct {
    Point3 p;
    int ix, iy;
  } cases[] = {
      {{3.0, 0.5, 0}, 3, 1},      // x = minX + 4 cells: the border of cells 3 and 4
      {{3.01, 0.5, 0}, 4, 1},
      {{-50, -50, 0}, 0, 0},      // clamped
      {{50, 50, 0}, 11, 11},
      {{NAN, 1e300, 0}, 0, 11},
  };
  for (const auto &c : cases) {
    int ix = -1, iy = -1;
    GRIDCellOfPoint(grid, &c.p, &ix, &iy);
    EXPECT_EQ(ix, c.ix) << c.p.x;
    EXPECT_EQ(iy, c.iy) << c.p.y;
  }
  GRIDFree(&grid);
}

// Two triangles that share a side, the second's copies of the shared corners moved by `jitter`
// (also across a cell border when the corners sit on one).
Mesh *pair(Point3 a, Point3 b, Point3 jitter) {
  int capacity = 2;
  Mesh *mesh = nullptr;
  EXPECT_EQ(meshCreate("pair", &capacity, &mesh), ST_OK);
  const Point3 a2 = {a.x + jitter.x, a.y + jitter.y, a.z + jitter.z};
  const Point3 b2 = {b.x + jitter.x, b.y + jitter.y, b.z + jitter.z};
  const Point3 first[3] = {a, b, {0, b.y + 1, 0}};   // x = 0 is the smallest x of the mesh
  const Point3 second[3] = {b2, a2, {b.x + 1, a.y, 0}};
  EXPECT_EQ(meshAddTriangle(first, nullptr, mesh), ST_OK);
  EXPECT_EQ(meshAddTriangle(second, nullptr, mesh), ST_OK);
  return mesh;
}

// Merges through a grid of cells of 1 over [0, 10] x [0, 10]; returns the merged vertex count.
int mergeOnGrid(Mesh *mesh) {
  Grid *grid = nullptr;
  const BBox box = makeBox(0, 0, -1, 10, 10, 1);
  EXPECT_EQ(GRIDCreate(GRID_VERTICES, nullptr, &box, 1.0, nullptr, &grid), ST_OK);
  for (int i = 0; i < mesh->vertexCount; ++i) EXPECT_EQ(GRIDAddVertex(grid, mesh->vertices + i), ST_OK);
  EXPECT_EQ(GRIDMergeVerticesByCell(mesh, grid), ST_OK);
  GRIDFree(&grid);
  int merged = 0;
  for (int i = 0; i < mesh->vertexCount; ++i) merged += (mesh->vertices[i].flags & MESH_VERTEX_DELETED) != 0;
  return merged;
}

TEST(GRIDMergeVerticesByCell, MergesWithinTheTolerance) {
  const struct {
    const char *name;
    Point3 a, b, jitter;
    int merged;
  } cases[] = {
      {"exact copies", {2.5, 2.5, 0}, {3.5, 2.5, 0}, {0, 0, 0}, 2},
      {"5e-7 apart", {2.5, 2.5, 0}, {3.5, 2.5, 0}, {5e-7, 0, 0}, 2},
      {"5e-7 apart in z", {2.5, 2.5, 0}, {3.5, 2.5, 0}, {0, 0, 5e-7}, 2},
      {"2e-6 apart", {2.5, 2.5, 0}, {3.5, 2.5, 0}, {2e-6, 0, 0}, 0},
      {"8e-7 on two axes (1.1e-6 apart)", {2.5, 2.5, 0}, {3.5, 2.5, 0}, {8e-7, 8e-7, 0}, 0},
      // The shared corners sit on the border x = 3 of cells 3 and 4; the copies fall on either side.
      // Cells of 1 from x = -1, a point's cell taken 1e-6 lower: the border of cells 3 and 4 lies
      // at x = 3 + 1e-6; the copies fall on either side of it.
      {"across a cell border", {3 + 7e-7, 2.5, 0}, {3 + 7e-7, 4.5, 0}, {6e-7, 0, 0}, 2},
      {"across a sorting bucket", {2 - 1e-7, 2.5, 0}, {2 - 1e-7, 4.5, 0}, {3e-7, 3e-7, 3e-7}, 2},
  };
  for (const auto &c : cases) {
    Mesh *mesh = pair(c.a, c.b, c.jitter);
    EXPECT_EQ(mergeOnGrid(mesh), c.merged) << c.name;
    if (c.merged == 2) {
      // The second triangle's side now joins the first one's corners.
      const MeshEdge *e = mesh->triangles[1].e0;
      EXPECT_EQ(e->from, &mesh->vertices[1]) << c.name;
      EXPECT_EQ(e->to, &mesh->vertices[0]) << c.name;
      EXPECT_EQ(mesh->vertices[0].edgeCount, 4) << c.name;
    }
    for (int i = 0; i < mesh->vertexCount; ++i) EXPECT_EQ(mesh->vertices[i].state, 1);
    meshFree(&mesh);
  }
}

TEST(GRIDMergeVerticesByCell, Arguments) {
  Mesh *mesh = pair({1, 1, 0}, {2, 1, 0}, {0, 0, 0});
  Grid *grid = nullptr;
  const BBox box = makeBox(0, 0, 5, 10, 10, 6);   // z range above every vertex: nothing filed
  ASSERT_EQ(GRIDCreate(GRID_VERTICES, nullptr, &box, 1.0, nullptr, &grid), ST_OK);
  for (int i = 0; i < mesh->vertexCount; ++i) EXPECT_EQ(GRIDAddVertex(grid, mesh->vertices + i), ST_OK);
  EXPECT_EQ(GRIDMergeVerticesByCell(mesh, grid), ST_BAD_ARGS);
  EXPECT_EQ(GRIDMergeVerticesByCell(nullptr, grid), ST_NULL_REF);
  EXPECT_EQ(GRIDMergeVerticesByCell(mesh, nullptr), ST_NULL_REF);
  EXPECT_EQ(GRIDMergeMeshVertices(nullptr), ST_NULL_REF);
  EXPECT_EQ(GRIDAddVertex(nullptr, mesh->vertices), ST_OK);
  GRIDFree(&grid);
  meshFree(&mesh);
}

// The merge through cells gives the pairwise merge's result on meshes whose copies are exact:
// the same vertices survive and every edge joins the same vertices.
TEST(GRIDMergeMeshVertices, AgreesWithThePairwiseMerge) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(0, 30);
  for (int units : {0, 1}) {
    int capacity = 600;
    Mesh *a = nullptr, *b = nullptr;
    ASSERT_EQ(meshCreate("a", &capacity, &a), ST_OK);
    ASSERT_EQ(meshCreate("b", &capacity, &b), ST_OK);
    a->units = b->units = units;
    for (int t = 0; t < capacity; ++t) {
      Point3 corners[3];
      for (Point3 &c : corners) c = {coordinate(random) * 0.5, coordinate(random) * 0.25, coordinate(random) * 0.1};
      ASSERT_EQ(meshAddTriangle(corners, nullptr, a), ST_OK);
      ASSERT_EQ(meshAddTriangle(corners, nullptr, b), ST_OK);
    }
    ASSERT_EQ(meshMergeVertices(a), ST_OK);
    ASSERT_EQ(GRIDMergeMeshVertices(b), ST_OK);
    for (int i = 0; i < a->vertexCount; ++i)
      ASSERT_EQ(a->vertices[i].flags & MESH_VERTEX_DELETED, b->vertices[i].flags & MESH_VERTEX_DELETED) << i;
    for (int i = 0; i < a->edgeCount; ++i) {
      EXPECT_EQ(a->edges[i].from - a->vertices, b->edges[i].from - b->vertices);
      EXPECT_EQ(a->edges[i].to - a->vertices, b->edges[i].to - b->vertices);
    }
    meshFree(&a);
    meshFree(&b);
  }
}

TEST(GRIDPointHash, BucketsFollowTheSinglePrecisionBits) {
  const Point3 p = {1.5, -2.25, 3.0};
  uint32_t bits[3];
  const float f[3] = {1.5f, -2.25f, 3.0f};
  for (int i = 0; i < 3; ++i) std::memcpy(&bits[i], &f[i], sizeof bits[i]);
  EXPECT_EQ(GRIDHashPoint(81397, &p), (bits[0] / 13u + bits[1] / 11u + bits[2] / 7u) % 81397u);
  // Both zeros land in one bucket; a difference below single precision does not count.
  const Point3 plus = {0.0, 1.0, 0.0}, minus = {-0.0, 1.0, -0.0}, close = {1.5 + 1e-12, -2.25, 3.0};
  EXPECT_EQ(GRIDHashPoint(81397, &plus), GRIDHashPoint(81397, &minus));
  EXPECT_EQ(GRIDHashPoint(81397, &close), GRIDHashPoint(81397, &p));
  EXPECT_EQ(GRIDHashPoint(0, &p), 0u);
  EXPECT_EQ(GRIDHashPoint(81397, nullptr), 0u);
}

TEST(GRIDPointHash, FindOrAddMergesWithinOneMillionthAndStopsWhenFull) {
  Grid *hash = nullptr;
  EXPECT_EQ(GRIDCreateHash(0, &hash), ST_BAD_ARGS);
  ASSERT_EQ(GRIDCreateHash(81397, &hash), ST_OK);
  EXPECT_EQ(hash->nx, 81397);
  EXPECT_EQ(hash->ny, 1);
  EXPECT_EQ(hash->cells[0].vertices, nullptr);

  MeshVertex vertices[3] = {};
  int count = 0;
  MeshVertex *v = nullptr, *w = nullptr;
  const Point3 onAxis = {0.0, 1.0, 0.0}, negZero = {-0.0, 1.0, -0.0};
  ASSERT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, &count, 3, &onAxis, &v), ST_OK);
  EXPECT_EQ(v, vertices);
  ASSERT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, &count, 3, &negZero, &w), ST_OK);
  EXPECT_EQ(w, v);
  EXPECT_EQ(count, 1);

  const Point3 a = {10, 20, 30}, b = {11, 20, 30}, c = {12, 20, 30};
  ASSERT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, &count, 3, &a, &v), ST_OK);
  ASSERT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, &count, 3, &b, &v), ST_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(v, vertices + 2);
  EXPECT_EQ(v->position.x, 11.0);
  const Point3 nearA = {10 + 1e-7, 20, 30 - 1e-7};   // the same single-precision bits
  ASSERT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, &count, 3, &nearA, &w), ST_OK);
  EXPECT_EQ(w, vertices + 1);
  // Full: an existing point is still found, a new one is refused and nothing is written.
  ASSERT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, &count, 3, &a, &w), ST_OK);
  EXPECT_EQ(w, vertices + 1);
  w = nullptr;
  EXPECT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, &count, 3, &c, &w), ST_BAD_ARGS);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(GRIDFindOrAddPoint(hash, 81398, vertices, &count, 9, &c, &w), ST_BAD_ARGS);
  EXPECT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, nullptr, 9, &c, &w), ST_BAD_ARGS);
  GRIDFree(&hash);
  EXPECT_EQ(hash, nullptr);
}

}  // namespace
