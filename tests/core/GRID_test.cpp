#include "core/GRID.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/MOFF.h"
#include "core/array.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/rapid/rapid.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "support/alloc_limit.h"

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
  const BBox flat = makeBox(5, 5, 0, 5, 5, 10);   // no extent in XY: no cell size to fall back on
  EXPECT_EQ(GRIDCreate(GRID_VERTICES, nullptr, &flat, 0.0, nullptr, &grid), ST_BAD_ARGS);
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

// Points within the tolerance used to be found only when their single-precision bits hashed to
// one bucket: across a power of two, zero or any bucket border they stayed apart.
TEST(GRIDPointHash, FindOrAddFindsPointsWhoseBitsHashApart) {
  const struct {
    const char *name;
    Point3 a, b;
    bool merge;
  } cases[] = {
      {"across a power of two", {1.0 - 4e-7, 3, 3}, {1.0 + 5e-7, 3, 3}, true},
      {"across zero on every axis", {-4e-7, -4e-7, -4e-7}, {4e-7, 4e-7, 4e-7}, true},
      {"across a hash cell", {1.6e-5 - 1e-7, 0.25, 0.25}, {1.6e-5 + 8e-7, 0.25, 0.25}, true},
      {"just inside the tolerance", {10.0, 10.0, 10.0}, {10.0 + 9.9e-7, 10.0, 10.0 - 9.9e-7}, true},
      {"large coordinates", {123456.75, -98765.5, 4096.0}, {123456.75 + 9e-7, -98765.5, 4096.0 - 9e-7}, true},
      {"just beyond the tolerance", {1.0, 1.0, 1.0}, {1.0 + 1.1e-6, 1.0, 1.0}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Grid *hash = nullptr;
    ASSERT_EQ(GRIDCreateHash(81397, &hash), ST_OK);
    MeshVertex vertices[2] = {};
    int count = 0;
    MeshVertex *v = nullptr, *w = nullptr;
    ASSERT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, &count, 2, &c.a, &v), ST_OK);
    ASSERT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, &count, 2, &c.b, &w), ST_OK);
    EXPECT_EQ(count, c.merge ? 1 : 2);
    EXPECT_EQ(w == v, c.merge);
    GRIDFree(&hash);
  }
}

// A point near two kept vertices takes the first kept one, as the linear search does.
TEST(GRIDPointHash, FindOrAddReturnsTheFirstKeptVertexInReach) {
  Grid *hash = nullptr;
  ASSERT_EQ(GRIDCreateHash(81397, &hash), ST_OK);
  MeshVertex vertices[3] = {};
  int count = 0;
  MeshVertex *v = nullptr;
  const Point3 first = {5.0 + 1.5e-6, 5, 5}, second = {5.0, 5, 5}, between = {5.0 + 0.75e-6, 5, 5};
  ASSERT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, &count, 3, &first, &v), ST_OK);
  ASSERT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, &count, 3, &second, &v), ST_OK);
  ASSERT_EQ(count, 2);
  ASSERT_EQ(GRIDFindOrAddPoint(hash, 81397, vertices, &count, 3, &between, &v), ST_OK);
  EXPECT_EQ(v, vertices);
  MeshVertex points[3] = {};
  int n = 0;
  for (const Point3 &p : {first, second, between}) ASSERT_EQ(meshFindOrAddPoint(points, &n, 3, &p, &v), ST_OK);
  EXPECT_EQ(v, points);
  GRIDFree(&hash);
}

// ---------------------------------------------------------------------------------------------
// Offset kinds, filing, collection along a segment, collision holder and statistics.

// A geometry set of one finished plate mesh of n x n unit squares over [0, n]^2 at z = 0.
struct Plate {
  GeomSet *set = nullptr;
  Mesh *mesh = nullptr;
  explicit Plate(int n) {
    EXPECT_EQ(geomCreate(1, 0, &set), ST_OK);
    int capacity = 2 * n * n;
    EXPECT_EQ(meshCreate("plate", &capacity, &mesh), ST_OK);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const Point3 a = {double(i), double(j), 0}, b = {i + 1.0, double(j), 0}, c = {i + 1.0, j + 1.0, 0},
                     d = {double(i), j + 1.0, 0};
        const Point3 lower[3] = {a, b, c}, upper[3] = {a, c, d};
        EXPECT_EQ(meshAddTriangle(lower, nullptr, mesh), ST_OK);
        EXPECT_EQ(meshAddTriangle(upper, nullptr, mesh), ST_OK);
      }
    EXPECT_EQ(meshBuildTopology(mesh), ST_OK);
    EXPECT_EQ(geomAddMesh(mesh, set), ST_OK);
  }
  ~Plate() { geomFree(&set); }
  Plate(const Plate &) = delete;
  Plate &operator=(const Plate &) = delete;
};

std::unique_ptr<MillTool> ballTool(double r) {
  auto t = std::make_unique<MillTool>();
  t->kind = MTOOL_BALL;
  t->radius = t->cornerRadius = t->topRadius = r;
  return t;
}

// The cells (column, row) whose list of `kind` holds the entity.
std::set<std::pair<int, int>> cellsHolding(const Grid *grid, int kind, const void *entity) {
  std::set<std::pair<int, int>> out;
  for (int ix = 0; ix < grid->nx; ++ix)
    for (int iy = 0; iy < grid->ny; ++iy) {
      const GridCell &cell = grid->cells[ix * grid->ny + iy];
      const ChunkPtrArray *list = kind == GRID_TRIANGLES          ? cell.triangles
                                  : kind == GRID_TRIANGLE_OFFSETS ? cell.triangleOffsets
                                  : kind == GRID_EDGE_OFFSETS     ? cell.edgeOffsets
                                  : kind == GRID_VERTEX_OFFSETS   ? cell.vertexOffsets
                                  : kind == GRID_EDGES            ? cell.edges
                                                                  : cell.vertices;
      for (int k = 0; list != nullptr && k < list->count; ++k)
        if (darrayGetPtr(list, k) == entity) out.insert({ix, iy});
    }
  return out;
}

int markedEntities(const Mesh *mesh) {
  int marked = 0;
  for (int i = 0; i < mesh->vertexCount; ++i) marked += (mesh->vertices[i].flags & 0x12) != 0;
  for (int i = 0; i < mesh->edgeCount; ++i) marked += (mesh->edges[i].flags & 0x12) != 0;
  for (int i = 0; i < mesh->triangleCount; ++i) marked += (mesh->triangles[i].flags & 0x6) != 0;
  return marked;
}

TEST(GRIDCreate, CellSizeFallsBackOnTheBoxOrIsRefused) {
  const struct {
    const char *name;
    BBox box;
    double requested;
    int status;
    double cell;
    int nx, ny;
  } cases[] = {
      {"0 on a square box", makeBox(0, 0, 0, 10, 10, 1), 0.0, ST_OK, 0.1, 102, 102},
      {"0 on a box with width only", makeBox(0, 0, 0, 10, 0, 1), 0.0, ST_OK, 0.1, 102, 2},
      {"0 on a box with height only", makeBox(0, 0, 0, 0, 20, 1), 0.0, ST_OK, 0.2, 2, 102},
      {"0 on a flat box", makeBox(3, 3, 0, 3, 3, 1), 0.0, ST_BAD_ARGS, 0, 0, 0},
      {"negative", makeBox(0, 0, 0, 10, 10, 1), -1.0, ST_BAD_ARGS, 0, 0, 0},
      {"negative on a flat box", makeBox(3, 3, 0, 3, 3, 1), -1.0, ST_BAD_ARGS, 0, 0, 0},
      {"infinite", makeBox(0, 0, 0, 10, 10, 1), INFINITY, ST_BAD_ARGS, 0, 0, 0},
      {"minus infinite", makeBox(0, 0, 0, 10, 10, 1), -INFINITY, ST_BAD_ARGS, 0, 0, 0},
      {"not a number", makeBox(0, 0, 0, 10, 10, 1), NAN, ST_BAD_ARGS, 0, 0, 0},
  };
  for (const auto &c : cases) {
    Grid *grid = nullptr;
    EXPECT_EQ(GRIDCreate(GRID_TRIANGLES, nullptr, &c.box, c.requested, nullptr, &grid), c.status) << c.name;
    if (grid == nullptr) continue;
    EXPECT_DOUBLE_EQ(grid->cellSize, c.cell) << c.name;
    EXPECT_EQ(grid->nx, c.nx) << c.name;
    EXPECT_EQ(grid->ny, c.ny) << c.name;
    GRIDFree(&grid);
  }
}

TEST(GRIDCreate, ListBlocksFollowTheTrianglesPerCell) {
  // 12 x 12 cells over [0, 10]^2 with cells of 1.
  const BBox box = makeBox(0, 0, 0, 10, 10, 1);
  for (const auto &c : {std::pair<int, int>{0, 20}, {1000, 20}, {5000, 34}, {20000, 100}}) {
    GeomSet *set = nullptr;
    ASSERT_EQ(geomCreate(1, 0, &set), ST_OK);
    int capacity = std::max(1, c.first);
    Mesh *mesh = nullptr;
    ASSERT_EQ(meshCreate("m", &capacity, &mesh), ST_OK);
    const Point3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < c.first; ++i) ASSERT_EQ(meshAddTriangle(corners, nullptr, mesh), ST_OK);
    ASSERT_EQ(geomAddMesh(mesh, set), ST_OK);
    Grid *grid = nullptr;
    ASSERT_EQ(GRIDCreate(GRID_TRIANGLES | GRID_VERTEX_OFFSETS, set, &box, 1.0, nullptr, &grid), ST_OK);
    EXPECT_EQ(grid->nx * grid->ny, 144);
    EXPECT_EQ(grid->cells[0].triangles->perBlock, c.second) << c.first;
    EXPECT_EQ(grid->cells[143].vertexOffsets->perBlock, c.second) << c.first;
    EXPECT_EQ(grid->geometry, set);
    GRIDFree(&grid);
    geomFree(&set);
  }
}

TEST(GRIDGetCellRange, ClampsRectanglesOutsideTheGrid) {
  Grid *grid = nullptr;
  const BBox box = makeBox(0, 0, 0, 10, 10, 0);
  ASSERT_EQ(GRIDCreate(GRID_TRIANGLES, nullptr, &box, 1.0, nullptr, &grid), ST_OK);
  const struct {
    double range[4];
    int ix0, ix1, iy0, iy1;
  } cases[] = {
      {{-50, -20, 2.5, 4.5}, 0, 0, 3, 5},     // wholly left
      {{50, 60, 2.5, 4.5}, 11, 11, 3, 5},     // wholly right
      {{2.5, 4.5, -9, 99}, 3, 5, 0, 11},
      {{3.0, 3.0, 0, 0}, 4, 4, 1, 1},         // a border: plain truncation, no shift
  };
  for (const auto &c : cases) {
    int ix0 = -1, ix1 = -1, iy0 = -1, iy1 = -1;
    GRIDGetCellRange(grid, c.range, &ix0, &ix1, &iy0, &iy1);
    EXPECT_EQ(ix0, c.ix0);
    EXPECT_EQ(ix1, c.ix1);
    EXPECT_EQ(iy0, c.iy0);
    EXPECT_EQ(iy1, c.iy1);
  }
  GRIDFree(&grid);
}

TEST(GRIDFiling, EachKindGoesToTheCellsItCanMatterIn) {
  // Cells of 1 from (-1, -1): the cell of column ix has its centre at x = ix - 0.5.
  const BBox box = makeBox(0, 0, 0, 10, 10, 1);
  Grid *grid = nullptr;
  ASSERT_EQ(GRIDCreate(0x111111, nullptr, &box, 1.0, nullptr, &grid), ST_OK);
  int capacity = 2;
  Mesh *mesh = nullptr;
  ASSERT_EQ(meshCreate("m", &capacity, &mesh), ST_OK);
  const Point3 tri[3] = {{0.5, 0.5, 0}, {2.5, 0.5, 0}, {0.5, 2.5, 0}};
  const Point3 diagonal[3] = {{0, 0, 0.5}, {3, 3, 0.5}, {0, 3, 0.5}};
  ASSERT_EQ(meshAddTriangle(tri, nullptr, mesh), ST_OK);
  ASSERT_EQ(meshAddTriangle(diagonal, nullptr, mesh), ST_OK);
  ASSERT_EQ(meshBuildTopology(mesh), ST_OK);

  // A triangle: every cell of its box; its offset (zero here): the cells near it or inside it,
  // which leaves out the corner cell beyond its long side.
  MeshTriangle *t = mesh->triangles;
  ASSERT_EQ(GRIDAddTriangle(grid, t), ST_OK);
  std::set<std::pair<int, int>> box9;
  for (int ix = 1; ix <= 3; ++ix)
    for (int iy = 1; iy <= 3; ++iy) box9.insert({ix, iy});
  EXPECT_EQ(cellsHolding(grid, GRID_TRIANGLES, t), box9);
  TriangleOffset offset = {t, {0, 0, 0}};
  ASSERT_EQ(GRIDAddTriangleOffset(grid, &offset), ST_OK);
  auto near8 = box9;
  near8.erase({3, 3});
  EXPECT_EQ(cellsHolding(grid, GRID_TRIANGLE_OFFSETS, &offset), near8);
  // Moved out of the grid's z range: not filed.
  TriangleOffset low = {t, {0, 0, -5}};
  ASSERT_EQ(GRIDAddTriangleOffset(grid, &low), ST_OK);
  EXPECT_TRUE(cellsHolding(grid, GRID_TRIANGLE_OFFSETS, &low).empty());

  // An edge offset: a thin band along the diagonal (0, 0) - (3, 3), 0.3 .. 3.9 along it.
  MeshEdge *e = nullptr;
  for (int i = 0; i < mesh->edgeCount; ++i) {
    const Point3 &f = mesh->edges[i].from->position, &g = mesh->edges[i].to->position;
    if (!(mesh->edges[i].flags & MESH_EDGE_DELETED) && f.x == f.y && g.x == g.y && f.x != g.x) e = mesh->edges + i;
  }
  ASSERT_NE(e, nullptr);
  const double length = std::sqrt(18.0);
  const bool fromOrigin = e->from->position.x == 0.0;
  EdgeOffset band = {e, float(fromOrigin ? 0.3 : length - 3.9), float(fromOrigin ? 3.9 : length - 0.3), -0.1f, 0.1f};
  ASSERT_EQ(GRIDAddEdgeOffset(grid, &band), ST_OK);
  EXPECT_EQ(cellsHolding(grid, GRID_EDGE_OFFSETS, &band),
            (std::set<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}, {1, 2}, {2, 1}, {2, 3}, {3, 2}}));
  // A mesh edge is filed only with an edge offset, into the cells whose centre lies within
  // sqrt(1.25) / 2 of it: the ones it runs through corner to corner.
  ASSERT_EQ(GRIDAddEdge(grid, e), ST_OK);
  EXPECT_TRUE(cellsHolding(grid, GRID_EDGES, e).empty());
  e->flags |= MESH_EDGE_HAS_OFFSET;
  ASSERT_EQ(GRIDAddEdge(grid, e), ST_OK);
  EXPECT_EQ(cellsHolding(grid, GRID_EDGES, e), (std::set<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}}));

  // A vertex offset of radius 2 at (2, 2): cells of its box 0 .. 4 (which reaches into columns and
  // rows 0, its lower sides lying on cell borders) whose centre lies within 2 + half a diagonal.
  VertexOffset circle = {mesh->vertices, 2.0f, 2.0f, 2.0f};
  ASSERT_EQ(GRIDAddVertexOffset(grid, &circle), ST_OK);
  const std::set<std::pair<int, int>> round = {
      {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5},
      {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {5, 2}, {5, 3}};
  EXPECT_EQ(cellsHolding(grid, GRID_VERTEX_OFFSETS, &circle), round);

  // Deleted entities and missing records.
  t->flags |= MESH_TRIANGLE_DELETED;
  const int before = grid->cells[1 * grid->ny + 1].triangles->count;
  ASSERT_EQ(GRIDAddTriangle(grid, t), ST_OK);
  EXPECT_EQ(grid->cells[1 * grid->ny + 1].triangles->count, before);
  EXPECT_EQ(GRIDAddEdgeOffset(grid, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(GRIDAddVertexOffset(nullptr, &circle), ST_BAD_ARGS);
  VertexOffset orphan = {nullptr, 0, 0, 1};
  EXPECT_EQ(GRIDAddVertexOffset(grid, &orphan), ST_BAD_ARGS);
  EXPECT_EQ(GRIDAddTriangle(nullptr, t), ST_OK);
  GRIDFree(&grid);
  meshFree(&mesh);
}

TEST(GRIDBuild, ReusesOrRemakesTheGrid) {
  Plate plate(4);
  Grid *grid = nullptr;
  BBox box = plate.set->box;
  EXPECT_EQ(GRIDBuild(GRID_TRIANGLES, plate.set, nullptr, 1.0, &grid), ST_OK);   // null box: nothing
  EXPECT_EQ(grid, nullptr);
  ASSERT_EQ(GRIDBuild(GRID_TRIANGLES, plate.set, &box, 1.0, &grid), ST_OK);
  const Grid *first = grid;
  const int stamp = grid->stamp;
  const int filed = grid->cells[2 * grid->ny + 2].triangles->count;
  EXPECT_GT(filed, 0);
  EXPECT_EQ(GRIDNeedsRebuild(GRID_TRIANGLES, plate.set, &box, 0.5, grid), 0);   // larger cells are fine
  // A smaller requested cell: the same grid, cleared and filled again.
  ASSERT_EQ(GRIDBuild(GRID_TRIANGLES, plate.set, &box, 0.5, &grid), ST_OK);
  EXPECT_EQ(grid, first);
  EXPECT_GT(grid->stamp, stamp);
  EXPECT_EQ(grid->cells[2 * grid->ny + 2].triangles->count, filed);
  // What makes a rebuild.
  EXPECT_EQ(GRIDNeedsRebuild(GRID_TRIANGLES, plate.set, &box, 2.0, grid), 1);
  EXPECT_EQ(GRIDNeedsRebuild(GRID_TRIANGLES | GRID_VERTICES, plate.set, &box, 1.0, grid), 1);
  EXPECT_EQ(GRIDNeedsRebuild(GRID_TRIANGLES, nullptr, &box, 1.0, grid), 1);
  EXPECT_EQ(GRIDNeedsRebuild(GRID_TRIANGLES, plate.set, &box, 1.0, nullptr), 1);
  const Point3 move = {10, 0, 0};
  geomTranslateAll(plate.set, &move);   // a newer geometry stamp
  EXPECT_EQ(GRIDNeedsRebuild(GRID_TRIANGLES, plate.set, &box, 1.0, grid), 1);
  box = plate.set->box;
  ASSERT_EQ(GRIDBuild(GRID_TRIANGLES, plate.set, &box, 2.0, &grid), ST_OK);
  EXPECT_DOUBLE_EQ(grid->cellSize, 2.0);
  EXPECT_DOUBLE_EQ(grid->minX, 8.0);
  EXPECT_EQ(GRIDBuild(GRID_TRIANGLES, plate.set, &box, 1.0, nullptr), ST_BAD_ARGS);
  GRIDFree(&grid);
}

TEST(GRIDCollectInRange, TakesEachOffsetOnceAndOnlyWhatTheSegmentCrosses) {
  // A plate of 4 x 4 unit squares with the offsets of a ball of radius 0.25 (zero on the floor,
  // rectangles of +-0.25 on the border edges, circles of 0.25 on the border vertices).
  Plate plate(4);
  auto ball = ballTool(0.25);
  ASSERT_EQ(MOFFBuildMeshOffset({1e-3, ball.get(), plate.mesh, &plate.mesh->offsets}), ST_OK);
  Grid *grid = nullptr;
  const int kinds = GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS;
  ASSERT_EQ(GRIDBuild(kinds, plate.set, &plate.set->box, 1.0, &grid), ST_OK);
  ElemArray *hits = nullptr;
  ASSERT_EQ(arrayCreateElem(static_cast<int>(sizeof(GridHit)), 16, 16, &hits), ST_OK);

  // Along y = 0.1 from x = 0.2 to 3.8: the floor triangles of the first row of squares (8), the
  // four bottom edges and the two side edges of that row (6), the five bottom vertices (5).
  const Point3 A = {0.2, 0.1, 0}, B = {3.8, 0.1, 0};
  ASSERT_EQ(GRIDCollectInRange(kinds, &A, &B, grid, hits), ST_OK);
  int perKind[3] = {0, 0, 0};
  std::set<void *> seen;
  const GridHit *h = static_cast<const GridHit *>(hits->data);
  for (int k = 0; k < hits->count; ++k) {
    EXPECT_TRUE(seen.insert(h[k].entity).second) << "listed twice";
    EXPECT_EQ(h[k].flags, 0);
    perKind[h[k].kind == GRID_TRIANGLE_OFFSETS ? 0 : h[k].kind == GRID_EDGE_OFFSETS ? 1 : 2]++;
    if (h[k].kind == GRID_TRIANGLE_OFFSETS) {
      const MeshTriangle *t = static_cast<const TriangleOffset *>(h[k].entity)->triangle;
      BBox tb;
      meshTriangleBox(t, &tb);
      EXPECT_EQ(tb.minY, 0.0);   // the first row only
    }
  }
  EXPECT_EQ(perKind[0], 8);
  EXPECT_EQ(perKind[1], 6);
  EXPECT_EQ(perKind[2], 5);
  EXPECT_EQ(markedEntities(plate.mesh), 0);

  // Appending to a list that holds hits already; the same query gives the same entities again.
  ASSERT_EQ(GRIDCollectInRange(kinds, &A, &B, grid, hits), ST_OK);
  EXPECT_EQ(hits->count, 38);
  // Only the vertex kind asked for; a segment beyond every circle's reach.
  arrayClearElem(hits);
  ASSERT_EQ(GRIDCollectInRange(GRID_VERTEX_OFFSETS, &A, &B, grid, hits), ST_OK);
  EXPECT_EQ(hits->count, 5);
  arrayClearElem(hits);
  const Point3 C = {0.5, 0.6, 0}, D = {3.5, 0.6, 0};
  ASSERT_EQ(GRIDCollectInRange(GRID_VERTEX_OFFSETS | GRID_EDGE_OFFSETS, &C, &D, grid, hits), ST_OK);
  for (int k = 0; k < hits->count; ++k) EXPECT_EQ(static_cast<const GridHit *>(hits->data)[k].kind, GRID_EDGE_OFFSETS);
  EXPECT_EQ(hits->count, 2);   // the two side edges of the first row

  EXPECT_EQ(GRIDCollectInRange(kinds, &A, nullptr, grid, hits), ST_BAD_ARGS);
  EXPECT_EQ(GRIDCollectInRange(kinds, &A, &B, nullptr, hits), ST_BAD_ARGS);
  ElemArray *ints = nullptr;
  ASSERT_EQ(arrayCreateElem(static_cast<int>(sizeof(int)), 4, 4, &ints), ST_OK);
  EXPECT_EQ(GRIDCollectInRange(kinds, &A, &B, grid, ints), ST_BAD_ARGS);
  arrayFree(ints);
  arrayFree(hits);
  GRIDFree(&grid);
}

TEST(GRIDCollectInRange, MeshEntitiesAndNoMarkLeftBehind) {
  Plate plate(4);
  Grid *grid = nullptr;
  const int kinds = GRID_VERTICES | GRID_EDGES | GRID_TRIANGLES;
  ASSERT_EQ(GRIDBuild(kinds, plate.set, &plate.set->box, 1.0, &grid), ST_OK);
  ElemArray *hits = nullptr;
  ASSERT_EQ(arrayCreateElem(static_cast<int>(sizeof(GridHit)), 16, 16, &hits), ST_OK);
  // Along the first row: the triangles filed in the cells of that row (squares of rows 0 and 1),
  // each once; no vertex (none has an offset), no edge (none has an offset), and no mark stays.
  const Point3 A = {0.2, 0.5, 0}, B = {3.8, 0.5, 0};
  ASSERT_EQ(GRIDCollectInRange(kinds, &A, &B, grid, hits), ST_OK);
  EXPECT_EQ(hits->count, 16);
  for (int k = 0; k < hits->count; ++k) EXPECT_EQ(static_cast<const GridHit *>(hits->data)[k].kind, GRID_TRIANGLES);
  EXPECT_EQ(markedEntities(plate.mesh), 0);
  // Vertices with an offset are collected.
  arrayClearElem(hits);
  auto ball = ballTool(0.25);
  ASSERT_EQ(MOFFBuildMeshOffset({1e-3, ball.get(), plate.mesh, nullptr}), ST_OK);
  ASSERT_EQ(GRIDBuild(kinds, plate.set, &plate.set->box, 1.0, &grid), ST_OK);   // edges with offsets now
  ASSERT_EQ(GRIDCollectInRange(GRID_VERTICES | GRID_EDGES, &A, &B, grid, hits), ST_OK);
  int vertices = 0, edges = 0;
  for (int k = 0; k < hits->count; ++k) {
    const GridHit &hit = static_cast<const GridHit *>(hits->data)[k];
    vertices += hit.kind == GRID_VERTICES;
    edges += hit.kind == GRID_EDGES;
  }
  // Vertices sit in their own cell, a border point in the lower one: of the border vertices only
  // (4, 1) lies in the walked cells. Border edges are filed where a cell centre lies within
  // sqrt(1.25) / 2 of them: the four bottom edges and the two side edges of the first row.
  EXPECT_EQ(vertices, 1);
  EXPECT_EQ(edges, 6);
  EXPECT_EQ(markedEntities(plate.mesh), 0);
  arrayFree(hits);
  GRIDFree(&grid);
}

#ifdef SPINDARA_ALLOC_LIMIT
TEST(GRIDCollectInRange, AFailingAppendLeavesNoMark) {
  expectUnderAllocationLimit([]() -> int {
    Plate plate(4);
    Grid *grid = nullptr;
    if (GRIDBuild(GRID_TRIANGLES, plate.set, &plate.set->box, 1.0, &grid) != ST_OK) return 1;
    // Room for one hit; the next growth asks for more than the limit.
    ElemArray *hits = nullptr;
    if (arrayCreateElem(static_cast<int>(sizeof(GridHit)), 1, 40000, &hits) != ST_OK) return 2;
    const Point3 A = {0.2, 0.5, 0}, B = {3.8, 0.5, 0};
    const int status = GRIDCollectInRange(GRID_TRIANGLES, &A, &B, grid, hits);
    const int marked = markedEntities(plate.mesh);
    const int count = hits->count;
    arrayFree(hits);
    GRIDFree(&grid);
    if (status != ST_NO_MEMORY) return 3;
    if (count != 1) return 4;
    return marked == 0 ? 0 : 5;
  });
}
#endif

// The log lines written while `body` runs, without their time stamps.
template <class F>
std::vector<std::string> gridLogLines(F body) {
  const std::string path = "/tmp/spindara_grid_log_" + std::to_string(getpid()) + ".txt";
  std::remove(path.c_str());
  hostSetLogPath(path.c_str());
  body();
  hostSetLogPath(nullptr);
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t cut = line.find(": ");
    lines.push_back(cut == std::string::npos ? line : line.substr(cut + 2));
  }
  std::remove(path.c_str());
  return lines;
}

TEST(GRIDLogStatistics, FourLines) {
  Plate plate(4);
  Grid *grid = nullptr;
  const int kinds = GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS;
  ASSERT_EQ(GRIDBuild(kinds, plate.set, &plate.set->box, 1.0, &grid), ST_OK);   // no offsets yet
  int64_t bytes = 36 * 32;
  for (int i = 0; i < 36; ++i)
    bytes += darrayMemorySizePtr(grid->cells[i].triangleOffsets) + darrayMemorySizePtr(grid->cells[i].edgeOffsets) +
             darrayMemorySizePtr(grid->cells[i].vertexOffsets);
  EXPECT_EQ(gridLogLines([&] { GRIDLogStatistics(grid); }),
            (std::vector<std::string>{"Grid Statistics: 6 X 6 ", "Maxtcount: 0, Maxecount: 0, Maxvcount: 0",
                                      "Mintcount: 1000000, Minecount: 1000000, Minvcount: 1000000",
                                      "Memory for Grid Cells:  " + std::to_string(bytes / 1024) + "  Kb"}));
  // With offsets.
  auto ball = ballTool(0.25);
  ASSERT_EQ(MOFFBuildMeshOffset({1e-3, ball.get(), plate.mesh, nullptr}), ST_OK);
  ASSERT_EQ(GRIDBuild(kinds, plate.set, &plate.set->box, 1.0, &grid), ST_OK);
  int most[3] = {0, 0, 0}, least[3] = {1000000, 1000000, 1000000};
  for (int i = 0; i < 36; ++i) {
    const ChunkPtrArray *lists[3] = {grid->cells[i].triangleOffsets, grid->cells[i].edgeOffsets,
                                     grid->cells[i].vertexOffsets};
    for (int k = 0; k < 3; ++k) {
      most[k] = std::max(most[k], int(lists[k]->count));
      if (lists[k]->count > 0) least[k] = std::min(least[k], int(lists[k]->count));
    }
  }
  const auto lines = gridLogLines([&] { GRIDLogStatistics(grid); });
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Maxtcount: " + std::to_string(most[0]) + ", Maxecount: " + std::to_string(most[1]) +
                          ", Maxvcount: " + std::to_string(most[2]));
  EXPECT_EQ(lines[2], "Mintcount: " + std::to_string(least[0]) + ", Minecount: " + std::to_string(least[1]) +
                          ", Minvcount: " + std::to_string(least[2]));
  EXPECT_TRUE(gridLogLines([] { GRIDLogStatistics(nullptr); }).empty());
  GRIDFree(&grid);
}

TEST(GRIDCollisionModel, HolderOfTheSetsInterferenceModel) {
  Plate plate(3);
  InterferenceModel *holder = nullptr;
  ASSERT_EQ(GRIDCreateCollisionModel(plate.set, &holder), ST_OK);
  ASSERT_NE(holder->model, nullptr);
  EXPECT_EQ(holder->model->count, 18);
  EXPECT_EQ(holder->model->state, RAPID_STATE_BUILT);
  ASSERT_NE(holder->hits, nullptr);
  EXPECT_EQ(holder->hits->perBlock, 100);
  ASSERT_EQ(GRIDRebuildCollisionModel(plate.set, &holder), ST_OK);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->model->count, 18);
  GRIDFreeCollisionModel(&holder);
  EXPECT_EQ(holder, nullptr);
  GRIDFreeCollisionModel(&holder);

  GeomSet *empty = nullptr;
  ASSERT_EQ(geomCreate(1, 0, &empty), ST_OK);
  EXPECT_EQ(GRIDCreateCollisionModel(empty, &holder), RAPID_EMPTY_MODEL);
  EXPECT_EQ(holder, nullptr);
  ASSERT_EQ(GRIDCreateCollisionModel(plate.set, &holder), ST_OK);
  EXPECT_EQ(GRIDRebuildCollisionModel(empty, &holder), RAPID_EMPTY_MODEL);   // the old one is gone
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(GRIDCreateCollisionModel(nullptr, &holder), ST_BAD_ARGS);
  geomFree(&empty);
}

}  // namespace
