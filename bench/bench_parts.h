#pragma once
// Parts the milling benchmarks cut: height fields of about a given number of triangles.

#include <cmath>

#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"

namespace benchparts {

// n x n square cells (n from the triangle count) of side `extent` / n, or 1 when `extent` is 0,
// two triangles a cell, heights z(x, y); a one-mesh geometry set with topology.
template <typename Height>
GeomSet *heightFieldPart(const char *name, int triangles, double extent, Height z) {
  const int n = static_cast<int>(std::sqrt(triangles / 2.0));
  int capacity = 2 * n * n;
  Mesh *mesh = nullptr;
  if (meshCreate(name, &capacity, &mesh) != ST_OK) return nullptr;
  const double cell = extent > 0 ? extent / n : 1.0;
  auto p = [&](int i, int j) {
    const double x = i * cell, y = j * cell;
    return Point3{x, y, z(x, y)};
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Point3 a[3] = {p(i, j), p(i + 1, j), p(i + 1, j + 1)};
      const Point3 b[3] = {p(i, j), p(i + 1, j + 1), p(i, j + 1)};
      meshAddTriangle(a, nullptr, mesh);
      meshAddTriangle(b, nullptr, mesh);
    }
  meshBuildTopology(mesh);
  GeomSet *set = nullptr;
  geomCreate(1, GEOM_KIND_OTHER, &set);
  geomAddMesh(mesh, set);
  return set;
}

// A wavy height field over 200 x 200 mm.
inline GeomSet *wavyPart(int triangles) {
  return heightFieldPart("wavy", triangles, 200.0, [](double x, double y) {
    return 4.0 * std::sin(0.05 * x) * std::cos(0.07 * y) + 0.5 * std::sin(0.3 * x + 0.2 * y);
  });
}

}  // namespace benchparts
