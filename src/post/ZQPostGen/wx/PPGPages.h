#pragma once
// The sheet's pages as thin panels over their page models: the XRC controls bound through
// validators, the events that run the models' rules.

#include "post/ZQPostGen/PpgPageModels.h"

#include <wx/panel.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CPPGPropertySheet;
class CVarEdit;
class wxListCtrl;
class wxSpinEvent;

class CPPGPage : public wxPanel {
 public:
  CPPGPage(CPPGPropertySheet *sheet, PpgPageModel *model) : sheet_(sheet), model_(model) {}
  // Loads the page's template (named by its dialog number) into the sheet's book.
  bool Load(wxWindow *book);
  int topic() const { return model_->topic(); }
  PpgPageModel *model() const { return model_; }
  // The controls from the values, the enable rules, the first samples; then the page counts changes.
  virtual void InitPage();
  // The page became active / is being left. Leaving fails when a value is refused.
  virtual void SetActive();
  virtual bool KillActive();
  // The controls from the values (the page's rules applied again).
  virtual void Fill();
  // Every value that passes its check goes to the sheet's values.
  void Commit();
  // Checks every control (the first refused one gets the message and the focus), then commits.
  bool Validate() override;

 protected:
  virtual void BindControls() = 0;
  virtual void ApplyRules() {}
  // The page's own refresh after a counted change.
  virtual void AfterChange() {}
  // Enables control id and its label.
  void EnableControl(int id, bool on);
  // A block or macro edit: focus makes it the variables list's target with the caret at the end,
  // a right click brings the list up at the pointer; leave runs when the focus goes.
  void BindVarEdit(int id, std::function<void()> leave = {});
  // The edit's text (a multi-line edit's lines end in CR LF) and showing a text without an event.
  std::string EditText(int id) const;
  void ShowText(int id, const std::string &text);
  // A check of an edit that no validator holds: the message and the focus when refused.
  bool CheckEdit(int id, const std::string &message);
  // A spinner that writes its position into its edit.
  void BindSpinToEdit(int spin, int edit, int low, int high);
  // The spinner positions follow their edits' values.
  void PlaceSpinners();
  // One change by the user: counted, Save enabled.
  void ChangeStep();
  wxWindow *Control(int id) const;
  CPPGPropertySheet *sheet_;
  PpgPageModel *model_;
  bool filling_ = false;

 private:
  std::vector<std::pair<int, int>> spinEdits_;  // spinner, edit
};

class CPPGeneral : public CPPGPage {
 public:
  CPPGeneral(CPPGPropertySheet *sheet, PpgGeneralModel *model) : CPPGPage(sheet, model), general_(model) {}

 protected:
  void BindControls() override;
  void ApplyRules() override;

 private:
  void OnRule(wxCommandEvent &);
  void OnUnits(wxCommandEvent &);
  void OnChange(wxCommandEvent &);
  void OnSpin(wxSpinEvent &);
  PpgGeneralModel *general_;
};

class CPPMotion : public CPPGPage {
 public:
  CPPMotion(CPPGPropertySheet *sheet, PpgMotionModel *model) : CPPGPage(sheet, model), motion_(model) {}
  void InitPage() override;
  void SetActive() override;
  bool KillActive() override;
  void UpdateSample();

 protected:
  void BindControls() override;
  void ApplyRules() override;
  void AfterChange() override;

 private:
  void OnBlockText(wxCommandEvent &);
  void OnChange(wxCommandEvent &);
  void OnDefault(wxCommandEvent &);
  void OnScaleSpin(wxSpinEvent &);
  void OnDigitsSpin(wxSpinEvent &);
  void OnBlockFocus(wxFocusEvent &);
  void OnBlockLeave(wxFocusEvent &);
  PpgMotionModel *motion_;
};

class CPPVariable : public CPPGPage {
 public:
  CPPVariable(CPPGPropertySheet *sheet, PpgVariablesModel *model) : CPPGPage(sheet, model), variables_(model) {}
  void SetActive() override;
  void FillList();
  wxListCtrl *list() const { return list_; }

 protected:
  void BindControls() override;

 private:
  PpgVariablesModel *variables_;
  wxListCtrl *list_ = nullptr;
};

class CPPCircle : public CPPGPage {
 public:
  CPPCircle(CPPGPropertySheet *sheet, PpgCircleModel *model) : CPPGPage(sheet, model), circle_(model) {}
  void InitPage() override;
  // Leaves the help topic and the variables list alone; the first showing selects plane XY.
  void SetActive() override;
  wxListCtrl *planes() const { return planes_; }

 protected:
  void BindControls() override;
  void ApplyRules() override;
  void AfterChange() override;

 private:
  void UpdateSample();
  void ShowPlane();
  void OnChange(wxCommandEvent &) { ChangeStep(); }
  void OnFormat(wxCommandEvent &);
  void OnChoice(wxCommandEvent &);
  void OnPlaneRow(int row);
  void OnDefault(wxCommandEvent &);
  PpgCircleModel *circle_;
  wxListCtrl *planes_ = nullptr;
  bool shown_ = false;
};

class CPPHelixSpiral : public CPPGPage {
 public:
  CPPHelixSpiral(CPPGPropertySheet *sheet, PpgHelixSpiralModel *model) : CPPGPage(sheet, model), helix_(model) {}
  void InitPage() override;
  // Leaves the help topic, the variables list and the sample alone.
  void SetActive() override {}
  bool Validate() override;
  wxListCtrl *types() const { return types_; }
  wxListCtrl *planes() const { return planes_; }
  // The selection step: both lists read, the selected type's codes and block shown, the sample.
  void SelectionStep();

 protected:
  void BindControls() override;

 private:
  void OnEdited(wxCommandEvent &);
  void OnDefault(wxCommandEvent &);
  PpgHelixSpiralModel *helix_;
  wxListCtrl *types_ = nullptr;
  wxListCtrl *planes_ = nullptr;
};

// Spindle and Feed Rate: codes, a one-line block with its default and sample, the number edits.
class CPPSpindle : public CPPGPage {
 public:
  CPPSpindle(CPPGPropertySheet *sheet, PpgSpindleModel *model) : CPPGPage(sheet, model), spindle_(model) {}
  void InitPage() override;
  void SetActive() override;
  bool KillActive() override;

 protected:
  void BindControls() override;
  void ApplyRules() override;
  void AfterChange() override;

 private:
  void UpdateSample();
  void OnDefault(wxCommandEvent &);
  void OnScaleSpin(wxSpinEvent &);
  PpgSpindleModel *spindle_;
};

class CPPFeedRate : public CPPGPage {
 public:
  CPPFeedRate(CPPGPropertySheet *sheet, PpgFeedRateModel *model) : CPPGPage(sheet, model), feed_(model) {}
  void InitPage() override;
  void SetActive() override;
  bool KillActive() override;

 protected:
  void BindControls() override;
  void ApplyRules() override;
  void AfterChange() override;

 private:
  void UpdateSample();
  void OnDefault(wxCommandEvent &);
  void OnScaleSpin(wxSpinEvent &);
  PpgFeedRateModel *feed_;
};

class CPPMiscellaneous : public CPPGPage {
 public:
  CPPMiscellaneous(CPPGPropertySheet *sheet, PpgMiscModel *model) : CPPGPage(sheet, model), misc_(model) {}

 protected:
  void BindControls() override;
  void ApplyRules() override;

 private:
  PpgMiscModel *misc_;
};

class CPPStartEnd : public CPPGPage {
 public:
  CPPStartEnd(CPPGPropertySheet *sheet, PpgStartEndModel *model) : CPPGPage(sheet, model), startEnd_(model) {}
  bool KillActive() override;

 protected:
  void BindControls() override;

 private:
  PpgStartEndModel *startEnd_;
};

class CPPToolChange : public CPPGPage {
 public:
  CPPToolChange(CPPGPropertySheet *sheet, PpgToolChangeModel *model) : CPPGPage(sheet, model), toolChange_(model) {}
  bool KillActive() override;

 protected:
  void BindControls() override;

 private:
  PpgToolChangeModel *toolChange_;
};

class CPP4AxisMotion : public CPPGPage {
 public:
  CPP4AxisMotion(CPPGPropertySheet *sheet, PpgRotaryModel *model) : CPPGPage(sheet, model), rotary_(model) {}
  void InitPage() override;
  void SetActive() override;
  bool KillActive() override;

 protected:
  void BindControls() override;
  void ApplyRules() override;
  void AfterChange() override;

 private:
  void UpdateSample();
  void OnDefault(wxCommandEvent &);
  void OnScaleSpin(wxSpinEvent &);
  PpgRotaryModel *rotary_;
};

class CPPCycles : public CPPGPage {
 public:
  CPPCycles(CPPGPropertySheet *sheet, PpgCyclesModel *model) : CPPGPage(sheet, model), cycles_(model) {}
  void InitPage() override;
  // Leaves the help topic alone.
  void SetActive() override {}
  bool Validate() override;
  // The selection step: the combo box's entry becomes the selected cycle, its code and text shown.
  void SelectionStep();

 protected:
  void BindControls() override;

 private:
  void ChangeCycle();
  void ShowCycle();
  PpgCyclesModel *cycles_;
};
