/*
 * Computes Voronoi diagrams of known outlines, asks for offset curves and medial axes, and
 * measures the results against the exact input. The diagram is state shared between calls: one
 * compute serves many requests, a later compute replaces it, and a reset drops it, which the
 * fixture does after each test. Requests on the stored diagram need a compute first, while the
 * region call builds and frees its own. Results are appended to the caller's list, so loop counts
 * depend on what the list already held.
 */
#include "trace/voronoi/VRONIInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "platform/voronoi/vkit.h"
#include "support/alloc_limit.h"
#include "trace/trace_inside.h"
#include "trace/voronoi/voronoi_fixtures.h"

namespace {

using namespace vortest;

// Offsets are exact up to the kit's grid (1.4e-9 of the input's larger side); pieces along arcs
// stay within a tenth of the machining tolerance of the exact offset.
double offsetTolerance(double extent, bool arcs) {
  double machining = 0.0;
  bsGetTolerance(7, &machining);
  // For the square of extent 10 without arcs this gives 2e-8 + 1e-12, so straight shapes are held
  // to the grid and do not loosen with the machining tolerance.
  return 2e-9 * extent + (arcs ? 0.1 * machining : 0.0) + 1e-12;
}

// One input of the offset test. make builds new traces that the caller must own, and extent scales
// the tolerance. loopsInside is compared for side 1, the left of travel, and loopsOutside for side
// 0; for the clockwise circle the left is the outer side, which does not matter as both counts are
// 1.
struct Shape {
  std::string name;
  std::function<std::vector<Trace *>()> make;
  double extent;
  bool arcs;
  int loopsInside, loopsOutside;
};

std::vector<Shape> shapes() {
  return {
      {"square", [] { return std::vector<Trace *>{polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}; }, 10, false, 1, 1},
      {"rotated rectangle",
       [] {
         std::vector<P> corners;
         // Turning by about 30 degrees and shifting leaves no side parallel to an axis. The turned
         // 20 by 8 rectangle is about 21.3 wide, within the extent of 25 given below.
         const double c = std::cos(0.5236), s = std::sin(0.5236);
         for (P p : std::vector<P>{{0, 0}, {20, 0}, {20, 8}, {0, 8}})
           corners.push_back(P{1.3 + c * p.x - s * p.y, -2.7 + s * p.x + c * p.y});
         return std::vector<Trace *>{polygon(corners)};
       },
       25, false, 1, 1},
      {"L shape",
       [] { return std::vector<Trace *>{polygon({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}})}; }, 10,
       false, 1, 1},
      {"circle", [] { return std::vector<Trace *>{circle(3, -2, 5, true)}; }, 10, true, 1, 1},
      {"clockwise circle", [] { return std::vector<Trace *>{circle(3, -2, 5, false)}; }, 10, true, 1, 1},
      {"stadium", [] { return std::vector<Trace *>{stadium(10, 3)}; }, 16, true, 1, 1},
      {"region with island",
       [] {
         // The island runs clockwise, against the outer loop, so the material between them lies on
         // the left of both. Side 1 then gives both loops in the material, and side 0 gives one
         // outside the outer loop and one within the island.
         return std::vector<Trace *>{polygon({{0, 0}, {30, 0}, {30, 30}, {0, 30}}),
                                     polygon({{10, 10}, {10, 20}, {20, 20}, {20, 10}})};
       },
       30, false, 2, 2},
  };
}

// Checks every offset trace against the exact input: closed, z 0, every point at the distance.
void expectOffsets(const std::vector<const Trace *> &input, TraceList result, double distance, double tolerance) {
  for (Trace *trace : tracesOf(result)) {
    const std::vector<TracePoint> points = pointsOf(trace);
    ASSERT_GE(points.size(), 3u);
    // Compared exactly: the closing point has to be a copy of the first, not a recomputed
    // neighbour.
    EXPECT_EQ(points.front().x, points.back().x);
    EXPECT_EQ(points.front().y, points.back().y);
    for (const TracePoint &p : points) EXPECT_EQ(p.z, 0.0);
    // Sampling follows the arcs as the result's flags describe them, so a wrong middle point shows
    // up as a wrong distance even where the end points are right.
    for (const P &p : sampleTrace(trace)) {
      // This is the distance to the nearest part of the whole input, so a curve fails when it
      // comes too close to some other side as well as when it strays from its own.
      const double d = distanceTo(p.x, p.y, input);
      ASSERT_NEAR(d, distance, tolerance) << "at " << p.x << ", " << p.y;
    }
  }
}

class VRONIInterfaceTest : public testing::Test {
 protected:
  void TearDown() override {
    // The kit's data outlives a test body, so it is dropped here and checked to be gone before the
    // next test starts.
    VRONIInterfaceReset();
    EXPECT_EQ(vkitHasData(), 0);
  }
};

TEST_F(VRONIInterfaceTest, OffsetsOfShapesLieAtTheirDistanceOnBothSides) {
  for (const Shape &shape : shapes()) {
    OwnedList input;
    std::vector<const Trace *> traces;
    for (Trace *t : shape.make()) {
      // The list takes ownership, and traces merely borrows the same pointers for the distance
      // checks.
      input.add(t);
      traces.push_back(t);
    }
    double inputArea = 0.0;
    for (const Trace *t : traces) inputArea += signedArea(sampleTrace(t, 64));
    // No reset between shapes: a new compute has to replace the previous diagram, or the loops of
    // the last shape would show up in the counts.
    ASSERT_EQ(VRONIInterfaceComputeVD(input.list), ST_OK) << shape.name;
    for (double distance : {0.5, 1.5}) {
      for (int side : {1, 0}) {
        SCOPED_TRACE(shape.name + " side " + std::to_string(side) + " distance " + std::to_string(distance));
        OwnedList out;
        ASSERT_EQ(VRONIInterfaceComputeOffset(0.01, side, distance, &out.list), ST_OK);
        EXPECT_EQ(bslistCount(out.list), side == 1 ? shape.loopsInside : shape.loopsOutside);
        expectOffsets(traces, out.list, distance, offsetTolerance(shape.extent, shape.arcs));
        // The input stays on the right: left offsets run with it, right offsets against it.
        double area = 0.0;
        for (Trace *t : tracesOf(out.list)) area += signedArea(sampleTrace(t, 64));
        // With several loops of opposite direction the summed area says nothing about the
        // direction of one, so the sign is checked for single traces. For the clockwise circle at
        // side 1 both areas are negative and the product is positive.
        if (traces.size() == 1) {
          EXPECT_GT(area * inputArea * (side == 1 ? 1 : -1), 0.0);
        }
      }
    }
  }
}

TEST_F(VRONIInterfaceTest, OffsetsOfArcsComeBackAsArcsOnTheExactCircles) {
  for (bool counterClockwise : {true, false}) {
    for (int side : {1, 0}) {
      OwnedList input;
      input.add(circle(3, -2, 5, counterClockwise));
      ASSERT_EQ(VRONIInterfaceComputeVD(input.list), ST_OK);
      OwnedList out;
      ASSERT_EQ(VRONIInterfaceComputeOffset(0.01, side, 1.5, &out.list), ST_OK);
      ASSERT_EQ(bslistCount(out.list), 1);
      const std::vector<TracePoint> points = pointsOf(tracesOf(out.list)[0]);
      // Four quarter arcs: start, middle and end each, the end of one the start of the next.
      ASSERT_EQ(points.size(), 9u);
      // The left of a counter-clockwise circle is its inside, 5 - 1.5 = 3.5, and the right its
      // outside, 5 + 1.5 = 6.5. A clockwise circle swaps the two, hence the comparison of two
      // booleans.
      const double radius = (side == 1) == counterClockwise ? 3.5 : 6.5;
      for (size_t i = 0; i < points.size(); ++i) {
        // In start, middle, end order the odd indices 1, 3, 5 and 7 are the arc middles, and the
        // even ones are plain points.
        EXPECT_EQ(points[i].flags, i % 2 ? TRACE_POINT_ARC : 0);
        EXPECT_NEAR(std::hypot(points[i].x - 3, points[i].y + 2), radius, 1e-9);
      }
    }
  }
  // Straight sides tangent to half circles: the joins land on the exact tangent points.
  OwnedList input;
  input.add(stadium(10, 3));
  ASSERT_EQ(VRONIInterfaceComputeVD(input.list), ST_OK);
  OwnedList out;
  ASSERT_EQ(VRONIInterfaceComputeOffset(0.01, 0, 1.5, &out.list), ST_OK);
  // The right side of the counter-clockwise stadium is outside, where the half circles grow to 3 +
  // 1.5 = 4.5. The tangent points are then (0, ±4.5) and (10, ±4.5).
  int tangentPoints = 0;
  for (const TracePoint &p : pointsOf(tracesOf(out.list)[0]))
    if ((std::fabs(p.x) < 1e-9 || std::fabs(p.x - 10) < 1e-9) && std::fabs(std::fabs(p.y) - 4.5) < 1e-9) ++tangentPoints;
  // At least four, because the closing point may repeat one of them.
  EXPECT_GE(tangentPoints, 4);
}

// Random star-shaped regions with lines and arcs: every offset point at the distance.
TEST_F(VRONIInterfaceTest, OffsetsOfRandomRegionsLieAtTheirDistance) {
  // A fixed seed makes the regions the same on each run. The unsigned arithmetic wraps modulo
  // 2^32, and the upper 24 bits divided by 2^24 give a value in [0, 1).
  uint32_t state = 12345u;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24);
  };
  for (int shape = 0; shape < 12; ++shape) {
    // Between 5 and 34 corners.
    const int n = 5 + int(next() * 30);
    std::vector<P> corners, points;
    for (int i = 0; i < n; ++i) {
      // Each corner moves by less than 0.8 of a step, so the angles keep rising and the outline
      // goes round the origin once, counter-clockwise. Radii run from 3 to 13, which is where the
      // extent 26 in the tolerance comes from.
      const double t = 2 * kPi * (i + 0.8 * next()) / n, r = 10 * (0.3 + next());
      corners.push_back(P{r * std::cos(t), r * std::sin(t)});
    }
    for (int i = 0; i < n; ++i) {
      points.push_back(corners[i]);
      if (shape % 2 && i % 3 == 0) {
        const P a = corners[i], b = corners[(i + 1) % n];
        const double bulge = 0.15 * next();
        // The arc's middle is the chord's midpoint pushed to the right of travel, here outwards,
        // by up to 0.15 of the chord. From (0, 0) to (10, 0) with bulge 0.1 it is (5, -1).
        points.push_back(P{(a.x + b.x) / 2 + (b.y - a.y) * bulge, (a.y + b.y) / 2 - (b.x - a.x) * bulge, TRACE_POINT_ARC});
      }
    }
    points.push_back(corners[0]);
    OwnedList input;
    Trace *region = makeTrace(points);
    input.add(region);
    ASSERT_EQ(VRONIInterfaceComputeVD(input.list), ST_OK);
    for (double distance : {0.1, 1.0, 3.0})
      for (int side : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "shape " << shape << " side " << side << " distance " << distance);
        OwnedList out;
        ASSERT_EQ(VRONIInterfaceComputeOffset(0.01, side, distance, &out.list), ST_OK);
        // Inside, a distance of 3 may leave no room at all, so an empty result is accepted there
        // and the distance check has nothing to visit.
        if (side == 0) {
          EXPECT_GE(bslistCount(out.list), 1);  // outside there is always a loop round the region
        }
        expectOffsets({region}, out.list, distance, offsetTolerance(26, shape % 2 == 1));
      }
  }
}

TEST_F(VRONIInterfaceTest, ARegionWithAnIslandOffsetsBothLoopsAndSplitsInTheCorners) {
  OwnedList input;
  Trace *outer = polygon({{0, 0}, {30, 0}, {30, 30}, {0, 30}});
  Trace *island = polygon({{10, 10}, {10, 20}, {20, 20}, {20, 10}});
  input.add(outer);
  input.add(island);
  ASSERT_EQ(VRONIInterfaceComputeVD(input.list), ST_OK);

  OwnedList near;
  ASSERT_EQ(VRONIInterfaceComputeOffset(0.01, 1, 2.0, &near.list), ST_OK);
  ASSERT_EQ(bslistCount(near.list), 2);
  int counterClockwise = 0, clockwise = 0;
  // Side 1 offsets run with their input, so the sign of the area tells which input loop a curve
  // belongs to.
  for (Trace *t : tracesOf(near.list)) (signedArea(sampleTrace(t)) > 0 ? counterClockwise : clockwise)++;
  EXPECT_EQ(counterClockwise, 1);  // inside the outer loop
  EXPECT_EQ(clockwise, 1);         // around the island
  expectOffsets({outer, island}, near.list, 2.0, offsetTolerance(30, false));

  // Between the island and the outer loop the material is 10 wide: at 5.5 only the corners keep
  // room, as four separate loops inside the region.
  OwnedList deep;
  // In a corner the room ends where a point is equally far from two outer sides and the island's
  // corner: (10 - d) * sqrt(2) = d gives d of about 5.86. 5.5 lies between that and the 5 at which
  // the straight stretches close.
  ASSERT_EQ(VRONIInterfaceComputeOffset(0.01, 1, 5.5, &deep.list), ST_OK);
  ASSERT_EQ(bslistCount(deep.list), 4);
  expectOffsets({outer, island}, deep.list, 5.5, offsetTolerance(30, false));
  for (Trace *t : tracesOf(deep.list)) {
    const TracePoint p = pointsOf(t).front();
    const Point3 q{p.x, p.y, 0.0};
    int inOuter = 0, inIsland = 0;
    // One point per loop is enough to tell the side, since the check above keeps the whole loop
    // 5.5 away from both outlines.
    ASSERT_EQ(traceIsPointInside(&q, outer, &inOuter), ST_OK);
    ASSERT_EQ(traceIsPointInside(&q, island, &inIsland), ST_OK);
    EXPECT_EQ(inOuter, 1);
    EXPECT_EQ(inIsland, 0);
  }
}

TEST_F(VRONIInterfaceTest, OffsetRegionKeepsBothLoopsOfARegionThatFallsApart) {
  // Two squares joined by a corridor 2 wide: at 1.5 inside, the corridor closes.
  OwnedTrace dumbbell(polygon(
      {{0, 0}, {10, 0}, {10, 4}, {20, 4}, {20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 6}, {10, 6}, {10, 10}, {0, 10}},
      2.5));
  OwnedList out;
  // No compute comes before this call: it builds the diagram from the trace itself and leaves the
  // kit empty, as the next line checks.
  ASSERT_EQ(VRONIInterfaceOffsetRegion(1, 1.5, 0.01, 0.001, dumbbell.t, &out.list), ST_OK);
  EXPECT_EQ(vkitHasData(), 0);
  ASSERT_EQ(bslistCount(out.list), 2);
  const std::vector<Trace *> loops = tracesOf(out.list);
  for (Trace *t : loops) {
    // The region lies at height 2.5 and its offsets must take that height, unlike those of the
    // stored diagram, which expectOffsets wants at z 0.
    for (const TracePoint &p : pointsOf(t)) EXPECT_EQ(p.z, 2.5);
    for (const P &p : sampleTrace(t)) EXPECT_NEAR(distanceTo(p.x, p.y, {dumbbell.t}), 1.5, 1e-7);
    const TracePoint first = pointsOf(t).front();
    const Point3 q{first.x, first.y, 0.0};
    int inside = 0, inOther = 0;
    ASSERT_EQ(traceIsPointInside(&q, dumbbell.t, &inside), ST_OK);
    // Neither loop starts within the other, so they are two separate pieces and not an outline
    // with a hole.
    ASSERT_EQ(traceIsPointInside(&q, t == loops[0] ? loops[1] : loops[0], &inOther), ST_OK);
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(inOther, 0);
  }
  // Four plain corners each, and at the corridor's mouth two arcs about its corners.
  for (Trace *t : loops) {
    const std::vector<TracePoint> points = pointsOf(t);
    // Four corners, then arc start, middle, the point where both arcs meet on the corridor's
    // centre line, middle and end, then the closing point: 4 + 5 + 1 = 10.
    EXPECT_EQ(points.size(), 10u);
    EXPECT_EQ(std::count_if(points.begin(), points.end(), [](const TracePoint &p) { return p.flags == TRACE_POINT_ARC; }), 2);
  }
}

TEST_F(VRONIInterfaceTest, OffsetRegionGivesNothingAtDistanceZeroAndFreesTheKitOnEveryPath) {
  OwnedTrace square(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  OwnedList out;
  // Distances this small are a valid request with an empty result, not an error.
  for (double distance : {0.0, 1e-6}) {
    EXPECT_EQ(VRONIInterfaceOffsetRegion(1, distance, 0.01, 0.01, square.t, &out.list), ST_OK);
    EXPECT_EQ(out.list, nullptr);
    EXPECT_EQ(vkitHasData(), 0);
  }
  EXPECT_EQ(VRONIInterfaceOffsetRegion(1, 2.0, 0.01, 0.01, nullptr, &out.list), ST_OK);
  EXPECT_EQ(out.list, nullptr);

  // A trace the kit cannot take: the failure comes back, nothing is kept.
  OwnedTrace bad(polygon({{0, 0}, {10, 0}, {10, NAN}}));
  // The list must stay empty and the kit must be freed on the failure path too.
  EXPECT_EQ(VRONIInterfaceOffsetRegion(1, 2.0, 0.01, 0.01, bad.t, &out.list), ST_BAD_ARGS);
  EXPECT_EQ(out.list, nullptr);
  EXPECT_EQ(vkitHasData(), 0);

  // A result is appended behind what the list holds.
  out.add(polygon({{0, 0}, {1, 0}, {1, 1}}));
  ASSERT_EQ(VRONIInterfaceOffsetRegion(0, 2.0, 0.01, 0.01, square.t, &out.list), ST_OK);
  EXPECT_EQ(bslistCount(out.list), 2);
  EXPECT_EQ(vkitHasData(), 0);
}

TEST_F(VRONIInterfaceTest, ComputeOffsetChecksItsArgumentsAndNeedsADiagram) {
  OwnedList out;
  // These first calls have to run before the compute below, as they check the behaviour without a
  // diagram.
  EXPECT_EQ(VRONIInterfaceComputeOffset(0.01, 1, 1.0, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(VRONIInterfaceComputeOffset(0.01, 1, 1.0, &out.list), ST_OK);  // no diagram
  EXPECT_EQ(out.list, nullptr);
  EXPECT_EQ(VRONIInterfaceComputeVD(nullptr), ST_OK);
  OwnedList input;
  input.add(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  ASSERT_EQ(VRONIInterfaceComputeVD(input.list), ST_OK);
  EXPECT_EQ(VRONIInterfaceComputeOffset(0.01, 1, 1e-6, &out.list), ST_OK);
  EXPECT_EQ(out.list, nullptr);
  // Every side other than 1 is the right side.
  ASSERT_EQ(VRONIInterfaceComputeOffset(0.01, 7, 1.0, &out.list), ST_OK);
  ASSERT_EQ(bslistCount(out.list), 1);
  // The square runs counter-clockwise, so a curve on its right runs clockwise and has a negative
  // area.
  EXPECT_LT(signedArea(sampleTrace(tracesOf(out.list)[0])), 0.0);
  // The diagram serves request after request until the reset.
  ASSERT_EQ(VRONIInterfaceComputeOffset(0.01, 1, 1.0, &out.list), ST_OK);
  // One loop from the request for side 7 and one from this request, both in the same list.
  EXPECT_EQ(bslistCount(out.list), 2);
  VRONIInterfaceReset();
  ASSERT_EQ(VRONIInterfaceComputeOffset(0.01, 1, 1.0, &out.list), ST_OK);
  // After the reset the call still succeeds but appends nothing, so the count stays at 2.
  EXPECT_EQ(bslistCount(out.list), 2);
}

TEST_F(VRONIInterfaceTest, OffsetForToolUsesTheToolsRadiusAtTheHeight) {
  MillTool ball{};
  ball.kind = MTOOL_BALL;
  ball.radius = 2.0;
  ball.cornerRadius = 2.0;
  OwnedList input;
  Trace *square = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  input.add(square);
  ASSERT_EQ(VRONIInterfaceComputeVD(input.list), ST_OK);
  OwnedList out;
  // At the tip the radius is 0: nothing.
  EXPECT_EQ(VRONIInterfaceOffsetForTool(0.01, &ball, 3.0, 3.0, 1, 0.0, &out.list), ST_OK);
  EXPECT_EQ(out.list, nullptr);
  EXPECT_EQ(VRONIInterfaceOffsetForTool(0.01, nullptr, 3.0, 5.0, 1, 0.0, &out.list), ST_BAD_ARGS);
  // Full radius 2 plus an allowance of 0.5.
  ASSERT_EQ(VRONIInterfaceOffsetForTool(0.01, &ball, 1.0, 3.0, 1, 0.5, &out.list), ST_OK);
  ASSERT_EQ(bslistCount(out.list), 1);
  expectOffsets({square}, out.list, 2.5, offsetTolerance(10, false));
  // Deeper than the square allows: the curves vanish and small loops are removed.
  OwnedList none;
  // 2 + 3.2 = 5.2 is more than 5, half the square's side, so no curve fits. The fresh list keeps
  // the loop found above out of the null check.
  ASSERT_EQ(VRONIInterfaceOffsetForTool(0.01, &ball, 1.0, 3.0, 1, 3.2, &none.list), ST_OK);
  EXPECT_EQ(none.list, nullptr);
}

TEST_F(VRONIInterfaceTest, MedialAxisOfARectangleHoldsItsCentreLine) {
  OwnedList input;
  input.add(polygon({{0, 0}, {20, 0}, {20, 8}, {0, 8}}));
  ASSERT_EQ(VRONIInterfaceComputeVD(input.list), ST_OK);
  OwnedList axis;
  ASSERT_EQ(VRONIInterfaceGetMedialAxis(0.0, 1e-5, &axis.list), ST_OK);
  bool centre = false;
  int diagonals = 0;
  for (Trace *t : tracesOf(axis.list)) {
    const std::vector<TracePoint> points = pointsOf(t);
    ASSERT_EQ(points.size(), 2u);
    const TracePoint &a = points.front(), &b = points.back();
    // The centre line runs from (4, 4) to (16, 4), 12 long. The absolute difference accepts either
    // direction.
    if (a.y == 4.0 && b.y == 4.0 && std::fabs(std::fabs(a.x - b.x) - 12.0) < 1e-12) centre = true;
    // A bisector from a corner reaches the centre line after 4 in x and 4 in y, half the height of
    // 8.
    if (std::fabs(std::fabs(a.x - b.x) - 4.0) < 1e-12 && std::fabs(std::fabs(a.y - b.y) - 4.0) < 1e-12) ++diagonals;
  }
  EXPECT_TRUE(centre);
  EXPECT_EQ(diagonals, 4);
  EXPECT_EQ(bslistCount(axis.list), 5);
  // 20 is the larger side of the rectangle, read while its diagram is still the current one.
  EXPECT_DOUBLE_EQ(vkitGetComparisonScale(), 20.0);

  // Edges of arcs are no medial axis: a slot's axis is the edge between its straight sides,
  // ending where the half circles' chords begin.
  OwnedList slot;
  slot.add(stadium(10, 3));
  ASSERT_EQ(VRONIInterfaceComputeVD(slot.list), ST_OK);
  OwnedList slotAxis;
  ASSERT_EQ(VRONIInterfaceGetMedialAxis(0.0, 1e-5, &slotAxis.list), ST_OK);
  ASSERT_EQ(bslistCount(slotAxis.list), 1);
  const std::vector<TracePoint> line = pointsOf(tracesOf(slotAxis.list)[0]);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[0].y, 0.0);
  EXPECT_EQ(line[1].y, 0.0);
  // The edge may run either way, so the smaller and the larger x are compared with the ends 0 and
  // 10 of the straight sides.
  EXPECT_NEAR(std::fmin(line[0].x, line[1].x), 0.0, 0.05);
  EXPECT_NEAR(std::fmax(line[0].x, line[1].x), 10.0, 0.05);
}

#ifdef SPINDARA_ALLOC_LIMIT
Trace *manySided(int n) {
  std::vector<P> corners;
  for (int i = 0; i < n; ++i) {
    const double t = 2.0 * kPi * i / n;
    // Radii alternate between 50 and 55, which makes every second corner reflex.
    corners.push_back(P{50 * std::cos(t) * (1 + 0.1 * (i % 2)), 50 * std::sin(t) * (1 + 0.1 * (i % 2))});
  }
  return polygon(corners);
}

TEST_F(VRONIInterfaceTest, RunningOutOfMemoryIsReportedAndLeavesNothing) {
  // The callback returns a different number for each step that fails, and 0 when all hold.
  expectUnderAllocationLimit([]() -> int {
    Trace *big = manySided(6000);
    TraceListNode *node = nullptr;
    if (traceListCreateNode(big, &node) != ST_OK) return 1;
    TraceList input = nullptr;
    bslistAppend(node, &input);
    int status = VRONIInterfaceComputeVD(input);
    if (status != ST_NO_MEMORY) return 2;
    TraceList out = nullptr;
    // The failed compute must leave no diagram behind, so this request acts as if there were none:
    // success with an empty result.
    if (VRONIInterfaceComputeOffset(0.01, 1, 1.0, &out) != ST_OK || out) return 3;
    VRONIInterfaceReset();
    if (vkitHasData()) return 4;
    status = VRONIInterfaceOffsetRegion(1, 1.0, 0.01, 0.01, big, &out);
    // The list owns big, so it can be freed only after the region call has read the trace.
    traceFreeList(&input);
    if (status != ST_NO_MEMORY || out) return 5;
    return vkitHasData() ? 6 : 0;
  });
}
#endif

}  // namespace
