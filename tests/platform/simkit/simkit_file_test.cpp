// The kit's own file: a cut stock saved and loaded is the same stock, and truncated or hostile
// files are refused as damaged before anything is built.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/fileio.h"
#include "core/ring.h"
#include "core/status.h"
#include "platform/simkit/simkit.h"
#include "platform/simkit/simkit_check.h"
#include "support/tmpdir.h"

namespace {

using namespace simkittest;

constexpr double kTol = 0.01;

std::string bytesOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the reader makes of the bytes, read from memory (the disk is slow for thousands of files).
int readFromMemory(std::string bytes, SimkitStock **out) {
  bytes.push_back('\0');   // fmemopen wants room; the budget ends before it
  FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (f == nullptr) return ST_FILE_NOT_FOUND;
  BinReader r;
  binReaderInit(&r, f, bytes.size() - 1);
  const int status = simkitStockRead(&r, out);
  std::fclose(f);
  return status;
}

// A bar cut by a few moves of a small insert, and a bore.
void cutSome(SimkitStock *stock) {
  Tool insert(kTol, closed({{0, 0}, {3, 0.5}, {3, 3}, {0.5, 3}}));
  Tool bar(kTol, rectXZ(-2, 0, 2, 30));
  const double moves[][4] = {{30, 2, 18, -20}, {18, -20, 18, -45}, {12, 2, 12, -10}};
  for (const auto &m : moves) {
    const Point3 a{m[0], 0, m[1]}, b{m[2], 0, m[3]};
    ASSERT_EQ(simkitCutMove(stock, insert.t, nullptr, &a, &b, 0, nullptr), ST_OK);
  }
  const Point3 a{0, 0, 5}, b{0, 0, -25};
  ASSERT_EQ(simkitCutMove(stock, bar.t, nullptr, &a, &b, 0, nullptr), ST_OK);
}

std::vector<std::vector<XZ>> loopsOf(const SimkitStock *stock) {
  List list;
  EXPECT_EQ(simkitStockProfile(stock, &list.list), ST_OK);
  std::vector<std::vector<XZ>> out;
  for (Trace *t : tracesOf(list.list)) out.push_back(pointsOf(t));
  return out;
}

TEST(SimkitFile, SavedStockLoadsAsTheSameStockAndCutsTheSame) {
  bsInitTolerances(1);
  testsupport::TempDir dir;
  Stock stock(kTol, rectXZ(0, -60, 25, 0));
  cutSome(stock.s);
  ASSERT_EQ(simkitStockSave(stock.s, dir.at("a.ssk").c_str()), ST_OK);
  SimkitStock *loaded = nullptr;
  ASSERT_EQ(simkitStockLoad(dir.at("a.ssk").c_str(), &loaded), ST_OK);
  Stock owner;
  owner.s = loaded;
  const auto before = loopsOf(stock.s), after = loopsOf(loaded);
  ASSERT_EQ(before.size(), after.size());
  for (size_t k = 0; k < before.size(); ++k) {
    ASSERT_EQ(before[k].size(), after[k].size());
    for (size_t i = 0; i < before[k].size(); ++i) {
      EXPECT_EQ(before[k][i].x, after[k][i].x);
      EXPECT_EQ(before[k][i].z, after[k][i].z);
    }
  }
  EXPECT_EQ(simkitStockTolerance(loaded), simkitStockTolerance(stock.s));
  // Saved again, the same bytes; cut again, the same profile.
  ASSERT_EQ(simkitStockSave(loaded, dir.at("b.ssk").c_str()), ST_OK);
  EXPECT_EQ(bytesOf(dir.at("a.ssk")), bytesOf(dir.at("b.ssk")));
  cutSome(stock.s);
  cutSome(loaded);
  EXPECT_EQ(xorArea(profileOf(stock.s), profileOf(loaded)), 0.0);
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"a.ssk", "b.ssk"})) << "no temporary file left";
}

TEST(SimkitFile, TruncatedAndHostileFilesAreDamaged) {
  bsInitTolerances(1);
  testsupport::TempDir dir;
  // A slender bar: few tiles, so that every cut of the file can be tried.
  Stock stock(kTol, rectXZ(0, -60, 3, 0));
  cutSome(stock.s);
  const std::string good = dir.at("good.ssk");
  ASSERT_EQ(simkitStockSave(stock.s, good.c_str()), ST_OK);
  const std::string bytes = bytesOf(good);
  ASSERT_GT(bytes.size(), 100u);
  // Every cut short of the end record.
  for (size_t n = 0; n < bytes.size(); ++n) {
    SimkitStock *out = nullptr;
    ASSERT_EQ(readFromMemory(bytes.substr(0, n), &out), ST_READ_FAILED) << n << " bytes";
    ASSERT_EQ(out, nullptr);
  }
  // Layout: magic 0, version 8, grid tag 12, length 16, tolerance 20, unit 28, origin x 36,
  // origin z 44, tile size 52, tiles x 60, tiles z 64, first tile's tag 68, length 72, index 76,
  // loops 80, first loop's points 84, its first x 88.
  auto patched = [&](size_t at, const void *value, size_t size) {
    std::string b = bytes;
    std::memcpy(b.data() + at, value, size);
    return b;
  };
  auto i32 = [&](size_t at, int32_t v) { return patched(at, &v, 4); };
  auto i64 = [&](size_t at, int64_t v) { return patched(at, &v, 8); };
  auto f64 = [&](size_t at, double v) { return patched(at, &v, 8); };
  struct Case {
    const char *name;
    std::string file;
  };
  const Case cases[] = {
      {"another magic", patched(0, "SPSIMKIX", 8)},
      {"version 0", i32(8, 0)},
      {"a newer version", i32(8, SIMKIT_FILE_VERSION + 1)},
      {"grid record of the wrong length", i32(16, 40)},
      {"record longer than the file", i32(16, 0x7fffffff)},
      {"negative record length", i32(16, -8)},
      {"no tolerance", f64(20, 0.0)},
      {"tolerance not a number", f64(20, std::nan(""))},
      {"unit coarser than the tolerance allows", f64(28, kTol)},
      {"origin below the axis", i64(36, -5)},
      {"no tiles", i32(60, 0)},
      {"more tiles than any stock has", i32(64, 100000)},
      {"tile size beyond the grid", i64(52, int64_t(1) << 40)},
      {"tile before the grid", i32(12, 2)},
      {"tile index outside the grid", i32(76, 5000)},
      {"tile record shorter than its loops", i32(72, 12)},
      {"a billion loops", i32(80, 1000000000)},
      {"a billion points", i32(84, 1000000000)},
      {"a loop of two points", i32(84, 2)},
      {"point outside its tile", i64(88, int64_t(1) << 29)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SimkitStock *out = nullptr;
    EXPECT_EQ(readFromMemory(c.file, &out), ST_READ_FAILED);
    EXPECT_EQ(out, nullptr);
    simkitStockFree(&out);
  }
  // A record of an unknown tag is stepped over.
  std::string extended = bytes;
  const std::string unknown("\x07\x00\x00\x00\x03\x00\x00\x00xyz", 11);
  extended.insert(68, unknown);
  SimkitStock *out = nullptr;
  EXPECT_EQ(readFromMemory(extended, &out), ST_OK);
  simkitStockFree(&out);
  EXPECT_EQ(simkitStockLoad(dir.at("missing.ssk").c_str(), &out), ST_FILE_NOT_FOUND);
}

}  // namespace
