// Pencil tracing: the contact scan over a creased part of about 200k triangles (time, traces
// found), and the joining of traced pieces alone, from 1k to 16k pieces, whose time must grow
// about linearly with the pieces (the fitted complexity is reported).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "bench_parts.h"
#include "core/bslist.h"
#include "core/geom.h"
#include "core/ring.h"
#include "machining/MTOOL.h"
#include "milling/SBuff.h"
#include "milling/TAFScan.h"
#include "milling/proj.h"
#include "trace/trace.h"

namespace {

// Valleys every 12 mm in X and Y (V-shaped, the flanks at about 30 degrees) over a slow wave.
double creased(double x, double y) {
  const double vx = std::fabs(std::fmod(x + 600.0, 12.0) - 6.0), vy = std::fabs(std::fmod(y + 600.0, 12.0) - 6.0);
  return 0.6 * std::min(vx, vy) + 2.0 * std::sin(0.02 * x) * std::cos(0.03 * y);
}

struct Setup {
  GeomSet *part = nullptr;
  MillTool *tool = nullptr;
  Proj *proj = nullptr;
  SBuff *buffer = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  explicit Setup(int triangles) : part(benchparts::heightFieldPart("creased", triangles, 150.0, creased)) {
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

void BM_PencilTraces(benchmark::State &state) {
  Setup setup(static_cast<int>(state.range(0)));
  int traces = 0, points = 0;
  for (auto _ : state) {
    TraceList list = nullptr;
    if (TAFScanPencilTraces(setup.proj, 0.01, 180.0, 1, 1.016 * 2 / 3, setup.buffer, nullptr, &list) != 0) {
      state.SkipWithError("scan failed");
      break;
    }
    traces = bslistCount(list);
    points = 0;
    bslistForEach<TraceListNode>(list, [&](TraceListNode *n) { points += n->trace ? ringCount(n->trace) : 0; });
    traceFreeList(&list);
  }
  state.counters["traces"] = traces;
  state.counters["points"] = points;
}
BENCHMARK(BM_PencilTraces)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

// n pieces of n / 20 creases, 0.1 apart along each crease, in shuffled order.
TraceList brokenCreases(int n) {
  TraceList list = nullptr;
  const int perLine = 20, lines = n / perLine;
  std::vector<Trace *> pieces;
  for (int line = 0; line < lines; ++line)
    for (int k = 0; k < perLine; ++k) {
      Trace *t = nullptr;
      ringCreate(sizeof(TracePoint), &t);
      TracePoint a{}, b{};
      a.x = k, a.y = 3.0 * line, b.x = k + 0.9, b.y = a.y;
      a.contact2.y = b.contact2.y = 1.0;
      ringAppend(t, &a);
      ringAppend(t, &b);
      pieces.push_back(t);
    }
  for (size_t i = 0; i < pieces.size(); ++i) std::swap(pieces[i], pieces[(i * 7919) % pieces.size()]);
  for (Trace *t : pieces) traceListAppendTrace(t, &list);
  return list;
}

void BM_JoinPieces(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  int joined = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TraceList list = brokenCreases(n);
    state.ResumeTiming();
    TAFScanJoinUnique(0.5, &list);
    TAFScanJoinNearest(0.5, &list);
    state.PauseTiming();
    joined = n - bslistCount(list);
    traceFreeList(&list);
    state.ResumeTiming();
  }
  state.counters["joins"] = joined;
  state.SetComplexityN(n);
}
BENCHMARK(BM_JoinPieces)->RangeMultiplier(2)->Range(1 << 10, 1 << 14)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
