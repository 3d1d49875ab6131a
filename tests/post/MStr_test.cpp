/*
 * Exercises string helpers that cut, split and trim text at a given character and hand the pieces
 * back through output strings or a pointer array. Results are checked twice over: by the return
 * value, which is a position, length, count or negative code depending on the helper, and by the
 * text left in the outputs. Output strings are reused between calls, so stale text shows up
 * wherever a helper fails to write one.
 */
#include "post/MStr.h"

#include "core/array.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Copies each piece into a std::string, so the array keeps its own strings and still has to be
// released afterwards.
std::vector<std::string> piecesOf(PtrArray *a) {
  std::vector<std::string> out;
  for (int i = 0; i < a->count; ++i) out.emplace_back(static_cast<const char *>(a->data[i]));
  return out;
}

// The pieces are separate heap blocks, so they go back through std::free first; after arrayFree
// their pointers could no longer be read.
void freePieces(PtrArray *a) {
  for (int i = 0; i < a->count; ++i) std::free(a->data[i]);
  arrayFree(a);
}

TEST(MStrTest, SplitAtFirstCharacter) {
  std::string head = "old", tail = "old";
  // The result is the index of the first separator: GENERAL has seven characters, so 7. Without a
  // separator it is -1, the head takes the whole text and the tail is emptied.
  EXPECT_EQ(MStrSplit("GENERAL_Extension = NC", '_', &head, &tail), 7);
  EXPECT_EQ(head, "GENERAL");
  EXPECT_EQ(tail, "Extension = NC");
  EXPECT_EQ(MStrSplit("A_B_C", '_', &head, &tail), 1);
  EXPECT_EQ(tail, "B_C");
  EXPECT_EQ(MStrSplit("no separator", '_', &head, &tail), -1);
  EXPECT_EQ(head, "no separator");
  EXPECT_EQ(tail, "");
  // The output may be the text itself.
  std::string s = "KEY=VALUE";
  // If the head were stored before the tail was taken, the input would already be "KEY" and VALUE
  // would be lost.
  EXPECT_EQ(MStrSplit(s, '=', &s, &tail), 3);
  EXPECT_EQ(s, "KEY");
  EXPECT_EQ(tail, "VALUE");
}

TEST(MStrTest, CopyBeforeAfterAndSkip) {
  std::string out = "unchanged";
  // Unlike MStrSplit, a missing separator leaves the output as it was, so a caller can preset a
  // default.
  MStrCopyBefore("abc", '/', &out);
  EXPECT_EQ(out, "unchanged");
  MStrCopyBefore("dir/file/x", '/', &out);
  EXPECT_EQ(out, "dir");
  out = "unchanged";
  MStrCopyAfterLast("abc", '\\', &out);
  EXPECT_EQ(out, "unchanged");
  MStrCopyAfterLast("c:\\dir\\prog.nc", '\\', &out);
  EXPECT_EQ(out, "prog.nc");
  MStrSkipLeading("   x  ", ' ', &out);
  EXPECT_EQ(out, "x  ");
  MStrSkipLeading("    ", ' ', &out);
  EXPECT_EQ(out, "");
  MStrSkipLeading("", ' ', &out);
  EXPECT_EQ(out, "");
  MStrSkipLeading("\t x", ' ', &out);  // only the given character is skipped
  EXPECT_EQ(out, "\t x");
}

// A newline counts as the character after the slashes and is cut with them: "X1//\n" becomes "X1",
// while blanks in front of the slashes stay.
TEST(MStrTest, CutCommentNeedsACharacterAfterTheSlashes) {
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"X1 // note\n", "X1 "},
      {"X1//\n", "X1"},
      {"X1//", "X1//"},  // a pair formed by the last two characters stays
      {"//x", ""},
      {"a/b/c", "a/b/c"},
      {"", ""},
      {"//", "//"},
  };
  for (const Case &c : cases) {
    std::string s = c.in;
    MStrCutComment(&s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

// The last character only ends a word, so a text without a trailing blank or newline loses a
// letter: "Extension" gives "Extensio".
TEST(MStrTest, FirstWordNeverTakesTheLastCharacter) {
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"Extension ", "Extension"},
      {"Extension", "Extensio"},
      {"  \tUnits \r\n", "Units"},
      {"Order\n", "Order"},
      {"two words ", "two"},
      {"x", ""},
      {"", ""},
      {"   ", ""},
  };
  for (const Case &c : cases) {
    std::string s = c.in;
    MStrFirstWord(&s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(MStrTest, ChompAndBlank) {
  std::string s = "line\r\n\n\r";
  MStrChompNewline(&s);
  EXPECT_EQ(s, "line");
  s.assign(1, '\n');
  MStrChompNewline(&s);
  EXPECT_EQ(s, "");
  EXPECT_EQ(MStrIsBlank(""), 1);
  EXPECT_EQ(MStrIsBlank("   "), 1);
  // A tab is not blank here, although MStrFirstWord skips it.
  EXPECT_EQ(MStrIsBlank(" \t "), 0);
  EXPECT_EQ(MStrIsBlank(" a"), 0);
}

TEST(MStrTest, ExtractToken) {
  std::string token, before, after, blanks;
  // The result is the token's length, so 0 means empty brackets were found, and -2 means no token.
  EXPECT_EQ(MStrExtractToken("G01 [NEXT_X] Y", '[', ']', &token, &before, &after), 6);
  EXPECT_EQ(before, "G01 ");
  EXPECT_EQ(token, "NEXT_X");
  EXPECT_EQ(after, " Y");

  EXPECT_EQ(MStrExtractTokenSpaced("G01   [NEXT_X] Y", '[', ']', &token, &before, &blanks, &after), 6);
  EXPECT_EQ(before, "G01");
  EXPECT_EQ(blanks, "   ");
  EXPECT_EQ(after, " Y");
  EXPECT_EQ(MStrExtractTokenSpaced("[A]", '[', ']', &token, &before, &blanks, &after), 1);
  EXPECT_EQ(before, "");
  EXPECT_EQ(blanks, "");

  EXPECT_EQ(MStrExtractToken("a[]b", '[', ']', &token, &before, &after), 0);
  EXPECT_EQ(before, "a");
  EXPECT_EQ(token, "");
  EXPECT_EQ(after, "b");

  // A close before the open does not count.
  EXPECT_EQ(MStrExtractToken("x] [y]", '[', ']', &token, &before, &after), 1);
  EXPECT_EQ(before, "x] ");
  EXPECT_EQ(token, "y");

  EXPECT_EQ(MStrExtractToken("no token", '[', ']', &token, &before, &after), -2);
  EXPECT_EQ(before, "no token");
  EXPECT_EQ(token, "");
  EXPECT_EQ(after, "");
  // An open without a close counts as no token: the whole text, bracket and last blank included,
  // goes to before.
  EXPECT_EQ(MStrExtractTokenSpaced("open [only ", '[', ']', &token, &before, &blanks, &after), -2);
  EXPECT_EQ(before, "open [only ");
  EXPECT_EQ(blanks, "");
  EXPECT_EQ(token, "");
  EXPECT_EQ(after, "");
}

TEST(MStrTest, SplitToArrayKeepsEmptyPieces) {
  PtrArray *a = nullptr;
  ASSERT_EQ(arrayCreatePtr(25, 5, &a), 0);
  // The result is the array's total count, not the number of pieces added; the next call returns
  // 6, from 4 plus 2.
  EXPECT_EQ(MStrSplitToArray("RPM,1200,,CLW", ',', a), 4);
  EXPECT_EQ(piecesOf(a), (std::vector<std::string>{"RPM", "1200", "", "CLW"}));
  EXPECT_EQ(MStrSplitToArray("A,", ',', a), 6);  // appended behind; a last separator gives an empty piece
  EXPECT_EQ(piecesOf(a)[5], "");
  EXPECT_EQ(MStrSplitToArray("", ',', a), 6);
  EXPECT_EQ(MStrSplitToArray("x", ',', nullptr), -2);
  // Many pieces make the array grow.
  std::string many;
  for (int i = 0; i < 100; ++i) many += std::to_string(i) + ",";
  // Each of the 100 numbers is followed by a comma, so the last comma adds an empty 101st piece.
  EXPECT_EQ(MStrSplitToArray(many, ',', a), 6 + 101);
  EXPECT_EQ(piecesOf(a)[6 + 99], "99");
  freePieces(a);
}

}  // namespace
