/*
 * Checks the callback walks over edges, feature edges, triangles and smooth triangles, and the
 * drawing of edges through the host services. Two builders supply the meshes: a square whose
 * arrays keep a deleted edge, and a closed cube in which nothing is deleted. The callbacks append
 * what they receive to a Seen handed over as the user pointer, and the tests compare that record
 * with the mesh. Most of the record points into the mesh, so it has to be read before meshFree.
 */
#include "core/meshdisplay.h"

#include "core/MESHFaceSet.h"
#include "core/array.h"
#include "core/mesh.h"
#include "core/status.h"
#include "host/host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Two triangles of a square added as a soup and finished: the second triangle's copies of the
// shared corners are merged away and its copy of the diagonal is deleted.
Mesh *finishedSquare() {
  Mesh *mesh = nullptr;
  int capacity = 2;
  EXPECT_EQ(meshCreate("square", &capacity, &mesh), ST_OK);
  const Point3 t0[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  const Point3 t1[3] = {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  EXPECT_EQ(meshAddTriangle(t0, nullptr, mesh), ST_OK);
  EXPECT_EQ(meshAddTriangle(t1, nullptr, mesh), ST_OK);
  EXPECT_EQ(meshBuildTopology(mesh), ST_OK);
  return mesh;
}

// A unit cube from a face set, every face facing outward.
Mesh *cube() {
  const Point3 p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const int32_t idx[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                           3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
  ElemArray *points = nullptr, *indexes = nullptr;
  EXPECT_EQ(arrayCreateElem(int(sizeof(Point3)), 8, 0, &points), ST_OK);
  EXPECT_EQ(arrayCreateElem(int(sizeof(int32_t)), 36, 0, &indexes), ST_OK);
  for (const Point3 &q : p) arrayAppendElem(&q, points);
  for (int32_t i : idx) arrayAppendElem(&i, indexes);
  Mesh *mesh = nullptr;
  EXPECT_EQ(MESHFaceSetBuildMesh("cube", points, indexes, &mesh), ST_OK);
  arrayFree(points);
  arrayFree(indexes);
  return mesh;
}

// What the walks handed out, in call order. Vertices and normals are kept by address, so a test
// can tell the mesh's own objects from equal copies.
struct Seen {
  std::vector<std::pair<const MeshVertex *, const MeshVertex *>> edges;
  std::vector<std::vector<const MeshVertex *>> corners;
  std::vector<const Point3 *> normals;
  // Copied by value, so the record does not depend on how long a walk keeps its corner normals.
  std::vector<std::vector<Point3>> cornerNormals;
};

void onEdge(const MeshVertex *from, const MeshVertex *to, void *user) {
  static_cast<Seen *>(user)->edges.emplace_back(from, to);
}
void onTriangle(const MeshVertex *c0, const MeshVertex *c1, const MeshVertex *c2, const Point3 *normal, void *user) {
  auto *seen = static_cast<Seen *>(user);
  seen->corners.push_back({c0, c1, c2});
  seen->normals.push_back(normal);
}
// Adds to corners but not to normals, so when one Seen serves both triangle walks, corners counts
// both and normals only the flat one.
void onSmooth(const MeshVertex *c0, const Point3 *n0, const MeshVertex *c1, const Point3 *n1, const MeshVertex *c2,
              const Point3 *n2, void *user) {
  auto *seen = static_cast<Seen *>(user);
  seen->corners.push_back({c0, c1, c2});
  seen->cornerNormals.push_back({*n0, *n1, *n2});
}

TEST(MeshDisplay, EdgeWalksSkipDeletedEdgesInArrayOrder) {
  Mesh *mesh = finishedSquare();
  ASSERT_NE(mesh, nullptr);
  std::vector<const MeshEdge *> live;
  for (int i = 0; i < mesh->edgeCount; ++i)
    if ((mesh->edges[i].flags & MESH_EDGE_DELETED) == 0) live.push_back(&mesh->edges[i]);
  ASSERT_EQ(live.size(), 5u);   // six edges made, the second diagonal deleted

  Seen seen;
  meshdisplayForEachEdge(mesh, onEdge, &seen);
  ASSERT_EQ(seen.edges.size(), live.size());
  // Both lists are in array order, so equal indexes must mean the same edge.
  for (size_t i = 0; i < live.size(); ++i) {
    EXPECT_EQ(seen.edges[i].first, live[i]->from);
    EXPECT_EQ(seen.edges[i].second, live[i]->to);
    EXPECT_EQ(seen.edges[i].first->flags & MESH_VERTEX_DELETED, 0);
  }

  // Feature edges: the four sides of the square, not its diagonal.
  Seen features;
  meshdisplayForEachFeatureEdge(mesh, onEdge, &features);
  EXPECT_EQ(features.edges.size(), 4u);
  for (const auto &[from, to] : features.edges) {
    // A side of the unit square differs by 1 in x or in y, the diagonal by 1 in both, so 0.5
    // separates the two cases.
    const bool diagonal =
        std::fabs(from->position.x - to->position.x) > 0.5 && std::fabs(from->position.y - to->position.y) > 0.5;
    EXPECT_FALSE(diagonal);
  }

  meshdisplayForEachEdge(nullptr, onEdge, &seen);   // nothing happens
  meshdisplayForEachEdge(mesh, nullptr, &seen);
  meshFree(&mesh);
}

TEST(MeshDisplay, TriangleWalksSkipDeletedTrianglesAndGiveCornersInOrder) {
  Mesh *mesh = finishedSquare();
  ASSERT_NE(mesh, nullptr);
  Seen seen;
  meshdisplayForEachTriangle(mesh, onTriangle, &seen);
  ASSERT_EQ(seen.corners.size(), 2u);
  // Both triangles are live here, so the t-th call belongs to the t-th triangle of the array.
  for (int t = 0; t < 2; ++t) {
    MeshVertex *c[3];
    ASSERT_EQ(meshGetTriangleCorners(&mesh->triangles[t], c), ST_OK);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(seen.corners[t][k], c[k]);
    // Compares addresses: the walk must pass the triangle's own normal field.
    EXPECT_EQ(seen.normals[t], &mesh->triangles[t].normal);
  }

  mesh->triangles[0].flags |= MESH_TRIANGLE_DELETED;
  Seen after;
  meshdisplayForEachTriangle(mesh, onTriangle, &after);
  meshdisplayForEachSmoothTriangle(mesh, onSmooth, &after);
  ASSERT_EQ(after.corners.size(), 2u);   // one from each walk
  EXPECT_EQ(after.normals[0], &mesh->triangles[1].normal);

  // A live triangle whose first two sides share no vertex is skipped too: give the first
  // triangle a side that touches neither end of its e0.
  mesh->triangles[0].flags = 0;
  const MeshEdge &e0 = *mesh->triangles[0].e0;
  MeshEdge *apart = nullptr;
  for (int i = 0; i < mesh->edgeCount && apart == nullptr; ++i) {
    const MeshEdge &e = mesh->edges[i];
    // Vertices are compared by address. For a side from (0,0) to (1,0), the opposite side from
    // (1,1) to (0,1) qualifies.
    if (e.from != e0.from && e.from != e0.to && e.to != e0.from && e.to != e0.to) apart = &mesh->edges[i];
  }
  ASSERT_NE(apart, nullptr);
  MeshEdge *saved = mesh->triangles[0].e1;
  mesh->triangles[0].e1 = apart;
  Seen broken;
  meshdisplayForEachTriangle(mesh, onTriangle, &broken);
  meshdisplayForEachSmoothTriangle(mesh, onSmooth, &broken);
  EXPECT_EQ(broken.corners.size(), 2u);   // the second triangle, once from each walk
  // The side is put back before meshFree, so the mesh is freed with the links it was built with.
  mesh->triangles[0].e1 = saved;
  meshFree(&mesh);
}

TEST(MeshDisplay, SmoothNormalsStayFlatOnAPlaneAndSharpOnABoxCorner) {
  Mesh *square = finishedSquare();
  ASSERT_NE(square, nullptr);
  Seen flat;
  meshdisplayForEachSmoothTriangle(square, onSmooth, &flat);
  ASSERT_EQ(flat.cornerNormals.size(), 2u);
  for (const auto &tri : flat.cornerNormals)
    for (const Point3 &n : tri) {
      EXPECT_NEAR(n.x, 0.0, 1e-12);
      EXPECT_NEAR(n.y, 0.0, 1e-12);
      EXPECT_NEAR(n.z, 1.0, 1e-12);
    }
  meshFree(&square);

  // Three perpendicular faces meet at each cube corner, so plain averaging would tilt the corner
  // normals; each must stay equal to the normal of its own face.
  Mesh *box = cube();
  ASSERT_NE(box, nullptr);
  Seen sharp;
  meshdisplayForEachSmoothTriangle(box, onSmooth, &sharp);
  ASSERT_EQ(sharp.cornerNormals.size(), 12u);
  for (size_t t = 0; t < 12; ++t) {
    const Point3 &face = box->triangles[t].normal;
    // The absolute components of a unit normal add up to 1 only along an axis; (0.707, 0.707, 0)
    // would give 1.414.
    EXPECT_NEAR(std::fabs(face.x) + std::fabs(face.y) + std::fabs(face.z), 1.0, 1e-12);
    for (const Point3 &n : sharp.cornerNormals[t]) {
      EXPECT_NEAR(n.x, face.x, 1e-12);
      EXPECT_NEAR(n.y, face.y, 1e-12);
      EXPECT_NEAR(n.z, face.z, 1e-12);
    }
  }
  meshFree(&box);
}

class LineCounter : public HostServices {
public:
  int lines = 0;
  void feedbackLine(int, const Point3 *, const Point3 *) override { ++lines; }
};

TEST(MeshDisplay, DrawEdgesDrawsThreeSidesPerLiveTriangle) {
  Mesh *mesh = finishedSquare();
  ASSERT_NE(mesh, nullptr);
  LineCounter counter;
  // The counter is a local object, so the previous services are installed again before it goes out
  // of scope.
  HostServices *previous = hostInstall(&counter);
  EXPECT_EQ(meshdisplayDrawEdges(mesh), ST_OK);
  // Two triangles with three sides each: the shared diagonal is drawn twice, giving 6 lines where
  // the edge walk reports 5 edges.
  EXPECT_EQ(counter.lines, 6);
  mesh->triangles[1].flags |= MESH_TRIANGLE_DELETED;
  counter.lines = 0;
  EXPECT_EQ(meshdisplayDrawEdges(mesh), ST_OK);
  EXPECT_EQ(counter.lines, 3);
  EXPECT_EQ(meshdisplayDrawEdges(nullptr), ST_NULL_REF);
  hostInstall(previous);
  meshFree(&mesh);
}

}  // namespace
