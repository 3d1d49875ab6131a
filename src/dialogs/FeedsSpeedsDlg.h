#pragma once
// The feeds windows that no command opens: "Set Feeds/Speeds" (CFeedsSpeedsDlg), the milling
// "Load Feeds/Speeds" page (CLoadFeedsSpeedsPage), the feeds page with the ratios to the cut feed
// (CSetFeedsSpeedsPage) and the milling tool page (CCutTool). Each is a thin window over its model
// in FeedsSpeedsDialogs.h or TurnToolInfo.h.

#include <map>
#include <string>

#include <wx/dialog.h>

#include "app/ChildPropertyPage.h"
#include "dialogs/FeedsSpeedsDialogs.h"
#include "dialogs/TurnToolInfo.h"

class wxListBox;
class wxStaticText;
class wxTextCtrl;

// Text boxes by control id, read and written in the C locale.
class FeedsControls {
public:
  wxTextCtrl *Edit(int id) const;
  // False at a text that is not a number.
  bool Read(int id, double *value) const;
  void Put(int id, const std::string &text);
  std::map<int, wxWindow *> controls;
};

class CFeedsSpeedsDlg : public wxDialog {
public:
  CFeedsSpeedsDlg(wxWindow *parent, MopFeeds *record, int metric);
  FeedsSpeedsDlgModel &Model() { return model_; }
  FeedsControls &Controls() { return controls_; }
  bool ReadControls();
  void UpdateControls();

private:
  void onOk(wxCommandEvent &event);
  MopFeeds *record_;
  FeedsSpeedsDlgModel model_;
  FeedsControls controls_;
};

// The document's procedure over Set Feeds/Speeds: 1 when OK changed the record (it then has a new
// stamp and hint 55 is due), else 0.
int EditFeedsSpeeds(wxWindow *parent, MopFeeds *record, int metric);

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

class CCutTool : public CPropertyPage {
public:
  explicit CCutTool(const std::vector<const ToolRef *> &millingTools);
  CutToolPageModel &Model() { return model_; }
  bool OnInitPage() override;
  wxListBox *List() const { return list_; }
  // The list's selection changed.
  void ShowSelected();

private:
  CutToolPageModel model_;
  wxListBox *list_ = nullptr;
  std::map<int, wxStaticText *> texts_;
};
