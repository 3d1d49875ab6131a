// Geometry-set costs: revolving a long turning profile into a stock mesh, and slicing a large mesh
// (the in-process turning profile is a slice). Both must grow with the candidates, not their square.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "core/geom.h"
#include "core/mesh.h"
#include "core/meshshape.h"
#include "core/ring.h"
#include "trace/trace.h"
#include "trace/trace_measure.h"

namespace {

Trace *traceOf(int n, Point3 (*at)(int, int)) {
  Trace *trace = nullptr;
  ringCreate(int(sizeof(TracePoint)), &trace);
  for (int i = 0; i < n; ++i) {
    const Point3 q = at(i, n);
    TracePoint p{};
    p.x = q.x;
    p.y = q.y;
    p.z = q.z;
    ringAppend(trace, &p);
  }
  return trace;
}

// A closed turning profile in XZ of n points: a wavy outer diameter over z = 0..10, back along
// the inner diameter.
Point3 profilePoint(int i, int n) {
  const int m = n - 3;   // points of the wave
  if (i < m) {
    const double t = double(i) / (m - 1);
    return {1.5 + 0.4 * std::sin(40.0 * t), 0.0, 10.0 * t};
  }
  if (i == m) return {0.5, 0.0, 10.0};
  if (i == m + 1) return {0.5, 0.0, 0.0};
  return profilePoint(0, n);
}

void BM_RevolveProfile500(benchmark::State &state) {
  Trace *profile = traceOf(500, profilePoint);
  const Point3 origin{0, 0, 0}, z{0, 0, 1};
  long triangles = 0;
  for (auto _ : state) {
    Mesh *mesh = nullptr;
    if (meshCreateRevolved(0.001, profile, &origin, &z, &mesh) != 0) state.SkipWithError("revolve failed");
    triangles = mesh != nullptr ? mesh->triangleCount : 0;
    meshFree(&mesh);
  }
  state.counters["triangles"] = double(triangles);
  std::printf("checksum revolve: %ld triangles\n", triangles);
  ringFree(&profile);
}
BENCHMARK(BM_RevolveProfile500)->Unit(benchmark::kMillisecond)->Iterations(3);

// A folded wall of n segments in XY (a zig-zag), extruded to height 1: 2 n triangles, every one
// cut by z = 0.5.
Point3 zigzag(int i, int) { return {0.01 * i, (i % 2) * 0.01, 0.0}; }

void BM_SliceMillionTriangles(benchmark::State &state) {
  Trace *outline = traceOf(500001, zigzag);
  const Point3 up{0, 0, 1};
  Mesh *mesh = nullptr;
  meshCreateExtrusion(outline, &up, 1.0, &mesh);
  ringFree(&outline);
  const Point3 at{0, 0, 0.5};
  long points = 0;
  double length = 0;
  for (auto _ : state) {
    TraceList out = nullptr;
    if (meshSliceWithPlane(&at, &up, mesh, &out) != 0) state.SkipWithError("slice failed");
    points = 0;
    length = 0;
    if (out != nullptr) {
      auto *node = static_cast<TraceListNode *>(out);
      points = ringCount(node->trace);
      traceGetLength(node->trace, &length);
    }
    traceFreeList(&out);
  }
  state.counters["triangles"] = double(mesh->triangleCount);
  std::printf("checksum slice: %d triangles, %ld points, length %.6f\n", mesh->triangleCount, points, length);
  meshFree(&mesh);
}
BENCHMARK(BM_SliceMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same through the geometry set: the sections of the set's meshes joined end to end.
void BM_SetSliceMillionTriangles(benchmark::State &state) {
  Trace *outline = traceOf(500001, zigzag);
  const Point3 up{0, 0, 1};
  Mesh *mesh = nullptr;
  meshCreateExtrusion(outline, &up, 1.0, &mesh);
  ringFree(&outline);
  GeomSet *set = nullptr;
  geomCreate(0, 0, &set);
  geomAddMesh(mesh, set);
  const Point3 at{0, 0, 0.5};
  long traces = 0, points = 0;
  for (auto _ : state) {
    TraceList out = nullptr;
    if (geomSliceWithPlane(&at, &up, set, &out) != 0) state.SkipWithError("slice failed");
    traces = bslistCount(out);
    points = out != nullptr ? ringCount(static_cast<TraceListNode *>(out)->trace) : 0;
    traceFreeList(&out);
  }
  std::printf("checksum set slice: %ld traces, %ld points\n", traces, points);
  geomFree(&set);
}
BENCHMARK(BM_SetSliceMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
