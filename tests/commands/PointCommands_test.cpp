/*
 * Exercises the commands that create points: a single point, a midpoint, a turned grid, and points
 * spread along a curve. Input goes in step by step as typed values or clicks, and the tests check
 * that bad input keeps the step while good input moves on and finally commits one history record.
 * The grid and curve commands keep their settings in static members that outlive a command, so
 * tests using them reset the counts first and again at the end.
 */
#include "commands/PointCommands.h"

#include <gtest/gtest.h>

#include "command_driver.h"

namespace {

using namespace commandtest;

// A count of 0 stands for not set yet: the prompts expected after a reset offer 4. Resetting at
// the start of a test matters too, since a failed ASSERT in an earlier one skips its closing
// reset.
void resetGrid() {
  CPointGridCmd::s_countU = 0;
  CPointsOnCurveCmd::s_count = 0;
}

TEST(PointCommands, PointAndMidPoint) {
  CommandDriver doc;
  CInteractiveCommand *point = doc.start(33096);
  point->UndoLastInput(&doc.view);   // nothing to step back to; the command runs on
  EXPECT_EQ(doc.active(), point);
  doc.bar.type(TYPED_VALUES, {4});   // one number: ignored
  EXPECT_EQ(doc.active(), point);
  doc.bar.type(TYPED_VALUES, {1, 2, 3});
  auto p = CommandDriver::pointsOf(doc.curves().at(0));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].z, 3);
  EXPECT_NE(doc.curves()[0]->m_type & MODEL_TYPE_POINT, 0);

  doc.start(33090);
  // The two blanks before the colons are intended: the command's name itself ends in a blank.
  EXPECT_EQ(doc.lastLine(), "Mid Point  :: Pick first point or enter coordinates x,y and z");
  doc.click(2, 2);
  doc.click(2, 2);   // two equal points: one point there
  // Index 1, because the point made by the first command is still in the model at index 0.
  p = CommandDriver::pointsOf(doc.curves().at(1));
  EXPECT_EQ(p[0].x, 2);
  EXPECT_EQ(p[0].y, 2);
}

TEST(PointGridCommand, CountsAngleAndSpacing) {
  resetGrid();
  CommandDriver doc;
  doc.start(33126);
  EXPECT_EQ(doc.lastLine(), "Point Grid :: Enter number of points in U and V:: U=4, V=4, [R=0.000000]");
  // Three by two gives the six curves counted below. With no third value the radius stays 0 and
  // the grid is made of points.
  doc.bar.type(TYPED_VALUES_ALT, {3, 2});
  doc.bar.type(TYPED_NUMBER, {-90});   // the sign is dropped
  doc.click(0, 0);
  doc.click(-1, 2);   // turned by -90 degrees: (2, 1): spacing 2 along X, 1 along Y
  ASSERT_EQ(doc.db.GetCurveCount(), 6);
  EXPECT_NEAR(CPointGridCmd::s_spacingX, 2, 1e-12);
  EXPECT_NEAR(CPointGridCmd::s_spacingY, 1, 1e-12);
  // The last point: i = 2, j = 1: (4, 1) turned by +90 degrees: (-1, 4).
  const auto p = CommandDriver::pointsOf(doc.curves().back());
  EXPECT_NEAR(p[0].x, -1, 1e-9);
  EXPECT_NEAR(p[0].y, 4, 1e-9);
  EXPECT_EQ(doc.history.GetDone().size(), 1u);

  // The next use shows the settings; typed spacing keeps its sign; circles on a third value.
  doc.start(33126);
  EXPECT_EQ(doc.lastLine(), "Point Grid :: Enter number of points in U and V:: U=3, V=2, [R=0.000000]");
  // The settings carry over: the prompt offers the 3 and 2 typed before, and the next one the
  // angle 90, stored without its sign. Two by one adds two curves to the six, making eight.
  doc.bar.type(TYPED_VALUES_ALT, {2, 1, 0.25});
  EXPECT_EQ(doc.lastLine(), "Point Grid :: Enter angle of first row (w.r.t. X axis):: [A=90.000000]");
  doc.bar.type(TYPED_NUMBER, {0});
  doc.click(0, 0);
  doc.bar.type(TYPED_VALUES_ALT, {-3, 1});
  ASSERT_EQ(doc.db.GetCurveCount(), 8);
  const auto c = CommandDriver::pointsOf(doc.curves().back());
  EXPECT_NE(doc.curves().back()->m_type & MODEL_TYPE_CIRCLE, 0);
  // The second circle's centre is one step of -3 along X, and its first point lies one radius to
  // the right: -3 + 0.25 = -2.75.
  EXPECT_NEAR(c[0].x, -3 + 0.25, 1e-9);
  resetGrid();
}

TEST(PointGridCommand, RefusedCountsAndEmptyGrids) {
  resetGrid();
  CommandDriver doc;
  CInteractiveCommand *command = doc.start(33126);
  // Too few numbers, counts that are too large, a grid of 1000 * 1000 = 1,000,000 points, and
  // values that are not finite, the optional radius included. Each must leave the command at step
  // 0, ready for another try.
  const std::vector<std::vector<double>> refused = {
      {5}, {1e9, 2}, {20000, 1}, {1000, 1000}, {std::nan(""), 2}, {2, INFINITY}, {2, 2, std::nan("")}};
  for (const auto &values : refused) {
    doc.bar.type(TYPED_VALUES_ALT, values);
    EXPECT_EQ(command->GetCurrentStep(), 0);
    EXPECT_EQ(doc.lastLine().find("Point Grid :: ERROR :Invalid value : "), 0u);
  }
  // Zero is accepted as a count, unlike the values above, so the command runs through all its
  // steps. Enter answers the angle step without a number.
  doc.bar.type(TYPED_VALUES_ALT, {0, 4});   // U of 0: nothing made, nothing committed
  doc.bar.enter();
  doc.click(0, 0);
  doc.click(1, 1);
  EXPECT_EQ(doc.db.GetCurveCount(), 0);
  EXPECT_TRUE(doc.history.GetDone().empty());
  EXPECT_EQ(doc.active(), nullptr);
  resetGrid();
}

TEST(PointsOnCurveCommand, CountsAlongAPickedCurve) {
  resetGrid();
  CommandDriver doc;
  MCurve *line = doc.addLine(0, 0, 10, 0);
  doc.db.SelectCurveList({line});
  CInteractiveCommand *command = doc.start(33235);
  // The preselected line stands in for the pick, so the command opens at step 1, the count.
  EXPECT_EQ(command->GetCurrentStep(), 1);
  EXPECT_EQ(doc.lastLine(), "Points on Curve :: Enter number of POINTS along the curve:: N=4, [R=0.100000]");
  for (const std::vector<double> &values :
       std::vector<std::vector<double>>{{0}, {-3}, {20000}, {std::nan("")}}) {
    doc.bar.type(TYPED_VALUES_ALT, values);
    // The count of 1 is the line itself: a refused value must not leave points behind.
    EXPECT_EQ(doc.db.GetCurveCount(), 1);
    EXPECT_EQ(doc.lastLine().find("Points on Curve :: ERROR :Invalid value"), 0u);
  }
  doc.bar.type(TYPED_VALUES_ALT, {5});
  EXPECT_GE(doc.db.GetCurveCount(), 5);
  EXPECT_EQ(doc.history.GetDone().size(), 1u);
  resetGrid();
}

// Without a preselected curve the first step picks one with a click: a miss is the step's error
// and the step stays; the picked curve takes the points.
TEST(PointsOnCurveCommand, PicksTheCurveWithAClick) {
  resetGrid();
  CommandDriver doc;
  doc.addLine(0, 10, 8, 10);
  CInteractiveCommand *command = doc.start(33235);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetCurrentStep(), 0);
  EXPECT_EQ(doc.lastLine(), "Points on Curve :: Pick the curve to draw the POINTS/CIRCLES on");
  doc.click(30, 30);
  EXPECT_EQ(doc.lastLine(), "Points on Curve :: ERROR :Invalid curve : Pick the curve to draw the POINTS/CIRCLES on");
  EXPECT_EQ(command->GetCurrentStep(), 0);
  doc.click(4, 10);
  EXPECT_EQ(command->GetCurrentStep(), 1);
  EXPECT_EQ(doc.lastLine(), "Points on Curve :: Enter number of POINTS along the curve:: N=4, [R=0.100000]");
  doc.bar.type(TYPED_VALUES_ALT, {4});
  const std::vector<MCurve *> curves = doc.curves();
  ASSERT_GE(curves.size(), 5u);
  // Index 0 is the picked line, so the new points start at 1. Each must be a single point on the
  // line: y = 10 and x from 0 to 8, within rounding.
  for (size_t i = 1; i < curves.size(); ++i) {
    EXPECT_NE(curves[i]->m_type & MODEL_TYPE_POINT, 0);
    const std::vector<TracePoint> points = CommandDriver::pointsOf(curves[i]);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].y, 10, 1e-9);
    EXPECT_GE(points[0].x, -1e-9);
    EXPECT_LE(points[0].x, 8 + 1e-9);
  }
  EXPECT_EQ(doc.history.GetDone().size(), 1u);
  resetGrid();
}

}  // namespace
