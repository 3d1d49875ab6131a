/*
 * Runs the trace calls on small hand-written traces and compares the results with expected values
 * worked out by hand. Most tests build a ring of points with flatTraceOf, walk or change it
 * through the public calls, and free it at the end with ringFree. Nodes are identified by their
 * position in the ring, so the expected tables hold small indexes instead of pointers. The later
 * tests turn to ownership: who frees a trace, a list node or an attachment after success and after
 * failure. Several of those rely on a leak checker to notice what was left behind.
 */
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/bslist.h"
#include "core/status.h"
#include "trace/trace_arc.h"
#include "support/trace_build.h"

namespace {

using testsupport::flatTraceOf;
using testsupport::nodesOf;
using P = testsupport::FlatP;

// Goes in as the third value of a point in the tables below. One flagged point between two plain
// ones makes an arc, two make a full circle.
constexpr int A = TRACE_POINT_ARC;
constexpr double kPi = 3.14159265358979323846;

// A segment as kind and the indexes of the nodes behind p0..p3 (-1 where unused).
struct Seg {
  int kind;
  std::vector<int> points;
  bool operator==(const Seg &o) const { return kind == o.kind && points == o.points; }
};

// GoogleTest finds this by argument-dependent lookup and prints readable segments when a
// comparison of Seg vectors fails.
std::ostream &operator<<(std::ostream &os, const Seg &s) {
  os << "{kind " << s.kind << ":";
  for (int i : s.points) os << " " << i;
  return os << "}";
}

// Turns the pointers of a segment into node indexes so that it can be compared with a table entry.
// Both startNode and endNode are dereferenced, so the segment must come from a call that
// succeeded.
Seg describe(const TraceSegment &s, const std::vector<RingNode *> &nodes) {
  // Compares addresses, not coordinates. In the closed square, nodes 0 and 4 lie at the same place
  // and must still be told apart.
  auto indexOf = [&](const TracePoint *p) {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i]->data == p) return int(i);
    return -1;
  };
  Seg d{s.kind, {}};
  // Pointers past the used count are left out because the iterators do not write them: after an
  // arc, a line record still holds the arc's p2.
  const int used = s.kind == TRACE_SEG_POINT ? 2 : s.kind == TRACE_SEG_LINE ? 2 : s.kind == TRACE_SEG_ARC ? 3 : 4;
  const TracePoint *p[4] = {s.p0, s.p1, s.p2, s.p3};
  for (int i = 0; i < used; ++i) d.points.push_back(indexOf(p[i]));
  // start and end nodes must be the first and last point of the segment
  EXPECT_EQ(s.startNode->data, p[0]);
  // The last used pointer is the end point: p1 for a line, p2 for an arc, p3 for a circle.
  EXPECT_EQ(s.endNode->data, p[used - 1]);
  return d;
}

// The two directions have separate expectations because on malformed traces they may group the
// same points differently.
struct IterCase {
  std::string name;
  std::vector<P> points;
  std::vector<Seg> forward;
  std::vector<Seg> backward;  // in the order backward iteration yields them
};

std::vector<IterCase> iterCases() {
  const int L = TRACE_SEG_LINE, R = TRACE_SEG_ARC, C = TRACE_SEG_CIRCLE;
  return {
      {"empty", {}, {}, {}},
      {"one point", {{1, 2}}, {{TRACE_SEG_POINT, {0, 0}}}, {{TRACE_SEG_POINT, {0, 0}}}},
      {"polyline", {{0, 0}, {1, 0}, {1, 1}}, {{L, {0, 1}}, {L, {1, 2}}}, {{L, {1, 2}}, {L, {0, 1}}}},
      {"arc", {{1, 0}, {0, 1, A}, {-1, 0}}, {{R, {0, 1, 2}}}, {{R, {0, 1, 2}}}},
      {"full circle", {{1, 0}, {-0.5, 0.8, A}, {-0.5, -0.8, A}, {1, 0}}, {{C, {0, 1, 2, 3}}}, {{C, {0, 1, 2, 3}}}},
      {"line arc line circle",
       {{0, 0}, {1, 0}, {2, 1, A}, {3, 0}, {4, 0}, {5, 1, A}, {6, 0, A}, {4, 0}},
       {{L, {0, 1}}, {R, {1, 2, 3}}, {L, {3, 4}}, {C, {4, 5, 6, 7}}},
       {{C, {4, 5, 6, 7}}, {L, {3, 4}}, {R, {1, 2, 3}}, {L, {0, 1}}}},
      {"closed square",
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
       {{L, {0, 1}}, {L, {1, 2}}, {L, {2, 3}}, {L, {3, 4}}},
       {{L, {3, 4}}, {L, {2, 3}}, {L, {1, 2}}, {L, {0, 1}}}},
      // Malformed traces: the iterators' rules decide what every algorithm sees.
      {"last point flagged", {{0, 0}, {1, 0}, {2, 1, A}}, {{L, {0, 1}}}, {{L, {1, 2}}, {L, {0, 1}}}},
      {"circle missing its end", {{0, 0}, {1, 0}, {2, 1, A}, {3, 0, A}}, {{L, {0, 1}}}, {{R, {1, 2, 3}}, {L, {0, 1}}}},
      {"first point flagged", {{0, 0, A}, {1, 0}, {1, 1}}, {{L, {0, 1}}, {L, {1, 2}}}, {{L, {1, 2}}}},
      {"first point flagged before an arc", {{0, 0, A}, {1, 1, A}, {2, 0}}, {{R, {0, 1, 2}}}, {}},
      {"three flagged points", {{0, 0}, {1, 1, A}, {2, 0, A}, {1, -1, A}, {0, 0}},
       {{C, {0, 1, 2, 3}}, {L, {3, 4}}}, {{C, {1, 2, 3, 4}}, {L, {0, 1}}}},
  };
}

class TraceIteration : public testing::TestWithParam<IterCase> {};

// Walks the trace forward, then backward, each against its own table, and then compares the
// records of both walks where the tables mirror each other.
TEST_P(TraceIteration, ForwardAndBackward) {
  const IterCase &c = GetParam();
  Trace *trace = flatTraceOf(c.points);
  const auto nodes = nodesOf(trace);

  std::vector<Seg> forward;
  std::vector<TraceSegment> forwardRecords;
  // A null cursor asks for the first segment in the direction of the walk; afterwards the cursor
  // carries the position between calls.
  RingNode *cursor = nullptr;
  TraceSegment s{};
  while (traceNextSegment(trace, &cursor, &s)) {
    // Checked before the push, so the size of the vector is the zero-based number of the current
    // segment.
    EXPECT_EQ(s.index, int(forward.size()));
    // The cursor rests on the end node, which is also where the next segment starts.
    EXPECT_EQ(cursor, s.endNode);
    forward.push_back(describe(s, nodes));
    // Stored by value, since the next call overwrites s.
    forwardRecords.push_back(s);
    // Ends the test if the cursor stops advancing; without this bound such a walk would never
    // finish.
    ASSERT_LT(forward.size(), 100u);
  }
  EXPECT_EQ(forward, c.forward);
  // The count follows the forward walk. With the last point flagged it is 1, although the backward
  // walk yields 2 segments.
  EXPECT_EQ(traceCountSegments(trace), int(c.forward.size()));

  std::vector<Seg> backward;
  cursor = nullptr;
  s = TraceSegment{};
  while (tracePrevSegment(trace, &cursor, &s)) {
    // Mirror image of the forward rule: going backward, the cursor rests on the start node.
    EXPECT_EQ(cursor, s.startNode);
    backward.push_back(describe(s, nodes));
    ASSERT_LT(backward.size(), 100u);
  }
  EXPECT_EQ(backward, c.backward);

  // Where both directions agree on the segments, backward numbering counts down to 0 and the
  // records name the same points.
  if (c.backward.size() == c.forward.size() &&
      std::equal(c.forward.begin(), c.forward.end(), c.backward.rbegin())) {
    cursor = nullptr;
    s = TraceSegment{};
    // For the empty trace this starts at -1 and the loop never runs, so the closing check for -1
    // holds there as well.
    int expected = int(forwardRecords.size()) - 1;
    while (tracePrevSegment(trace, &cursor, &s)) {
      const TraceSegment &f = forwardRecords[size_t(expected)];
      EXPECT_EQ(s.index, expected);
      EXPECT_TRUE(traceSegmentsEqual(&s, &f));
      EXPECT_EQ(s.p0, f.p0);
      EXPECT_EQ(s.p1, f.p1);
      // Lines and points leave p2 as it was, so it is compared from arcs upward. The test relies
      // on the circle kind being numbered above the arc kind, and the line and point kinds below
      // it.
      if (s.kind >= TRACE_SEG_ARC) {
        EXPECT_EQ(s.p2, f.p2);
      }
      if (s.kind == TRACE_SEG_CIRCLE) {
        EXPECT_EQ(s.p3, f.p3);
      }
      --expected;
    }
    EXPECT_EQ(expected, -1);
  }
  ringFree(&trace);
}

// GoogleTest does not accept spaces in test names, so "full circle" becomes "full_circle". Case
// names must stay distinct after this replacement.
INSTANTIATE_TEST_SUITE_P(Traces, TraceIteration, testing::ValuesIn(iterCases()),
                         [](const testing::TestParamInfo<IterCase> &param) {
                           std::string name;
                           // The cast matters because isalnum is undefined for negative char
                           // values.
                           for (char ch : param.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// The parameterized suite is registered with the prefix Traces/, so this plain test can use the
// same suite name without a clash.
TEST(TraceIteration, NullTraceYieldsNothingAndUnusedPointersStay) {
  RingNode *cursor = nullptr;
  TraceSegment s{};
  EXPECT_EQ(traceNextSegment(nullptr, &cursor, &s), 0);
  EXPECT_EQ(tracePrevSegment(nullptr, &cursor, &s), 0);
  EXPECT_EQ(traceCountSegments(nullptr), 0);

  Trace *trace = flatTraceOf({{0, 0}, {1, 0}});
  TracePoint sentinel{};
  // A line has no use for p2 and p3. The sentinel shows that the call leaves them alone, so
  // callers must look at kind before they read them.
  s.p2 = s.p3 = &sentinel;
  ASSERT_EQ(traceNextSegment(trace, &cursor, &s), 1);
  EXPECT_EQ(s.p2, &sentinel);
  EXPECT_EQ(s.p3, &sentinel);
  EXPECT_EQ(traceNextSegment(trace, &cursor, &s), 0);  // cursor at the last node: the end
  ringFree(&trace);
}

// Any node of a segment except its end leads to the whole segment: node 2, inside the arc, gives
// the arc that starts at node 1. A node shared by two segments gives the one that starts there, so
// node 1 gives the arc and not the line before it.
TEST(TraceSegments, SegmentAtNodeFromStartOrArcPoint) {
  // line 0-1, arc 1-2-3, full circle 3-4-5-6, line 6-7
  Trace *trace = flatTraceOf({{0, 0}, {1, 0}, {2, 1, A}, {3, 0}, {4, 1, A}, {3, 2, A}, {3, 0}, {5, 0}});
  const auto n = nodesOf(trace);
  struct Case {
    int at;
    int kind;
    int start;
    std::vector<int> points;
    // The call moves the cursor to the end node of the segment found, from where a forward walk
    // can go on.
    int cursorAfter;
  };
  const std::vector<Case> cases = {
      {0, TRACE_SEG_LINE, 0, {0, 1}, 1},          {1, TRACE_SEG_ARC, 1, {1, 2, 3}, 3},
      {2, TRACE_SEG_ARC, 1, {1, 2, 3}, 3},        {3, TRACE_SEG_CIRCLE, 3, {3, 4, 5}, 6},
      {4, TRACE_SEG_CIRCLE, 3, {3, 4, 5}, 6},     {5, TRACE_SEG_CIRCLE, 3, {3, 4, 5}, 6},
      {6, TRACE_SEG_LINE, 6, {6, 7}, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.at);
    RingNode *cursor = n[size_t(c.at)];
    TraceSegment s{};
    ASSERT_EQ(traceGetSegmentAtNode(&cursor, &s), ST_OK);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.startNode, n[size_t(c.start)]);
    // Holds three pointers, so the circle rows list three points; the end of the circle is covered
    // by cursorAfter, which is node 6.
    const TracePoint *p[3] = {s.p0, s.p1, s.p2};
    for (size_t i = 0; i < c.points.size(); ++i) EXPECT_EQ(p[i], n[size_t(c.points[i])]->data);
    EXPECT_EQ(cursor, n[size_t(c.cursorAfter)]);
  }
  RingNode *none = nullptr;
  TraceSegment s{};
  EXPECT_EQ(traceGetSegmentAtNode(&none, &s), ST_BAD_ARGS);
  ringFree(&trace);
}

TEST(TraceSegments, LengthsAndMidPoints) {
  const double r = std::sqrt(0.5);
  // The first segment is a 3-4-5 triangle side. The remaining points all lie on the circle of
  // radius 5 about the origin, which gives the arc and the circle exact reference values.
  Trace *trace = flatTraceOf({{0, 0}, {3, 4}, {4, 3, A}, {0, -5}, {-5, 0, A}, {0, 5, A}, {0, -5}});
  RingNode *cursor = nullptr;
  TraceSegment s{};
  double length = -1;
  Point3 mid{};

  ASSERT_EQ(traceNextSegment(trace, &cursor, &s), 1);  // line
  traceSegmentLength(&s, &length);
  EXPECT_DOUBLE_EQ(length, 5.0);
  traceSegmentGetMidPoint(&s, &mid);
  EXPECT_DOUBLE_EQ(mid.x, 1.5);
  EXPECT_DOUBLE_EQ(mid.y, 2.0);

  ASSERT_EQ(traceNextSegment(trace, &cursor, &s), 1);  // arc (3,4) -> (0,-5) clockwise about the origin
  traceSegmentLength(&s, &length);
  // The start angle is about 0.927 and the end angle -pi/2, so the clockwise sweep is about 2.498
  // and the length about 12.49.
  const double sweep = std::atan2(4.0, 3.0) + kPi / 2;
  EXPECT_NEAR(length, 5.0 * sweep, 1e-9);
  ASSERT_EQ(traceSegmentGetMidPoint(&s, &mid), ST_OK);
  // Clockwise travel lowers the angle, so half the sweep is subtracted: about -0.322, which puts
  // the middle near (4.74, -1.58).
  const double midAngle = std::atan2(4.0, 3.0) - sweep / 2;
  EXPECT_NEAR(mid.x, 5 * std::cos(midAngle), 1e-9);
  EXPECT_NEAR(mid.y, 5 * std::sin(midAngle), 1e-9);

  ASSERT_EQ(traceNextSegment(trace, &cursor, &s), 1);  // full circle of radius 5
  EXPECT_EQ(s.kind, TRACE_SEG_CIRCLE);
  traceSegmentLength(&s, &length);
  EXPECT_NEAR(length, 10 * kPi, 1e-9);
  ASSERT_EQ(traceSegmentGetMidPoint(&s, &mid), ST_OK);  // half a turn from the start
  EXPECT_NEAR(mid.x, 0.0, 1e-9);
  EXPECT_NEAR(mid.y, 5.0, 1e-9);
  // Starts at a value the test never expects, so a call that does not write the count fails the
  // check.
  int count = -1;
  EXPECT_EQ(traceSegmentIsPointOnArc(&s, &mid, &count), ST_OK);
  EXPECT_EQ(count, 4);
  ringFree(&trace);

  Trace *one = flatTraceOf({{r, r}});
  // The old cursor refers to a node of the trace freed just above, so it must be cleared before a
  // walk on another trace.
  cursor = nullptr;
  ASSERT_EQ(traceNextSegment(one, &cursor, &s), 1);
  traceSegmentLength(&s, &length);
  EXPECT_EQ(length, 0.0);
  mid = Point3{7, 7, 7};
  traceSegmentGetMidPoint(&s, &mid);
  EXPECT_EQ(mid.x, 7.0);  // a point segment leaves the output alone
  count = -1;
  traceSegmentIsPointOnArc(&s, &mid, &count);
  EXPECT_EQ(count, 0);
  // Set to a nonzero value first, to show that a null segment makes the call write 0.
  length = 3;
  traceSegmentLength(nullptr, &length);
  EXPECT_EQ(length, 0.0);
  ringFree(&one);
}

// The five segments have lengths 0, 2, 0, 3 and 0. With a tiny tolerance the first long one is
// number 1 and the last is number 3.
TEST(TraceSegments, FirstLastAndNextLongSegmentSkipShortOnes) {
  // zero-length line at both ends, a long line, a zero line, another long line
  Trace *trace = flatTraceOf({{0, 0}, {0, 0}, {2, 0}, {2, 0}, {2, 3}, {2, 3}});
  const auto n = nodesOf(trace);
  TraceSegment first{}, last{};
  ASSERT_EQ(traceGetFirstSegment(1e-14, trace, &first), ST_OK);
  EXPECT_EQ(first.startNode, n[1]);
  // The index counts from the start of the trace and includes the short segments that were
  // skipped.
  EXPECT_EQ(first.index, 1);
  ASSERT_EQ(traceGetLastSegment(1e-14, trace, &last), ST_OK);
  EXPECT_EQ(last.startNode, n[3]);
  EXPECT_EQ(last.endNode, n[4]);
  EXPECT_EQ(last.index, 3);

  // Segment 2 has zero length and is passed over, so segment 3 counts as the next one after
  // segment 1. Swapping the arguments gives 0: the search does not wrap around the ring.
  EXPECT_EQ(traceIsNextLongSegment(1e-14, trace, &first, &last), 1);
  EXPECT_EQ(traceIsNextLongSegment(1e-14, trace, &last, &first), 0);
  // The tolerance applies to the segments after the first argument. That one is 2 long, below 2.5,
  // and the answer is still 1; at 3.5 the segment of length 3 is too short as well.
  EXPECT_EQ(traceIsNextLongSegment(2.5, trace, &first, &last), 1);   // 3 long
  EXPECT_EQ(traceIsNextLongSegment(3.5, trace, &first, &last), 0);

  TraceSegment s{};
  // No segment reaches 10, and that is reported with the same status as a null trace.
  EXPECT_EQ(traceGetFirstSegment(10.0, trace, &s), ST_BAD_ARGS);
  EXPECT_EQ(traceGetLastSegment(10.0, trace, &s), ST_BAD_ARGS);
  EXPECT_EQ(traceGetFirstSegment(0.0, nullptr, &s), ST_BAD_ARGS);
  ringFree(&trace);
}

struct FrameCase {
  std::string name;
  std::vector<P> points;
  Point3 startNormal, endNormal, startTangent, endTangent;
};

// The normal is the tangent turned a quarter counterclockwise, (x, y) to (-y, x). It therefore
// points to the centre on a counterclockwise arc and away from it on a clockwise one. Three
// collinear points define no centre: the call still returns ST_OK but all four vectors are zero.
TEST(TraceSegments, FramesAreLeftNormalsOfTravel) {
  const double h = std::sqrt(0.5);
  const std::vector<FrameCase> cases = {
      {"line +X", {{0, 0}, {2, 0}}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}},
      {"line -Y", {{0, 0}, {0, -3}}, {1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, -1, 0}},
      {"ccw quarter", {{1, 0}, {h, h, A}, {0, 1}}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}},
      {"cw quarter", {{0, 1}, {h, h, A}, {1, 0}}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, -1, 0}},
      {"ccw circle", {{1, 0}, {0, 1, A}, {-1, 0, A}, {1, 0}}, {-1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
      {"collinear arc", {{0, 0}, {1, 0, A}, {2, 0}}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const FrameCase &c : cases) {
    SCOPED_TRACE(c.name);
    Trace *trace = flatTraceOf(c.points);
    RingNode *cursor = nullptr;
    TraceSegment s{};
    ASSERT_EQ(traceNextSegment(trace, &cursor, &s), 1);
    // Filled with 9 so that an expected zero, z included, has to be written by the call.
    Point3 sn{9, 9, 9}, en{9, 9, 9}, st{9, 9, 9}, et{9, 9, 9};
    ASSERT_EQ(traceSegmentGetFrames(&s, &sn, &en, &st, &et), ST_OK);
    const std::pair<Point3, Point3> pairs[] = {
        {sn, c.startNormal}, {en, c.endNormal}, {st, c.startTangent}, {et, c.endTangent}};
    for (const auto &[got, want] : pairs) {
      EXPECT_NEAR(got.x, want.x, 1e-12);
      EXPECT_NEAR(got.y, want.y, 1e-12);
      EXPECT_EQ(got.z, 0.0);
    }
    ringFree(&trace);
  }
}

// The two points differ in z alone, so the segment has no direction in the XY plane. All four
// vectors, the start tangent among them, are expected to be zero in x, y and z.
TEST(TraceSegments, VerticalLineHasOnlyAnUnnormalisedStartTangent) {
  Trace *trace = flatTraceOf({{1, 1}});
  TracePoint top{};
  top.x = 1;
  top.y = 1;
  top.z = 5;
  ringAppend(trace, &top);
  RingNode *cursor = nullptr;
  TraceSegment s{};
  ASSERT_EQ(traceNextSegment(trace, &cursor, &s), 1);
  Point3 sn{9, 9, 9}, en{9, 9, 9}, st{9, 9, 9}, et{9, 9, 9};
  traceSegmentGetFrames(&s, &sn, &en, &st, &et);
  for (const Point3 &v : {sn, en, st, et}) {
    EXPECT_EQ(v.x, 0.0);
    EXPECT_EQ(v.y, 0.0);
    EXPECT_EQ(v.z, 0.0);
  }
  traceSegmentGetFrames(nullptr, &sn, &en, &st, &et);
  EXPECT_EQ(sn.x, 0.0);
  ringFree(&trace);
}

// Each segment is appended with both its end points, so a point shared by two segments appears
// twice in the output. Line, arc and circle add 2, 3 and 4 points, giving 2, 5 and 9.
TEST(TraceSegments, AppendSegmentPointsCopiesPointsAndStoresEndVectors) {
  Trace *trace = flatTraceOf({{0, 0}, {1, 0}, {2, 1, A}, {3, 0}, {4, 1, A}, {3, 2, A}, {3, 0}});
  const Point3 sv{1, 0, 0}, ev{0, 1, 0};
  // Starts null: the first append creates the output trace and later ones extend it.
  Trace *out = nullptr;
  RingNode *cursor = nullptr;
  TraceSegment s{};
  std::vector<size_t> expectedCounts = {2, 5, 9};
  size_t i = 0;
  while (traceNextSegment(trace, &cursor, &s)) {
    traceAppendSegmentPoints(&s, &sv, &ev, &out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(size_t(ringCount(out)), expectedCounts[i++]);
  }
  const auto src = nodesOf(trace);
  const auto copy = nodesOf(out);
  const auto at = [](RingNode *n) { return static_cast<TracePoint *>(n->data); };
  // normals stored in the source: start of each segment gets sv, end gets ev (later segments
  // overwrite the shared end/start point), interior arc points keep theirs
  EXPECT_EQ(at(src[0])->normal.x, 1.0);
  EXPECT_EQ(at(src[1])->normal.x, 1.0);   // end of the line, then start of the arc
  EXPECT_EQ(at(src[2])->normal.x, 0.0);   // arc point untouched
  EXPECT_EQ(at(src[2])->normal.y, 0.0);
  EXPECT_EQ(at(src[6])->normal.y, 1.0);
  // the copies carry the flags and coordinates of the source points in order
  const std::vector<int> order = {0, 1, 1, 2, 3, 3, 4, 5, 6};
  for (size_t k = 0; k < order.size(); ++k) {
    EXPECT_EQ(at(copy[k])->x, at(src[size_t(order[k])])->x);
    EXPECT_EQ(at(copy[k])->flags, at(src[size_t(order[k])])->flags);
  }
  traceAppendSegmentPoints(&s, &sv, &ev, nullptr);  // no address: nothing happens
  ringFree(&out);
  ringFree(&trace);
}

TEST(TracePointIteration, OpenAndClosedWalks) {
  Trace *trace = flatTraceOf({{0, 0}, {1, 0, TRACE_POINT_MARK}, {2, 0}});
  TracePointIter it{trace, static_cast<RingNode *>(trace->used), nullptr};
  Point3 p{};
  int flag = -1;
  std::vector<int> results, flags;
  std::vector<double> xs;
  // Calls a fixed number of times instead of looping on the result, because the last point arrives
  // together with the return value 0.
  for (int i = 0; i < 3; ++i) {
    results.push_back(traceIterNextPoint(&it, &p, &flag));
    flags.push_back(flag);
    xs.push_back(p.x);
  }
  // The result says whether more points follow, not whether one was delivered. A plain while loop
  // on this call would lose the point with x = 2.
  EXPECT_EQ(results, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(flags, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(xs, (std::vector<double>{0, 1, 2}));

  // The closed variant follows the other rule: it returns 1 with each point and 0 once there is
  // none left, so here a while loop sees all three.
  TracePointIter closed{trace, static_cast<RingNode *>(trace->used), nullptr};
  xs.clear();
  while (traceIterNextPointClosed(&closed, &p)) {
    xs.push_back(p.x);
    ASSERT_LT(xs.size(), 10u);
  }
  EXPECT_EQ(xs, (std::vector<double>{0, 1, 2}));

  TracePointIter none{trace, nullptr, nullptr};
  EXPECT_EQ(traceIterNextPoint(&none, &p, &flag), 0);
  EXPECT_EQ(traceIterNextPointClosed(&none, &p), 0);
  ringFree(&trace);

  Trace *one = flatTraceOf({{5, 5}});
  TracePointIter single{one, static_cast<RingNode *>(one->used), nullptr};
  EXPECT_EQ(traceIterNextPointClosed(&single, &p), 1);
  EXPECT_EQ(traceIterNextPointClosed(&single, &p), 0);
  ringFree(&one);
}

TEST(TraceCopy, KeepsEveryFieldButTheTag) {
  Trace *trace = flatTraceOf({{0, 0}, {1, 1, A}, {2, 0}});
  trace->tag = 202;
  // Gives the middle point nonzero data in these fields, so that a copy which dropped one of them
  // would differ.
  auto *rec = static_cast<TracePoint *>(ringGetAt(trace, 1));
  rec->value = 3.5;
  rec->contact1 = {1, 2, 3};
  rec->contact2 = {4, 5, 6};
  rec->normal = {0, 0, 1};
  rec->normal2 = {0, 1, 0};
  // A deliberately invalid address: the call must treat the output as write-only and neither read
  // nor free what it held.
  Trace *copy = reinterpret_cast<Trace *>(1);
  ASSERT_EQ(traceCopy(trace, &copy), ST_OK);
  ASSERT_EQ(ringCount(copy), 3);
  EXPECT_EQ(copy->tag, 0);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::memcmp(ringGetAt(copy, i), ringGetAt(trace, i), sizeof(TracePoint)), 0);
  ringFree(&copy);

  // Pointing the output at a live trace shows that failure sets it to null without freeing the
  // trace, which is still released through its own pointer below.
  copy = trace;
  EXPECT_EQ(traceCopy(nullptr, &copy), ST_BAD_ARGS);
  EXPECT_EQ(copy, nullptr);
  ringFree(&trace);
}

// Wraps a trace in a list node, which then owns it: freeing the node frees the trace. It uses
// EXPECT because the ASSERT macros need a function that returns void.
TraceListNode *nodeWith(Trace *trace, int stamp) {
  TraceListNode *node = nullptr;
  EXPECT_EQ(traceListCreateNode(trace, &node), ST_OK);
  node->stamp = stamp;
  return node;
}

TEST(TraceLists, CopyKeepsWordsAndDeepCopiesTraces) {
  TraceList list = nullptr;
  // A null list is a valid empty list, and -1 stands for no stamp.
  EXPECT_EQ(traceListGetNewestStamp(list), -1);
  TraceListNode *a = nodeWith(flatTraceOf({{0, 0}, {1, 0}}), 4);
  TraceListNode *b = nodeWith(flatTraceOf({{5, 5}}), 9);
  EXPECT_EQ(a->next, a);
  EXPECT_EQ(a->motionType, 0);
  b->userWords[2] = 77;
  b->motionType = 102;
  b->compensation = 203;
  bslistAppend(a, &list);
  bslistAppend(b, &list);
  EXPECT_EQ(traceListGetNewestStamp(list), 9);

  TraceList copy = reinterpret_cast<TraceList>(1);
  ASSERT_EQ(traceListCopy(list, &copy), ST_OK);
  ASSERT_EQ(bslistCount(copy), 2);
  // A list handle is the address of its first node, so a cast is enough to reach it.
  auto *ca = static_cast<TraceListNode *>(copy);
  TraceListNode *cb = ca->next;
  EXPECT_EQ(ca->stamp, 4);
  EXPECT_EQ(cb->stamp, 9);
  EXPECT_EQ(cb->userWords[2], 77);
  EXPECT_EQ(cb->motionType, 102);
  EXPECT_EQ(cb->compensation, 203);
  // The copy has traces of its own, which is why it can be freed here while the original list
  // stays in use.
  EXPECT_NE(ca->trace, a->trace);
  EXPECT_EQ(ringCount(ca->trace), 2);
  traceFreeList(&copy);
  EXPECT_EQ(copy, nullptr);

  copy = list;
  EXPECT_EQ(traceListCopy(nullptr, &copy), ST_BAD_ARGS);
  EXPECT_EQ(copy, nullptr);
  traceFreeList(&list);
  EXPECT_EQ(list, nullptr);

  TraceListNode *node = nullptr;
  EXPECT_EQ(traceListCreateNode(nullptr, &node), ST_NULL_REF);
}

TEST(TraceLists, GroupsAreFreedWithTheirTraces) {
  BsList groups = nullptr;
  // Group g receives g + 1 nodes, so the nested free has to handle inner lists of 1, 2 and 3
  // entries.
  for (int g = 0; g < 3; ++g) {
    // Zero-filled memory leaves the traces member as an empty list; the links are then set by hand
    // to make the group a ring of one.
    auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    group->next = group->prev = group;
    for (int k = 0; k <= g; ++k) bslistAppend(nodeWith(flatTraceOf({{0, 0}, {1, double(k)}}), k), &group->traces);
    bslistAppend(group, &groups);
  }
  auto *single = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  single->next = single->prev = single;
  bslistAppend(nodeWith(flatTraceOf({{0, 0}}), 1), &single->traces);
  EXPECT_EQ(traceFreeRegionRecord(&single), ST_OK);
  EXPECT_EQ(single, nullptr);
  EXPECT_EQ(traceFreeNestList(&groups), ST_OK);  // the leak checker sees anything left
  EXPECT_EQ(groups, nullptr);
}

TEST(TraceLists, AppendTraceTakesTheTraceAlsoWhenItFails) {
  TraceList list = nullptr;
  Trace *first = flatTraceOf({{0, 0}, {1, 0}});
  Trace *second = flatTraceOf({{2, 0}});
  ASSERT_EQ(traceListAppendTrace(first, &list), ST_OK);
  ASSERT_EQ(traceListAppendTrace(second, &list), ST_OK);
  ASSERT_EQ(bslistCount(list), 2);
  auto *head = static_cast<TraceListNode *>(list);
  // The list holds the very trace that was passed in, not a copy, so the caller must not free it
  // afterwards.
  EXPECT_EQ(head->trace, first);
  EXPECT_EQ(head->next->trace, second);
  EXPECT_EQ(head->stamp, 0);

  // Failures free the trace (the leak checker sees one left) and leave the list alone.
  EXPECT_EQ(traceListAppendTrace(flatTraceOf({{3, 0}}), nullptr), ST_BAD_ARGS);
  EXPECT_EQ(traceListAppendTrace(nullptr, &list), ST_NULL_REF);
  EXPECT_EQ(bslistCount(list), 2);

  // Popping takes the head off and links it to itself, so it can be freed without touching the
  // rest of the list.
  TraceListNode *node = bslistPop<TraceListNode>(&list);
  ASSERT_EQ(node, head);
  EXPECT_EQ(node->next, node);
  traceFreeListNode(&node);
  EXPECT_EQ(node, nullptr);
  traceFreeListNode(&node);     // null is ignored
  traceFreeListNode(nullptr);
  EXPECT_EQ(bslistCount(list), 1);
  traceFreeList(&list);
}

// Freeing a trace frees the data its attachments own (the leak checker sees any left) and
// leaves alone what they only refer to; moving the attachments moves that duty.
TEST(TraceAttachments, FreeingATraceFreesOnlyWhatItOwns) {
  // Static because the lambda below must capture nothing to convert to a plain function pointer.
  // It is reset on entry since its value outlives one run of the test.
  static int released = 0;
  released = 0;
  TraceList owned = nullptr;
  bslistAppend(nodeWith(flatTraceOf({{0, 0}, {1, 0}}), 0), &owned);
  TraceList shared = nullptr;
  bslistAppend(nodeWith(flatTraceOf({{5, 5}, {6, 5}}), 0), &shared);
  int counted = 7;

  Trace *trace = flatTraceOf({{0, 0}, {2, 0}});
  // The release function decides ownership: with one, the data is released together with the
  // trace; with null, the trace merely refers to it.
  ASSERT_EQ(traceAttach(trace, 1, owned, traceReleaseAttachedList), ST_OK);
  ASSERT_EQ(traceAttach(trace, 1, shared, nullptr), ST_OK);
  ASSERT_EQ(traceAttach(trace, 3, &counted, [](void *) { ++released; }), ST_OK);
  EXPECT_EQ(traceAttach(nullptr, 1, shared, nullptr), ST_NULL_REF);

  Trace *moved = flatTraceOf({{0, 0}});
  traceMoveAttachments(trace, moved);
  ringFree(&trace);
  // The source has handed over its attachments, so freeing it must release nothing.
  EXPECT_EQ(released, 0);
  // Two of the three were attached under the number 1, so a repeated number adds an entry and does
  // not replace the earlier one.
  EXPECT_EQ(bslistCount(moved->extra), 3);
  ringFree(&moved);
  EXPECT_EQ(released, 1);
  ASSERT_EQ(bslistCount(shared), 1);  // still whole: the trace did not own it
  EXPECT_EQ(ringCount(static_cast<TraceListNode *>(shared)->trace), 2);
  traceFreeList(&shared);
}

TEST(TraceJoin, MovesPointsAndDropsTheJoiningZeroSegment) {
  Trace *dest = flatTraceOf({{0, 0}, {1, 0}});
  Trace *src = flatTraceOf({{1, 0}, {2, 1, A}, {3, 0}});
  ASSERT_EQ(traceJoin(&src, &dest), ST_OK);
  EXPECT_EQ(src, nullptr);
  ASSERT_NE(dest, nullptr);
  // Two points plus three make five, and the repeated (1, 0) is dropped, leaving 4. The arc point
  // therefore moves to position 2 and must keep its flag.
  ASSERT_EQ(ringCount(dest), 4);
  EXPECT_EQ(traceCountSegments(dest), 2);
  EXPECT_EQ(static_cast<TracePoint *>(ringGetAt(dest, 2))->flags, A);
  ringFree(&dest);

  Trace *a = flatTraceOf({{0, 0}});
  Trace *b = flatTraceOf({{0, 0}});
  EXPECT_EQ(traceJoin(&a, &b), ST_OK);  // one point left: the result is freed
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);

  // A missing trace on either side is refused, and the trace that was given stays with the caller,
  // who frees it below.
  Trace *c = flatTraceOf({{0, 0}, {1, 0}});
  Trace *none = nullptr;
  EXPECT_EQ(traceJoin(&none, &c), ST_BAD_ARGS);
  EXPECT_EQ(traceJoin(&c, &none), ST_BAD_ARGS);
  ringFree(&c);
}

// List nodes freed with their lists are reused for new nodes (on any thread, whoever made
// them): a new node is always zero-filled and self-linked but for its trace.
TEST(TraceLists, NewNodesStartCleanAfterFreedOnesOfAnyMaker) {
  auto expectClean = [](const TraceListNode *node, const Trace *trace) {
    EXPECT_EQ(node->next, node);
    EXPECT_EQ(node->prev, node);
    EXPECT_EQ(node->trace, trace);
    EXPECT_EQ(node->stamp, 0);
    for (int w : node->userWords) EXPECT_EQ(w, 0);
    EXPECT_EQ(node->motionType, 0);
    EXPECT_EQ(node->compensation, 0);
  };
  // Sets stamp, motionType, compensation and one user word to nonzero values, so a recycled node
  // that was not cleared would fail expectClean.
  auto dirtyList = [] {
    TraceList list = nullptr;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(traceListAppendTrace(flatTraceOf({{0, 0}, {double(i + 1), 0}}), &list), ST_OK);
      // The list is circular, so the node before the head is the one just appended.
      auto *node = static_cast<TraceListNode *>(list)->prev;
      node->stamp = 7;
      node->userWords[4] = -1;
      node->motionType = 3;
      node->compensation = 204;
    }
    // A node made by hand, as callers outside the module do.
    auto *own = static_cast<TraceListNode *>(std::calloc(1, sizeof(TraceListNode)));
    own->next = own->prev = own;
    own->trace = flatTraceOf({{0, 0}, {0, 1}});
    own->stamp = 9;
    bslistAppend(own, &list);
    return list;
  };
  TraceList list = dirtyList();
  EXPECT_EQ(traceFreeList(&list), ST_OK);
  EXPECT_EQ(list, nullptr);
  std::vector<TraceListNode *> made;
  // The freed list had four nodes and six are requested, which goes beyond what recycling could
  // supply. They all stay alive until the loop ends, so no node can be handed out twice.
  for (int i = 0; i < 6; ++i) {
    Trace *trace = flatTraceOf({{0, 0}, {1, 1}});
    TraceListNode *node = nullptr;
    ASSERT_EQ(traceListCreateNode(trace, &node), ST_OK);
    expectClean(node, trace);
    made.push_back(node);
  }
  // Iterates by reference so that the call clears the pointer held in the vector, which the next
  // check reads.
  for (TraceListNode *&node : made) traceFreeListNode(&node);
  EXPECT_EQ(made[0], nullptr);

  // Lists made on one thread and freed on another; each thread's spare nodes go with it.
  TraceList fromThread = nullptr;
  std::thread maker([&] { fromThread = dirtyList(); });
  // Joining before the second thread starts makes the write to fromThread visible to it without a
  // lock.
  maker.join();
  std::thread freer([&] {
    EXPECT_EQ(traceFreeList(&fromThread), ST_OK);
    Trace *trace = flatTraceOf({{0, 0}, {2, 0}});
    TraceListNode *node = nullptr;
    // A failing ASSERT leaves just this lambda, not the whole test.
    ASSERT_EQ(traceListCreateNode(trace, &node), ST_OK);
    expectClean(node, trace);
    traceFreeListNode(&node);
  });
  freer.join();
  EXPECT_EQ(fromThread, nullptr);
  // An empty list and a missing list address are both accepted here, unlike traceListCopy, which
  // rejects a null list.
  TraceList none = nullptr;
  EXPECT_EQ(traceFreeList(&none), ST_OK);
  EXPECT_EQ(traceFreeList(nullptr), ST_OK);
}

}  // namespace
