// Parallel finishing over a meshed part: a 200k-triangle wavy part, tolerance 0.01, a 6 mm ball.
// Time and cutter-location record count by stepover; the cost follows passes times projected
// points, so halving the stepover about doubles the time and the records.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "bench_parts.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/path.h"
#include "milling/proj.h"

namespace {

using benchparts::wavyPart;

template <typename T>
void setField(MillCutParams *block, size_t offset, T value) {
  std::memcpy(reinterpret_cast<unsigned char *>(block) + offset, &value, sizeof value);
}

// Zigzag passes at stepover range(0) / 10 mm over the whole part; the projection object is
// built once outside the timing, as the operation manager keeps it.
void BM_ParallelFinishing(benchmark::State &state) {
  GeomSet *part = wavyPart(200000);
  MillTool *ball = nullptr;
  MTOOLCreate("ball", 0, 6.0, 3.0, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY, 6.0, 0.0, nullptr, &ball);
  Proj *proj = nullptr;
  if (projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, ball, part, &proj) != ST_OK) state.SkipWithError("build");
  const double stepover = state.range(0) / 10.0;
  MillCutParams cut{};
  setField(&cut, 8, 0.01);
  setField(&cut, 16, 0.01);
  setField(&cut, 32, int32_t(2));
  setField(&cut, 64, int32_t(1));
  setField(&cut, 72, stepover);
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  clearance.mode = 1;
  clearance.partDistance = 5;
  ClsList *list = nullptr;
  clsCreate(&list);
  int64_t records = 0, moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clsClear(list);
    clsAddPostWord("MOTION", "START", list);
    state.ResumeTiming();
    if (pathParallelFinishing(nullptr, proj, &cut, &engRet, &clearance, nullptr, list) != ST_OK)
      state.SkipWithError("parallel finishing");
    state.PauseTiming();
    records = moves = 0;
    if (auto *head = static_cast<ClsRecord *>(list->records)) {
      ClsRecord *r = head;
      do {
        ++records;
        moves += r->type == CLS_GOTO;
        r = r->next;
      } while (r != head);
    }
    state.ResumeTiming();
  }
  state.counters["stepover"] = benchmark::Counter(stepover);
  state.counters["passes"] = benchmark::Counter(std::ceil(206.0 / stepover));
  state.counters["cl_records"] = benchmark::Counter(double(records));
  state.counters["moves"] = benchmark::Counter(double(moves));
  state.counters["moves_per_s"] = benchmark::Counter(double(moves), benchmark::Counter::kIsIterationInvariantRate);
  clsFree(&list);
  projFree(&proj);
  pathFreeGlobals();
  MTOOLFree(&ball);
  geomFree(&part);
}
BENCHMARK(BM_ParallelFinishing)->Arg(20)->Arg(10)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
