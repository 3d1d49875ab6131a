/*
 * Moves values between the controls of a page and the variables they are bound to, with a check on
 * the way back. The factory methods tie a validator to a variable by pointer, and the kind chosen
 * there decides which control type and conversion the transfers use. PpgFillPage writes the
 * variables into the controls; PpgValidatePage checks them and, when all pass, stores them through
 * PpgCommitPage. These page functions share one recursive walk over the child windows.
 */
#include "post/ZQPostGen/wx/PpgValidators.h"

#include "post/ZQPostGen/PpgPageModels.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace {

std::string toControlLines(const std::string &value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // Drops a CR only when an LF follows: "a\r\nb" becomes "a\nb", while a lone CR stays in the
    // text.
    if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
    out.push_back(value[i]);
  }
  return out;
}

std::string fromControlLines(const std::string &text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out.push_back(c);
  }
  return out;
}

}  // namespace

// The validator stores the address, not the text, and Clone copies that address. The variable must
// therefore outlive the control that carries the validator.
CPpgValidator CPpgValidator::Text(std::string *value, PpgSheetUi *ui, Check check) {
  CPpgValidator v;
  v.kind_ = Kind::Text;
  v.text_ = value;
  v.ui_ = ui;
  v.check_ = std::move(check);
  return v;
}

CPpgValidator CPpgValidator::Int(int32_t *value, PpgSheetUi *ui, Check check) {
  CPpgValidator v;
  v.kind_ = Kind::Int;
  v.int_ = value;
  v.ui_ = ui;
  v.check_ = std::move(check);
  return v;
}

CPpgValidator CPpgValidator::Real(double *value, PpgSheetUi *ui, Check check) {
  CPpgValidator v;
  v.kind_ = Kind::Real;
  v.real_ = value;
  v.ui_ = ui;
  v.check_ = std::move(check);
  return v;
}

// Has no check and no ui, so Validate accepts it without looking at the control.
CPpgValidator CPpgValidator::Flag(int32_t *value) {
  CPpgValidator v;
  v.kind_ = Kind::Flag;
  v.int_ = value;
  return v;
}

CPpgValidator CPpgValidator::Choice(int32_t *value, int32_t choice) {
  CPpgValidator v;
  v.kind_ = Kind::Choice;
  v.int_ = value;
  v.choice_ = choice;
  return v;
}

std::string CPpgValidator::ControlText() const {
  auto *text = wxDynamicCast(GetWindow(), wxTextCtrl);
  return text ? text->GetValue().utf8_string() : std::string();
}

bool CPpgValidator::Validate(wxWindow *) {
  if (kind_ == Kind::Flag || kind_ == Kind::Choice || !check_) return true;
  wxWindow *control = GetWindow();
  // A disabled control cannot be corrected by the user, so its text does not block the page.
  // TransferFromWindow still applies the check and keeps the old value if it fails.
  if (!control || !control->IsEnabled()) return true;
  const std::string message = check_(ControlText());
  if (message.empty()) return true;
  if (ui_) ui_->Message(message);
  control->SetFocus();
  if (auto *text = wxDynamicCast(control, wxTextCtrl)) text->SelectAll();
  return false;
}

bool CPpgValidator::TransferToWindow() {
  wxWindow *control = GetWindow();
  switch (kind_) {
    case Kind::Text:
      if (auto *t = wxDynamicCast(control, wxTextCtrl)) {
        const wxString shown = wxString::FromUTF8(t->IsMultiLine() ? toControlLines(*text_) : *text_);
        // ChangeValue sends no text event, and equal text is not written again, so a refill leaves
        // an unchanged control alone.
        if (t->GetValue() != shown) t->ChangeValue(shown);
      }
      return true;
    case Kind::Int:
      if (auto *t = wxDynamicCast(control, wxTextCtrl)) {
        const wxString shown = wxString::FromUTF8(std::to_string(*int_));
        if (t->GetValue() != shown) t->ChangeValue(shown);
      }
      return true;
    case Kind::Real:
      if (auto *t = wxDynamicCast(control, wxTextCtrl)) {
        const wxString shown = wxString::FromUTF8(PpgFormatReal(*real_));
        if (t->GetValue() != shown) t->ChangeValue(shown);
      }
      return true;
    case Kind::Flag:
      if (auto *c = wxDynamicCast(control, wxCheckBox)) c->SetValue(*int_ != 0);
      return true;
    case Kind::Choice:
      if (auto *r = wxDynamicCast(control, wxRadioButton)) {
        // Only the matching button is set; wx then clears the others of its group. A value that
        // matches no button leaves the group as it stands.
        if (*int_ == choice_) r->SetValue(true);
      }
      return true;
  }
  return true;
}

bool CPpgValidator::TransferFromWindow() {
  wxWindow *control = GetWindow();
  switch (kind_) {
    case Kind::Text: {
      auto *t = wxDynamicCast(control, wxTextCtrl);
      if (!t) return true;
      const std::string text = ControlText();
      if (check_ && !check_(text).empty()) return false;
      *text_ = t->IsMultiLine() ? fromControlLines(text) : text;
      return true;
    }
    case Kind::Int: {
      int value = 0;
      const std::string text = ControlText();
      if (check_ && !check_(text).empty()) return false;
      // The check is optional and may accept text that is no number, so the conversion is tested
      // too. It writes to a local, which keeps the bound value intact on failure.
      if (!PpgCheckInt(text, INT32_MIN, INT32_MAX, &value).empty()) return false;
      *int_ = value;
      return true;
    }
    case Kind::Real: {
      double value = 0;
      const std::string text = ControlText();
      if (check_ && !check_(text).empty()) return false;
      if (!PpgCheckReal(text, &value).empty()) return false;
      *real_ = value;
      return true;
    }
    case Kind::Flag:
      if (auto *c = wxDynamicCast(control, wxCheckBox)) *int_ = c->GetValue() ? 1 : 0;
      return true;
    case Kind::Choice:
      if (auto *r = wxDynamicCast(control, wxRadioButton)) {
        // The buttons of a group can share one variable, so a button that is not pressed must not
        // write to it.
        if (r->GetValue()) *int_ = choice_;
      }
      return true;
  }
  return true;
}

// The walk starts at the children: a validator on window itself is not visited. When fn returns
// false, the false passes up through each level of the recursion and ends the whole walk.
void PpgForEachValidator(wxWindow *window, const std::function<bool(wxValidator *)> &fn) {
  struct Walk {
    const std::function<bool(wxValidator *)> &fn;
    bool operator()(wxWindow *w) const {
      for (wxWindow *child : w->GetChildren()) {
        // A dialog or frame owned by the page is a window of its own, not part of the page's data.
        if (child->IsTopLevel()) continue;
        if (wxValidator *v = child->GetValidator()) {
          if (!fn(v)) return false;
        }
        if (!(*this)(child)) return false;
      }
      return true;
    }
  };
  Walk{fn}(window);
}

bool PpgValidatePage(wxWindow *page) {
  bool ok = true;
  PpgForEachValidator(page, [&](wxValidator *v) {
    ok = v->Validate(page);
    return ok;
  });
  // Storing waits until every control has passed, so a refused page changes none of its values.
  if (ok) PpgCommitPage(page);
  return ok;
}

void PpgCommitPage(wxWindow *page) {
  PpgForEachValidator(page, [](wxValidator *v) {
    // The result is ignored on purpose of the walk: a refused value is skipped and the controls
    // after it are still stored.
    v->TransferFromWindow();
    return true;
  });
}

void PpgFillPage(wxWindow *page) {
  PpgForEachValidator(page, [](wxValidator *v) {
    v->TransferToWindow();
    return true;
  });
}
