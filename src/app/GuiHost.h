#pragma once
// The host services of the window program: the message pump of a running computation, the
// wait cursor while busy, and message boxes captioned with the program's name.

#include "host/host.h"

#include <functional>
#include <memory>
#include <string>

class CProgressBar;

class GuiHost : public HostServices {
public:
  GuiHost();
  ~GuiHost() override;

  // Called (from the event loop) after a busy section has ended.
  std::function<void()> afterBusy;

  void busyChanged(bool busy) override;
  void pumpEvents() override;
  void showMessage(int kind, const char *text) override;
  void showErrorCode(int messageId, const char *text) override;
  // The progress bar in a pane of the frame's status bar.
  void progressCreate(const char *text, int widthPercent, int upperBound, int smooth, int pane) override;
  void progressDestroy() override;
  void progressSetRange(int lower, int upper, int step) override;
  int progressSetText(const char *text) override;
  void progressSetPos(int position) override;
  void progressStepIt() override;
  CProgressBar *Progress() const { return progress_.get(); }

private:
  std::unique_ptr<CProgressBar> progress_;
};

// A message box with the program's caption; returns the wx id of the answer. When the
// environment names a message log (SPINDARA_MESSAGE_LOG) the box is written there instead and
// answered at once (OK, or No for a question), for unattended runs and tests.
int AppMessageBox(const std::string &text, long style);
