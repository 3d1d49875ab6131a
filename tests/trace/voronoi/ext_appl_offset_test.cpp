/*
 * Checks how offset curves turn into traces, first by appending single elements by hand and then
 * by collecting the curves of a whole square. An arc is written in two steps: it is left pending
 * with its start and centre, and the next element supplies its end, from which the flagged middle
 * point is found. Collecting needs a computed diagram and computed offsets in the kit.
 */
#include "trace/voronoi/ext_appl_offset.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/status.h"
#include "platform/voronoi/vkit.h"
#include "trace/voronoi/ext_appl_defs.h"
#include "trace/voronoi/voronoi_fixtures.h"

namespace {

using namespace vortest;

TEST(ExtApplOffsetTest, APendingArcGetsItsMiddlePoint) {
  struct Case {
    int orientation;
    // The arc goes from (3, 2) at angle 0 to (2, 3) at 90 degrees about (2, 2). Counter-clockwise
    // its middle is at 45 degrees; clockwise it sweeps 270 degrees and the middle is at -135.
    double middleAngle;
  } cases[] = {{1, kPi / 4}, {-1, -3 * kPi / 4}};
  for (const Case &c : cases) {
    OwnedTrace trace(makeTrace({}));
    Point3 start{3, 2, 0}, centre{2, 2, 0};
    int pending = 1;
    ASSERT_EQ(ext_appl_offsetAddElement(2, 3, c.orientation, &start, &centre, &pending, trace.t), ST_OK);
    // The call clears the flag, so the next element is not taken for the end of the same arc.
    EXPECT_EQ(pending, 0);
    const std::vector<TracePoint> points = pointsOf(trace.t);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].flags, TRACE_POINT_ARC);
    EXPECT_NEAR(points[0].x, 2 + std::cos(c.middleAngle), 1e-12);
    EXPECT_NEAR(points[0].y, 2 + std::sin(c.middleAngle), 1e-12);
    EXPECT_EQ(points[1].flags, 0);
    EXPECT_EQ(points[1].x, 2.0);
    EXPECT_EQ(points[1].y, 3.0);
    // Without a pending arc only the point.
    ASSERT_EQ(ext_appl_offsetAddElement(5, 5, 1, &start, &centre, &pending, trace.t), ST_OK);
    EXPECT_EQ(pointsOf(trace.t).size(), 3u);
  }
  Point3 p{};
  int pending = 0;
  EXPECT_EQ(ext_appl_offsetAddElement(0, 0, 1, &p, &p, &pending, nullptr), ST_BAD_ARGS);
}

TEST(ExtApplOffsetTest, StraightCurvesComeBackAsClosedPolygonsOfPlainPoints) {
  OwnedTrace square(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  vkitResetInput();
  ASSERT_EQ(ext_appl_defsAddTrace(square.t), ST_OK);
  ASSERT_EQ(vkitComputeDiagram(nullptr), ST_OK);
  ASSERT_EQ(vkitComputeOffsets(2.0, 1, 0), ST_OK);
  OwnedList out;
  ASSERT_EQ(ext_appl_offsetCollectTraces(&out.list), ST_OK);
  ASSERT_EQ(bslistCount(out.list), 1);
  const std::vector<TracePoint> points = pointsOf(tracesOf(out.list)[0]);
  ASSERT_EQ(points.size(), 5u);
  for (const TracePoint &p : points) {
    EXPECT_EQ(p.flags, 0);
    // At distance 2 the square shrinks to 2..8, so x and y are both exactly 3 from the centre 5.
    EXPECT_EQ(std::fabs(p.x - 5.0), 3.0);
    EXPECT_EQ(std::fabs(p.y - 5.0), 3.0);
  }
  EXPECT_EQ(points.front().x, points.back().x);
  EXPECT_EQ(points.front().y, points.back().y);

  // Outside, each corner is an arc of radius 2 about the corner: start, middle (flagged), end.
  ASSERT_EQ(vkitComputeOffsets(2.0, 0, 1), ST_OK);
  OwnedList outside;
  ASSERT_EQ(ext_appl_offsetCollectTraces(&outside.list), ST_OK);
  int middles = 0;
  for (const TracePoint &p : pointsOf(tracesOf(outside.list)[0])) {
    if (p.flags != TRACE_POINT_ARC) continue;
    ++middles;
    // Picks the corner nearest to the arc's middle.
    const double cx = p.x > 5 ? 10 : 0, cy = p.y > 5 ? 10 : 0;
    EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), 2.0, 1e-12);
  }
  EXPECT_EQ(middles, 4);
  EXPECT_EQ(ext_appl_offsetCollectTraces(nullptr), ST_BAD_ARGS);
  // There is no fixture here, so the test frees the kit itself.
  vkitFreeAll();
}

}  // namespace
