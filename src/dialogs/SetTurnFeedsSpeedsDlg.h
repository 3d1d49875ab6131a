#pragma once
// "Set Turning Feeds/Speeds": a thin modal dialog over SetTurnFeedsModel. It reads its controls
// into the model before each action, lets the model decide, and puts the model's values and
// labels back. OK writes the record only when the model accepts the values.

#include <functional>
#include <map>

#include <wx/dialog.h>

#include "dialogs/FeedsSpeedsDialogs.h"

class wxCheckBox;
class wxRadioButton;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

enum : int {
  SET_TURN_FEEDS_ID_CSS = 1318,
  SET_TURN_FEEDS_ID_SPINDLE = 1992,
  SET_TURN_FEEDS_ID_MAX_SPINDLE = 2009,
  SET_TURN_FEEDS_ID_PER_REV = 1048,
  SET_TURN_FEEDS_ID_PER_MIN = 1049,
  SET_TURN_FEEDS_ID_USE_RAPID = 2004,
  SET_TURN_FEEDS_ID_SET_TRANSFER = 2005,
  SET_TURN_FEEDS_ID_CLOCKWISE = 2142,
  SET_TURN_FEEDS_ID_COUNTER_CLOCKWISE = 2143,
  SET_TURN_FEEDS_HELP_TOPIC = 154,
};
// The edits of the seven feeds, in TurnFeed order.
extern const int kSetTurnFeedsFeedIds[TURN_FEED_COUNT];

class CSetTurnFeedsSpeedsDlg : public wxDialog {
public:
  // Edits `record` (kept by the caller) in the unit mode; turn drilling has no constant surface speed.
  CSetTurnFeedsSpeedsDlg(wxWindow *parent, MopFeeds *record, int metric, int drilling);

  SetTurnFeedsModel &Model() { return model_; }
  wxWindow *Control(int id) const;
  // Reads every control into the model: false (with "Please enter a number.") at a text that is
  // not a number.
  bool ReadControls();
  // Puts the model's values and labels into the controls.
  void UpdateControls();
  // Shows a message by string id (tests replace it).
  std::function<void(int)> message;

private:
  void onOk(wxCommandEvent &event);
  void onCheck(wxCommandEvent &event);
  void onFeedChoice(wxCommandEvent &event);
  void onTransferChoice(wxCommandEvent &event);
  void onDirection(wxCommandEvent &event);
  void onSpin(wxSpinEvent &event, bool up);
  void addRow(wxWindow *parent, class wxFlexGridSizer *grid, const char *label, int editId, int spinId,
              wxStaticText **unit);

  MopFeeds *record_;
  SetTurnFeedsModel model_;
  std::map<int, wxWindow *> controls_;
  std::map<int, int> spinEdits_;   // spin id -> edit id
  wxStaticText *spindleCaption_ = nullptr, *spindleUnit_ = nullptr;
  wxStaticText *feedUnits_[TURN_FEED_COUNT] = {};
};

// The program's turning feeds dialog on a record: 1 on OK (the record written), 0 on Cancel.
int ShowSetTurnFeedsSpeeds(wxWindow *parent, MopFeeds *record, int metric, int drilling);
