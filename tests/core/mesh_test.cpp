/*
 * Exercises the triangle mesh library end to end: creating and filling a mesh, merging its loose
 * triangles into a connected surface, querying it, transforming it, copying it, writing it as STL
 * and testing it against a closed region. Tests mostly start from buildSoup, which only adds
 * triangles, or buildFinished, which also runs meshBuildTopology; nearly all queries and
 * transforms need the finished form. checkFinished then walks vertices, edges and triangles,
 * asserts that their pointers agree both ways, and returns counts that the tests compare with
 * numbers worked out by hand. Each test owns the meshes it builds and releases them with meshFree.
 */
#include "core/mesh.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/GRID.h"
#include "core/TRI.h"
#include "core/status.h"
#include "support/alloc_limit.h"
#include "trace/trace.h"

namespace {

using Tri = std::array<Point3, 3>;

// A mesh with room for exactly the given triangles, each added with a null normal.
Mesh *buildSoup(const std::vector<Tri> &tris, int capacity = 0) {
  // A capacity of 0 means the number of triangles. With an empty list and no capacity that is
  // still 0, which meshCreate turns into its default size, so tests wanting an empty mesh pass a
  // capacity of their own.
  int cap = capacity > 0 ? capacity : static_cast<int>(tris.size());
  Mesh *mesh = nullptr;
  EXPECT_EQ(meshCreate("m", &cap, &mesh), ST_OK);
  // Each triangle is added with the normal (0, 0, 1), whatever its real orientation, so a
  // different normal seen later was computed by finishing or by a transform.
  const Point3 up = {0, 0, 1};
  // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so
  // cannot be used in a function that returns a pointer.
  for (const Tri &t : tris) EXPECT_EQ(meshAddTriangle(t.data(), &up, mesh), ST_OK);
  return mesh;
}

// Runs the soup through meshBuildTopology. Merged records are flagged as deleted, not removed, so
// array indices still follow the order of adding: triangle k keeps vertices 3k to 3k + 2 and edges
// 3k to 3k + 2.
Mesh *buildFinished(const std::vector<Tri> &tris) {
  Mesh *mesh = buildSoup(tris);
  EXPECT_EQ(meshBuildTopology(mesh), ST_OK);
  return mesh;
}

// An n x n height field over [0, n] x [0, n], two triangles a square, facing up.
std::vector<Tri> heightField(int n, double (*height)(int, int)) {
  std::vector<Tri> tris;
  auto p = [&](int i, int j) { return Point3{double(i), double(j), height(i, j)}; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Both triangles run counter-clockwise seen from above, which gives them a positive normal
      // z. They meet on the diagonal from (i, j) to (i + 1, j + 1), stored as the last side of the
      // first and the first side of the second.
      tris.push_back({p(i, j), p(i + 1, j), p(i + 1, j + 1)});
      tris.push_back({p(i, j), p(i + 1, j + 1), p(i, j + 1)});
    }
  return tris;
}
double flat(int, int) { return 0.0; }
double wavy(int i, int j) { return std::sin(0.3 * i) * std::cos(0.2 * j); }

// Compares addresses, not end points, so a merged-away twin of the edge does not count as a match.
bool listHas(const MeshVertex *v, const MeshEdge *e) {
  for (int k = 0; k < v->edgeCount; ++k)
    if (v->edges[k] == e) return true;
  return false;
}

// Result of checkFinished. A vertex that is not deleted but has an empty edge list falls into
// neither vertex count.
struct Census {
  int liveVertices = 0, deletedVertices = 0, liveEdges = 0, deletedEdges = 0, liveTriangles = 0;
  int borderEdges = 0;   // live edges with one live triangle
};

// Checks the invariants of a finished mesh and counts its records.
Census checkFinished(const Mesh *mesh) {
  Census c;
  for (int i = 0; i < mesh->vertexCount; ++i) {
    const MeshVertex &v = mesh->vertices[i];
    if (v.flags & MESH_VERTEX_DELETED)
      ++c.deletedVertices;
    else if (v.edgeCount > 0)
      ++c.liveVertices;
  }
  // Vertex pairs of edges that could still take a triangle. Finding a pair twice means two edges
  // should have become one.
  std::set<std::pair<const MeshVertex *, const MeshVertex *>> openPairs;
  for (int i = 0; i < mesh->edgeCount; ++i) {
    const MeshEdge &e = mesh->edges[i];
    if (e.flags & MESH_EDGE_DELETED) {
      ++c.deletedEdges;
      continue;
    }
    ++c.liveEdges;
    EXPECT_NE(e.from, e.to) << "edge " << i;
    EXPECT_FALSE(e.from->flags & MESH_VERTEX_DELETED);
    EXPECT_FALSE(e.to->flags & MESH_VERTEX_DELETED);
    EXPECT_TRUE(listHas(e.from, &e) && listHas(e.to, &e)) << "edge " << i << " missing from a vertex list";
    int tris = 0;
    // A triangle pointer may be null or lead to a deleted triangle; neither counts as a neighbour,
    // so the edge is treated as open on that side.
    for (const MeshTriangle *t : {e.tri0, e.tri1}) {
      if (t == nullptr || (t->flags & MESH_TRIANGLE_DELETED)) continue;
      ++tris;
      EXPECT_TRUE(t->e0 == &e || t->e1 == &e || t->e2 == &e) << "edge " << i;
    }
    if (tris == 1) ++c.borderEdges;
    if (tris < 2) {
      // Ordering the two ends by address makes an edge from A to B and one from B to A produce the
      // same key, so direction cannot hide a duplicate.
      auto key = e.from < e.to ? std::make_pair(e.from, e.to) : std::make_pair(e.to, e.from);
      // Only edges with fewer than two live triangles are entered. A full edge may therefore lie
      // beside one open edge on the same vertices, which is what a side shared by three triangles
      // leaves behind.
      EXPECT_TRUE(openPairs.insert(key).second) << "two open edges join the same vertices";
    }
  }
  for (int i = 0; i < mesh->triangleCount; ++i) {
    const MeshTriangle &t = mesh->triangles[i];
    if (t.flags & MESH_TRIANGLE_DELETED) continue;
    ++c.liveTriangles;
    MeshVertex *v[6];
    int count = 0;
    EXPECT_EQ(meshGetTriangleVertices(&t, v, &count), ST_OK);
    EXPECT_EQ(count, 3);
    EXPECT_NEAR(std::sqrt(t.normal.x * t.normal.x + t.normal.y * t.normal.y + t.normal.z * t.normal.z), 1.0, 1e-12);
    // The reverse of the check in the edge loop: there each triangle named by an edge must name it
    // back, here each edge named by a live triangle must be live and hold that triangle. Both are
    // needed to catch a link updated on one side only.
    for (const MeshEdge *e : {t.e0, t.e1, t.e2}) {
      EXPECT_FALSE(e->flags & MESH_EDGE_DELETED);
      EXPECT_TRUE(e->tri0 == &t || e->tri1 == &t) << "triangle " << i;
    }
  }
  return c;
}

// Gives each test its own folder, removed with everything in it afterwards, so tests can run side
// by side without sharing files.
class TempDir : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/spindara_meshXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  // Reads in binary mode so that the bytes come back unaltered. A file that cannot be opened
  // yields an empty string, not a failure.
  static std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Writes to the same file name on each call and returns the contents, so two meshes can be
  // compared by calling it twice.
  std::string stlOf(const Mesh *mesh) {
    const std::string path = dir + "/out.sla";
    EXPECT_EQ(meshWriteStlFile(path.c_str(), mesh), ST_OK);
    return slurp(path);
  }
};

// Counter-clockwise in the plane z = 0, so its computed normal is (0, 0, 1).
const Tri kUnit = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};

// ---- creation and adding

TEST(MeshCreate, SizesArraysFromTheCapacity) {
  static const int zero = 0, seven = 7;
  // A null capacity and a capacity of 0 both select 10000 triangles. A capacity of 7 gives 21
  // edges, 21 vertices and 32 * 7 = 224 list slots; the 21 vertices take 8 slots each, 168 in all,
  // which leaves 56 for lists that outgrow their run.
  const struct {
    const int *capacity;
    int triangles;
  } cases[] = {{nullptr, 10000}, {&zero, 10000}, {&seven, 7}};
  for (const auto &c : cases) {
    Mesh *mesh = nullptr;
    ASSERT_EQ(meshCreate("Stock Mesh", c.capacity, &mesh), ST_OK);
    EXPECT_STREQ(mesh->name, "Stock Mesh");
    EXPECT_EQ(mesh->triangleCapacity, c.triangles);
    EXPECT_EQ(mesh->edgeCapacity, 3 * c.triangles);
    EXPECT_EQ(mesh->vertexCapacity, 3 * c.triangles);
    EXPECT_EQ(mesh->slotsTotal, 32 * c.triangles);
    EXPECT_EQ(mesh->slotsPerVertex, 8);
    EXPECT_EQ(mesh->box.minX, 0.0);
    EXPECT_EQ(mesh->box.maxZ, 0.0);
    EXPECT_EQ(mesh->triangleCount, 0);
    EXPECT_EQ(meshFree(&mesh), ST_OK);
    // meshFree clears the caller's pointer, which is why it takes the address of the pointer.
    EXPECT_EQ(mesh, nullptr);
  }
}

TEST(MeshCreate, CutsLongNamesAndHandsFreshStamps) {
  const std::string longName(200, 'n');
  Mesh *a = nullptr, *b = nullptr;
  int one = 1;
  ASSERT_EQ(meshCreate(longName.c_str(), &one, &a), ST_OK);
  ASSERT_EQ(meshCreate(nullptr, &one, &b), ST_OK);
  // The name keeps at most 131 characters; the 200 given here are cut, not refused. A null name
  // becomes an empty one.
  EXPECT_EQ(std::string(a->name), std::string(131, 'n'));
  EXPECT_STREQ(b->name, "");
  EXPECT_GT(b->stamp, a->stamp);
  meshFree(&a);
  meshFree(&b);
}

TEST(MeshCreate, RefusesBadCapacities) {
  Mesh *mesh = nullptr;
  // 67108864 is 2^26, and 32 slots for each triangle would make 2^31, one more than an int can
  // hold. The limit thus comes from the slot count, well before the triangle count itself
  // overflows.
  for (int capacity : {-1, -100000, 67108864, 2147483647}) {
    EXPECT_EQ(meshCreate("m", &capacity, &mesh), ST_BAD_ARGS) << capacity;
    EXPECT_EQ(mesh, nullptr);
  }
  int one = 1;
  EXPECT_EQ(meshCreate("m", &one, nullptr), ST_BAD_ARGS);
}

#ifdef SPINDARA_ALLOC_LIMIT
TEST(MeshCreate, ReportsMemoryShortage) {
  // The body reports through its return value: 1 if creation gave another status or left a mesh
  // behind, 0 if it failed as expected.
  expectUnderAllocationLimit([]() -> int {
    Mesh *mesh = nullptr;
    int capacity = 50000;   // every array is above the limit
    if (meshCreate("m", &capacity, &mesh) != ST_NO_MEMORY || mesh != nullptr) return 1;
    return 0;
  });
}
#endif

TEST(MeshAddTriangle, LinksThreeNewVerticesAndEdges) {
  Mesh *mesh = buildSoup({{{{1, 2, 3}, {4, 2, 3}, {1, 5, -1}}}});
  const MeshVertex *v = mesh->vertices;
  const MeshEdge *e = mesh->edges;
  const MeshTriangle &t = mesh->triangles[0];
  EXPECT_EQ(mesh->vertexCount, 3);
  EXPECT_EQ(mesh->edgeCount, 3);
  EXPECT_EQ(mesh->triangleCount, 1);
  // Three new vertices take a full run of 8 slots each, although each list holds only two edges so
  // far.
  EXPECT_EQ(mesh->slotsUsed, 24);
  EXPECT_TRUE(e[0].from == &v[0] && e[0].to == &v[1]);
  EXPECT_TRUE(e[1].from == &v[1] && e[1].to == &v[2]);
  // The third side runs from corner 0 to corner 2, not from 2 back to 0. Code that walks the sides
  // cannot assume that each one starts where the previous one ended.
  EXPECT_TRUE(e[2].from == &v[0] && e[2].to == &v[2]);
  EXPECT_TRUE(v[0].edges[0] == &e[0] && v[0].edges[1] == &e[2]);
  EXPECT_TRUE(v[1].edges[0] == &e[0] && v[1].edges[1] == &e[1]);
  EXPECT_TRUE(v[2].edges[0] == &e[1] && v[2].edges[1] == &e[2]);
  EXPECT_TRUE(t.e0 == &e[0] && t.e1 == &e[1] && t.e2 == &e[2]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e[i].tri0, &t);
  EXPECT_EQ(t.normal.z, 1.0);
  // The box of a new mesh starts at the origin.
  EXPECT_EQ(mesh->box.minX, 0.0);
  EXPECT_EQ(mesh->box.minY, 0.0);
  // The corners span x from 1 to 4 and z from -1 to 3. Because the origin is part of the starting
  // box, minX stays 0 instead of 1, while minZ does drop to -1.
  EXPECT_EQ(mesh->box.minZ, -1.0);
  EXPECT_EQ(mesh->box.maxX, 4.0);
  EXPECT_EQ(mesh->box.maxY, 5.0);
  EXPECT_EQ(mesh->box.maxZ, 3.0);
  meshFree(&mesh);
}

TEST(MeshAddTriangle, RefusesToWritePastTheCapacity) {
  // The two identical triangles stay separate here, with 6 vertices and 6 edges, since adding
  // merges nothing. The refused third one must leave all counts as they were.
  Mesh *mesh = buildSoup({kUnit, kUnit}, 2);
  EXPECT_EQ(meshAddTriangle(kUnit.data(), nullptr, mesh), ST_BAD_ARGS);
  EXPECT_EQ(mesh->triangleCount, 2);
  EXPECT_EQ(mesh->vertexCount, 6);
  EXPECT_EQ(mesh->edgeCount, 6);
  // A mesh whose vertices get fewer than two slots cannot take a soup triangle.
  Mesh *faceSet = buildSoup({}, 4);
  faceSet->slotsPerVertex = 1;
  EXPECT_EQ(meshAddTriangle(kUnit.data(), nullptr, faceSet), ST_BAD_ARGS);
  EXPECT_EQ(meshAddTriangle(nullptr, nullptr, faceSet), ST_NULL_REF);
  EXPECT_EQ(meshAddTriangle(kUnit.data(), nullptr, nullptr), ST_NULL_REF);
  meshFree(&mesh);
  meshFree(&faceSet);
}

// ---- finishing

TEST(MeshBuildTopology, TwoTrianglesShareTheirSide) {
  Mesh *mesh = buildFinished({{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, {{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}}});
  // Six soup vertices hold two duplicates, (0, 0, 0) and (1, 1, 0), which leaves 4 live. Six sides
  // hold one duplicate, the diagonal, which leaves 5 live, 4 of them with a single triangle.
  const Census c = checkFinished(mesh);
  EXPECT_EQ(c.liveVertices, 4);
  EXPECT_EQ(c.deletedVertices, 2);
  EXPECT_EQ(c.liveEdges, 5);
  EXPECT_EQ(c.deletedEdges, 1);
  EXPECT_EQ(c.borderEdges, 4);
  EXPECT_EQ(mesh->state, 1);
  EXPECT_EQ(mesh->vertices[5].state, 1);
  EXPECT_EQ(mesh->edges[5].state, 1);
  EXPECT_EQ(mesh->triangles[1].state, 1);
  // The shared side is the first triangle's e2 (corner 0 -> 2) and holds both triangles; the
  // second triangle's e0 now refers to it.
  const MeshEdge *shared = mesh->triangles[0].e2;
  EXPECT_EQ(shared->tri0, &mesh->triangles[0]);
  EXPECT_EQ(shared->tri1, &mesh->triangles[1]);
  EXPECT_EQ(mesh->triangles[1].e0, shared);
  EXPECT_EQ(mesh->box.minX, 0.0);
  EXPECT_EQ(mesh->box.maxY, 1.0);
  meshFree(&mesh);
}

// Both merges (pairwise for small meshes, by cells beyond 1000 vertices) give the same topology.
TEST(MeshBuildTopology, HeightFieldsBecomeOneConnectedSurface) {
  // The soup has 6 * n * n vertices: 54, 864 and 9600. The first two sizes stay under 1000 and the
  // last goes well beyond it, so both merges run.
  for (int n : {3, 12, 40}) {
    for (auto height : {flat, wavy}) {
      Mesh *mesh = buildFinished(heightField(n, height));
      const Census c = checkFinished(mesh);
      EXPECT_EQ(c.liveVertices, (n + 1) * (n + 1)) << n;
      // The grid has n * (n + 1) sides along x, as many along y, and n * n diagonals, together 3 *
      // n * n + 2 * n. For n = 3 that is 12 + 12 + 9 = 33, of which 4 * 3 = 12 lie on the border.
      EXPECT_EQ(c.liveEdges, 3 * n * n + 2 * n) << n;
      EXPECT_EQ(c.liveTriangles, 2 * n * n) << n;
      EXPECT_EQ(c.borderEdges, 4 * n) << n;
      EXPECT_EQ(mesh->box.maxX, double(n));
      for (int i = 0; i < mesh->triangleCount; ++i) EXPECT_GT(mesh->triangles[i].normal.z, 0.0);
      meshFree(&mesh);
    }
  }
}

TEST(MeshBuildTopology, DeletesDegenerateTriangles) {
  // A unit normal that fits none of the three triangles, so it shows afterwards whether finishing
  // replaced a normal or left it alone.
  const Point3 given = {0.6, 0, 0.8};
  int capacity = 3;
  Mesh *mesh = nullptr;
  ASSERT_EQ(meshCreate("m", &capacity, &mesh), ST_OK);
  const Tri twoEqual = {{{5, 5, 0}, {5, 5, 0}, {6, 5, 0}}};
  const Tri collinear = {{{0, 0, 0}, {1, 0, 0}, {9, 0, 0}}};
  const Tri good = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}};
  ASSERT_EQ(meshAddTriangle(twoEqual.data(), &given, mesh), ST_OK);
  ASSERT_EQ(meshAddTriangle(collinear.data(), &given, mesh), ST_OK);
  ASSERT_EQ(meshAddTriangle(good.data(), &given, mesh), ST_OK);
  ASSERT_EQ(meshBuildTopology(mesh), ST_OK);

  const MeshTriangle *t = mesh->triangles;
  EXPECT_TRUE(t[0].flags & MESH_TRIANGLE_DELETED);
  // The first side joins two equal points and collapses, which takes the triangle with it.
  EXPECT_TRUE(t[0].e0->flags & MESH_EDGE_DELETED);
  EXPECT_EQ(t[0].normal.x, 0.6);   // deleted with its side, the normal stays as given
  EXPECT_TRUE(t[1].flags & MESH_TRIANGLE_DELETED);
  // Three points on a line have no normal of their own, so the triangle ends with (0, 0, 1)
  // instead of the given one.
  EXPECT_EQ(t[1].normal.z, 1.0);
  EXPECT_EQ(t[1].normal.x, 0.0);
  EXPECT_FALSE(t[2].flags & MESH_TRIANGLE_DELETED);
  EXPECT_EQ(t[2].normal.z, -1.0);   // clockwise from above
  EXPECT_EQ(mesh->box.maxX, 9.0);   // the collinear one still widened the box
  // The first triangle reaches y = 5 and widened the box when it was added. A maxY of 1 shows that
  // finishing computes the box afresh and leaves out a triangle lost through its side.
  EXPECT_EQ(mesh->box.maxY, 1.0);

  int total = 0, downward = 0, deleted = 0;
  ASSERT_EQ(meshCountTriangles(mesh, &total, &downward, &deleted), ST_OK);
  EXPECT_EQ(total, 3);
  EXPECT_EQ(downward, 1);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(meshCountTriangles(nullptr, &total, &downward, &deleted), ST_BAD_ARGS);
  // On a null mesh the counts are still written: total drops from 3 to 0.
  EXPECT_EQ(total, 0);
  meshFree(&mesh);
}

TEST(MeshBuildTopology, PairwiseMergeIsExact) {
  // The second triangle takes vertices 3 to 5. Vertex 3 lies 1e-13 from vertex 0, and vertex 5
  // repeats vertex 1.
  Mesh *mesh = buildFinished({{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{1e-13, 0, 0}, {1, -1, 0}, {1, 0, 0}}}});
  EXPECT_FALSE(mesh->vertices[3].flags & MESH_VERTEX_DELETED);   // 1e-13 away: kept
  EXPECT_TRUE(mesh->vertices[5].flags & MESH_VERTEX_DELETED);    // exact copy: merged
  checkFinished(mesh);
  meshFree(&mesh);
}

TEST(MeshBuildTopology, FanCentreMovesItsListIntoAnOwnBlock) {
  std::vector<Tri> fan;
  for (int k = 0; k < 12; ++k) {
    const double a0 = k * M_PI / 6, a1 = (k + 1) * M_PI / 6;
    fan.push_back({{{0, 0, 0}, {std::cos(a0), std::sin(a0), 0}, {std::cos(a1), std::sin(a1), 0}}});
  }
  Mesh *mesh = buildFinished(fan);
  const MeshVertex &centre = mesh->vertices[0];
  // Each of the 12 triangles brings two sides to the centre, so its list needs 24 entries, three
  // times its run of 8 slots. Merging leaves 12 live spokes, yet the count stays 24: the
  // merged-away sides remain in the list as deleted edges, and code that walks a list must skip
  // them.
  EXPECT_EQ(centre.edgeCount, 24);
  EXPECT_TRUE(centre.flags & MESH_VERTEX_OWN_EDGES);
  const Census c = checkFinished(mesh);
  EXPECT_EQ(c.liveVertices, 13);
  // Twelve spokes and twelve rim sides. Only the rim sides have a single triangle.
  EXPECT_EQ(c.liveEdges, 24);
  EXPECT_EQ(c.borderEdges, 12);
  meshFree(&mesh);   // the sanitizer's leak check sees the own block released
}

// Meshes whose lists do not lie in runs of pool slots: read in topology form (no slots per
// vertex) or copied (lists packed one after the other). Finishing must neither divide by the
// slot count nor write into a neighbour's entries.
TEST(MeshBuildTopology, HandlesListsOutsidePoolRuns) {
  // With 96 and 2400 soup vertices, both the pairwise merge and the merge by cells meet these list
  // layouts.
  for (int n : {4, 20}) {
    const std::vector<Tri> tris = heightField(n, wavy);
    Mesh *zeroSlots = buildSoup(tris);
    // Set after the triangles are in, because a vertex with fewer than two slots cannot take a
    // soup triangle.
    zeroSlots->slotsPerVertex = 0;
    ASSERT_EQ(meshBuildTopology(zeroSlots), ST_OK);
    Census c = checkFinished(zeroSlots);
    EXPECT_EQ(c.liveEdges, 3 * n * n + 2 * n);

    Mesh *soup = buildSoup(tris);
    Mesh *copy = nullptr;
    ASSERT_EQ(meshCopy(soup, &copy), ST_OK);
    ASSERT_EQ(meshBuildTopology(copy), ST_OK);
    c = checkFinished(copy);
    EXPECT_EQ(c.liveVertices, (n + 1) * (n + 1));
    EXPECT_EQ(c.liveEdges, 3 * n * n + 2 * n);
    meshFree(&zeroSlots);
    meshFree(&soup);
    meshFree(&copy);
  }
}

TEST(MeshBuildTopology, SideSharedByThreeTrianglesKeepsTwoOnOneEdge) {
  Mesh *mesh = buildFinished({{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                              {{{0, 0, 0}, {1, 0, 0}, {0, -1, 0}}},
                              {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}});
  const Census c = checkFinished(mesh);
  EXPECT_EQ(c.liveVertices, 5);
  // Of nine sides only one pair can merge, since an edge has room for two triangles. That leaves 9
  // - 1 = 8 live edges over 2 + 3 = 5 vertices.
  EXPECT_EQ(c.liveEdges, 8);   // the spine twice: two triangles on one, the third on the other
  meshFree(&mesh);
}

TEST(MeshBuildTopology, RefusesNull) { EXPECT_EQ(meshBuildTopology(nullptr), ST_BAD_ARGS); }

// ---- queries

// A triangle whose first two sides are made by hand.
struct HandTriangle {
  MeshVertex v[4] = {};
  MeshEdge e[3] = {};
  MeshTriangle t = {};
  HandTriangle(int a, int b, int c, int d) {
    e[0].from = &v[a], e[0].to = &v[b];
    e[1].from = &v[c], e[1].to = &v[d];
    // The third side joins a and d whatever the other two look like. With b = d it merely repeats
    // the first side, so the expected corners can only come from the first two sides.
    e[2].from = &v[a], e[2].to = &v[d];
    t.e0 = &e[0], t.e1 = &e[1], t.e2 = &e[2];
  }
};

TEST(MeshGetTriangleCorners, FollowsTheFirstSide) {
  // The order is the free end of the first side, the vertex both sides share, then the free end of
  // the second side. With sides 0-1 and 0-2 the shared vertex is 0, which gives 1, 0, 2. With
  // sides 0-1 and 2-3 nothing is shared and the call is refused.
  const struct {
    int a, b, c, d;
    int status;
    int corners[3];
  } cases[] = {
      {0, 1, 1, 2, ST_OK, {0, 1, 2}},   // b = c
      {0, 1, 2, 1, ST_OK, {0, 1, 2}},   // b = d
      {0, 1, 0, 2, ST_OK, {1, 0, 2}},   // a = c
      {0, 1, 2, 0, ST_OK, {1, 0, 2}},   // a = d
      {0, 1, 2, 3, ST_BAD_ARGS, {}},    // no shared vertex
  };
  for (const auto &c : cases) {
    HandTriangle h(c.a, c.b, c.c, c.d);
    MeshVertex *out[3] = {};
    ASSERT_EQ(meshGetTriangleCorners(&h.t, out), c.status);
    if (c.status != ST_OK) continue;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], &h.v[c.corners[k]]) << c.a << c.b << c.c << c.d;
  }
  MeshVertex *out[3];
  EXPECT_EQ(meshGetTriangleCorners(nullptr, out), ST_NULL_REF);
}

TEST(MeshQueries, BoxCentroidVerticesAndFrameBox) {
  Mesh *mesh = buildFinished({{{{0, 0, 0}, {3, 0, 0}, {0, 3, 6}}}});
  const MeshTriangle *t = mesh->triangles;
  Point3 centroid;
  ASSERT_EQ(meshTriangleCentroid(t, &centroid), ST_OK);
  EXPECT_NEAR(centroid.x, 1.0, 1e-15);
  EXPECT_NEAR(centroid.z, 2.0, 1e-15);
  BBox box;
  ASSERT_EQ(meshTriangleBox(t, &box), ST_OK);
  EXPECT_EQ(box.maxZ, 6.0);
  EXPECT_EQ(meshTriangleBox(nullptr, &box), ST_BAD_ARGS);
  EXPECT_EQ(meshTriangleCentroid(nullptr, &centroid), ST_BAD_ARGS);

  MeshVertex *v[6];
  int count = 0;
  ASSERT_EQ(meshGetTriangleVertices(t, v, &count), ST_OK);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(v[0]->position.x, 0.0);
  EXPECT_EQ(v[1]->position.x, 3.0);
  EXPECT_EQ(v[2]->position.z, 6.0);

  // The frame turned a quarter about Z and shifted by (10, 0, 0): world x becomes -frame y.
  const PlaneFrame frame = {{10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  ASSERT_EQ(meshBoxInFrame(&frame, mesh, &box), ST_OK);
  EXPECT_EQ(box.minX, 0.0);
  EXPECT_EQ(box.maxX, 3.0);
  EXPECT_EQ(box.minY, 7.0);
  EXPECT_EQ(box.maxY, 10.0);
  ASSERT_EQ(meshBoxInFrame(nullptr, mesh, &box), ST_OK);
  EXPECT_EQ(box.maxY, 3.0);
  ASSERT_EQ(meshGetBox(mesh, &box), ST_OK);
  EXPECT_EQ(box.maxZ, 6.0);
  EXPECT_EQ(meshGetBox(nullptr, &box), ST_BAD_ARGS);

  // The pointer t refers to this same triangle, so both queries see it as deleted: no vertices
  // come back, and the box over no live triangle stays unset.
  mesh->triangles[0].flags |= MESH_TRIANGLE_DELETED;
  ASSERT_EQ(meshGetTriangleVertices(t, v, &count), ST_OK);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(meshBoxInFrame(nullptr, mesh, &box), ST_OK);
  EXPECT_FALSE(bsIsBoxSet(&box));
  meshFree(&mesh);
}

// A roof (ridge), a gutter (valley), a flat pair and a fold, as two triangles on the edge
// (0,0,0)-(0,1,0), the first reaching to x = -1, the second to x = +1.
Mesh *hinge(double leftZ, double rightZ, double rightX = 1.0) {
  // The second triangle runs along the common side in the opposite direction, so with rightX = 1
  // both normals point up. They come out along (leftZ, 0, 1) and (-rightZ, 0, rightX).
  return buildFinished({{{{0, 0, 0}, {0, 1, 0}, {-1, 0.5, leftZ}}}, {{{0, 1, 0}, {0, 0, 0}, {rightX, 0.5, rightZ}}}});
}
// The common side is the first side of the first triangle, and that record is the one kept when
// its twin is merged away.
const MeshEdge *hingeEdge(const Mesh *mesh) { return mesh->triangles[0].e0; }

TEST(MeshEdgeTests, ConvexAndFeatureEdges) {
  // For the gentle ridge the normals lie along (-0.2, 0, 1) and (0.2, 0, 1), so their dot product
  // is 0.96 / 1.04, about 0.92. Ridge and valley give 0, which makes a feature. The folded pair
  // gives nearly -1 and is still no feature, because the size of the dot product decides, not its
  // sign.
  const struct {
    const char *name;
    double leftZ, rightZ, rightX;
    int convex, feature;
  } cases[] = {
      {"ridge", -1, -1, 1, 1, 1},            // normals 90 degrees apart
      {"valley", 1, 1, 1, 0, 1},
      {"coplanar", 0, 0, 1, 1, 0},
      {"gentle ridge", -0.2, -0.2, 1, 1, 0},  // |dot| above 0.75
      {"folded", 0, 0.01, -1, 1, 0},         // both faces on one side: normals opposite
  };
  for (const auto &c : cases) {
    Mesh *mesh = hinge(c.leftZ, c.rightZ, c.rightX);
    const MeshEdge *e = hingeEdge(mesh);
    ASSERT_NE(e->tri1, nullptr) << c.name;
    EXPECT_EQ(meshIsConvexEdge(e), c.convex) << c.name;
    EXPECT_EQ(meshIsFeatureEdge(e), c.feature) << c.name;
    meshFree(&mesh);
  }
}

TEST(MeshEdgeTests, EdgesWithMissingOrDeletedTriangles) {
  Mesh *mesh = hinge(-1, -1);
  MeshEdge *e = mesh->triangles[0].e0;
  MeshTriangle *t0 = e->tri0, *t1 = e->tri1;
  // A copy of the edge record; its pointers still lead into the mesh, so it is only valid while
  // the mesh lives.
  const MeshEdge border = *mesh->triangles[0].e1;   // one triangle
  EXPECT_EQ(meshIsConvexEdge(&border), 1);
  EXPECT_EQ(meshIsFeatureEdge(&border), 1);
  EXPECT_EQ(meshIsFeatureVertex(mesh->triangles[0].e0->from), 1);

  // The flags build up from here: first one triangle is deleted, then both, then the edge itself.
  // Each expectation relies on the steps before it.
  t1->flags |= MESH_TRIANGLE_DELETED;
  EXPECT_EQ(meshIsConvexEdge(e), 1);   // one deleted
  t0->flags |= MESH_TRIANGLE_DELETED;
  EXPECT_EQ(meshIsConvexEdge(e), 0);   // both deleted
  // An edge that had no triangles at all counts as convex, unlike one whose two triangles were
  // both deleted.
  MeshEdge bare = {};
  EXPECT_EQ(meshIsConvexEdge(&bare), 1);
  EXPECT_EQ(meshIsFeatureEdge(&bare), 0);
  e->flags |= MESH_EDGE_DELETED;
  EXPECT_EQ(meshIsConvexEdge(e), 0);
  EXPECT_EQ(meshIsFeatureEdge(e), 0);
  meshFree(&mesh);

  Mesh *plane = hinge(0, 0);
  // The pair is flat, so the sloping of its faces cannot make this vertex a feature; the border
  // sides that meet there do.
  EXPECT_EQ(meshIsFeatureVertex(plane->vertices[0].edges[0]->from), 1);   // on the border
  meshFree(&plane);
}

TEST(MeshSmoothNormal, AveragesNeighboursWithinTheAngle) {
  Mesh *mesh = hinge(-0.2, -0.2);
  const MeshEdge *e = hingeEdge(mesh);
  Point3 n;
  ASSERT_EQ(meshSmoothNormal(e->from, e->tri0, &n), ST_OK);
  // The neighbour is reached through the shared side and through its own second side at the
  // vertex, so it counts twice; the merged-away duplicate side is skipped.
  const Point3 &n0 = e->tri0->normal, &n1 = e->tri1->normal;
  // With both slopes at -0.2 the sum lies along (0.2, 0, 3), which normalises to about (0.067, 0,
  // 0.998), tilted towards the neighbour and away from the triangle's own normal.
  const Point3 sum = {n0.x + 2 * n1.x, n0.y + 2 * n1.y, n0.z + 2 * n1.z};
  const double len = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
  EXPECT_NEAR(n.x, sum.x / len, 1e-12);
  EXPECT_NEAR(n.z, sum.z / len, 1e-12);
  meshFree(&mesh);

  mesh = hinge(-1, -1);   // 90 degrees apart: the normal stays the triangle's own
  e = hingeEdge(mesh);
  ASSERT_EQ(meshSmoothNormal(e->from, e->tri0, &n), ST_OK);
  EXPECT_NEAR(n.x, e->tri0->normal.x, 1e-15);
  EXPECT_EQ(meshSmoothNormal(nullptr, e->tri0, &n), ST_NULL_REF);
  meshFree(&mesh);
}

TEST(MeshFindOrAddPoint, FindsWithinTheToleranceAndKeepsTheCapacity) {
  MeshVertex points[2] = {};
  int count = 0;
  MeshVertex *found = nullptr;
  // The point near is off by 9e-7 in both x and y, about 1.3e-6 in a straight line, and still
  // matches a. The point b is off by 2e-6 in z alone and becomes a new point.
  const Point3 a = {1, 2, 3}, near = {1 + 9e-7, 2 - 9e-7, 3}, b = {1, 2, 3 + 2e-6}, c = {5, 5, 5};
  ASSERT_EQ(meshFindOrAddPoint(points, &count, 2, &a, &found), ST_OK);
  EXPECT_EQ(found, &points[0]);
  ASSERT_EQ(meshFindOrAddPoint(points, &count, 2, &near, &found), ST_OK);
  EXPECT_EQ(found, &points[0]);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(meshFindOrAddPoint(points, &count, 2, &b, &found), ST_OK);
  EXPECT_EQ(found, &points[1]);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(meshFindOrAddPoint(points, &count, 2, &c, &found), ST_BAD_ARGS);   // full
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(count, 2);
  // The search comes before the capacity check, so a full array refuses only points it does not
  // hold yet. A refusal clears the result pointer and leaves the count alone.
  ASSERT_EQ(meshFindOrAddPoint(points, &count, 2, &near, &found), ST_OK);   // found, though full
  EXPECT_EQ(found, &points[0]);
  EXPECT_EQ(meshFindOrAddPoint(nullptr, &count, 2, &a, &found), ST_NULL_REF);
}

TEST(MeshClearPickMarks, ClearsOnlyTheCollectionBits) {
  MeshVertex v = {};
  MeshEdge e = {};
  MeshTriangle t = {};
  // Each entity carries both mark bits plus one bit that has to survive, so clearing the whole
  // flag word would fail the test as surely as clearing too little.
  v.flags = MESH_VERTEX_PICKED | MESH_VERTEX_OFFSET_PICKED | MESH_VERTEX_HAS_OFFSET;
  e.flags = MESH_EDGE_PICKED | MESH_EDGE_OFFSET_PICKED | MESH_EDGE_HAS_OFFSET;
  t.flags = MESH_TRIANGLE_PICKED | MESH_TRIANGLE_OFFSET_PICKED | MESH_TRIANGLE_DELETED;
  // Offset records begin with a pointer to their mesh entity.
  void *triangleOffset[1] = {&t}, *edgeOffset[1] = {&e}, *vertexOffset[1] = {&v};
  ElemArray *hits = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(GridHit), 8, 8, &hits), ST_OK);
  const GridHit list[] = {{0, 0, GRID_VERTICES, &v, 0, 0},          {0, 0, GRID_EDGES, &e, 0, 0},
                          {0, 0, GRID_TRIANGLES, &t, 0, 0},         {0, 0, GRID_TRIANGLE_OFFSETS, triangleOffset, 0, 0},
                          {0, 0, GRID_EDGE_OFFSETS, edgeOffset, 0, 0}, {0, 0, GRID_VERTEX_OFFSETS, vertexOffset, 0, 0},
                          {0, 0, 0x7, &v, 0, 0}};
  for (const GridHit &h : list) arrayAppendElem(&h, hits);
  EXPECT_EQ(meshClearPickMarks(hits), ST_OK);
  EXPECT_EQ(v.flags, MESH_VERTEX_HAS_OFFSET);
  EXPECT_EQ(e.flags, MESH_EDGE_HAS_OFFSET);
  EXPECT_EQ(t.flags, MESH_TRIANGLE_DELETED);
  EXPECT_EQ(meshClearPickMarks(nullptr), ST_OK);
  arrayFree(hits);
}

// ---- transforms

TEST(MeshTransforms, NoOpsKeepTheStamp) {
  Mesh *mesh = buildFinished({kUnit});
  const Point3 zero = {0, 0, 0}, axis = {0, 0, 1};
  // The stamp rises when a mesh changes. A zero shift, a zero angle, a factor of 1 and factors of
  // 0 or below must leave both the stamp and the vertices untouched.
  const int stamp = mesh->stamp;
  meshTranslate(mesh, &zero);
  meshRotate(mesh, &zero, &axis, 0.0);
  meshScale(mesh, 1.0);
  meshScale(mesh, -2.0);
  meshScale(mesh, 0.0);
  meshScaleXYZ(mesh, 1.0, 0.0, -3.0);
  EXPECT_EQ(mesh->stamp, stamp);
  EXPECT_EQ(mesh->vertices[1].position.x, 1.0);
  meshFree(&mesh);
}

TEST(MeshTransforms, MoveVerticesBoxAndNormals) {
  // The cases act on the unit triangle. Mirroring keeps the corner order and derives the normal
  // from the moved corners: flipping x turns the triangle clockwise, so the normal becomes (0, 0,
  // -1), while flipping z leaves it at (0, 0, 1). A plane number of 7 moves nothing but still
  // raises the stamp. In the uneven scaling, the factor 0 for y acts as 1.
  const struct {
    const char *name;
    void (*apply)(Mesh *);
    Point3 corner1;   // where (1, 0, 0) goes
    Point3 normal;
  } cases[] = {
      {"translate", [](Mesh *m) { const Point3 s = {1, 2, 3}; meshTranslate(m, &s); }, {2, 2, 3}, {0, 0, 1}},
      {"rotate about (1,1,0)",
       [](Mesh *m) {
         // Relative to the centre the corner (1, 0, 0) is (0, -1, 0). A quarter turn takes that to
         // (1, 0, 0), so the corner lands on (2, 1, 0).
         const Point3 c = {1, 1, 0}, a = {0, 0, 1};
         meshRotate(m, &c, &a, M_PI / 2);
       },
       {2, 1, 0}, {0, 0, 1}},
      {"rotate about X",
       [](Mesh *m) {
         const Point3 c = {0, 0, 0}, a = {1, 0, 0};
         meshRotate(m, &c, &a, M_PI / 2);
       },
       {1, 0, 0}, {0, -1, 0}},
      {"mirror z about z=1", [](Mesh *m) { const Point3 p = {0, 0, 1}; meshMirror(m, 0, &p); }, {1, 0, 2}, {0, 0, 1}},
      {"mirror x about x=2", [](Mesh *m) { const Point3 p = {2, 0, 0}; meshMirror(m, 2, &p); }, {3, 0, 0}, {0, 0, -1}},
      {"mirror plane 7", [](Mesh *m) { const Point3 p = {2, 0, 0}; meshMirror(m, 7, &p); }, {1, 0, 0}, {0, 0, 1}},
      {"scale", [](Mesh *m) { meshScale(m, 2.5); }, {2.5, 0, 0}, {0, 0, 1}},
      {"scale xyz", [](Mesh *m) { meshScaleXYZ(m, 3, 0, 2); }, {3, 0, 0}, {0, 0, 1}},
      {"to frame",
       [](Mesh *m) {
         // Taken from the frame origin (1, 0, 0), the corner (1, 0, 0) becomes the frame's zero
         // point.
         const PlaneFrame f = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
         meshTransform(0, m, &f);
       },
       {0, 0, 0}, {0, 0, 1}},
      {"from frame",
       [](Mesh *m) {
         // The way back: frame x is world y, so the corner (1, 0, 0) read as frame coordinates
         // lies one unit along y from the origin (1, 0, 0), at (1, 1, 0).
         const PlaneFrame f = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
         meshTransform(1, m, &f);
       },
       {1, 1, 0}, {0, 0, 1}},
  };
  for (const auto &c : cases) {
    Mesh *mesh = buildFinished({kUnit});
    const int stamp = mesh->stamp;
    c.apply(mesh);
    EXPECT_GT(mesh->stamp, stamp) << c.name;
    const Point3 &p = mesh->vertices[1].position;
    EXPECT_NEAR(p.x, c.corner1.x, 1e-12) << c.name;
    EXPECT_NEAR(p.y, c.corner1.y, 1e-12) << c.name;
    EXPECT_NEAR(p.z, c.corner1.z, 1e-12) << c.name;
    const Point3 &n = mesh->triangles[0].normal;
    EXPECT_NEAR(n.x, c.normal.x, 1e-12) << c.name;
    EXPECT_NEAR(n.y, c.normal.y, 1e-12) << c.name;
    EXPECT_NEAR(n.z, c.normal.z, 1e-12) << c.name;
    BBox box;
    // Computes the box from the vertices again, to check that the transform left the stored box up
    // to date.
    meshBoxInFrame(nullptr, mesh, &box);
    EXPECT_NEAR(mesh->box.minX, box.minX, 1e-12) << c.name;
    EXPECT_NEAR(mesh->box.maxY, box.maxY, 1e-12) << c.name;
    EXPECT_NEAR(mesh->box.maxZ, box.maxZ, 1e-12) << c.name;
    meshFree(&mesh);
  }
}

TEST(MeshTransforms, FrameRoundTripRestoresThePositions) {
  Mesh *mesh = buildFinished(heightField(3, wavy));
  Mesh *original = nullptr;
  ASSERT_EQ(meshCopy(mesh, &original), ST_OK);
  const double s = std::sqrt(0.5);
  // The axes are perpendicular and of unit length, so going into the frame and back out cancels up
  // to rounding.
  const PlaneFrame frame = {{3, -2, 7}, {s, s, 0}, {-s, s, 0}, {0, 0, 1}};
  meshTransform(0, mesh, &frame);
  meshTransform(1, mesh, &frame);
  for (int i = 0; i < mesh->vertexCount; ++i) {
    EXPECT_NEAR(mesh->vertices[i].position.x, original->vertices[i].position.x, 1e-12);
    EXPECT_NEAR(mesh->vertices[i].position.z, original->vertices[i].position.z, 1e-12);
  }
  meshFree(&mesh);
  meshFree(&original);
}

// ---- copy and STL

class MeshFiles : public TempDir {};

TEST_F(MeshFiles, CopyIsDeepAndWritesTheSameStl) {
  std::vector<Tri> tris = heightField(4, wavy);
  for (int k = 0; k < 12; ++k) {   // a fan, so that one vertex has an own block
    const double a0 = k * M_PI / 6, a1 = (k + 1) * M_PI / 6;
    // Centred on (10, 10), well clear of the height field that ends at 4, so the two parts share
    // no vertex and the fan centre keeps its 24 entries.
    tris.push_back({{{10, 10, 0}, {10 + std::cos(a0), 10 + std::sin(a0), 0}, {10 + std::cos(a1), 10 + std::sin(a1), 0}}});
  }
  Mesh *mesh = buildFinished(tris);
  mesh->units = 1;
  // Any non-null pointer would do here; the copy must come back with null instead of sharing the
  // link.
  mesh->sourceSurface = mesh;
  Mesh *copy = nullptr;
  ASSERT_EQ(meshCopy(mesh, &copy), ST_OK);
  EXPECT_EQ(copy->stamp, 0);
  EXPECT_EQ(copy->state, 0);
  EXPECT_EQ(copy->units, 1);
  EXPECT_EQ(copy->sourceSurface, nullptr);
  EXPECT_STREQ(copy->name, mesh->name);
  EXPECT_EQ(copy->triangleCapacity, copy->triangleCount);
  EXPECT_EQ(stlOf(copy), stlOf(mesh));
  for (int i = 0; i < copy->vertexCount; ++i) {
    const MeshVertex &v = copy->vertices[i];
    EXPECT_FALSE(v.flags & MESH_VERTEX_OWN_EDGES);
    // All flags carry over, deletion included, except the one for an own block, since the copy
    // packs its lists one after another.
    EXPECT_EQ(v.flags, mesh->vertices[i].flags & ~MESH_VERTEX_OWN_EDGES);
    // Edge pointers differ between the meshes, so they are compared as positions in each mesh's
    // own edge array. A pointer still leading into the source would give a wrong position.
    for (int k = 0; k < v.edgeCount; ++k) EXPECT_EQ(v.edges[k] - copy->edges, mesh->vertices[i].edges[k] - mesh->edges);
  }
  checkFinished(copy);
  // Moving the copy leaves the original alone.
  meshScale(copy, 2.0);
  // A copy starts with stamp 0 and gets a real one at its first change.
  EXPECT_GT(copy->stamp, 0);
  EXPECT_NE(stlOf(copy), stlOf(mesh));
  meshFree(&copy);

  Mesh *empty = buildSoup({}, 1);
  EXPECT_EQ(meshCopy(empty, &copy), ST_BAD_ARGS);
  EXPECT_EQ(meshCopy(nullptr, &copy), ST_BAD_ARGS);
  meshFree(&empty);
  meshFree(&mesh);
}

TEST_F(MeshFiles, StlOfOneTriangle) {
  Mesh *mesh = buildFinished({{{{0, 0, 0}, {1.5, 0, 0}, {2, 2, 0}}}});
  // Written straight into the vertex after finishing, to put a negative number with a two-digit
  // exponent into the text while the stored normal stays (0, 0, 1).
  mesh->vertices[0].position.z = -1e-20;   // moves no normal: it is not recomputed
  const std::string expected =
      "SOLID\n"
      "  FACET NORMAL 0.000000e+00 0.000000e+00 1.000000e+00\n"
      "    OUTER LOOP\n"
      "      VERTEX   0.000000e+00 0.000000e+00 -1.000000e-20\n"
      "      VERTEX   1.500000e+00 0.000000e+00 0.000000e+00\n"
      "      VERTEX   2.000000e+00 2.000000e+00 0.000000e+00\n"
      "    ENDLOOP\n"
      "  ENDFACET\n"
      "ENDSOLID\n";
  // Whatever the process's numeric locale.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // If the locale is not installed the call returns null and changes nothing, and the comparison
  // below still runs in the current one.
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(stlOf(mesh), expected) << (comma ? "in a decimal-comma locale" : "");
  std::setlocale(LC_NUMERIC, saved.c_str());
  meshFree(&mesh);
}

TEST_F(MeshFiles, StlSkipsDeletedTrianglesAndEmptyMeshes) {
  Mesh *mesh = buildFinished({{{{5, 5, 0}, {5, 5, 0}, {6, 5, 0}}}, kUnit, {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}});
  const std::string text = stlOf(mesh);
  // rfind with position 0 can only match at the very start, so this asks whether the text begins
  // with the header.
  EXPECT_EQ(text.rfind("SOLID\n", 0), 0u);   // written before the first triangle, though deleted
  size_t facets = 0;
  for (size_t at = text.find("FACET NORMAL"); at != std::string::npos; at = text.find("FACET NORMAL", at + 1))
    ++facets;
  EXPECT_EQ(facets, 1u);
  meshFree(&mesh);

  Mesh *empty = buildSoup({}, 1);
  // A mesh without triangles is written successfully as an empty file, with neither header nor
  // footer.
  EXPECT_EQ(stlOf(empty), "");
  meshFree(&empty);
}

TEST_F(MeshFiles, StlWriteFailuresAreReported) {
  Mesh *mesh = buildFinished({kUnit});
  const std::string target = dir + "/part.sla";
  { std::ofstream(target) << "old"; }
  // A folder that does not exist: nothing written.
  EXPECT_EQ(meshWriteStlFile((dir + "/none/x.sla").c_str(), mesh), ST_WRITE_FAILED);
  EXPECT_EQ(meshWriteStlFile(nullptr, mesh), ST_BAD_ARGS);
  EXPECT_EQ(meshWriteStlFile(target.c_str(), nullptr), ST_NULL_REF);
  // Checked after all three refused calls, the last of which named this very file: a refused write
  // must not touch what is already there.
  EXPECT_EQ(slurp(target), "old");
  // A full disk fails the first line.
  if (access("/dev/full", W_OK) == 0) {
    SafeWriter w;
    w.file = std::fopen("/dev/full", "w");
    ASSERT_NE(w.file, nullptr);
    // Without buffering the error appears at the first write. With a buffer a text this short
    // would seem to succeed, and the failure would only show when the file is closed.
    std::setvbuf(w.file, nullptr, _IONBF, 0);
    EXPECT_EQ(meshWriteStl(&w, mesh), ST_DISK_FULL);
    EXPECT_EQ(w.failed, ST_DISK_FULL);
    std::fclose(w.file);
  }
  // A writer with no file set is refused before anything is written.
  SafeWriter none;
  EXPECT_EQ(meshWriteStl(&none, mesh), ST_NULL_REF);
  // Success replaces the old file.
  ASSERT_EQ(meshWriteStlFile(target.c_str(), mesh), ST_OK);
  EXPECT_EQ(slurp(target).rfind("SOLID\n", 0), 0u);
  meshFree(&mesh);
}

TEST(MeshFree, NullHandling) {
  EXPECT_EQ(meshFree(nullptr), ST_NULL_REF);
  Mesh *mesh = nullptr;
  // Freeing a mesh that is already gone is fine, since meshFree leaves the pointer null; only a
  // missing pointer address is an error.
  EXPECT_EQ(meshFree(&mesh), ST_OK);
  meshResetStates(nullptr);
  EXPECT_EQ(meshUpdateBoxAndNormals(nullptr), ST_NULL_REF);
  EXPECT_EQ(meshMergeVertices(nullptr), ST_NULL_REF);
  EXPECT_EQ(meshMergeEdges(nullptr), ST_NULL_REF);
  EXPECT_EQ(meshMarkDegenerateEdges(nullptr), ST_NULL_REF);
}

}  // namespace

namespace {

// A closed region of the given corners (world coordinates).
Trace *regionOf(const std::vector<Point3> &corners) {
  Trace *trace = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &trace), ST_OK);
  std::vector<Point3> closed = corners;
  // Repeats the first corner at the end, so four corners become five records. The list must not be
  // empty, because front() needs an element.
  closed.push_back(corners.front());
  for (const Point3 &c : closed) {
    // Zeroes the fields that are not set below, so each record has defined contents when it is
    // compared later.
    TracePoint r{};
    r.x = c.x;
    r.y = c.y;
    r.z = c.z;
    EXPECT_EQ(ringAppend(trace, &r), ST_OK);
  }
  return trace;
}

TEST(MeshIsInsideTrace, EveryLiveVertexInsideTheRegionInTheFrame) {
  // A frame tilted by 30 degrees about Y; the mesh and the regions lie in its XY plane.
  const double c = std::cos(std::acos(-1.0) / 6), s = std::sin(std::acos(-1.0) / 6);
  const PlaneFrame frame{{5, -3, 2}, {c, 0, s}, {0, 1, 0}, {-s, 0, c}};
  // Turns frame coordinates into world ones by stepping x along the frame's first axis and y along
  // its second, so the test can state its shapes in flat numbers.
  auto world = [&](double x, double y) {
    return Point3{frame.origin.x + x * c, frame.origin.y + y, frame.origin.z + x * s};
  };
  Mesh *mesh = buildFinished({{world(1, 1), world(2, 1), world(2, 2)}, {world(1, 1), world(2, 2), world(1, 2)}});
  Trace *around = regionOf({world(0, 0), world(3, 0), world(3, 3), world(0, 3)});
  Trace *onEdge = regionOf({world(1, 1), world(3, 1), world(3, 3), world(1, 3)});
  // Reaches only to x = 1.5 while the mesh spans 1 to 2. Two of its four live vertices lie inside,
  // and that is not enough.
  Trace *beside = regionOf({world(0, 0), world(1.5, 0), world(1.5, 3), world(0, 3)});
  std::vector<TracePoint> before;
  for (int i = 0; i < ringCount(around); ++i) before.push_back(*static_cast<TracePoint *>(ringGetAt(around, i)));

  // Starts at a value that is neither answer, so the check fails if the call does not write its
  // result.
  int inside = 7;
  // Repeated calls would add up any shift left in the region by moving it into the frame and back.
  // The records are compared byte for byte with their first state further down.
  for (int k = 0; k < 10; ++k) ASSERT_EQ(meshIsInsideTrace(&frame, around, mesh, &inside), ST_OK);
  EXPECT_EQ(inside, 1);
  ASSERT_EQ(meshIsInsideTrace(&frame, onEdge, mesh, &inside), ST_OK);
  EXPECT_EQ(inside, 1);   // vertices on the boundary count as inside
  ASSERT_EQ(meshIsInsideTrace(&frame, beside, mesh, &inside), ST_OK);
  EXPECT_EQ(inside, 0);
  // The region is never moved.
  for (int i = 0; i < ringCount(around); ++i)
    EXPECT_EQ(std::memcmp(ringGetAt(around, i), &before[size_t(i)], sizeof(TracePoint)), 0);

  // Without a region the call succeeds and answers 0; only a missing result pointer is refused.
  ASSERT_EQ(meshIsInsideTrace(&frame, nullptr, mesh, &inside), ST_OK);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(meshIsInsideTrace(&frame, around, mesh, nullptr), ST_BAD_ARGS);
  ringFree(&around);
  ringFree(&onEdge);
  ringFree(&beside);
  meshFree(&mesh);
}

}  // namespace
