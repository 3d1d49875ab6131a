/*
 * Facets trimmed kernel surfaces through the bridge and judges the meshes by their own geometry:
 * area, border edges and coverage by triangles. The curve helpers make trim curves in a set's
 * kernel context, addLoop and addSurface hang them on records in that set, and SurfaceSet frees
 * the whole when a test ends. The checks read the mesh through liveTriangles, which leaves out
 * triangles flagged as deleted. The failing-stage mask, the installed host and the busy state are
 * shared by the process, so a test that changes them puts them back. The last test feeds the mesh
 * builder plain arrays and needs no kernel.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "import/NlibInterface.h"
#include "support/nurbs_shapes.h"

namespace {

using UV = std::pair<double, double>;

// ---- Building trimmed surfaces ----------------------------------------------------------------

NkCurve *polylineCurve(NkContext *kernel, const std::vector<UV> &points) {
  std::vector<NkPoint> p;
  for (const UV &q : points) p.push_back({q.first, q.second, 0});
  // The first point is added again to close the outline, so callers list each corner once: four
  // corners become five points and a last index of 4.
  p.push_back(p.front());
  NkCurve *c = S_getcus(kernel);
  U_inicur(c);
  EXPECT_EQ(N_igs106(int(p.size()) - 1, p.data(), c), NK_OK);
  return c;
}

// The exact rational circle of nine poles (four quarter arcs) in the parameter plane.
NkCurve *circleCurve(NkContext *kernel, double cu, double cv, double r) {
  const double w = std::sqrt(0.5);
  // Each row is x, y and weight on the unit circle. The corner poles lie outside the circle, and
  // their weight, the cosine of 45 degrees, pulls the curve back onto it.
  const double pts[9][3] = {{1, 0, 1}, {1, 1, w}, {0, 1, 1}, {-1, 1, w}, {-1, 0, 1},
                            {-1, -1, w}, {0, -1, 1}, {1, -1, w}, {1, 0, 1}};
  std::vector<double> poles;
  for (const auto &p : pts) {
    // Coordinates go in unmultiplied, with the weight apart. For centre (0.5, 0.5) and r = 0.3 the
    // first corner pole is (0.8, 0.8, 0, 0.7071).
    poles.insert(poles.end(), {cu + r * p[0], cv + r * p[1], 0, p[2]});
  }
  // Nine poles at degree 2 need 12 knots. The doubled inner knots make the curve pass through the
  // poles where the quarters meet.
  const double knots[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  NkCurve *c = S_getcus(kernel);
  U_inicur(c);
  EXPECT_EQ(U_curspu(c, 9, poles.data(), 12, knots), NK_OK);
  return c;
}

// A trim loop of one parameter-space segment holding the curve.
void addLoop(NurbsSurface *surface, NkCurve *curve) {
  auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
  auto *segment = static_cast<TrimSegment *>(std::calloc(1, sizeof(TrimSegment)));
  auto *loop = static_cast<TrimLoop *>(std::calloc(1, sizeof(TrimLoop)));
  node->curve = curve;
  // Marks the curve as lying in the u, v plane, which is why the curves above keep z at 0.
  segment->parameterSpace = 1;
  segment->curve = node;
  loop->next = loop->prev = loop;
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &loop->segments), ST_OK);
  ASSERT_EQ(ringAppend(loop->segments, &segment), ST_OK);
  // The ring of loops is made with the first loop, so loops stand in the order of the calls: the
  // tests add the outline first and the hole second.
  if (surface->trimLoops == nullptr) {
    ASSERT_EQ(ringCreate(int(sizeof(void *)), &surface->trimLoops), ST_OK);
  }
  ASSERT_EQ(ringAppend(surface->trimLoops, &loop), ST_OK);
}

// The record belongs to the set from here on; the returned pointer is for the test to look at and
// must not be freed. The kernel surface should come from the same set's context, as the callers
// arrange.
NurbsSurface *addSurface(GeomSet *set, NkSurface *kernel) {
  NurbsSurface *s = nullptr;
  EXPECT_EQ(NlibInterfaceCreateSurface(&s), ST_OK);
  s->surface = static_cast<NlibSurface *>(std::calloc(1, sizeof(NlibSurface)));
  s->surface->surface = kernel;
  if (set->surfaces == nullptr) {
    EXPECT_EQ(ringCreate(int(sizeof(void *)), &set->surfaces), ST_OK);
  }
  EXPECT_EQ(ringAppend(set->surfaces, &s), ST_OK);
  return s;
}

struct SurfaceSet {
  GeomSet *set = nullptr;
  SurfaceSet() {
    EXPECT_EQ(geomCreate(1, GEOM_KIND_OTHER, &set), ST_OK);
    EXPECT_EQ(geomCreateNurbsContext(set), ST_OK);
  }
  ~SurfaceSet() { geomFree(&set); }
  NkContext *kernel() const { return static_cast<NkContext *>(set->kernelContext->kernel); }
  // The plane patch (x = 10 u, y = 5 v, z = 1) less a circular hole of radius r about (0.5, 0.5).
  NurbsSurface *plateWithHole(double r) {
    NurbsSurface *s = addSurface(set, testsupport::planePatch(kernel()));
    addLoop(s, polylineCurve(kernel(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    addLoop(s, circleCurve(kernel(), 0.5, 0.5, r));
    return s;
  }
};

// ---- Independent checks -----------------------------------------------------------------------

struct Tri {
  std::array<int, 3> v;
};

std::vector<Tri> liveTriangles(const Mesh *mesh) {
  std::vector<Tri> out;
  // Vertices are referred to by address, so the distance from the start of the vertex array is the
  // index.
  auto index = [&](const MeshVertex *v) { return int(v - mesh->vertices); };
  for (int t = 0; t < mesh->triangleCount; ++t) {
    const MeshTriangle &tri = mesh->triangles[t];
    if (tri.flags & MESH_TRIANGLE_DELETED) continue;
    const int a = index(tri.e0->from), b = index(tri.e0->to);
    // The third corner is the end of e1 that is not on e0. With e0 from 3 to 7 and e1 from 7 to 9,
    // the start 7 is taken, so the corner is 9. The order found this way need not follow the
    // triangle's winding.
    const int c = index(tri.e1->from) != a && index(tri.e1->from) != b ? index(tri.e1->from) : index(tri.e1->to);
    out.push_back({{a, b, c}});
  }
  return out;
}

Point3 at(const Mesh *mesh, int i) { return mesh->vertices[i].position; }

double triangleArea(const Point3 &a, const Point3 &b, const Point3 &c) {
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  return std::sqrt(std::pow(uy * vz - uz * vy, 2) + std::pow(uz * vx - ux * vz, 2) + std::pow(ux * vy - uy * vx, 2)) /
         2;
}

double meshArea(const Mesh *mesh) {
  double a = 0;
  for (const Tri &t : liveTriangles(mesh)) a += triangleArea(at(mesh, t.v[0]), at(mesh, t.v[1]), at(mesh, t.v[2]));
  return a;
}

// Edges used by one triangle only, with their count of triangles used by more than two.
struct EdgeUse {
  std::vector<std::pair<int, int>> border;
  int overused = 0;
};

EdgeUse edgeUse(const Mesh *mesh) {
  std::map<std::pair<int, int>, int> uses;
  for (const Tri &t : liveTriangles(mesh))
    for (int e = 0; e < 3; ++e) {
      const int a = t.v[e], b = t.v[(e + 1) % 3];
      // The smaller index goes first, so an edge walked as 4-2 by one triangle and 2-4 by its
      // neighbour counts as the same edge.
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  EdgeUse r;
  for (const auto &[edge, n] : uses) {
    if (n == 1) r.border.push_back(edge);
    if (n > 2) ++r.overused;
  }
  return r;
}

// Plate check: every vertex on z = 1, every border edge on the plate's rim or the hole's circle
// (an interior crack would leave a border edge elsewhere), no triangle reaching into the hole
// beyond the tolerance, and the area against the analytic one.
void expectPlateWithHole(const Mesh *mesh, double r, double tolerance) {
  for (int i = 0; i < mesh->vertexCount; ++i)
    if (!(mesh->vertices[i].flags & MESH_VERTEX_DELETED)) {
      EXPECT_NEAR(at(mesh, i).z, 1.0, 1e-9);
    }
  // In parameters the hole is a circle; in the model an ellipse with semi-axes 10 r and 5 r.
  auto holeRadius = [&](const Point3 &p) { return std::hypot(p.x / 10 - 0.5, p.y / 5 - 0.5); };
  auto onRim = [&](const Point3 &p) {
    return std::fabs(p.x) < 1e-6 || std::fabs(p.x - 10) < 1e-6 || std::fabs(p.y) < 1e-6 || std::fabs(p.y - 5) < 1e-6;
  };
  const EdgeUse use = edgeUse(mesh);
  EXPECT_EQ(use.overused, 0);
  for (const auto &[a, b] : use.border) {
    const Point3 pa = at(mesh, a), pb = at(mesh, b);
    const Point3 mid{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2, 1};
    // Cut points on the hole's chords lie inside the circle by at most the chord's sag.
    auto nearHole = [&](const Point3 &p) {
      // The tolerance is a length in the model, while this radius is in parameters. Dividing by 5,
      // the smaller scale of the plate, gives the widest band: for r = 0.3 and a tolerance of 0.1
      // it runs from 0.28 to 0.30.
      return holeRadius(p) < r + 1e-5 && holeRadius(p) > r - tolerance / 5 - 1e-5;
    };
    const bool onHole = nearHole(pa) && nearHole(pb);
    // The midpoint is needed because two rim points can lie on different sides: (0, 2) and (4, 0)
    // are both on the rim, yet their middle (2, 1) is inside the plate.
    EXPECT_TRUE(onHole || (onRim(pa) && onRim(pb) && onRim(mid))) << pa.x << "," << pa.y << " " << pb.x << "," << pb.y;
  }
  // Samples inside the hole (short of the chords) are covered by no triangle.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  const std::vector<Tri> tris = liveTriangles(mesh);
  auto covered = [&](double x, double y) {
    int n = 0;
    for (const Tri &t : tris) {
      const Point3 a = at(mesh, t.v[0]), b = at(mesh, t.v[1]), c = at(mesh, t.v[2]);
      auto side = [](const Point3 &p, const Point3 &q, double px, double py) {
        return (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x);
      };
      const double s0 = side(a, b, x, y), s1 = side(b, c, x, y), s2 = side(c, a, x, y);
      // Both signs are accepted because the corners come in no fixed winding. A point on an edge
      // counts for each triangle that has the edge.
      if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) ++n;
    }
    return n;
  };
  for (int i = 0; i < 400; ++i) {
    const double x = 10 * unit(random), y = 5 * unit(random);
    const double rr = std::hypot(x / 10 - 0.5, y / 5 - 0.5);
    if (rr < r * 0.97) {
      EXPECT_EQ(covered(x, y), 0) << x << "," << y;
    }
    // Exactly one triangle must cover a point of the plate: 0 would be a gap and 2 an overlap. The
    // band from 0.97 r to 1.03 r is left out, since chords replace the circle there.
    if (rr > r * 1.03 && x > 0.01 && x < 9.99 && y > 0.01 && y < 4.99) {
      EXPECT_EQ(covered(x, y), 1) << x << "," << y;
    }
  }
  // Chords of the ellipse cut the hole short by less than its perimeter times the tolerance.
  const double exact = 50 - std::numbers::pi * 50 * r * r;
  // This formula is not less than the true perimeter of an ellipse, so the allowance errs on the
  // wide side. For r = 0.3 it is about 14.9, which allows 1.49 at a tolerance of 0.1.
  const double perimeter = 2 * std::numbers::pi * std::sqrt((100 * r * r + 25 * r * r) / 2);
  EXPECT_NEAR(meshArea(mesh), exact, perimeter * tolerance + 1e-6);
  // Chords lie inside the ellipse, so the meshed hole can be smaller than the true one but not
  // larger.
  EXPECT_GE(meshArea(mesh), exact - 1e-6);
}

// ---- Faceting of sets -------------------------------------------------------------------------

TEST(FacetSurfaces, TrimmedPlateMeshesToItsAreaWithNothingInTheHole) {
  for (double tolerance : {0.1, 0.01}) {
    SCOPED_TRACE(tolerance);
    SurfaceSet s;
    NurbsSurface *plate = s.plateWithHole(0.3);
    ASSERT_EQ(NlibInterfaceMeshSurfaces(tolerance, s.set), ST_OK);
    ASSERT_EQ(geomCountMeshes(s.set), 1);
    ASSERT_NE(plate->mesh, nullptr);
    EXPECT_EQ(plate->mesh->sourceSurface, plate);
    EXPECT_STREQ(plate->mesh->name, "TestMesh");
    EXPECT_EQ(plate->trimsResolved, 0);
    expectPlateWithHole(plate->mesh, 0.3, tolerance);
  }
}

TEST(FacetSurfaces, CurvedTrimmedSurfaceStaysOnTheSurfaceWithoutCracks) {
  SurfaceSet s;
  NurbsSurface *cyl = addSurface(s.set, testsupport::quarterCylinder(s.kernel()));
  addLoop(cyl, polylineCurve(s.kernel(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  addLoop(cyl, circleCurve(s.kernel(), 0.5, 0.5, 0.25));
  const double tolerance = 0.01;
  ASSERT_EQ(NlibInterfaceMeshSurfaces(tolerance, s.set), ST_OK);
  const Mesh *mesh = cyl->mesh;
  ASSERT_NE(mesh, nullptr);
  // Radius 5 about z: vertices on the cylinder, centroids and edge midpoints within the tolerance.
  double full = 0;
  for (const Tri &t : liveTriangles(mesh)) {
    const Point3 a = at(mesh, t.v[0]), b = at(mesh, t.v[1]), c = at(mesh, t.v[2]);
    for (const Point3 &p : {a, b, c}) EXPECT_NEAR(std::hypot(p.x, p.y), 5, 1e-7);
    const Point3 m{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, 0};
    // A flat triangle with its corners on the cylinder sags towards the axis, so 5 less the
    // centroid's radius is its error there.
    EXPECT_LE(5 - std::hypot(m.x, m.y), tolerance);
    full += triangleArea(a, b, c);
  }
  EXPECT_EQ(edgeUse(mesh).overused, 0);
  for (const auto &[a, b] : edgeUse(mesh).border) {
    const Point3 pa = at(mesh, a), pb = at(mesh, b);
    auto rim = [](const Point3 &p) {
      return std::fabs(p.z) < 1e-6 || std::fabs(p.z - 10) < 1e-6 || std::fabs(p.x) < 1e-6 || std::fabs(p.y) < 1e-6;
    };
    // The circle of radius 0.25 about v = 0.5 spans heights 2.5 to 7.5 on the 10 high patch.
    auto inHoleBand = [](const Point3 &p) { return std::fabs(p.z - 5) <= 2.5 + 1e-6; };
    EXPECT_TRUE((rim(pa) && rim(pb)) || (inHoleBand(pa) && inHoleBand(pb) && !rim(pa)));
  }
  // Less than the quarter cylinder's 25 pi by at least the hole's band-limited part.
  EXPECT_LT(full, 25 * std::numbers::pi - 1.0);
  // 2.5 * 2 * 2.5 is 12.5, so the mesh must keep more than half of the full 25 pi.
  EXPECT_GT(full, 25 * std::numbers::pi - 2.5 * 2 * 2.5 * std::numbers::pi);
}

TEST(FacetSurfaces, FallbackChainEndsInTheWholeSurface) {
  struct Case {
    const char *name;
    // Bits of the stages made to fail; 0 lets the first stage do the work.
    int failing;
    bool whole;
  };
  const Case cases[] = {
      {"own trimmed quadtree", 0, false},
      {"kernel tessellation", NLIB_FACET_STAGE_QUADTREE, false},
      {"untrimmed surface", NLIB_FACET_STAGE_QUADTREE | NLIB_FACET_STAGE_KERNEL, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceSet s;
    NurbsSurface *plate = s.plateWithHole(0.3);
    NlibInterfaceSetFailedFacetStages(c.failing);
    const int status = NlibInterfaceMeshSurfaces(0.01, s.set);
    // Reset before the first ASSERT, which would leave the test at once and hand the mask on to
    // the tests after it.
    NlibInterfaceSetFailedFacetStages(0);
    ASSERT_EQ(status, ST_OK);
    ASSERT_NE(plate->mesh, nullptr);
    // The flag is raised when the trims had to be given up, and stays clear while a trimmed stage
    // succeeds.
    EXPECT_EQ(plate->trimsResolved, c.whole ? 1 : 0);
    EXPECT_STREQ(plate->mesh->name, "TestMesh");
    if (c.whole) {
      EXPECT_NEAR(meshArea(plate->mesh), 50, 1e-9);
    } else {
      expectPlateWithHole(plate->mesh, 0.3, 0.01);
    }
  }
}

TEST(FacetSurfaces, TinyLoopsAndResolvedTrimsMeshTheWholeSurface) {
  SurfaceSet s;
  NurbsSurface *tiny = addSurface(s.set, testsupport::planePatch(s.kernel()));
  // A loop 1e-9 across is too small to bound a region, and the surface is expected to be meshed as
  // if it had no trims.
  addLoop(tiny, polylineCurve(s.kernel(), {{0.5, 0.5}, {0.5 + 1e-9, 0.5}, {0.5, 0.5 + 1e-9}}));
  NurbsSurface *resolved = s.plateWithHole(0.3);
  // Set by hand before meshing, so the plate's outline and hole must be passed over.
  resolved->trimsResolved = 1;
  NurbsSurface *bare = addSurface(s.set, testsupport::planePatch(s.kernel()));
  ASSERT_EQ(NlibInterfaceMeshSurfaces(0.01, s.set), ST_OK);
  EXPECT_EQ(geomCountMeshes(s.set), 3);
  for (NurbsSurface *surface : {tiny, resolved, bare}) {
    ASSERT_NE(surface->mesh, nullptr);
    EXPECT_NEAR(meshArea(surface->mesh), 50, 1e-9);
    EXPECT_TRUE(edgeUse(surface->mesh).overused == 0);
  }
  // Passing over a tiny loop is not the fallback, so the flag stays clear.
  EXPECT_EQ(tiny->trimsResolved, 0);
}

// A host that counts the bar calls and raises the abort at the given poll.
class AbortingHost : public HostServices {
public:
  int polls = 0, abortAt = 0, creates = 0, destroys = 0;
  std::string text;
  // Installs itself and remembers the host it displaced, which the destructor puts back. Copying
  // is ruled out because two copies would each reinstall a host.
  AbortingHost() : previous_(hostInstall(this)) {}
  ~AbortingHost() override { hostInstall(previous_); }
  AbortingHost(const AbortingHost &) = delete;
  AbortingHost &operator=(const AbortingHost &) = delete;
  void pumpEvents() override {
    // The count is raised before the comparison, so the default abortAt of 0 matches no poll, and
    // a match raises the abort once.
    if (++polls == abortAt) SetUserAbort();
  }
  void progressCreate(const char *, int, int, int, int) override { ++creates; }
  void progressDestroy() override { ++destroys; }
  int progressSetText(const char *t) override {
    text = t;
    return 0;
  }

private:
  HostServices *previous_;
};

TEST(FacetSurfaces, AbortKeepsTheMeshesMadeAndTheCallersBusyStateAndBar) {
  for (bool callerBusy : {false, true}) {
    SCOPED_TRACE(callerBusy ? "inside a caller's busy state and bar" : "alone");
    SurfaceSet s;
    for (int i = 0; i < 3; ++i) s.plateWithHole(0.2);
    AbortingHost host;
    // The second poll raises the abort, by which time one of the three plates has its mesh.
    host.abortAt = 2;
    if (callerBusy) {
      BeginBusy();
      ProgressBarCreate("Importing", 100, 10, 0, 0);
    }
    EXPECT_EQ(NlibInterfaceMeshSurfaces(0.05, s.set), ST_ABORTED);
    EXPECT_EQ(geomCountMeshes(s.set), 1);
    if (callerBusy) {
      // The caller's busy state and bar must outlast the aborted call: the single bar created is
      // the caller's own, and it has not been destroyed.
      EXPECT_EQ(IsBusy(), 1);
      EXPECT_EQ(ProgressBarIsShown(), 1);
      EXPECT_EQ(host.creates, 1);
      EXPECT_EQ(host.destroys, 0);
      EXPECT_EQ(PollUserAbort(), 1);   // the caller learns of the abort too
      ProgressBarDestroy();
      EndBusy();
    } else {
      // With no caller's bar around it, the call makes one itself and has to take it down on the
      // abort path too.
      EXPECT_EQ(host.text, "Faceting Faces");
      EXPECT_EQ(host.creates, 1);
      EXPECT_EQ(host.destroys, 1);
    }
    EXPECT_EQ(IsBusy(), 0);
    EXPECT_EQ(ProgressBarIsShown(), 0);
  }
}

TEST(FacetSurfaces, EmptySetsAndOneSurfaceLeaveTheBusyStateAlone) {
  AbortingHost host;
  EXPECT_EQ(NlibInterfaceMeshSurfaces(0.01, nullptr), ST_OK);
  SurfaceSet empty;
  EXPECT_EQ(NlibInterfaceMeshSurfaces(0.01, empty.set), ST_OK);
  EXPECT_EQ(host.creates, 0);

  // One surface, whole, while a caller is busy with its bar and an abort pending.
  SurfaceSet s;
  NurbsSurface *plate = s.plateWithHole(0.3);
  BeginBusy();
  ProgressBarCreate("Caller", 100, 10, 0, 0);
  // The abort is pending before the call. Meshing one surface must neither stop for it nor use it
  // up, so the poll afterwards still reports it.
  SetUserAbort();
  Mesh *mesh = nullptr;
  EXPECT_EQ(NlibInterfaceMeshSurface(0.01, nullptr, &mesh, nullptr), ST_OK);
  EXPECT_EQ(mesh, nullptr);
  ASSERT_EQ(NlibInterfaceMeshSurface(0.01, plate, &mesh, s.set), ST_OK);
  EXPECT_EQ(IsBusy(), 1);
  EXPECT_EQ(ProgressBarIsShown(), 1);
  EXPECT_EQ(PollUserAbort(), 1);
  EXPECT_EQ(host.destroys, 0);
  ProgressBarDestroy();
  EndBusy();
  EXPECT_EQ(plate->mesh, mesh);
  EXPECT_EQ(mesh->sourceSurface, plate);
  // The mesh is also entered in the set, so it is freed with the set and not by the test.
  EXPECT_EQ(geomCountMeshes(s.set), 1);
  EXPECT_NEAR(meshArea(mesh), 50, 1e-9);   // always untrimmed
}

// ---- Mesh from tessellation arrays --------------------------------------------------------------

TEST(MeshFromTessellation, FaultyTrianglesAreFlaggedAndEdgesKeepTwoTriangles) {
  // A square of two triangles, a third triangle on their shared diagonal (0-2), a triangle whose
  // side 3-4 is no edge, a triangle without area, and a vertex without edges.
  const Point3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {9, 9, 9}};
  // Pairs of vertex indices. The list has 3-4 but neither 4-1 nor 1-3, so the fourth triangle (3,
  // 4, 1) cannot find its sides.
  const int edges[] = {0, 1, 1, 2, 2, 0, 2, 3, 3, 0, 2, 4, 4, 0, 3, 4, 5, 6, 6, 7, 7, 5};
  // Three corners to a triangle. The third, (2, 0, 4), comes to the edge 2-0 after the first two
  // have filled both its places, and 5, 6, 7 lie on one line.
  const int corners[] = {0, 1, 2, 0, 2, 3, 2, 0, 4, 3, 4, 1, 5, 6, 7};
  Mesh *mesh = nullptr;
  ASSERT_EQ(NlibInterfaceMeshFromTessellation(9, points, 11, edges, 5, corners, &mesh), ST_OK);
  EXPECT_STREQ(mesh->name, "TestMesh");
  const bool deleted[5] = {false, false, true, true, true};
  for (int t = 0; t < 5; ++t) EXPECT_EQ((mesh->triangles[t].flags & MESH_TRIANGLE_DELETED) != 0, deleted[t]) << t;
  for (int e = 0; e < mesh->edgeCount; ++e) {
    const MeshEdge &edge = mesh->edges[e];
    for (const MeshTriangle *t : {edge.tri0, edge.tri1})
      if (t != nullptr) {
        EXPECT_EQ(t->flags & MESH_TRIANGLE_DELETED, 0);
      }
    // An edge is flagged exactly when its first triangle slot is empty. Edge 2-4 belongs to the
    // refused third triangle alone and goes, while the diagonal 2-0 keeps the square's two halves.
    EXPECT_EQ((edge.flags & MESH_EDGE_DELETED) != 0, edge.tri0 == nullptr);
  }
  EXPECT_NE(mesh->vertices[8].flags & MESH_VERTEX_DELETED, 0);
  EXPECT_EQ(mesh->vertices[0].flags & MESH_VERTEX_DELETED, 0);
  for (int t = 0; t < 2; ++t) EXPECT_NEAR(mesh->triangles[t].normal.z, 1.0, 1e-12);
  EXPECT_NEAR(meshArea(mesh), 1.0, 1e-12);
  // Freeing also clears the pointer, which the last check relies on to show that the refused calls
  // left no mesh.
  meshFree(&mesh);

  // Nine vertices have indices 0 to 8, so 9 is the first one out of range.
  const int outside[] = {0, 9};
  EXPECT_EQ(NlibInterfaceMeshFromTessellation(9, points, 1, outside, 0, corners, &mesh), ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceMeshFromTessellation(9, points, 11, edges, -1, corners, &mesh), ST_BAD_ARGS);
  EXPECT_EQ(mesh, nullptr);
}

}  // namespace
