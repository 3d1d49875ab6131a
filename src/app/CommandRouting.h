#pragma once
// What the main frame decides about a command before any target sees it (the busy filter and
// the picking filter), and the registry of extra command targets that get commands last.

#include <functional>
#include <memory>

class wxEvent;
class wxEvtHandler;

// Command ids the frame knows by number.
enum : int {
  ID_ESC = 32880,
  ID_STOP = 33164,
  ID_ZOOM_IN = 32774,
  ID_FIT_VIEW = 32778,
  ID_SET_UNITS = 32813,
  ID_FILE_OPEN = 57601,
  ID_APP_ABOUT = 57664,
  ID_HELP_TOPICS = 57667,
  ID_GETTING_STARTED = 33347,
};

// wx takes window ids below 0x7FFF only: command ids of 32768..40959 and 57344..65534 are moved
// into 16384..24575 and 24576..32766, other ids stay as they are (they must lie below 16384 or in
// the program's own band 31232..31999, which the moved ids skip: 64000..64767 get -1).
constexpr int kOwnBandLow = 31232, kOwnBandHigh = 31999;
int WxCommandId(int commandId);
int CommandIdOfWx(int wxId);

// 1 for the 25 commands that pass while busy or picking (the id's low 16 bits count).
int IsBusyListCommand(int id);

class CommandFilter {
public:
  // The system beep and the picking sound; tests record them.
  std::function<void()> bell, ding;

  // While busy: 1 when the command (or its update handler, updateUI) is swallowed. Esc, the
  // first time in a busy section, sets the abort flag and beeps, and then passes.
  int BusySwallows(int id, bool updateUI) const;
  // While a dialog picks in the view: 1 (after the picking sound) for every command but those
  // of the busy list and Esc.
  int PickingSwallows(int picking, int id) const;
};

// The extra command targets in registration order; the list owns them. Capacity starts at 10
// and doubles when full.
class CommandTargets {
public:
  CommandTargets();
  ~CommandTargets();
  CommandTargets(const CommandTargets &) = delete;
  CommandTargets &operator=(const CommandTargets &) = delete;

  int Add(wxEvtHandler *target);   // always 1
  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  wxEvtHandler *At(int i) const { return targets_[i]; }
  // Offers the event to each target in order; 1 when one handled it.
  int Dispatch(wxEvent &event) const;

private:
  std::unique_ptr<wxEvtHandler *[]> targets_;
  int count_ = 0;
  int capacity_ = 0;
};
