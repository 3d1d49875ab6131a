// Level machining drivers end to end: operation blocks in, toolpath out, judged by what must
// hold of it: a Z-level record before every level at the asked heights, no move into the part,
// none outside the stock, the material between the part and the stock edge cleared, re-roughing
// only where the larger tool could not reach, finishing only at walls or flat areas as asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/status.h"
#include "machining/cls.h"
#include "machining/stock.h"
#include "milling/SBuff.h"
#include "milling/TAHSortLevels.h"
#include "milling/path.h"
#include "milling/proj.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/proj_part.h"
#include "support/region_shape.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

using testsupport::addRectangle;
using testsupport::boxTriangles;
using testsupport::MillJob;
using testsupport::PartJudge;
using testsupport::setField;
using testsupport::Triangle3;

constexpr double kTol = 0.01;

struct Buffer {
  SBuff *b = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  ~Buffer() { SBuffFree(&b); }
};

struct ProjPtr {
  Proj *p = nullptr;
  ~ProjPtr() { projFree(&p); }
};

struct Doubles {
  ElemArray *a = nullptr;
  explicit Doubles(const std::vector<double> &values = {}) {
    EXPECT_EQ(arrayCreateElem(sizeof(double), 8, 8, &a), ST_OK);
    for (double v : values) EXPECT_EQ(arrayAppendElem(&v, a), ST_OK);
  }
  ~Doubles() { arrayFree(a); }
  Doubles(const Doubles &) = delete;
  Doubles &operator=(const Doubles &) = delete;
  void set(const std::vector<double> &values) {
    EXPECT_EQ(arrayClearElem(a), ST_OK);
    for (double v : values) EXPECT_EQ(arrayAppendElem(&v, a), ST_OK);
  }
  std::vector<double> values() const {
    const auto *d = static_cast<const double *>(a->data);
    return std::vector<double>(d, d + a->count);
  }
};

// A square boss [-a, a]^2 of height h on the plate [-p, p]^2 at z 0.
std::vector<Triangle3> bossOnPlate(double a, double h, double p) {
  std::vector<Triangle3> t = boxTriangles(-a, -a, 0, a, a, h);
  addRectangle(t, -p, a, p, p, 0);
  addRectangle(t, -p, -p, p, -a, 0);
  addRectangle(t, -p, -a, -a, a, 0);
  addRectangle(t, a, -a, p, a, 0);
  return t;
}

// Signed XY distance from the square [-a, a]^2 (negative inside).
double squareDistance(double a, double x, double y) {
  const double dx = std::fabs(x) - a, dy = std::fabs(y) - a;
  if (dx <= 0 && dy <= 0) return std::max(dx, dy);
  return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
}

// What a toolpath shows level by level: the moves after each Z-level record.
struct Level {
  std::vector<testsupport::PathMove> moves;
};
struct Reading {
  std::vector<Level> levels;           // one per Z-level record
  std::vector<testsupport::PathMove> all;
};

Reading readPath(const ClsList *list) {
  Reading r;
  auto *head = static_cast<const ClsRecord *>(list->records);
  if (!head) return r;
  int motion = 0;
  const ClsRecord *rec = head;
  do {
    if (rec->type == CLS_MOTION) {
      motion = rec->motion;
      if (motion == MOTION_ZLEVEL) r.levels.emplace_back();
    }
    if (rec->type == CLS_GOTO) {
      const auto *g = static_cast<const ClsGoto *>(rec->payload);
      const testsupport::PathMove m{motion, Point3{g->x, g->y, g->z}};
      r.all.push_back(m);
      if (!r.levels.empty()) r.levels.back().moves.push_back(m);
    }
    rec = rec->next;
  } while (rec != head);
  return r;
}

// The cutting moves of a level (the pass moves, no links, leads or ramps).
std::vector<Point3> cutsOf(const Level &level) {
  std::vector<Point3> out;
  for (const auto &m : level.moves)
    if (m.motion == MOTION_CUT) out.push_back(m.p);
  return out;
}

// The height of a level: that of most of its cutting moves.
double heightOf(const Level &level) {
  std::vector<double> z;
  for (const Point3 &p : cutsOf(level)) z.push_back(p.z);
  if (z.empty()) return NAN;
  std::nth_element(z.begin(), z.begin() + z.size() / 2, z.end());
  return z[z.size() / 2];
}

// The levels' heights, one per distinct height in writing order.
std::vector<double> distinctHeights(const Reading &r) {
  std::vector<double> out;
  for (const Level &l : r.levels) {
    const double z = heightOf(l);
    if (std::isnan(z)) continue;
    if (std::none_of(out.begin(), out.end(), [&](double h) { return std::fabs(h - z) < 1e-6; })) out.push_back(z);
  }
  return out;
}

// Every move clear of the part, judged with the tool made smaller by the sections' tolerance so
// that a wall grazed within it does not count as a cut into its whole height.
void expectClear(const MillJob &job, const std::vector<testsupport::PathMove> &moves) {
  const double slack = 3 * kTol;
  const double R = job.tool->radius - slack;
  auto judgeTool = testsupport::standardMillTool(2 * R, std::min(job.tool->cornerRadius, R));
  PartJudge judge(job.triangles, *judgeTool);
  testsupport::expectNoGouge(judge, moves, 0.25, slack);
}

double segmentDistanceXY(const Point3 &p, const Point3 &a, const Point3 &b) {
  return testsupport::segmentDistance(p.x, p.y, a.x, a.y, b.x, b.y);
}

// A boss in a block stock, cut by horizontal roughing.
struct RoughJob {
  static constexpr double a = 5.0, h = 8.0, plate = 30.0, half = 16.0, top = 10.0;
  MillJob job;
  ProjPtr stockProj;
  Stock stock{};
  Buffer buffer, firstBuffer;
  RoughJob(double diameter, double corner, double stepover)
      : job(bossOnPlate(a, h, plate), diameter, corner, kTol, stepover) {
    stock.kind = STOCK_BOX;
    stock.box = BBox{-half, -half, 0.0, half, half, top};
    auto material = testsupport::meshPart(boxTriangles(-half, -half, 0.0, half, half, top));
    stockMesh = std::move(material);
    EXPECT_EQ(projBuild(PROJ_MODE_VERTICAL, kTol, kTol, 0.0, job.tool.get(), stockMesh.get(), &stockProj.p), ST_OK);
    stepDown(1, 2.5);
    job.clearance.mode = 2;
    job.clearance.stockDistance = 5;
  }
  testsupport::PartPtr stockMesh;
  void stepDown(int mode, double value) {
    setField(&job.cut, 300, int32_t(mode));
    if (mode == 0) setField(&job.cut, 320, int32_t(value));
    if (mode == 1) setField(&job.cut, 304, value);
    if (mode == 2) setField(&job.cut, 312, value);
  }
  int run(const ElemArray *userLevels = nullptr, TraceList regions = nullptr, int reroughing = 0,
          Proj *first = nullptr) {
    return pathHorizontalRoughing(reroughing, &stock, 0.5, job.proj, buffer.b, first ? first : stockProj.p,
                                  firstBuffer.b, &job.cut, &job.engRet, &job.clearance, regions, userLevels, job.list);
  }
};

// Heights a step-down of `step` gives from top to bottom: evened out, the bottom included.
std::vector<double> steppedHeights(double top, double bottom, double step) {
  const int n = int(std::ceil((top - bottom) / step - 1e-9));
  std::vector<double> out;
  for (int k = 1; k <= n; ++k) out.push_back(top - k * (top - bottom) / n);
  return out;
}

// Each pattern at two step-downs (one in depth-first order, which with one region a level keeps
// the levels' order), with and without ramps: a Z-level record before each level at the stepped heights, no
// move into the part (within the tolerances), none outside the stock grown by the tool radius,
// and at the lowest level above the plate every point the tool may reach between the boss and
// the stock edge lies within one stepover of a cut.
TEST(HorizontalRoughing, BossInABlockIsClearedLevelByLevelWithEachPattern) {
  const double R = 3.0, stepover = 2.0;
  const struct Case {
    int pattern;
    double step;
    int depthFirst;
    int rampKind;   // 0 none, 2 along the loop, 7 zigzag, 8 helix
  } cases[] = {{0, 2.5, 0, 0}, {0, 4.0, 0, 7}, {1, 2.5, 0, 8}, {1, 4.0, 1, 2}, {2, 2.5, 0, 0}, {2, 4.0, 0, 2}};
  for (const Case &c : cases) {
    {
      const int pattern = c.pattern;
      const double step = c.step;
      SCOPED_TRACE("pattern " + std::to_string(pattern) + ", step down " + std::to_string(step) +
                   (c.depthFirst ? ", depth first" : "") + ", ramp kind " + std::to_string(c.rampKind));
      RoughJob rough(2 * R, 0.0, stepover);
      rough.stepDown(1, step);
      setField(&rough.job.cut, 280, int32_t(pattern));
      setField(&rough.job.cut, 324, int32_t(c.depthFirst));
      setField(&rough.job.engRet, 144, int32_t(c.rampKind));
      setField(&rough.job.engRet, 160, 1.0);
      setField(&rough.job.engRet, 168, 3.0);
      setField(&rough.job.engRet, 176, 5.0);
      setField(&rough.job.engRet, 184, 1.5);
      ASSERT_EQ(rough.run(), ST_OK);
      const Reading path = readPath(rough.job.list);
      ASSERT_FALSE(path.levels.empty());
      for (const Level &l : path.levels) EXPECT_FALSE(cutsOf(l).empty());
      const bool ramped = std::any_of(path.all.begin(), path.all.end(), [](const auto &m) {
        return m.motion == MOTION_PATHRAMP_ENGAGE || m.motion == MOTION_LINEARRAMP_ENGAGE ||
               m.motion == MOTION_HELIXRAMP_ENGAGE;
      });
      // Part offsets ramp only where a pass group starts in the material; here they start at the
      // stock's edge.
      if (c.pattern != 2) {
        EXPECT_EQ(ramped, c.rampKind != 0);
      } else if (c.rampKind == 0) {
        EXPECT_FALSE(ramped);
      }

      // The levels as asked, in order from the top. The last (z 0) lies on the plate: nothing to
      // cut there, so it may be missing.
      std::vector<double> expected = steppedHeights(RoughJob::top, 0.0, step);
      std::vector<double> got = distinctHeights(path);
      ASSERT_GE(got.size(), expected.size() - 1);
      for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << i;

      // No gouge; nothing beyond the stock grown by the tool radius.
      expectClear(rough.job, path.all);
      for (const auto &m : path.all) {
        EXPECT_LE(std::fabs(m.p.x), RoughJob::half + R + 1e-6) << m.p.x;
        EXPECT_LE(std::fabs(m.p.y), RoughJob::half + R + 1e-6) << m.p.y;
      }

      // The floor of the lowest level with cuts cleared to within one stepover.
      const Level *lowest = nullptr;
      for (const Level &l : path.levels)
        if (!lowest || heightOf(l) < heightOf(*lowest)) lowest = &l;
      std::vector<Point3> cuts = cutsOf(*lowest);
      int missed = 0;
      for (double x = -RoughJob::half; x <= RoughJob::half; x += 0.5)
        for (double y = -RoughJob::half; y <= RoughJob::half; y += 0.5) {
          if (squareDistance(RoughJob::a, x, y) < R + 3 * kTol) continue;   // the tool cannot go there
          const Point3 q{x, y, 0};
          double best = INFINITY;
          for (size_t i = 0; i + 1 < cuts.size(); ++i) best = std::min(best, segmentDistanceXY(q, cuts[i], cuts[i + 1]));
          if (best > stepover + 1e-6 && missed++ < 5) ADD_FAILURE() << "uncut at " << x << " " << y << ": " << best;
        }
    }
  }
}

// Re-roughing after a larger tool: the first stage is what that tool left on the part, so the
// cuts lie only where its centre could not go (within its radius of the boss) and never closer
// than the small tool's radius.
TEST(HorizontalRoughing, ReRoughingCutsOnlyWhereTheLargerToolCouldNotReach) {
  const double Rsmall = 1.5, Rlarge = 4.0;
  RoughJob rough(2 * Rsmall, 0.0, 1.0);
  setField(&rough.job.cut, 280, int32_t(1));
  auto largeTool = testsupport::standardMillTool(2 * Rlarge, 0.0);
  ProjPtr previous;
  ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, kTol, kTol, 0.0, largeTool.get(), rough.job.part.get(), &previous.p), ST_OK);
  ASSERT_EQ(rough.run(nullptr, nullptr, 1, previous.p), ST_OK);
  const Reading path = readPath(rough.job.list);
  ASSERT_FALSE(path.levels.empty());
  int cuts = 0;
  for (const Level &l : path.levels) {
    EXPECT_LT(heightOf(l), RoughJob::h) << "above the boss the larger tool took everything";
    for (const Point3 &p : cutsOf(l)) {
      ++cuts;
      const double d = squareDistance(RoughJob::a, p.x, p.y);
      EXPECT_GT(d, Rsmall - 3 * kTol) << p.x << " " << p.y;
      EXPECT_LT(d, Rlarge + 3 * kTol) << p.x << " " << p.y;
    }
  }
  EXPECT_GT(cuts, 0);
  expectClear(rough.job, path.all);
}

// The user's level list is the operation's own: it must come back unchanged, and a second
// generation from it must work as the first (it was released by the first run).
TEST(HorizontalRoughing, UserLevelListSurvivesTheRunUnchanged) {
  RoughJob rough(6.0, 0.0, 2.0);
  Doubles levels({7.0, 4.0, 1.0});
  const void *data = levels.a->data;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(clsClear(rough.job.list), ST_OK);
    ASSERT_EQ(clsAddPostWord("MOTION", "START", rough.job.list), ST_OK);
    ASSERT_EQ(rough.run(levels.a), ST_OK);
    EXPECT_EQ(levels.values(), (std::vector<double>{7.0, 4.0, 1.0}));
    EXPECT_EQ(levels.a->data, data);
    const std::vector<double> got = distinctHeights(readPath(rough.job.list));
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], levels.values()[i], 1e-9);
  }
}

// A clearance plane below the first level is raised to it: no move goes above the first level
// (the links run at the clearance height), and the links do reach it.
TEST(HorizontalRoughing, ClearanceBelowTheTopLevelIsRaisedToIt) {
  RoughJob rough(6.0, 0.0, 2.0);
  rough.job.clearance.mode = 3;
  rough.job.clearance.absolute = 2.0;
  ASSERT_EQ(rough.run(), ST_OK);
  const Reading path = readPath(rough.job.list);
  double highest = -INFINITY;
  for (const auto &m : path.all) highest = std::max(highest, m.p.z);
  EXPECT_NEAR(highest, 7.5, 1e-6);
}

// Plain links: ramp kind 1 and retract kind 1 write plain engage and retract modes and heights
// back into the block.
TEST(HorizontalRoughing, PlainLinksAreWrittenBackIntoTheBlock) {
  RoughJob rough(6.0, 0.0, 2.0);
  setField(&rough.job.engRet, 144, int32_t(1));
  setField(&rough.job.engRet, 232, 1.5);
  setField(&rough.job.engRet, 240, 0.5);
  setField(&rough.job.engRet, 320, int32_t(1));
  setField(&rough.job.engRet, 336, 1.0);
  ASSERT_EQ(rough.run(), ST_OK);
  auto i32 = [&](size_t at) {
    int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const unsigned char *>(&rough.job.engRet) + at, sizeof v);
    return v;
  };
  auto f64 = [&](size_t at) {
    double v = 0;
    std::memcpy(&v, reinterpret_cast<const unsigned char *>(&rough.job.engRet) + at, sizeof v);
    return v;
  };
  EXPECT_EQ(i32(4), 1);
  EXPECT_EQ(i32(72), 1);
  EXPECT_EQ(f64(8), 1.5);
  EXPECT_EQ(f64(80), 1.0);
}

// The statuses of the three drivers; the list is emptied on every failure.
TEST(LevelDrivers, StatusCases) {
  enum Driver { Rough, Finish, Hill };
  struct Case {
    const char *name;
    Driver driver;
    int expected;
    void (*setup)(RoughJob &, Doubles &);
  };
  const Case cases[] = {
      {"user level above the top", Rough, PATH_ST_BAD_LEVELS,
       [](RoughJob &, Doubles &l) { l.set({12.0, 5.0}); }},
      {"last user level above the top", Rough, PATH_ST_BAD_LEVELS,
       [](RoughJob &, Doubles &l) { l.set({5.0, 11.0}); }},
      {"top below bottom", Rough, PATH_ST_BAD_LEVELS,
       [](RoughJob &r, Doubles &) {
         setField(&r.job.cut, 328, int32_t(1));
         setField(&r.job.cut, 336, 1.0);
         setField(&r.job.cut, 344, int32_t(1));
         setField(&r.job.cut, 352, 2.0);
       }},
      {"finishing top below bottom", Finish, PATH_ST_BAD_LEVELS,
       [](RoughJob &r, Doubles &) {
         setField(&r.job.cut, 328, int32_t(1));
         setField(&r.job.cut, 336, -1.0);
       }},
      {"step down of zero", Rough, ST_BAD_ARGS, [](RoughJob &r, Doubles &) { r.stepDown(1, 0.0); }},
      {"step down percent of zero", Finish, ST_BAD_ARGS, [](RoughJob &r, Doubles &) { r.stepDown(2, 0.0); }},
      {"unknown level mode", Rough, ST_BAD_ARGS, [](RoughJob &r, Doubles &) { r.stepDown(7, 1.0); }},
      {"negative level count", Finish, ST_BAD_ARGS, [](RoughJob &r, Doubles &) { r.stepDown(0, -3); }},
      {"finishing zero levels without flat levels", Finish, ST_BAD_ARGS,
       [](RoughJob &r, Doubles &) { r.stepDown(0, 0); }},
      {"hill zero levels", Hill, ST_BAD_ARGS, [](RoughJob &r, Doubles &) { r.stepDown(0, 0); }},
      {"a million levels", Rough, ST_BAD_ARGS, [](RoughJob &r, Doubles &) { r.stepDown(1, 1e-5); }},
      {"mean tolerance too small", Rough, ST_BAD_TOLERANCE,
       [](RoughJob &r, Doubles &) { r.job.proj->intol = r.job.proj->outol = 1e-7; }},
      {"finishing tolerance too small", Finish, ST_BAD_TOLERANCE,
       [](RoughJob &r, Doubles &) { r.job.proj->intol = r.job.proj->outol = 1e-7; }},
      {"clearance mode", Finish, PATH_ST_BAD_CLEARANCE, [](RoughJob &r, Doubles &) { r.job.clearance.mode = 9; }},
      {"finishing stepover checked", Finish, PATH_ST_BAD_STEPOVER,
       [](RoughJob &r, Doubles &) {
         setField(&r.job.cut, 376, int32_t(1));
         setField(&r.job.cut, 72, 0.0);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RoughJob rough(6.0, 0.0, 2.0);
    Doubles levels;
    c.setup(rough, levels);
    int status = ST_OK;
    if (c.driver == Rough) {
      status = rough.run(levels.a);
    } else if (c.driver == Finish) {
      status = pathHorizontalFinishing(nullptr, rough.job.proj, 0.5, rough.buffer.b, &rough.job.cut,
                                       &rough.job.engRet, &rough.job.clearance, nullptr, rough.job.list);
    } else {
      status = pathHorizontalHill(nullptr, &rough.job.proj, 0.5, rough.buffer.b, nullptr, &rough.job.cut,
                                  &rough.job.engRet, &rough.job.clearance, nullptr, rough.job.list);
    }
    EXPECT_EQ(status, c.expected);
    EXPECT_TRUE(readPath(rough.job.list).all.empty());
  }
}

// Regions that hold no material at any level (inside the boss, whose top is the stock's top):
// no level keeps a region.
TEST(HorizontalRoughing, RegionWithoutMaterialAtAnyLevel) {
  RoughJob rough(2.0, 0.0, 1.0);
  rough.stock.box.maxZ = RoughJob::h;
  TraceList regions = testsupport::listOf({testsupport::rectOf(-2, -2, 2, 2)});
  EXPECT_EQ(rough.run(nullptr, regions), PATH_ST_NO_LEVEL_REGION);
  traceFreeList(&regions);
  // Missing first-stage projection object.
  EXPECT_EQ(pathHorizontalRoughing(0, &rough.stock, 0.5, rough.job.proj, rough.buffer.b, nullptr, rough.buffer.b,
                                   &rough.job.cut, &rough.job.engRet, &rough.job.clearance, nullptr, nullptr,
                                   rough.job.list),
            ST_BAD_ARGS);
}

// Entries after the covering one whose region lies inside it are removed; others stay.
TEST(PathRemoveCoveredLevels, MarksOnlyLaterRegionsInsideTheCoveringOne) {
  struct Entry {
    std::vector<testsupport::P> loop;
    bool removed;
  };
  const std::vector<Entry> entries = {
      {testsupport::rectOf(1, 1, 2, 2), false},            // before the covering entry
      {testsupport::rectOf(0, 0, 10, 10), false},          // the covering entry
      {testsupport::rectOf(2, 2, 8, 8), true},             // inside
      {testsupport::rectOf(0, 0, 10.0005, 10), true},      // within the 0.001 margin
      {testsupport::rectOf(5, 5, 12, 8), false},           // partly outside
      {testsupport::rectOf(20, 20, 22, 22), false},        // apart
  };
  std::vector<TraceNest *> nodes;
  ElemArray *order = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(LevelOrderEntry), 8, 8, &order), ST_OK);
  for (const Entry &e : entries) {
    nodes.push_back(testsupport::newNest(testsupport::traceOf(e.loop)));
    const LevelOrderEntry entry{nodes.back(), 0};
    ASSERT_EQ(arrayAppendElem(&entry, order), ST_OK);
  }
  ASSERT_EQ(pathRemoveCoveredLevels(1, order), ST_OK);
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(static_cast<LevelOrderEntry *>(order->data)[i].newColumn == PATH_LEVEL_REMOVED, entries[i].removed)
        << i;
  EXPECT_EQ(pathRemoveCoveredLevels(6, order), ST_BAD_ARGS);
  EXPECT_EQ(pathRemoveCoveredLevels(-1, order), ST_BAD_ARGS);
  arrayFree(order);
  for (TraceNest *n : nodes) {
    ringFree(&n->trace);
    BsList one = n;
    traceFreeNestTree(&one);
  }
}

// ---------------------------------------------------------------------------------------------
// Finishing.

// A stepped block: the tier [-b, b]^2 from 0 to 3, the tier [-a, a]^2 up to 6, on a plate.
std::vector<Triangle3> steppedPart() {
  std::vector<Triangle3> t = boxTriangles(-4, -4, 3, 4, 4, 6);
  addRectangle(t, -8, 4, 8, 8, 3);
  addRectangle(t, -8, -8, 8, -4, 3);
  addRectangle(t, -8, -4, -4, 4, 3);
  addRectangle(t, 4, -4, 8, 4, 3);
  const Point3 c[4] = {{-8, -8, 0}, {8, -8, 0}, {8, 8, 0}, {-8, 8, 0}};
  for (int i = 0; i < 4; ++i) {
    const Point3 p = c[i], q = c[(i + 1) % 4];
    t.push_back({Point3{p.x, p.y, 0}, Point3{q.x, q.y, 0}, Point3{q.x, q.y, 3}});
    t.push_back({Point3{p.x, p.y, 0}, Point3{q.x, q.y, 3}, Point3{p.x, p.y, 3}});
  }
  addRectangle(t, -20, 8, 20, 20, 0);
  addRectangle(t, -20, -20, 20, -8, 0);
  addRectangle(t, -20, -8, -8, 8, 0);
  addRectangle(t, 8, -8, 20, 8, 0);
  return t;
}

int finish(MillJob &job, Buffer &buffer, TraceList regions = nullptr) {
  return pathHorizontalFinishing(nullptr, job.proj, 0.3, buffer.b, &job.cut, &job.engRet, &job.clearance, regions,
                                 job.list);
}

// Flat levels only: the levels lie at the flat areas below the top (the shelf at 3, the plate at
// 0 when the mesh gives it as one area), raised by at most a hair; the shelf is among them. Every
// cut lies at a flat height (the flat-area passes also clear the top), nothing reaches into the
// part.
TEST(HorizontalFinishing, FlatLevelsOnlyGiveLevelsAtTheFlatAreas) {
  MillJob job(steppedPart(), 4.0, 0.0, kTol, 1.0);
  setField(&job.cut, 300, int32_t(0));
  setField(&job.cut, 320, int32_t(0));
  setField(&job.cut, 360, int32_t(1));
  Buffer buffer;
  ASSERT_EQ(finish(job, buffer), ST_OK);
  const Reading path = readPath(job.list);
  ASSERT_FALSE(path.levels.empty());
  bool shelf = false;
  auto atFlat = [](double z) { return std::fabs(z - 6.0) < 2e-4 || std::fabs(z - 3.0) < 2e-4 || std::fabs(z) < 2e-4; };
  for (const Level &l : path.levels) {
    shelf = shelf || std::fabs(heightOf(l) - 3.0) < 2e-4;
    for (const Point3 &p : cutsOf(l)) EXPECT_TRUE(atFlat(p.z)) << p.x << " " << p.y << " " << p.z;
  }
  EXPECT_TRUE(shelf);
  expectClear(job, path.all);
}

// A part without flat areas (a four-sided pyramid, no base) with flat levels only: status 0 and
// no moves.
TEST(HorizontalFinishing, FlatLevelsOnlyOnAPartWithoutFlatAreasWritesNothing) {
  const Point3 apex{0, 0, 5}, c[4] = {{-6, -6, 0}, {6, -6, 0}, {6, 6, 0}, {-6, 6, 0}};
  std::vector<Triangle3> t;
  for (int i = 0; i < 4; ++i) t.push_back({c[i], c[(i + 1) % 4], apex});
  MillJob job(t, 4.0, 2.0, kTol, 1.0);
  setField(&job.cut, 300, int32_t(0));
  setField(&job.cut, 320, int32_t(0));
  setField(&job.cut, 360, int32_t(1));
  Buffer buffer;
  ASSERT_EQ(finish(job, buffer), ST_OK);
  EXPECT_TRUE(readPath(job.list).all.empty());
}

// Stepped levels over the stepped part: each level's cuts at its height, the walls finished at
// the tool's offset, nothing into the part; the block's engage and retract modes are unchanged.
TEST(HorizontalFinishing, LevelsAtTheStepDownFollowTheWalls) {
  MillJob job(steppedPart(), 4.0, 0.0, kTol, 1.0);
  setField(&job.cut, 300, int32_t(1));
  setField(&job.cut, 304, 1.0);
  setField(&job.engRet, 4, int32_t(4));
  setField(&job.engRet, 72, int32_t(4));
  const MillEngRetParams before = job.engRet;
  Buffer buffer;
  ASSERT_EQ(finish(job, buffer), ST_OK);
  EXPECT_EQ(std::memcmp(&before, &job.engRet, sizeof before), 0);
  const Reading path = readPath(job.list);
  ASSERT_FALSE(path.levels.empty());
  for (const Level &l : path.levels) {
    const double z = heightOf(l);
    for (const Point3 &p : cutsOf(l)) {
      EXPECT_NEAR(p.z, z, 1e-6);
      const double wall = z < 3.0 - 1e-6 ? squareDistance(8, p.x, p.y) : squareDistance(4, p.x, p.y);
      EXPECT_NEAR(wall, 2.0, 4 * kTol) << p.x << " " << p.y << " " << p.z;
    }
  }
  expectClear(job, path.all);
}

// A stepped frustum on a plate, square in plan: its half-width shrinks from `widths[0]` at z 0
// through each (height, half-width) corner; flat top at the last height.
std::vector<Triangle3> frustumOnPlate(const std::vector<std::pair<double, double>> &profile, double plate) {
  std::vector<Triangle3> out;
  auto ring = [](double w, double z) {
    return std::array<Point3, 4>{Point3{-w, -w, z}, Point3{w, -w, z}, Point3{w, w, z}, Point3{-w, w, z}};
  };
  for (size_t k = 0; k + 1 < profile.size(); ++k) {
    const auto low = ring(profile[k].second, profile[k].first), high = ring(profile[k + 1].second, profile[k + 1].first);
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      out.push_back({low[i], low[j], high[j]});
      out.push_back({low[i], high[j], high[i]});
    }
  }
  const double t = profile.back().second, b = profile.front().second;
  addRectangle(out, -t, -t, t, t, profile.back().first);
  addRectangle(out, -plate, b, plate, plate, 0);
  addRectangle(out, -plate, -plate, plate, -b, 0);
  addRectangle(out, -plate, -b, -b, b, 0);
  addRectangle(out, b, -b, plate, b, 0);
  return out;
}

// A frustum whose lower half rises at 20 degrees and its upper half at 60 to a flat top. With the
// flat areas switched on, horizontal finishing clears the top; hill finishing (limit 45 degrees)
// with the same blocks cuts only the steep upper half: nothing on the top, nothing on the shallow
// slope or the plate, nothing into the part.
TEST(HorizontalHill, CutsTheSteepWallsOnlyAndLeavesFlatTopsAlone) {
  const double deg = 0.017453292519943295, R = 2.0;
  const double b = 14.0, w1 = b - 3.0 / std::tan(20 * deg), w2 = w1 - 3.0 / std::tan(60 * deg);
  const auto part = frustumOnPlate({{0.0, b}, {3.0, w1}, {6.0, w2}}, 25.0);
  auto setUp = [&](MillJob &job) {
    setField(&job.cut, 300, int32_t(1));
    setField(&job.cut, 304, 1.0);
    setField(&job.cut, 184, 45.0);
    setField(&job.cut, 360, int32_t(1));
  };
  auto onTop = [&](const Point3 &p) { return p.z > 6 - 1e-3 && std::max(std::fabs(p.x), std::fabs(p.y)) < w2 - R; };
  {
    MillJob job(part, 2 * R, R, kTol, 1.0);
    setUp(job);
    Buffer buffer;
    ASSERT_EQ(finish(job, buffer), ST_OK);
    const Reading path = readPath(job.list);
    EXPECT_TRUE(std::any_of(path.all.begin(), path.all.end(), [&](const auto &m) { return onTop(m.p); }))
        << "finishing clears the top";
  }
  MillJob job(part, 2 * R, R, kTol, 1.0);
  setUp(job);
  Buffer buffer;
  ASSERT_EQ(pathHorizontalHill(nullptr, &job.proj, 0.3, buffer.b, nullptr, &job.cut, &job.engRet, &job.clearance,
                               nullptr, job.list),
            ST_OK);
  const Reading path = readPath(job.list);
  ASSERT_FALSE(path.levels.empty());
  int cuts = 0;
  for (const Level &l : path.levels)
    for (const Point3 &p : cutsOf(l)) {
      ++cuts;
      EXPECT_FALSE(onTop(p)) << p.x << " " << p.y << " " << p.z;
      EXPECT_GT(p.z, 3.0 - 0.2) << "a cut on the shallow slope at " << p.x << " " << p.y << " " << p.z;
    }
  EXPECT_GT(cuts, 0);
  expectClear(job, path.all);
}

}  // namespace
