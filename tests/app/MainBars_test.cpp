#include "app/MainBars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(MainBars, EveryToolBarHasItsIdTitleSideAndFirstStartVisibility) {
  struct Case {
    int id, resource;
    const char *title;
    int shown;
    BarSide side;
  } cases[] = {
      {ID_STANDARD_BAR, 128, "Standard Bar", 1, BAR_SIDE_TOP},
      {ID_VIEW_BAR, 168, "View Bar", 1, BAR_SIDE_LEFT},
      {ID_VCR_BAR, 335, "VCR Bar", 0, BAR_SIDE_DEFAULT},
      {ID_MEASUREMENT_BAR, 184, "Measurement Bar", 0, BAR_SIDE_RIGHT},
      {ID_CPLANE_BAR, 458, "", 0, BAR_SIDE_DEFAULT},
      {ID_FOURTH_AXIS_BAR, 394, "", 0, BAR_SIDE_DEFAULT},
      {ID_THREE_AXIS_BAR, 489, "", 0, BAR_SIDE_DEFAULT},
      {ID_TWO_HALF_AXIS_BAR, 488, "", 0, BAR_SIDE_DEFAULT},
      {ID_DRILLING_BAR, 289, "", 0, BAR_SIDE_DEFAULT},
      {ID_TRANSFORM_BAR, 418, "", 0, BAR_SIDE_DEFAULT},
      {ID_PREFERENCES_BAR, 287, "", 0, BAR_SIDE_DEFAULT},
      {ID_SELECTION_BAR, 348, "", 0, BAR_SIDE_DEFAULT},
      {ID_SHOP_FLOOR_BAR, 498, "", 0, BAR_SIDE_DEFAULT},
      {ID_TURNING_BAR, 595, "", 0, BAR_SIDE_DEFAULT},
      {ID_TEXT_STYLE_BAR, 140, "", 0, BAR_SIDE_TOP},
  };
  ASSERT_EQ(MainToolBars().size(), std::size(cases));
  std::set<std::string> names;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    const ToolBarDef &bar = MainToolBars()[i];   // in the order the frame makes them
    EXPECT_EQ(bar.controlId, c.id) << i;
    EXPECT_EQ(bar.resource, c.resource) << c.id;
    EXPECT_STREQ(bar.title, c.title) << c.id;
    EXPECT_EQ(bar.shownAtStart, c.shown) << c.id;
    EXPECT_EQ(bar.side, c.side) << c.id;
    EXPECT_EQ(FindToolBar(c.id), &bar);
    EXPECT_TRUE(names.insert(BarPaneName(c.id)).second) << c.id;   // the saved layout tells them apart
  }
  EXPECT_EQ(FindToolBar(12345), nullptr);
}

TEST(MainBars, TheStandardBarHoldsTheLayerBoxAndItsTwoDropDowns) {
  const ToolBarDef *standard = FindToolBar(ID_STANDARD_BAR);
  ASSERT_NE(standard, nullptr);
  std::vector<int> dropDowns;
  bool layerBox = false;
  for (const BarButtonDef &b : standard->buttons) {
    if (b.dropDown) dropDowns.push_back(b.id);
    layerBox |= b.id == ID_LAYER_COMBO;
  }
  EXPECT_TRUE(layerBox);
  EXPECT_EQ(dropDowns, (std::vector<int>{ID_SELECT_DROPDOWN, ID_CPLANE_DROPDOWN}));
  EXPECT_EQ(standard->buttons.front().id, 57600);
  EXPECT_EQ(standard->buttons.back().id, 57667);
  const ToolBarDef *text = FindToolBar(ID_TEXT_STYLE_BAR);
  ASSERT_NE(text, nullptr);
  std::vector<int> ids;
  for (const BarButtonDef &b : text->buttons)
    if (b.id) ids.push_back(b.id);
  EXPECT_EQ(ids, (std::vector<int>{33219, 33220, 33221, 33222, 33223, 33225}));
}

// The Drilling bar opens with Drilling Methods (the pop-up of the milling hole commands), then
// the four lathe hole commands.
TEST(MainBars, TheDrillingBarStartsWithTheDrillingMethodsButton) {
  const ToolBarDef *drilling = FindToolBar(ID_DRILLING_BAR);
  ASSERT_NE(drilling, nullptr);
  std::vector<int> ids;
  for (const BarButtonDef &b : drilling->buttons) ids.push_back(b.id);
  EXPECT_EQ(ids, (std::vector<int>{32988, 0, 33324, 33325, 33326, 33327}));
  EXPECT_STREQ(drilling->buttons.front().tip, "Drilling");
  EXPECT_EQ(drilling->buttons.front().dropDown, 0);
}

TEST(MainBars, TheGeometryBarHasSixTabsEachWithItsToolBar) {
  struct Case {
    const char *label;
    int toolBar;
    std::size_t buttons, separators;
    int first, last;
  } cases[] = {
      {"Points", 419, 6, 0, 33096, 33235},   {"Lines", 449, 13, 2, 33123, 33993},
      {"Arcs", 450, 8, 1, 33099, 33103},     {"Curves", 454, 12, 5, 33218, 33252},
      {"Edit Curves", 336, 12, 1, 33015, 33120}, {"Surfaces", 389, 10, 1, 33108, 33243},
  };
  ASSERT_EQ(GeometryTabs().size(), 6u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const GeometryTabDef &tab = GeometryTabs()[i];
    const Case &c = cases[i];
    EXPECT_STREQ(tab.label, c.label);
    EXPECT_EQ(tab.toolBar, c.toolBar);
    EXPECT_EQ(GeometryTabToolBar(int(i)), c.toolBar);
    EXPECT_EQ(tab.buttons.size(), c.buttons) << c.label;
    EXPECT_EQ(std::size_t(std::count(tab.buttons.begin(), tab.buttons.end(), 0)), c.separators) << c.label;
    EXPECT_EQ(tab.buttons.front(), c.first) << c.label;
    EXPECT_EQ(tab.buttons.back(), c.last) << c.label;
  }
  EXPECT_EQ(GeometryTabToolBar(-1), 0);
  EXPECT_EQ(GeometryTabToolBar(6), 0);
}

TEST(MainBars, DockingBarsMenuImagesAndTheShowHideCommands) {
  struct Bar {
    int id, shown;
    BarSide side;
  } bars[] = {{ID_COMMAND_BAR_DOCK, 1, BAR_SIDE_TOP},
              {ID_GEOMETRY_BAR, 1, BAR_SIDE_RIGHT},
              {ID_TOOLPATH_EDITOR_BAR, 0, BAR_SIDE_RIGHT},
              {ID_BROWSER_BAR, 1, BAR_SIDE_LEFT}};
  ASSERT_EQ(MainDockingBars().size(), std::size(bars));
  for (std::size_t i = 0; i < std::size(bars); ++i) {
    EXPECT_EQ(MainDockingBars()[i].controlId, bars[i].id);
    EXPECT_EQ(MainDockingBars()[i].shownAtStart, bars[i].shown) << bars[i].id;
    EXPECT_EQ(MainDockingBars()[i].side, bars[i].side) << bars[i].id;
  }
  EXPECT_EQ(MenuImageToolBars().size(), 19u);
  EXPECT_EQ(MenuImageToolBars().front(), 128);
  EXPECT_EQ(MenuImageToolBars().back(), 498);

  const std::pair<int, int> toggles[] = {{59392, ID_STANDARD_BAR}, {32796, ID_VIEW_BAR},
                                         {32915, ID_MEASUREMENT_BAR}, {33052, ID_GEOMETRY_BAR},
                                         {32881, ID_BROWSER_BAR},  {33112, ID_COMMAND_BAR_DOCK},
                                         {59393, 0},               {33139, 0}};
  for (const auto &[command, bar] : toggles) EXPECT_EQ(BarOfToggle(command), bar) << command;
}

TEST(TextStyle, TheSizeBoxTextSetsTheSizeOnlyWhenItIsANumber) {
  TextStyle style;
  EXPECT_EQ(style.sizeText, "1");
  EXPECT_EQ(style.fontName, "Arial");
  EXPECT_EQ(style.bold, 1);
  EXPECT_EQ(style.red, 255);
  EXPECT_EQ(style.green, 10);
  std::vector<std::string> list = FontSizeEntries();
  ASSERT_EQ(list.size(), 7u);
  struct Case {
    const char *text;
    double size;
    std::size_t listSize;
  } cases[] = {
      {"2.5", 2.5, 8},   // joins the list
      {"2,5", 2.5, 8},   // a comma keeps the old size
      {"3.0", 3.0, 8},   // already listed
      {"", 3.0, 8},      {"abc", 3.0, 8}, {"2.5", 2.5, 8},   // listed once
      {"12", 12.0, 9},
  };
  for (const Case &c : cases) {
    EXPECT_DOUBLE_EQ(TextStyleReadSize(c.text, &list, &style), c.size) << c.text;
    EXPECT_DOUBLE_EQ(style.size, c.size) << c.text;
    EXPECT_EQ(list.size(), c.listSize) << c.text;
  }
  EXPECT_EQ(list[7], "2.5");
}

TEST(TextStyle, AnchorCommandsAndComboKeys) {
  TextStyle style;
  for (int command = 33225; command <= 33228; ++command) {
    EXPECT_EQ(TextStyleSetAnchor(command, &style), 1);
    EXPECT_EQ(style.anchor, command - 33225);
  }
  EXPECT_EQ(TextStyleSetAnchor(33229, &style), 0);
  EXPECT_EQ(style.anchor, 3);

  struct Case {
    ComboKey key;
    bool alt, ctrl, open;
    ComboKeyAction action;
  } cases[] = {
      {COMBO_ENTER, false, false, false, COMBO_KEY_APPLY}, {COMBO_ESCAPE, false, false, true, COMBO_KEY_APPLY},
      {COMBO_ESCAPE, false, false, false, COMBO_KEY_APPLY},   // Esc applies like Enter
      {COMBO_DOWN, false, false, false, COMBO_KEY_OPEN},   {COMBO_UP, false, false, false, COMBO_KEY_OPEN},
      {COMBO_DOWN, true, false, false, COMBO_KEY_PASS},    {COMBO_UP, false, true, false, COMBO_KEY_PASS},
      {COMBO_DOWN, false, false, true, COMBO_KEY_PASS},    {COMBO_OTHER, false, false, false, COMBO_KEY_PASS},
  };
  for (const Case &c : cases) EXPECT_EQ(ComboKeyFor(c.key, c.alt, c.ctrl, c.open), c.action) << int(c.key);
}

}  // namespace
