/*
 * Tests of trace simplification, region preparation, cleaning, clipping and whole-list operations.
 * A typical test builds traces from plain point lists, runs one operation and compares the points
 * read back, exactly where they must be untouched and within a small margin where they are
 * computed. Simplification is also checked against a slow reference written here, which must agree
 * with the library point for point on generated polylines. Small holder structs tie each result,
 * nesting tree or change of units to a scope, so a test that stops early still cleans up. The
 * tolerance table and the units flag are global state shared by the tests, so a test that changes
 * them does so through such a holder.
 */
#include "trace/trace_region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/cv.h"
#include "core/status.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "support/trace_build.h"

namespace {

using testsupport::listOf;
using testsupport::OwnedList;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::rectOf;
using testsupport::traceOf;
using testsupport::tracesOf;

// Marks an arc point: the arc runs from the record before it, through it, to the next unmarked
// record. {10, 0}, {0, 10, 0, A}, {-10, 0} is a half circle of radius 10.
constexpr int A = TRACE_POINT_ARC;
const double kDeg = std::acos(-1.0) / 180.0;

// The points are gathered into vectors of their own, so the result can still be used after the
// list has been changed or freed; the clipping helper below relies on that.
std::vector<std::vector<P>> contentsOf(TraceList list) {
  std::vector<std::vector<P>> out;
  for (Trace *t : tracesOf(list)) out.push_back(pointsOf(t));
  return out;
}

// The start value of -1 cannot pass for a real area: EXPECT_EQ does not stop the test, so a failed
// call still returns a number, and that number then fails the caller's comparison too.
double areaOf(const Trace *t) {
  double area = -1.0;
  EXPECT_EQ(traceGetArea(t, &area), ST_OK);
  return area;
}

double lengthOf(const Trace *t) {
  double length = -1.0;
  EXPECT_EQ(traceGetLength(t, &length), ST_OK);
  return length;
}

// Units of a test: the tolerance table and units flag are restored afterwards.
struct Units {
  double saved[8];
  int metric;
  // The old flag and the old table must be read before bsInitTolerances runs, otherwise the new
  // unit's values would be saved as the ones to restore.
  explicit Units(int m) : metric(g_metricUnits) {
    for (int i = 0; i < 8; ++i) bsGetTolerance(i, &saved[i]);
    bsInitTolerances(m);
  }
  // The order matters: the earlier unit is set up first, and the saved entries are written after
  // it so that they have the last word over the values that call puts in the table.
  ~Units() {
    bsInitTolerances(metric);
    for (int i = 0; i < 8; ++i) bsSetTolerance(i, saved[i]);
  }
  // A copy would restore the table a second time, at the end of its own scope.
  Units(const Units &) = delete;
  Units &operator=(const Units &) = delete;
};

// ---- Simplification

// The simplification of a polyline without arcs, as plainly as it can be written: every record
// between the anchor and the point after the candidate is measured each time.
std::vector<P> referenceSimplify(const std::vector<P> &in, double e) {
  const int n = int(in.size());
  if (n < 3) return in;
  // Dropped records are only marked, not erased, so indices stay valid and the measuring loop can
  // still reach them.
  std::vector<bool> marked(size_t(n), false);
  auto nextOf = [&](int i) {
    for (int j = i + 1; j < n; ++j)
      if (!marked[size_t(j)]) return j;
    return -1;
  };
  int a = 0;
  // `a` is the last kept point, `v` the candidate and `d` the point after it. If the run fits, `v`
  // goes and the anchor stays; if not, `v` becomes the anchor. With (0,0), (5,0), (10,0), (10,10)
  // and e = 0.01, (5,0) goes first. For the candidate (10,0), the dropped (5,0) lies about 3.5
  // from the chord to (10,10), so (10,0) stays. The last point is never a candidate, because a
  // candidate needs a point after it.
  for (;;) {
    const int v = nextOf(a);
    if (v < 0) break;
    const int d = nextOf(v);
    if (d < 0) break;
    bool fits = true;
    const Point3 pa{in[size_t(a)].x, in[size_t(a)].y, in[size_t(a)].z};
    const Point3 pd{in[size_t(d)].x, in[size_t(d)].y, in[size_t(d)].z};
    // Starting at a + 1 measures the points already dropped as well. Testing only the candidate
    // would let a slow curve drift away from its chord one small step at a time.
    for (int k = a + 1; k < d && fits; ++k) {
      const Point3 q{in[size_t(k)].x, in[size_t(k)].y, in[size_t(k)].z};
      Point3 on{};
      double t = 0.0, dist = 0.0;
      cvClosestPointOnSegment(&q, &pa, &pd, &on, &t, &dist);
      // A distance of exactly e still fits, so with a zero tolerance an exact repeat can go.
      fits = !(dist > e);   // a point without a distance (NaN) does not hold the run
    }
    if (fits)
      marked[size_t(v)] = true;
    else
      a = v;
  }
  std::vector<P> out;
  for (int i = 0; i < n; ++i)
    if (!marked[size_t(i)]) out.push_back(in[size_t(i)]);
  return out;
}

// Without a test function nothing can veto a removal. The trace is simplified in place, and its
// points are read before the owner releases it at the end of the function.
std::vector<P> simplified(const std::vector<P> &in, double e, void *context = nullptr,
                          TraceSimplifyTest test = nullptr) {
  OwnedTrace t(in);
  EXPECT_EQ(traceSimplify(e, context, test, t.t), ST_OK);
  return pointsOf(t.t);
}

TEST(TraceSimplify, StraightRunsKeepTheirEnds) {
  std::vector<P> line;
  for (int i = 0; i < 10; ++i) line.push_back({1.5 * i, -0.5 * i, 0.25 * i});
  const auto out = simplified(line, 1e-9);
  ASSERT_EQ(out.size(), 2u);
  // Exact equality holds because simplification only removes records; the ends that stay are not
  // computed anew.
  EXPECT_EQ(out.front(), line.front());
  EXPECT_EQ(out.back(), line.back());
  // A closed square keeps its corners.
  EXPECT_EQ(simplified({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {0, 0}}, 0.01),
            (std::vector<P>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  // Two points, or none to spare.
  EXPECT_EQ(simplified({{0, 0}, {1, 0}}, 1.0).size(), 2u);
  EXPECT_EQ(traceSimplify(0.1, nullptr, nullptr, nullptr), ST_BAD_ARGS);
}

// The fixed seed makes every run build the same polylines, so a failure can be repeated from the
// noise and round in its trace message.
TEST(TraceSimplify, MatchesThePlainRuleOnNoisyRuns) {
  std::mt19937 rng(11);
  const double e = 0.01;
  // The levels run from clean lines, through noise that stays inside the tolerance, to noise of
  // three times the tolerance, where far fewer points can go.
  for (double noise : {0.0, 1e-9, 0.2 * e, 0.45 * e, 0.9 * e, 3.0 * e}) {
    for (int round = 0; round < 6; ++round) {
      std::uniform_real_distribution<double> jitter(-noise, noise);
      std::uniform_real_distribution<double> turn(-0.6, 0.6);
      std::uniform_int_distribution<int> runLength(1, 80);
      std::vector<P> poly;
      double x = 0, y = 0, z = 0, heading = 0.3;
      // The size is checked only between runs, so a polyline has 400 to 479 points: a last run of
      // up to 80 can start at 399.
      while (poly.size() < 400) {
        heading += turn(rng);
        const int run = runLength(rng);
        for (int k = 0; k < run; ++k) {
          x += 0.05 * std::cos(heading);
          y += 0.05 * std::sin(heading);
          // Odd rounds climb and even rounds stay level, while every third round also jitters in
          // z. Round 0 is level and noisy in z, round 1 climbs cleanly, round 2 is level and
          // clean, round 3 climbs with noise.
          z += round % 2 ? 0.01 : 0.0;
          poly.push_back({x + jitter(rng), y + jitter(rng), z + (round % 3 == 0 ? jitter(rng) : 0.0)});
        }
      }
      SCOPED_TRACE("noise " + std::to_string(noise) + " round " + std::to_string(round));
      ASSERT_EQ(simplified(poly, e), referenceSimplify(poly, e));
    }
  }
}

TEST(TraceSimplify, MatchesThePlainRuleOnZigzagsNearTwiceTheTolerance) {
  // Each inner point stands `off` tolerances from the chord of its neighbours: around twice the
  // tolerance, where a trace that surely keeps every point is told apart from the others. Up to
  // two inner points (near the ends or amid points that surely stay) may sit within the
  // tolerance, and points may repeat.
  const double e = 1e-3;
  struct Case {
    double off;
    int closeAt, closeAt2;   // inner points at half the tolerance, or -1
    bool repeat, lift;
  };
  const Case cases[] = {{0.5, -1, -1, false, false}, {1.5, -1, -1, false, true},  {1.999, -1, -1, false, false},
                        {2.01, -1, -1, false, false}, {2.5, -1, -1, false, true},  {40.0, -1, -1, false, false},
                        {40.0, 1, -1, false, false},  {40.0, 48, -1, false, true}, {40.0, -1, -1, true, false},
                        {40.0, 25, -1, false, false}, {40.0, 10, 35, false, true}, {2.01, 20, 30, true, false}};
  for (const Case &c : cases) {
    std::vector<P> poly;
    for (int i = 0; i < 50; ++i) {
      // Neighbours stand at h on opposite sides, so a point is 2h = off * e from the chord of the
      // points next to it. For off = 2.5 and e = 0.001, h is 0.00125 and the distance 0.0025. A
      // close point in a 40.0 case has h = 0.02 and stands at 0.0195 on its neighbours' side,
      // 0.0005 from their chord.
      const double h = c.off * e / 2.0, side = i % 2 ? 1.0 : -1.0;
      // The close point lies half the tolerance inside the chord of its neighbours.
      const double y = i == c.closeAt || i == c.closeAt2 ? -side * (h - 0.5 * e) : side * h;
      poly.push_back({0.1 * i, y, c.lift ? 0.01 * i : 0.0});
      // Only point 20 is doubled, which makes 51 records and one segment of zero length.
      if (c.repeat && i == 20) poly.push_back(poly.back());
    }
    SCOPED_TRACE("off " + std::to_string(c.off) + " close at " + std::to_string(c.closeAt));
    const auto out = simplified(poly, e);
    ASSERT_EQ(out, referenceSimplify(poly, e));
    // Beyond twice the tolerance, with no close or repeated point, not a single record may go.
    if (c.off > 2.0 && c.closeAt < 0 && !c.repeat) {
      EXPECT_EQ(out.size(), poly.size());
    } else if (c.closeAt > 0 && c.closeAt + 1 < 49) {
      // A close point must make the result shorter. The case with its close point at 48 is left
      // out by the condition above and rests on the comparison with the reference alone.
      EXPECT_LT(out.size(), poly.size());
    }
  }
}

// The bits of every coordinate and flag, so that NaN points compare too.
std::vector<uint64_t> bitsOf(const std::vector<P> &points) {
  // Comparing bits also tells -0.0 from 0.0, so a kept point has to be an untouched copy, not
  // merely an equal one.
  std::vector<uint64_t> bits;
  for (const P &p : points) {
    for (double c : {p.x, p.y, p.z}) {
      uint64_t b = 0;
      std::memcpy(&b, &c, sizeof b);
      bits.push_back(b);
    }
    bits.push_back(uint64_t(uint32_t(p.flags)));
  }
  return bits;
}

TEST(TraceSimplify, MatchesThePlainRuleOnLongWobblingRuns) {
  // Long nearly straight runs whose points wobble within the tolerance (or swing from side to
  // side), each point given `repeat` times (a repeated point sits at the chord's end while the
  // run goes on).
  struct Case {
    const char *name;
    // `offset` moves the start away from the origin, where doubles are coarser. Near 1e5
    // neighbouring values lie about 1.5e-11 apart, which is no longer tiny beside the tolerance of
    // 1e-9 in one of the cases.
    double spacing, wobble, tolerance, offset;   // wobble as a share of the tolerance
    // `spatial` makes the run climb in z; `swings` replaces the random wobble in x and y by a
    // strict left and right alternation.
    bool spatial, swings;
    int repeat;
    int nanEvery;   // every so many points one without coordinates (0: none)
  } cases[] = {
      {"dense 2D", 1e-4, 0.45, 0.01, 0.0, false, false, 1, 0},
      {"sparse 2D", 0.5, 0.45, 0.01, 0.0, false, false, 1, 0},
      {"sparse 2D repeated", 0.5, 0.3, 0.01, 0.0, false, false, 2, 0},
      {"straight repeated", 0.007, 0.0, 1e-6, 0.0, false, false, 2, 0},
      {"dense 3D", 1e-3, 0.4, 0.01, 0.0, true, false, 1, 0},
      {"sparse 3D repeated", 2.0, 0.2, 0.01, 0.0, true, false, 3, 0},
      {"large coordinates", 0.5, 0.45, 1e-3, 1e7, false, false, 2, 0},
      {"tiny tolerance", 0.5, 0.45, 1e-12, 0.0, false, false, 2, 0},
      {"tiny tolerance, large coordinates", 0.5, 0.45, 1e-9, 1e5, true, false, 2, 0},
      {"zero tolerance", 0.5, 0.0, 0.0, 0.0, false, false, 2, 0},
      {"NaN points", 0.5, 0.3, 0.01, 0.0, false, false, 2, 37},
      {"sparse 2D swinging", 0.5, 0.45, 0.01, 0.0, false, true, 1, 0},
      {"sparse 2D swinging wide", 0.5, 0.52, 0.01, 0.0, false, true, 1, 0},
      {"dense 3D swinging", 1e-3, 0.3, 0.01, 0.0, true, true, 1, 0},
      {"swinging, large coordinates", 0.5, 0.49, 1e-3, 1e5, false, true, 2, 0},
  };
  std::mt19937 rng(23);
  for (const Case &cs : cases) {
    std::uniform_real_distribution<double> jitter(-cs.wobble * cs.tolerance, cs.wobble * cs.tolerance);
    std::uniform_real_distribution<double> turn(-0.002, 0.002);
    std::vector<P> poly;
    double x = cs.offset, y = -cs.offset, z = cs.offset, heading = 0.7;
    // The loop ends on the number of records, not on i, so repeats shorten the run: without them i
    // reaches 1499 and there are corners at 399, 799 and 1199, while two copies per point leave
    // 750 steps and one corner.
    for (int i = 0; poly.size() < 1500; ++i) {
      // Swinging and wobble-free runs stay exactly straight between corners, so only the swing or
      // the rounding moves their points off the line.
      const bool bends = cs.wobble > 0.0 && !cs.swings;
      heading += i % 400 == 399 ? 1.0 : bends ? turn(rng) : 0.0;   // a corner now and then
      x += cs.spacing * std::cos(heading);
      y += cs.spacing * std::sin(heading);
      if (cs.spatial) z += 0.3 * cs.spacing;
      // The swing is at right angles to the heading. With a tolerance of 0.01, a wobble of 0.45
      // puts the two sides 0.009 apart, within the tolerance, and 0.52 puts them 0.0104 apart,
      // just beyond it.
      const double side = (i % 2 ? 1.0 : -1.0) * cs.wobble * cs.tolerance;
      const double dx = cs.swings ? -side * std::sin(heading) : jitter(rng);
      const double dy = cs.swings ? side * std::cos(heading) : jitter(rng);
      P p{x + dx, y + dy, cs.spatial ? z + jitter(rng) : 0.0};
      if (cs.nanEvery && i % cs.nanEvery == cs.nanEvery - 1) p.y = std::nan("");
      // The copies are made after the wobble is added, so they are exact repeats with no distance
      // between them.
      for (int k = 0; k < cs.repeat; ++k) poly.push_back(p);
    }
    SCOPED_TRACE(cs.name);
    const auto out = simplified(poly, cs.tolerance);
    EXPECT_LT(out.size(), poly.size());
    EXPECT_EQ(bitsOf(out), bitsOf(referenceSimplify(poly, cs.tolerance)));
  }
}

TEST(TraceSimplify, LongStraightRunIsQuick) {
  // Quadratic work would take far too long here under the sanitizers.
  std::vector<P> line;
  // Every second point is off by 1e-9, far below the tolerance of 0.001, so the whole run of
  // 200000 points counts as one straight line.
  for (int i = 0; i < 200000; ++i) line.push_back({0.01 * i, 0.003 * i + (i % 2 ? 1e-9 : 0.0), 5.0});
  line.push_back({2000.0, 700.0, 5.0});   // one corner
  const auto out = simplified(line, 0.001);
  // What stays is the first point, the last point of the run, where the line turns, and the final
  // point.
  EXPECT_EQ(out.size(), 3u);
}

// Logs each question as "point start-end" by x, and returns 0, which refuses the removal. The cast
// to int loses nothing for the whole-number x values used with it.
int refuseAll(void *context, const TracePoint *point, const TracePoint *start, const TracePoint *end) {
  auto *calls = static_cast<std::vector<std::string> *>(context);
  calls->push_back(std::to_string(int(point->x)) + " " + std::to_string(int(start->x)) + "-" +
                   std::to_string(int(end->x)));
  return 0;
}

TEST(TraceSimplify, VetoHoldsStraightRunsWhileFlatArcsStillGo) {
  const std::vector<P> in = {{0, 0}, {5, 0}, {10, 0}, {15, 0.001, 0, A}, {20, 0}, {25, 0}, {30, 0}, {35, 0}};
  EXPECT_EQ(simplified(in, 0.01), (std::vector<P>{{0, 0}, {10, 0}, {20, 0}, {35, 0}}));
  std::vector<std::string> calls;
  EXPECT_EQ(simplified(in, 0.01, &calls, refuseAll),
            (std::vector<P>{{0, 0}, {5, 0}, {10, 0}, {20, 0}, {25, 0}, {30, 0}, {35, 0}}));
  // The arc point at 15 is missing from the log: a flat arc goes without being asked about. A
  // refused point becomes the next anchor, which is why 30 is asked with start 25 and not 20.
  EXPECT_EQ(calls, (std::vector<std::string>{"5 0-10", "25 20-30", "30 25-35"}));
}

TEST(TraceSimplify, ArcsStayUnlessFlat) {
  // A point on the circle of radius 10, one degree above the x axis, about (9.998, 0.175). The
  // almost full arc runs from it through (-10, 0) to its mirror image, so its ends are only 0.35
  // apart although it spans 358 degrees.
  const double c = std::cos(1 * kDeg) * 10, s = std::sin(1 * kDeg) * 10;
  struct Case {
    const char *name;
    std::vector<P> in;
    double tolerance;
    // When an arc goes, only its marked points go and its end points stay, even on a straight
    // line: in the first case (10, 0) remains although it lies between (15, 0) and (0, 0).
    std::vector<P> expected;
  } cases[] = {
      {"sagitta below the tolerance", {{15, 0}, {10, 0}, {5, 0.005, 0, A}, {0, 0}, {-5, 1}}, 0.01,
       {{15, 0}, {10, 0}, {0, 0}, {-5, 1}}},
      {"half circle", {{15, 0}, {10, 0}, {0, 10, 0, A}, {-10, 0}}, 0.01, {{15, 0}, {10, 0}, {0, 10, 0, A}, {-10, 0}}},
      {"almost full arc", {{c + 5, s}, {c, s}, {-10, 0, 0, A}, {c, -s}}, 0.01,
       {{c + 5, s}, {c, s}, {-10, 0, 0, A}, {c, -s}}},
      {"collinear arc point", {{15, 0}, {10, 0}, {5, 0, 0, A}, {0, 0}}, 0.01, {{15, 0}, {10, 0}, {0, 0}}},
      {"full circle", {{15, 0}, {10, 0}, {-10, 0, 0, A}, {0, 10, 0, A}, {10, 0}}, 0.01,
       {{15, 0}, {10, 0}, {-10, 0, 0, A}, {0, 10, 0, A}, {10, 0}}},
      {"collapsed circle", {{15, 0}, {10, 0}, {10, 0, 0, A}, {10, 0, 0, A}, {10, 0}}, 0.01,
       {{15, 0}, {10, 0}, {10, 0}}},
      // A first arc is read as a straight run from the first point.
      {"flat first arc", {{0, 0}, {5, 0.005, 0, A}, {10, 0}}, 0.01, {{0, 0}, {10, 0}}},
      {"flat arc amid corners",
       {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 0.001, 0, A}, {6, 0}, {7, 1}, {8, 0}, {9, 0}, {10, 0}},
       0.01,
       {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {6, 0}, {7, 1}, {8, 0}, {10, 0}}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    EXPECT_EQ(simplified(cs.in, cs.tolerance), cs.expected);
  }
}

TEST(TraceListSimplify, DropsEmptyTracesAndKeepsTheOrder) {
  // The empty trace sits in the middle, so the list must be relinked around it while the traces on
  // either side keep their places.
  OwnedList list({{{0, 0}, {1, 0}, {2, 0}}, {}, {{0, 0}, {0, 1}, {0, 2}, {5, 5}}});
  ASSERT_EQ(traceListSimplify(0.01, nullptr, nullptr, &list.list), ST_OK);
  EXPECT_EQ(contentsOf(list.list),
            (std::vector<std::vector<P>>{{{0, 0}, {2, 0}}, {{0, 0}, {0, 2}, {5, 5}}}));
  EXPECT_EQ(traceListSimplify(0.01, nullptr, nullptr, nullptr), ST_BAD_ARGS);
}

// ---- Region preparation

struct Prepared {
  int status;
  // Owned by this holder and freed in the destructor; after a failed call the tests expect it to
  // be null.
  TraceList out;
  Prepared(int flags, const double *tolerance, const std::vector<std::vector<P>> &curves) : out(nullptr) {
    OwnedList source(curves);
    const auto before = contentsOf(source.list);
    // The source list is released when the constructor ends, while the result is read later, so
    // the result must consist of traces of its own.
    status = traceListPrepareRegions(flags, tolerance, source.list, &out);
    EXPECT_EQ(contentsOf(source.list), before);   // the picked curves are never changed
  }
  ~Prepared() { traceFreeList(&out); }
  Prepared(const Prepared &) = delete;
  Prepared &operator=(const Prepared &) = delete;
  std::vector<Trace *> traces() const { return tracesOf(out); }
};

const std::vector<std::vector<P>> kOpenV = {{{0, 0}, {5, 5}}, {{5, 5}, {10, 0}}};
// The two diagonals cross at (5, 5), which is not a point of the trace, so the crossing shows only
// when segments are tested against each other.
const std::vector<std::vector<P>> kBowTie = {{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}};
const std::vector<std::vector<P>> kNested = {rectOf(0, 0, 10, 10), rectOf(2, 2, 4, 4)};
// Two loops that start and end at the corner where they touch, and a third touching the second
// at a corner that is no end.
const std::vector<std::vector<P>> kTouching = {{{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}},
                                               {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}},
                                               rectOf(20, 0, 30, 10)};

// Every flag combination on open, self-crossing, nested and touching curves.
TEST(TraceListPrepareRegions, EveryFlagOnOpenCrossingNestedAndTouchingCurves) {
  // Counts through every mix of the lowest four flag bits, so a flag that should not matter for a
  // shape is shown not to change its outcome.
  for (int flags = 0; flags < 16; ++flags) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    const bool openAllowed = flags & TRACE_REGION_OPEN_ALLOWED;
    {
      Prepared v(flags, nullptr, kOpenV);
      // Open curves are an error unless they are allowed, and a refused call hands back no partial
      // result.
      if (!openAllowed) {
        EXPECT_EQ(v.status, ST_OPEN_LOOPS);
        EXPECT_EQ(v.out, nullptr);
      } else {
        ASSERT_EQ(v.status, ST_OK);
        const auto t = v.traces();
        ASSERT_EQ(t.size(), 1u);   // chained into one open trace
        EXPECT_FALSE(traceIsClosedXY(t[0]));
        EXPECT_EQ(pointsOf(t[0]).front(), (P{0, 0}));
        EXPECT_EQ(pointsOf(t[0]).back(), (P{10, 0}));
      }
    }
    {
      Prepared bowTie(flags, nullptr, kBowTie);
      if (flags & TRACE_REGION_NO_SELF_CHECK) {
        ASSERT_EQ(bowTie.status, ST_OK);
        ASSERT_EQ(bowTie.traces().size(), 1u);
        EXPECT_TRUE(traceIsClosedXY(bowTie.traces()[0]));
      } else {
        EXPECT_EQ(bowTie.status, ST_SELF_INTERSECTION);
        EXPECT_EQ(bowTie.out, nullptr);
      }
    }
    {
      Prepared nested(flags, nullptr, kNested);
      ASSERT_EQ(nested.status, ST_OK);
      const auto t = nested.traces();
      ASSERT_EQ(t.size(), 2u);
      // Points are compared one by one: closed loops keep their order in the list, their start
      // point and their direction.
      EXPECT_EQ(pointsOf(t[0]), rectOf(0, 0, 10, 10));
      EXPECT_EQ(pointsOf(t[1]), rectOf(2, 2, 4, 4));
    }
    {
      Prepared touching(flags, nullptr, kTouching);
      ASSERT_EQ(touching.status, ST_OK);
      const auto t = touching.traces();
      ASSERT_EQ(t.size(), 3u);
      for (Trace *trace : t) {
        EXPECT_TRUE(traceIsClosedXY(trace));
        // Each square must come back alone with its 10 x 10 area. Four ends meet at (10, 10),
        // where chaining could wrongly run the first two loops into one trace.
        EXPECT_NEAR(areaOf(trace), 100.0, 1e-9);
      }
    }
  }
}

TEST(TraceListPrepareRegions, FlatteningZeroSegmentsSimplificationAndRounding) {
  // A square in a tilted plane, with a repeated point and collinear middles.
  const std::vector<P> tilted = {{0, 0, 0}, {5, 0, 0.5}, {10, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 0}, {0, 0, 0}};
  {
    Prepared p(0, nullptr, {tilted});
    ASSERT_EQ(p.status, ST_OK);
    const auto pts = pointsOf(p.traces()[0]);
    ASSERT_EQ(pts.size(), 6u);   // the zero-length segment went
    // The input height is x / 10, from 0 to 1, and the flattened trace lies at the highest of
    // these values throughout.
    for (const P &q : pts) EXPECT_EQ(q.z, 1.0);
  }
  {
    // With both keep flags and no tolerance the copy matches the input point for point, the
    // repeated corner and the collinear middle included.
    Prepared p(TRACE_REGION_KEEP_Z | TRACE_REGION_KEEP_ZERO_SEGMENTS, nullptr, {tilted});
    ASSERT_EQ(p.status, ST_OK);
    EXPECT_EQ(pointsOf(p.traces()[0]), tilted);
  }
  {
    const double tolerance = 0.01;
    Prepared p(0, &tolerance, {tilted});
    ASSERT_EQ(p.status, ST_OK);
    // Of seven points the repeated corner and the collinear (5, 0) are gone; the four corners and
    // the closing point remain.
    EXPECT_EQ(pointsOf(p.traces()[0]).size(), 5u);
  }
  {
    Prepared p(0, nullptr, {{{0.1, 0.1}, {1.1, 0.1}, {1.1, 1.3}, {0.1, 0.1}}});
    ASSERT_EQ(p.status, ST_OK);
    const auto pts = pointsOf(p.traces()[0]);
    // Coordinates are rounded to float precision: 1.1 comes back as about 1.10000002, so an exact
    // comparison with 1.1 would fail.
    EXPECT_EQ(pts[1].x, double(float(1.1)));
    EXPECT_EQ(pts[2].y, double(float(1.3)));
  }
}

TEST(TraceListPrepareRegions, PiecesChainJoinAndCloseWithinTheirTolerances) {
  {
    // Four sides in scrambled order chain into one loop.
    Prepared p(0, nullptr, {{{10, 10}, {0, 10}}, {{0, 0}, {10, 0}}, {{0, 10}, {0, 0}}, {{10, 0}, {10, 10}}});
    ASSERT_EQ(p.status, ST_OK);
    ASSERT_EQ(p.traces().size(), 1u);
    EXPECT_TRUE(traceIsClosedXY(p.traces()[0]));
    EXPECT_NEAR(areaOf(p.traces()[0]), 100.0, 1e-9);
  }
  {
    // A loop whose end stops short of its start by less than the machining tolerance.
    Units inch(0);
    Prepared p(0, nullptr, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.0005}}});
    ASSERT_EQ(p.status, ST_OK);
    EXPECT_TRUE(traceIsClosedXY(p.traces()[0]));
  }
  // Both pieces start at (0, 0), so one has to be turned round before they can run end to start.
  // Their far ends are 0.0005 apart.
  const std::vector<std::vector<P>> reversedPiece = {{{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {0, 10}, {10, 10.0005}}};
  const std::vector<std::vector<P>> wideGap = {{{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {0, 10}, {10, 10.005}}};
  for (int metric : {0, 1}) {
    SCOPED_TRACE(metric ? "metric" : "inch");
    // Made anew in each pass, so the earlier tolerances are back before the next unit is set.
    Units units(metric);
    {
      // A piece that runs the other way joins within 0.001 in either unit.
      Prepared p(0, nullptr, reversedPiece);
      ASSERT_EQ(p.status, ST_OK);
      ASSERT_EQ(p.traces().size(), 1u);
      EXPECT_TRUE(traceIsClosedXY(p.traces()[0]));
      // The margin is wider here because the joined corner may lie at 10 or at 10.0005, which
      // changes the area by up to 0.0025.
      EXPECT_NEAR(areaOf(p.traces()[0]), 100.0, 0.01);
    }
    {
      // 0.005 is below the metric machining tolerance, but joins stay at 0.001.
      Prepared p(0, nullptr, wideGap);
      EXPECT_EQ(p.status, ST_OPEN_LOOPS);
      // The pieces join at their common start and stay open.
      Prepared open(TRACE_REGION_OPEN_ALLOWED, nullptr, wideGap);
      ASSERT_EQ(open.status, ST_OK);
      ASSERT_EQ(open.traces().size(), 1u);
      EXPECT_FALSE(traceIsClosedXY(open.traces()[0]));
      // Two pieces of three points give five, since their common start is stored once.
      EXPECT_EQ(ringCount(open.traces()[0]), 5);
    }
  }
}

TEST(TraceListPrepareRegions, LoopsCloseWithinTheMachiningToleranceWhateverTheirOrder) {
  Units metric(1);
  // The loop's own gap of 0.005 is wider than the 0.001 allowed for joins, whereas the separate
  // pieces need such a join. Both kinds must close in the same call, whichever comes first.
  const std::vector<P> gapLoop = {{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0.005}};
  const std::vector<std::vector<P>> pieces = {{{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {0, 10}, {10, 10.0005}}};
  for (bool loopFirst : {true, false}) {
    SCOPED_TRACE(loopFirst ? "loop first" : "pieces first");
    std::vector<std::vector<P>> curves = pieces;
    curves.insert(loopFirst ? curves.begin() : curves.end(), gapLoop);
    Prepared p(0, nullptr, curves);
    ASSERT_EQ(p.status, ST_OK);
    ASSERT_EQ(p.traces().size(), 2u);
    for (Trace *t : p.traces()) EXPECT_TRUE(traceIsClosedXY(t));
  }
}

TEST(TraceListPrepareRegions, EmptyInputsAndVanishingCopies) {
  // Its own address serves as a start value that is not null. It shows that a refused call leaves
  // the output alone, and that a later success with nothing left does write null.
  TraceList out = reinterpret_cast<TraceList>(&out);
  EXPECT_EQ(traceListPrepareRegions(0, nullptr, nullptr, &out), ST_BAD_ARGS);
  EXPECT_EQ(out, reinterpret_cast<TraceList>(&out));
  // Both points coincide, so removing zero-length segments leaves nothing of the copy; that counts
  // as success with an empty list.
  OwnedList dot({{{1, 1}, {1, 1}}});
  ASSERT_EQ(traceListPrepareRegions(0, nullptr, dot.list, &out), ST_OK);
  EXPECT_EQ(out, nullptr);
}

// ---- Cleaning

TEST(TraceRemoveSelfIntersections, KeepsTheLongestLoop) {
  // Lines y = x / 3 and y = 20 - 2x / 3 cross at (20, 20 / 3): a big lobe on the left.
  Trace *t = traceOf({{0, 0}, {30, 10}, {30, 0}, {0, 20}, {0, 0}});
  // The trace goes in by address because the call may put another one in its place; whatever the
  // pointer holds afterwards is still the test's to free.
  ASSERT_EQ(traceRemoveSelfIntersections(&t), ST_OK);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(traceIsClosedXY(t));
  // The left lobe has corners (0, 0), (20, 20 / 3) and (0, 20), so its area is 20 * 20 / 2 = 200
  // and its outline about 65. The right lobe has area 50 and an outline of about 33.
  EXPECT_NEAR(areaOf(t), 200.0, 1e-6);
  EXPECT_NEAR(lengthOf(t), 20.0 + std::hypot(20.0, 20.0 / 3) + std::hypot(20.0, 40.0 / 3), 1e-9);
  // Starts at 1, so a call that never writes its answer fails the check below.
  int crosses = 1;
  ASSERT_EQ(traceHasSelfIntersection(t, &crosses), ST_OK);
  EXPECT_EQ(crosses, 0);
  ringFree(&t);
  EXPECT_EQ(traceRemoveSelfIntersections(nullptr), ST_BAD_ARGS);

  OwnedList list({rectOf(0, 0, 1, 1), {{0, 0}, {30, 10}, {30, 0}, {0, 20}, {0, 0}}});
  ASSERT_EQ(traceListRemoveSelfIntersections(&list.list), ST_OK);
  const auto traces = tracesOf(list.list);
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(pointsOf(traces[0]), rectOf(0, 0, 1, 1));
  EXPECT_NEAR(areaOf(traces[1]), 200.0, 1e-6);
}

TEST(TraceListRemoveSmall, AreasAndLengths) {
  // In order: area 0.5, an open line of length 5, area 4, area 100, and an open line of length
  // 0.5.
  const std::vector<std::vector<P>> mixed = {rectOf(0, 0, 0.5, 1), {{0, 0}, {5, 0}}, rectOf(0, 0, 2, 2),
                                             rectOf(0, 0, 10, 10), {{0, 0}, {0.5, 0}}};
  {
    OwnedList list(mixed);
    // Open lines go here whatever their length; only closed traces that are large enough stay.
    ASSERT_EQ(traceListRemoveSmallAreas(1.0, nullptr, &list.list), ST_OK);
    EXPECT_EQ(contentsOf(list.list), (std::vector<std::vector<P>>{rectOf(0, 0, 2, 2), rectOf(0, 0, 10, 10)}));
  }
  {
    OwnedList list(mixed);
    // With an upper limit of 50 the square of area 100 goes as well.
    const double maxArea = 50.0;
    ASSERT_EQ(traceListRemoveSmallAreas(1.0, &maxArea, &list.list), ST_OK);
    EXPECT_EQ(contentsOf(list.list), (std::vector<std::vector<P>>{rectOf(0, 0, 2, 2)}));
  }
  {
    OwnedList list(mixed);
    // Here open traces are judged by length, so the line of length 5 stays. The closed 0.5 x 1
    // rectangle goes for its area, although its outline is 3 long.
    ASSERT_EQ(traceListRemoveSmall(1.0, 1.0, &list.list), ST_OK);
    EXPECT_EQ(contentsOf(list.list), (std::vector<std::vector<P>>{{{0, 0}, {5, 0}}, rectOf(0, 0, 2, 2),
                                                                 rectOf(0, 0, 10, 10)}));
  }
}

// ---- Clipping

// A region 0..10 with an island 3..7 as a nesting tree over its own list.
struct Region {
  // The tree is built over these loops, so they must outlive it: the destructor frees the tree in
  // its body, before the members are destroyed.
  OwnedList loops{{rectOf(0, 0, 10, 10), rectOf(3, 3, 7, 7)}};
  BsList tree = nullptr;
  TraceNest *node = nullptr;
  Region() {
    EXPECT_EQ(tracenestCreateNodes(&loops.list, &tree), ST_OK);
    EXPECT_EQ(tracenestBuild(&tree), ST_OK);
    // Taken only after the build, which receives the tree by address and may change its head.
    node = static_cast<TraceNest *>(tree);
  }
  ~Region() { traceFreeNestTree(&tree); }
  Region(const Region &) = delete;
  Region &operator=(const Region &) = delete;
};

std::vector<std::vector<P>> clipped(const Region &region, const std::vector<P> &points) {
  TraceListNode *node = nullptr;
  EXPECT_EQ(traceListCreateNode(traceOf(points), &node), ST_OK);
  TraceList out = nullptr;
  EXPECT_EQ(traceClipByNest(node, region.node, 0, nullptr, &out), ST_OK);
  // The node owns its trace and, seen as a list of one, is freed together with it. Clipping writes
  // its pieces to a separate list, so both have to be released.
  TraceList one = node;
  traceFreeList(&one);
  std::vector<std::vector<P>> pieces = contentsOf(out);
  traceFreeList(&out);
  for (auto &piece : pieces)
    for (P &p : piece) p.flags = 0;
  return pieces;
}

void expectPieces(const std::vector<std::vector<P>> &got, const std::vector<std::vector<P>> &expected) {
  // The sizes must match before the loop indexes both vectors. A failed ASSERT returns only from
  // this helper; the calling test goes on to its next shape.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].size(), expected[i].size()) << "piece " << i;
    for (size_t k = 0; k < got[i].size(); ++k) {
      SCOPED_TRACE("piece " + std::to_string(i) + " point " + std::to_string(k));
      EXPECT_NEAR(got[i][k].x, expected[i][k].x, 1e-12);
      EXPECT_NEAR(got[i][k].y, expected[i][k].y, 1e-12);
      EXPECT_NEAR(got[i][k].z, expected[i][k].z, 1e-12);
    }
  }
}

// Pieces come in the order and direction of travel. On the loop, the side y = 6 is walked
// backwards, so its pieces run from 10 to 7 and then from 3 to 0.
TEST(TraceClipByNest, KeepsThePiecesInTheRegion) {
  Region region;
  using Pieces = std::vector<std::vector<P>>;
  // The line crosses the outer loop at x = 0 and 10 and the island at 3 and 7. On the sloping line
  // below, the height is x + 5, which gives 5, 8, 12 and 15 at these cuts.
  expectPieces(clipped(region, {{-5, 5, 2}, {15, 5, 2}}), Pieces{{{0, 5, 2}, {3, 5, 2}}, {{7, 5, 2}, {10, 5, 2}}});
  // A sloping line: the cut points take the height of the line there.
  expectPieces(clipped(region, {{-5, 5, 0}, {15, 5, 20}}), Pieces{{{0, 5, 5}, {3, 5, 8}}, {{7, 5, 12}, {10, 5, 15}}});
  // A loop in a tilted plane.
  expectPieces(clipped(region, {{-5, 5, 0}, {15, 5, 20}, {15, 6, 20}, {-5, 6, 0}, {-5, 5, 0}}),
               Pieces{{{0, 5, 5}, {3, 5, 8}}, {{7, 5, 12}, {10, 5, 15}}, {{10, 6, 15}, {7, 6, 12}},
                      {{3, 6, 8}, {0, 6, 5}}});
  // A straight line of three points.
  expectPieces(clipped(region, {{-5, 1}, {5, 1}, {15, 1}}), Pieces{{{0, 1}, {5, 1}, {10, 1}}});
  expectPieces(clipped(region, {{1, 1}, {2, 1}}), Pieces{{{1, 1}, {2, 1}}});
  // Inside the outer loop but within the island, which is a hole, so nothing is left.
  expectPieces(clipped(region, {{4, 4}, {5, 5}}), Pieces{});
  expectPieces(clipped(region, {{20, 4}, {25, 5}}), Pieces{});
  TraceList out = nullptr;
  EXPECT_EQ(traceClipByNest(nullptr, region.node, 0, nullptr, &out), ST_BAD_ARGS);
}

TEST(TraceListClipByNest, ReplacesEveryTraceByItsPieces) {
  Region region;
  // The three traces yield two pieces, one and none. The pieces stand where their trace stood, so
  // the untouched second trace comes out third.
  OwnedList list({{{-5, 5}, {15, 5}}, {{1, 1}, {2, 1}}, {{20, 4}, {25, 5}}});
  ElemArray *array = nullptr;
  // The caller provides the intersection array and frees it; the same one serves both calls.
  ASSERT_EQ(arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &array), ST_OK);
  ASSERT_EQ(traceListClipByNest(array, region.node, &list.list), ST_OK);
  const auto pieces = tracesOf(list.list);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pointsOf(pieces[0]).back().x, 3.0);
  EXPECT_EQ(pointsOf(pieces[1]).front().x, 7.0);
  EXPECT_EQ(pointsOf(pieces[2]), (std::vector<P>{{1, 1}, {2, 1}}));
  ASSERT_EQ(traceListClipByNest(array, nullptr, &list.list), ST_OK);   // nothing to clip by
  EXPECT_EQ(tracesOf(list.list).size(), 3u);
  arrayFree(array);
}

// ---- Whole-list operations

TEST(TraceRaiseToLevel, InsertsCrossingsAndLifts) {
  // The line crosses level 0 at x = 1. That point has to be put in before the low end is lifted,
  // or the part already above the level would change its slope.
  OwnedTrace up({{0, 0, -1}, {2, 0, 1}});
  ASSERT_EQ(traceRaiseToLevel(0.0, up.t), ST_OK);
  EXPECT_EQ(pointsOf(up.t), (std::vector<P>{{0, 0, 0}, {1, 0, 0}, {2, 0, 1}}));
  OwnedTrace dip({{0, 0, 1}, {2, 0, -1}, {4, 0, 1}});
  OwnedList list;
  TraceListNode *node = nullptr;
  ASSERT_EQ(traceListCreateNode(dip.t, &node), ST_OK);
  // The node owns the trace from here on; without this line both owners would free it.
  dip.t = nullptr;
  list.list = node;
  ASSERT_EQ(traceListRaiseToLevel(0.0, list.list), ST_OK);
  EXPECT_EQ(pointsOf(tracesOf(list.list)[0]),
            (std::vector<P>{{0, 0, 1}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 1}}));
  // A null trace is accepted here as nothing to do, while simplification above answers one with
  // ST_BAD_ARGS.
  EXPECT_EQ(traceRaiseToLevel(0.0, nullptr), ST_OK);
}

TEST(TraceListWholeListOperations, SetZAndSamePoints) {
  OwnedList list({{{0, 0, 1}, {1, 0, 2}}, rectOf(0, 0, 1, 1)});
  OwnedTrace same(rectOf(0, 0, 1, 1));
  // One side differs by only 1e-7, so the match has to be tighter than that.
  OwnedTrace moved(rectOf(0, 0, 1, 1.0000001));
  EXPECT_EQ(traceListHasSamePoints(same.t, list.list), 1);
  EXPECT_EQ(traceListHasSamePoints(moved.t, list.list), 0);
  ASSERT_EQ(traceListSetZ(3.0, list.list), ST_OK);
  for (Trace *t : tracesOf(list.list))
    for (const P &p : pointsOf(t)) EXPECT_EQ(p.z, 3.0);
  // The list now lies at z = 3 while the sample is still at 0: height counts in the comparison.
  EXPECT_EQ(traceListHasSamePoints(same.t, list.list), 0);
}

}  // namespace
