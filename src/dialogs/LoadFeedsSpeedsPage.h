#pragma once
// The milling "Load Feeds/Speeds" page (CLoadFeedsSpeedsPage), opened by no command: the table's
// three lists, tool diameter and flutes, the computed speeds and feeds; "Copy Computed Values"
// opens Set Feeds/Speeds on the record. A thin page over LoadFeedsSpeedsPageModel.

#include "app/ChildPropertyPage.h"
#include "dialogs/FeedsSpeedsDlg.h"

class CLoadFeedsSpeedsPage : public CPropertyPage {
public:
  CLoadFeedsSpeedsPage(const CFeedsSpeedsTable *table, int metric, double toolDiameter, int flutes, MopFeeds *record);
  LoadFeedsSpeedsPageModel &Model() { return model_; }
  FeedsControls &Controls() { return controls_; }
  bool OnInitPage() override;
  bool TransferDataFromWindow() override;
  void OnOK() override { model_.Apply(record_); }
  void CopyComputedValues();

private:
  void putValues();
  const CFeedsSpeedsTable *table_;
  MopFeeds *record_;
  LoadFeedsSpeedsPageModel model_;
  FeedsControls controls_;
};
