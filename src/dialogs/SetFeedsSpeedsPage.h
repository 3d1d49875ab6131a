#pragma once
// The feeds page with the ratios to the cut feed (CSetFeedsSpeedsPage), opened by no command: a
// changed ratio sets its feed. A thin page over SetFeedsSpeedsPageModel.

#include "app/ChildPropertyPage.h"
#include "dialogs/FeedsSpeedsDlg.h"

class CSetFeedsSpeedsPage : public CPropertyPage {
public:
  explicit CSetFeedsSpeedsPage(MopFeeds *record);
  SetFeedsSpeedsPageModel &Model() { return model_; }
  FeedsControls &Controls() { return controls_; }
  bool OnInitPage() override;
  bool TransferDataFromWindow() override;
  void OnOK() override { model_.Apply(record_); }
  // A ratio's text changed: its feed follows once the text is a number.
  void RatioChanged(int ratio);

private:
  MopFeeds *record_;
  SetFeedsSpeedsPageModel model_;
  FeedsControls controls_;
};
