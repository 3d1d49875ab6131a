// Select Holes on a small model: circles of several radii, a closed square measured from its
// centroid, a circle in a tilted plane, a trashed circle and an open line; settings as a table
// against the curves selected, the spins, the picked bounds and the settings kept for next time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dialogs/SelectByGeomModel.h"
#include "model/CSelectionMan.h"
#include "model/model_fakes.h"

namespace {

using namespace modeltest;

// One instance of each shape the filter must tell apart. Member initialisers run in declaration
// order, so the curves enter the model as r2, r5, r8, square, tilted, trashed, line. The expected
// lists below keep that order, so a new curve belongs in them at the same place.
struct HoleModel : Document {
  MCurve *r2 = addCurve(circleTrace(0, 0, 2));
  MCurve *r5 = addCurve(circleTrace(20, 0, 5));
  MCurve *r8 = addCurve(circleTrace(40, 0, 8));
  // Measured from its centroid to its start: 2 * sqrt(2).
  MCurve *square = addCurve(testsupport::traceOf({{-2, 20}, {2, 20}, {2, 24}, {-2, 24}, {-2, 20}}));
  // Radius 5 in a plane turned 45 degrees about X.
  MCurve *tilted = addCurve(testsupport::traceOf(
      {{5, 0, 0}, {0, 5 * std::sqrt(0.5), 5 * std::sqrt(0.5), A}, {-5, 0, 0, A}, {5, 0, 0}}));
  // Same radius and plane as r5, so any case that finds r5 would find this one as well if trashed
  // curves were not skipped.
  MCurve *trashed = addCurve(circleTrace(60, 0, 5));
  // Has no radius and, being straight, fixes no plane normal, so it appears in the results only
  // when both the range and the co-planar test are off.
  MCurve *line = addLine(0, -10, 10, -10);
  // The body runs after all the curves have been added, so the circle is trashed as an object
  // already in the model.
  HoleModel() {
    ObjectList curves;
    ObjectList surfaces;
    db.TrashObjects({trashed}, true, &curves, &surfaces);
  }
};

// Origin first, then the x, y and z axes. The z axis is the normal that co-planar matching
// compares with.
const PlaneFrame kWorld{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST(SelectHoles, SettingsSelectTheMatchingCurves) {
  HoleModel doc;
  CSelectionMan selection;
  struct Case {
    const char *name;
    int useRange;
    float minimum, maximum;
    int location;
    std::vector<MCurve *> expected;
  };
  // The square lies 2.828 from centroid to start, which is why 2.8 to 2.9 finds it alone. The
  // range 0 to 0 guards against treating a missing radius as 0, which would let the line in.
  const Case cases[] = {
      {"no range, entire model: every live curve", 0, 0, 0, HOLE_LOCATION_ENTIRE_MODEL,
       {doc.r2, doc.r5, doc.r8, doc.square, doc.tilted, doc.line}},
      {"radius 5 exactly, widened by 1e-6", 1, 5, 5, HOLE_LOCATION_ENTIRE_MODEL, {doc.r5, doc.tilted}},
      {"radius 5, co-planar with the XY plane", 1, 4.5f, 5.5f, HOLE_LOCATION_COPLANAR, {doc.r5}},
      {"the square by its centroid distance", 1, 2.8f, 2.9f, HOLE_LOCATION_ENTIRE_MODEL, {doc.square}},
      {"a wide range", 1, 1, 9, HOLE_LOCATION_ENTIRE_MODEL, {doc.r2, doc.r5, doc.r8, doc.square, doc.tilted}},
      {"no range, co-planar: planar curves of that normal", 0, 0, 0, HOLE_LOCATION_COPLANAR,
       {doc.r2, doc.r5, doc.r8, doc.square}},
      {"an empty range", 1, 6, 7, HOLE_LOCATION_ENTIRE_MODEL, {}},
      {"zero: the line has no radius", 1, 0, 0, HOLE_LOCATION_ENTIRE_MODEL, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SelectByGeomModel model;
    model.useRange = c.useRange;
    model.minRadius = c.minimum;
    model.maxRadius = c.maximum;
    model.location = c.location;
    // The mask of a fresh selection manager lets through every kind of curve used here, so only
    // the range and location settings decide the result.
    const ObjectList found = model.Matching(doc.db, selection.m_typeMask, kWorld);
    EXPECT_EQ(found, ObjectList(c.expected.begin(), c.expected.end()));
  }
}

// The range 4.5 to 5.5 admits both r5 and the tilted circle, so the frame's normal alone decides
// which of the two is found.
TEST(SelectHoles, CoplanarComparesNormalsOnly) {
  HoleModel doc;
  SelectByGeomModel model;
  model.location = HOLE_LOCATION_COPLANAR;
  model.useRange = 1;
  model.minRadius = 4.5f;
  model.maxRadius = 5.5f;
  // A machining frame far above the part and turned about Z: the same normal.
  const double c = std::sqrt(0.5);
  const PlaneFrame raised{{100, 100, 50}, {c, c, 0}, {-c, c, 0}, {0, 0, 1}};
  EXPECT_EQ(model.Matching(doc.db, MODEL_TYPE_CURVE, raised), (ObjectList{doc.r5}));
  // Turned 45 degrees about X like the tilted circle.
  const PlaneFrame tilted{{0, 0, 0}, {1, 0, 0}, {0, c, c}, {0, -c, c}};
  EXPECT_EQ(model.Matching(doc.db, MODEL_TYPE_CURVE, tilted), (ObjectList{doc.tilted}));
}

// The model keeps its default settings. The line would fail a range or a co-planar test, so
// finding it also shows that both are off by default.
TEST(SelectHoles, TheTypeFilterComesFirst) {
  HoleModel doc;
  SelectByGeomModel model;
  EXPECT_EQ(model.Matching(doc.db, MODEL_TYPE_LINE, kWorld), (ObjectList{doc.line}));
}

TEST(SelectHoles, SpinsWorkOnTheMembers) {
  struct Case {
    const char *name;
    int unitMode;
    float minimum, maximum;
    bool maximumSpin;
    bool up;
    float expectedMinimum, expectedMaximum;
  };
  // The step is 1 in millimetres and 0.1 in inches. Going down, 0.5 - 1 = -0.5 is raised to 0 for
  // the minimum, and 3.5 - 1 = 2.5 is raised to the minimum, 3, for the maximum. Going up, the
  // minimum is not held against the maximum, so 6 over 5 is a state the model can be in.
  const Case cases[] = {
      {"minimum up a millimetre", UNIT_MODE_MM, 1, 6, false, true, 2, 6},
      {"minimum held at 0", UNIT_MODE_MM, 0.5f, 6, false, false, 0, 6},
      {"maximum down", UNIT_MODE_MM, 1, 6, true, false, 1, 5},
      {"maximum stops at the minimum", UNIT_MODE_MM, 3, 3.5f, true, false, 3, 3},
      {"inch step", UNIT_MODE_INCH, 0.5f, 1, true, true, 0.5f, 1.1f},
      {"the minimum may pass the maximum going up", UNIT_MODE_MM, 5, 5, false, true, 6, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CSelectionMan selection;
    // Init copies the bounds out of the selection manager, so they have to be set before it is
    // called.
    selection.m_holeMinRadius = c.minimum;
    selection.m_holeMaxRadius = c.maximum;
    SelectByGeomModel model;
    model.Init(selection, c.unitMode);
    model.Spin(c.maximumSpin, c.up);
    EXPECT_FLOAT_EQ(model.minRadius, c.expectedMinimum);
    EXPECT_FLOAT_EQ(model.maxRadius, c.expectedMaximum);
  }
}

TEST(SelectHoles, APickedCurveGivesItsRadiusAsABound) {
  HoleModel doc;
  struct Case {
    const char *name;
    ObjectList picked;
    bool maximum;
    float expected;
  };
  // A line yields 0 here, although a range of 0 to 0 does not select it. An empty pick is
  // different: it leaves the bound as it was.
  const Case cases[] = {
      {"circle", {doc.r5}, true, 5},
      {"the first picked curve counts", {doc.r8, doc.r2}, false, 8},
      {"closed curve by its centroid", {doc.square}, false, float(2 * std::sqrt(2.0))},
      {"a straight line gives 0", {doc.line}, true, 0},
      {"nothing picked keeps the value", {}, true, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SelectByGeomModel model;
    // Both bounds start at 3, a value no picked curve yields, so a bound that was kept can be told
    // from one that was written. Picking r8 as the minimum leaves 8 over 3: the other bound is not
    // moved to suit.
    model.minRadius = 3;
    model.maxRadius = 3;
    model.TakePickedRadius(c.maximum, &c.picked);
    EXPECT_FLOAT_EQ(c.maximum ? model.maxRadius : model.minRadius, c.expected);
    EXPECT_FLOAT_EQ(c.maximum ? model.minRadius : model.maxRadius, 3) << "the other bound stays";
  }
}

TEST(SelectHoles, UpdateFollowsTheRangeFlagAndLocation) {
  // Logs the calls in order, so the comparisons below also fix the sequence and catch a control
  // updated twice or left out.
  struct Recording : PageControls {
    std::vector<std::string> calls;
    void SetChecked(const char *c, bool on) override { calls.push_back(std::string("check ") + c + (on ? "+" : "-")); }
    void EnableControl(const char *c, bool on) override { calls.push_back(std::string("enable ") + c + (on ? "+" : "-")); }
    void SetModified() override { calls.push_back("modified"); }
  };
  SelectByGeomModel model;
  model.ToggleRange();
  model.SetLocation(HOLE_LOCATION_COPLANAR);
  Recording on;
  model.UpdateControls(&on);
  EXPECT_EQ(on.calls, (std::vector<std::string>{"check 1594+", "enable 1600+", "enable 1601+", "enable 1604+",
                                                 "enable 1570+", "enable 1571+", "enable 1605+", "check 1048-",
                                                 "check 1049+", "modified"}));
  // The same model is switched back, so each control that was turned on has to be turned off
  // explicitly.
  model.ToggleRange();
  model.SetLocation(HOLE_LOCATION_ENTIRE_MODEL);
  Recording off;
  model.UpdateControls(&off);
  EXPECT_EQ(off.calls, (std::vector<std::string>{"check 1594-", "enable 1600-", "enable 1601-", "enable 1604-",
                                                  "enable 1570-", "enable 1571-", "enable 1605-", "check 1048+",
                                                  "check 1049-", "modified"}));
}

// The selection manager carries the settings from one model to the next; the models share nothing
// else.
TEST(SelectHoles, TheSettingsAreShownAgainNextTime) {
  CSelectionMan selection(true);   // an inch document
  SelectByGeomModel first;
  first.Init(selection, UNIT_MODE_INCH);
  EXPECT_FLOAT_EQ(first.maxRadius, 1.0f);
  EXPECT_FLOAT_EQ(first.unitStep, 0.1f);
  // ReadText returns an empty string on success and the message to show on failure. Its flag picks
  // the bound: true for the maximum.
  ASSERT_EQ(first.ReadText(false, "0.25"), "");
  ASSERT_EQ(first.ReadText(true, "0.75"), "");
  EXPECT_EQ(first.ReadText(true, "abc"), kEnterNumberText);
  EXPECT_FLOAT_EQ(first.maxRadius, 0.75f) << "an unreadable text keeps the member";
  first.ToggleRange();
  first.SetLocation(HOLE_LOCATION_COPLANAR);
  // Until this call the edits live only in the first model, and the second would start from the
  // old values.
  first.WriteBack(&selection);

  SelectByGeomModel next;
  next.Init(selection, UNIT_MODE_INCH);
  EXPECT_FLOAT_EQ(next.minRadius, 0.25f);
  EXPECT_FLOAT_EQ(next.maxRadius, 0.75f);
  EXPECT_EQ(next.useRange, 1);
  EXPECT_EQ(next.location, HOLE_LOCATION_COPLANAR);
  EXPECT_EQ(next.Text(false), "0.25");
  EXPECT_EQ(next.Text(true), "0.75");
}

}  // namespace
