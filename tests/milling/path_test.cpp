#include "milling/path.h"

#include <gtest/gtest.h>

#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/status.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "trace/trace_arc.h"

namespace {

struct Scene {
  GeomSet *part = nullptr;
  CurveSet *curves = nullptr;
  Stock stock{};
  Scene() {
    EXPECT_EQ(geomCreate(1, 0, &part), ST_OK);
    part->box = BBox{0, 0, -5, 10, 10, 2};
    EXPECT_EQ(cvgeomCreate(1, 0, &curves), ST_OK);
    // A circle at z 3 reaching above the part.
    Trace *circle = nullptr;
    const Point3 c{5, 5, 3}, x{1, 0, 0}, n{0, 0, 1};
    EXPECT_EQ(traceCreateCircle(&c, 1, &x, &n, &circle), ST_OK);
    EXPECT_EQ(cvgeomAddTrace(circle, curves), ST_OK);
    stock.box = BBox{-1, -1, -6, 11, 11, 8};
  }
  ~Scene() {
    geomFree(&part);
    cvgeomFree(&curves);
  }
  Scene(const Scene &) = delete;
  Scene &operator=(const Scene &) = delete;
};

TEST(PathGetClearancePlane, HeightByMode) {
  Scene s;
  ClearancePlane plane{};
  plane.partDistance = 0.5;
  plane.stockDistance = 0.25;
  plane.absolute = 42;
  const struct {
    int mode;
    bool stock, part, curves;
    double expected;
  } cases[] = {
      {0, false, true, false, 2 + 1.5},   // the part's top plus the distance argument
      {0, false, true, true, 3 + 1.5},    // the curves reach higher
      {0, true, true, true, 8 + 1.5},     // the stock's box is taken in
      {0, false, false, true, 3 + 1.5},
      {1, true, true, false, 2.5},        // the stock plays no part
      {1, false, true, true, 3.5},
      {2, true, true, false, 8.25},       // the stock's top
      {2, false, true, false, 2.25},      // no stock: the part's top
      {3, false, false, false, 42},
  };
  for (const auto &c : cases) {
    double z = 0;
    plane.mode = c.mode;
    ASSERT_EQ(pathGetClearancePlane(c.stock ? &s.stock : nullptr, c.part ? s.part : nullptr, 1.5,
                                    c.curves ? s.curves : nullptr, &plane, &z),
              ST_OK)
        << c.mode;
    EXPECT_DOUBLE_EQ(z, c.expected) << c.mode << c.stock << c.part << c.curves;
  }
}

TEST(PathGetClearancePlane, StockBoxAndFailures) {
  Scene s;
  ClearancePlane plane{};
  plane.mode = 2;
  plane.stockDistance = 1;
  double z = 0;
  // A stock whose box is not set counts as none.
  Stock empty{};
  bsInitBox(&empty.box);
  ASSERT_EQ(pathGetClearancePlane(&empty, s.part, 0, nullptr, &plane, &z), ST_OK);
  EXPECT_DOUBLE_EQ(z, 3);
  // A stock that takes its box from its geometry.
  Stock shaped{};
  shaped.useGeometryBox = 1;
  shaped.geometry = s.part;
  ASSERT_EQ(pathGetClearancePlane(&shaped, nullptr, 0, nullptr, &plane, &z), ST_OK);
  EXPECT_DOUBLE_EQ(z, 3);

  plane.mode = 4;
  EXPECT_EQ(pathGetClearancePlane(nullptr, s.part, 0, nullptr, &plane, &z), PATH_ST_BAD_CLEARANCE);
  plane.mode = -1;
  EXPECT_EQ(pathGetClearancePlane(nullptr, s.part, 0, nullptr, &plane, &z), PATH_ST_BAD_CLEARANCE);
  // Nothing to measure from.
  for (int mode : {0, 1, 2}) {
    plane.mode = mode;
    EXPECT_EQ(pathGetClearancePlane(nullptr, nullptr, 0, nullptr, &plane, &z), ST_BAD_ARGS) << mode;
  }
  EXPECT_EQ(pathGetClearancePlane(nullptr, s.part, 0, nullptr, nullptr, &z), ST_BAD_ARGS);
  EXPECT_EQ(pathGetClearancePlane(nullptr, s.part, 0, nullptr, &plane, nullptr), ST_BAD_ARGS);
}

}  // namespace
