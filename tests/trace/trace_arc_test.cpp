/*
 * Exercises the construction of arcs and circles, the measures of one arc segment, the conversion
 * of curves to chords, and the operations on lists and groups of traces. A trace is a ring of
 * points in which one arc-flagged point between two plain ones makes an arc, and two flagged
 * points make a full circle. Builders return a status and hand the trace back through a pointer,
 * and the caller frees it. Traces put into list nodes are released with the list, and lists put
 * into groups are released with the groups. The area, orientation and centroid tests depend on a
 * process-wide tolerance, which their fixture saves and restores.
 */
#include "trace/trace_arc.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/cvArc.h"
#include "core/status.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "support/alloc_limit.h"
#include "support/trace_build.h"

namespace {

using testsupport::expectXYZ;
using testsupport::flatTraceOf;
using P = testsupport::FlatP;

constexpr int A = TRACE_POINT_ARC;
constexpr double kPi = 3.14159265358979323846;

// The returned pointer is borrowed from the ring, so it must not be used after the trace is freed
// or its points are replaced.
const TracePoint *at(const Trace *trace, int i) { return static_cast<const TracePoint *>(ringGetAt(trace, i)); }

// Flags are compared as a whole, so an extra bit fails the check as well as a missing one. The
// fatal assertion on null leaves only this helper; the calling test carries on.
void expectPoint(const TracePoint *p, double x, double y, double z, int flags, double tol = 1e-12) {
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->x, x, tol);
  EXPECT_NEAR(p->y, y, tol);
  EXPECT_NEAR(p->z, z, tol);
  EXPECT_EQ(p->flags, flags);
}

// Turn of the arc p0 -> p1 -> p2 seen from +Z: > 0 counter-clockwise.
double turn(const Trace *t) {
  // Cross product of the edges p0 to p1 and p1 to p2, using x and y only. For (1, 0), (0, 1), (-1,
  // 0) it gives (-1)(-1) - (1)(-1) = 2, which is counter-clockwise. An arc standing in a vertical
  // plane would give 0.
  const TracePoint *a = at(t, 0), *b = at(t, 1), *c = at(t, 2);
  return (b->x - a->x) * (c->y - b->y) - (b->y - a->y) * (c->x - b->x);
}

// Wraps a trace in a fresh list node. The callers then free just the list, never the trace by
// itself. EXPECT is used because the fatal ASSERT macros cannot appear in a function that returns
// a value.
TraceListNode *nodeWith(Trace *trace) {
  TraceListNode *node = nullptr;
  EXPECT_EQ(traceListCreateNode(trace, &node), ST_OK);
  return node;
}

// ---------------------------------------------------------------------------------------------

TEST(TraceArcConstruction, ThreePointArcAndCircle) {
  // Half a circle of radius 1 about (0, 0, 2). The three points are stored as given, and only the
  // middle one carries the arc flag.
  const Point3 s{1, 0, 2}, m{0, 1, 2}, e{-1, 0, 2};
  Trace *arc = nullptr;
  ASSERT_EQ(traceCreateArc3Points(&s, &m, &e, &arc), ST_OK);
  ASSERT_EQ(ringCount(arc), 3);
  expectPoint(at(arc, 0), 1, 0, 2, 0);
  expectPoint(at(arc, 1), 0, 1, 2, A);
  expectPoint(at(arc, 2), -1, 0, 2, 0);
  EXPECT_EQ(at(arc, 1)->value, 0.0);
  ringFree(&arc);

  Trace *circle = nullptr;
  // The same three points as a circle give four ring points: the second and third are both
  // flagged, and the start is repeated to close the ring. The whole ring still counts as one
  // segment.
  ASSERT_EQ(traceCreateCircle3Points(&s, &m, &e, &circle), ST_OK);
  ASSERT_EQ(ringCount(circle), 4);
  expectPoint(at(circle, 1), 0, 1, 2, A);
  expectPoint(at(circle, 2), -1, 0, 2, A);
  expectPoint(at(circle, 3), 1, 0, 2, 0);
  EXPECT_EQ(traceCountSegments(circle), 1);
  ringFree(&circle);
}

// The circle through three points in a tilted plane keeps the points as given; collinear or
// coincident points give no circle and leave the output alone.
TEST(TraceArcConstruction, CircleThroughThreePoints) {
  const Point3 p{1, 0, 0}, q{0, 1, 1}, r{-1, 0, 0};
  Trace *circle = nullptr;
  // The points lie in the plane z = y and their circle is centred at (0, 0.25, 0.25), with squared
  // radius 1.125 to each of them. A construction that worked in XY alone would not pass through
  // them.
  ASSERT_EQ(traceCreateCircleThrough3Points(&p, &q, &r, &circle), ST_OK);
  ASSERT_EQ(ringCount(circle), 4);
  expectPoint(at(circle, 0), 1, 0, 0, 0);
  expectPoint(at(circle, 1), 0, 1, 1, A);
  expectPoint(at(circle, 2), -1, 0, 0, A);
  expectPoint(at(circle, 3), 1, 0, 0, 0);
  EXPECT_EQ(traceCountSegments(circle), 1);
  ringFree(&circle);

  // Covers evenly spaced points on a line, two equal points, three equal points, and a middle
  // point lying beyond the last one. They all share one status, so a caller cannot tell coincident
  // points from collinear ones.
  struct Case {
    Point3 a, b, c;
  } const refused[] = {
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
      {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
      {{3, 4, 5}, {3, 4, 5}, {3, 4, 5}},
      {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}},
  };
  for (const Case &c : refused) {
    Trace *out = nullptr;
    EXPECT_EQ(traceCreateCircleThrough3Points(&c.a, &c.b, &c.c, &out), ST_COLLINEAR);
    EXPECT_EQ(out, nullptr);
  }
}

// The middle point is put on the bisector of the angle between start and end. With centre (1, 1)
// and radius 2, the quarter from (3, 1) to (1, 3) has its middle at 45 degrees, which is 1 + 2 cos
// 45 = 1 + sqrt(2) in both x and y.
TEST(TraceArcConstruction, CenterStartEndTakesTheShorterArc) {
  const Point3 c{1, 1, 0}, s{3, 1, 0}, e{1, 3, 0};
  Trace *arc = nullptr;
  ASSERT_EQ(traceCreateArcCenterStartEnd(&c, &s, &e, &arc), ST_OK);
  ASSERT_EQ(ringCount(arc), 3);
  const double h = std::sqrt(2.0);
  expectPoint(at(arc, 0), 3, 1, 0, 0);
  expectPoint(at(arc, 1), 1 + h, 1 + h, 0, A);
  expectPoint(at(arc, 2), 1, 3, 0, 0);
  ringFree(&arc);

  // the given points are not changed by the call
  const Point3 c3{0, 0, 5}, s3{2, 0, 5}, e3{0, 2, 5};
  ASSERT_EQ(traceCreateArcCenterStartEnd(&c3, &s3, &e3, &arc), ST_OK);
  EXPECT_EQ(c3.z, 5.0);
  expectPoint(at(arc, 2), 0, 2, 5, 0);
  ringFree(&arc);

  // The address 8 is a marker that is only compared, never dereferenced; it shows that a refused
  // call does not write its output. The opposite point (-1, 1) leaves two halves of equal length,
  // so there is no shorter arc, and a start equal to the centre has no radius.
  Trace *keep = reinterpret_cast<Trace *>(8);
  const Point3 opposite{-1, 1, 0};
  EXPECT_EQ(traceCreateArcCenterStartEnd(&c, &s, &opposite, &keep), ST_COLLINEAR);
  EXPECT_EQ(traceCreateArcCenterStartEnd(&c, &c, &e, &keep), ST_DEGENERATE);
  EXPECT_EQ(keep, reinterpret_cast<Trace *>(8));
}

// One sweep in degrees with its expected status; mid and end are read only when that status is
// ST_OK.
struct SweepCase {
  double sweep;
  int status;
  Point3 mid, end;
};

TEST(TraceArcConstruction, ArcBySweep) {
  const Point3 c{1, 2, 3}, s{3, 2, 3};
  const double h = std::sqrt(2.0);
  // The start is at angle 0 on a circle of radius 2 about (1, 2), so a sweep of 90 puts the middle
  // at 45 degrees and the end at (1, 4). At 359.9 the end is only about 0.0035 from the start and
  // the arc is still accepted. At whole turns the end would fall on the start, and three points
  // could no longer describe the sweep.
  const std::vector<SweepCase> cases = {
      {90, ST_OK, {1 + h, 2 + h, 3}, {1, 4, 3}},
      {-90, ST_OK, {1 + h, 2 - h, 3}, {1, 0, 3}},
      {180, ST_OK, {1, 4, 3}, {-1, 2, 3}},
      {359.9, ST_OK, {1 + 2 * std::cos(359.9 / 2 * kPi / 180), 2 + 2 * std::sin(359.9 / 2 * kPi / 180), 3},
       {1 + 2 * std::cos(359.9 * kPi / 180), 2 + 2 * std::sin(359.9 * kPi / 180), 3}},
      {360, ST_BAD_ARGS, {}, {}},
      {-360, ST_BAD_ARGS, {}, {}},
      {720, ST_BAD_ARGS, {}, {}},
  };
  for (const SweepCase &k : cases) {
    SCOPED_TRACE(k.sweep);
    Trace *arc = nullptr;
    ASSERT_EQ(traceCreateArcBySweep(&c, &s, k.sweep, &arc), k.status);
    if (k.status != ST_OK) {
      EXPECT_EQ(arc, nullptr);
      continue;
    }
    expectPoint(at(arc, 0), 3, 2, 3, 0);
    EXPECT_NEAR(at(arc, 1)->x, k.mid.x, 1e-9);
    EXPECT_NEAR(at(arc, 1)->y, k.mid.y, 1e-9);
    EXPECT_EQ(at(arc, 1)->flags, A);
    expectPoint(at(arc, 2), k.end.x, k.end.y, k.end.z, 0, 1e-12);
    // The end point alone cannot show the direction: sweeps of 180 and -180 end at the same place.
    // The sign of the turn through the middle point settles it.
    EXPECT_EQ(turn(arc) > 0, k.sweep > 0);  // negative sweeps turn clockwise seen from +Z
    ringFree(&arc);
  }
  Trace *arc = nullptr;
  // This start is only 5e-7 from the centre, which is refused as a bad argument rather than built
  // as a minute arc.
  const Point3 near{1 + 5e-7, 2, 3};
  EXPECT_EQ(traceCreateArcBySweep(&c, &near, 45, &arc), ST_BAD_ARGS);
  const Point3 above{1, 2, 5};
  EXPECT_NE(traceCreateArcBySweep(&c, &above, 45, &arc), ST_OK);  // no horizontal radius
  EXPECT_EQ(arc, nullptr);
}

TEST(TraceArcConstruction, CircleFromCentreRadiusAndDirections) {
  // The directions have lengths 2 and 3 on purpose. The first point still lands at x = 2, the
  // radius, so only their directions count. The other two points follow at 120 and 240 degrees: 2
  // cos 120 = -1 and 2 sin 120 = sqrt(3).
  const Point3 c{0, 0, 1}, x{2, 0, 0}, normal{0, 0, 3};
  Trace *circle = nullptr;
  ASSERT_EQ(traceCreateCircle(&c, 2.0, &x, &normal, &circle), ST_OK);
  ASSERT_EQ(ringCount(circle), 4);
  expectPoint(at(circle, 0), 2, 0, 1, 0);
  expectPoint(at(circle, 1), -1, std::sqrt(3.0), 1, A);
  expectPoint(at(circle, 2), -1, -std::sqrt(3.0), 1, A);
  expectPoint(at(circle, 3), 2, 0, 1, 0);
  EXPECT_EQ(traceIsClosed(circle), 1);
  ringFree(&circle);

  // a vertical circle in the XZ plane
  const Point3 y{0, -1, 0};
  ASSERT_EQ(traceCreateCircle(&c, 1.0, &x, &y, &circle), ST_OK);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(at(circle, i)->y, 0.0, 1e-15);
  ringFree(&circle);

  // The x direction must be perpendicular to the normal; here their dot product is 2, so no circle
  // is built. The null check that follows also relies on ringFree having cleared the pointer.
  const Point3 slanted{1, 0, 1};
  EXPECT_EQ(traceCreateCircle(&c, 1.0, &x, &slanted, &circle), ST_DEGENERATE);
  EXPECT_EQ(circle, nullptr);
}

TEST(TraceArcConstruction, LineOnlyWhenApart) {
  const Point3 a{0, 0, 0}, b{1e-7, 0, 0}, c{0, 0, 2e-6};
  // Ends 1e-7 apart give no line, yet the status is ST_OK and the output is left as it was. A
  // caller must therefore set its pointer to null first and test it afterwards. A gap of 2e-6 in z
  // alone is enough for a line.
  Trace *line = reinterpret_cast<Trace *>(8);
  EXPECT_EQ(traceCreateLineIfApart(&a, &b, &line), ST_OK);
  EXPECT_EQ(line, reinterpret_cast<Trace *>(8));
  line = nullptr;
  ASSERT_EQ(traceCreateLineIfApart(&a, &c, &line), ST_OK);
  ASSERT_EQ(ringCount(line), 2);
  expectPoint(at(line, 1), 0, 0, 2e-6, 0);
  ringFree(&line);
}

// ---------------------------------------------------------------------------------------------

TEST(TraceArcSegment, CentreAndMidPoint) {
  Trace *arc = flatTraceOf({{5, 2}, {3, 4, A}, {1, 2}}, 1.0);
  Point3 centre{};
  ASSERT_EQ(traceGetArcCenter(at(arc, 0), at(arc, 1), at(arc, 2), &centre), ST_OK);
  expectXYZ(centre, 3, 2, 1);
  Point3 mid{};
  ASSERT_EQ(traceArcPointsGetMidPoint(at(arc, 0), at(arc, 1), at(arc, 2), &mid), ST_OK);
  expectXYZ(mid, 3, 4, 1);
  // Rotating the points puts an unflagged one in the middle, so they no longer describe an arc and
  // the call fails.
  EXPECT_EQ(traceArcPointsGetMidPoint(at(arc, 1), at(arc, 2), at(arc, 0), &mid), ST_FAILURE);
  EXPECT_EQ(traceArcPointsGetMidPoint(nullptr, at(arc, 1), at(arc, 2), &mid), ST_NULL_REF);
  ringFree(&arc);

  // When the third point is flagged too, the segment is a full circle, and its middle is the point
  // opposite the start: 2 * 3 - 5 = 1 in x about the centre (3, 2).
  Trace *circle = flatTraceOf({{5, 2}, {3, 4, A}, {1, 2, A}, {5, 2}});
  ASSERT_EQ(traceArcPointsGetMidPoint(at(circle, 0), at(circle, 1), at(circle, 2), &mid), ST_OK);
  expectXYZ(mid, 1, 2, 0);  // half a turn from the start
  ringFree(&circle);

  Trace *straight = flatTraceOf({{0, 0}, {1, 1, A}, {2, 2}});
  // Points on a line have no centre, but the status is still ST_OK and the output keeps its old
  // contents. The status alone does not tell a caller that a centre was found.
  centre = Point3{7, 8, 9};
  EXPECT_EQ(traceGetArcCenter(at(straight, 0), at(straight, 1), at(straight, 2), &centre), ST_OK);
  expectXYZ(centre, 7, 8, 9);
  EXPECT_EQ(traceGetArcCenter(at(straight, 0), nullptr, at(straight, 2), &centre), ST_NULL_REF);
  ringFree(&straight);
}

struct QuadrantCase {
  std::string name;
  std::vector<P> points;
  std::vector<Point3> expected;
};

TEST(TraceArcSegment, QuadrantPoints) {
  const double h = std::sqrt(0.5);
  // An axis point counts when it is an end of the arc, as in the quarter case. The clockwise case
  // runs from -45 degrees through -90, 180 and 90 to 45, so it meets three axis points and misses
  // (1, 0). The case from 0.2 to 1.4 radians stays between two axes and yields none.
  const std::vector<QuadrantCase> cases = {
      {"quarter 0 to 90", {{1, 0}, {h, h, A}, {0, 1}}, {{1, 0, 0}, {0, 1, 0}}},
      {"half 0 to 180", {{1, 0}, {0, 1, A}, {-1, 0}}, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}},
      {"10 to 80 degrees",
       {{std::cos(0.2), std::sin(0.2)}, {h, h, A}, {std::cos(1.4), std::sin(1.4)}},
       {}},
      {"clockwise over 270", {{h, -h}, {-1, 0, A}, {h, h}}, {{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}}},
      {"full circle", {{1, 0}, {-0.5, std::sqrt(0.75), A}, {-0.5, -std::sqrt(0.75), A}},
       {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}},
      {"collinear", {{0, 0}, {1, 0, A}, {2, 0}}, {}},
  };
  for (const QuadrantCase &c : cases) {
    SCOPED_TRACE(c.name);
    Trace *t = flatTraceOf(c.points);
    Point3 q[4];
    int count = -1;
    ASSERT_EQ(traceArcGetQuadrantPoints(at(t, 0), at(t, 1), at(t, 2), q, &count), ST_OK);
    ASSERT_EQ(count, int(c.expected.size()));
    // the frame's axes may run either way: compare as sets
    for (const Point3 &want : c.expected) {
      // The count was asserted equal beforehand and the wanted points are distinct, so finding
      // each of them proves the two sets are the same.
      bool found = false;
      for (int i = 0; i < count; ++i)
        found |= std::fabs(q[i].x - want.x) < 1e-9 && std::fabs(q[i].y - want.y) < 1e-9 &&
                 std::fabs(q[i].z) < 1e-9;
      EXPECT_TRUE(found) << want.x << "," << want.y;
    }
    ringFree(&t);
  }
  Trace *line = flatTraceOf({{0, 0}, {1, 0}, {2, 1}});
  Point3 q[4];
  int count = -1;
  EXPECT_EQ(traceArcGetQuadrantPoints(at(line, 0), at(line, 1), at(line, 2), q, &count), ST_FAILURE);
  EXPECT_EQ(count, 0);
  ringFree(&line);
}

// Tolerance 7 is shared by the whole process. TearDown runs even when a test leaves through a
// fatal assertion, so a changed value does not reach later tests.
class ArcTerms : public testing::Test {
protected:
  void SetUp() override { bsGetTolerance(7, &saved_); }
  void TearDown() override { bsSetTolerance(7, saved_); }
  double saved_ = 0.0;
};

TEST_F(ArcTerms, StrokedSumsApproachTheTrueCurve) {
  ASSERT_EQ(bsSetTolerance(7, 1e-4), ST_OK);
  // semicircle of radius 2 about (1, 1) from (3, 1) counter-clockwise to (-1, 1)
  const Point3 p0{3, 1, 0}, p1{1, 3, 0}, p2{-1, 1, 0};
  double area = 0.0;
  ASSERT_EQ(traceArcAreaTerm(TRACE_SEG_ARC, &p0, &p1, &p2, &area), ST_OK);
  // the closing chord from (-1,1) to (3,1) adds nothing: the term alone is the half disc's area
  EXPECT_NEAR(area, kPi * 2 * 2 / 2, 2e-3);

  double orientation = 0.0;
  // The chord lies at height 1 and is 4 long, so its triangle with the origin has area 2. Together
  // with the half disc that makes 2 * (6.283 + 2), about 16.57.
  ASSERT_EQ(traceArcOrientationTerm(TRACE_SEG_ARC, &p0, &p1, &p2, &orientation), ST_OK);
  // twice the signed area swept about the origin: the half disc plus the triangle to the chord
  EXPECT_NEAR(orientation, 2 * (kPi * 2 + 0.5 * 4 * 1), 5e-3);

  double a2 = 0.0, cx = 0.0, cy = 0.0;
  // The reference point lies on the closing chord, so that chord would add an empty triangle and
  // the arc's term alone is complete. The coordinate sums hold three times the centroid weighted
  // by twice the area, hence the division by 3 * a2. The centroid of a half disc is 4r / (3 pi)
  // above its diameter, here about 0.849, giving y = 1.849.
  const Point3 r{1, 1, 0};
  ASSERT_EQ(traceArcCentroidTerm(TRACE_SEG_ARC, &p0, &p1, &p2, &r, &a2, &cx, &cy), ST_OK);
  EXPECT_NEAR(a2, 4 * kPi, 5e-3);  // twice the half-disc area
  const double centroidY = cy / (3 * a2);
  EXPECT_NEAR(centroidY, 1 + 4 * 2 / (3 * kPi), 1e-3);

  double full = 0.0;
  const Point3 q1{0, 1 + std::sqrt(3.0), 0}, q2{0, 1 - std::sqrt(3.0), 0};
  ASSERT_EQ(traceArcAreaTerm(TRACE_SEG_CIRCLE, &p0, &q1, &q2, &full), ST_OK);
  EXPECT_NEAR(full, kPi * 4, 2e-2);
}

TEST_F(ArcTerms, CollinearPointsAddTheChordTerm) {
  const Point3 p0{0, 0, 0}, p1{1, 1, 0}, p2{3, 3, 0};
  // Area and orientation start at 1 to show that the terms are added to the caller's sum and do
  // not overwrite it. The middle point plays no part: the chord from (0, 0) to (3, 3) adds 4.5,
  // making 5.5.
  double area = 1.0, orientation = 1.0, a2 = 0.0, cx = 0.0, cy = 0.0;
  ASSERT_EQ(traceArcAreaTerm(TRACE_SEG_ARC, &p0, &p1, &p2, &area), ST_OK);
  EXPECT_DOUBLE_EQ(area, 1.0 + (3 - 0) * (0 + 3) / 2.0);
  const Point3 q0{1, 0, 0}, q1{2, 1, 0}, q2{3, 2, 0};
  ASSERT_EQ(traceArcOrientationTerm(TRACE_SEG_ARC, &q0, &q1, &q2, &orientation), ST_OK);
  EXPECT_DOUBLE_EQ(orientation, 1.0 + (2 * 1 - 0 * 3));
  const Point3 r{0, 1, 0};
  ASSERT_EQ(traceArcCentroidTerm(TRACE_SEG_ARC, &q0, &q1, &q2, &r, &a2, &cx, &cy), ST_OK);
  // Twice the signed area of the triangle from r to the two chord ends: 1 * 1 - (-1) * 3 = 4. Each
  // coordinate sum is the three corners added up times that, so cx = 4 * 4 = 16 and cy = 3 * 4 =
  // 12.
  const double h = (1 - 0) * (2 - 1) - (0 - 1) * (3 - 0);
  EXPECT_DOUBLE_EQ(a2, h);
  EXPECT_DOUBLE_EQ(cx, (0 + 1 + 3) * h);
  EXPECT_DOUBLE_EQ(cy, (1 + 0 + 2) * h);
}

TEST_F(ArcTerms, RefuseAFineMachiningToleranceAndBadKinds) {
  const Point3 p0{1, 0, 0}, p1{0, 1, 0}, p2{-1, 0, 0}, r{0, 0, 0};
  double sum = 0.0, a = 0.0, cx = 0.0, cy = 0.0;
  ASSERT_EQ(bsSetTolerance(7, 5e-7), ST_OK);
  EXPECT_EQ(traceArcAreaTerm(TRACE_SEG_ARC, &p0, &p1, &p2, &sum), ST_BAD_TOLERANCE);
  EXPECT_EQ(traceArcOrientationTerm(TRACE_SEG_CIRCLE, &p0, &p1, &p2, &sum), ST_BAD_TOLERANCE);
  EXPECT_EQ(traceArcCentroidTerm(TRACE_SEG_ARC, &p0, &p1, &p2, &r, &a, &cx, &cy), ST_BAD_TOLERANCE);
  // A refused call must leave the running sum alone, since callers add up many segments in it.
  EXPECT_EQ(sum, 0.0);
  // The tolerance is made acceptable again first, so that the next refusal can only come from the
  // segment kind.
  ASSERT_EQ(bsSetTolerance(7, 0.01), ST_OK);
  EXPECT_EQ(traceArcAreaTerm(TRACE_SEG_LINE, &p0, &p1, &p2, &sum), ST_BAD_ARGS);
}

// ---------------------------------------------------------------------------------------------

TEST(TraceLinearizeInPlace, ArcsBecomeChordsOnTheCurve) {
  // line, quarter arc of radius 10 about (0, 0), line
  const double h = 10 * std::sqrt(0.5);
  Trace *trace = flatTraceOf({{20, -5}, {10, 0}, {h, h, A}, {0, 10}, {-5, 20}}, 2.0);
  // The start of the arc gets a distinct flag and value, and its end another value, to show which
  // record the inserted points inherit.
  auto *start = static_cast<TracePoint *>(ringGetAt(trace, 1));
  start->flags = TRACE_POINT_WALL;
  start->value = 4.5;
  auto *end = static_cast<TracePoint *>(ringGetAt(trace, 3));
  end->value = 9.0;
  ASSERT_EQ(traceLinearizeInPlace(0.01, trace), ST_OK);
  // n = trunc(sqrt(10 / 0.005) x (pi / 2) x 0.75) = 52 chords: 51 inner points replace the arc point
  ASSERT_EQ(ringCount(trace), 2 + 51 + 2);
  EXPECT_EQ(traceHasArcs(trace), 0);
  // Indices 2 to 52 are the inserted points. They take flags and value from the arc's start, so a
  // wall stays marked as a wall along its chords, while the normal is set to the radial direction,
  // which is the position divided by the radius 10.
  for (int i = 2; i <= 52; ++i) {
    const TracePoint *p = at(trace, i);
    EXPECT_NEAR(std::hypot(p->x, p->y), 10.0, 1e-9);
    EXPECT_NEAR(p->z, 2.0, 1e-12);
    EXPECT_EQ(p->flags, TRACE_POINT_WALL);
    EXPECT_EQ(p->value, 4.5);
    EXPECT_NEAR(p->normal.x, p->x / 10.0, 1e-12);  // radial unit direction
    EXPECT_NEAR(p->normal.y, p->y / 10.0, 1e-12);
    EXPECT_NEAR(p->normal.z, 0.0, 1e-12);
    EXPECT_GT(std::atan2(p->y, p->x), std::atan2(at(trace, i - 1)->y, at(trace, i - 1)->x));  // in curve order
  }
  expectPoint(at(trace, 53), 0, 10, 2, 0);
  EXPECT_EQ(at(trace, 53)->value, 9.0);  // the arc's end keeps its own record
  ringFree(&trace);
}

TEST(TraceLinearizeInPlace, CircleBecomesClosedPolygonAndPlainTracesStay) {
  Trace *circle = flatTraceOf({{10, 0}, {-5, std::sqrt(75.0), A}, {-5, -std::sqrt(75.0), A}, {10, 0}});
  // as many points as the circle's stroke at the tolerance
  ElemArray *stroke = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(Point3)), 25, 25, &stroke), ST_OK);
  const Point3 c0{10, 0, 0}, c1{-5, std::sqrt(75.0), 0}, c2{-5, -std::sqrt(75.0), 0};
  ASSERT_EQ(cvCircle3PointsToPoints(0.01, &c0, &c1, &c2, stroke), ST_OK);
  // The expected count comes from the stroking function itself, so the test does not repeat its
  // chord formula. The stroke includes the start at both ends, which is why the ring has exactly n
  // points and is still closed.
  const int n = stroke->count;
  arrayFree(stroke);
  ASSERT_GT(n, 100);
  ASSERT_EQ(traceLinearizeInPlace(0.01, circle), ST_OK);
  ASSERT_EQ(ringCount(circle), n);
  expectPoint(at(circle, 0), 10, 0, 0, 0);
  expectPoint(at(circle, n - 1), 10, 0, 0, 0);
  EXPECT_EQ(traceIsClosed(circle), 1);
  EXPECT_EQ(traceHasArcs(circle), 0);
  for (int i = 1; i < n - 1; ++i) {
    EXPECT_NEAR(std::hypot(at(circle, i)->x, at(circle, i)->y), 10.0, 1e-9);
    EXPECT_GT(std::hypot(at(circle, i)->x - 10.0, at(circle, i)->y), 1e-6);  // the start is not repeated inside
  }
  ringFree(&circle);

  Trace *plain = flatTraceOf({{0, 0}, {1, 0}, {1, 1}});
  ASSERT_EQ(traceLinearizeInPlace(0.01, plain), ST_OK);
  EXPECT_EQ(ringCount(plain), 3);
  ringFree(&plain);

  // collinear "arc": its chord stands for it
  Trace *flat = flatTraceOf({{0, 0}, {1, 0, A}, {2, 0}, {3, 1}});
  ASSERT_EQ(traceLinearizeInPlace(0.01, flat), ST_OK);
  ASSERT_EQ(ringCount(flat), 3);
  expectPoint(at(flat, 1), 2, 0, 0, 0);
  ringFree(&flat);

  EXPECT_EQ(traceLinearizeInPlace(0.01, nullptr), ST_NULL_REF);
  Trace *arc = flatTraceOf({{1, 0}, {0, 1, A}, {-1, 0}});
  EXPECT_EQ(traceLinearizeInPlace(0.0, arc), ST_BAD_TOLERANCE);
  ringFree(&arc);
}

TEST(TraceListLinearize, CopyAndInPlaceForms) {
  TraceList list = nullptr;
  TraceListNode *arcNode = nodeWith(flatTraceOf({{1, 0}, {0, 1, A}, {-1, 0}}));
  arcNode->stamp = 5;
  arcNode->motionType = 101;
  Trace *plain = flatTraceOf({{0, 0}, {1, 0}});
  bslistAppend(arcNode, &list);
  bslistAppend(nodeWith(plain), &list);

  TraceList copy = nullptr;
  // The copying form builds new nodes that keep stamp and motion type, and it also duplicates
  // traces without arcs. Nothing is shared, so either list can be freed without harming the other.
  ASSERT_EQ(traceListLinearizeCopy(0.01, list, &copy), ST_OK);
  ASSERT_EQ(bslistCount(copy), 2);
  auto *first = static_cast<TraceListNode *>(copy);
  EXPECT_EQ(first->stamp, 5);
  EXPECT_EQ(first->motionType, 101);
  EXPECT_EQ(traceHasArcs(first->trace), 0);
  EXPECT_GT(ringCount(first->trace), 3);
  EXPECT_NE(first->next->trace, plain);
  traceFreeList(&copy);
  EXPECT_EQ(traceListLinearizeCopy(0.01, nullptr, &copy), ST_BAD_ARGS);

  // Kept only to compare addresses after the call. The in-place form keeps the nodes and swaps the
  // trace inside them, so pointers to nodes stay usable while a pointer to a curved trace does
  // not.
  Trace *arcBefore = arcNode->trace;
  ASSERT_EQ(traceListLinearize(0.01, &list), ST_OK);
  ASSERT_EQ(bslistCount(list), 2);
  EXPECT_NE(arcNode->trace, arcBefore);
  EXPECT_EQ(traceHasArcs(arcNode->trace), 0);
  EXPECT_EQ(arcNode->next->trace, plain);  // traces without arcs stay as they are
  EXPECT_EQ(traceListLinearize(0.01, nullptr), ST_BAD_ARGS);
  traceFreeList(&list);
}

#ifdef SPINDARA_ALLOC_LIMIT
// A chord tolerance so fine that the stroke of the arc does not fit: the list keeps its curves.
TEST(TraceListLinearize, OutOfMemoryKeepsTheCurves) {
  // The body reports through a return code, where 1, 2 and 3 name the step that went wrong. The
  // plain trace comes first, so the failure strikes after one node has already been handled. By
  // the chord formula above, radius 100 at 1e-7 needs about 105,000 chords.
  expectUnderAllocationLimit([]() -> int {
    TraceList list = nullptr;
    Trace *plain = flatTraceOf({{0, 0}, {1, 0}});
    Trace *arc = flatTraceOf({{100, 0}, {0, 100, A}, {-100, 0}});
    bslistAppend(nodeWith(plain), &list);
    bslistAppend(nodeWith(arc), &list);
    TraceList copy = nullptr;
    int code = 0;
    // A failed copy must also leave the output null, so that no half-built list reaches the
    // caller.
    if (traceListLinearizeCopy(1e-7, list, &copy) != ST_NO_MEMORY || copy) code = 1;
    if (!code && traceListLinearize(1e-7, &list) != ST_NO_MEMORY) code = 2;
    const auto *head = static_cast<TraceListNode *>(list);
    // After the in-place failure both nodes must hold the very same traces as before, and the arc
    // must still have its three points.
    if (!code && (bslistCount(list) != 2 || head->trace != plain || head->next->trace != arc || ringCount(arc) != 3))
      code = 3;
    traceFreeList(&copy);
    traceFreeList(&list);
    return code;
  });
}
#endif

// ---------------------------------------------------------------------------------------------

TEST(TraceListUtilities, ClosestEndOfAList) {
  TraceList list = nullptr;
  TraceListNode *open = nodeWith(flatTraceOf({{0, 0}, {10, 0}}));
  TraceListNode *closed = nodeWith(flatTraceOf({{5, 5}, {6, 5}, {6, 6}, {5, 5}}));
  TraceListNode *twin = nodeWith(flatTraceOf({{5, 5}, {4, 5}, {4, 4}, {5, 5}}));
  bslistAppend(open, &list);
  bslistAppend(closed, &list);
  bslistAppend(twin, &list);

  struct Case {
    Point3 q;
    TraceListNode *node;
    int atStart;
  };
  // Two kinds of tie are fixed here. On a closed trace start and end are equally near, and the end
  // is reported (0). The traces closed and twin share the point (5, 5), and the one earlier in the
  // list wins, even for (4.9, 5), which lies on the twin's side.
  const std::vector<Case> cases = {
      {{-1, 0, 0}, open, 1}, {{11, 0, 0}, open, 0}, {{5, 6, 0}, closed, 0}, {{4.9, 5, 0}, closed, 0}};
  for (const Case &c : cases) {
    TraceListNode *found = nullptr;
    int flag = -1;
    ASSERT_EQ(traceListGetClosest(&c.q, list, &found, &flag), ST_OK);
    EXPECT_EQ(found, c.node);
    EXPECT_EQ(flag, c.atStart);
  }
  TraceListNode *found = nullptr;
  int flag = 0;
  const Point3 q{0, 0, 0};
  EXPECT_EQ(traceListGetClosest(&q, nullptr, &found, &flag), ST_NULL_REF);
  traceFreeList(&list);
}

TEST(TraceListUtilities, TagsCopiesAndGroups) {
  TraceList list = nullptr;
  EXPECT_EQ(traceListSetTraceTag(7, list), ST_OK);
  Trace *t = flatTraceOf({{0, 0}, {2, 0}, {2, 1}});
  ASSERT_EQ(traceListAppendCopy(t, &list), ST_OK);
  ASSERT_EQ(traceListAppendCopy(t, &list), ST_OK);
  EXPECT_EQ(traceListAppendCopy(nullptr, &list), ST_NULL_REF);
  ASSERT_EQ(bslistCount(list), 2);
  auto *head = static_cast<TraceListNode *>(list);
  EXPECT_NE(head->trace, t);
  head->stamp = 3;
  ASSERT_EQ(traceListSetTraceTag(202, list), ST_OK);
  EXPECT_EQ(head->trace->tag, 202);
  EXPECT_EQ(head->next->trace->tag, 202);
  EXPECT_EQ(head->stamp, 3);
  EXPECT_EQ(t->tag, 0);

  // two groups: the list above and one more trace
  auto *g1 = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  auto *g2 = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  // Each group must be a ring of one, linked to itself, before it is appended. From the next
  // assignment on, the group owns the list, so the variable list is just a second name for it and
  // must not be freed separately.
  g1->next = g1->prev = g1;
  g2->next = g2->prev = g2;
  g1->traces = list;
  ASSERT_EQ(traceListAppendCopy(t, &g2->traces), ST_OK);
  static_cast<TraceListNode *>(g2->traces)->motionType = 102;
  BsList groups = nullptr;
  bslistAppend(g1, &groups);
  bslistAppend(g2, &groups);

  BBox box;
  ASSERT_EQ(traceGroupListGetBBox(groups, &box), ST_OK);
  EXPECT_EQ(box.minX, 0.0);
  EXPECT_EQ(box.maxX, 2.0);
  EXPECT_EQ(box.maxY, 1.0);
  EXPECT_EQ(traceGroupListGetBBox(nullptr, &box), ST_NULL_REF);

  const Point3 v{1, 2, 3};
  TraceList moved = nullptr;
  // The call shifts the groups themselves and then appends copies to the output, so repeating it
  // would move the groups a second time. The vector (1, 2, 3) takes the first point from (0, 0, 0)
  // to (1, 2, 3) in both places.
  ASSERT_EQ(traceGroupListTranslateInto(&v, groups, &moved), ST_OK);
  ASSERT_EQ(bslistCount(moved), 3);
  auto *m = static_cast<TraceListNode *>(moved);
  EXPECT_EQ(at(m->trace, 0)->x, 1.0);
  EXPECT_EQ(at(m->trace, 0)->z, 3.0);
  EXPECT_EQ(at(head->trace, 0)->x, 1.0);      // the groups were translated too
  EXPECT_NE(m->trace, head->trace);           // the output holds copies
  // Lists are circular, so the node before the head is the last one. Here it comes from the second
  // group, which shows the group order and that the motion type is carried over.
  EXPECT_EQ(static_cast<TraceListNode *>(m->prev)->motionType, 102);
  // Without groups the call succeeds and leaves the three traces already in the output.
  EXPECT_EQ(traceGroupListTranslateInto(&v, nullptr, &moved), ST_OK);
  EXPECT_EQ(bslistCount(moved), 3);

  traceFreeList(&moved);
  traceFreeNestList(&groups);
  ringFree(&t);
}

std::vector<double> startXs(TraceList list) {
  std::vector<double> xs;
  // An empty list is a null pointer, and the loop below reads a node before it tests for the end
  // of the ring.
  if (!list) return xs;
  auto *first = static_cast<TraceListNode *>(list);
  auto *node = first;
  do {
    xs.push_back(at(node->trace, 0)->x);
    node = node->next;
  } while (node != first);
  return xs;
}

TEST(TraceListUtilities, SortChainsByNearestEnd) {
  TraceList list = nullptr;
  EXPECT_EQ(traceListSort(&list), ST_OK);
  EXPECT_EQ(traceListSort(nullptr), ST_BAD_ARGS);

  bslistAppend(nodeWith(flatTraceOf({{5, 0}, {6, 0}})), &list);
  EXPECT_EQ(traceListSort(&list), ST_OK);
  EXPECT_EQ(startXs(list), (std::vector<double>{5}));

  // leftmost first (its end is (1, 0)); next is the trace whose END is nearest (1, 0), though
  // another trace starts right there
  bslistAppend(nodeWith(flatTraceOf({{1, 0.1}, {30, 0}})), &list);   // start near, end far
  bslistAppend(nodeWith(flatTraceOf({{-2, 0}, {1, 0}})), &list);     // leftmost
  bslistAppend(nodeWith(flatTraceOf({{40, 0}, {2, 0}})), &list);     // end near (1, 0)
  // Traces are reordered but never reversed. From (1, 0) the ends lie 1, 5 and 29 away, so the
  // trace ending at (2, 0) is next; from there (6, 0) is nearer than (30, 0).
  ASSERT_EQ(traceListSort(&list), ST_OK);
  // after -2: end (1,0); nearest end is (2,0) of the 40-trace; then from (2,0): ends (6,0) and (30,0)
  EXPECT_EQ(startXs(list), (std::vector<double>{-2, 40, 5, 1}));
  // The shared sort point keeps the end from which the last trace was reached, 6, and does not
  // move on to that trace's own end at 30.
  EXPECT_EQ(g_traceSortPoint.x, 6.0);
  traceFreeList(&list);
}

TEST(TraceListUtilities, TakeLargestClosedTrace) {
  TraceList list = nullptr;
  Trace *out = nullptr;
  EXPECT_EQ(traceListTakeLargest(&list, &out), ST_FAILURE);
  EXPECT_EQ(traceListTakeLargest(nullptr, &out), ST_OK);

  bslistAppend(nodeWith(flatTraceOf({{0, 0}, {1, 0}, {1, 1}})), &list);
  bslistAppend(nodeWith(flatTraceOf({{0, 0}, {9, 0}})), &list);
  // The list is consumed on failure as well as on success, so the caller must not expect to find
  // its traces there afterwards.
  EXPECT_EQ(traceListTakeLargest(&list, &out), ST_FAILURE);  // only open traces: all freed
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(out, nullptr);

  bslistAppend(nodeWith(flatTraceOf({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})), &list);
  bslistAppend(nodeWith(flatTraceOf({{0, 0}, {0, 3}, {3, 3}, {3, 0}, {0, 0}})), &list);  // clockwise, 9
  bslistAppend(nodeWith(flatTraceOf({{0, 0}, {50, 0}})), &list);
  bslistAppend(nodeWith(flatTraceOf({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}})), &list);
  // Size is judged by area regardless of direction: the clockwise square of 9 beats those of 4 and
  // 1, and the open trace of length 50 does not compete. The chosen trace now belongs to the
  // caller. Its third point has x = 3, which tells it from the 2 by 2 square.
  ASSERT_EQ(traceListTakeLargest(&list, &out), ST_OK);
  EXPECT_EQ(list, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(at(out, 2)->x, 3.0);
  ringFree(&out);
}

}  // namespace
