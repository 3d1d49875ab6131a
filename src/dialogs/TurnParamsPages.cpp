/*
 * Holds the editable state of the turning sheets' pages between the stored records and the
 * controls: Load fills members, user actions change them, Store writes them back. A click or list
 * choice usually ends in Update, which derives check marks, enabled states and a picture number,
 * while an arrow changes just its member. The pages meet in one request copy: the global page and
 * the roughing panes write cut parameters into it, and the entry/exit pages read approach type,
 * cut direction or command from it. SetCopy must therefore come before the first Update, and
 * approach or direction changes must be followed by SyncWithCutParams.
 */
#include "dialogs/TurnParamsPages.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "app/ParamPageModel.h"
#include "managers/MopRequest.h"

namespace {

// Every arrow of these pages steps a tenth; coordinates floor at 0, the rest at the step.
constexpr double kStep = 0.1;
constexpr float kStepF = 0.1f;
// Six digits hide the noise of single precision: 0.1f widened to double is 0.100000001490116, yet
// prints as 0.1.
constexpr int kFloatDigits = 6;
// Fifteen digits hide the rounding of repeated steps: 0.3 - 0.1 is 0.19999999999999998 in double,
// yet prints as 0.2.
constexpr int kDoubleDigits = 15;

// The two rows without entry and exit pages are also the two commands for which the entry/exit
// picture functions return 0. A new row with such pages needs a case in both of those functions.
const std::vector<TurnSheetRow> kSheetRows = {
    {TURN_CMD_ROUGH, TURN_KIND_ROUGH, 1411, true},
    {TURN_CMD_FINISH, TURN_KIND_FINISH, 1376, true},
    {TURN_CMD_GROOVE_ROUGH, TURN_KIND_GROOVE_ROUGH, 1378, true},
    {TURN_CMD_GROOVE_FINISH, TURN_KIND_GROOVE_FINISH, 1379, true},
    {TURN_CMD_FOLLOW_CURVE, 201, 1412, true},
    {TURN_CMD_THREAD, 108, 1384, false},
    {TURN_CMD_PART_OFF, 107, 1380, false},
};

// Lists are searched by these texts, so the three must stay distinct.
const TurnApproachItem kOuter{"Outer Diameter", TURN_APPROACH_OUTER};
const TurnApproachItem kInner{"Inner Diameter", TURN_APPROACH_INNER};
const TurnApproachItem kFace{"Front Facing", TURN_APPROACH_FACE};

std::string trimmed(const std::string &text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The buffer has room for sign, digits, point and exponent at both precisions used here, so the
// error code is not read. std::to_chars writes no terminating zero, hence the string is built up
// to r.ptr.
std::string formatted(double value, int digits) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  return std::string(buffer, r.ptr);
}

// A step of a single-precision member, in single precision as the member holds it.
void stepFloat(float *value, bool up, float floor) {
  if (up) {
    *value = *value + kStepF;
    return;
  }
  *value = *value - kStepF;
  // The negated test also sends NaN to the floor. With a floor of 0.1, stepping 0.1 down gives 0
  // and returns 0.1, and 0.05 gives -0.05 and ends at 0.1, so a step down can raise a value.
  // Stepping up has no ceiling.
  if (!(*value > 0.0f)) *value = floor;
}

void stepDouble(double *value, bool up, double floor) {
  if (up) {
    *value += kStep;
    return;
  }
  *value -= kStep;
  // Rounding can leave a tiny remainder where zero is expected: three steps down from 0.3 give
  // about -2.8e-17, which this test turns into a clean floor value. A negative coordinate stepped
  // down lands on 0 as well.
  if (!(*value > 0.0)) *value = floor;
}

// Folds "no copy" and "copy without cut parameters" into one null, so callers need a single test
// before reading or writing.
TurnCutParams *copyCut(MopRequest *copy) { return copy != nullptr ? copy->turnCut : nullptr; }

}  // namespace

const std::vector<TurnSheetRow> &TurnSheetRows() { return kSheetRows; }

// The returned pointer refers to the constant table and stays valid while the program runs; null
// means the command is not a turning sheet.
const TurnSheetRow *TurnSheetRowOf(int command) {
  for (const TurnSheetRow &row : kSheetRows)
    if (row.command == command) return &row;
  return nullptr;
}

std::string TurnFormatFloat(float value) { return formatted(value, kFloatDigits); }
std::string TurnFormatDouble(double value) { return formatted(value, kDoubleDigits); }
std::string TurnFormatInt(int value) { return std::to_string(value); }

std::string TurnReadDouble(const std::string &text, double *value) {
  const std::string t = trimmed(text);
  double v = 0;
  const char *begin = t.c_str();
  // std::from_chars does not accept a leading plus sign, so it is stepped over by hand.
  if (!t.empty() && t[0] == '+') ++begin;
  const auto r = std::from_chars(begin, t.c_str() + t.size(), v);
  // The whole trimmed text must be consumed: "1.5" passes, "1.5mm" and "1,5" stop early and are
  // refused. A number too large for a double, such as 1e999, is refused through the error code.
  if (t.empty() || r.ec != std::errc() || r.ptr != t.c_str() + t.size()) return kEnterNumberText;
  *value = v;
  return {};
}

std::string TurnReadFloat(const std::string &text, float *value) {
  double v = 0;
  // Parsing goes through a local double, so a refused text cannot touch the caller's float.
  std::string message = TurnReadDouble(text, &v);
  if (message.empty()) *value = ParamToFloat(v);
  return message;
}

std::string TurnReadInt(const std::string &text, int *value, bool hasRange, int low, int high) {
  const std::string t = trimmed(text);
  int v = 0;
  const char *begin = t.c_str();
  if (!t.empty() && t[0] == '+') ++begin;
  const auto r = std::from_chars(begin, t.c_str() + t.size(), v);
  // A fraction is refused, not rounded: "3.0" stops at the point with text left over. A number
  // beyond the range of int fails through the error code.
  if (t.empty() || r.ec != std::errc() || r.ptr != t.c_str() + t.size()) return kEnterIntegerText;
  *value = v;
  // The value has been assigned by now, so a caller with a range of 0 to 100 that reads 101 holds
  // 101 and also gets the message.
  if (hasRange && (v < low || v > high)) {
    std::string message = kEnterIntegerRangeText;
    // Both placeholders must be present in the message text; if one were missing, find would
    // return npos and replace would throw std::out_of_range.
    message.replace(message.find("%1"), 2, std::to_string(low));
    message.replace(message.find("%2"), 2, std::to_string(high));
    return message;
  }
  return {};
}

std::vector<TurnApproachItem> TurnApproachItems(const TurnTool *tool, bool allDirectionsForGrooving) {
  const std::vector<TurnApproachItem> all = {kOuter, kInner, kFace};
  if (tool == nullptr) return all;
  // This test precedes the orientation switch, so on the page that asks for it a grooving insert
  // gets all three directions whatever its orientation. It relies on the grooving kinds being a
  // contiguous range of values.
  if (allDirectionsForGrooving && tool->insertKind >= TURN_INSERT_GROOVE && tool->insertKind <= TURN_INSERT_GROOVE_ROUND)
    return all;
  switch (tool->orientation) {
  case 0: return {kOuter, kFace};
  case 1: return {kOuter};
  case 2:
  case 3: return {kInner};
  default: return all;  // an orientation the lathe does not know: the list of no tool
  }
}

const char *TurnApproachText(int approachType) {
  if (approachType == TURN_APPROACH_OUTER) return kOuter.text;
  if (approachType == TURN_APPROACH_INNER) return kInner.text;
  return kFace.text;
}

// Matching by text makes an unknown type find the face item. With outer and face in the list, type
// 7 gives index 1; with outer alone, type 7 or face falls back to index 0.
int TurnApproachIndex(const std::vector<TurnApproachItem> &items, int approachType) {
  const char *text = TurnApproachText(approachType);
  int index = -1;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (std::strcmp(items[i].text, text) == 0) index = int(i);
  return index < 0 && !items.empty() ? 0 : index;
}

EntryExitMoves *TurnMoveSetOf(TurnEngRetParams *record, int approachType) {
  if (approachType == TURN_APPROACH_OUTER) return &record->outerMoves;
  if (approachType == TURN_APPROACH_INNER) return &record->innerMoves;
  return &record->faceMoves;
}

const EntryExitMoves *TurnMoveSetOf(const TurnEngRetParams *record, int approachType) {
  // The cast only reuses the selection above: that overload takes an address and writes nothing,
  // and the result is const again.
  return TurnMoveSetOf(const_cast<TurnEngRetParams *>(record), approachType);
}

int TurnPictureColumn(int approachType) {
  if (approachType == TURN_APPROACH_OUTER || approachType == TURN_APPROACH_INNER) return approachType;
  return TURN_APPROACH_FACE;
}

int TurnGlobalPicture(int page, int kind, int approachType) {
  // Unlike the other picture functions, an unknown approach is not folded into face here but
  // reported as 0, which makes the caller keep its picture.
  if (approachType < 0 || approachType > 2) return 0;
  static const int kPlain[3] = {647, 649, 648};
  static const int kGroove[3] = {687, 690, 707};
  static const int kGrooveFinish[3] = {776, 777, 781};
  // The grooving pictures belong to the global page alone; the roughing page falls through to the
  // plain row even for a grooving kind.
  if (page == TurnGlobalPageModel::PAGE_GLOBAL && kind == TURN_KIND_GROOVE_ROUGH) return kGroove[approachType];
  if (page == TurnGlobalPageModel::PAGE_GLOBAL && kind == TURN_KIND_GROOVE_FINISH) return kGrooveFinish[approachType];
  return kPlain[approachType];
}

// Rows are outer, inner, face; the second column is used for any nonzero zigZag. A linear pane
// with inner approach and zigZag 1 gives 739. The face row is the same for both patterns.
int TurnRoughPanePicture(bool linear, int approachType, int zigZag) {
  static const int kLinear[3][2] = {{736, 737}, {738, 739}, {679, 680}};
  static const int kOffset[3][2] = {{677, 682}, {678, 681}, {679, 680}};
  const int column = TurnPictureColumn(approachType);
  const int zig = zigZag != 0 ? 1 : 0;
  return linear ? kLinear[column][zig] : kOffset[column][zig];
}

int TurnEntryExitPicture(int command, int approachType) {
  static const int kPlain[3] = {637, 645, 638};
  static const int kGroove[3] = {693, 694, 724};
  static const int kGrooveFinish[3] = {773, 780, 784};
  const int column = TurnPictureColumn(approachType);
  switch (command) {
  case TURN_CMD_ROUGH:
  case TURN_CMD_FINISH:
  case TURN_CMD_FOLLOW_CURVE: return kPlain[column];
  case TURN_CMD_GROOVE_ROUGH: return kGroove[column];
  case TURN_CMD_GROOVE_FINISH: return kGrooveFinish[column];
  default: return 0;
  }
}

int TurnEngRetPicture(int command, int approachType, int transferMode) {
  // Columns: skim outer, inner, face; clearance plane outer, inner, face.
  static const int kPlain[6] = {653, 654, 652, 646, 651, 650};
  static const int kGroove[6] = {696, 698, 714, 695, 697, 713};
  static const int kGrooveFinish[6] = {774, 779, 783, 775, 778, 782};
  // The offset of 3 selects the clearance plane half for any mode but 1. Groove roughing with
  // inner approach and mode 0 gives column 1 + 3 = 4, picture 697.
  const int column = TurnPictureColumn(approachType) + (transferMode == 1 ? 0 : 3);
  switch (command) {
  case TURN_CMD_ROUGH:
  case TURN_CMD_FINISH:
  case TURN_CMD_FOLLOW_CURVE: return kPlain[column];
  case TURN_CMD_GROOVE_ROUGH: return kGroove[column];
  case TURN_CMD_GROOVE_FINISH: return kGrooveFinish[column];
  default: return 0;
  }
}

// --- global parameter page ---

TurnGlobalPageModel::TurnGlobalPageModel(int page) : page_(page) {}

// The tool pointer is kept, not the tool's data, so the tool must outlive its use in CreateWindow.
void TurnGlobalPageModel::Load(const TurnCutParams *cut, const TurnTool *activeTool, int operationKind) {
  tolerance = ParamToFloat(cut->tolerance);
  stockAllowance = ParamToFloat(cut->stockAllowance);
  compensation = cut->compensation;
  approachType = cut->approachType;
  containmentOn = cut->useContainment;
  containStartZ = cut->containZ1;
  containStartX = cut->containX1;
  containEndZ = cut->containZ2;
  containEndX = cut->containX2;
  tool = activeTool;
  kind = operationKind;
}

void TurnGlobalPageModel::Store(TurnCutParams *cut) const {
  cut->tolerance = tolerance;
  cut->stockAllowance = stockAllowance;
  // One edit drives both allowances; Load reads just the first, so a differing second value is
  // replaced on storing.
  cut->stockAllowance2 = stockAllowance;
  cut->compensation = compensation;
  cut->approachType = approachType;
  cut->useContainment = containmentOn;
  cut->containZ1 = containStartZ;
  cut->containX1 = containStartX;
  cut->containZ2 = containEndZ;
  cut->containX2 = containEndX;
}

// Load must have run, since the list depends on the tool and Update needs the list to place the
// approach type.
void TurnGlobalPageModel::CreateWindow() {
  approachItems = TurnApproachItems(tool, page_ == PAGE_GLOBAL);
  Update();
}

void TurnGlobalPageModel::writeCopy() {
  if (TurnCutParams *cut = copyCut(copy_)) Store(cut);
}

// The order matters: the approach type is corrected first, then picture and containment follow
// from it and the kind, and the copy is written last so that it receives the corrected values.
void TurnGlobalPageModel::Update() {
  approachIndex = TurnApproachIndex(approachItems, approachType);
  // The member takes the value of the item shown: a type the lathe does not know becomes face.
  if (approachIndex >= 0) approachType = approachItems[std::size_t(approachIndex)].value;
  if (const int p = TurnGlobalPicture(page_, kind, approachType)) picture = p;
  if (page_ == PAGE_GLOBAL && (kind == TURN_KIND_GROOVE_ROUGH || kind == TURN_KIND_GROOVE_FINISH)) {
    // Grooving runs with containment forced on and its check box locked, so a toggle is undone
    // here before the copy sees it.
    containmentOn = 1;
    containCheckEnabled = false;
  }
  coordinatesEnabled = containmentOn == 1;
  writeCopy();
  ++modifiedMarks;
}

bool TurnGlobalPageModel::SelectApproach(int index) {
  if (index < 0 || index >= int(approachItems.size())) return false;
  ++modifiedMarks;
  TurnCutParams *cut = copyCut(copy_);
  // The old type must be read before Update, which overwrites it in the copy. Without cut
  // parameters the result is false, as there is nothing for the entry and exit pages to read.
  const int before = cut != nullptr ? cut->approachType : approachType;
  approachType = approachItems[std::size_t(index)].value;
  Update();
  return cut != nullptr && approachType != before;
}

void TurnGlobalPageModel::SelectCompensation(int index) {
  ++modifiedMarks;
  compensation = index;
  Update();
}

void TurnGlobalPageModel::ToggleContainment() {
  containmentOn = containmentOn != 0 ? 0 : 1;
  Update();
}

// Returns a pointer into this object for each of the four coordinate edits. Spin and Exchange pass
// just those ids and use the result without a null test.
double *TurnGlobalPageModel::Coordinate(int control) {
  const bool rough = page_ == PAGE_ROUGH;
  switch (control) {
  case ID_COORD1: return rough ? &containStartZ : &containStartX;
  case ID_COORD2: return rough ? &containStartX : &containStartZ;
  case ID_COORD3: return rough ? &containEndZ : &containEndX;
  case ID_COORD4: return rough ? &containEndX : &containEndZ;
  default: return nullptr;
  }
}

bool TurnGlobalPageModel::Spin(int control, bool up) {
  switch (control) {
  case ID_TOLERANCE_SPIN: stepFloat(&tolerance, up, kStepF); return true;
  case ID_STOCK_SPIN: stepFloat(&stockAllowance, up, kStepF); return true;
  case ID_COORD1_SPIN: stepDouble(Coordinate(ID_COORD1), up, 0.0); return true;
  case ID_COORD2_SPIN: stepDouble(Coordinate(ID_COORD2), up, 0.0); return true;
  case ID_COORD3_SPIN: stepDouble(Coordinate(ID_COORD3), up, 0.0); return true;
  case ID_COORD4_SPIN: stepDouble(Coordinate(ID_COORD4), up, 0.0); return true;
  default: return false;
  }
}

// A cancelled pick passes null points: the coordinates stay, but the picking flag is still
// cleared.
bool TurnGlobalPageModel::Restore(const Point3 *first, const Point3 *second) {
  if (picking && first != nullptr && second != nullptr) {
    containStartX = first->x;
    containStartZ = first->z;
    containEndX = second->x;
    containEndZ = second->z;
  }
  picking = false;
  // On the roughing sheet the cut direction belongs to the panes, so it is not derived from the
  // containment rectangle.
  if (page_ == PAGE_ROUGH) return false;
  // Direction is 1 when the start coordinate is below the end, along Z for outer and inner and
  // along X for face. An outer cut from Z 0 to Z -50 gives 0; from -50 to 0 it gives 1. This runs
  // on a restore without a pick too.
  int direction = 0;
  if (approachType == TURN_APPROACH_OUTER || approachType == TURN_APPROACH_INNER)
    direction = containStartZ < containEndZ ? 1 : 0;
  else if (approachType == TURN_APPROACH_FACE)
    direction = containStartX < containEndX ? 1 : 0;
  TurnCutParams *cut = copyCut(copy_);
  // Returning true only on a real change spares the entry and exit pages a reload that would
  // discard their edits.
  if (cut == nullptr || cut->cutDirection == direction) return false;
  cut->cutDirection = direction;
  return true;
}

// Texts before the refused one have already reached their members, so a failed exchange can leave
// the page partly updated. The copy is not written here.
TurnExchange TurnGlobalPageModel::Exchange(const TurnTextOf &textOf) {
  std::string message = TurnReadFloat(textOf(ID_TOLERANCE), &tolerance);
  if (!message.empty()) return {ID_TOLERANCE, message};
  message = TurnReadFloat(textOf(ID_STOCK), &stockAllowance);
  if (!message.empty()) return {ID_STOCK, message};
  for (int id : {ID_COORD1, ID_COORD2, ID_COORD3, ID_COORD4}) {
    message = TurnReadDouble(textOf(id), Coordinate(id));
    if (!message.empty()) return {id, message};
  }
  return {};
}

std::string TurnGlobalPageModel::Text(int control) const {
  if (control == ID_TOLERANCE) return TurnFormatFloat(tolerance);
  if (control == ID_STOCK) return TurnFormatFloat(stockAllowance);
  // The cast reuses the page's coordinate order; the member is only read.
  if (double *c = const_cast<TurnGlobalPageModel *>(this)->Coordinate(control)) return TurnFormatDouble(*c);
  return {};
}

// --- roughing panes and page ---

TurnRoughPaneModel::TurnRoughPaneModel(bool linear) : passCount(linear ? 1 : 0), linear_(linear) {}

// Refreshes the pane's control state and then writes its settings to the copy. Both panes write
// the same fields, so the pane updated last determines what the copy holds.
void TurnRoughPaneModel::Update() {
  const TurnCutParams *cut = copyCut(copy_);
  picture = TurnRoughPanePicture(linear_, cut != nullptr ? cut->approachType : TURN_APPROACH_OUTER, zigZag);
  directionEnabled = zigZag == 0;
  // During zigzag the direction buttons are disabled and keep their last check marks.
  if (zigZag == 0) {
    positiveChecked = cutDirection == 0;
    negativeChecked = cutDirection == 1;
  }
  topEnabled = topOfCutMode != 1;
  depthEnabled = depthMode == 1;
  passesEnabled = depthMode != 1;
  if (TurnCutParams *c = copyCut(copy_)) {
    c->zigZag = zigZag;
    c->cutDirection = cutDirection;
    c->depthPerCutMode = depthMode;
    c->numberOfPasses = passCount;
    c->depthPerCut = depthPerCut;
    c->topOfCutMode = topOfCutMode;
    c->topOfCut = topOfCut;
    // No control edits the total depth; it is written as 0 with mode 1 here and in the page's
    // Store, and the two must agree.
    c->totalDepth = 0;
    c->totalDepthMode = 1;
    if (linear_) c->linearPatternOption = finalCleanupPass;
  }
}

// Control ids are compared through the accessors because the panes reuse numbers: 1048 is the
// positive direction in the linear pane but the specify button in the offset pane. False can mean
// an unknown control or a change that needs no synchronising.
bool TurnRoughPaneModel::Click(int control) {
  bool sync = false;
  if (control == ID_ZIGZAG) zigZag = zigZag != 0 ? 0 : 1;
  else if (control == PositiveId()) cutDirection = 0, sync = true;
  else if (control == ID_NEGATIVE) cutDirection = 1, sync = true;
  else if (control == StockId()) topOfCutMode = 1;
  else if (control == SpecifyId()) topOfCutMode = 0;
  else if (control == DistanceId()) depthMode = 1;
  else if (control == NumPassesId()) depthMode = 0;
  else if (linear_ && control == LIN_CLEANUP) finalCleanupPass = finalCleanupPass != 0 ? 0 : 1;
  else return false;
  Update();
  return sync;
}

bool TurnRoughPaneModel::Spin(int control, bool up) {
  switch (control) {
  case ID_TOP_SPIN: stepDouble(&topOfCut, up, kStep); return true;
  case ID_DEPTH_SPIN: stepFloat(&depthPerCut, up, kStepF); return true;
  case ID_PASSES_SPIN:
    passCount += up ? 1 : -1;
    // The floor of 1 applies to steps down. There is no upper limit here: the linear pane can step
    // from 100 to 101, and the range is checked when the text is next read.
    if (!up && passCount <= 0) passCount = 1;
    return true;
  default: return false;
  }
}

TurnExchange TurnRoughPaneModel::Exchange(const TurnTextOf &textOf) {
  std::string message = TurnReadDouble(textOf(TopId()), &topOfCut);
  if (!message.empty()) return {TopId(), message};
  message = TurnReadFloat(textOf(DepthId()), &depthPerCut);
  if (!message.empty()) return {DepthId(), message};
  // The range applies to the linear pane; the offset pane takes any integer.
  message = TurnReadInt(textOf(PassesId()), &passCount, linear_, LINEAR_PASSES_MIN, LINEAR_PASSES_MAX);
  if (!message.empty()) return {PassesId(), message};
  return {};
}

std::string TurnRoughPaneModel::Text(int control) const {
  if (control == TopId()) return TurnFormatDouble(topOfCut);
  if (control == DepthId()) return TurnFormatFloat(depthPerCut);
  if (control == PassesId()) return TurnFormatInt(passCount);
  return {};
}

void TurnRoughPageModel::Load(const TurnCutParams *cut) {
  pattern = cut->cutPattern;
  loadedApproach = cut->approachType;
  // Both panes start from the same record, so switching the pattern before editing shows equal
  // settings; afterwards each keeps its own.
  for (TurnRoughPaneModel *pane : {&linear, &offset}) {
    pane->zigZag = cut->zigZag;
    pane->cutDirection = cut->cutDirection;
    pane->depthMode = cut->depthPerCutMode;
    pane->passCount = cut->numberOfPasses;
    pane->depthPerCut = ParamToFloat(cut->depthPerCut);
    pane->topOfCutMode = cut->topOfCutMode;
    pane->topOfCut = cut->topOfCut;
  }
  linear.finalCleanupPass = cut->linearPatternOption;
}

void TurnRoughPageModel::Store(TurnCutParams *cut) const {
  cut->cutPattern = pattern;
  // With an unknown pattern neither pane is shown, so the record keeps its other settings.
  if (pattern != 0 && pattern != 1) return;
  // Only the chosen pane is stored; edits made in the other one are dropped.
  const TurnRoughPaneModel &pane = pattern == 0 ? linear : offset;
  cut->zigZag = pane.zigZag;
  cut->cutDirection = pane.cutDirection;
  cut->topOfCutMode = pane.topOfCutMode;
  cut->topOfCut = pane.topOfCut;
  cut->depthPerCutMode = pane.depthMode;
  cut->numberOfPasses = pane.passCount;
  cut->depthPerCut = pane.depthPerCut;
  if (pattern == 0) cut->linearPatternOption = pane.finalCleanupPass;
  cut->totalDepthMode = 1;
  cut->totalDepth = 0;
}

void TurnRoughPageModel::SetCopy(MopRequest *copy) {
  copy_ = copy;
  linear.SetCopy(copy);
  offset.SetCopy(copy);
}

void TurnRoughPageModel::CreateWindow() {
  // The linear pane goes second, so its values are the ones left in the copy. Swapping the calls
  // would change that.
  offset.Update();
  linear.Update();
  ClickPattern(pattern);
}

void TurnRoughPageModel::Activate() {
  offset.Update();
  linear.Update();
  ClickPattern(pattern);
}

// Switches visibility but does not write the copy; the pattern reaches a record through Store.
void TurnRoughPageModel::ClickPattern(int chosen) {
  pattern = chosen;
  linearShown = pattern == 0;
  offsetShown = pattern == 1;
  ++modifiedMarks;
}

void TurnRoughPageModel::Restore(const Point3 *picked) {
  // The flag set by StartPick tells which pane asked for the point; with no flag set the restore
  // changes nothing.
  TurnRoughPaneModel *pane = offset.picking ? &offset : linear.picking ? &linear : nullptr;
  if (pane == nullptr) return;
  pane->picking = false;
  if (picked == nullptr) return;
  // The approach chosen now on the global page, which the copy holds.
  const TurnCutParams *cut = copyCut(copy_);
  const int approach = cut != nullptr ? cut->approachType : loadedApproach;
  // The top of cut is measured along X for outer and inner and along Z for face, so one coordinate
  // of the point is used. An approach outside these three leaves the value alone.
  if (approach == TURN_APPROACH_OUTER || approach == TURN_APPROACH_INNER) pane->topOfCut = picked->x;
  else if (approach == TURN_APPROACH_FACE) pane->topOfCut = picked->z;
}

// --- entry/exit page ---

void TurnEngRetPageModel::Load(const TurnEngRetParams *record) {
  transferMode = record->cutTransfer;
  skimClearance = ParamToFloat(record->skimClearance);
}

void TurnEngRetPageModel::Store(TurnEngRetParams *record) const {
  record->cutTransfer = transferMode;
  record->skimClearance = skimClearance;
}

void TurnEngRetPageModel::Update() {
  if (const TurnCutParams *cut = copyCut(copy_)) {
    // Reading through copy_ is valid here because copyCut returns non-null only for a non-null
    // copy. Without one, the command and approach last seen are used.
    lastCommand = copy_->commandId;
    lastApproach = cut->approachType;
  }
  // Any other transfer mode leaves marks, enabling and picture as they were, and Store still
  // writes it back unchanged.
  if (transferMode == 1 || transferMode == 0) {
    skimChecked = transferMode == 1;
    clearanceChecked = transferMode == 0;
    skimEnabled = transferMode == 1;
    if (const int p = TurnEngRetPicture(lastCommand, lastApproach, transferMode)) picture = p;
  }
}

void TurnEngRetPageModel::Click(int control) {
  if (control == ID_SKIM) transferMode = 1;
  else if (control == ID_CLEARANCE) transferMode = 0;
  else return;
  Update();
}

bool TurnEngRetPageModel::Spin(int control, bool up) {
  if (control != ID_SKIM_SPIN) return false;
  stepFloat(&skimClearance, up, kStepF);
  return true;
}

TurnExchange TurnEngRetPageModel::Exchange(const TurnTextOf &textOf) {
  std::string message = TurnReadFloat(textOf(ID_SKIM_EDIT), &skimClearance);
  if (!message.empty()) return {ID_SKIM_EDIT, message};
  return {};
}

std::string TurnEngRetPageModel::Text(int control) const {
  return control == ID_SKIM_EDIT ? TurnFormatFloat(skimClearance) : std::string();
}

// --- entry and exit child pages ---

void TurnEntryExitPageModel::takeMoves(const EntryExitMoves &set) {
  const EntryExitMove &moveA = exit_ ? set.retract : set.engage;
  const EntryExitMove &moveB = exit_ ? set.depart : set.approach;
  a = {moveA.kind, ParamToFloat(moveA.length), ParamToFloat(moveA.angle)};
  b = {moveB.kind, ParamToFloat(moveB.length), ParamToFloat(moveB.angle)};
}

void TurnEntryExitPageModel::Load(const TurnCutParams *cut, const TurnEngRetParams *record) {
  // The full record is kept as a snapshot because a later approach change needs the other move
  // sets. Edits do not alter it.
  loaded_ = *record;
  takeMoves(*TurnMoveSetOf(record, cut->approachType));
}

void TurnEntryExitPageModel::Store(const TurnCutParams *cut, TurnEngRetParams *record) const {
  // Resets this page's two moves in all three sets to the snapshot, then overlays the members on
  // the set of the current approach. The order is essential, as the reverse would erase the edits.
  // The other page's moves are left alone, so Entry and Exit can store into one record.
  for (int approach : {TURN_APPROACH_OUTER, TURN_APPROACH_INNER, TURN_APPROACH_FACE}) {
    EntryExitMoves *to = TurnMoveSetOf(record, approach);
    const EntryExitMoves *from = TurnMoveSetOf(&loaded_, approach);
    if (exit_) {
      to->retract = from->retract;
      to->depart = from->depart;
    } else {
      to->engage = from->engage;
      to->approach = from->approach;
    }
  }
  EntryExitMoves *set = TurnMoveSetOf(record, cut->approachType);
  EntryExitMove &moveA = exit_ ? set->retract : set->engage;
  EntryExitMove &moveB = exit_ ? set->depart : set->approach;
  moveA.kind = a.kind;
  moveA.length = a.length;
  moveA.angle = a.angle;
  moveB.kind = b.kind;
  moveB.length = b.length;
  moveB.angle = b.angle;
}

void TurnEntryExitPageModel::SyncWithCutParams() {
  const TurnCutParams *cut = copyCut(copy_);
  if (cut == nullptr) return;
  // An unchanged pair returns early and so preserves edits. The members start at -1, which makes
  // the first call load the moves for real parameters.
  if (cut->approachType == lastApproach && cut->cutDirection == lastDirection) return;
  lastApproach = cut->approachType;
  lastDirection = cut->cutDirection;
  // Edits do not survive a change: set an engage length under outer, switch to inner and back, and
  // the loaded outer length returns. The caller runs Update afterwards to refresh the marks.
  takeMoves(*TurnMoveSetOf(&loaded_, lastApproach));
}

void TurnEntryExitPageModel::Update() {
  const TurnCutParams *cut = copyCut(copy_);
  // Command 0 has no picture, so without a copy the current number stays.
  const int command = copy_ != nullptr ? copy_->commandId : 0;
  if (const int p = TurnEntryExitPicture(command, cut != nullptr ? cut->approachType : TURN_APPROACH_OUTER)) picture = p;
  for (auto [move, group] : {std::pair{&a, &groupA}, std::pair{&b, &groupB}}) {
    // A move of another kind keeps its group's last state, and its kind is stored back as it is.
    if (move->kind != MOVE_TANGENT && move->kind != MOVE_ANGLE) continue;
    group->tangentChecked = move->kind == MOVE_TANGENT;
    group->angleChecked = move->kind == MOVE_ANGLE;
    group->lengthEnabled = true;
    group->angleEnabled = move->kind == MOVE_ANGLE;
  }
}

void TurnEntryExitPageModel::Click(int control) {
  if (control == ID_A_TANGENT) a.kind = MOVE_TANGENT;
  else if (control == ID_A_ANGLE) a.kind = MOVE_ANGLE;
  else if (control == BTangentId()) b.kind = MOVE_TANGENT;
  else if (control == ID_B_ANGLE) b.kind = MOVE_ANGLE;
  else return;
  Update();
}

bool TurnEntryExitPageModel::Spin(int control, bool up) {
  switch (control) {
  case ID_A_LENGTH_SPIN: stepFloat(&a.length, up, kStepF); return true;
  // Angles use the same 0.1 step and 0.1 floor as lengths, so an arrow cannot bring an angle down
  // to 0, though typing can.
  case ID_A_ANGLE_SPIN: stepFloat(&a.angle, up, kStepF); return true;
  case ID_B_LENGTH_SPIN: stepFloat(&b.length, up, kStepF); return true;
  case ID_B_ANGLE_SPIN: stepFloat(&b.angle, up, kStepF); return true;
  default: return false;
  }
}

TurnExchange TurnEntryExitPageModel::Exchange(const TurnTextOf &textOf) {
  // The array order is the reading order, and so decides which control is reported when several
  // texts are bad.
  const std::pair<int, float *> edits[] = {
      {ID_A_LENGTH, &a.length}, {ID_A_ANGLE_EDIT, &a.angle}, {ID_B_LENGTH, &b.length}, {ID_B_ANGLE_EDIT, &b.angle}};
  for (const auto &[id, member] : edits) {
    std::string message = TurnReadFloat(textOf(id), member);
    if (!message.empty()) return {id, message};
  }
  return {};
}

std::string TurnEntryExitPageModel::Text(int control) const {
  switch (control) {
  case ID_A_LENGTH: return TurnFormatFloat(a.length);
  case ID_A_ANGLE_EDIT: return TurnFormatFloat(a.angle);
  case ID_B_LENGTH: return TurnFormatFloat(b.length);
  case ID_B_ANGLE_EDIT: return TurnFormatFloat(b.angle);
  default: return {};
  }
}
