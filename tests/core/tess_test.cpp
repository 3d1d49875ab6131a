/*
 * Tests polygon triangulation by ear clipping through two entries: point and index arrays with a
 * reusable work record, and closed traces. Results are judged by independent arithmetic: n corners
 * must give n - 2 index triples, and the triangles' areas must add up to the polygon's shoelace
 * area with one common orientation. Corners dropped as repeated or straight still yield triples,
 * placed at the end of the output. The remaining tests pin down error codes, reuse of the work
 * record and an end to clipping on self-crossing input.
 */
#include "core/tess.h"

#include "core/array.h"
#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "support/trace_build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::P;
using testsupport::traceOf;

namespace {

struct Pt2 {
  double x, y;
};

// Owns the point and index arrays of one polygon and the work record.
struct Polygon {
  ElemArray *points = nullptr;
  ElemArray *indexes = nullptr;
  TessWork *work = nullptr;
  explicit Polygon(const std::vector<Point3> &pts, std::vector<int> idx = {}) {
    EXPECT_EQ(arrayCreateElem(sizeof(Point3), 8, 8, &points), ST_OK);
    EXPECT_EQ(arrayCreateElem(sizeof(int), 8, 8, &indexes), ST_OK);
    for (const Point3 &p : pts) EXPECT_EQ(arrayAppendElem(&p, points), ST_OK);
    // An empty idx stands for 0, 1, ... n - 1, so this constructor cannot be used to pass an empty
    // index array for a non-empty point list.
    if (idx.empty())
      for (int i = 0; i < int(pts.size()); ++i) idx.push_back(i);
    for (int i : idx) EXPECT_EQ(arrayAppendElem(&i, indexes), ST_OK);
  }
  ~Polygon() {
    arrayFree(points);
    arrayFree(indexes);
    // Work may be null here, either because no run took place or because another Polygon took the
    // record over; tessFreeWork accepts that.
    tessFreeWork(&work);
  }
  // Passing the address of work lets the first run create the record and later runs reuse it.
  int run() { return tessTriangulate(points, indexes, &work); }
  // Needs an earlier run that filled work. The result is a copy, so it stays valid when the record
  // is reused or freed.
  std::vector<int> out() const {
    const int *d = static_cast<const int *>(work->indices->data);
    return std::vector<int>(d, d + work->indices->count);
  }
};

std::vector<Point3> flat(const std::vector<Pt2> &pts, double z = 0.0) {
  std::vector<Point3> r;
  for (const Pt2 &p : pts) r.push_back(Point3{p.x, p.y, z});
  return r;
}

// Shoelace formula in XY; the modulo joins the last point to the first, and the absolute value
// drops the direction of the loop. For the unit square the terms are 0, 1, 1, 0, giving 2 / 2 = 1.
double polygonArea(const std::vector<Point3> &pts) {
  double a = 0.0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point3 &p = pts[i];
    const Point3 &q = pts[(i + 1) % pts.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) / 2.0;
}

// Area of the triangles given as index triples into pts (XY), each with its sign.
double trianglesArea(const std::vector<Point3> &pts, const std::vector<int> &tri, int first, int count,
                     bool *allPositiveSameSign = nullptr) {
  double total = 0.0;
  int signs = 0;
  for (int t = first; t < first + count; ++t) {
    const Point3 &a = pts[size_t(tri[3 * t])];
    const Point3 &b = pts[size_t(tri[3 * t + 1])];
    const Point3 &c = pts[size_t(tri[3 * t + 2])];
    const double s = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
    // Bit 1 records a counterclockwise triangle and bit 2 a clockwise one. Areas within 1e-12 of
    // zero set neither, so degenerate triangles do not disturb the orientation check.
    if (s > 1e-12) signs |= 1;
    if (s < -1e-12) signs |= 2;
    // Summing absolute values keeps a flipped triangle from cancelling the excess area of an
    // overlapping one.
    total += std::fabs(s);
  }
  // Only the value 3 means that both orientations occurred; a range with nothing but degenerate
  // triangles also reports true.
  if (allPositiveSameSign) *allPositiveSameSign = signs != 3;
  return total;
}

std::vector<Pt2> reversed(std::vector<Pt2> pts) { return std::vector<Pt2>(pts.rbegin(), pts.rend()); }

std::vector<Pt2> star(int spikes, double inner, double outer) {
  std::vector<Pt2> r;
  // Corners alternate between outer (even i) and inner (odd i) at steps of pi / spikes,
  // counterclockwise from (outer, 0). star(7, 1.0, 3.0) therefore has 14 corners, every second one
  // reflex.
  for (int i = 0; i < 2 * spikes; ++i) {
    const double a = M_PI * i / spikes;
    const double rad = i % 2 ? inner : outer;
    r.push_back({rad * std::cos(a), rad * std::sin(a)});
  }
  return r;
}

struct Case {
  const char *name;
  std::vector<Pt2> pts;
};

// Shared by the array test and the trace test. Most shapes come in both directions, since the
// result must not depend on which way the loop runs.
std::vector<Case> simplePolygons() {
  const std::vector<Pt2> lShape{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
  const std::vector<Pt2> comb{{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  const std::vector<Pt2> hexagon{{2, 0}, {1, 1.7}, {-1, 1.7}, {-2, 0}, {-1, -1.7}, {1, -1.7}};
  return {{"triangle", {{0, 0}, {1, 0}, {0, 1}}},
          {"hexagon ccw", hexagon},
          {"hexagon cw", reversed(hexagon)},
          {"L ccw", lShape},
          {"L cw", reversed(lShape)},
          {"comb ccw", comb},
          {"comb cw", reversed(comb)},
          {"star", star(7, 1.0, 3.0)},
          {"star cw", reversed(star(7, 1.0, 3.0))},
          {"large star", star(300, 5.0, 6.0)}};   // 600 corners: more than the starting buffer
}

TEST(TessTriangulate, ConvexQuadGivesTwoTrianglesLastClippedFirst) {
  Polygon poly(flat({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  ASSERT_EQ(poly.run(), ST_OK);
  const std::vector<int> out = poly.out();
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(poly.work->removed, 0);
  EXPECT_EQ(poly.work->reversed, 0);
  // Corner 0 (the lowest, first in ring order) is clipped first: (3, 1, 0); the last triangle
  // goes in front of it.
  EXPECT_EQ(std::vector<int>(out.begin() + 3, out.end()), (std::vector<int>{3, 1, 0}));
  EXPECT_DOUBLE_EQ(trianglesArea(flat({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), out, 0, 2), 1.0);
}

TEST(TessTriangulate, SimplePolygonsGiveNMinusTwoTrianglesCoveringTheArea) {
  for (const Case &c : simplePolygons()) {
    SCOPED_TRACE(c.name);
    // A tilted plane: the frame is the polygon's own.
    std::vector<Point3> pts;
    // Since 0.6² + 0.8² = 1, the tilt keeps lengths and areas. The output indexes can therefore be
    // checked against the flat polygon below.
    for (const Pt2 &p : c.pts) pts.push_back(Point3{p.x, p.y * 0.6, p.y * 0.8 + 5.0});
    Polygon poly(pts);
    ASSERT_EQ(poly.run(), ST_OK);
    const std::vector<int> out = poly.out();
    // Ears plus the corners that turned straight while clipping.
    ASSERT_EQ(int(out.size()), 3 * (int(c.pts.size()) - 2));
    for (int i : out) ASSERT_TRUE(i >= 0 && i < int(pts.size()));
    bool sameSign = false;
    const std::vector<Point3> plane = flat(c.pts);
    // The real triangles stand at the front and one triple per removed corner follows. With 6
    // corners and 1 removed, 6 - 1 - 2 = 3 of the 4 triples count towards the area.
    const int kept = int(c.pts.size()) - poly.work->removed - 2;
    // Matching area and a common sign together rule out gaps made up for by overlaps.
    EXPECT_NEAR(trianglesArea(plane, out, 0, kept, &sameSign), polygonArea(plane), 1e-9);
    EXPECT_TRUE(sameSign);
  }
}

TEST(TessTriangulate, PolygonClockwiseInItsFrameIsReversed) {
  // The frame comes from the first turning corner; a reflex one there makes the polygon run
  // clockwise in its frame, so the corner tests are negated.
  const std::vector<Pt2> l{{1, 1}, {1, 3}, {0, 3}, {0, 0}, {4, 0}, {4, 1}};
  Polygon poly(flat(l));
  ASSERT_EQ(poly.run(), ST_OK);
  EXPECT_EQ(poly.work->reversed, 1);
  const std::vector<int> out = poly.out();
  ASSERT_EQ(out.size(), 12u);
  // The L is a 4 x 1 bar plus a 1 x 2 bar, so its area is 6, split into 6 - 2 = 4 triangles.
  EXPECT_NEAR(trianglesArea(flat(l), out, 0, 4), 6.0, 1e-12);
}

TEST(TessTriangulate, RemovedCornersAppendDegenerateTriangles) {
  struct Removal {
    const char *name;
    std::vector<Pt2> pts;
    std::vector<int> lastTriple;
  };
  // The expected last triple lists the middle vertex of the straight or zero-length stretch, then
  // the one after it and the one before: vertex 1 between 0 and 2 gives {1, 2, 0}.
  const std::vector<Removal> cases{
      {"repeated vertex", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, {2, 3, 1}},
      {"mid-side vertex", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, {1, 2, 0}},
  };
  for (const Removal &c : cases) {
    SCOPED_TRACE(c.name);
    Polygon poly(flat(c.pts));
    ASSERT_EQ(poly.run(), ST_OK);
    EXPECT_EQ(poly.work->removed, 1);
    const std::vector<int> out = poly.out();
    ASSERT_EQ(out.size(), 9u);   // two ears and one degenerate triangle
    EXPECT_EQ(std::vector<int>(out.end() - 3, out.end()), c.lastTriple);
    // The reader keeps indexes - removed - 2 triangles: they cover the polygon.
    EXPECT_NEAR(trianglesArea(flat(c.pts), out, 0, 2), polygonArea(flat(c.pts)), 1e-12);
  }
}

TEST(TessTriangulate, FailuresAndBadArguments) {
  // Input without a plane or with too few points is ST_FAILURE: here all points on a line, then
  // all points equal, then just two points.
  Polygon line(flat({{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(line.run(), ST_FAILURE);

  Polygon same(flat({{1, 1}, {1, 1}, {1, 1}}));
  EXPECT_EQ(same.run(), ST_FAILURE);

  Polygon two(flat({{0, 0}, {1, 0}}));
  EXPECT_EQ(two.run(), ST_FAILURE);

  // With three points the valid indexes are 0 to 2, so 3 is the first one past the end. Bad
  // indexes count as bad arguments, not as a failed triangulation.
  Polygon outOfRange(flat({{0, 0}, {1, 0}, {1, 1}}), {0, 1, 3});
  EXPECT_EQ(outOfRange.run(), ST_BAD_ARGS);
  Polygon negative(flat({{0, 0}, {1, 0}, {1, 1}}), {0, -1, 2});
  EXPECT_EQ(negative.run(), ST_BAD_ARGS);

  Polygon ok(flat({{0, 0}, {1, 0}, {1, 1}}));
  EXPECT_EQ(tessTriangulate(nullptr, ok.indexes, &ok.work), ST_BAD_ARGS);
  EXPECT_EQ(tessTriangulate(ok.points, nullptr, &ok.work), ST_BAD_ARGS);
  EXPECT_EQ(tessTriangulate(ok.points, ok.indexes, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(tessTriangulate(ok.indexes, ok.points, &ok.work), ST_BAD_ARGS);   // element sizes swapped
  EXPECT_EQ(tessReset(nullptr), ST_BAD_ARGS);
  tessFreeWork(nullptr);
  TessWork *none = nullptr;
  tessFreeWork(&none);
}

TEST(TessTriangulate, SelfIntersectingPolygonEndsWithoutLooping) {
  // Two overlapping squares traced as one loop: the clipping ends, never hangs.
  Polygon poly(flat({{0, 0}, {3, 0}, {3, 3}, {1, 3}, {1, 1}, {4, 1}, {4, 2}, {0, 2}}));
  const int status = poly.run();
  EXPECT_TRUE(status == ST_OK || status == ST_FAILURE) << status;
}

TEST(TessTriangulate, WorkRecordIsReusedAndReset) {
  Polygon big(flat(star(300, 5.0, 6.0)));
  ASSERT_EQ(big.run(), ST_OK);
  EXPECT_EQ(big.work->indices->count, 3 * 598);
  // The same work record for a second, smaller polygon.
  Polygon small(flat({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  // Ownership moves with the pointer. Nulling big.work is essential, because both destructors free
  // their work record.
  small.work = big.work;
  big.work = nullptr;
  ASSERT_EQ(small.run(), ST_OK);
  // The counts must belong to the quad alone: 2 triangles make 6 indexes, with nothing left from
  // the 598 triangles before.
  EXPECT_EQ(small.work->indices->count, 6);
  EXPECT_EQ(small.work->removed, 0);
  // Clipping one ear of the quad leaves three corners, and the last triangle is emitted without
  // taking them off the ring.
  EXPECT_EQ(ringCount(small.work->ring), 3);
}

// ---- Trace front end --------------------------------------------------------------------------

std::vector<int> arrayInts(const ElemArray *a) {
  const int *d = static_cast<const int *>(a->data);
  return std::vector<int>(d, d + a->count);
}

TEST(TessTriangulateTrace, ClockwiseClosedTraceNumbersGivenPositions) {
  // Five corners, clockwise, closed (six points), in a vertical plane.
  const std::vector<P> pts{{0, 0, 0}, {0, 0, 2}, {1, 0, 3}, {2, 0, 2}, {2, 0, 0}, {0, 0, 0}};
  Trace *t = traceOf(pts);
  ElemArray *tri = nullptr;
  ASSERT_EQ(tessTriangulateTrace(t, &tri), ST_OK);
  ASSERT_NE(tri, nullptr);
  const std::vector<int> out = arrayInts(tri);
  ASSERT_EQ(out.size(), 9u);
  double area = 0.0;
  for (size_t k = 0; k < out.size(); k += 3) {
    // Position 5 is the closing copy of point 0 and must not appear here, which leaves 0 to 4.
    for (int j = 0; j < 3; ++j) ASSERT_TRUE(out[k + j] >= 0 && out[k + j] <= 4) << out[k + j];
    const P &a = pts[size_t(out[k])], &b = pts[size_t(out[k + 1])], &c = pts[size_t(out[k + 2])];
    // The trace lies in the plane y = 0, so the cross product uses x and z.
    area += std::fabs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x)) / 2.0;
  }
  // A 2 x 2 square (4) with a roof of base 2 and height 1 (1) makes 5.
  EXPECT_NEAR(area, 5.0, 1e-12);
  arrayFree(tri);
  ringFree(&t);
}

TEST(TessTriangulateTrace, ConcaveTracesCoverTheirArea) {
  for (const Case &c : simplePolygons()) {
    SCOPED_TRACE(c.name);
    std::vector<P> pts;
    for (const Pt2 &p : c.pts) pts.push_back(P{p.x, p.y, 1.5});
    pts.push_back(pts.front());
    Trace *t = traceOf(pts);
    ElemArray *tri = nullptr;
    ASSERT_EQ(tessTriangulateTrace(t, &tri), ST_OK);
    const std::vector<int> out = arrayInts(tri);
    // The closing point repeats a corner and adds no triangle: the 6-corner L has 7 trace points
    // and still gives 12 indexes.
    EXPECT_EQ(int(out.size()), 3 * (int(c.pts.size()) - 2));
    // Numbers are positions in the given trace, the closing point included.
    std::vector<Pt2> closed = c.pts;
    closed.push_back(c.pts.front());
    for (int i : out) ASSERT_TRUE(i >= 0 && i < int(closed.size()));
    // All triples are summed here; degenerate ones add no area, so no count of removed corners is
    // needed.
    EXPECT_NEAR(trianglesArea(flat(closed), out, 0, int(out.size()) / 3), polygonArea(flat(c.pts)), 1e-9);
    arrayFree(tri);
    ringFree(&t);
  }
}

TEST(TessTriangulateTrace, ShortNonPlanarAndNullTraces) {
  ElemArray *tri = nullptr;
  EXPECT_EQ(tessTriangulateTrace(nullptr, &tri), ST_BAD_ARGS);
  Trace *two = traceOf({{0, 0}, {1, 0}});
  // Too few points for a triangle is a success without output, so a caller has to test the array
  // pointer as well as the status.
  EXPECT_EQ(tessTriangulateTrace(two, &tri), ST_OK);
  EXPECT_EQ(tri, nullptr);
  EXPECT_EQ(tessTriangulateTrace(two, nullptr), ST_BAD_ARGS);
  // Zero-length segments only: nothing left to split.
  Trace *dots = traceOf({{0, 0}, {0, 0}, {0, 0}, {1, 0}});
  EXPECT_LT(tessTriangulateTrace(dots, &tri), 0);   // no plane
  EXPECT_EQ(tri, nullptr);
  // The fourth point is lifted to z = 1, off the plane z = 0 of the first three.
  Trace *bent = traceOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {0, 0, 0}});
  EXPECT_EQ(tessTriangulateTrace(bent, &tri), ST_BAD_ARGS);
  EXPECT_EQ(tri, nullptr);
  EXPECT_EQ(tessClipTraceEars(nullptr, nullptr), ST_BAD_ARGS);
  ringFree(&two);
  ringFree(&dots);
  ringFree(&bent);
}

TEST(TessClipTraceEars, RingWithHolesJoinedByCutsIsCoveredOnce) {
  // A square with two square holes, each joined to the outside by a cut run both ways. A diagonal
  // along the doubled top side must not be taken for an ear over the second hole.
  const std::vector<Pt2> ring{{0, 0}, {3, 1}, {1, 1}, {1, 3}, {3, 3},  {3, 1},  {0, 0},  {10, 0},
                              {10, 10}, {9, 6}, {6, 6}, {6, 9}, {9, 9}, {9, 6}, {10, 10}, {0, 10}};
  Trace *t = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(TracePoint)), &t), ST_OK);
  for (size_t i = 0; i < ring.size(); ++i) {
    TracePoint p{};
    p.x = ring[i].x;
    p.y = ring[i].y;
    // The value is the ring position, the same numbering in which the output is looked up below.
    // It tells apart corners that share coordinates, such as positions 1 and 5 at (3, 1).
    p.value = double(i);
    ASSERT_EQ(ringAppend(t, &p), ST_OK);
  }
  ElemArray *tri = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(int), 48, 3, &tri), ST_OK);
  ASSERT_EQ(tessClipTraceEars(t, tri), ST_OK);
  const std::vector<int> out = arrayInts(tri);
  bool sameSign = false;
  // The outer square has area 100 and the holes 2 x 2 and 3 x 3; the cuts are run both ways and
  // enclose nothing, leaving 87.
  EXPECT_NEAR(trianglesArea(flat(ring), out, 0, int(out.size()) / 3, &sameSign), 100.0 - 4.0 - 9.0, 1e-12);
  EXPECT_TRUE(sameSign);
  arrayFree(tri);
  ringFree(&t);
}

TEST(TessClipTraceEars, CrossingRingEndsWithoutLooping) {
  // A ring that crosses itself: the clipping ends, with or without a full split, never loops.
  const std::vector<Pt2> ring{{0, 0}, {4, 4}, {4, 0}, {0, 2}, {-1, 1}};
  Trace *t = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(TracePoint)), &t), ST_OK);
  for (size_t i = 0; i < ring.size(); ++i) {
    TracePoint p{};
    p.x = ring[i].x;
    p.y = ring[i].y;
    p.value = double(i);
    ASSERT_EQ(ringAppend(t, &p), ST_OK);
  }
  ElemArray *tri = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(int), 9, 3, &tri), ST_OK);
  const int status = tessClipTraceEars(t, tri);
  EXPECT_TRUE(status == ST_OK || status == ST_FAILURE);
  // Five corners split into at most 5 - 2 = 3 triangles, so even a partial result may not exceed 9
  // indexes.
  EXPECT_LE(tri->count, 9);
  arrayFree(tri);
  ringFree(&t);
}

}  // namespace
