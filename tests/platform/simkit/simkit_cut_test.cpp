// Cutting the turned stock: the kit's profile against Boost.Geometry's stock minus the convex
// hulls of the tool at both ends of each move, clashes of tool and holder, the stock's own checks,
// and a vertex count that follows the shape, not the number of cuts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <boost/geometry/geometries/multi_point.hpp>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/ttool.h"
#include "platform/simkit/simkit.h"
#include "platform/simkit/simkit_check.h"
#include "support/simkit_moves.h"

namespace {

using namespace simkittest;

constexpr double kTol = 0.01;

// The insert's chorded outline in XZ: the insert's y along the radius, its x along the axis.
std::vector<XZ> insertOutline(const TurnTool *tool, const Trace *outline = nullptr) {
  std::vector<XZ> out;
  const Trace *t = outline != nullptr ? outline : tool->linearOutline;
  const auto *first = static_cast<const RingNode *>(t->used);
  const RingNode *n = first;
  do {
    const auto *p = static_cast<const TracePoint *>(n->data);
    out.push_back({p->y, p->x});
    n = n->next;
  } while (n != first);
  return out;
}

TurnTool *makeInsert(int kind) {
  TurnTool *tool = nullptr;
  switch (kind) {
    case TURN_INSERT_DIAMOND:
      EXPECT_EQ(ttoolCreate("D", 0.8, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0, kind, &tool), ST_OK);
      break;
    case TURN_INSERT_TRIANGULAR:
      EXPECT_EQ(ttoolCreate("T", 0.4, 9.525, 4.76, 0, 0, 0, 0, 0, 0, 60, 10, 0, 0, 0, kind, &tool), ST_OK);
      break;
    case TURN_INSERT_CIRCULAR:
      EXPECT_EQ(ttoolCreate("R", 4.0, 0, 4.76, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kind, &tool), ST_OK);
      break;
    case TURN_INSERT_GROOVE:
      EXPECT_EQ(ttoolCreate("G", 0.2, 0, 4, 6, 3, 20, 8, 0, 0, 0, 0, 0, 0, 0, kind, &tool), ST_OK);
      break;
    default:
      ADD_FAILURE() << "no insert of kind " << kind;
  }
  return tool;
}

// The drill's half profile and its mirror: the outline of an on-axis drill.
std::vector<XZ> drillOutline(const DrillTool *drill) {
  std::vector<XZ> half = pointsOf(drill->profile), out;
  for (const XZ &p : half) out.push_back({-std::fabs(p.x), p.z});
  for (auto it = half.rbegin(); it != half.rend(); ++it) out.push_back({std::fabs(it->x), it->z});
  return out;
}

struct Move {
  double x0, z0, x1, z1;
};

// The stock after the moves as Boost.Geometry sees it: each move takes the convex hull of the
// outline at its two ends, and the hull's mirror beyond the axis.
BMulti expectedAfter(BMulti stock, const std::vector<XZ> &outline, const std::vector<Move> &moves) {
  for (const Move &m : moves) {
    bg::model::multi_point<BPoint> points;
    for (const XZ &p : outline) {
      bg::append(points, bpoint(p.x + m.x0, p.z + m.z0));
      bg::append(points, bpoint(p.x + m.x1, p.z + m.z1));
    }
    BPolygon hull, mirror;
    bg::convex_hull(points, hull);
    for (const BPoint &p : hull.outer()) bg::append(mirror.outer(), BPoint(-p.x(), p.y()));
    bg::correct(mirror);
    for (const BPolygon *cut : {&hull, &mirror}) {
      BMulti rest;
      bg::difference(stock, *cut, rest);
      stock = rest;
    }
  }
  return stock;
}

std::vector<Move> movesWithRandomTail(std::vector<Move> moves, unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(-4.0, 30.0), z(-70.0, 8.0);
  double px = 30.0, pz = 8.0;
  for (int i = 0; i < count; ++i) {
    const double nx = x(random), nz = z(random);
    moves.push_back({px, pz, nx, nz});
    px = nx;
    pz = nz;
  }
  return moves;
}

TEST(SimkitCut, ConvexToolsTakeTheHullsOfTheirPlacementsFromTheStock) {
  bsInitTolerances(1);
  const std::vector<Move> turning = {
      {30, 5, 23, 5}, {23, 5, 23, -40}, {26, -55, 22, -55}, {23, -40, 20, -45}, {20, -45, 20, -10},
      {30, -50, -3, -50}};
  // A short peck leaves the inside of the drill's placements to the placements themselves.
  const std::vector<Move> drilling = {{0, 5, 0, -30}, {0, -30, 0, -33}, {0, -33, 0, 5}, {0, 5, 3, -10}};
  struct Case {
    const char *name;
    int kind;   // insert kind, or 0 for the drill
    std::vector<Move> moves;
  };
  const Case cases[] = {
      {"diamond", TURN_INSERT_DIAMOND, movesWithRandomTail(turning, 1, 20)},
      {"triangle", TURN_INSERT_TRIANGULAR, movesWithRandomTail(turning, 2, 20)},
      {"round", TURN_INSERT_CIRCULAR, movesWithRandomTail(turning, 3, 20)},
      {"drill on the axis", 0, drilling},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<XZ> outline;
    Tool tool;
    if (c.kind != 0) {
      TurnTool *insert = makeInsert(c.kind);
      ASSERT_NE(insert, nullptr);
      outline = insertOutline(insert);
      Trace *t = traceXZ(closed(outline));
      ASSERT_EQ(simkitToolCreate(kTol, t, &tool.t), ST_OK);
      ringFree(&t);
      ttoolFree(&insert);
    } else {
      DrillTool *drill = nullptr;
      ASSERT_EQ(DToolCreate("Drill", 0, 10, 40, 60, 118, 0, 0, 0, 0, 0, &drill), ST_OK);
      outline = drillOutline(drill);
      ASSERT_EQ(simkitToolCreateDrill(kTol, drill->profile, &tool.t), ST_OK);
      DToolFree(&drill);
    }
    const std::vector<XZ> bar = rectXZ(0, -60, 25, 0);
    Stock stock(kTol, bar);
    ASSERT_NE(stock.s, nullptr);
    for (const Move &m : c.moves) {
      const Point3 a{m.x0, 0, m.z0}, b{m.x1, 0, m.z1};
      ASSERT_EQ(simkitCutMove(stock.s, tool.t, nullptr, &a, &b, 0, nullptr), ST_OK);
    }
    BMulti start;
    start.push_back(polygonOf(bar));
    const BMulti expected = expectedAfter(start, outline, c.moves);
    const BMulti got = profileOf(stock.s);
    EXPECT_LT(areaOf(expected), areaOf(start) * 0.97) << "the moves cut next to nothing";
    EXPECT_LE(xorArea(got, expected), kTol * perimeterOf(expected));
    double area = 0;
    ASSERT_EQ(simkitStockArea(stock.s, &area), ST_OK);
    EXPECT_NEAR(area, areaOf(expected), kTol * perimeterOf(expected));
  }
}

TEST(SimkitCut, ThreadMoveCutsThePlainGrooveWhateverTheSpindleAngle) {
  bsInitTolerances(1);
  Tool vee(kTol, closed({{0, 0}, {2, -1.2}, {6, -1.2}, {6, 1.2}, {2, 1.2}}));
  Stock plain(kTol, rectXZ(0, -40, 20, 0)), thread(kTol, rectXZ(0, -40, 20, 0));
  const Point3 a{18.8, 0, 2}, b{18.8, 0, -30};
  ASSERT_EQ(simkitCutMove(plain.s, vee.t, nullptr, &a, &b, 0, nullptr), ST_OK);
  ASSERT_EQ(simkitCutThreadMove(thread.s, vee.t, nullptr, &a, &b, 5760.0, 0, nullptr), ST_OK);
  List p, t;
  ASSERT_EQ(simkitStockProfile(plain.s, &p.list), ST_OK);
  ASSERT_EQ(simkitStockProfile(thread.s, &t.list), ST_OK);
  ASSERT_EQ(tracesOf(p.list).size(), 1u);
  ASSERT_EQ(tracesOf(t.list).size(), 1u);
  const std::vector<XZ> pp = pointsOf(tracesOf(p.list)[0]), tp = pointsOf(tracesOf(t.list)[0]);
  ASSERT_EQ(pp.size(), tp.size());
  for (size_t i = 0; i < pp.size(); ++i) {
    EXPECT_EQ(pp[i].x, tp[i].x);
    EXPECT_EQ(pp[i].z, tp[i].z);
  }
  double area = 0;
  ASSERT_EQ(simkitStockArea(thread.s, &area), ST_OK);
  // The groove 1.2 deep along the 30 the move runs over the bar, and the vee's flank at its end.
  EXPECT_NEAR(area, 800 - 30 * 1.2 - 0.3 * 1.2 * 1.2, 0.01);
}

TEST(SimkitCut, HolderAndToolClashesAreJudgedBeforeTheCut) {
  bsInitTolerances(1);
  TurnTool *groove = makeInsert(TURN_INSERT_GROOVE);
  TurnTool *diamond = makeInsert(TURN_INSERT_DIAMOND);
  ASSERT_NE(groove, nullptr);
  ASSERT_NE(diamond, nullptr);
  Trace *holderTrace = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(TracePoint)), &holderTrace), ST_OK);
  ASSERT_EQ(ttoolBuildOutline(0, groove, groove->outline, holderTrace), ST_OK);
  Tool grooveTool(kTol, closed(insertOutline(groove)));
  Tool grooveHolder(kTol, closed(insertOutline(groove, holderTrace)));
  Tool diamondTool(kTol, closed(insertOutline(diamond)));
  // A bar above the reference point whose lower edge is its bottom.
  Tool bar(kTol, rectXZ(0, 0, 5, 10));
  Tool nib(kTol, rectXZ(0, 0, 0.5, 0.5));
  ringFree(&holderTrace);
  ttoolFree(&groove);
  ttoolFree(&diamond);

  struct Case {
    const char *name;
    const SimkitTool *tool, *holder;
    Move move;
    int checkTool;
    int32_t clashes;
    double removed;   // area the cut takes, or -1 when not judged
  };
  const Case cases[] = {
      {"groove within the blade's reach", grooveTool.t, grooveHolder.t, {28, -30, 21, -30}, 0, 0, 4 * 3},
      {"groove deeper than the holder allows", grooveTool.t, grooveHolder.t, {28, -30, 17, -30}, 0,
       SIMKIT_CLASH_HOLDER, -1},
      {"transfer through the stock", diamondTool.t, nullptr, {30, -20, 10, -20}, 1, SIMKIT_CLASH_TOOL, -1},
      {"the same move cutting", diamondTool.t, nullptr, {30, -20, 10, -20}, 0, 0, -1},
      {"transfer in the air", diamondTool.t, grooveHolder.t, {30, 10, 40, 10}, 1, 0, 0},
      {"holder running along the surface", nib.t, bar.t, {25, 10, 25, -50}, 1, 0, 0},
      {"holder rubbing the surface", nib.t, bar.t, {24.95, 10, 24.95, -50}, 0, SIMKIT_CLASH_HOLDER, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Stock stock(kTol, rectXZ(0, -60, 25, 0));
    double before = 0, after = 0;
    ASSERT_EQ(simkitStockArea(stock.s, &before), ST_OK);
    const Point3 a{c.move.x0, 0, c.move.z0}, b{c.move.x1, 0, c.move.z1};
    int32_t clashes = -1;
    ASSERT_EQ(simkitCutMove(stock.s, c.tool, c.holder, &a, &b, c.checkTool, &clashes), ST_OK);
    EXPECT_EQ(clashes, c.clashes);
    ASSERT_EQ(simkitStockArea(stock.s, &after), ST_OK);
    if (c.removed >= 0) {
      EXPECT_NEAR(before - after, c.removed, 0.05);
    } else {
      EXPECT_GT(before - after, 1.0) << "the tool still cuts";
    }
  }
}

TEST(SimkitCut, StockIsMadeOnlyFromAClosedProfileOnOneSideOfTheAxis) {
  bsInitTolerances(1);
  const double r = 10.0;
  // A dome: the quarter circle from the axis at z = r down to (r, 0) as an arc, then the bar.
  const double s = std::sqrt(0.5);
  const std::vector<XZ> dome = closed({{0, -30}, {r, -30}, {r, 0}, {r * s, r * s, TRACE_POINT_ARC}, {0, r}});
  struct Case {
    const char *name;
    double tolerance;
    std::vector<XZ> profile;
    int status;
  };
  const Case cases[] = {
      {"dome with an arc", kTol, dome, ST_OK},
      {"a hair below the axis is the axis", kTol, rectXZ(-kTol / 2, -10, 5, 0), ST_OK},
      {"through bore", kTol, rectXZ(4, -10, 5, 0), ST_OK},
      {"below the axis", kTol, rectXZ(-1, -10, 5, 0), ST_BAD_ARGS},
      {"open profile", kTol, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, ST_BAD_ARGS},
      {"no area", kTol, closed({{0, 0}, {5, 0}, {10, 0}}), ST_BAD_ARGS},
      {"no tolerance", 0.0, rectXZ(0, -10, 5, 0), ST_BAD_ARGS},
      {"a tolerance too fine for the stock's size", 1e-6, rectXZ(0, -400, 50, 0), ST_BAD_TOLERANCE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Trace *t = traceXZ(c.profile);
    SimkitStock *stock = nullptr;
    EXPECT_EQ(simkitStockCreate(c.tolerance, t, &stock), c.status);
    ringFree(&t);
    EXPECT_EQ(stock != nullptr, c.status == ST_OK);
    if (stock != nullptr) {
      EXPECT_LE(simkitStockUnit(stock), c.tolerance / 20);
    }
    simkitStockFree(&stock);
  }
  // The dome's chords stay within the tolerance of the arc: the area lost is at most tolerance x arc.
  Stock stock(kTol, dome);
  double area = 0;
  ASSERT_EQ(simkitStockArea(stock.s, &area), ST_OK);
  const double exact = 30 * r + std::numbers::pi * r * r / 4;
  EXPECT_LE(area, exact + 1e-6);
  EXPECT_GE(area, exact - kTol * std::numbers::pi * r / 2);
}

TEST(SimkitCut, VertexCountStaysBoundedOverTwentyThousandCuts) {
  bsInitTolerances(1);
  TurnTool *insert = makeInsert(TURN_INSERT_DIAMOND);
  ASSERT_NE(insert, nullptr);
  Tool tool(kTol, closed(insertOutline(insert)));
  ttoolFree(&insert);
  Stock stock(kTol, rectXZ(0, -200, 50, 0));
  const std::vector<testsupport::KitMove> moves = testsupport::roughingMoves(20000);
  std::vector<int64_t> counts;
  std::vector<size_t> approaches;   // first move of each pass
  for (size_t i = 0; i < moves.size(); ++i) {
    const testsupport::KitMove &m = moves[i];
    const Point3 a{m.x0, 0, m.z0}, b{m.x1, 0, m.z1};
    ASSERT_EQ(simkitCutMove(stock.s, tool.t, nullptr, &a, &b, m.transfer, nullptr), ST_OK);
    int64_t count = 0;
    ASSERT_EQ(simkitStockVertexCount(stock.s, &count), ST_OK);
    counts.push_back(count);
    if (m.transfer && m.z0 == m.z1) approaches.push_back(i);
  }
  ASSERT_GE(approaches.size(), 20u);
  // Within a pass hundreds of feed steps leave the taper's near-collinear corners behind; the
  // count at the pass's last step is that of its tenth.
  int64_t growth = 0;
  for (size_t p = 0; p + 1 < approaches.size(); ++p) {
    const size_t tenth = approaches[p] + 10, last = approaches[p + 1] - 3;
    ASSERT_LT(tenth, last);
    growth = std::max(growth, counts[last] - counts[tenth]);
  }
  EXPECT_LT(growth, 40);
  // Each pass leaves one shoulder of the insert's outline.
  const int64_t largest = *std::max_element(counts.begin(), counts.end());
  EXPECT_LT(largest, counts.front() + 40 * int64_t(approaches.size()));
}

}  // namespace
