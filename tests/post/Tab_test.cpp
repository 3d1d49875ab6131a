#include "post/Tab.h"

#include "core/bs.h"
#include "core/status.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cstdio>
#include <string>

namespace {

class TabFormatTest : public ::testing::Test {
protected:
  void TearDown() override { TabSetDecimalChar("."); }
};

struct FormatCase {
  double x;
  int keepPoint, trailingZeros, decimals, plusSign;
  const char *text;
};

// Decimals d passed as keepPoint and decimals, as the callers do, unless a case says otherwise.
const FormatCase kFormatCases[] = {
    {2.0, 3, 1, 3, 0, "2.000"},
    {2.0, 3, 0, 3, 0, "2."},
    {2.0, 0, 0, 0, 0, "2"},
    {2.0, 0, 1, 0, 0, "2"},
    {12.5, 3, 0, 3, 0, "12.5"},
    {12.5, 3, 1, 3, 0, "12.500"},
    {12.5, 3, 1, 3, 1, "+12.500"},
    {-12.5, 3, 1, 3, 1, "-12.500"},
    {0.5, 3, 0, 3, 0, "0.5"},
    {0.5, 3, 0, 3, 1, "+.5"},  // a plus sign takes the place of the leading zero
    {-0.5, 3, 0, 3, 0, "-0.5"},
    {-0.5, 3, 1, 3, 1, "-0.500"},
    {0.0, 3, 0, 3, 0, "0."},
    {0.0, 3, 1, 3, 0, "0.000"},
    {0.0, 3, 1, 3, 1, "0.000"},  // zero gets no plus sign
    {0.0, 0, 0, 0, 0, "0"},
    {-0.00000001, 3, 1, 3, 0, "0.000"},  // rounds to zero: written as zero, never "-0.000"
    {-0.0, 3, 0, 3, 0, "0."},
    {0.125, 3, 1, 3, 0, "0.125"},
    {0.125, 2, 1, 2, 0, "0.125"},  // nothing here rounds beyond seven places
    {1.23456789, 7, 1, 7, 0, "1.2345679"},
    {1.0000001, 3, 0, 3, 0, "1.0000001"},
    {100.0, 3, 2, 3, 0, "100."},  // the trailing-zero switch counts as on only when it is 1
    {100.25, 1, 1, 1, 0, "100.25"},
    {0.99999999, 3, 0, 3, 0, "1."},  // prints as 1: the digit is not taken for a leading zero
    {-0.99999999, 3, 0, 3, 0, "-1."},
    {1500.0, 0, 1, 10, 0, "1500"},  // more places than printed: zeros go without a limit
    {1500.0, 1, 1, 10, 0, "1500."},
    {0.0, 1, 1, 1, 0, "0.0"},  // the initial value of the real catalogue variables
    {0.0, 1, 1, 1, 1, "0.0"},
    {1e20, 3, 0, 3, 0, "100000000000000000000."},
};

TEST_F(TabFormatTest, FormatRealCases) {
  for (const FormatCase &c : kFormatCases) {
    PostVar v;
    v.intValue = 77;
    TabFormatReal(&v, c.x, c.keepPoint, c.trailingZeros, c.decimals, c.plusSign);
    EXPECT_EQ(v.text, c.text) << c.x << " kp " << c.keepPoint << " tz " << c.trailingZeros << " d " << c.decimals
                              << " p " << c.plusSign;
    EXPECT_EQ(v.kind, PV_REAL);
    EXPECT_EQ(v.realValue, c.x);
    EXPECT_EQ(v.intValue, 77);
  }
}

TEST_F(TabFormatTest, CallersRoundFirst) {
  PostVar v;
  TabFormatReal(&v, bsRoundDigits(2.34567, 3), 3, 1, 3, 0);
  EXPECT_EQ(v.text, "2.346");
  TabFormatReal(&v, bsRoundDigits(0.0004, 3), 3, 1, 3, 0);
  EXPECT_EQ(v.text, "0.000");
  TabFormatReal(&v, bsRoundDigits(-1.0004, 3), 3, 0, 3, 0);
  EXPECT_EQ(v.text, "-1.");
}

TEST_F(TabFormatTest, FormatRealFixedCases) {
  const FormatCase cases[] = {
      {1500.0, 0, 0, 0, 0, "1500"},
      {1500.0, 0, 1, 0, 0, "1500"},
      {1500.75, 0, 0, 0, 0, "1500"},  // decimals 0 keep only the whole digits
      {100.0, 2, 1, 2, 0, "100.00"},
      {100.0, 2, 0, 2, 1, "+100."},
      {0.5, 1, 0, 1, 0, "0.5"},
      {0.5, 1, 0, 1, 1, "+.5"},
      {-0.5, 1, 0, 1, 0, "-0.5"},
      {0.99999999, 2, 0, 2, 0, "1."},
      {0.999999999999999, 2, 0, 2, 0, "1."},  // below 1 for the fixed variant, printed as 1
  };
  for (const FormatCase &c : cases) {
    PostVar v;
    TabFormatRealFixed(&v, c.x, c.keepPoint, c.trailingZeros, c.decimals, c.plusSign);
    EXPECT_EQ(v.text, c.text) << c.x;
  }
}

TEST_F(TabFormatTest, DecimalCharacter) {
  PostVar v;
  EXPECT_EQ(TabGetDecimalChar(), '.');
  TabSetDecimalChar(",");
  EXPECT_EQ(TabGetDecimalChar(), ',');
  TabFormatReal(&v, 2.5, 3, 0, 3, 0);
  EXPECT_EQ(v.text, "2,5");
  TabFormatReal(&v, 2.0, 3, 0, 3, 0);
  EXPECT_EQ(v.text, "2");  // a trailing comma goes
  TabFormatReal(&v, 0.0, 3, 0, 3, 0);
  EXPECT_EQ(v.text, "0");
  TabFormatReal(&v, 0.5, 3, 1, 3, 0);
  EXPECT_EQ(v.text, "0,500");
  TabFormatReal(&v, -0.5, 3, 0, 3, 0);
  EXPECT_EQ(v.text, "-0,5");
  TabFormatRealFixed(&v, 2.5, 1, 0, 1, 0);
  EXPECT_EQ(v.text, "2.5");  // the fixed variant keeps the point
  TabSetReal(&v, 2.5);
  EXPECT_EQ(v.text, "2.5");

  // Only a trailing comma is dropped; another decimal character stays at the end.
  TabSetDecimalChar(";");
  TabFormatReal(&v, 2.0, 3, 0, 3, 0);
  EXPECT_EQ(v.text, "2;");

  // Empty and null texts change nothing (an empty character would cut every real at its point).
  TabSetDecimalChar("");
  TabSetDecimalChar(nullptr);
  EXPECT_EQ(TabGetDecimalChar(), ';');
  TabSetDecimalChar(".");
  TabFormatReal(&v, 2.5, 3, 0, 3, 0);
  EXPECT_EQ(v.text, "2.5");
}

TEST_F(TabFormatTest, NumbersIgnoreTheProcessLocale) {
  const char *previous = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  PostVar v;
  TabFormatReal(&v, 2.5, 3, 1, 3, 0);
  EXPECT_EQ(v.text, "2.500");
  TabSetReal(&v, 0.25);
  EXPECT_EQ(v.text, "0.25");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(TabFormatTest, SevenPlacesAsPrintfWritesThem) {
  // Ties, tiny and huge values: the text before trimming is "%.7f" exactly, except that a value
  // printed as zero has no minus sign.
  const double values[] = {0.00000005, 0.00000015, 0.12345675, -2.50000005, 1e-320, -0.0, 123456789.123456789,
                           1.7976931348623157e308, -4.9e-324, 0.1, 2.675, 1e22};
  for (double x : values) {
    PostVar v;
    TabSetRealTrimmed(&v, x, 1, 7);  // seven places kept
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.7f", x);
    EXPECT_EQ(v.text, std::strcmp(expected, "-0.0000000") == 0 ? "0.0000000" : expected) << x;
  }
}

TEST_F(TabFormatTest, TrimmedSteps) {
  PostVar v;
  TabSetRealTrimmed(&v, 2.0, 0, 3);
  EXPECT_EQ(v.text, "2.");
  TabSetRealTrimmed(&v, 2.5, 1, 3);
  EXPECT_EQ(v.text, "2.500");
  TabSetRealTrimmed(&v, 2.0, 1, 0);
  EXPECT_EQ(v.text, "2.");
  TabSetRealTrimmed(&v, 2.0, 1, 7);
  EXPECT_EQ(v.text, "2.0000000");
  TabSetRealTrimmedFixed(&v, 2.75, 0, 0);
  EXPECT_EQ(v.text, "2");
  TabSetRealTrimmedFixed(&v, 2.75, 1, 3);
  EXPECT_EQ(v.text, "2.750");
  // Decimals at the ends of the integer range do not overflow the count of zeros removed.
  TabSetRealTrimmed(&v, 2.0, 1, INT_MIN);
  EXPECT_EQ(v.text, "2");
  TabSetRealTrimmed(&v, 2.0, 1, INT_MAX);
  EXPECT_EQ(v.text, "2");
}

TEST(TabSetterTest, IntegerLongTextAndReal) {
  PostVar v;
  v.realValue = 4.5;
  TabSetInt(&v, -12);
  EXPECT_EQ(v.kind, PV_INTEGER);
  EXPECT_EQ(v.intValue, -12);
  EXPECT_EQ(v.text, "-12");
  EXPECT_EQ(v.realValue, 4.5);  // the other value stays

  struct TwoDigit {
    int32_t n;
    const char *text;
  } twoDigits[] = {{7, "07"}, {0, "00"}, {10, "10"}, {12, "12"}, {123, "123"}, {-7, "-07"}, {-12, "-12"},
                   {INT32_MIN, "-2147483648"}};
  for (const TwoDigit &c : twoDigits) {
    TabSetInt2Digit(&v, c.n);
    EXPECT_EQ(v.text, c.text) << c.n;
    EXPECT_EQ(v.kind, PV_INTEGER);
  }

  TabSetLong(&v, 1234);
  EXPECT_EQ(v.kind, PV_LONG);
  EXPECT_EQ(v.text, "1234");

  v.intValue = 9;
  v.realValue = 1.5;
  TabSetText(&v, "G90");
  EXPECT_EQ(v.kind, PV_TEXT);
  EXPECT_EQ(v.text, "G90");
  EXPECT_EQ(v.intValue, 9);
  EXPECT_EQ(v.realValue, 1.5);

  struct RealCase {
    double x;
    const char *text;
  } reals[] = {{2.5, "2.5"}, {3.0, "3"}, {0.0, "0"}, {-0.00000001, "-0"}, {100.0, "100"}, {-1.25, "-1.25"},
               {1e-8, "0"}};
  for (const RealCase &c : reals) {
    TabSetReal(&v, c.x);
    EXPECT_EQ(v.text, c.text) << c.x;
    EXPECT_EQ(v.kind, PV_REAL);
  }

  // Null variables are ignored.
  TabSetInt(nullptr, 1);
  TabSetText(nullptr, "x");
  TabFormatReal(nullptr, 1.0, 1, 1, 1, 0);
}

TEST(TabSetterTest, LongTextsAreKeptWhole) {
  PostVar v;
  std::string longText(5000, 'x');
  TabSetText(&v, longText);
  EXPECT_EQ(v.text, longText);
  PostVar w;
  TabFormatReal(&w, 1e300, 3, 1, 3, 1);
  EXPECT_EQ(w.text.size(), 1 + 301 + 4u);  // plus sign, 301 digits, point and three places
}

class TabTableTest : public ::testing::Test {
protected:
  PostVarTable *table = nullptr;
  void SetUp() override { ASSERT_EQ(TabCreate(&table), ST_OK); }
  void TearDown() override { TabFree(&table); }
  static PostVar named(const char *name, double x) {
    PostVar v;
    v.name = name;
    TabSetReal(&v, x);
    return v;
  }
};

TEST_F(TabTableTest, AddFindAndCount) {
  EXPECT_EQ(TabCount(table), 0);
  PostVar a = named("[NEXT_X]", 1.5);
  PostVar b = named("TRANS_ERROR", 0);
  TabSetInt(&b, 3);
  ASSERT_EQ(TabAdd(table, &a), ST_OK);
  ASSERT_EQ(TabAdd(table, &b), ST_OK);
  EXPECT_EQ(TabCount(table), 2);
  EXPECT_EQ(TabAt(table, 0)->name, "[NEXT_X]");
  EXPECT_EQ(TabAt(table, 1)->name, "TRANS_ERROR");
  EXPECT_EQ(TabAt(table, 2), nullptr);
  EXPECT_EQ(TabAt(table, -1), nullptr);

  PostVar *found = nullptr;
  ASSERT_EQ(TabFind(table, "[NEXT_X]", &found), 1);
  EXPECT_EQ(found, TabAt(table, 0));
  EXPECT_NE(found, &a);  // the table holds its own copy
  EXPECT_EQ(found->text, "1.5");
  EXPECT_EQ(found->useCount, 1);

  PostVar *untouched = reinterpret_cast<PostVar *>(0x1);
  EXPECT_EQ(TabFind(table, "[next_x]", &untouched), 0);  // names are case-sensitive
  EXPECT_EQ(TabFind(table, "NEXT_X", &untouched), 0);    // and whole, brackets included
  EXPECT_EQ(TabFind(table, "[NEXT_X", &untouched), 0);
  EXPECT_EQ(untouched, reinterpret_cast<PostVar *>(0x1));
}

TEST_F(TabTableTest, AddingAnExistingNameCopiesOntoIt) {
  PostVar first = named("[FEEDRATE]", 10.0);
  ASSERT_EQ(TabAdd(table, &first), ST_OK);
  PostVar *entry = nullptr;
  ASSERT_EQ(TabFind(table, "[FEEDRATE]", &entry), 1);
  entry->modalState = PV_PENDING;

  PostVar second;
  second.name = "[FEEDRATE]";
  second.modalState = PV_WRITTEN;
  second.useCount = 50;
  TabSetInt(&second, 4);
  second.realValue = 2.5;
  ASSERT_EQ(TabAdd(table, &second), ST_OK);
  EXPECT_EQ(TabCount(table), 1);
  EXPECT_EQ(entry->kind, PV_INTEGER);
  EXPECT_EQ(entry->intValue, 4);
  EXPECT_EQ(entry->realValue, 2.5);
  EXPECT_EQ(entry->text, "4");
  EXPECT_EQ(entry->modalState, PV_PENDING);  // name and modal state stay
  EXPECT_EQ(entry->useCount, 2);             // the look-up of the test and the one of the add
}

TEST_F(TabTableTest, UseCountStopsAtItsLimit) {
  PostVar a = named("[A]", 1);
  a.useCount = INT32_MAX - 1;
  ASSERT_EQ(TabAdd(table, &a), ST_OK);
  PostVar *entry = nullptr;
  TabFind(table, "[A]", &entry);
  TabFind(table, "[A]", &entry);
  TabFind(table, "[A]", &entry);
  EXPECT_EQ(entry->useCount, INT32_MAX);
}

TEST_F(TabTableTest, ManyEntriesStayFindable) {
  for (int i = 0; i < 1000; ++i) {
    PostVar v = named(("[V" + std::to_string(i) + "]").c_str(), i);
    ASSERT_EQ(TabAdd(table, &v), ST_OK);
  }
  EXPECT_EQ(TabCount(table), 1000);
  for (int i = 0; i < 1000; ++i) {
    PostVar *entry = nullptr;
    ASSERT_EQ(TabFind(table, "[V" + std::to_string(i) + "]", &entry), 1);
    EXPECT_EQ(entry, TabAt(table, i));
    EXPECT_EQ(entry->realValue, i);
  }
}

TEST_F(TabTableTest, NullArguments) {
  PostVar a = named("[A]", 1);
  EXPECT_EQ(TabAdd(nullptr, &a), ST_BAD_ARGS);
  EXPECT_EQ(TabAdd(table, nullptr), ST_BAD_ARGS);
  PostVar *out = nullptr;
  EXPECT_EQ(TabFind(nullptr, "[A]", &out), 0);
  EXPECT_EQ(TabCount(nullptr), 0);
  EXPECT_EQ(TabAt(nullptr, 0), nullptr);
  EXPECT_EQ(TabCreate(nullptr), ST_BAD_ARGS);
  TabFree(nullptr);
  PostVarTable *none = nullptr;
  TabFree(&none);

  PostVar dest = named("[D]", 1), src = named("[S]", 2);
  src.modalState = PV_PENDING;
  TabCopyVar(&dest, &src);
  EXPECT_EQ(dest.name, "[D]");
  EXPECT_EQ(dest.modalState, 0);
  EXPECT_EQ(dest.realValue, 2.0);
  TabCopyVar(&dest, &dest);
  TabCopyVar(nullptr, &src);
}

// The inline text helpers against std::string at every length around their word sizes: a
// difference at each place is seen, and an assignment gives the text whatever the target held.
TEST(TabTextTest, InlineCompareAndAssignMatchTheLibrary) {
  for (size_t n = 0; n <= 70; ++n) {
    std::string a;
    for (size_t i = 0; i < n; ++i) a.push_back(char('a' + (i * 7) % 26));
    EXPECT_TRUE(TabSameText(a, std::string(a))) << n;
    EXPECT_FALSE(TabSameText(a, a + "x")) << n;
    for (size_t i = 0; i < n; ++i) {
      std::string b = a;
      b[i] = char(b[i] ^ 0x20);
      EXPECT_FALSE(TabSameText(a, b)) << n << " at " << i;
    }
    for (size_t held : {size_t(0), n / 2, n, n + 1, size_t(40)}) {
      std::string dest(held, '#');
      TabAssignText(&dest, a);
      EXPECT_EQ(dest, a) << n << " over " << held;
      EXPECT_EQ(dest.c_str()[dest.size()], '\0');
    }
    char copy[80] = {};
    TabCopyChars(copy, a.data(), n);
    EXPECT_EQ(std::string(copy, n), a);
    EXPECT_EQ(copy[n], '\0') << "no character written past the copy: " << n;
  }
}

}  // namespace
