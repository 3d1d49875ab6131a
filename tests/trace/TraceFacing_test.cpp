#include "trace/TraceFacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "trace/TraceUncut_rest.h"
#include "trace/trace_distance.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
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
using testsupport::OwnedList;
using testsupport::pointsOf;
using testsupport::tracesOf;

constexpr int W = TRACE_POINT_WALL;
constexpr int O = TRACE_POINT_OPEN_EDGE;

struct Pass {
  Trace *trace;
  int motion;
};

std::vector<Pass> passesOf(BsList groups) {
  std::vector<Pass> out;
  for (TraceGroup *g : bslistRecords<TraceGroup>(groups))
    for (TraceListNode *n : bslistRecords<TraceListNode>(g->traces)) out.push_back({n->trace, n->motionType});
  return out;
}

void freeRestLoops(BsList tree) {
  for (TraceNest *n : bslistRecords<TraceNest>(tree)) {
    traceFreeList(&n->restLoops);
    freeRestLoops(n->children);
  }
}

// A region node with islands; the fixture owns the traces.
struct Region {
  TraceNest *node = nullptr;
  std::vector<Trace *> traces;
  explicit Region(Trace *boundary) { node = newNode(boundary); }
  TraceNest *newNode(Trace *t) {
    auto *n = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
    n->next = n->prev = n;
    n->trace = t;
    traces.push_back(t);
    return n;
  }
  void addIsland(Trace *t) { bslistAppend(newNode(t), &node->children); }
  ~Region() {
    freeRestLoops(node->children);
    traceFreeList(&node->restLoops);
    BsList top = node;
    traceFreeNestTree(&top);
    for (Trace *t : traces) ringFree(&t);
  }
};

FacingParams paramsFor(Region &r, double step, int direction = 0) {
  FacingParams p{};
  p.direction = direction;
  p.stepOver = step;
  p.offsetTolerance = 0.001;
  p.region = r.node;
  p.islands = r.node->children;
  return p;
}

// Every point of every cut lies in the region's box (within the tolerance).
void expectInsideBox(const std::vector<Pass> &passes, double x0, double y0, double x1, double y1) {
  for (const Pass &p : passes)
    for (const auto &q : pointsOf(p.trace)) {
      EXPECT_GE(q.x, x0 - 1e-3);
      EXPECT_LE(q.x, x1 + 1e-3);
      EXPECT_GE(q.y, y0 - 1e-3);
      EXPECT_LE(q.y, y1 + 1e-3);
    }
}

double cutLength(const std::vector<Pass> &passes) {
  double total = 0;
  for (const Pass &p : passes)
    if (p.motion == 101) {
      double l = 0;
      traceGetLength(p.trace, &l);
      total += l;
    }
  return total;
}

TEST(TraceFacingBuild, NullRegionFails) {
  FacingParams p{};
  EXPECT_EQ(TraceFacingBuildPasses(p), ST_BAD_ARGS);
}

TEST(TraceFacingBuild, ClosedWallIsPocketedWithoutTheSwap) {
  // No open edge: pocketing, loops as offset (counter-clockwise), inside out with order flag 0.
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  FacingParams p = paramsFor(r, 10);
  p.orderFlag = 0;
  ASSERT_EQ(TraceFacingBuildPasses(p), ST_OK);
  const auto passes = passesOf(r.node->groups);
  ASSERT_EQ(passes.size(), 9u);
  EXPECT_NEAR(areaOf(passes.back().trace), 10000, 1e-6);   // inside out: the boundary last
  for (const Pass &q : passes)
    if (q.motion == 101) {
      EXPECT_EQ(orientationOf(q.trace), 1);
    }
  traceFreeNestList(&r.node->groups);
}

TEST(TraceFacingBuild, OpenRegionWithoutIslandsSwapsDirectionAndRunsOutsideIn) {
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100, O)));
  FacingParams p = paramsFor(r, 10, 0);
  ASSERT_EQ(TraceFacingBuildPasses(p), ST_OK);
  const auto passes = passesOf(r.node->groups);
  ASSERT_EQ(passes.size(), 9u);
  EXPECT_NEAR(areaOf(passes.front().trace), 10000, 1e-6);
  for (const Pass &q : passes)
    if (q.motion == 101) {
      EXPECT_EQ(orientationOf(q.trace), -1);
    }
  traceFreeNestList(&r.node->groups);
}

TEST(TraceFacingBuild, ClosedWallWithIslandIsPocketed) {
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  r.addIsland(flatTraceOf(flatRectOf(40, 40, 60, 60)));
  FacingParams p = paramsFor(r, 12);
  ASSERT_EQ(TraceFacingBuildPasses(p), ST_OK);
  const auto passes = passesOf(r.node->groups);
  // Four loops around the island and the island pass itself.
  int loops = 0;
  for (const Pass &q : passes) loops += q.motion == 101;
  EXPECT_EQ(loops, 5);
  traceFreeNestList(&r.node->groups);
}

TEST(TraceFacingBuild, OpenRegionWithIslandGrowsRingsFromTheIsland) {
  // Rings 12, 24 and 36 out from the island stay inside; ring 48 is cut at the boundary; ring 60
  // lies outside and ends the growth.
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100, O)));
  r.addIsland(flatTraceOf(flatRectOf(40, 40, 60, 60)));
  for (int direction : {0, 1, 2}) {
    SCOPED_TRACE(direction);
    FacingParams p = paramsFor(r, 12, direction);
    p.linkFlag = 1;
    ASSERT_EQ(TraceFacingBuildPasses(p), ST_OK);
    const auto passes = passesOf(r.node->groups);
    expectInsideBox(passes, 0, 0, 100, 100);
    int closed = 0, open = 0, links = 0;
    for (const Pass &q : passes) {
      if (q.motion == 101) (traceIsClosedXY(q.trace) ? closed : open)++;
      links += q.motion == 102;
    }
    EXPECT_EQ(closed, 4);
    EXPECT_EQ(open, 4);   // the four corner arcs of ring 48
    EXPECT_GE(links, 3);
    // The island loop itself is machined, clockwise for one-way direction 0.
    bool island = false;
    for (const Pass &q : passes)
      if (q.motion == 101 && traceIsClosedXY(q.trace) && std::fabs(areaOf(q.trace) - 400) < 1e-6) {
        island = true;
        if (direction == 0) {
          EXPECT_EQ(orientationOf(q.trace), -1);
        }
      }
    EXPECT_TRUE(island);
    // The inside loops form one group, outside in, led in by a connecting move from the passes.
    int insideGroups = 0;
    for (TraceGroup *g : bslistRecords<TraceGroup>(r.node->groups)) {
      const auto nodes = bslistRecords<TraceListNode>(g->traces);
      if (!traceIsClosedXY(nodes.back()->trace)) continue;
      ++insideGroups;
      // Led in only where the outer loop starts within sqrt(2) x 12 of a pass.
      const size_t lead = nodes[0]->motionType == 102 ? 1 : 0;
      ASSERT_EQ(nodes.size(), 7u + lead);
      if (direction == 0) {
        EXPECT_EQ(lead, 1u);
      }
      for (size_t k = lead; k < nodes.size(); ++k) EXPECT_EQ(nodes[k]->motionType, (k - lead) % 2 ? 102 : 101);
      EXPECT_NEAR(areaOf(nodes.back()->trace), 400, 1e-6);
    }
    EXPECT_EQ(insideGroups, 1);
    // The island's own trace is not changed.
    EXPECT_EQ(orientationOf(r.traces[1]), 1);
    traceFreeNestList(&r.node->groups);
  }
}

TEST(TraceFacingBuild, OpenWallChainGrowsParallelPasses) {
  // The bottom edge is a wall, the rest open: passes run parallel to the wall at every step.
  Region r(flatTraceOf({{0, 0, W}, {50, 0, W}, {100, 0, W}, {100, 50, O}, {100, 100, O}, {0, 100, O}, {0, 50, O},
                        {0, 0, W}}));
  FacingParams p = paramsFor(r, 10, 2);
  ASSERT_EQ(TraceFacingBuildPasses(p), ST_OK);
  const auto passes = passesOf(r.node->groups);
  ASSERT_FALSE(passes.empty());
  expectInsideBox(passes, 0, 0, 100, 100);
  // The wall chain is a U (the side segments touch wall points): cuts run along it and along
  // its offsets 10, 20, 30 and 40 inside, and reach the open top.
  auto nearestCut = [&](double x, double y) {
    double best = 1e9;
    for (const Pass &q : passes) {
      if (q.motion != 101) continue;
      const Point3 p3{x, y, 0};
      double d = 0;
      traceGetClosestPointXY(&p3, q.trace, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr);
      best = std::min(best, d);
    }
    return best;
  };
  for (int k = 0; k < 5; ++k) EXPECT_LT(nearestCut(50, 10 * k), 1e-3) << k;
  for (int k = 1; k < 5; ++k) EXPECT_LT(nearestCut(10 * k, 30), 1e-3) << k;
  double top = 0;
  for (const Pass &q : passes)
    for (const auto &pt : pointsOf(q.trace)) top = std::max(top, pt.y);
  EXPECT_GT(top, 99);
  traceFreeNestList(&r.node->groups);
}

TEST(TraceFacingBuild, OpenWallChainWithAnArcGrowsRings) {
  // The wall runs along the top, turns down on a quarter arc of radius 12 about (40, 8) and along
  // the right side; the rest is open. The rings follow the wall at every step, round the arc too.
  const double s = std::sqrt(0.5);
  Region r(flatTraceOf({{0, 0, O},
                        {52, 0, O},
                        {52, 8, W},
                        {40 + 12 * s, 8 + 12 * s, W | TRACE_POINT_ARC},
                        {40, 20, W},
                        {0, 20, O},
                        {0, 0, O}}));
  for (int direction : {0, 2}) {
    SCOPED_TRACE(direction);
    FacingParams p = paramsFor(r, 4, direction);
    ASSERT_EQ(TraceFacingBuildPasses(p), ST_OK);
    const auto passes = passesOf(r.node->groups);
    expectInsideBox(passes, 0, 0, 52, 20);
    auto nearestCut = [&](double x, double y) {
      double best = 1e9;
      for (const Pass &q : passes) {
        if (q.motion != 101) continue;
        const Point3 p3{x, y, 0};
        double d = 0;
        traceGetClosestPointXY(&p3, q.trace, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr);
        best = std::min(best, d);
      }
      return best;
    };
    for (int k = 1; k < 5; ++k) EXPECT_LT(nearestCut(20, 20 - 4 * k), 1e-3) << k;
    for (int k = 1; k < 3; ++k) {
      const double radius = 12 - 4 * k;
      EXPECT_LT(nearestCut(40 + radius * s, 8 + radius * s), 1e-3) << k;
      EXPECT_LT(nearestCut(52 - 4 * k, 4), 1e-3) << k;
    }
    traceFreeNestList(&r.node->groups);
  }
}

// A shaft between stock and part: 100 long, 3 high, the part steps down twice. The part side is
// a wall, the stock side open.
std::vector<FlatP> shaft(int wall, int open) {
  return {{0, 0, wall},  {40, 0, wall},  {40, 1, wall}, {70, 1, wall}, {70, 2, wall},
          {100, 2, wall}, {100, 3, open}, {50, 3, open}, {0, 3, open}, {0, 0, wall}};
}

TEST(TraceFacingBuild, LongThinShaftRegion) {
  // Closed (pocketing) and walled with an open stock side (rings from the part's wall), at a fine
  // step-over and at one wider than the thin parts.
  for (int open : {0, O})
    for (double step : {0.4, 1.5}) {
      SCOPED_TRACE(testing::Message() << "open " << open << " step " << step);
      Region r(flatTraceOf(shaft(open ? W : 0, open)));
      FacingParams p = paramsFor(r, step, 0);
      p.linkFlag = 1;
      ASSERT_EQ(TraceFacingBuildPasses(p), ST_OK);
      const auto passes = passesOf(r.node->groups);
      ASSERT_FALSE(passes.empty());
      expectInsideBox(passes, 0, 0, 100, 3);
      // Every cut point lies in the region (or on its boundary).
      for (const Pass &q : passes) {
        if (q.motion != 101) continue;
        for (const auto &pt : pointsOf(q.trace)) {
          const Point3 x{pt.x, pt.y, 0};
          int inside = 0;
          ASSERT_EQ(traceIsPointInside(&x, r.node->trace, &inside), ST_OK);
          EXPECT_NE(inside, 0) << pt.x << " " << pt.y;
        }
      }
      // At the fine step the passes sweep the area: their length is about area / step.
      const double area = 100 * 3 - 40 * 1 - 30 * 2;
      if (step < 1) {
        EXPECT_GT(cutLength(passes), 0.7 * area / step);
      }
      traceFreeNestList(&r.node->groups);
    }
}

TEST(TraceFacingBuild, InsertToolCoreMaterial) {
  // Loops 24, 14 and 4 wide: the innermost loop's 4-long moves leave material under a core of
  // radius 4 that the 14 loop does not reach; a core of radius 1 leaves none.
  Region r(flatTraceOf(flatRectOf(0, 0, 24, 24)));
  MillTool tool{};
  tool.kind = 1;
  tool.radius = 5;
  tool.hasInserts = 1;
  for (double width : {1.0, 4.0}) {
    SCOPED_TRACE(width);
    tool.insertWidth = width;
    OwnedList uncut;
    FacingParams p = paramsFor(r, 5);
    p.tool = &tool;
    p.uncutOut = &uncut.list;
    ASSERT_EQ(TraceFacingBuildPasses(p), ST_OK);
    if (width == 1.0) {
      ASSERT_FALSE(tracesOf(uncut.list).empty());
      for (Trace *t : tracesOf(uncut.list)) EXPECT_EQ(orientationOf(t), -1);
    } else {
      EXPECT_EQ(uncut.list, nullptr);
    }
    traceFreeNestList(&r.node->groups);
  }
}

TEST(TraceFacingBuild, CleanupAddsRestDetoursToThePocket) {
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  FacingParams p = paramsFor(r, 10);
  p.cleanupFlag = 1;
  p.cleanupDistance = 5.5;
  ASSERT_EQ(TraceFacingBuildPasses(p), ST_OK);
  // The outer loop got four spurs into its corners.
  const auto passes = passesOf(r.node->groups);
  ASSERT_FALSE(passes.empty());
  const Pass outer = passes.back();
  EXPECT_GT(testsupport::pointsOf(outer.trace).size(), 5u + 4u);
  traceFreeNestList(&r.node->groups);
}

TEST(TraceFacingBuild, CleanupInTheIslandConstruction) {
  // Rest loops ride on the rings through sorting and clipping; nothing of them may leak, and the
  // inside loops still come out.
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100, O)));
  r.addIsland(flatTraceOf(flatRectOf(40, 40, 60, 60)));
  r.addIsland(flatTraceOf(flatRectOf(10, 70, 20, 80)));
  FacingParams p = paramsFor(r, 12, 2);
  p.linkFlag = 1;
  p.cleanupFlag = 1;
  p.cleanupDistance = 6.5;
  ASSERT_EQ(TraceFacingBuildPasses(p), ST_OK);
  const auto passes = passesOf(r.node->groups);
  expectInsideBox(passes, 0, 0, 100, 100);
  // Both islands are machined round.
  int islands = 0;
  for (const Pass &q : passes)
    if (q.motion == 101 && traceIsClosedXY(q.trace)) {
      const double a = areaOf(q.trace);
      islands += std::fabs(a - 400) < 1e-6 || std::fabs(a - 100) < 1e-6;
    }
  EXPECT_EQ(islands, 2);
  traceFreeNestList(&r.node->groups);
}

// Tips of the spurs in a trace: points whose neighbours coincide (the tool goes out and comes back).
std::vector<testsupport::P> spurTips(const Trace *t) {
  const auto pts = pointsOf(t);
  std::vector<testsupport::P> tips;
  for (size_t i = 1; i + 1 < pts.size(); ++i)
    if (std::hypot(pts[i - 1].x - pts[i + 1].x, pts[i - 1].y - pts[i + 1].y) < 1e-9 &&
        std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y) > 1e-6)
      tips.push_back(pts[i]);
  return tips;
}

double distanceToPasses(const std::vector<Pass> &passes, double x, double y) {
  double best = 1e9;
  const Point3 q{x, y, 0};
  for (const Pass &p : passes) {
    if (p.motion != 101) continue;
    double d = 0;
    traceGetClosestPointXY(&q, p.trace, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr);
    best = std::min(best, d);
  }
  return best;
}

TEST(TraceFacingBuild, CleanupDetoursReachThePassesCutAtTheBoundary) {
  // The rings round the two islands merge and leave four rest areas between them, on rings that
  // cross the boundary. Those rings are cut and linked into passes, and the rest areas must come
  // out as detours in the linked passes, each reaching a spot that the plain passes leave farther
  // than half a step-over away.
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100, O)));
  r.addIsland(flatTraceOf(flatRectOf(40, 40, 60, 60)));
  r.addIsland(flatTraceOf(flatRectOf(10, 70, 20, 80)));
  ASSERT_EQ(TraceFacingBuildPasses(paramsFor(r, 12, 2)), ST_OK);
  BsList plainGroups = r.node->groups;
  r.node->groups = nullptr;
  const auto plain = passesOf(plainGroups);
  for (int direction : {0, 1, 2}) {
    SCOPED_TRACE(direction);
    FacingParams p = paramsFor(r, 12, direction);
    p.cleanupFlag = 1;
    p.cleanupDistance = 6.5;
    ASSERT_EQ(TraceFacingBuildPasses(p), ST_OK);
    std::vector<testsupport::P> tips;
    for (const Pass &q : passesOf(r.node->groups)) {
      EXPECT_EQ(q.trace->extra, nullptr);  // no rest list leaves with the passes
      if (q.motion != 101 || traceIsClosedXY(q.trace)) continue;
      for (const auto &tip : spurTips(q.trace)) {
        EXPECT_GT(distanceToPasses(plain, tip.x, tip.y), 6.0) << tip;
        for (const auto &seen : tips) EXPECT_GT(std::hypot(tip.x - seen.x, tip.y - seen.y), 1.0) << tip;
        tips.push_back(tip);
      }
    }
    EXPECT_EQ(tips.size(), 4u);
    traceFreeNestList(&r.node->groups);
  }
  traceFreeNestList(&plainGroups);
}

// ---------------------------------------------------------------------------------------------
// Steps of the island construction

TEST(TraceFacingSteps, SplitBranchesLiftsEveryFork) {
  auto make = [](int word) {
    auto *n = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
    n->next = n->prev = n;
    n->word1 = word;
    return n;
  };
  // 1 -> 2 -> {3, 4}; 4 -> {5, 6}; then 7.
  BsList list = nullptr;
  TraceNest *n1 = make(1), *n2 = make(2), *n3 = make(3), *n4 = make(4), *n5 = make(5), *n6 = make(6), *n7 = make(7);
  bslistAppend(n1, &list);
  bslistAppend(n7, &list);
  bslistAppend(n2, &n1->children);
  bslistAppend(n3, &n2->children);
  bslistAppend(n4, &n2->children);
  bslistAppend(n5, &n4->children);
  bslistAppend(n6, &n4->children);
  ASSERT_EQ(TraceFacingSplitBranches(&list), ST_OK);
  std::vector<int> order;
  for (TraceNest *n : bslistRecords<TraceNest>(list)) order.push_back(n->word1);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 4, 5, 6, 7}));
  for (TraceNest *n : bslistRecords<TraceNest>(list)) {
    int depth = 0;
    for (TraceNest *c = n; c->children; c = static_cast<TraceNest *>(c->children)) {
      EXPECT_EQ(bslistRecords<TraceNest>(c->children).size(), 1u);
      ++depth;
    }
    EXPECT_EQ(depth, n->word1 == 1 ? 1 : 0);
  }
  traceFreeNestTree(&list);
}

TEST(TraceFacingSteps, IsInsideAndClipGroupArguments) {
  Region r(flatTraceOf(flatRectOf(0, 0, 10, 10)));
  int inside = -1;
  Trace *in = flatTraceOf({{2, 2}, {4, 4}}), *out = flatTraceOf({{20, 2}, {24, 4}});
  Trace *tiny = flatTraceOf({{2, 2}, {2, 2}});
  EXPECT_EQ(TraceFacingIsInside(in, r.node, nullptr, &inside), ST_OK);
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(TraceFacingIsInside(out, r.node, nullptr, &inside), ST_OK);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(TraceFacingIsInside(tiny, r.node, nullptr, &inside), ST_OK);
  EXPECT_EQ(inside, 0);
  for (Trace *t : {in, out, tiny}) ringFree(&t);
  PtrArray *a = nullptr, *b = nullptr;
  TraceList group = nullptr;
  EXPECT_EQ(TraceFacingClipGroup(nullptr, nullptr, &group, &a, &b), ST_BAD_ARGS);
}

TEST(TraceFacingSteps, ClipGroupGivesEveryPieceItsOwnRestPasses) {
  // A ring across the whole region is cut at both sides into a lower piece (through its seam) and
  // an upper one; each carries its own copy of the ring's rest passes. An open ring goes on as it
  // is, with its own rest passes.
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  ElemArray *array = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &array), ST_OK);
  Trace *closed = flatTraceOf({{50, 40}, {110, 40}, {110, 60}, {-10, 60}, {-10, 40}, {50, 40}});
  Trace *open = flatTraceOf({{10, 10}, {20, 10}});
  TraceList restClosed = testsupport::listOf({{{50, 50}}});
  TraceList restOpen = testsupport::listOf({{{15, 15}}});
  ASSERT_EQ(TraceUncutAttachRestPasses(restClosed, closed), ST_OK);
  ASSERT_EQ(TraceUncutAttachRestPasses(restOpen, open), ST_OK);
  TraceList group = testsupport::listOfTraces({closed, open});
  PtrArray *boundary = nullptr, *pieces = nullptr;
  ASSERT_EQ(TraceFacingClipGroup(r.node, array, &group, &boundary, &pieces), ST_OK);
  EXPECT_EQ(group, nullptr);
  ASSERT_EQ(pieces->count, 2);
  const auto cut = tracesOf(static_cast<TraceList>(pieces->data[0]));
  ASSERT_EQ(cut.size(), 2u);
  std::vector<TraceList> copies;
  for (Trace *t : cut) {
    const auto pts = pointsOf(t);
    EXPECT_NEAR(std::fabs(pts.front().x - pts.back().x), 100, 1e-9);
    TraceList copy = TraceUncutGetRestPasses(t);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(bslistCount(copy), 1);
    testsupport::expectPoints(static_cast<TraceListNode *>(copy)->trace, {{50, 50}});
    for (TraceList seen : copies) EXPECT_NE(copy, seen);
    copies.push_back(copy);
  }
  const auto kept = tracesOf(static_cast<TraceList>(pieces->data[1]));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(TraceUncutGetRestPasses(kept[0]), restOpen);
  ASSERT_EQ(boundary->count, 1);
  for (PtrArray *a : {pieces, boundary}) {
    for (int k = 0; k < a->count; ++k) {
      auto list = static_cast<TraceList>(a->data[k]);
      for (Trace *t : tracesOf(list)) TraceUncutReleaseRestPasses(t);
      traceFreeList(&list);
    }
    arrayFree(a);
  }
  arrayFree(array);
}

TEST(TraceFacingSteps, OffsetIslandsStopsWhenRingsLeaveTheRegion) {
  Region r(flatTraceOf(flatRectOf(0, 0, 100, 100)));
  ElemArray *array = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &array), ST_OK);
  BsList rings = nullptr;
  auto *ring = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  ring->next = ring->prev = ring;
  ring->trace = flatTraceOf(flatRectOf(40, 40, 60, 60));
  ringReverse(ring->trace);
  bslistAppend(ring, &rings);
  ASSERT_EQ(TraceFacingOffsetIslands(12, 0.001, nullptr, nullptr, array, r.node, nullptr, &rings), ST_OK);
  // Generations 12, 24, 36 and 48 hang one below the other.
  int generations = 0;
  for (TraceNest *n = ring; n->children; n = static_cast<TraceNest *>(n->children)) ++generations;
  EXPECT_EQ(generations, 4);
  traceFreeTree(&rings);
  // A bad coincidence tolerance is refused.
  const double saved = g_toleranceTable.values[1];
  g_toleranceTable.values[1] = 1e-7;
  auto *again = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  again->next = again->prev = again;
  again->trace = flatTraceOf(flatRectOf(40, 40, 60, 60));
  rings = again;
  EXPECT_EQ(TraceFacingOffsetIslands(12, 0.001, nullptr, nullptr, array, r.node, nullptr, &rings), ST_BAD_TOLERANCE);
  g_toleranceTable.values[1] = saved;
  traceFreeTree(&rings);
  arrayFree(array);
}

// ---------------------------------------------------------------------------------------------
// Ramps

struct RampRegion : Region {
  explicit RampRegion(int flags) : Region(flatTraceOf(flatRectOf(0, 0, 100, 100, flags))) {}
  void addGroup(Trace *t) {
    TraceListNode *n = nullptr;
    traceListCreateNode(t, &n);
    n->motionType = 101;
    auto *g = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    g->next = g->prev = g;
    g->traces = n;
    bslistAppend(g, &node->groups);
  }
  ~RampRegion() { traceFreeNestList(&node->groups); }
};

std::vector<int> headCodes(BsList groups) {
  std::vector<int> out;
  for (TraceGroup *g : bslistRecords<TraceGroup>(groups))
    out.push_back(static_cast<TraceListNode *>(g->traces)->motionType);
  return out;
}

TEST(TraceFacingRamps, RampsWhereThePassStartsInTheMaterial) {
  RampRegion r(0);
  r.addGroup(flatTraceOf(flatRectOf(30, 30, 70, 70)));   // starts in the material
  r.addGroup(flatTraceOf(flatRectOf(30, 30, 60, 60)));   // continues where the first ended
  r.addGroup(flatTraceOf(flatRectOf(20, 20, 80, 80)));   // starts in the material again
  ASSERT_EQ(TraceFacingAddRampEntries(10, 2.5, 7, 5, 0.1, 2, 3, r.node), ST_OK);
  const auto codes = headCodes(r.node->groups);
  ASSERT_EQ(codes.size(), 3u);
  EXPECT_TRUE(codes[0] == 107 || codes[0] == 108) << codes[0];
  EXPECT_EQ(codes[1], 101);
  EXPECT_TRUE(codes[2] == 107 || codes[2] == 108) << codes[2];
}

TEST(TraceFacingRamps, NoRampOnOpenEdgesOrFlatAngles) {
  RampRegion open(O);
  open.addGroup(flatTraceOf(flatRectOf(0, 0, 100, 100)));   // starts on the open boundary
  ASSERT_EQ(TraceFacingAddRampEntries(10, 2.5, 8, 5, 0.1, 2, 3, open.node), ST_OK);
  EXPECT_EQ(headCodes(open.node->groups), std::vector<int>{101});
  RampRegion flat(0);
  flat.addGroup(flatTraceOf(flatRectOf(30, 30, 70, 70)));
  ASSERT_EQ(TraceFacingAddRampEntries(10, 2.5, 7, 5, 0.001, 2, 3, flat.node), ST_OK);
  EXPECT_EQ(headCodes(flat.node->groups), std::vector<int>{101});
  EXPECT_EQ(TraceFacingAddRampEntries(10, 2.5, 7, 5, 0.1, 2, 3, nullptr), ST_OK);
}

}  // namespace
