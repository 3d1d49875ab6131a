// The revolved stock: its mesh, its binary STL file and its sections.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>

#include "core/MESHFaceSet.h"
#include "core/array.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "platform/simkit/simkit_solid.h"
#include "platform/simkit/simkit_stock.h"

using namespace simkit;

namespace {

constexpr int kMinFacets = 8;
constexpr int kMaxFacets = 1000000;
// A mesh's arrays are indexed by int32 and its edge slots count three per triangle.
constexpr int64_t kMaxTriangles = 100000000;
constexpr const char *kMeshName = "Simulation Stock";
constexpr int kStlHeaderBytes = 80;

struct Counts {
  int64_t vertices = 0;
  int64_t triangles = 0;
};

Counts countsOf(const Paths &loops, int facets) {
  Counts c;
  for (const Path &loop : loops)
    for (size_t i = 0; i < loop.size(); ++i) {
      const IntPoint &a = loop[i], &b = loop[(i + 1) % loop.size()];
      c.vertices += a.X == 0 ? 1 : facets;
      if (a.X == 0 && b.X == 0) continue;
      c.triangles += (a.X == 0 || b.X == 0) ? facets : 2 * int64_t(facets);
    }
  return c;
}

int revolve(const SimkitStock &s, const Paths &loops, int facets, Mesh **out) {
  const Counts counts = countsOf(loops, facets);
  if (counts.triangles < 1) return STATUS_ERR(ST_FAILURE);
  if (counts.triangles > kMaxTriangles || counts.vertices > kMaxTriangles) return STATUS_ERR(ST_NO_MEMORY);
  auto *block = static_cast<MeshVertex *>(std::calloc(size_t(counts.vertices), sizeof(MeshVertex)));
  ElemArray *indexes = nullptr;
  int status = block != nullptr ? arrayCreateElem(int(sizeof(int32_t)), int(3 * counts.triangles), 100, &indexes)
                                : STATUS_ERR(ST_NO_MEMORY);
  std::vector<double> cosines(size_t(facets) + 1), sines(size_t(facets) + 1);
  for (int k = 0; k < facets; ++k) {
    const double angle = 2.0 * std::numbers::pi * k / facets;
    cosines[size_t(k)] = std::cos(angle);
    sines[size_t(k)] = std::sin(angle);
  }
  int32_t next = 0;
  for (const Path &loop : loops) {
    if (status != ST_OK) break;
    // First vertex index of each point of the loop: one vertex on the axis, else one per sector.
    std::vector<int32_t> first(loop.size());
    for (size_t i = 0; i < loop.size(); ++i) {
      first[i] = next;
      const double r = double(loop[i].X) * s.unit, z = double(loop[i].Y) * s.unit;
      const int n = loop[i].X == 0 ? 1 : facets;
      for (int k = 0; k < n; ++k) block[next + k].position = {r * cosines[size_t(k)], r * sines[size_t(k)], z};
      next += n;
    }
    auto at = [&](size_t i, int k) { return loop[i].X == 0 ? first[i] : first[i] + k % facets; };
    auto add = [&](int32_t i0, int32_t i1, int32_t i2) {
      if (status != ST_OK) return;
      status = arrayAppendElem(&i0, indexes);
      if (status == ST_OK) status = arrayAppendElem(&i1, indexes);
      if (status == ST_OK) status = arrayAppendElem(&i2, indexes);
    };
    for (size_t i = 0; i < loop.size(); ++i) {
      const size_t j = (i + 1) % loop.size();
      if (loop[i].X == 0 && loop[j].X == 0) continue;
      for (int k = 0; k < facets; ++k) {
        if (loop[j].X != 0) add(at(i, k), at(j, k + 1), at(j, k));
        if (loop[i].X != 0) add(at(i, k), at(i, k + 1), at(j, k + 1));
      }
    }
  }
  if (status == ST_OK) status = MESHFaceSetBuildMeshFromIndexes(kMeshName, indexes, int(counts.vertices), &block, out);
  std::free(block);
  arrayFree(indexes);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int facetsFor(const SimkitStock &s, double tolerance) {
  BBox box;
  simkitStockBounds(&s, &box);
  const double r = bsIsBoxSet(&box) ? box.maxX : 0.0;
  if (!(r > tolerance)) return kMinFacets;
  const double step = 2.0 * std::acos(1.0 - tolerance / r);
  const double n = std::ceil(2.0 * std::numbers::pi / step);
  return int(std::clamp(n, double(kMinFacets), double(kMaxFacets)));
}

int appendLoop(const SimkitStock &s, const Path &loop, const Point3 &u, TraceList *out) {
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  for (size_t k = 0; k <= loop.size() && status == ST_OK; ++k) {
    const IntPoint &v = loop[k % loop.size()];
    const double x = double(v.X) * s.unit;
    TracePoint p{};
    p.x = x * u.x;
    p.y = x * u.y;
    p.z = double(v.Y) * s.unit;
    status = ringAppend(trace, &p);
  }
  if (status == ST_OK) return traceListAppendTrace(trace, out);
  ringFree(&trace);
  return status;
}

int axialSection(const SimkitStock &s, const Point3 &u, TraceList *out) {
  const Paths half = mergedProfile(s);
  ClipperLib::Clipper c;
  c.AddPaths(half, ClipperLib::ptSubject, true);
  for (const Path &loop : half) {
    Path mirror(loop.rbegin(), loop.rend());
    for (IntPoint &v : mirror) v.X = -v.X;
    c.AddPath(mirror, ClipperLib::ptSubject, true);
  }
  Paths whole;
  c.Execute(ClipperLib::ctUnion, whole, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  cleanPaths(&whole, 2.0, Box{});
  for (const Path &loop : whole) {
    const int status = appendLoop(s, loop, u, out);
    if (status != ST_OK) return STATUS_ERR(status);
  }
  return ST_OK;
}

int meshSection(const SimkitStock &s, const Point3 &point, const Point3 &normal, TraceList *out) {
  Mesh *mesh = nullptr;
  int status = simkitStockMesh(&s, facetsFor(s, s.tolerance), &mesh);
  if (status == ST_FAILURE) return ST_OK;   // nothing left to cut through
  if (status != ST_OK) return status;
  GeomSet *set = nullptr;
  status = geomCreate(0, GEOM_KIND_TURNED, &set);
  if (status == ST_OK) status = geomAddMesh(mesh, set);
  if (status == ST_OK) mesh = nullptr;
  if (status == ST_OK) status = geomSliceWithPlane(&point, &normal, set, out);
  if (mesh != nullptr) meshFree(&mesh);
  geomFree(&set);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

}  // namespace

int simkitStockFacetsFor(const SimkitStock *stock, double facetTolerance, int *facets) {
  if (stock == nullptr || facets == nullptr || !std::isfinite(facetTolerance) || !(facetTolerance > 0.0))
    return STATUS_ERR(ST_BAD_ARGS);
  *facets = facetsFor(*stock, facetTolerance);
  return ST_OK;
}

int simkitStockMesh(const SimkitStock *stock, int facets, Mesh **out) {
  if (stock == nullptr || out == nullptr || facets < 3 || facets > kMaxFacets) return STATUS_ERR(ST_BAD_ARGS);
  if (stock->solid) return solidMesh(*stock, solidDeflectionFor(*stock, facets), out);
  try {
    return revolve(*stock, mergedProfile(*stock), facets, out);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

int simkitStockWriteStl(const SimkitStock *stock, double facetTolerance, const char *solidName, const char *path) {
  if (solidName == nullptr || path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int facets = 0;
  int status = simkitStockFacetsFor(stock, facetTolerance, &facets);
  if (status != ST_OK) return status;
  Mesh *mesh = nullptr;
  status = stock->solid ? solidMesh(*stock, facetTolerance, &mesh) : simkitStockMesh(stock, facets, &mesh);
  if (status != ST_OK) return status;
  int32_t live = 0;
  for (int t = 0; t < mesh->triangleCount; ++t)
    if (!(mesh->triangles[t].flags & MESH_TRIANGLE_DELETED)) ++live;
  SafeWriter w;
  status = safeWriterOpen(path, &w);
  if (status == ST_OK) {
    char header[kStlHeaderBytes] = {};
    std::memcpy(header, solidName, std::min(std::strlen(solidName), sizeof header));
    binWriteBytes(&w, header, sizeof header);
    binWriteInt32(&w, live);
    for (int t = 0; t < mesh->triangleCount && w.failed == 0; ++t) {
      const MeshTriangle &tri = mesh->triangles[t];
      MeshVertex *corners[3] = {};
      if ((tri.flags & MESH_TRIANGLE_DELETED) || meshGetTriangleCorners(&tri, corners) != ST_OK) continue;
      const Point3 &a = corners[0]->position, &b = corners[1]->position, &c = corners[2]->position;
      Point3 n{(b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y), (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z),
               (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)};
      const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      if (length > 0.0) n = {n.x / length, n.y / length, n.z / length};
      for (const Point3 &p : {n, a, b, c}) {
        binWriteFloat(&w, float(p.x));
        binWriteFloat(&w, float(p.y));
        binWriteFloat(&w, float(p.z));
      }
      binWriteInt16(&w, 0);
    }
    status = w.failed != 0 ? w.failed : ST_OK;
    if (status == ST_OK) status = safeWriterCommit(&w);
    else safeWriterAbandon(&w);
  }
  meshFree(&mesh);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int simkitStockSection(const SimkitStock *stock, const Point3 *point, const Point3 *normal, TraceList *out) {
  if (stock == nullptr || point == nullptr || normal == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const double length = std::sqrt(normal->x * normal->x + normal->y * normal->y + normal->z * normal->z);
  if (!std::isfinite(length) || !(length > 1e-14) || !std::isfinite(point->x) || !std::isfinite(point->y) ||
      !std::isfinite(point->z))
    return STATUS_ERR(ST_BAD_ARGS);
  const Point3 n{normal->x / length, normal->y / length, normal->z / length};
  if (stock->solid) return solidSection(*stock, *point, n, out);
  try {
    // A plane through the axis holds the profile on one side and its mirror on the other.
    const bool axial = std::fabs(n.z) <= 1e-9 && std::fabs(point->x * n.x + point->y * n.y) <= stock->unit;
    if (axial) {
      const double h = std::hypot(n.x, n.y);
      return axialSection(*stock, Point3{n.y / h, -n.x / h, 0.0}, out);
    }
    return meshSection(*stock, *point, n, out);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}
