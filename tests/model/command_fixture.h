#pragma once
// A document for the interactive-command tests: the selection document with a fake command bar,
// a construction plane, the command history and the context commands take. At the end the
// running command is cancelled, and the history frees every command it holds.

#include <map>
#include <string>
#include <vector>

#include "model/CCommandHistory.h"
#include "model/CInteractiveCommand.h"
#include "model/CPlaneGrid.h"
#include "selection_fixture.h"

namespace modeltest {

// The command bar: history lines, the input kind last asked for, the typed record, focus calls.
// type() stands for a typed line the bar parsed; enter() for Enter on an empty input.
class FakeCommandBar : public CommandBar {
public:
  explicit FakeCommandBar(CInteractorSlot *slot) : m_slot(slot) {}

  void AppendHistory(const std::string &line) override { history.push_back(line); }
  void SetInputKind(int k, int c) override {
    kind = k;
    count = c;
  }
  void ClearInput() override {
    input.clear();
    typed = TypedInput{};
  }
  void FocusInput() override { ++focus; }
  void SetInputText(const std::string &text) override { input = text; }
  TypedInput *TypedInputRecord() override { return &typed; }
  void OnEnter() override { m_slot->ForwardTypedInput(typed.count == 0 ? TYPED_CODE_EMPTY_ENTER : TYPED_CODE_TEXT); }

  void type(int inputKind, std::vector<double> values) {
    typed = TypedInput{};
    typed.kind = inputKind;
    for (double v : values) typed.AddValue(v);
    OnEnter();
  }
  void enter() {
    typed = TypedInput{};
    OnEnter();
  }
  // The history lines from index `from` on.
  std::vector<std::string> since(size_t from) const {
    return std::vector<std::string>(history.begin() + long(std::min(from, history.size())), history.end());
  }

  std::vector<std::string> history;
  int kind = -99;
  int count = 0;
  std::string input;
  TypedInput typed;
  int focus = 0;

private:
  CInteractorSlot *m_slot;
};

struct CommandDocument : SelectionDocument {
  FakeCommandBar bar{&slot};
  CPlaneGrid plane;
  CCommandHistory history;
  CommandContext context;
  std::map<int, std::string> strings;

  CommandDocument() {
    context.frame = &slot;
    context.bar = &bar;
    context.view = &view;
    context.db = &db;
    context.plane = &plane;
    context.history = &history;
    context.selection = &selection;
    context.resourceString = [this](int id) {
      const auto found = strings.find(id);
      return found != strings.end() ? found->second : std::string();
    };
    history.SetDataBase(&db);
  }
  ~CommandDocument() {
    if (CInteractiveCommand *running = active()) running->Cancel();
    history.DeleteFinished();
  }

  // The running command; null when the slot holds something else.
  CInteractiveCommand *active() const { return dynamic_cast<CInteractiveCommand *>(slot.GetActive()); }
};

}  // namespace modeltest
