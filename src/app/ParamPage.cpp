/*
 * Connects the controls of a property page to its field model, which holds the values. OnInitPage
 * finds the controls by name and binds them, and has to run before a transfer can reach them.
 * Clicks and list choices go to the model at once, while typed text waits for
 * TransferDataFromWindow, which a spin step, a checked focus loss and some picks call first.
 * Results return by two ways: TransferDataToWindow writes the edits, and UpdateControls lets the
 * model set the other controls through the page.
 */
#include "app/ParamPage.h"

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/CutPropertySheet.h"
#include "app/SheetPictures.h"
#include "host/host.h"

namespace {

// The spin buttons never reach an end of their own range: every step is vetoed and the
// member moves instead.
constexpr int kSpinRange = 1000000;
// The pick buttons' icon.
constexpr int kPickIconSize = 24;

// These three kinds are exchanged as text by the two transfer methods; the other kinds are skipped
// there.
bool isEdit(FieldKind kind) {
  return kind == FieldKind::DoubleEdit || kind == FieldKind::FloatEdit || kind == FieldKind::IntEdit;
}

wxBitmapBundle pictureBundle(int number, const wxSize &size) {
  const char *svg = SheetPictureSvg(number);
  if (svg == nullptr) return {};
  return wxBitmapBundle::FromSVG(svg, size);
}

}  // namespace

CParamPage::CParamPage(const std::string &templateName, const wxString &caption, std::vector<PageField> fields,
                       PageHooks hooks)
    : CPropertyPage(templateName, caption), model_(std::move(fields), std::move(hooks)) {}

// Before the window exists only the model is filled, and OnInitPage shows the values later.
void CParamPage::LoadParams(std::span<const RecordRef> records, int unitMode) {
  model_.Load(records, unitMode);
  if (GetHandle() != nullptr) {
    TransferDataToWindow();
    UpdateControls();
  }
}

// Gives null for a name the template lacks. Callers rely on this: a dynamic_cast of null is null
// again, so a missing control is passed over.
wxWindow *CParamPage::Control(const std::string &name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

bool CParamPage::OnInitPage() {
  const auto find = [this](const char *name) {
    if (name == nullptr) return;
    if (wxWindow *w = FindWindow(wxXmlResource::GetXRCID(name))) controls_[name] = w;
  };
  for (const PageField &f : model_.Fields()) {
    find(f.control);
    find(f.spin);
  }
  for (const PageField &f : model_.Fields()) {
    if (f.control == nullptr) continue;
    // The handlers capture this string by copy, as they run long after the loop's own variable is
    // gone.
    const std::string name = f.control;
    wxWindow *w = Control(name);
    if (w == nullptr) continue;
    switch (f.kind) {
      case FieldKind::Radio:
        w->Bind(wxEVT_RADIOBUTTON, [this, name](wxCommandEvent &) {
          model_.Click(name);
          UpdateControls();
        });
        break;
      case FieldKind::CheckFlag:
      case FieldKind::CheckBit:
        // The box has already toggled itself when this arrives; UpdateControls then sets it to the
        // state the model settled on.
        w->Bind(wxEVT_CHECKBOX, [this, name](wxCommandEvent &) {
          model_.Click(name);
          UpdateControls();
        });
        break;
      case FieldKind::List:
        w->Bind(wxEVT_CHOICE, [this, name](wxCommandEvent &event) {
          model_.SelectListIndex(name, event.GetSelection());
          UpdateControls();
        });
        break;
      case FieldKind::Pick:
        if (auto *button = dynamic_cast<wxButton *>(w)) {
          button->SetBitmap(pictureBundle(SHEET_PICTURE_PICK, wxSize(kPickIconSize, kPickIconSize)));
        }
        w->Bind(wxEVT_BUTTON, [this, name](wxCommandEvent &) { onPick(name); });
        break;
      default: break;
    }
    if (isEdit(f.kind) && f.checkOnFocusLoss) {
      w->Bind(wxEVT_KILL_FOCUS, [this, name](wxFocusEvent &event) {
        // Focus events have to be passed on, or the edit control misses its own handling of the
        // loss.
        event.Skip();
        onFocusLoss(name);
      });
      // Enter takes the text as leaving the edit does (the template gives the edit
      // wxTE_PROCESS_ENTER).
      w->Bind(wxEVT_TEXT_ENTER, [this, name](wxCommandEvent &) { onFocusLoss(name); });
    }
    if (f.spin == nullptr || !isEdit(f.kind)) continue;
    if (auto *spin = dynamic_cast<wxSpinButton *>(Control(f.spin))) {
      spin->SetRange(-kSpinRange, kSpinRange);
      spin->SetValue(0);
      spin->Bind(wxEVT_SPIN_UP, [this, name](wxSpinEvent &event) {
        // The veto keeps the button's position at 0, so it can step either way again and again.
        event.Veto();
        onSpin(name, true);
      });
      spin->Bind(wxEVT_SPIN_DOWN, [this, name](wxSpinEvent &event) {
        event.Veto();
        onSpin(name, false);
      });
    }
  }
  TransferDataToWindow();
  UpdateControls();
  return true;
}

bool CParamPage::TransferDataToWindow() {
  for (const PageField &f : model_.Fields()) {
    if (!isEdit(f.kind) || f.control == nullptr) continue;
    if (auto *text = dynamic_cast<wxTextCtrl *>(Control(f.control))) {
      const wxString shown = wxString::FromUTF8(model_.Text(f.control));
      // ChangeValue sends no text event, unlike SetValue. Equal text is left alone, which keeps
      // the caret and selection in place.
      if (text->GetValue() != shown) text->ChangeValue(shown);
    }
  }
  return CPropertyPage::TransferDataToWindow();
}

// Stops at the first text the model refuses. Fields before it are already stored in the model,
// those after it are not read, and refused_ remembers the edit for OnExchangeRefused.
bool CParamPage::TransferDataFromWindow() {
  refused_ = nullptr;
  for (const PageField &f : model_.Fields()) {
    if (!isEdit(f.kind) || f.control == nullptr) continue;
    auto *text = dynamic_cast<wxTextCtrl *>(Control(f.control));
    if (text == nullptr) continue;
    const std::string message = model_.ReadText(f.control, text->GetValue().utf8_string());
    // An empty message means the text was accepted.
    if (message.empty()) continue;
    ShowUserMessage(HOST_MESSAGE_WARNING, message.c_str());
    refused_ = text;
    text->SetFocus();
    text->SelectAll();
    return false;
  }
  return CPropertyPage::TransferDataFromWindow();
}

// Does nothing when the last transfer met no refused text, since each transfer starts by clearing
// refused_.
void CParamPage::OnExchangeRefused() {
  if (refused_ == nullptr) return;
  refused_->SetFocus();
  if (auto *text = dynamic_cast<wxTextCtrl *>(refused_)) text->SelectAll();
}

void CParamPage::UpdateControls() { model_.UpdateControls(this); }

void CParamPage::onSpin(const std::string &control, bool up) {
  // The typed texts first; a text that cannot be read stops the step.
  if (!TransferDataFromWindow()) return;
  // The edits are rewritten only when the step changed something.
  if (model_.Spin(control, up)) TransferDataToWindow();
}

void CParamPage::onFocusLoss(const std::string &control) {
  auto *text = dynamic_cast<wxTextCtrl *>(Control(control));
  if (text == nullptr || !model_.FocusLossChanges(control, text->GetValue().utf8_string())) return;
  if (!TransferDataFromWindow()) return;
  // The bound is applied after the typed text has reached the model, otherwise it would act on the
  // old value; the transfer back then shows the result.
  model_.ApplyBound(control);
  TransferDataToWindow();
  UpdateControls();
}

void CParamPage::onPick(const std::string &control) {
  const PageField *field = model_.Field(control);
  // Texts read here survive the pick: OnSheetRestored writes the model's values over the edits. A
  // refused text keeps the pick from starting.
  if (field != nullptr && field->exchangeBeforePick && !TransferDataFromWindow()) return;
  auto *sheet = dynamic_cast<CPickPropertySheet *>(wxGetTopLevelParent(this));
  if (sheet == nullptr) return;
  picks_.Begin(control, sheet->PickHost());
}

void CParamPage::OnSheetRestored() {
  if (picks_.Finish(&model_)) TransferDataToWindow();
}

void CParamPage::SetChecked(const char *control, bool checked) {
  wxWindow *w = Control(control);
  if (auto *radio = dynamic_cast<wxRadioButton *>(w)) {
    // A group has one checked button: checking it unchecks the others.
    if (checked && !radio->GetValue()) radio->SetValue(true);
  } else if (auto *check = dynamic_cast<wxCheckBox *>(w)) {
    if (check->GetValue() != checked) check->SetValue(checked);
  }
}

void CParamPage::EnableControl(const char *control, bool enabled) {
  if (wxWindow *w = Control(control)) w->Enable(enabled);
}

void CParamPage::ShowPicture(const char *control, int picture) {
  auto *bitmap = dynamic_cast<wxStaticBitmap *>(Control(control));
  if (bitmap == nullptr) return;
  // A control without a layout yet can report a width of 0 or 1, too small for a picture, so its
  // best size is used instead.
  const wxSize size = bitmap->GetSize().x > 1 ? bitmap->GetSize() : bitmap->GetBestSize();
  bitmap->SetBitmap(pictureBundle(picture, size));
  pictures_[control] = picture;
}

void CParamPage::FillList(const char *control, const std::vector<const char *> &items, int selected) {
  auto *choice = dynamic_cast<wxChoice *>(Control(control));
  if (choice == nullptr) return;
  // Equal entries are not refilled, because Clear() would drop the selection and redraw the list.
  bool same = int(choice->GetCount()) == int(items.size());
  for (std::size_t i = 0; same && i < items.size(); ++i) same = choice->GetString(unsigned(i)) == items[i];
  // With no items given, the present entries stay and just the selection may move.
  if (!same && !items.empty()) {
    choice->Clear();
    for (const char *item : items) choice->Append(wxString::FromUTF8(item));
  }
  // An index outside the list, such as -1, leaves the selection as it is. SetSelection sends no
  // choice event, so the model is not called back from here.
  if (selected >= 0 && selected < int(choice->GetCount())) choice->SetSelection(selected);
}

void CParamPage::SetModified() {
  if (auto *sheet = dynamic_cast<COpSheet *>(wxGetTopLevelParent(this))) sheet->SetModified(this);
}
