/*
 * Runs the turn-drilling path generator on a small job and checks the CL records it writes. A Job
 * owns the tool, part, region and output list; a case edits its fields and calls run(), and the
 * result is read back through cycleOf() or listingOf(). Each case builds a new Job, so an edit
 * cannot reach the next one. The tests cover, in turn, failing input, where the hole lies, the
 * contents of the cycle record, and the retract after the hole.
 */
#include "turning/TDPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/geom.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/DPath.h"
#include "machining/DTool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "support/trace_build.h"
#include "support/turn_driver.h"
#include "turning/TPath.h"

using namespace testsupport;

namespace {

// A turn-drilling job: a 10 mm drill with a 118-degree point, the clearance at Z 50, the hole
// given by the region (a point at Z 12 unless a case says otherwise).
struct Job {
  DrillTool *tool = nullptr;
  GeomSet *part = nullptr;
  MopFeeds feeds{};
  HoleCycleParams cycle{};
  HoleEngRetParams engRet{};
  ClearancePlane clearance{};
  OwnedList region{{{{0, 0, 12}}}};
  ClsList *cls = nullptr;

  // The checks here are EXPECT because the ASSERT macros return from the enclosing function and
  // cannot be used in a constructor. A failed creation is therefore reported, but the body runs
  // on.
  Job() {
    EXPECT_EQ(DToolCreate("Drill", 0, 10, 40, 80, 118, 1.5, 0, 0, 0, 0, &tool), ST_OK);
    EXPECT_EQ(geomCreate(0, 0, &part), ST_OK);
    // The box ends at Z 40, below the clearance level of 50, and the default hole at Z 12 lies
    // inside it.
    part->box = BBox{-20, -20, 0, 20, 20, 40};
    feeds.spindleSpeed = 600;
    feeds.cutFeed = 0.2;
    cycle.cycleKind = MOP_TURN_DRILLING;
    cycle.depth = 20;
    cycle.drillType = 1;
    engRet.approachDistance = 2;
    clearance.mode = 3;
    clearance.absolute = 50;
    EXPECT_EQ(clsCreate(&cls), ST_OK);
  }
  ~Job() {
    DToolFree(&tool);
    geomFree(&part);
    clsFree(&cls);
  }
  // The raw pointers are released in the destructor, so a copied Job would free the same tool,
  // part and list twice.
  Job(const Job &) = delete;
  Job &operator=(const Job &) = delete;
  void setRegion(const std::vector<P> &points) {
    // The old list must be released before the next line overwrites the pointer to it.
    traceFreeList(&region.list);
    region.list = listOf({points});
  }
  int run() {
    return TDPathTurnDrilling(part, nullptr, tool, &feeds, &region.list, &cycle, &engRet, &clearance, cls);
  }
};

// Returns the first cycle record's payload, or null when there is none. The result points into the
// list, so it is valid only as long as the Job that owns the list.
const ClsCycle *cycleOf(const ClsList *cls) {
  auto *head = static_cast<ClsRecord *>(cls->records);
  // The records form a ring, so the walk turns the step back to the head into null to end after
  // one round. An empty list has a null head and skips the loop.
  for (const ClsRecord *r = head; r; r = r->next == head ? nullptr : r->next)
    if (r->type == CLS_CYCLE) return static_cast<const ClsCycle *>(r->payload);
  return nullptr;
}

}  // namespace

TEST(TurnDrilling, ArgumentsAndFailuresLeaveAnEmptyList) {
  struct Case {
    const char *what;
    // Makes the whole call itself, because the null cases replace arguments that Job::run() fixes.
    std::function<int(Job &)> run;
    int expected;
    // True when the check comes after the busy state began; a null cycle or null geometry is
    // refused before that.
    bool busy;
  };
  auto with = [](std::function<void(Job &)> edit) {
    // The edit is captured by value because the returned lambda outlives the parameter it came
    // from.
    return [edit](Job &j) {
      edit(j);
      return j.run();
    };
  };
  const Case cases[] = {
      {"null cycle",
       [](Job &j) {
         return TDPathTurnDrilling(j.part, nullptr, j.tool, &j.feeds, &j.region.list, nullptr, &j.engRet,
                                   &j.clearance, j.cls);
       },
       ST_BAD_ARGS, false},
      {"null geometry",
       [](Job &j) {
         return TDPathTurnDrilling(j.part, nullptr, j.tool, &j.feeds, nullptr, &j.cycle, &j.engRet, &j.clearance,
                                   j.cls);
       },
       ST_BAD_ARGS, false},
      {"neither part nor curves",
       [](Job &j) {
         return TDPathTurnDrilling(nullptr, nullptr, j.tool, &j.feeds, &j.region.list, &j.cycle, &j.engRet,
                                   &j.clearance, j.cls);
       },
       ST_BAD_ARGS, true},
      {"null tool",
       [](Job &j) {
         return TDPathTurnDrilling(j.part, nullptr, nullptr, &j.feeds, &j.region.list, &j.cycle, &j.engRet,
                                   &j.clearance, j.cls);
       },
       ST_BAD_ARGS, true},
      {"depth of 0", with([](Job &j) { j.cycle.depth = 0; }), DPATH_ST_BAD_DEPTH, true},
      {"clearance mode 4", with([](Job &j) { j.clearance.mode = 4; }), -60, true},
      {"a profile at negative X",
       with([](Job &j) { j.setRegion({{-3, 0, 2}, {-1, 0, 8}}); }), TURN_ERR_BAD_PART_REGION, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LogFile log;
    RecordingHost host;
    Job job;
    // A leftover point goes into the list first, so the empty list expected below shows that the
    // failing call cleared it, not merely that it wrote nothing.
    const Point3 stale{1, 2, 3};
    clsAddPoint(&stale, job.cls);
    EXPECT_EQ(c.run(job), c.expected);
    EXPECT_EQ(host.busyBegun, c.busy ? 1 : 0);
    // A failure after the busy state began must still end it.
    EXPECT_EQ(IsBusy(), 0);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Starting Drilling ***********************************"}));
    EXPECT_EQ(job.cls->records, nullptr);
  }
}

// Where the hole is: a point region as it is, a profile's end with the larger Z (the end point
// on equal Z), whichever way the profile runs.
TEST(TurnDrilling, HolePositionFromTheRegion) {
  struct Case {
    const char *what;
    std::vector<P> region;
    Point3 hole;
  };
  // Only the two ends of a profile compete. In the last case the inner points reach Z 6, but both
  // ends lie at Z 0, so the hole is the end point (4, 0, 0).
  const Case cases[] = {
      {"a point", {{0, 0, 12}}, {0, 0, 12}},
      {"a line to the axis", {{3, 0, 0}, {0, 0, 10}}, {0, 0, 10}},
      {"the same line reversed", {{0, 0, 10}, {3, 0, 0}}, {0, 0, 10}},
      {"both ends at one Z", {{0, 0, 0}, {0, 0, 6}, {4, 0, 6}, {4, 0, 0}}, {4, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    job.setRegion(c.region);
    ASSERT_EQ(job.run(), ST_OK);
    const Listing l = listingOf(job.cls);
    // In order: a motion and the point above the hole, the cycle record, the hole itself, the
    // CYCLE/OFF word, then a motion and the point of the retract.
    EXPECT_EQ(l.kinds, "MGYGWMG");
    EXPECT_EQ(l.words, (std::vector<std::string>{"CYCLE/OFF"}));
    // Stops the test here on a wrong count, since the next line indexes three moves.
    ASSERT_EQ(l.moves.size(), 3u);
    const Move &above = l.moves[0], &hole = l.moves[1], &back = l.moves[2];
    EXPECT_EQ(above.motion, MOTION_TRANSFER);
    EXPECT_EQ(back.motion, MOTION_TRANSFER);
    EXPECT_DOUBLE_EQ(hole.x, c.hole.x);
    EXPECT_DOUBLE_EQ(hole.y, c.hole.y);
    EXPECT_DOUBLE_EQ(hole.z, c.hole.z);
    for (const Move *m : {&above, &back}) {
      EXPECT_DOUBLE_EQ(m->x, c.hole.x);
      EXPECT_DOUBLE_EQ(m->z, 50.0);
    }
  }
}

// The cycle record of each kind and variant: depth (with the drill's point for drilling only),
// pitch and tap variant for tapping, pecks, the dwell by time or by revolutions (none without a
// spindle speed), the orientation for reverse boring and no-drag boring.
TEST(TurnDrilling, CycleRecordOfEachKind) {
  struct Case {
    const char *what;
    std::function<void(Job &)> edit;
    int kind, variant, tapVariant;
    double depth, pitch, peck, dwell, orient;
  };
  // The point's height is the drill's radius over the tangent of half the point angle: 5 / tan 59°
  // is about 3.004, giving a depth of about 23.004.
  const double withPoint = 20 + 5 / std::tan(59 * std::numbers::pi / 180);
  const Case cases[] = {
      {"standard drilling", [](Job &) {}, 111, 1, 0, 20, 0, 0, 0, 0},
      {"drilling with the point added", [](Job &j) { j.cycle.addTipLength = 1; }, 111, 1, 0, withPoint, 0, 0, 0, 0},
      {"a drill without a point angle adds nothing",
       [](Job &j) {
         j.cycle.addTipLength = 1;
         j.tool->tipAngle = 0;
       },
       111, 1, 0, 20, 0, 0, 0, 0},
      {"deep drilling in pecks with a dwell of 1.5 s",
       [](Job &j) {
         j.cycle.drillType = 2;
         j.cycle.peckIncrement = 4;
         j.cycle.dwellMode = 2;
         j.cycle.dwellTime = 1.5;
       },
       111, 2, 0, 20, 0, 4, 1.5, 0},
      {"chip breaking, dwell of 2 revolutions at 600 rpm",
       [](Job &j) {
         j.cycle.drillType = 4;
         j.cycle.peckIncrement = 2;
         j.cycle.dwellMode = 3;
         // Revolutions become seconds through the spindle speed: 2 x 60 / 600 = 0.2.
         j.cycle.dwellRevolutions = 2;
       },
       111, 4, 0, 20, 0, 2, 0.2, 0},
      {"dwell by revolutions with the spindle standing",
       [](Job &j) {
         j.cycle.dwellMode = 3;
         j.cycle.dwellRevolutions = 2;
         // With no speed to divide by, the expected dwell is 0.
         j.feeds.spindleSpeed = 0;
       },
       111, 1, 0, 20, 0, 0, 0, 0},
      {"dwell by revolutions turning backwards",
       [](Job &j) {
         j.cycle.dwellMode = 3;
         j.cycle.dwellRevolutions = 3;
         // The sign of the speed only gives the direction, so the dwell uses its magnitude: 3 x 60
         // / 900 = 0.2.
         j.feeds.spindleSpeed = -900;
       },
       111, 1, 0, 20, 0, 0, 0.2, 0},
      {"tapping",
       [](Job &j) {
         j.cycle.cycleKind = MOP_TURN_TAPPING;
         j.cycle.tapDirection = 10;
         j.cycle.tapType = 14;
         // Set to show that the point is ignored outside drilling: the depth stays 20. The pitch
         // of 1.5 comes from the tool, not from the cycle parameters.
         j.cycle.addTipLength = 1;
       },
       112, 10, 14, 20, 1.5, 0, 0, 0},
      {"no-drag boring oriented",
       [](Job &j) {
         j.cycle.cycleKind = MOP_TURN_BORING;
         j.cycle.boreType = 6;
         j.cycle.orientOn = 1;
         j.cycle.orientAngle = 30;
         j.cycle.addTipLength = 1;
       },
       113, 6, 0, 20, 0, 0, 0, 30},
      {"drag boring is not oriented",
       [](Job &j) {
         j.cycle.cycleKind = MOP_TURN_BORING;
         j.cycle.boreType = 5;
         j.cycle.orientOn = 1;
         j.cycle.orientAngle = 30;
       },
       113, 5, 0, 20, 0, 0, 0, 0},
      {"reverse boring is oriented for every variant",
       [](Job &j) {
         j.cycle.cycleKind = MOP_TURN_REVERSE_BORING;
         j.cycle.boreType = 8;
         j.cycle.orientOn = 1;
         j.cycle.orientAngle = 45;
       },
       114, 8, 0, 20, 0, 0, 0, 45},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    c.edit(job);
    ASSERT_EQ(job.run(), ST_OK);
    const ClsCycle *cycle = cycleOf(job.cls);
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(cycle->kind, c.kind);
    EXPECT_EQ(cycle->variant, c.variant);
    EXPECT_EQ(cycle->tapVariant, c.tapVariant);
    // Compared with a small margin because the depth with the point goes through a tangent, where
    // rounding may differ in the last digits.
    EXPECT_NEAR(cycle->depth, c.depth, 1e-12);
    EXPECT_DOUBLE_EQ(cycle->pitch, c.pitch);
    // This value and the clearance below are the same for all cases, as no edit touches the cut
    // feed of 0.2 or the approach distance of 2.
    EXPECT_DOUBLE_EQ(cycle->cycleValue, 0.2);
    EXPECT_DOUBLE_EQ(cycle->clearance, 2.0);
    EXPECT_DOUBLE_EQ(cycle->peck, c.peck);
    EXPECT_DOUBLE_EQ(cycle->dwell, c.dwell);
    EXPECT_DOUBLE_EQ(cycle->orient, c.orient);
  }
}

// The retract by transfer mode, and a kind outside the turning cycles writing the moves only.
TEST(TurnDrilling, RetractAndOtherKinds) {
  struct Case {
    const char *what;
    int kind, transferMode;
    double skim;
    std::string kinds;
    // Z of the last move written. With a skim it is the hole's Z plus the distance, 12 + 0.5 =
    // 12.5; without a retract it is the hole itself at 12.
    double lastZ;
  };
  const Case cases[] = {
      {"back to the clearance level", MOP_TURN_DRILLING, 0, 0, "MGYGWMG", 50},
      {"skim 0.5 above the hole", MOP_TURN_DRILLING, 1, 0.5, "MGYGWMG", 12.5},
      {"skim of 0: no retract", MOP_TURN_DRILLING, 1, 0, "MGYGW", 12},
      {"another transfer mode: no retract", MOP_TURN_DRILLING, 2, 0.5, "MGYGW", 12},
      {"a milling drill kind writes no cycle", MOP_DRILLING, 0, 0, "MGGWMG", 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    job.cycle.cycleKind = c.kind;
    job.engRet.transferMode = c.transferMode;
    job.engRet.skimDistance = c.skim;
    ASSERT_EQ(job.run(), ST_OK);
    const Listing l = listingOf(job.cls);
    EXPECT_EQ(l.kinds, c.kinds);
    EXPECT_DOUBLE_EQ(l.moves.back().z, c.lastZ);
  }
}
