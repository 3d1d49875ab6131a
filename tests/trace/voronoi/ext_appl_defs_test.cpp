/*
 * Feeds single traces into the kit and counts the segments and arcs that arrive as sites. The kit
 * holds one global input, so it is cleared before each trace is added, the diagram is computed
 * after that, and the fixture frees everything at the end.
 */
#include "trace/voronoi/ext_appl_defs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/status.h"
#include "platform/voronoi/vkit.h"
#include "trace/voronoi/voronoi_fixtures.h"

namespace {

using namespace vortest;

class ExtApplDefsTest : public testing::Test {
 protected:
  void SetUp() override { vkitResetInput(); }
  void TearDown() override { vkitFreeAll(); }

  // Adds the trace alone and computes its diagram.
  static void addAlone(const Trace *trace) {
    // Without this reset the counts would include the sites of the trace added before.
    vkitResetInput();
    vkitSetBound();
    ASSERT_EQ(ext_appl_defsAddTrace(trace), ST_OK);
    ASSERT_EQ(vkitComputeDiagram(nullptr), ST_OK);
  }
};

TEST_F(ExtApplDefsTest, ArcsBecomeSitesOfAtMostNinetyDegrees) {
  // (h, h) is the middle of the quarter from (r, 0) to (0, r).
  const double r = 5.0, h = std::sqrt(0.5) * r;
  struct Case {
    const char *name;
    Trace *trace;
    int arcs;
  } cases[] = {
      {"full circle", circle(0, 0, r, true), 4},
      {"clockwise full circle", circle(0, 0, r, false), 4},  // quarters from its first point
      {"quarter", makeTrace({{r, 0}, {h, h, TRACE_POINT_ARC}, {0, r}}), 1},
      {"quarter and a bit",
       makeTrace({{r, 0}, {h, h, TRACE_POINT_ARC}, {r * std::cos(kPi / 2 + 1e-13), r * std::sin(kPi / 2 + 1e-13)}}), 2},
      {"clockwise half", makeTrace({{r, 0}, {0, -r, TRACE_POINT_ARC}, {-r, 0}}), 2},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    addAlone(c.trace);
    EXPECT_EQ(vkitArcCount(), c.arcs);
    for (int i = 0; i < vkitArcCount(); ++i) {
      const VkitArc *arc = vkitGetArc(i);
      double x = 0.0, y = 0.0;
      // Sites are stored in the kit's own coordinates, so the centre is converted back before it
      // is compared with the origin.
      ext_appl_defsToWorld(arc->cx, arc->cy, &x, &y);
      EXPECT_NEAR(x, 0.0, 1e-12);
      EXPECT_NEAR(y, 0.0, 1e-12);
    }
    // The table owns its traces, and each is freed once its sites are checked.
    ringFree(&c.trace);
  }
  // The clockwise half keeps its orientation, stored from end to start.
  OwnedTrace half(makeTrace({{r, 0}, {0, -r, TRACE_POINT_ARC}, {-r, 0}}));
  addAlone(half.t);
  EXPECT_EQ(vkitGetArc(0)->orientation, -1);
}

TEST_F(ExtApplDefsTest, LinesAddSegmentsAndShortPiecesAddNothing) {
  OwnedTrace line(makeTrace({{0, 0}, {10, 0}, {10, 5}}));
  addAlone(line.t);
  EXPECT_EQ(vkitSegmentCount(), 2);
  EXPECT_EQ(vkitArcCount(), 0);

  OwnedTrace point(makeTrace({{1, 1}}));
  addAlone(point.t);
  EXPECT_EQ(vkitSegmentCount(), 0);
  OwnedTrace tiny(makeTrace({{1, 1}, {1 + 9e-7, 1}}));
  addAlone(tiny.t);
  EXPECT_EQ(vkitSegmentCount(), 0);
  // A piece of 9e-7 is dropped, and computing a diagram without sites succeeds with no edges.
  EXPECT_EQ(vkitEdgeCount(), 0);

  EXPECT_EQ(ext_appl_defsAddTrace(nullptr), ST_NULL_REF);
}

}  // namespace
