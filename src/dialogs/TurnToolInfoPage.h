#pragma once
// The page "Turn Tool Information": every tool of the part in one light-yellow report list
// (TurnToolInfo.h) with a Print button that prints the list over as many pages as it needs: a
// header with the captions, the column headings, the rows, and a footer "Page n of m" with the
// date and time. Nothing the page does changes the part.

#include <functional>
#include <vector>

#include <wx/print.h>

#include "app/ChildPropertyPage.h"
#include "dialogs/TurnToolInfo.h"

class CKeltDoc;
class wxButton;
class wxListCtrl;

enum : int {
  TURN_TOOL_INFO_LIST_ID = 2115,
  TURN_TOOL_INFO_PRINT_ID = 2116,
  TURN_TOOL_INFO_HELP_TOPIC = 1219,
};

class CTurnToolInfoPage : public CPropertyPage {
public:
  // The rows of the tools (copied now; the page is not updated while it shows).
  CTurnToolInfoPage(const ToolVector &tools, int metric);
  bool OnInitPage() override;

  wxListCtrl *List() const { return list_; }
  wxButton *PrintButton() const { return print_; }
  const std::vector<TurnToolInfoRow> &Rows() const { return rows_; }
  int ColumnWidth(int column) const;
  // Runs a print job; the default shows the system's print dialog (all pages, no page numbers,
  // no selection, no print to file). Tests print to a file instead.
  std::function<bool(wxPrintout *)> print;
  const TurnToolInfoPages &LastPages() const { return pages_; }
  void SetLastPages(const TurnToolInfoPages &pages) { pages_ = pages; }

private:
  void OnPrint(wxCommandEvent &event);

  wxListCtrl *list_ = nullptr;
  wxButton *print_ = nullptr;
  std::vector<TurnToolInfoRow> rows_;
  TurnToolInfoPages pages_;
};

// The printout of the page's list.
class CTurnToolInfoPrintout : public wxPrintout {
public:
  explicit CTurnToolInfoPrintout(CTurnToolInfoPage *page);
  void OnPreparePrinting() override;
  void GetPageInfo(int *minPage, int *maxPage, int *pageFrom, int *pageTo) override;
  bool HasPage(int page) override { return page >= 1 && page <= pages_.pageCount; }
  bool OnPrintPage(int page) override;

private:
  void Header(wxDC &dc);
  void Footer(wxDC &dc, int page);

  CTurnToolInfoPage *page_;
  TurnToolInfoPages pages_;
  TurnToolInfoPageSize size_;
  int charWidth_ = 0, lineHeight_ = 0, rowHeight_ = 0;
};

// The modal sheet with the page (the tools browser's "&Tools List").
void ShowTurnToolInformation(wxWindow *parent, CKeltDoc *doc);
