/*
 * Checks that the importer scales colour percentages to bytes, names the layers of heap-allocated
 * attribute records in place, and copies layer names into fixed-size buffers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/array.h"
#include "core/status.h"
#include "import/ImportedAttributes.h"

namespace {

TEST(ImportedColour, PercentToByte) {
  struct Case {
    int percent;
    // Fractions are dropped, not rounded: 50 percent is 127.5 and gives 127, 99 percent is 252.45
    // and gives 252. Input below 0 or above 100 is held to 0 or 255.
    int expected;
  } const cases[] = {
      {0, 0}, {100, 255}, {50, 127}, {1, 2}, {99, 252}, {20, 51}, {-5, 0}, {101, 255}, {1000, 255},
  };
  for (const Case &c : cases) EXPECT_EQ(importedColourFromPercent(c.percent), c.expected) << c.percent;
  // Monotone over the whole range: no step down, full intensity only at 100.
  for (int p = 1; p <= 100; ++p) EXPECT_GE(importedColourFromPercent(p), importedColourFromPercent(p - 1));
  EXPECT_LT(importedColourFromPercent(99), 255);
}

TEST(ImportedLayers, LevelsNameTheirLayers) {
  PtrArray *attributes = nullptr;
  ASSERT_EQ(arrayCreatePtr(100, 100, &attributes), ST_OK);
  const int levels[] = {0, 7, -3, 2147483647};
  for (int level : levels) {
    auto *record = new ImportedObjectAttributes;
    // The fill leaves no terminator in the buffer, so the string comparison below passes only if
    // the naming writes its own.
    std::memset(record->layerName, 'x', sizeof record->layerName);  // left unset by the reader
    record->layerIndex = level;
    ASSERT_EQ(arrayAppendPtr(record, attributes), ST_OK);
  }
  importedNameLevelLayers(attributes);
  const char *expected[] = {"Level (0)", "Level (7)", "Level (-3)", "Level (2147483647)"};
  for (int i = 0; i < attributes->count; ++i) {
    const auto *record = static_cast<const ImportedObjectAttributes *>(attributes->data[i]);
    EXPECT_STREQ(record->layerName, expected[i]);
    EXPECT_EQ(record->layerName[sizeof record->layerName - 1], '\0');
  }
  importedNameLevelLayers(nullptr);
  importedFreeAttributes(attributes);
  // The records are released but the array stays valid and empty, which is why it still needs its
  // own arrayFree.
  EXPECT_EQ(attributes->count, 0);
  arrayFree(attributes);
}

TEST(ImportedLayers, LongNamesAreCutAt253Characters) {
  ImportedLayer layer;
  const std::string longName(400, 'n');
  importedCopyName(layer.name, longName.c_str());
  EXPECT_EQ(std::strlen(layer.name), 253u);
  importedCopyName(layer.name, nullptr);
  EXPECT_STREQ(layer.name, "");
}

}  // namespace
