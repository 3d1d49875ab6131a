/*
 * Draws the product picture in memory and shows it in a borderless window that closes itself by a
 * one-shot timer. EnableSplash(true) must come before ShowSplash, because splashes start out
 * forbidden. The pointer g_current holds the splash on screen; it blocks a second one until the
 * timer or the destructor clears it.
 */
#include "app/SplashWnd.h"

#include "app/MainBars.h"
#include "app/StartWindows.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

namespace {

constexpr int kSplashTimer = 100;
constexpr int kPictureWidth = 420;
constexpr int kPictureHeight = 240;

bool g_allowed = false;
CSplashWnd *g_current = nullptr;

wxBitmap drawPicture() {
  wxBitmap bitmap(kPictureWidth, kPictureHeight);
  wxMemoryDC dc(bitmap);
  dc.GradientFillLinear(wxRect(0, 0, kPictureWidth, kPictureHeight), wxColour(24, 52, 92), wxColour(70, 120, 170),
                        wxSOUTH);
  // A turned part's profile.
  dc.SetPen(wxPen(wxColour(230, 230, 230), 2));
  dc.SetBrush(wxBrush(wxColour(150, 160, 175)));
  const wxPoint profile[] = {{40, 170}, {40, 130}, {120, 130}, {140, 110}, {230, 110}, {230, 140},
                             {300, 140}, {320, 120}, {380, 120}, {380, 170}};
  dc.DrawPolygon(int(std::size(profile)), profile);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(26).Bold().Family(wxFONTFAMILY_SWISS));
  dc.DrawText("Spindara 1.0", 40, 30);
  dc.SetFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
  dc.DrawText("Turning and milling CAM", 42, 78);
  dc.DrawText("Tarnwick Corporation", 42, 200);
  // The bitmap has to leave the memory DC before it is used elsewhere; a bitmap still selected
  // into one DC must not be drawn through another.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

void CSplashWnd::EnableSplash(bool enable) { g_allowed = enable; }

CSplashWnd *CSplashWnd::Current() { return g_current; }

wxBitmap CSplashWnd::LoadPicture(int bitmapId) { return bitmapId == ID_SPLASH_BITMAP ? drawPicture() : wxBitmap(); }

bool CSplashWnd::ShowSplash(wxWindow *parent, int bitmapId) {
  if (!g_allowed || g_current) return false;
  const wxBitmap picture = LoadPicture(bitmapId);
  if (!picture.IsOk()) return false;
  // No owner deletes this window: it goes by its own Destroy in OnTimer, or with its parent.
  g_current = new CSplashWnd(parent, picture);
  return true;
}

CSplashWnd::CSplashWnd(wxWindow *parent, const wxBitmap &picture)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, picture.GetSize(),
              wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | (parent ? wxFRAME_FLOAT_ON_PARENT : 0)),
      picture_(picture), timer_(this, kSplashTimer) {
  SetClientSize(picture.GetSize());
  // Tells wx that OnPaint covers the whole window, so the background is not erased first and does
  // not flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(wxCursor(wxCURSOR_ARROW));
  Bind(wxEVT_PAINT, &CSplashWnd::OnPaint, this);
  Bind(wxEVT_TIMER, &CSplashWnd::OnTimer, this, kSplashTimer);
  CentreOnScreen();
  Show();
  // Paints now instead of waiting for the event loop, which may not run while the main window is
  // being built.
  Update();
  timer_.StartOnce(kSplashMilliseconds);
}

CSplashWnd::~CSplashWnd() {
  timer_.Stop();
  // A newer splash may have taken the pointer between OnTimer and this deferred deletion, so it is
  // cleared only if it is still ours.
  if (g_current == this) g_current = nullptr;
}

void CSplashWnd::OnPaint(wxPaintEvent &) {
  wxPaintDC dc(this);
  dc.DrawBitmap(picture_, 0, 0, false);
}

void CSplashWnd::OnTimer(wxTimerEvent &) {
  timer_.Stop();
  // Cleared here because Destroy on a frame deletes it later, when idle; Current already answers
  // null in between.
  g_current = nullptr;
  wxWindow *owner = GetParent();
  Destroy();
  if (owner) {
    owner->Refresh();
    owner->Update();
  }
}
