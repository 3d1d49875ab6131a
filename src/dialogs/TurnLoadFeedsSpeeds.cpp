/*
 * Drives a page that looks up cutting data in a table and copies the result into an operation's
 * feeds record. The numbers live in model_, and the boxes are only a rendering of it. OnInitPage
 * builds the controls and files them by id in controls_, and an empty map means there is no window
 * to read or fill. Choices, spins and the copy button first pull the typed texts into the model,
 * then act on it; choices and spins finish with putValues, which rewrites the boxes. While
 * filling_ is set, onSpeedText ignores text events.
 */
#include "dialogs/TurnLoadFeedsSpeeds.h"

#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/AppServices.h"
#include "app/CutPropertySheet.h"
#include "app/GuiHost.h"
#include "core/numtext.h"
#include "dialogs/FeedsSpeedsTable.h"

namespace {

constexpr int kDiameterUnitId = 1002, kSpeedUnitId = 1020, kFeedUnitId = 1028;
// The spin position is never read, since the handlers use only the direction of a click. The range
// just leaves room on both sides of the starting position.
constexpr int kSpinRange = 1000000;
constexpr int kFeedsCaption = 62025;   // "Feeds/Speeds"
const char *const kNotANumber = "Please enter a number.";

// putValues and the comparison in TransferDataFromWindow must format alike, so both go through
// this function. A different format in one of them would make untouched boxes look edited.
wxString numberText(double v) { return wxString::FromUTF8(numtextString("%.15g", v)); }

}  // namespace

CTurnLoadFeedsSpeeds::CTurnLoadFeedsSpeeds(const CFeedsSpeedsTable *table, int metric, double referenceDiameter,
                                           MopFeeds *record, CopyHook copied)
    : CPropertyPage(std::string(), "Load Feeds/Speeds"), table_(table), record_(record), copied_(std::move(copied)) {
  // The model has to be open before OnInitPage, which takes the preselected rows from it.
  model_.Open(table, metric, referenceDiameter);
}

// Finds the choices, edits, unit labels and copy button filed by OnInitPage, and gives null for
// other ids. The spin buttons are not filed.
wxWindow *CTurnLoadFeedsSpeeds::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

bool CTurnLoadFeedsSpeeds::OnInitPage() {
  auto *top = new wxBoxSizer(wxVERTICAL);
  auto *database = new wxStaticBoxSizer(wxVERTICAL, this, "Feeds/Speeds Database ");
  auto *choices = new wxFlexGridSizer(2, 3, 6);
  // The name lists are borrowed from the table; without a table the choices stay empty.
  const struct {
    int id;
    const char *label;
    const std::vector<std::string> *names;
    int chosen;
  } combos[] = {
      {LOAD_FEEDS_ID_TYPE, "Type", table_ ? &table_->Types() : nullptr, model_.type},
      {LOAD_FEEDS_ID_STOCK, "Stock Material", table_ ? &table_->StockMaterials() : nullptr, model_.stockMaterial},
      {LOAD_FEEDS_ID_TOOL, "Tool Material", table_ ? &table_->ToolMaterials() : nullptr, model_.toolMaterial},
  };
  for (const auto &c : combos) {
    choices->Add(new wxStaticText(database->GetStaticBox(), wxID_ANY, c.label), 0, wxALIGN_CENTER_VERTICAL);
    auto *choice = new wxChoice(database->GetStaticBox(), c.id, wxDefaultPosition, wxSize(180, -1));
    if (c.names)
      for (const std::string &n : *c.names) choice->Append(wxString::FromUTF8(n));
    // A negative index means the model has no choice for this row, so the box stays unselected.
    if (c.chosen >= 0) choice->SetSelection(c.chosen);
    choice->Bind(wxEVT_CHOICE, &CTurnLoadFeedsSpeeds::onChoice, this);
    controls_[c.id] = choice;
    choices->Add(choice);
  }
  database->Add(choices, 0, wxALL, 4);
  top->Add(database, 0, wxALL | wxEXPAND, 6);

  auto *values = new wxFlexGridSizer(4, 3, 4);
  // The last number of a row is the value index that onSpin hands to the model.
  const struct {
    const char *label;
    int editId, spinId, unitId, spinValue;
  } rows[] = {
      {"Reference Diameter", LOAD_FEEDS_ID_DIAMETER, 2141, kDiameterUnitId, 0},
      {"Surface Speed", LOAD_FEEDS_ID_SURFACE_SPEED, 1234, kSpeedUnitId, 1},
      {"Cut Feed Rate", LOAD_FEEDS_ID_CUT_FEED, 1233, kFeedUnitId, 2},
      {"Spindle Speed (S)", LOAD_FEEDS_ID_SPINDLE, 1232, 1021, 3},
  };
  for (const auto &r : rows) {
    values->Add(new wxStaticText(this, wxID_ANY, r.label), 0, wxALIGN_CENTER_VERTICAL);
    auto *edit = new wxTextCtrl(this, r.editId, wxString(), wxDefaultPosition, wxSize(110, -1));
    values->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
    auto *spin = new wxSpinButton(this, r.spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    spin->SetRange(-kSpinRange, kSpinRange);
    values->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
    auto *unit = new wxStaticText(this, r.unitId, r.unitId == 1021 ? "RPM" : "", wxDefaultPosition, wxSize(70, -1));
    values->Add(unit, 0, wxALIGN_CENTER_VERTICAL);
    controls_[r.editId] = edit;
    controls_[r.unitId] = unit;
    // Captured by value, because the handlers run long after the loop variable is gone.
    const int which = r.spinValue;
    spin->Bind(wxEVT_SPIN_UP, [this, which](wxSpinEvent &) { onSpin(which, true); });
    spin->Bind(wxEVT_SPIN_DOWN, [this, which](wxSpinEvent &) { onSpin(which, false); });
    // Only the diameter and the surface speed drive the spindle speed while the user types; the
    // other two edits are read when an action needs them.
    if (r.editId == LOAD_FEEDS_ID_DIAMETER || r.editId == LOAD_FEEDS_ID_SURFACE_SPEED) {
      edit->Bind(wxEVT_TEXT, &CTurnLoadFeedsSpeeds::onSpeedText, this);
      edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent &e) {
        // Lets the control's own focus handling go on.
        e.Skip();
        wxCommandEvent none;
        onSpeedText(none);
      });
    }
  }
  top->Add(values, 0, wxALL, 6);
  auto *copy = new wxButton(this, LOAD_FEEDS_ID_COPY, "Copy Computed Values");
  controls_[LOAD_FEEDS_ID_COPY] = copy;
  copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { CopyComputedValues(); });
  top->Add(copy, 0, wxALL, 6);
  SetSizerAndFit(top);
  putValues();
  return true;
}

void CTurnLoadFeedsSpeeds::putValues() {
  if (controls_.empty()) return;
  filling_ = true;
  dynamic_cast<wxTextCtrl *>(Control(LOAD_FEEDS_ID_DIAMETER))->ChangeValue(numberText(model_.referenceDiameter));
  dynamic_cast<wxTextCtrl *>(Control(LOAD_FEEDS_ID_SURFACE_SPEED))->ChangeValue(numberText(model_.surfaceSpeed));
  dynamic_cast<wxTextCtrl *>(Control(LOAD_FEEDS_ID_CUT_FEED))->ChangeValue(numberText(model_.cutFeed));
  // The spindle speed is shown without its fraction, so 1234.7 appears as 1234 while the model
  // keeps 1234.7.
  dynamic_cast<wxTextCtrl *>(Control(LOAD_FEEDS_ID_SPINDLE))
      ->ChangeValue(wxString::FromUTF8(numtextString("%d", int(model_.spindleSpeed))));
  Control(kDiameterUnitId)->SetLabel(wxString::FromUTF8(model_.diameterUnit));
  Control(kSpeedUnitId)->SetLabel(wxString::FromUTF8(model_.speedUnit));
  Control(kFeedUnitId)->SetLabel(wxString::FromUTF8(model_.feedUnit));
  filling_ = false;
  if (model_.modified)
    if (auto *sheet = dynamic_cast<COpSheet *>(wxGetTopLevelParent(this))) sheet->SetModified(this);
}

bool CTurnLoadFeedsSpeeds::TransferDataToWindow() {
  putValues();
  return true;
}

// Works in two passes: all four texts are parsed into a local array first, so a refused text
// leaves the model exactly as it was.
bool CTurnLoadFeedsSpeeds::TransferDataFromWindow() {
  if (controls_.empty()) return true;
  const int ids[] = {LOAD_FEEDS_ID_DIAMETER, LOAD_FEEDS_ID_SURFACE_SPEED, LOAD_FEEDS_ID_CUT_FEED, LOAD_FEEDS_ID_SPINDLE};
  double *targets[] = {&model_.referenceDiameter, &model_.surfaceSpeed, &model_.cutFeed, &model_.spindleSpeed};
  double read[4] = {};
  for (int i = 0; i < 4; ++i) {
    const std::string text = dynamic_cast<wxTextCtrl *>(Control(ids[i]))->GetValue().utf8_string();
    if (!numtextToDouble(text.c_str(), &read[i])) {
      AppMessageBox(kNotANumber, wxOK | wxICON_EXCLAMATION);
      Control(ids[i])->SetFocus();
      return false;
    }
  }
  // With 1234.7 shown as 1234, an untouched box keeps 1234.7, while a typed 1200 replaces it.
  for (int i = 0; i < 4; ++i)
    // A text this page wrote stands for the value it came from (no digits lost).
    if (dynamic_cast<wxTextCtrl *>(Control(ids[i]))->GetValue() !=
        (ids[i] == LOAD_FEEDS_ID_SPINDLE ? wxString::FromUTF8(numtextString("%d", int(*targets[i])))
                                         : numberText(*targets[i])))
      *targets[i] = read[i];
  return true;
}

void CTurnLoadFeedsSpeeds::OnOK() {
  if (TransferDataFromWindow()) model_.Apply(record_);
}

// The edits are read first so that the copy works from what is on screen. The hook is called even
// when the record did not change, with false as its flag.
void CTurnLoadFeedsSpeeds::CopyComputedValues() {
  if (!TransferDataFromWindow() || !record_) return;
  const bool changed = model_.CopyComputedValues(record_);
  if (copied_) copied_(record_, changed);
}

void CTurnLoadFeedsSpeeds::onChoice(wxCommandEvent &event) {
  // putValues below rewrites all four boxes, so typed text has to reach the model first or it
  // would be lost.
  if (!TransferDataFromWindow()) return;
  model_.Choose(event.GetId() == LOAD_FEEDS_ID_TYPE ? 0 : event.GetId() == LOAD_FEEDS_ID_STOCK ? 1 : 2,
                event.GetSelection());
  putValues();
}

// Rewrites the spindle box alone, leaving the texts being typed untouched. A spindle speed entered
// by hand is replaced at the next change of diameter or surface speed.
void CTurnLoadFeedsSpeeds::onSpeedText(wxCommandEvent &) {
  if (filling_ || controls_.empty()) return;
  double diameter = 0, speed = 0;
  // Waits until both texts are complete numbers.
  if (!numtextToDouble(dynamic_cast<wxTextCtrl *>(Control(LOAD_FEEDS_ID_DIAMETER))->GetValue().utf8_string().c_str(),
                       &diameter) ||
      !numtextToDouble(
          dynamic_cast<wxTextCtrl *>(Control(LOAD_FEEDS_ID_SURFACE_SPEED))->GetValue().utf8_string().c_str(), &speed))
    return;
  model_.referenceDiameter = diameter;
  model_.surfaceSpeed = speed;
  model_.UpdateSpindleSpeed();
  filling_ = true;
  dynamic_cast<wxTextCtrl *>(Control(LOAD_FEEDS_ID_SPINDLE))
      ->ChangeValue(wxString::FromUTF8(numtextString("%d", int(model_.spindleSpeed))));
  filling_ = false;
}

void CTurnLoadFeedsSpeeds::onSpin(int value, bool up) {
  if (!TransferDataFromWindow()) return;
  model_.Spin(value, up);
  putValues();
}

int ShowTurnLoadFeedsSpeeds(wxWindow *parent, const CFeedsSpeedsTable *table, int metric, double referenceDiameter,
                            MopFeeds *record, CTurnLoadFeedsSpeeds::CopyHook copied) {
  if (!table || !record) return 0;
  const std::string caption = AppString(kFeedsCaption);
  CCutPropertySheet sheet(wxString::FromUTF8(caption.empty() ? "Feeds/Speeds" : caption), parent);
  sheet.SetHelpId(LOAD_FEEDS_HELP_TOPIC);
  sheet.noApplyButton = true;
  sheet.AddPage(new CTurnLoadFeedsSpeeds(table, metric, referenceDiameter, record, std::move(copied)));
  // Leaving without OK returns 0 but does not take back values already copied with the button.
  return sheet.DoModal() == SHEET_GENERATE ? 1 : 0;
}
