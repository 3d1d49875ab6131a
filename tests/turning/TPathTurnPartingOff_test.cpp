#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/ClsHeader.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/ttool.h"
#include "support/trace_build.h"
#include "support/turn_driver.h"
#include "turning/TPath.h"

using namespace testsupport;

namespace {

const std::string kStars = "***********************************";
const std::string kFirst = "Starting Turn Part Off Machining        " + kStars;
const std::string kLast = "Ending Turn Part Off Machining        " + kStars;

// A shaft of radius 10 from the chuck to x = 40 in a bar of radius 12; a 3 mm parting blade
// parting off at x = 30. The cut starts at radius 10, the clearance level is 14.
struct Job : DriverJob {
  Job() : DriverJob({{0, 10}, {40, 10}, {40, 0}}, {{0, 0}, {42, 0}, {42, 12}, {0, 12}, {0, 0}}) {
    bsInitTolerances(1);
    EXPECT_EQ(ttoolCreate("PART", 0.1, 0, 0.1, 0, 0, 10, 3, 0, 0, 0, 0, 0, TURN_ORIENT_OD_FORWARD, 0,
                          TURN_INSERT_PART_OFF, &tool),
              ST_OK);
    clearStockBy(2);
    cut.partOffZ = 30;
    cut.stubRadius = 0.5;
    feeds.spindleSpeed = 600;
    EXPECT_EQ(clsCreateForOperation(1, "Part off", "PART", nullptr, nullptr, nullptr, &cls), ST_OK);
  }
  int run() { return call(TPathTurnPartingOff); }
};

// The radial moves from the plunge on as "to" (cut) or "out" (retract) and the radius, a point
// repeated at once given once, dwells as "D s".
std::vector<std::string> cutOf(const ClsList *cls) {
  std::vector<std::string> out;
  auto *head = static_cast<ClsRecord *>(cls->records);
  bool started = false;
  int motion = 0;
  for (const ClsRecord *r = head; r; r = r->next == head ? nullptr : r->next) {
    if (r->type == CLS_MOTION) motion = r->motion;
    if (r->type == CLS_MOTION && r->motion == MOTION_PLUNGE) started = true;
    if (!started) continue;
    char text[64];
    if (r->type == CLS_GOTO) {
      const auto *g = static_cast<const ClsGoto *>(r->payload);
      std::snprintf(text, sizeof text, "%s %.4g", motion == MOTION_RETRACT ? "out" : "to", g->y);
      EXPECT_DOUBLE_EQ(g->x, 30.0);
      if (out.empty() || out.back() != text) out.push_back(text);   // the plunge ends where the cut starts
    } else if (r->type == CLS_DWELL) {
      std::snprintf(text, sizeof text, "D %.4g", static_cast<const ClsDwell *>(r->payload)->seconds);
      out.push_back(text);
    }
  }
  return out;
}

}  // namespace

TEST(TurnPartingOff, ChecksInTheirOrderAndTheFieldsTheyMend) {
  struct Case {
    const char *what;
    std::function<void(Job &)> edit;
    int expected;
    bool busy;
  };
  const Case cases[] = {
      {"negative stub radius", [](Job &j) { j.cut.stubRadius = -0.1; }, TURN_ERR_BAD_INPUTS, false},
      {"dwell by time of 0", [](Job &j) { j.cut.dwellMode = 1; }, TURN_ERR_BAD_INPUTS, false},
      {"dwell by revolutions of 0", [](Job &j) { j.cut.dwellMode = 2; }, TURN_ERR_BAD_INPUTS, false},
      {"pecks of 0", [](Job &j) { j.cut.depthPerCutMode = 1; }, TURN_ERR_BAD_INPUTS, false},
      {"a bore's negative engage is checked before the approach becomes outer",
       [](Job &j) {
         j.cut.approachType = TURN_APPROACH_INNER;
         j.engRet.innerMoves.engage.length = -1;
       },
       TURN_ERR_BAD_INPUTS, false},
      {"stub radius at the clearance level", [](Job &j) { j.cut.stubRadius = 14; }, TURN_ERR_BAD_PARTOFF_POINT, true},
      {"stub radius at the start of the cut", [](Job &j) { j.cut.stubRadius = 10; }, ST_NOTHING_TO_CUT, true},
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
  }
  {
    Job job;
    EXPECT_EQ(TPathTurnPartingOff(nullptr, nullptr, &job.cut, &job.engRet, &job.feeds, &job.od, &job.id, &job.face,
                                  job.part.list, job.stock.list, job.cls),
              ST_NULL_REF);
    EXPECT_EQ(TPathTurnPartingOff(nullptr, job.tool, &job.cut, &job.engRet, &job.feeds, &job.od, &job.id, &job.face,
                                  nullptr, job.stock.list, job.cls),
              ST_NOTHING_TO_CUT);
  }
  // A peck distance too small to count turns pecking off; a retract of 0 becomes the peck.
  Job tiny;
  tiny.cut.depthPerCutMode = 1;
  tiny.cut.depthPerCut = 0.0000005;
  tiny.cut.approachType = TURN_APPROACH_INNER;
  tiny.tool->orientation = TURN_ORIENT_ID_FORWARD;
  ASSERT_EQ(tiny.run(), ST_OK);
  EXPECT_EQ(tiny.cut.depthPerCutMode, 0);
  EXPECT_EQ(tiny.cut.peckRetract, 0.0000005);
  EXPECT_EQ(tiny.cut.approachType, TURN_APPROACH_OUTER);
  EXPECT_EQ(cutOf(tiny.cls), (std::vector<std::string>{"to 10", "to 0.5", "out 0.5", "out 10", "to 14"}));
}

// The cut from radius 10 to the stub: one plunge, pecks that divide the length, pecks whose
// quotient lands a hair below a whole number ((10 - 9.4) / 0.2 = 2.9999999999999982), and a
// length that leaves a rest: the last peck always ends on the stub radius, then the blade returns to the top.
TEST(TurnPartingOff, PecksAlwaysReachTheStubRadius) {
  struct Case {
    const char *what;
    int pecking;
    double stub, peck, retract;
    int dwellMode;
    double dwellValue;
    std::vector<std::string> moves;
  };
  const Case cases[] = {
      {"one plunge", 0, 0.5, 0, 0, 0, 0, {"to 10", "to 0.5", "out 0.5", "out 10", "to 14"}},
      {"one plunge with a dwell of 2 revolutions at 600 rpm",
       0, 0.5, 0, 0, 2, 2, {"to 10", "to 0.5", "D 0.2", "out 0.5", "out 10", "to 14"}},
      {"pecks of 2.5 down to 0", 1, 0, 2.5, 1, 0, 0,
       {"to 10", "to 7.5", "out 7.5", "out 8.5", "to 8.5", "to 5", "out 5", "out 6", "to 6", "to 2.5", "out 2.5",
        "out 3.5", "to 3.5", "to 0", "out 0", "out 10", "to 14"}},
      {"pecks of 0.2 to 9.4 (a quotient just short of 3)", 1, 9.4, 0.2, 0.05, 1, 0.25,
       {"to 10", "to 9.8", "D 0.25", "out 9.8", "out 9.85", "to 9.85", "to 9.6", "D 0.25", "out 9.6", "out 9.65",
        "to 9.65", "to 9.4", "D 0.25", "out 9.4", "out 10", "to 14"}},
      {"pecks of 4 with a rest of 1.5", 1, 0.5, 4, 1, 0, 0,
       {"to 10", "to 6", "out 6", "out 7", "to 7", "to 2", "out 2", "out 3", "to 3", "to 0.5", "out 0.5", "out 10",
        "to 14"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    job.cut.stubRadius = c.stub;
    job.cut.depthPerCutMode = c.pecking;
    job.cut.depthPerCut = c.peck;
    job.cut.peckRetract = c.retract;
    job.cut.dwellMode = c.dwellMode;
    job.cut.dwellTime = job.cut.dwellRevolutions = c.dwellValue;
    ASSERT_EQ(job.run(), ST_OK);
    EXPECT_EQ(cutOf(job.cls), c.moves);
  }
}

// Dwell by revolutions with a standing spindle has no time: no dwell record is written.
TEST(TurnPartingOff, NoDwellWithoutASpindleSpeed) {
  for (double rpm : {0.0, 1e-7, -600.0}) {
    SCOPED_TRACE(rpm);
    Job job;
    job.feeds.spindleSpeed = rpm;
    job.cut.dwellMode = 2;
    job.cut.dwellRevolutions = 2;
    ASSERT_EQ(job.run(), ST_OK);
    const std::vector<std::string> plain = {"to 10", "to 0.5", "out 0.5", "out 10", "to 14"};
    if (rpm < 0) {
      EXPECT_EQ(cutOf(job.cls), (std::vector<std::string>{"to 10", "to 0.5", "D 0.2", "out 0.5", "out 10", "to 14"}));
    } else {
      EXPECT_EQ(cutOf(job.cls), plain);
    }
  }
}
