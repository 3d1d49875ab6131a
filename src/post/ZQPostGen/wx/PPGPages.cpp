#include "post/ZQPostGen/wx/PPGPages.h"

#include "post/ZQPostGen/PpgIds.h"
#include "post/ZQPostGen/PpgStrings.h"
#include "post/ZQPostGen/wx/PPGPropertySheet.h"
#include "post/ZQPostGen/wx/PpgValidators.h"
#include "post/ZQPostGen/wx/VariableListDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

using namespace ppgid;

namespace {

std::string linesForControl(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

void showText(wxWindow *control, const std::string &text) {
  auto *edit = wxDynamicCast(control, wxTextCtrl);
  if (!edit) return;
  const wxString shown = wxString::FromUTF8(edit->IsMultiLine() ? linesForControl(text) : text);
  if (edit->GetValue() != shown) edit->ChangeValue(shown);
}

}  // namespace

// ---- CPPGPage

bool CPPGPage::Load(wxWindow *book) {
  PpgLoadResources();
  if (!wxXmlResource::Get()->LoadPanel(this, book, std::to_string(topic()))) return false;
  BindControls();
  return true;
}

wxWindow *CPPGPage::Control(int id) const { return FindWindow(id); }

void CPPGPage::EnableControl(int id, bool on) {
  if (wxWindow *w = Control(id)) w->Enable(on);
  if (wxWindow *label = FindWindow("l" + std::to_string(id))) label->Enable(on);
}

void CPPGPage::Commit() { PpgCommitPage(this); }

void CPPGPage::Fill() {
  filling_ = true;
  PpgFillPage(this);
  ApplyRules();
  filling_ = false;
}

void CPPGPage::InitPage() {
  Fill();
  model_->initialised = 1;
}

void CPPGPage::SetActive() {
  model_->Activated();
  Fill();
}

bool CPPGPage::Validate() { return PpgValidatePage(this); }

bool CPPGPage::KillActive() { return Validate(); }

void CPPGPage::ChangeStep() {
  if (filling_ || !model_->initialised) return;
  Commit();
  AfterChange();
  model_->Changed();
  sheet_->PageChanged();
}

// ---- General

void CPPGeneral::BindControls() {
  PostGeneral &g = general_->values();
  PpgSheetUi *ui = sheet_;
  auto check = [this](int id) { return [this, id](const std::string &t) { return general_->Check(id, t); }; };
  const std::pair<int, std::string *> texts[] = {
      {kExtension, &g.Extension},         {kStartReadingChar, &g.StartReadingChar},
      {kStopReadingChar, &g.StopReadingChar}, {kPrefixLetter, &g.PrefixLetter},
      {kCommentStartChar, &g.CommentStartChar}, {kCommentEndChar, &g.CommentEndChar},
      {kAbsCode, &g.AbsCode},             {kIncCode, &g.IncCode},
      {kInchCode, &g.InchCode},           {kMetricCode, &g.MetricCode},
      {kUserDelimiter, &g.UserDefinedDelimiter}, {kEndBlockChar, &g.EndBlockCharacter}};
  for (const auto &[id, value] : texts) {
    if (wxWindow *w = Control(id)) w->SetValidator(CPpgValidator::Text(value, ui, check(id)));
  }
  const std::pair<int, int32_t *> ints[] = {
      {kIncrement, &g.Increment}, {kStartValue, &g.SequenceStartNo}, {kNumOfDigits, &g.LeadingZerosNumOfDigit}};
  for (const auto &[id, value] : ints) {
    if (wxWindow *w = Control(id)) w->SetValidator(CPpgValidator::Int(value, ui, check(id)));
  }
  const std::pair<int, int32_t *> flags[] = {
      {kUseSequenceNo, &g.UseSequencNo}, {kShowLeadingZeros, &g.ShowLeadingZeros}, {kCommentOutput, &g.CommentOutput},
      {kCommentSequence, &g.CommentSequenceMode}, {kPlusSign, &g.OutputPlusSign}, {kModalGCode, &g.ModalGCode},
      {kModalXYZ, &g.ModalXYZ}, {kModalFeedrate, &g.ModalFeedrate}, {kModalSpindle, &g.ModalSpindle}};
  for (const auto &[id, value] : flags) {
    if (wxWindow *w = Control(id)) w->SetValidator(CPpgValidator::Flag(value));
  }
  const std::tuple<int, int32_t *, int32_t> choices[] = {
      {kAbsolute, &g.Mode, 0},       {kIncremental, &g.Mode, 1},        {kInch, &g.Units, 0},
      {kMetric, &g.Units, 1},        {kDelimiterNone, &g.Delimiter, 0}, {kDelimiterSpace, &g.Delimiter, 1},
      {kDelimiterTabs, &g.Delimiter, 2}, {kDelimiterUser, &g.Delimiter, 3}};
  for (const auto &[id, value, choice] : choices) {
    if (wxWindow *w = Control(id)) w->SetValidator(CPpgValidator::Choice(value, choice));
  }
  for (const int spin : {kIncrementSpin, kStartValueSpin, kNumOfDigitsSpin}) {
    if (auto *s = wxDynamicCast(Control(spin), wxSpinButton)) s->SetRange(0, 32767);
  }

  for (const auto &[id, value] : texts) Bind(wxEVT_TEXT, &CPPGeneral::OnChange, this, id);
  for (const auto &[id, value] : ints) Bind(wxEVT_TEXT, &CPPGeneral::OnChange, this, id);
  for (const int id : {kUseSequenceNo, kShowLeadingZeros, kCommentOutput})
    Bind(wxEVT_CHECKBOX, &CPPGeneral::OnRule, this, id);
  for (const int id : {kCommentSequence, kPlusSign, kModalGCode, kModalXYZ, kModalFeedrate, kModalSpindle})
    Bind(wxEVT_CHECKBOX, &CPPGeneral::OnChange, this, id);
  for (const int id : {kAbsolute, kIncremental, kDelimiterNone, kDelimiterSpace, kDelimiterTabs, kDelimiterUser})
    Bind(wxEVT_RADIOBUTTON, &CPPGeneral::OnRule, this, id);
  for (const int id : {kInch, kMetric}) Bind(wxEVT_RADIOBUTTON, &CPPGeneral::OnUnits, this, id);
  for (const int id : {kIncrementSpin, kStartValueSpin, kNumOfDigitsSpin})
    Bind(wxEVT_SPIN, &CPPGeneral::OnSpin, this, id);
}

void CPPGeneral::ApplyRules() {
  for (const int id : {kPrefixLetter, kIncrement, kIncrementSpin, kStartValue, kStartValueSpin, kShowLeadingZeros,
                       kNumOfDigits, kNumOfDigitsSpin, kUserDelimiter, kAbsCode, kIncCode, kInchCode, kMetricCode,
                       kCommentStartChar, kCommentEndChar, kCommentSequence})
    EnableControl(id, general_->IsEnabled(id));
  // The spinners start where their edits stand.
  const PostGeneral &g = general_->values();
  const std::pair<int, int32_t> spins[] = {
      {kIncrementSpin, g.Increment}, {kStartValueSpin, g.SequenceStartNo}, {kNumOfDigitsSpin, g.LeadingZerosNumOfDigit}};
  for (const auto &[id, value] : spins) {
    if (auto *s = wxDynamicCast(Control(id), wxSpinButton)) s->SetValue(std::clamp<int32_t>(value, 0, 32767));
  }
}

void CPPGeneral::OnRule(wxCommandEvent &) {
  if (filling_) return;
  Commit();
  ApplyRules();
  ChangeStep();
}

void CPPGeneral::OnUnits(wxCommandEvent &event) {
  if (filling_) return;
  // The unit switch converts the Feed Rate limits; the choice is stored by the switch itself.
  PostGeneral &g = general_->values();
  const int32_t before = g.Units;
  Commit();
  g.Units = before;
  general_->SetUnits(event.GetId() == kMetric ? 1 : 0);
  ApplyRules();
  ChangeStep();
}

void CPPGeneral::OnChange(wxCommandEvent &) { ChangeStep(); }

void CPPGeneral::OnSpin(wxSpinEvent &event) {
  const int edit = event.GetId() == kIncrementSpin ? kIncrement : event.GetId() == kStartValueSpin ? kStartValue : kNumOfDigits;
  // The spinner writes its position into its edit, whose change counts.
  if (auto *t = wxDynamicCast(Control(edit), wxTextCtrl)) t->SetValue(std::to_string(event.GetPosition()));
}

// ---- Motion

void CPPMotion::BindControls() {
  PostMotion &m = motion_->values();
  PpgSheetUi *ui = sheet_;
  auto check = [this](int id) { return [this, id](const std::string &t) { return motion_->Check(id, t); }; };
  if (wxWindow *w = Control(kLinearCode)) w->SetValidator(CPpgValidator::Text(&m.LinearMotionCode, ui, check(kLinearCode)));
  if (wxWindow *w = Control(kRapidCode)) w->SetValidator(CPpgValidator::Text(&m.RapidMotionCode, ui, check(kRapidCode)));
  if (wxWindow *w = Control(kLinearBlock)) w->SetValidator(CPpgValidator::Text(&m.LinearBlock, ui));
  if (wxWindow *w = Control(kRapidBlock)) w->SetValidator(CPpgValidator::Text(&motion_->rapidBlock(), ui));
  const std::pair<int, double *> reals[] = {
      {kScaleX, &m.ScaleFactorX}, {kScaleY, &m.ScaleFactorY}, {kScaleZ, &m.ScaleFactorZ}};
  for (const auto &[id, value] : reals) {
    if (wxWindow *w = Control(id)) w->SetValidator(CPpgValidator::Real(value, ui, check(id)));
  }
  if (wxWindow *w = Control(kDecimalPlaces))
    w->SetValidator(CPpgValidator::Int(&m.NumOfDecimalPlaces, ui, check(kDecimalPlaces)));
  if (wxWindow *w = Control(kTrailingZeros)) w->SetValidator(CPpgValidator::Flag(&m.ShowMotionTrailingZeros));
  if (auto *s = wxDynamicCast(Control(kDecimalPlacesSpin), wxSpinButton)) s->SetRange(0, 32767);
  // The scale spinners have no range of their own: they only report steps.
  for (const int spin : {kScaleXSpin, kScaleYSpin, kScaleZSpin}) {
    if (auto *s = wxDynamicCast(Control(spin), wxSpinButton)) {
      s->SetRange(-1000, 1000);
      s->SetValue(0);
    }
  }

  for (const int id : {kLinearBlock, kRapidBlock}) {
    Bind(wxEVT_TEXT, &CPPMotion::OnBlockText, this, id);
    if (auto *edit = wxDynamicCast(Control(id), CVarEdit)) {
      edit->Bind(wxEVT_SET_FOCUS, &CPPMotion::OnBlockFocus, this);
      edit->Bind(wxEVT_KILL_FOCUS, &CPPMotion::OnBlockLeave, this);
      edit->onRightClick = [this](CVarEdit *e, const wxPoint &at) {
        sheet_->PlaceVariablesList(at.x, at.y);
        sheet_->RefreshVariablesList(e);
        sheet_->ShowVariablesList();
      };
    }
  }
  for (const int id : {kLinearCode, kRapidCode, kDecimalPlaces}) Bind(wxEVT_TEXT, &CPPMotion::OnChange, this, id);
  Bind(wxEVT_CHECKBOX, &CPPMotion::OnChange, this, kTrailingZeros);
  for (const int id : {kLinearDefault, kRapidDefault}) Bind(wxEVT_BUTTON, &CPPMotion::OnDefault, this, id);
  for (const int id : {kScaleXSpin, kScaleYSpin, kScaleZSpin}) {
    Bind(wxEVT_SPIN_UP, &CPPMotion::OnScaleSpin, this, id);
    Bind(wxEVT_SPIN_DOWN, &CPPMotion::OnScaleSpin, this, id);
  }
  Bind(wxEVT_SPIN, &CPPMotion::OnDigitsSpin, this, kDecimalPlacesSpin);
}

void CPPMotion::ApplyRules() {
  EnableControl(kTrailingZeros, motion_->IsEnabled(kTrailingZeros));
  if (auto *s = wxDynamicCast(Control(kDecimalPlacesSpin), wxSpinButton))
    s->SetValue(std::clamp<int32_t>(motion_->values().NumOfDecimalPlaces, 0, 32767));
}

void CPPMotion::AfterChange() {
  UpdateSample();
  EnableControl(kTrailingZeros, motion_->IsEnabled(kTrailingZeros));
}

void CPPMotion::InitPage() {
  CPPGPage::InitPage();
  UpdateSample();
}

void CPPMotion::SetActive() {
  CPPGPage::SetActive();
  UpdateSample();
}

bool CPPMotion::KillActive() {
  sheet_->HideVariablesList();
  return CPPGPage::KillActive();
}

void CPPMotion::UpdateSample() {
  Commit();
  showText(Control(kLinearSample), motion_->LinearSample());
  showText(Control(kRapidSample), motion_->RapidSample());
}

void CPPMotion::OnBlockText(wxCommandEvent &) {
  if (filling_) return;
  ChangeStep();
}

void CPPMotion::OnChange(wxCommandEvent &) { ChangeStep(); }

void CPPMotion::OnDefault(wxCommandEvent &event) {
  Commit();
  const int edit = event.GetId() == kLinearDefault ? kLinearBlock : kRapidBlock;
  if (edit == kLinearBlock) {
    motion_->LinearDefault();
  } else {
    motion_->RapidDefault();
  }
  if (wxValidator *v = Control(edit)->GetValidator()) v->TransferToWindow();
  UpdateSample();
  sheet_->PageChanged();
}

void CPPMotion::OnScaleSpin(wxSpinEvent &event) {
  Commit();
  // The up arrow reports a negative delta, which adds a step.
  motion_->Spin(event.GetId(), event.GetEventType() == wxEVT_SPIN_UP ? -1 : 1);
  const int edit = event.GetId() == kScaleXSpin ? kScaleX : event.GetId() == kScaleYSpin ? kScaleY : kScaleZ;
  if (wxValidator *v = Control(edit)->GetValidator()) v->TransferToWindow();
  UpdateSample();
  sheet_->PageChanged();
  // Keep the spinner away from its ends so that both arrows keep reporting.
  if (auto *s = wxDynamicCast(Control(event.GetId()), wxSpinButton)) s->SetValue(0);
  event.Veto();
}

void CPPMotion::OnDigitsSpin(wxSpinEvent &event) {
  if (auto *t = wxDynamicCast(Control(kDecimalPlaces), wxTextCtrl)) t->SetValue(std::to_string(event.GetPosition()));
}

void CPPMotion::OnBlockFocus(wxFocusEvent &event) {
  if (auto *edit = wxDynamicCast(event.GetEventObject(), CVarEdit)) {
    sheet_->RefreshVariablesList(edit);
    edit->SetInsertionPointEnd();
    edit->ShowPosition(edit->GetLastPosition());
  }
  event.Skip();
}

void CPPMotion::OnBlockLeave(wxFocusEvent &event) {
  Commit();
  event.Skip();
}

// ---- Variables

void CPPVariable::BindControls() {
  list_ = wxDynamicCast(Control(kVariableList), wxListCtrl);
  if (!list_) return;
  list_->SetBackgroundColour(wxColour(200, 200, 200));
  list_->SetForegroundColour(*wxBLACK);
  list_->InsertColumn(0, PpgString(149), wxLIST_FORMAT_LEFT, 250);
  list_->InsertColumn(1, PpgString(150), wxLIST_FORMAT_LEFT, 113);
}

void CPPVariable::SetActive() {
  CPPGPage::SetActive();
  FillList();
}

void CPPVariable::FillList() {
  if (!list_) return;
  list_->Freeze();
  list_->DeleteAllItems();
  long row = 0;
  for (const PpgListRow &r : variables_->Rows()) {
    const long at = list_->InsertItem(row, wxString::FromUTF8(r.first));
    if (at < 0) {
      sheet_->Message(PpgString(102));
      break;
    }
    list_->SetItem(at, 1, wxString::FromUTF8(r.second));
    ++row;
  }
  list_->Thaw();
}
