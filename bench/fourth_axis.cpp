// Fourth-axis parallel finishing of a 200k-triangle part turning about the X axis: a ribbed log,
// radius 30 + 2 sin(0.2 x) cos(3 a) over x 0 .. 200, tolerance 0.01, a 6 mm ball. Time and moves
// by stepover of the rings, and the radial drops a second on their own.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/array.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/Path4.h"
#include "milling/TPOS.h"
#include "milling/proj.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

template <typename T>
void setField(MillCutParams *block, size_t offset, T value) {
  std::memcpy(reinterpret_cast<unsigned char *>(block) + offset, &value, sizeof value);
}

double logRadius(double x, double a) { return 30.0 + 2.0 * std::sin(0.2 * x) * std::cos(3.0 * a); }

// nx x na cells, two triangles each, about 200k triangles.
GeomSet *ribbedLog() {
  const int nx = 400, na = 250;
  int capacity = 2 * nx * na;
  Mesh *mesh = nullptr;
  if (meshCreate("log", &capacity, &mesh) != ST_OK) return nullptr;
  auto p = [&](int i, int j) {
    const double x = 200.0 * i / nx, a = 2 * kPi * j / na, r = logRadius(x, a);
    return Point3{x, r * std::cos(a), r * std::sin(a)};
  };
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < na; ++j) {
      const Point3 t1[3] = {p(i, j), p(i + 1, j), p(i + 1, j + 1)};
      const Point3 t2[3] = {p(i, j), p(i + 1, j + 1), p(i, j + 1)};
      meshAddTriangle(t1, nullptr, mesh);
      meshAddTriangle(t2, nullptr, mesh);
    }
  meshBuildTopology(mesh);
  GeomSet *set = nullptr;
  geomCreate(1, GEOM_KIND_OTHER, &set);
  geomAddMesh(mesh, set);
  return set;
}

struct Setup {
  GeomSet *part = ribbedLog();
  MillTool *ball = nullptr;
  Proj *proj = nullptr;
  Setup() {
    MTOOLCreate("ball", 0, 6.0, 3.0, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY, 6.0, 0.0, nullptr, &ball);
    projBuild(PROJ_MODE_RADIAL, 0.01, 0.01, 0.0, ball, part, &proj);
  }
  ~Setup() {
    projFree(&proj);
    MTOOLFree(&ball);
    geomFree(&part);
  }
};

// Zigzag rings every range(0) / 10 mm along the whole log; the projection object is built once
// outside the timing, as the operation manager keeps it.
void BM_FourthAxisRings(benchmark::State &state) {
  Setup s;
  if (!s.proj) state.SkipWithError("build");
  const double stepover = state.range(0) / 10.0;
  MillCutParams cut{};
  setField(&cut, 8, 0.01);
  setField(&cut, 16, 0.01);
  setField(&cut, 64, int32_t(1));
  setField(&cut, 72, stepover);
  setField(&cut, 280, int32_t(1));
  setField(&cut, 736, -1e308);
  setField(&cut, 744, 1e308);
  setField(&cut, 760, 360.0);
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  clearance.mode = 1;
  clearance.partDistance = 5;
  const Point3 centre{0, 0, 0};
  ClsList *list = nullptr;
  clsCreate(&list);
  int64_t moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clsClear(list);
    clsAddPostWord("MOTION", "START", list);
    state.ResumeTiming();
    if (Path4ParallelFinishing(nullptr, s.proj, 0, &centre, &cut, &engRet, &clearance, nullptr, list) != ST_OK)
      state.SkipWithError("fourth-axis finishing");
    state.PauseTiming();
    moves = 0;
    if (auto *head = static_cast<ClsRecord *>(list->records)) {
      ClsRecord *r = head;
      do {
        moves += r->type == CLS_GOTO_AXIS;
        r = r->next;
      } while (r != head);
    }
    state.ResumeTiming();
  }
  state.counters["stepover"] = benchmark::Counter(stepover);
  state.counters["moves"] = benchmark::Counter(double(moves));
  state.counters["moves_per_s"] = benchmark::Counter(double(moves), benchmark::Counter::kIsIterationInvariantRate);
  clsFree(&list);
}
BENCHMARK(BM_FourthAxisRings)->Arg(40)->Arg(20)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// Radial drops of the ball onto the log at 100 x 100 query points around it.
void BM_RadialDrops(benchmark::State &state) {
  Setup s;
  ElemArray *out = nullptr;
  arrayCreateElem(int(sizeof(ProjPoint)), 16, 16, &out);
  RadialSegmentProjector *projector = nullptr;
  const Point3 centre{0, 0, 0}, axis{1, 0, 0};
  if (!s.proj || projCreateRadialSegmentProjector(&centre, &axis, s.proj, out, Path4AppendPoint, &projector) != ST_OK)
    state.SkipWithError("projector");
  int64_t drops = 0, contacts = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i)
      for (int j = 0; j < 100; ++j) {
        ProjPoint q{};
        const double a = 2 * kPi * j / 100;
        q.query = Point3{1 + 1.98 * i, 40 * std::cos(a), 40 * std::sin(a)};
        projDropRadial(projector, &q);
        ++drops;
        contacts += (q.flags & PROJ_POINT_CONTACT) != 0;
      }
  }
  state.counters["drops_per_s"] = benchmark::Counter(double(drops), benchmark::Counter::kIsRate);
  state.counters["contact_share"] = benchmark::Counter(drops ? double(contacts) / double(drops) : 0.0);
  projFreeRadialSegmentProjector(&projector);
  arrayFree(out);
}
BENCHMARK(BM_RadialDrops)->Unit(benchmark::kMillisecond);

}  // namespace
