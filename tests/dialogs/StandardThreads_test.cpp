// The Standard Threads list: the rows of one thread type from the file, long lines cut, Windows
// line ends taken, and a missing file refused with its message.
#include "dialogs/StandardThreads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kSample = std::string(SPINDARA_TEST_DATA) + "/threads/StandardThreads.csv";

TEST(StandardThreads, RowsOfOneTypeInFileOrder) {
  const struct {
    int type;
    std::vector<std::string> first;   // the first column of each row
  } cases[] = {
      {0, {"M6x1", "M8x1.25", "M10x1.5"}},
      {1, {"1/4-20 UNC", "5/16-18 UNC"}},
      {2, {"short"}},
      {3, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<StandardThreadRow> rows;
    ASSERT_EQ(StandardThreadsLoad(kSample, c.type, &rows), 0);
    std::vector<std::string> first;
    for (const StandardThreadRow &r : rows) first.push_back(r.columns[0]);
    EXPECT_EQ(first, c.first);
  }
  std::vector<StandardThreadRow> rows;
  ASSERT_EQ(StandardThreadsLoad(kSample, 0, &rows), 0);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].columns[4], "4.773") << "the CR of a Windows line end is not kept";
  // The long line keeps its first 49 characters: "0,M10x1.5,10,1.5,9.026,8.160,extra,fields,beyond".
  EXPECT_EQ(rows[2].columns[4], "8.160");
  ASSERT_EQ(StandardThreadsLoad(kSample, 2, &rows), 0);
  EXPECT_EQ(rows[0].columns[1], "") << "missing columns are empty";
}

TEST(StandardThreads, MissingFileIsRefused) {
  std::vector<StandardThreadRow> rows(2);
  EXPECT_EQ(StandardThreadsLoad("/nonexistent/StandardThreads.csv", 0, &rows), STANDARD_THREADS_MSG_LOAD_FAILED);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(StandardThreadsPath("/opt/spindara"), "/opt/spindara/data/StandardThreads.csv");
}

}  // namespace
