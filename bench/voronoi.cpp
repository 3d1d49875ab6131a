// Voronoi costs: the diagram of a long closed outline, and the whole offset of that outline as
// one region (input, diagram, offset, clean-up). Both should grow as n log n.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "core/bslist.h"
#include "core/ring.h"
#include "trace/trace.h"
#include "trace/voronoi/VRONIInterface.h"

namespace {

// A closed wavy outline of n segments about the origin, counter-clockwise.
Trace *outline(int n) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  for (int i = 0; i <= n; ++i) {
    const double t = 2.0 * 3.14159265358979323846 * (i % n) / n;
    const double r = 100.0 * (1.0 + 0.2 * std::sin(7.0 * t) + 0.05 * std::sin(53.0 * t));
    TracePoint p{};
    p.x = r * std::cos(t);
    p.y = r * std::sin(t);
    if (ringAppend(trace, &p) != 0) {
      ringFree(&trace);
      return nullptr;
    }
  }
  return trace;
}

uint64_t checksumOf(TraceList list) {
  uint64_t sum = uint64_t(bslistCount(list));
  if (!list) return sum;
  auto *head = static_cast<TraceListNode *>(list);
  TraceListNode *node = head;
  do {
    const auto *first = static_cast<const RingNode *>(node->trace->used);
    const RingNode *at = first;
    do {
      const auto *p = static_cast<const TracePoint *>(at->data);
      sum = sum * 31 + uint64_t(std::llround(p->x * 1e6)) + uint64_t(std::llround(p->y * 1e6)) + uint64_t(p->flags);
      at = at->next;
    } while (at != first);
    node = node->next;
  } while (node != head);
  return sum;
}

// The diagram of an outline of N segments.
void BM_VoronoiDiagram(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Trace *trace = outline(n);
  TraceListNode *node = nullptr;
  if (!trace || traceListCreateNode(trace, &node) != 0) {
    ringFree(&trace);
    state.SkipWithError("outline failed");
    return;
  }
  TraceList input = nullptr;
  bslistAppend(node, &input);
  for (auto _ : state) {
    if (VRONIInterfaceComputeVD(input) != 0) {
      state.SkipWithError("diagram failed");
      break;
    }
    VRONIInterfaceReset();
  }
  traceFreeList(&input);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  state.SetComplexityN(n);
}

// The inside offset at 1.5 of an outline of N segments, as one region.
void BM_VoronoiOffsetRegion(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Trace *trace = outline(n);
  if (!trace) {
    state.SkipWithError("outline failed");
    return;
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    TraceList out = nullptr;
    if (VRONIInterfaceOffsetRegion(1, 1.5, 0.01, 0.001, trace, &out) != 0) {
      state.SkipWithError("offset failed");
      break;
    }
    state.PauseTiming();
    checksum = checksumOf(out);
    traceFreeList(&out);
    state.ResumeTiming();
  }
  ringFree(&trace);
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_VoronoiDiagram)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_VoronoiOffsetRegion)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
