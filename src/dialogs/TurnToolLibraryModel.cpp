#include "dialogs/TurnToolLibraryModel.h"

#include <cstdio>
#include <cstring>

#include "dialogs/CreateSelectTurnToolModel.h"
#include "dialogs/InsertPanes.h"

TurnToolLibraryModel::TurnToolLibraryModel(CToolMan *tools, ToolListHost *host, int unitSystem, int nameCounter)
    : ToolLibraryModel(tools, host), unitSystem_(unitSystem == 1 ? 1 : 0), nameCounter_(nameCounter) {
  shownKind = TURN_INSERT_DIAMOND;
  SwitchKind(TURN_INSERT_DIAMOND);
}

TurnTool TurnToolLibraryModel::PaneDefaults(int kind, int unitSystem, int nameCounter) {
  return InsertPaneDefaults(kind, unitSystem, nameCounter);
}

void TurnToolLibraryModel::Open(ToolRef *currentTool, bool onCurrentTool) {
  int kind = TURN_INSERT_DIAMOND;
  if (onCurrentTool && currentTool && currentTool->kind == TOOL_KIND_TURN &&
      TurnInsertKindFind(toolTypeOf(currentTool)))
    kind = toolTypeOf(currentTool);
  OpenOnKind(currentTool, kind);
}

void TurnToolLibraryModel::SwitchKind(int kind) {
  if (paneShown_) kept_[shownKind] = pane;
  shownKind = kind;
  auto kept = kept_.find(kind);
  pane = kept != kept_.end() ? kept->second : PaneDefaults(kind, unitSystem_, nameCounter_);
  paneShown_ = true;
  ListShownKind();
}

void TurnToolLibraryModel::ShowSelectedTool(int n) {
  ToolRef *tool = nullptr;
  ToolListGetNth(tools_->m_tools, shownKind, n, &tool);
  if (!tool || tool->kind != TOOL_KIND_TURN) {
    ShowNoTool();
    return;
  }
  const TurnTool *t = static_cast<const TurnTool *>(tool->tool);
  InsertPaneShowTool(&pane, shownKind, *t);
  comments = t->comments;
  toolNumber = t->toolNumber;
  offsetRegister = t->offsetRegister;
  cutcomRegister = t->cutcomRegister;
  coolant = t->coolant;
  StringArrayFind(materialNames, t->materialName, &materialIndex);
  current = tool;
}

TurnTool TurnToolLibraryModel::Record() const {
  return InsertPaneRecord(pane, shownKind);
}

void TurnToolLibraryModel::SetDialogValues(TurnTool *made) const {
  made->materialIndex = materialIndex;
  ToolCopyField(made->materialName, sizeof made->materialName, MaterialName());
  made->toolNumber = toolNumber;
  made->offsetRegister = offsetRegister;
  made->cutcomRegister = cutcomRegister;
  made->coolant = coolant;
  ToolCopyField(made->comments, sizeof made->comments, comments);
}

int TurnToolLibraryModel::SaveEdits(bool controlsRead) {
  if (!controlsRead) return 0;
  const TurnTool record = Record();
  std::vector<int> messages;
  const bool valid = TurnToolValidate(record, &messages);
  for (int id : messages) host_->Message(id);
  if (!valid || selected < 0) return 0;
  ToolRef *tool = nullptr;
  ToolListGetNth(tools_->m_tools, shownKind, selected, &tool);
  if (!tool || tool->kind != TOOL_KIND_TURN) {
    host_->Message(61496);   // "Algorithmic failure - cannot proceed!"
    return 0;
  }
  auto *edited = static_cast<TurnTool *>(tool->tool);
  if (ttoolUpdate(record.name, record.tipRadius, record.inscribedCircle, record.thickness, record.tipLength,
                  record.tipWidth, record.length, record.width, record.noseLength, record.chamferAngle,
                  record.tipAngle, record.reliefAngle, record.leadAngle, record.orientation, record.programPoint,
                  shownKind, &edited) != 0) {
    host_->Message(TURN_MSG_INVALID_TOOL);
    return 0;
  }
  SetDialogValues(edited);
  if (selected < int(items.size())) items[selected] = edited->name;
  saveAsNewEnabled = false;
  toolsChanged = true;
  if (sendHint) {
    sendHint(50);
    sendHint(58);
  }
  return 1;
}

std::string TurnToolLibraryModel::StatusText() const {
  if (!current || current->kind != TOOL_KIND_TURN || !current->tool) return std::string();
  return TurnToolStatusText(*static_cast<const TurnTool *>(current->tool));
}

int TurnToolLibraryModel::SaveAsNew(bool controlsRead) {
  if (!controlsRead) return 0;
  const TurnTool record = Record();
  std::vector<int> messages;
  const bool valid = TurnToolValidate(record, &messages);
  for (int id : messages) host_->Message(id);
  if (!valid) return 0;
  ToolRef *same = nullptr;
  ToolListFindByName(tools_->m_tools, record.name, shownKind, &same, nullptr);
  if (same) {
    host_->Message(TURN_MSG_DUPLICATE_NAME);
    return 0;
  }
  TurnTool *made = nullptr;
  if (ttoolCreate(record.name, record.tipRadius, record.inscribedCircle, record.thickness, record.tipLength,
                  record.tipWidth, record.length, record.width, record.noseLength, record.chamferAngle,
                  record.tipAngle, record.reliefAngle, record.leadAngle, record.orientation, record.programPoint,
                  shownKind, &made) != 0 ||
      !made) {
    host_->Message(TURN_MSG_INVALID_TOOL);
    return 0;
  }
  SetDialogValues(made);
  ToolRef *ref = nullptr;
  if (ToolCreate(TOOL_KIND_TURN, made, 0, nullptr, nullptr, nullptr, &ref) != 0 || !ref) {
    ttoolFree(&made);
    host_->Message(TURN_MSG_INVALID_TOOL);
    return 0;
  }
  tools_->m_tools.emplace_back(ref);
  items.emplace_back(made->name);
  selected = int(items.size()) - 1;
  saveAsNewEnabled = false;
  editButtonsEnabled = true;
  current = ref;
  toolsChanged = true;
  return 1;
}

ToolLibraryLayout TurnToolLibraryModel::Layout() const {
  ToolLibraryLayout l;
  l.dialog = 1381;
  l.title = "Create/Select Turn Tool";
  l.toolBar = 588;
  l.helpTopic = 1363;
  l.list = 1776;
  l.material = 1777;
  l.toolNumber = 1778;
  l.toolNumberSpin = 1779;
  l.register1 = 1780;
  l.register1Spin = 1781;
  l.register1Label = "Tool Offset Register";
  l.register2 = 1782;
  l.register2Spin = 1783;
  l.register2Label = "Cutcom Register";
  l.coolant = 1784;
  l.comments = 1785;
  return l;
}

std::vector<ToolLibraryButton> TurnToolLibraryModel::Buttons() const {
  std::vector<ToolLibraryButton> buttons;
  for (const TurnInsertKindInfo &k : kTurnInsertKinds)
    if (k.onToolBar) buttons.push_back({k.command, k.kind});
  return buttons;
}

std::vector<int> TurnToolLibraryModel::Kinds() const {
  // The panes' creation order: 1382, 1383, 1386, 1401, 1397, 1398, 1400, 1399, 1396, 1391, 1387, 1388.
  return {TURN_INSERT_DIAMOND,       TURN_INSERT_GROOVE,        TURN_INSERT_CIRCULAR,      TURN_INSERT_PART_OFF,
          TURN_INSERT_GROOVE_CHAMFER, TURN_INSERT_GROOVE_ANGLE, TURN_INSERT_GROOVE_RADIUS, TURN_INSERT_GROOVE_ROUND,
          TURN_INSERT_THREAD,        TURN_INSERT_PARALLELOGRAM, TURN_INSERT_TRIANGULAR,    TURN_INSERT_TRIGON};
}

int TurnToolLibraryModel::KindOfCommand(int command) const {
  for (const TurnInsertKindInfo &k : kTurnInsertKinds)
    if (k.command == command) return k.kind;
  return 0;
}

ToolPaneLayout TurnToolLibraryModel::PaneLayout(int kind) const {
  ToolPaneLayout layout;
  const InsertPaneSpec *spec = InsertPaneSpecOf(kind);
  if (spec == nullptr) return layout;
  layout.pane = spec->pane;
  layout.nameBox = spec->nameBox;
  for (const InsertPaneBox &b : spec->boxes) layout.boxes.push_back({b.box, b.spin, b.label});
  if (spec->radioGroup) layout.radioGroup = spec->radioGroup;
  for (const InsertPaneRadio &r : spec->radios) layout.radios.push_back({r.id, r.label});
  return layout;
}

std::string TurnToolLibraryModel::PaneText(int box) const { return InsertPaneText(pane, shownKind, box); }

int TurnToolLibraryModel::PaneCheckedRadio() const { return InsertPaneCheckedRadio(pane, shownKind); }

int TurnToolLibraryModel::ReadPane(const ToolTextOf &textOf, std::string *message) {
  return InsertPaneRead(&pane, shownKind, textOf, message);
}

bool TurnToolLibraryModel::SpinPane(int spin, bool up) {
  if (!InsertPaneSpin(&pane, shownKind, spin, up)) return false;
  editButtonsEnabled = !items.empty();
  return true;
}

void TurnToolLibraryModel::PaneFocusLost(int box) { InsertPaneFocusLost(&pane, shownKind, box); }

void TurnToolLibraryModel::ClickPaneRadio(int id) { InsertPaneClickRadio(&pane, shownKind, id); }
