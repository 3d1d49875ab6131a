/*
 * Lays out and paints a status bar whose panes come from the StatusPanes table, addressed by index
 * or through StatusPaneIndex. The two snap words are the state behind the snap panes: a click
 * changes them, DrawField turns them into lamps, and the getters hand them to the frame. Text
 * panes go through the toolkit's own drawing, with long messages cut first. Pointer motion picks
 * the tip of the pane below it.
 */
#include "app/MainStatusBar.h"

#include "app/AppServices.h"
#include "app/CommandRouting.h"

#include <wx/dc.h>
#include <wx/settings.h>

namespace {

constexpr int kTextPanePadding = 28;

// The string table comes first; the text built into the pane entry serves when the table gives
// nothing.
std::string paneTip(const StatusPane &pane) {
  std::string s = AppString(pane.tipStringId);
  return s.empty() ? std::string(pane.tipText) : s;
}

}  // namespace

CMainStatusBar::CMainStatusBar(wxWindow *parent, int snapMode, int osnapMode)
    // The snap panes' tips are the bar's own, so the toolkit's tips for cut texts stay off.
    : wxStatusBar(parent, WxCommandId(ID_STATUS_BAR), wxSTB_DEFAULT_STYLE & ~wxSTB_SHOW_TIPS), snapMode_(snapMode),
      osnapMode_(osnapMode) {
  const auto &panes = StatusPanes();
  int widths[kStatusPaneCount];
  for (int i = 0; i < kStatusPaneCount; ++i) {
    const StatusPane &pane = panes[std::size_t(i)];
    if (pane.kind == STATUS_PANE_SNAP) {
      widths[i] = kSnapPaneWidth + 2 * GetBorderX();
    } else if (pane.kind == STATUS_PANE_MESSAGE) {
      // A negative width marks a variable field: the message pane takes what the fixed panes leave
      // over.
      widths[i] = -1;
    } else {
      // The text and the desktop theme's padding on both sides.
      widths[i] = GetTextExtent(wxString::FromUTF8(pane.initialText)).GetWidth() + kTextPanePadding;
    }
  }
  SetFieldsCount(kStatusPaneCount, widths);
  // Starts at 1 because pane 0 holds the message, which stays empty until one is set.
  for (int i = 1; i < kStatusPaneCount; ++i) {
    const StatusPane &pane = panes[std::size_t(i)];
    if (pane.kind != STATUS_PANE_SNAP) SetStatusText(wxString::FromUTF8(pane.initialText), i);
  }
  Bind(wxEVT_LEFT_DOWN, &CMainStatusBar::OnLeftDown, this);
  Bind(wxEVT_MOTION, &CMainStatusBar::OnMotion, this);
}

void CMainStatusBar::SetMessageText(const std::string &text) {
  SetStatusText(wxString::FromUTF8(StatusCutText(text, kStatusMessageChars)), 0);
  // Repaints at once, so the message is seen even if the caller goes on working without returning
  // to the event loop.
  Update();
}

void CMainStatusBar::SetToolText(const std::string &text) {
  SetStatusText(wxString::FromUTF8(StatusCutText(text, kStatusToolChars)), StatusPaneIndex(ID_INDICATOR_TOOL));
}

void CMainStatusBar::SetGotoText(int record) {
  SetStatusText(wxString::FromUTF8(StatusGotoText(record)), StatusPaneIndex(ID_INDICATOR_GOTO));
}

void CMainStatusBar::SetUnitsText(int unitMode) {
  SetStatusText(wxString::FromUTF8(StatusUnitsText(unitMode)), StatusPaneIndex(ID_INDICATOR_UNITS));
}

void CMainStatusBar::SetSnapMode(int mode) {
  snapMode_ = mode;
  // The lamps are drawn from the word, so a new value needs a repaint to show.
  Refresh();
}

void CMainStatusBar::SetOsnapMode(int mode) { osnapMode_ = mode; }

int CMainStatusBar::PaneAt(const wxPoint &point) const {
  for (int i = 0; i < GetFieldsCount(); ++i) {
    wxRect r;
    if (GetFieldRect(i, r) && r.Contains(point)) return i;
  }
  return -1;
}

void CMainStatusBar::DrawField(wxDC &dc, int i, int textHeight) {
  const StatusPane &pane = StatusPanes()[std::size_t(i)];
  if (pane.kind != STATUS_PANE_SNAP) {
    wxStatusBar::DrawField(dc, i, textHeight);
    return;
  }
  wxRect r;
  if (!GetFieldRect(i, r)) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.DrawRectangle(r);
  // The switch: a lit lamp when on, an empty frame when off.
  const bool on = StatusSnapIsOn(pane.id, snapMode_, osnapMode_) != 0;
  // The lamp is a centred square with a margin of 2 on the shorter side. In a 30 by 20 pane the
  // side is 16, placed 7 from the left and 2 from the top.
  const int side = std::min(r.width, r.height) - 4;
  if (side <= 0) return;
  const wxRect lamp(r.x + (r.width - side) / 2, r.y + (r.height - side) / 2, side, side);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.SetBrush(on ? wxBrush(wxColour(0, 160, 0)) : *wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(lamp);
}

void CMainStatusBar::OnLeftDown(wxMouseEvent &event) {
  event.Skip();   // the size grip
  const int index = PaneAt(event.GetPosition());
  if (index < 0) return;
  StatusSnapToggle(StatusPanes()[std::size_t(index)].id, &snapMode_, &osnapMode_);
  // The toggle changes the words in place through the pointers; the repaint then shows the new
  // state.
  Refresh();
}

void CMainStatusBar::OnMotion(wxMouseEvent &event) {
  event.Skip();
  const int index = PaneAt(event.GetPosition());
  // Work is done only when the pointer enters another pane. tipPane_ starts at -2, which PaneAt
  // does not return, so the first motion always gets through.
  if (index == tipPane_) return;
  tipPane_ = index;
  if (index >= 0 && StatusPanes()[std::size_t(index)].tipStringId != 0) {
    SetToolTip(wxString::FromUTF8(paneTip(StatusPanes()[std::size_t(index)])));
  } else {
    UnsetToolTip();
  }
}
