// Reading triangle files: binary and ASCII STL of a height field of about 10^5 and 10^6
// triangles. Times the whole read (parse, corner merge, mesh build) and reports the peak memory
// the read added to the process. The result is checked: a grid of n x n squares has (n + 1)^2
// vertices once its corners merge and 2 n^2 triangles, and the vertex positions sum to a known
// value; a mismatch fails the run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/STLInterface.h"

#ifdef SPINDARA_BENCH_OCCT
#include <Poly_Triangulation.hxx>
#include <RWStl.hxx>
#endif

namespace {

// Heights of the grid corner (i, j): a smooth bump, in single precision as a binary file keeps it.
float height(int i, int j) { return static_cast<float>(std::sin(i * 0.05) * std::cos(j * 0.07)); }

void putFloat(std::string *out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<char>((bits >> (8 * k)) & 0xff));
}

// A grid of n x n unit squares, two triangles each, as a binary or an ASCII STL file.
std::string writeGrid(int n, bool binary) {
  const std::string path = "/tmp/spindara_bench_" + std::to_string(getpid()) + "_" + std::to_string(n) +
                           (binary ? "_bin.stl" : "_ascii.stl");
  std::ofstream file(path, std::ios::binary);
  std::string chunk;
  if (binary) {
    chunk.assign(80, ' ');
    const uint32_t count = 2u * static_cast<uint32_t>(n) * static_cast<uint32_t>(n);
    for (int k = 0; k < 4; ++k) chunk.push_back(static_cast<char>((count >> (8 * k)) & 0xff));
  } else {
    chunk = "solid grid\n";
  }
  char line[160];
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const int tri[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}}, {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
      for (const auto &t : tri) {
        if (binary) {
          for (int k = 0; k < 3; ++k) putFloat(&chunk, 0.0f);
          for (const auto &c : t) {
            putFloat(&chunk, static_cast<float>(c[0]));
            putFloat(&chunk, static_cast<float>(c[1]));
            putFloat(&chunk, height(c[0], c[1]));
          }
          chunk.append(2, '\0');
        } else {
          chunk += "facet normal 0 0 1\n outer loop\n";
          for (const auto &c : t) {
            std::snprintf(line, sizeof line, "  vertex %d %d %.9g\n", c[0], c[1], static_cast<double>(height(c[0], c[1])));
            chunk += line;
          }
          chunk += " endloop\nendfacet\n";
        }
      }
    }
    if (chunk.size() > (1u << 20)) {
      file << chunk;
      chunk.clear();
    }
  }
  if (!binary) chunk += "endsolid grid\n";
  file << chunk;
  return path;
}

// The sum of x + y + z over the grid's distinct corners.
double expectedSum(int n) {
  double sum = 0.0;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) sum += i + j + static_cast<double>(height(i, j));
  return sum;
}

long statusField(const char *name) {
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == name) {
      in >> value;
      return value;
    }
    std::getline(in, key);
  }
  return -1;
}

// Hands freed memory back to the system and forgets the process's peak resident size, so that
// VmHWM measures what comes next (memory the allocator kept would otherwise be reused unseen).
void resetPeak() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void readGrid(benchmark::State &state, bool binary) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = writeGrid(n, binary);
  const double sum = expectedSum(n);
  long peakKb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    resetPeak();
    const long baseKb = statusField("VmRSS:");
    state.ResumeTiming();
    GeomSet *set = nullptr;
    const int status = binary ? STLInterfaceReadBinary(path.c_str(), &set) : STLInterfaceReadAscii(path.c_str(), &set);
    state.PauseTiming();
    peakKb = std::max(peakKb, statusField("VmHWM:") - baseKb);
    if (status != ST_OK || set == nullptr) {
      state.SkipWithError("the file was not read");
      break;
    }
    const Mesh *mesh = *static_cast<Mesh **>(ringGetAt(set->meshes, 0));
    double got = 0.0;
    for (int i = 0; i < mesh->vertexCount; ++i)
      got += mesh->vertices[i].position.x + mesh->vertices[i].position.y + mesh->vertices[i].position.z;
    const bool right = mesh->vertexCount == (n + 1) * (n + 1) && mesh->triangleCount == 2 * n * n &&
                       std::fabs(got - sum) <= 1e-6 * (1.0 + std::fabs(sum));
    state.counters["vertices"] = mesh->vertexCount;
    // The topology's checksum: counts, and the edges' end and triangle indexes.
    uint64_t topology = (uint64_t(mesh->vertexCount) * 1000003u + uint64_t(mesh->edgeCount)) * 1000003u +
                   uint64_t(mesh->triangleCount);
    for (int i = 0; i < mesh->edgeCount; ++i) {
      const MeshEdge &e = mesh->edges[i];
      topology = topology * 31u + uint64_t(e.from - mesh->vertices) * 7u + uint64_t(e.to - mesh->vertices) * 13u +
            uint64_t(e.tri0 ? e.tri0 - mesh->triangles : -1) * 17u + uint64_t(e.tri1 ? e.tri1 - mesh->triangles : -1);
    }
    state.SetLabel("checksum " + std::to_string(topology % 1000000007u));
    geomFree(&set);
    if (!right) {
      state.SkipWithError("checksum mismatch: wrong vertices or triangles");
      break;
    }
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  state.counters["triangles"] = 2.0 * n * n;
  state.counters["peak_MB"] = peakKb / 1024.0;
  state.counters["peak_bytes_per_tri"] = peakKb * 1024.0 / (2.0 * n * n);
  state.SetComplexityN(2 * static_cast<int64_t>(n) * n);
}

void BM_StlBinaryRead(benchmark::State &state) { readGrid(state, true); }
void BM_StlAsciiRead(benchmark::State &state) { readGrid(state, false); }

// 224^2 x 2 = 100,352, 400^2 x 2 = 320,000 and 708^2 x 2 = 1,002,528 triangles.
BENCHMARK(BM_StlBinaryRead)->Arg(224)->Arg(400)->Arg(708)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(2);
BENCHMARK(BM_StlAsciiRead)->Arg(224)->Arg(400)->Arg(708)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(2);

#ifdef SPINDARA_BENCH_OCCT
// The same binary file through Open CASCADE's reader (nodes merged, triangles indexed), the
// yardstick of the read above: its time and the peak memory it adds.
void BM_OcctStlBinaryRead(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = writeGrid(n, true);
  long peakKb = 0;
  int nodes = 0, triangles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    resetPeak();
    const long baseKb = statusField("VmRSS:");
    state.ResumeTiming();
    Handle(Poly_Triangulation) mesh = RWStl::ReadFile(path.c_str());
    state.PauseTiming();
    peakKb = std::max(peakKb, statusField("VmHWM:") - baseKb);
    nodes = mesh.IsNull() ? 0 : mesh->NbNodes();
    triangles = mesh.IsNull() ? 0 : mesh->NbTriangles();
    mesh.Nullify();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  if (triangles != 2 * n * n) state.SkipWithError("Open CASCADE read other triangles");
  state.counters["vertices"] = nodes;
  state.counters["triangles"] = 2.0 * n * n;
  state.counters["peak_MB"] = peakKb / 1024.0;
}
BENCHMARK(BM_OcctStlBinaryRead)->Arg(708)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

}  // namespace
