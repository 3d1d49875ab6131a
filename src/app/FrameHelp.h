#pragma once
// The frame's context help and its font-size box, apart from any window: which help context the
// window under the cursor chooses, and how a typed font size is read.

#include "app/StatusPanes.h"

#include <array>
#include <optional>
#include <string>

// The windows F1 tests, in the order they are tested.
enum HelpWindow : int {
  HELP_WINDOW_STATUS_BAR = 0,
  HELP_WINDOW_VCR_BAR,
  HELP_WINDOW_VIEW_BAR,
  HELP_WINDOW_STANDARD_BAR,
  HELP_WINDOW_BROWSER,
  HELP_WINDOW_TOOLPATH_EDITOR,
  HELP_WINDOW_MEASUREMENT_BAR,
  HELP_WINDOW_COUNT,
};

int HelpContextOf(HelpWindow window);
// The context of the first existing window whose rectangle holds the point; 0: none, no help.
int HelpContextAt(int x, int y, const std::array<std::optional<StatusRect>, HELP_WINDOW_COUNT> &windows);

// A font size typed into the size box: digits and points only, not empty; the value is the
// text's decimal reading (a second point ends it) and must be above 0. 1 with *size set, else 0 and *size untouched.
int FontSizeFromText(const std::string &text, double *size);
