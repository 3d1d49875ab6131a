/*
 * Checks the path file reader and writer against an encoder that builds the expected bytes by
 * itself. For reading, the encoder fills a byte string, a named file carries it to disk, and
 * readAll turns it back into records for the tests to compare. For writing, the library produces
 * the file and its bytes are compared with the encoder's. The other cases pin the refusals, the
 * truncated files and the return codes: a read gives nonzero for a record, a write gives 0 for
 * success, a close gives 1.
 */
#include "import/PathFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/bs.h"
#include "support/named_file.h"
#include "support/tmpdir.h"

using testsupport::NamedFile;

namespace {

// An encoder of its own: the layout written out byte by byte in either order.
struct Encoder {
  bool big;
  std::string bytes;

  void i32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    // Takes the bytes at shifts 24, 16, 8, 0 for big-endian and in the reverse order otherwise: 1
    // becomes 00 00 00 01 or 01 00 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(u >> (8 * (big ? 3 - i : i))));
  }
  void f64(double v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(u >> (8 * (big ? 7 - i : i))));
  }
  // Seven integers, 28 bytes: the version, 2 and 0, then the pair 16, -1 twice.
  void header(int32_t version = 1) {
    i32(version), i32(2), i32(0);
    for (int i = 0; i < 2; ++i) i32(16), i32(-1);
  }
  // Repeats the size and type after the payload, so a record costs 16 bytes more than its doubles.
  // Six doubles give a size of 48 and 64 bytes in total.
  void record(int32_t type, const std::vector<double> &payload) {
    i32(static_cast<int32_t>(8 * payload.size())), i32(type);
    for (double v : payload) f64(v);
    i32(static_cast<int32_t>(8 * payload.size())), i32(type);
  }
  void end() {
    for (int i = 0; i < 2; ++i) i32(16), i32(-2);
  }
};

struct Rec {
  int type;
  Point3 p[4];
};

std::vector<Rec> readAll(const char *path) {
  std::vector<Rec> out;
  PathFile *f = ulmo_fsls_io_PathOpen(path, "r");
  EXPECT_NE(f, nullptr);
  if (!f) return out;
  // Marks the points before each read, so a test can tell a coordinate the reader stored from one
  // it left alone.
  const Point3 unset{-9, -9, -9};
  Rec r{0, {unset, unset, unset, unset}};
  while (ulmo_fsls_io_PathRead(f, &r.type, &r.p[0], &r.p[1], &r.p[2], &r.p[3])) {
    out.push_back(r);
    // Without this reset the points of the record before would show through in a record with a
    // shorter payload.
    r = Rec{0, {unset, unset, unset, unset}};
  }
  EXPECT_EQ(ulmo_fsls_io_PathClose(f), 1);
  return out;
}

std::vector<double> seq(int n, double from) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(from + i);
  return v;
}

void writeSample(Encoder *e) {
  e->header();
  e->record(0, {});
  e->record(2, seq(6, 1));
  e->record(3, seq(12, 10));
  e->record(5, {});
  e->record(17, seq(12, 30));
  e->record(4, seq(3, 50));
  e->record(12, seq(2, 60));
  e->record(14, seq(1, 70));
  e->end();
}

TEST(PathFile, BothByteOrdersGiveTheSameRecords) {
  Encoder le{false, {}}, be{true, {}};
  writeSample(&le);
  writeSample(&be);
  NamedFile little(le.bytes, ".pth"), bigFile(be.bytes, ".pth");
  const std::vector<Rec> a = readAll(little.c_str()), b = readAll(bigFile.c_str());
  ASSERT_EQ(a.size(), 8u);
  ASSERT_EQ(b.size(), 8u);
  const int types[8] = {0, 2, 3, 5, 17, 4, 12, 14};
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].type, types[i]);
    EXPECT_EQ(b[i].type, types[i]);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(a[i].p[k].x, b[i].p[k].x);
      EXPECT_EQ(a[i].p[k].y, b[i].p[k].y);
      EXPECT_EQ(a[i].p[k].z, b[i].p[k].z);
    }
  }
  // The payload goes where the table puts it; the rest stays untouched.
  EXPECT_EQ(a[1].p[1].z, 6.0);
  EXPECT_EQ(a[1].p[2].x, -9.0);
  // Type 3 fills four points with 10 to 21, so the last z is 10 + 11.
  EXPECT_EQ(a[2].p[3].z, 21.0);
  EXPECT_EQ(a[3].p[0].x, -9.0) << "type 5 has no payload";
  EXPECT_EQ(a[4].p[3].x, 39.0) << "type 17 reads like type 3";
  EXPECT_EQ(a[5].p[0].z, 52.0);
  EXPECT_EQ(a[6].p[0].y, 61.0);
  EXPECT_EQ(a[6].p[0].z, -9.0);
  EXPECT_EQ(a[7].p[0].x, 70.0);
  EXPECT_EQ(a[7].p[0].y, -9.0);
}

TEST(PathFile, OpeningRefusesWhatIsNoPathFile) {
  Encoder v2le{false, {}}, v2be{true, {}}, shortHeader{false, {}};
  v2le.header(2);
  v2be.header(2);
  shortHeader.i32(1);
  NamedFile a(v2le.bytes, ".pth"), b(v2be.bytes, ".pth"), c(shortHeader.bytes, ".pth");
  // A complete file, so the two mode cases below can fail by their mode alone.
  NamedFile ok([] {
    Encoder e{false, {}};
    e.header();
    e.end();
    return e.bytes;
  }(), ".pth");
  struct Case {
    const char *name;
    const char *path;
    const char *mode;
  } cases[] = {
      {"version 2", a.c_str(), "r"},
      {"version 2 big-endian", b.c_str(), "r"},
      {"header cut short", c.c_str(), "r"},
      {"missing file", "/nonexistent/x.pth", "r"},
      {"null path", nullptr, "r"},
      {"empty path", "", "r"},
      {"other mode", ok.c_str(), "a"},
      {"null mode", ok.c_str(), nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(ulmo_fsls_io_PathOpen(k.path, k.mode), nullptr);
  }
  PathFile *f = ulmo_fsls_io_PathOpen(ok.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  int type = 0;
  EXPECT_EQ(ulmo_fsls_io_PathRead(f, &type, nullptr, nullptr, nullptr, nullptr), 0) << "the end marker";
  EXPECT_EQ(ulmo_fsls_io_PathRead(nullptr, &type, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ulmo_fsls_io_PathClose(f), 1);
  EXPECT_EQ(ulmo_fsls_io_PathClose(nullptr), 0);
}

TEST(PathFile, ACutShortRecordOrAMissingEndMarkerEndsTheReading) {
  Encoder cut{false, {}}, open{true, {}};
  cut.header();
  cut.record(2, seq(6, 1));
  cut.record(3, seq(12, 1));
  // The second record takes 8 + 96 + 8 = 112 bytes. Cutting 20 removes its closing 8 and the last
  // 12 of its payload, so just the first record comes out.
  cut.bytes.resize(cut.bytes.size() - 20);
  open.header();
  open.record(2, seq(6, 1));
  open.record(0, {});
  NamedFile a(cut.bytes, ".pth"), b(open.bytes, ".pth");
  EXPECT_EQ(readAll(a.c_str()).size(), 1u);
  EXPECT_EQ(readAll(b.c_str()).size(), 2u);
}

TEST(PathFile, WriterMatchesTheLayoutAndKeepsTheOldFileOnMisuse) {
  testsupport::TempDir dir;
  const std::string path = dir.at("w.pth");
  PathFile *f = ulmo_fsls_io_PathOpen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  const Point3 p[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  EXPECT_EQ(ulmo_fsls_io_PathWrite(f, 0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ulmo_fsls_io_PathWrite(f, 2, &p[0], &p[1], nullptr, nullptr), 0);
  EXPECT_EQ(ulmo_fsls_io_PathWrite(f, 3, &p[0], &p[1], &p[2], &p[3]), 0);
  // Type -2 is the end marker's and is refused as a record. The byte comparison below shows that
  // the refused call leaves nothing in the file.
  EXPECT_NE(ulmo_fsls_io_PathWrite(f, -2, nullptr, nullptr, nullptr, nullptr), 0);
  int type = 0;
  EXPECT_EQ(ulmo_fsls_io_PathRead(f, &type, nullptr, nullptr, nullptr, nullptr), 0) << "not open for reading";
  EXPECT_TRUE(dir.files().size() == 1 && dir.files()[0] != "w.pth") << "only a temporary file so far";
  EXPECT_EQ(ulmo_fsls_io_PathClose(f), 1);

  // The expected bytes are little-endian and finish with the end marker, which the test does not
  // write itself: the writer has to add it.
  Encoder e{false, {}};
  e.header();
  e.record(0, {});
  e.record(2, seq(6, 1));
  e.record(3, seq(12, 1));
  e.end();
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), e.bytes);

  auto *bad = new PathFile{nullptr, 1, 2, 0, 'x', nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(ulmo_fsls_io_PathClose(bad), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ulmo_fsls_io_PathClose() :ILLEGAL RWmode\n");
}

}  // namespace
