/*
 * Writes meshes to temporary files, reads them back and compares the results, covering three
 * record forms: compact, topology with double positions and topology with float positions.
 * writeRecord and readRecord wrap the format functions, so a test works on a byte string it can
 * compare, cut short or patch at known offsets. Damage tests start from the golden square's bytes
 * and expect a failure status with a null mesh, or a repaired mesh where the reader can drop bad
 * triangles. A last group, built only with an allocation limit, checks that running out of memory
 * is reported in the same clean way. Meshes returned by the helpers belong to the test, which
 * frees them with meshFree.
 */
#include "core/mesharchive.h"

#include "core/MESHFaceSet.h"
#include "core/array.h"
#include "core/fileio.h"
#include "core/mesh.h"
#include "core/status.h"
#include "support/alloc_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::string;
using Writer = int (*)(SafeWriter *, const Mesh *);
using Reader = int (*)(BinReader *, Mesh **);

// The process id keeps test processes running side by side off each other's files. Within one
// process the same stem gives the same path, so a helper must be finished with its file before the
// next call with that stem.
std::string tempPath(const char *stem) {
  return std::string("/tmp/spindara_marc_") + stem + "_" + std::to_string(getpid());
}

// A path that cannot be opened gives an empty string, not an error, so callers that need the
// content have to check for emptiness.
Bytes slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The bytes of one record written by `write`.
Bytes writeRecord(Writer write, const Mesh *mesh, int *status = nullptr) {
  const std::string path = tempPath("w");
  SafeWriter w;
  EXPECT_EQ(safeWriterOpen(path.c_str(), &w), ST_OK);
  // The write status is handed to the caller instead of being asserted here, because some tests
  // expect a refusal. A caller that passes no status sees a failure only as an empty result.
  const int st = write(&w, mesh);
  if (status != nullptr) *status = st;
  if (st != ST_OK) {
    // A refused write must not be committed; abandoning ends the writer without going on to read
    // the path back.
    safeWriterAbandon(&w);
    return {};
  }
  EXPECT_EQ(safeWriterCommit(&w), ST_OK);
  Bytes bytes = slurp(path);
  std::remove(path.c_str());
  return bytes;
}

// Reads one record from `bytes` with a budget of `budget` bytes (all of them by default); on
// success the whole budget must have been used.
int readRecord(Reader read, const Bytes &bytes, Mesh **out, int64_t budget = -1) {
  const std::string path = tempPath("r");
  {
    std::ofstream o(path, std::ios::binary);
    o.write(bytes.data(), std::streamsize(bytes.size()));
  }
  FILE *f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  BinReader r;
  // The budget may be smaller than the file. That lets a test put bytes in the file which the
  // reader must still treat as out of reach.
  binReaderInit(&r, f, budget < 0 ? bytes.size() : uint64_t(budget));
  const int st = read(&r, out);
  // Leftover budget is checked only on success, since a failed read may stop at any point. A
  // reader that accepted a record but consumed too little of it would be caught here.
  if (st == ST_OK) {
    EXPECT_EQ(r.remaining, 0u);
  }
  std::fclose(f);
  std::remove(path.c_str());
  return st;
}

// A missing golden file shows up as empty bytes, because slurp does not report open failures.
Bytes golden(const char *name) { return slurp(std::string(SPINDARA_TEST_DATA) + "/mesh/" + name); }

// Stores the value little-endian whatever the host order: -5 becomes FB FF FF FF. The caller must
// make sure that at + 3 lies inside the string, as nothing is checked or grown.
void putInt(Bytes &b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(uint32_t(v) >> (8 * i) & 0xFF);
}
int32_t getInt(const Bytes &b, size_t at) {
  uint32_t v = 0;
  // The step through uint8_t matters where char is signed: a byte FB would otherwise widen to
  // FFFFFFFB and set all the higher bits of the result.
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
  return int32_t(v);
}

// Builds a mesh from shared points and a flat index list, three entries to a triangle. Both arrays
// are released before returning, so the caller has only the mesh to free.
Mesh *faceSet(const char *name, const std::vector<Point3> &p, const std::vector<int32_t> &idx) {
  ElemArray *points = nullptr, *indexes = nullptr;
  EXPECT_EQ(arrayCreateElem(int(sizeof(Point3)), int(p.size()), 0, &points), ST_OK);
  EXPECT_EQ(arrayCreateElem(int(sizeof(int32_t)), int(idx.size()), 0, &indexes), ST_OK);
  for (const Point3 &q : p) arrayAppendElem(&q, points);
  for (int32_t i : idx) arrayAppendElem(&i, indexes);
  Mesh *mesh = nullptr;
  EXPECT_EQ(MESHFaceSetBuildMesh(name, points, indexes, &mesh), ST_OK);
  arrayFree(points);
  arrayFree(indexes);
  return mesh;
}

// The mesh of the golden files: a square over four points and a fifth vertex flagged as merged
// away, units millimetre.
Mesh *goldenSquare() {
  // Two triangles share the diagonal 0-2, which gives five edges and, for vertices 0 to 4, 3 + 2 +
  // 3 + 2 + 0 = 10 edge-list entries. The offset constants further down depend on these counts,
  // and the coordinates are all exact as floats.
  Mesh *mesh = faceSet("Square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {0, 1, 2, 0, 2, 3});
  mesh->units = 1;
  mesh->vertices[4].flags = MESH_VERTEX_DELETED;
  return mesh;
}

// Triangles added one by one as a soup and finished; coincident corners are merged away.
Mesh *soup(const std::vector<std::vector<Point3>> &triangles, const char *name = "soup") {
  Mesh *mesh = nullptr;
  int capacity = int(triangles.size());
  EXPECT_EQ(meshCreate(name, &capacity, &mesh), ST_OK);
  for (const auto &t : triangles) EXPECT_EQ(meshAddTriangle(t.data(), nullptr, mesh), ST_OK);
  EXPECT_EQ(meshBuildTopology(mesh), ST_OK);
  return mesh;
}

// The same square as four shared points would give, but added as loose triangles: six vertices are
// created, and the two that coincide with earlier ones stay in the table as merged away.
Mesh *soupSquare() { return soup({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}}); }

// A closed box with a fan corner (own edge blocks), deleted vertices and a deleted edge, plus a
// collinear triangle that finishing deletes.
Mesh *richMesh() {
  // Only -1.25 and 3.5 are exact as floats. The other values change when rounded, so a comparison
  // can tell a float record from a double one.
  const double x0 = -1.25, x1 = 3.5, y0 = 0.1, y1 = 2.2, z0 = -0.3, z1 = 1.7;
  return soup({{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}},
               {{x0, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
               {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}},
               {{x0, y0, z0}, {x1, y1, z0}, {x0, y1, z0}},
               {{x0, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
               {{x1, y0, z1}, {x0, y0, z0}, {x1, y0, z0}},
               {{x0, y1, z0}, {x1, y1, z1}, {x0, y1, z1}},
               {{x1, y1, z1}, {x0, y1, z0}, {x1, y1, z0}},
               {{x0, y0, z0}, {x0, y1, z1}, {x0, y0, z1}},
               {{x0, y1, z1}, {x0, y0, z0}, {x0, y1, z0}},
               {{x1, y0, z0}, {x1, y1, z1}, {x1, y0, z1}},
               {{x1, y1, z1}, {x1, y0, z0}, {x1, y1, z0}},
               {{0, 0, 9}, {1, 1, 9}, {2, 2, 9}}},
              "A name of the box mesh");
}

// Turns a link into a position in its own mesh's table, so links of two separately allocated
// meshes can be compared. A null link becomes -1 and therefore matches only another null link.
template <class T>
int indexOf(const T *p, const T *base) {
  return p == nullptr ? -1 : int(p - base);
}

// Equality of two meshes record by record (links compared by index), positions rounded to
// float when `floats`.
void expectSameTopology(const Mesh *a, const Mesh *b, bool floats) {
  EXPECT_STREQ(a->name, b->name);
  EXPECT_EQ(a->units, b->units);
  // The counts must match before the loops index both meshes with a's count. A failed ASSERT
  // leaves only this helper, so the calling test carries on after it.
  ASSERT_EQ(a->vertexCount, b->vertexCount);
  ASSERT_EQ(a->edgeCount, b->edgeCount);
  ASSERT_EQ(a->triangleCount, b->triangleCount);
  // Rounding is applied to a alone, so b has to be the mesh that was read back. Normals are
  // compared unrounded in either mode.
  auto round = [floats](double v) { return floats ? double(float(v)) : v; };
  for (int i = 0; i < a->vertexCount; ++i) {
    const MeshVertex &u = a->vertices[i], &v = b->vertices[i];
    EXPECT_EQ(round(u.position.x), v.position.x);
    EXPECT_EQ(round(u.position.y), v.position.y);
    EXPECT_EQ(round(u.position.z), v.position.z);
    // The own-edges bit is masked out of a but not of b: it tells how a vertex's list is stored in
    // memory, and a mesh that was read must not carry it.
    EXPECT_EQ(u.flags & ~MESH_VERTEX_OWN_EDGES, v.flags);
    ASSERT_EQ(u.edgeCount, v.edgeCount) << "vertex " << i;
    for (int k = 0; k < u.edgeCount; ++k) EXPECT_EQ(indexOf(u.edges[k], a->edges), indexOf(v.edges[k], b->edges));
  }
  for (int i = 0; i < a->edgeCount; ++i) {
    const MeshEdge &e = a->edges[i], &f = b->edges[i];
    EXPECT_EQ(indexOf(e.from, a->vertices), indexOf(f.from, b->vertices));
    EXPECT_EQ(indexOf(e.to, a->vertices), indexOf(f.to, b->vertices));
    EXPECT_EQ(indexOf(e.tri0, a->triangles), indexOf(f.tri0, b->triangles));
    EXPECT_EQ(indexOf(e.tri1, a->triangles), indexOf(f.tri1, b->triangles));
    EXPECT_EQ(e.flags, f.flags);
  }
  for (int i = 0; i < a->triangleCount; ++i) {
    const MeshTriangle &t = a->triangles[i], &u = b->triangles[i];
    EXPECT_EQ(indexOf(t.e0, a->edges), indexOf(u.e0, b->edges));
    EXPECT_EQ(indexOf(t.e1, a->edges), indexOf(u.e1, b->edges));
    EXPECT_EQ(indexOf(t.e2, a->edges), indexOf(u.e2, b->edges));
    EXPECT_EQ(t.normal.x, u.normal.x);
    EXPECT_EQ(t.normal.y, u.normal.y);
    EXPECT_EQ(t.normal.z, u.normal.z);
    EXPECT_EQ(t.flags, u.flags);
  }
  // Meshes from the topology readers have no per-vertex slot size or offset table, in contrast to
  // the compact reader's result, where slotsPerVertex is 1.
  EXPECT_EQ(b->slotsPerVertex, 0);
  EXPECT_EQ(b->offsets, nullptr);
}

// The live triangles' corner indexes in order.
std::vector<int> cornerList(const Mesh *m) {
  // Deleted triangles are skipped, so the list can be compared between a mesh that still holds
  // them and one read from a compact record, which leaves them out.
  std::vector<int> out;
  for (int i = 0; i < m->triangleCount; ++i) {
    if ((m->triangles[i].flags & MESH_TRIANGLE_DELETED) != 0) continue;
    MeshVertex *c[3];
    EXPECT_EQ(meshGetTriangleCorners(&m->triangles[i], c), ST_OK);
    for (MeshVertex *v : c) out.push_back(int(v - m->vertices));
  }
  return out;
}

TEST(MeshArchive, CompactRecordKeepsMergedAwayVertices) {
  Mesh *shared = faceSet("sq", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
  // 213 bytes are 129 for the name, 4 each for units, V and T, then 4 vertices of 12 bytes and 2
  // triangles of 12: 141 + 48 + 24. The soup version below has two more vertices, hence 237.
  EXPECT_EQ(writeRecord(mesharchiveWrite, shared).size(), 213u);
  meshFree(&shared);

  Mesh *mesh = soupSquare();
  const Bytes bytes = writeRecord(mesharchiveWrite, mesh);
  ASSERT_EQ(bytes.size(), 237u);
  EXPECT_EQ(getInt(bytes, 133), 6);   // V: the two merged-away vertices too
  EXPECT_EQ(getInt(bytes, 137), 2);
  Mesh *back = nullptr;
  ASSERT_EQ(readRecord(mesharchiveRead, bytes, &back), ST_OK);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->vertexCount, 6);
  EXPECT_EQ(back->edgeCount, 5);
  EXPECT_EQ(back->triangleCount, 2);
  int connected = 0;
  for (int i = 0; i < 6; ++i) {
    // Counts the vertices that still have edges. Four of the six do, so the merged-away ones are
    // kept in the table but stay unconnected.
    connected += back->vertices[i].edgeCount > 0;
    EXPECT_EQ(back->vertices[i].position.x, mesh->vertices[i].position.x);
    EXPECT_EQ(back->vertices[i].flags, 0);   // flags are not part of the compact form
  }
  EXPECT_EQ(connected, 4);
  EXPECT_EQ(cornerList(back), cornerList(mesh));
  EXPECT_EQ(back->slotsPerVertex, 1);
  meshFree(&back);
  meshFree(&mesh);
}

TEST(MeshArchive, EveryFormRoundTrips) {
  Mesh *mesh = richMesh();
  ASSERT_NE(mesh, nullptr);
  int total = 0, downward = 0, deleted = 0;
  ASSERT_EQ(meshCountTriangles(mesh, &total, &downward, &deleted), ST_OK);
  EXPECT_EQ(deleted, 1);   // the collinear triangle
  int deletedVertices = 0, deletedEdges = 0;
  // These sums add up masked flag values and are not counts of records. That is enough for the
  // checks that at least one deleted vertex and one deleted edge exist, without which the round
  // trip would not cover them.
  for (int i = 0; i < mesh->vertexCount; ++i) deletedVertices += mesh->vertices[i].flags & MESH_VERTEX_DELETED;
  for (int i = 0; i < mesh->edgeCount; ++i) deletedEdges += mesh->edges[i].flags & MESH_EDGE_DELETED;
  EXPECT_GT(deletedVertices, 0);
  EXPECT_GT(deletedEdges, 0);
  mesh->units = 1;

  struct Form {
    const char *name;
    Writer write;
    Reader read;
    bool floats;
  };
  const Form forms[] = {{"topology", mesharchiveWriteTopology, mesharchiveReadTopology, false},
                        {"topology float", mesharchiveWriteTopologyFloat, mesharchiveReadTopologyFloat, true}};
  for (const Form &form : forms) {
    SCOPED_TRACE(form.name);
    const Bytes bytes = writeRecord(form.write, mesh);
    Mesh *back = nullptr;
    ASSERT_EQ(readRecord(form.read, bytes, &back), ST_OK);
    expectSameTopology(mesh, back, form.floats);
    // The box covers the vertices not merged away (the collinear triangle's corners too).
    EXPECT_EQ(back->box.maxZ, 9.0);
    // -1.25 survives the float form unchanged, while -0.3 does not, so the minZ check is the one
    // that shows the box was computed from rounded positions.
    EXPECT_EQ(back->box.minX, form.floats ? double(float(-1.25)) : -1.25);
    EXPECT_EQ(back->box.minZ, form.floats ? double(float(-0.3)) : -0.3);
    // Only the own-block flag is lost; the read mesh writes what reads back the same again.
    Mesh *again = nullptr;
    // The second trip is compared without rounding even for the float form, because positions that
    // have already been rounded to float pass through it unchanged.
    ASSERT_EQ(readRecord(form.read, writeRecord(form.write, back), &again), ST_OK);
    expectSameTopology(back, again, false);
    meshFree(&again);
    meshFree(&back);
  }

  // Compact: positions to float, the live triangles' corners, normals rebuilt.
  const Bytes bytes = writeRecord(mesharchiveWrite, mesh);
  Mesh *back = nullptr;
  ASSERT_EQ(readRecord(mesharchiveRead, bytes, &back), ST_OK);
  EXPECT_STREQ(back->name, mesh->name);
  EXPECT_EQ(back->units, 1);
  ASSERT_EQ(back->vertexCount, mesh->vertexCount);
  for (int i = 0; i < mesh->vertexCount; ++i)
    EXPECT_EQ(back->vertices[i].position.y, double(float(mesh->vertices[i].position.y)));
  // Thirteen triangles went in; the collinear one was deleted, and the compact form writes live
  // triangles only.
  EXPECT_EQ(back->triangleCount, 12);
  EXPECT_EQ(cornerList(back), cornerList(mesh));
  // Writing the read mesh must give identical bytes: its positions are already floats, and the
  // vertex table, including merged-away entries, kept its size and order.
  EXPECT_EQ(writeRecord(mesharchiveWrite, back), bytes);
  meshFree(&back);
  meshFree(&mesh);
}

TEST(MeshArchive, LargeCompactRecordsRoundTrip) {
  // A 60 x 60 height field: tables of tens of kilobytes.
  const int n = 60;
  std::vector<Point3> p;
  std::vector<int32_t> idx;
  for (int i = 0; i < n * n; ++i) p.push_back({0.1 * (i % n), 0.1 * (i / n), std::sin(0.37 * i)});
  for (int y = 0; y + 1 < n; ++y)
    for (int x = 0; x + 1 < n; ++x) {
      const int32_t a = y * n + x;
      // Each cell is split along the diagonal from a to a + n + 1. The first cell gives 0, 1, 61
      // and 0, 61, 60.
      idx.insert(idx.end(), {a, a + 1, a + n + 1, a, a + n + 1, a + n});
    }
  Mesh *mesh = faceSet("field", p, idx);
  const Bytes bytes = writeRecord(mesharchiveWrite, mesh);
  // With n = 60 there are 3,600 vertices and 2 * 59 * 59 = 6,962 triangles, so the record takes
  // 141 + 43,200 + 83,544 = 126,885 bytes.
  ASSERT_EQ(bytes.size(), 141u + 12u * n * n + 12u * 2 * (n - 1) * (n - 1));
  Mesh *back = nullptr;
  ASSERT_EQ(readRecord(mesharchiveRead, bytes, &back), ST_OK);
  ASSERT_EQ(back->vertexCount, n * n);
  for (int i = 0; i < n * n; ++i) EXPECT_EQ(back->vertices[i].position.z, double(float(p[size_t(i)].z)));
  // Equality with the input list shows that each triangle keeps its place, its winding and its
  // first corner through the build, the write and the read.
  EXPECT_EQ(cornerList(back), idx);
  meshFree(&back);

  // Damage far into the tables is found as well.
  for (size_t cut : {bytes.size() - 1, size_t(141 + 8192), size_t(141 + 12 * n * n + 8193)}) {
    EXPECT_EQ(readRecord(mesharchiveRead, bytes.substr(0, cut), &back), ST_READ_FAILED) << cut;
    EXPECT_EQ(back, nullptr);
  }
  Bytes bad = bytes;
  // Overwrites the last corner of the last triangle with 3,600, one more than the highest valid
  // vertex index.
  putInt(bad, bytes.size() - 4, n * n);
  EXPECT_EQ(readRecord(mesharchiveRead, bad, &back), ST_READ_FAILED);
  EXPECT_EQ(back, nullptr);
  meshFree(&mesh);
}

TEST(MeshArchive, WritersMatchTheGoldenFilesAndReadThemBack) {
  Mesh *mesh = goldenSquare();
  struct Form {
    const char *file;
    Writer write;
    Reader read;
  };
  const Form forms[] = {{"square_compact.bin", mesharchiveWrite, mesharchiveRead},
                        {"square_topology.bin", mesharchiveWriteTopology, mesharchiveReadTopology},
                        {"square_topology_float.bin", mesharchiveWriteTopologyFloat, mesharchiveReadTopologyFloat}};
  for (const Form &form : forms) {
    SCOPED_TRACE(form.file);
    const Bytes expected = golden(form.file);
    // An unreadable golden file yields empty bytes; stopping here reports that directly instead of
    // as a mismatch in the format.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(writeRecord(form.write, mesh), expected);
    Mesh *back = nullptr;
    ASSERT_EQ(readRecord(form.read, expected, &back), ST_OK);
    EXPECT_STREQ(back->name, "Square");
    EXPECT_EQ(back->units, 1);
    if (form.read != mesharchiveRead) {
      // No rounding is needed even for the float form, since the square's coordinates are whole
      // numbers that a float holds exactly.
      expectSameTopology(mesh, back, false);
    } else {
      EXPECT_EQ(cornerList(back), cornerList(mesh));
    }
    // The box leaves out the vertex flagged merged away (topology) or unused (compact).
    EXPECT_EQ(back->box.maxX, 1.0);
    EXPECT_EQ(back->box.maxZ, 0.0);
    meshFree(&back);
  }
  meshFree(&mesh);
}

TEST(MeshArchive, NamesAreCutToFitTheirTerminator) {
  Mesh *mesh = goldenSquare();
  // The 131 characters are three more than the record can keep: its name field has 129 bytes, the
  // last of which must be the terminator at offset 128.
  std::memset(mesh->name, 'n', 131);
  mesh->name[131] = '\0';
  const Bytes bytes = writeRecord(mesharchiveWrite, mesh);
  EXPECT_EQ(bytes[128], '\0');
  Mesh *back = nullptr;
  ASSERT_EQ(readRecord(mesharchiveRead, bytes, &back), ST_OK);
  EXPECT_EQ(std::strlen(back->name), 128u);
  meshFree(&back);
  meshFree(&mesh);
}

TEST(MeshArchive, EmptyRecordsAndZeroCounts) {
  // A mesh whose triangles are all deleted writes T = 0 and reads back as no mesh.
  Mesh *mesh = soupSquare();
  for (int i = 0; i < mesh->triangleCount; ++i) mesh->triangles[i].flags |= MESH_TRIANGLE_DELETED;
  const Bytes bytes = writeRecord(mesharchiveWrite, mesh);
  EXPECT_EQ(getInt(bytes, 137), 0);
  Mesh *back = reinterpret_cast<Mesh *>(&back);   // must be overwritten with null
  EXPECT_EQ(readRecord(mesharchiveRead, bytes, &back), ST_OK);
  EXPECT_EQ(back, nullptr);
  meshFree(&mesh);

  // A compact record with triangles but no vertices is refused by the builder's rule.
  Bytes noVertices = golden("square_compact.bin").substr(0, 141);
  putInt(noVertices, 133, 0);
  putInt(noVertices, 137, 1);
  noVertices += Bytes(12, '\0');
  EXPECT_EQ(readRecord(mesharchiveRead, noVertices, &back), ST_BAD_ARGS);
  EXPECT_EQ(back, nullptr);

  // A topology record with any zero count is refused.
  for (size_t at : {133u, 137u, 141u}) {
    Bytes b = golden("square_topology.bin");
    putInt(b, at, 0);
    EXPECT_EQ(readRecord(mesharchiveReadTopology, b, &back), ST_BAD_ARGS) << at;
    EXPECT_EQ(back, nullptr);
  }
}

TEST(MeshArchive, SlotEntriesPastTheEdgeTableAreDropped) {
  Bytes b = golden("square_topology.bin");
  // Vertex 0 lists edges 0, 2, 4; make its second entry E (5).
  const size_t lists = 145 + 5 * 32 + 4;
  // An entry equal to E is past the edge table and is dropped, shortening the vertex's list from
  // 0, 2, 4 to 0, 4. A negative entry is treated differently: the whole record is refused.
  putInt(b, lists + 4, 5);
  Mesh *back = nullptr;
  ASSERT_EQ(readRecord(mesharchiveReadTopology, b, &back), ST_OK);
  EXPECT_EQ(back->vertices[0].edgeCount, 2);
  EXPECT_EQ(back->vertices[0].edges[0], &back->edges[0]);
  EXPECT_EQ(back->vertices[0].edges[1], &back->edges[4]);
  EXPECT_EQ(back->vertices[1].edges[0], &back->edges[0]);   // the next list starts after the dropped slot
  meshFree(&back);
}

// Offsets in the golden records (V = 5, E = 5, T = 2; ten list entries).
constexpr size_t kCompactCorners = 141 + 5 * 12;
// For the golden square the sections start at 145 (vertices), 305 (the entry total S), 309
// (lists), 349 (edges) and 469 (triangles). A vertex holds three doubles, its edge count at +24
// and flags at +28.
constexpr size_t kTopoVertices = 145;
constexpr size_t kTopoSlots = kTopoVertices + 5 * 32;
constexpr size_t kTopoLists = kTopoSlots + 4;
// An edge is six ints: from, to, triangle count, first triangle, second triangle (-1 if absent)
// and flags.
constexpr size_t kTopoEdges = kTopoLists + 10 * 4;
// A triangle takes 40 bytes: three side indexes, a normal of three doubles at +12, and flags at
// +36.
constexpr size_t kTopoTriangles = kTopoEdges + 5 * 24;

// One named way to spoil a record; apply patches the bytes in place.
struct Damage {
  const char *what;
  std::function<void(Bytes &)> apply;
};

void expectRefused(Reader read, const Bytes &good, const std::vector<Damage> &cases) {
  for (const Damage &d : cases) {
    // Each case patches a fresh copy, so damage does not add up and a refusal can be put down to
    // the one case named in the message.
    Bytes b = good;
    d.apply(b);
    Mesh *out = nullptr;
    EXPECT_EQ(readRecord(read, b, &out), ST_READ_FAILED) << d.what;
    EXPECT_EQ(out, nullptr) << d.what;
  }
}

void expectEveryPrefixRefused(Reader read, const Bytes &good) {
  // Takes each length from 0 up to one byte short of the full record, so a cut inside any field is
  // covered. The good record must itself be readable, or the refusals would prove nothing.
  for (size_t n = 0; n < good.size(); ++n) {
    Mesh *out = nullptr;
    ASSERT_EQ(readRecord(read, good.substr(0, n), &out), ST_READ_FAILED) << n;
    ASSERT_EQ(out, nullptr);
    // The same with the bytes present in the file but beyond the section's budget.
    ASSERT_EQ(readRecord(read, good, &out, int64_t(n)), ST_READ_FAILED) << n;
  }
}

TEST(MeshArchive, TruncatedRecordsAreRefusedAtEveryLength) {
  expectEveryPrefixRefused(mesharchiveRead, golden("square_compact.bin"));
  expectEveryPrefixRefused(mesharchiveReadTopology, golden("square_topology.bin"));
  expectEveryPrefixRefused(mesharchiveReadTopologyFloat, golden("square_topology_float.bin"));
}

TEST(MeshArchive, DamagedCompactRecordsAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Counts are patched without changing the length. V = 6 needs 141 + 72 + 24 = 237 bytes where
  // only 225 exist. The huge T of 0x40000000 times 12 bytes is a multiple of 2^32, so a 32-bit
  // size would wrap to 0 and look as if it fitted. The corner cases sit just outside the valid
  // range 0 to V - 1.
  expectRefused(mesharchiveRead, golden("square_compact.bin"),
                {
                    {"name without terminator", [](Bytes &b) { std::memset(b.data(), 'x', 129); }},
                    {"negative V", [](Bytes &b) { putInt(b, 133, -1); }},
                    {"huge V", [](Bytes &b) { putInt(b, 133, 0x7FFFFFFF); }},
                    {"V past the record", [](Bytes &b) { putInt(b, 133, 6); }},
                    {"negative T", [](Bytes &b) { putInt(b, 137, -5); }},
                    {"huge T", [](Bytes &b) { putInt(b, 137, 0x40000000); }},
                    {"T past the record", [](Bytes &b) { putInt(b, 137, 3); }},
                    {"corner equal to V", [](Bytes &b) { putInt(b, kCompactCorners + 4, 5); }},
                    {"negative corner", [](Bytes &b) { putInt(b, kCompactCorners + 20, -1); }},
                    {"position not a number",
                     [nan](Bytes &b) { std::memcpy(&b[141 + 16], &nan, 4); }},
                });
}

TEST(MeshArchive, DamagedTopologyRecordsAreRefused) {
  // These cases touch only the name and the three counts, which both topology forms keep at the
  // same offsets, so one list serves both.
  const std::vector<Damage> cases = {
      {"name without terminator", [](Bytes &b) { std::memset(b.data(), 'x', 129); }},
      {"negative V", [](Bytes &b) { putInt(b, 133, -1); }},
      {"negative E", [](Bytes &b) { putInt(b, 137, -1); }},
      {"negative T", [](Bytes &b) { putInt(b, 141, INT32_MIN); }},
      {"huge V", [](Bytes &b) { putInt(b, 133, 0x7FFFFFFF); }},
      {"huge E", [](Bytes &b) { putInt(b, 137, 0x10000000); }},
      {"huge T", [](Bytes &b) { putInt(b, 141, 0x7FFFFFFF); }},
      {"T past the record", [](Bytes &b) { putInt(b, 141, 3); }},
  };
  expectRefused(mesharchiveReadTopology, golden("square_topology.bin"), cases);
  expectRefused(mesharchiveReadTopologyFloat, golden("square_topology_float.bin"), cases);

  // Fields behind the vertex table (double form).
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Here the offsets are those of the double form, so the float record cannot share these cases.
  // The index cases use the first value past a table, such as 5 for V or E and 2 for T, or -1. S
  // must equal the sum of the vertices' edge counts, 10 here: raising vertex 1 from 2 to 3 makes
  // the sum 11 and breaks the match.
  expectRefused(mesharchiveReadTopology, golden("square_topology.bin"),
                {
                    {"negative edge count", [](Bytes &b) { putInt(b, kTopoVertices + 32 * 4 + 24, -1); }},
                    {"edge counts beyond S", [](Bytes &b) { putInt(b, kTopoVertices + 32 * 1 + 24, 3); }},
                    {"S beyond the edge counts", [](Bytes &b) { putInt(b, kTopoSlots, 11); }},
                    {"negative S", [](Bytes &b) { putInt(b, kTopoSlots, -10); }},
                    {"huge edge count and S",
                     [](Bytes &b) {
                       // Vertices 0 to 3 have 10 entries between them, and 0x7FFFFFF0 + 10 is
                       // 0x7FFFFFFA, the S written next. The sum therefore agrees with S, and the
                       // record has to be refused because such a list cannot fit in it.
                       putInt(b, kTopoVertices + 32 * 4 + 24, 0x7FFFFFF0);
                       putInt(b, kTopoSlots, 0x7FFFFFFA);
                     }},
                    {"negative slot entry", [](Bytes &b) { putInt(b, kTopoLists + 8, -1); }},
                    {"edge from past V", [](Bytes &b) { putInt(b, kTopoEdges, 5); }},
                    {"edge to negative", [](Bytes &b) { putInt(b, kTopoEdges + 24 + 4, -1); }},
                    {"three triangles on an edge", [](Bytes &b) { putInt(b, kTopoEdges + 8, 3); }},
                    {"negative triangle count", [](Bytes &b) { putInt(b, kTopoEdges + 8, -1); }},
                    {"first triangle past T", [](Bytes &b) { putInt(b, kTopoEdges + 12, 2); }},
                    {"first triangle absent", [](Bytes &b) { putInt(b, kTopoEdges + 12, -1); }},
                    {"second triangle past T", [](Bytes &b) { putInt(b, kTopoEdges + 2 * 24 + 16, 2); }},
                    {"side past E", [](Bytes &b) { putInt(b, kTopoTriangles + 8, 5); }},
                    {"negative side", [](Bytes &b) { putInt(b, kTopoTriangles + 40, -1); }},
                    {"normal not a number", [nan](Bytes &b) { std::memcpy(&b[kTopoTriangles + 12], &nan, 8); }},
                    {"position infinite",
                     [](Bytes &b) {
                       const double inf = std::numeric_limits<double>::infinity();
                       std::memcpy(&b[kTopoVertices + 8], &inf, 8);
                     }},
                });
}

// Topology records of older part files that a compact save (every save today) could not carry
// are repaired when read, so that what opens saves and opens again unchanged. The golden square:
// triangle 0 over edges 0 (0,1), 1 (1,2), 2 (2,0); triangle 1 over edges 2, 3 (2,3), 4 (3,0);
// vertex 4 deleted.
TEST(MeshArchive, OldTopologyThatACompactSaveCouldNotCarryOpensSavesAndReopensEqual) {
  // Gives the byte offset of side k of a triangle: side(1, 1) is 469 + 40 + 4 = 513. Adding 36 to
  // side(tri, 0) reaches that triangle's flags.
  auto side = [](int tri, int k) { return kTopoTriangles + size_t(tri) * 40 + size_t(k) * 4; };
  auto edgeTo = [](int edge) { return kTopoEdges + size_t(edge) * 24 + 4; };
  struct Case {
    const char *what;
    std::function<void(Bytes &)> apply;
    int liveTriangles;   // after the repair; 0: the mesh is dropped
  };
  // A triangle is sound only if its three sides chain into a closed loop. With edge 3 turned into
  // (2, 2), triangle 1 no longer does; with sides (0,1), (1,2), (2,3), triangle 0 never returns to
  // vertex 0. In these cases the other triangle stays live.
  const std::vector<Case> cases = {
      {"self-loop edge as a side", [&](Bytes &b) { putInt(b, edgeTo(3), 2); }, 1},
      {"side repeated", [&](Bytes &b) { putInt(b, side(1, 1), 2); }, 1},
      {"sides sharing no vertex", [&](Bytes &b) { putInt(b, side(0, 1), 3); }, 1},
      {"third side not closing", [&](Bytes &b) { putInt(b, side(0, 2), 3); }, 1},
      {"deleted vertex beyond the float range",
       [](Bytes &b) {
         // 1e39 is above the largest float, about 3.4e38. It goes into x of vertex 4, which is
         // deleted and used by no triangle, so both triangles must survive the repair.
         const double far = 1e39;
         std::memcpy(&b[kTopoVertices + 4 * 32], &far, 8);
       },
       2},
      {"no sound triangle left",
       [&](Bytes &b) {
         // Triangle 0 gets sides 0, 0, 2 and triangle 1 gets sides 2, 2, 4, so each repeats a side
         // and neither is kept.
         putInt(b, side(0, 1), 0);
         putInt(b, side(1, 1), 2);
       },
       0},
      {"every triangle deleted",
       [&](Bytes &b) {
         putInt(b, side(0, 0) + 36, MESH_TRIANGLE_DELETED);
         putInt(b, side(1, 0) + 36, MESH_TRIANGLE_DELETED);
       },
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = golden("square_topology.bin");
    c.apply(b);
    Mesh *opened = reinterpret_cast<Mesh *>(&opened);
    ASSERT_EQ(readRecord(mesharchiveReadTopology, b, &opened), ST_OK);
    // With no live triangle the reader succeeds but gives no mesh, so there is nothing to save,
    // reopen or free.
    if (c.liveTriangles == 0) {
      EXPECT_EQ(opened, nullptr);
      continue;
    }
    ASSERT_NE(opened, nullptr);
    const std::vector<int> corners = cornerList(opened);
    EXPECT_EQ(corners.size(), size_t(3 * c.liveTriangles));
    int st = ST_OK;
    const Bytes saved = writeRecord(mesharchiveWrite, opened, &st);
    ASSERT_EQ(st, ST_OK);
    Mesh *reopened = nullptr;
    ASSERT_EQ(readRecord(mesharchiveRead, saved, &reopened), ST_OK);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(cornerList(reopened), corners);
    ASSERT_EQ(reopened->vertexCount, opened->vertexCount);
    // Deleted vertices are compared too, so whatever position the repair gave vertex 4 must also
    // pass through the compact save.
    for (int i = 0; i < opened->vertexCount; ++i) {
      EXPECT_EQ(reopened->vertices[i].position.x, float(opened->vertices[i].position.x)) << i;
      EXPECT_EQ(reopened->vertices[i].position.z, float(opened->vertices[i].position.z)) << i;
    }
    // A second save must match the first byte for byte, which shows that opening and saving again
    // changes nothing further.
    EXPECT_EQ(writeRecord(mesharchiveWrite, reopened), saved);
    meshFree(&reopened);
    meshFree(&opened);
  }

  // A live vertex beyond the float range is damage, not something to repair.
  expectRefused(mesharchiveReadTopology, golden("square_topology.bin"),
                {{"live vertex beyond the float range", [](Bytes &b) {
                    // Written to z of vertex 2, a corner of both triangles.
                    const double far = -1e39;
                    std::memcpy(&b[kTopoVertices + 2 * 32 + 16], &far, 8);
                  }}});
}

// The compact record of a mesh whose triangles all repeat a corner holds no triangle: no mesh.
TEST(MeshArchive, CompactRecordOfOnlyDegenerateTrianglesIsNoMesh) {
  // The patched corners are still valid vertex indexes, so this is not damage: the read succeeds
  // with a null mesh instead of failing.
  Bytes b = golden("square_compact.bin");
  putInt(b, kCompactCorners + 4, 0);        // triangle 0: 0, 0, 2
  putInt(b, kCompactCorners + 12 + 8, 2);   // triangle 1: 0, 2, 2
  Mesh *back = reinterpret_cast<Mesh *>(&back);
  EXPECT_EQ(readRecord(mesharchiveRead, b, &back), ST_OK);
  EXPECT_EQ(back, nullptr);
}

TEST(MeshArchive, WritersRefuseWhatTheyCouldNotReadBack) {
  Mesh *mesh = goldenSquare();
  int st = ST_OK;
  mesh->vertices[2].position.x = 1e300;   // no float holds it
  writeRecord(mesharchiveWrite, mesh, &st);
  EXPECT_EQ(st, ST_BAD_ARGS);
  writeRecord(mesharchiveWriteTopologyFloat, mesh, &st);
  EXPECT_EQ(st, ST_BAD_ARGS);
  mesh->vertices[2].position.x = std::numeric_limits<double>::quiet_NaN();
  // The double form is tried with a value that is not a number, because 1e300, used for the float
  // forms above, is an ordinary double.
  writeRecord(mesharchiveWriteTopology, mesh, &st);
  EXPECT_EQ(st, ST_BAD_ARGS);
  // Restores the corner so that the next refusal can only come from the changed side.
  mesh->vertices[2].position.x = 1.0;

  // A triangle whose first two sides share no vertex stops the compact write before it starts.
  MeshEdge *far = nullptr;   // edge (2, 3) against e0 = (0, 1)
  MESHFaceSetFindEdge(&mesh->vertices[2], &mesh->vertices[3], &far);
  // Only the triangle's link is changed. Its first two sides are now (0, 1) and (2, 3), so there
  // is no shared vertex from which to work out the corners.
  mesh->triangles[0].e1 = far;
  writeRecord(mesharchiveWrite, mesh, &st);
  EXPECT_EQ(st, ST_BAD_ARGS);
  EXPECT_EQ(mesharchiveWrite(nullptr, mesh), ST_BAD_ARGS);
  meshFree(&mesh);
}

#ifdef SPINDARA_ALLOC_LIMIT
// Records written by the parent and read by the child process under the allocation limit.
std::string g_overLimitPath;
// The path and the reader are passed through globals because readOverLimit takes no arguments;
// both must be set before it runs.
Reader g_overLimitReader = nullptr;

// Writes little-endian like putInt, but straight to a file, so a large record need not be built up
// in memory first.
void putFileInts(FILE *f, std::initializer_list<int32_t> values) {
  for (int32_t v : values) {
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(uint32_t(v) >> (8 * i));
    std::fwrite(b, 1, 4, f);
  }
}

// A valid record: name and units, then the counts and tables that `fill` writes.
void writeOverLimitRecord(const std::function<void(FILE *)> &fill) {
  g_overLimitPath = tempPath("oom");
  FILE *f = std::fopen(g_overLimitPath.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const char name[129] = {};
  std::fwrite(name, 1, sizeof name, f);
  putFileInts(f, {0});
  fill(f);
  std::fclose(f);
}

// The result serves as an exit code: 0 if the reader reported ST_NO_MEMORY and left the mesh null,
// 1 for any other outcome, 3 if the record could not be opened.
int readOverLimit() {
  FILE *f = std::fopen(g_overLimitPath.c_str(), "rb");
  if (f == nullptr) return 3;
  BinReader r;
  binReaderInit(&r, f, uint64_t(fileioBytesLeft(f)));
  Mesh *mesh = nullptr;
  const int st = g_overLimitReader(&r, &mesh);
  std::fclose(f);
  std::remove(g_overLimitPath.c_str());   // the child process wrote its own copy
  return st == ST_NO_MEMORY && mesh == nullptr ? 0 : 1;
}

void expectOverLimit(Reader read, const std::function<void(FILE *)> &fill) {
  writeOverLimitRecord(fill);
  g_overLimitReader = read;
  expectUnderAllocationLimit(readOverLimit);
  // Clears this process's own copy. If it has already been removed, the call merely returns an
  // error, which is ignored.
  std::remove(g_overLimitPath.c_str());
}

TEST(MeshArchiveMemory, OutOfMemoryIsReportedWithNothingBuilt) {
  // Compact: the vertex block of 100,000 vertices is over the limit.
  expectOverLimit(mesharchiveRead, [](FILE *f) {
    putFileInts(f, {100000, 1});
    // The ints are read back as floats. As bit patterns, values below 100,000 are tiny but finite
    // floats, so the positions are acceptable and the read gets as far as the allocation.
    for (int i = 0; i < 100000; ++i) putFileInts(f, {0, i, 0});
    putFileInts(f, {0, 1, 2});
  });
  // Compact: the vertex block fits, the builder's slot pool for 40,000 triangles does not.
  expectOverLimit(mesharchiveRead, [](FILE *f) {
    putFileInts(f, {20000, 40000});
    for (int i = 0; i < 20000; ++i) putFileInts(f, {i, i % 7, 0});
    // The remainder keeps the corners in range and distinct within a triangle: t = 39,999 gives
    // 19,999, 0, 1.
    for (int t = 0; t < 40000; ++t) putFileInts(f, {t % 20000, (t + 1) % 20000, (t + 2) % 20000});
  });
  // Topology: 100,000 vertex records.
  expectOverLimit(mesharchiveReadTopology, [](FILE *f) {
    putFileInts(f, {100000, 1, 1});
    // Eight ints make one 32-byte vertex: six for the zero position, then the edge count and
    // flags. Only vertex 0 counts an edge, which matches the S = 1 written after the table.
    for (int i = 0; i < 100000; ++i) putFileInts(f, {0, 0, 0, 0, 0, 0, i == 0 ? 1 : 0, 0});
    putFileInts(f, {1, 0});                      // S and vertex 0's list
    putFileInts(f, {0, 1, 1, 0, -1, 0});         // the edge
    putFileInts(f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});   // the triangle
  });
}
#endif

}  // namespace
