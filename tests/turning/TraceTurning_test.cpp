#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bs.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "machining/ttool.h"
#include "support/trace_build.h"
#include "trace/TraceOffset.h"
#include "trace/trace_distance.h"
#include "trace/trace_inside.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "turning/TPath.h"
#include "turning/TraceTurning.h"

using namespace testsupport;

namespace {

// Inch tolerances (coincidence 1e-6, machining 0.001) for every test unless it sets its own.
class TraceTurningTest : public ::testing::Test {
 protected:
  void SetUp() override { bsInitTolerances(0); }
  void TearDown() override { bsInitTolerances(0); }
};

using TraceTurningProfile = TraceTurningTest;
using TraceTurningBoundary = TraceTurningTest;
using TraceTurningClearance = TraceTurningTest;
using TraceTurningOffsets = TraceTurningTest;
using TraceTurningAdjust = TraceTurningTest;
using TraceTurningRegions = TraceTurningTest;

// XY points of a trace, closing point included.
std::vector<FlatP> xyOf(const Trace *t) {
  std::vector<FlatP> out;
  for (const P &p : pointsOf(t)) out.push_back({p.x, p.y});
  return out;
}

// The closed loop equals the expected corner sequence up to its seam (both closed, same
// direction); points closer than 1e-9 to the previous one are ignored.
void expectLoop(const Trace *t, std::vector<FlatP> expected, double tol = 1e-6) {
  ASSERT_NE(t, nullptr);
  std::vector<FlatP> all;
  for (const FlatP &p : xyOf(t))
    if (all.empty() || std::hypot(p.x - all.back().x, p.y - all.back().y) > 1e-9) all.push_back(p);
  ASSERT_GE(all.size(), 2u);
  EXPECT_NEAR(all.front().x, all.back().x, 1e-12);
  EXPECT_NEAR(all.front().y, all.back().y, 1e-12);
  all.pop_back();
  expected.pop_back();
  // Points on a straight run between their neighbours are no corners.
  std::vector<FlatP> got;
  const size_t n = all.size();
  for (size_t i = 0; i < n; ++i) {
    const FlatP &a = all[(i + n - 1) % n], &p = all[i], &b = all[(i + 1) % n];
    const double cross = (p.x - a.x) * (b.y - p.y) - (p.y - a.y) * (b.x - p.x);
    const double dot = (p.x - a.x) * (b.x - p.x) + (p.y - a.y) * (b.y - p.y);
    if (std::fabs(cross) > 1e-9 || dot < 0.0) got.push_back(p);
  }
  ASSERT_EQ(got.size(), expected.size()) << "loop has a different number of corners";
  size_t shift = got.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (std::hypot(got[i].x - expected[0].x, got[i].y - expected[0].y) <= tol) shift = i;
  ASSERT_LT(shift, got.size()) << "first expected corner not on the loop";
  for (size_t i = 0; i < expected.size(); ++i) {
    const FlatP &g = got[(i + shift) % got.size()];
    EXPECT_NEAR(g.x, expected[i].x, tol) << "corner " << i;
    EXPECT_NEAR(g.y, expected[i].y, tol) << "corner " << i;
  }
}

double distanceTo(const Trace *t, double x, double y) {
  const Point3 p{x, y, 0.0};
  double d = 1e10;
  traceGetClosestPointXY(&p, t, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr);
  return d;
}

int insideOf(const Trace *loop, double x, double y) {
  const Point3 p{x, y, 0.0};
  int result = -2;
  traceIsPointInside(&p, loop, &result);
  return result;
}

TraceNest *newRegion(Trace *trace) {
  auto *node = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  node->next = node->prev = node;
  node->trace = trace;
  return node;
}

TurnTool *diamond(double noseRadius, double relief, int orientation) {
  TurnTool *tool = nullptr;
  EXPECT_EQ(ttoolCreate("diamond", noseRadius, 1.5, 0.1, 0, 0, 0, 0, 0, 0, 80, relief, 0, orientation, 0, 32, &tool),
            ST_OK);
  return tool;
}

// ---------------------------------------------------------------------------------------------
// Profiles

TEST_F(TraceTurningProfile, PreparePartKeepsTheOnePieceInTheFirstQuadrant) {
  // Crossing the y axis: cut at x = 0.
  Trace *part = flatTraceOf({{-2, 5}, {4, 5}, {4, 8}, {10, 8}, {10, -1}});
  ASSERT_EQ(TraceTurningPreparePart(&part), ST_OK);
  expectPoints(part,
               {{0, 5, 0, TRACE_POINT_PIECE_START}, {4, 5}, {4, 8}, {10, 8}, {10, 0, 0, TRACE_POINT_PIECE_START}});
  ringFree(&part);

  // Wholly inside, touching no axis: unchanged.
  Trace *inside = flatTraceOf({{1, 1}, {5, 1}, {5, 4}, {1, 1}});
  Trace *before = inside;
  ASSERT_EQ(TraceTurningPreparePart(&inside), ST_OK);
  EXPECT_EQ(inside, before);
  ringFree(&inside);

  // Two pieces in the quadrant, and a profile outside it.
  Trace *twice = flatTraceOf({{-1, 2}, {3, 2}, {3, -1}, {5, -1}, {5, 2}, {8, 2}, {8, -1}});
  Trace *keep = twice;
  EXPECT_EQ(TraceTurningPreparePart(&twice), TURN_ERR_BAD_PART_REGION);
  EXPECT_EQ(twice, keep);
  ringFree(&twice);
  Trace *outside = flatTraceOf({{-5, -1}, {-1, -4}});
  EXPECT_EQ(TraceTurningPreparePart(&outside), TURN_ERR_BAD_PART_REGION);
  ringFree(&outside);
  Trace *none = nullptr;
  EXPECT_EQ(TraceTurningPreparePart(&none), ST_NULL_REF);
  EXPECT_EQ(TraceTurningPreparePart(nullptr), ST_NULL_REF);
}

TEST_F(TraceTurningProfile, CloseProfileAlongTheAxes) {
  struct Case {
    std::vector<FlatP> open;
    int status;
    std::vector<FlatP> closed;
  };
  const std::vector<Case> cases = {
      {{{0, 5}, {10, 0}}, ST_OK, {{0, 5}, {10, 0}, {0, 0}, {0, 5}}},    // y axis to x axis
      {{{10, 0}, {0, 5}}, ST_OK, {{10, 0}, {0, 5}, {0, 0}, {10, 0}}},   // x axis to y axis
      {{{0, 5}, {4, 6}, {0, 2}}, ST_OK, {{0, 5}, {4, 6}, {0, 2}, {0, 5}}},   // both on the y axis
      {{{2, 0}, {4, 6}, {9, 0}}, ST_OK, {{2, 0}, {4, 6}, {9, 0}, {2, 0}}},   // both on the x axis
      {{{0, 5}, {4, 6}, {0, 0}}, ST_OK, {{0, 5}, {4, 6}, {0, 0}, {0, 5}}},   // end already at the origin
      {{{1, 5}, {10, 0}}, ST_BAD_ARGS, {{1, 5}, {10, 0}}},
  };
  for (const Case &c : cases) {
    OwnedTrace t(flatTraceOf(c.open));
    EXPECT_EQ(TraceTurningCloseProfile(t.t), c.status);
    const std::vector<FlatP> got = xyOf(t.t);
    ASSERT_EQ(got.size(), c.closed.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].x, c.closed[i].x);
      EXPECT_DOUBLE_EQ(got[i].y, c.closed[i].y);
    }
  }
  EXPECT_EQ(TraceTurningCloseProfile(nullptr), ST_NULL_REF);
}

TEST_F(TraceTurningProfile, CreateAndTrimProfiles) {
  OwnedTrace line(flatTraceOf({{2, 3}, {6, 5}}));
  Trace *profile = nullptr;
  ASSERT_EQ(TraceTurningCreateProfile(line.t, &profile), ST_OK);
  expectPoints(profile, {{0, 3}, {2, 3}, {6, 5}, {6, 0}});
  ringFree(&profile);

  OwnedTrace reversed(flatTraceOf({{6, 5}, {2, 3}}));
  ASSERT_EQ(TraceTurningCreateProfile(reversed.t, &profile), ST_OK);
  expectPoints(profile, {{6, 0}, {6, 5}, {2, 3}, {0, 3}});
  ringFree(&profile);

  OwnedTrace loop(flatTraceOf({{1, 1}, {3, 1}, {3, 3}, {1, 1}}));
  EXPECT_EQ(TraceTurningCreateProfile(loop.t, &profile), ST_BAD_ARGS);
  EXPECT_EQ(profile, nullptr);
  OwnedTrace away(flatTraceOf({{-3, -1}, {-1, -3}}));
  EXPECT_EQ(TraceTurningCreateProfile(away.t, &profile), ST_FAILURE);

  // Trimming keeps the first-quadrant pieces of every trace of the list.
  OwnedList list({{{-1, 2}, {3, 2}, {3, -1}}, {{2, 6}, {5, 6}}, {{-4, -4}, {-2, -2}}});
  ASSERT_EQ(TraceTurningTrimProfile(&list.list), ST_OK);
  const std::vector<Trace *> pieces = tracesOf(list.list);
  ASSERT_EQ(pieces.size(), 2u);
  expectPoints(pieces[0], {{0, 2, 0, TRACE_POINT_PIECE_START}, {3, 2}, {3, 0, 0, TRACE_POINT_PIECE_START}});
  expectPoints(pieces[1], {{2, 6}, {5, 6}});
  EXPECT_EQ(TraceTurningTrimProfile(nullptr), ST_NULL_REF);
}

TEST_F(TraceTurningProfile, ClipToBoxKeepsThePieceInsideTheContainment) {
  Trace *profile = flatTraceOf({{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}});
  const BBox box{2, 1, 0, 7, 9, 0};
  ASSERT_EQ(TraceTurningClipToBox(&box, &profile), ST_OK);
  const std::vector<FlatP> got = xyOf(profile);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_DOUBLE_EQ(got.front().x, 2.0);
  EXPECT_DOUBLE_EQ(got.back().x, 7.0);
  EXPECT_DOUBLE_EQ(got.back().y, 8.0);

  const BBox apart{20, 20, 0, 30, 30, 0};
  Trace *same = profile;
  EXPECT_EQ(TraceTurningClipToBox(&apart, &profile), ST_OK);
  EXPECT_EQ(profile, same);
  // Boxes overlap but the profile passes beside the containment.
  const BBox beside{4.5, 1, 0, 6, 7, 0};
  EXPECT_EQ(TraceTurningClipToBox(&beside, &profile), TURN_ERR_BAD_PART_REGION);
  EXPECT_EQ(profile, same);
  ringFree(&profile);
}

TEST_F(TraceTurningProfile, DirectionAndMinimumRadius) {
  struct Case {
    std::vector<FlatP> points;
    int flag;
  };
  const std::vector<Case> cases = {
      {{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, 0},   // closed counter-clockwise
      {{{0, 0}, {0, 5}, {10, 5}, {10, 0}, {0, 0}}, 1},   // closed clockwise
      {{{10, 0}, {10, 8}, {4, 8}, {4, 5}, {0, 5}}, 0},   // top runs towards smaller x
      {{{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}}, 1},   // top runs towards larger x
      {{{0, 4}, {0, 0}}, 0},                             // straight down only: no segment counts
      {{{0, 0}, {0, 4}}, 1},                             // straight up counts
  };
  for (const Case &c : cases) {
    OwnedTrace t(flatTraceOf(c.points));
    int flag = -1;
    EXPECT_EQ(TraceTurningCheckDirection(t.t, &flag), ST_OK);
    EXPECT_EQ(flag, c.flag);
  }
  // Arcs are walked as chords.
  OwnedTrace arc(flatTraceOf({{10, 0}, {10, 6}, {8, 8, TRACE_POINT_ARC}, {6, 6}, {0, 6}}));
  int flag = -1;
  EXPECT_EQ(TraceTurningCheckDirection(arc.t, &flag), ST_OK);
  EXPECT_EQ(flag, 0);
  bsSetTolerance(7, 5e-7);
  EXPECT_EQ(TraceTurningCheckDirection(arc.t, &flag), ST_BAD_TOLERANCE);

  OwnedTrace radii(flatTraceOf({{0, 0}, {1, 0}, {2, 4}, {3, 2}}));
  double r = 0.0;
  EXPECT_EQ(TraceTurningGetMinRadius(radii.t, &r), ST_OK);
  EXPECT_DOUBLE_EQ(r, 2.0);
  OwnedTrace axis(flatTraceOf({{0, 0}, {5, 0}}));
  EXPECT_EQ(TraceTurningGetMinRadius(axis.t, &r), ST_OK);
  EXPECT_EQ(r, DBL_MAX);
  EXPECT_EQ(TraceTurningGetMinRadius(nullptr, &r), ST_NULL_REF);
}

TEST_F(TraceTurningProfile, StockProfileLimitedAtTheTopOfCut) {
  OwnedList bar({{{0, 0}, {12, 0}, {12, 10}, {0, 10}, {0, 0}}});
  TurnCutParams cut{};
  cut.topOfCutMode = 1;
  Trace *stock = nullptr;
  ASSERT_EQ(TraceTurningPrepareStock(&cut, bar.list, &stock), ST_OK);
  double area = 0.0;
  traceGetArea(stock, &area);
  EXPECT_NEAR(area, 120.0, 1e-4);
  ringFree(&stock);

  struct Case {
    int approach;
    double top;
    BBox expected;
  };
  const std::vector<Case> cases = {
      {TURN_APPROACH_OUTER, 7.0, {0, 0, 0, 12, 7, 0}},
      {TURN_APPROACH_INNER, 7.0, {0, 7, 0, 12, 10, 0}},
      {TURN_APPROACH_FACE, 9.0, {0, 0, 0, 9, 10, 0}},
  };
  for (const Case &c : cases) {
    cut.topOfCutMode = 0;
    cut.topOfCut = c.top;
    cut.approachType = c.approach;
    ASSERT_EQ(TraceTurningPrepareStock(&cut, bar.list, &stock), ST_OK);
    BBox box;
    bsInitBox(&box);
    traceGetBBox(stock, &box);
    EXPECT_NEAR(box.minX, c.expected.minX, 1e-5);
    EXPECT_NEAR(box.maxX, c.expected.maxX, 1e-5);
    EXPECT_NEAR(box.minY, c.expected.minY, 1e-5);
    EXPECT_NEAR(box.maxY, c.expected.maxY, 1e-5);
    EXPECT_TRUE(traceIsClosed(stock));
    ringFree(&stock);
  }
  EXPECT_EQ(TraceTurningPrepareStock(&cut, nullptr, &stock), ST_OK);
  EXPECT_EQ(stock, nullptr);
  bsSetTolerance(1, 5e-7);
  EXPECT_EQ(TraceTurningPrepareStock(&cut, bar.list, &stock), ST_BAD_TOLERANCE);
}

TEST_F(TraceTurningProfile, StockRegionOutlineAndCutLimit) {
  OwnedTrace stock(flatTraceOf({{0, 0}, {10, 0}, {10, 8}, {0, 8}, {0, 0}}));
  // Nose radius equal to the depth: a plain copy.
  TraceList region = nullptr;
  ASSERT_EQ(TraceTurningBuildStockRegion(0.01, stock.t, 0.4, 0.4, &region), ST_OK);
  expectLoop(static_cast<TraceListNode *>(region)->trace, {{0, 0}, {10, 0}, {10, 8}, {0, 8}, {0, 0}});
  traceFreeList(&region);
  // Grown by 0.5 - 0.2 on the top and the free end, still reaching both axes.
  ASSERT_EQ(TraceTurningBuildStockRegion(0.01, stock.t, 0.5, 0.2, &region), ST_OK);
  ASSERT_EQ(bslistCount(region), 1);
  BBox box;
  bsInitBox(&box);
  traceGetBBox(static_cast<TraceListNode *>(region)->trace, &box);
  EXPECT_NEAR(box.minX, 0.0, 1e-9);
  EXPECT_NEAR(box.minY, 0.0, 1e-9);
  EXPECT_NEAR(box.maxX, 10.3, 1e-6);
  EXPECT_NEAR(box.maxY, 8.3, 1e-6);
  EXPECT_TRUE(traceIsClosed(static_cast<TraceListNode *>(region)->trace));
  traceFreeList(&region);
  EXPECT_EQ(TraceTurningBuildStockRegion(0.01, nullptr, 0.5, 0.2, &region), ST_BAD_ARGS);

  // An open profile closed through the origin.
  Trace *open = flatTraceOf({{10, 0}, {10, 8}, {0, 8}});
  ASSERT_EQ(TraceTurningBuildStockOutline(1, 1, &open), ST_OK);
  expectLoop(open, {{0, 0}, {10, 0}, {10, 8}, {0, 8}, {0, 0}});
  ringFree(&open);

  // The limit of the cut: the part itself, or a line at the total depth.
  OwnedTrace part(flatTraceOf({{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}}));
  TurnCutParams cut{};
  cut.totalDepthMode = 1;
  Trace *limit = nullptr;
  ASSERT_EQ(TraceTurningBuildCutRegion(0.0, &cut, part.t, stock.t, &limit), ST_OK);
  expectPoints(limit, pointsOf(part.t));
  ringFree(&limit);
  cut.totalDepthMode = 0;
  cut.totalDepth = 3.0;
  const struct {
    int approach;
    std::vector<P> line;
  } lines[] = {{TURN_APPROACH_OUTER, {{0, 5}, {10, 5}}},
               {TURN_APPROACH_INNER, {{0, 3}, {10, 3}}},
               {TURN_APPROACH_FACE, {{7, 0}, {7, 8}}}};
  for (const auto &l : lines) {
    cut.approachType = l.approach;
    ASSERT_EQ(TraceTurningBuildCutRegion(0.0, &cut, part.t, stock.t, &limit), ST_OK);
    expectPoints(limit, l.line);
    ringFree(&limit);
  }
  EXPECT_EQ(TraceTurningBuildCutRegion(0.0, &cut, nullptr, stock.t, &limit), ST_OK);
  EXPECT_EQ(limit, nullptr);
}

TEST_F(TraceTurningProfile, GougeTestFindsARegionReachingIntoThePart) {
  OwnedTrace limit(flatTraceOf({{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}}));
  OwnedTrace into(flatTraceOf({{2, 4}, {12, 4}, {12, 12}, {2, 12}, {2, 4}}));
  OwnedTrace clear(flatTraceOf({{5, 9}, {12, 9}, {12, 12}, {5, 12}, {5, 9}}));
  OwnedTrace touching(flatTraceOf({{2, 9}, {12, 9}, {12, 6}, {11, 6}, {11, 12}, {2, 12}, {2, 9}}));
  int flag = -1;
  EXPECT_EQ(TraceTurningCheckGouge(limit.t, into.t, &flag), ST_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(TraceTurningCheckGouge(limit.t, clear.t, &flag), ST_OK);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(TraceTurningCheckGouge(limit.t, touching.t, &flag), ST_OK);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(TraceTurningCheckGouge(nullptr, clear.t, &flag), ST_NULL_REF);
}

// ---------------------------------------------------------------------------------------------
// Part profiles turned into cut boundaries for each approach

TEST_F(TraceTurningBoundary, BoundaryLiesAllowancePlusNoseRadiusFromTheProfile) {
  struct Case {
    const char *name;
    std::vector<FlatP> picked;   // as selected, possibly reaching out of the first quadrant
    bool inward;                 // the tool works inside the closed profile (inner diameter)
  };
  const double a = std::sqrt(0.5);
  const std::vector<Case> cases = {
      {"outer diameter", {{-1, 5}, {4, 5}, {4, 7}, {5 - a, 7 + a, TRACE_POINT_ARC}, {5, 8}, {10, 8}, {10, -2}}, false},
      {"inner diameter", {{0, 6}, {3, 6}, {3, 4}, {10, 4}, {10, 0}}, true},
      {"face", {{0, 8}, {6, 8}, {6, 4}, {9, 4}, {9, -1}}, false},
  };
  TurnTool *tool = diamond(0.4, 5, 0);
  ASSERT_NE(tool, nullptr);
  const double allowance = 0.2, t = 0.01, expected = allowance + tool->tipRadius;
  const Point3 direction{1, 0, 0};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Trace *profile = flatTraceOf(c.picked);
    ASSERT_EQ(TraceTurningPreparePart(&profile), ST_OK);
    ASSERT_EQ(TraceTurningCloseProfile(profile), ST_OK);
    ASSERT_TRUE(traceIsClosed(profile));
    int wrongWay = -1;
    ASSERT_EQ(TraceTurningCheckDirection(profile, &wrongWay), ST_OK);
    const int side = c.inward ? 1 - wrongWay : wrongWay;
    Trace *boundary = nullptr;
    ASSERT_EQ(TraceTurningBuildCutBoundary(profile, 0, side, t, tool, allowance, allowance, &direction, &boundary),
              ST_OK);
    ASSERT_NE(boundary, nullptr);
    EXPECT_TRUE(traceIsClosedXY(boundary));
    double least = DBL_MAX, most = 0.0;
    for (const FlatP &p : xyOf(boundary)) {
      const double d = distanceTo(profile, p.x, p.y);
      least = std::min(least, d);
      most = std::max(most, d);
      EXPECT_EQ(insideOf(profile, p.x, p.y), c.inward ? 1 : 0);
    }
    EXPECT_GE(least, expected - t - 1e-9);
    EXPECT_LE(most, expected + 1e-9);
    ringFree(&boundary);
    ringFree(&profile);
  }
  ttoolFree(&tool);
}

TEST_F(TraceTurningBoundary, ZeroAllowanceAndNoseRadiusKeepTheProfile) {
  OwnedTrace profile(flatTraceOf({{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}, {0, 0}, {0, 5}}));
  Trace *boundary = nullptr;
  ASSERT_EQ(TraceTurningBuildCutBoundary(profile.t, 0, 1, 0.01, nullptr, 0.0, 0.0, nullptr, &boundary), ST_OK);
  expectLoop(boundary, {{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}, {0, 0}, {0, 5}});
  ringFree(&boundary);
  EXPECT_EQ(TraceTurningBuildCutBoundary(nullptr, 0, 1, 0.01, nullptr, 0.0, 0.0, nullptr, &boundary), ST_BAD_ARGS);
  // An open profile is closed along the axes first.
  OwnedTrace open(flatTraceOf({{0, 5}, {10, 5}, {10, 0}}));
  ASSERT_EQ(TraceTurningBuildCutBoundary(open.t, 0, 1, 0.01, nullptr, 0.0, 0.0, nullptr, &boundary), ST_OK);
  expectLoop(boundary, {{0, 5}, {10, 5}, {10, 0}, {0, 0}, {0, 5}});
  ringFree(&boundary);
}

// ---------------------------------------------------------------------------------------------
// Clearance levels

TEST_F(TraceTurningClearance, LevelOfEveryModeOnEveryApproach) {
  OwnedList part({{{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}, {0, 0}, {0, 5}}});
  OwnedList tube({{{0, 2}, {12, 2}, {12, 10}, {0, 10}, {0, 2}}});
  Stock stock{};
  stock.box = {-1, 0, 0, 13, 11, 0};
  ClearancePlane od{}, id{}, face{};
  for (ClearancePlane *c : {&od, &id, &face}) {
    c->absolute = 20.0;
    c->partDistance = 1.0;
    c->stockDistance = 1.5;
  }
  struct Case {
    int approach;
    int mode;
    bool withStock;
    bool withList;
    double level;
  };
  const std::vector<Case> cases = {
      {TURN_APPROACH_OUTER, 0, true, true, 13.0},  {TURN_APPROACH_OUTER, 0, false, true, 12.0},
      {TURN_APPROACH_OUTER, 0, false, false, 10.0},
      {TURN_APPROACH_OUTER, 1, true, true, 9.0},   {TURN_APPROACH_OUTER, 2, true, true, 11.5},
      {TURN_APPROACH_OUTER, 2, true, false, 9.5},  {TURN_APPROACH_OUTER, 3, true, true, 20.0},
      {TURN_APPROACH_INNER, 0, true, true, 2.0},   {TURN_APPROACH_INNER, 1, true, true, 4.0},
      {TURN_APPROACH_INNER, 2, true, true, 0.5},   {TURN_APPROACH_INNER, 2, false, true, 0.5},
      {TURN_APPROACH_INNER, 2, false, false, 3.5}, {TURN_APPROACH_INNER, 3, true, true, 20.0},
      {TURN_APPROACH_FACE, 0, true, true, 15.0},   {TURN_APPROACH_FACE, 0, false, true, 14.0},
      {TURN_APPROACH_FACE, 0, false, false, 12.0},
      {TURN_APPROACH_FACE, 1, true, true, 11.0},   {TURN_APPROACH_FACE, 2, true, true, 13.5},
      {TURN_APPROACH_FACE, 2, true, false, 11.5},  {TURN_APPROACH_FACE, 3, true, true, 20.0},
  };
  TurnCutParams cut{};
  cut.topOfCutMode = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE("approach " + std::to_string(c.approach) + " mode " + std::to_string(c.mode) +
                 (c.withStock ? " stock" : "") + (c.withList ? " list" : ""));
    cut.approachType = c.approach;
    od.mode = id.mode = face.mode = c.mode;
    double level = -99.0;
    EXPECT_EQ(TraceTurningComputeClearance(&cut, nullptr, &od, &id, &face, c.withStock ? &stock : nullptr, part.list,
                                           c.withList ? tube.list : nullptr, 2.0, &level),
              ST_OK);
    EXPECT_NEAR(level, c.level, 1e-9);
  }
}

TEST_F(TraceTurningClearance, AutomaticLevelClearsTheStockListWithoutAStockRecord) {
  // A bar of radius 18 over a part of radius 14 given only as a stock list: the automatic level
  // lies above the bar, not inside it.
  OwnedList part({{{0, 14}, {30, 14}, {30, 0}, {0, 0}, {0, 14}}});
  OwnedList bar({{{0, 0}, {32, 0}, {32, 18}, {0, 18}, {0, 0}}});
  ClearancePlane od{}, id{}, face{};
  TurnCutParams cut{};
  cut.topOfCutMode = 1;
  for (const auto &[approach, expected] : {std::pair<int, double>{TURN_APPROACH_OUTER, 19.8},
                                           std::pair<int, double>{TURN_APPROACH_FACE, 33.8}}) {
    cut.approachType = approach;
    double level = -99.0;
    ASSERT_EQ(TraceTurningComputeClearance(&cut, nullptr, &od, &id, &face, nullptr, part.list, bar.list, 1.8, &level),
              ST_OK);
    EXPECT_NEAR(level, expected, 1e-9) << approach;
  }
}

TEST_F(TraceTurningClearance, LevelLimitsAndBadModes) {
  OwnedList part({{{0, 5}, {10, 5}, {10, 0}, {0, 0}, {0, 5}}});
  ClearancePlane od{}, id{}, face{};
  TurnCutParams cut{};
  double level = -99.0;
  od.mode = 3;
  od.absolute = -1.0;
  EXPECT_EQ(TraceTurningComputeClearance(&cut, nullptr, &od, &id, &face, nullptr, part.list, nullptr, 2.0, &level),
            ST_OK);
  EXPECT_EQ(level, 0.0);
  od.mode = 4;
  level = -99.0;
  EXPECT_EQ(TraceTurningComputeClearance(&cut, nullptr, &od, &id, &face, nullptr, part.list, nullptr, 2.0, &level),
            -60);
  EXPECT_EQ(level, -99.0);
  // No part: the level stays.
  EXPECT_EQ(TraceTurningComputeClearance(&cut, nullptr, &od, &id, &face, nullptr, nullptr, nullptr, 2.0, &level),
            ST_OK);
  EXPECT_EQ(level, -99.0);
}

// ---------------------------------------------------------------------------------------------
// Offsets, finishing levels and their collection

TEST_F(TraceTurningOffsets, OpenProfileIsOffsetOnItsOwnSideOnly) {
  OwnedTrace open(flatTraceOf({{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}}));
  const Point3 direction{1, 0, 0};
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    TraceList offsets = nullptr;
    ASSERT_EQ(TraceTurningOffsetRegion(side, 0, 0.5, 0.5, &direction, 0.01, nullptr, open.t, &offsets), ST_OK);
    ASSERT_EQ(bslistCount(offsets), 1);
    const Trace *curve = static_cast<TraceListNode *>(offsets)->trace;
    EXPECT_FALSE(traceIsClosedXY(curve));
    // Every point at the distance, all on one side: above the part for side 1, below for 0.
    for (const FlatP &p : xyOf(curve)) {
      EXPECT_NEAR(distanceTo(open.t, p.x, p.y), 0.5, 1e-6);
      const int above = (p.y > 8.0 || p.x > 10.0 || (p.x < 4.0 && p.y > 5.0)) ? 1 : 0;
      EXPECT_EQ(above, side);
    }
    traceFreeList(&offsets);
  }
  // The corner cut types: type 1 offsets lines along the direction by d2, type 2 shifts by d2
  // along it; both still run from axis to axis above the part.
  const struct {
    int type;
    double top, wall;
  } types[] = {{1, 8.2, 10.5}, {2, 8.5, 10.7}};
  for (const auto &c : types) {
    SCOPED_TRACE(c.type);
    TraceList offsets = nullptr;
    ASSERT_EQ(TraceTurningOffsetRegion(1, c.type, 0.5, 0.2, &direction, 0.01, nullptr, open.t, &offsets), ST_OK);
    ASSERT_EQ(bslistCount(offsets), 1);
    const std::vector<FlatP> curve = xyOf(static_cast<TraceListNode *>(offsets)->trace);
    EXPECT_NEAR(curve.front().x, 0.0, 1e-9);
    EXPECT_NEAR(curve.back().y, 0.0, 1e-9);
    bool top = false, wall = false;
    for (const FlatP &p : curve) {
      top = top || (std::fabs(p.y - c.top) < 1e-9 && p.x > 9.9 && p.x < 10.1);
      wall = wall || (std::fabs(p.x - c.wall) < 1e-9 && p.y < 7.5);
    }
    EXPECT_TRUE(top);
    EXPECT_TRUE(wall);
    traceFreeList(&offsets);
  }
  TraceList none = nullptr;
  OwnedTrace closed(flatTraceOf({{0, 0}, {4, 0}, {4, 4}, {0, 0}}));
  EXPECT_EQ(TraceTurningOffsetSteps(1, 0, 0.5, 0.5, &direction, 0.01, nullptr, closed.t, &none), ST_BAD_ARGS);
  OwnedTrace two(flatTraceOf({{0, 0}, {4, 0}}));
  EXPECT_EQ(TraceTurningOffsetByType(0, 0, 0.5, 0.5, &direction, 0.01, nullptr, two.t, &none), ST_BAD_ARGS);
  bsSetTolerance(1, 5e-7);
  EXPECT_EQ(TraceTurningOffsetRegion(1, 0, 0.5, 0.5, &direction, 0.01, nullptr, closed.t, &none), ST_BAD_TOLERANCE);
}

TEST_F(TraceTurningOffsets, TinyLoopGoesThroughTheCleaningOffset) {
  // Area 4e-6, below 10 x the coincidence tolerance.
  OwnedTrace tiny(flatTraceOf({{1, 1}, {1.002, 1}, {1.002, 1.002}, {1, 1.002}, {1, 1}}));
  for (int side : {0, 1}) {
    TraceList viaRegion = nullptr, direct = nullptr;
    ASSERT_EQ(TraceTurningOffsetRegion(side, 0, 0.002, 0.002, nullptr, 0.0001, nullptr, tiny.t, &viaRegion), ST_OK);
    ASSERT_EQ(TraceOffsetTraceClean(side, 0.002, 0.0001, nullptr, tiny.t, &direct), ST_OK);
    const std::vector<Trace *> a = tracesOf(viaRegion), b = tracesOf(direct);
    ASSERT_EQ(a.size(), b.size());
    if (side == 0) {
      EXPECT_EQ(a.size(), 1u);   // outwards around it
    }
    for (size_t i = 0; i < a.size(); ++i) expectPoints(a[i], pointsOf(b[i]));
    traceFreeList(&viaRegion);
    traceFreeList(&direct);
  }
}

TEST_F(TraceTurningOffsets, RoughRegionsWithoutNoseRadiusAreTheTrimmedLoops) {
  OwnedTrace loop(flatTraceOf({{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}, {0, 0}, {0, 5}}));
  BsList regions = nullptr;
  bslistAppend(newRegion(loop.t), &regions);
  TurnTool *sharp = diamond(0.0, 5, 0);
  TraceList out = nullptr;
  ASSERT_EQ(TraceTurningRoughRegions(nullptr, 0, 104, 0, 0, 0, 0, 0, 0, 0, 0, 0.01, sharp, 0.2, 0.2, nullptr, regions,
                                     &out),
            ST_OK);
  ASSERT_EQ(bslistCount(out), 1);
  expectLoop(static_cast<TraceListNode *>(out)->trace, xyOf(loop.t));
  traceFreeList(&out);
  // With a nose radius the loop is offset inwards by d1.
  TurnTool *round = diamond(0.4, 5, 0);
  ASSERT_EQ(TraceTurningRoughRegions(nullptr, 0, 104, 0, 0, 0, 0, 0, 0, 0, 0, 0.01, round, 0.6, 0.6, nullptr, regions,
                                     &out),
            ST_OK);
  ASSERT_EQ(bslistCount(out), 1);
  for (const FlatP &p : xyOf(static_cast<TraceListNode *>(out)->trace)) {
    EXPECT_NEAR(distanceTo(loop.t, p.x, p.y), 0.6, 1e-6);
    EXPECT_EQ(insideOf(loop.t, p.x, p.y), 1);
  }
  traceFreeList(&out);
  EXPECT_EQ(TraceTurningRoughRegions(nullptr, 0, 104, 0, 0, 0, 0, 0, 0, 0, 0, 0.01, round, 0.6, 0.6, nullptr, nullptr,
                                     &out),
            ST_BAD_ARGS);
  ttoolFree(&sharp);
  ttoolFree(&round);
  traceFreeNestTree(&regions);
}

TEST_F(TraceTurningOffsets, FinishingLevelsAreCollectedChildrenFirst) {
  OwnedTrace loop(flatTraceOf({{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}, {0, 0}, {0, 5}}));
  for (int count : {1, 3}) {
    SCOPED_TRACE(count);
    BsList regions = nullptr;
    TraceNest *region = newRegion(loop.t);
    bslistAppend(region, &regions);
    ASSERT_EQ(TraceTurningFinishOffsets(loop.t, 0, 105, 0, 0, 0, 0.01, nullptr, 0.4, 0.2, 0.2, nullptr, regions),
              ST_OK);
    ASSERT_EQ(bslistCount(region->subTree), 1);
    ASSERT_EQ(bslistCount(region->traces), 1);
    auto *top = static_cast<TraceNest *>(region->subTree);
    ASSERT_EQ(TraceTurningFinishLevels(0, 0.01, nullptr, 0.3, 0, count, regions, top), ST_OK);
    ASSERT_EQ(TraceTurningCollectRegion(region), ST_OK);
    ASSERT_EQ(bslistCount(region->groups), 1);
    const auto *group = static_cast<TraceGroup *>(region->groups);
    const std::vector<Trace *> passes = tracesOf(group->traces);
    ASSERT_EQ(int(passes.size()), count);
    // Deepest level first, then outwards: 0.6 + 0.3 k from the part.
    for (int k = 0; k < count; ++k) {
      const double expected = 0.6 + 0.3 * (count - 1 - k);
      const FlatP p = xyOf(passes[size_t(k)]).front();
      EXPECT_NEAR(distanceTo(loop.t, p.x, p.y), expected, 0.01);
      EXPECT_EQ(static_cast<TraceListNode *>(group->traces)->motionType, 101);
    }
    region->trace = nullptr;
    traceFreeNestTree(&regions);
  }
}

TEST_F(TraceTurningOffsets, ManyFinishingLevelsAreBuiltWithoutDeepCalls) {
  OwnedTrace square(flatTraceOf({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}));
  BsList regions = nullptr;
  TraceNest *region = newRegion(square.t);
  bslistAppend(region, &regions);
  ASSERT_EQ(TraceTurningFinishOffsets(square.t, 0, 105, 0, 0, 1, 0.01, nullptr, 0.0, 0.0, 0.0, nullptr, regions),
            ST_OK);
  auto *top = static_cast<TraceNest *>(region->subTree);
  const int levels = 400;
  // Each level one step further out than the one before.
  ASSERT_EQ(TraceTurningFinishLevels(TURN_APPROACH_FACE, 0.01, nullptr, 0.1, 0, levels, regions, top), ST_OK);
  int depth = 0;
  TraceNest *deepest = top;
  for (; deepest->children; deepest = static_cast<TraceNest *>(deepest->children)) ++depth;
  EXPECT_EQ(depth, levels - 1);
  const FlatP far = xyOf(deepest->trace).front();
  EXPECT_NEAR(distanceTo(square.t, far.x, far.y), 0.1 * (levels - 1), 0.01);
  ASSERT_EQ(TraceTurningCollectRegion(region), ST_OK);
  EXPECT_EQ(bslistCount(static_cast<TraceGroup *>(region->groups)->traces), levels);
  region->trace = nullptr;
  traceFreeNestTree(&regions);
}

TEST_F(TraceTurningOffsets, LevelCrossingAnotherRegionFails) {
  // Two regions side by side; stepping the first outwards runs into the second.
  OwnedTrace left(flatTraceOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}));
  OwnedTrace right(flatTraceOf({{4.5, 0}, {8, 0}, {8, 4}, {4.5, 4}, {4.5, 0}}));
  BsList regions = nullptr;
  TraceNest *a = newRegion(left.t), *b = newRegion(right.t);
  bslistAppend(a, &regions);
  bslistAppend(b, &regions);
  ASSERT_EQ(TraceTurningFinishOffsets(nullptr, 0, 105, 0, 0, 1, 0.01, nullptr, 0.0, 0.0, 0.0, nullptr, regions),
            ST_OK);
  // A closed loop starts where it ends: side 0, so each level lies one step further out.
  EXPECT_EQ(TraceTurningFinishLevels(TURN_APPROACH_INNER, 0.01, nullptr, 1.0, 0, 3, regions,
                                     static_cast<TraceNest *>(a->subTree)),
            ST_FAILURE);
  a->trace = nullptr;
  b->trace = nullptr;
  traceFreeNestTree(&regions);
}

// ---------------------------------------------------------------------------------------------
// Adjustment of the part profile

TEST_F(TraceTurningAdjust, FlangeOverAGapBecomesPart) {
  Trace *profile = flatTraceOf({{0, 0}, {0, 10}, {10, 10}, {10, 8}, {6, 8}, {6, 5}, {12, 5}, {12, 0}, {0, 0}});
  ASSERT_EQ(TraceTurningAdjustForOD(&profile), ST_OK);
  expectLoop(profile, {{0, 0}, {0, 10}, {10, 10}, {10, 5}, {12, 5}, {12, 0}, {0, 0}});
  int orientation = 0;
  traceGetOrientation(profile, &orientation);
  EXPECT_EQ(orientation, -1);
  ringFree(&profile);

  // The first cut of the clockwise split: the drop from (10, 8) to the axis.
  OwnedTrace hook(flatTraceOf({{0, 0}, {0, 10}, {10, 10}, {10, 8}, {6, 8}, {6, 0}, {0, 0}}));
  Trace *split = nullptr;
  ASSERT_EQ(TraceTurningSplitAtTurns(0, 0, hook.t, &split), ST_OK);
  expectLoop(split, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
  ringFree(&split);
}

TEST_F(TraceTurningAdjust, BulgingArcIsCutAtItsWidestPoint) {
  // A half-round collar (centre (4, 7), radius 2) over a lower step: the lower quarter of the arc
  // turns back and the drop from its widest point meets the step at (6, 5).
  const double a = std::sqrt(0.5);
  Trace *profile = flatTraceOf({{0, 0}, {0, 9}, {4, 9}, {4 + 2 * a, 7 + 2 * a, TRACE_POINT_ARC}, {6, 7},
                                {4 + 2 * a, 7 - 2 * a, TRACE_POINT_ARC}, {4, 5}, {8, 5}, {8, 0}, {0, 0}});
  ASSERT_EQ(TraceTurningAdjustForOD(&profile), ST_OK);
  double area = 0.0;
  ASSERT_EQ(traceGetArea(profile, &area), ST_OK);
  EXPECT_NEAR(area, 60.0 + 3.14159265358979323846, 0.01);
  EXPECT_EQ(insideOf(profile, 5.0, 5.5), 1);    // under the collar: part now
  EXPECT_EQ(insideOf(profile, 6.5, 6.0), 0);    // beside it: still open
  EXPECT_TRUE(traceHasArcs(profile));           // the upper quarter stays an arc
  EXPECT_NEAR(distanceTo(profile, 6.0, 5.0), 0.0, 1e-9);
  ringFree(&profile);
}

TEST_F(TraceTurningAdjust, FaceHidesTheBackOfAPeak) {
  // Seen from the free end, the left flank of the peak at (7, 9) cannot be reached: the region
  // behind it up to the peak's height becomes part.
  Trace *profile = flatTraceOf({{0, 0}, {10, 0}, {10, 6}, {7, 9}, {4, 6}, {0, 6}, {0, 0}});
  ASSERT_EQ(TraceTurningAdjustForFace(&profile), ST_OK);
  expectLoop(profile, {{0, 0}, {10, 0}, {10, 6}, {7, 9}, {0, 9}, {0, 0}});
  int orientation = 0;
  traceGetOrientation(profile, &orientation);
  EXPECT_EQ(orientation, 1);
  ringFree(&profile);
}

TEST_F(TraceTurningAdjust, ProfilesWithoutTurnBackKeepTheirShape) {
  // Counter-clockwise, seam away from the origin: comes back re-seamed, same orientation.
  Trace *profile = flatTraceOf({{10, 0}, {10, 4}, {4, 4}, {4, 8}, {0, 8}, {0, 0}, {10, 0}});
  ASSERT_EQ(TraceTurningAdjustForOD(&profile), ST_OK);
  expectLoop(profile, {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 8}, {0, 8}, {0, 0}});
  const FlatP first = xyOf(profile).front();
  EXPECT_EQ(first.x, 0.0);
  EXPECT_EQ(first.y, 0.0);
  int orientation = 0;
  traceGetOrientation(profile, &orientation);
  EXPECT_EQ(orientation, 1);
  ASSERT_EQ(TraceTurningAdjustForFace(&profile), ST_OK);
  expectLoop(profile, {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 8}, {0, 8}, {0, 0}});
  ringFree(&profile);

  // A turn point whose nearest point lies on the axis ends the split unchanged.
  OwnedTrace onAxis(flatTraceOf({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {6, 0}, {0, 0}}));
  Trace *same = nullptr;
  ASSERT_EQ(TraceTurningSplitAtTurns(0, 0, onAxis.t, &same), ST_OK);
  expectLoop(same, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
  EXPECT_EQ(ringCount(same), 6);
  ringFree(&same);

  // A turn at the box top ends the raise unchanged.
  OwnedTrace bore(flatTraceOf({{0, 0}, {10, 0}, {10, 9}, {6, 9}, {6, 5}, {0, 5}, {0, 0}}));
  const BBox box{0, 0, 0, 10, 9, 0};
  Trace *raised = nullptr;
  ASSERT_EQ(TraceTurningRaiseAtTurns(&box, 0, bore.t, &raised), ST_OK);
  expectLoop(raised, xyOf(bore.t));
  ringFree(&raised);
  Trace *keep = nullptr;
  EXPECT_EQ(TraceTurningSplitAtTurns(0, 0, nullptr, &keep), ST_NULL_REF);
  EXPECT_EQ(TraceTurningAdjustForOD(nullptr), ST_NULL_REF);
  Trace *empty = nullptr;
  EXPECT_EQ(TraceTurningAdjustForOD(&empty), ST_OK);
}

TEST_F(TraceTurningAdjust, InnerDiameterRaisesOnlyTheShadowOfATurnBack) {
  // The wall of a bore: radius 5 from the chuck to x = 6, a step leaning back to radius 7 at
  // x = 4, radius 7 to the mouth at x = 10. From the axis the pocket above the step's edge
  // (6, 5) cannot be reached: it becomes part, up to where the line out from the edge meets the
  // wall again. The bore from the chuck to the step stays open.
  const std::vector<FlatP> wall = {{0, 5}, {6, 5}, {4, 7}, {10, 7}, {10, 10}, {0, 10}, {0, 5}};
  const BBox box{0, 0, 0, 10, 10.001, 0};
  Trace *bore = flatTraceOf(wall);
  ASSERT_EQ(TraceTurningAdjustGrooveForID(&box, &bore), ST_OK);
  expectLoop(bore, {{0, 5}, {6, 5}, {6, 7}, {10, 7}, {10, 10}, {0, 10}, {0, 5}});
  EXPECT_EQ(insideOf(bore, 3.0, 2.0), 0);   // the bore near the chuck: still to be cut
  int orientation = 0;
  traceGetOrientation(bore, &orientation);
  EXPECT_EQ(orientation, 1);
  ringFree(&bore);

  // A turn point from which the line out meets nothing below the box top closes nothing.
  OwnedTrace open(flatTraceOf({{0, 0}, {10, 0}, {10, 3}, {4, 3}, {4, 5}, {0, 5}, {0, 0}}));
  const BBox high{0, 0, 0, 10, 8, 0};
  Trace *same = nullptr;
  ASSERT_EQ(TraceTurningRaiseAtTurns(&high, 0, open.t, &same), ST_OK);
  expectLoop(same, xyOf(open.t));
  ringFree(&same);
  EXPECT_EQ(TraceTurningAdjustForID(nullptr, &bore), ST_OK);
}

TEST_F(TraceTurningAdjust, CollarIsClosedAtTheInsertAngle) {
  // A collar on a shaft, cut by an 80-degree insert with a 30 degree relief working towards the
  // chuck: the collar's back face cannot be followed and the corner behind it is closed at 210
  // degrees. The insert's other edge stands 70 degrees off the floor and leans over the collar's
  // front face and the free end: the corners under them are closed at 290 degrees.
  const std::vector<FlatP> collar = {{0, 0}, {0, 6}, {4, 6}, {4, 10}, {8, 10}, {8, 6}, {12, 6}, {12, 0}, {0, 0}};
  Trace *profile = flatTraceOf(collar);
  TurnTool *tool = diamond(0.4, 30, 0);
  ASSERT_EQ(TraceTurningAdjustForInsert(tool, &profile), ST_OK);
  const double t30 = std::tan(30.0 * 3.14159265358979323846 / 180.0);
  const double t70 = std::tan(70.0 * 3.14159265358979323846 / 180.0);
  const double y = 10.0 - 4.0 * t30;
  expectLoop(profile, {{0, 0}, {0, y}, {4, 10}, {8, 10}, {8 + 4 / t70, 6}, {12, 6}, {12 + 6 / t70, 0}, {0, 0}},
             1e-5);
  int orientation = 0;
  traceGetOrientation(profile, &orientation);
  EXPECT_EQ(orientation, -1);
  ringFree(&profile);

  // A V groove: the right flank is steeper than the insert's relief and is cut where the limit
  // line meets the left flank; the left flank (71.6 degrees) is steeper than the other edge and
  // is cut where its limit line meets the first one. The free end is closed at 290 degrees.
  profile = flatTraceOf({{0, 0}, {10, 0}, {10, 8}, {7, 8}, {6, 5}, {5, 8}, {0, 8}, {0, 0}});
  ASSERT_EQ(TraceTurningAdjustForInsert(tool, &profile), ST_OK);
  const double xv = (5 * t70 + 7 * t30) / (t70 + t30);
  expectLoop(profile, {{0, 0}, {10 + 8 / t70, 0}, {10, 8}, {7, 8}, {xv, 8 - t70 * (xv - 5)}, {5, 8}, {0, 8}, {0, 0}},
             1e-5);
  ringFree(&profile);

  // Nothing changes for a relief angle of 0 or an inner-diameter orientation.
  for (auto setup : {std::pair<double, int>{0.0, 0}, std::pair<double, int>{30.0, 2}}) {
    tool->reliefAngle = setup.first;
    tool->orientation = setup.second;
    profile = flatTraceOf(collar);
    Trace *before = profile;
    ASSERT_EQ(TraceTurningAdjustForInsert(tool, &profile), ST_OK);
    EXPECT_EQ(profile, before);
    ringFree(&profile);
  }
  EXPECT_EQ(TraceTurningAdjustForInsert(nullptr, &profile), ST_BAD_ARGS);
  ttoolFree(&tool);
}

TEST_F(TraceTurningAdjust, SteepCutOfTheBackwardInsertRunsToTheAxis) {
  // Orientation 1 walks clockwise: a descent at 270 degrees is steeper than 330 allows.
  OwnedTrace profile(flatTraceOf({{0, 0}, {0, 8}, {5, 8}, {5, 4}, {10, 4}, {10, 0}, {0, 0}}));
  Point3 last{0, 0, 0};
  int cut = 0;
  Trace *result = nullptr;
  ASSERT_EQ(TraceTurningSteepCutCW(30.0, 0, &last, &cut, profile.t, &result), ST_OK);
  const double e = 5.0 + 8.0 / std::tan(30.0 * 3.14159265358979323846 / 180.0);
  expectLoop(result, {{0, 0}, {0, 8}, {5, 8}, {e, 0}, {0, 0}}, 1e-5);
  EXPECT_EQ(cut, 1);
  EXPECT_EQ(last.x, 5.0);
  EXPECT_EQ(last.y, 8.0);
  ringFree(&result);
  // A descent at 268 degrees is no turn point for the clockwise variant: the first cut is the
  // drop at the free end.
  const double dx = 4.0 / std::tan(88.0 * 3.14159265358979323846 / 180.0);
  OwnedTrace gentle(flatTraceOf({{0, 0}, {0, 8}, {5, 8}, {5 - dx, 4}, {10, 4}, {10, 0}, {0, 0}}));
  cut = 0;
  ASSERT_EQ(TraceTurningSteepCutCW(30.0, 0, &last, &cut, gentle.t, &result), ST_OK);
  EXPECT_EQ(cut, 1);
  EXPECT_EQ(last.x, 10.0);
  EXPECT_EQ(last.y, 4.0);
  ringFree(&result);
}

// On a part 300 long a 5-degree insert closes the far flank of a groove near the free end at 185
// degrees; the closing line, taken back from coordinates in the hundreds, is not cut again.
TEST_F(TraceTurningAdjust, SteepCutOnALongPart) {
  const double t5 = std::tan(5.0 * 3.14159265358979323846 / 180.0);
  struct Case {
    const char *what;
    int orientation;
    std::vector<FlatP> profile, expected;
  };
  const Case cases[] = {
      {"forward, groove near the free end", 0,
       {{0, 0}, {0, 20}, {270, 20}, {272, 18.5}, {280, 18.5}, {290, 20}, {296, 20}, {296, 0}, {0, 0}},
       {{0, 0}, {0, 20}, {270, 20}, {272, 18.5}, {290 - 1.5 / t5, 18.5}, {290, 20}, {296, 20}, {296, 0}, {0, 0}}},
      {"backward, groove near the chuck", 1,
       {{0, 0}, {0, 20}, {10, 20}, {20, 18.5}, {28, 18.5}, {30, 20}, {300, 20}, {300, 0}, {0, 0}},
       // The drop at the free end is closed at 355 degrees too, out to the axis.
       {{0, 0}, {0, 20}, {10, 20}, {10 + 1.5 / t5, 18.5}, {28, 18.5}, {30, 20}, {300, 20}, {300 + 20 / t5, 0},
        {0, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Trace *profile = flatTraceOf(c.profile);
    TurnTool *tool = diamond(0.4, 5, c.orientation);
    ASSERT_EQ(TraceTurningAdjustForInsert(tool, &profile), ST_OK);
    expectLoop(profile, c.expected, 1e-5);
    ringFree(&profile);
    ttoolFree(&tool);
  }
}

TEST_F(TraceTurningAdjust, LongProfileIsAdjustedIteratively) {
  // A saw-tooth outline with one overhang per tooth: every tooth is one cut.
  const int teeth = 150;
  std::vector<FlatP> points = {{0, 0}, {0, 10}};
  for (int i = 0; i < teeth; ++i) {
    const double x = 2.0 * i;
    points.push_back({x + 1.5, 10});
    points.push_back({x + 1.5, 9});
    points.push_back({x + 1.0, 9});
    points.push_back({x + 1.0, 8});
    points.push_back({x + 2.0, 8});
    points.push_back({x + 2.0, 10});
  }
  points.push_back({2.0 * teeth + 1, 10});
  points.push_back({2.0 * teeth + 1, 0});
  points.push_back({0, 0});
  Trace *profile = flatTraceOf(points);
  ASSERT_EQ(TraceTurningAdjustForOD(&profile), ST_OK);
  // Every overhang filled: the slots under the teeth are part now, the grooves between stay.
  for (int i = 0; i < teeth; ++i) EXPECT_EQ(insideOf(profile, 2.0 * i + 1.25, 8.5), 1) << i;
  EXPECT_EQ(insideOf(profile, 1.75, 9.5), 0);
  ringFree(&profile);
}

TEST_F(TraceTurningAdjust, NeverReturnsAPartThatLostMostOfItsOutline) {
  // A long bar scalloped by small arcs, prepared as roughing prepares it: the face adjustment's
  // chaining loses the outline. It may fail, but must not report a smaller part as success.
  bsInitTolerances(1);
  std::vector<FlatP> points;
  auto radius = [](double x) { return 22.0 + 2.0 * std::sin(x / 7.0); };
  points.push_back({0, radius(0)});
  for (int i = 0; i < 100; ++i) {
    const double x0 = 0.2 * i, x1 = x0 + 0.2;
    if (i % 2) points.push_back({(x0 + x1) / 2, (radius(x0) + radius(x1)) / 2 + 0.01, TRACE_POINT_ARC});
    points.push_back({x1, radius(x1)});
  }
  points.push_back({20, 0});
  TraceListNode *node = nullptr;
  ASSERT_EQ(traceListCreateNode(flatTraceOf(points), &node), ST_OK);
  TraceList source = nullptr, prepared = nullptr;
  bslistAppend(node, &source);
  const double simplify = 0.0025;
  ASSERT_EQ(traceListPrepareRegions(TRACE_REGION_OPEN_ALLOWED, &simplify, source, &prepared), ST_OK);
  traceFreeList(&source);
  ASSERT_NE(prepared, nullptr);
  Trace *&part = static_cast<TraceListNode *>(prepared)->trace;
  ASSERT_EQ(TraceTurningPreparePart(&part), ST_OK);
  ASSERT_EQ(TraceTurningCloseProfile(part), ST_OK);
  double before = 0.0;
  ASSERT_EQ(traceGetArea(part, &before), ST_OK);
  for (int face : {0, 1}) {
    SCOPED_TRACE(face ? "face" : "outer diameter");
    Trace *profile = nullptr;
    ASSERT_EQ(traceCopy(part, &profile), ST_OK);
    Trace *original = profile;
    const int status = face ? TraceTurningAdjustForFace(&profile) : TraceTurningAdjustForOD(&profile);
    if (status == ST_OK) {
      double after = 0.0;
      ASSERT_EQ(traceGetArea(profile, &after), ST_OK);
      EXPECT_GE(std::fabs(after), std::fabs(before) - 1e-6);
    } else {
      EXPECT_EQ(status, ST_FAILURE);
      EXPECT_EQ(profile, original);
    }
    ringFree(&profile);
  }
  traceFreeList(&prepared);
}

TEST_F(TraceTurningAdjust, RemoveInsideAndTolerance) {
  OwnedTrace box(flatTraceOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}));
  OwnedList lines({{{-2, 2}, {6, 2}}});
  ASSERT_EQ(TraceTurningRemoveInside(box.t, &lines.list), ST_OK);
  const std::vector<Trace *> pieces = tracesOf(lines.list);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(xyOf(pieces[0]).back().x, 0.0);
  EXPECT_EQ(xyOf(pieces[1]).front().x, 4.0);
  EXPECT_EQ(TraceTurningRemoveInside(nullptr, &lines.list), ST_OK);

  bsSetTolerance(7, 5e-7);
  Trace *profile = flatTraceOf({{0, 0}, {0, 10}, {10, 10}, {10, 8}, {6, 8}, {6, 0}, {0, 0}});
  Trace *before = profile;
  EXPECT_EQ(TraceTurningAdjustForOD(&profile), ST_BAD_TOLERANCE);
  EXPECT_EQ(profile, before);
  ringFree(&profile);
}

// ---------------------------------------------------------------------------------------------
// Region clipping and profile measures

TEST_F(TraceTurningRegions, SteppedShaftAgainstBarStock) {
  OwnedList bar({{{0, 0}, {12, 0}, {12, 10}, {0, 10}, {0, 0}}});
  TurnCutParams cut{};
  cut.topOfCutMode = 1;
  Trace *stock = nullptr;
  ASSERT_EQ(TraceTurningPrepareStock(&cut, bar.list, &stock), ST_OK);
  OwnedTrace shaft(flatTraceOf({{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}}));
  TraceList regions = nullptr;
  ASSERT_EQ(TraceTurningCombineRegions(stock, shaft.t, &regions), ST_OK);
  ASSERT_EQ(bslistCount(regions), 1);
  const Trace *region = static_cast<TraceListNode *>(regions)->trace;
  expectLoop(region, {{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}, {12, 0}, {12, 10}, {0, 10}, {0, 5}});
  int orientation = 0;
  traceGetOrientation(region, &orientation);
  EXPECT_EQ(orientation, 1);
  // Point flags tell the stock side (2) from the part side (1).
  for (const P &p : pointsOf(region)) {
    const bool partSide = (p.x == 4 && (p.y == 5 || p.y == 8)) || (p.x == 10 && p.y == 8);
    const bool stockSide = (p.x == 12 && (p.y == 0 || p.y == 10)) || (p.x == 0 && p.y == 10);
    if (partSide) {
      EXPECT_EQ(p.flags & 3, 1) << p;
    }
    if (stockSide) {
      EXPECT_EQ(p.flags & 3, 2) << p;
    }
  }

  // Containment: the rectangle x 2..8, y 3..12 keeps the step.
  OwnedTrace containment(flatTraceOf({{2, 3}, {8, 3}, {8, 12}, {2, 12}, {2, 3}}));
  ASSERT_EQ(TraceTurningClipToContainment(containment.t, &regions), ST_OK);
  ASSERT_EQ(bslistCount(regions), 1);
  expectLoop(static_cast<TraceListNode *>(regions)->trace, {{2, 5}, {4, 5}, {4, 8}, {8, 8}, {8, 10}, {2, 10}, {2, 5}});

  // A rectangle wholly inside the region comes back itself; one that misses leaves nothing.
  OwnedTrace small(flatTraceOf({{3, 8.5}, {7, 8.5}, {7, 9.5}, {3, 9.5}, {3, 8.5}}));
  ASSERT_EQ(TraceTurningClipToContainment(small.t, &regions), ST_OK);
  ASSERT_EQ(bslistCount(regions), 1);
  expectLoop(static_cast<TraceListNode *>(regions)->trace, xyOf(small.t));
  OwnedTrace away(flatTraceOf({{20, 20}, {30, 20}, {30, 30}, {20, 30}, {20, 20}}));
  ASSERT_EQ(TraceTurningClipToContainment(away.t, &regions), ST_OK);
  EXPECT_EQ(regions, nullptr);
  EXPECT_EQ(TraceTurningClipToContainment(away.t, nullptr), ST_NULL_REF);

  // A stock region that the part side does not cross.
  OwnedTrace beyond(flatTraceOf({{0, 20}, {30, 20}, {30, 0}}));
  OwnedTrace block(flatTraceOf({{40, 2}, {50, 2}, {50, 8}, {40, 8}, {40, 2}}));
  EXPECT_EQ(TraceTurningCombineRegions(block.t, beyond.t, &regions), ST_NOTHING_TO_CUT);
  EXPECT_EQ(regions, nullptr);
  EXPECT_EQ(TraceTurningCombineRegions(nullptr, beyond.t, &regions), ST_NULL_REF);
  ringFree(&stock);
}

TEST_F(TraceTurningRegions, RegionsInsideTheContainmentAreKeptAndTinyLoopsDropped) {
  bsInitTolerances(1);   // machining tolerance 0.01: loops of area 1e-4 or less go
  OwnedList loops({{{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}}, {{5, 1}, {5.005, 1}, {5.005, 1.005}, {5, 1.005}, {5, 1}}});
  OwnedTrace containment(flatTraceOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  ASSERT_EQ(TraceTurningClipToContainment(containment.t, &loops.list), ST_OK);
  ASSERT_EQ(bslistCount(loops.list), 1);
  expectLoop(loops.trace(), {{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}});
}

TEST_F(TraceTurningRegions, LocateClipAndPartOff) {
  OwnedTrace profile(flatTraceOf({{0, 5}, {4, 5}, {4, 8}, {10, 8}, {10, 0}}));
  PathPosition position{};
  position.point = {2, 6, 0};
  double distance = 0.0, length = 0.0;
  ASSERT_EQ(TraceTurningLocatePoint(profile.t, &position, &distance, &length), ST_OK);
  EXPECT_DOUBLE_EQ(distance, 1.0);
  EXPECT_DOUBLE_EQ(length, 2.0);
  expectXYZ(position.point, 2, 5, 0);
  EXPECT_EQ(position.trace, profile.t);
  EXPECT_NEAR(position.parameter, 0.5, 1e-12);
  position.point = {7, 9, 0};
  ASSERT_EQ(TraceTurningLocatePoint(profile.t, &position, &distance, &length), ST_OK);
  EXPECT_DOUBLE_EQ(length, 4.0 + 3.0 + 3.0);
  EXPECT_EQ(TraceTurningLocatePoint(nullptr, &position, &distance, &length), ST_BAD_ARGS);

  // A pass through the boundary keeps its pieces outside, joined where they meet.
  OwnedTrace boundary(flatTraceOf({{3, 3}, {6, 3}, {6, 6}, {3, 6}, {3, 3}}));
  OwnedTrace pass(flatTraceOf({{0, 4}, {10, 4}}));
  TraceList pieces = nullptr;
  ASSERT_EQ(TraceTurningClipFinishPass(boundary.t, pass.t, &pieces), ST_OK);
  const std::vector<Trace *> kept = tracesOf(pieces);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_DOUBLE_EQ(xyOf(kept[0]).back().x, 3.0);
  EXPECT_DOUBLE_EQ(xyOf(kept[1]).front().x, 6.0);
  traceFreeList(&pieces);
  // A pass that does not meet the boundary comes back whole, even inside it.
  OwnedTrace within(flatTraceOf({{4, 4}, {5, 5}}));
  ASSERT_EQ(TraceTurningClipFinishPass(boundary.t, within.t, &pieces), ST_OK);
  ASSERT_EQ(bslistCount(pieces), 1);
  traceFreeList(&pieces);
  EXPECT_EQ(TraceTurningClipFinishPass(nullptr, within.t, &pieces), ST_OK);
  EXPECT_EQ(pieces, nullptr);

  // Parting off: samples at x, x + w/4 and x + w/2; the highest crossing wins.
  TurnTool *blade = nullptr;
  ASSERT_EQ(ttoolCreate("part", 0, 0, 0.1, 0, 0, 10, 4, 0, 0, 0, 0, 0, 0, 0, 48, &blade), ST_OK);
  double radius = -1.0;
  ASSERT_EQ(TraceTurningPartOffPoint(blade, profile.t, 2.0, &radius), ST_OK);
  EXPECT_DOUBLE_EQ(radius, 8.0);   // the sample at x = 4 meets the step
  ASSERT_EQ(TraceTurningPartOffPoint(blade, profile.t, 0.5, &radius), ST_OK);
  EXPECT_DOUBLE_EQ(radius, 5.0);
  ASSERT_EQ(TraceTurningPartOffPoint(blade, profile.t, 20.0, &radius), ST_OK);
  EXPECT_EQ(radius, 0.0);
  EXPECT_EQ(TraceTurningPartOffPoint(blade, nullptr, 20.0, &radius), ST_BAD_ARGS);
  ttoolFree(&blade);
}

}  // namespace
