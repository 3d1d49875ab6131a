#include "dialogs/TurnToolLibraryModel.h"

#include <cstdio>
#include <cstring>

#include "dialogs/CreateSelectTurnToolModel.h"

TurnToolLibraryModel::TurnToolLibraryModel(CToolMan *tools, ToolListHost *host, int unitSystem, int nameCounter)
    : tools_(tools), host_(host), unitSystem_(unitSystem == 1 ? 1 : 0), nameCounter_(nameCounter) {
  SwitchKind(TURN_INSERT_DIAMOND);
}

TurnTool TurnToolLibraryModel::PaneDefaults(int kind, int unitSystem, int nameCounter) {
  TurnTool t;
  std::memset(static_cast<void *>(&t), 0, sizeof t);
  const bool mm = unitSystem == 1;
  const TurnInsertKindInfo *info = TurnInsertKindFind(kind);
  char name[sizeof t.name];
  std::snprintf(name, sizeof name, "%s%d", info ? info->newToolName : "", nameCounter);
  ToolCopyField(t.name, sizeof t.name, name);
  t.insertKind = kind;
  t.inscribedCircle = mm ? 12 : 0.5;
  t.tipRadius = mm ? 4 : 0.2;
  t.thickness = mm ? 3 : 0.125;
  t.tipWidth = mm ? 6 : 0.25;
  t.tipLength = mm ? 6 : 0.25;
  t.width = mm ? 12 : 0.5;
  t.length = mm ? 12 : 0.5;
  t.chamferAngle = 30;
  t.tipAngle = 55;
  t.reliefAngle = 20;
  t.leadAngle = 15;
  t.noseLength = mm ? 4 : 0.2;
  if (kind == TURN_INSERT_TRIANGULAR) t.tipAngle = 60, t.leadAngle = 90 - 20 - 60;
  if (kind == TURN_INSERT_THREAD) {
    t.tipRadius = 0;
    t.tipAngle = 60;
    t.width = mm ? 3 : 0.125;
    t.length = mm ? 10 : 0.5;
  }
  if (kind == TURN_INSERT_PART_OFF) t.width = mm ? 6 : 0.25;
  return t;
}

void TurnToolLibraryModel::ApplyButtonRule() {
  saveAsNewEnabled = items.empty();
  editButtonsEnabled = !items.empty();
}

void TurnToolLibraryModel::Open(ToolRef *currentTool, bool onCurrentTool) {
  int kind = TURN_INSERT_DIAMOND;
  if (onCurrentTool && currentTool && currentTool->kind == TOOL_KIND_TURN &&
      TurnInsertKindFind(toolTypeOf(currentTool)))
    kind = toolTypeOf(currentTool);
  SwitchKind(kind);
  int item = 0;
  if (currentTool) ToolListIndexOf(tools_->m_tools, currentTool, &item);
  if (item < 0 || item >= int(items.size())) item = 0;
  selected = items.empty() ? -1 : item;
  ShowSelectedTool(item);
  ApplyButtonRule();
}

void TurnToolLibraryModel::SwitchKind(int kind) {
  shownKind = kind;
  pane = PaneDefaults(kind, unitSystem_, nameCounter_);
  items = ToolListNames(tools_->m_tools, kind);
  ShowSelectedTool(0);
  selected = items.empty() ? -1 : 0;
  ApplyButtonRule();
}

void TurnToolLibraryModel::ShowSelectedTool(int n) {
  ToolRef *tool = nullptr;
  ToolListGetNth(tools_->m_tools, shownKind, n, &tool);
  if (!tool || tool->kind != TOOL_KIND_TURN) {
    offsetRegister = cutcomRegister = coolant = materialIndex = 0;
    comments.clear();
    int highest = 0;
    ToolListGetMaxNumber(tools_->m_tools, &highest);
    toolNumber = highest + 1;
    current = nullptr;
    return;
  }
  const TurnTool *t = static_cast<const TurnTool *>(tool->tool);
  pane = *t;
  pane.outline = nullptr;
  pane.linearOutline = nullptr;
  comments = t->comments;
  toolNumber = t->toolNumber;
  offsetRegister = t->offsetRegister;
  cutcomRegister = t->cutcomRegister;
  coolant = t->coolant;
  StringArrayFind(materialNames, t->materialName, &materialIndex);
  current = tool;
}

TurnTool TurnToolLibraryModel::Record() const {
  TurnTool record = pane;
  record.outline = nullptr;
  record.linearOutline = nullptr;
  record.insertKind = shownKind;
  if (shownKind == TURN_INSERT_TRIANGULAR) record.tipAngle = 60;
  return record;
}

void TurnToolLibraryModel::SetDialogValues(TurnTool *made) const {
  made->materialIndex = materialIndex;
  ToolCopyField(made->materialName, sizeof made->materialName,
                materialIndex >= 0 && materialIndex < int(materialNames.size()) ? materialNames[materialIndex] : "");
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
  return 1;
}

int TurnToolLibraryModel::Delete() {
  if (selected >= 0) {
    if (ToolListDeleteNth(tools_, shownKind, selected, host_)) {
      const int deleted = selected;
      items = ToolListNames(tools_->m_tools, shownKind);
      selected = items.empty() ? -1 : (deleted > 0 ? deleted - 1 : 0);
      ShowSelectedTool(selected < 0 ? 0 : selected);
      ApplyButtonRule();
      return 1;
    }
  }
  ApplyButtonRule();
  return 0;
}
