#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/ClsHeader.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/ttool.h"
#include "support/trace_build.h"
#include "support/turn_driver.h"
#include "turning/TPath.h"

using namespace testsupport;

namespace {

const std::string kStars = "***********************************";
const std::string kFinishFirst = "Starting Turn Finish Machining    " + kStars;
const std::string kFinishLast = "Ending Turn Finish Machining    " + kStars;
const std::string kFollowFirst = "Starting Turn Follow Curve Machining    " + kStars;
const std::string kFollowLast = "Ending Turn Follow Curve Machining    " + kStars;

// The stepped shaft of the roughing tests: radius 15 up to x = 30, radius 10 up to the free end
// at x = 60; a bar of radius 18 reaching x = 62.
const std::vector<P> kShaft = {{0, 15}, {30, 15}, {30, 10}, {60, 10}, {60, 0}};
const std::vector<P> kBar = {{0, 0}, {62, 0}, {62, 18}, {0, 18}, {0, 0}};
// The bore of a bushing: radius 10 from its mouth at x = 40 to x = 20, radius 8 to the chuck.
const std::vector<P> kBore = {{0, 20}, {40, 20}, {40, 10}, {20, 10}, {20, 8}, {0, 8}};
const std::vector<P> kTube = {{0, 5}, {42, 5}, {42, 20}, {0, 20}, {0, 5}};

// A finishing or follow-curve job: an 80-degree diamond insert with a 0.4 nose radius, a 0.01
// tolerance, the clearance 2 beyond the stock.
struct Job : DriverJob {
  explicit Job(int orientation = TURN_ORIENT_OD_FORWARD, const std::vector<P> &partProfile = kShaft,
               const std::vector<P> &stockProfile = kBar)
      : DriverJob(partProfile, stockProfile) {
    bsInitTolerances(1);
    EXPECT_EQ(ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, orientation, 0, TURN_INSERT_DIAMOND,
                          &tool),
              ST_OK);
    cut.tolerance = 0.01;
    clearStockBy(2);
    feeds.spindleSpeed = 1200;
    EXPECT_EQ(clsCreateForOperation(1, "Finish", "CNMG", nullptr, nullptr, nullptr, &cls), ST_OK);
  }
  int finish() { return call(TPathTurnFinishing); }
  int follow() { return call(TPathTurnFollowCurve); }
};

// Every cut point keeps `offset` from the part (no gouge, less the tolerance) and lies no
// further than `offset` from it (the pass follows the profile), and every point of `finished`
// has the pass within `offset` x sqrt 2 (a square inner corner, which the nose cannot reach)
// plus the tolerance: the pass covers that stretch.
void expectFollowsProfile(const std::vector<Move> &run, const std::vector<P> &part,
                          const std::vector<P> &finished, double offset, double tolerance) {
  ASSERT_GE(run.size(), 2u);
  for (size_t i = 0; i < run.size(); ++i) {
    const double x = i ? (run[i - 1].x + run[i].x) / 2 : run[i].x, y = i ? (run[i - 1].y + run[i].y) / 2 : run[i].y;
    const double d = polylineDistance(part, x, y);
    EXPECT_GE(d, offset - tolerance) << "(" << x << ", " << y << ")";
    EXPECT_LE(polylineDistance(part, run[i].x, run[i].y), offset + tolerance) << "(" << run[i].x << ", " << run[i].y
                                                                               << ")";
  }
  const std::vector<P> pass = runAsPolyline(run);
  for (size_t i = 0; i + 1 < finished.size(); ++i)
    for (int k = 0; k <= 20; ++k) {
      const double x = finished[i].x + (finished[i + 1].x - finished[i].x) * k / 20;
      const double y = finished[i].y + (finished[i + 1].y - finished[i].y) * k / 20;
      EXPECT_LE(polylineDistance(pass, x, y), offset * std::sqrt(2.0) + tolerance) << "not covered: (" << x << ", " << y << ")";
    }
}

bool runsTowardsPositiveX(const std::vector<Move> &run) { return run.back().x > run.front().x; }

// The passes of the cut runs: a zig-zag run joins its passes, and is split where its distance
// from the part changes level (levels `step` apart from `base`).
std::vector<std::vector<Move>> passesOf(const std::vector<std::vector<Move>> &runs, const std::vector<P> &part,
                                        double base, double step) {
  std::vector<std::vector<Move>> passes;
  for (const auto &run : runs) {
    int level = -1;
    for (const Move &m : run) {
      const int at = step > 0 ? int(std::lround((polylineDistance(part, m.x, m.y) - base) / step)) : 0;
      if (at != level || passes.empty()) passes.emplace_back();
      passes.back().push_back(m);
      level = at;
    }
  }
  return passes;
}

}  // namespace

TEST(TurnFinishing, ChecksInTheirOrder) {
  struct Case {
    const char *what;
    std::function<void(Job &)> edit;
    int expected;
    bool busy;   // the check comes after the busy state began
  };
  const Case cases[] = {
      {"negative tolerance fails as a bad input", [](Job &j) { j.cut.tolerance = -0.01; }, TURN_ERR_BAD_INPUTS, false},
      {"negative total depth", [](Job &j) { j.cut.finishTotalDepth = -1; }, TURN_ERR_BAD_INPUTS, false},
      {"negative allowance", [](Job &j) { j.cut.stockAllowance2 = -0.1; }, TURN_ERR_BAD_STOCK_VALUES, false},
      {"depth per cut beyond the total",
       [](Job &j) {
         j.cut.multiplePasses = 1;
         j.cut.finishTotalDepth = 0.1;
         j.cut.finishDepthPerCut = 0.2;
       },
       TURN_ERR_BAD_CUT_DEPTH, false},
      {"zero depth per cut with multiple passes",
       [](Job &j) {
         j.cut.multiplePasses = 1;
         j.cut.finishTotalDepth = 0.0;
         j.cut.finishDepthPerCut = 0.0;
       },
       TURN_ERR_BAD_CUT_DEPTH, false},
      {"negative engage", [](Job &j) { j.engRet.outerMoves.engage.length = -0.1; }, TURN_ERR_BAD_INPUTS, false},
      {"bore with an outer tool", [](Job &j) { j.cut.approachType = TURN_APPROACH_INNER; }, TURN_ERR_BAD_APPROACH,
       false},
      {"tolerance below 1e-6", [](Job &j) { j.cut.tolerance = 0.0000005; }, ST_BAD_TOLERANCE, true},
      {"start and end on one point",
       [](Job &j) {
         j.cut.useContainment = 1;
         j.cut.containZ1 = j.cut.containZ2 = 10;
         j.cut.containX1 = j.cut.containX2 = 15;
       },
       ST_FAILURE, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LogFile log;
    RecordingHost host;
    Job job;
    const Point3 stale{1, 2, 0};
    clsAddPoint(&stale, job.cls);
    c.edit(job);
    EXPECT_EQ(job.finish(), c.expected);
    EXPECT_EQ(host.busyBegun, c.busy ? 1 : 0);
    EXPECT_EQ(IsBusy(), 0);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{kFinishFirst, kFinishLast}));
    EXPECT_EQ(job.cls->records, nullptr);
  }
  // Null arguments and a missing profile come first.
  LogFile log;
  Job job;
  job.cut.tolerance = -1;
  EXPECT_EQ(TPathTurnFinishing(nullptr, job.tool, nullptr, &job.engRet, &job.feeds, &job.od, &job.id, &job.face,
                               job.part.list, job.stock.list, job.cls),
            ST_NULL_REF);
  EXPECT_EQ(TPathTurnFinishing(nullptr, nullptr, &job.cut, &job.engRet, &job.feeds, &job.od, &job.id, &job.face,
                               job.part.list, job.stock.list, job.cls),
            ST_NULL_REF);
  EXPECT_EQ(TPathTurnFinishing(nullptr, job.tool, &job.cut, &job.engRet, &job.feeds, &job.od, &job.id, &job.face,
                               nullptr, job.stock.list, job.cls),
            ST_NOTHING_TO_CUT);
  EXPECT_EQ(log.texts().size(), 6u);
}

// Passes over the depth: whole steps, a rest within the tolerance adding none, and the pass on
// the profile. 0.56 / 0.08 is 7.000000000000001 in doubles and must not count 8 steps.
TEST(TurnFinishing, PassCountsStepsWithTheTolerance) {
  struct Case {
    int multiple;
    double total, perCut;
    int passes;
    double step;
    int status;
  };
  const Case cases[] = {
      {0, 0.3, 0.0, 1, 0.0, ST_OK},          {0, 0.1, 0.2, 1, 0.0, ST_OK},
      {1, 0.2, 0.05, 5, 0.05, ST_OK},        {1, 0.56, 0.08, 8, 0.08, ST_OK},
      {1, 0.3, 0.1, 4, 0.1, ST_OK},          {1, 0.305, 0.1, 4, 0.1, ST_OK},
      {1, 0.32, 0.1, 5, 0.1, ST_OK},         {1, 0.1, 0.1, 2, 0.1, ST_OK},
      {1, 0.3, 0.0, 1, 0.0, TURN_ERR_BAD_CUT_DEPTH}, {1, 0.3, 1e-15, 1, 0.0, TURN_ERR_BAD_CUT_DEPTH},
      {1, 1e12, 1e-3, 1, 0.0, TURN_ERR_BAD_CUT_DEPTH},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + " / " + std::to_string(c.perCut));
    TurnCutParams cut{};
    cut.multiplePasses = c.multiple;
    cut.finishTotalDepth = c.total;
    cut.finishDepthPerCut = c.perCut;
    int passes = -1;
    double step = -1;
    EXPECT_EQ(TPathFinishPassCount(&cut, 0.01, &passes, &step), c.status);
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(step, c.step);
  }
}

// The stepped shaft from outside, a bore from inside and the face, one pass and three passes,
// one way and zig-zag, with an allowance: the passes follow the profile one step apart, the
// farthest first, and the last lies at the allowance plus the nose radius.
TEST(TurnFinishing, PassesFollowTheProfileForEachApproach) {
  struct Case {
    const char *what;
    int approach;
    int multiple, zigZag;
    double allowance;
    std::vector<P> finished;   // the stretch of the profile the passes must cover
  };
  const std::vector<P> shaftTop = {{0, 15}, {30, 15}, {30, 10}, {60, 10}};
  const std::vector<P> boreWall = {{40, 20}, {40, 10}, {20, 10}, {20, 8}, {0, 8}};
  const std::vector<P> endFace = {{60, 10}, {60, 0}};
  const Case cases[] = {
      {"outer, one pass", TURN_APPROACH_OUTER, 0, 0, 0.0, shaftTop},
      {"outer, three passes", TURN_APPROACH_OUTER, 1, 0, 0.2, shaftTop},
      {"outer, three passes zig-zag", TURN_APPROACH_OUTER, 1, 1, 0.0, shaftTop},
      {"bore, one pass", TURN_APPROACH_INNER, 0, 0, 0.1, boreWall},
      {"bore, three passes", TURN_APPROACH_INNER, 1, 0, 0.0, boreWall},
      {"face, one pass", TURN_APPROACH_FACE, 0, 0, 0.0, endFace},
      {"face, three passes zig-zag", TURN_APPROACH_FACE, 1, 1, 0.1, endFace},
  };
  const double radius = 0.4, tolerance = 0.01, step = 0.1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const bool bore = c.approach == TURN_APPROACH_INNER;
    Job job(bore ? TURN_ORIENT_ID_FORWARD : TURN_ORIENT_OD_FORWARD, bore ? kBore : kShaft, bore ? kTube : kBar);
    job.cut.approachType = c.approach;
    job.cut.multiplePasses = c.multiple;
    job.cut.zigZag = c.zigZag;
    job.cut.finishTotalDepth = 0.2;
    job.cut.finishDepthPerCut = step;
    job.cut.stockAllowance = job.cut.stockAllowance2 = c.allowance;
    ASSERT_EQ(job.finish(), ST_OK);
    const int passes = c.multiple ? 3 : 1;
    EXPECT_EQ(job.cut.passCount, passes);
    const Listing l = listingOf(job.cls);
    const auto cuts = cutRuns(l);
    EXPECT_EQ(cuts.size(), c.zigZag ? 1u : size_t(passes));   // zig-zag passes run on without links
    const auto runs = passesOf(cuts, bore ? kBore : kShaft, c.allowance + radius, step);
    ASSERT_EQ(runs.size(), size_t(passes));
    for (int k = 0; k < passes; ++k) {
      SCOPED_TRACE("pass " + std::to_string(k));
      const double offset = c.allowance + radius + (passes - 1 - k) * step;
      expectFollowsProfile(runs[k], bore ? kBore : kShaft, c.finished, offset, tolerance);
      if (k > 0) {
        EXPECT_EQ(runsTowardsPositiveX(runs[k]) != runsTowardsPositiveX(runs[k - 1]), c.zigZag == 1);
      }
    }
    // The list starts and ends at the clearance level, 2 beyond the stock.
    ASSERT_GE(l.moves.size(), 2u);
    EXPECT_EQ(l.moves.front().motion, MOTION_TRANSFER);
    EXPECT_EQ(l.moves.back().motion, MOTION_TRANSFER);
    const double level = c.approach == TURN_APPROACH_OUTER ? l.moves.back().y
                         : bore                            ? l.moves.back().y
                                                           : l.moves.back().x;
    EXPECT_DOUBLE_EQ(level, c.approach == TURN_APPROACH_OUTER ? 20.0 : bore ? 3.0 : 64.0);
  }
}

// Between a start and an end point: the pass runs from the start to the end point (backwards
// along the profile when the start comes later), and points off the profile are moved onto it
// and written back.
TEST(TurnFinishing, StartAndEndPointsLimitThePass) {
  struct Case {
    const char *what;
    double z1, x1, z2, x2;
    double startZ, startX;     // the start point after the call
    double endZ, endX;         // snapEnd after the call (0 when the end lay on the profile)
  };
  const Case cases[] = {
      {"on the profile", 10, 15, 45, 10, 10, 15, 0, 0},
      {"start 0.3 off the profile", 5, 15.3, 45, 10, 5, 15, 0, 0},
      {"end 0.5 off the profile", 10, 15, 45, 9.5, 10, 15, 45, 10},
      {"start after the end", 45, 10, 10, 15, 45, 10, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    job.cut.useContainment = 1;
    job.cut.containZ1 = c.z1;
    job.cut.containX1 = c.x1;
    job.cut.containZ2 = c.z2;
    job.cut.containX2 = c.x2;
    ASSERT_EQ(job.finish(), ST_OK);
    EXPECT_NEAR(job.cut.containZ1, c.startZ, 1e-9);
    EXPECT_NEAR(job.cut.containX1, c.startX, 1e-9);
    EXPECT_NEAR(job.cut.snapEndZ, c.endZ, 1e-9);
    EXPECT_NEAR(job.cut.snapEndX, c.endX, 1e-9);
    const auto runs = cutRuns(listingOf(job.cls));
    ASSERT_EQ(runs.size(), 1u);
    const auto &run = runs[0];
    const double from = std::fmin(c.startZ, c.z2), to = std::fmax(c.startZ, c.z2);
    for (const Move &m : run) {
      EXPECT_GE(m.x, from - 0.4 - 1e-6);
      EXPECT_LE(m.x, to + 0.4 + 1e-6);
    }
    EXPECT_EQ(runsTowardsPositiveX(run), c.startZ < c.z2);
    EXPECT_NEAR(std::fmin(run.front().x, run.back().x), from, 0.41);
    EXPECT_NEAR(std::fmax(run.front().x, run.back().x), to, 0.41);
    expectFollowsProfile(run, kShaft, {}, 0.4, 0.01);
  }
}


// ---------------------------------------------------------------------------------------------
// Follow curve

namespace {

// An open curve that touches neither axis: along radius 12, down a slope to radius 9.
const std::vector<P> kCurve = {{10, 12}, {20, 12}, {25, 9}, {40, 9}};

// Every point of the pass lies on the curve moved by `shift` and the pass runs from the moved
// start to the moved end (or the other way).
void expectShiftedCurve(const std::vector<Move> &pass, double shiftX, double shiftY, bool forwards) {
  ASSERT_GE(pass.size(), 2u);
  for (const Move &m : pass) EXPECT_LE(polylineDistance(kCurve, m.x - shiftX, m.y - shiftY), 1e-9);
  const P &s = forwards ? kCurve.front() : kCurve.back(), &e = forwards ? kCurve.back() : kCurve.front();
  EXPECT_NEAR(pass.front().x, s.x + shiftX, 1e-9);
  EXPECT_NEAR(pass.front().y, s.y + shiftY, 1e-9);
  EXPECT_NEAR(pass.back().x, e.x + shiftX, 1e-9);
  EXPECT_NEAR(pass.back().y, e.y + shiftY, 1e-9);
}

// The moves of the single zig-zag pass cut at the curve's ends into the copies.
std::vector<std::vector<Move>> copiesOf(const std::vector<Move> &run) {
  std::vector<std::vector<Move>> copies(1);
  for (size_t i = 0; i < run.size(); ++i) {
    copies.back().push_back(run[i]);
    const bool atEnd = std::fabs(run[i].x - kCurve.front().x) < 1e-9 || std::fabs(run[i].x - kCurve.back().x) < 1e-9;
    if (atEnd && copies.back().size() > 1 && i + 1 < run.size()) copies.emplace_back();
  }
  return copies;
}

}  // namespace

TEST(TurnFollowCurve, ChecksInTheirOrder) {
  struct Case {
    const char *what;
    std::function<void(Job &)> edit;
    int expected;
  };
  const Case cases[] = {
      {"depth per cut beyond the total",
       [](Job &j) {
         j.cut.multiplePasses = 1;
         j.cut.finishTotalDepth = 0.1;
         j.cut.finishDepthPerCut = 0.2;
       },
       TURN_ERR_BAD_CUT_DEPTH},
      {"zero depth per cut", [](Job &j) { j.cut.multiplePasses = 1; }, TURN_ERR_BAD_CUT_DEPTH},
      {"negative engage before the tool check",
       [](Job &j) {
         j.engRet.innerMoves.engage.length = -1;
         j.cut.approachType = TURN_APPROACH_INNER;
       },
       TURN_ERR_BAD_INPUTS},
      {"bore with an outer tool", [](Job &j) { j.cut.approachType = TURN_APPROACH_INNER; }, TURN_ERR_BAD_APPROACH},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LogFile log;
    RecordingHost host;
    Job job(TURN_ORIENT_OD_FORWARD, kCurve);
    c.edit(job);
    EXPECT_EQ(job.follow(), c.expected);
    EXPECT_EQ(host.busyBegun, 0);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{kFollowFirst, kFollowLast}));
    EXPECT_EQ(job.cls->records, nullptr);
  }
  Job job(TURN_ORIENT_OD_FORWARD, kCurve);
  EXPECT_EQ(TPathTurnFollowCurve(nullptr, job.tool, &job.cut, &job.engRet, nullptr, &job.od, &job.id, &job.face,
                                 job.part.list, job.stock.list, job.cls),
            ST_NULL_REF);
  EXPECT_EQ(TPathTurnFollowCurve(nullptr, job.tool, &job.cut, &job.engRet, &job.feeds, &job.od, &job.id, &job.face,
                                 nullptr, job.stock.list, job.cls),
            ST_NOTHING_TO_CUT);
}

// An open curve off both axes, outside and in a bore, one pass and steps of 0.1 over 0.3: the
// passes are the curve moved away from the material by 0.3, 0.2, 0.1 and 0, in that order, all
// the curve's way; zig-zag joins them into one pass that turns back at each end.
TEST(TurnFollowCurve, PassesAreTheCurveMovedAwayFromTheMaterial) {
  struct Case {
    const char *what;
    int approach;
    int multiple, zigZag;
    double sign;   // +y outside, -y in a bore
  };
  const Case cases[] = {
      {"one pass", TURN_APPROACH_OUTER, 0, 0, 1},
      {"outside, 0.3 in steps of 0.1", TURN_APPROACH_OUTER, 1, 0, 1},
      {"outside, zig-zag", TURN_APPROACH_OUTER, 1, 1, 1},
      {"bore, 0.3 in steps of 0.1", TURN_APPROACH_INNER, 1, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.approach == TURN_APPROACH_INNER ? TURN_ORIENT_ID_FORWARD : TURN_ORIENT_OD_FORWARD, kCurve);
    job.cut.approachType = c.approach;
    job.cut.multiplePasses = c.multiple;
    job.cut.zigZag = c.zigZag;
    job.cut.finishTotalDepth = 0.3;
    job.cut.finishDepthPerCut = 0.1;
    job.engRet.outerMoves.engage = job.engRet.innerMoves.engage = {0, 0, 1.0, 0};
    ASSERT_EQ(job.follow(), ST_OK);
    const int passes = c.multiple ? 4 : 1;
    EXPECT_EQ(job.cut.passCount, passes);
    const Listing l = listingOf(job.cls);
    const auto runs = cutRuns(l);
    if (c.zigZag) {
      ASSERT_EQ(runs.size(), 1u);
      const auto copies = copiesOf(runs[0]);
      ASSERT_EQ(copies.size(), size_t(passes));
      for (int k = 0; k < passes; ++k) {
        SCOPED_TRACE(k);
        expectShiftedCurve(copies[k], 0, c.sign * 0.1 * (passes - 1 - k), k % 2 == 0);
      }
    } else {
      ASSERT_EQ(runs.size(), size_t(passes));
      for (int k = 0; k < passes; ++k) {
        SCOPED_TRACE(k);
        expectShiftedCurve(runs[k], 0, c.sign * 0.1 * (passes - 1 - k), true);
      }
    }
    // One engage before the first cut, along the curve's start.
    const auto firstCut = std::find_if(l.moves.begin(), l.moves.end(), [](const Move &m) {
      return m.motion == MOTION_CUT;
    });
    ASSERT_NE(firstCut, l.moves.begin());
    EXPECT_EQ((firstCut - 1)->motion, MOTION_TURN_ENGAGE);
    EXPECT_EQ(std::count_if(l.moves.begin(), l.moves.end(), [](const Move &m) {
                return m.motion == MOTION_TURN_ENGAGE;
              }),
              2);   // its two points: one entry for the whole group
  }
}

TEST(TurnFollowCurve, StartAfterEndStillRunsFromTheStart) {
  Job job(TURN_ORIENT_OD_FORWARD, kCurve);
  job.cut.useContainment = 1;
  job.cut.containZ1 = 30;
  job.cut.containX1 = 9.2;   // 0.2 off the curve
  job.cut.containZ2 = 15;
  job.cut.containX2 = 12;
  ASSERT_EQ(job.follow(), ST_OK);
  EXPECT_DOUBLE_EQ(job.cut.containZ1, 30);
  EXPECT_NEAR(job.cut.containX1, 9, 1e-9);
  const auto runs = cutRuns(listingOf(job.cls));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0].front().x, 30, 1e-9);
  EXPECT_NEAR(runs[0].front().y, 9, 1e-9);
  EXPECT_NEAR(runs[0].back().x, 15, 1e-9);
  EXPECT_NEAR(runs[0].back().y, 12, 1e-9);
  for (const Move &m : runs[0]) EXPECT_LE(polylineDistance(kCurve, m.x, m.y), 1e-9);
}
