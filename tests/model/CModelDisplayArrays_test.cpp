// The vertex arrays a mesh is drawn from: every live triangle once, in the corners' order, with
// a normal that faces as the triangle does; edges as vertex pairs.
#include "model/CModelDisplay.h"

#include "core/mesh.h"
#include "core/meshdisplay.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

Mesh *meshOf(const std::vector<std::array<Point3, 3>> &triangles) {
  Mesh *mesh = nullptr;
  EXPECT_EQ(meshCreate("m", nullptr, &mesh), 0);
  for (const auto &t : triangles) EXPECT_EQ(meshAddTriangle(t.data(), nullptr, mesh), 0);
  EXPECT_EQ(meshBuildTopology(mesh), 0);
  return mesh;
}

TEST(MeshArrays, TrianglesAndEdgesOfTheMesh) {
  // A tent: two faces meeting at a ridge, and a flat piece beside it.
  const std::vector<std::array<Point3, 3>> triangles = {
      {{{0, 0, 0}, {10, 0, 0}, {5, 5, 5}}},
      {{{10, 0, 0}, {10, 10, 0}, {5, 5, 5}}},
      {{{20, 0, 0}, {30, 0, 0}, {20, 10, 0}}},
  };
  Mesh *mesh = meshOf(triangles);
  for (int mode : {MODEL_SHADE_FLAT, MODEL_SHADE_SMOOTH}) {
    MeshArrays a;
    modelBuildMeshTriangles(mesh, mode, &a);
    ASSERT_EQ(a.positions.size(), size_t(mesh->triangleCount) * 9) << mode;
    ASSERT_EQ(a.normals.size(), a.positions.size()) << mode;
    for (size_t t = 0; t < a.positions.size() / 9; ++t) {
      const float *p = &a.positions[9 * t];
      const double e1[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]}, e2[3] = {p[6] - p[3], p[7] - p[4], p[8] - p[5]};
      const double face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      for (int c = 0; c < 3; ++c) {
        const float *n = &a.normals[9 * t + 3 * size_t(c)];
        EXPECT_GT(n[0] * face[0] + n[1] * face[1] + n[2] * face[2], 0) << mode << " triangle " << t;
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-5) << mode;
      }
    }
  }
  // Edges: all of them, or the feature edges only (fewer: the flat piece's are all features,
  // but not every edge of the tent is).
  MeshArrays all, features;
  modelBuildMeshEdges(mesh, 1, &all);
  modelBuildMeshEdges(mesh, 0, &features);
  int allCount = 0, featureCount = 0;
  meshdisplayForEachEdge(mesh, [](const MeshVertex *, const MeshVertex *, void *n) { ++*static_cast<int *>(n); },
                         &allCount);
  meshdisplayForEachFeatureEdge(
      mesh, [](const MeshVertex *, const MeshVertex *, void *n) { ++*static_cast<int *>(n); }, &featureCount);
  EXPECT_EQ(all.edges.size(), size_t(allCount) * 6);
  EXPECT_EQ(features.edges.size(), size_t(featureCount) * 6);
  meshFree(&mesh);
}

}  // namespace
