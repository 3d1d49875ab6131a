/*
 * Builds the turning feeds dialog in code and runs it as a loop around its model. Handlers first
 * call ReadControls to bring typed values into the model, then let the model act, and most finish
 * with UpdateControls, which rewrites the widgets. Controls are found by id through a map, and a
 * second map leads from a spin button to its edit. The caller's record is written only in onOk,
 * after the model has accepted the values.
 */
#include "dialogs/SetTurnFeedsSpeedsDlg.h"

#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/AppServices.h"
#include "app/GuiHost.h"
#include "app/KeltApp.h"
#include "core/numtext.h"

// The position is the feed's index in the model. The ids are not consecutive (1193 sits among the
// 19xx ids), so an index cannot be turned into an id by adding an offset.
const int kSetTurnFeedsFeedIds[TURN_FEED_COUNT] = {1988, 1989, 1990, 1193, 1993, 1994, 1995};

namespace {

// Paired with the edits by position, not by numeric order: 1999 belongs to edit 1989 and 1998 to
// edit 1990.
const int kFeedSpinIds[TURN_FEED_COUNT] = {1997, 1999, 1998, 2000, 2001, 2002, 2003};
const char *const kFeedLabels[TURN_FEED_COUNT] = {"Plunge Feed (Pf)",  "Approach Feed (Af)", "Engage Feed (Ef)",
                                                  "Cut Feed (Cf)",     "Retract Feed (Rf)",  "Departure Feed (Df)",
                                                  "Transfer Feedrate (Tf)"};
constexpr int kSpindleSpinId = 1996, kMaxSpindleSpinId = 2010;
// Arrows without an end: the button's own value only counts clicks.
constexpr int kSpinRange = 1000000;
const char *const kNotANumber = "Please enter a number.";

// Picks the feeds shown with 6 significant digits instead of 15. A float 0.1 widened to double
// prints as 0.100000001490116 with "%.15g" but as 0.1 with "%.6g".
bool singlePrecision(int feed) {
  return feed == TURN_FEED_PLUNGE || feed == TURN_FEED_APPROACH || feed == TURN_FEED_DEPARTURE ||
         feed == TURN_FEED_TRANSFER;
}

// Used both to write a feed's edit and to test whether the user changed it, so both must pass the
// same precision.
wxString numberText(double value, bool single) {
  return wxString::FromUTF8(numtextString(single ? "%.6g" : "%.15g", value));
}

}  // namespace

// The model is opened first and UpdateControls runs last, because it needs the model's values and
// finds every control it touches without a null check.
CSetTurnFeedsSpeedsDlg::CSetTurnFeedsSpeedsDlg(wxWindow *parent, MopFeeds *record, int metric, int drilling)
    : wxDialog(parent, wxID_ANY, "Set Turning Feeds/Speeds"), record_(record) {
  if (record) model_.Open(*record, metric, drilling);
  else model_.Open(MopFeeds{}, metric, drilling);
  message = [](int id) { AppMessageBox(AppString(id), wxOK | wxICON_EXCLAMATION); };

  auto *top = new wxBoxSizer(wxVERTICAL);
  auto *css = new wxCheckBox(this, SET_TURN_FEEDS_ID_CSS, "Constant Surface Speed (CSS)");
  controls_[SET_TURN_FEEDS_ID_CSS] = css;
  top->Add(css, 0, wxALL, 6);

  auto *grid = new wxFlexGridSizer(4, 3, 4);
  addRow(this, grid, "Spindle Speed", SET_TURN_FEEDS_ID_SPINDLE, kSpindleSpinId, &spindleUnit_);
  // addRow puts the label first, so item 0 of this grid is the spindle caption. It is kept because
  // the model changes its text; a row added above this one would put the wrong label here.
  spindleCaption_ = dynamic_cast<wxStaticText *>(grid->GetItem(size_t(0))->GetWindow());
  wxStaticText *rpm = nullptr;
  addRow(this, grid, "Max Spindle Speed", SET_TURN_FEEDS_ID_MAX_SPINDLE, kMaxSpindleSpinId, &rpm);
  rpm->SetLabel("RPM");
  top->Add(grid, 0, wxALL, 6);

  auto *choice = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP starts a new group and the next button joins it. The two labels are provisional:
  // UpdateControls replaces them with the model's.
  auto *perRev = new wxRadioButton(this, SET_TURN_FEEDS_ID_PER_REV, "IPR", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  auto *perMin = new wxRadioButton(this, SET_TURN_FEEDS_ID_PER_MIN, "IPM");
  controls_[SET_TURN_FEEDS_ID_PER_REV] = perRev;
  controls_[SET_TURN_FEEDS_ID_PER_MIN] = perMin;
  choice->Add(perRev, 0, wxALL, 3);
  choice->Add(perMin, 0, wxALL, 3);
  top->Add(choice, 0, wxLEFT | wxRIGHT, 6);

  auto *feeds = new wxFlexGridSizer(4, 3, 4);
  // Stops before the transfer feed, whose row goes into its own box below, beside the choice that
  // enables it.
  for (int f = 0; f < TURN_FEED_TRANSFER; ++f)
    addRow(this, feeds, kFeedLabels[f], kSetTurnFeedsFeedIds[f], kFeedSpinIds[f], &feedUnits_[f]);
  top->Add(feeds, 0, wxALL, 6);

  auto *transferBox = new wxStaticBoxSizer(wxHORIZONTAL, this, kFeedLabels[TURN_FEED_TRANSFER]);
  auto *rapid = new wxRadioButton(transferBox->GetStaticBox(), SET_TURN_FEEDS_ID_USE_RAPID, "Use Rapid",
                                  wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  auto *set = new wxRadioButton(transferBox->GetStaticBox(), SET_TURN_FEEDS_ID_SET_TRANSFER, "Set ");
  controls_[SET_TURN_FEEDS_ID_USE_RAPID] = rapid;
  controls_[SET_TURN_FEEDS_ID_SET_TRANSFER] = set;
  transferBox->Add(rapid, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  transferBox->Add(set, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  auto *transferGrid = new wxFlexGridSizer(4, 3, 4);
  addRow(transferBox->GetStaticBox(), transferGrid, "", kSetTurnFeedsFeedIds[TURN_FEED_TRANSFER],
         kFeedSpinIds[TURN_FEED_TRANSFER], &feedUnits_[TURN_FEED_TRANSFER]);
  transferBox->Add(transferGrid, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(transferBox, 0, wxALL | wxEXPAND, 6);

  auto *directionBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Spindle Direction ");
  auto *cw = new wxRadioButton(directionBox->GetStaticBox(), SET_TURN_FEEDS_ID_CLOCKWISE, "Clockwise",
                               wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  auto *ccw = new wxRadioButton(directionBox->GetStaticBox(), SET_TURN_FEEDS_ID_COUNTER_CLOCKWISE, "Counter Clockwise");
  controls_[SET_TURN_FEEDS_ID_CLOCKWISE] = cw;
  controls_[SET_TURN_FEEDS_ID_COUNTER_CLOCKWISE] = ccw;
  directionBox->Add(cw, 0, wxALL, 3);
  directionBox->Add(ccw, 0, wxALL, 3);
  top->Add(directionBox, 0, wxALL | wxEXPAND, 6);

  top->Add(CreateButtonSizer(wxOK | wxCANCEL | wxHELP), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(top);

  // Takes the place of the dialog's standard OK handling, which would close the window, so a
  // refused value leaves it open. Cancel keeps the standard handling and never reaches the record.
  Bind(wxEVT_BUTTON, &CSetTurnFeedsSpeedsDlg::onOk, this, wxID_OK);
  Bind(
      wxEVT_BUTTON,
      [](wxCommandEvent &) {
        if (auto *app = dynamic_cast<CKeltApp *>(wxTheApp)) app->ShowHelpTopic(SET_TURN_FEEDS_HELP_TOPIC);
      },
      wxID_HELP);
  css->Bind(wxEVT_CHECKBOX, &CSetTurnFeedsSpeedsDlg::onCheck, this);
  perRev->Bind(wxEVT_RADIOBUTTON, &CSetTurnFeedsSpeedsDlg::onFeedChoice, this);
  perMin->Bind(wxEVT_RADIOBUTTON, &CSetTurnFeedsSpeedsDlg::onFeedChoice, this);
  rapid->Bind(wxEVT_RADIOBUTTON, &CSetTurnFeedsSpeedsDlg::onTransferChoice, this);
  set->Bind(wxEVT_RADIOBUTTON, &CSetTurnFeedsSpeedsDlg::onTransferChoice, this);
  cw->Bind(wxEVT_RADIOBUTTON, &CSetTurnFeedsSpeedsDlg::onDirection, this);
  ccw->Bind(wxEVT_RADIOBUTTON, &CSetTurnFeedsSpeedsDlg::onDirection, this);
  UpdateControls();
}

// Adds four cells, one full line of the four-column grids used here. The edit and the spin are
// registered by id, and the unit label is handed back so the caller can set its text.
void CSetTurnFeedsSpeedsDlg::addRow(wxWindow *parent, wxFlexGridSizer *grid, const char *label, int editId,
                                    int spinId, wxStaticText **unit) {
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto *edit = new wxTextCtrl(parent, editId, wxString(), wxDefaultPosition, wxSize(110, -1));
  grid->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
  auto *spin = new wxSpinButton(parent, spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  spin->SetRange(-kSpinRange, kSpinRange);
  grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
  *unit = new wxStaticText(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(60, -1));
  grid->Add(*unit, 0, wxALIGN_CENTER_VERTICAL);
  controls_[editId] = edit;
  controls_[spinId] = spin;
  spinEdits_[spinId] = editId;
  // Both arrows share one handler; the lambdas only add the direction.
  spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent &e) { onSpin(e, true); });
  spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent &e) { onSpin(e, false); });
}

wxWindow *CSetTurnFeedsSpeedsDlg::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// Works in two passes: every text is parsed into locals before anything is stored, so a bad number
// in the last feed leaves the whole model unchanged.
bool CSetTurnFeedsSpeedsDlg::ReadControls() {
  auto text = [this](int id) { return dynamic_cast<wxTextCtrl *>(Control(id))->GetValue().utf8_string(); };
  auto refuse = [this](int id) {
    AppMessageBox(kNotANumber, wxOK | wxICON_EXCLAMATION);
    Control(id)->SetFocus();
    return false;
  };
  int spindle = 0;
  if (!numtextToInt(text(SET_TURN_FEEDS_ID_SPINDLE).c_str(), &spindle)) return refuse(SET_TURN_FEEDS_ID_SPINDLE);
  double maxSpindle = 0;
  if (!numtextToDouble(text(SET_TURN_FEEDS_ID_MAX_SPINDLE).c_str(), &maxSpindle))
    return refuse(SET_TURN_FEEDS_ID_MAX_SPINDLE);
  double values[TURN_FEED_COUNT] = {};
  for (int f = 0; f < TURN_FEED_COUNT; ++f)
    if (!numtextToDouble(text(kSetTurnFeedsFeedIds[f]).c_str(), &values[f])) return refuse(kSetTurnFeedsFeedIds[f]);
  model_.spindleSpeed = spindle;
  model_.maxSpindleSpeed = maxSpindle;
  // A feed of 1/3 shown with 6 digits reads 0.333333. If that text is untouched the model keeps
  // 1/3; storing the parsed text would round the feed a little on every click.
  for (int f = 0; f < TURN_FEED_COUNT; ++f)
    // A text the dialog wrote itself stands for the value it was written from.
    if (numberText(model_.Feed(f), singlePrecision(f)).utf8_string() != text(kSetTurnFeedsFeedIds[f]))
      model_.SetFeed(f, values[f]);
  // The speed check box and the feed unit choice are not read here; their own handlers pass those
  // changes to the model.
  model_.useRapid = dynamic_cast<wxRadioButton *>(Control(SET_TURN_FEEDS_ID_USE_RAPID))->GetValue() ? 1 : 0;
  model_.spindleDirection =
      dynamic_cast<wxRadioButton *>(Control(SET_TURN_FEEDS_ID_COUNTER_CLOCKWISE))->GetValue() ? 1 : 0;
  return true;
}

void CSetTurnFeedsSpeedsDlg::UpdateControls() {
  auto *css = dynamic_cast<wxCheckBox *>(Control(SET_TURN_FEEDS_ID_CSS));
  css->Enable(model_.ConstantSurfaceSpeedEnabled());
  css->SetValue(model_.constantSurfaceSpeed == 1);
  spindleCaption_->SetLabel(model_.SpindleCaption());
  spindleUnit_->SetLabel(model_.SpindleUnit());
  Control(SET_TURN_FEEDS_ID_PER_REV)->SetLabel(model_.PerRevolutionLabel());
  Control(SET_TURN_FEEDS_ID_PER_MIN)->SetLabel(model_.PerMinuteLabel());
  for (wxStaticText *unit : feedUnits_) unit->SetLabel(model_.FeedUnit());
  // Checking one button clears its partner, so one call per pair is enough. These calls send no
  // event and do not bring the handlers back in.
  dynamic_cast<wxRadioButton *>(Control(model_.feedPerRevolution ? SET_TURN_FEEDS_ID_PER_REV : SET_TURN_FEEDS_ID_PER_MIN))
      ->SetValue(true);
  dynamic_cast<wxRadioButton *>(Control(model_.useRapid ? SET_TURN_FEEDS_ID_USE_RAPID : SET_TURN_FEEDS_ID_SET_TRANSFER))
      ->SetValue(true);
  Control(kSetTurnFeedsFeedIds[TURN_FEED_TRANSFER])->Enable(model_.TransferEnabled());
  // 2003 is the transfer feed's spin button, the last entry of kFeedSpinIds; the two must change
  // together.
  Control(2003)->Enable(model_.TransferEnabled());
  dynamic_cast<wxRadioButton *>(
      Control(model_.spindleDirection ? SET_TURN_FEEDS_ID_COUNTER_CLOCKWISE : SET_TURN_FEEDS_ID_CLOCKWISE))
      ->SetValue(true);
  dynamic_cast<wxTextCtrl *>(Control(SET_TURN_FEEDS_ID_SPINDLE))
      ->ChangeValue(wxString::FromUTF8(numtextString("%ld", model_.spindleSpeed)));
  dynamic_cast<wxTextCtrl *>(Control(SET_TURN_FEEDS_ID_MAX_SPINDLE))->ChangeValue(numberText(model_.maxSpindleSpeed, false));
  // The precision must match the comparison in ReadControls, or untouched text would be taken for
  // an edit.
  for (int f = 0; f < TURN_FEED_COUNT; ++f)
    dynamic_cast<wxTextCtrl *>(Control(kSetTurnFeedsFeedIds[f]))->ChangeValue(numberText(model_.Feed(f), singlePrecision(f)));
  // Captions and units may have changed length, so the sizers place everything again.
  Layout();
}

void CSetTurnFeedsSpeedsDlg::onOk(wxCommandEvent &) {
  if (!ReadControls()) return;
  // A trial run with no record to write: a result other than 0 is the string id of the message to
  // show, and the dialog stays open. The second call below does the writing.
  const int refused = model_.Ok(nullptr);
  if (refused) {
    if (message) message(refused);
    return;
  }
  model_.Ok(record_);
  EndModal(wxID_OK);
}

void CSetTurnFeedsSpeedsDlg::onCheck(wxCommandEvent &) {
  if (!ReadControls()) return;
  // The typed values are already in the model, so it switches with the current numbers. It flips
  // its own flag instead of reading the box, and UpdateControls then shows the outcome.
  model_.ToggleConstantSurfaceSpeed();
  UpdateControls();
}

void CSetTurnFeedsSpeedsDlg::onFeedChoice(wxCommandEvent &event) {
  if (!ReadControls()) {
    // The click has already moved the radio button, so it is set back to the model's choice. This
    // rewrites the edits too, and the text that could not be read is replaced.
    UpdateControls();
    return;
  }
  model_.ChooseFeedPerRevolution(event.GetId() == SET_TURN_FEEDS_ID_PER_REV);
  UpdateControls();
}

void CSetTurnFeedsSpeedsDlg::onTransferChoice(wxCommandEvent &) {
  if (!ReadControls()) return;
  // ReadControls has stored the new choice; this call enables or disables the transfer feed's edit
  // and arrows to match.
  UpdateControls();
}

// No other control depends on the direction, so nothing is redrawn.
void CSetTurnFeedsSpeedsDlg::onDirection(wxCommandEvent &) { ReadControls(); }

void CSetTurnFeedsSpeedsDlg::onSpin(wxSpinEvent &event, bool up) {
  // Read first so that the step starts from the number in the edit, even one just typed.
  if (!ReadControls()) return;
  const auto it = spinEdits_.find(event.GetId());
  if (it == spinEdits_.end()) return;
  if (it->second == SET_TURN_FEEDS_ID_SPINDLE) model_.SpinSpindleSpeed(up);
  else if (it->second == SET_TURN_FEEDS_ID_MAX_SPINDLE) model_.SpinMaxSpindleSpeed(up);
  // Finds the feed by its edit: spin 1999 leads to edit 1989, which is index 1. The two spindle
  // edits are not in the table, so after a spindle step this loop changes nothing.
  for (int f = 0; f < TURN_FEED_COUNT; ++f)
    if (kSetTurnFeedsFeedIds[f] == it->second) model_.SpinFeed(f, up);
  UpdateControls();
}

// A null record gives 0 without showing a dialog. On OK the record is already written when
// ShowModal returns, so the caller can use it at once.
int ShowSetTurnFeedsSpeeds(wxWindow *parent, MopFeeds *record, int metric, int drilling) {
  if (!record) return 0;
  CSetTurnFeedsSpeedsDlg dialog(parent, record, metric, drilling);
  return dialog.ShowModal() == wxID_OK ? 1 : 0;
}
