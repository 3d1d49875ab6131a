#include "milling/TAHSortLevels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/status.h"
#include "milling/taftrace.h"
#include "support/trace_build.h"
#include "trace/trace_measure.h"

namespace {

struct Box {
  double x0, y0, x1, y1;
};

struct Level {
  double z;
  std::vector<Box> loops;
};

// A ring of level records with their loops, the regions list and the order array; owns all.
struct Levels {
  BsList ring = nullptr;
  BsList regions = nullptr;
  ElemArray *order = nullptr;
  explicit Levels(const std::vector<Level> &levels) {
    for (const Level &l : levels) {
      auto *record = bslistNewRecord<PassRecord>();
      record->z = l.z;
      for (const Box &b : l.loops) {
        TraceListNode *n = nullptr;
        EXPECT_EQ(traceListCreateNode(testsupport::traceOf(testsupport::rectOf(b.x0, b.y0, b.x1, b.y1, l.z)), &n),
                  ST_OK);
        bslistAppend(n, &record->loops);
      }
      bslistAppend(record, &ring);
    }
    EXPECT_EQ(arrayCreateElem(int(sizeof(LevelOrderEntry)), 10, 10, &order), ST_OK);
  }
  ~Levels() {
    traceFreeNestTree(&regions);
    taftraceFreePassList(&ring);
    arrayFree(order);
  }
  Levels(const Levels &) = delete;
  Levels &operator=(const Levels &) = delete;
};

// "z:x0" of a region, with "*" for the first of a new column.
std::string label(const TraceNest *region, int newColumn = 0) {
  BBox box{};
  traceGetBBox(region->trace, &box);
  char text[64];
  std::snprintf(text, sizeof text, "%s%g:%g", newColumn ? "*" : "", box.minZ, box.minX);
  return text;
}

std::vector<std::string> orderOf(const ElemArray *order) {
  std::vector<std::string> out;
  const auto *e = static_cast<const LevelOrderEntry *>(order->data);
  for (int i = 0; i < order->count; ++i) out.push_back(label(e[i].region, e[i].newColumn));
  return out;
}

std::vector<std::string> regionsOf(BsList regions) {
  std::vector<std::string> out;
  for (TraceNest *n : bslistRecords<TraceNest>(regions)) out.push_back(label(n));
  return out;
}

// Outer 0..100 with an island 20..40 that holds a pocket 25..35.
const std::vector<Box> kPocketInIsland = {{0, 0, 100, 100}, {20, 20, 40, 40}, {25, 25, 35, 35}};

}  // namespace

TEST(TAHSortLevelsByLevel, RegionsOfEachLevelWithThePocketsOfTheirIslands) {
  Levels levels({{10, {kPocketInIsland[0], kPocketInIsland[1], kPocketInIsland[2], {110, 0, 150, 50}}},
                 {5, {{0, 0, 45, 100}, {55, 0, 100, 100}}}});
  ASSERT_EQ(TAHSortLevelsByLevel(levels.ring, &levels.regions, levels.order), ST_OK);
  // The nesting decides the order of a level's regions; the pocket follows its region at once.
  using V = std::vector<std::string>;
  EXPECT_THAT(orderOf(levels.order), testing::AnyOf(V{"10:0", "10:25", "10:110", "5:0", "5:55"},
                                                    V{"10:110", "10:0", "10:25", "5:0", "5:55"},
                                                    V{"10:0", "10:25", "10:110", "5:55", "5:0"},
                                                    V{"10:110", "10:0", "10:25", "5:55", "5:0"}));
  V regions = regionsOf(levels.regions), order = orderOf(levels.order);
  order.erase(std::find(order.begin(), order.end(), "10:25"));
  EXPECT_EQ(regions, order);
  for (PassRecord *level : bslistRecords<PassRecord>(levels.ring)) EXPECT_EQ(level->nest, nullptr);
}

TEST(TAHSortLevelsDepthFirst, ColumnsGoDownWhileNothingAboveCovers) {
  using V = std::vector<std::string>;
  const struct Case {
    const char *name;
    std::vector<Level> levels;
    std::vector<V> orders;  // the nesting decides which of them
  } cases[] = {
      {"one region per level, each inside the one above",
       {{10, {{0, 0, 100, 100}}}, {5, {{10, 10, 90, 90}}}, {0, {{20, 20, 80, 80}}}},
       {{"*10:0", "5:10", "0:20"}}},
      {"two pockets under one region: the second starts a column",
       {{10, {{0, 0, 100, 100}}}, {5, {{0, 0, 45, 100}, {55, 0, 100, 100}}}, {0, {{5, 5, 40, 95}, {60, 5, 95, 95}}}},
       {{"*10:0", "5:0", "0:5", "*5:55", "0:60"}, {"*10:0", "5:55", "0:60", "*5:0", "0:5"}}},
      // The pocket in the island is a region of its own; the region under it lies inside the
      // outer loop too, but the pocket above still covers it, so it waits for the pocket's column.
      {"a region under a pocket in an island",
       {{10, kPocketInIsland}, {5, {{26, 26, 34, 34}}}},
       {{"*10:0", "*10:25", "5:26"}}},
      {"a region that fits under none above",
       {{10, {{0, 0, 40, 40}}}, {5, {{50, 0, 90, 40}}}},
       {{"*10:0", "*5:50"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Levels levels(c.levels);
    ASSERT_EQ(TAHSortLevelsDepthFirst(levels.ring, &levels.regions, levels.order), ST_OK);
    const V order = orderOf(levels.order);
    EXPECT_NE(std::find(c.orders.begin(), c.orders.end(), order), c.orders.end()) << testing::PrintToString(order);
    // Every region ends on the list once, in the order of the array.
    V plain;
    for (const std::string &s : order) plain.push_back(s[0] == '*' ? s.substr(1) : s);
    EXPECT_EQ(regionsOf(levels.regions), plain);
  }
}

TEST(TAHSortLevels, EmptyLevelLists) {
  BsList regions = nullptr;
  ElemArray *order = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(LevelOrderEntry)), 4, 4, &order), ST_OK);
  EXPECT_EQ(TAHSortLevelsByLevel(nullptr, &regions, order), ST_OK);
  EXPECT_EQ(TAHSortLevelsDepthFirst(nullptr, &regions, order), ST_NULL_REF);
  EXPECT_EQ(TAHSortLevelsCollect(nullptr, &regions), ST_NULL_REF);
  EXPECT_EQ(order->count, 0);
  EXPECT_EQ(regions, nullptr);
  // Levels without loops give nothing either.
  Levels levels({{10, {}}, {5, {}}});
  EXPECT_EQ(TAHSortLevelsDepthFirst(levels.ring, &levels.regions, levels.order), ST_OK);
  EXPECT_EQ(TAHSortLevelsByLevel(levels.ring, &levels.regions, levels.order), ST_OK);
  EXPECT_EQ(levels.order->count, 0);
  EXPECT_EQ(levels.regions, nullptr);
  arrayFree(order);
}

TEST(TAHSortLevelsInside, BoxesAndAPointInside) {
  const struct {
    const char *name;
    Box a, b;
    bool inside;
  } cases[] = {
      {"well inside", {10, 10, 20, 20}, {0, 0, 100, 100}, true},
      {"outside", {110, 10, 120, 20}, {0, 0, 100, 100}, false},
      {"larger", {-10, -10, 110, 110}, {0, 0, 100, 100}, false},
      {"overhanging within the margin counts", {10, 10, 100.0005, 20}, {0, 0, 100, 100}, true},
      {"overhanging beyond the margin", {10, 10, 100.002, 20}, {0, 0, 100, 100}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::OwnedRegion a(testsupport::rectOf(c.a.x0, c.a.y0, c.a.x1, c.a.y1, 3.0));
    testsupport::OwnedRegion b(testsupport::rectOf(c.b.x0, c.b.y0, c.b.x1, c.b.y1, 7.0));
    int inside = 5;
    ASSERT_EQ(TAHSortLevelsInside(&a.node, &b.node, &inside), ST_OK);
    EXPECT_EQ(inside != 0, c.inside);
  }
  // The box is inside, the shape is not: a region whose notch holds a.
  testsupport::OwnedRegion notch({{0, 0}, {100, 0}, {100, 100}, {60, 100}, {60, 40}, {40, 40}, {40, 100}, {0, 100},
                                  {0, 0}});
  testsupport::OwnedRegion inNotch(testsupport::rectOf(45, 60, 55, 90));
  int inside = 5;
  ASSERT_EQ(TAHSortLevelsInside(&inNotch.node, &notch.node, &inside), ST_OK);
  EXPECT_EQ(inside, 0);
}
