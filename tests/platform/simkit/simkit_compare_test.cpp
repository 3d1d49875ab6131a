// Comparison with a part: signed distances of a mesh's vertices to the part's triangles and their
// bands for the tolerance t, for stocks grown or shrunk by a known amount.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/meshshape.h"
#include "core/ring.h"
#include "core/status.h"
#include "platform/simkit/simkit.h"
#include "platform/simkit/simkit_check.h"

namespace {

using namespace simkittest;

constexpr double kT = 0.1;

TEST(SimkitCompare, StockOffsetFromThePartFallsInItsBand) {
  bsInitTolerances(1);
  // The part: a cylinder of radius 20 and length 40, faceted far finer than t / 3.
  const Point3 origin{0, 0, 0}, axis{0, 0, 1};
  Trace *profile = traceXZ(rectXZ(0, -40, 20, 0));
  GeomSet *part = nullptr;
  ASSERT_EQ(geomCreateRevolved(0.001, profile, &origin, &axis, &part), ST_OK);
  ringFree(&profile);
  SimkitPart *index = nullptr;
  ASSERT_EQ(simkitPartCreate(part, &index), ST_OK);

  struct Case {
    const char *name;
    double offset;   // the stock grown by this everywhere (negative: shrunk)
    bool coreMesh;   // the core's cylinder instead of the kit's revolved stock
    int32_t band;
  };
  const Case cases[] = {
      {"0.05 proud", 0.05, false, SIMKIT_BAND_OVER},
      {"0.05 proud, the core's cylinder", 0.05, true, SIMKIT_BAND_OVER},
      {"the part itself", 0.0, false, SIMKIT_BAND_ON},
      {"0.05 under", -0.05, false, SIMKIT_BAND_UNDER},
      {"0.2 proud", 0.2, false, SIMKIT_BAND_EXCESS},
      {"0.2 under", -0.2, false, SIMKIT_BAND_GOUGE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double d = c.offset;
    Mesh *mesh = nullptr;
    if (c.coreMesh) {
      const Point3 base{0, 0, -40 - d}, x{1, 0, 0};
      ASSERT_EQ(meshCreateCylinder(&base, &x, &axis, 40 + 2 * d, 20 + d, &mesh), ST_OK);
    } else {
      Stock stock(0.01, rectXZ(0, -40 - d, 20 + d, d));
      ASSERT_EQ(simkitStockMesh(stock.s, SIMKIT_DISPLAY_FACETS, &mesh), ST_OK);
    }
    std::vector<double> distances(size_t(mesh->vertexCount));
    std::vector<int32_t> bands(size_t(mesh->vertexCount));
    ASSERT_EQ(simkitCompareMesh(mesh, index, kT, distances.data(), bands.data()), ST_OK);
    int compared = 0;
    for (int v = 0; v < mesh->vertexCount; ++v) {
      if (bands[size_t(v)] < 0) continue;
      ++compared;
      const Point3 &p = mesh->vertices[v].position;
      // Faces at distance |d|; a corner's vertex √2 |d| from the part's rim.
      EXPECT_EQ(bands[size_t(v)], c.band) << "vertex (" << p.x << ", " << p.y << ", " << p.z << ") at "
                                          << distances[size_t(v)];
      if (d != 0) {
        EXPECT_GE(std::fabs(distances[size_t(v)]), std::fabs(d) - 0.002);
        EXPECT_LE(std::fabs(distances[size_t(v)]), std::fabs(d) * std::sqrt(2.0) + 0.002);
        EXPECT_EQ(distances[size_t(v)] < 0, d < 0);
      }
    }
    EXPECT_GT(compared, 50);
    meshFree(&mesh);
  }
  simkitPartFree(&index);
  geomFree(&part);
}

TEST(SimkitCompare, BandLimitsBelongToTheInnerBands) {
  struct Case {
    double distance;
    int32_t band;
  };
  const Case cases[] = {{-0.1000001, SIMKIT_BAND_GOUGE}, {-0.1, SIMKIT_BAND_UNDER}, {-0.04, SIMKIT_BAND_UNDER},
                        {-kT / 3, SIMKIT_BAND_ON},        {0.0, SIMKIT_BAND_ON},     {kT / 3, SIMKIT_BAND_ON},
                        {0.04, SIMKIT_BAND_OVER},         {0.1, SIMKIT_BAND_OVER},   {0.1000001, SIMKIT_BAND_EXCESS}};
  for (const Case &c : cases) EXPECT_EQ(simkitBandOf(c.distance, kT), c.band) << c.distance;
}

TEST(SimkitCompare, PartWithoutTrianglesHasNoIndex) {
  GeomSet *empty = nullptr;
  ASSERT_EQ(geomCreate(1, GEOM_KIND_OTHER, &empty), ST_OK);
  SimkitPart *index = nullptr;
  EXPECT_EQ(simkitPartCreate(empty, &index), ST_FAILURE);
  EXPECT_EQ(index, nullptr);
  geomFree(&empty);
}

}  // namespace
