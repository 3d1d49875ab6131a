/*
 * Describes the controls of the machine and coordinate setup pages and moves their values between
 * a ParamPageModel and the machine or the machining coordinate system (MCS). The field functions
 * tie control ids to named members; the setup classes fill those members and read them back. They
 * differ in when they write: TurnMachineSetup waits for OK(), whereas TurnSetMCS and MachineSetup
 * write through their afterChange hook as the user edits. For those two, Attach() has to supply
 * the model before changes can be handled.
 */
#include "dialogs/TurnSetupPages.h"

#include <algorithm>

const char *const kTurnMachineSetupTemplate = "TurnMachineSetupPage";
const char *const kTurnSetMCSTemplate = "TurnSetMCSPage";
const char *const kMachineSetupTemplate = "MachineSetupPage";
const char *const kSetTurnMCSTemplate = "SetTurnMCSPage";
const char *const kTurnMachineSetupPageCaption = "Turning Machine Setup";
const char *const kTurnSetMCSPageCaption = "Set Machining Coordinate Sytem";
const char *const kMachineSetupPageCaption = "Machine Setup";

namespace {

// Lengths step by a tenth in either unit system; the speed by ten revolutions a minute.
constexpr double kLengthStep = 0.1;
constexpr double kRpmStep = 10;

// The step counts only together with a spin control; without one the argument is ignored and the
// field keeps its default step settings.
PageField floatEdit(const char *control, const char *member, const char *spin = nullptr, double step = kLengthStep) {
  PageField f;
  f.control = control;
  f.kind = FieldKind::FloatEdit;
  f.member = member;
  f.spin = spin;
  if (spin != nullptr) {
    f.step = StepKind::Fixed;
    f.stepValue = step;
  }
  return f;
}

// A point pick serves two members: with PointXZ the first names the X member and extra the Z
// member, as in changeX and changeZ. A LevelZ pick needs no extra.
PageField pick(const char *control, const char *member, PickRule rule, const char *extra = nullptr) {
  PageField f;
  f.control = control;
  f.kind = FieldKind::Pick;
  f.member = member;
  f.pick = rule;
  f.pickExtra = extra;
  return f;
}

// Radios with the same member form one choice, and code is the value that stands for this button:
// a "type" of 1 belongs to the radio with code 1.
PageField radio(const char *control, const char *member, int code) {
  PageField f;
  f.control = control;
  f.kind = FieldKind::Radio;
  f.member = member;
  f.code = code;
  return f;
}

// A member without a control: a state the enabling rules read.
PageField state(const char *member) {
  PageField f;
  f.kind = FieldKind::IntEdit;
  f.member = member;
  return f;
}

double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Turning Machine Setup.

std::vector<PageField> TurnMachineSetupFields() {
  // Written out by hand because floatEdit() would make it a float field, while the speed is a
  // whole number.
  PageField rpm;
  rpm.control = "1620";
  rpm.kind = FieldKind::IntEdit;
  rpm.member = "rpm";
  rpm.spin = "1626";
  rpm.step = StepKind::Fixed;
  rpm.stepValue = kRpmStep;
  return {rpm,
          floatEdit("1619", "changeX", "1623"),
          floatEdit("1621", "changeZ", "1625"),
          pick("1622", "changeX", PickRule::PointXZ, "changeZ"),
          floatEdit("1624", "minX", "1628"),
          floatEdit("1627", "minZ", "1630"),
          pick("1629", "minX", PickRule::PointXZ, "minZ"),
          floatEdit("1631", "maxX", "1633"),
          floatEdit("1632", "maxZ", "1635"),
          pick("1634", "maxX", PickRule::PointXZ, "maxZ")};
}

// Neither pointer may be null. The snapshot for Cancel() is taken before anything is edited, and
// only X and Z are loaded, so a Y in the machine's data is not touched by this page.
TurnMachineSetup::TurnMachineSetup(MachineDef *machine, ParamPageModel *model)
    : machine_(machine), saved_(*machine), model_(model) {
  model_->Set("rpm", machine->maxRpm);
  model_->Set("changeX", machine->toolChangePoint.x);
  model_->Set("changeZ", machine->toolChangePoint.z);
  model_->Set("minX", machine->travel.minX);
  model_->Set("minZ", machine->travel.minZ);
  model_->Set("maxX", machine->travel.maxX);
  model_->Set("maxZ", machine->travel.maxZ);
  model_->ComputeSteps(UNIT_MODE_MM);
}

int TurnMachineSetup::OK() {
  const int rpm = ParamToInt(model_->Get("rpm"));
  // The speed is tested before the first write, so refused input leaves the machine as it was. A
  // speed of 0 or -5 returns the message id; 3000 is stored and the result is 0.
  if (rpm <= 0) return TURN_SETUP_MSG_INVALID_INPUTS;
  machine_->maxRpm = rpm;
  machine_->toolChangePoint.x = model_->Get("changeX");
  machine_->toolChangePoint.z = model_->Get("changeZ");
  machine_->travel.minX = model_->Get("minX");
  machine_->travel.minZ = model_->Get("minZ");
  machine_->travel.maxX = model_->Get("maxX");
  machine_->travel.maxZ = model_->Get("maxZ");
  return 0;
}

// Puts back the whole definition, including values this page does not show, so changes made
// elsewhere since construction are undone too.
void TurnMachineSetup::Cancel() { *machine_ = saved_; }

// ---------------------------------------------------------------------------------------------
// Set Machining Coordinate Sytem.

void TurnMcsBoxZ(const BBox &box, const PlaneFrame &frame, double *minZ, double *maxZ) {
  double lo = 0, hi = 0;
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose min or max for each axis: i = 5 gives maxX, minY, maxZ. All eight
    // corners are needed, because with a tilted axis any of them can be the extreme one.
    const Point3 c{(i & 1) ? box.maxX : box.minX, (i & 2) ? box.maxY : box.minY, (i & 4) ? box.maxZ : box.minZ};
    const double z = dot({c.x - frame.origin.x, c.y - frame.origin.y, c.z - frame.origin.z}, frame.zAxis);
    // The first corner sets both limits. Starting from 0 instead would stretch a range of 20 to 50
    // to 0 to 50.
    lo = i == 0 ? z : std::min(lo, z);
    hi = i == 0 ? z : std::max(hi, z);
  }
  *minZ = lo;
  *maxZ = hi;
}

std::vector<PageField> TurnSetMCSFields() {
  std::vector<PageField> f;
  f.push_back(radio("1345", "mode", TURN_MCS_PICK));
  f.push_back(radio("1350", "mode", TURN_MCS_STOCK_BOX));
  // An enable rule names a member and the values for which the control is usable. It applies to
  // the field pushed just before, so a new field must not be inserted between the two lines.
  f.back().enable = {"hasStock", {1}};
  f.push_back(radio("1344", "mode", TURN_MCS_PART_BOX));
  f.back().enable = {"hasPart", {1}};
  f.push_back(radio("2103", "side", TURN_MCS_LEFT_MOST));
  f.back().enable = {"mode", {TURN_MCS_STOCK_BOX, TURN_MCS_PART_BOX}};
  f.push_back(radio("2104", "side", TURN_MCS_RIGHT_MOST));
  f.back().enable = {"mode", {TURN_MCS_STOCK_BOX, TURN_MCS_PART_BOX}};
  f.push_back(floatEdit("1348", "z", "1337"));
  f.back().enable = {"mode", {TURN_MCS_PICK}};
  f.back().checkOnFocusLoss = true;
  f.push_back(pick("1343", "z", PickRule::LevelZ));
  f.back().enable = {"mode", {TURN_MCS_PICK}};
  PageField picture;
  picture.control = "1243";
  picture.kind = FieldKind::Picture;
  picture.member = "picture";
  // Each picture is listed under its own id, so setPicture() can store the id directly as the
  // member's value. A picture missing here would have no entry for that value.
  for (int p : {TURN_MCS_PICTURE_STOCK_RIGHT, TURN_MCS_PICTURE_STOCK_LEFT, TURN_MCS_PICTURE_PART_RIGHT,
                TURN_MCS_PICTURE_PICK, TURN_MCS_PICTURE_PART_LEFT})
    picture.pictures.emplace_back(p, p);
  f.push_back(picture);
  f.push_back(state("hasStock"));
  f.push_back(state("hasPart"));
  return f;
}

// working_ keeps the frame the page was opened with and is not moved by later choices, so the
// extents computed here stay valid for every box choice. A box that is absent gets no extent.
TurnSetMCS::TurnSetMCS(const TurnMcsInputs &inputs, TurnMcsTarget *target)
    : target_(target), saved_(inputs.mcs), working_(inputs.mcs), hasPart_(inputs.hasPart), hasStock_(inputs.hasStock) {
  if (inputs.hasPart) TurnMcsBoxZ(inputs.part, working_, &partMinZ_, &partMaxZ_);
  if (inputs.hasStock) TurnMcsBoxZ(inputs.stock, working_, &stockMinZ_, &stockMaxZ_);
}

PageHooks TurnSetMCS::Hooks() {
  PageHooks hooks;
  // The hook captures this, so the object must outlive the hooks it returns.
  hooks.afterChange = [this](ParamPageModel &) { changed(); };
  return hooks;
}

void TurnSetMCS::Attach(ParamPageModel *model) {
  model_ = model;
  model_->Set("hasPart", hasPart_ ? 1 : 0);
  model_->Set("hasStock", hasStock_ ? 1 : 0);
  model_->Set("mode", TURN_MCS_PICK);
  model_->Set("side", TURN_MCS_RIGHT_MOST);
  model_->Set("z", working_.origin.z);
  model_->ComputeSteps(UNIT_MODE_MM);
  // Read back from the model instead of taken from working_, so that changed() compares two values
  // from the same source.
  lastZ_ = model_->Get("z");
  setPicture();
}

void TurnSetMCS::setPicture() {
  const int mode = ParamToInt(model_->Get("mode"));
  const bool left = ParamToInt(model_->Get("side")) == TURN_MCS_LEFT_MOST;
  int picture = TURN_MCS_PICTURE_PICK;
  if (mode == TURN_MCS_STOCK_BOX) picture = left ? TURN_MCS_PICTURE_STOCK_LEFT : TURN_MCS_PICTURE_STOCK_RIGHT;
  if (mode == TURN_MCS_PART_BOX) picture = left ? TURN_MCS_PICTURE_PART_LEFT : TURN_MCS_PICTURE_PART_RIGHT;
  model_->Set("picture", picture);
}

void TurnSetMCS::write(const Point3 &origin) {
  // Works on a copy: the axes stay those of working_, only the origin is replaced, and working_
  // itself is unchanged.
  PlaneFrame frame = working_;
  frame.origin = origin;
  if (target_ != nullptr) {
    target_->SetMcsFrame(frame);
    target_->UpdateViews(TURN_SETUP_HINT_REDRAW);
  }
}

void TurnSetMCS::changed() {
  // The hook does not say which field changed. A z that differs from lastZ_ was typed, stepped or
  // picked; if it is equal, the change came from the mode or the side.
  if (model_->Get("z") != lastZ_) {
    TakeZ();
  } else {
    ChooseBox();
  }
}

void TurnSetMCS::ChooseBox() {
  // Done before the returns below, so that going back to pick mode also changes the picture,
  // although the frame then stays where it is.
  setPicture();
  const int mode = ParamToInt(model_->Get("mode"));
  if (mode != TURN_MCS_STOCK_BOX && mode != TURN_MCS_PART_BOX) return;
  // A box the document does not have cannot be chosen.
  if (model_->Get(mode == TURN_MCS_STOCK_BOX ? "hasStock" : "hasPart") == 0) return;
  const bool left = ParamToInt(model_->Get("side")) == TURN_MCS_LEFT_MOST;
  // t is a distance along the frame's Z axis. With the origin at Z 10, the axis along +Z and a
  // stock extent of -10 to 40, the right side gives Z 50 and the left side Z 0.
  const double t = mode == TURN_MCS_STOCK_BOX ? (left ? stockMinZ_ : stockMaxZ_) : (left ? partMinZ_ : partMaxZ_);
  const Point3 origin{working_.origin.x + t * working_.zAxis.x, working_.origin.y + t * working_.zAxis.y,
                      working_.origin.z + t * working_.zAxis.z};
  write(origin);
  model_->Set("z", origin.z);
  // Records the z set by the program; otherwise the next change of mode or side would look like a
  // typed z and end in TakeZ().
  lastZ_ = model_->Get("z");
}

void TurnSetMCS::TakeZ() {
  lastZ_ = model_->Get("z");
  // A typed or picked level puts the origin at X 0 and Y 0, whereas ChooseBox() starts from the X
  // and Y of the opening frame.
  write({0, 0, lastZ_});
}

void TurnSetMCS::Cancel() {
  if (target_ == nullptr) return;
  // Edits have already reached the target, so cancelling has to write the opening frame back and
  // redraw the views.
  target_->SetMcsFrame(saved_);
  target_->UpdateViews(TURN_SETUP_HINT_REDRAW);
}

// ---------------------------------------------------------------------------------------------
// Machine Setup (milling).

std::vector<PageField> MachineSetupFields() {
  std::vector<PageField> f;
  f.push_back(radio("1048", "type", 0));
  f.push_back(radio("1049", "type", 1));
  f.push_back(radio("1050", "type", 2));
  f.push_back(floatEdit("1619", "changeX"));
  f.push_back(floatEdit("1620", "changeY"));
  f.push_back(floatEdit("1621", "changeZ"));
  // Type 1 enables the fields of the A axis only, type 2 those of both A and B, and type 0
  // neither.
  const ModeRule fourth{"type", {1, 2}}, fifth{"type", {2}};
  for (auto [control, member] : {std::pair{"1626", "aX"}, {"1631", "aY"}, {"1629", "aZ"}}) {
    f.push_back(floatEdit(control, member));
    f.back().enable = fourth;
  }
  for (auto [control, code] : {std::pair{"1392", MACHINE_AXIS_X}, {"1393", MACHINE_AXIS_Y}, {"1394", MACHINE_AXIS_SPECIFY}}) {
    f.push_back(radio(control, "aAxis", code));
    f.back().enable = fourth;
  }
  for (auto [control, member] : {std::pair{"1640", "aDirX"}, {"1641", "aDirY"}, {"1642", "aDirZ"}}) {
    f.push_back(floatEdit(control, member));
    f.back().enable = fourth;
    // Goes with the extraUpdate hook, which enables these three controls itself: they depend on
    // both type and aAxis, while the rule above looks at type alone.
    f.back().ownEnable = true;
  }
  for (auto [control, member] : {std::pair{"1633", "bX"}, {"1638", "bY"}, {"1636", "bZ"},
                                 {"1643", "bDirX"}, {"1644", "bDirY"}, {"1645", "bDirZ"}}) {
    f.push_back(floatEdit(control, member));
    f.back().enable = fifth;
  }
  return f;
}

PageHooks MachineSetup::Hooks() {
  PageHooks hooks;
  hooks.afterChange = [this](ParamPageModel &) { Apply(); };
  hooks.extraUpdate = [](const ParamPageModel &m, PageControls *controls) {
    // The typed direction only for "Specify " on a four- or five-axis machine.
    const bool on = m.Get("type") >= 1 && ParamToInt(m.Get("aAxis")) == MACHINE_AXIS_SPECIFY;
    for (const char *c : {"1640", "1641", "1642"}) controls->EnableControl(c, on);
  };
  return hooks;
}

void MachineSetup::Attach(ParamPageModel *model) {
  model_ = model;
  const MachineDef *machine = machine_;
  model_->Set("type", machine->kind);
  model_->Set("changeX", machine->toolChangePoint.x);
  model_->Set("changeY", machine->toolChangePoint.y);
  model_->Set("changeZ", machine->toolChangePoint.z);
  model_->Set("aX", machine->rotaryCentreA.x);
  model_->Set("aY", machine->rotaryCentreA.y);
  model_->Set("aZ", machine->rotaryCentreA.z);
  const Point3 &a = machine->rotaryAxisA;
  // The comparison is exact, which suits the whole numbers Apply() writes for X and Y. Any other
  // direction, such as (0, 0, 1) or (-1, 0, 0), is shown as a specified one.
  int axis = MACHINE_AXIS_SPECIFY;
  if (a.x == 1 && a.y == 0 && a.z == 0) axis = MACHINE_AXIS_X;
  if (a.x == 0 && a.y == 1 && a.z == 0) axis = MACHINE_AXIS_Y;
  model_->Set("aAxis", axis);
  model_->Set("aDirX", a.x);
  model_->Set("aDirY", a.y);
  model_->Set("aDirZ", a.z);
  model_->Set("bX", machine->rotaryCentreB.x);
  model_->Set("bY", machine->rotaryCentreB.y);
  model_->Set("bZ", machine->rotaryCentreB.z);
  model_->Set("bDirX", machine->rotaryAxisB.x);
  model_->Set("bDirY", machine->rotaryAxisB.y);
  model_->Set("bDirZ", machine->rotaryAxisB.z);
}

void MachineSetup::Apply() {
  // The model is null until Attach() has run. After that, each change rewrites all of the page's
  // values in the machine, not just the edited one.
  if (model_ == nullptr) return;
  MachineDef &m = *machine_;
  m.kind = ParamToInt(model_->Get("type"));
  m.toolChangePoint = {model_->Get("changeX"), model_->Get("changeY"), model_->Get("changeZ")};
  m.rotaryCentreA = {model_->Get("aX"), model_->Get("aY"), model_->Get("aZ")};
  switch (ParamToInt(model_->Get("aAxis"))) {
    case MACHINE_AXIS_X: m.rotaryAxisA = {1, 0, 0}; break;
    case MACHINE_AXIS_Y: m.rotaryAxisA = {0, 1, 0}; break;
    // A specified direction is stored as typed, without being scaled to unit length.
    default: m.rotaryAxisA = {model_->Get("aDirX"), model_->Get("aDirY"), model_->Get("aDirZ")}; break;
  }
  m.rotaryCentreB = {model_->Get("bX"), model_->Get("bY"), model_->Get("bZ")};
  m.rotaryAxisB = {model_->Get("bDirX"), model_->Get("bDirY"), model_->Get("bDirZ")};
}

// ---------------------------------------------------------------------------------------------
// The earlier Set MCS page.

std::vector<PageField> SetTurnMCSFields() {
  // The side and box codes are the same as in TurnSetMCSFields(), but the members are called
  // "face" and "box", and no field here has an enable rule.
  return {radio("2095", "face", TURN_MCS_LEFT_MOST),  radio("2096", "face", TURN_MCS_RIGHT_MOST),
          radio("1049", "box", TURN_MCS_PART_BOX),    radio("1050", "box", TURN_MCS_STOCK_BOX),
          floatEdit("1440", "x"),                     floatEdit("2097", "y"),
          floatEdit("2098", "z"),                     pick("2094", "z", PickRule::LevelZ)};
}
