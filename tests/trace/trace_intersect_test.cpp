/*
 * Checks trace intersection and splitting from single segments up to whole lists of traces. Small
 * tables with hand-computed places fix the conventions: which parameter and node a crossing gets,
 * what counts as a self crossing, and which points carry the piece flag. Seeded random traces then
 * go through both the indexed searches and plain loops over every pair, and the two results must
 * agree in content and order. Splitting consumes the records that intersecting fills, so many
 * tests run the two in that order on one array. Further tests cover argument errors and, under an
 * allocation limit, that a failed call leaves the caller's traces as they were.
 */
#include "trace/trace_intersect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "core/status.h"
#include "support/alloc_limit.h"
#include "support/trace_build.h"

namespace {

using testsupport::OwnedList;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::expectPoints;
using testsupport::listOf;
using testsupport::nodeAt;
using testsupport::pointsOf;
using testsupport::segmentOf;
using testsupport::traceOf;
using testsupport::tracesOf;

// Flags a point lying on an arc between its ends: {1, 0}, {0, 1, 0, A}, {-1, 0} is one half-circle
// segment of three points, not two lines.
constexpr int A = TRACE_POINT_ARC;
// Expected on both sides of each cut: the last point of one piece and the first point of the next.
constexpr int M = TRACE_POINT_PIECE_START;
// Coordinate of the unit circle at 45 degrees. kH below is the sine of 60 degrees, so (kH, 0.5)
// lies at 30 degrees and (-0.5, kH) at 120.
const double kS = std::sqrt(0.5);
const double kH = std::sqrt(3.0) / 2.0;

// An intersection array for the length of a test.
struct Records {
  ElemArray *array = nullptr;
  // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
  // used in a constructor.
  Records() { EXPECT_EQ(arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &array), ST_OK); }
  ~Records() { arrayFree(array); }
  // The destructor frees the array, so a copy would free it a second time.
  Records(const Records &) = delete;
  Records &operator=(const Records &) = delete;
  int count() const { return array->count; }
  const TraceIntersection &operator[](int i) const { return static_cast<const TraceIntersection *>(array->data)[i]; }
};

// Nodes are compared by identity: `node` counts points from the start of the trace while `index`
// counts segments. The two differ once an arc comes earlier, as an arc segment takes three or four
// points.
void expectPlace(const TracePlace &p, const Trace *trace, int node, double param, int index, double tol = 1e-12) {
  EXPECT_EQ(p.trace, trace);
  EXPECT_EQ(p.node, nodeAt(trace, node));
  EXPECT_NEAR(p.param, param, tol);
  EXPECT_EQ(p.segmentIndex, index);
}

// A full circle is a single segment of four points: start, two arc points, and the start again.
// Its parameter is the fraction of the turn, so (0, 1) is at 0.25 and (-1, 0) at 0.5.
const std::vector<P> kUnitCircle = {{1, 0}, {-0.5, kH, 0, A}, {-0.5, -kH, 0, A}, {1, 0}};
// Closed by repeating the first point, which makes four segments. The place where last and first
// point meet is the seam.
const std::vector<P> kSquare = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
// Segments 0 and 2 are the diagonals and cross at (1, 1). Segments 1 and 3 are the upright sides.
const std::vector<P> kFigureEight = {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}};

// ---------------------------------------------------------------------------------------------
// Segments

TEST(TraceSegmentIntersect, Table) {
  // onA and onB are parameters along each segment, from 0 at its start to 1 at its end. The second
  // pair is read only when count is 2, so the other rows leave it at -1.
  struct Case {
    std::string name;
    std::vector<P> a, b;
    int count;
    Point3 point1;
    double onA1, onB1;
    double onA2 = -1, onB2 = -1;
  };
  // Arc parameters follow the angle. In the row with two arcs, (kH, 0.5) is 30 degrees into the
  // 180 of each arc, hence 1/6, and its mirror image is at 5/6. In the quarter-arc row the same
  // point is 30 of 90 degrees, hence 1/3. The clockwise circle reaches (0, -1) after a quarter
  // turn, so the direction of travel decides the parameter.
  const std::vector<Case> cases = {
      {"lines crossing at their midpoints", {{0, 0, 3}, {2, 0}}, {{1, -1, 5}, {1, 1}}, 1, {1, 0, 3}, 0.5, 0.5},
      {"lines that cross only when extended", {{0, 0}, {1, 0}}, {{2, -1}, {2, 1}}, 0, {}, -1, -1},
      {"collinear lines end to end", {{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, 0, {}, -1, -1},
      {"collinear overlap", {{0, 0}, {4, 0}}, {{1, 0}, {3, 0}}, 2, {1, 0, 0}, 0.25, 0.0, 0.75, 1.0},
      {"line through a circle", {{-2, 0}, {2, 0}}, kUnitCircle, 2, {-1, 0, 0}, 0.25, 0.5, 0.75, 0.0},
      {"line touching a circle", {{-1, 1}, {1, 1}}, kUnitCircle, 1, {0, 1, 0}, 0.5, 0.25},
      {"circle and line swapped", kUnitCircle, {{-1, 1}, {1, 1}}, 1, {0, 1, 0}, 0.25, 0.5},
      {"two arcs crossing twice", {{1, 0}, {0, 1, 0, A}, {-1, 0}}, {{1, 1}, {0, 0, 0, A}, {-1, 1}}, 2,
       {kH, 0.5, 0}, 1.0 / 6.0, 1.0 / 6.0, 5.0 / 6.0, 5.0 / 6.0},
      {"one crossing of two is on the arc: reported first", {{1, 0}, {kS, kS, 0, A}, {0, 1}}, {{-2, 0.5}, {2, 0.5}},
       1, {kH, 0.5, 0}, 1.0 / 3.0, (kH + 2) / 4},
      {"clockwise circle from its start", {{1, 0}, {-0.5, -kH, 0, A}, {-0.5, kH, 0, A}, {1, 0}},
       {{0, -2}, {0, 0}}, 1, {0, -1, 0}, 0.25, 0.5},
      {"a point segment", {{1, 0}}, {{0, 0}, {2, 0}}, 0, {}, -1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace a(c.a), b(c.b);
    const TraceSegment sa = segmentOf(a.t), sb = segmentOf(b.t);
    Point3 p1{}, p2{};
    double u1, w1, u2, w2;
    // Starts at a value no row expects, so a call that forgets to set the count is noticed.
    int count = -1;
    ASSERT_EQ(traceSegmentIntersect(&sa, &sb, &p1, &u1, &w1, &p2, &u2, &w2, &count), ST_OK);
    EXPECT_EQ(count, c.count);
    // The output points and parameters are read only as far as count covers them, since the locals
    // above have no other meaningful value.
    if (c.count >= 1) {
      EXPECT_NEAR(p1.x, c.point1.x, 1e-12);
      EXPECT_NEAR(p1.y, c.point1.y, 1e-12);
      EXPECT_NEAR(u1, c.onA1, 1e-12);
      EXPECT_NEAR(w1, c.onB1, 1e-12);
    }
    if (c.count == 2) {
      EXPECT_NEAR(u2, c.onA2, 1e-12);
      EXPECT_NEAR(w2, c.onB2, 1e-12);
      EXPECT_EQ(p2.z, sb.p0->z);  // the second point carries B's z
    }
    // A single crossing takes its height from A: the first row has A at z = 3 and B at z = 5 and
    // reports 3. Swapping the arguments can therefore change z even where x and y stay the same.
    if (c.count == 1) {
      EXPECT_EQ(p1.z, sa.p0->z);
    }
  }
}

TEST(TraceSegmentGetBBox, Kinds) {
  OwnedTrace line({{1, 2, 3}, {4, -1, 3}}), point({{1, 1}}), arc({{1, 0}, {0, 1, 0, A}, {-1, 0}});
  BBox box;
  const TraceSegment sl = segmentOf(line.t);
  ASSERT_EQ(traceSegmentGetBBox(&sl, &box), ST_OK);
  EXPECT_EQ(box.minX, 1.0);
  EXPECT_EQ(box.maxX, 4.0);
  EXPECT_EQ(box.minY, -1.0);
  EXPECT_EQ(box.maxZ, 3.0);
  const TraceSegment sp = segmentOf(point.t), sa = segmentOf(arc.t);
  ASSERT_EQ(traceSegmentGetBBox(&sp, &box), ST_OK);
  // A one-point segment has no extent and leaves the box unset, although the same box held the
  // line's limits before the call.
  EXPECT_FALSE(bsIsBoxSet(&box));
  ASSERT_EQ(traceSegmentGetBBox(&sa, &box), ST_OK);
  // Only one-sided bounds are asked of an arc: its box must reach the top at y = 1, which neither
  // end point does, but it may be larger than the tightest one.
  EXPECT_GE(box.maxY, 1.0);  // the bulge counts
  EXPECT_LE(box.minX, -1.0);
}

TEST(TraceIntersectionRecords, EndOfASegmentIsTheStartOfTheNext) {
  OwnedTrace a({{0, 0}, {1, 0}, {2, 0}}), b({{5, 5}, {6, 6}});
  const TraceSegment s0 = segmentOf(a.t, 0), s1 = segmentOf(a.t, 1), sb = segmentOf(b.t);
  Records records;
  const Point3 p{1, 0, 0};
  // 1 - 5e-15 is close enough to the end to count as the end, so the place is stored on the
  // following segment, with parameter 0 and index 1. The other side, at 0.5, is kept unchanged.
  ASSERT_EQ(traceAddIntersectionRecord(&p, a.t, &s0, s0.endNode, 1.0 - 5e-15, b.t, &sb, sb.endNode, 0.5,
                                       records.array),
            ST_OK);
  // There is no segment after s1, yet the same rule applies: the place moves to the final node,
  // with an index one past the last segment. Code that reads records must accept such an index.
  ASSERT_EQ(traceAddIntersectionRecord(&p, a.t, &s1, s1.endNode, 1.0, b.t, &sb, sb.endNode, 0.25, records.array),
            ST_OK);
  ASSERT_EQ(records.count(), 2);
  EXPECT_EQ(records[0].kind, 1);
  expectPlace(records[0].first, a.t, 1, 0.0, 1);
  expectPlace(records[0].second, b.t, 0, 0.5, 0);
  expectPlace(records[1].first, a.t, 2, 0.0, 2);  // after the last segment: its end node, index + 1
  // Refused calls report a null reference and add nothing; the record added after them is
  // therefore found at position 2.
  EXPECT_EQ(traceAddIntersectionRecord(&p, nullptr, &s0, s0.endNode, 0.5, b.t, &sb, sb.endNode, 0.5, records.array),
            ST_NULL_REF);
  EXPECT_EQ(traceAddIntersectionRecord(&p, a.t, &s0, nullptr, 0.5, b.t, &sb, sb.endNode, 0.5, records.array),
            ST_NULL_REF);
  EXPECT_EQ(traceAddIntersectionPoint(&p, a.t, nullptr, 0.5, 0, &p, b.t, sb.startNode, 0.5, 0, records.array),
            ST_NULL_REF);
  // This lower-level call does no moving to the next segment: parameter 1.0 stays 1.0, and index 7
  // is kept though the trace has two segments.
  ASSERT_EQ(traceAddIntersectionPoint(&p, a.t, s1.startNode, 0.75, 7, &p, b.t, sb.startNode, 1.0, 3, records.array),
            ST_OK);
  expectPlace(records[2].first, a.t, 1, 0.75, 7);  // stored as given
  expectPlace(records[2].second, b.t, 0, 1.0, 3);
}

TEST(TraceComparePlaces, IndexThenParameter) {
  // Index outranks parameter: 0.9 in segment 1 comes before 0.1 in segment 2. Between b and c the
  // index is equal, so 0.1 against 0.5 decides.
  const TracePlace a{nullptr, nullptr, {}, 0.9, 1}, b{nullptr, nullptr, {}, 0.1, 2}, c{nullptr, nullptr, {}, 0.5, 2};
  EXPECT_EQ(traceComparePlaces(&a, &b), -1);
  EXPECT_EQ(traceComparePlaces(&b, &a), 1);
  EXPECT_EQ(traceComparePlaces(&b, &c), -1);
  EXPECT_EQ(traceComparePlaces(&c, &c), 0);
}

// ---------------------------------------------------------------------------------------------
// Traces

TEST(TraceIntersect, OrderAndEndHits) {
  // A zigzag crossed by a line: records in the order of the zigzag's segments.
  OwnedTrace zigzag({{0, 0}, {1, 2}, {2, 0}, {3, 2}}), line({{-1, 1}, {4, 1}});
  Records records;
  ASSERT_EQ(traceIntersect(zigzag.t, line.t, records.array), ST_OK);
  ASSERT_EQ(records.count(), 3);
  // The line at y = 1 cuts each leg halfway up, at x = 0.5, 1.5 and 2.5, so leg k gives parameter
  // 0.5 and x = 0.5 + k.
  for (int k = 0; k < 3; ++k) {
    expectPlace(records[k].first, zigzag.t, k, 0.5, k);
    EXPECT_NEAR(records[k].second.point.x, 0.5 + k, 1e-12);
    EXPECT_NEAR(records[k].first.point.x, 0.5 + k, 1e-12);
  }

  // A crossing at the end of a segment: both segments report it, at parameter 0 of the second.
  OwnedTrace bent({{0, 0}, {1, 0}, {2, 0}}), cut({{1, -1}, {1, 1}});
  Records ends;
  ASSERT_EQ(traceIntersect(bent.t, cut.t, ends.array), ST_OK);
  ASSERT_EQ(ends.count(), 2);
  // Segment 0 finds the crossing at its parameter 1, which is moved to the start of segment 1;
  // segment 1 finds it at 0 directly. Both records end up equal, and this call keeps both.
  for (int k = 0; k < 2; ++k) {
    expectPlace(ends[k].first, bent.t, 1, 0.0, 1);
    expectPlace(ends[k].second, cut.t, 0, 0.5, 0);
  }

  Records none;
  OwnedTrace far({{10, 10}, {11, 11}});
  ASSERT_EQ(traceIntersect(zigzag.t, far.t, none.array), ST_OK);
  // A null second trace is accepted and adds no records, unlike the null first trace of the
  // self-crossing calls further down.
  ASSERT_EQ(traceIntersect(zigzag.t, nullptr, none.array), ST_OK);
  EXPECT_EQ(none.count(), 0);
}

TEST(TraceIntersect, YesNoTests) {
  OwnedTrace a({{0, 0}, {2, 2}}), b({{0, 2}, {2, 0}}), far({{5, 0}, {6, 0}});
  int flag = -1;
  ASSERT_EQ(traceIntersects(0.0, a.t, b.t, &flag), ST_OK);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(traceIntersects(0.0, a.t, far.t, &flag), ST_OK);
  EXPECT_EQ(flag, 0);

  // A trace on the list never counts as crossing itself.
  OwnedList list({{{5, 0}, {6, 0}}});
  TraceListNode *self = nullptr;
  ASSERT_EQ(traceListCreateNode(traceOf({{0, 0}, {2, 2}}), &self), ST_OK);
  // The tested trace must itself be a member of the list, otherwise the check below would not show
  // that it is skipped.
  bslistAppend(self, &list.list);
  EXPECT_EQ(traceIntersectsList(self->trace, list.list), 0);
  TraceListNode *crossing = nullptr;
  ASSERT_EQ(traceListCreateNode(traceOf({{0, 2}, {2, 0}}), &crossing), ST_OK);
  bslistAppend(crossing, &list.list);
  // Only the new member, which meets the trace at (1, 1), can turn the answer to 1. The answer is
  // the return value itself here, not a status.
  EXPECT_EQ(traceIntersectsList(self->trace, list.list), 1);
  EXPECT_EQ(traceIntersectsList(nullptr, list.list), 0);
}

// A crossing counts only if it is away from the ends of both traces. An inner vertex is not an
// end, so the bent line crossed at (1, 0) gives 1, while the single segment that stops at (1, 0)
// gives 0.
TEST(TraceIntersectsAwayFromEnds, Table) {
  struct Case {
    std::string name;
    std::vector<P> a, b;
    int flag;
  };
  // In the last row the crossing is 0.05 units from the start but at parameter 0.05 / 10 = 0.005,
  // under the 0.01 passed in. It gives 0, so nearness to an end is judged by parameter here, not
  // by distance.
  const std::vector<Case> cases = {
      {"passes touching at their end points", {{0, 0}, {1, 0}, {2, 0}}, {{2, 0}, {3, 0}, {3, 1}}, 0},
      {"crossing in the middle", {{0, 0}, {1, 0}, {2, 0}}, {{1, -1}, {1, 1}}, 1},
      {"one ends on the other's middle", {{0, 0}, {1, 0}, {2, 0}}, {{1, 1}, {1, 0.5}, {1, 0}}, 0},
      {"a single segment ending on the other's middle", {{0, 0}, {1, 0}}, {{1, -1}, {1, 1}}, 0},
      {"crossing near the start of a long first segment", {{0, 0}, {10, 0}, {11, 0}}, {{0.05, -1}, {0.05, 1}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace a(c.a), b(c.b);
    int flag = -1;
    ASSERT_EQ(traceIntersectsAwayFromEnds(0.01, a.t, b.t, &flag), ST_OK);
    EXPECT_EQ(flag, c.flag);
    // The question is symmetric, so each row is asked again with the traces swapped.
    ASSERT_EQ(traceIntersectsAwayFromEnds(0.01, b.t, a.t, &flag), ST_OK);
    EXPECT_EQ(flag, c.flag);
  }
  // `tiny` is 0.001 long, less than the 0.01 given, and is refused as a bad argument rather than
  // reported as not crossing.
  OwnedTrace a({{0, 0}, {1, 0}}), tiny({{0, 0}, {0.001, 0}});
  int flag = -1;
  EXPECT_EQ(traceIntersectsAwayFromEnds(0.01, a.t, tiny.t, &flag), ST_BAD_ARGS);
  EXPECT_EQ(traceIntersectsAwayFromEnds(0.01, a.t, nullptr, &flag), ST_OK);
  EXPECT_EQ(flag, 0);
}

TEST(TraceSelfIntersections, Table) {
  struct Case {
    std::string name;
    std::vector<P> trace;
    int records;
  };
  // The spike's last segment runs back through (1, 0), where the first one ended. The step between
  // them is 1e-7 long, below the 1e-6 limit, so the two count as neighbours and their shared
  // corner is no crossing. With a step of 0.5 they are not neighbours and the touch is recorded.
  // The square shows that meeting at the seam is no crossing either.
  const std::vector<Case> cases = {
      {"closed square", kSquare, 0},
      {"figure eight", kFigureEight, 1},
      {"spike through a very short step", {{0, 0}, {1, 0}, {1, 1e-7}, {1, -1}}, 0},
      {"touching itself", {{0, 0}, {1, 0}, {1, 0.5}, {1, -1}}, 1},
      {"circle", kUnitCircle, 0},
      {"one point", {{0, 0}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace t(c.trace);
    Records records;
    ASSERT_EQ(traceFindSelfIntersections(t.t, records.array), ST_OK);
    EXPECT_EQ(records.count(), c.records);
    int flag = -1;
    ASSERT_EQ(traceHasSelfIntersection(t.t, &flag), ST_OK);
    // The yes/no test has its own entry point, so it is held to the records: set exactly when at
    // least one was found.
    EXPECT_EQ(flag, c.records > 0 ? 1 : 0);
  }
  OwnedTrace eight(kFigureEight);
  Records records;
  ASSERT_EQ(traceFindSelfIntersections(eight.t, records.array), ST_OK);
  ASSERT_EQ(records.count(), 1);
  // The place on the earlier segment comes first and the one on the later segment second, both
  // halfway along their diagonal.
  expectPlace(records[0].first, eight.t, 0, 0.5, 0);
  expectPlace(records[0].second, eight.t, 2, 0.5, 2);
  EXPECT_NEAR(records[0].first.point.x, 1.0, 1e-12);
  EXPECT_EQ(traceFindSelfIntersections(nullptr, records.array), ST_NULL_REF);
  int flag = 0;
  EXPECT_EQ(traceHasSelfIntersection(nullptr, &flag), ST_NULL_REF);
}

TEST(TraceIntersectList, OneRecordPerPlaceAndPair) {
  // Both segments of the bent line meet each cut at (1, 0): the second record of a pair is
  // dropped, the equal point found with the other cut is kept.
  OwnedList list({{{1, -1}, {1, 1}}, {{0, 0}, {1, 0}, {2, 0}}, {{1, -2}, {1, 2}}, {{7, 7}, {8, 8}}});
  Trace *bent = tracesOf(list.list)[1];
  Records records;
  // The array is filled beforehand to show that the list call empties it first: two records come
  // out, not three. traceIntersect, by contrast, appends to what is there.
  const TraceIntersection junk{};
  ASSERT_EQ(arrayAppendElem(&junk, records.array), ST_OK);
  ASSERT_EQ(traceIntersectList(bent, list.list, records.array), ST_OK);
  ASSERT_EQ(records.count(), 2);
  // Records follow the order of the list. The bent line is a member itself and is passed over, and
  // the distant fourth trace adds nothing.
  EXPECT_EQ(records[0].second.trace, tracesOf(list.list)[0]);
  EXPECT_EQ(records[1].second.trace, tracesOf(list.list)[2]);

  // Many touches of one pair: each found twice, kept once.
  std::vector<P> saw;
  // The saw is at y = 0 for odd i and at y = 1 for even i, so it touches the x axis at 1, 3, ...,
  // 99. That is 50 places, each the shared end of two segments.
  for (int i = 0; i <= 100; ++i) saw.push_back(P{double(i), i % 2 ? 0.0 : 1.0});
  OwnedList sawList({saw, {{-1, 0}, {101, 0}}});
  ASSERT_EQ(traceIntersectList(tracesOf(sawList.list)[0], sawList.list, records.array), ST_OK);
  EXPECT_EQ(records.count(), 50);
  for (int k = 0; k < records.count(); ++k) EXPECT_EQ(records[k].first.point.x, 2 * k + 1.0);
  // A null for any of the three arguments is a bad argument here, not a null reference as in the
  // calls that add records.
  EXPECT_EQ(traceIntersectList(nullptr, list.list, records.array), ST_BAD_ARGS);
  EXPECT_EQ(traceIntersectList(bent, nullptr, records.array), ST_BAD_ARGS);
  EXPECT_EQ(traceIntersectList(bent, list.list, nullptr), ST_BAD_ARGS);
}

// ---------------------------------------------------------------------------------------------
// The searches find what trying every pair of segments in order finds.

void bruteIntersect(Trace *a, Trace *b, ElemArray *array) {
  // Segments shorter than 1e-14 are left out, as they have no usable direction or parameter.
  auto usable = [](const TraceSegment &s) {
    double len = 0;
    traceSegmentLength(&s, &len);
    return len >= 1e-14;
  };
  // A null cursor starts the walk. A's segments form the outer loop and B's the inner one, and
  // this nesting defines the order the faster search must reproduce.
  RingNode *ca = nullptr;
  TraceSegment sa{};
  while (traceNextSegment(a, &ca, &sa)) {
    RingNode *cb = nullptr;
    TraceSegment sb{};
    while (traceNextSegment(b, &cb, &sb)) {
      BBox ba, bb;
      traceSegmentGetBBox(&sa, &ba);
      traceSegmentGetBBox(&sb, &bb);
      // Boxes are widened by 1e-6 so that segments that only just touch still pass. The condition
      // is written as the negation of an overlap, so a comparison with a NaN skips the pair.
      // Heights are ignored.
      if (!usable(sa) || !usable(sb) || !(bb.maxX + 1e-6 >= ba.minX && bb.minX - 1e-6 <= ba.maxX &&
                                          bb.maxY + 1e-6 >= ba.minY && bb.minY - 1e-6 <= ba.maxY))
        continue;
      Point3 p[2];
      double u[2], w[2];
      int count = 0;
      traceSegmentIntersect(&sa, &sb, &p[0], &u[0], &w[0], &p[1], &u[1], &w[1], &count);
      // Parameters may lie up to 1e-6 outside 0 to 1, so a crossing exactly at a vertex is not
      // lost to rounding. The cost is that both neighbouring segments may report it.
      for (int k = 0; k < count; ++k)
        if (u[k] > -1e-6 && u[k] < 1.000001 && w[k] > -1e-6 && w[k] < 1.000001)
          traceAddIntersectionRecord(&p[k], a, &sa, ca, u[k], b, &sb, cb, w[k], array);
    }
  }
}

void expectSameRecords(const Records &got, const Records &want) {
  // Must be fatal: the loop below indexes both arrays up to got's count. It ends only this helper,
  // not the calling test.
  ASSERT_EQ(got.count(), want.count());
  for (int k = 0; k < got.count(); ++k) {
    for (auto member : {&TraceIntersection::first, &TraceIntersection::second}) {
      const TracePlace &g = got[k].*member, &w = want[k].*member;
      EXPECT_EQ(g.trace, w.trace);
      EXPECT_EQ(g.node, w.node);
      // Parameters and coordinates are compared exactly, without tolerance. A faster search may
      // change which pairs it tries, but not the arithmetic or the order of the arguments for a
      // pair it keeps.
      EXPECT_EQ(g.param, w.param);
      EXPECT_EQ(g.segmentIndex, w.segmentIndex);
      EXPECT_EQ(g.point.x, w.point.x);
      EXPECT_EQ(g.point.y, w.point.y);
      EXPECT_EQ(g.point.z, w.point.z);
    }
  }
}

// A random walk on a coarse grid with a few arcs: shared vertices, collinear overlaps, end hits.
std::vector<P> randomWalk(std::mt19937 &rng, int n, bool vertical) {
  // Gives 0 to k - 1. The raw generator output is fixed by the C++ standard while the library's
  // distributions are not, so a seed yields the same draws with every standard library.
  auto pick = [&](int k) { return int(rng() % unsigned(k)); };
  std::vector<P> points;
  double x = pick(5), y = pick(5);
  points.push_back(P{x, y});
  for (int i = 0; i < n; ++i) {
    // A vertical walk shifts x by -0.5, 0 or 0.5 per step while y jumps anywhere from 0 to 7,
    // which gives long, steep segments in a narrow band. Otherwise both ends fall on an 8 by 8
    // grid.
    const double nx = vertical ? x + pick(3) * 0.5 - 0.5 : double(pick(8)), ny = double(pick(8));
    // About one step in six becomes an arc, through a point set off from the midpoint by (0.25,
    // -0.5). A step that stays in place is kept a line, since an arc needs two different ends.
    if (pick(6) == 0 && (nx != x || ny != y)) points.push_back(P{(x + nx) / 2 + 0.25, (y + ny) / 2 - 0.5, 0, A});
    x = nx, y = ny;
    points.push_back(P{x, y});
  }
  return points;
}

// Short pieces as raw offsets give them: chained end to end, through one point, overlapping
// on a line, arcs and circles, repeated and single points.
std::vector<std::vector<P>> shortPieces(std::mt19937 &rng, int count, int kind) {
  auto pick = [&](int k) { return int(rng() % unsigned(k)); };
  std::vector<std::vector<P>> pieces;
  double x = 0, y = 0;
  for (int t = 0; t < count; ++t) {
    std::vector<P> v;
    // Two to four points, before the changes made after the switch.
    const int n = 2 + pick(3);
    switch (kind) {
      case 0:  // chained: each starts where the last ended
        v.push_back(P{x, y});
        // x and y are changed inside the braces and outlive the piece, so the next chained piece
        // starts exactly at this end point. Steps are -0.25, 0.25 or 0.75 in x and from -0.5 to
        // 0.5 in y.
        for (int i = 1; i < n; ++i) v.push_back(P{x += pick(3) * 0.5 - 0.25, y += pick(5) * 0.25 - 0.5});
        break;
      case 1:  // all through the origin
        // i = 0 gives the origin, and further points are multiples of one direction. For t = 1
        // that is (0, 0), (-0.5, 0.25), (-1, 0.5). Odd pieces are then reversed, so some end at
        // the origin and others start there.
        for (int i = 0; i < n; ++i) v.push_back(P{(t % 5 - 2) * 0.5 * i, (t % 3 - 1) * 0.5 * i + 0.25 * i * (t % 2)});
        if (t % 2) std::reverse(v.begin(), v.end());
        break;
      case 2:  // overlapping on two lines
        // x is a random multiple of 0.5 up to 2.5, on y = 0 for even t and y = 1 for odd t, so
        // pieces double back on themselves and cover each other.
        for (int i = 0; i < n; ++i) v.push_back(P{double(pick(6)) * 0.5, double(t % 2)});
        break;
      default: {  // arcs and circles, some touching
        // Centres on a 4 by 4 grid with radii 0.5, 1 or 1.5 make equal, concentric and touching
        // circles likely.
        const double cx = pick(4), cy = pick(4), r = 0.5 + pick(3) * 0.5;
        v = {{cx + r, cy}, {cx, cy + r, 0, A}, {cx - r, cy}};
        // One in three becomes a full circle, with its arc points at 120 and 240 degrees as in
        // kUnitCircle.
        if (pick(3) == 0) v = {{cx + r, cy}, {cx - 0.5 * r, cy + kH * r, 0, A}, {cx - 0.5 * r, cy - kH * r, 0, A}, {cx + r, cy}};
        if (pick(2) == 0) v.push_back(P{cx + r, cy - 1});
      }
    }
    // Repeating the last point adds a segment of zero length. The next line cuts about one piece
    // in nine down to a single point, which has no length at all.
    if (pick(5) == 0) v.push_back(v.back());
    if (pick(9) == 0) v.resize(1);
    pieces.push_back(v);
  }
  return pieces;
}

TEST(TraceIntersect, SameAsEveryPairInOrder) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Both traces are separate declarators, which are initialised left to right, so a always draws
    // from the generator before b. As arguments of one call their order would be unspecified.
    OwnedTrace a(randomWalk(rng, 5 + round, round % 3 == 0)), b(randomWalk(rng, 3 + round / 2, round % 4 == 0));
    Records fast, slow;
    ASSERT_EQ(traceIntersect(a.t, b.t, fast.array), ST_OK);
    bruteIntersect(a.t, b.t, slow.array);
    expectSameRecords(fast, slow);
  }
}

// Many traces against one: each flag is whether trying every pair finds a crossing, whatever
// the traces' size (a crowd of short walks, a long one, a point, none).
TEST(TraceIntersectsEach, SameAsEveryPair) {
  std::mt19937 rng(13);
  OwnedTrace b(randomWalk(rng, 40, true));
  std::deque<OwnedTrace> owned;   // stays in place as it grows
  // Walks of 1 to 4 steps, with every tenth one 80 steps long, so that traces of very different
  // sizes share one call.
  for (int k = 0; k < 60; ++k) owned.emplace_back(randomWalk(rng, k % 10 == 9 ? 80 : 1 + k % 4, k % 5 == 0));
  owned.emplace_back(std::vector<P>{{20, 20}, {21, 21}});
  owned.emplace_back(std::vector<P>{{1, 1}});
  std::vector<Trace *> traces;
  for (const OwnedTrace &t : owned) traces.push_back(t.t);
  // A null entry is allowed and must get flag 0. It takes up its place in the flags like any other
  // trace.
  traces.push_back(nullptr);
  std::vector<int> flags(traces.size(), -1);
  ASSERT_EQ(traceIntersectsEach(b.t, int(traces.size()), traces.data(), flags.data()), ST_OK);
  int crossing = 0;
  for (size_t k = 0; k < traces.size(); ++k) {
    SCOPED_TRACE("trace " + std::to_string(k));
    Records all;
    // Here the many traces take the role of A and b that of B. For the null entry nothing is added
    // and the expected flag stays 0.
    if (traces[k]) bruteIntersect(traces[k], b.t, all.array);
    EXPECT_EQ(flags[k], all.count() > 0 ? 1 : 0);
    crossing += flags[k];
  }
  // Keeps the comparison from being empty: more than 10 traces must cross, and at least four must
  // stay clear, one more than the three special ones added at the end.
  EXPECT_GT(crossing, 10);
  EXPECT_LT(crossing, int(traces.size()) - 3);
  // A null array is an error only when traces are expected in it; with a count of 0 both arrays
  // may be null.
  EXPECT_EQ(traceIntersectsEach(b.t, 1, nullptr, flags.data()), ST_BAD_ARGS);
  EXPECT_EQ(traceIntersectsEach(b.t, 0, nullptr, nullptr), ST_OK);
}

// The same where the boxes cannot be filed in cells of a useful size: one very long trace spreads
// them over a span so wide that they crowd into a few cells (with many short traces among B's
// segments, more than the cells can serve), or a trace runs to an infinite point.
TEST(TraceIntersectsEach, SameAsEveryPairOverAWideSpanOrAnInfinitePoint) {
  struct Case {
    const char *name;
    int steps;   // of B
    int clear;   // short traces among B's segments
    // One extra trace put last, whose far end stretches the span of all the boxes.
    std::vector<P> odd;
  };
  const Case cases[] = {{"long trace", 40, 0, {{3, 3.5}, {1e9, 3.5}}},
                        {"long trace, many short traces", 140, 1000, {{3, 3.5}, {1e9, 3.5}}},
                        {"infinite point", 40, 0, {{3, 3}, {HUGE_VAL, 3}}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(19);
    OwnedTrace b(randomWalk(rng, c.steps, true));
    std::deque<OwnedTrace> owned;
    for (int k = 0; k < 60; ++k) owned.emplace_back(randomWalk(rng, 1 + k % 6, k % 5 == 0));
    // Tiny segments of about 0.006 units, in rows of 50. With 1000 of them there are 20 rows,
    // covering roughly 0.13 to 7.8 in x and 0.29 to 7.6 in y, the area the walks use.
    for (int k = 0; k < c.clear; ++k) {
      const double x = 0.13 + (k % 50) * 0.157, y = 0.29 + (k / 50) * 0.383;
      owned.emplace_back(std::vector<P>{{x, y}, {x + 0.005, y + 0.003}});
    }
    owned.emplace_back(c.odd);
    std::vector<Trace *> traces;
    for (const OwnedTrace &t : owned) traces.push_back(t.t);
    std::vector<int> flags(traces.size(), -1);
    ASSERT_EQ(traceIntersectsEach(b.t, int(traces.size()), traces.data(), flags.data()), ST_OK);
    int crossing = 0;
    // Stops before the last trace: c.odd is there for its effect on the others, and its own flag
    // is not compared.
    for (size_t k = 0; k + 1 < traces.size(); ++k) {
      SCOPED_TRACE("trace " + std::to_string(k));
      Records all;
      bruteIntersect(traces[k], b.t, all.array);
      EXPECT_EQ(flags[k], all.count() > 0 ? 1 : 0);
      crossing += flags[k];
    }
    EXPECT_GT(crossing, 10);
  }
}

// Long traces beside B crossing it in one segment only, between traces that stay clear: the
// flag goes to the crossing trace wherever its crossing segment lies among its neighbours.
TEST(TraceIntersectsEach, OneCrossingSegmentAmongManyFlagsItsTraceOnly) {
  struct Case {
    int segments;  // of the crossing trace
    int at;        // its segment that crosses
  };
  // The counts lie just below, at and just above 8, and just above 16, with the crossing in the
  // first, an inner or the last segment.
  const Case cases[] = {{1, 0}, {7, 0}, {7, 6}, {8, 3}, {9, 7}, {9, 8}, {17, 8}, {17, 16}, {40, 23}};
  std::vector<P> line;
  // B is 100 unit segments along y = 0, so each trace beside it runs past many of them.
  for (int i = 0; i <= 100; ++i) line.push_back(P{double(i), 0.0});
  OwnedTrace b(line);
  for (const Case &c : cases) {
    SCOPED_TRACE("segments " + std::to_string(c.segments) + ", crossing " + std::to_string(c.at));
    // Steps of 0.6 along y = 0.5, clear of B; the crossing one drops to y = -0.5 and stays there.
    auto beside = [](int segments, double x0, int at) {
      std::vector<P> points;
      for (int i = 0; i <= segments; ++i) points.push_back(P{x0 + 0.6 * i, i > at ? -0.5 : 0.5});
      return points;
    };
    std::deque<OwnedTrace> owned;
    owned.emplace_back(beside(5, 1.1, 99));
    // Starts at 1.1 + 0.6 * 5 = 4.1, where the first trace ended, and the third starts where this
    // one stops in x. The crossing segment may therefore be right beside a neighbour that must
    // keep flag 0.
    owned.emplace_back(beside(c.segments, 1.1 + 0.6 * 5, c.at));
    owned.emplace_back(beside(11, 1.1 + 0.6 * c.segments + 3.0, 99));
    std::vector<Trace *> traces;
    for (const OwnedTrace &t : owned) traces.push_back(t.t);
    std::vector<int> flags(traces.size(), -1);
    ASSERT_EQ(traceIntersectsEach(b.t, int(traces.size()), traces.data(), flags.data()), ST_OK);
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 0}));
  }
}

// The self crossings found by trying every pair at least two segments apart in order, with the
// first and last segments at least `minLength` long as the seam.
void everySelfPair(Trace *t, double minLength, ElemArray *array) {
  TraceSegment firstLong{}, lastLong{};
  // Without a segment of at least minLength this ends the helper with a failure, so callers must
  // rule such traces out first.
  ASSERT_EQ(traceGetFirstSegment(minLength, t, &firstLong), ST_OK);
  ASSERT_EQ(traceGetLastSegment(minLength, t, &lastLong), ST_OK);
  RingNode *cr = nullptr;
  TraceSegment r{};
  while (traceNextSegment(t, &cr, &r)) {
    // The inner walk goes on from a copy of r's cursor and segment, so it visits only later
    // segments and each pair comes up once.
    RingNode *cs = cr;
    TraceSegment s = r;
    while (traceNextSegment(t, &cs, &s)) {
      double lr = 0, ls = 0;
      traceSegmentLength(&r, &lr);
      traceSegmentLength(&s, &ls);
      BBox br, bs;
      traceSegmentGetBBox(&r, &br);
      traceSegmentGetBBox(&s, &bs);
      // Adjacent segments share a vertex and would always meet there, so pairs need an index
      // difference of at least 2.
      if (s.index < r.index + 2 || lr < 1e-14 || ls < 1e-14 ||
          !(bs.maxX + 1e-6 >= br.minX && bs.minX - 1e-6 <= br.maxX && bs.maxY + 1e-6 >= br.minY &&
            bs.minY - 1e-6 <= br.maxY))
        continue;
      Point3 p[2];
      double u[2], v[2];
      int count = 0;
      traceSegmentIntersect(&r, &s, &p[0], &u[0], &v[0], &p[1], &u[1], &v[1], &count);
      for (int k = 0; k < count; ++k) {
        if (!(u[k] > -1e-6 && u[k] < 1.000001 && v[k] > -1e-6 && v[k] < 1.000001)) continue;
        // The end of r meets the start of s. If only segments too short to count lie between them,
        // this is an ordinary corner, and the break drops the rest of the pair too. Otherwise the
        // touch is recorded below.
        if (std::fabs(u[k] - 1) <= 1e-6 && std::fabs(v[k]) <= 1e-6) {
          if (traceIsNextLongSegment(1e-6, t, &r, &s)) break;
        } else if (std::fabs(u[k]) <= 1e-6 && std::fabs(v[k] - 1) <= 1e-6 && traceSegmentsEqual(&r, &firstLong) &&
                   traceSegmentsEqual(&s, &lastLong)) {
          break;
        }
        // Places stay on the segments where they were found. A crossing at parameter 1 is not
        // moved to the next segment, as traceAddIntersectionRecord would do.
        traceAddIntersectionPoint(&p[k], t, r.startNode, u[k], r.index, &p[k], t, s.startNode, v[k], s.index, array);
      }
    }
  }
}

TEST(TraceSelfIntersections, SameAsEveryPairInOrder) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    OwnedTrace t(randomWalk(rng, 4 + round, round % 3 == 0));
    Records fast, slow;
    ASSERT_EQ(traceFindSelfIntersections(t.t, fast.array), ST_OK);
    // The seam is taken between segments at least 1e-6 long when records are collected. The yes/no
    // test is compared with 1e-14 instead, so the two references are not interchangeable.
    everySelfPair(t.t, 1e-6, slow.array);
    expectSameRecords(fast, slow);
  }
}

// The test on short pieces (three and four points, closed ones, arcs) and on long ones of
// chained short pieces or all through one point.
TEST(TraceSelfIntersections, TestSameAsEveryPair) {
  std::mt19937 rng(3);
  int crossing = 0;
  for (int round = 0; round < 160; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<P> points;
    // The first 120 rounds take walks of 2 to 4 steps, and every fifth one is closed by repeating
    // its first point. The last 40 join 8 to 37 pieces into one trace, alternating between chained
    // pieces and pieces through the origin.
    if (round < 120) {
      points = randomWalk(rng, 2 + round % 3, round % 4 == 0);
      if (round % 5 == 0) points.push_back(points.front());
    } else {
      for (const std::vector<P> &piece : shortPieces(rng, 8 + round % 30, round % 2))
        for (const P &q : piece) points.push_back(P{q.x, q.y});
    }
    OwnedTrace t(points);
    int flag = -1;
    ASSERT_EQ(traceHasSelfIntersection(t.t, &flag), ST_OK);
    TraceSegment first{};
    // Fewer than four points cannot hold two line segments that are two apart, so the answer must
    // be 0. The second condition also keeps everySelfPair from failing on a trace without any
    // length.
    if (ringCount(t.t) < 4 || traceGetFirstSegment(1e-14, t.t, &first) != ST_OK) {
      EXPECT_EQ(flag, 0);
      continue;
    }
    Records all;
    everySelfPair(t.t, 1e-14, all.array);
    EXPECT_EQ(flag, all.count() > 0 ? 1 : 0);
    crossing += flag;
  }
  EXPECT_GT(crossing, 40);
}

// ---------------------------------------------------------------------------------------------
// Splitting

TEST(TraceSplitAtIntersections, OpenLineAtOneCrossing) {
  // The line's end already carries a piece flag from the start. It is no cut, so splitting must
  // clear that flag and keep the wall flag beside it.
  OwnedTrace line({{0, 0}, {2, 0, 0, TRACE_POINT_PIECE_START | TRACE_POINT_WALL}}), cut({{1, -1}, {1, 1}});
  Records records;
  ASSERT_EQ(traceIntersect(line.t, cut.t, records.array), ST_OK);
  OwnedList pieces;
  ASSERT_EQ(traceSplitAtIntersections(records.array, line.t, &pieces.list), ST_OK);
  const std::vector<Trace *> t = tracesOf(pieces.list);
  ASSERT_EQ(t.size(), 2u);
  expectPoints(t[0], {{0, 0}, {1, 0, 0, M}});
  expectPoints(t[1], {{1, 0, 0, M}, {2, 0, 0, TRACE_POINT_WALL}});
  EXPECT_EQ(pointsOf(line.t)[1].flags, TRACE_POINT_WALL);  // 0x40 cleared in the trace too

  // Not named: one copy of the whole trace.
  OwnedTrace other({{5, 5}, {6, 6}});
  // A trace with no place in the records still yields output, so a caller can collect the results
  // for many traces without checking which were crossed.
  OwnedList copy;
  ASSERT_EQ(traceSplitAtIntersections(records.array, other.t, &copy.list), ST_OK);
  ASSERT_EQ(tracesOf(copy.list).size(), 1u);
  expectPoints(tracesOf(copy.list)[0], {{5, 5}, {6, 6}});
  // A null trace is accepted with nothing to do, while a null output list is an error.
  EXPECT_EQ(traceSplitAtIntersections(records.array, nullptr, &copy.list), ST_OK);
  EXPECT_EQ(traceSplitAtIntersections(records.array, other.t, nullptr), ST_BAD_ARGS);
}

TEST(TraceSplitAtIntersections, ClosedTraces) {
  // Two crossings on opposite sides of a square: the piece through the seam is joined.
  OwnedTrace square(kSquare), cut({{1, -1}, {1, 3}});
  Records records;
  ASSERT_EQ(traceIntersect(square.t, cut.t, records.array), ST_OK);
  OwnedList pieces;
  // The cuts are at parameter 0.5 of segments 0 and 2. The stretch before the first cut and the
  // one after the last meet at (0, 0), so they become one piece with that corner taken once.
  ASSERT_EQ(traceSplitAtIntersections(records.array, square.t, &pieces.list), ST_OK);
  std::vector<Trace *> t = tracesOf(pieces.list);
  ASSERT_EQ(t.size(), 2u);
  expectPoints(t[0], {{1, 0, 0, M}, {2, 0}, {2, 2}, {1, 2, 0, M}});
  expectPoints(t[1], {{1, 2, 0, M}, {0, 2}, {0, 0}, {1, 0, 0, M}});

  // A single crossing: two pieces, no seam join.
  OwnedTrace once({{1, -1}, {1, 1}});
  Records one;
  ASSERT_EQ(traceIntersect(square.t, once.t, one.array), ST_OK);
  OwnedList two;
  // With one cut the square opens at the seam: both pieces keep (0, 0) as an unflagged end, and
  // joining them would only give the whole square again.
  ASSERT_EQ(traceSplitAtIntersections(one.array, square.t, &two.list), ST_OK);
  t = tracesOf(two.list);
  ASSERT_EQ(t.size(), 2u);
  expectPoints(t[0], {{0, 0}, {1, 0, 0, M}});
  expectPoints(t[1], {{1, 0, 0, M}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
}

TEST(TraceSplitAtIntersections, EqualPlacesAndArcs) {
  // Both segments of the bent line report (1, 0): a one-point piece lies between the places.
  OwnedTrace bent({{0, 0}, {1, 0}, {2, 0}}), cut({{1, -1}, {1, 1}});
  Records records;
  ASSERT_EQ(traceIntersect(bent.t, cut.t, records.array), ST_OK);
  OwnedList pieces;
  ASSERT_EQ(traceSplitAtIntersections(records.array, bent.t, &pieces.list), ST_OK);
  std::vector<Trace *> t = tracesOf(pieces.list);
  // The two records name the same place, and they are not merged before cutting. Callers must
  // therefore expect one-point pieces.
  ASSERT_EQ(t.size(), 3u);
  expectPoints(t[0], {{0, 0}, {1, 0, 0, M}});
  expectPoints(t[1], {{1, 0, 0, M}});
  expectPoints(t[2], {{1, 0, 0, M}, {2, 0}});

  // A place at 0.3 of a half circle: two arcs, each with a new arc point at its middle.
  OwnedTrace arc({{1, 0}, {0, 1, 0, A}, {-1, 0}});
  // 0.3 of the half circle is an angle of 0.3 pi. The new arc points are halfway along each part:
  // at 0.15 pi for the first, and at (0.3 + 1) / 2 = 0.65 pi for the second.
  const double a = 0.3 * M_PI;
  const Point3 p{std::cos(a), std::sin(a), 0};
  Records place;
  ASSERT_EQ(traceAddIntersectionPoint(&p, arc.t, nodeAt(arc.t, 0), 0.3, 0, &p, cut.t, nodeAt(cut.t, 0), 0.5, 0,
                                      place.array),
            ST_OK);
  OwnedList halves;
  ASSERT_EQ(traceSplitAtIntersections(place.array, arc.t, &halves.list), ST_OK);
  t = tracesOf(halves.list);
  ASSERT_EQ(t.size(), 2u);
  expectPoints(t[0], {{1, 0}, {std::cos(a / 2), std::sin(a / 2), 0, A}, {p.x, p.y, 0, M}});
  expectPoints(t[1], {{p.x, p.y, 0, M}, {std::cos(0.65 * M_PI), std::sin(0.65 * M_PI), 0, A}, {-1, 0}});

  // A place whose node is not in the trace.
  Records stranger;
  OwnedTrace other({{0, 0}, {1, 0}});
  ASSERT_EQ(traceAddIntersectionPoint(&p, arc.t, nodeAt(other.t, 0), 0.3, 0, &p, other.t, nodeAt(other.t, 0), 0.5, 0,
                                      stranger.array),
            ST_OK);
  OwnedList none;
  EXPECT_EQ(traceSplitAtIntersections(stranger.array, arc.t, &none.list), ST_BAD_ARGS);
}

TEST(TraceSplitAtSelfIntersections, FigureEightGivesTwoLoops) {
  OwnedTrace eight(kFigureEight);
  OwnedList pieces;
  // The crossing lies on segments 0 and 2, which gives two cuts in one closed trace. The second
  // loop passes through the seam at (0, 0) and is joined there.
  ASSERT_EQ(traceSplitAtSelfIntersections(eight.t, &pieces.list), ST_OK);
  const std::vector<Trace *> t = tracesOf(pieces.list);
  ASSERT_EQ(t.size(), 2u);
  expectPoints(t[0], {{1, 1, 0, M}, {2, 2}, {2, 0}, {1, 1, 0, M}});
  expectPoints(t[1], {{1, 1, 0, M}, {0, 2}, {0, 0}, {1, 1, 0, M}});

  OwnedTrace square(kSquare);
  OwnedList none;
  // Without a crossing nothing is put out, not even a copy of the trace, unlike
  // traceSplitAtIntersections. The caller has to keep the original in that case.
  ASSERT_EQ(traceSplitAtSelfIntersections(square.t, &none.list), ST_OK);
  EXPECT_EQ(none.list, nullptr);
  EXPECT_EQ(traceSplitAtSelfIntersections(nullptr, &none.list), ST_BAD_ARGS);
}

TEST(TraceListSplit, WithinAndBetweenLists) {
  const std::vector<P> h = {{0, 0}, {2, 0}}, v = {{1, -1}, {1, 1}};
  OwnedList both({h, v});
  // The list is changed in place, and the pieces stand where their trace stood: first both parts
  // of h, then both parts of v.
  ASSERT_EQ(traceListSplitAtIntersections(&both.list), ST_OK);
  std::vector<Trace *> t = tracesOf(both.list);
  ASSERT_EQ(t.size(), 4u);
  expectPoints(t[0], {{0, 0}, {1, 0, 0, M}});
  expectPoints(t[1], {{1, 0, 0, M}, {2, 0}});
  expectPoints(t[2], {{1, -1}, {1, 0, 0, M}});
  expectPoints(t[3], {{1, 0, 0, M}, {1, 1}});

  OwnedList one({h});
  // An uncut trace stays the same object, so a pointer taken before the call still finds it in the
  // list.
  Trace *alone = tracesOf(one.list)[0];
  ASSERT_EQ(traceListSplitAtIntersections(&one.list), ST_OK);
  EXPECT_EQ(tracesOf(one.list), std::vector<Trace *>{alone});

  // Crossings within a list do not count between lists.
  OwnedList a({h, {{0.5, -1}, {0.5, 1}}}), b({v});
  ASSERT_EQ(traceListSplitAtListIntersections(&a.list, &b.list), ST_OK);
  // h is cut once by v, giving two pieces, and the upright at x = 0.5 stays whole. Its crossing
  // with h would have cut both of them had it counted.
  EXPECT_EQ(tracesOf(a.list).size(), 3u);
  EXPECT_EQ(tracesOf(b.list).size(), 2u);

  OwnedList cutting({v}), cut({h, {{5, 5}, {6, 6}}});
  Trace *cutter = tracesOf(cutting.list)[0];
  // Only the second list is cut. The first supplies the crossings and keeps its own trace
  // untouched.
  ASSERT_EQ(traceSplitAtListIntersections(cutting.list, &cut.list), ST_OK);
  EXPECT_EQ(tracesOf(cut.list).size(), 3u);
  EXPECT_EQ(tracesOf(cutting.list), std::vector<Trace *>{cutter});
  expectPoints(tracesOf(cut.list)[2], {{5, 5}, {6, 6}});

  // An empty list is refused as a bad argument by these calls, as is a null cutting list.
  TraceList empty = nullptr;
  EXPECT_EQ(traceListSplitAtIntersections(&empty), ST_BAD_ARGS);
  EXPECT_EQ(traceListSplitAtListIntersections(&a.list, &empty), ST_BAD_ARGS);
  EXPECT_EQ(traceSplitAtListIntersections(nullptr, &cut.list), ST_BAD_ARGS);
}

TEST(TraceListSplit, TracesWithManyAndFewPlacesInEitherOrder) {
  // A line crossed by five uprights: six pieces of the line, two of each upright, whichever
  // comes first in the list.
  const std::vector<P> line = {{0, 0}, {6, 0}};
  for (bool lineFirst : {true, false}) {
    SCOPED_TRACE(lineFirst ? "line first" : "line last");
    std::vector<std::vector<P>> traces;
    if (lineFirst) traces.push_back(line);
    for (int k = 1; k <= 5; ++k) traces.push_back({{double(k), -1}, {double(k), 1}});
    if (!lineFirst) traces.push_back(line);
    OwnedList list(traces);
    ASSERT_EQ(traceListSplitAtIntersections(&list.list), ST_OK);
    const std::vector<Trace *> t = tracesOf(list.list);
    ASSERT_EQ(t.size(), 16u);
    // The 16 pieces are 6 of the line plus 2 for each of 5 uprights. With the line first the
    // uprights start at 6; with the line last their 10 pieces take 0 to 9 and the line starts at
    // 10.
    const size_t lineAt = lineFirst ? 0 : 10, uprightsAt = lineFirst ? 6 : 0;
    expectPoints(t[lineAt], {{0, 0}, {1, 0, 0, M}});
    for (int k = 1; k < 5; ++k) expectPoints(t[lineAt + size_t(k)], {{double(k), 0, 0, M}, {k + 1.0, 0, 0, M}});
    expectPoints(t[lineAt + 5], {{5, 0, 0, M}, {6, 0}});
    for (int k = 1; k <= 5; ++k) {
      expectPoints(t[uprightsAt + 2 * size_t(k - 1)], {{double(k), -1}, {double(k), 0, 0, M}});
      expectPoints(t[uprightsAt + 2 * size_t(k - 1) + 1], {{double(k), 0, 0, M}, {double(k), 1}});
    }
  }
}

// What splitting every trace at the crossings of every pair of traces in order gives.
std::vector<std::vector<P>> pairwiseSplit(const std::vector<std::vector<P>> &a, const std::vector<std::vector<P>> *b) {
  // Works on lists built from the points, so the caller's own lists are free to be split by the
  // call under test.
  OwnedList la(a), lb(b ? *b : std::vector<std::vector<P>>{});
  const std::vector<Trace *> ta = tracesOf(la.list), tb = b ? tracesOf(lb.list) : std::vector<Trace *>{};
  // One array gathers the records of all pairs, and cutting starts only once it is complete. A
  // trace crossed by several others is thus cut at all its places in one go.
  Records records;
  for (size_t i = 0; i < ta.size(); ++i) {
    if (b) {
      for (Trace *t : tb) EXPECT_EQ(traceIntersect(ta[i], t, records.array), ST_OK);
    } else {
      // Within one list each pair is intersected once, with the earlier trace as A.
      for (size_t j = i + 1; j < ta.size(); ++j) EXPECT_EQ(traceIntersect(ta[i], ta[j], records.array), ST_OK);
    }
  }
  std::vector<std::vector<P>> out;
  for (const std::vector<Trace *> *traces : {&ta, &tb}) {
    for (Trace *t : *traces) {
      OwnedList pieces;
      // Uncrossed traces come back as copies, so the result holds every trace in list order, as a
      // list split in place does.
      EXPECT_EQ(traceSplitAtIntersections(records.array, t, &pieces.list), ST_OK);
      for (Trace *piece : tracesOf(pieces.list)) out.push_back(pointsOf(piece));
    }
  }
  return out;
}

TEST(TraceListSplit, SameAsSplittingAtEveryPairOfTraces) {
  // Sparse pieces far apart, then an upright starting just after a line's end listed before one
  // that crosses it just before.
  std::vector<std::vector<P>> sparse;
  // 67 pieces of length 0.1, one every 2.1 units, far above the three traces that matter. Together
  // they make 70 traces.
  for (int k = 0; k < 67; ++k) sparse.push_back({{2.0 + 2.1 * k, 10}, {2.1 + 2.1 * k, 10}});
  // The line added last ends at x = 1, so the upright at 1.05 misses it by 0.05 and the one at
  // 0.95 cuts it. The near miss stands first in the list and must not hide the real crossing.
  sparse.push_back({{1.05, -1}, {1.05, 1}});
  sparse.push_back({{0.95, -1}, {0.95, 1}});
  sparse.push_back({{0, 0}, {1, 0}});
  std::mt19937 rng(5);
  for (int round = 0; round <= 48; ++round) {
    // Every eighth round has 70 pieces, the others 2 to 12. The second list gets the opposite
    // kind, so chained pieces meet arcs, and pieces through the origin meet the overlapping ones.
    const int kind = round % 4, count = round % 8 == 7 ? 70 : 2 + round % 11;
    SCOPED_TRACE("round " + std::to_string(round) + " kind " + std::to_string(kind));
    const std::vector<std::vector<P>> a = round == 48 ? sparse : shortPieces(rng, count, kind),
                                      b = shortPieces(rng, 1 + round % 5, 3 - kind);
    {
      OwnedList list(a);
      ASSERT_EQ(traceListSplitAtIntersections(&list.list), ST_OK);
      std::vector<std::vector<P>> got;
      for (Trace *t : tracesOf(list.list)) got.push_back(pointsOf(t));
      EXPECT_EQ(got, pairwiseSplit(a, nullptr));
    }
    // The first list was split in place above, so both lists are built afresh from the points.
    OwnedList la(a), lb(b);
    ASSERT_EQ(traceListSplitAtListIntersections(&la.list, &lb.list), ST_OK);
    std::vector<std::vector<P>> got;
    for (TraceList l : {la.list, lb.list})
      for (Trace *t : tracesOf(l)) got.push_back(pointsOf(t));
    EXPECT_EQ(got, pairwiseSplit(a, &b));
  }
}

#ifdef SPINDARA_ALLOC_LIMIT
// The segment tables of a 20,000-point trace do not fit: -7, and the caller's traces and lists
// stay as they were.
TEST(TraceIntersect, OutOfMemoryLeavesTheCallersData) {
  // The body reports through its return value: 0 for success, and a different number for each step
  // that fails.
  expectUnderAllocationLimit([]() -> int {
    std::vector<P> zigzag;
    for (int i = 0; i < 20000; ++i) zigzag.push_back({double(i), i % 2 ? 1.0 : -1.0});
    OwnedList list({zigzag, {{0, 0}, {20000, 0}}});
    const std::vector<Trace *> before = tracesOf(list.list);
    Records records;
    int flag = -1;
    // Besides the status, the array must hold no partial result.
    if (traceIntersect(before[0], before[1], records.array) != ST_NO_MEMORY || records.count() != 0) return 1;
    if (traceHasSelfIntersection(before[0], &flag) != ST_NO_MEMORY) return 2;
    if (traceListSplitAtIntersections(&list.list) != ST_NO_MEMORY) return 3;
    // The list must hold the same trace objects in the same order, with their point counts
    // unchanged.
    if (tracesOf(list.list) != before || ringCount(before[0]) != 20000 || ringCount(before[1]) != 2) return 4;
    return 0;
  });
}
#endif

TEST(TraceSplitAtPoint, LinesAndArcs) {
  OwnedTrace line({{0, 0, 0, TRACE_POINT_WALL}, {2, 0}, {2, 2}});
  OwnedList pieces;
  const Point3 p{1, 0, 0};
  // The new point takes over the flags of the node that starts the cut segment, here the wall
  // flag, and adds the piece flag on both sides of the cut.
  ASSERT_EQ(traceSplitAtPoint(line.t, nodeAt(line.t, 0), &p, 0.5, &pieces.list), ST_OK);
  std::vector<Trace *> t = tracesOf(pieces.list);
  ASSERT_EQ(t.size(), 2u);
  expectPoints(t[0], {{0, 0, 0, TRACE_POINT_WALL}, {1, 0, 0, TRACE_POINT_WALL | M}});
  expectPoints(t[1], {{1, 0, 0, TRACE_POINT_WALL | M}, {2, 0}, {2, 2}});

  OwnedTrace arc({{1, 0}, {0, 1, 0, A}, {-1, 0}});
  OwnedList halves;
  const Point3 top{0, 1, 0};
  // The cut falls on the old arc point at (0, 1), which becomes a plain end without the arc flag.
  // Each half gets a new arc point at its own middle, at 45 and 135 degrees.
  ASSERT_EQ(traceSplitAtPoint(arc.t, nodeAt(arc.t, 0), &top, 0.5, &halves.list), ST_OK);
  t = tracesOf(halves.list);
  ASSERT_EQ(t.size(), 2u);
  expectPoints(t[0], {{1, 0}, {kS, kS, 0, A}, {0, 1, 0, M}});
  expectPoints(t[1], {{0, 1, 0, M}, {-kS, kS, 0, A}, {-1, 0}});

  EXPECT_EQ(traceSplitAtPoint(nullptr, nodeAt(arc.t, 0), &top, 0.5, &halves.list), ST_BAD_ARGS);
  EXPECT_EQ(traceSplitAtPoint(arc.t, nodeAt(arc.t, 2), &top, 0.5, &halves.list), ST_BAD_ARGS);  // last node
}

TEST(TraceExtractBetween, ForwardsBackwardsAndRoundTheSeam) {
  OwnedTrace square(kSquare);
  const TracePlace bottom{square.t, nodeAt(square.t, 0), {1, 0, 0}, 0.5, 0};
  const TracePlace top{square.t, nodeAt(square.t, 2), {1, 2, 0}, 0.5, 2};
  Trace *out = nullptr;
  // The first argument gives the direction along the trace: 1 goes forwards and 0 backwards. The
  // points come out in order of travel, without piece flags.
  ASSERT_EQ(traceExtractBetween(1, square.t, &bottom, &top, &out), ST_OK);
  expectPoints(out, {{1, 0}, {2, 0}, {2, 2}, {1, 2}});
  // The result is a new trace that the caller has to free before reusing the pointer.
  ringFree(&out);
  // Backwards from the bottom place the way leads through the seam at (0, 0), up the left side to
  // the top.
  ASSERT_EQ(traceExtractBetween(0, square.t, &bottom, &top, &out), ST_OK);
  expectPoints(out, {{1, 0}, {0, 0}, {0, 2}, {1, 2}});
  ringFree(&out);
  // Forwards from the top round the seam to the bottom; the repeated corner is taken once.
  ASSERT_EQ(traceExtractBetween(1, square.t, &top, &bottom, &out), ST_OK);
  expectPoints(out, {{1, 2}, {0, 2}, {0, 0}, {1, 0}});
  ringFree(&out);

  OwnedTrace arc({{1, 0}, {0, 1, 0, A}, {-1, 0}});
  const TracePlace a1{arc.t, nodeAt(arc.t, 0), {std::cos(0.2 * M_PI), std::sin(0.2 * M_PI), 0}, 0.2, 0};
  const TracePlace a2{arc.t, nodeAt(arc.t, 0), {std::cos(0.6 * M_PI), std::sin(0.6 * M_PI), 0}, 0.6, 0};
  // Both places lie on the same arc, so no stored point is between them to reuse. The arc point is
  // made at the middle, (0.2 + 0.6) / 2 = 0.4 of the half circle.
  ASSERT_EQ(traceExtractBetween(1, arc.t, &a1, &a2, &out), ST_OK);
  expectPoints(out, {{a1.point.x, a1.point.y}, {std::cos(0.4 * M_PI), std::sin(0.4 * M_PI), 0, A},
                     {a2.point.x, a2.point.y}});
  ringFree(&out);

  EXPECT_EQ(traceExtractBetween(1, nullptr, &a1, &a2, &out), ST_BAD_ARGS);
  EXPECT_EQ(traceExtractBetween(1, square.t, &a1, &a2, &out), ST_BAD_ARGS);  // places of another trace
  EXPECT_EQ(out, nullptr);
}

// ---------------------------------------------------------------------------------------------
// List splits whose pieces take over the nodes of their traces

TEST(TraceListSplit, NamedCasesSameAsSplittingAtEveryPair) {
  struct Case {
    const char *name;
    std::vector<std::vector<P>> traces;
  };
  // Several rows start with piece flags already set, on traces that are cut and on one that is
  // not. The pairwise result decides which of these flags must remain.
  const std::vector<Case> cases = {
      {"pieces cut at their ends and vertices",
       {{{0, 0}, {1, 0}, {2, 0}}, {{1, 0}, {1, 1}}, {{2, 0}, {2, -1}, {3, -1}}, {{0, 0}, {0, 1}}}},
      {"many crossings at one point",
       {{{-1, -1}, {1, 1}}, {{-1, 1}, {1, -1}}, {{-1, 0}, {0, 0, 0, M}, {1, 0}}, {{0, -1}, {0, 1}}, {{-1, -0.5}, {1, 0.5}}}},
      {"arcs and circles", {kUnitCircle, {{-2, 0}, {2, 0}}, {{0.5, -2}, {0.5, 2}}, {{1, 0}, {0, 1, 0, A}, {-1, 0}}}},
      {"closed traces cut away from their starts", {kSquare, {{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}}}},
      {"points flagged as piece ends", {{{0, 0, 0, M}, {2, 0, 0, M}, {2, 2}}, {{1, -1, 0, M}, {1, 1, 0, M}}}},
      {"a trace that crosses nothing between two that cross", {{{0, 0}, {2, 0}}, {{5, 5, 0, M}, {6, 6}}, {{1, -1}, {1, 1}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedList list(c.traces);
    ASSERT_EQ(traceListSplitAtIntersections(&list.list), ST_OK);
    std::vector<std::vector<P>> got;
    for (Trace *t : tracesOf(list.list)) got.push_back(pointsOf(t));
    EXPECT_EQ(got, pairwiseSplit(c.traces, nullptr));
  }
}

#ifdef SPINDARA_ALLOC_LIMIT
// Uprights are cut before the line that crosses them all, whose places alone take more than
// 1 MiB (the crossings take less): -7, and every trace keeps its nodes and points, 0x40 too.
TEST(TraceListSplit, OutOfMemoryAfterSomePiecesLeavesTheListAsItWas) {
  expectUnderAllocationLimit([]() -> int {
    // Each upright needs a single cut, while the line, listed last, needs 8500. Memory thus runs
    // out after many traces have been dealt with, and that work has to be undone.
    constexpr int kUprights = 8500;
    std::vector<std::vector<P>> traces;
    for (int k = 0; k < kUprights; ++k) traces.push_back({{double(k), -1, 0, M}, {double(k), 1, 0, M}});
    traces.push_back({{-1, 0, 0, M}, {double(kUprights), 0, 0, M}});
    OwnedList list(traces);
    const std::vector<Trace *> before = tracesOf(list.list);
    std::vector<RingNode *> heads;
    // Remembers the first node of every trace. Equal points alone would not show that a trace got
    // its own nodes back instead of copies.
    for (Trace *t : before) heads.push_back(static_cast<RingNode *>(t->used));
    if (traceListSplitAtIntersections(&list.list) != ST_NO_MEMORY) return 1;
    if (tracesOf(list.list) != before) return 2;
    // pointsOf is compared with the input points, whose piece flags are set, so flags cleared
    // during the attempt must have been restored as well.
    for (size_t k = 0; k < before.size(); ++k)
      if (before[k]->used != heads[k] || pointsOf(before[k]) != traces[k]) return 3;
    return 0;
  });
}
#endif

}  // namespace
