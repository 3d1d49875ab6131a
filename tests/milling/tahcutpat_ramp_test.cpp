#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/tahcutpat.h"
#include "support/mill_job.h"
#include "support/region_shape.h"
#include "support/trace_build.h"

namespace {

using testsupport::distanceTo;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;

constexpr double kPi = 3.14159265358979323846;
const double kTenDegrees = 10.0 * kPi / 180.0;

double xy(const P &a, const P &b) { return std::hypot(a.x - b.x, a.y - b.y); }
double len3(const P &a, const P &b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

// What every ramp along a loop must be, judged from its points alone: it runs down to the start;
// every point before the start lies on the loop; each piece on the loop falls at the slope of the
// angle; and its length on the loop is the asked length, less what the top clipped off.
struct RampExpect {
  P start;
  double angle, length, topZ;
  bool clipped;  // the top end lies at topZ
};

void checkRamp(const Trace *ramp, const Trace *loop, const RampExpect &e) {
  const auto pts = pointsOf(ramp);
  ASSERT_GE(pts.size(), 2u);
  EXPECT_NEAR(len3(pts.back(), e.start), 0.0, 1e-9) << "ends at the start";
  // The last point is the start itself; it may lie off the loop (then one piece joins them).
  const bool startOnLoop = distanceTo(e.start, loop) <= 1e-6;
  const size_t onLoop = startOnLoop ? pts.size() : pts.size() - 1;
  double length = 0.0;
  for (size_t i = 0; i < onLoop; ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_LE(distanceTo(pts[i], loop), 1e-9);
    if (i + 1 == onLoop) break;
    const double run = xy(pts[i], pts[i + 1]);
    EXPECT_NEAR(pts[i].z - pts[i + 1].z, run * std::tan(e.angle), 1e-9);
    length += len3(pts[i], pts[i + 1]);
  }
  if (e.clipped) {
    EXPECT_EQ(pts.front().z, e.topZ);
    EXPECT_LT(length, e.length);
  } else {
    EXPECT_NEAR(length, e.length, 1e-9);
    EXPECT_LE(pts.front().z, e.topZ);
  }
}

Trace *rampOf(double topZ, const P &start, const Trace *loop, double length, double angle) {
  Trace *ramp = nullptr;
  EXPECT_EQ(tahcutpatRampAlongLoop(topZ, start.x, start.y, start.z, loop, 1, length, angle, &ramp), ST_OK);
  return ramp;
}

const std::vector<P> kSquare = testsupport::rectOf(0, 0, 10, 10);  // counter-clockwise, 40 long

}  // namespace

TEST(TahcutpatRampAlongLoop, ClimbsAlongTheLoopAndRunsDownToTheStart) {
  bsInitTolerances(1);
  const std::vector<P> open = {{0, 0}, {4, 0}, {4, 3}};  // 7 long
  const struct Case {
    const char *name;
    std::vector<P> loop;
    P start;
    double length, topZ;
    bool clipped;
  } cases[] = {
      {"closed, within one round", kSquare, {4, 0}, 15.0, 100.0, false},
      {"closed, round the seam several times", kSquare, {0, 0}, 130.0, 100.0, false},
      {"open, shorter than the ramp: back and forth", open, {1, 0}, 30.0, 100.0, false},
      {"open, from its last point", open, {4, 3}, 9.0, 100.0, false},
      {"start beside the loop", kSquare, {3, -0.5}, 12.0, 100.0, false},
      {"clipped at the top", kSquare, {4, 0}, 50.0, 5.0, true},
      {"top exactly at a loop point", kSquare, {0, 0}, 50.0, 10 * std::tan(kTenDegrees), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace loop(c.loop);
    OwnedTrace ramp(rampOf(c.topZ, c.start, loop.t, c.length, kTenDegrees));
    ASSERT_NE(ramp.t, nullptr);
    checkRamp(ramp.t, loop.t, {c.start, kTenDegrees, c.length, c.topZ, c.clipped});
  }
}

TEST(TahcutpatRampAlongLoop, WalkDirection) {
  bsInitTolerances(1);
  {
    // A closed loop is climbed against its direction, so the ramp comes down along it: down the
    // left wall, then along the bottom into (4, 0).
    OwnedTrace loop(kSquare);
    OwnedTrace ramp(rampOf(100, {4, 0}, loop.t, 14.0 / std::cos(kTenDegrees), kTenDegrees));
    const auto pts = pointsOf(ramp.t);
    ASSERT_EQ(pts.size(), 3u);
    testsupport::expectXYZ(pts[0], 0, 10, 14 * std::tan(kTenDegrees), 1e-9);
    testsupport::expectXYZ(pts[1], 0, 0, 4 * std::tan(kTenDegrees), 1e-9);
  }
  {
    // An open loop is climbed toward its end first, turns there and comes back past the start.
    OwnedTrace loop({{0, 0}, {4, 0}});
    OwnedTrace ramp(rampOf(100, {1, 0}, loop.t, 9.0 / std::cos(kTenDegrees), kTenDegrees));
    const auto pts = pointsOf(ramp.t);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_NEAR(pts[0].x, 2, 1e-9);  // 3 to the end, 4 back, 2 forward again
    EXPECT_NEAR(pts[1].x, 0, 1e-9);
    EXPECT_NEAR(pts[2].x, 4, 1e-9);
    EXPECT_NEAR(pts[0].z, 9 * std::tan(kTenDegrees), 1e-9);
  }
}

TEST(TahcutpatRampAlongLoop, NoRamp) {
  bsInitTolerances(1);
  OwnedTrace loop(kSquare);
  OwnedTrace dot({{5, 5}, {5, 5}, {5 + 1e-7, 5}, {5, 5}});
  const struct {
    const char *name;
    const Trace *loop;
    int enabled;
    double length, angle, topZ;
  } cases[] = {
      {"not enabled", loop.t, 0, 10, 0.2, 100},
      {"no length", loop.t, 1, 0, 0.2, 100},
      {"no angle", loop.t, 1, 10, 0, 100},
      {"negative angle", loop.t, 1, 10, -0.2, 100},
      {"angle of pi: no rise", loop.t, 1, 10, kPi, 100},
      {"endless length", loop.t, 1, HUGE_VAL, 0.2, 100},
      {"wholly above the top", loop.t, 1, 10, 0.2, -1},
      {"loop without length (every step too short)", dot.t, 1, 10, 0.2, 100},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Trace *ramp = loop.t;
    EXPECT_EQ(tahcutpatRampAlongLoop(c.topZ, 0, 0, 0, c.loop, c.enabled, c.length, c.angle, &ramp), ST_OK);
    EXPECT_EQ(ramp, nullptr);
  }
  Trace *ramp = loop.t;
  EXPECT_EQ(tahcutpatRampAlongLoop(100, 0, 0, 0, nullptr, 1, 10, 0.2, &ramp), ST_BAD_ARGS);
  EXPECT_EQ(ramp, nullptr);
  const Point3 start{0, 0, 0};
  EXPECT_EQ(tahcutpatBuildRamp(&start, nullptr, 10, 0.2, loop.t), ST_BAD_ARGS);
}

TEST(TahcutpatBuildRamp, RingIsEmptiedAndPointsCarryTheLoopRecords) {
  bsInitTolerances(1);
  TracePoint base{};
  base.value = 7.5;
  base.normal = {0, 0, 1};
  Trace *loop = testsupport::traceOf(kSquare, base);
  OwnedTrace owner(loop);
  OwnedTrace ring({{1, 2, 3}, {4, 5, 6}});
  const Point3 start{5, 0, 0};
  ASSERT_EQ(tahcutpatBuildRamp(&start, loop, 8.0, kTenDegrees, ring.t), ST_OK);
  const auto records = testsupport::recordsOf(ring.t);
  ASSERT_EQ(records.size(), 3u);
  for (const TracePoint &r : records) {
    EXPECT_EQ(r.value, 7.5);
    EXPECT_EQ(r.normal.z, 1.0);
  }
  EXPECT_EQ(records[0].x, 0.0);  // up the left wall
  EXPECT_NEAR(records[0].y, 8.0 * std::cos(kTenDegrees) - 5.0, 1e-9);
  // An empty loop leaves the ring empty.
  OwnedTrace empty(std::vector<P>{});
  ASSERT_EQ(tahcutpatBuildRamp(&start, empty.t, 8.0, kTenDegrees, ring.t), ST_OK);
  EXPECT_EQ(ringCount(ring.t), 0);
}

TEST(TahcutpatRampStep, StepsShortenedAtTheLengthAndTooShortSteps) {
  OwnedTrace ring(std::vector<P>{});
  TracePoint previous{}, next{};
  previous.z = 1.0;
  next.x = 3.0;
  next.y = 4.0;
  next.value = 2.0;
  next.flags = TRACE_POINT_WALL;
  const Point3 lift{0, 0, 1};
  const double slope = 0.75;  // rise 3.75 over 5: a step of 6.25
  const struct {
    double running, maxLength;
    double endRunning, f;  // fraction of the full step taken
  } cases[] = {
      {0.0, 100.0, 6.25, 1.0},
      {10.0, 16.25, 16.25, 1.0},
      {10.0, 12.5, 12.5, 0.4},
  };
  for (const auto &c : cases) {
    double running = c.running;
    TracePoint out{};
    ASSERT_EQ(tahcutpatRampStep(&previous, &next, slope, &lift, c.maxLength, &running, &out, ring.t), ST_OK);
    EXPECT_DOUBLE_EQ(running, c.endRunning);
    testsupport::expectXYZ(out, 3.0 * c.f, 4.0 * c.f, 1.0 + 3.75 * c.f, 1e-12);
    EXPECT_EQ(out.value, 2.0);
    EXPECT_EQ(out.flags, TRACE_POINT_WALL);
  }
  EXPECT_EQ(ringCount(ring.t), 3);
  double running = 0.0;
  TracePoint out{};
  next = previous;
  next.x += 5e-7;
  EXPECT_EQ(tahcutpatRampStep(&previous, &next, slope, &lift, 10.0, &running, &out, ring.t), ST_DEGENERATE);
  EXPECT_EQ(running, 0.0);
  EXPECT_EQ(ringCount(ring.t), 3);
}

TEST(TahcutpatZigzagRamp, LegsClimbAtTheAngleAlongTheStraightStart) {
  const struct Case {
    const char *name;
    std::vector<P> pass;
    double topZ, height, leg;
    int legs;       // full legs before the top or the height stops the climb
    bool clipped;   // a last, shortened leg ends at topZ
  } cases[] = {
      {"three legs climb the height", {{0, 0}, {20, 0}}, 100, 2.0, 5.0, 3, false},
      {"third leg cut short at the top", {{0, 0}, {20, 0}}, 2.0, 2.0, 5.0, 2, true},
      {"straight start of collinear pieces", {{0, 0}, {2, 0}, {2 + 5e-7, 0}, {6, 0}, {6, 5}}, 100, 1.0, 5.5, 2,
       false},
      {"a straight start just under the leg still does", {{1, 1}, {1, 5.995}, {3, 7}}, 100, 1.0, 5.0, 2, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace pass(c.pass);
    Trace *ramp = nullptr;
    ASSERT_EQ(tahcutpatZigzagRamp(c.topZ, pass.t, c.height, c.leg, kTenDegrees, &ramp), ST_OK);
    OwnedTrace owned(ramp);
    ASSERT_NE(ramp, nullptr);
    auto pts = pointsOf(ramp);
    ASSERT_EQ(pts.size(), size_t(c.legs + 1 + (c.clipped ? 1 : 0)));
    EXPECT_EQ(pts.back(), c.pass.front());
    // Walk up from the pass start: every full leg runs the leg length along the start tangent
    // or back and rises sin(angle) times the leg.
    const double tx = c.pass[1].x - c.pass[0].x, ty = c.pass[1].y - c.pass[0].y, tl = std::hypot(tx, ty);
    for (int i = 0; i < c.legs; ++i) {
      const P &a = pts[pts.size() - 1 - i], &b = pts[pts.size() - 2 - i];
      const double sense = i % 2 == 0 ? 1.0 : -1.0;
      EXPECT_NEAR(b.x - a.x, sense * c.leg * tx / tl, 1e-9);
      EXPECT_NEAR(b.y - a.y, sense * c.leg * ty / tl, 1e-9);
      EXPECT_NEAR(b.z - a.z, c.leg * std::sin(kTenDegrees), 1e-12);
    }
    if (c.clipped) {
      EXPECT_EQ(pts.front().z, c.topZ);
      EXPECT_LT(xy(pts[0], pts[1]), c.leg);
    }
  }
}

TEST(TahcutpatZigzagRamp, NoRamp) {
  OwnedTrace straight({{0, 0}, {20, 0}});
  OwnedTrace bent({{0, 0}, {3, 0}, {3, 5}});
  const struct {
    const char *name;
    const Trace *pass;
    double topZ, height, leg, angle;
  } cases[] = {
      {"rise per leg above the height", straight.t, 100, 0.5, 5, kTenDegrees},
      {"straight start too short", bent.t, 100, 2, 5, kTenDegrees},
      {"leg without length", straight.t, 100, 2, 1e-6, kTenDegrees},
      {"no angle", straight.t, 100, 2, 5, 0.0},
      {"angle of pi", straight.t, 100, 2, 5, kPi},
      {"pass start above the top", straight.t, -1, 2, 5, kTenDegrees},
      {"legs without end", straight.t, 100, 1e9, 5, 1e-12},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Trace *ramp = straight.t;
    EXPECT_EQ(tahcutpatZigzagRamp(c.topZ, c.pass, c.height, c.leg, c.angle, &ramp), ST_OK);
    EXPECT_EQ(ramp, nullptr);
  }
  Trace *ramp = straight.t;
  EXPECT_EQ(tahcutpatZigzagRamp(100, nullptr, 2, 5, kTenDegrees, &ramp), ST_BAD_ARGS);
  EXPECT_EQ(ramp, nullptr);
}

namespace {

// A region of flagged loops with pass groups; owns all of it.
struct RampRegion : testsupport::OwnedRegion {
  using OwnedRegion::OwnedRegion;
  TraceGroup *addGroup(const std::vector<P> &pass) {
    auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    group->next = group->prev = group;
    TraceListNode *n = nullptr;
    EXPECT_EQ(traceListCreateNode(testsupport::traceOf(pass), &n), ST_OK);
    n->motionType = 101;
    bslistAppend(n, &group->traces);
    bslistAppend(group, &node.groups);
    return group;
  }
};

std::vector<TraceListNode *> passesOf(TraceGroup *group) { return bslistRecords<TraceListNode>(group->traces); }

std::vector<P> flagged(std::vector<P> points, int flags = 1) {
  for (P &p : points) p.flags = flags;
  return points;
}

// Boundary 0..40 flagged 1 except its top right corner; an island 15..25 flagged 1.
std::vector<P> boundary() {
  auto b = flagged(testsupport::rectOf(0, 0, 40, 40));
  b[2].flags = 0;
  return b;
}
const std::vector<P> kIsland = flagged(testsupport::reversedOf(testsupport::rectOf(15, 15, 25, 25)));

}  // namespace

TEST(TahcutpatAddRamps, RampsOnTheLoopsThePassesStartOn) {
  bsInitTolerances(1);
  RampRegion region(boundary(), {kIsland});
  TraceGroup *wall = region.addGroup({{10, 0}, {30, 0}, {30, 10}});
  TraceGroup *island = region.addGroup({{15, 20}, {15, 16}, {10, 16}});
  TraceGroup *open = region.addGroup({{30, 30}, {35, 30}});
  TraceGroup *unflagged = region.addGroup({{40, 20}, {40, 30}});
  ASSERT_EQ(tahcutpatAddRamps(2.0, 1, 5.0, kTenDegrees, 2.0, &region.node), ST_OK);
  EXPECT_EQ(passesOf(open).size(), 1u);
  EXPECT_EQ(passesOf(unflagged).size(), 1u);
  const auto w = passesOf(wall);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0]->motionType, 108);
  // The island pass starts too short for a zigzag: the ramp runs along the island's wall, inside
  // the region, and climbs the height at the angle.
  const auto i = passesOf(island);
  ASSERT_EQ(i.size(), 2u);
  EXPECT_EQ(i[0]->motionType, 107);
  checkRamp(i[0]->trace, region.islands[0]->trace,
            {{15, 20}, kTenDegrees, 2.0 / std::sin(kTenDegrees), 2.0, false});
  testsupport::Shape shape;
  for (const P &p : boundary()) shape.outer.push_back({p.x, p.y});
  shape.boxes.push_back(testsupport::flatRectOf(15, 15, 25, 25));
  for (const P &p : pointsOf(i[0]->trace))
    EXPECT_TRUE(shape.inMaterial(p.x, p.y) || shape.wallDistance(p.x, p.y) <= 1e-9) << p;
}

TEST(TahcutpatAddRamps, ZigzagOrRampAlongTheLoop) {
  bsInitTolerances(1);
  const struct {
    const char *name;
    int zigzag;
    double angle, height;
    int32_t code;  // 0: no ramp
  } cases[] = {
      {"zigzag", 1, kTenDegrees, 2.0, 108},
      {"no zigzag asked", 0, kTenDegrees, 2.0, 107},
      {"rise per leg above the height: along the loop", 1, kTenDegrees, 0.5, 107},
      {"flat angle: zigzag still", 1, 0.0009, 0.02, 108},
      {"flat angle: no loop ramp", 0, 0.0009, 0.02, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RampRegion region(boundary());
    TraceGroup *g = region.addGroup({{10, 0}, {30, 0}});
    ASSERT_EQ(tahcutpatAddRamps(100.0, c.zigzag, 5.0, c.angle, c.height, &region.node), ST_OK);
    const auto passes = passesOf(g);
    ASSERT_EQ(passes.size(), c.code ? 2u : 1u);
    if (!c.code) continue;
    EXPECT_EQ(passes[0]->motionType, c.code);
    const auto ramp = pointsOf(passes[0]->trace);
    EXPECT_NEAR(ramp.front().z, c.height, c.code == 108 ? 5.0 * std::sin(c.angle) : 1e-9);
    testsupport::expectXYZ(ramp.back(), 10, 0, 0);
  }
  EXPECT_EQ(tahcutpatAddRamps(100.0, 1, 5.0, kTenDegrees, 2.0, nullptr), ST_OK);
}

TEST(TahcutpatAddRampsTree, RegionsInsideIslandsGetRampsToo) {
  bsInitTolerances(1);
  auto newNode = [](const std::vector<P> &loop) {
    TraceNest *n = bslistNewRecord<TraceNest>();
    n->trace = testsupport::traceOf(loop);
    return n;
  };
  auto addPass = [](TraceNest *node, const std::vector<P> &pass) {
    TraceGroup *group = bslistNewRecord<TraceGroup>();
    TraceListNode *n = nullptr;
    EXPECT_EQ(traceListCreateNode(testsupport::traceOf(pass), &n), ST_OK);
    bslistAppend(n, &group->traces);
    bslistAppend(group, &node->groups);
    return group;
  };
  TraceNest *outer = newNode(flagged(testsupport::rectOf(0, 0, 30, 30)));
  TraceNest *island = newNode(flagged(testsupport::reversedOf(testsupport::rectOf(10, 10, 20, 20))));
  TraceNest *inner = newNode(flagged(testsupport::rectOf(12, 12, 18, 18)));
  bslistAppend(inner, &island->children);
  bslistAppend(island, &outer->children);
  BsList tree = nullptr;
  bslistAppend(outer, &tree);
  TraceGroup *a = addPass(outer, {{5, 0}, {25, 0}});
  TraceGroup *b = addPass(inner, {{12, 13}, {12, 17}});
  ASSERT_EQ(tahcutpatAddRampsTree(100.0, 0, 5.0, kTenDegrees, 1.0, tree), ST_OK);
  EXPECT_EQ(passesOf(a).size(), 2u);
  ASSERT_EQ(passesOf(b).size(), 2u);
  checkRamp(passesOf(b)[0]->trace, inner->trace, {{12, 13}, kTenDegrees, 1.0 / std::sin(kTenDegrees), 100, false});
  for (TraceNest *n : {outer, island, inner}) {
    ringFree(&n->trace);
    traceFreeNestList(&n->groups);
  }
  std::free(inner);
  std::free(island);
  std::free(outer);
}

TEST(TahcutpatExtendPassStarts, StartsFlaggedFourMoveBackUnlessTheyGouge) {
  bsInitTolerances(1);
  // A plate at 0 with a block rising to 5 over x in [-10, -2].
  std::vector<testsupport::Triangle3> part;
  testsupport::addRectangle(part, -30, -30, 30, 40, 0);
  const auto block = testsupport::boxTriangles(-10, -5, -1, -2, 5, 5);
  part.insert(part.end(), block.begin(), block.end());
  testsupport::MillJob job(part, 2, 0, 0.01, 1);
  ElemArray *projected = nullptr, *points = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(ProjPoint)), 100, 100, &projected), ST_OK);
  ASSERT_EQ(arrayCreateElem(int(sizeof(Point3)), 2, 2, &points), ST_OK);
  SegmentProjector *query = nullptr;
  ASSERT_EQ(projCreateSegmentProjector(job.proj, projected, projAppendPoint, nullptr, &query), ST_OK);
  const struct {
    const char *name;
    bool withProjector;
    std::vector<P> pass;
    P start;  // the first point afterwards
  } cases[] = {
      {"extended", true, {{0, 20, 0, 4}, {10, 20}}, {-3, 20, 0, 4}},
      {"extended along a slanted start", false, {{0, 0, 0, 4}, {3, 4}}, {-1.8, -2.4, 0, 4}},
      {"into the block", true, {{0, 0, 0, 4}, {10, 0}}, {0, 0, 0, 4}},
      {"into the block, nothing to check against", false, {{0, 0, 0, 4}, {10, 0}}, {-3, 0, 0, 4}},
      {"start on a loop (flags 3)", false, {{0, 20, 0, 3}, {10, 20}}, {0, 20, 0, 3}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RampRegion region(testsupport::rectOf(-40, -40, 40, 40));
    TraceGroup *g = region.addGroup(c.pass);
    ASSERT_EQ(tahcutpatExtendPassStarts(c.withProjector ? query : nullptr, projected, 3.0, points, &region.node),
              ST_OK);
    const auto pts = pointsOf(passesOf(g)[0]->trace);
    testsupport::expectXYZ(pts[0], c.start.x, c.start.y, c.start.z, 1e-12);
    EXPECT_EQ(pts[0].flags, c.start.flags);
    EXPECT_EQ(pts[1], c.pass[1]);
  }
  EXPECT_EQ(tahcutpatExtendPassStarts(query, projected, 3.0, points, nullptr), ST_OK);
  projFreeSegmentProjector(&query);
  arrayFree(projected);
  arrayFree(points);
}
