/*
 * Moves feeds and speeds between a MopFeeds record and plain values that a window can show, with
 * no window code here. Each model is filled by Open, changed by its spin, choice and ratio
 * methods, and written back by Ok, Apply or CopyComputedValues; until then the caller's record is
 * untouched. The two load models look up an entry by three chosen names, convert its values
 * through millimetres into the page's unit and derive the spindle speed with FeedsSpindleSpeed.
 * The other three start from the record itself, and two of these replace a zero plunge or approach
 * feed by one derived from another feed.
 */
#include "dialogs/FeedsSpeedsDialogs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/numtext.h"
#include "dialogs/FeedsSpeedsTable.h"

namespace {

// Inches per foot and millimetres per metre: the surface speed's unit over the diameter's.
constexpr double kInchesPerFoot = 12.0;
constexpr double kMmPerMetre = 1000.0;
// Spin steps of the load pages.
constexpr double kFineStep = 0.1;
constexpr double kFeedStep = 1.0;
constexpr double kMaxToolDiameter = 1000000.0;
// The lower bound of 2 belongs to the arrows alone: Open accepts 1 flute, and from there either
// arrow lands on 2.
constexpr int kMinSpinFlutes = 2, kMaxFlutes = 100;

// The record's double when the dialog's single-precision value still shows it, else the value.
double keepDouble(double original, float shown) { return static_cast<float>(original) == shown ? original : shown; }

// Compares whole parts: a record's 1500.7 matches a shown 1500, so Ok keeps 1500.7, while a shown
// 1600 replaces it. A record value that is not finite never matches and is replaced by what is
// shown.
bool sameWhole(double original, double shown) { return std::isfinite(original) && std::trunc(original) == shown; }

double atLeastZero(double v) { return v < 0 ? 0 : v; }

// The entry of the chosen names; null without a choice or an entry.
const FeedsSpeedsEntry *chosenEntry(const CFeedsSpeedsTable *table, int type, int stock, int tool) {
  // An index of -1 stands for no choice, as firstOrNone returns for an empty list. The tests here
  // and below must come before the lists are indexed, since an index kept from a longer list could
  // lie past the end.
  if (!table || type < 0 || stock < 0 || tool < 0) return nullptr;
  if (type >= int(table->Types().size()) || stock >= int(table->StockMaterials().size()) ||
      tool >= int(table->ToolMaterials().size()))
    return nullptr;
  return table->Find(table->Types()[type], table->StockMaterials()[stock], table->ToolMaterials()[tool]);
}

int firstOrNone(const std::vector<std::string> &list) { return list.empty() ? -1 : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set Turning Feeds/Speeds

void SetTurnFeedsModel::Open(const MopFeeds &r, int metricMode, int drillingOperation) {
  // Keeps the full-precision record before the values are cut to whole numbers or narrowed to
  // float; Ok compares against it to decide which originals to keep.
  opened_ = r;
  // A mode other than 1 counts as inches.
  metric = metricMode == 1 ? 1 : 0;
  drilling = drillingOperation ? 1 : 0;
  constantSurfaceSpeed = drilling ? 0 : (r.constantSurfaceSpeed ? 1 : 0);
  feedPerRevolution = r.feedPerRevolution ? 1 : 0;
  useRapid = r.rapidTransfer ? 1 : 0;
  spindleDirection = r.spindleDirection ? 1 : 0;
  // Converting an infinity or NaN to an integer is undefined in C++, so such a speed becomes 0. A
  // finite one loses its fraction.
  spindleSpeed = std::isfinite(r.spindleSpeed) ? long(r.spindleSpeed) : 0;
  maxSpindleSpeed = std::isfinite(r.maxSpindleSpeed) ? std::trunc(r.maxSpindleSpeed) : 0;
  // With a cut feed of 8 and a plunge feed of 0 this shows 16. Ok then writes 16, because the
  // opened 0 no longer matches the value shown.
  plungeFeed = static_cast<float>(r.plungeFeed == 0 ? 2 * r.cutFeed : r.plungeFeed);
  approachFeed = static_cast<float>(r.approachFeed == 0 ? r.engageFeed : r.approachFeed);
  engageFeed = r.engageFeed;
  cutFeed = r.cutFeed;
  retractFeed = r.retractFeed;
  // Departure and transfer have no substitute for 0. A departure feed of 0 stays 0 and Ok refuses
  // it until it is changed.
  departureFeed = static_cast<float>(r.departFeed);
  transferFeed = static_cast<float>(r.transferFeed);
}

std::string SetTurnFeedsModel::SpindleCaption() const { return constantSurfaceSpeed ? "Surface Speed" : "Spindle Speed"; }

std::string SetTurnFeedsModel::SpindleUnit() const {
  if (!constantSurfaceSpeed) return "RPM";
  return metric ? "mm/min" : "in/min";
}

std::string SetTurnFeedsModel::FeedUnit() const {
  if (feedPerRevolution) return metric ? "mm/rev" : "in/rev";
  return metric ? "mm/min" : "in/min";
}

void SetTurnFeedsModel::ToggleConstantSurfaceSpeed() {
  // Open has already forced the flag to 0 for drilling, so returning here keeps it 0 for as long
  // as the model is open.
  if (drilling) return;
  constantSurfaceSpeed = constantSurfaceSpeed ? 0 : 1;
}

// Gives the float and double fields one index, so that conversions and spins can loop over them.
// Widening a float to double is exact, so reading a feed and setting it again changes nothing.
double SetTurnFeedsModel::Feed(int feed) const {
  switch (feed) {
    case TURN_FEED_PLUNGE: return plungeFeed;
    case TURN_FEED_APPROACH: return approachFeed;
    case TURN_FEED_ENGAGE: return engageFeed;
    case TURN_FEED_CUT: return cutFeed;
    case TURN_FEED_RETRACT: return retractFeed;
    case TURN_FEED_DEPARTURE: return departureFeed;
    case TURN_FEED_TRANSFER: return transferFeed;
    default: return 0;
  }
}

void SetTurnFeedsModel::SetFeed(int feed, double v) {
  switch (feed) {
    case TURN_FEED_PLUNGE: plungeFeed = static_cast<float>(v); break;
    case TURN_FEED_APPROACH: approachFeed = static_cast<float>(v); break;
    case TURN_FEED_ENGAGE: engageFeed = v; break;
    case TURN_FEED_CUT: cutFeed = v; break;
    case TURN_FEED_RETRACT: retractFeed = v; break;
    case TURN_FEED_DEPARTURE: departureFeed = static_cast<float>(v); break;
    case TURN_FEED_TRANSFER: transferFeed = static_cast<float>(v); break;
    default: break;
  }
}

// At 500 RPM a feed of 0.01 per revolution becomes 5 per minute, and choosing per revolution again
// divides 5 by 500 back to 0.01. With a speed of 0 or less the division is skipped, as it would
// give infinite or negative feeds; the choice and its unit label still change.
void SetTurnFeedsModel::ChooseFeedPerRevolution(bool perRevolution) {
  const int choice = perRevolution ? 1 : 0;
  // Converting again on the button already chosen would divide (or multiply) the feeds twice.
  if (choice == feedPerRevolution) return;
  feedPerRevolution = choice;
  const double speed = double(spindleSpeed);
  for (int f = 0; f < TURN_FEED_COUNT; ++f) {
    if (!perRevolution) SetFeed(f, Feed(f) * speed);
    else if (speed > 0) SetFeed(f, Feed(f) / speed);
  }
}

void SetTurnFeedsModel::SpinFeed(int feed, bool up) { SetFeed(feed, Feed(feed) + (up ? kFeedStep : -kFeedStep)); }

int SetTurnFeedsModel::Ok(MopFeeds *record) const {
  // Each test asks for a value above 0, so a NaN fails as well as zero and negative values.
  bool valid = plungeFeed > 0 && approachFeed > 0 && engageFeed > 0 && cutFeed > 0 && retractFeed > 0 &&
               departureFeed > 0;
  // Only the speed that the current mode uses has to be positive; the other is written below
  // without a test.
  if (constantSurfaceSpeed) valid = valid && maxSpindleSpeed > 0;
  else valid = valid && spindleSpeed > 0;
  // Under rapid transfer the transfer feed may be 0, yet it is still written with the rest.
  if (!useRapid) valid = valid && transferFeed > 0;
  if (!valid) return FEEDS_MSG_INVALID_INPUTS;
  // A null record makes this a validity test alone: valid values return 0 and nothing is stored.
  if (!record) return 0;
  record->constantSurfaceSpeed = drilling ? 0 : constantSurfaceSpeed;
  record->feedPerRevolution = feedPerRevolution;
  record->rapidTransfer = useRapid;
  record->spindleDirection = spindleDirection;
  // Whole numbers as shown; a record whose whole part is still shown keeps its value.
  record->spindleSpeed = sameWhole(opened_.spindleSpeed, double(spindleSpeed)) ? opened_.spindleSpeed : double(spindleSpeed);
  record->maxSpindleSpeed = sameWhole(opened_.maxSpindleSpeed, maxSpindleSpeed) ? opened_.maxSpindleSpeed : maxSpindleSpeed;
  // A double 0.1 narrows to a float that reads back as about 0.100000001. If the float shown is
  // still the narrowed original, the record gets its exact 0.1 back, so OK without an edit causes
  // no drift.
  record->plungeFeed = keepDouble(opened_.plungeFeed, plungeFeed);
  record->approachFeed = keepDouble(opened_.approachFeed, approachFeed);
  record->engageFeed = engageFeed;
  record->cutFeed = cutFeed;
  record->retractFeed = retractFeed;
  record->departFeed = keepDouble(opened_.departFeed, departureFeed);
  record->transferFeed = keepDouble(opened_.transferFeed, transferFeed);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Turning Load Feeds/Speeds

double FeedsSpindleSpeed(int metric, double surfaceSpeed, double diameter) {
  // Written as a negated comparison so that a NaN diameter is turned away too.
  if (!(diameter > 0)) return 0;
  // In inch mode 300 ft/min on a 2 in diameter is 300 * 12 / (2 * pi) = 572.96, cut to 572. In
  // millimetre mode 100 m/min on 50 mm is 100000 / (50 * pi) = 636.6, cut to 636.
  const double v = surfaceSpeed * (metric ? kMmPerMetre : kInchesPerFoot) / (diameter * std::numbers::pi);
  // A tiny diameter can overflow the division to infinity, which is returned as 0.
  return std::isfinite(v) ? std::trunc(v) : 0;
}

void TurnLoadFeedsModel::Open(const CFeedsSpeedsTable *t, int metricMode, double diameter) {
  table = t;
  metric = metricMode == 1 ? 1 : 0;
  referenceDiameter = diameter;
  // The choices must be set before Compute runs at the end, because it looks up the entry by them.
  type = t ? firstOrNone(t->Types()) : -1;
  stockMaterial = t ? firstOrNone(t->StockMaterials()) : -1;
  toolMaterial = t ? firstOrNone(t->ToolMaterials()) : -1;
  // These labels last only while no entry is found; a successful Compute replaces them, and the
  // feed then reads per revolution.
  diameterUnit = metric ? "mm" : "in";
  speedUnit = metric ? "m/min" : "ft/min";
  feedUnit = metric ? "mm/min" : "in/min";
  // Cleared before Compute, which sets it again when an entry fills the values, so a page can be
  // modified as soon as it opens.
  modified = false;
  Compute();
}

void TurnLoadFeedsModel::Compute() {
  const FeedsSpeedsEntry *e = chosenEntry(table, type, stockMaterial, toolMaterial);
  // Without an entry the values and labels of the previous choice stay as they were.
  if (!e) return;
  const double feedMm = CFeedsSpeedsTable::LengthToMmByRef(e->feedPerTooth, e->feedPerToothUnit);
  const double speedMmPerMin = CFeedsSpeedsTable::FeedToMmPerMin(e->surfaceSpeed, e->surfaceSpeedUnit.c_str());
  const double speed = CFeedsSpeedsTable::MmPerMinToFeed(speedMmPerMin, metric ? "m/min" : "ft/min");
  // Cut to a whole number before the spindle speed is derived, so that the spindle speed belongs
  // to the surface speed shown and not to a hidden fraction.
  surfaceSpeed = std::isfinite(speed) ? std::trunc(speed) : 0;
  spindleSpeed = FeedsSpindleSpeed(metric, surfaceSpeed, referenceDiameter);
  // The entry's feed per tooth is taken as the feed per revolution, with no flute count, unlike
  // the milling page below.
  cutFeed = CFeedsSpeedsTable::MmToLength(feedMm, metric ? "mm" : "in");
  diameterUnit = metric ? "mm" : "inches";
  speedUnit = metric ? "m/min" : "ft/min";
  feedUnit = metric ? "mm/rev" : "in/rev";
  modified = true;
}

void TurnLoadFeedsModel::Choose(int combo, int index) {
  if (combo == 0) type = index;
  else if (combo == 1) stockMaterial = index;
  else if (combo == 2) toolMaterial = index;
  // Recomputes even if the index is the same, so values edited or spun by hand give way to the
  // table's when an entry exists.
  Compute();
}

void TurnLoadFeedsModel::UpdateSpindleSpeed() {
  // Keeps the last spindle speed when the diameter reaches 0, where FeedsSpindleSpeed alone would
  // return 0.
  if (!(referenceDiameter > 0)) return;
  spindleSpeed = FeedsSpindleSpeed(metric, surfaceSpeed, referenceDiameter);
  modified = true;
}

void TurnLoadFeedsModel::Spin(int value, bool up) {
  const double sign = up ? 1.0 : -1.0;
  switch (value) {
    case 0:
      // Stepping down from 0.05 gives 0, not -0.05.
      referenceDiameter = atLeastZero(referenceDiameter + sign * kFineStep);
      UpdateSpindleSpeed();
      break;
    case 1:
      surfaceSpeed = atLeastZero(surfaceSpeed + sign * kFineStep);
      UpdateSpindleSpeed();
      break;
    case 2: cutFeed = atLeastZero(cutFeed + sign * kFeedStep); break;
    case 3: spindleSpeed = atLeastZero(spindleSpeed + sign); break;
    default: break;
  }
}

bool TurnLoadFeedsModel::CopyComputedValues(MopFeeds *r) const {
  if (!r) return false;
  // A copy taken before the writes, for the field by field comparison at the end.
  const MopFeeds before = *r;
  r->spindleSpeed = spindleSpeed;
  // The maximum is only ever raised: a record limit of 3000 stays at a computed 572, and a limit
  // of 500 becomes 572.
  r->maxSpindleSpeed = std::max(r->maxSpindleSpeed, spindleSpeed);
  r->cutFeed = cutFeed;
  // The computed cut feed is per revolution, so the flag has to go with it. For a cut feed of 0.01
  // the lines below give transfer 0.1, plunge 0.005, approach and engage 0.0075, retract and
  // departure 0.02.
  r->feedPerRevolution = 1;
  r->transferFeed = 10 * cutFeed;
  r->plungeFeed = 0.5 * cutFeed;
  r->approachFeed = r->engageFeed = 0.75 * cutFeed;
  r->retractFeed = r->departFeed = 2 * cutFeed;
  return r->plungeFeed != before.plungeFeed || r->approachFeed != before.approachFeed ||
         r->engageFeed != before.engageFeed || r->cutFeed != before.cutFeed || r->retractFeed != before.retractFeed ||
         r->departFeed != before.departFeed || r->transferFeed != before.transferFeed ||
         r->feedPerRevolution != before.feedPerRevolution || r->spindleSpeed != before.spindleSpeed ||
         r->maxSpindleSpeed != before.maxSpindleSpeed;
}

void TurnLoadFeedsModel::Apply(MopFeeds *r) const {
  if (!r) return;
  r->spindleSpeed = spindleSpeed;
  r->surfaceSpeed = surfaceSpeed;
}

// ---------------------------------------------------------------------------------------------
// Set Feeds/Speeds

void FeedsSpeedsDlgModel::Open(const MopFeeds &r, int metricMode) {
  metric = metricMode == 1 ? 1 : 0;
  useRapid = r.rapidTransfer ? 1 : 0;
  spindleSpeed = std::isfinite(r.spindleSpeed) ? long(r.spindleSpeed) : 0;
  // The feeds are doubles here, so no original has to be kept for Ok. A substituted plunge or
  // approach feed is written back like one typed in.
  feeds[TURN_FEED_PLUNGE] = r.plungeFeed == 0 ? 2 * r.cutFeed : r.plungeFeed;
  feeds[TURN_FEED_APPROACH] = r.approachFeed == 0 ? r.engageFeed : r.approachFeed;
  feeds[TURN_FEED_ENGAGE] = r.engageFeed;
  feeds[TURN_FEED_CUT] = r.cutFeed;
  feeds[TURN_FEED_RETRACT] = r.retractFeed;
  feeds[TURN_FEED_DEPARTURE] = r.departFeed;
  feeds[TURN_FEED_TRANSFER] = r.transferFeed;
}

void FeedsSpeedsDlgModel::Ok(MopFeeds *r) const {
  if (!r) return;
  r->spindleSpeed = double(spindleSpeed);
  r->plungeFeed = feeds[TURN_FEED_PLUNGE];
  r->approachFeed = feeds[TURN_FEED_APPROACH];
  r->engageFeed = feeds[TURN_FEED_ENGAGE];
  r->cutFeed = feeds[TURN_FEED_CUT];
  r->retractFeed = feeds[TURN_FEED_RETRACT];
  r->departFeed = feeds[TURN_FEED_DEPARTURE];
  r->transferFeed = feeds[TURN_FEED_TRANSFER];
  r->rapidTransfer = useRapid;
}

// Covers the nine fields that FeedsSpeedsDlgModel::Ok writes. A field added there must be added
// here, or a change to it alone would count as no change.
bool FeedsSpeedsRecordChanged(const MopFeeds &a, const MopFeeds &b) {
  return a.spindleSpeed != b.spindleSpeed || a.plungeFeed != b.plungeFeed || a.approachFeed != b.approachFeed ||
         a.engageFeed != b.engageFeed || a.cutFeed != b.cutFeed || a.retractFeed != b.retractFeed ||
         a.departFeed != b.departFeed || a.transferFeed != b.transferFeed || a.rapidTransfer != b.rapidTransfer;
}

// ---------------------------------------------------------------------------------------------
// Milling Load Feeds/Speeds

void LoadFeedsSpeedsPageModel::Open(const CFeedsSpeedsTable *t, int metricMode, double diameter, int flutesIn) {
  table = t;
  metric = metricMode == 1 ? 1 : 0;
  // The three choices are not reset, so opening again keeps them; chosenEntry rejects those that
  // no longer fit the table's lists.
  toolDiameter = std::clamp(diameter, 0.0, kMaxToolDiameter);
  flutes = std::clamp(flutesIn, 1, kMaxFlutes);
  Compute();
}

void LoadFeedsSpeedsPageModel::Compute() {
  const FeedsSpeedsEntry *e = chosenEntry(table, type, stockMaterial, toolMaterial);
  if (!e) return;
  const double speedMmPerMin = CFeedsSpeedsTable::FeedToMmPerMin(e->surfaceSpeed, e->surfaceSpeedUnit.c_str());
  surfaceSpeed = CFeedsSpeedsTable::MmPerMinToFeed(speedMmPerMin, metric ? "m/min" : "ft/min");
  feedPerTooth = CFeedsSpeedsTable::MmToLength(
      CFeedsSpeedsTable::LengthToMmByRef(e->feedPerTooth, e->feedPerToothUnit), metric ? "mm" : "in");
  // The surface speed keeps its fraction here, while the spindle speed comes back whole.
  spindleSpeed = FeedsSpindleSpeed(metric, surfaceSpeed, toolDiameter);
  // Uses the whole spindle speed: 0.1 mm per tooth at 636 RPM with 4 flutes is 254.4, cut to 254.
  const double feed = feedPerTooth * spindleSpeed * flutes;
  cutFeed = std::isfinite(feed) ? std::trunc(feed) : 0;
}

void LoadFeedsSpeedsPageModel::Choose(int combo, int index) {
  if (combo == 0) type = index;
  else if (combo == 1) stockMaterial = index;
  else if (combo == 2) toolMaterial = index;
  Compute();
}

void LoadFeedsSpeedsPageModel::SpinDiameter(bool up) {
  toolDiameter = std::clamp(toolDiameter + (up ? kFineStep : -kFineStep), 0.0, kMaxToolDiameter);
  // Without an entry the new diameter stays, but the speeds and the cut feed are not refreshed.
  Compute();
}

void LoadFeedsSpeedsPageModel::SpinFlutes(bool up) {
  flutes = std::clamp(flutes + (up ? 1 : -1), kMinSpinFlutes, kMaxFlutes);
  Compute();
}

std::string LoadFeedsSpeedsPageModel::CutFeedText() const { return numtextString("%.1f", cutFeed); }

void LoadFeedsSpeedsPageModel::CopyComputedValues(MopFeeds *r) const {
  if (!r) return;
  r->spindleSpeed = spindleSpeed;
  r->cutFeed = cutFeed;
}

void LoadFeedsSpeedsPageModel::Apply(MopFeeds *r) const {
  if (!r) return;
  r->feedPerTooth = feedPerTooth;
  r->spindleSpeed = spindleSpeed;
  r->surfaceSpeed = surfaceSpeed;
}

// ---------------------------------------------------------------------------------------------
// Feeds with ratios

namespace {
// The record's ratios after the maximum spindle ratio: retract, engage, transfer.
int ratioSlot(int ratio) {
  // The page's order differs from the record's: engage 0 goes to slot 2, retract 1 to slot 1 and
  // transfer 2 to slot 3. Open and Apply both go through this mapping, so slot 0 is neither read
  // nor overwritten.
  switch (ratio) {
    case SetFeedsSpeedsPageModel::RATIO_ENGAGE: return 2;
    case SetFeedsSpeedsPageModel::RATIO_RETRACT: return 1;
    default: return 3;
  }
}
}  // namespace

void SetFeedsSpeedsPageModel::Open(const MopFeeds &r) {
  surfaceSpeed = r.surfaceSpeed;
  spindleSpeed = r.spindleSpeed;
  feedPerTooth = r.feedPerTooth;
  cutFeed = r.cutFeed;
  // The feeds come from the record and not from the ratios. One that disagrees with its ratio is
  // shown as stored until SetRatio recalculates it.
  feeds[RATIO_ENGAGE] = r.engageFeed;
  feeds[RATIO_RETRACT] = r.retractFeed;
  feeds[RATIO_TRANSFER] = r.transferFeed;
  for (int i = 0; i < 3; ++i) ratios[i] = r.ratios[ratioSlot(i)];
}

void SetFeedsSpeedsPageModel::SetRatio(int ratio, double value) {
  if (ratio < 0 || ratio > 2) return;
  ratios[ratio] = value;
  double shown = 0;
  // The product goes through its text so that the stored feed equals the one displayed: a cut feed
  // of 10 at ratio 0.33333 gives "3.333" and stores 3.333. The ratio itself keeps its full value,
  // and a text that cannot be read back leaves the feed alone.
  if (numtextToDouble(numtextString("%.3f", cutFeed * value).c_str(), &shown)) feeds[ratio] = shown;
}

std::string SetFeedsSpeedsPageModel::FeedText(int ratio) const {
  return ratio >= 0 && ratio <= 2 ? numtextString("%.3f", feeds[ratio]) : std::string();
}

void SetFeedsSpeedsPageModel::Apply(MopFeeds *r) const {
  if (!r) return;
  r->surfaceSpeed = surfaceSpeed;
  r->spindleSpeed = spindleSpeed;
  r->feedPerTooth = feedPerTooth;
  r->cutFeed = cutFeed;
  r->engageFeed = feeds[RATIO_ENGAGE];
  r->retractFeed = feeds[RATIO_RETRACT];
  r->transferFeed = feeds[RATIO_TRANSFER];
  for (int i = 0; i < 3; ++i) r->ratios[ratioSlot(i)] = ratios[i];
}
