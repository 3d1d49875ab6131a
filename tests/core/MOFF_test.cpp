#include "core/MOFF.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/darray.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"

namespace {

using Tri = std::array<Point3, 3>;
const double kPi = std::acos(-1.0);

std::unique_ptr<MillTool> tool(int kind, double radius, double corner = 0.0) {
  auto t = std::make_unique<MillTool>();
  t->kind = kind;
  t->radius = radius;
  t->cornerRadius = corner;
  t->topRadius = radius;
  return t;
}

// A finished mesh of the triangles; freed with its offsets.
struct TestMesh {
  Mesh *p = nullptr;
  explicit TestMesh(const std::vector<Tri> &triangles) {
    int capacity = static_cast<int>(triangles.size());
    EXPECT_EQ(meshCreate("m", &capacity, &p), ST_OK);
    for (const Tri &t : triangles) EXPECT_EQ(meshAddTriangle(t.data(), nullptr, p), ST_OK);
    EXPECT_EQ(meshBuildTopology(p), ST_OK);
  }
  ~TestMesh() { meshFree(&p); }
  TestMesh(const TestMesh &) = delete;
  TestMesh &operator=(const TestMesh &) = delete;
  Mesh *operator->() const { return p; }
};

int build(const MillTool *t, Mesh *mesh, double tolerance = 1e-3) {
  return MOFFBuildMeshOffset({tolerance, const_cast<MillTool *>(t), mesh, &mesh->offsets});
}

// The live edge joining two positions (either direction), or null.
MeshEdge *edgeBetween(Mesh *mesh, Point3 a, Point3 b) {
  auto same = [](const Point3 &p, const Point3 &q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
  for (int i = 0; i < mesh->edgeCount; ++i) {
    MeshEdge *e = mesh->edges + i;
    if (e->flags & MESH_EDGE_DELETED) continue;
    if ((same(e->from->position, a) && same(e->to->position, b)) ||
        (same(e->from->position, b) && same(e->to->position, a)))
      return e;
  }
  return nullptr;
}

const EdgeOffset *edgeRecord(const Mesh *mesh, const MeshEdge *edge) {
  for (int k = 0; mesh->offsets->edgeOffsets != nullptr && k < mesh->offsets->edgeOffsets->count; ++k) {
    const EdgeOffset *r = static_cast<const EdgeOffset *>(darrayGet(mesh->offsets->edgeOffsets, k));
    if (r->edge == edge) return r;
  }
  return nullptr;
}

const VertexOffset *vertexRecord(const Mesh *mesh, Point3 at) {
  for (int k = 0; mesh->offsets->vertexOffsets != nullptr && k < mesh->offsets->vertexOffsets->count; ++k) {
    const VertexOffset *r = static_cast<const VertexOffset *>(darrayGet(mesh->offsets->vertexOffsets, k));
    const Point3 &p = r->vertex->position;
    if (p.x == at.x && p.y == at.y && p.z == at.z) return r;
  }
  return nullptr;
}

// The stored rectangle: each value of the computed one raised by 1e-7 in single precision.
void expectRectangle(const EdgeOffset *r, double s0, double s1, double w0, double w1, const char *name) {
  ASSERT_NE(r, nullptr) << name;
  EXPECT_FLOAT_EQ(r->s0, static_cast<float>(s0) + 1e-7f) << name;
  EXPECT_FLOAT_EQ(r->s1, static_cast<float>(s1) + 1e-7f) << name;
  EXPECT_FLOAT_EQ(r->w0, static_cast<float>(w0) + 1e-7f) << name;
  EXPECT_FLOAT_EQ(r->w1, static_cast<float>(w1) + 1e-7f) << name;
}

TEST(MOFFOffsetTriangle, EachCutterOnEachKindOfFace) {
  const double s = std::sqrt(0.5);
  // Faces through the origin with a known upward (or horizontal) normal, both windings.
  const struct {
    const char *name;
    Tri corners;
    Point3 up;   // the normal the offset uses
  } faces[] = {
      {"floor", {Point3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}},
      {"floor facing down", {Point3{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 0, 1}},
      {"slope", {Point3{0, 0, 0}, {1, 0, 0}, {0, 1, -1}}, {0, s, s}},
      {"slope facing down", {Point3{0, 0, 0}, {0, 1, -1}, {1, 0, 0}}, {0, s, s}},
      {"wall", {Point3{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, -1, 0}},
  };
  const struct {
    const char *name;
    int kind;
    double r, c;
  } tools[] = {{"flat", MTOOL_FLAT, 2, 0}, {"ball", MTOOL_BALL, 2, 2}, {"bull-nose", MTOOL_CORNER_RADIUS, 2, 0.5}};
  for (const auto &f : faces)
    for (const auto &k : tools) {
      TestMesh mesh({f.corners});
      auto t = tool(k.kind, k.r, k.c);
      const Point3 n = f.up;
      const double h = std::hypot(n.x, n.y);
      const Point3 u = h > 1e-6 ? Point3{n.x / h, n.y / h, 0} : Point3{0, 0, 0};
      Point3 expected;
      if (k.kind == MTOOL_FLAT)
        expected = {k.r * u.x, k.r * u.y, 0};
      else if (k.kind == MTOOL_BALL)
        expected = {k.r * n.x, k.r * n.y, k.r * n.z - k.r};
      else
        expected = {k.c * n.x + (k.r - k.c) * u.x, k.c * n.y + (k.r - k.c) * u.y, k.c * n.z - k.c};
      Point3 offset = {9, 9, 9};
      ASSERT_EQ(MOFFOffsetTriangle(t.get(), mesh->triangles, &offset), ST_OK);
      EXPECT_NEAR(offset.x, expected.x, 1e-12) << f.name << ", " << k.name;
      EXPECT_NEAR(offset.y, expected.y, 1e-12) << f.name << ", " << k.name;
      EXPECT_NEAR(offset.z, expected.z, 1e-12) << f.name << ", " << k.name;

      // The build lists the same offset for the triangle.
      ASSERT_EQ(build(t.get(), mesh.p), ST_OK);
      const auto *record = static_cast<const TriangleOffset *>(darrayGet(mesh->offsets->triangleOffsets, 0));
      EXPECT_EQ(record->triangle, mesh->triangles);
      EXPECT_NEAR(record->offset.z, expected.z, 1e-12);
    }
}

TEST(MOFFOffsetTriangle, DeletedTrianglesKeepTheirOffset) {
  TestMesh mesh({{Point3{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}});
  auto t = tool(MTOOL_BALL, 2, 2);
  mesh->triangles[0].flags |= MESH_TRIANGLE_DELETED;
  Point3 offset = {7, 8, 9};
  EXPECT_EQ(MOFFOffsetTriangle(t.get(), mesh->triangles, &offset), ST_OK);
  EXPECT_EQ(offset.x, 7.0);
  EXPECT_EQ(MOFFOffsetTriangle(nullptr, mesh->triangles, &offset), ST_NULL_REF);
  EXPECT_EQ(MOFFOffsetTriangle(t.get(), nullptr, &offset), ST_NULL_REF);
  // The build lists it with a zero offset.
  ASSERT_EQ(build(t.get(), mesh.p), ST_OK);
  const auto *record = static_cast<const TriangleOffset *>(darrayGet(mesh->offsets->triangleOffsets, 0));
  EXPECT_EQ(record->offset.z, 0.0);
}

TEST(MOFFBuildMeshOffset, BoundaryOfAFloorTriangle) {
  const Point3 a = {0, 0, 0}, b = {4, 0, 0}, c = {0, 3, 0};
  for (int kind : {MTOOL_FLAT, MTOOL_BALL, MTOOL_CORNER_RADIUS}) {
    TestMesh mesh({{a, b, c}});
    auto t = tool(kind, 2, kind == MTOOL_BALL ? 2 : kind == MTOOL_CORNER_RADIUS ? 0.5 : 0);
    ASSERT_EQ(build(t.get(), mesh.p), ST_OK);
    ASSERT_NE(mesh->offsets->edgeOffsets, nullptr);
    EXPECT_EQ(mesh->offsets->edgeOffsets->count, 3);
    EXPECT_EQ(mesh->offsets->edgeOffsets->perBlock, 3);   // the live convex edges
    // Every side: along 0 .. L, across the tool's full width.
    const struct {
      Point3 from, to;
      double length;
    } sides[] = {{a, b, 4}, {b, c, 5}, {a, c, 3}};
    for (const auto &side : sides) {
      MeshEdge *e = edgeBetween(mesh.p, side.from, side.to);
      ASSERT_NE(e, nullptr);
      EXPECT_TRUE(e->flags & MESH_EDGE_HAS_OFFSET);
      expectRectangle(edgeRecord(mesh.p, e), 0, side.length, -2, 2, "side");
    }
    // The right-angle corner: contacts 2 out along x and y make a box wider than the tool, so the
    // circle is the tool's about the vertex.
    const VertexOffset *v = vertexRecord(mesh.p, a);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->vertex->flags & MESH_VERTEX_HAS_OFFSET);
    EXPECT_FLOAT_EQ(v->cx, 0.0f);
    EXPECT_FLOAT_EQ(v->cy, 0.0f);
    EXPECT_FLOAT_EQ(v->radius, static_cast<float>(2 + 4e-7));
    EXPECT_EQ(mesh->offsets->vertexOffsets->count, 3);
  }
}

TEST(MOFFBuildMeshOffset, RidgeSweepsBetweenItsFaces) {
  // A roof ridge along x with faces falling away at 45 degrees to either side.
  const Point3 a = {0, 0, 0}, b = {4, 0, 0};
  TestMesh mesh({{a, b, {2, 1, -1}}, {b, a, {2, -1, -1}}});
  auto t = tool(MTOOL_BALL, 2, 2);
  ASSERT_EQ(build(t.get(), mesh.p), ST_OK);
  MeshEdge *ridge = edgeBetween(mesh.p, a, b);
  ASSERT_NE(ridge, nullptr);
  ASSERT_NE(ridge->tri1, nullptr);
  EXPECT_FALSE(ridge->flags & 0x20);
  // Contacts at A and B with every normal of the sweep: along 0 .. 4, across +-2 sin 45.
  const double w = 2 * std::sqrt(0.5);
  expectRectangle(edgeRecord(mesh.p, ridge), -1e-6, 4 + 1e-6, -w - 1e-6, w + 1e-6, "ridge");

  // Direct call: the finer the step, the same extent.
  EdgeOffset out = {};
  EXPECT_EQ(MOFFOffsetEdge(0.01, t.get(), ridge, &out), 4);
  EXPECT_FLOAT_EQ(out.w1, static_cast<float>(w + 1e-6));
  EXPECT_EQ(MOFFOffsetEdge(0.01, t.get(), nullptr, &out), ST_NULL_REF);
}

TEST(MOFFBuildMeshOffset, SlopedRidgeReachesFurthestOnAnInnerNormalOfTheSweep) {
  // A ridge rising at 30 degrees along x, its faces tilted 60 degrees to either side. The
  // normals of the sweep lean back along the edge by -sin 30 cos(phi): the top normal (phi 0),
  // between the two face normals, reaches 2 sin 30 = 1 behind A; the face normals only 0.5.
  const double s = std::sin(kPi / 6), c = std::cos(kPi / 6);
  const Point3 a = {0, 0, 0}, b = {4 * c, 0, 4 * s}, m = {2 * c, 0, 2 * s};
  const Point3 u = {-s, 0, c};   // up in the plane normal to the edge
  const double ca = std::cos(kPi / 3), sa = std::sin(kPi / 3);
  // A third point on each face: down the face, away from the ridge.
  const Point3 left = {m.x - sa * u.x, m.y + ca, m.z - sa * u.z}, right = {m.x - sa * u.x, m.y - ca, m.z - sa * u.z};
  TestMesh mesh({{a, b, left}, {b, a, right}});
  auto t = tool(MTOOL_BALL, 2, 2);
  MeshEdge *ridge = edgeBetween(mesh.p, a, b);
  ASSERT_NE(ridge, nullptr);
  EdgeOffset out = {};
  ASSERT_EQ(MOFFOffsetEdge(0.01, t.get(), ridge, &out), 4);
  const bool forwards = ridge->from->position.x < ridge->to->position.x;
  const float behind = forwards ? out.s0 : -out.s1 + static_cast<float>(4 * c);
  EXPECT_NEAR(behind, -1.0, 1e-4);
}

TEST(MOFFBuildMeshOffset, FoldWithBothFacesOnOneSide) {
  // A floor and a face rising over it, both on the +y side of the shared edge.
  const Point3 a = {0, 0, 0}, b = {4, 0, 0};
  TestMesh mesh({{a, b, {2, 2, 0}}, {b, a, {2, 1, 1}}});
  auto t = tool(MTOOL_BALL, 2, 2);
  ASSERT_EQ(build(t.get(), mesh.p), ST_OK);
  MeshEdge *fold = edgeBetween(mesh.p, a, b);
  ASSERT_NE(fold, nullptr);
  ASSERT_NE(fold->tri1, nullptr);
  EXPECT_TRUE(fold->flags & 0x20);
  // The sweep runs from the floor's normal to the horizontal away from the faces (-y): contacts
  // from the edge itself out to 2 towards -y.
  const double towardsMinusY = fold->from->position.x < fold->to->position.x ? -1.0 : 1.0;   // left normal
  const double lo = towardsMinusY < 0 ? -2.0 : 0.0, hi = towardsMinusY < 0 ? 0.0 : 2.0;
  expectRectangle(edgeRecord(mesh.p, fold), -1e-6, 4 + 1e-6, lo - 1e-6, hi + 1e-6, "fold");
}

TEST(MOFFBuildMeshOffset, ConcaveEdgesGetNoOffset) {
  // A V-groove along x: its bottom edge is concave, its rim is not.
  const Point3 a = {0, 0, 0}, b = {4, 0, 0};
  TestMesh groove({{a, b, {2, 1, 1}}, {b, a, {2, -1, 1}}});
  auto t = tool(MTOOL_BALL, 2, 2);
  ASSERT_EQ(build(t.get(), groove.p), ST_OK);
  MeshEdge *bottom = edgeBetween(groove.p, a, b);
  ASSERT_NE(bottom, nullptr);
  EXPECT_FALSE(bottom->flags & MESH_EDGE_HAS_OFFSET);
  EXPECT_EQ(edgeRecord(groove.p, bottom), nullptr);
  EXPECT_EQ(groove->offsets->edgeOffsets->count, 4);

  // With both faces gone no edge is convex: no edge array, no edge flagged, no vertex offset.
  TestMesh gone({{a, b, {2, 1, 1}}, {b, a, {2, -1, 1}}});
  gone->triangles[0].flags |= MESH_TRIANGLE_DELETED;
  gone->triangles[1].flags |= MESH_TRIANGLE_DELETED;
  ASSERT_EQ(build(t.get(), gone.p), ST_OK);
  EXPECT_EQ(gone->offsets->edgeOffsets, nullptr);
  for (int i = 0; i < gone->edgeCount; ++i) EXPECT_FALSE(gone->edges[i].flags & MESH_EDGE_HAS_OFFSET);
  EXPECT_EQ(gone->offsets->triangleOffsets->count, 2);
  ASSERT_NE(gone->offsets->vertexOffsets, nullptr);
  EXPECT_EQ(gone->offsets->vertexOffsets->count, 0);
}

TEST(MOFFBuildMeshOffset, RefusesWhatItCannotOffset) {
  TestMesh mesh({{Point3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
  auto ball = tool(MTOOL_BALL, 2, 2);
  for (double tolerance : {0.0, -1e-3, 2.0, 3.0, std::nan("")})
    EXPECT_EQ(build(ball.get(), mesh.p, tolerance), ST_BAD_TOLERANCE) << tolerance;
  auto point = tool(MTOOL_BALL, 0, 0);
  EXPECT_EQ(build(point.get(), mesh.p), ST_BAD_ARGS);
  EXPECT_EQ(mesh->offsets, nullptr);   // nothing made
  EXPECT_EQ(MOFFBuildMeshOffset({1e-3, nullptr, mesh.p, nullptr}), ST_NULL_REF);
  EXPECT_EQ(MOFFBuildMeshOffset({1e-3, ball.get(), nullptr, nullptr}), ST_NULL_REF);

  // A mesh without triangles is left alone.
  int capacity = 1;
  Mesh *empty = nullptr;
  ASSERT_EQ(meshCreate("empty", &capacity, &empty), ST_OK);
  EXPECT_EQ(build(ball.get(), empty), ST_OK);
  EXPECT_EQ(empty->offsets, nullptr);
  meshFree(&empty);
  // A tolerance just inside the radius works (a coarse sweep).
  EXPECT_EQ(build(ball.get(), mesh.p, 1.999), ST_OK);
}

TEST(MOFFBuildMeshOffset, RebuildKeepsTheArraysAndRestamps) {
  TestMesh mesh({{Point3{0, 0, 0}, {4, 0, 0}, {2, 1, -1}}, {Point3{4, 0, 0}, {0, 0, 0}, {2, -1, -1}}});
  auto ball = tool(MTOOL_BALL, 2, 2);
  ASSERT_EQ(build(ball.get(), mesh.p), ST_OK);   // the record is made in the mesh's field
  MeshOffset *first = mesh->offsets;
  ChunkArray *triangles = first->triangleOffsets, *edges = first->edgeOffsets, *vertices = first->vertexOffsets;
  const int stamp = first->stamp, meshStamp = mesh->stamp;
  const int edgeCount = edges->count;
  // A smaller ball: the same arrays, refilled.
  auto small = tool(MTOOL_BALL, 1, 1);
  ASSERT_EQ(build(small.get(), mesh.p), ST_OK);
  EXPECT_EQ(mesh->offsets, first);
  EXPECT_EQ(first->triangleOffsets, triangles);
  EXPECT_EQ(first->edgeOffsets, edges);
  EXPECT_EQ(first->vertexOffsets, vertices);
  EXPECT_EQ(edges->count, edgeCount);
  EXPECT_EQ(triangles->count, 2);
  EXPECT_GT(first->stamp, stamp);
  EXPECT_GT(mesh->stamp, meshStamp);
  const auto *r = static_cast<const TriangleOffset *>(darrayGet(triangles, 0));
  EXPECT_NEAR(r->offset.z, std::sqrt(0.5) - 1.0, 1e-12);   // the small ball's
}

TEST(MOFFGeometry, CornersAndRectangleFrames) {
  TestMesh mesh({{Point3{1, 1, 5}, {1, 4, 5}, {-2, 1, 5}}});
  MeshEdge *e = edgeBetween(mesh.p, {1, 1, 5}, {1, 4, 5});
  ASSERT_NE(e, nullptr);
  const bool forward = e->from->position.y < e->to->position.y;
  EdgeOffset record = {e, 0.0f, 3.0f, -1.0f, 2.0f};
  Point3 p[4];
  ASSERT_EQ(MOFFEdgeOffsetFrame(&record, p), ST_OK);
  // d = +y (or -y), left normal n = -x (or +x); P0 (s0, w0), P1 (s0, w1), P2 (s1, w0), P3 (s1, w1).
  const Point3 a = e->from->position;
  const double d = forward ? 1.0 : -1.0;
  const Point3 expected[4] = {{a.x + d, a.y, 5}, {a.x - 2 * d, a.y, 5}, {a.x + d, a.y + 3 * d, 5},
                              {a.x - 2 * d, a.y + 3 * d, 5}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(p[k].x, expected[k].x, 1e-12) << k;
    EXPECT_NEAR(p[k].y, expected[k].y, 1e-12) << k;
    EXPECT_EQ(p[k].z, 5.0);
  }
  EXPECT_EQ(MOFFEdgeOffsetFrame(nullptr, p), ST_NULL_REF);

  TriangleOffset t = {mesh->triangles, {0.5, -1, 2}};
  Point3 corners[3], moved[3];
  ASSERT_EQ(MOFFGetOffsetCorners(&t, corners, moved), ST_OK);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(moved[k].x, corners[k].x + 0.5);
    EXPECT_EQ(moved[k].z, 7.0);
  }
  EXPECT_EQ(corners[0].x, 1.0);   // corner order: the first edge's start first
}

// The log lines written while `body` runs, without their time stamps.
template <class F>
std::vector<std::string> logLines(F body) {
  const std::string path = "/tmp/spindara_moff_log_" + std::to_string(getpid()) + ".txt";
  std::remove(path.c_str());
  hostSetLogPath(path.c_str());
  body();
  hostSetLogPath(nullptr);
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t cut = line.find(": ");
    lines.push_back(cut == std::string::npos ? line : line.substr(cut + 2));
  }
  std::remove(path.c_str());
  return lines;
}

TEST(MOFFLogStatistics, FiveLinesOfMemory) {
  GeomSet *set = nullptr;
  ASSERT_EQ(geomCreate(1, GEOM_KIND_OTHER, &set), ST_OK);
  EXPECT_EQ(logLines([&] { MOFFLogStatistics(set); }),
            (std::vector<std::string>{"Offset Geom Statistics: ", "Total Memory for vertex offsets:  0 Kb",
                                      "Total Memory for edge offsets:  0 Kb",
                                      "Total Memory for triangle offsets:  0 Kb",
                                      "Total Memory for 0 offset meshes:  0 Kb"}));
  // Two meshes, one with offsets: 24 + 12 + (block size x record size) bytes per array.
  std::vector<Tri> tris;
  for (int i = 0; i < 100; ++i) tris.push_back({Point3{3.0 * i, 0, 0}, {3.0 * i + 1, 0, 0}, {3.0 * i, 1, 0}});
  Mesh *withOffsets = nullptr, *plain = nullptr;
  int capacity = 100;
  ASSERT_EQ(meshCreate("a", &capacity, &withOffsets), ST_OK);
  ASSERT_EQ(meshCreate("b", &capacity, &plain), ST_OK);
  for (const Tri &t : tris) ASSERT_EQ(meshAddTriangle(t.data(), nullptr, withOffsets), ST_OK);
  ASSERT_EQ(meshBuildTopology(withOffsets), ST_OK);
  auto ball = tool(MTOOL_BALL, 0.5, 0.5);
  ASSERT_EQ(build(ball.get(), withOffsets), ST_OK);
  ASSERT_EQ(geomAddMesh(withOffsets, set), ST_OK);
  ASSERT_EQ(geomAddMesh(plain, set), ST_OK);
  const int64_t v = darrayMemorySize(withOffsets->offsets->vertexOffsets);
  const int64_t e = darrayMemorySize(withOffsets->offsets->edgeOffsets);
  const int64_t t = darrayMemorySize(withOffsets->offsets->triangleOffsets);
  EXPECT_EQ(t, 24 + 12 + 100 * static_cast<int64_t>(sizeof(TriangleOffset)));
  const auto lines = logLines([&] { MOFFLogStatistics(set); });
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "Total Memory for vertex offsets:  " + std::to_string(v / 1024) + " Kb");
  EXPECT_EQ(lines[2], "Total Memory for edge offsets:  " + std::to_string(e / 1024) + " Kb");
  EXPECT_EQ(lines[3], "Total Memory for triangle offsets:  " + std::to_string(t / 1024) + " Kb");
  EXPECT_EQ(lines[4], "Total Memory for 2 offset meshes:  " + std::to_string((v + e + t + 16) / 1024) + " Kb");
  EXPECT_TRUE(logLines([] { MOFFLogStatistics(nullptr); }).empty());
  geomFree(&set);   // frees the meshes and their offsets
}

}  // namespace
