// Groove geometry: the region closed on the approach side, its segments by class, the groove
// pass of a grooving insert, and the plunge positions and depth levels of groove roughing.

#include "turning/TraceTurning_groove.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "machining/ttool.h"
#include "support/trace_build.h"
#include "support/turn_driver.h"
#include "trace/trace_join.h"
#include "trace/trace_transform.h"
#include "turning/TPath.h"
#include "turning/Tpathentryexit.h"

using namespace testsupport;

namespace {

TurnTool *grooveTool(double width, double radius, int programPoint) {
  TurnTool *tool = nullptr;
  EXPECT_EQ(ttoolCreate("GROOVE", radius, 0, 4, 6, width, 20, 12, 0, 0, 0, 0, 0, TURN_ORIENT_OD_FORWARD, programPoint,
                        TURN_INSERT_GROOVE, &tool),
            ST_OK);
  return tool;
}

struct ToolOwner {
  TurnTool *tool;
  explicit ToolOwner(TurnTool *t) : tool(t) {}
  ~ToolOwner() { ttoolFree(&tool); }
  ToolOwner(const ToolOwner &) = delete;
  ToolOwner &operator=(const ToolOwner &) = delete;
};

// A groove region node as the drivers make it: the region is the node's trace.
struct RegionNode {
  TraceNest node{};
  explicit RegionNode(Trace *region) {
    node.next = node.prev = &node;
    node.trace = region;
  }
  ~RegionNode() {
    traceFreeTree(&node.subTree);
    traceFreeList(&node.traces);
    ringFree(&node.trace);
  }
  RegionNode(const RegionNode &) = delete;
  RegionNode &operator=(const RegionNode &) = delete;
  Trace *pass() const { return node.traces ? static_cast<TraceListNode *>(node.traces)->trace : nullptr; }
};

Trace *regionOf(int approach, double width, const std::vector<P> &profile, const BBox &box) {
  OwnedTrace p(profile);
  Trace *region = nullptr;
  EXPECT_EQ(TraceTurningGrooveRegion(approach, width, p.t, &box, &region), ST_OK);
  return region;
}

// Largest distance from the points of `a` (and the middles of its segments) to the polyline `b`.
double farthestFrom(const std::vector<P> &a, const std::vector<P> &b) {
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    worst = std::max(worst, polylineDistance(b, a[i].x, a[i].y));
    if (i) worst = std::max(worst, polylineDistance(b, (a[i].x + a[i - 1].x) / 2, (a[i].y + a[i - 1].y) / 2));
  }
  return worst;
}

}  // namespace

// ---- Groove region

TEST(GrooveRegion, ClosesTheGrooveOnTheApproachSide) {
  struct Case {
    const char *what;
    int approach;
    std::vector<P> profile;
    BBox box;
    std::vector<P> closing;   // the points after the profile
  };
  const Case cases[] = {
      // h = 25 (the box) + 2 x 3.
      {"outer diameter", TURN_APPROACH_OUTER, {{10, 20}, {10, 15}, {14, 15}, {14, 20}}, {0, 0, 0, 40, 25, 0},
       {{14, 31}, {10, 31}, {10, 20}}},
      {"face", TURN_APPROACH_FACE, {{60, 4}, {55, 4}, {55, 8}, {60, 8}}, {0, 0, 0, 60, 25, 0},
       {{66, 8}, {66, 4}, {60, 4}}},
      // In the first quadrant the closing line lies at -2 x W.
      {"inner diameter", TURN_APPROACH_INNER, {{20, 10}, {20, 13}, {24, 13}, {24, 10}}, {0, 8, 0, 40, 30, 0},
       {{24, -6}, {20, -6}, {20, 10}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OwnedTrace region(regionOf(c.approach, 3, c.profile, c.box));
    std::vector<P> expected = c.profile;
    expected.insert(expected.end(), c.closing.begin(), c.closing.end());
    expectPoints(region.t, expected);
  }
}

TEST(GrooveRegion, RefusesWhatIsNoOpenGrooveProfile) {
  const BBox box{0, 0, 0, 40, 25, 0};
  OwnedTrace closed({{10, 20}, {10, 15}, {14, 15}, {10, 20}});
  Trace *region = nullptr;
  EXPECT_EQ(TraceTurningGrooveRegion(TURN_APPROACH_OUTER, 3, closed.t, &box, &region), ST_BAD_ARGS);
  EXPECT_EQ(TraceTurningGrooveRegion(TURN_APPROACH_OUTER, 3, nullptr, &box, &region), ST_BAD_ARGS);
  EXPECT_EQ(region, nullptr);
}

// ---- Segment classes

TEST(GrooveSplit, SortsTheClockwiseRegionIntoWallsBottomsAndOpenSides) {
  bsInitTolerances(1);
  // The outer-diameter groove of the region test, clockwise, starting half way up the left wall:
  // the two pieces of that wall are joined.
  OwnedTrace region({{10, 20}, {10, 31}, {14, 31}, {14, 15}, {10, 15}, {10, 20}});
  TraceList neg = nullptr, pos = nullptr, bottoms = nullptr, open = nullptr;
  ASSERT_EQ(TraceTurningSplitGroove(TURN_APPROACH_OUTER, region.t, &neg, &pos, &bottoms, &open), ST_OK);
  OwnedList a, b, c, d;
  a.list = neg, b.list = pos, c.list = bottoms, d.list = open;
  ASSERT_EQ(bslistCount(neg), 1);
  ASSERT_EQ(bslistCount(pos), 1);
  ASSERT_EQ(bslistCount(bottoms), 1);
  ASSERT_EQ(bslistCount(open), 1);
  const std::vector<std::vector<P>> expected = {
      {{10, 15}, {10, 31}}, {{14, 31}, {14, 15}}, {{14, 15}, {10, 15}}, {{10, 31}, {14, 31}}};
  const OwnedList *lists[] = {&a, &b, &c, &d};
  for (size_t i = 0; i < 4; ++i) {
    const std::vector<P> got = pointsOf(lists[i]->trace());
    EXPECT_LT(farthestFrom(got, expected[i]), 1e-9) << i;
    EXPECT_LT(farthestFrom(expected[i], got), 1e-9) << i;
    // Each piece runs as the region does.
    EXPECT_NEAR(got.front().x, expected[i].front().x, 1e-9);
    EXPECT_NEAR(got.front().y, expected[i].front().y, 1e-9);
  }
}

// A region that starts half way along the bottom and ends on two bottom segments: the piece
// after the last change of class belongs to the bottoms, whole, not dropped.
TEST(GrooveSplit, KeepsThePieceAfterTheLastChangeOfClass) {
  bsInitTolerances(1);
  OwnedTrace region({{12, 15}, {10, 15}, {10, 31}, {14, 31}, {14, 15}, {13, 15}, {12, 15}});
  TraceList neg = nullptr, pos = nullptr, bottoms = nullptr, open = nullptr;
  ASSERT_EQ(TraceTurningSplitGroove(TURN_APPROACH_OUTER, region.t, &neg, &pos, &bottoms, &open), ST_OK);
  OwnedList a, b, c, d;
  a.list = neg, b.list = pos, c.list = bottoms, d.list = open;
  ASSERT_EQ(bslistCount(bottoms), 1);
  const std::vector<P> got = pointsOf(c.trace()), expected = {{14, 15}, {10, 15}};
  EXPECT_LT(farthestFrom(got, expected), 1e-9);
  EXPECT_LT(farthestFrom(expected, got), 1e-9);
}

TEST(GrooveSplit, ExtendAlongLengthensTheRightEnd) {
  OwnedTrace bottom({{14, 15}, {10, 15}});
  const Point3 left{-1, 0, 0}, right{1, 0, 0};
  ASSERT_EQ(TraceTurningExtendAlong(&left, 2, bottom.t), ST_OK);
  ASSERT_EQ(TraceTurningExtendAlong(&right, 1, bottom.t), ST_OK);
  expectPoints(bottom.t, {{15.000001, 15}, {14, 15}, {10, 15}, {7.999999, 15}}, 1e-9);
  EXPECT_EQ(TraceTurningExtendAlong(&left, 1, nullptr), ST_OK);
}

// ---- Groove pass

// The pass of the reference point through a groove 10 wide (x 10 to 20) and 5 deep at the outer
// diameter: the wall passes lie as far from the walls as the insert reaches to that side, the
// bottom pass one nose radius (plus the allowance) above the bottom.
TEST(GroovePass, FollowsWallsAndBottomAsFarAsTheInsertReaches) {
  struct Case {
    const char *what;
    double width, radius, allowance;
    int programPoint;
    double left, right, bottom;   // x of the wall passes, y of the bottom pass
  };
  const Case cases[] = {
      {"centre reference", 4, 0.4, 0, 1, 12, 18, 15.4},
      {"left nose", 4, 0.4, 0, 0, 10.4, 16.4, 15.4},
      {"right nose", 4, 0.4, 0, 2, 13.6, 19.6, 15.4},
      {"allowance", 4, 0.4, 0.1, 1, 12.1, 17.9, 15.5},
      {"sharp corners are not offset", 3, 0, 0, 1, 11.5, 18.5, 15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    bsInitTolerances(1);
    ToolOwner tool(grooveTool(c.width, c.radius, c.programPoint));
    RegionNode region(regionOf(TURN_APPROACH_OUTER, c.width, {{10, 20}, {10, 15}, {20, 15}, {20, 20}},
                               {0, 0, 0, 40, 25, 0}));
    const Point3 c1{10, 20, 0}, c2{20, 20, 0};
    ASSERT_EQ(TraceTurningGroovePasses(TURN_APPROACH_OUTER, 0.01, c.allowance, &c1, &c2, tool.tool, &region.node),
              ST_OK);
    ASSERT_NE(region.pass(), nullptr);
    ASSERT_EQ(bslistCount(region.node.subTree), 1);
    EXPECT_NE(static_cast<TraceNest *>(region.node.subTree)->trace, region.pass());
    const std::vector<P> expected = {{c.left, 20}, {c.left, c.bottom}, {c.right, c.bottom}, {c.right, 20}};
    const std::vector<P> got = pointsOf(region.pass());
    EXPECT_LT(farthestFrom(got, expected), 1e-6);
    EXPECT_LT(farthestFrom(expected, got), 1e-6);
    // It runs as the profile did, from the start point's side; the region ends clockwise.
    EXPECT_LT(got.front().x, got.back().x);
    EXPECT_EQ(orientationOf(region.node.trace), -1);
  }
}

// The same groove at the face and in a bore: the passes lie where the reference point keeps the
// insert off the walls and the bottom.
TEST(GroovePass, FaceAndBoreGrooves) {
  struct Case {
    const char *what;
    int approach;
    std::vector<P> profile;
    BBox box;
    Point3 c1, c2;
    std::vector<P> expected;
  };
  const Case cases[] = {
      {"face", TURN_APPROACH_FACE, {{60, 4}, {55, 4}, {55, 12}, {60, 12}}, {0, 0, 0, 60, 25, 0}, {60, 4, 0},
       {60, 12, 0}, {{60, 6}, {55.4, 6}, {55.4, 10}, {60, 10}}},
      {"bore", TURN_APPROACH_INNER, {{30, 10}, {30, 13}, {20, 13}, {20, 10}}, {0, 8, 0, 40, 30, 0}, {30, 10, 0},
       {20, 10, 0}, {{28, 10}, {28, 12.6}, {22, 12.6}, {22, 10}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    bsInitTolerances(1);
    ToolOwner tool(grooveTool(4, 0.4, 1));
    RegionNode region(regionOf(c.approach, 4, c.profile, c.box));
    ASSERT_EQ(TraceTurningGroovePasses(c.approach, 0.01, 0, &c.c1, &c.c2, tool.tool, &region.node), ST_OK);
    ASSERT_NE(region.pass(), nullptr);
    const std::vector<P> got = pointsOf(region.pass());
    EXPECT_LT(farthestFrom(got, c.expected), 1e-6);
    EXPECT_LT(farthestFrom(c.expected, got), 1e-6);
  }
}

TEST(GroovePass, FailsWithoutAnOpenSideOrANode) {
  bsInitTolerances(1);
  ToolOwner tool(grooveTool(4, 0.4, 1));
  // A closed pocket below the surface: no segment faces the approach side.
  RegionNode pocket(traceOf({{10, 20}, {20, 20}, {20, 15}, {10, 15}, {10, 20}}));
  const Point3 c{0, 0, 0};
  EXPECT_EQ(TraceTurningGroovePasses(TURN_APPROACH_OUTER, 0.01, 0, &c, &c, tool.tool, &pocket.node),
            ST_NOTHING_TO_CUT);
  EXPECT_EQ(pocket.node.traces, nullptr);
  EXPECT_EQ(pocket.node.subTree, nullptr);
  EXPECT_EQ(TraceTurningGroovePasses(TURN_APPROACH_OUTER, 0.01, 0, &c, &c, tool.tool, nullptr), ST_NULL_REF);
}

// A corner whose line across the groove misses the loop is replaced by the loop's point nearest
// to it: corners beside the loop open it on its walls, 2.6 above the bottom pass.
TEST(GroovePass, TrimMovesACornerThatMissesOntoTheLoop) {
  bsInitTolerances(1);
  OwnedTrace loop({{12, 20}, {12, 15.4}, {18, 15.4}, {18, 20}, {12, 20}});
  const Point3 c1{5, 18, 0}, c2{30, 18, 0};
  TraceList pieces = nullptr;
  ASSERT_EQ(TraceTurningTrimGrooveLoop(TURN_APPROACH_OUTER, &c1, &c2, loop.t, &pieces), ST_OK);
  OwnedList owned;
  owned.list = pieces;
  ASSERT_EQ(bslistCount(pieces), 1);
  const std::vector<P> expected = {{12, 18}, {12, 15.4}, {18, 15.4}, {18, 18}};
  const std::vector<P> got = pointsOf(owned.trace());
  EXPECT_LT(farthestFrom(got, expected), 1e-9);
  EXPECT_LT(farthestFrom(expected, got), 1e-9);
  EXPECT_EQ(TraceTurningTrimGrooveLoop(TURN_APPROACH_OUTER, &c1, &c2, nullptr, &pieces), ST_BAD_ARGS);
}

// ---- Plunge positions and levels

namespace {

// A groove pass 10 wide (x 5 to 15) with its bottom 5 below the top line at y = 20.
struct PlungeJob {
  TurnCutParams cut{};
  ToolOwner tool{grooveTool(4, 0.4, 1)};
  OwnedTrace pass;
  OwnedTrace top;
  PlungeJob(const std::vector<P> &passPoints = {{5, 20}, {5, 15}, {15, 15}, {15, 20}},
            const std::vector<P> &topPoints = {{5, 20}, {15, 20}})
      : pass(passPoints), top(topPoints) {
    bsInitTolerances(1);
    cut.grooveStepOverMode = 0;
    cut.grooveStepPercent = 80;
    cut.grooveFirstPlunge = 2;
    cut.grooveNextPlunge = 1.5;
  }
  // The across positions of each row; rows of bottom and top points match.
  int positions(std::vector<std::vector<double>> *rows) {
    TraceList bottoms = nullptr, tops = nullptr;
    const int status = TraceTurningGroovePlungePositions(&cut, tool.tool, pass.t, top.t, &bottoms, &tops);
    OwnedList b, t;
    b.list = bottoms, t.list = tops;
    rows->clear();
    if (status != ST_OK) return status;
    EXPECT_EQ(bslistCount(bottoms), bslistCount(tops));
    for (Trace *row : tracesOf(bottoms)) {
      rows->emplace_back();
      for (const P &p : pointsOf(row)) rows->back().push_back(p.x);
    }
    std::vector<Trace *> tr = tracesOf(tops), br = tracesOf(bottoms);
    for (size_t i = 0; i < tr.size(); ++i) {
      const std::vector<P> tp = pointsOf(tr[i]), bp = pointsOf(br[i]);
      EXPECT_EQ(tp.size(), bp.size());
      for (size_t k = 0; k < std::min(tp.size(), bp.size()); ++k) {
        EXPECT_NEAR(tp[k].x, bp[k].x, 1e-9);
        EXPECT_NEAR(tp[k].y, 20, 1e-9);
        EXPECT_NEAR(bp[k].y, 15, 1e-9);
      }
    }
    return status;
  }
};

void expectRows(const std::vector<std::vector<double>> &got, const std::vector<std::vector<double>> &expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t r = 0; r < got.size(); ++r) {
    ASSERT_EQ(got[r].size(), expected[r].size()) << "row " << r;
    for (size_t i = 0; i < got[r].size(); ++i) EXPECT_NEAR(got[r][i], expected[r][i], 1e-5) << r << "/" << i;
  }
}

}  // namespace

TEST(GroovePlunges, PositionsAcrossTheGroove) {
  struct Case {
    const char *what;
    int mode, cutDirection, steps;
    double percent, distance;
    std::vector<std::vector<double>> rows;
  };
  const Case cases[] = {
      // 80 % of 4 is 3.2: 3 steps leave a rest, so 5 plunges 2.5 apart.
      {"percent, one way", 0, 1, 0, 80, 0, {{5, 7.5, 10, 12.5, 15}}},
      {"percent, from the middle out", 0, 0, 0, 80, 0, {{10, 12.5, 15}, {10, 7.5, 5}}},
      {"distance dividing the width", 1, 1, 0, 0, 2.5, {{5, 7.5, 10, 12.5, 15}}},
      {"one step: both ends", 2, 1, 1, 0, 0, {{5, 15}}},
      {"four steps", 2, 1, 4, 0, 0, {{5, 8.333333, 11.666667, 15}}},
      {"narrower than a step, from the middle", 1, 0, 0, 0, 12, {{10, 15}, {10, 5}}},
      {"narrower than a step, one way", 1, 1, 0, 0, 12, {{5, 15}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PlungeJob job;
    job.cut.grooveStepOverMode = c.mode;
    job.cut.cutDirection = c.cutDirection;
    job.cut.passCount = c.steps;
    job.cut.grooveStepPercent = c.percent;
    job.cut.finishDepthPerCut = c.distance;
    std::vector<std::vector<double>> rows;
    ASSERT_EQ(job.positions(&rows), ST_OK);
    expectRows(rows, c.rows);
  }
}

// A pass that runs from right to left plunges from the right.
TEST(GroovePlunges, ReversedPassStartsFromItsStart) {
  PlungeJob job({{15, 20}, {15, 15}, {5, 15}, {5, 20}});
  job.cut.cutDirection = 1;
  std::vector<std::vector<double>> rows;
  ASSERT_EQ(job.positions(&rows), ST_OK);
  expectRows(rows, {{15, 12.5, 10, 7.5, 5}});
  job.cut.cutDirection = 0;
  ASSERT_EQ(job.positions(&rows), ST_OK);
  expectRows(rows, {{10, 7.5, 5}, {10, 12.5, 15}});
}

TEST(GroovePlunges, RefusesStepsThatMakeNoPlunges) {
  struct Case {
    const char *what;
    int mode, steps;
    double percent, distance;
  };
  const Case cases[] = {
      {"no steps", 2, 0, 0, 0},
      {"no percent", 0, 0, 0, 0},
      {"negative distance", 1, 0, 0, -1},
      {"a step too small to list", 1, 0, 0, 1.0001e-6},
      {"unknown mode", 3, 2, 80, 1},
      {"percent not a number", 0, 0, std::nan(""), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PlungeJob job;
    job.cut.grooveStepOverMode = c.mode;
    job.cut.passCount = c.steps;
    job.cut.grooveStepPercent = c.percent;
    if (c.distance) job.cut.finishDepthPerCut = c.distance;
    std::vector<std::vector<double>> rows;
    EXPECT_EQ(job.positions(&rows), GROOVE_ERR_BAD_STEPOVER);
  }
  PlungeJob job;
  TraceList b = nullptr, t = nullptr;
  EXPECT_EQ(TraceTurningGroovePlungePositions(&job.cut, job.tool.tool, nullptr, job.top.t, &b, &t),
            ST_NOTHING_TO_CUT);
}

namespace {

struct LevelMoves {
  double level;
  std::vector<std::pair<P, P>> plunges;   // start and end of each plunge
  std::vector<int> codes;
};

// Runs positions and moves; the levels with their moves.
int levelsOf(PlungeJob &job, std::vector<LevelMoves> *out) {
  out->clear();
  TraceList bottoms = nullptr, tops = nullptr;
  int status = TraceTurningGroovePlungePositions(&job.cut, job.tool.tool, job.pass.t, job.top.t, &bottoms, &tops);
  OwnedList b, t;
  b.list = bottoms, t.list = tops;
  if (status != ST_OK) return status;
  PlungeLevel *levels = nullptr;
  status = TraceTurningGroovePlungeMoves(&job.cut, job.tool.tool, job.pass.t, job.top.t, &bottoms, &tops, &levels);
  if (status != ST_OK) {
    EXPECT_EQ(levels, nullptr);
    return status;
  }
  bslistForEach<PlungeLevel>(levels, [&](PlungeLevel *level) {
    out->push_back({level->level, {}, {}});
    auto *node = static_cast<TraceNest *>(level->passNode);
    if (!node) return;
    EXPECT_EQ(bslistCount(node->groups), 1);
    auto *group = static_cast<TraceGroup *>(node->groups);
    bslistForEach<TraceListNode>(group->traces, [&](TraceListNode *move) {
      out->back().codes.push_back(move->motionType);
      const std::vector<P> pts = pointsOf(move->trace);
      EXPECT_EQ(pts.size(), 2u);
      if (move->motionType == TPATH_CODE_PECK_IN) out->back().plunges.push_back({pts.front(), pts.back()});
    });
  });
  TraceTurningFreePlungeLevels(&levels);
  EXPECT_EQ(levels, nullptr);
  return ST_OK;
}

}  // namespace

// First plunge 2 and next 1.5 on a depth of 5: levels 18, 16.5, 15; every plunge of a level
// runs from the level before down to it and straight back.
TEST(GroovePlunges, LevelsAndTheirPlungeReturnPairs) {
  PlungeJob job;
  job.cut.cutDirection = 0;
  std::vector<LevelMoves> levels;
  ASSERT_EQ(levelsOf(job, &levels), ST_OK);
  ASSERT_EQ(levels.size(), 3u);
  const double values[] = {18, 16.5, 15};
  double prev = 20;
  for (size_t k = 0; k < levels.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(levels[k].level, values[k], 1e-12);
    // Two rows from the middle: 3 + 3 plunges, the middle one in both.
    ASSERT_EQ(levels[k].plunges.size(), 6u);
    const double across[] = {10, 12.5, 15, 10, 7.5, 5};
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_NEAR(levels[k].plunges[i].first.x, across[i], 1e-5);
      EXPECT_NEAR(levels[k].plunges[i].second.x, across[i], 1e-5);
      EXPECT_NEAR(levels[k].plunges[i].first.y, prev, 1e-12);
      EXPECT_NEAR(levels[k].plunges[i].second.y, values[k], 1e-12);
    }
    for (size_t i = 0; i < levels[k].codes.size(); ++i)
      EXPECT_EQ(levels[k].codes[i], i % 2 ? TPATH_CODE_PECK_OUT : TPATH_CODE_PECK_IN);
    prev = values[k];
  }
}

// Where the bottom lies between two levels the plunge there ends on the bottom, not short of it:
// a pass whose right part rises to y = 16 between the levels 16.5 and 15.
TEST(GroovePlunges, APlungeEndsOnABottomBetweenLevels) {
  PlungeJob job({{5, 20}, {5, 15}, {10, 15}, {10, 16}, {15, 16}, {15, 20}});
  job.cut.cutDirection = 1;
  job.cut.grooveStepOverMode = 1;
  job.cut.finishDepthPerCut = 2.5;
  std::vector<LevelMoves> levels;
  ASSERT_EQ(levelsOf(job, &levels), ST_OK);
  ASSERT_EQ(levels.size(), 3u);
  // The deepest plunge at every across position reaches the pass.
  for (double x : {5.0, 7.5, 12.5, 15.0}) {
    double deepest = 20;
    for (const LevelMoves &l : levels)
      for (const auto &p : l.plunges)
        if (std::fabs(p.first.x - x) < 1e-5) deepest = std::min(deepest, p.second.y);
    EXPECT_NEAR(deepest, x < 10 ? 15 : 16, 1e-9) << x;
  }
  // Nothing goes below the pass (at x = 10 the plunge meets the step's foot).
  for (const LevelMoves &l : levels)
    for (const auto &p : l.plunges)
      if (std::fabs(p.first.x - 10) > 1e-5) {
        EXPECT_GE(p.second.y, (p.first.x < 10 ? 15 : 16) - 1e-9);
      }
}

TEST(GroovePlunges, LevelEdgeCases) {
  {
    SCOPED_TRACE("plunge depths that never reach the bottom");
    for (double first : {0.0, 1e-6, -1.0}) {
      PlungeJob job;
      job.cut.grooveFirstPlunge = first;
      std::vector<LevelMoves> levels;
      EXPECT_EQ(levelsOf(job, &levels), TURN_ERR_BAD_CUT_DEPTH);
      job.cut.grooveFirstPlunge = 2;
      job.cut.grooveNextPlunge = first;
      EXPECT_EQ(levelsOf(job, &levels), TURN_ERR_BAD_CUT_DEPTH);
      // A first plunge that reaches the bottom needs no next one.
      job.cut.grooveFirstPlunge = 6;
      ASSERT_EQ(levelsOf(job, &levels), ST_OK);
      ASSERT_EQ(levels.size(), 1u);
      EXPECT_EQ(levels[0].level, 15);
    }
  }
  {
    SCOPED_TRACE("top line on the bottom");
    PlungeJob job({{5, 20}, {15, 20}}, {{5, 20}, {15, 20}});
    PlungeLevel *levels = nullptr;
    TraceList rows = listOf({{{5, 20}}}), tops = listOf({{{5, 20}}});
    EXPECT_EQ(TraceTurningGroovePlungeMoves(&job.cut, job.tool.tool, job.pass.t, job.top.t, &rows, &tops, &levels),
              ST_OK);
    EXPECT_EQ(levels, nullptr);
    traceFreeList(&rows);
    traceFreeList(&tops);
  }
  {
    SCOPED_TRACE("a ray that missed makes no moves");
    PlungeJob job;
    TraceList rows = listOf({{{5, 15}, {10, 15, 0, -1}}}), tops = listOf({{{5, 20}, {10, 20}}});
    PlungeLevel *levels = nullptr;
    ASSERT_EQ(TraceTurningGroovePlungeMoves(&job.cut, job.tool.tool, job.pass.t, job.top.t, &rows, &tops, &levels),
              ST_OK);
    int moves = 0;
    bslistForEach<PlungeLevel>(levels, [&](PlungeLevel *level) {
      auto *node = static_cast<TraceNest *>(level->passNode);
      ASSERT_NE(node, nullptr);
      for (TraceListNode *m : bslistRecords<TraceListNode>(static_cast<TraceGroup *>(node->groups)->traces)) {
        EXPECT_NEAR(pointsOf(m->trace).front().x, 5, 1e-12);
        ++moves;
      }
    });
    EXPECT_EQ(moves, 3 * 2);
    TraceTurningFreePlungeLevels(&levels);
    traceFreeList(&rows);
    traceFreeList(&tops);
  }
}

// The top line lies a nose radius above the higher of the pass and the top of cut and spans the
// pass from end to end.
TEST(GroovePlunges, TopLineBetweenTheEndsOfThePass) {
  PlungeJob job;
  OwnedList stock({{{0, 0}, {30, 0}, {30, 25}, {0, 25}, {0, 0}}});
  struct Case {
    int approach;
    double topOfCut;
    std::vector<P> pass;
    std::vector<P> line;
  };
  const Case cases[] = {
      {TURN_APPROACH_OUTER, 0, {{5, 20}, {5, 15}, {15, 15}, {15, 20}}, {{5, 20.4}, {15, 20.4}}},
      {TURN_APPROACH_OUTER, 22, {{5, 20}, {5, 15}, {15, 15}, {15, 20}}, {{5, 22.4}, {15, 22.4}}},
      {TURN_APPROACH_FACE, 0, {{60, 4}, {55, 4}, {55, 12}, {60, 12}}, {{60.4, 4}, {60.4, 12}}},
      {TURN_APPROACH_INNER, 9, {{30, 10}, {30, 13}, {20, 13}, {20, 10}}, {{20, 8.6}, {30, 8.6}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.approach);
    job.cut.approachType = c.approach;
    job.cut.topOfCut = c.topOfCut;
    OwnedTrace pass(c.pass);
    Trace *line = nullptr;
    ASSERT_EQ(TraceTurningGrooveTopLine(&job.cut, job.tool.tool, pass.t, &stock.list, &line), ST_OK);
    OwnedTrace owned(line);
    std::vector<P> got = pointsOf(line);
    ASSERT_EQ(got.size(), 2u);
    if (got.front().x + got.front().y > got.back().x + got.back().y) std::swap(got.front(), got.back());
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(got[i].x, c.line[i].x, 1e-6);
      EXPECT_NEAR(got[i].y, c.line[i].y, 1e-6);
    }
  }
  Trace *line = nullptr;
  EXPECT_EQ(TraceTurningGrooveTopLine(&job.cut, job.tool.tool, job.pass.t, nullptr, &line), ST_NOTHING_TO_CUT);
}
