/*
 * Shows the splash bitmap over a parent window for a set time. The switch, time and current window
 * are shared by the whole process, so enabling and timing must come before ShowSplash.
 */
#include "post/ZQPostGen/wx/StartupSplash.h"

#include "post/ZQPostGen/wx/VariableListDlg.h"

#include <wx/splash.h>
#include <wx/xrc/xmlres.h>

namespace {

bool gEnabled = false;
int gTime = 0;
wxWindow *gCurrent = nullptr;

class Splash : public wxSplashScreen {
 public:
  Splash(const wxBitmap &bitmap, int ms, wxWindow *parent)
      : wxSplashScreen(bitmap, wxSPLASH_CENTRE_ON_PARENT | wxSPLASH_TIMEOUT, ms, parent, wxID_ANY) {}
  ~Splash() override {
    // The splash closes itself on timeout; clearing the pointer here lets a later ShowSplash open
    // another.
    if (gCurrent == this) gCurrent = nullptr;
  }
};

}  // namespace

void CStartupSplash::EnableSplash(bool on) { gEnabled = on; }

void CStartupSplash::SetSplashTime(int ms) { gTime = ms; }

wxWindow *CStartupSplash::Current() { return gCurrent; }

bool CStartupSplash::ShowSplash(wxWindow *parent) {
  if (!gEnabled || gCurrent) return false;
  PpgLoadResources();
  const wxBitmap bitmap = wxXmlResource::Get()->LoadBitmap("133");
  if (!bitmap.IsOk()) return false;
  gCurrent = new Splash(bitmap, gTime > 0 ? gTime : 3000, parent);
  // Paints at once, without waiting for the event loop.
  gCurrent->Update();
  return true;
}
