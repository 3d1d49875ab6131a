/*
 * Checks the functions that build traces, reshape them and move them in space, against
 * coordinates, flags and counts worked out by hand. Cases build small literal traces, run one
 * operation, and copy the records out with recordsOf to compare them. A creating call's status is
 * asserted before its output is read, so a failure stops the case instead of following a bad
 * pointer. OwnedTrace and OwnedList hold what a case creates; traces kept as raw pointers are
 * released with ringFree. The transform table sends one filled record through each operation,
 * which pins down both the fields it maps and those it must leave alone.
 */
#include "trace/trace_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/TRI.h"
#include "core/status.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "support/trace_build.h"

namespace {

using testsupport::expectXYZ;
using testsupport::OwnedList;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::recordsOf;
using testsupport::traceOf;

// One arc-flagged point between two plain points makes an arc through the three. Two flagged
// points in a row between equal ends make a whole circle, as in the linearize and orientation
// cases.
constexpr int A = TRACE_POINT_ARC;
constexpr double kPi = 3.14159265358979323846;

// Closed traces repeat their first point as the last. Both squares start at the origin and visit
// the same corners, so direction is the one thing that tells them apart.
const std::vector<P> kSquareCCW = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
const std::vector<P> kSquareCW = {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}};

// ---------------------------------------------------------------------------------------------
// Construction

TEST(TraceConstruct, PointLineQuadAndBox) {
  // The flag starts at 7 so that the later check for 0 proves the constructor wrote it.
  const Point3 a{1, 2, 3}, b{4, 5, 6}, c{4, 8, 6}, d{1, 8, 3};
  int flag = 7;
  OwnedList point, line, quad, box;
  ASSERT_EQ(traceListCreatePoint(&a, &point.list, &flag), ST_OK);
  EXPECT_EQ(flag, 0);
  // A new list is a ring of one node: the head is its own successor, and its stamp is 0 until some
  // operation stamps it.
  EXPECT_EQ(point.head()->stamp, 0);
  EXPECT_EQ(point.head()->next, point.head());
  ASSERT_EQ(recordsOf(point.trace()).size(), 1u);
  expectXYZ(recordsOf(point.trace())[0], 1, 2, 3);

  ASSERT_EQ(traceListCreateLine(&a, &b, &line.list, &flag), ST_OK);
  const auto lp = recordsOf(line.trace());
  ASSERT_EQ(lp.size(), 2u);
  expectXYZ(lp[1], 4, 5, 6);

  // The flag address is optional, so a null one must still give ST_OK.
  ASSERT_EQ(traceListCreateQuad(&a, &b, &c, &d, &quad.list, nullptr), ST_OK);
  const auto qp = recordsOf(quad.trace());
  ASSERT_EQ(qp.size(), 5u);
  expectXYZ(qp[2], 4, 8, 6);
  // Four corners give five records, because the first corner is appended again to close the
  // outline.
  expectXYZ(qp[4], 1, 2, 3);
  for (const TracePoint &p : qp) EXPECT_EQ(p.flags, 0);

  // The box lists its low corner, then its high corner. The outline lies at half height: z runs
  // from 0 to 4, so each point gets z = 2.
  const BBox bb{0, 0, 0, 2, 1, 4};
  ASSERT_EQ(traceListCreateBoxOutline(&bb, &box.list), ST_OK);
  const auto bp = recordsOf(box.trace());
  const double want[5][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}};
  ASSERT_EQ(bp.size(), 5u);
  for (int i = 0; i < 5; ++i) expectXYZ(bp[size_t(i)], want[i][0], want[i][1], 2);
  int orientation = 0;
  ASSERT_EQ(traceGetOrientation(box.trace(), &orientation), ST_OK);
  EXPECT_EQ(orientation, 1);
}

TEST(TraceConstruct, BadArgumentsLeaveTheOutputEmpty) {
  const Point3 a{1, 2, 3};
  TraceList out = reinterpret_cast<TraceList>(&out);   // garbage the constructors must clear
  EXPECT_EQ(traceListCreatePoint(nullptr, &out, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(traceListCreateLine(&a, nullptr, &out, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(traceListCreateQuad(&a, &a, nullptr, &a, &out, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(traceListCreateBoxOutline(nullptr, &out), ST_BAD_ARGS);
  EXPECT_EQ(traceListCreateRoundedQuad(&a, &a, &a, nullptr, 1.0, &out), ST_BAD_ARGS);
  EXPECT_EQ(traceListCreateFromArray(0, nullptr, nullptr, &out, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(out, nullptr);
  // With no place to store the list, a valid point is still refused.
  EXPECT_EQ(traceListCreatePoint(&a, nullptr, nullptr), ST_BAD_ARGS);
}

TEST(TraceConstruct, RoundedQuadClampsTheRadius) {
  const Point3 p0{0, 0, 1}, p1{10, 0, 1}, p2{10, 4, 1}, p3{0, 4, 1};
  OwnedList r5, r0;
  // Radius 5 becomes 2: the short sides shrink to nothing and their points are left out.
  ASSERT_EQ(traceListCreateRoundedQuad(&p0, &p1, &p2, &p3, 5.0, &r5.list), ST_OK);
  // Each corner normally adds an arc start, a middle and an end: 4 * 3 points plus the closing one
  // is 13. With radius 2 on sides of 4, two arc ends coincide with the next arc's start, which
  // leaves 11.
  const auto pts = recordsOf(r5.trace());
  ASSERT_EQ(pts.size(), 11u);
  // An arc's middle point lies at 45 degrees from its centre, so each offset is 2 * cos 45 = sqrt
  // 2. The corner arc about (8, 2) passes through (8 + s, 2 - s), roughly (9.414, 0.586). The
  // third column of the table holds flags, not z, which is 1 throughout.
  const double s = std::sqrt(2.0);
  const double want[11][3] = {{2, 0, 0},      {8, 0, 0},      {8 + s, 2 - s, A}, {10, 2, 0},
                              {8 + s, 2 + s, A}, {8, 4, 0},   {2, 4, 0},         {2 - s, 2 + s, A},
                              {0, 2, 0},      {2 - s, 2 - s, A}, {2, 0, 0}};
  for (size_t i = 0; i < pts.size(); ++i) {
    expectXYZ(pts[i], want[i][0], want[i][1], 1);
    EXPECT_EQ(pts[i].flags, int(want[i][2])) << i;
  }
  EXPECT_EQ(r5.head()->stamp, 0);
  double len = 0;
  ASSERT_EQ(traceGetLength(r5.trace(), &len), ST_OK);
  EXPECT_NEAR(len, 12 + 4 * kPi, 1e-9);   // two straight sides of 6 and a whole circle of radius 2
  int orientation = 0;
  ASSERT_EQ(traceGetOrientation(r5.trace(), &orientation), ST_OK);
  EXPECT_EQ(orientation, 1);

  // A zero radius leaves the plain quad: four corners, the closing point and no arc flags.
  ASSERT_EQ(traceListCreateRoundedQuad(&p0, &p1, &p2, &p3, 0.0, &r0.list), ST_OK);
  const auto plain = recordsOf(r0.trace());
  ASSERT_EQ(plain.size(), 5u);
  expectXYZ(plain[2], 10, 4, 1);
  for (const TracePoint &p : plain) EXPECT_EQ(p.flags, 0);
}

TEST(TraceConstruct, BoxRectangleRunsFromTheLowCornerAtMiddleHeight) {
  // The six numbers are the low x, y, z followed by the high x, y, z. The rectangle is placed at z
  // = (0 + 3) / 2 = 1.5.
  const double box[6] = {-1, 2, 0, 4, 5, 3};
  OwnedList rect;
  ASSERT_EQ(traceListCreateBoxRectangle(box, &rect.list), ST_OK);
  const auto pts = recordsOf(rect.trace());
  ASSERT_EQ(pts.size(), 5u);
  const double want[5][2] = {{-1, 2}, {4, 2}, {4, 5}, {-1, 5}, {-1, 2}};
  for (size_t i = 0; i < 5; ++i) expectXYZ(pts[i], want[i][0], want[i][1], 1.5);
  EXPECT_EQ(traceIsClosed(rect.trace()), 1);

  // An empty model's box and infinities give no rectangle at all.
  TraceList out = reinterpret_cast<TraceList>(&out);
  const double inf = INFINITY;
  for (const std::vector<double> &bad : {std::vector<double>{0, 0, 0, inf, 1, 1},
                                         std::vector<double>{0, std::nan(""), 0, 1, 1, 1}}) {
    // The first refusal has to clear the garbage in out. One infinite or undefined coordinate is
    // enough to reject the whole box, even when the other five are usable.
    EXPECT_EQ(traceListCreateBoxRectangle(bad.data(), &out), ST_BAD_ARGS);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(traceListCreateBoxRectangle(nullptr, &out), ST_BAD_ARGS);
}

TEST(TraceConstruct, RoundedRectangleTakesFourCornersAndLimitsTheRadius) {
  const Point3 corners[4] = {{0, 0, 1}, {10, 0, 1}, {10, 4, 1}, {0, 4, 1}};
  // The limit is half the shorter side, 4 / 2 = 2. At radius 1 the straight parts are 8 and 2 long
  // and the arcs add up to one circle, so the length is 20 + 2 pi. At the limit the parts of 2
  // shrink to nothing and 12 + 4 pi remains. Sharp corners give the full perimeter of 28.
  struct Case {
    double radius;
    size_t points;
    double length;
  } const cases[] = {
      {1.0, 13, 2 * 8 + 2 * 2 + 2 * kPi},   // four quarter arcs of 1
      {50.0, 11, 12 + 4 * kPi},             // limited to 2: the short sides vanish
      {9e-7, 5, 28},                        // below 1e-6: sharp corners
      {-3.0, 5, 28},
      {INFINITY, 11, 12 + 4 * kPi},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.radius);
    OwnedList list;
    ASSERT_EQ(traceListCreateRoundedRectangle(corners, c.radius, &list.list), ST_OK);
    EXPECT_EQ(recordsOf(list.trace()).size(), c.points);
    double length = 0;
    ASSERT_EQ(traceGetLength(list.trace(), &length), ST_OK);
    EXPECT_NEAR(length, c.length, 1e-9);
    EXPECT_EQ(traceIsClosed(list.trace()), 1);
  }
  TraceList out = reinterpret_cast<TraceList>(&out);
  // An infinite radius is limited like any other large one, but NaN cannot be compared with a
  // limit and is refused.
  EXPECT_EQ(traceListCreateRoundedRectangle(corners, std::nan(""), &out), ST_BAD_ARGS);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(traceListCreateRoundedRectangle(nullptr, 1.0, &out), ST_BAD_ARGS);
  // A single infinite corner coordinate is enough for refusal, even with a valid radius.
  const Point3 bad[4] = {{0, 0, 0}, {INFINITY, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  EXPECT_EQ(traceListCreateRoundedRectangle(bad, 1.0, &out), ST_BAD_ARGS);
  EXPECT_EQ(out, nullptr);
}

TEST(TraceConstruct, FromArrayClosesAndOverridesZ) {
  ElemArray *points = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(Point3)), 4, 4, &points), ST_OK);
  for (const Point3 &p : {Point3{0, 0, 1}, Point3{3, 0, 2}, Point3{3, 3, 3}}) arrayAppendElem(&p, points);
  struct Case {
    int close;
    const double *z;
    size_t count;
    double lastZ;
  };
  // A null z keeps each point's own height; otherwise the pointed-to value replaces them all. The
  // open row ends at the third point with z 3, the closed row ends at a copy of the first point
  // with z 1, and the last row ends at -5.
  const double z = -5;
  for (const Case &c : {Case{0, nullptr, 3, 3}, Case{1, nullptr, 4, 1}, Case{1, &z, 4, -5}}) {
    OwnedList list;
    int flag = 7;
    ASSERT_EQ(traceListCreateFromArray(c.close, c.z, points, &list.list, &flag), ST_OK);
    EXPECT_EQ(flag, 0);
    const auto pts = recordsOf(list.trace());
    ASSERT_EQ(pts.size(), c.count);
    EXPECT_EQ(pts.back().z, c.lastZ);
  }
  // Already closed in XY: no second closing point.
  const Point3 again{0, 0, 9};
  // The added point matches the first in x and y but not in z (9 against 1). The array now has
  // four points, and asking for closure must keep the count at four rather than make it five.
  arrayAppendElem(&again, points);
  OwnedList closed;
  ASSERT_EQ(traceListCreateFromArray(1, nullptr, points, &closed.list, nullptr), ST_OK);
  EXPECT_EQ(recordsOf(closed.trace()).size(), 4u);
  arrayFree(points);

  // An array of anything but Point3 is refused.
  ElemArray *wrong = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(double)), 4, 4, &wrong), ST_OK);
  TraceList out = nullptr;
  EXPECT_EQ(traceListCreateFromArray(0, nullptr, wrong, &out, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(out, nullptr);
  arrayFree(wrong);
}

// ---------------------------------------------------------------------------------------------
// Shape operations

TEST(TraceLinearize, CircleBecomesAClosedPolygonOnTheCircle) {
  // A circle of radius 2 about (10, 5) at height 1. The 0x02 flag sits on the plain points, so it
  // can be followed into the polygon.
  std::vector<P> circle = {{12, 5, 1, 0x02}, {10, 7, 1, A}, {8, 5, 1, A}, {12, 5, 1, 0x02}};
  OwnedTrace src(circle);
  Trace *out = nullptr;
  const double tol = 0.001;
  ASSERT_EQ(traceLinearize(tol, src.t, &out), ST_OK);
  OwnedTrace result(out);
  const auto pts = recordsOf(out);
  // A chord of angle t strays 2 * (1 - cos(t / 2)) from this circle. For 0.001 that allows a t of
  // about 0.063, or some 100 chords, so 20 is a loose lower bound that does not fix the exact
  // division.
  ASSERT_GT(pts.size(), 20u);
  EXPECT_EQ(traceIsClosed(out), 1);
  EXPECT_EQ(traceHasArcs(out), 0);
  for (const TracePoint &p : pts) {
    EXPECT_NEAR(std::hypot(p.x - 10, p.y - 5), 2.0, 1e-9);
    // New points copy the record at the arc's start, so they carry 0x02 and no arc flag.
    EXPECT_EQ(p.flags, 0x02);
    EXPECT_EQ(p.z, 1.0);
  }
  // Every chord keeps within the tolerance of the circle.
  for (size_t i = 1; i < pts.size(); ++i) {
    const double mx = (pts[i - 1].x + pts[i].x) / 2 - 10, my = (pts[i - 1].y + pts[i].y) / 2 - 5;
    // The midpoint of a chord is its farthest point from the circle, so checking it bounds the
    // whole chord. The extra 1e-12 absorbs rounding.
    EXPECT_LE(2.0 - std::hypot(mx, my), tol + 1e-12);
  }
}

TEST(TraceLinearize, LinesCopiedArcsReplacedWithTheStartRecord) {
  OwnedTrace lines({{0, 0, 0, 0x01}, {1, 0, 0, 0x02}, {1, 1, 2, 0x04}});
  Trace *out = nullptr;
  ASSERT_EQ(traceLinearize(0.01, lines.t, &out), ST_OK);
  auto pts = recordsOf(out);
  ASSERT_EQ(pts.size(), 3u);
  // Each point carries its segment's start record: the end of the last line takes the flags
  // of that line's start.
  EXPECT_EQ(pts[0].flags, 0x01);
  EXPECT_EQ(pts[1].flags, 0x01);
  EXPECT_EQ(pts[2].flags, 0x02);
  expectXYZ(pts[2], 1, 1, 2);
  // The result belongs to the caller. It is released before the next call stores a new trace in
  // the same variable.
  ringFree(&out);

  // A straight run from (-2, 0) to (1, 0), then a half circle over (0, 1) to (-1, 0). The points
  // from index 2 on come from the arc and therefore carry the 0x08 of its start record.
  OwnedTrace mixed({{-2, 0}, {1, 0, 0, 0x08}, {0, 1, 0, A}, {-1, 0}});
  ASSERT_EQ(traceLinearize(0.01, mixed.t, &out), ST_OK);
  pts = recordsOf(out);
  ASSERT_GT(pts.size(), 4u);
  EXPECT_EQ(pts[1].x, 1.0);
  for (size_t i = 2; i < pts.size(); ++i) EXPECT_EQ(pts[i].flags, 0x08);
  expectXYZ(pts.back(), -1, 0, 0);
  EXPECT_EQ(traceIsClosed(out), 0);
  ringFree(&out);

  OwnedTrace one({{4, 4, 4}});
  ASSERT_EQ(traceLinearize(0.01, one.t, &out), ST_OK);
  EXPECT_EQ(recordsOf(out).size(), 1u);   // a lone point stays one point
  ringFree(&out);

  // A missing trace and an unusable tolerance are reported with different statuses, which callers
  // can tell apart.
  EXPECT_EQ(traceLinearize(0.01, nullptr, &out), ST_NULL_REF);
  EXPECT_EQ(traceLinearize(0.0, mixed.t, &out), ST_BAD_TOLERANCE);
}

TEST(TraceOrientation, Cases) {
  struct Case {
    const char *name;
    std::vector<P> points;
    int orientation;
  };
  // The result is the sign of the enclosed area: 1 counter-clockwise, -1 clockwise, 0 for none. In
  // the row with the open arc point, the first three points give -1 as twice the signed area,
  // while counting (0, 5) as a corner would give +4. The expected -1 means that an arc point
  // without an end is not taken as a corner.
  const Case cases[] = {
      {"ccw square", kSquareCCW, 1},
      {"cw square", kSquareCW, -1},
      {"line", {{0, 0}, {5, 5}}, 0},
      {"there and back", {{1, 1}, {4, 2}, {1, 1}}, 0},
      {"ccw circle", {{1, 0}, {0, 1, 0, A}, {-1, 0, 0, A}, {1, 0}}, 1},
      {"cw circle", {{1, 0}, {0, -1, 0, A}, {-1, 0, 0, A}, {1, 0}}, -1},
      {"ccw half disc", {{-1, 0}, {1, 0}, {0, 1, 0, A}, {-1, 0}}, 1},
      {"cw, an arc point open at the end", {{0, 0}, {0, 1}, {1, 1}, {0, 5, 0, A}}, -1},
      {"one point", {{2, 3}}, 0},
      {"empty", {}, 0},
  };
  for (const Case &c : cases) {
    OwnedTrace t(c.points);
    // The value 7 is no valid orientation, so a call that returned ST_OK without writing would be
    // caught.
    int orientation = 7;
    ASSERT_EQ(traceGetOrientation(t.t, &orientation), ST_OK) << c.name;
    EXPECT_EQ(orientation, c.orientation) << c.name;
  }
  int orientation;
  EXPECT_EQ(traceGetOrientation(nullptr, &orientation), ST_BAD_ARGS);
}

TEST(TraceReduce, CutsCorners) {
  // The ends stay and the points between them are replaced by the midpoints of the segments. Five
  // points have four midpoints, so the result has 4 + 2 = 6.
  OwnedTrace square(kSquareCCW);
  Trace *out = nullptr;
  ASSERT_EQ(traceReduceCopy(square.t, &out), ST_OK);
  auto pts = recordsOf(out);
  const double want[6][2] = {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}, {0, 0}};
  ASSERT_EQ(pts.size(), 6u);
  for (int i = 0; i < 6; ++i) expectXYZ(pts[size_t(i)], want[i][0], want[i][1], 0);
  ringFree(&out);

  // Three points are too few to cut: the same rule would have turned them into four, but the count
  // stays at three.
  OwnedTrace three({{0, 0}, {1, 0}, {1, 1}});
  ASSERT_EQ(traceReduceCopy(three.t, &out), ST_OK);
  EXPECT_EQ(recordsOf(out).size(), 3u);
  ringFree(&out);
  // A null source counts as success and must not touch the output. The variable's own address
  // serves as a recognisable value to compare with afterwards.
  out = reinterpret_cast<Trace *>(&out);
  EXPECT_EQ(traceReduceCopy(nullptr, &out), ST_OK);
  EXPECT_EQ(out, reinterpret_cast<Trace *>(&out));   // nothing written

  // The in-place form replaces the trace through its address and cuts twice, so 5 points become 6
  // and then 7. The first pass yields (0, 0), (1, 0), (2, 1) and so on; their midpoints are the
  // (0.5, 0) and (1.5, 0.5) expected here.
  Trace *t = traceOf(kSquareCCW);
  ASSERT_EQ(traceReduce(&t), ST_OK);
  pts = recordsOf(t);
  ASSERT_EQ(pts.size(), 7u);   // twice: two points more
  expectXYZ(pts[1], 0.5, 0, 0);
  expectXYZ(pts[2], 1.5, 0.5, 0);
  expectXYZ(pts.back(), 0, 0, 0);
  ringFree(&t);
  t = traceOf({{0, 0}, {1, 0}, {1, 1}});
  ASSERT_EQ(traceReduce(&t), ST_OK);
  EXPECT_EQ(recordsOf(t).size(), 3u);
  ringFree(&t);
  // This relies on ringFree having set t to null: the address is valid but there is no trace
  // behind it.
  EXPECT_EQ(traceReduce(&t), ST_BAD_ARGS);
  EXPECT_EQ(traceReduce(nullptr), ST_BAD_ARGS);
}

TEST(TraceRemoveClosingPoint, ClosedAndOpen) {
  OwnedTrace square({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0, 5}});   // closed in XY is enough
  ASSERT_EQ(traceRemoveClosingPoint(square.t), ST_OK);
  EXPECT_EQ(recordsOf(square.t).size(), 4u);
  // The second call finds an open trace and must not take another point off.
  ASSERT_EQ(traceRemoveClosingPoint(square.t), ST_OK);
  EXPECT_EQ(recordsOf(square.t).size(), 4u);
  // A lone point is both first and last and so matches itself, yet it must not be removed as a
  // closing point.
  OwnedTrace one({{1, 1}});
  ASSERT_EQ(traceRemoveClosingPoint(one.t), ST_OK);
  EXPECT_EQ(recordsOf(one.t).size(), 1u);
  EXPECT_EQ(traceRemoveClosingPoint(nullptr), ST_BAD_ARGS);
}

// ---------------------------------------------------------------------------------------------
// Transforms: which fields each one maps

TracePoint fullRecord() {
  // The fields differ in value so that a mapping applied to the wrong one shows up. contact1 lies
  // on the axis used by the rotation row and stays there, while contact2 moves from (2, 0, 0) to
  // (2, 2, 0).
  TracePoint p{};
  p.flags = 0x41;
  p.x = 2;
  p.y = 1;
  p.z = 3;
  p.value = 42;
  p.contact1 = {1, 1, 1};
  p.contact2 = {2, 0, 0};
  p.normal = {1, 0, 0};
  p.normal2 = {0, 1, 0};
  return p;
}

TEST(TraceTransforms, FieldTable) {
  const Point3 v{1, 2, 3}, centre{1, 1, 0}, zAxis{0, 0, 1}, mirrorAt{0, 5, 0};
  const Point3 origin{1, 0, 0}, xDir{0, 1, 0}, yDir{-1, 0, 0};
  // Origin, then the x, y and z axes. Going to local, (2, 1, 3) less the origin is (-8, 1, 3); its
  // products with the axes give (1, 8, 3). Going to world, 10 + 2 * (0, 1) + 1 * (-1, 0) gives (9,
  // 2, 3).
  const PlaneFrame frame{{10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  // Operations with different parameters are wrapped in one callable type so that a single loop
  // can check them. The wrappers capture the points above by reference, so those must outlive the
  // table.
  struct Case {
    const char *name;
    std::function<void(Trace *)> apply;
    Point3 point, contact1, contact2, normal, normal2;
  };
  // Translating and rotating carry the contacts along but not the normals, mirroring changes the
  // point alone, and scaling multiplies all five vectors without bringing the normals back to unit
  // length. The plane transform maps the point and normal but leaves both contacts and normal2. A
  // mirror type other than 0, 1 or 2 changes nothing, and neither does a frame whose two
  // directions are the same.
  const Case cases[] = {
      {"translate", [&](Trace *t) { traceTranslate(t, &v); }, {3, 3, 6}, {2, 3, 4}, {3, 2, 3}, {1, 0, 0}, {0, 1, 0}},
      // 90 degrees about Z through (1, 1): (2, 1) goes to (1, 2); directions stay.
      {"rotate", [&](Trace *t) { traceRotate(t, &centre, &zAxis, kPi / 2); }, {1, 2, 3}, {1, 1, 1}, {2, 2, 0},
       {1, 0, 0}, {0, 1, 0}},
      {"mirror y about 5", [&](Trace *t) { traceMirror(t, 1, &mirrorAt); }, {2, 9, 3}, {1, 1, 1}, {2, 0, 0},
       {1, 0, 0}, {0, 1, 0}},
      {"mirror z", [&](Trace *t) { traceMirror(t, 0, &mirrorAt); }, {2, 1, -3}, {1, 1, 1}, {2, 0, 0}, {1, 0, 0},
       {0, 1, 0}},
      {"mirror x", [&](Trace *t) { traceMirror(t, 2, &mirrorAt); }, {-2, 1, 3}, {1, 1, 1}, {2, 0, 0}, {1, 0, 0},
       {0, 1, 0}},
      {"mirror bad type", [&](Trace *t) { traceMirror(t, 3, &mirrorAt); }, {2, 1, 3}, {1, 1, 1}, {2, 0, 0},
       {1, 0, 0}, {0, 1, 0}},
      {"scale", [](Trace *t) { traceScale(t, 2); }, {4, 2, 6}, {2, 2, 2}, {4, 0, 0}, {2, 0, 0}, {0, 2, 0}},
      {"scale xyz", [](Trace *t) { traceScaleXYZ(t, 2, 3, -1); }, {4, 3, -3}, {2, 3, -1}, {4, 0, 0}, {2, 0, 0},
       {0, 3, 0}},
      // World to a frame turned by 90 degrees at (10, 0, 0): the normal turns as a direction.
      {"transform to local", [&](Trace *t) { traceTransform(0, &frame, t); }, {1, 8, 3}, {1, 1, 1}, {2, 0, 0},
       {0, -1, 0}, {0, 1, 0}},
      {"transform to world", [&](Trace *t) { traceTransform(1, &frame, t); }, {9, 2, 3}, {1, 1, 1}, {2, 0, 0},
       {0, 1, 0}, {0, 1, 0}},
      // Every vector is mapped as a position, normals included.
      {"to frame", [&](Trace *t) { traceTransformToFrame(t, &origin, &xDir, &yDir); }, {1, -1, 3}, {1, 0, 1},
       {0, -1, 0}, {0, 0, 0}, {1, 1, 0}},
      {"to no frame", [&](Trace *t) { traceTransformToFrame(t, &origin, &xDir, &xDir); }, {2, 1, 3}, {1, 1, 1},
       {2, 0, 0}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Trace *t = nullptr;
    // Transforms work in place, so each row starts from a fresh ring with one record.
    ASSERT_EQ(ringCreate(int(sizeof(TracePoint)), &t), ST_OK);
    const TracePoint rec = fullRecord();
    ASSERT_EQ(ringAppend(t, &rec), ST_OK);
    c.apply(t);
    const TracePoint p = recordsOf(t)[0];
    expectXYZ(p, c.point.x, c.point.y, c.point.z);
    expectXYZ(p.contact1, c.contact1.x, c.contact1.y, c.contact1.z);
    expectXYZ(p.contact2, c.contact2.x, c.contact2.y, c.contact2.z);
    expectXYZ(p.normal, c.normal.x, c.normal.y, c.normal.z);
    expectXYZ(p.normal2, c.normal2.x, c.normal2.y, c.normal2.z);
    // The scalar value and the flags must come through every row unchanged.
    EXPECT_EQ(p.value, 42.0);
    EXPECT_EQ(p.flags, 0x41);
    ringFree(&t);
    c.apply(nullptr);   // a null trace does nothing
  }
}

TEST(TraceTransforms, RotationAboutATiltedAxisAndRoundTrip) {
  OwnedTrace t({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  // Scales (1, 1, 1) to unit length. The null centre passed below means that the rotation is about
  // the origin.
  const double k = 1 / std::sqrt(3.0);
  const Point3 axis{k, k, k};
  // A third of a turn about the diagonal cycles the axes.
  traceRotate(t.t, nullptr, &axis, 2 * kPi / 3);
  auto pts = recordsOf(t.t);
  expectXYZ(pts[0], 0, 1, 0);
  expectXYZ(pts[1], 0, 0, 1);
  expectXYZ(pts[2], 1, 0, 0);
  traceRotate(t.t, nullptr, &axis, 0.0);   // exactly 0: nothing
  expectXYZ(recordsOf(t.t)[0], 0, 1, 0);

  // The axes are perpendicular unit vectors (0.36 + 0.64 = 1), so going to local and back to world
  // must restore each point.
  const PlaneFrame frame{{5, -2, 1}, {0.6, 0.8, 0}, {-0.8, 0.6, 0}, {0, 0, 1}};
  traceTransform(0, &frame, t.t);
  traceTransform(1, &frame, t.t);
  pts = recordsOf(t.t);
  expectXYZ(pts[1], 0, 0, 1);
}

TEST(TraceTransforms, ListFormsStampTheHead) {
  OwnedList list;
  const Point3 a{0, 0, 0}, b{1, 0, 0}, v{0, 0, 1}, axis{0, 0, 1};
  ASSERT_EQ(traceListCreateLine(&a, &b, &list.list, nullptr), ST_OK);
  TraceListNode *second = nullptr;
  // The node takes over the trace, and appending it hands the node to the list. The local pointer
  // is kept just to read the second stamp later.
  ASSERT_EQ(traceListCreateNode(traceOf({{0, 0}, {0, 1, 0, A}, {1, 1}}), &second), ST_OK);
  bslistAppend(second, &list.list);

  const PlaneFrame frame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The plane transform and the reversal must leave the stamps alone, unlike the operations in the
  // table below.
  const int before = traceListGetNewestStamp(list.list);
  traceListTransform(0, &frame, list.list);
  ASSERT_EQ(traceListReverse(list.list), ST_OK);
  EXPECT_EQ(traceListGetNewestStamp(list.list), before);

  const std::vector<std::function<void()>> stamping = {
      [&] { traceListTranslate(list.list, &v); },
      [&] { traceListRotate(list.list, &a, &axis, 0.5); },
      [&] { traceListMirror(list.list, 2, &a); },
      [&] { traceListScale(list.list, 2.0); },
      [&] { traceListTransformToFrame(list.list, &a, &b, &v); },
  };
  // Drawing a stamp just before each operation makes the check strict: a stamp left by the
  // previous operation is older than this one, so an operation that failed to stamp would be
  // noticed.
  for (const auto &op : stamping) {
    const int issued = TRINextStamp();   // every stamp handed out so far is at most this
    op();
    EXPECT_GT(traceListGetNewestStamp(list.list), issued);
    EXPECT_EQ(second->stamp, 0);   // only the head is restamped
  }
  traceListTranslate(nullptr, &v);   // an empty list does nothing
  EXPECT_EQ(traceListReverse(nullptr), ST_BAD_ARGS);
}

TEST(TraceTransforms, ListReverseKeepsArcs) {
  OwnedList list;
  TraceListNode *node = nullptr;
  ASSERT_EQ(traceListCreateNode(traceOf({{1, 0, 0, 0x01}, {0, 1, 0, A}, {-1, 0}, {-1, -3}}), &node), ST_OK);
  // From here on the list wrapper owns the node and its trace.
  list.list = node;
  double before = 0, after = 0;
  traceGetLength(list.trace(), &before);
  ASSERT_EQ(traceListReverse(list.list), ST_OK);
  const auto pts = recordsOf(list.trace());
  expectXYZ(pts[0], -1, -3, 0);
  // Reversing four records moves index 1 to 2 and index 0 to 3. The arc point therefore stays
  // between the arc's two ends, and 0x01 stays with the point (1, 0).
  EXPECT_EQ(pts[2].flags, A);
  EXPECT_EQ(pts[3].flags, 0x01);
  traceGetLength(list.trace(), &after);
  // Both lengths are a half circle of radius 1 plus a line of 3, about 6.14. An arc point that
  // slipped out of place would change the sum.
  EXPECT_NEAR(after, before, 1e-12);
  int orientation = 0;
  OwnedTrace arc({{-1, 0}, {0, 1, 0, A}, {1, 0}});   // the reversed arc runs clockwise
  ASSERT_EQ(traceGetOrientation(arc.t, &orientation), ST_OK);
  EXPECT_EQ(orientation, -1);
}

}  // namespace
