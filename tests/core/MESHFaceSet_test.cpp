/*
 * Checks how indexed triangles become a mesh with shared edges, per-vertex edge lists, normals and
 * a box. Meshes come from two entry points: MESHFaceSetBuildMesh leaves its point and index arrays
 * to the caller, while MESHFaceSetBuildMeshFromIndexes takes over a vertex block and clears the
 * caller's pointer, also when it refuses the input. The fixture owns the arrays and one mesh, and
 * its index helpers turn pointers into positions so that results compare as plain numbers. Larger
 * random lists are compared with a simple model built in the test itself.
 */
#include "core/MESHFaceSet.h"

#include "core/array.h"
#include "core/mesh.h"
#include "core/status.h"
#include "support/alloc_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// ElemArrays filled from vectors, freed with the fixture.
class FaceSetTest : public ::testing::Test {
protected:
  std::vector<ElemArray *> arrays;
  Mesh *mesh = nullptr;

  // Tests may free the mesh themselves, as the seeded loop does after each case, so this second
  // call relies on meshFree leaving the pointer null.
  void TearDown() override {
    for (ElemArray *a : arrays) arrayFree(a);
    meshFree(&mesh);
  }
  ElemArray *points(const std::vector<Point3> &p) {
    ElemArray *a = nullptr;
    // The array starts at a size of 1 whatever the vector holds, so an empty vector still gives a
    // valid array with no elements, and longer ones exercise growth.
    EXPECT_EQ(arrayCreateElem(int(sizeof(Point3)), 1, 0, &a), ST_OK);
    for (const Point3 &q : p) EXPECT_EQ(arrayAppendElem(&q, a), ST_OK);
    arrays.push_back(a);
    return a;
  }
  ElemArray *indexes(const std::vector<int32_t> &v) {
    ElemArray *a = nullptr;
    EXPECT_EQ(arrayCreateElem(int(sizeof(int32_t)), 1, 0, &a), ST_OK);
    for (int32_t i : v) EXPECT_EQ(arrayAppendElem(&i, a), ST_OK);
    arrays.push_back(a);
    return a;
  }
  // The block comes from calloc because the mesh builder takes it over and frees it. The zero fill
  // leaves every field but the position blank.
  static MeshVertex *block(const std::vector<Point3> &p) {
    auto *b = static_cast<MeshVertex *>(std::calloc(p.size(), sizeof(MeshVertex)));
    for (size_t i = 0; i < p.size(); ++i) b[i].position = p[i];
    return b;
  }
  // The subtraction only has a meaning for a pointer into this mesh's own array. The triangle
  // overload also accepts null and gives -1, the same mark the model's edges use for a missing
  // triangle.
  int index(const MeshVertex *v) const { return int(v - mesh->vertices); }
  int index(const MeshEdge *e) const { return int(e - mesh->edges); }
  int index(const MeshTriangle *t) const { return t ? int(t - mesh->triangles) : -1; }

  // Every vertex's list holds exactly the live edges that end at it.
  void expectListsExact() const {
    for (int i = 0; i < mesh->vertexCount; ++i) {
      const MeshVertex &v = mesh->vertices[i];
      int ending = 0;
      for (int e = 0; e < mesh->edgeCount; ++e)
        ending += mesh->edges[e].from == &v || mesh->edges[e].to == &v;
      // The count from scanning all edges and the check of each listed edge work together: one
      // catches missing or surplus entries, the other entries that belong to a different vertex.
      EXPECT_EQ(v.edgeCount, ending) << "vertex " << i;
      for (int k = 0; k < v.edgeCount; ++k)
        EXPECT_TRUE(v.edges[k]->from == &v || v.edges[k]->to == &v) << "vertex " << i;
      EXPECT_EQ(v.flags & MESH_VERTEX_OWN_EDGES, 0);
    }
  }
};

const std::vector<Point3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST_F(FaceSetTest, SquareSharesItsDiagonalAndListsEdgesExactly) {
  ASSERT_EQ(MESHFaceSetBuildMesh("Sq", points(kSquare), indexes({0, 1, 2, 0, 2, 3}), &mesh), ST_OK);
  ASSERT_NE(mesh, nullptr);
  EXPECT_STREQ(mesh->name, "Sq");
  EXPECT_EQ(mesh->vertexCount, 4);
  EXPECT_EQ(mesh->edgeCount, 5);
  EXPECT_EQ(mesh->triangleCount, 2);
  EXPECT_EQ(mesh->slotsPerVertex, 1);
  // Each edge takes one slot at both of its ends, so 5 edges need 10 slots. The lists below add up
  // to the same number: 3 + 2 + 3 + 2.
  EXPECT_EQ(mesh->slotsTotal, 10);
  const int expectedLists[4] = {3, 2, 3, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh->vertices[i].edgeCount, expectedLists[i]);
  expectListsExact();

  // The diagonal (0, 2) carries both triangles.
  MeshEdge *diagonal = nullptr;
  // The two triangles run along this side in opposite directions, 2 to 0 in the first and 0 to 2
  // in the second, and must still share one edge.
  MESHFaceSetFindEdge(&mesh->vertices[2], &mesh->vertices[0], &diagonal);
  ASSERT_NE(diagonal, nullptr);
  EXPECT_EQ(index(diagonal->tri0), 0);
  EXPECT_EQ(index(diagonal->tri1), 1);

  // Corner order follows the indexes even over the reused diagonal; normals up; box.
  for (int t = 0; t < 2; ++t) {
    MeshVertex *c[3];
    ASSERT_EQ(meshGetTriangleCorners(&mesh->triangles[t], c), ST_OK);
    const int expected[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(index(c[k]), expected[t][k]);
    EXPECT_DOUBLE_EQ(mesh->triangles[t].normal.z, 1.0);
    EXPECT_EQ(mesh->triangles[t].state, 1);
  }
  EXPECT_DOUBLE_EQ(mesh->box.maxX, 1.0);
  EXPECT_DOUBLE_EQ(mesh->box.minY, 0.0);
}

TEST_F(FaceSetTest, NormalsBoxFlagsAndStatesAreThoseTheMeshFunctionsGive) {
  // Triangles over shared sides in both directions, a collinear and a tiny one (dropped as
  // degenerate), one with a repeated corner (not built), and corners that are not finite.
  const double inf = 1.0 / 0.0, nan = 0.0 / 0.0;
  const std::vector<Point3> p = {{0, 0, 0},   {2, 0, 0.5},  {1, 3, 0},    {-1, 1, 2},   {1, 0, 0.25},
                                 {4e-15, 0, 0}, {nan, 0, 0}, {0, inf, 1},  {-3, -2, -7}, {5, 5, 5}};
  const std::vector<int32_t> idx = {0, 1, 2, 2, 1, 3, 0, 4, 1, 0, 5, 3, 2, 2, 3, 6, 0, 1,
                                    7, 2, 3, 8, 3, 0, 3, 8, 9, 9, 8, 0, 1, 0, 8};
  ASSERT_EQ(MESHFaceSetBuildMesh("", points(p), indexes(idx), &mesh), ST_OK);
  // The list holds 11 triangles and the one with corners 2, 2, 3 is not built. Later ones move up
  // by one, so the triangle at the NaN corner, sixth in the list, is number 4 in the mesh.
  ASSERT_EQ(mesh->triangleCount, 10);
  // Copies the builder's results before they are wiped, so that meshUpdateBoxAndNormals can
  // compute them afresh for the comparison.
  std::vector<MeshTriangle> built(mesh->triangles, mesh->triangles + mesh->triangleCount);
  const BBox box = mesh->box;
  EXPECT_EQ(mesh->state, 1);
  for (int i = 0; i < mesh->vertexCount; ++i) EXPECT_EQ(mesh->vertices[i].state, 1) << "vertex " << i;
  for (int i = 0; i < mesh->edgeCount; ++i) EXPECT_EQ(mesh->edges[i].state, 1) << "edge " << i;

  for (int t = 0; t < mesh->triangleCount; ++t) {
    // Cleared flags make the update decide again which triangles are degenerate; otherwise the
    // marks left by the builder could pass for its own.
    mesh->triangles[t].flags = 0;
    mesh->triangles[t].normal = {0, 0, 0};
  }
  mesh->box = BBox{};
  ASSERT_EQ(meshUpdateBoxAndNormals(mesh), ST_OK);
  for (int t = 0; t < mesh->triangleCount; ++t) {
    const MeshTriangle &a = built[size_t(t)], &b = mesh->triangles[t];
    EXPECT_EQ(a.flags, b.flags) << "triangle " << t;
    // Compares bytes because a NaN is never equal to itself, so a comparison by value would fail
    // on the corners that are not finite. It also tells 0.0 from -0.0.
    EXPECT_EQ(std::memcmp(&a.normal, &b.normal, sizeof a.normal), 0) << "triangle " << t;
    EXPECT_EQ(a.state, 1) << "triangle " << t;
  }
  EXPECT_EQ(std::memcmp(&box, &mesh->box, sizeof box), 0);
  // The collinear and tiny triangles and the one at a NaN corner are flagged; the first is not.
  for (int t : {2, 3, 4}) EXPECT_NE(built[size_t(t)].flags & MESH_TRIANGLE_DELETED, 0) << "triangle " << t;
  EXPECT_EQ(built[0].flags & MESH_TRIANGLE_DELETED, 0);
}

TEST_F(FaceSetTest, LeftoverIndexesAreIgnoredAndAThirdTriangleOnASideOnlyRefersToIt) {
  // Seven indexes: two triangles, the seventh ignored (it is even out of range).
  ASSERT_EQ(MESHFaceSetBuildMesh("", points(kSquare), indexes({0, 1, 2, 0, 2, 3, 99}), &mesh), ST_OK);
  EXPECT_EQ(mesh->triangleCount, 2);
  meshFree(&mesh);

  // Three triangles on side (0, 1): the first two are recorded on it, the third refers to it.
  const std::vector<Point3> fan = {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}, {0.5, 0, 1}};
  ASSERT_EQ(MESHFaceSetBuildMesh("", points(fan), indexes({0, 1, 2, 1, 0, 3, 0, 1, 4}), &mesh), ST_OK);
  EXPECT_EQ(mesh->triangleCount, 3);
  // Nine sides, of which three are the same one: 9 - 2 = 7 edges.
  EXPECT_EQ(mesh->edgeCount, 7);
  MeshEdge *shared = nullptr;
  MESHFaceSetFindEdge(&mesh->vertices[0], &mesh->vertices[1], &shared);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(index(shared->tri0), 0);
  EXPECT_EQ(index(shared->tri1), 1);
  // The edge has room for two triangles only, so the third can be found from its own side
  // reference but not from the edge.
  EXPECT_EQ(mesh->triangles[2].e0, shared);
  expectListsExact();
}

TEST_F(FaceSetTest, SeededFaceSetsMatchAddingTheTrianglesOneByOne) {
  // Few vertices for many triangles: fans, sides with three or more triangles, both directions,
  // triangles with a repeated corner anywhere in the list (also last) and unused vertices.
  struct Case {
    const char *what;
    int vertices, triangles;
    unsigned seed;
  };
  // Six vertices allow at most 15 different edges, so 60 triangles force many sides to be used
  // three times or more.
  const Case cases[] = {{"dense", 6, 60, 1u}, {"sparse", 40, 25, 2u}, {"one vertex short", 4, 9, 3u},
                        {"large", 300, 2000, 4u}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The fixed seed repeats the run. A different standard library may draw other numbers from it,
    // which does no harm, because the expected result is worked out from the same list.
    std::mt19937 rng(c.seed);
    std::uniform_int_distribution<int32_t> pick(0, c.vertices - 1);
    std::vector<Point3> p;
    // Positions repeat every 231 vertices, so in the large case vertices 0 and 231 both lie at the
    // origin. They must stay separate, since edges are shared by index and not by position.
    for (int i = 0; i < c.vertices; ++i) p.push_back({double(i % 7), double(i * i % 11), double(i % 3)});
    std::vector<int32_t> idx;
    for (int i = 0; i < 3 * c.triangles; ++i) idx.push_back(pick(rng));
    idx.insert(idx.end(), {0, 1, 2, 1, 1, 0});   // a kept triangle and, last, a dropped one
    ASSERT_EQ(MESHFaceSetBuildMesh("", points(p), indexes(idx), &mesh), ST_OK);

    // The twin: each side looks its edge up among the edges made so far.
    struct Edge {
      // Holds indexes where the mesh has pointers; -1 stands for no triangle.
      int from, to, tri0 = -1, tri1 = -1;
    };
    std::vector<Edge> edges;
    std::vector<std::vector<int>> lists(p.size());
    std::vector<std::array<int, 3>> sides;
    for (size_t t = 0; 3 * t + 2 < idx.size(); ++t) {
      const int32_t *v = &idx[3 * t];
      // A dropped triangle uses up no number, so triangles are numbered by the size of sides and
      // not by t.
      if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;
      std::array<int, 3> side{};
      for (int k = 0; k < 3; ++k) {
        const int a = v[k], b = v[(k + 1) % 3];
        auto found = std::find_if(edges.begin(), edges.end(), [&](const Edge &e) {
          return (e.from == a && e.to == b) || (e.from == b && e.to == a);
        });
        // When nothing was found this is edges.size(), exactly the place the new edge gets below.
        // It has to be worked out before push_back, which may invalidate the iterator.
        side[k] = int(found - edges.begin());
        if (found == edges.end()) {
          edges.push_back({a, b});
          // Appending as edges are made gives each list the order of edge creation, which the mesh
          // must reproduce.
          lists[size_t(a)].push_back(side[k]);
          lists[size_t(b)].push_back(side[k]);
        }
        // Taken only after the possible push_back, because growth may move the edges and leave an
        // earlier reference dangling.
        Edge &e = edges[size_t(side[k])];
        if (e.tri0 < 0)
          e.tri0 = int(sides.size());
        else if (e.tri1 < 0)
          e.tri1 = int(sides.size());
      }
      // Added after the three sides are done, so that sides.size() is this triangle's own number
      // throughout the loop above.
      sides.push_back(side);
    }
    ASSERT_EQ(mesh->edgeCount, int(edges.size()));
    ASSERT_EQ(mesh->triangleCount, int(sides.size()));
    EXPECT_EQ(mesh->slotsTotal, 2 * mesh->edgeCount);
    for (size_t i = 0; i < edges.size(); ++i) {
      const MeshEdge &e = mesh->edges[i];
      EXPECT_EQ(index(e.from), edges[i].from) << "edge " << i;
      EXPECT_EQ(index(e.to), edges[i].to) << "edge " << i;
      EXPECT_EQ(index(e.tri0), edges[i].tri0) << "edge " << i;
      EXPECT_EQ(index(e.tri1), edges[i].tri1) << "edge " << i;
    }
    for (size_t t = 0; t < sides.size(); ++t) {
      const MeshTriangle &tri = mesh->triangles[t];
      // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
      EXPECT_EQ((std::array<int, 3>{index(tri.e0), index(tri.e1), index(tri.e2)}), sides[t]) << "triangle " << t;
      EXPECT_EQ(tri.reserved, 0) << "triangle " << t;
    }
    for (size_t i = 0; i < p.size(); ++i) {
      std::vector<int> listed;
      for (int k = 0; k < mesh->vertices[i].edgeCount; ++k) listed.push_back(index(mesh->vertices[i].edges[k]));
      // Compares order as well as content, which expectListsExact does not.
      EXPECT_EQ(listed, lists[i]) << "vertex " << i;
    }
    // The room past the built triangles is blank.
    const auto *room = reinterpret_cast<const unsigned char *>(mesh->triangles + mesh->triangleCount);
    // Dropped triangles leave capacity unused, and the list's last triangle is such a one, so
    // leftovers from it would show up here as bytes other than zero.
    const size_t bytes = size_t(mesh->triangleCapacity - mesh->triangleCount) * sizeof(MeshTriangle);
    EXPECT_EQ(std::count(room, room + bytes, 0), std::ptrdiff_t(bytes));
    meshFree(&mesh);
  }
}

TEST_F(FaceSetTest, RefusesBadListsAndCornersOutsideThePoints) {
  struct Case {
    const char *what;
    std::vector<int32_t> idx;
  };
  // With four points the valid corners are 0 to 3. The last case has a good first triangle, so the
  // builder must also give up work that began well.
  const Case cases[] = {
      {"empty", {}},
      {"less than a triangle", {0, 1}},
      {"only repeated corners", {0, 0, 1, 2, 2, 2}},
      {"corner past the points", {0, 1, 4}},
      {"negative corner", {0, -1, 2}},
      {"bad corner in a later triangle", {0, 1, 2, 0, 2, 7}},
  };
  for (const Case &c : cases) {
    Mesh *out = nullptr;
    EXPECT_EQ(MESHFaceSetBuildMesh("", points(kSquare), indexes(c.idx), &out), ST_BAD_ARGS) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
    // A fresh block for each case, since the call consumes it even when it fails.
    MeshVertex *b = block(kSquare);
    EXPECT_EQ(MESHFaceSetBuildMeshFromIndexes("", indexes(c.idx), 4, &b, &out), ST_BAD_ARGS) << c.what;
    EXPECT_EQ(b, nullptr) << c.what;   // taken over and freed: the leak checker watches it
    EXPECT_EQ(out, nullptr) << c.what;
  }
  Mesh *out = nullptr;
  EXPECT_EQ(MESHFaceSetBuildMesh("", nullptr, indexes({0, 1, 2}), &out), ST_BAD_ARGS);
  EXPECT_EQ(MESHFaceSetBuildMesh("", points(kSquare), nullptr, &out), ST_BAD_ARGS);
  EXPECT_EQ(MESHFaceSetBuildMesh("", points({}), indexes({0, 1, 2}), &out), ST_BAD_ARGS);
  // An index array has elements of a different size than Point3, which is how it can be told from
  // a list of points.
  EXPECT_EQ(MESHFaceSetBuildMesh("", indexes({0, 1, 2}), indexes({0, 1, 2}), &out), ST_BAD_ARGS);   // not points
  EXPECT_EQ(MESHFaceSetBuildMeshFromIndexes("", indexes({0, 1, 2}), 3, nullptr, &out), ST_BAD_ARGS);
  MeshVertex *b = block(kSquare);
  // A vertex count of zero is refused, yet the block still changes hands, so the caller must not
  // free it.
  EXPECT_EQ(MESHFaceSetBuildMeshFromIndexes("", indexes({0, 1, 2}), 0, &b, &out), ST_BAD_ARGS);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(out, nullptr);
}

TEST_F(FaceSetTest, FromIndexesTakesTheBlockAndDropsRepeatedCorners) {
  std::vector<Point3> p = kSquare;
  p.push_back({7, 7, 7});   // a vertex no triangle uses
  MeshVertex *b = block(p);
  b[1].flags = MESH_VERTEX_OWN_EDGES;   // stale fields of the caller's block do not count
  b[1].edgeCount = 40;
  MeshVertex *given = b;
  ASSERT_EQ(MESHFaceSetBuildMeshFromIndexes("Named", indexes({0, 1, 2, 0, 0, 1, 0, 2, 3}), 5, &b, &mesh), ST_OK);
  EXPECT_EQ(b, nullptr);
  // The mesh uses the very block that was passed in; nothing is copied.
  EXPECT_EQ(mesh->vertices, given);
  EXPECT_EQ(mesh->vertexCount, 5);
  EXPECT_EQ(mesh->triangleCount, 2);
  EXPECT_EQ(mesh->edgeCount, 5);
  EXPECT_EQ(mesh->slotsTotal, 10);
  EXPECT_EQ(mesh->vertices[4].edgeCount, 0);
  EXPECT_DOUBLE_EQ(mesh->vertices[4].position.x, 7.0);
  expectListsExact();
  // The isolated vertex is not part of any triangle, so it does not widen the box.
  EXPECT_DOUBLE_EQ(mesh->box.maxZ, 0.0);
}

TEST_F(FaceSetTest, AddTriangleRefusesIndexesOutsideTheMesh) {
  ASSERT_EQ(MESHFaceSetBuildMesh("", points(kSquare), indexes({0, 1, 2, 0, 2, 3}), &mesh), ST_OK);
  // Raises the recorded capacity only, so that a full array cannot be the reason for the refusal.
  // No storage is added, so the calls must return before they write a record.
  mesh->triangleCapacity = 3;   // room for one more record, yet the indexes are bad
  MESHFaceSetAddTriangle(0, 1, 4, mesh);
  MESHFaceSetAddTriangle(-1, 1, 2, mesh);
  // Both counts stay put, so a refused triangle leaves no edge behind either.
  EXPECT_EQ(mesh->triangleCount, 2);
  EXPECT_EQ(mesh->edgeCount, 5);
  MESHFaceSetAddTriangle(0, 1, 2, nullptr);   // nothing happens
}

TEST_F(FaceSetTest, FindEdgeWorksBothWaysAndSkipsDeletedEdges) {
  ASSERT_EQ(MESHFaceSetBuildMesh("", points(kSquare), indexes({0, 1, 2, 0, 2, 3}), &mesh), ST_OK);
  MeshEdge *e = nullptr;
  MESHFaceSetFindEdge(&mesh->vertices[0], &mesh->vertices[1], &e);
  MeshEdge *back = nullptr;
  MESHFaceSetFindEdge(&mesh->vertices[1], &mesh->vertices[0], &back);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e, back);
  // Vertices 1 and 3 lie on the diagonal that no triangle uses. The pointer still holds the
  // earlier edge, so the search must overwrite it with null when nothing is found.
  MESHFaceSetFindEdge(&mesh->vertices[1], &mesh->vertices[3], &e);
  EXPECT_EQ(e, nullptr);
  MESHFaceSetFindEdge(&mesh->vertices[0], &mesh->vertices[1], &e);
  // The edge stays in the array and in its vertices' lists; the flag alone has to hide it from the
  // search.
  e->flags |= MESH_EDGE_DELETED;
  MESHFaceSetFindEdge(&mesh->vertices[0], &mesh->vertices[1], &e);
  EXPECT_EQ(e, nullptr);
}

TEST(FaceSetFiles, ExistenceIsTrueOnlyForReadableFiles) {
  char dir[] = "/tmp/spindara_facesetXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/a.sds";
  // Creates an empty file: existence depends on being a readable file, not on having content.
  FILE *f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(MESHFaceSetFileExists(file.c_str()), 1);
  EXPECT_EQ(MESHFaceSetPathExists(file.c_str()), 1);
  EXPECT_EQ(MESHFaceSetFileExists(dir), 0);   // a folder opens for reading on Linux, yet is no file
  EXPECT_EQ(MESHFaceSetPathExists(dir), 0);
  EXPECT_EQ(MESHFaceSetFileExists((std::string(dir) + "/missing").c_str()), 0);
  EXPECT_EQ(MESHFaceSetPathExists(""), 0);
  EXPECT_EQ(MESHFaceSetPathExists(nullptr), 0);
  EXPECT_EQ(MESHFaceSetFileExists(nullptr), 0);
  // The file goes first because rmdir only removes an empty folder.
  std::remove(file.c_str());
  rmdir(dir);
}

#ifdef SPINDARA_ALLOC_LIMIT
// 40000 triangles over 100 points: the lists stay under the allocation limit of the child
// process, the mesh's slot pool and edge array do not.
int buildOverLimit(bool fromIndexes) {
  const int points = 100, triangles = 40000;
  ElemArray *pts = nullptr, *idx = nullptr;
  if (arrayCreateElem(int(sizeof(Point3)), points, 0, &pts) != ST_OK ||
      arrayCreateElem(int(sizeof(int32_t)), 3 * triangles, 0, &idx) != ST_OK)
    return 1;
  for (int i = 0; i < points; ++i) {
    const Point3 p{double(i), double(i * i % 7), 0.0};
    arrayAppendElem(&p, pts);
  }
  for (int t = 0; t < triangles; ++t)
    for (int k = 0; k < 3; ++k) {
      // Corners t, t + 1 and t + 2 modulo 100 give only 200 different edges, yet the build must
      // still run out of memory. That holds because the mesh's arrays are sized from the number of
      // triangles, before any sharing is known.
      const int32_t v = (t + k) % points;
      arrayAppendElem(&v, idx);
    }
  Mesh *mesh = nullptr;
  int st = ST_OK;
  if (fromIndexes) {
    auto *b = static_cast<MeshVertex *>(std::calloc(points, sizeof(MeshVertex)));
    st = MESHFaceSetBuildMeshFromIndexes("big", idx, points, &b, &mesh);
    // The block must be taken over in this failure too, as it is for refused input.
    if (b != nullptr) return 3;
  } else {
    st = MESHFaceSetBuildMesh("big", pts, idx, &mesh);
  }
  arrayFree(pts);
  arrayFree(idx);
  return st == ST_NO_MEMORY && mesh == nullptr ? 0 : 2;
}

TEST(FaceSetMemory, OutOfMemoryFreesThePartialMesh) {
  // Runs once for each entry point, as they get their vertices in different ways and each has its
  // own partial state to release.
  expectUnderAllocationLimit([] { return buildOverLimit(false); });
  expectUnderAllocationLimit([] { return buildOverLimit(true); });
}
#endif

}  // namespace
