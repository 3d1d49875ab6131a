// The hole-making managers of the milling side and of the lathe spindle.

#include "managers/drillman.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/TRI.h"
#include "core/status.h"
#include "machining/ClsHeader.h"
#include "machining/DPath.h"
#include "machining/DTool.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "managers/MopRequestAlloc.h"
#include "managers/mopman.h"
#include "trace/trace_measure.h"
#include "turning/TDPath.h"

namespace {

// Null for a missing list and for an empty one alike, so callers need a single test before they
// use the links.
const TraceListNode *firstLink(const MopRegionList *regions) {
  return regions ? static_cast<const TraceListNode *>(regions->links) : nullptr;
}

// The kind is tested before the cast because static_cast checks nothing at run time. Null means no
// tool or a tool of another kind.
const DrillTool *drillToolOf(const ToolRef *tool) {
  return tool && tool->kind == TOOL_KIND_DRILL ? static_cast<const DrillTool *>(tool->tool) : nullptr;
}

// These four tables run in parallel, and the index is the hole family that also selects
// cycle_[family]. Index 2, for instance, is boring in all of them, so a reordering has to be made
// everywhere at once.
const int kMillTypes[4] = {MOP_DRILLING, MOP_TAPPING, MOP_BORING, MOP_REVERSE_BORING};
const int kLatheTypes[4] = {MOP_TURN_DRILLING, MOP_TURN_TAPPING, MOP_TURN_BORING, MOP_TURN_REVERSE_BORING};
const int kMillCommands[4] = {CMD_DRILLING, CMD_TAPPING, CMD_BORING, CMD_REVERSE_BORING};
const int kLatheCommands[4] = {CMD_TURN_DRILLING, CMD_TURN_TAPPING, CMD_TURN_BORING, CMD_TURN_REVERSE_BORING};
const MopMenuItem kDrillMenu[] = {
    {CMD_DRILLING, "&Drilling"},
    {CMD_TAPPING, "&Tapping"},
    {CMD_BORING, "&Boring"},
    {CMD_REVERSE_BORING, "&Reverse Boring"},
};

// 0 drilling, 1 tapping, 2 boring, 3 reverse boring, -1 another type.
int familyOfType(int type) {
  // Accepts types of both sides, unlike TypeIndex, so the tool check and the naming serve the
  // milling manager and its lathe twin.
  for (int i = 0; i < 4; ++i) {
    if (type == kMillTypes[i] || type == kLatheTypes[i]) return i;
  }
  return -1;
}

}  // namespace

int TurnDrivers::Hole(bool lathe, const GeomSet *part, const CurveSet *curves, const DrillTool *tool,
                      const MopFeeds *feeds, const TraceList *regions, const HoleCycleParams *cycle,
                      const HoleEngRetParams *engRet, const ClearancePlane *clearance, ClsList *cls) {
  // Both drivers take the same arguments in the same order; the flag only chooses between them.
  return lathe ? TDPathTurnDrilling(part, curves, tool, feeds, regions, cycle, engRet, clearance, cls)
               : DPathDrill(part, curves, tool, feeds, regions, cycle, engRet, clearance, cls);
}

CDrillMan::CDrillMan() { FillDefaults(true); }

CDrillMan::CDrillMan(MopDocument *doc, TurnDocument *turnDoc, MopSheets *sheets, TurnDrivers *drivers)
    : CDrillMan(false, doc, turnDoc, sheets, drivers) {
  FillDefaults(true);
}

// Leaves the default blocks to the constructors that delegate here, because the two sides pass
// different flags to FillDefaults.
CDrillMan::CDrillMan(bool lathe, MopDocument *doc, TurnDocument *turnDoc, MopSheets *sheets, TurnDrivers *drivers)
    : lathe_(lathe), doc_(doc), turnDoc_(turnDoc), sheets_(sheets), drivers_(drivers) {}

// requests_ holds just the requests opened while there was no milling manager to adopt them. The
// parameter blocks they point to are not freed here, since the requests do not own them.
CDrillMan::~CDrillMan() {
  for (MopRequest *request : requests_) {
    // The sheet is closed first, so that it cannot come back with Generate or Save on a freed
    // request.
    if (sheets_) sheets_->CloseModeless(request);
    std::free(request->inputs);
    std::free(request);
  }
}

void CDrillMan::InitDefaultParameters() { FillDefaults(true); }

void CDrillMan::FillDefaults(bool sortFields) {
  for (int f = 0; f < 4; ++f) {
    for (int u = 0; u < 2; ++u) {
      HoleCycleParams &c = cycle_[f][u];
      // Zero is a working value for what is not set below: a cycleKind of 0 makes
      // GenerateHoleOperation use the operation's own type.
      std::memset(&c, 0, sizeof c);
      c.stamp = TRINextStamp();
      // Index u is 0 for inch and 1 for millimetre. The pairs are separate defaults, not
      // conversions: 0.5 inch would be 12.7 mm, not 12.25.
      c.depth = u ? 12.25 : 0.5;
      c.dwellMode = 0;
      c.dwellTime = 5.0;
      c.dwellRevolutions = 3;
      switch (f) {
        case 0:
          c.drillType = 1;
          c.counterSinkDiameter = u ? 10.35 : 0.3;
          c.peckIncrement = u ? 2.45 : 0.1;
          // The unit index doubles as the value, giving 0 in the inch block and 1 in the
          // millimetre block.
          c.addTipLength = u;
          break;
        case 1:
          // Type 13 with direction 9 is the pair that CycleOperationName turns into "Clockwise tap
          // operation".
          c.tapType = 13;
          c.tapDirection = 9;
          break;
        case 2: c.boreType = 5; break;
        default: c.boreType = 8; break;
      }
      // Without the flag, as on the lathe side, both fields keep the zero from the memset.
      if (sortFields) {
        c.sortPattern = 1;
        c.removeDuplicates = 1;
      }
    }
  }
  for (int u = 0; u < 2; ++u) {
    // One engage/retract block per unit serves all four families, so a change to it shows in each
    // of them.
    engRet_[u] = {};
    engRet_[u].approachDistance = u ? 2.5 : 0.1;
  }
}

// Searches only this side's table: the milling manager gets -1 for MOP_TURN_DRILLING. The command
// handlers rely on that to leave the other side's commands alone.
int CDrillMan::TypeIndex(int type) const {
  const int *types = lathe_ ? kLatheTypes : kMillTypes;
  for (int i = 0; i < 4; ++i) {
    if (types[i] == type) return i;
  }
  return -1;
}

int CDrillMan::CommandOfType(int type) const {
  const int i = TypeIndex(type);
  // A type of the other side gives 0, which EditHoleOperation takes as a refusal.
  return i < 0 ? 0 : (lathe_ ? kLatheCommands : kMillCommands)[i];
}

// Hands out pointers into the manager's own arrays, not copies, so they are valid only while the
// manager lives. For an unknown type *cycle is left as it was, so the caller should set it to null
// first. A unit other than 1 counts as inch.
void CDrillMan::GetDefaultBlocks(int unit, int type, HoleCycleParams **cycle, HoleEngRetParams **engRet) {
  const int u = unit == 1 ? 1 : 0;
  const int i = TypeIndex(type);
  if (i >= 0 && cycle) *cycle = &cycle_[i][u];
  if (engRet) *engRet = &engRet_[u];
}

// Returns 0 when the tool fits, otherwise the id of the message to show, or -2 when the type
// belongs to no hole family.
int CDrillMan::CheckTool(int type, const ToolRef *tool) {
  if (!tool) return MOP_MSG_NO_TOOL;
  const DrillTool *d = drillToolOf(tool);
  const int kind = d ? d->kind : 0;
  switch (familyOfType(type)) {
    case 0: return kind == DTOOL_DRILL || kind == DTOOL_CENTER_DRILL || kind == DTOOL_REAMER ? 0 : HOLE_MSG_NOT_DRILL;
    case 1: return kind == DTOOL_TAP ? 0 : HOLE_MSG_NOT_TAP;
    case 2: return kind == DTOOL_BORE ? 0 : HOLE_MSG_NOT_BORE;
    case 3: return kind == DTOOL_REVERSE_BORE ? 0 : HOLE_MSG_NOT_REVERSE_BORE;
    default: return -2;
  }
}

// Returns false and leaves the buffer untouched when the code has no name in its family. Bore type
// 8, for example, is named under reverse boring but not under boring.
bool CDrillMan::CycleOperationName(int type, const HoleCycleParams &c, char *name, size_t size) {
  const char *text = nullptr;
  switch (familyOfType(type)) {
    case 0:
      switch (c.drillType) {
        case 1: text = "Standard Drill "; break;
        case 2: text = "Deep Drill "; break;
        case 3: text = "Countersink Drill"; break;
        case 4: text = "Breakchip Drill "; break;
        case 11: text = "User Defined Drill1"; break;
        case 12: text = "User Defined Drill2"; break;
        default: break;
      }
      break;
    case 1: {
      // Direction 9 is clockwise; whatever else is stored is named counter clockwise.
      const bool cw = c.tapDirection == 9;
      switch (c.tapType) {
        case 13: text = cw ? "Clockwise tap operation" : "Counter clockwise tap operation"; break;
        case 14: text = cw ? "User Defined CW Tap1" : "User Defined CCW Tap1"; break;
        case 15: text = cw ? "User Defined CW Tap2" : "User Defined CCW Tap2"; break;
        default: break;
      }
      break;
    }
    case 2:
      switch (c.boreType) {
        case 5: text = "Drag Bore"; break;
        case 6: text = "Nodrag Bore"; break;
        case 7: text = "Manual Bore"; break;
        case 18: text = "User Defined Bore1"; break;
        case 19: text = "User Defined Bore2"; break;
        default: break;
      }
      break;
    case 3:
      switch (c.boreType) {
        case 8: text = "Reverse Bore Operation"; break;   // the default name of command 32959
        case 16: text = "User Defined RBore1"; break;
        case 17: text = "User Defined RBore2"; break;
        default: break;
      }
      break;
    default: break;
  }
  if (!text || !name || size == 0) return false;
  // Cuts a name that is too long to fit and still terminates it.
  std::snprintf(name, size, "%s", text);
  return true;
}

void CDrillMan::OnHoleCommand(int commandId) {
  if (!doc_) return;
  const int type = CMopMan::GetOperationType(commandId);
  if (TypeIndex(type) < 0) return;
  try {
    const int u = doc_->UnitMode() == 1 ? 1 : 0;
    HoleCycleParams *cycle = nullptr;
    HoleEngRetParams *engRet = nullptr;
    GetDefaultBlocks(u, type, &cycle, &engRet);
    MopRegionList *regions = doc_->SelectedRegions();
    // Tested before the hint goes out, so the views are not told of a toolpath that cannot come.
    // CreateHoleOperation tests again because edits enter there directly.
    if (!firstLink(regions)) {
      doc_->MessageBox(MOP_MSG_NO_REGIONS);
      return;
    }
    doc_->UpdateAllViews(MOP_HINT_TOOLPATH_COMING, nullptr);
    // A null operation marks the request as a new one, which also gives it a default name.
    Mop *op = nullptr;
    int generated = 0;
    CreateHoleOperation(commandId, cycle, engRet, doc_->CurrentClearance(u), doc_->CurrentFeeds(u), regions, &op,
                        &generated);
  } catch (...) {
    doc_->ShowErrorCode(STATUS_ERR(ST_BAD_ARGS));
  }
}

// Opens a sheet and returns 1 once it is open; nothing has been generated by then, so *generated
// stays 0. The tool and region tests come before the allocation, so those exits have nothing to
// free.
int CDrillMan::CreateHoleOperation(int commandId, HoleCycleParams *cycle, HoleEngRetParams *engRet,
                                   ClearancePlane *clearance, MopFeeds *feeds, MopRegionList *regions, Mop **op,
                                   int *generated) {
  if (generated) *generated = 0;
  const int type = CMopMan::GetOperationType(commandId);
  // Taken from the document for edits as well; the edited operation's own tool is not consulted
  // here.
  ToolRef *tool = doc_->ActiveTool();
  if (!tool) {
    doc_->MessageBox(MOP_MSG_NO_TOOL);
    return -2;
  }
  if (const int msg = CheckTool(type, tool)) {
    doc_->MessageBox(msg);
    return -2;
  }
  if (!firstLink(regions)) {
    doc_->MessageBox(MOP_MSG_NO_REGIONS);
    return -2;
  }
  MopRequest *request = nullptr;
  MopRequestInputs *inputs = nullptr;
  if (const int st = mopRequestCreate(doc_, &request, &inputs)) return st;
  request->commandId = commandId;
  request->holeCycle = cycle;
  request->holeEngRet = engRet;
  Mop *edited = op ? *op : nullptr;
  if (!edited && cycle) CycleOperationName(type, *cycle, request->name, sizeof request->name);
  inputs->clearance = clearance;
  inputs->feeds = feeds;
  inputs->regions = regions;
  inputs->editedMop = edited;
  request->inputs = inputs;
  double minX, maxX, minY, maxY, minZ, maxZ;
  // The extents themselves are not used. The call serves as a test that the first region's trace
  // can be measured, and a failure returns -1 without a message.
  if (traceGetExtremes(firstLink(regions)->trace, &minX, &maxX, &minY, &maxY, &minZ, &maxZ) != 0) {
    std::free(inputs);
    std::free(request);
    return -1;
  }
  // From here the request belongs to the callee, which frees it on failure or passes it on to its
  // keeper. It must not be freed again here.
  return mopRequestOpenModeless(doc_, sheets_, mopMan_, &requests_, commandId, request);
}

int CDrillMan::EditHoleOperation(Mop **opRef) {
  if (!opRef || !*opRef) return -2;
  Mop *op = *opRef;
  const int command = CommandOfType(op->type);
  if (!command || !op->holeCycle || !op->holeEngRet) return -2;
  int generated = 0;
  // Passes the operation's own blocks, so the sheet opens with its current values instead of the
  // defaults.
  const int st = CreateHoleOperation(command, op->holeCycle, op->holeEngRet, op->clearance, op->feeds, op->regions,
                                     opRef, &generated);
  // The opened-sheet result 1 becomes 0 for the caller, while an error such as -2 passes through
  // unchanged.
  return st == 1 ? 0 : st;
}

int CDrillMan::GenerateHoleOperation(Mop *op) {
  if (!doc_ || !op || !op->holeCycle || !op->holeEngRet) return STATUS_ERR(ST_BAD_ARGS);
  if (!firstLink(op->regions)) {
    doc_->MessageBox(TURN_MSG_NOTHING_TO_CUT);
    return -2;
  }
  const DrillTool *tool = drillToolOf(op->tool);
  int st = clsCreateForOperation(doc_->UnitMode() == 1, op->name, tool ? tool->name : "", op->tool, nullptr, nullptr,
                                 &op->cls);
  if (st != 0) {
    doc_->ShowErrorCode(st);
    return st;
  }
  GeomSet *part = doc_->GetPartGeom();
  // A local handle, so that the preparation below can substitute transformed regions while
  // op->regions keeps its own.
  TraceList regions = op->regions->links;
  int transformed = 0;
  // Without a milling manager the part and regions go to the driver as they are, and transformed
  // stays 0.
  if (mopMan_) {
    st = mopMan_->PreparePartInMCS(op, doc_->GetPartGeom(), op->regions->links, &part, &regions, op->cls,
                                   &transformed);
    if (st != 0) {
      doc_->ShowErrorCode(st);
      return st;
    }
  }
  CurveSet *curves = turnDoc_ ? turnDoc_->GetCurveGeom() : nullptr;
  st = drivers_->Hole(lathe_, part, curves, tool, op->feeds, &regions, op->holeCycle, op->holeEngRet, op->clearance,
                      op->cls);
  if (st != 0) {
    // Whatever the preparation made has to be released on this exit too, before the error is
    // shown.
    if (mopMan_) mopMan_->FreePartInMCS(transformed, &part, &regions);
    doc_->ShowErrorCode(st);
    return st;
  }
  Mop *self = op;
  // The operation is updated with its original regions, not the prepared ones used for cutting. A
  // nonzero cycleKind takes the place of the type: with 0, a tapping operation passes MOP_TAPPING.
  st = mopUpdateDrill(op->holeCycle->cycleKind ? op->holeCycle->cycleKind : op->type, op->name, op->tool,
                      op->holeCycle, op->holeEngRet, op->clearance, op->feeds, firstLink(op->regions), nullptr, &self);
  // Comes before the status test, so success and failure both release the prepared geometry.
  if (mopMan_) mopMan_->FreePartInMCS(transformed, &part, &regions);
  if (st != 0) {
    doc_->ShowErrorCode(st);
    return st;
  }
  // The operation and its list get the same new stamp, and only after each step that can fail has
  // succeeded.
  const int stamp = TRINextStamp();
  op->cls->stamp = stamp;
  op->stamp = stamp;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The lathe twin.

CTurnDrillMan::CTurnDrillMan() : CDrillMan(true, nullptr, nullptr, nullptr, nullptr) { FillDefaults(false); }

CTurnDrillMan::CTurnDrillMan(MopDocument *doc, TurnDocument *turnDoc, MopSheets *sheets, TurnDrivers *drivers)
    : CDrillMan(true, doc, turnDoc, sheets, drivers) {
  // Passing false leaves sortPattern and removeDuplicates at 0 in the lathe defaults.
  FillDefaults(false);
}

void CTurnDrillMan::InitDefaultParameters() { FillDefaults(false); }

// Works from the request's command, since a request carries no operation type. The name is left
// alone for a null request, a missing cycle block or a command that is not a lathe hole command.
void CTurnDrillMan::GetCycleOperationName(const MopRequest *request, char *name, size_t size) {
  if (!request || !request->holeCycle) return;
  int type = 0;
  switch (request->commandId) {
    case CMD_TURN_DRILLING: type = MOP_TURN_DRILLING; break;
    case CMD_TURN_TAPPING: type = MOP_TURN_TAPPING; break;
    case CMD_TURN_BORING: type = MOP_TURN_BORING; break;
    case CMD_TURN_REVERSE_BORING: type = MOP_TURN_REVERSE_BORING; break;
    default: return;
  }
  CycleOperationName(type, *request->holeCycle, name, size);
}

// ---------------------------------------------------------------------------------------------
// Command table.

const MopMenuItem *CDrillMan::MethodsMenu(int *count) {
  // Computed from the table, so an added item is counted without a change here.
  if (count) *count = static_cast<int>(sizeof kDrillMenu / sizeof kDrillMenu[0]);
  return kDrillMenu;
}

void CDrillMan::OnDrillingMethods() {
  if (!sheets_) return;
  int count = 0;
  const MopMenuItem *items = MethodsMenu(&count);
  sheets_->ShowMethodsMenu(MOP_MENU_DRILL, items, count);
}

bool CDrillMan::OnCommand(int commandId) {
  // The lathe twin does not open this menu, so there the command falls through to the type test.
  if (commandId == CMD_DRILLING_METHODS && !lathe_) {
    OnDrillingMethods();
    return true;
  }
  // False tells the caller that the command is not for this manager. True means it was taken, even
  // if it ended in a message instead of a sheet.
  if (TypeIndex(CMopMan::GetOperationType(commandId)) < 0) return false;
  OnHoleCommand(commandId);
  return true;
}

bool CDrillMan::OnUpdate(int commandId, bool *enabled) {
  const bool methods = commandId == CMD_DRILLING_METHODS && !lathe_;
  // Accepts the same commands as OnCommand; the two tests have to change together.
  if (!methods && TypeIndex(CMopMan::GetOperationType(commandId)) < 0) return false;
  // Surfaces come from one document interface and curves from the other, and a missing one counts
  // as 0. A model with curves alone is therefore enough to enable the commands.
  const int geometry = (doc_ ? doc_->GetSurfaceCount() : 0) + (turnDoc_ ? turnDoc_->GetCurveCount() : 0);
  if (enabled) *enabled = doc_ && !doc_->IsBusy() && geometry != 0;
  return true;
}
