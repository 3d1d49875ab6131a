#include "app/ProgressBar.h"

#include "app/CommandRouting.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/statusbr.h>

wxStatusBar *CProgressBar::findStatusBar() {
  wxWindow *top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (!top) return nullptr;
  if (auto *frame = dynamic_cast<wxFrame *>(top)) {
    if (wxStatusBar *bar = frame->GetStatusBar()) return bar;
  }
  return dynamic_cast<wxStatusBar *>(top->FindWindow(WxCommandId(ID_STATUS_BAR)));
}

CProgressBar::CProgressBar(const char *text, int widthPercent, int upperBound, int smooth, int pane)
    : text_(text ? text : ""), percent_(std::clamp(widthPercent, 1, 100)), pane_(pane), upper_(upperBound) {
  wxStatusBar *bar = findStatusBar();
  if (!bar || pane < 0 || pane >= bar->GetFieldsCount()) return;
  bar_ = bar;
  wxRect r;
  bar->GetFieldRect(pane, r);
  const long style = wxGA_HORIZONTAL | (smooth ? wxGA_SMOOTH : 0);
  gauge_ = new wxGauge(bar, wxID_ANY, std::max(1, upper_ - lower_), r.GetPosition(), r.GetSize(), style);
  savedText_ = bar->GetStatusText(pane);
  Resize();
  bar->Bind(wxEVT_SIZE, &CProgressBar::onBarSize, this);
}

CProgressBar::~CProgressBar() {
  if (wxGauge *gauge = gauge_.get()) {
    gauge->Hide();
    gauge->Destroy();
  }
  if (wxStatusBar *bar = bar_.get()) {
    bar->Unbind(wxEVT_SIZE, &CProgressBar::onBarSize, this);
    bar->SetStatusText(pane_ == 0 ? wxString::FromUTF8(StatusIdleText()) : savedText_, pane_);
    bar->Update();
  }
}

void CProgressBar::onBarSize(wxSizeEvent &event) {
  event.Skip();
  Resize();
}

void CProgressBar::show() {
  if (wxGauge *gauge = gauge_.get(); gauge && !gauge->IsShown()) gauge->Show();
}

void CProgressBar::SetRange(int lower, int upper, int step) {
  lower_ = lower;
  upper_ = std::max(lower, upper);
  pos_ = std::clamp(pos_, lower_, upper_);
  if (wxGauge *gauge = gauge_.get()) {
    gauge->SetRange(std::max(1, upper_ - lower_));
    gauge->SetValue(pos_ - lower_);
  }
  SetStep(step);
}

void CProgressBar::SetPos(int position) {
  show();
  pos_ = std::clamp(position, lower_, upper_);
  if (wxGauge *gauge = gauge_.get()) gauge->SetValue(pos_ - lower_);
}

void CProgressBar::StepIt() {
  show();
  // Past the upper bound the bar starts again from the lower one.
  const long next = long(pos_) + step_;
  pos_ = next > upper_ ? lower_ + int((next - upper_) % (long(upper_) - lower_ + 1)) : int(std::max<long>(next, lower_));
  if (wxGauge *gauge = gauge_.get()) gauge->SetValue(pos_ - lower_);
}

int CProgressBar::SetText(const char *text) {
  text_ = text ? text : "";
  return Resize();
}

int CProgressBar::Resize() {
  wxStatusBar *bar = bar_.get();
  wxGauge *gauge = gauge_.get();
  if (!bar || !gauge) return 0;
  if (gauge->IsShown()) {
    bar->SetStatusText(wxString::FromUTF8(text_), pane_);
    bar->Update();
  }
  const wxString text = wxString::FromUTF8(text_);
  const int textWidth = text.empty() ? 0 : bar->GetTextExtent(text).GetWidth();
  const int blankWidth = bar->GetTextExtent(" ").GetWidth();
  wxRect r;
  if (!bar->GetFieldRect(pane_, r)) return 0;
  const StatusRect pane{r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()};
  const StatusRect placed = ProgressPlacement(pane, textWidth, blankWidth, !text_.empty(), percent_);
  if (placed == placed_) return 1;
  placed_ = placed;
  gauge->SetSize(placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top);
  return 1;
}
