// Height-grid filling: the tool-drop fill of a part (entities collected once per column; the
// second identical call returns through the cache) and the triangle scan, whose time follows the
// cells covered and the lines spanned.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "core/GRID.h"
#include "core/MOFF.h"
#include "bench_parts.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "machining/MTOOL.h"
#include "simulation/GBUFF.h"
#include "simulation/GBUFFSCAN.h"

namespace {

double surface(double x, double y) { return 3.0 * std::sin(x * 0.05) * std::cos(y * 0.04) + 0.5 * std::sin(x * 0.3 + y * 0.2); }

// A height field of about `triangles` triangles over [0, size]^2.
GeomSet *tiledPart(int triangles, double size) {
  return benchparts::heightFieldPart("tiles", triangles, size, surface);
}

Mesh *firstMesh(GeomSet *set) {
  Mesh *mesh = nullptr;
  std::memcpy(&mesh, static_cast<RingNode *>(set->meshes->used)->data, sizeof mesh);
  return mesh;
}

struct DropSetup {
  GeomSet *part = nullptr;
  MillTool *tool = nullptr;
  Grid *cells = nullptr;
  DropSetup() {
    part = tiledPart(100000, 200.0);
    MTOOLCreate("ball", 0, 6.0, 3.0, 20.0, 50.0, 0, 0, 0, 0, MTOOL_KIND_FROM_GEOMETRY, 6.0, 0, nullptr, &tool);
    MOFFBuildMeshOffset(MeshOffsetRequest{0.01, tool, firstMesh(part), nullptr});
    GRIDBuild(GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS, part, &part->box, 3.0, &cells);
  }
  ~DropSetup() {
    GRIDFree(&cells);
    MTOOLFree(&tool);
    geomFree(&part);
  }
};

// 0.5 mm cells over 200 x 200 mm: about 160,000 drops.
void BM_DropFill(benchmark::State &state) {
  DropSetup s;
  const BBox box{0.5, 0.5, -5, 199.5, 199.5, 5};
  int64_t drops = 0;
  for (auto _ : state) {
    GBuff *grid = nullptr;
    GBUFFCreateEmpty(&grid);
    if (GBUFFAddGeometry(1, s.cells, s.tool, &box, -5.0, 0.5, 0.01, nullptr, grid) != 0)
      state.SkipWithError("fill failed");
    drops += int64_t(grid->countX) * grid->countY;
    GBUFFFree(&grid);
  }
  state.counters["drops/s"] = benchmark::Counter(double(drops), benchmark::Counter::kIsRate);
}

// The same call again: the cache test answers without a drop.
void BM_DropFillCached(benchmark::State &state) {
  DropSetup s;
  const BBox box{0.5, 0.5, -5, 199.5, 199.5, 5};
  GBuff *grid = nullptr;
  GBUFFCreateEmpty(&grid);
  GBUFFAddGeometry(1, s.cells, s.tool, &box, -5.0, 0.5, 0.01, nullptr, grid);
  const int32_t stamp = grid->stamp;
  for (auto _ : state) benchmark::DoNotOptimize(GBUFFAddGeometry(1, s.cells, s.tool, &box, -5.0, 0.5, 0.01, nullptr, grid));
  if (grid->stamp != stamp) state.SkipWithError("recomputed");
  GBUFFFree(&grid);
}

// Triangles of the given count into a 2,000 x 2,000 grid over the same 200 x 200 mm.
void BM_ScanTriangles(benchmark::State &state) {
  GeomSet *part = tiledPart(static_cast<int>(state.range(0)), 200.0);
  GBuff *grid = nullptr;
  GBUFFCreateEmpty(&grid);
  const BBox box{0.2, 0.2, -5, 199.8, 199.8, 5};
  GBUFFAddGeometry(1, part, nullptr, &box, -5.0, 0.1, 1e-6, nullptr, grid);
  for (auto _ : state) benchmark::DoNotOptimize(GBUFFSCANTriangles(0, part, grid));
  state.counters["cells"] = double(grid->countX) * grid->countY;
  GBUFFFree(&grid);
  geomFree(&part);
}

BENCHMARK(BM_DropFill)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DropFillCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanTriangles)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
