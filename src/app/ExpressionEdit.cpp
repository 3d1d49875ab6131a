/*
 * Turns a typed formula into a number and puts the result back into the edit field. Each key
 * release leads to EvaluateText, which passes a text ending in "=" to ExpressionEvaluate. There
 * the text is cleaned and checked, cut into tokens, put into prefix order by orderTokens and
 * reduced step by step to one value. Errors travel back as codes in the result, so the evaluation
 * needs no window; the control shows the status and asks the question about long factorials.
 */
#include "app/ExpressionEdit.h"

#include "core/numtext.h"
#include "core/status.h"
#include "host/host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <wx/msgdlg.h>

namespace {

// The status code of "Divide by zero encountered!".
constexpr int kDivideByZeroStatus = -13;

enum TokenKind : int {
  TOKEN_NUMBER = 0,
  TOKEN_PLUS = 1,
  TOKEN_MINUS = 2,
  TOKEN_TIMES = 3,
  TOKEN_DIVIDE = 4,
  TOKEN_OPEN = 5,
  TOKEN_CLOSE = 6,
  TOKEN_POWER = 8,
  TOKEN_FACTORIAL = 9,
};

// The defaults describe a number, so the tokenizer fills in kind and precedence for operators and
// parentheses alone. `visited` marks a token orderTokens has already used as a split point.
struct Token {
  int kind = TOKEN_NUMBER;
  int precedence = 11;
  bool visited = false;
  double value = 0.0;
  std::string text;
};

// A lower value is split off earlier and so binds more loosely: in 2+3*4 the plus (1) is chosen
// before the times (2), which leaves 3*4 as one operand. Numbers rank last, so one is chosen when
// nothing else competes in its range.
int precedenceOf(int kind) {
  switch (kind) {
  case TOKEN_PLUS:
  case TOKEN_MINUS: return 1;
  case TOKEN_TIMES:
  case TOKEN_DIVIDE: return 2;
  case TOKEN_POWER:
  case TOKEN_FACTORIAL: return 3;
  case TOKEN_OPEN:
  case TOKEN_CLOSE: return 10;
  default: return 11;
  }
}

int kindOf(char c) {
  switch (c) {
  case '+': return TOKEN_PLUS;
  case '-': return TOKEN_MINUS;
  case '*': return TOKEN_TIMES;
  case '/': return TOKEN_DIVIDE;
  case '(': return TOKEN_OPEN;
  case ')': return TOKEN_CLOSE;
  case '^': return TOKEN_POWER;
  case '!': return TOKEN_FACTORIAL;
  default: return -1;
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A minus after one of these is the sign of the number that follows.
bool signFollows(char c) { return std::strchr("!()*+-/^", c) != nullptr && c != '\0'; }

bool isOperator(int kind) { return kind != TOKEN_NUMBER && kind != TOKEN_OPEN && kind != TOKEN_CLOSE; }

// The order of evaluation: operators before their operands, the right operand first. A range is
// [first, end); ranges wait on an explicit stack so that a long text cannot exhaust the call stack.
std::vector<int> orderTokens(std::vector<Token> &tokens) {
  std::vector<int> order;
  std::vector<std::pair<int, int>> ranges{{0, int(tokens.size())}};
  std::vector<int> balance;
  while (!ranges.empty()) {
    auto [first, end] = ranges.back();
    ranges.pop_back();
    if (first >= end) continue;
    if (end - first >= 2 && tokens[std::size_t(first)].kind == TOKEN_OPEN &&
        tokens[std::size_t(end - 1)].kind == TOKEN_CLOSE) {
      bool closeBetween = false;
      for (int i = first + 1; i < end - 2 && !closeBetween; ++i) closeBetween = tokens[std::size_t(i)].kind == TOKEN_CLOSE;
      if (!closeBetween) {
        ++first;
        --end;
      }
    }
    // A token is inside parentheses when those from it to the end of the range do not balance.
    balance.assign(std::size_t(end - first + 1), 0);
    for (int i = end - 1; i >= first; --i) {
      const int kind = tokens[std::size_t(i)].kind;
      balance[std::size_t(i - first)] =
          balance[std::size_t(i - first + 1)] + (kind == TOKEN_OPEN ? 1 : 0) - (kind == TOKEN_CLOSE ? 1 : 0);
    }
    // The "<=" takes the last of equally ranked tokens, which makes subtraction and division group
    // from the left: 2-3-4 splits at the second minus and gives the order - 4 - 3 2, that is
    // (2-3)-4 = -5.
    int chosen = -1;
    for (int i = first; i < end; ++i) {
      const Token &t = tokens[std::size_t(i)];
      if (t.visited || balance[std::size_t(i - first)] != 0) continue;
      if (chosen < 0 || t.precedence <= tokens[std::size_t(chosen)].precedence) chosen = i;
    }
    if (chosen < 0) continue;
    // The right range starts at the chosen token itself, and `visited` keeps it from being chosen
    // again. An opening parenthesis has to stay in its range to be matched with the closing one:
    // in 2*(3+4) it is chosen first, then the range ( 3 + 4 ) loses its pair and splits at the
    // plus.
    Token &t = tokens[std::size_t(chosen)];
    t.visited = true;
    if (t.kind != TOKEN_OPEN && t.kind != TOKEN_CLOSE) order.push_back(chosen);
    ranges.emplace_back(first, chosen);   // after the range from the chosen token to the end
    ranges.emplace_back(chosen, end);
  }
  return order;
}

// 1 x 2 x ... x (integer part of n); 1 for n <= 0. Multiplying stops once the product is
// infinite, which it then stays.
double factorial(double n) {
  double product = 1.0;
  const double last = std::floor(n);
  for (double i = 2.0; i <= last && !std::isinf(product); i += 1.0) product *= i;
  return product;
}

// Zeros are stripped only behind a decimal point: 100 prints as "100.000000" and ends as "100",
// while a text without a point, such as that of an infinite value, stays whole.
std::string formatResult(double value) {
  std::string text = numtextString("%f", value);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

ExpressionResult failure(int error) {
  ExpressionResult r;
  r.error = error;
  return r;
}

}  // namespace

int ExpressionErrorStatus(int error) {
  switch (error) {
  case EXPRESSION_OK: return 0;
  case EXPRESSION_DIVIDE_BY_ZERO: return kDivideByZeroStatus;
  default: return ST_BAD_ARGS;
  }
}

ExpressionResult ExpressionEvaluate(const std::string &input, const std::function<bool()> &confirmLong) {
  ExpressionResult result;
  if (input.empty() || input == "=") {
    result.text = input;
    return result;
  }
  std::string text = input;
  if (text.back() == '=') text.pop_back();
  std::string clean;
  // Spaces vanish even inside a number, so "1 000" reads as 1000, whereas "1,000" becomes "1.000"
  // and reads as 1.
  for (char c : text) {
    if (c == ' ') continue;
    clean.push_back(c == ',' ? '.' : c);
  }
  if (clean.empty()) return result;

  // Only the totals are compared here. A text like ")1(" passes, but yields an empty order and
  // ends as malformed. The character check also guarantees that kindOf knows each operator the
  // tokenizer meets.
  int opens = 0, closes = 0;
  for (char c : clean) {
    if (!isDigit(c) && c != '.' && kindOf(c) < 0) return failure(EXPRESSION_BAD_CHARACTER);
    opens += c == '(';
    closes += c == ')';
  }
  if (opens != closes) return failure(EXPRESSION_UNBALANCED);

  std::vector<Token> tokens;
  std::string number;
  auto endNumber = [&] {
    if (number.empty()) return;
    Token t;
    t.text = std::move(number);
    number.clear();
    tokens.push_back(std::move(t));
  };
  // Number characters collect until an operator or parenthesis closes them, so 2*-3 becomes the
  // tokens 2, * and -3.
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const char c = clean[i];
    if (isDigit(c) || c == '.' || (c == '-' && (i == 0 || signFollows(clean[i - 1])))) {
      number.push_back(c);
      continue;
    }
    endNumber();
    Token t;
    t.kind = kindOf(c);
    t.precedence = precedenceOf(t.kind);
    t.text = std::string(1, c);
    tokens.push_back(std::move(t));
  }
  endNumber();

  for (Token &t : tokens) {
    if (t.kind != TOKEN_NUMBER) continue;
    if (std::count(t.text.begin(), t.text.end(), '.') > 1) return failure(EXPRESSION_MALFORMED);
    t.value = numtextParseDouble(t.text.c_str(), nullptr);
  }

  std::vector<Token> order;
  for (int index : orderTokens(tokens)) order.push_back(tokens[std::size_t(index)]);

  auto numberAt = [&](std::size_t i) { return i < order.size() && order[i].kind == TOKEN_NUMBER; };
  // Each pass reduces operators whose operands are already numbers, and each reduction shortens
  // the list, so the loop ends. For 2*(3+4) the order * + 4 3 2 becomes * 7 2 and then 14. A pass
  // without progress, as for "2*", means an operand is missing.
  while (order.size() > 1) {
    bool reduced = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const int kind = order[i].kind;
      if (!isOperator(kind)) continue;
      if (kind == TOKEN_FACTORIAL) {
        if (!numberAt(i + 1)) continue;
        const double n = order[i + 1].value;
        if (n >= kExpressionLongFactorial && confirmLong && !confirmLong()) return ExpressionResult{};
        order[i + 1].value = factorial(n);
        order.erase(order.begin() + long(i));
        reduced = true;
        continue;
      }
      if (!numberAt(i + 1) || !numberAt(i + 2)) continue;
      // The right operand comes first in the order, which matters for minus, divide and power.
      const double right = order[i + 1].value, left = order[i + 2].value;
      double value = 0.0;
      switch (kind) {
      case TOKEN_PLUS: value = left + right; break;
      case TOKEN_MINUS: value = left - right; break;
      case TOKEN_TIMES: value = left * right; break;
      case TOKEN_DIVIDE:
        if (right == 0.0) return failure(EXPRESSION_DIVIDE_BY_ZERO);
        value = left / right;
        break;
      default: value = std::pow(left, right); break;
      }
      // The result takes the left operand's slot; erasing the two tokens before it moves it to the
      // operator's place, where an outer operator finds it as an operand.
      order[i + 2].value = value;
      order.erase(order.begin() + long(i), order.begin() + long(i) + 2);
      reduced = true;
    }
    if (!reduced) return failure(EXPRESSION_MALFORMED);
  }
  // Also catches an empty order, as from "()", and a lone operator.
  if (order.size() != 1 || order[0].kind != TOKEN_NUMBER) return failure(EXPRESSION_MALFORMED);
  result.text = formatResult(order[0].value);
  return result;
}

// The key handler is bound in Create, so a control made with the default constructor and a later
// Create call evaluates as well.
CExpressionEdit::CExpressionEdit(wxWindow *parent, wxWindowID id, const wxString &value, const wxPoint &pos,
                                 const wxSize &size, long style) {
  Create(parent, id, value, pos, size, style);
}

bool CExpressionEdit::Create(wxWindow *parent, wxWindowID id, const wxString &value, const wxPoint &pos,
                             const wxSize &size, long style) {
  if (!wxTextCtrl::Create(parent, id, value, pos, size, style)) return false;
  Bind(wxEVT_KEY_UP, &CExpressionEdit::OnKeyUp, this);
  return true;
}

int CExpressionEdit::EvaluateText() {
  const std::string text = GetValue().ToStdString(wxConvUTF8);
  if (text.empty() || text.back() != '=') return 0;
  const ExpressionResult r = ExpressionEvaluate(text, [this] {
    wxMessageDialog ask(this, kExpressionLongText, kExpressionLongCaption, wxYES_NO | wxICON_INFORMATION);
    return ask.ShowModal() == wxID_YES;
  });
  if (r.error != EXPRESSION_OK) {
    ShowErrorCode(ExpressionErrorStatus(r.error));
    return 0;
  }
  if (r.text.empty()) return 0;
  // ChangeValue sends no text event, unlike SetValue. With the caret at the end the user can
  // calculate on: "2+3=" becomes "5", and typing "*2=" then gives "10".
  ChangeValue(wxString::FromUTF8(r.text));
  SetInsertionPointEnd();
  return 1;
}

void CExpressionEdit::OnKeyUp(wxKeyEvent &event) {
  // Whatever key typed the "=": its release finds the text finished.
  EvaluateText();
  event.Skip();
}
