// The operation pages of the finishing, follow-curve, grooving, threading and parting-off sheets
// headless: depth sliders and arrows, the groove step-over modes, the derived thread values and
// cycle choices, the part-off dwell and multiple depth, and what the sheets store at Generate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "dialogs/TurnOperationPages.h"
#include "dialogs/TurnSheetPages.h"
#include "managers/MopRequest.h"

namespace {

// Keeps a request together with the two parameter blocks it points at. The pointers refer to this
// object's own members, so copying a Request would leave the copy pointing into the source. The
// tests therefore build each one in place, also the one that plays the sheet's working copy.
struct Request {
  TurnCutParams cut{};
  TurnEngRetParams engRet{};
  MopRequest request{};
  explicit Request(int command, int approach = TURN_APPROACH_OUTER) {
    cut.approachType = approach;
    request.commandId = command;
    request.turnCut = &cut;
    request.turnEngRet = &engRet;
  }
};

// Plays the window's edits: a listed control gives the typed text, any other gives what the model
// itself shows, so a test names only the edits it changes. The map and the function are captured
// by value, which lets callers pass temporaries. A model that `shown` refers to must still outlive
// the result.
TurnTextOf textsOf(const std::map<int, std::string> &texts, const std::function<std::string(int)> &shown) {
  return [texts, shown](int id) {
    auto it = texts.find(id);
    return it != texts.end() ? it->second : shown(id);
  };
}

// --- depth sliders and arrows ---

TEST(TurnCutControlTest, SliderIsTheTruncatedTenthsOfTheTotal) {
  struct Case {
    float perCut, total;
    int slider;
  };
  // The position is 10 * perCut / total, cut to a whole number and held within 0 to 10: 0.1 of 0.4
  // is 2.5 and gives 2, and 0.9 of 0.5 is 18 and gives 10. A total of 0 gives 0, so no division by
  // zero takes place.
  const Case cases[] = {
      {0.1f, 0.5f, 2}, {0.5f, 0.5f, 10}, {0.25f, 0.5f, 5}, {0.1f, 0.4f, 2},   // 2.5 truncated
      {0.3f, 0.0f, 0},                                                          // a total of 0
      {0.9f, 0.5f, 10},                                                         // at most 10
      {0.0f, 0.5f, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TurnCutControl::SliderOf(c.perCut, c.total), c.slider) << c.perCut << "/" << c.total;
}

TEST(TurnCutControlTest, ReleaseSetsTenthsOfTheTotal) {
  TurnCutControl d;
  d.total = 0.5f;
  d.perCut = 0.1f;
  d.SetSlider();
  EXPECT_EQ(d.slider, 2);
  // The opposite direction of SetSlider: position 5 sets the depth per cut to 5 tenths of 0.5,
  // which is 0.25. The total is not changed.
  d.Release(5);
  EXPECT_FLOAT_EQ(d.perCut, 0.25f);
  EXPECT_EQ(d.slider, 5);
  d.Release(0);
  EXPECT_EQ(d.perCut, 0.0f);
}

TEST(TurnCutControlTest, ArrowsKeepPerCutWithinTheTotalAndFloorAtZero) {
  struct Case {
    const char *name;
    float total, perCut;
    bool totalArrow, up;
    float totalAfter, perCutAfter;
    int slider;
  };
  // Each arrow moves its value by 0.1 and then sets the slider again. A raised total lowers the
  // slider, since 0.1 of 0.6 is 1.67 and gives 1. At equal values neither the total can go down
  // nor the depth per cut up, which keeps perCut <= total. A step that would pass below 0 ends at
  // 0.
  const Case cases[] = {
      {"total up", 0.5f, 0.1f, true, true, 0.6f, 0.1f, 1},
      {"total down", 0.5f, 0.1f, true, false, 0.4f, 0.1f, 2},
      {"total down at equal values does nothing", 0.5f, 0.5f, true, false, 0.5f, 0.5f, 10},
      {"total down floors at 0", 0.05f, 0.0f, true, false, 0.0f, 0.0f, 0},
      {"total 0 up gives 0.1", 0.0f, 0.0f, true, true, 0.1f, 0.0f, 0},
      {"per cut up", 0.5f, 0.1f, false, true, 0.5f, 0.2f, 4},
      {"per cut up at equal values does nothing", 0.5f, 0.5f, false, true, 0.5f, 0.5f, 10},
      {"per cut down", 0.5f, 0.3f, false, false, 0.5f, 0.2f, 4},
      {"per cut down floors at 0", 0.5f, 0.05f, false, false, 0.5f, 0.0f, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TurnCutControl d;
    d.total = c.total;
    d.perCut = c.perCut;
    if (c.totalArrow) d.SpinTotal(c.up);
    else d.SpinPerCut(c.up);
    // The steps are done in float, so the sums are compared with a tolerance, but the slider must
    // match exactly.
    EXPECT_NEAR(d.total, c.totalAfter, 1e-6);
    EXPECT_NEAR(d.perCut, c.perCutAfter, 1e-6);
    EXPECT_EQ(d.slider, c.slider);
  }
}

// --- finishing page ---

TEST(TurnFinishPage, MultiplePassesEnablesTheControlsAndStoredValuesStay) {
  Request r(TURN_CMD_FINISH);
  r.cut.finishTotalDepth = 0.5;
  r.cut.finishDepthPerCut = 0.1;
  r.cut.multiplePasses = 1;
  r.cut.zigZag = 1;
  TurnFinishPageModel m;
  m.Load(&r.cut);
  m.Update();
  EXPECT_TRUE(m.controlsEnabled);
  EXPECT_EQ(m.depth.slider, 2);
  EXPECT_EQ(m.picture, 636) << "no copy: outer diameter, zig-zag";
  // The click flips the choice and refreshes the enabled state by itself.
  m.Click(TurnFinishPageModel::ID_MULTIPLE);
  EXPECT_FALSE(m.controlsEnabled);
  TurnCutParams out = r.cut;
  // Switching multiple passes off clears only its flag. The depths are still stored although their
  // controls are disabled, so switching it on again finds them.
  m.Store(&out);
  EXPECT_EQ(out.multiplePasses, 0);
  EXPECT_EQ(out.zigZag, 1);
  EXPECT_EQ(out.finishTotalDepth, 0.5);
  // The page holds floats, so 0.1 comes back as double(0.1f), while 0.5 is exact in both types.
  EXPECT_EQ(out.finishDepthPerCut, double(0.1f));
}

TEST(TurnFinishPage, PictureByTheCopysApproachAndZigZag) {
  struct Case {
    int approach, zigZag, picture;
  };
  // For approaches 0, 1 and 2, zig-zag adds 2 to the picture id. Approach 7 expects 634 even with
  // zig-zag on: that is the picture of the first update, not 636, which an outer-diameter approach
  // would give.
  const Case cases[] = {{0, 0, 634}, {0, 1, 636}, {1, 0, 642}, {1, 1, 644}, {2, 0, 639}, {2, 1, 641},
                        {7, 1, 634}};   // another approach leaves the picture
  for (const Case &c : cases) {
    SCOPED_TRACE(c.approach * 10 + c.zigZag);
    Request copy(TURN_CMD_FINISH, TURN_APPROACH_OUTER);
    TurnFinishPageModel m;
    m.SetCopy(&copy.request);
    // This first update sets 634, which gives the row with the unknown approach a picture to keep.
    m.Update();   // outer diameter first
    // The model holds a pointer to the request, so a change made here is seen at the next Update
    // without calling SetCopy again.
    copy.cut.approachType = c.approach;
    m.zigZag = c.zigZag;
    m.Update();
    EXPECT_EQ(m.picture, c.picture);
  }
}

TEST(TurnFinishPage, EditsAreReadAndTheSliderFollowsWhenAnEditIsLeft) {
  TurnFinishPageModel m;
  m.depth.total = 1;
  m.depth.perCut = 0.1f;
  const auto shown = [&](int id) { return m.Text(id); };
  // Only the depth per cut is typed; the other controls hand back the model's own texts.
  const TurnExchange r = m.Exchange(textsOf({{TurnFinishPageModel::ID_PER_CUT, "0.35"}}, shown));
  ASSERT_TRUE(r.ok());
  // Leaving the edit brings the slider in line with the typed value: 0.35 of 1 is 3.5, which is
  // cut to 3.
  m.LeaveEdit();
  EXPECT_EQ(m.depth.slider, 3);
  // The refused text leaves the total at its old value, and the result names the control to go
  // back to.
  const TurnExchange bad = m.Exchange(textsOf({{TurnFinishPageModel::ID_TOTAL, "x"}}, shown));
  EXPECT_EQ(bad.control, TurnFinishPageModel::ID_TOTAL);
  EXPECT_EQ(bad.message, "Please enter a number.");
  EXPECT_EQ(m.depth.total, 1.0f);
}

// --- follow-curve page ---

TEST(TurnFollowCurvePage, ApproachListOffersEveryDirectionToThreadGrooveAndPartOffInserts) {
  struct Case {
    int orientation, kind;
    size_t count;
  };
  // The insert kind goes before the orientation: thread, groove and part-off inserts get all three
  // approaches. For the others the orientation limits the list, to one entry for the diamond with
  // orientation 1 and two for the triangular insert with orientation 0.
  const Case cases[] = {
      {1, TURN_INSERT_DIAMOND, 1},   {1, TURN_INSERT_LT_THREAD, 3}, {1, TURN_INSERT_THREAD, 3},
      {2, TURN_INSERT_GROOVE, 3},    {2, TURN_INSERT_GROOVE_ROUND, 3}, {3, TURN_INSERT_PART_OFF, 3},
      {0, TURN_INSERT_TRIANGULAR, 2},
  };
  for (const Case &c : cases) {
    TurnTool tool{};
    tool.orientation = c.orientation;
    tool.insertKind = c.kind;
    EXPECT_EQ(TurnFollowCurveApproachItems(&tool).size(), c.count) << c.kind;
  }
  // Without a tool there is nothing to limit the list, so all three approaches are offered.
  EXPECT_EQ(TurnFollowCurveApproachItems(nullptr).size(), 3u);
}

TEST(TurnFollowCurvePage, UpdateWritesTheElevenFieldsIntoTheCopyAndAnApproachChangeAsksForResync) {
  Request r(TURN_CMD_FOLLOW_CURVE, TURN_APPROACH_OUTER);
  r.cut.useContainment = 1;
  r.cut.containX1 = 4, r.cut.containZ1 = -1, r.cut.containX2 = 5, r.cut.containZ2 = -6;
  r.cut.finishTotalDepth = 0.5, r.cut.finishDepthPerCut = 0.25, r.cut.multiplePasses = 1;
  // The working copy starts with zeroed cut values, so whatever is found in it later was written
  // by the page.
  Request copy(TURN_CMD_FOLLOW_CURVE, TURN_APPROACH_OUTER);
  TurnFollowCurvePageModel m;
  m.Load(&r.cut, nullptr);
  m.SetCopy(&copy.request);
  // Creating the window also runs the update: the pictures and the slider are set (0.25 of 0.5
  // gives 5), and the page's values go into the copy.
  m.CreateWindow();
  EXPECT_EQ(m.approachPicture, 647);
  EXPECT_EQ(m.cutPicture, 634);
  EXPECT_TRUE(m.coordinatesEnabled);
  EXPECT_EQ(m.depth.slider, 5);
  EXPECT_EQ(copy.cut.containZ2, -6);
  EXPECT_EQ(copy.cut.finishDepthPerCut, 0.25);

  // Returns true only when the approach really changes, which tells the caller whether a resync is
  // needed. The copy and both pictures are already up to date when it returns.
  EXPECT_TRUE(m.SelectApproach(2));
  EXPECT_EQ(copy.cut.approachType, TURN_APPROACH_FACE);
  EXPECT_EQ(m.approachPicture, 648);
  EXPECT_EQ(m.cutPicture, 639);
  EXPECT_FALSE(m.SelectApproach(2)) << "the same approach again";
  // Containment was on, so the click switches it off, disables the coordinates and writes the flag
  // to the copy at once.
  m.Click(TurnFollowCurvePageModel::ID_CONTAIN);
  EXPECT_FALSE(m.coordinatesEnabled);
  EXPECT_EQ(copy.cut.useContainment, 0);

  // A pick sets both points and derives no cut direction.
  copy.cut.cutDirection = 0;
  m.StartPick();
  const Point3 first{3, 0, -2}, second{3, 0, -9};
  // The first point becomes the start and the second the end. The direction is preset to 0 above,
  // so a derived one would show.
  m.Restore(&first, &second);
  EXPECT_EQ(m.containStartZ, -2);
  EXPECT_EQ(m.containEndZ, -9);
  EXPECT_EQ(copy.cut.cutDirection, 0);
  // Coordinate arrows floor at 0.
  m.containStartX = 0.05;
  m.Spin(TurnFollowCurvePageModel::ID_START_X_SPIN, false);
  EXPECT_EQ(m.containStartX, 0);
}

// --- groove pages ---

TEST(TurnGrooveRoughPage, StepOverModesAndStoringAnOddModeBack) {
  struct Case {
    int mode;
    int checked;
  };
  // Modes other than 0 and 1 show the steps radio, so mode 5 looks like mode 2 in the window. The
  // page keeps the loaded number apart from the radio, and opening and storing the sheet does not
  // turn 5 into 2.
  const Case cases[] = {{0, TurnGrooveRoughPageModel::ID_PERCENT_MODE},
                        {1, TurnGrooveRoughPageModel::ID_DISTANCE_MODE},
                        {2, TurnGrooveRoughPageModel::ID_STEPS_MODE},
                        {5, TurnGrooveRoughPageModel::ID_STEPS_MODE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    Request r(TURN_CMD_GROOVE_ROUGH);
    r.cut.grooveStepOverMode = c.mode;
    TurnGrooveRoughPageModel m;
    m.Load(&r.cut);
    m.CreateWindow();
    EXPECT_EQ(m.stepOverChecked, c.checked);
    TurnCutParams out{};
    m.Store(&out);
    EXPECT_EQ(out.grooveStepOverMode, c.mode) << "stored back unchanged";
  }
  Request r(TURN_CMD_GROOVE_ROUGH);
  r.cut.grooveStepOverMode = 5;
  TurnGrooveRoughPageModel m;
  m.Load(&r.cut);
  m.CreateWindow();
  // The steps radio is already checked, yet the click counts as a choice and replaces the loaded
  // 5.
  m.Click(TurnGrooveRoughPageModel::ID_STEPS_MODE);
  TurnCutParams out{};
  m.Store(&out);
  EXPECT_EQ(out.grooveStepOverMode, 2) << "a click takes the radio's mode";
}

TEST(TurnGrooveRoughPage, DirectionPicturesOverlapAndActivation) {
  Request r(TURN_CMD_GROOVE_ROUGH, TURN_APPROACH_OUTER);
  r.cut.cutDirection = 0;
  TurnGrooveRoughPageModel m;
  m.Load(&r.cut);
  m.CreateWindow();
  EXPECT_EQ(m.picture, 770);
  EXPECT_TRUE(m.overlapEnabled);
  // Direction 0 has an overlap and direction 1 has none, so the choice changes the enabled state
  // together with the picture.
  m.SelectDirection(1);
  EXPECT_EQ(m.cutDirection, 1);
  EXPECT_EQ(m.picture, 701) << "uni-directional, outer diameter";
  EXPECT_FALSE(m.overlapEnabled);
  // The groove page has no approach control of its own; the value is handed in when the page
  // becomes active, and the picture follows: 704 for inner, 710 for face.
  m.Activate(TURN_APPROACH_INNER);   // the global page's approach
  EXPECT_EQ(m.picture, 704);
  m.Activate(5);                      // any other value counts as face
  EXPECT_EQ(m.picture, 710);
}

TEST(TurnGrooveRoughPage, ArrowsAndTopOfCutPick) {
  struct Case {
    int spin;
    // A pointer to the member lets one loop set and read whichever value the arrow moves.
    float TurnGrooveRoughPageModel::*member;
    float before;
    bool up;
    float after;
  };
  using M = TurnGrooveRoughPageModel;
  // The percentage moves by 1, the other values here by 0.1. A step that would reach 0 or less
  // ends at the floor instead, 1 for the percentage and 0.1 for the rest: 1.0 down stays 1.0, and
  // 0.05 down even rises to 0.1. The percentage can still end below 1, because 1.5 - 1 = 0.5 is
  // above 0.
  const Case cases[] = {
      {M::ID_PERCENT_SPIN, &M::stepOverPercent, 1.5f, false, 0.5f},
      {M::ID_PERCENT_SPIN, &M::stepOverPercent, 1.0f, false, 1.0f},
      {M::ID_PERCENT_SPIN, &M::stepOverPercent, 1.0f, true, 2.0f},
      {M::ID_TOP_SPIN, &M::topOfCut, 0.1f, false, 0.1f},
      {M::ID_DISTANCE_SPIN, &M::stepOverDistance, 0.3f, false, 0.2f},
      {M::ID_OVERLAP_SPIN, &M::overlap, 0.05f, false, 0.1f},
      {M::ID_FIRST_SPIN, &M::firstPlunge, 0.5f, true, 0.6f},
      {M::ID_NEXT_SPIN, &M::nextPlunge, 0.1f, false, 0.1f},
  };
  for (const Case &c : cases) {
    M m;
    m.*c.member = c.before;
    ASSERT_TRUE(m.Spin(c.spin, c.up));
    EXPECT_NEAR(m.*c.member, c.after, 1e-6) << c.spin << " from " << c.before;
  }
  M m;
  // The number of steps has a floor of 1.
  m.stepCount = 1;
  m.Spin(M::ID_STEPS_SPIN, false);
  EXPECT_EQ(m.stepCount, 1);

  const Point3 picked{4, 0, -7};
  // The approach decides which coordinate of the picked point is used: X for outer and inner, Z
  // for face. Approach 3 leaves the preset 9, although the pictures treat unknown approaches as
  // face. A pick may also give a negative top of cut, which the arrows can't reach.
  for (auto [approach, top] : {std::pair{0, 4.0f}, std::pair{1, 4.0f}, std::pair{2, -7.0f}, std::pair{3, 9.0f}}) {
    M pick;
    pick.topOfCut = 9;
    // The approach must be set before the point comes back, since Restore uses it to choose the
    // coordinate.
    pick.Activate(approach);
    pick.StartPick();
    pick.Restore(&picked);
    EXPECT_EQ(pick.topOfCut, top) << approach;
  }
}

TEST(TurnGrooveFinishPage, SliderPicturesAndArrows) {
  Request r(TURN_CMD_GROOVE_FINISH);
  r.cut.grooveTotalWidth = 0.4;
  r.cut.grooveStepPerCut = 0.1;
  r.cut.multiplePasses = 1;
  // The copy has the inner approach and the loaded request the outer one, so picture 789 shows
  // that the page goes by the copy.
  Request copy(TURN_CMD_GROOVE_FINISH, TURN_APPROACH_INNER);
  TurnGrooveFinishPageModel m;
  m.Load(&r.cut);
  m.SetCopy(&copy.request);
  m.Update();
  EXPECT_EQ(m.width.slider, 2) << "2.5 truncated";
  EXPECT_EQ(m.picture, 789);
  m.Click(TurnGrooveFinishPageModel::ID_ZIGZAG);
  EXPECT_EQ(m.picture, 791);
  // An approach that is neither outer nor inner counts as face here, whereas the finishing page
  // keeps its old picture for one.
  copy.cut.approachType = 6;
  m.Update();
  EXPECT_EQ(m.picture, 788) << "face with zig-zag";
  // Position 5 is 5 tenths of the total width 0.4, so the step becomes 0.2.
  m.ReleaseSlider(5);
  EXPECT_FLOAT_EQ(m.width.perCut, 0.2f);
  // With the step equal to the total width, the width arrow may not go down, as that would leave a
  // step wider than the total.
  m.width.perCut = 0.4f;
  m.Spin(TurnGrooveFinishPageModel::ID_WIDTH_SPIN, false);
  EXPECT_FLOAT_EQ(m.width.total, 0.4f) << "not above the step";
  m.Click(TurnGrooveFinishPageModel::ID_MULTIPLE);
  EXPECT_FALSE(m.controlsEnabled);
  TurnCutParams out{};
  m.Store(&out);
  EXPECT_EQ(out.multiplePasses, 0);
  EXPECT_EQ(out.zigZag, 1);
  // The step is stored although multiple passes is off.
  EXPECT_EQ(out.grooveStepPerCut, double(0.4f));
}

// --- threading ---

TEST(TurnThreadPage, DerivedValues) {
  struct Case {
    const char *name;
    float startZ, startX, endZ, endX;
    double taper, length;
  };
  // The length is the straight distance between the two points and the taper is the angle of that
  // line to the Z axis: 2 along Z and 0.2 along X give sqrt(4.04) = 2.00998 and atan(0.1) = 5.7106
  // degrees. Both are positive whichever end comes first. When the Z values nearly meet, the taper
  // is 0 and the length is the Z distance alone, so the X difference of 2 in the last row is left
  // out.
  const Case cases[] = {
      {"straight", 0, 1, -2, 1, 0, 2},
      {"tapered", 0, 1, -2, 1.2f, 5.710593, 2.009975},
      {"tapered the other way", -2, 1.2f, 0, 1, 5.710593, 2.009975},
      {"start and end Z closer than the threshold", 0, 1, -0.0005f, 3, 0, 0.0005},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TurnThreadPageModel m;
    m.startZ = c.startZ, m.startX = c.startX, m.endZ = c.endZ, m.endX = c.endX;
    m.ComputeDependent();
    EXPECT_NEAR(m.taperAngle, c.taper, 1e-4);
    EXPECT_NEAR(m.threadLength, c.length, 1e-5);
    // The major diameter comes from the start X alone; the end X of a tapered thread does not
    // count.
    EXPECT_EQ(m.majorDiameter, 2 * c.startX);
  }
}

TEST(TurnThreadPage, LoadingFillsTheStartFromTheDiameterAndTheEndFromTheLength) {
  struct Case {
    const char *name;
    double startX, major, startZ, endZ, endX, length;
    float loadedStartX, loadedEndZ, loadedEndX;
  };
  // The stored points come first and the thread values only fill gaps. A start X of 0 or less is
  // replaced by half the major diameter, so 3 gives 1.5. If both Z values are equal, the end is
  // put one thread length after the start, -1 + 1.5 = 0.5, and the end X becomes the start X,
  // which drops the stored 7. In the last row the diameter 9 and the length 1.5 are ignored.
  const Case cases[] = {
      {"start X from the major diameter", 0, 2, 0, -3, 1.5, 0, 1, -3, 1.5f},
      {"a negative start X too", -1, 3, 0, -3, 1.5, 0, 1.5f, -3, 1.5f},
      {"the end from the thread length", 1.2, 0, -1, -1, 7, 1.5, 1.2f, 0.5f, 1.2f},
      {"both given", 1.2, 9, 0, -2, 1, 1.5, 1.2f, -2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TurnCutParams cut{};
    cut.containX1 = c.startX;
    cut.threadMajorDiameter = c.major;
    cut.containZ1 = c.startZ;
    cut.containZ2 = c.endZ;
    cut.containX2 = c.endX;
    cut.threadLength = c.length;
    TurnThreadPageModel m;
    m.Load(&cut);
    EXPECT_FLOAT_EQ(m.startX, c.loadedStartX);
    EXPECT_FLOAT_EQ(m.endZ, c.loadedEndZ);
    EXPECT_FLOAT_EQ(m.endX, c.loadedEndX);
    TurnCutParams out{};
    m.Store(&out);
    // The diameter is stored from the loaded start X, so the last row stores about 2.4 and not the
    // 9 that it was given.
    EXPECT_DOUBLE_EQ(out.threadMajorDiameter, 2.0 * double(c.loadedStartX));
    // Threading has no containment choice: storing always sets the flag, here into a block that
    // was all zero.
    EXPECT_EQ(out.useContainment, 1);
    EXPECT_EQ(out.threadFlag428, 1);
  }
}

TEST(TurnThreadPage, UpdateWritesTheCopyAndTheTypeAndHandChoices) {
  Request r(TURN_CMD_THREAD, 0);
  r.cut.containX1 = 1, r.cut.containZ1 = 0, r.cut.containX2 = 1, r.cut.containZ2 = -2;
  r.cut.threadHand = -1;
  r.cut.threadPitch = 0.2;
  Request copy(TURN_CMD_THREAD, 0);
  TurnThreadPageModel m;
  m.Load(&r.cut);
  m.SetCopy(&copy.request);
  // Before this the copy holds zeros. The update derives the length from the Z values 0 and -2 and
  // writes it with the points. Hand -1 checks the right-hand radio.
  m.Update();
  EXPECT_EQ(m.typeIndex, 0);
  EXPECT_TRUE(m.rightChecked);
  EXPECT_EQ(m.picture, 700);
  EXPECT_EQ(copy.cut.threadLength, 2);
  EXPECT_EQ(copy.cut.useContainment, 1);
  // The type is the approach under another name: choosing item 1 writes approachType 1 into the
  // copy and changes the picture.
  m.SelectType(1);
  EXPECT_EQ(m.picture, 725);
  EXPECT_EQ(copy.cut.approachType, 1);
  m.SelectType(-1);
  EXPECT_EQ(m.threadType, 1) << "no item keeps the type";
  m.Click(TurnThreadPageModel::ID_LEFT);
  EXPECT_EQ(copy.cut.threadHand, 1);
  // Point arrows derive again; they do not write the copy (no update).
  m.Spin(TurnThreadPageModel::ID_END_X_SPIN, true);
  EXPECT_NEAR(m.taperAngle, 2.8624, 1e-3);
  EXPECT_EQ(copy.cut.threadTaperAngle, 0);
  m.threadDepth = 0.1f;
  // The thread depth has a floor of 0.1, not 0.
  m.Spin(TurnThreadPageModel::ID_DEPTH_SPIN, false);
  EXPECT_FLOAT_EQ(m.threadDepth, 0.1f);
  // A pick takes both points and derives.
  m.StartPick();
  const Point3 a{2, 0, 0}, b{2, 0, -5};
  // Both points have X 2, so the length is the Z distance 5 and the major diameter is 4.
  m.Restore(&a, &b);
  EXPECT_EQ(m.threadLength, 5);
  EXPECT_EQ(m.majorDiameter, 4);
}

TEST(TurnThreadCutPage, FirstPassDefaultAndStoredFlags) {
  struct Case {
    double firstPass;
    float loaded;
  };
  // A first pass of 0, or one as small as 1e-7, counts as not set and becomes 0.1. The 0.05 is
  // kept although it is below that default.
  const Case cases[] = {{0, 0.1f}, {1e-7, 0.1f}, {0.05, 0.05f}};
  for (const Case &c : cases) {
    TurnCutParams cut{};
    cut.threadFirstDepth = c.firstPass;
    cut.threadMajorDiameter = 2.0;
    cut.threadMinorDiameter = 1.5;
    // The 7s are neither of the values that Store writes, so the 1 and the 0 found later show that
    // the loaded flags are not carried through.
    cut.threadFlag420 = 7, cut.threadFlag436 = 7;
    TurnThreadCutPageModel m;
    m.Load(&cut);
    EXPECT_FLOAT_EQ(m.firstPassDepth, c.loaded) << c.firstPass;
    m.Store(&cut);
    EXPECT_EQ(cut.threadFlag420, 1);
    EXPECT_EQ(cut.threadFlag436, 0);
  }
}

TEST(TurnThreadCutPage, CycleChoicesEnableTheInfeedAndG76Values) {
  struct Case {
    int radio, cycle;
    bool enabled;
  };
  using M = TurnThreadCutPageModel;
  // Only the automatic cycle uses the infeed type and the G76 values; the box cycle and single
  // block disable both groups and show no picture, id 0.
  const Case cases[] = {{M::ID_AUTOMATIC, 0, true}, {M::ID_BOX_CYCLE, 1, false}, {M::ID_SINGLE_BLOCK, 2, false}};
  for (const Case &c : cases) {
    M m;
    m.infeedType = 2;
    m.minCutDepth = 0.3f;
    m.Click(c.radio);
    EXPECT_EQ(m.cycleType, c.cycle);
    // CycleRadio is the reverse of the click, from the stored cycle number to the radio that shows
    // it.
    EXPECT_EQ(M::CycleRadio(c.cycle), c.radio);
    EXPECT_EQ(m.infeedEnabled, c.enabled);
    EXPECT_EQ(m.g76Enabled, c.enabled);
    EXPECT_EQ(m.picture, c.enabled ? 809 : 0);
    TurnCutParams out{};
    // The disabled values are stored all the same, so going back to the automatic cycle later
    // finds them.
    m.Store(&out);
    EXPECT_EQ(out.threadCycle, c.cycle);
    EXPECT_EQ(out.threadInfeed, 2) << "still stored";
    EXPECT_EQ(out.threadMinDepth, double(0.3f));
  }
  M m;
  m.Click(M::ID_INFEED_DEPTH_BOTH);
  EXPECT_EQ(m.infeedType, 3);
  EXPECT_EQ(m.picture, 810);
}

TEST(TurnThreadCutPage, PullOutIsCappedAndArrowsFloor) {
  using M = TurnThreadCutPageModel;
  M m;
  // The cap is 9.9: 9.85 plus 0.1 would be 9.95 and is cut back. 9.8 plus 0.1 may land just beside
  // 9.9 in float, so the test allows a narrow band below the cap but nothing above it.
  for (float start : {9.9f, 9.85f, 9.8f}) {
    m.pullOut = start;
    m.Spin(M::ID_PULL_OUT_SPIN, true);
    EXPECT_LE(m.pullOut, 9.9f) << start;
    EXPECT_GE(m.pullOut, 9.89f) << start;
  }
  // At the cap itself the value must stay exactly the same, so repeated clicks don't make it
  // drift.
  m.pullOut = 9.9f;
  m.Spin(M::ID_PULL_OUT_SPIN, true);
  EXPECT_EQ(m.pullOut, 9.9f);
  m.pullOut = 0.1f;
  m.Spin(M::ID_PULL_OUT_SPIN, false);
  EXPECT_EQ(m.pullOut, 0.1f);
  m.springCuts = 1;
  m.Spin(M::ID_SPRING_SPIN, false);
  EXPECT_EQ(m.springCuts, 1);
  // Spring cuts are whole numbers. The "2.5" is refused and not cut to 2, with another message
  // than the one for the decimal fields.
  const TurnExchange r = m.Exchange(textsOf({{M::ID_SPRING, "2.5"}}, [&](int id) { return m.Text(id); }));
  EXPECT_EQ(r.control, M::ID_SPRING);
  EXPECT_EQ(r.message, "Please enter an integer.");
}

// --- parting off ---

TEST(TurnPartOffPage, DwellModeFromTheRadiosAndMultipleDepth) {
  struct Case {
    int loaded;
    int radio;   // checked by the update
    bool time, revolutions;
    int checkedInTheWindow;
    int exchanged;
  };
  using M = TurnPartOffPageModel;
  // The update goes from mode to radio, the exchange from the window's checked radio back to the
  // mode. Modes 0 to 2 come back the same. Mode 3 has no radio, so DwellRadio gives 0 and the
  // exchange turns the mode into -1: unlike the odd step-over mode of the groove page, it is lost
  // once the page is read.
  const Case cases[] = {
      {0, M::ID_OFF, false, false, 0, 0},
      {1, M::ID_TIME, true, false, 1, 1},
      {2, M::ID_REVOLUTIONS, false, true, 2, 2},
      {3, 0, false, false, -1, -1},   // no radio checked: -1
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.loaded);
    TurnCutParams cut{};
    cut.dwellMode = c.loaded;
    M m;
    m.Load(&cut);
    m.Update();
    EXPECT_EQ(M::DwellRadio(m.dwellMode), c.radio);
    EXPECT_EQ(m.timeEnabled, c.time);
    EXPECT_EQ(m.revolutionsEnabled, c.revolutions);
    EXPECT_EQ(m.picture, 768);
    ASSERT_TRUE(m.Exchange([&](int id) { return m.Text(id); }, c.checkedInTheWindow).ok());
    EXPECT_EQ(m.dwellMode, c.exchanged);
  }
  TurnCutParams cut{};
  cut.depthPerCutMode = 1;
  cut.depthPerCut = 0.3;
  cut.peckRetract = 0.2;
  M m;
  m.Load(&cut);
  m.Update();
  EXPECT_TRUE(m.peckEnabled);
  // The depth mode was loaded as 1, so this click switches it off and disables the peck values.
  m.Click(M::ID_MULTIPLE);
  EXPECT_FALSE(m.peckEnabled);
  // The click alone sets the dwell mode and enables the time edit, with no Update in between.
  m.Click(M::ID_TIME);
  EXPECT_TRUE(m.timeEnabled);
  TurnCutParams out{};
  m.Store(&out);
  EXPECT_EQ(out.depthPerCutMode, 0);
  EXPECT_EQ(out.depthPerCut, double(0.3f)) << "kept while off";
  EXPECT_EQ(out.peckRetract, double(0.2f));
  EXPECT_EQ(out.dwellMode, 1);
}

TEST(TurnPartOffPage, ArrowsFloorAtZeroCoordinatesIncluded) {
  using M = TurnPartOffPageModel;
  struct Case {
    int spin;
    float M::*member;
  };
  // These values may be 0, so 0.05 down ends at exactly 0 and the next step up gives 0.1. The
  // thread depth and the groove plunges stop at 0.1 instead.
  const Case cases[] = {{M::ID_STUB_SPIN, &M::stubRadius}, {M::ID_PECK_SPIN, &M::peckDistance},
                        {M::ID_RETRACT_SPIN, &M::peckRetract}, {M::ID_TIME_SPIN, &M::dwellTime},
                        {M::ID_REVOLUTIONS_SPIN, &M::dwellRevolutions}};
  for (const Case &c : cases) {
    M m;
    m.*c.member = 0.05f;
    m.Spin(c.spin, false);
    EXPECT_EQ(m.*c.member, 0.0f) << c.spin;
    m.Spin(c.spin, true);
    EXPECT_FLOAT_EQ(m.*c.member, 0.1f) << c.spin;
  }
  M m;
  m.StartPick();
  const Point3 picked{3, 0, -12.5};
  // Only the Z of the picked point is used, and it may be negative.
  m.Restore(&picked);
  EXPECT_EQ(m.partOffZ, -12.5);
  EXPECT_EQ(m.Text(M::ID_Z), "-12.5");
  // The floor at 0 holds for the arrow even when the value is far below it: one step down from
  // -12.5 jumps up to 0.
  m.Spin(M::ID_Z_SPIN, false);
  EXPECT_EQ(m.partOffZ, 0);
  // The first Restore ended the pick. A second one without StartPick is ignored, so a late point
  // can't overwrite the value.
  m.Restore(&picked);
  EXPECT_EQ(m.partOffZ, 0) << "no pick running";
}

// --- sheets ---

TEST(TurnOperationSheetPages, PagesBySheet) {
  struct Case {
    int command;
    bool global, finish, followCurve, grooveRough, grooveFinish, thread, partOff;
  };
  // The global page comes only with the roughing, finishing and two grooving sheets. The other
  // three sheets do without it, and their own page has to carry the approach where they need one.
  // Threading is the only sheet here with two pages of its own, which are present or absent
  // together.
  const Case cases[] = {
      {TURN_CMD_ROUGH, true, false, false, false, false, false, false},
      {TURN_CMD_FINISH, true, true, false, false, false, false, false},
      {TURN_CMD_GROOVE_ROUGH, true, false, false, true, false, false, false},
      {TURN_CMD_GROOVE_FINISH, true, false, false, false, true, false, false},
      {TURN_CMD_FOLLOW_CURVE, false, false, true, false, false, false, false},
      {TURN_CMD_THREAD, false, false, false, false, false, true, false},
      {TURN_CMD_PART_OFF, false, false, false, false, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    Request r(c.command);
    Request copy(c.command);
    // TurnSheetRowOf returns a pointer that is dereferenced at once, so the command must be one
    // that has a row. The row decides which pages exist, and the accessor of an absent page gives
    // null, which callers must check.
    TurnSheetPages pages(*TurnSheetRowOf(c.command), nullptr, &r.request, &copy.request);
    EXPECT_EQ(pages.Global() != nullptr, c.global);
    EXPECT_EQ(pages.Finish() != nullptr, c.finish);
    EXPECT_EQ(pages.FollowCurve() != nullptr, c.followCurve);
    EXPECT_EQ(pages.GrooveRough() != nullptr, c.grooveRough);
    EXPECT_EQ(pages.GrooveFinish() != nullptr, c.grooveFinish);
    EXPECT_EQ(pages.Thread() != nullptr, c.thread);
    EXPECT_EQ(pages.ThreadCut() != nullptr, c.thread);
    EXPECT_EQ(pages.PartOff() != nullptr, c.partOff);
  }
}

TEST(TurnOperationSheetPages, ThreadingGenerateAtOnceWritesTheFlagsAndTheDerivedValues) {
  Request r(TURN_CMD_THREAD);
  r.cut.containZ1 = 0, r.cut.containX1 = 1, r.cut.containZ2 = -2, r.cut.containX2 = 1.2;
  // The 9s and the 5s below are stale on purpose. If StorePages only passed the loaded values
  // through, they would still be there afterwards.
  r.cut.threadMajorDiameter = 9, r.cut.threadLength = 9, r.cut.threadTaperAngle = 9;
  r.cut.threadFlag420 = 5, r.cut.threadFlag428 = 5, r.cut.threadFlag436 = 5;
  r.cut.threadHand = 1;
  Request copy(TURN_CMD_THREAD);
  TurnSheetPages pages(*TurnSheetRowOf(TURN_CMD_THREAD), nullptr, &r.request, &copy.request);
  // No page window has been created and no update has run, so loading and storing alone must
  // derive the values.
  pages.StorePages();
  EXPECT_EQ(r.cut.useContainment, 1);
  EXPECT_EQ(r.cut.threadFlag420, 1);
  EXPECT_EQ(r.cut.threadFlag428, 1);
  EXPECT_EQ(r.cut.threadFlag436, 0);
  EXPECT_EQ(r.cut.threadMajorDiameter, 2);
  // The end X of 1.2 passes through float on the page, so the length and the taper are compared
  // with a tolerance, while the diameter 2 * 1 is exact.
  EXPECT_NEAR(r.cut.threadLength, 2.00998, 1e-5);
  EXPECT_NEAR(r.cut.threadTaperAngle, 5.7106, 1e-4);
  EXPECT_EQ(r.cut.threadHand, 1);
}

TEST(TurnOperationSheetPages, GrooveRoughActivationTakesTheGlobalPagesApproach) {
  Request r(TURN_CMD_GROOVE_ROUGH, TURN_APPROACH_OUTER);
  r.cut.cutDirection = 1;
  // The copy is built with the default approach, outer, the same as the request, so both pages
  // start from the same approach.
  Request copy(TURN_CMD_GROOVE_ROUGH);
  TurnSheetPages pages(*TurnSheetRowOf(TURN_CMD_GROOVE_ROUGH), nullptr, &r.request, &copy.request);
  pages.Global()->CreateWindow();
  pages.GrooveRough()->CreateWindow();
  EXPECT_EQ(pages.GrooveRough()->picture, 701);
  pages.Global()->SelectApproach(2);
  // The groove page learns of the new approach here, when it becomes active: its picture goes from
  // 701 for outer to 710 for face. After a change on the global page this call is needed before
  // the groove page is shown.
  pages.ActivateGrooveRough();
  EXPECT_EQ(pages.GrooveRough()->picture, 710);
  pages.StorePages();
  EXPECT_EQ(r.cut.approachType, TURN_APPROACH_FACE) << "stored by the global page, not the groove page";
}

}  // namespace
