// The display toggles: which setting each flips, when it does nothing, its hint and its mark.
#include "app/ViewToggles.h"

#include <gtest/gtest.h>

#include "app/DocSettings.h"

TEST(ViewToggles, EachFlipsItsSettingWhenItCan) {
  ToggleContext all;
  all.hasSurfaces = all.hasCurves = all.hasToolpath = all.hasMainFrame = true;
  const ToggleContext none;
  const struct {
    const char *name;
    int id;
    int DocSettings::*field;
    ToggleContext context;
    bool flips;
    int hint;
  } cases[] = {
      {"shade part", ID_VIEW_SHADE_PART, &DocSettings::shadingMode, none, true, 0},
      {"hide axes", ID_VIEW_HIDE_AXES, &DocSettings::hideAxes, none, true, 0},
      {"toolpath", ID_VIEW_TOGGLE_TOOLPATH, &DocSettings::hideToolpath, all, true, 0},
      {"toolpath without one", ID_VIEW_TOGGLE_TOOLPATH, &DocSettings::hideToolpath, none, false, -1},
      {"regions", ID_VIEW_HIDE_REGIONS, &DocSettings::hideRegions, all, true, 0},
      {"regions without curves", ID_VIEW_HIDE_REGIONS, &DocSettings::hideRegions, none, false, -1},
      {"grid redraws the view itself", ID_VIEW_TOGGLE_GRID, &DocSettings::hideGrid, all, true, -1},
      {"grid without the main frame", ID_VIEW_TOGGLE_GRID, &DocSettings::hideGrid, none, false, -1},
  };
  for (const auto &c : cases) {
    DocSettings s;
    const int before = s.*c.field;
    int hint = 99;
    ASSERT_TRUE(viewToggleCommand(c.id, c.context, &s, &hint)) << c.name;
    EXPECT_EQ(s.*c.field, c.flips ? 1 - before : before) << c.name;
    EXPECT_EQ(hint, c.hint) << c.name;
    if (c.flips) {
      viewToggleCommand(c.id, c.context, &s, &hint);
      EXPECT_EQ(s.*c.field, before) << c.name << ": twice is back";
    }
  }
  DocSettings s;
  int hint = 0;
  EXPECT_FALSE(viewToggleCommand(32774, all, &s, &hint));
}

TEST(ViewToggles, MarksAndEnabling) {
  ToggleContext c;
  DocSettings s;
  ToggleUpdate u;
  ASSERT_TRUE(viewToggleUpdate(ID_VIEW_SHADE_PART, c, s, &u));
  EXPECT_FALSE(u.enabled);   // no surfaces
  EXPECT_FALSE(u.checkable);
  c.hasSurfaces = true;
  viewToggleUpdate(ID_VIEW_SHADE_PART, c, s, &u);
  EXPECT_TRUE(u.enabled);
  // Marked while the toolpath and the grid show, and while axes and regions are hidden.
  viewToggleUpdate(ID_VIEW_TOGGLE_TOOLPATH, c, s, &u);
  EXPECT_FALSE(u.enabled);
  EXPECT_TRUE(u.checked);
  viewToggleUpdate(ID_VIEW_TOGGLE_GRID, c, s, &u);
  EXPECT_FALSE(u.enabled);
  EXPECT_TRUE(u.checked);
  s.hideGrid = 1;
  viewToggleUpdate(ID_VIEW_TOGGLE_GRID, c, s, &u);
  EXPECT_FALSE(u.checked);
  viewToggleUpdate(ID_VIEW_HIDE_AXES, c, s, &u);
  EXPECT_TRUE(u.enabled);
  EXPECT_FALSE(u.checked);
  s.hideAxes = 1;
  s.hideRegions = 1;
  viewToggleUpdate(ID_VIEW_HIDE_AXES, c, s, &u);
  EXPECT_TRUE(u.checked);
  viewToggleUpdate(ID_VIEW_HIDE_REGIONS, c, s, &u);
  EXPECT_TRUE(u.checked);
  EXPECT_FALSE(viewToggleUpdate(32774, c, s, &u));
}
