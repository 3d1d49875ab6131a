#include "dialogs/TurnToolInfoPage.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "app/AppServices.h"
#include "app/CutPropertySheet.h"
#include "app/keltDoc1.h"
#include "model/CToolMan.h"

namespace {

// The list's light yellow.
const wxColour kListBackground(255, 248, 157);
constexpr const char *kPageCaption = "Turn Tool Information";

wxString ColumnTitle(int column) {
  const TurnToolInfoColumn &c = TurnToolInfoColumnAt(column);
  const std::string text = AppString(c.titleId);
  return wxString::FromUTF8(text.empty() ? c.title : text.c_str());
}

wxString ApplicationTitle() {
  const std::string text = AppString(57344);
  return wxString::FromUTF8(text.empty() ? "Spindara 1.0" : text.c_str());
}

}  // namespace

CTurnToolInfoPage::CTurnToolInfoPage(const ToolVector &tools, int metric)
    : CPropertyPage(std::string(), kPageCaption), rows_(TurnToolInfoRows(tools, metric)) {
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

bool CTurnToolInfoPage::OnInitPage() {
  SetLabel(kPageCaption);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  list_ = new wxListCtrl(this, TURN_TOOL_INFO_LIST_ID, wxDefaultPosition, wxSize(720, 200),
                         wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
  list_->SetBackgroundColour(kListBackground);
  list_->SetTextColour(*wxBLACK);
  const int charWidth = list_->GetCharWidth();
  for (int c = 0; c < kTurnToolInfoColumns; ++c) {
    const wxString title = ColumnTitle(c);
    list_->InsertColumn(c, title, wxLIST_FORMAT_LEFT, TurnToolInfoColumnWidth(c, int(title.length()), charWidth));
  }
  for (size_t r = 0; r < rows_.size(); ++r) {
    const long index = list_->InsertItem(static_cast<long>(r), wxString::FromUTF8(rows_[r].cells[0]));
    for (int c = 1; c < kTurnToolInfoColumns; ++c) list_->SetItem(index, c, wxString::FromUTF8(rows_[r].cells[c]));
    list_->SetItemBackgroundColour(index, kListBackground);
  }
  sizer->Add(list_, 1, wxEXPAND | wxALL, 6);
  print_ = new wxButton(this, TURN_TOOL_INFO_PRINT_ID, "Print");
  sizer->Add(print_, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 6);
  SetSizerAndFit(sizer);
  print_->Bind(wxEVT_BUTTON, &CTurnToolInfoPage::OnPrint, this);
  return true;
}

int CTurnToolInfoPage::ColumnWidth(int column) const { return list_ ? list_->GetColumnWidth(column) : 0; }

void CTurnToolInfoPage::OnPrint(wxCommandEvent &) {
  // An empty list prints nothing.
  if (rows_.empty()) return;
  CTurnToolInfoPrintout printout(this);
  if (print) print(&printout);
}

CTurnToolInfoPrintout::CTurnToolInfoPrintout(CTurnToolInfoPage *page) : wxPrintout(ApplicationTitle()), page_(page) {}

void CTurnToolInfoPrintout::OnPreparePrinting() {
  pages_ = TurnToolInfoPages{};
  const int rows = static_cast<int>(page_->Rows().size());
  wxListCtrl *list = page_->List();
  if (rows > 0 && list) {
    charWidth_ = std::max(1, list->GetCharWidth());
    lineHeight_ = std::max(1, list->GetCharHeight());
    wxRect first;
    rowHeight_ = list->GetItemRect(0, first) && first.height > 0 ? first.height : lineHeight_ + 4;
    int columns = 0;
    for (int c = 0; c < kTurnToolInfoColumns; ++c) columns += page_->ColumnWidth(c);
    int deviceWidth = 0, deviceHeight = 0;
    GetPageSizePixels(&deviceWidth, &deviceHeight);
    if ((deviceWidth <= 0 || deviceHeight <= 0) && GetDC()) GetDC()->GetSize(&deviceWidth, &deviceHeight);
    size_ = TurnToolInfoPageSizeOf(columns, charWidth_, lineHeight_, rowHeight_, deviceWidth, deviceHeight);
    pages_ = TurnToolInfoPaginate(rows, rowHeight_, size_.rowSpace);
  }
  page_->SetLastPages(pages_);
}

void CTurnToolInfoPrintout::GetPageInfo(int *minPage, int *maxPage, int *pageFrom, int *pageTo) {
  *minPage = pages_.pageCount > 0 ? 1 : 0;
  *maxPage = pages_.pageCount;
  *pageFrom = *minPage;
  *pageTo = pages_.pageCount;
}

void CTurnToolInfoPrintout::Header(wxDC &dc) {
  // The caption of the nearest window above the page that has one, and the page's own.
  wxString caption;
  for (wxWindow *w = page_->GetParent(); w && caption.empty(); w = w->GetParent())
    if (auto *top = dynamic_cast<wxTopLevelWindow *>(w)) caption = top->GetTitle();
  const int left = 0, right = size_.width - 8 * charWidth_, band = 2 * lineHeight_;
  int w = 0, h = 0;
  dc.GetTextExtent(kPageCaption, &w, &h);
  dc.DrawText(caption, left, (band - h) / 2);
  dc.DrawText(kPageCaption, right - w, (band - h) / 2);
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(left, band, right, band);
}

void CTurnToolInfoPrintout::Footer(wxDC &dc, int page) {
  const int left = 0, right = size_.width - 8 * charWidth_, top = size_.height - 2 * lineHeight_;
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(left, top, right, top);
  const wxString pages = wxString::Format("Page %d of %d", page, pages_.pageCount);
  const wxString when = wxDateTime::Now().Format("%c");
  int w = 0, h = 0;
  dc.GetTextExtent(when, &w, &h);
  const int y = top + (2 * lineHeight_ - h) / 2;
  dc.DrawText(pages, left, y);
  dc.DrawText(when, right - w, y);
}

bool CTurnToolInfoPrintout::OnPrintPage(int page) {
  wxDC *dc = GetDC();
  if (!dc || !HasPage(page) || size_.width <= 0 || size_.height <= 0) return false;
  int deviceWidth = 0, deviceHeight = 0;
  dc->GetSize(&deviceWidth, &deviceHeight);
  // The logical page onto the device page, each axis by itself, 4 characters in from the left.
  dc->SetUserScale(double(deviceWidth) / size_.width, double(deviceHeight) / size_.height);
  dc->SetDeviceOrigin(static_cast<wxCoord>(4 * charWidth_ * double(deviceWidth) / size_.width), 0);
  // The list's font, sized so that its characters are as high as on the screen.
  wxFont font = page_->List()->GetFont();
  dc->SetFont(font);
  int probeW = 0, probeH = 0;
  dc->GetTextExtent("M", &probeW, &probeH);
  if (probeH > 0) {
    font.SetFractionalPointSize(font.GetFractionalPointSize() * lineHeight_ / probeH);
    dc->SetFont(font);
  }
  const wxFont bold = font.Bold();
  dc->SetTextForeground(*wxBLACK);
  dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

  dc->SetFont(bold);
  Header(*dc);
  dc->SetFont(font);

  int y = 3 * lineHeight_;
  int x = 0;
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
  for (int c = 0; c < kTurnToolInfoColumns; ++c) {
    const int width = page_->ColumnWidth(c);
    dc->SetBrush(wxBrush(face));
    dc->SetPen(wxPen(shadow));
    dc->DrawRectangle(x, y, width, rowHeight_);
    dc->SetPen(*wxWHITE_PEN);
    dc->DrawLine(x, y, x + width - 1, y);
    dc->DrawLine(x, y, x, y + rowHeight_ - 1);
    dc->DrawText(ColumnTitle(c), x + charWidth_, y + (rowHeight_ - lineHeight_) / 2);
    x += width;
  }
  y += rowHeight_;

  int first = 0, count = 0;
  const std::vector<TurnToolInfoRow> &rows = page_->Rows();
  TurnToolInfoPageRows(pages_, page, static_cast<int>(rows.size()), &first, &count);
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  const wxColour highlightText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  for (int r = first; r < first + count; ++r) {
    const bool selected = page_->List()->GetItemState(r, wxLIST_STATE_SELECTED) != 0;
    x = 0;
    for (int c = 0; c < kTurnToolInfoColumns; ++c) {
      const int width = page_->ColumnWidth(c);
      dc->SetPen(wxPen(shadow));
      dc->SetBrush(selected ? wxBrush(highlight) : *wxTRANSPARENT_BRUSH);
      dc->DrawRectangle(x, y, width, rowHeight_);
      dc->SetTextForeground(selected ? highlightText : *wxBLACK);
      dc->DrawText(wxString::FromUTF8(rows[r].cells[c]), x + charWidth_ / 2, y + (rowHeight_ - lineHeight_) / 2);
      x += width;
    }
    y += rowHeight_;
  }
  dc->SetTextForeground(*wxBLACK);
  dc->SetFont(bold);
  Footer(*dc, page);
  return true;
}

void ShowTurnToolInformation(wxWindow *parent, CKeltDoc *doc) {
  if (!doc || !doc->ToolManager()) return;
  CCutPropertySheet sheet(wxString(), parent);
  sheet.SetHelpId(TURN_TOOL_INFO_HELP_TOPIC);
  sheet.noApplyButton = true;
  sheet.AddPage(new CTurnToolInfoPage(doc->ToolManager()->m_tools, doc->Settings().modelUnits == 1 ? 1 : 0));
  sheet.DoModal();
}
