#include "app/ListPrint.h"

#include <algorithm>

ListPrintPages ListPrintPaginate(int rowCount, int rowHeight, int rowSpace) {
  ListPrintPages pages;
  if (rowCount <= 0) return pages;
  // The rows that fit, never a row over the footer; a row taller than the space gets a page.
  pages.rowsPerPage = rowHeight > 0 ? std::max(1, rowSpace / rowHeight) : rowCount;
  pages.pageCount = (rowCount + pages.rowsPerPage - 1) / pages.rowsPerPage;
  return pages;
}

void ListPrintPageRows(const ListPrintPages &pages, int page, int rowCount, int *first, int *count) {
  *first = 0;
  *count = 0;
  if (page < 1 || page > pages.pageCount || pages.rowsPerPage <= 0) return;
  *first = (page - 1) * pages.rowsPerPage;
  *count = std::max(0, std::min(pages.rowsPerPage, rowCount - *first));
}
