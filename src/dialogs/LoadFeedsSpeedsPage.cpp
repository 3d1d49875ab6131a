/*
 * Shows a feeds and speeds calculator: three choices from the table plus a tool diameter and flute
 * count give the speeds and feeds. Each choice or spin event first reads the two edits into the
 * model, then changes the model, then rewrites the boxes through putValues. The model holds the
 * working values; the caller's record is touched only when the computed values are copied.
 */
#include "dialogs/LoadFeedsSpeedsPage.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/numtext.h"
#include "dialogs/FeedsSpeedsTable.h"

namespace {

// The ids double as the keys of controls_, where the edits, spins and choices are looked up again.
constexpr int kTypeId = 1091, kStockId = 1090, kToolId = 1089, kDiameterId = 1014, kDiameterSpinId = 1613;
constexpr int kFlutesId = 1019, kFlutesSpinId = 1018, kSpeedId = 1093, kFeedPerToothId = 1095, kCutFeedId = 1046;
constexpr int kSpindleId = 1094, kCopyId = 1470;
constexpr double kMaxToolDiameter = 1000000.0;
constexpr int kMaxFlutes = 100;

}  // namespace

// Milling Load Feeds/Speeds

CLoadFeedsSpeedsPage::CLoadFeedsSpeedsPage(const CFeedsSpeedsTable *table, int metric, double toolDiameter,
                                           int flutes, MopFeeds *record)
    : CPropertyPage(std::string(), "Load Feeds/Speeds"), table_(table), record_(record) {
  // The model must be open before OnInitPage, which takes the units and the first values from it.
  model_.Open(table, metric, toolDiameter, flutes);
}

bool CLoadFeedsSpeedsPage::OnInitPage() {
  auto *top = new wxBoxSizer(wxVERTICAL);
  auto *combos = new wxFlexGridSizer(2, 3, 6);
  // Combo is the number model_.Choose expects, so it has to stay matched to its list of names.
  // Without a table the names are null and the choices stay empty.
  const struct {
    int id, combo;
    const char *label;
    const std::vector<std::string> *names;
  } lists[] = {
      {kTypeId, 0, "Type", table_ ? &table_->Types() : nullptr},
      {kStockId, 1, "Stock Material", table_ ? &table_->StockMaterials() : nullptr},
      {kToolId, 2, "Tool Material", table_ ? &table_->ToolMaterials() : nullptr},
  };
  for (const auto &l : lists) {
    combos->Add(new wxStaticText(this, wxID_ANY, l.label), 0, wxALIGN_CENTER_VERTICAL);
    auto *choice = new wxChoice(this, l.id, wxDefaultPosition, wxSize(180, -1));
    if (l.names)
      for (const std::string &n : *l.names) choice->Append(wxString::FromUTF8(n));
    // An empty list has no entry 0 to select.
    if (choice->GetCount() > 0) choice->SetSelection(0);
    // Copied to a local so that the handler holds its own value; the list entry is gone once this
    // function returns.
    const int combo = l.combo;
    choice->Bind(wxEVT_CHOICE, [this, combo](wxCommandEvent &e) {
      // Reading first keeps a diameter or flute count that was typed but not yet taken; putValues
      // would otherwise overwrite it with the model's old value. A refused number ends the handler
      // before the model changes.
      if (!TransferDataFromWindow()) return;
      model_.Choose(combo, e.GetSelection());
      putValues();
    });
    controls_.controls[l.id] = choice;
    combos->Add(choice);
  }
  top->Add(combos, 0, wxALL, 6);
  const bool mm = model_.metric == 1;
  auto *grid = new wxFlexGridSizer(4, 3, 4);
  controls_.AddEdit(this, grid, "Tool Diameter", kDiameterId, kDiameterSpinId, mm ? "mm" : "in");
  controls_.AddEdit(this, grid, "Number of Flutes", kFlutesId, kFlutesSpinId, "");
  controls_.AddEdit(this, grid, "Surface Speed", kSpeedId, 0, mm ? "m/min" : "ft/min");
  controls_.AddEdit(this, grid, "Feed/Tooth", kFeedPerToothId, 0, mm ? "mm" : "in");
  controls_.AddEdit(this, grid, "Spindle Speed", kSpindleId, 0, "RPM");
  controls_.AddEdit(this, grid, "Cut Feed", kCutFeedId, 0, mm ? "mm/min" : "in/min");
  top->Add(grid, 0, wxALL, 6);
  // The spins exist only after the AddEdit calls above, and the map holds a more general pointer
  // type, hence the cast.
  auto *diameterSpin = dynamic_cast<wxSpinButton *>(controls_.controls[kDiameterSpinId]);
  diameterSpin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent &) {
    if (!TransferDataFromWindow()) return;
    model_.SpinDiameter(true);
    putValues();
  });
  diameterSpin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent &) {
    if (!TransferDataFromWindow()) return;
    model_.SpinDiameter(false);
    putValues();
  });
  auto *flutesSpin = dynamic_cast<wxSpinButton *>(controls_.controls[kFlutesSpinId]);
  flutesSpin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent &) {
    if (!TransferDataFromWindow()) return;
    model_.SpinFlutes(true);
    putValues();
  });
  flutesSpin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent &) {
    if (!TransferDataFromWindow()) return;
    model_.SpinFlutes(false);
    putValues();
  });
  auto *copy = new wxButton(this, kCopyId, "Copy Computed Values");
  copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { CopyComputedValues(); });
  top->Add(copy, 0, wxALL, 6);
  SetSizerAndFit(top);
  // Comes last, when the controls it fills have all been made.
  putValues();
  return true;
}

void CLoadFeedsSpeedsPage::putValues() {
  controls_.Put(kDiameterId, numtextString("%.15g", model_.toolDiameter));
  controls_.Put(kFlutesId, numtextString("%d", model_.flutes));
  controls_.Put(kSpeedId, numtextString("%.15g", model_.surfaceSpeed));
  controls_.Put(kFeedPerToothId, numtextString("%.15g", model_.feedPerTooth));
  // The fraction is cut off for display, not rounded: 1234.9 shows as 1234.
  controls_.Put(kSpindleId, numtextString("%d", int(model_.spindleSpeed)));
  controls_.Put(kCutFeedId, model_.CutFeedText());
}

// Only the diameter and the flute count are inputs; text in the other four boxes is not read and
// is replaced at the next putValues. Both numbers are read before either is stored, so a refusal
// leaves the model unchanged.
bool CLoadFeedsSpeedsPage::TransferDataFromWindow() {
  double diameter = 0, flutes = 0;
  if (!controls_.Read(kDiameterId, &diameter)) return controls_.Refuse(kDiameterId);
  if (!controls_.Read(kFlutesId, &flutes)) return controls_.Refuse(kFlutesId);
  // Out-of-range entries are pulled to the limits without a message: a diameter of -5 becomes 0.
  model_.toolDiameter = std::clamp(diameter, 0.0, kMaxToolDiameter);
  // The fraction is dropped before the limits apply: 3.9 gives 3, and 0.5 gives 0 and then 1.
  model_.flutes = std::clamp(int(flutes), 1, kMaxFlutes);
  // Brings the computed values in line with the new inputs; the boxes show them only after
  // putValues.
  model_.Compute();
  return true;
}

void CLoadFeedsSpeedsPage::CopyComputedValues() {
  // The edits are read first so that the copy reflects what is typed now; a refused number or a
  // null record ends here.
  if (!TransferDataFromWindow() || !record_) return;
  model_.CopyComputedValues(record_);
  // Gets the same record, already holding the copied values, so the order of these two calls
  // matters.
  EditFeedsSpeeds(this, record_, model_.metric);
}
