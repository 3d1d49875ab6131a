/*
 * Checks that text conversion of numbers uses a decimal point whatever locale the process runs in.
 * The fixture switches the whole process to a comma locale around its tests, which then format,
 * print, parse and scan numbers with points. The plain tests after it cover strict whole-field
 * conversion, line reading and the removal of minus signs from printed zeros, without touching the
 * locale.
 */
#include "core/numtext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

// Switches the process to a decimal-comma locale, as GTK does for a German user.
class CommaLocale : public ::testing::Test {
protected:
  // A copy of the name, since a later setlocale call may overwrite the string it returned before.
  // It is filled before the skip, because TearDown runs for a skipped test too.
  std::string saved;
  void SetUp() override {
    saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed (scripts/setup.sh)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");  // the locale really uses a comma
  }
  void TearDown() override { std::setlocale(LC_ALL, saved.c_str()); }
};

TEST_F(CommaLocale, FormattingWritesAPoint) {
  char buf[64];
  // The return value counts characters without the terminator: 8 + 1 + 9 + 1 + 8 = 27.
  EXPECT_EQ(numtextFormat(buf, sizeof buf, "%.6f,%.6f,%.6f", 1.5, -2.25, 0.0), 27);
  EXPECT_STREQ(buf, "1.500000,-2.250000,0.000000");
  EXPECT_EQ(numtextString("STKBOX/%f,%g", 1.0, 0.5), "STKBOX/1.000000,0.5");
  // A width of 300 puts 295 zeros before the five characters of "1.250", so a long result must
  // arrive uncut.
  std::string longText = numtextString("%0300.3f", 1.25);
  EXPECT_EQ(longText.size(), 300u);
  EXPECT_EQ(longText.substr(295), "1.250");

  FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_GT(numtextPrint(f, "%e", 1234.5), 0);
  std::rewind(f);
  char back[32] = {};
  ASSERT_NE(std::fgets(back, sizeof back, f), nullptr);
  EXPECT_STREQ(back, "1.234500e+03");
  std::fclose(f);
}

TEST_F(CommaLocale, ParsingReadsAPoint) {
  char *end = nullptr;
  // Parsing by the German locale would stop at the point and give 3; here the comma ends the
  // number.
  EXPECT_DOUBLE_EQ(numtextParseDouble("3.75,1", &end), 3.75);
  EXPECT_STREQ(end, ",1");
  double x = 0, y = 0, z = 0;
  EXPECT_EQ(numtextScan("1.5,2.5,-3.125", "%lf,%lf,%lf", &x, &y, &z), 3);
  EXPECT_DOUBLE_EQ(x, 1.5);
  EXPECT_DOUBLE_EQ(y, 2.5);
  EXPECT_DOUBLE_EQ(z, -3.125);
  double v = 0;
  EXPECT_EQ(numtextToDouble(" 0.001 ", &v), 1);
  EXPECT_DOUBLE_EQ(v, 0.001);
  // The locale's own comma is not a decimal separator in our files.
  EXPECT_EQ(numtextToDouble("0,001", &v), 0);
}

TEST(NumText, WholeFieldConversions) {
  struct Case {
    const char *text;
    int ok;
    double value;
  };
  const Case doubles[] = {
      {"12", 1, 12.0}, {"-1e-3", 1, -0.001}, {"  7.5\t", 1, 7.5}, {"7.5x", 0, 0}, {"", 0, 0}, {"   ", 0, 0},
      {"1e999", 0, 0}, {".5", 1, 0.5},
  };
  for (const Case &c : doubles) {
    // The sentinel shows that a refused text leaves the output untouched, even for "1e999", which
    // overflows a double.
    double v = -99;
    EXPECT_EQ(numtextToDouble(c.text, &v), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -99) << c.text;
  }
  int i = -5;
  EXPECT_EQ(numtextToInt("42\r", &i), 1);
  EXPECT_EQ(i, 42);
  // One above the largest 32-bit int is refused, while the smallest, on the next line, still fits.
  EXPECT_EQ(numtextToInt("2147483648", &i), 0);
  EXPECT_EQ(numtextToInt("-2147483648", &i), 1);
  EXPECT_EQ(i, -2147483647 - 1);
  EXPECT_EQ(numtextToInt("4.2", &i), 0);
  EXPECT_EQ(numtextToInt(nullptr, &i), 0);
}

TEST(NumText, ReadLineAcceptsLfCrLfAndCr) {
  FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const char text[] = "VERSION 2.0\r\nREGION START\n\nlast\rtail";
  std::fwrite(text, 1, sizeof text - 1, f);
  std::rewind(f);
  std::string line;
  std::vector<std::string> lines;
  while (numtextReadLine(f, &line)) lines.push_back(line);
  // CR LF counts as one line end, an empty line is kept, and a tail without a line end is still
  // returned.
  EXPECT_EQ(lines, (std::vector<std::string>{"VERSION 2.0", "REGION START", "", "last", "tail"}));
  std::fclose(f);
}

}  // namespace

// A number that printed as zero loses its minus sign; other minus signs, exponents and words stay.
TEST(NumText, NegativeZerosAreDropped) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"GOTO/-0.000000,-0.000000,-1.000000", "GOTO/0.000000,0.000000,-1.000000"},
      {"-0", "0"},
      {"X-0. Z-.000", "X0. Z.000"},
      {"-0.000001,-10.000000", "-0.000001,-10.000000"},
      {"1e-00,2E-0", "1e-00,2E-0"},  // exponents are not numbers of their own
      {"-0e5", "-0e5"},
      {"a-b - -", "a-b - -"},
      {"3-0", "3-0"},               // a minus after a digit is no sign
  };
  for (const auto &c : cases) {
    std::string text = c.in;
    numtextDropNegativeZeros(&text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}
