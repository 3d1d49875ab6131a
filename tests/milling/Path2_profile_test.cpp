// The pieces of the profiling drivers: region curves as areas of their own, and the wall bands of
// advanced profiling judged by what they must cover.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/bslist.h"
#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/Path2.h"
#include "milling/proj.h"
#include "support/cls_build.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/proj_part.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

TEST(Path2GetWallPassCounts, BandsCoverTheirWidths) {
  const struct {
    int finalOnly, last;
    double roughWidth, roughStep, finishWidth, finishStep;
    int roughCount;
    double roughStep_;
    int finishCount;
    double finishStep_;
  } cases[] = {
      // both bands: four steps of 0.25 (five passes) and two of 0.1 (three passes)
      {0, 0, 1.0, 0.3, 0.2, 0.1, 5, 0.25, 3, 0.1},
      {1, 1, 1.0, 0.3, 0.2, 0.1, 5, 0.25, 3, 0.1},
      // above the last level one band covers 1.2 at about 0.25: five steps of 0.24
      {1, 0, 1.0, 0.3, 0.2, 0.1, 6, 0.24, 0, 0.0},
      // no width, no passes, not even the one at offset 0
      {0, 0, 0.0, 0.5, 0.0, 0.5, 0, 0.0, 0, 0.0},
      // a negative width is no band
      {0, 0, -1.0, 0.3, 0.0, 0.1, 0, 0.0, 0, 0.0},
      {0, 0, -1.0, 0.3, 0.2, 0.1, 0, 0.0, 3, 0.1},
      // a step of 0 (or below) makes no band
      {0, 0, 1.0, 0.0, 0.2, 0.1, 0, 0.0, 3, 0.1},
      {0, 0, 1.0, -0.3, 0.2, 0.1, 0, 0.0, 3, 0.1},
      {1, 0, 1.0, 0.0, 0.2, 0.1, 0, 0.0, 0, 0.0},
      // a step wider than the band: one step, two passes
      {0, 0, 0.4, 1.0, 0.0, 0.0, 2, 0.4, 0, 0.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.finalOnly << c.last << " rough " << c.roughWidth << "/" << c.roughStep
                                    << " finish " << c.finishWidth << "/" << c.finishStep);
    int rc = -1, fc = -1;
    double rs = -1, fs = -1;
    ASSERT_EQ(Path2GetWallPassCounts(c.finalOnly, c.last, c.roughWidth, c.roughStep, c.finishWidth, c.finishStep,
                                     &rc, &rs, &fc, &fs),
              ST_OK);
    EXPECT_EQ(rc, c.roughCount);
    EXPECT_NEAR(rs, c.roughStep_, 1e-12);
    EXPECT_EQ(fc, c.finishCount);
    EXPECT_NEAR(fs, c.finishStep_, 1e-12);
    // Independent of the table: the passes of a band span its width (or both widths above the
    // last level) and never step wider than asked.
    const bool merged = c.finalOnly && !c.last;
    if (rc > 0) {
      EXPECT_NEAR((rc - 1) * rs, c.roughWidth + (merged ? c.finishWidth : 0.0), 1e-9);
      EXPECT_LE(rs, c.roughStep + 1e-12);
    }
    if (fc > 0) {
      EXPECT_NEAR((fc - 1) * fs, c.finishWidth, 1e-9);
      EXPECT_LE(fs, c.finishStep + 1e-12);
    }
    EXPECT_GE(rc, 0);
    EXPECT_GE(fc, 0);
  }
}

TEST(Path2GetWallPassCounts, RefusesRunawayBandsAndMissingOutputs) {
  int rc = 7, fc = 7;
  double rs = 7, fs = 7;
  EXPECT_EQ(Path2GetWallPassCounts(0, 0, 1e9, 1e-6, 0.2, 0.1, &rc, &rs, &fc, &fs), ST_BAD_ARGS);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(fc, 0);
  EXPECT_EQ(rs, 0.0);
  EXPECT_EQ(fs, 0.0);
  EXPECT_EQ(Path2GetWallPassCounts(1, 0, 1.0, 1e-7, 1e9, 0.1, &rc, &rs, &fc, &fs), ST_BAD_ARGS);
  EXPECT_EQ(Path2GetWallPassCounts(0, 0, 1.0, 0.3, 0.2, 0.1, nullptr, &rs, &fc, &fs), ST_BAD_ARGS);
}

int groupCount(BsList groups) { return groups ? bslistCount(groups) : 0; }

TEST(Path2BuildRegionGroups, EveryCurveItsOwnAreaOrAllInOne) {
  for (const int perRegion : {1, 0}) {
    SCOPED_TRACE(perRegion);
    TraceList regions = nullptr;
    Trace *traces[3] = {};
    for (int i = 0; i < 3; ++i) {
      traces[i] = testsupport::traceOf(testsupport::rectOf(10.0 * i, 0, 10.0 * i + 5, 5, 0));
      ASSERT_EQ(traceListAppendTrace(traces[i], &regions), ST_OK);
    }
    BsList root = nullptr;
    ASSERT_EQ(Path2BuildRegionGroups(perRegion, &regions, &root), ST_OK);
    ASSERT_NE(root, nullptr);
    auto *nest = static_cast<TraceNest *>(root);
    EXPECT_EQ(bslistCount(root), 1);
    EXPECT_EQ(nest->trace, nullptr);
    ASSERT_EQ(groupCount(nest->groups), perRegion ? 3 : 1);
    // The traces, in order, now belong to the groups.
    int k = 0;
    auto *group = static_cast<TraceGroup *>(nest->groups);
    do {
      auto *head = static_cast<TraceListNode *>(group->traces);
      ASSERT_NE(head, nullptr);
      auto *node = head;
      do {
        ASSERT_LT(k, 3);
        EXPECT_EQ(node->trace, traces[k++]);
        node = node->next;
      } while (node != head);
      group = group->next;
    } while (group != nest->groups);
    EXPECT_EQ(k, 3);
    if (perRegion) {
      auto *head = static_cast<TraceListNode *>(regions);
      ASSERT_NE(head, nullptr);
      auto *node = head;
      do {
        EXPECT_EQ(node->trace, nullptr);
        node = node->next;
      } while (node != head);
    } else {
      EXPECT_EQ(regions, nullptr);
    }
    traceFreeList(&regions);
    EXPECT_EQ(traceFreeNestTree(&root), ST_OK);
  }
}

TEST(Path2BuildRegionGroups, RefusesNoList) {
  BsList root = reinterpret_cast<BsList>(&root);
  TraceList empty = nullptr;
  EXPECT_EQ(Path2BuildRegionGroups(1, nullptr, &root), ST_NULL_REF);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(Path2BuildRegionGroups(0, &empty, &root), ST_NULL_REF);
  EXPECT_EQ(Path2BuildRegionGroups(1, &empty, nullptr), ST_BAD_ARGS);
}

}  // namespace

namespace {

using testsupport::setField;

constexpr double kRadius = 1.0;

// Signed XY distance to the 10 x 10 square at the origin: negative inside.
double squareDistance(const Point3 &p) {
  const double dx = std::max(-p.x, p.x - 10), dy = std::max(-p.y, p.y - 10);
  if (dx <= 0 && dy <= 0) return std::max(dx, dy);
  return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
}

template <typename T>
T blockField(const void *block, size_t offset) {
  T v{};
  std::memcpy(&v, static_cast<const unsigned char *>(block) + offset, sizeof v);
  return v;
}

struct ProfileJob {
  testsupport::MillToolPtr tool = testsupport::standardMillTool(2 * kRadius, 0.0);
  MillCutParams cut{};
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  testsupport::OwnedCls list;
  TraceList regions = nullptr;

  explicit ProfileJob(const std::vector<testsupport::P> &curve = testsupport::rectOf(0, 0, 10, 10)) {
    setField(&cut, 8, 0.01);
    setField(&cut, 16, 0.01);
    setField(&cut, 744, 2.0);     // rough depth
    setField(&cut, 304, 1.0);     // per cut
    setField(&engRet, 4, int32_t(3));
    setField(&engRet, 72, int32_t(3));
    clearance.mode = 3;
    clearance.absolute = 5;
    list.post("MODE", "UNIT,1").start();
    EXPECT_EQ(traceListAppendTrace(testsupport::traceOf(curve), &regions), ST_OK);
  }
  ~ProfileJob() { traceFreeList(&regions); }
  int profile() {
    return Path2Profiling(0.0, nullptr, nullptr, nullptr, tool.get(), &cut, &engRet, &clearance, nullptr, regions,
                          list.list);
  }
  int advanced() {
    return Path2AdvancedProfiling(0.0, nullptr, nullptr, nullptr, tool.get(), &cut, &engRet, &clearance, nullptr,
                                  regions, list.list);
  }
  std::vector<testsupport::PathMove> cuts() const {
    std::vector<testsupport::PathMove> out;
    for (const auto &m : testsupport::pathMoves(list.list))
      if (m.motion == MOTION_CUT) out.push_back(m);
    return out;
  }
  // The post words in list order, "MAJOR/minor".
  std::vector<std::string> postWords() const {
    std::vector<std::string> out;
    auto *head = static_cast<const ClsRecord *>(list.list->records);
    const ClsRecord *r = head;
    if (r) do {
        if (r->type == CLS_POST_WORD) {
          const auto *w = static_cast<const ClsPostWord *>(r->payload);
          out.push_back(std::string(w->major) + "/" + w->minor);
        }
        r = r->next;
      } while (r != head);
    return out;
  }
};

// The distances of the passes from the square (rounded to 0.01; negative inside).
std::set<long> passOffsets(const std::vector<testsupport::PathMove> &cuts) {
  std::set<long> out;
  for (const auto &m : cuts) out.insert(std::lround(squareDistance(m.p) * 100));
  return out;
}

TEST(Path2Profiling, WallPassesOnTheChosenSideStepInTowardsTheCurve) {
  const struct {
    const char *name;
    int side;  // 0 right (outside the counter-clockwise square), 1 left
    double width, step, stock;
    int passCount;
    std::set<long> offsets;  // hundredths, negative inside
  } cases[] = {
      {"no width: the contour pass alone", 1, 0.0, 0.5, 0.0, 0, {-100}},
      {"four steps of a quarter", 1, 1.0, 0.3, 0.0, 5, {-100, -125, -150, -175, -200}},
      {"outside with stock", 0, 1.0, 0.3, 0.2, 5, {120, 145, 170, 195, 220}},
      {"a negative width counts as none", 1, -1.0, 0.5, 0.0, 0, {-100}},
      {"no step", 0, 1.0, 0.0, 0.0, 0, {100}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ProfileJob job;
    setField(&job.cut, 60, int32_t(c.side));
    setField(&job.cut, 152, c.width);
    setField(&job.cut, 160, c.step);
    setField(&job.cut, 24, c.stock);
    setField(&job.cut, 96, int32_t(7));
    ASSERT_EQ(job.profile(), ST_OK);
    EXPECT_EQ(blockField<int32_t>(&job.cut, 96), c.passCount);
    // Lead-in and lead-out ran without engage and retract; the block keeps its modes.
    EXPECT_EQ(blockField<int32_t>(&job.engRet, 4), 3);
    EXPECT_EQ(blockField<int32_t>(&job.engRet, 72), 3);
    const auto cuts = job.cuts();
    ASSERT_GT(cuts.size(), 8u);
    EXPECT_EQ(passOffsets(cuts), c.offsets);
    std::map<long, const testsupport::PathMove *> lastAtLevel;
    for (const auto &m : cuts) lastAtLevel[std::lround(m.p.z * 1000)] = &m;
    EXPECT_EQ(lastAtLevel.size(), 2u);
    // Outermost first: each level ends on the contour pass.
    const double contour = kRadius + c.stock;
    for (const auto &[level, m] : lastAtLevel)
      EXPECT_NEAR(std::fabs(squareDistance(m->p)), contour, 0.01) << "level " << level;
    const auto words = job.postWords();
    EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const std::string &w) { return w.rfind("CUTDIR/", 0) == 0; }),
              1);
    const auto start = std::find(words.begin(), words.end(), "MOTION/START");
    ASSERT_NE(start, words.begin());
    ASSERT_NE(start, words.end());
    EXPECT_EQ(*(start - 1), c.side == 1 ? "CUTDIR/LEFT" : "CUTDIR/RIGHT");
  }
}

// An open curve is cut along its length on one side, not closed round its ends.
TEST(Path2Profiling, OpenCurveOnOneSide) {
  for (const int side : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "side " << side);
    ProfileJob job({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    setField(&job.cut, 60, int32_t(side));
    ASSERT_EQ(job.profile(), ST_OK);
    const auto cuts = job.cuts();
    ASSERT_GT(cuts.size(), 4u);
    for (const auto &m : cuts) {
      // Left of the path is the inside of the corner (y > 0 and x < 10).
      const double toFirst = std::hypot(std::max({-m.p.x, m.p.x - 10, 0.0}), m.p.y);
      const double toSecond = std::hypot(m.p.x - 10, std::max({-m.p.y, m.p.y - 10, 0.0}));
      const bool inside = m.p.y > 0 && m.p.x < 10;
      EXPECT_EQ(inside, side == 1) << m.p.x << " " << m.p.y;
      EXPECT_NEAR(std::min(toFirst, toSecond), kRadius, 0.01) << m.p.x << " " << m.p.y;
    }
  }
}

TEST(Path2Profiling, RefusesWhatTheFrameRefuses) {
  ProfileJob job;
  setField(&job.cut, 8, 0.0);
  EXPECT_EQ(job.profile(), ST_BAD_TOLERANCE);
  EXPECT_TRUE(job.postWords().empty());
  EXPECT_EQ(blockField<int32_t>(&job.engRet, 4), 3);
}

// The wall offsets of one level of advanced profiling, outermost first.
std::map<long, std::vector<long>> offsetsByLevel(const std::vector<testsupport::PathMove> &cuts) {
  std::map<long, std::set<long>> seen;
  for (const auto &m : cuts) seen[std::lround(m.p.z * 1000)].insert(std::lround(-squareDistance(m.p) * 100));
  std::map<long, std::vector<long>> out;
  for (const auto &[level, offsets] : seen) out[level] = {offsets.begin(), offsets.end()};
  return out;
}

TEST(Path2AdvancedProfiling, RoughAndFinishBandsByLevel) {
  const struct {
    const char *name;
    int finalOnly;
    std::vector<long> upper, lowest;  // hundredths inside the square
  } cases[] = {
      // finishing 0.4 in steps of 0.2 next to the wall, roughing 1 in steps of 0.5 beyond it
      {"both bands at every level", 0, {110, 130, 150, 200, 250}, {110, 130, 150, 200, 250}},
      // above the lowest level one band of 1.4 in steps of 0.467
      {"finishing only at the lowest level", 1, {110, 157, 203, 250}, {110, 130, 150, 200, 250}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ProfileJob job;
    setField(&job.cut, 60, int32_t(1));
    setField(&job.cut, 24, 0.1);
    setField(&job.cut, 120, 1.0);
    setField(&job.cut, 128, 0.5);
    setField(&job.cut, 136, 0.4);
    setField(&job.cut, 144, 0.2);
    setField(&job.cut, 112, int32_t(c.finalOnly));
    ASSERT_EQ(job.advanced(), ST_OK);
    const auto levels = offsetsByLevel(job.cuts());
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels.at(-1000), c.upper);
    EXPECT_EQ(levels.at(-2000), c.lowest);
  }
}

TEST(Path2AdvancedProfiling, DeferredFinishingAfterAllRoughing) {
  ProfileJob job;
  setField(&job.cut, 60, int32_t(1));
  setField(&job.cut, 24, 0.1);
  setField(&job.cut, 120, 1.0);
  setField(&job.cut, 128, 0.5);
  setField(&job.cut, 136, 0.4);
  setField(&job.cut, 144, 0.2);
  setField(&job.cut, 116, int32_t(1));
  ASSERT_EQ(job.advanced(), ST_OK);
  // Roughing stands off by the finishing band; once finishing began no roughing follows.
  bool finishing = false;
  std::set<long> finishLevels;
  for (const auto &m : job.cuts()) {
    const double inside = -squareDistance(m.p);
    EXPECT_GE(inside, kRadius + 0.1 - 0.01);
    const bool finish = inside < kRadius + 0.1 + 0.4 + 0.05;
    if (finish) finishing = true, finishLevels.insert(std::lround(m.p.z * 1000));
    EXPECT_FALSE(finishing && !finish) << "roughing after finishing at " << m.p.x << " " << m.p.y << " " << m.p.z;
  }
  EXPECT_EQ(finishLevels, (std::set<long>{-1000, -2000}));
}

// Side from the part: the curve round the top of a 10 x 10 boss 5 high is turned so that the tool
// runs off the boss, whichever way the curve runs and whichever side the block names (the side
// the block names would put the tool on the boss here). Profiling probes for the depth from the
// part too; advanced profiling only for the side.
TEST(Path2Profiling, SideFromThePartPutsTheToolOffTheMaterial) {
  const struct {
    const char *name;
    bool advanced, clockwise;
    int side;
    size_t flagOffset;
  } cases[] = {
      {"side from the part, counter-clockwise, left", false, false, 1, 52},
      {"side from the part, clockwise, right", false, true, 0, 52},
      {"depth from the part, counter-clockwise, left", false, false, 1, 452},
      {"advanced, counter-clockwise, left", true, false, 1, 52},
      {"advanced, clockwise, right", true, true, 0, 52},
  };
  auto boss = testsupport::boxTriangles(0, 0, 0, 10, 10, 5);
  testsupport::addRectangle(boss, -10, -10, 20, 20, 0.0);
  const testsupport::PartPtr part = testsupport::meshPart(boss);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto curve = testsupport::rectOf(0, 0, 10, 10, 5);
    if (c.clockwise) curve = testsupport::reversedOf(curve);
    ProfileJob job(curve);
    setField(&job.cut, 60, int32_t(c.side));
    setField(&job.cut, c.flagOffset, int32_t(1));
    Proj *proj = nullptr;
    ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, job.tool.get(), part.get(), &proj), ST_OK);
    const int status = c.advanced ? Path2AdvancedProfiling(1.0, nullptr, part.get(), nullptr, job.tool.get(), &job.cut,
                                                           &job.engRet, &job.clearance, &proj, job.regions,
                                                           job.list.list)
                                  : Path2Profiling(1.0, nullptr, part.get(), nullptr, job.tool.get(), &job.cut,
                                                   &job.engRet, &job.clearance, &proj, job.regions, job.list.list);
    ASSERT_EQ(status, ST_OK);
    EXPECT_EQ(proj, nullptr);
    const auto cuts = job.cuts();
    ASSERT_GT(cuts.size(), 4u);
    for (const auto &m : cuts) EXPECT_NEAR(squareDistance(m.p), kRadius, 0.011) << m.p.x << " " << m.p.y;
  }
}

}  // namespace
