#include "trace/voronoi/ext_appl_vd.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/status.h"
#include "platform/voronoi/vkit.h"
#include "trace/voronoi/ext_appl_defs.h"
#include "trace/voronoi/voronoi_fixtures.h"

namespace {

using namespace vortest;

class ExtApplVdTest : public testing::Test {
 protected:
  void TearDown() override { vkitFreeAll(); }

  static void diagramOf(const std::vector<Trace *> &traces) {
    vkitResetInput();
    vkitSetBound();
    for (Trace *t : traces) ASSERT_EQ(ext_appl_defsAddTrace(t), ST_OK);
    ASSERT_EQ(vkitComputeDiagram(nullptr), ST_OK);
  }

  // Edges whose two sites are the segments a and b (in either order).
  static std::vector<int> edgesBetween(int a, int b) {
    std::vector<int> found;
    for (int i = VKIT_FIRST_EDGE; i < vkitEdgeCount(); ++i) {
      const VkitEdge *e = vkitGetEdge(i);
      if (e->type1 == VKIT_SITE_SEGMENT && e->type2 == VKIT_SITE_SEGMENT &&
          ((e->site1 == a && e->site2 == b) || (e->site1 == b && e->site2 == a)))
        found.push_back(i);
    }
    return found;
  }
};

TEST_F(ExtApplVdTest, CornerEdgesAreKeptByTheirAngleAndSeparateSegmentsAlways) {
  // Two collinear segments sharing an end point, and a parallel segment apart from them.
  OwnedTrace base(makeTrace({{0, 0}, {10, 0}, {20, 0}}));
  OwnedTrace top(makeTrace({{20, 6}, {0, 6}}));
  diagramOf({base.t, top.t});
  ASSERT_EQ(vkitSegmentCount(), 3);
  int kept = 0;
  for (int other : {0, 1})
    for (int e : edgesBetween(other, 2)) kept += ext_appl_vdKeepEdge(0.0, e);
  EXPECT_GT(kept, 0);
  for (int e : edgesBetween(0, 1)) EXPECT_EQ(ext_appl_vdKeepEdge(0.0, e), 0);

  // A right-angle corner keeps its bisector; a threshold beyond the corner's reach drops it.
  OwnedTrace corner(makeTrace({{10, 0}, {0, 0}, {0, 10}}));
  diagramOf({corner.t});
  const std::vector<int> bisector = edgesBetween(0, 1);
  ASSERT_EQ(bisector.size(), 1u);
  EXPECT_EQ(ext_appl_vdKeepEdge(0.0, bisector[0]), 1);
  EXPECT_EQ(ext_appl_vdKeepEdge(8.0, bisector[0]), 0);
  // A corner opening wider than 135 degrees is no medial axis.
  OwnedTrace flat(makeTrace({{10, 0}, {0, 0}, {-10, 3}}));
  diagramOf({flat.t});
  for (int e : edgesBetween(0, 1)) EXPECT_EQ(ext_appl_vdKeepEdge(0.0, e), 0);
  EXPECT_EQ(ext_appl_vdKeepEdge(0.0, 0), 0);
  EXPECT_EQ(ext_appl_vdKeepEdge(0.0, 100000), 0);
}

TEST_F(ExtApplVdTest, EdgesBetweenAPointAndASegmentFollowTheParabola) {
  // A reflex corner at (5, 4) above the bottom side: the axis between them is a parabola with its
  // apex at (5, 2).
  OwnedTrace notch(polygon({{0, 0}, {10, 0}, {10, 10}, {5, 4}, {0, 10}}));
  diagramOf({notch.t});
  OwnedList out;
  int parabolas = 0;
  for (int i = VKIT_FIRST_EDGE; i < vkitEdgeCount(); ++i) {
    const VkitEdge *e = vkitGetEdge(i);
    if (e->deleted || e->type1 == e->type2 || !ext_appl_vdKeepEdge(0.0, i)) continue;
    const VkitNode *a = vkitGetNode(e->start), *b = vkitGetNode(e->end);
    ASSERT_EQ(ext_appl_vdTraceEdge(1e-3, i, a->clearance, b->clearance, a->x, a->y, b->x, b->y, &out.list), ST_OK);
    ++parabolas;
  }
  ASSERT_EQ(parabolas, 1);
  // Through the apex: two traces out from it, every point as far from the corner as from the side.
  const std::vector<Trace *> traces = tracesOf(out.list);
  ASSERT_EQ(traces.size(), 2u);
  for (Trace *t : traces) {
    const std::vector<TracePoint> points = pointsOf(t);
    ASSERT_GT(points.size(), 40u);
    EXPECT_NEAR(points.front().x, 5.0, 1e-9);
    EXPECT_NEAR(points.front().y, 2.0, 1e-9);
    for (const TracePoint &p : points) EXPECT_NEAR(std::hypot(p.x - 5, p.y - 4), p.y, 1e-9);
  }
  // A step that is not positive gives the chord.
  OwnedList chord;
  for (int i = VKIT_FIRST_EDGE; i < vkitEdgeCount(); ++i) {
    const VkitEdge *e = vkitGetEdge(i);
    if (e->deleted || e->type1 == e->type2 || !ext_appl_vdKeepEdge(0.0, i)) continue;
    const VkitNode *a = vkitGetNode(e->start), *b = vkitGetNode(e->end);
    ASSERT_EQ(ext_appl_vdTraceEdge(0.0, i, a->clearance, b->clearance, a->x, a->y, b->x, b->y, &chord.list), ST_OK);
  }
  for (Trace *t : tracesOf(chord.list)) EXPECT_EQ(pointsOf(t).size(), 2u);
  EXPECT_EQ(ext_appl_vdTraceEdge(1e-3, 0, 0, 0, 0, 0, 0, 0, &chord.list), ST_BAD_ARGS);
  EXPECT_EQ(ext_appl_vdCollectEdges(0.0, 1e-3, nullptr), ST_BAD_ARGS);
}

}  // namespace
