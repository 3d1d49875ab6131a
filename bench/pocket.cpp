// Pocketing, facing and uncut-core costs on a 300 x 300 region with five islands at a step-over
// of 1 (about 150 levels).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/ring.h"
#include "machining/MTOOL.h"
#include "trace/TraceFacing.h"
#include "trace/TracePocketing.h"
#include "trace/TraceUncut_core.h"
#include "trace/trace.h"
#include "trace/trace_measure.h"
#include "trace/tracenest.h"

namespace {

Trace *rectangle(double x0, double y0, double x1, double y1, int flags) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  const double xs[] = {x0, x1, x1, x0, x0}, ys[] = {y0, y0, y1, y1, y0};
  for (int i = 0; i < 5; ++i) {
    TracePoint p{};
    p.flags = flags;
    p.x = xs[i];
    p.y = ys[i];
    if (ringAppend(trace, &p) != 0) {
      ringFree(&trace);
      return nullptr;
    }
  }
  return trace;
}

TraceNest *nestOf(Trace *trace) {
  auto *n = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  if (!n) return nullptr;
  n->next = n->prev = n;
  n->trace = trace;
  return n;
}

// The region node (300 x 300) with five 30 x 30 islands; `flags` marks the boundary's points.
struct Scene {
  TraceNest *region = nullptr;
  std::vector<Trace *> traces;
  explicit Scene(int flags) {
    traces.push_back(rectangle(0, 0, 300, 300, flags));
    region = nestOf(traces[0]);
    const double corners[5][2] = {{40, 40}, {230, 40}, {135, 135}, {40, 230}, {230, 230}};
    for (const auto &c : corners) {
      traces.push_back(rectangle(c[0], c[1], c[0] + 30, c[1] + 30, 0));
      bslistAppend(nestOf(traces.back()), &region->children);
    }
  }
  ~Scene() {
    BsList top = region;
    traceFreeNestTree(&top);
    for (Trace *t : traces) ringFree(&t);
  }
};

// Count and summed length of the passes, as a checksum.
uint64_t checksumOf(BsList groups) {
  uint64_t sum = 0;
  if (!groups) return sum;
  auto *gHead = static_cast<TraceGroup *>(groups);
  TraceGroup *g = gHead;
  do {
    if (g->traces) {
      auto *head = static_cast<TraceListNode *>(g->traces);
      TraceListNode *n = head;
      do {
        double length = 0.0;
        traceGetLength(n->trace, &length);
        sum = sum * 31 + uint64_t(n->motionType) + uint64_t(std::llround(length * 1e3));
        n = n->next;
      } while (n != head);
    }
    g = g->next;
  } while (g != gHead);
  return sum;
}

// Build, order and link the loop tree of the pocket.
void BM_PocketWithIslands(benchmark::State &state) {
  uint64_t checksum = 0;
  for (auto _ : state) {
    Scene scene(0);
    TraceNest *r = scene.region;
    if (TracePocketingBuildPasses(0, 0, 0.0, 1, 0, 1.0, 0.001, nullptr, nullptr, r, r->children, &r->subTree) != 0 ||
        TracePocketingOrderRegion(1, r) != 0 || TracePocketingLinkRegion(1, 1.0, 1, r) != 0) {
      state.SkipWithError("pocketing failed");
      break;
    }
    checksum = checksumOf(r->groups);
    traceFreeTree(&r->subTree);
    traceFreeNestList(&r->groups);
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
}
BENCHMARK(BM_PocketWithIslands)->Unit(benchmark::kMillisecond)->Iterations(1);

// Facing of the same region: closed boundary (pocketing construction) and open boundary
// (rings grown from the islands).
void BM_FaceWithIslands(benchmark::State &state) {
  const int open = int(state.range(0));
  uint64_t checksum = 0;
  for (auto _ : state) {
    Scene scene(open ? TRACE_POINT_OPEN_EDGE : 0);
    FacingParams p{};
    p.linkFlag = 1;
    p.direction = 2;
    p.stepOver = 1.0;
    p.offsetTolerance = 0.001;
    p.region = scene.region;
    p.islands = scene.region->children;
    if (TraceFacingBuildPasses(p) != 0) {
      state.SkipWithError("facing failed");
      break;
    }
    checksum = checksumOf(scene.region->groups);
    traceFreeNestList(&scene.region->groups);
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
}
BENCHMARK(BM_FaceWithIslands)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The uncut-core search over the pocket's loop tree with an insert tool of radius 1 (core 0.6)
// and 3 (core 2.6, moves up to 5.2 long leave lenses): every leaf is climbed until its material
// is swept or found.
void BM_UncutCore(benchmark::State &state) {
  Scene scene(0);
  TraceNest *r = scene.region;
  if (TracePocketingBuildPasses(0, 0, 0.0, 1, 0, 1.0, 0.001, nullptr, nullptr, r, r->children, &r->subTree) != 0) {
    state.SkipWithError("pocketing failed");
    return;
  }
  MillTool tool{};
  tool.kind = 1;
  tool.radius = double(state.range(0)) / 10.0;
  tool.hasInserts = 1;
  tool.insertWidth = 0.4;
  uint64_t checksum = 0;
  for (auto _ : state) {
    TraceList out = nullptr;
    if (TraceUncutFindCoreMaterial(r->subTree, &tool, &out) != 0) {
      state.SkipWithError("core search failed");
      break;
    }
    checksum = out ? uint64_t(bslistCount(out)) : 0;
    traceFreeList(&out);
  }
  traceFreeTree(&r->subTree);
  state.counters["checksum"] = benchmark::Counter(double(checksum));
}
BENCHMARK(BM_UncutCore)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
