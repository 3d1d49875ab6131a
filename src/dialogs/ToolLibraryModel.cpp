/*
 * Holds the behaviour that tool library dialogs share: the list of one kind, its selection, the
 * button states and the number, register and comment fields. The virtual SwitchKind and
 * ShowSelectedTool supply what differs between libraries, and the methods here call them and then
 * set selection and buttons. Items, selection and tool list must stay in step, because a list
 * index is used as the position among the tools of the shown kind.
 */
#include "dialogs/ToolLibraryModel.h"

#include "dialogs/ToolListHelpers.h"
#include "dialogs/TurnParamsPages.h"

void ToolLibraryModel::ApplyButtonRule() {
  saveAsNewEnabled = items.empty();
  editButtonsEnabled = !items.empty();
}

void ToolLibraryModel::ListShownKind() {
  items = ToolListNames(tools_->m_tools, shownKind);
  // Called for an empty list too, so that the library can replace the values of a tool shown
  // before.
  ShowSelectedTool(0);
  selected = items.empty() ? -1 : 0;
  ApplyButtonRule();
}

void ToolLibraryModel::OpenOnKind(ToolRef *currentTool, int kind) {
  SwitchKind(kind);
  int item = 0;
  // The position counts among tools of the current tool's own type; -1, or a position past the end
  // of the shown list, falls back to item 0.
  if (currentTool) ToolListIndexOf(tools_->m_tools, currentTool, &item);
  if (item < 0 || item >= int(items.size())) item = 0;
  selected = items.empty() ? -1 : item;
  ShowSelectedTool(item);
  ApplyButtonRule();
}

void ToolLibraryModel::ShowNoTool() {
  offsetRegister = cutcomRegister = coolant = materialIndex = 0;
  comments.clear();
  int highest = 0;
  ToolListGetMaxNumber(tools_->m_tools, &highest);
  // With 7 as the highest number in use the dialog proposes 8; with no tools it proposes 1.
  toolNumber = highest + 1;
  current = nullptr;
}

std::string ToolLibraryModel::MaterialName() const {
  return materialIndex >= 0 && materialIndex < int(materialNames.size()) ? materialNames[materialIndex] : "";
}

int ToolLibraryModel::Delete() {
  if (selected >= 0 && ToolListDeleteNth(tools_, shownKind, selected, host_)) {
    const int deleted = selected;
    // The names are read again after the deletion, so the indices fit the shortened list. Deleting
    // item 3 selects item 2; deleting item 0 selects the new item 0, or -1 when nothing is left.
    items = ToolListNames(tools_->m_tools, shownKind);
    selected = items.empty() ? -1 : (deleted > 0 ? deleted - 1 : 0);
    // Also replaces `current`, which may still point to the tool just freed.
    ShowSelectedTool(selected < 0 ? 0 : selected);
    ApplyButtonRule();
    toolsChanged = true;
    return 1;
  }
  ApplyButtonRule();
  return 0;
}

void ToolLibraryModel::ClickItem(int n) {
  ShowSelectedTool(n);
  if (n >= 0 && n < int(items.size())) selected = n;
  saveAsNewEnabled = false;
  editButtonsEnabled = true;
}

int ToolLibraryModel::ReadFields(const ToolTextOf &textOf, std::string *message) {
  const ToolLibraryLayout l = Layout();
  const std::pair<int, int *> ints[] = {
      {l.toolNumber, &toolNumber}, {l.register1, &offsetRegister}, {l.register2, &cutcomRegister}};
  for (const auto &[control, value] : ints) {
    // Values go straight into the members, so numbers read before a refused one stay stored, while
    // the comments are not taken.
    std::string refused = TurnReadInt(textOf(control), value);
    if (!refused.empty()) {
      if (message) *message = refused;
      return control;
    }
  }
  comments = textOf(l.comments);
  return 0;
}

std::string ToolLibraryModel::FieldText(int control) const {
  const ToolLibraryLayout l = Layout();
  if (control == l.toolNumber) return TurnFormatInt(toolNumber);
  if (control == l.register1) return TurnFormatInt(offsetRegister);
  if (control == l.register2) return TurnFormatInt(cutcomRegister);
  if (control == l.comments) return comments;
  return {};
}

bool ToolLibraryModel::SpinField(int spin, bool up) {
  const ToolLibraryLayout l = Layout();
  int *value = spin == l.toolNumberSpin  ? &toolNumber
               : spin == l.register1Spin ? &offsetRegister
               : spin == l.register2Spin ? &cutcomRegister
                                         : nullptr;
  if (value == nullptr) return false;
  *value = ToolNumberSpin(*value, up);
  return true;
}
