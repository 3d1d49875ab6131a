#pragma once
// The sheet's pages as thin panels over their page models: the XRC controls bound through
// validators, the events that run the models' rules.

#include "post/ZQPostGen/PpgPageModels.h"

#include <wx/panel.h>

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
  // One change by the user: counted, Save enabled.
  void ChangeStep();
  wxWindow *Control(int id) const;
  CPPGPropertySheet *sheet_;
  PpgPageModel *model_;
  bool filling_ = false;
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
