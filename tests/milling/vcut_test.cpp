/*
 * Runs the cut generators over a square region with an island and compares the resulting passes
 * with positions worked out by hand. Regions are built as nests of closed traces, the calls return
 * rings of groups, and passesOf and cutsOf flatten those rings into plain vectors that the
 * assertions can index. The region tree and the returned groups are released by separate calls, so
 * each test frees its groups itself, while the Region destructor releases the tree. Expected
 * positions include the offsets of 1e-6 at the first line and 2e-6 at the last.
 */
#include "milling/vcut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/tracenest.h"

namespace {

using testsupport::flatTraceOf;
using testsupport::pointsOf;

// One pass as the tests read it: motion code, start and end.
struct Pass {
  int motion;
  Point3 start, end;
};

// Groups and the traces within a group are circular lists, so both loops run do-while and stop on
// returning to their first node. A null list gives an empty vector, and a group without traces
// still gives an empty entry, which keeps indices equal to group positions.
std::vector<std::vector<Pass>> passesOf(BsList groups) {
  std::vector<std::vector<Pass>> out;
  auto *head = static_cast<TraceGroup *>(groups);
  if (!head) return out;
  TraceGroup *g = head;
  do {
    out.emplace_back();
    if (auto *first = static_cast<TraceListNode *>(g->traces)) {
      TraceListNode *n = first;
      do {
        const auto pts = pointsOf(n->trace);
        // Only the end points are kept, so a closed boundary shows the same start and end here.
        // front and back need a trace with at least one point.
        out.back().push_back({n->motionType, {pts.front().x, pts.front().y, pts.front().z},
                              {pts.back().x, pts.back().y, pts.back().z}});
        n = n->next;
      } while (n != first);
    }
    g = g->next;
  } while (g != head);
  return out;
}

// A 10 x 10 square region (counter-clockwise) with a 2 x 2 island in its middle (clockwise).
struct Region {
  TraceNest *node;
  Region() {
    node = newNode(flatTraceOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    bslistAppend(newNode(flatTraceOf({{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}})), &node->children);
  }
  ~Region() {
    BsList tree = node;
    traceFreeTree(&tree);
  }
  // A copy would hold the same tree pointer, and both destructors would then free it.
  Region(const Region &) = delete;
  Region &operator=(const Region &) = delete;
  static TraceNest *newNode(Trace *t) {
    auto *n = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
    // A node on its own must be a ring of one before it is appended or walked. The zeroed memory
    // from calloc leaves its child list empty.
    n->next = n->prev = n;
    n->trace = t;
    return n;
  }
};

// The cut pieces (motion 101) of the groups that are not boundary passes, in group order.
std::vector<Pass> cutsOf(BsList groups, size_t boundaryGroups = 0) {
  auto all = passesOf(groups);
  std::vector<Pass> out;
  // Adding on the left avoids unsigned wraparound: with one group and boundaryGroups 2, 0 + 2 < 1
  // is false and nothing is read, whereas 1 - 2 would become a huge bound.
  for (size_t g = 0; g + boundaryGroups < all.size(); ++g)
    for (const Pass &p : all[g])
      if (p.motion == 101) out.push_back(p);
  return out;
}

void expectPass(const Pass &p, double x0, double y0, double x1, double y1) {
  // The tolerance is a thousand times finer than the 1e-6 edge offset, so a line placed exactly on
  // the edge would fail.
  testsupport::expectXYZ(p.start, x0, y0, 0, 1e-9);
  testsupport::expectXYZ(p.end, x1, y1, 0, 1e-9);
}

TEST(VcutParallelPattern, OneWayLinesAroundTheIslandWithBoundaryPasses) {
  bsInitTolerances(1);
  Region r;
  for (int cutDirection : {0, 1}) {
    SCOPED_TRACE(cutDirection);
    BsList groups = nullptr;
    ASSERT_EQ(vcutParallelPattern(1, 1, 1, cutDirection, 0.0, 2.5, 0, r.node, nullptr, &groups), ST_OK);
    // Lines along +X from 1e-6 above the bottom in steps of 2.5; the last 2e-6 below the top.
    const auto cuts = cutsOf(groups, 2);
    // A fifth full step would land at 10.000001, outside the square, so the last line sits at
    // 9.999998 instead. Of the five lines only the one at 5.000001 meets the island, between y 4
    // and 6, and it splits in two, which makes six pieces.
    ASSERT_EQ(cuts.size(), 6u);
    expectPass(cuts[0], 0, 1e-6, 10, 1e-6);
    expectPass(cuts[1], 0, 2.500001, 10, 2.500001);
    expectPass(cuts[2], 0, 5.000001, 4, 5.000001);
    expectPass(cuts[3], 6, 5.000001, 10, 5.000001);
    expectPass(cuts[4], 0, 7.500001, 10, 7.500001);
    expectPass(cuts[5], 0, 9.999998, 10, 9.999998);
    // Then the boundary and the island, whole, as they run (reversed for cut direction 1).
    const auto all = passesOf(groups);
    // Needed before the loop below, since size() - 2 would wrap around with fewer than two groups.
    ASSERT_GE(all.size(), 2u);
    for (size_t k : {all.size() - 2, all.size() - 1}) {
      ASSERT_EQ(all[k].size(), 1u);
      EXPECT_EQ(all[k][0].motion, 101);
    }
    // The ring's head has the last group as its prev, so one step back reaches the island and two
    // steps reach the outer boundary.
    auto *outer = static_cast<TraceListNode *>(static_cast<TraceGroup *>(groups)->prev->prev->traces);
    auto *island = static_cast<TraceListNode *>(static_cast<TraceGroup *>(groups)->prev->traces);
    const bool reversed = cutDirection == 1;
    EXPECT_EQ(pointsOf(outer->trace).size(), 5u);
    // The second point tells the direction of travel, because a closed trace starts at the same
    // corner either way: (10, 0) follows (0, 0) as built, and (0, 10) follows it when reversed.
    testsupport::expectXYZ(pointsOf(outer->trace)[1], reversed ? 0 : 10, reversed ? 10 : 0, 0);
    testsupport::expectXYZ(pointsOf(island->trace)[1], reversed ? 6 : 4, reversed ? 4 : 6, 0);
    // The next turn uses the same region again, so freeing the groups must leave the region's own
    // traces intact.
    traceFreeNestList(&groups);
  }
}

TEST(VcutParallelPattern, ZigzagAcrossAtNinetyDegrees) {
  bsInitTolerances(1);
  Region r;
  BsList groups = nullptr;
  // Start corner 0 at 90 degrees: lines run along -Y and step along -X from the right edge.
  ASSERT_EQ(vcutParallelPattern(0, 0, 0, 2, M_PI / 2, 2.5, 0, r.node, nullptr, &groups), ST_OK);
  const auto cuts = cutsOf(groups);
  ASSERT_EQ(cuts.size(), 6u);
  // The first line lies 1e-6 inside the right edge. Steps of 2.5 reach 2.499999, the next would be
  // at -0.000001, and so the last line is set 2e-6 from the left edge.
  expectPass(cuts[0], 9.999999, 10, 9.999999, 0);
  expectPass(cuts[1], 7.499999, 0, 7.499999, 10);   // every second line reversed
  // The third line runs forward again, so its piece above the island comes before the one below
  // it.
  expectPass(cuts[2], 4.999999, 10, 4.999999, 6);
  expectPass(cuts[3], 4.999999, 4, 4.999999, 0);
  expectPass(cuts[4], 2.499999, 0, 2.499999, 10);
  expectPass(cuts[5], 2e-6, 10, 2e-6, 0);
  traceFreeNestList(&groups);
}

TEST(VcutParallelPattern, LinesAtAnAngleStayInTheMaterial) {
  bsInitTolerances(1);
  Region r;
  const double a = M_PI / 6;
  BsList groups = nullptr;
  ASSERT_EQ(vcutParallelPattern(1, 1, 0, 0, a, 1.0, 0, r.node, nullptr, &groups), ST_OK);
  const auto cuts = cutsOf(groups);
  ASSERT_GT(cuts.size(), 10u);
  double lastV = -HUGE_VAL;
  auto onBoundary = [](const Point3 &p) {
    auto near = [](double v, double w) { return std::fabs(v - w) < 1e-7; };
    const bool outer = near(p.x, 0) || near(p.x, 10) || near(p.y, 0) || near(p.y, 10);
    const bool island = (near(p.x, 4) || near(p.x, 6)) && p.y > 4 - 1e-7 && p.y < 6 + 1e-7;
    const bool island2 = (near(p.y, 4) || near(p.y, 6)) && p.x > 4 - 1e-7 && p.x < 6 + 1e-7;
    return outer || island || island2;
  };
  for (const Pass &p : cuts) {
    const double dx = p.end.x - p.start.x, dy = p.end.y - p.start.y;
    const double length = std::hypot(dx, dy);
    EXPECT_NEAR(dx / length, std::cos(a), 1e-9);   // one-way along d
    EXPECT_NEAR(dy / length, std::sin(a), 1e-9);
    EXPECT_TRUE(onBoundary(p.start) && onBoundary(p.end));
    // v is the distance across the lines, measured along the normal (-sin a, cos a). All pieces of
    // one line share it, so a larger v means a new line has begun.
    const double v = -p.start.x * std::sin(a) + p.start.y * std::cos(a);
    if (v > lastV + 1e-9) {
      // The region spans v from -5 at (10, 0) to about 8.66 at (0, 10). That is no whole number of
      // steps, so the final gap can be shorter, and spacing is compared only below 4.
      if (lastV > -HUGE_VAL && v < 4) {
        EXPECT_NEAR(v - lastV, 1.0, 1e-9);   // one stepover apart
      }
      lastV = v;
    }
  }
  traceFreeNestList(&groups);
}

TEST(VcutParallelPattern, PiecesEndOnACircularIsland) {
  bsInitTolerances(1);
  TraceNest *node = Region::newNode(flatTraceOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  Trace *circle = nullptr;
  // The normal points down, so the circle runs clockwise seen from above, like the square island
  // in Region.
  const Point3 centre{5, 5, 0}, x{1, 0, 0}, down{0, 0, -1};
  ASSERT_EQ(traceCreateCircle(&centre, 2, &x, &down, &circle), ST_OK);
  bslistAppend(Region::newNode(circle), &node->children);
  BsList groups = nullptr;
  ASSERT_EQ(vcutParallelPattern(0, 1, 0, 2, 0.0, 1.0, 0, node, nullptr, &groups), ST_OK);
  const auto cuts = cutsOf(groups);
  ASSERT_EQ(cuts.size(), 11u + 4u);   // eleven lines; the four at 3, 4, 5 and 6 (+1e-6) split
  for (const Pass &p : cuts) {
    const double dy = p.start.y - 5;
    // Half the chord the circle cuts from the line. At y 3.000001, dy is -1.999999 and half is
    // about 0.002, so even this near-tangent line is split; at 7.000001, dy exceeds 2 and the line
    // stays whole.
    const double half = std::fabs(dy) < 2 ? std::sqrt(4 - dy * dy) : 0.0;
    for (double px : {p.start.x, p.end.x}) {
      const bool onSquare = std::fabs(px) < 1e-9 || std::fabs(px - 10) < 1e-9;
      const bool onCircle = half > 0 && std::fabs(std::fabs(px - 5) - half) < 1e-6;
      EXPECT_TRUE(onSquare || onCircle) << px << " at y " << p.start.y;
    }
  }
  traceFreeNestList(&groups);
  BsList tree = node;
  traceFreeTree(&tree);
}

TEST(VcutParallelPattern, StepsThatWouldNeverEndBuildNothing) {
  Region r;
  const double nan = std::nan("");
  const struct {
    double angle, stepover;
  } cases[] = {{0, 0}, {0, 9e-7}, {0, -1}, {0, nan}, {0, HUGE_VAL}, {nan, 1}};
  for (const auto &c : cases) {
    // Starts as a non-null pointer that is no list, so the null check below proves that the call
    // wrote the result rather than left it alone.
    BsList groups = reinterpret_cast<BsList>(&r);
    EXPECT_EQ(vcutParallelPattern(1, 1, 1, 0, c.angle, c.stepover, 0, r.node, nullptr, &groups), ST_OK);
    EXPECT_EQ(groups, nullptr);
  }
  BsList groups = nullptr;
  EXPECT_EQ(vcutParallelPattern(1, 1, 1, 0, 0, 1, 0, nullptr, nullptr, &groups), ST_OK);
  EXPECT_EQ(groups, nullptr);
  EXPECT_EQ(vcutParallelPattern(1, 4, 1, 0, 0, 1, 0, r.node, nullptr, &groups), ST_BAD_ARGS);
}

TEST(VcutParallelLines, NarrowRangesAndFlatBoxes) {
  bsInitTolerances(1);
  TraceNest *strip = Region::newNode(flatTraceOf({{0, 0}, {10, 0}, {10, 1}, {0, 1}, {0, 0}}));
  const struct {
    BBox box;
    std::vector<double> ys;
  } cases[] = {
      {{0, 0, 0, 10, 1, 0}, {1e-6, 1 - 2e-6}},   // narrower than the stepover: first and last line
      {{0, 0, 0, 10, 2e-6, 0}, {}},              // seen edge-on: no line at all
  };
  for (const auto &c : cases) {
    TraceList lines = nullptr;
    // In the flat box the last line would lie at 2e-6 - 2e-6 = 0, below the first at 1e-6, so
    // there is no room for any line.
    ASSERT_EQ(vcutParallelLines(1, &c.box, 0, 2.5, strip, &lines), ST_OK);
    std::vector<double> ys;
    for (Trace *t : testsupport::tracesOf(lines)) ys.push_back(pointsOf(t).front().y);
    ASSERT_EQ(ys.size(), c.ys.size());
    for (size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys[i], c.ys[i], 1e-12);
    traceFreeList(&lines);
  }
  // Boxes whose lines would never end, or not in any useful time, are refused.
  for (const BBox &box : {BBox{0, 0, 0, 10, HUGE_VAL, 0}, BBox{0, 0, 0, 10, 1e4, 0}}) {
    TraceList lines = nullptr;
    // A height of 1e4 in steps of 1e-3 would need ten million lines, and the infinite height has
    // no last line at all.
    EXPECT_EQ(vcutParallelLines(1, &box, 0, 1e-3, strip, &lines), ST_BAD_ARGS);
    EXPECT_EQ(lines, nullptr);
  }
  BsList tree = strip;
  traceFreeTree(&tree);
}

TEST(VcutBoundaryPasses, IslandsOnlyAndMissingArguments) {
  bsInitTolerances(1);
  Region r;
  BsList groups = nullptr;
  // Either the region or the island list may be null, but not both, as the ST_BAD_ARGS case below
  // shows.
  ASSERT_EQ(vcutBoundaryPasses(0, nullptr, r.node->children, &groups), ST_OK);
  ASSERT_EQ(passesOf(groups).size(), 1u);
  testsupport::expectXYZ(passesOf(groups)[0][0].start, 4, 4, 0);
  traceFreeNestList(&groups);
  EXPECT_EQ(vcutBoundaryPasses(0, nullptr, nullptr, &groups), ST_BAD_ARGS);
  EXPECT_EQ(vcutBoundaryPasses(0, r.node, nullptr, nullptr), ST_BAD_ARGS);
  vcutFreeListArray(nullptr);
}

}  // namespace
