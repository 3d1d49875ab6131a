/*
 * Checks the command bar's input handling without a window. The expected kind is set first and
 * decides how a typed line is parsed into values or text; Enter builds on this parsing, reports a
 * code and passes lines to a history callback. The kind stays in force from one line to the next,
 * until it is set again.
 */
#include "app/CommandBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty values list means the text must be refused for that kind.
struct ParseCase {
  const char *name;
  int kind;
  const char *text;
  std::vector<double> values;
};

// Copies just the count values in use, so leftovers beyond them cannot affect a comparison.
std::vector<double> valuesOf(const TypedInput &t) { return std::vector<double>(t.values, t.values + t.count); }

TEST(CommandBar, ParsesEachInputKind) {
  // In a comma list a bad entry is skipped but an empty one ends the reading: "1,x,3" gives 1 and
  // 3, while "1,,2" gives only 1 and ",1,2" nothing. Blanks are allowed around list entries but
  // not around a single number. Reading several groups needs some character before the first one,
  // so "(1,2)(3,4)" gives nothing there.
  const ParseCase cases[] = {
      {"number", TYPED_NUMBER, "12.5", {12.5}},
      {"signed number", TYPED_NUMBER, "-3", {-3}},
      {"plus sign", TYPED_NUMBER, "+4", {4}},
      {"point only after digits", TYPED_NUMBER, "5.", {5}},
      {"leading point", TYPED_NUMBER, ".25", {0.25}},
      {"two points are no number", TYPED_NUMBER, "1.2.3", {}},
      {"minus inside is no number", TYPED_NUMBER, "1-2", {}},
      {"lone minus", TYPED_NUMBER, "-", {}},
      {"lone point", TYPED_NUMBER, ".", {}},
      {"double sign", TYPED_NUMBER, "+-5", {}},
      {"letters", TYPED_NUMBER, "1e3", {}},
      {"blanks around a number", TYPED_NUMBER, " 7", {}},
      {"31 digits", TYPED_NUMBER, "1234567890123456789012345678901", {1234567890123456789012345678901.0}},
      {"40 digits", TYPED_NUMBER, "1234567890123456789012345678901234567890", {}},
      {"commas with blanks", TYPED_VALUES, " 10 , 20 ,30 ", {10, 20, 30}},
      {"kind 3 as kind 2", TYPED_VALUES_ALT, "1,2", {1, 2}},
      {"semicolons", TYPED_VALUES, "10;20;30", {}},
      {"a bad number in the middle", TYPED_VALUES, "1,x,3", {1, 3}},
      {"half-parsed numbers", TYPED_VALUES, "1.2.3,4,-", {4}},
      {"trailing comma", TYPED_VALUES, "1,2,", {1, 2}},
      {"leading comma", TYPED_VALUES, ",1,2", {}},
      {"empty between commas", TYPED_VALUES, "1,,2", {1}},
      {"group", TYPED_POINT, "(1,2,3)", {1, 2, 3}},
      {"group with blanks", TYPED_POINT, "  ( 1 , 2 )  ", {1, 2}},
      {"group after text", TYPED_POINT, "at (4,5)", {4, 5}},
      {"closing before opening", TYPED_POINT, "1)(2,3)", {2, 3}},
      {"no closing", TYPED_POINT, "(1,2", {}},
      {"no opening", TYPED_POINT, "1,2)", {}},
      {"empty group", TYPED_POINT, "()", {}},
      {"only the first group", TYPED_POINT, "(1,2)(3,4)", {1, 2}},
      {"groups after a first character", TYPED_POINTS, "p(1,2) (3,4)", {1, 2, 3, 4}},
      {"groups from the first character", TYPED_POINTS, "(1,2)(3,4)", {}},
      {"groups, closing before opening", TYPED_POINTS, "x)(5,6)", {5, 6}},
      {"nothing for kind 5", TYPED_NONE, "1,2", {}},
      {"nothing for an unknown kind", 9, "1,2", {}},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A new bar for each case, so no values carry over from the one before.
    CommandBarState bar;
    bar.SetExpectedInput(c.kind, 3);
    bar.Parse(WString(c.text));
    EXPECT_EQ(bar.Typed().kind, c.kind);
    EXPECT_EQ(valuesOf(bar.Typed()), c.values);
    EXPECT_EQ(bar.ExpectedCount(), 3);
  }
}

TEST(CommandBar, TextInputKeepsTheWholeLine) {
  CommandBarState bar;
  bar.SetExpectedInput(TYPED_TEXT, 1);
  // Outer blanks and the two-byte UTF-8 letter must come through unchanged; the line counts as one
  // input.
  bar.Parse(WString("  Nut M8 \xc3\xb8 "));
  EXPECT_EQ(bar.Typed().count, 1);
  EXPECT_EQ(bar.Typed().text, "  Nut M8 \xc3\xb8 ");
  EXPECT_EQ(bar.Text(), WString("  Nut M8 \xc3\xb8 "));
}

TEST(CommandBar, AtMost124ValuesAreStored) {
  std::string line;
  // Builds "1,2,...,125" without a trailing comma, one value more than fits.
  for (int i = 1; i <= 125; ++i) line += std::to_string(i) + (i < 125 ? "," : "");
  CommandBarState bar;
  bar.SetExpectedInput(TYPED_VALUES, -1);
  EXPECT_EQ(bar.Parse(WString(line.c_str())), -1);   // the 125th has no room
  ASSERT_EQ(bar.Typed().count, kTypedInputMaxValues);
  // Index 123 is the last place and holds 124, so the first values are kept and the extra one is
  // dropped.
  EXPECT_EQ(bar.Typed().values[123], 124.0);
}

TEST(CommandBar, EnterKeepsHistoryRulesAndTellsTheCode) {
  CommandBarState bar;
  bar.SetExpectedInput(TYPED_VALUES, 2);
  std::vector<std::string> history;
  // Stands in for the history list; Enter decides whether it is called.
  const auto add = [&](const WString &line) {
    WString copy = line;
    history.push_back(copy.GetNarrow());
  };
  struct Step {
    const char *typed;
    int code;
    std::vector<double> values;
    std::vector<std::string> history;
  };
  // The steps share one bar and one history, so their order matters. Only a repeat of the latest
  // added line is left out: "1,2" is accepted again once "3" has come between. The empty line adds
  // nothing, and "3" after it is still parsed as a value list.
  const Step steps[] = {
      {"1,2", TYPED_CODE_TEXT, {1, 2}, {"1,2"}},
      {"1,2", TYPED_CODE_TEXT, {1, 2}, {"1,2"}},   // a repeated line parses, but is not added again
      {"", TYPED_CODE_EMPTY_ENTER, {}, {"1,2"}},
      {"3", TYPED_CODE_TEXT, {3}, {"1,2", "3"}},
      {"1,2", TYPED_CODE_TEXT, {1, 2}, {"1,2", "3", "1,2"}},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.typed);
    EXPECT_EQ(bar.Enter(WString(s.typed), add), s.code);
    EXPECT_EQ(valuesOf(bar.Typed()), s.values);
    EXPECT_EQ(history, s.history);
  }
  // An empty Enter leaves the record reset.
  bar.Enter(WString(""), add);
  EXPECT_EQ(bar.Typed().kind, -1);
  EXPECT_EQ(bar.Typed().count, 0);
}

TEST(CommandBar, EnterReadsAtMost1024Units) {
  CommandBarState bar;
  bar.SetExpectedInput(TYPED_TEXT, 1);
  // 3000 characters are cut to the limit both in the line passed to the history and in the text
  // the bar keeps.
  const std::string longLine(3000, 'x');
  std::string added;
  bar.Enter(WString(longLine.c_str()), [&](const WString &line) { added = WString(line).GetNarrow(); });
  EXPECT_EQ(added.size(), std::size_t(kCommandInputMaxUnits));
  EXPECT_EQ(bar.Text().GetLength(), kCommandInputMaxUnits);
}

}  // namespace
