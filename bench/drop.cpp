// Tool drops along moves over tiled wavy meshes of one triangle size: the rate follows the
// triangles under the tool, not the size of the mesh. The moves lie in the same patch of the same
// surface at every size, so every size gives the same tips (checked by the checksum).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "core/GRID.h"
#include "core/MOFF.h"
#include "core/array.h"
#include "bench_parts.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "machining/MTOOL.h"
#include "milling/TPOS.h"

namespace {

double surface(double x, double y) {
  return 1.5 * std::sin(x * 0.35) * std::cos(y * 0.27) + 0.4 * std::sin(x * 1.3 + y * 0.7);
}

// A square height field of about `triangles` triangles with cells of 1.
GeomSet *tiledPart(int triangles) { return benchparts::heightFieldPart("tiles", triangles, 0.0, surface); }

Mesh *firstMesh(GeomSet *set) {
  Mesh *mesh = nullptr;
  std::memcpy(&mesh, static_cast<RingNode *>(set->meshes->used)->data, sizeof mesh);
  return mesh;
}

struct Move {
  Point3 a, b;
  TipSegments *segments = nullptr;
  ElemArray *crossings = nullptr;
};

// Parallel moves across the patch [10, 60] x [10, 60], their crossings filed once.
std::vector<Move> prepareMoves(MillTool *tool, Grid *grid) {
  std::vector<Move> moves;
  ElemArray *hits = nullptr;
  arrayCreateElem(sizeof(GridHit), 256, 256, &hits);
  const int kinds = GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS;
  for (int k = 0; k < 10; ++k) {
    Move m;
    m.a = {10.0, 10.0 + 5.0 * k + 0.37, 0.0};
    m.b = {60.0, 12.0 + 5.0 * k + 0.37, 0.0};
    arrayClearElem(hits);
    GRIDCollectInRange(kinds, &m.a, &m.b, grid, hits);
    arrayCreateElem(sizeof(OffsetCrossing), 256, 256, &m.crossings);
    TPOSIntersectMoveWithOffsets(&m.a, &m.b, tool, hits, m.crossings);
    TPOSCreateTipSegments(&m.a, &m.b, 1.0, &m.segments);
    TPOSFillTipSegments(&m.a, &m.b, m.crossings, m.segments);
    moves.push_back(m);
  }
  arrayFree(hits);
  return moves;
}

// Tips recorded per tool from the first size; every size must give them again.
std::map<int, int64_t> &recordedChecksums() {
  static std::map<int, int64_t> sums;
  return sums;
}

void dropBenchmark(benchmark::State &state, double corner) {
  const int triangles = static_cast<int>(state.range(0));
  GeomSet *part = tiledPart(triangles);
  MillTool *tool = nullptr;
  MTOOLCreate("t", 0, 6.0, corner, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY, 6.0, 0.0, nullptr, &tool);
  MeshOffsetRequest request{0.01, tool, firstMesh(part), nullptr};
  MOFFBuildMeshOffset(request);
  Grid *grid = nullptr;
  GRIDBuild(GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS, part, &part->box, 1.0, &grid);
  std::vector<Move> moves = prepareMoves(tool, grid);
  constexpr int kDropsPerMove = 500;
  int64_t checksum = 0;
  int64_t drops = 0;
  for (auto _ : state) {
    checksum = 0;
    for (const Move &m : moves)
      for (int i = 0; i <= kDropsPerMove; ++i) {
        const double t = double(i) / kDropsPerMove;
        ProjPoint p{};
        p.query = {m.a.x + t * (m.b.x - m.a.x), m.a.y + t * (m.b.y - m.a.y), 0.0};
        TPOSDropTool(tool, &p, part, nullptr, m.segments, &p);
        if (p.flags & PROJ_POINT_CONTACT) checksum += std::llround(p.tip.z * 1e6);
        ++drops;
      }
    benchmark::DoNotOptimize(checksum);
  }
  const int key = tool->kind;
  auto &sums = recordedChecksums();
  if (sums.count(key) == 0) sums[key] = checksum;
  if (sums[key] != checksum) state.SkipWithError("tips differ between mesh sizes");
  state.counters["drops/s"] = benchmark::Counter(double(drops), benchmark::Counter::kIsRate);
  std::printf("checksum kind %d, %d triangles: %lld\n", key, firstMesh(part)->triangleCount,
              static_cast<long long>(checksum));
  for (Move &m : moves) {
    TPOSFreeTipSegments(&m.segments);
    arrayFree(m.crossings);
  }
  GRIDFree(&grid);
  MTOOLFree(&tool);
  geomFree(&part);
}

void BM_DropBall(benchmark::State &state) { dropBenchmark(state, 3.0); }
void BM_DropBullNose(benchmark::State &state) { dropBenchmark(state, 1.0); }

BENCHMARK(BM_DropBall)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropBullNose)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
