#pragma once
// The page "Mops Information": a report list of the part's operations with state, tool, cutting
// feed, moves and machining time, and the total (MopsInfo.h), with a Print button that prints the
// list over as many pages as it needs: a header with the captions, the column headings, the
// rows, and a footer "Page n of m" with the date and time.

#include <functional>
#include <vector>

#include <wx/panel.h>
#include <wx/print.h>

#include "app/MopsInfo.h"

class CKeltDoc;
class wxButton;
class wxListCtrl;

enum : int {
  MOPS_INFO_LIST_ID = 1147,
  MOPS_INFO_PRINT_ID = 1265,
};

class CMopsInfoPage : public wxPanel {
public:
  CMopsInfoPage(wxWindow *parent, CKeltDoc *doc);
  wxListCtrl *List() const { return list_; }
  wxButton *PrintButton() const { return print_; }
  const std::vector<MopsInfoRow> &Rows() const { return rows_; }
  int ColumnWidth(int column) const;
  // Runs a print job; the default shows the system's print dialog (all pages, no selection, no
  // page numbers, no print to file). Tests print to a file instead.
  std::function<bool(wxPrintout *)> print;
  // The layout of the last print.
  const MopsInfoPages &LastPages() const { return pages_; }
  void SetLastPages(const MopsInfoPages &pages) { pages_ = pages; }

private:
  void OnPrint(wxCommandEvent &event);

  wxListCtrl *list_ = nullptr;
  wxButton *print_ = nullptr;
  std::vector<MopsInfoRow> rows_;
  MopsInfoPages pages_;
};

// The printout of the page's list.
class CMopsInfoPrintout : public wxPrintout {
public:
  explicit CMopsInfoPrintout(CMopsInfoPage *page);
  void OnPreparePrinting() override;
  void GetPageInfo(int *minPage, int *maxPage, int *pageFrom, int *pageTo) override;
  bool HasPage(int page) override { return page >= 1 && page <= pages_.pageCount; }
  bool OnPrintPage(int page) override;

private:
  void Header(wxDC &dc);
  void Footer(wxDC &dc, int page);

  CMopsInfoPage *page_;
  MopsInfoPages pages_;
  MopsInfoPageSize size_;
  int charWidth_ = 0, charHeight_ = 0, rowHeight_ = 0, headingHeight_ = 0;
};

// The modal sheet with the page (the Machining Operations Info command).
void ShowMopsInformation(wxWindow *parent, CKeltDoc *doc);
