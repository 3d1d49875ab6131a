#pragma once
// The start-up splash: the program's picture over the post list for a short time; one at a time.

class wxWindow;

class CStartupSplash {
 public:
  static void EnableSplash(bool on);
  // Milliseconds; 0 or less shows it 3,000 ms.
  static void SetSplashTime(int ms);
  // Shows the splash over parent when enabled and none is showing; true when one was shown.
  static bool ShowSplash(wxWindow *parent);
  // The splash showing, or null.
  static wxWindow *Current();
};
