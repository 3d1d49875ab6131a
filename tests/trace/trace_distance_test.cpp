/*
 * Runs the trace distance queries on small hand-computed shapes and checks the status, the
 * distance and where on each trace it was found. The queries go from coarse to fine: gaps between
 * trace ends, the point of a trace closest to a given point, the side a point lies on, the
 * distance between two single segments, and the minimum over all segment pairs of two traces.
 * Outputs are mostly preset to values no real answer would give, so a check can tell an output
 * that was written from one left alone.
 */
#include "trace/trace_distance.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/status.h"
#include "support/trace_build.h"

namespace {

using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::nodeAt;
using testsupport::segmentOf;
using testsupport::traceOf;

// Goes in the fourth value of a P, after x, y and z. It marks a point that an arc passes through
// between its two ends; two such points in a row describe a full circle that returns to its start.
constexpr int A = TRACE_POINT_ARC;
// kS is the sine and cosine of 45 degrees and kH the sine of 60, so points built from them lie on
// the unit circle to within rounding.
const double kS = std::sqrt(0.5);
const double kH = std::sqrt(3.0) / 2.0;

// Counter-clockwise unit circle about the origin, starting at (1, 0).
const std::vector<P> kUnitCircle = {{1, 0}, {-0.5, kH, 0, A}, {-0.5, -kH, 0, A}, {1, 0}};
// Quarter arc of the unit circle from (1, 0) to (0, 1).
const std::vector<P> kQuarter = {{1, 0}, {kS, kS, 0, A}, {0, 1}};

// The code in which names the pair, a's end first: 0 is a's end to b's start, 1 end to end, 2
// start to start, 3 start to end. The first row differs only in z, so the gap is measured in 3D.
TEST(TraceEndGap, NearestPairOfEnds) {
  struct Case {
    std::string name;
    std::vector<P> a, b;
    int which;
    double gap;
  };
  // In the tie row, a's end (1, 0) to b's start (2, 0) and a's start (0, 0) to b's end (-1, 0)
  // both measure 1, and pair 0 is kept. In the last row the closest ends are 199999 apart, beyond
  // the 1e5 limit, so gap comes back as the limit itself and which keeps its preset 77.
  const std::vector<Case> cases = {
      {"end to start", {{0, 0}, {1, 0}}, {{1, 0, 2}, {5, 0}}, 0, 2.0},
      {"end to end", {{0, 0}, {1, 0}}, {{5, 0}, {1, 1}}, 1, 1.0},
      {"start to start", {{0, 0}, {1, 0}}, {{0, 0.5}, {-3, 0}}, 2, 0.5},
      {"start to end", {{0, 0}, {1, 0}}, {{-3, 0}, {0, 0.25}}, 3, 0.25},
      {"tie keeps the earlier pair", {{0, 0}, {1, 0}}, {{2, 0}, {-1, 0}}, 0, 1.0},
      {"ends 2e5 apart do not count", {{0, 0}, {1, 0}}, {{2e5, 0}, {3e5, 0}}, 77, 1e5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace a(c.a), b(c.b);
    int which = 77;
    double gap = -1.0;
    EXPECT_EQ(traceGetEndGap(a.t, b.t, &which, &gap), ST_OK);
    EXPECT_EQ(which, c.which);
    EXPECT_NEAR(gap, c.gap, 1e-12);
  }
  OwnedTrace a({{0, 0}, {1, 0}});
  int which = 5;
  double gap = -1.0;
  // A null trace is not an error here, but unlike the too-distant case it leaves gap unwritten as
  // well.
  EXPECT_EQ(traceGetEndGap(a.t, nullptr, &which, &gap), ST_OK);
  EXPECT_EQ(which, 5);
  EXPECT_EQ(gap, -1.0);
  EXPECT_EQ(traceGetEndGap(a.t, a.t, nullptr, &gap), ST_BAD_ARGS);
}

TEST(TraceClosestPoint, XYIgnoresZAnd3DDoesNot) {
  OwnedTrace line({{0, 0, 0}, {10, 0, 0}});
  const Point3 above{4, 0, 5};
  Point3 q{};
  double d = -1.0, t = -1.0;
  TracePoint *r0 = nullptr, *r1 = nullptr;
  RingNode *start = nullptr, *next = nullptr;
  // The point is 5 above the line, yet the XY distance is 0. The parameter is the fraction along
  // the segment, 4 / 10 = 0.4. The nodes and records returned are the trace's own, not copies.
  ASSERT_EQ(traceGetClosestPointXY(&above, line.t, &q, &d, &t, &r0, &r1, &start, &next), ST_OK);
  EXPECT_NEAR(d, 0.0, 1e-15);
  EXPECT_NEAR(t, 0.4, 1e-15);
  EXPECT_EQ(start, nodeAt(line.t, 0));
  EXPECT_EQ(next, nodeAt(line.t, 1));
  EXPECT_EQ(r0, static_cast<TracePoint *>(nodeAt(line.t, 0)->data));
  EXPECT_EQ(r1, static_cast<TracePoint *>(nodeAt(line.t, 1)->data));
  ASSERT_EQ(traceGetClosestPoint3D(&above, line.t, &q, &d, &t, nullptr, nullptr, nullptr, nullptr), ST_OK);
  EXPECT_NEAR(d, 5.0, 1e-12);
  EXPECT_NEAR(q.x, 4.0, 1e-12);
}

TEST(TraceClosestPoint, EarliestOfEquallyNearSegmentsAndArcs) {
  // (1, 1) is 1 from both legs of the corner; the first leg wins.
  OwnedTrace corner({{0, 0}, {2, 0}, {2, 2}});
  const Point3 inside{1, 1, 0};
  double d = 0.0, t = 0.0;
  RingNode *start = nullptr;
  ASSERT_EQ(traceGetClosestPointXY(&inside, corner.t, nullptr, &d, &t, nullptr, nullptr, &start, nullptr), ST_OK);
  EXPECT_NEAR(d, 1.0, 1e-12);
  EXPECT_EQ(start, nodeAt(corner.t, 0));

  OwnedTrace arc(kQuarter);
  const Point3 outside{2 * kS, 2 * kS, 0};
  Point3 q{};
  TracePoint *r1 = nullptr;
  // Both functions share one signature, and with all z at 0 they must agree. The point lies 2 from
  // the origin, so 1 from the arc, straight out from its middle, hence t = 0.5.
  for (auto fn : {traceGetClosestPointXY, traceGetClosestPoint3D}) {
    ASSERT_EQ(fn(&outside, arc.t, &q, &d, &t, nullptr, &r1, nullptr, nullptr), ST_OK);
    EXPECT_NEAR(d, 1.0, 1e-12);
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_NEAR(q.x, kS, 1e-12);
    EXPECT_EQ(r1->flags, A);  // the arc point
  }

  // Nothing to measure: only the distance is written.
  OwnedTrace empty(std::vector<P>{});
  // Values that must survive the call on the empty trace.
  q = Point3{7, 7, 7};
  t = 3.0;
  ASSERT_EQ(traceGetClosestPointXY(&inside, empty.t, &q, &d, &t, nullptr, nullptr, nullptr, nullptr), ST_OK);
  EXPECT_EQ(d, 1e10);
  EXPECT_EQ(t, 3.0);
  EXPECT_EQ(q.x, 7.0);
  ASSERT_EQ(traceGetClosestPoint3D(&inside, nullptr, &q, &d, &t, nullptr, nullptr, nullptr, nullptr), ST_OK);
  EXPECT_EQ(d, 1e10);
  EXPECT_EQ(traceGetClosestPointXY(nullptr, corner.t, &q, &d, &t, nullptr, nullptr, nullptr, nullptr), ST_BAD_ARGS);
}

TEST(TracePointSide, LeftRightAndOn) {
  struct Case {
    std::string name;
    std::vector<P> trace;
    Point3 point;
    int side;
  };
  // 1 is left of the direction of travel, -1 right, 0 on the trace or undecidable. The centre is
  // therefore left of a counter-clockwise arc and right of a clockwise one. In the zero-length row
  // the first segment has no direction, so the next one, along +X, decides that (-1, 1) is on the
  // left.
  const std::vector<Case> cases = {
      {"centre of a ccw circle", kUnitCircle, {0, 0, 0}, 1},
      {"outside a ccw circle", kUnitCircle, {2, 0, 0}, -1},
      {"on a ccw circle", kUnitCircle, {0, 1, 0}, 0},
      {"inside a cw arc", {{0, 1}, {kS, kS, 0, A}, {1, 0}}, {0.2, 0.2, 0}, -1},
      {"above a line", {{0, 0}, {10, 0}}, {5, 1, 0}, 1},
      {"below a line", {{0, 0}, {10, 0}}, {5, -1, 3}, -1},
      {"on a line", {{0, 0}, {10, 0}}, {5, 0, 0}, 0},
      {"a zero-length line borrows the next", {{0, 0}, {0, 0}, {10, 0}}, {-1, 1, 0}, 1},
      {"one point", {{0, 0}}, {1, 1, 0}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace t(c.trace);
    EXPECT_EQ(traceGetPointSide(&c.point, t.t), c.side);
  }
  const Point3 p{0, 0, 0};
  EXPECT_EQ(traceGetPointSide(&p, nullptr), 0);
}

// onA and onB are the expected nearest points; only their x and y are compared.
struct DistanceCase {
  std::string name;
  std::vector<P> a, b;
  double distance;
  Point3 onA, onB;
};

TEST(TraceSegmentDistance, Table) {
  // Several rows put the circle's nearest or crossing point off the arc, so testing the whole
  // circle is not enough. The line y = kS meets the circle at x = -kS and x = kS, but only the
  // second is on the quarter. The circles about (0, 0) and (1, 0) cross at (0.5, kH) and (0.5,
  // -kH), and only the lower crossing is on both arcs.
  const std::vector<DistanceCase> cases = {
      {"lines crossing", {{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, 0.0, {1, 1, 0}, {1, 1, 0}},
      {"parallel lines", {{0, 0}, {2, 0}}, {{3, 1}, {5, 1}}, std::sqrt(2.0), {2, 0, 0}, {3, 1, 0}},
      {"line passing a quarter arc's circle off the arc: ends", kQuarter, {{2, -1}, {3, -1}}, std::sqrt(2.0),
       {1, 0, 0}, {2, -1, 0}},
      {"line near the middle of an arc", kQuarter, {{2, 0}, {0, 2}}, std::sqrt(2.0) - 1.0, {kS, kS, 0}, {1, 1, 0}},
      {"line crossing an arc where the circle's first crossing is off it", kQuarter, {{-2, kS}, {2, kS}}, 0.0,
       {kS, kS, 0}, {kS, kS, 0}},
      {"long line below a quarter arc: arc end against the line", kQuarter, {{-10, -0.5}, {10, -0.5}}, 0.5,
       {1, 0, 0}, {1, -0.5, 0}},
      {"line against a full circle", kUnitCircle, {{3, -1}, {3, 1}}, 2.0, {1, 0, 0}, {3, 0, 0}},
      {"arcs whose circles cross off both arcs first", {{-1, 0}, {0, -1, 0, A}, {1, 0}},
       {{2, 0}, {1, -1, 0, A}, {0, 0}}, 0.0, {0.5, -kH, 0}, {0.5, -kH, 0}},
      {"arcs apart, nearest at the middles", kQuarter, {{1, 2}, {2 - kS, 2 - kS, 0, A}, {2, 1}},
       2 * std::sqrt(2.0) - 2.0, {kS, kS, 0}, {2 - kS, 2 - kS, 0}},
      {"arc against a circle, arc off the nearest point", {{3, 1}, {3 + kS, kS, 0, A}, {4, 0}}, kUnitCircle,
       std::hypot(3, 1) - 1.0, {3, 1, 0}, {3 / std::hypot(3, 1), 1 / std::hypot(3, 1), 0}},
  };
  for (const DistanceCase &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace a(c.a), b(c.b);
    const TraceSegment sa = segmentOf(a.t), sb = segmentOf(b.t);
    double d = -1.0, ua = -1.0, ub = -1.0;
    Point3 pa{}, pb{};
    ASSERT_EQ(traceSegmentDistance(&sa, &sb, &d, &pa, &pb, &ua, &ub), ST_OK);
    EXPECT_NEAR(d, c.distance, 1e-9);
    EXPECT_NEAR(pa.x, c.onA.x, 1e-9);
    EXPECT_NEAR(pa.y, c.onA.y, 1e-9);
    EXPECT_NEAR(pb.x, c.onB.x, 1e-9);
    EXPECT_NEAR(pb.y, c.onB.y, 1e-9);
    // Swapping the segments swaps the answer.
    ASSERT_EQ(traceSegmentDistance(&sb, &sa, &d, &pb, &pa, &ub, &ua), ST_OK);
    EXPECT_NEAR(d, c.distance, 1e-9);
    EXPECT_NEAR(pa.x, c.onA.x, 1e-9);
    EXPECT_NEAR(pb.y, c.onB.y, 1e-9);
  }
}

TEST(TraceSegmentDistance, ParametersAndErrors) {
  OwnedTrace arc(kQuarter), line({{2, 0}, {0, 2}});
  const TraceSegment sa = segmentOf(arc.t), sb = segmentOf(line.t);
  double d = 0.0, ua = 0.0, ub = 0.0;
  Point3 pa{}, pb{};
  ASSERT_EQ(traceSegmentDistance(&sa, &sb, &d, &pa, &pb, &ua, &ub), ST_OK);
  // Each parameter runs from 0 to 1 along its own segment; (kS, kS) halves the arc and (1, 1)
  // halves the line.
  EXPECT_NEAR(ua, 0.5, 1e-12);
  EXPECT_NEAR(ub, 0.5, 1e-12);

  // A clockwise circle is measured from its start in its direction of travel.
  OwnedTrace cw({{1, 0}, {-0.5, -kH, 0, A}, {-0.5, kH, 0, A}, {1, 0}}), below({{-5, -2}, {5, -2}});
  const TraceSegment sc = segmentOf(cw.t), sl = segmentOf(below.t);
  // The nearest point (0, -1) is a quarter turn clockwise from (1, 0), so ua is 0.25; measured
  // counter-clockwise it would be 0.75.
  ASSERT_EQ(traceSegmentDistance(&sc, &sl, &d, &pa, &pb, &ua, &ub), ST_OK);
  EXPECT_NEAR(d, 1.0, 1e-12);
  EXPECT_NEAR(ua, 0.25, 1e-12);

  // A null segment gives ST_NULL_REF.
  EXPECT_EQ(traceSegmentDistance(nullptr, &sb, &d, &pa, &pb, &ua, &ub), ST_NULL_REF);
  EXPECT_EQ(traceSegmentDistance(&sa, nullptr, &d, &pa, &pb, &ua, &ub), ST_NULL_REF);
}

TEST(TraceMinDistance, CrossingTracesAreAtZero) {
  // A zigzag crossed by a line: the first crossing pair in iteration order is reported.
  OwnedTrace zigzag({{0, 0}, {1, 2}, {2, 0}, {3, 2}});
  OwnedTrace line({{-1, 1}, {4, 1}});
  double d = -1.0, ua = -1.0, ub = -1.0;
  Point3 pa{}, pb{};
  TracePoint *a0 = nullptr, *a1 = nullptr, *b0 = nullptr, *b1 = nullptr;
  RingNode *as = nullptr, *ae = nullptr, *bs = nullptr, *be = nullptr;
  // After the distance, the outputs come in two groups of the same order, one per trace:
  // parameter, point, two records, two nodes.
  ASSERT_EQ(traceGetMinDistance(zigzag.t, line.t, &d, &ua, &pa, &a0, &a1, &as, &ae, &ub, &pb, &b0, &b1, &bs, &be),
            ST_OK);
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(as, nodeAt(zigzag.t, 0));
  EXPECT_EQ(ae, nodeAt(zigzag.t, 1));
  EXPECT_EQ(a1, static_cast<TracePoint *>(nodeAt(zigzag.t, 1)->data));
  EXPECT_EQ(bs, nodeAt(line.t, 0));
  // The first zigzag leg reaches y = 1 at x = 0.5, halfway along. The line runs from x = -1 to 4,
  // so the same point is at 1.5 / 5 = 0.3.
  EXPECT_NEAR(pa.x, 0.5, 1e-12);
  EXPECT_NEAR(ua, 0.5, 1e-12);
  EXPECT_NEAR(ub, 0.3, 1e-12);

  // Crossing arcs too.
  OwnedTrace arcA({{-1, 0}, {0, -1, 0, A}, {1, 0}}), arcB({{2, 0}, {1, -1, 0, A}, {0, 0}});
  ASSERT_EQ(traceGetMinDistance(arcA.t, arcB.t, &d, &ua, &pa, nullptr, &a1, nullptr, &ae, &ub, &pb, nullptr, &b1,
                                nullptr, nullptr),
            ST_OK);
  EXPECT_NEAR(d, 0.0, 1e-12);
  EXPECT_EQ(a1, static_cast<TracePoint *>(nodeAt(arcA.t, 2)->data));  // an arc's end record is p2
}

TEST(TraceMinDistance, SkipsShortSegmentsAndKeepsInitialValues) {
  // The 1e-7 step of A is skipped: the nearest pair uses A's long segment.
  OwnedTrace a({{0, 0}, {10, 0}, {10, 1e-7}});
  OwnedTrace b({{0, 3}, {10, 3}, {10, 0.5}});
  double d = -1.0, ua = -1.0, ub = -1.0;
  Point3 pa{}, pb{};
  RingNode *as = nullptr;
  ASSERT_EQ(traceGetMinDistance(a.t, b.t, &d, &ua, &pa, nullptr, nullptr, &as, nullptr, &ub, &pb, nullptr, nullptr,
                                nullptr, nullptr),
            ST_OK);
  // Measured to the top of the skipped step the result would be 0.5 - 1e-7, which this tolerance
  // would reject.
  EXPECT_NEAR(d, 0.5, 1e-12);
  EXPECT_EQ(as, nodeAt(a.t, 0));
  EXPECT_NEAR(pa.x, 10.0, 1e-12);

  // With no second trace the call succeeds and leaves the distance and both parameters at DBL_MAX,
  // whereas the closest-point queries report 1e10 when there is nothing to measure.
  ASSERT_EQ(traceGetMinDistance(a.t, nullptr, &d, &ua, &pa, nullptr, nullptr, nullptr, nullptr, &ub, &pb, nullptr,
                                nullptr, nullptr, nullptr),
            ST_OK);
  EXPECT_EQ(d, DBL_MAX);
  EXPECT_EQ(ua, DBL_MAX);
  EXPECT_EQ(ub, DBL_MAX);
  EXPECT_EQ(traceGetMinDistance(a.t, b.t, nullptr, &ua, &pa, nullptr, nullptr, nullptr, nullptr, &ub, &pb, nullptr,
                                nullptr, nullptr, nullptr),
            ST_BAD_ARGS);
}

}  // namespace
