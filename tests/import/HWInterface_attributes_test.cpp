#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/array.h"
#include "core/status.h"
#include "import/HWInterface.h"
#include "import/ImportedAttributes.h"
#include "platform/nurbs/nlib.h"
#include "support/nurbs_shapes.h"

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

// The rectangle loop must run round the surface's parameter range: each corner is a point of the
// surface while a step beyond it in u or v is not, and the sides are straight.
TEST(RectangleLoop, TracesTheParameterRange) {
  NkContext *kernel = nullptr;
  ASSERT_EQ(N_inurbs(&kernel), NK_OK);
  stacks context{};
  context.kernel = kernel;
  NkSurface *surfaces[] = {testsupport::wavyBicubic(kernel), testsupport::quarterCylinder(kernel)};
  for (NkSurface *surface : surfaces) {
    NkCurve *curve = nullptr;
    ASSERT_EQ(HWInterfaceMakeRectangleCurve(surface, &context, &curve), ST_OK);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(U_iscurc(curve), 1);
    NkPoint corners[5];
    for (int k = 0; k < 5; ++k) {
      ASSERT_EQ(N_curevn(curve, 0.25 * k, 0, &corners[k]), NK_OK);
      EXPECT_EQ(corners[k].z, 0.0);
    }
    const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};  // outward direction of each corner
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      NkPoint p;
      EXPECT_EQ(N_surevn(surface, corners[k].x, corners[k].y, 0, &p), NK_OK);
      EXPECT_NE(N_surevn(surface, corners[k].x + sx[k] * 1e-3, corners[k].y, 0, &p), NK_OK);
      EXPECT_NE(N_surevn(surface, corners[k].x, corners[k].y + sy[k] * 1e-3, 0, &p), NK_OK);
      NkPoint mid;
      ASSERT_EQ(N_curevn(curve, 0.25 * k + 0.125, 0, &mid), NK_OK);
      EXPECT_NEAR(mid.x, (corners[k].x + corners[k + 1].x) / 2, 1e-12);
      EXPECT_NEAR(mid.y, (corners[k].y + corners[k + 1].y) / 2, 1e-12);
    }
    EXPECT_LT(corners[0].x, corners[1].x);
    EXPECT_LT(corners[1].y, corners[2].y);
  }
  NkCurve *curve = nullptr;
  EXPECT_EQ(HWInterfaceMakeRectangleCurve(nullptr, &context, &curve), ST_BAD_ARGS);
  EXPECT_EQ(HWInterfaceMakeRectangleCurve(surfaces[0], nullptr, &curve), ST_BAD_ARGS);
  EXPECT_EQ(HWInterfaceMakeRectangleCurve(surfaces[0], &context, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(curve, nullptr);
  N_enurbs(&kernel);
}

}  // namespace
