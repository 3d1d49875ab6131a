// Offsets of closed outlines beside an integer polygon library's round-join offset of the same
// polygon: both at the same distance, the library's arcs stroked at our tolerance. Each run
// prints its time, the area of the result and a checksum of the loops; the pairs of lines with
// the same arguments compare directly.

#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdint>

#include "core/ring.h"
#include "trace/TraceOffset.h"
#include "trace/trace.h"
#include "trace/trace_measure.h"

namespace {

constexpr double kDistance = 0.3;
constexpr double kTolerance = 0.001;
constexpr double kScale = 1e6;   // integer units per length unit for the polygon library

// Closed counter-clockwise outline of n straight segments about the origin: smooth (seven gentle
// lobes) or wavy (waves of radius of curvature 0.1, which an offset of 0.3 cuts off both ways).
Trace *outline(int n, bool wavy) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  const double step = 2.0 * 3.14159265358979323846 / n;
  for (int i = 0; i <= n; ++i) {
    const double a = (i == n ? 0 : i) * step;
    const double r = wavy ? 10.0 + 0.4 * std::sin(50.0 * a) : 10.0 + 0.5 * std::sin(7.0 * a);
    TracePoint p{};
    p.x = r * std::cos(a);
    p.y = r * std::sin(a);
    if (ringAppend(trace, &p) != 0) {
      ringFree(&trace);
      return nullptr;
    }
  }
  return trace;
}

// Args: points, wavy (0/1), inward (0/1).
void configure(benchmark::internal::Benchmark *b) {
  for (int n : {1000, 10000})
    for (int wavy : {0, 1})
      for (int inward : {1, 0}) b->Args({n, wavy, inward});
  b->ArgNames({"points", "wavy", "inward"})->Unit(benchmark::kMillisecond);
}

// Ours alone also at 100,000 points, where the growth shows (the library takes many seconds).
void configureLarge(benchmark::internal::Benchmark *b) {
  configure(b);
  b->Args({100000, 0, 1})->Args({100000, 1, 1});
}

void BM_TraceOffsetTrace(benchmark::State &state) {
  const int n = int(state.range(0));
  const bool wavy = state.range(1) != 0, inward = state.range(2) != 0;
  Trace *input = outline(n, wavy);
  if (!input) {
    state.SkipWithError("outline failed");
    return;
  }
  double area = 0.0;
  uint64_t checksum = 0;
  int64_t loops = 0, points = 0;
  for (auto _ : state) {
    TraceList result = nullptr;
    if (TraceOffsetTrace(inward ? 1 : 0, kDistance, kTolerance, nullptr, input, &result) != 0) {
      state.SkipWithError("TraceOffsetTrace failed");
      break;
    }
    state.PauseTiming();
    area = 0.0;
    checksum = 0;
    loops = points = 0;
    if (result) {
      auto *head = static_cast<TraceListNode *>(result);
      TraceListNode *node = head;
      do {
        double a = 0.0;
        traceGetArea(node->trace, &a);
        area += a;
        ++loops;
        points += ringCount(node->trace);
        checksum = checksum * 31 + uint64_t(ringCount(node->trace)) + uint64_t(std::llround(std::fabs(a) * 1e6));
        node = node->next;
      } while (node != head);
    }
    traceFreeList(&result);
    state.ResumeTiming();
  }
  ringFree(&input);
  state.counters["area"] = benchmark::Counter(area);
  state.counters["loops"] = benchmark::Counter(double(loops));
  state.counters["points"] = benchmark::Counter(double(points));
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
}
BENCHMARK(BM_TraceOffsetTrace)->Apply(configureLarge);

void BM_ClipperRoundOffset(benchmark::State &state) {
  const int n = int(state.range(0));
  const bool wavy = state.range(1) != 0, inward = state.range(2) != 0;
  Trace *input = outline(n, wavy);
  if (!input) {
    state.SkipWithError("outline failed");
    return;
  }
  ClipperLib::Path path;
  {
    const auto *head = static_cast<const RingNode *>(input->used);
    const RingNode *node = head;
    do {
      const auto *p = static_cast<const TracePoint *>(node->data);
      path.emplace_back(ClipperLib::cInt(std::llround(p->x * kScale)), ClipperLib::cInt(std::llround(p->y * kScale)));
      node = node->next;
    } while (node != head->prev);  // the closing point repeats the first
  }
  ringFree(&input);
  double area = 0.0;
  uint64_t checksum = 0;
  int64_t loops = 0, points = 0;
  for (auto _ : state) {
    ClipperLib::ClipperOffset offset(2.0, kTolerance * kScale);
    offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offset.Execute(solution, (inward ? -kDistance : kDistance) * kScale);
    state.PauseTiming();
    area = 0.0;
    checksum = 0;
    loops = int64_t(solution.size());
    points = 0;
    for (const ClipperLib::Path &loop : solution) {
      const double a = ClipperLib::Area(loop) / (kScale * kScale);
      area += a;
      points += int64_t(loop.size());
      checksum = checksum * 31 + uint64_t(loop.size()) + uint64_t(std::llround(std::fabs(a) * 1e6));
    }
    state.ResumeTiming();
  }
  state.counters["area"] = benchmark::Counter(area);
  state.counters["loops"] = benchmark::Counter(double(loops));
  state.counters["points"] = benchmark::Counter(double(points));
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
}
BENCHMARK(BM_ClipperRoundOffset)->Apply(configure);

}  // namespace
