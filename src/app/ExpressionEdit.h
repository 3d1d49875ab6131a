#pragma once
// An edit control for numeric fields that works as a pocket calculator: a text finished with "="
// is evaluated (+ - * / ^ !, parentheses, a comma as decimal sign) and replaced by the result.
// The evaluation is plain code (ExpressionEvaluate); the control only reacts to the key.

#include <functional>
#include <string>

#include <wx/textctrl.h>

// Error kinds of an evaluation: a character that is not part of an expression, unbalanced
// parentheses, a malformed number or an expression that does not reduce to one number, and a
// division by zero.
enum ExpressionError : int {
  EXPRESSION_OK = 0,
  EXPRESSION_BAD_CHARACTER = 1,
  EXPRESSION_UNBALANCED = 2,
  EXPRESSION_MALFORMED = 3,
  EXPRESSION_DIVIDE_BY_ZERO = 4,
};

// Factorials of this value and above ask before they are computed.
constexpr double kExpressionLongFactorial = 1000.0;
inline constexpr const char *kExpressionLongText = "This operation can take long time.\nAre You sure You want to continue?";
inline constexpr const char *kExpressionLongCaption = "Confirm operation";

struct ExpressionResult {
  // The text for the field; empty when the field keeps its text (an error, a refused question,
  // or nothing to evaluate).
  std::string text;
  int error = EXPRESSION_OK;
};

// Evaluates the text of a field. `confirmLong` is asked before a factorial of 1,000 or more
// (false ends the evaluation without result and without error); null answers yes. A text that is
// empty or only "=" comes back unchanged. The result is printed as "%f" in the C locale with its
// trailing zeros and then a trailing point taken off.
ExpressionResult ExpressionEvaluate(const std::string &text, const std::function<bool()> &confirmLong = {});
// The status code shown for an error kind: ST_BAD_ARGS for kinds 1 to 3, the divide-by-zero code
// for kind 4, 0 for none.
int ExpressionErrorStatus(int error);

class CExpressionEdit : public wxTextCtrl {
public:
  CExpressionEdit() = default;
  CExpressionEdit(wxWindow *parent, wxWindowID id, const wxString &value = wxString(),
                  const wxPoint &pos = wxDefaultPosition, const wxSize &size = wxDefaultSize, long style = 0);
  bool Create(wxWindow *parent, wxWindowID id, const wxString &value = wxString(),
              const wxPoint &pos = wxDefaultPosition, const wxSize &size = wxDefaultSize, long style = 0);

  // What a key release does: when the text ends with "=", evaluates it; a result replaces the
  // text, an error is shown through the host and the text stays as typed. Returns 1 when the
  // text was replaced.
  int EvaluateText();

private:
  void OnKeyUp(wxKeyEvent &event);
};
