#include "milling/tah.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/geom.h"
#include "core/meshshape.h"
#include "core/status.h"
#include "milling/taftrace.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::traceOf;
using testsupport::tracesOf;

struct Heights {
  ElemArray *a = nullptr;
  explicit Heights(const std::vector<double> &values = {}) {
    EXPECT_EQ(arrayCreateElem(int(sizeof(double)), 25, 25, &a), ST_OK);
    for (double v : values) arrayAppendElem(&v, a);
  }
  ~Heights() { arrayFree(a); }
  Heights(const Heights &) = delete;
  Heights &operator=(const Heights &) = delete;
  std::vector<double> values() const {
    const auto *d = static_cast<const double *>(a->data);
    return std::vector<double>(d, d + a->count);
  }
};

void expectHeights(const std::vector<double> &got, const std::vector<double> &expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-12) << "height " << i;
}

TEST(TahStepDownLevels, HeightsByHand) {
  const struct {
    double top, bottom, step;
    std::vector<double> extra;
    std::vector<double> expected;
  } cases[] = {
      {10, 0, 3, {}, {7.5, 5, 2.5, 0}},               // the step is evened out to 2.5
      {10, 0, 3, {6}, {7, 6, 3, 0}},                  // stepping restarts at 6; 0 is snapped
      {10, 0, 2.5000001, {20}, {7.4999999, 4.9999998, 2.4999997, 0}},   // last step within 1e-6
      {10, 0, 20, {}, {0}},                           // one step reaches the bottom
      {4, 4, 1, {}, {4}},                             // flat range: the top alone
      {4, 4, 0, {}, {4}},
      {4, 4, 1, {5, 3}, {5, 3}},                      // flat range with extra heights: all of them
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << " " << c.bottom << " " << c.step);
    Heights extra(c.extra), out;
    ASSERT_EQ(tahStepDownLevels(c.top, c.bottom, c.step, c.extra.empty() ? nullptr : extra.a, out.a), ST_OK);
    expectHeights(out.values(), c.expected);
  }
}

TEST(TahStepDownLevels, RefusesStepsThatNeverEnd) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double top, bottom, step;
  } cases[] = {{10, 0, 0}, {10, 0, -1}, {10, 0, nan}, {10, 0, inf}, {10, 0, 1e-9}, {nan, 0, 1}, {10, -inf, 1},
               {1e12, 1e12 - 0.001, 1e-6}};
  for (const auto &c : cases) {
    Heights extra({1e12 - 0.0005}), out;
    EXPECT_EQ(tahStepDownLevels(c.top, c.bottom, c.step, nullptr, out.a), ST_BAD_ARGS);
    EXPECT_EQ(tahStepDownLevels(c.top, c.bottom, c.step, extra.a, out.a), ST_BAD_ARGS);
  }
}

std::vector<double> levelsOf(BsList ring) {
  std::vector<double> out;
  auto *head = static_cast<PassRecord *>(ring);
  if (!head) return out;
  PassRecord *r = head;
  do {
    EXPECT_EQ(r->loops, nullptr);
    out.push_back(r->z);
    r = r->next;
  } while (r != head);
  return out;
}

TEST(TahDepthLevels, RoughAndFinishLevels) {
  const struct {
    double top, roughDepth, roughStep, finishDepth, finishStep;
    std::vector<double> expected;
  } cases[] = {
      {2, 0, 1, 0, 1, {2}},                                  // no depth: one level at the top
      {0, 5, 2, 0, 0, {-5.0 / 3, -10.0 / 3, -5}},            // three rough levels 5/3 apart
      {0, 5, 2.5, 1, 0.5, {-2.5, -5, -5.5, -6}},
      {0, 1.1, 0.1, 0, 0, {-0.1, -0.2, -0.3, -0.4, -0.5, -0.6, -0.7, -0.8, -0.9, -1.0, -1.1}},
      {0, 5, 0, 0, 0, {0}},                                  // a zero step cuts nothing below the top
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.roughDepth << "/" << c.roughStep << " " << c.finishDepth);
    BsList ring = nullptr;
    ASSERT_EQ(tahDepthLevels(0, c.top, c.roughDepth, c.roughStep, c.finishDepth, c.finishStep, nullptr, &ring),
              ST_OK);
    expectHeights(levelsOf(ring), c.expected);
    taftraceFreePassList(&ring);
  }
}

TEST(TahDepthLevels, ExtraHeightsRaisedByTheOffsetUnlessAlreadyThere) {
  Heights extra({-5.0000005, -1, -4});
  BsList ring = nullptr;
  ASSERT_EQ(tahDepthLevels(0.25, 0, 5, 2.5, 0, 0, extra.a, &ring), ST_OK);
  expectHeights(levelsOf(ring), {-0.75, -2.5, -3.75, -5});
  expectHeights(extra.values(), {-5.0000005, -0.75, -3.75});   // raised in place when taken
  taftraceFreePassList(&ring);
}

TEST(TahDepthLevels, RefusesStepsTooSmallOrUndefined) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double step : {1e-12, nan}) {
    BsList ring = nullptr;
    EXPECT_EQ(tahDepthLevels(0, 0, 5, step, 0, 0, nullptr, &ring), ST_BAD_ARGS);
    EXPECT_EQ(tahDepthLevels(0, 0, 0, 0, 5, step, nullptr, &ring), ST_BAD_ARGS);
    EXPECT_EQ(ring, nullptr);
  }
}

TEST(TahFlatLevels, FlatAreasBelowThePartTop) {
  bsInitTolerances(1);
  GeomSet *part = nullptr;
  ASSERT_EQ(geomCreate(1, 0, &part), ST_OK);
  const BBox base{0, 0, 0, 10, 10, 5}, boss{2, 2, 5, 4, 4, 8};
  for (const BBox &b : {base, boss}) {
    Mesh *mesh = nullptr;
    ASSERT_EQ(meshCreateBlock(&b, nullptr, &mesh), ST_OK);
    ASSERT_EQ(geomAddMesh(mesh, part), ST_OK);
  }
  Heights out({99});
  ASSERT_EQ(tahFlatLevels(0, 1e-6, part, 0.5, out.a), ST_OK);
  // The boss top is the part top; its bottom repeats the base top.
  expectHeights(out.values(), {5.5 + 9.999999999999999e-05, 0.5 + 9.999999999999999e-05});
  geomFree(&part);
}

TraceNest *nestNode(Trace *loop) {
  auto *n = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  n->next = n->prev = n;
  n->trace = loop;
  return n;
}

Trace *squareAt(double x, double z) { return traceOf({{x, 0, z}, {x + 1, 0, z}, {x + 1, 1, z}, {x, 0, z}}); }

// A: z 0 { B: z -2 { C: z -2.5 { G: z -4 } }, E: z -3 }, D: z -5 { F: z -1.0005 }
struct Tree {
  BsList nest = nullptr;
  std::vector<Trace *> loops;
  TraceNest *a, *b, *c, *d, *e, *f, *g;
  Tree() {
    for (double z : {0.0, -2.0, -2.5, -5.0, -3.0, -1.0005, -4.0})
      loops.push_back(squareAt(double(loops.size()) * 2, z));
    a = nestNode(loops[0]), b = nestNode(loops[1]), c = nestNode(loops[2]);
    d = nestNode(loops[3]), e = nestNode(loops[4]), f = nestNode(loops[5]), g = nestNode(loops[6]);
    bslistAppend(g, &c->children);
    bslistAppend(c, &b->children);
    bslistAppend(b, &a->children);
    bslistAppend(e, &a->children);
    bslistAppend(f, &d->children);
    bslistAppend(a, &nest);
    bslistAppend(d, &nest);
  }
  ~Tree() {
    traceFreeNestTree(&nest);
    for (Trace *t : loops) ringFree(&t);
  }
  Tree(const Tree &) = delete;
  Tree &operator=(const Tree &) = delete;
};

std::vector<double> startZs(TraceList list) {
  std::vector<double> out;
  for (Trace *t : tracesOf(list)) out.push_back(pointsOf(t).front().z);
  return out;
}

TEST(TahLoopLevels, FirstChildHeightsOnce) {
  Tree tree;
  Heights out;
  ASSERT_EQ(tahLoopLevels(tree.a, out.a), ST_OK);
  // A's first child B (-2), then the ring of B's children: C's first child G (-4); E is not
  // read; D's first child F (-1.0005).
  expectHeights(out.values(), {-1.0005, -2, -4});
  Heights close({-1.0});
  ASSERT_EQ(tahLoopLevels(tree.d, close.a), ST_OK);   // the ring from D: D, then A
  expectHeights(close.values(), {-1.0, -2, -4});      // -1.0005 lies within 0.001 of -1
  EXPECT_EQ(tahLoopLevels(nullptr, out.a), ST_OK);
}

TEST(TahCollect, LoopsAtOrAboveAHeight) {
  Tree tree;
  const struct {
    int which;   // 0 loops above, 1 tree above, 2 node D
    double z;
    std::vector<double> expected;
  } cases[] = {
      {0, -1, {0}},                       // B lies below: its child C is not visited
      {0, -2.5 - 5e-7, {0, -2, -2.5}},    // D lies below: F is not visited
      {0, -6, {0, -2, -2.5, -4, -3, -5, -1.0005}},
      {1, 1, {0, -5}},                    // top loops always
      {1, -2, {0, -2, -5, -1.0005}},
      {2, -1.5, {-5, -1.0005}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.which << " " << c.z);
    TraceList out = nullptr;
    int status = ST_OK;
    if (c.which == 0) status = tahCollectLoopsAbove(c.z, tree.nest, &out);
    if (c.which == 1) status = tahCollectTreeAbove(c.z, tree.nest, &out);
    if (c.which == 2) status = tahCollectNodeAbove(c.z, tree.d, &out);
    ASSERT_EQ(status, ST_OK);
    expectHeights(startZs(out), c.expected);
    for (Trace *t : tracesOf(out))
      for (Trace *own : tree.loops) EXPECT_NE(t, own);   // copies
    traceFreeList(&out);
  }
}

TEST(TahCopyLoops, CopiesEveryTrace) {
  testsupport::OwnedList source({{{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}});
  TraceList out = nullptr;
  EXPECT_EQ(tahCopyLoops(nullptr, nullptr, &out), ST_BAD_ARGS);
  ASSERT_EQ(tahCopyLoops(source.list, nullptr, &out), ST_OK);
  ASSERT_EQ(tracesOf(out).size(), 2u);
  EXPECT_NE(tracesOf(out)[0], source.trace());
  EXPECT_EQ(pointsOf(tracesOf(out)[1]), pointsOf(tracesOf(source.list)[1]));
  traceFreeList(&out);
}

TEST(TahNestLoops, KeepsWholeLoopsOrFlaggedPieces) {
  bsInitTolerances(1);
  const int W = TRACE_POINT_WALL, O = TRACE_POINT_OPEN_EDGE, X = TRACE_POINT_PIECE_START;
  const struct {
    std::vector<P> loop;
    int whole;
    std::vector<std::vector<P>> pieces;
  } cases[] = {
      {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}, 1, {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}}},   // no flags: whole
      {{{0, 0, 0, W}, {4, 0, 0, W}, {0, 0, 0, W}}, 1, {{{0, 0, 0, W}, {4, 0, 0, W}, {0, 0, 0, W}}}},
      {{{0, 0, 0, O}, {4, 0, 0, O}, {4, 4, 0, O}, {0, 0, 0, O}}, 0, {}},          // open edges only
      // One open-edge point between walls does not break the run: the whole loop, as a piece.
      {{{0, 0, 0, W}, {4, 0, 0, W}, {6, 2, 0, O}, {4, 4, 0, W}, {0, 0, 0, W}},
       0,
       {{{0, 0, 0, W}, {4, 0, 0, W}, {6, 2, 0, O}, {4, 4, 0, W}, {0, 0, 0, W}}}},
      // An open edge from (6, 1) to (6, 3): the wall run over the seam is joined again.
      {{{0, 0, 0, W}, {4, 0, 0, W}, {6, 1, 0, O}, {6, 3, 0, O}, {4, 4, 0, W}, {0, 4, 0, W}, {0, 0, 0, W}},
       0,
       {{{6, 3, 0, O}, {4, 4, 0, W}, {0, 4, 0, W}, {0, 0, 0, W}, {4, 0, 0, W}, {6, 1, 0, O}}}},
      // Two separate wall runs stay two pieces.
      {{{0, 0, 0, W}, {4, 0, 0, W}, {5, 0, 0, X}, {6, 0, 0, X}, {7, 0, 0, W}, {8, 0, 0, W}, {9, 0, 0, X}},
       0,
       {{{0, 0, 0, W}, {4, 0, 0, W}, {5, 0, 0, X}}, {{6, 0, 0, X}, {7, 0, 0, W}, {8, 0, 0, W}, {9, 0, 0, X}}}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    OwnedTrace loop(cases[i].loop);
    TraceList out = nullptr;
    int whole = -1;
    ASSERT_EQ(tahNestLoops(loop.t, &out, &whole), ST_OK);
    EXPECT_EQ(whole, cases[i].whole);
    const auto traces = tracesOf(out);
    ASSERT_EQ(traces.size(), cases[i].pieces.size());
    for (size_t k = 0; k < traces.size(); ++k) {
      std::vector<P> got = pointsOf(traces[k]);
      std::vector<P> want = cases[i].pieces[k];
      if (!(got == want)) std::reverse(want.begin(), want.end());   // joining may reverse a piece
      EXPECT_EQ(got, want);
    }
    traceFreeList(&out);
  }
}

TEST(TahSplitFlaggedPieces, PieceEndsAreNeverArcPoints) {
  bsInitTolerances(1);
  const int W = TRACE_POINT_WALL, A = TRACE_POINT_ARC;
  OwnedTrace loop({{0, 0}, {1, 1, 0, A}, {2, 0, 0, W}, {3, 1, 0, A | W}, {4, 0}});
  TraceList out = nullptr;
  ASSERT_EQ(tahSplitFlaggedPieces(loop.t, &out), ST_OK);
  ASSERT_EQ(tracesOf(out).size(), 1u);
  EXPECT_EQ(pointsOf(tracesOf(out)[0]), (std::vector<P>{{1, 1, 0, 0}, {2, 0, 0, W}, {3, 1, 0, A | W}, {4, 0, 0, 0}}));
  EXPECT_EQ(tahSplitFlaggedPieces(nullptr, &out), ST_BAD_ARGS);
  traceFreeList(&out);
}

}  // namespace
