/*
 * Runs the arc, circle and centre-point commands as a user would, by number, with typed values and
 * clicks, and checks the curves they leave in the database. A CommandDriver holds the document,
 * plane, history and prompt line, and each block makes its own so that curves do not carry over.
 * The remembered circle radius is static and outlives the drivers, so its test resets it by hand.
 * The last tests skip the input and pass point stacks straight to BuildFeedback, then read the
 * chains it fills.
 */
#include "commands/ArcCommands.h"
#include "commands/CircleCommands.h"

#include <gtest/gtest.h>

#include "command_driver.h"
#include "core/array.h"

namespace {

using namespace commandtest;

void type3(CommandDriver &doc, const Point3 &p) { doc.bar.type(TYPED_VALUES, {p.x, p.y, p.z}); }

// Compares the arc bit alone; other bits set in the point's flags do not matter.
void expectAt(const TracePoint &p, double x, double y, double z, int flags) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
  EXPECT_EQ(p.flags & TRACE_POINT_ARC, flags);
}

constexpr int A = TRACE_POINT_ARC;

// Each three-point command's curve: points in order, arc flags and the type bit.
TEST(ThreePointCommands, CurvesOfEachCommand) {
  // All three points lie on the circle about (5, 0) with radius 5, so the first two commands can
  // use the same picks and differ just in the order they store them.
  const Point3 p1{0, 0, 0}, p2{10, 0, 0}, p3{5, 5, 0};
  {
    CommandDriver doc;
    doc.start(32998);
    EXPECT_EQ(doc.lastLine(), "3 Pt Arc :: Pick first point or enter coordinates x,y and z");
    type3(doc, p1), type3(doc, p2), type3(doc, p3);
    ASSERT_EQ(doc.curves().size(), 1u);
    const auto p = CommandDriver::pointsOf(doc.curves()[0]);
    ASSERT_EQ(p.size(), 3u);
    expectAt(p[0], 0, 0, 0, 0);
    // The flag marks the point an arc passes through, between its ends. This command keeps the
    // order of picking, so the second pick is that point.
    expectAt(p[1], 10, 0, 0, A);
    expectAt(p[2], 5, 5, 0, 0);
    EXPECT_NE(doc.curves()[0]->m_type & MODEL_TYPE_ARC, 0);
  }
  {
    CommandDriver doc;
    doc.start(33239);
    type3(doc, p1), type3(doc, p2), type3(doc, p3);
    const auto p = CommandDriver::pointsOf(doc.curves().at(0));
    expectAt(p[0], 0, 0, 0, 0);
    // Here the second pick is the far end, and the third, (5, 5), moves between the two ends as
    // the flagged point.
    expectAt(p[1], 5, 5, 0, A);
    expectAt(p[2], 10, 0, 0, 0);
  }
  {
    CommandDriver doc;
    doc.start(33101);
    doc.click(1, 0), doc.click(0, 1), doc.click(-1, 0);
    const auto p = CommandDriver::pointsOf(doc.curves().at(0));
    // Three picks give four points, because the circle closes by repeating the first pick, (1, 0),
    // at the end.
    ASSERT_EQ(p.size(), 4u);
    expectAt(p[1], 0, 1, 0, A);
    expectAt(p[2], -1, 0, 0, A);
    expectAt(p[3], 1, 0, 0, 0);
    EXPECT_NE(doc.curves()[0]->m_type & MODEL_TYPE_CIRCLE, 0);
  }
  {
    CommandDriver doc;
    doc.start(33091);
    EXPECT_EQ(doc.lastLine(), "Center Point  :: Pick first point or enter coordinates x,y and z");
    doc.click(1, 0), doc.click(0, 1), doc.click(-1, 0);
    const auto p = CommandDriver::pointsOf(doc.curves().at(0));
    ASSERT_EQ(p.size(), 1u);
    // The origin is the one point at distance 1 from all three picks.
    expectAt(p[0], 0, 0, 0, 0);
    EXPECT_NE(doc.curves()[0]->m_type & MODEL_TYPE_POINT, 0);
  }
}

// Collinear or coincident third points are refused: the step's error, the step stays, nothing
// is added; a good third point then finishes.
TEST(ThreePointCommands, CollinearPointsAreRefused) {
  for (int id : {32998, 33239, 33101, 33091}) {
    SCOPED_TRACE(id);
    CommandDriver doc;
    CInteractiveCommand *command = doc.start(id);
    type3(doc, {0, 0, 0});
    type3(doc, {2, 0, 0});
    type3(doc, {1, 0, 0});
    EXPECT_EQ(doc.db.GetCurveCount(), 0);
    // Steps count from 0, so 2 is still the third pick.
    EXPECT_EQ(command->GetCurrentStep(), 2);
    // The two offsets agree when the error text starts at the first " :: " of the line, right
    // after the command's name.
    EXPECT_EQ(doc.lastLine().find(" :: ERROR :Invalid point : Pick third point"), doc.lastLine().find(" :: "));
    type3(doc, {0, 0, 0});   // coincident with the first
    EXPECT_EQ(doc.db.GetCurveCount(), 0);
    // The refused point is not left on the stack; the two good ones stay for the next try.
    EXPECT_EQ(command->PointStack()->count, 2);
    type3(doc, {1, 1, 0});
    EXPECT_EQ(doc.db.GetCurveCount(), 1);
    // The refused tries leave no entry in the history, so one undo step covers the whole command.
    EXPECT_EQ(doc.history.GetDone().size(), 1u);
  }
}

TEST(CircleCommands, DiameterInTheConstructionPlane) {
  CommandDriver doc;
  doc.start(33100);
  // Both ends are typed 5 above the plane. They are dropped onto it, which gives a circle about
  // (5, 0, 0) with radius 5.
  type3(doc, {0, 0, 5});
  type3(doc, {10, 0, 5});
  const auto p = CommandDriver::pointsOf(doc.curves().at(0));
  ASSERT_EQ(p.size(), 4u);
  for (const TracePoint &q : p) {
    EXPECT_NEAR(std::hypot(q.x - 5, q.y), 5, 1e-9);
    EXPECT_NEAR(q.z, 0, 1e-12);
  }
  // Equal ends: no circle.
  CInteractiveCommand *again = doc.start(33100);
  type3(doc, {1, 1, 0});
  // The ends differ in z alone, so in the plane they coincide and the diameter is zero.
  type3(doc, {1, 1, 3});
  EXPECT_EQ(doc.db.GetCurveCount(), 1);
  EXPECT_EQ(again->GetCurrentStep(), 1);
  again->Cancel();
}

// The radius is remembered in both units, measured in the plane, typed as its size; a radius
// below 1e-6 is refused; a rotated plane carries the circle.
TEST(CircleCommands, CentreRadiusRemembersTheRadius) {
  // Zero means that no radius is remembered yet, and the prompt then offers a default that depends
  // on the unit: 0.5 here and 2 in millimetres below.
  CCircleCenterRadiusCmd::s_radius = 0.0;
  {
    CommandDriver doc;
    doc.context.millimetre = false;
    doc.start(33099);
    doc.click(0, 0);
    EXPECT_EQ(doc.lastLine(), "Circle Center, Radius :: Enter radius or pick radius point::[R=0.500000]");
    // Measured in the plane the distance is 5, from 3 and 4. With the z of 12 it would be 13.
    type3(doc, {3, 4, 12});
    const auto p = CommandDriver::pointsOf(doc.curves().at(0));
    EXPECT_NEAR(std::hypot(p[0].x, p[0].y), 5, 1e-9);
    doc.start(33099);
    doc.click(0, 0);
    EXPECT_EQ(doc.lastLine(), "Circle Center, Radius :: Enter radius or pick radius point::[R=5.000000]");
    doc.bar.type(TYPED_VALUES, {0.0000005});
    EXPECT_EQ(doc.db.GetCurveCount(), 1);
    EXPECT_NE(doc.lastLine().find("ERROR :Invalid point"), std::string::npos);
    // The command is still on its radius step after the refusal, and the sign is dropped, so -2.5
    // gives and stores 2.5.
    doc.bar.type(TYPED_VALUES, {-2.5});
    ASSERT_EQ(doc.db.GetCurveCount(), 2);
    EXPECT_EQ(CCircleCenterRadiusCmd::s_radius, 2.5);
  }
  CCircleCenterRadiusCmd::s_radius = 0.0;
  {
    CommandDriver doc;
    doc.context.millimetre = true;
    // A plane through (0, 0, 10) standing on the XZ plane: X along X, normal along -Y.
    doc.plane.m_origin = {0, 0, 10};
    doc.plane.m_xAxis = {1, 0, 0};
    // The plane's Y axis is normal cross X, here (0, 0, 1). Plane point (1, 2) therefore lands at
    // z = 10 + 2 = 12.
    doc.plane.m_zAxis = {0, -1, 0};
    doc.start(33099);
    doc.bar.type(TYPED_VALUES, {1, 2});   // plane point (1, 2): model (1, 0, 12)
    EXPECT_NE(doc.lastLine().find("[R=2.000000]"), std::string::npos);
    // An empty entry accepts the radius shown in the prompt.
    doc.bar.enter();
    const auto p = CommandDriver::pointsOf(doc.curves().at(0));
    for (const TracePoint &q : p) {
      EXPECT_NEAR(q.y, 0, 1e-9);
      EXPECT_NEAR(std::hypot(q.x - 1, q.z - 12), 2, 1e-9);
    }
  }
  CCircleCenterRadiusCmd::s_radius = 0.0;
}

}  // namespace

namespace {

// The rubber bands the commands build from the stacked points and the cursor.
struct Chains {
  // Chains owns both arrays and the nodes just point to them. node1 also points at node2 in the
  // same object, so a Chains must not be copied: the copy would link to the old node and free the
  // arrays a second time.
  ElemArray *first = nullptr;
  ElemArray *second = nullptr;
  PointChainNode node2{nullptr, nullptr};
  PointChainNode node1{&node2, nullptr};
  Chains() {
    arrayCreateElem(int(sizeof(Point3)), 50, 50, &first);
    arrayCreateElem(int(sizeof(Point3)), 50, 50, &second);
    node1.points = first;
    node2.points = second;
  }
  ~Chains() {
    arrayFree(first);
    arrayFree(second);
  }
  // There is no range check, so the tests assert the count first.
  const Point3 *at(int i) const { return static_cast<const Point3 *>(first->data) + i; }
};

// The caller owns the array and must release it with arrayFree.
ElemArray *stack(std::vector<Point3> points) {
  ElemArray *out = nullptr;
  arrayCreateElem(int(sizeof(Point3)), 50, 50, &out);
  for (const Point3 &p : points) arrayAppendElem(&p, out);
  return out;
}

TEST(CommandFeedback, ChainsFollowTheCursor) {
  CommandDriver doc;
  {
    CInteractiveCommand *line = doc.start(33142);
    Chains chains;
    ElemArray *points = stack({{0, 0, 0}, {3, 4, 0}});
    line->BuildFeedback(1.0, points, &chains.node1);
    ASSERT_EQ(chains.first->count, 2);
    // The band ends at the cursor mirrored through the first point: 2 * 0 - 3 = -3 and 2 * 0 - 4 =
    // -4.
    EXPECT_EQ(chains.at(1)->x, -3);
    EXPECT_EQ(chains.at(1)->y, -4);
    arrayFree(points);
    line->Cancel();
  }
  {
    CInteractiveCommand *circle = doc.start(33099);
    Chains chains;
    // The cursor is 3 and 4 away in the plane, so the radius is 5; its height of 7 is ignored.
    ElemArray *points = stack({{1, 1, 0}, {4, 5, 7}});
    circle->BuildFeedback(1.0, points, &chains.node1);
    ASSERT_GT(chains.first->count, 8);
    for (int i = 0; i < chains.first->count; ++i) {
      EXPECT_NEAR(std::hypot(chains.at(i)->x - 1, chains.at(i)->y - 1), 5, 0.05);
      EXPECT_NEAR(chains.at(i)->z, 0, 1e-12);
    }
    EXPECT_EQ(chains.second->count, 2);
    arrayFree(points);
    circle->Cancel();
  }
  {
    CInteractiveCommand *arc = doc.start(32998);
    Chains chains;
    ElemArray *two = stack({{0, 0, 0}, {10, 0, 0}});
    arc->BuildFeedback(1.0, two, &chains.node1);
    // Two points do not fix an arc yet, so the band is a plain segment.
    EXPECT_EQ(chains.first->count, 2);
    ElemArray *three = stack({{0, 0, 0}, {10, 0, 0}, {5, 5, 0}});
    arc->BuildFeedback(1.0, three, &chains.node1);
    ASSERT_GT(chains.first->count, 3);
    for (int i = 0; i < chains.first->count; ++i) {
      EXPECT_NEAR(std::hypot(chains.at(i)->x - 5, chains.at(i)->y), 5, 0.05);
    }
    arrayFree(two);
    arrayFree(three);
    arc->Cancel();
  }
}

}  // namespace
