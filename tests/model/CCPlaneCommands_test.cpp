// The construction-plane commands: each against a frame worked out by hand, their failures, and
// undo of the plane change.

#include "model/CCPlaneCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "command_fixture.h"
#include "model/CPlaneMan.h"
#include "model/CRubberBand.h"

namespace {

using namespace modeltest;

const double kR = 1.0 / std::sqrt(2.0);

// Compares origin and axes component by component, so an axis that is merely reversed or swapped
// fails under its own name.
void expectFrame(const CPlaneGrid &plane, const PlaneFrame &want) {
  const PlaneFrame got = CCPlaneCommand::FrameOf(plane);
  const Point3 *g[4] = {&got.origin, &got.xAxis, &got.yAxis, &got.zAxis};
  const Point3 *w[4] = {&want.origin, &want.xAxis, &want.yAxis, &want.zAxis};
  const char *names[4] = {"origin", "X", "Y", "Z"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(g[i]->x, w[i]->x, 1e-12) << names[i];
    EXPECT_NEAR(g[i]->y, w[i]->y, 1e-12) << names[i];
    EXPECT_NEAR(g[i]->z, w[i]->z, 1e-12) << names[i];
  }
}

const PlaneFrame kWorld{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

struct PlaneDocument : CommandDocument {
  // The document owns its coordinate system list, and the constructor points the shared context at
  // it, so commands started here add their entries to this list.
  CCsysList csys{kWorldColour};
  static constexpr uint8_t kWorldColour[3] = {1, 2, 3};
  PlaneDocument() { context.csys = &csys; }
  void typePoint(double x, double y, double z) { bar.type(TYPED_VALUES, {x, y, z}); }
  void typeNumber(double v) { bar.type(TYPED_NUMBER, {v}); }
  // Fills the typed input by hand and then presses Enter, because the helpers above pass numbers
  // only. The input is reset first so that nothing from an earlier entry remains.
  void typeText(const std::string &text) {
    bar.typed = TypedInput{};
    bar.typed.kind = TYPED_TEXT;
    bar.typed.text = text;
    bar.typed.count = 1;
    bar.OnEnter();
  }
  CInteractiveCommand *start(int id) { return planeCommandStart(&context, id); }
};

TEST(PlaneCommands, EachGivesTheFrameWorkedOutByHand) {
  const struct {
    const char *name;
    int id;
    std::function<void(PlaneDocument &)> input;
    PlaneFrame want;
  } cases[] = {
      {"origin typed", ID_CPLANE_ORIGIN, [](PlaneDocument &d) { d.typePoint(3, 4, 5); },
       {{3, 4, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"origin picked", ID_CPLANE_ORIGIN, [](PlaneDocument &d) { d.click(-2, 6); },
       {{-2, 6, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"elevation typed", ID_CPLANE_ELEVATION, [](PlaneDocument &d) { d.typeNumber(2.5); },
       {{0, 0, 2.5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"elevation through a point below the plane", ID_CPLANE_ELEVATION,
       [](PlaneDocument &d) { d.click(7, -4); },   // at z = 0, three below the plane at z = 3
       {{1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"rotate 90 about X only", ID_CPLANE_ROTATE,
       [](PlaneDocument &d) {
         // The rotation asks for one angle per axis in the order X, Y, Z. Enter alone passes over
         // an axis without turning, and the third answer ends the command.
         d.typeNumber(90);
         d.bar.enter();
         d.typeNumber(0);
       },
       {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
      {"rotate 45 about Z", ID_CPLANE_ROTATE,
       [](PlaneDocument &d) {
         d.bar.enter();
         d.bar.enter();
         // Turning by 45 degrees about Z takes X to (cos 45, sin 45, 0) and Y to (-sin 45, cos 45,
         // 0), both made of kR.
         d.typeNumber(45);
       },
       {{0, 0, 0}, {kR, kR, 0}, {-kR, kR, 0}, {0, 0, 1}}},
      {"three points", ID_CPLANE_3_POINTS,
       [](PlaneDocument &d) {
         // The first point is the origin and the second gives X along (0, 3, 0). The third lies at
         // (0, 8, 5) from the origin; without its 8 along X it leaves (0, 0, 5), so Y is world Z
         // and the normal X x Y is world X.
         d.typePoint(1, 1, 1);
         d.typePoint(1, 4, 1);
         d.typePoint(1, 9, 6);
       },
       {{1, 1, 1}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
      {"edge turned into the plane", ID_CPLANE_X_AXIS, [](PlaneDocument &d) { d.click(2, 2); },
       {{0, 0, 0}, {-kR, -kR, 0}, {kR, -kR, 0}, {0, 0, 1}}},
      {"planar object", ID_CPLANE_TO_OBJECT, [](PlaneDocument &d) { d.click(10.2, 10.2); },
       {{10, 10, 4}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlaneDocument doc;
    // Without its part along the plane normal, the edge direction (4, 4, 5) becomes (4, 4, 0). The
    // expected X axis is that direction reversed and scaled to unit length, (-kR, -kR, 0), and Y
    // follows as Z x X = (kR, -kR, 0).
    doc.addCurve(testsupport::traceOf({{0, 0, 0}, {4, 4, 5}}));   // an edge rising out of the plane
    doc.addTriangle(10, 10, 4);
    // Both elevation cases share an id, so the expected origin tells them apart. Only the picked
    // one starts from a raised plane, which shows that x and y stay at 1 and that just the height
    // follows the pick.
    if (c.id == ID_CPLANE_ELEVATION && c.want.origin.x == 1) doc.plane.m_origin = {1, 1, 3};
    auto *command = doc.start(c.id);
    ASSERT_NE(command, nullptr);
    // Taken after the case has placed its plane and before any input, so it is the state that undo
    // has to bring back.
    const PlaneFrame before = CCPlaneCommand::FrameOf(doc.plane);
    c.input(doc);
    expectFrame(doc.plane, c.want);
    EXPECT_EQ(doc.active(), nullptr) << "the command ended";
    ASSERT_EQ(doc.history.GetDone(), (std::vector<CUndoStep *>{command})) << "once on the history";
    // Hidden on purpose, so that the check after Undo sees a real change rather than the initial
    // value.
    doc.host.hideGrid = 1;
    ASSERT_TRUE(doc.history.Undo());
    expectFrame(doc.plane, before);
    EXPECT_EQ(doc.host.hideGrid, 0) << "undo shows the grid";
    ASSERT_TRUE(doc.history.Redo());
    expectFrame(doc.plane, c.want);
  }
}

TEST(PlaneCommands, ToViewTakesTheViewPlane) {
  PlaneDocument doc;
  // A view looking along -Y from the front, its X world X, its Y world Z.
  doc.view.frame = {{5, -3, 2}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  // This command needs no input: starting it sets the plane, records the change and ends it.
  doc.start(ID_CPLANE_TO_VIEW);
  expectFrame(doc.plane, {{5, -3, 2}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}});
  EXPECT_EQ(doc.history.GetDone().size(), 1u);
  EXPECT_EQ(doc.active(), nullptr);
}

TEST(PlaneCommands, DegenerateInputShowsTheErrorAndKeepsThePlane) {
  const struct {
    const char *name;
    int id;
    std::function<void(PlaneDocument &)> input;
    std::string error;
  } cases[] = {
      {"collinear points", ID_CPLANE_3_POINTS,
       [](PlaneDocument &d) {
         d.typePoint(0, 0, 0);
         d.typePoint(1, 1, 1);
         d.typePoint(3, 3, 3);
       },
       "CPlane by 3 Points :: ERROR :Invalid point : Pick y axis point or enter coordinates x,y and z"},
      {"coincident points", ID_CPLANE_3_POINTS,
       [](PlaneDocument &d) {
         d.typePoint(2, 2, 0);
         d.typePoint(2, 2, 0);
         d.typePoint(3, 5, 0);
       },
       "CPlane by 3 Points :: ERROR :Invalid point : Pick y axis point or enter coordinates x,y and z"},
      {"edge along the normal", ID_CPLANE_X_AXIS, [](PlaneDocument &d) { d.click(5, 5); },
       "CPlane X-Axis :: ERROR :Invalid selection : Pick edge as reference X axis"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlaneDocument doc;
    doc.addCurve(testsupport::traceOf({{5, 5, 0}, {5, 5, 4}}));
    auto *command = doc.start(c.id);
    c.input(doc);
    // Both three-point cases fail at the third point. Coincident first points are accepted when
    // typed, and the missing X direction only shows once the frame is built. The edge case fails
    // because (0, 0, 4) has no part left in the plane.
    EXPECT_EQ(doc.bar.history.back(), c.error);
    expectFrame(doc.plane, kWorld);
    // A refused input neither ends the command nor records anything, so the user can answer the
    // same prompt again.
    EXPECT_EQ(doc.active(), command) << "the step stays";
    EXPECT_TRUE(doc.history.GetDone().empty());
  }
}

TEST(PlaneCommands, RotateRecordsTwiceAndOneUndoRestoresThePlaneBefore) {
  const struct {
    const char *name;
    std::function<void(PlaneDocument &)> end;
  } endings[] = {
      {"to its end", [](PlaneDocument &d) { d.typeNumber(0); }},
      {"right button", [](PlaneDocument &d) { d.rightClick(0, 0); }},
      {"another command", [](PlaneDocument &d) { d.start(ID_CPLANE_ORIGIN); }},
  };
  for (const auto &e : endings) {
    SCOPED_TRACE(e.name);
    PlaneDocument doc;
    // An origin away from zero shows that the rotation turns the axes in place and does not swing
    // the plane around the world origin.
    doc.plane.m_origin = {1, 2, 3};
    const PlaneFrame before = CCPlaneCommand::FrameOf(doc.plane);
    auto *rotate = doc.start(ID_CPLANE_ROTATE);
    doc.typeNumber(90);
    doc.typeNumber(-90);
    // Counted before the ending runs: the X and Y angles have each made a record, and the command
    // still waits for the Z angle.
    ASSERT_EQ(rotate->GetRecordCount(), 2);
    // Each record: the plane before as the deleted "undo" snapshot, after as the added "redo".
    for (int i = 0; i < 2; ++i) {
      const CUndoRecord *record = rotate->GetRecord(i);
      ASSERT_EQ(record->m_deleted.size(), 1u);
      ASSERT_EQ(record->m_added.size(), 1u);
      EXPECT_EQ(static_cast<const CCsys *>(record->m_deleted[0])->GetName(), "undo");
      EXPECT_EQ(static_cast<const CCsys *>(record->m_added[0])->GetName(), "redo");
    }
    e.end(doc);
    EXPECT_EQ(rotate->GetState(), COMMAND_STATE_FINISHED);
    // Two records must still give a single entry on the done list, otherwise one Undo would not
    // take back both rotations.
    ASSERT_EQ(doc.history.GetDone(), (std::vector<CUndoStep *>{rotate})) << "held once, by the done list";
    // The command must not stand on the finished list as well, since both lists belong to the
    // history and it would then have two owners.
    EXPECT_TRUE(doc.history.GetFinished().empty() ||
                std::find(doc.history.GetFinished().begin(), doc.history.GetFinished().end(), rotate) ==
                    doc.history.GetFinished().end());
    // About X by 90, then about the new Y by -90.
    const PlaneFrame after{{1, 2, 3}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};
    expectFrame(doc.plane, after);
    ASSERT_TRUE(doc.history.Undo());
    expectFrame(doc.plane, before);
    ASSERT_TRUE(doc.history.Redo());
    expectFrame(doc.plane, after);
  }
}

TEST(PlaneCommands, CsysFromCPlaneAddsAnEntryAndRecordsNothing) {
  PlaneDocument doc;
  doc.plane.m_origin = {4, 5, 6};
  const int before = doc.csys.GetCount();
  auto *command = doc.start(ID_CSYS_FROM_CPLANE);
  // The null clone means there is no copy of this command to repeat.
  EXPECT_EQ(command->Clone(), nullptr);
  doc.typeText("Fixture");
  ASSERT_EQ(doc.csys.GetCount(), before + 1);
  // A new entry goes to the front of the list, so index 0 is the one just made, ahead of the
  // standard entries.
  EXPECT_EQ(doc.csys.GetName(0), "Fixture");
  EXPECT_TRUE(doc.csys.IsVisible(0));
  const double *f = doc.csys.GetFrame(0);
  EXPECT_EQ(f[0], 4.0);
  EXPECT_EQ(f[2], 6.0);
  EXPECT_EQ(command->GetRecordCount(), 0);
  EXPECT_TRUE(doc.history.GetDone().empty());
  EXPECT_EQ(doc.active(), nullptr);
}

TEST(PlaneCommands, RotatingAVectorOnTheAxisLeavesIt) {
  const struct {
    Point3 axis, v;
    double t;
    Point3 want;
  } cases[] = {
      {{0, 0, 1}, {0, 0, 3}, 1.0, {0, 0, 3}},
      {{0, 0, 1}, {0, 0, -2}, 2.0, {0, 0, -2}},
      {{0, 0, 1}, {1, 0, 7}, M_PI / 2, {0, 1, 7}},
      {{1, 0, 0}, {0, 2, 0}, M_PI, {0, -2, 0}},
  };
  for (const auto &c : cases) {
    Point3 v = c.v;
    // The angle is in radians and the vector is changed in place. The part along the axis stays
    // and only the part across it turns: (1, 0, 7) by a quarter turn about Z becomes (0, 1, 7). A
    // vector on the axis has no part across it, and scaling such a part to unit length would
    // divide by zero.
    CCPlaneCommand::RotateVector(c.axis, c.t, &v);
    EXPECT_NEAR(v.x, c.want.x, 1e-12);
    EXPECT_NEAR(v.y, c.want.y, 1e-12);
    EXPECT_NEAR(v.z, c.want.z, 1e-12);
  }
}

}  // namespace

namespace {

TEST(PlaneCommands, ThreePointRubberBand) {
  PlaneDocument doc;
  doc.start(ID_CPLANE_3_POINTS);
  doc.typePoint(1, 1, 0);
  doc.move(4, 4);
  // Reads the shared rubber band afresh on every call, so the same lambda serves after each move.
  // The array is untyped and is read here as Point3 elements.
  const auto chain = [] {
    const ElemArray *a = CRubberBand::SharedChains()->points;
    const auto *p = static_cast<const Point3 *>(a->data);
    std::vector<std::pair<double, double>> xy;
    for (int i = 0; i < a->count; ++i) xy.emplace_back(p[i].x, p[i].y);
    return xy;
  };
  EXPECT_EQ(chain(), (std::vector<std::pair<double, double>>{{1, 1}, {4, 4}}));
  doc.typePoint(5, 1, 0);
  doc.move(2, 6);
  // With two points fixed, the band runs through the cursor and back to the first point, so the
  // closed triangle has four entries. Exact comparison works because small whole numbers have
  // exact double values.
  EXPECT_EQ(chain(), (std::vector<std::pair<double, double>>{{1, 1}, {5, 1}, {2, 6}, {1, 1}}));
}

}  // namespace
