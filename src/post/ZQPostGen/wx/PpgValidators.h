#pragma once
// The pages' data exchange: each control gets a validator bound to one value the sheet holds.
// Validate reports a refused value with the framework's message and puts the focus back on the
// control; TransferFromWindow stores a value only when it passes its check.

#include <wx/validate.h>

#include <cstdint>
#include <functional>
#include <string>

class PpgSheetUi;

class CPpgValidator : public wxValidator {
 public:
  using Check = std::function<std::string(const std::string &)>;
  // A text (a block text keeps CR LF line ends in the value, LF in the control).
  static CPpgValidator Text(std::string *value, PpgSheetUi *ui, Check check = {});
  static CPpgValidator Int(int32_t *value, PpgSheetUi *ui, Check check);
  static CPpgValidator Real(double *value, PpgSheetUi *ui, Check check);
  // A check box: 1 or 0.
  static CPpgValidator Flag(int32_t *value);
  // One radio button of a choice: checked while the value equals choice.
  static CPpgValidator Choice(int32_t *value, int32_t choice);

  wxObject *Clone() const override { return new CPpgValidator(*this); }
  bool Validate(wxWindow *parent) override;
  bool TransferToWindow() override;
  bool TransferFromWindow() override;

  CPpgValidator(const CPpgValidator &) = default;

 private:
  enum class Kind { Text, Int, Real, Flag, Choice };
  CPpgValidator() = default;
  std::string ControlText() const;
  Kind kind_ = Kind::Text;
  std::string *text_ = nullptr;
  int32_t *int_ = nullptr;
  double *real_ = nullptr;
  int32_t choice_ = 0;
  PpgSheetUi *ui_ = nullptr;
  Check check_;
};

// Every validator under window (depth first, in child order).
void PpgForEachValidator(wxWindow *window, const std::function<bool(wxValidator *)> &fn);
// Checks every control under page; stops at the first refused one. True when all pass.
bool PpgValidatePage(wxWindow *page);
// Stores every value under page that passes its check; the others keep their value.
void PpgCommitPage(wxWindow *page);
void PpgFillPage(wxWindow *page);
