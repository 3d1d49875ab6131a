/*
 * Checks the stock section of an archive across its versions, from 1.0 to 5.2. Sections are either
 * written by StockArchiveWrite or assembled byte by byte with head, grid and topologyMesh, and
 * readAt sends them to the reader that fits the version. Successful reads are mostly checked for
 * leaving no byte over, since a wrong layout would leave some behind or run short. Damaged or cut
 * sections must give ST_READ_FAILED and no stock. The last test makes sure that a path stored in a
 * section never leads to the file it names being changed or removed.
 */
#include "machining/StockArchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/geom.h"
#include "core/mesh.h"
#include "core/mesharchive.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/stock.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"
#include "support/golden_bytes.h"
#include "support/part_bytes.h"
#include "support/trace_build.h"

namespace {

using testsupport::Bytes;
using testsupport::readBytes;
using testsupport::writtenBy;

// Frees the stock on every way out of a test, including the early return of a failed ASSERT.
struct OwnedStock {
  Stock *s = nullptr;
  ~OwnedStock() { stockFree(&s); }
};

// The ring holds mesh pointers as its elements, so ringGetAt yields the address of a pointer,
// which is copied out here. The mesh still belongs to the set, and the set must have at least one.
Mesh *firstMesh(const GeomSet *set) {
  Mesh *mesh = nullptr;
  std::memcpy(&mesh, ringGetAt(set->meshes, 0), sizeof mesh);
  return mesh;
}

// One block mesh in the full topology form with doubles.
std::string topologyMesh() {
  GeomSet *set = nullptr;
  const BBox box{0, 0, 0, 2, 3, 4};
  const Point3 none{0, 0, 0};
  EXPECT_EQ(geomCreateBlock(&box, &none, &set), ST_OK);
  // The bytes have to be taken before geomFree, because the mesh being written lives in the set.
  const std::string bytes = writtenBy([set](SafeWriter *w) { mesharchiveWriteTopology(w, firstMesh(set)); });
  geomFree(&set);
  return bytes;
}

// Fields 1 to 9 of the section.
Bytes head(const std::string &modelPath, int32_t kind = STOCK_BOX) {
  // Offsets that the tests below rely on: two int32s (8), six box doubles (56), three margins
  // (80), the offset distance (88) and two int32s (96). The path length is thus at 96 and the path
  // itself at 100.
  Bytes b;
  b.i32(kind).i32(1);
  for (double v : {0.0, 0.0, 0.0, 10.0, 20.0, 5.0}) b.f64(v);
  b.f64(1).f64(2).f64(3).f64(0.5).i32(7).i32(1);
  // The length counts the terminator, so "abc" is stored as 4 and an empty path as 1 with a single
  // zero byte.
  b.i32(int32_t(modelPath.size() + 1)).raw(modelPath).raw(std::string(1, '\0'));
  return b;
}

// A grid block of nx x ny cells; heights 1, 2, 3, ...; flags 0.
Bytes grid(int32_t nx, int32_t ny, bool doubles) {
  // The fixed part is 116 bytes, with nx at 84, ny at 88 and the first height at 116. Heights come
  // before flags, as two separate runs. For 3 x 2 cells that makes 116 + 48 + 24 = 188 bytes with
  // doubles and 164 with floats.
  Bytes b;
  b.i32(4).i32(3).i32(1);
  for (double v : {0.0, 0.0, 0.0, double(nx), double(ny), 1.0}) b.f64(v);
  b.f64(1).f64(1).f64(1).i32(nx).i32(ny).f64(0.001).f64(0).f64(0);
  for (int k = 0; k < nx * ny; ++k) doubles ? b.f64(k + 1) : b.f32(float(k + 1));
  for (int k = 0; k < nx * ny; ++k) b.i32(0);
  return b;
}

// Versions 1.0, 1.5 and 2.0 have entry points of their own that take no version number. When left
// is given, it receives the number of bytes the reader did not consume.
int readAt(double version, const std::string &bytes, Stock **out, uint64_t *left = nullptr) {
  return readBytes(bytes, [&](BinReader *r) {
    if (version == 1.0) return StockArchiveReadV1(r, out);
    if (version == 1.5 || version == 2.0) return StockArchiveReadV2(r, out);
    return StockArchiveRead(version, r, out);
  }, left);
}

TEST(StockArchive, RoundTripAtTheCurrentVersion) {
  testsupport::OwnedList profile({{{0, 0, 0}, {5, 0, 0}, {5, 0, 20}, {0, 0, 20}, {0, 0, 0}}});
  OwnedStock stock;
  ASSERT_EQ(stockCreate(1, STOCK_TURN_PROFILE, nullptr, nullptr, nullptr, nullptr, &profile.list, nullptr,
                        "/tmp/ZQStock-a.grd", &stock.s),
            ST_OK);
  stock.s->offsetDistance = 0.25;
  const std::string bytes = writtenBy([&](SafeWriter *w) { EXPECT_EQ(StockArchiveWrite(5.2, w, stock.s), ST_OK); });
  // n = 19 for the 18 characters of the path, then the path with its terminator.
  EXPECT_EQ(testsupport::i32At(bytes, 96), 19);
  EXPECT_EQ(bytes.substr(100, 19), std::string("/tmp/ZQStock-a.grd", 19));
  EXPECT_EQ(testsupport::i32At(bytes, 119), 0) << "no model block at the current version";

  OwnedStock back;
  // Starts at 1 so that the 0 expected below has to come from the read.
  uint64_t left = 1;
  ASSERT_EQ(readAt(5.2, bytes, &back.s, &left), ST_OK);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(back.s->kind, STOCK_TURN_PROFILE);
  EXPECT_EQ(back.s->metric, 1);
  EXPECT_EQ(std::memcmp(&back.s->box, &stock.s->box, sizeof(BBox)), 0);
  EXPECT_EQ(back.s->margins.y, stock.s->margins.y);
  EXPECT_EQ(back.s->offsetDistance, 0.25);
  EXPECT_EQ(back.s->stamp, stock.s->stamp);
  EXPECT_EQ(back.s->useGeometryBox, 1);
  ASSERT_NE(back.s->geometry, nullptr);
  EXPECT_EQ(geomCountMeshes(back.s->geometry), 1);
  ASSERT_NE(back.s->profile, nullptr);
  EXPECT_EQ(ringCount(back.s->profile), ringCount(stock.s->profile));
  ASSERT_NE(back.s->snapshot, nullptr);
  EXPECT_EQ(back.s->model, nullptr);
  // The stored path is not taken over: the stock read back names a different file, and that file
  // exists.
  EXPECT_NE(std::string(back.s->modelPath), "/tmp/ZQStock-a.grd") << "a file of its own";
  EXPECT_EQ(access(back.s->modelPath, F_OK), 0);

  // Without a profile the section ends with hasProfile 0; read back there is none.
  ringFree(&stock.s->profile);
  const std::string plain = writtenBy([&](SafeWriter *w) { EXPECT_EQ(StockArchiveWrite(5.2, w, stock.s), ST_OK); });
  // The profile flag is the last int32 of the section, so it can be found from the end.
  EXPECT_EQ(testsupport::i32At(plain, plain.size() - 4), 0);
  OwnedStock noProfile;
  ASSERT_EQ(readAt(5.2, plain, &noProfile.s), ST_OK);
  EXPECT_EQ(noProfile.s->profile, nullptr);
}

TEST(StockArchive, GridModelsAtTheVersionsThatStoreThem) {
  // A grid model goes out as doubles up to 2.5 and floats up to 3; read back it is consumed and
  // dropped. The simulation model record of 4.0 and 5.x is read into the stock's model.
  OwnedStock stock;
  const BBox box{0, 0, 0, 1, 1, 1};
  const Point3 none{0, 0, 0};
  ASSERT_EQ(stockCreate(0, STOCK_BOX, &box, &none, nullptr, nullptr, nullptr, nullptr, "", &stock.s), ST_OK);
  GBuff *g = nullptr;
  ASSERT_EQ(GBUFFCreateForStock(&box, &none, 0.001, 0.5, &g), ST_OK);
  ASSERT_EQ(CutSimCreateGridModel(&g, &stock.s->model), ST_OK);
  // With no geometry, that part of the section shrinks to one int32, which keeps the expected size
  // below simple.
  geomFree(&stock.s->geometry);
  const int32_t cells = stock.s->model->grid->cellCapacity;
  for (double version : {2.5, 3.0}) {
    SCOPED_TRACE(version);
    const std::string bytes =
        writtenBy([&](SafeWriter *w) { EXPECT_EQ(StockArchiveWrite(version, w, stock.s), ST_OK); });
    // 100 bytes up to the path, 1 for the terminator of the empty path and 4 for the flag that
    // announces a model.
    const size_t modelAt = 100 + 1 + 4;   // after the empty path
    EXPECT_EQ(testsupport::i32At(bytes, modelAt - 4), 1);
    // A height of 8 or 4 bytes plus a 4-byte flag: 12 bytes a cell at 2.5 and 8 at 3.0.
    const size_t perCell = (version == 2.5 ? 8 : 4) + 4;
    EXPECT_EQ(bytes.size(), modelAt + 116 + perCell * size_t(cells) + 4 /* empty geometry */);
    OwnedStock back;
    uint64_t left = 1;
    ASSERT_EQ(readAt(version, bytes, &back.s, &left), ST_OK);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(back.s->model, nullptr);
  }
  for (double version : {4.0, 5.0}) {
    const std::string model = writtenBy([&](SafeWriter *w) { EXPECT_EQ(CutSimWriteArchive(stock.s->model, w), ST_OK); });
    // The 1 announces the model record and the closing 0 is an empty geometry. Neither version has
    // a profile flag after it.
    const std::string bytes = head("").i32(1).raw(model).i32(0).b;
    OwnedStock back;
    uint64_t left = 1;
    ASSERT_EQ(readAt(version, bytes, &back.s, &left), ST_OK);
    EXPECT_EQ(left, 0u);
    ASSERT_NE(back.s->model, nullptr);
    ASSERT_NE(back.s->model->grid, nullptr);
    EXPECT_EQ(back.s->model->grid->cellCapacity, cells);
  }
}

TEST(StockArchive, OlderSectionLayouts) {
  const std::string mesh = topologyMesh();
  struct Case {
    const char *name;
    double version;
    std::string bytes;
    int meshes;
  };
  // From 2.5 on, a flag tells whether a model block follows the path; in 1.0, 1.5 and 2.0 the grid
  // comes straight after it. The int32 behind that grid tells whether a mesh is stored: at once in
  // 1.0, but after a 129-byte text and two more int32s in 1.5 and 2.0.
  const Case cases[] = {
      {"5.0 ends after the geometry", 5.0, head("a").i32(0).i32(0).b, 0},
      {"3.0 float grid", 3.0, head("a").i32(1).raw(grid(3, 2, false).b).i32(0).b, 0},
      {"2.5 double grid", 2.5, head("a").i32(1).raw(grid(3, 2, true).b).i32(0).b, 0},
      {"2.0", 2.0, head("a").raw(grid(3, 2, true).b).i32(1).text("old", 129).i32(0).i32(0).raw(mesh).b, 1},
      {"1.5", 1.5, head("a").raw(grid(1, 1, true).b).i32(0).text("", 129).i32(0).i32(0).b, 0},
      {"1.0 with a mesh", 1.0, head("a").raw(grid(3, 2, true).b).i32(1).raw(mesh).b, 1},
      {"1.0 without a mesh", 1.0, head("a").raw(grid(2, 2, true).b).i32(0).b, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedStock back;
    uint64_t left = 1;
    ASSERT_EQ(readAt(c.version, c.bytes, &back.s, &left), ST_OK);
    EXPECT_EQ(left, 0u) << "every byte of the section consumed";
    EXPECT_EQ(back.s->kind, STOCK_BOX);
    EXPECT_EQ(back.s->box.maxY, 20);
    EXPECT_EQ(back.s->offsetDistance, 0.5);
    // The grids in these sections are read past and not kept, so no model may appear.
    EXPECT_EQ(back.s->model, nullptr);
    EXPECT_EQ(geomCountMeshes(back.s->geometry), c.meshes);
    ASSERT_NE(back.s->snapshot, nullptr);
  }
}

TEST(StockArchive, HostileSectionsAreDamage) {
  const float nan = std::nanf("");
  Bytes nanHeight = head("a").i32(1);
  {
    Bytes g = grid(1, 1, false);
    // 116 is the offset of the first height, here the single float of a 1 x 1 grid.
    std::memcpy(g.b.data() + 116, &nan, 4);
    nanHeight.raw(g.b).i32(0);
  }
  // The path really takes 4 bytes. Overwriting its length at 96 leaves the rest of the section as
  // it was, so a length of 1000 meets only 12 remaining bytes.
  auto withPathLength = [](int32_t n) {
    Bytes b = head("abc");
    testsupport::putI32(b.b, 96, n);
    return b.i32(0).i32(0).b;
  };
  // The block keeps the data of one cell whatever the counts claim. 65536 x 65536 is 2^32, which
  // wraps to 0 in 32 bits; 46341 x 46341 is 2147488281, just above the largest int32.
  auto withCounts = [](int32_t nx, int32_t ny) {
    Bytes g = grid(1, 1, false);
    testsupport::putI32(g.b, 84, nx);
    testsupport::putI32(g.b, 88, ny);
    return head("a").i32(1).raw(g.b).i32(0).b;
  };
  struct Case {
    const char *name;
    std::string bytes;
  };
  const Case cases[] = {
      {"path length 0", withPathLength(0)},
      {"path length 1025", withPathLength(1025)},
      {"negative path length", withPathLength(-4)},
      {"path longer than the section", withPathLength(1000)},
      {"nx 0", withCounts(0, 1)},
      {"ny negative", withCounts(1, -1)},
      {"cell count beyond 32 bits", withCounts(65536, 65536)},
      {"cell count beyond the section", withCounts(46341, 46341)},
      {"a height that is no number", nanHeight.b},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Stock *stock = nullptr;
    EXPECT_EQ(readAt(3.0, c.bytes, &stock), ST_READ_FAILED);
    // Unlike MachineRead, a failed read here hands nothing to the caller.
    EXPECT_EQ(stock, nullptr);
  }
  // Every cut-short section of each layout.
  const std::string mesh = topologyMesh();
  const std::pair<double, std::string> whole[] = {
      {5.2, head("ab").i32(1).raw(grid(2, 2, false).b).i32(0).i32(0).b},
      {4.0, head("ab").i32(0).i32(0).b},
      {2.0, head("ab").raw(grid(2, 1, true).b).i32(1).text("", 129).i32(0).i32(0).raw(mesh).b},
      {1.0, head("ab").raw(grid(2, 1, true).b).i32(1).raw(mesh).b},
  };
  for (const auto &[version, bytes] : whole) {
    // The loop stops one byte before the full size, so each input is a true prefix, starting with
    // the empty one.
    for (size_t n = 0; n < bytes.size(); ++n) {
      Stock *stock = nullptr;
      const int status = readAt(version, bytes.substr(0, n), &stock);
      ASSERT_EQ(status, ST_READ_FAILED) << version << " cut at " << n;
      ASSERT_EQ(stock, nullptr);
    }
  }
}

TEST(StockArchive, AModelPathReadFromAFileIsNeverWrittenOrDeleted) {
  // mkstemp writes the final name over the X characters, so this must be a writable array.
  char name[] = "/tmp/userfileXXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "keep", 4), 4);
  close(fd);
  for (double version : {1.0, 2.0, 3.0, 5.2}) {
    SCOPED_TRACE(version);
    // The last form ends in three zeros for model, geometry and profile. At 3.0 the third is not
    // part of the section; it stays unread, and this test does not ask how much is left.
    const std::string bytes = version == 1.0   ? head(name).raw(grid(1, 1, true).b).i32(0).b
                              : version == 2.0 ? head(name).raw(grid(1, 1, true).b).i32(0).text("", 129).i32(0).i32(0).b
                                               : head(name).i32(0).i32(0).i32(0).b;
    Stock *stock = nullptr;
    ASSERT_EQ(readAt(version, bytes, &stock), ST_OK);
    EXPECT_STRNE(stock->modelPath, name);
    // Copied first, because the path string goes away with the stock.
    const std::string own = stock->modelPath;
    stockFree(&stock);
    EXPECT_NE(access(own.c_str(), F_OK), 0) << "its own file goes with it";
    std::ifstream in(name);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
  }
  std::remove(name);
}

}  // namespace
