/*
 * Checks lookup by id in two sorted string tables: a small fixture compiled from a data file and
 * the program's own. The fixture is compared entry by entry with a literal list, then probed with
 * ids it lacks. The program table is walked in full through the accessor functions.
 */
#include "host/StringTable.h"

#include <gtest/gtest.h>

#include <string>

// tests/data/host/strings_fixture.tsv, compiled by the same build step as the real table.
extern const StringTableEntry testStringTable[];
extern const int testStringTable_count;

namespace {

TEST(StringTable, GeneratedTableCarriesEveryFormSortedById) {
  struct Case {
    int id;
    const char *text;
  };
  // Must stay in ascending id order, because entry i of the table is compared with case i.
  const Case cases[] = {
      {5, ""},
      {7, "quote \" and back\\slash"},
      {8, "[unbalanced"},
      {9, "Durchmesser \xc3\xb8 20 \xe2\x80\x93 \xc2\xb5m"},
      {10, "closed]"},
      {42, "line\none\ttab"},
      {300, "last; by id [but] first?? in file"},
  };
  ASSERT_EQ(testStringTable_count, static_cast<int>(std::size(cases)));
  for (int i = 0; i < testStringTable_count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(testStringTable[i].id, cases[i].id);
    EXPECT_EQ(std::string(testStringTable[i].text), cases[i].text);
    const StringTableEntry *found = StringTableFind(testStringTable, testStringTable_count, cases[i].id);
    ASSERT_NE(found, nullptr);
    // Compares addresses: the lookup must return the entry inside the table itself.
    EXPECT_EQ(found, &testStringTable[i]);
  }
  // Covers ids below the first, in the gaps (6 between 5 and 7) and past the last.
  for (int missing : {-1, 0, 6, 11, 41, 43, 299, 301, 2147483647}) {
    EXPECT_EQ(StringTableFind(testStringTable, testStringTable_count, missing), nullptr) << missing;
  }
  EXPECT_EQ(StringTableFind(nullptr, 3, 5), nullptr);
  EXPECT_EQ(StringTableFind(testStringTable, 0, 5), nullptr);
}

TEST(StringTable, ProgramTableAnswersEveryIdAndEmptyForUnknown) {
  int count = 0;
  const StringTableEntry *entries = StringTableEntries(&count);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      EXPECT_LT(entries[i - 1].id, entries[i].id);
    }
    EXPECT_EQ(StringTableHas(entries[i].id), 1);
    EXPECT_STREQ(StringTableGet(entries[i].id), entries[i].text);
  }
  EXPECT_STREQ(StringTableGet(62563), "Line");
  EXPECT_STREQ(StringTableGet(-5), "");
  EXPECT_EQ(StringTableHas(-5), 0);
  // Checks only that the pointer is not null, whatever the text.
  EXPECT_NE(StringTableGet(999999999), nullptr);
}

}  // namespace
