#pragma once
// The feeds and speeds dialogs without their windows: the values each shows, its labels, what
// its buttons and spins do, and what OK writes into the MopFeeds record.
//
// Live: Set Turning Feeds/Speeds (`SetTurnFeedsModel`, every field by hand) and the turning Load
// Feeds/Speeds page (`TurnLoadFeedsModel`, values computed from the feeds table). Opened by no
// command, kept with their models: Set Feeds/Speeds (`FeedsSpeedsDlgModel`), the milling Load
// Feeds/Speeds page (`LoadFeedsSpeedsPageModel`) and the page with the feed ratios
// (`SetFeedsSpeedsPageModel`).

#include <string>
#include <vector>

#include "machining/mop.h"

class CFeedsSpeedsTable;

enum : int {
  FEEDS_MSG_INVALID_INPUTS = 62511,   // "Invalid inputs. Please check parameters for zero and negative values."
  FEEDS_STR_SPINDLE_SPEED = 62696,    // "Spindle Speed"
  FEEDS_STR_SURFACE_SPEED = 62697,    // "Surface Speed"
  FEEDS_STR_MM_PER_MIN = 62698,
  FEEDS_STR_IN_PER_MIN = 62699,
  FEEDS_STR_MM_PER_REV = 62700,
  FEEDS_STR_IN_PER_REV = 62701,
};

// The seven feeds of the turning dialogs, in the dialog's order.
enum TurnFeed : int {
  TURN_FEED_PLUNGE,
  TURN_FEED_APPROACH,
  TURN_FEED_ENGAGE,
  TURN_FEED_CUT,
  TURN_FEED_RETRACT,
  TURN_FEED_DEPARTURE,
  TURN_FEED_TRANSFER,
  TURN_FEED_COUNT
};

// Set Turning Feeds/Speeds. Plunge, approach, departure and transfer feeds are single precision,
// the others doubles; the spindle speed is a whole number.
class SetTurnFeedsModel {
public:
  // Copies the record in: a plunge feed of 0 shows as twice the cut feed, an approach feed of 0
  // as the engage feed. A turn-drilling operation has no constant surface speed.
  void Open(const MopFeeds &record, int metric, int drilling);

  // Labels by unit mode and choices.
  std::string SpindleCaption() const;   // "Spindle Speed" or, with constant surface speed, "Surface Speed"
  std::string SpindleUnit() const;      // "RPM", or "in/min" / "mm/min" with constant surface speed
  std::string FeedUnit() const;         // the seven feeds' unit: in/rev, mm/rev, in/min or mm/min
  std::string PerRevolutionLabel() const { return metric ? "MMPR" : "IPR"; }
  std::string PerMinuteLabel() const { return metric ? "MMPM" : "IPM"; }
  bool ConstantSurfaceSpeedEnabled() const { return !drilling; }
  bool TransferEnabled() const { return !useRapid; }

  // The check box; nothing for a turn-drilling operation.
  void ToggleConstantSurfaceSpeed();
  // The feed radio buttons: a change of choice converts the seven feeds with the spindle speed
  // shown (per minute multiplies, per revolution divides when the speed is above 0); the button
  // already chosen changes nothing.
  void ChooseFeedPerRevolution(bool perRevolution);
  // Spin arrows: feeds by 1.0, spindle speeds by 1; no bounds.
  void SpinFeed(int feed, bool up);
  void SpinSpindleSpeed(bool up) { spindleSpeed += up ? 1 : -1; }
  void SpinMaxSpindleSpeed(bool up) { maxSpindleSpeed += up ? 1 : -1; }

  double Feed(int feed) const;
  void SetFeed(int feed, double value);

  // OK: 0 and the record written when the values are valid, else 62511 and nothing written. A
  // single-precision value shown as the record had it keeps the record's double.
  int Ok(MopFeeds *record) const;

  int metric = 0, drilling = 0;
  int constantSurfaceSpeed = 0, feedPerRevolution = 0, useRapid = 0, spindleDirection = 0;
  long spindleSpeed = 0;
  double maxSpindleSpeed = 0;
  float plungeFeed = 0, approachFeed = 0, departureFeed = 0, transferFeed = 0;
  double engageFeed = 0, cutFeed = 0, retractFeed = 0;

private:
  MopFeeds opened_{};
};

// The turning Load Feeds/Speeds page.
class TurnLoadFeedsModel {
public:
  // The table's lists fill the combos with their first items chosen; the labels start as "in",
  // "ft/min", "in/min" (inch) or "mm", "m/min", "mm/min"; then the first computation.
  void Open(const CFeedsSpeedsTable *table, int metric, double referenceDiameter);
  // The computation from the chosen names: nothing without an entry for them.
  void Compute();
  // A combo's new choice (0 type, 1 stock material, 2 tool material); computes again.
  void Choose(int combo, int index);
  // After an edit or spin of the reference diameter or surface speed: the spindle speed follows
  // when the diameter is above 0.
  void UpdateSpindleSpeed();
  // Spin arrows, never below 0: 0 diameter, 1 surface speed (both 0.1, the spindle speed
  // follows), 2 cut feed (1.0), 3 spindle speed (1). The cut feed is never rewritten by another
  // value's arrows.
  void Spin(int value, bool up);
  // "Copy Computed Values" into the record: spindle speed, maximum, cut feed per revolution and
  // the other feeds from it. True when that changed a value the feeds dialog compares.
  bool CopyComputedValues(MopFeeds *record) const;
  // OK while the page is active: spindle speed and surface speed into the record.
  void Apply(MopFeeds *record) const;

  const CFeedsSpeedsTable *table = nullptr;
  int metric = 0;
  int type = -1, stockMaterial = -1, toolMaterial = -1;
  double referenceDiameter = 0, surfaceSpeed = 0, cutFeed = 0, spindleSpeed = 0;
  std::string diameterUnit, speedUnit, feedUnit;
  bool modified = false;
};

// The spindle speed of a surface speed (m/min in millimetre mode, ft/min in inch mode) on a
// diameter, cut to a whole number; 0 for a diameter of 0 or less.
double FeedsSpindleSpeed(int metric, double surfaceSpeed, double diameter);

// Set Feeds/Speeds (opened by no command): the spindle speed and the seven feeds per minute.
class FeedsSpeedsDlgModel {
public:
  // Plunge 0 shows as twice the cut feed and approach 0 as the engage feed.
  void Open(const MopFeeds &record, int metric);
  std::string FeedUnit() const { return metric ? "mm/min" : "in/min"; }
  // Spins: the spindle speed by 1, each feed by 1.0.
  void SpinFeed(int feed, bool up) { feeds[feed] += up ? 1.0 : -1.0; }
  // OK writes the eight values and the rapid flag without a test.
  void Ok(MopFeeds *record) const;
  int metric = 0, useRapid = 0;
  long spindleSpeed = 0;
  double feeds[TURN_FEED_COUNT] = {};
};
// The document's procedure over Set Feeds/Speeds: after OK, a record whose values changed gets a
// new stamp. True when it changed (hint 55 follows).
bool FeedsSpeedsRecordChanged(const MopFeeds &before, const MopFeeds &after);

// The milling Load Feeds/Speeds page (opened by no command).
class LoadFeedsSpeedsPageModel {
public:
  void Open(const CFeedsSpeedsTable *table, int metric, double toolDiameter, int flutes);
  // Surface speed (m/min or ft/min), feed per tooth (mm or in), the spindle speed as a whole
  // number and the cut feed as the whole number feed per tooth x spindle speed x flutes.
  void Compute();
  void Choose(int combo, int index);
  // Tool diameter 0..1000000 by 0.1; flutes by 1 within 2..100 (typed: 1..100).
  void SpinDiameter(bool up);
  void SpinFlutes(bool up);
  std::string CutFeedText() const;   // "%.1f"
  // "Copy Computed Values": spindle speed and cut feed into the record (Set Feeds/Speeds follows).
  void CopyComputedValues(MopFeeds *record) const;
  // Apply: feed per tooth, spindle speed and surface speed into the record.
  void Apply(MopFeeds *record) const;

  const CFeedsSpeedsTable *table = nullptr;
  int metric = 0;
  int type = 0, stockMaterial = 0, toolMaterial = 0;
  double toolDiameter = 0;
  int flutes = 2;
  double surfaceSpeed = 0, feedPerTooth = 0, spindleSpeed = 0, cutFeed = 0;
};

// The feeds page with the ratios to the cut feed (opened by no command).
class SetFeedsSpeedsPageModel {
public:
  enum Ratio : int { RATIO_ENGAGE, RATIO_RETRACT, RATIO_TRANSFER };
  void Open(const MopFeeds &record);
  // A changed ratio sets its feed to cut feed x ratio, as its "%.3f" text reads.
  void SetRatio(int ratio, double value);
  std::string FeedText(int ratio) const;
  void Apply(MopFeeds *record) const;

  double surfaceSpeed = 0, spindleSpeed = 0, feedPerTooth = 0, cutFeed = 0;
  double feeds[3] = {}, ratios[3] = {};
};
