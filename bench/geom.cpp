// Geometry-set costs: revolving a long turning profile into a stock mesh, and slicing a large mesh
// (the in-process turning profile is a slice). Both must grow with the candidates, not their square.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

// Walls whose cut segments come in the reverse order of their chain: a closed ring of 500,000
// segments given clockwise (one closed section) and the zig-zag walked backwards (one open
// section), 1,000,000 triangles each. Argument 0: the ring; 1: the zig-zag.
Point3 ringBackwards(int i, int n) {
  const double a = -2.0 * 3.14159265358979323846 * double(i % (n - 1)) / double(n - 1);
  return {50.0 * std::cos(a), 50.0 * std::sin(a), 0.0};
}
Point3 zigzagBackwards(int i, int n) { return zigzag(n - 1 - i, n); }

// FNV-1a of the bits of a trace's points in order, going on from `hash`.
uint64_t pointBits(const Trace *trace, uint64_t hash) {
  if (hash == 0) hash = 1469598103934665603ull;
  const auto *first = static_cast<const RingNode *>(trace->used);
  if (first == nullptr) return hash;
  const RingNode *node = first;
  do {
    const auto *p = static_cast<const TracePoint *>(node->data);
    for (double v : {p->x, p->y, p->z}) {
      uint64_t u;
      std::memcpy(&u, &v, sizeof u);
      hash = (hash ^ u) * 1099511628211ull;
    }
    node = node->next;
  } while (node != first);
  return hash;
}

void BM_SliceReversedWall(benchmark::State &state) {
  Trace *outline = traceOf(500001, state.range(0) == 0 ? ringBackwards : zigzagBackwards);
  const Point3 up{0, 0, 1};
  Mesh *mesh = nullptr;
  meshCreateExtrusion(outline, &up, 1.0, &mesh);
  ringFree(&outline);
  if (mesh == nullptr) {
    state.SkipWithError("no wall");
    return;
  }
  const Point3 at{0, 0, 0.5};
  long traces = 0, points = 0, closed = 0;
  double length = 0;
  uint64_t bits = 0;
  for (auto _ : state) {
    TraceList out = nullptr;
    if (meshSliceWithPlane(&at, &up, mesh, &out) != 0) state.SkipWithError("slice failed");
    state.PauseTiming();
    traces = bslistCount(out);
    points = closed = 0;
    length = 0;
    bits = 0;
    if (out != nullptr) {
      auto *first = static_cast<TraceListNode *>(out), *node = first;
      do {
        bits = pointBits(node->trace, bits);
        double l = 0;
        traceGetLength(node->trace, &l);
        length += l;
        points += ringCount(node->trace);
        const auto *p0 = static_cast<const TracePoint *>(ringGetAt(node->trace, 0));
        const auto *p1 = static_cast<const TracePoint *>(ringGetAt(node->trace, ringCount(node->trace) - 1));
        closed += p0 && p1 && p0->x == p1->x && p0->y == p1->y && p0->z == p1->z && ringCount(node->trace) > 2;
        node = node->next;
      } while (node != first);
    }
    traceFreeList(&out);
    state.ResumeTiming();
  }
  state.counters["triangles"] = double(mesh->triangleCount);
  state.counters["traces"] = double(traces);
  state.counters["closed"] = double(closed);
  std::printf("checksum reversed wall %d: %ld traces (%ld closed), %ld points, length %.6f, points %016llx\n",
              int(state.range(0)), traces, closed, points, length, static_cast<unsigned long long>(bits));
  meshFree(&mesh);
}
BENCHMARK(BM_SliceReversedWall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
