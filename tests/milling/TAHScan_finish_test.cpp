// Horizontal finishing passes judged by what the written toolpath must show: every move clear of
// the part, each wall finished level after level at the tool's offset, links between levels,
// leads only where the tool arrives and leaves, loop directions by the cut direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/status.h"
#include "machining/cls.h"
#include "milling/SBuff.h"
#include "milling/TAHScan.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/proj_part.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/tracenest.h"

namespace {

using testsupport::addRectangle;
using testsupport::boxTriangles;
using testsupport::MillJob;
using testsupport::P;
using testsupport::PartJudge;
using testsupport::pathMoves;
using testsupport::PathMove;
using testsupport::pointsOf;
using testsupport::setField;
using testsupport::Triangle3;

constexpr double kTol = 0.01;

// Vertical walls along the rectangle from z0 to z1 (outward).
void addBoxWalls(std::vector<Triangle3> &t, double x0, double y0, double x1, double y1, double z0, double z1) {
  const Point3 c[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  for (int i = 0; i < 4; ++i) {
    const Point3 a = c[i], b = c[(i + 1) % 4];
    t.push_back({Point3{a.x, a.y, z0}, Point3{b.x, b.y, z0}, Point3{b.x, b.y, z1}});
    t.push_back({Point3{a.x, a.y, z0}, Point3{b.x, b.y, z1}, Point3{a.x, a.y, z1}});
  }
}

// A frame of the plate [-30, 30]^2 at height z round the hole [x0, x1] x [y0, y1].
void addFrame(std::vector<Triangle3> &t, double x0, double y0, double x1, double y1, double z) {
  addRectangle(t, -30, y1, 30, 30, z);
  addRectangle(t, -30, -30, 30, y0, z);
  addRectangle(t, -30, y0, x0, y1, z);
  addRectangle(t, x1, y0, 30, y1, z);
}

// A square boss [-a, a]^2 of height h on a plate.
std::vector<Triangle3> boss(double a, double h) {
  std::vector<Triangle3> t;
  addFrame(t, -a, -a, a, a, 0.0);
  addRectangle(t, -a, -a, a, a, h);
  addBoxWalls(t, -a, -a, a, a, 0.0, h);
  return t;
}

// A plate of height h round a square pocket [-a, a]^2 with its floor at 0.
std::vector<Triangle3> pocket(double a, double h) {
  std::vector<Triangle3> t;
  addFrame(t, -a, -a, a, a, h);
  addRectangle(t, -a, -a, a, a, 0.0);
  addBoxWalls(t, -a, -a, a, a, 0.0, h);
  return t;
}

// Two steps: [-a, a]^2 up to h1 on [-b, b]^2 up to h0, on a plate.
std::vector<Triangle3> steppedBlock(double a, double h1, double b, double h0) {
  std::vector<Triangle3> t;
  addFrame(t, -b, -b, b, b, 0.0);
  addRectangle(t, -b, a, b, b, h0);
  addRectangle(t, -b, -b, b, -a, h0);
  addRectangle(t, -b, -a, -a, a, h0);
  addRectangle(t, a, -a, b, a, h0);
  addRectangle(t, -a, -a, a, a, h1);
  addBoxWalls(t, -b, -b, b, b, 0.0, h0);
  addBoxWalls(t, -a, -a, a, a, h0, h1);
  return t;
}

// Signed XY distance from the point to the square [-a, a]^2 (negative inside).
double rectDistance(double a, const Point3 &p) {
  const double dx = std::fabs(p.x) - a, dy = std::fabs(p.y) - a;
  if (dx <= 0 && dy <= 0) return std::max(dx, dy);
  return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
}

struct Levels {
  BsList ring = nullptr;
  explicit Levels(const std::vector<double> &zs) {
    for (double z : zs) {
      auto *record = bslistNewRecord<PassRecord>();
      record->z = z;
      bslistAppend(record, &ring);
    }
  }
  ~Levels() { taftraceFreePassList(&ring); }
  std::vector<PassRecord *> records() const { return bslistRecords<PassRecord>(ring); }
};

struct Buffer {
  SBuff *b = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  ~Buffer() { SBuffFree(&b); }
};

// Engage/retract and cut settings of the finishing core.
struct Settings {
  int entry = 5, exit = 5;
  double leadIn = 1.5, leadOut = 1.5;
  int retractEachLevel = 0;
  int cutDirection = 0;
  int flats = 0;
  int rampKind = 1;
  void apply(MillJob &job) const {
    setField(&job.cut, 32, int32_t(cutDirection));
    setField(&job.cut, 360, int32_t(flats));
    setField(&job.engRet, 4, int32_t(entry));
    setField(&job.engRet, 72, int32_t(exit));
    setField(&job.engRet, 16, leadIn);
    setField(&job.engRet, 32, leadIn);
    setField(&job.engRet, 88, leadOut);
    setField(&job.engRet, 104, leadOut);
    setField(&job.engRet, 144, int32_t(rampKind));
    setField(&job.engRet, 160, 2.0);    // ramp depth
    setField(&job.engRet, 168, 3.0);    // leg length
    setField(&job.engRet, 176, 10.0);   // ramp angle
    setField(&job.engRet, 184, 1.5);    // helix radius
    setField(&job.engRet, 376, int32_t(retractEachLevel));
  }
};

// The written loops: the cut moves after each Z-level record, whether a lead came before or
// after them, and the links, leads and ramps counted by their motion types.
struct Written {
  struct Loop {
    double z = 0;
    std::vector<Point3> points;
    bool leadIn = false, leadOut = false;
  };
  std::vector<Loop> loops;
  int links = 0, arcLeads = 0, lineLeads = 0, ramps = 0;
  std::vector<PathMove> moves;
};

Written readPath(const ClsList *list) {
  Written w;
  w.moves = pathMoves(list);
  auto *head = static_cast<const ClsRecord *>(list->records);
  int motion = 0, phase = 0;   // phase 0 before the loop's cut, 1 in it, 2 after it
  const ClsRecord *r = head;
  do {
    if (r->type == CLS_MOTION) {
      motion = r->motion;
      const bool lead = motion == MOTION_ENGAGE_111 || motion == MOTION_HRADIAL_ENGAGE;
      if (motion == MOTION_ZLEVEL) {
        w.loops.push_back({});
        phase = 0;
      } else if (lead) {
        ++(motion == MOTION_HRADIAL_ENGAGE ? w.arcLeads : w.lineLeads);
        if (!w.loops.empty()) (phase == 0 ? w.loops.back().leadIn : w.loops.back().leadOut) = true;
        if (phase == 1) phase = 2;
      } else if (motion == MOTION_CUT) {
        if (phase == 0) phase = 1;
      } else {
        if (motion == MOTION_CUT_TRANSITION) ++w.links;
        if (motion >= MOTION_PATHRAMP_ENGAGE && motion <= MOTION_HELIXRAMP_ENGAGE) ++w.ramps;
        if (phase == 1) phase = 2;
      }
    }
    if (r->type == CLS_GOTO && motion == MOTION_CUT && phase == 1 && !w.loops.empty()) {
      const auto *g = static_cast<const ClsGoto *>(r->payload);
      w.loops.back().points.push_back(Point3{g->x, g->y, g->z});
    }
    r = r->next;
  } while (r != head);
  for (auto &loop : w.loops)
    if (!loop.points.empty()) loop.z = loop.points.front().z;
  return w;
}

double signedArea(const std::vector<Point3> &pts) {
  double a = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) a += pts[i].x * pts[i + 1].y - pts[i + 1].x * pts[i].y;
  return a / 2;
}

int runFinishing(MillJob &job, Levels &levels, TraceNest *region = nullptr, double spacing = 2.0) {
  Buffer buffer;
  return TAHScanFinishingPasses(0, &job.cut, &job.engRet, 20.0, spacing, job.proj, 0.25, buffer.b, region,
                                levels.ring, job.list);
}

// XY offset of the tool's axis from a vertical wall whose top edge is at h, the tip at z: the full
// radius, less where the corner rounding rests on the edge.
double wallOffset(double R, double rc, double z, double h) {
  const double above = z + rc - h;
  return (R - rc) + (above > 0 ? std::sqrt(std::max(0.0, rc * rc - above * above)) : rc);
}

// Every move clear of the part, judged with the tool made smaller by the sections' tolerance so
// that a vertical wall grazed within it does not count as a plunge into its whole height.
void expectClear(const MillJob &job, const std::vector<PathMove> &moves) {
  const double slack = 3 * kTol;
  const double R = job.tool->radius - slack;
  auto judgeTool = testsupport::standardMillTool(2 * R, std::min(job.tool->cornerRadius, R));
  PartJudge judge(job.triangles, *judgeTool);
  testsupport::expectNoGouge(judge, moves, 0.2, slack);
}

const struct ToolCase {
  const char *name;
  double diameter, corner;
} kTools[] = {{"ball", 6.0, 3.0}, {"flat", 6.0, 0.0}, {"bull-nose", 6.0, 1.0}};

// One wall, boss or pocket: one loop per level at the tool radius from the wall, run down the
// levels with links between them, one lead-in on the first level and one lead-out on the last,
// the material on the right; nothing reaches into the part.
TEST(TAHScanFinishingPasses, OneWallIsFinishedLevelAfterLevelWithLinksAndLeadsOnlyAtItsEnds) {
  const double a = 10.0, h = 8.0;
  for (bool isPocket : {false, true}) {
    for (const ToolCase &tool : kTools) {
      SCOPED_TRACE(std::string(isPocket ? "pocket, " : "boss, ") + tool.name);
      MillJob job(isPocket ? pocket(a, h) : boss(a, h), tool.diameter, tool.corner, kTol, 1.0);
      Settings{}.apply(job);
      Levels levels({7.0, 5.5, 4.0, 2.5});
      testsupport::OwnedRegion region(testsupport::rectOf(-20, -20, 20, 20));   // not the plate's rim
      ASSERT_EQ(runFinishing(job, levels, &region.node), ST_OK);
      const Written w = readPath(job.list);
      ASSERT_EQ(w.loops.size(), 4u);
      const double R = tool.diameter / 2;
      for (size_t i = 0; i < w.loops.size(); ++i) {
        const auto &loop = w.loops[i];
        SCOPED_TRACE(loop.z);
        EXPECT_NEAR(loop.z, levels.records()[i]->z, 1e-9);   // down the levels in order
        ASSERT_GT(loop.points.size(), 4u);
        const double offset = wallOffset(R, tool.corner, loop.z, h);
        for (const Point3 &p : loop.points) {
          EXPECT_NEAR(std::fabs(rectDistance(a, p)), offset, 0.1) << p.x << " " << p.y;
          EXPECT_EQ(rectDistance(a, p) < 0, isPocket);
        }
        // Material on the right: a boss clockwise, a pocket counter-clockwise.
        EXPECT_EQ(signedArea(loop.points) > 0, isPocket);
      }
      EXPECT_EQ(w.links, 3);
      // Leads only where the tool arrives at the wall and where it leaves it (a lead that would
      // touch the part is left out).
      for (size_t i = 0; i < w.loops.size(); ++i) {
        EXPECT_FALSE(i > 0 && w.loops[i].leadIn) << i;
        EXPECT_FALSE(i + 1 < w.loops.size() && w.loops[i].leadOut) << i;
      }
      EXPECT_EQ(w.lineLeads, 0);
      EXPECT_GE(w.arcLeads, isPocket ? 1 : 2);
      expectClear(job, w.moves);
    }
  }
}

// The retract switch: no links, and every level's loop gets both leads (line leads here).
// The mixed cut direction reverses every other level of the wall.
TEST(TAHScanFinishingPasses, RetractSwitchLeadsEveryLevelAndMixedDirectionAlternates) {
  const double a = 10.0, h = 8.0;
  MillJob job(boss(a, h), 6.0, 3.0, kTol, 1.0);
  Settings s;
  s.entry = s.exit = 4;
  s.retractEachLevel = 1;
  s.cutDirection = 2;
  s.apply(job);
  Levels levels({7.0, 5.0, 3.0});
  testsupport::OwnedRegion region(testsupport::rectOf(-20, -20, 20, 20));
  ASSERT_EQ(runFinishing(job, levels, &region.node), ST_OK);
  const Written w = readPath(job.list);
  ASSERT_EQ(w.loops.size(), 3u);
  EXPECT_EQ(w.links, 0);
  EXPECT_EQ(w.lineLeads, 6);
  for (size_t i = 0; i < w.loops.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(w.loops[i].leadIn && w.loops[i].leadOut);
    EXPECT_EQ(signedArea(w.loops[i].points) > 0, i % 2 == 1);   // depth 0 kept, depth 1 reversed
  }
  expectClear(job, w.moves);
}

// A boss beside a pocket: two walls, each finished down all its levels before the other starts.
TEST(TAHScanFinishingPasses, EachWallIsOneTreeCutBeforeTheNext) {
  std::vector<Triangle3> t;
  // Plate at 0 over x in [-40, 0] with a boss [-25, -15] x [-5, 5] of height 8; a block of height
  // 8 over x in [0, 40] with a pocket [15, 25] x [-5, 5] down to 0.
  addRectangle(t, -40, -20, 0, -5, 0);
  addRectangle(t, -40, 5, 0, 20, 0);
  addRectangle(t, -40, -5, -25, 5, 0);
  addRectangle(t, -15, -5, 0, 5, 0);
  addRectangle(t, -25, -5, -15, 5, 8);
  addBoxWalls(t, -25, -5, -15, 5, 0, 8);
  addRectangle(t, 0, -20, 40, -5, 8);
  addRectangle(t, 0, 5, 40, 20, 8);
  addRectangle(t, 0, -5, 15, 5, 8);
  addRectangle(t, 25, -5, 40, 5, 8);
  addRectangle(t, 15, -5, 25, 5, 0);
  addBoxWalls(t, 15, -5, 25, 5, 0, 8);
  addBoxWalls(t, 0, -20, 40, 20, 0, 8);   // the block's outer walls
  MillJob job(t, 4.0, 0.0, kTol, 1.0);
  Settings{}.apply(job);
  Levels levels({6.0, 4.0, 2.0});
  ASSERT_EQ(runFinishing(job, levels), ST_OK);
  const Written w = readPath(job.list);
  // Which wall each loop belongs to, in writing order.
  std::vector<char> walls;
  for (const auto &loop : w.loops) {
    ASSERT_FALSE(loop.points.empty());
    const Point3 &p = loop.points.front();
    walls.push_back(p.x < -8 ? 'b' : (p.x > 8 && p.x < 32 && std::fabs(p.y) < 12 ? 'p' : 'o'));
  }
  // Every wall's loops are written in one run, top down.
  std::map<char, std::vector<double>> heights;
  for (size_t i = 0; i < walls.size(); ++i) {
    if (i > 0 && walls[i] != walls[i - 1]) {
      EXPECT_TRUE(heights[walls[i]].empty()) << "wall " << walls[i] << " resumed";
    }
    heights[walls[i]].push_back(w.loops[i].z);
  }
  for (char c : {'b', 'p'}) {
    SCOPED_TRACE(c);
    ASSERT_EQ(heights[c].size(), 3u);
    EXPECT_TRUE(std::is_sorted(heights[c].rbegin(), heights[c].rend()));
  }
  expectClear(job, w.moves);
}

// The shelf of a stepped block is a flat area: with the switch it is cleared at its height by
// passes that stay between the two walls, entered by ramps.
TEST(TAHScanFinishingPasses, FlatAreasAreClearedAtTheirHeightWithRamps) {
  const double a = 6.0, b = 14.0, h0 = 4.0, h1 = 8.0;
  for (const ToolCase &tool : kTools) {
    SCOPED_TRACE(tool.name);
    MillJob job(steppedBlock(a, h1, b, h0), tool.diameter, tool.corner, kTol, 1.0);
    Settings s;
    s.flats = 1;
    s.rampKind = 2;
    s.apply(job);
    Levels levels({6.0, h0 + 1e-3, 2.0});
    ASSERT_EQ(runFinishing(job, levels, nullptr, 2.0), ST_OK);
    const Written w = readPath(job.list);
    const double R = tool.diameter / 2;
    // Moves at the shelf's height over the shelf, away from both walls' sections.
    int onShelf = 0;
    for (const PathMove &m : w.moves) {
      if (std::fabs(m.p.z - h0) > 2 * kTol) continue;
      const double fromUpper = rectDistance(a, m.p), fromLower = rectDistance(b, m.p);
      const bool between = std::max(std::fabs(m.p.x), std::fabs(m.p.y)) > a && std::max(std::fabs(m.p.x), std::fabs(m.p.y)) < b;
      if (between && fromUpper > R + 0.5 && fromLower < -0.5) ++onShelf;
    }
    EXPECT_GT(onShelf, 8);
    EXPECT_GT(w.ramps, 0);
    expectClear(job, w.moves);
  }
}

// Clipping to a region: every cut move of the loops lies inside the region's boundary.
TEST(TAHScanFinishingPasses, LoopsAreClippedToTheRegion) {
  MillJob job(boss(10.0, 8.0), 4.0, 0.0, kTol, 1.0);
  Settings{}.apply(job);
  testsupport::OwnedRegion region(testsupport::rectOf(0, -20, 20, 20));
  Levels levels({6.0, 3.0});
  ASSERT_EQ(runFinishing(job, levels, &region.node), ST_OK);
  const Written w = readPath(job.list);
  ASSERT_FALSE(w.loops.empty());
  for (const auto &loop : w.loops)
    for (const Point3 &p : loop.points) EXPECT_GE(p.x, -1e-6);
}

TEST(TAHScanFinishingPasses, MissingInputs) {
  MillJob job(boss(10.0, 8.0), 4.0, 0.0, kTol, 1.0);
  Levels levels({3.0});
  Buffer buffer;
  EXPECT_EQ(TAHScanFinishingPasses(0, &job.cut, &job.engRet, 20, 1, nullptr, 0.25, buffer.b, nullptr, levels.ring,
                                   job.list),
            ST_NULL_REF);
  EXPECT_EQ(TAHScanFinishingPasses(0, &job.cut, &job.engRet, 20, 1, job.proj, 0.25, nullptr, nullptr, levels.ring,
                                   job.list),
            ST_NULL_REF);
  EXPECT_EQ(TAHScanFinishingPasses(0, &job.cut, &job.engRet, 20, 1, job.proj, 0.25, buffer.b, nullptr, nullptr,
                                   job.list),
            ST_BAD_ARGS);
}

// ---------------------------------------------------------------------------------------------
// The pieces.

// Squares at given heights as the levels' sections.
struct HandLevels {
  Levels levels;
  HandLevels(const std::vector<double> &zs, const std::vector<std::vector<std::vector<P>>> &sections) : levels(zs) {
    const auto records = levels.records();
    for (size_t i = 0; i < records.size(); ++i) records[i]->loops = testsupport::listOf(sections[i]);
  }
};

std::vector<P> square(double cx, double a, double z) { return testsupport::rectOf(cx - a, -a, cx + a, a, z); }

int depthOf(const TraceNest *node) {
  int d = 1;
  while (node->children) {
    EXPECT_EQ(bslistCount(node->children), 1);
    node = static_cast<TraceNest *>(node->children);
    ++d;
  }
  return d;
}

// A boss growing downward and a pocket shrinking downward make two chains; a level without
// sections cuts every chain; an open section leaves its level for the open list.
TEST(TAHScanBuildTrees, ChainsFollowTheWallsAcrossLevels) {
  const struct {
    const char *name;
    std::vector<double> zs;
    std::vector<std::vector<std::vector<P>>> sections;
    std::vector<int> chains;   // depth of every tree in order
    int open;
  } cases[] = {
      {"boss and pocket",
       {3, 2, 1},
       {{square(-20, 3, 3), square(20, 5, 3)}, {square(-20, 4, 2), square(20, 4, 2)}, {square(-20, 5, 1), square(20, 3, 1)}},
       {3, 3},
       0},
      {"empty level between",
       {3, 2, 1},
       {{square(-20, 3, 3)}, {}, {square(-20, 5, 1)}},
       {1, 1},
       0},
      {"open section",
       {2, 1},
       {{square(0, 3, 2), {{10, 0, 2}, {12, 0, 2}}}, {square(0, 3.5, 1)}},
       {2},
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HandLevels hand(c.zs, c.sections);
    BsList trees = nullptr, open = nullptr;
    ASSERT_EQ(TAHScanBuildTrees(hand.levels.ring, &trees, &open), ST_OK);
    std::vector<int> chains;
    for (TraceNest *tree : bslistRecords<TraceNest>(trees)) chains.push_back(depthOf(tree));
    EXPECT_EQ(chains, c.chains);
    EXPECT_EQ(bslistCount(open), c.open);
    for (PassRecord *level : hand.levels.records())
      for (Trace *t : testsupport::tracesOf(level->loops)) EXPECT_TRUE(traceIsClosedXY(t));
    traceFreeNestTree(&trees);
    traceFreeNestTree(&open);
  }
}

// Two loops inside one of the previous level: the one closer in area becomes the first child.
TEST(TAHScanRelateLevels, TheChildClosestInAreaGoesFirst) {
  HandLevels hand({2, 1}, {{square(0, 10, 2)}, {square(-5, 1, 1), square(4, 4, 1)}});
  BsList trees = nullptr, open = nullptr;
  ASSERT_EQ(TAHScanBuildTrees(hand.levels.ring, &trees, &open), ST_OK);
  ASSERT_EQ(bslistCount(trees), 1);
  auto *top = static_cast<TraceNest *>(trees);
  ASSERT_EQ(bslistCount(top->children), 2);
  EXPECT_NEAR(std::fabs(testsupport::areaOf(static_cast<TraceNest *>(top->children)->trace)), 64.0, 1e-9);
  traceFreeNestTree(&trees);
  BsList none = nullptr;
  EXPECT_EQ(TAHScanRelateLevels(nullptr, &none), ST_NULL_REF);
}

// Open sections one per height under the mixed direction: depths 0, 0, 1, 2, 3, ...
TEST(TAHScanOrientOpen, MixedDirectionCountsAHeightChangeFromTheGroupAfterIt) {
  BsList open = nullptr;
  std::vector<Trace *> traces;
  for (int i = 0; i < 6; ++i) {
    Trace *t = testsupport::traceOf({{0, 0, 10.0 - i}, {1, 0, 10.0 - i}});
    traces.push_back(t);
    auto *node = bslistNewRecord<TraceNest>();
    node->trace = t;
    bslistAppend(node, &open);
  }
  TAHScanOrientOpen(2, open);
  const bool reversedExpected[] = {false, false, true, false, true, false};
  for (size_t i = 0; i < traces.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pointsOf(traces[i]).front().x == 1.0, reversedExpected[i]);
    ringFree(&traces[i]);
  }
  traceFreeNestTree(&open);
}

// Links over a flat plate: a gap below the tolerance sum is bridged straight, a gap up to two
// tool radii over the part (never below the lower end), a longer one not at all.
TEST(TAHScanLinkSegment, LinksOnlyWithinTwoToolRadii) {
  std::vector<Triangle3> plate;
  addRectangle(plate, -30, -30, 30, 30, 0.0);
  MillJob job(plate, 4.0, 0.0, kTol, 1.0);   // reach 4, g 0.02
  ElemArray *out = nullptr;
  SegmentProjector *projector = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(ProjPoint), 100, 100, &out), ST_OK);
  ASSERT_EQ(projCreateSegmentProjector(job.proj, out, projAppendPoint, nullptr, &projector), ST_OK);
  const struct {
    double dx, endZ;
    int points;   // 0 no link, -1 more than two
  } cases[] = {{0.01, 0.0, 2}, {3.9, 0.0, -1}, {4.1, 0.0, 0}, {2.0, 1.0, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dx);
    const Point3 E{0, 0, 0}, S{c.dx, 0, c.endZ};
    Trace *link = nullptr;
    ASSERT_EQ(TAHScanLinkSegment(0.02, 4.0, &E, &S, out, projector, &link), ST_OK);
    if (c.points == 0) {
      EXPECT_EQ(link, nullptr);
      continue;
    }
    ASSERT_NE(link, nullptr);
    const auto pts = pointsOf(link);
    if (c.points > 0) {
      EXPECT_EQ(int(pts.size()), c.points);
    } else {
      EXPECT_GT(pts.size(), 2u);
    }
    // Runs from E to S, or from S to E when E lies lower.
    const bool reversed = E.z < S.z;
    EXPECT_NEAR(pts.front().x, reversed ? S.x : E.x, 1e-9);
    EXPECT_NEAR(pts.back().x, reversed ? E.x : S.x, 1e-9);
    for (const P &p : pts) EXPECT_GE(p.z, std::min(E.z, S.z) - 1e-12);
    ringFree(&link);
  }
  projFreeSegmentProjector(&projector);
  arrayFree(out);
}

// Leads between two levels of a tree: none where the link from the upper loop's end reaches the
// lower loop's start, a lead-out above and a lead-in below where the gap was too long for a link.
TEST(TAHScanWriteTreeDown, LeadsOnlyWhereNoLinkJoinsTheLevels) {
  for (bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "linked" : "gap");
    testsupport::OwnedTrace upper(testsupport::rectOf(0, 0, 10, 10, 2)), lower(testsupport::rectOf(0, 0, 10, 10, 1));
    TraceNest *top = bslistNewRecord<TraceNest>(), *child = bslistNewRecord<TraceNest>();
    top->trace = upper.t;
    child->trace = lower.t;
    bslistAppend(child, &top->children);
    auto *group = bslistNewRecord<TraceGroup>();
    bslistAppend(group, &top->groups);
    if (linked) {
      TraceListNode *link = nullptr;
      ASSERT_EQ(traceListCreateNode(testsupport::traceOf({{0, 0, 2}, {0, 0, 1}}), &link), ST_OK);
      link->motionType = 102;
      bslistAppend(link, &group->traces);
    }
    ClsList *cl = nullptr;
    ASSERT_EQ(clsCreate(&cl), ST_OK);
    ASSERT_EQ(clsAddPostWord("MOTION", "START", cl), ST_OK);
    TAHScanFinishSettings settings{};
    settings.entryKind = settings.exitKind = 5;
    settings.leadInDistance = settings.leadOutDistance = 1.0;
    ASSERT_EQ(TAHScanWriteTreeDown(&settings, 20.0, nullptr, nullptr, nullptr, top, cl), ST_OK);
    const Written w = readPath(cl);
    ASSERT_EQ(w.loops.size(), 2u);
    EXPECT_TRUE(w.loops[0].leadIn);
    EXPECT_EQ(w.loops[0].leadOut, !linked);
    EXPECT_EQ(w.loops[1].leadIn, !linked);
    EXPECT_TRUE(w.loops[1].leadOut);
    EXPECT_EQ(w.links, linked ? 1 : 0);
    clsFree(&cl);
    BsList tree = top;
    traceFreeNestTree(&tree);
  }
}

// A level left without sections between levels with sections does not stop the clean-up: the
// levels below it are still oriented (material on the right) and clipped to the region.
TEST(TAHScanCleanLevels, ALevelWithoutSectionsDoesNotStopTheLevelsBelow) {
  MillJob job(boss(10.0, 8.0), 4.0, 0.0, kTol, 1.0);
  Levels levels({6.0, 4.0, 2.0});
  Buffer buffer;
  LevelScanData data{1, levels.ring};
  const BBox box{-16, -16, 0, 16, 16, 8};
  ASSERT_EQ(TAHScanLevelSections(0.25, 1.0, &box, job.proj, buffer.b, &data, levels.ring), ST_OK);
  auto records = levels.records();
  traceFreeList(&records[1]->loops);
  for (Trace *t : testsupport::tracesOf(records[2]->loops)) ringReverse(t);
  testsupport::OwnedRegion region(testsupport::rectOf(-20, -20, 20, 0));
  ElemArray *crossings = nullptr, *out = nullptr;
  SegmentProjector *projector = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(TraceIntersection), 50, 25, &crossings), ST_OK);
  ASSERT_EQ(arrayCreateElem(sizeof(ProjPoint), 100, 100, &out), ST_OK);
  ASSERT_EQ(projCreateSegmentProjector(job.proj, out, projAppendPoint, nullptr, &projector), ST_OK);
  ASSERT_EQ(TAHScanCleanLevels(2.0, kTol, buffer.b->stepX, crossings, &region.node, out, projector, levels.ring),
            ST_OK);
  EXPECT_EQ(records[1]->loops, nullptr);
  for (size_t i : {size_t(0), size_t(2)}) {
    SCOPED_TRACE(i);
    ASSERT_NE(records[i]->loops, nullptr);
    for (Trace *t : testsupport::tracesOf(records[i]->loops)) {
      const auto pts = pointsOf(t);
      for (const P &p : pts) EXPECT_LE(p.y, 1e-6);
      // Clockwise round the boss: along the lower side the pass runs towards -x.
      for (size_t k = 0; k + 1 < pts.size(); ++k)
        if (pts[k].y < -11 && pts[k + 1].y < -11 && std::fabs(pts[k].x) < 8) {
          EXPECT_LT(pts[k + 1].x, pts[k].x);
        }
    }
  }
  projFreeSegmentProjector(&projector);
  arrayFree(out);
  arrayFree(crossings);
}

}  // namespace
