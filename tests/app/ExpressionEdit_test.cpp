#include "app/ExpressionEdit.h"

#include "core/status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct Case {
  const char *text;
  const char *result;   // "" when the field keeps its text
  int error;
};

TEST(ExpressionEdit, EvaluatesPrecedenceSignsCommaAndFactorial) {
  const Case cases[] = {
      {"2+3*4=", "14", EXPRESSION_OK},
      {"(2+3)*4=", "20", EXPRESSION_OK},
      {"2^3^2=", "64", EXPRESSION_OK},   // powers group from the left
      {"10-4-3=", "3", EXPRESSION_OK},
      {"100/10/5=", "2", EXPRESSION_OK},
      {"2*3-4/8=", "5.5", EXPRESSION_OK},
      {"3,5*2=", "7", EXPRESSION_OK},    // the comma is the decimal sign
      {" 1 + 2 =", "3", EXPRESSION_OK},  // blanks are dropped
      {"5!=", "120", EXPRESSION_OK},
      {"0!=", "1", EXPRESSION_OK},
      {"3.7!=", "6", EXPRESSION_OK},     // the integer part
      {"-2!=", "1", EXPRESSION_OK},
      {"2*3!=", "12", EXPRESSION_OK},
      {"-3*2=", "-6", EXPRESSION_OK},    // a leading minus is a sign
      {"2*-3=", "-6", EXPRESSION_OK},
      {"(-3)*2=", "-6", EXPRESSION_OK},
      {"((2+3))=", "5", EXPRESSION_OK},
      {"2*(3+4)=", "14", EXPRESSION_OK},
      {"(1+2)*(3+4)=", "21", EXPRESSION_OK},
      {"(1+(2*3))=", "7", EXPRESSION_OK},
      // The ends of a range are dropped only when no ")" stands before its last two tokens.
      {"(((2)))=", "", EXPRESSION_MALFORMED},
      {"1/3=", "0.333333", EXPRESSION_OK},
      {"2.5=", "2.5", EXPRESSION_OK},
      {"7=", "7", EXPRESSION_OK},
      {"0.5-0.5=", "0", EXPRESSION_OK},
      {"2^0.5*2^0.5=", "2", EXPRESSION_OK},
      {".5+.5=", "1", EXPRESSION_OK},
      {"4", "4", EXPRESSION_OK},          // no "=": evaluated all the same
      // Nothing to do: the text comes back as it was, or empty (no change).
      {"", "", EXPRESSION_OK},
      {"=", "=", EXPRESSION_OK},
      {"  =", "", EXPRESSION_OK},
      // Errors: the field keeps its text.
      {"8/0=", "", EXPRESSION_DIVIDE_BY_ZERO},
      {"8/(1-1)=", "", EXPRESSION_DIVIDE_BY_ZERO},
      {"8/-0=", "", EXPRESSION_DIVIDE_BY_ZERO},
      {"2a=", "", EXPRESSION_BAD_CHARACTER},
      {"2=3=", "", EXPRESSION_BAD_CHARACTER},
      {"(2+3=", "", EXPRESSION_UNBALANCED},
      {"2+3)=", "", EXPRESSION_UNBALANCED},
      {"1.2.3+1=", "", EXPRESSION_MALFORMED},
      {"(2+3)-1=", "", EXPRESSION_MALFORMED},   // after ")" the minus is the sign of 1
      {"2+=", "", EXPRESSION_MALFORMED},
      {"*=", "", EXPRESSION_MALFORMED},
      {"()=", "", EXPRESSION_MALFORMED},
      {"2 3=", "23", EXPRESSION_OK},   // blanks dropped first: the number 23
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const ExpressionResult r = ExpressionEvaluate(c.text);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.text, c.result);
  }
}

TEST(ExpressionEdit, ErrorsShowTheirStatusMessages) {
  EXPECT_EQ(ExpressionErrorStatus(EXPRESSION_OK), 0);
  for (int e : {EXPRESSION_BAD_CHARACTER, EXPRESSION_UNBALANCED, EXPRESSION_MALFORMED}) {
    EXPECT_EQ(ExpressionErrorStatus(e), ST_BAD_ARGS) << e;
  }
  int messageId = 0;
  ErrorCodeToMessageId(ExpressionErrorStatus(EXPRESSION_DIVIDE_BY_ZERO), &messageId);
  EXPECT_EQ(messageId, 61485);   // "Divide by zero encountered!"
  ErrorCodeToMessageId(ExpressionErrorStatus(EXPRESSION_MALFORMED), &messageId);
  EXPECT_EQ(messageId, 61497);   // "Invalid arguments encountered! ..."
}

TEST(ExpressionEdit, LongFactorialsAskFirstAndHugeResultsStayFinite) {
  int asked = 0;
  const ExpressionResult refused = ExpressionEvaluate("1000!=", [&] {
    ++asked;
    return false;
  });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(refused.error, EXPRESSION_OK);
  EXPECT_EQ(refused.text, "");

  // 999! asks nothing; like every factorial past 170 it is infinite.
  asked = 0;
  const auto countAsk = [&] {
    ++asked;
    return true;
  };
  EXPECT_EQ(ExpressionEvaluate("999!=", countAsk).text, "inf");
  EXPECT_EQ(asked, 0);
  // A factorial of an enormous number ends at once instead of counting up to it.
  EXPECT_EQ(ExpressionEvaluate("1000000000000000000000!=", countAsk).text, "inf");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ExpressionEvaluate("170!/169!=", countAsk).text, "170");

  // A large finite result is printed whole, not into a fixed buffer.
  const ExpressionResult big = ExpressionEvaluate("10^300=");
  ASSERT_EQ(big.error, EXPRESSION_OK);
  EXPECT_EQ(big.text.size(), 301u);
  EXPECT_EQ(big.text.front(), '1');
  EXPECT_DOUBLE_EQ(std::stod(big.text), 1e300);
  const ExpressionResult negative = ExpressionEvaluate("-(10^300)=");
  EXPECT_EQ(negative.error, EXPRESSION_MALFORMED);   // a minus before "(" is no sign of a number
}

// A long text is ordered without deep recursion and still evaluates.
TEST(ExpressionEdit, LongSumsEvaluate) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += i == 0 ? "1" : "+1";
  text += "=";
  EXPECT_EQ(ExpressionEvaluate(text).text, "2000");
  std::string groups = "((1))";
  for (int i = 1; i < 500; ++i) groups += "+((1))";
  EXPECT_EQ(ExpressionEvaluate(groups + "=").text, "500");
}

}  // namespace
