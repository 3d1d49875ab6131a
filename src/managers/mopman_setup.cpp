// The commands of the operation manager that make no machining toolpath: Set MCS, Set Turning
// Machine Zero, the turning machine set-up, the menus of machining methods, the operation
// properties dialog, and the toolpath editor's edits of an operation's toolpath.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/TRI.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/cls_select.h"
#include "managers/MopRequestAlloc.h"
#include "managers/mopman.h"

namespace {

constexpr int kSetMcsHelp = 1211;
constexpr int kTurningMachineZeroHelp = 756;
constexpr int kTurningMachineSetupHelp = 1407;
constexpr const char *kTurningMachineSetupCaption = "Setup Turning Machine";

// These limits work together with the real size of the target field in storeText. Whichever is
// smaller decides where the text is cut, so raising a limit alone doesn't let a longer text
// through.
constexpr size_t kNameLimit = 256;
constexpr size_t kProgramLimit = 256;
constexpr size_t kCommentsLimit = 1024;

// An entry with command 0 and no text carries no command and only parts the groups. MethodsMenu
// counts these entries too, so this table reports 13.
const MopMenuItem k25AxisMenu[] = {
    {CMD_FACING_25, "&Facing"},
    {CMD_POCKETING_25, "&Pocketing"},
    {CMD_PROFILING_25, "&Profiling"},
    {0, nullptr},
    {CMD_ADVANCED_POCKETING, "&Advanced Pocketing"},
    {CMD_ADVANCED_PROFILING, "A&dvanced Profiling"},
    {0, nullptr},
    {CMD_REMACHINING, "Re-&Machining"},
    {0, nullptr},
    {CMD_HOLE_POCKETING, "&Hole Pocketing"},
    {CMD_THREAD_MILLING, "&Thread Milling"},
    {0, nullptr},
    {CMD_ENGRAVING, "&Engraving"},
};

const MopMenuItem k4thAxisMenu[] = {
    {CMD_ROTATE_TABLE, "&Rotate Table"},
    {0, nullptr},
    {CMD_FOURTH_AXIS_PARALLEL, "&4th Axis Parallel Finishing"},
    {CMD_FOURTH_AXIS_ENGRAVING, "4th Axis &Engraving"},
};

// Replaces a text field by an entered text that is not empty and differs, cut at the limit.
bool storeText(const std::string &entered, size_t limit, char *field, size_t fieldSize) {
  // An empty entry leaves the old text in place, so this path can't clear a field. The result is
  // true only when the field was written.
  if (entered.empty() || entered == field) return false;
  // One byte is kept back for the terminator: with a 256-byte field and a limit of 256, an entry
  // of 300 characters is stored as its first 255.
  const size_t n = std::min({entered.size(), limit, fieldSize - 1});
  std::memcpy(field, entered.data(), n);
  field[n] = '\0';
  return true;
}

// The static_cast does no check at run time, so the kind tag must be tested first. A null
// reference or another kind of tool gives null, which callers have to handle.
MillTool *millToolOf(ToolRef *tool) {
  return tool && tool->kind == TOOL_KIND_MILL ? static_cast<MillTool *>(tool->tool) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set MCS and Set Turning Machine Zero.

void CMopMan::OnSetMCS() {
  if (!doc_) return;
  Guard([this] {
    doc_->UpdateAllViews(MOP_HINT_TOOLPATH_COMING, nullptr);
    // A null operation asks CreateCoordSystem for a new one instead of an edit.
    Mop *op = nullptr;
    return CreateSetMCS(doc_->McsFrame(), &op);
  });
}

void CMopMan::OnSetTurningMachineZero() {
  if (!doc_) return;
  Guard([this] {
    doc_->UpdateAllViews(MOP_HINT_TOOLPATH_COMING, nullptr);
    Mop *op = nullptr;
    return CreateSetTurningMachineZero(doc_->McsFrame(), &op);
  });
}

int CMopMan::CreateSetMCS(const PlaneFrame &frame, Mop **op) { return CreateCoordSystem(CMD_SET_MCS, frame, op); }

int CMopMan::CreateSetTurningMachineZero(const PlaneFrame &frame, Mop **op) {
  return CreateCoordSystem(CMD_SET_TURNING_MACHINE_ZERO, frame, op);
}

// Shared by both coordinate system commands. A non-null *op means that operation is edited, while
// a null op or null *op means a new one. *op is only read here, never set. Success returns 1, not
// 0, because the sheet is then open and the request still pending.
int CMopMan::CreateCoordSystem(int commandId, const PlaneFrame &frame, Mop **op) {
  Mop *edited = op ? *op : nullptr;
  MopRequest *request = nullptr;
  MopRequestInputs *inputs = nullptr;
  if (const int st = mopRequestCreate(doc_, &request, &inputs)) return st;
  request->commandId = commandId;
  // Only a new operation gets the default name. The caption further down uses the default name in
  // both cases.
  if (!edited) GetCommandDefaultName(commandId, request->name, sizeof request->name);
  inputs->editedMop = edited;
  request->inputs = inputs;
  char caption[260];
  GetCommandDefaultName(commandId, caption, sizeof caption);
  const int help = commandId == CMD_SET_MCS ? kSetMcsHelp : kTurningMachineZeroHelp;
  const int st = sheets_->OpenCoordSystemSheet(caption, help, request, frame);
  if (st != 0) {
    // The request is not yet in requests_ here, so it must be freed on this path or it would leak.
    FreeRequest(request);
    doc_->ShowErrorCode(st);
    return st;
  }
  // From here on requests_ keeps the request, which has to outlive this call because the open
  // sheet was given it.
  requests_.push_back(request);
  return 1;
}

// A coordinate system has no toolpath to compute, so generating it just gives the operation a
// fresh stamp. A null operation is accepted and also returns 0.
int CMopMan::GenerateMCS(Mop *op) {
  if (op) op->stamp = TRINextStamp();
  return 0;
}

void CMopMan::OnSetupTurningMachine() {
  if (!doc_) return;
  Guard([this] {
    const int st = sheets_->OpenTurningMachineSetup(kTurningMachineSetupCaption, kTurningMachineSetupHelp);
    if (st != 0) doc_->ShowErrorCode(st);
    return st;
  });
}

// ---------------------------------------------------------------------------------------------
// Menus of machining methods.

const MopMenuItem *CMopMan::MethodsMenu(int menuId, int *count) {
  if (menuId == MOP_MENU_25_AXIS) {
    if (count) *count = static_cast<int>(sizeof k25AxisMenu / sizeof k25AxisMenu[0]);
    return k25AxisMenu;
  }
  if (menuId == MOP_MENU_4TH_AXIS) {
    if (count) *count = static_cast<int>(sizeof k4thAxisMenu / sizeof k4thAxisMenu[0]);
    return k4thAxisMenu;
  }
  if (count) *count = 0;
  return nullptr;
}

bool CMopMan::IsCommandEnabled(int commandId) {
  if (!doc_) return false;
  switch (commandId) {
    case CMD_SET_MCS:
    case CMD_SET_TURNING_MACHINE_ZERO:
    // These set-up commands need an idle document but no geometry, unlike the machining commands
    // below.
    case CMD_SETUP_TURNING_MACHINE: return !doc_->IsBusy();
    case CMD_25_AXIS_METHODS:
    case CMD_4TH_AXIS_METHODS:
    case CMD_MACHINING_METHODS:
    case CMD_METHODS_SPARE: return !doc_->IsBusy() && doc_->GetGeometryCount() > 0;
    default: break;
  }
  // The command is turned into its operation type and back. Only a command that comes back as
  // itself stands for a machining method and needs geometry and an idle document; others fall
  // through and stay enabled.
  if (mopMemberCommandOfType(GetOperationType(commandId)) == commandId) {
    return !doc_->IsBusy() && doc_->GetGeometryCount() > 0;
  }
  return true;
}

void CMopMan::On25AxisMachiningMethods() {
  if (!sheets_) return;
  int count = 0;
  const MopMenuItem *items = MethodsMenu(MOP_MENU_25_AXIS, &count);
  sheets_->ShowMethodsMenu(MOP_MENU_25_AXIS, items, count);
}

void CMopMan::On4thAxisMethods() {
  if (!sheets_) return;
  int count = 0;
  const MopMenuItem *items = MethodsMenu(MOP_MENU_4TH_AXIS, &count);
  sheets_->ShowMethodsMenu(MOP_MENU_4TH_AXIS, items, count);
}

// ---------------------------------------------------------------------------------------------
// Operation properties.

void CMopMan::OnEditOperationInfo() {
  if (!doc_) return;
  Guard([this] {
    const std::vector<Mop *> selected = doc_->SelectedOperations();
    if (selected.size() != 1 || !selected.front()) return 0;
    Mop *op = selected.front();
    // The dialog works on copies, so leaving it with anything but MOP_SHEET_GENERATE leaves the
    // operation untouched.
    OperationInfoValues values;
    values.name = op->name;
    values.programNumber = op->partName;
    values.comments = op->notes;
    values.outputPath = op->outputPath;
    values.postName = op->postName;
    if (sheets_->RunOperationProperties(&values) != MOP_SHEET_GENERATE) return 0;
    const bool renamed = storeText(values.name, kNameLimit, op->name, sizeof op->name);
    storeText(values.programNumber, kProgramLimit, op->partName, sizeof op->partName);
    storeText(values.comments, kCommentsLimit, op->notes, sizeof op->notes);
    // Views are told only when the name really changed; new comments or a new program number send
    // no hint.
    if (renamed) doc_->UpdateAllViews(MOP_HINT_OPERATION_CHANGED, op);
    return 0;
  });
}

// ---------------------------------------------------------------------------------------------
// Toolpath edits.

void *CMopMan::ActivateOperationToolpath(Mop *op) {
  if (!doc_ || !op || !op->cls) return nullptr;
  const std::vector<Mop *> selected = doc_->SelectedOperations();
  // The selection is changed only if this operation is not already the sole one selected.
  if (selected.size() != 1 || selected.front() != op) doc_->SetActiveOperation(op, 1);
  return doc_->OpenToolpathEditor();
}

// Gives the Z height for links of an edited toolpath. Mode 3 is an absolute height, mode 1 a
// distance above the part, mode 2 a distance above the stock. Anything else, or no plane, uses the
// part top plus the tool radius. doc_ is used unchecked, so callers must test it first.
double CMopMan::ToolpathEditClearance(const Mop *op) {
  BBox part{};
  const double partTop = doc_->GetPartBoundingBox(&part) ? std::max(part.minZ, part.maxZ) : 0.0;
  const ClearancePlane *plane = op ? op->clearance : nullptr;
  if (plane && plane->mode == 3) return plane->absolute;
  if (plane && plane->mode == 1) return partTop + plane->partDistance;
  if (plane && plane->mode == 2) {
    // Stock maximum plus distance: the stock may stand higher than the part.
    BBox stock{};
    // With a part top of 10, a stock top of 12 and a distance of 5 the result is 17; without a
    // stock box it falls back to 15.
    const double stockTop = doc_->GetStockBoundingBox(&stock) ? std::max(stock.minZ, stock.maxZ) : partTop;
    return stockTop + plane->stockDistance;
  }
  const MillTool *tool = op ? millToolOf(op->tool) : nullptr;
  double radius = 0.0;
  // The top radius counts only when length and top radius are both positive. With a part top of
  // 10, radius 4 and top radius 6, the height is 16, or 14 if the length is 0. Without a mill tool
  // it is the part top itself.
  if (tool) radius = tool->length > 0 && tool->topRadius > 0 ? tool->topRadius : tool->radius;
  return partTop + radius;
}

int CMopMan::ApplyToolpathEdit(Mop *op, Ring *picked, ClsList *cls) {
  if (!doc_ || !op) return STATUS_ERR(ST_BAD_ARGS);
  if (doc_->GetGeometryCount() == 0) {
    doc_->MessageBox(MOP_MSG_NO_PART);
    return -2;
  }
  // Other classes of operation return 0, the same value as an edit that changed nothing.
  if (mopGetClass(op) != MOP_CLASS_MILLING || !op->millParams) return 0;
  const MillCutLayout c = millCutRead(op->millParams->cut);
  // Without a projection the edit goes on; the links then stay at the clearance height.
  if (drivers_->BuildProjectionMode(0, c.intol, c.outol, c.stock, millToolOf(op->tool), doc_->GetPartGeom(),
                                    &proj_) != ST_OK) {
    drivers_->FreeProjection(&proj_);
  }
  const double clearanceZ = ToolpathEditClearance(op);
  doc_->UpdateAllViews(MOP_HINT_TOOLPATH_EDIT_COMING, nullptr);
  // The edited points go into the list first, since WriteSelection then works on that same list.
  int st = clsApplyEditedPoints(picked, cls);
  if (st != ST_OK) {
    doc_->ShowErrorCode(st);
    return st;
  }
  int changed = 0;
  st = drivers_->WriteSelection(proj_, &op->millParams->engRet, clearanceZ, picked, cls, &changed);
  if (st != ST_OK) {
    doc_->ShowErrorCode(st);
    return st;
  }
  if (!changed) return 0;
  // The new stamp is given only after a real change, so an edit without effect doesn't make the
  // toolpath look newer.
  cls->stamp = TRINextStamp();
  // The picked entries are released last, after both steps that read them.
  ringReleaseAll(picked);
  doc_->UpdateAllViews(MOP_HINT_REDRAW, nullptr);
  doc_->UpdateAllViews(MOP_HINT_TOOLPATH_EDITED, nullptr);
  doc_->RefreshToolpathEditor(1);
  return 0;
}

// Moves the picked points in Z without an operation, a projection or a clearance height, so it
// needs no part geometry.
int CMopMan::ApplyToolpathEditRange(void * /*editor*/, Ring *picked, ClsList *cls, int absolute, double offset,
                                    double value) {
  if (!doc_) return STATUS_ERR(ST_BAD_ARGS);
  doc_->UpdateAllViews(MOP_HINT_TOOLPATH_EDIT_COMING, nullptr);
  int st = clsApplyEditedPoints(picked, cls);
  int changed = 0;
  // Runs only if the edited points were applied, so one error branch serves both steps and reports
  // the first failure.
  if (st == ST_OK) st = clsMoveSelectionZ(absolute, picked, cls, offset, value, &changed);
  if (st != ST_OK) {
    doc_->ShowErrorCode(st);
    return st;
  }
  if (!changed) return 0;
  cls->stamp = TRINextStamp();
  ringReleaseAll(picked);
  doc_->UpdateAllViews(MOP_HINT_REDRAW, nullptr);
  doc_->UpdateAllViews(MOP_HINT_TOOLPATH_EDITED, nullptr);
  doc_->RefreshToolpathEditor(1);
  return 0;
}
