// The transform commands through Apply and through their command-bar steps: where the objects
// end up (judged by an independent point map), copies, undo and redo, the highlight lists, the
// operations of used curves, and the refusals.

#include "model/CTransformCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "model/CEditCommands.h"
#include "model/CRubberBand.h"

namespace {

using namespace modeltest;
using PointMap = std::function<Point3(const Point3 &)>;

// The points are copied out of the ring, so a list taken before a command stays unchanged while
// the curve is transformed. The cast is unchecked: the object passed in must be a curve.
std::vector<Point3> pointsOf(const MObject *curve) {
  const Trace *trace = static_cast<const MCurve *>(curve)->GetTrace();
  std::vector<Point3> points;
  for (int i = 0; i < ringCount(trace); ++i) {
    const auto *p = static_cast<const TracePoint *>(ringGetAt(trace, i));
    points.push_back({p->x, p->y, p->z});
  }
  return points;
}

void expectMapped(const std::vector<Point3> &before, const PointMap &map, const MObject *curve) {
  const std::vector<Point3> after = pointsOf(curve);
  // A different point count ends the helper here, before the loop could index past the shorter
  // list.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    const Point3 want = map(before[i]);
    EXPECT_NEAR(after[i].x, want.x, 1e-9) << i;
    EXPECT_NEAR(after[i].y, want.y, 1e-9) << i;
    EXPECT_NEAR(after[i].z, want.z, 1e-9) << i;
  }
}

const PointMap kSame = [](const Point3 &p) { return p; };

// Rotation about the axis through c along unit a by t (Rodrigues), written out here.
PointMap rotation(Point3 c, Point3 a, double t) {
  // Splits p - c into d, its length along the axis, and k, its cross product with the axis, and
  // then adds the turned parts to c. The vector a must have length 1. With c at the origin, a = Z
  // and t = 90 degrees, the point (1, 0, 0) has k = (0, 1, 0) and goes to (0, 1, 0). The capture
  // is by value because the map outlives the arguments.
  return [=](const Point3 &p) {
    const Point3 v{p.x - c.x, p.y - c.y, p.z - c.z};
    const double d = a.x * v.x + a.y * v.y + a.z * v.z;
    const Point3 k{a.y * v.z - a.z * v.y, a.z * v.x - a.x * v.z, a.x * v.y - a.y * v.x};
    const double co = std::cos(t), si = std::sin(t);
    return Point3{c.x + v.x * co + k.x * si + a.x * d * (1 - co), c.y + v.y * co + k.y * si + a.y * d * (1 - co),
                  c.z + v.z * co + k.z * si + a.z * d * (1 - co)};
  };
}

struct FakePages : TransformPages {
  // True makes the commands open their page; a test sets it to false before it creates a command
  // that should ask in the command bar.
  bool dialogs = true;
  struct Sheet {
    CInteractiveCommand *command;
    int id;
    std::string caption;
    int help;
  };
  std::vector<Sheet> sheets;
  bool orientOk = false;
  PlaneFrame orientFrame{};
  bool UseDialogs() const override { return dialogs; }
  void OpenSheet(CInteractiveCommand *command, int id, const std::string &caption, int help) override {
    sheets.push_back({command, id, caption, help});
  }
  // Unlike OpenSheet, this call gets no command and has to answer at once. The frame is filled in
  // even when the answer is a cancel, so the caller has to go by the returned value.
  bool RunOrientSheet(const std::string &caption, int help, PlaneFrame *frame) override {
    sheets.push_back({nullptr, ID_TRANSFORM_ORIENT, caption, help});
    *frame = orientFrame;
    return orientOk;
  }
};

// A line and an L-shaped polyline off the axes, and a triangle; the line is machined.
struct TransformDocument : CommandDocument {
  // The coordinates differ from axis to axis and none of the curves is symmetric, so a swapped
  // axis or a wrong sign shows up in the mapped points.
  MCurve *line = addCurve(testsupport::traceOf({{1, 2, 0.5}, {4, 3, 0.5}}));
  MCurve *bend = addCurve(testsupport::traceOf({{-2, 1, 1}, {-2, 5, 1}, {3, 5, 2}}));
  MSurface *face = addTriangle(5, 5, 0);
  FakePages pages;
  // The one operation uses only the line's trace. Tests compare this entry afterwards to see
  // whether a transform kept, lost or added a machined curve.
  TransformDocument() { host.operations = {{line->GetTrace()}}; }
  void selectCurves() { db.SelectCurveList({line, bend}); }
};

// Each transform applied in place through Apply (to a given list and to the selection), then
// undone and redone.
TEST(TransformApply, InPlaceUndoAndRedoFollowTheTransform) {
  // The tilted axis (0, 3, 4) has length 5, so the command has to scale it to (0, 0.6, 0.8) before
  // turning.
  const Point3 centre{1, 1, 0}, zAxis{0, 0, 1}, tilted{0, 3, 4}, mirrorPoint{2, -1, 3}, vector{3, -1, 2};
  const struct {
    const char *name;
    // A null list tells Apply to take the selection. The commands are created with new and not
    // deleted here, since a successful one stays in the history as its own undo step.
    std::function<bool(TransformDocument &, const ObjectList *)> apply;
    PointMap map;
  } cases[] = {
      {"mirror XY", [&](TransformDocument &d, const ObjectList *l) {
         // Mirroring in a plane through the point keeps two coordinates and turns the third into
         // twice the plane's value minus itself: here z becomes 2 * 3 - z = 6 - z. The other two
         // planes give -2 - y and 4 - x in the same way.
         return (new CMirrorCmd(&d.context, ID_TRANSFORM_MIRROR, &d.pages))->Apply(l, &mirrorPoint, MIRROR_XY, 0);
       }, [](const Point3 &p) { return Point3{p.x, p.y, 6 - p.z}; }},
      {"mirror ZX", [&](TransformDocument &d, const ObjectList *l) {
         return (new CMirrorCmd(&d.context, ID_TRANSFORM_MIRROR, &d.pages))->Apply(l, &mirrorPoint, MIRROR_ZX, 0);
       }, [](const Point3 &p) { return Point3{p.x, -2 - p.y, p.z}; }},
      {"mirror YZ", [&](TransformDocument &d, const ObjectList *l) {
         return (new CMirrorCmd(&d.context, ID_TRANSFORM_MIRROR, &d.pages))->Apply(l, &mirrorPoint, MIRROR_YZ, 0);
       }, [](const Point3 &p) { return Point3{4 - p.x, p.y, p.z}; }},
      {"rotate about Z", [&](TransformDocument &d, const ObjectList *l) {
         return (new CRotateCmd(&d.context, ID_TRANSFORM_ROTATE, &d.pages))->Apply(l, &centre, &zAxis, 0.7, 0);
       }, rotation(centre, zAxis, 0.7)},
      {"rotate about an unnormalised axis", [&](TransformDocument &d, const ObjectList *l) {
         // The expected map gets the axis already normalised, because the helper above does not do
         // it. The negative angle also checks the sense of rotation.
         return (new CRotateCmd(&d.context, ID_TRANSFORM_ROTATE, &d.pages))->Apply(l, &centre, &tilted, -2.0, 0);
       }, rotation(centre, {0, 0.6, 0.8}, -2.0)},
      {"scale", [&](TransformDocument &d, const ObjectList *l) {
         return (new CScaleCmd(&d.context, ID_TRANSFORM_SCALE, &d.pages))->Apply(l, 2, 2, 1);
       }, [](const Point3 &p) { return Point3{2 * p.x, 2 * p.y, p.z}; }},
      {"scale by negative factors", [&](TransformDocument &d, const ObjectList *l) {
         return (new CScaleCmd(&d.context, ID_TRANSFORM_SCALE, &d.pages))->Apply(l, -0.5, 3, 0.25);
       }, [](const Point3 &p) { return Point3{-0.5 * p.x, 3 * p.y, 0.25 * p.z}; }},
      {"move", [&](TransformDocument &d, const ObjectList *l) {
         return (new CMoveCmd(&d.context, ID_TRANSFORM_MOVE, &d.pages))->Apply(l, &vector, 0);
       }, [](const Point3 &p) { return Point3{p.x + 3, p.y - 1, p.z + 2}; }},
  };
  for (const auto &c : cases) {
    for (const bool givenList : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (givenList ? ", list" : ", selection"));
      TransformDocument doc;
      // The curves are selected in both rounds; only the argument of Apply decides whether the
      // list or the selection is used.
      doc.selectCurves();
      const ObjectList list{doc.line, doc.bend};
      const auto lineBefore = pointsOf(doc.line), bendBefore = pointsOf(doc.bend);
      ASSERT_TRUE(c.apply(doc, givenList ? &list : nullptr));
      ASSERT_EQ(doc.history.GetDone().size(), 1u) << "one undo step";
      // A successful Apply ends the command, so none is active any more.
      EXPECT_EQ(doc.active(), nullptr);
      expectMapped(lineBefore, c.map, doc.line);
      expectMapped(bendBefore, c.map, doc.bend);
      EXPECT_EQ(doc.db.GetCurveCount(), 2) << "no copies";
      // Changed curves are erased and drawn again.
      EXPECT_EQ(doc.db.m_curveHighlight.lists[1].size(), 2u);
      // The used curve is replaced by itself in the operation: still machined, hint 59.
      EXPECT_EQ(doc.host.operations[0], (std::vector<const Trace *>{doc.line->GetTrace()}));
      EXPECT_NE(std::find(doc.host.hints.begin(), doc.host.hints.end(), MODEL_HINT_REGIONS_CHANGED),
                doc.host.hints.end());

      ASSERT_TRUE(doc.history.Undo());
      expectMapped(lineBefore, kSame, doc.line);
      expectMapped(bendBefore, kSame, doc.bend);
      // Redo has to start from the restored points. If it worked on points still carrying the
      // first transform, the map would show up twice.
      ASSERT_TRUE(doc.history.Redo());
      expectMapped(lineBefore, c.map, doc.line);
      expectMapped(bendBefore, c.map, doc.bend);
      expectInvariant(doc.db);
    }
  }
}

TEST(TransformApply, CopiesAreMadeAtMultiplesAndUndoRemovesThem) {
  // The centre, axis and mirror point lie at the origin, so the expected copies follow directly
  // from the coordinates.
  const Point3 centre{0, 0, 0}, zAxis{0, 0, 1}, vector{0, 0, 5}, mirrorPoint{0, 0, 0};
  const double deg30 = 30 * kTransformDegree;
  const struct {
    const char *name;
    std::function<bool(TransformDocument &, const ObjectList *)> apply;
    std::vector<PointMap> copies;
  } cases[] = {
      {"rotate 3 copies of 30 degrees", [&](TransformDocument &d, const ObjectList *l) {
         // Each copy is turned from the original by a multiple of the step: 30, 60 and 90 degrees.
         // The original itself stays where it is.
         return (new CRotateCmd(&d.context, ID_TRANSFORM_ROTATE, &d.pages))->Apply(l, &centre, &zAxis, deg30, 3);
       }, {rotation(centre, zAxis, deg30), rotation(centre, zAxis, 2 * deg30), rotation(centre, zAxis, 3 * deg30)}},
      {"move 2 copies", [&](TransformDocument &d, const ObjectList *l) {
         // The copies stand at one and two times the vector, so z grows by 5 and by 10.
         return (new CMoveCmd(&d.context, ID_TRANSFORM_MOVE, &d.pages))->Apply(l, &vector, 2);
       }, {[](const Point3 &p) { return Point3{p.x, p.y, p.z + 5}; },
           [](const Point3 &p) { return Point3{p.x, p.y, p.z + 10}; }}},
      {"mirror copy", [&](TransformDocument &d, const ObjectList *l) {
         // A copy count of 7 still gives one curve, since mirroring again in the same plane would
         // only lead back to the original.
         return (new CMirrorCmd(&d.context, ID_TRANSFORM_MIRROR, &d.pages))->Apply(l, &mirrorPoint, MIRROR_YZ, 7);
       }, {[](const Point3 &p) { return Point3{-p.x, p.y, p.z}; }}},
  };
  for (const auto &c : cases) {
    for (const bool givenList : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (givenList ? ", list" : ", selection"));
      TransformDocument doc;
      doc.db.SelectCurveList({doc.line});
      const ObjectList list{doc.line};
      const auto before = pointsOf(doc.line);
      ASSERT_TRUE(c.apply(doc, givenList ? &list : nullptr));
      expectMapped(before, kSame, doc.line);
      const ObjectList curves = doc.db.m_curves.Objects();
      // The document starts with two curves, the line and the bend, so the copies follow from
      // index 2 in the order in which they were made.
      ASSERT_EQ(curves.size(), 2 + c.copies.size());
      for (size_t i = 0; i < c.copies.size(); ++i) expectMapped(before, c.copies[i], curves[2 + i]);
      EXPECT_EQ(doc.db.m_curveHighlight.lists[2].size(), c.copies.size()) << "the copies are drawn";
      // The operation still names only the original's trace: copies of a machined curve are not
      // machined themselves.
      EXPECT_EQ(doc.host.operations[0], (std::vector<const Trace *>{doc.line->GetTrace()}));
      ASSERT_TRUE(doc.history.Undo());
      EXPECT_EQ(doc.db.GetCurveCount(), 2);
      expectMapped(before, kSame, doc.line);
      expectInvariant(doc.db);
    }
  }
}

TEST(TransformApply, RefusalsChangeNothing) {
  TransformDocument doc;
  const auto before = pointsOf(doc.line);
  const ObjectList list{doc.line};
  const Point3 origin{0, 0, 0}, none{0, 0, 0}, x{1, 0, 0};
  // The limit applies to the size of the factor, not its sign: -9e-13 is refused here, while -0.5
  // is accepted in the test above. A factor of nearly 0 would flatten the curve so that no inverse
  // could restore it.
  for (const double f : {0.0, 1e-13, -9e-13}) {
    auto *scale = new CScaleCmd(&doc.context, ID_TRANSFORM_SCALE, &doc.pages);
    EXPECT_FALSE(scale->Apply(&list, 1, f, 1)) << f;
    EXPECT_FALSE(scale->Apply(&list, f, 1, 1)) << f;
    EXPECT_EQ(doc.active(), scale) << "the page may try again";
  }
  auto *rotate = new CRotateCmd(&doc.context, ID_TRANSFORM_ROTATE, &doc.pages);
  // An axis of length 0 has no direction to turn about.
  EXPECT_FALSE(rotate->Apply(&list, &origin, &none, 1.0, 0)) << "no axis";
  auto *mirror = new CMirrorCmd(&doc.context, ID_TRANSFORM_MIRROR, &doc.pages);
  // The planes are numbered 0 to 2, so 3 is the first value past them.
  EXPECT_FALSE(mirror->Apply(&list, &origin, 3, 0)) << "no such plane";
  expectMapped(before, kSame, doc.line);
  EXPECT_TRUE(doc.history.GetDone().empty());

  // Nothing to transform ends the command.
  const ObjectList empty;
  auto *move = new CMoveCmd(&doc.context, ID_TRANSFORM_MOVE, &doc.pages);
  // An empty list is not the same as a null one, but with nothing selected both end the same way:
  // no undo step is left. Compare the refused factors above, where the command stays active.
  EXPECT_FALSE(move->Apply(&empty, &x, 0));
  EXPECT_EQ(move->GetState(), COMMAND_STATE_FINISHED);
  auto *move2 = new CMoveCmd(&doc.context, ID_TRANSFORM_MOVE, &doc.pages);
  EXPECT_FALSE(move2->Apply(nullptr, &x, 0)) << "nothing selected";
  EXPECT_TRUE(doc.history.GetDone().empty());
}

TEST(TransformDialogs, PagesOpenWithTheirCaptionAndHelp) {
  TransformDocument doc;
  // The constructors open the pages themselves; no further call is needed before the sheets are
  // counted.
  new CMirrorCmd(&doc.context, ID_TRANSFORM_MIRROR, &doc.pages);
  new CRotateCmd(&doc.context, ID_TRANSFORM_ROTATE, &doc.pages);
  new CScaleCmd(&doc.context, ID_TRANSFORM_SCALE, &doc.pages);
  auto *move = new CMoveCmd(&doc.context, ID_TRANSFORM_MOVE, &doc.pages);
  new CLocateGeometryCmd(&doc.context, ID_TRANSFORM_LOCATE, &doc.pages);
  const std::vector<std::pair<std::string, int>> want = {{"Mirror Selection", 1278}, {"Rotate Selection", 1188},
                                                         {"Scale Selection", 1189},  {"Move Selection", 151},
                                                         {"Locate all Geometry", 1367}};
  ASSERT_EQ(doc.pages.sheets.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(doc.pages.sheets[i].caption, want[i].first);
    EXPECT_EQ(doc.pages.sheets[i].help, want[i].second);
  }
  EXPECT_EQ(doc.pages.sheets[3].command, move);
  // With the setting off the constructor starts the steps instead, so the number of sheets stays
  // as it was and the first prompt appears in the command bar.
  doc.pages.dialogs = false;
  auto *steps = new CMoveCmd(&doc.context, ID_TRANSFORM_MOVE, &doc.pages);
  EXPECT_EQ(doc.pages.sheets.size(), want.size()) << "the setting off: steps";
  EXPECT_EQ(steps->Step(0).id, 13);
  EXPECT_EQ(doc.bar.history.back(), "Move :: Select objects - hit right mouse to end");
}

// The step forms, typed into the command bar.
struct StepDocument : TransformDocument {
  void typePoint(double x, double y, double z) { bar.type(TYPED_VALUES, {x, y, z}); }
  void typeNumber(double v) { bar.type(TYPED_NUMBER, {v}); }
  void typeText(const std::string &text) {
    // The input is reset first, so no numbers from an earlier entry are left beside the text when
    // Enter is handled.
    bar.typed = TypedInput{};
    bar.typed.kind = TYPED_TEXT;
    bar.typed.text = text;
    bar.typed.count = 1;
    bar.OnEnter();
  }
  std::string last() const { return bar.history.back(); }
};

TEST(TransformSteps, MirrorPlaneTextIsUpperCasedAndUnknownTextsAreRefused) {
  const struct {
    // The first two letters decide, in either order and either case, and what follows them is
    // ignored. A leading space is not skipped, so " zx" is refused.
    const char *text;
    int plane;   // -1: refused
  } cases[] = {{"zx", MIRROR_ZX}, {"Xz", MIRROR_ZX}, {"yx plane", MIRROR_XY}, {"ZY", MIRROR_YZ},
               {" zx", -1},       {"xx", -1},        {"q", -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    StepDocument doc;
    doc.pages.dialogs = false;
    doc.selectCurves();
    const auto before = pointsOf(doc.line);
    auto *mirror = new CMirrorCmd(&doc.context, ID_TRANSFORM_MIRROR, &doc.pages);
    EXPECT_EQ(mirror->GetCurrentStep(), 1) << "the selection skips the object step";
    doc.typePoint(2, 2, 2);
    doc.typeText(c.text);
    // A refused text leaves the command active at the same prompt and the curve unmoved, so the
    // user can type again.
    if (c.plane < 0) {
      EXPECT_EQ(doc.last(), "Mirror :: ERROR :Invalid value : Enter Mirror Plane (XY, YZ or ZX)");
      EXPECT_EQ(doc.active(), mirror);
      expectMapped(before, kSame, doc.line);
      continue;
    }
    EXPECT_EQ(mirror->m_plane, c.plane);
    EXPECT_EQ(doc.active(), nullptr);
    // Indexed by the plane constant, in the order XY, ZX, YZ. The mirror point is (2, 2, 2), so
    // the coordinate across the plane becomes 2 * 2 - v = 4 - v.
    const PointMap maps[3] = {[](const Point3 &p) { return Point3{p.x, p.y, 4 - p.z}; },
                              [](const Point3 &p) { return Point3{p.x, 4 - p.y, p.z}; },
                              [](const Point3 &p) { return Point3{4 - p.x, p.y, p.z}; }};
    expectMapped(before, maps[c.plane], doc.line);
  }
}

TEST(TransformSteps, RotateAsksForTheAxisEndAgainAndTakesDegrees) {
  StepDocument doc;
  doc.pages.dialogs = false;
  auto *rotate = new CRotateCmd(&doc.context, ID_TRANSFORM_ROTATE, &doc.pages);
  EXPECT_EQ(rotate->GetCurrentStep(), 0) << "nothing selected: objects first";
  // The line runs from (1, 2) to (4, 3), so this click hits its middle. The right click then ends
  // the picking.
  doc.click(2.5, 2.5);   // on the line
  doc.rightClick(50, 50);
  ASSERT_EQ(rotate->GetCurrentStep(), 1);
  const auto before = pointsOf(doc.line);
  const auto bendBefore = pointsOf(doc.bend);
  doc.typePoint(1, 1, 0);
  // The first point sets m_axisStart to 1 and the second clears it, after which the prompt asks
  // for the axis end. Only then is the same point (1, 1, 0) refused as a vector without length.
  EXPECT_EQ(rotate->m_axisStart, 1);
  doc.typePoint(1, 1, 0);
  EXPECT_EQ(rotate->m_axisStart, 0);
  EXPECT_EQ(doc.last(), "Rotate :: Pick end point of the rotation axis vector");
  doc.typePoint(1, 1, 0);   // no length
  EXPECT_EQ(doc.last(), "Rotate :: ERROR :Invalid vector : Pick end point of the rotation axis vector");
  EXPECT_EQ(rotate->GetCurrentStep(), 2);
  doc.click(1, 1);   // a click at the point step: the same degenerate end
  EXPECT_EQ(rotate->GetCurrentStep(), 2);
  // The axis now runs from (1, 1, 0) to (1, 1, 7), so it points along +Z. Its length of 7 has no
  // effect on the turn.
  doc.typePoint(1, 1, 7);
  EXPECT_EQ(rotate->GetCurrentStep(), 3);
  doc.click(3, 3);   // clicks do nothing at the number step
  EXPECT_EQ(rotate->GetCurrentStep(), 3);
  doc.typeNumber(90);
  // The typed 90 degrees are stored in radians. The comparison is exact, so a rounded conversion
  // factor would fail here.
  EXPECT_EQ(rotate->m_angle, 1.5707963267948966);
  expectMapped(before, rotation({1, 1, 0}, {0, 0, 1}, 1.5707963267948966), doc.line);
  expectMapped(bendBefore, kSame, doc.bend);   // only the picked curve turns
  EXPECT_EQ(doc.active(), nullptr);
  EXPECT_EQ(doc.history.GetDone().size(), 1u);
}

TEST(TransformSteps, ScaleRefusesFactorsNearZeroAndUndoesByTheInverse) {
  StepDocument doc;
  doc.pages.dialogs = false;
  doc.selectCurves();
  const auto before = pointsOf(doc.bend);
  auto *scale = new CScaleCmd(&doc.context, ID_TRANSFORM_SCALE, &doc.pages);
  // Each refusal repeats the prompt of its own factor: the 0 is refused for X, and after X = 2 the
  // tiny value is refused for Y. The accepted factors are thus 2, 2 and 1.
  doc.typeNumber(0);
  EXPECT_EQ(doc.last(), "Scale :: ERROR :Invalid value : Enter X scale factor");
  doc.typeNumber(2);
  doc.typeNumber(-1e-13);
  EXPECT_EQ(doc.last(), "Scale :: ERROR :Invalid value : Enter Y scale factor");
  EXPECT_EQ(scale->GetCurrentStep(), 2);
  doc.typeNumber(2);
  doc.typeNumber(1);
  expectMapped(before, [](const Point3 &p) { return Point3{2 * p.x, 2 * p.y, p.z}; }, doc.bend);
  ASSERT_TRUE(doc.history.Undo());
  expectMapped(before, kSame, doc.bend);
}

TEST(TransformSteps, MoveDirectionStep) {
  const struct {
    const char *name;
    std::function<void(StepDocument &)> direction;
    // The points typed below, (1, 1, 1) and (4, 5, 6), give the vector (3, 4, 5). A letter keeps
    // one part of it, so "Y" moves the line by (0, 4, 0).
    Point3 moved;   // -1e9: refused
  } cases[] = {
      {"click moves by the whole vector", [](StepDocument &d) { d.click(40, 40); }, {3, 4, 5}},
      {"empty Enter", [](StepDocument &d) { d.bar.enter(); }, {3, 4, 5}},
      {"Y keeps the Y part", [](StepDocument &d) { d.typeText("Y"); }, {0, 4, 0}},
      {"x keeps the X part", [](StepDocument &d) { d.typeText("x axis"); }, {3, 0, 0}},
      {"z", [](StepDocument &d) { d.typeText("z"); }, {0, 0, 5}},
      {"another letter is refused", [](StepDocument &d) { d.typeText("w"); }, {-1e9, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    StepDocument doc;
    doc.pages.dialogs = false;
    doc.db.SelectCurveList({doc.line});
    const auto before = pointsOf(doc.line);
    auto *move = new CMoveCmd(&doc.context, ID_TRANSFORM_MOVE, &doc.pages);
    doc.typePoint(1, 1, 1);
    doc.typePoint(4, 5, 6);
    // The selection skips the object step and the two points take the next two, which leaves the
    // direction as step 3.
    ASSERT_EQ(move->GetCurrentStep(), 3);
    c.direction(doc);
    if (c.moved.x == -1e9) {
      EXPECT_EQ(doc.last(), "Move :: ERROR :Invalid vector : Enter principal direction to move along [ X, Y or Z]");
      EXPECT_EQ(doc.active(), move);
      expectMapped(before, kSame, doc.line);
      continue;
    }
    const Point3 v = c.moved;
    expectMapped(before, [v](const Point3 &p) { return Point3{p.x + v.x, p.y + v.y, p.z + v.z}; }, doc.line);
    EXPECT_EQ(doc.active(), nullptr);
  }
}

TEST(TransformSteps, ThreePointRotation) {
  StepDocument doc;
  doc.pages.dialogs = false;
  doc.db.SelectCurveList({doc.bend});
  const auto before = pointsOf(doc.bend);
  auto *rotate = new CRotate3PointCmd(&doc.context, ID_TRANSFORM_ROTATE_3_POINTS);
  doc.typePoint(1, 1, 1);
  doc.typePoint(3, 1, 1);
  // The points (1, 1, 1), (3, 1, 1) and (5, 1, 1) span no plane, so they give no rotation axis.
  // The command keeps the first two and asks again for the third.
  doc.typePoint(5, 1, 1);   // on one line
  EXPECT_EQ(doc.last(), "3Pt Rotate :: ERROR :Invalid point : Pick third point or enter coordinates x,y and z");
  doc.typePoint(1, 1, 1);   // on the first point
  EXPECT_EQ(rotate->GetCurrentStep(), 3);
  expectMapped(before, kSame, doc.bend);
  // The arm to the second point is (2, 0, 0) and to the third (0, 0, 3). Their cross product
  // points along -Y, which gives the axis (0, -1, 0). The arms differ in length, but the curve is
  // only turned, not scaled.
  doc.typePoint(1, 1, 4);   // 90 degrees from +X to +Z about the axis through the first point
  EXPECT_EQ(doc.active(), nullptr);
  expectMapped(before, rotation({1, 1, 1}, {0, -1, 0}, 1.5707963267948966), doc.bend);

  Point3 axis{};
  double angle = 0;
  const struct {
    Point3 a, b, c;
    // The refused cases are a second point equal to the first, and a third point exactly opposite
    // to the second: that would be a half turn, for which infinitely many axes fit.
    bool ok;
  } cases[] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, true},  {{0, 0, 0}, {2, 0, 0}, {-1, -1, 3}, true},
               {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, false}, {{0, 0, 0}, {1, 1, 1}, {-2, -2, -2}, false}};
  for (const auto &c : cases) {
    ASSERT_EQ(CRotate3PointCmd::RotationOf(c.a, c.b, c.c, &axis, &angle), c.ok);
    // On a refusal the axis and angle are not looked at.
    if (!c.ok) continue;
    // The second point turned about the axis lies on the ray from the first to the third.
    const Point3 turned = rotation(c.a, axis, angle)(c.b);
    const Point3 d{turned.x - c.a.x, turned.y - c.a.y, turned.z - c.a.z};
    const Point3 r{c.c.x - c.a.x, c.c.y - c.a.y, c.c.z - c.a.z};
    // A cross product of length 0 puts the turned point on the line through the first and third
    // points, and the positive dot product below puts it on the right side of the first. Without
    // the second check a turn in the opposite direction would pass.
    const double cx = d.y * r.z - d.z * r.y, cy = d.z * r.x - d.x * r.z, cz = d.x * r.y - d.y * r.x;
    EXPECT_NEAR(std::sqrt(cx * cx + cy * cy + cz * cz), 0.0, 1e-9);
    EXPECT_GT(d.x * r.x + d.y * r.y + d.z * r.z, 0.0);
  }
}

TEST(WholeModel, LocateMovesTheModelAndUndoesByTheInverse) {
  {
    // Without any geometry the constructor shows the message and finishes the command, so no page
    // has to be supplied.
    CommandDocument empty;
    auto *locate = new CLocateGeometryCmd(&empty.context, ID_TRANSFORM_LOCATE);
    ASSERT_EQ(empty.host.boxes.size(), 1u);
    EXPECT_EQ(empty.host.boxes[0].text, kNoActivePartText);
    EXPECT_EQ(locate->GetState(), COMMAND_STATE_FINISHED);
  }
  TransformDocument doc;
  const auto before = pointsOf(doc.bend);
  auto *locate = new CLocateGeometryCmd(&doc.context, ID_TRANSFORM_LOCATE, &doc.pages);
  ASSERT_EQ(doc.pages.sheets.size(), 1u);
  // The fake page only records that it was opened, so the test calls Apply in its place. The three
  // numbers are the model point that becomes the origin and are therefore subtracted: x - (-2)
  // gives x + 2.
  locate->Apply(-2, 1, 1);
  // The model point (-2, 1, 1) becomes the origin.
  expectMapped(before, [](const Point3 &p) { return Point3{p.x + 2, p.y - 1, p.z - 1}; }, doc.bend);
  // The command object itself is the undo step in the history, so it has to stay alive after
  // Apply.
  ASSERT_EQ(doc.history.GetDone(), (std::vector<CUndoStep *>{locate}));
  EXPECT_EQ(locate->GetFirstRecord()->m_changed, ObjectList{doc.line}) << "the first curve stands for the change";
  EXPECT_NE(std::find(doc.host.hints.begin(), doc.host.hints.end(), 14), doc.host.hints.end());
  ASSERT_TRUE(doc.history.Undo());
  expectMapped(before, kSame, doc.bend);
  ASSERT_TRUE(doc.history.Redo());
  expectMapped(before, [](const Point3 &p) { return Point3{p.x + 2, p.y - 1, p.z - 1}; }, doc.bend);
}

TEST(WholeModel, OrientCommitsOnOkAndLeavesNoEntryWhenCancelled) {
  TransformDocument doc;
  const auto before = pointsOf(doc.bend);
  // The sheet is answered inside the constructor, so the command is already finished on the next
  // line. With orientOk still false it leaves no undo step.
  auto *cancelled = new COrientGeometryCmd(&doc.context, ID_TRANSFORM_ORIENT, &doc.pages);
  EXPECT_EQ(cancelled->GetState(), COMMAND_STATE_FINISHED);
  EXPECT_TRUE(doc.history.GetDone().empty());
  ASSERT_EQ(doc.pages.sheets.size(), 1u);
  EXPECT_EQ(doc.pages.sheets[0].caption, "Orient all Geometry in part");
  EXPECT_EQ(doc.pages.sheets[0].help, 1223);

  doc.pages.orientOk = true;
  // A frame turned a quarter about Z at (1, 0, 0): world X is its -Y.
  doc.pages.orientFrame = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  auto *orient = new COrientGeometryCmd(&doc.context, ID_TRANSFORM_ORIENT, &doc.pages);
  ASSERT_EQ(doc.history.GetDone(), (std::vector<CUndoStep *>{orient}));
  // The new coordinates are the parts of p - (1, 0, 0) along the frame's axes: x is p.y, y is
  // -(p.x - 1) = 1 - p.x, and z stays. The bend's first point (-2, 1, 1) goes to (1, 3, 1).
  expectMapped(before, [](const Point3 &p) { return Point3{p.y, 1 - p.x, p.z}; }, doc.bend);
  ASSERT_TRUE(doc.history.Undo());
  expectMapped(before, kSame, doc.bend);
}

}  // namespace

namespace {

// Copies the first of the chains shared by the rubber bands, so the result is not affected when
// the next cursor move rewrites them.
std::vector<Point3> firstChain() {
  const ElemArray *chain = CRubberBand::SharedChains()->points;
  const auto *p = static_cast<const Point3 *>(chain->data);
  return std::vector<Point3>(p, p + chain->count);
}

void expectChain(const std::vector<Point3> &want) {
  const std::vector<Point3> got = firstChain();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    // Exact comparison is meant here: the band should carry the typed and cursor coordinates
    // unchanged.
    EXPECT_EQ(got[i].x, want[i].x) << i;
    EXPECT_EQ(got[i].y, want[i].y) << i;
    EXPECT_EQ(got[i].z, want[i].z) << i;
  }
}

TEST(TransformSteps, RubberBandsFollowTheCursor) {
  StepDocument doc;
  doc.pages.dialogs = false;
  doc.selectCurves();
  new CMoveCmd(&doc.context, ID_TRANSFORM_MOVE, &doc.pages);
  doc.typePoint(1, 1, 0);
  doc.move(5, 2);
  expectChain({{1, 1, 0}, {5, 2, 0}});
  // Ends the move before the next command starts, so the chain read afterwards comes from the
  // three-point rotation.
  doc.active()->Cancel();

  new CRotate3PointCmd(&doc.context, ID_TRANSFORM_ROTATE_3_POINTS);
  doc.typePoint(0, 0, 0);
  doc.move(3, 3);
  // With one point set the band is a single segment from it to the cursor.
  expectChain({{0, 0, 0}, {3, 3, 0}});
  doc.typePoint(4, 0, 0);
  doc.move(2, 5);
  // With two points set the band is a closed triangle: first point, second point, cursor, and the
  // first point again, hence four entries.
  expectChain({{0, 0, 0}, {4, 0, 0}, {2, 5, 0}, {0, 0, 0}});
}

}  // namespace
