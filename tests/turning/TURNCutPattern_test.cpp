#include "turning/TURNCutPattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bslist.h"
#include "core/status.h"
#include "machining/ttool.h"
#include "support/trace_build.h"
#include "turning/TPath.h"

using namespace testsupport;

namespace {

TraceGroup *groupOf(const std::vector<std::vector<P>> &passes) {
  auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  group->traces = listOf(passes);
  return group;
}

std::vector<std::vector<P>> passesOf(const TraceGroup *group) {
  std::vector<std::vector<P>> out;
  for (Trace *t : tracesOf(group->traces)) out.push_back(pointsOf(t));
  return out;
}

std::vector<TraceGroup *> groupsOf(BsList list) {
  std::vector<TraceGroup *> out;
  if (!list) return out;
  auto *first = static_cast<TraceGroup *>(list);
  TraceGroup *g = first;
  do {
    out.push_back(g);
    g = g->next;
  } while (g != first);
  return out;
}

// The cut boundary of the tests: the square (0, 0) .. (10, 10) and a thin wall at x = 5 above it.
const std::vector<P> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
const std::vector<P> kWall = {{0, 0}, {10, 0}, {10, 10}, {5.2, 10}, {5.2, 20}, {5, 20}, {5, 10}, {0, 10}, {0, 0}};

}  // namespace

TEST(TurnRoughPasses, JoinOnlyShortLinksOutsideTheBoundary) {
  OwnedTrace square(kSquare), wall(kWall);
  struct Case {
    const char *what;
    const Trace *boundary;
    std::vector<P> previous, next;
    double gap;
    int expected;
  };
  const Case cases[] = {
      {"0.5 apart, gap 1.2", square.t, {{20, 15}, {12, 15}}, {{12, 14.5}, {20, 14.5}}, 1.2, 1},
      {"farther than the gap", square.t, {{20, 15}, {12, 15}}, {{12, 13.5}, {20, 13.5}}, 1.2, 0},
      {"next start inside the boundary", square.t, {{20, 10.2}, {12, 10.2}}, {{9.8, 9.8}, {20, 9.8}}, 5, 0},
      {"short link wholly inside the boundary", square.t, {{2, 5}, {8, 5}}, {{8, 5.1}, {2, 5.1}}, 1.2, 0},
      {"link crosses the wall", wall.t, {{2, 15}, {4.5, 15}}, {{5.5, 15}, {8, 15}}, 1.2, 0},
      {"same link beside the wall", wall.t, {{2, 25}, {4.5, 25}}, {{5.5, 25}, {8, 25}}, 1.2, 1},
      {"no boundary", nullptr, {{2, 25}, {4.5, 25}}, {{5.5, 25}, {8, 25}}, 1.2, 0},
  };
  for (const Case &c : cases) {
    OwnedTrace previous(c.previous), next(c.next);
    EXPECT_EQ(TraceTurningJoinPasses(c.boundary, c.gap, previous.t, next.t), c.expected) << c.what;
  }
  OwnedTrace pass({{20, 15}, {12, 15}});
  EXPECT_EQ(TraceTurningJoinPasses(square.t, 1, pass.t, nullptr), 0);
}

// Each group is one level: passes join within it, never across groups, so a following level is
// never run onto the level before it.
TEST(TurnRoughPasses, ExtendJoinsWithinEachGroupOnly) {
  OwnedTrace square(kSquare);
  BsList groups = nullptr;
  // Group 1: the second pass follows the first; the third starts too far away.
  bslistAppend(groupOf({{{20, 15}, {12, 15}}, {{12, 14.5}, {20, 14.5}}, {{20, 12}, {12, 12}}}), &groups);
  // Group 2: its pass starts next to the last pass of group 1 but belongs to another level.
  bslistAppend(groupOf({{{12, 11.5}, {20, 11.5}}}), &groups);
  bslistAppend(groupOf({{{30, 30}, {12, 30}}}), &groups);
  ASSERT_EQ(TraceTurningExtendPasses(square.t, 1.2, &groups), ST_OK);
  const auto kept = groupsOf(groups);
  ASSERT_EQ(kept.size(), 3u);
  const std::vector<std::vector<P>> first = {{{20, 15}, {12, 15}, {12, 14.5}, {20, 14.5}}, {{20, 12}, {12, 12}}};
  EXPECT_EQ(passesOf(kept[0]), first);
  EXPECT_EQ(passesOf(kept[1]), (std::vector<std::vector<P>>{{{12, 11.5}, {20, 11.5}}}));
  EXPECT_EQ(passesOf(kept[2]).size(), 1u);
  traceFreeNestList(&groups);
  EXPECT_EQ(TraceTurningExtendPasses(square.t, 1.2, nullptr), ST_NULL_REF);
  EXPECT_EQ(TraceTurningExtendPasses(square.t, 1.2, &groups), ST_OK);
}

// With the insert known, a join that sinks towards the part deeper than its flatter edge allows
// for one depth of cut is refused (the passes are linked instead); a join that stays level or
// rises is kept.
TEST(TurnRoughPasses, JoinsNeverSinkAnEdgeDeeperThanACut) {
  OwnedTrace square(kSquare);
  TurnTool *forward = nullptr, *neutral = nullptr, *round = nullptr;
  // 80-degree diamond on a 95-degree holder: the trailing edge 5 degrees off the floor.
  ASSERT_EQ(ttoolCreate("95", 0.8, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, TURN_ORIENT_OD_FORWARD, 0,
                        TURN_INSERT_DIAMOND, &forward),
            ST_OK);
  // 55-degree diamond held neutral: both edges 62.5 degrees off the floor.
  ASSERT_EQ(ttoolCreate("N", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 55, 62.5, 62.5, TURN_ORIENT_OD_FORWARD, 0,
                        TURN_INSERT_DIAMOND, &neutral),
            ST_OK);
  ASSERT_EQ(ttoolCreate("R", 3, 0, 4.76, 0, 0, 0, 0, 0, 0, 0, 0, 0, TURN_ORIENT_OD_FORWARD, 0, TURN_INSERT_CIRCULAR,
                        &round),
            ST_OK);
  EXPECT_NEAR(TraceTurningSinkLimit(forward, TURN_APPROACH_OUTER, 2.0), 2.0 * std::sin(5 * M_PI / 180), 1e-12);
  EXPECT_NEAR(TraceTurningSinkLimit(neutral, TURN_APPROACH_OUTER, 2.0), 2.0 * std::sin(62.5 * M_PI / 180), 1e-12);
  EXPECT_DOUBLE_EQ(TraceTurningSinkLimit(round, TURN_APPROACH_OUTER, 2.0), 2.0);
  // The face turns the floor: the trailing edge now stands 85 degrees to it, the cutting edge 5.
  EXPECT_NEAR(TraceTurningSinkLimit(forward, TURN_APPROACH_FACE, 2.0), 2.0 * std::sin(5 * M_PI / 180), 1e-12);
  // Cutting back the other way, as zig-zag passes do, the forward insert's trailing edge leads,
  // 5 degrees off the floor: however thin the cut, it rubs. The neutral insert's edges stand
  // 62.5 degrees off it and rise 13.75 within their side of 12.7 / sin 55: a cut of 2, not of 14.
  EXPECT_EQ(TraceTurningCutsBothWays(forward, TURN_APPROACH_OUTER, 2.0), 0);
  EXPECT_EQ(TraceTurningCutsBothWays(forward, TURN_APPROACH_OUTER, 0.5), 0);
  EXPECT_EQ(TraceTurningCutsBothWays(neutral, TURN_APPROACH_OUTER, 14.0), 0);
  EXPECT_EQ(TraceTurningCutsBothWays(forward, TURN_APPROACH_FACE, 2.0), 0);
  EXPECT_EQ(TraceTurningCutsBothWays(neutral, TURN_APPROACH_OUTER, 2.0), 1);
  EXPECT_EQ(TraceTurningCutsBothWays(round, TURN_APPROACH_OUTER, 2.0), 1);
  struct Case {
    const char *what;
    const TurnTool *tool;
    int approach;
    std::vector<P> previous, next;
    size_t passes;   // after joining
  };
  const Case cases[] = {
      {"95-degree holder sinks 1", forward, TURN_APPROACH_OUTER, {{20, 15}, {12, 15}}, {{12, 14}, {20, 14}}, 2},
      {"95-degree holder sinks 0.1", forward, TURN_APPROACH_OUTER, {{20, 15}, {12, 15}}, {{12, 14.9}, {20, 14.9}},
       1},
      {"95-degree holder rises 1", forward, TURN_APPROACH_OUTER, {{20, 14}, {12, 14}}, {{12, 15}, {20, 15}}, 1},
      {"neutral insert sinks 1", neutral, TURN_APPROACH_OUTER, {{20, 15}, {12, 15}}, {{12, 14}, {20, 14}}, 1},
      {"round insert sinks 1", round, TURN_APPROACH_OUTER, {{20, 15}, {12, 15}}, {{12, 14}, {20, 14}}, 1},
      {"bore: sinking is outwards", forward, TURN_APPROACH_INNER, {{20, 12}, {12, 12}}, {{12, 13}, {20, 13}}, 2},
      {"face: sinking is towards the chuck", forward, TURN_APPROACH_FACE, {{12, 20}, {12, 15}}, {{11, 15}, {11, 20}},
       2},
      {"no tool: the plain rule", nullptr, TURN_APPROACH_OUTER, {{20, 15}, {12, 15}}, {{12, 14}, {20, 14}}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BsList groups = nullptr;
    bslistAppend(groupOf({c.previous, c.next}), &groups);
    ASSERT_EQ(TraceTurningExtendPassesForInsert(c.tool, c.approach, 2.0, square.t, 1.2, &groups), ST_OK);
    EXPECT_EQ(passesOf(groupsOf(groups)[0]).size(), c.passes);
    traceFreeNestList(&groups);
  }
  ttoolFree(&forward);
  ttoolFree(&neutral);
  ttoolFree(&round);
}

TEST(TurnRoughPasses, StepFromTheDepthOrTheNumberOfPasses) {
  OwnedTrace region({{0, 0}, {4, 0}, {4, 10}, {0, 10}, {0, 0}});
  struct Case {
    int approach, mode, passes;
    double depth, expected;
  };
  const Case cases[] = {{TURN_APPROACH_OUTER, 0, 4, 0, 2.5}, {TURN_APPROACH_INNER, 0, 5, 0, 2.0},
                        {TURN_APPROACH_FACE, 0, 4, 0, 1.0}, {TURN_APPROACH_OUTER, 1, 0, 0.5, 0.5}};
  for (const Case &c : cases) {
    TurnCutParams cut{};
    cut.approachType = c.approach;
    cut.depthPerCutMode = c.mode;
    cut.numberOfPasses = c.passes;
    cut.depthPerCut = c.depth;
    double step = 0;
    ASSERT_EQ(TraceTurningGetRoughStep(&cut, region.t, &step), ST_OK);
    EXPECT_DOUBLE_EQ(step, c.expected);
  }
  TurnCutParams cut{};
  double step = 0;
  EXPECT_EQ(TraceTurningGetRoughStep(&cut, region.t, &step), TURN_ERR_BAD_CUT_DEPTH);
  cut.depthPerCutMode = 1;
  EXPECT_EQ(TraceTurningGetRoughStep(&cut, region.t, &step), TURN_ERR_BAD_CUT_DEPTH);
  EXPECT_EQ(TraceTurningRoughPassesLinear(&cut, nullptr, nullptr), ST_OK);
  EXPECT_EQ(TraceTurningRoughPassesOffset(0.01, nullptr, &cut, nullptr), ST_OK);
  EXPECT_EQ(TURNCutPatternBuild(1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0, nullptr), ST_OK);
}

// Offset roughing of a shaft end inside a bar: the part (radius 10 up to x = 20) as the wall of the
// region, the bar (radius 15.5 up to x = 25) as its open edge, 2 a cut. The levels follow the
// part one cut apart, reach past the part's end to the end of the bar, start there and run towards
// the chuck; where the bar ends between two levels a half level takes the top off.
TEST(TurnRoughPasses, OffsetLevelsFollowThePartOneCutApart) {
  OwnedTrace region(traceOf({{0, 10, 0, 0x41}, {20, 10, 0, 1}, {20, 0, 0, 0x41}, {20, 0, 0, 0x42}, {25, 0, 0, 2},
                             {25, 15.5, 0, 2}, {0, 15.5, 0, 2}, {0, 10, 0, 0x42}}));
  auto *node = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  node->next = node->prev = node;
  node->trace = region.t;
  TurnCutParams cut{};
  cut.approachType = TURN_APPROACH_OUTER;
  cut.depthPerCutMode = 1;
  cut.depthPerCut = 2.0;
  ASSERT_EQ(TraceTurningRoughPassesOffset(0.01, nullptr, &cut, node), ST_OK);
  // Heights at which the passes cross x = 22 (beyond the part) and x = 10 (over it), in cutting
  // order.
  std::vector<double> beyond, over;
  for (TraceGroup *g : groupsOf(node->groups))
    for (const auto &pass : passesOf(g)) {
      ASSERT_GE(pass.size(), 2u);
      EXPECT_GE(pass.front().x, pass.back().x);   // towards the chuck
      for (size_t i = 1; i < pass.size(); ++i) {
        const P &a = pass[i - 1], &b = pass[i];
        EXPECT_TRUE(a.x >= -1e-9 && a.x <= 25 + 1e-9 && a.y >= -1e-9 && a.y <= 15.5 + 1e-9) << a;
        EXPECT_FALSE(a.x < 20 - 1e-9 && a.y < 10 - 1e-9) << a;   // never in the part
        for (double x : {22.0, 10.0})
          if (std::min(a.x, b.x) < x && std::max(a.x, b.x) > x && a.y == b.y)
            (x > 20 ? beyond : over).push_back(a.y);
      }
    }
  ASSERT_EQ(beyond.size(), 9u);
  EXPECT_NEAR(beyond.front(), 15.0, 1e-9);   // the half level below the top of the bar
  for (size_t i = 1; i < beyond.size(); ++i)
    EXPECT_NEAR(beyond[i - 1] - beyond[i], i == 1 ? 1.0 : 2.0, i + 1 < beyond.size() ? 1e-9 : 0.01);
  EXPECT_NEAR(beyond.back(), 0.0, 0.01);     // along the axis
  ASSERT_EQ(over.size(), 4u);
  EXPECT_NEAR(over[0], 15.0, 1e-9);
  EXPECT_NEAR(over[1], 14.0, 1e-9);
  EXPECT_NEAR(over[2], 12.0, 1e-9);
  EXPECT_NEAR(over[3], 10.0, 0.01);          // the finishing contour of the nose centre
  traceFreeNestList(&node->groups);
  std::free(node);
}
