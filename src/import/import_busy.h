#pragma once
// A busy section of an import stage with its status-bar progress bar (no text at first, width
// 100, bound 5000, range 0 to the stage's count in steps of 1, then the stage's text); both end
// with the scope. Not a public interface.

#include "host/host.h"

class ImportBusyBar {
public:
  ImportBusyBar(int upper, const char *text) {
    BeginBusy();
    ProgressBarCreate(nullptr, 100, 5000, 0, 0);
    ProgressBarSetRange(0, upper, 1);
    ProgressBarSetPos(0);
    ProgressBarSetText(text);
  }
  ~ImportBusyBar() {
    EndBusy();
    ProgressBarDestroy();
  }
  ImportBusyBar(const ImportBusyBar &) = delete;
  ImportBusyBar &operator=(const ImportBusyBar &) = delete;
};
