#pragma once
// The toolkit in this test process: started once for every in-process window test of the
// binary, when there is a display.

#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>

#include "support/tmpdir.h"

namespace guitest {

class SessionApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

// True when the toolkit runs (started now or before).
inline bool startWx() {
  static bool started = [] {
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    wxApp::SetInstance(new SessionApp());
    int argc = 1;
    static char name[] = "test_app_gui";
    static char *argv[] = {name, nullptr};
    return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  }();
  return started;
}

// Starts the toolkit for a test suite, with a config home of the suite's own (one for each
// Suite, kept for the run). True when the toolkit runs.
template <class Suite>
bool startWxForSuite() {
  static testsupport::TempDir config;
  setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
  return startWx();
}

inline void pumpWx() {
  for (int i = 0; i < 20; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
  }
}

}  // namespace guitest
