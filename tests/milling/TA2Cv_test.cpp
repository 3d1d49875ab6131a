#include "milling/TA2Cv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "support/mill_job.h"
#include "support/proj_part.h"
#include "support/trace_build.h"
#include "trace/trace.h"

using namespace testsupport;

namespace {

// Distance from a point to a polyline given by its corners, worked out here.
double polylineDistance(const P &q, const std::vector<P> &poly) {
  double best = std::numeric_limits<double>::max();
  for (size_t i = 0; i + 1 < poly.size(); ++i) {
    const P &a = poly[i];
    const P &b = poly[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double len2 = dx * dx + dy * dy + dz * dz;
    double t = len2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy + (q.z - a.z) * dz) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - q.x, ey = a.y + t * dy - q.y, ez = a.z + t * dz - q.z;
    best = std::min(best, std::sqrt(ex * ex + ey * ey + ez * ez));
  }
  return best;
}

double dist(const P &a, const P &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

struct Passes {
  TraceList list = nullptr;
  ~Passes() { traceFreeList(&list); }
  std::vector<std::vector<P>> points() const {
    std::vector<std::vector<P>> out;
    for (Trace *t : tracesOf(list)) out.push_back(pointsOf(t));
    return out;
  }
};

int runBetween(const std::vector<P> &first, const std::vector<P> &second, int oneWay, double step, double tol,
               Passes *out) {
  TraceList curves = listOf({first, second});
  const int status = TA2CvBetweenCurves(tol, oneWay, 2, step, curves, &out->list);
  traceFreeList(&curves);
  return status;
}

struct Case {
  std::string name;
  std::vector<P> first, second;
  double step;
};

std::vector<Case> cases() {
  return {
      {"parallel_equal_lines", {{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}, 0.5},
      {"short_second_line", {{0, 0}, {100, 0}}, {{40, 5}, {42, 5}}, 1.0},
      {"short_first_line", {{40, 5}, {42, 5}}, {{0, 0}, {100, 0}}, 1.0},
      {"nested_squares_outer_first", rectOf(0, 0, 10, 10), rectOf(3, 3, 7, 7), 0.25},
      {"nested_squares_inner_first", rectOf(3, 3, 7, 7), rectOf(0, 0, 10, 10), 0.25},
      {"curves_at_different_heights", {{0, 0, 0}, {10, 0, 0}}, {{0, 4, 3}, {10, 6, 3}}, 0.4},
  };
}

}  // namespace

// Every rung joins a point of the first curve to a point of the second, one-way or zigzag,
// whichever curve is the longer one; the rungs' feet on the longer curve are at most a step apart
// and reach both of its ends.
TEST(TA2Cv, RungsJoinTheTwoCurvesInBothPatterns) {
  const double tol = 0.05;
  for (const Case &c : cases()) {
    for (int oneWay : {1, 0}) {
      SCOPED_TRACE(c.name + (oneWay ? " one-way" : " zigzag"));
      Passes passes;
      ASSERT_EQ(runBetween(c.first, c.second, oneWay, c.step, tol, &passes), ST_OK);
      const auto all = passes.points();
      ASSERT_FALSE(all.empty());
      std::vector<std::vector<P>> rungs;
      for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i].size(), 2u);
        if (oneWay == 1 || i % 2 == 0) {
          rungs.push_back(all[i]);
        } else {   // a connector from the previous rung's end to the next rung's start
          ASSERT_LT(i + 1, all.size());
          EXPECT_LT(dist(all[i][0], all[i - 1][1]), 1e-12);
          EXPECT_LT(dist(all[i][1], all[i + 1][0]), 1e-12);
        }
      }
      ASSERT_EQ(all.size(), oneWay == 1 ? rungs.size() : 2 * rungs.size() - 1);
      std::vector<P> onFirst, onSecond;
      for (size_t k = 0; k < rungs.size(); ++k) {
        const bool forward = oneWay == 1 || k % 2 == 0;
        onFirst.push_back(rungs[k][forward ? 0 : 1]);
        onSecond.push_back(rungs[k][forward ? 1 : 0]);
        EXPECT_LT(polylineDistance(onFirst.back(), c.first), 1e-9) << k;
        EXPECT_LT(polylineDistance(onSecond.back(), c.second), 1e-9) << k;
      }
      double lf = 0, ls = 0;
      for (size_t i = 0; i + 1 < c.first.size(); ++i) lf += dist(c.first[i], c.first[i + 1]);
      for (size_t i = 0; i + 1 < c.second.size(); ++i) ls += dist(c.second[i], c.second[i + 1]);
      const std::vector<P> &feet = lf > ls ? onFirst : onSecond;
      const std::vector<P> &longer = lf > ls ? c.first : c.second;
      const std::vector<P> &shorter = lf > ls ? onSecond : onFirst;
      EXPECT_LT(dist(feet.front(), longer.front()), 1e-9);
      EXPECT_LT(dist(feet.back(), longer.back()), 1e-9);
      for (size_t k = 1; k < feet.size(); ++k) {
        EXPECT_LE(dist(feet[k - 1], feet[k]), c.step + 1e-9) << k;
        EXPECT_LE(dist(shorter[k - 1], shorter[k]), tol + 1e-12) << k;
      }
    }
  }
}

// A shorter curve bent away from the longer one: its closest points jump from one arm to the
// other in the middle. The gap is filled with midpoints until neighbours are within the
// tolerance, about gap / tolerance of them.
TEST(TA2Cv, MatchedPointsThatJumpAreRefinedToTheTolerance) {
  const std::vector<P> line = {{0, 0}, {20, 0}};
  const std::vector<P> vee = {{5, 5}, {10, 10}, {15, 5}};
  for (double tol : {0.5, 0.01}) {
    SCOPED_TRACE(tol);
    Passes passes;
    ASSERT_EQ(runBetween(line, vee, 1, 1.0, tol, &passes), ST_OK);
    const auto rungs = passes.points();
    size_t inGap = 0;
    for (size_t k = 0; k < rungs.size(); ++k) {
      EXPECT_LT(polylineDistance(rungs[k][0], line), 1e-9);
      if (k > 0) {
        EXPECT_LE(dist(rungs[k - 1][1], rungs[k][1]), tol + 1e-12) << k;
      }
      if (std::abs(rungs[k][1].x - 10) < 5 - 1e-9 && std::abs(rungs[k][1].y - 5) < 1e-9) ++inGap;
    }
    // The jump spans 10 from (5,5) to (15,5): the halvings leave neighbours at most tol apart
    // and more than tol/2 apart.
    EXPECT_GE(double(inGap + 1), 10 / tol - 1e-9);
    EXPECT_LE(double(inGap + 1), 2 * 10 / tol + 1e-9);
  }
}

TEST(TA2Cv, RefusesCurvesThatCannotBeBridged) {
  struct Bad {
    std::string name;
    std::vector<std::vector<P>> curves;
    double step, tol;
    int status;
  };
  const std::vector<P> a = {{0, 0}, {10, 0}};
  const std::vector<P> b = {{0, 5}, {10, 5}};
  const std::vector<Bad> bad = {
      {"one_curve", {a}, 1, 0.01, -64},
      {"three_curves", {a, b, {{0, 9}, {10, 9}}}, 1, 0.01, -64},
      {"open_and_closed", {a, rectOf(0, 2, 10, 8)}, 1, 0.01, -76},
      {"open_curves_cross", {a, {{5, -5}, {5, 5}}}, 1, 0.01, -77},
      {"closed_curves_cross", {rectOf(0, 0, 10, 10), rectOf(5, 5, 15, 15)}, 1, 0.01, -77},
      {"closed_curves_side_by_side", {rectOf(0, 0, 10, 10), rectOf(20, 0, 30, 10)}, 1, 0.01, -78},
      {"zero_step", {a, b}, 0, 0.01, ST_BAD_ARGS},
      {"tiny_step", {a, b}, 1e-15, 0.01, ST_BAD_ARGS},
      {"nan_step", {a, b}, std::nan(""), 0.01, ST_BAD_ARGS},
      {"zero_tolerance", {a, b}, 1, 0, ST_BAD_ARGS},
  };
  for (const Bad &c : bad) {
    SCOPED_TRACE(c.name);
    TraceList curves = listOf(c.curves);
    TraceList out = nullptr;
    EXPECT_EQ(TA2CvBetweenCurves(c.tol, 1, 2, c.step, curves, &out), c.status);
    EXPECT_EQ(out, nullptr);
    traceFreeList(&curves);
  }
  TraceList out = nullptr;
  EXPECT_EQ(TA2CvBetweenCurves(0.01, 1, 2, 1, nullptr, &out), ST_BAD_ARGS);
}

// Passes already on the output list stay in front of the new rungs.
TEST(TA2Cv, AppendsBehindPassesAlreadyListed) {
  Passes passes;
  passes.list = listOf({{{50, 50}, {60, 60}}});
  ASSERT_EQ(runBetween({{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}, 1, 5, 0.01, &passes), ST_OK);
  const auto all = passes.points();
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0][0].x, 50);
  EXPECT_EQ(all[1][0].y, 0);
}

// Rings of unequal length are not touched; a refinement that would exceed the point limit
// is refused instead of running away.
TEST(TA2Cv, RefineLeavesUnequalRingsAndBoundsItsGrowth) {
  Trace *a = traceOf({{0, 0}, {1, 0}, {2, 0}});
  Trace *b = traceOf({{0, 0}, {100, 0}});
  EXPECT_EQ(TA2CvRefineMatch(0.001, a, b), ST_OK);
  EXPECT_EQ(ringCount(a), 3);
  EXPECT_EQ(ringCount(b), 2);
  Trace *c = traceOf({{0, 5}, {100, 5}});
  EXPECT_EQ(TA2CvRefineMatch(1e-6, c, b), ST_BAD_ARGS);
  EXPECT_EQ(ringCount(b), 2);
  EXPECT_EQ(ringCount(c), 2);
  EXPECT_EQ(TA2CvRefineMatch(1.0, c, b), ST_OK);
  EXPECT_EQ(ringCount(b), 129);   // 100 halved seven times
  EXPECT_EQ(ringCount(c), 129);
  const auto feet = pointsOf(c);
  for (size_t i = 1; i < feet.size(); ++i) EXPECT_NEAR(feet[i].x - feet[i - 1].x, 100.0 / 128, 1e-9);
  EXPECT_EQ(TA2CvRefineMatch(0.001, nullptr, b), ST_NULL_REF);
  ringFree(&a);
  ringFree(&b);
  ringFree(&c);
}

// Passes over a plate at z 1 with one pass off the part: the projected passes keep the tool tips
// on the plate along their flat lines, and the dropped pass splits them into two groups.
TEST(TA2Cv, ProjectedPassesAreGroupedBetweenDroppedOnes) {
  std::vector<testsupport::Triangle3> plate;
  testsupport::addRectangle(plate, 0, -5, 10, 5, 1);
  testsupport::MillJob job(plate, 1.0, 0.0, 0.01, 1);
  const std::vector<double> rows = {-3, -1, 20, 1, 3, 4};
  std::vector<std::vector<P>> flat;
  for (double y : rows) flat.push_back({{2, y}, {8, y}});
  Passes passes;
  passes.list = listOf(flat);
  BsList groups = nullptr;
  ASSERT_EQ(TA2CvProjectPasses(job.proj, &passes.list, &groups), ST_OK);
  EXPECT_EQ(passes.list, nullptr);
  const auto records = bslistRecords<TraceGroup>(groups);
  ASSERT_EQ(records.size(), 2u);
  const std::vector<std::vector<double>> expectedRows = {{-3, -1}, {1, 3, 4}};
  for (size_t g = 0; g < records.size(); ++g) {
    const auto traces = tracesOf(records[g]->traces);
    ASSERT_EQ(traces.size(), expectedRows[g].size());
    for (size_t k = 0; k < traces.size(); ++k) {
      const auto pts = pointsOf(traces[k]);
      ASSERT_GE(pts.size(), 2u);
      EXPECT_NEAR(pts.front().x, 2, 1e-6);
      EXPECT_NEAR(pts.back().x, 8, 1e-6);
      for (const P &p : pts) {
        EXPECT_NEAR(p.y, expectedRows[g][k], 1e-9);
        EXPECT_NEAR(p.z, 1, 1e-6);
      }
    }
  }
  traceFreeNestList(&groups);
  EXPECT_EQ(TA2CvProjectPasses(nullptr, &passes.list, &groups), ST_BAD_ARGS);
}

// Rungs across a plate at z 1 become passes along y = -3 .. 3: one-way they stay apart (the
// return is longer than two steps), zigzag the short gaps are bridged over the plate into one
// pass. Every point stays on the plate.
TEST(TA2Cv, AlongPassesFollowTheRungsAndBridgeShortGaps) {
  std::vector<testsupport::Triangle3> plate;
  testsupport::addRectangle(plate, 0, -5, 10, 5, 1);
  testsupport::MillJob job(plate, 1.0, 0.0, 0.01, 1);
  struct Row {
    int oneWay;
    double step;
    size_t passes;
  };
  for (const Row &row : {Row{1, 1.0, 7}, Row{0, 1.0, 1}, Row{1, 10.0, 0}}) {
    SCOPED_TRACE(row.oneWay);
    Passes rungs;
    std::vector<std::vector<P>> flat;
    for (double x = 2; x <= 8 + 1e-9; x += 0.5) flat.push_back({{x, -3}, {x, 3}});
    rungs.list = listOf(flat);
    BsList groups = nullptr;
    ASSERT_EQ(TA2CvProjectPasses(job.proj, &rungs.list, &groups), ST_OK);
    ASSERT_EQ(TA2CvAlongPassesOnPart(row.oneWay, row.step, job.proj, &groups), ST_OK);
    std::vector<std::vector<P>> passes;
    for (TraceGroup *g : bslistRecords<TraceGroup>(groups))
      for (Trace *t : tracesOf(g->traces)) passes.push_back(pointsOf(t));
    ASSERT_EQ(passes.size(), row.passes);
    std::vector<int> seen(7, 0);
    for (const auto &pass : passes) {
      for (const P &p : pass) {
        EXPECT_NEAR(p.z, 1, 1e-6);
        EXPECT_GE(p.x, 2 - 1e-9);
        EXPECT_LE(p.x, 8 + 1e-9);
        const double level = p.y + 3;
        if (std::abs(level - std::round(level)) < 1e-9) seen[size_t(std::lround(level))] = 1;
      }
    }
    if (row.passes > 0) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 7);
    }
    if (row.oneWay == 1 && row.passes > 0) {
      for (const auto &pass : passes) EXPECT_LT(pass.front().x, pass.back().x);
    }
    traceFreeNestList(&groups);
  }
  BsList none = nullptr;
  EXPECT_EQ(TA2CvAlongPassesOnPart(1, 0.0, job.proj, &none), -61);
  EXPECT_EQ(TA2CvAlongPassesOnPart(1, 1e-15, job.proj, &none), -61);
}

// A ridge at z 3 across the gap between the first two zigzag passes: the bridge climbs over it
// instead of cutting straight through.
TEST(TA2Cv, BridgesClimbOverThePartBetweenPasses) {
  std::vector<testsupport::Triangle3> part = testsupport::boxTriangles(7, -2.6, 1, 9, -2.4, 3);
  testsupport::addRectangle(part, 0, -5, 10, 5, 1);
  testsupport::MillJob job(part, 1.0, 0.0, 0.01, 1);
  Passes rungs;
  std::vector<std::vector<P>> flat;
  for (double x = 2; x <= 8 + 1e-9; x += 0.5) flat.push_back({{x, -3}, {x, 3}});
  rungs.list = listOf(flat);
  BsList groups = nullptr;
  ASSERT_EQ(TA2CvProjectPasses(job.proj, &rungs.list, &groups), ST_OK);
  ASSERT_EQ(TA2CvAlongPassesOnPart(0, 1.0, job.proj, &groups), ST_OK);
  std::vector<P> bridge;
  for (TraceGroup *g : bslistRecords<TraceGroup>(groups))
    for (Trace *t : tracesOf(g->traces))
      for (const P &p : pointsOf(t))
        if (p.x > 8 - 1e-9 && p.y > -3 + 1e-9 && p.y < -2 - 1e-9) bridge.push_back(p);
  ASSERT_FALSE(bridge.empty());
  const auto top = std::max_element(bridge.begin(), bridge.end(), [](const P &a, const P &b) { return a.z < b.z; });
  EXPECT_NEAR(top->z, 3, 1e-6);
  traceFreeNestList(&groups);
}
