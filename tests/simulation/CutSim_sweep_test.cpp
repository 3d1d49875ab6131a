/*
 * Sweeps simple tools over a block grid and compares the heights left in the cells with results
 * worked out independently: brute-force stamping, the formula of a ball's groove, or exact values
 * for a flat plunge. A ToolRef is first turned into a CutSimSweepTool, which
 * CutSimSweepSegmentWith then moves from one point to another over a fresh grid from blockGrid.
 * The later tests send the moves through a stepper and an operation's list instead, and expect the
 * same heights as direct sweeps. Cell (i, j) is stored at j + i * countY throughout, and heights
 * are floats, which sets the tolerances.
 */
#include "simulation/CutSim_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"
#include "simulation/sim.h"
#include "support/cls_build.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kDeg = std::numbers::pi / 180.0;

// Releases the grid at the end of the scope, also when a failed ASSERT returns early from the
// test.
struct OwnedGrid {
  GBuff *g = nullptr;
  ~OwnedGrid() { GBUFFFree(&g); }
};

// A block grid over (0, 0, base)-(20, 20, top) with cells of `cell` and cut-mark flags.
GBuff *blockGrid(double cell, double top = 5.0, double base = 0.0) {
  const BBox box{0, 0, base, 20, 20, top};
  const Point3 none{0, 0, 0};
  GBuff *g = nullptr;
  // The ASSERT macros need a void function, so a failed creation is only recorded here and the
  // caller goes on with whatever g holds.
  EXPECT_EQ(GBUFFCreateForStock(&box, &none, 0.01, cell, &g), ST_OK);
  return g;
}

// A tool of the test: the record it wraps and, independently of the code under test, the
// height of its surface above the tip at distance d (NaN where it has none).
struct TestTool {
  std::string name;
  MillTool mill{};
  DrillTool drill{};
  TurnTool *turn = nullptr;
  int kind = TOOL_KIND_MILL;
  // Must cover the largest distance at which height gives a number, because bruteForce skips cells
  // farther out than this plus half a step.
  double reach = 0;
  double (*height)(const TestTool &, double) = nullptr;
  // The reference points into this object, so the TestTool has to stay alive and in place for as
  // long as the ToolRef is used.
  ToolRef ref() { return ToolRef{kind, nullptr, kind == TOOL_KIND_MILL ? static_cast<void *>(&mill) : &drill}; }
};

// With radius 3 and d = 1.8 the root is sqrt(9 - 3.24) = 2.4 and the rise 0.6. At the rim the root
// is taken as zero, so d = 3 still has a surface, at height 3.
double ballRise(double radius, double d) {
  if (d > radius) return kNan;
  return radius * radius - d * d <= 1e-6 ? radius : radius - std::sqrt(radius * radius - d * d);
}

double bullRise(double outer, double corner, double d) {
  if (d < outer - corner) return 0.0;
  const double e = d - (outer - corner), arg = corner * corner - e * e;
  return arg > 1e-6 ? corner - std::sqrt(arg) : kNan;
}

double millRise(const TestTool &t, double d) {
  const MillTool &m = t.mill;
  switch (m.kind) {
    case MTOOL_FLAT: return d <= m.radius ? 0.0 : kNan;
    case MTOOL_BALL: return ballRise(m.radius, d);
    case MTOOL_CORNER_RADIUS: return bullRise(m.radius, m.cornerRadius, d);
    default: break;
  }
  // Tapered: the flank from the tip radius R1 to the top radius R2, the tip shape inside R1.
  const double r1 = m.cornerJoinRadius, r2 = m.topRadius;
  // The flank is tested before the tip, so d = R1 belongs to the flank. For the taper flat (R1
  // 1.5, R2 3.5, 15 degrees) d = 2 gives 0.5 / tan 15, about 1.87.
  if (d >= r1 && d <= r2) return m.cornerJoinHeight + (d - r1) / m.taperTan;
  if (d >= r1) return kNan;
  if (m.kind == MTOOL_TAPER_FLAT) return 0.0;
  // The tip ball is built on R1, not on the tool's radius. For radius 1.5 at 15 degrees R1 is
  // about 1.551, so the tip climbs towards 1.551 while the flank begins at about 1.112: the height
  // steps down at R1.
  if (m.kind == MTOOL_TAPER_BALL) return ballRise(r1, d);
  return bullRise(r1, m.cornerRadius, d);
}

double drillRise(const TestTool &t, double d) {
  if (d > t.drill.radius) return kNan;
  // The tip angle is the full angle of the cone in degrees, hence the half. At 118 degrees and d =
  // 2.5 the rise is 2.5 / tan 59, about 1.50.
  if (t.drill.kind == DTOOL_DRILL) return d / std::tan(t.drill.tipAngle / 2 * kDeg);   // the cone's rise
  return 0.0;
}

// Without a taper angle the join and top fields stay zero; bruteForce relies on this, since a zero
// join radius makes its second distance equal to its first.
MillTool millOf(int kind, double radius, double corner, double taperDegrees = 0, double top = 0) {
  MillTool m{};
  m.kind = kind;
  m.radius = radius;
  m.cornerRadius = corner;
  m.taperAngle = taperDegrees;
  if (taperDegrees > 0) {
    const double a = taperDegrees * kDeg;
    m.taperTan = std::tan(a);
    // The point where the corner arc meets the flank. Corner 0 puts it at the tool's radius and
    // height 0; radius and corner 1.5 at 15 degrees put it at about 1.551 and 1.112.
    m.cornerJoinRadius = radius + corner * (1 - std::cos(a));
    m.cornerJoinHeight = corner * (1 - std::sin(a));
    m.topRadius = top;
  }
  return m;
}

std::vector<TestTool> cuttingTools() {
  std::vector<TestTool> tools;
  // The reach is given by hand because it differs by kind: the radius for straight mills, the top
  // radius for tapered ones.
  auto mill = [&](const char *name, MillTool m, double reach) {
    TestTool t;
    t.name = name;
    t.mill = m;
    t.reach = reach;
    t.height = millRise;
    tools.push_back(t);
  };
  mill("flat", millOf(MTOOL_FLAT, 3, 0), 3);
  mill("ball", millOf(MTOOL_BALL, 3, 3), 3);
  mill("bull-nose", millOf(MTOOL_CORNER_RADIUS, 3, 1), 3);
  mill("taper flat", millOf(MTOOL_TAPER_FLAT, 1.5, 0, 15, 3.5), 3.5);
  mill("taper ball", millOf(MTOOL_TAPER_BALL, 1.5, 1.5, 15, 3.5), 3.5);
  mill("taper bull-nose", millOf(MTOOL_TAPER_CORNER_RADIUS, 2, 0.75, 15, 3.5), 3.5);
  auto drill = [&](const char *name, int kind, double tipAngle) {
    TestTool t;
    t.name = name;
    t.kind = TOOL_KIND_DRILL;
    t.drill.kind = kind;
    t.drill.radius = 2.5;
    t.drill.tipAngle = tipAngle;
    t.reach = 2.5;
    t.height = drillRise;
    tools.push_back(t);
  };
  drill("pointed drill", DTOOL_DRILL, 118);
  // The tip angle 0 is harmless here, as drillRise divides by its tangent only for DTOOL_DRILL.
  drill("bore", DTOOL_BORE, 0);
  return tools;
}

struct Move {
  const char *name;
  Point3 from, to;
};

// Heights are those of the tool tip over a block 20 by 20 with its top at 5, and each move has its
// end point below that top, so each must cut. The "near" moves miss an axis or the diagonal by
// 0.0005 or less, where a special case for exact directions and the general path have to agree.
const Move kMoves[] = {
    {"vertical plunge", {10, 10, 6}, {10, 10, 2}},
    {"vertical climb", {9, 11, 1.5}, {9, 11, 4.5}},
    {"horizontal along x", {4, 10, 3}, {16, 10, 3}},
    {"horizontal along -y", {7.3, 16.2, 2.5}, {7.3, 3.1, 2.5}},
    {"inclined", {4, 6, 4.5}, {16, 14, 2}},
    {"inclined climbing", {15, 5, 1.5}, {6, 13, 4}},
    {"steep", {9, 9, 5.5}, {10.5, 9.4, 0.5}},
    {"diagonal", {4, 4, 3}, {16, 16, 3}},
    {"near 45 degrees", {4, 4, 3}, {16, 16.0001, 2.5}},
    {"near the x axis", {4, 10, 3}, {16, 10.0005, 3.5}},
    {"near the y axis", {10, 3, 3}, {10.0003, 17, 2.5}},
    {"over the edge", {-2, 18, 2}, {8, 22, 3}},
};

// Brute force: the tool stamped every tenth of a cell along the move. For each cell `upper` is
// the lowest surface of the stamps (at least the true lowest), `lower` a bound below the true
// lowest (each stamp's surface brought down by the largest change between stamps).
struct Reference {
  std::vector<double> upper, lower;
};

Reference bruteForce(const GBuff *g, const TestTool &tool, Point3 p, Point3 q) {
  const double inf = std::numeric_limits<double>::infinity();
  // Infinity stands for a cell that no stamp reached, so taking the minimum with the old height
  // leaves that height unchanged.
  Reference ref{std::vector<double>(size_t(g->cellCapacity), inf), std::vector<double>(size_t(g->cellCapacity), inf)};
  const double lengthXY = std::hypot(q.x - p.x, q.y - p.y);
  // A move whose ends differ by no more than 1e-6 in height counts as horizontal and is put at the
  // mean of the two.
  if (std::fabs(q.z - p.z) <= 1e-6) p.z = q.z = 0.5 * (p.z + q.z);
  // On cells of 0.5 the stamps are at most 0.05 apart, so the 12 long move along x gets about 240
  // steps and halfStep is about 0.025.
  const int n = std::max(1, int(std::ceil(lengthXY / (0.1 * g->cellSize))));
  const double halfStep = lengthXY / n / 2, halfRise = std::fabs(q.z - p.z) / n / 2;
  const bool vertical = lengthXY <= 1e-14;
  // A vertical move is stamped at its end point alone: n is 1 and k starts at n, so s is 1. The
  // climb from 1.5 to 4.5 is thus expected to leave the flat tool's cells at 4.5, not at 1.5.
  for (int k = vertical ? n : 0; k <= n; ++k) {
    const double s = double(k) / n;
    const Point3 t{p.x + s * (q.x - p.x), p.y + s * (q.y - p.y), p.z + s * (q.z - p.z)};
    for (int i = 0; i < g->countX; ++i) {
      for (int j = 0; j < g->countY; ++j) {
        const double d = std::hypot(g->minX + i * g->stepX - t.x, g->minY + j * g->stepY - t.y);
        // Between two stamps the axis can come closer to a cell by up to halfStep, so cells just
        // outside the reach still need a lower bound.
        if (d > tool.reach + halfStep + 1e-9) continue;
        const size_t c = size_t(j + i * g->countY);
        const double at = tool.height(tool, d);
        if (!std::isnan(at)) ref.upper[c] = std::min(ref.upper[c], t.z + at);
        if (vertical) {
          if (!std::isnan(at)) ref.lower[c] = std::min(ref.lower[c], t.z + at);
          continue;
        }
        // Nearest the axis within half a step: the shape is lowest towards the axis, except for
        // the taper kinds' step down at R1, which the distances on either side of it cover.
        for (double dd : {std::max(0.0, d - halfStep),
                          std::clamp(tool.mill.cornerJoinRadius, std::max(0.0, d - halfStep), d + halfStep)}) {
          const double low = tool.height(tool, dd);
          // Halfway between stamps the tool can be halfRise below the nearer one. Subtracting it
          // keeps this a true lower bound for climbing and descending moves alike.
          if (!std::isnan(low)) ref.lower[c] = std::min(ref.lower[c], t.z - halfRise + low);
        }
      }
    }
  }
  return ref;
}

// Float heights near 5 carry about 5e-7 of rounding; the lowering threshold is 1e-6.
constexpr double kSlack = 2e-5;

// Holds each cell between the two bounds of bruteForce rather than against one value, because
// stamping at intervals can only bracket the true swept surface. Each pair of tool and move starts
// from an uncut grid, so a cut cannot hide behind an earlier one.
TEST(GridSweep, EveryToolShapeAlongEveryKindOfMoveMatchesStampingByTenthsOfACell) {
  for (TestTool &tool : cuttingTools()) {
    ToolRef ref = tool.ref();
    CutSimSweepTool shape;
    ASSERT_EQ(CutSimSweepToolOf(&ref, &shape), 1) << tool.name;
    for (const Move &move : kMoves) {
      SCOPED_TRACE(tool.name + " / " + move.name);
      OwnedGrid grid;
      grid.g = blockGrid(0.5);
      GBuff *g = grid.g;
      const std::vector<float> before(g->heights, g->heights + g->cellCapacity);
      CutSimSweepStats stats{};
      ASSERT_EQ(CutSimSweepSegmentWith(g, &shape, FEED_CUT, &move.from, &move.to, &stats), 1);
      const Reference r = bruteForce(g, tool, move.from, move.to);
      int lowered = 0, failures = 0;
      // Stops after five bad cells to keep the output readable. The count in lowered is then
      // incomplete, so the comparison with the statistics below may fail as a consequence.
      for (int c = 0; c < g->cellCapacity && failures < 5; ++c) {
        const double h0 = before[size_t(c)], h = g->heights[c];
        // A surface less than 1e-6 below the old height need not lower the cell, so the upper
        // bound stays at h0 there. With h0 = 5 and a stamp at 3 the cell must end at 3 or below.
        const double upperFinal = h0 - r.upper[size_t(c)] > 1e-6 ? r.upper[size_t(c)] : h0;
        const double lowerFinal = std::min(h0, r.lower[size_t(c)]);
        // The flags hold other bits as well, so only the cut-mark bits are compared.
        const int mark = g->cellFlags[c] & GBUFF_CUT_MARK_MASK;
        bool ok = h <= upperFinal + kSlack && h >= lowerFinal - kSlack;
        if (h0 - r.upper[size_t(c)] > 1e-4) ok = ok && mark == GBUFF_CUT_MARK_FEED;    // surely reached
        // A cell that no stamp came near has an infinite lower bound and falls in here: its height
        // must be exactly the old one. Within 1e-4 of contact neither mark test applies, since
        // rounding may decide either way.
        if (r.lower[size_t(c)] - h0 > 1e-4) ok = ok && mark == 0 && h == h0;           // surely not
        if (!ok) {
          ++failures;
          ADD_FAILURE() << "cell " << c / g->countY << "," << c % g->countY << ": " << h << " not in ["
                        << lowerFinal << ", " << upperFinal << "], mark " << mark;
        }
        // Counts cells that really became lower, not those merely marked, and the sweep's own
        // statistic must agree exactly.
        lowered += h < h0;
      }
      EXPECT_EQ(stats.cellsLowered, lowered);
      EXPECT_GT(lowered, 0) << "every move cuts";
    }
  }
}

// The independent check: a ball moved horizontally at z0 leaves the groove z0 + R - sqrt(R^2 - d^2)
// with d the distance from the path, or the untouched top beyond it.
TEST(GridSweep, BallGrooveHasTheBallsCrossSection) {
  const double radius = 3, z0 = 2.5, top = 5;
  TestTool ball;
  ball.mill = millOf(MTOOL_BALL, radius, radius);
  ToolRef ref = ball.ref();
  CutSimSweepTool shape;
  ASSERT_EQ(CutSimSweepToolOf(&ref, &shape), 1);
  const Point3 paths[][2] = {{{3, 10, z0}, {17, 10, z0}}, {{4, 3, z0}, {15, 16, z0}}, {{16, 4.2, z0}, {5.5, 12.7, z0}}};
  for (const auto &path : paths) {
    OwnedGrid grid;
    grid.g = blockGrid(0.1, top);
    GBuff *g = grid.g;
    ASSERT_EQ(CutSimSweepSegmentWith(g, &shape, FEED_CUT, &path[0], &path[1], nullptr), 1);
    const double ux = path[1].x - path[0].x, uy = path[1].y - path[0].y, len2 = ux * ux + uy * uy;
    // At d = 1.8 the groove lies at 2.5 + 0.6 = 3.1. It meets the top at 5 where the root is 0.5,
    // near d = 2.96, and min keeps it from rising above the stock.
    auto groove = [&](double d) { return d >= radius ? top : std::min(top, z0 + radius - std::sqrt(radius * radius - d * d)); };
    int checked = 0;
    for (int i = 1; i + 1 < g->countX; ++i) {
      for (int j = 1; j + 1 < g->countY; ++j) {
        const double x = g->minX + i * g->stepX, y = g->minY + j * g->stepY;
        if (x < 0 || x > 20 || y < 0 || y > 20) continue;   // the walls
        // The parameter of the nearest point on the path, clamped to its ends, so that the groove
        // closes with a ball's round end instead of running on.
        const double s = std::clamp(((x - path[0].x) * ux + (y - path[0].y) * uy) / len2, 0.0, 1.0);
        const double d = std::hypot(x - path[0].x - s * ux, y - path[0].y - s * uy);
        const double want = groove(d);
        // The tolerance follows the slope: it is the groove's change over a cell to either side.
        // It is tight at the bottom, about 0.0017 at d = 0 for cells of 0.1, and wide near the
        // steep rim.
        const double change = std::fabs(groove(d + g->cellSize) - groove(std::max(0.0, d - g->cellSize)));
        ASSERT_NEAR(g->heights[j + i * g->countY], want, change + 1e-5) << x << " " << y;
        ++checked;
      }
    }
    // Some 200 by 200 cells lie over the block, so this floor shows that the wall test did not
    // skip most of them.
    EXPECT_GT(checked, 39000);
  }
}

// A flat tool gives heights that a float holds exactly, so equality can be tested. The top is at 0
// and the plunge ends at -2, which also covers negative heights.
TEST(GridSweep, FlatPlungeMarksFeedAndTransferAndSparesLowerCells) {
  TestTool flat;
  flat.mill = millOf(MTOOL_FLAT, 5, 0);
  ToolRef ref = flat.ref();
  CutSimSweepTool shape;
  ASSERT_EQ(CutSimSweepToolOf(&ref, &shape), 1);
  for (int feedKind : {FEED_CUT, FEED_TRANSFER}) {
    OwnedGrid grid;
    grid.g = blockGrid(0.5, 0.0, -10.0);
    GBuff *g = grid.g;
    // A cell inside the tool already below its bottom keeps its height and flags.
    const int deepCell = 20 + 22 * g->countY;
    g->heights[deepCell] = -3;
    g->cellFlags[deepCell] = GBUFF_CELL_COVERED;
    const Point3 above{10, 10, 8}, bottom{10, 10, -2};
    ASSERT_EQ(CutSimSweepSegmentWith(g, &shape, feedKind, &above, &bottom, nullptr), 1);
    const int mark = feedKind == FEED_TRANSFER ? GBUFF_CUT_MARK_TRANSFER : GBUFF_CUT_MARK_FEED;
    for (int i = 0; i < g->countX; ++i) {
      for (int j = 0; j < g->countY; ++j) {
        const int c = j + i * g->countY;
        if (c == deepCell) continue;
        // The rim belongs to the tool: a cell offset by 3 and 4 is exactly 5 away and must be cut.
        const bool inside = std::hypot(g->minX + i * g->stepX - 10, g->minY + j * g->stepY - 10) <= 5;
        const double x = g->minX + i * g->stepX, y = g->minY + j * g->stepY;
        const bool wall = x < 0 || y < 0 || x > 20 || y > 20;
        if (wall) continue;
        ASSERT_EQ(g->heights[c], inside ? -2.0f : 0.0f) << i << " " << j;
        // Compared without a mask, so the sweep may set no other flag in a cell than the cut mark.
        ASSERT_EQ(g->cellFlags[c], inside ? mark : 0) << i << " " << j;
      }
    }
    EXPECT_EQ(g->heights[deepCell], -3.0f);
    EXPECT_EQ(g->cellFlags[deepCell], GBUFF_CELL_COVERED);
    // Touching the floor again only marks it.
    g->cellFlags[20 + 20 * g->countY] = 0;
    // The cell already stands at -2, so nothing is lowered, yet the sweep still returns 1 and sets
    // the mark. It is the feed mark even after the transfer pass, because this sweep cuts.
    ASSERT_EQ(CutSimSweepSegmentWith(g, &shape, FEED_CUT, &above, &bottom, nullptr), 1);
    EXPECT_EQ(g->cellFlags[20 + 20 * g->countY], GBUFF_CUT_MARK_FEED);
  }
}

TEST(GridSweep, ShapesWithoutSurfaceAndSkippedMovesLeaveTheGridAlone) {
  TestTool ball;
  ball.mill = millOf(MTOOL_BALL, 3, 3);
  ToolRef ref = ball.ref();
  CutSimSweepTool shape;
  ASSERT_EQ(CutSimSweepToolOf(&ref, &shape), 1);
  OwnedGrid grid;
  grid.g = blockGrid(0.5);
  GBuff *g = grid.g;
  const std::vector<float> before(g->heights, g->heights + g->cellCapacity);
  // The first move keeps the tip at least 0.01 above the top of 5. The second covers only 1e-7,
  // too little to count as motion although its tip is inside the block.
  const Point3 high1{2, 2, 5.01}, high2{18, 18, 6}, still{10, 10, 3}, almost{10, 10, 3 + 1e-7};
  EXPECT_EQ(CutSimSweepSegmentWith(g, &shape, FEED_CUT, &high1, &high2, nullptr), 0) << "in the air";
  EXPECT_EQ(CutSimSweepSegmentWith(g, &shape, FEED_CUT, &still, &almost, nullptr), 0) << "no motion";
  EXPECT_EQ(std::vector<float>(g->heights, g->heights + g->cellCapacity), before);

  // Other milling kinds, other drills and turning tools have no surface.
  MillTool face = millOf(MTOOL_FACE_MILL, 3, 0);
  DrillTool center{};
  center.kind = DTOOL_CENTER_DRILL;
  center.radius = 2;
  // The turning entry points at a milling record to show that the kind alone rules it out, and the
  // last entry has the right kind but no record.
  ToolRef none[] = {{TOOL_KIND_MILL, nullptr, &face}, {TOOL_KIND_DRILL, nullptr, &center},
                    {TOOL_KIND_TURN, nullptr, &face}, {TOOL_KIND_MILL, nullptr, nullptr}};
  for (ToolRef &r : none) {
    EXPECT_EQ(CutSimSweepToolOf(&r, &shape), 0);
    EXPECT_EQ(shape.shape, SWEEP_SHAPE_NONE);
    // This move ends at height 3 inside the block, so the 0 comes from the missing shape and not
    // from a move in the air.
    EXPECT_EQ(CutSimSweepSegmentWith(g, &shape, FEED_CUT, &high1, &still, nullptr), 0);
  }
  double h = 0;
  EXPECT_EQ(CutSimSweepToolHeight(&shape, 0, &h), 0);
}

// The taper rule divided by the taper's growth: without growth the flank has no surface.
TEST(GridSweep, TaperWithoutGrowthHasNoFlank) {
  MillTool m = millOf(MTOOL_TAPER_FLAT, 1.5, 0, 10, 3.5);
  // Only the tangent is cleared. The radii still describe a flank from 1.5 to 3.5, so distance 1.0
  // below falls on the flat tip and 2.0 on the flank.
  m.taperTan = 0;
  ToolRef ref{TOOL_KIND_MILL, nullptr, &m};
  CutSimSweepTool shape;
  ASSERT_EQ(CutSimSweepToolOf(&ref, &shape), 1);
  double h = -1;
  EXPECT_EQ(CutSimSweepToolHeight(&shape, 1.0, &h), 1);
  EXPECT_EQ(h, 0.0);
  EXPECT_EQ(CutSimSweepToolHeight(&shape, 2.0, &h), 0);
  OwnedGrid grid;
  grid.g = blockGrid(0.5);
  const Point3 a{5, 10, 1}, b{15, 10, 1};
  ASSERT_EQ(CutSimSweepSegmentWith(grid.g, &shape, FEED_CUT, &a, &b, nullptr), 1);
  // An infinite or NaN flank height must not find its way into the cells.
  for (int c = 0; c < grid.g->cellCapacity; ++c) ASSERT_TRUE(std::isfinite(grid.g->heights[c]));
}

// The pointed drill used to rise by sin of half the point's complement instead of the cone's tan.
TEST(GridSweep, PointedDrillRisesAlongItsCone) {
  DrillTool d{};
  d.kind = DTOOL_DRILL;
  d.radius = 5;
  d.tipAngle = 90;
  ToolRef ref{TOOL_KIND_DRILL, nullptr, &d};
  CutSimSweepTool shape;
  ASSERT_EQ(CutSimSweepToolOf(&ref, &shape), 1);
  double h = 0;
  ASSERT_EQ(CutSimSweepToolHeight(&shape, 2, &h), 1);
  EXPECT_NEAR(h, 2.0, 1e-12) << "a 90 degree point rises 1:1";
  d.tipAngle = 118;
  // ref still points at d, so building the shape again picks up the new angle. At distance 3 the
  // expected rise is 3 / tan 59, about 1.80.
  ASSERT_EQ(CutSimSweepToolOf(&ref, &shape), 1);
  ASSERT_EQ(CutSimSweepToolHeight(&shape, 3, &h), 1);
  EXPECT_NEAR(h, 3 / std::tan(59 * kDeg), 1e-12);
}

// --- Through the stepper: the operation's tool, its list's frame, the model's grid.

struct Simulation {
  testsupport::OwnedCls list;
  // Zeroed memory leaves the fields not set below at zero. The destructor frees just this record:
  // the tool belongs to the test and the list to the member above.
  Mop *op = static_cast<Mop *>(std::calloc(1, sizeof(Mop)));
  Ring *ring = nullptr;
  SimStepper *stepper = nullptr;
  CutSimModel *model = nullptr;
  explicit Simulation(ToolRef *tool) {
    op->tool = tool;
    op->cls = list.get();
    EXPECT_EQ(ringCreate(int(sizeof(Mop *)), &ring), ST_OK);
    EXPECT_EQ(ringAppend(ring, &op), ST_OK);
    GBuff *g = blockGrid(0.5);
    // From here on the grid is reached through the model, and the destructor releases only the
    // model.
    EXPECT_EQ(CutSimCreateGridModel(&g, &model), ST_OK);
    EXPECT_EQ(simCreateStepper(ring, nullptr, 1, &stepper), ST_OK);
    // The stepper was created without a stock, so it has no model of its own to take and gets this
    // one by hand.
    stepper->model = model;
  }
  ~Simulation() {
    // The stepper goes first because it refers to the model and was built on the ring.
    simFreeStepper(&stepper);
    CutSimFreeModel(&model);
    ringFree(&ring);
    std::free(op);
  }
  // Steps the whole list, cutting every move.
  void run() {
    // The reset takes no stepper: the sweep's state is shared between simulations, and a run must
    // not start with what the previous one left.
    CutSimResetSweep();
    // The guard bounds the loop in case the stepper never reports the end.
    for (int guard = 0; guard < 100000; ++guard) {
      int end = 0;
      ASSERT_EQ(simNextPosition(stepper, &end), ST_OK);
      if (end) break;
      CutSimSweepMove(stepper);
    }
  }
  std::vector<float> heights() const {
    return std::vector<float>(model->grid->heights, model->grid->heights + model->grid->cellCapacity);
  }
};

TEST(GridSweep, StepperMovesAreMappedThroughTheListFrame) {
  MillTool ball = millOf(MTOOL_BALL, 2, 2);
  ToolRef tool{TOOL_KIND_MILL, nullptr, &ball};
  const Point3 local[] = {{-3, -2, 8}, {-3, -2, 2}, {4, 1, 2}, {5, 4, 3.5}};
  // Turned 30 degrees about Z and moved to (10, 9, 1).
  const double a = 30 * kDeg, c = std::cos(a), s = std::sin(a);
  // The frame's axes follow one another, three numbers each. The local point (4, 1, 2) becomes x =
  // 10 + 4 * 0.866 - 0.5 = 12.96, y = 9 + 2 + 0.866 = 11.87 and z = 3.
  const double matrix[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  const double origin[3] = {10, 9, 1};
  Simulation framed(&tool);
  std::copy(matrix, matrix + 9, framed.list.get()->matrix);
  std::copy(origin, origin + 3, framed.list.get()->origin);
  framed.list.start();
  for (const Point3 &p : local) framed.list.at(p.x, p.y, p.z);
  framed.run();
  // Without this, two untouched grids would also compare equal below.
  EXPECT_GT(CutSimSweepGetStats().cellsLowered, 0);

  // The same moves swept directly in world coordinates.
  OwnedGrid world;
  world.g = blockGrid(0.5);
  CutSimSweepTool shape;
  ASSERT_EQ(CutSimSweepToolOf(&tool, &shape), 1);
  auto toWorld = [&](const Point3 &p) {
    return Point3{origin[0] + matrix[0] * p.x + matrix[3] * p.y, origin[1] + matrix[1] * p.x + matrix[4] * p.y,
                  origin[2] + p.z};
  };
  for (size_t k = 1; k < std::size(local); ++k) {
    const Point3 from = toWorld(local[k - 1]), to = toWorld(local[k]);
    CutSimSweepSegmentWith(world.g, &shape, FEED_CUT, &from, &to, nullptr);
  }
  // Compared without tolerance: both ways have to give the same floats in each cell, including the
  // walls.
  EXPECT_EQ(framed.heights(), std::vector<float>(world.g->heights, world.g->heights + world.g->cellCapacity));

  // An identity frame takes the points as stored.
  Simulation plain(&tool);
  plain.list.start();
  for (const Point3 &p : local) plain.list.at(p.x + 10, p.y + 9, p.z + 1);
  plain.run();
  OwnedGrid direct;
  direct.g = blockGrid(0.5);
  for (size_t k = 1; k < std::size(local); ++k) {
    const Point3 from{local[k - 1].x + 10, local[k - 1].y + 9, local[k - 1].z + 1};
    const Point3 to{local[k].x + 10, local[k].y + 9, local[k].z + 1};
    CutSimSweepSegmentWith(direct.g, &shape, FEED_CUT, &from, &to, nullptr);
  }
  EXPECT_EQ(plain.heights(), std::vector<float>(direct.g->heights, direct.g->heights + direct.g->cellCapacity));
}

TEST(GridSweep, TiltedFramesAndTurningToolsLeaveTheGridUntouched) {
  MillTool ball = millOf(MTOOL_BALL, 2, 2);
  ToolRef tool{TOOL_KIND_MILL, nullptr, &ball};
  // Even 1e-9 has to count as tilted: its cosine rounds to 1, so only the sine shows the tilt.
  const double tilts[] = {1e-9, 1e-3, 0.5, std::numbers::pi};   // the last: the tool coming from below
  for (double tilt : tilts) {
    SCOPED_TRACE(tilt);
    Simulation sim(&tool);
    const double c = std::cos(tilt), s = std::sin(tilt);
    const double matrix[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    std::copy(matrix, matrix + 9, sim.list.get()->matrix);
    // With an upright frame at the origin this list would plunge to 1 in a block with its top at
    // 5, so unchanged heights show that the frame was refused.
    sim.list.start().at(10, 10, 8).at(10, 10, 1).at(15, 12, 1);
    const std::vector<float> before = sim.heights();
    sim.run();
    EXPECT_EQ(sim.heights(), before);
  }
  // The record is a plain int, too small to be read as a tool, so the kind has to be checked
  // before the record is touched.
  int notAMillingTool = 0;
  ToolRef turning{TOOL_KIND_TURN, nullptr, &notAMillingTool};
  Simulation lathe(&turning);
  lathe.list.start().at(10, 10, 8).at(10, 10, 1).at(15, 12, 1);
  const std::vector<float> before = lathe.heights();
  lathe.run();
  EXPECT_EQ(lathe.heights(), before);

  // No tool, no grid, no list: nothing is cut.
  Simulation bare(nullptr);
  bare.list.start().at(10, 10, 8).at(10, 10, 1);
  int end = 0;
  // Two steps bring the stepper to the plunge, a real move, so the 0 below is due to the missing
  // tool.
  simNextPosition(bare.stepper, &end);
  simNextPosition(bare.stepper, &end);
  EXPECT_EQ(CutSimSweepMove(bare.stepper), 0);
  EXPECT_EQ(CutSimSweepMove(nullptr), 0);
}

TEST(GridSweep, StepperMarksTransferMoves) {
  MillTool flat = millOf(MTOOL_FLAT, 1, 0);
  ToolRef tool{TOOL_KIND_MILL, nullptr, &flat};
  Simulation sim(&tool);
  sim.list.start().at(5, 5, 8).motion(MOTION_PLUNGE).at(5, 5, 4).motion(MOTION_TRANSFER).at(15, 5, 4);
  sim.run();
  const GBuff *g = sim.model->grid;
  // Rounds to the nearest cell, so the tests can ask by position without knowing where the grid
  // starts.
  auto markAt = [g](double x, double y) {
    const int i = int(std::lround((x - g->minX) / g->stepX)), j = int(std::lround((y - g->minY) / g->stepY));
    return g->cellFlags[j + i * g->countY] & GBUFF_CUT_MARK_MASK;
  };
  EXPECT_EQ(markAt(5, 5), GBUFF_CUT_MARK_TRANSFER) << "the transfer move passes over the plunge";
  EXPECT_EQ(markAt(10, 5), GBUFF_CUT_MARK_TRANSFER);
  // This point is 3 away from the path, beyond the tool's radius of 1.
  EXPECT_EQ(markAt(10, 8), 0);
}

}  // namespace
