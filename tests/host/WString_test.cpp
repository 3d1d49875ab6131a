/*
 * Exercises a UTF-16 string class that converts from and to UTF-8, with most weight on its edges:
 * positions outside the text, null sources, damaged input and the length cap. Lengths and
 * positions count 16-bit units, so one character outside the basic plane takes two. Several checks
 * read the buffer at index GetLength(), which must hold a terminating zero even for an empty
 * string.
 */
#include "host/WString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The std::string is built before s is destroyed, so the result does not depend on its lifetime.
std::string narrow(WString s) { return s.GetNarrow(); }

TEST(WString, MidLeftAndGetAtCutToTheText) {
  const WString abcde("abcde");
  struct Case {
    int start, count;
    const char *expected;
  };
  // A negative start moves to 0 with the count kept whole, so (-3, 2) gives "ab". In the last case
  // start plus count exceeds the int range, so the cut has to work without that sum overflowing.
  const Case cases[] = {
      {3, 10, "de"}, {7, 1, ""}, {5, 1, ""}, {0, 5, "abcde"}, {1, 2, "bc"},
      {0, 0, ""},    {2, -1, ""}, {-3, 2, "ab"}, {4, 2147483647, "e"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.count));
    const WString mid = abcde.Mid(c.start, c.count);
    EXPECT_EQ(narrow(mid), c.expected);
    EXPECT_EQ(mid.Buffer()[mid.GetLength()], 0);
  }
  EXPECT_EQ(narrow(abcde.Left(2)), "ab");
  EXPECT_EQ(narrow(abcde.Left(9)), "abcde");
  EXPECT_EQ(abcde.GetAt(0), u'a');
  EXPECT_EQ(abcde.GetAt(4), u'e');
  EXPECT_EQ(abcde.GetAt(5), 0);
  EXPECT_EQ(abcde.GetAt(-1), 0);
}

TEST(WString, FindFromAStartPosition) {
  const WString text("abcabc");
  struct Case {
    const char *needle;
    int start, expected;
  };
  // The end position 6 is a valid start and an empty needle matches there, but 7 is past it.
  // Unlike in Mid, a negative start is not moved to 0: it finds nothing.
  const Case cases[] = {
      {"bc", 0, 1}, {"bc", 2, 4}, {"bc", 5, -1}, {"x", 0, -1}, {"abc", 3, 3},
      {"", 6, 6},   {"a", 6, -1}, {"a", 7, -1},  {"", 7, -1},  {"a", -1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.needle) + "@" + std::to_string(c.start));
    EXPECT_EQ(text.Find(c.needle, c.start), c.expected);
    // The same search through the UTF-16 overload must agree with the narrow one.
    const WString wide(c.needle);
    EXPECT_EQ(text.Find(wide.Buffer(), c.start), c.expected);
  }
}

TEST(WString, TrimAndEmptyKeepAValidBuffer) {
  struct Case {
    const char *text, *left, *right;
  };
  const Case cases[] = {
      {"   ", "", ""},
      {"\t a b \n", "a b \n", "\t a b"},
      {"x", "x", "x"},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    WString left(c.text), right(c.text);
    left.TrimLeft();
    right.TrimRight();
    EXPECT_EQ(narrow(left), c.left);
    EXPECT_EQ(narrow(right), c.right);
    ASSERT_NE(left.Buffer(), nullptr);
    EXPECT_EQ(left.Buffer()[left.GetLength()], 0);
  }
  WString target("old");
  const WString empty;
  target = empty;
  EXPECT_TRUE(target.IsEmpty());
  ASSERT_NE(target.Buffer(), nullptr);
  EXPECT_EQ(target.Buffer()[0], 0);
  // The cast picks the overload; a null source of either width empties the string.
  target = static_cast<const char *>(nullptr);
  EXPECT_TRUE(target.IsEmpty());
  target = static_cast<const char16_t *>(nullptr);
  EXPECT_TRUE(target.IsEmpty());
}

TEST(WString, NarrowTextRoundTripsAsUtf8) {
  const char *texts[] = {"plain", "Durchmesser \xc3\xb8 20 \xe2\x80\x93 \xc2\xb5m", "emoji \xf0\x9f\x94\xa7 end", ""};
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    WString s(text);
    EXPECT_STREQ(s.GetNarrow(), text);
  }
  EXPECT_EQ(WString("\xc3\xb8").GetLength(), 1);
  EXPECT_EQ(WString("\xf0\x9f\x94\xa7").GetLength(), 2);   // a surrogate pair
  // Damaged UTF-8 gives replacement characters, never a read past the text.
  const char *damaged[] = {"\xff", "a\xc3", "\xe2\x80", "\xed\xa0\x80", "\xc0\xaf"};
  // Each text ends in a broken sequence, so the last unit must be U+FFFD.
  for (const char *text : damaged) {
    SCOPED_TRACE(text);
    const WString s(text);
    EXPECT_GT(s.GetLength(), 0);
    EXPECT_EQ(s.GetAt(s.GetLength() - 1), 0xFFFD);
  }
  // A lone surrogate unit is written as a replacement character.
  const char16_t lone[] = {u'a', 0xD800, 0};
  WString s(lone);
  EXPECT_STREQ(s.GetNarrow(), "a\xef\xbf\xbd");
}

TEST(WString, CompareUpperAndAppend) {
  WString s("abc");
  EXPECT_EQ(s.Compare(u"abc"), 0);
  EXPECT_LT(s.Compare(u"abd"), 0);
  EXPECT_GT(s.Compare(u"ab"), 0);
  // Null compares like an empty text, so "abc" is greater.
  EXPECT_GT(s.Compare(nullptr), 0);
  s.MakeUpper();
  EXPECT_EQ(narrow(s), "ABC");
  s.Append(WString("-x"));
  s.Append(u"y");
  s.Append(static_cast<const char16_t *>(nullptr));
  EXPECT_EQ(narrow(s), "ABC-xy");
  // Source and target are the same object here, so growing the buffer must not lose the text being
  // copied.
  s.Append(s);
  EXPECT_EQ(narrow(s), "ABC-xyABC-xy");
  // Allocate sets the length itself and the old text does not survive: unit 1 was 'B' and is now
  // 0. A negative size gives an empty string.
  s.Allocate(3);
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_EQ(s.GetAt(1), 0);
  s.Allocate(-4);
  EXPECT_TRUE(s.IsEmpty());
}

// The length is a 16-bit count: nothing grows past 65,535 units and nothing wraps round.
TEST(WString, TextsAreCutAtTheLengthLimit) {
  constexpr int kMax = int(WString::kMaxLength);
  // A length wrapped to 16 bits would show as 200000 - 3 * 65536 = 3392.
  const std::string longNarrow(200000, 'a');
  EXPECT_EQ(WString(longNarrow.c_str()).GetLength(), kMax);
  // Three bytes a unit: the narrow copy of a full string is sized by what it converts to.
  std::string threeByte;
  for (int i = 0; i < 70000; ++i) threeByte += "\xe2\x82\xac";
  WString euros(threeByte.c_str());
  ASSERT_EQ(euros.GetLength(), kMax);
  // 65,535 units become 196,605 bytes, more than a 16-bit count can hold.
  EXPECT_EQ(std::string(euros.GetNarrow()).size(), std::size_t(kMax) * 3);

  // One unit is free, so of "cd" only the 'c' fits, at index 65,534.
  WString grown(std::string(kMax - 1, 'b').c_str());
  grown.Append(u"cd");
  EXPECT_EQ(grown.GetLength(), kMax);
  EXPECT_EQ(grown.GetAt(kMax - 1), u'c');
  grown.Append(grown);
  EXPECT_EQ(grown.GetLength(), kMax);

  // A cut never keeps half of a surrogate pair.
  WString pairs(std::string(kMax - 1, 'p').c_str());
  // The pair needs two units and one is free, so both halves are dropped and the length stays
  // 65,534.
  pairs.Append(u"\U0001F527");
  EXPECT_EQ(pairs.GetLength(), kMax - 1);
  std::u16string wide(kMax - 1, u'q');
  wide += u"\U0001F527";
  EXPECT_EQ(WString(wide.c_str()).GetLength(), kMax - 1);

  WString mid(std::string(10, 'm').c_str());
  // 1 << 20 is a multiple of 65,536, so a wrapped length would be 0 instead of the limit.
  mid.Allocate(1 << 20);
  EXPECT_EQ(mid.GetLength(), kMax);
}

}  // namespace
