/*
 * Describes the parameter pages of the hole-making methods (drill, tap, bore, reverse bore) as
 * data: field tables tie each control to a page member and a record offset, and hooks add the
 * rules that tables can't express. A page is loaded from its record, the hooks then set checks,
 * enabled states and pictures from the page's members, and storing writes the members back. The
 * cycle and sort pages share one record type, while engage/retract has its own. Per-method
 * differences sit in the sheet rows, type rows and page shapes, which must agree with each other
 * on codes and control names.
 */
#include "dialogs/HoleParamsPages.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "app/SheetPictures.h"
#include "core/status.h"
#include "trace/trace.h"

// topZ and family name extra values kept beside the page's members; the other names in this group
// stand for controls that have no numeric id here.
const char *const kHoleTopZ = "topZ";
const char *const kHoleFamily = "family";
const char *const kHoleDwellOff = "dwellOff";
const char *const kHoleDwellTime = "dwellTime";
const char *const kHoleDwellRevs = "dwellRevs";
const char *const kHoleDepthPick = "depthPick";
const char *const kHoleCyclePicture = "cyclePicture";

namespace {

// The step of every hole-making edit, whatever the unit system.
constexpr double kHoleStep = 0.1;
// The hole-sort start angle: a quarter turn a step, within one turn.
constexpr double kSortAngleStep = 90.0;
constexpr double kSortAngleMax = 360.0;

// Dwell modes.
enum : int { DWELL_OFF = 0, DWELL_TIME = 2, DWELL_REVS = 3 };
// Transfer between holes.
enum : int { TRANSFER_CLEARANCE = 0, TRANSFER_SKIM = 1 };
// Hole sort codes.
enum : int { SORT_LOW_TO_HIGH = 0, SORT_HIGH_TO_LOW = 1, SORT_ZIGZAG = 0, SORT_ZIG = 1 };

// Members.
constexpr const char *kType = "type";
// Both the depth edit and the depth pick use this member, so a picked depth lands in the same
// value the edit shows.
constexpr const char *kDepth = "depth";
constexpr const char *kDwellMode = "dwellMode";
constexpr const char *kDwellSeconds = "dwellSeconds";
constexpr const char *kDwellRevolutions = "dwellRevolutions";
constexpr const char *kOrient = "orientTool";
constexpr const char *kTransfer = "transferMode";
constexpr const char *kSortPoints = "sortPoints";
constexpr const char *kSortDirection = "sortDirection";
constexpr const char *kSortPattern = "sortPattern";

// Controls the pages share.
constexpr const char *kDepthEdit = "1293";
constexpr const char *kDwellTimeEdit = "1291";
constexpr const char *kDwellRevsEdit = "1281";
constexpr const char *kCountersinkEdit = "1283";
constexpr const char *kStepEdit = "1286";
constexpr const char *kOrientCheck = "1300";
constexpr const char *kOrientAngleEdit = "1302";
constexpr const char *kSkimEdit = "1290";
constexpr const char *kSkimRadio = "1073";
constexpr const char *kClearanceRadio = "1051";
// Not part of the engage/retract field list: only that page's extraUpdate hook sets this picture.
constexpr const char *kEngRetPicture = "1295";
constexpr const char *kSortAngleEdit = "1562";
constexpr const char *kSortAngleSpin = "1618";
constexpr const char *kLowToHighRadio = "1050";
constexpr const char *kHighToLowRadio = "1561";
constexpr const char *kZigRadio = "1027";
constexpr const char *kZigZagRadio = "1028";
// Likewise absent from the sort page's field list and drawn by its hook alone.
constexpr const char *kSortPicture = "1632";

// The offset is taken with offsetof, so the FieldType given to the macros has to match the struct
// member's real type: Int32 for the codes and flags, Double for distances, times and angles.
RecordField cycleField(std::size_t offset, FieldType type) { return {0, offset, type}; }
#define HOLE_CYCLE(field, type) cycleField(offsetof(HoleCycleParams, field), FieldType::type)
#define HOLE_ENGRET(field, type) cycleField(offsetof(HoleEngRetParams, field), FieldType::type)

// Each row pairs a mill command with a turn command, and the cycleKind pair follows the same
// order, mill first. The cycle codes are repeated in HoleFamilyOfCode, so a code changed here must
// change there too.
const std::vector<HoleSheetRow> kSheetRows = {
    {HoleMethod::Drill, 32954, 33324, "HoleDrillPage", 1235, {100, 111}, HoleFamily::Drill},
    {HoleMethod::Tap, 32955, 33325, "HoleTapPage", 1238, {110, 112}, HoleFamily::Tap},
    {HoleMethod::Bore, 32957, 33326, "HoleBorePage", 1234, {120, 113}, HoleFamily::Bore},
    {HoleMethod::ReverseBore, 32959, 33327, "HoleReverseBorePage", 1237, {130, 114}, HoleFamily::BackBore},
};

// The first number must equal the row's position, because the hooks use the page's type index to
// subscript the table; the third is the code that goes into the record. Index 4, "Drill1", is
// stored as 11, so the two must not be mixed up.
const std::vector<HoleTypeRow> kDrillTypes = {
    {0, "Standard", 1, {kDepthEdit}, SHEET_PICTURE_STANDARD_DRILL},
    {1, "Deep", 2, {kDepthEdit, kStepEdit}, SHEET_PICTURE_DEEP_DRILL},
    {2, "Counter Sink", 3, {kCountersinkEdit}, SHEET_PICTURE_COUNTERSINK},
    {3, "Break Chip", 4, {kDepthEdit, kStepEdit}, SHEET_PICTURE_BREAK_CHIP},
    {4, "Drill1", 11, {kDepthEdit, kStepEdit}, SHEET_PICTURE_STANDARD_DRILL},
    {5, "Drill2", 12, {kDepthEdit, kStepEdit}, SHEET_PICTURE_STANDARD_DRILL},
};
// Picture 0 means the type has none of its own, and the page's fixedPicture is shown instead.
const std::vector<HoleTypeRow> kTapTypes = {
    {0, "Tap", 13, {}, 0},
    {1, "Tap1", 14, {}, 0},
    {2, "Tap2", 15, {}, 0},
};
const std::vector<HoleTypeRow> kBoreTypes = {
    {0, "Drag", 5, {}, 0},
    {1, "No Drag", 6, {kOrientCheck, kOrientAngleEdit}, 0},
    {2, "Manual", 7, {}, 0},
    {3, "Bore1", 18, {kOrientCheck, kOrientAngleEdit}, 0},
    {4, "Bore2", 19, {kOrientCheck, kOrientAngleEdit}, 0},
};
// These codes (8, 16, 17) share the record's boreType field with the bore codes (5, 6, 7, 18, 19),
// so the two sets must stay disjoint.
const std::vector<HoleTypeRow> kReverseBoreTypes = {
    {0, "RBore", 8, {}, 0},
    {1, "RBore1", 16, {}, 0},
    {2, "RBore2", 17, {}, 0},
};

// The governed lists hold the edits that the chosen type switches on or off. An edit named in a
// type's enabledEdits but missing here would not be switched by the type at all.
const std::vector<const char *> kDrillGoverned = {kDepthEdit, kCountersinkEdit, kStepEdit};
const std::vector<const char *> kBoreGoverned = {kOrientCheck, kOrientAngleEdit};
const std::vector<const char *> kNoneGoverned = {};

// What differs between the four cycle pages beyond the type list.
struct CyclePageShape {
  const char *list;
  const char *picture;
  int fixedPicture;          // the picture of a page whose types share one
  const char *depthSpin;
  const char *timeSpin;
  const char *revsSpin;
  const char *extraSpin;     // orientation angle (bore, reverse bore) or countersink (drill)
  const char *stepSpin;      // drill step increment
  bool exchangeBeforePick;
};

// The same spin id can serve different edits on different pages: "1589" belongs to depth on the
// drill page but to dwell time on the other three. That is why the ids are kept per method and not
// as shared constants.
CyclePageShape shapeOf(HoleMethod method) {
  switch (method) {
    case HoleMethod::Drill: return {"1599", "1298", 0, "1589", "1590", "1591", "1592", "1593", true};
    case HoleMethod::Tap: return {"1018", kHoleCyclePicture, SHEET_PICTURE_TAP, "1588", "1589", "1590", nullptr, nullptr, false};
    case HoleMethod::Bore: return {"1018", kHoleCyclePicture, SHEET_PICTURE_BORE, "1590", "1589", "1591", "1574", nullptr, true};
    case HoleMethod::ReverseBore:
      return {"1018", kHoleCyclePicture, SHEET_PICTURE_REVERSE_BORE, "1588", "1589", "1590", "1574", nullptr, true};
  }
  return {};
}

// The type member holds a list position. Anything outside the list falls back to 0, so with the
// six drill types both -1 and 6 mean "Standard". Store and update both go through here and
// therefore agree on the type.
int typeIndexOf(const ParamPageModel &page, HoleMethod method) {
  const int index = ParamToInt(page.Get(kType));
  const int count = int(HoleTypeRows(method).size());
  return index >= 0 && index < count ? index : 0;
}

// Compares the text of the names, so a match doesn't depend on both sides using the same pointer.
bool contains(const std::vector<const char *> &names, const char *name) {
  return std::any_of(names.begin(), names.end(), [name](const char *n) { return std::strcmp(n, name) == 0; });
}

// The dwell group: a mode other than off, time or revolutions leaves the radios and edits.
void updateDwell(const ParamPageModel &page, PageControls *controls) {
  // Mode 1, for example, isn't one of the three codes, so the group stays as it was last set.
  const int mode = ParamToInt(page.Get(kDwellMode));
  if (mode != DWELL_OFF && mode != DWELL_TIME && mode != DWELL_REVS) return;
  controls->SetChecked(kHoleDwellOff, mode == DWELL_OFF);
  controls->SetChecked(kHoleDwellTime, mode == DWELL_TIME);
  controls->SetChecked(kHoleDwellRevs, mode == DWELL_REVS);
  controls->EnableControl(kDwellTimeEdit, mode == DWELL_TIME);
  controls->EnableControl(kDwellRevsEdit, mode == DWELL_REVS);
}

// Loads from and stores to the same record field. Callers adjust the returned field, for instance
// its ownEnable or enable rule, before adding it to a page.
PageField doubleEdit(const char *control, const char *member, RecordField field, const char *spin) {
  return {.control = control, .kind = FieldKind::DoubleEdit, .member = member, .loadFrom = field, .storeTo = field,
          .spin = spin, .step = StepKind::Fixed, .stepValue = kHoleStep, .bound = BoundKind::PositiveStepFloor};
}

}  // namespace

const std::vector<HoleSheetRow> &HoleSheetRows() { return kSheetRows; }

// Finds the row by either command and reports through turning which one matched: 32955 gives the
// tap row with 0, 33325 the same row with 1. Without a match turning is left unwritten, so read it
// only after a non-null result.
const HoleSheetRow *HoleSheetRowOf(int commandId, int *turning) {
  for (const HoleSheetRow &row : kSheetRows) {
    if (row.millCommand == commandId || row.turnCommand == commandId) {
      if (turning != nullptr) *turning = row.turnCommand == commandId ? 1 : 0;
      return &row;
    }
  }
  return nullptr;
}

// A method without a row falls back to the first one, drilling, so callers can use the reference
// without a check.
const HoleSheetRow &HoleSheetRowOf(HoleMethod method) {
  for (const HoleSheetRow &row : kSheetRows) {
    if (row.method == method) return row;
  }
  return kSheetRows.front();
}

// Takes the highest z among the points of the first trace in the region list; further traces are
// not looked at. On an error status the caller's topZ keeps its old value.
int HoleRegionTopZ(const MopRegionList *regions, double *topZ) {
  if (regions == nullptr || topZ == nullptr) return ST_BAD_ARGS;
  const auto *first = static_cast<const TraceListNode *>(regions->links);
  if (first == nullptr || first->trace == nullptr || first->trace->used == nullptr) return ST_NULL_REF;
  const auto *head = static_cast<const RingNode *>(first->trace->used);
  const RingNode *node = head;
  bool found = false;
  double top = 0;
  // The nodes form a ring, so the walk tests for the head only after visiting it; a null next ends
  // an open chain as well. Nodes without data are passed over.
  do {
    if (const auto *p = static_cast<const TracePoint *>(node->data)) {
      // The found flag lets the first point set the maximum, so heights that are all below zero
      // work: -5, -2, -9 gives -2, not the initial 0.
      if (!found || p->z > top) top = p->z;
      found = true;
    }
    node = node->next;
  } while (node != nullptr && node != head);
  if (!found) return ST_NULL_REF;
  *topZ = top;
  return ST_OK;
}

const std::vector<HoleTypeRow> &HoleTypeRows(HoleMethod method) {
  switch (method) {
    case HoleMethod::Drill: return kDrillTypes;
    case HoleMethod::Tap: return kTapTypes;
    case HoleMethod::Bore: return kBoreTypes;
    case HoleMethod::ReverseBore: return kReverseBoreTypes;
  }
  return kDrillTypes;
}

const std::vector<const char *> &HoleTypeGovernedEdits(HoleMethod method) {
  switch (method) {
    case HoleMethod::Drill: return kDrillGoverned;
    case HoleMethod::Bore: return kBoreGoverned;
    // Tap types have no edits to switch, and on the reverse bore page the orientation check, not
    // the type, controls the angle edit.
    case HoleMethod::Tap:
    case HoleMethod::ReverseBore: break;
  }
  return kNoneGoverned;
}

// Builds the controls common to all four methods first and then appends the method's own. List and
// picture share the type member, so the picture follows the selection.
std::vector<PageField> HoleCyclePageFields(HoleMethod method) {
  const CyclePageShape shape = shapeOf(method);
  const std::vector<HoleTypeRow> &types = HoleTypeRows(method);
  const std::vector<const char *> &governed = HoleTypeGovernedEdits(method);

  PageField list{.control = shape.list, .kind = FieldKind::List, .member = kType};
  PageField picture{.control = shape.picture, .kind = FieldKind::Picture, .member = kType};
  for (const HoleTypeRow &t : types) {
    list.listCodes.push_back(t.code);
    list.listItems.push_back(t.item);
    // Pictures are keyed by list index while listCodes holds record codes, matching the index kept
    // in the page's type member.
    picture.pictures.emplace_back(t.index, t.picture != 0 ? t.picture : shape.fixedPicture);
  }
  switch (method) {
    case HoleMethod::Drill:
      list.loadFrom = list.storeTo = HOLE_CYCLE(drillType, Int32);
      break;
    case HoleMethod::Tap:
      list.loadFrom = list.storeTo = HOLE_CYCLE(tapType, Int32);
      break;
    case HoleMethod::Bore:
    case HoleMethod::ReverseBore:
      list.loadFrom = list.storeTo = HOLE_CYCLE(boreType, Int32);
      break;
  }

  std::vector<PageField> fields;
  fields.push_back(list);
  fields.push_back(picture);
  PageField depth = doubleEdit(kDepthEdit, kDepth, HOLE_CYCLE(depth, Double), shape.depthSpin);
  // True only for drilling, where the type decides whether depth can be edited: "Counter Sink"
  // uses the countersink diameter instead.
  depth.ownEnable = contains(governed, kDepthEdit);
  fields.push_back(depth);
  // The pick measures from the top height that HoleCyclePageLoad puts into the page's extras.
  fields.push_back({.control = kHoleDepthPick, .kind = FieldKind::Pick, .member = kDepth,
                    .exchangeBeforePick = shape.exchangeBeforePick, .pick = PickRule::DepthFromTop,
                    .pickExtra = kHoleTopZ});
  // Only the first radio of the group is tied to the record. The other two share its member and
  // differ by code, so the mode has a single load and store binding.
  const RecordField dwellMode = HOLE_CYCLE(dwellMode, Int32);
  fields.push_back({.control = kHoleDwellOff, .kind = FieldKind::Radio, .member = kDwellMode, .code = DWELL_OFF,
                    .loadFrom = dwellMode, .storeTo = dwellMode, .ownCheck = true, .ownEnable = true});
  fields.push_back({.control = kHoleDwellTime, .kind = FieldKind::Radio, .member = kDwellMode, .code = DWELL_TIME,
                    .ownCheck = true, .ownEnable = true});
  fields.push_back({.control = kHoleDwellRevs, .kind = FieldKind::Radio, .member = kDwellMode, .code = DWELL_REVS,
                    .ownCheck = true, .ownEnable = true});
  PageField seconds = doubleEdit(kDwellTimeEdit, kDwellSeconds, HOLE_CYCLE(dwellTime, Double), shape.timeSpin);
  seconds.ownEnable = true;
  fields.push_back(seconds);
  // Revolutions are a whole number in the record, so this is an integer edit with step 1 rather
  // than a doubleEdit with its 0.1 step.
  const RecordField revs = HOLE_CYCLE(dwellRevolutions, Int32);
  fields.push_back({.control = kDwellRevsEdit, .kind = FieldKind::IntEdit, .member = kDwellRevolutions,
                    .loadFrom = revs, .storeTo = revs, .spin = shape.revsSpin, .step = StepKind::Fixed,
                    .stepValue = 1, .bound = BoundKind::IntegerCount, .ownEnable = true});

  switch (method) {
    case HoleMethod::Drill: {
      PageField sink = doubleEdit(kCountersinkEdit, "countersinkDiameter", HOLE_CYCLE(counterSinkDiameter, Double),
                                  shape.extraSpin);
      sink.ownEnable = true;
      fields.push_back(sink);
      PageField step = doubleEdit(kStepEdit, "stepIncrement", HOLE_CYCLE(peckIncrement, Double), shape.stepSpin);
      step.ownEnable = true;
      fields.push_back(step);
      const RecordField tip = HOLE_CYCLE(addTipLength, Int32);
      fields.push_back({.control = "1318", .kind = FieldKind::CheckFlag, .member = "addToolTip", .loadFrom = tip,
                        .storeTo = tip});
      break;
    }
    case HoleMethod::Tap: {
      // As with the dwell radios, the first button carries the record binding and the second only
      // adds its code, 10 against 9.
      const RecordField direction = HOLE_CYCLE(tapDirection, Int32);
      fields.push_back({.control = "1048", .kind = FieldKind::Radio, .member = "tapDirection", .code = 9,
                        .loadFrom = direction, .storeTo = direction});
      fields.push_back({.control = "1049", .kind = FieldKind::Radio, .member = "tapDirection", .code = 10});
      break;
    }
    case HoleMethod::Bore:
    case HoleMethod::ReverseBore: {
      const RecordField orient = HOLE_CYCLE(orientOn, Int32);
      // Only the bore types switch the orientation check, so it gets ownEnable there; on the
      // reverse bore page the hook leaves its enabled state alone.
      fields.push_back({.control = kOrientCheck, .kind = FieldKind::CheckFlag, .member = kOrient, .loadFrom = orient,
                        .storeTo = orient, .ownEnable = method == HoleMethod::Bore});
      PageField angle = doubleEdit(kOrientAngleEdit, "orientationAngle", HOLE_CYCLE(orientAngle, Double),
                                   shape.extraSpin);
      angle.ownEnable = true;
      fields.push_back(angle);
      break;
    }
  }
  return fields;
}

// The lambdas are kept in the returned hooks and run after this call has ended, so method is
// captured by value.
PageHooks HoleCyclePageHooks(HoleMethod method) {
  PageHooks hooks;
  hooks.beforeStore = [method](ParamPageModel &page) {
    // An index outside the list stores the first type.
    page.Set(kType, typeIndexOf(page, method));
  };
  hooks.extraUpdate = [method](const ParamPageModel &page, PageControls *controls) {
    // The subscript is always within the table because typeIndexOf limits it. For boring, "No
    // Drag" enables the orientation check and angle, while "Drag" disables both.
    const HoleTypeRow &type = HoleTypeRows(method)[std::size_t(typeIndexOf(page, method))];
    for (const char *edit : HoleTypeGovernedEdits(method)) controls->EnableControl(edit, contains(type.enabledEdits, edit));
    // Reverse boring has no governed edits, so the loop above does nothing there and the angle
    // edit follows the orientation check.
    if (method == HoleMethod::ReverseBore) {
      controls->EnableControl(kOrientAngleEdit, ParamToInt(page.Get(kOrient)) != 0);
    }
    updateDwell(page, controls);
  };
  hooks.markModified = true;
  return hooks;
}

void HoleCyclePageLoad(ParamPageModel *page, const HoleCycleParams *record, double topZ, int unitMode) {
  if (page == nullptr) return;
  // Set before the record is tested, so the top height is updated even when there is no record to
  // load.
  page->SetExtra(kHoleTopZ, topZ);
  if (record == nullptr) return;
  // RecordRef serves both loading and storing and takes a non-const pointer, hence the cast.
  const RecordRef records[] = {{const_cast<HoleCycleParams *>(record), sizeof *record}};
  page->Load(records, unitMode);
}

void HoleCyclePageStore(ParamPageModel *page, HoleCycleParams *record, HoleMethod method, int turning) {
  if (page == nullptr || record == nullptr) return;
  const RecordRef records[] = {RecordOf(record)};
  page->Store(records);
  // The cycle kind is no page field, so it is written here from the method and the turning flag:
  // tapping gives 110 for milling and 112 for any nonzero turning value.
  record->cycleKind = HoleSheetRowOf(method).cycleKind[turning != 0 ? 1 : 0];
}

// ---------------------------------------------------------------------------------------------
// Engage/retract.

HoleFamily HoleFamilyOfCode(int cycleCode) {
  switch (cycleCode) {
    case 110:
    case 112: return HoleFamily::Tap;
    case 113:
    case 120: return HoleFamily::Bore;
    case 114:
    case 130: return HoleFamily::BackBore;
    default: return HoleFamily::Drill;
  }
}

int HoleEngRetPicture(HoleFamily family, int transferMode) {
  // Any mode other than skim counts as clearance, the same split the page's hook uses for its two
  // radios.
  const bool skim = transferMode == TRANSFER_SKIM;
  switch (family) {
    case HoleFamily::Drill: return skim ? SHEET_PICTURE_DRILL_SKIM : SHEET_PICTURE_DRILL_CLEARANCE;
    case HoleFamily::Tap: return skim ? SHEET_PICTURE_TAP_SKIM : SHEET_PICTURE_TAP_CLEARANCE;
    case HoleFamily::Bore: return skim ? SHEET_PICTURE_BORE_SKIM : SHEET_PICTURE_BORE_CLEARANCE;
    case HoleFamily::BackBore: return skim ? SHEET_PICTURE_BACK_BORE_SKIM : SHEET_PICTURE_BACK_BORE_CLEARANCE;
  }
  return SHEET_PICTURE_DRILL_CLEARANCE;
}

std::vector<PageField> HoleEngRetPageFields() {
  const RecordField transfer = HOLE_ENGRET(transferMode, Int32);
  return {
      doubleEdit("1296", "approachDistance", HOLE_ENGRET(approachDistance, Double), "1459"),
      {.control = kSkimRadio, .kind = FieldKind::Radio, .member = kTransfer, .code = TRANSFER_SKIM,
       .loadFrom = transfer, .storeTo = transfer, .ownCheck = true},
      {.control = kClearanceRadio, .kind = FieldKind::Radio, .member = kTransfer, .code = TRANSFER_CLEARANCE,
       .ownCheck = true},
      [] {
        PageField skim = doubleEdit(kSkimEdit, "skimDistance", HOLE_ENGRET(skimDistance, Double), "1583");
        skim.enable = {kTransfer, {TRANSFER_SKIM}};
        return skim;
      }(),
  };
}

PageHooks HoleEngRetPageHooks() {
  PageHooks hooks;
  hooks.extraUpdate = [](const ParamPageModel &page, PageControls *controls) {
    const int mode = ParamToInt(page.Get(kTransfer));
    controls->SetChecked(kSkimRadio, mode == TRANSFER_SKIM);
    controls->SetChecked(kClearanceRadio, mode != TRANSFER_SKIM);
    // The family comes from the extra value that HoleEngRetPageSetFamily stores, not from this
    // page's record, so that function has to be called for the picture to match the cycle.
    const auto family = HoleFamily(ParamToInt(page.Extra(kHoleFamily)));
    controls->ShowPicture(kEngRetPicture, HoleEngRetPicture(family, mode));
  };
  hooks.markModified = true;
  return hooks;
}

void HoleEngRetPageLoad(ParamPageModel *page, const HoleEngRetParams *record, int unitMode) {
  if (page == nullptr || record == nullptr) return;
  const RecordRef records[] = {{const_cast<HoleEngRetParams *>(record), sizeof *record}};
  page->Load(records, unitMode);
}

void HoleEngRetPageSetFamily(ParamPageModel *page, int cycleCode) {
  // Extras are set as numbers, so the enum goes through int to double here and is turned back in
  // the hook.
  if (page != nullptr) page->SetExtra(kHoleFamily, double(int(HoleFamilyOfCode(cycleCode))));
}

void HoleEngRetPageStore(ParamPageModel *page, HoleEngRetParams *record) {
  if (page == nullptr || record == nullptr) return;
  const RecordRef records[] = {RecordOf(record)};
  page->Store(records);
}

// ---------------------------------------------------------------------------------------------
// Hole sort.

std::vector<PageField> HoleSortPageFields() {
  // The sort settings live in the same HoleCycleParams record as the cycle settings, so both pages
  // can work on one record.
  const RecordField sortOn = HOLE_CYCLE(sortOn, Int32);
  const RecordField duplicates = HOLE_CYCLE(removeDuplicates, Int32);
  const RecordField angle = HOLE_CYCLE(sortStartAngle, Double);
  const RecordField order = HOLE_CYCLE(sortOrder, Int32);
  // Order and pattern both use the codes 0 and 1 but in separate fields: 0 means low to high in
  // sortOrder and zigzag in sortPattern.
  const RecordField pattern = HOLE_CYCLE(sortPattern, Int32);
  return {
      {.control = "1318", .kind = FieldKind::CheckFlag, .member = kSortPoints, .loadFrom = sortOn, .storeTo = sortOn},
      {.control = "1319", .kind = FieldKind::CheckFlag, .member = "removeDuplicates", .loadFrom = duplicates,
       .storeTo = duplicates},
      // Taken when the user leaves the edit or presses Enter, not at every key: a cleared
      // field or a lone '-' is a number still being typed.
      {.control = kSortAngleEdit, .kind = FieldKind::FloatEdit, .member = "sortStartAngle", .loadFrom = angle,
       .storeTo = angle, .spin = kSortAngleSpin, .step = StepKind::Fixed, .stepValue = kSortAngleStep,
       .bound = BoundKind::NotNegative, .hasUpper = true, .upper = kSortAngleMax, .checkOnFocusLoss = true,
       .waitWhileTyping = true, .ownEnable = true},
      {.control = kLowToHighRadio, .kind = FieldKind::Radio, .member = kSortDirection, .code = SORT_LOW_TO_HIGH,
       .loadFrom = order, .storeTo = order, .ownCheck = true, .ownEnable = true},
      {.control = kHighToLowRadio, .kind = FieldKind::Radio, .member = kSortDirection, .code = SORT_HIGH_TO_LOW,
       .ownCheck = true, .ownEnable = true},
      {.control = kZigRadio, .kind = FieldKind::Radio, .member = kSortPattern, .code = SORT_ZIG, .loadFrom = pattern,
       .storeTo = pattern, .ownCheck = true, .ownEnable = true},
      {.control = kZigZagRadio, .kind = FieldKind::Radio, .member = kSortPattern, .code = SORT_ZIGZAG,
       .ownCheck = true, .ownEnable = true},
  };
}

PageHooks HoleSortPageHooks() {
  PageHooks hooks;
  hooks.extraUpdate = [](const ParamPageModel &page, PageControls *controls) {
    const bool sorting = ParamToInt(page.Get(kSortPoints)) != 0;
    // The angle's spin is listed beside its edit because both have to be switched together with
    // the sort check.
    for (const char *c : {kSortAngleEdit, kSortAngleSpin, kLowToHighRadio, kHighToLowRadio, kZigRadio, kZigZagRadio}) {
      controls->EnableControl(c, sorting);
    }
    if (!sorting) {
      // The radios keep their check states.
      controls->ShowPicture(kSortPicture, SHEET_PICTURE_SORT_OFF);
      // Leaving here keeps direction and pattern as they are, so they show again unchanged once
      // sorting is turned back on.
      return;
    }
    const int direction = ParamToInt(page.Get(kSortDirection));
    const int pattern = ParamToInt(page.Get(kSortPattern));
    controls->SetChecked(kLowToHighRadio, direction == SORT_LOW_TO_HIGH);
    controls->SetChecked(kHighToLowRadio, direction != SORT_LOW_TO_HIGH);
    controls->SetChecked(kZigRadio, pattern == SORT_ZIG);
    controls->SetChecked(kZigZagRadio, pattern != SORT_ZIG);
    // A direction or pattern outside the codes leaves the picture as it is.
    const bool knownDirection = direction == SORT_LOW_TO_HIGH || direction == SORT_HIGH_TO_LOW;
    const bool knownPattern = pattern == SORT_ZIG || pattern == SORT_ZIGZAG;
    if (!knownDirection || !knownPattern) return;
    int picture = 0;
    // Direction 0 with pattern 1 shows the low zig picture, direction 1 with pattern 0 the high
    // zigzag one.
    if (direction == SORT_LOW_TO_HIGH) picture = pattern == SORT_ZIG ? SHEET_PICTURE_SORT_LOW_ZIG : SHEET_PICTURE_SORT_LOW_ZIGZAG;
    else picture = pattern == SORT_ZIG ? SHEET_PICTURE_SORT_HIGH_ZIG : SHEET_PICTURE_SORT_HIGH_ZIGZAG;
    controls->ShowPicture(kSortPicture, picture);
  };
  // The sort page does not mark itself modified.
  hooks.markModified = false;
  return hooks;
}

void HoleSortPageLoad(ParamPageModel *page, const HoleCycleParams *record, int unitMode) {
  if (page == nullptr || record == nullptr) return;
  const RecordRef records[] = {{const_cast<HoleCycleParams *>(record), sizeof *record}};
  page->Load(records, unitMode);
}

// Unlike HoleCyclePageStore this doesn't set cycleKind, so storing the sort page needs neither the
// method nor the turning flag.
void HoleSortPageStore(ParamPageModel *page, HoleCycleParams *record) {
  if (page == nullptr || record == nullptr) return;
  const RecordRef records[] = {RecordOf(record)};
  page->Store(records);
}
