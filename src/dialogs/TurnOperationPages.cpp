/*
 * Keeps the state and rules of the turning operation pages apart from their windows. Load copies
 * fields of the cut parameters into a page model and Store writes them back, with most lengths
 * narrowed to single precision in between. Clicks and list selections change a member and run
 * Update, which derives enable flags, pictures and list rows; spins change values without Update,
 * and Exchange parses the edit texts. The follow-curve and thread pages also write themselves into
 * the request copy on each Update, and the finishing pages take the approach for their pictures
 * from such a copy. Restore takes over picked points, but only while picking is set.
 */
#include "dialogs/TurnOperationPages.h"

#include <cmath>
#include <cstring>

#include "app/ParamPageModel.h"
#include "managers/MopRequest.h"

namespace {

// Single-precision members step by a single-precision constant, double members by kStep.
constexpr float kStepF = 0.1f;
constexpr double kStep = 0.1;
// Start and end Z closer than this make a straight thread of length |dz|.
constexpr double kTaperThreshold = 0.001;
constexpr double kDegreesPerRadian = 57.29577951308232;
// A first pass depth not above this is derived from the diameters.
constexpr double kNoFirstPass = 1e-6;
constexpr double kFirstPassShare = 0.4;

// One arrow click on a single-precision member; after a step down, a result not above 0 takes the
// floor.
void stepFloat(float *value, bool up, float step, float floor) {
  if (up) {
    *value = *value + step;
    return;
  }
  *value = *value - step;
  // The floor is a landing value and not a minimum: 0.15 steps to 0.05 and stays there, and the
  // next click down gives -0.05, which becomes the floor. The negated test also sends a NaN to the
  // floor.
  if (!(*value > 0.0f)) *value = floor;
}

// Same rule as stepFloat, with the step fixed at kStep.
void stepDouble(double *value, bool up, double floor) {
  if (up) {
    *value += kStep;
    return;
  }
  *value -= kStep;
  if (!(*value > 0.0)) *value = floor;
}

// With a floor of 1, a count of 1 drops to 0 and is put back to 1, so it cannot be spun below one.
void stepInt(int *value, bool up, int floor) {
  if (up) {
    ++*value;
    return;
  }
  --*value;
  if (*value <= 0) *value = floor;
}

// Null when there is no request or when it carries no turning parameters; callers test the result
// before writing.
TurnCutParams *copyCut(MopRequest *copy) { return copy != nullptr ? copy->turnCut : nullptr; }

// Without a copy to ask, the outer approach stands in, so a picture can still be chosen.
int copyApproach(MopRequest *copy) {
  const TurnCutParams *cut = copyCut(copy);
  return cut != nullptr ? cut->approachType : TURN_APPROACH_OUTER;
}

// The result is 0 or 1 whatever came in, which suits the tests for exactly 1 in the Update
// methods.
int toggled(int value) { return value != 0 ? 0 : 1; }

// Reads edits in order; the first refusal stops.
struct EditRead {
  // Exactly one of the three pointers is set, and it selects the parser. The entries are filled by
  // position, so an integer target needs two nulls before it.
  int control;
  float *f = nullptr;
  double *d = nullptr;
  int *i = nullptr;
};
// The list order decides which refusal is reported. Values read before the refused edit are not
// rolled back, so a caller can be left with some members new and others old.
TurnExchange readEdits(const TurnTextOf &textOf, std::initializer_list<EditRead> edits) {
  for (const EditRead &e : edits) {
    const std::string text = textOf(e.control);
    std::string message;
    if (e.f != nullptr) message = TurnReadFloat(text, e.f);
    else if (e.d != nullptr) message = TurnReadDouble(text, e.d);
    else message = TurnReadInt(text, e.i);
    if (!message.empty()) return {e.control, message};
  }
  // An empty exchange means that every edit was accepted.
  return {};
}

}  // namespace

// --- pictures ---

int TurnFinishCutPicture(int approachType, int zigZag) {
  // Rows follow the approach value and the second column is the zigzag variant, so approach 2 with
  // zigzag gives 641. A result of 0 means no picture, and callers then keep the one they have.
  static const int kPictures[3][2] = {{634, 636}, {642, 644}, {639, 641}};
  if (approachType < 0 || approachType > 2) return 0;
  return kPictures[approachType][zigZag != 0 ? 1 : 0];
}

int TurnFollowCurveApproachPicture(int approachType) {
  // The entries are ordered by approach value and not by picture number, so they must not be
  // sorted.
  static const int kPictures[3] = {647, 649, 648};
  if (approachType < 0 || approachType > 2) return 0;
  return kPictures[approachType];
}

int TurnGrooveRoughPicture(int cutDirection, int approachType) {
  static const int kUni[3] = {701, 704, 710};
  static const int kBi[3] = {770, 772, 771};
  // The column indexes three-entry tables without a further check, so TurnPictureColumn has to
  // stay within 0 to 2.
  const int column = TurnPictureColumn(approachType);
  if (cutDirection == 1) return kUni[column];
  if (cutDirection == 0) return kBi[column];
  // Reached when no direction is selected, for instance with the index -1 set by CreateWindow.
  return 0;
}

int TurnGrooveFinishPicture(int approachType, int zigZag) {
  // Every approach ends up in some row, so there is no 0 result here and the caller assigns the
  // picture untested.
  static const int kPictures[3][2] = {{785, 786}, {789, 791}, {787, 788}};
  return kPictures[TurnPictureColumn(approachType)][zigZag != 0 ? 1 : 0];
}

int TurnThreadPicture(int threadType) {
  static const int kPictures[3] = {700, 725, 726};
  if (threadType < 0 || threadType > 2) return 0;
  return kPictures[threadType];
}

int TurnInfeedPicture(int infeedType) {
  static const int kPictures[4] = {804, 808, 809, 810};
  if (infeedType < 0 || infeedType > 3) return 0;
  return kPictures[infeedType];
}

// --- cut control ---

int TurnCutControl::SliderOf(float perCut, float total) {
  // Guards the division below. The position counts tenths of the total, rounded down: 0.25 per cut
  // out of 1.0 gives 2.5 and so position 2.
  if (total == 0.0f) return 0;
  const float position = 10.0f * perCut / total;
  // Negative quotients and NaN end here, and the upper limit is applied next, so the conversion to
  // int sees only values in range.
  if (!(position > 0.0f)) return 0;
  if (position >= float(SLIDER_MAX)) return SLIDER_MAX;
  return int(position);
}

// The inverse of SliderOf: position 3 on a total of 2.0 sets 0.6 per cut.
void TurnCutControl::Release(int position) {
  perCut = ParamToFloat(double(total) * 0.1 * position);
  SetSlider();
}

// The total goes down only while it is above the depth per cut; once the two are equal, further
// clicks down change nothing. Clicks up have no limit.
void TurnCutControl::SpinTotal(bool up) {
  if (up) {
    total = total + kStepF;
  } else if (total > perCut) {
    total = total - kStepF;
    if (!(total > 0.0f)) total = 0;
  }
  SetSlider();
}

// Mirrors SpinTotal: the depth per cut goes up only while it is below the total, and goes down as
// far as 0.
void TurnCutControl::SpinPerCut(bool up) {
  if (!up) {
    perCut = perCut - kStepF;
    if (!(perCut > 0.0f)) perCut = 0;
  } else if (perCut < total) {
    perCut = perCut + kStepF;
  }
  SetSlider();
}

// --- finishing page ---

void TurnFinishPageModel::Load(const TurnCutParams *cut) {
  // Only copies values; the enable flags, slider and picture stay as they were until Update runs.
  depth.total = ParamToFloat(cut->finishTotalDepth);
  depth.perCut = ParamToFloat(cut->finishDepthPerCut);
  zigZag = cut->zigZag;
  multiplePasses = cut->multiplePasses;
}

// Writes just the four fields this page edits. The approach type that picks its picture belongs to
// other pages and is left alone.
void TurnFinishPageModel::Store(TurnCutParams *cut) const {
  cut->finishTotalDepth = depth.total;
  cut->finishDepthPerCut = depth.perCut;
  cut->zigZag = zigZag;
  cut->multiplePasses = multiplePasses;
}

// Call after any change of the members, since nothing derived refreshes by itself. The marks are a
// running count, so a caller can notice a change by comparing.
void TurnFinishPageModel::Update() {
  controlsEnabled = multiplePasses == 1;
  depth.SetSlider();
  if (const int p = TurnFinishCutPicture(copyApproach(copy_), zigZag)) picture = p;
  ++modifiedMarks;
}

void TurnFinishPageModel::Click(int control) {
  if (control == ID_ZIGZAG) zigZag = toggled(zigZag);
  else if (control == ID_MULTIPLE) multiplePasses = toggled(multiplePasses);
  else return;
  // Foreign controls have returned by now, so they neither refresh the page nor count as a
  // modification.
  Update();
}

// True tells the caller that the control belongs to this page, even if a limit kept the value
// unchanged. Spins do not raise modifiedMarks.
bool TurnFinishPageModel::Spin(int control, bool up) {
  if (control == ID_TOTAL_SPIN) depth.SpinTotal(up);
  else if (control == ID_PER_CUT_SPIN) depth.SpinPerCut(up);
  else return false;
  return true;
}

TurnExchange TurnFinishPageModel::Exchange(const TurnTextOf &textOf) {
  return readEdits(textOf, {{ID_TOTAL, &depth.total}, {ID_PER_CUT, &depth.perCut}});
}

std::string TurnFinishPageModel::Text(int control) const {
  if (control == ID_TOTAL) return TurnFormatFloat(depth.total);
  if (control == ID_PER_CUT) return TurnFormatFloat(depth.perCut);
  return {};
}

// --- follow-curve page ---

std::vector<TurnApproachItem> TurnFollowCurveApproachItems(const TurnTool *tool) {
  // Tools in this range of insert kinds get the list that is built without a tool. The test relies
  // on the order of the enum, so a kind inserted between the two ends would be included.
  if (tool != nullptr && tool->insertKind >= TURN_INSERT_LT_THREAD && tool->insertKind <= TURN_INSERT_PART_OFF)
    return TurnApproachItems(nullptr, false);
  return TurnApproachItems(tool, false);
}

// The first containment point is the start and the second the end. The depths and both pass flags
// are the same fields the finishing page uses, so whichever page stores last decides them. The
// tool is kept as a plain pointer and must stay valid until CreateWindow has built the list.
void TurnFollowCurvePageModel::Load(const TurnCutParams *cut, const TurnTool *activeTool) {
  compensation = cut->compensation;
  approachType = cut->approachType;
  containmentOn = cut->useContainment;
  containStartZ = cut->containZ1;
  containStartX = cut->containX1;
  containEndZ = cut->containZ2;
  containEndX = cut->containX2;
  depth.total = ParamToFloat(cut->finishTotalDepth);
  depth.perCut = ParamToFloat(cut->finishDepthPerCut);
  zigZag = cut->zigZag;
  multiplePasses = cut->multiplePasses;
  tool = activeTool;
}

void TurnFollowCurvePageModel::Store(TurnCutParams *cut) const {
  cut->compensation = compensation;
  cut->approachType = approachType;
  cut->useContainment = containmentOn;
  cut->containZ1 = containStartZ;
  cut->containX1 = containStartX;
  cut->containZ2 = containEndZ;
  cut->containX2 = containEndX;
  cut->finishTotalDepth = depth.total;
  cut->finishDepthPerCut = depth.perCut;
  cut->zigZag = zigZag;
  cut->multiplePasses = multiplePasses;
}

// Needs Load first, because the list depends on the tool and the selected row on the approach
// type.
void TurnFollowCurvePageModel::CreateWindow() {
  approachItems = TurnFollowCurveApproachItems(tool);
  Update();
}

void TurnFollowCurvePageModel::Update() {
  // The row found decides: its value replaces approachType, so the list and the number agree. This
  // has to come before the pictures and the store, which use the result. A negative row leaves the
  // approach as it was.
  approachIndex = TurnApproachIndex(approachItems, approachType);
  if (approachIndex >= 0) approachType = approachItems[std::size_t(approachIndex)].value;
  if (const int p = TurnFollowCurveApproachPicture(approachType)) approachPicture = p;
  coordinatesEnabled = containmentOn == 1;
  controlsEnabled = multiplePasses == 1;
  depth.SetSlider();
  if (const int p = TurnFinishCutPicture(approachType, zigZag)) cutPicture = p;
  // Keeps the request copy current, so a finishing page working on the same copy picks its picture
  // from the approach chosen here.
  if (TurnCutParams *cut = copyCut(copy_)) Store(cut);
  ++modifiedMarks;
}

bool TurnFollowCurvePageModel::SelectApproach(int index) {
  if (index < 0 || index >= int(approachItems.size())) return false;
  ++modifiedMarks;
  TurnCutParams *cut = copyCut(copy_);
  // Read before Update, which overwrites the approach in the copy; afterwards the comparison would
  // always find them equal.
  const int before = cut != nullptr ? cut->approachType : approachType;
  approachType = approachItems[std::size_t(index)].value;
  Update();
  // True only when a copy exists and its approach really changed, so choosing the same row again
  // gives false.
  return cut != nullptr && approachType != before;
}

void TurnFollowCurvePageModel::SelectCompensation(int index) {
  ++modifiedMarks;
  // The row number itself is the stored value, unlike the approach, which is looked up in
  // approachItems.
  compensation = index;
  Update();
}

void TurnFollowCurvePageModel::Click(int control) {
  if (control == ID_CONTAIN) containmentOn = toggled(containmentOn);
  else if (control == ID_ZIGZAG) zigZag = toggled(zigZag);
  else if (control == ID_MULTIPLE) multiplePasses = toggled(multiplePasses);
  else return;
  Update();
}

// Hands out the address of the member behind an edit, or null for a control that is not a
// coordinate.
double *TurnFollowCurvePageModel::Coordinate(int control) {
  switch (control) {
  case ID_START_X: return &containStartX;
  case ID_START_Z: return &containStartZ;
  case ID_END_X: return &containEndX;
  case ID_END_Z: return &containEndZ;
  default: return nullptr;
  }
}

bool TurnFollowCurvePageModel::Spin(int control, bool up) {
  switch (control) {
  case ID_TOTAL_SPIN: depth.SpinTotal(up); return true;
  case ID_PER_CUT_SPIN: depth.SpinPerCut(up); return true;
  case ID_START_X_SPIN: stepDouble(&containStartX, up, 0.0); break;
  case ID_START_Z_SPIN: stepDouble(&containStartZ, up, 0.0); break;
  case ID_END_X_SPIN: stepDouble(&containEndX, up, 0.0); break;
  case ID_END_Z_SPIN: stepDouble(&containEndZ, up, 0.0); break;
  default: return false;
  }
  // Coordinates do not affect the slider, but Exchange can have changed the depths without moving
  // it. The two depth spins return earlier because they set the slider themselves.
  depth.SetSlider();
  return true;
}

// Both points are needed; with one missing the coordinates stay as they were. Picking ends in
// either case, so a late second call changes nothing.
void TurnFollowCurvePageModel::Restore(const Point3 *first, const Point3 *second) {
  if (picking && first != nullptr && second != nullptr) {
    containStartX = first->x;
    containStartZ = first->z;
    containEndX = second->x;
    containEndZ = second->z;
  }
  picking = false;
}

// All six texts are read even when containment or multiple passes is off, so a bad text in a
// disabled edit is refused too.
TurnExchange TurnFollowCurvePageModel::Exchange(const TurnTextOf &textOf) {
  return readEdits(textOf, {{ID_START_X, nullptr, &containStartX},
                            {ID_START_Z, nullptr, &containStartZ},
                            {ID_END_X, nullptr, &containEndX},
                            {ID_END_Z, nullptr, &containEndZ},
                            {ID_TOTAL, &depth.total},
                            {ID_PER_CUT, &depth.perCut}});
}

std::string TurnFollowCurvePageModel::Text(int control) const {
  if (control == ID_TOTAL) return TurnFormatFloat(depth.total);
  if (control == ID_PER_CUT) return TurnFormatFloat(depth.perCut);
  // The cast only serves to reuse Coordinate, and the value is read through the pointer, never
  // written.
  if (double *c = const_cast<TurnFollowCurvePageModel *>(this)->Coordinate(control)) return TurnFormatDouble(*c);
  return {};
}

// --- groove roughing page ---

void TurnGrooveRoughPageModel::Load(const TurnCutParams *cut) {
  approachType = cut->approachType;
  cutDirection = cut->cutDirection;
  topOfCutMode = cut->topOfCutMode;
  topOfCut = ParamToFloat(cut->topOfCut);
  stepOverMode = cut->grooveStepOverMode;
  stepOverPercent = ParamToFloat(cut->grooveStepPercent);
  // The step-over distance lives in the field that the finishing and follow-curve pages use for
  // their depth per cut.
  stepOverDistance = ParamToFloat(cut->finishDepthPerCut);
  stepCount = cut->passCount;
  firstPlunge = ParamToFloat(cut->grooveFirstPlunge);
  nextPlunge = ParamToFloat(cut->grooveNextPlunge);
  overlap = ParamToFloat(cut->grooveOverlap);
}

// The approach type is not written back: this page only follows the one it gets from Load or
// Activate.
void TurnGrooveRoughPageModel::Store(TurnCutParams *cut) const {
  cut->cutDirection = cutDirection;
  cut->topOfCutMode = topOfCutMode;
  cut->topOfCut = topOfCut;
  cut->grooveStepOverMode = stepOverMode;
  cut->grooveStepPercent = stepOverPercent;
  cut->finishDepthPerCut = stepOverDistance;
  cut->passCount = stepCount;
  cut->grooveFirstPlunge = firstPlunge;
  cut->grooveNextPlunge = nextPlunge;
  cut->grooveOverlap = overlap;
}

void TurnGrooveRoughPageModel::CreateWindow() {
  // Must be set before Update, which copies directionIndex back over cutDirection. Values other
  // than 0 and 1 become -1, meaning no selection.
  directionIndex = cutDirection == 0 || cutDirection == 1 ? cutDirection : -1;
  Update();
}

// Brings the page in line with an approach chosen elsewhere, so that the picture and the picked
// axis match it.
void TurnGrooveRoughPageModel::Activate(int globalApproach) {
  approachType = globalApproach;
  Update();
}

void TurnGrooveRoughPageModel::Update() {
  topEnabled = topOfCutMode != 1;
  // Any mode other than 0 and 1 checks the steps button, but stepOverMode itself is not changed by
  // that.
  stepOverChecked = stepOverMode == 0 ? ID_PERCENT_MODE : stepOverMode == 1 ? ID_DISTANCE_MODE : ID_STEPS_MODE;
  // The list selection is the master here, so setting cutDirection alone would be undone by the
  // next Update.
  cutDirection = directionIndex;
  if (const int p = TurnGrooveRoughPicture(cutDirection, approachType)) picture = p;
  overlapEnabled = cutDirection == 0;
  ++modifiedMarks;
}

void TurnGrooveRoughPageModel::SelectDirection(int index) {
  ++modifiedMarks;
  directionIndex = index;
  Update();
}

void TurnGrooveRoughPageModel::Click(int control) {
  switch (control) {
  case ID_STOCK: topOfCutMode = 1; break;
  case ID_SPECIFY: topOfCutMode = 0; break;
  case ID_PERCENT_MODE: stepOverMode = 0; break;
  case ID_DISTANCE_MODE: stepOverMode = 1; break;
  case ID_STEPS_MODE: stepOverMode = 2; break;
  default: return;
  }
  Update();
}

bool TurnGrooveRoughPageModel::Spin(int control, bool up) {
  switch (control) {
  case ID_TOP_SPIN: stepFloat(&topOfCut, up, kStepF, kStepF); return true;
  // The percentage moves in whole units with a landing value of 1: 1.5 goes to 0.5, and the next
  // click down gives 1.
  case ID_PERCENT_SPIN: stepFloat(&stepOverPercent, up, 1.0f, 1.0f); return true;
  case ID_DISTANCE_SPIN: stepFloat(&stepOverDistance, up, kStepF, kStepF); return true;
  case ID_STEPS_SPIN: stepInt(&stepCount, up, 1); return true;
  case ID_FIRST_SPIN: stepFloat(&firstPlunge, up, kStepF, kStepF); return true;
  case ID_NEXT_SPIN: stepFloat(&nextPlunge, up, kStepF, kStepF); return true;
  case ID_OVERLAP_SPIN: stepFloat(&overlap, up, kStepF, kStepF); return true;
  default: return false;
  }
}

void TurnGrooveRoughPageModel::Restore(const Point3 *picked) {
  // Saved before the flag is cleared, because a cancelled pick has to end picking as well.
  const bool ended = picking && picked != nullptr;
  picking = false;
  if (!ended) return;
  // The top of the cut is an X value for outer and inner work and a Z value for face work. Other
  // approaches ignore the point.
  if (approachType == TURN_APPROACH_OUTER || approachType == TURN_APPROACH_INNER) topOfCut = ParamToFloat(picked->x);
  else if (approachType == TURN_APPROACH_FACE) topOfCut = ParamToFloat(picked->z);
}

TurnExchange TurnGrooveRoughPageModel::Exchange(const TurnTextOf &textOf) {
  return readEdits(textOf, {{ID_TOP, &topOfCut},
                            {ID_PERCENT, &stepOverPercent},
                            {ID_DISTANCE, &stepOverDistance},
                            {ID_STEPS, nullptr, nullptr, &stepCount},
                            {ID_FIRST, &firstPlunge},
                            {ID_NEXT, &nextPlunge},
                            {ID_OVERLAP, &overlap}});
}

std::string TurnGrooveRoughPageModel::Text(int control) const {
  switch (control) {
  case ID_TOP: return TurnFormatFloat(topOfCut);
  case ID_PERCENT: return TurnFormatFloat(stepOverPercent);
  case ID_DISTANCE: return TurnFormatFloat(stepOverDistance);
  case ID_STEPS: return TurnFormatInt(stepCount);
  case ID_FIRST: return TurnFormatFloat(firstPlunge);
  case ID_NEXT: return TurnFormatFloat(nextPlunge);
  case ID_OVERLAP: return TurnFormatFloat(overlap);
  default: return {};
  }
}

// --- groove finishing page ---

void TurnGrooveFinishPageModel::Load(const TurnCutParams *cut) {
  // The width pair reuses the total and per-cut control of the finishing page, with its slider and
  // limits, but is kept in groove fields of its own. The zigzag and multiple-pass flags are shared
  // with the finishing pages.
  width.total = ParamToFloat(cut->grooveTotalWidth);
  width.perCut = ParamToFloat(cut->grooveStepPerCut);
  zigZag = cut->zigZag;
  multiplePasses = cut->multiplePasses;
}

void TurnGrooveFinishPageModel::Store(TurnCutParams *cut) const {
  cut->grooveTotalWidth = width.total;
  cut->grooveStepPerCut = width.perCut;
  cut->zigZag = zigZag;
  cut->multiplePasses = multiplePasses;
}

void TurnGrooveFinishPageModel::Update() {
  width.SetSlider();
  controlsEnabled = multiplePasses == 1;
  picture = TurnGrooveFinishPicture(copyApproach(copy_), zigZag);
  ++modifiedMarks;
}

void TurnGrooveFinishPageModel::Click(int control) {
  if (control == ID_ZIGZAG) zigZag = toggled(zigZag);
  else if (control == ID_MULTIPLE) multiplePasses = toggled(multiplePasses);
  else return;
  Update();
}

bool TurnGrooveFinishPageModel::Spin(int control, bool up) {
  if (control == ID_WIDTH_SPIN) width.SpinTotal(up);
  else if (control == ID_STEP_SPIN) width.SpinPerCut(up);
  else return false;
  // The spins have already moved the slider, so no Update is needed for it.
  return true;
}

TurnExchange TurnGrooveFinishPageModel::Exchange(const TurnTextOf &textOf) {
  return readEdits(textOf, {{ID_WIDTH, &width.total}, {ID_STEP, &width.perCut}});
}

std::string TurnGrooveFinishPageModel::Text(int control) const {
  if (control == ID_WIDTH) return TurnFormatFloat(width.total);
  if (control == ID_STEP) return TurnFormatFloat(width.perCut);
  return {};
}

// --- thread page ---

void TurnThreadPageModel::Load(const TurnCutParams *cut) {
  threadDepth = ParamToFloat(cut->threadDepth);
  pitch = ParamToFloat(cut->threadPitch);
  hand = cut->threadHand;
  // For a thread the approach field carries the thread type, and Store writes it back there.
  threadType = cut->approachType;
  startZ = ParamToFloat(cut->containZ1);
  // Without a positive start X the radius comes from the major diameter: 20 gives a start X of 10.
  startX = cut->containX1 > 0.0 ? ParamToFloat(cut->containX1) : ParamToFloat(cut->threadMajorDiameter * 0.5);
  endZ = ParamToFloat(cut->containZ2);
  endX = ParamToFloat(cut->containX2);
  // Equal ends mean that no end was set. The end is then laid out from the stored length, so a
  // start Z of 0 and a length of 25 give an end Z of 25, and the end X follows the start, which
  // makes the thread straight. The comparison is made after narrowing to float.
  if (endZ == startZ) {
    endZ = ParamToFloat(double(startZ) + cut->threadLength);
    endX = startX;
  }
  xClearance = ParamToFloat(cut->threadXClearance);
  zClearance = ParamToFloat(cut->threadZClearance);
  ComputeDependent();
}

// Derives diameter, taper and length from the two end points. From X 10, Z 0 to X 12, Z 20 the
// differences are 2 and 20, which gives a diameter of 20, a taper of about 5.71 degrees and a
// length of about 20.1. The threshold also keeps the division away from a zero Z difference.
void TurnThreadPageModel::ComputeDependent() {
  majorDiameter = 2.0f * startX;
  const double dz = double(startZ) - double(endZ);
  const double dx = std::fabs(double(startX) - double(endX));
  if (std::fabs(dz) > kTaperThreshold) {
    taperAngle = ParamToFloat(std::atan(dx / std::fabs(dz)) * kDegreesPerRadian);
    threadLength = ParamToFloat(std::sqrt(dx * dx + dz * dz));
  } else {
    taperAngle = 0;
    threadLength = ParamToFloat(std::fabs(dz));
  }
}

void TurnThreadPageModel::Store(TurnCutParams *cut) {
  // Exchange does not refresh the dependent values, so they are computed again here; otherwise an
  // old length or taper could be stored beside newly typed end points.
  ComputeDependent();
  cut->threadDepth = threadDepth;
  cut->threadPitch = pitch;
  cut->threadFlag428 = 1;
  cut->threadHand = hand;
  cut->approachType = threadType;
  cut->containZ1 = startZ;
  cut->containX1 = startX;
  cut->containZ2 = endZ;
  cut->containX2 = endX;
  cut->threadXClearance = xClearance;
  cut->threadZClearance = zClearance;
  cut->threadMajorDiameter = 2.0 * double(startX);
  cut->threadLength = threadLength;
  cut->threadTaperAngle = taperAngle;
  // The thread ends are kept in the containment fields, so containment is switched on with them.
  cut->useContainment = 1;
}

void TurnThreadPageModel::writeCopy() {
  if (TurnCutParams *cut = copyCut(copy_)) Store(cut);
}

void TurnThreadPageModel::Update() {
  // A type without a row in the list shows no selection, yet type 2 still has a picture and keeps
  // its stored value.
  typeIndex = threadType == 0 || threadType == 1 ? threadType : -1;
  rightChecked = hand == HAND_RIGHT;
  leftChecked = hand == HAND_LEFT;
  if (const int p = TurnThreadPicture(threadType)) picture = p;
  writeCopy();
  ++modifiedMarks;
}

void TurnThreadPageModel::Click(int control) {
  if (control == ID_RIGHT) hand = HAND_RIGHT;
  else if (control == ID_LEFT) hand = HAND_LEFT;
  else return;
  Update();
}

void TurnThreadPageModel::SelectType(int index) {
  ++modifiedMarks;
  // Another index, such as -1 for no selection, keeps the present type, but the page still
  // refreshes and counts as modified.
  if (index == 0 || index == 1) threadType = index;
  Update();
}

bool TurnThreadPageModel::Spin(int control, bool up) {
  switch (control) {
  case ID_START_Z_SPIN: stepFloat(&startZ, up, kStepF, kStepF); break;
  case ID_START_X_SPIN: stepFloat(&startX, up, kStepF, kStepF); break;
  case ID_END_Z_SPIN: stepFloat(&endZ, up, kStepF, kStepF); break;
  case ID_END_X_SPIN: stepFloat(&endX, up, kStepF, kStepF); break;
  // From here on the values have no influence on diameter, taper or length, so these cases return
  // without recomputing. The four end coordinates above break out to ComputeDependent.
  case ID_Z_CLEARANCE_SPIN: stepFloat(&zClearance, up, kStepF, kStepF); return true;
  case ID_X_CLEARANCE_SPIN: stepFloat(&xClearance, up, kStepF, kStepF); return true;
  case ID_DEPTH_SPIN: stepFloat(&threadDepth, up, kStepF, kStepF); return true;
  case ID_PITCH_SPIN: stepFloat(&pitch, up, kStepF, kStepF); return true;
  default: return false;
  }
  ComputeDependent();
  return true;
}

void TurnThreadPageModel::Restore(const Point3 *first, const Point3 *second) {
  // Both points must be there, and picking is cleared whether or not they are.
  const bool ended = picking && first != nullptr && second != nullptr;
  picking = false;
  if (!ended) return;
  startZ = ParamToFloat(first->z);
  startX = ParamToFloat(first->x);
  endZ = ParamToFloat(second->z);
  endX = ParamToFloat(second->x);
  ComputeDependent();
}

// Length, diameter and taper keep their old values after this until ComputeDependent runs again,
// for example through Store.
TurnExchange TurnThreadPageModel::Exchange(const TurnTextOf &textOf) {
  // The dependent values are shown only: they are derived, not read.
  return readEdits(textOf, {{ID_START_Z, &startZ},
                            {ID_START_X, &startX},
                            {ID_END_Z, &endZ},
                            {ID_END_X, &endX},
                            {ID_Z_CLEARANCE, &zClearance},
                            {ID_X_CLEARANCE, &xClearance},
                            {ID_DEPTH, &threadDepth},
                            {ID_PITCH, &pitch}});
}

std::string TurnThreadPageModel::Text(int control) const {
  switch (control) {
  case ID_START_Z: return TurnFormatFloat(startZ);
  case ID_START_X: return TurnFormatFloat(startX);
  case ID_END_Z: return TurnFormatFloat(endZ);
  case ID_END_X: return TurnFormatFloat(endX);
  case ID_Z_CLEARANCE: return TurnFormatFloat(zClearance);
  case ID_X_CLEARANCE: return TurnFormatFloat(xClearance);
  case ID_LENGTH: return TurnFormatFloat(threadLength);
  case ID_MAJOR: return TurnFormatFloat(majorDiameter);
  case ID_TAPER: return TurnFormatFloat(taperAngle);
  case ID_DEPTH: return TurnFormatFloat(threadDepth);
  case ID_PITCH: return TurnFormatFloat(pitch);
  default: return {};
  }
}

// --- thread cut page ---

void TurnThreadCutPageModel::Load(const TurnCutParams *cut) {
  // A missing first pass becomes 40 percent of the thread's depth: diameters 20 and 17.6 give a
  // depth of 1.2 and a first pass of 0.48. Once Store has written this value, the next Load takes
  // it as given and it no longer follows the diameters.
  firstPassDepth = cut->threadFirstDepth > kNoFirstPass
                       ? ParamToFloat(cut->threadFirstDepth)
                       : ParamToFloat((cut->threadMajorDiameter - cut->threadMinorDiameter) * 0.5 * kFirstPassShare);
  springCuts = cut->springPasses;
  infeedType = cut->threadInfeed;
  cycleType = cut->threadCycle;
  minCutDepth = ParamToFloat(cut->threadMinDepth);
  pullOut = ParamToFloat(cut->threadPullOut);
  finishAllowance = ParamToFloat(cut->threadFinishAllowance);
}

void TurnThreadCutPageModel::Store(TurnCutParams *cut) const {
  cut->threadFirstDepth = firstPassDepth;
  cut->springPasses = springCuts;
  cut->threadInfeed = infeedType;
  cut->threadCycle = cycleType;
  cut->threadFlag420 = 1;
  cut->threadFlag436 = 0;
  cut->threadMinDepth = minCutDepth;
  cut->threadPullOut = pullOut;
  cut->threadFinishAllowance = finishAllowance;
}

// Converts the stored cycle to the radio button to check; 0 means that none should be checked. The
// numbers must match those set in Click.
int TurnThreadCutPageModel::CycleRadio(int cycle) {
  if (cycle == 0) return ID_AUTOMATIC;
  if (cycle == 1) return ID_BOX_CYCLE;
  if (cycle == 2) return ID_SINGLE_BLOCK;
  return 0;
}

int TurnThreadCutPageModel::InfeedRadio(int infeed) {
  // The array position is the stored infeed type, so the order has to agree with the cases in
  // Click and with the pictures in TurnInfeedPicture.
  static const int kRadios[4] = {ID_INFEED_VOLUME_ONE, ID_INFEED_VOLUME_BOTH, ID_INFEED_DEPTH_ONE,
                                 ID_INFEED_DEPTH_BOTH};
  return infeed >= 0 && infeed <= 3 ? kRadios[infeed] : 0;
}

void TurnThreadCutPageModel::Update() {
  // The infeed choice applies to cycle 0 only. For the other cycles the infeed type and the last
  // picture are kept, so switching back shows the earlier choice.
  infeedEnabled = cycleType == 0;
  if (cycleType == 0)
    if (const int p = TurnInfeedPicture(infeedType)) picture = p;
  g76Enabled = cycleType == 0;
  ++modifiedMarks;
}

void TurnThreadCutPageModel::Click(int control) {
  switch (control) {
  case ID_AUTOMATIC: cycleType = 0; break;
  case ID_BOX_CYCLE: cycleType = 1; break;
  case ID_SINGLE_BLOCK: cycleType = 2; break;
  case ID_INFEED_VOLUME_ONE: infeedType = 0; break;
  case ID_INFEED_VOLUME_BOTH: infeedType = 1; break;
  case ID_INFEED_DEPTH_ONE: infeedType = 2; break;
  case ID_INFEED_DEPTH_BOTH: infeedType = 3; break;
  default: return;
  }
  Update();
}

bool TurnThreadCutPageModel::Spin(int control, bool up) {
  switch (control) {
  case ID_FIRST_PASS_SPIN: stepFloat(&firstPassDepth, up, kStepF, kStepF); return true;
  case ID_SPRING_SPIN: stepInt(&springCuts, up, 1); return true;
  case ID_MIN_DEPTH_SPIN: stepFloat(&minCutDepth, up, kStepF, kStepF); return true;
  case ID_PULL_OUT_SPIN:
    stepFloat(&pullOut, up, kStepF, kStepF);
    // The upper limit acts on clicks up only, so a larger typed value stays until the next such
    // click brings it down to the maximum.
    if (up && pullOut > kPullOutMax) pullOut = kPullOutMax;
    return true;
  case ID_FINISH_SPIN: stepFloat(&finishAllowance, up, kStepF, kStepF); return true;
  default: return false;
  }
}

TurnExchange TurnThreadCutPageModel::Exchange(const TurnTextOf &textOf) {
  return readEdits(textOf, {{ID_FIRST_PASS, &firstPassDepth},
                            {ID_SPRING, nullptr, nullptr, &springCuts},
                            {ID_MIN_DEPTH, &minCutDepth},
                            {ID_PULL_OUT, &pullOut},
                            {ID_FINISH, &finishAllowance}});
}

std::string TurnThreadCutPageModel::Text(int control) const {
  switch (control) {
  case ID_FIRST_PASS: return TurnFormatFloat(firstPassDepth);
  case ID_SPRING: return TurnFormatInt(springCuts);
  case ID_MIN_DEPTH: return TurnFormatFloat(minCutDepth);
  case ID_PULL_OUT: return TurnFormatFloat(pullOut);
  case ID_FINISH: return TurnFormatFloat(finishAllowance);
  default: return {};
  }
}

// --- part-off page ---

void TurnPartOffPageModel::Load(const TurnCutParams *cut) {
  stubRadius = ParamToFloat(cut->stubRadius);
  partOffZ = cut->partOffZ;
  // The multiple-depth box is stored as the depth mode: 1 enables the peck values, and other
  // values disable them.
  multipleDepth = cut->depthPerCutMode;
  peckDistance = ParamToFloat(cut->depthPerCut);
  peckRetract = ParamToFloat(cut->peckRetract);
  dwellMode = cut->dwellMode;
  dwellTime = ParamToFloat(cut->dwellTime);
  dwellRevolutions = ParamToFloat(cut->dwellRevolutions);
}

void TurnPartOffPageModel::Store(TurnCutParams *cut) const {
  cut->stubRadius = stubRadius;
  cut->partOffZ = partOffZ;
  cut->depthPerCutMode = multipleDepth;
  cut->depthPerCut = peckDistance;
  cut->peckRetract = peckRetract;
  cut->dwellMode = dwellMode;
  cut->dwellTime = dwellTime;
  cut->dwellRevolutions = dwellRevolutions;
}

// Gives the radio button of a dwell mode, or 0 when no button fits, such as for the -1 that
// Exchange can set.
int TurnPartOffPageModel::DwellRadio(int mode) {
  if (mode == 0) return ID_OFF;
  if (mode == 1) return ID_TIME;
  if (mode == 2) return ID_REVOLUTIONS;
  return 0;
}

// Time and revolutions exclude each other because both flags come from the one mode. The picture
// is fixed, and this page does not count modifications here.
void TurnPartOffPageModel::Update() {
  peckEnabled = multipleDepth == 1;
  timeEnabled = dwellMode == 1;
  revolutionsEnabled = dwellMode == 2;
  picture = PICTURE;
}

void TurnPartOffPageModel::Click(int control) {
  switch (control) {
  case ID_OFF: dwellMode = 0; break;
  case ID_TIME: dwellMode = 1; break;
  case ID_REVOLUTIONS: dwellMode = 2; break;
  case ID_MULTIPLE: multipleDepth = toggled(multipleDepth); break;
  default: return;
  }
  Update();
}

// The landing value is 0 on this page, so these distances and dwell values can be spun down to
// nothing: 0.05 goes to 0 and stays there.
bool TurnPartOffPageModel::Spin(int control, bool up) {
  switch (control) {
  case ID_STUB_SPIN: stepFloat(&stubRadius, up, kStepF, 0.0f); return true;
  case ID_Z_SPIN: stepDouble(&partOffZ, up, 0.0); return true;
  case ID_PECK_SPIN: stepFloat(&peckDistance, up, kStepF, 0.0f); return true;
  case ID_RETRACT_SPIN: stepFloat(&peckRetract, up, kStepF, 0.0f); return true;
  case ID_TIME_SPIN: stepFloat(&dwellTime, up, kStepF, 0.0f); return true;
  case ID_REVOLUTIONS_SPIN: stepFloat(&dwellRevolutions, up, kStepF, 0.0f); return true;
  default: return false;
  }
}

void TurnPartOffPageModel::Restore(const Point3 *picked) {
  const bool ended = picking && picked != nullptr;
  picking = false;
  // Only the Z of the point matters, and it is taken in double precision without narrowing.
  if (ended) partOffZ = picked->z;
}

TurnExchange TurnPartOffPageModel::Exchange(const TurnTextOf &textOf, int checkedDwell) {
  // Set before the edits are read, so the dwell mode changes even when a text is refused
  // afterwards. A value outside 0 to 2 is recorded as -1, and the enable flags follow at the next
  // Update.
  dwellMode = checkedDwell >= 0 && checkedDwell <= 2 ? checkedDwell : -1;
  return readEdits(textOf, {{ID_STUB, &stubRadius},
                            {ID_Z, nullptr, &partOffZ},
                            {ID_PECK, &peckDistance},
                            {ID_RETRACT, &peckRetract},
                            {ID_TIME_EDIT, &dwellTime},
                            {ID_REVOLUTIONS_EDIT, &dwellRevolutions}});
}

std::string TurnPartOffPageModel::Text(int control) const {
  switch (control) {
  case ID_STUB: return TurnFormatFloat(stubRadius);
  // The one double among these values, so it needs the double formatter; the rest are floats.
  case ID_Z: return TurnFormatDouble(partOffZ);
  case ID_PECK: return TurnFormatFloat(peckDistance);
  case ID_RETRACT: return TurnFormatFloat(peckRetract);
  case ID_TIME_EDIT: return TurnFormatFloat(dwellTime);
  case ID_REVOLUTIONS_EDIT: return TurnFormatFloat(dwellRevolutions);
  default: return {};
  }
}
