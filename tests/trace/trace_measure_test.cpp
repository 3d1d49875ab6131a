/*
 * Checks the measuring and clean-up calls for traces against values worked out by hand, from boxes
 * and lengths to planes, resampling and centroids. The point tables share one segment model: two
 * plain points make a line, one flagged point between ends an arc, two flagged points in a row a
 * circle, and a flagged point left over at the end makes no segment. Where arcs are measured
 * through chords, the expected slack comes from the machining tolerance under index 7, a global
 * setting that tests restore after changing it. Outputs often start at odd values such as 7, 9 or
 * -1, which show whether a call wrote them.
 */
#include "trace/trace_measure.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "core/status.h"
#include "trace/trace_arc.h"
#include "trace/trace_transform.h"
#include "support/trace_build.h"

namespace {

using testsupport::expectXYZ;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::listOfTraces;
using testsupport::nodesOf;
using testsupport::recordsOf;
using testsupport::traceOf;
using testsupport::tracesOf;

constexpr int A = TRACE_POINT_ARC;
constexpr double kPi = 3.14159265358979323846;

// Keeps the machining tolerance of a test from leaking into the next.
struct ToleranceGuard {
  double saved = 0.0;
  // Reads the value in force at this moment, so the guard must be declared before the first
  // bsSetTolerance. The destructor puts it back even when a failed ASSERT leaves the test early.
  ToleranceGuard() { bsGetTolerance(7, &saved); }
  ~ToleranceGuard() { bsSetTolerance(7, saved); }
};

// The same square in both directions lets tests show where direction matters: the plane normal
// flips, the area does not.
const std::vector<P> kSquareCCW = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
const std::vector<P> kSquareCW = {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}};
const double kS = std::sqrt(0.5);

// ---------------------------------------------------------------------------------------------
// Boxes

TEST(TraceBBox, ArcBulgeCountsButExtremesSeeOnlyPoints) {
  // The arc point (0.6, 0.8) is not the top of the arc: the unit circle rises to y = 1 between the
  // records. The box has to reach 1, while the extremes report 0.8.
  OwnedTrace semi({{1, 0}, {0.6, 0.8, 0, A}, {-1, 0}});
  BBox box;
  ASSERT_EQ(traceGetBBox(semi.t, &box), ST_OK);
  double tol = 0;
  bsGetTolerance(7, &tol);
  EXPECT_GE(box.maxY, 1.0 - 1e-9);
  // The box may exceed the true arc by up to the machining tolerance but may not fall short of it;
  // 1e-9 allows for rounding.
  EXPECT_LE(box.maxY, 1.0 + tol + 1e-9);
  EXPECT_LE(box.minX, -1.0);
  EXPECT_EQ(box.minZ, 0.0);   // flat arc: no margin on Z
  EXPECT_EQ(box.maxZ, 0.0);

  double minX, maxX, minY, maxY, minZ, maxZ;
  ASSERT_EQ(traceGetExtremes(semi.t, &minX, &maxX, &minY, &maxY, &minZ, &maxZ), ST_OK);
  EXPECT_EQ(maxY, 0.8);
  EXPECT_EQ(minX, -1.0);
  EXPECT_EQ(maxX, 1.0);
  // Each output can be left out by passing null, so a caller may ask for one bound alone.
  EXPECT_EQ(traceGetExtremes(semi.t, nullptr, nullptr, nullptr, &maxY, nullptr, nullptr), ST_OK);
  EXPECT_EQ(traceGetExtremes(nullptr, &minX, &maxX, &minY, &maxY, &minZ, &maxZ), ST_NULL_REF);
}

// Lines are read from the records; the arcs still bulge, and an arc point left open at the end
// belongs to no segment.
TEST(TraceBBox, WalksTheSegmentsOfTheIterator) {
  struct Case {
    const char *name;
    std::vector<P> points;
    // Values are given as the three minima followed by the three maxima.
    BBox box;
  };
  // In the third row the trailing (5, 5, 1) has no end point to form an arc with, so the box stops
  // at x = 2, y = 2, z = 0.
  const Case cases[] = {
      {"lines in 3D", {{1, 2, 3}, {-1, 5, 0}, {4, 0, -2}}, {-1, 0, -2, 4, 5, 3}},
      {"a half circle between lines", {{-3, 0}, {-1, 0}, {0, 1, 0, A}, {1, 0}, {3, 0}}, {-3, 0, 0, 3, 1, 0}},
      {"an arc point open at the end", {{0, 0}, {2, 0}, {2, 2}, {5, 5, 1, A}}, {0, 0, 0, 2, 2, 0}},
      {"one point", {{1, -1, 2}}, {1, -1, 2, 1, -1, 2}},
  };
  for (const Case &c : cases) {
    OwnedTrace t(c.points);
    BBox box;
    ASSERT_EQ(traceGetBBox(t.t, &box), ST_OK) << c.name;
    // The slack leaves room for the margin that an arc may add to the box.
    EXPECT_NEAR(box.minX, c.box.minX, 0.01) << c.name;
    EXPECT_NEAR(box.minY, c.box.minY, 0.01) << c.name;
    EXPECT_NEAR(box.minZ, c.box.minZ, 0.01) << c.name;
    EXPECT_NEAR(box.maxX, c.box.maxX, 0.01) << c.name;
    EXPECT_NEAR(box.maxY, c.box.maxY, 0.01) << c.name;
    EXPECT_NEAR(box.maxZ, c.box.maxZ, 0.01) << c.name;
  }
}

// A coordinate without a value (NaN) takes no part in the box, wherever it sits; infinities and
// signed zeros take part as values.
TEST(TraceBBox, LinesSkipNaNs) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct Case {
    const char *name;
    std::vector<P> points;
    BBox box;
  };
  // Each coordinate is judged alone: in the row that begins with NaN, the y of 4 still sets the
  // upper bound although the x beside it is skipped. Zeros compare equal whatever their sign, so
  // the last row accepts either.
  const Case cases[] = {
      {"NaN in the middle", {{0, 0}, {nan, 7}, {3, 1, nan}, {2, -1}}, {0, -1, 0, 3, 7, 0}},
      {"NaN at the end", {{0, 0}, {3, 1}, {nan, nan, nan}}, {0, 0, 0, 3, 1, 0}},
      {"NaN first", {{nan, 4}, {1, 2}, {5, 3}}, {1, 2, 0, 5, 4, 0}},
      {"infinite", {{0, 0}, {inf, 1}, {2, -inf}}, {0, -inf, 0, inf, 1, 0}},
      {"signed zeros", {{-0.0, 1, -0.0}, {0.0, -0.0, 2}, {-0.0, 3, 0.0}}, {0, 0, 0, 0, 3, 2}},
  };
  for (const Case &c : cases) {
    OwnedTrace t(c.points);
    BBox box;
    ASSERT_EQ(traceGetBBox(t.t, &box), ST_OK) << c.name;
    EXPECT_EQ(box.minX, c.box.minX) << c.name;
    EXPECT_EQ(box.minY, c.box.minY) << c.name;
    EXPECT_EQ(box.minZ, c.box.minZ) << c.name;
    EXPECT_EQ(box.maxX, c.box.maxX) << c.name;
    EXPECT_EQ(box.maxY, c.box.maxY) << c.name;
    EXPECT_EQ(box.maxZ, c.box.maxZ) << c.name;
  }
}

TEST(TraceBBox, EmptyTraceStaysEmptyAndNullLeavesBoxAlone) {
  OwnedTrace empty(std::vector<P>{});
  // The box starts out filled so that two outcomes can be told apart: a null trace leaves the 1 in
  // minX, while an empty trace resets the box to unset.
  BBox box{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(traceGetBBox(nullptr, &box), ST_OK);
  EXPECT_EQ(box.minX, 1.0);
  EXPECT_EQ(traceGetBBox(empty.t, &box), ST_OK);
  EXPECT_FALSE(bsIsBoxSet(&box));   // not grown to the origin

  OwnedTrace line({{1, 2, 3}, {4, -1, 3}});
  ASSERT_EQ(traceGetBBox(line.t, &box), ST_OK);
  EXPECT_EQ(box.minX, 1.0);
  EXPECT_EQ(box.maxX, 4.0);
  EXPECT_EQ(box.minY, -1.0);
  EXPECT_EQ(box.maxY, 2.0);
  EXPECT_EQ(box.minZ, 3.0);
}

TEST(TraceBBox, ListUnionAndEmptyList) {
  // The middle trace has no points and must not disturb the union of the other two, which runs
  // from 0 to 6 in x and from -2 to 1 in y.
  TraceList list = listOfTraces({traceOf({{0, 0}, {1, 1}}), traceOf({}), traceOf({{5, -2, 1}, {6, 0, 1}})});
  BBox box;
  ASSERT_EQ(traceListGetBBox(list, &box), ST_OK);
  EXPECT_EQ(box.minX, 0.0);
  EXPECT_EQ(box.maxX, 6.0);
  EXPECT_EQ(box.minY, -2.0);
  EXPECT_EQ(box.maxZ, 1.0);
  traceFreeList(&list);
  // A null list is an error, whereas a null trace is accepted by traceGetBBox.
  EXPECT_EQ(traceListGetBBox(nullptr, &box), ST_NULL_REF);
}

TEST(TraceBBox, TransformedIntoAFrame) {
  // Frame at (10, 0, 0) turned by 90 degrees: local x runs along world +Y, local y along -X.
  const PlaneFrame frame{{10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  // Corner (12, 3) lies (2, 3) from the origin of the frame: local x takes the 3 along +Y, and
  // local y, which runs along -X, turns the 2 into -2.
  OwnedTrace square({{10, 0, 1}, {12, 0, 1}, {12, 3, 1}, {10, 3, 1}, {10, 0, 1}});
  BBox box;
  traceGetBBoxTransformed(&frame, square.t, &box);
  EXPECT_NEAR(box.minX, 0.0, 1e-12);
  EXPECT_NEAR(box.maxX, 3.0, 1e-12);
  EXPECT_NEAR(box.minY, -2.0, 1e-12);
  EXPECT_NEAR(box.maxY, 0.0, 1e-12);
  EXPECT_NEAR(box.minZ, 1.0, 1e-12);
  EXPECT_EQ(recordsOf(square.t)[1].x, 12.0);   // the trace itself is not moved

  // A circle in the frame: chords at the machining tolerance, so within it of the true box.
  OwnedTrace circle({{11, 0}, {10, 1, 0, A}, {9, 0, 0, A}, {11, 0}});
  traceGetBBoxTransformed(&frame, circle.t, &box);
  double tol = 0;
  bsGetTolerance(7, &tol);
  EXPECT_NEAR(box.minX, -1.0, tol);
  EXPECT_NEAR(box.maxY, 1.0, tol);

  // Without a frame the box is in world coordinates, hence 12 instead of 3.
  traceGetBBoxTransformed(nullptr, square.t, &box);
  EXPECT_EQ(box.maxX, 12.0);

  ToleranceGuard guard;
  // The setter accepts 1e-7, but no box can be made for the circle with it. The result is an unset
  // box, which must be tested for, since the call gives no status here.
  ASSERT_EQ(bsSetTolerance(7, 1e-7), ST_OK);
  traceGetBBoxTransformed(&frame, circle.t, &box);
  EXPECT_FALSE(bsIsBoxSet(&box));
}

// ---------------------------------------------------------------------------------------------
// Degenerate traces and zero-length segments

TEST(TraceDegenerate, ByPointCountAndLength) {
  OwnedTrace one({{1, 1}});
  OwnedTrace twin({{1, 1}, {1, 1}});
  // Two points 1e-9 apart in z alone: well above the zero length of 1e-14, and a sign that length
  // is taken in 3D.
  OwnedTrace line({{1, 1}, {1, 1, 1e-9}});
  EXPECT_EQ(traceIsDegenerate(nullptr), 1);
  EXPECT_EQ(traceIsDegenerate(one.t), 1);
  EXPECT_EQ(traceIsDegenerate(twin.t), 1);
  EXPECT_EQ(traceIsDegenerate(line.t), 0);
}

TEST(TraceRemoveZeroSegments, CoincidentPairIsFreed) {
  // No segment with a length is left, so the whole trace is freed and the pointer cleared, which
  // is why the call takes its address. The single point below ends the same way.
  Trace *t = traceOf({{3, 3}, {3, 3}});
  ASSERT_EQ(traceRemoveZeroSegments(&t), ST_OK);
  EXPECT_EQ(t, nullptr);
  t = traceOf({{3, 3}});
  ASSERT_EQ(traceRemoveZeroSegments(&t), ST_OK);
  EXPECT_EQ(t, nullptr);
  // t is null by now, so this passes the address of a null trace, while the next call passes no
  // address at all. Both give ST_NULL_REF.
  EXPECT_EQ(traceRemoveZeroSegments(&t), ST_NULL_REF);
  EXPECT_EQ(traceRemoveZeroSegments(nullptr), ST_NULL_REF);
}

TEST(TraceRemoveZeroSegments, CollapsesRunsArcsAndCircles) {
  struct Case {
    std::vector<P> in;
    std::vector<P> out;
  };
  const Case cases[] = {
      // A run of coincident points collapses to its first point; its flags win.
      {{{0, 0}, {1, 0, 0, 0x01}, {1, 0, 0, 0x02}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0, 0, 0x01}, {2, 0}}},
      // A zero-length arc between two lines loses its arc point and its end.
      {{{0, 0}, {1, 0}, {1, 0, 0, A}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}}},
      // A zero circle loses the three nodes after its start.
      {{{0, 0}, {1, 1}, {1, 1, 0, A}, {1, 1, 0, A}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}, {2, 2}}},
      // A real arc and a closing point stay.
      {{{1, 0}, {0, 1, 0, A}, {-1, 0}, {1, 0}}, {{1, 0}, {0, 1, 0, A}, {-1, 0}, {1, 0}}},
      // The repeated last point of a closed square goes, the closing segment stays.
      {{{0, 0}, {2, 0}, {2, 2}, {0, 0}, {0, 0}}, {{0, 0}, {2, 0}, {2, 2}, {0, 0}}},
      // A repeated first point, then a zero arc from it.
      {{{1, 1}, {1, 1}, {1, 1, 0, A}, {1, 1}, {2, 2}}, {{1, 1}, {2, 2}}},
      // Arcs left open at the end are no segments: their coincident points stay.
      {{{0, 0}, {1, 0}, {1, 0, 0, A}}, {{0, 0}, {1, 0}, {1, 0, 0, A}}},
      {{{0, 0}, {1, 0}, {1, 0, 0, A}, {1, 0, 0, A}}, {{0, 0}, {1, 0}, {1, 0, 0, A}, {1, 0, 0, A}}},
      // A zero circle ending on an arc point, which then starts a line.
      {{{0, 0}, {1, 1}, {1, 1, 0, A}, {1, 1, 0, A}, {1, 1, 0, A}, {3, 3}}, {{0, 0}, {1, 1}, {3, 3}}},
  };
  for (const Case &c : cases) {
    Trace *t = traceOf(c.in);
    ASSERT_EQ(traceRemoveZeroSegments(&t), ST_OK);
    ASSERT_NE(t, nullptr);
    const auto got = recordsOf(t);
    ASSERT_EQ(got.size(), c.out.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, c.out[i].x) << i;
      EXPECT_EQ(got[i].y, c.out[i].y) << i;
      // Coincident points agree in x and y, so the flags are what tells which record of a run was
      // kept.
      EXPECT_EQ(got[i].flags, c.out[i].flags) << i;
    }
    ringFree(&t);
  }
}

TEST(TraceRemoveNode, RemovesTheFollowingNode) {
  Trace *t = traceOf({{0, 0}, {1, 0}, {2, 0}});
  // Node pointers are collected first because the call takes the node before the one to be
  // removed. After the first removal nodes[1] is freed and must not be used again.
  auto nodes = nodesOf(t);
  ASSERT_EQ(traceRemoveNode(nodes[0], &t), ST_OK);
  auto pts = recordsOf(t);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[1].x, 2.0);
  // The node after the last is the first: the head moves on.
  ASSERT_EQ(traceRemoveNode(nodes[2], &t), ST_OK);
  pts = recordsOf(t);
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_EQ(pts[0].x, 2.0);
  EXPECT_EQ(traceRemoveNode(nullptr, &t), ST_NULL_REF);
  EXPECT_EQ(traceRemoveNode(nodes[2], nullptr), ST_NULL_REF);
  ringFree(&t);
}

TEST(TraceListFilters, RemoveKeepsOrderAndFreesTheRest) {
  Trace *a = traceOf({{0, 0}, {1, 0}});
  Trace *b = traceOf({{0, 0}, {0, 0}});
  Trace *c = traceOf({{0, 0}, {5, 0}});
  Trace *d = traceOf({{7, 7}});
  // The lengths are 1, 0 and 5, and d is a single point. The first filter leaves a and c, the
  // limit of 1.0 then drops a, whose length equals it, and 10 empties the list, so nothing is left
  // to free.
  TraceList list = listOfTraces({a, b, c, d});
  ASSERT_EQ(traceListRemoveDegenerate(&list), ST_OK);
  // Compared by pointer: the survivors are the same traces in the same order, not copies.
  EXPECT_EQ(tracesOf(list), (std::vector<Trace *>{a, c}));
  ASSERT_EQ(traceListRemoveShorterThan(1.0, &list), ST_OK);   // not greater than 1 goes
  EXPECT_EQ(tracesOf(list), (std::vector<Trace *>{c}));
  ASSERT_EQ(traceListRemoveShorterThan(10.0, &list), ST_OK);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(traceListRemoveDegenerate(nullptr), ST_BAD_ARGS);
}

TEST(TraceListFilters, RemoveDegenerateGoesByTheWholeLength) {
  // Whether the first step decides or the rest of the trace has to be summed.
  struct Case {
    const char *name;
    std::vector<P> points;
    bool kept;
  };
  // Nine points make eight steps of 2e-15, together 1.6e-14. Each step is below the zero length of
  // 1e-14 but the sum is above it, so looking at single steps would drop a trace that has to stay.
  std::vector<P> tinySteps;
  for (int k = 0; k < 9; ++k) tinySteps.push_back({k * 2e-15, 0});
  const Case cases[] = {
      {"line", {{0, 0}, {1, 0}}, true},
      {"step of exactly the zero length", {{0, 0}, {1e-14, 0}}, false},
      {"step just over it", {{0, 0}, {2e-14, 0}}, true},
      {"zero first step, long second", {{0, 0}, {0, 0}, {0, 3}}, true},
      {"tiny steps summing under it", {{0, 0}, {1e-15, 0}, {2e-15, 0}}, false},
      {"tiny steps summing over it", tinySteps, true},
      {"arc first", {{1, 0}, {0, 1, 0, A}, {-1, 0}}, true},
      {"one point", {{7, 7}}, false},
      {"no points", {}, false},
  };
  std::vector<Trace *> all, expected;
  for (const Case &c : cases) {
    // The test for one trace and the list filter below must agree on each row.
    all.push_back(traceOf(c.points));
    EXPECT_EQ(traceIsDegenerate(all.back()), c.kept ? 0 : 1) << c.name;
    if (c.kept) expected.push_back(all.back());
  }
  TraceList list = listOfTraces(all);
  // Freeing the trace of a fresh node leaves a node that holds nothing. It sits at the head, so
  // removing it also has to move the list pointer.
  TraceListNode *bare = nullptr;
  ASSERT_EQ(traceListCreateNode(traceOf({{0, 0}, {1, 1}}), &bare), ST_OK);
  ringFree(&bare->trace);   // a node without a trace goes as well
  bslistInsertHead(bare, &list);
  ASSERT_EQ(traceListRemoveDegenerate(&list), ST_OK);
  EXPECT_EQ(tracesOf(list), expected);
  traceFreeList(&list);
  TraceList empty = nullptr;
  // An empty list is accepted, whereas a null address gives ST_BAD_ARGS in the test before this
  // one.
  EXPECT_EQ(traceListRemoveDegenerate(&empty), ST_OK);
  EXPECT_EQ(empty, nullptr);
}

TEST(TraceListFilters, RemoveZeroSegmentsDropsFreedTraces) {
  Trace *a = traceOf({{0, 0}, {1, 0}, {1, 0}});
  Trace *b = traceOf({{2, 2}, {2, 2}});
  // a loses its repeated end and stays; b has no length at all, is freed, and its node must leave
  // the list with it.
  TraceList list = listOfTraces({a, b});
  TraceListNode *empty = nullptr;
  ASSERT_EQ(traceListCreateNode(traceOf({}), &empty), ST_OK);
  ringFree(&empty->trace);   // a node without a trace is dropped as well
  bslistAppend(empty, &list);
  ASSERT_EQ(traceListRemoveZeroSegments(&list), ST_OK);
  EXPECT_EQ(tracesOf(list), (std::vector<Trace *>{a}));
  EXPECT_EQ(recordsOf(a).size(), 2u);
  traceFreeList(&list);
}

TEST(TraceListFilters, SeparateDegenerateKeepsBothOrders) {
  Trace *a = traceOf({{0, 0}, {0, 0}});
  Trace *b = traceOf({{0, 0}, {1, 0}});
  Trace *c = traceOf({{4, 4}});
  Trace *d = traceOf({{0, 0}, {0, 3}});
  // A trace already in the target list shows that the new ones are appended behind it.
  Trace *old = traceOf({{9, 9}});
  TraceList list = listOfTraces({a, b, c, d});
  TraceList degenerate = listOfTraces({old});
  ASSERT_EQ(traceListSeparateDegenerate(&list, &degenerate), ST_OK);
  EXPECT_EQ(tracesOf(list), (std::vector<Trace *>{b, d}));
  EXPECT_EQ(tracesOf(degenerate), (std::vector<Trace *>{old, a, c}));
  traceFreeList(&list);
  traceFreeList(&degenerate);
}

// ---------------------------------------------------------------------------------------------
// Values on every point

TEST(TracePointValues, ZFlagsSingleAndSide) {
  // The flags differ from point to point and the middle one marks an arc. That lets the call below
  // be told from a merge: 0x01 and 0x02 must vanish while the arc bit stays.
  OwnedTrace t({{1.1, 2, 3, 0x01}, {0, 1, 3, A | 0x02}, {-1.1, 0, 3}});
  traceAddZ(2.0, t.t);
  EXPECT_EQ(recordsOf(t.t)[2].z, 5.0);
  traceSetZ(-1.0, t.t);
  EXPECT_EQ(recordsOf(t.t)[0].z, -1.0);
  traceSetPointFlags(0x40 | A, t.t);   // the arc bit of the argument is ignored
  auto pts = recordsOf(t.t);
  EXPECT_EQ(pts[0].flags, 0x40);
  EXPECT_EQ(pts[1].flags, 0x40 | A);
  EXPECT_EQ(pts[2].flags, 0x40);
  traceRoundToSingle(t.t);
  // 1.1 is exact in neither type, so going through float gives a slightly different double, which
  // an exact compare can see.
  EXPECT_EQ(recordsOf(t.t)[0].x, double(1.1f));
  EXPECT_EQ(traceAddZ(1.0, nullptr), ST_OK);

  struct SideCase {
    int flags, side;
  };
  // Bit 0x02 alone gives side 2; with 0x40 set as well the answer is 1 again.
  for (const SideCase &c : {SideCase{0, 1}, SideCase{0x02, 2}, SideCase{0x40 | 0x02, 1}, SideCase{0x40, 1}}) {
    TracePoint p{};
    p.flags = c.flags;
    EXPECT_EQ(tracePointGetSide(&p), c.side) << c.flags;
  }
}

TEST(TracePointValues, HasArcsThroughTheIterator) {
  OwnedTrace lines(kSquareCCW);
  OwnedTrace arc({{1, 0}, {0, 1, 0, A}, {-1, 0}});
  OwnedTrace dangling({{0, 0}, {1, 0}, {2, 0, 0, A}});   // an incomplete arc is no segment
  EXPECT_EQ(traceHasArcs(lines.t), 0);
  EXPECT_EQ(traceHasArcs(arc.t), 1);
  EXPECT_EQ(traceHasArcs(dangling.t), 0);
  EXPECT_EQ(traceHasArcs(nullptr), 0);
}

// ---------------------------------------------------------------------------------------------
// Lengths

TEST(TraceLength, LinesArcsAndCirclesIn3DAnd2D) {
  struct Case {
    const char *name;
    std::vector<P> points;
    double length, length2D;
  };
  // The 3D line has parts 3, 4 and 12: the root of 169 is 13, and without z the root of 25 is 5. A
  // quarter of the unit circle measures pi / 2, the full circle of radius 2 measures 4 pi.
  const Case cases[] = {
      {"3D line", {{0, 0, 0}, {3, 4, 12}}, 13.0, 5.0},
      {"vertical line", {{1, 1, 0}, {1, 1, 7}}, 7.0, 0.0},
      {"square", kSquareCCW, 8.0, 8.0},
      {"quarter circle", {{1, 0}, {kS, kS, 0, A}, {0, 1}}, kPi / 2, kPi / 2},
      {"full circle r 2", {{2, 0}, {-1, std::sqrt(3.0), 0, A}, {-1, -std::sqrt(3.0), 0, A}, {2, 0}}, 4 * kPi,
       4 * kPi},
      // Arcs keep their 3D length in the 2D measure: a quarter circle standing in XZ.
      {"vertical arc", {{1, 0, 0}, {kS, 0, kS, A}, {0, 0, 1}}, kPi / 2, kPi / 2},
      {"one point", {{5, 5}}, 0.0, 0.0},
      {"empty", {}, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    OwnedTrace t(c.points);
    // Starting from -1 shows that the rows of length 0 are really written.
    double len = -1, len2 = -1;
    ASSERT_EQ(traceGetLength(t.t, &len), ST_OK) << c.name;
    ASSERT_EQ(traceGetLength2D(t.t, &len2), ST_OK) << c.name;
    EXPECT_NEAR(len, c.length, 1e-12) << c.name;
    EXPECT_NEAR(len2, c.length2D, 1e-12) << c.name;
  }
  double len;
  EXPECT_EQ(traceGetLength(nullptr, &len), ST_NULL_REF);
  EXPECT_EQ(traceGetLength2D(nullptr, &len), ST_NULL_REF);
}

TEST(TraceLength, BetweenNodes) {
  // The parts measure 1, pi / 2 and 3: a line, a half circle from (1, 0) to (2, 0), and a line.
  // Node 2 is the arc point, so no segment starts or ends there.
  OwnedTrace t({{0, 0}, {1, 0}, {1.5, 0.5, 0, A}, {2, 0}, {5, 0}});
  const auto n = nodesOf(t.t);
  double len = -1;
  ASSERT_EQ(traceGetLengthBetween(t.t, n[1], n[3], &len), ST_OK);
  EXPECT_NEAR(len, kPi / 2, 1e-12);   // half circle of radius 1/2
  ASSERT_EQ(traceGetLengthBetween(t.t, nullptr, n[1], &len), ST_OK);
  EXPECT_NEAR(len, 1.0, 1e-12);
  ASSERT_EQ(traceGetLengthBetween(t.t, n[3], nullptr, &len), ST_OK);   // to the end
  EXPECT_NEAR(len, 3.0, 1e-12);
  ASSERT_EQ(traceGetLengthBetween(t.t, n[3], n[2], &len), ST_OK);       // never reached: to the end
  EXPECT_NEAR(len, 3.0, 1e-12);
  ASSERT_EQ(traceGetLengthBetween(t.t, n[4], n[4], &len), ST_OK);
  EXPECT_EQ(len, 0.0);
  EXPECT_EQ(traceGetLengthBetween(nullptr, nullptr, nullptr, &len), ST_NULL_REF);
}

// ---------------------------------------------------------------------------------------------
// Frames and points along the trace

TEST(TraceEndFrame, LinesSkipZeroSegmentsAndMidpoint) {
  // The first argument chooses the start (0), the end (1) or halfway (2). Both ends hold a doubled
  // point, so the tangent comes from the nearest step with a length. The total is 4 + 3 = 7, which
  // puts halfway 3.5 along the first line.
  OwnedTrace t({{0, 0}, {0, 0}, {4, 0}, {4, 3}, {4, 3}});
  Point3 p, d;
  ASSERT_EQ(traceGetEndFrame(0, t.t, &p, &d), ST_OK);
  expectXYZ(p, 0, 0, 0);
  expectXYZ(d, 1, 0, 0);
  ASSERT_EQ(traceGetEndFrame(1, t.t, &p, &d), ST_OK);
  expectXYZ(p, 4, 3, 0);
  expectXYZ(d, 0, 1, 0);
  ASSERT_EQ(traceGetEndFrame(2, t.t, &p, &d), ST_OK);
  expectXYZ(p, 3.5, 0, 0);
  expectXYZ(d, 1, 0, 0);

  OwnedTrace line({{0, 0, 0}, {2, 2, 2}});
  ASSERT_EQ(traceGetEndFrame(2, line.t, &p, &d), ST_OK);
  expectXYZ(p, 1, 1, 1);
  const double k = 1 / std::sqrt(3.0);
  expectXYZ(d, k, k, k);

  ASSERT_EQ(traceGetEndFrame(7, line.t, &p, &d), ST_OK);   // unknown type: zeros
  expectXYZ(p, 0, 0, 0);
  expectXYZ(d, 0, 0, 0);
  // Preset to 9 to show that a null trace leaves the outputs alone, while the unknown type above
  // clears them. Both return ST_OK, so the status does not tell the two apart.
  p = {9, 9, 9};
  ASSERT_EQ(traceGetEndFrame(0, nullptr, &p, &d), ST_OK);
  expectXYZ(p, 9, 9, 9);
  OwnedTrace one({{5, 6, 7}});
  ASSERT_EQ(traceGetEndFrame(2, one.t, &p, &d), ST_OK);
  expectXYZ(p, 5, 6, 7);
  expectXYZ(d, 0, 0, 0);
}

TEST(TraceEndFrame, EndStepsAboutTheZeroLengthAndArcs) {
  // An end step of at least the zero length (1e-14) gives the tangent, one of exactly that length
  // gives none; shorter steps are passed over; arcs at either end give the arc's tangent.
  struct Case {
    const char *name;
    std::vector<P> points;
    P start, startTangent, end, endTangent;
  };
  // In the first row the step of 1e-14 ends the search but yields no tangent, so the start tangent
  // is zero and does not point to (3, 4). In the second, the steps of 5e-15 at both ends are
  // passed over and the line between them gives (0, 1) for both.
  const Case cases[] = {
      {"step of the zero length", {{0, 0}, {1e-14, 0}, {3, 4}}, {0, 0}, {0, 0}, {3, 4}, {0.6, 0.8}},
      {"steps under it", {{0, 0}, {5e-15, 0}, {5e-15, 3}, {5e-15, 3 + 5e-15}}, {0, 0}, {0, 1}, {5e-15, 3 + 5e-15}, {0, 1}},
      {"arc first", {{1, 0}, {0, 1, 0, A}, {-1, 0}, {-1, -2}}, {1, 0}, {0, 1}, {-1, -2}, {0, -1}},
      {"arc last", {{3, 0}, {1, 0}, {0, 1, 0, A}, {-1, 0}}, {3, 0}, {-1, 0}, {-1, 0}, {0, -1}},
      {"rising step", {{0, 0, 0}, {0, 0, 2}}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 1}},
      {"all steps zero", {{1, 1}, {1, 1}}, {1, 1}, {0, 0}, {1, 1}, {0, 0}},
      {"one point", {{5, 6, 7}}, {5, 6, 7}, {0, 0}, {5, 6, 7}, {0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace t(c.points);
    // Both outputs are preset to 9, so a zero tangent in the degenerate rows has to come from the
    // call.
    Point3 p{9, 9, 9}, d{9, 9, 9};
    ASSERT_EQ(traceGetEndFrame(0, t.t, &p, &d), ST_OK);
    expectXYZ(p, c.start.x, c.start.y, c.start.z);
    expectXYZ(d, c.startTangent.x, c.startTangent.y, c.startTangent.z);
    ASSERT_EQ(traceGetEndFrame(1, t.t, &p, &d), ST_OK);
    expectXYZ(p, c.end.x, c.end.y, c.end.z);
    expectXYZ(d, c.endTangent.x, c.endTangent.y, c.endTangent.z);
  }
}

TEST(TraceEndFrame, ArcTangentsAndHalfway) {
  // Counter-clockwise half circle from (1,0) over (0,1) to (-1,0).
  OwnedTrace t({{1, 0}, {0, 1, 0, A}, {-1, 0}});
  Point3 p, d;
  ASSERT_EQ(traceGetEndFrame(0, t.t, &p, &d), ST_OK);
  expectXYZ(d, 0, 1, 0);
  ASSERT_EQ(traceGetEndFrame(1, t.t, &p, &d), ST_OK);
  expectXYZ(d, 0, -1, 0);
  ASSERT_EQ(traceGetEndFrame(2, t.t, &p, &d), ST_OK);
  expectXYZ(p, 0, 1, 0);
  expectXYZ(d, -1, 0, 0);
}

TEST(TraceFrameAtNode, LineRightNormalAndArcNormal) {
  // With no node given, the doubled point is skipped and the first real segment is the line to (0,
  // 3). From node 2 the next one is the arc through (1, 4) to (2, 3), whose middle is its top.
  OwnedTrace t({{0, 0}, {0, 0}, {0, 3}, {1, 4, 0, A}, {2, 3}});
  Point3 tan, n{9, 9, 9};
  ASSERT_EQ(traceGetFrameAtNode(0.5, nullptr, t.t, &tan, &n), ST_OK);
  expectXYZ(tan, 0, 1, 0);
  expectXYZ(n, 1, 0, 0);   // right-hand normal of +Y
  const auto nodes = nodesOf(t.t);
  ASSERT_EQ(traceGetFrameAtNode(0.5, nodes[2], t.t, &tan, &n), ST_OK);
  expectXYZ(tan, 1, 0, 0);   // top of the clockwise half circle about (1, 3)
  // The check covers the length of the arc's normal, not the side it points to.
  EXPECT_NEAR(std::hypot(n.x, n.y), 1.0, 1e-12);
  // From the last node nothing qualifies: the tangent is zeroed, the normal left alone.
  n = {9, 9, 9};
  ASSERT_EQ(traceGetFrameAtNode(0.5, nodes[4], t.t, &tan, &n), ST_OK);
  expectXYZ(tan, 0, 0, 0);
  expectXYZ(n, 9, 9, 9);
}

TEST(TraceMiddlePoint, StepAtHalfTheCount) {
  struct Case {
    std::vector<P> points;
    Point3 middle;
  };
  // With four points n / 2 is 2: the step ending at point 2 runs from (4, 0) to (4, 0) and is
  // passed over, so the next one gives (4, 1). With five points, point 2 is the end of the arc,
  // whose middle is (0, 1).
  const Case cases[] = {
      {{{0, 0}, {4, 0}}, {2, 0, 0}},
      {{{0, 0}, {4, 0}, {4, 2}}, {2, 0, 0}},          // n / 2 = 1: the step ending at point 1
      {{{0, 0}, {4, 0}, {4, 0}, {4, 2}}, {4, 1, 0}},  // a zero step is passed over
      {{{1, 0}, {0, 1, 0, A}, {-1, 0}}, {0, 1, 0}},   // the arc through point 1
      {{{1, 0}, {0, 1, 0, A}, {-1, 0}, {-1, 5}, {-1, 6}}, {0, 1, 0}},   // the arc ending at point 2
  };
  for (const Case &c : cases) {
    OwnedTrace t(c.points);
    Point3 p{9, 9, 9};
    ASSERT_EQ(traceGetMiddlePoint(t.t, &p), ST_OK);
    expectXYZ(p, c.middle.x, c.middle.y, c.middle.z);
  }
  OwnedTrace same({{1, 1}, {1, 1}});
  // No step here has a length, so the call succeeds and leaves p as it was. ST_OK alone does not
  // mean that a point was written.
  Point3 p{9, 9, 9};
  ASSERT_EQ(traceGetMiddlePoint(same.t, &p), ST_OK);
  expectXYZ(p, 9, 9, 9);
  OwnedTrace empty(std::vector<P>{});
  EXPECT_EQ(traceGetMiddlePoint(empty.t, &p), ST_BAD_ARGS);
  EXPECT_EQ(traceGetMiddlePoint(nullptr, &p), ST_BAD_ARGS);
}

TEST(TraceMidPointBetween, NodesAndZeroLength) {
  OwnedTrace t({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  const auto n = nodesOf(t.t);
  RingNode *node = nullptr;
  Point3 p, d;
  const Point3 from{2, 0, 0};
  // From (2, 0) to node 3 the way is 2 + 2 long. Half of it ends exactly at the corner (2, 2), and
  // the tie goes to the segment that ends there: node 1 with direction +Y.
  ASSERT_EQ(traceGetMidPointBetween(t.t, n[1], &from, n[3], &node, &p, &d), ST_OK);
  expectXYZ(p, 2, 2, 0);   // the end of the first of two equal segments
  EXPECT_EQ(node, n[1]);
  expectXYZ(d, 0, 1, 0);
  // The way starts at the last node, so it has no length. The result is the point passed in, (2,
  // 0), and not the position of node 3 at (0, 2).
  ASSERT_EQ(traceGetMidPointBetween(t.t, n[3], &from, nullptr, &node, &p, &d), ST_OK);
  expectXYZ(p, 2, 0, 0);   // no length: the given point
  EXPECT_EQ(node, n[3]);
  EXPECT_EQ(traceGetMidPointBetween(nullptr, nullptr, &from, nullptr, &node, &p, &d), ST_NULL_REF);
}

TEST(TraceWalkDistance, AlongChords) {
  OwnedTrace t({{0, 0}, {3, 0}, {3, 4}});
  // node and p carry the position from one call to the next; a null node means the start of the
  // trace.
  RingNode *node = nullptr;
  TracePoint p{};
  // Of the 5, the first segment uses up 3 and the other 2 lead from (3, 0) up to (3, 2). The node
  // reported is the one that starts the segment reached.
  ASSERT_EQ(traceWalkDistance(t.t, 5.0, &node, &p), 1);
  EXPECT_EQ(node, nodesOf(t.t)[1]);
  EXPECT_NEAR(p.y, 2.0, 1e-12);
  // Walk on from there.
  ASSERT_EQ(traceWalkDistance(t.t, 1.5, &node, &p), 1);
  EXPECT_NEAR(p.y, 3.5, 1e-12);
  // Beyond the end: the last point.
  ASSERT_EQ(traceWalkDistance(t.t, 50.0, &node, &p), 1);
  EXPECT_EQ(node, nodesOf(t.t)[2]);
  EXPECT_EQ(p.y, 4.0);
  // At the last node nothing is walked.
  EXPECT_EQ(traceWalkDistance(t.t, 1.0, &node, &p), 0);
  // Set back to null because the old node belongs to another ring.
  node = nullptr;
  OwnedTrace same({{1, 1}, {1, 1}});
  EXPECT_EQ(traceWalkDistance(same.t, 1.0, &node, &p), 0);
  EXPECT_EQ(traceWalkDistance(nullptr, 1.0, &node, &p), 0);
}

// ---------------------------------------------------------------------------------------------
// Planes and shape

TEST(TracePlaneNormal, Cases) {
  struct Case {
    const char *name;
    std::vector<P> points;
    int status, planar;
    Point3 normal;
  };
  // Two points alone span no plane, so a line gets its normal from the coordinate that stays
  // constant: y gives +Y, z gives +Z. The X axis line has both constant and is ST_COLLINEAR,
  // whereas three points in a row are ST_DEGENERATE. The tilted normal is (1, 0, 0) x (0, 1, 1) =
  // (0, -1, 1), scaled to length 1.
  const Case cases[] = {
      {"XZ line", {{0, 5, 0}, {2, 5, 3}}, ST_OK, 1, {0, 1, 0}},
      {"XY line", {{0, 0, 2}, {2, 1, 2}}, ST_OK, 1, {0, 0, 1}},
      {"X axis line", {{0, 0, 0}, {5, 0, 0}}, ST_COLLINEAR, 0, {}},
      {"coincident pair", {{1, 1, 1}, {1, 1, 1}}, ST_COLLINEAR, 0, {}},
      {"square ccw", kSquareCCW, ST_OK, 1, {0, 0, 1}},
      {"square cw", kSquareCW, ST_OK, 1, {0, 0, -1}},
      {"tilted triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}, ST_OK, 1, {0, -kS, kS}},
      {"not planar", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}}, ST_OK, 0, {}},
      {"collinear", {{0, 0}, {1, 1}, {3, 3}}, ST_DEGENERATE, 0, {}},
      {"one point", {{0, 0}}, ST_DEGENERATE, 0, {}},
  };
  for (const Case &c : cases) {
    OwnedTrace t(c.points);
    // 7 is not a valid answer, so a flag left unwritten shows up on the error rows too.
    int planar = 7;
    Point3 n{0, 0, 0};
    EXPECT_EQ(traceGetPlaneNormal(1e-6, t.t, &planar, &n), c.status) << c.name;
    EXPECT_EQ(planar, c.planar) << c.name;
    if (c.planar) expectXYZ(n, c.normal.x, c.normal.y, c.normal.z);
  }
  int planar;
  Point3 n;
  EXPECT_EQ(traceGetPlaneNormal(1e-6, nullptr, &planar, &n), ST_BAD_ARGS);
}

TEST(TraceCommonPlane, Cases) {
  struct Case {
    const char *name;
    std::vector<P> a, b;
    int flag;
  };
  const std::vector<P> high = {{0, 0, 5}, {2, 0, 5}, {2, 2, 5}, {0, 2, 5}, {0, 0, 5}};
  const std::vector<P> kTilted = {{0, 0, 0}, {2, 0, 0}, {2, 2, 1}, {0, 2, 1}, {0, 0, 0}};   // z = y / 2
  // The two level squares pass although they lie at z = 0 and z = 5, so their directions count and
  // not their heights. The crossing diagonals share the midpoint (0.5, 0.5, 0.5) and span a plane;
  // raising the second by 5 makes them skew.
  const Case cases[] = {
      {"parallel squares at two heights", kSquareCCW, high, 1},
      {"square and a tilted square", kSquareCCW, {{0, 0, 0}, {2, 0, 0}, {2, 2, 2}, {0, 2, 2}, {0, 0, 0}}, 0},
      {"square and a line in its plane", kSquareCCW, {{5, 5, 0}, {6, 7, 0}}, 1},
      {"square and a line above it", kSquareCCW, {{5, 5, 1}, {6, 7, 1}}, 1},   // both level: same normal
      {"tilted square and a line in its plane", kTilted, {{0.5, 0, 0}, {1.5, 2, 1}}, 1},
      // Only the midpoint lies in the plane: the line pierces it.
      {"tilted square and a line through it", kTilted, {{1, 0.5, 1}, {1, 1.5, 0}}, 0},
      {"crossing diagonal lines", {{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {0, 1, 1}}, 1},
      {"skew lines", {{0, 0, 0}, {1, 1, 1}}, {{1, 0, 5}, {0, 1, 6}}, 0},
      {"bent 3D curve and a line", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}}, {{0, 0, 0}, {1, 1, 1}}, 0},
  };
  for (const Case &c : cases) {
    OwnedTrace a(c.a), b(c.b);
    int flag = 7;
    Point3 n{0, 0, 0};
    // Having no common plane is an answer and not an error: the status is ST_OK for each row, and
    // the flag carries the result.
    EXPECT_EQ(traceGetCommonPlane(1e-6, a.t, b.t, &flag, &n), ST_OK) << c.name;
    EXPECT_EQ(flag, c.flag) << c.name;
    if (flag) {
      EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-12) << c.name;
    }
  }
  OwnedTrace a(kSquareCCW);
  int flag;
  Point3 n;
  EXPECT_EQ(traceGetCommonPlane(1e-6, a.t, nullptr, &flag, &n), ST_BAD_ARGS);
}

TEST(TraceIsStraight, Cases) {
  struct Case {
    std::vector<P> points;
    int status, flag;
  };
  // The second point is 5e-7 off in y, about 3.5e-7 from the line and so inside 1e-6; 0.1 off is
  // outside. A trace of length 1e-7 is shorter than the tolerance and gives no direction to test
  // against.
  const Case cases[] = {
      {{{0, 0}, {5, 5}}, ST_OK, 1},
      {{{0, 0}, {1, 1 + 5e-7}, {2, 2}, {5, 5}}, ST_OK, 1},
      {{{0, 0}, {1, 1.1}, {5, 5}}, ST_OK, 0},
      {{{0, 0}, {1e-7, 0}}, ST_DEGENERATE, 0},
      {{{0, 0}}, ST_DEGENERATE, 0},
  };
  for (const Case &c : cases) {
    OwnedTrace t(c.points);
    int flag = 7;
    EXPECT_EQ(traceIsStraight(1e-6, t.t, &flag), c.status);
    EXPECT_EQ(flag, c.flag);
  }
  int flag;
  EXPECT_EQ(traceIsStraight(1e-6, nullptr, &flag), ST_BAD_ARGS);
}

// ---------------------------------------------------------------------------------------------
// Resampling

std::vector<double> xsOf(const Trace *t) {
  std::vector<double> xs;
  for (const TracePoint &p : recordsOf(t)) xs.push_back(p.x);
  return xs;
}

TEST(TraceResample, StepAndCountOnALine) {
  OwnedTrace line({{0, 0, 0, 0x01}, {10, 0, 0, 0x02}});
  struct Case {
    const char *name;
    // Step and count are passed by address so that null can mean not given. One of them is enough,
    // and the step goes first when both are there.
    const double *step;
    const int *count;
    std::vector<double> xs;
  };
  const double s3 = 3, s20 = 20, s2_5 = 2.5;
  const int c4 = 4, c1 = 1, c0 = 0;
  // A step gives floor(length / step) + 1 equal segments: step 3 on length 10 gives 3 + 1 = 4
  // segments of 2.5. A step that divides the length gets the extra one too, so 2.5 gives 5
  // segments of 2. A count is the number of segments, and 0 acts as 1.
  const Case cases[] = {
      {"step 3", &s3, nullptr, {0, 2.5, 5, 7.5, 10}},
      {"count 4", nullptr, &c4, {0, 2.5, 5, 7.5, 10}},
      {"step 20", &s20, nullptr, {0, 10}},
      {"count 1", nullptr, &c1, {0, 10}},
      {"count 0", nullptr, &c0, {0, 10}},
      {"step wins", &s2_5, &c1, {0, 2, 4, 6, 8, 10}},
  };
  for (const Case &c : cases) {
    Trace *out = nullptr;
    ASSERT_EQ(traceResample(line.t, c.step, c.count, &out), ST_OK) << c.name;
    const auto xs = xsOf(out);
    ASSERT_EQ(xs.size(), c.xs.size()) << c.name;
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 1e-12) << c.name;
    // Ends are copied whole, inner points are the second point's record moved.
    const auto pts = recordsOf(out);
    EXPECT_EQ(pts.front().flags, 0x01);
    for (size_t i = 1; i < pts.size(); ++i) EXPECT_EQ(pts[i].flags, 0x02);
    ringFree(&out);
  }
}

TEST(TraceResample, AroundCornersAndArcs) {
  OwnedTrace bent({{0, 0}, {4, 0}, {4, 6}});
  const double step = 3;
  Trace *out = nullptr;
  // The length is 4 + 6 = 10, so step 3 again gives 4 segments of 2.5, measured along the trace.
  // The one from (2.5, 0) uses 1.5 up to the corner and 1 beyond it, ending at (4, 1); the corner
  // itself is not in the result.
  ASSERT_EQ(traceResample(bent.t, &step, nullptr, &out), ST_OK);
  const auto pts = recordsOf(out);
  ASSERT_EQ(pts.size(), 5u);
  const double want[5][2] = {{0, 0}, {2.5, 0}, {4, 1}, {4, 3.5}, {4, 6}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(pts[size_t(i)].x, want[i][0], 1e-12) << i;
    EXPECT_NEAR(pts[size_t(i)].y, want[i][1], 1e-12) << i;
  }
  ringFree(&out);

  // A half circle of radius 5: the points are spread along the chords and stay on the circle
  // within the machining tolerance.
  OwnedTrace semi({{5, 0}, {0, 5, 0, A}, {-5, 0}});
  const int count = 8;
  ASSERT_EQ(traceResample(semi.t, nullptr, &count, &out), ST_OK);
  double tol = 0;
  bsGetTolerance(7, &tol);
  const auto arc = recordsOf(out);
  ASSERT_EQ(arc.size(), 9u);
  for (const TracePoint &p : arc) EXPECT_NEAR(std::hypot(p.x, p.y), 5.0, tol);
  // Of the 9 points the fifth lies halfway, which is the top of the arc.
  EXPECT_NEAR(arc[4].x, 0.0, 1e-9);
  EXPECT_NEAR(arc[4].y, 5.0, tol);
  ringFree(&out);
}

TEST(TraceResample, ErrorsAndTheFinenessLimit) {
  OwnedTrace line({{0, 0}, {10, 0}});
  Trace *out = nullptr;
  // justOver asks for steps so small that the line would need a little more than the limit, and
  // overLimit asks for the same as a count. They probe the bound closely, where tiny and huge
  // overshoot it by far.
  const double zero = 0.0, tiny = 1e-12, justOver = 10.0 / (TRACE_RESAMPLE_MAX_POINTS + 2.0);
  const int negative = -1, huge = 2000000000, overLimit = TRACE_RESAMPLE_MAX_POINTS + 2;
  // A null trace is reported as such even though the step of 0 is invalid too.
  EXPECT_EQ(traceResample(nullptr, &zero, nullptr, &out), ST_NULL_REF);
  EXPECT_EQ(traceResample(line.t, &zero, nullptr, &out), ST_BAD_ARGS);
  EXPECT_EQ(traceResample(line.t, nullptr, &negative, &out), ST_BAD_ARGS);
  EXPECT_EQ(traceResample(line.t, nullptr, nullptr, &out), ST_BAD_ARGS);
  // Billions of points are refused instead of allocated.
  EXPECT_EQ(traceResample(line.t, &tiny, nullptr, &out), ST_BAD_ARGS);
  EXPECT_EQ(traceResample(line.t, nullptr, &huge, &out), ST_BAD_ARGS);
  EXPECT_EQ(traceResample(line.t, &justOver, nullptr, &out), ST_BAD_ARGS);
  EXPECT_EQ(traceResample(line.t, nullptr, &overLimit, &out), ST_BAD_ARGS);
  // None of the refused calls has left a trace in the output.
  EXPECT_EQ(out, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Z ramp, area and centroid

TEST(TraceRampZ, ClosedSquareAndVerticalLine) {
  OwnedTrace square({{0, 0, 7}, {10, 0, 7}, {10, 10, 7}, {0, 10, 7}, {0, 0, 7}});
  // The perimeter is 40, so each side of 10 takes a quarter of the way from 0 to -4. The former z
  // of 7 has no influence.
  ASSERT_EQ(traceRampZ(0.0, -4.0, square.t), ST_OK);
  const double want[] = {0, -1, -2, -3, -4};
  const auto pts = recordsOf(square.t);
  for (size_t i = 0; i < pts.size(); ++i) EXPECT_NEAR(pts[i].z, want[i], 1e-12) << i;

  // No XY extent: nothing to ramp along; the trace is left as it was.
  OwnedTrace vertical({{1, 1, 0}, {1, 1, 5}});
  // The ramp is spread over the length in XY, which is 0 here although the line is 5 long in z.
  EXPECT_EQ(traceRampZ(0.0, -4.0, vertical.t), ST_DEGENERATE);
  EXPECT_EQ(recordsOf(vertical.t)[0].z, 0.0);
  EXPECT_EQ(recordsOf(vertical.t)[1].z, 5.0);
  EXPECT_EQ(traceRampZ(0.0, 1.0, nullptr), ST_NULL_REF);
}

TEST(TraceArea, LinesArcsAndOpenTraces) {
  double tol = 0;
  bsGetTolerance(7, &tol);
  struct Case {
    const char *name;
    std::vector<P> points;
    double area, within;
  };
  // The area carries no sign, so both directions of the square give 4. For arcs the slack is arc
  // length times tolerance, 2 * 2 * pi * tol at radius 2, which bounds the strip between the arc
  // and its chords.
  const Case cases[] = {
      {"ccw square", kSquareCCW, 4.0, 1e-12},
      {"cw square", kSquareCW, 4.0, 1e-12},
      // Arcs count as their stroke at the machining tolerance: a little less than the disc.
      {"circle r 2", {{2, 0}, {-1, std::sqrt(3.0), 0, A}, {-1, -std::sqrt(3.0), 0, A}, {2, 0}}, 4 * kPi,
       2 * 2 * kPi * tol},
      {"half disc", {{-3, 0}, {3, 0}, {0, 3, 0, A}, {-3, 0}}, 4.5 * kPi, 3 * kPi * tol},
  };
  for (const Case &c : cases) {
    OwnedTrace t(c.points);
    double area = -1;
    ASSERT_EQ(traceGetArea(t.t, &area), ST_OK) << c.name;
    EXPECT_NEAR(area, c.area, c.within) << c.name;
  }
  OwnedTrace open({{0, 0}, {2, 0}, {2, 2}});
  double area = -1;
  EXPECT_EQ(traceGetArea(open.t, &area), ST_BAD_ARGS);
  // The output is set to 0 even on failure, replacing the -1.
  EXPECT_EQ(area, 0.0);
  EXPECT_EQ(traceGetArea(nullptr, &area), ST_BAD_ARGS);
}

// The walk takes the segments the segment iterator gives: lines, arcs over one arc point,
// circles over two, and no segment for an arc point left open at the end.
TEST(TraceArea, WalksTheSegmentsOfTheIterator) {
  struct Case {
    const char *name;
    std::vector<P> points;
    double area;
  };
  // Summed as x times the change in y, the right side adds 3 * 2 = 6 and the left side takes away
  // 1 * 2. When the last point is flagged as an arc point, the left side is no segment and 6
  // remains. In the last row a half disc of radius 1 adds pi / 2.
  const Case cases[] = {
      // Off the axis, the closing line's term is not zero: 6 - 2.
      {"square at x 1..3", {{1, 0}, {3, 0}, {3, 2}, {1, 2}, {1, 0}}, 4.0},
      {"square whose last point is an open arc point", {{1, 0}, {3, 0}, {3, 2}, {1, 2}, {1, 0, 0, A}}, 6.0},
      {"square whose closing line follows a half circle",
       {{1, 0}, {3, 0}, {3, 2}, {2, 3, 0, A}, {1, 2}, {1, 0}}, 4.0 + 0.5 * kPi},
  };
  for (const Case &c : cases) {
    OwnedTrace t(c.points);
    double area = -1;
    ASSERT_EQ(traceGetArea(t.t, &area), ST_OK) << c.name;
    EXPECT_NEAR(area, c.area, 0.01) << c.name;
  }
}

TEST(TraceArea, StrokedTermsFollowTheMachiningTolerance) {
  ToleranceGuard guard;
  OwnedTrace circle({{1, 0}, {0, 1, 0, A}, {-1, 0, 0, A}, {1, 0}});
  double coarse = 0, fine = 0;
  ASSERT_EQ(bsSetTolerance(7, 0.01), ST_OK);
  ASSERT_EQ(traceGetArea(circle.t, &coarse), ST_OK);
  ASSERT_EQ(bsSetTolerance(7, 1e-5), ST_OK);
  ASSERT_EQ(traceGetArea(circle.t, &fine), ST_OK);
  // The chords lie inside the circle, so a coarser tolerance cuts off more of its area.
  EXPECT_LT(coarse, fine);
  EXPECT_NEAR(fine, kPi, 2 * kPi * 1e-5);
  ASSERT_EQ(bsSetTolerance(7, 1e-7), ST_OK);
  // The setter takes 1e-7, but measuring arcs with it is refused, and the caller learns this from
  // the status.
  EXPECT_EQ(traceGetArea(circle.t, &fine), ST_BAD_TOLERANCE);
}

TEST(TraceCentroid, ClosedOpenAndDegenerate) {
  double tol = 0;
  bsGetTolerance(7, &tol);
  struct Case {
    const char *name;
    std::vector<P> points;
    Point3 centroid;
    double within;
  };
  // Centroids taken from an area come out at z = 0 even for the square at z = 9, while the single
  // point and the traces without area keep their z. There and back is 4 long, so halfway is the
  // turning point (2, 0, 1). For the half disc 4 * 3 / (3 pi) is 4 / pi.
  const Case cases[] = {
      {"square", {{2, 2, 9}, {6, 2, 9}, {6, 4, 9}, {2, 4, 9}, {2, 2, 9}}, {4, 3, 0}, 1e-12},
      {"cw square", {{2, 2}, {2, 4}, {6, 4}, {6, 2}, {2, 2}}, {4, 3, 0}, 1e-12},
      {"circle", {{6, 1}, {4, 3, 0, A}, {2, 1, 0, A}, {6, 1}}, {4, 1, 0}, 1e-9},
      // Half disc of radius 3 on the X axis: centroid at 4 r / (3 pi) above the diameter.
      {"half disc", {{-3, 0}, {3, 0}, {0, 3, 0, A}, {-3, 0}}, {0, 4.0 / kPi, 0}, 10 * tol},
      {"one point", {{7, 8, 9}}, {7, 8, 9}, 0},
      {"open line", {{0, 0, 1}, {4, 2, 3}}, {2, 1, 2}, 1e-12},
      // Closed but without area: there and back along a line gives the halfway point.
      {"there and back", {{0, 0, 1}, {2, 0, 1}, {0, 0, 1}}, {2, 0, 1}, 1e-12},
  };
  for (const Case &c : cases) {
    OwnedTrace t(c.points);
    Point3 p{-1, -1, -1};
    ASSERT_EQ(traceGetCentroid(t.t, &p), ST_OK) << c.name;
    // The slack of 0 for the single point asks for its exact coordinates.
    EXPECT_NEAR(p.x, c.centroid.x, c.within) << c.name;
    EXPECT_NEAR(p.y, c.centroid.y, c.within) << c.name;
    EXPECT_NEAR(p.z, c.centroid.z, c.within) << c.name;
  }
  Point3 p;
  OwnedTrace empty(std::vector<P>{});
  EXPECT_EQ(traceGetCentroid(empty.t, &p), ST_BAD_ARGS);
  EXPECT_EQ(traceGetCentroid(nullptr, &p), ST_BAD_ARGS);
}

}  // namespace
