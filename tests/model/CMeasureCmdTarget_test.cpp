/*
 * Checks measuring at three levels: the text lines built from points and numbers, the geometry
 * behind the radius and angle measures, and the interactive commands that join the two. The
 * command tests start a measure through the command target, feed it typed points or clicks, and
 * read the result from the input line of the document's bar. Prompts and errors collect in the
 * bar's history, where their order can be compared. A measure starts when the model holds
 * geometry, so these tests add a line or a curve before calling OnCommand.
 */
#include "model/CMeasureCmdTarget.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "model/CHistoryCmdTarget.h"

namespace {

using namespace modeltest;

TEST(MeasureText, LinesInBothUnits) {
  // The coordinates are exact in binary, so six decimals print without rounding. From origin to
  // far the length is sqrt(9 + 16 + 144) = 13.
  const Point3 origin{0, 0, 0}, far{3, 4, 12}, low{1.5, -2.25, -0.125};
  struct Case {
    const char *name;
    std::string text;
    // The whole line is compared, including the space that ends a distance text. The units flag
    // changes the word and not the number: the same two points give 13 in mm and in inches. Dz is
    // printed without a sign, 12 upwards as well as downwards. ArcText takes a radius and prints
    // the diameter, so 2.5 becomes 5. The centre is the mean of the corners, in x (1.5 + 3) / 2 =
    // 2.25.
    const char *expected;
  } cases[] = {
      {"vertex", CMeasureCmdTarget::VertexText(low), "Vertex: {1.500000,-2.250000,-0.125000}"},
      {"distance mm", CMeasureCmdTarget::DistanceText(origin, far, true),
       "D: 13.000000 mm, Dz: 12.000000 mm; {0.000000,0.000000,0.000000} - "
       "{3.000000,4.000000,12.000000} "},
      {"distance in, downwards", CMeasureCmdTarget::DistanceText(far, origin, false),
       "D: 13.000000 in, Dz: 12.000000 in; {3.000000,4.000000,12.000000} - "
       "{0.000000,0.000000,0.000000} "},
      {"arc mm", CMeasureCmdTarget::ArcText(low, 2.5, true),
       "Arc Diameter: 5.000000 mm, Center: {1.500000,-2.250000,-0.125000}"},
      {"arc in", CMeasureCmdTarget::ArcText(origin, 0.03125, false),
       "Arc Diameter: 0.062500 in, Center: {0.000000,0.000000,0.000000}"},
      {"angle", CMeasureCmdTarget::AngleText(90.0), "Angle: 90.000000 deg"},
      {"box", CMeasureCmdTarget::BoxText(low, far),
       "Box: {1.500000,-2.250000,-0.125000}, {3.000000,4.000000,12.000000}; "
       "Lengths: {1.500000,6.250000,12.125000}"},
      {"centre", CMeasureCmdTarget::CenterText(low, far), "Center: {2.250000,0.875000,5.937500}"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, c.expected);
  }
}

// German writes a decimal comma, so a text formatted by the current locale would read 12,500000
// here.
TEST(MeasureText, DecimalPointWhateverTheLocale) {
  const char *old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  const std::string saved = old ? old : "C";
  // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
    GTEST_SKIP() << "no German locale installed";
  const std::string text = CMeasureCmdTarget::AngleText(12.5);
  // The locale belongs to the whole process, so it is put back before the comparison and before
  // other tests run.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "Angle: 12.500000 deg");
}

// The centre must be equally far from the three points, at the radius, and in
// their plane.
TEST(MeasureGeometry, CircleThroughThreePointsOnTiltedPlanes) {
  // Three points on one line, or two that coincide, fix no circle, and the function must return
  // false for them. The vertical case can be done by hand: the centre lies on the z axis with z *
  // z = 9 + (4 - z) * (4 - z), so z and the radius are both 3.125.
  struct Case {
    const char *name;
    Point3 a, b, c;
    bool found;
  } cases[] = {
      {"xy plane", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, true},
      {"tilted, off origin", {10, 2, 3}, {11, 5, -1}, {7, 4, 6}, true},
      {"vertical", {0, 0, 0}, {0, 3, 4}, {0, -3, 4}, true},
      {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, false},
      {"two coincide", {1, 2, 3}, {1, 2, 3}, {4, 5, 7}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Point3 centre{};
    // No distance is negative, so a radius left unset would fail the checks below.
    double radius = -1.0;
    // A wrong verdict ends the test here, since the checks below need a centre that was really
    // computed.
    ASSERT_EQ(CMeasureCmdTarget::CircleThrough(c.a, c.b, c.c, &centre, &radius), c.found);
    if (!c.found)
      continue;
    auto dist = [&](const Point3 &p) { return std::hypot(p.x - centre.x, p.y - centre.y, p.z - centre.z); };
    EXPECT_NEAR(dist(c.a), radius, 1e-9);
    EXPECT_NEAR(dist(c.b), radius, 1e-9);
    EXPECT_NEAR(dist(c.c), radius, 1e-9);
    // In the plane: (centre - a) has no part along the normal.
    const Point3 u{c.b.x - c.a.x, c.b.y - c.a.y, c.b.z - c.a.z}, v{c.c.x - c.a.x, c.c.y - c.a.y, c.c.z - c.a.z};
    // The cross product of two sides is normal to the plane of the points. It is not zero here,
    // because the collinear and coinciding cases have already been passed over.
    const Point3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double off = (centre.x - c.a.x) * n.x + (centre.y - c.a.y) * n.y + (centre.z - c.a.z) * n.z;
    // Equal distances alone are not enough: each point on the axis through the circle's centre is
    // equally far from the three points. Dividing by the length of the normal turns the product
    // into a distance from the plane, so the tolerance does not depend on the size of the
    // triangle.
    EXPECT_NEAR(off / std::hypot(n.x, n.y, n.z), 0.0, 1e-9);
  }
}

// The angle lies at a, between the directions to b and to c. For the obtuse case these are (0,0,2)
// and (0,1,-1), whose cosine is -2 / (2 * sqrt(2)), which is 135 degrees. Swapping b and c leaves
// the angle as it is. Points on one line are refused, even where b and c lie on opposite sides of
// a and 180 degrees could be given.
TEST(MeasureGeometry, AngleAtFirstPoint) {
  struct Case {
    const char *name;
    Point3 a, b, c;
    bool found;
    // Not read when found is false.
    double degrees;
  } cases[] = {
      {"right angle", {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, true, 90.0},
      {"order does not flip it", {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, true, 90.0},
      {"obtuse in space", {0, 0, 0}, {0, 0, 2}, {0, 1, -1}, true, 135.0},
      {"acute", {0, 0, 0}, {1, 0, 0}, {1, std::sqrt(3.0), 0}, true, 60.0},
      {"third equals first", {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, false, 0},
      {"collinear", {0, 0, 0}, {1, 0, 0}, {-3, 0, 0}, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double degrees = -1.0;
    ASSERT_EQ(CMeasureCmdTarget::AngleAt(c.a, c.b, c.c, &degrees), c.found);
    if (c.found) {
      EXPECT_NEAR(degrees, c.degrees, 1e-9);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The interactive commands and the command target

struct MeasureDocument : CommandDocument {
  // Both targets work on the context of the base class, which is constructed before them. That is
  // how a recall sent to historyCommands can start a measure in the same document.
  CMeasureCmdTarget target{&context};
  CHistoryCmdTarget historyCommands{&context};
  void typePoint(double x, double y, double z) { bar.type(TYPED_VALUES, {x, y, z}); }
  // The target must also recognise the id: OnUpdate returning false fails the test, apart from the
  // enabled state that is handed back.
  bool enabled(int id) const {
    bool on = false;
    EXPECT_TRUE(target.OnUpdate(id, &on));
    return on;
  }
};

using Script = std::function<void(MeasureDocument &)>;

// Each text with "%U" standing for the units word; every case runs in a millimetre and an inch
// document.
TEST(MeasureCommand, ResultsInTheInputLineInBothUnits) {
  const struct {
    const char *name;
    int id;
    Script input;
    std::string text;
  } cases[] = {
      {"vertex", ID_MEASURE_VERTEX, [](MeasureDocument &d) { d.click(1.5, 2.25); },
       "Vertex: {1.500000,2.250000,0.000000}"},
      {"vertex ignores typing", ID_MEASURE_VERTEX,
       [](MeasureDocument &d) {
         // The typed point must neither finish the command nor show in the result; the click after
         // it supplies the vertex.
         d.typePoint(9, 9, 9);
         d.click(-1, 0.5);
       },
       "Vertex: {-1.000000,0.500000,0.000000}"},
      {"distance typed", ID_MEASURE_DISTANCE,
       [](MeasureDocument &d) {
         d.typePoint(0, 0, 0);
         d.typePoint(3, 4, 12);
       },
       "D: 13.000000 %U, Dz: 12.000000 %U; {0.000000,0.000000,0.000000} - {3.000000,4.000000,12.000000} "},
      {"distance picked", ID_MEASURE_DISTANCE,
       [](MeasureDocument &d) {
         d.click(1, 1);
         d.click(4, 5);
       },
       "D: 5.000000 %U, Dz: 0.000000 %U; {1.000000,1.000000,0.000000} - {4.000000,5.000000,0.000000} "},
      {"three-point radius", ID_MEASURE_3_POINT_RADIUS,
       [](MeasureDocument &d) {
         // These points lie in the plane z = 1 on the circle with centre (1,0,1) and radius 2,
         // hence the diameter 4.
         d.typePoint(3, 0, 1);
         d.typePoint(1, 2, 1);
         d.typePoint(-1, 0, 1);
       },
       "Arc Diameter: 4.000000 %U, Center: {1.000000,0.000000,1.000000}"},
      {"angle", ID_MEASURE_ANGLE,
       [](MeasureDocument &d) {
         d.typePoint(1, 0, 0);
         d.typePoint(2, 0, 0);
         d.typePoint(1, 1, 0);
       },
       "Angle: 90.000000 deg"},
      {"arc radius of a picked open arc", ID_MEASURE_ARC_RADIUS,
       [](MeasureDocument &d) {
         // The arc is added while the command is already waiting for a pick. Its centre is (5,5)
         // and its radius 2, so the click at (5,7) meets its top.
         d.addCurve(arcTrace(5, 5, 2));
         d.click(5, 7);
       },
       "Arc Diameter: 4.000000 %U, Center: {5.000000,5.000000,0.000000}"},
  };
  for (const bool millimetre : {true, false}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (millimetre ? " (mm)" : " (in)"));
      std::string expected = c.text;
      // Searching again from the start ends because neither mm nor in contains the placeholder.
      for (size_t at = expected.find("%U"); at != std::string::npos; at = expected.find("%U")) {
        expected.replace(at, 2, millimetre ? "mm" : "in");
      }
      MeasureDocument doc;
      doc.context.millimetre = millimetre;
      // Gives the model the geometry a command needs to start, in a corner far from the clicks of
      // the cases.
      doc.addLine(-20, -20, -19, -20);
      ASSERT_TRUE(doc.target.OnCommand(c.id));
      // Fetched before the input, because the input finishes the command and the checks afterwards
      // still read its state and steps.
      CInteractiveCommand *command = doc.active();
      ASSERT_NE(command, nullptr);
      EXPECT_EQ(command->m_commandId, c.id);
      EXPECT_TRUE(doc.target.IsChecked(c.id));
      c.input(doc);
      EXPECT_EQ(doc.bar.input, expected);
      EXPECT_EQ(command->GetState(), COMMAND_STATE_FINISHED);
      // A finished command shows a blank label in place of its first prompt, and the bar goes back
      // to the general prompt.
      EXPECT_EQ(command->Step(0).label, " ");
      EXPECT_EQ(doc.bar.history.back(), "Select geometry");
      EXPECT_EQ(command->GetRecordCount(), 0) << "measuring records nothing";
      EXPECT_TRUE(doc.history.GetDone().empty());
      // The check mark belongs to the running command: set after the start, gone after the finish.
      EXPECT_FALSE(doc.target.IsChecked(c.id));
    }
  }
}

TEST(MeasureCommand, ArcRadiusOfASelectedCircleNeedsNoPick) {
  MeasureDocument doc;
  MCurve *circle = doc.addCurve(circleTrace(-2, 3, 1.25));
  // Selected before the command starts, which then takes the circle from the selection and
  // measures it without waiting for input. Radius 1.25 gives diameter 2.5.
  doc.db.SelectCurveList({circle});
  ASSERT_TRUE(doc.target.OnCommand(ID_MEASURE_ARC_RADIUS));
  EXPECT_EQ(doc.bar.input, "Arc Diameter: 2.500000 mm, Center: {-2.000000,3.000000,0.000000}");
  EXPECT_EQ(doc.active(), nullptr) << "ended at once";
  // The prompt is still written, although no pick follows.
  EXPECT_EQ(doc.bar.history.front(), "Measure Arc Radius :: Pick Arc/Closed Curve to measure");
}

TEST(MeasureCommand, ErrorsKeepTheStepForAnotherTry) {
  const struct {
    const char *name;
    int id;
    Script input;
    std::vector<std::string> lines;   // after the first prompt
    std::string text;                 // the input line
    // Counted from 0, so 2 is the step that asks for the third point.
    int step;
  } cases[] = {
      {"distance: a number is no point", ID_MEASURE_DISTANCE,
       [](MeasureDocument &d) { d.bar.type(TYPED_NUMBER, {4}); },
       {"Measure Distance :: ERROR :Invalid point : Pick first point or enter coordinates x,y and z"}, "", 0},
      {"three-point radius: collinear points", ID_MEASURE_3_POINT_RADIUS,
       [](MeasureDocument &d) {
         // The number typed after the first point adds no line to the expected history, whereas in
         // the distance case above a number at the first step brings an error line.
         d.typePoint(0, 0, 0);
         d.bar.type(TYPED_NUMBER, {4});   // ignored
         d.typePoint(1, 1, 1);
         d.typePoint(3, 3, 3);
       },
       {"Measure 3 Vertex Radius  :: Pick second point or enter coordinates x, y and z",
        "Measure 3 Vertex Radius  :: Pick third point or enter coordinates x,y and z",
        "Measure 3 Vertex Radius  :: ERROR : : Pick third point or enter coordinates x,y and z"},
       "Collinear points found", 2},
      {"angle: third point on the first", ID_MEASURE_ANGLE,
       [](MeasureDocument &d) {
         // With the third point on the first, one side of the angle has no length. The error
         // repeats the prompt but leaves the input line empty, unlike the collinear case with its
         // own text.
         d.typePoint(1, 0, 0);
         d.typePoint(2, 0, 0);
         d.typePoint(1, 0, 0);
       },
       {"Measure Angle :: Pick second point or enter coordinates x, y and z",
        "Measure Angle :: Pick third point or enter coordinates x,y and z",
        "Measure Angle :: ERROR : : Pick third point or enter coordinates x,y and z"},
       "", 2},
      {"arc radius: an open line", ID_MEASURE_ARC_RADIUS, [](MeasureDocument &d) { d.click(10, 0); },
       {"Measure Arc Radius :: ERROR :Invalid curve : Pick Arc/Closed Curve to measure"}, "", 0},
      {"arc radius: nothing under the cursor", ID_MEASURE_ARC_RADIUS, [](MeasureDocument &d) { d.click(30, 30); },
       {"Measure Arc Radius :: ERROR :Invalid curve : Pick Arc/Closed Curve to measure"}, "", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    MeasureDocument doc;
    // Serves two purposes: it is the geometry that lets the commands start, and the open line that
    // the click at (10,0) finds.
    doc.addLine(8, 0, 12, 0);
    ASSERT_TRUE(doc.target.OnCommand(c.id));
    CInteractiveCommand *command = doc.active();
    c.input(doc);
    // Skips the prompt written at the start, so the list holds what the input itself caused.
    EXPECT_EQ(doc.bar.since(1), c.lines);
    EXPECT_EQ(doc.bar.input, c.text);
    // The same object must still be active; a restarted command would show similar prompts but
    // would have lost its points.
    EXPECT_EQ(doc.active(), command) << "still running";
    EXPECT_EQ(command->GetCurrentStep(), c.step);
  }
}

TEST(MeasureCommand, ACorrectedThirdPointFollowsTheSecond) {
  MeasureDocument doc;
  doc.addLine(8, 0, 12, 0);
  ASSERT_TRUE(doc.target.OnCommand(ID_MEASURE_3_POINT_RADIUS));
  CInteractiveCommand *command = doc.active();
  doc.typePoint(2, 0, 0);
  doc.typePoint(0, 2, 0);
  doc.typePoint(-2, 4, 0);   // on the line through the first two
  EXPECT_EQ(command->PointStack()->count, 2) << "the refused point leaves the stack";
  // Taken as the third point, it gives the circle through (2,0), (0,2) and (-2,0) with radius 2.
  // Had the refused point stayed on the stack, this one would be the fourth.
  doc.typePoint(-2, 0, 0);
  EXPECT_EQ(doc.bar.input, "Arc Diameter: 4.000000 mm, Center: {0.000000,0.000000,0.000000}");
}

TEST(MeasureTarget, EnabledWithGeometryOnlyAndPartBoxTexts) {
  MeasureDocument doc;
  const int ids[] = {ID_MEASURE_VERTEX, ID_MEASURE_DISTANCE, ID_MEASURE_3_POINT_RADIUS, ID_MEASURE_ARC_RADIUS,
                     ID_MEASURE_ANGLE, ID_PART_BOUNDING_BOX, ID_PART_CENTER};
  for (int id : ids) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(doc.enabled(id));
    // The command counts as handled although it does nothing: true says that the id belongs to
    // this target, not that a measure began. The id after the last one, below, returns false.
    EXPECT_TRUE(doc.target.OnCommand(id));
    EXPECT_EQ(doc.slot.GetActive(), nullptr) << "nothing starts without geometry";
    EXPECT_EQ(doc.bar.input, "");
  }
  EXPECT_FALSE(doc.target.OnCommand(ID_PART_CENTER + 1));
  // The text ends in a space, which is why the prompts of this command show two spaces before the
  // colons.
  EXPECT_EQ(CMeasureCmdTarget::MenuText(ID_MEASURE_3_POINT_RADIUS), "Measure 3 Vertex Radius ");

  doc.addLine(-1, 2, 4, 6);
  // The triangle lowers the box to y 0 and z -3, while the line sets x from -1 to 4 and the top at
  // y 6. So the box must cover curves and surfaces together, and its centre is (1.5, 3, -1.5).
  doc.addTriangle(0, 0, -3);
  for (int id : ids) EXPECT_TRUE(doc.enabled(id)) << id;
  ASSERT_TRUE(doc.target.OnCommand(ID_PART_BOUNDING_BOX));
  EXPECT_EQ(doc.bar.input, "Box: {-1.000000,0.000000,-3.000000}, {4.000000,6.000000,0.000000}; "
                           "Lengths: {5.000000,6.000000,3.000000}");
  ASSERT_TRUE(doc.target.OnCommand(ID_PART_CENTER));
  EXPECT_EQ(doc.bar.input, "Center: {1.500000,3.000000,-1.500000}");
  EXPECT_EQ(doc.slot.GetActive(), nullptr) << "no command object for the part box";
}

TEST(MeasureTarget, RecallStartsANewMeasureOfTheSameKind) {
  MeasureDocument doc;
  doc.addLine(8, 0, 12, 0);
  bool on = false;
  ASSERT_TRUE(doc.target.OnCommand(ID_MEASURE_ANGLE));
  CInteractiveCommand *first = doc.active();
  // The kind is noted when the measure starts, so it can be recalled even if it never gives a
  // result.
  EXPECT_EQ(doc.history.GetRecallKind(), RECALL_MEASURE_ANGLE);
  first->Cancel();
  ASSERT_TRUE(doc.historyCommands.OnUpdate(ID_COMMAND_RECALL, &on));
  EXPECT_TRUE(on) << "a measure recall needs no committed command";
  ASSERT_TRUE(doc.historyCommands.OnCommand(ID_COMMAND_RECALL));
  CInteractiveCommand *again = doc.active();
  ASSERT_NE(again, nullptr);
  // Recall makes a fresh command in its starting state and does not revive the cancelled one.
  EXPECT_NE(again, first);
  EXPECT_NE(dynamic_cast<CMeasureAngleCmd *>(again), nullptr);
  EXPECT_EQ(again->GetState(), COMMAND_STATE_STARTED);
  EXPECT_TRUE(doc.history.GetDone().empty());
}

} // namespace
