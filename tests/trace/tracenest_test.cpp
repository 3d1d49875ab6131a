/*
 * Builds containment trees from small hand-made loops and checks their shape, then the operations
 * that orient, query, flatten, collect and free them. Most tests start from the Nested fixture,
 * which makes a trace list, one node per trace and, unless told not to, the tree. Trees are
 * compared as text in which a number is a loop's position in the input, so sibling order is
 * checked as well as containment. Nodes and list share the same traces: the fixture frees the
 * nodes first and the traces through the list. A test that moves nodes out of the fixture has to
 * put them back for that cleanup.
 */
#include "trace/tracenest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/bslist.h"
#include "core/status.h"
#include "trace/trace_transform.h"
#include "support/trace_build.h"

namespace {

using testsupport::P;
using testsupport::listOf;
using testsupport::traceOf;
using testsupport::tracesOf;

// Counter-clockwise square [x0, x1] x [y0, y1], or clockwise.
std::vector<P> square(double x0, double y0, double x1, double y1, bool ccw = true) {
  // The first corner is repeated at the end to close the loop, so a square has five points; the
  // ringCount checks further down count on that.
  if (ccw) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

std::vector<TraceNest *> nodesOf(BsList list) { return bslistRecords<TraceNest>(list); }

// The tree as text: each trace by its index in `traces`, children in brackets.
std::string shape(BsList tree, const std::vector<Trace *> &traces) {
  std::string s;
  for (TraceNest *n : nodesOf(tree)) {
    if (!s.empty()) s += " ";
    // A node whose trace is not in `traces` prints as -1, so it shows up in the text instead of
    // being dropped.
    int index = -1;
    for (size_t i = 0; i < traces.size(); ++i)
      if (traces[i] == n->trace) index = int(i);
    s += std::to_string(index);
    if (n->children) s += "(" + shape(n->children, traces) + ")";
  }
  return s;
}

int orientation(const Trace *trace) {
  // 9 is no orientation the tests expect, so a call that leaves the output unwritten makes the
  // comparison fail.
  int o = 9;
  EXPECT_EQ(traceGetOrientation(trace, &o), ST_OK);
  return o;
}

// A trace list, its nest nodes, and the tree built from them; all freed at the end.
struct Nested {
  TraceList list = nullptr;
  std::vector<Trace *> traces;
  BsList tree = nullptr;
  // With build = false the nodes stay a flat list in input order, for tests that insert them one
  // by one or call another builder.
  explicit Nested(const std::vector<std::vector<P>> &loops, bool build = true) {
    list = listOf(loops);
    // Taken before the build, so that traces[i] stays loop i however the nodes are moved later.
    traces = tracesOf(list);
    EXPECT_EQ(tracenestCreateNodes(&list, &tree), ST_OK);
    if (build) {
      EXPECT_EQ(tracenestBuild(&tree), ST_OK);
    }
  }
  ~Nested() {
    // This frees the nodes but not the traces they point to, so freeing the list afterwards
    // releases each trace once. The tree may already be null here, and the call must still return
    // ST_OK.
    EXPECT_EQ(traceFreeNestTree(&tree), ST_OK);
    traceFreeList(&list);
  }
  // A copy would share list and tree, and both destructors would free them.
  Nested(const Nested &) = delete;
  Nested &operator=(const Nested &) = delete;
  std::string str() const { return shape(tree, traces); }
};

int located(const Point3 &q, BsList tree) {
  // Has to start at 0: a 1 passed in counts as already decided and comes back unchanged.
  int result = 0;
  EXPECT_EQ(tracenestLocatePoint(&q, tree, &result), ST_OK);
  return result;
}

TEST(TracenestBuild, NestsByContainmentWhateverTheOrder) {
  struct Case {
    const char *name;
    // "Two islands" grows as 0, then 1(0) when the big square takes the first one in, then 1(2 0)
    // and 1(3 2 0), because a new child goes to the head. The crossing loop has its corner (5, 5)
    // inside the first square but starts at (15, 15), outside it.
    std::vector<std::vector<P>> loops;
    std::string expected;
  } cases[] = {
      // A loop that contains no earlier loop goes to the head of the top level.
      {"island after its loop", {square(0, 0, 10, 10), square(20, 0, 30, 10), square(2, 2, 4, 4)}, "1 0(2)"},
      {"loop after its island", {square(2, 2, 4, 4), square(20, 0, 30, 10), square(0, 0, 10, 10)}, "2(0) 1"},
      {"three levels", {square(3, 3, 4, 4), square(0, 0, 10, 10), square(2, 2, 8, 8)}, "1(2(0))"},
      {"crossing loops stay apart", {square(0, 0, 10, 10), {{15, 15}, {5, 15}, {5, 5}, {15, 5}, {15, 15}}}, "1 0"},
      {"two islands", {square(1, 1, 2, 2), square(0, 0, 10, 10), square(5, 5, 6, 6), square(3, 3, 4, 4)},
       "1(3 2 0)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Nested nested(c.loops);
    EXPECT_EQ(nested.str(), c.expected);
  }
}

TEST(TracenestBuild, InsertAndNullArguments) {
  Nested nested({square(2, 2, 4, 4), square(0, 0, 10, 10)}, false);
  BsList tree = nullptr;
  // The list handle is its head node, here loop 0. Unlinking it moves nested.tree on to the next
  // node, which is how the outer loop is fetched below.
  TraceNest *island = static_cast<TraceNest *>(nested.tree);
  ASSERT_EQ(bslistUnlink(island, &nested.tree), ST_OK);
  TraceNest *outer = static_cast<TraceNest *>(nested.tree);
  ASSERT_EQ(bslistUnlink(outer, &nested.tree), ST_OK);
  ASSERT_EQ(tracenestInsert(&island, &tree), ST_OK);
  // The insert takes the node over and clears the caller's pointer.
  EXPECT_EQ(island, nullptr);
  ASSERT_EQ(tracenestInsert(&outer, &tree), ST_OK);   // phase 2 takes the island in
  EXPECT_EQ(shape(tree, nested.traces), "1(0)");
  // The fixture lost both nodes to the unlinks; handing the new tree back lets its destructor free
  // them.
  nested.tree = tree;
  EXPECT_EQ(tracenestInsert(nullptr, &tree), ST_NULL_REF);
  EXPECT_EQ(tracenestBuild(nullptr), ST_NULL_REF);
  EXPECT_EQ(tracenestCreateNodes(nullptr, &tree), ST_NULL_REF);
  // An empty list is valid input, unlike a null pointer to the list.
  BsList empty = nullptr;
  EXPECT_EQ(tracenestBuild(&empty), ST_OK);
  EXPECT_EQ(empty, nullptr);
}

TEST(TracenestBuildMixed, OpenTracesGoUnderTheLoopsAroundThem) {
  // The short line stays at y = 1, below the small square, so the two become siblings. They come
  // out in input order, 0 3, whereas tracenestBuild puts the later child first.
  Nested nested({{{1, 1}, {3, 1}}, square(0, 0, 10, 10), {{-5, -5}, {20, 20}}, square(2, 2, 4, 4)}, false);
  ASSERT_EQ(tracenestBuildMixed(&nested.tree), ST_OK);
  // The short line lies in the big square (by its points); the long one's box holds everything.
  EXPECT_EQ(nested.str(), "2(1(0 3))");
}

// 1 means that the first trace lies in the second. Swapped arguments and separate loops both give
// 0, so a 0 alone does not tell which trace is the outer one, if either is.
TEST(TracenestCompareTraces, RelationAndUndecided) {
  Trace *outer = traceOf(square(0, 0, 10, 10));
  Trace *inner = traceOf(square(2, 2, 4, 4));
  Trace *apart = traceOf(square(20, 20, 30, 30));
  int relation = 9;
  ASSERT_EQ(tracenestCompareTraces(inner, outer, &relation), ST_OK);
  EXPECT_EQ(relation, 1);
  ASSERT_EQ(tracenestCompareTraces(outer, inner, &relation), ST_OK);
  EXPECT_EQ(relation, 0);
  ASSERT_EQ(tracenestCompareTraces(apart, outer, &relation), ST_OK);
  EXPECT_EQ(relation, 0);
  ASSERT_EQ(tracenestCompareTraces(outer, outer, &relation), ST_OK);   // every point on the boundary
  EXPECT_EQ(relation, -1);
  EXPECT_EQ(tracenestCompareTraces(nullptr, outer, &relation), ST_NULL_REF);
  // No list holds these traces, so each one is freed by itself.
  ringFree(&outer);
  ringFree(&inner);
  ringFree(&apart);
}

TEST(TracenestOrient, EvenLevelsCounterClockwiseOddLevelsClockwise) {
  // Wrong senses everywhere, and a degenerate loop.
  Nested nested({square(0, 0, 10, 10, false), square(2, 2, 8, 8, true), square(3, 3, 4, 4, false),
                 square(20, 0, 30, 10, true), {{40, 0}, {41, 0}, {40, 0}}});
  ASSERT_EQ(nested.str(), "4 3 0(1(2))");
  // The top level counts as level 0. Loops 0, 1 and 2 must all be turned, while loop 3 already has
  // the right sense and must keep it. The degenerate loop has no sense to check, but it must not
  // make the call fail.
  ASSERT_EQ(tracenestOrient(nested.tree), ST_OK);
  EXPECT_EQ(orientation(nested.traces[0]), 1);
  EXPECT_EQ(orientation(nested.traces[1]), -1);
  EXPECT_EQ(orientation(nested.traces[2]), 1);
  EXPECT_EQ(orientation(nested.traces[3]), 1);
  ASSERT_EQ(tracenestReverse(nested.tree), ST_OK);
  EXPECT_EQ(orientation(nested.traces[0]), -1);
  EXPECT_EQ(orientation(nested.traces[1]), 1);
  EXPECT_EQ(orientation(nested.traces[2]), -1);
}

TEST(TracenestQueries, PointsInRegionsAtEveryLevel) {
  Nested nested({square(0, 0, 10, 10), square(2, 2, 8, 8), square(4, 4, 6, 6), square(20, 0, 30, 10)});
  ASSERT_EQ(nested.str(), "3 0(1(2))");
  struct Case {
    double x, y;
    // 1 is inside a region, 0 outside, -1 on a boundary. Levels alternate: (3, 3) lies in two
    // squares and gives 0, (5, 5) lies in three and gives 1. The edge of an island counts as a
    // boundary too, as (2, 5) shows.
    int located;
  } cases[] = {{1, 1, 1}, {3, 3, 0}, {5, 5, 1}, {25, 5, 1}, {15, 5, 0}, {0, 5, -1}, {2, 5, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(located(Point3{c.x, c.y, 0}, nested.tree), c.located);
  }
  // Index 1, because loop 3 heads the top level.
  TraceNest *outer = nodesOf(nested.tree)[1];
  int result = 9;
  const Point3 inIsland{3, 3, 0};
  // The holes are whatever list is passed as the third argument, not the node's own children: the
  // same point gives 0 with the children and 1 with a null list.
  ASSERT_EQ(tracenestIsPointInside(&inIsland, outer, outer->children, &result), ST_OK);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(tracenestIsPointInside(&inIsland, outer, nullptr, &result), ST_OK);
  EXPECT_EQ(result, 1);
  const Point3 onIsland{2, 3, 0};
  ASSERT_EQ(tracenestIsPointInside(&onIsland, outer, outer->children, &result), ST_OK);
  EXPECT_EQ(result, -1);
  // A result already decided returns at once.
  result = 1;
  // Without the preset 1 the answer for (3, 3) would be 0. tracenestIsPointInside differs: it has
  // just replaced a 1 with -1.
  ASSERT_EQ(tracenestLocatePoint(&inIsland, nested.tree, &result), ST_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(tracenestIsPointInside(&inIsland, nullptr, nullptr, &result), ST_NULL_REF);
}

TEST(TracenestQueries, BoxesAndClosestPoints) {
  Nested nested({square(0, 0, 10, 10), square(2, 2, 4, 4), square(20, 0, 30, 10)});
  // A child hung by hand outside its parent shows which boxes count descendants.
  TraceList far = listOf({square(50, 50, 60, 60)});
  TraceNest *extra = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  // A node on its own is a ring of one, linked to itself, before it can be appended. The calloc
  // leaves its child and owned lists null.
  extra->next = extra->prev = extra;
  // Only borrowed: `far` still owns this trace and frees it at the end of the test.
  extra->trace = static_cast<TraceListNode *>(far)->trace;
  ASSERT_EQ(nested.str(), "2 0(1)");
  TraceNest *outer = nodesOf(nested.tree)[1];
  ASSERT_EQ(bslistAppend(extra, &outer->children), ST_OK);

  BBox box;
  ASSERT_EQ(tracenestListGetBBox(nested.tree, &box), ST_OK);
  // The list box covers the top-level loops alone, so the child reaching to 60 does not count. The
  // box of a single node, next, does include its descendants.
  EXPECT_EQ(box.maxX, 30);
  EXPECT_EQ(box.maxY, 10);
  ASSERT_EQ(tracenestGetBBox(outer, &box), ST_OK);
  EXPECT_EQ(box.maxX, 60);
  EXPECT_EQ(box.minX, 0);
  // The add variant extends the box it is given, so the box must be initialised first. It counts
  // descendants, hence 60.
  bsInitBox(&box);
  ASSERT_EQ(tracenestListAddBBox(nested.tree, &box), ST_OK);
  EXPECT_EQ(box.maxY, 60);
  EXPECT_EQ(tracenestGetBBox(nullptr, &box), ST_NULL_REF);
  EXPECT_EQ(tracenestListGetBBox(nullptr, &box), ST_NULL_REF);

  // One unit left of loop 2, whose edge is at x = 20, and nine right of loop 0. The nearest node
  // is found in the list passed third, outside `outer`. The trailing outputs are optional and may
  // be null.
  const Point3 q{19, 5, 0};
  const TraceNest *nearest = nullptr;
  Point3 closest{};
  double distance = 0.0;
  ASSERT_EQ(tracenestGetClosestPoint(&q, outer, nested.tree, &nearest, &closest, &distance, nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
            ST_OK);
  EXPECT_EQ(nearest->trace, nested.traces[2]);
  EXPECT_DOUBLE_EQ(distance, 1.0);
  EXPECT_DOUBLE_EQ(closest.x, 20.0);
  traceFreeList(&far);
}

// P holds Q and Q2; Q holds R, Q2 holds R2; S stands apart, after P.
struct FourLevels : Nested {
  FourLevels()
      : Nested({square(200, 0, 210, 10), square(0, 0, 100, 100), square(10, 10, 40, 40), square(20, 20, 30, 30),
                square(60, 10, 90, 40), square(70, 20, 80, 30)}) {}
  // Names of the list's nodes in order, each with its direct children.
  std::string groups(BsList nodes) const {
    // Entry i names loop i of the constructor, so the names, the loops and the 6 in both searches
    // must change together.
    static const char *names[] = {"S", "P", "Q", "R", "Q2", "R2"};
    std::string s;
    for (TraceNest *n : nodesOf(nodes)) {
      for (int i = 0; i < 6; ++i)
        if (traces[size_t(i)] == n->trace) s += std::string(s.empty() ? "" : " ") + names[i];
      if (n->children) {
        s += "[";
        bool first = true;
        for (TraceNest *c : nodesOf(n->children)) {
          for (int i = 0; i < 6; ++i)
            if (traces[size_t(i)] == c->trace) s += std::string(first ? "" : " ") + names[i];
          first = false;
          // A group is one loop with its direct holes; anything nested deeper must have been
          // lifted out.
          EXPECT_EQ(c->children, nullptr);
        }
        s += "]";
      }
    }
    return s;
  }
};

TEST(TracenestConvert, FlattenSplitLevelsAndMoveAll) {
  {
    FourLevels t;
    ASSERT_EQ(t.str(), "1(4(5) 2(3)) 0");
    // Q2 and Q stay as holes of P, while R2 and R become top-level loops. Here they follow
    // directly after P, ahead of S; tracenestSplitLevels below puts them after the whole top
    // level.
    ASSERT_EQ(tracenestFlattenTree(&t.tree), ST_OK);
    EXPECT_EQ(t.groups(t.tree), "P[Q2 Q] R2 R S");
  }
  {
    FourLevels t;
    ASSERT_EQ(tracenestSplitLevels(&t.tree), ST_OK);
    EXPECT_EQ(t.groups(t.tree), "P[Q2 Q] S R2 R");
  }
  {
    FourLevels t;
    BsList flat = nullptr;
    // Every node ends up childless in one list, each parent before its children, and the source
    // list is left empty.
    tracenestMoveAll(&t.tree, &flat);
    EXPECT_EQ(t.tree, nullptr);
    EXPECT_EQ(t.groups(flat), "P Q2 R2 Q R S");
    t.tree = flat;
  }
  {
    FourLevels t;
    TraceList copies = nullptr;
    ASSERT_EQ(tracenestToTraceList(t.tree, &copies), ST_OK);
    const auto got = tracesOf(copies);
    const int order[] = {1, 4, 5, 2, 3, 0};   // pre-order
    ASSERT_EQ(got.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      // The output holds copies, so it is freed separately from the fixture's traces.
      EXPECT_NE(got[size_t(i)], t.traces[size_t(order[i])]);
      EXPECT_EQ(ringCount(got[size_t(i)]), 5);
      // The x of this point is the loop's right edge, which differs for all six loops (210, 100,
      // 40, 30, 90, 80), so a match identifies the loop.
      EXPECT_EQ(static_cast<TracePoint *>(ringGetAt(got[size_t(i)], 2))->x,
                static_cast<TracePoint *>(ringGetAt(t.traces[size_t(order[i])], 2))->x);
    }
    traceFreeList(&copies);
  }
  BsList none = nullptr;
  EXPECT_EQ(tracenestFlatten(nullptr, &none), ST_NULL_REF);
  EXPECT_EQ(tracenestFlattenTree(nullptr), ST_NULL_REF);
  EXPECT_EQ(tracenestSplitLevels(nullptr), ST_NULL_REF);
}

TEST(TracenestCollectByOrientation, KeepsAlternatingLevelsAndFreesTheRest) {
  // O (ccw) holds I (cw) and J (ccw); J holds K (cw); D is degenerate; L (ccw) stands apart.
  TraceList list = listOf({square(0, 0, 100, 100), square(10, 10, 20, 20, false), square(40, 40, 90, 90),
                           square(50, 50, 60, 60, false), {{200, 0}, {201, 0}, {200, 0}},
                           square(300, 0, 310, 10)});
  // Nested does not fit here: the collect call frees some of the traces, and the fixture would
  // free them again through its list.
  const std::vector<Trace *> traces = tracesOf(list);
  BsList tree = nullptr;
  ASSERT_EQ(tracenestCreateNodes(&list, &tree), ST_OK);
  // The tree takes the traces over: free the list's nodes only.
  while (list) {
    void *node = nullptr;
    ASSERT_EQ(bslistPopHead(&list, &node), ST_OK);
    std::free(node);
  }
  ASSERT_EQ(tracenestBuild(&tree), ST_OK);
  ASSERT_EQ(shape(tree, traces), "5 4 0(2(3) 1)");
  TraceList out = nullptr;
  ASSERT_EQ(tracenestCollectByOrientation(&tree, &out), ST_OK);
  EXPECT_EQ(tree, nullptr);
  // L, O, then the islands handed back to the top level: I and K (lifted from J). J and D are
  // freed.
  const auto got = tracesOf(out);
  ASSERT_EQ(got.size(), 4u);
  // The kept traces are moved, not copied, so the pointers are the same. Those of J and D in
  // `traces` are dangling by now and must not be read.
  EXPECT_EQ(got[0], traces[5]);
  EXPECT_EQ(got[1], traces[0]);
  EXPECT_EQ(got[2], traces[1]);
  EXPECT_EQ(got[3], traces[3]);
  EXPECT_EQ(static_cast<TraceListNode *>(out)->stamp, 0);
  traceFreeList(&out);
  EXPECT_EQ(tracenestCollectByOrientation(nullptr, &out), ST_NULL_REF);
}

TEST(TracenestFree, NestTreeLeavesTheTracesAndFreesWhatNodesOwn) {
  Nested nested({square(0, 0, 10, 10), square(2, 2, 4, 4)});
  TraceNest *outer = nodesOf(nested.tree)[0];
  // Owned lists: a trace list, a group and a sub-tree whose nodes own their traces.
  outer->traces = listOf({square(1, 1, 2, 2)});
  auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  group->next = group->prev = group;
  group->traces = listOf({square(5, 5, 6, 6)});
  outer->groups = group;
  auto *sub = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  sub->next = sub->prev = sub;
  sub->trace = traceOf(square(7, 7, 8, 8));
  outer->subTree = sub;
  ASSERT_EQ(traceFreeNestTree(&nested.tree), ST_OK);
  // Must be null, because the fixture's destructor passes the same tree to traceFreeNestTree
  // again.
  EXPECT_EQ(nested.tree, nullptr);
  // The loops the tree pointed to are still there (the list frees them at the end).
  EXPECT_EQ(ringCount(nested.traces[0]), 5);
  EXPECT_EQ(ringCount(nested.traces[1]), 5);
}

}  // namespace
