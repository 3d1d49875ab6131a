/*
 * Implements the tool library for drills, center drills, reamers, taps, bores and reverse bores.
 * The pane holds the values being edited: ShowSelectedTool fills it from a tool, ReadPane from the
 * boxes, and Record reduces it to what the shown kind uses. Both saves check that record first;
 * SaveAsNew then makes a tool with its holder, while SaveEdits changes the selected tool in place.
 * Because saving reads the members and not the controls, ReadPane and ReadFields have to run
 * beforehand.
 */
#include "dialogs/TurnDrillLibraryModel.h"

#include <cstdio>

#include "core/numtext.h"
#include "dialogs/TurnParamsPages.h"
#include "machining/Tool.h"

// The one list of supported kinds: lookups by kind and by command search it, and its order is that
// of the tool bar and the panes.
const DrillToolKindInfo kDrillToolKinds[6] = {
    {DTOOL_DRILL, 33200, "Drill", 745, 288, 62186, "DrillTool"},
    {DTOOL_CENTER_DRILL, 33207, "Center Drill", 750, 505, 62341, "CenterDrill"},
    {DTOOL_REAMER, 33208, "Reamer", 753, 549, 62342, "Reamer"},
    {DTOOL_TAP, 33202, "Tap", 751, 294, 62187, "TapTool"},
    {DTOOL_BORE, 33193, "Bore", 754, 293, 62188, "BoreTool"},
    {DTOOL_REVERSE_BORE, 33194, "Reverse Bore", 755, 295, 62189, "RBoreTool"},
};

// Null for a kind that is not in the table, which callers use as the test for a drill library
// kind. The pointer refers to the table and must not be freed.
const DrillToolKindInfo *DrillToolKindFind(int kind) {
  for (const DrillToolKindInfo &k : kDrillToolKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

namespace {

// The spins of the panes' values.
constexpr double kValueStep = 0.1;

// Validation, defaults and Record all ask this, so the tip angle is demanded only where it is also
// set and passed on.
bool hasTipAngle(int kind) { return kind == DTOOL_DRILL || kind == DTOOL_CENTER_DRILL; }

// Bores, reverse bores and reamers carry their type in the pitch (the tool's kind follows from it).
double pitchOfKind(int kind, double tapPitch) {
  switch (kind) {
    case DTOOL_TAP: return tapPitch;
    case DTOOL_REVERSE_BORE: return -1.0;
    case DTOOL_REAMER: return -2.0;
    // A drill, center drill or bore has no pitch mark and gets 0.
    default: return 0.0;
  }
}

int defaultMakeHolder(const DrillToolRecord &r, ToolHolder **out) {
  // Only the option, diameter and length come from the record; the name is empty and the other
  // sizes are 0.
  return ToolCreateHolder("", r.holderOption, 0, 0, 0, r.holderDiameter, 0, 0, r.holderLength, 0, 0, 0, 0, 0, 0,
                          out);
}

}  // namespace

bool DrillToolValidate(const DrillToolRecord &r, std::vector<int> *messages) {
  bool ok = true;
  auto fail = [&](int id) {
    ok = false;
    if (messages) messages->push_back(id);
  };
  // Written as a negated test so that a value that is not a number fails too.
  if (!(r.fluteLength > 0 && r.toolLength > 0)) fail(DRILL_MSG_INVALID_TOOL);
  // The flute length is compared only when this test has not failed. A drill with flute 60, length
  // 50 and tip angle 120 gets the flute message; with tip angle 0 it gets the invalid tool message
  // instead. Equal lengths pass.
  if (hasTipAngle(r.kind) && !(r.tipAngle > 0)) fail(DRILL_MSG_INVALID_TOOL);
  else if (r.fluteLength > r.toolLength) fail(DRILL_MSG_FLUTE_LENGTH);
  if (r.holderDiameter < r.toolDiameter) fail(DRILL_MSG_HOLDER_DIAMETER);
  return ok;
}

std::string DrillToolStatusText(const DrillTool &tool) {
  char name[16];
  // The precision stops after 15 characters, so the name fits the buffer with its terminator.
  std::snprintf(name, sizeof name, "%.15s", tool.name);
  char text[64];
  // Prints the radius, although the pane works with the diameter: radius 6 and length 90 read
  // (6.000,90.000).
  numtextFormat(text, sizeof text, "%s(%3.3f,%3.3f)", name, tool.radius, tool.length);
  return text;
}

TurnDrillLibraryModel::TurnDrillLibraryModel(CToolMan *tools, ToolListHost *host, int unitSystem, int nameCounter)
    : ToolLibraryModel(tools, host), makeHolder(defaultMakeHolder), unitSystem_(unitSystem == 1 ? 1 : 0),
      nameCounter_(nameCounter) {
  // Fills pane and list at once, so `tools` must not be null. A virtual call inside a constructor
  // runs this class's own version, not that of a derived class.
  SwitchKind(DTOOL_DRILL);
}

DrillPaneValues TurnDrillLibraryModel::PaneDefaults(int kind, int unitSystem, int nameCounter) {
  DrillPaneValues v;
  const bool mm = unitSystem == 1;
  const DrillToolKindInfo *info = DrillToolKindFind(kind);
  char name[160];
  // A kind outside the table gets the bare counter as its name.
  std::snprintf(name, sizeof name, "%s%d", info ? info->newToolName : "", nameCounter);
  v.name = name;
  v.holderDiameter = mm ? 30 : 1;
  v.holderLength = mm ? 45 : 1.5;
  v.fluteLength = mm ? 60 : 2.5;
  v.toolLength = mm ? 90 : 4;
  v.toolDiameter = mm ? 12 : 0.5;
  if (hasTipAngle(kind)) v.tipAngle = 120;
  if (kind == DTOOL_CENTER_DRILL) {
    v.taperAngle = 10;
    v.tipDiameter = mm ? 6 : 0.25;
    v.tipLength = mm ? 12 : 0.5;
  }
  // Taken from the tool diameter set above: 12 / 2 / 5 gives 1.2 in millimetres, and 0.5 / 2 / 5
  // gives 0.05 in the other unit system.
  if (kind == DTOOL_TAP) v.threadPitch = v.toolDiameter / 2 / 5;
  if (kind == DTOOL_BORE || kind == DTOOL_REVERSE_BORE) v.shankDiameter = mm ? 6 : 0.25;
  return v;
}

void TurnDrillLibraryModel::Open(ToolRef *currentTool, bool onCurrentTool) {
  int kind = DTOOL_DRILL;
  // The current tool decides the kind only when asked for and when it is a drill of a listed kind;
  // otherwise the library opens on plain drills.
  if (onCurrentTool && currentTool && currentTool->kind == TOOL_KIND_DRILL && DrillToolKindFind(toolTypeOf(currentTool)))
    kind = toolTypeOf(currentTool);
  OpenOnKind(currentTool, kind);
}

void TurnDrillLibraryModel::SwitchKind(int kind) {
  // The pane being left is stored under its own kind, so this must happen before shownKind
  // changes. The first call has no pane to keep.
  if (paneShown_) kept_[shownKind] = pane;
  shownKind = DrillToolKindFind(kind) ? kind : DTOOL_DRILL;
  auto kept = kept_.find(shownKind);
  pane = kept != kept_.end() ? kept->second : PaneDefaults(shownKind, unitSystem_, nameCounter_);
  paneShown_ = true;
  // Shows the first tool of the kind, which overwrites most of the pane. Kept or default values
  // therefore remain in full only when the kind has no tools.
  ListShownKind();
}

void TurnDrillLibraryModel::ShowSelectedTool(int n) {
  ToolRef *tool = nullptr;
  ToolListGetNth(tools_->m_tools, shownKind, n, &tool);
  if (!tool || tool->kind != TOOL_KIND_DRILL || !tool->tool) {
    // The pane itself is not touched, so its values can serve for the first tool of the kind.
    ShowNoTool();
    currentHolder = nullptr;
    return;
  }
  const auto *t = static_cast<const DrillTool *>(tool->tool);
  pane.name = t->name;
  // Tools store the radius and the pane shows the diameter: 6 becomes 12.
  pane.toolDiameter = 2 * t->radius;
  pane.fluteLength = t->fluteLength;
  pane.toolLength = t->length;
  pane.tipAngle = t->tipAngle;
  pane.taperAngle = t->taperAngle;
  pane.tipDiameter = t->tipDiameter;
  pane.tipLength = t->tipLength;
  pane.threadPitch = t->pitch;
  pane.shankDiameter = t->shankDiameter;
  // For a tool without a holder the pane keeps the holder sizes and option shown before.
  if (tool->holder) {
    pane.holderDiameter = tool->holder->shankWidth;
    pane.holderLength = tool->holder->holderLength;
    holderOption = tool->holder->tag;
  }
  comments = t->comments;
  toolNumber = t->toolNumber;
  offsetRegister = t->adjustRegister;
  cutcomRegister = t->cutcomRegister;
  coolant = t->coolant;
  // Looked up by name in the dialog's list; a name that is not found there selects index 0.
  StringArrayFind(materialNames, t->materialName, &materialIndex);
  current = tool;
  currentHolder = tool->holder;
}

DrillToolRecord TurnDrillLibraryModel::Record() const {
  DrillToolRecord r;
  r.kind = shownKind;
  r.toolDiameter = pane.toolDiameter;
  r.fluteLength = pane.fluteLength;
  r.toolLength = pane.toolLength;
  r.holderDiameter = pane.holderDiameter;
  r.holderLength = pane.holderLength;
  r.holderOption = holderOption;
  // Only fields the kind uses are copied. The rest keep the record's initial values, so leftovers
  // in the pane, such as a taper angle on a plain drill, do not reach the tool.
  if (hasTipAngle(shownKind)) r.tipAngle = pane.tipAngle;
  if (shownKind == DTOOL_CENTER_DRILL) {
    r.taperAngle = pane.taperAngle;
    r.tipDiameter = pane.tipDiameter;
    r.tipLength = pane.tipLength;
  }
  // Worked out from the kind and not taken from the pane, except for a tap: a reverse bore is
  // marked with -1 and a reamer with -2.
  r.threadPitch = pitchOfKind(shownKind, pane.threadPitch);
  if (shownKind == DTOOL_BORE || shownKind == DTOOL_REVERSE_BORE) r.shankDiameter = pane.shankDiameter;
  return r;
}

bool TurnDrillLibraryModel::Check(DrillToolRecord *record) {
  *record = Record();
  std::vector<int> messages;
  const bool valid = DrillToolValidate(*record, &messages);
  // The messages are shown one after the other, so several wrong values are reported in one
  // attempt.
  for (int id : messages) host_->Message(id);
  return valid;
}

// Writes only what lies outside the pane, and is shared by both saves; sizes and name are set by
// DToolCreate or DToolUpdate.
void TurnDrillLibraryModel::SetDialogValues(DrillTool *made) const {
  made->units = unitSystem_;
  made->materialIndex = materialIndex;
  ToolCopyField(made->materialName, sizeof made->materialName, MaterialName());
  made->toolNumber = toolNumber;
  made->adjustRegister = offsetRegister;
  made->cutcomRegister = cutcomRegister;
  made->coolant = coolant;
  ToolCopyField(made->comments, sizeof made->comments, comments);
}

int TurnDrillLibraryModel::SaveAsNew(bool controlsRead) {
  if (!controlsRead) return 0;
  DrillToolRecord r;
  if (!Check(&r)) return 0;
  ToolRef *same = nullptr;
  // Names need to differ only within one kind: a tap may carry the name of a drill.
  ToolListFindByName(tools_->m_tools, pane.name.c_str(), shownKind, &same, nullptr);
  if (same) {
    host_->Message(DRILL_MSG_DUPLICATE_NAME);
    return 0;
  }
  char name[sizeof(DrillTool::name)];
  ToolCopyField(name, sizeof name, pane.name);
  DrillTool *made = nullptr;
  if (DToolCreate(name, 0, r.toolDiameter, r.fluteLength, r.toolLength, r.tipAngle, r.threadPitch, r.tipDiameter,
                  r.shankDiameter, r.taperAngle, r.tipLength, &made) != 0 ||
      !made) {
    host_->Message(DRILL_MSG_INVALID_TOOL);
    return 0;
  }
  // The holder first: a tool enters the list only with it.
  ToolHolder *holder = nullptr;
  if (!makeHolder || makeHolder(r, &holder) != 0 || !holder) {
    // Nothing owns the new record yet, so it is freed by hand on this path.
    DToolFree(&made);
    host_->Message(DRILL_MSG_INVALID_TOOL);
    return 0;
  }
  // Takes over the holder before the next step that can fail, so the early return below releases
  // it, while the record still needs DToolFree.
  HolderPtr ownedHolder(holder);
  SetDialogValues(made);
  ToolRef *ref = nullptr;
  if (ToolCreate(TOOL_KIND_DRILL, made, 0, nullptr, nullptr, nullptr, &ref) != 0 || !ref) {
    DToolFree(&made);
    host_->Message(DRILL_MSG_INVALID_TOOL);
    return 0;
  }
  // The tool only points to its holder; ownership moves to the document's holder list in the next
  // step.
  ref->holder = holder;
  tools_->m_holders.push_back(std::move(ownedHolder));
  tools_->m_tools.emplace_back(ref);
  // The tool was added at the end of the whole list, so it is also the last of its kind, and
  // appending its name keeps list index and position equal.
  items.emplace_back(made->name);
  selected = int(items.size()) - 1;
  saveAsNewEnabled = false;
  editButtonsEnabled = true;
  current = ref;
  currentHolder = holder;
  toolsChanged = true;
  return 1;
}

int TurnDrillLibraryModel::SaveEdits(bool controlsRead) {
  if (!controlsRead) return 0;
  DrillToolRecord r;
  // The values are checked first, so their messages appear even when no tool is selected.
  if (!Check(&r) || selected < 0) return 0;
  ToolRef *tool = nullptr;
  ToolListGetNth(tools_->m_tools, shownKind, selected, &tool);
  if (!tool || tool->kind != TOOL_KIND_DRILL || !tool->tool) return 0;
  auto *edited = static_cast<DrillTool *>(tool->tool);
  char name[sizeof(DrillTool::name)];
  ToolCopyField(name, sizeof name, pane.name);
  // The record is changed in place, so pointers held elsewhere to this tool remain valid.
  if (DToolUpdate(name, 0, r.toolDiameter, r.fluteLength, r.toolLength, r.tipAngle, r.threadPitch, r.tipDiameter,
                  r.shankDiameter, r.taperAngle, r.tipLength, edited) != 0) {
    host_->Message(DRILL_MSG_INVALID_TOOL);
    return 0;
  }
  SetDialogValues(edited);
  if (ToolHolder *h = tool->holder) {
    // Rebuilt in place so that the outline follows the new sizes; on failure the old holder stays.
    ToolInitHolder(h->name, r.holderOption, h->sideAngle, h->complementAngle, h->endAngle, r.holderDiameter,
                   h->totalLength, h->holderWidth, r.holderLength, h->spareLength, h->offset, h->extra1, h->extra2,
                   h->kind, h->extra3, h);
  }
  const int at = selected;
  // Fills the pane again from the stored tool, so it shows what was really kept, for instance a
  // name cut to its field.
  ShowSelectedTool(at);
  if (at < int(items.size())) items[at] = edited->name;
  selected = at;
  saveAsNewEnabled = false;
  toolsChanged = true;
  return 1;
}

void TurnDrillLibraryModel::ValueSpin(double *value, bool up) {
  if (value) {
    *value += up ? kValueStep : -kValueStep;
    // Stops at zero: 0.05 stepped down gives 0 and not -0.05.
    if (*value < 0) *value = 0;
  }
  // A drill enables the edit buttons only when the list has tools, a center drill enables them
  // regardless, and for the other kinds they stay as they are.
  if (shownKind == DTOOL_DRILL) editButtonsEnabled = !items.empty();
  else if (shownKind == DTOOL_CENTER_DRILL) editButtonsEnabled = true;
}

std::string TurnDrillLibraryModel::StatusText() const {
  if (!current || current->kind != TOOL_KIND_DRILL || !current->tool) return std::string();
  return DrillToolStatusText(*static_cast<const DrillTool *>(current->tool));
}

ToolLibraryLayout TurnDrillLibraryModel::Layout() const {
  ToolLibraryLayout l;
  l.dialog = 746;
  l.title = "Create/Select Drill Tool";
  l.toolBar = 525;
  l.helpTopic = 1363;
  l.list = 2076;
  l.material = 2077;
  l.toolNumber = 2078;
  l.toolNumberSpin = 2082;
  l.register1 = 2079;
  l.register1Spin = 2083;
  // The first register is read into offsetRegister and saved as the tool's adjustRegister, the
  // second as its cutcomRegister.
  l.register1Label = "Adjust Register";
  l.register2 = 2080;
  l.register2Spin = 2084;
  l.register2Label = "Cutcom Register";
  l.coolant = 2081;
  l.comments = 2085;
  l.keyboardShowsTool = false;
  return l;
}

std::vector<ToolLibraryButton> TurnDrillLibraryModel::Buttons() const {
  std::vector<ToolLibraryButton> buttons;
  for (const DrillToolKindInfo &k : kDrillToolKinds) buttons.push_back({k.command, k.kind});
  return buttons;
}

std::vector<int> TurnDrillLibraryModel::Kinds() const {
  // The panes' creation order: 745, 750, 753, 751, 754, 755 (the tool bar's order).
  std::vector<int> kinds;
  for (const DrillToolKindInfo &k : kDrillToolKinds) kinds.push_back(k.kind);
  return kinds;
}

int TurnDrillLibraryModel::KindOfCommand(int command) const {
  for (const DrillToolKindInfo &k : kDrillToolKinds)
    if (k.command == command) return k.kind;
  // 0 marks a command that belongs to no kind.
  return 0;
}

namespace {

// The boxes of the panes: edit id, spin id, label, the pane's field.
struct DrillPaneBox {
  int box, spin;
  const char *label;
  // Points to the member of DrillPaneValues behind the box, so showing, reading and spinning can
  // use one loop over the table instead of a case for each box.
  double DrillPaneValues::*field;
};

constexpr int kNameBox = 1023;
const DrillPaneBox kHolderDiameter{1606, 1607, "Holder Diameter", &DrillPaneValues::holderDiameter};
const DrillPaneBox kHolderLength{1608, 1609, "Holder Length", &DrillPaneValues::holderLength};
const DrillPaneBox kFluteLength{1625, 1614, "Flute Length", &DrillPaneValues::fluteLength};
const DrillPaneBox kToolLength{1610, 1211, "Tool Length", &DrillPaneValues::toolLength};
const DrillPaneBox kToolDiameter{1612, 1613, "Tool Diameter", &DrillPaneValues::toolDiameter};
const DrillPaneBox kTipAngle{1611, 1212, "Tip Angle", &DrillPaneValues::tipAngle};
const DrillPaneBox kTaperAngle{1054, 1148, "Taper Angle", &DrillPaneValues::taperAngle};
const DrillPaneBox kTipDiameter{1626, 1615, "Tip Dia.", &DrillPaneValues::tipDiameter};
const DrillPaneBox kTipLength{1616, 1213, "Tip Length", &DrillPaneValues::tipLength};
const DrillPaneBox kThreadPitch{1273, 1617, "Thread Pitch", &DrillPaneValues::threadPitch};
// Shares its edit and spin ids with the tip diameter. The two never occur in the same kind's
// boxes, and lookups go through the shown kind, so the right field is found.
const DrillPaneBox kShankDiameter{1626, 1615, "Shank Dia.", &DrillPaneValues::shankDiameter};

std::vector<DrillPaneBox> paneBoxes(int kind) {
  // Common to all kinds and always first; a reamer has just these five, a center drill nine.
  std::vector<DrillPaneBox> boxes{kHolderDiameter, kHolderLength, kFluteLength, kToolLength, kToolDiameter};
  switch (kind) {
    case DTOOL_DRILL: boxes.push_back(kTipAngle); break;
    case DTOOL_CENTER_DRILL:
      for (const DrillPaneBox &b : {kTipAngle, kTaperAngle, kTipDiameter, kTipLength}) boxes.push_back(b);
      break;
    case DTOOL_TAP: boxes.push_back(kThreadPitch); break;
    case DTOOL_BORE:
    case DTOOL_REVERSE_BORE: boxes.push_back(kShankDiameter); break;
    default: break;
  }
  return boxes;
}

}  // namespace

ToolPaneLayout TurnDrillLibraryModel::PaneLayout(int kind) const {
  ToolPaneLayout layout;
  const DrillToolKindInfo *info = DrillToolKindFind(kind);
  // An unknown kind gets an empty layout with pane id 0.
  if (info == nullptr) return layout;
  layout.pane = info->pane;
  layout.nameBox = kNameBox;
  for (const DrillPaneBox &b : paneBoxes(kind)) layout.boxes.push_back({b.box, b.spin, b.label});
  return layout;
}

std::string TurnDrillLibraryModel::PaneText(int box) const {
  if (box == kNameBox) return pane.name;
  // Searches only the boxes of the shown kind; an id from another pane gives an empty text.
  for (const DrillPaneBox &b : paneBoxes(shownKind))
    if (b.box == box) return TurnFormatDouble(pane.*b.field);
  return std::string();
}

int TurnDrillLibraryModel::ReadPane(const ToolTextOf &textOf, std::string *message) {
  // All boxes are read before any is stored: a refused box leaves the pane as it was.
  DrillPaneValues read = pane;
  for (const DrillPaneBox &b : paneBoxes(shownKind)) {
    // Reads into the copy, which started from the pane, so fields without a box in this kind keep
    // their values.
    std::string refused = TurnReadDouble(textOf(b.box), &(read.*b.field));
    if (!refused.empty()) {
      if (message) *message = refused;
      return b.box;
    }
  }
  // The name is taken as typed; it is shortened only when a tool is made or changed.
  read.name = textOf(kNameBox);
  pane = read;
  return 0;
}

bool TurnDrillLibraryModel::SpinPane(int spin, bool up) {
  for (const DrillPaneBox &b : paneBoxes(shownKind)) {
    if (b.spin != spin) continue;
    // Also updates the edit buttons, which is why the step is not applied to the field directly.
    ValueSpin(&(pane.*b.field), up);
    return true;
  }
  // Tells the caller that the spin belongs to no box of the shown pane and that nothing changed.
  return false;
}
