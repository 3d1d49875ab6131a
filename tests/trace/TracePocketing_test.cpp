#include "trace/TracePocketing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "trace/trace_distance.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"
#include "support/trace_build.h"

namespace {

using testsupport::areaOf;
using testsupport::FlatP;
using testsupport::flatRectOf;
using testsupport::flatTraceOf;
using testsupport::orientationOf;
using testsupport::pointsOf;
using testsupport::reversedOf;

Point3 startOf(const Trace *t) {
  Point3 p{}, d{};
  traceGetEndFrame(0, t, &p, &d);
  return p;
}
Point3 endOf(const Trace *t) {
  Point3 p{}, d{};
  traceGetEndFrame(1, t, &p, &d);
  return p;
}

std::vector<TraceNest *> nodesOf(BsList list) { return bslistRecords<TraceNest>(list); }
std::vector<TraceGroup *> groupsOf(BsList list) { return bslistRecords<TraceGroup>(list); }
std::vector<TraceListNode *> passesOf(TraceList list) { return bslistRecords<TraceListNode>(list); }

void freeRestLoops(BsList tree) {
  for (TraceNest *n : nodesOf(tree)) {
    traceFreeList(&n->restLoops);
    freeRestLoops(n->children);
  }
}

// A region node with islands; the nodes point to traces the fixture owns.
struct Region {
  TraceNest *node = nullptr;
  std::vector<Trace *> traces;
  explicit Region(Trace *boundary) {
    node = newNode(boundary);
  }
  static TraceNest *make() {
    auto *n = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
    n->next = n->prev = n;
    return n;
  }
  TraceNest *newNode(Trace *t) {
    TraceNest *n = make();
    n->trace = t;
    traces.push_back(t);
    return n;
  }
  void addIsland(Trace *t) { bslistAppend(newNode(t), &node->children); }
  ~Region() {
    freeRestLoops(node->subTree);
    freeRestLoops(node->children);
    traceFreeList(&node->restLoops);
    BsList top = node;
    traceFreeNestTree(&top);
    for (Trace *t : traces) ringFree(&t);
  }
};

int build(Region &r, double step, int reverse = 0, int islandPasses = 0, int orientType = 0) {
  return TracePocketingBuildPasses(reverse, 0, 0.0, islandPasses, orientType, step, 0.001, nullptr, nullptr, r.node,
                                   r.node->children, &r.node->subTree);
}

// The chain of first children below the root: their areas.
std::vector<double> chainAreas(BsList tree) {
  std::vector<double> out;
  TraceNest *n = tree ? static_cast<TraceNest *>(tree) : nullptr;
  while (n) {
    out.push_back(areaOf(n->trace));
    n = n->children ? static_cast<TraceNest *>(n->children) : nullptr;
  }
  return out;
}

TEST(TracePocketingBuild, SquareGivesNestedLoopsOneStepApart) {
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  ASSERT_EQ(build(r, 10), ST_OK);
  ASSERT_EQ(nodesOf(r.node->subTree).size(), 1u);
  const std::vector<double> areas = chainAreas(r.node->subTree);
  ASSERT_EQ(areas.size(), 5u);
  const double sides[] = {100, 80, 60, 40, 20};
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(areas[i], sides[i] * sides[i], 1e-6) << i;
  // Every node has one child except the innermost.
  TraceNest *n = static_cast<TraceNest *>(r.node->subTree);
  for (int i = 0; i < 4; ++i, n = static_cast<TraceNest *>(n->children)) EXPECT_EQ(nodesOf(n->children).size(), 1u);
  EXPECT_EQ(n->children, nullptr);
}

TEST(TracePocketingBuild, TinyRegionAndNullRegion) {
  Region r(flatTraceOf(flatRectOf(0, 0, 0.0005, 0.0005)));
  EXPECT_EQ(build(r, 10), ST_OK);
  EXPECT_EQ(r.node->subTree, nullptr);
  BsList out = nullptr;
  EXPECT_EQ(TracePocketingBuildPasses(0, 0, 0, 0, 0, 1, 0.001, nullptr, nullptr, nullptr, nullptr, &out), ST_BAD_ARGS);
}

TEST(TracePocketingBuild, OrientationsOfRegionAndIslandsAfterBuild) {
  // A clockwise region keeps its direction; a counter-clockwise island is left clockwise.
  Region r(flatTraceOf(reversedOf(flatRectOf(0, 0, 100, 100))));
  r.addIsland(flatTraceOf(flatRectOf(45, 45, 55, 55)));
  ASSERT_EQ(build(r, 10, 0, 1), ST_OK);
  EXPECT_EQ(orientationOf(r.node->trace), -1);
  EXPECT_EQ(orientationOf(r.traces[1]), -1);
  // The island pass follows the root, flagged as a wall.
  const auto roots = nodesOf(r.node->subTree);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_NEAR(areaOf(roots[1]->trace), 100, 1e-9);
  for (const auto &p : pointsOf(roots[1]->trace)) EXPECT_EQ(p.flags, TRACE_POINT_WALL);
}

TEST(TracePocketingBuild, IslandInsideStaysAndLoopInsideIslandIsDropped) {
  // Loops 100, 76, 52, 28 wide; the island (20 wide) lies inside the 28 loop, and the next
  // loop (4 wide) would lie inside the island.
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  r.addIsland(flatTraceOf(flatRectOf(40, 40, 60, 60)));
  ASSERT_EQ(build(r, 12), ST_OK);
  const std::vector<double> areas = chainAreas(r.node->subTree);
  ASSERT_EQ(areas.size(), 4u);
  EXPECT_NEAR(areas[3], 28 * 28, 1e-6);
}

TEST(TracePocketingBuild, CrossedIslandIsMergedIntoTheLoop) {
  // The 60-wide loop runs through the island 10..30 x 40..60 and is led round it.
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  r.addIsland(flatTraceOf(flatRectOf(10, 40, 30, 60)));
  ASSERT_EQ(build(r, 20), ST_OK);
  auto *root = static_cast<TraceNest *>(r.node->subTree);
  const auto level1 = nodesOf(root->children);
  ASSERT_EQ(level1.size(), 1u);
  EXPECT_NEAR(areaOf(level1[0]->trace), 3600 - 200, 1e-6);
  EXPECT_TRUE(traceIsClosedXY(level1[0]->trace));
  for (const auto &p : pointsOf(level1[0]->trace)) EXPECT_GE(p.x, 20 - 1e-9);
}

TEST(TracePocketingBuild, IslandAcrossTheLoopSplitsIt) {
  // A bar across the 60-wide loop leaves one loop above it and one below.
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  r.addIsland(flatTraceOf(flatRectOf(10, 45, 90, 55)));
  ASSERT_EQ(build(r, 20), ST_OK);
  auto *root = static_cast<TraceNest *>(r.node->subTree);
  const auto level1 = nodesOf(root->children);
  ASSERT_EQ(level1.size(), 2u);
  EXPECT_NEAR(areaOf(level1[0]->trace) + areaOf(level1[1]->trace), 3600 - 600, 1e-6);
}

TEST(TracePocketingBuild, ReverseFlagReversesEveryLoop) {
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  ASSERT_EQ(build(r, 10, 1), ST_OK);
  for (TraceNest *n = static_cast<TraceNest *>(r.node->subTree); n;
       n = n->children ? static_cast<TraceNest *>(n->children) : nullptr)
    EXPECT_EQ(orientationOf(n->trace), -1);
}

TEST(TracePocketingBuild, DeepPocketNeedsNoRecursionPerLevel) {
  // 2000 levels: the walks keep their own stacks.
  Region r(flatTraceOf(flatRectOf(0, 0, 400, 400)));
  ASSERT_EQ(build(r, 0.1), ST_OK);
  EXPECT_EQ(chainAreas(r.node->subTree).size(), 2000u);
  ASSERT_EQ(TracePocketingOrderRegion(1, r.node), ST_OK);
  ASSERT_EQ(TracePocketingLinkRegion(1, 0.1, 1, r.node), ST_OK);
  ASSERT_EQ(groupsOf(r.node->groups).size(), 1u);
  EXPECT_EQ(passesOf(groupsOf(r.node->groups)[0]->traces).size(), 3999u);
  traceFreeNestList(&r.node->groups);
}

TEST(TracePocketingBuild, RestPassesHangOnTheNodes) {
  // Between the 100 loop and the 80 loop a tool of radius 5.5 leaves the four corners, each
  // small enough for one plunge.
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  ASSERT_EQ(TracePocketingBuildPasses(0, 1, 5.5, 0, 0, 10, 0.001, nullptr, nullptr, r.node, nullptr, &r.node->subTree),
            ST_OK);
  auto *root = static_cast<TraceNest *>(r.node->subTree);
  ASSERT_NE(root, nullptr);
  const auto rest = passesOf(root->restLoops);
  EXPECT_EQ(rest.size(), 4u);
  for (TraceListNode *p : rest) {
    EXPECT_EQ(p->motionType, 201);
    EXPECT_EQ(ringCount(p->trace), 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Ordering and linking

TEST(TracePocketingLink, OutsideInGivesOneGroupWithShortLinks) {
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  ASSERT_EQ(build(r, 10), ST_OK);
  ASSERT_EQ(TracePocketingOrderRegion(1, r.node), ST_OK);
  ASSERT_EQ(TracePocketingLinkRegion(1, 10, 1, r.node), ST_OK);
  const auto groups = groupsOf(r.node->groups);
  ASSERT_EQ(groups.size(), 1u);
  const auto passes = passesOf(groups[0]->traces);
  ASSERT_EQ(passes.size(), 9u);
  for (size_t i = 0; i < passes.size(); ++i) {
    EXPECT_EQ(passes[i]->motionType, i % 2 ? 102 : 101) << i;
    if (i % 2) {
      double length = 0;
      traceGetLength(passes[i]->trace, &length);
      EXPECT_LE(length, 14.142136);
      // The link runs from the end of the loop before to the start of the loop after.
      const Point3 a = endOf(passes[i - 1]->trace), b = startOf(passes[i]->trace);
      EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), 0, 1e-9);
      const Point3 c = endOf(passes[i]->trace), d = startOf(passes[i + 1]->trace);
      EXPECT_NEAR(std::hypot(c.x - d.x, c.y - d.y), 0, 1e-9);
    }
  }
  EXPECT_NEAR(areaOf(passes[0]->trace), 10000, 1e-6);
  // The tree gave up its loops.
  for (TraceNest *n = static_cast<TraceNest *>(r.node->subTree); n;
       n = n->children ? static_cast<TraceNest *>(n->children) : nullptr)
    EXPECT_EQ(n->trace, nullptr);
  traceFreeNestList(&r.node->groups);
}

TEST(TracePocketingLink, WithoutParentLinksFarLoopsStartNewGroups) {
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  ASSERT_EQ(build(r, 10), ST_OK);
  // The child starts at (90, 90), far from the end of the outer loop at the origin; its
  // children are dropped so that it links from the nearest point of its parent.
  auto *root = static_cast<TraceNest *>(r.node->subTree);
  auto *child = static_cast<TraceNest *>(root->children);
  const Point3 far{90, 90, 0};
  ASSERT_EQ(traceSetStartAtPoint(&far, child->trace), ST_OK);
  traceFreeTree(&child->children);
  Point3 position{};
  int state = 1;
  ASSERT_EQ(TracePocketingLinkNode(0, root, nullptr, 10, &position, &state, &r.node->groups), ST_OK);
  EXPECT_EQ(groupsOf(r.node->groups).size(), 2u);
  traceFreeNestList(&r.node->groups);
  // With parent links the far child is reached from the parent's nearest point.
  Region s(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  ASSERT_EQ(build(s, 10), ST_OK);
  root = static_cast<TraceNest *>(s.node->subTree);
  child = static_cast<TraceNest *>(root->children);
  ASSERT_EQ(traceSetStartAtPoint(&far, child->trace), ST_OK);
  traceFreeTree(&child->children);
  position = Point3{};
  state = 1;
  ASSERT_EQ(TracePocketingLinkNode(1, root, nullptr, 10, &position, &state, &s.node->groups), ST_OK);
  const auto groups = groupsOf(s.node->groups);
  ASSERT_EQ(groups.size(), 2u);
  const auto second = passesOf(groups[1]->traces);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0]->motionType, 102);
  double length = 0;
  traceGetLength(second[0]->trace, &length);
  EXPECT_NEAR(length, 10.0, 1e-9);
  traceFreeNestList(&s.node->groups);
}

// A leaf tagged for a lead-in that starts far from where its parent ended is reached from the
// parent's point nearest to it (10 away, though its start lies 40 from the parent), and its
// start moves to the end of that link.
TEST(TracePocketingLink, LeadInLeafLinksFromItsParentsClosestPoint) {
  BsList top = Region::make();
  auto *root = static_cast<TraceNest *>(top);
  root->trace = flatTraceOf(flatRectOf(0, 0, 100, 100));
  TraceNest *leaf = Region::make();
  leaf->trace = flatTraceOf(flatRectOf(10, 10, 50, 50));
  const Point3 far{50, 50, 0};
  ASSERT_EQ(traceSetStartAtPoint(&far, leaf->trace), ST_OK);
  leaf->trace->tag = POCKET_LEAD_IN_TAG;
  bslistAppend(leaf, &root->children);
  Point3 position{};
  int state = 1;
  BsList groups = nullptr;
  ASSERT_EQ(TracePocketingLinkNode(1, root, nullptr, 10, &position, &state, &groups), ST_OK);
  const auto g = groupsOf(groups);
  ASSERT_EQ(g.size(), 2u);
  const auto second = passesOf(g[1]->traces);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0]->motionType, 102);
  double length = 0;
  traceGetLength(second[0]->trace, &length);
  EXPECT_NEAR(length, 10.0, 1e-9);
  const Point3 from = startOf(second[0]->trace), to = endOf(second[0]->trace), start = startOf(second[1]->trace);
  EXPECT_NEAR(std::min({from.x, from.y, 100 - from.x, 100 - from.y}), 0.0, 1e-9);  // on the parent
  EXPECT_NEAR(std::hypot(to.x - start.x, to.y - start.y), 0.0, 1e-9);
  traceFreeNestList(&groups);
  traceFreeNestTree(&top);
}

TEST(TracePocketingLink, InsideOutRunsFromTheInnermostLoop) {
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  ASSERT_EQ(build(r, 10), ST_OK);
  ASSERT_EQ(TracePocketingOrderRegion(0, r.node), ST_OK);
  ASSERT_EQ(TracePocketingLinkRegion(1, 10, 0, r.node), ST_OK);
  const auto groups = groupsOf(r.node->groups);
  ASSERT_EQ(groups.size(), 1u);
  const auto passes = passesOf(groups[0]->traces);
  ASSERT_EQ(passes.size(), 9u);
  EXPECT_NEAR(areaOf(passes[0]->trace), 400, 1e-6);
  EXPECT_NEAR(areaOf(passes[8]->trace), 10000, 1e-6);
  for (size_t i = 1; i < passes.size(); i += 2) EXPECT_EQ(passes[i]->motionType, 102);
  traceFreeNestList(&r.node->groups);
}

TEST(TracePocketingLink, NullNodesAndAddLink) {
  Point3 position{};
  int state = 1;
  BsList groups = nullptr;
  EXPECT_EQ(TracePocketingLinkNode(1, nullptr, nullptr, 1, &position, &state, &groups), ST_NULL_REF);
  EXPECT_EQ(TracePocketingLinkNodeInsideOut(1, nullptr, 1, &position, &state, &groups), ST_NULL_REF);
  // Two passes into one group, a third into a new one; the end point is reported.
  for (int newGroup : {0, 0, 1}) {
    Trace *t = flatTraceOf(flatRectOf(0, 0, 1, 2));
    traceRemoveClosingPoint(t);
    ASSERT_EQ(TracePocketingAddLink(newGroup, 101, t, &position, &groups), ST_OK);
    EXPECT_NEAR(position.x, 0, 1e-12);
    EXPECT_NEAR(position.y, 2, 1e-12);
  }
  const auto g = groupsOf(groups);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(passesOf(g[0]->traces).size(), 2u);
  traceFreeNestList(&groups);
}

}  // namespace
