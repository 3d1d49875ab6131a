/*
 * Checks the binary form of a geometry set in both directions, against golden files and against
 * bodies damaged on purpose. Bytes travel as strings: writeBody sends a set through a temporary
 * file into a string, and readBody sends a string through another temporary file into a set, so a
 * test can patch an integer in between with putInt. The version number selects the layout, and the
 * older reader, which takes no version, is wrapped in the same Reader type. A set that comes back
 * from a read belongs to the test, which releases it with geomFree.
 */
#include "core/GeomArchive.h"

#include "core/MESHFaceSet.h"
#include "core/array.h"
#include "core/fileio.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "support/alloc_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::string;

// The process id keeps test processes that run at the same time apart. Within one process a stem
// gives the same path each time, so writeBody and readBody delete their file before they return.
std::string tempPath(const char *stem) {
  return std::string("/tmp/spindara_garc_") + stem + "_" + std::to_string(getpid());
}

// A file that cannot be opened gives an empty string and no error, which is why tests assert that
// golden data is not empty before they loop over it.
Bytes slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes golden(const char *name) { return slurp(std::string(SPINDARA_TEST_DATA) + "/geom/" + name); }

// The bytes GeomArchiveWrite gives; empty (with the status) on failure.
Bytes writeBody(double version, const GeomSet *set, int *status = nullptr) {
  const std::string path = tempPath("w");
  SafeWriter w;
  EXPECT_EQ(safeWriterOpen(path.c_str(), &w), ST_OK);
  const int st = GeomArchiveWrite(version, &w, set);
  if (status != nullptr) *status = st;
  // The commit must succeed even when GeomArchiveWrite refused the set; the file is then empty,
  // and so is the returned string.
  EXPECT_EQ(safeWriterCommit(&w), ST_OK);
  Bytes bytes = slurp(path);
  std::remove(path.c_str());
  return bytes;
}

using Reader = std::function<int(BinReader *, GeomSet **)>;

// Binds the version so that readBody can call the versioned readers and kOld through one
// signature.
Reader atVersion(double version) {
  return [version](BinReader *r, GeomSet **out) { return GeomArchiveRead(version, r, out); };
}
const Reader kOld = [](BinReader *r, GeomSet **out) { return GeomArchiveReadOld(r, out); };

// Reads a body from the bytes with the whole of them as the budget; `left` gets what remained.
int readBody(const Reader &read, const Bytes &bytes, GeomSet **out, uint64_t *left = nullptr) {
  const std::string path = tempPath("r");
  {
    // The inner scope closes the stream, which flushes it, before the file is opened again for
    // reading. Without it the reader could see a short file.
    std::ofstream o(path, std::ios::binary);
    o.write(bytes.data(), std::streamsize(bytes.size()));
  }
  FILE *f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  BinReader r;
  binReaderInit(&r, f, bytes.size());
  const int st = read(&r, out);
  if (left != nullptr) *left = r.remaining;
  std::fclose(f);
  std::remove(path.c_str());
  return st;
}

// Overwrites four bytes in little-endian order whatever the host's own order is. The cast to
// unsigned gives negative values their two's complement bytes: 7 becomes 07 00 00 00 and -1
// becomes FF FF FF FF. The bytes from at to at + 3 must already exist.
void putInt(Bytes &b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(uint32_t(v) >> (8 * i) & 0xFF);
}

// The ring stores mesh pointers as its elements, so the pointer is copied out of the slot. The
// mesh still belongs to the set and goes away with geomFree.
Mesh *meshAt(const GeomSet *set, int i) {
  Mesh *m = nullptr;
  std::memcpy(&m, ringGetAt(set->meshes, i), sizeof m);
  return m;
}

Mesh *faceSet(const char *name, const std::vector<Point3> &p, const std::vector<int32_t> &idx) {
  ElemArray *points = nullptr, *indexes = nullptr;
  EXPECT_EQ(arrayCreateElem(int(sizeof(Point3)), int(p.size()), 0, &points), ST_OK);
  EXPECT_EQ(arrayCreateElem(int(sizeof(int32_t)), int(idx.size()), 0, &indexes), ST_OK);
  for (const Point3 &q : p) arrayAppendElem(&q, points);
  for (int32_t i : idx) arrayAppendElem(&i, indexes);
  Mesh *mesh = nullptr;
  EXPECT_EQ(MESHFaceSetBuildMesh(name, points, indexes, &mesh), ST_OK);
  // The builder leaves both lists to its caller, so they are released here once the mesh is made.
  arrayFree(points);
  arrayFree(indexes);
  return mesh;
}

// The cube of the golden files.
Mesh *cube() {
  Mesh *m = faceSet("Cube", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                    {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                     1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7});
  m->units = 1;
  return m;
}

TEST(GeomArchive, EmptyBodies) {
  GeomSet *set = nullptr;
  ASSERT_EQ(geomCreate(1, 7, &set), ST_OK);
  // The casts give both list entries one type; a bare nullptr next to a GeomSet pointer would not
  // deduce.
  for (const GeomSet *s : {static_cast<const GeomSet *>(nullptr), static_cast<const GeomSet *>(set)}) {
    const Bytes bytes = writeBody(5.2, s);
    // Without meshes only the four-byte mesh count is written; name, units and kind are left out.
    EXPECT_EQ(bytes, Bytes(4, '\0'));
    GeomSet untouched{};
    // A pointer to a local set serves as the marker: a count of zero must leave the output alone,
    // not set it to null.
    GeomSet *back = &untouched;
    EXPECT_EQ(readBody(atVersion(5.2), bytes, &back), ST_OK);
    EXPECT_EQ(back, &untouched);
  }
  geomFree(&set);

  // The older body always carries its header.
  GeomSet *back = nullptr;
  uint64_t left = 1;
  EXPECT_EQ(readBody(kOld, golden("empty_old.bin"), &back, &left), ST_OK);
  EXPECT_EQ(back, nullptr);
  EXPECT_EQ(left, 0u);
}

TEST(GeomArchive, CurrentBodyMatchesTheGoldenFiles) {
  GeomSet *set = nullptr;
  ASSERT_EQ(geomCreate(1, 99, &set), ST_OK);
  std::strcpy(set->name, "Stock");
  // The set takes the mesh over, so the test frees the set alone.
  ASSERT_EQ(geomAddMesh(cube(), set), ST_OK);
  const Bytes bytes = writeBody(5.2, set);
  // In order: the mesh count, the set's 129-byte name and two 4-byte fields, the mesh record's
  // 141-byte head, 8 vertices of 12 bytes and 12 triangles of 12 bytes.
  EXPECT_EQ(bytes.size(), 522u);   // 4 + 129 + 4 + 4 + 141 + 96 + 144
  EXPECT_EQ(bytes, golden("cube_v52.bin"));
  geomFree(&set);

  // Read, then written again byte for byte, at every version of the compact form.
  for (const char *file : {"cube_v52.bin", "stock_v52.bin"}) {
    SCOPED_TRACE(file);
    const Bytes expected = golden(file);
    ASSERT_FALSE(expected.empty());
    for (double version : {3.0, 4.0, 5.0, 5.2}) {
      GeomSet *back = nullptr;
      // Starts at a value other than the expected 0, so the check below shows that the read used
      // up the whole body.
      uint64_t left = 1;
      ASSERT_EQ(readBody(atVersion(version), expected, &back, &left), ST_OK);
      EXPECT_EQ(left, 0u);
      EXPECT_EQ(writeBody(version, back), expected);
      geomFree(&back);
    }
  }

  GeomSet *back = nullptr;
  ASSERT_EQ(readBody(atVersion(5.2), golden("stock_v52.bin"), &back), ST_OK);
  EXPECT_STREQ(back->name, "Turned stock");
  EXPECT_EQ(back->units, 1);
  EXPECT_EQ(back->kind, 99);
  ASSERT_EQ(geomCountMeshes(back), 2);
  EXPECT_STREQ(meshAt(back, 0)->name, "Cube");
  EXPECT_STREQ(meshAt(back, 1)->name, "Square");
  EXPECT_EQ(meshAt(back, 0)->triangleCount, 12);
  // The box is the meshes' box: the square's unused fifth vertex stays out of it.
  EXPECT_EQ(back->box.minX, 0.0);
  EXPECT_EQ(back->box.maxX, 1.0);
  EXPECT_EQ(back->box.maxZ, 1.0);
  EXPECT_EQ(back->state, 0);
  geomFree(&back);
}

TEST(GeomArchive, OlderFormsReadAndWriteBack) {
  struct Case {
    const char *file;
    Reader read;
    double writeVersion;   // 0: not written back
  };
  const Case cases[] = {
      {"square_v25.bin", atVersion(2.5), 2.5},
      {"square_v25.bin", atVersion(2.4), 2.5},     // anything up to 2.5 is the double form
      {"square_v254.bin", atVersion(2.54), 2.54},
      {"square_old.bin", kOld, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = golden(c.file);
    ASSERT_FALSE(bytes.empty());
    GeomSet *set = nullptr;
    uint64_t left = 1;
    ASSERT_EQ(readBody(c.read, bytes, &set, &left), ST_OK);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(left, 0u);
    ASSERT_EQ(geomCountMeshes(set), 1);
    const Mesh *m = meshAt(set, 0);
    EXPECT_STREQ(m->name, "Square");
    EXPECT_EQ(m->triangleCount, 2);
    EXPECT_EQ(set->box.maxX, 1.0);
    EXPECT_EQ(set->box.maxY, 1.0);
    // The body read as 2.4 is written as 2.5 and must still match its file, so both numbers share
    // one layout.
    if (c.writeVersion > 0) {
      EXPECT_STREQ(set->name, "Part");
      EXPECT_EQ(set->kind, 1);
      EXPECT_EQ(writeBody(c.writeVersion, set), bytes);
    } else {
      EXPECT_STREQ(set->name, "Old part");
    }
    geomFree(&set);
  }
}

TEST(GeomArchive, VersionsWithoutAMeshFormAreRefused) {
  GeomSet *set = nullptr;
  ASSERT_EQ(geomCreate(0, 0, &set), ST_OK);
  // The set needs a mesh here, because a set without one has no mesh record whose form could be
  // refused.
  ASSERT_EQ(geomAddMesh(cube(), set), ST_OK);
  for (double version : {1.0, 2.0, 2.52, 3.5, 4.5, std::nan("")}) {
    int status = 0;
    EXPECT_EQ(writeBody(version, set, &status), Bytes()) << version;   // nothing written
    EXPECT_EQ(status, ST_BAD_ARGS);
  }
  EXPECT_EQ(GeomArchiveWrite(5.2, nullptr, set), ST_BAD_ARGS);
  geomFree(&set);

  // A body between 2.5 and 2.54 has no record form: damaged.
  GeomSet *back = nullptr;
  EXPECT_EQ(readBody(atVersion(2.52), golden("square_v25.bin"), &back), ST_READ_FAILED);
  EXPECT_EQ(back, nullptr);
}

TEST(GeomArchive, DamagedBodiesStoreNothing) {
  const Bytes good = golden("stock_v52.bin");
  // Every shortened body fails cleanly (the leak checker watches the partial sets).
  for (size_t n = 0; n < good.size(); ++n) {
    GeomSet *back = nullptr;
    EXPECT_EQ(readBody(atVersion(5.2), good.substr(0, n), &back), ST_READ_FAILED) << n;
    EXPECT_EQ(back, nullptr);
  }
  struct Case {
    const char *what;
    size_t at;
    int32_t value;
  };
  // The last offset adds up to 723: the second record starts at 522, after the cube's 381 bytes,
  // its head takes 141, and five vertices take 60. That is the first corner index, and 7 lies
  // outside 0 to 4.
  const Case cases[] = {
      {"negative count", 0, -1},
      {"more meshes than bytes", 0, 1000000},
      {"second record with a corner outside its vertices", 4 + 129 + 8 + 381 + 141 + 12 * 5, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    putInt(b, c.at, c.value);
    GeomSet *back = nullptr;
    EXPECT_EQ(readBody(atVersion(5.2), b, &back), ST_READ_FAILED);
    EXPECT_EQ(back, nullptr);
  }
  GeomSet *back = nullptr;
  EXPECT_EQ(readBody(atVersion(5.2), good, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(GeomArchiveRead(5.2, nullptr, &back), ST_BAD_ARGS);
}

TEST(GeomArchive, OddButValidBodies) {
  // A name that fills all 129 bytes without a terminator comes back whole.
  Bytes b = golden("cube_v52.bin");
  for (size_t i = 4; i < 4 + 129; ++i) b[i] = 'n';
  GeomSet *back = nullptr;
  ASSERT_EQ(readBody(atVersion(5.2), b, &back), ST_OK);
  // The full length of 129 shows that the name in memory has room for a terminator beyond the
  // bytes of the file.
  EXPECT_EQ(std::strlen(back->name), 129u);
  EXPECT_EQ(writeBody(5.2, back), b);
  geomFree(&back);

  // A compact record without triangles adds no mesh.
  Bytes noTriangles = golden("cube_v52.bin");
  // The triangle count sits 137 bytes into the record, after the vertex count at 133. The resize
  // then drops the 144 triangle bytes, so the body ends right after the vertices.
  putInt(noTriangles, 4 + 129 + 8 + 137, 0);
  noTriangles.resize(4 + 129 + 8 + 141 + 96);
  ASSERT_EQ(readBody(atVersion(5.2), noTriangles, &back), ST_OK);
  // A set is still made here, unlike for a mesh count of zero, since the count in this body is 1.
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(geomCountMeshes(back), 0);
  geomFree(&back);
}

#ifdef SPINDARA_ALLOC_LIMIT
// A record too large for memory: -7 and nothing half-built stays behind.
int readLargeBody() {
  const int n = 40000;   // 40,000 vertices need more than the 1 MiB the allocator hands out
  Bytes b = golden("cube_v52.bin");
  Bytes record = b.substr(4 + 129 + 8);
  // Keeps the record's first 133 bytes and puts a new vertex count and triangle count behind them.
  Bytes big = b.substr(0, 4 + 129 + 8) + record.substr(0, 133);
  big.append(4, '\0');
  putInt(big, big.size() - 4, n);
  big.append(4, '\0');
  putInt(big, big.size() - 4, 1);
  // All 480,000 vertex bytes are really present, so the read cannot fail for lack of data and must
  // get as far as the allocation.
  big.append(size_t(12) * n, '\0');
  big.append(12, '\0');
  GeomSet *back = nullptr;
  const int st = readBody(atVersion(5.2), big, &back);
  return st == ST_NO_MEMORY && back == nullptr ? 0 : 1;
}

TEST(GeomArchive, MemoryShortageFreesThePartialSet) { expectUnderAllocationLimit(readLargeBody); }
#endif

}  // namespace
