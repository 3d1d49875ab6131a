#pragma once
// The toolkit started once for every window test of this program, when there is a display.

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>

namespace guitest {

class TestApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

inline bool g_wxStarted = false;

inline void startWx() {
  const char *display = std::getenv("DISPLAY");
  if (g_wxStarted || !display || !*display) return;
  wxApp::SetInstance(new TestApp());
  int argc = 1;
  static char name[] = "test_app_gui";
  static char *argv[] = {name, nullptr};
  g_wxStarted = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
}

inline void pumpWx() {
  for (int i = 0; i < 20; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
  }
}

}  // namespace guitest
