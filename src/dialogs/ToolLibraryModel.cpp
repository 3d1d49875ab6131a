#include "dialogs/ToolLibraryModel.h"

#include "dialogs/ToolListHelpers.h"
#include "dialogs/TurnParamsPages.h"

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
