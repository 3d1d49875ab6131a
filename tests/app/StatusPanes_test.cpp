#include "app/StatusPanes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(StatusPanes, ThirteenPanesInTheirOrderWithATipOnEverySnapSwitch) {
  const int ids[kStatusPaneCount] = {0,     59140, 59151, 59145, 59144, 59150, 59142,
                                     59143, 59146, 59147, 59149, 59152, 62002};
  std::set<int> images;
  for (int i = 0; i < kStatusPaneCount; ++i) {
    const StatusPane &pane = StatusPanes()[std::size_t(i)];
    EXPECT_EQ(pane.id, ids[i]) << i;
    EXPECT_EQ(StatusPaneIndex(pane.id), i);
    const bool snap = pane.kind == STATUS_PANE_SNAP;
    EXPECT_EQ(snap, pane.tipStringId != 0) << i;
    EXPECT_EQ(snap, StatusSnapBit(pane.id, nullptr) != 0) << i;
    if (snap) images.insert(pane.image);
  }
  EXPECT_EQ(images, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(StatusPaneIndex(59148), -1);
}

TEST(StatusPanes, TextsAreCutToWhatThePaneHolds) {
  const std::string hundred(100, 'x');
  const std::string umlauts = std::string(27, 'a') + "\xC3\xBC\xC3\xBC";   // 29 characters, 31 bytes
  struct Case {
    std::string text;
    std::size_t chars;
    std::string shown;
  } cases[] = {
      {hundred, kStatusMessageChars, std::string(64, 'x')},
      {std::string(64, 'y'), kStatusMessageChars, std::string(64, 'y')},
      {std::string(40, 't'), kStatusToolChars, std::string(28, 't')},
      {umlauts, kStatusToolChars, std::string(27, 'a') + "\xC3\xBC"},   // never half a character
      {"", kStatusToolChars, ""},
      // A name with format directives is shown as it is.
      {"Tool %s%n%d", kStatusMessageChars, "Tool %s%n%d"},
  };
  for (const Case &c : cases) EXPECT_EQ(StatusCutText(c.text, c.chars), c.shown) << c.text;
}

TEST(StatusPanes, GotoAndUnitsTexts) {
  EXPECT_EQ(StatusGotoText(0), "Goto 0");
  EXPECT_EQ(StatusGotoText(-12), "Goto -12");
  EXPECT_EQ(StatusGotoText(2147483647), "Goto 2147483647");
  EXPECT_EQ(StatusUnitsText(0), "INCH");
  EXPECT_EQ(StatusUnitsText(1), "MM");
  EXPECT_EQ(StatusIdleText(), "Ready");
}

TEST(StatusPanes, AClickTogglesOnlyItsSwitchBit) {
  struct Case {
    int paneId;
    int snapBit, osnapBit;
  } cases[] = {
      {59145, 0x01, 0}, {59144, 0x02, 0}, {59150, 0x04, 0}, {59142, 0, 0x01}, {59143, 0, 0x02},
      {59146, 0, 0x04}, {59147, 0, 0x10}, {59149, 0, 0x20}, {59152, 0, 0},    {0, 0, 0},
      {59140, 0, 0},    {62002, 0, 0},    {59151, 0, 0},
  };
  for (const Case &c : cases) {
    for (const int start : {0, 0x3F}) {
      int snap = start, osnap = start;
      const int changed = StatusSnapToggle(c.paneId, &snap, &osnap);
      EXPECT_EQ(changed, (c.snapBit | c.osnapBit) != 0) << c.paneId;
      EXPECT_EQ(snap ^ start, c.snapBit) << c.paneId;
      EXPECT_EQ(osnap ^ start, c.osnapBit) << c.paneId;
      EXPECT_EQ(StatusSnapIsOn(c.paneId, snap, osnap), changed && start == 0) << c.paneId;
      StatusSnapToggle(c.paneId, &snap, &osnap);   // a second click puts it back
      EXPECT_EQ(snap, start);
      EXPECT_EQ(osnap, start);
    }
  }
}

TEST(StatusPanes, ProgressPlacementInsideItsPane) {
  const StatusRect pane{10, 2, 410, 22};   // 400 wide, 20 high
  struct Case {
    int textWidth, blankWidth;
    bool hasText;
    int percent;
    StatusRect placed;
  } cases[] = {
      // Full width, no text: 1 pixel off each side, a tenth of the height off top and bottom.
      {0, 4, false, 100, {11, 4, 409, 20}},
      // A text: past it and four blanks, the rest filled.
      {60, 4, true, 100, {87, 4, 409, 20}},
      // Half the width: (100 - 50) * (410 - 11) / 100 = 199, plus 1.
      {0, 4, false, 50, {11, 4, 210, 20}},
      {60, 4, true, 50, {87, 4, 248, 20}},   // 50 * 323 / 100 + 1 = 162
      // A text wider than the pane: the bar shrinks to nothing at the left edge.
      {500, 4, true, 100, {527, 4, 527, 20}},
      // Out-of-range percentages are held to 1..100.
      {0, 4, false, 0, {11, 4, 14, 20}},
      {0, 4, false, 250, {11, 4, 409, 20}},
  };
  for (const Case &c : cases) {
    const StatusRect r = ProgressPlacement(pane, c.textWidth, c.blankWidth, c.hasText, c.percent);
    EXPECT_EQ(r, c.placed) << c.textWidth << " " << c.percent << ": " << r.left << "," << r.top << "," << r.right
                           << "," << r.bottom;
    EXPECT_LE(r.left, r.right);
  }
  // A pane of 9 pixels' height loses nothing at top and bottom.
  EXPECT_EQ(ProgressPlacement({0, 0, 100, 9}, 0, 4, false, 100), (StatusRect{1, 0, 99, 9}));
}

}  // namespace
