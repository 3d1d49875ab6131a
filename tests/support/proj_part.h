#pragma once
// Parts for projection tests: a geometry set of one mesh from a list of triangles (plates, boxes,
// height fields, cylinders), and the projection object over it, freed with its owners.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "milling/proj.h"

namespace testsupport {

using Triangle3 = std::array<Point3, 3>;

struct GeomSetFree {
  void operator()(GeomSet *s) const { geomFree(&s); }
};
using PartPtr = std::unique_ptr<GeomSet, GeomSetFree>;

struct ProjFree {
  void operator()(Proj *p) const { projFree(&p); }
};

inline PartPtr meshPart(const std::vector<Triangle3> &triangles) {
  int capacity = static_cast<int>(triangles.size());
  Mesh *mesh = nullptr;
  EXPECT_EQ(meshCreate("part", &capacity, &mesh), ST_OK);
  for (const Triangle3 &t : triangles) EXPECT_EQ(meshAddTriangle(t.data(), nullptr, mesh), ST_OK);
  EXPECT_EQ(meshBuildTopology(mesh), ST_OK);
  GeomSet *set = nullptr;
  EXPECT_EQ(geomCreate(1, GEOM_KIND_OTHER, &set), ST_OK);
  EXPECT_EQ(geomAddMesh(mesh, set), ST_OK);
  return PartPtr(set);
}

// Two triangles over [x0, x1] x [y0, y1] at height z, facing up.
inline void addRectangle(std::vector<Triangle3> &out, double x0, double y0, double x1, double y1, double z) {
  out.push_back({Point3{x0, y0, z}, Point3{x1, y0, z}, Point3{x1, y1, z}});
  out.push_back({Point3{x0, y0, z}, Point3{x1, y1, z}, Point3{x0, y1, z}});
}

// A closed box: top, bottom and four walls, two triangles each.
inline std::vector<Triangle3> boxTriangles(double x0, double y0, double z0, double x1, double y1, double z1) {
  std::vector<Triangle3> out;
  addRectangle(out, x0, y0, x1, y1, z1);
  out.push_back({Point3{x0, y0, z0}, Point3{x1, y1, z0}, Point3{x1, y0, z0}});
  out.push_back({Point3{x0, y0, z0}, Point3{x0, y1, z0}, Point3{x1, y1, z0}});
  const Point3 c[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  for (int i = 0; i < 4; ++i) {
    const Point3 a = c[i], b = c[(i + 1) % 4];
    out.push_back({Point3{a.x, a.y, z0}, Point3{b.x, b.y, z0}, Point3{b.x, b.y, z1}});
    out.push_back({Point3{a.x, a.y, z0}, Point3{b.x, b.y, z1}, Point3{a.x, a.y, z1}});
  }
  return out;
}

// A height field z = h(x, y) over [x0, x1] x [y0, y1] in n x m cells.
inline std::vector<Triangle3> heightField(double x0, double y0, double x1, double y1, int n, int m,
                                          const std::function<double(double, double)> &h) {
  std::vector<Triangle3> out;
  auto p = [&](int i, int j) {
    const double x = x0 + (x1 - x0) * i / n, y = y0 + (y1 - y0) * j / m;
    return Point3{x, y, h(x, y)};
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      out.push_back({p(i, j), p(i + 1, j), p(i + 1, j + 1)});
      out.push_back({p(i, j), p(i + 1, j + 1), p(i, j + 1)});
    }
  return out;
}

// The side of a cylinder of the radius about the X axis from x0 to x1, n facets round, m along;
// the facet corners lie on the cylinder.
inline std::vector<Triangle3> cylinderAboutX(double radius, double x0, double x1, int n, int m) {
  std::vector<Triangle3> out;
  auto p = [&](int i, int j) {
    const double a = 2.0 * M_PI * i / n, x = x0 + (x1 - x0) * j / m;
    return Point3{x, radius * std::cos(a), radius * std::sin(a)};
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      out.push_back({p(i, j), p(i + 1, j), p(i + 1, j + 1)});
      out.push_back({p(i, j), p(i + 1, j + 1), p(i, j + 1)});
    }
  return out;
}

}  // namespace testsupport
