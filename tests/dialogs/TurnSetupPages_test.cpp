// The lathe set-up pages: the machine page writes only on OK and only for a speed above 0, and
// Cancel gives the record back; the coordinate-system page moves the "MCS" origin live to the
// ends of the stock or part box along the frame's Z axis, takes a typed Z as (0, 0, Z), and
// Cancel writes back the frame of the opening.
#include "dialogs/TurnSetupPages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The four travel limits and the two tool change values all differ, so a value written to the
// wrong member shows up. The empty braces zero the rest, which leaves rotaryAxisA at (0, 0, 0)
// until a test sets it.
MachineDef lathe() {
  MachineDef m{};
  m.kind = 0;
  m.toolChangePoint = {100, 0, 200};
  m.travel = {-10, 0, -300, 150, 0, 50};
  m.maxRpm = 3000;
  m.spareValue = 1000;
  return m;
}

// Compares member by member, so padding between the members cannot make equal records differ. The
// points and the box are compared by their bytes, which makes 0.0 and -0.0 unequal: a restored
// record has to be an exact copy. A member added to MachineDef is not covered until it is added
// here.
bool same(const MachineDef &a, const MachineDef &b) {
  return a.kind == b.kind && a.maxRpm == b.maxRpm && a.spareValue == b.spareValue &&
         std::memcmp(&a.toolChangePoint, &b.toolChangePoint, sizeof a.toolChangePoint) == 0 &&
         std::memcmp(&a.travel, &b.travel, sizeof a.travel) == 0 &&
         std::memcmp(&a.rotaryAxisA, &b.rotaryAxisA, sizeof a.rotaryAxisA) == 0;
}

TEST(TurnMachineSetupPage, OkWritesTheSevenValuesOnlyForASpeedAboveZero) {
  const struct {
    const char *name;
    const char *rpm;
    bool written;
  } cases[] = {{"speed 4500", "4500", true}, {"speed 0", "0", false}, {"speed -10", "-10", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    MachineDef machine = lathe();
    // Copied before the page exists, so a write made by the page's constructor would be caught as
    // well.
    const MachineDef before = machine;
    ParamPageModel model(TurnMachineSetupFields());
    TurnMachineSetup page(&machine, &model);
    EXPECT_EQ(model.Text("1620"), "3000");
    EXPECT_EQ(model.Text("1619"), "100");
    // ReadText gives back an empty text when it accepts the input. "0" and "-10" are accepted here
    // as numbers, so their refusal has to come from OK.
    ASSERT_EQ(model.ReadText("1620", c.rpm), "");
    ASSERT_EQ(model.ReadText("1624", "-12.5"), "");
    ASSERT_EQ(model.ReadText("1632", "60"), "");
    // Nothing moves before OK.
    EXPECT_TRUE(same(machine, before));
    // OK writes everything or nothing: with speed 0 the valid limits -12.5 and 60 are held back
    // too, and the record still equals its copy.
    const int status = page.OK();
    if (c.written) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(machine.maxRpm, 4500);
      EXPECT_EQ(machine.travel.minX, -12.5);
      EXPECT_EQ(machine.travel.maxZ, 60);
      EXPECT_EQ(machine.toolChangePoint.y, 0) << "Y is not on the page";
    } else {
      EXPECT_EQ(status, TURN_SETUP_MSG_INVALID_INPUTS);
      EXPECT_TRUE(same(machine, before));
    }
  }
}

TEST(TurnMachineSetupPage, CancelAfterPickingNewLimitsRestoresTheRecord) {
  MachineDef machine = lathe();
  const MachineDef before = machine;
  ParamPageModel model(TurnMachineSetupFields());
  TurnMachineSetup page(&machine, &model);
  // The pick buttons take X and Z of the picked point into their pair.
  model.Pick("1629", {-20, 5, -350});
  model.Pick("1634", {180, 5, 75});
  model.Pick("1622", {120, 5, 250});
  EXPECT_EQ(model.Get("minX"), -20);
  EXPECT_EQ(model.Get("minZ"), -350);
  EXPECT_EQ(model.Get("maxX"), 180);
  EXPECT_EQ(model.Get("maxZ"), 75);
  EXPECT_EQ(model.Get("changeZ"), 250);
  // Something else changed the record meanwhile: Cancel still gives the opening's copy back.
  machine.travel.minX = 99;
  // Cancel writes the whole saved record over the current one. It does not merely skip the picked
  // values, so the 99 set from outside turns back into -10.
  page.Cancel();
  EXPECT_TRUE(same(machine, before));
  EXPECT_EQ(page.Saved().travel.minX, -10);
}

TEST(TurnMachineSetupPage, ArrowsStepTheSpeedByTenAndLengthsByATenth) {
  MachineDef machine = lathe();
  ParamPageModel model(TurnMachineSetupFields());
  TurnMachineSetup page(&machine, &model);
  ASSERT_TRUE(model.Spin("1626", true));
  EXPECT_EQ(model.Get("rpm"), 3010);
  ASSERT_TRUE(model.Spin("1630", false));
  // Floats near 300 lie about 3e-5 apart, so the tolerance here has to be wider than the 1e-6 used
  // for the small value below.
  EXPECT_NEAR(model.Get("minZ"), -300.1, 1e-4);
  // No bounds: a limit goes below 0 and on.
  model.Set("maxX", 0.05);
  ASSERT_TRUE(model.Spin("1633", false));
  EXPECT_NEAR(model.Get("maxX"), -0.05, 1e-6);
}

// A recording "MCS" entry.
struct McsRecorder : TurnMcsTarget {
  // Starts as all zeros, so a test that expects a particular frame fails if nothing was written.
  PlaneFrame frame{};
  std::vector<int> hints;
  // Counts the calls, because writing the same frame twice would leave no trace in the frame
  // itself.
  int writes = 0;
  void SetMcsFrame(const PlaneFrame &f) override {
    frame = f;
    ++writes;
  }
  void UpdateViews(int hint) override { hints.push_back(hint); }
};

// The members are origin, X axis, Y axis and Z axis. With this frame the origin's Z equals the
// world Z of the chosen box face.
PlaneFrame identity() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }

// The order of the members matters, since C++ builds them as declared: logic takes the address of
// target, and model takes the hooks of logic. Moving model above logic would call Hooks() on an
// object not yet built.
struct McsPage {
  McsRecorder target;
  TurnSetMCS logic;
  ParamPageModel model;
  explicit McsPage(const TurnMcsInputs &in) : logic(in, &target), model(TurnSetMCSFields(), logic.Hooks()) {
    // Logic and model need each other, so the link back to the model is made last, when both
    // exist. The addresses handed out belong to this object, so a page should be built in place
    // and not copied.
    logic.Attach(&model);
  }
};

TEST(TurnSetMCSPage, BoxFacesMoveTheOriginAlongTheFrameZAxis) {
  TurnMcsInputs in;
  in.mcs = identity();
  in.hasStock = true;
  // A box is given as its lowest corner followed by its highest. Along Z the stock runs from 0 to
  // 50 and the part from 2 to 45, so the resulting origin alone tells which box and which face was
  // used.
  in.stock = {-30, -30, 0, 30, 30, 50};
  in.hasPart = true;
  in.part = {-25, -25, 2, 25, 25, 45};
  McsPage p(in);
  EXPECT_EQ(p.target.writes, 0) << "opening writes nothing";
  EXPECT_EQ(p.model.Get("mode"), TURN_MCS_PICK);
  EXPECT_EQ(p.model.Get("picture"), TURN_MCS_PICTURE_PICK);

  const struct {
    const char *name;
    const char *click;
    double z;
    int picture;
  } steps[] = {
      {"stock box, right most", "1350", 50, TURN_MCS_PICTURE_STOCK_RIGHT},
      {"left most", "2103", 0, TURN_MCS_PICTURE_STOCK_LEFT},
      {"part box, left most", "1344", 2, TURN_MCS_PICTURE_PART_LEFT},
      {"right most", "2104", 45, TURN_MCS_PICTURE_PART_RIGHT},
  };
  // The steps share one page and depend on their order. "2103" and "2104" choose a face of the box
  // clicked before them: "2103" gives 0 because the stock is chosen, "2104" gives 45 because the
  // part is.
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    p.model.Click(s.click);
    EXPECT_DOUBLE_EQ(p.target.frame.origin.z, s.z);
    // The cast to int drops the decimals, since std::to_string of the double 50 would give
    // "50.000000" while the edit shows "50".
    EXPECT_EQ(p.model.Text("1348"), std::to_string(int(s.z)));
    EXPECT_EQ(p.model.Get("picture"), s.picture);
    EXPECT_EQ(p.target.hints.back(), TURN_SETUP_HINT_REDRAW);
  }
  // Pick changes nothing but the controls.
  const int writes = p.target.writes;
  p.model.Click("1345");
  EXPECT_EQ(p.target.writes, writes);
  EXPECT_EQ(p.model.Get("picture"), TURN_MCS_PICTURE_PICK);
}

TEST(TurnSetMCSPage, ATiltedFrameMovesAlongItsOwnZAxis) {
  // The frame's Z axis is the world X axis, origin at (10, 0, 0).
  TurnMcsInputs in;
  // X cross Y gives Z here, so the frame is a proper right-handed one and only its direction is
  // unusual.
  in.mcs = {{10, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  in.hasStock = true;
  in.stock = {10, -5, -5, 60, 5, 5};
  McsPage p(in);
  p.model.Click("1350");
  // The right most face is the far end along the frame's own Z, which is world X = 60, a move of
  // 50 from the origin at 10. Using world Z instead would have given the box's 5.
  EXPECT_DOUBLE_EQ(p.target.frame.origin.x, 60);
  EXPECT_DOUBLE_EQ(p.target.frame.origin.z, 0);
  EXPECT_EQ(p.target.frame.zAxis.x, 1) << "the axes stay";
  EXPECT_EQ(p.target.frame.xAxis.z, -1);
}

TEST(TurnSetMCSPage, TypedSteppedAndPickedZGiveTheOriginOnTheAxis) {
  TurnMcsInputs in;
  // The origin starts off the axis at X 3 and Y 4, so that the zeros expected below can only come
  // from the typed Z replacing the whole origin.
  in.mcs = {{3, 4, 7}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  McsPage p(in);
  EXPECT_EQ(p.model.Text("1348"), "7");
  // Typed 12.5 and the edit left.
  ASSERT_TRUE(p.model.FocusLossChanges("1348", "12.5"));
  ASSERT_EQ(p.model.ReadText("1348", "12.5"), "");
  // Leaving an edit takes these steps in order: ask whether the text is a change, read it into the
  // model, then apply the bound member, after which the origin is checked.
  p.model.ApplyBound("1348");
  EXPECT_EQ(p.target.frame.origin.x, 0);
  EXPECT_EQ(p.target.frame.origin.y, 0);
  EXPECT_EQ(p.target.frame.origin.z, 12.5);
  // The arrow.
  ASSERT_TRUE(p.model.Spin("1337", true));
  EXPECT_NEAR(p.target.frame.origin.z, 12.6, 1e-6);
  // A picked point's Z, taken as the page takes it.
  p.model.Pick("1343", {5, 5, -3});
  // The pick supplies the number and TakeZ carries it to the origin. Only the -3 is used; the
  // picked X and Y of 5 are dropped and the origin stays on the axis.
  p.logic.TakeZ();
  EXPECT_EQ(p.target.frame.origin.z, -3);
  EXPECT_EQ(p.target.frame.origin.x, 0);
}

TEST(TurnSetMCSPage, CancelAfterSeveralChangesRestoresTheEntry) {
  TurnMcsInputs in;
  in.mcs = {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  in.hasStock = true;
  in.stock = {0, 0, 0, 10, 10, 20};
  McsPage p(in);
  p.model.Click("1350");
  p.model.Click("2103");
  p.model.Click("1345");
  ASSERT_TRUE(p.model.Spin("1337", false));
  p.logic.Cancel();
  // The clicks and the arrow have moved the origin off (1, 2, 3), so equal bytes mean that Cancel
  // wrote the opening frame back exactly, X and Y included.
  EXPECT_EQ(std::memcmp(&p.target.frame, &in.mcs, sizeof in.mcs), 0);
  EXPECT_EQ(p.target.hints.back(), TURN_SETUP_HINT_REDRAW);
}

TEST(TurnSetMCSPage, BoxesTheDocumentLacksCannotBeChosen) {
  TurnMcsInputs in;
  in.mcs = identity();
  McsPage p(in);
  struct Enabled : PageControls {
    // Reading an id that was never reported gives false through operator[], so the ids in the
    // EXPECT_FALSE lines must match the page's ids exactly.
    std::map<std::string, bool> on;
    void EnableControl(const char *c, bool e) override { on[c] = e; }
  } controls;
  p.model.UpdateControls(&controls);
  EXPECT_FALSE(controls.on["1350"]);
  EXPECT_FALSE(controls.on["1344"]);
  EXPECT_FALSE(controls.on["2103"]) << "the faces only for a box";
  EXPECT_TRUE(controls.on["1348"]);
  EXPECT_TRUE(controls.on["1343"]);
  // The click goes straight to the model, past the disabled state of the control, and must still
  // write nothing without a stock box.
  p.model.Click("1350");
  EXPECT_EQ(p.target.writes, 0);
}

TEST(MachineSetupPage, EveryChoiceGoesIntoTheRecordAtOnce) {
  MachineDef machine = lathe();
  // The axis is set before the page opens, because the page derives its choice from the record:
  // (1, 0, 0) is shown as MACHINE_AXIS_X.
  machine.rotaryAxisA = {1, 0, 0};
  MachineSetup logic(&machine);
  ParamPageModel model(MachineSetupFields(), logic.Hooks());
  logic.Attach(&model);
  EXPECT_EQ(model.Get("aAxis"), MACHINE_AXIS_X);
  model.Click("1049");
  EXPECT_EQ(machine.kind, 1);
  model.Click("1393");
  EXPECT_EQ(machine.rotaryAxisA.y, 1);
  // Choosing another axis replaces the whole direction: (1, 0, 0) becomes Y without leaving the
  // old X behind.
  EXPECT_EQ(machine.rotaryAxisA.x, 0);
  struct Enabled : PageControls {
    std::map<std::string, bool> on;
    void EnableControl(const char *c, bool e) override { on[c] = e; }
  } controls;
  model.UpdateControls(&controls);
  EXPECT_TRUE(controls.on["1626"]) << "fourth axis on a four-axis machine";
  EXPECT_FALSE(controls.on["1633"]) << "no fifth axis";
  EXPECT_FALSE(controls.on["1640"]) << "the direction only for Specify";
  model.Click("1394");
  ASSERT_EQ(model.ReadText("1642", "1"), "");
  ASSERT_EQ(model.ReadText("1640", "0"), "");
  ASSERT_EQ(model.ReadText("1641", "0"), "");
  // The clicks above reach the record by themselves, while the typed direction is checked only
  // after Apply, once all three numbers have been read.
  logic.Apply();
  EXPECT_EQ(machine.rotaryAxisA.z, 1);
  model.Click("1050");
  model.UpdateControls(&controls);
  EXPECT_TRUE(controls.on["1633"]);
  // The direction edits were disabled before "1394" was clicked. They are enabled now, and the
  // later change of machine kind does not undo that.
  EXPECT_TRUE(controls.on["1640"]);
}

}  // namespace
