#include "trace/TraceProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "machining/mop.h"
#include "trace/TraceUncut_rest.h"
#include "trace/trace_distance.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/tracenest.h"
#include "support/trace_build.h"

namespace {

using testsupport::distanceTo;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::rectOf;
using testsupport::traceOf;

// Smallest and largest XY distance from the points of `pass` to `contour`.
void distanceRange(const Trace *pass, const Trace *contour, double *lo, double *hi) {
  *lo = 1e300;
  *hi = -1.0;
  for (const P &p : pointsOf(pass)) {
    if (p.flags & TRACE_POINT_ARC) continue;
    const double d = distanceTo(p, contour);
    *lo = std::min(*lo, d);
    *hi = std::max(*hi, d);
  }
}

std::vector<TraceListNode *> nodesOf(TraceList list) { return bslistRecords<TraceListNode>(list); }

MillTool toolOf(int kind, double radius) {
  MillTool t{};
  t.kind = kind;
  t.radius = radius;
  t.cornerRadius = kind == 2 ? radius : 0.0;
  return t;
}

// A region node over its own contour trace; frees everything it grew.
struct Region {
  Trace *contour;
  TraceNest *node;
  explicit Region(const std::vector<P> &points) : contour(traceOf(points)) {
    node = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
    node->next = node->prev = node;
    node->trace = contour;
  }
  ~Region() {
    freeRest(node->subTree);
    traceFreeList(&node->restLoops);
    for (TraceGroup *g : bslistRecords<TraceGroup>(node->groups))
      for (TraceListNode *n : nodesOf(g->traces)) TraceUncutReleaseRestPasses(n->trace);
    node->next = node->prev = node;
    BsList list = node;
    traceFreeNestTree(&list);
    ringFree(&contour);
  }
  static void freeRest(BsList tree) {
    for (TraceNest *n : bslistRecords<TraceNest>(tree)) {
      traceFreeList(&n->restLoops);
      freeRest(n->children);
    }
  }
  Region(const Region &) = delete;
  Region &operator=(const Region &) = delete;
};

// Links the region nodes into one list (the nodes stay owned by their Region).
BsList listOf(std::initializer_list<Region *> regions) {
  BsList list = nullptr;
  for (Region *r : regions) {
    r->node->next = r->node->prev = r->node;
    bslistAppend(r->node, &list);
  }
  return list;
}

class TraceProfileTest : public ::testing::Test {
protected:
  void SetUp() override { bsInitTolerances(0); }
  void TearDown() override { bsInitTolerances(0); }
};

// ---- First passes

TEST_F(TraceProfileTest, FirstPassIsTheContourOffsetByRadiusPlusAllowanceStartingNearItsStart) {
  Region r(rectOf(0, 0, 20, 20, 2.0));
  const MillTool tool = toolOf(1, 5.0);
  double offset = 0.0;
  BsList regions = listOf({&r});
  // Side 0: right of a counter-clockwise contour, outward.
  ASSERT_EQ(TraceProfileBuildPasses(&tool, 0.0, 0, 0.001, 0.001, 0.5, nullptr, nullptr, &offset, regions), ST_OK);
  EXPECT_DOUBLE_EQ(offset, 5.5);
  const auto passes = bslistRecords<TraceNest>(r.node->subTree);
  ASSERT_EQ(passes.size(), 1u);
  Trace *pass = passes[0]->trace;
  // Offsets come back as chords within the tolerance.
  double lo = 0, hi = 0;
  distanceRange(pass, r.contour, &lo, &hi);
  EXPECT_NEAR(lo, 5.5, 2e-3);
  EXPECT_NEAR(hi, 5.5, 2e-3);
  EXPECT_TRUE(traceIsClosed(pass));
  const std::vector<P> pts = pointsOf(pass);
  for (const P &p : pts) EXPECT_EQ(p.z, 0.0);   // set to the level
  // The start is a point of the pass nearest the contour's start: on the arc round that corner.
  EXPECT_NEAR(std::hypot(pts[0].x, pts[0].y), 5.5, 2e-3);
  // A copy of the first pass on the node's own list.
  ASSERT_EQ(testsupport::tracesOf(r.node->traces).size(), 1u);
  EXPECT_NE(testsupport::tracesOf(r.node->traces)[0], pass);
}

// Contours with arcs: a slot (two half circles) and a full circle; the first pass runs at the
// radius plus the allowance on either side.
TEST_F(TraceProfileTest, FirstPassesOfSlotsAndCirclesKeepTheirDistance) {
  constexpr int A = TRACE_POINT_ARC;
  const std::vector<P> slot = {{0, 0}, {10, 0}, {15, 5, 0, A}, {10, 10}, {0, 10}, {-5, 5, 0, A}, {0, 0}};
  const std::vector<P> circle = {{20, 0}, {0, 20, 0, A}, {-20, 0, 0, A}, {20, 0}};
  const MillTool tool = toolOf(1, 3.0);
  for (const auto &contour : {slot, circle}) {
    for (const int side : {0, 1}) {
      SCOPED_TRACE(testing::Message() << contour.size() << " side " << side);
      Region r(contour);
      double offset = 0;
      ASSERT_EQ(TraceProfileBuildPasses(&tool, 0.0, side, 0.001, 0.001, 0.5, nullptr, nullptr, &offset,
                                        listOf({&r})),
                ST_OK);
      EXPECT_DOUBLE_EQ(offset, 3.5);
      const auto passes = bslistRecords<TraceNest>(r.node->subTree);
      ASSERT_EQ(passes.size(), 1u);
      double lo = 0, hi = 0;
      distanceRange(passes[0]->trace, r.contour, &lo, &hi);
      EXPECT_NEAR(lo, 3.5, 2e-3);
      EXPECT_NEAR(hi, 3.5, 2e-3);
      // Outside (side 0) the pass is longer than the contour, inside shorter.
      double passLength = 0, contourLength = 0;
      traceGetLength(passes[0]->trace, &passLength);
      traceGetLength(r.contour, &contourLength);
      EXPECT_EQ(passLength > contourLength, side == 0);
    }
  }
}

TEST_F(TraceProfileTest, NoCuttingRadiusGivesTheCleanedContourWhateverTheAllowance) {
  Region r(rectOf(0, 0, 10, 10, 3.0));
  const MillTool ball = toolOf(2, 4.0);   // at the tip a ball cuts with radius 0
  double offset = -1.0;
  ASSERT_EQ(TraceProfileBuildPasses(&ball, 3.0, 0, 0.001, 0.001, 2.0, nullptr, nullptr, &offset, listOf({&r})),
            ST_OK);
  EXPECT_DOUBLE_EQ(offset, 2.0);
  const auto passes = bslistRecords<TraceNest>(r.node->subTree);
  ASSERT_EQ(passes.size(), 1u);
  double lo = 0, hi = 0;
  distanceRange(passes[0]->trace, r.contour, &lo, &hi);
  EXPECT_NEAR(hi, 0.0, 1e-9);
}

TEST_F(TraceProfileTest, NullRegionListIsRefused) {
  const MillTool tool = toolOf(1, 1.0);
  EXPECT_EQ(TraceProfileBuildPasses(&tool, 0, 0, 0.001, 0.001, 0, nullptr, nullptr, nullptr, nullptr), ST_BAD_ARGS);
  TraceProfileStep step{};
  EXPECT_EQ(TraceProfileBuildRegionPasses(step), ST_BAD_ARGS);
}

TEST_F(TraceProfileTest, CrossingFirstPassesAreTrimmedClearOfTheOtherContour) {
  // Gap of 4 between the squares, radius 3: the first passes overlap in the gap.
  Region a(rectOf(0, 0, 10, 10));
  Region b(rectOf(14, 0, 24, 10));
  const MillTool tool = toolOf(1, 3.0);
  ElemArray *array = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &array), ST_OK);
  ASSERT_EQ(TraceProfileBuildPasses(&tool, 0.0, 0, 0.001, 0.001, 0.0, nullptr, array, nullptr, listOf({&a, &b})),
            ST_OK);
  EXPECT_GT(array->count, 0);
  for (auto [mine, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    const auto pieces = bslistRecords<TraceNest>(mine->node->subTree);
    ASSERT_FALSE(pieces.empty());
    for (TraceNest *piece : pieces) {
      EXPECT_FALSE(traceIsClosed(piece->trace));   // cut open in the gap
      double lo = 0, hi = 0;
      distanceRange(piece->trace, other->contour, &lo, &hi);
      EXPECT_GE(lo, 3.0 - 0.001 - 1e-9);
      distanceRange(piece->trace, mine->contour, &lo, &hi);
      EXPECT_NEAR(lo, 3.0, 2e-3);
      EXPECT_NEAR(hi, 3.0, 2e-3);
    }
  }
  arrayFree(array);
}

TEST_F(TraceProfileTest, CornerRadiusRoundsTheFirstPass) {
  Region r(rectOf(0, 0, 20, 20));
  const MillTool tool = toolOf(1, 2.0);
  const double corner = 1.0;
  // Side 1: inward; the offset square has sharp corners until they are rounded.
  ASSERT_EQ(TraceProfileBuildPasses(&tool, 0.0, 1, 0.001, 0.001, 0.0, &corner, nullptr, nullptr, listOf({&r})),
            ST_OK);
  const auto passes = bslistRecords<TraceNest>(r.node->subTree);
  ASSERT_EQ(passes.size(), 1u);
  double lo = 0, hi = 0;
  distanceRange(passes[0]->trace, r.contour, &lo, &hi);
  EXPECT_NEAR(lo, 2.0, 2e-3);
  EXPECT_LT(hi, 2.0 * std::sqrt(2.0) - 0.1);   // the sharp corners are gone
}

// ---- Further passes

TraceProfileStep stepFor(const MillTool &tool, Region &r, int side) {
  TraceProfileStep s{};
  s.tool = tool;
  s.level = 0.0;
  s.side = side;
  s.tolerance = 0.001;
  s.simplifyLimit = &s.tolerance;
  s.regions = r.node;
  s.node = static_cast<TraceNest *>(r.node->subTree);
  return s;
}

TEST_F(TraceProfileTest, FinishingThenRoughingPassesChainOutward) {
  Region r(rectOf(0, 0, 20, 20));
  const MillTool tool = toolOf(1, 2.0);
  ASSERT_EQ(TraceProfileBuildPasses(&tool, 0.0, 0, 0.001, 0.001, 0.0, nullptr, nullptr, nullptr, listOf({&r})),
            ST_OK);
  TraceProfileStep s = stepFor(tool, r, 0);
  s.finishStep = 0.5;
  s.finishLimit = 3;   // two finishing passes
  s.roughStep = 4.0;
  s.roughLimit = 2;    // one roughing pass
  ASSERT_EQ(TraceProfileBuildRegionPasses(s), ST_OK);
  Trace *first = s.node->trace;
  std::vector<double> beyond;
  for (TraceNest *n = s.node; n->children;) {
    const auto kids = bslistRecords<TraceNest>(n->children);
    ASSERT_EQ(kids.size(), 1u);
    n = kids[0];
    double lo = 0, hi = 0;
    distanceRange(n->trace, first, &lo, &hi);
    EXPECT_NEAR(lo, hi, 2e-3);
    beyond.push_back(hi);
  }
  ASSERT_EQ(beyond.size(), 3u);
  EXPECT_NEAR(beyond[0], 0.5, 2e-3);
  EXPECT_NEAR(beyond[1], 1.0, 2e-3);
  EXPECT_NEAR(beyond[2], 5.0, 2e-3);
}

TEST_F(TraceProfileTest, RestBetweenWideStepsBecomesARestPassOfTheInnerPass) {
  Region r(rectOf(0, 0, 20, 20));
  const MillTool tool = toolOf(1, 1.0);
  ASSERT_EQ(TraceProfileBuildPasses(&tool, 0.0, 0, 0.001, 0.001, 0.0, nullptr, nullptr, nullptr, listOf({&r})),
            ST_OK);
  for (const auto &[step, expectRest] : {std::pair{4.0, true}, std::pair{2.5, false}}) {
    SCOPED_TRACE(step);
    TraceProfileStep s = stepFor(tool, r, 0);
    traceFreeTree(&s.node->children);
    traceFreeList(&s.node->restLoops);
    s.finishStep = step;
    s.finishLimit = 2;
    s.rest = 1;
    s.restDistance = 1.5;   // the tool clears 1.5 to each side of a pass
    ASSERT_EQ(TraceProfileBuildRegionPasses(s), ST_OK);
    ASSERT_NE(s.node->children, nullptr);
    if (!expectRest) {
      EXPECT_EQ(s.node->restLoops, nullptr);
      continue;
    }
    const auto rest = nodesOf(s.node->restLoops);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0]->motionType, TRACE_UNCUT_REST_PASS);
    // The rest loop runs between the passes, 1.5 from the inner one.
    double lo = 0, hi = 0;
    distanceRange(rest[0]->trace, s.node->trace, &lo, &hi);
    EXPECT_NEAR(lo, 1.5, 1e-3);
    EXPECT_LE(hi, 2.5 + 1e-3);
  }
}

TEST_F(TraceProfileTest, VanishingInwardPassLeavesItsMiddleAsRest) {
  const MillTool tool = toolOf(1, 3.0);
  // The first pass is the square 3..7; a step of 3 leaves nothing.
  for (const auto &[restDistance, onePoint] : {std::pair{1.0, false}, std::pair{1.5, true}}) {
    SCOPED_TRACE(restDistance);
    Region r(rectOf(0, 0, 10, 10));
    ASSERT_EQ(TraceProfileBuildPasses(&tool, 0.0, 1, 0.001, 0.001, 0.0, nullptr, nullptr, nullptr, listOf({&r})),
              ST_OK);
    TraceProfileStep s = stepFor(tool, r, 1);
    s.finishStep = 3.0;
    s.finishLimit = 5;
    s.rest = 1;
    s.restDistance = restDistance;
    ASSERT_EQ(TraceProfileBuildRegionPasses(s), ST_OK);
    EXPECT_EQ(s.node->children, nullptr);
    const auto rest = nodesOf(s.node->restLoops);
    ASSERT_EQ(rest.size(), 1u);
    const auto pts = pointsOf(rest[0]->trace);
    if (onePoint) {
      ASSERT_EQ(pts.size(), 1u);
      EXPECT_NEAR(pts[0].x, 5.0, 0.5);   // centre of the enclosing circle
      EXPECT_NEAR(pts[0].y, 5.0, 0.5);
    } else {
      EXPECT_GT(pts.size(), 3u);
    }
  }
}

// ---- Ordering and linking

TEST_F(TraceProfileTest, OrientTreeEmitsOutermostFirstAndLinksNearPasses) {
  Region r(rectOf(0, 0, 10, 10));
  // Pass tree: contour pass, one pass 1 further out, one far out.
  auto nodeOf = [](Trace *t) {
    auto *n = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
    n->next = n->prev = n;
    n->trace = t;
    return n;
  };
  TraceNest *root = nodeOf(traceOf(rectOf(0, 0, 10, 10)));
  TraceNest *child = nodeOf(traceOf(rectOf(-1, -1, 11, 11)));
  TraceNest *far = nodeOf(traceOf(rectOf(-10, -10, 20, 20)));
  bslistAppend(root, &r.node->subTree);
  bslistAppend(child, &root->children);
  bslistAppend(far, &child->children);
  TraceList rest = testsupport::listOf({{{5, 5}}});
  child->restLoops = rest;
  ASSERT_EQ(TraceProfileOrientTree(0, 4.0, r.node), ST_OK);
  const auto groups = bslistRecords<TraceGroup>(r.node->groups);
  // The passes are re-seamed nearest their parent's start: the middle one at (0, -1), the far
  // one at (0, -10), which is 9 from the middle one's start: a group of its own.
  ASSERT_EQ(groups.size(), 2u);
  const auto g0 = nodesOf(groups[0]->traces);
  const auto g1 = nodesOf(groups[1]->traces);
  ASSERT_EQ(g0.size(), 1u);
  ASSERT_EQ(g1.size(), 3u);
  EXPECT_EQ(g0[0]->motionType, TRACE_PROFILE_PASS);
  EXPECT_EQ(g1[0]->motionType, TRACE_PROFILE_PASS);
  EXPECT_EQ(g1[1]->motionType, TRACE_PROFILE_LINK);
  EXPECT_EQ(g1[2]->motionType, TRACE_PROFILE_PASS);
  testsupport::expectPoints(g1[1]->trace, {{0, -1}, {0, 0}});
  EXPECT_EQ(pointsOf(g0[0]->trace)[0], (P{0, -10}));
  // The rest passes travel with the pass trace; the nodes gave up their traces.
  EXPECT_EQ(TraceUncutGetRestPasses(g1[0]->trace), rest);
  EXPECT_EQ(child->restLoops, nullptr);
  EXPECT_EQ(root->trace, nullptr);
  EXPECT_EQ(root->groups, nullptr);
}

// ---- Too close

TEST_F(TraceProfileTest, TooCloseLooksAtTheHalfwayPointAndTheEnd) {
  OwnedTrace axis({{0, 0}, {10, 0}});
  OwnedTrace level({{0, 1}, {10, 1}});
  OwnedTrace away({{5, 0.5}, {5, 3}});   // middle at 1.75, end at 3
  OwnedTrace toward({{5, 3}, {5, 0.5}}); // end at 0.5
  EXPECT_EQ(TraceProfileIsTooClose(2.0, level.t, axis.t), 1);
  EXPECT_EQ(TraceProfileIsTooClose(1.0, level.t, axis.t), 0);   // exactly at the distance
  EXPECT_EQ(TraceProfileIsTooClose(1.0, away.t, axis.t), 0);
  EXPECT_EQ(TraceProfileIsTooClose(1.0, toward.t, axis.t), 1);
}

// ---- Entry and exit moves

struct EngRet {
  MillEngRetParams p{};
  template <typename T>
  void set(size_t offset, T value) {
    std::memcpy(reinterpret_cast<unsigned char *>(&p) + offset, &value, sizeof(T));
  }
};

// A region whose contour runs along y = -1 with one group holding the pass (0,0)-(10,0).
struct EntryFixture {
  Region region{{{-20, -1}, {20, -1}}};
  EntryFixture() {
    auto *g = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    g->next = g->prev = g;
    bslistAppend(g, &region.node->groups);
    TraceList pass = testsupport::listOf({{{0, 0}, {10, 0}}});
    static_cast<TraceListNode *>(pass)->motionType = TRACE_PROFILE_PASS;
    g->traces = pass;
  }
  std::vector<TraceListNode *> moves() const {
    return nodesOf(static_cast<TraceGroup *>(region.node->groups)->traces);
  }
};

TEST_F(TraceProfileTest, ArcEntryIsAQuarterCircleAwayFromTheContour) {
  EntryFixture f;
  EngRet e;
  e.set<int32_t>(4, 5);        // arc entry
  e.set<double>(32, 2.0);      // radius
  ASSERT_EQ(TraceProfileAddEntryExit(1, &e.p, f.region.node), ST_OK);
  const auto moves = f.moves();
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0]->motionType, TRACE_PROFILE_ARC_ENTRY);
  const auto pts = pointsOf(moves[0]->trace);
  ASSERT_EQ(pts.size(), 3u);
  testsupport::expectXYZ(pts[0], -2.0, 2.0, 0.0, 1e-9);
  testsupport::expectXYZ(pts[2], 0.0, 0.0, 0.0, 1e-9);
  EXPECT_EQ(pts[1].flags, TRACE_POINT_ARC);
  EXPECT_NEAR(std::hypot(pts[1].x, pts[1].y - 2.0), 2.0, 1e-9);   // on the circle about (0, 2)
}

TEST_F(TraceProfileTest, ArcEntryWithExtensionLeadsIntoTheArcAlongItsTangent) {
  EntryFixture f;
  EngRet e;
  e.set<int32_t>(4, 5);
  e.set<double>(32, 2.0);
  e.set<int32_t>(40, 3);
  e.set<double>(48, 1.0);
  ASSERT_EQ(TraceProfileAddEntryExit(0, &e.p, f.region.node), ST_OK);
  const auto moves = f.moves();
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0]->motionType, TRACE_PROFILE_ENTRY_EXTENSION);
  EXPECT_EQ(moves[1]->motionType, TRACE_PROFILE_ARC_ENTRY);
  // The arc starts at (-2, 2) heading down (-y): the extension comes from above.
  testsupport::expectPoints(moves[0]->trace, {{-2, 3}, {-2, 2}}, 1e-9);
}

TEST_F(TraceProfileTest, NoGroupsOrOtherKindsAddNothing) {
  EntryFixture f;
  EngRet e;
  e.set<int32_t>(4, 2);        // not a kind of this operation
  e.set<int32_t>(40, 3);       // so no entry extension either
  e.set<double>(48, 1.0);
  ASSERT_EQ(TraceProfileAddEntryExit(1, &e.p, f.region.node), ST_OK);
  EXPECT_EQ(f.moves().size(), 1u);
  Region empty(rectOf(0, 0, 1, 1));
  EXPECT_EQ(TraceProfileAddEntryExit(1, &e.p, empty.node), ST_OK);
  EXPECT_EQ(empty.node->groups, nullptr);
}

TEST_F(TraceProfileTest, LineEntryExitAndExtensions) {
  EntryFixture f;
  EngRet e;
  e.set<int32_t>(4, 4);        // line entry
  e.set<double>(16, 3.0);
  e.set<int32_t>(40, 3);       // extension lines
  e.set<double>(48, 2.0);      // entry extension length
  e.set<int32_t>(72, 4);       // line exit
  e.set<double>(88, 3.0);
  e.set<double>(120, 1.0);     // exit extension length
  ASSERT_EQ(TraceProfileAddEntryExit(1, &e.p, f.region.node), ST_OK);
  const auto moves = f.moves();
  ASSERT_EQ(moves.size(), 5u);
  const int32_t codes[] = {TRACE_PROFILE_ENTRY_EXTENSION, TRACE_PROFILE_LINE_ENTRY, TRACE_PROFILE_PASS,
                           TRACE_PROFILE_LINE_EXIT, TRACE_PROFILE_EXIT_EXTENSION};
  for (size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(moves[i]->motionType, codes[i]);
  testsupport::expectPoints(moves[0]->trace, {{-5, 0}, {-3, 0}});
  testsupport::expectPoints(moves[1]->trace, {{-3, 0}, {0, 0}});
  testsupport::expectPoints(moves[3]->trace, {{10, 0}, {13, 0}});
  testsupport::expectPoints(moves[4]->trace, {{13, 0}, {14, 0}});
}

TEST_F(TraceProfileTest, AngledEntryTurnsAwayOrIsDroppedWhenItComesTooClose) {
  for (const auto &[angle, check, expected] :
       {std::tuple{90.0, 1, 2u}, std::tuple{270.0, 1, 1u}, std::tuple{270.0, 0, 2u}}) {
    SCOPED_TRACE(angle);
    EntryFixture f;
    EngRet e;
    e.set<int32_t>(4, 4);
    e.set<double>(16, 3.0);
    e.set<double>(24, angle);
    ASSERT_EQ(TraceProfileAddEntryExit(check, &e.p, f.region.node), ST_OK);
    const auto moves = f.moves();
    ASSERT_EQ(moves.size(), expected);
    if (expected == 2u && angle == 90.0) testsupport::expectPoints(moves[0]->trace, {{0, 3}, {0, 0}}, 1e-9);
    if (expected == 2u && angle == 270.0) testsupport::expectPoints(moves[0]->trace, {{0, -3}, {0, 0}}, 1e-9);
  }
}

TEST_F(TraceProfileTest, ArcExitLeavesTangentAwayFromTheContour) {
  EntryFixture f;
  EngRet e;
  e.set<int32_t>(72, 5);
  e.set<double>(104, 2.0);
  ASSERT_EQ(TraceProfileAddEntryExit(1, &e.p, f.region.node), ST_OK);
  const auto moves = f.moves();
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1]->motionType, TRACE_PROFILE_ARC_EXIT);
  const auto pts = pointsOf(moves[1]->trace);
  ASSERT_EQ(pts.size(), 3u);
  testsupport::expectXYZ(pts[0], 10.0, 0.0, 0.0, 1e-9);
  testsupport::expectXYZ(pts[2], 12.0, 2.0, 0.0, 1e-9);
}

}  // namespace
