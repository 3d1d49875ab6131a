// The toolpath editor's nearest-move search, run on every mouse move: a move index built once for
// a list and a view, then queried at window positions. Lists of 10,000 to 1,000,000 moves on a
// raster over 2000 x 2000 pixels (the headless view: one pixel per unit). Before timing, sampled
// answers must equal those of the plain search; the checksum of all answers is checked per size.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "machining/cls.h"
#include "machining/cls_select.h"

namespace {

constexpr int kQueries = 4096;
constexpr int kSampled = 16;   // queries checked against the plain search
constexpr int kSide = 2000;    // pixels the toolpath spans

// Checksums of the answers to the kQueries queries, by list size.
const std::map<int, uint64_t> kChecksums = {
    {10000, 4516051995278991744ull},
    {100000, 12695837803680824862ull},
    {1000000, 2869309422920236439ull},
};

// A raster toolpath of n moves with a small deterministic wobble.
ClsList *rasterList(int n) {
  ClsList *list = nullptr;
  if (clsCreate(&list) != 0) return nullptr;
  list->matrix[0] = list->matrix[4] = list->matrix[8] = 1.0;
  clsAddPostWord("MOTION", "START", list);
  clsAddMotion(MOTION_CUT, list);
  const int rows = int(std::sqrt(double(n))) + 1;
  const int perRow = (n + rows - 1) / rows;
  for (int i = 0; i < n; ++i) {
    const int row = i / perRow, k = i % perRow;
    const int column = row % 2 ? perRow - 1 - k : k;
    const Point3 p{kSide * (column + 0.3 * std::sin(i * 0.7)) / perRow, kSide * (row + 0.2 * std::cos(i * 1.3)) / rows,
                   -1.0};
    if (clsAddPoint(&p, list) != 0) {
      clsFree(&list);
      return nullptr;
    }
  }
  return list;
}

// Window positions over the toolpath and a margin around it.
void queryAt(int q, int *x, int *y) {
  uint64_t s = 0x9E3779B97F4A7C15ull * uint64_t(q + 1);
  s ^= s >> 29;
  *x = int(s % (kSide + 200)) - 100;
  *y = int((s >> 20) % (kSide + 200)) - 100;
}

uint64_t answerChecksum(uint64_t sum, const Point3 &p, double distance) {
  sum = sum * 1000003u + uint64_t(std::llround(p.x * 1000)) * 31u + uint64_t(std::llround(p.y * 1000));
  return sum * 31u + uint64_t(distance);
}

void BM_ClsNearestMoveQuery(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  ClsList *list = rasterList(n);
  ClsMoveIndex *index = nullptr;
  if (!list || clsMoveIndexCreate(list, &index) != 0) {
    clsFree(&list);
    state.SkipWithError("list or index not built");
    return;
  }
  for (int q = 0; q < kSampled; ++q) {
    int x = 0, y = 0;
    queryAt(q * 97, &x, &y);
    Point3 a{}, b{};
    double da = 0, db = 0;
    clsFindNearestMove(list, x, y, &a, &da);
    clsMoveIndexFindNearest(index, x, y, &b, &db);
    if (da != db || a.x != b.x || a.y != b.y || a.z != b.z) {
      state.SkipWithError("index and plain search disagree");
      break;
    }
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    checksum = 0;
    for (int q = 0; q < kQueries; ++q) {
      int x = 0, y = 0;
      queryAt(q, &x, &y);
      Point3 p{};
      double distance = 0;
      clsMoveIndexFindNearest(index, x, y, &p, &distance);
      checksum = answerChecksum(checksum, p, distance);
    }
    benchmark::DoNotOptimize(checksum);
  }
  clsMoveIndexFree(&index);
  clsFree(&list);
  const auto expected = kChecksums.find(n);
  if (expected == kChecksums.end() || expected->second != checksum)
    state.SkipWithError(("checksum " + std::to_string(checksum) + " is not the recorded one").c_str());
  state.SetLabel("checksum " + std::to_string(checksum));
  state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
  state.SetComplexityN(n);
}
BENCHMARK(BM_ClsNearestMoveQuery)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_ClsMoveIndexBuild(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  ClsList *list = rasterList(n);
  if (!list) {
    state.SkipWithError("list not built");
    return;
  }
  for (auto _ : state) {
    ClsMoveIndex *index = nullptr;
    if (clsMoveIndexCreate(list, &index) != 0) {
      state.SkipWithError("index not built");
      break;
    }
    clsMoveIndexFree(&index);
  }
  clsFree(&list);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  state.SetComplexityN(n);
}
BENCHMARK(BM_ClsMoveIndexBuild)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
