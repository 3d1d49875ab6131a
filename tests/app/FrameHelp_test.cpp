/*
 * Checks two frame helpers: the choice of a help context from the cursor position and the window
 * rectangles, and the reading of a font size from typed text.
 */
#include "app/FrameHelp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FrameHelp, TheFirstWindowUnderTheCursorChoosesTheContext) {
  std::array<std::optional<StatusRect>, HELP_WINDOW_COUNT> windows{};
  EXPECT_EQ(HelpContextAt(5, 5, windows), 0);   // no window: no help
  windows[HELP_WINDOW_STATUS_BAR] = StatusRect{0, 700, 1000, 720};
  windows[HELP_WINDOW_VIEW_BAR] = StatusRect{0, 40, 30, 700};
  windows[HELP_WINDOW_STANDARD_BAR] = StatusRect{0, 0, 1000, 40};
  windows[HELP_WINDOW_MEASUREMENT_BAR] = StatusRect{0, 0, 1000, 40};   // under the Standard bar
  windows[HELP_WINDOW_BROWSER] = StatusRect{30, 40, 230, 700};
  windows[HELP_WINDOW_TOOLPATH_EDITOR] = StatusRect{800, 40, 1000, 700};
  windows[HELP_WINDOW_VCR_BAR] = StatusRect{0, 690, 200, 705};   // overlaps the status bar
  // Left and top edges belong to a rectangle, the right edge does not: y = 700 hits the status
  // bar, x = 1000 misses it. The point (100, 695) lies in both the VCR bar and the browser, and
  // the VCR bar wins.
  struct Case {
    int x, y, context;
  } cases[] = {
      {500, 710, 110},   {100, 700, 110},   // status bar first, even where the VCR bar overlaps
      {100, 695, 335},   {10, 300, 168},    {500, 20, 111}, {100, 300, 32881},
      {900, 300, 132},   {500, 300, 0},     // the view: none
      {1000, 710, 0},    {-1, 710, 0},      // right and left of the bar
  };
  for (const Case &c : cases) EXPECT_EQ(HelpContextAt(c.x, c.y, windows), c.context) << c.x << "," << c.y;
  // With the Standard bar gone, the Measurement bar in the same place answers.
  windows[HELP_WINDOW_STANDARD_BAR].reset();
  EXPECT_EQ(HelpContextAt(500, 20, windows), 184);
}

// A second point ends the number, so "1.2.3" reads as 1.2, while a comma, sign, blank or exponent
// refuses the whole text.
TEST(FrameHelp, FontSizeTextKeepsThePreviousSizeUnlessItIsANumber) {
  struct Case {
    std::string text;
    int accepted;
    double size;
  } cases[] = {
      {"2.5", 1, 2.5}, {"7", 1, 7.0},    {".5", 1, 0.5},   {"10.", 1, 10.0}, {"1.2.3", 1, 1.2},
      {"2,5", 0, 3.0}, {"", 0, 3.0},     {"-1", 0, 3.0},   {" 2", 0, 3.0},   {"2e1", 0, 3.0},
      {".", 0, 3.0},   {"0", 0, 3.0},   {"0.00", 0, 3.0},   // no height
  };
  for (const Case &c : cases) {
    // No accepted case gives 3.0, so finding it afterwards means the size was left alone.
    double size = 3.0;
    EXPECT_EQ(FontSizeFromText(c.text, &size), c.accepted) << c.text;
    EXPECT_DOUBLE_EQ(size, c.size) << c.text;
  }
}

}  // namespace
