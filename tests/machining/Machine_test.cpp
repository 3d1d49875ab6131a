/*
 * Checks a machine definition's unit-dependent defaults, its 244-byte binary record, and how
 * reading and writing report trouble. Records go through a SafeWriter into a temporary file, come
 * back as raw bytes for layout checks, and are then parsed by MachineRead through readBack with a
 * byte budget. Damaged variants are made by patching or cutting the bytes of a good record and
 * writing them over the same path. Definitions are released with MachineFree, including those left
 * behind by a failed read.
 */
#include "machining/Machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/fileio.h"
#include "core/mesh.h"
#include "core/status.h"

namespace {

// The process id keeps test processes running at the same time from sharing a file.
std::string tempPath(const char *name) {
  return std::string(::testing::TempDir()) + name + std::to_string(getpid());
}

// A file that cannot be opened gives an empty vector, which the callers' check for 244 bytes then
// catches.
std::vector<unsigned char> readAll(const std::string &path) {
  std::vector<unsigned char> bytes;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
  }
  return bytes;
}

void writeAll(const std::string &path, const std::vector<unsigned char> &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  // A fatal assertion leaves just this helper, not the calling test, and needs a function
  // returning void.
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Whatever MachineRead stores in out is the caller's to free, even when the status is an error.
int readBack(const std::string &path, uint64_t budget, MachineDef **out) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  BinReader reader;
  binReaderInit(&reader, f, budget);
  const int status = MachineRead(&reader, out);
  std::fclose(f);
  return status;
}

TEST(Machine, DefaultsByUnits) {
  MachineDef *mm = nullptr, *inch = nullptr;
  ASSERT_EQ(MachineCreate(1, &mm), ST_OK);
  ASSERT_EQ(MachineCreate(0, &inch), ST_OK);
  EXPECT_EQ(mm->kind, 0);
  EXPECT_EQ(mm->travel.minX, -5000.0);
  EXPECT_EQ(mm->travel.maxZ, 5000.0);
  EXPECT_EQ(inch->travel.minY, -200.0);
  EXPECT_EQ(inch->travel.maxX, 200.0);
  for (const MachineDef *m : {mm, inch}) {
    EXPECT_EQ(m->maxRpm, 25000);
    EXPECT_EQ(m->spareValue, 1000);
    EXPECT_EQ(m->rotaryAxisA.x, 1.0);
    EXPECT_EQ(m->rotaryAxisB.y, 1.0);
    EXPECT_EQ(m->toolChangePoint.z, 0.0);
  }
  // Defaults leave the tool-change point alone.
  mm->toolChangePoint = Point3{1, 2, 3};
  mm->kind = 2;
  // Units argument 0 gives a metric machine the inch travel limits and puts kind back from 2 to 0.
  MachineSetDefaults(0, mm);
  EXPECT_EQ(mm->toolChangePoint.y, 2.0);
  EXPECT_EQ(mm->kind, 0);
  EXPECT_EQ(mm->travel.maxY, 200.0);
  MachineFree(&mm);
  MachineFree(&inch);
  EXPECT_EQ(mm, nullptr);
  EXPECT_EQ(MachineCreate(0, nullptr), ST_BAD_ARGS);
}

TEST(Machine, RecordRoundTripsFieldByField) {
  MachineDef *machine = nullptr;
  ASSERT_EQ(MachineCreate(1, &machine), ST_OK);
  machine->kind = 2;
  machine->toolChangePoint = Point3{1.5, -2.25, 300.125};
  machine->rotaryCentreA = Point3{4, 5, 6};
  machine->rotaryAxisA = Point3{0, 0.6, 0.8};
  machine->rotaryCentreB = Point3{-7, 8, -9};
  machine->rotaryAxisB = Point3{0, 0, -1};
  machine->travel = BBox{-1, -2, -3, 10, 20, 30};
  machine->maxRpm = 12000;
  machine->spareValue = -77;
  const std::string path = tempPath("machine.bin");
  SafeWriter writer;
  ASSERT_EQ(safeWriterOpen(path.c_str(), &writer), ST_OK);
  ASSERT_EQ(MachineWrite(&writer, machine), ST_OK);
  ASSERT_EQ(safeWriterCommit(&writer), ST_OK);

  const auto bytes = readAll(path);
  // 4 bytes of kind, 15 doubles for five points, two int32s, 8 reserved int32s, 6 travel doubles
  // and 4 reserved ones: 4 + 120 + 8 + 32 + 48 + 32 = 244. The speed limit therefore sits at 4 +
  // 120 = 124.
  ASSERT_EQ(bytes.size(), 244u);
  EXPECT_EQ(bytes[0], 2);   // kind, little-endian
  EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
  int32_t rpm = 0;
  std::memcpy(&rpm, &bytes[124], 4);
  EXPECT_EQ(rpm, 12000);
  for (int i = 132; i < 164; ++i) EXPECT_EQ(bytes[i], 0) << i;   // reserved int32s
  for (int i = 212; i < 244; ++i) EXPECT_EQ(bytes[i], 0) << i;   // reserved doubles

  MachineDef *read = nullptr;
  ASSERT_EQ(readBack(path, 244, &read), ST_OK);
  // Comparing whole structs also covers members that were not set above, and any padding.
  EXPECT_EQ(std::memcmp(read, machine, sizeof(MachineDef)), 0);
  MachineFree(&read);
  MachineFree(&machine);
  std::remove(path.c_str());
}

TEST(Machine, ReaderTrustsNothing) {
  MachineDef *machine = nullptr;
  ASSERT_EQ(MachineCreate(0, &machine), ST_OK);
  const std::string path = tempPath("machine2.bin");
  SafeWriter writer;
  ASSERT_EQ(safeWriterOpen(path.c_str(), &writer), ST_OK);
  ASSERT_EQ(MachineWrite(&writer, machine), ST_OK);
  ASSERT_EQ(safeWriterCommit(&writer), ST_OK);
  MachineFree(&machine);
  const auto good = readAll(path);
  ASSERT_EQ(good.size(), 244u);

  // Kinds outside 0..3 read as 0.
  for (int32_t kind : {7, -1, 3}) {
    auto bytes = good;
    std::memcpy(bytes.data(), &kind, 4);
    writeAll(path, bytes);
    MachineDef *read = nullptr;
    ASSERT_EQ(readBack(path, 244, &read), ST_OK);
    // 3 is the upper end of the range and survives; 7 and -1 fall outside it and become 0.
    EXPECT_EQ(read->kind, kind == 3 ? 3 : 0);
    MachineFree(&read);
  }
  // A short body: -18, and the partly read record is the caller's.
  writeAll(path, std::vector<unsigned char>(good.begin(), good.begin() + 100));
  MachineDef *partial = nullptr;
  EXPECT_EQ(readBack(path, 244, &partial), ST_READ_FAILED);
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(partial->rotaryAxisA.x, 1.0);
  MachineFree(&partial);
  // The byte budget counts too.
  writeAll(path, good);
  // The file is complete here; the budget alone, one byte under 244, makes the read fail.
  EXPECT_EQ(readBack(path, 243, &partial), ST_READ_FAILED);
  MachineFree(&partial);
  // A value that is not a number is damage.
  auto bytes = good;
  const double nan = std::nan("");
  // Offset 12 is the second double, after the 4-byte kind and one 8-byte value.
  std::memcpy(&bytes[4 + 8], &nan, 8);
  writeAll(path, bytes);
  EXPECT_EQ(readBack(path, 244, &partial), ST_READ_FAILED);
  MachineFree(&partial);
  std::remove(path.c_str());
  EXPECT_EQ(MachineRead(nullptr, &partial), ST_BAD_ARGS);
}

TEST(Machine, WriteFailureIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  MachineDef *machine = nullptr;
  ASSERT_EQ(MachineCreate(1, &machine), ST_OK);
  SafeWriter w;
  w.file = std::fopen("/dev/full", "wb");
  ASSERT_NE(w.file, nullptr);
  // Without a buffer the device's error reaches MachineWrite itself; otherwise it could stay
  // hidden until fclose.
  std::setvbuf(w.file, nullptr, _IONBF, 0);
  EXPECT_LT(MachineWrite(&w, machine), 0);
  std::fclose(w.file);
  MachineFree(&machine);
}

TEST(Machine, TriangleNormalIsCopied) {
  MeshTriangle triangle{};
  triangle.normal = Point3{0, 0.6, 0.8};
  Point3 n{};
  meshGetTriangleNormal(&triangle, &n);
  EXPECT_EQ(n.y, 0.6);
  EXPECT_EQ(n.z, 0.8);
  // A null triangle has to be tolerated; the test merely needs this call to return.
  meshGetTriangleNormal(nullptr, &n);
}

}  // namespace
