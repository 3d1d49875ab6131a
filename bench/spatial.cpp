// Spatial structures over large meshes: the tool offsets and the cell grid of a 1,000,000-triangle
// part for a ball cutter (tolerance 1e-3), and the interference model of a 500,000-triangle part,
// built and queried.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/GRID.h"
#include "core/MOFF.h"
#include "core/darray.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/rapid/rapid.h"
#include "core/ring.h"
#include "machining/MTOOL.h"

namespace {

// Starts a new peak of the resident set (Linux: VmHWM is reset by writing 5 to clear_refs).
void resetPeakMemory() {
  if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
    // The text sits in the stdio buffer until fclose flushes it, so the mark is reset by the time
    // the function returns. If the file cannot be opened, the old mark stays.
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Finds the line that starts with the key and converts its kB figure to bytes; "VmRSS:   2048 kB"
// gives 2097152. The key must include the colon, because the number is scanned right behind it.
// Returns -1 when the file, the line or the number cannot be read.
double statusValue(const char *key) {
  double bytes = -1.0;
  if (FILE *f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, key, n) == 0) {
        long kb = -1;
        if (std::sscanf(line + n, " %ld kB", &kb) == 1) bytes = double(kb) * 1024.0;
        break;
      }
    std::fclose(f);
  }
  return bytes;
}

// Peak resident bytes since the last reset (since the start when it cannot be reset).
double peakMemoryBytes() {
  const double hwm = statusValue("VmHWM:");
  if (hwm >= 0.0) return hwm;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss counts in KiB, hence the factor.
  return double(usage.ru_maxrss) * 1024.0;
}

// The clamp turns the -1 of an unreadable status into 0, so a caller then subtracts no base.
double currentMemoryBytes() { return std::max(0.0, statusValue("VmRSS:")); }

// A wavy height field of nx x ny squares of `step` (millimetres), two triangles a square, finished
// and held by a geometry set.
GeomSet *heightField(int nx, int ny, double step) {
  GeomSet *set = nullptr;
  if (geomCreate(1, GEOM_KIND_OTHER, &set) != 0) return nullptr;
  // Room for the exact number of triangles added below: 1000 x 500 squares give 1,000,000.
  int capacity = 2 * nx * ny;
  Mesh *mesh = nullptr;
  if (meshCreate("Field", &capacity, &mesh) != 0) {
    geomFree(&set);
    return nullptr;
  }
  mesh->units = 1;
  // A corner depends only on its indices, so neighbouring squares compute bit-identical points for
  // the corners they share.
  auto at = [step](int i, int j) {
    const double x = i * step, y = j * step;
    return Point3{x, y, 4.0 * std::sin(x / 9.0) * std::cos(y / 7.0) + 0.5 * std::sin(x / 1.3 + y / 2.1)};
  };
  const Point3 zero = {0, 0, 0};
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      // Both triangles run counterclockwise seen from above and share the diagonal from (i, j) to
      // (i + 1, j + 1). Reversing one of them would make the surface's orientation inconsistent.
      const Point3 lower[3] = {at(i, j), at(i + 1, j), at(i + 1, j + 1)};
      const Point3 upper[3] = {at(i, j), at(i + 1, j + 1), at(i, j + 1)};
      if (meshAddTriangle(lower, &zero, mesh) != 0 || meshAddTriangle(upper, &zero, mesh) != 0) {
        meshFree(&mesh);
        geomFree(&set);
        return nullptr;
      }
    }
  // Until geomAddMesh succeeds the mesh does not belong to the set, so a failure here frees both.
  // Afterwards callers free the set alone.
  if (meshBuildTopology(mesh) != 0 || geomAddMesh(mesh, set) != 0) {
    meshFree(&mesh);
    geomFree(&set);
    return nullptr;
  }
  return set;
}

// The list node stores the bytes of a mesh pointer, which are copied out here. The set must hold
// at least one mesh, and it keeps ownership of the result.
Mesh *firstMesh(const GeomSet *set) {
  Mesh *mesh = nullptr;
  std::memcpy(&mesh, static_cast<const RingNode *>(set->meshes->used)->data, sizeof mesh);
  return mesh;
}

// make_unique value-initialises the tool, so only the fields that make it a ball are set. The
// benchmarks pass the raw pointer on and keep the owner alive until they return.
std::unique_ptr<MillTool> ballCutter(double radius) {
  auto t = std::make_unique<MillTool>();
  t->kind = MTOOL_BALL;
  t->radius = t->cornerRadius = t->topRadius = radius;
  return t;
}

// Folds one value into a running hash. The product wraps modulo 2^64, which is well defined for
// unsigned numbers, and the result depends on the order in which values are folded in.
uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; }

// Condenses the offsets into three record counts and one sum over their geometry, so that a
// changed result shows in the benchmark's label. An absent array counts as empty, and a mesh
// without offsets gives 0.
uint64_t offsetChecksum(const Mesh *mesh) {
  uint64_t h = 1469598103934665603ull;
  const MeshOffset *o = mesh->offsets;
  if (o == nullptr) return 0;
  double sum = 0.0;
  for (int k = 0; o->triangleOffsets != nullptr && k < o->triangleOffsets->count; ++k) {
    const auto *r = static_cast<const TriangleOffset *>(darrayGet(o->triangleOffsets, k));
    // The different weights make an exchange of two components change the sum.
    sum += r->offset.x + 2.0 * r->offset.y + 3.0 * r->offset.z;
  }
  for (int k = 0; o->edgeOffsets != nullptr && k < o->edgeOffsets->count; ++k) {
    const auto *r = static_cast<const EdgeOffset *>(darrayGet(o->edgeOffsets, k));
    // Only the lengths of the two spans enter, so moving both ends of a span by the same amount
    // goes unnoticed.
    sum += double(r->s1 - r->s0) + double(r->w1 - r->w0);
  }
  for (int k = 0; o->vertexOffsets != nullptr && k < o->vertexOffsets->count; ++k)
    sum += double(static_cast<const VertexOffset *>(darrayGet(o->vertexOffsets, k))->radius);
  h = mix(h, uint64_t(o->triangleOffsets ? o->triangleOffsets->count : 0));
  h = mix(h, uint64_t(o->edgeOffsets ? o->edgeOffsets->count : 0));
  h = mix(h, uint64_t(o->vertexOffsets ? o->vertexOffsets->count : 0));
  // The sum is rounded to thousandths, 12.3456 becoming 12346, which absorbs most tiny
  // floating-point differences.
  return mix(h, uint64_t(std::llround(sum * 1000.0)));
}

// Hashes the grid's dimensions and the number of entries in each cell, in cell order. An entry
// that moves to another cell changes the hash; one replaced by another in the same cell does not.
uint64_t gridChecksum(const Grid *grid) {
  uint64_t h = 1469598103934665603ull;
  h = mix(h, uint64_t(grid->nx));
  h = mix(h, uint64_t(grid->ny));
  // The product is widened first so that a large grid cannot overflow int.
  for (int64_t i = 0; i < int64_t(grid->nx) * grid->ny; ++i) {
    const GridCell &c = grid->cells[i];
    h = mix(h, uint64_t(c.triangleOffsets ? c.triangleOffsets->count : 0));
    h = mix(h, uint64_t(c.edgeOffsets ? c.edgeOffsets->count : 0));
    h = mix(h, uint64_t(c.vertexOffsets ? c.vertexOffsets->count : 0));
  }
  return h;
}

constexpr int kOffsetKinds = GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS;

// 1000 x 500 squares of 0.1 mm: exactly 1,000,000 triangles over 100 x 50 mm.
GeomSet *millionField() { return heightField(1000, 500, 0.1); }

void BM_MeshOffsets1M(benchmark::State &state) {
  GeomSet *set = millionField();
  if (set == nullptr) {
    state.SkipWithError("mesh not built");
    return;
  }
  Mesh *mesh = firstMesh(set);
  auto ball = ballCutter(3.0);
  // Read once the mesh exists, so the reported growth leaves out the mesh itself.
  const double base = currentMemoryBytes();
  resetPeakMemory();
  uint64_t checksum = 0;
  for (auto _ : state) {
    if (MOFFBuildMeshOffset({1e-3, ball.get(), mesh, &mesh->offsets}) != 0) {
      state.SkipWithError("offsets failed");
      break;
    }
    state.PauseTiming();
    checksum = offsetChecksum(mesh);
    MOFFFree(&mesh->offsets);   // every round builds from scratch
    state.ResumeTiming();
  }
  const double peak = peakMemoryBytes();
  state.counters["triangles"] = benchmark::Counter(1e6);
  // Growth over the base per triangle: 250,000,000 extra bytes give 250. A peak below the base
  // counts as zero.
  state.counters["peak_bytes_per_tri"] = benchmark::Counter((peak > base ? peak - base : 0.0) / 1e6);
  state.SetLabel("checksum " + std::to_string(checksum));
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
  geomFree(&set);
}
// The fixed count keeps the library from calling the function repeatedly to find a suitable one,
// which would rebuild the mesh each time.
BENCHMARK(BM_MeshOffsets1M)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_GridOverOffsets1M(benchmark::State &state) {
  GeomSet *set = millionField();
  Mesh *mesh = set != nullptr ? firstMesh(set) : nullptr;
  auto ball = ballCutter(3.0);
  // The offsets are built ahead of the loop, so neither their time nor their memory counts towards
  // the grid.
  if (mesh == nullptr || MOFFBuildMeshOffset({1e-3, ball.get(), mesh, &mesh->offsets}) != 0) {
    geomFree(&set);
    state.SkipWithError("offsets not built");
    return;
  }
  const double base = currentMemoryBytes();
  resetPeakMemory();
  uint64_t checksum = 0;
  int nx = 0, ny = 0;
  for (auto _ : state) {
    // Starting from null makes each round build a new grid; BM_GridRefill1M passes its existing
    // one instead.
    Grid *grid = nullptr;
    if (GRIDBuild(kOffsetKinds, set, &set->box, 1.0, &grid) != 0) {
      GRIDFree(&grid);
      state.SkipWithError("grid failed");
      break;
    }
    state.PauseTiming();
    checksum = gridChecksum(grid);
    // Copied out because the grid is gone when the counters are written.
    nx = grid->nx;
    ny = grid->ny;
    GRIDFree(&grid);
    state.ResumeTiming();
  }
  const double peak = peakMemoryBytes();
  state.counters["triangles"] = benchmark::Counter(1e6);
  state.counters["cells"] = benchmark::Counter(double(nx) * ny);
  state.counters["peak_bytes_per_tri"] = benchmark::Counter((peak > base ? peak - base : 0.0) / 1e6);
  state.SetLabel("checksum " + std::to_string(checksum));
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
  geomFree(&set);
}
BENCHMARK(BM_GridOverOffsets1M)->Iterations(3)->Unit(benchmark::kMillisecond);

// Refilling a grid that is reused (same geometry, cells, kinds): clear and fill.
void BM_GridRefill1M(benchmark::State &state) {
  GeomSet *set = millionField();
  Mesh *mesh = set != nullptr ? firstMesh(set) : nullptr;
  auto ball = ballCutter(3.0);
  Grid *grid = nullptr;
  if (mesh == nullptr || MOFFBuildMeshOffset({1e-3, ball.get(), mesh, &mesh->offsets}) != 0 ||
      GRIDBuild(kOffsetKinds, set, &set->box, 1.0, &grid) != 0) {
    GRIDFree(&grid);
    geomFree(&set);
    state.SkipWithError("grid not built");
    return;
  }
  // Reuse is part of what is measured: a call that hands back a different address ends the run
  // with an error.
  const Grid *first = grid;
  for (auto _ : state) {
    if (GRIDBuild(kOffsetKinds, set, &set->box, 1.0, &grid) != 0 || grid != first) {
      state.SkipWithError("refill failed");
      break;
    }
  }
  // Geometry, tool, kinds and cell argument match BM_GridOverOffsets1M, so the two labels can be
  // compared.
  state.SetLabel("checksum " + std::to_string(gridChecksum(grid)));
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
  GRIDFree(&grid);
  geomFree(&set);
}
BENCHMARK(BM_GridRefill1M)->Iterations(3)->Unit(benchmark::kMillisecond);

// 500 x 500 squares of 0.2 mm: 500,000 triangles over 100 x 100 mm.
GeomSet *halfMillionField() { return heightField(500, 500, 0.2); }

// A binary tree with one triangle per leaf has 2n - 1 boxes, 999,999 for 500,000 triangles.
// Summing the box dimensions checks their sizes but, rounding aside, not their order in the array.
// An empty model skips the loop.
uint64_t treeChecksum(const RapidModel *model) {
  double sum = 0.0;
  for (int32_t i = 0; i < 2 * model->count - 1; ++i) {
    const RapidBox &b = model->boxes[i];
    sum += b.d[0] + b.d[1] + b.d[2];
  }
  return mix(uint64_t(model->count), uint64_t(std::llround(sum * 1000.0)));
}

void BM_RapidBuild500K(benchmark::State &state) {
  GeomSet *set = halfMillionField();
  if (set == nullptr) {
    state.SkipWithError("mesh not built");
    return;
  }
  const double base = currentMemoryBytes();
  resetPeakMemory();
  uint64_t checksum = 0;
  for (auto _ : state) {
    RapidModel *model = nullptr;
    if (rapidCreateModel(set, &model) != 0) {
      state.SkipWithError("build failed");
      break;
    }
    // The checksum and the release stay outside the measured time, though the memory peak still
    // covers them.
    state.PauseTiming();
    checksum = treeChecksum(model);
    rapidFreeModel(&model);
    state.ResumeTiming();
  }
  const double peak = peakMemoryBytes();
  state.counters["triangles"] = benchmark::Counter(5e5);
  state.counters["peak_bytes_per_tri"] = benchmark::Counter((peak > base ? peak - base : 0.0) / 5e5);
  state.SetLabel("checksum " + std::to_string(checksum));
  state.SetItemsProcessed(int64_t(state.iterations()) * 500000);
  geomFree(&set);
}
BENCHMARK(BM_RapidBuild500K)->Iterations(3)->Unit(benchmark::kMillisecond);

// Queries against the 500,000-triangle model: 2,000 tool-sized boxes along a zigzag over the part
// (the projection's use: collect the part triangles each box touches), then the whole part
// against a second, shifted copy of itself.
void BM_RapidQuery500K(benchmark::State &state) {
  GeomSet *set = halfMillionField();
  GeomSet *other = heightField(500, 500, 0.2);
  // Everything starts as null because the condition below stops at the first failure, and its
  // cleanup then runs over pointers that were never filled.
  RapidModel *model = nullptr, *copy = nullptr;
  ChunkPtrArray *touched = nullptr;
  if (set == nullptr || other == nullptr || rapidCreateModel(set, &model) != 0 || rapidCreateModel(other, &copy) != 0 ||
      darrayCreatePtr(1000, &touched) != 0) {
    rapidFreeModel(&model);
    rapidFreeModel(&copy);
    darrayFree(touched);
    geomFree(&set);
    geomFree(&other);
    state.SkipWithError("models not built");
    return;
  }
  const double a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, size[3] = {6, 6, 20};
  const double base = currentMemoryBytes();
  resetPeakMemory();
  uint64_t checksum = 0;
  int64_t boxContacts = 0, pairContacts = 0;
  for (auto _ : state) {
    // Started afresh each round, so the label describes one round however many are run.
    checksum = 1469598103934665603ull;
    boxContacts = 0;
    for (int k = 0; k < 2000; ++k) {
      const double t = k / 2000.0;
      // The centre stays between 5 and 95 in x and y, inside the 100 mm part. For k = 1000, t is
      // 0.5 and the centre is about (50, 30.1).
      const double centre[3] = {5.0 + 90.0 * t, 5.0 + 90.0 * std::fabs(std::sin(12.0 * t)), 0.0};
      RapidModel *box = nullptr;
      if (rapidCreateBoxModel(a, b, centre, size, &box) != 0 || rapidCollectContacts(model, box, touched, nullptr) != 0) {
        rapidFreeModel(&box);
        state.SkipWithError("query failed");
        break;
      }
      boxContacts += touched->count;
      // Each box's count is folded in separately, so contacts moving from one box to another show
      // even when the total is unchanged.
      checksum = mix(checksum, uint64_t(touched->count));
      rapidFreeModel(&box);
    }
    const double I[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The copy has the same shape as the model and is shifted only here, by less than one 0.2 mm
    // square, so the two surfaces lie close together over almost the whole part.
    const double T1[3] = {0, 0, 0}, T2[3] = {0.05, 0.07, 0.01};
    // A negative result means failure; otherwise it is taken as the number of contacts.
    const int n = rapidCollide(model, I, T1, 1.0, copy, I, T2, 1.0, 0);
    if (n < 0) {
      state.SkipWithError("query failed");
      break;
    }
    pairContacts = n;
    checksum = mix(checksum, uint64_t(n));
  }
  const double peak = peakMemoryBytes();
  state.counters["triangles"] = benchmark::Counter(5e5);
  state.counters["peak_bytes_per_tri"] = benchmark::Counter((peak > base ? peak - base : 0.0) / 5e5);
  state.counters["box_contacts"] = benchmark::Counter(double(boxContacts));
  state.counters["pair_contacts"] = benchmark::Counter(double(pairContacts));
  state.SetLabel("checksum " + std::to_string(checksum));
  rapidFreeModel(&model);
  rapidFreeModel(&copy);
  darrayFree(touched);
  geomFree(&set);
  geomFree(&other);
}
BENCHMARK(BM_RapidQuery500K)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
