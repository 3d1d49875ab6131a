#include "app/ColorCheckListBox.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace {

// Room between the check box and the swatch, and around the swatch.
constexpr int kCheckGap = 3;
constexpr int kSwatchInset = 1;

wxColour colourOf(uint32_t rgb) { return wxColour(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

uint32_t rgbOf(const wxColour &c) { return uint32_t(c.Red()) | (uint32_t(c.Green()) << 8) | (uint32_t(c.Blue()) << 16); }

const std::string kNoText;

}  // namespace

uint32_t ColorCheckSwatch(uint32_t itemColor, bool enabled, uint32_t buttonFace) {
  return enabled ? itemColor : buttonFace;
}

int ColorCheckItems::AddItem(const std::string &text, uint32_t color) {
  items_.push_back(Item{text, color, false});
  return int(items_.size()) - 1;
}

uint32_t ColorCheckItems::GetColor(int index) const {
  return index >= 0 && index < GetCount() ? items_[std::size_t(index)].color : 0;
}

const std::string &ColorCheckItems::GetText(int index) const {
  return index >= 0 && index < GetCount() ? items_[std::size_t(index)].text : kNoText;
}

bool ColorCheckItems::IsChecked(int index) const {
  return index >= 0 && index < GetCount() && items_[std::size_t(index)].checked;
}

void ColorCheckItems::Check(int index, bool checked) {
  if (index >= 0 && index < GetCount()) items_[std::size_t(index)].checked = checked;
}

CColorCheckListBox::CColorCheckListBox(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size,
                                       long style)
    : wxVListBox(parent, id, pos, size, style) {
  Bind(wxEVT_LEFT_DOWN, &CColorCheckListBox::OnLeftDown, this);
  Bind(wxEVT_KEY_DOWN, &CColorCheckListBox::OnKey, this);
}

int CColorCheckListBox::AddItem(const std::string &text, uint32_t color) {
  const int index = items_.AddItem(text, color);
  SetItemCount(std::size_t(items_.GetCount()));
  RefreshAll();
  return index;
}

void CColorCheckListBox::Check(int index, bool checked) {
  items_.Check(index, checked);
  if (index >= 0 && index < items_.GetCount()) RefreshRow(std::size_t(index));
}

wxSize CColorCheckListBox::CheckSize() const {
  return wxRendererNative::Get().GetCheckBoxSize(const_cast<CColorCheckListBox *>(this));
}

wxCoord CColorCheckListBox::OnMeasureItem(size_t) const { return CheckSize().y + 2; }

wxRect CColorCheckListBox::SwatchRect(const wxRect &line) const {
  const int left = CheckSize().x + 2 * kCheckGap;
  wxRect r(line.x + left, line.y, std::max(0, line.width - left), line.height);
  return r.Deflate(kSwatchInset);
}

void CColorCheckListBox::OnDrawBackground(wxDC &dc, const wxRect &rect, size_t) const {
  // Selection is not shown by a background of its own: the line looks the same selected or not.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(rect);
}

void CColorCheckListBox::OnDrawItem(wxDC &dc, const wxRect &rect, size_t n) const { DrawLine(dc, rect, n); }

void CColorCheckListBox::DrawLine(wxDC &dc, const wxRect &rect, size_t n) const {
  const int index = int(n);
  if (index < 0 || index >= items_.GetCount()) return;
  const wxSize check = CheckSize();
  const wxRect box(rect.x + kCheckGap, rect.y + (rect.height - check.y) / 2, check.x, check.y);
  int flags = items_.IsChecked(index) ? int(wxCONTROL_CHECKED) : 0;
  if (!IsEnabled()) flags |= wxCONTROL_DISABLED;
  wxRendererNative::Get().DrawCheckBox(const_cast<CColorCheckListBox *>(this), dc, box, flags);
  const uint32_t face = rgbOf(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  const uint32_t swatch = ColorCheckSwatch(items_.GetColor(index), IsEnabled(), face);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colourOf(swatch)));
  dc.DrawRectangle(SwatchRect(rect));
}

void CColorCheckListBox::OnLeftDown(wxMouseEvent &event) {
  const int row = VirtualHitTest(event.GetPosition().y);
  if (row != wxNOT_FOUND && event.GetPosition().x < CheckSize().x + 2 * kCheckGap) {
    Check(row, !items_.IsChecked(row));
  }
  event.Skip();
}

void CColorCheckListBox::OnKey(wxKeyEvent &event) {
  if (event.GetKeyCode() == WXK_SPACE && GetSelection() != wxNOT_FOUND) {
    Check(GetSelection(), !items_.IsChecked(GetSelection()));
    return;
  }
  event.Skip();
}
