// Names in fixed fields: cut on character boundaries, always terminated; old 8-bit names read as
// Windows-1252.

#include "model/ModelText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ModelText, CopyCutsOnCharacterBoundaries) {
  const struct {
    const char *name;
    size_t field;
    const char *expected;
  } cases[] = {
      {"abc", 8, "abc"},
      {"abcdefgh", 8, "abcdefg"},
      {"abcdef\xC3\xA9", 8, "abcdef"},               // é would need bytes 6 and 7, NUL goes at 7
      {"abcde\xC3\xA9", 8, "abcde\xC3\xA9"},         // fits exactly
      {"ab\xE2\x82\xAC\xE2\x82\xAC", 8, "ab\xE2\x82\xAC"},
      {"\xF0\x9F\x94\xA7xyz", 4, ""},                 // a four-byte character cannot fit in three
      {nullptr, 4, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    char field[8];
    std::memset(field, 'X', sizeof field);
    modelCopyNameField(field, c.field, c.name);
    EXPECT_STREQ(field, c.expected);
    EXPECT_EQ(field[c.field - 1], '\0');
    EXPECT_TRUE(modelIsUtf8(field, std::strlen(field)));
  }
}

TEST(ModelText, FieldsReadAsUtf8OrWindows1252) {
  const struct {
    std::string field;
    std::string expected;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"caf\xE9", "caf\xC3\xA9"},
      {"\x80 5", "\xE2\x82\xAC 5"},
      {"\x81", "\xC2\x81"},
      {std::string("ab\0cd", 5), "ab"},
      {"12345678", "1234"},   // no NUL inside the field: its width ends the name
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    const size_t size = c.field == "12345678" ? 4 : c.field.size();
    const std::string got = modelNameFromField(c.field.data(), size);
    EXPECT_EQ(got, c.expected);
    EXPECT_TRUE(modelIsUtf8(got.data(), got.size()));
  }
}

}  // namespace
