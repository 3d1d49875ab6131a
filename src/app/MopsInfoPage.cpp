/*
 * Shows the operations table in a report list and prints that list. The page builds its rows once,
 * in the constructor, and they stay as they were when the document changes later. The printout
 * holds a plain pointer to the page and reads its rows, current column widths, font and selection
 * while printing, so the page must outlive it. A print job first measures and paginates in
 * OnPreparePrinting, then reports the page range, then draws page by page. Drawing uses the list's
 * screen pixels as logical units, and a user scale maps them onto the paper.
 */
#include "app/MopsInfoPage.h"

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "app/AppServices.h"
#include "app/keltDoc1.h"
#include "managers/mopman.h"

namespace {

// The list's light yellow.
const wxColour kListBackground(255, 248, 157);

// Column 2 reads string 62152, for example; an empty result falls back to the built-in title. The
// list and the printed headings both take their text here, so they agree.
wxString ColumnTitle(int column) {
  const std::string text = AppString(62150 + column);
  return wxString::FromUTF8(text.empty() ? mopsInfoColumn(column).title : text.c_str());
}

wxString ApplicationTitle() {
  const std::string text = AppString(57344);
  return wxString::FromUTF8(text.empty() ? "Spindara 1.0" : text.c_str());
}

constexpr const char *kPageCaption = "Mops Information";

}  // namespace

// The document may be null: the table is then built from no operations, in inches.
CMopsInfoPage::CMopsInfoPage(wxWindow *parent, CKeltDoc *doc) : wxPanel(parent, wxID_ANY) {
  SetLabel(kPageCaption);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  list_ = new wxListCtrl(this, MOPS_INFO_LIST_ID, wxDefaultPosition, wxSize(600, 300),
                         wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
  list_->SetBackgroundColour(kListBackground);
  list_->SetTextColour(*wxBLACK);
  const int charWidth = list_->GetCharWidth();
  for (int c = 0; c < kMopsInfoColumns; ++c)
    list_->InsertColumn(c, ColumnTitle(c), wxLIST_FORMAT_LEFT, mopsInfoColumnWidth(c, charWidth));
  std::vector<Mop *> ops;
  if (CMopMan *man = doc ? doc->OperationManager() : nullptr; man && man->Operations()) ops = man->OperationVector();
  const int metric = doc && doc->Settings().modelUnits == 1 ? 1 : 0;
  rows_ = mopsInfoRows(ops, metric, nullptr);
  for (size_t r = 0; r < rows_.size(); ++r) {
    // Row r of the list must stay rows_[r], because OnPrintPage asks the list for the selection
    // state by the same index.
    const long index = list_->InsertItem(static_cast<long>(r), wxString::FromUTF8(rows_[r].cells[0]));
    for (int c = 1; c < kMopsInfoColumns; ++c) list_->SetItem(index, c, wxString::FromUTF8(rows_[r].cells[c]));
    list_->SetItemBackgroundColour(index, kListBackground);
  }
  sizer->Add(list_, 1, wxEXPAND | wxALL, 6);
  print_ = new wxButton(this, MOPS_INFO_PRINT_ID, "Print");
  sizer->Add(print_, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 6);
  SetSizer(sizer);
  print_->Bind(wxEVT_BUTTON, &CMopsInfoPage::OnPrint, this);
  print = [this](wxPrintout *printout) {
    wxPrintDialogData data;
    data.SetAllPages(true);
    data.EnableSelection(false);
    data.EnablePageNumbers(false);
    data.EnablePrintToFile(false);
    wxPrinter printer(&data);
    return printer.Print(this, printout, true);
  };
}

int CMopsInfoPage::ColumnWidth(int column) const { return list_->GetColumnWidth(column); }

// The printout lives on the stack, so a replacement for print must be done with it before it
// returns.
void CMopsInfoPage::OnPrint(wxCommandEvent &) {
  CMopsInfoPrintout printout(this);
  if (print) print(&printout);
}

CMopsInfoPrintout::CMopsInfoPrintout(CMopsInfoPage *page) : wxPrintout(ApplicationTitle()), page_(page) {}

// wxWidgets calls this before GetPageInfo, so the page count must be settled here. The layout is
// also handed to the page when the table has no rows.
void CMopsInfoPrintout::OnPreparePrinting() {
  pages_ = MopsInfoPages{};
  const int rows = static_cast<int>(page_->Rows().size());
  wxListCtrl *list = page_->List();
  if (rows > 0) {
    charWidth_ = std::max(1, list->GetCharWidth());
    charHeight_ = std::max(1, list->GetCharHeight());
    wxRect first;
    // The printed row is as high as the first row on the screen. Without a usable rectangle it is
    // the character height plus 4, so 13 gives 17.
    rowHeight_ = list->GetItemRect(0, first) && first.height > 0 ? first.height : charHeight_ + 4;
    headingHeight_ = rowHeight_;
    // The current widths count, so a column widened by the user widens the logical page and
    // shrinks the print. Columns of 600 pixels and characters of 7 make a page 656 wide, with 28
    // left free on either side.
    int columns = 0;
    for (int c = 0; c < kMopsInfoColumns; ++c) columns += page_->ColumnWidth(c);
    int deviceWidth = 0, deviceHeight = 0;
    GetPageSizePixels(&deviceWidth, &deviceHeight);
    if (deviceWidth <= 0 || deviceHeight <= 0) GetDC()->GetSize(&deviceWidth, &deviceHeight);
    size_ = mopsInfoPageSize(columns, charWidth_, charHeight_, rowHeight_, deviceWidth, deviceHeight);
    pages_ = mopsInfoPaginate(rows, rowHeight_, size_.usableHeight);
  }
  page_->SetLastPages(pages_);
}

// Three pages give the range 1 to 3; with no pages all four values are 0.
void CMopsInfoPrintout::GetPageInfo(int *minPage, int *maxPage, int *pageFrom, int *pageTo) {
  *minPage = pages_.pageCount > 0 ? 1 : 0;
  *maxPage = pages_.pageCount;
  *pageFrom = *minPage;
  *pageTo = pages_.pageCount;
}

// Expects the bold font to be selected already, as the extent is measured with the current font.
// The height of the page's caption centres both texts in a band two characters high.
void CMopsInfoPrintout::Header(wxDC &dc) {
  // The caption of the first window above the page that has one, and the page's own.
  wxString caption;
  // The sheet made by ShowMopsInformation has an empty title, so the walk goes on to the windows
  // above it.
  for (wxWindow *w = page_->GetParent(); w && caption.empty(); w = w->GetParent())
    if (auto *top = dynamic_cast<wxTopLevelWindow *>(w)) caption = top->GetTitle();
  const int left = 4 * charWidth_, right = size_.width - 4 * charWidth_, band = 2 * charHeight_;
  int w = 0, h = 0;
  dc.GetTextExtent(kPageCaption, &w, &h);
  dc.DrawText(caption, left, (band - h) / 2);
  dc.DrawText(kPageCaption, right - w, (band - h) / 2);
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(left, band, right, band);
}

void CMopsInfoPrintout::Footer(wxDC &dc, int page) {
  const int left = 4 * charWidth_, right = size_.width - 4 * charWidth_, top = size_.height - 2 * charHeight_;
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(left, top, right, top);
  const wxString pages = wxString::Format("Page %d of %d", page, pages_.pageCount);
  const wxString when = wxDateTime::Now().Format("%c");
  int w = 0, h = 0;
  dc.GetTextExtent(when, &w, &h);
  const int y = top + (2 * charHeight_ - h) / 2;
  dc.DrawText(pages, left, y);
  dc.DrawText(when, right - w, y);
}

// A false result ends the job. The size test also protects the divisions for the scale when no
// layout was prepared.
bool CMopsInfoPrintout::OnPrintPage(int page) {
  wxDC *dc = GetDC();
  if (!dc || !HasPage(page) || size_.width <= 0 || size_.height <= 0) return false;
  int deviceWidth = 0, deviceHeight = 0;
  dc->GetSize(&deviceWidth, &deviceHeight);
  // The logical page onto the device page, each axis by itself.
  dc->SetUserScale(double(deviceWidth) / size_.width, double(deviceHeight) / size_.height);
  dc->SetDeviceOrigin(0, 0);
  // The list's font, sized so that its characters are as high as on the screen.
  wxFont font = page_->List()->GetFont();
  dc->SetFont(font);
  // The probe must follow SetUserScale, since the extent comes back in logical units. With a
  // screen height of 13 and a probe of 26, a 10 point font becomes 5 points.
  int probeW = 0, probeH = 0;
  dc->GetTextExtent("M", &probeW, &probeH);
  if (probeH > 0) {
    font.SetFractionalPointSize(font.GetFractionalPointSize() * charHeight_ / probeH);
    dc->SetFont(font);
  }
  wxFont bold = font.Bold();
  dc->SetTextForeground(*wxBLACK);
  dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

  dc->SetFont(bold);
  Header(*dc);
  dc->SetFont(font);

  const int left = 4 * charWidth_;
  // Two character heights of header band and one of space. The usable height leaves out six
  // character heights, so a full page of rows ends one character above the footer line.
  int y = 3 * charHeight_;
  int x = left;
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
  for (int c = 0; c < kMopsInfoColumns; ++c) {
    const int width = page_->ColumnWidth(c);
    dc->SetBrush(wxBrush(face));
    dc->SetPen(wxPen(shadow));
    // The white lines go over the top and left edges of the dark box to make it look raised, so
    // they must be drawn after it.
    dc->DrawRectangle(x, y, width, headingHeight_);
    dc->SetPen(*wxWHITE_PEN);
    dc->DrawLine(x, y, x + width - 1, y);
    dc->DrawLine(x, y, x, y + headingHeight_ - 1);
    dc->DrawText(ColumnTitle(c), x + charWidth_ / 2, y + (headingHeight_ - charHeight_) / 2);
    x += width;
  }
  y += headingHeight_;

  int first = 0, count = 0;
  const std::vector<MopsInfoRow> &rows = page_->Rows();
  mopsInfoPageRows(pages_, page, static_cast<int>(rows.size()), &first, &count);
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  const wxColour highlightText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  for (int r = first; r < first + count; ++r) {
    // Rows selected in the list are printed highlighted too.
    const bool selected = page_->List()->GetItemState(r, wxLIST_STATE_SELECTED) != 0;
    x = left;
    for (int c = 0; c < kMopsInfoColumns; ++c) {
      const int width = page_->ColumnWidth(c);
      dc->SetPen(wxPen(shadow));
      dc->SetBrush(selected ? wxBrush(highlight) : *wxTRANSPARENT_BRUSH);
      dc->DrawRectangle(x, y, width, rowHeight_);
      dc->SetTextForeground(selected ? highlightText : *wxBLACK);
      dc->DrawText(wxString::FromUTF8(rows[r].cells[c]), x + charWidth_ / 2, y + (rowHeight_ - charHeight_) / 2);
      x += width;
    }
    y += rowHeight_;
  }
  // The last row may have been a selected one, and its text colour would otherwise carry over into
  // the footer.
  dc->SetTextForeground(*wxBLACK);
  dc->SetFont(bold);
  Footer(*dc, page);
  return true;
}

// The sheet is on the stack and deletes its child controls with it. The result of ShowModal is not
// used, so OK and Cancel both just close it.
void ShowMopsInformation(wxWindow *parent, CKeltDoc *doc) {
  wxDialog sheet(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  auto *tabs = new wxNotebook(&sheet, wxID_ANY);
  tabs->AddPage(new CMopsInfoPage(tabs, doc), kPageCaption, true);
  sizer->Add(tabs, 1, wxEXPAND | wxALL, 6);
  sizer->Add(sheet.CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
  sheet.SetSizerAndFit(sizer);
  sheet.ShowModal();
}
