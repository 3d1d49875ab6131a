// Height-grid simulation costs: a ball swept along a long path over grids of several cell sizes
// and areas, beside a plain pass over the same cells in memory; the grid written as ASCII STL.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/fileio.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "simulation/CutSim_sweep.h"
#include "simulation/GBUFF.h"
#include "simulation/GbuffTri_Fly.h"

namespace {

constexpr double kBallRadius = 5.0;   // a 10 mm ball
constexpr double kTop = 20.0;
constexpr int kMoves = 100000;

// A zigzag over the 200 x 200 mm square from (5, 5): lines 2 mm apart, moves of 0.2 mm whose
// depth waves between 1 and 3 mm below the top.
std::vector<Point3> zigzag() {
  std::vector<Point3> path;
  path.reserve(kMoves + 1);
  const int perLine = 950;   // 190 mm per line
  for (int k = 0; k <= kMoves; ++k) {
    const int line = k / perLine, step = k % perLine;
    const double along = 0.2 * (line % 2 ? perLine - step : step);
    const double x = 5 + along, y = 5 + 2.0 * line;
    path.push_back({x, y, kTop - 2 + std::sin(0.05 * k)});
  }
  return path;
}

// The thread's processor time: the machine may be shared, and both passes are timed alike.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

GBuff *squareGrid(double side, double cell) {
  const BBox box{0, 0, 0, side, side, kTop};
  const Point3 none{0, 0, 0};
  GBuff *g = nullptr;
  return GBUFFCreateForStock(&box, &none, 0.01, cell, &g) == 0 ? g : nullptr;
}

// The columns and rows within `reach` of the segment, as the plain pass visits them: the
// segment's XY box grown by the reach, narrowed per column to the capsule.
template <class Visit>
void capsuleCells(const GBuff *g, const Point3 &p, const Point3 &q, double reach, Visit visit) {
  const double xLo = std::min(p.x, q.x) - reach, xHi = std::max(p.x, q.x) + reach;
  const int64_t i0 = std::max<int64_t>(0, int64_t(std::ceil((xLo - g->minX) / g->stepX)));
  const int64_t i1 = std::min<int64_t>(g->countX - 1, int64_t(std::floor((xHi - g->minX) / g->stepX)));
  const double dx = q.x - p.x, dy = q.y - p.y, len2 = dx * dx + dy * dy;
  for (int64_t i = i0; i <= i1; ++i) {
    const double x = g->minX + double(i) * g->stepX;
    // The nearest point of the segment to the column's line, then the rows within reach of it
    // along the line (a slight over-count at slanted ends is fine for a memory pass).
    const double s = len2 > 0 ? std::clamp((x - p.x) * dx / len2, 0.0, 1.0) : 0.0;
    const double cx = p.x + s * dx, cy = p.y + s * dy;
    const double half2 = reach * reach - (x - cx) * (x - cx);
    if (half2 < 0) continue;
    const double half = std::sqrt(half2) + std::fabs(dy) / 2;
    const int64_t j0 = std::max<int64_t>(0, int64_t(std::ceil((cy - half - g->minY) / g->stepY)));
    const int64_t j1 = std::min<int64_t>(g->countY - 1, int64_t(std::floor((cy + half - g->minY) / g->stepY)));
    if (j0 <= j1) visit(i, j0, j1);
  }
}

// Sweeps the path with a ball over a square grid of side 210 mm times the area factor's root
// (the path's last lines run past the smaller grid's edge).
// Counters: cells evaluated per second by the sweep and by a plain pass over the same bands.
void BM_GridBallSweep(benchmark::State &state) {
  const double cell = double(state.range(0)) / 1000.0;
  const int areaFactor = int(state.range(1));
  const double side = 210.0 * std::sqrt(double(areaFactor));
  GBuff *grid = squareGrid(side, cell);
  if (!grid) {
    state.SkipWithError("grid failed");
    return;
  }
  const std::vector<float> fresh(grid->heights, grid->heights + grid->cellCapacity);
  MillTool ball{};
  ball.kind = MTOOL_BALL;
  ball.radius = ball.cornerRadius = kBallRadius;
  ToolRef ref{TOOL_KIND_MILL, nullptr, &ball};
  CutSimSweepTool tool;
  CutSimSweepToolOf(&ref, &tool);
  const std::vector<Point3> path = zigzag();
  CutSimSweepStats stats{};
  double sweepSeconds = 0, plainSeconds = 0;
  int64_t plainCells = 0;
  uint64_t checksum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(fresh.begin(), fresh.end(), grid->heights);
    stats = CutSimSweepStats{};
    state.ResumeTiming();
    benchmark::ClobberMemory();
    const double start = cpuSeconds();
    for (size_t k = 1; k < path.size(); ++k)
      CutSimSweepSegmentWith(grid, &tool, FEED_CUT, &path[k - 1], &path[k], &stats);
    benchmark::ClobberMemory();
    sweepSeconds = cpuSeconds() - start;
    state.PauseTiming();
    double sum = 0;
    for (int32_t c = 0; c < grid->cellCapacity; ++c) sum += grid->heights[c];
    checksum = uint64_t(std::llround(sum * 10)) % 1000000007u;
    // The plain pass: the same bands, one minimum per cell.
    std::copy(fresh.begin(), fresh.end(), grid->heights);
    plainCells = 0;
    const double plainStart = cpuSeconds();
    for (size_t k = 1; k < path.size(); ++k) {
      const float z = float(path[k].z);
      capsuleCells(grid, path[k - 1], path[k], kBallRadius, [&](int64_t i, int64_t j0, int64_t j1) {
        float *column = grid->heights + i * grid->countY;
        for (int64_t j = j0; j <= j1; ++j) column[j] = std::min(column[j], z);
        plainCells += j1 - j0 + 1;
      });
    }
    benchmark::ClobberMemory();
    plainSeconds = cpuSeconds() - plainStart;
    state.ResumeTiming();
  }
  GBUFFFree(&grid);
  // Checksums of the swept grid (sum of heights x 10, modulo a prime), by (cell in microns, area).
  static const std::map<std::pair<int64_t, int64_t>, uint64_t> kExpected = {
      {{200, 1}, 196486803}, {{100, 1}, 785923300}, {{50, 1}, 145238012}, {{100, 4}, 430893992}};
  const auto expected = kExpected.find({state.range(0), state.range(1)});
  static std::deque<std::string> messages;
  if (expected != kExpected.end() && expected->second != checksum) {
    messages.push_back("checksum changed: " + std::to_string(checksum));
    state.SkipWithError(messages.back().c_str());
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum));
  state.counters["cells_evaluated"] = benchmark::Counter(double(stats.cellsEvaluated));
  state.counters["cells_lowered"] = benchmark::Counter(double(stats.cellsLowered));
  state.counters["sweep_cells_per_s"] = benchmark::Counter(double(stats.cellsEvaluated) / sweepSeconds);
  state.counters["plain_cells_per_s"] = benchmark::Counter(double(plainCells) / plainSeconds);
  state.counters["sweep_over_plain_time_per_cell"] =
      benchmark::Counter((sweepSeconds / double(stats.cellsEvaluated)) / (plainSeconds / double(plainCells)));
  state.SetComplexityN(stats.cellsEvaluated);
}
BENCHMARK(BM_GridBallSweep)
    ->Args({200, 1})
    ->Args({100, 1})
    ->Args({50, 1})
    ->Args({100, 4})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Counts what goes through the writer's file without keeping it.
struct Sink {
  uint64_t bytes = 0;
  uint64_t lines = 0;
};

ssize_t sinkWrite(void *cookie, const char *data, size_t size) {
  auto *sink = static_cast<Sink *>(cookie);
  sink->bytes += size;
  sink->lines += uint64_t(std::count(data, data + size, '\n'));
  return ssize_t(size);
}

long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A 4,001 x 4,001 grid (cells of 0.1 over 400 mm) with a few grooves, written as ASCII STL into
// a sink: the text streams through the writer's buffer, so the peak memory grows by far less
// than the text's size.
void BM_GridStlStream(benchmark::State &state) {
  GBuff *grid = squareGrid(399.8, 0.1);
  if (!grid) {
    state.SkipWithError("grid failed");
    return;
  }
  MillTool ball{};
  ball.kind = MTOOL_BALL;
  ball.radius = ball.cornerRadius = kBallRadius;
  ToolRef ref{TOOL_KIND_MILL, nullptr, &ball};
  CutSimSweepTool tool;
  CutSimSweepToolOf(&ref, &tool);
  for (int line = 0; line < 10; ++line) {
    const Point3 a{20, 20 + 36.0 * line, kTop - 3}, b{380, 30 + 36.0 * line, kTop - 1};
    CutSimSweepSegmentWith(grid, &tool, FEED_CUT, &a, &b, nullptr);
  }
  Sink sink;
  const long rssBefore = peakResidentKiB();
  for (auto _ : state) {
    sink = Sink{};
    cookie_io_functions_t io{nullptr, sinkWrite, nullptr, nullptr};
    FILE *file = fopencookie(&sink, "w", io);
    SafeWriter writer;
    writer.file = file;
    const int status = GbuffTri_FlyWriteStl(&writer, grid, 0, grid->countX - 1, 0, grid->countY - 1);
    std::fclose(file);
    if (status != 0) {
      state.SkipWithError("write failed");
      break;
    }
  }
  const long rssGrowth = peakResidentKiB() - rssBefore;
  GBUFFFree(&grid);
  state.counters["bytes"] = benchmark::Counter(double(sink.bytes));
  state.counters["facets"] = benchmark::Counter(double((sink.lines - 2) / 7));   // seven lines a facet
  state.counters["bytes_per_s"] = benchmark::Counter(double(sink.bytes), benchmark::Counter::kIsRate);
  state.counters["peak_rss_growth_MiB"] = benchmark::Counter(double(rssGrowth) / 1024.0);
  if (double(rssGrowth) * 1024.0 > double(sink.bytes) / 10) state.SkipWithError("the STL text was held in memory");
}
BENCHMARK(BM_GridStlStream)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
