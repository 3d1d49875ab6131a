// Mesh costs: finishing a large triangle soup (vertex merge, degenerate and duplicate edges,
// normals and box), as an STL import hands it over.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/MESHFaceSet.h"
#include "core/array.h"
#include "core/fileio.h"
#include "core/mesh.h"
#include "core/mesharchive.h"

namespace {

// Point (i, j) of a sphere of radius 50 with nLat rings from pole to pole and nLon meridians;
// the same indexes always give the same bits, so the soup's copies of a point are exact.
Point3 spherePoint(int i, int j, int nLat, int nLon) {
  const double pi = 3.14159265358979323846;
  const double theta = pi * i / nLat, phi = 2.0 * pi * (j % nLon) / nLon;
  return {50.0 * std::sin(theta) * std::cos(phi), 50.0 * std::sin(theta) * std::sin(phi), 50.0 * std::cos(theta)};
}

// The sphere as a soup: two triangles a cell, one at the poles: 2 nLat nLon - 2 nLon triangles.
Mesh *sphereSoup(int nLat, int nLon) {
  int capacity = 2 * nLat * nLon - 2 * nLon;
  Mesh *mesh = nullptr;
  if (meshCreate("Sphere", &capacity, &mesh) != 0) return nullptr;
  mesh->units = 1;
  const Point3 zero = {0, 0, 0};
  for (int i = 0; i < nLat; ++i)
    for (int j = 0; j < nLon; ++j) {
      const Point3 a = spherePoint(i, j, nLat, nLon), b = spherePoint(i + 1, j, nLat, nLon);
      const Point3 c = spherePoint(i + 1, j + 1, nLat, nLon), d = spherePoint(i, j + 1, nLat, nLon);
      const Point3 lower[3] = {a, b, c}, upper[3] = {a, c, d};
      if (i + 1 < nLat && meshAddTriangle(lower, &zero, mesh) != 0) return mesh;
      if (i > 0 && meshAddTriangle(upper, &zero, mesh) != 0) return mesh;
    }
  return mesh;
}

uint64_t checksumOf(const Mesh *mesh) {
  uint64_t live[3] = {0, 0, 0};
  for (int i = 0; i < mesh->vertexCount; ++i) live[0] += (mesh->vertices[i].flags & MESH_VERTEX_DELETED) == 0;
  for (int i = 0; i < mesh->edgeCount; ++i) live[1] += (mesh->edges[i].flags & MESH_EDGE_DELETED) == 0;
  double normals = 0.0;
  for (int i = 0; i < mesh->triangleCount; ++i) {
    const MeshTriangle &t = mesh->triangles[i];
    if (t.flags & MESH_TRIANGLE_DELETED) continue;
    ++live[2];
    normals += std::fabs(t.normal.x) + 2.0 * std::fabs(t.normal.y) + 3.0 * std::fabs(t.normal.z);
  }
  return (live[0] * 1000003u + live[1]) * 1000003u + live[2] + uint64_t(std::llround(normals));
}

// An n x n plate at z = 0, two triangles a square: every vertex at one height, the worst case for
// a merge that sorts by height.
Mesh *plateSoup(int n) {
  int capacity = 2 * n * n;
  Mesh *mesh = nullptr;
  if (meshCreate("Plate", &capacity, &mesh) != 0) return nullptr;
  mesh->units = 1;
  const Point3 zero = {0, 0, 0};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Point3 a = {0.1 * i, 0.1 * j, 0}, b = {0.1 * (i + 1), 0.1 * j, 0};
      const Point3 c = {0.1 * (i + 1), 0.1 * (j + 1), 0}, d = {0.1 * i, 0.1 * (j + 1), 0};
      const Point3 lower[3] = {a, b, c}, upper[3] = {a, c, d};
      if (meshAddTriangle(lower, &zero, mesh) != 0 || meshAddTriangle(upper, &zero, mesh) != 0) return mesh;
    }
  return mesh;
}

// Starts a new peak of the resident set (Linux: VmHWM is reset by writing 5 to clear_refs).
void resetPeakMemory() {
  if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Peak resident bytes since the last reset, or since the start when it cannot be reset.
double peakMemoryBytes() {
  if (FILE *f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
    if (kb >= 0) return double(kb) * 1024.0;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) * 1024.0;
}

// Finishes a soup (merge, degenerate and duplicate edges, normals and box); the soup is built
// outside the timing.
void finishBenchmark(benchmark::State &state, Mesh *(*build)(int, int), int a, int b, int expected) {
  uint64_t checksum = 0;
  resetPeakMemory();
  for (auto _ : state) {
    state.PauseTiming();
    Mesh *mesh = build(a, b);
    if (mesh == nullptr || mesh->triangleCount != expected) {
      meshFree(&mesh);
      state.SkipWithError("soup not built");
      break;
    }
    state.ResumeTiming();
    if (meshBuildTopology(mesh) != 0) {
      meshFree(&mesh);
      state.SkipWithError("finishing failed");
      break;
    }
    state.PauseTiming();
    checksum = checksumOf(mesh);
    meshFree(&mesh);
    state.ResumeTiming();
  }
  state.counters["triangles"] = benchmark::Counter(double(expected));
  state.counters["peak_bytes_per_tri"] = benchmark::Counter(peakMemoryBytes() / double(expected));
  state.SetLabel("checksum " + std::to_string(checksum));
  state.SetItemsProcessed(int64_t(state.iterations()) * expected);
}

// A sphere of N rings and M meridians: 2 N M - 2 M triangles.
void BM_MeshFinishSphere(benchmark::State &state) {
  const int nLat = static_cast<int>(state.range(0)), nLon = static_cast<int>(state.range(1));
  finishBenchmark(state, sphereSoup, nLat, nLon, 2 * nLat * nLon - 2 * nLon);
}
// 501 rings of 1000 meridians: exactly 1,000,000 triangles; a quarter of that shows the growth.
BENCHMARK(BM_MeshFinishSphere)->Args({126, 1000})->Args({501, 1000})->Iterations(3)->Unit(benchmark::kMillisecond);

// A flat plate of N x N squares: 2 N^2 triangles.
void BM_MeshFinishPlate(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  finishBenchmark(state, [](int a, int) { return plateSoup(a); }, n, 0, 2 * n * n);
}
BENCHMARK(BM_MeshFinishPlate)->Arg(707)->Iterations(3)->Unit(benchmark::kMillisecond);

// Compact part-file records of a finished 1,000,000-triangle sphere (its 3,000,000 vertices, most
// of them merged away, are all written so that stored indexes hold).

// Resident bytes now.
double currentMemoryBytes() {
  double bytes = 0.0;
  if (FILE *f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    if (kb >= 0) bytes = double(kb) * 1024.0;
  }
  return bytes;
}

std::string recordPath() { return "/tmp/spindara_bench_mesh_" + std::to_string(getpid()) + ".rec"; }

Mesh *finishedSphere() {
  Mesh *mesh = sphereSoup(501, 1000);
  if (mesh != nullptr && (mesh->triangleCount != 1000000 || meshBuildTopology(mesh) != 0)) meshFree(&mesh);
  return mesh;
}

int writeCompact(const Mesh *mesh, const std::string &path) {
  SafeWriter writer;
  if (int st = safeWriterOpen(path.c_str(), &writer); st != 0) return st;
  if (int st = mesharchiveWrite(&writer, mesh); st != 0) {
    safeWriterAbandon(&writer);
    return st;
  }
  return safeWriterCommit(&writer);
}

int readCompact(const std::string &path, Mesh **out) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -18;
  BinReader reader;
  binReaderInit(&reader, f, uint64_t(fileioBytesLeft(f)));
  const int st = mesharchiveRead(&reader, out);
  std::fclose(f);
  return st;
}

// FNV-1a of the record's bytes.
uint64_t fileChecksum(const std::string &path) {
  uint64_t h = 1469598103934665603ull;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) h = (h ^ uint64_t(c)) * 1099511628211ull;
    std::fclose(f);
  }
  return h;
}

void BM_MeshCompactWrite(benchmark::State &state) {
  Mesh *mesh = finishedSphere();
  if (mesh == nullptr) {
    state.SkipWithError("sphere not built");
    return;
  }
  const std::string path = recordPath();
  const double base = currentMemoryBytes();
  resetPeakMemory();
  for (auto _ : state) {
    if (writeCompact(mesh, path) != 0) {
      state.SkipWithError("write failed");
      break;
    }
  }
  const double peak = peakMemoryBytes();
  state.counters["triangles"] = benchmark::Counter(1e6);
  state.counters["peak_bytes_per_tri"] = benchmark::Counter((peak > base ? peak - base : 0.0) / 1e6);
  state.SetLabel("checksum " + std::to_string(fileChecksum(path)));
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
  std::remove(path.c_str());
  meshFree(&mesh);
}
BENCHMARK(BM_MeshCompactWrite)->Iterations(3)->Unit(benchmark::kMillisecond);

// Reading builds the topology through the face-set builder; the source mesh is gone before the
// timing starts, so the peak is the reader's own.
void BM_MeshCompactRead(benchmark::State &state) {
  const std::string path = recordPath();
  Mesh *mesh = finishedSphere();
  const int written = mesh != nullptr ? writeCompact(mesh, path) : -1;
  meshFree(&mesh);
  if (written != 0) {
    state.SkipWithError("record not written");
    return;
  }
  uint64_t checksum = 0;
  const double base = currentMemoryBytes();
  resetPeakMemory();
  for (auto _ : state) {
    Mesh *back = nullptr;
    if (readCompact(path, &back) != 0 || back == nullptr) {
      meshFree(&back);
      state.SkipWithError("read failed");
      break;
    }
    state.PauseTiming();
    checksum = checksumOf(back);
    meshFree(&back);
    state.ResumeTiming();
  }
  const double peak = peakMemoryBytes();
  state.counters["triangles"] = benchmark::Counter(1e6);
  state.counters["peak_bytes_per_tri"] = benchmark::Counter((peak > base ? peak - base : 0.0) / 1e6);
  state.SetLabel("checksum " + std::to_string(checksum));
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
  std::remove(path.c_str());
}
BENCHMARK(BM_MeshCompactRead)->Iterations(3)->Unit(benchmark::kMillisecond);

// Building a compact mesh from corner indexes, as the part-file reader does: a fan whose centre
// is a corner of every triangle against a grid of the same size. Edges are found through a map, so
// both grow linearly; a search through the centre's edge list would make the fan quadratic.

// A fan of n triangles around vertex 0 (rim vertices 1 .. n+1), or an n/2 x 2 strip grid.
void faceSetIndexes(bool fan, int n, ElemArray **points, ElemArray **indexes) {
  arrayCreateElem(int(sizeof(Point3)), n + 2, 0, points);
  arrayCreateElem(int(sizeof(int32_t)), 3 * n, 0, indexes);
  if (fan) {
    const Point3 centre = {0, 0, 0};
    arrayAppendElem(&centre, *points);
    for (int i = 0; i <= n; ++i) {
      const double a = 3.0 * i / n;   // less than a full turn
      const Point3 p = {std::cos(a), std::sin(a), 0};
      arrayAppendElem(&p, *points);
    }
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t t[3] = {0, i, i + 1};
      for (int32_t c : t) arrayAppendElem(&c, *indexes);
    }
    return;
  }
  const int columns = n / 2;   // two rows of vertices, two triangles a square
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i <= columns; ++i) {
      const Point3 p = {0.1 * i, 0.1 * row, 0};
      arrayAppendElem(&p, *points);
    }
  for (int32_t i = 0; i < columns; ++i) {
    const int32_t a = i, b = i + 1, c = columns + 2 + i, d = columns + 1 + i;
    const int32_t t[6] = {a, b, c, a, c, d};
    for (int32_t k : t) arrayAppendElem(&k, *indexes);
  }
}

void faceSetBenchmark(benchmark::State &state, bool fan) {
  const int n = static_cast<int>(state.range(0));
  ElemArray *points = nullptr, *indexes = nullptr;
  faceSetIndexes(fan, n, &points, &indexes);
  // Edges: a fan has n + 1 spokes and n rim edges; a strip of n / 2 squares has two rows of n / 2,
  // n / 2 diagonals and n / 2 + 1 uprights. Both 2 n + 1.
  const int expectedEdges = 2 * n + 1;
  int edges = 0;
  for (auto _ : state) {
    Mesh *mesh = nullptr;
    if (MESHFaceSetBuildMesh("Fan", points, indexes, &mesh) != 0 || mesh->triangleCount != n) {
      meshFree(&mesh);
      state.SkipWithError("face set not built");
      break;
    }
    edges = mesh->edgeCount;
    meshFree(&mesh);
  }
  arrayFree(points);
  arrayFree(indexes);
  if (edges != expectedEdges) {
    state.SkipWithError(("edges " + std::to_string(edges) + ", expected " + std::to_string(expectedEdges)).c_str());
    return;
  }
  state.SetLabel("checksum " + std::to_string(edges));
  state.SetComplexityN(n);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_MeshFaceSetFan(benchmark::State &state) { faceSetBenchmark(state, true); }
void BM_MeshFaceSetGrid(benchmark::State &state) { faceSetBenchmark(state, false); }
BENCHMARK(BM_MeshFaceSetFan)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_MeshFaceSetGrid)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
