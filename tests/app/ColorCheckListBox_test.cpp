/*
 * Checks the colour check list without a window: items keep text, colour and check state by index,
 * and a separate function picks the swatch colour to draw.
 */
#include "app/ColorCheckListBox.h"

#include <gtest/gtest.h>

namespace {

// Red sits in the lowest byte and blue in the highest of the three, the reverse of the usual web
// notation.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kFace = 0xC0C0C0;

TEST(ColorCheckListBox, ItemsKeepTheirColoursAndChecks) {
  ColorCheckItems items;
  EXPECT_EQ(items.AddItem("red", kRed), 0);
  EXPECT_EQ(items.AddItem("green", kGreen), 1);
  EXPECT_EQ(items.AddItem("blue", kBlue), 2);
  ASSERT_EQ(items.GetCount(), 3);
  const uint32_t colours[] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items.GetColor(i), colours[i]) << i;
    EXPECT_FALSE(items.IsChecked(i)) << i;
  }
  // One item is set directly and another toggled twice, which must bring it back to unchecked.
  items.Check(1, true);
  items.Toggle(2);
  items.Toggle(2);
  EXPECT_TRUE(items.IsChecked(1));
  EXPECT_FALSE(items.IsChecked(2));
  // Indexes outside the list answer nothing and change nothing.
  for (int bad : {-1, 3, 100}) {
    items.Check(bad, true);
    EXPECT_FALSE(items.IsChecked(bad)) << bad;
    EXPECT_EQ(items.GetColor(bad), 0u) << bad;
    EXPECT_EQ(items.GetText(bad), "") << bad;
  }
  EXPECT_EQ(items.GetText(0), "red");
}

TEST(ColorCheckListBox, SwatchShowsTheColourUnlessTheListIsDisabled) {
  struct Case {
    uint32_t color;
    bool enabled;
    uint32_t swatch;
  };
  // The last case has colour 0, so a disabled list must show the face colour whatever the item's
  // own colour is.
  const Case cases[] = {{kRed, true, kRed}, {kBlue, true, kBlue}, {kRed, false, kFace}, {0, false, kFace}};
  for (const Case &c : cases) {
    EXPECT_EQ(ColorCheckSwatch(c.color, c.enabled, kFace), c.swatch) << c.color << " " << c.enabled;
  }
}

}  // namespace
