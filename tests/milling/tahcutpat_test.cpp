/*
 * Checks the cut pattern, face pass and pocket pass functions on small squares, reading the
 * results back from the nodes that received them. The helpers build one-node or nested trees and
 * flatten a node's groups into start and end points, which the tests compare with heights and
 * directions worked out by hand. Each test sets the tolerances before it calls the functions.
 * Expected line counts follow from the step and the extent of the square, so changing either means
 * recalculating them.
 */
#include "milling/tahcutpat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

using testsupport::flatTraceOf;
using testsupport::pointsOf;

// The zeroed memory leaves groups, children and subTree null, and the node is linked to itself
// because a ring of one is the smallest valid list. The node takes over the trace, and both go
// when the tree is freed.
TraceNest *newNode(Trace *t) {
  auto *n = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  n->next = n->prev = n;
  n->trace = t;
  return n;
}

// The first point is repeated at the end to close the loop. Islands are built clockwise, opposite
// to the region around them.
Trace *square(double lo, double hi, bool clockwise = false) {
  if (clockwise) return flatTraceOf({{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}, {lo, lo}});
  return flatTraceOf({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}});
}

// The cut pieces (motion 101) of a node's groups: start and end.
std::vector<std::pair<Point3, Point3>> cutsOf(const TraceNest *node) {
  // Groups and traces are both rings, so each walk stops on returning to its first node. Null
  // heads are tested beforehand because a do loop reads its node before any condition.
  std::vector<std::pair<Point3, Point3>> out;
  auto *head = static_cast<TraceGroup *>(node->groups);
  if (!head) return out;
  const TraceGroup *g = head;
  do {
    if (auto *first = static_cast<TraceListNode *>(g->traces)) {
      const TraceListNode *n = first;
      do {
        if (n->motionType == 101) {
          const auto pts = pointsOf(n->trace);
          out.push_back({{pts.front().x, pts.front().y, 0}, {pts.back().x, pts.back().y, 0}});
        }
        n = n->next;
      } while (n != first);
    }
    g = g->next;
  } while (g != head);
  return out;
}

TEST(TahcutpatCutPattern, SideAndCutDirectionChooseCornerAndConnection) {
  bsInitTolerances(1);
  const struct {
    int oneWay, side, cutDirection;
    double firstY;       // height of the first line
    bool firstAlongX;    // the first line runs toward +X
    bool zigzag;         // the second line runs the other way
  } cases[] = {
      {1, 0, 0, 1e-6, false, false},      // corner 0
      {0, 0, 1, 1e-6, true, false},       // corner 1
      {1, 0, 2, 1e-6, true, true},        // corner 1, zigzag
      {1, 1, 0, 10 - 1e-6, true, false},  // corner 2
      {0, 1, 1, 10 - 1e-6, false, false}, // corner 3
      {1, 1, 7, 10 - 1e-6, false, true},  // corner 3, zigzag
      {0, 2, 0, 10 - 1e-6, true, true},   // another side is the corner; the caller's flag stays
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " direction " << c.cutDirection);
    BsList tree = newNode(square(0, 10));
    // A step of 2.5 over a height of 10 gives lines near 0, 2.5, 5, 7.5 and 10, hence the five
    // cuts expected below.
    ASSERT_EQ(tahcutpatCutPattern(c.oneWay, c.side, 0, 0, 0, c.cutDirection, 0.0, 2.5, 0, 0, 0, tree), ST_OK);
    const auto cuts = cutsOf(static_cast<TraceNest *>(tree));
    ASSERT_EQ(cuts.size(), 5u);
    EXPECT_NEAR(cuts[0].first.y, c.firstY, 1e-9);
    EXPECT_EQ(cuts[0].second.x > cuts[0].first.x, c.firstAlongX);
    // The inequality flips the expected direction for a zigzag: with firstAlongX true and zigzag
    // true it gives false, so the second line must run toward -X.
    EXPECT_EQ(cuts[1].second.x > cuts[1].first.x, c.firstAlongX != c.zigzag);
    traceFreeTree(&tree);
  }
}

// Outer 0..30 with an island 10..20 that holds a region 12..18 of its own.
struct NestedTree {
  BsList tree = nullptr;
  TraceNest *outer, *island, *inner;
  // The three nodes form one tree that owns them all, so a single traceFreeTree on the root list
  // releases everything.
  NestedTree() {
    outer = newNode(square(0, 30));
    island = newNode(square(10, 20, true));
    inner = newNode(square(12, 18));
    bslistAppend(inner, &island->children);
    bslistAppend(island, &outer->children);
    bslistAppend(outer, &tree);
  }
  ~NestedTree() { traceFreeTree(&tree); }
  // A copy would hold the same tree pointer and free it a second time.
  NestedTree(const NestedTree &) = delete;
  NestedTree &operator=(const NestedTree &) = delete;
};

TEST(TahcutpatCutPatternTree, RegionsInsideIslandsArePatternedToo) {
  bsInitTolerances(1);
  NestedTree t;
  for (int round = 0; round < 2; ++round) {   // a second run replaces the groups
    ASSERT_EQ(tahcutpatCutPatternTree(1, 1, 0, 0, 0, 0, 0.0, 4.0, 0, 0, 0, t.tree), ST_OK);
    // Outer: nine lines (1e-6, 4, ..., 28 and 2e-6 below 30); 12 and 16 split by the island.
    EXPECT_EQ(cutsOf(t.outer).size(), 11u);
    EXPECT_EQ(t.island->groups, nullptr);
    const auto inner = cutsOf(t.inner);
    // From 12 to 18 with step 4 the lines are 12, 16 and a last one just below 18.
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_NEAR(inner[0].first.y, 12 + 1e-6, 1e-9);
    EXPECT_NEAR(inner[1].first.y, 16 + 1e-6, 1e-9);
    EXPECT_NEAR(inner[2].first.y, 18 - 2e-6, 1e-9);
  }
  ASSERT_EQ(tahcutpatCutPatternTree(1, 1, 0, 0, 0, 0, 0.0, 0.0, 0, 0, 0, t.tree), ST_OK);
  EXPECT_EQ(t.outer->groups, nullptr);   // no usable step: the old groups are gone, none new
  EXPECT_EQ(tahcutpatCutPatternTree(1, 1, 0, 0, 0, 0, 0.0, 1.0, 0, 0, 0, nullptr), ST_OK);
}

TEST(TahcutpatCutPatternNode, OnlyTheNodeItself) {
  bsInitTolerances(1);
  NestedTree t;
  ASSERT_EQ(tahcutpatCutPatternNode(0, 0, 0, 0, 2, 0.0, 4.0, 0, 0, 0, t.outer), ST_OK);
  const auto cuts = cutsOf(t.outer);
  ASSERT_EQ(cuts.size(), 11u);
  // The two lowest lines run below the island and are not split, so cuts 0 and 1 are whole
  // neighbouring lines.
  EXPECT_GT(cuts[0].second.x, cuts[0].first.x);   // side 0, direction 2: corner 1, zigzag
  EXPECT_LT(cuts[1].second.x, cuts[1].first.x);
  EXPECT_EQ(t.inner->groups, nullptr);
  EXPECT_EQ(tahcutpatCutPatternNode(0, 0, 0, 0, 2, 0.0, 4.0, 0, 0, 0, nullptr), ST_OK);
}

TEST(TahcutpatFacePasses, WalksEveryRegionUnlessTheStepIsUnusable) {
  bsInitTolerances(1);
  // NaN needs its own case because every ordered comparison with it is false, so a plain "too
  // small" test would let it through.
  for (double step : {0.0, 5e-7, std::nan("")}) {
    NestedTree t;
    EXPECT_EQ(tahcutpatFacePasses(0, 0, 0, 0, 0, 0, step, 0.01, nullptr, nullptr, t.tree), ST_OK);
    EXPECT_EQ(t.outer->groups, nullptr);
    EXPECT_EQ(tahcutpatPocketPassesTree(0, 0, 0, 0, 0, step, 0.01, nullptr, nullptr, t.tree), ST_OK);
    EXPECT_EQ(t.outer->subTree, nullptr);
  }
  NestedTree t;
  ASSERT_EQ(tahcutpatFacePasses(0, 0, 0, 0, 0, 0, 2.0, 0.01, nullptr, nullptr, t.tree), ST_OK);
  EXPECT_NE(t.outer->groups, nullptr);
  EXPECT_NE(t.inner->groups, nullptr);
  EXPECT_EQ(t.island->groups, nullptr);
  // Face passes go to groups and pocket passes to subTree, so the same tree can serve both calls.
  ASSERT_EQ(tahcutpatPocketPassesTree(0, 0, 0, 0, 0, 2.0, 0.01, nullptr, nullptr, t.tree), ST_OK);
  EXPECT_NE(t.outer->subTree, nullptr);
  EXPECT_NE(t.inner->subTree, nullptr);
}

}  // namespace
