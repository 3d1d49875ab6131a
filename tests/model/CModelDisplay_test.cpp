/*
 * Tests how model objects answer the mouse and the screen: hits on curves and meshes, snap points,
 * region selection, drawing colours and requests for a redraw. A fake view stands in for the
 * window and converts between model points and pixels, so expected distances can be worked out by
 * hand. The display reaches the view through a pointer that must be set before an object can be
 * hit and cleared before the view goes away. Curves and surfaces are asked through their own
 * methods, and in some tests the same question goes straight to the display or the database.
 */
#include "model/CModelDisplay.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <array>
#include <cmath>

#include "model/CLayer.h"
#include "model_fakes.h"
#include "fake_view.h"

namespace {
using namespace modeltest;

// The view is a member of the derived class and is destroyed before the base with its database.
// The destructor therefore takes the view from the display first, or the display would be left
// with a dangling pointer.
struct ViewDocument : Document {
  FakeView view;
  ViewDocument() { db.GetDisplay()->SetView(&view); }
  ~ViewDocument() { db.GetDisplay()->SetView(nullptr); }
};

// Independent pixel distance of a model point from a window pick in the fake top view.
double pixelsFrom(const FakeView &view, const Point3 &p, PickPoint pick) {
  double x = 0.0;
  double y = 0.0;
  view.WorldToScreen(p, &x, &y);
  return std::hypot(x - pick.x, y - pick.y);
}

TEST(CModelDisplay, CurveHitsBelowFivePixelsWithTheFirstHitSegment) {
  // Window: model (0,0) is pixel (400,300), 10 pixels per unit.
  ViewDocument doc;
  // In pixels the corners are (400,300), (500,300) and (500,400); pixel y grows with model y in
  // this view.
  MCurve *polyline = doc.addCurve(testsupport::traceOf({{0, 0}, {10, 0}, {10, 10}}));
  MCurve *single = doc.addCurve(pointTrace(-10, -10));   // pixel (300,200)
  const struct {
    const char *what;
    MCurve *curve;
    PickPoint pick;
    bool hit;
    // On a hit, the distance to the segment that was hit; on a miss, the distance to the last one
    // tried. For the pick (450,305) the first segment is 5 away, which is no longer a hit, and the
    // second is 500 - 450 = 50 away. For (397,296) the 103 is the horizontal distance to the
    // second segment, not the slightly longer way to its end point.
    double distance;
  } cases[] = {
      {"6 from the first segment, 4 from the second", polyline, {496, 306}, true, 4},
      {"on the first segment", polyline, {430, 300}, true, 0},
      {"5 from both segments", polyline, {495, 305}, false, 5},
      {"5 from the first, far from the second: the last tried", polyline, {450, 305}, false, 50},
      {"beyond the start, 3 from the end point", polyline, {397, 300}, true, 3},
      {"diagonal 5 beyond the start", polyline, {397, 296}, false, 103},
      {"single point, 4 away", single, {304, 200}, true, 4},
      {"single point, 5 away", single, {303, 196}, false, 5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Neither a distance nor the -1 a hidden curve reports, so a value that was not written shows
    // up.
    double distance = -2;
    EXPECT_EQ(c.curve->HitTest(c.pick, &distance), c.hit);
    EXPECT_DOUBLE_EQ(distance, c.distance);
  }
}

TEST(CModelDisplay, CurveOnAHiddenLayerOrWithoutAViewIsNotHit) {
  ViewDocument doc;
  MCurve *line = doc.addLine(0, 0, 10, 0);
  double distance = 0;
  EXPECT_TRUE(line->HitTest({420, 300}, &distance));
  doc.layers.SetVisible(0, false);
  EXPECT_FALSE(line->HitTest({420, 300}, &distance));
  EXPECT_EQ(distance, -1.0);
  // Made visible again so that the next miss comes from the absent view alone.
  doc.layers.SetVisible(0, true);
  doc.db.GetDisplay()->SetView(nullptr);
  EXPECT_FALSE(line->HitTest({420, 300}, &distance));
}

// Gives the caller a mesh with its topology built after the last triangle. A test either hands it
// to the database with AddMesh or frees it itself with meshFree. The checks are EXPECT because
// ASSERT cannot be used in a function that returns a value.
Mesh *meshOf(const std::vector<std::array<Point3, 3>> &triangles) {
  Mesh *mesh = nullptr;
  EXPECT_EQ(meshCreate("m", nullptr, &mesh), 0);
  for (const auto &t : triangles) EXPECT_EQ(meshAddTriangle(t.data(), nullptr, mesh), 0);
  EXPECT_EQ(meshBuildTopology(mesh), 0);
  return mesh;
}

TEST(CModelDisplay, MeshHitGivesTheNearestDepthFromEveryDirection) {
  // Two horizontal triangles over the origin at z 0 and z 5 and a vertical one in x = 0 around
  // the z axis; the scene radius is 100, so the pick starts 100 in front of the target plane.
  const std::vector<std::array<Point3, 3>> triangles = {
      {{{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}}},
      {{{-10, -10, 5}, {10, -10, 5}, {0, 10, 5}}},
      {{{0, -10, -10}, {0, 10, -10}, {0, 0, 10}}},
  };
  // Depth counts from the start of the pick along the view direction. From above the pick starts
  // at z 100 and meets the upper triangle at z 5 after 95; from below it starts at z -100 and
  // meets the lower one after 100. Raising the target to z 2 moves the start to 102, which gives
  // 97.
  const struct {
    const char *what;
    PlaneFrame frame;
    bool hit;
    double depth;
  } cases[] = {
      {"from above", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, true, 95},
      {"from below", {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, true, 100},
      {"from the side, horizontal ones edge-on", {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, true, 100},
      {"from above, target raised to 2", {{0, 0, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, true, 97},
      {"along y: every triangle edge-on", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, false, DBL_MAX},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ViewDocument doc;
    doc.view.frame = c.frame;
    MSurface *surface = doc.db.AddMesh(meshOf(triangles));
    double depth = 0;
    // One pixel off the centre is 0.1 model units, which keeps the pick out of the planes of the
    // triangles seen edge-on.
    EXPECT_EQ(surface->HitTest({401, 301}, &depth), c.hit);
    // The tolerance grows with the depth. In the case without a hit the expected value is DBL_MAX
    // itself, so a miss must write that value and not leave the 0.
    EXPECT_NEAR(depth, c.depth, 1e-6 * c.depth);
    EXPECT_FALSE(surface->HitTest({700, 590}, &depth)) << "outside every triangle";
  }
}

TEST(CModelDisplay, EdgeOnTriangleGivesNoInfiniteDepth) {
  // A stale normal perpendicular to the view direction: the triangle has no depth and is skipped.
  ViewDocument doc;
  Mesh *mesh = meshOf({{{{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}}}});
  // The corners stay as they are, and the pick falls inside them. Only the stored normal makes
  // this a miss, which shows that the depth is worked out from that normal.
  mesh->triangles[0].normal = {1, 0, 0};
  double depth = 0;
  EXPECT_FALSE(doc.db.GetDisplay()->HitTestMesh(mesh, {401, 301}, &depth));
  EXPECT_EQ(depth, DBL_MAX);
  // This mesh never went into the database, so the test frees it.
  meshFree(&mesh);
}

struct SnapCase {
  const char *what;
  // A set of bits for the snaps that are allowed: 1 for end points, 2 for mid points, 4 for
  // centres, 0x20 for quadrants. They combine, so 3 lets end and mid points compete and the nearer
  // one wins.
  int mode;
  // In model units; expectSnaps turns them into a window position.
  double pickX, pickY;
  int kind;
  Point3 point;
};

void expectSnaps(ViewDocument &doc, MCurve *curve, const std::vector<SnapCase> &cases) {
  for (const SnapCase &c : cases) {
    SCOPED_TRACE(c.what);
    const PickPoint pick = doc.view.pickAt(c.pickX, c.pickY);
    PickResult result{};
    ASSERT_TRUE(curve->PickNearest(c.mode, pick, &result));
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_NEAR(result.point.x, c.point.x, 1e-9);
    EXPECT_NEAR(result.point.y, c.point.y, 1e-9);
    // The distance is in pixels with the fraction cut off. A pick at (9,1) is 10 pixels off the
    // end (10,0) in both directions, 14.14 in all, reported as 14. The 5 pixel limit of the hit
    // test does not apply to snaps.
    EXPECT_EQ(result.distance, int(pixelsFrom(doc.view, c.point, pick)));
  }
}

TEST(CModelDisplay, SnapsOnLinesArcsCirclesAndClosedCurves) {
  ViewDocument doc;
  MCurve *line = doc.addLine(0, 0, 10, 0);
  expectSnaps(doc, line,
              {{"end point", 1, 9, 1, MODEL_SNAP_END, {10, 0, 0}},
               {"start point", 1, 1, 1, MODEL_SNAP_END, {0, 0, 0}},
               {"mid point", 2, 4, 1, MODEL_SNAP_MID, {5, 0, 0}},
               {"end beats the far mid point", 3, 9, 0, MODEL_SNAP_END, {10, 0, 0}}});
  MCurve *arc = doc.addCurve(arcTrace(0, 0, 5));   // right through the top to the left
  expectSnaps(doc, arc,
              {{"arc centre", 4, 0.5, -0.5, MODEL_SNAP_CENTRE, {0, 0, 0}},
               {"arc quadrant at the top", 0x20, 1, 6, MODEL_SNAP_QUADRANT, {0, 5, 0}},
               {"arc start is a quadrant too", 0x20, 6, -1, MODEL_SNAP_QUADRANT, {5, 0, 0}},
               {"arc mid point", 2, 3, 3, MODEL_SNAP_MID, {0, 5, 0}}});
  // A full circle has a quadrant at the bottom too, which the upper half arc above does not reach.
  MCurve *circle = doc.addCurve(circleTrace(20, 0, 5));
  expectSnaps(doc, circle,
              {{"circle bottom quadrant", 0x20, 20, -6, MODEL_SNAP_QUADRANT, {20, -5, 0}},
               {"circle centre", 4, 21, 1, MODEL_SNAP_CENTRE, {20, 0, 0}}});
  // A closed curve offers its centroid as a centre. In mode 5 it competes with the corners: from
  // (4,6) the centroid is 14 pixels away and the nearest corner 56, and from (1,1) it is the other
  // way round.
  MCurve *square = doc.addCurve(testsupport::traceOf(testsupport::rectOf(0, 0, 10, 10)));
  expectSnaps(doc, square,
              {{"nearest corner", 1, 9, 8, MODEL_SNAP_END, {10, 10, 0}},
               {"centroid nearer than the corners", 5, 4, 6, MODEL_SNAP_CENTRE, {5, 5, 0}},
               {"corner nearer than the centroid", 5, 1, 1, MODEL_SNAP_END, {0, 0, 0}}});
}

TEST(CModelDisplay, SnapWithoutCandidateLeavesTheResult) {
  ViewDocument doc;
  MCurve *line = doc.addLine(0, 0, 10, 0);
  PickResult result{};
  // A value no snap returns, so it would show if a failed call touched the result.
  result.kind = 77;
  EXPECT_FALSE(line->PickNearest(0x20, {400, 300}, &result)) << "no quadrants on a line";
  // The pick lies exactly on the start of the line, yet mode 0 allows no kind of snap.
  EXPECT_FALSE(line->PickNearest(0, {400, 300}, &result));
  EXPECT_EQ(result.kind, 77);
}

TEST(CModelDisplay, MeshVertexSnapByTheLargerPixelDifference) {
  ViewDocument doc;
  MSurface *surface = doc.db.AddMesh(meshOf({{{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}}}));
  // (404,304) is 4 pixels off (0,0) in x and y: the larger difference, not the Euclidean 5.66.
  PickResult result{};
  ASSERT_TRUE(surface->PickNearest(1, {404, 304}, &result));
  EXPECT_EQ(result.distance, 4);
  EXPECT_EQ(result.point.x, 0);
  EXPECT_EQ(result.kind, MODEL_SNAP_END);
  EXPECT_EQ(result.objectType, MODEL_TYPE_SURFACE);
  EXPECT_EQ(result.pEngine, surface->GetMesh());
  EXPECT_EQ(result.window.x, 404);
  // Against the vertex at pixel (500,300) the differences are 4 and 3, so the distance is 4 and
  // not 5. Curves, in contrast, report the straight distance.
  ASSERT_TRUE(surface->PickNearest(1, {496, 303}, &result));
  EXPECT_EQ(result.point.x, 10);
  EXPECT_EQ(result.distance, 4);
  EXPECT_FALSE(surface->PickNearest(2, {404, 304}, &result)) << "only end points on meshes";
}

TEST(CModelDisplay, RegionTestsInTheViewFrame) {
  ViewDocument doc;
  Trace *region = testsupport::traceOf(testsupport::rectOf(0, 0, 10, 10));
  MCurve *inside = doc.addLine(1, 1, 9, 9);
  MCurve *crossing = doc.addLine(5, 5, 15, 5);
  MCurve *insideArc = doc.addCurve(circleTrace(5, 5, 3));
  // The radius 5.5 around (5,5) reaches half a unit past each side of the square.
  MCurve *bulging = doc.addCurve(circleTrace(5, 5, 5.5));   // points of its stroke leave the square
  MSurface *in = doc.db.AddMesh(meshOf({{{{1, 1, 3}, {9, 1, 3}, {1, 9, 3}}}}));
  MSurface *out = doc.db.AddMesh(meshOf({{{{1, 1, 3}, {19, 1, 3}, {1, 9, 3}}}}));
  EXPECT_TRUE(inside->IsInRegion(region));
  EXPECT_FALSE(crossing->IsInRegion(region));
  EXPECT_TRUE(insideArc->IsInRegion(region));
  EXPECT_FALSE(bulging->IsInRegion(region));
  EXPECT_TRUE(in->IsInRegion(region)) << "z does not matter in a top view";
  EXPECT_FALSE(out->IsInRegion(region));
  // The lists are compared in order, so the query must return the curves in the order they were
  // added. MODEL_TYPE_CURVE takes lines and circles alike, while MODEL_TYPE_LINE leaves the circle
  // out.
  EXPECT_EQ(doc.db.CurvesInRegion(region, MODEL_TYPE_CURVE), (ObjectList{inside, insideArc}));
  EXPECT_EQ(doc.db.CurvesInRegion(region, MODEL_TYPE_LINE), (ObjectList{inside}));
  EXPECT_EQ(doc.db.SurfacesInRegion(region, MODEL_TYPE_SURFACE), (ObjectList{in}));
  ringFree(&region);
}

// The region queries judge a curve by its whole box first: a box that missed an arc's bulge would
// take a curve into a window its bulge leaves. Each case against the independent answer: the
// arc (centre 0, radius 10, from -60 degrees through the top to 240 degrees) spans x -10..10 and
// y -8.66..10, its ends and middle only x -5..5.
TEST(CModelDisplay, RegionBoxesHoldArcBulges) {
  ViewDocument doc;
  // 10 * sin(60 degrees) = 8.66, which puts the ends (5,-8.66) and (-5,-8.66) on the circle of
  // radius 10.
  const double h = 10 * std::sin(M_PI / 3);
  MCurve *arc = doc.addCurve(testsupport::traceOf({{5, -h}, {0, 10, 0, A}, {-5, -h}}));
  struct Case {
    const char *what;
    std::vector<P> outline;
    bool picked;
  };
  // The polygon with the cut corner shows that boxes can rule a curve out but not in. Its own box
  // holds the arc's box, yet the arc passes (7.07,7.07), inside the corner missing beyond x 6 and
  // y 6. There the curve itself has to be tested against the outline.
  const std::vector<Case> cases = {
      {"window around the ends and middle only", testsupport::rectOf(-7, -9.5, 7, 11), false},
      {"window around the whole arc", testsupport::rectOf(-11, -9.5, 11, 11), true},
      {"window the bulge alone crosses", testsupport::rectOf(8, -2, 12, 2), false},
      {"window far away", testsupport::rectOf(20, 20, 30, 30), false},
      {"polygon with the arc's box inside, cut at the corner the arc passes",
       {{-11, -9.5}, {11, -9.5}, {11, 6}, {6, 6}, {6, 11}, {-11, 11}, {-11, -9.5}}, false},
      {"polygon around the whole arc", {{-11, -9.5}, {11, -9.5}, {11, 11}, {0, 15}, {-11, 11}, {-11, -9.5}}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Trace *region = testsupport::traceOf(c.outline);
    EXPECT_EQ(arc->IsInRegion(region), c.picked);
    // Asked for the bare trace, without its curve object, the display must give the same answer.
    EXPECT_EQ(doc.db.GetDisplay()->IsTraceInRegion(arc->GetTrace(), region), c.picked);
    ringFree(&region);
  }
}

// The whole box is kept until the curve moves or is restamped; a surface's box follows its moves.
TEST(CModelDisplay, RegionBoxesFollowMovesAndNewStamps) {
  ViewDocument doc;
  MCurve *arc = doc.addCurve(arcTrace(0, 0, 5));
  MSurface *surface = doc.addTriangle(1, 1, 0);
  Trace *home = testsupport::traceOf(testsupport::rectOf(-6, -1, 6, 6));
  Trace *away = testsupport::traceOf(testsupport::rectOf(24, -1, 36, 6));
  // Asking before the move makes the curve work out its box, so a box that was not renewed would
  // give wrong answers afterwards.
  EXPECT_TRUE(arc->IsInRegion(home));
  EXPECT_TRUE(surface->IsInRegion(home));
  const Point3 move{30, 0, 0};
  arc->Translate(&move);
  surface->Translate(&move);
  EXPECT_FALSE(arc->IsInRegion(home));
  EXPECT_TRUE(arc->IsInRegion(away));
  EXPECT_FALSE(surface->IsInRegion(home));
  EXPECT_TRUE(surface->IsInRegion(away));
  // Changed in place and restamped, as a committed change does.
  for (RingNode *n : testsupport::nodesOf(arc->GetTrace())) static_cast<TracePoint *>(n->data)->x -= 30;
  // The points were written directly, without Translate, so the new stamp is what tells the curve
  // that its kept box is out of date.
  arc->SetStamp(arc->GetStamp() + 1);
  EXPECT_TRUE(arc->IsInRegion(home));
  EXPECT_FALSE(arc->IsInRegion(away));
  ringFree(&home);
  ringFree(&away);
}

// A query keeps the outline of its own region only, and forgets it when it ends: the region may
// change afterwards.
TEST(CModelDisplay, RegionQueryKeepsOnlyItsOwnOutline) {
  ViewDocument doc;
  MCurve *line = doc.addLine(1, 1, 2, 2);
  Trace *home = testsupport::traceOf(testsupport::rectOf(0, 0, 5, 5));
  Trace *away = testsupport::traceOf(testsupport::rectOf(20, 20, 25, 25));
  {
    // While this object lives, the display may reuse the outline of home for repeated tests. A
    // question about another region in the meantime must not be answered from it.
    CModelDisplay::RegionQuery query(*doc.db.GetDisplay(), home);
    EXPECT_TRUE(line->IsInRegion(home));
    EXPECT_FALSE(line->IsInRegion(away));
    {
      // Queries can be nested. While the inner one is open, questions about home still get the
      // right answer, and so they do after it has ended.
      CModelDisplay::RegionQuery inner(*doc.db.GetDisplay(), away);
      EXPECT_FALSE(line->IsInRegion(away));
      EXPECT_TRUE(line->IsInRegion(home));
    }
    EXPECT_TRUE(line->IsInRegion(home));
  }
  // Shifts home to x 10..15, away from the line. An outline kept beyond the end of the query would
  // still report the line as inside.
  for (RingNode *n : testsupport::nodesOf(home)) static_cast<TracePoint *>(n->data)->x += 10;
  EXPECT_FALSE(line->IsInRegion(home));
  EXPECT_EQ(doc.db.CurvesInRegion(away, MODEL_TYPE_CURVE), ObjectList{});
  ringFree(&home);
  ringFree(&away);
}

}  // namespace

namespace {
using namespace modeltest;

TEST(CModelDisplayDrawing, ColourOrderAndRedrawOutsideTheRepaint) {
  CModelDisplay display;
  display.m_settings.selection[0] = 200;
  display.m_settings.background[0] = 10;
  const uint8_t own[3] = {1, 2, 3};
  // The background flag 0x80 wins over the selection flag 0x10, and without either the object
  // keeps its own colour. Flag 0x4 has no effect on the choice. Just the red part is compared,
  // which differs between the three colours.
  const struct {
    int flags;
    int red;
  } cases[] = {{0, 1}, {0x10, 200}, {0x80, 10}, {0x90, 10}, {0x4, 1}, {0x14, 200}};
  for (const auto &c : cases) {
    uint8_t out[3];
    display.ChooseColor(c.flags, own, out);
    EXPECT_EQ(out[0], c.red) << "flags " << c.flags;
  }

  // A plain Document, so the view is set here by hand and taken away again at the end, before the
  // view is destroyed.
  Document doc;
  FakeView view;
  doc.db.GetDisplay()->SetView(&view);
  MCurve *line = doc.addLine(0, 0, 1, 0);
  MSurface *surface = doc.addTriangle(0, 0, 0);
  line->Draw(0);
  line->DrawSelected(0);
  surface->Erase(0);
  EXPECT_EQ(view.redraws, 3) << "drawing outside the repaint asks for one";
  Trace *empty = nullptr;
  // A ring without points, so there is no start to draw from and no redraw is requested. The
  // line's trace drawn next does raise the count.
  ASSERT_EQ(ringCreate(int(sizeof(TracePoint)), &empty), 0);
  doc.db.GetDisplay()->DrawTraceNow(empty, own, 1, 0);
  EXPECT_EQ(view.redraws, 3) << "a trace without a start frame draws nothing";
  doc.db.DrawTraceNow(own, 1, line->GetTrace(), 0);
  EXPECT_EQ(view.redraws, 4);
  doc.db.DrawMeshNow(own, surface->GetMesh(), 0);
  EXPECT_EQ(view.redraws, 5) << "no front-buffer drawing: a mesh drawn now asks for a repaint";
  ringFree(&empty);
  doc.db.GetDisplay()->SetView(nullptr);
}

}  // namespace
