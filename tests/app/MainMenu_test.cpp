#include "app/MainMenu.h"

#include "app/CommandRouting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

TEST(MainMenu, PopupsFromFileToHelpWithEveryCommandOnce) {
  const char *titles[] = {"&File",      "&Edit",     "&View",         "&Measure", "&Stock",
                          "&K-Base ",   "&Tool",     "&Feeds/Speeds", "&Turning", "&Hole Making",
                          "&Post Process", "&Reports", "&Preferences", "&Utilities", "&Help"};
  ASSERT_EQ(MainMenu().size(), std::size(titles));
  std::set<int> ids, wxIds;
  std::size_t items = 0;
  for (std::size_t i = 0; i < MainMenu().size(); ++i) {
    EXPECT_STREQ(MainMenu()[i].title, titles[i]);
    for (const auto *list : {&MainMenu()[i].items, &MainMenu()[i].toolbars}) {
      for (const MenuItemDef &item : *list) {
        if (item.id == 0) continue;
        ++items;
        EXPECT_TRUE(ids.insert(item.id).second) << "twice: " << item.id;
        // Every command survives the trip through the toolkit's narrower ids.
        const int wx = WxCommandId(item.id);
        EXPECT_LT(wx, 0x7FFF) << item.id;
        EXPECT_EQ(CommandIdOfWx(wx), item.id);
        EXPECT_TRUE(wxIds.insert(wx).second) << item.id;
        ASSERT_NE(item.text, nullptr);
        EXPECT_NE(std::string(item.text), "");
      }
    }
  }
  EXPECT_EQ(items, ids.size());
  // The show and hide commands of the bars sit in View's "&Toolbars".
  std::set<int> toolbars;
  for (const MenuItemDef &item : MainMenu()[2].toolbars) {
    if (item.id != 0) toolbars.insert(item.id);
  }
  EXPECT_EQ(toolbars, (std::set<int>{59392, 32796, 32915, 59393, 33052, 32881, 33112, 33139}));
  for (int id : {57600, 57601, 57603, 57604, 57665, 32774, 32926, 32912, 33266, 33327, 61471, 33157, 33253, 33347,
                 57667, 57664}) {
    EXPECT_EQ(ids.count(id), 1u) << id;
  }
  // The turning clearance control sits with the tolerances in "&Preferences".
  const auto &preferences = MainMenu()[12].items;
  const auto tolerances = std::find_if(preferences.begin(), preferences.end(), [](auto &i) { return i.id == 32876; });
  ASSERT_NE(tolerances, preferences.end());
  ASSERT_NE(tolerances + 1, preferences.end());
  EXPECT_EQ((tolerances + 1)->id, 32836);
  EXPECT_STREQ((tolerances + 1)->text, "&Clearance Control");
}

TEST(MainMenu, AcceleratorTablesBindEachKeyOnceToTheirCommands) {
  using Key = std::pair<int, int>;
  const std::map<Key, int> frame{
      {{ACCEL_CTRL, 'C'}, 57634},      {{ACCEL_CTRL, 'N'}, 57600},      {{ACCEL_CTRL, 'O'}, 57601},
      {{ACCEL_CTRL, 'P'}, 57607},      {{ACCEL_CTRL, 'R'}, 33258},      {{ACCEL_CTRL, 'S'}, 57603},
      {{ACCEL_CTRL, 'U'}, 57643},      {{ACCEL_CTRL, 'V'}, 57637},      {{ACCEL_NONE, KEY_DELETE}, 57635},
      {{ACCEL_NONE, KEY_ESCAPE}, 32880}, {{ACCEL_NONE, KEY_F1}, 57670}, {{ACCEL_SHIFT, KEY_F1}, 57669},
      {{ACCEL_NONE, KEY_F6}, 57680},   {{ACCEL_SHIFT, KEY_F6}, 57681},  {{ACCEL_CTRL, 'X'}, 57635},
  };
  const std::map<Key, int> edit{{{ACCEL_CTRL, 'C'}, 107}, {{ACCEL_CTRL, 'V'}, 33023}, {{ACCEL_CTRL, 'X'}, 33022}};
  for (const auto &[table, expected] : {std::pair{&FrameAccelerators(), &frame}, std::pair{&EditAccelerators(), &edit}}) {
    std::map<Key, int> seen;
    for (const AccelDef &a : *table) {
      EXPECT_TRUE(seen.emplace(Key{a.modifiers, a.key}, a.command).second) << "key twice: " << a.key;
    }
    EXPECT_EQ(seen, *expected);
  }
}

}  // namespace
