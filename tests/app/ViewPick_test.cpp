// Pick distances in whole window pixels: to a segment (ends, coinciding points, truncation),
// to model segments and to traces of lines, arcs and circles; the feedback colour table.
#include "app/ViewPick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/view_camera.h"
#include "support/trace_build.h"

using testsupport::P;
using testsupport::pixelCamera;

TEST(ViewPick, CameraPutsModelPointsOnPixels) {
  const CViewPort vp = pixelCamera();
  const WindowPoint w = viewWorldToWindow(vp, {10, 20, 3});
  EXPECT_EQ(w.x, 110);
  EXPECT_EQ(w.y, 30);   // y counts down from the top
  const Point3 back = viewWindowToWorld(vp, 110, 30);
  EXPECT_NEAR(back.x, 10, 1e-9);
  EXPECT_NEAR(back.y, 20, 1e-9);
}

TEST(ViewPick, ScreenDistanceToSegment) {
  const struct {
    const char *name;
    WindowPoint a, b, p;
    int distance;
    double t;
  } cases[] = {
      {"on the segment", {0, 0}, {10, 0}, {4, 0}, 0, 0.4},
      {"beside it", {0, 0}, {10, 0}, {5, 3}, 3, 0.5},
      {"beyond the end", {0, 0}, {10, 0}, {14, 3}, 5, 1.0},
      {"before the start", {0, 0}, {10, 0}, {-3, -4}, 5, 0.0},
      {"coinciding ends", {7, 7}, {7, 7}, {10, 11}, 5, 0.0},
      {"one pixel long measures to the start", {7, 7}, {8, 7}, {8, 10}, 3, 0.0},
      {"4.95 truncates to 4", {0, 0}, {10, 10}, {0, 7}, 4, 0.35},
      {"5.66 truncates to 5", {0, 0}, {10, 10}, {0, 8}, 5, 0.4},
  };
  for (const auto &c : cases) {
    double t = -1;
    EXPECT_EQ(ScreenDistanceToSegment(c.a, c.b, c.p, &t), c.distance) << c.name;
    EXPECT_NEAR(t, c.t, 1e-6) << c.name;
    EXPECT_EQ(ScreenDistanceToSegment(c.a, c.b, c.p), c.distance) << c.name;
  }
}

TEST(ViewPick, ModelSegmentsAreMeasuredInTheWindow) {
  const CViewPort vp = pixelCamera();
  double t = 0;
  // (0, 0)-(20, 0) lies on window row 50 from x 100 to 120.
  EXPECT_EQ(PickDistanceToSegment(vp, {0, 0, 0}, {20, 0, 5}, {110, 46}, &t), 4);
  EXPECT_NEAR(t, 0.5, 1e-6);
  EXPECT_EQ(PickDistanceToSegment3D(vp, {0, 0, 0}, {20, 0, 0}, {30, 0, -8}, &t), 10);
  EXPECT_EQ(t, 1.0);
}

TEST(ViewPick, TracesOfLinesArcsAndCircles) {
  const CViewPort vp = pixelCamera();
  const int arc = TRACE_POINT_ARC;
  Trace *line = testsupport::traceOf({{-40, 0}, {0, 0}, {0, 30}});
  // Half circle of radius 20 about the origin through (0, 20).
  Trace *half = testsupport::traceOf({{20, 0}, {0, 20, 0, arc}, {-20, 0}});
  Trace *circle = testsupport::traceOf({{20, 0}, {0, 20, 0, arc}, {-20, 0, 0, arc}, {20, 0}});
  const struct {
    const char *name;
    const Trace *trace;
    Point3 near;   // a model point the cursor is put beside
    int dx, dy;    // cursor offset in pixels
    int hit;
  } cases[] = {
      {"line, 4 pixels off", line, {-20, 0, 0}, 0, 4, 1},
      {"line, 5 pixels off", line, {-20, 0, 0}, 0, 5, 0},
      {"second line", line, {0, 15, 0}, -3, 0, 1},
      {"arc top", half, {0, 20, 0}, 0, -3, 1},
      {"arc at 45 degrees", half, {-14.142, 14.142, 0}, 2, 2, 1},
      {"arc's missing half", half, {0, -20, 0}, 0, 0, 0},
      {"circle's lower half", circle, {0, -20, 0}, 0, 3, 1},
      {"circle centre", circle, {0, 0, 0}, 0, 0, 0},
      {"null trace", nullptr, {0, 0, 0}, 0, 0, 0},
  };
  for (const auto &c : cases) {
    WindowPoint p = viewWorldToWindow(vp, c.near);
    p.x += c.dx;
    p.y += c.dy;
    Point3 on{1e9, 1e9, 1e9};
    EXPECT_EQ(PickDistanceToTrace(vp, p, c.trace, &on), c.hit) << c.name;
    if (c.hit) {
      // The point on the trace is where the cursor points, within the pixels it is off.
      EXPECT_LE(std::hypot(on.x - c.near.x, on.y - c.near.y), 5.5) << c.name;
    } else {
      EXPECT_EQ(on.x, 1e9) << c.name;
    }
  }
  // A stroked trace is kept until its stamp or the tolerance changes.
  TracePickCache cache;
  const TracePickCache::Entry *e = cache.Get(half, 1, 0.1);
  ASSERT_NE(e, nullptr);
  const size_t strokes = e->polyline.size();
  EXPECT_GT(strokes, 3u);
  EXPECT_NEAR(e->box.maxY, 20, 0.1);   // the chords stay within the tolerance
  EXPECT_EQ(cache.Get(half, 1, 0.1), e);
  EXPECT_LT(cache.Get(half, 1, 1.0)->polyline.size(), strokes);
  EXPECT_EQ(cache.Size(), 1u);
  for (Trace *t : {line, half, circle}) ringFree(&t);
}

TEST(ViewPick, PickTraceAtAgreesWithMeasuringEveryTrace) {
  const CViewPort vp = pixelCamera(400, 300);
  const int arc = TRACE_POINT_ARC;
  std::vector<Trace *> owned = {
      testsupport::traceOf({{-150, -100}, {-120, -100}}),
      testsupport::traceOf({{10, 10}, {20, 20, 0, arc}, {30, 10}}),
      testsupport::traceOf({{-50, 50}, {-40, 60, 0, arc}, {-30, 50, 0, arc}, {-50, 50}}),
      testsupport::traceOf({{100, -50, 4}, {100, 80, -4}}),
  };
  std::vector<PickTraceInput> traces;
  for (Trace *t : owned) traces.push_back({t, 1});
  TracePickCache cache;
  int hits = 0;
  for (int y = 0; y < 300; y += 3)
    for (int x = 0; x < 400; x += 3) {
      int expected = -1;
      for (size_t k = 0; k < owned.size() && expected < 0; ++k)
        if (PickDistanceToTrace(vp, {x, y}, owned[k])) expected = int(k);
      ASSERT_EQ(PickTraceAt(vp, {x, y}, traces, &cache), expected) << x << "," << y;
      hits += expected >= 0;
    }
  EXPECT_GT(hits, 100);
  EXPECT_EQ(cache.Size(), owned.size());
  for (Trace *t : owned) ringFree(&t);
}

TEST(ViewPick, FeedbackColours) {
  const struct {
    int index;
    unsigned rgb;
  } cases[] = {{-1, 0x123456}, {0, 0x0000FF}, {1, 0xFF0000}, {2, 0x00FF00}, {3, 0xFFFF00}, {4, 0x0000FF},
               {5, 0xFF00FF}, {6, 0x00FFFF}, {7, 0xFFFFFF}, {8, 0xFFFFFF}, {-2, 0xFFFFFF}};
  for (const auto &c : cases) EXPECT_EQ(GetFeedbackColor(c.index, 0x123456), c.rgb) << c.index;
}
