#pragma once
// The command bar: the docked panel where interactive commands print their prompts and results
// (the history) and where the user types numbers, points or text (the input line). Enter parses
// the typed line by the kind of input the running command expects and tells the frame: code 1
// with a typed line, code 10 for an empty one.
//
// CommandBarState holds the rules (history, parsing) as plain code; CCommandBar is the panel
// (dialog template 102) that binds the two edits to it and serves the commands' CommandBar.

#include "host/WString.h"
#include "model/CInteractiveCommand.h"
#include "model/TypedInput.h"

#include <functional>
#include <string>

#include <wx/panel.h>
#include <wx/textctrl.h>

enum : int {
  ID_COMMAND_BAR_TEMPLATE = 102,
  ID_COMMAND_HISTORY = 1001,
  ID_COMMAND_INPUT = 1002,
  ID_COMMAND_BAR_HOST = 59601,
  ID_VIEW_COMMAND_BAR = 33112,
  // Hints to the views: a key pressed or released in the input line, the wheel turned over it.
  HINT_COMMAND_KEY_DOWN = 1001,
  HINT_COMMAND_KEY_UP = 1002,
  HINT_COMMAND_WHEEL = 1003,
};

// The longest typed line read at Enter, and the longest number text.
constexpr int kCommandInputMaxUnits = 1024;
constexpr int kCommandNumberMaxChars = 31;

class CommandBarState {
public:
  CommandBarState() { Reset(); }

  // The kind and count of input the running command wants (TYPED_* kinds); the count is kept
  // for the command only.
  void SetExpectedInput(int kind, int count) {
    expectedKind_ = kind;
    expectedCount_ = count;
  }
  int ExpectedKind() const { return expectedKind_; }
  int ExpectedCount() const { return expectedCount_; }

  // The history rule: an empty line, or one equal to the last line added, is not added. True
  // when the line is to be added; it then becomes the last line.
  bool AcceptHistoryLine(const WString &line);
  // Parse kind -1, no values, no text.
  void Reset();
  // Parses a typed line by the expected kind into the typed record; 0, or -1 when (the last)
  // number failed. A failed number is not stored.
  int Parse(const WString &text);
  // Enter with the typed line: the line goes to the history (through `addHistory` when
  // accepted), the record is reset and, for a non-empty line, parsed. Returns the code for the
  // frame: 1 for a typed line, 10 for an empty one.
  int Enter(const WString &typed, const std::function<void(const WString &)> &addHistory);

  TypedInput *TypedRecord() { return &typed_; }
  const TypedInput &Typed() const { return typed_; }
  const WString &Text() const { return text_; }
  const WString &LastLine() const { return lastLine_; }

private:
  int parseNumber(const WString &text);
  int parseValues(WString text);
  int parseGroup(WString text);
  int parseGroups(WString text);

  WString lastLine_;
  WString text_;
  TypedInput typed_;
  int expectedKind_ = -1;
  int expectedCount_ = -1;
};

// What the input line reports to the views with the key hints.
struct CommandKeyRecord {
  int keyCode = 0;
  int repeatCount = 0;
  int flags = 0;
};

class CCommandBar;

// The input line: Esc goes to the frame's accelerators first (so it cancels as it does anywhere),
// and every key and wheel turn is reported to the views before the edit handles it.
class CCommandInputEdit : public wxTextCtrl {
public:
  CCommandInputEdit();
  void SetBar(CCommandBar *bar) { bar_ = bar; }
  // Offers the key to the top window's accelerator table; true when a command took it.
  bool OfferToAccelerators(const wxKeyEvent &event);

private:
  void OnKeyDown(wxKeyEvent &event);
  void OnKeyUp(wxKeyEvent &event);
  void OnWheel(wxMouseEvent &event);

  CCommandBar *bar_ = nullptr;
  wxDECLARE_DYNAMIC_CLASS(CCommandInputEdit);
};

class CCommandBar : public wxPanel, public CommandBar {
public:
  // Loads template 102 as a child of the parent; check IsOk.
  explicit CCommandBar(wxWindow *parent);
  bool IsOk() const { return input_ != nullptr && history_ != nullptr; }

  // The frame's input handler (code 1 or 10), the views' key and wheel hints.
  std::function<void(int code)> onInput;
  std::function<void(int hint, const CommandKeyRecord &key, int wheel)> onHint;

  void SetExpectedInput(int kind, int count) { state_.SetExpectedInput(kind, count); }
  // A narrow (UTF-8) line into the history.
  void AddHistoryLine(const char *text);
  void AppendHistory(const WString &line);
  // The whole history text, lines separated by "\n".
  WString HistoryText() const;

  // The commands' view of the bar.
  void AppendHistory(const std::string &line) override { AddHistoryLine(line.c_str()); }
  void SetInputKind(int kind, int count) override { SetExpectedInput(kind, count); }
  void ClearInput() override;
  void FocusInput() override;
  void SetInputText(const std::string &text) override;
  TypedInput *TypedInputRecord() override { return state_.TypedRecord(); }
  void OnEnter() override;

  CommandBarState &State() { return state_; }
  const WString &TypedText() const { return state_.Text(); }
  wxTextCtrl *InputEdit() const { return input_; }
  wxTextCtrl *HistoryEdit() const { return history_; }

  // The key record the hints carry.
  void ReportKey(int hint, const wxKeyEvent &event);
  void ReportWheel(int rotation);

private:
  void OnSize(wxSizeEvent &event);
  void OnTextEnter(wxCommandEvent &event);
  void LayoutEdits();
  void AddHistoryText(const WString &line);

  CommandBarState state_;
  CCommandInputEdit *input_ = nullptr;
  wxTextCtrl *history_ = nullptr;
  CommandKeyRecord key_;
};

// Registers the main program's dialog templates once (before the first bar is made).
void AppInitXmlResources();
