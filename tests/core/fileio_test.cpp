/*
 * Checks binary file output and input: SafeWriter replaces the target file when it is committed,
 * and BinReader reads typed fields within a byte budget. The fixture gives each test its own
 * folder, so counting its files reveals a temporary file left behind. A writer is opened, written
 * to and then either committed or abandoned, and an error on the way sticks to it until it is
 * opened again.
 */
#include "core/fileio.h"

#include "core/status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileIoTest : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/spindara_fileioXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  // rmdir removes empty folders only, so the files go first. This also runs when SetUp failed; dir
  // is then empty, opendir returns null and nothing is deleted.
  void TearDown() override {
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") std::remove((dir + "/" + name).c_str());
      }
      closedir(d);
    }
    rmdir(dir.c_str());
  }
  // Names that begin with a dot are not counted, which leaves out the folder's own two entries.
  int filesInDir() const {
    int n = 0;
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d)) n += e->d_name[0] != '.';
      closedir(d);
    }
    return n;
  }
  static std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(FileIoTest, FieldsAreLittleEndianAndRoundTrip) {
  std::string path = dir + "/rec.bin";
  SafeWriter w;
  ASSERT_EQ(safeWriterOpen(path.c_str(), &w), ST_OK);
  // Four different bytes, so any wrong byte order would show: the file must hold 04 03 02 01.
  EXPECT_EQ(binWriteInt32(&w, 0x01020304), ST_OK);
  EXPECT_EQ(binWriteInt16(&w, -2), ST_OK);
  EXPECT_EQ(binWriteUInt8(&w, 0xAB), ST_OK);
  EXPECT_EQ(binWriteDouble(&w, 5.2), ST_OK);
  EXPECT_EQ(binWriteFloat(&w, -0.5f), ST_OK);
  ASSERT_EQ(safeWriterCommit(&w), ST_OK);
  EXPECT_EQ(filesInDir(), 1);  // no temporary file left behind

  std::string bytes = slurp(path);
  // 19 bytes in all: the fields follow each other without padding, header or trailer.
  ASSERT_EQ(bytes.size(), 4u + 2 + 1 + 8 + 4);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
  // -2 in 16 bits is 0xFFFE, stored low byte first.
  EXPECT_EQ(bytes.substr(4, 2), std::string("\xFE\xFF", 2));
  // 5.2 is 0x4014CCCCCCCCCCCD
  EXPECT_EQ(bytes.substr(7, 8), std::string("\xCD\xCC\xCC\xCC\xCC\xCC\x14\x40", 8));

  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fileioBytesLeft(f), 19);
  BinReader r;
  // The budget equals the file size, so the five reads use it up exactly and one more byte is
  // refused.
  binReaderInit(&r, f, 19);
  int32_t i32 = 0;
  int16_t i16 = 0;
  uint8_t u8 = 0;
  double d = 0;
  float fl = 0;
  EXPECT_EQ(binReadInt32(&r, &i32), ST_OK);
  EXPECT_EQ(binReadInt16(&r, &i16), ST_OK);
  EXPECT_EQ(binReadUInt8(&r, &u8), ST_OK);
  EXPECT_EQ(binReadDouble(&r, &d), ST_OK);
  EXPECT_EQ(binReadFloat(&r, &fl), ST_OK);
  EXPECT_EQ(i32, 0x01020304);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(u8, 0xAB);
  EXPECT_EQ(d, 5.2);
  EXPECT_EQ(fl, -0.5f);
  EXPECT_EQ(binReadUInt8(&r, &u8), ST_READ_FAILED);  // budget spent
  std::fclose(f);
}

TEST_F(FileIoTest, ReaderRefusesCountsBeyondTheBudget) {
  std::string path = dir + "/short.bin";
  SafeWriter w;
  ASSERT_EQ(safeWriterOpen(path.c_str(), &w), ST_OK);
  binWriteInt32(&w, 1000000);  // a count that claims far more than follows
  binWriteDouble(&w, 1.0);
  ASSERT_EQ(safeWriterCommit(&w), ST_OK);

  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  BinReader r;
  binReaderInit(&r, f, 1000);  // a budget larger than the file: the file's end still stops reads
  int32_t count = 0;
  ASSERT_EQ(binReadInt32(&r, &count), ST_OK);
  // Setting up the reader again changes the budget but not the file position; the 8 bytes left are
  // the one double.
  binReaderInit(&r, f, 8);
  // 1000000 items of 8 bytes need 8000000 bytes against a budget of 8. One item fits exactly and
  // is accepted below.
  EXPECT_EQ(binCheckCount(&r, count, 8), ST_READ_FAILED);
  EXPECT_EQ(binCheckCount(&r, -1, 8), ST_READ_FAILED);
  EXPECT_EQ(binCheckCount(&r, 1, 8), ST_OK);
  EXPECT_EQ(binCheckCount(&r, std::numeric_limits<int64_t>::max(), 1), ST_READ_FAILED);
  // The refused skip moves nothing, since the double can still be read afterwards.
  EXPECT_EQ(binSkip(&r, 9), ST_READ_FAILED);
  double d = 0;
  EXPECT_EQ(binReadDouble(&r, &d), ST_OK);
  binReaderInit(&r, f, 100);
  EXPECT_EQ(binReadDouble(&r, &d), ST_READ_FAILED);  // file ended
  std::fclose(f);
}

TEST_F(FileIoTest, FailedOrAbandonedSaveKeepsTheOldFile) {
  std::string path = dir + "/part.sdp";
  {
    // The inner scope closes the stream, so the text is in the file before the writer opens the
    // same path.
    std::ofstream out(path);
    out << "old contents";
  }
  SafeWriter w;
  ASSERT_EQ(safeWriterOpen(path.c_str(), &w), ST_OK);
  binWriteBytes(&w, "new", 3);
  safeWriterAbandon(&w);
  EXPECT_EQ(slurp(path), "old contents");
  EXPECT_EQ(filesInDir(), 1);

  // A write error recorded on the writer makes the commit fail and leaves the old file.
  ASSERT_EQ(safeWriterOpen(path.c_str(), &w), ST_OK);
  binWriteBytes(&w, "new", 3);
  // Passing false records a failure on the writer, so the next write is refused although the disk
  // has no problem.
  EXPECT_EQ(safeWriterCheck(&w, false), ST_WRITE_FAILED);
  EXPECT_EQ(binWriteInt32(&w, 1), ST_WRITE_FAILED);
  EXPECT_EQ(safeWriterCommit(&w), ST_WRITE_FAILED);
  EXPECT_EQ(slurp(path), "old contents");
  EXPECT_EQ(filesInDir(), 1);

  // Opening again clears the recorded error, and the same writer can then save normally.
  ASSERT_EQ(safeWriterOpen(path.c_str(), &w), ST_OK);
  binWriteBytes(&w, "new", 3);
  EXPECT_EQ(safeWriterCommit(&w), ST_OK);
  EXPECT_EQ(slurp(path), "new");
}

TEST_F(FileIoTest, FullDiskIsReportedAsSuch) {
  // On Linux this device answers writes with the disk-full error; platforms without it skip the
  // test.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  SafeWriter w;
  // The stream is set by hand, without safeWriterOpen, so the test closes it itself instead of
  // committing.
  w.file = std::fopen("/dev/full", "wb");
  ASSERT_NE(w.file, nullptr);
  // Without buffering the four bytes go to the device at once; otherwise the error would surface
  // at a later flush and not in this write.
  std::setvbuf(w.file, nullptr, _IONBF, 0);
  EXPECT_EQ(binWriteInt32(&w, 7), ST_DISK_FULL);
  std::fclose(w.file);
}

TEST_F(FileIoTest, OpenRefusesBadPaths) {
  SafeWriter w;
  EXPECT_EQ(safeWriterOpen(nullptr, &w), ST_BAD_ARGS);
  EXPECT_EQ(safeWriterOpen("", &w), ST_BAD_ARGS);
  // A missing folder is reported as a write failure, not as a bad argument, because the path
  // itself is well formed.
  EXPECT_EQ(safeWriterOpen((dir + "/no/such/folder/f.txt").c_str(), &w), ST_WRITE_FAILED);
}

}  // namespace
