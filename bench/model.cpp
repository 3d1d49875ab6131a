// The model database's list operations on many curves: select all, toggle half of them, trash the
// selection. Lists keep their order and look members up by hashing, so each step grows linearly.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "core/mesh.h"
#include "core/ring.h"
#include "model/CFileMan.h"
#include "model/CLayer.h"
#include "model/MDataBase.h"
#include "trace/trace.h"

namespace {

Trace *lineAt(double y) {
  Trace *trace = nullptr;
  ringCreate(int(sizeof(TracePoint)), &trace);
  TracePoint p{};
  p.y = y;
  ringAppend(trace, &p);
  p.x = 1.0;
  ringAppend(trace, &p);
  return trace;
}

// Order-sensitive hash of the curves' numbers in a list.
uint64_t hashOf(const ObjectList &list, const std::unordered_map<const MObject *, uint64_t> &number) {
  uint64_t h = list.size();
  for (const MObject *o : list) h = h * 1000003u + number.at(o);
  return h;
}

// The same hash of what the steps must leave: the change lists of the toggle (the even curves
// deselected, the odd ones kept) and the trash (the odd curves, in order).
uint64_t expectedChecksum(int n) {
  std::vector<uint64_t> even, odd;
  for (int i = 0; i < n; ++i) (i % 2 == 0 ? even : odd).push_back(uint64_t(i));
  const auto hash = [](const std::vector<uint64_t> &v) {
    uint64_t h = v.size();
    for (uint64_t x : v) h = h * 1000003u + x;
    return h;
  };
  return hash(even) ^ (hash(odd) * 3) ^ (hash(odd) * 7);
}

void BM_SelectToggleTrash(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  CLayerList layers;
  MDataBase db;
  db.SetLayers(&layers);
  ObjectList all, evens;
  std::unordered_map<const MObject *, uint64_t> number;
  for (int i = 0; i < n; ++i) {
    auto *curve = new MCurve(lineAt(i), &db);
    db.AddCurve(curve);
    all.push_back(curve);
    number[curve] = uint64_t(i);
    if (i % 2 == 0) evens.push_back(curve);
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    db.SelectCurves(&all);
    const SelectionChange *change = db.ToggleCurves(evens);
    const uint64_t toggled = hashOf(change->deselected, number) ^ (hashOf(change->kept, number) * 3);
    ObjectList curves, surfaces;
    db.TrashSelected(0x31, true, &curves, &surfaces);
    checksum = toggled ^ (hashOf(db.m_curveTrash.Objects(), number) * 7);
    state.PauseTiming();
    db.RestoreObjects(curves);
    state.ResumeTiming();
  }
  if (checksum != expectedChecksum(n)) state.SkipWithError("the lists are not what the steps must leave");
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetComplexityN(n);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  db.Clear(0x37, true);
}
BENCHMARK(BM_SelectToggleTrash)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

namespace {

// A wavy grid of nx by ny squares, two triangles each.
Mesh *gridMesh(int nx, int ny) {
  const int capacity = 2 * nx * ny;
  Mesh *mesh = nullptr;
  meshCreate("grid", &capacity, &mesh);
  const auto at = [](int i, int j) { return Point3{double(i), double(j), 0.01 * double((i * 7 + j * 3) % 11)}; };
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const Point3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      const Point3 t0[3] = {a, b, c}, t1[3] = {a, c, d};
      meshAddTriangle(t0, nullptr, mesh);
      meshAddTriangle(t1, nullptr, mesh);
    }
  }
  meshBuildTopology(mesh);
  return mesh;
}

// Order-sensitive checksum of the vertex positions and the triangle count. The part file keeps
// positions as floats, so they are taken at float precision.
double meshChecksum(const Mesh *mesh) {
  double sum = mesh->triangleCount;
  const auto f = [](double v) { return double(float(v)); };
  for (int32_t i = 0; i < mesh->vertexCount; ++i) {
    const Point3 &p = mesh->vertices[i].position;
    sum += (f(p.x) + 3 * f(p.y) + 7 * f(p.z)) * double(i % 97 + 1);
  }
  return sum;
}

// Saves and opens a part whose one surface has a million triangles: buffered field writes with
// the frame patched in place, then one sequential read within the section's length.
void BM_PartFileMillionTriangles(benchmark::State &state) {
  CLayerList layers;
  MDataBase db;
  db.SetLayers(&layers);
  Mesh *mesh = gridMesh(1000, 500);
  db.AddMesh(mesh);
  const double expected = meshChecksum(mesh);
  PartFileSource source;
  source.layers = &layers;
  source.model = &db;
  const std::string path = "/tmp/spindara_bench_part_" + std::to_string(getpid()) + ".sdp";
  double checksum = 0;
  for (auto _ : state) {
    if (CFileMan(&source).WritePartFile(PART_MASK_PART_FILE, path.c_str()) != 0) {
      state.SkipWithError("the part could not be saved");
      break;
    }
    MDataBase into;
    CLayerList intoLayers;
    into.SetLayers(&intoLayers);
    LayerVector readLayers;
    ObjectList surfaces;
    PartFileOutputs out;
    out.layers = &readLayers;
    out.surfaces = &surfaces;
    out.database = &into;
    if (CFileMan(nullptr).OpenPartFile(path.c_str(), out) != 0 || surfaces.size() != 1) {
      state.SkipWithError("the part could not be opened");
      break;
    }
    checksum = meshChecksum(static_cast<MSurface *>(surfaces[0])->GetMesh());
    for (MObject *o : surfaces) delete static_cast<MSurface *>(o);
  }
  std::remove(path.c_str());
  if (checksum != expected) state.SkipWithError("the mesh read back differs from the one saved");
  state.counters["checksum"] = checksum;
  state.counters["triangles"] = double(mesh->triangleCount);
  std::printf("mesh checksum read back: %.6f (saved %.6f)\n", checksum, expected);
  db.Clear(0x37, true);
}
BENCHMARK(BM_PartFileMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
