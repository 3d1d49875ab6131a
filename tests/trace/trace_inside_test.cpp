#include "trace/trace_inside.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/status.h"
#include "trace/trace_transform.h"
#include "support/trace_build.h"

namespace {

using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::traceOf;

constexpr int A = TRACE_POINT_ARC;
const double kDeg = std::acos(-1.0) / 180.0;

// Every record's bytes, to show that a trace was not touched.
std::vector<unsigned char> bytesOf(const Trace *trace) {
  std::vector<unsigned char> out;
  auto *first = static_cast<RingNode *>(trace->used);
  RingNode *n = first;
  do {
    const auto *b = static_cast<const unsigned char *>(n->data);
    out.insert(out.end(), b, b + sizeof(TracePoint));
    n = n->next;
  } while (n != first);
  return out;
}

int inside(double x, double y, const Trace *trace) {
  const Point3 q{x, y, 0.0};
  int result = 7;
  EXPECT_EQ(traceIsPointInside(&q, trace, &result), ST_OK);
  return result;
}

const std::vector<P> kUnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};

// Reference even-odd test along +X for points away from every edge and vertex.
bool referenceInside(const std::vector<P> &poly, double x, double y) {
  bool in = false;
  for (size_t i = 0; i + 1 < poly.size(); ++i) {
    const P &a = poly[i], &b = poly[i + 1];
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
  }
  return in;
}

double segmentDistance(const P &a, const P &b, double x, double y) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

TEST(TraceIsPointInside, UnitSquareInsideOutsideAndBoundary) {
  OwnedTrace square(kUnitSquare);
  struct Case {
    double x, y;
    int expected;
  } cases[] = {
      {0.5, 0.5, 1},    {0.5, 0.0, -1},     {1.0, 0.3, -1},   {0.0, 0.0, -1},  {1.0, 1.0, -1},
      {2.0, 0.5, 0},    {0.5, -1e-13, 0},   // beyond the box margin: out at once
      {-1e-15, 0.5, -1},                    // within the margin: the rays find the boundary
      {0.999999, 0.999999, 1}, {1.0000001, 0.5, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(inside(c.x, c.y, square.t), c.expected);
  }
}

// Outside is 0 wherever the point lies: beyond the box, or in the box but off the loop (the
// notch of an L); only the boundary and undecided rays give -1.
TEST(TraceIsPointInside, OutsideTheBoxAnswersAsOutsideTheLoop) {
  OwnedTrace ell({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}});
  EXPECT_EQ(inside(1.5, 1.5, ell.t), 0);  // in the box, off the loop
  EXPECT_EQ(inside(3.0, 1.5, ell.t), 0);  // beyond the box
  EXPECT_EQ(inside(1.5, 2.5, ell.t), 0);
  EXPECT_EQ(inside(0.5, 1.5, ell.t), 1);
}

TEST(TraceIsPointInside, NullEmptyAndBadArguments) {
  const Point3 q{0, 0, 0};
  int result = 5;
  EXPECT_EQ(traceIsPointInside(&q, nullptr, &result), ST_NULL_REF);
  OwnedTrace empty(std::vector<P>{});
  EXPECT_EQ(traceIsPointInside(&q, empty.t, &result), ST_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(traceIsPointInside(nullptr, empty.t, &result), ST_BAD_ARGS);
  EXPECT_EQ(traceIsPointInside(&q, empty.t, nullptr), ST_BAD_ARGS);
}

// Vertices and edges that lie on the first ray force further rays; the answer stays right.
TEST(TraceIsPointInside, RaysThroughVerticesAndAlongEdgesAreRetried) {
  const double c = std::cos(11 * kDeg), s = std::sin(11 * kDeg);
  // A vertex exactly on the first ray from (0, 0), with the point inside and outside.
  OwnedTrace spike({{-1, -1}, {3, -1}, {2 * c, 2 * s}, {3, 3}, {-1, 3}, {-1, -1}});
  EXPECT_EQ(inside(0, 0, spike.t), 1);
  OwnedTrace notch({{-2, -2}, {4, -2}, {4, 4}, {2 * c, 2 * s}, {1, 4}, {-2, 4}, {-2, -2}});
  EXPECT_EQ(inside(0, 0, notch.t), 1);
  // An edge parallel to the first ray, beside it.
  OwnedTrace parallel({{-1, -1}, {4, -1}, {4, 0.5}, {4 - 3 * c, 0.5 - 3 * s}, {-1, 0.5}, {-1, -1}});
  EXPECT_EQ(inside(0, 0, parallel.t), 1);
  EXPECT_EQ(inside(0, 0.6, parallel.t), 0);
  // A point level with vertices of a diamond.
  OwnedTrace diamond({{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}});
  EXPECT_EQ(inside(0, 0, diamond.t), 1);
  EXPECT_EQ(inside(-0.9, 0, diamond.t), 1);
  EXPECT_EQ(inside(0.95, 0.5, diamond.t), 0);
}

TEST(TraceIsPointInside, AgreesWithAReferenceOnAStarPolygon) {
  std::vector<P> star;
  const int n = 60;
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * std::acos(-1.0) * (i % n) / n;
    const double r = i % 2 ? 3.0 : 10.0 + 2.0 * std::sin(3.0 * a);
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  OwnedTrace trace(star);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-13.0, 13.0);
  int checked = 0, in = 0;
  for (int k = 0; k < 3000; ++k) {
    const double x = coord(rng), y = coord(rng);
    double nearest = 1e9;
    for (size_t i = 0; i + 1 < star.size(); ++i) nearest = std::fmin(nearest, segmentDistance(star[i], star[i + 1], x, y));
    if (nearest < 1e-6) continue;
    const int expected = referenceInside(star, x, y) ? 1 : 0;
    ASSERT_EQ(inside(x, y, trace.t), expected) << x << ", " << y;
    ++checked;
    in += expected;
  }
  EXPECT_GT(checked, 2900);
  EXPECT_GT(in, 300);
}

TEST(TraceIsPointInside, ArcsAndCircles) {
  const double h = std::sqrt(0.5);
  // Full circle of radius 1 about the origin.
  OwnedTrace circle({{1, 0}, {-1, 0, 0, A}, {h, -h, 0, A}, {1, 0}});
  EXPECT_EQ(inside(0, 0, circle.t), 1);
  EXPECT_EQ(inside(0.99, 0.0, circle.t), 1);
  EXPECT_EQ(inside(0.8, 0.8, circle.t), 0);
  EXPECT_EQ(inside(0.0, -1.0, circle.t), -1);
  // A D: the upper half circle closed by its diameter.
  OwnedTrace d({{-1, 0}, {1, 0}, {0, 1, 0, A}, {-1, 0}});
  EXPECT_EQ(inside(0.0, 0.5, d.t), 1);
  EXPECT_EQ(inside(0.6, 0.7, d.t), 1);
  EXPECT_EQ(inside(0.75, 0.75, d.t), 0);
  EXPECT_EQ(inside(h, h, d.t), -1);
  EXPECT_EQ(inside(0.0, -1.0, d.t), 0);
  // A point on the D's circle but off its arc, whose ray meets the arc further on: outside,
  // not on the boundary.
  EXPECT_EQ(inside(-std::sqrt(1.0 - 0.0005 * 0.0005), -0.0005, d.t), 0);
  // A round-ended slot of two half circles meeting two lines: ends counted once each.
  OwnedTrace slot({{0, -1}, {4, -1}, {5, 0, 0, A}, {4, 1}, {0, 1}, {-1, 0, 0, A}, {0, -1}});
  for (double x : {-0.9, -0.5, 0.0, 2.0, 4.0, 4.9}) EXPECT_EQ(inside(x, 0.0, slot.t), 1) << x;
  EXPECT_EQ(inside(-0.95, 0.9, slot.t), 0);
  // Two arcs meeting at a vertex that lies on the first ray.
  const double c = std::cos(11 * kDeg), s = std::sin(11 * kDeg);
  OwnedTrace lens({{2 * c, 2 * s}, {-2 * s, 2 * c, 0, A}, {-2 * c, -2 * s}, {2 * s, -2 * c, 0, A}, {2 * c, 2 * s}});
  EXPECT_EQ(inside(0, 0, lens.t), 1);
  EXPECT_EQ(inside(0.5, 0.5, lens.t), 1);
  EXPECT_EQ(inside(2.5, 0, lens.t), 0);
}

// The prepared test answers as the plain one everywhere: at random points, on vertices, on the
// middles of lines and arcs, on points that put a vertex or an edge on the first ray, just beside
// all of these, and at the edges of the box; on loops with arcs, full circles, axis-parallel and
// very short edges, far from the origin, and on traces with no area at all. Around arcs, the
// points put the circle just behind or ahead of the first ray's start, or its line tangent to it.
// Random points beside every edge and beside the first ray's line through every vertex, from far
// off to well within rounding of it, and rows of points across the first ray, reach the prepared
// test's shortcuts and the edges of their safe margins; loops that cross themselves, run over
// themselves or are tiny test what the shortcuts take for a closed chain.
TEST(TraceInsideTest, PreparedAnswersAsThePlainTest) {
  const double c11 = std::cos(11 * kDeg), s11 = std::sin(11 * kDeg);
  struct Shape {
    const char *name;
    std::vector<P> points;
    int randomQueries = 4000;
    size_t vertexStride = 1;   // the vertices that get their own queries
    std::vector<P> more = {};  // queries of their own
  };
  std::vector<Shape> shapes;
  {
    std::vector<P> wavy;   // every 25th point the middle of an arc
    const int n = 400;
    for (int i = 0; i <= n; ++i) {
      const double a = 2 * std::acos(-1.0) * (i % n) / n, r = 10.0 + std::sin(7.0 * a) + (i % 25 == 12 ? 0.05 : 0.0);
      wavy.push_back({r * std::cos(a), r * std::sin(a), 0.001 * (i % 5), i % 25 == 12 ? A : 0});
    }
    shapes.push_back({"wavy with arcs", wavy});
  }
  shapes.push_back({"square", kUnitSquare});
  shapes.push_back({"circle", {{1, 0}, {-1, 0, 0, A}, {std::sqrt(0.5), -std::sqrt(0.5), 0, A}, {1, 0}}});
  shapes.push_back({"slot", {{0, -1}, {4, -1}, {5, 0, 0, A}, {4, 1}, {0, 1}, {-1, 0, 0, A}, {0, -1}}});
  // Edges along the first ray and vertices on it; a spike and a stretch of very short edges.
  shapes.push_back({"rays", {{-1, -1}, {4, -1}, {4, 0.5}, {4 - 3 * c11, 0.5 - 3 * s11}, {-1, 0.5}, {-1, 0.2},
                             {2 * c11, 2 * s11}, {-1, 0.1}, {-1, -0.5}, {-1, -0.5 + 1e-8}, {-1 + 1e-9, -0.6},
                             {-1, -1}}});
  shapes.push_back({"far away", {{1e5, 1e5}, {1e5 + 3, 1e5}, {1e5 + 3, 1e5 + 2}, {1e5 + 1.5, 1e5 + 1, 0, A},
                                 {1e5, 1e5 + 2}, {1e5, 1e5}}});
  shapes.push_back({"flat", {{0, 0}, {2, 0}, {0, 0}}});
  shapes.push_back({"one point", {{1, 1}}});
  shapes.push_back({"empty", {}});
  {
    std::vector<P> arcs;   // every segment an arc, bulging out and in by turns
    for (int k = 0; k <= 36; ++k) {
      const double a = 10 * kDeg * (k % 36), r = k % 4 == 1 ? 5.3 : k % 4 == 3 ? 4.7 : 5.0;
      arcs.push_back({r * std::cos(a), r * std::sin(a), 0.0, k % 2 ? A : 0});
    }
    shapes.push_back({"many arcs", arcs});
  }
  {
    std::vector<P> big;   // every 100th point the middle of an arc
    const int n = 100000;
    for (int i = 0; i <= n; ++i) {
      const double a = 2 * std::acos(-1.0) * (i % n) / n, r = 10.0 + std::sin(7.0 * a) + (i % 100 == 50 ? 0.01 : 0.0);
      big.push_back({r * std::cos(a), r * std::sin(a), 0.001 * (i % 13), i % 100 == 50 ? A : 0});
    }
    shapes.push_back({"100,000 points", big, 40, 33333});
  }
  shapes.push_back({"bow tie", {{0, 0}, {4, 3}, {4, 0}, {0, 3}, {0, 0}}});
  shapes.push_back({"square with an edge run over", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0.6, 0}, {0, 0}}});
  shapes.push_back({"tiny with an arc", {{0, 0}, {3e-6, 0}, {4e-6, 1e-6, 0, A}, {3e-6, 2e-6}, {0, 2e-6}, {0, 0}}});
  shapes.push_back({"open", {{0, 0}, {3, 0}, {3, 2}, {0, 2}}});
  // A first ray that passes within rounding of a vertex 9,000 away, where the rays' answer is not
  // the geometric one.
  shapes.push_back({"large with short edges",
                    {{12101.18456837001, 10.378069758773618},   {12101.184569899719, 10.378071047179809},
                     {3416.2405887744903, 10575.053955353063},  {3416.2405875215122, 10575.053953794202},
                     {-11871.044901392774, 7608.4573554665749}, {-11871.044903378961, 7608.45735570123},
                     {-8147.9327953721577, -6008.6989554687016}, {-8147.932797156981, -6008.6989545662564},
                     {3779.3507579568936, -11548.494046183741},  {3779.350757015518, -11548.494044419142},
                     {12101.18456837001, 10.378069758773618}},
                    4000,
                    1,
                    {{-5568.8298983692112, 8828.5331751225731}}});
  // A first ray within rounding of the tangent to an arc's circle: again the rays answer against
  // the geometry.
  shapes.push_back({"arcs and a near tangent",
                    {{103.1375299627969, 0},
                     {104.51572294158875, 43.291829923634893, 0, A},
                     {84.503820817516555, 84.503820817516555},
                     {47.045756163267434, 113.57850258145784, 0, A},
                     {6.4482485221649334e-15, 105.30789002436384},
                     {-45.798030849779131, 110.5662272075182, 0, A},
                     {-74.372142117838393, 74.372142117838408},
                     {-106.37914130407034, 44.063683081749843, 0, A},
                     {-124.12884015409749, 1.5201398677658893e-14},
                     {-112.6383337020783, -46.65632546250729, 0, A},
                     {-78.454620288164918, -78.454620288164904},
                     {-44.502716210488387, -107.43906103780186, 0, A},
                     {-1.8885641360187772e-14, -102.80864313061089},
                     {48.325388610937587, -116.66780859147573, 0, A},
                     {73.506538189426493, -73.506538189426522},
                     {104.69801393521595, -43.367337325493828, 0, A},
                     {103.1375299627969, 0}},
                    4000,
                    1,
                    {{-98.298635073446306, 101.34227064786714}}});

  std::mt19937 rng(11);
  for (const auto &[name, points, randomQueries, vertexStride, more] : shapes) {
    SCOPED_TRACE(name);
    OwnedTrace trace(points);
    TraceInsideTest *prepared = nullptr;
    ASSERT_EQ(traceCreateInsideTest(trace.t, &prepared), ST_OK);
    ASSERT_NE(prepared, nullptr);

    std::vector<Point3> queries;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const P &p : points) {
      minX = std::fmin(minX, p.x), maxX = std::fmax(maxX, p.x);
      minY = std::fmin(minY, p.y), maxY = std::fmax(maxY, p.y);
    }
    if (points.empty()) minX = minY = -1, maxX = maxY = 1;
    const double grow = 0.1 * (1.0 + (maxX - minX) + (maxY - minY));
    std::uniform_real_distribution<double> ux(minX - grow, maxX + grow), uy(minY - grow, maxY + grow);
    for (int k = 0; k < randomQueries; ++k) queries.push_back({ux(rng), uy(rng), 0.0});
    for (const P &p : more) queries.push_back({p.x, p.y, 0.0});
    for (size_t i = 0; i < points.size(); ++i) {
      const P &p = points[i];
      const bool arcNext = i + 2 < points.size() && (points[i + 1].flags & A);
      if (i % vertexStride != 0 && !(arcNext && (i / 100) % vertexStride == 0)) continue;
      queries.push_back({p.x, p.y, p.z});
      // Points from which this vertex lies on the first ray, and beside them.
      for (double back : {0.5, 3.0}) {
        queries.push_back({p.x - back * c11, p.y - back * s11, 0.0});
        queries.push_back({p.x - back * c11, p.y - back * s11 + 1e-13, 0.0});
      }
      // Points from which it lies on the first ray's line behind the start.
      for (double ahead : {1e-9, 1e-6, 0.5}) queries.push_back({p.x + ahead * c11, p.y + ahead * s11, 0.0});
      if (arcNext) {
        // The arc's circle just behind or ahead of the start along the first ray, and its line
        // tangent to the circle.
        const P &m = points[i + 1], &e = points[i + 2];
        const double bx = m.x - p.x, by = m.y - p.y, cx = e.x - p.x, cy = e.y - p.y;
        const double d = 2 * (bx * cy - by * cx);
        const double ox = p.x + (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
        const double oy = p.y + (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
        const double r = std::hypot(p.x - ox, p.y - oy);
        for (double gap : {0.0, 1e-9, 1e-7, 1e-6, 1.1e-6, 2e-6, 1e-5, 1e-3})
          for (double side : {1.0, -1.0})
            queries.push_back({ox + side * (r + gap) * c11, oy + side * (r + gap) * s11, 0.0});
        for (double along : {-2.0, -0.5, 0.5, 2.0})
          for (double off : {r, -r, r * (1 + 1e-12)})
            queries.push_back({ox + along * r * c11 - off * s11, oy + along * r * s11 + off * c11, 0.0});
      }
      if (i + 1 < points.size()) {
        const P &q = points[i + 1];
        for (double t : {0.5, 0.25}) queries.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), 0.0});
        if (q.flags & A) {
          // On the arc's circle beside its middle point, and just off it.
          queries.push_back({q.x, q.y, 0.0});
          queries.push_back({q.x * (1 + 1e-15), q.y, 0.0});
        }
      }
    }
    for (double x : {minX, maxX, minX - 1e-14, maxX + 2e-14})
      for (double y : {minY, maxY, 0.5 * (minY + maxY)}) queries.push_back({x, y, 0.0});
    // Beside the edges and beside the first ray's line through the vertices, at distances
    // relative to the loop's size.
    const double size = std::fmax(maxX - minX, maxY - minY) + std::fmax(std::fabs(minX), std::fabs(maxX));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (size_t i = 0; i + 1 < points.size() && vertexStride == 1; ++i) {
      const P &p = points[i], &q = points[i + 1];
      const double dx = q.x - p.x, dy = q.y - p.y, l = std::hypot(dx, dy);
      if (!(l > 0)) continue;
      for (double off : {1e-3, 1e-6, 1e-7, 3e-8, 1.2e-8, 1e-9, 1e-11, 1e-13, 0.0})
        for (double side : {1.0, -1.0}) {
          const double t = unit(rng), o = side * off * (off < 1e-12 ? 1.0 : size) / l;
          queries.push_back({p.x + t * dx - o * dy, p.y + t * dy + o * dx, 0.0});
          const double back = 4 * unit(rng) * size;
          queries.push_back({p.x - back * c11 - o * l * s11, p.y - back * s11 + o * l * c11, 0.0});
        }
    }
    // Rows of points across the first ray, closely spaced.
    for (int row = 0; row < randomQueries / 500; ++row) {
      const double ox = minX + (maxX - minX) * unit(rng), oy = minY + (maxY - minY) * unit(rng);
      for (int k = -200; k <= 200; ++k) queries.push_back({ox - k * 0.003 * size * s11, oy + k * 0.003 * size * c11, 0.0});
    }

    int differ = 0, boundary = 0, in = 0;
    for (const Point3 &q : queries) {
      int plain = 7, fast = 9;
      ASSERT_EQ(traceIsPointInside(&q, trace.t, &plain), ST_OK);
      ASSERT_EQ(traceIsPointInsidePrepared(&q, prepared, &fast), ST_OK);
      if (plain != fast && ++differ <= 5) ADD_FAILURE() << q.x << ", " << q.y << ": " << plain << " vs " << fast;
      boundary += plain == -1;
      in += plain == 1;
    }
    EXPECT_EQ(differ, 0);
    if (points.size() > 4) {
      EXPECT_GT(boundary, 0);   // the cases reach the boundary rules
      EXPECT_GT(in, 0);
    }
    traceFreeInsideTest(&prepared);
    EXPECT_EQ(prepared, nullptr);
  }
}

// The prepared test keeps its own copy: the trace may change or go.
TEST(TraceInsideTest, OutlivesItsTraceAndChecksArguments) {
  TraceInsideTest *prepared = nullptr;
  {
    OwnedTrace square(kUnitSquare);
    ASSERT_EQ(traceCreateInsideTest(square.t, &prepared), ST_OK);
  }
  const Point3 in{0.5, 0.5, 0.0}, out{1.5, 0.5, 0.0};
  int result = 7;
  ASSERT_EQ(traceIsPointInsidePrepared(&in, prepared, &result), ST_OK);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(traceIsPointInsidePrepared(&out, prepared, &result), ST_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(traceIsPointInsidePrepared(nullptr, prepared, &result), ST_BAD_ARGS);
  EXPECT_EQ(traceIsPointInsidePrepared(&in, prepared, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(traceIsPointInsidePrepared(&in, nullptr, &result), ST_NULL_REF);
  traceFreeInsideTest(&prepared);
  traceFreeInsideTest(&prepared);   // a second free is harmless
  traceFreeInsideTest(nullptr);
  EXPECT_EQ(traceCreateInsideTest(nullptr, &prepared), ST_NULL_REF);
  OwnedTrace square(kUnitSquare);
  EXPECT_EQ(traceCreateInsideTest(square.t, nullptr), ST_BAD_ARGS);
}

// A region rotated out of the XY plane, seen in its own frame.
struct TiltedFrame {
  PlaneFrame frame{};
  TiltedFrame() {
    const double c = std::cos(30 * kDeg), s = std::sin(30 * kDeg);
    frame.origin = Point3{5, -3, 2};
    frame.xAxis = Point3{c, 0, s};
    frame.yAxis = Point3{0, 1, 0};
    frame.zAxis = Point3{-s, 0, c};
  }
  // World coordinates of frame coordinates (x, y, 0).
  P world(double x, double y, int flags = 0) const {
    const PlaneFrame &f = frame;
    return P{f.origin.x + x * f.xAxis.x + y * f.yAxis.x, f.origin.y + x * f.xAxis.y + y * f.yAxis.y,
             f.origin.z + x * f.xAxis.z + y * f.yAxis.z, flags};
  }
  std::vector<P> world(const std::vector<P> &local) const {
    std::vector<P> out;
    for (const P &p : local) out.push_back(world(p.x, p.y, p.flags));
    return out;
  }
};

TEST(TraceIsInsideInFrame, WholeTracesInTheFrameAndCallersTracesUntouched) {
  TiltedFrame tilted;
  OwnedTrace region(tilted.world({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  OwnedTrace small(tilted.world({{2, 2}, {8, 2}, {8, 8}, {2, 2}}));
  OwnedTrace crossing(tilted.world({{2, 2}, {12, 2}, {8, 8}}));
  OwnedTrace onEdge(tilted.world({{0, 5}, {5, 5}, {10, 5}}));
  // An arc whose ends lie inside but whose bulge leaves the region.
  OwnedTrace bulge(tilted.world({{2, 5}, {5, 11, 0, A}, {8, 5}}));
  OwnedTrace flat(tilted.world({{2, 5}, {5, 7, 0, A}, {8, 5}}));
  const auto before = bytesOf(region.t);
  const auto beforeBulge = bytesOf(bulge.t);
  struct Case {
    const Trace *b;
    int expected;
  } cases[] = {{small.t, 1}, {crossing.t, 0}, {onEdge.t, 1}, {bulge.t, 0}, {flat.t, 1}};
  for (const Case &c : cases) {
    int flag = 7;
    // Many calls: nothing may drift.
    for (int k = 0; k < 20; ++k) ASSERT_EQ(traceIsInsideInFrame(&tilted.frame, region.t, c.b, &flag), ST_OK);
    EXPECT_EQ(flag, c.expected);
  }
  EXPECT_EQ(bytesOf(region.t), before);
  EXPECT_EQ(bytesOf(bulge.t), beforeBulge);
  // Without the frame the tilted traces are compared as they lie in world XY.
  int flag = 7;
  ASSERT_EQ(traceIsInsideInFrame(nullptr, region.t, small.t, &flag), ST_OK);
  EXPECT_EQ(flag, 1);
}

TEST(TraceIsInsideInFrame, Errors) {
  OwnedTrace square(kUnitSquare);
  PlaneFrame f{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  int flag = 0;
  EXPECT_EQ(traceIsInsideInFrame(&f, nullptr, square.t, &flag), ST_NULL_REF);
  EXPECT_EQ(traceIsInsideInFrame(&f, square.t, nullptr, &flag), ST_NULL_REF);
  double saved = 0.0;
  ASSERT_EQ(bsGetTolerance(7, &saved), ST_OK);
  ASSERT_EQ(bsSetTolerance(7, 1e-7), ST_OK);
  EXPECT_EQ(traceIsInsideInFrame(&f, square.t, square.t, &flag), ST_BAD_TOLERANCE);
  ASSERT_EQ(bsSetTolerance(7, saved), ST_OK);
}

TEST(TraceGetInteriorPoint, FindsAPointInsideAwayFromTheTrace) {
  struct Case {
    const char *name;
    std::vector<P> points;
  } cases[] = {
      {"square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}},
      {"clockwise square", {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}}},
      // The first ray from the first edge's middle leaves through the gap of the U and meets
      // the other arm: that middle lies outside.
      {"U", {{3, 2}, {3, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 2}, {3, 2}}},
      {"circle", {{1, 0}, {-1, 0, 0, A}, {0.6, -0.8, 0, A}, {1, 0}}},
      {"thin", {{0, 0}, {100, 0}, {100, 0.01}, {0, 0.01}, {0, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace trace(c.points);
    Point3 point{};
    int found = 0;
    ASSERT_EQ(traceGetInteriorPoint(0.001, trace.t, &point, &found), ST_OK);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(inside(point.x, point.y, trace.t), 1);
    EXPECT_EQ(point.z, 0.0);
  }
}

TEST(TraceGetInteriorPoint, NothingForShortTracesOrNarrowGaps) {
  Point3 point{};
  int found = 3;
  EXPECT_EQ(traceGetInteriorPoint(0.1, nullptr, &point, &found), ST_NULL_REF);
  OwnedTrace two({{0, 0}, {1, 1}});
  ASSERT_EQ(traceGetInteriorPoint(0.1, two.t, &point, &found), ST_OK);
  EXPECT_EQ(found, 0);
  // Every crossing lies nearer than the separation asks.
  OwnedTrace thin({{0, 0}, {100, 0}, {100, 0.01}, {0, 0.01}, {0, 0}});
  found = 3;
  ASSERT_EQ(traceGetInteriorPoint(1.0, thin.t, &point, &found), ST_OK);
  EXPECT_EQ(found, 0);
}

}  // namespace
