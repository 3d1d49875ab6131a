/*
 * Connects the controls of the editor's pages to the values held by their models. Load builds a
 * page from its XML panel and calls BindControls, which attaches validators and event handlers.
 * Showing a page runs Fill, which puts the values into the controls while filling_ is set, so that
 * the events this causes are not taken for edits. An edit goes the other way: ChangeStep commits
 * the page, lets it renew its samples and enabled states, then tells the model and the sheet.
 * Texts that depend on a selected plane, type or cycle have no validator and are carried between
 * edit and model by hand.
 */
#include "post/ZQPostGen/wx/PPGPages.h"

#include "post/ZQPostGen/PpgIds.h"
#include "post/ZQPostGen/PpgStrings.h"
#include "post/ZQPostGen/wx/PPGPropertySheet.h"
#include "post/ZQPostGen/wx/PpgValidators.h"
#include "post/ZQPostGen/wx/VariableListDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <initializer_list>
#include <tuple>

using namespace ppgid;

namespace {

// Drops the '\r' of each "\r\n" pair, so "a\r\nb" becomes "a\nb"; a '\r' that no '\n' follows is
// kept. EditText does the reverse when the text is read back.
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
  // ChangeValue sends no wxEVT_TEXT, so showing a text does not count as an edit. An equal text is
  // left alone because setting it would move the caret and drop the selection.
  if (edit->GetValue() != shown) edit->ChangeValue(shown);
}

}  // namespace

// ---- CPPGPage

bool CPPGPage::Load(wxWindow *book) {
  PpgLoadResources();
  // The panel is found by the topic number written in decimal. When it cannot be loaded nothing is
  // bound and the caller gets false.
  if (!wxXmlResource::Get()->LoadPanel(this, book, std::to_string(topic()))) return false;
  // Must come after the panel is loaded: BindControls looks its controls up by id and skips those
  // it does not find, so earlier it would bind next to nothing without any error.
  BindControls();
  return true;
}

// Null when the page has no window with this id, which is why the binding code tests the result
// before using it.
wxWindow *CPPGPage::Control(int id) const { return FindWindow(id); }

// A control's label is found by name, "l" followed by the id: the label of control 12 is "l12".
// Either of the two may be missing.
void CPPGPage::EnableControl(int id, bool on) {
  if (wxWindow *w = Control(id)) w->Enable(on);
  if (wxWindow *label = FindWindow("l" + std::to_string(id))) label->Enable(on);
}

// Stores what the controls show into the values behind their validators. Handlers call it before
// they change the model, so that the change starts from what the user has just typed. Edits
// without a validator are not covered.
void CPPGPage::Commit() { PpgCommitPage(this); }

// Ties an edit to the variables list. The optional leave runs when the edit loses the focus,
// except during a fill. A control that is not a CVarEdit is passed over.
void CPPGPage::BindVarEdit(int id, std::function<void()> leave) {
  auto *edit = wxDynamicCast(Control(id), CVarEdit);
  if (!edit) return;
  // Taking the focus makes this edit the one handed to the variables list, and puts the caret at
  // the end, so that an inserted name is appended unless the user moves the caret.
  edit->Bind(wxEVT_SET_FOCUS, [this, edit](wxFocusEvent &event) {
    sheet_->RefreshVariablesList(edit);
    edit->SetInsertionPointEnd();
    edit->ShowPosition(edit->GetLastPosition());
    // The native control needs the focus event as well; without Skip its own focus handling would
    // not run.
    event.Skip();
  });
  if (leave) {
    edit->Bind(wxEVT_KILL_FOCUS, [this, leave](wxFocusEvent &event) {
      if (!filling_) leave();
      event.Skip();
    });
  }
  // The list is placed and handed the edit before it is shown, so that it comes up at the click
  // with its edit already set.
  edit->onRightClick = [this](CVarEdit *e, const wxPoint &at) {
    sheet_->PlaceVariablesList(at.x, at.y);
    sheet_->RefreshVariablesList(e);
    sheet_->ShowVariablesList();
  };
}

// Reads an edit in the form the values use: a multi-line edit's "\n" becomes "\r\n", a single line
// is returned as it is. A missing or other control gives an empty string.
std::string CPPGPage::EditText(int id) const {
  auto *edit = wxDynamicCast(Control(id), wxTextCtrl);
  if (!edit) return {};
  const std::string text = edit->GetValue().utf8_string();
  if (!edit->IsMultiLine()) return text;
  std::string out;
  // Leaves an eighth of slack for the added '\r' characters: 80 bytes reserve 90. More line breaks
  // than that only cost a reallocation.
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out.push_back(c);
  }
  return out;
}

void CPPGPage::ShowText(int id, const std::string &text) { showText(Control(id), text); }

// An empty message means the value is good. Otherwise the message is shown and the whole edit is
// selected for retyping; the false result lets callers chain checks with && and stop at the first
// bad one.
bool CPPGPage::CheckEdit(int id, const std::string &message) {
  if (message.empty()) return true;
  sheet_->Message(message);
  if (auto *edit = wxDynamicCast(Control(id), wxTextCtrl)) {
    edit->SetFocus();
    edit->SelectAll();
  }
  return false;
}

// Couples a spinner to a number edit in one direction, from arrows to text. The other direction,
// placing the spinner by the edit's number, is left to PlaceSpinners, which works through the
// pairs remembered here.
void CPPGPage::BindSpinToEdit(int spin, int edit, int low, int high) {
  auto *button = wxDynamicCast(Control(spin), wxSpinButton);
  if (!button) return;
  button->SetRange(low, high);
  spinEdits_.emplace_back(spin, edit);
  Bind(
      wxEVT_SPIN,
      [this, edit](wxSpinEvent &event) {
        // SetValue, unlike ChangeValue, sends wxEVT_TEXT, so a spinner step reaches the page's
        // change handler just as typing does.
        if (auto *t = wxDynamicCast(Control(edit), wxTextCtrl)) t->SetValue(std::to_string(event.GetPosition()));
      },
      spin);
}

void CPPGPage::PlaceSpinners() {
  for (const auto &[spin, edit] : spinEdits_) {
    auto *button = wxDynamicCast(Control(spin), wxSpinButton);
    double value = 0;
    // A text that is not a number leaves the spinner where it stands.
    if (!button || !PpgCheckReal(EditText(edit), &value).empty()) continue;
    // The fraction is cut off and the range kept: with limits 0 to 32767, 2.7 places the spinner
    // at 2 and 40000 at 32767. The edit keeps its own text.
    button->SetValue(int(std::clamp<double>(value, button->GetMin(), button->GetMax())));
  }
}

// The order matters: PlaceSpinners reads the edits, so they have to be filled first. filling_
// covers all three steps, and it is a plain flag that does not nest: a step called from here that
// clears it would end the protection early.
void CPPGPage::Fill() {
  filling_ = true;
  PpgFillPage(this);
  ApplyRules();
  PlaceSpinners();
  filling_ = false;
}

void CPPGPage::InitPage() {
  Fill();
  // Set after the fill, because ChangeStep ignores changes as long as this is zero.
  model_->initialised = 1;
}

void CPPGPage::SetActive() {
  // The model hears of the activation before the fill, so that any value it adjusts is already the
  // one shown.
  model_->Activated();
  Fill();
}

bool CPPGPage::Validate() { return PpgValidatePage(this); }

bool CPPGPage::KillActive() { return Validate(); }

// The common path of an edit. The commit comes first because AfterChange works out samples and
// enabled states from the stored values; the model and the sheet are told last, when the page is
// consistent again. Changes made by a fill, or before the page is initialised, are ignored.
void CPPGPage::ChangeStep() {
  if (filling_ || !model_->initialised) return;
  Commit();
  AfterChange();
  model_->Changed();
  sheet_->PageChanged();
}

// ---- General

void CPPGeneral::BindControls() {
  // The validators below get pointers into these values, so the object must stay at the same
  // address for as long as the page uses them.
  PostGeneral &g = general_->values();
  PpgSheetUi *ui = sheet_;
  // Makes a checker for one control. The id is captured by value because the checker is called
  // long after this function has returned.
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
  // Radio buttons of one group share a value and differ in the number they stand for:
  // kDelimiterTabs goes with Delimiter 2, kDelimiterUser with 3.
  const std::tuple<int, int32_t *, int32_t> choices[] = {
      {kAbsolute, &g.Mode, 0},       {kIncremental, &g.Mode, 1},        {kInch, &g.Units, 0},
      {kMetric, &g.Units, 1},        {kDelimiterNone, &g.Delimiter, 0}, {kDelimiterSpace, &g.Delimiter, 1},
      {kDelimiterTabs, &g.Delimiter, 2}, {kDelimiterUser, &g.Delimiter, 3}};
  for (const auto &[id, value, choice] : choices) {
    if (wxWindow *w = Control(id)) w->SetValidator(CPpgValidator::Choice(value, choice));
  }
  // ApplyRules clamps the positions to the same limits, so the two places have to change together.
  for (const int spin : {kIncrementSpin, kStartValueSpin, kNumOfDigitsSpin}) {
    if (auto *s = wxDynamicCast(Control(spin), wxSpinButton)) s->SetRange(0, 32767);
  }

  // Command events climb from a control to its parent, so binding on the page with the control's
  // id is enough.
  for (const auto &[id, value] : texts) Bind(wxEVT_TEXT, &CPPGeneral::OnChange, this, id);
  for (const auto &[id, value] : ints) Bind(wxEVT_TEXT, &CPPGeneral::OnChange, this, id);
  // These boxes go through OnRule because the enabled state of other controls is renewed after
  // them; the boxes in the next loop merely record a change.
  for (const int id : {kUseSequenceNo, kShowLeadingZeros, kCommentOutput})
    Bind(wxEVT_CHECKBOX, &CPPGeneral::OnRule, this, id);
  for (const int id : {kCommentSequence, kPlusSign, kModalGCode, kModalXYZ, kModalFeedrate, kModalSpindle})
    Bind(wxEVT_CHECKBOX, &CPPGeneral::OnChange, this, id);
  for (const int id : {kAbsolute, kIncremental, kDelimiterNone, kDelimiterSpace, kDelimiterTabs, kDelimiterUser})
    Bind(wxEVT_RADIOBUTTON, &CPPGeneral::OnRule, this, id);
  // The unit buttons need a handler of their own, since switching units also converts numbers.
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
    // Clamps the arrows' position and not the value: a stored 40000 stays 40000 while the spinner
    // stands at 32767.
    if (auto *s = wxDynamicCast(Control(id), wxSpinButton)) s->SetValue(std::clamp<int32_t>(value, 0, 32767));
  }
}

void CPPGeneral::OnRule(wxCommandEvent &) {
  if (filling_) return;
  // IsEnabled answers from the stored values, so the click has to be committed before the rules
  // are applied. ChangeStep commits once more, which changes nothing by then.
  Commit();
  ApplyRules();
  ChangeStep();
}

void CPPGeneral::OnUnits(wxCommandEvent &event) {
  if (filling_) return;
  // The unit switch converts the Feed Rate limits; the choice is stored by the switch itself.
  PostGeneral &g = general_->values();
  // Commit also stores the clicked unit through its validator, so the old one is put back for
  // SetUnits to see a real switch. From inch to metric: before is 0, Commit makes it 1, it returns
  // to 0, and SetUnits(1) does the change.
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
  // The two blocks are passed without a checker, unlike the codes above. rapidBlock() is bound by
  // its address, so it must go on referring to the same string.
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
    // The same wiring as BindVarEdit, except that leaving the edit commits without looking at
    // filling_.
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
    // The scale spinners are bound to the up and down events, which tell the direction and can be
    // vetoed. The decimals spinner uses wxEVT_SPIN because there the position itself is the value.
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

// Renews the samples and the trailing zeros box but not the decimals spinner, which ApplyRules
// places at the next Fill.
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

// The variables list is hidden before the check, so it is gone even when the page then fails
// validation.
bool CPPMotion::KillActive() {
  sheet_->HideVariablesList();
  return CPPGPage::KillActive();
}

// Commits first because the model builds the samples from stored values. So a caller that has
// changed a value in the model must transfer it to its edit before calling this, or the old text
// is stored over it.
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
  // Keeps what was typed in the other controls; the default then replaces one block.
  Commit();
  const int edit = event.GetId() == kLinearDefault ? kLinearBlock : kRapidBlock;
  if (edit == kLinearBlock) {
    motion_->LinearDefault();
  } else {
    motion_->RapidDefault();
  }
  // Has to precede UpdateSample, whose Commit would otherwise read the old block from the edit and
  // undo the default.
  if (wxValidator *v = Control(edit)->GetValidator()) v->TransferToWindow();
  UpdateSample();
  sheet_->PageChanged();
}

void CPPMotion::OnScaleSpin(wxSpinEvent &event) {
  // A scale typed by hand is stored first, so the step is added to the number the user sees.
  Commit();
  // The up arrow reports a negative delta, which adds a step.
  motion_->Spin(event.GetId(), event.GetEventType() == wxEVT_SPIN_UP ? -1 : 1);
  const int edit = event.GetId() == kScaleXSpin ? kScaleX : event.GetId() == kScaleYSpin ? kScaleY : kScaleZ;
  if (wxValidator *v = Control(edit)->GetValidator()) v->TransferToWindow();
  UpdateSample();
  sheet_->PageChanged();
  // Keep the spinner away from its ends so that both arrows keep reporting.
  if (auto *s = wxDynamicCast(Control(event.GetId()), wxSpinButton)) s->SetValue(0);
  // Refuses the button's own move, so its position stays at the zero just set.
  event.Veto();
}

void CPPMotion::OnDigitsSpin(wxSpinEvent &event) {
  // SetValue sends a text event, and OnChange then does the storing and the sample.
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
  // A panel without the list leaves list_ null; FillList tests for that too.
  if (!list_) return;
  list_->SetBackgroundColour(wxColour(200, 200, 200));
  list_->SetForegroundColour(*wxBLACK);
  list_->InsertColumn(0, PpgString(149), wxLIST_FORMAT_LEFT, 250);
  list_->InsertColumn(1, PpgString(150), wxLIST_FORMAT_LEFT, 113);
}

// The rows are built anew at each activation, so they show what Rows() gives at that moment.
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
    // InsertItem returns the index the row really got, or -1 on failure; the second column is set
    // by that index and not by the counter.
    const long at = list_->InsertItem(row, wxString::FromUTF8(r.first));
    if (at < 0) {
      sheet_->Message(PpgString(102));
      // Leaves the loop but not the function: Thaw still has to run, or the list would stay
      // frozen.
      break;
    }
    list_->SetItem(at, 1, wxString::FromUTF8(r.second));
    ++row;
  }
  list_->Thaw();
}

namespace {

using CheckOf = std::function<CPpgValidator::Check(int)>;

// An empty check means that the texts are taken as they are. It is tested here because calling an
// empty std::function throws.
void bindTexts(wxWindow *page, std::initializer_list<std::pair<int, std::string *>> texts, PpgSheetUi *ui,
               const CheckOf &check) {
  for (const auto &[id, value] : texts) {
    if (wxWindow *w = page->FindWindow(id)) w->SetValidator(CPpgValidator::Text(value, ui, check ? check(id) : nullptr));
  }
}

// Calls check without testing it, so callers must pass a real function, not nullptr as bindTexts
// allows. The same goes for bindInt.
void bindReals(wxWindow *page, std::initializer_list<std::pair<int, double *>> reals, PpgSheetUi *ui,
               const CheckOf &check) {
  for (const auto &[id, value] : reals) {
    if (wxWindow *w = page->FindWindow(id)) w->SetValidator(CPpgValidator::Real(value, ui, check(id)));
  }
}

void bindInt(wxWindow *page, int id, int32_t *value, PpgSheetUi *ui, const CheckOf &check) {
  if (wxWindow *w = page->FindWindow(id)) w->SetValidator(CPpgValidator::Int(value, ui, check(id)));
}

void bindFlags(wxWindow *page, std::initializer_list<std::pair<int, int32_t *>> flags) {
  for (const auto &[id, value] : flags) {
    if (wxWindow *w = page->FindWindow(id)) w->SetValidator(CPpgValidator::Flag(value));
  }
}

// Refreshes one control from its value and leaves the others as the user has them. Without a
// control or a validator it does nothing.
void transferToWindow(wxWindow *page, int id) {
  if (wxWindow *w = page->FindWindow(id)) {
    if (wxValidator *v = w->GetValidator()) v->TransferToWindow();
  }
}

// A list of one column; its rows from the string table.
void fillList(wxListCtrl *list, int title, std::initializer_list<int> rows) {
  if (!list) return;
  // ClearAll removes the columns along with the rows, which is why the column is added again each
  // time.
  list->ClearAll();
  list->InsertColumn(0, wxString::FromUTF8(PpgString(title)), wxLIST_FORMAT_LEFT, 350);
  long at = 0;
  for (int row : rows) list->InsertItem(at++, wxString::FromUTF8(PpgString(row)));
}

// The index of the first selected row, or -1 when nothing is selected or there is no list.
int selectedRow(wxListCtrl *list) {
  return list ? int(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) : -1;
}

// Selects a row, ignoring an index outside the list. Changing the state sends selection events, so
// callers set filling_ around the call to keep their own handlers quiet.
void selectRow(wxListCtrl *list, int row) {
  if (!list || row < 0 || row >= list->GetItemCount()) return;
  const long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
  if ((list->GetItemState(row, state) & state) != state) list->SetItemState(row, state, state);
}

// A scale spinner only reports steps: it stays in the middle of its range.
void recentre(wxSpinButton *button) {
  if (!button) return;
  button->SetRange(-1000, 1000);
  button->SetValue(0);
}

}  // namespace

// ---- Circle

void CPPCircle::BindControls() {
  PostCircle &c = circle_->values();
  PpgSheetUi *ui = sheet_;
  const CheckOf check = [this](int id) -> CPpgValidator::Check {
    return [this, id](const std::string &t) { return circle_->Check(id, t); };
  };
  bindTexts(this,
            {{kCwArcCode, &c.ClockwiseArcCode}, {kCcwArcCode, &c.CClockwiseArcCode}, {kXYPlaneCode, &c.XYPlaneCode},
             {kZXPlaneCode, &c.ZXPlaneCode}, {kYZPlaneCode, &c.YZPlaneCode}},
            ui, check);
  bindReals(this, {{kLimitAngle, &c.LimitAngle}}, ui, check);
  bindFlags(this, {{kCircleModal, &c.Modal}, {kSignedRadius, &c.SignedRadius}, {kLimitArcs, &c.LimitArcs}});
  const std::tuple<int, int32_t *, int32_t> choices[] = {
      {kFormatIJKR, &c.Format, 0},         {kFormatIJK, &c.Format, 1},
      {kFormatR, &c.Format, 2},            {kCenterAbsolute, &c.ArcCenterCoordinate, 0},
      {kCenterToStart, &c.ArcCenterCoordinate, 1}, {kStartToCenter, &c.ArcCenterCoordinate, 2},
      {kStartToCenterUnsigned, &c.ArcCenterCoordinate, 3}};
  for (const auto &[id, value, choice] : choices) {
    if (wxWindow *w = Control(id)) w->SetValidator(CPpgValidator::Choice(value, choice));
  }
  planes_ = wxDynamicCast(Control(kPlaneList), wxListCtrl);
  // Filled before the selection handlers are attached. The order of the three rows is significant:
  // a row's index is what SelectPlane receives and what plane() is compared with when the row is
  // selected again.
  fillList(planes_, 415, {410, 411, 412});

  // kArcBlock gets a text handler but no validator: its text changes with the selected plane, so
  // ShowPlane and AfterChange move it by hand.
  for (const int id : {kCwArcCode, kCcwArcCode, kXYPlaneCode, kZXPlaneCode, kYZPlaneCode, kLimitAngle, kArcBlock})
    Bind(wxEVT_TEXT, &CPPCircle::OnChange, this, id);
  BindVarEdit(kArcBlock, [this] { ChangeStep(); });
  for (const int id : {kFormatIJKR, kFormatIJK, kFormatR}) Bind(wxEVT_RADIOBUTTON, &CPPCircle::OnFormat, this, id);
  for (const int id : {kCenterAbsolute, kCenterToStart, kStartToCenter, kStartToCenterUnsigned})
    Bind(wxEVT_RADIOBUTTON, &CPPCircle::OnChoice, this, id);
  for (const int id : {kCircleModal, kSignedRadius, kLimitArcs}) Bind(wxEVT_CHECKBOX, &CPPCircle::OnChoice, this, id);
  Bind(wxEVT_BUTTON, &CPPCircle::OnDefault, this, kArcDefault);
  if (planes_) {
    planes_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent &) {
      if (!filling_) OnPlaneRow(selectedRow(planes_));
    });
    // A click where no row is takes the selection away: the plane stays (read once the list settled).
    planes_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent &) {
      if (filling_) return;
      // Moving from row 0 to row 2 also deselects row 0. Waiting until the event is finished lets
      // selectedRow see row 2, and nothing is done; it is -1 here when the click hit no row.
      CallAfter([this] {
        if (selectedRow(planes_) < 0) OnPlaneRow(-1);
      });
    });
  }
}

void CPPCircle::ApplyRules() {
  for (const int id : {kLimitAngle, kCenterAbsolute, kCenterToStart, kStartToCenter, kStartToCenterUnsigned})
    EnableControl(id, circle_->IsEnabled(id));
}

void CPPCircle::AfterChange() {
  ApplyRules();
  // Commit has passed this edit by, so its text is copied here, ahead of the sample that is built
  // from it.
  circle_->block() = EditText(kArcBlock);
  UpdateSample();
}

// Does not call the base version, so initialised is not set here; the model's Init() runs at the
// first SetActive.
void CPPCircle::InitPage() {
  Fill();
  ShowPlane();
}

void CPPCircle::SetActive() {
  Fill();
  if (!shown_) {
    // The first showing selects plane XY; it counts as a change.
    shown_ = true;
    // Init comes before plane() is read for the selection, and filling_ keeps that selection from
    // running OnPlaneRow. The change is then reported by hand.
    circle_->Init();
    filling_ = true;
    selectRow(planes_, circle_->plane());
    filling_ = false;
    circle_->Edited();
    sheet_->PageChanged();
  }
  ShowPlane();
  UpdateSample();
}

// Clears filling_ at its end, so it must not be called in the middle of a longer fill; the callers
// here finish theirs first.
void CPPCircle::ShowPlane() {
  filling_ = true;
  ShowText(kArcBlock, circle_->block());
  filling_ = false;
}

void CPPCircle::UpdateSample() { ShowText(kArcSample, circle_->Sample()); }

void CPPCircle::OnFormat(wxCommandEvent &) {
  if (filling_) return;
  PostCircle &c = circle_->values();
  // Works like the unit switch: Commit has already stored the new format, so the old one is put
  // back and SetFormat makes the change itself. A click on the button that is already on leaves
  // before and chosen equal and ends here without a change.
  const int32_t before = c.Format;
  Commit();
  const int32_t chosen = c.Format;
  c.Format = before;
  if (chosen == before) return;
  circle_->SetFormat(chosen);
  ApplyRules();
  // The block and the sample are shown again because both are read from the model, which has just
  // taken the new format.
  ShowPlane();
  UpdateSample();
  sheet_->PageChanged();
}

void CPPCircle::OnChoice(wxCommandEvent &) {
  if (filling_) return;
  const PostCircle &c = circle_->values();
  // The tuple holds copies, so before keeps the old numbers while Commit writes new ones through
  // c. A click that alters none of the four is not reported as a change.
  const auto state = [&c] { return std::tuple(c.ArcCenterCoordinate, c.Modal, c.SignedRadius, c.LimitArcs); };
  const auto before = state();
  Commit();
  if (state() != before) ChangeStep();
}

void CPPCircle::OnPlaneRow(int row) {
  Commit();
  circle_->SelectPlane(row);
  filling_ = true;
  // Selects the model's plane and not the row passed in: for row -1 the plane stays as it was, and
  // its row is highlighted again.
  selectRow(planes_, circle_->plane());
  filling_ = false;
  ShowPlane();
  ApplyRules();
  UpdateSample();
  sheet_->PageChanged();
}

void CPPCircle::OnDefault(wxCommandEvent &) {
  Commit();
  circle_->DefaultPressed();
  // The arc block has no validator to transfer, so ShowPlane brings the default text to the edit.
  ShowPlane();
  UpdateSample();
  sheet_->PageChanged();
}

// ---- Helical/Spiral

void CPPHelixSpiral::BindControls() {
  types_ = wxDynamicCast(Control(kTypeList), wxListCtrl);
  planes_ = wxDynamicCast(Control(kPlaneList), wxListCtrl);
  fillList(types_, 414, {408, 409});
  fillList(planes_, 415, {410, 411, 412});
  // These three edits have no validators, since their texts change with the selected type and
  // plane. OnEdited stores them and SelectionStep shows them.
  for (const int id : {kCwArcCode, kCcwArcCode, kArcBlock}) Bind(wxEVT_TEXT, &CPPHelixSpiral::OnEdited, this, id);
  // No leave step is needed: OnEdited has already stored the text at each change.
  BindVarEdit(kArcBlock);
  Bind(wxEVT_BUTTON, &CPPHelixSpiral::OnDefault, this, kArcDefault);
  for (wxListCtrl *list : {types_, planes_}) {
    if (!list) continue;
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent &) {
      if (!filling_) SelectionStep();
    });
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent &) {
      // Put off until the list has settled. Run at once, SelectionStep could find no row selected
      // in the middle of a move between rows and would jump to the first one.
      if (!filling_) CallAfter([this] { SelectionStep(); });
    });
  }
}

void CPPHelixSpiral::InitPage() {
  Fill();
  SelectionStep();
}

// The two codes are checked by hand because no validator does it. The first failure ends the
// chain, so a single message appears and the focus stays on its edit.
bool CPPHelixSpiral::Validate() {
  return CheckEdit(kCwArcCode, helix_->Check(kCwArcCode, EditText(kCwArcCode))) &&
         CheckEdit(kCcwArcCode, helix_->Check(kCcwArcCode, EditText(kCcwArcCode))) && CPPGPage::Validate();
}

void CPPHelixSpiral::SelectionStep() {
  Commit();
  // Set before the rows are touched, since selectRow below would otherwise start this step again
  // through the selection event.
  filling_ = true;
  int rows[2] = {0, 0};
  wxListCtrl *lists[2] = {types_, planes_};
  for (int n = 0; n < 2; ++n) {
    rows[n] = selectedRow(lists[n]);
    // One type and one plane are always in force: with no type selected and plane row 2, row 0 of
    // the types is highlighted and Select(0, 2) follows. A missing list counts as row 0.
    if (rows[n] < 0) {
      rows[n] = 0;
      selectRow(lists[n], 0);
    }
  }
  // Must come before the texts are read, as cwCode(), ccwCode() and block() answer for the current
  // selection.
  helix_->Select(rows[0], rows[1]);
  ShowText(kCwArcCode, helix_->cwCode());
  ShowText(kCcwArcCode, helix_->ccwCode());
  ShowText(kArcBlock, helix_->block());
  filling_ = false;
  ShowText(kArcSample, helix_->Sample());
}

void CPPHelixSpiral::OnEdited(wxCommandEvent &) {
  if (filling_) return;
  Commit();
  // The three texts go over together, whichever of them changed, so the model receives them as one
  // set.
  helix_->Edited(EditText(kCwArcCode), EditText(kCcwArcCode), EditText(kArcBlock));
  sheet_->PageChanged();
}

void CPPHelixSpiral::OnDefault(wxCommandEvent &) {
  Commit();
  helix_->DefaultPressed();
  // Shows the new default: SelectionStep reads the texts and the sample back from the model with
  // the selection unchanged.
  SelectionStep();
  sheet_->PageChanged();
}

// ---- Spindle

void CPPSpindle::BindControls() {
  PostSpindle &s = spindle_->values();
  PpgSheetUi *ui = sheet_;
  const CheckOf check = [this](int id) -> CPpgValidator::Check {
    return [this, id](const std::string &t) { return spindle_->Check(id, t); };
  };
  bindTexts(this,
            {{kSpindleCode, &s.Code}, {kSpindleCwCode, &s.ClockwiseRotationCode},
             {kSpindleCcwCode, &s.CClockwiseRotationCode}, {kSpindleOffCode, &s.OffCode},
             {kSurfaceSpeedCode, &s.ConstantSurfaceSpeed}, {kRotationSpeedCode, &s.ConstantRotationSpeed}},
            ui, check);
  // The block is free text, so it is bound without a checker.
  bindTexts(this, {{kLinearBlock, &s.Block}}, ui, nullptr);
  bindReals(this, {{kHighValue, &s.HighValue}, {kLowValue, &s.LowValue}, {kNumberScale, &s.ScaleFactor}}, ui, check);
  bindInt(this, kNumberDecimals, &s.NumOfDecimalPlaces, ui, check);
  bindFlags(this, {{kSpindleTrailingZeros, &s.ShowSpindleTrailingZeros}});
  BindSpinToEdit(kHighValueSpin, kHighValue, 0, 32767);
  BindSpinToEdit(kLowValueSpin, kLowValue, 0, 32767);
  BindSpinToEdit(kNumberDecimalsSpin, kNumberDecimals, 0, 32767);
  recentre(wxDynamicCast(Control(kNumberScaleSpin), wxSpinButton));

  for (const int id : {kSpindleCode, kSpindleCwCode, kSpindleCcwCode, kSpindleOffCode, kSurfaceSpeedCode,
                       kRotationSpeedCode, kLinearBlock, kHighValue, kLowValue, kNumberScale, kNumberDecimals})
    Bind(wxEVT_TEXT, [this](wxCommandEvent &) { ChangeStep(); }, id);
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ChangeStep(); }, kSpindleTrailingZeros);
  // Typing has already gone through ChangeStep, so leaving the edit merely commits and does not
  // report another change.
  BindVarEdit(kLinearBlock, [this] { Commit(); });
  Bind(wxEVT_BUTTON, &CPPSpindle::OnDefault, this, kLinearDefault);
  Bind(wxEVT_SPIN_UP, &CPPSpindle::OnScaleSpin, this, kNumberScaleSpin);
  Bind(wxEVT_SPIN_DOWN, &CPPSpindle::OnScaleSpin, this, kNumberScaleSpin);
}

void CPPSpindle::ApplyRules() { EnableControl(kSpindleTrailingZeros, spindle_->IsEnabled(kSpindleTrailingZeros)); }

void CPPSpindle::AfterChange() {
  UpdateSample();
  ApplyRules();
}

void CPPSpindle::InitPage() {
  CPPGPage::InitPage();
  UpdateSample();
}

void CPPSpindle::SetActive() {
  CPPGPage::SetActive();
  UpdateSample();
}

bool CPPSpindle::KillActive() {
  sheet_->HideVariablesList();
  return CPPGPage::KillActive();
}

// Does not commit, unlike the Motion page's version; its callers here have just filled the page or
// committed it.
void CPPSpindle::UpdateSample() { ShowText(kLinearSample, spindle_->Sample()); }

void CPPSpindle::OnDefault(wxCommandEvent &) {
  Commit();
  spindle_->Default();
  // Without this the edit would keep the old block, and the next Commit would store it over the
  // default.
  transferToWindow(this, kLinearBlock);
  UpdateSample();
  sheet_->PageChanged();
}

void CPPSpindle::OnScaleSpin(wxSpinEvent &event) {
  // The step starts from the typed scale, so that has to be stored first. The new value must then
  // reach its edit before anything commits again.
  Commit();
  spindle_->Spin(event.GetEventType() == wxEVT_SPIN_UP ? -1 : 1);
  transferToWindow(this, kNumberScale);
  UpdateSample();
  sheet_->PageChanged();
  recentre(wxDynamicCast(Control(event.GetId()), wxSpinButton));
  event.Veto();
}

// ---- Feed Rate

void CPPFeedRate::BindControls() {
  PostFeedrate &f = feed_->values();
  PpgSheetUi *ui = sheet_;
  const CheckOf check = [this](int id) -> CPpgValidator::Check {
    return [this, id](const std::string &t) { return feed_->Check(id, t); };
  };
  bindTexts(this,
            {{kFeedCode, &f.Code}, {kUnitsPerMinuteCode, &f.UnitsPerMinute}, {kUnitsPerRevCode, &f.UnitsPerRevolution}},
            ui, check);
  bindTexts(this, {{kLinearBlock, &f.Block}}, ui, nullptr);
  bindReals(this,
            {{kHighValue, &f.HighValue}, {kLowValue, &f.LowValue}, {kNumberScale, &f.ScaleFactor},
             {kZFeedScale, &f.ZScaleFactor}, {kAngularScale, &f.FeedScaleFactor}},
            ui, check);
  bindInt(this, kNumberDecimals, &f.NumOfDecimalPlaces, ui, check);
  bindInt(this, kAngularDecimals, &f.FeedNumOfDecimalPlaces, ui, check);
  bindFlags(this, {{kFeedAfterMotion, &f.OutputPlace}, {kFeedTrailingZeros, &f.ShowTrailingZeros},
                   {kAngularTrailingZeros, &f.FeedShowTrailingZeros}});
  BindSpinToEdit(kHighValueSpin, kHighValue, 0, 32767);
  BindSpinToEdit(kLowValueSpin, kLowValue, 0, 32767);
  BindSpinToEdit(kNumberDecimalsSpin, kNumberDecimals, 0, 32767);
  BindSpinToEdit(kAngularDecimalsSpin, kAngularDecimals, 0, 32767);
  // The three scale spinners share one handler, which tells them apart by the event's id.
  for (const int spin : {kNumberScaleSpin, kZFeedScaleSpin, kAngularScaleSpin}) {
    recentre(wxDynamicCast(Control(spin), wxSpinButton));
    Bind(wxEVT_SPIN_UP, &CPPFeedRate::OnScaleSpin, this, spin);
    Bind(wxEVT_SPIN_DOWN, &CPPFeedRate::OnScaleSpin, this, spin);
  }

  for (const int id : {kFeedCode, kUnitsPerMinuteCode, kUnitsPerRevCode, kLinearBlock, kHighValue, kLowValue,
                       kNumberScale, kZFeedScale, kAngularScale, kNumberDecimals, kAngularDecimals})
    Bind(wxEVT_TEXT, [this](wxCommandEvent &) { ChangeStep(); }, id);
  for (const int id : {kFeedAfterMotion, kFeedTrailingZeros, kAngularTrailingZeros})
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ChangeStep(); }, id);
  // As on the Spindle page, the text handler has reported the change already and leaving just
  // commits.
  BindVarEdit(kLinearBlock, [this] { Commit(); });
  Bind(wxEVT_BUTTON, &CPPFeedRate::OnDefault, this, kLinearDefault);
}

void CPPFeedRate::ApplyRules() {
  for (const int id : {kFeedTrailingZeros, kAngularTrailingZeros}) EnableControl(id, feed_->IsEnabled(id));
}

void CPPFeedRate::AfterChange() {
  UpdateSample();
  ApplyRules();
}

void CPPFeedRate::InitPage() {
  CPPGPage::InitPage();
  UpdateSample();
}

void CPPFeedRate::SetActive() {
  CPPGPage::SetActive();
  UpdateSample();
}

bool CPPFeedRate::KillActive() {
  sheet_->HideVariablesList();
  return CPPGPage::KillActive();
}

void CPPFeedRate::UpdateSample() { ShowText(kFeedSample, feed_->Sample()); }

void CPPFeedRate::OnDefault(wxCommandEvent &) {
  Commit();
  feed_->Default();
  transferToWindow(this, kLinearBlock);
  UpdateSample();
  sheet_->PageChanged();
}

void CPPFeedRate::OnScaleSpin(wxSpinEvent &event) {
  const int spin = event.GetId();
  Commit();
  // The other scale pages pass -1 for the up arrow. Here the delta depends on the spinner as well,
  // so ArrowDelta decides it.
  feed_->Spin(spin, PpgFeedRateModel::ArrowDelta(spin, event.GetEventType() == wxEVT_SPIN_UP));
  // The edit must be the one that belongs to the spinner; anything that is neither of the first
  // two is the angular scale.
  transferToWindow(this, spin == kNumberScaleSpin ? kNumberScale : spin == kZFeedScaleSpin ? kZFeedScale : kAngularScale);
  UpdateSample();
  sheet_->PageChanged();
  recentre(wxDynamicCast(Control(spin), wxSpinButton));
  event.Veto();
}

// ---- Misc

void CPPMiscellaneous::BindControls() {
  PostMiscellaneous &m = misc_->values();
  const CheckOf check = [this](int id) -> CPpgValidator::Check {
    return [this, id](const std::string &t) { return misc_->Check(id, t); };
  };
  // The named list is used twice, for the validators and for the events. Its array lives until the
  // end of this function, which is long enough because the ids and pointers are copied out of it.
  const std::initializer_list<std::pair<int, std::string *>> codes = {
      {kCoolantOff, &m.CoolantOff},           {kCoolantMist, &m.CoolantMist},
      {kCoolantFlood, &m.CoolantFlood},       {kCoolantOn, &m.CoolantOn},
      {kCoolantTap, &m.CoolantTap},           {kCoolantThru, &m.CoolantThru},
      {kCompensationOff, &m.CompensationOff}, {kCompensationLeft, &m.CompensationLeft},
      {kCompensationRight, &m.CompensationRight}, {kCompensationLength, &m.CompensationLength}};
  bindTexts(this, codes, sheet_, check);
  for (const auto &[id, value] : codes) Bind(wxEVT_TEXT, [this](wxCommandEvent &) { ChangeStep(); }, id);
}

void CPPMiscellaneous::ApplyRules() {
  for (const int id : {kCompensationOff, kCompensationLeft, kCompensationRight, kCompensationLength})
    EnableControl(id, misc_->IsEnabled(id));
  // The compensation group's box with its codes.
  if (wxWindow *code = Control(kCompensationOff)) {
    // kCompensationOff stands for the whole group. The box follows when it is the direct parent of
    // that edit; with any other parent just the codes themselves are switched.
    if (auto *group = wxDynamicCast(code->GetParent(), wxStaticBox)) group->Enable(misc_->IsEnabled(kCompensationOff));
  }
}

// ---- Start / End

void CPPStartEnd::BindControls() {
  for (const int id : {kStartUpCode, kEndCode}) {
    // text(id) supplies the string to write to, so both edits can share one loop. No checker is
    // passed.
    if (wxWindow *w = Control(id)) w->SetValidator(CPpgValidator::Text(startEnd_->text(id), sheet_));
    Bind(wxEVT_TEXT, [this](wxCommandEvent &) { ChangeStep(); }, id);
    BindVarEdit(id, [this] { Commit(); });
  }
}

// Commits before validating, so the texts are stored even when the check then fails.
bool CPPStartEnd::KillActive() {
  Commit();
  sheet_->HideVariablesList();
  return CPPGPage::KillActive();
}

// ---- Tool Change

void CPPToolChange::BindControls() {
  bindFlags(this, {{kUse2DigitFormat, &toolChange_->values().Use2DigitFormat}});
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ChangeStep(); }, kUse2DigitFormat);
  for (const int id : {kFirstToolMacro, kToolChangeMacro, kCutComLeft, kCutComRight, kCutComOff}) {
    // The five macros are bound alike by id and without a checker; the 2-digit box above is the
    // one control here bound to values().
    if (wxWindow *w = Control(id)) w->SetValidator(CPpgValidator::Text(toolChange_->text(id), sheet_));
    Bind(wxEVT_TEXT, [this](wxCommandEvent &) { ChangeStep(); }, id);
    BindVarEdit(id, [this] { Commit(); });
  }
}

// The macros are stored and the list is hidden whatever the validation then returns.
bool CPPToolChange::KillActive() {
  Commit();
  sheet_->HideVariablesList();
  return CPPGPage::KillActive();
}

// ---- 4th Axis Motion

void CPP4AxisMotion::BindControls() {
  PostGeneralMotion &g = rotary_->values();
  PpgSheetUi *ui = sheet_;
  const CheckOf check = [this](int id) -> CPpgValidator::Check {
    return [this, id](const std::string &t) { return rotary_->Check(id, t); };
  };
  // The axis names, the rotation signs and both blocks are taken as typed; of this page's values,
  // the scale and the number of decimals have a checker.
  bindTexts(this,
            {{kAAxis, &g.Aaxis}, {kBAxis, &g.Baxis}, {kCAxis, &g.Caxis}, {kCwRotation, &g.ClockwiseRotation},
             {kCcwRotation, &g.CClockwiseRotation}, {kRotaryMotionBlock, &rotary_->motionBlock()},
             {kRotaryRapidBlock, &rotary_->rapidBlock()}},
            ui, nullptr);
  bindReals(this, {{kRotaryScale, &g.ScaleFactor}}, ui, check);
  bindInt(this, kRotaryDecimals, &g.NumOfDecimalPlaces, ui, check);
  bindFlags(this, {{kRotaryTrailingZeros, &g.ShowTrailingZeros}});
  // The range limits the arrows and not what can be typed: with 12 in the edit, the spinner is
  // placed at 8.
  BindSpinToEdit(kRotaryDecimalsSpin, kRotaryDecimals, 0, 8);
  recentre(wxDynamicCast(Control(kRotaryScaleSpin), wxSpinButton));
  Bind(wxEVT_SPIN_UP, &CPP4AxisMotion::OnScaleSpin, this, kRotaryScaleSpin);
  Bind(wxEVT_SPIN_DOWN, &CPP4AxisMotion::OnScaleSpin, this, kRotaryScaleSpin);

  for (const int id : {kAAxis, kBAxis, kCAxis, kCwRotation, kCcwRotation, kRotaryScale, kRotaryDecimals,
                       kRotaryMotionBlock, kRotaryRapidBlock})
    Bind(wxEVT_TEXT, [this](wxCommandEvent &) { ChangeStep(); }, id);
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ChangeStep(); }, kRotaryTrailingZeros);
  for (const int id : {kRotaryMotionBlock, kRotaryRapidBlock}) BindVarEdit(id, [this] { Commit(); });
  for (const int id : {kRotaryMotionDefault, kRotaryRapidDefault})
    Bind(wxEVT_BUTTON, &CPP4AxisMotion::OnDefault, this, id);
}

void CPP4AxisMotion::ApplyRules() { EnableControl(kRotaryTrailingZeros, rotary_->IsEnabled(kRotaryTrailingZeros)); }

void CPP4AxisMotion::AfterChange() {
  UpdateSample();
  ApplyRules();
}

void CPP4AxisMotion::InitPage() {
  CPPGPage::InitPage();
  UpdateSample();
}

void CPP4AxisMotion::SetActive() {
  CPPGPage::SetActive();
  UpdateSample();
}

bool CPP4AxisMotion::KillActive() {
  sheet_->HideVariablesList();
  return CPPGPage::KillActive();
}

// Commits by itself, so a model change has to be in its edit before this is called; OnDefault and
// OnScaleSpin transfer first for that reason.
void CPP4AxisMotion::UpdateSample() {
  Commit();
  ShowText(kRotaryMotionSample, rotary_->MotionSample());
  ShowText(kRotaryRapidSample, rotary_->RapidSample());
}

void CPP4AxisMotion::OnDefault(wxCommandEvent &event) {
  Commit();
  const bool motion = event.GetId() == kRotaryMotionDefault;
  if (motion) {
    rotary_->MotionDefault();
  } else {
    rotary_->RapidDefault();
  }
  // Refreshes just the block whose button was pressed; the other one was stored by the Commit
  // above and is unchanged.
  transferToWindow(this, motion ? kRotaryMotionBlock : kRotaryRapidBlock);
  UpdateSample();
  sheet_->PageChanged();
}

void CPP4AxisMotion::OnScaleSpin(wxSpinEvent &event) {
  Commit();
  rotary_->Spin(event.GetEventType() == wxEVT_SPIN_UP ? -1 : 1);
  transferToWindow(this, kRotaryScale);
  UpdateSample();
  sheet_->PageChanged();
  recentre(wxDynamicCast(Control(event.GetId()), wxSpinButton));
  event.Veto();
}

// ---- Cycles

void CPPCycles::BindControls() {
  PostCycles &c = cycles_->values();
  const CheckOf check = [this](int id) -> CPpgValidator::Check {
    return [this, id](const std::string &t) { return cycles_->Check(id, t); };
  };
  bindReals(this, {{kDwellScale, &c.ScaleFactor}}, sheet_, check);
  bindFlags(this, {{kOptimizeCycles, &c.Optimize}});
  auto *dwell = wxDynamicCast(Control(kDwellScaleSpin), wxSpinButton);
  recentre(dwell);
  // One lambda serves both arrows. dwell may be null when the panel lacks the spinner, which
  // recentre accepts.
  auto spin = [this, dwell](wxSpinEvent &event) {
    Commit();
    cycles_->Spin(event.GetEventType() == wxEVT_SPIN_UP ? -1 : 1);
    transferToWindow(this, kDwellScale);
    sheet_->PageChanged();
    recentre(dwell);
    event.Veto();
  };
  Bind(wxEVT_SPIN_UP, spin, kDwellScaleSpin);
  Bind(wxEVT_SPIN_DOWN, spin, kDwellScaleSpin);

  Bind(
      wxEVT_COMBOBOX,
      [this](wxCommandEvent &) {
        if (filling_) return;
        // Choosing a cycle also hands its text edit to the variables list, so a name can be
        // inserted without clicking into the edit first.
        if (auto *text = wxDynamicCast(Control(kCycleText), CVarEdit)) {
          sheet_->RefreshVariablesList(text);
          text->SetInsertionPointEnd();
        }
        SelectionStep();
      },
      kCycleList);
  // The code is stored as it is typed, so that a save right after typing keeps it.
  for (const int id : {kCycleText, kCycleCode}) Bind(wxEVT_TEXT, [this](wxCommandEvent &) { ChangeCycle(); }, id);
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ChangeCycle(); }, kOptimizeCycles);
  BindVarEdit(kCycleText, [this] { ChangeCycle(); });
  // kDwellScale has no text handler, so a typed scale is stored when the focus moves, by the
  // Commit inside ChangeCycle.
  for (const int id : {kCycleCode, kDwellScale}) {
    if (wxWindow *w = Control(id)) {
      w->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent &event) {
        ChangeCycle();
        event.Skip();
      });
      w->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent &event) {
        ChangeCycle();
        event.Skip();
      });
    }
  }
}

void CPPCycles::InitPage() {
  Fill();
  if (auto *list = wxDynamicCast(Control(kCycleList), wxComboBox)) {
    filling_ = true;
    list->Clear();
    // The position in the combo box is the cycle's number for Select, so the entries have to stay
    // in this order.
    for (int entry = 0; entry < kPpgCycleCount; ++entry) list->Append(wxString::FromUTF8(PpgCycleTitle(entry)));
    list->SetSelection(0);
    filling_ = false;
  }
  // Chooses the first cycle even when the panel has no combo box, a case in which SelectionStep
  // would select nothing.
  cycles_->Select(0);
  SelectionStep();
}

bool CPPCycles::Validate() {
  // The code has no validator, so it is checked by hand, and before the rest of the page.
  return CheckEdit(kCycleCode, cycles_->Check(kCycleCode, EditText(kCycleCode))) && CPPGPage::Validate();
}

void CPPCycles::SelectionStep() {
  // Covers the controls with validators. The code and text of the cycle being left need no saving
  // here, as ChangeCycle stored them while they were typed.
  Commit();
  if (auto *list = wxDynamicCast(Control(kCycleList), wxComboBox)) {
    cycles_->Select(list->GetSelection());
    filling_ = true;
    // The model has the last word: if it settles on another entry than the list shows, the list is
    // moved to that one.
    if (list->GetSelection() != cycles_->selected()) list->SetSelection(cycles_->selected());
    filling_ = false;
  }
  ShowCycle();
}

void CPPCycles::ShowCycle() {
  filling_ = true;
  ShowText(kCycleCode, cycles_->code());
  ShowText(kCycleText, cycles_->text());
  filling_ = false;
}

void CPPCycles::ChangeCycle() {
  // During a fill the edits can hold the code of one cycle and the text of another; storing them
  // then would mix the two.
  if (filling_) return;
  Commit();
  // Code and text are stored together for the selected cycle, so Select must not run between
  // typing and this call.
  cycles_->Edited(EditText(kCycleCode), EditText(kCycleText));
  sheet_->PageChanged();
}
