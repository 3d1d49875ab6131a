/*
 * Drives the rectangle, rounded rectangle, polyline and bounding region commands through a fake
 * view and command bar, and checks the curves, prompts and history they leave. A typical test
 * starts a command by id on an OutlineDriver, feeds it clicks, typed numbers, Enter or the right
 * button, and reads the finished curve back from the model database. Bounding region gets its
 * input from a page, so a fake page catches the command and the test plays the OK button. The
 * rounded rectangle keeps its radius in a static member that outlives the documents, so tests that
 * run it reset that value.
 */
#include "commands/RectangleCommands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "command_driver.h"
#include "core/ring.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"

namespace {

using namespace commandtest;

constexpr double kPi = 3.14159265358979323846;

// The base constructor runs first and assigns the whole string table, so adding entries here keeps
// both sets. The text after the line break becomes the prefix of the prompt lines ("Rectangle ::
// ..."); the text before it shows up as the caption of the bounds page.
struct OutlineDriver : CommandDriver {
  OutlineDriver() {
    strings[33097] = "Create rectangle\nRectangle";
    strings[33132] = "Create rounded rectangle\nRounded Rectangle";
    strings[33124] = "Create polygon/polyline\nPolygon/Polyline";
    strings[33252] = "Create Bounding Region\nBounding Region";
  }
  // The curves in the model that are not in the trash.
  std::vector<MCurve *> live() const {
    std::vector<MCurve *> out;
    for (MCurve *curve : curves()) {
      if (curve->m_listState != MODEL_LIST_TRASH) out.push_back(curve);
    }
    return out;
  }
};

double lengthOf(const MCurve *curve) {
  double length = 0;
  EXPECT_EQ(traceGetLength(curve->GetTrace(), &length), 0);
  return length;
}

// Sets the shared radius to 0 on entry and again on exit, even when an ASSERT returns early. From
// 0 the next rounded rectangle takes its unit default, so no test depends on which one ran before.
struct RoundedRadius {
  RoundedRadius() { CRoundedRectangleCmd::s_radius = 0.0; }
  ~RoundedRadius() { CRoundedRectangleCmd::s_radius = 0.0; }
};

// ---------------------------------------------------------------------------------------------
// Rectangle

TEST(RectangleCommand, StartsAtTheFirstCornerAlongXAndRefusesThinOnes) {
  OutlineDriver doc;
  doc.start(33097);
  EXPECT_EQ(doc.lastLine(), "Rectangle :: Pick first corner point or enter coordinates x,y and z");
  doc.click(4, 3);
  doc.bar.type(TYPED_VALUES, {1, 3 + 5e-7, 0});   // thinner than 1e-6: the step's error
  EXPECT_EQ(doc.lastLine(),
            "Rectangle :: ERROR :Invalid point : Pick second corner point or enter coordinates x,y and z");
  EXPECT_EQ(doc.db.GetCurveCount(), 0);
  // The refused corner was dropped but the first one was kept, so this click is again a second
  // corner.
  doc.click(1, 1);
  ASSERT_EQ(doc.live().size(), 1u);
  const auto points = CommandDriver::pointsOf(doc.live()[0]);
  // The second point takes x from the second corner and y from the first, so the outline leaves
  // (4, 3) along X, here to the left. The fifth point repeats the first.
  const double want[5][2] = {{4, 3}, {1, 3}, {1, 1}, {4, 1}, {4, 3}};
  ASSERT_EQ(points.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(points[size_t(i)].x, want[i][0]) << i;
    EXPECT_DOUBLE_EQ(points[size_t(i)].y, want[i][1]) << i;
  }
  EXPECT_NE(doc.live()[0]->m_type & MODEL_TYPE_POLYLINE, 0);
  EXPECT_EQ(doc.history.GetDone().size(), 1u);
  EXPECT_EQ(doc.active(), nullptr);
}

TEST(RectangleCommand, CornersOffARotatedPlaneAreProjectedIntoIt) {
  OutlineDriver doc;
  // The plane y = -2 seen from the front: X along world X, normal -Y, so Y runs along world Z.
  doc.plane.m_origin = {0, -2, 0};
  doc.plane.m_xAxis = {1, 0, 0};
  doc.plane.m_zAxis = {0, -1, 0};
  doc.start(33097);
  // Three typed numbers are world coordinates, and only their part along the normal is replaced:
  // (1, 7, 2) becomes (1, -2, 2) and (5, -3, 4) becomes (5, -2, 4).
  doc.bar.type(TYPED_VALUES, {1, 7, 2});
  doc.bar.type(TYPED_VALUES, {5, -3, 4});
  ASSERT_EQ(doc.live().size(), 1u);
  const auto points = CommandDriver::pointsOf(doc.live()[0]);
  ASSERT_EQ(points.size(), 5u);
  const double want[5][3] = {{1, -2, 2}, {5, -2, 2}, {5, -2, 4}, {1, -2, 4}, {1, -2, 2}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(points[size_t(i)].x, want[i][0], 1e-12) << i;
    EXPECT_NEAR(points[size_t(i)].y, want[i][1], 1e-12) << i;
    EXPECT_NEAR(points[size_t(i)].z, want[i][2], 1e-12) << i;
  }
}

TEST(RectangleCommand, FeedbackIsThePointThenTheOutline) {
  OutlineDriver doc;
  auto *command = dynamic_cast<CRectangleCmd *>(doc.start(33097));
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetFeedbackChainCount(), 2);
  ElemArray *chain = nullptr, *stack = nullptr;
  arrayCreateElem(int(sizeof(Point3)), 8, 8, &chain);
  arrayCreateElem(int(sizeof(Point3)), 8, 8, &stack);
  PointChainNode node{nullptr, chain};
  const Point3 a{0, 0, 0}, b{2, 1, 0};
  arrayAppendElem(&a, stack);
  command->BuildFeedback(1.0, stack, &node);
  EXPECT_EQ(chain->count, 1);
  arrayAppendElem(&b, stack);
  command->BuildFeedback(1.0, stack, &node);
  ASSERT_EQ(chain->count, 5);
  EXPECT_EQ(static_cast<const Point3 *>(chain->data)[1].x, 2);
  EXPECT_EQ(static_cast<const Point3 *>(chain->data)[1].y, 0);
  arrayFree(chain);
  arrayFree(stack);
}

// ---------------------------------------------------------------------------------------------
// Rounded rectangle

TEST(RoundedRectangleCommand, RunsAsRectangleWithTheDefaultRadius) {
  RoundedRadius reset;
  for (const bool metric : {true, false}) {
    SCOPED_TRACE(metric);
    // The metric pass leaves its radius behind, and the inch pass would take over any value other
    // than 0 instead of its default.
    CRoundedRectangleCmd::s_radius = 0.0;
    OutlineDriver doc;
    doc.context.millimetre = metric;
    CInteractiveCommand *command = doc.start(33132);
    ASSERT_NE(command, nullptr);
    // Id 33132 creates the command, but it runs under the rectangle's id, hence the "Rectangle"
    // prefix in its lines.
    EXPECT_EQ(command->m_commandId, 33097);
    EXPECT_EQ(doc.lastLine(), "Rectangle :: Pick first corner point or enter coordinates x,y and z");
    doc.click(0, 0);
    doc.click(40, 20);
    EXPECT_EQ(doc.lastLine(), std::string("Rectangle :: Enter radius or point for rounded corner to pass through::[R=") +
                                  (metric ? "5.000000]" : "0.250000]"));
    doc.bar.enter();
    ASSERT_EQ(doc.live().size(), 1u);
    const double r = metric ? 5.0 : 0.25;
    // Each side loses r at both ends, and the four quarter arcs add up to one circle. Metric: 2 *
    // 30 + 2 * 10 + 10 * pi = 111.416; inch: 2 * 39.5 + 2 * 19.5 + 0.5 * pi = 119.571.
    EXPECT_NEAR(lengthOf(doc.live()[0]), 2 * (40 - 2 * r) + 2 * (20 - 2 * r) + 2 * kPi * r, 1e-9);
    EXPECT_NE(doc.live()[0]->m_type & MODEL_TYPE_POLYLINE, 0);
    EXPECT_EQ(traceIsClosed(doc.live()[0]->GetTrace()), 1);
  }
}

TEST(RoundedRectangleCommand, TypedRadiusTable) {
  RoundedRadius reset;
  struct Case {
    const char *name;
    std::vector<double> typed;
    double length;   // of the 10 x 4 rectangle
    // The shared radius after the next command has started, not what this run stored. Of these
    // cases just the 0 is swapped for the default: 7 stays 7 although the arcs were limited to 2,
    // and -2 stays -2 although it drew sharp corners.
    double remembered;
  } const cases[] = {
      {"radius 1", {1}, 2 * 8 + 2 * 2 + 2 * kPi, 1},
      {"larger than half the short side", {7}, 12 + 4 * kPi, 7},
      {"zero: sharp corners", {0}, 28, 5},   // 0 is remembered, so the next run takes the default
      {"negative: sharp corners", {-2}, 28, -2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CRoundedRectangleCmd::s_radius = 0.0;
    OutlineDriver doc;
    doc.start(33132);
    doc.bar.type(TYPED_VALUES, {10, 4, 0});   // corners in any order
    doc.bar.type(TYPED_VALUES, {0, 0, 0});
    doc.bar.type(TYPED_VALUES, c.typed);
    ASSERT_EQ(doc.live().size(), 1u);
    // Radius 7 is limited to half the short side, so the sides of length 4 vanish: 2 * (10 - 4) +
    // 2 * (4 - 4) + 2 * pi * 2.
    EXPECT_NEAR(lengthOf(doc.live()[0]), c.length, 1e-9);
    const auto first = CommandDriver::pointsOf(doc.live()[0]).front();
    EXPECT_GE(first.x, 0.0);
    EXPECT_NEAR(first.y, 0.0, 1e-12);
    // The next command starts from what this one left.
    OutlineDriver next;
    next.start(33132);
    EXPECT_DOUBLE_EQ(CRoundedRectangleCmd::s_radius, c.remembered);
    next.active()->Cancel();
  }
}

TEST(RoundedRectangleCommand, RefusesThinRectanglesAndBadRadii) {
  RoundedRadius reset;
  OutlineDriver doc;
  doc.start(33132);
  doc.bar.type(TYPED_VALUES, {0, 0, 0});
  // Unlike the plain rectangle, this command accepts the thin second corner and refuses it when
  // the radius arrives, so the error line repeats the radius prompt.
  doc.bar.type(TYPED_VALUES, {10, 5e-7, 0});
  doc.bar.type(TYPED_VALUES, {2});
  EXPECT_EQ(doc.lastLine().find("Rectangle :: ERROR :Invalid point : Enter radius"), 0u);
  doc.bar.type(TYPED_VALUES, {std::nan("")});
  EXPECT_EQ(doc.lastLine().find("Rectangle :: ERROR :Invalid point : Enter radius"), 0u);
  EXPECT_EQ(doc.db.GetCurveCount(), 0);
  // The 2 was remembered although the rectangle was refused; the NaN typed after it was not.
  EXPECT_DOUBLE_EQ(CRoundedRectangleCmd::s_radius, 2.0);
}

// The corner radius through a point of a 10 x 4 rectangle (half the short side h = 2).
TEST(RoundedRectangleCommand, RadiusThroughPointTable) {
  const Point3 corners[4] = {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {0, 4, 0}};
  const double s = 0.5;
  struct Case {
    const char *name;
    Point3 point;
    // An arc of radius r in the corner (0, 0) has its centre at (r, r). It passes through (x, y)
    // when (x - r)^2 + (y - r)^2 = r^2, whose larger root is r = x + y + sqrt(2xy). At (0.8, 0.2)
    // this gives 1 + sqrt(0.32) = 1.566; the smaller root, 0.434, would put the point on the far
    // side of the circle. On a side the square root vanishes, leaving the distance from the
    // corner.
    double radius;
  } const cases[] = {
      {"on the bisector of the first corner", {s / std::sqrt(2.0), s / std::sqrt(2.0), 0}, s * (std::sqrt(2.0) + 1)},
      {"on the bisector of the third corner", {10 - 0.3, 4 - 0.3, 0}, 0.3 * std::sqrt(2.0) * (std::sqrt(2.0) + 1)},
      {"on the bottom side", {1.2, 0, 0}, 1.2},
      {"on the left side", {0, 0.7, 0}, 0.7},
      {"between side and bisector", {0.8, 0.2, 0}, 1.0 + std::sqrt(2 * 0.8 * 0.2)},
      {"outside the box", {-1, 1, 0}, 0},
      {"in the middle, no corner region takes it", {5, 2, 0}, 2},
      {"too far along the bisector: half the short side", {1.9, 1.9, 0}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects this value, so a call that writes nothing fails the comparison.
    double radius = 99;
    // At (1.9, 1.9) the formula gives 3.8 + 2.687 = 6.487, which is limited to 2. Near the third
    // corner the distances count inwards from (10, 4): 0.6 + 0.424 = 1.024.
    CRoundedRectangleCmd::RadiusThroughPoint(corners, c.point, &radius);
    EXPECT_NEAR(radius, c.radius, 1e-9);
  }
  // Continuity: approaching the bisector and a side from between them.
  for (const double eps : {1e-3, 1e-5}) {
    double onBisector = 0, nearBisector = 0, onSide = 0, nearSide = 0;
    CRoundedRectangleCmd::RadiusThroughPoint(corners, {0.4, 0.4, 0}, &onBisector);
    CRoundedRectangleCmd::RadiusThroughPoint(corners, {0.4 + eps, 0.4 - eps, 0}, &nearBisector);
    CRoundedRectangleCmd::RadiusThroughPoint(corners, {0.9, 0, 0}, &onSide);
    CRoundedRectangleCmd::RadiusThroughPoint(corners, {0.9, eps, 0}, &nearSide);
    EXPECT_NEAR(nearBisector, onBisector, 10 * eps);
    // At (0.9, eps) the radius is 0.9 + eps + sqrt(1.8 * eps). For eps = 1e-3 that is 0.0434 above
    // 0.9, inside the bound of 0.0949 but far outside one such as 10 * eps.
    EXPECT_NEAR(nearSide, onSide, 3 * std::sqrt(eps));   // the tangent circle grows as the root
  }
}

TEST(RoundedRectangleCommand, APointGivesTheRadiusAndOutsideGivesSharpCorners) {
  // Resets only around the whole test, so the three runs below hand the radius on: 1.2, then 0,
  // then the inch default.
  RoundedRadius reset;
  {
    OutlineDriver doc;
    doc.start(33132);
    doc.click(0, 0);
    doc.click(10, 4);
    doc.click(1.2, 0);   // on the bottom side: radius 1.2
    ASSERT_EQ(doc.live().size(), 1u);
    EXPECT_NEAR(CRoundedRectangleCmd::s_radius, 1.2, 1e-12);
    EXPECT_NEAR(lengthOf(doc.live()[0]), 2 * (10 - 2.4) + 2 * (4 - 2.4) + 2 * kPi * 1.2, 1e-9);
  }
  {
    OutlineDriver doc;
    doc.start(33132);
    EXPECT_EQ(doc.lastLine().find("Rectangle :: Pick first"), 0u);
    doc.click(0, 0);
    doc.click(10, 4);
    EXPECT_EQ(doc.lastLine(),
              "Rectangle :: Enter radius or point for rounded corner to pass through::[R=1.200000]");
    doc.click(20, 20);
    ASSERT_EQ(doc.live().size(), 1u);
    EXPECT_EQ(CommandDriver::pointsOf(doc.live()[0]).size(), 5u);
    EXPECT_EQ(CRoundedRectangleCmd::s_radius, 0.0);
  }
  OutlineDriver doc;
  doc.context.millimetre = false;
  doc.start(33132);
  EXPECT_EQ(CRoundedRectangleCmd::s_radius, 0.25);   // back to the default
  doc.active()->Cancel();
}

TEST(RoundedRectangleCommand, RotatedPlaneAndFeedback) {
  RoundedRadius reset;
  OutlineDriver doc;
  doc.plane.m_origin = {0, 0, 3};
  doc.plane.m_xAxis = {0, 1, 0};
  doc.plane.m_zAxis = {1, 0, 0};   // Y of the plane runs along world Z
  doc.start(33132);
  // Two typed numbers are plane coordinates, where three would be world coordinates. (6, 4)
  // therefore lands at world (0, 6, 7).
  doc.bar.type(TYPED_VALUES, {0, 0});   // plane x,y
  doc.bar.type(TYPED_VALUES, {6, 4});
  auto *command = dynamic_cast<CRoundedRectangleCmd *>(doc.active());
  ASSERT_NE(command, nullptr);
  // The cursor on the plane's bisector of the first corner: radius 0.5 * (sqrt 2 + 1).
  ElemArray *chain = nullptr, *stack = nullptr;
  arrayCreateElem(int(sizeof(Point3)), 8, 8, &chain);
  arrayCreateElem(int(sizeof(Point3)), 8, 8, &stack);
  PointChainNode node{nullptr, chain};
  const double d = 0.5 / std::sqrt(2.0);
  for (const Point3 &p : {Point3{0, 0, 3}, Point3{0, 6, 7}, Point3{0, d, 3 + d}}) arrayAppendElem(&p, stack);
  command->BuildFeedback(1.0, stack, &node);
  ASSERT_GT(chain->count, 20);
  const double r = 0.5 * (std::sqrt(2.0) + 1);
  double nearest = 1e9;
  for (int i = 0; i < chain->count; ++i) {
    const Point3 &p = static_cast<const Point3 *>(chain->data)[i];
    EXPECT_NEAR(p.x, 0, 1e-12);
    nearest = std::min(nearest, std::hypot(p.y, p.z - 3));
  }
  // The arc's centre is r * sqrt 2 from the corner, so its nearest point is r * (sqrt 2 - 1) =
  // 1.2071 * 0.4142 = 0.5 away, where the cursor is. The chain holds separate points of the arc,
  // hence the wide tolerance.
  EXPECT_NEAR(nearest, r * (std::sqrt(2.0) - 1), 0.05);   // the chords pass the cursor
  EXPECT_EQ(CRoundedRectangleCmd::s_radius, 5.0);          // feedback remembers nothing
  arrayFree(chain);
  arrayFree(stack);
  doc.bar.type(TYPED_VALUES, {1});
  ASSERT_EQ(doc.live().size(), 1u);
  for (const TracePoint &p : CommandDriver::pointsOf(doc.live()[0])) {
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_GE(p.y, -1e-12);
    EXPECT_LE(p.z, 7 + 1e-12);
  }
}

// ---------------------------------------------------------------------------------------------
// Polyline

TEST(PolylineCommand, ClosesOnTheFirstVertexAndFinishesOpen) {
  struct Case {
    const char *name;
    std::vector<Point3> clicks;
    int finish;   // 0 none, 1 right button, 2 Enter
    // Counts the repeated first vertex of a closed outline, so the triangle has 4.
    size_t points;
    bool closed;
    int type;
  } const cases[] = {
      {"fourth point on the first closes", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 0, 0}}, 0, 4, true, MODEL_TYPE_POLYLINE},
      {"two points and the right button: a line", {{0, 0, 0}, {4, 0, 0}}, 1, 2, false, MODEL_TYPE_LINE},
      {"three points and Enter", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, 2, 3, false, MODEL_TYPE_POLYLINE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OutlineDriver doc;
    doc.start(33124);
    EXPECT_EQ(doc.lastLine(), "Polygon/Polyline :: Pick point or enter coordinates x,y and z");
    for (const Point3 &p : c.clicks) doc.click(p.x, p.y);
    // The right button finishes without adding (9, 9) as a vertex; otherwise the line would have 3
    // points.
    if (c.finish == 1) doc.rightClick(9, 9);
    if (c.finish == 2) doc.bar.enter();
    ASSERT_EQ(doc.live().size(), 1u);
    const auto points = CommandDriver::pointsOf(doc.live()[0]);
    EXPECT_EQ(points.size(), c.points);
    EXPECT_EQ(traceIsClosed(doc.live()[0]->GetTrace()) == 1, c.closed);
    EXPECT_NE(doc.live()[0]->m_type & c.type, 0);
    EXPECT_EQ(doc.history.GetDone().size(), 1u);
    EXPECT_EQ(doc.active(), nullptr);
  }
}

TEST(PolylineCommand, VerticesShowTheResultLineAndTooFewEndSilently) {
  OutlineDriver doc;
  doc.start(33124);
  doc.click(0, 0);
  EXPECT_EQ(doc.lastLine(), "Polygon/Polyline :: Pick point or enter coordinates x,y and z");
  // An accepted vertex writes a result line and then the next prompt, so the result is the last
  // line but one.
  EXPECT_EQ(doc.bar.history[doc.bar.history.size() - 2],
            "Polygon/Polyline :: RESULT : Invalid point : Pick point or enter coordinates x,y and z");
  doc.bar.type(TYPED_VALUES, {1});   // one number: the step's error
  EXPECT_EQ(doc.lastLine(), "Polygon/Polyline :: ERROR :Invalid point : Pick point or enter coordinates x,y and z");
  doc.rightClick(5, 5);   // one vertex: nothing made, the command ends
  EXPECT_EQ(doc.db.GetCurveCount(), 0);
  EXPECT_EQ(doc.active(), nullptr);
  EXPECT_TRUE(doc.history.GetDone().empty());
}

TEST(PolylineCommand, FeedbackAndUndoOfTheLastVertex) {
  OutlineDriver doc;
  auto *command = dynamic_cast<CPolylineCmd *>(doc.start(33124));
  ASSERT_NE(command, nullptr);
  Point3 first{};
  EXPECT_FALSE(command->GetFirstPoint(&first));
  doc.click(0, 0);
  doc.click(3, 0);
  ASSERT_TRUE(command->GetFirstPoint(&first));
  EXPECT_EQ(first.x, 0);
  // Takes back only (3, 0), so the next click becomes the second vertex and the line runs from (0,
  // 0) to (0, 5).
  command->UndoLastInput(&doc.view);
  EXPECT_EQ(command->PointStack()->count, 1);
  EXPECT_EQ(doc.lastLine(), "Polygon/Polyline :: Pick point or enter coordinates x,y and z");
  doc.click(0, 5);
  doc.bar.enter();
  ASSERT_EQ(doc.live().size(), 1u);
  const auto points = CommandDriver::pointsOf(doc.live()[0]);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].y, 5);
}

// ---------------------------------------------------------------------------------------------
// Bounding region

struct FakeBoundsPage : BoundsPageHost {
  // The command that opened the page, kept so that a test can call OnBoundsDefined on it in place
  // of the user's OK.
  CBoundsInputCmd *command = nullptr;
  std::string caption;
  int helpId = 0;
  // The answer to the open request. With false the command ends at once although its pointer was
  // already stored, so the test may then only compare that pointer with null.
  bool opens = true;
  bool OpenDefineBounds(CBoundsInputCmd *c, const std::string &text, int help) override {
    command = c;
    caption = text;
    helpId = help;
    return opens;
  }
};

TEST(BoundingRegionCommand, ThePageOpensAndItsOkAddsTheRectangle) {
  FakeBoundsPage page;
  OutlineDriver doc;
  doc.context.boundsPages = &page;
  doc.start(33252);
  ASSERT_NE(page.command, nullptr);
  EXPECT_EQ(page.caption, "Create Bounding Region");
  EXPECT_EQ(page.helpId, 1366);
  EXPECT_EQ(doc.active(), page.command);
  const BBox box{1, 2, -5, 4, 6, 5};
  // Frame: plane x along world Y, plane y along world -X.
  const PlaneFrame frame{{10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  // The box is already in frame coordinates. The first offset widens its y range and the second
  // its x range: x runs from 1 - 1 = 0 to 4 + 1 = 5, y from 2 - 0.5 = 1.5 to 6 + 0.5 = 6.5. The
  // third number is the height along the normal and is used instead of the box's z range. World x
  // is 10 - plane y and world y is plane x, so (0, 1.5) becomes (8.5, 0, 2).
  page.command->OnBoundsDefined(0.5f, 1.0f, 2.0f, &box, frame);
  ASSERT_EQ(doc.live().size(), 1u);
  const auto points = CommandDriver::pointsOf(doc.live()[0]);
  ASSERT_EQ(points.size(), 5u);
  // Plane corners (0, 1.5), (5, 1.5), (5, 6.5), (0, 6.5) at height 2, out of the frame.
  const double want[5][2] = {{0, 1.5}, {5, 1.5}, {5, 6.5}, {0, 6.5}, {0, 1.5}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(points[size_t(i)].x, 10 - want[i][1], 1e-6) << i;
    EXPECT_NEAR(points[size_t(i)].y, want[i][0], 1e-6) << i;
    EXPECT_NEAR(points[size_t(i)].z, 2, 1e-6) << i;
  }
  EXPECT_EQ(doc.history.GetDone().size(), 1u);
  EXPECT_EQ(doc.active(), nullptr);
}

TEST(BoundingRegionCommand, ZeroOffsetsGiveTheBoxOutline) {
  FakeBoundsPage page;
  OutlineDriver doc;
  doc.context.boundsPages = &page;
  doc.start(33252);
  ASSERT_NE(page.command, nullptr);
  const BBox box{-1, -2, 0, 3, 4, 9};
  page.command->OnBoundsDefined(0.0f, 0.0f, 7.0f, &box, PlaneFrame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  ASSERT_EQ(doc.live().size(), 1u);
  const auto points = CommandDriver::pointsOf(doc.live()[0]);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points[0].x, -1);
  EXPECT_EQ(points[0].y, -2);
  EXPECT_EQ(points[2].x, 3);
  EXPECT_EQ(points[2].y, 4);
  EXPECT_EQ(points[2].z, 7);
}

TEST(BoundingRegionCommand, AnEmptyBoxIsRefusedWithAMessage) {
  OutlineDriver empty;
  BBox modelBox{};
  empty.db.GetExtents(&modelBox);   // no part, no stock
  const double inf = INFINITY;
  // What an empty database reports, a box with minimum above maximum, one reaching to infinity and
  // one without width in x: each must end in the message, not in a curve.
  const BBox boxes[] = {modelBox, {1e308, 1e308, 1e308, -1e308, -1e308, -1e308}, {0, 0, 0, inf, 1, 1},
                        {0, 0, 0, 0, 1, 1}};
  for (const BBox &box : boxes) {
    FakeBoundsPage page;
    OutlineDriver doc;
    doc.context.boundsPages = &page;
    doc.start(33252);
    ASSERT_NE(page.command, nullptr);
    page.command->OnBoundsDefined(0.0f, 0.0f, 0.0f, &box, PlaneFrame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    EXPECT_EQ(doc.db.GetCurveCount(), 0);
    ASSERT_EQ(doc.host.boxes.size(), 1u);
    EXPECT_EQ(doc.host.boxes[0].text, "No active part! Please load part before proceeding.");
    EXPECT_TRUE(doc.history.GetDone().empty());
    EXPECT_EQ(doc.active(), nullptr);
  }
}

TEST(BoundingRegionCommand, WithoutAPageTheCommandEnds) {
  OutlineDriver doc;
  doc.start(33252);
  // With no page in the context nothing can deliver the bounds, so the command ends during start
  // instead of staying active.
  EXPECT_EQ(doc.active(), nullptr);
  EXPECT_EQ(doc.db.GetCurveCount(), 0);
  FakeBoundsPage page;
  page.opens = false;
  doc.context.boundsPages = &page;
  doc.start(33252);
  EXPECT_NE(page.command, nullptr);
  EXPECT_EQ(doc.active(), nullptr);
}

}  // namespace
