/*
 * Builds the feeds dialog and carries its values between text boxes and the model. Each arrow
 * click reads all boxes into the model, steps one value and writes all boxes again, so typed text
 * is taken in before the step. OK reads the boxes once more and lets the model write the caller's
 * record; Cancel leaves the record as it was. EditFeedsSpeeds wraps this and stamps the record
 * only if a value really differs.
 */
#include "dialogs/FeedsSpeedsDlg.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/GuiHost.h"
#include "core/TRI.h"
#include "core/numtext.h"

namespace {

const char *const kNotANumber = "Please enter a number.";
// Arrows without an end: the button's own value only counts clicks.
constexpr int kSpinRange = 1000000;
constexpr int kSpindleId = 1094, kSpindleSpinId = 1232, kUseRapidId = 1048, kSetTransferId = 1006;
// Indexed by TurnFeed, as are the labels below and the model's feeds; the three must keep the same
// order.
const int kFeedIds[TURN_FEED_COUNT] = {1196, 1194, 1189, 1046, 1187, 1188, 1185};
const char *const kFeedLabels[TURN_FEED_COUNT] = {"Plunge Feed", "Approach Feed", "Engage Feed", "Cut Feed",
                                                  "Retract Feed", "Departure Feed", "Transfer Feed"};

}  // namespace

wxTextCtrl *FeedsControls::Edit(int id) const {
  const auto it = controls.find(id);
  // The map also holds arrows and radio buttons. The cast gives null for these, so an id that is
  // not a text box is treated like an unknown one.
  return it == controls.end() ? nullptr : dynamic_cast<wxTextCtrl *>(it->second);
}

bool FeedsControls::Read(int id, double *value) const {
  wxTextCtrl *e = Edit(id);
  return e && numtextToDouble(e->GetValue().utf8_string().c_str(), value);
}

void FeedsControls::Put(int id, const std::string &text) {
  // ChangeValue sends no text event, unlike SetValue, so filling the boxes does not look like
  // typing.
  if (wxTextCtrl *e = Edit(id)) e->ChangeValue(wxString::FromUTF8(text));
}

wxTextCtrl *FeedsControls::AddEdit(wxWindow *parent, wxFlexGridSizer *grid, const char *label, int id, int spinId,
                                   const char *unit) {
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto *edit = new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(110, -1));
  grid->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
  if (spinId) {
    auto *spin = new wxSpinButton(parent, spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    spin->SetRange(-kSpinRange, kSpinRange);
    controls[spinId] = spin;
    grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
  } else {
    // The grid has four columns; without arrows this filler keeps the unit in the last one.
    grid->AddSpacer(1);
  }
  grid->Add(new wxStaticText(parent, wxID_ANY, unit), 0, wxALIGN_CENTER_VERTICAL);
  controls[id] = edit;
  return edit;
}

// Returns false so that a reading method can report the bad box and fail in one statement.
bool FeedsControls::Refuse(int id) const {
  AppMessageBox(kNotANumber, wxOK | wxICON_EXCLAMATION);
  if (wxTextCtrl *e = Edit(id)) e->SetFocus();
  return false;
}

// Set Feeds/Speeds

CFeedsSpeedsDlg::CFeedsSpeedsDlg(wxWindow *parent, MopFeeds *record, int metric)
    : wxDialog(parent, wxID_ANY, "Set Feeds/Speeds"), record_(record) {
  // The record pointer is kept until OK, so the record must outlive the dialog. With a null one
  // the dialog opens on a default record and OK stores nothing.
  model_.Open(record ? *record : MopFeeds{}, metric);
  auto *top = new wxBoxSizer(wxVERTICAL);
  auto *grid = new wxFlexGridSizer(4, 3, 4);
  controls_.AddEdit(this, grid, "Spindle Speed", kSpindleId, kSpindleSpinId, "RPM");
  const std::string unit = model_.FeedUnit();
  for (int f = 0; f < TURN_FEED_COUNT; ++f)
    controls_.AddEdit(this, grid, kFeedLabels[f], kFeedIds[f], f == TURN_FEED_TRANSFER ? 1236 : 1197 + f,
            unit.c_str());
  top->Add(grid, 0, wxALL, 6);
  // wxRB_GROUP starts the group that the next button joins, so selecting one clears the other.
  auto *rapid = new wxRadioButton(this, kUseRapidId, "Use Rapid", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  auto *set = new wxRadioButton(this, kSetTransferId, "Set ");
  controls_.controls[kUseRapidId] = rapid;
  controls_.controls[kSetTransferId] = set;
  auto *row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(rapid, 0, wxALL, 3);
  row->Add(set, 0, wxALL, 3);
  top->Add(row, 0, wxLEFT, 6);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(top);
  // The handler does not skip the event, so the dialog's default OK handling does not run and a
  // bad number can keep the window open.
  Bind(wxEVT_BUTTON, &CFeedsSpeedsDlg::onOk, this, wxID_OK);
  for (int f = 0; f < TURN_FEED_COUNT; ++f) {
    // Must give the same ids as the loop that created the rows: a lookup by another id would yield
    // null, and the Bind calls would go through it.
    const int spinId = f == TURN_FEED_TRANSFER ? 1236 : 1197 + f;
    auto *spin = dynamic_cast<wxSpinButton *>(controls_.controls[spinId]);
    // The feed index is captured by value, because the loop variable is gone when the arrow is
    // clicked.
    spin->Bind(wxEVT_SPIN_UP, [this, f](wxSpinEvent &) {
      if (!ReadControls()) return;
      model_.SpinFeed(f, true);
      UpdateControls();
    });
    spin->Bind(wxEVT_SPIN_DOWN, [this, f](wxSpinEvent &) {
      if (!ReadControls()) return;
      model_.SpinFeed(f, false);
      UpdateControls();
    });
  }
  auto *spindleSpin = dynamic_cast<wxSpinButton *>(controls_.controls[kSpindleSpinId]);
  spindleSpin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent &) {
    if (!ReadControls()) return;
    ++model_.spindleSpeed;
    UpdateControls();
  });
  spindleSpin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent &) {
    if (!ReadControls()) return;
    --model_.spindleSpeed;
    UpdateControls();
  });
  UpdateControls();
}

bool CFeedsSpeedsDlg::ReadControls() {
  double spindle = 0;
  if (!controls_.Read(kSpindleId, &spindle)) return controls_.Refuse(kSpindleId);
  // All boxes are parsed into locals first, so a bad number in the last box leaves the model
  // without half of the new values.
  double feeds[TURN_FEED_COUNT] = {};
  for (int f = 0; f < TURN_FEED_COUNT; ++f)
    if (!controls_.Read(kFeedIds[f], &feeds[f])) return controls_.Refuse(kFeedIds[f]);
  model_.spindleSpeed = long(spindle);
  // A box shows 15 digits, fewer than a double can need. A feed of 1/3 reads 0.333333333333333,
  // and parsing that would alter it slightly; while the text is still what the model prints, the
  // model's own value stays.
  for (int f = 0; f < TURN_FEED_COUNT; ++f)
    if (controls_.Edit(kFeedIds[f])->GetValue().utf8_string() != numtextString("%.15g", model_.feeds[f]))
      model_.feeds[f] = feeds[f];
  model_.useRapid = dynamic_cast<wxRadioButton *>(controls_.controls[kUseRapidId])->GetValue() ? 1 : 0;
  return true;
}

void CFeedsSpeedsDlg::UpdateControls() {
  controls_.Put(kSpindleId, numtextString("%ld", model_.spindleSpeed));
  for (int f = 0; f < TURN_FEED_COUNT; ++f) controls_.Put(kFeedIds[f], numtextString("%.15g", model_.feeds[f]));
  dynamic_cast<wxRadioButton *>(controls_.controls[model_.useRapid ? kUseRapidId : kSetTransferId])->SetValue(true);
}

void CFeedsSpeedsDlg::onOk(wxCommandEvent &) {
  if (!ReadControls()) return;
  model_.Ok(record_);
  EndModal(wxID_OK);
}

int EditFeedsSpeeds(wxWindow *parent, MopFeeds *record, int metric) {
  if (!record) return 0;
  // Copied before the dialog runs, because OK writes straight into the caller's record.
  const MopFeeds before = *record;
  CFeedsSpeedsDlg dialog(parent, record, metric);
  // OK without an edit can still count as a change: with a cut feed of 10 and a plunge feed of 0,
  // the substituted 20 is written and the record gets a stamp.
  if (dialog.ShowModal() != wxID_OK || !FeedsSpeedsRecordChanged(before, *record)) return 0;
  record->stamp = TRINextStamp();
  return 1;
}
