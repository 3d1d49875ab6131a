/*
 * Gives a running computation its window services: the busy cursor, event pumping, messages and a
 * progress bar. At most one bar exists, owned by progress_; the other progress calls do nothing
 * while there is none. Messages go through AppMessageBox, which shows a box or writes to a log.
 */
#include "app/GuiHost.h"

#include "app/AppServices.h"
#include "app/ProgressBar.h"

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

// Idle passes per pump: idle handlers that keep asking for more time must not hold the
// computation up.
constexpr int kIdlePasses = 4;

// Keeps a message on one log line. Backslashes are doubled so that a line break, written as
// backslash and n, differs from those two characters in the text.
std::string escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

int AppMessageBox(const std::string &text, long style) {
  const std::string caption = AppString(62262).empty() ? std::string("Spindara 1.0") : AppString(62262);
  if (const char *log = std::getenv("SPINDARA_MESSAGE_LOG"); log && *log) {
    if (FILE *f = std::fopen(log, "a")) {
      // The error icon is tested first: a yes/no box with that icon is logged as "error" but still
      // answered No.
      const char *kind = (style & wxICON_ERROR) ? "error" : (style & wxYES_NO) ? "question" : "info";
      std::fprintf(f, "%s\t%s\t%s\n", kind, caption.c_str(), escaped(text).c_str());
      std::fclose(f);
    }
    // This answer is given even if the log could not be opened, so an unattended run never waits
    // at a box.
    return (style & wxYES_NO) ? wxID_NO : wxID_OK;
  }
  wxMessageDialog box(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxString::FromUTF8(text),
                      wxString::FromUTF8(caption), style);
  return box.ShowModal();
}

void GuiHost::busyChanged(bool busy) {
  if (busy) {
    wxBeginBusyCursor();
    return;
  }
  // Ending a busy cursor that was never begun fails a wx check, hence the test.
  if (wxIsBusy()) wxEndBusyCursor();
  // Queued, so it runs once the code that ended the busy section has returned to the event loop.
  // The callback is tested again because it may have been cleared meanwhile.
  if (afterBusy && wxTheApp) wxTheApp->CallAfter([this] {
      if (afterBusy) afterBusy();
    });
}

// Both loops are bounded, by 1000 messages and kIdlePasses, so a steady stream of events cannot
// keep the computation from resuming.
void GuiHost::pumpEvents() {
  wxEventLoopBase *loop = wxEventLoopBase::GetActive();
  if (!loop || !wxTheApp) return;
  // Pending window messages first, then the queued events, then idle processing (which runs
  // the update handlers, so the bars show the busy state).
  for (int n = 0; n < 1000 && loop->Pending(); ++n) loop->Dispatch();
  wxTheApp->ProcessPendingEvents();
  for (int pass = 0; pass < kIdlePasses && wxTheApp->ProcessIdle(); ++pass) {
  }
}

void GuiHost::showMessage(int kind, const char *text) {
  const long icon = kind == HOST_MESSAGE_ERROR     ? wxICON_ERROR
                    : kind == HOST_MESSAGE_WARNING ? wxICON_WARNING
                                                   : wxICON_INFORMATION;
  AppMessageBox(text ? text : "", wxOK | icon);
}

void GuiHost::showErrorCode(int messageId, const char *text) {
  // The program's own string for the id wins; the passed text is the fallback.
  const std::string translated = AppString(messageId);
  AppMessageBox(!translated.empty() ? translated : std::string(text ? text : ""), wxOK | wxICON_ERROR);
}

// Defined here because deleting progress_ needs the complete CProgressBar, which the header only
// declares.
GuiHost::GuiHost() = default;
GuiHost::~GuiHost() = default;

void GuiHost::progressCreate(const char *text, int widthPercent, int upperBound, int smooth, int pane) {
  // The old bar goes first; assignment alone would build the new one while the old still existed.
  progress_.reset();
  progress_ = std::make_unique<CProgressBar>(text, widthPercent, upperBound, smooth, pane);
}

void GuiHost::progressDestroy() { progress_.reset(); }

void GuiHost::progressSetRange(int lower, int upper, int step) {
  if (progress_) progress_->SetRange(lower, upper, step);
}

int GuiHost::progressSetText(const char *text) { return progress_ ? progress_->SetText(text) : 0; }

void GuiHost::progressSetPos(int position) {
  if (progress_) progress_->SetPos(position);
}

void GuiHost::progressStepIt() {
  if (progress_) progress_->StepIt();
}
