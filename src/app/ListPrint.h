#pragma once
// How the rows of a printed report list go onto pages; the information pages print through it.

// The rows a page holds and the pages that hold them all. No rows, no pages.
struct ListPrintPages {
  int rowsPerPage = 0;
  int pageCount = 0;
};
// The largest number of rows whose height fits the space (at least one, so a row taller than the
// page still prints, one a page), and the pages that hold them.
ListPrintPages ListPrintPaginate(int rowCount, int rowHeight, int rowSpace);
// The rows of a page (1-based): [first, first + count).
void ListPrintPageRows(const ListPrintPages &pages, int page, int rowCount, int *first, int *count);
