#include "import/NLIBStroke.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/QTREE.h"
#include "support/nurbs_shapes.h"

namespace {

using Polygon = std::vector<std::pair<double, double>>;

Polygon circle(double cu, double cv, double r, int n, bool clockwise = false) {
  Polygon p;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n * (clockwise ? -1 : 1);
    p.emplace_back(cu + r * std::cos(a), cv + r * std::sin(a));
  }
  return p;
}

Polygon box(double u0, double v0, double u1, double v1) { return {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}; }

double area(const Polygon &p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i)
    a += p[i].first * p[(i + 1) % p.size()].second - p[(i + 1) % p.size()].first * p[i].second;
  return std::fabs(a) / 2;
}

bool inside(double u, double v, const Polygon &p) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    if ((p[i].second > v) != (p[j].second > v) &&
        u < (p[j].first - p[i].first) * (v - p[i].second) / (p[j].second - p[i].second) + p[i].first)
      in = !in;
  return in;
}

double segmentDistance(double u, double v, std::pair<double, double> a, std::pair<double, double> b) {
  const double du = b.first - a.first, dv = b.second - a.second;
  double t = ((u - a.first) * du + (v - a.second) * dv) / (du * du + dv * dv);
  t = std::fmax(0, std::fmin(1, t));
  return std::hypot(a.first + t * du - u, a.second + t * dv - v);
}

double boundaryDistance(double u, double v, const std::vector<Polygon> &loops) {
  double best = 1e300;
  for (const Polygon &p : loops)
    for (size_t i = 0; i < p.size(); ++i) best = std::fmin(best, segmentDistance(u, v, p[i], p[(i + 1) % p.size()]));
  return best;
}

TraceList traceList(const std::vector<Polygon> &loops) {
  TraceList list = nullptr;
  for (const Polygon &p : loops) {
    Trace *t = nullptr;
    EXPECT_EQ(ringCreate(sizeof(TracePoint), &t), ST_OK);
    for (size_t i = 0; i <= p.size(); ++i) {
      TracePoint tp{};
      tp.x = p[i % p.size()].first;
      tp.y = p[i % p.size()].second;
      EXPECT_EQ(ringAppend(t, &tp), ST_OK);
    }
    TraceListNode *node = nullptr;
    EXPECT_EQ(traceListCreateNode(t, &node), ST_OK);
    bslistAppend(node, &list);
  }
  return list;
}

// Inside by the even-odd rule over all loops.
bool inRegion(double u, double v, const std::vector<Polygon> &loops) {
  int count = 0;
  for (const Polygon &p : loops) count += inside(u, v, p) ? 1 : 0;
  return count % 2 == 1;
}

// Independent checks of a trimmed mesh of the plane patch (x = 10 u, y = 5 v, z = 1): every
// vertex on the plane, every triangle facing +z with its centroid inside the region, the meshed
// area equal to the region's, every edge used by two triangles unless it lies on a loop, the
// edges used once exactly as long as the loops (a vertex on one side of an edge only, or a piece
// left unmeshed, makes them longer), and sample points of the region (away from its loops)
// covered by exactly one triangle.
void expectTrimmedPlane(const Mesh *mesh, const std::vector<Polygon> &loops, double regionArea) {
  std::vector<std::pair<double, double>> uv;
  for (int i = 0; i < mesh->vertexCount; ++i) {
    const Point3 &p = mesh->vertices[i].position;
    EXPECT_NEAR(p.z, 1.0, 1e-9);
    uv.emplace_back(p.x / 10, p.y / 5);
  }
  auto index = [&](const MeshVertex *v) { return static_cast<int>(v - mesh->vertices); };
  std::vector<std::array<int, 3>> triangles;
  double meshed = 0;
  std::map<std::pair<int, int>, int> edges;
  for (int t = 0; t < mesh->triangleCount; ++t) {
    const MeshTriangle &tri = mesh->triangles[t];
    const int a = index(tri.e0->from), b = index(tri.e0->to);
    const int c = index(tri.e1->from) != a && index(tri.e1->from) != b ? index(tri.e1->from) : index(tri.e1->to);
    double twice = (uv[b].first - uv[a].first) * (uv[c].second - uv[a].second) -
                   (uv[b].second - uv[a].second) * (uv[c].first - uv[a].first);
    std::array<int, 3> corners{a, b, c};
    if (twice < 0) {
      std::swap(corners[1], corners[2]);
      twice = -twice;
    }
    EXPECT_GT(tri.normal.z, 0.99);
    meshed += twice / 2;
    triangles.push_back(corners);
    const double cu = (uv[a].first + uv[b].first + uv[c].first) / 3, cv = (uv[a].second + uv[b].second + uv[c].second) / 3;
    if (boundaryDistance(cu, cv, loops) > 1e-6) {
      EXPECT_TRUE(inRegion(cu, cv, loops)) << cu << ", " << cv;
    }
    for (int e = 0; e < 3; ++e) ++edges[{std::min(corners[e], corners[(e + 1) % 3]), std::max(corners[e], corners[(e + 1) % 3])}];
  }
  EXPECT_NEAR(meshed, regionArea, 1e-6);
  double border = 0, loopLength = 0;
  for (const auto &[edge, uses] : edges)
    if (uses == 1)
      border += std::hypot(uv[edge.first].first - uv[edge.second].first, uv[edge.first].second - uv[edge.second].second);
  for (const Polygon &p : loops)
    for (size_t i = 0; i < p.size(); ++i) {
      const auto &a = p[i], &b = p[(i + 1) % p.size()];
      loopLength += std::hypot(a.first - b.first, a.second - b.second);
    }
  // Loops pass the mesher in single precision.
  EXPECT_NEAR(border, loopLength, 1e-5) << "cracked along the loops";
  for (const auto &[edge, uses] : edges) {
    const auto &a = uv[edge.first], &b = uv[edge.second];
    const bool onLoop = boundaryDistance(a.first, a.second, loops) < 1e-6 &&
                        boundaryDistance(b.first, b.second, loops) < 1e-6 &&
                        boundaryDistance((a.first + b.first) / 2, (a.second + b.second) / 2, loops) < 1e-6;
    if (!onLoop) {
      EXPECT_EQ(uses, 2) << a.first << "," << a.second << " - " << b.first << "," << b.second;
    }
    EXPECT_LE(uses, 2);
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 2000; ++i) {
    const double u = unit(random), v = unit(random);
    if (boundaryDistance(u, v, loops) < 1e-4) continue;
    int covered = 0;
    for (const auto &t : triangles) {
      auto side = [&](int p, int q) {
        return (uv[q].first - uv[p].first) * (v - uv[p].second) - (uv[q].second - uv[p].second) * (u - uv[p].first);
      };
      if (side(t[0], t[1]) >= 0 && side(t[1], t[2]) >= 0 && side(t[2], t[0]) >= 0) ++covered;
    }
    EXPECT_EQ(covered, inRegion(u, v, loops) ? 1 : 0) << u << ", " << v;
  }
}

TEST(TrimmedMesh, RegionsAreMeshedCrackFreeAndNothingInTheHoles) {
  const struct {
    const char *name;
    std::vector<Polygon> loops;
  } cases[] = {
      {"hole in the whole patch", {box(0, 0, 1, 1), circle(0.5, 0.45, 0.2, 40, true)}},
      {"two separate outer loops", {circle(0.27, 0.5, 0.2, 36), box(0.55, 0.1, 0.9, 0.8)}},
      // Leaves wholly inside a loop that is not the first, crossed by no loop.
      {"large hole", {box(0, 0, 1, 1), circle(0.5, 0.5, 0.45, 40, true)}},
      {"large second outer loop", {circle(0.15, 0.5, 0.1, 20), box(0.3, 0.02, 0.98, 0.98)}},
      {"island inside a hole", {box(0.05, 0.05, 0.95, 0.95), circle(0.5, 0.5, 0.35, 48, true), circle(0.5, 0.5, 0.12, 24)}},
      {"loops given the wrong way round", {circle(0.5, 0.5, 0.4, 30, true), box(0.3, 0.3, 0.6, 0.6)}},
      {"small hole inside one cell", {box(0, 0, 1, 1), box(0.61, 0.61, 0.63, 0.625)}},
      {"diagonal through cell corners", {{{0, 0}, {1, 1}, {0, 1}}}},
      // Holes with a side on a cell line (the first cells are thirds): the leaf across meshed
      // that side whole without the hole's corners.
      {"hole side along a cell line",
       {box(0, 0, 1, 1), {{0.3978, 1.0 / 3}, {0.3978, 1.0 / 3 + 0.0611}, {0.4505, 1.0 / 3 + 0.0611}, {0.4505, 1.0 / 3}}}},
      // The cell's boundary ran back over the hole's short side, and the ear clipper gave up on
      // the polygon, leaving part of the cell unmeshed.
      {"short hole side along a cell line", {box(0, 0, 1, 1), {{0.75, 0.55836}, {0.75, 0.56556}, {0.82392, 0.56556}, {0.82392, 0.55836}}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    NkContext *kernel = nullptr;
    ASSERT_EQ(N_inurbs(&kernel), 0);
    const NlibSurface plane{testsupport::planePatch(kernel)};
    TraceList trims = traceList(c.loops);
    QuadtreeNode *root = nullptr;
    ASSERT_EQ(NLIBStrokeBuildTrimmedQuadtree(0.01, &plane, trims, &root), ST_OK);
    Mesh *mesh = nullptr;
    ASSERT_EQ(NLIBStrokeMeshTrimmedQuadtree("TestMesh", &plane, trims, root, &mesh), ST_OK);
    double regionArea = 0;
    // The region's area by the even-odd rule: outer loops add, loops at odd depth subtract.
    for (size_t i = 0; i < c.loops.size(); ++i) {
      int depth = 0;
      for (size_t j = 0; j < c.loops.size(); ++j)
        if (i != j && inside(c.loops[i][0].first, c.loops[i][0].second, c.loops[j])) ++depth;
      regionArea += (depth % 2 == 0 ? 1 : -1) * area(c.loops[i]);
    }
    expectTrimmedPlane(mesh, c.loops, regionArea);
    meshFree(&mesh);
    QTREEFree(&root);
    traceFreeList(&trims);
    N_enurbs(&kernel);
  }
}

// Loops with no area, and a tiny tolerance on a curved surface, end promptly.
TEST(TrimmedMesh, DegenerateLoopsAndTinyTolerancesEnd) {
  NkContext *kernel = nullptr;
  ASSERT_EQ(N_inurbs(&kernel), 0);
  const NlibSurface plane{testsupport::planePatch(kernel)};
  TraceList flat = traceList({{{0.2, 0.2}, {0.6, 0.2}, {0.4, 0.2}}, {{0.3, 0.3}, {0.3, 0.3}, {0.3, 0.3}}});
  QuadtreeNode *root = nullptr;
  ASSERT_EQ(NLIBStrokeBuildTrimmedQuadtree(0.01, &plane, flat, &root), ST_OK);
  Mesh *mesh = nullptr;
  EXPECT_EQ(NLIBStrokeMeshTrimmedQuadtree("TestMesh", &plane, flat, root, &mesh), ST_FAILURE);
  EXPECT_EQ(mesh, nullptr);
  QTREEFree(&root);
  traceFreeList(&flat);

  const NlibSurface cylinder{testsupport::quarterCylinder(kernel)};
  TraceList hole = traceList({box(0, 0, 1, 1), circle(0.5, 0.5, 0.1, 16, true)});
  ASSERT_EQ(NLIBStrokeBuildTrimmedQuadtree(0.0, &cylinder, hole, &root), ST_OK);
  ASSERT_EQ(NLIBStrokeMeshTrimmedQuadtree("TestMesh", &cylinder, hole, root, &mesh), ST_OK);
  EXPECT_GT(mesh->triangleCount, 0);
  meshFree(&mesh);
  QTREEFree(&root);
  traceFreeList(&hole);
  N_enurbs(&kernel);
}

}  // namespace
