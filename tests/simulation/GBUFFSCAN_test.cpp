/*
 * Builds small meshes by hand, turns them into height grids and compares the cells with heights
 * worked out in closed form. Plain scans take the mesh alone; dropped-tool grids also need a mesh
 * offset built for the tool and then a cell grid built from the offset set, in that order. The
 * part-offset and region tests go through calls that create the whole grid themselves. A grid's
 * stamp shows whether a call refilled it, which is how the cache test tells reuse from
 * recomputation.
 */
#include "simulation/GBUFFSCAN.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "core/GRID.h"
#include "core/MOFF.h"
#include "core/TRI.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "trace/trace.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "simulation/GBUFF.h"

namespace {

struct SetFree {
  // geomFree takes the address of a pointer, so it gets that of the local parameter; the
  // unique_ptr drops its own copy.
  void operator()(GeomSet *s) const { geomFree(&s); }
};
using SetPtr = std::unique_ptr<GeomSet, SetFree>;
using Tri = std::array<Point3, 3>;

// Makes a geometry set holding one mesh of the given triangles. The topology is built after the
// last triangle and before the mesh joins the set. The mesh is not freed here: from then on
// callers hold only the set.
SetPtr meshSet(const std::vector<Tri> &triangles) {
  int capacity = int(triangles.size());
  Mesh *mesh = nullptr;
  EXPECT_EQ(meshCreate("m", &capacity, &mesh), ST_OK);
  for (const Tri &t : triangles) EXPECT_EQ(meshAddTriangle(t.data(), nullptr, mesh), ST_OK);
  EXPECT_EQ(meshBuildTopology(mesh), ST_OK);
  GeomSet *set = nullptr;
  EXPECT_EQ(geomCreate(1, GEOM_KIND_OTHER, &set), ST_OK);
  EXPECT_EQ(geomAddMesh(mesh, set), ST_OK);
  return SetPtr(set);
}

// Two triangles per face, counter-clockwise seen from outside.
std::vector<Tri> boxTriangles(const BBox &b) {
  // The corners are passed in order round the face. Both triangles share the diagonal from a to d
  // and keep that turning sense, so the order of the four points decides which way the face looks.
  auto quad = [](std::vector<Tri> &out, Point3 a, Point3 c, Point3 d, Point3 e) {
    out.push_back({a, c, d});
    out.push_back({a, d, e});
  };
  const double x0 = b.minX, y0 = b.minY, z0 = b.minZ, x1 = b.maxX, y1 = b.maxY, z1 = b.maxZ;
  std::vector<Tri> t;
  quad(t, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});   // top
  quad(t, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0});   // bottom
  quad(t, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1});   // -y
  quad(t, {x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1});   // +y
  quad(t, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1});   // +x
  quad(t, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1});   // -x
  return t;
}

// A latitude-longitude sphere inscribed in the true one; `sag` gets a bound of its facet error.
std::vector<Tri> sphereTriangles(double radius, int rings, int sectors, double *sag) {
  auto p = [&](int i, int k) {
    const double th = M_PI * i / rings, ph = 2 * M_PI * k / sectors;
    return Point3{radius * std::sin(th) * std::cos(ph), radius * std::sin(th) * std::sin(ph), radius * std::cos(th)};
  };
  std::vector<Tri> t;
  for (int i = 0; i < rings; ++i)
    for (int k = 0; k < sectors; ++k) {
      const Point3 a = p(i, k), b = p(i + 1, k), c = p(i + 1, k + 1), d = p(i, k + 1);
      // At the first ring a and d are both the pole, so this triangle would have no area; at the
      // last ring the same holds for b and c in the other one. Each pole row thus gives one
      // triangle per sector, the other rows two.
      if (i > 0) t.push_back({a, b, d});
      if (i < rings - 1) t.push_back({b, c, d});
    }
  // The larger of the two angular steps. A chord over an angle s lies at most radius * (1 - cos(s
  // / 2)) inside its arc, so using the full step leaves room for the error in both directions.
  // With radius 3, 48 rings and 96 sectors both steps are pi / 48 and the bound is about 0.0064.
  const double step = std::max(M_PI / rings, 2 * M_PI / sectors);
  *sag = radius * (1 - std::cos(step));
  return t;
}

// Holds an empty grid for the calls that fill an existing one. The destructor frees it even when a
// failed ASSERT leaves the test early.
struct OwnedGrid {
  GBuff *g = nullptr;
  OwnedGrid() { EXPECT_EQ(GBUFFCreateEmpty(&g), ST_OK); }
  ~OwnedGrid() { GBUFFFree(&g); }
};

// Cells are stored column by column, j running fastest, so the stride is countY and not countX.
float heightAt(const GBuff *g, int i, int j) { return g->heights[j + i * g->countY]; }
int flagsAt(const GBuff *g, int i, int j) { return g->cellFlags[j + i * g->countY]; }

}  // namespace

TEST(GBuffGeometry, BoxAndCountsFollowTheGrownExtent) {
  SetPtr set = meshSet(boxTriangles({0, 0, 0, 4, 4, 2}));
  GBuff *g = nullptr;
  ASSERT_EQ(GBUFFCreateFromGeometry(1, set.get(), 0.5, &g), ST_OK);
  // The box grows by two cells of 0.5 and a further 0.0001 on each side. The width 6.0002 holds 12
  // whole cells, which makes 13 centres.
  EXPECT_NEAR(g->minX, -1.0001, 1e-12);
  EXPECT_NEAR(g->maxX, 5.0001, 1e-12);
  EXPECT_NEAR(g->minY, -1.0001, 1e-12);
  EXPECT_EQ(g->countX, 13);
  EXPECT_EQ(g->countY, 13);
  EXPECT_EQ(g->contentKind, GBUFF_CONTENT_GEOMETRY);
  // Cells over the top hold it; the cells next to the last covered ones are walls at the bottom.
  for (int i = 0; i < g->countX; ++i)
    for (int j = 0; j < g->countY; ++j) {
      // Because of the extra 0.0001 the centres fall just short of the half units: i = 2 is at
      // -0.0001, outside the top, and i = 10 at 3.9999, still on it.
      const double x = g->minX + i * 0.5, y = g->minY + j * 0.5;
      const bool inside = x >= 0 && x <= 4 && y >= 0 && y <= 4;
      EXPECT_FLOAT_EQ(heightAt(g, i, j), inside ? 2.0f : 0.0f) << i << ' ' << j;
    }
  EXPECT_EQ(g->minZ, 0.0);
  EXPECT_NEAR(g->maxZ, 2.0, 1e-12);
  GBUFFFree(&g);

  // A missing set and a vanishing cell size are both refused, and the output pointer must be null
  // afterwards.
  EXPECT_EQ(GBUFFCreateFromGeometry(1, nullptr, 0.5, &g), ST_BAD_ARGS);
  EXPECT_EQ(GBUFFCreateFromGeometry(1, set.get(), 1e-14, &g), ST_BAD_ARGS);
  EXPECT_EQ(g, nullptr);
}

TEST(GBuffGeometry, HeaderOnlyFlagsSizeWithoutArrays) {
  SetPtr set = meshSet(boxTriangles({0, 0, 0, 4, 4, 2}));
  OwnedGrid grid;
  const int32_t before = grid.g->stamp;
  // The fifth argument is the height given to cells that nothing raises, the sixth the cell size.
  // In this mode the counts and the stamp are set but no cell arrays are allocated.
  ASSERT_EQ(GBUFFAddGeometry(GBUFF_SCAN_HEADER_ONLY, set.get(), nullptr, &set->box, 0.0, 0.5, 1e-6, nullptr, grid.g),
            ST_OK);
  EXPECT_EQ(grid.g->countX, 13);
  EXPECT_EQ(grid.g->countY, 13);
  EXPECT_EQ(grid.g->heights, nullptr);
  EXPECT_EQ(grid.g->cellFlags, nullptr);
  EXPECT_GT(grid.g->stamp, before);
  EXPECT_EQ(GBUFFAddGeometry(1, set.get(), nullptr, &set->box, 0.0, 0.0, 1e-6, nullptr, grid.g), ST_BAD_ARGS);
  // NaN is tried on its own because it makes every ordered comparison false, so a plain "size <=
  // 0" test would let it through.
  EXPECT_EQ(GBUFFAddGeometry(1, set.get(), nullptr, &set->box, 0.0, NAN, 1e-6, nullptr, grid.g), ST_BAD_ARGS);
}

TEST(GBuffScan, TrianglesRaiseTheCellCentresTheyCover) {
  // Cell 1 from the origin once the box is grown: the grid's cell centres are whole numbers.
  const BBox box{2, 2, 0, 8, 8, 3};
  struct Case {
    const char *name;
    Tri tri;
  };
  const std::vector<Case> cases = {
      // The centres on its edges count: (2..6, 2), (2, 2..6) and the hypotenuse x + y = 8.
      {"horizontal", {{{2, 2, 3}, {6, 2, 3}, {2, 6, 3}}}},
      {"vertical", {{{2, 2, 0}, {6, 2, 0}, {4, 2, 3}}}},
      {"tiny between centres", {{{3.2, 3.2, 3}, {3.4, 3.2, 3}, {3.2, 3.4, 3}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetPtr set = meshSet({c.tri});
    OwnedGrid grid;
    ASSERT_EQ(GBUFFAddGeometry(1, set.get(), nullptr, &box, 0.0, 1.0, 1e-6, nullptr, grid.g), ST_OK);
    const GBuff *g = grid.g;
    // The box starts at 2 and grows by two cells of 1, so index i is also the x coordinate of its
    // centre, and likewise for j and y.
    ASSERT_DOUBLE_EQ(g->minX, 0.0);
    int raised = 0;
    for (int i = 0; i < g->countX; ++i)
      for (int j = 0; j < g->countY; ++j) {
        const bool horizontal = std::string(c.name) == "horizontal";
        // False for the other two cases, so there every cell must keep the floor. The vertical
        // triangle projects onto a line and must raise nothing, even though that line runs through
        // the centres from (2, 2) to (6, 2).
        const bool inside = horizontal && i >= 2 && j >= 2 && i + j <= 8;
        EXPECT_FLOAT_EQ(heightAt(g, i, j), inside ? 3.0f : 0.0f) << i << ' ' << j;
        raised += inside;
      }
    if (std::string(c.name) == "horizontal") {
      // The columns i = 2 to 6 hold 5, 4, 3, 2 and 1 centres.
      EXPECT_EQ(raised, 15);
      // The range covers raised cells only: the floor of 0 around the triangle does not pull the
      // minimum down.
      EXPECT_EQ(g->minZ, 3.0);
      EXPECT_EQ(g->maxZ, 3.0);
    } else {
      EXPECT_EQ(g->minZ, DBL_MAX);   // nothing raised: the empty range
      EXPECT_EQ(g->maxZ, -DBL_MAX);
    }
  }
}

TEST(GBuffScan, SlopedTrianglesMatchThePlaneAtEveryCentre) {
  // A tilted quad over [1, 9] x [1, 5]: z = 0.25 x + 0.5 y; cells of 0.5, both walk directions.
  auto z = [](double x, double y) { return 0.25 * x + 0.5 * y; };
  const Point3 a{1, 1, z(1, 1)}, b{9, 1, z(9, 1)}, c{9, 5, z(9, 5)}, d{1, 5, z(1, 5)};
  // The first two triangles make the quad and are longer in x; the third is 1 wide and 5 long in
  // y.
  SetPtr set = meshSet({{{a, b, c}}, {{a, c, d}}, {{{3, 7, z(3, 7)}, {4, 7, z(4, 7)}, {3.5, 12, z(3.5, 12)}}}});
  OwnedGrid grid;
  const BBox box{0, 0, -1, 10, 13, 10};
  ASSERT_EQ(GBUFFAddGeometry(1, set.get(), nullptr, &box, -1.0, 0.5, 1e-6, nullptr, grid.g), ST_OK);
  const GBuff *g = grid.g;
  int checked = 0;
  for (int i = 0; i < g->countX; ++i)
    for (int j = 0; j < g->countY; ++j) {
      const double x = g->minX + i * 0.5, y = g->minY + j * 0.5;
      const bool quad = x >= 1 - 1e-9 && x <= 9 + 1e-9 && y >= 1 - 1e-9 && y <= 5 + 1e-9;
      if (quad) {
        EXPECT_NEAR(heightAt(g, i, j), z(x, y), 1e-5) << x << ' ' << y;
        // Heights are compared only on the quad. Centres with y from 6.5 to 12.5 are skipped
        // because the third triangle lies there, and all the rest must hold the floor of -1.
        ++checked;
      } else if (y < 6.5 || y > 12.5) {
        EXPECT_FLOAT_EQ(heightAt(g, i, j), -1.0f) << x << ' ' << y;
      }
    }
  // The quad's edges count: 8 / 0.5 + 1 = 17 centres in x and 4 / 0.5 + 1 = 9 in y.
  EXPECT_EQ(checked, 17 * 9);
}

TEST(GBuffCache, ReusedUntilAnInputOrASourceChanges) {
  SetPtr part = meshSet(boxTriangles({0, 0, 0, 4, 4, 2}));
  MillTool *tool = nullptr, *other = nullptr;
  ASSERT_EQ(MTOOLCreate("t", 0, 2.0, 1.0, 5.0, 10.0, 0, 0, 0, 0, MTOOL_KIND_FROM_GEOMETRY, 2.0, 0, nullptr, &tool),
            ST_OK);
  ASSERT_EQ(MTOOLCreate("t", 0, 2.0, 0.5, 5.0, 10.0, 0, 0, 0, 0, MTOOL_KIND_FROM_GEOMETRY, 2.0, 0, nullptr, &other),
            ST_OK);
  Mesh *mesh = nullptr;
  // The ring node stores the mesh pointer itself as its data, so the pointer is copied out. The
  // mesh still belongs to the set.
  std::memcpy(&mesh, static_cast<RingNode *>(part->meshes->used)->data, sizeof mesh);
  ASSERT_EQ(MOFFBuildMeshOffset(MeshOffsetRequest{0.01, tool, mesh, nullptr}), ST_OK);
  Grid *cells = nullptr;
  ASSERT_EQ(GRIDBuild(GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS, part.get(), &part->box, 1.0,
                      &cells),
            ST_OK);
  OwnedGrid grid;
  const BBox box{-3, -3, 0, 7, 7, 3};
  // Only the tool and the tolerance vary, so a new stamp on the grid comes from one of them or
  // from a source that was restamped.
  auto add = [&](MillTool *t, double tolerance) {
    return GBUFFAddGeometry(1, cells, t, &box, 0.0, 0.5, tolerance, nullptr, grid.g);
  };
  ASSERT_EQ(add(tool, 0.01), ST_OK);
  EXPECT_EQ(grid.g->contentKind, GBUFF_CONTENT_DROPPED_TOOL);
  const int32_t filled = grid.g->stamp;
  ASSERT_EQ(add(tool, 0.01), ST_OK);
  EXPECT_EQ(grid.g->stamp, filled);   // nothing recomputed

  // Another tolerance, another corner radius, a restamped cell grid or tool: recomputed.
  ASSERT_EQ(add(tool, 0.02), ST_OK);
  EXPECT_GT(grid.g->stamp, filled);
  // Read again after each refill, so that the next check sees only the change it is about.
  int32_t last = grid.g->stamp;
  ASSERT_EQ(add(other, 0.02), ST_OK);
  EXPECT_GT(grid.g->stamp, last);
  last = grid.g->stamp;
  ASSERT_EQ(add(other, 0.02), ST_OK);
  EXPECT_EQ(grid.g->stamp, last);
  cells->stamp = TRINextStamp();
  ASSERT_EQ(add(other, 0.02), ST_OK);
  EXPECT_GT(grid.g->stamp, last);
  last = grid.g->stamp;
  // Same tool pointer and same dimensions: the stamp alone must be enough to force a refill.
  other->stamp = TRINextStamp();
  ASSERT_EQ(add(other, 0.02), ST_OK);
  EXPECT_GT(grid.g->stamp, last);

  // A geometry set restamped after the scan.
  OwnedGrid scan;
  ASSERT_EQ(GBUFFAddGeometry(1, part.get(), nullptr, &part->box, 0.0, 0.5, 1e-6, nullptr, scan.g), ST_OK);
  last = scan.g->stamp;
  ASSERT_EQ(GBUFFAddGeometry(1, part.get(), nullptr, &part->box, 0.0, 0.5, 1e-6, nullptr, scan.g), ST_OK);
  EXPECT_EQ(scan.g->stamp, last);
  part->stamp = TRINextStamp();
  ASSERT_EQ(GBUFFAddGeometry(1, part.get(), nullptr, &part->box, 0.0, 0.5, 1e-6, nullptr, scan.g), ST_OK);
  EXPECT_GT(scan.g->stamp, last);

  // Dropping where no entity is near leaves the floor and clears the covered flag.
  OwnedGrid far;
  const BBox away{20, 20, 0, 24, 24, 1};
  ASSERT_EQ(GBUFFAddGeometry(GBUFF_SCAN_HEIGHTS | GBUFF_SCAN_NORMALS, cells, tool, &away, -5.0, 0.5, 0.01, nullptr,
                             far.g),
            ST_OK);
  for (int i = 0; i < far.g->countX; ++i)
    for (int j = 0; j < far.g->countY; ++j) {
      EXPECT_FLOAT_EQ(heightAt(far.g, i, j), -5.0f);
      EXPECT_EQ(flagsAt(far.g, i, j) & GBUFF_CELL_COVERED, 0);
      // Normals take three values per cell, and this is the z component: a cell that nothing
      // touches gets an upright normal.
      EXPECT_EQ(far.g->normals[3 * (j + i * far.g->countY) + 2], 1.0);
    }

  // The abort is polled once per column; the fill stops with -20.
  OwnedGrid aborted;
  SetUserAbort();
  EXPECT_EQ(GBUFFAddGeometry(1, cells, tool, &box, 0.0, 0.5, 0.01, nullptr, aborted.g), ST_ABORTED);
  // Later tests fill grids and expect ST_OK, so a pending abort must not outlive this one.
  EndBusy();
  GRIDFree(&cells);
  MTOOLFree(&tool);
  MTOOLFree(&other);
}

TEST(GBuffPartOffset, BoxAndSphereGiveTheSurfaceAtTheOffset) {
  const double r = 0.75, cell = 0.25;
  // Box [0, 4] x [0, 3] x [0, 2]: the ball centre stands r above the top, and beside it at
  // 2 + sqrt(r^2 - d^2) for a distance d < r from the top's rectangle.
  {
    SetPtr part = meshSet(boxTriangles({0, 0, 0, 4, 3, 2}));
    GBuff *g = nullptr;
    ASSERT_EQ(GBUFFCreateFromPartOffset(part.get(), r, 0.01, cell, &g), ST_OK);
    // The part's edge at 0, less the radius, ten cells of margin and two cells of growth: -0.75 -
    // 2.5 - 0.5 = -3.75.
    EXPECT_NEAR(g->minX, -r - 10 * cell - 2 * cell, 1e-12);
    int covered = 0;
    for (int i = 0; i < g->countX; ++i)
      for (int j = 0; j < g->countY; ++j) {
        const double x = g->minX + i * cell, y = g->minY + j * cell;
        const double dx = std::max({0.0, -x, x - 4}), dy = std::max({0.0, -y, y - 3});
        const double d = std::hypot(dx, dy);
        // At x = -0.5, y = 1 the distance is 0.5 and the height 2 + sqrt(0.5625 - 0.25), about
        // 2.559. Centres at a distance of exactly r match neither branch, since rounding could put
        // them on either side.
        if (d < r - 1e-9) {
          EXPECT_NEAR(heightAt(g, i, j), 2 + std::sqrt(r * r - d * d), 1e-5) << x << ' ' << y;
          ++covered;
        } else if (d > r + 1e-9) {
          EXPECT_FLOAT_EQ(heightAt(g, i, j), 0.0f) << x << ' ' << y;
        }
      }
    // The flat top alone has 17 * 13 centres, so the rounded rim must add some.
    EXPECT_GT(covered, 17 * 13);
    EXPECT_NEAR(g->maxZ, 2 + r, 1e-5);
    // Unlike the plain scan of the horizontal triangle, the range here reaches down to the base.
    EXPECT_EQ(g->minZ, g->baseZ);
    GBUFFFree(&g);
  }
  // Sphere of radius 3 about the origin: the centre surface z = sqrt((3 + r)^2 - rho^2), lower
  // by at most the facet error, since the mesh lies inside the sphere.
  {
    const double R = 3.0;
    double sag = 0;
    SetPtr part = meshSet(sphereTriangles(R, 48, 96, &sag));
    GBuff *g = nullptr;
    ASSERT_EQ(GBUFFCreateFromPartOffset(part.get(), r, 0.005, cell, &g), ST_OK);
    int checked = 0;
    for (int i = 0; i < g->countX; ++i)
      for (int j = 0; j < g->countY; ++j) {
        const double x = g->minX + i * cell, y = g->minY + j * cell;
        const double rho = std::hypot(x, y);
        // Stops one cell short of the rim, where the slope grows without limit. At rho = 3.5 the
        // top is about 1.35 and the slope 2.6, so the allowed error is about 2.8 times the sag.
        if (rho < R + r - cell) {
          const double top = std::sqrt((R + r) * (R + r) - rho * rho);
          // Steep near the rim: the facet error grows with the slope.
          const double slope = rho / top;
          EXPECT_LE(heightAt(g, i, j), top + 1e-4) << x << ' ' << y;
          EXPECT_GE(heightAt(g, i, j), top - sag * std::sqrt(1 + slope * slope) - 1e-4) << x << ' ' << y;
          EXPECT_TRUE(flagsAt(g, i, j) & GBUFF_CELL_COVERED);
          ++checked;
        } else if (rho > R + r + 1e-9) {
          EXPECT_FALSE(flagsAt(g, i, j) & GBUFF_CELL_COVERED) << x << ' ' << y;
        }
      }
    EXPECT_GT(checked, 500);
    GBUFFFree(&g);
  }
  GBuff *g = nullptr;
  EXPECT_EQ(GBUFFCreateFromPartOffset(nullptr, r, 0.01, cell, &g), ST_BAD_ARGS);
  EXPECT_EQ(g, nullptr);
}

TEST(GBuffRegions, CellFromTheDepthAndItsFaults) {
  SetPtr part = meshSet(boxTriangles({0, 0, 0, 4, 4, 2}));
  MillTool *tool = nullptr;
  ASSERT_EQ(MTOOLCreate("t", 0, 2.0, 1.0, 5.0, 10.0, 0, 0, 0, 0, MTOOL_KIND_FROM_GEOMETRY, 2.0, 0, nullptr, &tool),
            ST_OK);
  Mesh *mesh = nullptr;
  std::memcpy(&mesh, static_cast<RingNode *>(part->meshes->used)->data, sizeof mesh);
  ASSERT_EQ(MOFFBuildMeshOffset(MeshOffsetRequest{0.01, tool, mesh, nullptr}), ST_OK);
  Grid *cells = nullptr;
  ASSERT_EQ(GRIDBuild(GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS, part.get(), &part->box, 1.0,
                      &cells),
            ST_OK);
  Ring *region = nullptr;
  ASSERT_EQ(ringCreate(sizeof(TracePoint), &region), ST_OK);
  // The first point is repeated at the end to close the loop.
  for (Point3 p : {Point3{1, 1, 0}, Point3{3, 1, 0}, Point3{3, 3, 0}, Point3{1, 3, 0}, Point3{1, 1, 0}}) {
    TracePoint tp{};
    tp.x = p.x, tp.y = p.y;
    ASSERT_EQ(ringAppend(region, &tp), ST_OK);
  }
  struct Case {
    double h;
    int status;
    double cell;
  };
  // h past twice the radius once gave a NaN cell; a tiny h a grid past any memory.
  const Case cases[] = {{0.5, ST_OK, std::sqrt(0.75)}, {1.0, ST_OK, 1.0}, {3.0, ST_OK, 3.0},
                        {0.0, ST_BAD_ARGS, 0}, {-1.0, ST_BAD_ARGS, 0}, {1e-12, ST_NO_MEMORY, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.h);
    // The two levels lie 0.25 either side of h, so their mean is the depth under test.
    GBuffRegionSource source{c.h - 0.25, c.h + 0.25, tool, part.get(), cells};
    GBuff *g = nullptr;
    ASSERT_EQ(GBUFFCreateForRegions(region, &source, &g), c.status);
    if (c.status != ST_OK) {
      EXPECT_EQ(g, nullptr);
      continue;
    }
    // With a radius of 1 the expected cell is sqrt(h * (2 - h)): h = 0.5 gives sqrt(0.5 * 1.5). At
    // h = 3 that product is negative and the cell is h itself. For h = 1e-12 the cell would be
    // about 1.4e-6, which means some 10^13 cells and ST_NO_MEMORY.
    EXPECT_NEAR(g->cellSize, c.cell, 1e-12);
    EXPECT_NEAR(g->floorZ, -10 * c.cell, 1e-12);
    // The region's edge at 1, less the tool's radius of 1, the margin of ten cells and the two
    // cells of growth.
    EXPECT_NEAR(g->minX, 1 - 1 - 10 * c.cell - 2 * c.cell, 1e-9);
    // The cell nearest the part's middle stands on its top.
    const int i = int(std::lround((2 - g->minX) / c.cell)), j = int(std::lround((2 - g->minY) / c.cell));
    const double x = g->minX + i * c.cell, y = g->minY + j * c.cell;
    if (x > 0 && x < 4 && y > 0 && y < 4) {
      // The height is that of the tool's tip, so it equals the top at 2; the part-offset grid
      // holds the ball's centre, one radius higher.
      EXPECT_NEAR(heightAt(g, i, j), 2.0, 1e-5);
    }
    EXPECT_TRUE(flagsAt(g, i, j) & GBUFF_CELL_COVERED);
    GBUFFFree(&g);
  }
  ringFree(&region);
  GRIDFree(&cells);
  MTOOLFree(&tool);
}
