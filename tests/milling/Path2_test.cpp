// The 2½-axis region frame: output order of levels and finishing passes, clearance, top height,
// abort and argument checks. The frame runs with a level builder of the test that cuts each
// level once round its outer loop, so that the order can be read back from the output.

#include "milling/Path2.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/taftrace.h"
#include "support/cls_build.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

using testsupport::P;
using testsupport::setField;

// One pass group holding a line from (x, y, z) to (x + 1, y, z).
TraceGroup *lineGroup(double x, double y, double z) {
  auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  group->next = group->prev = group;
  const Point3 a{x, y, z}, b{x + 1, y, z};
  EXPECT_EQ(traceListCreateLine(&a, &b, &group->traces, nullptr), ST_OK);
  return group;
}

// A node over a copy of the loop (owned by `owner`), carrying one pass group.
TraceNest *nodeWithGroup(const Trace *loop, TraceList *owner, TraceGroup *group) {
  Trace *copy = nullptr;
  EXPECT_EQ(traceCopy(loop, &copy), ST_OK);
  EXPECT_EQ(traceListAppendTrace(copy, owner), ST_OK);
  auto *node = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  node->next = node->prev = node;
  node->trace = copy;
  node->groups = group;
  return node;
}

// A level of area `x` (0 or 10) at z: a roughing pass at y 0 and, with finishing, a finishing
// pass at y 5 in the second nest list (whose node owns its loop).
PassRecord *level(double x, double z, bool finishing) {
  auto *r = static_cast<PassRecord *>(std::calloc(1, sizeof(PassRecord)));
  r->next = r->prev = r;
  r->z = z;
  testsupport::OwnedTrace loop(testsupport::rectOf(x, 0, x + 4, 4, z));
  r->nest = nodeWithGroup(loop.t, &r->loops, lineGroup(x, 0, z));
  if (finishing) {
    TraceList own = nullptr;
    TraceNest *node = nodeWithGroup(loop.t, &own, lineGroup(x, 5, z));
    // The second nest owns its loop: take it off the list without freeing it.
    auto *item = static_cast<TraceListNode *>(own);
    item->trace = nullptr;
    traceFreeList(&own);
    r->secondNest = node;
  }
  return r;
}

// "A0", "B-1f": area, level and finishing mark of every pass in the order of the output.
std::vector<std::string> passOrder(const ClsList *list) {
  std::vector<std::string> out;
  for (const auto &m : testsupport::pathMoves(list)) {
    if (m.motion != MOTION_CUT) continue;
    const double x = m.p.x;
    if (x != 1.0 && x != 11.0) continue;   // pass ends only
    std::string s = x < 5 ? "A" : "B";
    s += std::to_string(int(std::lround(m.p.z)));
    if (m.p.y == 5.0) s += "f";
    out.push_back(s);
  }
  return out;
}

TEST(Path2WriteLevels, OrderOfLevelsAndFinishing) {
  using V = std::vector<std::string>;
  const struct Case {
    const char *name;
    std::vector<double> a, b;
    int mopType, depthFirst, finishing, deferred;
    V expected;
  } cases[] = {
      // Equal next levels: the area just cut goes on.
      {"equal", {0, -1, -2}, {0, -1, -2}, 34, 0, 0, 0, V{"A0", "B0", "B-1", "A-1", "A-2", "B-2"}},
      {"unequal", {0, -2}, {-1, -3}, 34, 0, 0, 0, V{"A0", "B-1", "A-2", "B-3"}},
      {"depth first", {0, -1}, {0, -1}, 34, 1, 0, 0, V{"A0", "A-1", "B0", "B-1"}},
      {"finishing per level", {0, -1}, {0}, 60, 0, 1, 0, V{"A0", "A0f", "B0", "B0f", "A-1", "A-1f"}},
      {"finishing deferred", {0, -1}, {0}, 61, 0, 1, 1, V{"A0", "B0", "A-1", "A0f", "B0f", "A-1f"}},
      {"deferred depth first", {0, -1}, {0}, 60, 1, 1, 1, V{"A0", "A-1", "A0f", "A-1f", "B0", "B0f"}},
      {"depth first per level", {0, -1}, {0}, 60, 1, 1, 0, V{"A0", "A0f", "A-1", "A-1f", "B0", "B0f"}},
      {"finishing off", {0}, {0}, 60, 0, 0, 0, V{"A0", "B0"}},
      {"pocketing finishes only deferred", {0}, {0}, 34, 0, 1, 0, V{"A0", "B0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PtrArray *levels = nullptr;
    ASSERT_EQ(arrayCreatePtr(2, 2, &levels), ST_OK);
    for (const auto *area : {&c.a, &c.b}) {
      BsList ring = nullptr;
      for (double z : *area) bslistAppend(level(area == &c.a ? 0 : 10, z, c.finishing), &ring);
      ASSERT_EQ(arrayAppendPtr(ring, levels), ST_OK);
    }
    testsupport::OwnedCls list;
    ASSERT_EQ(Path2WriteLevels(c.mopType, c.depthFirst, c.finishing, c.deferred, 10.0, levels, list.list), ST_OK);
    EXPECT_EQ(passOrder(list.list), c.expected);
    for (int i = 0; i < levels->count; ++i) EXPECT_EQ(levels->data[i], nullptr) << "area " << i << " not emptied";
    arrayFree(levels);
  }
  testsupport::OwnedCls list;
  EXPECT_EQ(Path2WriteLevels(34, 0, 0, 0, 10.0, nullptr, list.list), ST_NULL_REF);
}

TEST(Path2GetFinishStepover, ByDistanceOrPercentOfTheCuttingDiameter) {
  auto tool = testsupport::standardMillTool(4.0, 0.0);
  const struct {
    int type;
    double distance, percent;
    int status;
    double expected;
  } cases[] = {
      {1, 0.75, 0, ST_OK, 0.75},
      {2, 0, 25, ST_OK, 1.0},
      {1, 1e-15, 25, -61, 0},
      {2, 5, 0, -61, 0},
      {0, 5, 25, -61, 0},
      {3, 5, 25, -61, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    MillCutParams cut{};
    setField(&cut, 56, int32_t(c.type));
    setField(&cut, 232, c.percent);
    setField(&cut, 240, c.distance);
    double step = -1;
    EXPECT_EQ(Path2GetFinishStepover(&cut, tool.get(), &step), c.status);
    if (c.status == ST_OK) {
      EXPECT_NEAR(step, c.expected, 1e-12);
    }
  }
}

// --- The frame -----------------------------------------------------------------------------

struct Regions {
  TraceList list = nullptr;
  explicit Regions(const std::vector<std::vector<P>> &loops) {
    for (const auto &l : loops) EXPECT_EQ(traceListAppendTrace(testsupport::traceOf(l), &list), ST_OK);
  }
  ~Regions() { traceFreeList(&list); }
};

struct Recorded {
  int calls = 0;
  int abortAt = -1;
  std::vector<double> levels;
};

// Cuts the level once round its outer loop.
int roundOuterLoop(const Path2LevelJob *, TraceList *loops, PassRecord *level, void *data) {
  auto *rec = static_cast<Recorded *>(data);
  if (rec->calls++ == rec->abortAt) SetUserAbort();
  rec->levels.push_back(level->z);
  EXPECT_NE(*loops, nullptr);
  auto *node = static_cast<TraceNest *>(level->nest);
  if (!node) return ST_OK;
  auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  group->next = group->prev = group;
  Trace *copy = nullptr;
  int status = traceCopy(node->trace, &copy);
  if (status == ST_OK) status = traceListAppendTrace(copy, &group->traces);
  bslistAppend(group, &node->groups);
  return status;
}

struct FrameJob {
  testsupport::MillToolPtr tool = testsupport::standardMillTool(2.0, 0.0);
  MillCutParams cut{};
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  testsupport::OwnedCls list;
  Recorded recorded;
  Path2Driver driver{};

  FrameJob() {
    setField(&cut, 8, 0.01);
    setField(&cut, 16, 0.01);
    setField(&cut, 744, 2.0);   // rough depth
    setField(&cut, 304, 1.0);   // per cut
    clearance.mode = 3;
    clearance.absolute = 5;
    driver.mopType = 34;
    driver.entryMopType = 34;
    driver.prepareFlags = 4;
    driver.buildLevel = roundOuterLoop;
    driver.data = &recorded;
  }
  int run(TraceList regions, Proj **proj = nullptr) {
    Path2Inputs in{nullptr, nullptr, nullptr, tool.get(), &cut, &engRet, &clearance, proj, regions, list.list};
    return Path2RunFrame(&driver, &in);
  }
};

// Area and level of every cut round a loop: "A-1" for the loop round [0, 4] at z -1.
std::vector<std::string> loopOrder(const ClsList *list) {
  std::vector<std::string> out;
  for (const auto &m : testsupport::pathMoves(list)) {
    if (m.motion != MOTION_CUT) continue;
    if (m.p.y != 4.0 || (m.p.x != 4.0 && m.p.x != 14.0)) continue;   // one corner of each loop
    out.push_back(std::string(m.p.x < 5 ? "A" : "B") + std::to_string(int(std::lround(m.p.z))));
  }
  return out;
}

// The same with the area cut first called X and the other Y, for areas of equal standing whose
// order in the area list is the nesting's.
std::vector<std::string> relabelled(std::vector<std::string> order) {
  if (order.empty()) return order;
  const char first = order[0][0];
  for (auto &s : order) s[0] = s[0] == first ? 'X' : 'Y';
  return order;
}

TEST(Path2Frame, TwoAreasLevelFirstAndDepthFirst) {
  using V = std::vector<std::string>;
  const struct {
    double zA, zB;
    int depthFirst;
    V expected;
  } cases[] = {
      {0, 0, 0, V{"X-1", "Y-1", "Y-2", "X-2"}},
      {0, -1, 0, V{"X-1", "X-2", "Y-2", "Y-3"}},   // the area just cut wins the tie at -2
      {0, 0, 1, V{"X-1", "X-2", "Y-1", "Y-2"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.zB << " depth first " << c.depthFirst);
    FrameJob job;
    setField(&job.cut, 324, int32_t(c.depthFirst));
    Regions regions({testsupport::rectOf(0, 0, 4, 4, c.zA), testsupport::rectOf(10, 0, 14, 4, c.zB)});
    ASSERT_EQ(job.run(regions.list), ST_OK);
    EXPECT_EQ(relabelled(loopOrder(job.list.list)), c.expected);
  }
}

double highestPoint(const ClsList *list) {
  double z = -DBL_MAX;
  for (const auto &m : testsupport::pathMoves(list)) z = std::max(z, m.p.z);
  return z;
}

TEST(Path2Frame, ClearanceRaisedAboveTheRegions) {
  // Clearance 5 absolute; a region at 7 raises it to 7 plus the tool reach (radius 1).
  const struct {
    double regionZ, clearance;
  } cases[] = {{0, 5}, {7, 8}};
  for (const auto &c : cases) {
    FrameJob job;
    Regions regions({testsupport::rectOf(0, 0, 4, 4, c.regionZ), testsupport::rectOf(10, 0, 14, 4, c.regionZ)});
    ASSERT_EQ(job.run(regions.list), ST_OK);
    EXPECT_NEAR(highestPoint(job.list.list), c.clearance, 1e-9) << "region at " << c.regionZ;
  }
}

TEST(Path2Frame, TopHeightOverLowerRegions) {
  FrameJob job;
  setField(&job.cut, 328, int32_t(1));
  setField(&job.cut, 336, 0.0);
  Regions regions({testsupport::rectOf(0, 0, 4, 4, -3), testsupport::rectOf(10, 0, 14, 4, -5)});
  ASSERT_EQ(job.run(regions.list), ST_OK);
  EXPECT_EQ(job.recorded.levels, (std::vector<double>{-1, -2, -1, -2}));
  EXPECT_EQ(relabelled(loopOrder(job.list.list)), (std::vector<std::string>{"X-1", "Y-1", "Y-2", "X-2"}));
}

TEST(Path2Frame, IslandTopsBecomeLevels) {
  FrameJob job;
  setField(&job.cut, 360, int32_t(1));
  // An island standing 0.5 below the top of its region.
  Regions regions({testsupport::rectOf(0, 0, 4, 4, 0), testsupport::rectOf(1, 1, 2, 2, -0.5)});
  ASSERT_EQ(job.run(regions.list), ST_OK);
  ASSERT_EQ(job.recorded.levels.size(), 3u);
  EXPECT_NEAR(job.recorded.levels[0], -0.5 + 1e-5, 1e-12);
}

TEST(Path2Frame, AbortEmptiesTheListAndFreesTheProjection) {
  testsupport::MillJob mill(testsupport::boxTriangles(-1, -1, -5, 15, 5, -4), 2.0, 0.0, 0.01, 1.0);
  FrameJob job;
  job.recorded.abortAt = 1;
  Regions regions({testsupport::rectOf(0, 0, 4, 4, 0), testsupport::rectOf(10, 0, 14, 4, 0)});
  EXPECT_EQ(job.run(regions.list, &mill.proj), ST_ABORTED);
  EXPECT_EQ(job.recorded.calls, 2);
  EXPECT_TRUE(testsupport::pathMoves(job.list.list).empty());
  EXPECT_EQ(mill.proj, nullptr);
  EXPECT_FALSE(IsBusy());
}

TEST(Path2Frame, RefusesMissingInputsAndTolerance) {
  FrameJob job;
  Regions regions({testsupport::rectOf(0, 0, 4, 4, 0)});
  EXPECT_EQ(job.run(nullptr), ST_BAD_ARGS);
  setField(&job.cut, 8, 5e-7);
  EXPECT_EQ(job.run(regions.list), ST_BAD_TOLERANCE);
  EXPECT_EQ(job.recorded.calls, 0);
  EXPECT_TRUE(testsupport::pathMoves(job.list.list).empty());
}

}  // namespace

// --- The shared level builders through the frame -----------------------------------------

int pocketLevel(const Path2LevelJob *job, TraceList *loops, PassRecord *level, void *) {
  double offset = 0;
  return Path2PocketLevel(job->entryKind, job->passTolerance, level->z, job->toolReach, job->stepover,
                          job->clearanceZ, job->cutAngle, job->fields->stock, job->cut, job->engRet, job->clearance,
                          job->tool, job->entryExit, loops, &offset, level);
}

int profileLevel(const Path2LevelJob *job, TraceList *loops, PassRecord *level, void *data) {
  ElemArray *work = static_cast<ElemArray *>(data);
  return Path2ProfileLevel(35, 0, 0, job->fields->cutDirection, job->fields->startPoint, 0, job->passTolerance,
                           job->toolReach, 1.0, 2, 0.5, 1, job->fields->stock, work, job->cut, job->tool,
                           job->entryExit, loops, nullptr, level);
}

double distanceToRect(const Point3 &p, double x0, double y0, double x1, double y1) {
  const double dx = std::max({x0 - p.x, 0.0, p.x - x1});
  const double dy = std::max({y0 - p.y, 0.0, p.y - y1});
  return std::hypot(dx, dy);
}

TEST(Path2PocketLevel, CutsAtTheLevelsInsideTheWallsAndOffTheIsland) {
  for (int pattern : {0, 1}) {
    for (int engage : {0, 2, 7}) {
      SCOPED_TRACE(testing::Message() << "pattern " << pattern << " engage " << engage);
      FrameJob job;
      job.driver.buildLevel = pocketLevel;
      job.driver.data = nullptr;
      job.driver.usesStepover = 1;
      setField(&job.cut, 64, int32_t(1));
      setField(&job.cut, 72, 0.8);
      setField(&job.cut, 280, int32_t(pattern));
      setField(&job.engRet, 144, int32_t(engage));
      setField(&job.engRet, 160, 0.5);
      setField(&job.engRet, 168, 2.0);
      setField(&job.engRet, 176, 10.0);
      Regions regions({testsupport::rectOf(0, 0, 20, 20, 0), testsupport::rectOf(8, 8, 12, 12, 0)});
      ASSERT_EQ(job.run(regions.list), ST_OK);
      int cuts = 0;
      std::set<long> levels;
      for (const auto &m : testsupport::pathMoves(job.list.list)) {
        if (m.motion == MOTION_TRANSFER || m.motion == MOTION_ENGAGE || m.motion == MOTION_RETRACT ||
            m.motion == MOTION_APPROACH || m.motion == MOTION_DEPART || m.p.z > 4.9)
          continue;
        EXPECT_GE(std::min({m.p.x, m.p.y, 20 - m.p.x, 20 - m.p.y}), 1 - 0.01) << m.p.x << " " << m.p.y;
        EXPECT_GE(distanceToRect(m.p, 8, 8, 12, 12), 1 - 0.01) << m.p.x << " " << m.p.y;
        if (m.motion == MOTION_CUT) {
          ++cuts;
          levels.insert(std::lround(m.p.z * 1000));
        }
      }
      EXPECT_GT(cuts, 20);
      EXPECT_EQ(levels, (std::set<long>{-1000, -2000}));
    }
  }
}

TEST(Path2ProfileLevel, PassesRoundTheLoopAtTheToolRadius) {
  FrameJob job;
  job.driver.mopType = 35;
  job.driver.entryMopType = 35;
  job.driver.prepareFlags = 1;
  job.driver.buildLevel = profileLevel;
  job.driver.data = nullptr;
  setField(&job.engRet, 4, int32_t(4));   // straight lead-in
  setField(&job.engRet, 16, 1.0);
  setField(&job.engRet, 24, 45.0);
  Regions regions({testsupport::rectOf(0, 0, 10, 10, 0)});
  ASSERT_EQ(job.run(regions.list), ST_OK);
  int cuts = 0, leads = 0;
  for (const auto &m : testsupport::pathMoves(job.list.list)) {
    if (m.p.z > -0.5) continue;
    const double d = distanceToRect(m.p, 0, 0, 10, 10);
    if (m.motion == MOTION_CUT) {
      ++cuts;
      // The contour pass at the radius, the further passes one and two steps out.
      EXPECT_GE(d, 1 - 0.01);
      EXPECT_LE(d, 1 + 2 * 1.0 + 0.01);
    }
    if (m.motion == MOTION_ENGAGE_111) {
      ++leads;
      EXPECT_GE(d, 1 - 0.01);
    }
  }
  EXPECT_GT(cuts, 8);
  EXPECT_GT(leads, 0);
}

TEST(Path2Frame, DepthFromThePartUnderEachArea) {
  // Floors at -2 (x below 10) and -3.5 beyond; one area over each.
  testsupport::MillJob mill(testsupport::heightField(-2, -2, 22, 8, 48, 20,
                                                     [](double x, double) { return x < 10 ? -2.0 : -3.5; }),
                            2.0, 0.0, 0.01, 1.0);
  FrameJob job;
  setField(&job.cut, 452, int32_t(1));
  setField(&job.cut, 744, 0.0);    // no rough depth of its own: the model gives it
  setField(&job.cut, 736, 0.5);    // finish depth
  setField(&job.cut, 312, 0.5);
  setField(&job.cut, 324, int32_t(1));
  Regions regions({testsupport::rectOf(1, 1, 7, 5, 0), testsupport::rectOf(13, 1, 19, 5, 0)});
  ASSERT_EQ(job.run(regions.list, &mill.proj), ST_OK);
  EXPECT_EQ(mill.proj, nullptr);
  // Each area steps down to its own floor, the last step being the finish depth.
  // The builder sees the areas one after the other, each from its top down.
  std::vector<double> a, b;
  for (double z : job.recorded.levels) (b.empty() && (a.empty() || z < a.back()) ? a : b).push_back(z);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  std::vector<double> lasts{a.back(), b.back()};
  std::sort(lasts.begin(), lasts.end());
  EXPECT_NEAR(lasts[0], -3.5, 1e-4);
  EXPECT_NEAR(lasts[1], -2.0, 1e-4);
  for (const auto *levels : {&a, &b}) {
    double above = 0;
    for (double z : *levels) {
      EXPECT_LE(above - z, 1.0 + 1e-9);
      above = z;
    }
  }
}
