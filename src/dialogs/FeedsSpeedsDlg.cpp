#include "dialogs/FeedsSpeedsDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/GuiHost.h"
#include "core/TRI.h"
#include "core/numtext.h"
#include "dialogs/FeedsSpeedsTable.h"

namespace {

const char *const kNotANumber = "Please enter a number.";
constexpr int kSpinRange = 1000000;

// CFeedsSpeedsDlg's controls.
constexpr int kSpindleId = 1094, kSpindleSpinId = 1232, kUseRapidId = 1048, kSetTransferId = 1006;
const int kFeedIds[TURN_FEED_COUNT] = {1196, 1194, 1189, 1046, 1187, 1188, 1185};
const char *const kFeedLabels[TURN_FEED_COUNT] = {"Plunge Feed", "Approach Feed", "Engage Feed", "Cut Feed",
                                                  "Retract Feed", "Departure Feed", "Transfer Feed"};

// CLoadFeedsSpeedsPage's controls.
constexpr int kTypeId = 1091, kStockId = 1090, kToolId = 1089, kDiameterId = 1014, kDiameterSpinId = 1613;
constexpr int kFlutesId = 1019, kFlutesSpinId = 1018, kSpeedId = 1093, kFeedPerToothId = 1095, kCutFeedId = 1046;
constexpr int kCopyId = 1470;

// CSetFeedsSpeedsPage's controls: the three feeds and, beside them, their ratios.
const int kRatioFeedIds[3] = {1189, 1187, 1185};
const int kRatioIds[3] = {2189, 2187, 2185};
const char *const kRatioLabels[3] = {"Engage Feed", "Retract Feed", "Transfer Feed"};

// CCutTool's controls.
constexpr int kToolListId = 1045;
const int kToolTextIds[6] = {1078, 1079, 1080, 1081, 1085, 1082};

wxString fromUtf8(const std::string &text) { return wxString::FromUTF8(text); }

// A caption, a text box and, with a spin id, arrows; the text box is kept by id.
wxTextCtrl *addEdit(wxWindow *parent, wxFlexGridSizer *grid, FeedsControls *controls, const char *label, int id,
                    int spinId, const char *unit) {
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto *edit = new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(110, -1));
  grid->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
  if (spinId) {
    auto *spin = new wxSpinButton(parent, spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    spin->SetRange(-kSpinRange, kSpinRange);
    controls->controls[spinId] = spin;
    grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
  } else {
    grid->AddSpacer(1);
  }
  grid->Add(new wxStaticText(parent, wxID_ANY, unit), 0, wxALIGN_CENTER_VERTICAL);
  controls->controls[id] = edit;
  return edit;
}

bool refuse(const FeedsControls &c, int id) {
  AppMessageBox(kNotANumber, wxOK | wxICON_EXCLAMATION);
  if (wxTextCtrl *e = c.Edit(id)) e->SetFocus();
  return false;
}

}  // namespace

wxTextCtrl *FeedsControls::Edit(int id) const {
  const auto it = controls.find(id);
  return it == controls.end() ? nullptr : dynamic_cast<wxTextCtrl *>(it->second);
}

bool FeedsControls::Read(int id, double *value) const {
  wxTextCtrl *e = Edit(id);
  return e && numtextToDouble(e->GetValue().utf8_string().c_str(), value);
}

void FeedsControls::Put(int id, const std::string &text) {
  if (wxTextCtrl *e = Edit(id)) e->ChangeValue(fromUtf8(text));
}

// ---------------------------------------------------------------------------------------------
// Set Feeds/Speeds

CFeedsSpeedsDlg::CFeedsSpeedsDlg(wxWindow *parent, MopFeeds *record, int metric)
    : wxDialog(parent, wxID_ANY, "Set Feeds/Speeds"), record_(record) {
  model_.Open(record ? *record : MopFeeds{}, metric);
  auto *top = new wxBoxSizer(wxVERTICAL);
  auto *grid = new wxFlexGridSizer(4, 3, 4);
  addEdit(this, grid, &controls_, "Spindle Speed", kSpindleId, kSpindleSpinId, "RPM");
  const std::string unit = model_.FeedUnit();
  for (int f = 0; f < TURN_FEED_COUNT; ++f)
    addEdit(this, grid, &controls_, kFeedLabels[f], kFeedIds[f], f == TURN_FEED_TRANSFER ? 1236 : 1197 + f,
            unit.c_str());
  top->Add(grid, 0, wxALL, 6);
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
  Bind(wxEVT_BUTTON, &CFeedsSpeedsDlg::onOk, this, wxID_OK);
  for (int f = 0; f < TURN_FEED_COUNT; ++f) {
    const int spinId = f == TURN_FEED_TRANSFER ? 1236 : 1197 + f;
    auto *spin = dynamic_cast<wxSpinButton *>(controls_.controls[spinId]);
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
  if (!controls_.Read(kSpindleId, &spindle)) return refuse(controls_, kSpindleId);
  double feeds[TURN_FEED_COUNT] = {};
  for (int f = 0; f < TURN_FEED_COUNT; ++f)
    if (!controls_.Read(kFeedIds[f], &feeds[f])) return refuse(controls_, kFeedIds[f]);
  model_.spindleSpeed = long(spindle);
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
  const MopFeeds before = *record;
  CFeedsSpeedsDlg dialog(parent, record, metric);
  if (dialog.ShowModal() != wxID_OK || !FeedsSpeedsRecordChanged(before, *record)) return 0;
  record->stamp = TRINextStamp();
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Milling Load Feeds/Speeds

CLoadFeedsSpeedsPage::CLoadFeedsSpeedsPage(const CFeedsSpeedsTable *table, int metric, double toolDiameter,
                                           int flutes, MopFeeds *record)
    : CPropertyPage(std::string(), "Load Feeds/Speeds"), table_(table), record_(record) {
  model_.Open(table, metric, toolDiameter, flutes);
}

bool CLoadFeedsSpeedsPage::OnInitPage() {
  auto *top = new wxBoxSizer(wxVERTICAL);
  auto *combos = new wxFlexGridSizer(2, 3, 6);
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
      for (const std::string &n : *l.names) choice->Append(fromUtf8(n));
    if (choice->GetCount() > 0) choice->SetSelection(0);
    const int combo = l.combo;
    choice->Bind(wxEVT_CHOICE, [this, combo](wxCommandEvent &e) {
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
  addEdit(this, grid, &controls_, "Tool Diameter", kDiameterId, kDiameterSpinId, mm ? "mm" : "in");
  addEdit(this, grid, &controls_, "Number of Flutes", kFlutesId, kFlutesSpinId, "");
  addEdit(this, grid, &controls_, "Surface Speed", kSpeedId, 0, mm ? "m/min" : "ft/min");
  addEdit(this, grid, &controls_, "Feed/Tooth", kFeedPerToothId, 0, mm ? "mm" : "in");
  addEdit(this, grid, &controls_, "Spindle Speed", kSpindleId, 0, "RPM");
  addEdit(this, grid, &controls_, "Cut Feed", kCutFeedId, 0, mm ? "mm/min" : "in/min");
  top->Add(grid, 0, wxALL, 6);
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
  putValues();
  return true;
}

void CLoadFeedsSpeedsPage::putValues() {
  controls_.Put(kDiameterId, numtextString("%.15g", model_.toolDiameter));
  controls_.Put(kFlutesId, numtextString("%d", model_.flutes));
  controls_.Put(kSpeedId, numtextString("%.15g", model_.surfaceSpeed));
  controls_.Put(kFeedPerToothId, numtextString("%.15g", model_.feedPerTooth));
  controls_.Put(kSpindleId, numtextString("%d", int(model_.spindleSpeed)));
  controls_.Put(kCutFeedId, model_.CutFeedText());
}

bool CLoadFeedsSpeedsPage::TransferDataFromWindow() {
  double diameter = 0, flutes = 0;
  if (!controls_.Read(kDiameterId, &diameter)) return refuse(controls_, kDiameterId);
  if (!controls_.Read(kFlutesId, &flutes)) return refuse(controls_, kFlutesId);
  model_.toolDiameter = std::clamp(diameter, 0.0, 1000000.0);
  model_.flutes = std::clamp(int(flutes), 1, 100);
  model_.Compute();
  return true;
}

void CLoadFeedsSpeedsPage::CopyComputedValues() {
  if (!TransferDataFromWindow() || !record_) return;
  model_.CopyComputedValues(record_);
  EditFeedsSpeeds(this, record_, model_.metric);
}

// ---------------------------------------------------------------------------------------------
// Feeds with ratios

CSetFeedsSpeedsPage::CSetFeedsSpeedsPage(MopFeeds *record)
    : CPropertyPage(std::string(), "Set Feeds/Speeds"), record_(record) {
  model_.Open(record ? *record : MopFeeds{});
}

bool CSetFeedsSpeedsPage::OnInitPage() {
  auto *top = new wxBoxSizer(wxVERTICAL);
  auto *grid = new wxFlexGridSizer(4, 3, 4);
  addEdit(this, grid, &controls_, "Surface Speed", kSpeedId, 0, "");
  addEdit(this, grid, &controls_, "Spindle Speed", kSpindleId, 0, "RPM");
  addEdit(this, grid, &controls_, "Feed/Tooth", kFeedPerToothId, 0, "");
  addEdit(this, grid, &controls_, "Cut Feed", kCutFeedId, 0, "");
  for (int r = 0; r < 3; ++r) {
    addEdit(this, grid, &controls_, kRatioLabels[r], kRatioFeedIds[r], 0, "");
    wxTextCtrl *ratio = addEdit(this, grid, &controls_, "Ratio", kRatioIds[r], 0, "x Cut Feed");
    ratio->Bind(wxEVT_TEXT, [this, r](wxCommandEvent &) { RatioChanged(r); });
  }
  top->Add(grid, 0, wxALL, 6);
  SetSizerAndFit(top);
  controls_.Put(kSpeedId, numtextString("%.15g", model_.surfaceSpeed));
  controls_.Put(kSpindleId, numtextString("%.15g", model_.spindleSpeed));
  controls_.Put(kFeedPerToothId, numtextString("%.15g", model_.feedPerTooth));
  controls_.Put(kCutFeedId, numtextString("%.15g", model_.cutFeed));
  for (int r = 0; r < 3; ++r) {
    controls_.Put(kRatioFeedIds[r], model_.FeedText(r));
    controls_.Put(kRatioIds[r], numtextString("%.15g", model_.ratios[r]));
  }
  return true;
}

void CSetFeedsSpeedsPage::RatioChanged(int ratio) {
  double value = 0, cut = 0;
  if (!controls_.Read(kRatioIds[ratio], &value) || !controls_.Read(kCutFeedId, &cut)) return;
  model_.cutFeed = cut;
  model_.SetRatio(ratio, value);
  controls_.Put(kRatioFeedIds[ratio], model_.FeedText(ratio));
}

bool CSetFeedsSpeedsPage::TransferDataFromWindow() {
  const int ids[] = {kSpeedId, kSpindleId, kFeedPerToothId, kCutFeedId};
  double *targets[] = {&model_.surfaceSpeed, &model_.spindleSpeed, &model_.feedPerTooth, &model_.cutFeed};
  for (int i = 0; i < 4; ++i)
    if (!controls_.Read(ids[i], targets[i])) return refuse(controls_, ids[i]);
  for (int r = 0; r < 3; ++r) {
    if (!controls_.Read(kRatioFeedIds[r], &model_.feeds[r])) return refuse(controls_, kRatioFeedIds[r]);
    if (!controls_.Read(kRatioIds[r], &model_.ratios[r])) return refuse(controls_, kRatioIds[r]);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Milling tool page

CCutTool::CCutTool(const std::vector<const ToolRef *> &millingTools) : CPropertyPage(std::string(), "Tool") {
  model_.Open(millingTools);
}

bool CCutTool::OnInitPage() {
  auto *top = new wxBoxSizer(wxHORIZONTAL);
  list_ = new wxListBox(this, kToolListId, wxDefaultPosition, wxSize(160, 200));
  for (const std::string &n : model_.names) list_->Append(fromUtf8(n));
  if (model_.selected >= 0) list_->SetSelection(model_.selected);
  list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &) { ShowSelected(); });
  top->Add(list_, 1, wxEXPAND | wxALL, 6);
  auto *values = new wxBoxSizer(wxVERTICAL);
  for (int id : kToolTextIds) {
    texts_[id] = new wxStaticText(this, id, wxString(), wxDefaultPosition, wxSize(140, -1));
    values->Add(texts_[id], 0, wxALL, 3);
  }
  top->Add(values, 0, wxALL, 6);
  SetSizerAndFit(top);
  ShowSelected();
  return true;
}

void CCutTool::ShowSelected() {
  if (list_ && list_->GetSelection() != wxNOT_FOUND) model_.Select(list_->GetSelection());
  const std::string *shown[] = {&model_.name,       &model_.radius,      &model_.cornerRadius,
                                &model_.taperAngle, &model_.fluteLength, &model_.toolLength};
  for (int i = 0; i < 6; ++i)
    if (texts_.count(kToolTextIds[i])) texts_[kToolTextIds[i]]->SetLabel(fromUtf8(*shown[i]));
}
