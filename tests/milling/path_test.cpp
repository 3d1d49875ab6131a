#include "milling/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "host/host.h"
#include "milling/TPOS.h"
#include "milling/proj.h"
#include "support/mill_tool.h"
#include "support/proj_part.h"
#include "support/trace_build.h"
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
  // Nothing to measure from: no height to start from, an invalid clearance rather than -DBL_MAX.
  for (int mode : {0, 1, 2}) {
    plane.mode = mode;
    z = 7;
    EXPECT_EQ(pathGetClearancePlane(nullptr, nullptr, 0, nullptr, &plane, &z), PATH_ST_BAD_CLEARANCE) << mode;
    EXPECT_EQ(z, 7) << mode;
  }
  EXPECT_EQ(pathGetClearancePlane(nullptr, s.part, 0, nullptr, nullptr, &z), ST_BAD_ARGS);
  EXPECT_EQ(pathGetClearancePlane(nullptr, s.part, 0, nullptr, &plane, nullptr), ST_BAD_ARGS);
}

// Two plates seen from above, z 1 over 2 <= x <= 4 and z 3 over 6 <= x <= 8, with the slot
// between them wider than the flat tool (radius 0.25), which falls through it.
TEST(PathProjectTraces, BridgesGapsAndDropsMissedEnds) {
  std::vector<testsupport::Triangle3> plates;
  testsupport::addRectangle(plates, 2, -1, 4, 3, 1.0);
  testsupport::addRectangle(plates, 6, -1, 8, 3, 3.0);
  testsupport::PartPtr part = testsupport::meshPart(plates);
  MillTool flat = testsupport::flatTool(0.25);
  Proj *raw = nullptr;
  ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, &flat, part.get(), &raw), ST_OK);
  std::unique_ptr<Proj, testsupport::ProjFree> proj(raw);
  TraceProjector *projector = nullptr;
  ASSERT_EQ(projCreateTraceProjector(raw, nullptr, nullptr, nullptr, nullptr, &projector), ST_OK);
  Ring *points = nullptr;
  ASSERT_EQ(ringCreatePrealloc(int(sizeof(ProjPoint)), 500, &points), ST_OK);
  std::vector<testsupport::P> line;
  for (int x = 0; x <= 10; ++x) line.push_back({double(x), 1, 0});
  testsupport::OwnedTrace pass(line);
  Trace *out = nullptr;
  ASSERT_EQ(pathProjectTraces(pass.t, projector, points, &out), ST_OK);
  // Misses at the ends go: the trace runs from where the tool first reaches the plates to where
  // it leaves them; over the slot the heights climb by path length from 1 to 3.
  testsupport::OwnedTrace owned(out);
  const std::vector<testsupport::P> got = testsupport::pointsOf(out);
  ASSERT_GE(got.size(), 3u);
  EXPECT_NEAR(got.front().x, 1.75, 0.01);
  EXPECT_NEAR(got.back().x, 8.25, 0.01);
  EXPECT_EQ(int(got.size()), ringCount(points));
  bool sawSlot = false;
  for (size_t i = 0; i < got.size(); ++i) {
    const testsupport::P &p = got[i];
    EXPECT_NEAR(p.y, 1.0, 1e-12);
    if (i > 0) {
      EXPECT_GE(p.x, got[i - 1].x - 1e-12);
    }
    if (p.x < 4.25 - 0.01) {
      EXPECT_NEAR(p.z, 1.0, 1e-9) << p.x;
    } else if (p.x > 5.75 + 0.01) {
      EXPECT_NEAR(p.z, 3.0, 1e-9) << p.x;
    } else if (p.x > 4.3 && p.x < 5.7) {
      sawSlot = true;
      EXPECT_NEAR(p.z, 1.0 + 2.0 * (p.x - 4.25) / 1.5, 0.03) << p.x;
    }
  }
  EXPECT_TRUE(sawSlot);

  // A pass that misses the part gives no trace.
  testsupport::OwnedTrace away({{20, 0, 0}, {30, 0, 0}});
  int marker = 0;
  Trace *none = reinterpret_cast<Trace *>(&marker);
  ASSERT_EQ(pathProjectTraces(away.t, projector, points, &none), ST_OK);
  EXPECT_EQ(none, nullptr);

  SetUserAbort();
  EXPECT_EQ(pathProjectTraces(pass.t, projector, points, &none), ST_ABORTED);
  EndBusy();
  EXPECT_EQ(pathProjectTraces(nullptr, projector, points, &none), ST_BAD_ARGS);
  EXPECT_EQ(pathProjectTraces(pass.t, nullptr, points, &none), ST_BAD_ARGS);
  projFreeTraceProjector(&projector);
  ringFree(&points);
}

TEST(PathFillProjectionGaps, HeightsByPathLengthAcrossTheGap) {
  Ring *points = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(ProjPoint)), &points), ST_OK);
  auto add = [&](double x, double y, bool hit, double z) {
    ProjPoint p{};
    p.query = Point3{x, y, 0};
    if (hit) p.tip = Point3{x, y, z}, p.flags = PROJ_POINT_CONTACT;
    ringAppend(points, &p);
  };
  // A (0, 0) at z 0, a run bending through (3, 0) and (3, 4), B (6, 4) at z 10: path lengths 3, 7, 10.
  add(0, 0, true, 0);
  add(3, 0, false, 0);
  add(3, 4, false, 0);
  add(6, 4, true, 10);
  ASSERT_EQ(pathFillProjectionGaps(points), ST_OK);
  Trace *out = nullptr;
  ASSERT_EQ(pathTracePointsToTrace(points, &out), ST_OK);
  testsupport::OwnedTrace owned(out);
  testsupport::expectPoints(out, {{0, 0, 0}, {3, 0, 3}, {3, 4, 7}, {6, 4, 10}});
  ringFree(&points);
}

TEST(PathStepover, ByTheModeOfTheCutBlock) {
  MillTool tool{};
  tool.kind = MTOOL_BALL;
  tool.radius = 5;
  tool.cornerRadius = 5;
  const double box[6] = {0, 0, 0, 40, 30, 10};
  auto block = [](int32_t mode, int32_t passes, double distance, double percent, double scallop) {
    MillCutParams p{};
    auto *image = reinterpret_cast<unsigned char *>(&p);
    std::memcpy(image + 64, &mode, 4);
    std::memcpy(image + 96, &passes, 4);
    std::memcpy(image + 72, &distance, 8);
    std::memcpy(image + 80, &percent, 8);
    std::memcpy(image + 88, &scallop, 8);
    return p;
  };
  struct Case {
    const char *name;
    MillCutParams params;
    int status;
    double step;
  };
  const Case cases[] = {
      {"five passes over 30 + the diameter", block(0, 5, 0, 0, 0), ST_OK, 10.0},
      {"one pass is halved", block(0, 1, 0, 0, 0), ST_OK, 20.0},
      {"distance", block(1, 0, 2.5, 0, 0), ST_OK, 2.5},
      {"percentage of the diameter", block(2, 0, 0, 40, 0), ST_OK, 4.0},
      {"scallop of a ball", block(3, 0, 0, 0, 0.1), ST_OK, 2 * std::sqrt(0.1 * 9.9)},
      {"no passes", block(0, 0, 0, 0, 0), PATH_ST_BAD_STEPOVER, 0},
      {"negative passes", block(0, -3, 0, 0, 0), PATH_ST_BAD_STEPOVER, 0},
      {"no scallop height", block(3, 0, 0, 0, 0), PATH_ST_BAD_STEPOVER, 0},
      {"no distance", block(1, 0, 0, 0, 0), PATH_ST_BAD_STEPOVER, 0},
      {"no percentage", block(2, 0, 0, 0, 0), PATH_ST_BAD_STEPOVER, 0},
      {"unknown mode", block(7, 0, 1, 1, 1), PATH_ST_BAD_STEPOVER, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double step = 0;
    EXPECT_EQ(pathGetStepover(&c.params, &tool, box, 0, &step), c.status);
    if (c.status == ST_OK) {
      EXPECT_NEAR(step, c.step, 1e-12);
    }
  }
  // Mode 0 needs the box the pattern spans; drivers without one get an invalid stepover.
  double step = 0;
  const MillCutParams passes = block(0, 5, 0, 0, 0);
  EXPECT_EQ(pathGetStepover(&passes, &tool, nullptr, 0, &step), PATH_ST_BAD_STEPOVER);
}

// The projection's tool is enlarged by the allowance; the stepover is the real tool's.
TEST(PathStepover, AllowanceLeftOutInEveryMode) {
  MillTool *ball = nullptr;
  ASSERT_EQ(MTOOLCreate("b", 0, 10.0, 5.0, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY, 10.0, 0.0, nullptr,
                        &ball),
            ST_OK);
  MillTool *enlarged = nullptr;
  ASSERT_EQ(MTOOLCreateOffset(ball, 0.5, &enlarged), ST_OK);
  const double box[6] = {0, 0, 0, 40, 30, 10};
  auto block = [](int32_t mode, int32_t passes, double distance, double percent, double scallop) {
    MillCutParams p{};
    auto *image = reinterpret_cast<unsigned char *>(&p);
    std::memcpy(image + 64, &mode, 4);
    std::memcpy(image + 96, &passes, 4);
    std::memcpy(image + 72, &distance, 8);
    std::memcpy(image + 80, &percent, 8);
    std::memcpy(image + 88, &scallop, 8);
    return p;
  };
  struct Case {
    MillCutParams params;
    double step;
  } const cases[] = {
      {block(0, 4, 0, 0, 0), (30 + 10) / 3.0},
      {block(1, 0, 2.5, 0, 0), 2.5},
      {block(2, 0, 0, 50, 0), 5.0},
  };
  for (const Case &c : cases) {
    double step = 0;
    ASSERT_EQ(pathGetStepover(&c.params, enlarged, box, 0, &step), ST_OK);
    EXPECT_NEAR(step, c.step, 1e-12);
  }
  // The scallop width is the enlarged tool's at the height (the cutting shape).
  double step = 0, width = 0;
  const MillCutParams scallop = block(3, 0, 0, 0, 0.01);
  ASSERT_EQ(pathGetStepover(&scallop, enlarged, box, 0, &step), ST_OK);
  ASSERT_EQ(MTOOLGetCutWidth(0.01, enlarged, &width), ST_OK);
  EXPECT_DOUBLE_EQ(step, width);
  MTOOLFree(&enlarged);
  MTOOLFree(&ball);
}

}  // namespace
