#pragma once
// The host services of the window program: the message pump of a running computation, the
// wait cursor while busy, and message boxes captioned with the program's name.

#include "host/host.h"

#include <functional>
#include <string>

class GuiHost : public HostServices {
public:
  // Called (from the event loop) after a busy section has ended.
  std::function<void()> afterBusy;

  void busyChanged(bool busy) override;
  void pumpEvents() override;
  void showMessage(int kind, const char *text) override;
  void showErrorCode(int messageId, const char *text) override;
};

// A message box with the program's caption; returns the wx id of the answer. When the
// environment names a message log (SPINDARA_MESSAGE_LOG) the box is written there instead and
// answered at once (OK, or No for a question), for unattended runs and tests.
int AppMessageBox(const std::string &text, long style);
