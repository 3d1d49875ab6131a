// Stocks held as solids: volumes and sections against what the geometry gives by hand (Pappus'
// rule, cylinders and cones, quadrature over a curved face), sampled blocks, turning batches, clashes
// judged on the solid, the file form and failed booleans that leave the stock alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "platform/simkit/simkit.h"
#include "platform/simkit/simkit_check.h"
#include "platform/simkit/simkit_solid.h"
#include "simulation/GBUFF.h"
#include "support/tmpdir.h"

namespace {

using namespace simkittest;

constexpr double kTol = 0.01;
constexpr double kPi = std::numbers::pi;
// Drill of the tests: Ø6, 118° point.
constexpr double kDrillRadius = 3.0;
const double kConeHeight = kDrillRadius / std::tan(59.0 * kPi / 180.0);

double volumeOf(const SimkitStock *s) {
  double v = 0.0;
  EXPECT_EQ(simkitStockVolume(s, &v), ST_OK);
  return v;
}

int64_t facesOf(const SimkitStock *s) {
  int64_t n = -1;
  EXPECT_EQ(simkitStockFaceCount(s, &n), ST_OK);
  return n;
}

int64_t booleansOf(const SimkitStock *s) {
  int64_t n = -1;
  EXPECT_EQ(simkitStockBooleanCount(s, &n), ST_OK);
  return n;
}

// Pappus' rule for a simple polygon in (x, z): 2 pi x area x centroid radius, the centroid from
// Boost.Geometry.
double pappus(const std::vector<XZ> &profile) {
  bg::model::polygon<bg::model::d2::point_xy<double>, false> poly;
  for (const XZ &p : profile) bg::append(poly.outer(), bg::model::d2::point_xy<double>(p.x, p.z));
  bg::correct(poly);
  bg::model::d2::point_xy<double> c;
  bg::centroid(poly, c);
  return 2.0 * kPi * std::fabs(bg::area(poly)) * c.x();
}

struct Drill {
  SimkitTool *t = nullptr;
  explicit Drill(bool pointed) {
    if (pointed) {
      DrillTool *drill = nullptr;
      EXPECT_EQ(DToolCreate("Drill", 0, 2 * kDrillRadius, 30, 40, 118, 0, 0, 0, 0, 0, &drill), ST_OK);
      EXPECT_EQ(simkitToolCreateDrill(kTol, drill->profile, &t), ST_OK);
      DToolFree(&drill);
    } else {
      Trace *outline = traceXZ(rectXZ(-kDrillRadius, 0, kDrillRadius, 40));
      EXPECT_EQ(simkitToolCreate(kTol, outline, &t), ST_OK);
      ringFree(&outline);
    }
  }
  ~Drill() { simkitToolFree(&t); }
};

int drillMove(SimkitStock *s, const SimkitTool *tool, Point3 from, Point3 to, Point3 axis,
              const SimkitTool *holder = nullptr, int32_t *clashes = nullptr) {
  return simkitCutDrillMove(s, tool, holder, &from, &to, &axis, 0, clashes);
}

int turnMove(SimkitStock *s, const SimkitTool *tool, double x0, double z0, double x1, double z1,
             const SimkitTool *holder = nullptr, int32_t *clashes = nullptr) {
  const Point3 a{x0, 0, z0}, b{x1, 0, z1};
  return simkitCutMove(s, tool, holder, &a, &b, 0, clashes);
}

// Makes a turned stock a solid without cutting it: a drill move off the axis far from it.
void makeSolid(SimkitStock *s) {
  Drill drill(false);
  ASSERT_EQ(drillMove(s, drill.t, {500, 0, 500}, {500, 0, 490}, {0, 0, 1}), ST_OK);
  ASSERT_EQ(simkitStockIsSolid(s), 1);
}

// The loops of a section projected on (u, z) as one Boost.Geometry area.
BMulti sectionOf(const SimkitStock *s, Point3 point, Point3 normal, double ux, double uy, int *loops = nullptr) {
  List list;
  EXPECT_EQ(simkitStockSection(s, &point, &normal, &list.list), ST_OK);
  if (loops != nullptr) *loops = int(tracesOf(list.list).size());
  for (Trace *t : tracesOf(list.list)) {
    const std::vector<XZ> pts = pointsOf(t, ux, uy);
    EXPECT_GE(pts.size(), 4u);
    // Closed by its first point, every other vertex once.
    EXPECT_DOUBLE_EQ(pts.front().x, pts.back().x);
    EXPECT_DOUBLE_EQ(pts.front().z, pts.back().z);
    for (size_t i = 1; i + 1 < pts.size(); ++i)
      EXPECT_FALSE(pts[i].x == pts[0].x && pts[i].z == pts[0].z) << "vertex repeated at " << i;
  }
  return multiOf(list.list, ux, uy);
}

BMulti mirrored(const std::vector<XZ> &profile) {
  std::vector<XZ> mirror;
  for (const XZ &p : profile) mirror.push_back({-p.x, p.z});
  BMulti both;
  bg::union_(polygonOf(profile), polygonOf(mirror), both);
  return both;
}

const std::vector<XZ> kShaft = closed({{0, 0}, {12, 0}, {12, 10}, {8, 14}, {8, 30}, {0, 30}});
const std::vector<XZ> kBar = rectXZ(0, 0, 20, 60);

TEST(SimkitSolid, TurnedStockMadeSolidKeepsVolumeAndSection) {
  Stock stock(kTol, kShaft);
  const double expected = pappus(kShaft);
  EXPECT_NEAR(volumeOf(stock.s), expected, 1e-6 * expected) << "profile stock";
  EXPECT_EQ(facesOf(stock.s), 0);
  makeSolid(stock.s);
  EXPECT_NEAR(volumeOf(stock.s), expected, 1e-6 * expected) << "solid";
  BBox box;
  ASSERT_EQ(simkitStockBounds(stock.s, &box), ST_OK);
  EXPECT_NEAR(box.maxX, 12, kTol);
  EXPECT_NEAR(box.minY, -12, kTol);
  EXPECT_NEAR(box.maxZ, 30, kTol);

  // Any plane through the axis cuts the profile and its mirror; across the axis a disc.
  const BMulti expectedSection = mirrored(kShaft);
  const double slack = kTol * perimeterOf(expectedSection);
  for (double degrees : {0.0, 35.0}) {
    const double a = degrees * kPi / 180.0;
    const double ux = std::cos(a), uy = std::sin(a);
    int loops = 0;
    const BMulti got = sectionOf(stock.s, {0, 0, 5}, {-uy, ux, 0}, ux, uy, &loops);
    EXPECT_EQ(loops, 1) << degrees;
    EXPECT_LT(xorArea(got, expectedSection), slack) << degrees;
  }
  List disc;
  const Point3 at{0, 0, 20}, along{0, 0, 1};
  ASSERT_EQ(simkitStockSection(stock.s, &at, &along, &disc.list), ST_OK);
  ASSERT_EQ(tracesOf(disc.list).size(), 1u);
  double area2 = 0.0;
  std::vector<Point3> ring;
  const auto *first = static_cast<const RingNode *>(tracesOf(disc.list)[0]->used);
  const RingNode *n = first;
  do {
    const auto *p = static_cast<const TracePoint *>(n->data);
    ring.push_back({p->x, p->y, p->z});
    n = n->next;
  } while (n != first);
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    EXPECT_NEAR(std::hypot(ring[i].x, ring[i].y), 8, kTol);
    EXPECT_NEAR(ring[i].z, 20, 1e-9);
    area2 += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  }
  EXPECT_NEAR(std::fabs(area2) / 2, kPi * 64, 2 * kPi * 8 * kTol);
}

// Removed length of a Ø6 hole drilled radially (along -x, tip at x = 10) into the Ø40 bar at
// (y, z) = (0, 30): the bar's surface minus the drill's end, integrated over the drill's disc.
double radialHoleVolume(bool pointed) {
  const int n = 600;
  const double h = 2 * kDrillRadius / n;
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double y = -kDrillRadius + (i + 0.5) * h, z = -kDrillRadius + (j + 0.5) * h;
      const double rho = std::hypot(y, z);
      if (rho > kDrillRadius) continue;
      const double end = 10 + (pointed ? rho / std::tan(59.0 * kPi / 180.0) : 0.0);
      sum += (std::sqrt(400 - y * y) - end) * h * h;
    }
  return sum;
}

TEST(SimkitSolid, DrilledHoleRemovesTheDrillsVolume) {
  const double r2 = kDrillRadius * kDrillRadius;
  const double slot = (kPi * r2 + 2 * kDrillRadius * 10) * 10;
  struct Case {
    const char *name;
    bool pointed;
    Point3 from, to, axis;
    double removed;
    double slack;   // the hand computation's own error, or the faceting of a sideways sweep
  } cases[] = {
      {"flat, radial", false, {30, 0, 30}, {10, 0, 30}, {1, 0, 0}, radialHoleVolume(false), 0.05},
      {"pointed, radial", true, {30, 0, 30}, {10, 0, 30}, {1, 0, 0}, radialHoleVolume(true), 0.05},
      {"flat, parallel to the axis", false, {8, 0, 70}, {8, 0, 45}, {0, 0, 1}, kPi * r2 * 15, 1e-6},
      {"pointed, parallel to the axis", true, {8, 0, 70}, {8, 0, 45}, {0, 0, 1},
       kPi * r2 * (15 - 2 * kConeHeight / 3), 1e-6},
      {"pointed, tilted axis, on the axis line", true, {0, 8.0 / 0.6 * 0.8 + 0, 70}, {0, 0, 70 - 8.0 / 0.6},
       {0, 0.8, 0.6}, -1, 0},
      {"flat, sideways slot", false, {-5, 0, 50}, {5, 0, 50}, {0, 0, 1}, slot, 4 * kTol * (2 * kPi * 3 + 20) * 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Stock stock(kTol, kBar);
    Drill drill(c.pointed);
    const double before = volumeOf(stock.s);
    ASSERT_EQ(drillMove(stock.s, drill.t, c.from, c.to, c.axis), ST_OK);
    EXPECT_EQ(simkitStockIsSolid(stock.s), 1);
    const double removed = before - volumeOf(stock.s);
    if (c.removed < 0) {
      // A tilted hole through the end face: it removes something, never more than its own swept
      // cylinder's length, and leaves a valid solid behind.
      EXPECT_GT(removed, 0);
      EXPECT_LT(removed, kPi * r2 * (8.0 / 0.6 + 1));
      continue;
    }
    EXPECT_NEAR(removed, c.removed, std::max(c.slack, 1e-6 * c.removed));
  }
}

TEST(SimkitSolid, DrillOnTheSpindleAxisKeepsTheProfile) {
  for (double sign : {1.0, -1.0}) {
    Stock stock(kTol, kBar);
    Drill drill(false);
    const double zIn = sign > 0 ? 70 : -10, zOut = sign > 0 ? 50 : 10;
    ASSERT_EQ(drillMove(stock.s, drill.t, {0, 0, zIn}, {0, 0, zOut}, {0, 0, sign}), ST_OK);
    EXPECT_EQ(simkitStockIsSolid(stock.s), 0) << sign;
    EXPECT_NEAR(volumeOf(stock.s), pappus(kBar) - kPi * 9 * 10, 1e-3) << sign;
  }
}

// A block grid as the stock module makes it, in the kit's order; each sample is the column of the
// cell centred on it.
struct Sampled {
  std::vector<double> heights;
  SimkitSampledGrid grid{};
  explicit Sampled(const BBox &block, double cell) {
    GBuff *g = nullptr;
    const Point3 margins{0, 0, 0};
    EXPECT_EQ(GBUFFCreate(&block, &margins, kTol, cell, &g), ST_OK);
    heights.resize(size_t(g->countX) * size_t(g->countY));
    for (int j = 0; j < g->countY; ++j)
      for (int i = 0; i < g->countX; ++i) heights[size_t(j) * size_t(g->countX) + size_t(i)] = g->heights[j + i * g->countY];
    grid = {g->minX - g->stepX / 2, g->minY - g->stepY / 2, g->stepX, g->stepY, g->countX, g->countY, g->baseZ, nullptr};
    GBUFFFree(&g);
  }
  void raise(double x0, double y0, double x1, double y1, double top) {
    for (int j = 0; j < grid.countY; ++j)
      for (int i = 0; i < grid.countX; ++i) {
        const double x = grid.minX + (i + 0.5) * grid.stepX, y = grid.minY + (j + 0.5) * grid.stepY;
        if (x > x0 && x < x1 && y > y0 && y < y1) heights[size_t(j) * size_t(grid.countX) + size_t(i)] = top;
      }
  }
  SimkitStock *make() {
    grid.heights = heights.data();
    SimkitStock *s = nullptr;
    EXPECT_EQ(simkitStockCreateSampled(kTol, &grid, &s), ST_OK);
    return s;
  }
};

TEST(SimkitSolid, SampledBlockHasTheBlocksVolumeAndFewFaces) {
  const BBox block{0, 0, 0, 10, 6, 4};
  {
    Sampled sampled(block, 1.0);
    Stock stock;
    stock.s = sampled.make();
    ASSERT_NE(stock.s, nullptr);
    // Samples on both faces of the block: half a cell more on every side.
    EXPECT_NEAR(volumeOf(stock.s), 11 * 7 * 4, 1e-6);
    EXPECT_EQ(facesOf(stock.s), 6);
    BBox box;
    ASSERT_EQ(simkitStockBounds(stock.s, &box), ST_OK);
    EXPECT_NEAR(box.minX, -0.5, 1e-6);
    EXPECT_NEAR(box.maxY, 6.5, 1e-6);
    EXPECT_NEAR(box.maxZ, 4, 1e-6);
  }
  {
    // A raised corner of 3 x 2 cells: one step, a handful more faces.
    Sampled sampled(block, 1.0);
    sampled.raise(7.6, 4.6, 11, 7, 6);
    Stock stock;
    stock.s = sampled.make();
    ASSERT_NE(stock.s, nullptr);
    EXPECT_NEAR(volumeOf(stock.s), 11 * 7 * 4 + 3 * 2 * 2, 1e-6);
    EXPECT_LE(facesOf(stock.s), 12);
  }
  // Grids the kit refuses.
  Sampled empty(block, 1.0);
  std::fill(empty.heights.begin(), empty.heights.end(), empty.grid.baseZ);
  empty.grid.heights = empty.heights.data();
  SimkitStock *s = nullptr;
  EXPECT_EQ(simkitStockCreateSampled(kTol, &empty.grid, &s), ST_BAD_ARGS);
  empty.heights[3] = NAN;
  EXPECT_EQ(simkitStockCreateSampled(kTol, &empty.grid, &s), ST_BAD_ARGS);
  SimkitSampledGrid none = empty.grid;
  none.countX = 0;
  EXPECT_EQ(simkitStockCreateSampled(kTol, &none, &s), ST_BAD_ARGS);
  EXPECT_EQ(s, nullptr);
}

TEST(SimkitSolid, OffAxisHoleSurvivesFinishingAndTurningIsBatched) {
  Stock stock(kTol, kBar);
  Tool insert(kTol, rectXZ(0, 0, 2, 2));   // cuts with its lower left corner at the reference point
  // Roughing the profile: down to radius 17 over z 30..60.
  for (double x = 19; x >= 17; x -= 1) ASSERT_EQ(turnMove(stock.s, insert.t, x, 62, x, 30), ST_OK);
  Drill drill(true);
  ASSERT_EQ(drillMove(stock.s, drill.t, {8, 0, 70}, {8, 0, 45}, {0, 0, 1}), ST_OK);
  ASSERT_EQ(simkitStockIsSolid(stock.s), 1);
  const int64_t before = booleansOf(stock.s);
  // Finishing to radius 16 in short moves: one boolean for the batch.
  for (double z = 62; z > 30; z -= 2) ASSERT_EQ(turnMove(stock.s, insert.t, 16, z, 16, z - 2), ST_OK);
  EXPECT_EQ(booleansOf(stock.s), before);
  ASSERT_EQ(simkitStockFlush(stock.s), ST_OK);
  EXPECT_EQ(booleansOf(stock.s), before + 1);
  const double hole = kPi * 9 * (15 - 2 * kConeHeight / 3);
  EXPECT_NEAR(volumeOf(stock.s), kPi * 400 * 30 + kPi * 256 * 30 - hole, 0.05);
  // The turned diameter in the section through the hole, and the hole beside the axis.
  const BMulti got = sectionOf(stock.s, {0, 0, 0}, {0, 1, 0}, 1, 0);
  std::vector<XZ> expectedHalf = closed({{0, 0}, {20, 0}, {20, 30}, {16, 30}, {16, 60}, {0, 60}});
  BMulti expected = mirrored(expectedHalf), withHole;
  const double tip = 45, top = 60;
  bg::difference(expected,
                 polygonOf(closed({{5, top + 1}, {5, tip + kConeHeight}, {8, tip}, {11, tip + kConeHeight}, {11, top + 1}})),
                 withHole);
  EXPECT_LT(xorArea(got, withHole), kTol * perimeterOf(withHole));
  // A copy cuts on its own.
  SimkitStock *copy = nullptr;
  ASSERT_EQ(simkitStockCopy(stock.s, &copy), ST_OK);
  ASSERT_EQ(turnMove(copy, insert.t, 10, 62, 10, 50), ST_OK);
  EXPECT_LT(volumeOf(copy), volumeOf(stock.s) - 1);
  simkitStockFree(&copy);
  EXPECT_NEAR(volumeOf(stock.s), kPi * 400 * 30 + kPi * 256 * 30 - hole, 0.05);
}

TEST(SimkitSolid, ClashesAreJudgedOnTheSolid) {
  // Turning clashes on a sampled block with a raised corner: the envelope (radius to the corner, up
  // to the highest cell) says yes wherever it reaches; the solid has no material at z 5 within
  // radius 8, only the raised corner's (radius 8.6 and beyond).
  Sampled sampled(BBox{0, 0, 0, 10, 6, 4}, 1.0);
  sampled.raise(7.6, 4.6, 11, 7, 6);
  Stock block;
  block.s = sampled.make();
  Tool insert(kTol, rectXZ(0, 0, 0.5, 0.5));
  struct Turning {
    const char *name;
    double holderX0, holderX1;
    int32_t expected;
  } turning[] = {
      {"holder above the low cells", 0, 8, 0},
      {"holder through the raised corner", 0, 10, SIMKIT_CLASH_HOLDER},
  };
  for (const Turning &c : turning) {
    Tool holder(kTol, rectXZ(c.holderX0, -0.2, c.holderX1, 0.2));   // about the reference point at z 5
    int32_t clashes = -1;
    ASSERT_EQ(turnMove(block.s, insert.t, 0, 5, 0, 5.1, holder.t, &clashes), ST_OK) << c.name;
    EXPECT_EQ(clashes, c.expected) << c.name;
  }

  // Drilling clashes on the turned bar made a solid: a Ø10 holder 20 above the drill's tip.
  Tool holder(kTol, rectXZ(-5, 20, 5, 40));
  struct Drilling {
    const char *name;
    double depth;   // of the tip below the end face at z 60
    int32_t expected;
  } drilling[] = {{"holder stays above the face", 15, 0}, {"holder plunges into the stock", 25, SIMKIT_CLASH_HOLDER}};
  for (const Drilling &c : drilling) {
    Stock bar(kTol, kBar);
    Drill drill(true);
    int32_t clashes = -1;
    ASSERT_EQ(drillMove(bar.s, drill.t, {8, 0, 62}, {8, 0, 60 - c.depth}, {0, 0, 1}, holder.t, &clashes), ST_OK);
    EXPECT_EQ(clashes, c.expected) << c.name;
  }
}

std::string bytesOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SimkitSolid, SavedSolidLoadsWithItsVolumeAndFaces) {
  testsupport::TempDir dir;
  Stock stock(kTol, kBar);
  const std::string profileFile = dir.at("profile.sim"), solidFile = dir.at("solid.sim");
  ASSERT_EQ(simkitStockSave(stock.s, profileFile.c_str()), ST_OK);
  Drill drill(true);
  Tool insert(kTol, rectXZ(0, 0, 2, 2));
  ASSERT_EQ(drillMove(stock.s, drill.t, {30, 0, 30}, {10, 0, 30}, {1, 0, 0}), ST_OK);
  ASSERT_EQ(turnMove(stock.s, insert.t, 18, 62, 18, 40), ST_OK);   // pending until the save
  ASSERT_EQ(simkitStockSave(stock.s, solidFile.c_str()), ST_OK);
  const double volume = volumeOf(stock.s);
  const int64_t faces = facesOf(stock.s);

  Stock loaded;
  ASSERT_EQ(simkitStockLoad(solidFile.c_str(), &loaded.s), ST_OK);
  EXPECT_EQ(simkitStockIsSolid(loaded.s), 1);
  EXPECT_NEAR(volumeOf(loaded.s), volume, 1e-6 * volume);
  EXPECT_EQ(facesOf(loaded.s), faces);
  // Open CASCADE's stream of a shape it read may differ in the last bits of a value from the stream
  // of the shape it cut; read once, the stream is stable.
  const std::string again = dir.at("again.sim"), third = dir.at("third.sim");
  ASSERT_EQ(simkitStockSave(loaded.s, again.c_str()), ST_OK);
  Stock reloaded;
  ASSERT_EQ(simkitStockLoad(again.c_str(), &reloaded.s), ST_OK);
  ASSERT_EQ(simkitStockSave(reloaded.s, third.c_str()), ST_OK);
  EXPECT_TRUE(bytesOf(again) == bytesOf(third));

  // A file of the profile form makes a profile stock again.
  Stock profile;
  ASSERT_EQ(simkitStockLoad(profileFile.c_str(), &profile.s), ST_OK);
  EXPECT_EQ(simkitStockIsSolid(profile.s), 0);

  // Truncated and damaged files are refused.
  const std::string whole = bytesOf(solidFile);
  const std::string cut = dir.at("cut.sim");
  const size_t step = std::max<size_t>(1, whole.size() / 97);
  for (size_t n = 0; n < whole.size(); n += step) {
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(whole.data(), std::streamsize(n));
    SimkitStock *s = nullptr;
    EXPECT_EQ(simkitStockLoad(cut.c_str(), &s), ST_READ_FAILED) << n;
    EXPECT_EQ(s, nullptr);
  }
  std::string flipped = whole;
  flipped[flipped.size() - 40] = char(flipped[flipped.size() - 40] ^ 0x5A);   // inside the shape stream
  std::ofstream(cut, std::ios::binary | std::ios::trunc).write(flipped.data(), std::streamsize(flipped.size()));
  SimkitStock *s = nullptr;
  EXPECT_EQ(simkitStockLoad(cut.c_str(), &s), ST_READ_FAILED);
  EXPECT_EQ(s, nullptr);
}

TEST(SimkitSolid, MeshAndStlOfASolid) {
  testsupport::TempDir dir;
  Stock stock(kTol, kBar);
  Drill drill(false);
  ASSERT_EQ(drillMove(stock.s, drill.t, {8, 0, 70}, {8, 0, 45}, {0, 0, 1}), ST_OK);
  Mesh *mesh = nullptr;
  ASSERT_EQ(simkitStockMesh(stock.s, SIMKIT_DISPLAY_FACETS, &mesh), ST_OK);
  // Closed (every edge met twice, once each way) and about the solid's volume.
  std::vector<std::pair<MeshVertex *, MeshVertex *>> edges;
  double volume6 = 0.0;
  for (int t = 0; t < mesh->triangleCount; ++t) {
    MeshVertex *c[3] = {};
    if ((mesh->triangles[t].flags & MESH_TRIANGLE_DELETED) || meshGetTriangleCorners(&mesh->triangles[t], c) != ST_OK)
      continue;
    const Point3 &a = c[0]->position, &b = c[1]->position, &d = c[2]->position;
    volume6 += a.x * (b.y * d.z - b.z * d.y) - a.y * (b.x * d.z - b.z * d.x) + a.z * (b.x * d.y - b.y * d.x);
    for (int k = 0; k < 3; ++k) edges.push_back({c[k], c[(k + 1) % 3]});
  }
  std::sort(edges.begin(), edges.end());
  for (const auto &[a, b] : edges)
    EXPECT_TRUE(std::binary_search(edges.begin(), edges.end(), std::make_pair(b, a)));
  const double solid = volumeOf(stock.s);
  const double facet = 20 * (1 - std::cos(kPi / double(SIMKIT_DISPLAY_FACETS)));
  EXPECT_NEAR(volume6 / 6, solid, 2 * kPi * 20 * 60 * facet + 2 * kPi * 400 * facet);
  EXPECT_LT(volume6 / 6, solid);
  meshFree(&mesh);
  const std::string stl = dir.at("stock.stl");
  ASSERT_EQ(simkitStockWriteStl(stock.s, 0.01, "ZQ Simulation Model", stl.c_str()), ST_OK);
  const std::string bytes = bytesOf(stl);
  ASSERT_GE(bytes.size(), 84u);
  uint32_t count = 0;
  for (int i = 0; i < 4; ++i) count |= uint32_t(static_cast<unsigned char>(bytes[80 + size_t(i)])) << (8 * i);
  EXPECT_EQ(bytes.size(), 84u + 50u * count);
  EXPECT_EQ(bytes.substr(0, 19), "ZQ Simulation Model");
}

TEST(SimkitSolid, FailedBooleanLeavesTheStockAsItWas) {
  Drill drill(true);
  Tool insert(kTol, rectXZ(0, 0, 2, 2));
  {
    // A turned stock stays a profile when its first off-axis cut fails.
    Stock stock(kTol, kBar);
    simkit::failNextBooleansForTest(1);
    EXPECT_EQ(drillMove(stock.s, drill.t, {8, 0, 70}, {8, 0, 45}, {0, 0, 1}), ST_KIT_FAILURE);
    EXPECT_EQ(simkitStockIsSolid(stock.s), 0);
    EXPECT_NEAR(volumeOf(stock.s), pappus(kBar), 1e-6 * pappus(kBar));
  }
  Stock stock(kTol, kBar);
  ASSERT_EQ(drillMove(stock.s, drill.t, {8, 0, 70}, {8, 0, 45}, {0, 0, 1}), ST_OK);
  const double volume = volumeOf(stock.s);
  const int64_t faces = facesOf(stock.s);
  simkit::failNextBooleansForTest(1);
  EXPECT_EQ(drillMove(stock.s, drill.t, {-8, 0, 70}, {-8, 0, 45}, {0, 0, 1}), ST_KIT_FAILURE);
  EXPECT_EQ(volumeOf(stock.s), volume);
  EXPECT_EQ(facesOf(stock.s), faces);
  ASSERT_EQ(turnMove(stock.s, insert.t, 18, 62, 18, 40), ST_OK);
  simkit::failNextBooleansForTest(1);
  EXPECT_EQ(simkitStockFlush(stock.s), ST_KIT_FAILURE);
  EXPECT_EQ(volumeOf(stock.s), volume);
  simkit::failNextBooleansForTest(0);
  // The stock still cuts.
  ASSERT_EQ(drillMove(stock.s, drill.t, {-8, 0, 70}, {-8, 0, 45}, {0, 0, 1}), ST_OK);
  EXPECT_LT(volumeOf(stock.s), volume - 100);
}

}  // namespace
