// The revolved stock: sections against the core's slicing of the revolved profile, the mesh's
// volume against the profile's moment, bounds, and the binary STL file read back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/STLInterface.h"
#include "platform/simkit/simkit.h"
#include "platform/simkit/simkit_check.h"
#include "support/tmpdir.h"

namespace {

using namespace simkittest;

constexpr double kTol = 0.01;

// A stepped shaft closed to the axis, with a chamfer and a fillet arc, and a bored ring.
std::vector<XZ> shaftProfile() {
  const double s = std::sqrt(0.5);
  return closed({{0, -60}, {20, -60}, {20, -30}, {15, -30}, {15, -5}, {10 + 5 * s, -5 + 5 * s, TRACE_POINT_ARC},
                 {10, 0}, {2, 0}, {0, 2}});
}
std::vector<XZ> ringProfile() { return rectXZ(8, -40, 25, 0); }

double signedVolume(const Mesh *mesh) {
  double v = 0;
  for (int t = 0; t < mesh->triangleCount; ++t) {
    const MeshTriangle &tri = mesh->triangles[t];
    MeshVertex *c[3] = {};
    if ((tri.flags & MESH_TRIANGLE_DELETED) || meshGetTriangleCorners(&tri, c) != ST_OK) continue;
    const Point3 &a = c[0]->position, &b = c[1]->position, &d = c[2]->position;
    v += (a.x * (b.y * d.z - b.z * d.y) - a.y * (b.x * d.z - b.z * d.x) + a.z * (b.x * d.y - b.y * d.x)) / 6.0;
  }
  return v;
}

// First moment about the axis of the profile's loops, ∫∫ x dA.
double firstMoment(TraceList list) {
  double m = 0;
  for (Trace *t : tracesOf(list)) {
    const std::vector<XZ> p = pointsOf(t);
    for (size_t i = 0; i + 1 < p.size(); ++i)
      m += (p[i].x + p[i + 1].x) * (p[i].x * p[i + 1].z - p[i + 1].x * p[i].z) / 6.0;
  }
  return m;
}

TEST(SimkitMesh, AxialSectionIsTheProfileAndItsMirrorAsTheCoreSlicesTheRevolvedProfile) {
  bsInitTolerances(1);
  struct Case {
    const char *name;
    std::vector<XZ> profile;
    double nx, ny;   // the plane's normal, the plane through the axis
    size_t loops;
  };
  const Case cases[] = {
      {"shaft in the XZ plane", shaftProfile(), 0, 1, 1},
      {"shaft in a plane at 30 degrees", shaftProfile(), -0.5, std::sqrt(0.75), 1},
      {"bored ring", ringProfile(), 0, 1, 2},
      {"bored ring, normal the other way", ringProfile(), 0, -1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Stock stock(kTol, c.profile);
    const Point3 origin{0, 0, 0}, normal{c.nx, c.ny, 0}, axis{0, 0, 1};
    List section;
    ASSERT_EQ(simkitStockSection(stock.s, &origin, &normal, &section.list), ST_OK);
    EXPECT_EQ(tracesOf(section.list).size(), c.loops);
    // The independent section: the core revolves the profile trace and slices its mesh.
    Trace *profile = traceXZ(c.profile);
    GeomSet *revolved = nullptr;
    ASSERT_EQ(geomCreateRevolved(kTol / 4, profile, &origin, &axis, &revolved), ST_OK);
    ringFree(&profile);
    List slice;
    ASSERT_EQ(geomSliceWithPlane(&origin, &normal, revolved, &slice.list), ST_OK);
    geomFree(&revolved);
    // In-plane direction: normal x axis.
    const double ux = c.ny, uy = -c.nx;
    for (Trace *t : tracesOf(section.list))
      for (const XZ &p : pointsOf(t, -uy, ux)) EXPECT_NEAR(p.x, 0.0, 1e-9) << "off the plane";
    const BMulti got = multiOf(section.list, ux, uy), expected = multiOf(slice.list, ux, uy);
    EXPECT_GT(areaOf(expected), 100.0);
    EXPECT_LE(xorArea(got, expected), kTol * perimeterOf(expected));
  }
}

TEST(SimkitMesh, OtherPlanesCutTheRevolvedStock) {
  bsInitTolerances(1);
  Stock ring(kTol, ringProfile());
  const Point3 point{0, 0, -20}, across{0, 0, 1};
  List circles;
  ASSERT_EQ(simkitStockSection(ring.s, &point, &across, &circles.list), ST_OK);
  const std::vector<Trace *> loops = tracesOf(circles.list);
  ASSERT_EQ(loops.size(), 2u);
  double inner = HUGE_VAL, outer = 0;
  for (Trace *t : loops)
    for (const XZ &p : pointsOf(t)) {
      EXPECT_NEAR(p.z, -20.0, 1e-9);
    }
  for (Trace *t : loops) {
    const auto *first = static_cast<const RingNode *>(t->used);
    const auto *p = static_cast<const TracePoint *>(first->data);
    const double r = std::hypot(p->x, p->y);
    inner = std::min(inner, r);
    outer = std::max(outer, r);
  }
  EXPECT_NEAR(inner, 8.0, kTol);
  EXPECT_NEAR(outer, 25.0, kTol);
  // A plane beside the stock cuts nothing.
  const Point3 beside{0, 0, 10};
  List none;
  ASSERT_EQ(simkitStockSection(ring.s, &beside, &across, &none.list), ST_OK);
  EXPECT_EQ(none.list, nullptr);
}

TEST(SimkitMesh, RevolvedMeshIsClosedWithTheVolumeOfItsFacetedProfile) {
  bsInitTolerances(1);
  struct Case {
    const char *name;
    std::vector<XZ> profile;
    int facets;
  };
  const Case cases[] = {
      {"shaft for display", shaftProfile(), SIMKIT_DISPLAY_FACETS},
      {"ring for display", ringProfile(), SIMKIT_DISPLAY_FACETS},
      {"shaft, few facets", shaftProfile(), 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Stock stock(kTol, c.profile);
    Mesh *mesh = nullptr;
    ASSERT_EQ(simkitStockMesh(stock.s, c.facets, &mesh), ST_OK);
    for (int e = 0; e < mesh->edgeCount; ++e) {
      const MeshEdge &edge = mesh->edges[e];
      if (edge.flags & MESH_EDGE_DELETED) continue;
      EXPECT_TRUE(edge.tri0 != nullptr && edge.tri1 != nullptr) << "open edge " << e;
    }
    // An n-sided revolution of a region holds n sin(2 pi / n) times its first moment.
    List profile;
    ASSERT_EQ(simkitStockProfile(stock.s, &profile.list), ST_OK);
    const double n = c.facets;
    const double expected = n * std::sin(2 * std::numbers::pi / n) * firstMoment(profile.list);
    EXPECT_NEAR(signedVolume(mesh), expected, 1e-9 * expected);
    BBox bounds, meshBox;
    ASSERT_EQ(simkitStockBounds(stock.s, &bounds), ST_OK);
    ASSERT_EQ(meshGetBox(mesh, &meshBox), ST_OK);
    EXPECT_NEAR(meshBox.maxX, bounds.maxX, 1e-9);
    EXPECT_NEAR(meshBox.minZ, bounds.minZ, 1e-9);
    EXPECT_NEAR(meshBox.maxZ, bounds.maxZ, 1e-9);
    EXPECT_GE(bounds.maxY, meshBox.maxY - 1e-9);
    EXPECT_LE(bounds.minY, meshBox.minY + 1e-9);
    meshFree(&mesh);
  }
}

TEST(SimkitMesh, BinaryStlNamesTheSolidAndKeepsItsChordsWithinTheFacetTolerance) {
  bsInitTolerances(1);
  testsupport::TempDir dir;
  const std::string path = dir.at("stock.stl");
  Stock stock(kTol, ringProfile());
  const double facetTol = 0.005;
  ASSERT_EQ(simkitStockWriteStl(stock.s, facetTol, "ZQ Simulation Model", path.c_str()), ST_OK);
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char header[81] = {};
  ASSERT_EQ(std::fread(header, 1, 80, f), 80u);
  std::fclose(f);
  EXPECT_STREQ(header, "ZQ Simulation Model");
  EXPECT_EQ(dir.files(), std::vector<std::string>{"stock.stl"}) << "no temporary file left";
  GeomSet *read = nullptr;
  ASSERT_EQ(STLInterfaceReadBinary(path.c_str(), &read), ST_OK);
  ASSERT_EQ(geomCountMeshes(read), 1);
  Mesh *mesh = *static_cast<Mesh **>(static_cast<RingNode *>(read->meshes->used)->data);
  // Every facet's chord of the outer circle stays within the facet tolerance: the polygon's
  // vertices lie on the circle and its edge midpoints no deeper than the tolerance inside.
  int facets = 0;
  ASSERT_EQ(simkitStockFacetsFor(stock.s, facetTol, &facets), ST_OK);
  EXPECT_LE(25.0 * (1 - std::cos(std::numbers::pi / facets)), facetTol);
  int total = 0, downward = 0, deleted = 0;
  ASSERT_EQ(meshCountTriangles(mesh, &total, &downward, &deleted), ST_OK);
  EXPECT_EQ(total - deleted, 2 * 4 * facets) << "four edges of the ring, two triangles a sector";
  EXPECT_NEAR(mesh->box.maxX, 25.0, 1e-5);
  EXPECT_NEAR(mesh->box.minZ, -40.0, 1e-5);
  geomFree(&read);
  // A facet tolerance that is not positive is refused before anything is written.
  EXPECT_EQ(simkitStockWriteStl(stock.s, 0.0, "x", dir.at("no.stl").c_str()), ST_BAD_ARGS);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"stock.stl"});
}

}  // namespace
