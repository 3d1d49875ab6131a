// The settings commands' rules through fake dialogs: the unit switch's order, the clearance and
// feeds change tests, the tolerances, the preference values in and out, Load Feeds/Speeds'
// diameter.

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "app/DocPreferences.h"
#include "core/bs.h"

namespace {

// Stands in for the settings dialogs: it records what each one was offered, applies the edit a
// test supplies and returns answer, where 1 accepts and 0 cancels. Edits are applied even when
// answer is 0, so a cancel test fails if the command stores the dialog's values anyway.
struct FakeDialogs : PreferenceDialogs {
  std::vector<int> messages;
  int answer = 1;
  int opened = 0;
  // What the user does on each opening of a dialog (the index counts openings).
  std::function<void(int, ClearancePageValues *, ClearancePageValues *, ClearancePageValues *)> clearance;
  // Shared by TurnFeeds and LoadFeeds. When it is empty, the dialog hands the feeds back as they
  // came.
  std::function<void(MopFeeds *)> feeds;
  double spinStep = 0;
  double part = 0, hookup = 0, sampling = 0;
  int arcFlagSeen = -1, pointSeen = -1;
  int drillingSeen = -1;
  LoadFeedsInputs loadSeen;

  int Tolerances(double *p, double *h, double *s, double step) override {
    spinStep = step;
    // The offered values must be copied before the next statement overwrites them through the same
    // pointers.
    part = *p, hookup = *h, sampling = *s;
    *p = 0.005, *h = 2e-6, *s = 0.5;
    return answer;
  }
  int TurnClearances(ClearancePageValues *od, ClearancePageValues *id, ClearancePageValues *face) override {
    // The callback runs before the count goes up, so the first opening has index 0 and a reopening
    // after a refused value has index 1.
    if (clearance) clearance(opened, od, id, face);
    ++opened;
    return answer;
  }
  // Zeroes all three switches whatever the answer, so a cancelled call can be told from an
  // accepted one by looking at the settings.
  int CommandPreferences(int *m, int *r, int *d) override {
    *m = 0, *r = 0, *d = 0;
    return answer;
  }
  // Only looks at the two values and leaves them as offered, so what is stored afterwards is the
  // command's own conversion of an untouched flag.
  int MachiningPreferences(int *point, int *arcs) override {
    pointSeen = *point;
    arcFlagSeen = *arcs;
    return answer;
  }
  int TurnFeeds(int, MopFeeds *f, int drilling) override {
    drillingSeen = drilling;
    if (feeds) feeds(f);
    return answer;
  }
  int LoadFeeds(const LoadFeedsInputs &in, MopFeeds *f) override {
    loadSeen = in;
    if (feeds) feeds(f);
    return answer;
  }
  void Message(int id) override { messages.push_back(id); }
};

// Builds a record with stamp 7, a marker value: a stamp other than 7 afterwards means the command
// restamped the record.
ClearancePlane record(int mode, double absolute, double part, double stock) {
  ClearancePlane r{};
  r.stamp = 7;
  r.mode = mode;
  r.absolute = absolute;
  r.partDistance = part;
  r.stockDistance = stock;
  return r;
}

// The stored record is absolute 5, part distance 1, stock distance 2. Mode 3 compares the absolute
// value, mode 1 the part distance, mode 2 the stock distance and mode 0 none of them. The
// comparison has a tolerance somewhere between 1e-7 and 1e-5, and a changed mode counts even if
// the three values agree.
TEST(ClearanceControl, ChangeTestLooksOnlyAtTheValueTheModeUses) {
  struct Case {
    const char *name;
    int mode;
    ClearancePageValues page;
    bool changed;
  } cases[] = {
      {"absolute moved by 1e-7", 3, {3, 5 + 1e-7, 1, 2}, false},
      {"absolute moved by 1e-5", 3, {3, 5 + 1e-5, 1, 2}, true},
      {"part distance under mode 3", 3, {3, 5, 9, 2}, false},
      {"part distance under mode 1", 1, {1, 5, 1.5, 2}, true},
      {"stock distance under mode 1", 1, {1, 5, 1, 7}, false},
      {"stock distance under mode 2", 2, {2, 5, 1, 7}, true},
      {"automatic uses none", 0, {0, 50, 10, 20}, false},
      {"mode changed", 0, {1, 5, 1, 2}, true},
  };
  for (const Case &c : cases) EXPECT_EQ(PrefClearanceChanged(record(c.mode, 5, 1, 2), c.page), c.changed) << c.name;
}

// Separates storing from reporting: an edit of 1e-7 is below the change tolerance, so the command
// returns 0, yet the value is written and the stamps renewed. A return of 1 needs a change that
// the change test sees.
TEST(ClearanceControl, TinyChangeIsStoredAndRestampedWithoutAHint) {
  ClearancePlane od = record(3, 5, 1, 2), face = record(1, 5, 1, 2);
  FakeDialogs d;
  d.clearance = [](int, ClearancePageValues *o, ClearancePageValues *i, ClearancePageValues *f) {
    // A failed ASSERT returns from this lambda only, not from the test. It is here to stop the
    // dereference of o below.
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(i, nullptr);   // no inner-diameter record, no page
    ASSERT_NE(f, nullptr);
    o->absolute = 5 + 1e-7;
  };
  EXPECT_EQ(PrefEditTurnClearancePlanes(&od, nullptr, &face, &d), 0);
  EXPECT_DOUBLE_EQ(od.absolute, 5 + 1e-7);
  EXPECT_NE(od.stamp, 7);
  EXPECT_NE(face.stamp, 7);   // restamped even unchanged
  d.opened = 0;
  // Going from mode 3 to mode 2 is a change in itself, although the distances stay as they were.
  d.clearance = [](int, ClearancePageValues *o, ClearancePageValues *, ClearancePageValues *) { o->mode = 2; };
  EXPECT_EQ(PrefEditTurnClearancePlanes(&od, nullptr, &face, &d), 1);
  EXPECT_EQ(od.mode, 2);
}

// The first opening enters -1, which brings the message and a second opening; that one enters 3,
// which is accepted. The command returns 1 because part distance 1 became 3 under mode 1.
TEST(ClearanceControl, NegativeValuesReopenOnTheUnchangedRecordsAndCancelKeepsThem) {
  ClearancePlane od = record(1, 5, 1, 2), id = record(1, 5, 1, 2), face = record(1, 5, 1, 2);
  FakeDialogs d;
  std::vector<double> offered;
  d.clearance = [&](int n, ClearancePageValues *, ClearancePageValues *i, ClearancePageValues *) {
    offered.push_back(i->partDistance);
    i->partDistance = n == 0 ? -1 : 3;
  };
  EXPECT_EQ(PrefEditTurnClearancePlanes(&od, &id, &face, &d), 1);
  EXPECT_EQ(d.messages, std::vector<int>{PREF_MSG_BAD_CLEARANCE});
  // Both openings were offered 1. A command that reopened on the refused page would have offered 1
  // and then -1.
  EXPECT_EQ(offered, (std::vector<double>{1, 1}));
  EXPECT_DOUBLE_EQ(id.partDistance, 3);

  ClearancePlane keep = record(1, 5, 1, 2);
  d.answer = 0;
  d.clearance = [](int, ClearancePageValues *o, ClearancePageValues *, ClearancePageValues *) { o->mode = 3; };
  // Cancel returns -1, distinct from the 0 of an accepted edit without a relevant change. Mode and
  // stamp must both stay, so a cancel does not even restamp.
  EXPECT_EQ(PrefEditTurnClearancePlanes(&keep, nullptr, nullptr, &d), -1);
  EXPECT_EQ(keep.mode, 1);
  EXPECT_EQ(keep.stamp, 7);
}

// Speeds are compared as whole numbers: 1000.4 and 1000.9 both truncate to 1000 and count as
// equal, while 1001.0 does not. The two tests differ in scope: maximum speed, plunge and depart
// feed, constant surface speed and spindle direction matter to the turn feeds test but not to the
// loaded feeds test.
TEST(Feeds, ChangeTestTruncatesSpindleSpeeds) {
  MopFeeds base{};
  base.spindleSpeed = 1000.4;
  base.maxSpindleSpeed = 3000.2;
  base.cutFeed = 0.2;
  struct Case {
    const char *name;
    std::function<void(MopFeeds &)> edit;
    bool turn, loaded;
  } cases[] = {
      {"speed 1000.4 to 1000.9", [](MopFeeds &f) { f.spindleSpeed = 1000.9; }, false, false},
      {"speed 1000.4 to 1001.0", [](MopFeeds &f) { f.spindleSpeed = 1001.0; }, true, true},
      {"max speed within its whole number", [](MopFeeds &f) { f.maxSpindleSpeed = 3000.9; }, false, false},
      {"max speed", [](MopFeeds &f) { f.maxSpindleSpeed = 2999; }, true, false},
      {"cut feed", [](MopFeeds &f) { f.cutFeed = 0.25; }, true, true},
      {"plunge feed", [](MopFeeds &f) { f.plungeFeed = 1; }, true, false},
      {"depart feed", [](MopFeeds &f) { f.departFeed = 1; }, true, false},
      {"transfer feed", [](MopFeeds &f) { f.transferFeed = 1; }, true, true},
      {"rapid flag", [](MopFeeds &f) { f.rapidTransfer = 1; }, true, true},
      {"constant surface speed", [](MopFeeds &f) { f.constantSurfaceSpeed = 1; }, true, false},
      {"spindle direction", [](MopFeeds &f) { f.spindleDirection = 1; }, true, false},
      {"surface speed is not compared", [](MopFeeds &f) { f.surfaceSpeed = 99; }, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits a fresh copy of base, so exactly one field differs and the results do not
    // depend on the order of the table.
    MopFeeds after = base;
    c.edit(after);
    EXPECT_EQ(PrefTurnFeedsChanged(base, after), c.turn);
    EXPECT_EQ(PrefLoadedFeedsChanged(base, after), c.loaded);
  }
}

// Here the stamp follows the change test, unlike the clearance planes, which are restamped on
// every accepted edit. The first argument says whether a feeds table is loaded; with 0 both
// commands show the message and return 0.
TEST(Feeds, DialogRestampsOnlyOnAChangeAndNeedsTheTable) {
  MopFeeds f{};
  f.stamp = 3;
  f.spindleSpeed = 1000.4;
  FakeDialogs d;
  d.feeds = [](MopFeeds *m) { m->spindleSpeed = 1000.9; };
  EXPECT_EQ(PrefEditTurnFeeds(1, 1, 1, &f, &d), 0);
  EXPECT_EQ(f.stamp, 3);
  EXPECT_EQ(d.drillingSeen, 1);
  d.feeds = [](MopFeeds *m) { m->cutFeed = 0.3; };
  EXPECT_EQ(PrefEditTurnFeeds(1, 1, 0, &f, &d), 1);
  EXPECT_NE(f.stamp, 3);
  // Saved because the new stamp's value is not fixed; the refused calls below must leave it
  // exactly as it is.
  const int stamp = f.stamp;
  EXPECT_EQ(PrefEditTurnFeeds(0, 1, 0, &f, &d), 0);
  EXPECT_EQ(PrefLoadFeeds(0, 1, nullptr, &f, &d), 0);
  EXPECT_EQ(d.messages, (std::vector<int>{PREF_MSG_NO_FEEDS_TABLE, PREF_MSG_NO_FEEDS_TABLE}));
  EXPECT_EQ(f.stamp, stamp);
}

// The diameter is twice the box's largest X, as the part turns about X = 0: a box from -10 to 40
// gives 2 * 40 = 80 in either unit, with no conversion. Without a positive largest X the default
// is 25 for metric and 1 for inch.
TEST(Feeds, LoadFeedsOffersTheModelDiameterOrTheUnitDefault) {
  BBox empty;
  bsInitBox(&empty);
  const BBox part{-10, -5, 0, 40, 5, 3};
  // The largest X is exactly 0, the edge of the rule. The -10 on the other side is not used as a
  // radius.
  const BBox leftOfAxis{-10, -5, 0, 0, 5, 3};
  struct Case {
    const char *name;
    const BBox *box;
    int metric;
    double diameter;
  } cases[] = {
      {"no model, metric", &empty, 1, 25}, {"no model, inch", &empty, 0, 1},  {"no extents", nullptr, 1, 25},
      {"part", &part, 1, 80},              {"part, inch", &part, 0, 80},       {"nothing right of the axis", &leftOfAxis, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(PrefLoadFeedsDiameter(c.box, c.metric), c.diameter);
    MopFeeds f{};
    FakeDialogs d;
    // The fake changes no feeds, so the command returns 0 although the dialog was accepted.
    EXPECT_EQ(PrefLoadFeeds(1, c.metric, c.box, &f, &d), 0);
    EXPECT_DOUBLE_EQ(d.loadSeen.diameter, c.diameter);
    EXPECT_EQ(d.loadSeen.metric, c.metric);
  }
}

// Index 0 holds the inch values and 1 the metric ones. An accepted edit may touch only the current
// unit's slot, and it must also reach the global tolerance table, where entry 7 then reads the new
// part tolerance of 0.005.
TEST(Preferences, TolerancesOfTheUnitModeAndTheMachiningTolerance) {
  for (int unit : {0, 1}) {
    SCOPED_TRACE(unit);
    // The tolerance table is global, so it is set to the same unit as the document before the
    // command runs.
    bsInitTolerances(unit);
    DocSettings s;
    s.modelUnits = unit;
    FakeDialogs d;
    EXPECT_EQ(PrefEditTolerances(&s, &d), 1);
    EXPECT_DOUBLE_EQ(d.spinStep, unit ? 0.1 : 0.01);
    EXPECT_DOUBLE_EQ(d.part, DocSettings{}.partTol[unit]);
    EXPECT_DOUBLE_EQ(s.partTol[unit], 0.005);
    EXPECT_DOUBLE_EQ(s.partTol[1 - unit], DocSettings{}.partTol[1 - unit]);
    EXPECT_DOUBLE_EQ(s.hookupTol[unit], 2e-6);
    EXPECT_DOUBLE_EQ(s.partSamplingFactor, 0.5);
    double machining = 0;
    bsGetTolerance(7, &machining);
    EXPECT_DOUBLE_EQ(machining, 0.005);
    d.answer = 0;
    // Moved away from 0.005 first; otherwise a cancelled dialog that was stored by mistake would
    // write the same number and go unnoticed.
    s.partTol[unit] = 1;
    EXPECT_EQ(PrefEditTolerances(&s, &d), 0);
    EXPECT_DOUBLE_EQ(s.partTol[unit], 1);
  }
  // Puts the global table back to inch, since the loop ends in metric.
  bsInitTolerances(0);
}

// The dialog's flag is the opposite of the stored setting: 6 and 0 are offered as 1, 1 and 7 as 0.
// On acceptance the setting is reduced to 0 or 1, so an untouched dialog still turns 6 into 0 and
// 7 into 1.
TEST(Preferences, MachiningPreferencesArcFlagInAndOut) {
  struct Case {
    int stored, flagOffered, storedAfter;
  } cases[] = {{6, 1, 0}, {0, 1, 0}, {1, 0, 1}, {7, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    DocSettings s;
    s.outputLinearizedArcs = c.stored;
    s.programmedPoint = 1;
    FakeDialogs d;
    EXPECT_EQ(PrefEditMachiningPreferences(&s, &d), 1);
    EXPECT_EQ(d.arcFlagSeen, c.flagOffered);
    EXPECT_EQ(d.pointSeen, 1);
    EXPECT_EQ(s.outputLinearizedArcs, c.storedAfter);
  }
  DocSettings s;
  s.outputLinearizedArcs = 6;
  FakeDialogs d;
  d.answer = 0;
  EXPECT_EQ(PrefEditMachiningPreferences(&s, &d), 0);
  // A cancel keeps the 6 as it is, without the reduction to 0 that an accepted dialog makes.
  EXPECT_EQ(s.outputLinearizedArcs, 6);
  EXPECT_EQ(PrefEditCommandPreferences(&s, &d), 0);
  EXPECT_EQ(s.modalCommands, 1);
  d.answer = 1;
  EXPECT_EQ(PrefEditCommandPreferences(&s, &d), 1);
  EXPECT_EQ(s.modalCommands + s.rightMouseButtonRecall + s.dialogTransformCommands, 0);
}

// The recorder notes each step as text, so one vector comparison checks the order, the unit passed
// along and that no step is missing or repeated.
TEST(UnitSwitch, StepsInOrderThenTheToleranceTable) {
  struct Recorder : UnitSwitchSteps {
    std::vector<std::string> steps;
    void StoreUnitMode(int u) override { steps.push_back("units " + std::to_string(u)); }
    void ResetPart() override { steps.push_back("part"); }
    void ResetOperations() override { steps.push_back("operations"); }
    void DeselectSurfaces() override { steps.push_back("surfaces"); }
    void FreeTools() override { steps.push_back("tools"); }
    void LoadFeedsTable(int u) override { steps.push_back("feeds " + std::to_string(u)); }
    void ShowUnitsInStatusBar(int u) override {
      // Also notes the tolerance table's unit at this moment. It still reads 0 in a switch to
      // metric, which shows the table changes only after the last step.
      steps.push_back("status " + std::to_string(u) + " metric table " + std::to_string(bsIsMetric()));
    }
  };
  // Starts in inch; if the table were metric already, the 0 noted by the last step could not be
  // told from an early change.
  bsInitTolerances(0);
  Recorder r;
  PrefSwitchUnits(1, &r);
  EXPECT_EQ(r.steps, (std::vector<std::string>{"units 1", "part", "operations", "surfaces", "tools", "feeds 1",
                                               "status 1 metric table 0"}));
  EXPECT_EQ(bsIsMetric(), 1);
  r.steps.clear();
  PrefSwitchUnits(0, &r);
  EXPECT_EQ(r.steps.front(), "units 0");
  EXPECT_EQ(bsIsMetric(), 0);
}

}  // namespace
