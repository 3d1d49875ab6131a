// The browser bar without a window: page tool bars and the stock-inspection mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BrowserBarState.h"
#include "app/DocSettings.h"
#include "model/CLayer.h"

namespace {

// The state under test with its surroundings. It gets pointers to layers and settings, and its
// callbacks write to calls, so state must stay declared last: members are built in order and
// destroyed in reverse.
struct Bar {
  CLayerList layers;
  DocSettings settings;
  std::vector<std::string> calls;
  BrowserBarState state;
  Bar()
      : state(&layers, &settings,
              {[this] { calls.push_back("end command"); }, [this](int h) { calls.push_back(std::to_string(h)); },
               [this] { calls.push_back("stock model"); }, [this] { calls.push_back("stock state"); }}) {
    const uint8_t rgb[3] = {1, 2, 3};
    // The list already holds one visible layer before these two. With "one" hidden and "two"
    // shown, the starting pattern is "101".
    layers.Add("one", false, false, rgb, 0, true, false);
    layers.Add("two", false, true, rgb, 0, true, false);
    settings.hideGrid = 0;
    settings.hideToolpath = 1;
    settings.hideStock = 1;
  }
  // One digit per layer in index order, so a single string comparison covers the whole list.
  std::string Visible() const {
    std::string s;
    for (int i = 0; i < layers.GetCount(); ++i) s += layers.IsVisible(i) ? '1' : '0';
    return s;
  }
};

// Each case walks through its pages from a fresh fixture and checks only the end state, including
// the tool bar of the last page. Entering page 3 hides toolpaths and grid but shows the stock;
// leaving it must restore the earlier flags, not simply turn everything on, hence the layer that
// starts hidden.
TEST(BrowserBarState, PageChangesAndTheStockMode) {
  struct Case {
    const char *name;
    int viewChange;
    std::vector<int> pages;
    const char *visible;
    int hideGrid, hideToolpath, hideStock;
    int toolBar;
  };
  const Case cases[] = {
      {"entering hides layers, grid and toolpaths", 1, {0, 3}, "000", 1, 1, 0, 335},
      {"leaving brings back exactly what was shown", 1, {0, 3, 2}, "101", 0, 1, 1, 520},
      {"twice in and out", 1, {3, 1, 3, 0}, "101", 0, 1, 1, 521},
      {"without the setting nothing changes", 0, {0, 3}, "101", 0, 1, 1, 335},
      {"without the setting leaving changes nothing", 0, {3, 2}, "101", 0, 1, 1, 520},
      {"the other pages never touch the layers", 1, {0, 1, 2, 0}, "101", 0, 1, 1, 521},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bar b;
    b.settings.doStockViewChange = c.viewChange;
    // Guards the starting pattern, without which the expected strings mean nothing.
    ASSERT_EQ(b.Visible(), "101");
    int toolBar = 0;
    for (int p : c.pages) toolBar = b.state.OnPageChanged(p);
    EXPECT_EQ(b.Visible(), c.visible);
    EXPECT_EQ(b.settings.hideGrid, c.hideGrid);
    EXPECT_EQ(b.settings.hideToolpath, c.hideToolpath);
    EXPECT_EQ(b.settings.hideStock, c.hideStock);
    EXPECT_EQ(toolBar, c.toolBar);
    EXPECT_EQ(b.state.CurrentPage(), c.pages.back());
  }
}

// Checks which callbacks run and in which order. The view-change setting keeps its default here,
// and the hidden layers below depend on that.
TEST(BrowserBarState, HintsOfEnteringLeavingAndWriting) {
  Bar b;
  b.state.OnPageChanged(0);
  EXPECT_TRUE(b.calls.empty());   // leaving a page that is not the stock page
  // With no stock mode active there is nothing to put back and the answer is 0; the call further
  // down, made in stock mode, answers 1.
  EXPECT_EQ(b.state.LeaveStockPage(1), 0);
  b.state.OnPageChanged(3);
  EXPECT_EQ(b.calls, (std::vector<std::string>{"end command", "stock model", "stock state", "3000", "0"}));
  // Around writing a part file: put back, hide again, no redraw, one 3000.
  b.calls.clear();
  ASSERT_EQ(b.state.LeaveStockPage(0), 1);
  EXPECT_EQ(b.Visible(), "101");
  b.state.EnterStockPage(0);
  EXPECT_EQ(b.Visible(), "000");
  EXPECT_EQ(b.calls, (std::vector<std::string>{"end command", "3000"}));
  // Leaving and entering around a write do not change the current page.
  EXPECT_EQ(b.state.CurrentPage(), 3);
  b.calls.clear();
  // A real page change away from the stock page only sends the hint 0, without ending a command
  // again.
  b.state.OnPageChanged(2);
  EXPECT_EQ(b.calls, (std::vector<std::string>{"0"}));
  EXPECT_EQ(b.Visible(), "101");
}

TEST(BrowserBarState, ForgottenFlagsAndChangedLayers) {
  Bar b;
  b.state.OnPageChanged(3);
  // A part was opened on the stock page: its layers keep their own visibility.
  b.state.ForgetLayerFlags();
  // All layers are hidden at this point. With the remembered flags dropped, leaving restores
  // nothing, so only this layer shows: "010".
  b.layers.SetVisible(1, true);
  b.state.OnPageChanged(0);
  EXPECT_EQ(b.Visible(), "010");
  // A layer added while the stock page shows is left as it is.
  b.state.OnPageChanged(3);
  const uint8_t rgb[3] = {0, 0, 0};
  // Added visible as the fourth layer, after the flags were remembered. Leaving restores "010" for
  // the first three and keeps the new one's 1, giving "0101".
  b.layers.Add("late", false, true, rgb, 0, true, false);
  b.state.OnPageChanged(1);
  EXPECT_EQ(b.Visible(), "0101");
}

// Page order fixes the indexes used in the tests above: 0 is Setup and 3 is Stock. The tab setting
// counts as on for "1" and "10", and as off for "0", empty text and null.
TEST(BrowserBarState, PagesAndTabPlacement) {
  const int toolBars[] = {521, 522, 520, 335};
  const char *labels[] = {"Setup", "Tools", "MOps", "Stock"};
  for (int i = 0; i < BROWSER_PAGE_COUNT; ++i) {
    EXPECT_EQ(browserPageInfo(i).toolBarId, toolBars[i]);
    EXPECT_STREQ(browserPageInfo(i).label, labels[i]);
  }
  EXPECT_EQ(browserPageInfo(2).dropDowns[0][0], 32986);
  EXPECT_TRUE(browserTabsAtBottom("1"));
  EXPECT_TRUE(browserTabsAtBottom("10"));
  EXPECT_FALSE(browserTabsAtBottom("0"));
  EXPECT_FALSE(browserTabsAtBottom(""));
  EXPECT_FALSE(browserTabsAtBottom(nullptr));
}

}  // namespace
