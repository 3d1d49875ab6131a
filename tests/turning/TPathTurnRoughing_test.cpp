#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
#include "turning/TPath.h"

using namespace testsupport;

namespace {

const std::string kStars = "***********************************";
const std::string kFirstLine = "Starting Turn Rough Machining    " + kStars;
const std::string kLastLine = "Ending Turn Rough Machining    " + kStars;

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Records what the driver tells the host.
struct RecordingHost : HostServices {
  int busyBegun = 0;
  std::vector<std::string> warnings;
  HostServices *previous = nullptr;
  RecordingHost() { previous = hostInstall(this); }
  ~RecordingHost() override { hostInstall(previous); }
  void busyChanged(bool busy) override { busyBegun += busy ? 1 : 0; }
  void showMessage(int kind, const char *text) override {
    if (kind == HOST_MESSAGE_WARNING) warnings.push_back(text);
  }
};

struct LogFile {
  std::string path;
  LogFile() {
    char name[] = "/tmp/roughlogXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
    hostSetLogPath(path.c_str());
  }
  ~LogFile() {
    hostSetLogPath(nullptr);
    std::remove(path.c_str());
  }
  std::vector<std::string> texts() const {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      const size_t colon = line.find(": ");
      out.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    }
    return out;
  }
};

// A roughing job: by default a stepped shaft (radius 15 up to x = 30, radius 10 up to x = 60,
// the free end at x = 60) in a bar of radius 18 reaching x = 62, an 80-degree diamond insert with
// a 0.4 nose radius, 2 mm a cut, links at the clearance level 2 above the stock.
struct Job {
  TurnTool *tool = nullptr;
  TurnCutParams cut{};
  TurnEngRetParams engRet{};
  MopFeeds feeds{};
  ClearancePlane od{}, id{}, face{};
  OwnedList part;
  OwnedList stock;
  ClsList *cls = nullptr;

  explicit Job(int orientation = TURN_ORIENT_OD_FORWARD,
               const std::vector<P> &partProfile = {{0, 15}, {30, 15}, {30, 10}, {60, 10}, {60, 0}},
               const std::vector<P> &stockProfile = {{0, 0}, {62, 0}, {62, 18}, {0, 18}, {0, 0}})
      : part({partProfile}), stock({stockProfile}) {
    bsInitTolerances(1);
    EXPECT_EQ(ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, orientation, 0, TURN_INSERT_DIAMOND,
                          &tool),
              ST_OK);
    cut.tolerance = 0.01;
    cut.topOfCutMode = 1;
    cut.totalDepthMode = 1;
    cut.depthPerCutMode = 1;
    cut.depthPerCut = 2.0;
    for (ClearancePlane *c : {&od, &id, &face}) {
      c->mode = 2;
      c->stockDistance = 2;
    }
    feeds.spindleSpeed = 1200;
    EXPECT_EQ(clsCreateForOperation(1, "Rough", "CNMG", nullptr, nullptr, nullptr, &cls), ST_OK);
  }
  ~Job() {
    ttoolFree(&tool);
    clsFree(&cls);
  }
  Job(const Job &) = delete;
  Job &operator=(const Job &) = delete;
  int run() {
    return TPathTurnRoughing(nullptr, tool, &cut, &engRet, &feeds, &od, &id, &face, part.list, stock.list, cls);
  }
};

// One point record of the list with the motion type in force.
struct Move {
  int motion;
  double x, y;
};

// The list as records: "W" post word, "M" motion, "G" point, "C" circle, other types by number;
// and the points with their motion types.
struct Listing {
  std::string kinds;
  std::vector<Move> moves;
  std::vector<int> motions;
  std::vector<std::string> words;   // post words as major/minor
};

Listing listingOf(const ClsList *cls) {
  Listing out;
  auto *head = static_cast<ClsRecord *>(cls->records);
  if (!head) return out;
  int motion = 0;
  const ClsRecord *r = head;
  do {
    switch (r->type) {
      case CLS_POST_WORD: {
        out.kinds += 'W';
        const auto *w = static_cast<const ClsPostWord *>(r->payload);
        out.words.push_back(std::string(w->major) + "/" + w->minor);
        break;
      }
      case CLS_MOTION:
        out.kinds += 'M';
        motion = r->motion;
        out.motions.push_back(motion);
        break;
      case CLS_GOTO: {
        out.kinds += 'G';
        const auto *g = static_cast<const ClsGoto *>(r->payload);
        out.moves.push_back({motion, g->x, g->y});
        break;
      }
      case CLS_CIRCLE: out.kinds += 'C'; break;
      default: out.kinds += std::to_string(r->type); break;
    }
    r = r->next;
  } while (r != head);
  return out;
}

// Runs of consecutive cut points (motion 101): the passes as written.
std::vector<std::vector<Move>> cutRuns(const Listing &l) {
  std::vector<std::vector<Move>> runs;
  bool open = false;
  for (const Move &m : l.moves) {
    if (m.motion != 101) {
      open = false;
      continue;
    }
    if (!open) runs.emplace_back();
    runs.back().push_back(m);
    open = true;
  }
  return runs;
}

// XY distance from a point to a polyline.
double distanceTo(const std::vector<P> &line, double x, double y) {
  double best = 1e300;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const double ax = line[i].x, ay = line[i].y, dx = line[i + 1].x - ax, dy = line[i + 1].y - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
    t = std::fmax(0.0, std::fmin(1.0, t));
    best = std::fmin(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

// Every cut point and the middle of every cut step keeps the nose radius from the part.
void expectNoGouge(const std::vector<std::vector<Move>> &runs, const std::vector<P> &part, double radius) {
  for (const auto &run : runs)
    for (size_t i = 0; i < run.size(); ++i) {
      const double x = i ? (run[i - 1].x + run[i].x) / 2 : run[i].x, y = i ? (run[i - 1].y + run[i].y) / 2 : run[i].y;
      EXPECT_GE(distanceTo(part, x, y), radius - 0.011) << "(" << x << ", " << y << ")";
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
  EXPECT_EQ(log.texts(), (std::vector<std::string>{kFirstLine, kLastLine}));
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
    EXPECT_GE(distanceTo(part, from.x, from.y), 0.4 - 1e-6) << i;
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
    deep = deep || (run.front().y < 7.6 && run.back().x < 0.01);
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

TEST(TurnRoughing, ZigZagCutsBothWaysWithoutLinks) {
  Job job;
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
  ASSERT_EQ(texts.size(), 2 + host.warnings.size());
  EXPECT_EQ(texts.front(), kFirstLine);
  EXPECT_NE(texts[1].find("a region was left out"), std::string::npos) << texts[1];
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
  MachineDef machine{};
  machine.toolChangePoint = {100, 0, 150};
  const BBox stockBox{0, 0, 0, 18, 0, 62};

  char dirName[] = "/tmp/spindara_rough_XXXXXX";
  ASSERT_NE(mkdtemp(dirName), nullptr);
  const std::string dir = dirName, cls = dir + "/rough.cls", nc = dir + "/rough", list = dir + "/rough.lis";
  EXPECT_EQ(mopSaveClsFile(cls.c_str(), &stockBox, 1, 0, 0, &machine, 0, ops), ST_OK);
  ringFree(&ops);
  clsFree(&op.cls);
  ToolFree(&ref);

  const std::string spm = std::string(SPINDARA_TEST_DATA) + "/turning/rough.spm";
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
    execl(ZQPOSTC_PATH, ZQPOSTC_PATH, spm.c_str(), cls.c_str(), nc.c_str(), "ABCD", list.c_str(),
          static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string program = slurp(nc + ".NC");
  const std::string listing = slurp(list);
  std::filesystem::remove_all(dir);

  // Tool, spindle, the start transfer to the clearance diameter, then the passes: 2 mm a cut in
  // radius (4 in diameter) over the whole bar, to the shoulder at Z30.4 and to the end face at
  // Z60.4, each followed by a rapid back out; the program ends at the tool-change point.
  size_t from = 0;
  for (const char *word : {"(OD Rough)", "T3", "G97S1200M03", "G0X40.Z62.", "G1X36.", "Z0.", "X40.", "G0Z62.",
                           "G1X32.", "Z0.", "G1X28.", "Z30.4", "G1X24.", "Z30.4", "G1X20.", "Z60.4", "G1X16.",
                           "Z60.4", "G0X200.Z150.", "M30;"}) {
    const size_t found = program.find(word, from);
    ASSERT_NE(found, std::string::npos) << word << "\n" << program;
    from = found + 1;
  }
  EXPECT_EQ(listing.find("# of error is"), std::string::npos) << listing;
#endif
}
