#pragma once
// The operations information table without a window: one row per operation of the list (name,
// state, tool, cutting feed with its unit, number of moves, machining time), an empty row and the
// total time; and the print layout that spreads the rows over pages.

#include <string>
#include <vector>

#include "app/ListPrint.h"
#include "machining/mop.h"

constexpr int kMopsInfoColumns = 6;

struct MopsInfoColumn {
  const char *title;
  int minimumWidth;   // pixels
};
// Name, Status, Tool, Cut Feed, # of GOTOs, Machine Time.
const MopsInfoColumn &mopsInfoColumn(int index);
// The width of a column: its minimum, or its title in average characters when wider.
int mopsInfoColumnWidth(int index, int averageCharWidth);

struct MopsInfoRow {
  std::string cells[kMopsInfoColumns];
};

// The rows of the table for the operations (metric: 1 millimetre part, 0 inch): one per
// operation, an empty row, then "Total" with the summed time of the operations with feeds.
std::vector<MopsInfoRow> mopsInfoRows(const std::vector<Mop *> &ops, int metric, double *totalMinutes);

// How the rows go onto pages: the rows that fit into the usable height (at least one, so a row
// taller than the page still prints, one a page) and the pages that hold them all.
using MopsInfoPages = ListPrintPages;
inline MopsInfoPages mopsInfoPaginate(int rowCount, int rowHeight, int usableHeight) {
  return ListPrintPaginate(rowCount, rowHeight, usableHeight);
}
// The rows of a page (1-based): [first, first + count).
inline void mopsInfoPageRows(const MopsInfoPages &pages, int page, int rowCount, int *first, int *count) {
  ListPrintPageRows(pages, page, rowCount, first, count);
}

// The logical page of a print: the six column widths plus 8 characters wide, as high as the
// paper's proportion gives (rounded to the nearest whole number), and the body height left after
// 6 character heights and one row.
struct MopsInfoPageSize {
  int width = 0;
  int height = 0;
  int usableHeight = 0;
};
MopsInfoPageSize mopsInfoPageSize(int columnsWidth, int charWidth, int charHeight, int rowHeight, int deviceWidth,
                                  int deviceHeight);
