// The feeds and speeds dialogs' models: conversion only on a change of the feed choice, the
// plunge and approach defaults, the OK rules with 62511, constant surface speed, turn drilling,
// an unchanged OK, the load page in inch and metric, and what "Copy Computed Values" changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "dialogs/FeedsSpeedsDialogs.h"
#include "dialogs/FeedsSpeedsTable.h"
#include "machining/mop.h"

namespace {

// The table reads from a FILE, so the text goes through a temporary one. Without the rewind,
// reading would start at the end of the text. The file is closed before the table is returned, so
// the constructor has to read all it needs.
std::unique_ptr<CFeedsSpeedsTable> tableOf(const std::string &text) {
  FILE *file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  std::rewind(file);
  auto table = std::make_unique<CFeedsSpeedsTable>(file);
  std::fclose(file);
  return table;
}

// A record that Ok accepts unchanged. Tests alter single fields of it, so a refusal can be traced
// to that field.
MopFeeds validFeeds() {
  MopFeeds f{};
  f.spindleSpeed = 1000;
  f.maxSpindleSpeed = 3000;
  f.plungeFeed = 0.3;
  f.approachFeed = 0.3;
  f.engageFeed = 0.3;
  f.cutFeed = 0.1;
  f.retractFeed = 0.3;
  f.departFeed = 0.3;
  f.transferFeed = 1.7;
  f.rapidTransfer = 1;
  f.feedPerRevolution = 1;
  return f;
}

TEST(SetTurnFeeds, PerMinuteToPerRevolutionConvertsOnlyOnChange) {
  MopFeeds f = validFeeds();
  f.feedPerRevolution = 0;
  // At 1000 RPM a feed of 10 in/min becomes 10 / 1000 = 0.01 in/rev, and going back multiplies by
  // the same speed.
  f.plungeFeed = f.approachFeed = f.engageFeed = f.cutFeed = f.retractFeed = f.departFeed = f.transferFeed = 10;
  SetTurnFeedsModel m;
  m.Open(f, 0, 0);
  EXPECT_EQ(m.FeedUnit(), "in/min");
  m.ChooseFeedPerRevolution(true);
  EXPECT_EQ(m.FeedUnit(), "in/rev");
  for (int i = 0; i < TURN_FEED_COUNT; ++i) EXPECT_NEAR(m.Feed(i), 0.01, 1e-9) << i;
  // A second click on the chosen button keeps 0.01 (it used to give 0.00001).
  m.ChooseFeedPerRevolution(true);
  EXPECT_DOUBLE_EQ(m.cutFeed, 0.01);
  m.ChooseFeedPerRevolution(false);
  EXPECT_NEAR(m.cutFeed, 10, 1e-9);
  m.ChooseFeedPerRevolution(false);
  EXPECT_NEAR(m.cutFeed, 10, 1e-9);

  // A spindle speed of 0 leaves the feeds when dividing.
  m.spindleSpeed = 0;
  m.ChooseFeedPerRevolution(true);
  EXPECT_NEAR(m.cutFeed, 10, 1e-9);
  // The choice itself still switches although no feed could be converted.
  EXPECT_EQ(m.feedPerRevolution, 1);
}

TEST(SetTurnFeeds, LabelsByUnitsAndChoices) {
  struct Case {
    int metric, css, perRev;
    const char *caption, *spindleUnit, *feedUnit, *revLabel;
  };
  // The unit of the speed follows both the metric flag and constant surface speed, while the
  // per-revolution label follows the metric flag alone.
  const Case cases[] = {
      {0, 0, 1, "Spindle Speed", "RPM", "in/rev", "IPR"},
      {0, 1, 0, "Surface Speed", "in/min", "in/min", "IPR"},
      {1, 0, 0, "Spindle Speed", "RPM", "mm/min", "MMPR"},
      {1, 1, 1, "Surface Speed", "mm/min", "mm/rev", "MMPR"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.caption) + c.feedUnit);
    MopFeeds f = validFeeds();
    f.constantSurfaceSpeed = c.css;
    f.feedPerRevolution = c.perRev;
    SetTurnFeedsModel m;
    m.Open(f, c.metric, 0);
    EXPECT_EQ(m.SpindleCaption(), c.caption);
    EXPECT_EQ(m.SpindleUnit(), c.spindleUnit);
    EXPECT_EQ(m.FeedUnit(), c.feedUnit);
    EXPECT_EQ(m.PerRevolutionLabel(), c.revLabel);
  }
}

TEST(SetTurnFeeds, PlungeAndApproachDefaults) {
  MopFeeds f = validFeeds();
  // Zero means not set: Open fills in both feeds from the others, here 0.02 each, and Ok then
  // writes the filled values into the record.
  f.plungeFeed = 0;
  f.approachFeed = 0;
  f.cutFeed = 0.01;
  f.engageFeed = 0.02;
  SetTurnFeedsModel m;
  m.Open(f, 0, 0);
  EXPECT_FLOAT_EQ(m.plungeFeed, 0.02f);
  EXPECT_FLOAT_EQ(m.approachFeed, 0.02f);
  ASSERT_EQ(m.Ok(&f), 0);
  EXPECT_NEAR(f.plungeFeed, 0.02, 1e-7);
  EXPECT_NEAR(f.approachFeed, 0.02, 1e-7);
}

TEST(SetTurnFeeds, OkRules) {
  struct Case {
    const char *what;
    void (*edit)(SetTurnFeedsModel *);
    int result;
  };
  // A result of 0 means accepted, otherwise it is the message number. Two checks depend on a
  // choice: a zero transfer feed passes while rapid is used, and a zero spindle speed passes under
  // constant surface speed, where the maximum speed must then be set.
  const Case cases[] = {
      {"valid", [](SetTurnFeedsModel *) {}, 0},
      {"zero cut feed", [](SetTurnFeedsModel *m) { m->cutFeed = 0; }, 62511},
      {"negative plunge", [](SetTurnFeedsModel *m) { m->plungeFeed = -1; }, 62511},
      {"zero departure", [](SetTurnFeedsModel *m) { m->departureFeed = 0; }, 62511},
      {"rapid with zero transfer", [](SetTurnFeedsModel *m) { m->transferFeed = 0; }, 0},
      {"set with zero transfer", [](SetTurnFeedsModel *m) { m->useRapid = 0, m->transferFeed = 0; }, 62511},
      {"css, spindle 0, max 3000", [](SetTurnFeedsModel *m) { m->constantSurfaceSpeed = 1, m->spindleSpeed = 0; }, 0},
      {"css, max 0", [](SetTurnFeedsModel *m) { m->constantSurfaceSpeed = 1, m->maxSpindleSpeed = 0; }, 62511},
      {"no css, spindle 0", [](SetTurnFeedsModel *m) { m->spindleSpeed = 0; }, 62511},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MopFeeds f = validFeeds();
    SetTurnFeedsModel m;
    m.Open(f, 0, 0);
    c.edit(&m);
    const MopFeeds before = f;
    EXPECT_EQ(m.Ok(&f), c.result);
    // A refused Ok must not write to the record; in the zero cut feed case the old 0.1 has to
    // survive.
    if (c.result) {
      EXPECT_EQ(f.cutFeed, before.cutFeed);
    }
  }
}

TEST(SetTurnFeeds, TurnDrillingHasNoConstantSurfaceSpeed) {
  MopFeeds f = validFeeds();
  f.constantSurfaceSpeed = 1;
  SetTurnFeedsModel m;
  // The last argument marks turn drilling. Open clears the flag although the record holds 1, the
  // toggle has no effect, and Ok stores the 0.
  m.Open(f, 1, 1);
  EXPECT_FALSE(m.ConstantSurfaceSpeedEnabled());
  EXPECT_EQ(m.constantSurfaceSpeed, 0);
  m.ToggleConstantSurfaceSpeed();
  EXPECT_EQ(m.constantSurfaceSpeed, 0);
  ASSERT_EQ(m.Ok(&f), 0);
  EXPECT_EQ(f.constantSurfaceSpeed, 0);

  SetTurnFeedsModel turning;
  turning.Open(f, 1, 0);
  turning.ToggleConstantSurfaceSpeed();
  EXPECT_EQ(turning.constantSurfaceSpeed, 1);
}

TEST(SetTurnFeeds, UnchangedOkLeavesTheRecordAsItWas) {
  MopFeeds f = validFeeds();
  // The dialog holds whole speeds, so 1000.6 shows as 1000. Ok must notice that the shown value
  // was not edited and keep 1000.6 instead of writing 1000 back.
  f.spindleSpeed = 1000.6;
  f.maxSpindleSpeed = 3000.25;
  const MopFeeds before = f;
  SetTurnFeedsModel m;
  m.Open(f, 0, 0);
  EXPECT_EQ(m.spindleSpeed, 1000);
  EXPECT_EQ(m.maxSpindleSpeed, 3000);
  ASSERT_EQ(m.Ok(&f), 0);
  EXPECT_EQ(f.plungeFeed, before.plungeFeed);   // 0.3 is no float: the double stays
  EXPECT_EQ(f.transferFeed, before.transferFeed);
  EXPECT_EQ(f.spindleSpeed, before.spindleSpeed);
  EXPECT_EQ(f.maxSpindleSpeed, before.maxSpindleSpeed);

  // An edited value is written.
  m.plungeFeed = 0.5f;
  m.spindleSpeed = 1200;
  ASSERT_EQ(m.Ok(&f), 0);
  EXPECT_EQ(f.plungeFeed, 0.5);
  EXPECT_EQ(f.spindleSpeed, 1200);
}

TEST(SetTurnFeeds, SpinsStepWithoutBounds) {
  MopFeeds f = validFeeds();
  SetTurnFeedsModel m;
  m.Open(f, 0, 0);
  // One click moves a feed by 1 and does not stop at zero: 0.1 - 1 = -0.9.
  m.SpinFeed(TURN_FEED_CUT, false);
  EXPECT_DOUBLE_EQ(m.cutFeed, -0.9);
  m.SpinSpindleSpeed(true);
  EXPECT_EQ(m.spindleSpeed, 1001);
  m.SpinMaxSpindleSpeed(false);
  EXPECT_EQ(m.maxSpindleSpeed, 2999);
}

// One material with two tool materials, the first in feet and inches, the second in metres and
// millimetres, so conversion is needed in both directions.
const char kTable[] =
    "Turning\n{\nSteel Carbide 300 ft/min 0.004 in\nSteel HSS 100 m/min 0.1 mm\n}\n";

TEST(TurnLoadFeeds, InchAndMetricComputation) {
  auto table = tableOf(kTable);
  ASSERT_EQ(table->Status(), 0);
  struct Case {
    const char *what;
    int metric, toolMaterial;
    double diameter, speed, spindle, feed;
    const char *diameterUnit, *speedUnit, *feedUnit;
  };
  // Speeds are cut down to whole numbers, not rounded: 572.96 gives 572. The metric case computes
  // from the already shortened 91 m/min, so the order of these steps affects the result. Its feed
  // is 0.004 x 25.4 = 0.1016 mm.
  const Case cases[] = {
      // 300 x 12 / (2 pi) = 572.96
      {"inch", 0, 0, 2, 300, 572, 0.004, "inches", "ft/min", "in/rev"},
      // 300 ft/min = 91.44 m/min -> 91; 91000 / (25 pi) = 1158.6
      {"metric", 1, 0, 25, 91, 1158, 0.1016, "mm", "m/min", "mm/rev"},
      // 100 m/min = 328.08 ft/min -> 328; 328 x 12 / pi = 1252.9
      {"inch from a metric entry", 0, 1, 1, 328, 1252, 0.1 / 25.4, "inches", "ft/min", "in/rev"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TurnLoadFeedsModel m;
    m.Open(table.get(), c.metric, c.diameter);
    // Open already computes for the first tool material; choosing another one must trigger a new
    // computation.
    if (c.toolMaterial) m.Choose(2, c.toolMaterial);
    EXPECT_DOUBLE_EQ(m.surfaceSpeed, c.speed);
    EXPECT_DOUBLE_EQ(m.spindleSpeed, c.spindle);
    EXPECT_NEAR(m.cutFeed, c.feed, 1e-12);
    EXPECT_EQ(m.diameterUnit, c.diameterUnit);
    EXPECT_EQ(m.speedUnit, c.speedUnit);
    EXPECT_EQ(m.feedUnit, c.feedUnit);
    EXPECT_TRUE(m.modified);
  }
}

TEST(TurnLoadFeeds, LabelsBeforeAComputationAndSpins) {
  TurnLoadFeedsModel none;
  // Without a table nothing is computed: the units come from the metric flag, the feed unit stays
  // per minute and modified stays false.
  none.Open(nullptr, 1, 25);
  EXPECT_EQ(none.diameterUnit, "mm");
  EXPECT_EQ(none.feedUnit, "mm/min");
  EXPECT_FALSE(none.modified);

  auto table = tableOf(kTable);
  TurnLoadFeedsModel m;
  m.Open(table.get(), 0, 2);
  // The spindle speed's arrows leave the cut feed per revolution as it was.
  m.Spin(3, true);
  EXPECT_DOUBLE_EQ(m.spindleSpeed, 573);
  EXPECT_DOUBLE_EQ(m.cutFeed, 0.004);
  // The surface speed's arrows recompute the spindle speed; values stay at 0 or above.
  m.Spin(1, true);
  EXPECT_DOUBLE_EQ(m.spindleSpeed, 573);   // 300.1 x 12 / (2 pi) = 573.15
  // A step down from 0.004 would go below zero, so the feed stops at 0.
  m.Spin(2, false);
  EXPECT_DOUBLE_EQ(m.cutFeed, 0);
  m.referenceDiameter = 0.05;
  m.Spin(0, false);
  EXPECT_DOUBLE_EQ(m.referenceDiameter, 0);
  EXPECT_DOUBLE_EQ(m.spindleSpeed, 573);   // no diameter: not recomputed
}

TEST(TurnLoadFeeds, CopyComputedValuesReportsAChange) {
  auto table = tableOf(kTable);
  TurnLoadFeedsModel m;
  m.Open(table.get(), 0, 2);
  MopFeeds f = validFeeds();
  // A maximum below the computed speed would contradict it, so copying raises 400 to 572.
  f.maxSpindleSpeed = 400;
  ASSERT_TRUE(m.CopyComputedValues(&f));
  EXPECT_EQ(f.spindleSpeed, 572);
  EXPECT_EQ(f.maxSpindleSpeed, 572);
  EXPECT_EQ(f.cutFeed, 0.004);
  EXPECT_EQ(f.feedPerRevolution, 1);
  // The other feeds are derived from the cut feed of 0.004: transfer x 10, plunge x 0.5, approach
  // and engage x 0.75, retract and departure x 2.
  EXPECT_DOUBLE_EQ(f.transferFeed, 0.04);
  EXPECT_DOUBLE_EQ(f.plungeFeed, 0.002);
  EXPECT_DOUBLE_EQ(f.approachFeed, 0.003);
  EXPECT_DOUBLE_EQ(f.engageFeed, 0.003);
  EXPECT_DOUBLE_EQ(f.retractFeed, 0.008);
  EXPECT_DOUBLE_EQ(f.departFeed, 0.008);
  // Copied again: nothing changes, no new stamp is due.
  EXPECT_FALSE(m.CopyComputedValues(&f));

  m.Apply(&f);
  EXPECT_EQ(f.surfaceSpeed, 300);
}

TEST(FeedsSpeedsDlg, DefaultsAndOkWithoutTest) {
  MopFeeds f{};
  f.cutFeed = 5;
  f.engageFeed = 3;
  f.spindleSpeed = 800.9;
  FeedsSpeedsDlgModel m;
  m.Open(f, 1);
  EXPECT_EQ(m.FeedUnit(), "mm/min");
  EXPECT_EQ(m.spindleSpeed, 800);
  // Unset feeds get defaults at Open: plunge is twice the cut feed (2 x 5) and approach takes the
  // engage feed (3).
  EXPECT_EQ(m.feeds[TURN_FEED_PLUNGE], 10);
  EXPECT_EQ(m.feeds[TURN_FEED_APPROACH], 3);
  m.SpinFeed(TURN_FEED_RETRACT, false);
  const MopFeeds before = f;
  m.Ok(&f);
  // Retract started at 0 and one click down gave -1. This dialog's Ok stores it without the range
  // check of the turning dialog.
  EXPECT_EQ(f.retractFeed, -1);
  EXPECT_EQ(f.plungeFeed, 10);
  EXPECT_TRUE(FeedsSpeedsRecordChanged(before, f));
  EXPECT_FALSE(FeedsSpeedsRecordChanged(f, f));
}

TEST(LoadFeedsSpeedsPage, MillingComputationAndLimits) {
  auto table = tableOf("Milling\n{\nSteel Carbide 300 ft/min 0.004 in\n}\n");
  LoadFeedsSpeedsPageModel m;
  m.Open(table.get(), 0, 0.5, 2);
  EXPECT_DOUBLE_EQ(m.surfaceSpeed, 300);
  EXPECT_DOUBLE_EQ(m.spindleSpeed, 2291);   // 3600 / (0.5 pi) = 2291.8
  EXPECT_DOUBLE_EQ(m.cutFeed, 18);          // 0.004 x 2291 x 2 = 18.33
  EXPECT_EQ(m.CutFeedText(), "18.0");
  m.flutes = 2;
  // Two flutes is the lower limit, so the click changes nothing.
  m.SpinFlutes(false);
  EXPECT_EQ(m.flutes, 2);
  // The step down stops at 0, and with no diameter the spindle speed becomes 0 too. The turning
  // page differs: it keeps its last speed in that case.
  m.toolDiameter = 0.05;
  m.SpinDiameter(false);
  EXPECT_EQ(m.toolDiameter, 0);
  EXPECT_EQ(m.spindleSpeed, 0);
  MopFeeds f{};
  // A diameter above 0 brings back a computed spindle speed before Apply copies it.
  m.SpinDiameter(true);
  m.Apply(&f);
  EXPECT_NEAR(f.feedPerTooth, 0.004, 1e-12);
  EXPECT_EQ(f.spindleSpeed, m.spindleSpeed);
}

TEST(SetFeedsSpeedsPage, RatioSetsItsFeed) {
  MopFeeds f{};
  f.cutFeed = 10;
  f.ratios[1] = 0.75;
  f.ratios[2] = 0.75;
  f.ratios[3] = 2.0;
  SetFeedsSpeedsPageModel m;
  m.Open(f);
  // The record's ratios[3] is the transfer ratio, and ratios[2], checked at the end, is the engage
  // ratio.
  EXPECT_EQ(m.ratios[SetFeedsSpeedsPageModel::RATIO_TRANSFER], 2.0);
  // 10 x 0.33333 = 3.3333 is shown with three decimals. Apply stores that rounded 3.333 as the
  // feed but keeps the ratio as it was entered.
  m.SetRatio(SetFeedsSpeedsPageModel::RATIO_ENGAGE, 0.33333);
  EXPECT_EQ(m.FeedText(SetFeedsSpeedsPageModel::RATIO_ENGAGE), "3.333");
  m.Apply(&f);
  EXPECT_DOUBLE_EQ(f.engageFeed, 3.333);
  EXPECT_DOUBLE_EQ(f.ratios[2], 0.33333);
}

}  // namespace
