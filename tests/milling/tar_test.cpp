/*
 * Checks radial passes, which run along rays from a region's centre, together with the functions
 * that find the centre and step and build the lines. Most results are not compared with stored
 * coordinates: judgeRadial tests them against the walls of the shape, so any arrangement that
 * covers the material and obeys the linking rules passes. Shapes are described once as flat points
 * and converted into region nodes, and groupsOf copies the resulting passes into plain vectors.
 * The remaining tests fix counts, flags, directions and status codes for inputs simple enough to
 * work out by hand.
 */
#include "milling/tar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/status.h"
#include "milling/vcut.h"
#include "support/region_shape.h"
#include "support/trace_build.h"

namespace {

using testsupport::FlatP;
using testsupport::P;
using testsupport::pointsOf;

constexpr double kPi = 3.14159265358979323846;

// Gives n + 1 points. The remainder sends the last index back to 0, so the closing point equals
// the first exactly and not merely to rounding.
std::vector<FlatP> polygonCircle(double cx, double cy, double r, int n) {
  std::vector<FlatP> out;
  for (int i = 0; i <= n; ++i) out.push_back({cx + r * std::cos(2 * kPi * (i % n) / n), cy + r * std::sin(2 * kPi * (i % n) / n)});
  return out;
}

// Lifts the points to height 0 and keeps their flags, so open-edge marks survive the conversion.
std::vector<P> full(const std::vector<FlatP> &flat) {
  std::vector<P> out;
  for (const FlatP &p : flat) out.push_back({p.x, p.y, 0.0, p.flags});
  return out;
}

struct Pass {
  int32_t code;
  std::vector<P> points;
};

std::vector<std::vector<Pass>> groupsOf(BsList groups) {
  std::vector<std::vector<Pass>> out;
  for (TraceGroup *g : bslistRecords<TraceGroup>(groups)) {
    // The entry is added before the group's traces are read, so a group without traces still shows
    // up as an empty vector, which judgeRadial rejects.
    out.emplace_back();
    for (TraceListNode *n : bslistRecords<TraceListNode>(g->traces)) out.back().push_back({n->motionType, pointsOf(n->trace)});
  }
  return out;
}

// Judges radial passes from the region's walls alone: every line piece lies on one of the rays
// from the centre and in the material, every move along a loop lies on a wall (or stays at the
// centre), the pieces together cover the material along every ray, linked groups run on
// without gaps and separate groups hold one piece each.
void judgeRadial(const testsupport::Shape &shape, const Point3 &centre, int lines, double reach, bool linked,
                 const std::vector<std::vector<Pass>> &groups) {
  // Holds for each ray the stretches that were cut, as nearest and farthest distance from the
  // centre; the coverage check at the end reads them.
  std::vector<std::vector<std::pair<double, double>>> covered(lines);
  for (size_t g = 0; g < groups.size(); ++g) {
    SCOPED_TRACE("group " + std::to_string(g));
    ASSERT_FALSE(groups[g].empty());
    if (!linked) {
      ASSERT_EQ(groups[g].size(), 1u);
    }
    for (size_t k = 0; k < groups[g].size(); ++k) {
      SCOPED_TRACE("pass " + std::to_string(k));
      const Pass &pass = groups[g][k];
      ASSERT_GE(pass.points.size(), 2u);
      if (linked && k > 0) {
        const P &end = groups[g][k - 1].points.back(), &start = pass.points.front();
        EXPECT_LE(std::hypot(end.x - start.x, end.y - start.y), 1e-6);
      }
      // Moves with code 103 follow a wall and cut no ray, so they are checked against the walls
      // and left out of the coverage.
      if (pass.code == 103) {
        for (const P &p : pass.points) EXPECT_LE(shape.wallDistance(p.x, p.y), 1e-6) << p;
        continue;
      }
      ASSERT_EQ(pass.code, 101);
      ASSERT_EQ(pass.points.size(), 2u);
      const P &a = pass.points[0], &b = pass.points[1];
      // Samples 21 points including both ends. The wall tolerance is needed because a piece
      // normally ends exactly on a wall, where the inside test may go either way.
      for (int s = 0; s <= 20; ++s) {
        const double x = a.x + (b.x - a.x) * s / 20, y = a.y + (b.y - a.y) * s / 20;
        EXPECT_TRUE(shape.inMaterial(x, y) || shape.wallDistance(x, y) <= 1e-6) << x << ", " << y;
      }
      // Its ray: both ends on it, on the near side of the centre.
      int ray = -1;
      for (int i = 0; i < lines && ray < 0; ++i) {
        const double ux = std::cos(2 * kPi * i / lines), uy = std::sin(2 * kPi * i / lines);
        // With (ux, uy) of length 1, off is the distance from the ray's line and along is the
        // signed distance from the centre.
        auto off = [&](const P &p) { return std::fabs((p.x - centre.x) * uy - (p.y - centre.y) * ux); };
        auto along = [&](const P &p) { return (p.x - centre.x) * ux + (p.y - centre.y) * uy; };
        // The sign of along separates opposite rays on one line. With 8 lines, a piece 5 to the
        // left of the centre has along -5 on ray 0 and +5 on ray 4, so it counts for ray 4 only.
        if (off(a) < 1e-7 && off(b) < 1e-7 && along(a) > -1e-7 && along(b) > -1e-7) {
          ray = i;
          covered[i].push_back({std::min(along(a), along(b)), std::max(along(a), along(b))});
        }
      }
      EXPECT_GE(ray, 0) << a << " " << b;
    }
  }
  for (int i = 0; i < lines; ++i) {
    const double ux = std::cos(2 * kPi * i / lines), uy = std::sin(2 * kPi * i / lines);
    // Walks outward in steps of 0.25 and asks for a cut at every sample inside the material.
    // Samples within 1e-3 of a wall are skipped, since rounding decides there whether they belong
    // to the material.
    for (double t = 0; t <= reach; t += 0.25) {
      const double x = centre.x + t * ux, y = centre.y + t * uy;
      if (!shape.inMaterial(x, y) || shape.wallDistance(x, y) <= 1e-3) continue;
      bool hit = false;
      // An island can split a ray into several pieces, so one stretch containing t is enough.
      for (const auto &[lo, hi] : covered[i]) hit = hit || (t >= lo - 1e-9 && t <= hi + 1e-9);
      EXPECT_TRUE(hit) << "ray " << i << " uncut at " << t;
    }
  }
}

// A region record over the shape's walls (islands as children); owns them and the passes.
struct ShapeRegion : testsupport::OwnedRegion {
  // Islands are reversed so that they run opposite to the outer loop, while the shape keeps its
  // own order for the judge.
  explicit ShapeRegion(const testsupport::Shape &s) : OwnedRegion(full(s.outer), islandsOf(s)) {}
  static std::vector<std::vector<P>> islandsOf(const testsupport::Shape &s) {
    std::vector<std::vector<P>> out;
    for (const auto &b : s.boxes) out.push_back(testsupport::reversedOf(full(b)));
    return out;
  }
};

testsupport::Shape shapeOf(std::vector<FlatP> outer, std::vector<std::vector<FlatP>> islands = {}) {
  testsupport::Shape s;
  s.outer = std::move(outer);
  s.boxes = std::move(islands);
  return s;
}

}  // namespace

TEST(TarRadialPasses, PassesCoverTheMaterialAlongEveryRay) {
  bsInitTolerances(1);
  // The line count is 1 + floor(2 pi / step), so 7.5 gives 1 + 7 = 8. Dividing by 8 would give 9
  // lines, 40 degrees apart, and miss the corners.
  const double kEighth = 2 * kPi / 7.5;  // 8 lines, 45 degrees apart: through the corners
  const struct Case {
    const char *name;
    testsupport::Shape shape;
    double step;
  } cases[] = {
      {"circular pocket", shapeOf(polygonCircle(0, 0, 10, 64)), 2 * kPi / 12},
      {"square: lines through the corners", shapeOf(testsupport::flatRectOf(0, 0, 100, 100)), kEighth},
      {"concave pocket: centre outside", shapeOf({{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 40}, {60, 40}, {60, 60},
                                                  {0, 60}, {0, 0}}), 2 * kPi / 24},
      {"island across the lines", shapeOf(testsupport::flatRectOf(0, 0, 100, 100),
                                          {testsupport::flatRectOf(60, 40, 80, 70)}), 2 * kPi / 16},
      {"centre in an island", shapeOf(testsupport::flatRectOf(0, 0, 100, 100),
                                      {testsupport::flatRectOf(40, 40, 60, 60)}), 2 * kPi / 16},
      {"island touching a line at a vertex", shapeOf(testsupport::flatRectOf(0, 0, 100, 100),
                                                     {{{65, 50}, {70, 60}, {60, 60}, {65, 50}}}), 2 * kPi / 16},
      {"island with an edge along a line", shapeOf(testsupport::flatRectOf(0, 0, 100, 100),
                                                   {{{60, 50}, {80, 50}, {70, 60}, {60, 50}}}), 2 * kPi / 16},
      {"island through a line along an edge", shapeOf(testsupport::flatRectOf(0, 0, 100, 100),
                                                      {{{60, 40}, {70, 50}, {80, 50}, {90, 60}, {75, 70}, {60, 40}}}),
       2 * kPi / 16},
  };
  for (const Case &c : cases) {
    // Runs each shape in all eight combinations of linking, direction and order, because the same
    // material has to be covered in every one.
    for (int linked : {1, 0})
      for (int direction : {0, 1})
        for (int order : {0, 1}) {
          SCOPED_TRACE(std::string(c.name) + (linked ? ", linked" : ", separate") +
                       (direction == 0 ? ", inward" : ", outward") + (order ? ", reversed" : ""));
          ShapeRegion region(c.shape);
          BsList tree = &region.node;
          // The second argument is the opposite of linked: 0 joins the pieces into continuous
          // groups, 1 leaves each piece in a group of its own.
          ASSERT_EQ(tarRadialPasses(5.0, linked ? 0 : 1, direction, order, &c.step, nullptr, tree), ST_OK);
          Point3 centre{};
          double step = 0, radius = 0;
          ASSERT_EQ(tarCentreAndRadius(&c.step, nullptr, &region.node, &centre, &step, &radius), ST_OK);
          // The small addition keeps a quotient such as 12 from falling to 11.999... and losing a
          // line; a step of 2 pi / 12 gives 13 lines.
          const int lines = 1 + int(std::floor(2 * kPi / c.step + 1e-9));
          // A reach one beyond the radius takes the samples past the farthest wall; those outside
          // the material are ignored.
          judgeRadial(c.shape, centre, lines, radius + 1, linked, groupsOf(region.node.groups));
        }
  }
}

TEST(TarRadialPasses, CircularPocketInAndOutAlongTheBoundary) {
  bsInitTolerances(1);
  const testsupport::Shape shape = shapeOf(polygonCircle(0, 0, 10, 64));
  ShapeRegion region(shape);
  const double step = 2 * kPi / 12;
  ASSERT_EQ(tarRadialPasses(5.0, 0, 0, 0, &step, nullptr, &region.node), ST_OK);
  const auto groups = groupsOf(region.node.groups);
  ASSERT_EQ(groups.size(), 1u);
  // In along a line, out along the next, along the boundary to the line after, in again.
  std::string codes;
  for (const Pass &p : groups[0]) codes += p.code == 101 ? 'L' : 'B';
  EXPECT_EQ(codes.substr(0, 8), "LLBLLBLL");
  // A step of 2 pi / 12 gives 13 lines. Six in-and-out pairs use twelve of them, and the odd one
  // is left without a partner.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 'L'), 13);
  // The pieces run between the wall and the centre; their ends are flagged 3 (no open edge).
  for (const Pass &p : groups[0]) {
    if (p.code != 101) continue;
    const double r0 = std::hypot(p.points[0].x, p.points[0].y), r1 = std::hypot(p.points[1].x, p.points[1].y);
    EXPECT_NEAR(std::min(r0, r1), 0.0, 1e-9);
    // The wall is a polygon, so its distance from the centre varies between 10 cos(pi / 64), about
    // 9.988, and 10 at the corners. The tolerance is that difference of about 0.012.
    EXPECT_NEAR(std::max(r0, r1), 10 * std::cos(kPi / 64), 10 - 10 * std::cos(kPi / 64) + 1e-9);
    EXPECT_EQ(p.points[0].flags, 3);
    EXPECT_EQ(p.points[1].flags, 3);
  }
}

TEST(TarRadialPasses, PieceEndsOnOpenEdgesAreFlaggedFour) {
  bsInitTolerances(1);
  // A square whose points carry the open-edge flag: the wall ends get 4, the centre ends 3.
  testsupport::OwnedRegion region(testsupport::rectOf(-10, -10, 10, 10));
  // The flag is set on the stored points before the call, since rectOf takes no flags here.
  for (RingNode *n : testsupport::nodesOf(region.node.trace)) static_cast<TracePoint *>(n->data)->flags = 0x02;
  const double step = 2 * kPi / 6;
  ASSERT_EQ(tarRadialPasses(0, 1, 1, 0, &step, nullptr, &region.node), ST_OK);
  const auto groups = groupsOf(region.node.groups);
  // A step of 2 pi / 6 gives 1 + 6 = 7 lines, each a single piece in its own group because linking
  // is off.
  ASSERT_EQ(groups.size(), 7u);
  for (const auto &g : groups) {
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].points[0].flags, 3);  // outward: from the centre
    EXPECT_EQ(g[0].points[1].flags, 4);
  }
}

TEST(TarRadialLines, CountSpacingAndDirection) {
  const Point3 centre{1, 2, -3};
  const struct {
    double step;
    int lines;
  } cases[] = {{2 * kPi / 8, 9}, {2 * kPi / 4, 5}, {2 * kPi / 4.5, 5}, {10.0, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lines);
    for (int inward : {1, 0}) {
      TraceList lines = nullptr;
      ASSERT_EQ(tarRadialLines(7.0, inward, &centre, 4.0, c.step, &lines), ST_OK);
      const auto traces = testsupport::tracesOf(lines);
      ASSERT_EQ(int(traces.size()), c.lines);
      for (int i = 0; i < c.lines; ++i) {
        auto pts = pointsOf(traces[i]);
        ASSERT_EQ(pts.size(), 2u);
        // Inward lines end at the centre, so swapping the points lets both directions share the
        // checks below.
        if (inward) std::swap(pts[0], pts[1]);
        testsupport::expectXYZ(pts[0], 1, 2, -3);
        const double a = 2 * kPi * i / c.lines;
        // The outer end lies at radius 4 + 1 = 5 and at the height passed in, while the centre end
        // keeps the centre's own height of -3.
        testsupport::expectXYZ(pts[1], 1 + 5 * std::cos(a), 2 + 5 * std::sin(a), 7.0, 1e-12);
      }
      traceFreeList(&lines);
    }
  }
  TraceList lines = nullptr;
  EXPECT_EQ(tarRadialLines(7.0, 1, &centre, 4.0, 0.0, &lines), ST_BAD_ARGS);
  EXPECT_EQ(tarRadialLines(7.0, 1, &centre, 4.0, -1.0, &lines), ST_BAD_ARGS);
  EXPECT_EQ(tarRadialLines(7.0, 1, &centre, 4.0, 1e-9, &lines), ST_BAD_ARGS);
  // Refused steps must leave the output list untouched, so there is nothing to free.
  EXPECT_EQ(lines, nullptr);
}

TEST(TarCentreAndRadius, StepFromTheLinearStepAndErrors) {
  testsupport::OwnedRegion region(testsupport::rectOf(0, 0, 6, 8));
  Point3 centre{};
  double step = 0, radius = 0;
  const double linear = 2.5;
  ASSERT_EQ(tarCentreAndRadius(nullptr, &linear, &region.node, &centre, &step, &radius), ST_OK);
  // The 6 by 8 rectangle has its centre at (3, 4) and its corners 5 away, so a linear step of 2.5
  // becomes an angle of 2.5 / 5 = 0.5.
  testsupport::expectXYZ(centre, 3, 4, 0, 1e-12);
  EXPECT_NEAR(radius, 5.0, 1e-12);
  EXPECT_NEAR(step, 0.5, 1e-12);
  const double angular = 0.3;
  // When both steps are given the angular one wins, and it is passed on unchanged, hence the exact
  // comparison.
  ASSERT_EQ(tarCentreAndRadius(&angular, &linear, &region.node, &centre, &step, &radius), ST_OK);
  EXPECT_EQ(step, 0.3);
  EXPECT_EQ(tarCentreAndRadius(&angular, nullptr, nullptr, &centre, &step, &radius), ST_NULL_REF);
  // A node without a trace counts as a null reference, whereas a trace without points is a bad
  // argument.
  TraceNest bare{};
  EXPECT_EQ(tarCentreAndRadius(&angular, nullptr, &bare, &centre, &step, &radius), ST_NULL_REF);
  testsupport::OwnedRegion empty(std::vector<P>{});
  EXPECT_EQ(tarCentreAndRadius(&angular, nullptr, &empty.node, &centre, &step, &radius), ST_BAD_ARGS);
  // Through the tree walk: a failing region stops it with no passes left on the node.
  EXPECT_EQ(tarRadialPasses(0, 0, 0, 0, nullptr, nullptr, &region.node), ST_BAD_ARGS);
  EXPECT_EQ(region.node.groups, nullptr);
}

TEST(TarRadialNode, LoopsBeyondTheCrossingOrderAreRefused) {
  bsInitTolerances(1);
  testsupport::Shape shape = shapeOf(polygonCircle(0, 0, 10, 100000));
  ShapeRegion region(shape);
  const Point3 centre{0, 0, 0};
  EXPECT_EQ(tarRadialNode(0, 0, 0, 0, 1.0, &centre, 10, &region.node, nullptr, &region.node.groups), ST_BAD_ARGS);
  EXPECT_EQ(region.node.groups, nullptr);
}

TEST(TarRadialPasses, RegionsInsideIslandsToo) {
  bsInitTolerances(1);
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
  const double step = 2 * kPi / 10;
  ASSERT_EQ(tarRadialPasses(0, 1, 0, 0, &step, nullptr, tree), ST_OK);
  EXPECT_NE(outer->groups, nullptr);
  EXPECT_EQ(island->groups, nullptr);
  const auto innerShape = shapeOf(testsupport::flatRectOf(12, 12, 18, 18));
  // A step of 2 pi / 10 gives 11 lines from the inner square's centre at (15, 15). Its corners are
  // about 4.24 away, so a reach of 5 takes in the whole region.
  judgeRadial(innerShape, {15, 15, 0}, 11, 5, false, groupsOf(inner->groups));
  // The nodes are released by hand: first the trace and passes reached through each node, then the
  // nodes themselves.
  for (TraceNest *n : {outer, island, inner}) {
    ringFree(&n->trace);
    traceFreeNestList(&n->groups);
  }
  std::free(inner);
  std::free(island);
  std::free(outer);
}
