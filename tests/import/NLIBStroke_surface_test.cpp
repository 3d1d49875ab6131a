#include "import/NLIBStroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "core/mesh.h"
#include "core/status.h"
#include "import/QTREE.h"
#include "support/nurbs_shapes.h"

namespace {

class KernelContext {
 public:
  KernelContext() { EXPECT_EQ(N_inurbs(&context_), 0); }
  ~KernelContext() { N_enurbs(&context_); }
  KernelContext(const KernelContext &) = delete;
  KernelContext &operator=(const KernelContext &) = delete;
  NkContext *get() const { return context_; }

 private:
  NkContext *context_ = nullptr;
};

NkPoint at(const NkSurface *s, double u, double v) {
  NkPoint r[3];
  EXPECT_EQ(N_surevn(s, u, v, 0, r), 0) << u << ", " << v;
  return r[0];
}

double distance(const Point3 &a, const NkPoint &b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

// Distance of p from the surface: Gauss-Newton from (u, v) on the kernel's point and first
// derivatives, kept inside the parameter range.
double distanceToSurface(const NkSurface *s, const Point3 &p, double u, double v) {
  double u0, u1, v0, v1;
  EXPECT_EQ(U_surpar(s, &u0, &u1, &v0, &v1), 0);
  for (int i = 0; i < 30; ++i) {
    NkPoint r[3];
    EXPECT_EQ(N_surevn(s, u, v, 1, r), 0);
    const double ex = p.x - r[0].x, ey = p.y - r[0].y, ez = p.z - r[0].z;
    const double a = r[1].x * r[1].x + r[1].y * r[1].y + r[1].z * r[1].z;
    const double b = r[1].x * r[2].x + r[1].y * r[2].y + r[1].z * r[2].z;
    const double c = r[2].x * r[2].x + r[2].y * r[2].y + r[2].z * r[2].z;
    const double gu = ex * r[1].x + ey * r[1].y + ez * r[1].z, gv = ex * r[2].x + ey * r[2].y + ez * r[2].z;
    const double det = a * c - b * b;
    if (!(std::fabs(det) > 1e-300)) break;
    u = std::clamp(u + (c * gu - b * gv) / det, u0, u1);
    v = std::clamp(v + (a * gv - b * gu) / det, v0, v1);
  }
  return distance(p, at(s, u, v));
}

int leafCount(const QuadtreeNode *root) {
  BsList list = nullptr;
  EXPECT_EQ(QTREECollectLeaves(root, &list), ST_OK);
  const int n = bslistCount(list);
  bslistFreeAll(&list);
  return n;
}

// Judges the mesh of a balanced, numbered tree against the surface evaluated by the kernel: each
// vertex on the surface at its (u, v); the centroid and edge midpoints of every triangle within
// the tolerance of the surface point at the same (u, v) mean; triangles counter-clockwise in
// (u, v) covering the parameter rectangle; every inner edge shared by exactly two triangles and
// every other edge on the rectangle's border.
void expectSoundMesh(const NkSurface *s, double tolerance, QuadtreeNode *root, const Mesh *mesh) {
  double u0, u1, v0, v1;
  ASSERT_EQ(U_surpar(s, &u0, &u1, &v0, &v1), 0);
  int count = 0;
  ElemArray *table = nullptr;
  ASSERT_EQ(QTREENumberVertices(root, &count, &table), ST_OK);
  const std::vector<QuadtreeUV> uv(static_cast<QuadtreeUV *>(table->data),
                                   static_cast<QuadtreeUV *>(table->data) + count);
  arrayFree(table);
  int triangles = 0;
  ElemArray *corners = nullptr;
  ASSERT_EQ(QTREETriangulate(root, &triangles, &corners), ST_OK);
  const std::vector<int> t(static_cast<int *>(corners->data), static_cast<int *>(corners->data) + 3 * triangles);
  arrayFree(corners);
  ASSERT_EQ(mesh->vertexCount, count);
  EXPECT_EQ(mesh->triangleCount, triangles);
  for (int i = 0; i < count; ++i) EXPECT_LE(distance(mesh->vertices[i].position, at(s, uv[i].u, uv[i].v)), 1e-12);
  double area = 0, worst = 0;
  std::map<std::pair<int, int>, int> edges;
  for (size_t i = 0; i < t.size(); i += 3) {
    const int c[3] = {t[i], t[i + 1], t[i + 2]};
    const QuadtreeUV &a = uv[c[0]], &b = uv[c[1]], &d = uv[c[2]];
    const double twice = (b.u - a.u) * (d.v - a.v) - (b.v - a.v) * (d.u - a.u);
    EXPECT_GT(twice, 0.0);
    area += twice / 2;
    // Sample points as barycentric weights: the centroid and the three edge midpoints.
    const double weights[4][3] = {{1 / 3.0, 1 / 3.0, 1 / 3.0}, {0.5, 0.5, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}};
    for (const auto &w : weights) {
      Point3 p{0, 0, 0};
      double u = 0, v = 0;
      for (int k = 0; k < 3; ++k) {
        const Point3 &q = mesh->vertices[c[k]].position;
        p = Point3{p.x + w[k] * q.x, p.y + w[k] * q.y, p.z + w[k] * q.z};
        u += w[k] * uv[c[k]].u;
        v += w[k] * uv[c[k]].v;
      }
      worst = std::fmax(worst, distanceToSurface(s, p, u, v));
    }
    for (int e = 0; e < 3; ++e) ++edges[{std::min(c[e], c[(e + 1) % 3]), std::max(c[e], c[(e + 1) % 3])}];
  }
  EXPECT_LE(worst, tolerance);
  EXPECT_NEAR(area, (u1 - u0) * (v1 - v0), 1e-9 * (u1 - u0) * (v1 - v0));
  for (const auto &[edge, uses] : edges) {
    const QuadtreeUV &a = uv[edge.first], &b = uv[edge.second];
    const bool border = (a.u == u0 && b.u == u0) || (a.u == u1 && b.u == u1) || (a.v == v0 && b.v == v0) ||
                        (a.v == v1 && b.v == v1);
    EXPECT_EQ(uses, border ? 1 : 2);
  }
}

TEST(SurfaceMesh, UntrimmedMeshesAreCrackFreeAndWithinTolerance) {
  KernelContext k;
  const struct {
    const char *name;
    NkSurface *surface;
    double tolerance;
  } cases[] = {
      {"plane", testsupport::planePatch(k.get()), 0.01},
      {"cylinder", testsupport::quarterCylinder(k.get()), 0.01},
      {"sphere", testsupport::spherePatch(k.get()), 0.005},
      {"torus", testsupport::torusPatch(k.get()), 0.01},
      {"bicubic with interior knots", testsupport::wavyBicubic(k.get()), 0.01},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.surface, nullptr);
    const NlibSurface holder{c.surface};
    QuadtreeNode *root = nullptr;
    ASSERT_EQ(NLIBStrokeBuildSurfaceQuadtree(c.tolerance, &holder, &root), ST_OK);
    Mesh *mesh = nullptr;
    ASSERT_EQ(NLIBStrokeMeshQuadtree("TestMesh", &holder, root, &mesh), ST_OK);
    EXPECT_STREQ(mesh->name, "TestMesh");
    expectSoundMesh(c.surface, c.tolerance, root, mesh);
    meshFree(&mesh);
    QTREEFree(&root);
  }
}

TEST(SurfaceMesh, InitialDivisions) {
  KernelContext k;
  const NlibSurface plane{testsupport::planePatch(k.get())};
  // Untrimmed bilinear patch: one leaf, two triangles.
  QuadtreeNode *root = nullptr;
  ASSERT_EQ(NLIBStrokeBuildSurfaceQuadtree(0.01, &plane, &root), ST_OK);
  EXPECT_EQ(leafCount(root), 1);
  Mesh *mesh = nullptr;
  ASSERT_EQ(NLIBStrokeMeshQuadtree("TestMesh", &plane, root, &mesh), ST_OK);
  EXPECT_EQ(mesh->triangleCount, 2);
  meshFree(&mesh);
  QTREEFree(&root);
  // Trimmed: three divisions each way before any flatness test (the loop round the whole patch
  // refines nothing).
  Trace *outer = nullptr;
  ASSERT_EQ(ringCreate(sizeof(TracePoint), &outer), ST_OK);
  for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}) {
    TracePoint p{};
    p.x = x;
    p.y = y;
    ASSERT_EQ(ringAppend(outer, &p), ST_OK);
  }
  TraceList trims = nullptr;
  TraceListNode *node = nullptr;
  ASSERT_EQ(traceListCreateNode(outer, &node), ST_OK);
  bslistAppend(node, &trims);
  ASSERT_EQ(NLIBStrokeBuildTrimmedQuadtree(0.01, &plane, trims, &root), ST_OK);
  EXPECT_EQ(leafCount(root), 9);
  QTREEFree(&root);
  traceFreeList(&trims);
  // Closed in u without an interior knot: halved in u first.
  std::vector<NkPoint> poles;
  for (double z : {0.0, 3.0})
    for (NkPoint p : {NkPoint{0, 0, z}, NkPoint{4, 4, z}, NkPoint{-4, 4, z}, NkPoint{0, 0, z}}) poles.push_back(p);
  const NlibSurface loop{testsupport::makeSurface(k.get(), 3, 1, 3, 1, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 1, 1}, {}, poles)};
  ASSERT_EQ(U_issurc(loop.surface) & 1, 1);
  ASSERT_EQ(NLIBStrokeBuildSurfaceQuadtree(100.0, &loop, &root), ST_OK);
  EXPECT_TRUE(QTREEIsSplitInU(root));
  EXPECT_EQ(root->u, 0.5);
  QTREEFree(&root);
}

// A zero or tiny tolerance is floored at a share of the surface's size and the halving is capped,
// so the build ends with a bounded tree that still meets the floor.
TEST(SurfaceMesh, TinyTolerancesEnd) {
  KernelContext k;
  const NlibSurface cylinder{testsupport::quarterCylinder(k.get())};
  for (double tolerance : {0.0, 1e-300, 1e-12}) {
    SCOPED_TRACE(tolerance);
    QuadtreeNode *root = nullptr;
    ASSERT_EQ(NLIBStrokeBuildSurfaceQuadtree(tolerance, &cylinder, &root), ST_OK);
    EXPECT_LE(leafCount(root), (3 << 10) * 3);
    QTREEFree(&root);
  }
}

TEST(SurfaceMesh, RefusedArguments) {
  KernelContext k;
  const NlibSurface plane{testsupport::planePatch(k.get())};
  const NlibSurface empty{nullptr};
  QuadtreeNode *root = nullptr;
  EXPECT_EQ(NLIBStrokeBuildSurfaceQuadtree(0.01, nullptr, &root), ST_NULL_REF);
  EXPECT_EQ(NLIBStrokeBuildSurfaceQuadtree(0.01, &empty, &root), ST_NULL_REF);
  EXPECT_EQ(NLIBStrokeBuildSurfaceQuadtree(-1.0, &plane, &root), ST_BAD_ARGS);
  EXPECT_EQ(NLIBStrokeBuildSurfaceQuadtree(std::nan(""), &plane, &root), ST_BAD_ARGS);
  EXPECT_EQ(NLIBStrokeBuildTrimmedQuadtree(0.01, &plane, nullptr, &root), ST_NULL_REF);
  EXPECT_EQ(root, nullptr);
  Mesh *mesh = nullptr;
  EXPECT_EQ(NLIBStrokeMeshQuadtree("TestMesh", &plane, nullptr, &mesh), ST_BAD_ARGS);
  EXPECT_EQ(mesh, nullptr);
}

}  // namespace
