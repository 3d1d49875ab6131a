#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/array.h"
#include "core/status.h"
#include "import/HWInterface.h"
#include "import/ImportedAttributes.h"

namespace {

struct Attributes {
  PtrArray *array = nullptr;
  Attributes() { EXPECT_EQ(arrayCreatePtr(100, 100, &array), ST_OK); }
  ~Attributes() {
    importedFreeAttributes(array);
    arrayFree(array);
  }
  Attributes(const Attributes &) = delete;
  Attributes &operator=(const Attributes &) = delete;
  const ImportedObjectAttributes &at(int i) const {
    return *static_cast<const ImportedObjectAttributes *>(array->data[i]);
  }
};

// A file's objects in the order a reader adds them: three unnamed curves around a named point, a
// composite of three pieces, and surfaces (no counter).
TEST(KitAttributes, RecordsFollowTheObjectsInOrder) {
  const int32_t levels[] = {12, 40};
  const HWInterfaceKitAttributes named{1, {100, 50, 0}, levels, 2, "Datum"};
  const HWInterfaceKitAttributes unnamed{0, {0, 0, 0}, nullptr, 0, nullptr};
  const HWInterfaceKitAttributes coloured{1, {20, 99, 1}, levels, 0, nullptr};
  Attributes curves;
  int counter = 0;
  ASSERT_EQ(HWInterfaceAppendAttributes(&named, 1, &counter, curves.array), ST_OK);     // the point
  ASSERT_EQ(HWInterfaceAppendAttributes(&unnamed, 1, &counter, curves.array), ST_OK);
  ASSERT_EQ(HWInterfaceAppendAttributes(nullptr, 1, &counter, curves.array), ST_OK);
  ASSERT_EQ(HWInterfaceAppendAttributes(&coloured, 3, &counter, curves.array), ST_OK);  // composite
  ASSERT_EQ(curves.array->count, 6);
  EXPECT_EQ(counter, 3);

  struct Expected {
    const char *name;
    int red, green, blue, level;
  } const expected[] = {
      {"Datum", 255, 127, 0, 12}, {"Region0", 0, 0, 0, 0}, {"Region1", 0, 0, 0, 0},
      {"Region2", 51, 252, 2, 0}, {"Region2", 51, 252, 2, 0}, {"Region2", 51, 252, 2, 0},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const ImportedObjectAttributes &r = curves.at(i);
    EXPECT_STREQ(r.name, expected[i].name);
    EXPECT_EQ(r.red, expected[i].red);
    EXPECT_EQ(r.green, expected[i].green);
    EXPECT_EQ(r.blue, expected[i].blue);
    EXPECT_EQ(r.layerIndex, expected[i].level);
    EXPECT_STREQ(r.layerName, "");
    EXPECT_EQ(r.colorByLayer, 0);
  }
  EXPECT_NE(&curves.at(3), &curves.at(4));  // pieces own their records

  // A second call counts from 0 again; surfaces (no counter) stay unnamed.
  Attributes surfaces;
  int fresh = 0;
  ASSERT_EQ(HWInterfaceAppendAttributes(&unnamed, 1, &fresh, surfaces.array), ST_OK);
  ASSERT_EQ(HWInterfaceAppendAttributes(&unnamed, 1, nullptr, surfaces.array), ST_OK);
  ASSERT_EQ(HWInterfaceAppendAttributes(&named, 1, nullptr, surfaces.array), ST_OK);
  EXPECT_STREQ(surfaces.at(0).name, "Region0");
  EXPECT_STREQ(surfaces.at(1).name, "");
  EXPECT_STREQ(surfaces.at(2).name, "Datum");
}

TEST(KitAttributes, EdgeArguments) {
  const std::string longName(300, 'q');
  const HWInterfaceKitAttributes kit{0, {0, 0, 0}, nullptr, 0, longName.c_str()};
  Attributes a;
  int counter = 5;
  EXPECT_EQ(HWInterfaceAppendAttributes(&kit, -1, &counter, a.array), ST_BAD_ARGS);
  EXPECT_EQ(HWInterfaceAppendAttributes(&kit, 0, &counter, a.array), ST_OK);
  EXPECT_EQ(HWInterfaceAppendAttributes(nullptr, 1, &counter, nullptr), ST_OK);  // no array: nothing
  EXPECT_EQ(counter, 5);
  ASSERT_EQ(HWInterfaceAppendAttributes(&kit, 1, &counter, a.array), ST_OK);
  ASSERT_EQ(a.array->count, 1);
  EXPECT_EQ(std::strlen(a.at(0).name), 253u);
}

}  // namespace
