// The tool information table: the rows of each tool family in inch and millimetre, the column
// widths, the page layout (the rows that fit, never one over the footer) and the unopened tool page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/ToolListHelpers.h"
#include "dialogs/TurnToolInfo.h"
#include "machining/MTOOL.h"
#include "model/tool_build.h"

namespace {

// Copying the fixed array into a vector lets one comparison check a whole row and print all its
// cells when it fails.
std::vector<std::string> cellsOf(const TurnToolInfoRow &row) {
  return std::vector<std::string>(std::begin(row.cells), std::end(row.cells));
}

TEST(TurnToolInfo, RowsOfEachFamily) {
  ToolPtr mill = modeltest::millTool("Mill 10");
  ToolPtr drill = modeltest::drillTool("Drill 6");
  ToolPtr turn = modeltest::turnTool("CNMG");
  // The cast is not checked at run time, so it relies on the builder above having made a tool of
  // this type.
  auto *t = static_cast<TurnTool *>(turn->tool);
  t->orientation = 2;
  t->toolNumber = 7;
  ToolCopyField(t->materialName, sizeof t->materialName, "Carbide");
  static_cast<DrillTool *>(drill->tool)->toolNumber = 3;
  struct Case {
    const char *what;
    const ToolRef *tool;
    int metric;
    std::vector<std::string> cells;
  };
  // The metric flag decides the unit written after the radius. A milling tool leaves the
  // orientation and the angles empty, while a drill shows them as zeros, so the two families
  // cannot share one expected row.
  const Case cases[] = {
      {"turning, inch", turn.get(), 0,
       {"CNMG", "TurnTool", "2 deg", "0.4000 in", "80.0000 deg", "5.0000 deg", "5.0000 deg", "7", "Carbide"}},
      {"drilling, mm", drill.get(), 1,
       {"Drill 6", "DrillTool", "0 deg", "3.0000 mm", "0.0000 deg", "0.0000 deg", "0.0000 deg", "3", ""}},
      {"milling, mm", mill.get(), 1, {"Mill 10", "MillTool", "", "5.0000 mm", "", "", "", "0", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cellsOf(TurnToolInfoRowOf(c.tool, c.metric)), c.cells);
  }
  ToolVector list;
  // Moving hands the tools over to the list, so mill and turn must not be used after this. The
  // rows come out in the order of the list.
  list.push_back(std::move(mill));
  list.push_back(std::move(turn));
  const auto rows = TurnToolInfoRows(list, 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cells[0], "Mill 10");
  EXPECT_EQ(rows[1].cells[0], "CNMG");
}

TEST(TurnToolInfo, ColumnsAndWidths) {
  const char *titles[] = {"Name",       "Tool Type",  "Orientation", "Radius",  "Nose Angle",
                          "Relief Angle", "Lead Angle", "Tool #",      "Material"};
  const int widths[] = {100, 80, 25, 80, 60, 80, 80, 80, 80};
  for (int c = 0; c < kTurnToolInfoColumns; ++c) {
    EXPECT_STREQ(TurnToolInfoColumnAt(c).title, titles[c]);
    EXPECT_EQ(TurnToolInfoColumnAt(c).defaultWidth, widths[c]);
  }
  EXPECT_EQ(TurnToolInfoColumnWidth(2, 11, 7), 77);   // "Orientation" is wider than 25
  // The wider of title and default wins: 4 letters of 7 make 28, so the default of 100 stays.
  EXPECT_EQ(TurnToolInfoColumnWidth(0, 4, 7), 100);
}

TEST(TurnToolInfo, PageCounts) {
  struct Case {
    const char *what;
    int rows, rowHeight, space, rowsPerPage, pages;
  };
  // The number of rows per page is the space divided by the row height, rounded down but at least
  // 1 when there are rows: 199 / 20 gives 9, and 10 rows then need 2 pages. Without that minimum,
  // the row of 300 on a space of 200 would never be placed.
  const Case cases[] = {
      {"no tools", 0, 20, 200, 0, 0},
      {"rows that just fill a page", 10, 20, 200, 10, 1},
      {"one row more", 11, 20, 200, 10, 2},
      {"space one pixel short of a row", 10, 20, 199, 9, 2},
      {"a row taller than the page", 3, 300, 200, 1, 3},
      {"no space at all", 2, 20, -5, 1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const TurnToolInfoPages p = TurnToolInfoPaginate(c.rows, c.rowHeight, c.space);
    EXPECT_EQ(p.rowsPerPage, c.rowsPerPage);
    EXPECT_EQ(p.pageCount, c.pages);
    // Every row is on exactly one page, none past the space unless a page holds a single row.
    int printed = 0;
    // Pages count from 1 and rows from 0. For 11 rows, page 2 starts at row 10 and holds one.
    // Comparing each start with the running total rules out gaps and repeats.
    for (int page = 1; page <= p.pageCount; ++page) {
      int first = 0, count = 0;
      TurnToolInfoPageRows(p, page, c.rows, &first, &count);
      EXPECT_EQ(first, printed);
      EXPECT_TRUE(count == 1 || count * c.rowHeight <= c.space);
      printed += count;
    }
    // With no tools there are no pages, the loop does not run and the total is 0 as well.
    EXPECT_EQ(printed, c.rows);
  }
}

TEST(TurnToolInfo, PageSizeFollowsThePaper) {
  // 600 of columns + 8 x 8 = 664 wide; A4-like 1:1.414 -> 938 high; less 6 lines of 12 and a row of 16.
  const TurnToolInfoPageSize s = TurnToolInfoPageSizeOf(600, 8, 12, 16, 1000, 1414);
  EXPECT_EQ(s.width, 664);
  // 664 x 1.414 is 938.896, and the fraction is cut off, not rounded up to 939.
  EXPECT_EQ(s.height, 938);
  EXPECT_EQ(s.rowSpace, 938 - 72 - 16);
}

TEST(CutToolPage, ListsMillingToolsAndShowsTheSelection) {
  ToolPtr mill = modeltest::millTool("Mill 10");
  ToolPtr drill = modeltest::drillTool("Drill 6");
  ToolPtr mill8 = modeltest::millTool("Mill 8", 8);
  CutToolPageModel page;
  // The drill is left out of the names, so the selection counts milling tools only: index 1 is
  // "Mill 8" although it is third in the list passed in.
  page.Open({mill.get(), drill.get(), mill8.get()});
  EXPECT_EQ(page.names, (std::vector<std::string>{"Mill 10", "Mill 8"}));
  EXPECT_EQ(page.selected, 0);
  EXPECT_EQ(page.radius, "5.000000");
  page.Select(1);
  EXPECT_EQ(page.name, "Mill 8");
  EXPECT_EQ(page.radius, "4.000000");
  EXPECT_EQ(page.toolLength, "60.000000");
  // Opening again with no tools has to clear the earlier selection, or the page would go on
  // showing "Mill 8".
  page.Open({});
  EXPECT_EQ(page.selected, -1);
  EXPECT_EQ(page.name, "");
}

}  // namespace
