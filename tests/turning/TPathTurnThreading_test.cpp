#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/ClsHeader.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/ttool.h"
#include "milling/taftrace.h"
#include "support/trace_build.h"
#include "support/turn_driver.h"
#include "turning/TPath.h"

using namespace testsupport;

namespace {

const std::string kStars = "***********************************";
const std::string kFirst = "Starting Turn Threading    " + kStars;
const std::string kLast = "Ending Turn Threading    " + kStars;

// An inch job: an outer thread on a shaft of radius 0.5 (x = 0 to 2) from (1.8, 0.5) towards the
// chuck to (0.8, 0.5), or an inner thread in a bore of radius 0.4 (x = 0 to 2) from (1.8, 0.4)
// to (0.8, 0.4); a 60-degree thread insert; 0.1 deep in first passes of 0.03; run-in 0.2 along
// the axis, 0.1 radial clearance; the clearance level at radius 1 (outer) or 0.1 (inner).
struct Job : DriverJob {
  explicit Job(bool inner = false)
      : DriverJob(inner ? std::vector<P>{{0, 1}, {2, 1}, {2, 0.4}, {0, 0.4}} : std::vector<P>{{0, 0.5}, {2, 0.5}, {2, 0}},
                  rectOf(0, inner ? 0.3 : 0, 2.1, inner ? 1 : 0.6)) {
    bsInitTolerances(0);
    EXPECT_EQ(ttoolCreate("THREAD", 0.0, 0.25, 0.1, 0, 0, 0, 0, 0, 0, 60, 0, 0,
                          inner ? TURN_ORIENT_ID_FORWARD : TURN_ORIENT_OD_FORWARD, 0, TURN_INSERT_THREAD, &tool),
              ST_OK);
    const double radius = inner ? 0.4 : 0.5;
    cut.approachType = inner ? TURN_APPROACH_INNER : TURN_APPROACH_OUTER;
    cut.containZ1 = 1.8;
    cut.containX1 = radius;
    cut.containZ2 = 0.8;
    cut.containX2 = radius;
    cut.threadCycle = 2;
    cut.threadHand = -1;
    cut.threadPitch = 0.0625;
    cut.threadMajorDiameter = 1.0;
    cut.threadMinorDiameter = 0.8;
    cut.threadDepth = 0.1;
    cut.threadLength = 1.0;
    cut.threadFirstDepth = 0.03;
    cut.threadZClearance = 0.2;
    cut.threadXClearance = 0.1;
    for (ClearancePlane *c : {&od, &id, &face}) c->mode = 3;
    od.absolute = 1.0;
    id.absolute = 0.1;
    feeds.spindleSpeed = 500;
    EXPECT_EQ(clsCreateForOperation(0, "Thread", "THREAD", nullptr, nullptr, nullptr, &cls), ST_OK);
  }
  int run() { return call(TPathTurnThreading); }
};

// The records from MOTION/START on: "W major/minor", "M motion", "G x y".
std::vector<std::string> recordsOf(const ClsList *cls) {
  std::vector<std::string> out;
  auto *head = static_cast<ClsRecord *>(cls->records);
  bool started = false;
  for (const ClsRecord *r = head; r; r = r->next == head ? nullptr : r->next) {
    char text[1200];
    if (r->type == CLS_POST_WORD) {
      const auto *w = static_cast<const ClsPostWord *>(r->payload);
      started = started || std::string(w->major) == "MOTION";
      std::snprintf(text, sizeof text, "W %s/%s", w->major, w->minor);
    } else if (r->type == CLS_MOTION) {
      std::snprintf(text, sizeof text, "M %d", r->motion);
    } else if (r->type == CLS_GOTO) {
      const auto *g = static_cast<const ClsGoto *>(r->payload);
      std::snprintf(text, sizeof text, "G %.6g %.6g", g->x, g->y);
    } else {
      std::snprintf(text, sizeof text, "type %d", r->type);
    }
    if (started) out.push_back(text);
  }
  return out;
}

std::string point(double x, double y) {
  char text[64];
  std::snprintf(text, sizeof text, "G %.6g %.6g", x, y);
  return text;
}

std::string motion(int type) { return "M " + std::to_string(type); }

std::vector<double> depthsOf(BsList list) {
  std::vector<double> out;
  auto *head = static_cast<PassRecord *>(list);
  for (const PassRecord *r = head; r; r = r->next == head ? nullptr : r->next) out.push_back(r->z);
  return out;
}

}  // namespace

TEST(TurnThreading, ChecksInTheirOrder) {
  struct Case {
    const char *what;
    std::function<void(Job &)> edit;
    int expected;
    bool busy;
  };
  const Case cases[] = {
      {"a diamond insert in a bore",
       [](Job &j) {
         j.tool->insertKind = TURN_INSERT_DIAMOND;
         j.cut.approachType = TURN_APPROACH_INNER;
       },
       TURN_ERR_BAD_APPROACH, false},
      {"no pitch", [](Job &j) { j.cut.threadPitch = 0; }, TURN_ERR_BAD_INPUTS, false},
      {"minor diameter as large as the major", [](Job &j) { j.cut.threadMinorDiameter = 1.0; }, TURN_ERR_BAD_INPUTS,
       false},
      {"negative pull-out", [](Job &j) { j.cut.threadPullOut = -1; }, TURN_ERR_BAD_INPUTS, false},
      {"negative retract", [](Job &j) { j.engRet.outerMoves.retract.length = -1; }, TURN_ERR_BAD_INPUTS, false},
      {"start 0.002 off the profile (tolerance 0.001)", [](Job &j) { j.cut.containX1 = 0.502; },
       TURN_ERR_POINT_NOT_ON_TRACE, true},
      {"no first depth", [](Job &j) { j.cut.threadFirstDepth = 0; }, -23, true},
      {"start and end at one axial position",
       [](Job &j) {
         j.cut.containZ2 = 1.8;
         j.cut.containX2 = 0.2;
       },
       TURN_ERR_BAD_THREAD_LENGTH, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LogFile log;
    RecordingHost host;
    Job job;
    c.edit(job);
    EXPECT_EQ(job.run(), c.expected);
    EXPECT_EQ(host.busyBegun, c.busy ? 1 : 0);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{kFirst, kLast}));
    EXPECT_EQ(job.cls->records, nullptr);
    EXPECT_EQ(job.cut.threadTipAngle, c.expected == TURN_ERR_BAD_APPROACH ? 0.0 : 60.0);
  }
  Job job;
  EXPECT_EQ(TPathTurnThreading(nullptr, nullptr, &job.cut, &job.engRet, &job.feeds, &job.od, &job.id, &job.face,
                               job.part.list, job.stock.list, job.cls),
            ST_NULL_REF);
  EXPECT_EQ(TPathTurnThreading(nullptr, job.tool, &job.cut, &job.engRet, &job.feeds, &job.od, &job.id, &job.face,
                               nullptr, job.stock.list, job.cls),
            ST_NOTHING_TO_CUT);
}

// Equal steps and growing steps; a first depth at or beyond the total; the total reached by the
// steps within the tolerance (0.025 x 4 need not be exactly 0.1 in doubles).
TEST(TurnThreading, PassDepths) {
  struct Case {
    int mode;
    double total, first;
    std::vector<double> depths;
  };
  const Case cases[] = {
      {0, 0.1, 0.03, {0.03, 0.06, 0.09}},
      {1, 0.1, 0.03, {0.03, 0.06}},
      {1, 0.1, 0.02, {0.02, 0.04, 0.04 + 0.02 * std::sqrt(2.0)}},
      {0, 0.1, 0.2, {0.1}},
      {0, 0.1, 0.025, {0.025, 0.05, 0.075, 0.1}},
      {0, 0.3, 0.1, {0.1, 0.2, 0.3}},
  };
  bsInitTolerances(0);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.first) + " to " + std::to_string(c.total));
    BsList list = nullptr;
    EXPECT_EQ(TPathMakeThreadDepths(c.mode, c.total, c.first, &list), ST_OK);
    const std::vector<double> got = depthsOf(list);
    ASSERT_EQ(got.size(), c.depths.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.depths[i], 1e-12) << i;
    if (!got.empty() && std::fabs(c.depths.back() - c.total) < 1e-9) {
      EXPECT_EQ(got.back(), c.total);
    }
    taftraceFreePassList(&list);
  }
  BsList list = nullptr;
  EXPECT_EQ(TPathMakeThreadDepths(0, 0.1, 0.0, &list), -23);
  EXPECT_EQ(TPathMakeThreadDepths(0, 0.1, 1e-12, &list), -23);   // too many passes to be meant
  taftraceFreePassList(&list);
}

// The whole record list of an outer and an inner thread, derived by hand: the post word with the
// hand the user chose, the start at the clearance level, then per depth the engage, the cut
// (bracketed by CYCLE/ON and OFF unless automatic), the retract to the clearance radius and the
// transfer back, the spring passes at the full depth, the closing word and the way out.
// Outer: S' = (1.8 + 0.2, 0.5), clearance radius 0.5 + 0.1, cuts to x = 2 - 1.2, depths
// downwards. Inner: clearance radius 0.4 - 0.1, depths upwards.
TEST(TurnThreading, RecordListOfOuterAndInnerThreads) {
  struct Case {
    const char *what;
    bool inner;
    int cycle, hand, depthMode, spring;
    std::vector<double> depths;   // the passes, spring passes included
    const char *word;
  };
  const Case cases[] = {
      {"outer, single block, right hand, equal steps, no spring pass: one more pass at the full depth", false, 2,
       -1, 0, 0, {0.03, 0.06, 0.09, 0.1},
       "THREAD,SINGLEBLOCK,OD,1.000000,0.800000,1.000000,60.000000,0.062500,0.000000,0.100000,0.030000,RIGHT,CLW,0,"
       "0.000000,0.000000,0"},
      {"outer, box cycle, left hand, growing steps, two spring passes", false, 1, 1, 1, 2, {0.03, 0.06, 0.1, 0.1},
       "THREAD,BOXCYCLE,OD,1.000000,0.800000,1.000000,60.000000,0.062500,0.000000,0.100000,0.030000,LEFT,CCLW,2,"
       "0.000000,0.000000,0"},
      {"inner, automatic, right hand, growing steps, one spring pass", true, 0, -1, 1, 1, {0.03, 0.06, 0.1},
       "THREAD,AUTOMATIC,ID,1.000000,0.800000,1.000000,60.000000,0.062500,0.000000,0.100000,0.030000,RIGHT,CLW,1,"
       "0.000000,0.000000,0"},
      {"inner, single block, left hand, equal steps", true, 2, 1, 0, 0, {0.03, 0.06, 0.09, 0.1},
       "THREAD,SINGLEBLOCK,ID,1.000000,0.800000,1.000000,60.000000,0.062500,0.000000,0.100000,0.030000,LEFT,CCLW,0,"
       "0.000000,0.000000,0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.inner);
    job.cut.threadCycle = c.cycle;
    job.cut.threadHand = c.hand;
    job.cut.threadDepthMode = c.depthMode;
    job.cut.springPasses = c.spring;
    ASSERT_EQ(job.run(), ST_OK);

    const double radius = c.inner ? 0.4 : 0.5, clear = c.inner ? 0.3 : 0.6, level = c.inner ? 0.1 : 1.0;
    const double sign = c.inner ? 1 : -1;
    const bool automatic = c.cycle == 0;
    std::vector<std::string> expected = {"W MOTION/START", motion(MOTION_TRANSFER), point(2, level),
                                         motion(MOTION_PLUNGE), point(2, clear),
                                         std::string("W CYCLE/") + c.word, motion(MOTION_TRANSFER), point(2, clear)};
    if (automatic) expected.push_back("W CYCLE/ON");
    for (double d : c.depths) {
      expected.push_back(motion(MOTION_ENGAGE));
      expected.push_back(point(2, radius + sign * d));
      if (!automatic) expected.push_back("W CYCLE/ON");
      expected.push_back(motion(MOTION_CUT));
      expected.push_back(point(0.8, radius + sign * d));
      if (!automatic) expected.push_back("W CYCLE/OFF");
      expected.push_back(motion(MOTION_RETRACT));
      expected.push_back(point(0.8, clear));
      expected.push_back(motion(MOTION_TRANSFER));
      expected.push_back(point(2, clear));
    }
    expected.push_back(automatic ? "W CYCLE/OFF" : "W CYCLE/THREAD,END");
    expected.push_back(point(2, level));
    EXPECT_EQ(recordsOf(job.cls), expected);
  }
}

// Another cycle value writes no post word and no passes; with no point in the list there is no
// way in or out to write either, and the driver reports it.
TEST(TurnThreading, UnknownCycleWritesNoPasses) {
  Job job;
  job.cut.threadCycle = 3;
  EXPECT_EQ(job.run(), -19);   // nothing to start from: the list holds no point
  EXPECT_EQ(job.cls->records, nullptr);
}
