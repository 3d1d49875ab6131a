/*
 * Checks the spiral and helix functions, from the turn count through the raw curves to the passes
 * clipped to a region. tasGetTurns supplies the turns, radius, pitch and centre that tasSpiralNode
 * then needs, and one test runs the two in that order. The raw curves are compared with formulas
 * point by point, while clipped passes are judged by checkSpiral against the walls of the shape.
 * The last test runs a whole tree twice to show that new passes replace the old ones.
 */
#include "milling/tas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "support/region_shape.h"
#include "support/trace_build.h"

namespace {

using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;

constexpr double kPi = 3.14159265358979323846;

// A square about the origin whose corners lie 10 from it.
std::vector<P> diamond() {
  // The half side is 10 / sqrt(2), about 7.07, which puts each corner at 7.07 * sqrt(2) = 10.
  const double a = 10.0 / std::sqrt(2.0);
  return testsupport::rectOf(-a, -a, a, a);
}

double angleOf(const P &p, double cx = 0, double cy = 0) { return std::atan2(p.y - cy, p.x - cx); }

}  // namespace

TEST(TasGetTurns, TurnsRadiusAndPitch) {
  testsupport::OwnedRegion region(diamond());
  // Without a count the turns are floor(radius / pitch) + 1 and the radius grows to match: 10 / 3
  // gives 4 turns and radius 12, and 10 / 2.5 divides evenly but still gets a fifth turn. With a
  // count the radius stays 10 and the pitch is recalculated, so the 7.0 passed in has no effect. A
  // pitch of 1e-12 would need about 1e13 turns.
  const struct {
    const char *name;
    bool withCount;
    int count;
    double pitch;
    int status, turns;
    double radius, endPitch;
  } cases[] = {
      {"from the pitch", false, 0, 3.0, ST_OK, 4, 12.0, 3.0},
      {"pitch dividing the radius", false, 0, 2.5, ST_OK, 5, 12.5, 2.5},
      {"a count", true, 4, 7.0, ST_OK, 4, 10.0, 2.5},
      {"count 0 taken as 1", true, 0, 7.0, ST_OK, 1, 10.0, 10.0},
      {"negative count taken as 1", true, -3, 7.0, ST_OK, 1, 10.0, 10.0},
      {"no pitch", false, 0, 0.0, ST_BAD_ARGS, 0, 0, 0},
      {"pitch not above 1e-14", false, 0, 1e-15, ST_BAD_ARGS, 0, 0, 0},
      {"more turns than an int holds", false, 0, 1e-12, ST_BAD_ARGS, 0, 0, 0},
      {"pitch not a number", false, 0, std::nan(""), ST_BAD_ARGS, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int turns = 0;
    double radius = 0, pitch = c.pitch;
    // Starts away from the expected origin, so the checks below fail if the centre is not written.
    Point3 centre{1, 1, 1};
    // The pitch goes in and out through the same argument, which is why it is a local copy and not
    // the constant from the table.
    ASSERT_EQ(tasGetTurns(&region.node, c.withCount ? &c.count : nullptr, &turns, &radius, &pitch, &centre),
              c.status);
    if (c.status != ST_OK) continue;
    EXPECT_EQ(turns, c.turns);
    EXPECT_NEAR(radius, c.radius, 1e-9);
    EXPECT_NEAR(pitch, c.endPitch, 1e-9);
    EXPECT_NEAR(centre.x, 0, 1e-9);
    EXPECT_NEAR(centre.y, 0, 1e-9);
  }
  int turns = 0;
  double radius = 0, pitch = 1;
  Point3 centre{};
  EXPECT_EQ(tasGetTurns(nullptr, nullptr, &turns, &radius, &pitch, &centre), ST_NULL_REF);
  TraceNest bare{};
  EXPECT_EQ(tasGetTurns(&bare, nullptr, &turns, &radius, &pitch, &centre), ST_NULL_REF);
  testsupport::OwnedRegion empty(std::vector<P>{});
  EXPECT_EQ(tasGetTurns(&empty.node, nullptr, &turns, &radius, &pitch, &centre), ST_BAD_ARGS);
}

TEST(TasCreateHelixTrace, TurnsRiseAndPointsPerTurn) {
  testsupport::OwnedRegion region(diamond());
  // For radius 10 and tolerance 0.01, pi * sqrt(10 / 0.01) is about 99.3, so a turn has 1 + 99 =
  // 100 points. Once the radius is no larger than the tolerance, the step is fixed at pi / 10,
  // giving 1 + 20 = 21 points.
  const struct {
    const char *name;
    double tolerance, radius;
    int direction, perTurn;
  } cases[] = {
      {"counter-clockwise", 0.01, 10.0, 1, 100},   // 1 + floor(pi sqrt(1000))
      {"clockwise", 0.01, 10.0, 0, 100},
      {"radius at the tolerance: pi / 10 steps", 0.5, 0.5, 1, 21},
      {"radius below the tolerance", 0.5, 0.1, 0, 21},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Point3 centre{3, 4, 5};
    Trace *helix = nullptr;
    ASSERT_EQ(tasCreateHelixTrace(c.tolerance, 2, 1.0, c.radius, 0, 0, &centre, 0, 0, 0, c.direction, &region.node,
                                  0, 0, &helix),
              ST_OK);
    OwnedTrace owned(helix);
    const auto pts = pointsOf(helix);
    ASSERT_EQ(pts.size(), size_t(2 * c.perTurn));
    const double step = 2 * kPi / c.perTurn;
    for (size_t i = 0; i < pts.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(i));
      EXPECT_NEAR(std::hypot(pts[i].x - 3, pts[i].y - 4), c.radius, 1e-9);
      // The height grows evenly with the point index, by the pitch of 1.0 for each full turn.
      EXPECT_NEAR(pts[i].z, 5 + double(i) / c.perTurn, 1e-9);
      // Each turn starts at angle 0 and moves by one step per point in the direction asked.
      const double expected = (c.direction ? 1 : -1) * step * double(i % c.perTurn);
      // atan2 jumps from pi to -pi while the expected angle keeps growing, so the difference is
      // first reduced to the nearest multiple of a full circle.
      EXPECT_NEAR(std::remainder(angleOf(pts[i], 3, 4) - expected, 2 * kPi), 0.0, 1e-9);
    }
    // No closing point is added after the last turn: with 100 points per turn the helix ends at
    // 6.99 and not at 7.
    EXPECT_NEAR(pts.back().z, 5 + 2 - 1.0 / c.perTurn, 1e-9);
  }
  const Point3 centre{};
  Trace *helix = nullptr;
  EXPECT_EQ(tasCreateHelixTrace(0.01, 2, 1.0, 10, 0, 0, &centre, 0, 0, 0, 1, nullptr, 0, 0, &helix), ST_NULL_REF);
  EXPECT_EQ(tasCreateHelixTrace(0.0, 2, 1.0, 10, 0, 0, &centre, 0, 0, 0, 1, &region.node, 0, 0, &helix),
            ST_BAD_ARGS);
  // Over 300000 points per turn times INT_MAX turns is far beyond the range of an int, so the
  // request has to be refused.
  EXPECT_EQ(tasCreateHelixTrace(1e-9, INT_MAX, 1.0, 10, 0, 0, &centre, 0, 0, 0, 1, &region.node, 0, 0, &helix),
            ST_BAD_ARGS);
  EXPECT_EQ(helix, nullptr);
}

TEST(TasCreateSpiralTrace, RadiusFallsOnePitchPerTurn) {
  testsupport::OwnedRegion region(diamond());
  // The centre's height of 99 differs from the requested 7.0 to show that it plays no part in the
  // spiral.
  const Point3 centre{1, 2, 99};
  Trace *spiral = nullptr;
  ASSERT_EQ(tasCreateSpiralTrace(0.01, 3, 9.0, 3.0, &centre, 7.0, 0, 1, &region.node, 0, 0, &spiral), ST_OK);
  OwnedTrace owned(spiral);
  const auto pts = pointsOf(spiral);
  // Turn starts (angle 0) at radii 9, 6 and 3; the radius falls evenly between them.
  std::vector<size_t> starts;
  double lastRadius = HUGE_VAL;
  for (size_t i = 0; i < pts.size(); ++i) {
    EXPECT_EQ(pts[i].z, 7.0);
    const double r = std::hypot(pts[i].x - 1, pts[i].y - 2);
    EXPECT_LT(r, lastRadius);
    lastRadius = r;
    // A turn starts where the point lies level with the centre and to its right. The second
    // condition excludes the point half a turn later, which is level as well.
    if (std::fabs(pts[i].y - 2) < 1e-12 && pts[i].x > 1) starts.push_back(i);
  }
  ASSERT_EQ(starts.size(), 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(pts[starts[k]].x - 1, 9.0 - 3.0 * k, 1e-9);
  EXPECT_GT(angleOf(pts[1], 1, 2), 0.0);  // counter-clockwise
  // The last turn falls from 3 to 0 in n steps but stores just n points, so the final radius is 3
  // / n.
  EXPECT_NEAR(lastRadius, 3.0 / double(pts.size() - starts[2]), 1e-9);  // one step short of the centre
}

namespace {

// What the spiral passes of a region must be: motion 102 in one group, every point in the
// material (on the walls at most), and each pass beginning where the one before ended.
void checkSpiral(const TraceNest *node, const testsupport::Shape &shape, size_t *passCount) {
  auto *group = static_cast<TraceGroup *>(node->groups);
  ASSERT_NE(group, nullptr);
  // A ring whose only member points to itself holds exactly one group.
  EXPECT_EQ(group->next, group) << "one group";
  const auto passes = bslistRecords<TraceListNode>(group->traces);
  *passCount = passes.size();
  P lastEnd{};
  for (size_t i = 0; i < passes.size(); ++i) {
    SCOPED_TRACE("pass " + std::to_string(i));
    EXPECT_EQ(passes[i]->motionType, 102);
    const auto pts = pointsOf(passes[i]->trace);
    ASSERT_GE(pts.size(), 2u);
    // Points along each segment are tested as well as its ends, because a chord can cross an
    // island corner while both ends lie in the material.
    for (size_t k = 0; k + 1 < pts.size(); ++k)
      for (int s = 0; s <= 4; ++s) {
        const double x = pts[k].x + (pts[k + 1].x - pts[k].x) * s / 4, y = pts[k].y + (pts[k + 1].y - pts[k].y) * s / 4;
        EXPECT_TRUE(shape.inMaterial(x, y) || shape.wallDistance(x, y) <= 1e-6) << x << ", " << y;
      }
    if (i > 0) {
      EXPECT_LE(std::hypot(pts.front().x - lastEnd.x, pts.front().y - lastEnd.y), 1e-6);
    }
    lastEnd = pts.back();
  }
}

}  // namespace

TEST(TasSpiralNode, PassesStayInTheMaterialAndJoin) {
  bsInitTolerances(1);
  const struct Case {
    const char *name;
    std::vector<testsupport::FlatP> outer;
    std::vector<std::vector<testsupport::FlatP>> islands;
    int inward;
  } cases[] = {
      {"square pocket, inward", testsupport::flatRectOf(-10, -10, 10, 10), {}, 1},
      {"square pocket, outward", testsupport::flatRectOf(-10, -10, 10, 10), {}, 0},
      {"island off the centre", testsupport::flatRectOf(-10, -10, 10, 10), {testsupport::flatRectOf(2, -3, 6, 3)}, 1},
      {"island over the middle: inner turns lie in it", testsupport::flatRectOf(-10, -10, 10, 10),
       {testsupport::flatRectOf(-4, -4, 4, 4)}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::Shape shape;
    shape.outer = c.outer;
    shape.boxes = c.islands;
    std::vector<P> outer;
    for (const auto &p : c.outer) outer.push_back({p.x, p.y});
    std::vector<std::vector<P>> holes;
    for (const auto &island : c.islands) {
      std::vector<P> h;
      for (const auto &p : island) h.push_back({p.x, p.y});
      holes.push_back(testsupport::reversedOf(h));
    }
    testsupport::OwnedRegion region(outer, holes);
    int turns = 0;
    double radius = 0, pitch = 1.5;
    Point3 centre{};
    // The corners are about 14.14 from the centre, so a pitch of 1.5 gives 10 turns and a radius
    // of 15. The outer turns therefore leave the square and have to be cut at its walls.
    ASSERT_EQ(tasGetTurns(&region.node, nullptr, &turns, &radius, &pitch, &centre), ST_OK);
    ASSERT_EQ(tasSpiralNode(0.01, turns, radius, pitch, &centre, 2.0, c.inward, 1, &region.node,
                            region.node.children, &region.node.groups),
              ST_OK);
    size_t count = 0;
    checkSpiral(&region.node, shape, &count);
    const auto passes = bslistRecords<TraceListNode>(static_cast<TraceGroup *>(region.node.groups)->traces);
    const auto first = pointsOf(passes.front()->trace), last = pointsOf(passes.back()->trace);
    EXPECT_EQ(first.front().z, 2.0);
    if (!c.inward) testsupport::expectXYZ(first.front(), 0, 0, 2.0);  // from the centre at radius 0
    if (!c.islands.empty()) {
      // Pieces cut by the island are joined along its wall.
      testsupport::Shape islandOnly;
      // A shape made of the island alone keeps passes along the pocket's outer wall from being
      // counted as passes along the island.
      islandOnly.outer = c.islands[0];
      bool alongIsland = false;
      for (const TraceListNode *pass : passes) {
        // A pass counts only if all its points lie on the island's wall; one that merely touches
        // it does not.
        bool on = true;
        for (const P &p : pointsOf(pass->trace)) on = on && islandOnly.wallDistance(p.x, p.y) <= 1e-9;
        alongIsland = alongIsland || on;
      }
      EXPECT_TRUE(alongIsland);
    } else {
      // Inward ends next to the centre, outward ends at the outside.
      const double r = std::hypot(c.inward ? last.back().x : first.front().x, c.inward ? last.back().y : first.front().y);
      EXPECT_LT(r, pitch);
    }
  }
}

TEST(TasSpiralPasses, EveryRegionOfTheTree) {
  bsInitTolerances(1);
  // Outer 0..30 with an island 10..20 that holds a region 12..18.
  auto newNode = [](std::vector<P> loop) {
    TraceNest *n = bslistNewRecord<TraceNest>();
    n->trace = testsupport::traceOf(loop);
    return n;
  };
  TraceNest *outer = newNode(testsupport::rectOf(0, 0, 30, 30));
  TraceNest *island = newNode(testsupport::reversedOf(testsupport::rectOf(10, 10, 20, 20)));
  TraceNest *inner = newNode(testsupport::rectOf(12, 12, 18, 18));
  bslistAppend(inner, &island->children);
  bslistAppend(island, &outer->children);
  BsList tree = nullptr;
  bslistAppend(outer, &tree);
  const int count = 3;
  // The parameters keep a pointer to count, so count has to outlive both runs.
  SpiralParams params{0.01, 1.0, 1, 0, &count, 0.0, tree};
  ASSERT_EQ(tasSpiralPasses(params), ST_OK);
  EXPECT_NE(outer->groups, nullptr);
  EXPECT_EQ(island->groups, nullptr);
  testsupport::Shape innerShape;
  innerShape.outer = testsupport::flatRectOf(12, 12, 18, 18);
  size_t passes = 0;
  checkSpiral(inner, innerShape, &passes);
  // A second run replaces the passes.
  ASSERT_EQ(tasSpiralPasses(params), ST_OK);
  // If the second run had appended its passes, the ring would hold two groups and next would not
  // lead back to the same one.
  EXPECT_EQ(static_cast<TraceGroup *>(inner->groups)->next, static_cast<TraceGroup *>(inner->groups));
  params.tree = nullptr;
  EXPECT_EQ(tasSpiralPasses(params), ST_BAD_ARGS);
  // The contents are released while the nodes can still be read, and the nodes follow.
  for (TraceNest *n : {outer, island, inner}) {
    ringFree(&n->trace);
    traceFreeNestList(&n->groups);
  }
  std::free(inner);
  std::free(island);
  std::free(outer);
}
