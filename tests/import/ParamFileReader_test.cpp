#include "import/ParamFileReader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/named_file.h"
#include "support/tmpdir.h"

using testsupport::NamedFile;

namespace {

std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct Lookup {
  const char *name;
  const char *section;
  const char *key;
  const char *text;      // null: the key is absent
  int readsInt;
  int intValue;
  int readsReal;
  double realValue;
};

TEST(ParamFileReader, LineRulesAndLookups) {
  const std::string file =
      "Ignored := before any section\n"
      "[ Stock ]\r\n"
      "BoxLength := 100\n"
      "BoxLength:=120\r\n"
      "BoxWidth = 5\n"
      "Mixed := 12abc\n"
      "Letters := abc\n"
      "Spaced :=   7.5e1   \t\n"
      "Empty :=   \n"
      " := no key\n"
      "# Comment := 1\n"
      "; Other := 2\n"
      "  #Indented := 3\n"
      "Huge := 99999999999\n"
      "NotANumber := nan\n"
      "[Broken\n"
      "StillStock := 4\n"
      "[Case]\n"
      "key := lower\n"
      "Key := upper\n"
      "[Stock]\n"
      "Again := 5\n";
  NamedFile f(file, ".prm");
  ParamFileReader r;
  ASSERT_EQ(r.Load(f.c_str()), 1);
  const Lookup cases[] = {
      {"a repeated key keeps the last value", "Stock", "BoxLength", "120", 1, 120, 1, 120.0},
      {"a plain equals sign is no value line", "Stock", "BoxWidth", nullptr, 0, 0, 0, 0},
      {"digits then letters read as a number", "Stock", "Mixed", "12abc", 1, 12, 1, 12.0},
      {"letters only are text", "Stock", "Letters", "abc", 0, 0, 0, 0},
      {"values are trimmed", "Stock", "Spaced", "7.5e1", 1, 7, 1, 75.0},
      {"an empty value is ignored", "Stock", "Empty", nullptr, 0, 0, 0, 0},
      {"a comment line is ignored", "Stock", "# Comment", nullptr, 0, 0, 0, 0},
      {"an indented '#' line is a value line", "Stock", "#Indented", "3", 1, 3, 1, 3.0},
      {"an int out of range does not read", "Stock", "Huge", "99999999999", 0, 0, 1, 99999999999.0},
      {"a real that is not finite does not read", "Stock", "NotANumber", "nan", 0, 0, 0, 0},
      {"a '[' without ']' keeps the section", "Stock", "StillStock", "4", 1, 4, 1, 4.0},
      {"a repeated section continues", "Stock", "Again", "5", 1, 5, 1, 5.0},
      {"keys before the first section are ignored", "", "Ignored", nullptr, 0, 0, 0, 0},
      {"keys differ by case", "Case", "key", "lower", 0, 0, 0, 0},
      {"keys differ by case (upper)", "Case", "Key", "upper", 0, 0, 0, 0},
      {"sections differ by case", "stock", "BoxLength", nullptr, 0, 0, 0, 0},
  };
  for (const Lookup &c : cases) {
    SCOPED_TRACE(c.name);
    const char *text = "untouched";
    int i = -77;
    double d = -77.0;
    EXPECT_EQ(r.GetString(c.section, c.key, &text), c.text ? 1 : 0);
    EXPECT_STREQ(text, c.text ? c.text : "untouched");
    EXPECT_EQ(r.GetInt(c.section, c.key, &i), c.readsInt);
    EXPECT_EQ(i, c.readsInt ? c.intValue : -77);
    EXPECT_EQ(r.GetDouble(c.section, c.key, &d), c.readsReal);
    EXPECT_DOUBLE_EQ(d, c.readsReal ? c.realValue : -77.0);
  }
}

TEST(ParamFileReader, LongLinesReadAsSeveralAndLoadReplacesRead) {
  // 254 characters make one line; the 255th starts a line of its own.
  const std::string key = "K := " + std::string(249, 'v');
  NamedFile f("[S]\n" + key + "Tail := 1\n", ".prm");
  NamedFile other("[T]\nX := 2\n", ".prm");
  ParamFileReader r;
  ASSERT_EQ(r.Load(f.c_str()), 1);
  const char *text = nullptr;
  ASSERT_EQ(r.GetString("S", "K", &text), 1);
  EXPECT_EQ(std::string(text), std::string(249, 'v'));
  EXPECT_EQ(r.GetString("S", "Tail", &text), 1);

  EXPECT_EQ(r.Read(other.c_str()), 1);
  EXPECT_EQ(r.GetString("S", "K", &text), 1) << "Read keeps what was loaded";
  EXPECT_EQ(r.Load(other.c_str()), 1);
  EXPECT_EQ(r.GetString("S", "K", &text), 0) << "Load starts empty";
  EXPECT_EQ(r.GetString("T", "X", &text), 1);
  EXPECT_EQ(r.Load("/nonexistent/file.prm"), 0);
  EXPECT_EQ(r.GetString("T", "X", &text), 0);
}

TEST(ParamFileReader, NumbersReadInTheCLocale) {
  NamedFile f("[S]\nV := 2.5\n", ".prm");
  const char *previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
  ParamFileReader r;
  ASSERT_EQ(r.Load(f.c_str()), 1);
  double v = 0;
  EXPECT_EQ(r.GetDouble("S", "V", &v), 1);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(v, 2.5);
}

TEST(ParamTable, BlocksGrowAndSlotsAreReused) {
  ParamTable t(0);
  int values[60];
  auto keyOf = [](int i) {
    char key[16];
    std::snprintf(key, sizeof key, "k%d", i);
    return std::string(key);
  };
  for (int i = 0; i < 51; ++i) ASSERT_TRUE(t.Insert(keyOf(i).c_str(), &values[i]));
  EXPECT_EQ(t.BlockCount(), 2) << "51 keys need a second block of 50";
  for (int i = 0; i < 51; ++i) EXPECT_EQ(t.Find(keyOf(i).c_str()), &values[i]);
  EXPECT_EQ(t.Remove("k3"), &values[3]);
  EXPECT_EQ(t.Remove("k3"), nullptr);
  EXPECT_EQ(t.Find("k3"), nullptr);
  ASSERT_TRUE(t.Insert("new", &values[55]));
  // The new key takes the emptied slot: slot order puts it fourth.
  const char *k = t.First();
  for (int i = 0; i < 3; ++i) k = t.Next();
  EXPECT_STREQ(k, "new");
  int n = 0;
  for (const char *key = t.First(); key; key = t.Next()) ++n;
  EXPECT_EQ(n, 51);
}

TEST(ParamFileReader, WrittenFileReadsBackTheSame) {
  testsupport::TempDir dir;
  NamedFile f("[Stock]\nBoxLength := 100\n  #Odd := 1\n[Tools]\nToolType := 3\n", ".prm");
  ParamFileReader r;
  ASSERT_EQ(r.Load(f.c_str()), 1);
  const std::string out = dir.at("out.prm");
  ASSERT_EQ(r.Write(out.c_str()), 0);
  ParamFileReader again;
  ASSERT_EQ(again.Load(out.c_str()), 1);
  const char *text = nullptr;
  ASSERT_EQ(again.GetString("Stock", "#Odd", &text), 1);
  EXPECT_STREQ(text, "1");
  ASSERT_EQ(again.GetString("Tools", "ToolType", &text), 1);
  EXPECT_STREQ(text, "3");
  const std::string second = dir.at("second.prm");
  ASSERT_EQ(again.Write(second.c_str()), 0);
  EXPECT_EQ(readAll(out), readAll(second));
  EXPECT_EQ(readAll(out), "[Stock]\nBoxLength := 100\n #Odd := 1\n[Tools]\nToolType := 3\n");
}

}  // namespace
