/*
 * Builds a page of labelled number edits in code and fills it from a model opened on the caller's
 * record. While the page is open, a changed ratio recalculates its feed; the other edits are read
 * together in TransferDataFromWindow. The record is written only by OnOK, which applies the model.
 */
#include "dialogs/SetFeedsSpeedsPage.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/numtext.h"

namespace {

// The four values, the three feeds and, beside them, their ratios.
constexpr int kSpeedId = 1093, kSpindleId = 1094, kFeedPerToothId = 1095, kCutFeedId = 1046;
// These three tables run in parallel: index r is the same feed in each of them and in the model's
// feeds and ratios.
const int kRatioFeedIds[3] = {1189, 1187, 1185};
const int kRatioIds[3] = {2189, 2187, 2185};
const char *const kRatioLabels[3] = {"Engage Feed", "Retract Feed", "Transfer Feed"};

}  // namespace

// Feeds with ratios

CSetFeedsSpeedsPage::CSetFeedsSpeedsPage(MopFeeds *record)
    : CPropertyPage(std::string(), "Set Feeds/Speeds"), record_(record) {
  // A null record opens the page on default values.
  model_.Open(record ? *record : MopFeeds{});
}

bool CSetFeedsSpeedsPage::OnInitPage() {
  auto *top = new wxBoxSizer(wxVERTICAL);
  auto *grid = new wxFlexGridSizer(4, 3, 4);
  controls_.AddEdit(this, grid, "Surface Speed", kSpeedId, 0, "");
  controls_.AddEdit(this, grid, "Spindle Speed", kSpindleId, 0, "RPM");
  controls_.AddEdit(this, grid, "Feed/Tooth", kFeedPerToothId, 0, "");
  controls_.AddEdit(this, grid, "Cut Feed", kCutFeedId, 0, "");
  for (int r = 0; r < 3; ++r) {
    controls_.AddEdit(this, grid, kRatioLabels[r], kRatioFeedIds[r], 0, "");
    wxTextCtrl *ratio = controls_.AddEdit(this, grid, "Ratio", kRatioIds[r], 0, "x Cut Feed");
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

// Takes the cut feed from its edit, so a value typed but not yet transferred counts. If either
// text is not a number, the model and the feed's edit stay as they are, which lets the user pass
// through half-typed text.
void CSetFeedsSpeedsPage::RatioChanged(int ratio) {
  double value = 0, cut = 0;
  if (!controls_.Read(kRatioIds[ratio], &value) || !controls_.Read(kCutFeedId, &cut)) return;
  model_.cutFeed = cut;
  model_.SetRatio(ratio, value);
  controls_.Put(kRatioFeedIds[ratio], model_.FeedText(ratio));
}

// Values go straight into the model, so a refusal leaves those before it already stored. Feed and
// ratio are each taken as typed; neither is recalculated from the other here.
bool CSetFeedsSpeedsPage::TransferDataFromWindow() {
  const int ids[] = {kSpeedId, kSpindleId, kFeedPerToothId, kCutFeedId};
  double *targets[] = {&model_.surfaceSpeed, &model_.spindleSpeed, &model_.feedPerTooth, &model_.cutFeed};
  for (int i = 0; i < 4; ++i)
    if (!controls_.Read(ids[i], targets[i])) return controls_.Refuse(ids[i]);
  for (int r = 0; r < 3; ++r) {
    if (!controls_.Read(kRatioFeedIds[r], &model_.feeds[r])) return controls_.Refuse(kRatioFeedIds[r]);
    if (!controls_.Read(kRatioIds[r], &model_.ratios[r])) return controls_.Refuse(kRatioIds[r]);
  }
  return true;
}
