#include "app/FrameHelp.h"


int HelpContextOf(HelpWindow window) {
  static constexpr int kContexts[HELP_WINDOW_COUNT] = {110, 335, 168, 111, 32881, 132, 184};
  return window >= 0 && window < HELP_WINDOW_COUNT ? kContexts[window] : 0;
}

int HelpContextAt(int x, int y, const std::array<std::optional<StatusRect>, HELP_WINDOW_COUNT> &windows) {
  for (int i = 0; i < HELP_WINDOW_COUNT; ++i) {
    const std::optional<StatusRect> &r = windows[std::size_t(i)];
    if (r && x >= r->left && x < r->right && y >= r->top && y < r->bottom) return HelpContextOf(HelpWindow(i));
  }
  return 0;
}

int FontSizeFromText(const std::string &text, double *size) {
  if (text.empty() || !size) return 0;
  for (char c : text) {
    if (!(c >= '0' && c <= '9') && c != '.') return 0;
  }
  // Digits up to the second point; read by hand, so the process locale plays no part.
  double value = 0.0, scale = 0.0;
  bool point = false;
  for (char c : text) {
    if (c == '.') {
      if (point) break;
      point = true;
      scale = 0.1;
      continue;
    }
    const int digit = c - '0';
    if (!point) {
      value = value * 10.0 + digit;
    } else {
      value += digit * scale;
      scale /= 10.0;
    }
  }
  if (value <= 0.0) return 0;   // a text of no height would draw nothing
  *size = value;
  return 1;
}
