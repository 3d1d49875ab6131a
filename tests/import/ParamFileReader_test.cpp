/*
 * Parses parameter text from memory, looks values up by section and key, then writes a parsed
 * reader to disk and loads it back. The getters and Load return 1 on success and 0 on failure,
 * while ParamFileWrite returns 0 on success. Getters deliver their value through the last
 * argument.
 */
#include "import/ParamFileReader.h"

#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The caller's temporary string is gone before the first lookup, so the reader has to keep its own
// copies of the values.
ParamFileReader readText(const std::string &text) {
  ParamFileReader reader;
  reader.ReadText(text.data(), text.size());
  return reader;
}

TEST(ParamFileReader, LinesSectionsAndValues) {
  const ParamFileReader r = readText(
      "Orphan := 1\n"
      "[Stock]\n"
      "BoxLength := 100\n"
      "BoxLength := 120\n"
      "Tight:=7\n"
      "Plain = 5\n"
      "Empty :=   \n"
      "  [Indented := 3\n"
      "# Comment := 1\n"
      "; Comment := 2\n"
      "Mixed := 12abc\n"
      "Letters := abc\n"
      "case := lower\n"
      "Case := upper\r\n"
      "[ Other ]\n"
      "[Broken\n"
      "Key := in other\n"
      "[Stock]\n"
      "Again := yes");
  const char *text = nullptr;
  int i = 0;
  double d = 0;
  // A value ahead of the first section header belongs to no section.
  EXPECT_EQ(r.GetString("Stock", "Orphan", &text), 0);
  // For a repeated key the last line wins: 100, then 120, reads as 120.
  EXPECT_EQ(r.GetInt("Stock", "BoxLength", &i), 1);
  EXPECT_EQ(i, 120);
  EXPECT_EQ(r.GetInt("Stock", "Tight", &i), 1);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(r.GetString("Stock", "Plain", &text), 0);
  EXPECT_EQ(r.GetString("Stock", "Empty", &text), 0);
  EXPECT_EQ(r.GetInt("Stock", "[Indented", &i), 1);   // an indented "[" is a value line
  EXPECT_EQ(r.GetString("Stock", "# Comment", &text), 0);
  EXPECT_EQ(r.GetInt("Stock", "Mixed", &i), 1);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(r.GetDouble("Stock", "Mixed", &d), 1);
  EXPECT_EQ(d, 12.0);
  // The sentinel shows that a failed conversion leaves the output untouched.
  i = -1;
  EXPECT_EQ(r.GetInt("Stock", "Letters", &i), 0);
  EXPECT_EQ(i, -1);
  EXPECT_EQ(r.GetDouble("Stock", "Letters", &d), 0);
  EXPECT_EQ(r.GetString("Stock", "Letters", &text), 1);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(r.GetString("Stock", "case", &text), 1);
  EXPECT_STREQ(text, "lower");
  // Keys differ by case, and the carriage return before the newline is not part of the value.
  EXPECT_EQ(r.GetString("Stock", "Case", &text), 1);
  EXPECT_STREQ(text, "upper");
  EXPECT_EQ(r.GetString("Other", "Key", &text), 1);   // "[Broken" is ignored: still in Other
  // The second "[Stock]" continues the first one, and the last line counts without a newline.
  EXPECT_EQ(r.GetString("Stock", "Again", &text), 1);
  EXPECT_EQ(r.Sections().size(), 2u);
}

TEST(ParamFileReader, ManyKeysLongLinesAndAFileRoundTrip) {
  std::string text = "[Big]\n";
  for (int k = 0; k < 51; ++k) text += "Key" + std::to_string(k) + " := " + std::to_string(k) + "\n";
  // A long line is one value, never cut.
  text += "Long := " + std::string(3000, 'v') + "\n";
  const ParamFileReader r = readText(text);
  for (int k = 0; k < 51; ++k) {
    int v = -1;
    EXPECT_EQ(r.GetInt("Big", ("Key" + std::to_string(k)).c_str(), &v), 1);
    EXPECT_EQ(v, k);
  }
  const char *value = nullptr;
  ASSERT_EQ(r.GetString("Big", "Long", &value), 1);
  EXPECT_EQ(std::string(value), std::string(3000, 'v'));

  testsupport::TempDir dir;
  ASSERT_EQ(ParamFileWrite(r, dir.at("p.txt").c_str()), 0);
  ParamFileReader back;
  ASSERT_EQ(back.Load(dir.at("p.txt").c_str()), 1);
  ASSERT_EQ(back.Sections().size(), 1u);
  EXPECT_EQ(back.Sections()[0].values, r.Sections()[0].values);
  // A failed load also drops the sections read before.
  EXPECT_EQ(back.Load(dir.at("missing.txt").c_str()), 0);
  EXPECT_TRUE(back.Sections().empty());
}

}  // namespace
