// Projection costs: preparing a large part for a tool (offsets, grid, outline marks), the second
// call with equal arguments (nothing to do), and projected points per second along passes over
// the part with a ball and a bull-nose. The build must grow linearly with the triangles.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>

#include "core/GRID.h"
#include "core/array.h"
#include "bench_parts.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "milling/proj.h"

namespace {

using benchparts::wavyPart;

MillTool *toolOf(double diameter, double corner) {
  MillTool *t = nullptr;
  MTOOLCreate("t", 0, diameter, corner, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY, diameter, 0.0,
              nullptr, &t);
  return t;
}

long maxResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// projBuild of a part of range(0) triangles with a 6 mm ball; memory as the peak resident size.
void BM_ProjBuild(benchmark::State &state) {
  GeomSet *part = wavyPart(static_cast<int>(state.range(0)));
  MillTool *ball = toolOf(6.0, 3.0);
  int64_t checksum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    part->flags = 0;
    part->stamp = 0;
    Proj *proj = nullptr;
    state.ResumeTiming();
    if (projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, ball, part, &proj) != ST_OK) state.SkipWithError("build");
    state.PauseTiming();
    if (proj != nullptr && proj->grid != nullptr) checksum += proj->grid->nx * 1000 + proj->grid->ny;
    projFree(&proj);
    state.ResumeTiming();
  }
  state.counters["triangles"] = benchmark::Counter(double(state.range(0)));
  state.counters["maxrss_kb"] = benchmark::Counter(double(maxResidentKb()));
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007));
  state.SetComplexityN(state.range(0));
  MTOOLFree(&ball);
  geomFree(&part);
}
BENCHMARK(BM_ProjBuild)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The second call with equal arguments: the kept object is reused.
void BM_ProjBuildAgain(benchmark::State &state) {
  GeomSet *part = wavyPart(200000);
  MillTool *ball = toolOf(6.0, 3.0);
  Proj *proj = nullptr;
  projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, ball, part, &proj);
  const int stamp = proj != nullptr ? proj->stamp : -1;
  for (auto _ : state) {
    if (projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, ball, part, &proj) != ST_OK) state.SkipWithError("build");
  }
  state.counters["rebuilt"] = benchmark::Counter(proj != nullptr && proj->stamp != stamp ? 1.0 : 0.0);
  projFree(&proj);
  MTOOLFree(&ball);
  geomFree(&part);
}
BENCHMARK(BM_ProjBuildAgain)->Unit(benchmark::kMicrosecond);

struct Collected {
  int64_t points = 0;
  double heights = 0.0;
};
int countPoint(void *data, const ProjPoint *p) {
  auto *c = static_cast<Collected *>(data);
  ++c->points;
  if (p->flags & PROJ_POINT_CONTACT) c->heights += p->tip.z;
  return ST_OK;
}

// Passes across the part every 5 mm (a zigzag trace), projected with a ball (corner 0: 3) or a
// bull-nose (corner 1); points per second.
void BM_ProjectTraces(benchmark::State &state) {
  GeomSet *part = wavyPart(200000);
  MillTool *tool = toolOf(6.0, state.range(0) == 0 ? 3.0 : 1.0);
  Proj *proj = nullptr;
  projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, tool, part, &proj);
  struct Zigzag {
    int next = 0;
    static int call(void *d, Point3 *p, int *flag) {
      auto *z = static_cast<Zigzag *>(d);
      if (z->next >= 80) return 0;
      const int pass = z->next / 2;
      *p = Point3{(z->next + pass) % 2 == 0 ? 5.0 : 195.0, 5.0 + 5.0 * pass * 38.0 / 39.0, 0.0};
      *flag = 0;
      ++z->next;
      return 1;
    }
  };
  Collected collected;
  Zigzag zigzag;
  TraceProjector *projector = nullptr;
  projCreateTraceProjector(proj, &zigzag, Zigzag::call, &collected, countPoint, &projector);
  for (auto _ : state) {
    zigzag.next = 0;
    projSetTraceSource(&zigzag, Zigzag::call, projector);
    if (projProjectTrace(projector) != ST_OK) state.SkipWithError("projection");
  }
  state.counters["points_per_s"] = benchmark::Counter(double(collected.points), benchmark::Counter::kIsRate);
  state.counters["checksum"] = benchmark::Counter(std::fmod(collected.heights, 1e6));
  projFreeTraceProjector(&projector);
  projFree(&proj);
  MTOOLFree(&tool);
  geomFree(&part);
}
BENCHMARK(BM_ProjectTraces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
