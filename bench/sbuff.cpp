// The scan-line buffer over tiled wavy meshes: the fill rate of one full tile (nodes per second,
// flat with the mesh size and linear in the nodes), and the level sections of 50 levels over the
// largest mesh with the number of pieces chaining joins and the time it takes. The scanned patch
// is the same at every size, so every size must give the same boundary points (checksum).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "bench_parts.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "machining/MTOOL.h"
#include "milling/SBUFFScan.h"
#include "milling/SBUFFTrace.h"
#include "milling/SBuff.h"
#include "milling/TAHScan.h"
#include "milling/proj.h"
#include "milling/taftrace.h"

namespace {

double surface(double x, double y) {
  return 1.5 * std::sin(x * 0.35) * std::cos(y * 0.27) + 0.4 * std::sin(x * 1.3 + y * 0.7);
}

// A square height field of about `triangles` triangles with cells of 1.
GeomSet *tiledPart(int triangles) { return benchparts::heightFieldPart("tiles", triangles, 0.0, surface); }

// Part, tool, projection object and buffer of one mesh size, built once per size.
struct Setup {
  GeomSet *part = nullptr;
  MillTool *tool = nullptr;
  Proj *proj = nullptr;
  SBuff *buffer = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  explicit Setup(int triangles) : part(tiledPart(triangles)) {
    MTOOLCreate("t", 0, 6.0, 3.0, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY, 6.0, 0.0, nullptr, &tool);
    projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, tool, part, &proj);
  }
  ~Setup() {
    SBuffFree(&buffer);
    projFree(&proj);
    MTOOLFree(&tool);
    geomFree(&part);
  }
};

BsList levelList(int count, double top, double bottom) {
  BsList levels = nullptr;
  for (int k = 0; k < count; ++k) {
    auto *record = bslistNewRecord<PassRecord>();
    record->z = count == 1 ? top : top + (bottom - top) * k / (count - 1);
    bslistAppend(record, &levels);
  }
  return levels;
}

int64_t ringChecksum(const PtrArray *rings, int count, int64_t *points) {
  int64_t sum = 0;
  for (int i = 0; i < count && i < rings->count; ++i) {
    const auto *ring = static_cast<const Ring *>(rings->data[i]);
    if (!ring->used) continue;
    const auto *first = static_cast<const RingNode *>(ring->used);
    const RingNode *n = first;
    do {
      sum += std::llround(static_cast<const TracePoint *>(n->data)->z * 1e4);
      ++*points;
      n = n->next;
    } while (n != first);
  }
  return sum;
}

std::map<int64_t, std::pair<int64_t, int64_t>> &recorded() {
  static std::map<int64_t, std::pair<int64_t, int64_t>> sums;
  return sums;
}

// One tile of `cells` steps of 0.05 over the patch from (10, 10), one level at z 0.
void BM_SBuffFillTile(benchmark::State &state) {
  Setup setup(static_cast<int>(state.range(0)));
  const int cells = static_cast<int>(state.range(1));
  const double step = 0.05;
  const BBox box{10.0, 10.0, 0.0, 10.0 + cells * step, 10.0 + cells * step, 0.0};
  BsList levels = levelList(1, 0.0, 0.0);
  LevelScanData data{1, levels};
  int64_t checksum = 0, points = 0, nodes = 0;
  for (auto _ : state) {
    SBuffReset(SBUFF_CROSSING_RINGS, setup.proj, step, &box, setup.buffer);
    if (SBuffFillByProjection(setup.proj, setup.buffer, TAHScanLevelBetween, &data, TAHScanEmitBoundary, &data) != 0)
      state.SkipWithError("fill failed");
    nodes += int64_t(setup.buffer->columns) * setup.buffer->rows;
    points = 0;
    checksum = ringChecksum(setup.buffer->rowRings, setup.buffer->rows, &points) +
               ringChecksum(setup.buffer->columnRings, setup.buffer->columns, &points);
  }
  auto &sums = recorded();
  if (sums.count(cells) == 0) sums[cells] = {checksum, points};
  if (sums[cells] != std::make_pair(checksum, points)) state.SkipWithError("boundary points differ between sizes");
  state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
  std::printf("fill checksum %d cells, %lld triangles: %lld (%lld points)\n", cells,
              static_cast<long long>(state.range(0)), static_cast<long long>(checksum),
              static_cast<long long>(points));
  taftraceFreePassList(&levels);
}

// 50 levels over the largest mesh at a step of range(0) / 1000: the sections, and apart from them
// the chaining of the pieces that tracing gives tile by tile (pieces in, traces out, time).
void BM_LevelSections50(benchmark::State &state) {
  static Setup setup(1000000);
  const double step = double(state.range(0)) / 1000.0;
  const BBox box{10.0, 10.0, 0.0, 60.0, 60.0, 0.0};
  int64_t loops = 0, loopPoints = 0, piecesIn = 0, piecesOut = 0;
  double chainSeconds = 0.0, sectionSeconds = 0.0;
  for (auto _ : state) {
    BsList levels = levelList(50, 1.9, -1.9);
    LevelScanData data{1, levels};
    const auto s0 = std::chrono::steady_clock::now();
    if (TAHScanLevelSections(step, 1.0, &box, setup.proj, setup.buffer, &data, levels) != 0)
      state.SkipWithError("sections failed");
    sectionSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
    loops = loopPoints = 0;
    for (PassRecord *r : bslistRecords<PassRecord>(levels))
      for (TraceListNode *n : bslistRecords<TraceListNode>(r->loops)) {
        ++loops;
        loopPoints += ringCount(n->trace);
      }
    taftraceFreePassList(&levels);

    // The traced pieces of every tile, gathered per level, then chained once.
    state.PauseTiming();
    levels = levelList(50, 1.9, -1.9);
    data.levels = levels;
    const int tiles = int(std::ceil((box.maxX - box.minX) / (1000.0 * step)));
    const double width = std::ceil((box.maxX - box.minX) / tiles / step) * step;
    for (int ix = 0; ix < tiles; ++ix)
      for (int iy = 0; iy < tiles; ++iy) {
        const BBox tile{box.minX + ix * width, box.minY + iy * width, 0.0, box.minX + (ix + 1) * width,
                        box.minY + (iy + 1) * width, 0.0};
        SBuffReset(SBUFF_CROSSING_RINGS, setup.proj, step, &tile, setup.buffer);
        SBuffFillByProjection(setup.proj, setup.buffer, TAHScanLevelBetween, &data, TAHScanEmitBoundary, &data);
        for (PassRecord *r : bslistRecords<PassRecord>(levels)) {
          TAHScanLevelCrossings(r->z, setup.buffer);
          SBUFFTraceContours(1, setup.buffer, setup.buffer->columnCrossRings, setup.buffer->rowCrossRings, nullptr,
                             nullptr, nullptr, &r->loops);
        }
      }
    piecesIn = piecesOut = 0;
    chainSeconds = 0.0;
    for (PassRecord *r : bslistRecords<PassRecord>(levels)) {
      piecesIn += r->loops ? bslistCount(r->loops) : 0;
      const auto t0 = std::chrono::steady_clock::now();
      SBUFFScanChainTraces(2.0 * step, &r->loops);
      chainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      piecesOut += r->loops ? bslistCount(r->loops) : 0;
    }
    taftraceFreePassList(&levels);
    state.ResumeTiming();
  }
  state.counters["loops"] = double(loops);
  state.counters["points"] = double(loopPoints);
  state.counters["pieces"] = double(piecesIn);
  state.counters["chained"] = double(piecesOut);
  state.counters["chain_ms"] = chainSeconds * 1e3;
  state.counters["chain_share"] = sectionSeconds > 0.0 ? chainSeconds / sectionSeconds : 0.0;
  std::printf("sections checksum step %.3f: %lld loops, %lld points; chaining %lld pieces into %lld in %.3f ms\n",
              step, static_cast<long long>(loops), static_cast<long long>(loopPoints),
              static_cast<long long>(piecesIn), static_cast<long long>(piecesOut), chainSeconds * 1e3);
}

BENCHMARK(BM_SBuffFillTile)
    ->Args({10000, 1000})
    ->Args({100000, 1000})
    ->Args({1000000, 1000})
    ->Args({1000000, 500})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelSections50)->Arg(100)->Arg(40)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
