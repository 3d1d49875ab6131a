#pragma once
// The window of a parameter page: an XRC template whose controls are bound by name to the rows
// of a ParamPageModel table. The panel holds no rule: edits show and read the members' text,
// spin buttons, radio buttons, check boxes, lists and pick buttons call the model, and the
// model's update drives the controls. A page of a later operation sheet is this class with its
// table (and hooks for the rules that depart from the pattern).

#include <map>
#include <span>
#include <string>
#include <vector>

#include "app/ChildPropertyPage.h"
#include "app/ParamPageModel.h"
#include "app/SheetPageEvents.h"
#include "app/SheetPick.h"

class CParamPage : public CPropertyPage, public PageControls, public SheetPageEvents {
public:
  CParamPage(const std::string &templateName, const wxString &caption, std::vector<PageField> fields,
             PageHooks hooks = {});

  ParamPageModel &Model() { return model_; }
  const ParamPageModel &Model() const { return model_; }
  // The copy routines of modeless sheets: members from the records (the window, when there is
  // one, shows them) and members into the records.
  void LoadParams(std::span<const RecordRef> records, int unitMode);
  void StoreParams(std::span<const RecordRef> records) { model_.Store(records); }

  // After the template is loaded: binds the controls, loads the pictures, shows the members.
  bool OnInitPage() override;
  // Edits show their members' text (C locale).
  bool TransferDataToWindow() override;
  // Edits into members in table order; the first that cannot be read shows its message, keeps
  // the focus and stops the exchange (false).
  bool TransferDataFromWindow() override;
  void UpdateControls();
  // A control of the template by its name (null when it has none).
  wxWindow *Control(const std::string &name) const;
  bool PickPending() const { return picks_.Pending(); }
  // The picture a picture control shows (0: none yet).
  int ShownPicture(const std::string &control) const {
    auto it = pictures_.find(control);
    return it == pictures_.end() ? 0 : it->second;
  }

  // The sheet is back after a pick.
  void OnSheetRestored() override;
  void OnExchangeRefused() override;

  // The model's update.
  void SetChecked(const char *control, bool checked) override;
  void EnableControl(const char *control, bool enabled) override;
  void ShowPicture(const char *control, int picture) override;
  void FillList(const char *control, const std::vector<const char *> &items, int selected) override;
  void SetModified() override;

private:
  void onSpin(const std::string &control, bool up);
  void onPick(const std::string &control);
  void onFocusLoss(const std::string &control);

  ParamPageModel model_;
  std::map<std::string, wxWindow *> controls_;
  std::map<std::string, int> pictures_;
  PagePicks picks_;
  wxWindow *refused_ = nullptr;
};
