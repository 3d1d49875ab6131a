/*
 * Checks two ways of storing traces: binary records, whose layout depends on a version number, and
 * text region files made of START and END blocks. Tables of points become traces through makeTrace
 * and makeList, go through the writers into a temporary folder, and are compared with golden bytes
 * before being read back and compared as points. Malformed input is spelled out by hand, as bytes
 * or as text, so the readers are also tested without the writers. The fixture gives each test its
 * own folder, while each test frees the traces and lists it builds or receives.
 */
#include "trace/trace_record.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/status.h"
#include "support/trace_build.h"

namespace {

using testsupport::P;
using testsupport::listOf;
using testsupport::pointsOf;
using testsupport::traceOf;

constexpr int A = TRACE_POINT_ARC;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const std::string kData = std::string(SPINDARA_TEST_DATA) + "/trace/";

// Fields the files do not keep.
const TracePoint kUnkept = [] {
  TracePoint r{};
  // These values are not zero, so that a stored field which ought to be left out can be told from
  // one that was zero anyway.
  r.value = 9.0;
  r.contact1 = Point3{1, 2, 3};
  r.normal = Point3{0, 0, 1};
  return r;
}();

Trace *makeTrace(const std::vector<P> &points) { return traceOf(points, kUnkept); }

TraceList makeList(const std::vector<std::vector<P>> &traces) { return listOf(traces, kUnkept); }

// Every field but x, y, z and flags reads as zero.
bool onlyFilePartsSet(const Trace *trace) {
  // The points form a ring, so the walk ends on meeting its first node again. The trace must hold
  // at least one point, because the first node is read before any check.
  auto *first = static_cast<RingNode *>(trace->used);
  RingNode *node = first;
  do {
    TracePoint r = *static_cast<const TracePoint *>(node->data);
    // The four parts that a record does carry are cleared in a copy, so one comparison with a zero
    // point covers all the remaining fields without naming them, and the trace itself stays
    // unchanged.
    r.x = r.y = r.z = 0;
    r.flags = 0;
    const TracePoint zero{};
    if (std::memcmp(&r, &zero, sizeof r) != 0) return false;
    node = node->next;
  } while (node != first);
  return true;
}

// Copies a circular list into plain vectors in list order, so that whole lists can be compared
// with ==. A null list gives an empty vector, which differs from a list holding one trace without
// points: that gives a vector with one empty entry. Each node is also expected to have a stamp of
// 0.
std::vector<std::vector<P>> listPoints(TraceList list) {
  std::vector<std::vector<P>> out;
  auto *head = static_cast<TraceListNode *>(list);
  if (!head) return out;
  TraceListNode *node = head;
  do {
    EXPECT_EQ(node->stamp, 0);
    out.push_back(pointsOf(node->trace));
    node = node->next;
  } while (node != head);
  return out;
}

// Gives an empty string for a file that cannot be opened, so tests that compare with a golden file
// first assert that it is not empty. Binary mode keeps line ends as they are stored.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The stream is closed on return, so the bytes are on file before a
// reader opens the path.
void spit(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Little-endian record bytes, built without the code under test.
struct Bytes {
  std::string data;
  Bytes &i32(int32_t v) {
    // The shifts work on the unsigned pattern, so negative counts are split like any other value.
    // The lowest byte goes first: 258 becomes 02 01 00 00, and -1 becomes four FF bytes.
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>(u >> (8 * i)));
    return *this;
  }
  Bytes &f64(double v) {
    uint64_t u;
    // Copies the bit pattern instead of converting the number, so NaN, the infinities and -0.0
    // reach the record exactly. The shifts then fix the byte order whatever the order of the host.
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<char>(u >> (8 * i)));
    return *this;
  }
  Bytes &point(double x, double y, double z) { return f64(x).f64(y).f64(z); }
  Bytes &raw(const std::string &s) {
    data += s;
    return *this;
  }
};

// Gives each test a fresh folder and removes it afterwards with the files in it. Since a test
// starts with an empty folder, filesInDir can show whether a save left something behind.
class TraceFiles : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/spindara_tracerecXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // The files go first because rmdir removes only an empty folder. The sweep does not enter
    // subfolders, so tests must put their files directly in dir.
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") std::remove((dir + "/" + name).c_str());
      }
      closedir(d);
    }
    rmdir(dir.c_str());
  }
  // Counts the entries whose names do not start with a dot, which leaves out "." and ".." as well.
  // After a save to one path a result of 1 means that only the target is there.
  int filesInDir() const {
    int n = 0;
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d)) n += e->d_name[0] != '.';
      closedir(d);
    }
    return n;
  }
  // Runs `read` on a reader over the bytes; the budget is the whole content.
  template <typename Read>
  int readBytes(const std::string &bytes, Read read, uint64_t budget = UINT64_MAX) {
    const std::string path = dir + "/record.bin";
    spit(path, bytes);
    FILE *f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    BinReader reader;
    // UINT64_MAX stands for "no budget given" and is replaced by the size of the content. A
    // smaller budget lets a test stop the reader before the end of the file.
    binReaderInit(&reader, f, budget == UINT64_MAX ? bytes.size() : budget);
    const int st = read(&reader);
    std::fclose(f);
    return st;
  }
};

// --- trace records -----------------------------------------------------------------------

const std::vector<P> kRecordPoints = {
    {0, 0, 0}, {1.5, -2.25, 0.125, A | TRACE_POINT_WALL}, {3, 0, -1, TRACE_POINT_OPEN_EDGE}, {1e-3, 1e6, 0}};

// Runs the same four points through three versions. With flags a record takes 4 + 4 * (24 + 4) =
// 116 bytes, without them 4 + 4 * 24 = 100. The written bytes are checked twice, against a stored
// file and against bytes assembled here, so a failure shows whether the layout or the golden file
// moved.
TEST_F(TraceFiles, RecordMatchesGoldenBytesAndRoundTrips) {
  struct Case {
    const char *golden;
    double version;
    bool keepsFlags;
  };
  for (const Case &c : {Case{"trace_v4.bin", 4.0, true}, Case{"trace_v5_2.bin", 5.2, true},
                        Case{"trace_v3.bin", 3.0, false}}) {
    SCOPED_TRACE(c.golden);
    Trace *trace = makeTrace(kRecordPoints);
    const std::string path = dir + "/out.bin";
    SafeWriter w;
    ASSERT_EQ(safeWriterOpen(path.c_str(), &w), ST_OK);
    EXPECT_EQ(traceWrite(c.version, &w, trace), ST_OK);
    ASSERT_EQ(safeWriterCommit(&w), ST_OK);
    const std::string written = slurp(path);
    // Version 5.2 is held to the 4.0 bytes, since the layout is the same from 4.0 on. The golden
    // member of the case only labels the failure message.
    const std::string golden = slurp(kData + (c.version >= 4 ? "trace_v4.bin" : "trace_v3.bin"));
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(written, golden);
    ringFree(&trace);

    // The layout: count, then per point x, y, z and (from 4.0) the flags.
    Bytes expected;
    expected.i32(4);
    for (const P &p : kRecordPoints) {
      expected.point(p.x, p.y, p.z);
      if (c.keepsFlags) expected.i32(p.flags);
    }
    EXPECT_EQ(written, expected.data);

    Trace *back = nullptr;
    EXPECT_EQ(readBytes(written, [&](BinReader *r) { return traceRead(c.version, r, &back); }), ST_OK);
    ASSERT_NE(back, nullptr);
    std::vector<P> want = kRecordPoints;
    if (!c.keepsFlags)
      for (P &p : want) p.flags = 0;  // old records hold only lines
    EXPECT_EQ(pointsOf(back), want);
    EXPECT_TRUE(onlyFilePartsSet(back));
    ringFree(&back);
  }
}

// Several writes go to one writer, and the file is then compared as a whole. Only the empty trace
// may contribute, so the result is a single count of 0, four bytes long. This also shows that the
// refused trace left neither its count nor its valid first point behind.
TEST_F(TraceFiles, RecordWriterEdges) {
  const std::string path = dir + "/out.bin";
  SafeWriter w;
  ASSERT_EQ(safeWriterOpen(path.c_str(), &w), ST_OK);
  EXPECT_EQ(traceWrite(4.0, &w, nullptr), ST_OK);  // writes nothing
  Trace *empty = makeTrace({});
  EXPECT_EQ(traceWrite(4.0, &w, empty), ST_OK);    // a count of 0
  // A point that could not be read back is refused before anything is written.
  Trace *bad = makeTrace({{0, 0, 0}, {kNaN, 1, 0}});
  EXPECT_EQ(traceWrite(4.0, &w, bad), ST_BAD_ARGS);
  ASSERT_EQ(safeWriterCommit(&w), ST_OK);
  EXPECT_EQ(slurp(path), Bytes().i32(0).data);
  EXPECT_EQ(traceWrite(4.0, nullptr, empty), ST_BAD_ARGS);
  ringFree(&empty);
  ringFree(&bad);

  if (access("/dev/full", W_OK) == 0) {
    SafeWriter full;
    // The writer is filled in by hand and never committed, so the test closes the stream itself.
    // Every write to /dev/full fails for lack of space, and without buffering the failure shows up
    // in the write call and not later at a flush.
    full.file = std::fopen("/dev/full", "wb");
    ASSERT_NE(full.file, nullptr);
    std::setvbuf(full.file, nullptr, _IONBF, 0);
    Trace *trace = makeTrace(kRecordPoints);
    EXPECT_EQ(traceWrite(4.0, &full, trace), ST_WRITE_FAILED);
    ringFree(&trace);
    std::fclose(full.file);
  }
}

// Only the height is forgiving: NaN, either infinity and -DBL_MAX read as 0 and the record stays
// valid, while a bad x or y makes the whole read fail, as DamagedRecordsHandOutNothing shows. The
// value -1.7e308 is just inside the range, as DBL_MAX is about 1.798e308, and is kept.
TEST_F(TraceFiles, RecordHeightsThatAreNoNumberReadAsZero) {
  const std::vector<std::pair<double, double>> cases = {
      {kNaN, 0}, {-kInf, 0}, {kInf, 0}, {-DBL_MAX, 0}, {-1.7e308, -1.7e308}, {5.5, 5.5}, {-0.0, -0.0}};
  for (const auto &[stored, read] : cases) {
    SCOPED_TRACE(stored);
    Trace *trace = nullptr;
    const std::string bytes = Bytes().i32(1).point(1, 2, stored).i32(0).data;
    EXPECT_EQ(readBytes(bytes, [&](BinReader *r) { return traceRead(4.0, r, &trace); }), ST_OK);
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(pointsOf(trace), (std::vector<P>{{1, 2, read}}));
    ringFree(&trace);
  }
}

TEST_F(TraceFiles, DamagedRecordsHandOutNothing) {
  struct Case {
    const char *name;
    std::string bytes;
    double version;
  };
  // These 28 bytes are a full record for version 3.0, but version 4.0 needs four more for the
  // flags. The same bytes therefore serve as a truncated record in the table.
  const Bytes onePoint = Bytes().i32(1).point(1, 2, 3);
  // Each case must fail for the reason in its name, so the bytes follow the layout of the version
  // beside them. The two-byte string needs its explicit length because it contains a NUL. With the
  // int32 maximum as count, the points would take 2147483647 * 24 bytes, a product that does not
  // fit in 32 bits.
  const std::vector<Case> cases = {
      {"count cut short", std::string("\x01\x00", 2), 4.0},
      {"no point after the count", Bytes().i32(1).data, 3.0},
      {"point cut short", Bytes().i32(2).point(1, 2, 3).f64(4).f64(5).data, 3.0},
      {"flags missing", onePoint.data, 4.0},
      {"count beyond the bytes", Bytes().i32(1000).point(1, 2, 3).i32(0).data, 4.0},
      {"count of int32 max", Bytes().i32(INT32_MAX).point(1, 2, 3).data, 3.0},
      {"x not a number", Bytes().i32(1).point(kNaN, 2, 3).data, 3.0},
      {"y infinite", Bytes().i32(2).point(0, 0, 0).point(1, -kInf, 3).data, 3.0},
      {"x infinite in a later point", Bytes().i32(2).point(0, 0, 0).i32(0).point(kInf, 0, 0).i32(0).data, 4.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The output starts at a real trace, so a reader that set it to null or to a half-built trace
    // on failure would be noticed. The test still owns this trace and frees it.
    Trace *untouched = makeTrace({{7, 7, 7}});
    Trace *out = untouched;
    EXPECT_EQ(readBytes(c.bytes, [&](BinReader *r) { return traceRead(c.version, r, &out); }), ST_READ_FAILED);
    EXPECT_EQ(out, untouched);
    ringFree(&untouched);
  }
  // The reader keeps to its budget even when the file holds more.
  Trace *out = nullptr;
  const std::string two = Bytes().i32(2).point(1, 2, 3).point(4, 5, 6).data;
  // The budget of 28 bytes covers the count and the first point, while the file holds 52. The
  // second point is there to be read, but the call must fail and hand out nothing.
  EXPECT_EQ(readBytes(two, [&](BinReader *r) { return traceRead(3.0, r, &out); }, 4 + 24), ST_READ_FAILED);
  EXPECT_EQ(out, nullptr);
}

// A count of zero or less is a valid record without a trace, not an error, and the output keeps
// its old value. A null reader counts as success in the same way. Callers therefore have to set
// their output before the call and cannot tell from the status whether they got a trace.
TEST_F(TraceFiles, EmptyRecordsAndNullFileLeaveTheOutputAlone) {
  Trace *untouched = makeTrace({{7, 7, 7}});
  for (int32_t count : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(count);
    Trace *out = untouched;
    EXPECT_EQ(readBytes(Bytes().i32(count).data, [&](BinReader *r) { return traceRead(4.0, r, &out); }), ST_OK);
    EXPECT_EQ(out, untouched);
    // The pointer serves only as a recognisable value here. It is not a real list, so it may be
    // compared but not walked or freed as one.
    TraceList list = reinterpret_cast<TraceList>(untouched);
    EXPECT_EQ(readBytes(Bytes().i32(count).data, [&](BinReader *r) { return traceListRead(4.0, r, &list); }), ST_OK);
    EXPECT_EQ(list, reinterpret_cast<TraceList>(untouched));
  }
  Trace *out = untouched;
  EXPECT_EQ(traceRead(4.0, nullptr, &out), ST_OK);
  EXPECT_EQ(out, untouched);
  TraceList list = nullptr;
  EXPECT_EQ(traceListRead(4.0, nullptr, &list), ST_OK);
  EXPECT_EQ(list, nullptr);
  ringFree(&untouched);
}

TEST_F(TraceFiles, TraceListSkipsEmptyRecordsAndClosesNearlyClosedTraces) {
  // Three traces, the second without points; the first ends 5e-13 from its start, the third 1e-11.
  const std::string bytes = Bytes()
                                .i32(3)
                                .i32(4)
                                .point(0, 0, 1)
                                .point(10, 0, 1)
                                .point(10, 10, 1)
                                .point(5e-13, 0, 1)
                                .i32(0)
                                .i32(3)
                                .point(0, 0, 0)
                                .point(1, 1, 0)
                                .point(0, 1e-11, 0)
                                .data;
  // The end of the first trace lies within the closing tolerance, so an exact copy of the start is
  // appended and four points become five; the near point itself stays. At 1e-11 the gap is too
  // large and the third trace keeps its three points.
  TraceList list = nullptr;
  EXPECT_EQ(readBytes(bytes, [&](BinReader *r) { return traceListRead(3.0, r, &list); }), ST_OK);
  const auto traces = listPoints(list);
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces[0], (std::vector<P>{{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {5e-13, 0, 1}, {0, 0, 1}}));
  EXPECT_EQ(traces[1], (std::vector<P>{{0, 0, 0}, {1, 1, 0}, {0, 1e-11, 0}}));
  traceFreeList(&list);
}

// In the last two cases good traces come before the damage, so the reader already holds some when
// it fails. It must release them itself, because the caller gets a null list and has nothing to
// free.
TEST_F(TraceFiles, DamagedTraceListFreesEverythingRead) {
  struct Case {
    const char *name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"count cut short", std::string("\x02", 1)},
      {"count beyond the bytes", Bytes().i32(1 << 30).i32(0).data},
      {"third trace cut short", Bytes().i32(3).i32(1).point(1, 1, 1).i32(1).point(2, 2, 2).i32(2).point(3, 3, 3).data},
      {"second trace damaged", Bytes().i32(2).i32(1).point(1, 1, 1).i32(1).point(kNaN, 0, 0).data},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TraceList list = nullptr;
    EXPECT_EQ(readBytes(c.bytes, [&](BinReader *r) { return traceListRead(3.0, r, &list); }), ST_READ_FAILED);
    EXPECT_EQ(list, nullptr);  // the leak checker sees that the traces read were freed
  }
}

// --- region files ------------------------------------------------------------------------

const std::vector<std::vector<P>> kRegionTraces = {
    // A closed outline with an arc; only the arc flag is kept in the file.
    {{0, 0, 0}, {10, 0, 0, TRACE_POINT_WALL}, {12.5, 2.5, 0, A}, {10, 5, 0}, {0, 5, 0}, {0, 0, 0}},
    // Negative numbers, tiny values that print as -0.000000, and heights.
    {{-1.25, 3.3333333333, -0.5}, {1e-7, -2e-7, 7}, {123456.789, 0.1, 0}},
    {},  // no points: no block
    {{5, 0, 1}, {-2.5, 4.330127, 1, A}, {-2.5, -4.330127, 1, A}, {5, 0, 1}},
};

// What reading the region file gives back for kRegionTraces.
const std::vector<std::vector<P>> kRegionRead = {
    {{0, 0, 0}, {10, 0, 0}, {12.5, 2.5, 0, A}, {10, 5, 0}, {0, 5, 0}, {0, 0, 0}},
    {{-1.25, 3.333333, -0.5}, {0, -0.0, 7}, {123456.789, 0.1, 0}},
    {{5, 0, 1}, {-2.5, 4.330127, 1, A}, {-2.5, -4.330127, 1, A}, {5, 0, 1}},
};

TEST_F(TraceFiles, RegionFileMatchesGoldenAndRoundTripsByteExactly) {
  const std::string path = dir + "/regions.mrg";
  TraceList list = makeList(kRegionTraces);
  ASSERT_EQ(traceWriteRegionFile(path.c_str(), list), ST_OK);
  traceFreeList(&list);
  const std::string golden = slurp(kData + "regions.mrg");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(slurp(path), golden);
  EXPECT_EQ(filesInDir(), 1);  // no temporary file left

  int duplicates = -1;
  // The reader appends to the list it is given, so this relies on traceFreeList having left the
  // variable empty.
  EXPECT_EQ(traceReadRegionFile(path.c_str(), &list, &duplicates), ST_OK);
  EXPECT_EQ(duplicates, 0);
  EXPECT_EQ(listPoints(list), kRegionRead);

  const std::string again = dir + "/again.mrg";
  ASSERT_EQ(traceWriteRegionFile(again.c_str(), list), ST_OK);
  // Equal bytes require the sign of zero to survive: -2e-7 is written as -0.000000, read as -0.0
  // and written with its sign again. The other values were rounded to six decimals by the first
  // save, so a second one changes nothing.
  EXPECT_EQ(slurp(again), golden);
  traceFreeList(&list);
}

TEST_F(TraceFiles, RegionFileWithWindowsLineEndsReadsTheSame) {
  const std::string crlf = slurp(kData + "regions_crlf.mrg");
  // Makes sure that the file really has CR LF line ends. Had they been converted, the loop would
  // read two files of the same form and prove nothing.
  ASSERT_NE(crlf.find("\r\n"), std::string::npos);
  for (const std::string &file : {kData + "regions_crlf.mrg", kData + "regions.mrg"}) {
    SCOPED_TRACE(file);
    TraceList list = nullptr;
    int duplicates = -1;
    EXPECT_EQ(traceReadRegionFile(file.c_str(), &list, &duplicates), ST_OK);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(listPoints(list), kRegionRead);
    traceFreeList(&list);
  }
}

TEST_F(TraceFiles, RegionBlocksThatDifferBelowTheFilesSixDecimalsAreOneRegion) {
  // Kept apart, the two would be saved alike and merged on the next read: a save lost a region.
  const std::string path = dir + "/near.mrg";
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("VERSION 2.0\r\n"
             "REGION START\n0,0,1\n5,0,1\n5,5,1\n0,0,1\nREGION END\n"
             "REGION START\n0,0,1.0000001\n5,0,1\n5,5,1\n0,0,1\nREGION END\n"
             "REGION START\n0,0,1.000001\n5,0,1\n5,5,1\n0,0,1\nREGION END\n",
             f);
  std::fclose(f);
  TraceList list = nullptr;
  int duplicates = -1;
  ASSERT_EQ(traceReadRegionFile(path.c_str(), &list, &duplicates), ST_OK);
  // At six decimals 1.0000001 becomes 1.000000 and equals the first block, while 1.000001 stays
  // distinct. Three blocks thus give two regions and one duplicate.
  EXPECT_EQ(duplicates, 1);
  EXPECT_EQ(listPoints(list).size(), 2u);
  const std::string again = dir + "/again.mrg";
  ASSERT_EQ(traceWriteRegionFile(again.c_str(), list), ST_OK);
  traceFreeList(&list);
  ASSERT_EQ(traceReadRegionFile(again.c_str(), &list, &duplicates), ST_OK);
  // After a save and a second read nothing more may merge, so the count is 0 and both regions are
  // still there.
  EXPECT_EQ(duplicates, 0);
  EXPECT_EQ(listPoints(list).size(), 2u);
  traceFreeList(&list);
}

// Switches the process to a decimal-comma locale, as the GUI toolkit does for a German user.
class RegionCommaLocale : public TraceFiles {
protected:
  std::string saved;
  void SetUp() override {
    TraceFiles::SetUp();
    // The name is copied into a string because a later setlocale call may overwrite the buffer
    // behind the returned pointer.
    saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    // Proves that the locale really prints a decimal comma. Otherwise the test would pass without
    // having tried anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");
  }
  void TearDown() override {
    // TearDown also runs when SetUp skipped the test, so the old locale is restored and the folder
    // removed in that case too. The locale belongs to the whole process and would otherwise affect
    // later tests.
    std::setlocale(LC_ALL, saved.c_str());
    TraceFiles::TearDown();
  }
};

TEST_F(RegionCommaLocale, NumbersAreWrittenAndReadWithAPoint) {
  const std::string path = dir + "/regions.mrg";
  TraceList list = makeList(kRegionTraces);
  ASSERT_EQ(traceWriteRegionFile(path.c_str(), list), ST_OK);
  traceFreeList(&list);
  EXPECT_EQ(slurp(path), slurp(kData + "regions.mrg"));
  EXPECT_EQ(traceReadRegionFile(path.c_str(), &list, nullptr), ST_OK);
  EXPECT_EQ(listPoints(list), kRegionRead);
  traceFreeList(&list);
}

// One input text with all that the reader should report for it. The traces are the whole list
// after the read, as each case starts with an empty one.
struct ReadCase {
  const char *name;
  std::string text;
  int status;
  int duplicates;  // -1: not stored
  std::vector<std::vector<P>> traces;
};

TEST_F(TraceFiles, RegionReaderForms) {
  // Both lines are much longer than a usual line buffer. Read in pieces, the first could yield a
  // point 1,2,3 from its tail, and the second could lose its link to the leading zeros. Read
  // whole, the first is no point and the second is 1.25,2,3.
  const std::string longBlank = "REGION" + std::string(2000, ' ') + "1,2,3";
  const std::string longNumber = std::string(3000, '0') + "1.25,2,3";
  static const char nulText[] = "VERSION 2.0\nREGION START\n1,2,3\0,9,9\n4,5\0,6\nREGION END\n";
  // The explicit length keeps the NULs inside the text and drops only the one that ends the
  // literal. Of "4,5\0,6" just two fields remain, so that line gives no point.
  const std::string withNul(nulText, sizeof nulText - 1);
  // Some results are easy to misjudge. Text fields count as 0, so "abc,def,ghi" gives the point
  // 0,0,0, while "1,2" has too few fields and is skipped. Flags do not matter for duplicates: the
  // block with an arc at 4,5,6 repeats the one without. A START inside an open block discards the
  // points so far. An empty block still gives a trace without points. The version must match as
  // text, so 2.00 is refused although it equals 2.0.
  const std::vector<ReadCase> cases = {
      {"lower case keywords", "version 2.0\nregion start\n1,2,3\n4,5,6, 1\n7,8,9\nregion end\n", 0, 0,
       {{{1, 2, 3}, {4, 5, 6, A}, {7, 8, 9}}}},
      {"keywords of either case per word", "VERSION 2.0\nregion START\n1,2,3\nREGION end\n", 0, 0, {{{1, 2, 3}}}},
      {"no version: REGION blocks, fourth field ignored", "REGION START\n1,2,3, 1\n4,5,6\nREGION END\n", 0, 0,
       {{{1, 2, 3}, {4, 5, 6}}}},
      {"no version: POLYLINE blocks",
       "POLYLINE START\n1,2,3\n4,5,6, 1\nPOLYLINE END\npolyline start\n7,8,9\npolyline end\n", 0, 0,
       {{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}}}},
      {"first line decides the keyword", "; exported\nREGION START\n1,2,3\nREGION END\n", 0, 0, {}},
      {"duplicates counted and skipped",
       "VERSION 2.0\nREGION START\n1,2,3\n4,5,6\nREGION END\nREGION START\n1,2,3\n4,5,6, 1\nREGION END\n"
       "REGION START\n1,2,3\n4,5,6\nREGION END\nREGION START\n1,2,3\nREGION END\n"
       "REGION START\n1,2,3\n4,5,6\n7,8,9\nREGION END\nREGION START\n1,2,3\n4,5,6.000001\nREGION END\n",
       0, 2, {{{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3}}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{1, 2, 3}, {4, 5, 6.000001}}}},
      {"unended block dropped",
       "VERSION 2.0\nREGION START\n1,2,3\nREGION START\n4,5,6\n4,5,7\nREGION END\nREGION START\n9,9,9\n", 0, 0,
       {{{4, 5, 6}, {4, 5, 7}}}},
      {"lines that are no points or keywords are ignored",
       "VERSION 2.0\n1,2,3\nREGION END\nREGION START\nhello\n1,2\nREGION\nREGION FOO\nVERSION 2.0\n\n"
       "abc,def,ghi\n5,6,7\nREGION END\n8,8,8\n",
       0, 0, {{{0, 0, 0}, {5, 6, 7}}}},
      {"blanks around the fields", "VERSION 2.0\n  REGION   START  \n  1.5 , 2.5 ,3.5 ,  1\n\t-4\t,5,6\nREGION END\n", 0, 0,
       {{{1.5, 2.5, 3.5, A}, {-4, 5, 6}}}},
      {"points that are no finite numbers are skipped",
       "VERSION 2.0\nREGION START\nnan,1,2\n1,inf,2\n1,2,1e999\n1,2,3\nREGION END\n", 0, 0, {{{1, 2, 3}}}},
      {"long lines are read whole", "VERSION 2.0\nREGION START\n" + longBlank + "\n" + longNumber + "\nREGION END\n", 0,
       0, {{{1.25, 2, 3}}}},
      {"lone CR ends lines", "VERSION 2.0\rREGION START\r1,2,3\r4,5,6, 1\r7,8,9\rREGION END\r", 0, 0,
       {{{1, 2, 3}, {4, 5, 6, A}, {7, 8, 9}}}},
      {"UTF-8 mark before the version", "\xEF\xBB\xBFVERSION 2.0\nREGION START\n1,2,3\nREGION END\n", 0, 0,
       {{{1, 2, 3}}}},
      {"NUL ends a line", withNul, 0, 0, {{{1, 2, 3}}}},
      {"empty block", "VERSION 2.0\nREGION START\nREGION END\n", 0, 0, {{}}},
      {"empty file", "", 0, 0, {}},
      {"version 3.0", "VERSION 3.0\nREGION START\n1,2,3\nREGION END\n", ST_READ_FAILED, -1, {}},
      {"version 2.00", "VERSION 2.00\nREGION START\n1,2,3\nREGION END\n", ST_READ_FAILED, -1, {}},
      {"version without number", "VERSION\nREGION START\n1,2,3\nREGION END\n", ST_READ_FAILED, -1, {}},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/case.mrg";
    spit(path, c.text);
    TraceList list = nullptr;
    int duplicates = -1;
    EXPECT_EQ(traceReadRegionFile(path.c_str(), &list, &duplicates), c.status);
    EXPECT_EQ(duplicates, c.duplicates);
    EXPECT_EQ(listPoints(list), c.traces);
    traceFreeList(&list);
  }
}

// The second file holds the same three regions with other line ends, so all three are repeats of
// traces that were in the list before the call. The count is stored anew by each call, not added
// up, and the trace listed at the start keeps its place at the front.
TEST_F(TraceFiles, RegionReaderAppendsAndCountsRepeatsOfTracesAlreadyListed) {
  TraceList list = makeList({{{9, 9, 9}}});
  int duplicates = -1;
  ASSERT_EQ(traceReadRegionFile((kData + "regions.mrg").c_str(), &list, &duplicates), ST_OK);
  EXPECT_EQ(duplicates, 0);
  ASSERT_EQ(traceReadRegionFile((kData + "regions_crlf.mrg").c_str(), &list, &duplicates), ST_OK);
  EXPECT_EQ(duplicates, 3);
  auto expected = kRegionRead;
  expected.insert(expected.begin(), {{9, 9, 9}});
  EXPECT_EQ(listPoints(list), expected);
  traceFreeList(&list);
}

TEST_F(TraceFiles, RegionReaderFailures) {
  TraceList list = nullptr;
  int duplicates = -1;
  EXPECT_EQ(traceReadRegionFile((dir + "/missing.mrg").c_str(), &list, &duplicates), ST_FILE_NOT_FOUND);
  EXPECT_EQ(traceReadRegionFile(dir.c_str(), &list, &duplicates), ST_READ_FAILED);  // a folder
  EXPECT_EQ(traceReadRegionFile(nullptr, &list, &duplicates), ST_BAD_ARGS);
  EXPECT_EQ(traceReadRegionFile((kData + "regions.mrg").c_str(), nullptr, &duplicates), ST_BAD_ARGS);
  // None of the four failures may touch the outputs, so the count still has its starting value and
  // the list is still null.
  EXPECT_EQ(duplicates, -1);
  EXPECT_EQ(list, nullptr);
}

TEST_F(TraceFiles, SingleBlockDumps) {
  const std::string path = dir + "/dump.mrg";
  EXPECT_EQ(traceWriteRegionToFile(path.c_str(), nullptr), ST_OK);
  EXPECT_EQ(filesInDir(), 0);  // no file for a null trace

  Trace *trace = makeTrace({{1, 2, 3}, {4.5, 5, 6, A}, {7, 8, 9}});
  ASSERT_EQ(traceWriteRegionToFile(path.c_str(), trace), ST_OK);
  ringFree(&trace);
  EXPECT_EQ(slurp(path),
            "VERSION 2.0\nREGION START\n1.000000,2.000000,3.000000\n4.500000,5.000000,6.000000, 1\n"
            "7.000000,8.000000,9.000000\nREGION END\n");
  // The round trip keeps the arc.
  TraceList list = nullptr;
  EXPECT_EQ(traceReadRegionFile(path.c_str(), &list, nullptr), ST_OK);
  EXPECT_EQ(listPoints(list), (std::vector<std::vector<P>>{{{1, 2, 3}, {4.5, 5, 6, A}, {7, 8, 9}}}));
  traceFreeList(&list);
}

TEST_F(TraceFiles, RegionWritersKeepTheOldFileWhenTheyFail) {
  const std::string path = dir + "/keep.mrg";
  spit(path, "old contents");
  // Points that would read back as no points at all are refused.
  Trace *bad = makeTrace({{0, 0, 0}, {1, kInf, 0}});
  EXPECT_EQ(traceWriteRegionToFile(path.c_str(), bad), ST_BAD_ARGS);
  TraceList badList = nullptr;
  TraceListNode *node = nullptr;
  // The node takes the trace over, so freeing the list releases bad as well and there is no
  // ringFree for it.
  ASSERT_EQ(traceListCreateNode(bad, &node), ST_OK);
  bslistAppend(node, &badList);
  EXPECT_EQ(traceWriteRegionFile(path.c_str(), badList), ST_BAD_ARGS);
  traceFreeList(&badList);
  EXPECT_EQ(slurp(path), "old contents");
  EXPECT_EQ(filesInDir(), 1);

  // With a null list the file is still opened, so the missing folder is reported. The single-trace
  // writer returns on a null trace before it looks at the path, hence ST_OK for the same folder.
  EXPECT_EQ(traceWriteRegionFile((dir + "/no/such/folder/r.mrg").c_str(), nullptr), ST_FILE_NOT_FOUND);
  EXPECT_EQ(traceWriteRegionToFile((dir + "/no/such/folder/r.mrg").c_str(), nullptr), ST_OK);
  EXPECT_EQ(traceWriteRegionFile(nullptr, nullptr), ST_BAD_ARGS);

  // A file size limit makes the writes fail part way: the old file stays and nothing is left over.
  const auto failingSave = [&]() -> int {
    // By default SIGXFSZ would kill the process at the size limit. When it is ignored, the write
    // returns an error that the writer can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    // The limit holds for the whole process and lowers the hard limit too, which an ordinary user
    // cannot raise again. That is why this runs in a child process.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<P> many;
    // Each point takes at least 27 characters, so 2000 of them need more than 54000 bytes and pass
    // the limit of 4096 well before the end.
    for (int i = 0; i < 2000; ++i) many.push_back({double(i), 1, 2});
    TraceList list = makeList({many});
    const int st = traceWriteRegionFile(path.c_str(), list);
    traceFreeList(&list);
    // The result has to be worked out before TearDown, since it looks at the files in the folder.
    // A count of 1 means that the old file is there and the partly written one is gone.
    const int result = st == ST_DISK_FULL && slurp(path) == "old contents" && filesInDir() == 1 ? 0 : 1;
    TearDown();  // the child process ends here
    return result;
  };
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // In this style the child starts the test program anew and runs this test from its beginning, so
  // it has a folder of its own. Its exit skips the fixture's cleanup, which is why failingSave
  // calls TearDown. With a plain fork that call would delete the parent's folder.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(failingSave()), testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);

  if (access("/dev/full", W_OK) == 0) {
    SafeWriter full;
    full.file = std::fopen("/dev/full", "wb");
    ASSERT_NE(full.file, nullptr);
    std::setvbuf(full.file, nullptr, _IONBF, 0);
    Trace *trace = makeTrace({{1, 2, 3}});
    EXPECT_EQ(traceWriteRegion(&full, trace), ST_DISK_FULL);
    // A null trace writes nothing, so even a full device gives no error.
    EXPECT_EQ(traceWriteRegion(&full, nullptr), ST_OK);
    ringFree(&trace);
    std::fclose(full.file);
  }
}

}  // namespace
