#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/ClsHeader.h"
#include "machining/Machine.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/cls_transform.h"
#include "machining/mop.h"
#include "machining/mop_output.h"
#include "machining/ttool.h"
#include "support/trace_build.h"
#include "support/turn_driver.h"
#include "turning/TPath.h"

using namespace testsupport;

namespace {

const std::string kStars = "***********************************";
const std::string kFirstLine = "Starting Turn Rough Machining    " + kStars;
const std::string kLastLine = "Ending Turn Rough Machining    " + kStars;
// The part reaches the bar's end at the chuck: the nose stops one radius inside it.
const std::string kChuckLine =
    "Turn Rough Machining: the part reaches the stock's end on the chuck side; the passes stop the nose there";
// A backward insert cannot face the part's free end: the stock it cannot reach there stays.
const std::string kFreeEndLine =
    "Turn Rough Machining: the insert cannot follow the part's free end; the stock beyond it that the insert cannot "
    "reach is left";
// Zig-zag asked of an insert that cannot cut back the other way.
const std::string kOneWayLine =
    "Turn Rough Machining: the insert cuts one way only; the zig-zag passes are cut one way and linked";

// A roughing job: by default a stepped shaft (radius 15 up to x = 30, radius 10 up to x = 60,
// the free end at x = 60) in a bar of radius 18 reaching x = 62, an 80-degree diamond insert with
// a 0.4 nose radius, 2 mm a cut, links at the clearance level 2 above the stock.
struct Job : DriverJob {
  explicit Job(int orientation = TURN_ORIENT_OD_FORWARD,
               const std::vector<P> &partProfile = {{0, 15}, {30, 15}, {30, 10}, {60, 10}, {60, 0}},
               const std::vector<P> &stockProfile = {{0, 0}, {62, 0}, {62, 18}, {0, 18}, {0, 0}})
      : DriverJob(partProfile, stockProfile) {
    bsInitTolerances(1);
    EXPECT_EQ(ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, orientation, 0, TURN_INSERT_DIAMOND,
                          &tool),
              ST_OK);
    cut.tolerance = 0.01;
    cut.topOfCutMode = 1;
    cut.totalDepthMode = 1;
    cut.depthPerCutMode = 1;
    cut.depthPerCut = 2.0;
    clearStockBy(2);
    feeds.spindleSpeed = 1200;
    EXPECT_EQ(clsCreateForOperation(1, "Rough", "CNMG", nullptr, nullptr, nullptr, &cls), ST_OK);
  }
  int run() { return call(TPathTurnRoughing); }
};

// Zig-zag passes are cut back the other way only by an insert that cuts both ways: a 55-degree
// diamond held neutral (both edges 62.5 degrees off the floor) with the job's 0.4 nose in place
// of its one-handed 80-degree diamond.
void holdANeutralInsert(Job *job) {
  const int orientation = job->tool->orientation;
  ttoolFree(&job->tool);
  ASSERT_EQ(ttoolCreate("VNMG", 0.4, 9.525, 4.76, 0, 0, 0, 0, 0, 0, 55, 62.5, 62.5, orientation, 0,
                        TURN_INSERT_DIAMOND, &job->tool),
            ST_OK);
}

// Every cut point and the middle of every cut step keeps the nose radius from the part.
void expectNoGouge(const std::vector<std::vector<Move>> &runs, const std::vector<P> &part, double radius) {
  for (const auto &run : runs)
    for (size_t i = 0; i < run.size(); ++i) {
      const double x = i ? (run[i - 1].x + run[i].x) / 2 : run[i].x, y = i ? (run[i - 1].y + run[i].y) / 2 : run[i].y;
      EXPECT_GE(polylineDistance(part, x, y), radius - 0.011) << "(" << x << ", " << y << ")";
    }
}

// The levels of straight passes: y of horizontal runs or x of vertical runs, in cutting order.
std::vector<double> levelsOf(const std::vector<std::vector<Move>> &runs, bool vertical) {
  std::vector<double> levels;
  for (const auto &run : runs) {
    const double level = vertical ? run.front().x : run.front().y;
    for (const Move &m : run) EXPECT_NEAR(vertical ? m.x : m.y, level, 1e-9);
    levels.push_back(level);
  }
  return levels;
}

// Levels one depth of cut apart; the last may be closer (the bottom of the region).
void expectDepthApart(const std::vector<double> &levels, double depth) {
  for (size_t i = 1; i < levels.size(); ++i) {
    const double step = std::fabs(levels[i] - levels[i - 1]);
    if (i + 1 < levels.size())
      EXPECT_NEAR(step, depth, 1e-6) << i;
    else
      EXPECT_TRUE(step > 0 && step <= depth + 1e-6) << step;
  }
}

}  // namespace

TEST(TurnRoughing, ChecksInTheirOrderBeforeAnyGeometry) {
  struct Case {
    const char *what;
    std::function<int(Job &)> run;
    int expected;
    bool busy;   // the check comes after the busy state began
  };
  auto with = [](std::function<void(Job &)> edit) {
    return [edit](Job &j) {
      edit(j);
      return j.run();
    };
  };
  const Case cases[] = {
      {"null cut",
       [](Job &j) {
         return TPathTurnRoughing(nullptr, j.tool, nullptr, &j.engRet, &j.feeds, &j.od, &j.id, &j.face, j.part.list,
                                  j.stock.list, j.cls);
       },
       ST_NULL_REF, false},
      {"null tool",
       [](Job &j) {
         return TPathTurnRoughing(nullptr, nullptr, &j.cut, &j.engRet, &j.feeds, &j.od, &j.id, &j.face, j.part.list,
                                  j.stock.list, j.cls);
       },
       ST_NULL_REF, false},
      {"null face clearance",
       [](Job &j) {
         return TPathTurnRoughing(nullptr, j.tool, &j.cut, &j.engRet, &j.feeds, &j.od, &j.id, nullptr, j.part.list,
                                  j.stock.list, j.cls);
       },
       ST_NULL_REF, false},
      {"null list",
       [](Job &j) {
         return TPathTurnRoughing(nullptr, j.tool, &j.cut, &j.engRet, &j.feeds, &j.od, &j.id, &j.face, j.part.list,
                                  j.stock.list, nullptr);
       },
       ST_NULL_REF, false},
      {"no part",
       [](Job &j) {
         return TPathTurnRoughing(nullptr, j.tool, &j.cut, &j.engRet, &j.feeds, &j.od, &j.id, &j.face, nullptr,
                                  j.stock.list, j.cls);
       },
       ST_NOTHING_TO_CUT, false},
      {"no stock",
       [](Job &j) {
         return TPathTurnRoughing(nullptr, j.tool, &j.cut, &j.engRet, &j.feeds, &j.od, &j.id, &j.face, j.part.list,
                                  nullptr, j.cls);
       },
       TURN_ERR_NO_STOCK, false},
      {"negative tolerance", with([](Job &j) { j.cut.tolerance = -0.1; }), ST_BAD_TOLERANCE, false},
      {"tolerance below 1e-6", with([](Job &j) { j.cut.tolerance = 0.0000005; }), ST_BAD_TOLERANCE, true},
      {"tolerance not a number", with([](Job &j) { j.cut.tolerance = std::nan(""); }), ST_BAD_TOLERANCE, true},
      {"negative second allowance", with([](Job &j) { j.cut.stockAllowance2 = -1; }), TURN_ERR_BAD_STOCK_VALUES,
       false},
      {"no passes", with([](Job &j) { j.cut.depthPerCutMode = 0; }), TURN_ERR_BAD_CUT_DEPTH, false},
      {"no depth per cut", with([](Job &j) { j.cut.depthPerCut = 0; }), TURN_ERR_BAD_CUT_DEPTH, false},
      {"no top of cut", with([](Job &j) { j.cut.topOfCutMode = 0; }), TURN_ERR_BAD_CUT_DEPTH, false},
      {"no total depth", with([](Job &j) { j.cut.totalDepthMode = 0; }), TURN_ERR_BAD_CUT_DEPTH, false},
      {"inner diameter with an outer tool", with([](Job &j) { j.cut.approachType = TURN_APPROACH_INNER; }),
       TURN_ERR_BAD_APPROACH, false},
      {"negative engage, top of cut 0 with the stock model",
       with([](Job &j) { j.engRet.outerMoves.engage.length = -0.1; }), TURN_ERR_BAD_INPUTS, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LogFile log;
    RecordingHost host;
    Job job;
    const Point3 stale{1, 2, 0};
    clsAddPoint(&stale, job.cls);
    EXPECT_EQ(c.run(job), c.expected);
    EXPECT_EQ(host.busyBegun, c.busy ? 1 : 0);
    EXPECT_EQ(IsBusy(), 0);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{kFirstLine, kLastLine}));
    if (std::string(c.what) != "null list") {
      EXPECT_EQ(job.cls->records, nullptr);
    }
  }
}

TEST(TurnRoughing, OuterDiameterOfASteppedShaft) {
  LogFile log;
  Job job;
  job.engRet.outerMoves.engage = {2, 0, 1.0, 45.0};
  job.engRet.outerMoves.retract = {1, 0, 0.5, 0.0};
  ASSERT_EQ(job.run(), ST_OK);
  const Listing l = listingOf(job.cls);
  // The header (MODE, MOTION/START), the start transfer at the clearance level and the plunge to
  // the first engage, then the Z-level record.
  ASSERT_GE(l.kinds.size(), 8u);
  EXPECT_EQ(l.kinds.substr(0, 7), "WWMGMGM");
  EXPECT_EQ(l.words, (std::vector<std::string>{"MODE/UNIT,4", "MOTION/START"}));
  ASSERT_GE(l.motions.size(), 3u);
  EXPECT_EQ(l.motions[0], MOTION_TRANSFER);
  EXPECT_EQ(l.motions[1], MOTION_PLUNGE);
  EXPECT_EQ(l.motions[2], MOTION_ZLEVEL);
  EXPECT_DOUBLE_EQ(l.moves[0].y, 20.0);
  EXPECT_DOUBLE_EQ(l.moves[0].x, l.moves[1].x);

  // Passes towards the chuck, one depth of cut apart, down both diameters and the end face.
  const auto runs = cutRuns(l);
  ASSERT_GE(runs.size(), 5u);
  const std::vector<double> levels = levelsOf(runs, false);
  expectDepthApart(levels, 2.0);
  for (size_t i = 1; i < levels.size(); ++i) EXPECT_LT(levels[i], levels[i - 1]);
  for (const auto &run : runs) EXPECT_GT(run.front().x, run.back().x);
  bool bigStep = false, smallStep = false;
  for (const auto &run : runs) {
    if (run.front().y < 15.4 && run.front().y > 10.4) bigStep = bigStep || std::fabs(run.back().x - 30.4) < 0.02;
    if (run.front().y < 10.4) smallStep = smallStep || std::fabs(run.back().x - 60.4) < 0.02;
  }
  EXPECT_TRUE(bigStep);
  EXPECT_TRUE(smallStep);
  expectNoGouge(runs, {{0, 15}, {30, 15}, {30, 10}, {60, 10}, {60, 0}}, 0.4);

  // Engage at 45 degrees onto each pass, retract normal to it (upwards for passes towards -x).
  size_t engages = 0, retracts = 0;
  for (size_t i = 0; i + 1 < l.moves.size(); ++i) {
    if (l.moves[i].motion == MOTION_TURN_ENGAGE && l.moves[i + 1].motion == MOTION_TURN_ENGAGE) {
      EXPECT_NEAR(l.moves[i].x - l.moves[i + 1].x, std::sqrt(0.5), 1e-9);
      EXPECT_NEAR(l.moves[i].y - l.moves[i + 1].y, std::sqrt(0.5), 1e-9);
      ++engages;
    }
    if (l.moves[i].motion == MOTION_TURN_RETRACT && l.moves[i + 1].motion == MOTION_TURN_RETRACT) {
      EXPECT_NEAR(l.moves[i + 1].y - l.moves[i].y, 0.5, 1e-9);
      ++retracts;
    }
  }
  EXPECT_EQ(engages, runs.size());
  EXPECT_EQ(retracts, runs.size());
  // Every transfer runs at the clearance level, the last one closing the list.
  for (const Move &m : l.moves)
    if (m.motion == MOTION_TRANSFER) {
      EXPECT_DOUBLE_EQ(m.y, 20.0);
    }
  EXPECT_EQ(l.kinds.substr(l.kinds.size() - 2), "MG");
  EXPECT_EQ(l.motions.back(), MOTION_TRANSFER);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{kFirstLine, kChuckLine, kLastLine}));
  // The nose never passes the bar's end at the chuck.
  for (const Move &m : l.moves) EXPECT_GE(m.x, 0.4 - 1e-9);
}

TEST(TurnRoughing, SkimLinksStayJustAboveThePart) {
  Job job;
  job.engRet.cutTransfer = 1;
  job.engRet.skimClearance = 1.0;
  ASSERT_EQ(job.run(), ST_OK);
  const Listing l = listingOf(job.cls);
  // Each link between passes: out to the skim level, across, in. Across the shaft the level keeps
  // the skim distance above the nose-centre path (radius + 0.4); beyond the end face it only
  // clears the passes it joins.
  std::vector<size_t> across;
  for (size_t k = 0; k < l.moves.size(); ++k)
    if (l.moves[k].motion == MOTION_TRANSFER) across.push_back(k);
  ASSERT_GE(across.size(), 4u);
  const std::vector<P> part = {{0, 15}, {30, 15}, {30, 10}, {60, 10}, {60, 0}};
  size_t overShaft = 0;
  for (size_t i = 1; i + 1 < across.size(); ++i) {
    const Move &from = l.moves[across[i] - 1], &to = l.moves[across[i]];
    EXPECT_DOUBLE_EQ(from.y, to.y);
    EXPECT_LT(to.y, 20.0) << i;
    const double lo = std::fmin(from.x, to.x), hi = std::fmax(from.x, to.x);
    double radius = -1;
    if (lo < 30.4) radius = 15;
    else if (lo < 60.4 - 1e-6) radius = 10;
    if (radius > 0) {
      ++overShaft;
      EXPECT_GE(to.y, radius + 0.4 + 1.0 - 1e-6) << i << ": " << lo << " .. " << hi;
    }
    EXPECT_GE(polylineDistance(part, from.x, from.y), 0.4 - 1e-6) << i;
  }
  EXPECT_GE(overShaft, 3u);
  expectNoGouge(cutRuns(l), part, 0.4);
}

TEST(TurnRoughing, InnerDiameterOfABore) {
  // A bushing bored out to radius 8 near the chuck and 10 towards the free end, from a tube of
  // inner radius 5; links run inside the bore at 2 below the stock's inner radius.
  const std::vector<P> part = {{0, 20}, {40, 20}, {40, 10}, {20, 10}, {20, 8}, {0, 8}};
  Job job(TURN_ORIENT_ID_FORWARD, part, {{0, 5}, {42, 5}, {42, 20}, {0, 20}, {0, 5}});
  job.cut.approachType = TURN_APPROACH_INNER;
  ASSERT_EQ(job.run(), ST_OK);
  const Listing l = listingOf(job.cls);
  EXPECT_EQ(l.kinds.substr(0, 7), "WWMGMGM");
  const auto runs = cutRuns(l);
  const std::vector<double> levels = levelsOf(runs, false);
  ASSERT_GE(levels.size(), 3u);
  expectDepthApart(levels, 2.0);
  for (size_t i = 1; i < levels.size(); ++i) EXPECT_GT(levels[i], levels[i - 1]);
  expectNoGouge(runs, part, 0.4);
  bool deep = false, wide = false;
  for (const auto &run : runs) {
    deep = deep || (run.front().y < 7.6 && std::fabs(run.back().x - 0.4) < 0.01);   // the nose at the tube's end
    wide = wide || (run.front().y > 8.4 && run.front().y < 9.6 && std::fabs(run.back().x - 20.4) < 0.02);
  }
  EXPECT_TRUE(deep);
  EXPECT_TRUE(wide);
  for (const Move &m : l.moves)
    if (m.motion == MOTION_TRANSFER) {
      EXPECT_DOUBLE_EQ(m.y, 3.0);
    }
}

TEST(TurnRoughing, FaceOfAShaftEnd) {
  const std::vector<P> part = {{0, 15}, {50, 15}, {50, 0}};
  Job job(TURN_ORIENT_OD_FORWARD, part, {{0, 0}, {56, 0}, {56, 18}, {0, 18}, {0, 0}});
  job.cut.approachType = TURN_APPROACH_FACE;
  ASSERT_EQ(job.run(), ST_OK);
  const Listing l = listingOf(job.cls);
  const auto runs = cutRuns(l);
  const std::vector<double> levels = levelsOf(runs, true);
  ASSERT_GE(levels.size(), 3u);
  expectDepthApart(levels, 2.0);
  for (size_t i = 1; i < levels.size(); ++i) EXPECT_LT(levels[i], levels[i - 1]);
  for (const auto &run : runs) EXPECT_GT(run.front().y, run.back().y);   // down towards the axis
  EXPECT_NEAR(runs.front().back().y, 0.0, 1e-6);                        // the end face down to the axis
  expectNoGouge(runs, part, 0.4);
  for (const Move &m : l.moves)
    if (m.motion == MOTION_TRANSFER) {
      EXPECT_DOUBLE_EQ(m.x, 58.0);
    }
}

TEST(TurnRoughing, NegativeCutDirectionCutsAwayFromTheChuck) {
  Job job(TURN_ORIENT_OD_BACKWARD);
  job.cut.cutDirection = 1;
  ASSERT_EQ(job.run(), ST_OK);
  const auto runs = cutRuns(listingOf(job.cls));
  ASSERT_GE(runs.size(), 3u);
  for (const auto &run : runs) EXPECT_LT(run.front().x, run.back().x);
  expectDepthApart(levelsOf(runs, false), 2.0);
}

// A neutral insert cuts both ways.
TEST(TurnRoughing, ZigZagCutsBothWaysWithoutLinks) {
  Job job;
  holdANeutralInsert(&job);
  job.cut.zigZag = 1;
  ASSERT_EQ(job.run(), ST_OK);
  const Listing l = listingOf(job.cls);
  const auto runs = cutRuns(l);
  ASSERT_EQ(runs.size(), 1u);   // one continuous pass
  bool towardsChuck = false, towardsEnd = false;
  for (size_t i = 1; i < runs[0].size(); ++i) {
    if (runs[0][i].y != runs[0][i - 1].y) continue;
    towardsChuck = towardsChuck || runs[0][i].x < runs[0][i - 1].x;
    towardsEnd = towardsEnd || runs[0][i].x > runs[0][i - 1].x;
  }
  EXPECT_TRUE(towardsChuck);
  EXPECT_TRUE(towardsEnd);
  expectNoGouge(runs, {{0, 15}, {30, 15}, {30, 10}, {60, 10}, {60, 0}}, 0.4);
  EXPECT_EQ(std::count(l.motions.begin(), l.motions.end(), int(MOTION_TRANSFER)), 2);   // start and end
}

TEST(TurnRoughing, OffsetPassesFollowTheProfile) {
  Job job;
  job.cut.cutPattern = 1;
  ASSERT_EQ(job.run(), ST_OK);
  const Listing l = listingOf(job.cls);
  const auto runs = cutRuns(l);
  ASSERT_GE(runs.size(), 3u);
  const std::vector<P> part = {{0, 15}, {30, 15}, {30, 10}, {60, 10}, {60, 0}};
  expectNoGouge(runs, part, 0.4);
  // Not straight lines: the passes turn round the shoulder of the shaft.
  size_t bent = 0;
  for (const auto &run : runs) {
    bool horizontal = false, vertical = false;
    for (size_t i = 1; i < run.size(); ++i) {
      horizontal = horizontal || std::fabs(run[i].y - run[i - 1].y) < 1e-9;
      vertical = vertical || std::fabs(run[i].x - run[i - 1].x) < 1e-9;
    }
    bent += horizontal && vertical ? 1 : 0;
  }
  EXPECT_GE(bent, 1u);
  for (const Move &m : l.moves) {
    EXPECT_LE(m.y, 20.0 + 1e-9);
    if (m.motion == MOTION_TRANSFER) {
      EXPECT_DOUBLE_EQ(m.y, 20.0);
    }
  }
}

// Tangent moves at the shoulder of the shaft would run into its wall: they are shortened or left
// out and the log says so; every entry and exit point keeps the nose off the part.
TEST(TurnRoughing, TangentMovesStopShortOfTheWalls) {
  const std::string movesLine =
      "Turn Rough Machining: entry or exit moves reached into the part; they were shortened or left out";
  struct Case {
    const char *what;
    int orientation, cutDirection;
    bool engage;   // a tangent engage, else a tangent retract
  };
  const Case cases[] = {{"retract towards the chuck", TURN_ORIENT_OD_FORWARD, 0, false},
                        {"engage away from the chuck", TURN_ORIENT_OD_BACKWARD, 1, true}};
  const std::vector<P> part = {{0, 15}, {30, 15}, {30, 10}, {60, 10}, {60, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LogFile log;
    Job job(c.orientation);
    job.cut.cutDirection = c.cutDirection;
    (c.engage ? job.engRet.outerMoves.engage : job.engRet.outerMoves.retract) = {0, 0, 2.0, 0};
    ASSERT_EQ(job.run(), ST_OK);
    const auto texts = log.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), movesLine), 1);
    const Listing l = listingOf(job.cls);
    size_t moves = 0;
    for (const Move &m : l.moves)
      if (m.motion == MOTION_TURN_ENGAGE || m.motion == MOTION_TURN_RETRACT) {
        ++moves;
        EXPECT_GE(polylineDistance(part, m.x, m.y), 0.4 - 0.01 - 1e-9) << m.x << ", " << m.y;
      }
    EXPECT_GT(moves, 0u);
    expectNoGouge(cutRuns(l), part, 0.4);
  }
}

TEST(TurnRoughing, ContainmentLimitsTheCut) {
  Job job;
  job.cut.useContainment = 1;
  job.cut.containZ1 = 35;
  job.cut.containX1 = 0;
  job.cut.containZ2 = 70;
  job.cut.containX2 = 30;
  ASSERT_EQ(job.run(), ST_OK);
  const auto runs = cutRuns(listingOf(job.cls));
  ASSERT_FALSE(runs.empty());
  for (const auto &run : runs)
    for (const Move &m : run) EXPECT_GE(m.x, 35.0 - 1e-6);

  Job same;
  same.cut.useContainment = 1;
  same.cut.containZ1 = same.cut.containZ2 = 10;
  same.cut.containX1 = same.cut.containX2 = 5;
  EXPECT_EQ(same.run(), TURN_ERR_BAD_CONTAINMENT);
  EXPECT_EQ(same.cls->records, nullptr);
}

TEST(TurnRoughing, RegionsWithoutPassesAreLeftOutAndReported) {
  // The step comes from the number of passes (none) while the depth check looks at the depth:
  // every region's pass builder fails.
  LogFile log;
  RecordingHost host;
  Job job;
  job.cut.depthPerCutMode = 2;
  job.cut.numberOfPasses = 0;
  EXPECT_EQ(job.run(), -19);   // nothing was left to write
  ASSERT_FALSE(host.warnings.empty());
  const auto texts = log.texts();
  ASSERT_EQ(texts.size(), 3 + host.warnings.size());
  EXPECT_EQ(texts.front(), kFirstLine);
  EXPECT_EQ(texts[1], kChuckLine);
  EXPECT_NE(texts[2].find("a region was left out"), std::string::npos) << texts[2];
  EXPECT_EQ(texts.back(), kLastLine);
  EXPECT_EQ(job.cls->records, nullptr);

  // An unknown pattern builds no passes either, without a warning.
  RecordingHost quiet;
  Job none;
  none.cut.cutPattern = 2;
  EXPECT_EQ(none.run(), -19);
  EXPECT_TRUE(quiet.warnings.empty());
}

// The whole road: the driver's list, mapped out of the turning plane, written as a CL file and
// posted for a lathe control (X as a diameter).
TEST(TurnRoughing, CutterLocationFilePostsToALatheProgram) {
#ifndef ZQPOSTC_PATH
  GTEST_SKIP() << "the post-processor ZQPostC is not part of this build";
#else
  if (access(ZQPOSTC_PATH, X_OK) != 0) GTEST_SKIP() << "the post-processor is not built: " << ZQPOSTC_PATH;
  Job job;
  job.tool->toolNumber = 3;
  ToolRef *ref = nullptr;
  TurnTool *copy = nullptr;
  ASSERT_EQ(ttoolCopy(job.tool, &copy), ST_OK);
  ASSERT_EQ(ToolCreate(TOOL_KIND_TURN, copy, 0, nullptr, nullptr, nullptr, &ref), ST_OK);
  job.feeds.cutFeed = 0.25;
  job.feeds.plungeFeed = 0.1;
  job.feeds.feedPerRevolution = 1;
  job.feeds.rapidTransfer = 1;
  job.feeds.approachFeed = job.feeds.engageFeed = job.feeds.retractFeed = job.feeds.departFeed = 0.2;
  Mop op{};
  std::snprintf(op.name, sizeof op.name, "OD Rough");
  op.type = TPATH_DRIVER_ROUGHING;
  op.tool = ref;
  op.feeds = &job.feeds;
  ASSERT_EQ(clsCreateForOperation(1, "OD Rough", "CNMG 80", ref, nullptr, nullptr, &op.cls), ST_OK);
  ASSERT_EQ(TPathTurnRoughing(nullptr, job.tool, &job.cut, &job.engRet, &job.feeds, &job.od, &job.id, &job.face,
                              job.part.list, job.stock.list, op.cls),
            ST_OK);
  // The turning plane's x is the lathe's Z and its y the lathe's X.
  const PlaneFrame frame{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  clsTransformByFrame(1, &frame, op.cls);
  MopList *ops = nullptr;
  ASSERT_EQ(mopListCreate(&ops), ST_OK);
  Mop *at = &op;
  ASSERT_EQ(ringAppend(ops, &at), ST_OK);
  const BBox stockBox{0, 0, 0, 18, 0, 62};
  const Posted posted =
      postOperations(ZQPOSTC_PATH, std::string(SPINDARA_TEST_DATA) + "/turning/rough.spm", ops, stockBox);
  ringFree(&ops);
  clsFree(&op.cls);
  ToolFree(&ref);
  EXPECT_EQ(posted.exitCode, 0);

  // Tool, spindle, the start transfer to the clearance diameter, then the passes: 2 mm a cut in
  // radius (4 in diameter) over the whole bar, to the shoulder at Z30.4 and to the end face at
  // Z60.4, each followed by a rapid back out; the program ends at the tool-change point.
  expectInOrder(posted.program, {"(OD Rough)", "T3", "G97S1200M03", "G0X40.Z62.", "G1X36.", "Z0.", "X40.", "G0Z62.",
                                 "G1X32.", "Z0.", "G1X28.", "Z30.4", "G1X24.", "Z30.4", "G1X20.", "Z60.4", "G1X16.",
                                 "Z60.4", "G0X200.Z150.", "M30;"});
  EXPECT_EQ(posted.listing.find("# of error is"), std::string::npos) << posted.listing;
#endif
}

// ---------------------------------------------------------------------------------------------
// What a machinist checks on a roughing toolpath. The list is walked as straight moves of the
// nose centre (arcs in short chords); the part and the stock are polygons; the material is a grid
// of cells that the feed moves remove. The insert is its nose circle, and everything on the
// approach side of the nose (above it for the outer diameter, below it in a bore, beyond it for
// the face) goes with it, as the insert's body and edge would take it.

namespace {

struct V2 {
  double x, y;
};

// One straight move of the nose centre with the motion type in force.
struct Step {
  int motion;
  V2 a, b;
};

std::vector<Step> stepsOf(const ClsList *cls) {
  std::vector<Step> steps;
  auto *head = static_cast<ClsRecord *>(cls->records);
  if (!head) return steps;
  int motion = 0;
  bool have = false;
  V2 at{};
  const ClsCircle *arc = nullptr;
  const ClsRecord *r = head;
  do {
    if (r->type == CLS_MOTION) {
      motion = r->motion;
    } else if (r->type == CLS_CIRCLE) {
      arc = static_cast<const ClsCircle *>(r->payload);
    } else if (r->type == CLS_GOTO) {
      const auto *g = static_cast<const ClsGoto *>(r->payload);
      const V2 to{g->x, g->y};
      if (have && arc) {
        const double cx = arc->centre[0], cy = arc->centre[1], turn = arc->axis[2] >= 0 ? 1.0 : -1.0;
        const double a0 = std::atan2(at.y - cy, at.x - cx);
        double sweep = turn * (std::atan2(to.y - cy, to.x - cx) - a0);
        while (sweep <= 1e-12) sweep += 2 * M_PI;
        const int n = std::max(4, int(sweep * arc->radius / 0.02));
        V2 prev = at;
        for (int i = 1; i <= n; ++i) {
          const double t = a0 + turn * sweep * i / n;
          const V2 p = i == n ? to : V2{cx + arc->radius * std::cos(t), cy + arc->radius * std::sin(t)};
          steps.push_back({motion, prev, p});
          prev = p;
        }
      } else if (have) {
        steps.push_back({motion, at, to});
      }
      arc = nullptr;
      at = to;
      have = true;
    }
    r = r->next;
  } while (r != head);
  return steps;
}

// The profile with its arcs (middle points flagged) in short chords.
std::vector<V2> chordsOf(const std::vector<P> &profile) {
  std::vector<V2> out;
  for (size_t i = 0; i < profile.size(); ++i) {
    if ((profile[i].flags & TRACE_POINT_ARC) && i > 0 && i + 1 < profile.size()) {
      const Point3 a{profile[i - 1].x, profile[i - 1].y, 0}, m{profile[i].x, profile[i].y, 0},
          b{profile[i + 1].x, profile[i + 1].y, 0};
      Point3 c{}, axis{};
      double radius = 0;
      EXPECT_EQ(clsArcFromThreePoints(&a, &m, &b, &c, &axis, &radius), ST_OK);
      const double turn = axis.z >= 0 ? 1.0 : -1.0, a0 = std::atan2(a.y - c.y, a.x - c.x);
      double sweep = turn * (std::atan2(b.y - c.y, b.x - c.x) - a0);
      while (sweep <= 0) sweep += 2 * M_PI;
      for (int k = 1; k < 64; ++k) {
        const double t = a0 + turn * sweep * k / 64;
        out.push_back({c.x + radius * std::cos(t), c.y + radius * std::sin(t)});
      }
      continue;
    }
    out.push_back({profile[i].x, profile[i].y});
  }
  return out;
}

double segmentDistance(V2 p, V2 a, V2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Distance to the closed polygon's edges.
double edgeDistance(const std::vector<V2> &poly, V2 p) {
  double best = 1e300;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    best = std::fmin(best, segmentDistance(p, poly[j], poly[i]));
  return best;
}

bool insidePolygon(const std::vector<V2> &poly, V2 p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const V2 &a = poly[i], &b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// A roughing job of the toolpath checks: profile as selected, the part's material as a closed
// polygon, the stock, and entry and exit moves a machinist would set for the approach.
struct Shape {
  const char *name;
  int approach;
  int orientation;
  std::vector<P> part;
  std::vector<V2> solid;
  std::vector<P> stock;
};

// A stepped shaft: radius 20 at the chuck, a 2 mm chamfer down to 18, a shoulder with a fillet of
// radius 3 down to radius 14, a shoulder down to radius 9 and a chamfered free end at x = 56; a
// bar of radius 22 reaching x = 60.
Shape steppedShaft(int approach) {
  const double c = 3.0 - 3.0 * std::sqrt(0.5);
  std::vector<P> part = {{0, 20}, {22, 20}, {24, 18}, {24, 17}, {24 + c, 14 + c, 0, TRACE_POINT_ARC}, {27, 14},
                         {42, 14}, {42, 9}, {54, 9}, {56, 7}, {56, 0}};
  std::vector<V2> solid = chordsOf(part);
  solid.push_back({0, 0});
  return {approach == TURN_APPROACH_FACE ? "face of the shaft" : "outer diameter of the shaft", approach,
          TURN_ORIENT_OD_FORWARD, part, solid, {{0, 0}, {60, 0}, {60, 22}, {0, 22}, {0, 0}}};
}

// What a neutral insert cannot reach on an outer profile cut towards the chuck: its edge on the
// free-end side stands `angle` degrees off the floor, so under every wall falling towards the free
// end steeper than that a wedge, from the wall's top along a line at the angle to where it meets
// the profile again (or the axis, but not beyond the bar's end `xEnd`), stays. The wedges count
// as part: the insert must not enter them and nothing is left beside them.
Shape reachOfANeutralInsert(Shape s, double angle, double xEnd) {
  const double t = std::tan(angle * M_PI / 180);
  std::vector<V2> outline(s.solid.begin(), s.solid.end() - 1);   // the profile, without the axis corner
  std::vector<V2> reached;
  for (size_t i = 0; i < outline.size(); ++i) {
    reached.push_back(outline[i]);
    if (i + 1 == outline.size()) break;
    const V2 a = outline[i], b = outline[i + 1];
    if (!(b.y < a.y && (a.y - b.y) > t * (b.x - a.x) + 1e-9)) continue;
    // The line y = a.y - t (x - a.x): the first later chord it crosses, else the axis.
    V2 hit{a.x + a.y / t, 0};
    size_t resume = outline.size();
    for (size_t j = i + 1; j + 1 < outline.size(); ++j) {
      const V2 p = outline[j], q = outline[j + 1];
      const double fp = p.y - (a.y - t * (p.x - a.x)), fq = q.y - (a.y - t * (q.x - a.x));
      if (fp < 0 && fq >= 0) {
        const double u = fp / (fp - fq);
        hit = {p.x + u * (q.x - p.x), p.y + u * (q.y - p.y)};
        resume = j + 1;
        break;
      }
    }
    if (hit.x > xEnd) {
      reached.push_back({xEnd, a.y - t * (xEnd - a.x)});
      hit = {xEnd, 0};
    }
    reached.push_back(hit);
    i = resume - 1;
  }
  reached.push_back({0, 0});
  s.solid = reached;
  return s;
}

// The bore of a bushing: a chamfered mouth at x = 40 opening to radius 13, radius 12 to x = 25,
// a fillet of radius 2 into the step down to radius 8 at x = 23, radius 8 to the chuck; a tube of
// inner radius 5 and outer radius 22 reaching x = 42.
Shape bushingBore() {
  const double c = 2.0 - 2.0 * std::sqrt(0.5);
  std::vector<P> part = {{0, 22}, {40, 22}, {40, 13}, {39, 12}, {25, 12}, {23 + c, 12 - c, 0, TRACE_POINT_ARC},
                         {23, 10}, {23, 8}, {0, 8}};
  return {"bore of a bushing", TURN_APPROACH_INNER, TURN_ORIENT_ID_FORWARD, part, chordsOf(part),
          {{0, 5}, {42, 5}, {42, 22}, {0, 22}, {0, 5}}};
}

// Engage along the pass, retract at 45 degrees away from the finished surface.
void setMoves(int approach, TurnEngRetParams *engRet) {
  EntryExitMoves *m = approach == TURN_APPROACH_OUTER   ? &engRet->outerMoves
                      : approach == TURN_APPROACH_INNER ? &engRet->innerMoves
                                                        : &engRet->faceMoves;
  m->engage = {0, 0, 1.0, 0};
  m->retract = {2, 0, 1.0, approach == TURN_APPROACH_INNER ? 315.0 : 45.0};
}

struct Grid {
  double h;
  int nx, ny;
  std::vector<uint8_t> cells;   // 1: stock material outside the part, not cut yet
  uint8_t &at(int i, int j) { return cells[size_t(j) * nx + i]; }
  V2 centre(int i, int j) const { return {(i + 0.5) * h, (j + 0.5) * h}; }
};

// What the moves did: how near the cuts and links came to the part, how deep the rapids and
// links ran through material not cut yet, the thickest cut and the thickest material left.
struct Verdict {
  double nearestCut = 1e300, nearestLink = 1e300;
  V2 nearestCutAt{}, nearestLinkAt{};
  double rapidThrough = 0;   // overlap of a TRANSFER's nose with uncut material
  V2 rapidAt{};
  double plungeThrough = 0;  // length of a PLUNGE run with its nose in uncut material
  V2 plungeAt{};
  double thickestCut = 0;    // uncut material on the approach side of a cutting nose
  V2 thickestAt{};
  double thickestLeft = 0;   // uncut material after the last move: distance from the part
  V2 leftAt{};
};

std::ostream &operator<<(std::ostream &os, const V2 &p) { return os << "(" << p.x << ", " << p.y << ")"; }

std::ostream &operator<<(std::ostream &os, const Verdict &v) {
  return os << "nearest cut " << v.nearestCut << " at " << v.nearestCutAt << ", nearest link " << v.nearestLink
            << " at " << v.nearestLinkAt << ", rapid through " << v.rapidThrough << " at " << v.rapidAt
            << ", plunge through " << v.plungeThrough << " at " << v.plungeAt << ", thickest cut " << v.thickestCut
            << " at " << v.thickestAt << ", left " << v.thickestLeft << " at " << v.leftAt;
}

Verdict judge(const Shape &s, const std::vector<Step> &steps, double radius, double tolerance) {
  const double h = 0.05;
  std::vector<V2> stock;
  double maxX = 0, maxY = 0;
  for (const P &p : s.stock) {
    stock.push_back({p.x, p.y});
    maxX = std::fmax(maxX, p.x);
    maxY = std::fmax(maxY, p.y);
  }
  Grid g{h, int(maxX / h) + 1, int(maxY / h) + 1, {}};
  g.cells.assign(size_t(g.nx) * g.ny, 0);
  for (int j = 0; j < g.ny; ++j)
    for (int i = 0; i < g.nx; ++i) {
      const V2 c = g.centre(i, j);
      g.at(i, j) = insidePolygon(stock, c) && !insidePolygon(s.solid, c) ? 1 : 0;
    }

  Verdict v;
  const int reach = int(radius / h) + 2;
  for (const Step &st : steps) {
    const bool rapid = st.motion == MOTION_TRANSFER, plunge = st.motion == MOTION_PLUNGE;
    const double length = std::hypot(st.b.x - st.a.x, st.b.y - st.a.y);
    const int n = std::max(1, int(length / (h / 2)));
    double through = 0;
    for (int k = 0; k <= n; ++k) {
      const V2 c{st.a.x + (st.b.x - st.a.x) * k / n, st.a.y + (st.b.y - st.a.y) * k / n};
      const double d = insidePolygon(s.solid, c) ? 0.0 : edgeDistance(s.solid, c);
      if (rapid || plunge) {
        if (d < v.nearestLink) v.nearestLink = d, v.nearestLinkAt = c;
      } else if (d < v.nearestCut) {
        v.nearestCut = d, v.nearestCutAt = c;
      }
      const int ci = int(std::floor(c.x / h)), cj = int(std::floor(c.y / h));
      if (rapid || plunge) {
        // Uncut material under the nose, beyond what the grid and the tolerance blur.
        double overlap = 0;
        for (int i = std::max(0, ci - reach); i <= std::min(g.nx - 1, ci + reach); ++i)
          for (int j = std::max(0, cj - reach); j <= std::min(g.ny - 1, cj + reach); ++j) {
            const V2 p = g.centre(i, j);
            const double e = std::hypot(p.x - c.x, p.y - c.y);
            if (g.at(i, j) && e < radius - tolerance - h) overlap = std::fmax(overlap, radius - e);
          }
        if (rapid && overlap > v.rapidThrough) v.rapidThrough = overlap, v.rapidAt = c;
        if (plunge && overlap > 0 && k > 0) through += length / n;
        if (plunge && through > v.plungeThrough) v.plungeThrough = through, v.plungeAt = c;
        continue;
      }
      // A feed move: measure the material on the approach side of the nose, then remove it.
      double ahead = 0;
      for (int di = -reach; di <= reach; ++di) {
        const bool face = s.approach == TURN_APPROACH_FACE;
        const int line = (face ? cj : ci) + di;
        if (line < 0 || line >= (face ? g.ny : g.nx)) continue;
        const double off = (line + 0.5) * h - (face ? c.y : c.x);
        if (std::fabs(off) > radius) continue;
        const double edge = std::sqrt(radius * radius - off * off);
        double thick = 0;
        if (s.approach == TURN_APPROACH_OUTER) {
          for (int j = std::max(0, int(std::ceil((c.y - edge) / h - 0.5))); j < g.ny; ++j)
            if (g.at(line, j)) thick += h, g.at(line, j) = 0;
        } else if (s.approach == TURN_APPROACH_INNER) {
          for (int j = std::min(g.ny - 1, int(std::floor((c.y + edge) / h - 0.5))); j >= 0; --j)
            if (g.at(line, j)) thick += h, g.at(line, j) = 0;
        } else {
          for (int i = std::max(0, int(std::ceil((c.x - edge) / h - 0.5))); i < g.nx; ++i)
            if (g.at(i, line)) thick += h, g.at(i, line) = 0;
        }
        ahead = std::fmax(ahead, thick);
      }
      if (st.motion == MOTION_CUT && ahead > v.thickestCut) v.thickestCut = ahead, v.thickestAt = c;
    }
  }
  for (int j = 0; j < g.ny; ++j)
    for (int i = 0; i < g.nx; ++i)
      if (g.at(i, j)) {
        const V2 c = g.centre(i, j);
        const double d = edgeDistance(s.solid, c);
        if (d > v.thickestLeft) v.thickestLeft = d, v.leftAt = c;
      }
  return v;
}

// The list's records in order: post words first, the start transfer and plunge, a Z-level record
// before the first cut, only the lathe's motion types, and a closing transfer as the last move.
void expectListOrder(const ClsList *cls, int approach, double clearance, bool atClearance) {
  const Listing l = listingOf(cls);
  ASSERT_GE(l.kinds.size(), 8u);
  EXPECT_EQ(l.kinds.substr(0, 7), "WWMGMGM") << l.kinds.substr(0, 20);
  EXPECT_EQ(l.words, (std::vector<std::string>{"MODE/UNIT,4", "MOTION/START"}));
  ASSERT_GE(l.motions.size(), 4u);
  EXPECT_EQ(l.motions[0], MOTION_TRANSFER);
  EXPECT_EQ(l.motions[1], MOTION_PLUNGE);
  EXPECT_EQ(l.motions[2], MOTION_ZLEVEL);
  const std::vector<int> allowed = {MOTION_PLUNGE,        MOTION_TRANSFER,      MOTION_CUT,          MOTION_ZLEVEL,
                                    MOTION_TURN_APPROACH, MOTION_TURN_ENGAGE, MOTION_TURN_RETRACT, MOTION_TURN_DEPART};
  for (int m : l.motions) EXPECT_NE(std::find(allowed.begin(), allowed.end(), m), allowed.end()) << m;
  EXPECT_EQ(l.kinds.back(), 'G');
  EXPECT_EQ(l.motions.back(), MOTION_TRANSFER);
  // The cutting moves lie between the start and the closing transfer; rapids start and end the list.
  const size_t firstCut = std::find_if(l.moves.begin(), l.moves.end(), [](const Move &m) {
                            return m.motion == MOTION_CUT;
                          }) - l.moves.begin();
  ASSERT_LT(firstCut, l.moves.size());
  for (size_t i = 0; i < firstCut; ++i)
    EXPECT_TRUE(l.moves[i].motion == MOTION_TRANSFER || l.moves[i].motion == MOTION_PLUNGE ||
                l.moves[i].motion == MOTION_TURN_APPROACH || l.moves[i].motion == MOTION_TURN_ENGAGE)
        << i << ": " << l.moves[i].motion;
  const double level = approach == TURN_APPROACH_FACE ? l.moves.back().x : l.moves.back().y;
  EXPECT_DOUBLE_EQ(level, clearance);
  for (const Move &m : l.moves)
    if (m.motion == MOTION_TRANSFER && atClearance) {
      EXPECT_DOUBLE_EQ(approach == TURN_APPROACH_FACE ? m.x : m.y, clearance);
    }
}

}  // namespace

// Linear roughing of a stepped shaft with a chamfer and a fillet, from the outside, in a bore and
// at the face, one way and zig-zag, with and without the cleanup along the part, through the
// clearance plane and skimming: no cut comes nearer the part than the allowance plus the nose
// radius (less the tolerance), no rapid touches material not cut yet, links plunge no deeper than
// a cut, no cut is thicker than the depth of cut, and what is left over the part is at most one
// depth of cut thick, or only the allowance (and the nose's fillet in inner corners) after the
// cleanup.
TEST(TurnRoughingToolpath, LinearPassesAreSafeAndRemoveTheStock) {
  struct Case {
    int approach;
    int zigZag;
    int cleanup;        // linearPatternOption: passes along the part after the levels
    double skim;        // 0: links through the clearance plane
    double allowance;
  };
  const Case cases[] = {
      {TURN_APPROACH_OUTER, 0, 0, 0, 0},   {TURN_APPROACH_OUTER, 1, 1, 1.0, 0},
      {TURN_APPROACH_OUTER, 0, 1, 0.2, 0.5}, {TURN_APPROACH_INNER, 0, 0, 0, 0},
      {TURN_APPROACH_INNER, 1, 1, 1.0, 0},   {TURN_APPROACH_INNER, 0, 1, 0.2, 0.5},
      {TURN_APPROACH_FACE, 0, 0, 0, 0},    {TURN_APPROACH_FACE, 1, 1, 1.0, 0},
      {TURN_APPROACH_FACE, 0, 1, 0.2, 0.5},
  };
  const double radius = 0.4, depth = 2.0, tolerance = 0.01, cell = 0.05;
  for (const Case &c : cases) {
    Shape s = c.approach == TURN_APPROACH_INNER ? bushingBore() : steppedShaft(c.approach);
    // The zig-zag rows hold a neutral insert: what it cannot reach on the shaft counts as part.
    if (c.zigZag && c.approach != TURN_APPROACH_INNER) s = reachOfANeutralInsert(s, 62.5, 60);
    SCOPED_TRACE(std::string(s.name) + (c.zigZag ? ", zig-zag" : ", one way") + (c.cleanup ? ", cleanup" : "") +
                 (c.skim > 0 ? ", skim " + std::to_string(c.skim) : "") + ", allowance " +
                 std::to_string(c.allowance));
    RecordingHost host;
    Job job(s.orientation, s.part, s.stock);
    job.cut.approachType = c.approach;
    if (c.zigZag) holdANeutralInsert(&job);
    job.cut.zigZag = c.zigZag;
    job.cut.linearPatternOption = c.cleanup;
    job.cut.stockAllowance = job.cut.stockAllowance2 = c.allowance;
    job.engRet.cutTransfer = c.skim > 0 ? 1 : 0;
    job.engRet.skimClearance = c.skim;
    setMoves(c.approach, &job.engRet);
    ASSERT_EQ(job.run(), ST_OK);
    EXPECT_TRUE(host.warnings.empty());
    // The stock's extent plus 2 in the approach direction (2 below the bore of the tube).
    const double clearance = c.approach == TURN_APPROACH_OUTER ? 24.0 : c.approach == TURN_APPROACH_INNER ? 3.0 : 62.0;
    expectListOrder(job.cls, c.approach, clearance, c.skim == 0);

    const Verdict v = judge(s, stepsOf(job.cls), radius, tolerance);
    std::ostringstream text;
    text << v;
    SCOPED_TRACE(text.str());
    EXPECT_GE(v.nearestCut, c.allowance + radius - tolerance - 1e-6);
    EXPECT_GE(v.nearestLink, radius - tolerance);
    EXPECT_EQ(v.rapidThrough, 0.0);
    EXPECT_LE(v.plungeThrough, depth + radius);
    EXPECT_LE(v.thickestCut, depth + cell);
    EXPECT_LE(v.thickestLeft, c.cleanup ? c.allowance + radius / 2 + cell : c.allowance + depth + cell);
  }
}

// Offset roughing meets the same marks: on a filleted shaft, a rounded shoulder, a plain shaft
// whose end lies inside the bar, a bore shorter than its tube and the face, in both cut
// directions and zig-zag. The levels reach past the ends of the part to the edge of the stock, so
// nothing thicker than a cut is left there and no link plunges through it.
TEST(TurnRoughingToolpath, OffsetPassesAreSafeAndRemoveTheStock) {
  const double radius = 0.4, depth = 2.0, tolerance = 0.01, cell = 0.05;
  Shape plain = steppedShaft(TURN_APPROACH_OUTER);
  plain.name = "shaft without chamfers and fillets";
  plain.part = {{0, 20}, {42, 20}, {42, 9}, {56, 9}, {56, 0}};
  plain.solid = chordsOf(plain.part);
  plain.solid.push_back({0, 0});
  Shape rounded = plain;
  rounded.name = "shaft with a rounded shoulder";
  rounded.part = {{0, 20}, {40, 20}, {40 + 12 * std::sqrt(0.5), 8 + 12 * std::sqrt(0.5), 0, TRACE_POINT_ARC},
                  {52, 8}, {52, 0}};
  rounded.solid = chordsOf(rounded.part);
  rounded.solid.push_back({0, 0});
  struct Case {
    Shape shape;
    int cutDirection;
    int zigZag;
  };
  const Case cases[] = {
      {steppedShaft(TURN_APPROACH_OUTER), 0, 0}, {plain, 0, 0}, {rounded, 0, 0}, {bushingBore(), 0, 0},
      {plain, 1, 0}, {steppedShaft(TURN_APPROACH_OUTER), 0, 1}, {bushingBore(), 1, 0},
      {steppedShaft(TURN_APPROACH_FACE), 0, 0}, {steppedShaft(TURN_APPROACH_FACE), 1, 1},
  };
  for (const Case &c : cases) {
    // The zig-zag rows hold a neutral insert: what it cannot reach on the shaft counts as part.
    const Shape s = c.zigZag ? reachOfANeutralInsert(c.shape, 62.5, 60) : c.shape;
    SCOPED_TRACE(std::string(s.name) + ", cut direction " + std::to_string(c.cutDirection) +
                 (c.zigZag ? ", zig-zag" : ""));
    RecordingHost host;
    Job job(s.orientation, s.part, s.stock);
    job.cut.approachType = s.approach;
    job.cut.cutPattern = 1;
    job.cut.cutDirection = c.cutDirection;
    if (c.zigZag) holdANeutralInsert(&job);
    job.cut.zigZag = c.zigZag;
    setMoves(s.approach, &job.engRet);
    ASSERT_EQ(job.run(), ST_OK);
    EXPECT_TRUE(host.warnings.empty());
    const Verdict v = judge(s, stepsOf(job.cls), radius, tolerance);
    std::ostringstream text;
    text << v;
    SCOPED_TRACE(text.str());
    EXPECT_GE(v.nearestCut, radius - tolerance - 1e-6);
    EXPECT_GE(v.nearestLink, radius - tolerance);
    EXPECT_EQ(v.rapidThrough, 0.0);
    EXPECT_LE(v.plungeThrough, depth + radius);
    EXPECT_LE(v.thickestCut, depth + cell);
    EXPECT_LE(v.thickestLeft, depth + cell);
  }
}

// A containment that keeps the cut away from the part leaves regions with no part side at all:
// the offset roughing of such a region meets the same marks. The judge takes what lies outside
// the containment (grown by the nose radius) as the part.
TEST(TurnRoughingToolpath, OffsetRegionWithoutAPartSideIsSafe) {
  const double radius = 0.4, depth = 2.0, tolerance = 0.01, cell = 0.05;
  Shape s = steppedShaft(TURN_APPROACH_OUTER);
  s.name = "shaft cut only beyond x = 28 and above radius 14.5";
  s.solid = {{0, 0}, {62, 0}, {62, 14.5 - radius}, {28 - radius, 14.5 - radius}, {28 - radius, 23}, {0, 23}};
  for (const int zigZag : {0, 1}) {
    SCOPED_TRACE(zigZag ? "zig-zag" : "one way");
    RecordingHost host;
    Job job(s.orientation, s.part, s.stock);
    job.cut.approachType = s.approach;
    job.cut.cutPattern = 1;
    if (zigZag) holdANeutralInsert(&job);
    job.cut.zigZag = zigZag;
    job.cut.useContainment = 1;
    job.cut.containZ1 = 28;
    job.cut.containX1 = 14.5;
    job.cut.containZ2 = 65;
    job.cut.containX2 = 30;
    setMoves(s.approach, &job.engRet);
    ASSERT_EQ(job.run(), ST_OK);
    const Verdict v = judge(s, stepsOf(job.cls), radius, tolerance);
    std::ostringstream text;
    text << v;
    SCOPED_TRACE(text.str());
    EXPECT_GE(v.nearestCut, radius - tolerance - 1e-6);
    EXPECT_GE(v.nearestLink, radius - tolerance);
    EXPECT_EQ(v.rapidThrough, 0.0);
    EXPECT_LE(v.plungeThrough, depth + radius);
    EXPECT_LE(v.thickestCut, depth + cell);
    EXPECT_LE(v.thickestLeft, depth + cell);
  }
}

// A boring bar comes in and goes out along the spindle axis, beyond the face of the tube, at the
// clearance radius: a start or an end deep in the bore is never left for a straight move to the
// tool-change position through the wall.
TEST(TurnRoughingToolpath, BoringBarEntersAndLeavesAlongTheAxis) {
  struct Case {
    int cutDirection;
    int orientation;
  };
  for (const Case &c : {Case{0, TURN_ORIENT_ID_FORWARD}, Case{1, TURN_ORIENT_ID_BACKWARD}}) {
    SCOPED_TRACE(c.cutDirection);
    const Shape s = bushingBore();
    Job job(c.orientation, s.part, s.stock);
    job.cut.approachType = TURN_APPROACH_INNER;
    job.cut.cutDirection = c.cutDirection;
    job.engRet.innerMoves.engage = {2, 0, 1.0, 270};
    job.engRet.innerMoves.retract = {2, 0, 1.0, 270};
    ASSERT_EQ(job.run(), ST_OK);
    const Listing l = listingOf(job.cls);
    ASSERT_GE(l.moves.size(), 4u);
    // At or beyond the tube's face at x = 42 (out by the allowance and twice the nose radius when
    // the tool comes from inside).
    const Move &first = l.moves[0], &second = l.moves[1];
    const Move &beforeLast = l.moves[l.moves.size() - 2], &last = l.moves.back();
    EXPECT_EQ(first.motion, MOTION_TRANSFER);
    EXPECT_EQ(last.motion, MOTION_TRANSFER);
    EXPECT_DOUBLE_EQ(first.y, 3.0);
    EXPECT_DOUBLE_EQ(last.y, 3.0);
    EXPECT_GE(first.x, 42.0 - 0.01);
    EXPECT_GE(last.x, 42.0 - 0.01);
    if (c.cutDirection == 1) {   // the passes start at the bottom of the bore
      EXPECT_EQ(second.motion, MOTION_TRANSFER);
      EXPECT_LT(second.x, 1.0);
      EXPECT_DOUBLE_EQ(second.y, 3.0);
      EXPECT_DOUBLE_EQ(first.x, 42.8);
    } else {                     // and end inside the tube
      EXPECT_EQ(beforeLast.motion, MOTION_TRANSFER);
      EXPECT_LT(beforeLast.x, 42.0);
      EXPECT_DOUBLE_EQ(beforeLast.y, 3.0);
      EXPECT_DOUBLE_EQ(last.x, 42.8);
    }
    const Verdict v = judge(s, stepsOf(job.cls), 0.4, 0.01);
    std::ostringstream text;
    text << v;
    SCOPED_TRACE(text.str());
    EXPECT_EQ(v.rapidThrough, 0.0);
    EXPECT_GE(v.nearestLink, 0.4 - 0.01);
  }
}

// ---------------------------------------------------------------------------------------------
// The same toolpaths judged with the whole tool: the insert as its outline (the nose arc and both
// edges, as long as the insert's side) and the holder behind it (a band from the insert's back
// edge out of the work: radially outwards for the outer diameter and the face, along the axis out
// of a bore), placed as the tool's orientation mirrors them. Every move sweeps that outline over a
// grid of stock, part and air. A machinist's marks: no feed move takes more than a depth of cut
// across its direction of motion (the chip an edge takes); no rapid and no holder ever touches
// material; the insert never enters the part; the nose never reaches past the bar's end at the chuck;
// nothing thicker than a depth of cut is left over the part.

namespace {

// One tool as the checker places it, relative to the nose centre.
struct ToolOutline {
  std::vector<V2> insert;   // convex, counter-clockwise
  V2 back1{}, back2{};      // the insert's back corners: the holder band starts between them
  V2 out{};                 // the direction in which the holder leaves the work
  double radius = 0;
};

ToolOutline toolOutline(double radius, double relief, double included, double side, int orientation, int approach) {
  const double q = relief * M_PI / 180, a = included * M_PI / 180;
  const V2 e1{std::cos(q), std::sin(q)}, e2{std::cos(q + a), std::sin(q + a)};
  const V2 n1{std::sin(q), -std::cos(q)}, n2{-std::sin(q + a), std::cos(q + a)};
  ToolOutline t;
  t.radius = radius;
  // The nose arc from the second edge's foot round the tip to the first edge's foot.
  const double from = q + a + M_PI / 2, to = q + 3 * M_PI / 2;
  for (int k = 0; k <= 24; ++k) {
    const double th = from + (to - from) * k / 24;
    t.insert.push_back({radius * std::cos(th), radius * std::sin(th)});
  }
  t.back1 = {radius * n1.x + side * e1.x, radius * n1.y + side * e1.y};
  t.back2 = {radius * n2.x + side * e2.x, radius * n2.y + side * e2.y};
  t.insert.push_back(t.back1);
  t.insert.push_back(t.back2);
  const bool flipX = (approach == TURN_APPROACH_OUTER && orientation == TURN_ORIENT_OD_BACKWARD) ||
                     (approach == TURN_APPROACH_INNER && orientation == TURN_ORIENT_ID_BACKWARD);
  const bool flipY = approach == TURN_APPROACH_INNER;
  for (V2 *p : {&t.back1, &t.back2}) {
    if (flipX) p->x = -p->x;
    if (flipY) p->y = -p->y;
  }
  for (V2 &p : t.insert) {
    if (flipX) p.x = -p.x;
    if (flipY) p.y = -p.y;
  }
  if (flipX != flipY) std::reverse(t.insert.begin(), t.insert.end());
  t.out = approach == TURN_APPROACH_INNER ? V2{1, 0} : V2{0, 1};
  return t;
}

// Cells: 0 air or cut, 1 stock not cut yet, 2 part. Per column the highest and lowest material
// cell, per row the rightmost: every material cell a shape covers is found from them.
struct Material {
  double h;
  int nx, ny;
  std::vector<uint8_t> cells;
  std::vector<int> top, bottom, right;
  uint8_t at(int i, int j) const { return cells[size_t(j) * nx + i]; }
  double cx(int i) const { return (i + 0.5) * h; }
  double cy(int j) const { return (j + 0.5) * h; }

  // Marks the cells whose centres lie inside the polygon, column by column.
  void fill(const std::vector<V2> &poly, uint8_t value) {
    for (int i = 0; i < nx; ++i) {
      const double x = cx(i);
      std::vector<double> ys;
      for (size_t k = 0, m = poly.size() - 1; k < poly.size(); m = k++) {
        const V2 &a = poly[m], &b = poly[k];
        if ((a.x > x) != (b.x > x)) ys.push_back(a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x));
      }
      std::sort(ys.begin(), ys.end());
      for (size_t k = 0; k + 1 < ys.size(); k += 2)
        for (int j = std::max(0, int(std::ceil(ys[k] / h - 0.5))); j < ny && cy(j) < ys[k + 1]; ++j)
          cells[size_t(j) * nx + i] = value;
    }
  }
  void index() {
    top.assign(size_t(nx), -1);
    bottom.assign(size_t(nx), ny);
    right.assign(size_t(ny), -1);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        if (at(i, j)) {
          top[size_t(i)] = std::max(top[size_t(i)], j);
          bottom[size_t(i)] = std::min(bottom[size_t(i)], j);
          right[size_t(j)] = std::max(right[size_t(j)], i);
        }
  }
  void cut(int i, int j) {
    cells[size_t(j) * nx + i] = 0;
    int &t = top[size_t(i)], &b = bottom[size_t(i)], &r = right[size_t(j)];
    while (t >= 0 && !at(i, t)) --t;
    if (t < 0) b = ny;
    while (b < ny && b <= t && !at(i, b)) ++b;
    while (r >= 0 && !at(r, j)) --r;
  }
};

struct ToolVerdict {
  double thickestChip = 0;   // across the motion, feed moves
  V2 chipAt{};
  int chipMotion = 0;
  double rapidInto = 0;      // depth of a rapid's insert in stock
  V2 rapidAt{};
  double holderInto = 0;     // depth of material inside the holder band
  V2 holderAt{};
  double gouge = 0;          // depth of the insert in the part
  V2 gougeAt{};
  double pastEnd = 0;        // how far the nose reaches past the chuck-side end of the bar
  V2 pastAt{};
  double thickestLeft = 0;   // material left, distance from the part
  V2 leftAt{};
};

std::ostream &operator<<(std::ostream &os, const ToolVerdict &v) {
  return os << "chip " << v.thickestChip << " at " << v.chipAt << " (motion " << v.chipMotion << "), rapid into "
            << v.rapidInto << " at " << v.rapidAt << ", holder into " << v.holderInto << " at " << v.holderAt
            << ", gouge " << v.gouge << " at " << v.gougeAt << ", past the end " << v.pastEnd << " at " << v.pastAt
            << ", left " << v.thickestLeft << " at " << v.leftAt;
}

// Depth of p inside the convex counter-clockwise polygon (negative outside).
double depthInside(const std::vector<V2> &poly, V2 p) {
  double depth = 1e300;
  for (size_t k = 0, m = poly.size() - 1; k < poly.size(); m = k++) {
    const V2 &a = poly[m], &b = poly[k];
    const double ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
    if (len < 1e-12) continue;
    depth = std::fmin(depth, ((p.x - a.x) * -ey + (p.y - a.y) * ex) / len);
  }
  return depth;
}

// The range [lo, hi] of the convex polygon on the line x = c (vertical) or y = c.
bool spanOf(const std::vector<V2> &poly, double c, bool vertical, double *lo, double *hi) {
  *lo = 1e300, *hi = -1e300;
  for (size_t k = 0, m = poly.size() - 1; k < poly.size(); m = k++) {
    const V2 &a = poly[m], &b = poly[k];
    const double au = vertical ? a.x : a.y, bu = vertical ? b.x : b.y;
    const double av = vertical ? a.y : a.x, bv = vertical ? b.y : b.x;
    if ((au <= c) != (bu <= c) || au == c) {
      const double v = bu == au ? av : av + (c - au) * (bv - av) / (bu - au);
      *lo = std::fmin(*lo, v), *hi = std::fmax(*hi, v);
      if (bu == au) *lo = std::fmin(*lo, bv), *hi = std::fmax(*hi, bv);
    }
  }
  return *lo <= *hi;
}

ToolVerdict judgeTool(const Shape &s, const std::vector<Step> &steps, const ToolOutline &tool, double depth,
                      double allowance, double tolerance) {
  const double h = 0.05;
  std::vector<V2> stock;
  double maxX = 0, maxY = 0, stockMinX = 1e300;
  for (const P &p : s.stock) {
    stock.push_back({p.x, p.y});
    maxX = std::fmax(maxX, p.x), maxY = std::fmax(maxY, p.y), stockMinX = std::fmin(stockMinX, p.x);
  }
  Material g{h, int(maxX / h) + 1, int(maxY / h) + 1, {}, {}, {}, {}};
  g.cells.assign(size_t(g.nx) * g.ny, 0);
  g.fill(stock, 1);
  g.fill(s.solid, 2);
  g.index();
  const double slack = tolerance + h;
  ToolVerdict v;
  const bool face = s.approach == TURN_APPROACH_FACE;
  double minX = 1e300, maxXs = -1e300, minY = 1e300, maxYs = -1e300;
  for (const V2 &p : tool.insert)
    minX = std::fmin(minX, p.x), maxXs = std::fmax(maxXs, p.x), minY = std::fmin(minY, p.y),
    maxYs = std::fmax(maxYs, p.y);
  for (const Step &st : steps) {
    const bool rapid = st.motion == MOTION_TRANSFER;
    const double length = std::hypot(st.b.x - st.a.x, st.b.y - st.a.y);
    const int n = std::max(1, int(std::ceil(length / h)));
    const V2 across{length > 0 ? -(st.b.y - st.a.y) / length : 0.0, length > 0 ? (st.b.x - st.a.x) / length : 0.0};
    for (int k = (n > 1 ? 1 : 0); k <= n; ++k) {
      const V2 c{st.a.x + (st.b.x - st.a.x) * k / n, st.a.y + (st.b.y - st.a.y) * k / n};
      if (c.x - tool.radius < stockMinX - tolerance - 1e-9 && stockMinX - (c.x - tool.radius) > v.pastEnd)
        v.pastEnd = stockMinX - (c.x - tool.radius), v.pastAt = c;
      double lo = 1e300, hi = -1e300;
      auto visit = [&](int i, int j) {
        const uint8_t what = g.at(i, j);
        if (!what) return;
        const double d = depthInside(tool.insert, {g.cx(i) - c.x, g.cy(j) - c.y});
        if (d <= 0) return;
        if (what == 2) {
          if (d > slack && d > v.gouge) v.gouge = d, v.gougeAt = c;
          return;
        }
        if (rapid && d > slack && d > v.rapidInto) v.rapidInto = d, v.rapidAt = c;
        const double a = g.cx(i) * across.x + g.cy(j) * across.y;
        lo = std::fmin(lo, a), hi = std::fmax(hi, a);
        g.cut(i, j);
      };
      if (!face) {
        for (int i = std::max(0, int(std::floor((c.x + minX) / h))); i < g.nx && g.cx(i) <= c.x + maxXs; ++i) {
          double ylo = 0, yhi = 0;
          if (!spanOf(tool.insert, g.cx(i) - c.x, true, &ylo, &yhi)) continue;
          const int j0 = std::max({0, int(std::ceil((c.y + ylo) / h - 0.5)), g.bottom[size_t(i)]});
          const int j1 = std::min({g.ny - 1, int(std::floor((c.y + yhi) / h - 0.5)), g.top[size_t(i)]});
          for (int j = j0; j <= j1; ++j) visit(i, j);
        }
      } else {
        for (int j = std::max(0, int(std::floor((c.y + minY) / h))); j < g.ny && g.cy(j) <= c.y + maxYs; ++j) {
          double xlo = 0, xhi = 0;
          if (!spanOf(tool.insert, g.cy(j) - c.y, false, &xlo, &xhi)) continue;
          const int i0 = std::max(0, int(std::ceil((c.x + xlo) / h - 0.5)));
          const int i1 = std::min({g.nx - 1, int(std::floor((c.x + xhi) / h - 0.5)), g.right[size_t(j)]});
          for (int i = i0; i <= i1; ++i) visit(i, j);
        }
      }
      if (!rapid && hi >= lo && hi - lo + h > v.thickestChip)
        v.thickestChip = hi - lo + h, v.chipAt = c, v.chipMotion = st.motion;
      // The holder band: from the line between the back corners out of the work.
      const V2 b1{c.x + tool.back1.x, c.y + tool.back1.y}, b2{c.x + tool.back2.x, c.y + tool.back2.y};
      if (tool.out.y > 0) {
        for (int i = std::max(0, int(std::ceil(std::fmin(b1.x, b2.x) / h - 0.5)));
             i < g.nx && g.cx(i) <= std::fmax(b1.x, b2.x); ++i) {
          if (g.top[size_t(i)] < 0) continue;
          const double line = b1.y + (g.cx(i) - b1.x) * (b2.y - b1.y) / (b2.x - b1.x);
          const double into = g.cy(g.top[size_t(i)]) - line;
          if (into > slack && into > v.holderInto) v.holderInto = into, v.holderAt = c;
        }
      } else {
        for (int j = std::max(0, int(std::ceil(std::fmin(b1.y, b2.y) / h - 0.5)));
             j < g.ny && g.cy(j) <= std::fmax(b1.y, b2.y); ++j) {
          if (g.right[size_t(j)] < 0) continue;
          const double line = b1.x + (g.cy(j) - b1.y) * (b2.x - b1.x) / (b2.y - b1.y);
          const double into = g.cx(g.right[size_t(j)]) - line;
          if (into > slack && into > v.holderInto) v.holderInto = into, v.holderAt = c;
        }
      }
    }
  }
  // What is left: its distance from the part, but for the ring at the chuck that the nose cannot
  // reach without passing the bar's end.
  for (int j = 0; j < g.ny; ++j)
    for (int i = 0; i < g.nx; ++i)
      if (g.at(i, j) == 1 && g.cx(i) > stockMinX + tool.radius + h) {
        const V2 c{g.cx(i), g.cy(j)};
        const double d = edgeDistance(s.solid, c);
        if (d > v.thickestLeft) v.thickestLeft = d, v.leftAt = c;
      }
  (void)allowance;
  (void)depth;
  return v;
}

}  // namespace

namespace {

// A turning tool for the whole-tool checks: a diamond of the given angles on its holder.
struct WholeTool {
  double radius, included, relief, inscribed;
  int orientation;
};

// Side length of a diamond with the inscribed circle d and the included angle A.
double diamondSide(double d, double included) {
  const double a = included * M_PI / 360;
  return (d / 2) / (std::sin(a) * std::cos(a));
}

struct WholeCase {
  const char *what;
  Shape shape;
  WholeTool tool;
  int cutPattern, cutDirection, zigZag;
  double depth, allowance, skim;
  bool chuckLine;   // the part reaches the bar's end at the chuck
  bool bothWays = false;   // an insert that cuts zig-zag both ways
};

void expectWholeToolMarks(const WholeCase &c) {
  const Shape &s = c.shape;
  SCOPED_TRACE(std::string(c.what) + (c.cutPattern ? ", offset" : ", linear") + (c.zigZag ? ", zig-zag" : "") +
               ", cut direction " + std::to_string(c.cutDirection));
  LogFile log;
  RecordingHost host;
  Job job(s.orientation, s.part, s.stock);
  ASSERT_EQ(ttoolUpdate("whole", c.tool.radius, c.tool.inscribed, 4.76, 0, 0, 0, 0, 0, 0, c.tool.included,
                        c.tool.relief, 90 - c.tool.relief - c.tool.included, c.tool.orientation, 0,
                        TURN_INSERT_DIAMOND, &job.tool),
            ST_OK);
  job.cut.approachType = s.approach;
  job.cut.cutPattern = c.cutPattern;
  job.cut.cutDirection = c.cutDirection;
  job.cut.zigZag = c.zigZag;
  job.cut.depthPerCut = c.depth;
  job.cut.stockAllowance = job.cut.stockAllowance2 = c.allowance;
  job.engRet.cutTransfer = c.skim > 0 ? 1 : 0;
  job.engRet.skimClearance = c.skim;
  ASSERT_EQ(job.run(), ST_OK);
  EXPECT_TRUE(host.warnings.empty());
  const auto texts = log.texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kChuckLine), c.chuckLine ? 1 : 0);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kOneWayLine), c.zigZag && !c.bothWays ? 1 : 0);
  // The backward insert of the table leaves the stock beyond the part's free end.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kFreeEndLine), c.tool.orientation == TURN_ORIENT_OD_BACKWARD);
  const ToolOutline tool = toolOutline(c.tool.radius, c.tool.relief, c.tool.included,
                                       diamondSide(c.tool.inscribed, c.tool.included), c.tool.orientation,
                                       s.approach);
  const ToolVerdict v = judgeTool(s, stepsOf(job.cls), tool, c.depth, c.allowance, job.cut.tolerance);
  std::ostringstream text;
  text << v;
  SCOPED_TRACE(text.str());
  const double cell = 0.05;
  // One depth of cut; in an inner corner the nose's own fillet left by the level before adds up
  // to half its radius.
  EXPECT_LE(v.thickestChip, c.depth + c.tool.radius / 2 + 2 * cell);
  EXPECT_EQ(v.rapidInto, 0.0);
  EXPECT_EQ(v.holderInto, 0.0);
  EXPECT_EQ(v.gouge, 0.0);
  EXPECT_EQ(v.pastEnd, 0.0);
  EXPECT_LE(v.thickestLeft, c.allowance + c.depth + cell);
}

}  // namespace

// A shaft 300 long with one shoulder and a chamfered free end, in a bar of radius 22 reaching 304.
Shape longShaft() {
  std::vector<P> part = {{0, 20}, {150, 20}, {150, 14}, {294, 14}, {296, 12}, {296, 0}};
  std::vector<V2> solid = chordsOf(part);
  solid.push_back({0, 0});
  return {"shaft 300 long", TURN_APPROACH_OUTER, TURN_ORIENT_OD_FORWARD, part, solid,
          {{0, 0}, {304, 0}, {304, 22}, {0, 22}, {0, 0}}};
}

// The same shaft with a shallow groove, 1.5 deep, on its large diameter: the insert closes the
// groove's wall towards the free end at its 5 degrees, so the passes in the groove begin under
// the floor the level above left.
Shape grooveOnALongShaft() {
  std::vector<P> part = {{0, 20},   {40, 20},  {42, 18.5}, {100, 18.5}, {102, 20},
                         {150, 20}, {150, 14}, {294, 14},  {296, 12},   {296, 0}};
  std::vector<V2> solid = chordsOf(part);
  solid.push_back({0, 0});
  return {"groove on a shaft 300 long", TURN_APPROACH_OUTER, TURN_ORIENT_OD_FORWARD, part, solid,
          {{0, 0}, {304, 0}, {304, 22}, {0, 22}, {0, 0}}};
}

// A shaft that grows towards its free end, radius 10 to x = 30, radius 15 to the free end at
// x = 56, in a bar of radius 18 reaching x = 60, for a backward insert (cutting towards the free
// end). Its trailing edge, 5 degrees off the floor, cannot follow the drop at the free end: the
// stock under the line at 5 degrees from the end's corner to the bar's end is out of its reach,
// and the checker counts it with the part (the insert must not enter it; nothing is left beside it).
Shape shaftGrowingTowardsItsEnd() {
  const std::vector<P> part = {{0, 10}, {30, 10}, {30, 15}, {56, 15}, {56, 0}};
  const double atBarEnd = 15 - 4 * std::tan(5 * M_PI / 180);
  const std::vector<V2> solid = {{0, 10}, {30, 10}, {30, 15}, {56, 15}, {60, atBarEnd}, {60, 0}, {0, 0}};
  return {"shaft growing towards its free end", TURN_APPROACH_OUTER, TURN_ORIENT_OD_BACKWARD, part, solid,
          {{0, 0}, {60, 0}, {60, 18}, {0, 18}, {0, 0}}};
}

// A bore 60 deep in a tube of inner radius 10: radius 16 from the mouth to x = 30, a chamfered
// step down to radius 14, to the chuck-side end.
Shape deepBore() {
  std::vector<P> part = {{0, 30}, {60, 30}, {60, 17}, {59, 16}, {30, 16}, {30, 14}, {0, 14}};
  return {"deep bore", TURN_APPROACH_INNER, TURN_ORIENT_ID_FORWARD, part, chordsOf(part),
          {{0, 10}, {62, 10}, {62, 30}, {0, 30}, {0, 10}}};
}

// The deep bore with its step leaning back towards the mouth: from the axis the pocket above the
// step's edge at (33, 14) is out of reach and stays; the bore from the chuck to the step is cut.
Shape deepBoreWithATurnBack() {
  std::vector<P> part = {{0, 30}, {60, 30}, {60, 17}, {59, 16}, {30, 16}, {33, 14}, {0, 14}};
  return {"deep bore with a turn-back", TURN_APPROACH_INNER, TURN_ORIENT_ID_FORWARD, part, chordsOf(part),
          {{0, 10}, {62, 10}, {62, 30}, {0, 30}, {0, 10}}};
}

// An 80-degree diamond with a 0.8 nose on a 95-degree holder (forward and backward), an
// 80-degree boring insert with a 0.4 nose and a 55-degree diamond with a 0.4 nose held neutral
// (both edges 62.5 degrees off the floor), 2 mm a cut.
TEST(TurnRoughingWholeTool, EveryMoveTakesAtMostACut) {
  const WholeTool forward{0.8, 80, 5, 12.7, TURN_ORIENT_OD_FORWARD};
  const WholeTool boring{0.4, 80, 5, 6.35, TURN_ORIENT_ID_FORWARD};
  const WholeTool backward{0.8, 80, 5, 12.7, TURN_ORIENT_OD_BACKWARD};
  const WholeTool neutral{0.4, 55, 62.5, 9.525, TURN_ORIENT_OD_FORWARD};
  const Shape neutralOD = reachOfANeutralInsert(steppedShaft(TURN_APPROACH_OUTER), 62.5, 60);
  const WholeCase cases[] = {
      {"outer diameter", steppedShaft(TURN_APPROACH_OUTER), forward, 0, 0, 0, 2.0, 0, 0, true},
      {"outer diameter", steppedShaft(TURN_APPROACH_OUTER), forward, 1, 0, 0, 2.0, 0, 0, true},
      {"outer diameter, skim", steppedShaft(TURN_APPROACH_OUTER), forward, 1, 0, 0, 2.0, 0.3, 1.0, true},
      {"face", steppedShaft(TURN_APPROACH_FACE), forward, 0, 0, 0, 2.0, 0, 0, true},
      {"face", steppedShaft(TURN_APPROACH_FACE), forward, 1, 0, 0, 2.0, 0, 0, true},
      {"bore", deepBore(), boring, 0, 0, 0, 2.0, 0, 0, true},
      {"bore", deepBore(), boring, 1, 0, 0, 2.0, 0, 0, true},
      {"bore with a turn-back", deepBoreWithATurnBack(), boring, 0, 0, 0, 2.0, 0, 0, true},
      {"bore with a turn-back", deepBoreWithATurnBack(), boring, 1, 0, 0, 2.0, 0, 0, true},
      {"outer diameter, a nose wider than half a cut", steppedShaft(TURN_APPROACH_OUTER), forward, 0, 0, 0, 1.0, 0, 0,
       true},
      {"outer diameter, a nose wider than half a cut", steppedShaft(TURN_APPROACH_OUTER), forward, 1, 0, 0, 1.0, 0, 0,
       true},
      {"300 long", longShaft(), forward, 0, 0, 0, 2.0, 0, 0, true},
      {"300 long", longShaft(), forward, 1, 0, 0, 2.0, 0, 0, true},
      {"a groove begun under the level above", grooveOnALongShaft(), forward, 0, 0, 0, 2.0, 0, 0, true},
      {"a groove begun under the level above", grooveOnALongShaft(), forward, 1, 0, 0, 2.0, 0, 0, true},
      {"backward insert", shaftGrowingTowardsItsEnd(), backward, 0, 1, 0, 2.0, 0, 0, true},
      {"backward insert", shaftGrowingTowardsItsEnd(), backward, 1, 1, 0, 2.0, 0, 0, true},
      // Zig-zag with one-handed inserts: cut one way, every pass linked.
      {"outer diameter", steppedShaft(TURN_APPROACH_OUTER), forward, 0, 0, 1, 2.0, 0, 0, true},
      {"outer diameter", steppedShaft(TURN_APPROACH_OUTER), forward, 1, 0, 1, 2.0, 0, 0, true},
      {"face", steppedShaft(TURN_APPROACH_FACE), forward, 0, 0, 1, 2.0, 0, 0, true},
      {"face", steppedShaft(TURN_APPROACH_FACE), forward, 1, 0, 1, 2.0, 0, 0, true},
      {"bore", deepBore(), boring, 0, 0, 1, 2.0, 0, 0, true},
      {"bore", deepBore(), boring, 1, 0, 1, 2.0, 0, 0, true},
      // A neutral insert: neither edge may lean over a shoulder or the free end.
      {"outer diameter, neutral insert", neutralOD, neutral, 0, 0, 0, 2.0, 0, 0, true, true},
      {"outer diameter, neutral insert", neutralOD, neutral, 1, 0, 1, 2.0, 0, 0, true, true},
  };
  for (const WholeCase &c : cases) expectWholeToolMarks(c);
}
