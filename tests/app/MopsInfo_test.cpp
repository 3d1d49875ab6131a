// The operations information table and its pages: rows by operation, units of the feed, the
// total; pages for rows that just fill, just exceed and exceed one page, and a row taller than a
// page; the logical page size; the private heaps.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/MopsInfo.h"
#include "app/PrivateHeap.h"
#include "machining/cls.h"
#include "model/tool_build.h"

namespace {

// A milling operation whose inputs are all older than it, with a 100-long cutting move.
struct InfoOp {
  Mop op{};
  MopFeeds feeds{};
  ClsList *cls = nullptr;
  explicit InfoOp(const char *name, ToolRef *tool) {
    std::snprintf(op.name, sizeof op.name, "%s", name);
    op.type = MOP_PARALLEL_FINISHING;
    op.tool = tool;
    op.feeds = &feeds;
    feeds.cutFeed = 200;
    EXPECT_EQ(clsCreate(&cls), 0);
    const Point3 a{0, 0, 0}, b{100, 0, 0};
    clsAddMove(1, &a, cls);
    clsAddMove(1, &b, cls);
    op.cls = cls;
    op.stamp = cls->stamp;
  }
  ~InfoOp() { clsFree(&cls); }
};

std::vector<std::string> Cells(const MopsInfoRow &row) { return {row.cells, row.cells + kMopsInfoColumns}; }
using Cells6 = std::vector<std::string>;

TEST(MopsInfo, APartWithoutOperationsShowsTheEmptyRowAndAZeroTotal) {
  double total = -1;
  const std::vector<MopsInfoRow> rows = mopsInfoRows({}, 1, &total);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Cells(rows[0]), (Cells6{"", "", "", "", "", ""}));
  EXPECT_EQ(Cells(rows[1]), (Cells6{"", "", "", "", "Total", "0.00 min"}));
  EXPECT_EQ(total, 0.0);
}

TEST(MopsInfo, RowsByOperation) {
  ToolPtr tool = modeltest::millTool("Ball 6");
  InfoOp clean("Finish", tool.get());
  InfoOp noTool("Rough", nullptr);
  InfoOp perRev("Turn", tool.get());
  perRev.feeds.feedPerRevolution = 1;
  perRev.feeds.cutFeed = 0.25;
  perRev.feeds.spindleSpeed = 800;
  InfoOp noFeeds("Engrave", tool.get());
  noFeeds.op.feeds = nullptr;
  InfoOp noPath("Pocket", tool.get());
  noPath.op.cls = nullptr;

  double total = 0;
  const std::vector<MopsInfoRow> mm =
      mopsInfoRows({&clean.op, &noTool.op, &perRev.op, &noFeeds.op, &noPath.op}, 1, &total);
  ASSERT_EQ(mm.size(), 7u);
  EXPECT_EQ(Cells(mm[0]), (Cells6{"Finish", "Clean", "Ball 6", "200.00 mm/min", "2", "0.50 min"}));
  EXPECT_EQ(Cells(mm[1]), (Cells6{"Rough", "Dirty", "No Tool", "200.00 mm/min", "2", "0.50 min"}));
  EXPECT_EQ(Cells(mm[2]).at(3), "0.25 mm/rev");
  EXPECT_EQ(Cells(mm[2]).at(5), "0.50 min") << "0.25 mm/rev at 800 rpm over 100 mm";
  EXPECT_EQ(Cells(mm[3]), (Cells6{"Engrave", "Clean", "Ball 6", "0.0", "2", "0.0 min"}));
  EXPECT_EQ(Cells(mm[4]), (Cells6{"Pocket", "Dirty", "Ball 6", "200.00 mm/min", "", ""}));
  EXPECT_EQ(Cells(mm[5]), (Cells6{"", "", "", "", "", ""}));
  EXPECT_EQ(Cells(mm[6]), (Cells6{"", "", "", "", "Total", "1.50 min"}));
  EXPECT_DOUBLE_EQ(total, 1.5);

  const std::vector<MopsInfoRow> inch = mopsInfoRows({&clean.op, &perRev.op}, 0, nullptr);
  EXPECT_EQ(Cells(inch[0]).at(3), "200.00 in/min");
  EXPECT_EQ(Cells(inch[1]).at(3), "0.25 in/rev");
}

TEST(MopsInfo, ColumnsAreAsWideAsTheirMinimumOrTitle) {
  const int minimum[] = {140, 70, 100, 90, 80, 80};
  const char *titles[] = {"Name", "Status", "Tool ", "Cut Feed", "# of GOTOs", "Machine Time"};
  for (int i = 0; i < kMopsInfoColumns; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(mopsInfoColumn(i).title, titles[i]);
    EXPECT_EQ(mopsInfoColumnWidth(i, 6), minimum[i]);
  }
  EXPECT_EQ(mopsInfoColumnWidth(5, 9), 12 * 9) << "\"Machine Time\" in 9-pixel characters";
}

TEST(MopsInfo, PagesHoldTheRowsThatFitAndAtLeastOne) {
  const struct {
    const char *name;
    int rows, rowHeight, usable;
    int perPage, pages, lastPageRows;
  } cases[] = {
      {"rows just filling one page", 10, 20, 200, 10, 1, 10},
      {"rows just exceeding one page", 11, 20, 219, 10, 2, 1},
      {"two full pages", 20, 20, 200, 10, 2, 10},
      {"a third page with one row", 21, 20, 210, 10, 3, 1},
      {"a row taller than the page", 3, 500, 300, 1, 3, 1},
      {"no usable height at all", 2, 20, -40, 1, 2, 1},
      {"no rows, no pages", 0, 20, 200, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const MopsInfoPages pages = mopsInfoPaginate(c.rows, c.rowHeight, c.usable);
    EXPECT_EQ(pages.rowsPerPage, c.perPage);
    EXPECT_EQ(pages.pageCount, c.pages);
    int total = 0;
    for (int page = 1; page <= pages.pageCount; ++page) {
      int first = -1, count = -1;
      mopsInfoPageRows(pages, page, c.rows, &first, &count);
      EXPECT_EQ(first, total);
      EXPECT_GT(count, 0) << "no page is printed without rows";
      if (page == pages.pageCount) {
        EXPECT_EQ(count, c.lastPageRows);
      }
      total += count;
    }
    EXPECT_EQ(total, c.rows);
  }
}

TEST(MopsInfo, TheLogicalPageKeepsThePapersProportion) {
  // 560 + 8 * 10 = 640 wide; 640 * 3508 / 2480 = 905.29 -> 905; 905 - 6 * 20 - 24.
  const MopsInfoPageSize a4 = mopsInfoPageSize(560, 10, 20, 24, 2480, 3508);
  EXPECT_EQ(a4.width, 640);
  EXPECT_EQ(a4.height, 905);
  EXPECT_EQ(a4.usableHeight, 905 - 120 - 24);
  // Rounded to the nearest: 640 * 3 / 2 = 960; 641 * 1001 / 2000 = 320.82 -> 321.
  EXPECT_EQ(mopsInfoPageSize(560, 10, 20, 24, 2, 3).height, 960);
  EXPECT_EQ(mopsInfoPageSize(561, 10, 0, 0, 2000, 1001).height, 321);
  // Large devices do not overflow the product.
  EXPECT_EQ(mopsInfoPageSize(100000, 0, 0, 0, 100000, 200000).height, 200000);
}

TEST(PrivateHeap, BlocksAreZeroFilledReusedAndFreedWithTheHeap) {
  PrivateHeap *heap = PrivateHeapCreate();
  ASSERT_NE(heap, nullptr);
  auto *a = static_cast<unsigned char *>(PrivateHeapAlloc(heap, 64));
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(a[i], 0);
  std::memset(a, 0xAB, 64);
  PrivateHeapFree(heap, a);
  auto *b = static_cast<unsigned char *>(PrivateHeapAlloc(heap, 64));
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(b[i], 0) << "a reused block is zero-filled again";
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t), 0u);
  // Blocks left in the heap go with it (the leak checker would see them otherwise).
  for (int i = 0; i < 1000; ++i) ASSERT_NE(PrivateHeapAlloc(heap, size_t(i % 300) + 1), nullptr);
  EXPECT_EQ(PrivateHeapAlloc(heap, std::numeric_limits<size_t>::max()), nullptr);
  EXPECT_EQ(PrivateHeapAlloc(nullptr, 8), nullptr);
  PrivateHeapFree(heap, nullptr);
  PrivateHeapDestroy(heap);
}

}  // namespace
