// Trace costs: replacing arcs by chords in place; measuring long traces.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "core/ring.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

namespace {

// A chain of n arcs of varying radius and sense along the X axis.
Trace *arcChain(int n) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  TracePoint p{};
  double x = 0.0;
  for (int i = 0; i < n; ++i) {
    const double chord = 1.0 + 0.5 * (i % 7);
    const double bulge = (i % 2 ? -1.0 : 1.0) * chord * (0.1 + 0.05 * (i % 5));
    if (i == 0) {
      p = TracePoint{};
      p.x = x;
      if (ringAppend(trace, &p) != 0) break;
    }
    p = TracePoint{};
    p.flags = TRACE_POINT_ARC;
    p.x = x + chord / 2;
    p.y = bulge;
    if (ringAppend(trace, &p) != 0) break;
    x += chord;
    p = TracePoint{};
    p.x = x;
    if (ringAppend(trace, &p) != 0) break;
  }
  return trace;
}

// Linearises a copy of a trace of N arcs at a tolerance of 0.001.
void BM_TraceLinearizeInPlace(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Trace *source = arcChain(n);
  if (!source) {
    state.SkipWithError("arcChain failed");
    return;
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Trace *work = nullptr;
    const int copied = traceCopy(source, &work);
    state.ResumeTiming();
    if (copied != 0 || traceLinearizeInPlace(0.001, work) != 0) {
      ringFree(&work);
      state.SkipWithError("linearisation failed");
      break;
    }
    state.PauseTiming();
    uint64_t sum = uint64_t(ringCount(work));
    const auto *first = static_cast<const RingNode *>(work->used);
    const RingNode *node = first;
    do {
      const auto *p = static_cast<const TracePoint *>(node->data);
      sum = sum * 31 + uint64_t(std::llround(p->x * 1e6)) + uint64_t(std::llround(p->y * 1e6));
      node = node->next;
    } while (node != first);
    checksum = sum;
    ringFree(&work);
    state.ResumeTiming();
  }
  ringFree(&source);
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_TraceLinearizeInPlace)->Arg(10000)->Unit(benchmark::kMillisecond);

// A closed wavy loop of n points (n - 1 segments, the last point repeats the first) about the
// origin; every 100th segment is an arc through a point pushed outwards.
Trace *wavyLoop(int n) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  const double step = 2.0 * 3.14159265358979323846 / (n - 1);
  for (int i = 0; i < n; ++i) {
    const int k = i == n - 1 ? 0 : i;
    const double a = k * step, r = 10.0 + std::sin(7.0 * a) + (i % 100 == 50 ? 0.01 : 0.0);
    TracePoint p{};
    p.flags = i % 100 == 50 ? TRACE_POINT_ARC : 0;
    p.x = r * std::cos(a);
    p.y = r * std::sin(a);
    p.z = 0.001 * (k % 13);
    if (ringAppend(trace, &p) != 0) {
      ringFree(&trace);
      return nullptr;
    }
  }
  return trace;
}

// Length, box, area and orientation of a closed loop of N points. Every measure walks the
// segments once, so the time grows linearly with N.
void BM_TraceMeasures(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Trace *loop = wavyLoop(n);
  if (!loop) {
    state.SkipWithError("wavyLoop failed");
    return;
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    double length = 0.0, area = 0.0;
    BBox box;
    int orientation = 0;
    if (traceGetLength(loop, &length) != 0 || traceGetBBox(loop, &box) != 0 || traceGetArea(loop, &area) != 0 ||
        traceGetOrientation(loop, &orientation) != 0) {
      state.SkipWithError("measure failed");
      break;
    }
    uint64_t sum = uint64_t(std::llround(length * 1e6));
    sum = sum * 31 + uint64_t(std::llround(area * 1e6));
    sum = sum * 31 + uint64_t(std::llround((box.maxX - box.minX + box.maxY - box.minY + box.maxZ) * 1e6));
    sum = sum * 31 + uint64_t(orientation + 1);
    benchmark::DoNotOptimize(sum);
    checksum = sum;
  }
  ringFree(&loop);
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetComplexityN(n);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_TraceMeasures)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
