#pragma once
// The window of a turning operation page: controls from its template or made in code with the page's ids, texts
// through the page model, clicks, lists, arrows, sliders and picks handed to the model, the
// model's decisions shown. The sheets' pages derive from it.

#include "dialogs/TurnParamsSheet.h"

#include <map>
#include <string>
#include <tuple>

#include <wx/bmpbndl.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ChildPropertyPage.h"
#include "app/SheetPageEvents.h"
#include "app/SheetPictures.h"
#include "app/SheetPicturesTurning.h"
#include "app/SheetPick.h"
#include "app/SheetService.h"
#include "host/host.h"
#include "managers/MopRequest.h"

// A turning page's window: controls made in code with the page's ids, texts through the model,
// clicks, lists, arrows and picks handed to the model, the model's decisions shown.
class CTurnPage : public CChildPropertyPage, public SheetPageEvents {
public:
  // With a template name the controls come from that XRC panel and build() binds them; without
  // one build() makes them in a grid.
  explicit CTurnPage(const wxString &caption, const std::string &templateName = std::string())
      : CChildPropertyPage(templateName, caption), templated_(!templateName.empty()) {}
  ~CTurnPage() override { delete picker_; }
  CTurnPage(const CTurnPage &) = delete;
  CTurnPage &operator=(const CTurnPage &) = delete;

  bool OnInitPage() override {
    if (templated_) {
      build(nullptr);
      if (missing_) return false;
    } else {
      auto *sizer = new wxFlexGridSizer(3, 4, 8);
      build(sizer);
      SetSizer(sizer);
    }
    if (!CChildPropertyPage::OnInitPage()) return false;
    created();
    TransferDataToWindow();
    return true;
  }
  bool TransferDataToWindow() override {
    for (auto [id, window] : controls_)
      if (auto *text = dynamic_cast<wxTextCtrl *>(window)) {
        const wxString shown = wxString::FromUTF8(textOf(id));
        if (text->GetValue() != shown) text->ChangeValue(shown);
      } else if (auto *slider = dynamic_cast<wxSlider *>(window)) {
        const int position = sliderOf(id);
        if (position >= 0 && slider->GetValue() != position) slider->SetValue(position);
      }
    return true;
  }
  bool TransferDataFromWindow() override {
    refused_ = nullptr;
    const TurnExchange r = exchange([this](int id) {
      auto *text = dynamic_cast<wxTextCtrl *>(Control(id));
      return text != nullptr ? text->GetValue().utf8_string() : std::string("0");
    });
    if (!r.ok()) {
      ShowUserMessage(HOST_MESSAGE_WARNING, r.message.c_str());
      refused_ = Control(r.control);
      OnExchangeRefused();
      return false;
    }
    return CChildPropertyPage::TransferDataFromWindow();
  }
  void OnExchangeRefused() override {
    if (refused_ == nullptr) return;
    refused_->SetFocus();
    if (auto *text = dynamic_cast<wxTextCtrl *>(refused_)) text->SelectAll();
  }
  void OnSheetRestored() override {
    CViewInteractor *picker = picker_;
    picker_ = nullptr;
    const Point3 *first = nullptr, *second = nullptr;
    if (auto *point = dynamic_cast<SheetPointPicker *>(picker); point != nullptr && point->Clicked()) {
      first = &point->m_point;
    } else if (auto *line = dynamic_cast<CDialogLinePicker *>(picker); line != nullptr && line->m_clicks >= 2) {
      first = &line->m_first;
      second = &line->m_second;
    }
    restored(first, second);
    delete picker;
    TransferDataToWindow();
    refresh();
  }
  wxWindow *Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
  }
  int ShownPicture() const { return shownPicture_; }
  // Laid out by an XRC template rather than in code.
  bool Templated() const { return templated_; }
  // The model's decisions into the controls.
  virtual void refresh() = 0;
  // The page came to the front of its sheet.
  virtual void activated() {}

protected:
  virtual void build(wxFlexGridSizer *sizer) = 0;
  virtual void created() { refresh(); }
  virtual std::string textOf(int id) const = 0;
  virtual TurnExchange exchange(const TurnTextOf &textOf) = 0;
  virtual void clicked(int /*id*/) {}
  virtual void selected(int /*id*/, int /*index*/) {}
  virtual bool spin(int /*id*/, bool /*up*/) { return false; }
  // The sheet is back; the picked points when a pick ended (a one-point pick gives first only).
  virtual void restored(const Point3 * /*first*/, const Point3 * /*second*/) {}
  virtual CViewInteractor *makePicker(PickerDialog *host) { return new SheetPointPicker(0, host); }
  // The slider's position as the model holds it (-1: leave it).
  virtual int sliderOf(int /*id*/) const { return -1; }
  virtual void released(int /*id*/, int /*position*/) {}
  // An edit lost the focus after its texts were read; false when the page does not care.
  virtual bool left(int /*id*/) { return false; }

  // An edit with its arrows (spinId 0: none).
  void edit(wxFlexGridSizer *sizer, int id, const char *label, int spinId) {
    wxTextCtrl *text = nullptr;
    if (templated_) {
      text = adopt<wxTextCtrl>(id);
      if (text == nullptr) return;
    } else {
      sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(label)), 0, wxALIGN_CENTER_VERTICAL);
      text = new wxTextCtrl(this, id, wxEmptyString);
      add(id, text, sizer);
    }
    text->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent &e) {
      e.Skip();
      onLeave(id);
    });
    if (spinId == 0) {
      if (!templated_) sizer->AddSpacer(0);
      return;
    }
    wxSpinButton *arrows = templated_ ? adopt<wxSpinButton>(spinId)
                                      : new wxSpinButton(this, spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    if (arrows == nullptr) return;
    arrows->SetRange(-1000000, 1000000);
    arrows->Bind(wxEVT_SPIN_UP, [this, spinId](wxSpinEvent &e) { e.Veto(); onSpin(spinId, true); });
    arrows->Bind(wxEVT_SPIN_DOWN, [this, spinId](wxSpinEvent &e) { e.Veto(); onSpin(spinId, false); });
    controls_[spinId] = arrows;
    spinOf_[id] = spinId;
    if (!templated_) sizer->Add(arrows);
  }
  void radio(wxFlexGridSizer *sizer, int id, const char *label, bool first) {
    auto *r = templated_ ? adopt<wxRadioButton>(id)
                         : new wxRadioButton(this, id, wxString::FromUTF8(label), wxDefaultPosition, wxDefaultSize,
                                             first ? wxRB_GROUP : 0);
    if (r == nullptr) return;
    r->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent &) { onClick(id, true); });
    if (!templated_) cell(sizer, id, r);
  }
  void check(wxFlexGridSizer *sizer, int id, const char *label, bool exchangeFirst = true) {
    auto *c = templated_ ? adopt<wxCheckBox>(id) : new wxCheckBox(this, id, wxString::FromUTF8(label));
    if (c == nullptr) return;
    c->Bind(wxEVT_CHECKBOX, [this, id, exchangeFirst](wxCommandEvent &) { onClick(id, exchangeFirst); });
    if (!templated_) cell(sizer, id, c);
  }
  void choice(wxFlexGridSizer *sizer, int id, const char *label) {
    if (!templated_) sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(label)), 0, wxALIGN_CENTER_VERTICAL);
    auto *c = templated_ ? adopt<wxChoice>(id) : new wxChoice(this, id);
    if (c == nullptr) return;
    c->Bind(wxEVT_CHOICE, [this, id](wxCommandEvent &e) { selected(id, e.GetSelection()); TransferDataToWindow(); });
    if (templated_) return;
    add(id, c, sizer);
    sizer->AddSpacer(0);
  }
  // A slider from 0 to 10 with a tick at every step; its release goes to released().
  void slider(wxFlexGridSizer *sizer, int id) {
    auto *s = templated_ ? adopt<wxSlider>(id)
                         : new wxSlider(this, id, 0, 0, TurnCutControl::SLIDER_MAX, wxDefaultPosition,
                                        wxSize(160, -1), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    if (s == nullptr) return;
    s->SetRange(0, TurnCutControl::SLIDER_MAX);
    s->SetTickFreq(1);
    s->SetPageSize(1);
    const auto release = [this, id, s](wxScrollEvent &e) {
      e.Skip();
      if (!TransferDataFromWindow()) return;
      released(id, s->GetValue());
      TransferDataToWindow();
    };
    s->Bind(wxEVT_SCROLL_THUMBRELEASE, release);
    s->Bind(wxEVT_SCROLL_CHANGED, release);
    if (templated_) return;
    sizer->AddSpacer(0);
    add(id, s, sizer);
    sizer->AddSpacer(0);
  }
  void button(wxFlexGridSizer *sizer, int id, const char *label, int icon = SHEET_PICTURE_PICK) {
    auto *b = templated_ ? adopt<wxButton>(id) : new wxButton(this, id, wxString::FromUTF8(label));
    if (b == nullptr) return;
    if (const char *svg = SheetPictureSvg(icon)) b->SetBitmap(wxBitmapBundle::FromSVG(svg, wxSize(24, 24)));
    b->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { onPick(); });
    if (!templated_) cell(sizer, id, b);
  }
  void picture(wxFlexGridSizer *sizer, int id) {
    if (templated_) {
      adopt<wxStaticBitmap>(id);
      return;
    }
    cell(sizer, id, new wxStaticBitmap(this, id, wxBitmapBundle(), wxDefaultPosition, wxSize(160, 120)));
  }
  void frame(wxFlexGridSizer *sizer, int id) {
    auto *box = templated_ ? adopt<wxStaticBox>(id)
                           : new wxStaticBox(this, id, wxEmptyString, wxDefaultPosition, wxSize(360, 220));
    if (box == nullptr) return;
    box->Hide();
    if (templated_) return;
    sizer->Add(box);
    sizer->AddSpacer(0);
    sizer->AddSpacer(0);
  }
  // A named part of the template (a pane) shown or hidden; nothing for a page built in code.
  void showNamed(const char *name, bool on) {
    if (wxWindow *w = FindWindow(wxString::FromUTF8(name))) w->Show(on);
  }

  void setChecked(int id, bool on) {
    if (auto *r = dynamic_cast<wxRadioButton *>(Control(id))) {
      if (on && !r->GetValue()) r->SetValue(true);
    } else if (auto *c = dynamic_cast<wxCheckBox *>(Control(id))) {
      if (c->GetValue() != on) c->SetValue(on);
    }
  }
  void enable(int id, bool on) {
    if (wxWindow *w = Control(id)) w->Enable(on);
    auto it = spinOf_.find(id);
    if (it != spinOf_.end())
      if (wxWindow *w = Control(it->second)) w->Enable(on);
  }
  void show(int id, bool on) {
    if (wxWindow *w = Control(id)) w->Show(on);
    auto it = spinOf_.find(id);
    if (it != spinOf_.end())
      if (wxWindow *w = Control(it->second)) w->Show(on);
  }
  void fillList(int id, const std::vector<std::string> &items, int selection) {
    auto *c = dynamic_cast<wxChoice *>(Control(id));
    if (c == nullptr) return;
    if (c->GetCount() != items.size()) {
      c->Clear();
      for (const std::string &item : items) c->Append(wxString::FromUTF8(item));
    }
    if (selection >= 0 && selection < int(c->GetCount())) c->SetSelection(selection);
  }
  void showPicture(int id, int number) {
    auto *bitmap = dynamic_cast<wxStaticBitmap *>(Control(id));
    if (bitmap == nullptr || number == 0) return;
    shownPicture_ = number;
    if (const char *svg = SheetPictureSvg(number)) bitmap->SetBitmap(wxBitmapBundle::FromSVG(svg, wxSize(160, 120)));
  }
  void markModified() {
    if (auto *sheet = dynamic_cast<COpSheet *>(wxGetTopLevelParent(this))) sheet->SetModified(this);
  }
  CTurnParamsSheet *turnSheet() const { return dynamic_cast<CTurnParamsSheet *>(wxGetTopLevelParent(const_cast<CTurnPage *>(this))); }

private:
  // A control of the template by its number; a missing one fails the page.
  template <class T>
  T *adopt(int id) {
    auto *w = dynamic_cast<T *>(FindWindow(id));
    if (w == nullptr) {
      missing_ = true;
      return nullptr;
    }
    controls_[id] = w;
    return w;
  }
  void add(int id, wxWindow *window, wxFlexGridSizer *sizer) {
    controls_[id] = window;
    sizer->Add(window, 0, wxEXPAND);
  }
  void cell(wxFlexGridSizer *sizer, int id, wxWindow *window) {
    controls_[id] = window;
    sizer->Add(window);
    sizer->AddSpacer(0);
    sizer->AddSpacer(0);
  }
  void onClick(int id, bool exchangeFirst) {
    if (exchangeFirst && !TransferDataFromWindow()) return;
    clicked(id);
    refresh();
    TransferDataToWindow();
  }
  void onSpin(int spinId, bool up) {
    if (!TransferDataFromWindow()) return;
    if (spin(spinId, up)) TransferDataToWindow();
  }
  // Leaving an edit reads the texts quietly: a refused text is reported by the next exchange.
  void onLeave(int id) {
    CTurnParamsSheet *sheet = turnSheet();
    if (sheet == nullptr || sheet->IsBeingDeleted() || sheet->Closing() || !GetHandle()) return;
    const TurnExchange r = exchange([this](int control) {
      auto *text = dynamic_cast<wxTextCtrl *>(Control(control));
      return text != nullptr ? text->GetValue().utf8_string() : std::string("0");
    });
    if (!r.ok()) return;
    if (left(id)) TransferDataToWindow();
  }
  void onPick() {
    if (!TransferDataFromWindow()) return;
    auto *sheet = dynamic_cast<CPickPropertySheet *>(wxGetTopLevelParent(this));
    if (sheet == nullptr || !sheet->PickHost()->HasWindow()) return;
    delete picker_;
    picker_ = makePicker(sheet->PickHost());
  }

  bool templated_ = false;
  bool missing_ = false;
  std::map<int, wxWindow *> controls_;
  std::map<int, int> spinOf_;
  wxWindow *refused_ = nullptr;
  CViewInteractor *picker_ = nullptr;
  int shownPicture_ = 0;
};

// The operation pages of the finishing, follow-curve, grooving, threading and parting-off sheets.
CTurnPage *NewTurnFinishPage(TurnFinishPageModel *model);
CTurnPage *NewTurnFollowCurvePage(TurnFollowCurvePageModel *model);
// The groove roughing page takes the global page's approach from the sheet's pages on activation.
CTurnPage *NewTurnGrooveRoughPage(TurnSheetPages *pages);
CTurnPage *NewTurnGrooveFinishPage(TurnGrooveFinishPageModel *model);
CTurnPage *NewTurnThreadPage(TurnThreadPageModel *model);
CTurnPage *NewTurnThreadCutPage(TurnThreadCutPageModel *model);
CTurnPage *NewTurnPartOffPage(TurnPartOffPageModel *model);
