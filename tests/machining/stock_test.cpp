#include "machining/stock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/status.h"

namespace {

struct TempFile {
  std::string path;
  TempFile() {
    char name[] = "/tmp/snapshotXXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    path = name;
  }
  ~TempFile() { std::remove(path.c_str()); }
  bool exists() const { return access(path.c_str(), F_OK) == 0; }
};

Stock *someStock() { return reinterpret_cast<Stock *>(0x10); }   // never dereferenced

TEST(StockSnapshot, CreatedEmptyAndValidOnlyWithOwnerPathAndFile) {
  StockSnapshot *s = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&s), ST_OK);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->owner, nullptr);
  EXPECT_EQ(s->stamp, 0);
  EXPECT_EQ(s->filePath[0], '\0');
  EXPECT_EQ(stockSnapshotIsValid(s), 0);

  TempFile file;
  std::strcpy(s->filePath, file.path.c_str());
  EXPECT_EQ(stockSnapshotIsValid(s), 0) << "no owner";
  s->owner = someStock();
  s->stamp = 5;
  EXPECT_EQ(stockSnapshotIsValid(s), 1);
  std::remove(file.path.c_str());
  EXPECT_EQ(stockSnapshotIsValid(s), 0) << "file gone";
  EXPECT_EQ(stockSnapshotFree(&s), ST_OK);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(stockSnapshotIsValid(nullptr), 0);
  EXPECT_EQ(stockSnapshotCreate(nullptr), ST_BAD_ARGS);
}

TEST(StockSnapshot, DiscardDeletesTheFileAndKeepsThePath) {
  StockSnapshot *s = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&s), ST_OK);
  TempFile file;
  std::strcpy(s->filePath, file.path.c_str());
  s->owner = someStock();
  s->stamp = 9;
  EXPECT_EQ(stockSnapshotDiscard(s), ST_OK);
  EXPECT_FALSE(file.exists());
  EXPECT_EQ(s->owner, nullptr);
  EXPECT_EQ(s->stamp, 0);
  EXPECT_EQ(file.path, s->filePath);
  EXPECT_EQ(stockSnapshotIsValid(s), 0);
  EXPECT_EQ(stockSnapshotDiscard(s), ST_OK) << "a missing file is no error";
  EXPECT_EQ(stockSnapshotDiscard(nullptr), ST_BAD_ARGS);
  stockSnapshotFree(&s);
}

TEST(StockSnapshot, FreeDeletesItsFileButNeverTouchesAnythingWithoutAPath) {
  TempFile file;
  StockSnapshot *s = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&s), ST_OK);
  EXPECT_EQ(stockSnapshotFree(&s), ST_OK);
  EXPECT_TRUE(file.exists());

  ASSERT_EQ(stockSnapshotCreate(&s), ST_OK);
  std::strcpy(s->filePath, file.path.c_str());
  EXPECT_EQ(stockSnapshotFree(&s), ST_OK);
  EXPECT_FALSE(file.exists());
  EXPECT_EQ(stockSnapshotFree(&s), ST_OK);
  EXPECT_EQ(stockSnapshotFree(nullptr), ST_OK);
}

TEST(StockSnapshot, PathWithoutTerminatorIsNoPath) {
  StockSnapshot *s = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&s), ST_OK);
  s->owner = someStock();
  std::memset(s->filePath, 'x', sizeof s->filePath);
  EXPECT_EQ(stockSnapshotIsValid(s), 0);
  EXPECT_EQ(stockSnapshotDiscard(s), ST_OK);
  EXPECT_EQ(stockSnapshotFree(&s), ST_OK);
}

}  // namespace
