#pragma once
// The splash window: the product picture for three seconds while the main window is built.

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

class CSplashWnd : public wxFrame {
public:
  // Allows or forbids splashes for this process (a start for automation forbids them).
  static void EnableSplash(bool enable);
  // Shows the picture over the parent unless splashes are forbidden, one is shown already or the
  // picture cannot be made; true when a splash is shown.
  static bool ShowSplash(wxWindow *parent, int bitmapId);
  // The splash on the screen, null for none.
  static CSplashWnd *Current();
  // The picture of a bitmap id; not valid for an id there is no picture of.
  static wxBitmap LoadPicture(int bitmapId);

  ~CSplashWnd() override;

private:
  CSplashWnd(wxWindow *parent, const wxBitmap &picture);
  void OnPaint(wxPaintEvent &event);
  void OnTimer(wxTimerEvent &event);

  wxBitmap picture_;
  wxTimer timer_;
};
