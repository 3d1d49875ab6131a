#include "app/CommandBar.h"

#include "core/numtext.h"

#include <cstdint>
#include <cstring>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/xrc/xmlres.h>

void InitAppXmlResourcesGenerated();

namespace {

bool isNumberChar(char16_t u) { return (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.'; }

WString trimmed(WString text) {
  text.TrimLeft();
  text.TrimRight();
  return text;
}

}  // namespace

void AppInitXmlResources() {
  static bool done = false;
  if (done) return;
  done = true;
  wxXmlResource::Get()->InitAllHandlers();
  InitAppXmlResourcesGenerated();
}

// ---- rules ----

bool CommandBarState::AcceptHistoryLine(const WString &line) {
  if (line.IsEmpty() || line.Compare(lastLine_.Buffer()) == 0) return false;
  lastLine_ = line;
  return true;
}

void CommandBarState::Reset() {
  typed_ = TypedInput{};
  typed_.kind = -1;
  text_.Empty();
}

// A number counts only when its whole text converts: "1.2.3", "1-2" and "-" are no numbers.
int CommandBarState::parseNumber(const WString &text) {
  const int length = text.GetLength();
  if (length == 0 || length > kCommandNumberMaxChars) return -1;
  std::string narrow;
  for (char16_t u : text.Text()) {
    if (!isNumberChar(u)) return -1;
    narrow.push_back(char(u));
  }
  char *end = nullptr;
  const double value = numtextParseDouble(narrow.c_str(), &end);
  if (end != narrow.c_str() + narrow.size()) return -1;
  return typed_.AddValue(value) ? 0 : -1;
}

int CommandBarState::parseValues(WString text) {
  text = trimmed(text);
  for (int comma = text.Find(u",", 0); comma > 0; comma = text.Find(u",", 0)) {
    parseNumber(trimmed(text.Left(comma)));
    text = text.Mid(comma + 1, text.GetLength());
    if (text.IsEmpty()) return 0;
  }
  text = trimmed(text);
  return text.IsEmpty() ? 0 : parseNumber(text);
}

// The characters between the first "(" and the first ")" after it.
int CommandBarState::parseGroup(WString text) {
  text = trimmed(text);
  const int open = text.Find(u"(", 0);
  if (open < 0) return 0;
  const int close = text.Find(u")", open + 1);
  if (close < 0) return 0;
  return parseValues(text.Mid(open + 1, close - open - 1));
}

// Group after group while both parentheses are found past the first character.
int CommandBarState::parseGroups(WString text) {
  text = trimmed(text);
  int result = -1;
  for (;;) {
    const int open = text.Find(u"(", 0);
    if (open <= 0) break;
    const int close = text.Find(u")", open + 1);
    if (close <= 0) break;
    result = parseGroup(text.Mid(open, close - open + 1));
    text = text.Mid(close + 1, text.GetLength());
  }
  return result;
}

int CommandBarState::Parse(const WString &text) {
  lastLine_ = text;
  typed_.count = 0;
  typed_.kind = expectedKind_;
  switch (expectedKind_) {
  case TYPED_NUMBER: return parseNumber(text);
  case TYPED_POINT: return parseGroup(text);
  case TYPED_VALUES:
  case TYPED_VALUES_ALT: return parseValues(text);
  case TYPED_POINTS: return parseGroups(text);
  case TYPED_TEXT: {
    text_ = text;
    typed_.text = text_.GetNarrow();
    typed_.count = 1;
    return 0;
  }
  default: return 0;
  }
}

int CommandBarState::Enter(const WString &typed, const std::function<void(const WString &)> &addHistory) {
  const WString line = typed.Left(kCommandInputMaxUnits);
  if (AcceptHistoryLine(line) && addHistory) addHistory(line);
  Reset();
  if (line.IsEmpty()) return TYPED_CODE_EMPTY_ENTER;
  Parse(line);
  return TYPED_CODE_TEXT;
}

// ---- input line ----

wxIMPLEMENT_DYNAMIC_CLASS(CCommandInputEdit, wxTextCtrl);

CCommandInputEdit::CCommandInputEdit() {
  Bind(wxEVT_KEY_DOWN, &CCommandInputEdit::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &CCommandInputEdit::OnKeyUp, this);
  Bind(wxEVT_MOUSEWHEEL, &CCommandInputEdit::OnWheel, this);
}

bool CCommandInputEdit::OfferToAccelerators(const wxKeyEvent &event) {
  wxWindow *top = wxGetTopLevelParent(this);
  if (!top) return false;
  const wxAcceleratorTable *table = top->GetAcceleratorTable();
  if (!table || !table->IsOk()) return false;
  const int command = table->GetCommand(event);
  if (command == -1) return false;
  wxCommandEvent menu(wxEVT_MENU, command);
  menu.SetEventObject(top);
  top->ProcessWindowEvent(menu);
  return true;
}

void CCommandInputEdit::OnKeyDown(wxKeyEvent &event) {
  if (event.GetKeyCode() == WXK_ESCAPE && OfferToAccelerators(event)) return;
  if (bar_) bar_->ReportKey(HINT_COMMAND_KEY_DOWN, event);
  event.Skip();
}

void CCommandInputEdit::OnKeyUp(wxKeyEvent &event) {
  if (bar_) bar_->ReportKey(HINT_COMMAND_KEY_UP, event);
  event.Skip();
}

void CCommandInputEdit::OnWheel(wxMouseEvent &event) {
  if (bar_) bar_->ReportWheel(event.GetWheelRotation());
  event.Skip();
}

// ---- panel ----

CCommandBar::CCommandBar(wxWindow *parent) {
  AppInitXmlResources();
  if (!wxXmlResource::Get()->LoadPanel(this, parent, std::to_string(ID_COMMAND_BAR_TEMPLATE))) return;
  history_ = dynamic_cast<wxTextCtrl *>(FindWindow(ID_COMMAND_HISTORY));
  input_ = dynamic_cast<CCommandInputEdit *>(FindWindow(ID_COMMAND_INPUT));
  if (!IsOk()) return;
  input_->SetBar(this);
  // Height 13 pixels, normal weight, variable pitch, the Swiss family.
  const wxFont font(wxFontInfo(wxSize(0, 13)).Family(wxFONTFAMILY_SWISS));
  history_->SetFont(font);
  input_->SetFont(font);
  Bind(wxEVT_SIZE, &CCommandBar::OnSize, this);
  input_->Bind(wxEVT_TEXT_ENTER, &CCommandBar::OnTextEnter, this);
  LayoutEdits();
}

void CCommandBar::LayoutEdits() {
  if (!IsOk()) return;
  const wxSize client = GetClientSize();
  const int inputHeight = input_->GetSize().y > 0 ? input_->GetSize().y : input_->GetBestSize().y;
  const int width = std::max(0, client.x - 6);
  const int inputTop = client.y - 3 - inputHeight;
  input_->SetSize(4, inputTop, width, inputHeight);
  history_->SetSize(4, 2, width, std::max(0, inputTop - 5 - 2));
}

void CCommandBar::OnSize(wxSizeEvent &event) {
  LayoutEdits();
  event.Skip();
}

void CCommandBar::AddHistoryLine(const char *text) { AppendHistory(WString(text)); }

void CCommandBar::AppendHistory(const WString &line) {
  if (IsOk() && state_.AcceptHistoryLine(line)) AddHistoryText(line);
}

void CCommandBar::AddHistoryText(const WString &line) {
  WString copy = line;
  const wxString text = wxString::FromUTF8(copy.GetNarrow());
  if (history_->IsEmpty()) {
    history_->ChangeValue(text);
  } else {
    history_->AppendText("\n" + text);
  }
  // Keep the last line in sight.
  history_->ShowPosition(history_->GetLastPosition());
}

WString CCommandBar::HistoryText() const {
  return IsOk() ? WString(history_->GetValue().utf8_str().data()) : WString();
}

void CCommandBar::ClearInput() {
  if (input_) input_->ChangeValue(wxString());
}

void CCommandBar::FocusInput() {
  if (input_ && IsShownOnScreen()) input_->SetFocus();
}

void CCommandBar::SetInputText(const std::string &text) {
  if (input_) {
    input_->ChangeValue(wxString::FromUTF8(text));
    input_->SetInsertionPointEnd();
  }
}

void CCommandBar::OnEnter() {
  if (!IsOk()) return;
  const WString typed(input_->GetValue().utf8_str().data());
  const int code = state_.Enter(typed, [this](const WString &line) { AddHistoryText(line); });
  input_->ChangeValue(wxString());
  if (onInput) onInput(code);
}

void CCommandBar::OnTextEnter(wxCommandEvent &) { OnEnter(); }

void CCommandBar::ReportKey(int hint, const wxKeyEvent &event) {
  key_.keyCode = event.GetKeyCode();
  key_.repeatCount = 1;
  key_.flags = int(event.GetRawKeyFlags());
  if (onHint) onHint(hint, key_, 0);
}

void CCommandBar::ReportWheel(int rotation) {
  if (onHint) onHint(HINT_COMMAND_WHEEL, key_, int(int16_t(rotation)));
}
